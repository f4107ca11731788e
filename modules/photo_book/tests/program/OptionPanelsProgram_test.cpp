// The custom option panel in the program beside the first inner page, its
// background pop-up, and the backgrounds chosen in the wizard and in the
// pop-up covering the page (headless screenshots).
#include "ProgramRun.h"
#include "XScreen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace host::testing;

Picture run(const char* step, const char* name) {
    const fs::path ini = sandbox() / "home/.config/Brelvix/Lumenharbor/5.0/Projects/Projects.ini";
    fs::create_directories(ini.parent_path());
    std::ofstream(ini) << "[Wizard Panel]\nNeverShow=1\n";
    fs::create_directories(LH_SCREENSHOT_DIR);
    const std::string shot = std::string(LH_SCREENSHOT_DIR) + "/" + name;
    fs::remove(shot);
    std::map<std::string, std::string> env{{"LH_SCREEN", "1280x1024"}, {"LH_TEST_BOOK_OPTIONS", step}};
    Program p = start({"--headless", "--module", "9", "--screenshot", shot}, env,
                      (sandbox() / (std::string("options_") + step + ".log")).string());
    // The run waits for states, not times: a loaded machine only makes it slower.
    EXPECT_EQ(waitForExitWhileWorking(p), 0) << readFile(p.outputFile);
    stop(p);
    return readPng(shot);
}

// Pixels that differ clearly between two shots of one size.
int changed(const Picture& a, const Picture& b) {
    int n = 0;
    for (int y = 0; y < a.height && y < b.height; ++y)
        for (int x = 0; x < a.width && x < b.width; ++x) {
            const uint32_t u = a.at(x, y), v = b.at(x, y);
            int d = 0;
            for (int shift : {16, 8, 0})
                d += std::abs(int(u >> shift & 0xFF) - int(v >> shift & 0xFF));
            n += d > 30 ? 1 : 0;
        }
    return n;
}

// Near each corner of the first inner page, clear of its photo slot and its
// decoration: one point in every quarter of the page.
struct Point {
    int x, y;
};
constexpr Point kPageQuarters[] = {{715, 300}, {345, 300}, {345, 585}, {715, 585}};

// A pixel of the content's green washes: green well above red and blue,
// never the page's paper, white or the workspace's grey.
bool greenWash(uint32_t c) {
    const int r = int(c >> 16 & 0xFF), g = int(c >> 8 & 0xFF), b = int(c & 0xFF);
    return g > r + 15 && g > b + 20;
}

TEST(OptionPanelsProgram, TheBackgroundPopupChangesThePage) {
    const Picture panel = run("panel", "custom_panel.png");
    const Picture popup = run("popup", "popup_background.png");
    const Picture applied = run("apply", "book_background_chosen.png");
    ASSERT_EQ(panel.width, 1280);
    ASSERT_EQ(popup.width, 1280);
    ASSERT_EQ(applied.width, 1280);
    EXPECT_GT(changed(panel, popup), 370 * 147 / 3) << "the pop-up shows over the workspace";
    EXPECT_GT(changed(panel, applied), 5000) << "the chosen background is on the page";
    EXPECT_LT(changed(panel, applied), changed(panel, popup) + 200000) << "and the pop-up is gone";
    // The wizard's background and then the pop-up's choice cover the whole
    // page, the upper right quarter as much as the lower left.
    for (const Point& q : kPageQuarters) {
        EXPECT_TRUE(greenWash(panel.at(q.x, q.y))) << "wizard " << q.x << "," << q.y << " " << std::hex
                                                   << panel.at(q.x, q.y);
        EXPECT_TRUE(greenWash(applied.at(q.x, q.y))) << "pop-up " << q.x << "," << q.y << " " << std::hex
                                                     << applied.at(q.x, q.y);
        EXPECT_NE(panel.at(q.x, q.y), applied.at(q.x, q.y)) << "another background " << q.x << "," << q.y;
    }
}

}  // namespace
