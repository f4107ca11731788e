// The main window on an X desktop: grown, shrunk, maximised, minimised and
// resized through the window manager, it shows on the X screen what a window
// started at that size shows (a headless run of the program at that size is
// the reference).
#include "MainWindow.h"
#include "ProgramRun.h"
#include "XvfbRun.h"
#include "window_p.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>

namespace host {

namespace {

namespace fs = std::filesystem;
using namespace host::testing;
using Clock = std::chrono::steady_clock;
// How long a state may take to come: a start under the sanitizers on a loaded
// machine takes tens of seconds; a state that comes ends the wait at once.
constexpr auto kPatience = std::chrono::seconds(120);
// A screen just the main window's default size: a fresh window fills it at (0, 0).
const lh::testing::XvfbScreen kDesktop{kDefaultWidth, kDefaultHeight, 24};

int sh(const std::string& command) { return lh::testing::runCommand(command); }

std::string xdotool(const std::string& args) { return "xdotool " + args; }

struct XRect {
    int x = 0, y = 0, width = 0, height = 0;
};

// The test's own view of the X server.
struct Desk {
    Display* dpy = XOpenDisplay(nullptr);
    ~Desk() {
        if (dpy)
            XCloseDisplay(dpy);
    }

    Picture grab(const XRect& r) {
        Picture pic;
        XImage* img = XGetImage(dpy, DefaultRootWindow(dpy), r.x, r.y, static_cast<unsigned>(r.width),
                                static_cast<unsigned>(r.height), AllPlanes, ZPixmap);
        if (!img)
            return pic;
        pic.width = r.width;
        pic.height = r.height;
        for (int y = 0; y < r.height; ++y)
            for (int x = 0; x < r.width; ++x)
                pic.pixels.push_back(static_cast<uint32_t>(XGetPixel(img, x, y)) & 0xFFFFFF);
        XDestroyImage(img);
        return pic;
    }

    long cardinal(::Window w, const char* name) {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        long v = -1;
        if (XGetWindowProperty(dpy, w, XInternAtom(dpy, name, False), 0, 1, False, AnyPropertyType, &type, &format,
                               &count, &after, &data) == Success &&
            count == 1 && format == 32)
            v = *reinterpret_cast<long*>(data);
        if (data)
            XFree(data);
        return v;
    }

    // The managed X window of the process (the one without override-redirect), 0 when none.
    ::Window mainWindowOf(pid_t pid, ::Window under = 0) {
        if (!under)
            under = DefaultRootWindow(dpy);
        ::Window root = 0, parent = 0, *kids = nullptr;
        unsigned n = 0;
        if (!XQueryTree(dpy, under, &root, &parent, &kids, &n))
            return 0;
        ::Window found = 0;
        for (unsigned i = 0; i < n && !found; ++i) {
            XWindowAttributes a{};
            if (cardinal(kids[i], "_NET_WM_PID") == pid && XGetWindowAttributes(dpy, kids[i], &a) &&
                !a.override_redirect)
                found = kids[i];
            else
                found = mainWindowOf(pid, kids[i]);
        }
        if (kids)
            XFree(kids);
        return found;
    }

    bool viewable(::Window w) {
        XWindowAttributes a{};
        return XGetWindowAttributes(dpy, w, &a) && a.map_state == IsViewable;
    }

    XRect rectOf(::Window w) {
        XWindowAttributes a{};
        XRect r;
        if (!XGetWindowAttributes(dpy, w, &a))
            return r;
        ::Window child = 0;
        XTranslateCoordinates(dpy, w, DefaultRootWindow(dpy), 0, 0, &r.x, &r.y, &child);
        r.width = a.width;
        r.height = a.height;
        return r;
    }
};

// Where two pictures of one size differ, leaving out the window buttons' pane
// (its maximise button shows "restore" while the window is maximised).
struct Difference {
    int count = -1;
    int x = 0, y = 0;
};
Difference compare(const Picture& a, const Picture& b, bool skipButtons) {
    Difference d;
    if (a.width != b.width || a.height != b.height || a.pixels.empty())
        return d;
    d.count = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            if (skipButtons && y < 30 && x >= a.width - 80)
                continue;
            if (a.at(x, y) != b.at(x, y) && d.count++ == 0) {
                d.x = x;
                d.y = y;
            }
        }
    return d;
}

// The album library makes its folder in My Documents when the tree first asks
// for albums, which gives My Documents an expand mark; made beforehand, every
// start of the program shows the same tree.
void albumFolderMade() {
    if (const char* documents = std::getenv("XDG_DOCUMENTS_DIR"))
        fs::create_directories(fs::path(documents) / "My Albums");
}

// Every start shows the desktop folder, so the tree, opened down to the folder
// shown, stands at its root however tall the window is.
std::string desktopFolder() { return std::getenv("XDG_DESKTOP_DIR"); }

// A fresh start of the program at that size: headless, on a screen of exactly that size.
Picture freshWindow(int width, int height) {
    std::string shot = (sandbox() / ("fresh-" + std::to_string(width) + "x" + std::to_string(height) + ".png")).string();
    if (!fs::exists(shot)) {
        Program p = start({"--headless", "--screenshot", shot, desktopFolder()},
                          {{"LH_SCREEN", std::to_string(width) + "x" + std::to_string(height)}},
                          (sandbox() / "fresh.log").string());
        EXPECT_EQ(waitForExit(p, kPatience), 0) << readFile(p.outputFile);
    }
    return readPng(shot);
}

// Waits until the window shows what a fresh window of its size shows.
::testing::AssertionResult showsAFreshWindow(Desk& desk, ::Window w, bool skipButtons, const char* when) {
    Difference d;
    XRect r;
    int shown = 0, fresh = 0;
    for (auto end = Clock::now() + kPatience; Clock::now() < end;) {
        r = desk.rectOf(w);
        if (r.width > 0 && desk.viewable(w)) {
            // A fresh window of a size not seen before is a start of the program of
            // its own: the time it takes is not the window's.
            const auto freshStart = Clock::now();
            Picture b = freshWindow(r.width, r.height);
            end += Clock::now() - freshStart;
            Picture a = desk.grab(r);
            shown = a.width;
            fresh = b.width;
            d = compare(a, b, skipButtons);
            if (d.count == 0)
                return ::testing::AssertionSuccess();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return ::testing::AssertionFailure() << when << ": the " << r.width << "x" << r.height << " window at " << r.x
                                         << "," << r.y << " differs from a fresh one in " << d.count
                                         << " pixels, the first at " << d.x << "," << d.y << " (widths " << shown
                                         << ", " << fresh << ")";
}

// Drags the sizing grip (bottom-right corner of the window) by dx, dy.
void dragGrip(const XRect& r, int dx, int dy) {
    int gx = r.x + r.width - 12, gy = r.y + r.height - 8;
    ASSERT_EQ(sh(xdotool("mousemove " + std::to_string(gx) + " " + std::to_string(gy) +
                         " mousedown 1 sleep 0.1 mousemove " + std::to_string(gx + dx / 2) + " " +
                         std::to_string(gy + dy / 2) + " sleep 0.05 mousemove " + std::to_string(gx + dx) + " " +
                         std::to_string(gy + dy) + " sleep 0.1 mouseup 1")),
              0);
}

// Parks the pointer in the work area, away from buttons and their tips.
void parkPointer(const XRect& r) {
    sh(xdotool("mousemove " + std::to_string(r.x + r.width / 2) + " " + std::to_string(r.y + r.height / 2)));
}

bool waitFor(const std::function<bool()>& done) {
    for (auto end = Clock::now() + kPatience; Clock::now() < end;) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return done();
}

}  // namespace

TEST(LumenharborDesktop, GrownAndMaximisedWindowsShowNoOldPieces) {
    albumFolderMade();
    LH_RUN_UNDER_XVFB(kDesktop);
    if (!lh::testing::haveProgram("xdotool"))
        GTEST_SKIP() << "xdotool is missing";
    Desk desk;
    ASSERT_TRUE(desk.dpy);
    Program p = start({desktopFolder()}, {{"LH_DISPLAY", ""}}, (sandbox() / "desktop.log").string());
    ::Window w = 0;
    ASSERT_TRUE(waitFor([&] { return (w = desk.mainWindowOf(p.pid)) != 0 && desk.viewable(w); }))
        << readFile(p.outputFile);
    // What a desktop shows of the program: its class and its icon.
    XClassHint cls{};
    ASSERT_TRUE(XGetClassHint(desk.dpy, w, &cls));
    EXPECT_STREQ(cls.res_name, "lumenharbor");
    EXPECT_STREQ(cls.res_class, "Lumenharbor");
    XFree(cls.res_name);
    XFree(cls.res_class);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    ASSERT_EQ(XGetWindowProperty(desk.dpy, w, XInternAtom(desk.dpy, "_NET_WM_ICON", False), 0, 1 << 16, False,
                                 XA_CARDINAL, &type, &format, &count, &after, &data),
              Success);
    ASSERT_GE(count, 2u);
    const long* icon = reinterpret_cast<const long*>(data);
    EXPECT_EQ(count, 2 + static_cast<unsigned long>(icon[0] * icon[1]));
    // Xlib gives 32-bit items as longs, sign-extended.
    auto alpha = [&](long i) { return (static_cast<unsigned long>(icon[2 + i]) & 0xFFFFFFFFu) >> 24; };
    EXPECT_EQ(alpha(0), 0u);  // a transparent corner
    EXPECT_EQ(alpha(icon[0] * icon[1] / 2 + icon[0] / 2), 0xFFu);
    XFree(data);

    parkPointer(desk.rectOf(w));
    EXPECT_TRUE(showsAFreshWindow(desk, w, false, "started"));

    // While the grip is dragged, the X cursor is the layer's sizing cursor.
    {
        XRect r = desk.rectOf(w);
        int gx = r.x + r.width - 12, gy = r.y + r.height - 8;
        ASSERT_EQ(sh(xdotool("mousemove " + std::to_string(gx) + " " + std::to_string(gy) +
                             " mousedown 1 sleep 0.2 mousemove " + std::to_string(gx - 5) + " " +
                             std::to_string(gy - 5))),
                  0);
        lh::win32::CursorPicture want;
        ASSERT_TRUE(lh::win32::cursorPicture(LoadCursorA(nullptr, IDC_SIZENWSE), want));
        auto seen = [&](bool sizing) {
            XFixesCursorImage* img = XFixesGetCursorImage(desk.dpy);
            bool same = img && img->width == want.width && img->height == want.height &&
                        img->xhot == want.hotSpot.x && img->yhot == want.hotSpot.y;
            for (int i = 0; same && i < want.width * want.height; ++i)
                same = (img->pixels[i] & 0xFFFFFFFFu) == want.pixels[static_cast<std::size_t>(i)];
            if (img)
                XFree(img);
            return same == sizing;
        };
        EXPECT_TRUE(waitFor([&] { return seen(true); }));
        ASSERT_EQ(sh(xdotool("mouseup 1")), 0);
        ASSERT_TRUE(waitFor([&] { return desk.rectOf(w).width == kDefaultWidth - 5; }));
        parkPointer(desk.rectOf(w));
        EXPECT_TRUE(waitFor([&] { return seen(false); }));
    }

    // Shrinking is clean; growing back must be as clean (above the editing modules' least size).
    dragGrip(desk.rectOf(w), -145, -95);
    ASSERT_TRUE(waitFor([&] { return desk.rectOf(w).width == kDefaultWidth - 150; }))
        << desk.rectOf(w).width << "x" << desk.rectOf(w).height;
    parkPointer(desk.rectOf(w));
    EXPECT_TRUE(showsAFreshWindow(desk, w, false, "shrunk by the grip"));
    dragGrip(desk.rectOf(w), 100, 100);
    ASSERT_TRUE(waitFor([&] { return desk.rectOf(w).width == kDefaultWidth - 50; }))
        << desk.rectOf(w).width << "x" << desk.rectOf(w).height;
    parkPointer(desk.rectOf(w));
    EXPECT_TRUE(showsAFreshWindow(desk, w, false, "grown by the grip"));

    // A double click on the margin beside the work area maximises.
    XRect r = desk.rectOf(w);
    ASSERT_EQ(sh(xdotool("mousemove " + std::to_string(r.x + 2) + " " + std::to_string(r.y + r.height / 2) +
                         " click --repeat 2 --delay 60 1")),
              0);
    ASSERT_TRUE(waitFor([&] { return desk.rectOf(w).width == kDefaultWidth; }));
    parkPointer(desk.rectOf(w));
    EXPECT_TRUE(showsAFreshWindow(desk, w, true, "maximised"));

    stop(p);
}

}  // namespace host

namespace host {

TEST(LumenharborDesktop, TheWindowManagerResizesMaximisesMinimisesAndRestores) {
    albumFolderMade();
    LH_RUN_UNDER_XVFB(kDesktop);
    if (!lh::testing::haveProgram("xdotool"))
        GTEST_SKIP() << "xdotool is missing";
    if (!lh::testing::startWindowManager())
        GTEST_SKIP() << "openbox is missing";
    Desk desk;
    ASSERT_TRUE(desk.dpy);
    Program p = start({desktopFolder()}, {{"LH_DISPLAY", ""}}, (sandbox() / "desktop.log").string());
    ::Window w = 0;
    ASSERT_TRUE(waitFor([&] { return (w = desk.mainWindowOf(p.pid)) != 0 && desk.viewable(w); }))
        << readFile(p.outputFile);
    const std::string id = std::to_string(w);
    parkPointer(desk.rectOf(w));
    EXPECT_TRUE(showsAFreshWindow(desk, w, false, "started"));

    // The window manager's resize becomes the window's own size (the sizes here stay
    // above the least size the loaded modules ask: the editing modules' 800 wide).
    ASSERT_EQ(sh(xdotool("windowsize " + id + " 850 600")), 0);
    ASSERT_TRUE(waitFor([&] { return desk.rectOf(w).width == 850 && desk.rectOf(w).height == 600; }));
    parkPointer(desk.rectOf(w));
    EXPECT_TRUE(showsAFreshWindow(desk, w, false, "resized by the window manager"));

    // The least size is the window manager's to keep.
    XSizeHints hints{};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(desk.dpy, w, &hints, &supplied));
    ASSERT_TRUE(hints.flags & PMinSize);
    EXPECT_GT(hints.min_width, 150);
    EXPECT_GT(hints.min_height, 100);
    ASSERT_EQ(sh(xdotool("windowsize " + id + " 50 50")), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_GE(desk.rectOf(w).width, hints.min_width);
    EXPECT_GE(desk.rectOf(w).height, hints.min_height);
    ASSERT_EQ(sh(xdotool("windowsize " + id + " 850 600")), 0);
    ASSERT_TRUE(waitFor([&] { return desk.rectOf(w).width == 850 && desk.rectOf(w).height == 600; }));

    // Maximised by a double click on the margin, restored by the title bar's restore button.
    XRect r = desk.rectOf(w);
    ASSERT_EQ(sh(xdotool("mousemove " + std::to_string(r.x + 2) + " " + std::to_string(r.y + r.height / 2) +
                         " click --repeat 2 --delay 60 1")),
              0);
    ASSERT_TRUE(waitFor([&] { return desk.rectOf(w).width == kDefaultWidth; }));
    parkPointer(desk.rectOf(w));
    EXPECT_TRUE(showsAFreshWindow(desk, w, true, "maximised"));
    r = desk.rectOf(w);
    ASSERT_EQ(sh(xdotool("mousemove " + std::to_string(r.x + r.width - 70 + 20 + 8) + " " + std::to_string(r.y + 14) +
                         " click 1")),
              0);
    ASSERT_TRUE(waitFor([&] { return desk.rectOf(w).width == 850; }));
    parkPointer(desk.rectOf(w));
    EXPECT_TRUE(showsAFreshWindow(desk, w, false, "restored"));

    // Minimised by its button: iconified by the window manager; activated again, it comes back as it was.
    r = desk.rectOf(w);
    ASSERT_EQ(sh(xdotool("mousemove " + std::to_string(r.x + r.width - 70 + 8) + " " + std::to_string(r.y + 14) +
                         " click 1")),
              0);
    EXPECT_TRUE(waitFor([&] { return desk.cardinal(w, "WM_STATE") == 3 && !desk.viewable(w); }));
    ASSERT_EQ(sh(xdotool("windowactivate " + id)), 0);
    ASSERT_TRUE(waitFor([&] { return desk.cardinal(w, "WM_STATE") == 1 && desk.viewable(w); }));
    XRect back = desk.rectOf(w);
    EXPECT_EQ(back.width, 850) << readFile(p.outputFile);
    EXPECT_EQ(back.height, 600);
    parkPointer(back);
    EXPECT_TRUE(showsAFreshWindow(desk, w, false, "restored from the taskbar"));

    // Minimised by the window manager itself, restored the same way.
    ASSERT_EQ(sh(xdotool("windowminimize " + id)), 0);
    EXPECT_TRUE(waitFor([&] { return !desk.viewable(w); })) << readFile(p.outputFile);
    ASSERT_EQ(sh(xdotool("windowactivate " + id)), 0);
    ASSERT_TRUE(waitFor([&] { return desk.viewable(w); })) << readFile(p.outputFile);
    parkPointer(desk.rectOf(w));
    EXPECT_TRUE(showsAFreshWindow(desk, w, false, "restored after the window manager minimised it"))
        << readFile(p.outputFile);
    stop(p);
    // No restack or put on the way was one the server refused.
    for (const char* refused : {"BadMatch", "BadValue"})
        EXPECT_EQ(readFile(p.outputFile).find(refused), std::string::npos) << readFile(p.outputFile);
}

}  // namespace host
