// keybd_event over the layer's input queue, and the multimedia timers: one
// timer thread that sleeps until the earliest timer is due on the layer's
// clock and is woken when a timer is set or killed or the clock is advanced.
#include "win32/mmtimer.h"
#include "win32/headless_input.h"
#include "win32/sync.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace {

struct MmTimer {
    uint64_t due = 0;
    UINT delay = 0;
    bool periodic = false;
    LPTIMECALLBACK callback = nullptr;
    DWORD_PTR user = 0;
};

struct TimerThread {
    std::mutex mutex;
    std::condition_variable cv;
    std::map<UINT, MmTimer> timers;
    UINT nextId = 1;
    UINT running = 0;  // the timer whose callback runs now
    std::thread::id threadId;
    bool started = false;
};

// Never destroyed: the detached thread may still wait on it while the process exits.
TimerThread& state() {
    static TimerThread* s = new TimerThread;
    return *s;
}

void run() {
    TimerThread& s = state();
    std::unique_lock lock(s.mutex);
    for (;;) {
        if (s.timers.empty()) {
            s.cv.wait(lock);
            continue;
        }
        auto next = s.timers.begin();
        for (auto it = s.timers.begin(); it != s.timers.end(); ++it)
            if (it->second.due < next->second.due)
                next = it;
        uint64_t now = lh::win32::clockMillis();
        if (now < next->second.due) {
            s.cv.wait_for(lock, std::chrono::milliseconds(next->second.due - now));
            continue;
        }
        UINT id = next->first;
        MmTimer timer = next->second;
        if (timer.periodic)
            next->second.due = timer.due + timer.delay;
        else
            s.timers.erase(next);
        s.running = id;
        lock.unlock();
        timer.callback(id, 0, timer.user, 0, 0);
        lock.lock();
        s.running = 0;
        s.cv.notify_all();
    }
}

void startThread(TimerThread& s) {
    if (s.started)
        return;
    s.started = true;
    lh::win32::addClockListener([] { state().cv.notify_all(); });
    std::thread worker(run);
    s.threadId = worker.get_id();
    worker.detach();
}

}  // namespace

extern "C" {

void WINAPI keybd_event(BYTE vk, BYTE, DWORD flags, ULONG_PTR) {
    if (flags & KEYEVENTF_KEYUP)
        lh::win32::headless::keyUp(vk);
    else
        lh::win32::headless::keyDown(vk);
}

MMRESULT WINAPI timeSetEvent(UINT delay, UINT, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags) {
    if (delay == 0 || !callback)
        return 0;
    TimerThread& s = state();
    std::lock_guard lock(s.mutex);
    startThread(s);
    UINT id = s.nextId++;
    if (s.nextId == 0)
        s.nextId = 1;
    MmTimer timer;
    timer.due = lh::win32::clockMillis() + delay;
    timer.delay = delay;
    timer.periodic = (flags & TIME_PERIODIC) != 0;
    timer.callback = callback;
    timer.user = user;
    s.timers[id] = timer;
    s.cv.notify_all();
    return id;
}

MMRESULT WINAPI timeKillEvent(UINT timerId) {
    TimerThread& s = state();
    std::unique_lock lock(s.mutex);
    if (!s.timers.erase(timerId))
        return MMSYSERR_INVALPARAM;
    s.cv.notify_all();
    // From another thread, a callback of this timer that runs now finishes first.
    if (std::this_thread::get_id() != s.threadId)
        s.cv.wait(lock, [&] { return s.running != timerId; });
    return TIMERR_NOERROR;
}

}  // extern "C"
