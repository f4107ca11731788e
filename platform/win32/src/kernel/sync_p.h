// Waitable kernel objects, for areas of the layer that add their own
// (change notifications, processes, ...). All waitable state changes under one
// process-wide wait lock; whoever makes an object signalled calls
// wakeWaiters() afterwards so blocked WaitFor* calls look again.
#pragma once

#include "handles_p.h"

#include <functional>
#include <mutex>

namespace lh::win32 {

class LHW32_API WaitableObject : public HandleObject {
public:
    using HandleObject::HandleObject;
    // Both are called with the wait lock held.
    // Whether a wait by thread tid would be satisfied now.
    virtual bool signaled(DWORD tid) const = 0;
    // Takes what a satisfied wait takes (resets an auto-reset event, takes a
    // mutex or a semaphore count). Answers true when the wait should report
    // WAIT_ABANDONED (a mutex whose owner ended without releasing it).
    virtual bool acquire(DWORD tid) {
        (void)tid;
        return false;
    }
};

// The process-wide lock of all waitable state.
LHW32_API std::mutex& waitLock();
// Wakes every blocked wait so it checks its objects again.
LHW32_API void wakeWaiters();

// WaitForMultipleObjects with one more condition, checked under the wait lock
// after the objects (for waits that also end on input, such as a message
// queue's): when it holds, the wait answers WAIT_OBJECT_0 + count. Whoever
// makes it true calls wakeWaiters(). count may be 0 when extraReady is given.
LHW32_API DWORD waitForObjects(DWORD count, const HANDLE* objects, bool waitAll, DWORD milliseconds,
                               const std::function<bool()>& extraReady);

// Named events and mutexes, known inside the process only. The first create
// of a name makes the object with make(); a later one answers a new handle to
// the same object with ERROR_ALREADY_EXISTS, or null with ERROR_INVALID_HANDLE
// when the name belongs to an object of another kind. Names are case-sensitive;
// a name goes when its object's last handle is closed.
LHW32_API HANDLE createNamedObject(const char* name, HandleKind kind,
                                   const std::function<std::shared_ptr<HandleObject>()>& make);

}  // namespace lh::win32
