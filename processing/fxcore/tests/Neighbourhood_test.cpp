#include "FxDibs.h"

#include <gtest/gtest.h>

using namespace fxtest;

TEST(FxFilters, PaletteAndMonoImagesAreRefused) {
    Dib p8 = make(6, 6, 8, 16);
    Dib p4 = make(6, 6, 4, 16);
    Dib mono = make(6, 6, 1, 2);
    for (const Dib* d : {&p8, &p4, &mono})
        for (int code : {9, 10, 12, 15, 81, 82 | (1 << 8), 90 | (1 << 8), 91})
            EXPECT_FALSE(runSliders(*d, code, {60})) << code;
}

TEST(FxFilters, UniformImagesStayUniform) {
    Dib flat = solid24(9, 7, rgb(90, 140, 33));
    for (int code : {9, 10, 12, 81 /* multiples of 8 */})
        for (int s : {0, 50, 100}) {
            Dib out = runSliders(flat, code, {s});
            ASSERT_TRUE(out);
            uint32_t want = code == 81 ? rgb(88, 136, 32) : rgb(90, 140, 33);
            for (int y = 0; y < 7; ++y)
                for (int x = 0; x < 9; ++x)
                    ASSERT_EQ(View(out).rgb(x, y), want) << code << " at " << s;
        }
}

TEST(FxFilters, BlurWeightsAndUnsharpThreshold) {
    // k = 2 over a step: the row mean at x uses x - 1 and x.
    Dib step = gray8(4, 1, [](int x, int) { return x < 2 ? 0 : 200; });
    Dib blurred = run(step, 9, {2, 2});
    // x = 2: row mean 100, column sum 200, (2 * 200 + 200 + 2) / 4.
    EXPECT_EQ(View(blurred).row(0)[2], (2 * 200 + 200 + 2) / 4);
    // A pixel 1 below its blur keeps its value (T(-1) = -u(0) = 0).
    Dib dip = gray8(3, 3, [](int x, int y) { return x == 1 && y == 1 ? 99 : 100; });
    EXPECT_EQ(View(run(dip, 10, {3, 500, 0})).row(1)[1], 99);
    // Larger differences are boosted: 1 + T(...) against the blur.
    Dib spike = gray8(3, 3, [](int x, int y) { return x == 1 && y == 1 ? 190 : 100; });
    EXPECT_EQ(View(run(spike, 10, {3, 200, 0})).row(1)[1], 255);
    // Below the threshold nothing changes.
    EXPECT_EQ(View(run(spike, 10, {3, 200, 200})).row(1)[1], 190);
}

TEST(FxFilters, MedianRemovesALoneWhitePixel) {
    Dib dot = gray8(7, 7, [](int x, int y) { return x == 3 && y == 3 ? 255 : 0; });
    Dib out = run(dot, 12, {3});
    EXPECT_EQ(pixels(out), std::vector<BYTE>(49, 0));
    EXPECT_FALSE(run(dot, 12, {0}));
    // Sizes above 32 are limited to 32.
    Dib big = gray8(40, 3, [](int x, int) { return x; });
    EXPECT_EQ(pixels(run(big, 12, {500})), pixels(run(big, 12, {32})));
}

TEST(FxFilters, ContourMarksTheSideOfTheLevel) {
    Dib flat = solid24(5, 5, rgb(200, 200, 200));
    EXPECT_EQ(pixels(runSliders(flat, 15, {50})), std::vector<BYTE>(75, 0));
    // A bright square on dark: side 1 marks its inner edge, side 0 the dark ring.
    auto square = [](int x, int y) { return x >= 2 && x <= 4 && y >= 2 && y <= 4 ? 200 : 10; };
    Dib g = gray8(7, 7, square);
    Dib aboveDib = run(g, 15, {1, 1, 128});
    View a(aboveDib);
    EXPECT_EQ(a.row(2)[2], 255);
    EXPECT_EQ(a.row(3)[3], 0);  // centre: all neighbours above the level
    EXPECT_EQ(a.row(1)[2], 0);
    Dib belowDib = run(g, 15, {0, 1, 128});
    View b(belowDib);
    EXPECT_EQ(b.row(1)[2], 255);
    EXPECT_EQ(b.row(2)[2], 0);
    // Channel selection on true colour: red only leaves blue and green black.
    Dib c = rgb24(7, 7, [&](int x, int y) { int v = square(x, y); return rgb(v, v, v); });
    Dib red = run(c, 15, {1, 2, 128});
    EXPECT_EQ(View(red).rgb(2, 2), rgb(255, 0, 0));
    EXPECT_EQ(pixels(run(c, 15, {1, 7, 128})), std::vector<BYTE>(7 * 7 * 3, 0));
    // Two pixels high: all black.
    Dib thin = gray8(6, 2, [](int x, int) { return 60 * x; });
    EXPECT_EQ(pixels(run(thin, 15, {1, 1, 100})), std::vector<BYTE>(12, 0));
}

TEST(FxFilters, ModeAtRadiusZeroQuantises) {
    Dib g = gray8(16, 16, [](int x, int y) { return x * 16 + y; });
    Dib out = runSliders(g, 81, {0});
    View v(out);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(v.row(y)[x], (x * 16 + y) / 8 * 8);
    EXPECT_FALSE(run(g, 81, {-1}));
}

TEST(FxFilters, EdgeStyles) {
    Dib flat = solid24(6, 5, rgb(70, 80, 90));
    Dib white = runSliders(flat, 82 | (2 << 8), {50});
    EXPECT_EQ(pixels(white), std::vector<BYTE>(6 * 5 * 3, 255));
    Dib black = runSliders(flat, 82 | (1 << 8), {50});
    EXPECT_EQ(pixels(black), std::vector<BYTE>(6 * 5 * 3, 0));
    // A vertical step: Gx = 4 * 100 at the step, Gy = 0.
    Dib step = gray8(6, 5, [](int x, int) { return x < 3 ? 0 : 100; });
    Dib light = run(step, 82, {1, 50});
    EXPECT_EQ(View(light).row(2)[2], 255);
    EXPECT_EQ(View(light).row(2)[1], 0);
    EXPECT_EQ(View(light).row(0)[2], 0);  // outer rows
    Dib dark = run(step, 82, {2, 50});
    EXPECT_EQ(View(dark).row(2)[2], 0);
    EXPECT_EQ(View(dark).row(2)[1], 255);
    EXPECT_FALSE(run(step, 82, {3, 50}));
}

TEST(FxFilters, ReliefBandsAndDepthLimit) {
    Dib flat = solid24(6, 4, rgb(10, 200, 30));
    // Depth 5 on a 6 x 4 image is limited to 2; style 3 on a uniform image is 128.
    Dib out = run(flat, 90, {3, 5, 6, 0xFFFFFF});
    EXPECT_EQ(pixels(out), std::vector<BYTE>(6 * 4 * 3, 128));
    // Style 1 keeps the band and the uniform inside.
    EXPECT_EQ(pixels(run(flat, 90, {1, 1, 6, 0xFFFFFF})), pixels(flat));
    // Style 4 fills the band with the colour; gray images take its nearest gray.
    Dib g = gray8(5, 5, [](int, int) { return 50; });
    Dib g4 = run(g, 90, {4, 1, 6, int(rgb(255, 0, 0))});
    EXPECT_EQ(View(g4).row(0)[0], 77);                      // round(0.30 * 255)
    EXPECT_EQ(View(g4).row(2)[2], 77);                      // colour + difference 0
    // A ramp along x: direction 4 compares with the pixel c to the right.
    Dib ramp = gray8(7, 3, [](int x, int) { return 10 * x; });
    EXPECT_EQ(View(run(ramp, 90, {2, 1, 4, 0})).row(1)[3], 128 + 10);
    EXPECT_EQ(View(run(ramp, 90, {2, 1, 5, 0})).row(1)[3], 128 - 10);
    EXPECT_FALSE(run(ramp, 90, {5, 1, 6, 0}));
    EXPECT_FALSE(run(ramp, 90, {1, 0, 6, 0}));
}

TEST(FxFilters, MotionBlurStraightWindows) {
    std::mt19937 rng(9);
    Dib in = random(11, 6, 24, rng);
    EXPECT_EQ(pixels(run(in, 91, {1, 4})), pixels(in));
    Dib out = run(in, 91, {3, 4});
    View v(out), s(in);
    for (int y = 0; y < 6; ++y)
        EXPECT_EQ(v.rgb(10, y), s.rgb(10, y));
    // Length 20 is limited to the height 6.
    EXPECT_EQ(pixels(run(in, 91, {20, 7})), pixels(run(in, 91, {6, 7})));
    EXPECT_EQ(pixels(run(in, 91, {3, 0})), std::vector<BYTE>(11 * 6 * 3, 0));
}
