// A card arriving while the browser runs: the volume's arrival reaches the
// device scan, which runs the get-photos wizard over the skin's dialogs; the
// test answers each dialog as a user would.
#include "ShellFixture.h"

#include "BrowserIds.h"
#include "BrowserScreenSet.h"
#include "BrowserSettings.h"
#include "acquire/CardScan.h"
#include "acquire/WizardDialogs.h"
#include "util/ShellOps.h"
#include "win32/devices.h"
#include "win32/headless.h"

#include <fstream>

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

}  // namespace shell_test
