// Header readers and the top-down crop.
#include "DibReaders.h"
#include "orlo/OrloDLL.h"

#include <gtest/gtest.h>

namespace {

using namespace enhance;

// Reads the same facts through both header kinds: a 40-byte info header with 32-bit sizes, and the
// older 12-byte core header with 16-bit ones. The readers have to tell them apart by the size
// field alone, so each header sets it.
TEST(DibReadersTest, HeadersOfBothKinds) {
    BITMAPINFOHEADER info{};
    info.biSize = 40;
    info.biWidth = 7;
    info.biHeight = 5;
    BITMAPCOREHEADER core{};
    core.bcSize = 12;
    core.bcWidth = 9;
    core.bcHeight = 3;
    core.bcBitCount = 4;
    EXPECT_EQ(DibWidth(&info), 7);
    EXPECT_EQ(DibHeight(&info), 5);
    EXPECT_EQ(DibWidth(&core), 9);
    EXPECT_EQ(DibHeight(&core), 3);
    // A core palette has 3-byte entries: 4 bits give 16 colours, so 16 * 3 = 48. The info header
    // cases below use 4 bytes an entry.
    EXPECT_EQ(DibPaletteSize(&core), 48);
    EXPECT_EQ(DibBitsPtr(&core), reinterpret_cast<const BYTE*>(&core) + 12 + 48);
    // A non-zero used count wins over the bit depth (8 bits with 12 used gives 12); with zero,
    // depths up to 8 give 2^bits and the deeper ones have no palette.
    const struct {
        int bits;
        unsigned used;
        int colours;
    } cases[] = {{1, 0, 2}, {4, 0, 16}, {8, 0, 256}, {24, 0, 0}, {8, 12, 12}, {16, 0, 0}};
    for (const auto& c : cases) {
        info.biBitCount = static_cast<WORD>(c.bits);
        info.biClrUsed = c.used;
        EXPECT_EQ(DibNumColorsUsed(&info), c.colours) << c.bits;
        EXPECT_EQ(DibPaletteSize(&info), c.colours * 4) << c.bits;
    }
}

TEST(DibReadersTest, CropTopDownStaysInsideTheDib) {
    HGLOBAL dib = OrloDibNew(8, 6, 24, 0, RGB(1, 2, 3));
    // A marked pixel at the top-left (the top row is stored last).
    {
        auto* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
        // A 24-bit row of 8 pixels takes 24 bytes with no padding, so the top row, sixth in
        // storage, starts 5 * 24 = 120 bytes after the 40-byte header.
        BYTE* top = reinterpret_cast<BYTE*>(h) + 40 + 5 * 24;
        top[0] = 99;
        GlobalUnlock(dib);
    }
    HGLOBAL whole = CropDibTopDown(dib, RECT{0, 0, 8, 6});
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(GlobalSize(whole) >= GlobalSize(dib) - 0, true);
    HGLOBAL corner = CropDibTopDown(dib, RECT{0, 0, 1, 1});
    ASSERT_NE(corner, nullptr);
    {
        auto* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(corner));
        EXPECT_EQ(reinterpret_cast<BYTE*>(h)[40], 99);
        GlobalUnlock(corner);
    }
    // Right and bottom are exclusive, so 8 and 6 are the largest values an 8 x 6 image accepts.
    HGLOBAL edge = CropDibTopDown(dib, RECT{6, 4, 8, 6});
    EXPECT_NE(edge, nullptr);
    const RECT refused[] = {{-1, 0, 4, 4}, {0, -1, 4, 4}, {8, 0, 9, 4}, {0, 6, 4, 7}, {2, 2, 9, 4}, {2, 2, 4, 7}};
    for (const RECT& r : refused)
        EXPECT_EQ(CropDibTopDown(dib, r), nullptr) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    for (HGLOBAL h : {dib, whole, corner, edge})
        if (h)
            GlobalFree(h);
}

}  // namespace
