/*
 * Keeps a list of subscribers and runs each window message past them before and after the host's
 * handler. Dispatch holds one record for the message and Deliver passes its address, so what one
 * subscriber writes is seen by the next and by Dispatch. The list stores bare pointers, so an
 * object has to unsubscribe before it is destroyed.
 */
#include "host/HostWndMsgObj.h"

#include "commons/SharedObjectIds.h"

namespace {

// The search takes 0 as a match, as a comparison function does.
long samePointer(void* item, void* key) { return item == key ? 0 : 1; }

}  // namespace

long HostWndMsgObj::GetRegID() { return SOBJID_HOSTWNDMSG; }

long HostWndMsgObj::InterfaceSelf(unsigned int message, unsigned int subCode, long param1, long) {
    if (message != IFM_WNDMSG)
        return IFR_NOTHANDLED;
    void* object = reinterpret_cast<void*>(param1);
    switch (subCode) {
    case WNDMSG_SUBSCRIBE: {
        if (!object)
            return IFR_NOTHANDLED;
        StLockIArray lock(&subscribers_);
        long position = 0;
        // Subscribing again keeps the old place in the order and still answers 0.
        if (!subscribers_.LSearch(object, samePointer, &position))
            subscribers_.AddItemAt(subscribers_.GetCount(), object);
        return 0;
    }
    case WNDMSG_UNSUBSCRIBE: {
        StLockIArray lock(&subscribers_);
        long position = 0;
        // Leaving without having joined changes nothing and also answers 0.
        if (subscribers_.LSearch(object, samePointer, &position))
            subscribers_.RemoveItemAt(position);
        return 0;
    }
    default:
        return IFR_NOTHANDLED;
    }
}

bool HostWndMsgObj::Deliver(int pass, MSG& record) {
    // An iterator, so that a subscriber may leave or join while it is told.
    IArrayIter iter(&subscribers_);
    for (void* item = nullptr; iter.Next(&item);) {
        long answer = static_cast<SharedObj*>(item)->Interface(IFM_WNDMSG, WNDMSG_DELIVER, pass,
                                                                reinterpret_cast<long>(&record));
        // Later subscribers do not hear a consumed message. In pass 2 the answer is ignored and
        // the round goes on to the end.
        if (pass == 1 && answer == WNDMSG_CONSUMED)
            return true;
    }
    return false;
}

LRESULT HostWndMsgObj::Dispatch(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, Handler handle) {
    MSG record = {};
    record.hwnd = hwnd;
    record.message = message;
    record.wParam = wParam;
    record.lParam = lParam;
    if (Deliver(1, record)) {
        bool withResult = record.message == kHandledMessage && record.wParam == kHandledMarker;
        return withResult ? record.lParam : 0;
    }
    LRESULT result = handle ? handle(hwnd, message, wParam, lParam) : 0;
    // Pass 2 sees the message as it came, whatever pass 1 wrote into its record.
    record.hwnd = hwnd;
    record.message = message;
    record.wParam = wParam;
    record.lParam = lParam;
    Deliver(2, record);
    return result;
}
