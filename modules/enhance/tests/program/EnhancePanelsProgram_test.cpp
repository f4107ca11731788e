// The enhance option panels in the running program: each tone and resize
// panel open over a photo (headless screenshots), and on a private X server
// the brightness slider dragged with the pointer and applied.
#include "MainWindow.h"
#include "PanelScriptLog.h"
#include "ProgramRun.h"
#include "XScreen.h"
#include "XvfbRun.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace host::testing;
using enhance_program::reported;
using Clock = std::chrono::steady_clock;
// Limits each wait for a program exit, a log line or a screen change. The polling loops return as
// soon as their condition holds, so the long limit costs time only when a test fails.
constexpr auto kPatience = std::chrono::seconds(120);

// From the main window's top-left corner: the work area; the module's window
// starts right of the docked mini browser.
constexpr int kWorkLeft = 6, kWorkTop = 70, kModuleLeft = 116;

// The offset of the main window when centred on the screen. The min keeps it at 0 on a screen
// smaller than the default window size, where a plain difference would go negative.
POINT mainOrigin(int screenWidth, int screenHeight) {
    return POINT{(screenWidth - std::min(host::kDefaultWidth, screenWidth)) / 2,
                 (screenHeight - std::min(host::kDefaultHeight, screenHeight)) / 2};
}

// A mid-grey photo with a darker band, so that brightening shows everywhere.
Picture greyPhoto(int w, int h) {
    Picture pic;
    pic.width = w;
    pic.height = h;
    // The upper half has green 0x70 = 112 and the lower 0x50 = 80, so an untouched view averages
    // between the two, 96 when both halves weigh the same.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pic.pixels.push_back(y < h / 2 ? 0x707070 : 0x505050);
    return pic;
}

// The mean of the green channel over a rectangle.
double meanGreen(const Picture& pic, RECT r) {
    double sum = 0;
    int n = 0;
    // Every second pixel in both directions is sampled, and the rectangle is clipped to the
    // picture. With nothing left to sample, the result is 0 instead of a division by zero.
    for (int y = std::max<LONG>(0, r.top); y < std::min<LONG>(pic.height, r.bottom); y += 2)
        for (int x = std::max<LONG>(0, r.left); x < std::min<LONG>(pic.width, r.right); x += 2) {
            sum += (pic.at(x, y) >> 8) & 0xFF;
            ++n;
        }
    return n ? sum / n : 0;
}

// One run of the panel test: `name` goes into the screenshot and log names and keys the measured
// brightness, `script` is handed over in LH_TEST_ENHANCE_PANEL.
struct Shot {
    const char* name;
    const char* script;
};

}  // namespace

TEST(EnhancePanelsProgram, EachPanelShowsOverThePhotoAndBrightnessBrightensIt) {
    fs::create_directories(LH_SCREENSHOT_DIR);
    const fs::path folder = sandbox() / "enhance_panels";
    fs::create_directories(folder);
    ASSERT_TRUE(writePng((folder / "grey.png").string(), greyPhoto(400, 300)));
    const Shot shots[] = {
        {"autoenhance", "2"},           {"brightcontrast", "4,scr_op_brightness,85"},
        {"colorbalance", "5,scr_op_hue,70"}, {"focus", "6,scr_op_blur,40"},
        {"resize", "7"},
    };
    std::map<std::string, double> brightness;
    for (const Shot& s : shots) {
        const std::string shot = std::string(LH_SCREENSHOT_DIR) + "/enhance_panel_" + s.name + ".png";
        // A picture left by an earlier run must not pass for this one's.
        fs::remove(shot);
        Program p = start({"--headless", "--module", "2", (folder / "grey.png").string(), "--screenshot", shot},
                          {{"LH_SCREEN", "1280x1024"}, {"LH_TEST_ENHANCE_PANEL", s.script}},
                          (sandbox() / (std::string("enhance_panel_") + s.name + ".log")).string());
        EXPECT_EQ(waitForExit(p, kPatience), 0) << readFile(p.outputFile);
        stop(p);
        const Picture pic = readPng(shot);
        ASSERT_EQ(pic.width, 1280) << s.name << readFile(p.outputFile);
        const POINT o = mainOrigin(1280, 1024);
        const int left = o.x + kWorkLeft + kModuleLeft, top = o.y + kWorkTop;
        // The same rectangle is measured in each run, so the means can be compared between panels.
        brightness[s.name] = meanGreen(pic, RECT{left + 40, top + 80, left + 380, top + 330});
        EXPECT_NE(readFile(p.outputFile).find("enhance panel script: apply"), std::string::npos)
            << s.name << " panel shown with its apply button\n" << readFile(p.outputFile);
    }
    // The autoenhance run, whose script sets no slider, serves as the baseline for the same photo.
    EXPECT_GT(brightness["brightcontrast"], brightness["autoenhance"] + 20) << "the brightness preview shows";
}


TEST(EnhancePanelsProgram, DraggingTheBrightnessSliderBrightensAndApplyLeavesOneStepOnX11) {
    LH_RUN_UNDER_XVFB();
    if (!lh::testing::haveProgram("xdotool"))
        GTEST_SKIP() << "xdotool is missing";
    const fs::path folder = sandbox() / "enhance_panels_x11";
    fs::create_directories(folder);
    ASSERT_TRUE(writePng((folder / "grey.png").string(), greyPhoto(400, 300)));
    XScreen xs;
    ASSERT_TRUE(xs.open());
    const int w = lh::testing::kXvfbWidth, h = lh::testing::kXvfbHeight;
    auto grab = [&] { return xs.grab(); };
    const POINT o = mainOrigin(w, h);
    const int left = o.x + kWorkLeft + kModuleLeft, top = o.y + kWorkTop;
    const RECT photo = {left + 40, top + 80, left + 380, top + 330};
    // Polls the screen until `done` accepts the mean. Empty grabs are skipped, and `*mean` keeps
    // the last measured value even on a timeout, so the failure messages can print it.
    auto waitForMean = [&](auto done, double* mean) {
        for (auto end = Clock::now() + kPatience; Clock::now() < end;) {
            const Picture s = grab();
            if (!s.pixels.empty() && done(*mean = meanGreen(s, photo)))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    };
    auto xdo = [](const std::string& args) { return lh::testing::runCommand("xdotool " + args); };
    auto save = [&](const char* name) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        EXPECT_TRUE(writePng(std::string(LH_SCREENSHOT_DIR) + "/" + name, grab()));
    };

    // Unlike "4,scr_op_brightness,85" in the headless test, this script names no slider value: the
    // brightening has to come from the pointer.
    Program p = start({(folder / "grey.png").string(), "--module", "2"},
                      {{"LH_DISPLAY", ""}, {"LH_TEST_ENHANCE_PANEL", "4"}},
                      (sandbox() / "enhance_panels_x11.log").string());
    RECT track{}, thumb{}, apply{};
    // The loop ends quietly on a timeout; the assertions after it report what is missing. The
    // rectangles are used directly as pointer positions below.
    for (auto end = Clock::now() + kPatience; Clock::now() < end && !reported(readFile(p.outputFile), "apply", &apply);)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_TRUE(reported(readFile(p.outputFile), "scr_op_brightness_track", &track)) << readFile(p.outputFile);
    ASSERT_TRUE(reported(readFile(p.outputFile), "scr_op_brightness_thumb", &thumb));
    ASSERT_TRUE(reported(readFile(p.outputFile), "apply", &apply));
    double before = 0;
    // The range takes in both greys of the photo, 80 and 112, and any mix of them.
    ASSERT_TRUE(waitForMean([](double m) { return m > 60 && m < 120; }, &before)) << "the grey photo shows";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // Measured again after a pause, so that the baseline for all later comparisons is not taken
    // from a half-painted screen.
    before = meanGreen(grab(), photo);

    // The thumb dragged most of the way right, with pauses so the program sees the whole drag.
    const int y = (thumb.top + thumb.bottom) / 2, x0 = (thumb.left + thumb.right) / 2;
    // Stops a tenth of the track short of its right end: a track from 100 to 300 gives 280.
    const int x1 = track.right - (track.right - track.left) / 10;
    ASSERT_EQ(xdo("mousemove " + std::to_string(x0) + " " + std::to_string(y)), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_EQ(xdo("mousedown 1"), 0);
    // Multiplying before dividing makes the last step land exactly on x1: from 100 to 280 the
    // stops are 130, 160, 190, 220, 250 and 280.
    for (int step = 1; step <= 6; ++step) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        xdo("mousemove " + std::to_string(x0 + (x1 - x0) * step / 6) + " " + std::to_string(y));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_EQ(xdo("mouseup 1"), 0);
    double dragged = 0;
    EXPECT_TRUE(waitForMean([&](double m) { return m > before + 25; }, &dragged))
        << "brightened: " << before << " -> " << dragged << "\n" << readFile(p.outputFile);
    save("enhance_brightness_drag_x11.png");

    // Apply keeps the brightened photo; one undo brings the photo back as it was.
    ASSERT_EQ(xdo("mousemove " + std::to_string((apply.left + apply.right) / 2) + " " +
                  std::to_string((apply.top + apply.bottom) / 2) + " click 1"),
              0);
    // A fixed pause, because the drag has already brightened the view: polling for a bright mean
    // would succeed at once, before the click took effect.
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    double applied = meanGreen(grab(), photo);
    EXPECT_GT(applied, before + 25) << "applied";
    // The toolbar's undo button.
    ASSERT_EQ(xdo("mousemove " + std::to_string(left + 10 + 103) + " " + std::to_string(top + 4 + 22) + " click 1"), 0);
    double undone = 0;
    // Undo is clicked just once, so a mean within 6 of the baseline shows that the whole gain of
    // more than 25 went back in a single step.
    EXPECT_TRUE(waitForMean([&](double m) { return std::abs(m - before) < 6; }, &undone))
        << "one undo step: " << before << " -> " << undone;
    save("enhance_brightness_undone_x11.png");

    // The "n" answers a question the program may ask on closing.
    EXPECT_TRUE(closeAnswering(p, "n").has_value()) << readFile(p.outputFile);
}
