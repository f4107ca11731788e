// The X11 presenter against a private Xvfb server: windows appear with their
// pixels at their places, pop-ups bypass the window manager, window regions
// shape the X windows, and clicks and keys sent through the X server (xdotool)
// come back as the layer's window messages.
#include "X11Presenter.h"
#include "XvfbRun.h"
#include "win32/gdi.h"
#include "win32/headless_input.h"
#include "win32/user.h"
#include "window_p.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <X11/extensions/shape.h>

namespace lh::display::x11 {

namespace {

using Clock = std::chrono::steady_clock;
// Long enough for a loaded machine; a state that comes ends the wait at once.
constexpr auto kPatience = std::chrono::seconds(60);

// A connection of the test's own, to look at what the presenter made.
struct Observer {
    Display* dpy = XOpenDisplay(nullptr);
    ~Observer() {
        if (dpy)
            XCloseDisplay(dpy);
    }
    uint32_t rootPixel(int x, int y) {
        XImage* img = XGetImage(dpy, DefaultRootWindow(dpy), x, y, 1, 1, AllPlanes, ZPixmap);
        if (!img)
            return 0xFFFFFFFF;
        uint32_t p = static_cast<uint32_t>(XGetPixel(img, 0, 0)) & 0x00FFFFFF;
        XDestroyImage(img);
        return p;
    }
    // Each probe is a round trip to the server, which paces the wait.
    bool waitForPixel(int x, int y, uint32_t colour) {
        for (auto end = Clock::now() + kPatience; Clock::now() < end;)
            if (rootPixel(x, y) == colour)
                return true;
        return false;
    }
};

bool waitFor(const std::function<bool()>& done) {
    for (auto end = Clock::now() + kPatience; Clock::now() < end;) {
        if (done())
            return true;
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
    }
    return done();
}

struct Seen {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};
std::vector<Seen> g_seen;

LRESULT CALLBACK recordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_MOUSEWHEEL:
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR: g_seen.push_back({msg, wParam, lParam}); break;
    default: break;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

bool sawMessage(UINT msg, const std::function<bool(const Seen&)>& match = nullptr) {
    for (const Seen& s : g_seen)
        if (s.msg == msg && (!match || match(s)))
            return true;
    return false;
}

HWND makeWindow(DWORD style, HWND owner, RECT r) {
    static bool registered = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = recordingProc;
        wc.lpszClassName = "X11TestWindow";
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        return RegisterClassA(&wc) != 0;
    }();
    EXPECT_TRUE(registered);
    return CreateWindowExA(0, "X11TestWindow", "x11 test", style, r.left, r.top, r.right - r.left, r.bottom - r.top,
                           owner, nullptr, nullptr, nullptr);
}

// Shows the layer's window on the presenter as the window manager's hooks would.
void present(X11Presenter& p, HWND hwnd) {
    win32::WindowDrawTarget t;
    ASSERT_TRUE(win32::windowDrawTarget(hwnd, true, t));
    RECT r;
    GetWindowRect(hwnd, &r);
    p.shown(hwnd, t.surface, POINT{r.left, r.top});
}

bool waitForXWindow(X11Presenter& p, HWND hwnd) {
    for (auto end = Clock::now() + kPatience; Clock::now() < end;)
        if (p.xWindowOf(hwnd))
            return true;
    return false;
}

std::unique_ptr<X11Presenter> openPresenter() {
    std::string why;
    auto p = X11Presenter::open(&why);
    EXPECT_TRUE(p) << why;
    return p;
}

HWND fakeHandle(uintptr_t n) { return reinterpret_cast<HWND>(n); }

}  // namespace

TEST(X11Display, WindowsAppearMoveRepaintHideAndGo) {
    LH_RUN_UNDER_XVFB();
    auto p = openPresenter();
    ASSERT_TRUE(p);
    Observer o;
    ASSERT_TRUE(o.dpy);
    EXPECT_EQ(win32::screenSize().cx, lh::testing::kXvfbWidth);
    EXPECT_EQ(win32::screenSize().cy, lh::testing::kXvfbHeight);

    constexpr uint32_t kRed = 0xC01020, kGreen = 0x20B040;
    auto surface = std::make_shared<win32::Surface>(64, 48, kRed);
    HWND h = fakeHandle(0x10001);
    p->shown(h, surface, POINT{100, 80});
    EXPECT_TRUE(o.waitForPixel(100, 80, kRed));
    EXPECT_TRUE(o.waitForPixel(163, 127, kRed));
    EXPECT_NE(o.rootPixel(164, 128), kRed);

    {
        std::lock_guard<std::recursive_mutex> g(surface->lock);
        for (int y = 10; y < 20; ++y)
            for (int x = 10; x < 30; ++x)
                surface->row(y)[x] = kGreen;
    }
    p->dirty(h, RECT{10, 10, 30, 20});
    EXPECT_TRUE(o.waitForPixel(110, 90, kGreen));
    EXPECT_EQ(o.rootPixel(100, 80), kRed);

    p->moved(h, POINT{300, 200});
    EXPECT_TRUE(o.waitForPixel(310, 210, kGreen));
    EXPECT_TRUE(o.waitForPixel(100, 80, 0));  // -br: the root is black

    auto bigger = std::make_shared<win32::Surface>(200, 100, kGreen);
    p->resized(h, bigger, POINT{300, 200});
    EXPECT_TRUE(o.waitForPixel(499, 299, kGreen));

    p->hidden(h);
    EXPECT_TRUE(o.waitForPixel(310, 210, 0));
    p->shown(h, bigger, POINT{300, 200});
    EXPECT_TRUE(o.waitForPixel(310, 210, kGreen));

    p->destroyed(h);
    EXPECT_TRUE(o.waitForPixel(310, 210, 0));
    EXPECT_EQ(p->xWindowOf(h), 0u);
    p->close();
}

TEST(X11Display, ZOrderStacksTheXWindows) {
    LH_RUN_UNDER_XVFB();
    auto p = openPresenter();
    ASSERT_TRUE(p);
    Observer o;
    auto a = std::make_shared<win32::Surface>(50, 50, 0x0000FF);
    auto b = std::make_shared<win32::Surface>(50, 50, 0x00FF00);
    HWND ha = fakeHandle(0x20001), hb = fakeHandle(0x20002);
    p->shown(ha, a, POINT{10, 10});
    p->shown(hb, b, POINT{30, 30});
    ASSERT_TRUE(o.waitForPixel(40, 40, 0x00FF00));  // shown last, on top
    p->zOrder({ha, hb});
    EXPECT_TRUE(o.waitForPixel(40, 40, 0x0000FF));
    p->zOrder({hb, ha});
    EXPECT_TRUE(o.waitForPixel(40, 40, 0x00FF00));
}

TEST(X11Display, PopupsBypassTheWindowManagerAndMainWindowsDoNot) {
    LH_RUN_UNDER_XVFB();
    auto p = openPresenter();
    ASSERT_TRUE(p);
    Observer o;
    HWND main = makeWindow(WS_POPUP, nullptr, RECT{0, 0, 300, 200});
    HWND tip = makeWindow(WS_POPUP, main, RECT{20, 20, 120, 40});
    HWND dialog = makeWindow(WS_POPUP | WS_CAPTION, main, RECT{40, 40, 240, 140});
    ASSERT_TRUE(main && tip && dialog);
    struct Case {
        HWND hwnd;
        bool overrideRedirect;
    };
    for (Case c : {Case{main, false}, Case{tip, true}, Case{dialog, false}}) {
        present(*p, c.hwnd);
        ASSERT_TRUE(waitForXWindow(*p, c.hwnd));
        XWindowAttributes a{};
        ASSERT_TRUE(XGetWindowAttributes(o.dpy, p->xWindowOf(c.hwnd), &a));
        EXPECT_EQ(a.override_redirect != 0, c.overrideRedirect);
    }
    // The dialog is transient for its owner's X window.
    ::Window owner = 0;
    ASSERT_TRUE(XGetTransientForHint(o.dpy, p->xWindowOf(dialog), &owner));
    EXPECT_EQ(owner, p->xWindowOf(main));
    DestroyWindow(main);
}

TEST(X11Display, WindowRegionShapesTheXWindow) {
    LH_RUN_UNDER_XVFB();
    auto p = openPresenter();
    ASSERT_TRUE(p);
    Observer o;
    HWND w = makeWindow(WS_POPUP, nullptr, RECT{50, 50, 250, 150});
    ASSERT_TRUE(w);
    present(*p, w);
    ASSERT_TRUE(waitForXWindow(*p, w));
    ::Window xw = p->xWindowOf(w);

    HRGN left = CreateRectRgn(0, 0, 100, 100);
    HRGN corner = CreateRectRgn(150, 0, 200, 20);
    CombineRgn(left, left, corner, RGN_OR);
    DeleteObject(corner);
    ASSERT_EQ(SetWindowRgn(w, left, TRUE), 1);
    p->dirty(w, RECT{0, 0, 200, 100});  // what the window manager reports after SetWindowRgn

    auto shapeRects = [&] {
        int count = 0, order = 0;
        XRectangle* r = XShapeGetRectangles(o.dpy, xw, ShapeBounding, &count, &order);
        std::vector<XRectangle> out(r, r + count);
        if (r)
            XFree(r);
        return out;
    };
    // Banded: the top 20 rows hold both pieces, the rows below only the left one.
    struct Want {
        short x, y;
        unsigned short width, height;
    };
    const Want want[] = {{0, 0, 100, 20}, {150, 0, 50, 20}, {0, 20, 100, 80}};
    bool shaped = false;
    for (auto end = Clock::now() + kPatience; !shaped && Clock::now() < end;)
        shaped = shapeRects().size() == 3;
    ASSERT_TRUE(shaped);
    std::vector<XRectangle> r = shapeRects();
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(r[i].x, want[i].x) << i;
        EXPECT_EQ(r[i].y, want[i].y) << i;
        EXPECT_EQ(r[i].width, want[i].width) << i;
        EXPECT_EQ(r[i].height, want[i].height) << i;
    }

    SetWindowRgn(w, nullptr, TRUE);
    p->dirty(w, RECT{0, 0, 200, 100});
    bool plain = false;
    for (auto end = Clock::now() + kPatience; !plain && Clock::now() < end;) {
        std::vector<XRectangle> now = shapeRects();
        plain = now.size() == 1 && now[0].width == 200 && now[0].height == 100;
    }
    EXPECT_TRUE(plain);
    DestroyWindow(w);
}

TEST(X11Display, ClicksWheelAndKeysFromTheServerReachTheWindow) {
    LH_RUN_UNDER_XVFB();
    if (!lh::testing::haveProgram("xdotool"))
        GTEST_SKIP() << "xdotool is missing";
    auto p = openPresenter();
    ASSERT_TRUE(p);
    win32::headless::resetInputState();
    g_seen.clear();
    HWND w = makeWindow(WS_POPUP | WS_VISIBLE, nullptr, RECT{200, 100, 500, 300});
    ASSERT_TRUE(w);
    present(*p, w);
    ASSERT_TRUE(waitForXWindow(*p, w));
    Observer o;
    ASSERT_TRUE(o.waitForPixel(210, 110, 0xFFFFFF));  // mapped and painted white
    // The shown window has the keyboard, wherever the pointer is.
    bool focused = false;
    for (auto end = Clock::now() + kPatience; !focused && Clock::now() < end;) {
        ::Window f = 0;
        int revert = 0;
        XGetInputFocus(o.dpy, &f, &revert);
        focused = f == p->xWindowOf(w);
    }
    EXPECT_TRUE(focused);

    ASSERT_EQ(lh::testing::runCommand("xdotool mousemove 250 140 click 1"), 0);
    EXPECT_TRUE(waitFor([] { return sawMessage(WM_LBUTTONUP); }));
    EXPECT_TRUE(sawMessage(WM_LBUTTONDOWN, [](const Seen& s) {
        return GET_X_LPARAM(s.lParam) == 50 && GET_Y_LPARAM(s.lParam) == 40;
    }));

    // A drag: the last motion, with the button held, comes before the release.
    g_seen.clear();
    ASSERT_EQ(lh::testing::runCommand("xdotool mousemove 220 120 mousedown 1 mousemove 300 180 mouseup 1"), 0);
    EXPECT_TRUE(waitFor([] { return sawMessage(WM_LBUTTONUP); }));
    auto up = std::find_if(g_seen.begin(), g_seen.end(), [](const Seen& s) { return s.msg == WM_LBUTTONUP; });
    auto dragged = std::find_if(g_seen.begin(), up, [](const Seen& s) {
        return s.msg == WM_MOUSEMOVE && (s.wParam & MK_LBUTTON) && GET_X_LPARAM(s.lParam) == 100 &&
               GET_Y_LPARAM(s.lParam) == 80;
    });
    EXPECT_NE(dragged, up);

    ASSERT_EQ(lh::testing::runCommand("xdotool mousemove 260 150 click 3 click 4"), 0);
    EXPECT_TRUE(waitFor([] { return sawMessage(WM_MOUSEWHEEL); }));
    EXPECT_TRUE(sawMessage(WM_RBUTTONDOWN, [](const Seen& s) {
        return GET_X_LPARAM(s.lParam) == 60 && GET_Y_LPARAM(s.lParam) == 50;
    }));
    EXPECT_TRUE(sawMessage(WM_MOUSEWHEEL, [](const Seen& s) { return GET_WHEEL_DELTA_WPARAM(s.wParam) == 120; }));

    SetFocus(w);
    ASSERT_EQ(lh::testing::runCommand("xdotool mousemove 5 5 key --clearmodifiers a shift+b Return"), 0);
    EXPECT_TRUE(waitFor([] { return sawMessage(WM_KEYUP, [](const Seen& s) { return s.wParam == VK_RETURN; }); }));
    EXPECT_TRUE(sawMessage(WM_KEYDOWN, [](const Seen& s) { return s.wParam == 'A'; }));
    EXPECT_TRUE(sawMessage(WM_CHAR, [](const Seen& s) { return s.wParam == 'a'; }));
    EXPECT_TRUE(sawMessage(WM_CHAR, [](const Seen& s) { return s.wParam == 'B'; }));
    EXPECT_TRUE(sawMessage(WM_KEYDOWN, [](const Seen& s) { return s.wParam == VK_SHIFT; }));
    DestroyWindow(w);
}

// Letters beyond ASCII typed through the server reach an edit control as
// the UTF-8 text of its name: Latin-1 keysyms, legacy national ones and
// Unicode ones, each typed on a key xdotool maps for it.
TEST(X11Display, TypedLettersBeyondAsciiReachTheEditAsUtf8) {
    LH_RUN_UNDER_XVFB();
    if (!lh::testing::haveProgram("xdotool"))
        GTEST_SKIP() << "xdotool is missing";
    auto p = openPresenter();
    ASSERT_TRUE(p);
    win32::headless::resetInputState();
    HWND w = makeWindow(WS_POPUP | WS_VISIBLE, nullptr, RECT{200, 100, 500, 300});
    ASSERT_TRUE(w);
    HWND edit = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 10, 10, 280, 24, w, nullptr,
                                nullptr, nullptr);
    ASSERT_TRUE(edit);
    present(*p, w);
    ASSERT_TRUE(waitForXWindow(*p, w));
    Observer o;
    ASSERT_TRUE(o.waitForPixel(210, 150, 0xFFFFFF));
    // Each letter gets a key of its own before typing: xdotool would otherwise
    // map a spare key for each letter and take it back at once, and a busy
    // program would read the key after it was taken back.
    const KeySym letters[] = {XK_adiaeresis, XK_odiaeresis, XK_udiaeresis, XK_ssharp,    XK_EuroSign,
                              XK_Greek_omega, XK_Cyrillic_zhe, XK_lstroke,   0x1002192UL};
    int minCode = 0, maxCode = 0, perCode = 0;
    XDisplayKeycodes(o.dpy, &minCode, &maxCode);
    KeySym* map = XGetKeyboardMapping(o.dpy, static_cast<KeyCode>(minCode), maxCode - minCode + 1, &perCode);
    ASSERT_TRUE(map);
    std::size_t next = 0;
    for (int code = maxCode; code >= minCode && next < std::size(letters); --code) {
        const KeySym* syms = map + static_cast<std::ptrdiff_t>(code - minCode) * perCode;
        if (std::all_of(syms, syms + perCode, [](KeySym k) { return k == NoSymbol; })) {
            KeySym both[2] = {letters[next], letters[next]};
            XChangeKeyboardMapping(o.dpy, code, 2, both, 1);
            ++next;
        }
    }
    XFree(map);
    XSync(o.dpy, False);
    ASSERT_EQ(next, std::size(letters)) << "not enough spare keys";
    SetFocus(edit);
    auto text = [&] {
        char buffer[256] = {};
        GetWindowTextA(edit, buffer, sizeof buffer);
        return std::string(buffer);
    };
    struct Case {
        const char* typed;     // what xdotool is asked to do
        const char* expected;  // the edit's whole text afterwards
    };
    const Case cases[] = {
        {"type 'Berg im Herbst \xC3\xA4\xC3\xB6\xC3\xBC'", "Berg im Herbst \xC3\xA4\xC3\xB6\xC3\xBC"},
        {"key adiaeresis a odiaeresis ssharp", "\xC3\xA4" "a\xC3\xB6\xC3\x9F"},
        {"key EuroSign Greek_omega Cyrillic_zhe lstroke", "\xE2\x82\xAC\xCF\x89\xD0\xB6\xC5\x82"},
        {"type '\xE2\x86\x92x'", "\xE2\x86\x92x"},
    };
    for (const Case& c : cases) {
        SetWindowTextA(edit, "");
        ASSERT_EQ(lh::testing::runCommand(std::string("xdotool ") + c.typed), 0) << c.typed;
        // Every character has arrived once the last one has.
        EXPECT_TRUE(waitFor([&] { return text() == c.expected; })) << c.typed << " gave '" << text() << "'";
    }
    DestroyWindow(w);
}

}  // namespace lh::display::x11

namespace lh::display::x11 {

// The X focus moved by someone else (a window manager, xdotool) moves the layer's activation with it.
TEST(X11Display, FocusGivenByTheServerActivatesTheWindow) {
    LH_RUN_UNDER_XVFB();
    if (!lh::testing::haveProgram("xdotool"))
        GTEST_SKIP() << "xdotool is missing";
    auto p = openPresenter();
    ASSERT_TRUE(p);
    Observer o;
    HWND a = makeWindow(WS_POPUP | WS_VISIBLE, nullptr, RECT{10, 10, 210, 110});
    HWND b = makeWindow(WS_POPUP | WS_VISIBLE, nullptr, RECT{300, 10, 500, 110});
    ASSERT_TRUE(a && b);
    present(*p, a);
    present(*p, b);
    ASSERT_TRUE(waitForXWindow(*p, a) && waitForXWindow(*p, b));
    SetActiveWindow(a);
    ASSERT_EQ(GetActiveWindow(), a);

    ASSERT_EQ(lh::testing::runCommand("xdotool windowfocus " + std::to_string(p->xWindowOf(b))), 0);
    EXPECT_TRUE(waitFor([&] { return GetActiveWindow() == b; }));

    // Another program's window takes the focus: none of the layer's is active.
    ::Window other = XCreateSimpleWindow(o.dpy, DefaultRootWindow(o.dpy), 600, 400, 50, 50, 0, 0, 0);
    XMapWindow(o.dpy, other);
    XSync(o.dpy, False);
    ASSERT_EQ(lh::testing::runCommand("xdotool windowfocus " + std::to_string(other)), 0);
    EXPECT_TRUE(waitFor([&] { return GetActiveWindow() == nullptr; }));
    DestroyWindow(a);
    DestroyWindow(b);
}

}  // namespace lh::display::x11

namespace lh::display::x11 {

// Pixels reach the server through shared memory when it offers it, and through XPutImage when declined.
TEST(X11Display, PixelsArriveWithAndWithoutSharedMemory) {
    LH_RUN_UNDER_XVFB();
    Observer o;
    for (bool shm : {true, false}) {
        std::string why;
        auto p = X11Presenter::open(&why, shm);
        ASSERT_TRUE(p) << why;
        EXPECT_EQ(p->usesSharedMemory(), shm);
        auto surface = std::make_shared<win32::Surface>(300, 200, 0x00C01020);
        HWND h = fakeHandle(shm ? 0x30001 : 0x30002);
        p->shown(h, surface, POINT{50, 60});
        p->sync();
        EXPECT_TRUE(o.waitForPixel(349, 259, 0xC01020)) << shm;
        for (uint32_t colour : {0x0020B040u, 0x00102030u}) {
            {
                std::lock_guard<std::recursive_mutex> g(surface->lock);
                std::fill(surface->pixels.begin(), surface->pixels.end(), colour);
            }
            p->dirty(h, RECT{0, 0, 300, 200});
            p->sync();
            // After sync the frame is on the server: no waiting.
            EXPECT_EQ(o.rootPixel(50, 60), colour) << shm;
            EXPECT_EQ(o.rootPixel(349, 259), colour) << shm;
        }
        p->destroyed(h);
        p->close();
    }
}

}  // namespace lh::display::x11

namespace lh::display::x11 {

namespace {

// A drop-down as the layer's controls make one: it takes the capture when shown
// and closes on a press outside itself.
LRESULT CALLBACK dropDownProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_LBUTTONDOWN) {
        RECT r;
        GetClientRect(hwnd, &r);
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (!PtInRect(&r, p)) {
            ReleaseCapture();
            ShowWindow(hwnd, SW_HIDE);
        }
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

}  // namespace

TEST(X11Display, AClickOutsideClosesAnOpenDropDown) {
    LH_RUN_UNDER_XVFB();
    if (!lh::testing::haveProgram("xdotool"))
        GTEST_SKIP() << "xdotool is missing";
    auto p = openPresenter();
    ASSERT_TRUE(p);
    Observer o;
    WNDCLASSA wc{};
    wc.lpfnWndProc = dropDownProc;
    wc.lpszClassName = "X11TestDropDown";
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    ASSERT_TRUE(RegisterClassA(&wc));
    HWND main = makeWindow(WS_POPUP | WS_VISIBLE, nullptr, RECT{100, 100, 400, 300});
    HWND list = CreateWindowExA(WS_EX_TOOLWINDOW, "X11TestDropDown", "", WS_POPUP | WS_VISIBLE, 120, 130, 150, 100,
                                main, nullptr, nullptr, nullptr);
    ASSERT_TRUE(main && list);
    present(*p, main);
    present(*p, list);
    ASSERT_TRUE(waitForXWindow(*p, list));
    ASSERT_TRUE(o.waitForPixel(130, 140, 0xFFFFFF));
    SetCapture(list);

    // A press on the bare desktop, far from every window of the layer.
    bool grabbed = false;
    for (auto end = Clock::now() + kPatience; !grabbed && Clock::now() < end;) {
        // Another client's grab makes ours fail; one we win is let go at once.
        int rc = XGrabPointer(o.dpy, DefaultRootWindow(o.dpy), False, ButtonPressMask, GrabModeAsync, GrabModeAsync,
                              0, 0, CurrentTime);
        grabbed = rc == AlreadyGrabbed;
        if (rc == GrabSuccess) {
            XUngrabPointer(o.dpy, CurrentTime);
            XSync(o.dpy, False);
        }
    }
    EXPECT_TRUE(grabbed) << "the pop-up holds no pointer grab";
    ASSERT_EQ(lh::testing::runCommand("xdotool mousemove 800 600 click 1"), 0);
    EXPECT_TRUE(waitFor([&] { return !IsWindowVisible(list); }));
    EXPECT_EQ(GetCapture(), nullptr);
    // Closed, it lets the pointer go.
    EXPECT_TRUE(waitFor([&] {
        bool free = XGrabPointer(o.dpy, DefaultRootWindow(o.dpy), False, ButtonPressMask, GrabModeAsync,
                                 GrabModeAsync, 0, 0, CurrentTime) == GrabSuccess;
        XUngrabPointer(o.dpy, CurrentTime);
        XSync(o.dpy, False);
        return free;
    }));
    DestroyWindow(main);
}

}  // namespace lh::display::x11

namespace lh::display::x11 {

namespace {

// A "server" that takes connections (the kernel completes them) and never says a word.
struct SilentServer {
    int fd = -1;
    int display = -1;
    SilentServer() {
        for (int n = 60; n < 100 && display < 0; ++n) {
            fd = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(uint16_t(6000 + n));
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && listen(fd, 4) == 0) {
                display = n;
            } else {
                close(fd);
                fd = -1;
            }
        }
    }
    ~SilentServer() {
        if (fd >= 0)
            close(fd);
    }
};

}  // namespace

TEST(X11Display, AServerThatNeverAnswersIsGivenUpOnWithAReason) {
    SilentServer server;
    ASSERT_GE(server.display, 0) << "no free port for the silent server";
    const char* before = std::getenv("DISPLAY");
    const std::string saved = before ? before : "";
    const std::string name = "127.0.0.1:" + std::to_string(server.display);
    setenv("DISPLAY", name.c_str(), 1);
    std::string why;
    auto p = X11Presenter::open(&why, true, 300);
    if (before)
        setenv("DISPLAY", saved.c_str(), 1);
    else
        unsetenv("DISPLAY");
    EXPECT_FALSE(p);
    EXPECT_NE(why.find("did not answer"), std::string::npos) << why;
    EXPECT_NE(why.find(name), std::string::npos) << why;
}

}  // namespace lh::display::x11
