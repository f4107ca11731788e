// The border-keeping resize and the bitmap header set-up, and the checked view
// they read bitmaps through.
#include "dib/OrloExtention.h"
#include "dib/PackedDib.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

// A bottom-up packed DIB whose pixel (x, y), y counted in stored rows, is pixel(x, y) in its
// low bytes; 8-bit DIBs get a grey table of 256 entries.
HGLOBAL MakeDib(int w, int h, int bits, const std::function<uint32_t(int, int)>& pixel) {
    // Other depths get no table, and their biClrUsed is 0 to match, since CheckPackedDib and
    // DibView place the rows by that count.
    const int colours = bits == 8 ? 256 : 0;
    const int stride = DibRowBytes(w, bits);
    HGLOBAL dib = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 40 + colours * 4 + size_t(stride) * h);
    auto* base = static_cast<uint8_t*>(GlobalLock(dib));
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(base);
    InitBitmapInfoHeader(header, w, h, bits);
    // InitBitmapInfoHeader turns 16 and 32 into 24, so the bit count and the image size are
    // written again for the depth that was asked for.
    header->biBitCount = WORD(bits);
    header->biSizeImage = DWORD(stride * h);
    header->biClrUsed = DWORD(colours);
    // Sets blue, green and red of entry i to i and leaves its fourth byte zero.
    for (int i = 0; i < colours; ++i)
        std::memset(base + 40 + i * 4, i, 3);
    uint8_t* rows = base + 40 + colours * 4;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t v = pixel(x, y);
            // Copies the first bits / 8 bytes of v, its low bytes on a little-endian machine.
            // Depths below 8 would copy nothing, so the helper serves whole-byte pixels only.
            std::memcpy(rows + size_t(y) * stride + size_t(x) * (bits / 8), &v, size_t(bits / 8));
        }
    GlobalUnlock(dib);
    return dib;
}

// Pixel (x, stored row y) of a 24-bit DIB.
uint32_t At(HGLOBAL dib, int x, int y) {
    // The view holds its lock for this one call. The bytes of `out` beyond the pixel stay zero, so
    // results compare directly with plain numbers.
    DibView v(dib);
    uint32_t out = 0;
    std::memcpy(&out, v.row(y) + x * (v.bitCount / 8), size_t(v.bitCount / 8));
    return out;
}

using project_engine::COrloExtention;

TEST(BorderResample, MarginsStayAndTheMiddleSpreads) {
    // Each pixel carries its own source column in the low byte and its stored row in the next, so
    // a wrong value shows where it was taken from.
    HGLOBAL source = MakeDib(4, 4, 24, [](int x, int y) { return uint32_t(x | y << 8); });
    const int32_t size[2] = {6, 5};
    const RECT margins = {1, 1, 1, 1};
    HGLOBAL grown = COrloExtention::BorderResample(source, size, &margins);
    ASSERT_NE(grown, nullptr);
    {
        // The inner scope ends the view, and with it the lock, before the block is freed below.
        DibView v(grown);
        ASSERT_TRUE(v.ok());
        EXPECT_EQ(v.width, 6);
        EXPECT_EQ(v.height, 5);
        // 6 pixels of 24 bits are 18 bytes, padded to 20; five rows make 100.
        EXPECT_EQ(v.header->biSizeImage, DWORD(DibRowBytes(6, 24) * 5));
    }
    // Columns 0 | 1 1 2 2 | 3; stored rows 0 | 1 2 2 | 3 (row 1 covers [1, 2), row 2 [2, 4)).
    const int cols[6] = {0, 1, 1, 2, 2, 3}, rows[5] = {0, 1, 2, 2, 3};
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(At(grown, x, y), uint32_t(cols[x] | rows[y] << 8)) << x << "," << y;
    GlobalFree(grown);
    GlobalFree(source);
}

TEST(BorderResample, BandsWiderThanTheNewSizeShrinkAndOverlap) {
    // Margins of 3 + 3 on a width of 8, into 4: the start band gives columns 0..2, the end
    // band (source 5..7) lands on 1..3 and wins; no middle is left.
    HGLOBAL source = MakeDib(8, 1, 24, [](int x, int) { return uint32_t(x + 1); });
    const int32_t size[2] = {4, 1};
    const RECT margins = {3, 0, 3, 0};
    HGLOBAL small = COrloExtention::BorderResample(source, size, &margins);
    ASSERT_NE(small, nullptr);
    // Target 0 keeps source column 0, which holds 1; targets 1 to 3 take source columns 5 to 7,
    // which hold 6, 7 and 8.
    const uint32_t expected[4] = {1, 6, 7, 8};
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(At(small, x, 0), expected[x]) << x;
    GlobalFree(small);
    GlobalFree(source);
}

TEST(BorderResample, KeepsAnEightBitTableAndRefusesWhatItCannotRead) {
    HGLOBAL grey = MakeDib(3, 2, 8, [](int x, int) { return uint32_t(x * 100); });
    const int32_t size[2] = {5, 2};
    // Null margins make the whole picture middle: 3 columns over 5 give 0 | 1 1 | 2 2.
    HGLOBAL out = COrloExtention::BorderResample(grey, size, nullptr);
    ASSERT_NE(out, nullptr);
    {
        DibView v(out);
        ASSERT_TRUE(v.ok());
        EXPECT_EQ(v.colourCount, 256);
        // Entry 200 of the grey table shows that the colours came across with the header.
        EXPECT_EQ(v.colours[200].rgbRed, 200);
        // Target column 4 comes from source column 2, whose value is 2 * 100.
        EXPECT_EQ(v.row(0)[4], 200);
    }
    GlobalFree(out);

    HGLOBAL rgb = MakeDib(2, 2, 24, [](int, int) { return 0u; });
    // A header claiming more rows than its block holds.
    HGLOBAL lying = MakeDib(2, 2, 24, [](int, int) { return 0u; });
    // 2000 rows of 8 bytes need 16040 bytes with the header, while the block was made for two
    // rows, 56 bytes.
    static_cast<BITMAPINFOHEADER*>(GlobalLock(lying))->biHeight = 2000;
    GlobalUnlock(lying);
    // Its header is sound and passes CheckPackedDib; it is the resize itself that does not take 16
    // bits.
    HGLOBAL sixteen = MakeDib(2, 2, 16, [](int, int) { return 0u; });
    // One size fails the test for positive sides, the other the limit of 32768 on a side.
    const int32_t zeroWide[2] = {0, 2}, huge[2] = {1 << 20, 1 << 20};
    EXPECT_EQ(COrloExtention::BorderResample(nullptr, size, nullptr), nullptr);
    EXPECT_EQ(COrloExtention::BorderResample(lying, size, nullptr), nullptr);
    EXPECT_EQ(COrloExtention::BorderResample(sixteen, size, nullptr), nullptr);
    EXPECT_EQ(COrloExtention::BorderResample(rgb, zeroWide, nullptr), nullptr);
    EXPECT_EQ(COrloExtention::BorderResample(rgb, huge, nullptr), nullptr);
    EXPECT_EQ(COrloExtention::BorderResample(rgb, nullptr, nullptr), nullptr);
    for (HGLOBAL h : {grey, rgb, lying, sixteen})
        GlobalFree(h);
}

TEST(InitBitmapInfoHeader, PicksTheBitCountAndLeavesTheRest) {
    // The image size is three rows of padded bytes for a width of 10: 10 bits take 4 bytes, 40
    // bits 8, 80 bits 12 and 240 bits 32.
    struct Case {
        int depth, bits;
        DWORD imageSize;
    } cases[] = {{0, 1, 3 * 4}, {1, 1, 3 * 4}, {3, 4, 3 * 8}, {4, 4, 3 * 8}, {8, 8, 3 * 12}, {16, 24, 3 * 32}, {32, 24, 3 * 32}};
    for (const Case& c : cases) {
        BITMAPINFOHEADER header = {};
        // A field the function does not set; it has to come through unchanged.
        header.biXPelsPerMeter = 77;
        InitBitmapInfoHeader(&header, 10, 3, c.depth);
        EXPECT_EQ(header.biSize, 40u);
        EXPECT_EQ(header.biPlanes, 1);
        EXPECT_EQ(header.biBitCount, c.bits) << c.depth;
        EXPECT_EQ(header.biSizeImage, c.imageSize) << c.depth;
        EXPECT_EQ(header.biXPelsPerMeter, 77);
    }
}

}  // namespace
