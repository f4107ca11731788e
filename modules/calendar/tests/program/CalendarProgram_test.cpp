// The calendar in the program: the project manager started with "Calendar"
// as its project type shows this month's monthly calendar; a photo dropped
// on it fills the slot, Delete brings the sample back and Undo the photo
// (headless screenshots).
#include "ProgramRun.h"
#include "TealPhoto.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace host::testing;

bool isNear(uint32_t p, uint32_t rgb, int tolerance) {
    for (int shift : {16, 8, 0})
        if (std::abs(int(p >> shift & 0xFF) - int(rgb >> shift & 0xFF)) > tolerance)
            return false;
    return true;
}

int countNear(const Picture& pic, uint32_t rgb, int tolerance) {
    int n = 0;
    for (uint32_t p : pic.pixels)
        n += isNear(p, rgb, tolerance) ? 1 : 0;
    return n;
}

Picture run(const char* name, const std::string& script) {
    const fs::path ini = sandbox() / "home/.config/Brelvix/Lumenharbor/5.0/Projects/Projects.ini";
    fs::create_directories(ini.parent_path());
    std::ofstream(ini) << "[Wizard Panel]\nNeverShow=1\nDefaultProj=Calendar\n";
    fs::create_directories(LH_SCREENSHOT_DIR);
    const std::string shot = std::string(LH_SCREENSHOT_DIR) + "/" + name + ".png";
    fs::remove(shot);
    std::map<std::string, std::string> env{{"LH_SCREEN", "1280x1024"}};
    if (!script.empty())
        env["LH_TEST_CALENDAR"] = script;
    Program p = start({"--headless", "--module", "9", "--screenshot", shot}, env,
                      (sandbox() / (std::string(name) + ".log")).string());
    EXPECT_EQ(waitForExit(p, std::chrono::seconds(60)), 0) << readFile(p.outputFile);
    stop(p);
    return readPng(shot);
}

using calendar_photos::kTeal;

fs::path writePhoto() { return calendar_photos::writeTealPhoto("calendar_photos"); }

TEST(CalendarProgram, TheProjectManagerShowsThisMonthsCalendar) {
    const Picture pic = run("calendar_monthly", "");
    ASSERT_EQ(pic.width, 1280);
    // The month's name and the date artwork are drawn in the template's
    // accent; the photo slot shows the template's sample.
    EXPECT_GT(countNear(pic, 0xC85A32, 30), 300) << "the month's name in the accent colour";
    EXPECT_GT(countNear(pic, 0xCEC8C2, 6), 20000) << "the sample picture in the photo slot";
}

TEST(CalendarProgram, DeleteBringsTheSampleBackAndUndoThePhoto) {
    const std::string photo = windowsPath(writePhoto());
    const Picture placed = run("calendar_photo", photo + ";nudge");
    const Picture removed = run("calendar_photo_removed", photo + ";nudge;delete");
    const Picture undone = run("calendar_photo_undone", photo + ";nudge;delete;undo");
    ASSERT_EQ(placed.width, 1280);
    EXPECT_GT(countNear(placed, kTeal, 10), 10000) << "the photo fills the slot";
    EXPECT_LT(countNear(removed, kTeal, 10), 100) << "Delete puts the sample back";
    EXPECT_GT(countNear(removed, 0xCEC8C2, 6), 20000);
    EXPECT_GT(countNear(undone, kTeal, 10), 10000) << "Undo brings the photo back";
}

// Where the strip's frame around its current cell stands: the mean x and
// the top of its pixels, and how many there are.
struct Frame {
    int pixels = 0;
    long x = 0;
    int top = 0;
};
Frame currentCellFrame(const Picture& pic) {
    Frame f;
    f.top = pic.height;
    for (int y = 0; y < pic.height; ++y)
        for (int x = 0; x < pic.width; ++x) {
            if (isNear(pic.at(x, y), 0x5860FF, 12)) {
                ++f.pixels;
                f.x += x;
                f.top = std::min(f.top, y);
            }
        }
    if (f.pixels)
        f.x /= f.pixels;
    return f;
}

TEST(CalendarProgram, TwelveMonthsShowTheirStripAndAClickShowsAMonth) {
    const Picture first = run("calendar_twelve_months", ";twelve");
    const Picture fourth = run("calendar_twelve_months_fourth", ";twelve;month3");
    ASSERT_EQ(first.width, 1280);
    ASSERT_EQ(fourth.width, 1280);
    // The strip frames the first month, then the fourth, three cells on.
    const Frame before = currentCellFrame(first), after = currentCellFrame(fourth);
    ASSERT_GT(before.pixels, 100) << "the strip shows its current month";
    ASSERT_GT(after.pixels, 100);
    EXPECT_GT(after.x - before.x, 150) << before.x << " -> " << after.x;
    // The page above the strip is the fourth month's now.
    int changed = 0;
    for (int y = 0; y < before.top - 10; ++y)
        for (int x = 0; x < first.width; ++x)
            changed += first.at(x, y) != fourth.at(x, y);
    EXPECT_GT(changed, 500) << "another month's page";
}

}  // namespace
