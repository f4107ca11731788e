// Under X: a custom book made in the new-book wizard, its custom panel's
// "SelectBkground" opens the background pop-up beside the button, and a
// double click on a background puts it on the page and closes the pop-up.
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

namespace {

using namespace host::testing;
using book_photos::near;
using book_photos::wizardCorner;

// In the main window: the custom panel's "SelectBkground", the pop-up it
// opens (370 x 147, left of the button and 55 pixels above it) with its
// second background's cell, the page view left of the pop-up and the panel
// under the pop-up's right end, below the background's preview (which shows
// the new background).
constexpr POINT kSelectBackground = {772, 196}, kPopup = {380, 121}, kSecondBackground = {519, 176};
constexpr POINT kBinder = {178, 160};
// Two points of the page's margins, clear of its photos and texts.
constexpr POINT kPageMargins[] = {{208, 406}, {578, 416}};
constexpr RECT kPageLeft = {190, 120, 376, 430}, kPanelUnderPopup = {652, 228, 746, 266};

// Pixels that differ clearly between two pictures inside `r` (main window coordinates).
int changedIn(const Picture& a, const Picture& b, POINT o, RECT r) {
    int n = 0;
    for (int y = o.y + r.top; y < o.y + r.bottom; ++y)
        for (int x = o.x + r.left; x < o.x + r.right; ++x)
            n += near(a.at(x, y), b.at(x, y), 15) ? 0 : 1;
    return n;
}

TEST(OptionPopupProgram, TheBackgroundPopupChangesThePageOnX11) {
    LH_RUN_UNDER_XVFB();
    if (!lh::testing::haveProgram("xdotool"))
        GTEST_SKIP() << "xdotool is missing";
    book_walk::skipProjectsPanel();
    XScreen xs;
    ASSERT_TRUE(xs.open());
    const POINT o = mainOrigin(lh::testing::kXvfbWidth, lh::testing::kXvfbHeight);
    auto at = [](POINT q) { return std::to_string(q.x) + " " + std::to_string(q.y); };
    auto inMain = [&](POINT q) { return POINT{o.x + q.x, o.y + q.y}; };
    auto click = [&](POINT q) { return xdo("mousemove " + at(q) + " sleep 0.2 click 1"); };
    Picture pic;
    auto waitUntil = [&](const std::function<bool(const Picture&)>& done) { return book_walk::waitForScreen(xs, pic, done); };

    // The book's first activation asks for a new book: "Custom", "Landscape", "Next", "Done".
    Program p = start({"--module", "9"}, {{"LH_DISPLAY", ""}}, (sandbox() / "option_popup_x11.log").string());
    ASSERT_TRUE(waitUntil([](const Picture& s) { return wizardCorner(s).x >= 0; })) << readFile(p.outputFile);
    const POINT c = wizardCorner(pic);
    auto inPage = [&](int x, int y) { return POINT{c.x + 12 + x, c.y + 40 + y}; };
    const Picture pageA = pic;
    ASSERT_EQ(click(inPage(60, 79)), 0);   // "Custom"
    ASSERT_EQ(click(inPage(60, 173)), 0);  // "Landscape"
    ASSERT_EQ(click(inPage(347, 279)), 0);  // "Next"
    // Page C: its background and layout grids frame their choices.
    ASSERT_TRUE(waitUntil([&](const Picture& s) {
        int n = 0;
        for (int y = c.y; y < c.y + 384; ++y)
            for (int x = c.x; x < c.x + 421; ++x)
                n += near(s.at(x, y), 0x5860FF, 6) ? 1 : 0;
        return n > 2 * 150;
    })) << "page C";
    ASSERT_EQ(click(inPage(347, 279)), 0);  // "Done"
    ASSERT_TRUE(waitUntil([](const Picture& s) { return wizardCorner(s).x < 0; })) << "Done closes the wizard";

    // The custom panel beside the page: its "SelectBkground" button shows.
    const POINT button = inMain(kSelectBackground);
    ASSERT_TRUE(waitUntil([&](const Picture& s) {
        const uint32_t v = s.at(button.x, button.y);
        return !near(v, 0xF7F8FA, 8) && (v & 0xFF) > ((v >> 16) & 0xFF) + 40;
    })) << "the custom panel's background button";
    // The page drawn (the binder strip left of it) in the book's own look, its
    // margins wearing the theme's green background, then settled: two looks
    // running alike. A busy program can stand still a while on the page's
    // first, light layout before it lays the theme's over it.
    const POINT binder = inMain(kBinder);
    auto themed = [](uint32_t v) {
        const int r = (v >> 16) & 0xFF, g = (v >> 8) & 0xFF;
        return g > r + 16 && g < 0xC0;
    };
    ASSERT_TRUE(waitUntil([&](const Picture& s) {
        if (!near(s.at(binder.x, binder.y), 0x3C3C46, 12))
            return false;
        for (POINT m : kPageMargins) {
            const POINT q = inMain(m);
            if (!themed(s.at(q.x, q.y)))
                return false;
        }
        return true;
    })) << "the page with its binder strip and the theme's background";
    Picture last;
    ASSERT_TRUE(waitUntil([&](const Picture& s) {
        const bool same = !last.pixels.empty() && changedIn(s, last, o, RECT{0, 70, 1000, 600}) == 0;
        last = s;
        return same;
    }));
    const Picture book = pic;
    xs.screenshot("option_popup_book_x11.png");

    // The pop-up over the page, beside its button.
    ASSERT_EQ(click(button), 0);
    const RECT popup = {kPopup.x, kPopup.y, kPopup.x + 370, kPopup.y + 147};
    ASSERT_TRUE(waitUntil([&](const Picture& s) { return changedIn(s, book, o, popup) > 370 * 147 / 3; }))
        << "the background pop-up";
    xs.screenshot("option_popup_background_x11.png");
    EXPECT_EQ(changedIn(pic, book, o, RECT{kPopup.x - 40, kPopup.y + 20, kPopup.x - 4, kPopup.y + 120}), 0)
        << "nothing changes left of the pop-up";

    // A double click on the second background: the page wears it, the pop-up is gone.
    ASSERT_EQ(xdo("mousemove " + at(inMain(kSecondBackground)) + " sleep 0.2 click --repeat 2 --delay 80 1"), 0);
    const bool applied = waitUntil([&](const Picture& s) {
        return changedIn(s, book, o, kPageLeft) > 5000 && changedIn(s, book, o, kPanelUnderPopup) < 200;
    });
    xs.screenshot("option_popup_applied_x11.png");
    ASSERT_TRUE(applied) << "the chosen background on the page, the pop-up closed: "
                         << changedIn(pic, book, o, kPageLeft) << " " << changedIn(pic, book, o, kPanelUnderPopup);
    EXPECT_EQ(changedIn(pic, book, o, kPanelUnderPopup), 0) << "the panel shows again as it was";
    stop(p);
}

}  // namespace
