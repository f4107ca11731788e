// The photo book's new-book wizard in the program, as its first activation
// shows it: page A, and pages B (theme pages) and C (backgrounds and layouts)
// reached with "Next" (headless screenshots).
#include "BookPhotos.h"
#include "ProgramRun.h"
#include "XScreen.h"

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

using book_photos::near;
using book_photos::wizardCorner;

bool showsWizard(const Picture& s) { return wizardCorner(s).x >= 0; }

// Pixels of the selection frame a grid draws round its chosen cell, inside
// the wizard (the workspace's film strip frames its page in the same colour).
int selectionPixels(const Picture& s) {
    const POINT o = wizardCorner(s);
    int n = 0;
    for (int y = std::max<int>(0, o.y); y < std::min<int>(s.height, o.y + 384); ++y)
        for (int x = std::max<int>(0, o.x - 2); x < std::min<int>(s.width, o.x + 421); ++x)
            n += near(s.at(x, y), 0x5860FF, 6) ? 1 : 0;
    return n;
}

Picture run(const char* page) {
    const fs::path ini = sandbox() / "home/.config/Brelvix/Lumenharbor/5.0/Projects/Projects.ini";
    fs::create_directories(ini.parent_path());
    std::ofstream(ini) << "[Wizard Panel]\nNeverShow=1\n";
    const std::string shot = std::string(LH_SCREENSHOT_DIR) + "/wizard_" + page + ".png";
    fs::create_directories(LH_SCREENSHOT_DIR);
    fs::remove(shot);
    std::map<std::string, std::string> env{{"LH_SCREEN", "1280x1024"}, {"LH_TEST_WIZARD", page}};
    Program p = start({"--headless", "--module", "9", "--screenshot", shot}, env,
                      (sandbox() / (std::string("wizard_") + page + ".log")).string());
    EXPECT_EQ(waitForExitWhileWorking(p), 0) << readFile(p.outputFile);
    stop(p);
    return readPng(shot);
}

TEST(WizardProgram, ThePagesOfTheNewBookWizard) {
    const Picture a = run("a");
    ASSERT_EQ(a.width, 1280);
    EXPECT_TRUE(showsWizard(a)) << "the first activation asks for the new book";
    EXPECT_LT(selectionPixels(a), 50) << "page A has no grid";

    const Picture b = run("b");
    ASSERT_EQ(b.width, 1280);
    EXPECT_TRUE(showsWizard(b));
    EXPECT_GT(selectionPixels(b), 150) << "the theme grid frames its chosen page";

    const Picture c = run("c");
    ASSERT_EQ(c.width, 1280);
    EXPECT_TRUE(showsWizard(c));
    EXPECT_GT(selectionPixels(c), 2 * 150) << "the background and the layout grid each frame their choice";
}

}  // namespace
