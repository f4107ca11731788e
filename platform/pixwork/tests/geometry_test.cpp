/*
 * Checks size queries and exact quarter turns on small pictures with known or random pixels. The
 * public calls are tested by where single pixels land, by turning four times, and by blocks whose
 * header does not fit them. The last test goes below that interface and compares the two inner
 * turning loops byte for byte. Rows count from the bottom, so y = 0 is the lowest row.
 */
#include "pixwork/Pixwork.h"

#include "Geometry_p.h"
#include "TestDibs.h"

#include <gtest/gtest.h>

using namespace pixtest;

namespace {

// The number of pixel (x, y) in a w-wide picture, kept within the depth.
uint32_t Numbered(int x, int y, int w, int bits) {
    // Counting from 1 gives a 3 x 2 picture the numbers 1 to 6, distinct at 4 bits and up; at 1
    // bit they merely alternate.
    const uint32_t n = uint32_t(y * w + x + 1);
    if (bits == 1)
        return n & 1;
    if (bits == 4)
        return n & 15;
    if (bits == 8)
        return n & 255;
    // The product is taken before the mask: n = 2 gives 0x020406, so the three channels differ and
    // a swapped byte shows.
    return n * 0x010203u & 0xFFFFFF;
}

}  // namespace

TEST(PixworkDibSize, AnswersSizeOrZero) {
    Owned dib = Solid(7, 3, 0);
    int w = -1, h = -1;
    EXPECT_EQ(GetDibSize(dib, &w, &h), 1);
    EXPECT_EQ(w, 7);
    EXPECT_EQ(h, 3);
    EXPECT_EQ(GetDibSize(dib, nullptr, &h), 1);

    // Preset to -1, so the zeros below must have been written by the failing call.
    w = h = -1;
    EXPECT_EQ(GetDibSize(nullptr, &w, &h), 0);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);

    // A header that claims more rows than the block holds.
    std::vector<uint8_t> bytes = Bytes(dib);
    // Four bytes fewer cuts into the last row, while the header still says 3 rows.
    bytes.resize(bytes.size() - 4);
    Owned cut = FromBytes(bytes);
    EXPECT_EQ(GetDibSize(cut, &w, &h), 0);
}

// A 3 x 2 picture turned a quarter counter-clockwise: its right column
// becomes the top row, read from the bottom up.
TEST(PixworkExactRotate, QuarterTurnsCounterClockwiseAtEveryDepth) {
    for (int bits : {1, 4, 8, 24, 32}) {
        SCOPED_TRACE(bits);
        Owned src = Make(3, 2, bits, [&](int x, int y) { return Numbered(x, y, 3, bits); });
        Owned q = ProcessExactRotate(src, 90);
        ASSERT_NE(q.get(), nullptr);
        ASSERT_EQ(Width(q), 2);
        ASSERT_EQ(Height(q), 3);
        // The result's (0, 0) comes from the source's (0, 1): the top-left corner moves to the
        // bottom-left.
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 2; ++x)
                EXPECT_EQ(Pixel(q, x, y), Pixel(src, y, 1 - x)) << x << "," << y;
        // Top-left after the turn is the source's top-right.
        EXPECT_EQ(Pixel(q, 0, 2), Pixel(src, 2, 1));

        Owned half = ProcessExactRotate(src, 180);
        EXPECT_EQ(Pixel(half, 0, 0), Pixel(src, 2, 1));
        Owned back = ProcessExactRotate(src, 270);
        Owned minus = ProcessExactRotate(src, -90);
        EXPECT_TRUE(SamePixels(back, minus));
        EXPECT_EQ(Pixel(back, 0, 0), Pixel(src, 2, 0));
    }
}

TEST(PixworkExactRotate, FourTurnsGiveThePictureBack) {
    for (int bits : {1, 4, 8, 24, 32}) {
        SCOPED_TRACE(bits);
        // 37 pixels end inside a byte at 1 and 4 bits, and unequal sides expose a mixed-up width
        // and height.
        Owned src = Random(37, 13, bits, 5);
        Owned a = ProcessExactRotate(src, 90);
        Owned b = ProcessExactRotate(a, 90);
        Owned c = ProcessExactRotate(b, 90);
        Owned d = ProcessExactRotate(c, 90);
        EXPECT_TRUE(SamePixels(d, src));
        Owned copy = ProcessExactRotate(src, 360);
        EXPECT_TRUE(SamePixels(copy, src));
        // A full turn still answers a new block, not the input handle.
        EXPECT_NE(copy.get(), src.get());
    }
}

TEST(PixworkExactRotate, KeepsInputAndSwapsResolution) {
    Owned src = Random(5, 9, 24, 1);
    const std::vector<uint8_t> before = Bytes(src);
    Owned q = ProcessExactRotate(src, 270);
    EXPECT_EQ(Bytes(src), before);
    DibView v(q);
    ASSERT_TRUE(v);
    // A quarter turn exchanges the axes, so the resolutions change places along with the sides.
    EXPECT_EQ(v.header->biXPelsPerMeter, 2835);
    EXPECT_EQ(v.header->biYPelsPerMeter, 3780);
}

TEST(PixworkExactRotate, RefusesOtherAnglesAndBrokenDibs) {
    Owned src = Solid(4, 4, 0x123456);
    EXPECT_EQ(ProcessExactRotate(src, 45), nullptr);
    EXPECT_EQ(ProcessExactRotate(src, 1), nullptr);
    EXPECT_EQ(ProcessExactRotate(nullptr, 90), nullptr);
    std::vector<uint8_t> bytes = Bytes(src);
    reinterpret_cast<BITMAPINFOHEADER*>(bytes.data())->biHeight = 400;
    Owned lying = FromBytes(bytes);
    EXPECT_EQ(ProcessExactRotate(lying, 90), nullptr);
}

// The tiled loops against the per-pixel one, over sizes around the tile edge.
TEST(PixworkExactRotate, TiledTurnEqualsPlainTurn) {
    for (int bits : {8, 16, 24, 32})
        for (auto [w, h] : {std::pair{1, 1}, {31, 33}, {64, 7}, {65, 96}})
            for (int quarter = 0; quarter < 4; ++quarter) {
                SCOPED_TRACE(testing::Message() << bits << " " << w << "x" << h << " q" << quarter);
                Owned src = Random(w, h, bits == 16 ? 32 : bits, uint32_t(w * h + quarter));
                DibView sv(src);
                pixwork::Raster s = pixwork::rasterOf(sv);
                if (bits == 16) {
                    // Reuse the 32-bit rows as 16-bit ones of twice the width.
                    s.bitCount = 16;
                    // One 32-bit pixel counts as two 16-bit ones, so the bytes in a row stay the
                    // same.
                    s.width = w * 2;
                }
                // Odd quarters swap the sides. The sizes come from s, so its width must be doubled
                // before this point.
                const bool side = quarter & 1;
                pixwork::NewDib a(side ? s.height : s.width, side ? s.width : s.height, bits);
                pixwork::NewDib b(side ? s.height : s.width, side ? s.width : s.height, bits);
                ASSERT_TRUE(a && b);
                pixwork::TurnPlain(s, a.raster(), quarter);
                pixwork::TurnFast(s, b.raster(), quarter);
                // Whole strides are compared, so the bytes that pad a row must agree too.
                const size_t bytes = size_t(a.raster().stride) * a.raster().height;
                EXPECT_EQ(std::memcmp(a.raster().bits, b.raster().bits, bytes), 0);
            }
}
