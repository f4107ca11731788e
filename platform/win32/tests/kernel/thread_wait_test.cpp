// Named events and mutexes, thread priorities and waits that serve the
// thread's messages.
#include "win32.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <atomic>
#include <thread>

namespace {

TEST(NamedObjects, SecondCreateOpensTheSameObject) {
    struct Case {
        const char* what;
        bool mutex;
    };
    for (const Case& c : {Case{"event", false}, Case{"mutex", true}}) {
        const char* name = c.mutex ? "LHT_Test_Mutex" : "LHT_Test_Event";
        HANDLE first = c.mutex ? CreateMutexA(nullptr, FALSE, name) : CreateEventA(nullptr, TRUE, FALSE, name);
        ASSERT_TRUE(first) << c.what;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS)) << c.what;
        HANDLE second = c.mutex ? CreateMutexA(nullptr, TRUE, name) : CreateEventA(nullptr, FALSE, TRUE, name);
        ASSERT_TRUE(second) << c.what;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS)) << c.what;
        EXPECT_NE(first, second) << c.what;
        if (c.mutex) {
            // The second create did not take the mutex: another thread can.
            DWORD other = 0;
            std::thread([&] {
                other = WaitForSingleObject(first, 0);
                if (other == WAIT_OBJECT_0)
                    ReleaseMutex(first);
            }).join();
            EXPECT_EQ(other, WAIT_OBJECT_0);
            // Taken through one handle, held for the other.
            ASSERT_EQ(WaitForSingleObject(second, 0), WAIT_OBJECT_0);
            std::thread([&] { other = WaitForSingleObject(first, 0); }).join();
            EXPECT_EQ(other, WAIT_TIMEOUT);
            EXPECT_TRUE(ReleaseMutex(first));
        } else {
            // The second create kept the first's state; a set through one handle shows through the other.
            EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_TIMEOUT);
            SetEvent(first);
            EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_OBJECT_0);
        }
        CloseHandle(first);
        CloseHandle(second);
        // Every handle closed: the name is free and a create makes a new object.
        HANDLE again = c.mutex ? CreateMutexA(nullptr, FALSE, name) : CreateEventA(nullptr, TRUE, FALSE, name);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS)) << c.what;
        CloseHandle(again);
    }
}

TEST(NamedObjects, NameOfAnotherKindIsRefused) {
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, "LHT_Test_Shared");
    ASSERT_TRUE(event);
    EXPECT_EQ(CreateMutexA(nullptr, FALSE, "LHT_Test_Shared"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    // Names are case-sensitive.
    HANDLE other = CreateMutexA(nullptr, FALSE, "lht_test_shared");
    EXPECT_TRUE(other);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    CloseHandle(other);
    CloseHandle(event);
}

DWORD WINAPI waitForEvent(LPVOID event) {
    WaitForSingleObject(static_cast<HANDLE>(event), INFINITE);
    return 0;
}

TEST(ThreadPriority, IdleIsTheLowestNiceValue) {
    HANDLE go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    DWORD tid = 0;
    HANDLE thread = CreateThread(nullptr, 0, waitForEvent, go, CREATE_SUSPENDED, &tid);
    ASSERT_TRUE(thread);
    EXPECT_EQ(GetThreadId(thread), tid);
    EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_NORMAL);
    ASSERT_TRUE(SetThreadPriority(thread, THREAD_PRIORITY_IDLE));
    EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_IDLE);
    errno = 0;
    EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(tid)), 19);
    EXPECT_FALSE(SetThreadPriority(thread, 7));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    ResumeThread(thread);
    SetEvent(go);
    EXPECT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
    CloseHandle(thread);
    CloseHandle(go);
    EXPECT_FALSE(SetThreadPriority(nullptr, THREAD_PRIORITY_IDLE));
}

LRESULT CALLBACK countingProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_USER + 1)
        return 41 + static_cast<LRESULT>(wp);
    return DefWindowProcA(hwnd, msg, wp, lp);
}

TEST(MsgWait, SentMessagesAreServedWhileWaiting) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = countingProc;
    wc.lpszClassName = "MsgWaitTest";
    RegisterClassA(&wc);
    HWND window = CreateWindowExA(0, "MsgWaitTest", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(window);
    HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::atomic<LRESULT> answer{0};
    // The worker sends to this thread's window and then signals: the wait can
    // only end when the send was served during it.
    std::thread worker([&] {
        answer = SendMessageA(window, WM_USER + 1, 1, 0);
        SetEvent(done);
    });
    // Messages queued before (a paint or a timer of an earlier case) end the
    // wait as well: they are served and the wait goes on, as a message loop would.
    auto serveQueue = [] {
        MSG queued;
        for (int guard = 0; guard < 10000 && PeekMessageA(&queued, nullptr, 0, 0, PM_REMOVE); ++guard)
            DispatchMessageA(&queued);
    };
    DWORD r = WAIT_OBJECT_0 + 1;
    for (int round = 0; round < 100 && r == WAIT_OBJECT_0 + 1; ++round) {
        r = MsgWaitForMultipleObjects(1, &done, FALSE, 5000, QS_ALLINPUT);
        if (r == WAIT_OBJECT_0 + 1)
            serveQueue();
    }
    worker.join();
    EXPECT_EQ(r, WAIT_OBJECT_0);
    EXPECT_EQ(answer.load(), 42);

    // A posted message ends the wait with count; a timeout without either.
    ResetEvent(done);
    PostMessageA(window, WM_USER + 2, 0, 0);
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &done, FALSE, 5000, QS_ALLINPUT), WAIT_OBJECT_0 + 1);
    serveQueue();
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &done, FALSE, 20, QS_ALLINPUT), WAIT_TIMEOUT);
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLINPUT), WAIT_TIMEOUT);
    EXPECT_EQ(MsgWaitForMultipleObjects(1, nullptr, FALSE, 0, QS_ALLINPUT), WAIT_FAILED);
    DestroyWindow(window);
    CloseHandle(done);
}

}  // namespace
