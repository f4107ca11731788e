// The layout geometry: fitting into a printable area, turning, placing and
// scaling cells.
#include <gtest/gtest.h>

#include "LayoutGeometry.h"

#include <vector>

namespace print {
namespace {

// Builds a layout from groups written as left, top, width, height, horizontal pitch, vertical
// pitch, across, down. AppendGroup leaves photosPerPage alone, so the sum of the cells is kept
// here.
PaperLayout layoutOf(int32_t paperWidth, int32_t paperHeight, std::vector<CellGroup> groups) {
    PaperLayout l;
    l.paperWidth = paperWidth;
    l.paperHeight = paperHeight;
    for (const CellGroup& g : groups) {
        AppendGroup(&l, g);
        l.photosPerPage += g.across * g.down;
    }
    return l;
}

TEST(LayoutFit, ASingleGroupKeepsWhatFitsAndIsCentred) {
    // 3 across, 1800 wide at a pitch of 1900 from 300: the counts one more
    // than fit are trimmed back to 3, and the row is centred at 200.
    PaperLayout l = layoutOf(6000, 9000, {{300, 300, 1800, 1200, 1900, 1300, 3, 1}});
    // Three cells take 2 x 1900 + 1800 = 5600 of the 5700 units between 150 and 5850; half of the
    // 100 left over gives 150 + 50 = 200. Turned cells would be 1800 high, more than the 1350
    // there is.
    FitLayoutToPrintable(&l, 6000, 9000, {150, 150, 5850, 1500}, 0);
    ASSERT_EQ(l.groupCount, 1);
    EXPECT_EQ(l.groups[0].across, 3);
    EXPECT_EQ(l.groups[0].down, 1);
    EXPECT_EQ(l.groups[0].left, 200);
    EXPECT_EQ(l.photosPerPage, 3);
    EXPECT_EQ(l.groups[0].width, 1800);  // not turned
}

TEST(LayoutFit, ASingleGroupIsTurnedWhenTurnedCellsAreMore) {
    // Upright 1000 x 1500 cells at pitches 1100 / 1600 in 0..3000 x 0..4500
    // count 3 x 3 = 9 (one more each way than fit); turned (1500 x 1000 at
    // 1600 / 1100) they count 2 x 5 = 10.
    PaperLayout l = layoutOf(3000, 4500, {{0, 0, 1000, 1500, 1100, 1600, 1, 1}});
    // The choice rests on the larger counts of 9 and 10, not on what finally fits. Upright cells
    // would trim to 2 x 2, the same four photos as the turned ones.
    FitLayoutToPrintable(&l, 3000, 4500, {0, 0, 3000, 4500}, 0);
    const CellGroup& g = l.groups[0];
    EXPECT_EQ(g.width, 1500);
    EXPECT_EQ(g.height, 1000);
    EXPECT_EQ(g.hPitch, 1600);
    EXPECT_EQ(g.vPitch, 1100);
    // Trimmed to what fits: 1 across (1500 + 1600 > 3000), 4 down.
    EXPECT_EQ(g.across, 1);
    // Four rows reach 3 x 1100 + 1000 = 4300 of 4500; a fifth would need 5400.
    EXPECT_EQ(g.down, 4);
    EXPECT_EQ(l.photosPerPage, 4);
}

TEST(LayoutFit, TwoGroupsSideBySideAreCentredAsAPair) {
    // Two columns of cells sharing their rows, shifted to the printable
    // corner and then moved right together.
    PaperLayout l = layoutOf(6000, 6000, {{1000, 1000, 1000, 1000, 1000, 1200, 1, 2},
                                          {3000, 1000, 1000, 1000, 1000, 1200, 1, 2}});
    FitLayoutToPrintable(&l, 6000, 6000, {100, 100, 5100, 5100}, 0);
    // Pair width 2000 in 5000: the first starts at 100 + 1500, the second
    // keeps its distance of 2000.
    EXPECT_EQ(l.groups[0].left, 1600);
    // The right edge of the second group lands at 4600, inside the area's 5100.
    EXPECT_EQ(l.groups[1].left, 3600);
    // Each shares its columns with no other group: centred vertically alone
    // (extent 1200 + 1000 = 2200 in 5000).
    EXPECT_EQ(l.groups[0].top, 100 + (5000 - 2200) / 2);
    // Both tops work out at 100 + 1400 = 1500.
    EXPECT_EQ(l.groups[1].top, l.groups[0].top);
    EXPECT_EQ(l.photosPerPage, 4);
}

TEST(LayoutFit, GroupsThatDoNotFitLoseColumnsRowsOrEverything) {
    PaperLayout l = layoutOf(6000, 6000, {{0, 0, 1000, 1000, 1100, 1100, 4, 4},
                                          {0, 5000, 9000, 1000, 9100, 1100, 1, 1}});
    FitLayoutToPrintable(&l, 6000, 6000, {0, 0, 3300, 5500}, 0);
    // Three columns need 2 x 1100 + 1000 = 3200 of 3300 and a fourth would need 4300. Four rows
    // need 4300 of 5500 and stay.
    EXPECT_EQ(l.groups[0].across, 3);
    EXPECT_EQ(l.groups[0].down, 4);
    // The dropped group can still be read at its old index with counts of 0, so code that walks
    // the groups has to expect groups without cells.
    EXPECT_EQ(l.groups[1].across, 0);  // too wide for the area: dropped
    EXPECT_EQ(l.groups[1].down, 0);
    EXPECT_EQ(l.photosPerPage, 12);
}

TEST(LayoutFit, SingleModeMakesAnOversizedCellTheWholeArea) {
    PaperLayout l = layoutOf(6000, 6000, {{0, 0, 8000, 8000, 8000, 8000, 1, 1}});
    // The last argument turns single mode on. The cell then takes the area's own size, 5900 - 100
    // by 5800 - 200, where the oversized group in the test above is dropped.
    FitLayoutToPrintable(&l, 6000, 6000, {100, 200, 5900, 5800}, 1);
    const CellGroup& g = l.groups[0];
    EXPECT_EQ(g.left, 100);
    EXPECT_EQ(g.top, 200);
    EXPECT_EQ(g.width, 5800);
    EXPECT_EQ(g.height, 5600);
    EXPECT_EQ(g.across, 1);
    EXPECT_EQ(g.down, 1);
}

TEST(LayoutFit, HugePitchesAndCountsStayBounded) {
    // Cells of one unit at a pitch of one would fit two thousand million times each way, so the
    // cap on cells decides the counts, not the area.
    PaperLayout l = layoutOf(6000, 6000, {{0, 0, 1, 1, 1, 1, 1, 1}});
    FitLayoutToPrintable(&l, 6000, 6000, {0, 0, 2000000000, 2000000000}, 0);
    // Multiplied in 64 bits, so that counts that were too large would fail the check instead of
    // wrapping round to a small number.
    EXPECT_LE(int64_t(l.groups[0].across) * l.groups[0].down, kMaxCellsPerPage);
    EXPECT_EQ(l.photosPerPage, l.groups[0].across * l.groups[0].down);
    // With 999 columns the row would be about 2 x 10^12 units long, far beyond 32 bits. The second
    // column already starts outside the paper, so one is left.
    PaperLayout far = layoutOf(6000, 6000, {{0, 0, 100, 100, 2000000000, 2000000000, 999, 1}});
    FitLayoutToPrintable(&far, 6000, 6000, {0, 0, 6000, 6000}, 0);
    EXPECT_EQ(far.groups[0].across, 1);
}

TEST(LayoutRotate, AQuarterTurnMovesGroupsFromTheRightEdgeToTheTop) {
    PaperLayout l = layoutOf(6600, 5100, {{300, 400, 1000, 2000, 1200, 2100, 3, 2}});
    // A layout starts out as portrait, so the flag has to be set to match the wide paper before
    // the turn.
    l.portrait = 0;
    RotateLayout(&l);
    EXPECT_EQ(l.portrait, 1);
    EXPECT_EQ(l.paperWidth, 5100);
    EXPECT_EQ(l.paperHeight, 6600);
    const CellGroup& g = l.groups[0];
    // Right edge 300 + 2 x 1200 + 1000 = 3700: the new top is 6600 - 3700.
    EXPECT_EQ(g.top, 2900);
    // The old top becomes the new left; sizes, pitches and counts below swap their two directions.
    EXPECT_EQ(g.left, 400);
    EXPECT_EQ(g.width, 2000);
    EXPECT_EQ(g.height, 1000);
    EXPECT_EQ(g.hPitch, 2100);
    EXPECT_EQ(g.vPitch, 1200);
    EXPECT_EQ(g.across, 2);
    EXPECT_EQ(g.down, 3);
}

TEST(LayoutOverlap, CountsGroupsSharingRowsOrColumns) {
    // Group 1 shares rows 50 to 100 with group 0, and group 2 shares its columns. Group 3 lies in
    // the same rows as both but has no cells, so it must not be counted.
    PaperLayout l = layoutOf(6000, 6000, {{0, 0, 100, 100, 100, 100, 1, 1},
                                          {500, 50, 100, 100, 100, 100, 1, 1},
                                          {0, 500, 100, 100, 100, 100, 1, 1},
                                          {900, 0, 100, 100, 100, 100, 0, 0}});
    // Starts at a number that is no valid group, so the checks show that the function writes the
    // result.
    int first = 7;
    // The third argument picks the direction: 1 looks for shared rows, 0 for shared columns. The
    // first match is returned through the pointer.
    EXPECT_EQ(CountOverlappingGroups(&l, 0, 1, &first), 1);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(CountOverlappingGroups(&l, 0, 0, &first), 1);
    EXPECT_EQ(first, 2);
    EXPECT_EQ(CountOverlappingGroups(&l, 3, 1, &first), -1);  // empty
    // Index 4 is one past the last group and gets the same -1 as an empty group, which sets both
    // apart from a count of 0.
    EXPECT_EQ(CountOverlappingGroups(&l, 4, 1, &first), -1);
    EXPECT_EQ(first, -1);
}

TEST(LayoutSingleCell, IsOnePhotoOverThePrintableArea) {
    // Starts from a layout full of other values, to show that the old group is replaced and not
    // added to.
    PaperLayout l = layoutOf(1, 1, {{1, 2, 3, 4, 5, 6, 7, 8}});
    MakeSingleCellLayout(&l, 5100, 6600, {100, 150, 5000, 6400});
    ASSERT_EQ(l.groupCount, 1);
    const CellGroup& g = l.groups[0];
    EXPECT_EQ(g.left, 100);
    EXPECT_EQ(g.top, 150);
    EXPECT_EQ(g.width, 4900);
    EXPECT_EQ(g.height, 6250);
    // The pitches are the full paper size, not the cell size.
    EXPECT_EQ(g.hPitch, 5100);
    EXPECT_EQ(g.vPitch, 6600);
    EXPECT_EQ(l.photosPerPage, 1);
    EXPECT_EQ(l.paperWidth, 5100);
}

TEST(LayoutPlace, AtScaleOneTheCellsAreTheLayoutsOwn) {
    PaperLayout l = layoutOf(5100, 6600, {{300, 400, 1000, 1500, 1200, 1700, 2, 2}});
    std::vector<CellRect> cells;
    ASSERT_EQ(PlaceCells(&l, &cells, 5100, 6600), 1);
    ASSERT_EQ(cells.size(), 4u);
    // Cells come row by row from the left. The second column is at 300 + 1200 and the second row
    // at 400 + 1700.
    const CellRect want[] = {{300, 400, 1000, 1500}, {1500, 400, 1000, 1500}, {300, 2100, 1000, 1500},
                             {1500, 2100, 1000, 1500}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(cells[i].x, want[i].x) << i;
        EXPECT_EQ(cells[i].y, want[i].y) << i;
        EXPECT_EQ(cells[i].width, want[i].width) << i;
        EXPECT_EQ(cells[i].height, want[i].height) << i;
    }
}

TEST(LayoutPlace, AdjacentCellsNeverShareAPixel) {
    // Cells that touch (pitch = width) at a scale that rounds: after
    // placing, each cell ends before the next begins.
    PaperLayout l = layoutOf(6000, 6000, {{0, 0, 1000, 1000, 1000, 1000, 6, 6}});
    std::vector<CellRect> cells;
    // At 347 pixels for 6000 units a cell is about 57.8 pixels wide, so edges fall between pixels
    // and rounding could make neighbours meet.
    ASSERT_EQ(PlaceCells(&l, &cells, 347, 347), 1);
    ASSERT_EQ(cells.size(), 36u);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const CellRect& a = cells[i];
        EXPECT_GE(a.x, 0);
        EXPECT_GE(a.y, 0);
        EXPECT_LE(a.x + a.width, 346);
        EXPECT_LE(a.y + a.height, 346);
        // Starting at i + 1 compares each pair once.
        for (std::size_t j = i + 1; j < cells.size(); ++j) {
            const CellRect& b = cells[j];
            // A gap in one direction is enough. The strict comparison asks for at least one pixel
            // between the end of one cell and the start of the next.
            bool apart = a.x + a.width < b.x || b.x + b.width < a.x || a.y + a.height < b.y || b.y + b.height < a.y;
            EXPECT_TRUE(apart) << i << " and " << j;
        }
    }
}

TEST(LayoutPlace, RefusesWhatIsMissing) {
    PaperLayout l = layoutOf(5100, 6600, {{0, 0, 100, 100, 100, 100, 1, 1}});
    // Starts with a cell in it, so that the emptiness checked below shows that a refused call also
    // clears the old result.
    std::vector<CellRect> cells = {{1, 1, 1, 1}};
    EXPECT_EQ(PlaceCells(nullptr, &cells, 10, 10), 0);
    EXPECT_EQ(PlaceCells(&l, nullptr, 10, 10), 0);
    EXPECT_EQ(PlaceCells(&l, &cells, 0, 10), 0);
    EXPECT_TRUE(cells.empty());
    // A paper width of 0 gives no scale to place the cells by.
    PaperLayout noPaper = layoutOf(0, 6600, {{0, 0, 100, 100, 100, 100, 1, 1}});
    EXPECT_EQ(PlaceCells(&noPaper, &cells, 10, 10), 0);
    int32_t s = 0, c = 0, p = 0;
    // Failure is -1 here, where PlaceCells reports it with 0.
    EXPECT_EQ(DistributeCells(0, 10, 10, 1, 1e-7, &s, &c, &p), -1);
}

TEST(LayoutPlace, LandscapeCellsArePlacedOnTheTurnedTargetAndTransposed) {
    PaperLayout l = layoutOf(5100, 6600, {{300, 400, 1000, 1500, 1200, 1700, 1, 1}});
    std::vector<CellRect> upright, turned;
    ASSERT_EQ(ComputeCellRects(&l, &upright, 1, 5100, 6600), 1);
    // The turned target has its sides swapped as well, so both calls work at scale one and the
    // cell at 300, 400 comes out at 400, 300.
    ASSERT_EQ(ComputeCellRects(&l, &turned, 0, 6600, 5100), 1);
    ASSERT_EQ(turned.size(), 1u);
    EXPECT_EQ(turned[0].x, upright[0].y);
    EXPECT_EQ(turned[0].y, upright[0].x);
    EXPECT_EQ(turned[0].width, upright[0].height);
    EXPECT_EQ(turned[0].height, upright[0].width);
}

TEST(LayoutScale, ThePhotoSizePercentageShrinksAndGrowsAboutTheCentre) {
    // For 90 percent, 1000 x 500 becomes 900 x 450, and half the difference, 50 and 25, moves the
    // corner from 10, 20 to 60, 45. Growing to 110 percent moves it the other way, from 100, 100
    // to 50, 75.
    struct Row {
        int percent;
        CellRect in, out;
    } rows[] = {
        {100, {10, 20, 1000, 500}, {10, 20, 1000, 500}},
        {90, {10, 20, 1000, 500}, {60, 45, 900, 450}},
        {99, {0, 0, 150, 150}, {1, 1, 148, 148}},    // 1.5 rounds to 2
        {110, {100, 100, 1000, 500}, {50, 75, 1100, 550}},
        {1, {0, 0, 1, 1}, {1, 1, 1, 1}},             // moved, but never below 1
    };
    for (const Row& r : rows) {
        // ScaleCells changes the cells in place, so it gets a copy and the table row stays as
        // written.
        CellRect c = r.in;
        ScaleCells(&c, 1, r.percent);
        EXPECT_EQ(c.x, r.out.x) << r.percent;
        EXPECT_EQ(c.y, r.out.y) << r.percent;
        EXPECT_EQ(c.width, r.out.width) << r.percent;
        EXPECT_EQ(c.height, r.out.height) << r.percent;
    }
}

TEST(LayoutRecord, CopyDuplicatesTheGroupsAndResetRestoresTheDefaults) {
    PaperLayout l = layoutOf(5100, 6600, {{1, 2, 3, 4, 5, 6, 1, 1}});
    // Both flags are set away from their defaults, so the 1s after the reset cannot be left over
    // from before.
    l.portrait = 0;
    l.perforated = 0;
    PaperLayout copy;
    CopyLayout(&copy, &l);
    // The copy needs its own group array: sharing the pointer would leave it hanging once the
    // original is reset.
    ASSERT_NE(copy.groups, l.groups);
    EXPECT_EQ(copy.groups[0].width, 3);
    EXPECT_EQ(copy.portrait, 0);
    ResetLayout(&l);
    EXPECT_EQ(l.groups, nullptr);
    EXPECT_EQ(l.groupCount, 0);
    EXPECT_EQ(l.portrait, 1);
    EXPECT_EQ(l.perforated, 1);
    // Read again after the original has let go of its groups, which shows that the copy does not
    // depend on them.
    EXPECT_EQ(copy.groups[0].width, 3);
}

}  // namespace
}  // namespace print
