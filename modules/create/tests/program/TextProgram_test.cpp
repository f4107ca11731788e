// Text in the program: a scripted session types a word on a photo, fills it
// with a gradient and gives it a shadow (headless screenshots of the photo
// with the text panel, and of the text effect dialog's shadow tab), and on
// X11 a word typed with xdotool shows at the canvas centre and the Bold
// check box makes it heavier.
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

// A photo of blue-grey bands: nothing in it is yellow or red.
fs::path writePhoto(const char* name) {
    return create_program::writePhoto("text_photos", name, [](int x, int y) {
        const uint8_t r = uint8_t(70 + x * 40 / 800), g = uint8_t(110 + y * 50 / 600), b = uint8_t(150 + x * 60 / 800);
        return uint32_t(r) << 16 | uint32_t(g) << 8 | b;
    });
}

// The text's colours: the panel's yellow, and the gradient's red to yellow.
bool yellow(uint32_t p) {
    const int r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
    return r > 220 && g > 200 && b < 80;
}
bool warm(uint32_t p) {
    const int r = p >> 16 & 0xFF, b = p & 0xFF;
    return r > 200 && b < 80;
}

int count(const Picture& pic, bool (*test)(uint32_t), int x0 = 0, int y0 = 0, int x1 = -1, int y1 = -1) {
    if (x1 < 0)
        x1 = pic.width;
    if (y1 < 0)
        y1 = pic.height;
    int n = 0;
    for (int y = std::max(0, y0); y < std::min(y1, pic.height); ++y)
        for (int x = std::max(0, x0); x < std::min(x1, pic.width); ++x)
            n += test(pic.at(x, y)) ? 1 : 0;
    return n;
}

Picture runHeadless(const fs::path& photo, const std::string& shot, const std::string& script, const char* log) {
    return create_program::screenshotRun(photo, shot, "LH_TEST_CREATE_TEXT", script, log);
}

TEST(TextProgram, AFilledShadowedWordAndTheDialogsShadowTab) {
    const fs::path photo = writePhoto("bands.png");
    const std::string dir = LH_SCREENSHOT_DIR;
    const std::string dialogShot = dir + "/create_text_effect.png";
    fs::remove(dialogShot);
    Picture plain = runHeadless(photo, dir + "/create_text_before.png", "", "text_plain.log");
    Picture shot = runHeadless(photo, dir + "/create_text.png", "Lumen," + dialogShot, "text_script.log");
    ASSERT_EQ(shot.width, 1280);
    ASSERT_EQ(plain.width, 1280);
    fs::remove(dir + "/create_text_before.png");
    // The word in its warm gradient shows on the photo.
    EXPECT_GT(count(shot, warm), count(plain, warm) + 300);
    Picture dialog = readPng(dialogShot);
    EXPECT_EQ(dialog.width, 1280) << "the dialog's screenshot was written";
}

// On X11: "Text" in the option list, a word typed into the text box, then
// the Bold check box.
TEST(TextProgram, ATypedWordShowsAtTheCanvasCentreAndBoldThickensItOnX11) {
    LH_RUN_UNDER_XVFB();
    if (!lh::testing::haveProgram("xdotool"))
        GTEST_SKIP() << "xdotool is missing";
    const fs::path photo = writePhoto("bands_x11.png");
    XScreen screen;
    ASSERT_TRUE(screen.open());
    const int w = lh::testing::kXvfbWidth, h = lh::testing::kXvfbHeight;
    const int ox = (w - std::min(host::kDefaultWidth, w)) / 2, oy = (h - std::min(host::kDefaultHeight, h)) / 2;
    auto at = [&](int x, int y) { return std::to_string(ox + x) + " " + std::to_string(oy + y); };
    auto click = [&](int x, int y) { return xdo("mousemove " + at(x, y) + " click 1"); };
    const int px = 278, py = 256;  // a point of the photo on the canvas
    // The photo's centre on the canvas, where new text starts, and the area
    // right of and below it.
    const int cx = 332, cy = 272;
    auto textPixels = [&] {
        return count(screen.grab(), yellow, ox + cx - 20, oy + cy - 20, ox + cx + 220, oy + cy + 80);
    };

    Program p = start({"--module", "10", photo.string()}, {{"LH_DISPLAY", ""}},
                      (sandbox() / "text_x11.log").string());
    ASSERT_TRUE(waitFor([&] {
        const uint32_t v = screen.pixel(ox + px, oy + py);
        return (v & 0xFF) > 130 && (v >> 16 & 0xFF) < 120;  // the photo's blue-grey
    })) << readFile(p.outputFile);
    const int before = textPixels();

    ASSERT_EQ(click(810, 227), 0);  // "Text"
    ASSERT_EQ(xdo("sleep 0.5"), 0);
    ASSERT_EQ(xdo("type --delay 60 Hello"), 0);
    ASSERT_TRUE(waitFor([&] { return textPixels() > before + 40; })) << "the word shows at the centre";
    ASSERT_EQ(xdo("sleep 0.3"), 0);
    const int regular = textPixels();
    screen.screenshot("create_text_x11_typed.png");

    ASSERT_EQ(click(887, 327), 0);  // "border": bold
    EXPECT_TRUE(waitFor([&] { return textPixels() > regular + regular / 8; })) << "bold strokes are heavier";
    screen.screenshot("create_text_x11_bold.png");
    stop(p);
}

}  // namespace
