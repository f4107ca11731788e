// The slide-show options dialog run in the browser's skin: what it shows from
// the stored options, what play, save and write-disc store, and its fields.
#include "ShellFixture.h"

#include "BrowserCommands.h"
#include "BrowserIds.h"
#include "BrowserScreenSet.h"
#include "BrowserSettings.h"
#include "print/SkinCombo.h"
#include "slide_show/SlideShowForm.h"
#include "slide_show/SlideShowOptionsDialog.h"
#include "slide_show/SlideShowSession.h"
#include "support/ModuleShell.h"
#include "trellui/TrelluiDriver.h"
#include "util/ShellOps.h"
#include "win32/headless_input.h"

#include <functional>
#include <string>

using namespace browser;
using namespace slide_show;

namespace shell_test {

namespace {

class SlideShowDialogTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        // The dialog's maker has to be known before a case runs it; TearDown takes slot 5 out
        // again.
        RegisterSlideShowDialogs();
        lh::win32::headless::clearPromptCalls();
        Activate();
        session = SlideShowSession::Instance();
        // Kept as a copy, so the name does not depend on the session's storage.
        plainCut = session->TransitionName(kTransitionPlainCut);
    }
    void TearDown() override {
        // The hook and the export function refer to locals of the finished test, so both are
        // dropped before anything else is torn down.
        lh::trellui::setModalLoopHook(nullptr);
        SetExportSlideShowForTesting({});
        BrowserScreenSet::SetDialogMaker(5, nullptr);
        SlideShowSession::Destroy();
        ShellFixture::TearDown();
    }
    // Runs the dialog; `drive` acts in its loop with the dialog object.
    int run(std::function<void(HWND, SlideShowOptionsDialog&)> drive) {
        // The hook has to be set before the dialog is run, because TrlRunDialog returns only once
        // the dialog has ended. The lambda refers to `drive`, which lives as long as this call.
        lh::trellui::setModalLoopHook([&](HWND window, const char* name) {
            EXPECT_STREQ(name, kScreenSlideShow);
            auto* dialog = dynamic_cast<SlideShowOptionsDialog*>(ScreenSet().GetScreen(5));
            ASSERT_NE(dialog, nullptr);
            drive(window, *dialog);
            // A drive may end the dialog itself with a command, and then its result stands.
            // Otherwise it is ended here with 9, or the run would not return.
            if (ScreenSet().GetScreen(5))
                TrlEndDialogWith(name, 9);  // the drive left the dialog open
        });
        RunBrowserSkinDialog();
        return TrlRunDialog(g_BrowserFrame, kScreenSlideShow);
    }
    static std::string text(HWND window) {
        // Longer texts are cut at 63 characters, ample for the delay field.
        char buffer[64] = "";
        GetWindowTextA(window, buffer, sizeof buffer);
        return buffer;
    }
    void store(const char* effect, int delay) {
        SlideShowOptions o{};
        // Reads the stored options first, so that only the effect and the delay change. lstrcpynA
        // cuts a long name to the field and keeps the closing zero.
        ReadSlideShowOptions(&o);
        lstrcpynA(o.effectName, effect, sizeof o.effectName);
        o.delaySeconds = delay;
        WriteSlideShowOptions(o);
    }
    // Reads the stored options and not the session's, so a case can tell what was saved from what
    // is only held in memory.
    SlideShowOptions stored() {
        SlideShowOptions o{};
        ReadSlideShowOptions(&o);
        return o;
    }
    SlideShowSession* session = nullptr;
    std::string plainCut;
};

}  // namespace

TEST_F(SlideShowDialogTest, ThePlainCutShowsRandomTickedAndPlayStoresRandom) {
    store(plainCut.c_str(), 7);
    int result = run([&](HWND window, SlideShowOptionsDialog& dialog) {
        EXPECT_TRUE(TrlGetCheck(window, "transition"));
        ASSERT_NE(dialog.TransitionList(), nullptr);
        EXPECT_EQ(dialog.TransitionList()->GetCount(), 34);
        // Row 0 stands for the random effect. The drive leaves it selected, so play replaces the
        // stored plain cut with random.
        EXPECT_EQ(dialog.TransitionList()->GetSelection(nullptr, 0), 0);
        EXPECT_EQ(text(dialog.DelayField()), "7");
        ScreenSet().SendCommand(5, kCmdSsPlay, 0, 0);
    });
    EXPECT_EQ(result, kSlideShowPlayed);
    EXPECT_STREQ(stored().effectName, session->TransitionName(kTransitionRandom));
    EXPECT_EQ(stored().delaySeconds, 7);
    EXPECT_EQ(session->Options().loopAudio, 1);
    EXPECT_EQ(session->OwnerWindow(), g_BrowserFrame);
}

TEST_F(SlideShowDialogTest, NoTransitionAndAnEmptyDelayStoreThePlainCutAndZeroBeforeTheDisc) {
    store(session->TransitionName(13), 5);
    int result = run([&](HWND window, SlideShowOptionsDialog& dialog) {
        // The list starts one lower than the transition numbers: number 13 is found in row 12.
        EXPECT_EQ(dialog.TransitionList()->GetSelection(nullptr, 0), 12);
        // The tick is set from code, so the command that a click would bring is sent by hand to
        // make the dialog react.
        TrlSetCheck(window, "transition", 0);
        ScreenSet().SendCommand(5, kCmdSsTransitionToggle, 0, 0);
        EXPECT_FALSE(IsWindowEnabled(TrlFindControl(window, "cmb_medium")));
        // An empty field has to be stored as 0, not as the 5 it showed before.
        SetWindowTextA(dialog.DelayField(), "");
        ScreenSet().SendCommand(5, kCmdSsWriteDisc, 0, 0);
    });
    EXPECT_EQ(result, kSlideShowWriteDisc);
    EXPECT_STREQ(stored().effectName, plainCut.c_str());
    EXPECT_EQ(stored().delaySeconds, 0);
}

TEST_F(SlideShowDialogTest, TheDelayTakesTwoDigitsOnly) {
    run([&](HWND, SlideShowOptionsDialog& dialog) {
        HWND field = dialog.DelayField();
        ASSERT_NE(field, nullptr);
        SetWindowTextA(field, "");
        // Typed as single characters so that they pass the field's own filter: 1 is taken, x is
        // refused, 2 is taken, and 3 is refused because two digits are already there.
        for (char c : std::string("1x23"))
            SendMessageA(field, WM_CHAR, static_cast<WPARAM>(c), 0);
        EXPECT_EQ(text(field), "12");
        EXPECT_TRUE(GetWindowLongA(field, GWL_STYLE) & ES_NUMBER);
        ScreenSet().SendCommand(5, kCmdSsCancel, 0, 0);
    });
}

TEST_F(SlideShowDialogTest, SaveExportsEachTimeAndKeepsTheDialogAndTheSettings) {
    store("Iris", 4);
    // Gives the close command at the end something to remove from the list.
    session->AddPhoto("C:\\a.jpg");
    int exports = 0;
    // The comma counts the call and then returns 1 to the caller.
    SetExportSlideShowForTesting([&](const char*) { return ++exports, 1; });
    const std::string folder = WindowsPath(Sandbox());
    // Answers the common dialog with OK and the sandbox folder, so neither of the two saves waits
    // for a user.
    lh::win32::headless::setCommonDialogHook([&](const lh::win32::headless::CommonDialogCall&) {
        return lh::win32::headless::CommonDialogAnswer{lh::win32::headless::CommonDialogAnswer::Action::Ok,
                                                       {folder}, 0};
    });
    int result = run([&](HWND window, SlideShowOptionsDialog& dialog) {
        SetWindowTextA(dialog.DelayField(), "9");
        // The second round shows that the dialog still works after a save and that each save
        // exports again.
        for (int i = 0; i < 2; ++i) {
            ScreenSet().SendCommand(5, kCmdSsSave, 0, 0);
            EXPECT_EQ(exports, i + 1);
            EXPECT_NE(ScreenSet().GetScreen(5), nullptr);
        }
        // During the dialog the session's owner is the dialog window; after play it was the
        // browser's frame.
        EXPECT_EQ(session->OwnerWindow(), window);
        // The 9 reaches the session's options in memory, while the stored options still hold 4
        // after the close.
        EXPECT_EQ(session->Options().delaySeconds, 9);
        ScreenSet().SendCommand(5, kCmdSsClose, 0, 0);
    });
    // The hook refers to the local `folder`, so it is removed before the test returns.
    lh::win32::headless::setCommonDialogHook({});
    EXPECT_EQ(result, kSlideShowClosed);
    EXPECT_EQ(stored().delaySeconds, 4);  // save does not store
    EXPECT_TRUE(session->Photos().empty());  // close empties the list
}

}  // namespace shell_test
