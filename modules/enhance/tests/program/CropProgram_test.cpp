// The crop tool in the program: a scripted session opens the crop panel and
// drags a frame over the photo (headless screenshot of the panel), and on a
// private X server the crop entry, a frame dragged by mouse and "Crop" leave
// only the framed part of the photo.
#include "MainWindow.h"
#include "ProgramRun.h"
#include "XScreen.h"
#include "XvfbRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace host::testing;

constexpr uint32_t kRed = 0xD03030, kBlue = 0x3030D0;
// From the main window's corner: the enhance module's window (right of the
// docked mini browser, below the command bar).
constexpr int kModuleLeft = 6 + 116, kModuleTop = 70;
// In the module window: the crop group's header in the control panel, the
// crop panel's "Crop" button once the group is open, and the canvas.
constexpr POINT kCropGroup = {662 + 104, 4 + 64};
constexpr POINT kCropButton = {662 + 186, 221 + 172};
constexpr RECT kCanvas = {10, 52, 639, 489};

// A landscape photo, red on the left half and blue on the right.
Picture halves(int w, int h) {
    Picture pic;
    pic.width = w;
    pic.height = h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pic.pixels.push_back(x < w / 2 ? kRed : kBlue);
    return pic;
}

bool near(uint32_t v, uint32_t colour) {
    for (int shift : {16, 8, 0})
        if (std::abs(int(v >> shift & 0xFF) - int(colour >> shift & 0xFF)) > 24)
            return false;
    return true;
}

// The bounding box of the pixels near a colour inside `area`.
RECT boxOf(const std::function<uint32_t(int, int)>& pixel, RECT area, uint32_t colour) {
    RECT box = {INT32_MAX, INT32_MAX, -1, -1};
    for (int y = area.top; y < area.bottom; y += 2)
        for (int x = area.left; x < area.right; x += 2)
            if (near(pixel(x, y), colour)) {
                box.left = std::min<LONG>(box.left, x);
                box.top = std::min<LONG>(box.top, y);
                box.right = std::max<LONG>(box.right, x + 1);
                box.bottom = std::max<LONG>(box.bottom, y + 1);
            }
    return box;
}
bool found(const RECT& r) { return r.right > r.left; }

fs::path writeHalves(const char* folder) {
    const fs::path dir = sandbox() / folder;
    fs::create_directories(dir);
    EXPECT_TRUE(writePng((dir / "halves.png").string(), halves(400, 200)));
    return dir / "halves.png";
}

}  // namespace

TEST(CropProgram, TheCropPanelShowsOverThePhotoWithItsFrame) {
    const fs::path photo = writeHalves("crop_photos");
    fs::create_directories(LH_SCREENSHOT_DIR);
    const std::string shot = std::string(LH_SCREENSHOT_DIR) + "/enhance_panel_crop.png";
    fs::remove(shot);
    Program p = start({"--headless", "--module", "2", "--screenshot", shot, photo.string()},
                      {{"LH_SCREEN", "1280x1024"}, {"LH_TEST_ENHANCE_CROP", "1"}},
                      (sandbox() / "crop_panel.log").string());
    EXPECT_EQ(waitForExit(p, std::chrono::seconds(60)), 0) << readFile(p.outputFile);
    stop(p);
    Picture pic = readPng(shot);
    ASSERT_EQ(pic.width, 1280) << readFile(p.outputFile);
    const POINT o{(1280 - host::kDefaultWidth) / 2, (1024 - host::kDefaultHeight) / 2};
    const int left = o.x + kModuleLeft, top = o.y + kModuleTop;
    auto pixel = [&](int x, int y) { return pic.at(x, y); };
    // The frame's dotted outline lies on the red half: black dots on red, or
    // white ones in the other blink phase.
    const RECT canvas{left + kCanvas.left, top + kCanvas.top, left + kCanvas.right, top + kCanvas.bottom};
    const RECT red = boxOf(pixel, canvas, kRed);
    ASSERT_TRUE(found(red));
    int dark = 0;
    for (int y = red.top; y < red.bottom; ++y)
        for (int x = red.left; x < red.right; ++x)
            dark += (pic.at(x, y) & 0xFFFFFF) == 0 || (pic.at(x, y) & 0xFFFFFF) == 0xFFFFFF ? 1 : 0;
    EXPECT_GT(dark, 40) << "the crop frame is drawn over the photo";
}

TEST(CropProgram, ACropFrameDraggedOnTheCanvasAndCropLeaveOnlyTheFramedPartOnX11) {
    LH_RUN_UNDER_XVFB();
    if (!lh::testing::haveProgram("xdotool"))
        GTEST_SKIP() << "xdotool is missing";
    const fs::path photo = writeHalves("crop_x11");
    XScreen screen;
    ASSERT_TRUE(screen.open());
    const int w = lh::testing::kXvfbWidth, h = lh::testing::kXvfbHeight;
    const POINT o{(w - std::min(host::kDefaultWidth, w)) / 2, (h - std::min(host::kDefaultHeight, h)) / 2};
    const int left = o.x + kModuleLeft, top = o.y + kModuleTop;
    auto at = [&](int x, int y) { return std::to_string(x) + " " + std::to_string(y); };
    const RECT canvas{left + kCanvas.left, top + kCanvas.top, left + kCanvas.right, top + kCanvas.bottom};
    struct Look {
        RECT red, blue;
    };
    auto look = [&] {
        const Picture s = screen.grab();
        if (s.pixels.empty())
            return Look{{0, 0, -1, -1}, {0, 0, -1, -1}};
        auto pixel = [&](int x, int y) { return s.at(x, y); };
        return Look{boxOf(pixel, canvas, kRed), boxOf(pixel, canvas, kBlue)};
    };

    Program p = start({"--module", "2", photo.string()}, {{"LH_DISPLAY", ""}},
                      (sandbox() / "crop_x11.log").string());
    Look before;
    ASSERT_TRUE(waitFor([&] {
        before = look();
        return found(before.red) && found(before.blue);
    })) << readFile(p.outputFile);

    ASSERT_EQ(xdo("mousemove " + at(left + kCropGroup.x, top + kCropGroup.y) + " click 1"), 0);
    ASSERT_EQ(xdo("sleep 0.5"), 0);
    // A frame inside the red half.
    const POINT a{before.red.left + 15, before.red.top + 15}, b{before.red.right - 15, before.red.bottom - 15};
    ASSERT_EQ(xdoDrag(a.x, a.y, b.x, b.y, 6), 0);
    ASSERT_EQ(xdo("sleep 0.5"), 0);
    screen.screenshot("enhance_crop_frame_x11.png");

    ASSERT_EQ(xdo("mousemove " + at(left + kCropButton.x, top + kCropButton.y) + " click 1"), 0);
    EXPECT_TRUE(waitFor([&] {
        const Look now = look();
        return found(now.red) && !found(now.blue);
    })) << "only the red part is left";
    screen.screenshot("enhance_cropped_x11.png");

    EXPECT_TRUE(closeAnswering(p, "n").has_value()) << readFile(p.outputFile);
}
