// The print module's size and bitmap functions.
#include <gtest/gtest.h>

#include "PrintBitmap.h"

#include <cstring>

namespace print {
namespace {

// Tests the size arithmetic, bitmap operations and text helpers by exact results. Small bitmaps
// are built in global memory by MakeDib, marked and read through SetPixelAt and PixelAt, and held
// in a Dib that frees them at the end of the scope. Both pixel helpers count y from the top while
// the rows lie bottom-up, which matters where a tested function counts from the bottom. Operations
// that return a new bitmap have it wrapped in a Dib as well.
struct Dib {
    HGLOBAL handle = nullptr;
    explicit Dib(HGLOBAL h) : handle(h) {}
    ~Dib() {
        if (handle)
            GlobalFree(handle);
    }
};

// Rows are rounded up to whole 32-bit words: 5 pixels at 24 bits are 15 bytes and take 16, and at
// 1 bit they still take 4.
int Stride(int width, int bits) { return ((width * bits + 31) / 32) * 4; }

// A zeroed bottom-up DIB with a grey colour table below 24 bits.
HGLOBAL MakeDib(int width, int height, int bits) {
    int colours = bits < 24 ? 1 << bits : 0;
    size_t size = sizeof(BITMAPINFOHEADER) + colours * 4 + size_t(Stride(width, bits)) * height;
    // GHND returns zeroed memory, so the header fields not set below are 0, which means
    // uncompressed, and each pixel starts as 0. The colour table gets its room but no entries.
    HGLOBAL h = GlobalAlloc(GHND, size);
    auto* p = static_cast<BYTE*>(GlobalLock(h));
    auto* info = reinterpret_cast<BITMAPINFOHEADER*>(p);
    info->biSize = sizeof(BITMAPINFOHEADER);
    info->biWidth = width;
    info->biHeight = height;
    info->biPlanes = 1;
    info->biBitCount = WORD(bits);
    GlobalUnlock(h);
    return h;
}

// Pixel value at (x, y), y from the top, for 1, 4, 8 and 24 bits.
uint32_t PixelAt(HGLOBAL h, int x, int y) {
    auto* p = static_cast<BYTE*>(GlobalLock(h));
    auto* info = reinterpret_cast<BITMAPINFOHEADER*>(p);
    int bits = info->biBitCount;
    const BYTE* row = DibBitsPtr(p) + size_t(Stride(info->biWidth, bits)) * (info->biHeight - 1 - y);
    uint32_t v = 0;
    switch (bits) {
    // The leftmost pixel is the highest bit of its byte; at 4 bits, the even pixel is the high
    // half.
    case 1: v = (row[x >> 3] >> (7 - (x & 7))) & 1; break;
    case 4: v = (x & 1) ? row[x >> 1] & 15 : row[x >> 1] >> 4; break;
    case 8: v = row[x]; break;
    // The blue byte comes first, so the value reads as 0xRRGGBB. A COLORREF has red lowest:
    // RGB(255, 0, 0) is read back here as 0xFF0000.
    default: v = row[x * 3] | row[x * 3 + 1] << 8 | row[x * 3 + 2] << 16; break;
    }
    GlobalUnlock(h);
    return v;
}

void SetPixelAt(HGLOBAL h, int x, int y, uint32_t v) {
    auto* p = static_cast<BYTE*>(GlobalLock(h));
    auto* info = reinterpret_cast<BITMAPINFOHEADER*>(p);
    int bits = info->biBitCount;
    BYTE* row = const_cast<BYTE*>(DibBitsPtr(p)) + size_t(Stride(info->biWidth, bits)) * (info->biHeight - 1 - y);
    switch (bits) {
    // A nonzero v sets the bit, and 0 leaves it as it was. The 4-bit case replaces its own half of
    // the byte and keeps the neighbour's.
    case 1: row[x >> 3] = BYTE(row[x >> 3] | (v ? 0x80 >> (x & 7) : 0)); break;
    case 4: row[x >> 1] = BYTE((x & 1) ? (row[x >> 1] & 0xF0) | v : (row[x >> 1] & 0x0F) | v << 4); break;
    case 8: row[x] = BYTE(v); break;
    default:
        row[x * 3] = BYTE(v);
        row[x * 3 + 1] = BYTE(v >> 8);
        row[x * 3 + 2] = BYTE(v >> 16);
        break;
    }
    GlobalUnlock(h);
}

TEST(PrintSizes, FitsAndCovers) {
    // FitWithin only shrinks, FitInside also grows, and FitCover fills the box and may pass it on
    // one side. Results are rounded to the nearest pixel: 900 x 600 / 1600 is 337.5 and gives 338.
    struct Case {
        SIZE (*fit)(int, int, int, int);
        int a, b, c, d;
        LONG w, h;
    } cases[] = {
        {FitWithin, 400, 300, 800, 600, 400, 300},   // fits: unchanged
        {FitInside, 400, 300, 800, 600, 800, 600},   // grows
        {FitWithin, 1600, 900, 800, 600, 800, 450},  // too wide: width bound
        {FitWithin, 900, 1600, 800, 600, 338, 600},  // too tall: ceil(900*600/1600)
        {FitCover, 400, 300, 100, 100, 133, 100},
        {FitCover, 300, 400, 100, 100, 100, 133},
        {FitInside, 0, 300, 100, 100, 0, 0},  // no division by zero
    };
    for (const Case& c : cases) {
        SIZE s = c.fit(c.a, c.b, c.c, c.d);
        EXPECT_EQ(s.cx, c.w) << c.a << "x" << c.b << " in " << c.c << "x" << c.d;
        EXPECT_EQ(s.cy, c.h) << c.a << "x" << c.b << " in " << c.c << "x" << c.d;
    }
    // Products beyond 32 bits.
    SIZE big = FitInside(100000, 50000, 60000, 60000);
    // 50000 x 60000 is 3 billion, more than a signed 32-bit integer holds, so the product has to
    // be formed in a wider type.
    EXPECT_EQ(big.cx, 60000);
    EXPECT_EQ(big.cy, 30000);
}

TEST(PrintSizes, CropToAspectCentresTheLargestRectangle) {
    RECT wide = CropToAspect(1000, 500, 4, 3);  // too wide: 667 x 500
    // 500 x 4 / 3 rounds to 667, and half of the 333 columns left over is cut to 166, so the odd
    // column falls on the right.
    EXPECT_EQ(wide.left, 166);
    EXPECT_EQ(wide.top, 0);
    EXPECT_EQ(wide.right - wide.left, 667);
    EXPECT_EQ(wide.bottom, 500);
    RECT tall = CropToAspect(300, 1000, 3, 2);  // too tall: 300 x 200
    EXPECT_EQ(tall.left, 0);
    EXPECT_EQ(tall.top, 400);
    EXPECT_EQ(tall.bottom - tall.top, 200);
}

TEST(PrintSizes, OrientationAndRounding) {
    // The arguments are ratios of width to height, and they differ only when they lie on opposite
    // sides of 1.
    EXPECT_EQ(OrientationDiffers(1.5, 0.5), 1);
    EXPECT_EQ(OrientationDiffers(0.5, 1.5), 1);
    EXPECT_EQ(OrientationDiffers(1.0, 0.5), 0);  // a square never differs
    EXPECT_EQ(OrientationDiffers(1.5, 1.0), 0);
    EXPECT_EQ(OrientationDiffers(2.0, 1.2), 0);
    // Halves go up, and whatever would come out below 1, negative values included, becomes 1.
    EXPECT_EQ(RoundAtLeastOne(2.5), 3);
    EXPECT_EQ(RoundAtLeastOne(2.49), 2);
    EXPECT_EQ(RoundAtLeastOne(0.2), 1);
    EXPECT_EQ(RoundAtLeastOne(-7), 1);
}

TEST(PrintBitmaps, RotateTurnsClockwiseAtEveryDepth) {
    // The source is 5 x 3, so swapped sides show, and its rows need padding at each of these
    // depths.
    for (int bits : {1, 4, 8, 24}) {
        Dib source(MakeDib(5, 3, bits));
        // Three different bytes at 24 bits, so that a swapped colour order would show.
        uint32_t mark = bits == 24 ? 0x123456u : 1u;
        SetPixelAt(source.handle, 0, 0, mark);
        RECT out = {};
        Dib turned(RotateBitmap(source.handle, 90, &out));
        ASSERT_NE(turned.handle, nullptr) << bits;
        EXPECT_EQ(DibWidth(GlobalLock(turned.handle)), 3);
        EXPECT_EQ(DibHeight(GlobalLock(turned.handle)), 5);
        // Unlocked twice because the two size checks above each locked the block once.
        GlobalUnlock(turned.handle);
        GlobalUnlock(turned.handle);
        EXPECT_EQ(out.right, 3);
        EXPECT_EQ(out.bottom, 5);
        EXPECT_EQ(PixelAt(turned.handle, 2, 0), mark) << bits << " bits: top-left goes top-right";
        EXPECT_EQ(PixelAt(turned.handle, 0, 0), 0u) << bits;

        Dib half(RotateBitmap(source.handle, 180, nullptr));
        // The mark at the top left goes to (4, 2) after a half turn and to (0, 4), the bottom left
        // of the 3 x 5 result, after 270 degrees.
        EXPECT_EQ(PixelAt(half.handle, 4, 2), mark) << bits;
        Dib back(RotateBitmap(source.handle, 270, nullptr));
        EXPECT_EQ(PixelAt(back.handle, 0, 4), mark) << bits;
    }
    Dib source(MakeDib(4, 4, 24));
    // Angles of 45 and 0 and a null source give no bitmap at all, not a copy.
    EXPECT_EQ(RotateBitmap(source.handle, 45, nullptr), nullptr);
    EXPECT_EQ(RotateBitmap(source.handle, 0, nullptr), nullptr);
    EXPECT_EQ(RotateBitmap(nullptr, 90, nullptr), nullptr);
}

TEST(PrintBitmaps, ABlockShorterThanItsRowsIsRefused) {
    Dib source(MakeDib(10, 10, 24));
    auto* info = static_cast<BITMAPINFOHEADER*>(GlobalLock(source.handle));
    // A row takes 32 bytes, so the header now claims 32000 bytes of pixels where 320 were
    // allocated. The functions must compare the two before reading.
    info->biHeight = 1000;  // rows the block does not hold
    GlobalUnlock(source.handle);
    EXPECT_EQ(RotateBitmap(source.handle, 90, nullptr), nullptr);
    EXPECT_EQ(LightenBitmap(source.handle), nullptr);
}

TEST(PrintBitmaps, PastesClipToTheTarget) {
    Dib target(MakeDib(4, 4, 24));
    Dib source(MakeDib(3, 3, 24));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            SetPixelAt(source.handle, x, y, uint32_t(0x10 * (y * 3 + x + 1)));
    // Placed at (-1, 2): only source columns 1..2 and row 0..1 land.
    EXPECT_EQ(PasteDibAt(target.handle, source.handle, {-1, 2, 2, 5}), target.handle);
    // Source pixel (1, 0) holds 0x10 x 2 = 0x20 and lands here. Pixel (2, 1) holds 0x10 x 6 = 0x60
    // and lands at (1, 3).
    EXPECT_EQ(PixelAt(target.handle, 0, 2), 0x20u);
    EXPECT_EQ(PixelAt(target.handle, 1, 3), 0x60u);
    EXPECT_EQ(PixelAt(target.handle, 2, 2), 0u);
    Dib grey(MakeDib(3, 3, 8));
    // The depths must match: an 8-bit source is refused, not converted.
    EXPECT_EQ(PasteDibAt(target.handle, grey.handle, {0, 0, 3, 3}), nullptr);

    Dib small(MakeDib(2, 2, 24));
    SetPixelAt(small.handle, 0, 1, 0xABCDEF);  // bottom-left
    EXPECT_EQ(PasteRgb24(target.handle, small.handle, 1, 0), 1);
    EXPECT_EQ(PixelAt(target.handle, 1, 3), 0xABCDEFu);  // bottom row 0 is the top's row 3
    // Unlike PasteDibAt, this one does not clip: 3 + 2 columns pass the width of 4, so it refuses.
    EXPECT_EQ(PasteRgb24(target.handle, small.handle, 3, 0), 0);  // would pass the right edge
}

TEST(PrintBitmaps, FillAndWhiten) {
    Dib dib(MakeDib(4, 3, 24));
    EXPECT_EQ(FillByRectTest(dib.handle, {1, 1, 3, 2}, RGB(255, 0, 0), 1), 1);  // paints the outside
    EXPECT_EQ(PixelAt(dib.handle, 0, 0), 0xFF0000u);
    EXPECT_EQ(PixelAt(dib.handle, 1, 1), 0u);
    // On a 4 x 3 bitmap these are an empty width, a negative left, a right edge past 4 and a
    // bottom edge past 3. They are refused, not clipped.
    struct Bad {
        RECT r;
    } bad[] = {{{1, 1, 1, 2}}, {{-1, 0, 2, 2}}, {{0, 0, 5, 2}}, {{0, 0, 2, 4}}};
    for (const Bad& b : bad)
        EXPECT_EQ(FillByRectTest(dib.handle, b.r, 0, 0), 0) << b.r.left << "," << b.r.right << "," << b.r.bottom;

    Dib light(LightenBitmap(dib.handle));
    EXPECT_EQ(PixelAt(light.handle, 0, 0), 0xFFBFBFu);  // (255+765)/4, (0+765)/4
    // Columns 1..2, bottom-up rows 1..1 (bottom margin 1, top margin 1) stay.
    Dib dim(DimOutsideRect(dib.handle, 1, 1, 3, 1));
    EXPECT_EQ(PixelAt(dim.handle, 1, 1), 0u);
    EXPECT_EQ(PixelAt(dim.handle, 1, 0), 0xFFBFBFu);
    // Column 3 is the first one right of the kept rectangle, so the right edge is exclusive.
    EXPECT_EQ(PixelAt(dim.handle, 3, 1), 0xFFBFBFu);
    Dib grey(MakeDib(2, 2, 8));
    EXPECT_EQ(LightenBitmap(grey.handle), nullptr);
}

TEST(PrintBitmaps, ShadowDarkensTheBandOnly) {
    Dib dib(MakeDib(40, 40, 24));
    // Painting the outside of a one-pixel rectangle colours the rest of the bitmap, and the next
    // line fills in that last pixel.
    FillByRectTest(dib.handle, {0, 0, 1, 1}, RGB(200, 200, 200), 1);
    SetPixelAt(dib.handle, 0, 0, 0xC8C8C8);
    DrawSoftShadow(dib.handle, 10, 10, 10, 10, 2, 2, RGB(0, 0, 0), 100, 0, 0);
    EXPECT_EQ(PixelAt(dib.handle, 15, 15), 0xC8C8C8u);  // under the rectangle
    EXPECT_EQ(PixelAt(dib.handle, 22, 15), 0u);  // the first band column is opaque
    uint32_t mid = PixelAt(dib.handle, 25, 15);
    // Strictly between black and the background, as the shadow fades across its band.
    EXPECT_GT(mid & 0xFF, 0u);
    EXPECT_LT(mid & 0xFF, 0xC8u);
    EXPECT_EQ(PixelAt(dib.handle, 30, 15), 0xC8C8C8u);  // past the band
    EXPECT_EQ(PixelAt(dib.handle, 5, 5), 0xC8C8C8u);
    // Half strength leaves the first column half dark.
    Dib weak(MakeDib(40, 40, 24));
    FillByRectTest(weak.handle, {0, 0, 1, 1}, RGB(200, 200, 200), 1);
    SetPixelAt(weak.handle, 0, 0, 0xC8C8C8);
    DrawSoftShadow(weak.handle, 10, 10, 10, 10, 2, 2, RGB(0, 0, 0), 50, 0, 0);
    // The background is 200, so a black shadow at strength 50 leaves half of it, 100.
    EXPECT_EQ(PixelAt(weak.handle, 22, 15) & 0xFF, 100u);
    // A shadow off the bitmap's edges writes nothing outside it.
    DrawSoftShadow(weak.handle, 35, 35, 10, 10, 0, 0, RGB(0, 0, 0), 100, 1, 1);
}

TEST(PrintBitmaps, BigPicturesDrawInBands) {
    EXPECT_EQ(BitmapBands(2000 * 1000, 1000, 500).size(), 2u);
    // One pixel short of a full band still draws in one piece, while three full bands' worth below
    // is split into four.
    EXPECT_EQ(BitmapBands(kBandPixels - 1, 1023, 500).size(), 1u);
    auto bands = BitmapBands(int64_t(3) * kBandPixels, 1001, 301);
    ASSERT_EQ(bands.size(), 4u);
    int rows = 0, dest = 0;
    for (size_t i = 0; i < bands.size(); ++i) {
        // Neither 1001 source rows nor 301 target rows divide by 4, so the bands are uneven. Each
        // must start where the last one ended, and the sums show that no row is lost or drawn
        // twice.
        EXPECT_EQ(bands[i].sourceBottom, rows);
        rows += bands[i].sourceRows;
        dest += bands[i].destHeight;
        if (i > 0) {  // stacked from the bottom upwards
            EXPECT_EQ(bands[i].destTop + bands[i].destHeight, bands[i - 1].destTop);
        }
    }
    EXPECT_EQ(rows, 1001);
    EXPECT_EQ(dest, 301);
    // The first band holds the lowest source rows and must end on the target's bottom edge.
    EXPECT_EQ(bands[0].destTop + bands[0].destHeight, 301);
}

TEST(PrintText, DecimalsExtensionsAndVersion) {
    // Values are rounded to two decimals, then trailing zeros and a bare point are dropped: 0.999
    // becomes 1.00 and is written as 1.
    struct Case {
        double v;
        const char* text;
    } cases[] = {{10, "10"}, {2.5, "2.5"}, {3.14159, "3.14"}, {0.999, "1"}, {0, "0"}, {12.30, "12.3"}};
    for (const Case& c : cases) {
        char buffer[32];
        EXPECT_EQ(FormatTwoDecimals(buffer, c.v), 1);
        EXPECT_STREQ(buffer, c.text) << c.v;
    }
    char ext[16];
    // The dot in the folder name must not count. A path without an extension is still a success,
    // with empty text, whereas a null buffer returns 0.
    EXPECT_EQ(GetPathExtension("C:\\a.b\\photo.JPG", ext, sizeof ext), 1);
    EXPECT_STREQ(ext, ".JPG");
    EXPECT_EQ(GetPathExtension("C:\\a.b\\photo", ext, sizeof ext), 1);
    EXPECT_STREQ(ext, "");
    EXPECT_EQ(GetPathExtension("x.jpg", nullptr, 0), 0);
    EXPECT_EQ(IsWindows2000OrLater(), 1);  // the layer reports NT 5.1

    char size[64];
    int height = 3600;
    // 2400 and 3600 units at 600 to the inch are 4 x 6 inches, or 10.16 x 15.24 cm. The last
    // argument is a percentage, so 50 below gives 2 x 3.
    ASSERT_EQ(FormatPrintSize(size, sizeof size, 2400, &height, 100), 1);
    if (IsMetricLocale() == 1) {
        EXPECT_STREQ(size, "10.16 x 15.24 cm");
    } else {
        EXPECT_STREQ(size, "4 x 6 in");
    }
    FormatPrintSize(size, sizeof size, 2400, &height, 50);
    if (IsMetricLocale() != 1) {
        EXPECT_STREQ(size, "2 x 3 in");
    }
}

TEST(EditText, IsReadAsAClampedDecimal) {
    // Reading stops at the first character that is no digit, and text without leading digits
    // counts as 0. The result is then held to the range, so "0" becomes 1 in a page range, and
    // numbers far too long for an int end at the nearer limit.
    struct Case {
        const char* text;
        int low, high, expected;
    } cases[] = {
        {"100", -64, 64, 64},  {"-100", -64, 64, -64}, {"64", -64, 64, 64},  {"-0", -64, 64, 0},
        {"", -64, 64, 0},      {"-", -64, 64, 0},      {"12x", -600, 600, 12}, {"x12", -600, 600, 0},
        {"0042", -600, 600, 42}, {"99999999999999999999999", -600, 600, 600},
        {"-99999999999999999999999", -600, 600, -600},
        // A page range: 1 up to the page count.
        {"0", 1, 12, 1},       {"99", 1, 12, 12},      {"-3", 1, 12, 1},     {"007", 1, 12, 7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseClampedDecimal(c.text, c.low, c.high), c.expected) << '"' << c.text << '"';
    // Null reads like empty text, as 0, which the range raises to 1.
    EXPECT_EQ(ParseClampedDecimal(nullptr, 1, 5), 1);
}

}  // namespace
}  // namespace print
