// The browser's hook on the host main window: size limits, close requests,
// the swallowing of main-window messages while a dialog screen is open, and
// the host's "TransferFile" hand-over.
#include "ShellFixture.h"

#include "BrowserFrame.h"
#include "BrowserHook.h"
#include "BrowserIds.h"
#include "BrowserScreenSet.h"
#include "commons/SharedObjectIds.h"

#include <algorithm>
#include <fstream>

namespace shell_test {

namespace {

using namespace browser;

// The record starts zeroed, so its window handle is null. The tests keep it in a variable because
// Deliver may rewrite the message, and the close test reads the fields again afterwards.
MSG record(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    MSG m = {};
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    return m;
}

SIZE windowSize(HWND window) {
    RECT r = {};
    GetWindowRect(window, &r);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

// Registers as module 2 while the browser is module 1, so the director can hold both and make this
// one current.
class OtherModule : public Module {
public:
    long GetRegID() override { return 2; }
};

}  // namespace

using HookTest = ShellFixture;

// Each axis is held to its own minimum of 640 by 471. A size of 600x400 becomes 640x471, 900x650
// passes unchanged, and 700x300 keeps its width while its height is raised to 471. The host still
// gets 0 as the answer.
TEST_F(HookTest, TheFrameNeverGetsSmallerThanItsMinimum) {
    Activate();
    HWND frame = Browser()->Frame();
    ASSERT_TRUE(frame && IsWindowVisible(frame));
    struct Case {
        int width, height, expectedWidth, expectedHeight;
    } cases[] = {{600, 400, 640, 471}, {900, 650, 900, 650}, {700, 300, 700, 471}};
    for (const Case& c : cases) {
        // WM_SIZE carries the client width in the low word of lParam and the height in the high
        // word, which is the order MAKELPARAM packs them in.
        MSG m = record(WM_SIZE, SIZE_RESTORED, MAKELPARAM(c.width, c.height));
        EXPECT_EQ(Deliver(m, 2), 0);
        SIZE size = windowSize(frame);
        EXPECT_EQ(size.cx, c.expectedWidth) << c.width << "x" << c.height;
        EXPECT_EQ(size.cy, c.expectedHeight) << c.width << "x" << c.height;
    }
}

// The main window's size holds its bars too: the frame never outgrows the work window.
TEST_F(HookTest, TheFrameNeverGetsLargerThanTheWorkWindow) {
    Activate();
    HWND frame = Browser()->Frame();
    RECT work = {};
    ASSERT_TRUE(GetClientRect(director_->GetWorkWnd(), &work));
    // The work window has to be wider than the 640 minimum, or the width expected below would come
    // from the minimum and say nothing about the upper limit.
    ASSERT_GT(work.right, 700);
    // The reported size is 12 wider and 95 higher than the work window's client area, so a frame
    // that simply took it over would fail the width check.
    MSG m = record(WM_SIZE, SIZE_RESTORED, MAKELPARAM(work.right + 12, work.bottom + 95));
    EXPECT_EQ(Deliver(m, 2), 0);
    SIZE size = windowSize(frame);
    EXPECT_EQ(size.cx, work.right);
    // The minimum wins over the work window's height: a work area 400 high would still expect a
    // frame of 471.
    EXPECT_EQ(size.cy, std::max<LONG>(work.bottom, 471));
}

// The main screen's closeAnswer decides. With 0 the hook returns 2 and turns the record into
// WM_USER + 1 with wParam 2 and lParam 0, so the close request itself is gone. With 1 it returns 0
// and the message stays WM_CLOSE.
TEST_F(HookTest, CloseIsKeptFromTheHostOnlyWhenTheMainScreenRefuses) {
    UseRecordingScreens();
    Activate();
    RecordingScreen* main = RecordedScreen(0);
    ASSERT_NE(main, nullptr);
    for (int answer : {0, 1}) {
        main->closeAnswer = answer;
        // The parameters 7 and 9 differ from the 2 and 0 expected after a refusal, so values left
        // as they were cannot pass for rewritten ones.
        MSG m = record(WM_CLOSE, 7, 9);
        long result = Deliver(m, 1);
        if (answer == 0) {
            EXPECT_EQ(result, 2);
            EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 1));
            EXPECT_EQ(m.wParam, 2u);
            EXPECT_EQ(m.lParam, 0);
        } else {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(m.message, static_cast<UINT>(WM_CLOSE));
        }
    }
}

// Swallowing depends on two things together: a dialog screen being active and the shared command
// range value being 1. With the dialog still open but the value back at 0, a mouse move is
// answered 0 again.
TEST_F(HookTest, WhileADialogIsOpenTheMainWindowHandlesNothing) {
    UseRecordingScreens();
    Activate();
    BrowserScreenSet& set = ScreenSet();
    // Opening a slot does not by itself prove that it is active. The switch and the check on the
    // active index make sure the messages below meet a dialog and not the main screen.
    set.OpenScreen(5, Browser()->Frame());
    set.SwitchTo(5, 0);
    ASSERT_EQ(set.ActiveIndex(), 5);
    const UINT messages[] = {WM_MOUSEMOVE, WM_PAINT, WM_NULL, WM_SIZE, WM_KEYDOWN, WM_CLOSE, 2100};
    // Written after the screen was opened and switched to, so the value is 1 here whatever those
    // steps stored.
    Fake(SOBJID_PTRSHAREOBJ)->values[kKeyCommandRangeOwner] = 1;
    for (UINT message : messages)
        for (int pass : {1, 2}) {
            MSG m = record(message);
            EXPECT_EQ(Deliver(m, pass), 2) << message << " pass " << pass;
        }
    // The browser messages among them went to the dialog.
    EXPECT_EQ(RecordedScreen(5)->messages, std::vector<UINT>({2100, 2100}));
    // Without the command range claimed, the host keeps its messages.
    Fake(SOBJID_PTRSHAREOBJ)->values[kKeyCommandRangeOwner] = 0;
    MSG m = record(WM_MOUSEMOVE);
    EXPECT_EQ(Deliver(m, 1), 0);
    // The browser cannot be left meanwhile.
    auto* other = new OtherModule;
    // The module must be known to the director first; otherwise the refused switch below could
    // have another cause than the open dialog.
    ASSERT_EQ(other->Register(), 1);
    EXPECT_EQ(director_->SwitchModule(other), 0);
}

// The hand-over travels through the ini section: TotalNum, the files under the keys 0, 1 and so
// on, and an optional Directory. A photo takes precedence over the folder, files that are no
// photos are passed over, and a shortcut counts as the photo it points to.
TEST_F(HookTest, TransferFileShowsTheFirstPhotoOrGoesToTheFolder) {
    UseRecordingScreens();
    Activate();
    fs::path photos = Sandbox() / "handover";
    fs::create_directories(photos);
    std::ofstream(photos / "notes.txt") << "text";
    std::ofstream(photos / "beach.jpg") << "jpeg";
    std::string jpeg = WindowsPath(photos / "beach.jpg");
    std::string shortcut = WindowsPath(photos / "beach.lnk");
    ASSERT_TRUE(WriteShortcut(jpeg, shortcut));
    std::string folder = WindowsPath(photos);

    struct Case {
        const char* name;
        std::vector<std::string> files;
        std::string directory;
        UINT expectedCode;  // 0: nothing handed to the screen
        std::string expectedText;
    } cases[] = {
        {"text then shortcut", {WindowsPath(photos / "notes.txt"), shortcut}, folder, kMsgShowPhoto, jpeg},
        {"no photo, a folder", {WindowsPath(photos / "notes.txt")}, folder, kMsgGoToFolder, folder + "\\"},
        {"no photo, no folder", {WindowsPath(photos / "notes.txt")}, "", 0, ""},
        {"nothing at all", {}, "", 0, ""},
    };
    for (const Case& c : cases) {
        // A null key name removes the whole section. Without this, the Directory written for the
        // first two cases would still be there in the case that expects no folder.
        WritePrivateProfileStringA("TransferFile", nullptr, nullptr, IniPath().c_str());
        WriteIni("TransferFile", "TotalNum", std::to_string(c.files.size()).c_str());
        for (size_t i = 0; i < c.files.size(); ++i)
            WriteIni("TransferFile", std::to_string(i).c_str(), c.files[i].c_str());
        if (!c.directory.empty())
            WriteIni("TransferFile", "Directory", c.directory.c_str());
        RecordedScreen(0)->notices.clear();
        MSG m = record(WM_COMMAND, kHostTransferFile);
        // The command is consumed with 2 in all four cases, even when there is nothing to hand to
        // the screen.
        EXPECT_EQ(Deliver(m, 1), 2) << c.name;
        std::vector<RecordingScreen::Notice> notices;
        // Other notices may reach the main screen as well, so just the two codes of the hand-over
        // are kept for the checks.
        for (const auto& notice : RecordedScreen(0)->notices)
            if (notice.code == kMsgShowPhoto || notice.code == kMsgGoToFolder)
                notices.push_back(notice);
        if (c.expectedCode == 0) {
            EXPECT_TRUE(notices.empty()) << c.name;
        } else {
            // Fatal on purpose, because the next lines read element 0.
            ASSERT_EQ(notices.size(), 1u) << c.name;
            EXPECT_EQ(notices[0].code, c.expectedCode) << c.name;
            EXPECT_EQ(notices[0].text, c.expectedText) << c.name;
        }
    }
}

// The section names a folder and no files, which would send the main screen to that folder if the
// browser were current. Here the hook answers 0 and leaves the command to the host.
TEST_F(HookTest, TransferFileIsLeftAloneWhileAnotherModuleIsCurrent) {
    UseRecordingScreens();
    Activate();
    auto* other = new OtherModule;
    ASSERT_EQ(other->Register(), 1);
    director_->SwitchModule(other);
    WriteIni("TransferFile", "TotalNum", "0");
    WriteIni("TransferFile", "Directory", "C:\\P");
    MSG m = record(WM_COMMAND, kHostTransferFile);
    EXPECT_EQ(Deliver(m, 1), 0);
    for (const auto& notice : RecordedScreen(0)->notices)
        EXPECT_NE(notice.code, kMsgGoToFolder);
}

}  // namespace shell_test

namespace shell_test {

// The device name comes from the ini file. With "Camera 1" the browser becomes current and its
// main screen gets one kMsgStillImageDevice; with an empty name the other module stays current.
// Both ways the command is answered 2 and the stored name ends up empty.
TEST_F(HookTest, AStillImageEventBringsTheBrowserForwardWithTheDevice) {
    UseRecordingScreens();
    Activate();
    auto* other = new OtherModule;
    ASSERT_EQ(other->Register(), 1);
    for (const char* device : {"Camera 1", ""}) {
        // The first round leaves the browser current, so each round has to start by switching away
        // from it again.
        director_->SwitchModule(other);
        RecordedScreen(0)->messages.clear();
        WriteIni("USER", "StiDeviceName", device);
        MSG m = record(WM_COMMAND, kHostStillImageEvent);
        EXPECT_EQ(Deliver(m, 1), 2) << device;
        bool named = device[0] != '\0';
        EXPECT_EQ(director_->GetCurModule() == Browser(), named) << device;
        EXPECT_EQ(std::count(RecordedScreen(0)->messages.begin(), RecordedScreen(0)->messages.end(),
                             kMsgStillImageDevice),
                  named ? 1 : 0)
            << device;
        EXPECT_EQ(ReadIni("USER", "StiDeviceName"), "");
    }
}

}  // namespace shell_test
