// The calendar's side panel in the program: beside the page with its type
// radios and date panel; twelve months chosen from it with the year moved on;
// the design dialog opened from "Select" (headless screenshots).
#include "ProgramRun.h"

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

Picture runOptions(const char* name, const std::string& steps) {
    const fs::path ini = sandbox() / "home/.config/Brelvix/Lumenharbor/5.0/Projects/Projects.ini";
    fs::create_directories(ini.parent_path());
    std::ofstream(ini) << "[Wizard Panel]\nNeverShow=1\nDefaultProj=Calendar\n";
    fs::create_directories(LH_SCREENSHOT_DIR);
    const std::string shot = std::string(LH_SCREENSHOT_DIR) + "/" + name + ".png";
    fs::remove(shot);
    std::map<std::string, std::string> env{{"LH_SCREEN", "1280x1024"}};
    if (!steps.empty())
        env["LH_TEST_CALENDAR_OPTIONS"] = steps;
    Program p = start({"--headless", "--module", "9", "--screenshot", shot}, env,
                      (sandbox() / (std::string(name) + ".log")).string());
    EXPECT_EQ(waitForExit(p, std::chrono::seconds(90)), 0) << readFile(p.outputFile);
    stop(p);
    return readPng(shot);
}

// Pixels of the picture near a colour inside a rectangle.
int countNear(const Picture& pic, uint32_t rgb, int tolerance, int left = 0, int top = 0, int right = -1,
              int bottom = -1) {
    if (right < 0)
        right = pic.width;
    if (bottom < 0)
        bottom = pic.height;
    int n = 0;
    for (int y = top; y < bottom && y < pic.height; ++y)
        for (int x = left; x < right && x < pic.width; ++x) {
            const uint32_t p = pic.pixels[std::size_t(y) * pic.width + x];
            bool near = true;
            for (int shift : {16, 8, 0})
                near = near && std::abs(int(p >> shift & 0xFF) - int(rgb >> shift & 0xFF)) <= tolerance;
            n += near ? 1 : 0;
        }
    return n;
}

TEST(CalendarOptionsProgram, ThePanelStandsBesideThePage) {
    const Picture pic = runOptions("calendar_options", "");
    ASSERT_EQ(pic.width, 1280);
    EXPECT_GT(countNear(pic, 0xCEC8C2, 6), 20000) << "the page with its sample photo";
}

TEST(CalendarOptionsProgram, TwelveMonthsFromThePanelAndTheYearMovedOn) {
    const Picture monthly = runOptions("calendar_options_monthly", "");
    const Picture twelve = runOptions("calendar_12month", "12month;up");
    ASSERT_EQ(twelve.width, 1280);
    // The twelve-month design's background is a warm pink; the monthly one is
    // nearly white.
    EXPECT_GT(countNear(twelve, 0xFAE4E4, 12), countNear(monthly, 0xFAE4E4, 12) + 1000)
        << "the twelve-month page replaces the monthly one";
}

TEST(CalendarOptionsProgram, TheDialogsOpenFromThePanel) {
    const Picture monthly = runOptions("calendar_design_dialog", "select;portrait");
    ASSERT_EQ(monthly.width, 1280);
    const Picture twelve = runOptions("calendar_themes_dialog", "12month;select");
    ASSERT_EQ(twelve.width, 1280);
    EXPECT_EQ(runOptions("calendar_clipart_dialog", "clipart").width, 1280);
    EXPECT_EQ(runOptions("calendar_edges_dialog", "edges").width, 1280);
    // The twelve-month designs are shown with their names on the label colour.
    EXPECT_GT(countNear(twelve, 0xF0F1F2, 0), countNear(monthly, 0xF0F1F2, 0) + 200);
}

// Width over height of the box holding every pixel of the colour left of
// `limit` (the page view, not the design preview of the panel beside it).
double aspectOf(const Picture& pic, uint32_t rgb, int limit) {
    int left = pic.width, right = -1, top = pic.height, bottom = -1;
    for (int y = 0; y < pic.height; ++y)
        for (int x = 0; x < std::min(pic.width, limit); ++x)
            if ((pic.pixels[std::size_t(y) * pic.width + x] & 0xFFFFFF) == rgb) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    return right < left ? 0.0 : double(right - left + 1) / double(bottom - top + 1);
}

TEST(CalendarOptionsProgram, APortraitDesignAppliedRebuildsThePage) {
    const Picture landscape = runOptions("calendar_options_landscape", "");
    const Picture portrait = runOptions("calendar_design_applied", "select;portrait;apply");
    ASSERT_EQ(portrait.width, 1280);
    // The sample photo slot of the landscape design is about square (380 x 360),
    // the portrait design's wide (520 x 360).
    // The panel with its design preview starts right of x = 715.
    const double before = aspectOf(landscape, 0xCEC8C2, 715), after = aspectOf(portrait, 0xCEC8C2, 715);
    EXPECT_NEAR(before, 380.0 / 360, 0.1);
    EXPECT_NEAR(after, 520.0 / 360, 0.1);
}

TEST(CalendarOptionsProgram, AnEdgeCropsThePhotoToItsShape) {
    const Picture plain = runOptions("calendar_options_plain", "");
    const Picture edged = runOptions("calendar_edge_applied", "edges;apply-edge");
    ASSERT_EQ(edged.width, 1280);
    // The first edge is round: the corners of the sample photo are gone.
    const int before = countNear(plain, 0xCEC8C2, 6), after = countNear(edged, 0xCEC8C2, 6);
    EXPECT_GT(after, before / 2);
    EXPECT_LT(after, before * 9 / 10) << before << " " << after;
}

TEST(CalendarOptionsProgram, TheFullViewShowsAMonthOverTheWholeScreen) {
    const Picture page = runOptions("calendar_full_view_before", "12month");
    const Picture full = runOptions("calendar_full_view", "12month;fullview;next");
    ASSERT_EQ(full.width, 1280);
    // The page's background colour, fitted to the screen instead of the page view.
    const uint32_t background = full.pixels[std::size_t(300) * full.width + 640] & 0xFFFFFF;
    EXPECT_GT(countNear(full, background, 4), 300000);
    EXPECT_GT(countNear(full, background, 4), countNear(page, background, 4) * 2);
}

TEST(CalendarOptionsProgram, ThePanelPreviewsTheChosenDesign) {
    const Picture pic = runOptions("calendar_preview", "");
    ASSERT_EQ(pic.width, 1280);
    // The design's sample photo slot, small, in the panel right of the page view.
    EXPECT_GT(countNear(pic, 0xCEC8C2, 6, 715, 0), 1000);
}

TEST(CalendarOptionsProgram, TheToolbarsTextOpensTheTextPanelAndOkPutsTheTextOnThePage) {
    const Picture open = runOptions("calendar_text_panel", "text;type");
    ASSERT_EQ(open.width, 1280);
    // The panel's plate colour around its controls.
    const int panel = countNear(open, 0xF4F2F1, 0);
    EXPECT_GT(panel, 15000) << "the panel over the page";
    const Picture page = runOptions("calendar_text_added", "text;type;ok");
    ASSERT_EQ(page.width, 1280);
    EXPECT_LT(countNear(page, 0xF4F2F1, 0), panel / 4) << "the panel is gone";
    // The new text's default colour, on the page view left of the side panel.
    EXPECT_GT(countNear(page, 0x0000FE, 40, 0, 0, 715), 300) << "the words are on the page";
    // "Cancel" takes the new text off the page again.
    const Picture cancelled = runOptions("calendar_text_cancelled", "text;type;cancel");
    ASSERT_EQ(cancelled.width, 1280);
    EXPECT_LT(countNear(cancelled, 0x0000FE, 40, 0, 0, 715), 30) << "no words on the page";
}

}  // namespace
