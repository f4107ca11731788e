// The create module started with two photos: the first is fitted into the
// canvas of its main screen (headless screenshot).
#include "MainWindow.h"
#include "ProgramRun.h"
#include "XScreen.h"
#include "XvfbRun.h"
#include "orlo/OrloDLL.h"
#include "win32.h"

#include <gtest/gtest.h>

#include <png.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace host::testing;

void writePhoto(const fs::path& path, COLORREF colour, bool jpeg) {
    HGLOBAL dib = OrloDibNew(800, 600, 24, 2835, colour);
    ASSERT_TRUE(dib);
    const std::string w = windowsPath(path);
    ASSERT_NE(jpeg ? OrloDumpJpgFile(w.c_str(), dib, 90, 0) : OrloDumpPngFile(w.c_str(), dib, 0, 0), 0) << w;
    GlobalFree(dib);
}

bool near(uint32_t p, uint32_t q) {
    for (int s = 0; s <= 16; s += 8)
        if (std::abs(int(p >> s & 0xFF) - int(q >> s & 0xFF)) > 12)
            return false;
    return true;
}

TEST(CanvasProgram, TheCurrentPhotoIsFittedIntoTheCanvas) {
    const fs::path folder = sandbox() / "canvas_photos";
    fs::create_directories(folder);
    writePhoto(folder / "a.jpg", RGB(200, 40, 40), true);
    writePhoto(folder / "b.png", RGB(40, 40, 200), false);
    fs::create_directories(LH_SCREENSHOT_DIR);
    const std::string shot = std::string(LH_SCREENSHOT_DIR) + "/create_canvas.png";
    fs::remove(shot);
    // The last photo of the command line becomes current.
    Program p = start({"--headless", "--module", "10", "--screenshot", shot, (folder / "b.png").string(),
                       (folder / "a.jpg").string()},
                      {{"LH_SCREEN", "1280x1024"}}, (sandbox() / "create_canvas.log").string());
    EXPECT_EQ(waitForExit(p, std::chrono::seconds(30)), 0) << readFile(p.outputFile);
    stop(p);
    Picture pic = readPng(shot);
    ASSERT_EQ(pic.width, 1280) << readFile(p.outputFile);
    int red = 0, blue = 0;
    for (int y = 0; y < pic.height; y += 4)
        for (int x = 0; x < pic.width; x += 4) {
            red += near(pic.at(x, y), 0xC82828);
            blue += near(pic.at(x, y), 0x2828C8);
        }
    // a.jpg fitted (800 x 600 into the view) shows as a large red area; b.png is
    // not current: it shows only as its thumbnail in the strip.
    EXPECT_GT(red, 5000) << readFile(p.outputFile);
    EXPECT_GT(blue, 0);
    EXPECT_LT(blue, 800);
}

// On X11: a copy of a.jpg's layer pasted onto b.png, dragged by its move grip,
// and put back with Ctrl+Z; then the zoom keys.
TEST(CanvasProgram, APastedLayerMovesByItsGripAndUndoPutsItBackOnX11) {
    LH_RUN_UNDER_XVFB();
    if (!lh::testing::haveProgram("xdotool"))
        GTEST_SKIP() << "xdotool is missing";
    const fs::path folder = sandbox() / "canvas_x11";
    fs::create_directories(folder);
    writePhoto(folder / "a.jpg", RGB(200, 40, 40), true);
    writePhoto(folder / "b.png", RGB(40, 40, 200), false);
    XScreen screen;
    ASSERT_TRUE(screen.open());
    const int w = lh::testing::kXvfbWidth, h = lh::testing::kXvfbHeight;
    // The canvas's top-left corner: the main window centred, its work area, the
    // module window beside the docked mini browser (116), the "view" control.
    const int cx = (w - std::min(host::kDefaultWidth, w)) / 2 + 6 + 116 + 10;
    const int cy = (h - std::min(host::kDefaultHeight, h)) / 2 + 70 + 52;
    auto isRed = [&] { return near(screen.pixel(cx + 10, cy + 150), 0xC82828); };
    auto isBlue = [&] { return near(screen.pixel(cx + 10, cy + 150), 0x2828C8); };

    Program p = start({"--module", "10", (folder / "b.png").string(), (folder / "a.jpg").string()},
                      {{"LH_DISPLAY", ""}}, (sandbox() / "canvas_x11.log").string());
    ASSERT_TRUE(waitFor(isRed)) << readFile(p.outputFile);
    // The canvas takes the keys once it has been clicked.
    ASSERT_EQ(xdo("mousemove " + std::to_string(cx + 300) + " " + std::to_string(cy + 200) + " click 1"), 0);
    ASSERT_EQ(xdo("key ctrl+c"), 0);
    ASSERT_EQ(xdo("key Prior"), 0);  // the photo before the current one
    ASSERT_TRUE(waitFor(isBlue)) << readFile(p.outputFile);
    ASSERT_EQ(xdo("key ctrl+v"), 0);
    ASSERT_TRUE(waitFor(isRed)) << "the pasted layer covers the photo";
    // Its move grip is at the top centre of its frame (400 x 300 at 1:2).
    // Short pauses let a loaded machine's program take the press into its drag
    // loop before the moves and the release arrive.
    ASSERT_EQ(xdo("mousemove " + std::to_string(cx + 200) + " " + std::to_string(cy + 5) + " sleep 0.3 mousedown 1 sleep 0.3"), 0);
    for (int step = 1; step <= 6; ++step)
        ASSERT_EQ(xdo("mousemove " + std::to_string(cx + 200 + 10 * step) + " " +
                      std::to_string(cy + 5 + 7 * step) + " sleep 0.05"), 0);
    ASSERT_EQ(xdo("sleep 0.3 mouseup 1"), 0);
    EXPECT_TRUE(waitFor(isBlue)) << "the layer moved right, the background shows at the left";
    screen.screenshot("create_paste_moved_x11.png");
    ASSERT_EQ(xdo("key ctrl+z"), 0);
    EXPECT_TRUE(waitFor(isRed)) << "undo put it back";
    ASSERT_EQ(xdo("key KP_Add KP_Add"), 0);
    std::this_thread::sleep_for(std::chrono::seconds(1));  // let the zoom settle before the picture
    screen.screenshot("create_canvas_zoom_x11.png");

    // Leaving asks to save the modified photo: No.
    closeAnswering(p, "n");
}

}  // namespace
