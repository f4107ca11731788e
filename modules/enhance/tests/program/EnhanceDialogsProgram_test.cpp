// The suite started in the enhance module with a photo, the scratch removal
// and the variations dialogs opened over it by the module's dialog script:
// headless screenshots of both, checked where the script says the panes and
// the thumbnails lie.
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace host::testing;

constexpr uint32_t kGreen = 0x3C8C50, kMagenta = 0xF020F0, kPaneGrey = 0xC0C0C0;

// Green with four-pixel magenta scratches: one pixel wide at 25 %, which the
// scratch filter takes out.
Picture scratchedPhoto(int w, int h) {
    Picture pic;
    pic.width = w;
    pic.height = h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pic.pixels.push_back(x % 100 < 4 ? kMagenta : kGreen);
    return pic;
}

struct Box {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// The two rectangles the script logged after `what`.
bool logged(const std::string& log, const char* what, Box* a, Box* b) {
    const std::string key = std::string("dialog script: ") + what + " ";
    const size_t at = log.find(key);
    return at != std::string::npos &&
           std::sscanf(log.c_str() + at + key.size(), "%d,%d,%d,%d %d,%d,%d,%d", &a->left, &a->top, &a->right,
                       &a->bottom, &b->left, &b->top, &b->right, &b->bottom) == 8;
}

int countNear(const Picture& pic, const Box& box, uint32_t colour) {
    int n = 0;
    for (int y = std::max(0, box.top); y < std::min(pic.height, box.bottom); ++y)
        for (int x = std::max(0, box.left); x < std::min(pic.width, box.right); ++x) {
            const uint32_t v = pic.at(x, y);
            bool near = true;
            for (int shift : {16, 8, 0})
                near = near && std::abs(int(v >> shift & 0xFF) - int(colour >> shift & 0xFF)) <= 24;
            n += near ? 1 : 0;
        }
    return n;
}

double meanLevel(const Picture& pic, const Box& box) {
    double sum = 0;
    int n = 0;
    for (int y = std::max(0, box.top); y < std::min(pic.height, box.bottom); ++y)
        for (int x = std::max(0, box.left); x < std::min(pic.width, box.right); ++x, ++n) {
            const uint32_t v = pic.at(x, y);
            sum += (v >> 16 & 0xFF) + (v >> 8 & 0xFF) + (v & 0xFF);
        }
    return n ? sum / (3.0 * n) : 0;
}

// Runs the suite on `photo` with the dialog script; the script's screenshot
// and the log.
Picture runDialog(const fs::path& photo, const char* kind, const std::string& shot, std::string* log) {
    fs::create_directories(LH_SCREENSHOT_DIR);
    fs::remove(shot);
    const std::string settled = (sandbox() / (std::string(kind) + "_after.png")).string();
    Program p = start({"--headless", "--module", "2", "--screenshot", settled, photo.string()},
                      {{"LH_SCREEN", "1280x1024"}, {"LH_TEST_ENHANCE_DIALOG", std::string(kind) + "," + shot}},
                      (sandbox() / (std::string(kind) + "_dialog.log")).string());
    EXPECT_EQ(waitForExit(p, std::chrono::seconds(90)), 0) << readFile(p.outputFile);
    stop(p);
    *log = readFile(p.outputFile);
    return readPng(shot);
}

}  // namespace

TEST(EnhanceDialogsProgram, TheScratchDialogShowsBothPanesAt25PercentAndOnlyTheRightOneFiltered) {
    fs::path folder = sandbox() / "enhance_dialogs";
    fs::create_directories(folder);
    ASSERT_TRUE(writePng((folder / "scratched.png").string(), scratchedPhoto(1200, 900)));
    std::string log;
    Picture shot = runDialog(folder / "scratched.png", "scratch", std::string(LH_SCREENSHOT_DIR) + "/enhance_scratch.png",
                             &log);
    ASSERT_EQ(shot.width, 1280) << log;
    Box left, right;
    ASSERT_TRUE(logged(log, "panes", &left, &right)) << log;
    // At 25 % the 1200 x 900 photo fills each 300 x 225 pane: no grey margin.
    const int area = (left.right - left.left) * (left.bottom - left.top);
    EXPECT_EQ(area, 300 * 225);
    EXPECT_EQ(countNear(shot, left, kPaneGrey), 0);
    EXPECT_EQ(countNear(shot, right, kPaneGrey), 0);
    EXPECT_GT(countNear(shot, left, kGreen), area / 2);
    EXPECT_GT(countNear(shot, right, kGreen), area / 2);
    // Twelve scratches a pane high on the left, none on the right.
    EXPECT_GE(countNear(shot, left, kMagenta), 12 * 200);
    EXPECT_EQ(countNear(shot, right, kMagenta), 0);
}

TEST(EnhanceDialogsProgram, TheVariationsDialogShowsTheLevelsDarkestFirst) {
    fs::path folder = sandbox() / "enhance_dialogs";
    fs::create_directories(folder);
    Picture ramp;
    ramp.width = 600;
    ramp.height = 400;
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 600; ++x) {
            const uint32_t g = 40 + x * 160 / 600;
            ramp.pixels.push_back(g << 16 | (g * 3 / 4) << 8 | g / 2);
        }
    ASSERT_TRUE(writePng((folder / "ramp.png").string(), ramp));
    std::string log;
    Picture shot =
        runDialog(folder / "ramp.png", "variations", std::string(LH_SCREENSHOT_DIR) + "/enhance_variations.png", &log);
    ASSERT_EQ(shot.width, 1280) << log;
    Box first, last;
    ASSERT_TRUE(logged(log, "cells", &first, &last)) << log;
    EXPECT_EQ(first.right - first.left, 90);
    EXPECT_EQ(first.bottom - first.top, 60);
    EXPECT_LT(meanLevel(shot, first) + 10, meanLevel(shot, last)) << "level 1 darker than level 9";
}
