// Under X, from a fresh per-user folder: three photos selected in the
// browser, the command bar's project button, the new-book wizard's "Creative
// Themes" and "Landscape", "Next", "Travel" in the "Themes" combo, its first
// page and "Done"; the book then holds the three photos in their order, and
// "NextPage" pages through all of its pages.
#include "BookPhotos.h"
#include "BookWalk.h"
#include "MainWindow.h"
#include "ProgramRun.h"
#include "ProgramScreen.h"
#include "XScreen.h"
#include "XvfbRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace host::testing;
using book_photos::near;
using book_photos::wizardCorner;

bool showsWizard(const Picture& s) { return wizardCorner(s).x >= 0; }

// Pixels of the frame a grid draws round its chosen cell, inside the wizard.
int selectionPixels(const Picture& s) {
    const POINT o = wizardCorner(s);
    if (o.x < 0)
        return 0;
    int n = 0;
    for (int y = std::max<int>(0, o.y); y < std::min<int>(s.height, o.y + 384); ++y)
        for (int x = std::max<int>(0, o.x - 2); x < std::min<int>(s.width, o.x + 421); ++x)
            n += near(s.at(x, y), 0x5860FF, 6) ? 1 : 0;
    return n;
}

TEST(WizardWalkProgram, FromTheBrowserThroughTheWizardToTheFilledBookOnX11) {
    LH_RUN_UNDER_XVFB();
    if (!lh::testing::haveProgram("xdotool"))
        GTEST_SKIP() << "xdotool is missing";
    // Flat colours that neither the browser's nor the book's own pictures hold.
    const std::vector<uint32_t> colours = {0xD03020, 0x20A040, 0x2050D0};
    const char* names[] = {"p1.png", "p2.png", "p3.png"};
    fs::path folder;
    for (std::size_t i = 0; i < colours.size(); ++i)
        folder = book_photos::writePhoto("walk_photos", names[i], colours[i]).parent_path();
    book_walk::skipProjectsPanel();
    XScreen xs;
    ASSERT_TRUE(xs.open());
    const int w = lh::testing::kXvfbWidth, h = lh::testing::kXvfbHeight;
    const POINT o = mainOrigin(w, h);
    auto at = [](POINT q) { return std::to_string(q.x) + " " + std::to_string(q.y); };
    auto click = [&](POINT q) { return xdo("mousemove " + at(q) + " sleep 0.2 click 1"); };
    Picture pic;
    auto waitUntil = [&](const std::function<bool(const Picture&)>& done) { return book_walk::waitForScreen(xs, pic, done); };
    // The browser's photo area, right of the folder pane and left of the control panel.
    const int ax0 = o.x + 218, ay0 = o.y + 76, ax1 = o.x + 782, ay1 = o.y + 650;
    auto thumbsIn = [&](const Picture& s) {
        std::vector<Box> out;
        for (uint32_t c : colours)
            out.push_back(nearBoxOf(s, c, ax0, ay0, ax1, ay1, 8));
        return out;
    };

    Program p = start({folder.string()}, {{"LH_DISPLAY", ""}}, (sandbox() / "wizard_walk_x11.log").string());
    std::vector<Box> thumbs;
    ASSERT_TRUE(waitUntil([&](const Picture& s) {
        thumbs = thumbsIn(s);
        return std::all_of(thumbs.begin(), thumbs.end(), [](const Box& b) { return !b.empty() && b.width() >= 40; });
    })) << readFile(p.outputFile);
    // Pixels of a photo's own colour inside its thumbnail: the selection band covers some.
    auto plainCount = [&](const Picture& s, std::size_t i) {
        int n = 0;
        for (int y = thumbs[i].top; y <= thumbs[i].bottom; ++y)
            for (int x = thumbs[i].left; x <= thumbs[i].right; ++x)
                n += near(s.at(x, y), colours[i], 8) ? 1 : 0;
        return n;
    };
    std::vector<int> plain;
    for (std::size_t i = 0; i < thumbs.size(); ++i)
        plain.push_back(plainCount(pic, i));

    // The first photo clicked, the third Shift-clicked: all three are selected.
    ASSERT_EQ(xdo("mousemove " + at(thumbs[0].centre()) + " sleep 0.2 click 1"), 0);
    ASSERT_TRUE(waitUntil([&](const Picture& s) { return plainCount(s, 0) < plain[0]; })) << "the first selected";
    ASSERT_EQ(xdo("mousemove " + at(thumbs[2].centre()) + " sleep 0.2 keydown shift click 1 keyup shift"), 0);
    ASSERT_TRUE(waitUntil([&](const Picture& s) {
        return plainCount(s, 0) < plain[0] && plainCount(s, 1) < plain[1] && plainCount(s, 2) < plain[2];
    })) << "the run of three selected";
    xs.screenshot("wizard_walk_selection_x11.png");

    // The command bar's project button (its mark's colour) opens the book's wizard.
    const Box project = boxOf(pic, 0xA06CD0, o.x, o.y + 26, std::min(w, o.x + host::kDefaultWidth), o.y + 68);
    ASSERT_FALSE(project.empty()) << "the project button";
    ASSERT_EQ(click(project.centre()), 0);
    ASSERT_TRUE(waitUntil([](const Picture& s) { return showsWizard(s); })) << readFile(p.outputFile);
    const POINT c = wizardCorner(pic);
    // The wizard's pages lie at (12, 40) inside it.
    auto inPage = [&](int x, int y) { return POINT{c.x + 12 + x, c.y + 40 + y}; };
    auto wizardPixel = [&](const Picture& s, POINT q) { return s.at(q.x, q.y); };
    const POINT themes = inPage(60, 51), landscape = inPage(60, 173), next = inPage(347, 279);
    const uint32_t radioBefore = wizardPixel(pic, POINT{themes.x - 10, themes.y});
    ASSERT_EQ(click(themes), 0);  // "Creative Themes"
    ASSERT_EQ(click(landscape), 0);
    // The radios redraw as checked before "Next" is pressed.
    waitUntil([&](const Picture& s) { return wizardPixel(s, POINT{themes.x - 10, themes.y}) != radioBefore; });
    xs.screenshot("wizard_walk_a_x11.png");
    ASSERT_EQ(click(next), 0);
    ASSERT_TRUE(waitUntil([&](const Picture& s) { return selectionPixels(s) > 150; })) << "page B's grid";

    // "Travel", the catalog's second theme, from the "Themes" combo: the grid shows other pages.
    const Picture firstTheme = pic;
    auto gridChanged = [&](const Picture& s) {
        const POINT a = inPage(12, 40), b = inPage(385, 222);
        int n = 0;
        for (int y = a.y; y < b.y; ++y)
            for (int x = a.x; x < b.x; ++x)
                n += near(s.at(x, y), firstTheme.at(x, y), 30) ? 0 : 1;
        return n > 2000;
    };
    ASSERT_EQ(click(inPage(296, 19)), 0);
    ASSERT_EQ(xdo("sleep 0.3 key Down sleep 0.2 key Return"), 0);
    ASSERT_TRUE(waitUntil(gridChanged)) << "the grid shows the second theme";
    // Its first page's cell, chosen: the selection frame stands round it.
    const POINT cell = inPage(56, 84);
    ASSERT_EQ(click(cell), 0);
    auto framedFirst = [&](const Picture& s) {
        int n = 0;
        for (int y = cell.y - 50; y < cell.y + 50; ++y)
            for (int x = cell.x - 50; x < cell.x + 50; ++x)
                n += near(s.at(x, y), 0x5860FF, 6) ? 1 : 0;
        return n > 150;
    };
    ASSERT_TRUE(waitUntil(framedFirst)) << "the first cell is chosen";
    xs.screenshot("wizard_walk_b_x11.png");
    ASSERT_EQ(click(next), 0);  // "Done" stands where "Next" stood
    ASSERT_TRUE(waitUntil([](const Picture& s) { return !showsWizard(s); })) << "Done closes the wizard";

    std::vector<int> order;
    ASSERT_NO_FATAL_FAILURE(book_walk::photosPageByPage(xs, o, colours, "wizard_walk", &order)) << readFile(p.outputFile);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2})) << "the three photos in the order they were selected";
    stop(p);
}

}  // namespace
