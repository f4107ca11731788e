/*
 * Applies numbered effects to small DIBs and compares the results with values worked out by hand.
 * run takes an effect's parameters and runSliders takes slider positions; a result that tests
 * false means the effect refused the image. Palette images are expected to change in their table
 * and keep their rows, except under effect 100, which turns them into 24-bit pixels.
 */
#include "FxDibs.h"

#include <gtest/gtest.h>

using namespace fxtest;

namespace {

// Red and green stay within a byte (at most 219 and 210) and blue wraps. Seven pixels take 21
// bytes, so each row carries 3 bytes of padding.
Dib photo24() {
    return rgb24(7, 5, [](int x, int y) { return rgb(36 * x + 3, 50 * y + 10, (x * 31 + y * 57) % 256); });
}

// RGBQUAD stores blue first, so entry 1 is blue 200, green 100, red 50. The reserved 7 shows
// whether an effect keeps or clears that byte.
Dib palette8() {
    Dib d = make(5, 3, 8, 4);
    View v(d);
    v.table[0] = {10, 20, 30, 7};
    v.table[1] = {200, 100, 50, 7};
    v.table[2] = {128, 127, 255, 7};
    v.table[3] = {0, 0, 0, 7};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            v.row(y)[x] = BYTE((x + y) % 4);
    return d;
}

Dib palette4() {
    Dib d = make(3, 2, 4, 3);
    View v(d);
    v.table[0] = {0, 0, 0, 9};
    v.table[1] = {255, 255, 255, 9};
    v.table[2] = {60, 160, 220, 9};
    // The high nibble is the left pixel; with three pixels the last low nibble is unused.
    v.row(0)[0] = 0x12, v.row(0)[1] = 0x00;  // pixels 1, 2, 0
    v.row(1)[0] = 0x21, v.row(1)[1] = 0x10;  // pixels 2, 1, 1
    return d;
}

}  // namespace

TEST(FxAutoTone, SliderZeroIsTheInputAndTheCopyKeepsTheBlock) {
    std::vector<Dib> inputs;
    inputs.push_back(photo24());
    inputs.push_back(gray8(6, 4, [](int x, int y) { return 40 * x + y; }));
    for (const Dib& in : inputs) {
        Dib out = runSliders(in, 1, {0});
        ASSERT_TRUE(out);
        EXPECT_EQ(image(out.get()), image(in.get()));
        EXPECT_EQ(GlobalSize(out.get()), GlobalSize(in.get()) + 10);
    }
    // Other depths come back as the copy, unchanged.
    Dib p4 = palette4();
    Dib same = runSliders(p4, 1, {100});
    ASSERT_TRUE(same);
    EXPECT_EQ(image(same.get()), image(p4.get()));
}

TEST(FxAutoTone, FullSliderStretchesPushesAndSharpens) {
    // W = 235, N = 4: 4 and below go to 0, 235 and above to 255.
    Dib g = gray8(3, 1, [](int x, int) { return x == 0 ? 4 : x == 1 ? 235 : 120; });
    // The record starts with W and ends with N; 900 enters the exponent as 0.9. The middle level
    // 120 comes out as 161.
    Dib out = run(g, 1, {235, 900, 0, 0, 4});
    View v(out);
    EXPECT_EQ(v.row(0)[0], 0);
    EXPECT_EQ(v.row(0)[1], 255);
    // 255 * (120 / 235) ^ 0.684 + 0.5
    EXPECT_EQ(v.row(0)[2], int(255 * std::pow(120.0 / 235, (1 - 0.24) * 0.9) + 0.5));
    // The push lowers channels below the brightest: P[k] = (50 + 20k) / 100.
    Dib c = solid24(1, 1, rgb(200, 100, 255));
    // With W = 255, N = 0 and 1000 the curve changes nothing, so only the push acts: 200 loses
    // 1150 / 100 = 11 and 100 loses 31.
    Dib pushed = run(c, 1, {255, 1000, 0, 20, 0});
    EXPECT_EQ(View(pushed).rgb(0, 0), rgb(200 - (50 + 55 * 20) / 100, 100 - (50 + 155 * 20) / 100, 255));
    // Sharpening: a lone bright pixel gains S * 8 * 80 / 800, its neighbours lose S * 80 / 800.
    Dib spot = gray8(3, 3, [](int x, int y) { return x == 1 && y == 1 ? 100 : 20; });
    Dib sharp = run(spot, 1, {255, 1000, 20, 0, 0});
    View s(sharp);
    // The spot is 80 above each of its 8 neighbours, giving 100 + 16 = 116; a corner differs from
    // the spot alone and gives 18.
    EXPECT_EQ(s.row(1)[1], 100 + 20 * 640 / 800);
    EXPECT_EQ(s.row(0)[0], 20 - 20 * 80 / 800);
}

TEST(FxBrightnessContrast, ZeroZeroCopiesAnyKind) {
    Dib p4 = palette4();
    Dib out = runSliders(p4, 2, {50, 50});
    ASSERT_TRUE(out);
    EXPECT_EQ(image(out.get()), image(p4.get()));
    Dib mono = make(9, 2, 1, 2);
    // Neutral sliders copy even a 1-bit image, but a real change refuses it, so the neutral case
    // has to be decided before the image kind.
    EXPECT_TRUE(runSliders(mono, 2, {50, 50}));
    EXPECT_FALSE(runSliders(mono, 2, {60, 50}));
}

TEST(FxBrightnessContrast, CurveAndChannelSelection) {
    Dib c = solid24(2, 1, rgb(100, 150, 200));
    // Brightness +27, contrast 0: every selected channel + 27.
    EXPECT_EQ(View(run(c, 2, {1, 27, 0})).rgb(0, 0), rgb(127, 177, 227));
    EXPECT_EQ(View(run(c, 2, {2, 27, 0})).rgb(0, 0), rgb(127, 150, 200));
    EXPECT_EQ(View(run(c, 2, {3, 27, 0})).rgb(0, 0), rgb(100, 177, 200));
    // Selector 9 lands on blue here, while effect 4 ignores it.
    EXPECT_EQ(View(run(c, 2, {9, 27, 0})).rgb(0, 0), rgb(100, 150, 227));
    // Contrast 50 stretches 50..205 over 0..255: (255 * (v - 50) + 77) / 155.
    EXPECT_EQ(View(run(c, 2, {1, 0, 50})).rgb(1, 0), rgb(82, 165, 247));
    // One pixel has channels on the ends 50 and 205, the other just outside them, so both the
    // limits and the clamping are checked.
    Dib ends = rgb24(2, 1, [](int x, int) { return x ? rgb(49, 206, 128) : rgb(50, 205, 0); });
    EXPECT_EQ(View(run(ends, 2, {1, 0, 50})).rgb(1, 0), rgb(0, 255, 128));
    EXPECT_EQ(View(run(ends, 2, {1, 0, 50})).rgb(0, 0), rgb(0, 255, 0));
    // Gray images take the curve only when red is selected.
    Dib g = gray8(4, 1, [](int x, int) { return 60 * x; });
    EXPECT_EQ(pixels(run(g, 2, {3, 40, 20})), pixels(g));
    EXPECT_NE(pixels(run(g, 2, {2, 40, 20})), pixels(g));
    // Palette images: the table's selected channels, reserved byte 0, rows kept.
    Dib p = palette8();
    Dib pp = run(p, 2, {2, 10, 0});
    View v(pp);
    EXPECT_EQ(v.table[1].rgbRed, 60);
    EXPECT_EQ(v.table[1].rgbBlue, 200);
    EXPECT_EQ(v.table[1].rgbReserved, 0);
    EXPECT_EQ(pixels(pp), pixels(p));
}

TEST(FxHueSaturation, GrayPixelsStayAndFullSaturationMakesGray) {
    Dib in = rgb24(3, 1, [](int x, int) { return x == 0 ? rgb(200, 100, 50) : x == 1 ? rgb(90, 90, 90) : rgb(0, 0, 0); });
    Dib out = run(in, 3, {0, 100});
    View v(out);
    // Full saturation here lifts each channel to the brightest, 200, instead of averaging them.
    EXPECT_EQ(v.rgb(0, 0), rgb(200, 200, 200));
    EXPECT_EQ(v.rgb(1, 0), rgb(90, 90, 90));
    for (int hue : {-180, -37, 90, 180}) {
        Dib turned = run(in, 3, {hue, -40});
        EXPECT_EQ(View(turned).rgb(1, 0), rgb(90, 90, 90)) << hue;
    }
}

TEST(FxHueSaturation, HueTurnsBySectors) {
    Dib red = solid24(1, 1, rgb(255, 0, 0));
    // A turn of 120 moves red to the next primary and 60 to the mix between them; 30 is half a
    // sector, 255 / 2 cut to 127.
    struct Case {
        int hue;
        uint32_t want;
    } cases[] = {{120, rgb(0, 255, 0)}, {-120, rgb(0, 0, 255)}, {60, rgb(255, 255, 0)}, {180, rgb(0, 255, 255)},
                 {30, rgb(255, 127, 0)}};
    for (const Case& c : cases)
        EXPECT_EQ(View(run(red, 3, {c.hue, 0})).rgb(0, 0), c.want) << c.hue;
    // Palette images turn their table; 1-bit images are refused.
    Dib p = palette4();
    Dib t = run(p, 3, {120, 0});
    View v(t);
    // Entry 1 is white and has no hue, so it stays; entry 2 is coloured and its red of 220 must
    // move.
    EXPECT_EQ(v.table[1].rgbRed, 255);
    EXPECT_NE(v.table[2].rgbRed, 220);
    EXPECT_EQ(pixels(t), pixels(p));
    Dib mono = make(4, 4, 1, 2);
    EXPECT_FALSE(run(mono, 3, {120, 0}));
}

TEST(FxLevels, CurveEndsAndGamma) {
    Dib g = gray8(256, 1, [](int x, int) { return x; });
    // Black c = -20: 20 and below go to 0; white a = 30: 225 and above to 255.
    Dib out = run(g, 4, {1, 30, 0, -20});
    View v(out);
    EXPECT_EQ(v.row(0)[20], 0);
    EXPECT_EQ(v.row(0)[225], 255);
    EXPECT_EQ(v.row(0)[122], int(std::pow(102.0 / 205, 1.0) * 255 + 0.5));
    // An output floor c > 0 and gamma b = 100 (y = 0.55).
    Dib lifted = run(g, 4, {7, 0, 100, 40});
    View l(lifted);
    // Level 0 stays 0 and is not lifted to the floor of 40, while 100 becomes 40 + 128 = 168.
    EXPECT_EQ(l.row(0)[0], 0);
    EXPECT_EQ(l.row(0)[100], 40 + int(std::pow(100.0 / 255, 0.55) * 215 + 0.5));
    // True colour selects; an unknown selector changes nothing.
    Dib c = solid24(1, 1, rgb(100, 100, 100));
    EXPECT_EQ(View(run(c, 4, {4, 0, 0, 50})).rgb(0, 0), rgb(100, 100, 50 + int(100.0 / 255 * 205 + 0.5)));
    EXPECT_EQ(View(run(c, 4, {9, 0, 0, 50})).rgb(0, 0), rgb(100, 100, 100));
    // Gray images take the curve whatever the selector; palette images map
    // the selected channels of their table and keep the reserved byte.
    EXPECT_EQ(View(run(g, 4, {3, 30, 0, -20})).row(0)[20], 0);
    Dib p = palette8();
    Dib pl = run(p, 4, {2, 0, 0, 50});
    View v8(pl);
    EXPECT_EQ(v8.table[1].rgbRed, 50 + int(50.0 / 255 * 205 + 0.5));
    EXPECT_EQ(v8.table[1].rgbBlue, 200);
    // Effect 4 keeps the reserved byte, where effect 2 clears it.
    EXPECT_EQ(v8.table[1].rgbReserved, 7);
    EXPECT_EQ(pixels(pl), pixels(p));
    Dib mono = make(4, 4, 1, 2);
    EXPECT_FALSE(run(mono, 4, {1, 10, 0, 0}));
}

TEST(FxEqualize, OneColourGoesToZeroAndRanksSpread) {
    Dib one = solid24(4, 3, rgb(77, 77, 77));
    EXPECT_EQ(View(runSliders(one, 6, {50})).rgb(2, 1), rgb(0, 0, 0));
    // Two gray levels in equal halves: the upper goes to 255 / 9 * 4 + 0.5.
    Dib g = gray8(4, 2, [](int x, int) { return x < 2 ? 10 : 200; });
    Dib e = runSliders(g, 6, {50});
    // The lowest level present goes to 0, as the single colour did; the upper half comes out as
    // 113.
    EXPECT_EQ(View(e).row(0)[0], 0);
    EXPECT_EQ(View(e).row(0)[3], int(255.0 / 9 * 4 + 0.5));
    // Palette images count each pixel's entry and map the table.
    Dib p = palette4();
    Dib pe = runSliders(p, 6, {50});
    ASSERT_TRUE(pe);
    EXPECT_EQ(View(pe).table[0].rgbRed, 0);
    EXPECT_EQ(pixels(pe), pixels(p));
}

TEST(FxNegative, TwiceIsTheInputForEveryKind) {
    std::mt19937 rng(11);
    for (int kind : {24, 8, 9, 4, 1}) {
        Dib in = random(13, 3, kind, rng);
        Dib once = runSliders(in, 7, {50});
        ASSERT_TRUE(once) << kind;
        Dib twice = runSliders(once, 7, {50});
        EXPECT_EQ(image(twice.get()), image(in.get())) << kind;
        // Without this an effect that does nothing would pass the round trip.
        EXPECT_NE(image(once.get()), image(in.get())) << kind;
    }
    // 1-bit images flip their rows, padding included; palette images their table.
    Dib mono = make(3, 1, 1, 2);
    // Three pixels fill part of byte 0; byte 3 is padding alone.
    EXPECT_EQ(View(runSliders(mono, 7, {50})).row(0)[3], 0xFF);
    Dib p = palette8();
    Dib n = runSliders(p, 7, {50});
    EXPECT_EQ(View(n).table[1].rgbBlue, 55);
    EXPECT_EQ(View(n).table[1].rgbReserved, 7);
}

TEST(FxSolarizeAndLog, CurvesOnEveryKind) {
    Dib g = gray8(256, 1, [](int x, int) { return x; });
    Dib solar = runSliders(g, 16, {50});
    View sv(solar);
    // Levels from 128 up are negated, 255 - 128 = 127, so the curve peaks at 127 and falls to 0.
    EXPECT_EQ(sv.row(0)[127], 127);
    EXPECT_EQ(sv.row(0)[128], 127);
    EXPECT_EQ(sv.row(0)[255], 0);
    Dib lg = runSliders(g, 17, {50});
    View lv(lg);
    // The three points fit 255 * log2(1 + v) / 8 + 0.5, cut to an integer.
    EXPECT_EQ(lv.row(0)[0], 0);
    EXPECT_EQ(lv.row(0)[1], 32);  // 0.5 + 255 / 8
    EXPECT_EQ(lv.row(0)[255], 255);
    Dib p = palette8();
    Dib ps = runSliders(p, 16, {50});
    EXPECT_EQ(View(ps).table[1].rgbBlue, 55);
    EXPECT_EQ(View(ps).table[1].rgbReserved, 7);
    Dib mono = make(4, 4, 1, 2);
    // Unlike effect 7, these two refuse 1-bit images.
    EXPECT_FALSE(runSliders(mono, 16, {50}));
    EXPECT_FALSE(runSliders(mono, 17, {50}));
}

TEST(FxHeat, GrayLevelsBecomeHeatColoursInTrueColour) {
    Dib in = rgb24(3, 1, [](int x, int) { return x == 0 ? rgb(0, 0, 0) : x == 1 ? rgb(255, 255, 255) : rgb(100, 100, 100); });
    Dib out = runSliders(in, 100, {50});
    ASSERT_TRUE(out);
    View v(out);
    EXPECT_EQ(v.hd->biBitCount, 24);
    EXPECT_EQ(v.hd->biClrUsed, 0u);
    // Three pixels take 9 bytes, padded to 12.
    EXPECT_EQ(v.hd->biSizeImage, 12u);
    EXPECT_EQ(v.rgb(0, 0), rgb(0, 0, 0));
    EXPECT_EQ(v.rgb(1, 0), rgb(255, 255, 255));
    // Gray of 100 is 30 + 59 + 11 = 100: red 255, green 45, blue 0.
    EXPECT_EQ(v.rgb(2, 0), rgb(255, 45, 0));
    // Palette and 1-bit images go through their table.
    Dib p4 = palette4();
    Dib hp = runSliders(p4, 100, {50});
    ASSERT_TRUE(hp);
    EXPECT_EQ(View(hp).hd->biBitCount, 24);
    EXPECT_EQ(View(hp).rgb(0, 0), rgb(255, 255, 255));  // entry 1, white
    // Pixel 2 of the row uses entry 0, black.
    EXPECT_EQ(View(hp).rgb(2, 0), rgb(0, 0, 0));
}
