/*
 * Checks which source pixel the geometric effects put at each place, and which images or
 * parameters they refuse. Where position matters, the input stores x in red and y in green, so an
 * output pixel tells where it came from. Flat and ramp images serve for background fill and column
 * averages.
 */
#include "FxDibs.h"

#include <gtest/gtest.h>

#include <set>

using namespace fxtest;

namespace {

// Every pixel a distinct colour that names its position.
Dib positions(int w, int h) { return rgb24(w, h, [](int x, int y) { return rgb(x, y, 77); }); }

}  // namespace

TEST(FxDistortions, PaletteImagesAreRefused) {
    Dib p8 = make(6, 6, 8, 16);
    for (int code : {84, 86, 87, 92, 93, 94, 95, 96, 97, 98})
        EXPECT_FALSE(runSliders(p8, code, {50})) << code;
}

TEST(FxDistortions, ScatterAtSizeOneMovesByZeroOrOne) {
    Dib in = positions(20, 15);
    Dib out = runSliders(in, 84, {0});  // size 1
    View v(out);
    std::set<int> dx, dy;
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 20; ++x) {
            uint32_t c = v.rgb(x, y);
            int sx = c & 0xFF, sy = (c >> 8) & 0xFF;
            // Blue is 77 throughout the input, so any other value means the colour was not taken
            // from it.
            ASSERT_EQ(c >> 16, 77u);
            // Offsets are source minus destination. Collecting them in sets proves both that 0 and
            // 1 occur and that nothing else does.
            dx.insert(sx - x), dy.insert(sy - y);
            ASSERT_LT(sx, 20);
            ASSERT_LT(sy, 15);
        }
    EXPECT_EQ(dx, (std::set<int>{0, 1}));
    EXPECT_EQ(dy, (std::set<int>{0, 1}));
}

TEST(FxDistortions, RippleKeepsTheFirstRowAndCorner) {
    Dib in = positions(30, 20);
    Dib out = runSliders(in, 86, {100});
    View v(out);
    for (int x = 0; x < 30; ++x)
        EXPECT_EQ(v.rgb(x, 0) & 0xFF, uint32_t(x)) << x;  // d(0) = 0: columns unshifted
    EXPECT_EQ(v.rgb(0, 0), rgb(0, 0, 77));
    EXPECT_NE(pixels(out), pixels(in));
}

TEST(FxDistortions, JitterBringsInTheBackground) {
    Dib in = solid24(40, 30, rgb(5, 6, 7));
    Dib few = run(in, 87, {1, int(rgb(250, 0, 0))});
    View v(few);
    int kept = 0, background = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            uint32_t c = v.rgb(x, y);
            kept += c == rgb(5, 6, 7);
            background += c == rgb(250, 0, 0);
        }
    // A pixel is either untouched or background, never a blend, so the two counts add up to 40 *
    // 30 = 1200.
    EXPECT_EQ(kept + background, 1200);
    EXPECT_GT(kept, 1000);
    Dib many = run(in, 87, {100, int(rgb(250, 0, 0))});
    EXPECT_NE(pixels(many), pixels(in));
}

TEST(FxDistortions, LensesAndSwirlsKeepCornersAndCentre) {
    for (int code : {92, 93, 94, 95, 96})
        for (int s : {0, 50, 100}) {
            // Odd sides give the image an exact centre pixel, (4, 3).
            Dib in = positions(9, 7);
            Dib out = runSliders(in, code, {s});
            ASSERT_TRUE(out) << code;
            View v(out);
            for (auto [x, y] : {std::pair{0, 0}, {8, 0}, {0, 6}, {8, 6}, {4, 3}})
                EXPECT_EQ(v.rgb(x, y), rgb(x, y, 77)) << code << " at " << s << ": " << x << "," << y;
        }
    Dib in = positions(40, 40);
    EXPECT_NE(pixels(runSliders(in, 96, {100})), pixels(in));
    EXPECT_NE(pixels(runSliders(in, 93, {100})), pixels(in));
    // The accepted range of the first parameter depends on the code: 92 refuses 3, while 95 takes
    // 5 and 6 but not 7.
    EXPECT_FALSE(run(in, 92, {3, 50}));
    EXPECT_FALSE(run(in, 95, {7, 50}));
    EXPECT_TRUE(run(in, 95, {5, 50}));
    EXPECT_TRUE(run(in, 95, {6, 50}));
}

TEST(FxDistortions, CylinderStartsWithTheMeanOfTheFirstTwoColumns) {
    Dib g = gray8(10, 3, [](int x, int) { return x * 25 + 3; });
    for (int s : {0, 50, 100}) {
        Dib out = runSliders(g, 97, {s});
        // Columns 0 and 1 hold 3 and 28, so the mean is 31 / 2, truncated to 15, at every
        // strength.
        EXPECT_EQ(View(out).row(1)[0], (3 + 28) / 2) << s;
    }
    // A single column has no neighbour to average with and must come back unchanged.
    Dib one = gray8(1, 4, [](int, int y) { return y * 9; });
    EXPECT_EQ(pixels(runSliders(one, 97, {100})), pixels(one));
}

TEST(FxDistortions, WaveWithoutBandIsTheInput) {
    Dib in = positions(20, 10);  // 1..100 x 10 x 3 / 400 rows: below 134 is band 0
    EXPECT_EQ(pixels(run(in, 98, {25, 13, 0xFFFFFF})), pixels(in));
    Dib tall = positions(20, 200);
    // The band is 100 * 200 * 3 / 400 = 150 rows. In column 0, row 150 therefore shows stored row
    // 0, while row 10 would need row -140 and gets the background.
    Dib out = run(tall, 98, {25, 100, 0xFFFFFF});
    View v(out);
    // Band 150: column 0 shifts by 150; rows above H - B - 1 are background.
    EXPECT_EQ(v.rgb(0, 150), rgb(0, 0, 77));
    EXPECT_EQ(v.rgb(0, 10), rgb(255, 255, 255));
}
