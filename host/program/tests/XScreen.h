// The private X server's screen as the program tests look at it: single
// pixels of the root window, the whole screen saved as a PNG, a wait for
// something to show, and xdotool for the mouse and the keys.
#pragma once

#include "ProgramRun.h"
#include "state_patience.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// Xlib's display, declared here so that the tests need not take in Xlib's
// macros beside the platform's own headers.
struct _XDisplay;

namespace host::testing {

class XScreen {
public:
    // Opens the display DISPLAY names; open() tells whether that worked.
    XScreen();
    ~XScreen();
    XScreen(const XScreen&) = delete;
    XScreen& operator=(const XScreen&) = delete;

    bool open() const { return dpy_ != nullptr; }
    // The open display, for the X calls a test makes itself (cursor images).
    _XDisplay* display() const { return dpy_; }
    // The root window's pixel as 0xRRGGBB; 0 when it cannot be read.
    uint32_t pixel(int x, int y) const;
    // The whole screen; empty when it cannot be read.
    Picture grab() const;
    // Writes the screen as LH_SCREENSHOT_DIR/name (a failed write fails the test).
    void screenshot(const std::string& name) const;

private:
    _XDisplay* dpy_ = nullptr;
};

// How long a test waits for a state of the program.
using lh::testing::kStatePatience;

// Polls `done` until it holds, for kStatePatience at most; whether it held.
bool waitFor(const std::function<bool()>& done);
// Sends `send` and polls `came` for `each`; while the state has not come, sends
// again, for kStatePatience in all. For an input a busy program may not answer
// (a right click whose menu never opens, a click on a thumbnail not yet ready
// for it) and which does no harm when it arrives again after its state came.
// Whether the state came.
bool sendUntil(const std::function<int()>& send, const std::function<bool()>& came, std::chrono::milliseconds each);
// A shown X window's place on the screen, found by its title (an xdotool name
// pattern, e.g. "^Please wait"); width 0 when no such window is shown.
struct WindowPlace {
    int x = 0, y = 0, width = 0, height = 0;
    bool shown() const { return width > 0 && height > 0; }
};
WindowPlace shownWindow(const std::string& title);
// Runs "xdotool ARGS"; its exit status.
int xdo(const std::string& args);
// Drags with the left button from (x0, y0) to (x1, y1) in `steps` even moves,
// with pauses that let a busy program see the press, each move and the last
// position before the release; xdotool's exit status.
int xdoDrag(int x0, int y0, int x1, int y1, int steps);
// Waits for a program that ends by itself (a scripted headless run) for as
// long as it keeps using processor time: a loaded machine slows such a run
// without bound. Its exit status; empty after kStatePatience without any
// progress, the program then still running.
std::optional<int> waitForExitWhileWorking(Program& p);
// Closes the program as a person does, with Alt+F4, and answers whatever it
// asks on the way out (a save question) with the key `answer` ("n", "y")
// until it ends. Its exit status; empty when it was still running after
// kStatePatience, and is then killed.
std::optional<int> closeAnswering(Program& p, const std::string& answer);

}  // namespace host::testing
