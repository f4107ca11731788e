// Messages and queues: sends across threads (with nested sends back), posted
// messages and filters, quit, nested loops, timers on the test clock, hooks.
#include "user_testing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

using namespace usertest;

namespace {

// A window belongs to the thread that creates it, and its messages are handled there. Tests call
// this on a worker thread when they need a window owned by that thread.
HWND makeWindow() {
    return CreateWindowExA(0, kRecClass, "w", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

// Runs this thread's message loop until a message `until` arrives.
void loopUntil(UINT until) {
    MSG m;
    // The test for more than 0 ends the loop both on a quit (0) and on an error (-1). While it
    // waits here, the thread also answers messages sent from other threads.
    while (GetMessageA(&m, nullptr, 0, 0) > 0) {
        // The awaited message is not dispatched, so no window procedure sees it.
        if (m.message == until)
            return;
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

}  // namespace

TEST(Message, SendToAnotherThreadRunsOnTheOwnerWhileItWaitsInGetMessage) {
    ASSERT_TRUE(registerRecorder());
    HWND w = makeWindow();
    DWORD ui = GetCurrentThreadId();
    std::atomic<DWORD> handledOn{0};
    // The handler returns true when it has answered the message with r, and false for messages it
    // leaves alone. The send from the worker runs it on this thread, inside GetMessageA.
    Recorder::instance().handler = [&](HWND, UINT msg, WPARAM wp, LPARAM, LRESULT& r) {
        if (msg != WM_USER)
            return false;
        handledOn = GetCurrentThreadId();
        r = static_cast<LRESULT>(wp * 2);
        // InSendMessage is true only while handling a message sent by another thread. The
        // same-thread test below shows the opposite case.
        EXPECT_TRUE(InSendMessage());
        return true;
    };
    LRESULT result = 0;
    std::thread worker([&] {
        result = SendMessageA(w, WM_USER, 21, 0);
        // This is posted only after the send has returned, so the main thread cannot leave its
        // loop before it has answered.
        PostThreadMessageA(ui, WM_APP, 0, 0);
    });
    loopUntil(WM_APP);
    // The result is a plain variable written by the worker, so it may be read only after the join.
    // The 21 sent comes back doubled as 42.
    worker.join();
    EXPECT_EQ(result, 42);
    EXPECT_EQ(handledOn.load(), ui);
    // The recorder outlives this test while the handler holds references to its locals, so the
    // handler must be dropped before they go out of scope.
    Recorder::instance().handler = nullptr;
}

TEST(Message, NestedSendBackToTheWaitingSendersWindowIsAnswered) {
    ASSERT_TRUE(registerRecorder());
    HWND uiWindow = makeWindow();
    DWORD ui = GetCurrentThreadId();
    std::promise<HWND> workerWindow;
    // A plain future gives its value once, but both the handler and the worker need the handle, so
    // it is shared.
    auto workerWindowReady = workerWindow.get_future().share();
    std::atomic<DWORD> workerTid{0};
    std::atomic<DWORD> nestedOn{0};
    Recorder::instance().handler = [&](HWND h, UINT msg, WPARAM, LPARAM, LRESULT& r) {
        if (msg == WM_USER && h == uiWindow) {
            // The worker waits in SendMessageA; this send back must still be answered.
            r = 100 + SendMessageA(workerWindowReady.get(), WM_USER + 1, 0, 0);
            return true;
        }
        // This part runs on the worker thread while that thread is still blocked in its own
        // SendMessageA. Its 7 goes back to the outer handler, which answers 100 + 7 = 107.
        if (msg == WM_USER + 1) {
            nestedOn = GetCurrentThreadId();
            r = 7;
            return true;
        }
        return false;
    };
    LRESULT result = 0;
    std::thread worker([&] {
        workerTid = GetCurrentThreadId();
        // The window is created here so that the worker owns it, and its handle is published
        // before the send. The handler's get() therefore never waits on a worker that is itself
        // waiting.
        workerWindow.set_value(makeWindow());
        result = SendMessageA(uiWindow, WM_USER, 0, 0);
        // Only the thread that created a window can destroy it, so this cannot be left to the main
        // thread.
        DestroyWindow(workerWindowReady.get());
        PostThreadMessageA(ui, WM_APP, 0, 0);
    });
    loopUntil(WM_APP);
    worker.join();
    EXPECT_EQ(result, 107);
    EXPECT_EQ(nestedOn.load(), workerTid.load());
    Recorder::instance().handler = nullptr;
}

TEST(Message, CopyDataCrossesThreadsButCannotBePosted) {
    ASSERT_TRUE(registerRecorder());
    HWND w = makeWindow();
    DWORD ui = GetCurrentThreadId();
    std::string received;
    Recorder::instance().handler = [&](HWND, UINT msg, WPARAM, LPARAM lp, LRESULT& r) {
        if (msg != WM_COPYDATA)
            return false;
        auto* cds = reinterpret_cast<COPYDATASTRUCT*>(lp);
        // The data belongs to the sender and is valid only during the call, so it is copied at
        // once. The length comes from cbData because no terminator is sent.
        received.assign(static_cast<const char*>(cds->lpData), cds->cbData);
        r = static_cast<LRESULT>(cds->dwData);
        return true;
    };
    LRESULT result = 0;
    // Starting from TRUE makes the later check for FALSE prove that PostMessageA ran and refused.
    BOOL posted = TRUE;
    std::thread worker([&] {
        const char text[] = "photo.jpg";
        // The size leaves out the terminator, so 9 bytes are sent for "photo.jpg". The 5 in dwData
        // is what the handler returns as the result.
        COPYDATASTRUCT cds{5, sizeof text - 1, const_cast<char*>(text)};
        result = SendMessageA(w, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
        // A posted message could be read after this stack record is gone, which is why a message
        // carrying such a pointer may only be sent.
        posted = PostMessageA(w, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
        PostThreadMessageA(ui, WM_APP, 0, 0);
    });
    loopUntil(WM_APP);
    worker.join();
    EXPECT_EQ(result, 5);
    EXPECT_EQ(received, "photo.jpg");
    EXPECT_FALSE(posted);
    Recorder::instance().handler = nullptr;
}

TEST(Message, SameThreadSendIsDirectAndNotInSendMessage) {
    ASSERT_TRUE(registerRecorder());
    HWND w = makeWindow();
    // Starting from true makes the final check for false prove that the handler ran.
    bool inSend = true;
    Recorder::instance().handler = [&](HWND, UINT msg, WPARAM, LPARAM, LRESULT& r) {
        if (msg != WM_USER)
            return false;
        inSend = InSendMessage();
        r = 3;
        return true;
    };
    // No message loop runs here: a send to a window of the same thread calls its procedure
    // directly.
    EXPECT_EQ(SendMessageA(w, WM_USER, 0, 0), 3);
    EXPECT_FALSE(inSend);
    // ReplyMessage has something to answer only while a message from another thread is being
    // handled.
    EXPECT_FALSE(ReplyMessage(0));
    Recorder::instance().handler = nullptr;
}

TEST(Message, PeekFiltersByWindowRangeAndRemoval) {
    ASSERT_TRUE(registerRecorder());
    HWND a = makeWindow();
    HWND b = makeWindow();
    HWND child = CreateWindowExA(0, kRecClass, "", WS_CHILD, 0, 0, 1, 1, a, nullptr, nullptr, nullptr);
    // Each message carries its own number in wParam, so the table below can tell which one a peek
    // returned.
    PostMessageA(a, WM_USER + 1, 1, 0);
    PostMessageA(b, WM_USER + 2, 2, 0);
    PostMessageA(child, WM_USER + 3, 3, 0);
    PostThreadMessageA(GetCurrentThreadId(), WM_USER + 4, 4, 0);
    // Posting to a null window puts the message in the calling thread's queue, like the
    // PostThreadMessageA above. Neither message has a window.
    PostMessageA(nullptr, WM_USER + 5, 5, 0);

    struct Case {
        const char* name;
        HWND filter;
        UINT lo, hi;
        UINT flags;
        bool found;
        WPARAM wParam;
    };
    // The rows share one queue and must run in this order. Messages 2, 3, 4 and 5 are taken out
    // one after another by filter, then 1 is the last left and the queue is empty. A range of 0 to
    // 0 means no range filter.
    std::vector<Case> cases{
        {"peek without removing", nullptr, 0, 0, PM_NOREMOVE, true, 1},
        {"still there", nullptr, 0, 0, PM_NOREMOVE, true, 1},
        {"window b only", b, 0, 0, PM_REMOVE, true, 2},
        {"b has nothing more", b, 0, 0, PM_REMOVE, false, 0},
        {"window a includes its child", a, WM_USER + 3, WM_USER + 3, PM_REMOVE, true, 3},
        {"thread messages only", reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE, true, 4},
        {"range excludes", nullptr, WM_USER + 10, WM_USER + 20, PM_REMOVE, false, 0},
        {"range includes", nullptr, WM_USER + 5, WM_USER + 5, PM_REMOVE, true, 5},
        {"first left", nullptr, 0, 0, PM_REMOVE, true, 1},
        {"empty", nullptr, 0, 0, PM_REMOVE, false, 0},
    };
    for (auto& k : cases) {
        MSG m{};
        BOOL got = PeekMessageA(&m, k.filter, k.lo, k.hi, k.flags);
        EXPECT_EQ(got != FALSE, k.found) << k.name;
        if (got) {
            EXPECT_EQ(m.wParam, k.wParam) << k.name;
        }
    }
    EXPECT_EQ(PeekMessageA(nullptr, nullptr, 0, 0, PM_REMOVE), FALSE);
    MSG m;
    // A filter window that does not exist gives -1, not 0. Loops that test only for nonzero would
    // go on with a message that was never filled in.
    EXPECT_EQ(GetMessageA(&m, reinterpret_cast<HWND>(0x5555), 0, 0), -1);
}

TEST(Message, QuitComesAfterPostedMessagesAndEndsGetMessage) {
    ASSERT_TRUE(registerRecorder());
    HWND w = makeWindow();
    // The quit is requested before the post but delivered after it: it is held back until no
    // posted message is left.
    PostQuitMessage(3);
    PostMessageA(w, WM_USER, 0, 0);
    MSG m;
    EXPECT_EQ(GetMessageA(&m, nullptr, 0, 0), TRUE);
    EXPECT_EQ(m.message, static_cast<UINT>(WM_USER));
    EXPECT_EQ(GetMessageA(&m, nullptr, 0, 0), FALSE);
    EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(m.wParam, 3u);
    // The quit is delivered once. Taking it clears the request, so the queue is empty again.
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
}

// A quit waits for a caller whose range holds it; the window filter does not keep it back.
TEST(Message, QuitIsLeftToCallersWhoseRangeHoldsIt) {
    ASSERT_TRUE(registerRecorder());
    HWND w = makeWindow();
    PostQuitMessage(5);
    MSG m;
    // Neither this range nor the key range below contains WM_QUIT, so both calls find nothing and
    // must leave the quit pending.
    EXPECT_FALSE(PeekMessageA(&m, w, WM_USER, WM_USER + 10, PM_REMOVE));
    EXPECT_FALSE(PeekMessageA(&m, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE));
    // The quit belongs to no window, yet it passes the filter for w. PM_NOREMOVE leaves it in
    // place for the GetMessageA that follows.
    EXPECT_TRUE(PeekMessageA(&m, w, WM_QUIT, WM_QUIT, PM_NOREMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(GetMessageA(&m, w, 0, 0), FALSE);
    EXPECT_EQ(m.wParam, 5u);
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST(Message, PostThreadMessageToUnknownThreadFails) {
    EXPECT_FALSE(PostThreadMessageA(0x7FFFFFF0u, WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_THREAD_ID));
}

TEST(Message, ModalLoopsNest) {
    ASSERT_TRUE(registerRecorder());
    HWND w = makeWindow();
    std::vector<int> order;
    Recorder::instance().handler = [&](HWND h, UINT msg, WPARAM wp, LPARAM, LRESULT&) {
        if (msg != WM_USER)
            return false;
        order.push_back(static_cast<int>(wp));
        if (wp == 1) {
            // An inner loop, as a modal dialog runs: it sees what is posted meanwhile.
            PostMessageA(h, WM_USER, 2, 0);
            // This ends the inner loop. It is posted after message 2, so the inner loop handles
            // everything queued earlier before it stops.
            PostMessageA(h, WM_USER + 1, 0, 0);
            MSG m;
            while (GetMessageA(&m, nullptr, 0, 0) > 0 && m.message != WM_USER + 1)
                DispatchMessageA(&m);
            order.push_back(-1);
            // The outer loop is ended only from here, once the inner loop has returned.
            PostMessageA(h, WM_APP, 0, 0);
        }
        return true;
    };
    PostMessageA(w, WM_USER, 1, 0);
    PostMessageA(w, WM_USER, 3, 0);
    loopUntil(WM_APP);
    // Message 3 was already queued when the handler for 1 posted 2, so the inner loop dispatches 3
    // first and then 2. The -1 marks the return to the outer handler.
    EXPECT_EQ(order, (std::vector<int>{1, 3, 2, -1}));
    Recorder::instance().handler = nullptr;
}

namespace {

// A timer procedure is a plain function and cannot capture anything, so its calls are collected
// here. Tests must clear the list before they count.
std::vector<std::pair<UINT_PTR, DWORD>> g_timerCalls;

void CALLBACK timerProc(HWND, UINT msg, UINT_PTR id, DWORD time) {
    EXPECT_EQ(msg, static_cast<UINT>(WM_TIMER));
    g_timerCalls.emplace_back(id, time);
}

// Each due timer is taken out and dispatched, so its procedure or the window's runs as well. The
// loop ends when no timer is due at the current clock. A null filter also covers timers without a
// window.
int countTimers(HWND filter) {
    int n = 0;
    MSG m;
    while (PeekMessageA(&m, filter, WM_TIMER, WM_TIMER, PM_REMOVE)) {
        ++n;
        DispatchMessageA(&m);
    }
    return n;
}

}  // namespace

TEST(Message, TimersFireOnceTheClockPassesTheirDueTime) {
    ASSERT_TRUE(registerRecorder());
    StillClock still;
    HWND w = makeWindow();
    EXPECT_EQ(SetTimer(w, 5, 100, nullptr), 5u);
    struct Step {
        uint32_t advance;
        int expected;
    };
    // The period is 100. The clock reaches 99 with nothing due, fires at 100, stays quiet at 150
    // and fires again at 200. The jump to 1200 passes ten periods but yields one message, since
    // missed ticks are not queued up.
    for (Step s : {Step{0, 0}, Step{99, 0}, Step{1, 1}, Step{0, 0}, Step{50, 0}, Step{50, 1}, Step{1000, 1}}) {
        lh::win32::advanceVirtualClock(s.advance);
        EXPECT_EQ(countTimers(w), s.expected) << "after +" << s.advance;
    }
    // Setting the timer again restarts it.
    SetTimer(w, 5, 100, nullptr);
    // The first setting would be due 100 after it was made. Setting it again after 60 moves the
    // due time to 160, so at 120 nothing has fired.
    lh::win32::advanceVirtualClock(60);
    SetTimer(w, 5, 100, nullptr);
    lh::win32::advanceVirtualClock(60);
    EXPECT_EQ(countTimers(w), 0);
    EXPECT_TRUE(KillTimer(w, 5));
    lh::win32::advanceVirtualClock(1000);
    EXPECT_EQ(countTimers(w), 0);
    EXPECT_FALSE(KillTimer(w, 5));
    EXPECT_EQ(SetTimer(reinterpret_cast<HWND>(0x9999), 1, 10, nullptr), 0u);
}

TEST(Message, TimerMessageCarriesIdAndCallsTimerProc) {
    ASSERT_TRUE(registerRecorder());
    StillClock still;
    HWND w = makeWindow();
    SetTimer(w, 1, 10, nullptr);
    SetTimer(w, 2, 30, timerProc);
    // Without a window the id passed in is not kept: the call returns a new one, which is needed
    // later to kill the timer.
    UINT_PTR thread = SetTimer(nullptr, 0, 20, timerProc);
    ASSERT_NE(thread, 0u);
    Recorder::instance().clear();
    // After 30 all three timers are due. The one with period 10 has passed three periods but still
    // counts once, so three messages are expected.
    lh::win32::advanceVirtualClock(30);
    g_timerCalls.clear();
    EXPECT_EQ(countTimers(nullptr), 3);
    // The window procedure gets only the timer without a procedure.
    std::vector<WPARAM> windowTimers;
    for (auto& l : Recorder::instance().take())
        if (l.msg == WM_TIMER)
            windowTimers.push_back(l.wParam);
    EXPECT_EQ(windowTimers, (std::vector<WPARAM>{1}));
    ASSERT_EQ(g_timerCalls.size(), 2u);
    // The procedure receives the tick count of the test clock, which has not moved since the
    // advance.
    EXPECT_EQ(g_timerCalls[0].second, GetTickCount());
    // The thread's timer has no window to end it, so it is killed by its id. The timers of w end
    // with the window.
    KillTimer(nullptr, thread);
    DestroyWindow(w);
    lh::win32::advanceVirtualClock(100);
    EXPECT_EQ(countTimers(nullptr), 0);  // a window's timers die with it
}

TEST(Message, AdvancingTheClockWakesAThreadWaitingInGetMessage) {
    ASSERT_TRUE(registerRecorder());
    StillClock still;
    HWND w = makeWindow();
    SetTimer(w, 9, 500, nullptr);
    // The clock may advance before or after the main thread starts to wait. GetMessageA must
    // return the timer in both cases, so the test needs no delay.
    std::thread ticker([] { lh::win32::advanceVirtualClock(500); });
    MSG m;
    ASSERT_EQ(GetMessageA(&m, nullptr, 0, 0), TRUE);
    ticker.join();
    EXPECT_EQ(m.message, static_cast<UINT>(WM_TIMER));
    EXPECT_EQ(m.wParam, 9u);
}

namespace {

std::vector<std::string> g_hookLog;
HHOOK g_first = nullptr;
HHOOK g_second = nullptr;

// For this hook lp points to the message and wp says whether it is being removed. Logging the
// offset from WM_USER keeps the expected strings short.
LRESULT CALLBACK getMessageHook(int code, WPARAM wp, LPARAM lp) {
    auto* m = reinterpret_cast<MSG*>(lp);
    g_hookLog.push_back("get " + std::to_string(m->message - WM_USER) + (wp == PM_REMOVE ? " remove" : " peek"));
    return CallNextHookEx(g_first, code, wp, lp);
}

// Only the test's own message is logged, so other messages sent meanwhile do not disturb the
// expected order. Passing the call on is what lets the older hook run.
LRESULT CALLBACK callProcOuter(int code, WPARAM wp, LPARAM lp) {
    auto* c = reinterpret_cast<CWPSTRUCT*>(lp);
    if (c->message == WM_USER + 7)
        g_hookLog.push_back("outer");
    return CallNextHookEx(g_second, code, wp, lp);
}

LRESULT CALLBACK callProcInner(int code, WPARAM wp, LPARAM lp) {
    auto* c = reinterpret_cast<CWPSTRUCT*>(lp);
    if (c->message == WM_USER + 7)
        g_hookLog.push_back("inner");
    return CallNextHookEx(g_first, code, wp, lp);
}

}  // namespace

TEST(Message, HooksSeeMessagesNewestFirstUntilUnhooked) {
    ASSERT_TRUE(registerRecorder());
    HWND w = makeWindow();
    g_first = SetWindowsHookExA(WH_GETMESSAGE, getMessageHook, nullptr, GetCurrentThreadId());
    ASSERT_TRUE(g_first);
    PostMessageA(w, WM_USER + 1, 0, 0);
    MSG m;
    // The hook runs for every message handed out, so the same message is logged twice: once when
    // peeked at and once when removed.
    PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE);
    PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE);
    EXPECT_EQ(g_hookLog, (std::vector<std::string>{"get 1 peek", "get 1 remove"}));
    EXPECT_TRUE(UnhookWindowsHookEx(g_first));
    EXPECT_FALSE(UnhookWindowsHookEx(g_first));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HOOK_HANDLE));

    g_hookLog.clear();
    // The inner hook is installed first and therefore called last. The newest hook gets each call
    // first and reaches the older one through CallNextHookEx.
    g_first = SetWindowsHookExA(WH_CALLWNDPROC, callProcInner, nullptr, 0);
    g_second = SetWindowsHookExA(WH_CALLWNDPROC, callProcOuter, nullptr, 0);
    SendMessageA(w, WM_USER + 7, 0, 0);
    EXPECT_EQ(g_hookLog, (std::vector<std::string>{"outer", "inner"}));
    UnhookWindowsHookEx(g_second);
    UnhookWindowsHookEx(g_first);
    g_hookLog.clear();
    SendMessageA(w, WM_USER + 7, 0, 0);
    EXPECT_TRUE(g_hookLog.empty());

    EXPECT_EQ(SetWindowsHookExA(WH_MOUSE, nullptr, nullptr, 0), nullptr);
    // WH_CBT is refused even with a procedure, although a null module and thread 0 were accepted
    // for WH_CALLWNDPROC above.
    EXPECT_EQ(SetWindowsHookExA(WH_CBT, getMessageHook, nullptr, 0), nullptr);
}

TEST(Message, RegisteredMessagesAreSharedByName) {
    UINT a = RegisterWindowMessageA("LumenharborPing");
    // Registered messages get numbers from 0xC000 up, away from WM_USER and WM_APP. Names are
    // compared without regard to case, and an empty name gives 0.
    EXPECT_GE(a, 0xC000u);
    EXPECT_EQ(RegisterWindowMessageA("lumenharborping"), a);
    EXPECT_NE(RegisterWindowMessageA("Other"), a);
    EXPECT_EQ(RegisterWindowMessageA(""), 0u);
}

TEST(Message, WindowsOfAThreadThatEndsAreGoneAndSendsToThemReturn) {
    ASSERT_TRUE(registerRecorder());
    HWND orphan = nullptr;
    // The worker ends without destroying its window, so the window must go away with its thread.
    // The send below then returns 0 instead of waiting for an owner that is gone.
    std::thread worker([&] { orphan = makeWindow(); });
    worker.join();
    EXPECT_FALSE(IsWindow(orphan));
    EXPECT_EQ(SendMessageA(orphan, WM_USER, 0, 0), 0);
}

TEST(Message, SendMessageTimeoutAnswersWhenTheOwnerReplies) {
    ASSERT_TRUE(registerRecorder());
    HWND w = makeWindow();
    DWORD ui = GetCurrentThreadId();
    Recorder::instance().handler = [](HWND, UINT msg, WPARAM wp, LPARAM, LRESULT& r) {
        if (msg != WM_USER)
            return false;
        r = static_cast<LRESULT>(wp + 1);
        return true;
    };
    DWORD_PTR result = 0;
    LRESULT ok = 0;
    std::thread worker([&] {
        // The return value only says whether an answer came in time. The answer itself goes
        // through the pointer: 41 + 1 = 42.
        ok = SendMessageTimeoutA(w, WM_USER, 41, 0, SMTO_NORMAL, 60000, &result);
        PostThreadMessageA(ui, WM_APP, 0, 0);
    });
    loopUntil(WM_APP);
    worker.join();
    EXPECT_TRUE(ok);
    EXPECT_EQ(result, 42u);
    // Clearing the old 42 makes sure the next check sees a fresh answer.
    result = 0;
    EXPECT_TRUE(SendMessageTimeoutA(w, WM_USER, 1, 0, SMTO_NORMAL, 10, &result));  // same thread: a plain call
    EXPECT_EQ(result, 2u);
    EXPECT_FALSE(SendMessageTimeoutA(reinterpret_cast<HWND>(0x6666), WM_USER, 0, 0, SMTO_NORMAL, 10, &result));
    Recorder::instance().handler = nullptr;
}
