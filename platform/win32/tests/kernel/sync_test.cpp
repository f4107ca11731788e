/*
 * Pins down the behaviour of the Win32 synchronization layer: its clock, critical sections, event,
 * mutex, semaphore and thread handles, interlocked arithmetic, and an internal wait that also
 * takes a condition. Many checks poll with a zero timeout, which reads an object's state without
 * blocking, and a second thread steps in where ownership or wake-up matters. A successful wait can
 * itself change state, since it takes an auto-reset event, a mutex or a semaphore count, so the
 * order of checks within a test is part of its meaning. The clock mode outlives a test, so tests
 * that switch it to virtual switch it back.
 */
#include "win32/sync.h"

#include "sync_p.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace lh::win32;

namespace {

// One event of each reset kind, both unnamed and initially unset. The destructor closes them, so a
// test that leaves early through a failed ASSERT doesn't leak handles.
struct Events {
    HANDLE a = CreateEventA(nullptr, FALSE, FALSE, nullptr);  // auto-reset
    HANDLE b = CreateEventA(nullptr, TRUE, FALSE, nullptr);   // manual-reset
    ~Events() {
        CloseHandle(a);
        CloseHandle(b);
    }
};

}  // namespace

TEST(Sync, ClockStandsStillUntilAdvancedAndListenersRun) {
    useVirtualClock(true);
    uint64_t t0 = clockMillis();
    EXPECT_EQ(clockMillis(), t0);
    // GetTickCount is the same clock cut to 32 bits, hence the cast of the 64-bit value.
    EXPECT_EQ(GetTickCount(), static_cast<DWORD>(t0));
    int calls = 0;
    uint64_t seen = 0;
    int id = addClockListener([&] {
        ++calls;
        seen = clockMillis();
    });
    advanceVirtualClock(250);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen, t0 + 250) << "listeners see the advanced time";
    removeClockListener(id);
    advanceVirtualClock(50);
    EXPECT_EQ(calls, 1) << "removed listener";
    EXPECT_EQ(clockMillis(), t0 + 300);
    useVirtualClock(false);
    // Hardly any real time has passed here, so this holds only if the 300 virtual milliseconds
    // (250 + 50) are carried over into the real clock.
    EXPECT_GE(clockMillis(), t0 + 300) << "never runs backwards when the real clock resumes";
}

TEST(Sync, ClockListenerMayRemoveItself) {
    useVirtualClock(true);
    int calls = 0;
    // Declared before the lambda, which captures it by reference and reads it when it runs, after
    // addClockListener has returned the value.
    int id = 0;
    id = addClockListener([&] {
        ++calls;
        removeClockListener(id);
    });
    // The listener is removed while the listeners are being run, so the advancing code must
    // tolerate its list changing under it. The second advance shows that the removal lasted.
    advanceVirtualClock(1);
    advanceVirtualClock(1);
    EXPECT_EQ(calls, 1);
    useVirtualClock(false);
}

TEST(Sync, CriticalSectionIsReentrantAndExcludesOtherThreads) {
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    EnterCriticalSection(&cs);
    // The owner's second entry succeeds and is counted, so two leaves are needed before another
    // thread can get in.
    EXPECT_TRUE(TryEnterCriticalSection(&cs));
    EXPECT_EQ(cs.RecursionCount, 2);
    EXPECT_EQ(cs.OwningThread, GetCurrentThreadId());
    BOOL otherGot = TRUE;
    // The attempt must come from another thread, because the owner's own would succeed as a nested
    // entry. Joining at once finishes the write to otherGot before it is read.
    std::thread([&] { otherGot = TryEnterCriticalSection(&cs); }).join();
    EXPECT_FALSE(otherGot);
    LeaveCriticalSection(&cs);
    std::thread([&] { otherGot = TryEnterCriticalSection(&cs); }).join();
    EXPECT_FALSE(otherGot) << "still held once";
    LeaveCriticalSection(&cs);
    EXPECT_EQ(cs.OwningThread, 0u);
    std::thread([&] {
        otherGot = TryEnterCriticalSection(&cs);
        // A thread that got the section has to leave it before ending, or the section would stay
        // owned by a finished thread.
        if (otherGot)
            LeaveCriticalSection(&cs);
    }).join();
    EXPECT_TRUE(otherGot);
    LeaveCriticalSection(&cs);  // not held: ignored
    DeleteCriticalSection(&cs);
}

// The counter is a plain long, so the locks alone keep increments from being lost. All threads
// take items before iterators; reversing that order in one of them could deadlock.
TEST(Sync, CriticalSectionsAsMembersUnderContention) {
    struct Guarded {
        CRITICAL_SECTION items;
        CRITICAL_SECTION iterators;
        long counter = 0;
        Guarded() {
            InitializeCriticalSection(&items);
            InitializeCriticalSection(&iterators);
        }
        ~Guarded() {
            DeleteCriticalSection(&iterators);
            DeleteCriticalSection(&items);
        }
    } g;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                EnterCriticalSection(&g.items);
                EnterCriticalSection(&g.items);  // nested, as a caller holding the lock across calls
                EnterCriticalSection(&g.iterators);
                ++g.counter;
                LeaveCriticalSection(&g.iterators);
                // Undoes the nested entry only; items stays held until the next leave brings its
                // count from 1 to 0.
                LeaveCriticalSection(&g.items);
                LeaveCriticalSection(&g.items);
            }
        });
    for (auto& t : threads)
        t.join();
    // 8 threads times 2000 rounds gives 16000; a smaller total means two threads were inside
    // together.
    EXPECT_EQ(g.counter, 8 * 2000);
}

TEST(Sync, EventsAutoAndManualReset) {
    Events e;
    ASSERT_TRUE(e.a && e.b);
    EXPECT_EQ(WaitForSingleObject(e.a, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(e.a, 2), WAIT_TIMEOUT) << "short timeout";
    ASSERT_TRUE(SetEvent(e.a));
    EXPECT_EQ(WaitForSingleObject(e.a, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(e.a, 0), WAIT_TIMEOUT) << "auto-reset consumed by the wait";

    ASSERT_TRUE(SetEvent(e.b));
    EXPECT_EQ(WaitForSingleObject(e.b, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(e.b, 0), WAIT_OBJECT_0) << "manual-reset stays set";
    // A manual-reset event isn't cleared by waits, so it takes this explicit reset to make the
    // next one time out.
    ASSERT_TRUE(ResetEvent(e.b));
    EXPECT_EQ(WaitForSingleObject(e.b, 0), WAIT_TIMEOUT);

    HANDLE initiallySet = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    EXPECT_EQ(WaitForSingleObject(initiallySet, 0), WAIT_OBJECT_0);
    CloseHandle(initiallySet);
}

TEST(Sync, WaitAnyAnswersTheLowestSignalledIndex) {
    Events e;
    HANDLE both[2] = {e.a, e.b};
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_TIMEOUT);
    SetEvent(e.b);
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0 + 1);
    SetEvent(e.a);
    // Both events are set now, b still from before because it is manual-reset, so the lower index
    // wins and the result is 0 rather than 1.
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(e.a, 0), WAIT_TIMEOUT) << "only the reported object was consumed";
}

TEST(Sync, WaitAllTakesNothingUntilAllAreSignalled) {
    Events e;
    HANDLE both[2] = {e.a, e.b};
    SetEvent(e.a);
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(e.a, 0), WAIT_OBJECT_0) << "a partial wait-all consumed nothing";
    // The check above consumed a, so it has to be set again before the wait-all can succeed.
    SetEvent(e.a);
    SetEvent(e.b);
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(e.a, 0), WAIT_TIMEOUT);
}

// A handshake in which the worker blocks on stop, then sets done. The worker can't set done before
// stop is signalled, so polling done first gives a timeout however the threads are scheduled.
TEST(Sync, WaitBlocksUntilAnotherThreadSignals) {
    Events e;
    HANDLE stop = e.b;
    HANDLE done = e.a;
    // Lives on this stack frame and is read by the worker through a pointer, so the test must not
    // return before the worker has finished with it; the infinite wait on t ensures that.
    HANDLE pair[2] = {stop, done};
    HANDLE t = CreateThread(
        nullptr, 0,
        [](LPVOID p) -> DWORD {
            auto* h = static_cast<HANDLE*>(p);
            // A failed wait ends with 1 instead of 7, so the exit code checked below tells the two
            // outcomes apart.
            if (WaitForSingleObject(h[0], INFINITE) != WAIT_OBJECT_0)
                return 1;
            SetEvent(h[1]);
            return 7;
        },
        pair, 0, nullptr);
    ASSERT_TRUE(t);
    EXPECT_EQ(WaitForSingleObject(done, 0), WAIT_TIMEOUT);
    SetEvent(stop);
    EXPECT_EQ(WaitForSingleObject(done, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(t, &code));
    EXPECT_EQ(code, 7u);
    EXPECT_TRUE(CloseHandle(t));
}

TEST(Sync, BadWaitsFail) {
    Events e;
    // A handle value that was valid once. This test creates no other handle until its last use of
    // stale, so the value can't be handed out again in between.
    HANDLE stale = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    CloseHandle(stale);
    // Two entries serve the zero and oversized counts too. With a count of MAXIMUM_WAIT_OBJECTS +
    // 1, the count has to be rejected before the array is read, or the read would run past its
    // end.
    HANDLE dup[2] = {e.a, e.a};
    HANDLE withStale[2] = {e.a, stale};
    struct Case {
        const char* what;
        DWORD count;
        const HANDLE* objects;
        BOOL all;
        DWORD error;
    } cases[] = {
        {"stale handle", 2, withStale, FALSE, ERROR_INVALID_HANDLE},
        {"no objects", 0, dup, FALSE, ERROR_INVALID_PARAMETER},
        {"too many", MAXIMUM_WAIT_OBJECTS + 1, dup, FALSE, ERROR_INVALID_PARAMETER},
        {"null array", 1, nullptr, FALSE, ERROR_INVALID_PARAMETER},
        {"duplicate in wait-all", 2, dup, TRUE, ERROR_INVALID_PARAMETER},
    };
    for (const auto& c : cases) {
        // Cleared per case so that an error left by the previous row can't satisfy the check.
        SetLastError(0);
        EXPECT_EQ(WaitForMultipleObjects(c.count, c.objects, c.all, 0), WAIT_FAILED) << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what;
    }
    EXPECT_EQ(WaitForSingleObject(nullptr, 0), WAIT_FAILED);
    EXPECT_EQ(WaitForSingleObject(INVALID_HANDLE_VALUE, 0), WAIT_FAILED);
    EXPECT_FALSE(SetEvent(stale));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(CloseHandle(stale)) << "second close";
    EXPECT_FALSE(CloseHandle(nullptr));
    // Named objects aren't supported: creation fails outright instead of quietly returning an
    // unnamed one.
    HANDLE named = CreateSemaphoreA(nullptr, 0, 1, "name");
    EXPECT_EQ(named, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
}

TEST(Sync, MutexOwnershipRecursionAndAbandonment) {
    // Created already owned, so the count is 1 and the wait below makes it 2. Two releases free
    // it, and the third fails because the caller no longer owns it.
    HANDLE m = CreateMutexA(nullptr, TRUE, nullptr);
    ASSERT_TRUE(m);
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0) << "owner re-enters";
    DWORD other = 0;
    std::thread([&] { other = WaitForSingleObject(m, 0); }).join();
    EXPECT_EQ(other, WAIT_TIMEOUT);
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_FALSE(ReleaseMutex(m));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));

    // A thread that ends holding the mutex abandons it; the next wait says so once.
    std::thread([&] { other = WaitForSingleObject(m, 0); }).join();
    EXPECT_EQ(other, WAIT_OBJECT_0);
    // WAIT_ABANDONED still grants ownership, which is why the release after it succeeds. The
    // thread that ended was a std::thread, so abandonment must also be noticed for threads not
    // started through CreateThread.
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_ABANDONED);
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(m));
    CloseHandle(m);
}

TEST(Sync, SemaphoreCounts) {
    // Starts at 1 with a maximum of 2. The wait takes it to 0, releasing 2 fills it and reports
    // the previous 0, and one more would make 3, so it is refused.
    HANDLE s = CreateSemaphoreA(nullptr, 1, 2, nullptr);
    ASSERT_TRUE(s);
    EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_TIMEOUT);
    LONG previous = -1;
    EXPECT_TRUE(ReleaseSemaphore(s, 2, &previous));
    EXPECT_EQ(previous, 0);
    EXPECT_FALSE(ReleaseSemaphore(s, 1, nullptr)) << "past the maximum";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TOO_MANY_POSTS));
    EXPECT_FALSE(ReleaseSemaphore(s, 0, nullptr));
    // An initial count above the maximum is refused at creation.
    EXPECT_EQ(CreateSemaphoreA(nullptr, 3, 2, nullptr), nullptr);
    CloseHandle(s);
}

TEST(Sync, ThreadsExitCodesAndSuspension) {
    // Static because a lambda passed as a thread function can't capture. The reset below keeps a
    // repeated run in the same process from starting at the old count.
    static std::atomic<int> ran{0};
    ran = 0;
    DWORD tid = 0;
    HANDLE t = CreateThread(
        nullptr, 0,
        [](LPVOID) -> DWORD {
            ++ran;
            // Doesn't return, so the lambda needs no return statement and 42 becomes the exit
            // code.
            ExitThread(42);
        },
        nullptr, CREATE_SUSPENDED, &tid);
    ASSERT_TRUE(t);
    EXPECT_NE(tid, 0u);
    EXPECT_NE(tid, GetCurrentThreadId());
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(t, &code));
    EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
    EXPECT_EQ(WaitForSingleObject(t, 1), WAIT_TIMEOUT);
    EXPECT_EQ(ran.load(), 0) << "suspended";
    // Returns the suspend count from before the call: 1 means this call let the thread run.
    EXPECT_EQ(ResumeThread(t), 1u);
    EXPECT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(ran.load(), 1);
    ASSERT_TRUE(GetExitCodeThread(t, &code));
    EXPECT_EQ(code, 42u) << "ExitThread's code";
    CloseHandle(t);
    EXPECT_FALSE(GetExitCodeThread(t, &code)) << "closed handle";
}

TEST(Sync, BeginThreadClosesItsOwnHandle) {
    static HANDLE done;
    done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // The handle from _beginthread is closed when the thread ends, so it may be gone before a wait
    // could use it. The test waits on an event instead and never closes h.
    uintptr_t h = _beginthread([](void*) { SetEvent(done); }, 0, nullptr);
    ASSERT_NE(h, static_cast<uintptr_t>(-1));
    EXPECT_EQ(WaitForSingleObject(done, INFINITE), WAIT_OBJECT_0);
    CloseHandle(done);

    unsigned tid = 0;
    uintptr_t hx = _beginthreadex(nullptr, 0, [](void*) -> unsigned { return 5; }, nullptr, 0, &tid);
    // Failure is 0 here but -1 for _beginthread. This handle belongs to the caller, so it can be
    // waited on, asked for its exit code and closed.
    ASSERT_NE(hx, 0u);
    EXPECT_EQ(WaitForSingleObject(reinterpret_cast<HANDLE>(hx), INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(reinterpret_cast<HANDLE>(hx), &code));
    EXPECT_EQ(code, 5u);
    EXPECT_TRUE(CloseHandle(reinterpret_cast<HANDLE>(hx)));
}

TEST(Sync, InterlockedOperations) {
    LONG v = 5;
    // Increment and decrement return the new value, while the exchange family returns the old one:
    // v goes 5, 6, 5, 9, 12.
    EXPECT_EQ(InterlockedIncrement(&v), 6);
    EXPECT_EQ(InterlockedDecrement(&v), 5);
    EXPECT_EQ(InterlockedExchange(&v, 9), 5);
    EXPECT_EQ(InterlockedExchangeAdd(&v, 3), 9);
    EXPECT_EQ(v, 12);
    EXPECT_EQ(InterlockedCompareExchange(&v, 1, 0), 12) << "no match: unchanged";
    EXPECT_EQ(v, 12);
    EXPECT_EQ(InterlockedCompareExchange(&v, 1, 12), 12);
    EXPECT_EQ(v, 1);
    int x = 0, y = 0;
    void* p = &x;
    EXPECT_EQ(InterlockedExchangePointer(&p, &y), &x);
    // The arguments are target, new value, expected value. p holds &y, so expecting &x changes
    // nothing; expecting &y two lines on stores &x.
    EXPECT_EQ(InterlockedCompareExchangePointer(&p, &x, &x), &y);
    EXPECT_EQ(p, &y);
    EXPECT_EQ(InterlockedCompareExchangePointer(&p, &x, &y), &y);
    EXPECT_EQ(p, &x);

    LONG counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 5000; ++i)
                InterlockedIncrement(&counter);
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(counter, 30000);
}

TEST(Sync, PerformanceCounterAdvances) {
    LARGE_INTEGER f{}, a{}, b{};
    ASSERT_TRUE(QueryPerformanceFrequency(&f));
    EXPECT_GT(f.QuadPart, 0);
    ASSERT_TRUE(QueryPerformanceCounter(&a));
    ASSERT_TRUE(QueryPerformanceCounter(&b));
    // Two reads in a row may fall on the same count, so equality is allowed.
    EXPECT_GE(b.QuadPart, a.QuadPart);
    EXPECT_FALSE(QueryPerformanceCounter(nullptr));
}

TEST(Sync, WaitWithAnExtraConditionEndsOnEither) {
    Events e;
    bool ready = false;  // guarded by the wait lock
    auto extra = [&] { return ready; };
    EXPECT_EQ(waitForObjects(1, &e.a, false, 0, extra), WAIT_TIMEOUT);
    EXPECT_EQ(waitForObjects(0, nullptr, false, 0, extra), WAIT_TIMEOUT) << "no objects, only the condition";
    SetEvent(e.a);
    // Also consumes the auto-reset event, so the infinite wait below can end only through the
    // condition.
    EXPECT_EQ(waitForObjects(1, &e.a, false, 0, extra), WAIT_OBJECT_0) << "objects come first";
    std::thread other([&] {
        {
            // Changing ready under the wait lock keeps the change from slipping between a waiter's
            // check and its sleep. The wake comes after the store, so a woken waiter finds ready
            // true.
            std::lock_guard lock(waitLock());
            ready = true;
        }
        wakeWaiters();
    });
    // The condition is reported as the index just past the objects: with one object, WAIT_OBJECT_0
    // + 1.
    EXPECT_EQ(waitForObjects(1, &e.a, false, INFINITE, extra), WAIT_OBJECT_0 + 1);
    other.join();
    // With neither objects nor a condition nothing could end the wait, so it fails even with a
    // zero timeout.
    EXPECT_EQ(waitForObjects(0, nullptr, false, 0, nullptr), WAIT_FAILED);
}
