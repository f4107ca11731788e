// The create module's effects in the program: a scripted pick of effect 110
// at 50 on a photo (headless screenshot of the effects panel, its album and
// the photo), the progress dialog with the worker held at 40 %, and on X11
// a pick, a slider drag and Apply by mouse, undone with one Undo.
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

// A photo of colour bands with no white in it.
fs::path writePhoto(const char* name) {
    return create_program::writePhoto("effects_photos", name, [](int x, int y) {
        const uint8_t r = uint8_t(200 - x * 100 / 800), g = uint8_t(40 + y * 150 / 600), b = uint8_t(60 + x * 120 / 800);
        return uint32_t(r) << 16 | uint32_t(g) << 8 | b;
    });
}

bool white(uint32_t p) { return (p & 0xF0F0F0) == 0xF0F0F0; }

int whitePixels(const Picture& pic) {
    int n = 0;
    for (uint32_t p : pic.pixels)
        n += white(p) ? 1 : 0;
    return n;
}

// Pixels that are white in `shot` but not in `plain`: what the effect made
// white, whatever else of the window is light in both.
int newlyWhite(const Picture& shot, const Picture& plain) {
    int n = 0;
    for (size_t i = 0; i < shot.pixels.size() && i < plain.pixels.size(); ++i)
        n += white(shot.pixels[i]) && !white(plain.pixels[i]) ? 1 : 0;
    return n;
}

Picture runHeadless(const fs::path& photo, const std::string& shot, const std::string& script, const char* log) {
    return create_program::screenshotRun(photo, shot, "LH_TEST_CREATE_EFFECT", script, log);
}

TEST(EffectsProgram, ThePanelAndAlbumShowOverThePhotoWithEffect110) {
    const fs::path photo = writePhoto("bands.png");
    const std::string dir = LH_SCREENSHOT_DIR;
    Picture plain = runHeadless(photo, dir + "/create_effects_before.png", "", "effects_plain.log");
    Picture shot = runHeadless(photo, dir + "/create_effects.png", "110,50", "effects_110.log");
    ASSERT_EQ(shot.width, 1280);
    ASSERT_EQ(plain.width, 1280);
    fs::remove(dir + "/create_effects_before.png");
    // Pointillism leaves white paper between its dots: the photo had none.
    EXPECT_GT(newlyWhite(shot, plain), 20000);
}

TEST(EffectsProgram, TheProgressDialogShowsAWorkerHeldAtForty) {
    const fs::path photo = writePhoto("bands_progress.png");
    const std::string dir = LH_SCREENSHOT_DIR;
    const std::string held = dir + "/create_effect_progress.png";
    fs::remove(held);
    Picture after = runHeadless(photo, dir + "/create_effect_after.png", "110,50,40," + held, "effects_held.log");
    Picture during = readPng(held);
    ASSERT_EQ(during.width, 1280) << "the screenshot was taken while the dialog was up";
    ASSERT_EQ(after.width, 1280);
    // While held the photo is not changed yet; afterwards it is.
    EXPECT_GT(whitePixels(after), whitePixels(during) + 20000);
}

bool near(uint32_t p, uint32_t q, int tolerance) {
    for (int s = 0; s <= 16; s += 8)
        if (std::abs(int(p >> s & 0xFF) - int(q >> s & 0xFF)) > tolerance)
            return false;
    return true;
}

// On X11: Effects in the option list, the third thumbnail, a drag of the
// intensity slider and Apply by mouse; the toolbar's Undo brings the photo back.
TEST(EffectsProgram, APickADragAndApplyChangeThePhotoAndOneUndoBringsItBackOnX11) {
    LH_RUN_UNDER_XVFB();
    if (!lh::testing::haveProgram("xdotool"))
        GTEST_SKIP() << "xdotool is missing";
    const fs::path photo = writePhoto("bands_x11.png");
    XScreen screen;
    ASSERT_TRUE(screen.open());
    const int w = lh::testing::kXvfbWidth, h = lh::testing::kXvfbHeight;
    // Places relative to the main window's top-left corner (the window centred).
    const int ox = (w - std::min(host::kDefaultWidth, w)) / 2, oy = (h - std::min(host::kDefaultHeight, h)) / 2;
    auto at = [&](int x, int y) { return std::to_string(ox + x) + " " + std::to_string(oy + y); };
    auto click = [&](int x, int y) { return xdo("mousemove " + at(x, y) + " click 1"); };
    const int px = 278, py = 256;  // a point of the photo on the canvas
    auto photoPixel = [&] { return screen.pixel(ox + px, oy + py); };

    Program p = start({"--module", "10", photo.string()}, {{"LH_DISPLAY", ""}},
                      (sandbox() / "effects_x11.log").string());
    // The photo's own colour at that point (its bands hold no grey).
    ASSERT_TRUE(waitFor([&] {
        const uint32_t v = photoPixel();
        const int r = v >> 16 & 0xFF, g = v >> 8 & 0xFF, b = v & 0xFF;
        return std::max({r, g, b}) - std::min({r, g, b}) > 40;
    })) << readFile(p.outputFile);
    const uint32_t original = photoPixel();
    screen.screenshot("create_effects_x11_before.png");

    ASSERT_EQ(click(810, 183), 0);  // "Effects"
    ASSERT_EQ(xdo("sleep 0.5"), 0);
    ASSERT_EQ(click(832, 364), 0);  // the third effect of the album (103: its level darkens everywhere)
    ASSERT_TRUE(waitFor([&] { return !near(photoPixel(), original, 12); })) << readFile(p.outputFile);
    const uint32_t atFifty = photoPixel();
    screen.screenshot("create_effects_x11_picked.png");

    // The intensity slider's thumb dragged to the right: one preview at the end.
    ASSERT_EQ(xdoDrag(ox + 887, oy + 431, ox + 887 + 60, oy + 431, 5), 0);
    EXPECT_TRUE(waitFor([&] { return !near(photoPixel(), atFifty, 2); })) << "the new level shows";
    ASSERT_EQ(click(887, 482), 0);  // Apply
    ASSERT_EQ(xdo("sleep 0.5"), 0);
    const uint32_t applied = photoPixel();
    EXPECT_FALSE(near(applied, original, 12));
    screen.screenshot("create_effects_x11_applied.png");

    ASSERT_EQ(click(234, 94), 0);  // the toolbar's Undo
    EXPECT_TRUE(waitFor([&] { return near(photoPixel(), original, 4); })) << "one undo brings the photo back";
    screen.screenshot("create_effects_x11_undone.png");
    stop(p);
}

}  // namespace
