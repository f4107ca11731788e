/*
 * Reads the X root window through Xlib, and runs xdotool as a child process to move the mouse,
 * press keys and look up windows. Screen reads share the one connection the object opens and
 * closes; the waits and xdotool calls are free functions that do not use it. The waits measure
 * kStatePatience on the steady clock, and the wait for a working program starts that span afresh
 * whenever its processor time changes. Closing a program combines both sides: keys go out through
 * xdotool while short exit waits set the pace.
 */
#include "XScreen.h"

#include "XvfbRun.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

namespace host::testing {

XScreen::XScreen() : dpy_(XOpenDisplay(nullptr)) {}

XScreen::~XScreen() {
    if (dpy_)
        XCloseDisplay(dpy_);
}

// Needs an open display and a point on the screen: XGetImage answers a rectangle outside the root
// window with an X error, and Xlib's default handler for that ends the process.
uint32_t XScreen::pixel(int x, int y) const {
    XImage* img = XGetImage(dpy_, DefaultRootWindow(dpy_), x, y, 1, 1, AllPlanes, ZPixmap);
    // The mask drops the byte above the colour, so 0xFF336699 and 0x00336699 both read as
    // 0x336699.
    uint32_t v = img ? static_cast<uint32_t>(XGetPixel(img, 0, 0)) & 0xFFFFFF : 0;
    if (img)
        XDestroyImage(img);
    return v;
}

Picture XScreen::grab() const {
    Picture screen;
    if (!dpy_)
        return screen;
    // The server's own screen size: a test may start it larger than the usual one.
    const int w = DisplayWidth(dpy_, DefaultScreen(dpy_)), h = DisplayHeight(dpy_, DefaultScreen(dpy_));
    if (XImage* img = XGetImage(dpy_, DefaultRootWindow(dpy_), 0, 0, w, h, AllPlanes, ZPixmap)) {
        screen.width = w;
        screen.height = h;
        // Pixels are appended row by row, so (x, y) lands at index y * w + x: on a screen 1280
        // wide, (3, 2) is entry 2563.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                screen.pixels.push_back(static_cast<uint32_t>(XGetPixel(img, x, y)) & 0xFFFFFF);
        XDestroyImage(img);
    }
    return screen;
}

void XScreen::screenshot(const std::string& name) const {
    const Picture screen = grab();
    std::filesystem::create_directories(LH_SCREENSHOT_DIR);
    EXPECT_TRUE(writePng(std::string(LH_SCREENSHOT_DIR) + "/" + name, screen)) << name;
}

// There is no pause between polls, so `done` sets the pace itself. The deadline is checked only
// between calls, and a slow `done` can overrun it.
bool waitFor(const std::function<bool()>& done) {
    for (auto end = std::chrono::steady_clock::now() + kStatePatience; std::chrono::steady_clock::now() < end;)
        if (done())
            return true;
    return false;
}

bool sendUntil(const std::function<int()>& send, const std::function<bool()>& came, std::chrono::milliseconds each) {
    for (auto end = std::chrono::steady_clock::now() + kStatePatience; std::chrono::steady_clock::now() < end;) {
        // A failed send ends the wait at once, without asking `came`.
        if (send() != 0)
            return false;
        // The state is looked at right after the send and then every 50 ms. This inner span
        // ignores the outer deadline, so a round begun just before the end still runs for its full
        // `each`.
        for (auto next = std::chrono::steady_clock::now() + each; std::chrono::steady_clock::now() < next;
             std::this_thread::sleep_for(std::chrono::milliseconds(50)))
            if (came())
                return true;
    }
    return false;
}

WindowPlace shownWindow(const std::string& title) {
    WindowPlace place;
    // The title stands between single quotes in a shell command, so it must hold none itself. When
    // nothing matches, no lines arrive and the place stays all zero, which shown() reports as
    // false.
    FILE* f = popen(("xdotool search --onlyvisible --name '" + title + "' getwindowgeometry --shell 2>/dev/null").c_str(),
                    "r");
    if (!f)
        return place;
    // The first window's lines: WINDOW=, X=, Y=, WIDTH=, HEIGHT=, SCREEN=.
    char line[128];
    int windows = 0;
    while (std::fgets(line, sizeof line, f)) {
        windows += std::strncmp(line, "WINDOW=", 7) == 0 ? 1 : 0;
        // A second WINDOW= line raises the count to 2, and the later windows' lines are read but
        // ignored. Reading on to the end lets xdotool finish writing before pclose waits for it.
        if (windows != 1)
            continue;
        if (std::strncmp(line, "X=", 2) == 0)
            place.x = std::atoi(line + 2);
        else if (std::strncmp(line, "Y=", 2) == 0)
            place.y = std::atoi(line + 2);
        else if (std::strncmp(line, "WIDTH=", 6) == 0)
            place.width = std::atoi(line + 6);
        else if (std::strncmp(line, "HEIGHT=", 7) == 0)
            place.height = std::atoi(line + 7);
    }
    pclose(f);
    return place;
}

int xdo(const std::string& args) { return lh::testing::runCommand("xdotool " + args); }

int xdoDrag(int x0, int y0, int x1, int y1, int steps) {
    auto at = [](int x, int y) { return " " + std::to_string(x) + " " + std::to_string(y); };
    std::string args = "mousemove" + at(x0, y0) + " sleep 0.2 mousedown 1 sleep 0.2";
    // Multiplying before dividing spreads the rounding over the way: from 0 to 100 in 3 steps
    // gives 33, 66 and 100. With 0 steps the loop is skipped, and the pointer jumps straight to
    // the end point.
    for (int step = 1; step <= steps; ++step)
        args += " mousemove" + at(x0 + (x1 - x0) * step / steps, y0 + (y1 - y0) * step / steps) + " sleep 0.05";
    return xdo(args + " sleep 0.2 mousemove" + at(x1, y1) + " sleep 0.2 mouseup 1");
}

namespace {

// The processor time, in clock ticks, process `pid` has used; -1 when it cannot be read.
long long processorTicks(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // The name in parentheses may hold spaces: the fields are counted after it.
    const std::size_t close = text.rfind(')');
    // A process that is gone has no stat file; the text is then empty and ends here.
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(text.substr(close + 1));
    std::string field;
    long long user = 0, system = 0;
    // State is the first field after the name; user and system time are the 12th and 13th.
    for (int i = 1; i <= 13 && fields >> field; ++i) {
        if (i == 12)
            user = std::atoll(field.c_str());
        else if (i == 13)
            system = std::atoll(field.c_str());
    }
    // A line with fewer than 13 fields leaves the stream failed and gives -1 instead of a partial
    // sum.
    return fields ? user + system : -1;
}

}  // namespace

std::optional<int> waitForExitWhileWorking(Program& p) {
    // The same value processorTicks gives for an unreadable process, so a failed first reading
    // does not count as progress.
    long long seen = -1;
    auto lastProgress = std::chrono::steady_clock::now();
    for (;;) {
        if (const std::optional<int> rc = waitForExit(p, std::chrono::seconds(1)))
            return rc;
        const long long ticks = processorTicks(p.pid);
        const auto now = std::chrono::steady_clock::now();
        if (ticks != seen) {
            seen = ticks;
            lastProgress = now;
        } else if (now - lastProgress > kStatePatience) {
            return std::nullopt;
        }
    }
}

std::optional<int> closeAnswering(Program& p, const std::string& answer) {
    std::optional<int> rc;
    if (xdo("key alt+F4") == 0) {
        // The question comes once the program has seen the close; a key sent
        // before it only reaches the main window, so it is sent again until
        // the program has gone.
        for (auto end = std::chrono::steady_clock::now() + kStatePatience;
             !rc && std::chrono::steady_clock::now() < end;) {
            // This wait also spaces the answers: one key goes out about every 300 ms while the
            // program still runs.
            rc = waitForExit(p, std::chrono::milliseconds(300));
            if (!rc)
                xdo("key " + answer);
        }
    }
    // Reached on every path, also when Alt+F4 could not be sent and `rc` is still empty.
    stop(p);
    return rc;
}

}  // namespace host::testing
