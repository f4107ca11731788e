// The share module's progress screen and its job protocol: a worker started
// when the screen shows, its posted percentages, cancel, the screen closed
// under a running worker, and a job that cannot start.
#include "ShareTestHost.h"

#include "ShareIds.h"
#include "ShareJobs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

namespace shell_test {

namespace {

// Runs `step` on the dialog's thread, again and again, until it answers true.
std::function<bool()> g_step;
void CALLBACK runStep(HWND, UINT, UINT_PTR timer, DWORD) {
    if (g_step && g_step()) {
        KillTimer(nullptr, timer);
        g_step = nullptr;
    }
}
void PollInDialog(std::function<bool()> step) {
    g_step = std::move(step);
    SetTimer(nullptr, 0, 1, runStep);
}

// What the test workers share with the test.
struct TestJob : share::ShareJobHead {
    HANDLE gate = nullptr;     // the worker waits for it where a test needs it held
    HANDLE working = nullptr;  // set by the worker once it runs
    std::atomic<int> ended{0};
    DWORD firstTest = 0, secondTest = 0;
};

// Reports 60, 40, then 80, waits for the gate and ends with "done".
void percentWorker(void* record) {
    auto* job = static_cast<TestJob*>(record);
    share::SetJobPercent(60);
    share::SetJobPercent(40);
    share::SetJobPercent(80);
    SetEvent(job->working);
    WaitForSingleObject(job->gate, INFINITE);
    job->ended = 1;
    share::FinishJob(job, share::kJobDone);
}

// Held at the gate, then looks at the stop event twice without waiting.
void stopCountingWorker(void* record) {
    auto* job = static_cast<TestJob*>(record);
    SetEvent(job->working);
    WaitForSingleObject(job->gate, INFINITE);
    job->firstTest = WaitForSingleObject(job->stopEvent, 0);
    job->secondTest = WaitForSingleObject(job->stopEvent, 0);
    job->ended = 1;
    share::FinishJob(job, share::kJobFailed);
}

// Writes until it is told to stop.
void stoppableWorker(void* record) {
    auto* job = static_cast<TestJob*>(record);
    SetEvent(job->working);
    while (!share::JobStopped(job))
        Sleep(1);
    job->ended = 1;
    share::FinishJob(job, share::kJobFailed);
}

// Ignores the stop event until the gate opens (a worker in a slow call).
void deafWorker(void* record) {
    auto* job = static_cast<TestJob*>(record);
    SetEvent(job->working);
    WaitForSingleObject(job->gate, INFINITE);
    job->ended = 1;
    share::FinishJob(job, share::kJobFailed);
}

void instantWorker(void* record) { share::FinishJob(static_cast<TestJob*>(record), share::kJobDone); }

class ShareJobs : public ShareTestHost {
protected:
    void SetUp() override {
        ShareTestHost::SetUp();
        ASSERT_EQ(Activate(), 1);
        job_.gate = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        job_.working = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    }
    void TearDown() override {
        SetEvent(job_.gate);
        share::SetJobEndWait(10000);
        CloseHandle(job_.gate);
        CloseHandle(job_.working);
        ShareTestHost::TearDown();
    }
    share::ShareProgressDialog* Dialog() {
        return dynamic_cast<share::ShareProgressDialog*>(ModuleFrame::Screen(share::kProgressSlot));
    }
    bool WorkerRuns() { return WaitForSingleObject(job_.working, 0) == WAIT_OBJECT_0 && Dialog(); }

    TestJob job_;
};

TEST_F(ShareJobs, TheWorkerStartsWithTheScreenItsPercentagesGrowTheBarAndItsResultEndsIt) {
    int percent = -1, filled = -1, started = 0, activeSlot = -1;
    RECT bar{};
    struct Drawn {
        int fills, filledRight;
    } after40{}, afterReset{}, afterReset40{};
    PollInDialog([&] {
        // The posts of 60, 40 and 80 arrive after the worker passed them.
        if (!WorkerRuns() || Dialog()->Percent() < 80)
            return false;
        share::ShareProgressDialog* d = Dialog();
        started = d->Started();
        percent = d->Percent();
        filled = d->FilledRight();
        bar = d->BarRect();
        activeSlot = ModuleFrame::ActiveSlot();
        // A lower percentage draws nothing; after a reset the bar fills from 0.
        d->SetPercent(40);
        after40 = {d->FillsDrawn(), d->FilledRight()};
        d->Reset();
        afterReset = {d->FillsDrawn(), d->FilledRight()};
        d->SetPercent(40);
        afterReset40 = {d->FillsDrawn(), d->FilledRight()};
        SetEvent(job_.gate);
        return true;
    });
    EXPECT_EQ(share::RunShareJob(&percentWorker, &job_), share::kJobDone);
    EXPECT_EQ(job_.ended.load(), 1);
    EXPECT_EQ(started, 1);
    EXPECT_EQ(activeSlot, share::kProgressSlot);
    EXPECT_EQ(percent, 80);
    ASSERT_GT(bar.right - bar.left, 0) << "the screen has its bar";
    EXPECT_EQ(filled, bar.left + (bar.right - bar.left) * 80 / 100);
    EXPECT_EQ(after40.filledRight, filled) << "40 after 80 changes nothing";
    EXPECT_EQ(afterReset.filledRight, bar.left);
    EXPECT_EQ(afterReset.fills, after40.fills);
    EXPECT_EQ(afterReset40.fills, after40.fills + 1);
    EXPECT_EQ(afterReset40.filledRight, bar.left + (bar.right - bar.left) * 40 / 100);
    EXPECT_EQ(ModuleFrame::ActiveSlot(), 0) << "the main screen is current again";
    EXPECT_EQ(job_.stopSeen.load(), 0);
}

TEST_F(ShareJobs, CancelOnlyAsksAndTwoCancelsSignalTheStopOnce) {
    int stillUp = 0;
    PollInDialog([&] {
        if (!WorkerRuns())
            return false;
        ModuleFrame::SendCommand(share::kProgressSlot, 7, 0, 0);
        ModuleFrame::SendCommand(share::kProgressSlot, 7, 0, 0);
        stillUp = Dialog() != nullptr && ModuleFrame::ActiveSlot() == share::kProgressSlot;
        SetEvent(job_.gate);
        return true;
    });
    EXPECT_EQ(share::RunShareJob(&stopCountingWorker, &job_), share::kJobFailed);
    EXPECT_EQ(stillUp, 1) << "the screen waits for the worker's end";
    EXPECT_EQ(job_.firstTest, static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(job_.secondTest, static_cast<DWORD>(WAIT_TIMEOUT));
}

TEST_F(ShareJobs, ClosingTheScreenStopsTheWorkerAndWaitsForItBeforeTheMainScreenReturns) {
    PollInDialog([&] {
        if (!WorkerRuns())
            return false;
        TrlEndDialogWith(share::kProgressScreen, 0);
        return true;
    });
    share::RunShareJob(&stoppableWorker, &job_);
    EXPECT_EQ(job_.ended.load(), 1) << "the worker had ended when the run returned";
    EXPECT_EQ(job_.stopSeen.load(), 1);
    EXPECT_EQ(ModuleFrame::ActiveSlot(), 0);
    Pump();  // the worker's late 2520 reaches the main screen and changes nothing
    EXPECT_EQ(ModuleFrame::ActiveSlot(), 0);
}

TEST_F(ShareJobs, AWorkerInASlowCallMakesTheClosingScreenTellTheUserInsteadOfHanging) {
    share::SetJobEndWait(20);
    std::vector<std::string> boxes;
    lh::win32::headless::setAnswerHook([&](const lh::win32::headless::PromptCall& call) {
        if (call.kind == lh::win32::headless::PromptKind::MessageBox) {
            boxes.push_back(call.text);
            SetEvent(job_.gate);  // the slow call returns while the user reads
        }
        return IDOK;
    });
    PollInDialog([&] {
        if (!WorkerRuns())
            return false;
        TrlEndDialogWith(share::kProgressScreen, 0);
        return true;
    });
    share::RunShareJob(&deafWorker, &job_);
    EXPECT_EQ(job_.ended.load(), 1);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.front(), create::LoadResText(share::kStrJobEnding));
}

TEST_F(ShareJobs, AJobThatEndsAtOnceOrCannotStartStillEndsTheScreen) {
    EXPECT_EQ(share::RunShareJob(&instantWorker, &job_), share::kJobDone);
    EXPECT_EQ(ModuleFrame::ActiveSlot(), 0);
    // Without a thread to start nothing would post the end: the screen ends with 1.
    EXPECT_EQ(share::RunShareJob(nullptr, &job_), share::kJobFailed);
    EXPECT_EQ(ModuleFrame::ActiveSlot(), 0);
    EXPECT_EQ(share::RunShareJob(&instantWorker, nullptr), share::kJobFailed);
}

}  // namespace

}  // namespace shell_test
