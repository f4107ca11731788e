// The suite in the enhance module on a private X server, driven by xdotool,
// with a photo of a face whose pupils are red: "Red Eye Removal" in the Fix
// group and one click on the left eye clears that eye and leaves the other,
// then the Select group's Circle tool dragged over the face shows its ants
// beside the selection panel. Each state is saved as a screenshot.
#include "ProgramRun.h"
#include "ProgramScreen.h"
#include "XScreen.h"
#include "XvfbRun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace host::testing;

// From the main window's corner: the control panel's entries.
constexpr POINT kRedEyeEntry = {855, 246};   // "Red Eye Removal", in the open Fix group
constexpr POINT kSelectHeader = {808, 175};  // the "Select" group's header
constexpr POINT kCircleButton = {903, 274};  // "Circle", once the Select group is open
// What shows each step took: the chosen entry's face at its right end, the
// Circle button's face, and the box around the button its focus frame reaches.
constexpr POINT kRedEyeEntryEnd = {978, 246};
constexpr uint32_t kChosenEntry = 0x307066, kButtonFace = 0x94C8BF;
constexpr RECT kAroundCircle = {880, 262, 990, 290};

constexpr uint32_t kSky = 0xAAC8E1, kSkin = 0xE0AC8C, kPupil = 0xD2191E;
constexpr int kPhotoWidth = 400, kPhotoHeight = 300;
// The eyes' centres in the photo.
constexpr POINT kEyes[2] = {{160, 125}, {240, 125}};

bool inEllipse(int x, int y, int cx, int cy, int rx, int ry) {
    const double dx = double(x - cx) / rx, dy = double(y - cy) / ry;
    return dx * dx + dy * dy <= 1.0;
}

// A face on a pale blue sky: hair, two eyes with red pupils, a mouth.
Picture facePhoto() {
    Picture pic;
    pic.width = kPhotoWidth;
    pic.height = kPhotoHeight;
    for (int y = 0; y < kPhotoHeight; ++y)
        for (int x = 0; x < kPhotoWidth; ++x) {
            uint32_t c = kSky;
            if (inEllipse(x, y, 200, 150, 100, 120)) {
                c = kSkin;
                if (y < 70 && inEllipse(x, y, 200, 50, 105, 45))
                    c = 0x5A3C28;  // hair
                for (const POINT& e : kEyes) {
                    if (inEllipse(x, y, e.x, e.y, 24, 13))
                        c = 0xF5F5F0;
                    if (inEllipse(x, y, e.x, e.y, 12, 12))
                        c = 0x5F462D;  // iris
                    if (inEllipse(x, y, e.x, e.y, 7, 7))
                        c = kPupil;
                }
                if (y >= 205 && inEllipse(x, y, 200, 205, 35, 10))
                    c = 0xB43C46;  // mouth
            }
            pic.pixels.push_back(c);
        }
    return pic;
}

bool near(uint32_t v, uint32_t colour, int tolerance) {
    for (int shift : {16, 8, 0})
        if (std::abs(int(v >> shift & 0xFF) - int(colour >> shift & 0xFF)) > tolerance)
            return false;
    return true;
}

std::string at(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }

}  // namespace

TEST(EnhanceRedEyeAndSelectionX11, OneClickClearsOneRedEyeAndTheCircleToolShowsItsAntsOverTheFace) {
    LH_RUN_UNDER_XVFB();
    if (!lh::testing::haveProgram("xdotool"))
        GTEST_SKIP() << "xdotool is missing";
    const fs::path folder = sandbox() / "redeye_x11";
    fs::create_directories(folder);
    ASSERT_TRUE(writePng((folder / "face.png").string(), facePhoto()));
    XScreen xs;
    ASSERT_TRUE(xs.open());
    const POINT o = mainOrigin(lh::testing::kXvfbWidth, lh::testing::kXvfbHeight);
    auto click = [&](POINT p) { return xdo("mousemove " + at(o.x + p.x, o.y + p.y) + " click 1"); };

    Program p = start({"--module", "2", (folder / "face.png").string()}, {{"LH_DISPLAY", ""}},
                      (sandbox() / "redeye_x11.log").string());
    // The photo shows at its own size: its top-left corner is where the sky's
    // box starts in the module's view.
    Box sky;
    ASSERT_TRUE(waitFor([&] {
        sky = nearBoxOf(xs.grab(), kSky, o.x + 120, o.y + 110, o.x + 780, o.y + 570, 2);
        // The photo's frame may cover its outermost pixels.
        return !sky.empty() && std::abs(sky.width() - kPhotoWidth) <= 2 && std::abs(sky.height() - kPhotoHeight) <= 2;
    })) << readFile(p.outputFile);
    auto screenPixel = [&](int x, int y) { return xs.pixel(sky.left + x, sky.top + y); };
    for (const POINT& e : kEyes)
        ASSERT_TRUE(near(screenPixel(e.x, e.y), kPupil, 4)) << "both pupils show red";

    // Red-eye removal, then a click on the left eye.
    auto mainPixel = [&](POINT q) { return xs.pixel(o.x + q.x, o.y + q.y); };
    ASSERT_EQ(click(kRedEyeEntry), 0);
    ASSERT_TRUE(waitFor([&] { return near(mainPixel(kRedEyeEntryEnd), kChosenEntry, 8); })) << "the entry is chosen";
    ASSERT_EQ(xdo("mousemove " + at(sky.left + kEyes[0].x + 1, sky.top + kEyes[0].y) + " click 1"), 0);
    EXPECT_TRUE(waitFor([&] { return (screenPixel(kEyes[0].x, kEyes[0].y) >> 16) < 90; }))
        << "the left pupil loses its red\n"
        << readFile(p.outputFile);
    EXPECT_TRUE(near(screenPixel(kEyes[1].x, kEyes[1].y), kPupil, 4)) << "the right eye waits for its own click";
    EXPECT_TRUE(near(screenPixel(kEyes[0].x, kEyes[0].y - 10), 0x5F462D, 12)) << "the iris keeps its colour";
    xs.screenshot("enhance_redeye.png");

    // The Select group and its Circle tool, dragged from the sky left of the
    // face's top to below its chin on the right.
    ASSERT_EQ(click(kSelectHeader), 0);
    ASSERT_TRUE(waitFor([&] { return near(mainPixel({kCircleButton.x + 20, kCircleButton.y - 3}), kButtonFace, 8); }))
        << "the selection tools show";
    const Picture beforeCircle = xs.grab();
    auto aroundCircleChanged = [&] {
        const Picture now = xs.grab();
        if (now.width != beforeCircle.width || now.height != beforeCircle.height)
            return false;
        for (int y = o.y + kAroundCircle.top; y < o.y + kAroundCircle.bottom; ++y)
            for (int x = o.x + kAroundCircle.left; x < o.x + kAroundCircle.right; ++x)
                if (now.at(x, y) != beforeCircle.at(x, y))
                    return true;
        return false;
    };
    ASSERT_EQ(click(kCircleButton), 0);
    ASSERT_TRUE(waitFor(aroundCircleChanged)) << "the Circle button takes the click";
    const POINT from{sky.left + 80, sky.top + 40}, to{sky.left + 320, sky.top + 270};
    ASSERT_EQ(xdoDrag(from.x, from.y, to.x, to.y, 8), 0);
    // The ants run along the curve: black or white pixels on the widest row at
    // its left and right ends, where the photo shows sky.
    const int row = (from.y + to.y) / 2;
    auto antsAt = [&](int x0) {
        for (int x = x0 - 3; x <= x0 + 3; ++x)
            for (int y = row - 2; y <= row + 2; ++y) {
                const uint32_t v = xs.pixel(x, y);
                if (v == 0x000000 || v == 0xFFFFFF)
                    return true;
            }
        return false;
    };
    EXPECT_TRUE(waitFor([&] { return antsAt(from.x) && antsAt(to.x); })) << "the ants show on the curve\n"
                                                                            << readFile(p.outputFile);
    // A curve, not a rectangle: the dragged box's left side, near its top, is plain sky.
    for (int y = from.y + 25; y <= from.y + 35; ++y)
        for (int x = from.x - 2; x <= from.x + 2; ++x)
            ASSERT_TRUE(near(xs.pixel(x, y), kSky, 4)) << "outside the curve at " << x << "," << y;
    xs.screenshot("enhance_selection.png");

    // Leaving: the changed photo is not saved.
    EXPECT_TRUE(closeAnswering(p, "n").has_value()) << readFile(p.outputFile);
}
