// The custom option panel in the program beside the first inner page, its
// background pop-up, and a background chosen in the pop-up reaching the page
// (headless screenshots).
#include "ProgramRun.h"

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
    EXPECT_EQ(waitForExit(p, std::chrono::seconds(60)), 0) << readFile(p.outputFile);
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

TEST(OptionPanelsProgram, TheBackgroundPopupChangesThePage) {
    const Picture panel = run("panel", "custom_panel.png");
    const Picture popup = run("popup", "popup_background.png");
    const Picture applied = run("apply", "photo_book_background_popup.png");
    ASSERT_EQ(panel.width, 1280);
    ASSERT_EQ(popup.width, 1280);
    ASSERT_EQ(applied.width, 1280);
    EXPECT_GT(changed(panel, popup), 370 * 147 / 3) << "the pop-up shows over the workspace";
    EXPECT_GT(changed(panel, applied), 5000) << "the chosen background is on the page";
    EXPECT_LT(changed(panel, applied), changed(panel, popup) + 200000) << "and the pop-up is gone";
}

}  // namespace
