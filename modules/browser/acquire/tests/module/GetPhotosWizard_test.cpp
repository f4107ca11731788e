// A card arriving while the browser runs: the volume's arrival reaches the
// device scan, which runs the get-photos wizard over the skin's dialogs; the
// test answers each dialog as a user would.
#include "ShellFixture.h"

#include "BrowserIds.h"
#include "BrowserScreenSet.h"
#include "BrowserSettings.h"
#include "ProgressProtocol.h"
#include "acquire/CardScan.h"
#include "acquire/WizardDialogs.h"
#include "util/ShellOps.h"
#include "win32/devices.h"
#include "trellui/TrelluiDriver.h"
#include "win32/headless.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

namespace shell_test {

namespace {

using namespace browser;

struct Answers {
    fs::path target;
    int ticks = 0;
    std::vector<int> slots;  // the dialogs seen, in order
    int scrollMax = -1, selectAllAfterUncheck = -1, okRefusedWhileNoneChecked = 0;
    bool screenshot = false;
};
Answers* g_answers = nullptr;

const char* slotName(int slot) { return BrowserScreenSet::SlotName(slot); }

// Runs inside the dialogs' own message loops.
void CALLBACK answer(HWND, UINT, UINT_PTR, DWORD) {
    Answers& a = *g_answers;
    BrowserScreenSet& set = ScreenSet();
    int slot = set.ActiveIndex();
    if (++a.ticks > 400) {  // a dialog nobody answers would hang the test
        if (slot > 0)
            TrlEndDialogWith(slotName(slot), 0);
        return;
    }
    if (slot < 1 || slot > 4 || (!a.slots.empty() && a.slots.back() == slot && slot != 2))
        return;
    HWND window = set.GetActiveWindow();
    if (a.slots.empty() || a.slots.back() != slot)
        a.slots.push_back(slot);
    if (slot == 1 || slot == 4) {
        set.SendCommand(slot, 6, 0, 0);
    } else if (slot == 2 && WizardChoice() && WizardJob()) {
        a.scrollMax = WizardChoice()->ScrollMax();
        if (!a.screenshot) {
            a.screenshot = true;
            UpdateWindow(window);
            fs::create_directories(LH_SCREENSHOT_DIR);
            lh::win32::headless::writeWindowPng(window, LH_SCREENSHOT_DIR "/browser_get_photos.png");
        }
        // None checked: "ok" keeps the dialog.
        set.SendCommand(2, 825, 0, 0);
        set.SendCommand(2, 6, 0, 0);
        a.okRefusedWhileNoneChecked = set.ActiveIndex() == 2 ? 1 : 0;
        set.SendCommand(2, 825, 0, 1);
        set.SendCommand(2, 808, 0, 0);  // the second photo stays on the card
        a.selectAllAfterUncheck = TrlGetCheck(window, "selectall");
        lstrcpynA(WizardJob()->targetFolder, WindowsPath(a.target).c_str(), MAX_PATH);
        set.SendCommand(2, 6, 0, 0);
    }
}

class WizardTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        card_ = Sandbox() / "card";
        fs::remove_all(card_);
        for (int i = 1; i <= 7; ++i) {
            fs::create_directories(card_ / "DCIM" / "100ABCDE");
            std::ofstream(card_ / "DCIM" / "100ABCDE" / ("IMG_000" + std::to_string(i) + ".JPG")) << "photo " << i;
        }
        answers_.target = Sandbox() / "copies";
        fs::create_directories(answers_.target);
        g_answers = &answers_;
        DriveTables() = PhotoDriveTables{};
    }
    void TearDown() override {
        unsetenv("LH_DRIVES");
        g_answers = nullptr;
        ShellFixture::TearDown();
    }
    void arrive() {
        setenv("LH_DRIVES", ("X=" + card_.string() + ":removable").c_str(), 1);
        DEV_BROADCAST_VOLUME volume = {sizeof volume, DBT_DEVTYP_VOLUME, 0, 1u << 23, DBTF_MEDIA};
        UINT_PTR timer = SetTimer(nullptr, 0, 20, &answer);
        SendMessageA(g_BrowserFrame, WM_DEVICECHANGE, DBT_DEVICEARRIVAL, reinterpret_cast<LPARAM>(&volume));
        KillTimer(nullptr, timer);
        Pump();
    }

    fs::path card_;
    Answers answers_;
};

}  // namespace

TEST_F(WizardTest, AnArrivedCardIsOfferedChosenFromAndCopied) {
    Activate();
    ASSERT_TRUE(g_BrowserFrame);
    arrive();
    // The copying step starts and ends by itself (the test may or may not see it).
    std::erase(answers_.slots, 3);
    EXPECT_EQ(answers_.slots, (std::vector<int>{1, 2, 4}));
    EXPECT_EQ(answers_.scrollMax, 1);
    EXPECT_EQ(answers_.okRefusedWhileNoneChecked, 1);
    EXPECT_EQ(answers_.selectAllAfterUncheck, 0);
    EXPECT_EQ(WizardCopied(), 6);
    for (int n = 1; n <= 6; ++n)
        EXPECT_TRUE(fs::exists(answers_.target / ("Pic00" + std::to_string(n) + ".JPG"))) << n;
    EXPECT_FALSE(fs::exists(answers_.target / "Pic007.JPG"));
    std::string remembered = Settings().removeCopyFolder;
    EXPECT_EQ(remembered.substr(0, remembered.find_last_not_of('\\') + 1), WindowsPath(answers_.target));
    EXPECT_EQ(ScreenSet().ActiveIndex(), 0);

    // The same card again is not new; a card without photos is not offered.
    answers_.slots.clear();
    arrive();
    EXPECT_TRUE(answers_.slots.empty());
}

TEST_F(WizardTest, ACardWithoutPhotosEndsSilently) {
    fs::remove_all(card_ / "DCIM" / "100ABCDE");
    fs::create_directories(card_ / "DCIM" / "100ABCDE");
    Activate();
    arrive();
    EXPECT_TRUE(answers_.slots.empty());
    EXPECT_TRUE(fs::is_empty(answers_.target));
}

namespace {

std::atomic<int> g_reported{0};

// Reports a third of the work, then waits for the cancel and ends with 3.
void reportAThirdThenWait(void* context) {
    auto* block = static_cast<ProgressWorkerBlock*>(context);
    SetProgressCancelEvent(block->cancelEvent);
    ReportProgress(20);
    ReportProgress(10);  // lower: nothing changes
    ReportProgress(33);
    ReportProgress(140);  // out of range: nothing changes
    g_reported = 1;
    while (!IsProgressCancelled())
        Sleep(1);
    FinishProgressWorker(block, 3);
}

}  // namespace

TEST_F(WizardTest, TheTransferStepDrawsTheWorkersProgressAndKeepsItWhenRepainted) {
    Activate();
    g_reported = 0;
    struct Seen {
        bool at30 = false, beyond33 = true, at30AfterRepaint = false, barPlaced = false;
    } seen;
    lh::trellui::setModalLoopHook([&](HWND dialog, const char* name) {
        ASSERT_STREQ(name, slotName(3));
        for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
             !g_reported && std::chrono::steady_clock::now() < end;)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        RECT bar = {};
        seen.barPlaced = TrlGetControlRect(dialog, "progressbar", &bar) != 0;
        const int width = bar.right - bar.left, y = (bar.top + bar.bottom) / 2;
        auto painted = [&](int percent) {
            HDC dc = GetDC(dialog);
            COLORREF at = GetPixel(dc, bar.left + width * percent / 100, y);
            COLORREF empty = GetPixel(dc, bar.right - 2, y);
            ReleaseDC(dialog, dc);
            return at != empty;
        };
        seen.at30 = painted(30);
        seen.beyond33 = painted(36);
        RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        seen.at30AfterRepaint = painted(30);
        ScreenSet().SendCommand(3, 7, 0, 0);
    });
    ProgressWorkerBlock block = {};
    int result = RunProgressJob(slotName(3), &reportAThirdThenWait, &block);
    lh::trellui::setModalLoopHook(nullptr);
    EXPECT_EQ(result, 3) << "the step ends with the worker's result after the cancel";
    ASSERT_TRUE(seen.barPlaced);
    EXPECT_TRUE(seen.at30);
    EXPECT_FALSE(seen.beyond33) << "lower and out-of-range reports draw nothing";
    EXPECT_TRUE(seen.at30AfterRepaint);
    EXPECT_EQ(ScreenSet().ActiveIndex(), 0);
}

}  // namespace shell_test
