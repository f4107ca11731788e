// What every module library's shell does alike.
#include "support/AppShell.h"

#include "commons/SharedObjectIds.h"
#include "support/ModuleShell.h"

namespace {

long sendToObject(long object, unsigned long message, unsigned long subCode, long w, long l) {
    return InterfaceOBJ(object, static_cast<unsigned>(message), static_cast<unsigned>(subCode), w, l);
}

}  // namespace

void UseDirectorForSharedObjects() { SetSharedObjectSender(&sendToObject); }

// Rewrites the caller's record in place: the result travels back in lParam, under the message
// WM_USER + 1 with 2 in wParam, while the return value says only that the message was consumed.
long ConsumeHostMessage(MSG* record, LRESULT result) {
    record->message = WM_USER + 1;
    record->wParam = 2;
    record->lParam = result;
    return WNDMSG_CONSUMED;
}
