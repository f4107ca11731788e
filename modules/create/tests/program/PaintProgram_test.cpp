// The create module's paint tools in the program: a scripted session paints a
// stroke of each brush kind, a line and a fill over a photo (headless
// screenshot with the paint panel's brush options), and on X11 the brush
// drags a stroke across the canvas by mouse, which Ctrl+Z takes away.
#include "CreateProgram.h"
#include "MainWindow.h"
#include "ProgramRun.h"
#include "XScreen.h"
#include "XvfbRun.h"
#include "win32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace host::testing;

// A photo of soft grey-green bands: nothing in it is strongly red.
fs::path writePhoto(const char* name) {
    return create_program::writePhoto("paint_photos", name, [](int x, int y) {
        const uint8_t r = uint8_t(100 + x * 40 / 800), g = uint8_t(140 + y * 60 / 600), b = uint8_t(110 + x * 60 / 800);
        return uint32_t(r) << 16 | uint32_t(g) << 8 | b;
    });
}

bool reddish(uint32_t p) {
    const int r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
    return r > 180 && g < 90 && b < 90;
}

int count(const Picture& pic, bool (*test)(uint32_t)) {
    int n = 0;
    for (uint32_t p : pic.pixels)
        n += test(p) ? 1 : 0;
    return n;
}

Picture runHeadless(const fs::path& photo, const std::string& shot, bool script, const char* log) {
    return create_program::screenshotRun(photo, shot, "LH_TEST_CREATE_PAINT", script ? "1" : "", log);
}

TEST(PaintProgram, StrokesALineAndAFillShowOnThePhoto) {
    const fs::path photo = writePhoto("soft.png");
    const std::string dir = LH_SCREENSHOT_DIR;
    Picture plain = runHeadless(photo, dir + "/create_paint_before.png", false, "paint_plain.log");
    Picture shot = runHeadless(photo, dir + "/create_paint.png", true, "paint_script.log");
    ASSERT_EQ(shot.width, 1280);
    ASSERT_EQ(plain.width, 1280);
    fs::remove(dir + "/create_paint_before.png");
    // The red brush strokes and a changed picture beyond them.
    EXPECT_GT(count(shot, reddish), count(plain, reddish) + 500);
    int changed = 0;
    for (size_t i = 0; i < shot.pixels.size() && i < plain.pixels.size(); ++i)
        changed += shot.pixels[i] != plain.pixels[i] ? 1 : 0;
    EXPECT_GT(changed, 20000);
}

bool near(uint32_t p, uint32_t q, int tolerance) {
    for (int s = 0; s <= 16; s += 8)
        if (std::abs(int(p >> s & 0xFF) - int(q >> s & 0xFF)) > tolerance)
            return false;
    return true;
}

// On X11: the paint panel's Brush radio, a drag across the canvas (mouse
// down, moves, up) paints in the panel's colour (red at opacity 100 of 255);
// Ctrl+Z takes the stroke away.
TEST(PaintProgram, ABrushStrokeByMouseShowsAndCtrlZRemovesItOnX11) {
    LH_RUN_UNDER_XVFB();
    if (!lh::testing::haveProgram("xdotool"))
        GTEST_SKIP() << "xdotool is missing";
    const fs::path photo = writePhoto("soft_x11.png");
    XScreen screen;
    ASSERT_TRUE(screen.open());
    const int w = lh::testing::kXvfbWidth, h = lh::testing::kXvfbHeight;
    const int ox = (w - std::min(host::kDefaultWidth, w)) / 2, oy = (h - std::min(host::kDefaultHeight, h)) / 2;
    auto at = [&](int x, int y) { return std::to_string(ox + x) + " " + std::to_string(oy + y); };
    const int px = 278, py = 256;  // a point of the photo on the canvas
    auto photoPixel = [&] { return screen.pixel(ox + px, oy + py); };

    Program p = start({"--module", "10", photo.string()}, {{"LH_DISPLAY", ""}},
                      (sandbox() / "paint_x11.log").string());
    ASSERT_TRUE(waitFor([&] {
        const uint32_t v = photoPixel();
        return (v >> 8 & 0xFF) > 130 && (v >> 16 & 0xFF) < 140;  // the photo's green-grey
    })) << readFile(p.outputFile);
    const uint32_t original = photoPixel();

    ASSERT_EQ(xdo("mousemove " + at(887, 275) + " click 1"), 0);  // the paint panel's Brush
    ASSERT_EQ(xdo("sleep 0.3"), 0);
    ASSERT_EQ(xdoDrag(ox + px - 80, oy + py, ox + px + 80, oy + py, 8), 0);
    EXPECT_TRUE(waitFor([&] {
        const uint32_t v = photoPixel();
        return int(v >> 16 & 0xFF) > int(original >> 16 & 0xFF) + 40 && (v >> 8 & 0xFF) < (original >> 8 & 0xFF);
    })) << "the stroke shows in red";
    screen.screenshot("create_paint_x11_stroke.png");

    ASSERT_EQ(xdo("key ctrl+z"), 0);
    EXPECT_TRUE(waitFor([&] { return near(photoPixel(), original, 4); })) << "Ctrl+Z takes the stroke away";
    screen.screenshot("create_paint_x11_undone.png");
    stop(p);
}

}  // namespace
