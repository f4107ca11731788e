// Under X: on a theme book, "Add Clip Art" of the theme panel opens the
// clip-art dialog; two clip arts chosen with Ctrl held and "Add" put both on
// the page being edited.
#include "BookPhotos.h"
#include "BookWalk.h"
#include "ProgramRun.h"
#include "ProgramScreen.h"
#include "XScreen.h"
#include "XvfbRun.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using namespace host::testing;
using book_photos::wizardCorner;

// In the main window: the theme panel's "Add Clip Art". In the clip-art
// dialog from its top-left corner: the first two cells of the grid, "Add".
constexpr POINT kAddClipArt = {760, 332};
constexpr POINT kFirstCell = {54, 116}, kSecondCell = {142, 116}, kAdd = {252, 357};
// The dialog is 394 pixels wide; its "Close" stands at the end of the title band.
constexpr int kDialogBand = 250;
// The first clip arts of the first category: the sun's disc and the flower's petals.
constexpr uint32_t kSunDisc = 0xFFD228, kPetals = 0xF05A96;

TEST(ClipArtWalkProgram, TwoCtrlClickedClipArtsAreAddedToThePageOnX11) {
    LH_RUN_UNDER_XVFB();
    if (!lh::testing::haveProgram("xdotool"))
        GTEST_SKIP() << "xdotool is missing";
    constexpr uint32_t kPhoto = 0x2050D0;
    const std::string handed = windowsPath(book_photos::writePhoto("clipart_photos", "c1.png", kPhoto));
    book_walk::skipProjectsPanel();
    XScreen xs;
    ASSERT_TRUE(xs.open());
    const POINT o = mainOrigin(lh::testing::kXvfbWidth, lh::testing::kXvfbHeight);
    auto click = [](POINT q, const char* held = nullptr) {
        const std::string at = "mousemove " + std::to_string(q.x) + " " + std::to_string(q.y) + " sleep 0.2 ";
        return xdo(held ? at + "keydown " + held + " sleep 0.1 click 1 sleep 0.1 keyup " + held : at + "click 1");
    };
    Picture pic;
    auto waitUntil = [&](const std::function<bool(const Picture&)>& done) { return book_walk::waitForScreen(xs, pic, done); };
    // Whether the page view shows a patch of a colour.
    auto shows = [&](const Picture& s, uint32_t colour) {
        const Box b = nearBoxOf(s, colour, o.x + 146, o.y + 95, o.x + 740, o.y + 425, 12);
        return !b.empty() && b.width() >= 6 && b.height() >= 6;
    };
    auto dialogCorner = [](const Picture& s) { return wizardCorner(s, kDialogBand); };

    // The first theme's book with one photo handed to it.
    Program p = start({"--module", "9"}, {{"LH_DISPLAY", ""}, {"LH_TEST_BOOK_PHOTOS", handed}},
                      (sandbox() / "clipart_walk_x11.log").string());
    // Starting the program and placing the photo takes long on a loaded machine.
    bool placed = false;
    for (int round = 0; round < 4 && !placed; ++round)
        placed = waitUntil([&](const Picture& s) { return shows(s, kPhoto); });
    xs.screenshot("clipart_add_before_x11.png");
    ASSERT_TRUE(placed) << readFile(p.outputFile);
    ASSERT_FALSE(shows(pic, kSunDisc) || shows(pic, kPetals)) << "no clip art on the page yet";

    // "Add Clip Art": the dialog over the workspace, the first category's clip art in its grid.
    ASSERT_EQ(click(POINT{o.x + kAddClipArt.x, o.y + kAddClipArt.y}), 0);
    const bool opened = waitUntil([&](const Picture& s) { return dialogCorner(s).x >= 0; });
    xs.screenshot("clipart_add_dialog_x11.png");
    ASSERT_TRUE(opened) << "the clip-art dialog" << readFile(p.outputFile);
    const POINT d = dialogCorner(pic);
    auto inDialog = [&](POINT q) { return POINT{d.x + q.x, d.y + q.y}; };

    // The flower, then the sun with Ctrl held: both chosen.
    ASSERT_EQ(click(inDialog(kSecondCell)), 0);
    ASSERT_EQ(click(inDialog(kFirstCell), "ctrl"), 0);
    xs.screenshot("clipart_add_chosen_x11.png");
    ASSERT_EQ(click(inDialog(kAdd)), 0);
    ASSERT_TRUE(waitUntil([&](const Picture& s) { return dialogCorner(s).x < 0; })) << "the dialog closes";

    // Both clip arts on the page, over the photo that stays.
    const bool added = waitUntil([&](const Picture& s) { return shows(s, kSunDisc) && shows(s, kPetals); });
    xs.screenshot("clipart_add_after_x11.png");
    EXPECT_TRUE(added) << "the sun and the flower on the page" << readFile(p.outputFile);
    EXPECT_TRUE(shows(pic, kPhoto));
    stop(p);
}

}  // namespace
