// The disc-writing dialog run in the browser's skin over a scripted disc
// library: its lists, label and summary, a write whose messages the dialog's
// thread shows while the burn thread waits, close refused during a write, and
// the answers that end the dialog.
#include "ShellFixture.h"

#include "BrowserCommands.h"
#include "BrowserIds.h"
#include "BrowserScreenSet.h"
#include "BrowserSettings.h"
#include "print/SkinCombo.h"
#include "slide_show/DiscRecorder.h"
#include "slide_show/DiscWriteDialog.h"
#include "slide_show/SlideShowExport.h"
#include "slide_show/SlideShowOptionsDialog.h"
#include "slide_show/SlideShowSession.h"
#include "support/ModuleShell.h"
#include "support/SkinTables.h"
#include "trellui/TrelluiDriver.h"
#include "util/ShellOps.h"
#include "win32/headless_input.h"

#include <atomic>
#include <functional>
#include <string>
#include <vector>

using namespace browser;
using namespace slide_show;
namespace hl = lh::win32::headless;

namespace shell_test {

namespace {

// The lambdas in scripted() capture nothing, so they read what to answer from here through
// g_script. A test may change a value while the dialog is open, and the next call into the library
// sees it.
struct Script {
    int writers = 1;
    int speeds = 2;
    int burns = 0;
    int burnResult = 1;
    // Two KB each: 2048 blocks give a DiscCapacityKb() of 4096. Left at 0, as in the tests that
    // burn, the capacity does not stop a write.
    uint64_t blocks = 0;
    HANDLE gate = nullptr;   // the burn waits for it
    HANDLE inBurn = nullptr; // set once the burn is under way
    std::string label;
};
// SetUp points it at the fixture's script before the library is installed, and TearDown clears it
// after the library is taken out, so no lambda meets a null script.
Script* g_script = nullptr;

DiscLibrary scripted() {
    DiscLibrary d{};
    d.GetWriterCount = [](int* count) { *count = g_script->writers; };
    d.SetCurrentWriter = [](int) { return 1; };
    d.RefreshWriters = [] {};
    // The dialog joins these with the address below into "[0] Harbor Image"; the revision does not
    // appear in its list.
    d.GetWriterInfo = [](char* vendor, char* product, char* revision) {
        lstrcpyA(vendor, "Harbor");
        lstrcpyA(product, "Image");
        lstrcpyA(revision, "1");
    };
    d.GetWriterText = [](char* address) { lstrcpyA(address, "[0]"); };
    d.GetDriveStatus = []() -> int { return PADUS_DRIVE_READY; };
    d.GetDiscStatus = []() -> int { return PADUS_DISC_BLANK; };
    d.GetSessionState = [] { return 1; };
    d.GetCapacity = []() -> uint64_t { return g_script->blocks; };
    d.GetDiscType = [] { return 8; };
    d.GetSpeedCount = [](int) { return g_script->speeds; };
    // Multiples of four: two speeds are 4 and 8, three are 4, 8 and 12. The first stays 4 whatever
    // the count, so the selected item reads "4 X" before and after a reread.
    d.GetSpeedList = [](int* out, int) {
        for (int i = 0; i < g_script->speeds; ++i)
            out[i] = 4 * (i + 1);
    };
    d.SelectSpeed = [](int, int) {};
    d.EndSession = [] {};
    d.CloseDevice = [](int) {};
    d.SetOverwriteFlag = [](const int*) {};
    d.SetText = [](const PadusTexts*) {};
    d.Initialize = [] { return 1; };
    d.Release = [] {};
    d.WaitReady = [] {};
    d.Cleanup = [] {};
    d.SetProgressCallback = [](PadusProgressCallback, void*) {};
    d.AddFile = [](const char*, const char*, const char*, int) { return 1; };
    // Called on the dialog's burn thread. The 50 % report comes before inBurn is set, so a test
    // that sees the event knows the report was made. The wait for the gate ends after 30 s, so a
    // test that fails before opening it does not hold the thread forever.
    d.BurnDisc = [](const char* label, PadusProgressCallback callback, void* context) {
        ++g_script->burns;
        g_script->label = label;
        callback(50.0f, context);
        SetEvent(g_script->inBurn);
        WaitForSingleObject(g_script->gate, 30000);
        callback(100.0f, context);
        return g_script->burnResult;
    };
    return d;
}

// GetTempPathA ends its path with a backslash, so the name follows directly, and the result ends
// with one too, ready for a file name. A folder left by an earlier run makes CreateDirectoryA
// fail, which is ignored: the folder is simply used again.
std::string tempFolder(const char* name) {
    char temp[MAX_PATH] = "";
    GetTempPathA(MAX_PATH, temp);
    std::string folder = std::string(temp) + name + "\\";
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

class DiscWriteDialogTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        RegisterSlideShowDialogs();
        Activate();
        g_script = &script;
        // Both events are manual-reset. A gate opened before the dialog runs still lets the later
        // burn through, and the zero-time waits that poll inBurn do not use up its signal.
        script.gate = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        script.inBurn = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        library = scripted();
        SetDiscLibraryForTesting(&library);
        user = tempFolder("disc_write_user");
        photo = tempFolder("disc_write_photos") + "a.jpg";
        // CREATE_ALWAYS cuts the file back to these 5 bytes, even if an earlier test left its 88
        // KB photo there; the needed size of 4008 KB depends on it.
        HANDLE file = CreateFileA(photo.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        WriteFile(file, "photo", 5, &written, nullptr);
        CloseHandle(file);
        SetExportEnvironmentForTesting({{}, {}, [this] { return user; }});
        SlideShowSession::Instance()->SetPhotoSource({[] { return 1; }, [this](int, char* path) {
                                                          lstrcpynA(path, photo.c_str(), MAX_PATH);
                                                          return 1;
                                                      }});
        testThread = GetCurrentThreadId();
        // Stands in for the user at message boxes: it notes the text, then gives the next of
        // `answers`, or IDOK once they run out. Other prompts get 0 and are not recorded.
        hl::setAnswerHook([this](const hl::PromptCall& call) {
            if (call.kind != hl::PromptKind::MessageBox)
                return 0;
            messages.push_back(call.text);
            // One box from another thread turns the flag false for the rest of the test, whatever
            // follows.
            onDialogThread = onDialogThread && GetCurrentThreadId() == testThread;
            const int answer = answers.empty() ? IDOK : answers.front();
            if (!answers.empty())
                answers.erase(answers.begin());
            return answer;
        });
    }
    // The answer hook, the photo source and the library all reach into this fixture, so they are
    // taken out before the events are closed and g_script is cleared. The base fixture goes last,
    // as it was set up first.
    void TearDown() override {
        hl::setAnswerHook({});
        lh::trellui::setModalLoopHook(nullptr);
        SetExportEnvironmentForTesting({});
        SetDiscLibraryForTesting(nullptr);
        BrowserScreenSet::SetDialogMaker(5, nullptr);
        BrowserScreenSet::SetDialogMaker(6, nullptr);
        SlideShowSession::Destroy();
        CloseHandle(script.gate);
        CloseHandle(script.inBurn);
        g_script = nullptr;
        ShellFixture::TearDown();
    }
    // Runs the dialog with `drive` in place of its modal loop and returns the dialog's result. A
    // failed ASSERT inside `drive` leaves just that lambda, so the check after it still ends the
    // dialog and the test cannot hang. The hook holds `drive` by reference and is good only while
    // this call is on the stack.
    int run(std::function<void(HWND, DiscWriteDialog&)> drive) {
        lh::trellui::setModalLoopHook([&](HWND window, const char* name) {
            EXPECT_STREQ(name, kBurnDiscScreen);
            auto* dialog = dynamic_cast<DiscWriteDialog*>(ScreenSet().GetScreen(6));
            ASSERT_NE(dialog, nullptr);
            drive(window, *dialog);
            // If the screen is gone, a command already ended the dialog and its own result stands.
            // The 9 is a result that no test here expects, so a dialog that failed to end shows up
            // in the comparisons.
            if (ScreenSet().GetScreen(6))
                TrlEndDialogWith(name, 9);  // the drive left the dialog open
        });
        RunBrowserSkinDialog();
        return TrlRunDialog(g_BrowserFrame, kBurnDiscScreen);
    }
    // Dispatches this thread's messages until `done` holds (30 s at most).
    static bool pumpUntil(const std::function<bool()>& done) {
        // The unsigned difference stays right when the tick count wraps round to 0 during the
        // wait.
        for (DWORD start = GetTickCount(); GetTickCount() - start < 30000;) {
            MSG msg;
            // The queue is emptied before `done` is asked, so the condition sees the effect of
            // messages that were already waiting.
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
            if (done())
                return true;
            Sleep(1);
        }
        return false;
    }
    // Loads the expected wording from the same string resources, so the tests check which message
    // was shown and not how it is phrased.
    static std::string text(int id) {
        char buffer[512] = "";
        ResLibrary::LoadString(id, buffer, sizeof buffer);
        return buffer;
    }

    Script script;
    DiscLibrary library{};
    std::string user, photo;
    std::vector<std::string> messages;
    std::vector<int> answers;
    DWORD testThread = 0;
    // Starts true and would stay so with no message at all, so the tests that check it also check
    // the list of messages.
    bool onDialogThread = true;
};

}  // namespace

TEST_F(DiscWriteDialogTest, TheListsTheLabelAndTheSummaryFollowTheLibraryAndTheShow) {
    const int result = run([&](HWND, DiscWriteDialog& dialog) {
        ASSERT_NE(dialog.Writers(), nullptr);
        EXPECT_EQ(dialog.Writers()->GetCount(), 1);
        char item[128] = "";
        dialog.Writers()->GetSelection(item, sizeof item);
        EXPECT_STREQ(item, "[0] Harbor Image");
        EXPECT_EQ(dialog.Speeds()->GetCount(), 2);
        dialog.Speeds()->GetSelection(item, sizeof item);
        EXPECT_STREQ(item, "4 X");
        // One photo of 5 bytes: 4000 KB and 8 KB for it.
        EXPECT_EQ(dialog.NeededKb(), 4008u);
        EXPECT_EQ(dialog.LabelText(5), "1 photos");
        // 4008 / 1024 = 3.914, shown with two decimals.
        EXPECT_EQ(dialog.LabelText(6), "3.91 MB");
        // 16 characters at most; characters a label cannot hold are not typed.
        HWND edit = dialog.LabelEdit();
        ASSERT_NE(edit, nullptr);
        // Typed character by character, since SetWindowTextA sends no WM_CHAR and would pass the
        // filter by. Without "?*" the text is "Summer2026 at the sea", and its first 16 characters
        // end at "th".
        for (char c : std::string("Summer?*2026 at the sea"))
            SendMessageA(edit, WM_CHAR, static_cast<WPARAM>(c), 0);
        char label[64] = "";
        GetWindowTextA(edit, label, sizeof label);
        EXPECT_STREQ(label, "Summer2026 at th");
        // An empty label: the message, and nothing is written.
        SetWindowTextA(edit, "");
        // SendCommand returns after the message box was answered, so the list can be compared at
        // once, without pumping.
        ScreenSet().SendCommand(6, kCmdBurnWrite, 0, 0);
        EXPECT_EQ(messages, std::vector<std::string>{text(kStrNoLabel)});
        EXPECT_EQ(script.burns, 0);
        ScreenSet().SendCommand(6, kCmdBurnCancel, 0, 0);
    });
    EXPECT_EQ(result, 2) << "cancel goes back to the options dialog";
}

TEST_F(DiscWriteDialogTest, TheSkinOutlinesItAndAnArrivingDeviceRereadsTheSpeedsUnlessAWriteRuns) {
    // Answers the question for another copy after the write, which ends the dialog.
    answers = {IDNO};
    run([&](HWND window, DiscWriteDialog& dialog) {
        EXPECT_EQ(dialog.ScreenKind(), 1);
        RECT client = {};
        GetClientRect(window, &client);
        SIZE size = {client.right, client.bottom};
        // Builds the outline afresh for the window's client size, to compare shapes and not
        // handles. This region belongs to the test, which deletes it below.
        HRGN expected = TheSkinRegionTable().CreateRegion(6, &size);
        ASSERT_NE(expected, nullptr);
        // GetWindowRgn copies into a region that must already exist, hence the empty one. It
        // returns ERROR when the window has no region, so a window that was never shaped fails
        // here.
        HRGN region = CreateRectRgn(0, 0, 0, 0);
        ASSERT_NE(GetWindowRgn(window, region), ERROR);
        EXPECT_TRUE(EqualRgn(region, expected)) << "the window is cut to the skin's dialog outline";
        DeleteObject(region);
        DeleteObject(expected);

        script.speeds = 3;
        SendMessageA(window, kMsgDeviceScan, 0, 0);
        EXPECT_EQ(dialog.Speeds()->GetCount(), 2) << "only an arrival rereads the speeds";
        SendMessageA(window, kMsgDeviceScan, DBT_DEVICEARRIVAL, 0);
        EXPECT_EQ(dialog.Speeds()->GetCount(), 3);
        char item[64] = "";
        dialog.Speeds()->GetSelection(item, sizeof item);
        EXPECT_STREQ(item, "4 X");

        SetWindowTextA(dialog.LabelEdit(), "Arrival");
        ScreenSet().SendCommand(6, kCmdBurnWrite, 0, 0);
        // From here until the gate opens, the burn thread is inside BurnDisc, so the arrival below
        // surely falls within a write.
        ASSERT_TRUE(pumpUntil([&] { return WaitForSingleObject(script.inBurn, 0) == WAIT_OBJECT_0; }));
        // A reread would now bring the count down to 1, so the 3 below proves that none took
        // place.
        script.speeds = 1;
        SendMessageA(window, kMsgDeviceScan, DBT_DEVICEARRIVAL, 0);
        EXPECT_EQ(dialog.Speeds()->GetCount(), 3) << "the library is the burn thread's while it writes";
        SetEvent(script.gate);
        // Waits for the thread to be gone as well as the write to be over; by then the closing
        // question has been answered.
        ASSERT_TRUE(pumpUntil([&] { return !dialog.Burning() && !dialog.BurnThread(); }));
    });
    EXPECT_EQ(script.burns, 1);
}

TEST_F(DiscWriteDialogTest, AWriteRunsOnItsThreadWhileCloseWaitsAndNoToAnotherCopyEndsWithTwo) {
    answers = {IDNO};
    const int result = run([&](HWND, DiscWriteDialog& dialog) {
        SetWindowTextA(dialog.LabelEdit(), "Holiday");
        ScreenSet().SendCommand(6, kCmdBurnWrite, 0, 0);
        ASSERT_TRUE(pumpUntil([&] { return WaitForSingleObject(script.inBurn, 0) == WAIT_OBJECT_0; }));
        // The report was made on the burn thread, so the test pumps until the dialog shows it and
        // does not expect it at once.
        ASSERT_TRUE(pumpUntil([&] { return dialog.State() == kBurnWriting && dialog.Progress() == 49; }))
            << "50 % of the write shows as 49 until the library returns";
        // Close and cancel do nothing while the disc is written.
        ScreenSet().SendCommand(6, kCmdBurnClose, 0, 0);
        ScreenSet().SendCommand(6, kCmdBurnCancel, 0, 0);
        EXPECT_NE(ScreenSet().GetScreen(6), nullptr);
        EXPECT_FALSE(IsWindowEnabled(dialog.LabelEdit()));
        SetEvent(script.gate);
        // The question for another copy is asked on this thread; No ends the dialog.
        ASSERT_TRUE(pumpUntil([&] { return !dialog.Burning() && !dialog.BurnThread(); }));
    });
    // The same result as Cancel gives outside a write.
    EXPECT_EQ(result, 2);
    EXPECT_EQ(script.burns, 1);
    EXPECT_EQ(script.label, "Holiday");
    // Exactly one message: the refused close and cancel asked nothing.
    EXPECT_EQ(messages, std::vector<std::string>{text(kStrAnotherCopy)});
    EXPECT_TRUE(onDialogThread) << "the burn thread shows no message box itself";
}

TEST_F(DiscWriteDialogTest, AFailedWriteSaysSoOnTheDialogsThreadAndClosesWithZero) {
    script.burnResult = 0;
    // Opened beforehand, so the burn passes straight through and reports its failure without the
    // test stepping in.
    SetEvent(script.gate);
    const int result = run([&](HWND, DiscWriteDialog& dialog) {
        SetWindowTextA(dialog.LabelEdit(), "Broken");
        ScreenSet().SendCommand(6, kCmdBurnWrite, 0, 0);
        ASSERT_TRUE(pumpUntil([&] { return !dialog.Burning() && !dialog.BurnThread(); }));
    });
    EXPECT_EQ(result, 0);
    // A failure is not followed by the question for another copy.
    EXPECT_EQ(messages, std::vector<std::string>{text(kStrBurnFailed)});
    EXPECT_TRUE(onDialogThread);
}

TEST_F(DiscWriteDialogTest, AShowThatJustFillsTheDiscPassesWriteAndIsRefusedAtBurnTime) {
    // 88 KB of photo: 88 + 4000 + 8 = 4096 KB needed, on a disc of 4 MB.
    HANDLE file = CreateFileA(photo.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    // Exactly 88 KB, so that the need equals the capacity: the boundary case, where a disc with no
    // room to spare is refused.
    const std::string bytes(88 * 1024, 'p');
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    script.blocks = 2048;
    // No burn is expected, but with the gate open a wrong one would finish quickly and show in the
    // count of burns.
    SetEvent(script.gate);
    run([&](HWND window, DiscWriteDialog& dialog) {
        EXPECT_EQ(dialog.NeededKb(), 4096u);
        EXPECT_EQ(DiscCapacityKb(), 4096u);
        SetWindowTextA(dialog.LabelEdit(), "Full");
        ScreenSet().SendCommand(6, kCmdBurnWrite, 0, 0);
        ASSERT_TRUE(pumpUntil([&] { return !dialog.Burning() && !dialog.BurnThread(); }));
        EXPECT_EQ(messages, std::vector<std::string>{text(kStrDiscTooSmall)});
        EXPECT_EQ(script.burns, 0);
        EXPECT_FALSE(IsWindowEnabled(TrlFindControl(window, "b_writer")));
        EXPECT_NE(ScreenSet().GetScreen(6), nullptr) << "the dialog stays open";
        // Accepted this time, since the write is over.
        ScreenSet().SendCommand(6, kCmdBurnClose, 0, 0);
    });
}

TEST_F(DiscWriteDialogTest, WithoutAWriterTheListsAreOffAndWriteWarns) {
    script.writers = 0;
    run([&](HWND window, DiscWriteDialog& dialog) {
        EXPECT_FALSE(IsWindowEnabled(TrlFindControl(window, "cmb_writer")));
        // With a label given, the warning below cannot be the one for an empty label.
        SetWindowTextA(dialog.LabelEdit(), "Nothing");
        ScreenSet().SendCommand(6, kCmdBurnWrite, 0, 0);
        EXPECT_EQ(messages, std::vector<std::string>{text(kStrNoWriterAtWrite)});
        EXPECT_EQ(script.burns, 0);
        ScreenSet().SendCommand(6, kCmdBurnClose, 0, 0);
    });
}

}  // namespace shell_test
