// The photo book's text panel in the program: headless, the panel open over
// the first theme page with a new shadowed text typed into it (screenshot).
#include "MainWindow.h"
#include "ProgramRun.h"
#include "XScreen.h"
#include "XvfbRun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace host::testing;

constexpr uint32_t kPanelFace = 0xF4F2F1;  // the panel's background
constexpr uint32_t kTextBlue = 0x0000FE;   // the text's starting colour

bool near(uint32_t v, uint32_t colour, int tolerance) {
    for (int shift : {16, 8, 0})
        if (std::abs(int(v >> shift & 0xFF) - int(colour >> shift & 0xFF)) > tolerance)
            return false;
    return true;
}

int countNear(const Picture& pic, uint32_t rgb, int tolerance = 10) {
    int n = 0;
    for (uint32_t p : pic.pixels)
        n += near(p, rgb, tolerance) ? 1 : 0;
    return n;
}

void skipWizard() {
    const fs::path ini = sandbox() / "home/.config/Brelvix/Lumenharbor/5.0/Projects/Projects.ini";
    fs::create_directories(ini.parent_path());
    std::ofstream(ini) << "[Wizard Panel]\nNeverShow=1\n";
}

TEST(TextPanelProgram, ANewShadowedTextInThePanelOverThePage) {
    skipWizard();
    fs::create_directories(LH_SCREENSHOT_DIR);
    const std::string shot = std::string(LH_SCREENSHOT_DIR) + "/text_panel.png";
    fs::remove(shot);
    Program p = start({"--headless", "--module", "9", "--screenshot", shot},
                      {{"LH_SCREEN", "1280x1024"}, {"LH_TEST_TEXT_PANEL", "Summer 2024"}},
                      (sandbox() / "text_panel.log").string());
    EXPECT_EQ(waitForExit(p, std::chrono::seconds(90)), 0) << readFile(p.outputFile);
    stop(p);
    const Picture pic = readPng(shot);
    ASSERT_EQ(pic.width, 1280);
    EXPECT_GT(countNear(pic, kPanelFace, 2), 30000) << "the panel shows";
    // The words on the page and the preview's sample, in the text's blue.
    EXPECT_GT(countNear(pic, kTextBlue, 40), 400);
}

}  // namespace
