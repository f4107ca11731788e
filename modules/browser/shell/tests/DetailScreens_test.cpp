// The main browser screen in its detail mode: a row's name open for editing,
// and the file information dialog over the browser, each written as a
// screenshot.
#include "ShellFixture.h"

#include "BrowserFileHooks.h"
#include "BrowserIds.h"
#include "BrowserScreen.h"
#include "BrowserScreenSet.h"
#include "panels/ProgressDialog.h"
#include "model/PhotoList.h"
#include "util/ShellOps.h"
#include "views/DetailRow.h"
#include "views/DetailView.h"
#include "views/FileCommands.h"
#include "views/FileInfoDialog.h"
#include "views/ViewManager.h"
#include "win32/headless.h"
#include "win32/headless_input.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>

namespace shell_test {
namespace {

using namespace browser;
namespace headless = lh::win32::headless;

// Writes a picture of one flat grey as a binary PPM, three equal bytes per pixel (64 x 48 gives
// 9216 bytes), and has the cjpeg tool turn it into a JPEG, so cjpeg must be on the path. A flat
// colour at quality 100 lets a test compare screen pixels exactly. The ASSERT leaves only this
// function; the calling test goes on.
void writePhoto(const fs::path& file, int width, int height, unsigned char grey) {
    fs::path ppm = Sandbox() / "detail.ppm";
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before cjpeg reads it.
    std::ofstream(ppm, std::ios::binary) << "P6\n"
                                         << width << " " << height << "\n255\n"
                                         << std::string(static_cast<size_t>(width * height * 3), char(grey));
    // The quotes keep file names with spaces, such as "Quay at dusk.jpg", in one argument.
    ASSERT_EQ(std::system(("cjpeg -quality 100 -outfile '" + file.string() + "' '" + ppm.string() + "'").c_str()), 0);
}

// A timer callback takes no pointer to the test's own data, so the work to do is passed through
// this global. Set it before starting the timer.
std::function<void(HWND)> g_whenUp;
// Runs on each timer tick inside the dialog's own message loop and does nothing until a window
// with this title exists.
void CALLBACK dialogUp(HWND, UINT, UINT_PTR timer, DWORD) {
    HWND dialog = FindWindowA(nullptr, "File Information");
    if (!dialog)
        return;
    // Stopped before the work starts, so that g_whenUp runs once for one dialog.
    KillTimer(nullptr, timer);
    g_whenUp(dialog);
}

class DetailScreenTest : public ShellFixture {
protected:
    void TearDown() override {
        headless::setAnswerHook({});
        ShellFixture::TearDown();
    }
    // Call after Activate(). The cast relies on screen 0 being the BrowserScreen.
    BrowserScreen* Main() { return static_cast<BrowserScreen*>(ScreenSet().GetScreen(0)); }
    ViewManager* Views() { return Main() ? Main()->Views() : nullptr; }

    // Opens a folder in the browser and waits for its scan to end. SendMessageA returns only once
    // the message is handled, so the local path string lives long enough.
    void Show(const fs::path& folder) {
        std::string path = WindowsPath(folder);
        SendMessageA(g_BrowserFrame, kMsgNewCurrentFolder, 0x10001, reinterpret_cast<LPARAM>(path.c_str()));
        // Scanning needs messages to be pumped. The wait gives up after 500 rounds of 10 ms, about
        // five seconds, without reporting it; the tests notice by checking the number of photos or
        // rows afterwards.
        for (int i = 0; i < 500 && Main()->List()->IsScanning(); ++i) {
            Pump();
            Sleep(10);
        }
        Pump();
    }
    // Takes client coordinates and reads the colour from the screen, so the window must have been
    // painted before the call.
    static COLORREF At(HWND window, int x, int y) {
        POINT p = {x, y};
        ClientToScreen(window, &p);
        return headless::screenPixel(p.x, p.y);
    }
    fs::path Shots() {
        fs::path shots = LH_SCREENSHOT_DIR;
        fs::create_directories(shots);
        return shots;
    }
};

TEST_F(DetailScreenTest, DetailModeShowsRowsAndOpensTheNameForEditing) {
    fs::path folder = Sandbox() / "Harbour";
    fs::create_directories(folder);
    const unsigned char greys[] = {0x30, 0x70, 0xB0};
    const char* names[] = {"Boats.jpg", "Lighthouse.jpg", "Pier.jpg"};
    for (int i = 0; i < 3; ++i)
        writePhoto(folder / names[i], 64, 48, greys[i]);
    Activate();
    ASSERT_NE(Main(), nullptr);
    // The mode is set before the folder is opened, so the rows are checked in a view that was
    // already in detail mode during the scan.
    SendMessageA(Main()->Window(), kMsgSetViewMode, kViewDetails, 0);
    ASSERT_EQ(Views()->ViewMode(), kViewDetails);
    Show(folder);
    CDetailView* view = Views()->DetailView();
    ASSERT_NE(view, nullptr);
    // Asserted, because the loops below use rows 0 to 2 without checking them.
    ASSERT_EQ(view->CountVisibleRows(), 3);
    // Paints at once; the pixel checks below read what is on the screen.
    UpdateWindow(Main()->Window());
    for (int i = 0; i < 3; ++i) {
        HWND cell = view->Row(i)->Cell()->GetHwnd();
        RECT client = {};
        GetClientRect(cell, &client);
        // The middle of the cell lies within the thumbnail, so it shows the flat grey of that
        // row's photo.
        EXPECT_EQ(At(cell, client.right / 2, client.bottom / 2), RGB(greys[i], greys[i], greys[i])) << i;
        EXPECT_STREQ(view->Row(i)->Value(0).text, names[i]);
    }

    // A click on the second row's name opens its editor over the name.
    const DetailField& label = view->Row(1)->Label(0);
    // Label positions are relative to their row. The second row starts one row height below the
    // top of the view, so that height is added to y; x lies 14 pixels past the right edge of the
    // label, where the name stands.
    const int rowHeight = CDetailThumbnail::GetDetailMetrics(nullptr);
    const POINT at = {label.left + label.width + 14, rowHeight + label.top + label.height / 2};
    SendMessageA(view->GetHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    SendMessageA(view->GetHwnd(), WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    EditBox* edit = view->Row(1)->NameEditor();
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(IsWindowVisible(edit->Window()));
    EXPECT_EQ(GetFocus(), edit->Window());
    char text[64] = "";
    GetWindowTextA(edit->Window(), text, sizeof text);
    // The editor leaves out the extension, although the row itself shows "Lighthouse.jpg".
    EXPECT_STREQ(text, "Lighthouse");
    RedrawWindow(Main()->Window(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Pump();
    EXPECT_TRUE(headless::writeScreenPng((Shots() / "browser_details.png").string().c_str()));
}

TEST_F(DetailScreenTest, ThePropertiesCommandShowsTheFileInformationOverTheBrowser) {
    fs::path folder = Sandbox() / "Quay";
    fs::create_directories(folder);
    writePhoto(folder / "Quay at dusk.jpg", 320, 240, 0x58);
    Activate();
    // Connects the view's commands to the file commands for this test; they are disconnected again
    // after the command has run.
    SetAlbumCommands(&TheFileCommands());
    SendMessageA(Main()->Window(), kMsgSetViewMode, kViewDetails, 0);
    Show(folder);
    CDetailView* view = Views()->DetailView();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(Main()->List()->GetCount(), 1);
    Main()->List()->SelectOnly(0);
    // The selection was changed in the list directly, so the rows have to be told to take it over.
    view->RefreshRowStates();
    UpdateWindow(Main()->Window());

    std::string shown[3];
    bool moduleDisabled = false;
    // Runs while OnCommand below is still waiting for the dialog. The captured locals are
    // therefore alive, and the results can be checked once the command returns.
    g_whenUp = [&](HWND dialog) {
        char text[256] = "";
        for (int i = 0; i < 3; ++i) {
            GetDlgItemTextA(dialog, i == 0 ? kFileInfoName : i == 1 ? kFileInfoType : kFileInfoDimensions, text,
                            sizeof text);
            shown[i] = text;
        }
        // Can be seen only while the dialog is up: a modal dialog disables its owner and enables
        // it again on closing, which the last check confirms.
        moduleDisabled = !IsWindowEnabled(g_BrowserFrame);
        RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        EXPECT_TRUE(headless::writeScreenPng((Shots() / "browser_file_info_host.png").string().c_str()));
        // Posted and not sent, so this callback returns before the dialog handles OK and closes.
        PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    };
    // Must start before the command, which does not return until the dialog is closed. With no
    // timer running, nothing would press OK.
    SetTimer(nullptr, 0, 20, &dialogUp);
    view->OnCommand(kCmdProperties);
    SetAlbumCommands(nullptr);
    // The name comes without its extension, which appears in capitals as the type; the dimensions
    // are those passed to writePhoto.
    EXPECT_EQ(shown[0], "Quay at dusk");
    EXPECT_EQ(shown[1], "JPG");
    EXPECT_EQ(shown[2], "320 x 240 pixels");
    EXPECT_TRUE(moduleDisabled);
    EXPECT_TRUE(IsWindowEnabled(g_BrowserFrame));
}

// The list's copy to a folder reaches the numbered copy the module installs.
TEST_F(DetailScreenTest, CopyToFolderCopiesTheSelectionUnderNumberedNames) {
    fs::path folder = Sandbox() / "Jetty";
    fs::create_directories(folder);
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        writePhoto(folder / name, 32, 24, 0x40);
    RegisterAlbumDialogs();
    Activate();
    Show(folder);
    ASSERT_EQ(Main()->List()->GetCount(), 3);
    // The hooks are in place only around the copy and are removed before the checks.
    InstallBrowserFileHooks();
    // Picks a.jpg and c.jpg and skips b.jpg. The copies are still numbered 001 and 002, so the
    // numbers count the copied files and not the positions in the list.
    Main()->List()->SetSelected(0, 1);
    Main()->List()->SetSelected(2, 1);
    // The test does not create this folder; the copy has to, or the directory_iterator below would
    // throw.
    fs::path target = Sandbox() / "Collected";
    EXPECT_EQ(Main()->List()->CopyToFolder(WindowsPath(target).c_str()), 1);
    RemoveBrowserFileHooks();
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(target))
        names.push_back(entry.path().filename().string());
    // A directory_iterator gives its entries in no fixed order.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Pic001.jpg", "Pic002.jpg"}));
    // The main screen is still the active one after the copy.
    EXPECT_EQ(ScreenSet().ActiveIndex(), 0);
}

}  // namespace
}  // namespace shell_test
