/*
 * Checks the adjustment and filter calls on small synthetic DIBs in three ways: neutral parameters
 * must reproduce the input, chosen pixels must land on worked-out values or on the right side of
 * them, and the fast blur and matrix loops must match their plain counterparts byte for byte. The
 * public calls return new handles, which Owned frees on scope exit; the byte comparisons go
 * beneath them, to rasters over DibView and NewDib. Random sources use fixed seeds, so a failure
 * repeats.
 */
#include "pixwork/Pixwork.h"

#include "Adjust_p.h"
#include "Blur_p.h"
#include "TestDibs.h"

#include <gtest/gtest.h>

#include <vector>

using namespace pixtest;

TEST(PixworkAdjust, NeutralValuesReturnTheInput) {
    for (int bits : {8, 24}) {
        SCOPED_TRACE(bits);
        Owned src = Random(17, 9, bits, 3);
        tagParamBrightnessContrast bc{0, 0, 0};
        tagParamHueSaturation hs{0, 0};
        tagParamColorTone tone{0};
        tagParamBlur blur{0, 0};
        tagParamUnsharpMask usm{3, 0, 0};
        tagParamScratch scratch{20, 0};
        // Owned cannot be copied, so each returned handle builds its element in place, and the
        // array frees them all after each depth.
        Owned out[] = {
            ProcessBrightnessAndContrast(src, &bc), ProcessHueAndSaturation(src, &hs), ProcessColorTone(src, &tone),
            ProcessBlur(src, &blur), ProcessUnsharpMask(src, &usm), ProcessScratch(src, &scratch),
            ProcessAddNoise(src, 0),
        };
        for (const Owned& o : out) {
            ASSERT_NE(o.get(), nullptr);
            // A call handing back its source would leave two owners freeing one block.
            EXPECT_NE(o.get(), src.get());
            EXPECT_TRUE(SamePixels(o, src));
        }
    }
}

TEST(PixworkAutoLevel, PlainLevelStretchesAndOthersShift) {
    Owned src = Make(16, 4, 8, [](int x, int) { return uint32_t(50 + x * 10); });  // 50..200
    tagParamAutoLevel plain{0, 5, 0}, dark{0, 1, 0}, light{0, 9, 0};
    Owned p = ProcessAutoLevel(src, &plain);
    EXPECT_EQ(Pixel(p, 0, 0), 0u);
    EXPECT_EQ(Pixel(p, 15, 0), 255u);
    EXPECT_EQ(Pixel(p, 5, 0), 85u);  // 100 of 50..200
    Owned d = ProcessAutoLevel(src, &dark);
    Owned l = ProcessAutoLevel(src, &light);
    // x = 7 holds 120, which the plain stretch puts near (120 - 50) * 255 / 150 = 119, with room
    // to move either way.
    EXPECT_LT(Pixel(d, 7, 0), Pixel(p, 7, 0));
    EXPECT_GT(Pixel(l, 7, 0), Pixel(p, 7, 0));
    EXPECT_EQ(Pixel(d, 15, 0), 255u);
    EXPECT_EQ(ProcessAutoLevel(src, nullptr), nullptr);
}

TEST(PixworkAdjust, BrightnessContrastHueAndToneMoveTheRightWay) {
    Owned src = Solid(4, 4, 0xC86432);
    tagParamBrightnessContrast brighter{0, 40, 0}, flat{0, 0, -100};
    Owned b = ProcessBrightnessAndContrast(src, &brighter);
    EXPECT_EQ(Pixel(b, 0, 0), 0xFB9765u);  // every channel up by 51
    Owned f = ProcessBrightnessAndContrast(src, &flat);
    EXPECT_EQ(Pixel(f, 0, 0), 0x808080u);
    tagParamHueSaturation grey{0, 100};
    Owned g = ProcessHueAndSaturation(src, &grey);
    const uint32_t v = Pixel(g, 0, 0);
    // The shift by 16 needs no mask, as a 24-bit Pixel has a zero top byte; a difference of 1
    // leaves room for rounding.
    EXPECT_LE(std::abs(int(v & 255) - int(v >> 16)), 1);
    tagParamColorTone warm{100};
    Owned w = ProcessColorTone(src, &warm);
    // Red goes from 200 to 250 and blue from 50 to 0, while green stays at 100.
    EXPECT_EQ(Pixel(w, 0, 0), 0xFA6400u);
}

TEST(PixworkBlur, ConstantStaysConstantAndFastEqualsPlain) {
    Owned flat = Solid(30, 20, 0x405060);
    tagParamBlur big{50, 0};
    Owned b = ProcessBlur(flat, &big);
    // Weight lost or gained at the borders would show here as a changed pixel.
    EXPECT_TRUE(SamePixels(b, flat));
    for (int bits : {8, 24})
        for (int reach : {1, 4, 13}) {
            SCOPED_TRACE(testing::Message() << bits << " " << reach);
            Owned src = Random(29, 17, bits, uint32_t(reach));
            DibView v(src);
            pixwork::NewDib fast(v, v.width, v.height), plain(v, v.width, v.height);
            const auto radii = pixwork::RadiiForSigma(reach);
            ASSERT_TRUE(pixwork::BoxBlur(pixwork::rasterOf(v), fast.raster(), radii));
            ASSERT_TRUE(pixwork::BoxBlurPlain(pixwork::rasterOf(v), plain.raster(), radii));
            // Row padding is compared too: 29 pixels of 24 bits fill 87 bytes of an 88-byte row,
            // so both loops must leave the last byte alike.
            const size_t bytes = size_t(fast.raster().stride) * fast.raster().height;
            EXPECT_EQ(std::memcmp(fast.raster().bits, plain.raster().bits, bytes), 0);
        }
}

TEST(PixworkHueSaturation, TableDrivenEqualsPlainMatrix) {
    Owned src = Random(64, 16, 24, 11);
    DibView v(src);
    // Naming std::pair once lets the list's element type be deduced. The hues all differ, so the
    // trace of the hue alone tells the case.
    for (auto [hue, sat] : {std::pair{37, 0}, {-180, 40}, {90, -100}, {0, 100}}) {
        SCOPED_TRACE(hue);
        const auto m = pixwork::HueSaturationMatrix(hue, sat);
        pixwork::NewDib a(v, v.width, v.height), b(v, v.width, v.height);
        pixwork::ApplyMatrixPlain(pixwork::rasterOf(v), a.raster(), m);
        pixwork::ApplyMatrixFast(pixwork::rasterOf(v), b.raster(), m);
        const size_t bytes = size_t(a.raster().stride) * a.raster().height;
        EXPECT_EQ(std::memcmp(a.raster().bits, b.raster().bits, bytes), 0);
    }
}

TEST(PixworkScratch, RemovesOutliersPastTheThresholdOnly) {
    Owned src = Make(9, 9, 24, [](int x, int y) {
        if (x == 4 && y == 4)
            return 0xFFFFFFu;
        if (x == 2 && y == 2)
            return 0x909090u;
        return 0x808080u;
    });
    tagParamScratch p{32, 1};
    Owned out = ProcessScratch(src, &p);
    // The centre stands 127 above its surroundings, past the 32 given, so it must take their
    // level.
    EXPECT_EQ(Pixel(out, 4, 4), 0x808080u);
    EXPECT_EQ(Pixel(out, 2, 2), 0x909090u);  // 16 away: kept
    EXPECT_EQ(Pixel(out, 0, 0), 0x808080u);
}

TEST(PixworkUnsharp, SteepensAnEdge) {
    Owned src = Make(20, 4, 8, [](int x, int) { return x < 10 ? 100u : 150u; });
    tagParamUnsharpMask p{3, 200, 0};
    Owned out = ProcessUnsharpMask(src, &p);
    // The edge lies between x = 9 and 10, and each side must overshoot its own level; x = 0, nine
    // columns away, must keep its 100.
    EXPECT_LT(Pixel(out, 9, 1), 100u);
    EXPECT_GT(Pixel(out, 10, 1), 150u);
    EXPECT_EQ(Pixel(out, 0, 1), 100u);
}

TEST(PixworkNoise, SameAmountSameNoiseWithinRange) {
    Owned grey = Grey(32, 32, 128);
    Owned a = ProcessAddNoise(grey, 7);
    Owned b = ProcessAddNoise(grey, 7);
    EXPECT_TRUE(SamePixels(a, b));
    // 128 is far from 0 and 255, so the bound of 121..135 is tested without clipping.
    EXPECT_LE(MaxDifference(a, grey), 7);
    // Nearly half of the 1024 pixels must change; output equal to the input would pass the two
    // checks above but fails here.
    EXPECT_GT(Count(a, [](uint32_t v) { return v != 128; }), 500);
}
