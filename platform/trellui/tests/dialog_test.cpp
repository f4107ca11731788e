// Modal dialogs: run, driven by injected input from the modal-loop hook,
// ended with a result; nesting; ending from outside.
#include "TrlTesting.h"

#include <algorithm>

using namespace trltest;

namespace {

// Runs modal dialogs to their end and checks their results, their owners' state and the notices
// they send. TrlRunDialog() does not return until the dialog is over, so a test first installs a
// modal-loop hook that injects input or ends the dialog from within. A click then reaches an event
// row's handler, which ends the dialog by name with a number, and that number comes back from
// TrlRunDialog(). load() must come first, as it installs the rows and makes the host window that
// owns the dialogs.
TrlEventRow row(const char* screen, const char* control, UINT code, TrlNotifyHandler h) {
    TrlEventRow r{};
    // The struct starts zeroed and the last byte is not written, so a long name is cut but still
    // terminated.
    std::strncpy(r.screen, screen, sizeof r.screen - 1);
    std::strncpy(r.control, control, sizeof r.control - 1);
    r.code = code;
    r.handler = h;
    return r;
}

void clickControl(HWND screen, const char* name) {
    POINT p = at(TrlFindControl(screen, name), 10, 10);
    // Only injects the click and does not pump: the dialog's own loop handles it once the hook has
    // returned.
    hl::click(p.x, p.y);
}

// The library is given a pointer to the rows, so they are kept in a member that lasts as long as
// the test. This load() hides the one from Fixture.
struct TrlDialog : Fixture {
    HWND host = nullptr;
    void load(std::vector<TrlEventRow> rows) {
        rows_ = std::move(rows);
        ASSERT_TRUE(TrlLoadSkin(rows_.data(), int(rows_.size()), kLayout.c_str(), kImages.c_str(), ""));
        host = makeHost(100, 100, 600, 400);
    }
    std::vector<TrlEventRow> rows_;
};

// Set in handlers that capture nothing, and read once the outer dialog has returned. The two tests
// that use it expect different values, 5 and 1, so a value left by one cannot satisfy the other.
int g_innerResult = -1;
bool g_outerDisabledInside = false;

}  // namespace

TEST_F(TrlDialog, RunsUntilAButtonEndsItWithAResult) {
    load({row("trl_dialog", "ok", TRLN_CLICKED, [](WPARAM, LPARAM) { return TrlEndDialogWith("trl_dialog", 7); })});
    bool ownerDisabled = false;
    int hooked = 0;
    lh::trellui::setModalLoopHook([&](HWND d, const char* name) {
        ++hooked;
        EXPECT_STREQ(name, "trl_dialog");
        EXPECT_TRUE(IsWindowVisible(d));
        // This has to be sampled inside the hook, since the owner is enabled again by the time
        // TrlRunDialog() returns.
        ownerDisabled = !IsWindowEnabled(host);
        clickControl(d, "ok");
    });
    EXPECT_EQ(TrlRunDialog(host, "trl_dialog"), 7);
    EXPECT_EQ(hooked, 1);
    EXPECT_TRUE(ownerDisabled);
    EXPECT_TRUE(IsWindowEnabled(host));
    EXPECT_EQ(TrlFindScreen("trl_dialog"), nullptr) << "the dialog's window is gone";
    // The dialog's own notices reached the owner, in this order.
    std::vector<UINT> codes;
    // Paint notices are left out, because how many arrive depends on when the windows are redrawn.
    for (UINT c : hostCodes())
        if (c != TRLN_PAINT)
            codes.push_back(c);
    EXPECT_EQ(codes, (std::vector<UINT>{TRLN_CREATED, TRLN_DIALOG, TRLN_NOTICE, TRLN_SHOWN, TRLN_DESTROYED}));
    auto dialog = std::find_if(hostLog().begin(), hostLog().end(), [](auto& m) { return m.msg == TRLN_DIALOG; });
    EXPECT_EQ(dialog->w, dialog->l);
}

TEST_F(TrlDialog, TheKeyboardDrivesADialog) {
    load({row("trl_dialog", "ok", TRLN_CLICKED, [](WPARAM, LPARAM) { return TrlEndDialogWith("trl_dialog", 3); }),
          row("trl_dialog", "nested", TRLN_CLICKED,
              [](WPARAM, LPARAM) { return TrlEndDialogWith("trl_dialog", 4); })});
    // The first button has the focus: Tab moves to the second, Space presses it.
    // Keys go to the window that has the focus when they are injected: let the Tab act first.
    lh::trellui::setModalLoopHook([](HWND, const char*) {
        hl::keyPress(VK_TAB);
        // Without this pump Space would be aimed at the first button, which still has the focus,
        // and the result would be 3 instead of 4.
        pump();
        hl::keyPress(VK_SPACE);
    });
    EXPECT_EQ(TrlRunDialog(host, "trl_dialog"), 4);
    lh::trellui::setModalLoopHook([](HWND, const char*) { hl::keyPress(VK_RETURN); });
    EXPECT_EQ(TrlRunDialog(host, "trl_dialog"), 3) << "Enter presses the default button";
}

// Run for a child window, the dialog holds the child's top-level window too:
// a press on that window while the dialog runs neither activates it nor
// takes the keys, and Enter still presses the dialog's default button.
TEST_F(TrlDialog, ADialogForAChildWindowHoldsItsTopLevelWindow) {
    load({row("trl_dialog", "ok", TRLN_CLICKED, [](WPARAM, LPARAM) { return TrlEndDialogWith("trl_dialog", 3); })});
    HWND child = CreateWindowExA(0, "TrlTestHost", "child", WS_CHILD | WS_VISIBLE, 10, 10, 100, 80, host, nullptr,
                                 nullptr, nullptr);
    ASSERT_NE(child, nullptr);
    pump();
    bool topDisabled = false;
    HWND activeAfterPress = nullptr;
    lh::trellui::setModalLoopHook([&](HWND, const char* name) {
        topDisabled = !IsWindowEnabled(host);
        // The press lands on the top-level window beside the dialog.
        const POINT beside = at(host, 590, 390);
        hl::click(beside.x, beside.y);
        pump();
        activeAfterPress = GetActiveWindow();
        hl::keyPress(VK_RETURN);
        pump();
        // If Enter worked, the dialog already has the result 3, and this later call must not
        // replace it.
        TrlEndDialogWith(name, -1);  // the key was lost: end the dialog all the same
    });
    const int result = TrlRunDialog(child, "trl_dialog");
    EXPECT_TRUE(topDisabled);
    EXPECT_NE(activeAfterPress, host) << "the press activated the dialog's top-level window";
    EXPECT_EQ(result, 3) << "Enter went elsewhere than the dialog";
    // Both windows must be usable again, not only the child that was passed as owner.
    EXPECT_TRUE(IsWindowEnabled(host));
    EXPECT_TRUE(IsWindowEnabled(child));
    DestroyWindow(child);
}

TEST_F(TrlDialog, DialogsNest) {
    load({row("trl_dialog", "nested", TRLN_CLICKED,
              [](WPARAM, LPARAM) {
                  HWND outer = TrlFindScreen("trl_dialog");
                  // The inner dialog runs its own loop inside this handler, so the outer one waits
                  // here. The inner result 5 comes back, and the outer dialog ends with 5 + 1 = 6.
                  g_innerResult = TrlRunDialog(outer, "trl_inner");
                  return TrlEndDialogWith("trl_dialog", g_innerResult + 1);
              }),
          row("trl_inner", "ok", TRLN_CLICKED, [](WPARAM, LPARAM) { return TrlEndDialogWith("trl_inner", 5); })});
    std::vector<std::string> order;
    lh::trellui::setModalLoopHook([&](HWND d, const char* name) {
        order.push_back(name);
        // The hook runs once for each dialog, the outer one first, so the number of names seen
        // tells which one this is.
        if (order.size() == 1) {
            clickControl(d, "nested");
        } else {
            g_outerDisabledInside = !IsWindowEnabled(TrlFindScreen("trl_dialog"));
            clickControl(d, "ok");
        }
    });
    EXPECT_EQ(TrlRunDialog(host, "trl_dialog"), 6);
    EXPECT_EQ(g_innerResult, 5);
    EXPECT_EQ(order, (std::vector<std::string>{"trl_dialog", "trl_inner"}));
    EXPECT_TRUE(g_outerDisabledInside) << "the inner dialog's owner is disabled while it runs";
    EXPECT_EQ(TrlFindScreen("trl_inner"), nullptr);
    EXPECT_EQ(TrlFindScreen("trl_dialog"), nullptr);
}

TEST_F(TrlDialog, EndingTheOuterDialogFromTheInnerOneTakesEffectWhenTheInnerReturns) {
    load({row("trl_dialog", "nested", TRLN_CLICKED,
              [](WPARAM, LPARAM) {
                  g_innerResult = TrlRunDialog(TrlFindScreen("trl_dialog"), "trl_inner");
                  // The outer dialog is not ended here. Its result 9 comes from the call made
                  // earlier, inside the inner handler.
                  return 1;
              }),
          row("trl_inner", "ok", TRLN_CLICKED, [](WPARAM, LPARAM) {
              // Ends the outer dialog while its handler is still waiting for the inner one. The
              // request is kept, and the window stays until the inner dialog has returned.
              TrlEndDialogWith("trl_dialog", 9);
              EXPECT_NE(TrlFindScreen("trl_dialog"), nullptr) << "still open";
              return TrlEndDialogWith("trl_inner", 1);
          })});
    // Only the outer dialog has a control called nested, so looking for it tells the two apart.
    lh::trellui::setModalLoopHook([](HWND d, const char*) { clickControl(d, TrlFindControl(d, "nested") ? "nested" : "ok"); });
    EXPECT_EQ(TrlRunDialog(host, "trl_dialog"), 9);
    EXPECT_EQ(g_innerResult, 1);
}

TEST_F(TrlDialog, ClosingOrQuittingEndsADialogWithZero) {
    load({});
    lh::trellui::setModalLoopHook([](HWND, const char*) { TrlCloseScreen("trl_dialog"); });
    EXPECT_EQ(TrlRunDialog(host, "trl_dialog"), 0);
    lh::trellui::setModalLoopHook([](HWND, const char*) { TrlEndDialog("trl_dialog"); });
    EXPECT_EQ(TrlRunDialog(host, "trl_dialog"), 0);
    // The dialog's loop takes the quit message and ends with 0, not with the exit code 3.
    lh::trellui::setModalLoopHook([](HWND, const char*) { PostQuitMessage(3); });
    EXPECT_EQ(TrlRunDialog(host, "trl_dialog"), 0);
    MSG m;
    // The quit must be there again for the program's main loop, with its exit code. Taking it off
    // the queue also keeps it from ending a later loop.
    ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "the quit is posted again";
    EXPECT_EQ(m.wParam, WPARAM(3));
    EXPECT_TRUE(IsWindowEnabled(host));
}
