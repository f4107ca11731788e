#define LH_MSVC_RAND
#include "crt/crt.h"

#include "EffectDibs.h"

#include <gtest/gtest.h>

#include <set>

using namespace fxt;

TEST(CellAndStrokeEffects, EightBitOnlyForWind) {
    Dib g8 = grey8(20, 20, [](int x, int y) { return x * 10 + y; });
    for (auto fn : {HoneycombEffect, CrystallizeEffect, PointillismEffect, CrossStrokesEffect})
        EXPECT_EQ(fn(g8.get(), 50), nullptr);
    Dib wind(WindEffect(g8.get(), 50));
    EXPECT_TRUE(wind);
}

TEST(Crystallize, SmallImageTakesNearestSeedColours) {
    // 5 x 4 at level 100: cell 33, one grid cell; every pixel the seed's mean colour.
    Dib src = uniform(5, 4, RGB(10, 20, 30));
    Dib out(CrystallizeEffect(src.get(), 100));
    DibAccessor a(out.get());
    std::set<COLORREF> colours;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            colours.insert(a.GetPixel(x, y));
    // Seeds that fall outside the image are ignored; pixels far from every seed are black.
    for (COLORREF c : colours)
        EXPECT_TRUE(c == RGB(10, 20, 30) || c == 0);
}

TEST(Crystallize, CellsAreFlat) {
    Dib src = photo(40, 40);
    lh_srand(7);
    Dib out(CrystallizeEffect(src.get(), 30));
    DibAccessor a(out.get());
    std::set<COLORREF> colours;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            colours.insert(a.GetPixel(x, y));
    EXPECT_LT(colours.size(), 200u) << "a few hundred cells at most, not 1600 pixels";
}

TEST(Pointillism, LargestDotsOnSmallImageAreDotsOnWhite) {
    Dib src = uniform(30, 30, RGB(100, 100, 100));
    lh_srand(3);
    Dib out(PointillismEffect(src.get(), 100));
    DibAccessor a(out.get());
    int white = 0;
    std::set<COLORREF> colours;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) {
            COLORREF c = a.GetPixel(x, y);
            white += c == RGB(255, 255, 255);
            colours.insert(c);
        }
    EXPECT_LE(colours.size(), 6u);
    EXPECT_GT(white, 0) << "the largest dots leave white between them";
    // Small dots: mostly dot colour near the grey, jittered by at most 50.
    Dib small(PointillismEffect(src.get(), 0));
    DibAccessor s(small.get());
    for (int y = 0; y < 30; y += 3)
        for (int x = 0; x < 30; x += 3) {
            COLORREF c = s.GetPixel(x, y);
            if (c == RGB(255, 255, 255))
                continue;
            // A dot's colour (or the mean of dots) lies within the jitter of the
            // grey; a soft rim lies halfway between that and white.
            const int r = GetRValue(c);
            EXPECT_TRUE((r >= 50 && r < 150) || (r >= 152 && r <= 202)) << x << "," << y << ": " << r;
        }
}

TEST(Wind, UniformImageUnchangedAtEveryForce) {
    Dib flat = uniform(30, 6, RGB(40, 90, 200));
    for (int level : {0, 20, 40, 50, 70, 100}) {
        Dib out(WindEffect(flat.get(), level));
        EXPECT_TRUE(same(out.get(), flat.get())) << level;
    }
}

TEST(Wind, StreaksOnlyLightenAndRunWithTheDirection) {
    // One lighter column (an edge under 100 levels, which streaks cross): streaks
    // drag it toward index 0 of the processing order.
    Dib src = grey8(40, 4, [](int x, int) { return x == 20 ? 110 : 20; });
    Dib right(WindEffect(src.get(), 60));  // direction 1: rows as they are
    Dib left(WindEffect(src.get(), 40));   // direction 2: reversed
    DibAccessor r(right.get()), l(left.get()), s(src.get());
    bool litLeftOfColumn = false, litRightOfColumn = false;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 40; ++x) {
            EXPECT_GE(r.Row(y)[x], s.Row(y)[x]);
            EXPECT_GE(l.Row(y)[x], s.Row(y)[x]);
            litLeftOfColumn |= x < 20 && r.Row(y)[x] > 20;
            litRightOfColumn |= x > 20 && l.Row(y)[x] > 20;
            EXPECT_EQ(r.Row(y)[x] > 20 && x > 20, false);
        }
    EXPECT_TRUE(litLeftOfColumn);
    EXPECT_TRUE(litRightOfColumn);
}

TEST(CrossStrokes, CoversWithStrokesOfTheSourceColour) {
    Dib flat = uniform(40, 30, RGB(100, 100, 100));
    for (int level : {0, 49, 50, 100}) {
        Dib out(CrossStrokesEffect(flat.get(), level));
        DibAccessor a(out.get());
        for (int y = 0; y < 30; y += 4)
            for (int x = 0; x < 40; x += 4) {
                int r = GetRValue(a.GetPixel(x, y));
                // Uncovered: the source; covered: the colour x 1.1 or x 1.014, or
                // the jittered side (colour +-25, x 1.1), the largest one drawn.
                EXPECT_TRUE(r >= 82 && r <= 138) << level << ": " << x << "," << y << " " << r;
            }
    }
}

// Below level 69 the seams have no width of their own: they darken the
// picture along the cell edges without any pixel turning black; wide seams
// have a black core.
TEST(Honeycomb, ThinSeamsArePartlyCoveredWideOnesHaveABlackCore) {
    Dib src = uniform(320, 240, RGB(255, 255, 255));
    struct Case {
        int level;
        bool blackCore;
    };
    for (const Case c : {Case{0, false}, Case{40, false}, Case{68, false}, Case{100, true}}) {
        Dib out(HoneycombEffect(src.get(), c.level));
        ASSERT_TRUE(out) << c.level;
        DibAccessor a(out.get());
        int black = 0, darkened = 0;
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x) {
                const COLORREF p = a.GetPixel(x, y);
                black += p == RGB(0, 0, 0);
                darkened += GetRValue(p) < 255;
            }
        EXPECT_GT(darkened, 0) << c.level << ": the seams show";
        EXPECT_EQ(black > 0, c.blackCore) << c.level << ": " << black << " black pixels";
    }
}

TEST(Honeycomb, TinyImageBecomesTwoTriangles) {
    // Red above the top-left to bottom-right diagonal, blue below (stored rows are bottom-up).
    Dib src = rgb(10, 10, [](int x, int row) { return x > 9 - row ? RGB(200, 0, 0) : RGB(0, 0, 200); });
    for (int level : {0, 50, 100}) {
        Dib out(HoneycombEffect(src.get(), level));
        ASSERT_TRUE(out);
        DibAccessor a(out.get());
        // The light adds the same to every channel, so each triangle keeps its hue.
        for (auto [x, top] : {std::pair{8, 1}, std::pair{9, 4}, std::pair{5, 0}}) {
            COLORREF c = a.GetPixel(x, 9 - top);
            EXPECT_GT(GetRValue(c), GetBValue(c)) << level << ": " << x << "," << top;
        }
        for (auto [x, top] : {std::pair{1, 8}, std::pair{0, 5}, std::pair{4, 9}}) {
            COLORREF c = a.GetPixel(x, 9 - top);
            EXPECT_GT(GetBValue(c), GetRValue(c)) << level << ": " << x << "," << top;
        }
        // The seam darkens the diagonal.
        COLORREF mid = a.GetPixel(5, 9 - 5);
        EXPECT_LT(int(GetRValue(mid)) + GetBValue(mid), 200);
    }
}

TEST(Honeycomb, CellsOnALargerPictureAndFewRowsOrColumns) {
    lh::win32::useVirtualClock(true);  // the lattice seeds with the layer's clock
    Dib src = photo(240, 200);
    Dib a(HoneycombEffect(src.get(), 50));
    Dib b(HoneycombEffect(src.get(), 50));
    EXPECT_TRUE(same(a.get(), b.get())) << "same clock, same lattice";
    DibAccessor d(a.get());
    std::set<COLORREF> colours;
    for (int y = 0; y < 200; y += 2)
        for (int x = 0; x < 240; x += 2)
            colours.insert(d.GetPixel(x, y));
    EXPECT_GT(colours.size(), 20u);
    // Short pictures (shard layouts, some with rows that share a y) never fail.
    for (auto [w, h] : {std::pair{60, 3}, std::pair{60, 4}, std::pair{13, 40}, std::pair{20, 2}, std::pair{2, 2}, std::pair{1, 1}}) {
        Dib s = photo(w, h);
        for (int level : {0, 50, 100})
            EXPECT_TRUE(Dib(HoneycombEffect(s.get(), level))) << w << "x" << h << " at " << level;
    }
    lh::win32::useVirtualClock(false);
}
