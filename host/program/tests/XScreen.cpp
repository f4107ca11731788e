#include "XScreen.h"

#include "XvfbRun.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <filesystem>

namespace host::testing {

XScreen::XScreen() : dpy_(XOpenDisplay(nullptr)) {}

XScreen::~XScreen() {
    if (dpy_)
        XCloseDisplay(dpy_);
}

uint32_t XScreen::pixel(int x, int y) const {
    XImage* img = XGetImage(dpy_, DefaultRootWindow(dpy_), x, y, 1, 1, AllPlanes, ZPixmap);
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

bool waitFor(const std::function<bool()>& done) {
    for (auto end = std::chrono::steady_clock::now() + kStatePatience; std::chrono::steady_clock::now() < end;)
        if (done())
            return true;
    return false;
}

int xdo(const std::string& args) { return lh::testing::runCommand("xdotool " + args); }

int xdoDrag(int x0, int y0, int x1, int y1, int steps) {
    auto at = [](int x, int y) { return " " + std::to_string(x) + " " + std::to_string(y); };
    std::string args = "mousemove" + at(x0, y0) + " sleep 0.2 mousedown 1 sleep 0.2";
    for (int step = 1; step <= steps; ++step)
        args += " mousemove" + at(x0 + (x1 - x0) * step / steps, y0 + (y1 - y0) * step / steps) + " sleep 0.05";
    return xdo(args + " sleep 0.2 mousemove" + at(x1, y1) + " sleep 0.2 mouseup 1");
}

std::optional<int> closeAnswering(Program& p, const std::string& answer) {
    std::optional<int> rc;
    if (xdo("key alt+F4") == 0) {
        // The question comes once the program has seen the close; a key sent
        // before it only reaches the main window, so it is sent again until
        // the program has gone.
        for (auto end = std::chrono::steady_clock::now() + kStatePatience;
             !rc && std::chrono::steady_clock::now() < end;) {
            rc = waitForExit(p, std::chrono::milliseconds(300));
            if (!rc)
                xdo("key " + answer);
        }
    }
    stop(p);
    return rc;
}

}  // namespace host::testing
