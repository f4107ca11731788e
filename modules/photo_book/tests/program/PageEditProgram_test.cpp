// The photo book's page edit window in the program: the first theme page in
// the workspace, two photos dropped on it filling both slots, the tracker on
// the second (headless screenshot); on X11 the second photo's corner dragged
// larger, its knob turned by about 85 degrees, and a drag cancelled with Escape.
#include "MainWindow.h"
#include "BookPhotos.h"
#include "ProgramRun.h"
#include "XScreen.h"
#include "XvfbRun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace host::testing;

fs::path writePhoto(const char* name, uint32_t rgb, uint32_t stripes = 0) {
    return book_photos::writePhoto("page_edit_photos", name, rgb, stripes);
}

using book_photos::near;

int countNear(const Picture& pic, uint32_t rgb) {
    int n = 0;
    for (uint32_t p : pic.pixels) {
        bool near = true;
        for (int shift : {16, 8, 0})
            near = near && std::abs(int(p >> shift & 0xFF) - int(rgb >> shift & 0xFF)) <= 10;
        n += near ? 1 : 0;
    }
    return n;
}

Picture run(const std::string& shot, const std::string& script, const char* log) {
    const fs::path ini = sandbox() / "home/.config/Brelvix/Lumenharbor/5.0/Projects/Projects.ini";
    fs::create_directories(ini.parent_path());
    std::ofstream(ini) << "[Wizard Panel]\nNeverShow=1\n";
    fs::create_directories(LH_SCREENSHOT_DIR);
    fs::remove(shot);
    std::map<std::string, std::string> env{{"LH_SCREEN", "1280x1024"}};
    if (!script.empty())
        env["LH_TEST_PAGE_EDIT"] = script;
    Program p = start({"--headless", "--module", "9", "--screenshot", shot}, env, (sandbox() / log).string());
    EXPECT_EQ(waitForExitWhileWorking(p), 0) << readFile(p.outputFile);
    stop(p);
    return readPng(shot);
}

TEST(PageEditProgram, TwoDroppedPhotosFillBothSlotsOfTheFirstThemePage) {
    constexpr uint32_t kCoral = 0xE0604A, kTeal = 0x2A9D8F;
    const fs::path first = writePhoto("coral.png", kCoral), second = writePhoto("teal.png", kTeal);
    const std::string dir = LH_SCREENSHOT_DIR;
    Picture plain = run(dir + "/page_edit_before.png", "", "page_edit_plain.log");
    Picture shot = run(dir + "/page_edit.png", windowsPath(first) + ";" + windowsPath(second), "page_edit.log");
    fs::remove(dir + "/page_edit_before.png");
    ASSERT_EQ(plain.width, 1280);
    ASSERT_EQ(shot.width, 1280);
    EXPECT_LT(countNear(plain, kCoral) + countNear(plain, kTeal), 200) << "no photo before the drop";
    EXPECT_GT(countNear(shot, kCoral), 5000) << "the first slot holds the first photo";
    EXPECT_GT(countNear(shot, kTeal), 5000) << "the second slot holds the second photo";
}

// The second photo's tracker in the main window, as the first theme page
// lays it out: its corners, its centre and the knob above it.
constexpr POINT kTrackerTopLeft = {357, 169}, kTrackerBottomRight = {592, 352}, kKnob = {475, 149};
constexpr POINT kCentre = {474, 260};
constexpr uint32_t kTeal = 0x2A9D8F, kYellow = 0xF0C040;

struct X11Run {
    XScreen screen;
    Program program;
    POINT origin{};
    std::string at(POINT p) const { return std::to_string(origin.x + p.x) + " " + std::to_string(origin.y + p.y); }
    uint32_t pixel(int x, int y) const { return screen.pixel(origin.x + x, origin.y + y); }
    // Colour changes met along the row (or column) through the photo's middle,
    // 60 pixels either side: stripes across that line.
    int changes(bool alongRow) const {
        int n = 0;
        bool last = near(pixel(kCentre.x - 60 * alongRow, kCentre.y - 60 * !alongRow), kTeal);
        for (int d = -60; d <= 60; ++d) {
            const bool teal = near(pixel(kCentre.x + d * alongRow, kCentre.y + d * !alongRow), kTeal);
            n += teal != last;
            last = teal;
        }
        return n;
    }
};

// Starts the program on the X server with the two photos handed to the view
// and waits for the striped one.
bool startX11(X11Run& run, const char* log) {
    const fs::path first = writePhoto("coral_x11.png", 0xE0604A), second = writePhoto("stripes.png", kTeal, kYellow);
    const fs::path ini = sandbox() / "home/.config/Brelvix/Lumenharbor/5.0/Projects/Projects.ini";
    fs::create_directories(ini.parent_path());
    std::ofstream(ini) << "[Wizard Panel]\nNeverShow=1\n";
    const int w = lh::testing::kXvfbWidth, h = lh::testing::kXvfbHeight;
    run.origin = {(w - std::min(host::kDefaultWidth, w)) / 2, (h - std::min(host::kDefaultHeight, h)) / 2};
    run.program = start({"--module", "9"},
                        {{"LH_DISPLAY", ""}, {"LH_TEST_PAGE_EDIT", windowsPath(first) + ";" + windowsPath(second)}},
                        (sandbox() / log).string());
    // The program builds its book (cover and first page in their working
    // files) before the page shows: on a loaded machine that takes a while.
    for (int round = 0; round < 4; ++round)
        if (waitFor([&] { return run.changes(true) >= 4; }))
            return true;
    return false;
}

TEST(PageEditProgram, ACornerDragTheKnobAndEscapeOnX11) {
    LH_RUN_UNDER_XVFB();
    if (!lh::testing::haveProgram("xdotool"))
        GTEST_SKIP() << "xdotool is missing";
    {
        X11Run run;
        ASSERT_TRUE(run.screen.open());
        ASSERT_TRUE(startX11(run, "page_edit_resize_x11.log")) << readFile(run.program.outputFile);
        const int before = run.changes(true);
        // Down and right from the corner: wider stripes, so fewer of them across the middle.
        ASSERT_EQ(xdoDrag(run.origin.x + kTrackerBottomRight.x + 1, run.origin.y + kTrackerBottomRight.y + 1,
                          run.origin.x + kTrackerBottomRight.x + 121, run.origin.y + kTrackerBottomRight.y + 95, 8),
                  0);
        EXPECT_TRUE(waitFor([&] { return run.changes(true) < before && run.changes(true) >= 2; }))
            << before << " " << run.changes(true);
        EXPECT_EQ(run.changes(false), 0) << "the stripes stay upright: the proportions hold";
        run.screen.screenshot("page_edit_resized_x11.png");
        stop(run.program);
    }
    {
        X11Run run;
        ASSERT_TRUE(run.screen.open());
        ASSERT_TRUE(startX11(run, "page_edit_rotate_x11.log")) << readFile(run.program.outputFile);
        // The knob round the centre by about 85 degrees: the photo snaps to a right angle.
        const double r = kCentre.y - kKnob.y, a = 85 * 3.14159265 / 180;
        const POINT to{LONG(kCentre.x + r * std::sin(a)), LONG(kCentre.y - r * std::cos(a))};
        ASSERT_EQ(xdoDrag(run.origin.x + kKnob.x, run.origin.y + kKnob.y, run.origin.x + to.x, run.origin.y + to.y, 10),
                  0);
        EXPECT_TRUE(waitFor([&] { return run.changes(false) >= 4 && run.changes(true) == 0; }))
            << "the stripes lie flat: " << run.changes(true) << " " << run.changes(false);
        run.screen.screenshot("page_edit_rotated_x11.png");
        stop(run.program);
    }
    {
        X11Run run;
        ASSERT_TRUE(run.screen.open());
        ASSERT_TRUE(startX11(run, "page_edit_escape_x11.log")) << readFile(run.program.outputFile);
        ASSERT_EQ(xdo("sleep 0.5"), 0);
        const Picture before = run.screen.grab();
        const int changes = run.changes(true);
        const std::string corner = run.at({kTrackerBottomRight.x + 1, kTrackerBottomRight.y + 1});
        const std::string away = run.at({kTrackerBottomRight.x + 100, kTrackerBottomRight.y + 80});
        ASSERT_EQ(xdo("mousemove " + corner + " mousedown 1 sleep 0.3 mousemove " + away + " sleep 0.3 key Escape "
                      "sleep 0.3 mouseup 1 sleep 0.5"),
                  0);
        EXPECT_EQ(run.changes(true), changes) << "the photo keeps its size";
        const Picture after = run.screen.grab();
        ASSERT_EQ(after.pixels.size(), before.pixels.size());
        int differ = 0;
        for (int y = kTrackerTopLeft.y - 40; y < kTrackerBottomRight.y + 120; ++y)
            for (int x = kTrackerTopLeft.x - 40; x < kTrackerBottomRight.x + 140; ++x)
                differ += after.at(run.origin.x + x, run.origin.y + y) != before.at(run.origin.x + x, run.origin.y + y);
        EXPECT_EQ(differ, 0) << "no outline is left behind";
        run.screen.screenshot("page_edit_escaped_x11.png");
        stop(run.program);
    }
}

}  // namespace
