// The progress dialog and its worker protocol in the browser's test host.
#include "ShellFixture.h"

#include "BrowserCommands.h"
#include "BrowserIds.h"
#include "BrowserScreenSet.h"
#include "ProgressProtocol.h"
#include "panels/ProgressDialog.h"
#include "trellui/TrelluiDriver.h"
#include "util/ShellOps.h"
#include "win32/headless_input.h"
#include "win32/sync.h"

#include <atomic>
#include <chrono>
#include <thread>

using namespace browser;

namespace shell_test {

namespace {

// Checks the condition every millisecond for up to three seconds of real time. It pumps no
// messages, so it suits conditions that another thread makes true. The last check after the
// deadline gives the result.
template <typename F>
bool eventually(F condition) {
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3); std::chrono::steady_clock::now() < end;) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return condition();
}

// A worker that waits for the cancel, takes a moment and ends with 5.
std::atomic<int> g_runs{0}, g_ended{0};
void waitForCancel(void* context) {
    auto* block = static_cast<ProgressWorkerBlock*>(context);
    // The event is attached before the run is counted, so a test that sees g_runs at 1 knows that
    // a cancel will be noticed.
    SetProgressCancelEvent(block->cancelEvent);
    g_runs.fetch_add(1);
    while (!IsProgressCancelled())
        Sleep(1);
    // The pause leaves a gap between the cancel and the end, in which a dialog that did not wait
    // would be caught with g_ended still 0.
    Sleep(50);
    // Counted before the result is handed over, so whoever has received the 5 also finds the count
    // raised.
    g_ended.fetch_add(1);
    FinishProgressWorker(block, 5);
}

class ProgressTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        RegisterAlbumDialogs();
        // The counters belong to the process, not to the fixture, and would carry over from the
        // case before.
        g_runs = 0;
        g_ended = 0;
    }
    void TearDown() override {
        // The hook holds references to locals of the test body, which are gone by now.
        lh::trellui::setModalLoopHook(nullptr);
        BrowserScreenSet::SetDialogMaker(8, nullptr);
        BrowserScreenSet::SetDialogMaker(10, nullptr);
        ShellFixture::TearDown();
    }
    // Gives null when slot 8 is empty or holds a screen of another type.
    SkinProgressWnd* Dialog() { return dynamic_cast<SkinProgressWnd*>(ScreenSet().GetScreen(8)); }
};

}  // namespace

TEST(ProgressProtocol, TheCancelLatchHoldsAfterOneSignalAndDetachingClearsIt) {
    // An auto-reset event, not signalled at first. The wait that sees it also uses up the signal,
    // so the second and third checks below can only be answered from the latch.
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    SetProgressCancelEvent(event);
    EXPECT_EQ(IsProgressCancelled(), 0);
    SetEvent(event);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(IsProgressCancelled(), 1) << "call " << i << " after the auto-reset event was seen";
    SetProgressCancelEvent(nullptr);
    EXPECT_EQ(IsProgressCancelled(), 0);
    // With nothing attached no wait uses up this signal, so it is still there when the event is
    // attached again.
    SetEvent(event);
    EXPECT_EQ(IsProgressCancelled(), 0) << "no event is polled until a new one is set";
    SetProgressCancelEvent(event);
    EXPECT_EQ(IsProgressCancelled(), 1) << "the event was still signalled";
    // Detached before the handle is closed, so that no later check polls a closed handle.
    SetProgressCancelEvent(nullptr);
    CloseHandle(event);
}

TEST(ProgressProtocol, ReportsWithoutAProgressScreenChangeNothing) {
    ScreenSet().Clear();
    ReportProgress(50);  // nothing active: no crash, nothing to paint
    SUCCEED();
}

TEST_F(ProgressTest, TheBarGrowsOnlyWithHigherPercentagesAndCancelTwiceEndsTheWorkerOnce) {
    Activate();
    ProgressWorkerBlock block = {};
    struct Seen {
        int percents[5] = {};
        bool paintedAt10 = false, paintedBeyond10 = false, paintedAt20 = false, paintedBeyond20 = false;
    } seen;
    // A failed ASSERT in here leaves only the hook, not the test. What the hook sees is therefore
    // kept in `seen` and checked after the job has returned.
    lh::trellui::setModalLoopHook([&](HWND dialog, const char* name) {
        ASSERT_STREQ(name, kScreenProgress);
        SkinProgressWnd* progress = Dialog();
        ASSERT_NE(progress, nullptr);
        ASSERT_TRUE(eventually([] { return g_runs.load() == 1; })) << "the worker starts when the dialog shows";
        RECT bar = progress->BarRect();
        const int width = bar.right - bar.left, y = (bar.top + bar.bottom) / 2;
        HDC dc = GetDC(dialog);
        // Samples two pixels short of the given percentage, at mid height. In a bar 200 pixels
        // wide, 10 percent reads the pixel 18 from the left, just inside the part that should be
        // filled.
        auto pixel = [&](int percent) { return GetPixel(dc, bar.left + width * percent / 100 - 2, y); };
        // Taken before the first report. Later samples count as painted when they differ from this
        // colour.
        const COLORREF empty = pixel(50);
        int at = 0;
        // The 5 is lower, the second 10 is no higher and 101 is out of range, so the last
        // percentage goes 10, 10, 10, 20, 20.
        for (int p : {10, 5, 10, 20, 101}) {
            ReportProgress(p);
            seen.percents[at++] = progress->LastPercent();
            // The counter has already moved on, so 1 means the first report; the second 10 comes
            // with a count of 3.
            if (p == 10 && at == 1) {
                seen.paintedAt10 = pixel(10) != empty;
                seen.paintedBeyond10 = pixel(15) != empty;
            }
        }
        seen.paintedAt20 = pixel(20) != empty;
        seen.paintedBeyond20 = pixel(30) != empty;
        ReleaseDC(dialog, dc);
        ScreenSet().SendCommand(8, 7, 0, 0);
        ScreenSet().SendCommand(8, 7, 0, 0);
    });
    int result = RunProgressJob(kScreenProgress, &waitForCancel, &block);
    EXPECT_EQ(result, 5) << "the dialog ends with the worker's result";
    EXPECT_EQ(g_runs.load(), 1);
    EXPECT_EQ(g_ended.load(), 1);
    const int expected[5] = {10, 10, 10, 20, 20};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(seen.percents[i], expected[i]) << i;
    EXPECT_TRUE(seen.paintedAt10);
    EXPECT_FALSE(seen.paintedBeyond10);
    EXPECT_TRUE(seen.paintedAt20);
    EXPECT_FALSE(seen.paintedBeyond20);
    EXPECT_EQ(IsProgressCancelled(), 0) << "the cancel event is detached afterwards";
    EXPECT_EQ(ScreenSet().ActiveIndex(), 0);
}

TEST_F(ProgressTest, ClosingTheDialogWhileTheWorkerRunsWaitsForIt) {
    Activate();
    ProgressWorkerBlock block = {};
    lh::trellui::setModalLoopHook([&](HWND, const char* name) {
        ASSERT_TRUE(eventually([] { return g_runs.load() == 1; }));
        // No cancel command is sent here. The worker loops until it is cancelled, so its end shows
        // that closing the screen raised the cancel too.
        TrlCloseScreen(name);
    });
    RunProgressJob(kScreenProgress, &waitForCancel, &block);
    EXPECT_EQ(g_ended.load(), 1) << "the worker, slow to end after the cancel, had ended when the screen went";
    EXPECT_EQ(ScreenSet().GetScreen(8), nullptr);
    Pump();  // the worker's late 2520 reaches the main screen and is ignored there
}

TEST(HoldShiftKey, NestedHoldsKeepShiftDownUntilTheLastEnds) {
    // The key state is shared by the process, so it is reset before and after.
    lh::win32::headless::resetInputState();
    lh::win32::useVirtualClock(true);
    auto shiftDown = [] { return (GetAsyncKeyState(VK_SHIFT) & 0x8000) != 0; };
    EXPECT_NE(HoldShiftKey(1000), 0u);
    EXPECT_NE(HoldShiftKey(3000), 0u);
    EXPECT_TRUE(shiftDown());
    lh::win32::advanceVirtualClock(1000);
    // Real time passes here while the virtual clock stands still, so that a release that came too
    // early would show.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(shiftDown()) << "the longer hold still runs";
    // 1000 + 1999 = 2999, one millisecond short of the longer hold; the next step reaches 3000.
    lh::win32::advanceVirtualClock(1999);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(shiftDown());
    lh::win32::advanceVirtualClock(1);
    EXPECT_TRUE(eventually([&] { return !shiftDown(); })) << "released at 3000 ms";
    lh::win32::useVirtualClock(false);
    lh::win32::headless::resetInputState();
}

}  // namespace shell_test
