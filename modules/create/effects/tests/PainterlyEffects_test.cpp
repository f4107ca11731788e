/*
 * Checks the edge bleed, oil paint and pencil sketch effects on small pictures whose result can be
 * worked out by hand. Uniform and two-coloured sources take chance out of the expected values, and
 * lh_srand sets the random sequence where it could matter. Each effect returns a new image that
 * the test owns; edge bleed and pencil sketch give null for 8-bit sources, while oil paint accepts
 * them.
 */
#define LH_MSVC_RAND
#include "crt/crt.h"

#include "EffectDibs.h"

#include <gtest/gtest.h>

using namespace fxt;

TEST(EdgeBleed, UniformImageIsOnlyDarkened) {
    // In a uniform picture any neighbour has the same colour, so the random choice cannot matter
    // and the darkening alone is left.
    Dib flat = uniform(12, 9, RGB(200, 120, 60));
    struct {
        int level, strength;
    } cases[] = {{0, 1}, {50, 12}, {100, 20}};
    for (auto c : cases) {
        Dib out(EdgeBleedEffect(flat.get(), c.level));
        // Strength 1 keeps 59/60, so red 200 becomes 196; strength 20 keeps two thirds and gives
        // 133.
        double keep = 1.0 - c.strength / 60.0;
        EXPECT_EQ(DibAccessor(out.get()).GetPixel(5, 4), RGB(int(200 * keep), int(120 * keep), int(60 * keep)))
            << c.level;
    }
    Dib g8 = grey8(4, 4, [](int, int) { return 1; });
    EXPECT_EQ(EdgeBleedEffect(g8.get(), 50), nullptr);
}

TEST(EdgeBleed, BleedsAcrossAnEdgeAndStaysInside) {
    Dib edge = rgb(20, 20, [](int x, int) { return x < 10 ? RGB(0, 0, 0) : RGB(250, 250, 250); });
    lh_srand(1);
    Dib out(EdgeBleedEffect(edge.get(), 0));
    DibAccessor a(out.get());
    int bled = 0;
    // The limit is 245, the value that darkening alone gives at level 0. Anything lower in the
    // light half must have taken in dark pixels.
    for (int y = 0; y < 20; ++y)
        for (int x = 10; x < 20; ++x)
            bled += GetRValue(a.GetPixel(x, y)) < int(250 * (1 - 1 / 60.0));
    EXPECT_GT(bled, 0) << "dark pixels bleed into the light side";
}

TEST(OilPaint, SmallRadiusSharpensColourAndCopiesGrey) {
    Dib src = photo(9, 7);
    Dib out(OilPaintEffect(src.get(), 10));  // radius 1
    DibAccessor s(src.get()), o(out.get());
    for (int y : {0, 3, 6})
        for (int x : {0, 4, 8}) {
            COLORREF got = o.GetPixel(x, y);
            // The outermost pixels are expected unchanged.
            if (x == 0 || x == 8 || y == 0 || y == 6) {
                EXPECT_EQ(got, s.GetPixel(x, y));
                continue;
            }
            auto ch = [&](int dx, int shift) { return int((s.GetPixel(x + dx, y) >> shift) & 0xFF); };
            for (int shift : {0, 8, 16}) {
                // Twice the centre less the mean of its left and right neighbours: 40 between 10
                // and 30 gives (160 - 40) / 2 = 60. Halving rounds down for negative values as
                // well, before the clamp.
                int v = 4 * ch(0, shift) - ch(-1, shift) - ch(1, shift);
                int want = std::clamp(v >= 0 ? v / 2 : (v - 1) / 2, 0, 255);
                EXPECT_EQ(int((got >> shift) & 0xFF), want) << x << "," << y;
            }
        }
    Dib g8 = grey8(6, 5, [](int x, int y) { return x * 40 + y; });
    Dib same8(OilPaintEffect(g8.get(), 16));
    EXPECT_TRUE(same(same8.get(), g8.get()));
}

TEST(OilPaint, ModeFilterTakesTheMostFrequentColourLowestKeyOnTies) {
    // A majority colour with a lone odd pixel: the odd one disappears.
    Dib src = rgb(9, 9, [](int x, int y) { return x == 4 && y == 4 ? RGB(255, 0, 0) : RGB(0, 0, 255); });
    Dib g8 = grey8(9, 9, [](int x, int y) { return x == 4 && y == 4 ? 200 : 10; });
    Dib out(OilPaintEffect(src.get(), 17));  // radius 2
    Dib out8(OilPaintEffect(g8.get(), 17));
    EXPECT_EQ(DibAccessor(out.get()).GetPixel(4, 4), RGB(0, 0, 255));
    EXPECT_EQ(DibAccessor(out8.get()).Row(4)[4], 10);
    // Two halves in a 5 x 5 window: 3 columns of one, 2 of the other.
    Dib split = grey8(8, 8, [](int x, int) { return x < 4 ? 90 : 30; });
    // At x = 3 the window spans columns 1 to 5, with 15 pixels of 90 against 10 of 30. At x = 4 it
    // spans 2 to 6 and the counts swap.
    Dib o2(OilPaintEffect(split.get(), 17));
    DibAccessor a(o2.get());
    EXPECT_EQ(a.Row(4)[3], 90);
    EXPECT_EQ(a.Row(4)[4], 30);
}

TEST(PencilSketch, GreyAndRepeatable) {
    Dib src = photo(24, 18);
    Dib flat = uniform(24, 18, RGB(90, 150, 30));
    for (int level : {0, 50, 100}) {
        Dib a(PencilSketchEffect(src.get(), level));
        // Seeding between the two runs gives the second a different thread sequence, so equal
        // results show that it is not used.
        lh_srand(12345);  // fixed seeds inside: the thread's sequence does not matter
        Dib b(PencilSketchEffect(src.get(), level));
        ASSERT_TRUE(a);
        EXPECT_TRUE(same(a.get(), b.get())) << level;
        DibAccessor d(a.get());
        for (int y = 0; y < 18; y += 5)
            for (int x = 0; x < 24; x += 7) {
                COLORREF c = d.GetPixel(x, y);
                EXPECT_TRUE(GetRValue(c) == GetGValue(c) && GetGValue(c) == GetBValue(c));
            }
        Dib f(PencilSketchEffect(flat.get(), level));
        DibAccessor u(f.get());
        // A uniform picture has no dark strokes: nothing below the mid-grey ground.
        for (int y = 0; y < 18; ++y)
            for (int x = 0; x < 24; ++x)
                EXPECT_GE(GetRValue(u.GetPixel(x, y)), 128);
    }
    Dib g8 = grey8(4, 4, [](int, int) { return 1; });
    EXPECT_EQ(PencilSketchEffect(g8.get(), 50), nullptr);
}
