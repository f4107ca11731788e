// The create module's decorations in the program: headless screenshots of two
// clip arts over a photo with the clip-art panel, and of a layered frame
// kept with the frames panel; on X11 a clip art double-clicked in, a frame
// picked and applied by mouse, and one Undo taking the frame off again.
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

// A photo in soft greens and blues, with no red, white or brown in it.
fs::path writePhoto(const char* name) {
    return create_program::writePhoto("decor_photos", name, [](int x, int y) {
        const uint8_t r = uint8_t(40), g = uint8_t(120 + y * 60 / 600), b = uint8_t(150 + x * 60 / 800);
        return uint32_t(r) << 16 | uint32_t(g) << 8 | b;
    });
}

// Pixels of the wooden frame's browns.
int woody(const Picture& pic) {
    int n = 0;
    for (uint32_t p : pic.pixels) {
        const int r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
        n += r > 90 && r < 190 && g > 40 && g < r - 25 && b < 70 ? 1 : 0;
    }
    return n;
}

Picture runHeadless(const fs::path& photo, const std::string& shot, const std::string& script, const char* log) {
    return create_program::screenshotRun(photo, shot, "LH_TEST_CREATE_DECOR", script, log);
}

TEST(DecorProgram, TwoClipArtsShowOverThePhotoBesideTheClipArtPanel) {
    const fs::path photo = writePhoto("clipart_photo.png");
    const std::string dir = LH_SCREENSHOT_DIR;
    Picture plain = runHeadless(photo, dir + "/create_clipart_before.png", "", "clipart_plain.log");
    Picture shot = runHeadless(photo, dir + "/create_clipart.png", "clipart", "clipart.log");
    fs::remove(dir + "/create_clipart_before.png");
    ASSERT_EQ(shot.width, 1280);
    ASSERT_EQ(plain.width, 1280);
    // The sun's yellow and the flower's pink on the canvas (left of the
    // panels), where the photo had neither.
    auto warm = [](const Picture& pic) {
        int n = 0;
        for (int y = 0; y < pic.height; ++y)
            for (int x = 0; x < 900; ++x) {
                const uint32_t p = pic.pixels[size_t(y) * pic.width + x];
                const int r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
                n += (r > 230 && g > 170 && b < 90) || (r > 220 && g < 130 && b > 120) ? 1 : 0;
            }
        return n;
    };
    const int warmBefore = warm(plain);
    EXPECT_GT(warm(shot), warmBefore + 2000);
}

TEST(DecorProgram, ALayeredFrameKeptWithTheFramesPanel) {
    const fs::path photo = writePhoto("frame_photo.png");
    const std::string dir = LH_SCREENSHOT_DIR;
    Picture plain = runHeadless(photo, dir + "/create_frame_before.png", "", "frame_plain.log");
    Picture shot = runHeadless(photo, dir + "/create_frame.png", "frame", "frame.log");
    fs::remove(dir + "/create_frame_before.png");
    ASSERT_EQ(shot.width, 1280);
    EXPECT_GT(woody(shot), woody(plain) + 5000);
}

bool near(uint32_t p, uint32_t q, int tolerance) {
    for (int s = 0; s <= 16; s += 8)
        if (std::abs(int(p >> s & 0xFF) - int(q >> s & 0xFF)) > tolerance)
            return false;
    return true;
}

bool yellowish(uint32_t p) { return (p >> 16 & 0xFF) > 200 && (p >> 8 & 0xFF) > 150 && (p & 0xFF) < 110; }
bool brownish(uint32_t p) {
    const int r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
    return r > 90 && g < r - 20 && b < 80;
}

// On X11: "Clip Art" in the option list, a double click on the sun (it lands
// in the middle of the photo); "Frames", the wooden frame and Apply; then
// Ctrl+Z takes the frame off again.
TEST(DecorProgram, ClipArtAndAFrameByMouseAndOneCtrlZOnX11) {
    LH_RUN_UNDER_XVFB();
    if (!lh::testing::haveProgram("xdotool"))
        GTEST_SKIP() << "xdotool is missing";
    const fs::path photo = writePhoto("decor_x11.png");
    XScreen screen;
    ASSERT_TRUE(screen.open());
    const int w = lh::testing::kXvfbWidth, h = lh::testing::kXvfbHeight;
    const int ox = (w - std::min(host::kDefaultWidth, w)) / 2, oy = (h - std::min(host::kDefaultHeight, h)) / 2;
    auto at = [&](int x, int y) { return std::to_string(ox + x) + " " + std::to_string(oy + y); };
    auto click = [&](int x, int y) { return xdo("mousemove " + at(x, y) + " click 1"); };
    auto pixel = [&](int x, int y) { return screen.pixel(ox + x, oy + y); };
    const int cx = 331, cy = 272;  // the middle of the photo on the canvas
    const int fx = 153, fy = 141;  // near the photo's top-left corner: the frame's wood later

    Program p = start({"--module", "10", photo.string()}, {{"LH_DISPLAY", ""}}, (sandbox() / "decor_x11.log").string());
    ASSERT_TRUE(waitFor([&] {
        const uint32_t v = pixel(cx, cy);
        return (v & 0xFF) > 140 && (v >> 16 & 0xFF) < 80;
    })) << readFile(p.outputFile);
    const uint32_t corner = pixel(fx, fy);

    ASSERT_EQ(click(812, 205), 0);  // "Clip Art"
    ASSERT_EQ(xdo("sleep 0.5"), 0);
    ASSERT_EQ(xdo("mousemove " + at(832, 321) + " click --repeat 2 --delay 80 1"), 0);  // the sun
    EXPECT_TRUE(waitFor([&] { return yellowish(pixel(cx, cy)); })) << "the sun lands in the middle";
    screen.screenshot("create_clipart_x11.png");

    ASSERT_EQ(click(812, 161), 0);  // "Frames"
    ASSERT_EQ(xdo("sleep 0.5"), 0);
    ASSERT_EQ(click(832, 321), 0);  // the wooden frame
    EXPECT_TRUE(waitFor([&] { return brownish(pixel(fx, fy)); })) << "the frame is tried on the photo";
    ASSERT_EQ(click(887, 505), 0);  // Apply
    ASSERT_EQ(xdo("sleep 0.5"), 0);
    EXPECT_TRUE(brownish(pixel(fx, fy)));
    screen.screenshot("create_frame_x11.png");

    ASSERT_EQ(click(cx, cy), 0);  // the canvas takes the keys
    ASSERT_EQ(xdo("key ctrl+z"), 0);
    EXPECT_TRUE(waitFor([&] { return near(pixel(fx, fy), corner, 6); })) << "one Ctrl+Z takes the frame off";
    EXPECT_TRUE(yellowish(pixel(cx, cy))) << "the clip art stays";
    ASSERT_EQ(xdo("sleep 0.5"), 0);
    screen.screenshot("create_frame_x11_undone.png");
    stop(p);
}

}  // namespace
