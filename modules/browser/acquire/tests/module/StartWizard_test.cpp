// The start wizard "bs_wizard" in the running browser: it opens at the first
// paint while the settings ask for it, and the start acts on what was chosen
// there. Every other test keeps it switched off.
#include "ShellFixture.h"
#include "LabelPixels.h"

#include "BrowserIds.h"
#include "BrowserScreen.h"
#include "BrowserScreenParts.h"
#include "BrowserScreenSet.h"
#include "BrowserSettings.h"
#include "BrowserUtilities.h"
#include "acquire/AcquireSourceDialog.h"
#include "acquire/CardScan.h"
#include "acquire/FileListPanel.h"
#include "panels/TreePanel.h"
#include "tree/FolderTree.h"
#include "support/SkinTables.h"
#include "support/ModuleShell.h"
#include "commons/SharedObjectIds.h"
#include "views/ViewManager.h"
#include "trellui/TrelluiDriver.h"
#include "win32/headless.h"
#include "win32/headless_input.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>

namespace shell_test {

namespace {

using namespace browser;

// A small JPEG the recent strip can make a thumbnail of.
void writeJpeg(const fs::path& file) {
    fs::path ppm = file.parent_path() / "tone.ppm";
    std::ofstream(ppm, std::ios::binary) << "P6\n32 24\n255\n" << std::string(32 * 24 * 3, '\x90');
    ASSERT_EQ(std::system(("cjpeg -outfile '" + file.string() + "' '" + ppm.string() + "'").c_str()), 0);
}

std::string withoutBackslash(std::string path) {
    while (!path.empty() && path.back() == '\\')
        path.pop_back();
    return path;
}

class StartWizardTest : public ShellFixture {
protected:
    void TearDown() override {
        lh::trellui::setModalLoopHook(nullptr);
        unsetenv("LH_DRIVES");
        ShellFixture::TearDown();
    }
    // Starts the browser with the wizard switched on; `answer` runs in the
    // wizard's loop, any later dialog is closed. The dialogs seen, in order.
    std::vector<std::string> Start(const std::function<void(HWND)>& answer) {
        std::vector<std::string> seen;
        lh::trellui::setModalLoopHook([&](HWND dialog, const char* name) {
            seen.emplace_back(name);
            if (seen.size() == 1 && seen[0] == kScreenWizard)
                answer(dialog);
            else
                TrlEndDialogWith(name, 0);
        });
        Settings().showWizard = 1;
        Settings().wizardAtFirstPaint = 1;
        Settings().openLastFolderAtFirstPaint = 0;
        Activate();
        for (int paint = 0; paint < 3 && g_BrowserFrame; ++paint) {
            InvalidateRect(g_BrowserFrame, nullptr, FALSE);
            UpdateWindow(g_BrowserFrame);
            Pump();
        }
        lh::trellui::setModalLoopHook(nullptr);
        return seen;
    }
    ViewManager* Views() {
        auto* main = dynamic_cast<BrowserScreen*>(ScreenSet().GetScreen(0));
        return main ? main->Views() : nullptr;
    }
};

}  // namespace

TEST_F(StartWizardTest, TheChosenSourceOrRecentPhotoIsWhatTheBrowserShows) {
    fs::path last = Sandbox() / "Last";
    fs::create_directories(last);
    fs::path recent = Sandbox() / "Recent";
    fs::create_directories(recent);
    writeJpeg(recent / "one.jpg");
    writeJpeg(recent / "two.jpg");
    fs::path card = Sandbox() / "card";
    fs::create_directories(card / "DCIM" / "100ABCDE");
    std::ofstream(card / "DCIM" / "100ABCDE" / "IMG_0001.JPG") << "photo";

    struct Case {
        const char* what;
        std::function<void(HWND)> answer;
        std::vector<std::string> dialogs;
    };
    const std::vector<std::string> wizardOnly = {kScreenWizard};
    const std::vector<Case> cases = {
        // The folder source shows the last folder, which the start left closed.
        {"folder", [](HWND) { ScreenSet().SendCommand(7, 815, 0, 0); }, wizardOnly},
        // The second recent photo: it is selected and shown.
        {"recent", [](HWND) { ScreenSet().OnWindowMessage(nullptr, 2101, 0, 1); }, wizardOnly},
        // The memory card looks at every photo drive, known or not: the card offers its photos.
        {"card", [](HWND) { ScreenSet().SendCommand(7, 818, 0, 0); }, {kScreenWizard, "bs_wizstep1"}},
        // F1 asks the menu bar for the dialog's help topic; closing then leaves the setting as it was.
        {"help",
         [](HWND dialog) {
             SendMessageA(dialog, WM_KEYDOWN, VK_F1, 0);
             ScreenSet().SendCommand(7, 2, 0, 0);
         },
         wizardOnly},
        // Closing with "nevershow" set keeps the wizard away from the next start.
        {"never",
         [](HWND dialog) {
             EXPECT_EQ(TrlGetCheck(dialog, "nevershow"), 0);
             TrlSetCheck(dialog, "nevershow", 1);
             ScreenSet().SendCommand(7, 2, 0, 0);
         },
         wizardOnly},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setenv("LH_DRIVES", ("X=" + card.string() + ":removable").c_str(), 1);
        DriveTables() = PhotoDriveTables{};
        lstrcpynA(Settings().lastFolder, (WindowsPath(last) + "\\").c_str(), MAX_PATH);
        Settings().AddRecentPhoto(WindowsPath(recent / "one.jpg").c_str());
        Settings().AddRecentPhoto(WindowsPath(recent / "two.jpg").c_str());
        EXPECT_EQ(Start(c.answer), c.dialogs);
        EXPECT_EQ(ScreenSet().ActiveIndex(), 0);
        std::string what = c.what;
        if (what == "folder") {
            ASSERT_NE(Views(), nullptr);
            EXPECT_EQ(withoutBackslash(Views()->Folder()), WindowsPath(last));
        }
        if (what == "recent") {
            ASSERT_EQ(SelectionCount(), 1);
            EXPECT_EQ(std::string(SelectionPath(0)), WindowsPath(recent / "two.jpg"));
        }
        if (what == "help") {
            const std::vector<Call>& calls = Fake(SOBJID_MENUBAR)->calls;
            EXPECT_TRUE(std::any_of(calls.begin(), calls.end(),
                                    [](const Call& call) { return call.message == IFM_HELP && call.w == 991; }));
        }
        EXPECT_EQ(ReadIni("BrwoseWizard", "CHECKWIZARD1"), what == "never" ? "0" : "1");
        TearDown();
        SetUp();
    }
}

TEST_F(StartWizardTest, TheVideoSourceFollowsTheCaptureLibrarysDevices) {
    for (bool device : {false, true}) {
        SCOPED_TRACE(device);
        if (device)
            setenv("LH_VIDGRAB_SOURCE", "synthetic", 1);
        else
            unsetenv("LH_VIDGRAB_SOURCE");
        int enabled = -1;
        Start([&](HWND dialog) {
            enabled = IsWindowEnabled(TrlFindControl(dialog, "b_video")) ? 1 : 0;
            ScreenSet().SendCommand(7, 2, 0, 0);
        });
        EXPECT_EQ(enabled, device ? 1 : 0);
        EXPECT_EQ(Settings().GetSourceFlag(2), device ? 1 : 0);
        TearDown();
        SetUp();
    }
    unsetenv("LH_VIDGRAB_SOURCE");
}

// "Video" goes through the tree's source list to the capture dialog, which
// runs over the tree's window (answered Cancel here without being shown).
TEST_F(StartWizardTest, TheVideoSourceRunsTheCaptureDialogOverTheTree) {
    namespace hl = lh::win32::headless;
    RegisterTreePanel();
    setenv("LH_VIDGRAB_SOURCE", "synthetic", 1);
    hl::setAnswerHook([](const hl::PromptCall& c) {
        if (c.kind != hl::PromptKind::Dialog)
            return IDOK;
        return c.text == "#3010" ? IDCANCEL : hl::kShowPrompt;
    });
    hl::clearPromptCalls();
    const std::vector<std::string> seen = Start([](HWND) { ScreenSet().SendCommand(7, 817, 0, 0); });
    std::vector<HWND> owners;
    for (const hl::PromptCall& c : hl::promptCalls())
        if (c.kind == hl::PromptKind::Dialog && c.text == "#3010")
            owners.push_back(c.owner);
    FolderTree* tree = CurrentFolderTree();
    // A dialog is owned by the top-level window of the tree it was asked over.
    const HWND treeWindow = tree ? GetAncestor(tree->GetHwnd(), GA_ROOT) : nullptr;
    hl::setAnswerHook({});
    unsetenv("LH_VIDGRAB_SOURCE");
    EXPECT_EQ(seen, std::vector<std::string>{kScreenWizard});
    ASSERT_NE(treeWindow, nullptr);
    EXPECT_EQ(owners, std::vector<HWND>{treeWindow});
    EXPECT_EQ(ScreenSet().ActiveIndex(), 0);
    TearDown();
    SetPanelMaker(kScreenTreeView, nullptr);
    SetUp();
}

// The dialog draws its eight labels from the resource texts, each in its colour.
TEST_F(StartWizardTest, TheSourceDialogDrawsItsLabels) {
    struct Row {
        const char* label;
        int text;
        COLORREF colour;
        std::string seen;
        bool drawn = false;
    };
    std::vector<Row> rows = {{"dialogtitle", 1583, 0x00FFFFFF, {}, false}, {"w_folder", 1518, 0x006B615E, {}, false},
                             {"w_camera", 1516, 0x006B615E, {}, false},    {"w_video", 1522, 0x006B615E, {}, false},
                             {"w_media", 1519, 0x006B615E, {}, false},     {"w_album", 1517, 0x006B615E, {}, false},
                             {"w_title", 1515, 0x00AD3838, {}, false},     {"w_photos", 1523, 0x006B615E, {}, false}};
    bool region = false;
    Start([&](HWND dialog) {
        RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        region = hasDialogRegion(dialog);
        auto* source = dynamic_cast<AcquireSourceDialog*>(ScreenSet().GetScreen(7));
        for (Row& row : rows) {
            row.seen = source ? source->LabelText(row.label) : "";
            row.drawn = placeShows(dialog, row.label, row.colour);
        }
        ScreenSet().SendCommand(7, 2, 0, 0);
    });
    for (const Row& row : rows) {
        char text[1024] = "";
        ::ResLibrary::LoadString(row.text, text, sizeof text);
        EXPECT_NE(text[0], '\0') << row.label;
        EXPECT_EQ(row.seen, text) << row.label;
        EXPECT_TRUE(row.drawn) << row.label;
    }
    EXPECT_TRUE(region) << "the skin's dialog outline";
}

// The recent strip stands on the dialog's album frame: outside its own
// thumbnail frame, its background is that frame stretched to the strip.
TEST_F(StartWizardTest, TheRecentStripStandsOnTheAlbumFrame) {
    bool checked = false, same = false;
    Start([&](HWND) {
        auto* source = dynamic_cast<AcquireSourceDialog*>(ScreenSet().GetScreen(7));
        FileListPanel* strip = source ? source->RecentPhotos() : nullptr;
        if (!strip) {
            ScreenSet().SendCommand(7, 2, 0, 0);
            return;
        }
        RECT client = {};
        GetClientRect(strip->Window(), &client);
        const SIZE size = {client.right, client.bottom};
        HGLOBAL frame = TheSkinRegionTable().ResizePart(5, &size);
        HGLOBAL shown = strip->CropBackground(&client);
        const RECT inner = strip->ThumbArea();
        checked = frame && shown;
        same = checked;
        for (int y = 0; checked && y < size.cy; ++y)
            for (int x = 0; x < size.cx; ++x) {
                const POINT at = {x, y};
                if (!PtInRect(&inner, at) && dibPixel(frame, x, y) != dibPixel(shown, x, y))
                    same = false;
            }
        GlobalFree(frame);
        GlobalFree(shown);
        ScreenSet().SendCommand(7, 2, 0, 0);
    });
    EXPECT_TRUE(checked);
    EXPECT_TRUE(same);
}

TEST_F(StartWizardTest, ScreenshotOfTheWizard) {
    fs::path recent = Sandbox() / "Shot";
    fs::create_directories(recent);
    writeJpeg(recent / "a.jpg");
    Settings().AddRecentPhoto(WindowsPath(recent / "a.jpg").c_str());
    // Folders, cards and albums are there; no scanner and no capture device.
    for (int source : {0, 3, 4})
        Settings().SetSourceFlag(source, 1);
    std::vector<std::string> seen = Start([](HWND dialog) {
        RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        fs::create_directories(LH_SCREENSHOT_DIR);
        EXPECT_TRUE(lh::win32::headless::writeWindowPng(dialog, LH_SCREENSHOT_DIR "/browser_wizard.png"));
        ScreenSet().SendCommand(7, 2, 0, 0);
    });
    EXPECT_EQ(seen, std::vector<std::string>{kScreenWizard});
}

}  // namespace shell_test
