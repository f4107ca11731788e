// The built-in "Static" and "Button" controls.
#include "user_testing.h"

#include <gtest/gtest.h>

using namespace usertest;
namespace hl = lh::win32::headless;

namespace {

// The parent is a borderless popup at the screen's origin, so a child's position in it is also its
// screen position, and the points given to `hl::click` can be read straight off the `make` calls.
struct UserControls : ::testing::Test {
    void SetUp() override {
        // A fatal failure here keeps the test body from running without a parent.
        ASSERT_TRUE(registerRecorder());
        parent = CreateWindowExA(0, kRecClass, "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr, nullptr,
                                 nullptr);
        ASSERT_TRUE(parent);
        hl::resetInputState();
        // Time now moves when a test advances it, which decides whether two clicks pair up as a
        // double click.
        lh::win32::useVirtualClock(true);
    }
    // `Recorder::handler` is not reset here; the tests that install one clear it themselves at
    // their end.
    void TearDown() override { lh::win32::useVirtualClock(false); }
    // Every control is 80 by 20, so one at (10, 10) covers x 10 to 89 and y 10 to 29. For a child
    // window the menu argument carries the control id, which comes back in the low word of
    // WM_COMMAND.
    HWND make(const char* cls, DWORD style, int x, int y, int id, const char* text = "") {
        return CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, 80, 20, parent,
                               reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
    }
    // WM_COMMAND notifications the parent got: (id, code).
    std::vector<std::pair<int, int>> commands() {
        // Works on what `take` hands over; tests call this repeatedly without a clear and expect
        // just the notifications since the last call.
        std::vector<std::pair<int, int>> out;
        for (auto& l : Recorder::instance().take())
            if (l.hwnd == parent && l.msg == WM_COMMAND)
                out.emplace_back(LOWORD(l.wParam), HIWORD(l.wParam));
        return out;
    }
    HWND parent = nullptr;
};

}  // namespace

TEST_F(UserControls, PushButtonClicksOnlyWhenReleasedInside) {
    HWND b = make("Button", BS_PUSHBUTTON, 10, 10, 100);
    pump();
    Recorder::instance().clear();
    hl::click(20, 15);
    pump();
    EXPECT_EQ(commands(), (std::vector<std::pair<int, int>>{{100, BN_CLICKED}}));
    EXPECT_EQ(GetFocus(), b);
    // Pressed inside, released outside: no click.
    hl::mouseDown(20, 15);
    pump();
    // The press has to be pumped before the state is read, as the button learns of it from its
    // queue.
    EXPECT_TRUE(SendMessageA(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
    // (200, 150) is outside the button, yet the release still has to reach it: the pushed state
    // and the capture are both expected to be gone afterwards.
    hl::mouseUp(200, 150);
    pump();
    EXPECT_TRUE(commands().empty());
    EXPECT_FALSE(SendMessageA(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
    EXPECT_EQ(GetCapture(), nullptr);
    // Sent, not queued, so the notification is expected without a pump.
    SendMessageA(b, BM_CLICK, 0, 0);
    EXPECT_EQ(commands(), (std::vector<std::pair<int, int>>{{100, BN_CLICKED}}));
}

TEST_F(UserControls, CheckBoxesAndRadioGroupsKeepTheirState) {
    HWND check = make("Button", BS_AUTOCHECKBOX, 10, 10, 1);
    // WS_GROUP starts a radio group that runs, in creation order, up to the next control with that
    // style: `r1` and `r2` form one group, and `other` begins the next.
    HWND r1 = make("Button", BS_AUTORADIOBUTTON | WS_GROUP, 10, 40, 2);
    HWND r2 = make("Button", BS_AUTORADIOBUTTON, 10, 70, 3);
    HWND other = make("Button", BS_AUTORADIOBUTTON | WS_GROUP, 10, 100, 4);
    SendMessageA(other, BM_SETCHECK, BST_CHECKED, 0);
    pump();
    hl::click(15, 15);
    pump();
    EXPECT_EQ(SendMessageA(check, BM_GETCHECK, 0, 0), BST_CHECKED);
    // Puts the second click well past the double-click time, so that it counts as a press of its
    // own.
    lh::win32::advanceVirtualClock(1000);
    hl::click(15, 15);
    pump();
    EXPECT_EQ(SendMessageA(check, BM_GETCHECK, 0, 0), BST_UNCHECKED);

    // Checking one button of the group has to uncheck its neighbour, so `r1` is set first to give
    // `r2` something to clear.
    SendMessageA(r1, BM_CLICK, 0, 0);
    EXPECT_EQ(SendMessageA(r1, BM_GETCHECK, 0, 0), BST_CHECKED);
    SendMessageA(r2, BM_CLICK, 0, 0);
    EXPECT_EQ(SendMessageA(r1, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessageA(r2, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageA(other, BM_GETCHECK, 0, 0), BST_CHECKED);  // another group

    // A push button has no check state, so setting one leaves it unchecked.
    HWND push = make("Button", BS_PUSHBUTTON, 100, 10, 5);
    SendMessageA(push, BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_EQ(SendMessageA(push, BM_GETCHECK, 0, 0), BST_UNCHECKED);
}

TEST_F(UserControls, StaticNotifiesOnlyWithSsNotifyAndPaintsItsBackground) {
    // Captions stay empty: drawing text is the font code's business, tested there.
    HWND plain = make("Static", SS_LEFT, 10, 10, 7);
    HWND notify = make("Static", SS_NOTIFY, 10, 50, 8);
    pump();
    Recorder::instance().clear();
    hl::click(15, 15);
    lh::win32::advanceVirtualClock(1000);
    hl::click(15, 55);
    pump();
    // Both controls were clicked, at y 15 and y 55, but the one without SS_NOTIFY leaves no trace
    // with the parent.
    EXPECT_EQ(commands(), (std::vector<std::pair<int, int>>{{8, STN_CLICKED}}));
    // Created without WS_VISIBLE, so its text can be read back without ever being drawn.
    HWND hidden = CreateWindowExA(0, "Static", "Label", WS_CHILD, 0, 0, 10, 10, parent, nullptr, nullptr, nullptr);
    char text[16];
    GetWindowTextA(hidden, text, sizeof text);
    EXPECT_STREQ(text, "Label");

    HFONT font = reinterpret_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    SendMessageA(notify, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    EXPECT_EQ(SendMessageA(notify, WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(font));

    // The parent's WM_CTLCOLORSTATIC brush fills the control.
    HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
    Recorder::instance().handler = [green](HWND, UINT msg, WPARAM, LPARAM, LRESULT& r) {
        if (msg != WM_CTLCOLORSTATIC)
            return false;
        r = reinterpret_cast<LRESULT>(green);
        return true;
    };
    // The erase flag and the immediate UpdateWindow make the control repaint with the new brush
    // before its pixel is read.
    InvalidateRect(plain, nullptr, TRUE);
    UpdateWindow(plain);
    HDC dc = GetDC(plain);
    EXPECT_EQ(GetPixel(dc, 70, 10), RGB(0, 255, 0));
    ReleaseDC(plain, dc);
    // The handler holds the brush handle and would otherwise go on answering for later tests.
    Recorder::instance().handler = nullptr;
}

TEST_F(UserControls, SubclassedStaticRunsTheReplacementProcedure) {
    HWND title = make("Static", 0, 0, 0, 0);
    // Static, because a lambda that converts to a plain window procedure cannot capture a local.
    static int hits = 0;
    auto proc = [](HWND h, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
        if (msg == WM_LBUTTONDBLCLK)
            ++hits;
        // A Static without SS_NOTIFY answers HTTRANSPARENT and lets the mouse through to its
        // parent; the default procedure does not.
        return DefWindowProcA(h, msg, wp, lp);
    };
    SetWindowLongPtrA(title, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+proc));
    pump();
    // With the default procedure behind it the window answers HTCLIENT, and the class double-clicks.
    hl::click(5, 5);
    // The clock stands still between the clicks, so the second press arrives as the double click.
    hl::click(5, 5);
    pump();
    EXPECT_EQ(hits, 1);
}

TEST_F(UserControls, IconStaticDrawsItsIcon) {
    HWND icon = CreateWindowExA(0, "Static", "", WS_CHILD | WS_VISIBLE | SS_ICON, 0, 0, 32, 32, parent, nullptr,
                                nullptr, nullptr);
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    Recorder::instance().handler = [white](HWND, UINT msg, WPARAM, LPARAM, LRESULT& r) {
        if (msg != WM_CTLCOLORSTATIC)
            return false;
        r = reinterpret_cast<LRESULT>(white);
        return true;
    };
    // Counts the pixels that differ from the white background. UpdateWindow comes first so that a
    // pending paint is on the screen before the pixels are read.
    auto drawn = [&] {
        UpdateWindow(icon);
        HDC dc = GetDC(icon);
        int n = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                n += GetPixel(dc, x, y) != RGB(255, 255, 255);
        ReleaseDC(icon, dc);
        return n;
    };
    EXPECT_EQ(drawn(), 0);
    HICON app = LoadIconA(nullptr, IDI_APPLICATION);
    ASSERT_TRUE(app);
    // The message answers with the previous icon, and there was none.
    EXPECT_EQ(SendMessageA(icon, STM_SETICON, reinterpret_cast<WPARAM>(app), 0), 0);
    // Nothing is invalidated here, so this also needs STM_SETICON to have asked for the repaint
    // itself.
    EXPECT_GT(drawn(), 0);
    EXPECT_EQ(SendMessageA(icon, STM_GETICON, 0, 0), reinterpret_cast<LRESULT>(app));
    Recorder::instance().handler = nullptr;
}
