// Host object 9: subscription to the main window's messages. Objects subscribe
// with IFM_WNDMSG sub 1 (w = the object) and leave with sub 2. The host's main
// window procedure hands each of its messages to Dispatch, which delivers it
// to every subscriber as IFM_WNDMSG sub 0, w = pass, l = the message record:
// pass 1 before the host handles the message, pass 2 after. A subscriber that
// answers WNDMSG_CONSUMED to pass 1 takes the message: the host then neither
// handles it nor delivers pass 2, and the window procedure's result is the
// record's lParam when the subscriber rewrote the record to WM_USER + 1 with
// wParam 2, else 0.
#pragma once

#include "director/IArray.h"
#include "director/SharedObj.h"
#include "win32/user.h"

class HostWndMsgObj : public SharedObj {
public:
    HostWndMsgObj() = default;
    ~HostWndMsgObj() override = default;
    long GetRegID() override;

    // The host's own handling of a message that no subscriber consumed.
    typedef LRESULT (*Handler)(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Dispatch(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, Handler handle);

    // Delivers one pass; true when a subscriber consumed it (pass 1 only).
    bool Deliver(int pass, MSG& record);

    long SubscriberCount() { return subscribers_.GetCount(); }

    // The record a subscriber writes to say it handled the message with a result.
    static constexpr UINT kHandledMessage = WM_USER + 1;
    static constexpr WPARAM kHandledMarker = 2;

protected:
    long InterfaceSelf(unsigned int message, unsigned int subCode, long param1, long param2) override;

private:
    IArray subscribers_;  // SharedObj*, in subscription order, each once
};
