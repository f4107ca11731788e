// The calendar in the program: the project manager started with "Calendar"
// as its project type shows this month's monthly calendar (headless
// screenshot).
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace host::testing;

int countNear(const Picture& pic, uint32_t rgb, int tolerance) {
    int n = 0;
    for (uint32_t p : pic.pixels) {
        bool near = true;
        for (int shift : {16, 8, 0})
            near = near && std::abs(int(p >> shift & 0xFF) - int(rgb >> shift & 0xFF)) <= tolerance;
        n += near ? 1 : 0;
    }
    return n;
}

TEST(CalendarProgram, TheProjectManagerShowsThisMonthsCalendar) {
    const fs::path ini = sandbox() / "home/.config/Brelvix/Lumenharbor/5.0/Projects/Projects.ini";
    fs::create_directories(ini.parent_path());
    std::ofstream(ini) << "[Wizard Panel]\nNeverShow=1\nDefaultProj=Calendar\n";
    fs::create_directories(LH_SCREENSHOT_DIR);
    const std::string shot = std::string(LH_SCREENSHOT_DIR) + "/calendar_monthly.png";
    fs::remove(shot);
    Program p = start({"--headless", "--module", "9", "--screenshot", shot}, {{"LH_SCREEN", "1280x1024"}},
                      (sandbox() / "calendar_monthly.log").string());
    EXPECT_EQ(waitForExit(p, std::chrono::seconds(60)), 0) << readFile(p.outputFile);
    stop(p);
    const Picture pic = readPng(shot);
    ASSERT_EQ(pic.width, 1280);
    // The month's name and the date artwork are drawn in the template's
    // accent; the photo slot shows the template's sample.
    EXPECT_GT(countNear(pic, 0xC85A32, 30), 300) << "the month's name in the accent colour";
    EXPECT_GT(countNear(pic, 0xCEC8C2, 6), 20000) << "the sample picture in the photo slot";
}

}  // namespace
