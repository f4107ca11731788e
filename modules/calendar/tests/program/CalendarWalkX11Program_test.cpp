// The calendar's side panel walked with the pointer on X11: twelve months
// with their strip, the year moved on, a month chosen from the strip and the
// months paged through full screen; then, on a monthly calendar, a portrait
// design applied from the design dialog and an edge put on the photo slot.
#include "ProgramRun.h"
#include "ProgramScreen.h"
#include "XScreen.h"
#include "XvfbRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace host::testing;

// Where things stand in the main window (its top-left corner is 0, 0).
constexpr POINT kTwelveMonths = {640, 204}, kYearUp = {755, 256}, kSelectDesign = {682, 424},
                kPhotoEdges = {636, 462}, kFullScreen = {757, 94};
// The strip's cells and the page view left of the side panel.
constexpr int kCellX0 = 225, kCellStep = 61, kCellY = 526, kCellsShown = 9;
constexpr RECT kPageView = {160, 110, 575, 440};
// The dialogs, centred over the workspace: the design dialog's portrait
// radio, first design and "Apply"; the edge dialog's first edge and "Apply".
constexpr POINT kPortrait = {694, 138}, kFirstDesign = {541, 219}, kDesignApply = {767, 489};
constexpr POINT kFirstEdge = {541, 227}, kEdgeApply = {767, 482};
// The full view's bar stands at the screen's top-left corner.
constexpr POINT kNextMonth = {561, 19}, kExitFullView = {651, 19};
constexpr uint32_t kSlotColour = 0xCEC8C2, kStripFrame = 0x5860FF;

bool near(uint32_t a, uint32_t b, int tolerance) {
    for (int shift : {16, 8, 0})
        if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > tolerance)
            return false;
    return true;
}

struct Walk {
    XScreen screen;
    POINT o{};
    Picture pic;

    void startCalendar(const char* log) {
        const fs::path ini = sandbox() / "home/.config/Brelvix/Lumenharbor/5.0/Projects/Projects.ini";
        fs::create_directories(ini.parent_path());
        std::ofstream(ini) << "[Wizard Panel]\nNeverShow=1\nDefaultProj=Calendar\n";
        o = mainOrigin(lh::testing::kXvfbWidth, lh::testing::kXvfbHeight);
        program = start({"--module", "9"}, {{"LH_DISPLAY", ""}}, (sandbox() / log).string());
    }
    Program program;

    bool until(const std::function<bool(const Picture&)>& done) {
        return waitFor([&] {
            pic = screen.grab();
            return !pic.pixels.empty() && done(pic);
        });
    }
    // As until, and the screen then unchanged over two grabs running (drawn
    // to the end).
    bool settled(const std::function<bool(const Picture&)>& done) {
        std::vector<uint32_t> last;
        return until([&](const Picture& s) {
            const bool same = s.pixels == last;
            last = s.pixels;
            return done(s) && same;
        });
    }
    int click(POINT inWindow) const { return clickAt(POINT{o.x + inWindow.x, o.y + inWindow.y}); }
    static int clickAt(POINT p) {
        return xdo("mousemove " + std::to_string(p.x) + " " + std::to_string(p.y) + " sleep 0.2 click 1");
    }
    // The page view's pixels, to tell one page from another.
    std::vector<uint32_t> page(const Picture& s) const {
        std::vector<uint32_t> out;
        for (int y = o.y + kPageView.top; y < o.y + kPageView.bottom; y += 2)
            for (int x = o.x + kPageView.left; x < o.x + kPageView.right; x += 2)
                out.push_back(s.at(x, y));
        return out;
    }
    // The photo slot's size: its longest row and column of the slot's colour
    // (other greys of the page add no long runs).
    SIZE slot(const Picture& s) const {
        SIZE size{};
        for (int y = o.y + kPageView.top; y < o.y + kPageView.bottom; ++y)
            for (int x = o.x + kPageView.left, run = 0; x < o.x + kPageView.right; ++x) {
                run = near(s.at(x, y), kSlotColour, 6) ? run + 1 : 0;
                size.cx = std::max<LONG>(size.cx, run);
            }
        for (int x = o.x + kPageView.left; x < o.x + kPageView.right; ++x)
            for (int y = o.y + kPageView.top, run = 0; y < o.y + kPageView.bottom; ++y) {
                run = near(s.at(x, y), kSlotColour, 6) ? run + 1 : 0;
                size.cy = std::max<LONG>(size.cy, run);
            }
        return size;
    }
    int slotPixels(const Picture& s) const {
        int n = 0;
        for (int y = o.y + kPageView.top; y < o.y + kPageView.bottom; ++y)
            for (int x = o.x + kPageView.left; x < o.x + kPageView.right; ++x)
                n += near(s.at(x, y), kSlotColour, 6) ? 1 : 0;
        return n;
    }
    POINT cell(int i) const { return POINT{kCellX0 + kCellStep * i, kCellY}; }
    // Whether strip cell i wears the frame of the month shown.
    bool framed(const Picture& s, int i) const {
        const POINT c{o.x + cell(i).x, o.y + cell(i).y};
        int n = 0;
        for (int y = c.y - 30; y < c.y + 30; ++y)
            for (int x = c.x - 30; x < c.x + 30; ++x)
                n += near(s.at(x, y), kStripFrame, 40) ? 1 : 0;
        return n > 60;
    }
    // The full view's bar covers the screen's top-left corner, outside the
    // main window.
    uint32_t desktop = 0;
    bool fullView(const Picture& s) const { return !near(s.at(4, 10), desktop, 4); }
};

TEST(CalendarWalkX11Program, TwelveMonthsTheYearAMonthOfTheStripAndTheFullView) {
    LH_RUN_UNDER_XVFB();
    if (!lh::testing::haveProgram("xdotool"))
        GTEST_SKIP() << "xdotool is missing";
    Walk w;
    ASSERT_TRUE(w.screen.open());
    w.startCalendar("calendar_walk_months.log");
    ASSERT_TRUE(w.until([&](const Picture& s) { return w.slotPixels(s) > 5000; })) << readFile(w.program.outputFile);
    const std::vector<uint32_t> monthly = w.page(w.pic);
    w.desktop = w.pic.at(4, 10);

    // "Twelve Months": a page of its own design and the strip of months, the first framed.
    ASSERT_EQ(w.click(kTwelveMonths), 0);
    ASSERT_TRUE(w.settled([&](const Picture& s) { return w.framed(s, 0) && w.page(s) != monthly; }))
        << "twelve months with their strip";
    w.screen.screenshot("calendar_12month_x11.png");

    // "Up": the page shows the next year's month.
    const std::vector<uint32_t> thisYear = w.page(w.pic);
    ASSERT_EQ(w.click(kYearUp), 0);
    EXPECT_TRUE(w.settled([&](const Picture& s) { return w.page(s) != thisYear && w.framed(s, 0); }))
        << "the year moved on";
    w.screen.screenshot("calendar_year_up_x11.png");

    // The months start at this month: March's cell, when the strip shows it
    // (else the last cell shown), becomes the month shown.
    const std::time_t now = std::time(nullptr);
    const int startMonth = std::localtime(&now)->tm_mon + 1;
    const int march = (3 - startMonth + 12) % 12;
    const int chosen = march < kCellsShown ? march : kCellsShown - 1;
    if (chosen > 0) {
        const std::vector<uint32_t> first = w.page(w.pic);
        ASSERT_EQ(w.click(w.cell(chosen)), 0);
        EXPECT_TRUE(w.until([&](const Picture& s) {
            return w.framed(s, chosen) && !w.framed(s, 0) && w.page(s) != first;
        })) << "cell " << chosen << " shows its month";
        w.screen.screenshot("calendar_march_x11.png");
    }

    // "Full Screen", then "Next Month": the months over the whole screen.
    // The page under the bar:
    const auto fullPage = [](const Picture& s) {
        std::vector<uint32_t> out;
        for (int y = 60; y < s.height; y += 3)
            for (int x = 0; x < s.width; x += 3)
                out.push_back(s.at(x, y));
        return out;
    };
    ASSERT_EQ(w.click(kFullScreen), 0);
    ASSERT_TRUE(w.settled([&](const Picture& s) { return w.fullView(s); })) << "the full view";
    const std::vector<uint32_t> shown = fullPage(w.pic);
    w.screen.screenshot("calendar_full_view_x11.png");
    ASSERT_EQ(Walk::clickAt(kNextMonth), 0);
    EXPECT_TRUE(w.until([&](const Picture& s) { return w.fullView(s) && fullPage(s) != shown; }))
        << "the next month";
    w.screen.screenshot("calendar_full_view_next_x11.png");
    ASSERT_EQ(Walk::clickAt(kExitFullView), 0);
    EXPECT_TRUE(w.until([&](const Picture& s) { return !w.fullView(s) && w.slotPixels(s) > 5000; }))
        << "back in the workspace";
    stop(w.program);
}

TEST(CalendarWalkX11Program, APortraitDesignAndAnEdgeFromTheirDialogs) {
    LH_RUN_UNDER_XVFB();
    if (!lh::testing::haveProgram("xdotool"))
        GTEST_SKIP() << "xdotool is missing";
    Walk w;
    ASSERT_TRUE(w.screen.open());
    w.startCalendar("calendar_walk_designs.log");
    ASSERT_TRUE(w.until([&](const Picture& s) { return w.slotPixels(s) > 5000; })) << readFile(w.program.outputFile);
    const SIZE before = w.slot(w.pic);
    const std::vector<uint32_t> landscape = w.page(w.pic);

    // "Select Design", "Portrait", the first design, "Apply": the page is rebuilt
    // with the portrait design's wide photo slot.
    ASSERT_EQ(w.click(kSelectDesign), 0);
    ASSERT_TRUE(w.settled([&](const Picture& s) { return w.page(s) != landscape; })) << "the design dialog";
    // The first cell shows a portrait design once the radio took the click.
    const auto firstCell = [&](const Picture& s) {
        std::vector<uint32_t> out;
        for (int y = w.o.y + kFirstDesign.y - 50; y < w.o.y + kFirstDesign.y + 50; y += 2)
            for (int x = w.o.x + kFirstDesign.x - 50; x < w.o.x + kFirstDesign.x + 50; x += 2)
                out.push_back(s.at(x, y));
        return out;
    };
    const std::vector<uint32_t> landscapeCell = firstCell(w.pic);
    ASSERT_EQ(w.click(kPortrait), 0);
    ASSERT_TRUE(w.settled([&](const Picture& s) { return firstCell(s) != landscapeCell; })) << "the portrait designs";
    ASSERT_EQ(w.click(kFirstDesign), 0);
    w.screen.screenshot("calendar_design_dialog_x11.png");
    ASSERT_EQ(w.click(kDesignApply), 0);
    SIZE after{};
    ASSERT_TRUE(w.until([&](const Picture& s) {
        after = w.slot(s);
        return after.cy > 20 && after.cx * before.cy > before.cx * after.cy * 6 / 5;
    })) << "the portrait design's slot: " << after.cx << " x " << after.cy << " after " << before.cx << " x "
        << before.cy;
    w.screen.screenshot("calendar_design_applied_x11.png");

    // "Photo Edges", the first (round) edge, "Apply": the slot keeps the round
    // part of itself.
    const int square = w.slotPixels(w.pic);
    const std::vector<uint32_t> portrait = w.page(w.pic);
    ASSERT_EQ(w.click(kPhotoEdges), 0);
    ASSERT_TRUE(w.settled([&](const Picture& s) { return w.page(s) != portrait; })) << "the edge dialog";
    ASSERT_EQ(w.click(kFirstEdge), 0);
    w.screen.screenshot("calendar_edges_dialog_x11.png");
    ASSERT_EQ(w.click(kEdgeApply), 0);
    int edged = 0;
    EXPECT_TRUE(w.until([&](const Picture& s) {
        edged = w.slotPixels(s);
        return edged > square / 3 && edged < square * 9 / 10;
    })) << "the edge crops the slot: " << edged << " of " << square;
    w.screen.screenshot("calendar_edge_applied_x11.png");
    stop(w.program);
}

}  // namespace
