// The capture layer's test program on X11: the synthetic source's video
// window runs, the property frame stands over it, and moving the brightness
// slider with the mouse changes the frames behind the frame.
#include "ProgramRun.h"
#include "XScreen.h"
#include "XvfbRun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>

using namespace host::testing;

namespace {

struct Box {
    long left = 0, top = 0, right = 0, bottom = 0;
};

// The rectangle the program printed after `what`, once it has printed it.
bool printed(const std::string& output, const std::string& what, Box& out) {
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line))
        if (std::sscanf(line.c_str(), (what + " %ld %ld %ld %ld").c_str(), &out.left, &out.top, &out.right,
                        &out.bottom) == 4)
            return true;
    return false;
}

// A grey of the ramp: the three channels alike.
int greyOf(uint32_t rgb) {
    const int r = int(rgb >> 16 & 0xFF), g = int(rgb >> 8 & 0xFF), b = int(rgb & 0xFF);
    return r == g && g == b ? r : -1;
}

}  // namespace

TEST(CaptureWindowX11, BrightnessSliderChangesTheFramesBehindTheFrame) {
    LH_RUN_UNDER_XVFB();
    if (!lh::testing::haveProgram("xdotool"))
        GTEST_SKIP() << "xdotool is missing";
    const std::string log = (sandbox() / "capture_window.log").string();
    Program p = start({}, {{"LH_DISPLAY", ""}}, log);
    Box video, slider;
    ASSERT_TRUE(waitFor([&] { return printed(readFile(log), "video", video) && printed(readFile(log), "slider", slider); }))
        << readFile(log);

    XScreen screen;
    ASSERT_TRUE(screen.open());
    // The grey ramp's dark left end, low in the picture where the frame does not cover it.
    const int x = int(video.left) + 5, y = int(video.bottom) - 5;
    ASSERT_TRUE(waitFor([&] {
        const int g = greyOf(screen.pixel(x, y));
        return g >= 0 && g < 16;
    })) << std::hex << screen.pixel(x, y);

    // Clicks in the slider's trough right of its thumb step the brightness up (apart, so that no
    // two make a double click).
    const int sx = int(slider.right) - 24, sy = int(slider.top + slider.bottom) / 2;
    ASSERT_EQ(xdo("mousemove " + std::to_string(sx) + " " + std::to_string(sy) + " click --repeat 3 --delay 600 1"), 0);
    EXPECT_TRUE(waitFor([&] { return greyOf(screen.pixel(x, y)) >= 40; })) << std::hex << screen.pixel(x, y);
    screen.screenshot("platform_capture_properties.png");

    // Escape cancels the frame, which ends the program.
    ASSERT_EQ(xdo("key Escape"), 0);
    const auto status = waitForExit(p, std::chrono::seconds(30));
    if (!status)
        stop(p);
    EXPECT_EQ(status, 0) << readFile(log);
}
