// The blends, crops and stretches the bars compose their skin pictures with.
#include <gtest/gtest.h>

#include "BarsTestSupport.h"
#include "OrloExtention.h"

namespace {

using bars_test::MakeDib;

// The 24-bit pixel at top-down (x, y) as 0xBBGGRR.
uint32_t At(HGLOBAL dib, int x, int y) {
    auto* base = static_cast<uint8_t*>(GlobalLock(dib));
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(base);
    int bytes = header->biBitCount / 8;
    // Rows are padded to whole 32-bit units: three pixels of 24 bits are 72 bits, (72 + 31) / 32 =
    // 3 units, so 12 bytes, not 9.
    int stride = ((header->biWidth * header->biBitCount + 31) / 32) * 4;
    // Skips the 40-byte header and the colour table, then counts rows from the end, because a DIB
    // with positive height stores its bottom row first.
    uint8_t* p = base + 40 + header->biClrUsed * 4 + size_t(stride) * (header->biHeight - 1 - y) + x * bytes;
    // A 24-bit pixel lies in memory as blue, green, red, so p[2] becomes the low byte. An 8-bit
    // pixel is returned as its raw value.
    uint32_t v = bytes == 1 ? p[0] : uint32_t(p[2]) | uint32_t(p[1]) << 8 | uint32_t(p[0]) << 16;
    GlobalUnlock(dib);
    return v;
}

// For mask 64 the lowest channel is (0x60 x 192 + 0x80 x 64) / 256 = 0x68. Mask 255 needs to be
// exact: the same formula would turn 0xC0 over 0x20 into (32 + 192 x 255) / 256 = 191, one short.
TEST(Compositing, MaskWeightsBlendEachChannel) {
    struct Case {
        int mask;
        uint32_t expected;
    } cases[] = {
        {0, 0x204060},    // destination kept
        {255, 0xC0A080},  // image copied exactly
        {128, 0x707070},  // (d + i) / 2 per channel, truncated
        {64, 0x485868},   // (d x 192 + i x 64) / 256
    };
    for (const Case& c : cases) {
        HGLOBAL dst = MakeDib(4, 3, 24, [](int, int) { return 0x204060u; });
        HGLOBAL image = MakeDib(4, 3, 24, [](int, int) { return 0xC0A080u; });
        HGLOBAL mask = MakeDib(4, 3, 8, [&](int, int) { return uint32_t(c.mask); });
        // The blend writes into the destination and returns that same handle, so there is no
        // fourth bitmap to free.
        EXPECT_EQ(COrloExtention::ConvertByHollowMask2(dst, mask, image, 0, 0), dst);
        EXPECT_EQ(At(dst, 2, 1), c.expected) << c.mask;
        for (HGLOBAL h : {dst, image, mask})
            GlobalFree(h);
    }
}

TEST(Compositing, BlendIsClippedAndTakesTheImageFromTheOffset) {
    HGLOBAL dst = MakeDib(20, 20, 24, [](int, int) { return 0u; });
    // Image pixel value tells its own coordinates (stored rows).
    HGLOBAL image = MakeDib(10, 10, 24, [](int x, int y) { return uint32_t(x | (9 - y) << 8); });
    HGLOBAL mask = MakeDib(10, 10, 8, [](int, int) { return 255u; });
    // At offset -5 the stored image pixel (5, 5) lands on destination (0, 0) and gives 0x0505. The
    // last one, (9, 9), lands on (4, 4), which is top-down (4, 15).
    ASSERT_EQ(COrloExtention::ConvertByHollowMask2(dst, mask, image, -5, -5), dst);
    // Stored row 0 is the bottom row: destination stored (0, 0) is top-down (0, 19).
    EXPECT_EQ(At(dst, 0, 19), 0x0505u);
    EXPECT_EQ(At(dst, 4, 15), 0x0909u);
    // This and the next pixel lie one step beyond the 5 x 5 overlap and must stay black.
    EXPECT_EQ(At(dst, 5, 19), 0u);
    EXPECT_EQ(At(dst, 0, 14), 0u);
    // Wrong depths and missing bitmaps are refused.
    EXPECT_EQ(COrloExtention::ConvertByHollowMask2(dst, image, image, 0, 0), nullptr);
    EXPECT_EQ(COrloExtention::ConvertByHollowMask2(nullptr, mask, image, 0, 0), nullptr);
    for (HGLOBAL h : {dst, image, mask})
        GlobalFree(h);
}

TEST(Compositing, StretchKeepsTheMarginsAndSpreadsTheMiddle) {
    // A 5 x 1 source: columns 0 and 4 are margins of width 2 and 1? Use margins 1 | 1.
    HGLOBAL image = MakeDib(3, 1, 24, [](int x, int) { return uint32_t(0x10 * (x + 1)); });
    HGLOBAL mask = MakeDib(3, 1, 8, [](int, int) { return 255u; });
    HGLOBAL dst = MakeDib(8, 2, 24, [](int, int) { return 0u; });
    // Columns 1 to 6 of the bottom row. Six columns less two margins leave four for the single
    // middle source column, hence 0x20 four times.
    RECT rect = {1, 1, 7, 2};
    // Only the columns have margins; the source is a single row and has none to spare.
    int margins[4] = {1, 0, 1, 0};
    ASSERT_EQ(COrloExtention::ConvertByResampleHMask2(dst, image, mask, &rect, margins), dst);
    uint32_t expected[8] = {0, 0x10, 0x20, 0x20, 0x20, 0x20, 0x30, 0};
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(At(dst, x, 1), expected[x]) << x;
        EXPECT_EQ(At(dst, x, 0), 0u) << x;
    }
    // One column cannot hold two margins of one pixel each, so the call is refused.
    RECT tiny = {0, 0, 1, 1};
    EXPECT_EQ(COrloExtention::ConvertByResampleHMask2(dst, image, mask, &tiny, margins), nullptr);
    for (HGLOBAL h : {dst, image, mask})
        GlobalFree(h);
}

TEST(Compositing, BorderResampleAndTiledCrop) {
    HGLOBAL source = MakeDib(4, 4, 24, [](int x, int y) { return uint32_t(x | y << 8); });
    int size[2] = {6, 5};
    RECT margins = {1, 1, 1, 1};
    // The result is a new bitmap that the test has to free along with the source.
    HGLOBAL grown = COrloExtention::BorderResample(source, size, &margins);
    ASSERT_NE(grown, nullptr);
    // Columns: 0 | 1 1 2 2 | 3; rows (top-down) likewise 0 | 1 1 2 | 3 counted from the far edge.
    EXPECT_EQ(At(grown, 0, 0), 0x0000u);
    EXPECT_EQ(At(grown, 5, 4), 0x0303u);
    EXPECT_EQ(At(grown, 2, 0), 0x0001u);
    EXPECT_EQ(At(grown, 3, 0), 0x0002u);
    int bad[2] = {0, 5};
    EXPECT_EQ(COrloExtention::BorderResample(source, bad, &margins), nullptr);

    // Coordinates wrap at the source size of 4: (5, 6) reads source (1, 2), and the last pixel (7,
    // 7) reads (3, 3).
    RECT rect = {5, 6, 8, 8};
    HGLOBAL tiled = COrloExtention::OrloTiledDibCrop(source, &rect);
    ASSERT_NE(tiled, nullptr);
    EXPECT_EQ(At(tiled, 0, 0), uint32_t(1 | 2 << 8));
    EXPECT_EQ(At(tiled, 2, 1), uint32_t(3 | 3 << 8));
    RECT empty = {3, 3, 3, 3};
    // An empty rectangle yields the source handle itself, so freeing this result as well would
    // free the source twice.
    EXPECT_EQ(COrloExtention::OrloTiledDibCrop(source, &empty), source);

    int w = 0, h = 0;
    EXPECT_EQ(COrloExtention::OrloVLFGetSize(source, &w, &h), 1);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 4);
    EXPECT_EQ(COrloExtention::OrloVLFGetSize(nullptr, &w, &h), 0);
    for (HGLOBAL h2 : {source, grown, tiled})
        GlobalFree(h2);
}

// Ten pixels need 10, 40, 80 and 240 bits, padded to rows of 4, 8, 12 and 32 bytes. Depth 16 is
// turned into 24 bits, so its size follows from 24.
TEST(Compositing, InitBitmapInfoHeaderPicksTheBitCount) {
    struct Case {
        int depth, bits;
        DWORD imageSize;
    } cases[] = {{1, 1, 3 * 4}, {4, 4, 3 * 8}, {8, 8, 3 * 12}, {16, 24, 3 * 32}};
    for (const Case& c : cases) {
        BITMAPINFOHEADER header = {};
        InitBitmapInfoHeader(&header, 10, 3, c.depth);
        EXPECT_EQ(header.biSize, 40u);
        EXPECT_EQ(header.biPlanes, 1);
        EXPECT_EQ(header.biBitCount, c.bits) << c.depth;
        EXPECT_EQ(header.biSizeImage, c.imageSize) << c.depth;
    }
}

}  // namespace
