// The browser's screen classes over the skin: creation, the shown bit, the
// maximise toggle and the panel's background.
#include "ShellFixture.h"

#include "BrowserIds.h"
#include "BrowserSkinScreen.h"
#include "support/DibUtils.h"

namespace shell_test {

namespace {

using namespace browser;

// The main screen's layout, as a dialog of our own over the frame.
class PlainDialog : public SkinDialog {
public:
    PlainDialog() : SkinDialog(kScreenMain) {}
    // Create calls this while it is making the window; an answer of 0 makes Create return null.
    int OnInit() override { return initAnswer; }
    // Called on each toggle, both when maximising and when restoring, so one full round counts 2.
    int OnMaximizeChanged() override {
        ++maximizeChanges;
        return 1;
    }
    // Set it before Create, since OnInit runs inside that call.
    int initAnswer = 1;
    int maximizeChanges = 0;
};

}  // namespace

using SkinScreenTest = ShellFixture;

TEST_F(SkinScreenTest, CreateMakesTheWindowOnceAndRefusesWhatOnInitRefuses) {
    Activate();
    PlainDialog dialog;
    RECT place = {0, 0, 700, 500};
    HWND window = dialog.Create(Browser()->Frame(), &place, 0);
    ASSERT_NE(window, nullptr);
    // The flag is up only while Create is at work and is cleared on success; compare the refused
    // dialog below.
    EXPECT_EQ(dialog.Creating(), 0);
    int w = 0, h = 0;
    dialog.GetSize(&w, &h);
    EXPECT_GT(w, 0);
    EXPECT_GT(h, 0);
    // Either size pointer may be null.
    dialog.GetSize(nullptr, nullptr);
    // A second Create answers the same window and changes nothing.
    EXPECT_EQ(dialog.Create(main_, nullptr, 0), window);
    // The second call named main_ as parent, yet the first parent stays.
    EXPECT_EQ(dialog.Parent(), Browser()->Frame());
    EXPECT_EQ(dialog.IsOpen(), 1);
    DestroyWindow(window);
    EXPECT_EQ(dialog.IsOpen(), 0);

    PlainDialog refused;
    refused.initAnswer = 0;
    EXPECT_EQ(refused.Create(Browser()->Frame(), nullptr, 0), nullptr);
    EXPECT_EQ(refused.Creating(), 1);  // the flag stays set when OnInit refuses
    // Create returned null here, so the window to destroy has to be fetched from the dialog
    // itself.
    DestroyWindow(refused.Window());
}

// SW_SHOW sets the bit, SW_HIDE clears it and SW_MINIMIZE leaves it as it was. The cases therefore
// minimise once while shown and once while hidden, and expect two different answers. Their order
// matters, because they all act on one dialog.
TEST_F(SkinScreenTest, ShowKeepsTheShownBit) {
    Activate();
    PlainDialog dialog;
    ASSERT_NE(dialog.Create(Browser()->Frame(), nullptr, 0), nullptr);
    struct Case {
        int command;
        bool shown;
    } cases[] = {{SW_SHOW, true}, {SW_MINIMIZE, true}, {SW_HIDE, false}, {SW_MINIMIZE, false}, {SW_SHOW, true}};
    for (const Case& c : cases) {
        dialog.Show(c.command);
        EXPECT_EQ((dialog.State() & kStateShown) != 0, c.shown) << c.command;
    }
    DestroyWindow(dialog.Window());
}

TEST_F(SkinScreenTest, MaximiseWithoutAShellDesktopCoversTheDesktopWindow) {
    Activate();
    PlainDialog dialog;
    ASSERT_NE(dialog.Create(Browser()->Frame(), nullptr, WS_POPUP), nullptr);
    // A precondition of the test: with the shell's desktop window present, this would not be the
    // case under test.
    ASSERT_EQ(FindWindowA("Progman", "Program Manager"), nullptr);
    dialog.ToggleMaximize();
    EXPECT_EQ(dialog.State() & kStateMaximized, kStateMaximized);
    EXPECT_EQ(dialog.maximizeChanges, 1);
    RECT desktop = {}, screen = {};
    GetWindowRect(GetDesktopWindow(), &desktop);
    GetWindowRect(dialog.Window(), &screen);
    EXPECT_EQ(screen.right - screen.left, desktop.right - desktop.left);
    EXPECT_EQ(screen.bottom - screen.top, desktop.bottom - desktop.top);
    // The same call restores the window: the state bit goes and the hook is called a second time.
    dialog.ToggleMaximize();
    EXPECT_EQ(dialog.State() & kStateMaximized, 0);
    EXPECT_EQ(dialog.maximizeChanges, 2);
    DestroyWindow(dialog.Window());
}

// SetBackground returns the handle it replaces, and the caller then owns that handle. It returns
// null when nothing was held.
TEST_F(SkinScreenTest, APanelHandsBackItsOldBackground) {
    Activate();
    SkinPanel panel(kScreenMain);
    EXPECT_EQ(panel.SetBackground(nullptr), nullptr);  // no window yet
    ASSERT_NE(panel.Create(Browser()->Frame(), nullptr, 0), nullptr);
    // Plain memory blocks are enough, as the test compares only the handles.
    HGLOBAL first = GlobalAlloc(GMEM_MOVEABLE, 64);
    HGLOBAL second = GlobalAlloc(GMEM_MOVEABLE, 64);
    EXPECT_EQ(panel.SetBackground(first), nullptr);
    EXPECT_EQ(panel.SetBackground(second), first);
    // The panel has given this one back, so the test must free it.
    GlobalFree(first);
    // A non-zero extent drops the cached background (the destructor would free it).
    panel.SetExtentIfVisible(1);
    // The extent is answered only when the argument is non-zero; with 0 the answer is 0.
    EXPECT_EQ(panel.GetExtentIfVisible(1), 1);
    EXPECT_EQ(panel.GetExtentIfVisible(0), 0);
    // Null here shows that the panel no longer holds the second handle.
    EXPECT_EQ(panel.SetBackground(nullptr), nullptr);
    DestroyWindow(panel.Window());
}

}  // namespace shell_test
