// The photo book's pages in the program on X11: the page buttons and the film
// strip's cells show the pages, dragging a cell reorders them, and "Object
// Order" pops its menu. Headless, photos handed to the book fill its pages.
#include "MainWindow.h"
#include "BookPhotos.h"
#include "ProgramRun.h"
#include "XScreen.h"
#include "XvfbRun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace host::testing;

constexpr uint32_t kTeal = 0x2A9D8F, kYellow = 0xF0C040, kCoral = 0xE0604A;

fs::path writePhoto(const char* name, uint32_t rgb, uint32_t stripes = 0) {
    return book_photos::writePhoto("book_pages_photos", name, rgb, stripes);
}

using book_photos::near;

constexpr POINT kCentre = {474, 260};
// The workspace's controls in the main window: the page buttons beside the
// page label, the film strip's first cells and its "New Page" button, and the
// tool bar's "Object Order".
constexpr POINT kPrevPage = {441, 478}, kNextPage = {573, 478}, kNewPage = {763, 512}, kOrder = {621, 94};
constexpr POINT kCell[] = {{224, 526}, {282, 526}, {340, 526}};

struct X11Run {
    XScreen screen;
    Program program;
    POINT origin{};
    std::string at(POINT p) const { return std::to_string(origin.x + p.x) + " " + std::to_string(origin.y + p.y); }
    uint32_t pixel(int x, int y) const { return screen.pixel(origin.x + x, origin.y + y); }
    int click(POINT p) const { return xdo("mousemove " + at(p) + " sleep 0.2 click 1"); }
    int changes(POINT centre = kCentre) const {
        int n = 0;
        bool last = near(pixel(centre.x - 60, centre.y), kTeal);
        for (int d = -60; d <= 60; ++d) {
            const bool teal = near(pixel(centre.x + d, centre.y), kTeal);
            n += teal != last;
            last = teal;
        }
        return n;
    }
};

bool startX11(X11Run& run, const std::string& photos, const char* log) {
    const fs::path ini = sandbox() / "home/.config/Brelvix/Lumenharbor/5.0/Projects/Projects.ini";
    fs::create_directories(ini.parent_path());
    std::ofstream(ini) << "[Wizard Panel]\nNeverShow=1\n";
    const int w = lh::testing::kXvfbWidth, h = lh::testing::kXvfbHeight;
    run.origin = {(w - std::min(host::kDefaultWidth, w)) / 2, (h - std::min(host::kDefaultHeight, h)) / 2};
    run.program = start({"--module", "9"}, {{"LH_DISPLAY", ""}, {"LH_TEST_PAGE_EDIT", photos}},
                        (sandbox() / log).string());
    for (int round = 0; round < 4; ++round)
        if (waitFor([&] { return run.changes() >= 4; }))
            return true;
    return false;
}

// The program with a coral and a striped photo on page 1 and an empty page 2
// added through the film strip's "New Page".
struct ThreePages {
    X11Run run;
    bool striped() const { return run.changes() >= 4; }
    bool start(const char* log) {
        const fs::path coral = writePhoto("coral.png", kCoral), stripes = writePhoto("stripes.png", kTeal, kYellow);
        if (!run.screen.open() || !startX11(run, windowsPath(coral) + ";" + windowsPath(stripes), log))
            return false;
        // "New Page" adds an empty page after the shown one and shows it.
        return run.click(kNewPage) == 0 && waitFor([&] { return !striped(); });
    }
};

TEST(BookPagesProgram, PageButtonsAndCellsShowThePagesOnX11) {
    LH_RUN_UNDER_XVFB();
    if (!lh::testing::haveProgram("xdotool"))
        GTEST_SKIP() << "xdotool is missing";
    ThreePages book;
    ASSERT_TRUE(book.start("book_pages_x11.log")) << readFile(book.run.program.outputFile);
    X11Run& run = book.run;
    const auto striped = [&] { return book.striped(); };
    // A cell shows its page; "NextPage" the one after it.
    ASSERT_EQ(run.click(kCell[1]), 0);
    ASSERT_TRUE(waitFor(striped)) << "cell 1 shows page 1";
    ASSERT_EQ(run.click(kNextPage), 0);
    ASSERT_TRUE(waitFor([&] { return !striped(); })) << "page 2 again";
    run.screen.screenshot("photo_book_pages_x11.png");
    stop(run.program);
}

TEST(BookPagesProgram, DraggingACellReordersThePagesOnX11) {
    LH_RUN_UNDER_XVFB();
    if (!lh::testing::haveProgram("xdotool"))
        GTEST_SKIP() << "xdotool is missing";
    ThreePages book;
    ASSERT_TRUE(book.start("book_reorder_x11.log")) << readFile(book.run.program.outputFile);
    X11Run& run = book.run;
    const auto striped = [&] { return book.striped(); };
    // Page 2's cell (the empty page, shown) dragged onto page 1's: the pages swap.
    ASSERT_EQ(xdoDrag(run.origin.x + kCell[2].x, run.origin.y + kCell[2].y, run.origin.x + kCell[1].x,
                      run.origin.y + kCell[1].y, 8),
              0);
    ASSERT_EQ(run.click(kCell[2]), 0);
    EXPECT_TRUE(waitFor(striped)) << "the photos are on page 2 now";
    run.screen.screenshot("photo_book_reorder_x11.png");
    stop(run.program);
}

TEST(BookPagesProgram, ObjectOrderPopsTheOrderMenuOnX11) {
    LH_RUN_UNDER_XVFB();
    if (!lh::testing::haveProgram("xdotool"))
        GTEST_SKIP() << "xdotool is missing";
    const fs::path coral = writePhoto("coral.png", kCoral), stripes = writePhoto("stripes.png", kTeal, kYellow);
    X11Run run;
    ASSERT_TRUE(run.screen.open());
    ASSERT_TRUE(startX11(run, windowsPath(coral) + ";" + windowsPath(stripes), "book_order_x11.log"))
        << readFile(run.program.outputFile);
    // "Object Order" pops the order menu under its button.
    const POINT item{kOrder.x, kOrder.y + 30};
    const uint32_t under = run.pixel(item.x, item.y);
    ASSERT_EQ(run.click(kOrder), 0);
    EXPECT_TRUE(waitFor([&] { return !near(run.pixel(item.x, item.y), under, 8); })) << "the menu shows";
    run.screen.screenshot("photo_book_order_menu_x11.png");
    ASSERT_EQ(xdo("key Escape"), 0);
    stop(run.program);
}


// Three photos handed to the book on page 1: its two slots take two, the
// third goes to a new page made from the template, which is shown with the
// tool bar, the page label and the film strip of the three pages.
TEST(BookPagesProgram, ThreeHandedPhotosFillPageOneAndStartPageTwo) {
    const fs::path a = writePhoto("a.png", kCoral), b = writePhoto("b.png", kTeal, kYellow),
                   c = writePhoto("c.png", 0x3050C0);
    const fs::path ini = sandbox() / "home/.config/Brelvix/Lumenharbor/5.0/Projects/Projects.ini";
    fs::create_directories(ini.parent_path());
    std::ofstream(ini) << "[Wizard Panel]\nNeverShow=1\n";
    const std::string shot = std::string(LH_SCREENSHOT_DIR) + "/photo_book_workspace.png";
    fs::create_directories(LH_SCREENSHOT_DIR);
    fs::remove(shot);
    Program p = start({"--headless", "--module", "9", "--screenshot", shot},
                      {{"LH_SCREEN", "1280x1024"},
                       {"LH_TEST_BOOK_PHOTOS", windowsPath(a) + ";" + windowsPath(b) + ";" + windowsPath(c)}},
                      (sandbox() / "book_workspace.log").string());
    EXPECT_EQ(waitForExitWhileWorking(p), 0) << readFile(p.outputFile);
    stop(p);
    const Picture pic = readPng(shot);
    ASSERT_EQ(pic.width, 1280);
    auto count = [&](uint32_t rgb) {
        int n = 0;
        for (uint32_t v : pic.pixels)
            n += near(v, rgb, 12);
        return n;
    };
    // Page 2, made for the third photo, is shown; page 1's cell shows the
    // first two photos small.
    EXPECT_GT(count(0x3050C0), 5000) << "page 2 shows the third photo";
    EXPECT_GT(count(kCoral), 30) << "page 1's cell shows the first photo";
    EXPECT_LT(count(kCoral), 5000) << "page 1 is not the page shown";
    EXPECT_GT(count(kYellow), 30) << "and the second";
}

}  // namespace
