// The suite started in the project manager: its frame with the photo book's
// workspace and the type combo (headless screenshot), and on a private X
// server the command bar's project button from the browser and back.
#include "MainWindow.h"
#include "ProgramRun.h"
#include "XScreen.h"
#include "XvfbRun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace host::testing;
using Clock = std::chrono::steady_clock;
constexpr auto kPatience = std::chrono::seconds(30);

// From the main window's top-left corner: the work area.
constexpr int kWorkLeft = 6, kWorkTop = 70;
// In the work area: the docked mini browser's pane, the album separator, the
// photo book's page view in the project area and the control panel's face.
constexpr POINT kMiniPane = {54, 268}, kSeparator = {162, 168}, kPageView = {454, 168}, kControlPanel = {894, 268};
constexpr uint32_t kMiniPaneColour = 0xF4F6F8, kSeparatorColour = 0xB4C3DC, kPageViewColour = 0xAAB2BB,
                   kControlPanelColour = 0xF8F9FB;
// The command bar's band and the module buttons' marks.
constexpr int kBarTop = 26, kBarBottom = 68;
// A pressed button's mark is lighter.
constexpr uint32_t kProjectMark = 0xA06CD0, kBrowseMark = 0x4FA3E0;
constexpr uint32_t kProjectMarkPressed = 0xB389D9, kBrowseMarkPressed = 0x72B5E6;

POINT mainOrigin(int screenWidth, int screenHeight) {
    return POINT{(screenWidth - std::min(host::kDefaultWidth, screenWidth)) / 2,
                 (screenHeight - std::min(host::kDefaultHeight, screenHeight)) / 2};
}

bool near(uint32_t v, uint32_t colour, int tolerance = 12) {
    for (int shift : {16, 8, 0})
        if (std::abs(int(v >> shift & 0xFF) - int(colour >> shift & 0xFF)) > tolerance)
            return false;
    return true;
}

// The main screen: the folder panel, its separator, the project area and the control panel.
bool showsProjectManager(const Picture& s, POINT work) {
    auto at = [&](POINT p) { return s.at(work.x + p.x, work.y + p.y); };
    return near(at(kMiniPane), kMiniPaneColour, 6) && near(at(kSeparator), kSeparatorColour, 6) &&
           near(at(kPageView), kPageViewColour) && near(at(kControlPanel), kControlPanelColour, 4);
}

POINT findInBar(const Picture& s, POINT o, uint32_t colour) {
    for (int y = o.y + kBarTop; y < std::min(s.height, o.y + kBarBottom); ++y)
        for (int x = std::max(0, o.x); x < std::min(s.width, o.x + host::kDefaultWidth); ++x)
            if (s.at(x, y) == colour)
                return POINT{x, y};
    return POINT{-1, -1};
}

}  // namespace

TEST(ProjectProgram, TheProjectManagerShowsTheFolderPanelTheProjectAreaAndTheControlPanel) {
    fs::create_directories(LH_SCREENSHOT_DIR);
    std::string shot = std::string(LH_SCREENSHOT_DIR) + "/project_manager_photo_book.png";
    fs::remove(shot);
    Program p = start({"--headless", "--module", "9", "--screenshot", shot}, {{"LH_SCREEN", "1280x1024"}},
                      (sandbox() / "project_manager.log").string());
    EXPECT_EQ(waitForExit(p, kPatience), 0) << readFile(p.outputFile);
    stop(p);
    Picture pic = readPng(shot);
    ASSERT_EQ(pic.width, 1280) << readFile(p.outputFile);
    POINT o = mainOrigin(1280, 1024);
    POINT work{o.x + kWorkLeft, o.y + kWorkTop};
    EXPECT_TRUE(showsProjectManager(pic, work))
        << std::hex << pic.at(work.x + kMiniPane.x, work.y + kMiniPane.y) << " "
        << pic.at(work.x + kSeparator.x, work.y + kSeparator.y) << " " << pic.at(work.x + kPageView.x, work.y + kPageView.y)
        << " " << pic.at(work.x + kControlPanel.x, work.y + kControlPanel.y);
    EXPECT_GE(findInBar(pic, o, kProjectMarkPressed).x, 0) << "the project button shows pressed";
    // The same picture under the names the project manager's issues give it.
    for (const char* name : {"/project_shell.png", "/project_main.png"}) {
        std::error_code error;
        fs::copy_file(shot, std::string(LH_SCREENSHOT_DIR) + name, fs::copy_options::overwrite_existing, error);
        EXPECT_FALSE(error) << error.message();
    }
}

TEST(ProjectProgram, TheProjectButtonShowsTheWorkspaceAndBrowseBringsTheBrowserBackOnX11) {
    LH_RUN_UNDER_XVFB();
    if (!lh::testing::haveProgram("xdotool"))
        GTEST_SKIP() << "xdotool is missing";
    XScreen xs;
    ASSERT_TRUE(xs.open());
    const int w = lh::testing::kXvfbWidth, h = lh::testing::kXvfbHeight;
    POINT o = mainOrigin(w, h);
    POINT work{o.x + kWorkLeft, o.y + kWorkTop};
    auto waitFor = [&](const std::function<bool(const Picture&)>& done, Picture* last) {
        for (auto end = Clock::now() + kPatience; Clock::now() < end;) {
            *last = xs.grab();
            if (!last->pixels.empty() && done(*last))
                return true;
        }
        return false;
    };
    auto click = [&](POINT q) {
        return lh::testing::runCommand("xdotool mousemove " + std::to_string(q.x) + " " + std::to_string(q.y) +
                                       " click 1");
    };
    auto inside = [&](POINT p) { return work.x + p.x < w && work.y + p.y < h; };
    ASSERT_TRUE(inside(kControlPanel) && inside(kPageView)) << "the screen is too small for the checks";

    Program p = start({}, {{"LH_DISPLAY", ""}},
                      (sandbox() / "project_x11.log").string());
    Picture screen;
    POINT project{-1, -1}, browse{-1, -1};
    ASSERT_TRUE(waitFor(
        [&](const Picture& s) {
            project = findInBar(s, o, kProjectMark);
            browse = findInBar(s, o, kBrowseMarkPressed);
            return project.x >= 0 && browse.x >= 0;
        },
        &screen))
        << readFile(p.outputFile);
    auto workspace = [&](const Picture& s) { return showsProjectManager(s, work); };
    EXPECT_FALSE(workspace(screen)) << "the browser comes first";
    ASSERT_EQ(click(project), 0);
    EXPECT_TRUE(waitFor(workspace, &screen)) << "the project button shows the main screen";
    EXPECT_GE(findInBar(screen, o, kProjectMarkPressed).x, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    fs::create_directories(LH_SCREENSHOT_DIR);
    EXPECT_TRUE(writePng(std::string(LH_SCREENSHOT_DIR) + "/project_shell_x11.png", xs.grab()));

    ASSERT_EQ(click(browse), 0);
    EXPECT_TRUE(waitFor([&](const Picture& s) { return !workspace(s); }, &screen)) << "Browse brings the browser back";

    ASSERT_EQ(lh::testing::runCommand("xdotool key alt+F4"), 0);
    EXPECT_TRUE(waitForExit(p, kPatience).has_value()) << readFile(p.outputFile);
    stop(p);
}
