/*
 * Checks the random and tiling effects by properties that hold for any random sequence, such as
 * bounds, kept colours and fixed rows, and by exact values where no chance is involved. Where two
 * random results must agree, each run gets its own new thread, because the generator state belongs
 * to the thread and starts the same in each.
 */
#include "FxDibs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <thread>

using namespace fxtest;

TEST(FxNoise, PaletteImagesAreRefused) {
    Dib p4 = make(6, 6, 4, 16);
    for (int code : {14, 83, 85, 88, 89})
        EXPECT_FALSE(runSliders(p4, code, {50})) << code;
}

// With equal generator states, the two outputs can only match if no input pixel shows through at
// 100 percent. At 0 percent the input must come back unchanged.
TEST(FxNoise, RandomPixelsAtFullPercentIgnoreTheInput) {
    Dib a = solid24(9, 5, rgb(0, 0, 0));
    Dib b = solid24(9, 5, rgb(255, 3, 99));
    std::vector<BYTE> fromA, fromB;
    std::thread([&] { fromA = pixels(runSliders(a, 14, {100})); }).join();
    std::thread([&] { fromB = pixels(runSliders(b, 14, {100})); }).join();
    EXPECT_EQ(fromA, fromB);
    Dib none = run(b, 14, {0});
    EXPECT_EQ(pixels(none), pixels(b));
}

TEST(FxNoise, UniformNoiseStaysWithinHalfTheAmount) {
    // Values run from 81 to 129, so even a shift of 50 stays inside 0..255 and clamping cannot
    // hide a wrong offset.
    Dib g = gray8(30, 20, [](int x, int y) { return 100 + x - y; });
    for (int amount : {1, 30, 100}) {
        Dib out = run(g, 83, {amount});
        View v(out), s(g);
        // Rounds up, so amount 1 still allows a shift of 1; 30 gives 15 and 100 gives 50.
        int bound = (amount + 1) / 2;
        bool moved = false;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 30; ++x) {
                int d = v.row(y)[x] - s.row(y)[x];
                ASSERT_LE(std::abs(d), bound);
                moved |= d != 0;
            }
        EXPECT_TRUE(moved);
    }
    // The three channels of a pixel move together.
    Dib c = solid24(8, 8, rgb(100, 110, 120));
    // Shifts of up to 25 on 100, 110 and 120 cannot clamp, so the gaps of 10 and 20 between
    // channels must survive.
    Dib n = run(c, 83, {50});
    View v(n);
    for (int x = 0; x < 8; ++x) {
        uint32_t p = v.rgb(x, 3);
        EXPECT_EQ(int(p & 0xFF) + 10, int((p >> 8) & 0xFF));
        EXPECT_EQ(int(p & 0xFF) + 20, int(p >> 16));
    }
}

TEST(FxNoise, DripKeepsTheBottomRowAndTheColours) {
    std::mt19937 rng(21);
    Dib in = random(25, 30, 24, rng);
    Dib out = runSliders(in, 85, {100});
    View v(out), s(in);
    std::map<uint32_t, int> before, after;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 25; ++x) {
            ++before[s.rgb(x, y)];
            ++after[v.rgb(x, y)];
        }
    // Equal colour counts mean that pixels only changed places: none was blended, lost or
    // duplicated.
    EXPECT_EQ(before, after);
    for (int x = 0; x < 25; ++x)
        EXPECT_EQ(v.rgb(x, 0), s.rgb(x, 0));
    EXPECT_NE(pixels(out), pixels(in));
    // The copy is exact, padding included.
    EXPECT_EQ(std::memcmp(s.base, v.base, 40), 0);
}

TEST(FxNoise, BevelTilesOnBlack) {
    Dib black = gray8(20, 20, [](int, int) { return 0; });
    Dib out = runSliders(black, 88, {0});  // cell 8
    View v(out);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            int h = y % 8, l = x % 8;
            bool grid = h == 0 || h == 7 || l == 0 || l == 7;
            // Only the lightened inner edges show on black: row 6 and column 1 of a cell. Row 1 is
            // darkened and stays 0, and it wins at the corner (1, 1).
            int want = !grid && h != 1 && (h == 6 || l == 1) ? 92 : 0;
            ASSERT_EQ(v.row(y)[x], want) << x << "," << y;
        }
    // White shows the opposite pair, since lightening clamps at 255 and only the darkened edges,
    // 255 - 92 = 163, stand out.
    Dib white = gray8(20, 20, [](int, int) { return 255; });
    Dib wout = runSliders(white, 88, {0});
    EXPECT_EQ(View(wout).row(1)[3], 255 - 92);  // bottom inner edge
    EXPECT_EQ(View(wout).row(4)[6], 255 - 92);  // right inner edge
}

TEST(FxNoise, MosaicBlocks) {
    Dib g = gray8(10, 7, [](int x, int y) { return x * 10 + y; });
    EXPECT_FALSE(runSliders(g, 89, {0}));
    // Slider 1 maps to blocks of 1 x 1, whose mean is the pixel itself.
    EXPECT_EQ(pixels(runSliders(g, 89, {1})), pixels(g));
    // Blocks larger than the image: one block of the whole image's mean.
    Dib one = run(g, 89, {50, 50});
    long sum = 0;
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 10; ++x)
            sum += x * 10 + y;
    // The sum is 3360 over 70 pixels, so every byte is 48.
    EXPECT_EQ(pixels(one), std::vector<BYTE>(70, BYTE(sum / 70)));
    // 4 x 3 blocks from the bottom left; the last column block is 2 wide.
    Dib b = run(g, 89, {4, 3});
    View v(b);
    EXPECT_EQ(v.row(0)[0], (0 + 10 + 20 + 30) * 3 / 12 + 1);  // mean of y 0..2 adds 1
    // The top right block is cut to 2 x 1 pixels, 86 and 96, with mean 91. The divisor must be the
    // clipped size, not 4 * 3.
    EXPECT_EQ(v.row(6)[9], (80 + 6 + 90 + 6) / 2);
    EXPECT_FALSE(run(g, 89, {4, 0}));
}
