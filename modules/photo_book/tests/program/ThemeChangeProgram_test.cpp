// Under X: a theme book holding three photos, "View Designs" of the theme
// panel opens the theme dialog, another theme and "Apply" rebuild the book
// from it under the progress screen, and its pages hold the same photos in
// their order.
#include "BookPhotos.h"
#include "BookWalk.h"
#include "ProgramRun.h"
#include "ProgramScreen.h"
#include "XScreen.h"
#include "XvfbRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace host::testing;
using book_photos::near;
using book_photos::wizardCorner;

// In the main window: the theme panel's "View Designs". In the theme dialog
// from its top-left corner: the "Themes" combo, the first cell, "Apply".
constexpr POINT kViewDesigns = {700, 270};
constexpr POINT kThemesCombo = {130, 55}, kFirstCell = {77, 135}, kApply = {294, 396};

TEST(ThemeChangeProgram, AnotherThemeKeepsThePhotosOnX11) {
    LH_RUN_UNDER_XVFB();
    if (!lh::testing::haveProgram("xdotool"))
        GTEST_SKIP() << "xdotool is missing";
    const std::vector<uint32_t> colours = {0xD03020, 0x20A040, 0x2050D0};
    std::string handed;
    for (std::size_t i = 0; i < colours.size(); ++i) {
        const std::string name = "t" + std::to_string(i + 1) + ".png";
        handed += (i ? ";" : "") + windowsPath(book_photos::writePhoto("theme_photos", name.c_str(), colours[i]));
    }
    book_walk::skipProjectsPanel();
    XScreen xs;
    ASSERT_TRUE(xs.open());
    const POINT o = mainOrigin(lh::testing::kXvfbWidth, lh::testing::kXvfbHeight);
    auto click = [](POINT q) {
        return xdo("mousemove " + std::to_string(q.x) + " " + std::to_string(q.y) + " sleep 0.2 click 1");
    };
    Picture pic;
    auto waitUntil = [&](const std::function<bool(const Picture&)>& done) { return book_walk::waitForScreen(xs, pic, done); };
    auto shows = [&](const Picture& s, uint32_t colour) {
        const Box b = nearBoxOf(s, colour, o.x + 146, o.y + 95, o.x + 640, o.y + 470, 10);
        return !b.empty() && b.width() >= 20 && b.height() >= 20;
    };

    // The first theme's book, the three photos handed to it as the browser
    // hands them: the last one shows on the page shown last.
    Program p = start({"--module", "9"}, {{"LH_DISPLAY", ""}, {"LH_TEST_BOOK_PHOTOS", handed}},
                      (sandbox() / "theme_change_x11.log").string());
    // Starting the program and placing the photos takes long on a loaded machine.
    bool placed = false;
    for (int round = 0; round < 4 && !placed; ++round)
        placed = waitUntil([&](const Picture& s) { return shows(s, colours[2]); });
    xs.screenshot("theme_change_book_x11.png");
    ASSERT_TRUE(placed) << readFile(p.outputFile);
    std::vector<int> before;
    ASSERT_NO_FATAL_FAILURE(book_walk::photosPageByPage(xs, o, colours, "theme_change_before", &before));
    ASSERT_EQ(before, (std::vector<int>{0, 1, 2}));

    // "View Designs": the theme dialog over the workspace.
    ASSERT_EQ(click(POINT{o.x + kViewDesigns.x, o.y + kViewDesigns.y}), 0);
    // A book not saved yet is first offered for saving: "No" goes on without it.
    auto asksToSave = [](const Picture& s) {
        int run = 0;
        for (int y = 0; y < s.height; y += 2)
            for (int x = 0; x < s.width; ++x)
                if ((run = s.at(x, y) == 0x0A246A ? run + 1 : 0) >= 200)
                    return true;
        return false;
    };
    ASSERT_TRUE(waitUntil([&](const Picture& s) { return asksToSave(s) || wizardCorner(s).x >= 0; }));
    if (asksToSave(pic)) {
        xs.screenshot("theme_change_save_question_x11.png");
        ASSERT_EQ(xdo("key n"), 0);
    }
    const bool opened = waitUntil([](const Picture& s) { return wizardCorner(s).x >= 0; });
    xs.screenshot("theme_change_dialog_x11.png");
    ASSERT_TRUE(opened) << "the theme dialog";
    const POINT d = wizardCorner(pic);
    auto inDialog = [&](POINT q) { return POINT{d.x + q.x, d.y + q.y}; };
    // "Travel" from the combo: the grid shows its pages; its first page, "Apply".
    const Picture firstTheme = pic;
    ASSERT_EQ(click(inDialog(kThemesCombo)), 0);
    ASSERT_EQ(xdo("sleep 0.3 key Down sleep 0.2 key Return"), 0);
    ASSERT_TRUE(waitUntil([&](const Picture& s) {
        int n = 0;
        for (int y = d.y + 80; y < d.y + 306; ++y)
            for (int x = d.x + 12; x < d.x + 416; ++x)
                n += near(s.at(x, y), firstTheme.at(x, y), 30) ? 0 : 1;
        return n > 2000;
    })) << "the grid shows the other theme";
    ASSERT_EQ(click(inDialog(kFirstCell)), 0);
    xs.screenshot("theme_change_chosen_x11.png");
    ASSERT_EQ(click(inDialog(kApply)), 0);
    // The dialog leaves the screen once the book is rebuilt, which takes long on a loaded machine.
    bool closed = false;
    for (int round = 0; round < 4 && !closed; ++round)
        closed = waitUntil([](const Picture& s) { return wizardCorner(s).x < 0; });
    ASSERT_TRUE(closed) << "the dialog closes";

    // The rebuilt book: its pages hold the same photos in their order.
    std::vector<int> after;
    ASSERT_NO_FATAL_FAILURE(book_walk::photosPageByPage(xs, o, colours, "theme_change_after", &after))
        << readFile(p.outputFile);
    EXPECT_EQ(after, (std::vector<int>{0, 1, 2}));
    stop(p);
}

}  // namespace
