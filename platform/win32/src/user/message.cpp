// Message queues: sent messages (same thread and across threads), posted
// messages, retrieval with filters, WM_PAINT and WM_TIMER synthesis, timers on
// the layer's clock, hooks, and the translation of keys into characters.
#include "win32/sync.h"
#include "window_p.h"

#include <strings.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>

namespace lh::win32 {

namespace {

// Carries messages between threads and hands them to window procedures. A send within a thread
// calls the procedure directly; a send to another thread goes on that queue's incoming list, and
// the sender waits while serving its own incoming sends. getMessageImpl serves those sends first,
// then looks for posted messages, input, quit, paint and timers in that order. Sends, replies,
// posts, quits and timer settings raise the queue's generation under its mutex, so a waiter that
// noted the old number does not sleep through them. The window manager lock is released before
// procedures and hooks run.
constexpr DWORD kErrorMessageSyncOnly = 1159;
constexpr DWORD kErrorTimeout = 1460;
constexpr DWORD kErrorInvalidFilterProc = 1427;
// Longest real-time wait between checks of a queue; waits normally end by a wake-up.
constexpr auto kMaxWaitSlice = std::chrono::milliseconds(250);

// Lets sending and retrieval skip the hook search, and its lock, while no hook is installed.
std::atomic<int> g_hookCount{0};
// Increased before use, so the first id handed out is 0x7F01. All threads share the counter.
std::atomic<UINT_PTR> g_nextThreadTimer{0x7F00};

// Registers one listener per process, however many threads call; the static's initialiser runs
// once.
void ensureClockListener() {
    static bool once = [] {
        addClockListener([] {
            // Strong references are gathered under the lock and woken after its release, so the
            // window manager lock is not held during wake(). A woken thread then looks at its
            // timers against the changed clock.
            std::vector<std::shared_ptr<MessageQueue>> qs;
            {
                auto lock = lockWm();
                for (auto& [tid, weak] : wm().queues)
                    if (auto q = weak.lock())
                        qs.push_back(q);
            }
            for (auto& q : qs)
                q->wake();
        });
        return true;
    }();
    (void)once;
}

// Both bounds zero means no filter; otherwise both ends are included.
bool inRange(UINT msg, UINT lo, UINT hi) { return (lo == 0 && hi == 0) || (msg >= lo && msg <= hi); }

// hwnd filter: null any message of the thread, -1 thread messages only, else the window and its children.
bool hwndMatches(HWND target, HWND filter) {
    if (!filter)
        return true;
    if (filter == reinterpret_cast<HWND>(-1))
        return target == nullptr;
    return target == filter || IsChild(filter, target);
}

void reply(const std::shared_ptr<SentMessage>& s, LRESULT result) {
    // The first answer wins. After ReplyMessage has answered, the procedure's own return value
    // arrives here and is dropped.
    if (s->done)
        return;
    // A notify send has no waiting sender, so there is no queue to lock or wake.
    if (!s->sender) {
        s->result = result;
        s->done = true;
        return;
    }
    // awaitReply tests done under the sender's mutex, so result and done must be set under it and
    // before the wake-up.
    std::lock_guard<std::mutex> g(s->sender->mutex);
    s->result = result;
    s->done = true;
    ++s->sender->generation;
    s->sender->cv.notify_all();
}

// Puts a send on the target's incoming list. Null means the window has no queue or its queue is no
// longer alive, and nothing was queued.
std::shared_ptr<SentMessage> queueSend(const std::shared_ptr<Window>& w, UINT msg, WPARAM wp, LPARAM lp, bool noReply) {
    auto target = w->queue;
    if (!target)
        return nullptr;
    auto s = std::make_shared<SentMessage>();
    s->hwnd = w->hwnd;
    s->msg = msg;
    s->wParam = wp;
    s->lParam = lp;
    s->noReply = noReply;
    if (!noReply)
        s->sender = currentQueue();
    {
        std::lock_guard<std::mutex> g(target->mutex);
        // Tested under the same lock as the push, so no send is added once alive has been cleared
        // under that mutex.
        if (!target->alive)
            return nullptr;
        target->incoming.push_back(s);
        ++target->generation;
        target->cv.notify_all();
    }
    return s;
}

// Waits for the reply while answering what others send to this thread. A
// timeout of 0 waits for ever.
bool awaitReply(const std::shared_ptr<SentMessage>& s, UINT timeoutMs) {
    // Serving incoming sends here is what keeps two threads that send to each other from blocking
    // for ever.
    auto q = currentQueue();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        uint64_t gen;
        {
            std::lock_guard<std::mutex> g(q->mutex);
            if (s->done)
                return true;
            // Noted before the delivery below: whatever arrives during it changes the number, and
            // the wait loop is skipped in favour of another look.
            gen = q->generation;
        }
        deliverIncomingSends(q);
        std::unique_lock<std::mutex> l(q->mutex);
        while (!s->done && q->generation == gen && q->incoming.empty()) {
            if (timeoutMs) {
                // A reply that comes just at the deadline still counts. After a real timeout the
                // message stays with the receiver, and shared ownership keeps it valid for a late
                // reply.
                if (q->cv.wait_until(l, deadline) == std::cv_status::timeout && !s->done)
                    return false;
            } else {
                q->cv.wait_for(l, kMaxWaitSlice);
            }
        }
    }
}

// Answers 0 when the message could not be queued, which looks the same as a result of 0.
LRESULT sendAcross(const std::shared_ptr<Window>& w, UINT msg, WPARAM wp, LPARAM lp) {
    auto s = queueSend(w, msg, wp, lp, false);
    if (!s)
        return 0;
    awaitReply(s, 0);
    return s->result;
}

// The caller holds the window manager lock, which keeps the returned raw pointer valid.
Window* paintCandidate(DWORD tid, HWND filter) {
    for (Window* w : threadWindows(tid)) {
        if (!windowNeedsPaint(w))
            continue;
        if (hwndMatches(w->hwnd, filter))
            return w;
    }
    return nullptr;
}

bool takeTimer(const std::shared_ptr<MessageQueue>& q, HWND filter, bool remove, MSG* out) {
    uint64_t now = clockMillis();
    std::lock_guard<std::mutex> g(q->mutex);
    Timer* best = nullptr;
    // Among due timers that pass the filter, the one that has been due longest is taken.
    for (auto& t : q->timers)
        if (t.due <= now && hwndMatches(t.hwnd, filter) && (!best || t.due < best->due))
            best = &t;
    if (!best)
        return false;
    *out = MSG{best->hwnd, WM_TIMER, best->id, reinterpret_cast<LPARAM>(best->proc), static_cast<DWORD>(now), {}};
    // The next tick counts from now, so missed ticks are not made up. With elapse 100, due 1000
    // and now 1350 there is one message, and the next is due at 1450. A peek without removal
    // leaves it due.
    if (remove)
        best->due = now + best->elapse;
    return true;
}

// How long to wait in real time before the next timer is due (0: no timer).
std::chrono::milliseconds nextTimerWait(const std::shared_ptr<MessageQueue>& q) {
    // The caller holds the queue's mutex, since the timers are read here.
    uint64_t now = clockMillis();
    uint64_t best = UINT64_MAX;
    for (auto& t : q->timers)
        best = std::min(best, t.due);
    if (best == UINT64_MAX)
        return std::chrono::milliseconds(0);
    // An overdue timer gives 1, because 0 would mean there is no timer.
    return std::chrono::milliseconds(best > now ? best - now : 1);
}

// The search behind GetMessageA, PeekMessageA and WaitMessage. Each round looks at all sources
// once; without wait one round is all, with wait it repeats until something matches.
bool getMessageImpl(MSG* out, HWND filter, UINT lo, UINT hi, UINT flags, bool wait) {
    auto q = currentQueue();
    ensureClockListener();
    bool remove = (flags & PM_REMOVE) != 0;
    for (;;) {
        uint64_t gen;
        {
            std::lock_guard<std::mutex> g(q->mutex);
            // Noted before any source is searched, so a message that arrives after its source was
            // passed prevents the sleep at the end.
            gen = q->generation;
        }
        // Also runs for a peek that finds nothing, so a thread that just peeks still answers sends
        // from others.
        deliverIncomingSends(q);

        bool found = false;
        {
            std::lock_guard<std::mutex> g(q->mutex);
            // Messages outside the filter are stepped over and keep their order.
            for (auto it = q->posted.begin(); it != q->posted.end(); ++it) {
                if (inRange(it->message, lo, hi) && hwndMatches(it->hwnd, filter)) {
                    *out = *it;
                    if (remove)
                        q->posted.erase(it);
                    found = true;
                    break;
                }
            }
        }
        if (!found) {
            for (std::size_t i = 0;; ++i) {
                InputEvent e;
                {
                    // Each event is copied out so that the mutex is free during cookInput.
                    std::lock_guard<std::mutex> g(q->mutex);
                    if (i >= q->input.size())
                        break;
                    e = q->input[i];
                }
                if (!e.isCooked) {
                    bool ok = cookInput(e, remove);
                    // The outcome is stored back in the queue, so an event that was peeked at is
                    // not cooked again when it is taken.
                    e.isCooked = true;
                    e.dropped = !ok;
                    std::lock_guard<std::mutex> g(q->mutex);
                    q->input[i] = e;
                }
                if (e.dropped) {
                    std::lock_guard<std::mutex> g(q->mutex);
                    q->input.erase(q->input.begin() + static_cast<std::ptrdiff_t>(i));
                    // Steps back because the next event has moved to index i. At i 0 this wraps to
                    // the largest value, and the loop's increment brings it back to 0.
                    --i;
                    continue;
                }
                if (inRange(e.cooked.message, lo, hi) && hwndMatches(e.cooked.hwnd, filter)) {
                    *out = e.cooked;
                    if (remove) {
                        std::lock_guard<std::mutex> g(q->mutex);
                        q->input.erase(q->input.begin() + static_cast<std::ptrdiff_t>(i));
                        // The queue's key table follows messages as they are taken, so a peek
                        // without removal leaves it unchanged.
                        std::memcpy(q->keys, e.keys, sizeof q->keys);
                    }
                    found = true;
                    break;
                }
            }
        }
        // WM_QUIT comes whatever window is asked for, but only to a caller
        // whose range holds it: a loop that serves a few messages must not
        // swallow the quit that the loop outside has to see.
        if (!found && inRange(WM_QUIT, lo, hi)) {
            // A flag, not a queued entry, so matching posted messages and input come out before
            // the quit.
            std::lock_guard<std::mutex> g(q->mutex);
            if (q->quit) {
                *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q->quitCode), 0, GetTickCount(), {}};
                if (remove)
                    q->quit = false;
                found = true;
            }
        }
        if (!found && inRange(WM_PAINT, lo, hi)) {
            auto lock = lockWm();
            // Nothing is cleared, even with PM_REMOVE: WM_PAINT comes again for as long as the
            // window needs painting.
            if (Window* w = paintCandidate(q->threadId, filter)) {
                *out = MSG{w->hwnd, WM_PAINT, 0, 0, GetTickCount(), wm().cursorPos};
                found = true;
            }
        }
        if (!found && inRange(WM_TIMER, lo, hi))
            found = takeTimer(q, filter, remove, out);

        if (found) {
            // Kept for GetMessageTime and GetMessagePos; a peek updates them too.
            q->lastTime = out->time;
            q->lastPos = out->pt;
            // The hook gets the caller's MSG itself and may change it, so GetMessageA tests for
            // WM_QUIT after this.
            if (g_hookCount.load())
                callHooks(WH_GETMESSAGE, HC_ACTION, remove ? PM_REMOVE : PM_NOREMOVE, reinterpret_cast<LPARAM>(out));
            return true;
        }
        if (!wait)
            return false;
        std::unique_lock<std::mutex> l(q->mutex);
        // Read under the same lock the wait releases, so the timers cannot change in between.
        auto timerWait = nextTimerWait(q);
        while (q->generation == gen) {
            // A timer 40 ms away gives a 40 ms wait, one 1000 ms away gives 250. A timeout starts
            // another full round.
            auto slice = timerWait.count() ? std::min<std::chrono::milliseconds>(timerWait, kMaxWaitSlice) : kMaxWaitSlice;
            if (q->cv.wait_for(l, slice) == std::cv_status::timeout)
                break;
        }
    }
}

bool postTo(const std::shared_ptr<MessageQueue>& q, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (!q)
        return false;
    POINT pt;
    {
        // The cursor position is read and the window manager lock dropped before the queue's mutex
        // is taken, so the two are not held together here.
        auto lock = lockWm();
        pt = wm().cursorPos;
    }
    std::lock_guard<std::mutex> g(q->mutex);
    if (!q->alive)
        return false;
    q->posted.push_back(MSG{hwnd, msg, wp, lp, GetTickCount(), pt});
    ++q->generation;
    q->cv.notify_all();
    return true;
}

// Messages whose parameters point into the sender's memory cannot be queued.
bool syncOnly(UINT msg) {
    switch (msg) {
    case WM_COPYDATA:
    case WM_SETTEXT:
    case WM_GETTEXT:
    case WM_GETMINMAXINFO:
    case WM_NCCALCSIZE:
    case WM_WINDOWPOSCHANGING:
    case WM_WINDOWPOSCHANGED:
    case WM_CREATE:
    case WM_NCCREATE: return true;
    default: return false;
    }
}

}  // namespace

// Runs the sends waiting for this thread, oldest first, until none are left. The mutex is free
// during each call, so a procedure may itself send, post or fetch messages.
void deliverIncomingSends(const std::shared_ptr<MessageQueue>& q) {
    for (;;) {
        std::shared_ptr<SentMessage> s;
        {
            std::lock_guard<std::mutex> g(q->mutex);
            if (q->incoming.empty())
                return;
            s = q->incoming.front();
            q->incoming.pop_front();
        }
        // Works as a stack: a send served inside another goes on top, and InSendMessage and
        // ReplyMessage look at the top.
        q->receiving.push_back(s);
        LRESULT r = 0;
        try {
            // If the window is gone by now the answer is 0, so the sender does not wait on.
            if (auto w = windowOf(s->hwnd))
                r = callWindowProc(w, s->msg, s->wParam, s->lParam);
        } catch (...) {
            // The sender must still get an answer when the procedure throws, or it would wait for
            // ever.
            q->receiving.pop_back();
            reply(s, 0);
            throw;
        }
        q->receiving.pop_back();
        reply(s, r);
    }
}

LRESULT callWindowProc(const std::shared_ptr<Window>& w, UINT msg, WPARAM wParam, LPARAM lParam) {
    WNDPROC proc;
    {
        auto lock = lockWm();
        // Copied under the lock and called after its release, so the procedure runs without this
        // lock.
        proc = w->proc;
    }
    if (!proc)
        return DefWindowProcA(w->hwnd, msg, wParam, lParam);
    return proc(w->hwnd, msg, wParam, lParam);
}

// The common path for sends. The WH_CALLWNDPROC hook runs first, on the sending thread, and its
// return value is ignored. A window without a queue is called directly on the current thread.
LRESULT sendTo(const std::shared_ptr<Window>& w, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!w)
        return 0;
    if (g_hookCount.load()) {
        CWPSTRUCT cwp{lParam, wParam, msg, w->hwnd};
        callHooks(WH_CALLWNDPROC, HC_ACTION, w->threadId != currentThreadId(), reinterpret_cast<LPARAM>(&cwp));
    }
    if (w->threadId == currentThreadId() || !w->queue)
        return callWindowProc(w, msg, wParam, lParam);
    return sendAcross(w, msg, wParam, lParam);
}

// Calls just the first matching hook; that hook passes the call on through CallNextHookEx. any
// tells a missing hook from one that answered 0.
LRESULT callHooks(int type, int code, WPARAM wParam, LPARAM lParam, bool* any) {
    std::shared_ptr<Hook> first;
    {
        auto lock = lockWm();
        DWORD tid = currentThreadId();
        for (auto& h : wm().hooks)
            if (h->type == type && !h->removed && (h->threadId == 0 || h->threadId == tid)) {
                // The shared reference keeps the hook alive if it is removed while its procedure
                // runs.
                first = h;
                break;
            }
    }
    if (any)
        *any = first != nullptr;
    if (!first)
        return 0;
    return first->proc(code, wParam, lParam);
}

// Searches every live queue, not just the caller's, and collects them first so that no queue's
// mutex is taken under the window manager lock.
void killWindowTimers(HWND hwnd) {
    auto q = currentQueue();
    std::vector<std::shared_ptr<MessageQueue>> qs;
    {
        auto lock = lockWm();
        for (auto& [tid, weak] : wm().queues)
            if (auto x = weak.lock())
                qs.push_back(x);
    }
    for (auto& x : qs) {
        std::lock_guard<std::mutex> g(x->mutex);
        x->timers.erase(std::remove_if(x->timers.begin(), x->timers.end(), [&](const Timer& t) { return t.hwnd == hwnd; }),
                        x->timers.end());
    }
}

// Turns a virtual key into a character for a US layout; 0 means the key makes none.
int charForKey(UINT vk, bool shift, bool caps, bool ctrl) {
    if (vk >= 'A' && vk <= 'Z') {
        // Ctrl gives the letter's place in the alphabet, so Ctrl+C is 3, whatever Shift and Caps
        // Lock say.
        if (ctrl)
            return static_cast<int>(vk - 'A' + 1);
        // Shift and Caps Lock cancel each other. Caps Lock has no effect on the keys below.
        bool upper = shift != caps;
        return upper ? static_cast<int>(vk) : static_cast<int>(vk - 'A' + 'a');
    }
    if (ctrl)
        return 0;
    if (vk >= '0' && vk <= '9') {
        // Indexed by the digit, so Shift+2 gives '@' and Shift+0 gives ')'.
        static const char shifted[] = ")!@#$%^&*(";
        return shift ? shifted[vk - '0'] : static_cast<int>(vk);
    }
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9)
        return static_cast<int>('0' + (vk - VK_NUMPAD0));
    switch (vk) {
    case VK_SPACE: return ' ';
    case VK_RETURN: return '\r';
    case VK_BACK: return '\b';
    case VK_TAB: return '\t';
    case VK_ESCAPE: return 0x1B;
    case VK_MULTIPLY: return '*';
    case VK_ADD: return '+';
    case VK_SUBTRACT: return '-';
    case VK_DECIMAL: return '.';
    case VK_DIVIDE: return '/';
    case VK_OEM_1: return shift ? ':' : ';';
    case VK_OEM_PLUS: return shift ? '+' : '=';
    case VK_OEM_COMMA: return shift ? '<' : ',';
    case VK_OEM_MINUS: return shift ? '_' : '-';
    case VK_OEM_PERIOD: return shift ? '>' : '.';
    case VK_OEM_2: return shift ? '?' : '/';
    case VK_OEM_3: return shift ? '~' : '`';
    case VK_OEM_4: return shift ? '{' : '[';
    case VK_OEM_5: return shift ? '|' : '\\';
    case VK_OEM_6: return shift ? '}' : ']';
    case VK_OEM_7: return shift ? '"' : '\'';
    default: return 0;
    }
}

}  // namespace lh::win32

using namespace lh::win32;

extern "C" {

LRESULT WINAPI SendMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (hwnd == HWND_BROADCAST) {
        // Handles are copied because a procedure may create or destroy top-level windows. One
        // destroyed meanwhile should no longer be found, and sendTo ignores a null window.
        std::vector<HWND> tops;
        {
            auto lock = lockWm();
            for (auto& t : wm().desktop->children)
                tops.push_back(t->hwnd);
        }
        for (HWND t : tops)
            sendTo(windowOf(t), msg, wParam, lParam);
        return 0;
    }
    auto w = checkedWindow(hwnd);
    if (!w)
        return 0;
    return sendTo(w, msg, wParam, lParam);
}

LRESULT WINAPI SendMessageTimeoutA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeoutMs,
                                   PDWORD_PTR result) {
    (void)flags;
    auto w = checkedWindow(hwnd);
    if (!w)
        return 0;
    if (w->threadId == currentThreadId() || !w->queue) {
        // A direct call cannot be cut short, so the timeout has no effect here.
        LRESULT r = sendTo(w, msg, wParam, lParam);
        if (result)
            *result = static_cast<DWORD_PTR>(r);
        return 1;
    }
    auto s = queueSend(w, msg, wParam, lParam, false);
    if (!s)
        return 0;
    // A caller's 0 becomes 1 ms, because awaitReply takes 0 to mean no limit.
    if (!awaitReply(s, std::max(1u, timeoutMs))) {
        SetLastError(kErrorTimeout);
        return 0;
    }
    if (result)
        *result = static_cast<DWORD_PTR>(s->result);
    return 1;
}

BOOL WINAPI SendNotifyMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto w = checkedWindow(hwnd);
    if (!w)
        return FALSE;
    if (syncOnly(msg)) {
        SetLastError(kErrorMessageSyncOnly);
        return FALSE;
    }
    if (w->threadId == currentThreadId() || !w->queue) {
        sendTo(w, msg, wParam, lParam);
        return TRUE;
    }
    // Queued without a sender, so this returns at once and nobody waits for the result.
    return queueSend(w, msg, wParam, lParam, true) ? TRUE : FALSE;
}

BOOL WINAPI PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (syncOnly(msg)) {
        SetLastError(kErrorMessageSyncOnly);
        return FALSE;
    }
    // A null window posts to the calling thread's own queue.
    if (!hwnd)
        return postTo(currentQueue(), nullptr, msg, wParam, lParam) ? TRUE : FALSE;
    if (hwnd == HWND_BROADCAST) {
        std::vector<std::shared_ptr<Window>> tops;
        {
            auto lock = lockWm();
            tops = wm().desktop->children;
        }
        // A top-level window whose queue is missing or ended is skipped, and the broadcast still
        // answers TRUE.
        for (auto& t : tops)
            postTo(t->queue, t->hwnd, msg, wParam, lParam);
        return TRUE;
    }
    auto w = checkedWindow(hwnd);
    if (!w)
        return FALSE;
    return postTo(w->queue, hwnd, msg, wParam, lParam) ? TRUE : FALSE;
}

BOOL WINAPI PostThreadMessageA(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (syncOnly(msg)) {
        SetLastError(kErrorMessageSyncOnly);
        return FALSE;
    }
    auto q = threadId == currentThreadId() ? currentQueue() : queueOfThread(threadId);
    if (!q || !postTo(q, nullptr, msg, wParam, lParam)) {
        // Covers both a thread without a queue and one whose queue has ended.
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    return TRUE;
}

BOOL WINAPI GetMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax) {
    if (!msg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    // Errors give -1, which is not zero, so a loop that tests for nonzero alone would keep
    // running. The -1 filter is no window and is not checked.
    if (hwnd && hwnd != reinterpret_cast<HWND>(-1) && !checkedWindow(hwnd))
        return -1;
    getMessageImpl(msg, hwnd, filterMin, filterMax, PM_REMOVE, true);
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL WINAPI PeekMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
    if (!msg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (hwnd && hwnd != reinterpret_cast<HWND>(-1) && !checkedWindow(hwnd))
        return FALSE;
    return getMessageImpl(msg, hwnd, filterMin, filterMax, removeFlags, false) ? TRUE : FALSE;
}

BOOL WINAPI WaitMessage(void) {
    MSG m;
    // The message stays queued for the next GetMessageA or PeekMessageA.
    getMessageImpl(&m, nullptr, 0, 0, PM_NOREMOVE, true);
    return TRUE;
}

LRESULT WINAPI DispatchMessageA(const MSG* msg) {
    if (!msg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (msg->message == WM_TIMER && msg->lParam) {
        // Only a live timer's own procedure is called.
        auto q = currentQueue();
        bool live = false;
        {
            std::lock_guard<std::mutex> g(q->mutex);
            for (auto& t : q->timers)
                if (t.hwnd == msg->hwnd && t.id == msg->wParam &&
                    reinterpret_cast<LPARAM>(t.proc) == msg->lParam)
                    live = true;
        }
        // A timer killed or given another procedure since its message was fetched is ignored.
        if (!live)
            return 0;
        // Called with the mutex released, so the procedure may set or kill timers.
        reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
        return 0;
    }
    if (!msg->hwnd)
        return 0;
    auto w = checkedWindow(msg->hwnd);
    if (!w)
        return 0;
    if (w->threadId != currentThreadId()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
    }
    // Goes straight to the procedure, so WH_CALLWNDPROC hooks do not see dispatched messages.
    return callWindowProc(w, msg->message, msg->wParam, msg->lParam);
}

BOOL WINAPI TranslateMessage(const MSG* msg) {
    if (!msg)
        return FALSE;
    bool sys = msg->message == WM_SYSKEYDOWN;
    if (msg->message != WM_KEYDOWN && !sys)
        return FALSE;
    bool shift = GetKeyState(VK_SHIFT) < 0;
    bool caps = (GetKeyState(VK_CAPITAL) & 1) != 0;
    bool ctrl = GetKeyState(VK_CONTROL) < 0;
    // Ctrl is ignored for system keys, so A with Ctrl and Alt in a WM_SYSKEYDOWN gives the letter,
    // not 1.
    int ch = charForKey(static_cast<UINT>(msg->wParam), shift, caps, ctrl && !sys);
    if (!ch)
        return FALSE;
    auto q = currentQueue();
    std::lock_guard<std::mutex> g(q->mutex);
    // The character comes next, ahead of anything already posted.
    q->posted.push_front(MSG{msg->hwnd, sys ? static_cast<UINT>(WM_SYSCHAR) : static_cast<UINT>(WM_CHAR),
                             static_cast<WPARAM>(ch), msg->lParam, msg->time, msg->pt});
    // No wake-up is needed, since this is the calling thread's own queue and the thread is not
    // waiting.
    ++q->generation;
    return TRUE;
}

void WINAPI PostQuitMessage(int exitCode) {
    auto q = currentQueue();
    std::lock_guard<std::mutex> g(q->mutex);
    // Calling again before the quit is taken replaces the exit code; there is still one WM_QUIT.
    q->quit = true;
    q->quitCode = exitCode;
    ++q->generation;
    q->cv.notify_all();
}

BOOL WINAPI InSendMessage(void) {
    auto q = currentQueue();
    // A message sent by SendNotifyMessageA answers FALSE, since no sender is waiting.
    return !q->receiving.empty() && !q->receiving.back()->noReply ? TRUE : FALSE;
}

DWORD WINAPI InSendMessageEx(LPVOID) {
    auto q = currentQueue();
    if (q->receiving.empty())
        return ISMEX_NOSEND;
    auto& s = q->receiving.back();
    // The replied bit appears once ReplyMessage has answered while the procedure still runs.
    return ISMEX_SEND | (s->done ? ISMEX_REPLIED : 0);
}

BOOL WINAPI ReplyMessage(LRESULT result) {
    auto q = currentQueue();
    if (q->receiving.empty() || q->receiving.back()->done)
        return FALSE;
    // Frees the sender early. The procedure goes on, and its own result is then discarded.
    reply(q->receiving.back(), result);
    return TRUE;
}

DWORD WINAPI GetMessagePos(void) {
    auto q = currentQueue();
    // y goes in the high word and x in the low one: (300, 200) gives 0x00C8012C. Each keeps 16
    // bits.
    return static_cast<DWORD>(MAKELONG(static_cast<WORD>(q->lastPos.x), static_cast<WORD>(q->lastPos.y)));
}

LONG WINAPI GetMessageTime(void) { return static_cast<LONG>(currentQueue()->lastTime); }

UINT WINAPI RegisterWindowMessageA(LPCSTR name) {
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string key(name);
    // Names that differ just in case share one id.
    for (auto& c : key)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    auto lock = lockWm();
    auto& map = wm().registeredMessages;
    auto it = map.find(key);
    if (it != map.end())
        return it->second;
    // Lookup and assignment share one lock, so two threads registering the same name get the same
    // id.
    UINT id = wm().nextAtom++;
    map[key] = id;
    return id;
}

UINT_PTR WINAPI SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
    if (hwnd) {
        auto w = checkedWindow(hwnd);
        if (!w)
            return 0;
        if (w->threadId != currentThreadId()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return 0;
        }
    }
    ensureClockListener();
    // An interval of 0 becomes USER_TIMER_MINIMUM.
    elapseMs = std::clamp<UINT>(elapseMs, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
    auto q = currentQueue();
    uint64_t now = clockMillis();
    std::lock_guard<std::mutex> g(q->mutex);
    // Without a window the id counts only if it names such a timer on this thread, which is then
    // restarted. Otherwise a fresh id is made, and the caller must keep the returned one for
    // KillTimer.
    if (!hwnd) {
        bool exists = std::any_of(q->timers.begin(), q->timers.end(),
                                  [&](const Timer& t) { return !t.hwnd && t.id == id && id != 0; });
        if (!exists)
            id = ++g_nextThreadTimer;
    }
    for (auto& t : q->timers) {
        // The same window and id restart the existing timer instead of adding a second one.
        if (t.hwnd == hwnd && t.id == id) {
            t.elapse = elapseMs;
            t.due = now + elapseMs;
            t.proc = proc;
            ++q->generation;
            q->cv.notify_all();
            return hwnd ? (id ? id : 1) : id;
        }
    }
    q->timers.push_back(Timer{hwnd, id, elapseMs, now + elapseMs, proc});
    ++q->generation;
    q->cv.notify_all();
    // A window timer with id 0 answers 1, since 0 would mean failure. It is still stored under id
    // 0.
    return hwnd ? (id ? id : 1) : id;
}

BOOL WINAPI KillTimer(HWND hwnd, UINT_PTR id) {
    // Looks at the calling thread's queue alone, so another thread's timer is reported as missing.
    auto q = currentQueue();
    std::lock_guard<std::mutex> g(q->mutex);
    auto it = std::find_if(q->timers.begin(), q->timers.end(), [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    if (it == q->timers.end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    q->timers.erase(it);
    return TRUE;
}

HHOOK WINAPI SetWindowsHookExA(int idHook, HOOKPROC proc, HINSTANCE, DWORD threadId) {
    if (!proc) {
        SetLastError(kErrorInvalidFilterProc);
        return nullptr;
    }
    switch (idHook) {
    case WH_MOUSE:
    case WH_KEYBOARD:
    case WH_GETMESSAGE:
    case WH_CALLWNDPROC: break;
    default:
        // Other hook types are never called here; refusing beats pretending.
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto h = std::make_shared<Hook>();
    h->type = idHook;
    h->proc = proc;
    h->threadId = threadId;
    // The handle is made before the hook is listed, so a failure leaves the list and the count
    // untouched.
    HANDLE handle = handles().insert(h);
    if (!handle) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto lock = lockWm();
    // Put at the front: the newest hook is called first and the older ones follow through
    // CallNextHookEx.
    wm().hooks.insert(wm().hooks.begin(), h);
    ++g_hookCount;
    return reinterpret_cast<HHOOK>(handle);
}

LRESULT WINAPI CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam) {
    std::shared_ptr<Hook> next;
    {
        auto lock = lockWm();
        auto& hooks = wm().hooks;
        auto it = std::find_if(hooks.begin(), hooks.end(), [&](auto& h) { return h->handle() == hook; });
        // A hook that has been removed is no longer in the list, so the chain ends with 0.
        if (it == hooks.end())
            return 0;
        int type = (*it)->type;
        DWORD tid = currentThreadId();
        // The search goes on after the calling hook, with the same type and thread test callHooks
        // uses.
        for (++it; it != hooks.end(); ++it)
            if ((*it)->type == type && !(*it)->removed && ((*it)->threadId == 0 || (*it)->threadId == tid)) {
                next = *it;
                break;
            }
    }
    return next ? next->proc(code, wParam, lParam) : 0;
}

BOOL WINAPI UnhookWindowsHookEx(HHOOK hook) {
    auto h = handleObject<Hook>(hook, HandleKind::Hook);
    if (!h) {
        SetLastError(ERROR_INVALID_HOOK_HANDLE);
        return FALSE;
    }
    {
        auto lock = lockWm();
        auto& hooks = wm().hooks;
        hooks.erase(std::remove(hooks.begin(), hooks.end(), h), hooks.end());
        // The object may outlive its place in the list, as a running call can still hold it, so it
        // is also marked as removed.
        h->removed = true;
        --g_hookCount;
    }
    handles().remove(hook, HandleKind::Hook);
    return TRUE;
}

}  // extern "C"
