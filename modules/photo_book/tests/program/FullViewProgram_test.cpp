// The book's pages shown over the whole X screen: "Full Screen" of the tool
// bar covers the screen with the page shown, "Next Image" and Page Down page
// through the book, keypad + zooms in and a drag moves the page about, Esc
// goes back to the workspace on the page shown last.
#include "MainWindow.h"
#include "BookPhotos.h"
#include "ProgramRun.h"
#include "XScreen.h"
#include "XvfbRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace host::testing;
using book_photos::near;

constexpr uint32_t kTeal = 0x2A9D8F, kYellow = 0xF0C040, kCoral = 0xE0604A;

// In the main window: the middle of the page view, the tool bar's "Full
// Screen", the film strip's first two cells and "New Page".
constexpr POINT kCentre = {474, 260}, kFullScreen = {774, 94}, kNewPage = {763, 512};
constexpr POINT kCell[] = {{224, 526}, {282, 526}};
// On the X screen: the full view's bar at the top-left corner.
constexpr POINT kPreviousImage = {455, 20}, kNextImage = {562, 20};

struct FullViewRun {
    XScreen screen;
    Program program;
    POINT origin{};
    std::string at(POINT p) const { return std::to_string(origin.x + p.x) + " " + std::to_string(origin.y + p.y); }
    uint32_t pixel(POINT p) const { return screen.pixel(origin.x + p.x, origin.y + p.y); }
    int click(POINT p) const { return xdo("mousemove " + at(p) + " sleep 0.2 click 1"); }
    int clickScreen(POINT p) const {
        return xdo("mousemove " + std::to_string(p.x) + " " + std::to_string(p.y) + " sleep 0.2 click 1");
    }
    // Where teal starts or ends along the X screen's row y between x0 and x1.
    std::vector<int> edges(int y, int x0, int x1) const {
        std::vector<int> out;
        bool last = near(screen.pixel(x0, y), kTeal);
        for (int x = x0 + 1; x < x1; ++x) {
            const bool teal = near(screen.pixel(x, y), kTeal);
            if (teal != last)
                out.push_back(x);
            last = teal;
        }
        return out;
    }
    // The workspace shows the striped photo in the middle of its page.
    bool workspaceStriped() const {
        return edges(origin.y + kCentre.y, origin.x + kCentre.x - 60, origin.x + kCentre.x + 60).size() >= 4;
    }
};

// The middle row of the X screen around its centre.
constexpr int kScreenW = lh::testing::kXvfbWidth, kScreenH = lh::testing::kXvfbHeight;
std::vector<int> middleEdges(const FullViewRun& run) {
    return run.edges(kScreenH / 2, kScreenW / 2 - 250, kScreenW / 2 + 250);
}
bool fullViewStriped(const FullViewRun& run) { return middleEdges(run).size() >= 4; }
// The whole middle row: zoomed in, the stripes may all lie off its centre.
std::vector<int> rowEdges(const FullViewRun& run) { return run.edges(kScreenH / 2, 0, kScreenW); }
// The mean distance between stripe edges; 0 with fewer than two.
double stripeWidth(const std::vector<int>& e) {
    return e.size() < 2 ? 0.0 : double(e.back() - e.front()) / double(e.size() - 1);
}
// The screen's four corners outside the bar are the black margin round a fitted page.
bool cornersBlack(const FullViewRun& run) {
    for (POINT p : {POINT{3, kScreenH - 3}, POINT{kScreenW - 3, kScreenH - 3}, POINT{kScreenW - 3, 60}})
        if (!near(run.screen.pixel(p.x, p.y), 0x000000, 8))
            return false;
    return true;
}
// The full view's bar stands at the top of the screen, above the main window.
bool barShown(const FullViewRun& run) { return !near(run.screen.pixel(300, 20), 0x000000, 8); }
// The full view shows a striped page, drawn the same in two looks running.
bool settledStriped(const FullViewRun& run, std::vector<int>* last) {
    const std::vector<int> now = middleEdges(run);
    const bool same = now == *last;
    *last = now;
    return barShown(run) && cornersBlack(run) && now.size() >= 4 && same;
}

// The program with a coral and a striped photo on page 1, shown.
bool startBook(FullViewRun& run, const char* log) {
    const fs::path coral = book_photos::writePhoto("full_view_photos", "coral.png", kCoral);
    const fs::path stripes = book_photos::writePhoto("full_view_photos", "stripes.png", kTeal, kYellow);
    const fs::path ini = sandbox() / "home/.config/Brelvix/Lumenharbor/5.0/Projects/Projects.ini";
    fs::create_directories(ini.parent_path());
    std::ofstream(ini) << "[Wizard Panel]\nNeverShow=1\n";
    if (!run.screen.open())
        return false;
    run.origin = {(kScreenW - std::min(host::kDefaultWidth, kScreenW)) / 2,
                  (kScreenH - std::min(host::kDefaultHeight, kScreenH)) / 2};
    run.program = start({"--module", "9"},
                        {{"LH_DISPLAY", ""}, {"LH_TEST_PAGE_EDIT", windowsPath(coral) + ";" + windowsPath(stripes)}},
                        (sandbox() / log).string());
    for (int round = 0; round < 4; ++round)
        if (waitFor([&] { return run.workspaceStriped(); }))
            return true;
    return false;
}

TEST(FullViewProgram, FullScreenPagesThroughAndEscReturnsOnX11) {
    LH_RUN_UNDER_XVFB();
    if (!lh::testing::haveProgram("xdotool"))
        GTEST_SKIP() << "xdotool is missing";
    FullViewRun run;
    ASSERT_TRUE(startBook(run, "full_view_x11.log")) << readFile(run.program.outputFile);
    // A third page after the photos' page, then the photos' page shown again.
    ASSERT_EQ(run.click(kNewPage), 0);
    ASSERT_TRUE(waitFor([&] { return !run.workspaceStriped(); }));
    ASSERT_EQ(run.click(kCell[1]), 0);
    ASSERT_TRUE(waitFor([&] { return run.workspaceStriped(); }));
    const POINT toolbarPoint{kFullScreen.x - 30, kFullScreen.y};
    const uint32_t toolbar = run.pixel(toolbarPoint);

    // "Full Screen": page 1 over the whole screen, fitted inside a black margin.
    ASSERT_EQ(run.click(kFullScreen), 0);
    std::vector<int> last;
    ASSERT_TRUE(waitFor([&] { return settledStriped(run, &last); })) << readFile(run.program.outputFile);
    run.screen.screenshot("photo_book_fullview_x11.png");

    // "Previous Image" to page 0, Page Down back to page 1, "Next Image" to page 2.
    ASSERT_EQ(run.clickScreen(kPreviousImage), 0);
    ASSERT_TRUE(waitFor([&] { return !fullViewStriped(run); })) << "page 0";
    ASSERT_EQ(xdo("key Next"), 0);
    ASSERT_TRUE(waitFor([&] { return fullViewStriped(run); })) << "page 1 by Page Down";
    ASSERT_EQ(run.clickScreen(kNextImage), 0);
    ASSERT_TRUE(waitFor([&] { return !fullViewStriped(run); })) << "page 2";

    // Esc: the workspace again, on page 2, the page shown last.
    ASSERT_EQ(xdo("key Escape"), 0);
    ASSERT_TRUE(waitFor([&] { return !barShown(run) && near(run.pixel(toolbarPoint), toolbar, 8); }))
        << "the tool bar shows again";
    EXPECT_TRUE(waitFor([&] { return !run.workspaceStriped(); })) << "the workspace shows page 2";
    EXPECT_FALSE(run.workspaceStriped());
    stop(run.program);
}

TEST(FullViewProgram, KeypadPlusZoomsAndADragPansOnX11) {
    LH_RUN_UNDER_XVFB();
    if (!lh::testing::haveProgram("xdotool"))
        GTEST_SKIP() << "xdotool is missing";
    FullViewRun run;
    ASSERT_TRUE(startBook(run, "full_view_zoom_x11.log")) << readFile(run.program.outputFile);
    ASSERT_EQ(run.click(kFullScreen), 0);
    std::vector<int> last;
    ASSERT_TRUE(waitFor([&] { return settledStriped(run, &last); })) << readFile(run.program.outputFile);

    // Keypad + three times: the stripes are drawn wider. Each step is waited
    // for until it stands still before the next key: a busy program draws
    // only the last of keys sent together, and the drag below must start from
    // the last step, not from one still to come.
    double width = stripeWidth(rowEdges(run));
    const double fitted = width;
    ASSERT_GT(fitted, 0.0);
    for (int press = 1; press <= 3; ++press) {
        const double was = width;
        ASSERT_EQ(xdo("key KP_Add"), 0);
        last.clear();
        ASSERT_TRUE(waitFor([&] {
            const std::vector<int> now = rowEdges(run);
            const bool same = now == last;
            last = now;
            width = stripeWidth(now);
            return same && width > was;
        })) << "zoom step " << press << " from a stripe width of " << was;
    }
    ASSERT_GT(width, fitted * 1.4);

    // A drag moves the page with the pointer: the stripes' edges move.
    const std::vector<int> before = last;
    ASSERT_EQ(xdoDrag(700, 500, 563, 430, 6), 0);
    ASSERT_TRUE(waitFor([&] {
        const std::vector<int> now = rowEdges(run);
        return !now.empty() && now != before;
    })) << "the page moved";
    run.screen.screenshot("photo_book_fullview_zoomed_x11.png");
    stop(run.program);
}

}  // namespace

namespace {

// Headless: photos dropped on page 1, then the page shown full screen.
TEST(FullViewProgram, PageOneFillsTheScreenHeadless) {
    const fs::path coral = book_photos::writePhoto("full_view_headless", "coral.png", kCoral);
    const fs::path stripes = book_photos::writePhoto("full_view_headless", "stripes.png", kTeal, kYellow);
    const fs::path ini = sandbox() / "home/.config/Brelvix/Lumenharbor/5.0/Projects/Projects.ini";
    fs::create_directories(ini.parent_path());
    std::ofstream(ini) << "[Wizard Panel]\nNeverShow=1\n";
    const std::string shot = std::string(LH_SCREENSHOT_DIR) + "/full_view.png";
    fs::create_directories(LH_SCREENSHOT_DIR);
    fs::remove(shot);
    Program p = start({"--headless", "--module", "9", "--screenshot", shot},
                      {{"LH_SCREEN", "1280x1024"},
                       {"LH_TEST_PAGE_EDIT", windowsPath(coral) + ";" + windowsPath(stripes)},
                       {"LH_TEST_FULL_VIEW", "1"}},
                      (sandbox() / "full_view_headless.log").string());
    EXPECT_EQ(waitForExitWhileWorking(p), 0) << readFile(p.outputFile);
    stop(p);
    const Picture pic = readPng(shot);
    ASSERT_EQ(pic.width, 1280);
    ASSERT_EQ(pic.height, 1024);
    auto at = [&](int x, int y) { return pic.pixels[std::size_t(y) * pic.width + x]; };
    // A fitted page leaves its black margin at every edge of the screen, bar aside.
    for (POINT c : {POINT{3, 1020}, POINT{1276, 1020}, POINT{1276, 100}})
        EXPECT_TRUE(near(at(c.x, c.y), 0x000000, 8)) << c.x << "," << c.y;
    int coralPixels = 0, tealPixels = 0;
    for (uint32_t v : pic.pixels) {
        coralPixels += near(v, kCoral, 12);
        tealPixels += near(v, kTeal, 12);
    }
    // Both photos large: far more than the workspace's page view could show.
    EXPECT_GT(coralPixels, 60000);
    EXPECT_GT(tealPixels, 30000);
}

}  // namespace
