// Tests that need an X server run themselves again in a child process under
// xvfb-run, which gives the child a private Xvfb server of its own.
//
//   TEST(X11Display, Something) {
//       LH_RUN_UNDER_XVFB();   // skips when xvfb-run is missing
//       ... the test, now with DISPLAY naming the private server ...
//   }
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace lh::testing {

enum class XvfbRun {
    InChild,   // this process is the child: run the test
    Done,      // the child ran the test; its result has been reported
    Missing,   // xvfb-run is not installed
};

// Screen of the private server.
inline constexpr int kXvfbWidth = 1024;
inline constexpr int kXvfbHeight = 768;

// The private server's screen, and whether the child starts a window manager.
struct XvfbScreen {
    int width = kXvfbWidth;
    int height = kXvfbHeight;
    int depth = 24;
    const char* extraOptions = "";  // more options of the server, e.g. "-extension Composite"
};

XvfbRun runUnderXvfb(const XvfbScreen& screen = XvfbScreen{});
// In the child: starts openbox on the private server and waits until it
// manages the screen. False when openbox is missing or does not come up.
bool startWindowManager();
// True when the program is on PATH.
bool haveProgram(const char* name);
// Runs a command line through the shell; its exit status.
int runCommand(const std::string& commandLine);

}  // namespace lh::testing

#define LH_RUN_UNDER_XVFB(...)                                                     \
    do {                                                                           \
        switch (::lh::testing::runUnderXvfb(__VA_ARGS__)) {                        \
        case ::lh::testing::XvfbRun::InChild: break;                               \
        case ::lh::testing::XvfbRun::Missing: GTEST_SKIP() << "xvfb-run is missing"; \
        case ::lh::testing::XvfbRun::Done: return;                                 \
        }                                                                          \
    } while (0)
