/*
 * Checks scaling, free rotation, cropping and depth conversion on pictures small enough to work
 * out by hand. Solid colours and pixels that encode their own position show where a result pixel
 * was read from, and the exact quarter turn serves as the reference for the free one. The final
 * test feeds blocks with damaged headers to calls from the whole library. Rows count from the
 * bottom, so negative y lies below the picture.
 */
#include "pixwork/Pixwork.h"

#include "TestDibs.h"

#include <gtest/gtest.h>

using namespace pixtest;

// The part of the rectangle past the DIB reads as 0, never as memory past
// the block.
TEST(PixworkPartialResample, RectangleHalfOutsideReadsZero) {
    Owned grey = Grey(4, 4, 200);
    // Source and target are both 4 x 4, so nothing is scaled: result columns 0 and 1 read columns
    // 2 and 3, and the rest lie past the edge.
    Owned r = ProcessPartialResample(grey, 2, 0, 4, 4, 4, 4);
    ASSERT_NE(r.get(), nullptr);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(Pixel(r, x, y), x < 2 ? 200u : 0u) << x << "," << y;
    // Result (x, y) reads (x - 1, y - 2): (1, 2) is the picture's corner (0, 0), while (0, 3)
    // falls left of it and (1, 1) below it.
    Owned below = ProcessPartialResample(grey, -1, -2, 4, 4, 4, 4);
    EXPECT_EQ(Pixel(below, 0, 3), 0u);
    EXPECT_EQ(Pixel(below, 1, 2), 200u);
    EXPECT_EQ(Pixel(below, 1, 1), 0u);
    // A rectangle wholly outside gives a picture of zeros, not null.
    Owned away = ProcessPartialResample(grey, 100, 100, 4, 4, 2, 2);
    EXPECT_EQ(Count(away, [](uint32_t v) { return v != 0; }), 0);
}

TEST(PixworkPartialResample, AveragesWhenShrinkingAndKeepsDepth) {
    Owned row = Make(4, 1, 8, [](int x, int) { return uint32_t(std::array{0, 100, 200, 250}[size_t(x)]); });
    Owned half = ProcessPartialResample(row, 0, 0, 4, 1, 2, 1);
    // Each result pixel averages two source pixels: (0 + 100) / 2 = 50 and (200 + 250) / 2 = 225.
    EXPECT_EQ(Pixel(half, 0, 0), 50u);
    EXPECT_EQ(Pixel(half, 1, 0), 225u);

    Owned colour = Solid(7, 5, 0x336699);
    Owned big = ProcessResample(colour, 20, 11);
    EXPECT_EQ(Width(big), 20);
    // A solid picture must stay solid to its edges, which fails if the weights of a pixel do not
    // add up to one.
    EXPECT_EQ(Count(big, [](uint32_t v) { return v != 0x336699u; }), 0);

    // A 1-bit selection comes back 1-bit.
    Owned mask = Make(8, 8, 1, [](int x, int) { return uint32_t(x < 4); });
    Owned small = ProcessPartialResample(mask, 0, 0, 8, 8, 4, 4);
    EXPECT_EQ(Bits(small), 1);
    EXPECT_EQ(Pixel(small, 1, 1), 1u);
    EXPECT_EQ(Pixel(small, 2, 1), 0u);

    // Empty source, empty target and a target width of 40000 are each refused.
    EXPECT_EQ(ProcessPartialResample(colour, 0, 0, 0, 5, 3, 3), nullptr);
    EXPECT_EQ(ProcessPartialResample(colour, 0, 0, 7, 5, 0, 3), nullptr);
    EXPECT_EQ(ProcessPartialResample(colour, 0, 0, 7, 5, 40000, 3), nullptr);
}

// Free turns at a quarter match the exact turn within one level (rounding
// of the bilinear weights).
TEST(PixworkRotate, QuarterTurnMatchesExactTurn) {
    constexpr int kQuarterTolerance = 1;
    for (int bits : {8, 24}) {
        Owned src = Random(23, 11, bits, 9);
        Owned free = ProcessRotate(src, 90, 0xFFFFFF);
        Owned exact = ProcessExactRotate(src, 90);
        ASSERT_EQ(Width(free), 11);
        ASSERT_EQ(Height(free), 23);
        EXPECT_LE(MaxDifference(free, exact), kQuarterTolerance);
        // The background differs from the first turn's, yet must not show: a quarter turn covers
        // its whole result.
        Owned back = ProcessRotate(src, -90, 0);
        Owned exactBack = ProcessExactRotate(src, 270);
        EXPECT_LE(MaxDifference(back, exactBack), kQuarterTolerance);
    }
}

TEST(PixworkRotate, EnlargesAndFillsTheCorners) {
    Owned src = Solid(40, 20, 0x000000);
    Owned r = ProcessRotate(src, 13, 0xFFFFFF);
    // 40 cos 13 + 20 sin 13 = 43.48; 40 sin 13 + 20 cos 13 = 28.49.
    EXPECT_EQ(Width(r), 44);
    // The sides are rounded up, not to the nearest: 28.49 gives 29, so the turned corners still
    // fit.
    EXPECT_EQ(Height(r), 29);
    EXPECT_EQ(Pixel(r, 0, 0), 0xFFFFFFu);
    EXPECT_EQ(Pixel(r, 43, 28), 0xFFFFFFu);
    EXPECT_EQ(Pixel(r, 22, 14), 0u);
    Owned same = ProcessRotate(src, 360, 0);
    EXPECT_TRUE(SamePixels(same, src));
    // Free rotation refuses a 4-bit picture, although the exact turn accepts that depth.
    Owned pal = Random(4, 4, 4, 1);
    EXPECT_EQ(ProcessRotate(pal, 10, 0), nullptr);
}

TEST(PixworkCrop, KeepsWhatTheMaskSetsAndFillsTheRest) {
    // The value encodes the position: 25 can only be x = 5, y = 2.
    Owned img = Make(6, 4, 24, [](int x, int y) { return uint32_t(x + 10 * y); });
    Owned m = Make(3, 3, 1, [](int x, int y) { return uint32_t(!(x == 0 && y == 0)); });
    // Result (x, y) reads image (x + 4, y + 2), so it has the mask's size and hangs over the
    // image's right and top edges.
    Owned c = ProcessCrop(img, m, 4, 2, 0xFFFFFF);
    ASSERT_EQ(Width(c), 3);
    ASSERT_EQ(Height(c), 3);
    EXPECT_EQ(Pixel(c, 0, 0), 0xFFFFFFu);  // clear in the mask
    EXPECT_EQ(Pixel(c, 1, 0), 25u);        // image (5, 2)
    EXPECT_EQ(Pixel(c, 2, 0), 0xFFFFFFu);  // past the image's right edge
    EXPECT_EQ(Pixel(c, 1, 1), 35u);
    EXPECT_EQ(Pixel(c, 1, 2), 0xFFFFFFu);  // past the top
    Owned grey = Grey(6, 4, 9);
    Owned g = ProcessCrop(grey, m, 0, 0, 0xFFFFFF);
    // On an 8-bit image the white fill becomes grey level 255.
    EXPECT_EQ(Pixel(g, 0, 0), 255u);
    EXPECT_EQ(Pixel(g, 1, 1), 9u);
}

TEST(PixworkConvert, ToColourAndToGrey) {
    Owned four = Make(3, 1, 4, [](int x, int) { return uint32_t(x * 7); });
    Owned colour = ProcessConvertTo24BitColor(four);
    EXPECT_EQ(Bits(colour), 24);
    // Index 7 of 0 to 15 is the grey 7 * 17 = 119, or 0x77.
    EXPECT_EQ(Pixel(colour, 1, 0), 0x777777u);
    Owned c32 = Make(2, 1, 32, [](int, int) { return 0x00FF8000u; });
    Owned c24 = ProcessConvertTo24BitColor(c32);
    EXPECT_EQ(Pixel(c24, 0, 0), 0xFF8000u);
    Owned grey = ProcessConvertToGrayScale(c24);
    EXPECT_EQ(Bits(grey), 8);
    // Adding 500 rounds the integer division: 76245 + 75136 = 151381 gives 151. Blue is 0 and adds
    // nothing.
    EXPECT_EQ(Pixel(grey, 0, 0), uint32_t((255 * 299 + 128 * 587 + 500) / 1000));
    EXPECT_EQ(IsDibGray(grey), 1);
    EXPECT_EQ(IsDibGray(c24), 0);
    EXPECT_EQ(IsDibGray(nullptr), 0);
}

// Blocks from a clipboard or file whose header does not fit them give null
// from every call.
TEST(PixworkInputs, BrokenDibsGiveNullEverywhere) {
    Owned good = Solid(8, 8, 0x808080);
    std::vector<std::vector<uint8_t>> broken;
    std::vector<uint8_t> bytes = Bytes(good);
    broken.push_back({bytes.begin(), bytes.begin() + 20});          // half a header
    broken.push_back({bytes.begin(), bytes.end() - 1});             // a byte short
    auto lie = bytes;
    reinterpret_cast<BITMAPINFOHEADER*>(lie.data())->biWidth = 1 << 20;
    broken.push_back(lie);
    // Starts again from the good bytes, so a block carries one false field at a time.
    lie = bytes;
    // 300 palette entries of 4 bytes would take 1200 bytes, more than the whole block.
    reinterpret_cast<BITMAPINFOHEADER*>(lie.data())->biClrUsed = 300;
    broken.push_back(lie);
    lie = bytes;
    // Windows reads a negative height as rows stored from the top down; these calls refuse it.
    reinterpret_cast<BITMAPINFOHEADER*>(lie.data())->biHeight = -8;
    broken.push_back(lie);
    for (size_t i = 0; i < broken.size(); ++i) {
        SCOPED_TRACE(i);
        Owned bad = FromBytes(broken[i]);
        HGLOBAL a = nullptr, b = nullptr;
        tagParamBlur blur{4, 0};
        EXPECT_EQ(ProcessBlur(bad, &blur), nullptr);
        EXPECT_EQ(ProcessRotate(bad, 13, 0), nullptr);
        EXPECT_EQ(ProcessPartialResample(bad, 0, 0, 8, 8, 4, 4), nullptr);
        // The broken block is the mask here, so the second input has to be checked as well as the
        // first.
        EXPECT_EQ(ProcessMaskOperation(good, bad, 0, 0, 1), nullptr);
        EXPECT_EQ(ProcessFillColor(good, bad, POINT{0, 0}, 0, 1), nullptr);
        EXPECT_EQ(ProcessCrop(bad, good, 0, 0, 0), nullptr);
        EXPECT_EQ(ProcessSeedFill(bad, nullptr, 0, 0, 1, 1, 1, 1, 0, &a, &b), 0);
        EXPECT_EQ(ProcessConvertTo24BitColor(bad), nullptr);
        EXPECT_EQ(ProcessMelting(bad, bad, 3, &a, &b), 0);
        EXPECT_EQ(EnhanceAndEffects(bad, kPixworkInvert, 0), nullptr);
    }
}
