// The calendar in the program on X11: the project manager shows this
// month's calendar with a photo in its slot; a click selects the photo,
// arrow keys nudge it, Delete brings the template's sample back and Edit ->
// Undo the photo.
#include "MainWindow.h"
#include "ProgramRun.h"
#include "TealPhoto.h"
#include "XScreen.h"
#include "XvfbRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace host::testing;

using calendar_photos::kTeal;
constexpr POINT kEditMenu = {50, 12}, kUndoItem = {72, 36};

bool near(uint32_t a, uint32_t b, int tolerance = 12) {
    for (int shift : {16, 8, 0})
        if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > tolerance)
            return false;
    return true;
}

// Where the teal photo shows on the screen: its box and its pixel count.
struct Seen {
    RECT box{};
    int pixels = 0;
};
Seen findTeal(const Picture& pic) {
    Seen s;
    s.box = {pic.width, pic.height, -1, -1};
    for (int y = 0; y < pic.height; y += 2)
        for (int x = 0; x < pic.width; ++x)
            if (near(pic.pixels[std::size_t(y) * pic.width + x], kTeal)) {
                ++s.pixels;
                s.box.left = std::min<LONG>(s.box.left, x);
                s.box.top = std::min<LONG>(s.box.top, y);
                s.box.right = std::max<LONG>(s.box.right, x + 1);
                s.box.bottom = std::max<LONG>(s.box.bottom, y + 1);
            }
    return s;
}

TEST(CalendarX11Program, ArrowsNudgeThePhotoDeleteAndUndoOnX11) {
    LH_RUN_UNDER_XVFB();
    if (!lh::testing::haveProgram("xdotool"))
        GTEST_SKIP() << "xdotool is missing";
    XScreen screen;
    ASSERT_TRUE(screen.open());
    const fs::path ini = sandbox() / "home/.config/Brelvix/Lumenharbor/5.0/Projects/Projects.ini";
    fs::create_directories(ini.parent_path());
    std::ofstream(ini) << "[Wizard Panel]\nNeverShow=1\nDefaultProj=Calendar\n";
    const int w = lh::testing::kXvfbWidth, h = lh::testing::kXvfbHeight;
    const POINT origin{(w - std::min(host::kDefaultWidth, w)) / 2, (h - std::min(host::kDefaultHeight, h)) / 2};
    // The photo is handed to the calendar as a drop once it shows.
    const std::string photo = windowsPath(calendar_photos::writeTealPhoto("calendar_x11_photos"));
    Program program = start({"--module", "9"}, {{"LH_DISPLAY", ""}, {"LH_TEST_CALENDAR", photo}},
                            (sandbox() / "calendar_x11.log").string());
    Seen placed;
    ASSERT_TRUE(waitFor([&] { return (placed = findTeal(screen.grab())).pixels > 5000; }))
        << readFile(program.outputFile);
    screen.screenshot("calendar_photo_x11.png");

    // A click on the photo makes its slot current; ten arrow presses move it ten pixels.
    const int cx = (placed.box.left + placed.box.right) / 2, cy = (placed.box.top + placed.box.bottom) / 2;
    ASSERT_EQ(xdo("mousemove " + std::to_string(cx) + " " + std::to_string(cy) + " sleep 0.2 click 1"), 0);
    ASSERT_EQ(xdo("sleep 0.3 key --delay 80 Right Right Right Right Right Right Right Right Right Right"), 0);
    Seen nudged;
    EXPECT_TRUE(waitFor([&] {
        nudged = findTeal(screen.grab());
        return nudged.pixels > 5000 && nudged.box.left > placed.box.left;
    })) << "the photo moved right: " << nudged.box.left << " after " << placed.box.left;
    screen.screenshot("calendar_photo_nudged_x11.png");

    // Delete: the template's sample is back in the slot.
    ASSERT_EQ(xdo("key Delete"), 0);
    EXPECT_TRUE(waitFor([&] { return findTeal(screen.grab()).pixels < 100; })) << "the photo is gone";
    screen.screenshot("calendar_photo_removed_x11.png");

    // Edit -> Undo: the photo returns.
    const auto at = [&](POINT p) { return std::to_string(origin.x + p.x) + " " + std::to_string(origin.y + p.y); };
    ASSERT_EQ(xdo("mousemove " + at(kEditMenu) + " sleep 0.2 click 1"), 0);
    ASSERT_TRUE(waitFor([&] {
        return near(screen.pixel(origin.x + kUndoItem.x + 60, origin.y + kUndoItem.y), 0xF7F8FA, 6);
    })) << "the Edit menu opens";
    ASSERT_EQ(xdo("mousemove " + at(kUndoItem) + " sleep 0.2 click 1"), 0);
    EXPECT_TRUE(waitFor([&] { return findTeal(screen.grab()).pixels > 5000; })) << "Undo brings the photo back";
    screen.screenshot("calendar_photo_undone_x11.png");
    stop(program);
}

}  // namespace
