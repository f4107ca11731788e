// A pop-up menu on a real X server: its window bypasses the window manager,
// a click on an item chooses it, and a click elsewhere on the suite's own
// window closes it. The clicks go through the X server (xdotool), so they take
// the path a person's clicks take.
#include "X11Presenter.h"
#include "XvfbRun.h"
#include "presenter.h"
#include "win32/gdi.h"
#include "win32/dialog.h"
#include "win32/headless_input.h"
#include "win32/menu.h"
#include "win32/user.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include <X11/Xlib.h>

namespace lh::display::x11 {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPatience = std::chrono::seconds(10);

// What the owner window runs when the menu loop idles: one action per menu.
std::function<void()> g_onIdle;

LRESULT CALLBACK ownerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_ENTERIDLE && wParam == MSGF_MENU && g_onIdle) {
        auto action = std::move(g_onIdle);
        g_onIdle = nullptr;
        action();
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

HWND menuWindow() { return FindWindowA("#32768", nullptr); }

// Waits until the menu's X window is mapped and shows the menu colour.
bool menuOnScreen(X11Presenter& p, Display* dpy) {
    for (auto end = Clock::now() + kPatience; Clock::now() < end;) {
        HWND m = menuWindow();
        ::Window id = m ? p.xWindowOf(m) : 0;
        XWindowAttributes a{};
        if (id && XGetWindowAttributes(dpy, id, &a) && a.map_state == IsViewable)
            return a.override_redirect == True;
    }
    return false;
}

}  // namespace

TEST(X11Display, PopupMenuChoosesOnAClickAndClosesOnAClickOutside) {
    LH_RUN_UNDER_XVFB();
    if (!lh::testing::haveProgram("xdotool"))
        GTEST_SKIP() << "xdotool is missing";
    std::string why;
    auto owned = X11Presenter::open(&why);
    ASSERT_TRUE(owned) << why;
    X11Presenter& presenter = *owned;
    win32::installPresenter(std::move(owned));
    win32::headless::resetInputState();
    Display* dpy = XOpenDisplay(nullptr);
    ASSERT_TRUE(dpy);

    WNDCLASSA wc{};
    wc.lpfnWndProc = ownerProc;
    wc.lpszClassName = "X11MenuOwner";
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    ASSERT_TRUE(RegisterClassA(&wc));
    HWND owner = CreateWindowExA(0, "X11MenuOwner", "owner", WS_POPUP | WS_VISIBLE, 200, 100, 400, 300, nullptr,
                                 nullptr, nullptr, nullptr);
    ASSERT_TRUE(owner);
    for (auto end = Clock::now() + kPatience; !presenter.xWindowOf(owner) && Clock::now() < end;) {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&m);
    }
    ASSERT_TRUE(presenter.xWindowOf(owner));

    HMENU menu = CreatePopupMenu();
    AppendMenuA(menu, MF_STRING, 11, "&Rotate");
    AppendMenuA(menu, MF_STRING, 12, "&Delete");

    bool bypasses = false;
    g_onIdle = [&] {
        bypasses = menuOnScreen(presenter, dpy);
        RECT item{};
        GetMenuItemRect(owner, menu, 1, &item);
        std::string cmd = "xdotool mousemove " + std::to_string((item.left + item.right) / 2) + " " +
                          std::to_string((item.top + item.bottom) / 2) + " click 1";
        EXPECT_EQ(lh::testing::runCommand(cmd), 0);
    };
    EXPECT_EQ(TrackPopupMenuEx(menu, TPM_RETURNCMD, 250, 120, owner, nullptr), 12);
    EXPECT_TRUE(bypasses) << "the menu window is override-redirect";

    g_onIdle = [&] {
        menuOnScreen(presenter, dpy);
        EXPECT_EQ(lh::testing::runCommand("xdotool mousemove 560 370 click 1"), 0);
    };
    EXPECT_EQ(TrackPopupMenuEx(menu, TPM_RETURNCMD, 250, 120, owner, nullptr), 0);
    EXPECT_FALSE(menuWindow());

    DestroyMenu(menu);
    DestroyWindow(owner);
    XCloseDisplay(dpy);
    win32::installPresenter(nullptr);
}

}  // namespace lh::display::x11
