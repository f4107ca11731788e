// Depth conversions and mirrors of the layer code, on hand-made DIBs.
#include "editing/DibConvert.h"
#include "orlo/OrloDLL.h"
#include "dib/PackedDib.h"

#include <gtest/gtest.h>

#include <cstring>
#include <tuple>
#include <vector>

namespace {

// A DIB of `bits` bits, `colours` table entries and `extra` bytes between the
// header and the table (channel masks), every pixel byte `fill`.
HGLOBAL handMade(int w, int h, int bits, int compression, int colours, const std::vector<BYTE>& extra, BYTE fill) {
    const int stride = DibRowBytes(w, bits);
    HGLOBAL dib = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 40 + extra.size() + colours * 4 + stride * h);
    auto* p = static_cast<BYTE*>(GlobalLock(dib));
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(p);
    header->biSize = 40;
    header->biWidth = w;
    header->biHeight = h;
    header->biPlanes = 1;
    header->biBitCount = static_cast<WORD>(bits);
    header->biCompression = static_cast<DWORD>(compression);
    header->biClrUsed = static_cast<DWORD>(colours);
    if (!extra.empty())
        std::memcpy(p + 40, extra.data(), extra.size());
    std::memset(p + 40 + extra.size() + colours * 4, fill, static_cast<size_t>(stride * h));
    GlobalUnlock(dib);
    return dib;
}

std::vector<BYTE> words(std::initializer_list<uint32_t> values, int bytes) {
    std::vector<BYTE> out;
    for (uint32_t v : values)
        for (int i = 0; i < bytes; ++i)
            out.push_back(static_cast<BYTE>(v >> (8 * i)));
    return out;
}

// Blue, green, red of pixel (0, 0) of a 24-bit DIB.
std::tuple<int, int, int> firstPixel(HGLOBAL dib) {
    DibView view(dib);
    if (!view || view.bitCount != 24)
        return {-1, -1, -1};
    return {view.row(0)[0], view.row(0)[1], view.row(0)[2]};
}

using Bgr = std::tuple<int, int, int>;

TEST(DibConvert, SixteenBitPixelsWidenToBytes) {
    struct Case {
        const char* what;
        HGLOBAL dib;
        bool masks;  // through the channel masks, else the plain conversion
        Bgr expected;
    } cases[] = {
        {"5-6-5 by 16-bit masks", handMade(2, 2, 16, 3, 0, words({0x1F, 0x7E0, 0xF800}, 2), 0xFF), false,
         {248, 252, 248}},
        {"5-5-5 plain", handMade(2, 2, 16, 0, 0, {}, 0xFF), false, {248, 248, 248}},
        {"5-6-5 by 32-bit masks", handMade(2, 2, 16, 3, 0, words({0xF800, 0x7E0, 0x1F}, 4), 0xFF), true,
         {255, 255, 255}},
        {"5-5-5 without masks", handMade(2, 2, 16, 0, 0, {}, 0xFF), true, {255, 255, 255}},
        // Ten bits of red, four of green, two of blue: a channel wider than a
        // byte keeps its top eight; two bits repeated once fill only four.
        {"wide red", handMade(1, 1, 16, 3, 0, words({0xFFC0, 0x3C, 0x3}, 4), 0xFF), true, {0xF0, 255, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HGLOBAL out = c.masks ? ConvertDib16To24Masks(c.dib) : ConvertDibTo24(c.dib);
        EXPECT_EQ(firstPixel(out), c.expected);
        GlobalFree(out);
        GlobalFree(c.dib);
    }
    // Red 0x3FF of a 10-bit channel at 0xFFC0 reads 0xFF; 0x200 (its top bit) reads 0x80.
    HGLOBAL half = handMade(1, 1, 16, 3, 0, words({0xFFC0, 0x3C, 0x3}, 4), 0);
    {
        auto* p = static_cast<BYTE*>(GlobalLock(half));
        p[52] = 0x00;
        p[53] = 0x80;  // pixel 0x8000
        GlobalUnlock(half);
    }
    HGLOBAL out = ConvertDib16To24Masks(half);
    EXPECT_EQ(std::get<2>(firstPixel(out)), 0x80);
    GlobalFree(out);
    GlobalFree(half);
}

TEST(DibConvert, BadSixteenBitDibsGiveNothing) {
    std::vector<HGLOBAL> bad = {
        handMade(2, 2, 16, 3, 0, words({0x1F, 0x7E0, 0}, 4), 0xFF),           // a mask of 0
        handMade(2, 2, 16, 3, 0, words({0x1F0000, 0x7E0, 0x1F}, 4), 0xFF),    // above bit 15
        handMade(2, 2, 24, 0, 0, {}, 0xFF),                                   // not 16-bit
    };
    for (HGLOBAL dib : bad) {
        EXPECT_EQ(ConvertDib16To24Masks(dib), nullptr);
        GlobalFree(dib);
    }
    // Unknown 16-bit masks, and rows past the end of the block.
    HGLOBAL odd = handMade(2, 2, 16, 3, 0, words({0x7, 0x38, 0x1C0}, 2), 0xFF);
    EXPECT_EQ(ConvertDibTo24(odd), nullptr);
    GlobalFree(odd);
    HGLOBAL shortBlock = handMade(2, 2, 16, 3, 0, words({0xF800, 0x7E0, 0x1F}, 4), 0xFF);
    {
        auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(shortBlock));
        header->biHeight = 4000;
        GlobalUnlock(shortBlock);
    }
    EXPECT_EQ(ConvertDib16To24Masks(shortBlock), nullptr);
    GlobalFree(shortBlock);
}

TEST(DibConvert, PaletteIndicesPastTheTableReadBlack) {
    // Two table entries, pixels of index 1 and of index 200.
    HGLOBAL dib = handMade(2, 1, 8, 0, 2, {}, 0);
    {
        auto* p = static_cast<BYTE*>(GlobalLock(dib));
        auto* table = reinterpret_cast<RGBQUAD*>(p + 40);
        table[1] = {30, 60, 90, 0};
        p[48] = 1;
        p[49] = 200;
        GlobalUnlock(dib);
    }
    HGLOBAL colour = ConvertDibTo24(dib);
    HGLOBAL grey = ConvertDibToGray8(dib);
    DibView c(colour), g(grey);
    ASSERT_TRUE(c && g);
    EXPECT_EQ(c.row(0)[0], 30);
    EXPECT_EQ(c.row(0)[2], 90);
    EXPECT_EQ(c.row(0)[3], 0);
    EXPECT_EQ(c.row(0)[5], 0);
    EXPECT_EQ(g.row(0)[0], (76 * 90 + 127) / 255 + (150 * 60 + 127) / 255 + (29 * 30 + 127) / 255);
    EXPECT_EQ(g.row(0)[1], 0);
    EXPECT_EQ(g.colourCount, 256);
    GlobalFree(colour);
    GlobalFree(grey);
    GlobalFree(dib);
}

TEST(DibConvert, ThirtyTwoBitsLoseAlphaAndMirrorsComeBack) {
    HGLOBAL wide = handMade(3, 2, 32, 0, 0, {}, 0);
    {
        auto* p = static_cast<BYTE*>(GlobalLock(wide));
        BYTE pixel[4] = {1, 2, 3, 4};
        std::memcpy(p + 40, pixel, 4);
        GlobalUnlock(wide);
    }
    HGLOBAL narrow = ConvertDib32To24(wide);
    EXPECT_EQ(firstPixel(narrow), (Bgr{1, 2, 3}));
    EXPECT_EQ(ConvertDib32To24(narrow), nullptr);
    GlobalFree(wide);

    for (int bits : {1, 4, 8, 24}) {
        SCOPED_TRACE(bits);
        HGLOBAL dib = OrloDibNew(13, 3, bits, 0, RGB(0, 0, 0));
        {
            DibView v(dib);
            for (int i = 0; i < v.rowBytes * v.height; ++i)
                v.bits[i] = static_cast<BYTE>(i * 37 + 11);
            // The padding beyond the last pixel stays zero so whole blocks compare.
            for (int y = 0; y < v.height; ++y) {
                int used = (13 * bits + 7) / 8;
                std::memset(v.row(y) + used, 0, static_cast<size_t>(v.rowBytes - used));
                if ((13 * bits) % 8)
                    v.row(y)[used - 1] = static_cast<BYTE>(v.row(y)[used - 1] & (0xFF << (8 - (13 * bits) % 8)));
            }
        }
        HGLOBAL once = MirrorDib(dib);
        HGLOBAL twice = MirrorDib(once);
        DibView a(dib), m(once), b(twice);
        ASSERT_TRUE(a && m && b);
        EXPECT_EQ(std::memcmp(a.bits, b.bits, static_cast<size_t>(a.rowBytes) * a.height), 0);
        if (bits == 24) {
            EXPECT_EQ(std::memcmp(m.row(1) + 12 * 3, a.row(1), 3), 0);
        }
        if (bits == 8) {
            EXPECT_EQ(m.row(2)[0], a.row(2)[12]);
        }
        GlobalFree(dib);
        GlobalFree(once);
        GlobalFree(twice);
    }
}

}  // namespace
