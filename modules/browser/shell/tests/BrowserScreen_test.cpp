// The main browser screen over the default skin: a folder handed to it shows
// its thumbnails; its regions, panels that plug in by name, and the browser
// messages, drops and keys it answers.
#include "ShellFixture.h"

#include "BrowserCommands.h"
#include "BrowserIds.h"
#include "BrowserScreen.h"
#include "BrowserScreenParts.h"
#include "BrowserScreenSet.h"
#include "BrowserSettings.h"
#include "BrowserUtilities.h"
#include "commons/SharedObjectIds.h"
#include "model/PhotoList.h"
#include "panels/TreePanel.h"
#include "support/DibUtils.h"
#include "support/ModuleShell.h"
#include "tree/FolderTree.h"
#include "views/AlbumView.h"
#include "views/PictureWnd.h"
#include "views/PreviewCell.h"
#include "views/ViewManager.h"
#include "win32/headless.h"
#include "win32/headless_input.h"

#include <cstdlib>
#include <cstring>
#include <fstream>

namespace shell_test {
namespace {

using namespace browser;
namespace headless = lh::win32::headless;

// A flat grey photo; grey survives JPEG coding exactly at these levels.
void writePhoto(const fs::path& file, int width, int height, unsigned char grey) {
    // One scratch file serves every photo: it is rewritten on each call and cjpeg has read it
    // before the next one, so the photos must be made one after another.
    fs::path ppm = Sandbox() / "photo.ppm";
    // The temporary stream is closed at the end of this statement, so cjpeg finds the whole file
    // on disk. After the header come three equal bytes per pixel: 48 by 36 gives 5184 bytes.
    std::ofstream(ppm, std::ios::binary) << "P6\n"
                                         << width << " " << height << "\n255\n"
                                         << std::string(static_cast<size_t>(width * height * 3), char(grey));
    // A failed assertion here returns from this helper alone and marks the test failed; the test
    // itself runs on without the photo. The quotes let a folder name hold spaces, as "Tree here"
    // does.
    ASSERT_EQ(std::system(("cjpeg -quality 100 -outfile '" + file.string() + "' '" + ppm.string() + "'").c_str()), 0);
}

// Photo i is named p00.jpg, p01.jpg and so on, so the order by name is the order of the levels and
// a test can use a photo's index to look up its grey. The result is a host path; what goes to the
// browser is passed through WindowsPath first.
fs::path photoFolder(const std::string& name, const std::vector<unsigned char>& greys) {
    fs::path folder = Sandbox() / name;
    fs::create_directories(folder);
    char file[32];
    for (size_t i = 0; i < greys.size(); ++i) {
        std::snprintf(file, sizeof file, "p%02zu.jpg", i);
        writePhoto(folder / file, 48, 36, greys[i]);
    }
    return folder;
}

COLORREF grey(unsigned char v) { return RGB(v, v, v); }

// A panel plugged in by name that records what the screen asks of it.
struct PluggedPanel : SkinPanel {
    explicit PluggedPanel(const char* name) : SkinPanel(name) {}
    // Sets the state bit and nothing more. The screen's layout takes it up at the next SetData,
    // which a test has to call itself.
    void SetAutoHide() { state_ |= kStateAutoHide; }
    HGLOBAL Picture() const { return background_; }
    // Takes wParam as a pointer to a name and copies the text, so the record stays valid after the
    // sender's string is gone. It must not be null. The 1 tells the caller that the command was
    // handled.
    int OnCommand(int command, WPARAM wParam, LPARAM lParam) override {
        commands.push_back({command, reinterpret_cast<const char*>(wParam), lParam});
        return 1;
    }
    // The name is kept as text but lParam as the bare value, so a test can check that the sender's
    // own pointer came through unchanged.
    struct Command {
        int command;
        std::string name;
        LPARAM lParam;
    };
    std::vector<Command> commands;
};
// The panel made last, or null if the screen made none. This is a borrowed pointer, valid while
// the screen keeps its panel, and TearDown clears it.
PluggedPanel* g_plugged = nullptr;
// SetPanelMaker takes a plain function, which cannot carry a reference to the test; the new panel
// is therefore handed over through the global.
SkinPanel* makePlugged(const char* name) { return g_plugged = new PluggedPanel(name); }

// Gives the tests the open main screen, a way to show a folder and wait for it, and readings of
// the painted pixels and of the calls that reached the fake host objects.
class ScreenTest : public ShellFixture {
protected:
    // Answer hook, recorded prompts and panel makers are held outside the fixture object, so they
    // would carry over into the next test. They are taken back before the base class ends the
    // shell.
    void TearDown() override {
        headless::setAnswerHook({});
        headless::clearPromptCalls();
        for (const char* name : {kScreenTreeView, kScreenDoWhat})
            SetPanelMaker(name, nullptr);
        g_plugged = nullptr;
        ShellFixture::TearDown();
    }

    // The cast is unchecked: screen 0 is taken to be the main screen. It is there once Activate
    // has run, and the first test asserts that before it goes on.
    BrowserScreen* Main() { return static_cast<BrowserScreen*>(ScreenSet().GetScreen(0)); }
    ViewManager* Views() { return Main() ? Main()->Views() : nullptr; }

    // The folder becomes current as the tree makes it current, and its scan is let finish.
    void Show(const fs::path& folder) {
        // The message is sent, not posted, so the string behind the pointer outlives its handling.
        // 0x10001 holds 1 in both words of wParam; a device is made current with 2 in the high
        // word instead.
        std::string path = WindowsPath(folder);
        SendMessageA(g_BrowserFrame, kMsgNewCurrentFolder, 0x10001, reinterpret_cast<LPARAM>(path.c_str()));
        // Up to two minutes: a loaded machine under the sanitizers reads a folder slowly.
        for (int i = 0; i < 12000 && Main()->List()->IsScanning(); ++i) {
            // Messages are handled between the waits, so whatever the scan sends to this thread is
            // not held up. If the time runs out the loop just ends, and the checks in the test
            // report what is missing.
            Pump();
            Sleep(10);
        }
        // Handles what was still queued when the scan reported its end.
        Pump();
    }

    // The colour at a point of a window's client area, read from the composed screen.
    static COLORREF At(HWND window, int x, int y) {
        // The pixel is read from the screen as composed, so a window lying on top would be seen
        // instead, and the window must have been painted before.
        POINT p = {x, y};
        ClientToScreen(window, &p);
        return headless::screenPixel(p.x, p.y);
    }

    // Counts over the whole record of calls, those made during start included. A test that wants
    // the effect of one step takes the count before it and compares the difference.
    long count(long object, unsigned message, unsigned subCode) {
        long n = 0;
        for (const Call& call : Fake(object)->calls)
            n += call.message == message && call.subCode == subCode ? 1 : 0;
        return n;
    }
};

TEST_F(ScreenTest, AFolderMadeCurrentIsScannedAndItsCellsDrawTheThumbnails) {
    // Five different levels, so a thumbnail drawn in the wrong cell shows up as a wrong colour.
    const std::vector<unsigned char> greys = {0x20, 0x60, 0xA0, 0xE0, 0x40};
    fs::path folder = photoFolder("Road", greys);
    Activate();
    ASSERT_NE(Main(), nullptr);
    ASSERT_TRUE(Main()->IsOpen());
    ASSERT_NE(Views(), nullptr);
    Show(folder);

    EXPECT_EQ(Main()->PhotoCount(), 5);
    EXPECT_STREQ(Views()->Folder(), WindowsPath(folder).c_str());
    CAlbumView* album = Views()->AlbumView();
    ASSERT_NE(album, nullptr);
    // An assertion and not an expectation, because the loop below reaches for cells 0 to 4. The
    // grid may have more cells than there are photos.
    ASSERT_GE(album->CellCount(), 5);
    // Forces the pending painting now; without it the pixels could still be those from before the
    // scan.
    UpdateWindow(Main()->Window());
    // Each cell shows its own photo around its centre, on the white of the photo area.
    for (int i = 0; i < 5; ++i) {
        HWND cell = album->Cell(i)->GetHwnd();
        RECT client = {};
        GetClientRect(cell, &client);
        // The photos are flat grey, so the centre pixel has the same value whatever size the
        // thumbnail was scaled to.
        EXPECT_EQ(At(cell, client.right / 2, client.bottom / 2), grey(greys[static_cast<size_t>(i)])) << "cell " << i;
        // One pixel in from the corner lies outside the thumbnail, so this catches a picture that
        // fills the cell or a background left unpainted.
        EXPECT_EQ(At(cell, 1, 1), RGB(255, 255, 255)) << "cell " << i;
    }
    // The grid runs left to right: the second cell sits beside the first.
    RECT first = {}, second = {};
    GetWindowRect(album->Cell(0)->GetHwnd(), &first);
    GetWindowRect(album->Cell(1)->GetHwnd(), &second);
    EXPECT_EQ(first.top, second.top);
    EXPECT_GT(second.left, first.right);
}

TEST_F(ScreenTest, TheSmallAndBigCellsComeFromTheSkinsTwoControls) {
    Activate();
    ASSERT_NE(Views(), nullptr);
    ASSERT_EQ(Main()->ViewMode(), kViewBig);  // the settings' mode at start
    EXPECT_EQ(Views()->CellWidth(), 120);
    EXPECT_EQ(Views()->CellHeight(), 120);
    // Sub-code 1 opens the busy bracket and 0 closes it. The start of the screen may have sent
    // some already, hence the count beforehand.
    long busyBefore = count(SOBJID_SHAREFUN, IFM_SETTINGS_NOTIFY, 1);
    ScreenSet().OnSkinNotify(nullptr, kMsgSetViewMode, kViewSmall, 0);
    EXPECT_EQ(Main()->ViewMode(), kViewSmall);
    EXPECT_EQ(Settings().viewMode, kViewSmall);
    EXPECT_EQ(Views()->CellWidth(), 80);
    EXPECT_EQ(Views()->CellHeight(), 80);
    EXPECT_EQ(count(SOBJID_SHAREFUN, IFM_SETTINGS_NOTIFY, 1), busyBefore + 1);
    // As many closings as openings: the mode change has left no bracket open.
    EXPECT_EQ(count(SOBJID_SHAREFUN, IFM_SETTINGS_NOTIFY, 0), count(SOBJID_SHAREFUN, IFM_SETTINGS_NOTIFY, 1));
    // The mode that is current already: nothing, not even the busy bracket.
    ScreenSet().OnSkinNotify(nullptr, kMsgSetViewMode, kViewSmall, 0);
    EXPECT_EQ(count(SOBJID_SHAREFUN, IFM_SETTINGS_NOTIFY, 1), busyBefore + 1);
}

TEST_F(ScreenTest, APhotoModeIsRefusedWhenTheCurrentPhotoIsGone) {
    fs::path folder = photoFolder("Gone", {0x40, 0x80});
    Activate();
    Show(folder);
    ASSERT_EQ(Main()->PhotoCount(), 2);
    // Removed after the scan, so the list still counts two photos and its current one no longer
    // has a file.
    fs::remove(folder / "p00.jpg");
    // The refusal brings up a message box; the hook answers it at once, so the call below returns
    // without a user.
    headless::setAnswerHook([](const headless::PromptCall&) { return IDOK; });
    long busy = count(SOBJID_SHAREFUN, IFM_SETTINGS_NOTIFY, 1);
    const int before = Main()->ViewMode();
    ScreenSet().OnSkinNotify(nullptr, kMsgSetViewMode, kViewPhoto, 0);
    EXPECT_EQ(Main()->ViewMode(), before);
    // The refusal comes before the busy bracket is opened, so the count has not moved.
    EXPECT_EQ(count(SOBJID_SHAREFUN, IFM_SETTINGS_NOTIFY, 1), busy);
    int boxes = 0;
    for (const headless::PromptCall& call : headless::promptCalls())
        boxes += call.kind == headless::PromptKind::MessageBox ? 1 : 0;
    EXPECT_EQ(boxes, 1);
}

TEST_F(ScreenTest, BackgroundRequestsAnswerOnlyWhatTheyFill) {
    // The host lends a skin image: a red plate.
    HGLOBAL skin = CreateFilledDib(1000, 700, RGB(200, 0, 0), 0);
    // Set before Activate, since the screen is expected to hold the image as soon as it is open.
    host_.skin->SetSkinImage(skin);
    Activate();
    ASSERT_NE(Main()->HostSkin(), nullptr);
    HWND screen = Main()->Window();
    // The size field decides first: a record that gives 24 bytes is answered with 0 and its result
    // stays null. With the full size, the flag chooses between a cut-out part and the whole image.
    struct Case {
        const char* what;
        DWORD size, flags;
        long answer;
        bool filled;
    } cases[] = {
        {"a record of 24 bytes", 24, kBackgroundPart, 0, false},
        {"a part", sizeof(BackgroundRequest), kBackgroundPart, 1, true},
        {"the whole image", sizeof(BackgroundRequest), 0, 1, true},
    };
    for (const Case& c : cases) {
        // The rectangle runs from 10,10 to 20,16 with right and bottom excluded, so the part must
        // come back 10 wide and 6 high.
        BackgroundRequest request = {c.size, c.flags, nullptr, {10, 10, 20, 16}};
        long answer = ScreenSet().OnWindowMessage(g_BrowserFrame, kMsgBackgroundRequest, reinterpret_cast<WPARAM>(screen),
                                                  reinterpret_cast<LPARAM>(&request));
        EXPECT_EQ(answer, c.answer) << c.what;
        EXPECT_EQ(request.result != nullptr, c.filled) << c.what;
        if (c.flags == 0) {
            // Without the part flag the answer is the host's own handle, not a copy, so it must
            // not be freed here.
            EXPECT_EQ(request.result, skin) << c.what;
        }
        if (c.flags && request.result) {
            int w = 0, h = 0;
            GetDibSize16(request.result, &w, &h);
            EXPECT_EQ(w, 10);
            EXPECT_EQ(h, 6);
            // A part is a new image that belongs to whoever asked for it.
            GlobalFree(request.result);
        }
    }
    // A skin change the screen cannot paint forgets the image; then nothing is supplied.
    ShowWindow(screen, SW_HIDE);
    EXPECT_EQ(ScreenSet().OnWindowMessage(g_BrowserFrame, kMsgRefresh, 1, 0), 0);
    EXPECT_EQ(Main()->HostSkin(), nullptr);
    // A well-formed request, like the part that was filled above, so the 0 can only come from the
    // missing image.
    BackgroundRequest request = {sizeof(BackgroundRequest), kBackgroundPart, nullptr, {0, 0, 4, 4}};
    EXPECT_EQ(ScreenSet().OnWindowMessage(g_BrowserFrame, kMsgBackgroundRequest, reinterpret_cast<WPARAM>(screen),
                                          reinterpret_cast<LPARAM>(&request)),
              0);
    EXPECT_EQ(request.result, nullptr);
}

TEST_F(ScreenTest, TheFolderTextIsCopiedWholeOrCutOnACharacterAndAlwaysEnded) {
    // The two escaped bytes are one character in UTF-8, which gives the copy a place where it
    // could cut a character in half.
    fs::path folder = photoFolder("Fot\xC3\xB6s", {0x80});
    Activate();
    Show(folder);
    const std::string text = WindowsPath(folder);
    ASSERT_STREQ(Views()->Folder(), text.c_str());
    const size_t umlaut = text.find('\xC3');
    // The size counts the ending zero. With 5 there is room for 4 characters; with the text's own
    // length the last character has to go; with one more the whole text fits.
    struct Case {
        size_t size;
        std::string expected;
    } cases[] = {
        {5, text.substr(0, 4)},
        {260, text},
        {text.size() + 1, text},
        {text.size(), text.substr(0, text.size() - 1)},
        {umlaut + 2, text.substr(0, umlaut)},  // one byte of the two-byte character would fit: neither goes
    };
    for (const Case& c : cases) {
        // Four bytes more than the screen is told about, all filled with a mark, so that a write
        // past the stated size can be seen.
        std::vector<char> buffer(c.size + 4, '#');
        ScreenSet().OnWindowMessage(g_BrowserFrame, kMsgGetCurrentFolder, c.size, reinterpret_cast<LPARAM>(buffer.data()));
        EXPECT_EQ(std::string(buffer.data()), c.expected) << c.size;
        // The first byte after the stated size. In the case of 260 it also shows that a short text
        // is not padded beyond the buffer.
        EXPECT_EQ(buffer[c.size], '#') << "written past the buffer of " << c.size;
    }
}

TEST_F(ScreenTest, ABurstOfViewChangesIsOneRelayout) {
    Activate();
    for (int i = 0; i < 3; ++i)
        PostMessageA(g_BrowserFrame, kMsgViewsChanged, 0, 0);
    // A different message behind the burst, to show that the handler takes only its own kind out
    // of the queue.
    PostMessageA(g_BrowserFrame, kMsgRelayout, 0, 0);
    MSG first;
    // Takes exactly one of the three posted messages; the other two are still queued when it is
    // dispatched.
    ASSERT_TRUE(PeekMessageA(&first, g_BrowserFrame, kMsgViewsChanged, kMsgViewsChanged, PM_REMOVE));
    DispatchMessageA(&first);
    MSG left;
    // The handler has removed the two that were left, so they cause no further layouts.
    EXPECT_FALSE(PeekMessageA(&left, g_BrowserFrame, kMsgViewsChanged, kMsgViewsChanged, PM_NOREMOVE));
    EXPECT_TRUE(PeekMessageA(&left, g_BrowserFrame, kMsgRelayout, kMsgRelayout, PM_NOREMOVE));
}

TEST_F(ScreenTest, DropsShowPhotosAndFoldersAndRefuseOtherFiles) {
    fs::path shown = photoFolder("Shown", {0x40});
    fs::path other = photoFolder("Other", {0x80, 0xC0});
    fs::path beach = Sandbox() / "beach.jpg";
    writePhoto(beach, 16, 16, 0x60);
    ASSERT_TRUE(WriteShortcut(WindowsPath(beach), WindowsPath(Sandbox() / "beach.lnk")));
    // A plain text file: it exists, but is neither a folder nor a photo.
    std::ofstream(Sandbox() / "notes.txt") << "text";
    headless::setAnswerHook([](const headless::PromptCall&) { return IDOK; });
    Activate();
    Show(shown);
    RECT area = {};
    GetWindowRect(Main()->Window(), &area);
    // The photo area is given relative to the screen's window, so the window's origin is added to
    // get a point on the desktop. The 40 pixels put it well inside the area.
    POINT at = {area.left + Main()->PhotoAreaRect().left + 40, area.top + Main()->PhotoAreaRect().top + 40};
    auto drop = [&](const fs::path& path) {
        // Cleared for each drop, so the prompts returned belong to that drop alone.
        headless::clearPromptCalls();
        // The photo area takes drops and hands them to the module window.
        EXPECT_NE(headless::dropFiles(at.x, at.y, {WindowsPath(path)}), nullptr);
        Pump();
        // Up to two minutes: a loaded machine under the sanitizers reads a folder slowly.
        for (int i = 0; i < 12000 && Main()->List()->IsScanning(); ++i) {
            Pump();
            Sleep(10);
        }
        return headless::promptCalls();
    };

    // Dropping the folder already shown is accepted without a prompt and leaves it shown.
    EXPECT_TRUE(drop(shown).empty());
    EXPECT_STREQ(Views()->Folder(), WindowsPath(shown).c_str());

    EXPECT_TRUE(drop(other).empty());
    EXPECT_STREQ(Views()->Folder(), WindowsPath(other).c_str());
    EXPECT_EQ(Main()->PhotoCount(), 2);

    auto calls = drop(Sandbox() / "notes.txt");
    ASSERT_EQ(calls.size(), 1u);
    char text[MAX_PATH] = "";
    // The expected text is read from the same string resource, so the test does not depend on the
    // wording.
    ResLibrary::LoadString(kStrNotAPhoto, text, MAX_PATH);
    EXPECT_EQ(calls[0].text, text);
    EXPECT_TRUE(calls[0].flags & MB_ICONEXCLAMATION);

    // The shortcut's photo is shown: it becomes the path list, and its folder is made current.
    calls = drop(Sandbox() / "beach.lnk");
    // The message after the check is built only when it fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(calls.empty()) << calls.front().text;
    // The list holds the photo the shortcut points to, not the path of the shortcut itself.
    ASSERT_EQ(SelectionCount(), 1);
    EXPECT_EQ(std::string(SelectionPath(0)), WindowsPath(beach));
    EXPECT_STREQ(Views()->Folder(), WindowsPath(Sandbox()).c_str());
}

TEST_F(ScreenTest, PanelsPlugInByNameAndPanelButtonsReachTheControlPanel) {
    // The maker has to be registered before Activate, because the screen asks for its panels while
    // it opens.
    SetPanelMaker(kScreenDoWhat, &makePlugged);
    Activate();
    ASSERT_NE(g_plugged, nullptr);
    ASSERT_EQ(Main()->ControlPanel(0), g_plugged);
    ASSERT_TRUE(g_plugged->IsOpen());
    // Placed over "controlpanel" and shown.
    RECT want = {}, got = {};
    TrlGetControlRect(Main()->Window(), "controlpanel", &want);
    GetWindowRect(g_plugged->Window(), &got);
    // Turns the rectangle from desktop into client coordinates by treating it as two points, so it
    // can be compared with the layout's.
    MapWindowPoints(nullptr, Main()->Window(), reinterpret_cast<POINT*>(&got), 2);
    EXPECT_EQ(got.left, want.left);
    EXPECT_EQ(got.top, want.top);
    EXPECT_EQ(got.right, want.right);
    EXPECT_TRUE(IsWindowVisible(g_plugged->Window()));
    // A skin change hands it its part of the screen's picture.
    EXPECT_EQ(ScreenSet().OnWindowMessage(g_BrowserFrame, kMsgRefresh, 1, 0), 1);
    ASSERT_NE(g_plugged->Picture(), nullptr);
    int pw = 0, ph = 0;
    GetDibSize16(g_plugged->Picture(), &pw, &ph);
    // The part handed over must be exactly as large as the panel's window; a width or height that
    // differs would mean a cut made for another rectangle.
    EXPECT_EQ(pw, got.right - got.left);
    EXPECT_EQ(ph, got.bottom - got.top);

    // The names travel as pointers inside wParam. The second differs in case alone and must not
    // reach the panel, so the prefix is compared exactly.
    static const char kButton[] = "PANELBUTTON_tasks";
    static const char kOther[] = "panelbutton_tasks";
    // Only the address matters; the screen must pass it on as it came.
    int record = 7;
    // The last two cases carry a number in wParam, not an address, so the screen must tell them
    // apart without reading a name from it.
    struct Case {
        const char* what;
        WPARAM wParam;
        LPARAM lParam;
        bool reaches;
    } cases[] = {
        {"a panel button with its record", reinterpret_cast<WPARAM>(kButton), reinterpret_cast<LPARAM>(&record), true},
        {"a name of another case", reinterpret_cast<WPARAM>(kOther), reinterpret_cast<LPARAM>(&record), false},
        {"an ordinary command from a control", 1001, reinterpret_cast<LPARAM>(Main()->Window()), false},
        {"an ordinary menu command", 1001, 0, false},
    };
    for (const Case& c : cases) {
        g_plugged->commands.clear();
        SendMessageA(g_BrowserFrame, WM_COMMAND, c.wParam, c.lParam);
        ASSERT_EQ(g_plugged->commands.size(), c.reaches ? 1u : 0u) << c.what;
        if (c.reaches) {
            // The panel gets the button as its command 3, with the full name, prefix included, and
            // the sender's record.
            EXPECT_EQ(g_plugged->commands[0].command, 3);
            EXPECT_EQ(g_plugged->commands[0].name, kButton);
            EXPECT_EQ(g_plugged->commands[0].lParam, reinterpret_cast<LPARAM>(&record));
        }
    }
}

TEST_F(ScreenTest, WithoutPanelsTheRegionsStillFollowTheWindowsSize) {
    Activate();
    HWND screen = Main()->Window();
    // Copied before the size changes, since the same call gives the new rectangle later.
    RECT before = Main()->PhotoAreaRect();
    RECT client = {};
    GetClientRect(screen, &client);
    // 2036 with a size: the photo area keeps its margins to all four edges.
    const int grow = 100;
    // Width and height are packed into lParam as two 16-bit halves. The test does not resize the
    // window itself, so the size in the message is what the regions must follow.
    ScreenSet().OnWindowMessage(g_BrowserFrame, kMsgRelayout, 1,
                                MAKELPARAM(client.right + grow, client.bottom + grow));
    RECT after = Main()->PhotoAreaRect();
    // Left and top stay while right and bottom grow by 100 each, which keeps the margins on all
    // sides.
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(after.right, before.right + grow);
    EXPECT_EQ(after.bottom, before.bottom + grow);
    RECT view = {};
    ASSERT_TRUE(Views()->GetViewWindowRect(&view));
    MapWindowPoints(nullptr, screen, reinterpret_cast<POINT*>(&view), 2);
    EXPECT_EQ(view.left, after.left);
    EXPECT_EQ(view.top, after.top);
}

TEST_F(ScreenTest, FOneAsksForHelpAndTabMovesTheFocusToTheView) {
    Activate();
    SendMessageA(g_BrowserFrame, WM_KEYDOWN, VK_F1, 0);
    bool help = false;
    for (const Call& call : Fake(SOBJID_MENUBAR)->calls)
        help |= call.message == IFM_HELP && call.w == kHelpTopicBrowser;
    EXPECT_TRUE(help);
    // Leaves no window with the focus, so the check below cannot pass on a focus set earlier.
    SetFocus(nullptr);
    SendMessageA(g_BrowserFrame, WM_KEYDOWN, VK_TAB, 0);
    EXPECT_EQ(GetFocus(), Views()->GetViewWindow());
}

TEST_F(ScreenTest, StoppingTheWorkersAtTheEndKeepsTheQuitForTheMessageLoop) {
    fs::path folder = photoFolder("Quit", {0x80, 0x90});
    Activate();
    Show(folder);
    // The quit is already pending when the workers are stopped, so any message handling on the way
    // could swallow it.
    PostQuitMessage(3);
    // The module window is going: every screen hears it, the main screen stops the list's workers.
    ScreenSet().BroadcastNotice(0, 0);
    MSG quit;
    ASSERT_TRUE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    // The exit code must survive as well: a quit posted again with another code would fail here.
    EXPECT_EQ(quit.wParam, 3u);
}

TEST_F(ScreenTest, OnlyRemovableDrivesOtherThanTheFloppyAreExaminedForPhotos) {
    // Both removable drives hold a camera folder; "A:" is never looked at.
    for (const char* drive : {"a", "e", "f"})
        fs::create_directories(Sandbox() / "drives" / drive / "DCIM" / "100ABCDE");
    // The entry for F has no ":removable", which makes it a fixed drive. All three hold the same
    // camera folder, so only the kind of drive and the letter can make the answers differ.
    std::string table = "A=" + (Sandbox() / "drives/a").string() + ":removable;E=" +
                        (Sandbox() / "drives/e").string() + ":removable;F=" + (Sandbox() / "drives/f").string();
    // The table is in force just while the screen opens. The answers below come after it is gone,
    // so they rest on what was found at that time.
    setenv("LH_DRIVES", table.c_str(), 1);
    Activate();
    unsetenv("LH_DRIVES");
    EXPECT_EQ(Main()->IsPhotoDrive('A'), 0);
    EXPECT_EQ(Main()->IsPhotoDrive('E'), 1);
    EXPECT_EQ(Main()->IsPhotoDrive('F'), 0);  // fixed
}

// The browser's layout less two of its regions, as another skin might have it.
std::string layoutWithout(const std::vector<std::string>& controls) {
    std::string path = BrowserLayoutPath();
    // Drops the drive, colon and backslash and starts again from the root: "Z:\a\b" becomes "/a\b"
    // here and "/a/b" after the loop.
    std::string host = "/" + path.substr(3);
    for (char& c : host)
        if (c == '\\')
            c = '/';
    std::ifstream in(host);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const std::string& name : controls) {
        // The closing quote is part of the search, so "w_0" does not match a longer name that
        // begins the same way.
        size_t at = text.find("<picture name=\"" + name + "\"");
        // The first closing tag after the start is taken as the element's own. If the start was
        // not found, this search also finds nothing, and the empty result tells the caller.
        size_t end = text.find("</picture>", at);
        if (at == std::string::npos || end == std::string::npos)
            return "";
        text.erase(at, end + std::strlen("</picture>") - at);
    }
    fs::path out = Sandbox() / "udf_without.ui";
    // Written through a temporary, so the file is complete before its path is returned for
    // loading.
    std::ofstream(out) << text;
    return WindowsPath(out);
}

TEST_F(ScreenTest, ALayoutWithoutTheFrameStripAndTheTitleStillPlacesTheRest) {
    std::string layout = layoutWithout({"w_0", "title_wnd"});
    ASSERT_FALSE(layout.empty());
    // Loaded before the screen is created, because the window takes its regions from the skin that
    // is current then.
    ASSERT_TRUE(TrlLoadSkin(nullptr, 0, layout.c_str(), BrowserImagePath(), ""));
    // A screen of the test's own, created on the fixture's window without Activate, so the changed
    // layout is not replaced by the default one.
    BrowserScreen screen(nullptr);
    HWND window = screen.Create(main_, nullptr, 0);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(screen.RegionRecorded(kRegionFrame));
    EXPECT_FALSE(screen.RegionRecorded(kRegionTitle));
    ASSERT_TRUE(screen.RegionRecorded(kRegionThumbArea));
    RECT thumbs = {};
    TrlGetControlRect(window, "thumbarea", &thumbs);
    // Lays the screen out; the rectangles read below depend on it.
    screen.SetData(0, 0);
    // The photo area keeps the layout's own rectangle; the view fills it.
    RECT area = screen.PhotoAreaRect();
    EXPECT_EQ(area.left, thumbs.left);
    EXPECT_EQ(area.top, thumbs.top);
    EXPECT_EQ(area.right, thumbs.right);
    EXPECT_EQ(area.bottom, thumbs.bottom);
    RECT view = {};
    ASSERT_TRUE(screen.Views()->GetViewWindowRect(&view));
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&view), 2);
    EXPECT_EQ(view.left, thumbs.left);
    EXPECT_EQ(view.top, thumbs.top);
    // The same notice the module window's end broadcasts: it stops the list's workers, and so
    // comes before the window is destroyed.
    screen.OnScreenNotice(0, 0);
    DestroyWindow(window);
}

TEST_F(ScreenTest, TheViewMenuFollowsTheScreensMode) {
    Activate();
    // Counts the calls that set a menu item's state, to see whether a mode change reaches the
    // menu.
    auto marked = [&] {
        long n = 0;
        for (const Call& call : Fake(SOBJID_MENUBAR)->calls)
            n += call.message == IFM_MENU && call.subCode == kMenuSetState ? 1 : 0;
        return n;
    };
    // State 1 is the marked mode and 0 an available one; a greyed command answers 2.
    EXPECT_EQ(GetBrowserCommandState(kCmdViewBig), 1);
    EXPECT_EQ(GetBrowserCommandState(kCmdViewSmall), 0);
    long before = marked();
    ASSERT_EQ(RunBrowserCommand(kCmdViewSmall), 1);
    EXPECT_EQ(Main()->ViewMode(), kViewSmall);
    EXPECT_EQ(GetBrowserCommandState(kCmdViewSmall), 1);
    EXPECT_EQ(GetBrowserCommandState(kCmdViewBig), 0);
    // One change of mode leads to one call that sets the menu, not one for each view command.
    EXPECT_EQ(marked(), before + 1);
    // The details have their view: the mode is taken and marked.
    RunBrowserCommand(kCmdViewDetails);
    EXPECT_EQ(Main()->ViewMode(), kViewDetails);
    EXPECT_EQ(GetBrowserCommandState(kCmdViewDetails), 1);
    EXPECT_TRUE(Views()->HasViewWindow());
}

TEST_F(ScreenTest, APhotoOfTheShownFolderBecomesCurrentAndOneElsewhereShowsItsFolder) {
    fs::path here = photoFolder("Here", {0x40, 0x80, 0xC0});
    fs::path there = photoFolder("There", {0x50});
    Activate();
    Show(here);
    std::string second = WindowsPath(here / "p01.jpg");
    ScreenSet().OnSkinNotify(nullptr, kMsgShowPhoto, reinterpret_cast<WPARAM>(second.c_str()), 0);
    // The index counts from 0, so p01.jpg is 1. The photo was found in the list already there, and
    // the folder stays.
    EXPECT_EQ(Main()->List()->currentIndex, 1);
    EXPECT_STREQ(Views()->Folder(), WindowsPath(here).c_str());

    std::string other = WindowsPath(there / "p00.jpg");
    ScreenSet().OnSkinNotify(nullptr, kMsgShowPhoto, reinterpret_cast<WPARAM>(other.c_str()), 0);
    // A photo from elsewhere becomes the path list's one entry. Nothing is pumped in between, so
    // the list and the folder have changed by the time the call returns.
    ASSERT_EQ(SelectionCount(), 1);
    EXPECT_EQ(std::string(SelectionPath(0)), other);
    EXPECT_STREQ(Views()->Folder(), WindowsPath(there).c_str());

    // A folder that does not exist is not shown; nor is a photo without a path.
    std::string missing = WindowsPath(Sandbox() / "Missing") + "\\";
    ScreenSet().OnSkinNotify(nullptr, kMsgGoToFolder, reinterpret_cast<WPARAM>(missing.c_str()), 0);
    ScreenSet().OnSkinNotify(nullptr, kMsgShowPhoto, 0, 0);
    EXPECT_STREQ(Views()->Folder(), WindowsPath(there).c_str());
}

TEST_F(ScreenTest, AnAutoHidingControlPanelFollowsThePointer) {
    SetPanelMaker(kScreenDoWhat, &makePlugged);
    Activate();
    ASSERT_NE(g_plugged, nullptr);
    HWND screen = Main()->Window(), panel = g_plugged->Window(), indicator = Main()->Indicator()->GetHwnd();
    RECT client = {};
    GetClientRect(screen, &client);
    // Both points are in client coordinates: the middle of the screen, and 2 pixels inside its
    // right edge, where the strip is.
    const POINT far = {client.right / 2, client.bottom / 2}, edge = {client.right - 2, client.bottom / 2};
    RECT pinnedArea = Main()->PhotoAreaRect();
    g_plugged->SetAutoHide();
    // Lays the screen out again, now with the auto-hide bit set on the panel.
    Main()->SetData(0, 0);
    // In auto-hide mode the photo area reaches nearly to the right edge.
    EXPECT_GT(Main()->PhotoAreaRect().right, pinnedArea.right);

    // The timer's tick tests the cursor: away from the panel it goes and the indicator shows.
    POINT cursor = far;
    ClientToScreen(screen, &cursor);
    SetCursorPos(cursor.x, cursor.y);
    // Sent directly, so the test does not wait for the real timer. The tick reads the cursor in
    // desktop coordinates, hence the conversion above, while TestPointer is given client
    // coordinates.
    EXPECT_EQ(SendMessageA(screen, WM_TIMER, kTimerAutoHide, 0), 1);
    EXPECT_FALSE(IsWindowVisible(panel));
    EXPECT_TRUE(IsWindowVisible(indicator));
    // The strip at the right edge brings it back.
    Main()->TestPointer(edge);
    EXPECT_TRUE(IsWindowVisible(panel));
    EXPECT_FALSE(IsWindowVisible(indicator));
    // While a combo's list is open nothing hides.
    static const char kList[] = "cmb_lookin_list";
    // 3128 tells of a list that has opened and 3129 of one that has closed. Between the two the
    // panel stays, even with the pointer far away.
    Main()->OnSkinNotify(screen, 3128, reinterpret_cast<WPARAM>(kList), 0);
    Main()->TestPointer(far);
    EXPECT_TRUE(IsWindowVisible(panel));
    Main()->OnSkinNotify(screen, 3129, reinterpret_cast<WPARAM>(kList), 0);
    Main()->TestPointer(far);
    EXPECT_FALSE(IsWindowVisible(panel));
}

TEST_F(ScreenTest, ADeviceMadeCurrentHidesTheFolderControlsAndGreysTheMenu) {
    fs::path folder = photoFolder("Back", {0x80});
    Activate();
    HWND box = TrlFindControl(Main()->Window(), "subfolder");
    ASSERT_NE(box, nullptr);
    std::string device = "Camera";
    // With 2 in the high word the text is a device's name and not a path.
    SendMessageA(g_BrowserFrame, kMsgNewCurrentFolder, MAKEWPARAM(0, 2), reinterpret_cast<LPARAM>(device.c_str()));
    EXPECT_FALSE(IsWindowVisible(box));
    EXPECT_EQ(Main()->StatusMode(), kStatusNone);
    EXPECT_EQ(Main()->PhotoAreaMode(), kAreaModeDevice);
    // Greyed: the view commands do not apply while a device is shown.
    EXPECT_EQ(GetBrowserCommandState(kCmdViewSmall), 2);
    // Back to a folder: everything the device switched off has to return, the view's window
    // included.
    Show(folder);
    EXPECT_TRUE(IsWindowVisible(box));
    EXPECT_EQ(Main()->PhotoAreaMode(), kAreaModePhotos);
    EXPECT_EQ(Main()->StatusMode(), kStatusImportHidden);
    EXPECT_NE(GetBrowserCommandState(kCmdViewSmall), 2);
    EXPECT_TRUE(Views()->HasViewWindow());
    EXPECT_TRUE(IsWindowVisible(Views()->GetViewWindow()));
}

TEST_F(ScreenTest, IncludeSubfoldersIsOneFlagForTheBoxTheScreenAndTheList) {
    Activate();
    HWND screen = Main()->Window();
    auto query = [&] {
        // Starts at -1, so a query that is not answered cannot be mistaken for a 0.
        int32_t value = -1;
        ScreenSet().OnWindowMessage(g_BrowserFrame, kMsgQuery, 3, reinterpret_cast<LPARAM>(&value));
        return value;
    };
    EXPECT_EQ(query(), 0);
    int32_t on = 1;
    // The value is passed by address, as with the query. One message must change the screen's
    // flag, the box and the list together.
    ScreenSet().OnWindowMessage(g_BrowserFrame, kMsgIncludeSubfolders, 3, reinterpret_cast<LPARAM>(&on));
    EXPECT_EQ(query(), 1);
    EXPECT_EQ(TrlGetCheck(screen, "subfolder"), 1);
    EXPECT_EQ(Main()->List()->includeSubfolders, 1);
    // The box's command turns it off again, the list's flag with it.
    ScreenSet().SendCommand(0, 103, 0, 0);
    EXPECT_EQ(query(), 0);
    EXPECT_EQ(Main()->List()->includeSubfolders, 0);
    // Other queries write nothing.
    int32_t untouched = 42;
    ScreenSet().OnWindowMessage(g_BrowserFrame, kMsgQuery, 9, reinterpret_cast<LPARAM>(&untouched));
    EXPECT_EQ(untouched, 42);
}

TEST_F(ScreenTest, TheBarsScrollNoticeMovesTheGridByRows) {
    std::vector<unsigned char> greys;
    // The levels run from 16 to 219 in steps of 7, so they fit a byte and no two rows look alike.
    for (int i = 0; i < 30; ++i)
        greys.push_back(static_cast<unsigned char>(0x10 + 7 * i));
    fs::path folder = photoFolder("Many", greys);
    Activate();
    Show(folder);
    ASSERT_EQ(Main()->PhotoCount(), 30);
    CAlbumView* album = Views()->AlbumView();
    const int columns = album->Layout().columns;
    ASSERT_GT(columns, 1);
    // If all 30 photos fitted, there would be nothing to scroll and the test would prove nothing.
    ASSERT_LT(album->Layout().columns * album->Layout().rows, 30);  // the bar is needed
    static const char kBar[] = "thumbscrollv";
    ScreenSet().OnSkinNotify(nullptr, 3074, reinterpret_cast<WPARAM>(kBar), 2);
    Pump();
    // The bar counts rows and the grid counts photos: with 4 columns, position 2 makes photo 8 the
    // first.
    EXPECT_EQ(album->Layout().first, 2 * columns);
    // The cell windows stay where they are and are given other photos, so cell 0 now stands for
    // photo 2 * columns.
    HWND cell = album->Cell(0)->GetHwnd();
    RECT client = {};
    GetClientRect(cell, &client);
    // The row scrolled in shows its thumbnail once it is read.
    const COLORREF want = grey(greys[static_cast<size_t>(2 * columns)]);
    // Black is none of the photos' levels, so the comparison cannot succeed before a pixel has
    // been read.
    COLORREF seen = 0;
    for (int i = 0; i < 12000; ++i) {
        UpdateWindow(Main()->Window());
        // Leaves as soon as the thumbnail is there; after the last try the colour seen is reported
        // by the check below.
        if ((seen = At(cell, client.right / 2, client.bottom / 2)) == want)
            break;
        Pump();
        Sleep(10);
    }
    EXPECT_EQ(seen, want);
    // A combo's scroll notice is not the grid's.
    static const char kCombo[] = "cmb_lookin";
    // The sender's name decides: the same notice from another control is answered with 1 and the
    // grid stays put.
    EXPECT_EQ(ScreenSet().OnSkinNotify(nullptr, 3074, reinterpret_cast<WPARAM>(kCombo), 0), 1);
    EXPECT_EQ(album->Layout().first, 2 * columns);
}

TEST_F(ScreenTest, LeavingTheIncludedSubtreeInTheTreeClearsIncludeSubfolders) {
    Activate();
    // A bare tree control under the module window, never shown; it only has to hold items whose
    // parents can be asked for.
    HWND tree = CreateWindowExA(0, WC_TREEVIEWA, "", WS_CHILD, 0, 0, 100, 100, g_BrowserFrame, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(tree, nullptr);
    auto insert = [&](HTREEITEM parent, const char* text) {
        TVINSERTSTRUCTA is = {};
        is.hParent = parent;
        is.hInsertAfter = TVI_LAST;
        is.item.mask = TVIF_TEXT;
        is.item.pszText = const_cast<char*>(text);
        return TreeView_InsertItem(tree, &is);
    };
    HTREEITEM photos = insert(TVI_ROOT, "Photos"), trip = insert(photos, "Trip"), day = insert(trip, "Day");
    HTREEITEM music = insert(TVI_ROOT, "Music");
    // The flag is kept when the new item is the old one or lies below it, at any depth: Photos to
    // Day passes over Trip. Going up or across clears it.
    struct Case {
        const char* what;
        HTREEITEM from, to;
        int kept;
    } cases[] = {
        {"down into a subfolder", photos, day, 1},
        {"to the same item", trip, trip, 1},
        {"up to the parent", day, trip, 0},
        {"across to another branch", photos, music, 0},
    };
    for (const Case& c : cases) {
        // Set again for each case, since the ones that leave the subtree clear it.
        Main()->SetIncludeSubfolders(1);
        NMTREEVIEWA change = {};
        change.hdr.hwndFrom = tree;
        // This notice comes before the selection moves, so both items are taken from the record.
        // The tree's own selection is not touched here.
        change.hdr.code = TVN_SELCHANGING;
        change.itemOld.hItem = c.from;
        change.itemNew.hItem = c.to;
        SendMessageA(g_BrowserFrame, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&change));
        EXPECT_EQ(Main()->IncludeSubfolders(), c.kept) << c.what;
        EXPECT_EQ(Main()->List()->includeSubfolders, c.kept) << c.what;
        EXPECT_EQ(TrlGetCheck(Main()->Window(), "subfolder"), c.kept) << c.what;
    }
    DestroyWindow(tree);
}

// The folder tree follows the folder shown: a folder to show, and the folder
// of a photo shown from elsewhere, end selected in the tree, and the photo
// stays the path list's one entry through the tree's selection change.
TEST_F(ScreenTest, AShownFolderIsSelectedInTheTree) {
    fs::path here = photoFolder("Tree here", {0x40});
    fs::path there = photoFolder("Tree there", {0x50, 0x60});
    // Before Activate, so that the screen finds the tree panel when it opens.
    RegisterTreePanel();
    Activate();
    FolderTree* tree = CurrentFolderTree();
    ASSERT_NE(tree, nullptr);
    // Reads the path of the selected item, or an empty text if there is none. Trailing backslashes
    // are cut so it compares with a folder's path, but a root such as "C:\" keeps its own.
    auto selected = [&] {
        char path[MAX_PATH] = "";
        HTREEITEM item = TreeView_GetSelection(tree->TreeWindow());
        if (item)
            tree->GetItemPath(path, item, 0);
        std::string p = path;
        while (p.size() > 3 && p.back() == '\\')
            p.pop_back();
        return p;
    };
    auto settle = [&] {
        for (int i = 0; i < 12000 && Main()->List()->IsScanning(); ++i) {
            Pump();
            Sleep(10);
        }
        Pump();
    };
    // The folders alternate, here, there, here, so each case has to move the selection and cannot
    // pass on what the one before left behind.
    struct Case {
        const char* what;
        UINT message;
        std::string text;
        fs::path folder;
    } cases[] = {
        {"a folder with its backslash", kMsgGoToFolder, WindowsPath(here) + "\\", here},
        {"a photo of another folder", kMsgShowPhoto, WindowsPath(there / "p01.jpg"), there},
        {"a folder without it", kMsgGoToFolder, WindowsPath(here), here},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Emptied first, so that the single entry found after showing a photo was put there by
        // this case.
        ClearSelection();
        ScreenSet().OnSkinNotify(nullptr, c.message, reinterpret_cast<WPARAM>(c.text.c_str()), 0);
        // The tree's selection change may start a scan of its own; the checks wait until it is
        // done.
        settle();
        // Compared without regard to case, as Windows paths are.
        EXPECT_TRUE(lstrcmpiA(selected().c_str(), WindowsPath(c.folder).c_str()) == 0) << selected();
        EXPECT_STREQ(Views()->Folder(), WindowsPath(c.folder).c_str());
        if (c.message == kMsgShowPhoto) {
            ASSERT_EQ(SelectionCount(), 1);
            EXPECT_EQ(std::string(SelectionPath(0)), c.text);
        }
    }
}

}  // namespace
}  // namespace shell_test
