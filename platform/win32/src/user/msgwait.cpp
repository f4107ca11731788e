// MsgWaitForMultipleObjects: a wait on objects that also ends on posted input,
// serving sent messages meanwhile, in short slices of the object wait.
#include "win32/sync.h"
#include "win32/user.h"

#include <algorithm>

extern "C" {

DWORD WINAPI MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds,
                                       DWORD wakeMask) {
    if (count > MAXIMUM_WAIT_OBJECTS || (count && !handles)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    const bool postedWakes = (wakeMask & ~QS_SENDMESSAGE) != 0;
    const ULONGLONG start = GetTickCount64();
    for (;;) {
        // Peeking serves the messages other threads sent to this one.
        MSG msg;
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE) && postedWakes)
            return WAIT_OBJECT_0 + count;
        ULONGLONG elapsed = GetTickCount64() - start;
        if (milliseconds != INFINITE && elapsed >= milliseconds)
            break;
        DWORD slice = 2;
        if (milliseconds != INFINITE)
            slice = static_cast<DWORD>(std::min<ULONGLONG>(slice, milliseconds - elapsed));
        if (count == 0) {
            Sleep(slice);
            continue;
        }
        DWORD r = WaitForMultipleObjects(count, handles, waitAll, slice);
        if (r != WAIT_TIMEOUT)
            return r;
    }
    // One last look at the objects, so a wait of 0 still reports them.
    if (count) {
        DWORD r = WaitForMultipleObjects(count, handles, waitAll, 0);
        if (r != WAIT_TIMEOUT)
            return r;
    }
    return WAIT_TIMEOUT;
}

}  // extern "C"
