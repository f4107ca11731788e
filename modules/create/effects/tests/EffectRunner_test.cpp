/*
 * Runs effects through RunEffect, both directly and on a worker thread, and checks cancelling,
 * progress and the calls that reach the engine. The tests replace global hooks: a progress screen
 * stands in for the dialog, and a recording function stands in for the engine. A screen creates
 * the job's two events, starts the worker, waits for it to finish and then closes the events. As
 * the hooks and the recorded calls are shared by the whole process, each test that sets a hook
 * puts it back to null.
 */
#include "EffectDibs.h"
#include "EffectRunner.h"

#include <gtest/gtest.h>

#include <vector>

using namespace fxt;

namespace {

// level is -99 when the engine was not given exactly one value, so a wrong count shows up as a
// wrong level.
struct EngineCall {
    int code;
    int level;
};
std::vector<EngineCall> g_calls;

// Returning a new image lets a test tell a call that reached the engine from a refusal, which
// gives null. The tests own and free that image.
void* RecordingEngine(void* dib, int code, const int* values, int count, void*) {
    g_calls.push_back({code, count == 1 ? values[0] : -99});
    return CreateDib(1, 1, 24, 0, 0);
    (void)dib;
}

struct EngineSeam : ::testing::Test {
    void SetUp() override {
        g_calls.clear();
        SetEffectEngineEntry(RecordingEngine);
    }
    // Without this the recorder would stay installed for tests that run later.
    void TearDown() override { SetEffectEngineEntry(nullptr); }
};

// A progress screen that cancels at once: the run must still end and give null.
void CancellingScreen(HWND) {
    EffectJob* job = CurrentEffectJob();
    // Both events reset themselves after one successful wait and start unsignalled.
    job->cancelEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    job->doneEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    // Signalled before the worker starts, so its first poll already finds the cancel.
    SetEvent(job->cancelEvent);
    _beginthread(CurrentEffectWorker(), 0, job);
    // The handles may be closed after this wait, since until then the worker still uses them.
    WaitForSingleObject(job->doneEvent, INFINITE);
    CloseHandle(job->cancelEvent);
    CloseHandle(job->doneEvent);
}

}  // namespace

TEST(ParseEffectCode, ReadsTheLeadingCode) {
    // The number must stand at the front: a leading letter or slash gives -1, as do an empty and a
    // null name.
    struct {
        const char* name;
        int code;
    } cases[] = {{"105//Wash", 105}, {"7//", 7}, {"", -1}, {nullptr, -1}, {"a1//", -1}, {"//5", -1}};
    for (auto c : cases)
        EXPECT_EQ(ParseEffectCode(c.name), c.code) << (c.name ? c.name : "(null)");
}

TEST(SetEffectProgress, RisesOnlyWithinRangeWhileAttached) {
    SetEffectProgress(40);  // nothing attached: ignored
    // Attaching starts from zero; the 40 reported before it has left no trace.
    AttachEffectProgress(nullptr);
    EXPECT_EQ(EffectProgressPercent(), 0);
    SetEffectProgress(50);
    // A lower value is ignored, so progress does not run backwards.
    SetEffectProgress(30);
    EXPECT_EQ(EffectProgressPercent(), 50);
    SetEffectProgress(101);
    SetEffectProgress(-1);
    EXPECT_EQ(EffectProgressPercent(), 50);
    SetEffectProgress(100);
    EXPECT_EQ(EffectProgressPercent(), 100);
    DetachEffectProgress();
}

TEST(IsEffectCancelled, LatchesAfterTheAutoResetEventFired) {
    Dib src = photo(64, 64);
    SetEffectProgressScreen([](HWND) {
        EffectJob* job = CurrentEffectJob();
        job->cancelEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        job->doneEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        SetEvent(job->cancelEvent);
        // The worker's first poll consumes the event; the latch answers every later one.
        _beginthread(
            [](void* arg) {
                auto* j = static_cast<EffectJob*>(arg);
                EffectWorkerBuiltIn(arg);
                (void)j;
            },
            0, job);
        WaitForSingleObject(job->doneEvent, INFINITE);
        // The zero wait times out because the worker has used up the signal. The two calls below
        // therefore get their answer from the latch and not from the event.
        EXPECT_EQ(WaitForSingleObject(job->cancelEvent, 0), DWORD(WAIT_TIMEOUT));
        EXPECT_EQ(IsEffectCancelled(), 1);
        EXPECT_EQ(IsEffectCancelled(), 1);
        CloseHandle(job->cancelEvent);
        CloseHandle(job->doneEvent);
    });
    EXPECT_EQ(RunEffect(src.get(), 105, 50, 1), nullptr);
    SetEffectProgressScreen(nullptr);
    EXPECT_EQ(IsEffectCancelled(), 0) << "the latch is cleared after the run";
}

TEST(RunEffect, CancelInAnyBuiltInGivesNullAndTheNextRunIsClear) {
    Dib src = photo(48, 48);
    Dib before(CreateDib(1, 1, 24, 0, 0));
    std::vector<BYTE> copy;
    {
        // The snapshot takes the whole block, header included, so a change to any part of the
        // source would show.
        DibAccessor a(src.get());
        auto* p = reinterpret_cast<const BYTE*>(a.Header());
        copy.assign(p, p + a.TotalSize());
    }
    SetEffectProgressScreen(CancellingScreen);
    // 102 never polls, so it is the one effect that completes despite a cancel.
    for (int code = 101; code <= 111; ++code) {
        HGLOBAL out = RunEffect(src.get(), code, 50, 1);
        if (code == 102) {
            EXPECT_NE(out, nullptr);
        } else {
            EXPECT_EQ(out, nullptr) << code;
        }
        if (out)
            GlobalFree(out);
    }
    SetEffectProgressScreen(nullptr);
    DibAccessor a(src.get());
    EXPECT_EQ(std::memcmp(a.Header(), copy.data(), copy.size()), 0) << "source unchanged";
    Dib again(RunEffect(src.get(), 105, 50, 1));
    EXPECT_TRUE(again) << "a threaded run after a cancel starts clear";
    // The same effect without the thread must give the same bytes.
    Dib direct(RunEffect(src.get(), 105, 50, 0));
    EXPECT_TRUE(same(again.get(), direct.get()));
}

TEST_F(EngineSeam, AdjustsCodesBeforeTheEngine) {
    Dib src = photo(4, 4);
    Dib g8 = grey8(4, 4, [](int x, int) { return x; });
    Dib r88(RunEffect(src.get(), 88, 30, 0));
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].code, 88);
    // Level 30 reaches the engine as 100 - 30 = 70 for code 88.
    EXPECT_EQ(g_calls[0].level, 70);
    for (int code : {89, 91}) {
        Dib copy(RunEffect(src.get(), code, 0, 0));
        EXPECT_TRUE(same(copy.get(), src.get())) << code;
    }
    EXPECT_EQ(g_calls.size(), 1u) << "89 and 91 at level 0 never reach the engine";
    // An 8-bit source with code 100 is refused before the engine, so the call count stays at 1.
    EXPECT_EQ(RunEffect(g8.get(), 100, 50, 0), nullptr);
    EXPECT_EQ(g_calls.size(), 1u);
    // 85 runs on the worker; other engine codes stay on the caller's thread.
    Dib r85(RunEffect(src.get(), 85, 40, 1));
    Dib r20(RunEffect(src.get(), 20, 40, 1));
    ASSERT_EQ(g_calls.size(), 3u);
    EXPECT_EQ(g_calls[1].code, 85);
    EXPECT_TRUE(r85);
    EXPECT_EQ(g_calls[2].level, 40);
}

namespace {

// The hook below captures nothing, so it takes its threshold from here. It must be set before
// RunEffect starts the worker.
int g_cancelAt = 0;

// A progress screen that signals cancel once the effect reports g_cancelAt,
// so the cancel lands in a later pass rather than at the first poll.
void CancelAtProgress(HWND) {
    EffectJob* job = CurrentEffectJob();
    job->cancelEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    job->doneEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    // Progress is ignored while nothing is attached, so this comes before the worker starts;
    // otherwise the hook could miss the threshold.
    AttachEffectProgress(nullptr);
    SetEffectProgressHook([](int percent) {
        if (percent >= g_cancelAt)
            SignalEffectCancel();
    });
    _beginthread(CurrentEffectWorker(), 0, job);
    WaitForSingleObject(job->doneEvent, INFINITE);
    // The hook is removed after the worker has finished, so it cannot go missing in the middle of
    // a run.
    SetEffectProgressHook(nullptr);
    DetachEffectProgress();
    CloseHandle(job->cancelEvent);
    CloseHandle(job->doneEvent);
}

}  // namespace

TEST(RunEffect, CancelInALaterPassGivesNull) {
    // Thresholds inside the second or a later pass of each effect; the
    // partial images are freed (the leak checker sees any that are not).
    struct {
        int code, at;
    } cases[] = {{101, 20}, {101, 80}, {103, 50}, {104, 60}, {105, 50}, {106, 20}, {107, 90}, {108, 30}, {108, 50}, {108, 90}, {109, 50}, {110, 10}, {111, 40}, {111, 60}};
    Dib src = photo(160, 120);
    SetEffectProgressScreen(CancelAtProgress);
    for (auto c : cases) {
        g_cancelAt = c.at;
        HGLOBAL out = RunEffect(src.get(), c.code, 100, 1);
        EXPECT_EQ(out, nullptr) << c.code << " cancelled at " << c.at;
        if (out)
            GlobalFree(out);
    }
    SetEffectProgressScreen(nullptr);
    g_cancelAt = 0;
    // An uncancelled run after the whole series shows that no cancel was left behind.
    Dib again(RunEffect(src.get(), 106, 100, 1));
    EXPECT_TRUE(again);
}
