// On a private X server: a variation chosen in the auto-enhance dialog is
// applied, and stays when the user goes on to crop the photo and saves it on
// leaving: the saved file is the framed part of the fixed photo.
#include "MainWindow.h"
#include "PanelScriptLog.h"
#include "ProgramRun.h"
#include "XScreen.h"
#include "XvfbRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace host::testing;
using enhance_program::reported;
using Clock = std::chrono::steady_clock;

// From the main window's corner: the variations dialog's last cell (level 9)
// and its OK button, the crop group's header and the crop panel's "Crop".
constexpr POINT kLastVariation = {655, 431};
constexpr POINT kVariationsOk = {550, 488};
constexpr POINT kCropGroup = {836, 141};
constexpr POINT kCropButton = {970, 463};

// A dark, dull photo that auto enhance visibly brightens.
Picture dullPhoto(int w, int h) {
    Picture pic;
    pic.width = w;
    pic.height = h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t r = 40 + x * 60 / w, g = 30 + x * 50 / w, b = 20 + y * 40 / h;
            pic.pixels.push_back(r << 16 | g << 8 | b);
        }
    return pic;
}

double mean(const Picture& pic, RECT r) {
    double sum = 0;
    int n = 0;
    for (int y = std::max<LONG>(0, r.top); y < std::min<LONG>(pic.height, r.bottom); y += 2)
        for (int x = std::max<LONG>(0, r.left); x < std::min<LONG>(pic.width, r.right); x += 2, ++n) {
            const uint32_t v = pic.at(x, y);
            sum += (v >> 16 & 0xFF) + (v >> 8 & 0xFF) + (v & 0xFF);
        }
    return n ? sum / (3.0 * n) : 0;
}

bool close(uint32_t a, uint32_t b) {
    for (int shift : {16, 8, 0})
        if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > 3)
            return false;
    return true;
}

// The mean difference per channel between `part` and the region of `whole`
// whose top-left is (x, y), over part's interior.
double difference(const Picture& part, const Picture& whole, int x, int y) {
    double sum = 0;
    int n = 0;
    for (int j = 4; j < part.height - 4; j += 2)
        for (int i = 4; i < part.width - 4; i += 2) {
            if (x + i < 0 || y + j < 0 || x + i >= whole.width || y + j >= whole.height)
                return 1e9;
            const uint32_t a = part.at(i, j), b = whole.at(x + i, y + j);
            for (int shift : {16, 8, 0})
                sum += std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF));
            n += 3;
        }
    return n ? sum / n : 1e9;
}

// The best match of `part` inside `whole` near (x, y).
double bestDifference(const Picture& part, const Picture& whole, int x, int y) {
    double best = 1e9;
    for (int dy = -4; dy <= 4; ++dy)
        for (int dx = -4; dx <= 4; ++dx)
            best = std::min(best, difference(part, whole, x + dx, y + dy));
    return best;
}


POINT centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
std::string at(POINT p) { return std::to_string(p.x) + " " + std::to_string(p.y); }

}  // namespace

TEST(FixThenCropProgram, AnAppliedVariationStaysThroughTheCropAndIsSavedOnX11) {
    LH_RUN_UNDER_XVFB();
    if (!lh::testing::haveProgram("xdotool"))
        GTEST_SKIP() << "xdotool is missing";
    const fs::path folder = sandbox() / "fix_then_crop_x11";
    fs::create_directories(folder);
    const fs::path photo = folder / "dull.png";
    const Picture original = dullPhoto(400, 300);
    ASSERT_TRUE(writePng(photo.string(), original));
    XScreen screen;
    ASSERT_TRUE(screen.open());
    const int w = lh::testing::kXvfbWidth, h = lh::testing::kXvfbHeight;
    const POINT o{(w - std::min(host::kDefaultWidth, w)) / 2, (h - std::min(host::kDefaultHeight, h)) / 2};
    auto main = [&](POINT p) { return POINT{o.x + p.x, o.y + p.y}; };

    // The auto-enhance panel is chosen by the program's panel script.
    Program p = start({"--module", "2", photo.string()}, {{"LH_DISPLAY", ""}, {"LH_TEST_ENHANCE_PANEL", "2"}},
                      (sandbox() / "fix_then_crop_x11.log").string());
    RECT variations{};
    ASSERT_TRUE(waitFor([&] { return reported(readFile(p.outputFile), "seevariation", &variations); }))
        << readFile(p.outputFile);
    // The photo at actual size: where its top-left corner is on the screen.
    POINT corner{};
    Picture before;
    ASSERT_TRUE(waitFor([&] {
        before = screen.grab();
        if (before.pixels.empty())
            return false;
        for (int y = o.y + 60; y < o.y + 300; ++y)
            for (int x = o.x + 110; x < o.x + 400; ++x)
                if (close(before.at(x + 8, y + 8), original.at(8, 8)) &&
                    close(before.at(x + 390, y + 290), original.at(390, 290)) && difference(original, before, x, y) < 3) {
                    corner = {x, y};
                    return true;
                }
        return false;
    })) << "the photo shows at actual size";
    const RECT shown{corner.x, corner.y, corner.x + 400, corner.y + 300};

    ASSERT_EQ(xdo("mousemove " + at(centre(variations)) + " click 1"), 0);
    ASSERT_TRUE(waitFor([&] {
        const Picture s = screen.grab();
        return !s.pixels.empty() && s.at(main(kVariationsOk).x, main(kVariationsOk).y) !=
                                        before.at(main(kVariationsOk).x, main(kVariationsOk).y);
    })) << "the variations dialog opens";
    ASSERT_EQ(xdo("sleep 0.5 mousemove " + at(main(kLastVariation)) + " click 1"), 0);
    ASSERT_EQ(xdo("sleep 0.3 mousemove " + at(main(kVariationsOk)) + " click 1"), 0);
    Picture fixed;
    ASSERT_TRUE(waitFor([&] {
        fixed = screen.grab();
        return !fixed.pixels.empty() && mean(fixed, shown) > mean(original, RECT{0, 0, 400, 300}) + 25;
    })) << "the chosen variation brightens the photo";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    fixed = screen.grab();

    // The crop tool, a frame dragged inside the photo, "Crop".
    ASSERT_EQ(xdo("mousemove " + at(main(kCropGroup)) + " click 1"), 0);
    ASSERT_EQ(xdo("sleep 1"), 0);
    const POINT a{corner.x + 60, corner.y + 50}, b{corner.x + 300, corner.y + 230};
    ASSERT_EQ(xdoDrag(a.x, a.y, b.x, b.y, 6), 0);
    ASSERT_EQ(xdo("sleep 0.5"), 0);
    ASSERT_EQ(xdo("mousemove " + at(main(kCropButton)) + " click 1"), 0);
    ASSERT_TRUE(waitFor([&] {
        const Picture s = screen.grab();
        // The photo's old bottom-right corner is canvas background now.
        return !s.pixels.empty() && s.at(corner.x + 380, corner.y + 280) != fixed.at(corner.x + 380, corner.y + 280);
    })) << "the photo is cropped";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const Picture cropped = screen.grab();
    EXPECT_GT(mean(cropped, RECT{corner.x + 20, corner.y + 20, corner.x + 200, corner.y + 150}),
              mean(original, RECT{60, 50, 240, 180}) + 25)
        << "the cropped photo is still the fixed one";
    screen.screenshot("enhance_fix_then_crop_x11.png");

    // Leaving, the save question is answered Yes.
    EXPECT_TRUE(closeAnswering(p, "y").has_value()) << readFile(p.outputFile);

    const Picture saved = readPng(photo.string());
    ASSERT_GT(saved.width, 100) << readFile(p.outputFile);
    EXPECT_NEAR(saved.width, b.x - a.x, 4);
    EXPECT_NEAR(saved.height, b.y - a.y, 4);
    EXPECT_LT(bestDifference(saved, fixed, a.x, a.y), 2.0) << "the saved pixels are the fixed photo's";
    EXPECT_GT(bestDifference(saved, original, a.x - corner.x, a.y - corner.y), 15.0) << "not the original's";
}
