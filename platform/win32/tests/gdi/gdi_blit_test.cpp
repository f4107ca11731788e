/*
 * Checks how the GDI layer moves pixels: raster operations, stretching, conversion between bitmap
 * depths, DIB transfers, transparency, blending and coordinates at the integer limits. A typical
 * test fills a Canvas or DIB with known values, runs a call on its DC and compares the pixels read
 * back with values worked out by hand, by ropOracle or through a second path of the layer. Canvas
 * values are 0x00RRGGBB, while GDI calls take a COLORREF with red in the low byte. Tests that make
 * their own GDI objects deselect them, or delete the DC holding them, before DeleteObject.
 */
#include "gdi_test_util.h"

#include <climits>
#include <cstring>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>

namespace lh::gditest {
namespace {

// The ternary raster operation computed bit by bit, independently of the layer.
uint32_t ropOracle(uint8_t rop, uint32_t p, uint32_t s, uint32_t d) {
    // Starts from 0 and collects 24 bits, so the top byte of the answer stays 0 whatever the
    // inputs hold there.
    uint32_t out = 0;
    for (int bit = 0; bit < 24; ++bit) {
        // P counts 4, S counts 2 and D counts 1, which gives the entry of the 8-bit truth table to
        // read. With rop 0xCC the entries 2, 3, 6 and 7 are set, exactly those with S = 1, so the
        // source comes out unchanged.
        int idx = (((p >> bit) & 1) << 2) | (((s >> bit) & 1) << 1) | ((d >> bit) & 1);
        out |= static_cast<uint32_t>((rop >> idx) & 1) << bit;
    }
    return out;
}

// Swaps red and blue between the two layouts: 0xFF0000, red on a Canvas, becomes the COLORREF
// 0x0000FF.
COLORREF toColorref(uint32_t rgb) { return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

TEST(GdiBlit, EveryRop3MatchesTruthTable) {
    // Pixels cover every (S, D) bit pair in each channel; two brushes cover P = 0 and 1 per bit.
    const uint32_t srcVals[4] = {0x000000, 0xFFFFFF, 0x00FF00, 0xF0A05A};
    // The first two pixels pair all-zero bits with all-one bits in both directions; the last two
    // mix the combinations within a channel. For rop 0x5A, which is P ^ D, pattern 0x00FF0F on the
    // first pixel gives 0xFFFFFF ^ 0x00FF0F = 0xFF00F0.
    const uint32_t dstVals[4] = {0xFFFFFF, 0x000000, 0x0F0FF0, 0x33CC99};
    const uint32_t patterns[2] = {0x00FF0F, 0xA5005A};
    Canvas src(4, 1);
    for (int i = 0; i < 4; ++i)
        src.set(i, 0, srcVals[i]);
    for (uint32_t pat : patterns) {
        HBRUSH brush = CreateSolidBrush(toColorref(pat));
        for (int rop = 0; rop < 256; ++rop) {
            // The destination is an operand of the operation, so each code needs a fresh one; a
            // reused canvas would feed the previous result in as D.
            Canvas dst(4, 1);
            for (int i = 0; i < 4; ++i)
                dst.set(i, 0, dstVals[i]);
            HGDIOBJ old = SelectObject(dst.dc, brush);
            // The truth table sits in bits 16 to 23 of a raster code. The low word is left at 0
            // here, unlike in named codes such as SRCCOPY (0x00CC0020), so the operation has to be
            // decoded from the table byte alone.
            ASSERT_TRUE(BitBlt(dst.dc, 0, 0, 4, 1, src.dc, 0, 0, static_cast<DWORD>(rop) << 16));
            // The brush must leave the DC before it can be deleted after the loop.
            SelectObject(dst.dc, old);
            for (int i = 0; i < 4; ++i)
                ASSERT_EQ(dst.at(i, 0), ropOracle(static_cast<uint8_t>(rop), pat, srcVals[i], dstVals[i]))
                    << "rop " << rop << " pixel " << i;
        }
        DeleteObject(brush);
    }
}

// The five operations that need no source, each on a rectangle that leaves column 0 alone, so a
// fill that ignores its left edge shows up too.
TEST(GdiBlit, PatBltAndNamedRops) {
    struct Case {
        DWORD rop;
        // PATINVERT is brush XOR destination: only green differs, 0x66 ^ 0xFF = 0x99, so 0x336699
        // becomes 0x339999. DSTINVERT ignores the brush and flips each channel: 0x33 to 0xCC, 0x66
        // to 0x99 and 0x99 to 0x66.
        uint32_t expected;  // dest 0x336699, brush 0x00FF00
    } cases[] = {
        {PATCOPY, 0x00FF00}, {PATINVERT, 0x339999}, {DSTINVERT, 0xCC9966}, {BLACKNESS, 0x000000}, {WHITENESS, 0xFFFFFF},
    };
    HBRUSH brush = CreateSolidBrush(RGB(0, 255, 0));
    for (const Case& c : cases) {
        Canvas dst(3, 2, 0x336699);
        SelectObject(dst.dc, brush);
        // The rectangle covers x = 1 and 2 in both rows, so (0, 0) must keep its old colour while
        // (1, 1) and (2, 0) change.
        EXPECT_TRUE(PatBlt(dst.dc, 1, 0, 2, 2, c.rop));
        EXPECT_EQ(dst.at(0, 0), 0x336699u) << std::hex << c.rop;
        EXPECT_EQ(dst.at(1, 1), c.expected) << std::hex << c.rop;
        EXPECT_EQ(dst.at(2, 0), c.expected) << std::hex << c.rop;
        // Takes the shared brush out of this canvas's DC before the next case, so that no DC still
        // holds it at the DeleteObject below.
        SelectObject(dst.dc, GetStockObject(WHITE_BRUSH));
    }
    // PatBlt refuses operations that need a source.
    Canvas dst(2, 2);
    EXPECT_FALSE(PatBlt(dst.dc, 0, 0, 2, 2, SRCCOPY));
    DeleteObject(brush);
}

TEST(GdiBlit, BitBltClipsToSourceAndDestination) {
    Canvas src(3, 3, 0x000000);
    // Marks the source corner, which the blit below maps to (-1, -1); an 'o' in the picture would
    // mean that clipping moved the image instead of cutting it.
    src.set(0, 0, 0x112233);
    Canvas dst(4, 4);
    // Partly outside the destination on the left/top, and the source ends after 3 pixels.
    EXPECT_TRUE(BitBlt(dst.dc, -1, -1, 5, 5, src.dc, 0, 0, SRCCOPY));
    // Destination (x, y) takes source (x + 1, y + 1). Columns and rows 0 and 1 read source 1 and
    // 2, while 2 and 3 would read source 3 and 4, past its edge, and so stay white.
    EXPECT_EQ(dst.picture({{0xFFFFFF, '.'}, {0x000000, '#'}, {0x112233, 'o'}}),
              (std::vector<std::string>{"##..", "##..", "....", "...."}));
    // A blit within one DC with overlapping areas reads the pixels as they were.
    Canvas one(4, 1);
    for (int i = 0; i < 4; ++i)
        one.set(i, 0, static_cast<uint32_t>(i + 1));
    // Copying left to right in place would spread the first pixel and give 1 1 1 1. The right
    // answer is 1 1 2 3, so the source has to be read before it is overwritten, or walked from the
    // right.
    EXPECT_TRUE(BitBlt(one.dc, 1, 0, 3, 1, one.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(one.at(1, 0), 1u);
    EXPECT_EQ(one.at(2, 0), 2u);
    EXPECT_EQ(one.at(3, 0), 3u);
}

// Compares shrinking by picking a pixel with shrinking by averaging on the same source, then
// enlarging and mirroring.
TEST(GdiBlit, StretchModes) {
    // A 4x4 source of four 2x2 blocks, each block with two shades so averaging shows.
    Canvas src(4, 4);
    const uint32_t shades[4][2] = {{0x000000, 0x404040}, {0xFF0000, 0xFF8080}, {0x00FF00, 0x80FF80}, {0x0000FF, 0x8080FF}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            // Blocks are numbered left to right, then down: x = 3, y = 1 gives 0 * 2 + 1 = 1.
            // Within a block the two shades alternate like a chessboard, so each fills two of the
            // four pixels.
            int block = (y / 2) * 2 + (x / 2);
            src.set(x, y, shades[block][(x + y) % 2]);
        }
    {
        Canvas dst(2, 2);
        SetStretchBltMode(dst.dc, COLORONCOLOR);
        // The sampled pixels are (1,1), (3,1), (1,3) and (3,3). Their coordinate sums are all
        // even, so each gives the first shade of its block, unmixed.
        EXPECT_TRUE(StretchBlt(dst.dc, 0, 0, 2, 2, src.dc, 0, 0, 4, 4, SRCCOPY));
        // Nearest: the centre of destination pixel i samples source pixel 2i + 1.
        EXPECT_EQ(dst.at(0, 0), shades[0][0]);  // (1,1): even sum
        EXPECT_EQ(dst.at(1, 0), shades[1][0]);
        EXPECT_EQ(dst.at(0, 1), shades[2][0]);
        EXPECT_EQ(dst.at(1, 1), shades[3][0]);
    }
    {
        Canvas dst(2, 2);
        // The setter answers the mode it replaces, which for a new DC is BLACKONWHITE.
        EXPECT_EQ(SetStretchBltMode(dst.dc, HALFTONE), BLACKONWHITE);
        EXPECT_TRUE(StretchBlt(dst.dc, 0, 0, 2, 2, src.dc, 0, 0, 4, 4, SRCCOPY));
        // Each channel is the mean of its 2x2 block. For the first block that is (2 * 0x00 + 2 *
        // 0x40) / 4 = 0x20; for the red block green and blue average to 0x40 while red stays at
        // 0xFF.
        EXPECT_EQ(dst.at(0, 0), 0x202020u);
        EXPECT_EQ(dst.at(1, 0), 0xFF4040u);
        EXPECT_EQ(dst.at(0, 1), 0x40FF40u);
        EXPECT_EQ(dst.at(1, 1), 0x4040FFu);
    }
    {
        // Enlarging repeats pixels; a negative destination width mirrors.
        Canvas small(2, 1);
        small.set(0, 0, 0x111111);
        small.set(1, 0, 0x222222);
        Canvas dst(4, 1);
        EXPECT_TRUE(StretchBlt(dst.dc, 0, 0, 4, 1, small.dc, 0, 0, 2, 1, SRCCOPY));
        EXPECT_EQ(dst.picture({{0x111111, 'a'}, {0x222222, 'b'}}), std::vector<std::string>{"aabb"});
        // With a width of -4 from x = 3 the blit runs leftwards over x = 3 to 0, so the first
        // source pixel lands on 3 and 2. The canvas still holds aabb, so all four pixels have to
        // change.
        EXPECT_TRUE(StretchBlt(dst.dc, 3, 0, -4, 1, small.dc, 0, 0, 2, 1, SRCCOPY));
        EXPECT_EQ(dst.picture({{0x111111, 'a'}, {0x222222, 'b'}}), std::vector<std::string>{"bbaa"});
    }
}

// Crosses between 1-bit and 32-bit bitmaps in both directions. In each the colours of the colour
// DC decide, not those of the mono one.
TEST(GdiBlit, MonochromeConversionsUseTextAndBackgroundColours) {
    // Mono source: 0 bits take the destination's text colour, 1 bits its background colour.
    const BYTE rows[2][2] = {{0xA0, 0}, {0x50, 0}};  // 1010 / 0101, WORD-aligned rows
    // Four pixels need only half a byte, yet a row takes two because CreateBitmap rows are WORD
    // aligned. The leftmost pixel is the highest bit, so 0xA0 reads 1 0 1 0.
    HBITMAP mono = CreateBitmap(4, 2, 1, 1, rows);
    BYTE back[4] = {};
    // Two rows of two bytes make 4, and the second row therefore starts at back[2].
    EXPECT_EQ(GetBitmapBits(mono, sizeof back, back), 4);  // WORD-aligned rows, as given
    EXPECT_EQ(back[0], 0xA0);
    EXPECT_EQ(back[2], 0x50);
    HDC monoDC = CreateCompatibleDC(nullptr);
    SelectObject(monoDC, mono);
    Canvas dst(4, 2);
    SetTextColor(dst.dc, RGB(255, 0, 0));
    SetBkColor(dst.dc, RGB(0, 0, 255));
    EXPECT_TRUE(BitBlt(dst.dc, 0, 0, 4, 2, monoDC, 0, 0, SRCCOPY));
    // The top row 1 0 1 0 becomes background, text, background, text, that is blue and red in
    // turn; the second row is its opposite.
    EXPECT_EQ(dst.picture({{0xFF0000, 't'}, {0x0000FF, 'b'}}), (std::vector<std::string>{"btbt", "tbtb"}));

    // Colour source into mono: the source's background colour becomes 1 (white), all else 0.
    Canvas src(4, 1);
    src.set(0, 0, 0x00FF00);
    src.set(1, 0, 0x123456);
    src.set(2, 0, 0x00FF00);
    src.set(3, 0, 0xFFFFFF);
    // Green is made the background colour, so the match is by equality and not by brightness: both
    // green pixels turn white, while the white pixel at x = 3 turns black.
    SetBkColor(src.dc, RGB(0, 255, 0));
    EXPECT_TRUE(BitBlt(monoDC, 0, 0, 4, 1, src.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(GetPixel(monoDC, 0, 0), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(monoDC, 1, 0), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(monoDC, 2, 0), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(monoDC, 3, 0), RGB(0, 0, 0));
    // The bitmap is still selected, so the DC goes first and releases it; DeleteObject can then
    // free it.
    DeleteDC(monoDC);
    DeleteObject(mono);
}

// Follows what CreateCompatibleBitmap derives from the bitmap that a DC currently holds: the 1x1
// mono default, a 32-bit colour bitmap and an 8-bit DIB section.
TEST(GdiBlit, MemoryDCStartsMonochrome) {
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAP bm{};
    ASSERT_EQ(GetObjectA(GetCurrentObject(dc, OBJ_BITMAP), sizeof bm, &bm), static_cast<int>(sizeof bm));
    EXPECT_EQ(bm.bmWidth, 1);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    // A bitmap compatible with it is monochrome too; one compatible with a colour DC is not.
    HBITMAP m = CreateCompatibleBitmap(dc, 8, 8);
    ASSERT_EQ(GetObjectA(m, sizeof bm, &bm), static_cast<int>(sizeof bm));
    EXPECT_EQ(bm.bmBitsPixel, 1);
    Canvas colour(2, 2);
    HBITMAP c = CreateCompatibleBitmap(colour.dc, 8, 8);
    ASSERT_EQ(GetObjectA(c, sizeof bm, &bm), static_cast<int>(sizeof bm));
    EXPECT_EQ(bm.bmBitsPixel, 32);
    // Eight pixels of 4 bytes each; at 32 bits no padding is needed.
    EXPECT_EQ(bm.bmWidthBytes, 32);
    // A DC holding a DIB section makes DIB sections of its format, colour table included.
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD colours[256];
    } info{};
    // The 2 near the end is biClrUsed, which limits the colour table to two entries even though
    // the struct has room for 256.
    info.h = {sizeof(BITMAPINFOHEADER), 4, 4, 1, 8, BI_RGB, 0, 0, 0, 2, 0};
    // RGBQUAD stores blue first, so this entry is blue 10, green 20, red 30. That is why rgbRed is
    // expected to be 30 further down.
    info.colours[1] = {10, 20, 30, 0};
    void* bits = nullptr;
    HBITMAP eight = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC e = CreateCompatibleDC(nullptr);
    HGDIOBJ oldE = SelectObject(e, eight);
    HBITMAP same = CreateCompatibleBitmap(e, 3, 3);
    DIBSECTION ds{};
    // GetObjectA fills a whole DIBSECTION only for a DIB section, so the size it answers already
    // shows which kind of bitmap was made.
    ASSERT_EQ(GetObjectA(same, sizeof ds, &ds), static_cast<int>(sizeof ds));
    EXPECT_EQ(ds.dsBm.bmBitsPixel, 8);
    EXPECT_EQ(ds.dsBmih.biWidth, 3);
    // GetDIBColorTable reads the table of the bitmap selected in the DC, so the new bitmap has to
    // be selected before its colours can be checked. This also releases the first DIB.
    SelectObject(e, same);
    RGBQUAD got[2];
    EXPECT_EQ(GetDIBColorTable(e, 0, 2, got), 2u);
    EXPECT_EQ(got[1].rgbRed, 30);
    // Puts the original bitmap back, which leaves both DIB sections deselected and ready to
    // delete.
    SelectObject(e, oldE);
    DeleteDC(e);
    DeleteObject(same);
    DeleteObject(eight);
    DeleteObject(m);
    DeleteObject(c);
    DeleteDC(dc);
}

// Builds a BITMAPINFO with room for a colour table or masks.
struct Info {
    explicit Info(int w, int h, int bpp, DWORD compression = BI_RGB) {
        // Zeroing first gives black colour entries, zero masks and zero for the header fields not
        // set below. A biClrUsed of 0 stands for the full table at 8 bits and less, which the 256
        // entries have room for.
        std::memset(bytes, 0, sizeof bytes);
        auto& hd = header();
        hd.biSize = sizeof(BITMAPINFOHEADER);
        hd.biWidth = w;
        hd.biHeight = h;
        hd.biPlanes = 1;
        hd.biBitCount = static_cast<WORD>(bpp);
        hd.biCompression = compression;
    }
    BITMAPINFOHEADER& header() { return *reinterpret_cast<BITMAPINFOHEADER*>(bytes); }
    RGBQUAD* colours() { return reinterpret_cast<RGBQUAD*>(bytes + sizeof(BITMAPINFOHEADER)); }
    DWORD* masks() { return reinterpret_cast<DWORD*>(bytes + sizeof(BITMAPINFOHEADER)); }
    BITMAPINFO* get() { return reinterpret_cast<BITMAPINFO*>(bytes); }
    // 40 bytes of header and 256 entries of 4 bytes make 1064. The alignment lets the buffer be
    // read as the header and table structures.
    alignas(8) unsigned char bytes[sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD)];
};

// Sends two pixels of each depth to a 32-bit canvas, then reads the same DIB back in its own
// format.
TEST(GdiBlit, DibDepthsConvertToColour) {
    // Each case: a 2x1 top-down DIB whose two pixels are red and a blue-ish colour.
    struct Case {
        const char* name;
        int bpp;
        DWORD compression;
        // Pixels are packed from the high bits down, so 0x40 holds the 1-bit indexes 0 and 1, and
        // 0x01 the 4-bit ones. Wider pixels are little-endian: 0x00, 0x7C is 0x7C00, full red in
        // 555, and the 24-bit bytes 0x80, 0x40, 0x20 are blue, green, red, that is 0x204080. A
        // full 5-bit channel, 31, must widen to 255 and not to 248.
        std::vector<uint8_t> row;  // pixel bytes of the only row (DWORD padded)
        uint32_t first, second;    // expected 0x00RRGGBB
    } cases[] = {
        {"1-bit", 1, BI_RGB, {0x40, 0, 0, 0}, 0xFF0000, 0x0000FF},
        {"4-bit", 4, BI_RGB, {0x01, 0, 0, 0}, 0xFF0000, 0x0000FF},
        {"8-bit", 8, BI_RGB, {0x00, 0x01, 0, 0}, 0xFF0000, 0x0000FF},
        {"16-bit 555", 16, BI_RGB, {0x00, 0x7C, 0x1F, 0x00}, 0xFF0000, 0x0000FF},
        {"16-bit 565", 16, BI_BITFIELDS, {0x00, 0xF8, 0x1F, 0x00}, 0xFF0000, 0x0000FF},
        {"24-bit", 24, BI_RGB, {0x00, 0x00, 0xFF, 0x80, 0x40, 0x20, 0, 0}, 0xFF0000, 0x204080},
        {"32-bit", 32, BI_RGB, {0x00, 0x00, 0xFF, 0x00, 0x80, 0x40, 0x20, 0x00}, 0xFF0000, 0x204080},
        {"32-bit fields", 32, BI_BITFIELDS, {0x00, 0x00, 0xFF, 0x00, 0x80, 0x40, 0x20, 0x00}, 0xFF0000, 0x204080},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Height -1 makes the only row the top one.
        Info info(2, -1, c.bpp, c.compression);
        if (c.bpp <= 8) {
            // Entry 0 is red, entry 1 blue; the rest black.
            info.colours()[0] = {0, 0, 255, 0};
            info.colours()[1] = {255, 0, 0, 0};
        }
        // BI_BITFIELDS reads three masks after the header, in the order red, green, blue. The 565
        // masks give green six bits; the 32-bit ones describe the same layout as plain BI_RGB.
        if (c.compression == BI_BITFIELDS) {
            if (c.bpp == 16) {
                info.masks()[0] = 0xF800;
                info.masks()[1] = 0x07E0;
                info.masks()[2] = 0x001F;
            } else {
                info.masks()[0] = 0x00FF0000;
                info.masks()[1] = 0x0000FF00;
                info.masks()[2] = 0x000000FF;
            }
        }
        void* bits = nullptr;
        HBITMAP dib = CreateDIBSection(nullptr, info.get(), DIB_RGB_COLORS, &bits, nullptr, 0);
        ASSERT_NE(dib, nullptr);
        ASSERT_NE(bits, nullptr);
        // Each row in the table is already padded to a multiple of 4 bytes, so its size is exactly
        // that of the one-row DIB. For 24 bits that means 6 pixel bytes and 2 of padding.
        std::memcpy(bits, c.row.data(), c.row.size());
        HDC dc = CreateCompatibleDC(nullptr);
        SelectObject(dc, dib);
        Canvas dst(2, 1);
        EXPECT_TRUE(BitBlt(dst.dc, 0, 0, 2, 1, dc, 0, 0, SRCCOPY));
        EXPECT_EQ(dst.at(0, 0), c.first);
        EXPECT_EQ(dst.at(1, 0), c.second);
        EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 0, 0));

        // Back the other way: GetDIBits into the same format gives the same bytes.
        Info back(2, -1, c.bpp, c.compression);
        // Gives the second header the same masks or colour table, so the requested format equals
        // the DIB's own.
        std::memcpy(back.bytes + sizeof(BITMAPINFOHEADER), info.bytes + sizeof(BITMAPINFOHEADER), 256 * 4);
        // The filler 0xEE differs from all the expected pixel bytes, so bytes that GetDIBits
        // leaves alone would fail the comparison.
        std::vector<uint8_t> out(c.row.size(), 0xEE);
        SelectObject(dc, GetStockObject(DEFAULT_PALETTE));
        HDC plain = CreateCompatibleDC(nullptr);
        EXPECT_EQ(GetDIBits(plain, dib, 0, 1, out.data(), back.get(), DIB_RGB_COLORS), 1);
        // The length counts whole bytes per pixel, which gives nothing to compare at 1 and 4 bits.
        // It also stops before the padding: at 24 bits 6 of the 8 bytes are compared.
        if (c.bpp > 8) {
            EXPECT_EQ(std::memcmp(out.data(), c.row.data(), static_cast<std::size_t>(c.bpp / 8) * 2), 0);
        }
        DeleteDC(plain);
        DeleteDC(dc);
        DeleteObject(dib);
    }
}

// Two ways for a DIB to name its colours: RGBQUAD entries in the header, and indexes into the
// palette of a DC.
TEST(GdiBlit, SetDIBitsFromPaletteAndPaletteIndexes) {
    Canvas ref(1, 1);
    HBITMAP bm = CreateCompatibleBitmap(ref.dc, 3, 2);
    // A bottom-up 4-bit DIB: the first row in memory is the bottom row.
    Info info(3, 2, 4);
    info.colours()[0] = {0, 0, 0, 0};
    info.colours()[1] = {0, 255, 0, 0};     // green
    info.colours()[2] = {255, 255, 255, 0};  // white
    // Only three colours follow the header, so the table is declared shorter than the 16 entries a
    // 4-bit DIB may have.
    info.header().biClrUsed = 3;
    const uint8_t rows[8] = {0x12, 0x00, 0, 0, 0x21, 0x10, 0, 0};  // bottom: 1 2 0, top: 2 1 1
    // The answer is the number of scan lines set. The bitmap is not selected into a DC yet; it is
    // selected afterwards for reading.
    EXPECT_EQ(SetDIBits(ref.dc, bm, 0, 2, rows, info.get(), DIB_RGB_COLORS), 2);
    HDC mem = CreateCompatibleDC(ref.dc);
    HGDIOBJ old = SelectObject(mem, bm);
    // The second memory row, 2 1 1, is the top of the picture: white, green, green. The bottom row
    // is 1 2 0, so (0, 1) is green and (2, 1) black.
    EXPECT_EQ(GetPixel(mem, 0, 0), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(mem, 1, 0), RGB(0, 255, 0));
    EXPECT_EQ(GetPixel(mem, 0, 1), RGB(0, 255, 0));
    EXPECT_EQ(GetPixel(mem, 2, 1), RGB(0, 0, 0));
    SelectObject(mem, old);

    // DIB_PAL_COLORS: the table holds indexes into the DC's palette.
    std::vector<unsigned char> buf(sizeof(LOGPALETTE) + 3 * sizeof(PALETTEENTRY));
    auto* lp = reinterpret_cast<LOGPALETTE*>(buf.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = 4;
    lp->palPalEntry[0] = {0, 0, 0, 0};
    lp->palPalEntry[1] = {10, 20, 30, 0};
    lp->palPalEntry[2] = {40, 50, 60, 0};
    lp->palPalEntry[3] = {70, 80, 90, 0};
    HPALETTE pal = CreatePalette(lp);
    // Has to come before CreateDIBSection, which looks the indexes up in the palette selected in
    // the DC it is given.
    SelectPalette(mem, pal, FALSE);
    Info byIndex(1, -1, 8);
    byIndex.header().biClrUsed = 2;
    // With DIB_PAL_COLORS the table is made of WORDs and not RGBQUADs. Pixel value 1 finds table
    // entry 1, which names palette entry 1, the colour (10, 20, 30).
    reinterpret_cast<WORD*>(byIndex.colours())[0] = 3;
    reinterpret_cast<WORD*>(byIndex.colours())[1] = 1;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(mem, byIndex.get(), DIB_PAL_COLORS, &bits, nullptr, 0);
    ASSERT_NE(dib, nullptr);
    static_cast<uint8_t*>(bits)[0] = 1;
    // This DC does not have the palette selected, so the right colour shows that the indexes were
    // resolved when the DIB was made.
    HDC dibDC = CreateCompatibleDC(nullptr);
    SelectObject(dibDC, dib);
    EXPECT_EQ(GetPixel(dibDC, 0, 0), RGB(10, 20, 30));
    DeleteDC(dibDC);
    DeleteObject(dib);
    // Deselects the palette by putting the stock one back before it is deleted.
    SelectPalette(mem, static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), FALSE);
    DeleteObject(pal);
    DeleteDC(mem);
    DeleteObject(bm);
}

TEST(GdiBlit, GetDIBitsOrientationAndHeaderQuery) {
    Canvas src(2, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 2; ++x)
            src.set(x, y, static_cast<uint32_t>(0x10 * (y + 1) + x));
    HBITMAP bm = CreateCompatibleBitmap(src.dc, 2, 3);
    HDC mem = CreateCompatibleDC(src.dc);
    HGDIOBJ old = SelectObject(mem, bm);
    BitBlt(mem, 0, 0, 2, 3, src.dc, 0, 0, SRCCOPY);
    // The bitmap is taken out of the DC before GetDIBits reads it by handle.
    SelectObject(mem, old);

    // A null buffer with biBitCount 0 describes the bitmap.
    Info q(0, 0, 0);
    EXPECT_EQ(GetDIBits(mem, bm, 0, 3, nullptr, q.get(), DIB_RGB_COLORS), 3);
    EXPECT_EQ(q.header().biWidth, 2);
    EXPECT_EQ(q.header().biHeight, 3);
    EXPECT_EQ(q.header().biBitCount, 32);
    // 2 pixels of 4 bytes by 3 rows.
    EXPECT_EQ(q.header().biSizeImage, 24u);

    uint32_t up[6], down[6];
    Info bu(2, 3, 32), td(2, -3, 32);
    EXPECT_EQ(GetDIBits(mem, bm, 0, 3, up, bu.get(), DIB_RGB_COLORS), 3);
    EXPECT_EQ(GetDIBits(mem, bm, 0, 3, down, td.get(), DIB_RGB_COLORS), 3);
    // The mask drops the unused top byte, which is not part of the colour.
    EXPECT_EQ(up[0] & 0xFFFFFF, 0x30u);  // bottom-up: first row is the bottom one
    EXPECT_EQ(down[0] & 0xFFFFFF, 0x10u);
    EXPECT_EQ(down[5] & 0xFFFFFF, 0x31u);
    // One scan line from the bottom, counted from the bottom.
    uint32_t line[2];
    // Start 1 skips the bottom row 0x30, so the single line copied is the middle one, 0x20.
    EXPECT_EQ(GetDIBits(mem, bm, 1, 1, line, bu.get(), DIB_RGB_COLORS), 1);
    EXPECT_EQ(line[0] & 0xFFFFFF, 0x20u);
    DeleteDC(mem);
    DeleteObject(bm);
}

// Draws the same four pixels upright, scaled, flipped and through SetDIBitsToDevice. Their values
// 1 to 4 give the order in memory, so the value at a corner tells which way up the picture is.
TEST(GdiBlit, StretchDIBitsAndSetDIBitsToDevice) {
    // A bottom-up 2x2 DIB: the first row in memory is the bottom row.
    uint32_t pixels[4] = {0x000001, 0x000002, 0x000003, 0x000004};
    Info info(2, 2, 32);
    {
        Canvas dst(2, 2);
        EXPECT_EQ(StretchDIBits(dst.dc, 0, 0, 2, 2, 0, 0, 2, 2, pixels, info.get(), DIB_RGB_COLORS, SRCCOPY), 2);
        EXPECT_EQ(dst.at(0, 0), 3u);
        EXPECT_EQ(dst.at(1, 1), 2u);
    }
    {
        // Doubling, and a source rectangle measured from the lower-left corner.
        Canvas dst(4, 2);
        // The source starts one row above the bottom and is one row high, which selects 3 and 4.
        // Each pixel is then doubled both ways.
        EXPECT_NE(StretchDIBits(dst.dc, 0, 0, 4, 2, 0, 1, 2, 1, pixels, info.get(), DIB_RGB_COLORS, SRCCOPY), 0);
        EXPECT_EQ(dst.picture({{3, 'c'}, {4, 'd'}}), (std::vector<std::string>{"ccdd", "ccdd"}));
    }
    {
        // A top-down DIB and a negative destination height flip it.
        Info down(2, -2, 32);
        Canvas dst(2, 2);
        // Top-down puts 1 2 above 3 4. The height of -2 from y = 1 runs upwards over both rows, so
        // row 0 gets 3 4 and row 1 gets 1 2.
        EXPECT_NE(StretchDIBits(dst.dc, 0, 1, 2, -2, 0, 0, 2, 2, pixels, down.get(), DIB_RGB_COLORS, SRCCOPY), 0);
        EXPECT_EQ(dst.at(0, 0), 3u);
        EXPECT_EQ(dst.at(0, 1), 1u);
    }
    {
        Canvas dst(2, 2, 0);
        // The last two numbers before the pixels are the first scan line, 0, and the line count,
        // 2; the count is also the answer.
        EXPECT_EQ(SetDIBitsToDevice(dst.dc, 0, 0, 2, 2, 0, 0, 0, 2, pixels, info.get(), DIB_RGB_COLORS), 2);
        EXPECT_EQ(dst.at(0, 0), 3u);
        EXPECT_EQ(dst.at(0, 1), 1u);
    }
}

// Gives each bad header to three entry points, which have to refuse it before they size or read
// pixels.
TEST(GdiBlit, ImpossibleHeadersAreRefused) {
    // One value is wrong per row. 40000 x 40000 at 4 bytes is 6.4 billion bytes, more than 32 bits
    // can hold, and INT32_MIN has no positive counterpart in 32 bits. The bitfields row relies on
    // Info leaving the masks at 0.
    struct Case {
        const char* name;
        LONG width, height;
        WORD planes, bpp;
        DWORD compression;
        DWORD size;
    } cases[] = {
        {"zero width", 0, 10, 1, 32, BI_RGB, 40},
        {"zero height", 10, 0, 1, 32, BI_RGB, 40},
        {"negative width", -4, 10, 1, 32, BI_RGB, 40},
        {"huge side", 1 << 30, 1, 1, 32, BI_RGB, 40},
        {"huge area", 40000, 40000, 1, 32, BI_RGB, 40},
        {"most negative height", 10, INT32_MIN, 1, 32, BI_RGB, 40},
        {"odd depth", 10, 10, 1, 7, BI_RGB, 40},
        {"two planes", 10, 10, 2, 32, BI_RGB, 40},
        {"run-length", 10, 10, 1, 8, BI_RLE8, 40},
        {"bitfields at 24", 10, 10, 1, 24, BI_BITFIELDS, 40},
        {"bitfields without masks", 10, 10, 1, 32, BI_BITFIELDS, 40},
        {"short header", 10, 10, 1, 32, BI_RGB, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Info info(c.width, c.height, c.bpp, c.compression);
        info.header().biPlanes = c.planes;
        info.header().biSize = c.size;
        // Starts from a non-null value, so the check below shows that a failed call clears the
        // pointer rather than leaving it alone.
        void* bits = reinterpret_cast<void*>(1);
        EXPECT_EQ(CreateDIBSection(nullptr, info.get(), DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
        EXPECT_EQ(bits, nullptr);
        Canvas dst(2, 2);
        // These pixels are black, so a refused header that was drawn anyway would show on the
        // white canvas.
        uint32_t px[4] = {};
        EXPECT_EQ(StretchDIBits(dst.dc, 0, 0, 2, 2, 0, 0, 2, 2, px, info.get(), DIB_RGB_COLORS, SRCCOPY), 0);
        EXPECT_EQ(SetDIBitsToDevice(dst.dc, 0, 0, 2, 2, 0, 0, 0, 2, px, info.get(), DIB_RGB_COLORS), 0);
        EXPECT_EQ(dst.at(0, 0), 0xFFFFFFu);
    }
    EXPECT_EQ(CreateDIBSection(nullptr, nullptr, DIB_RGB_COLORS, nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(CreateBitmap(40000, 40000, 1, 32, nullptr), nullptr);
    EXPECT_EQ(CreateBitmap(4, 4, 1, 7, nullptr), nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    // Both sides are 2^20, and their product 2^40 becomes 0 when cut to 32 bits, so a size check
    // in 32-bit arithmetic would let this pass.
    EXPECT_EQ(CreateCompatibleBitmap(dc, 1 << 20, 1 << 20), nullptr);
    EXPECT_EQ(CreateCompatibleBitmap(dc, -1, 4), nullptr);
    DeleteDC(dc);
}

TEST(GdiBlit, PixelsAndFastPathAgreeWithGeneralPath) {
    // SRCCOPY takes a straight copy; the same copy through the general path
    // (a ROP that reduces to the source with a black brush) must match it.
    std::mt19937 rng(7);
    Canvas src(37, 11);
    for (int i = 0; i < 37 * 11; ++i)
        src.bits[i] = rng() & 0xFFFFFF;
    Canvas a(40, 16), b(40, 16);
    EXPECT_TRUE(BitBlt(a.dc, 2, 3, 37, 11, src.dc, 0, 0, SRCCOPY));
    // 0xEC is S | (P & D): with a black brush it equals S.
    SelectObject(b.dc, GetStockObject(BLACK_BRUSH));
    EXPECT_TRUE(BitBlt(b.dc, 2, 3, 37, 11, src.dc, 0, 0, 0x00EC0000));
    // Walks the whole canvas and not just the 37x11 area, so a path that writes past its rectangle
    // is caught too.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(a.at(x, y), b.at(x, y)) << x << "," << y;
    EXPECT_EQ(a.at(2, 3), src.at(0, 0));
    // The copy covers x = 2 to 38 and y = 3 to 13, so these are its last pixel and, on the next
    // line, a white one just left of its first column.
    EXPECT_EQ(a.at(38, 13), src.at(36, 10));
    EXPECT_EQ(a.at(1, 3), 0xFFFFFFu);
    EXPECT_EQ(SetPixel(a.dc, 1, 1, RGB(1, 2, 3)), RGB(1, 2, 3));
    EXPECT_EQ(GetPixel(a.dc, 1, 1), RGB(1, 2, 3));
    EXPECT_EQ(GetPixel(a.dc, 40, 0), CLR_INVALID);
    // A point outside the bitmap answers CLR_INVALID for writing as it does for reading.
    EXPECT_EQ(SetPixel(a.dc, -1, 0, 0), CLR_INVALID);
}

TEST(GdiBlit, ScaledCopiesAgreeWithGeneralPath) {
    // Scaled SRCCOPY from 8, 24 and 32 bits takes a direct path; 0xEC with a black brush
    // computes the same through the general one. Mirrored and shrunk/enlarged alike.
    std::mt19937 rng(11);
    const int sw = 23, sh = 9;
    for (int bpp : {8, 24, 32}) {
        Info info(sw, sh, bpp);
        if (bpp == 8)
            for (int i = 0; i < 256; ++i)
                info.colours()[i] = {static_cast<BYTE>(rng()), static_cast<BYTE>(rng()), static_cast<BYTE>(rng()), 0};
        // Rows are rounded up to a multiple of 4 bytes. With 23 pixels that gives 24 bytes at 8
        // bits, 72 at 24 bits (69 before rounding) and 92 at 32 bits.
        int stride = ((sw * bpp + 31) / 32) * 4;
        std::vector<uint8_t> bits(static_cast<std::size_t>(stride) * sh);
        for (auto& b : bits)
            b = static_cast<uint8_t>(rng());
        // Enlarged, shrunk, mirrored from x = 39 leftwards over the full width, and flipped from y
        // = 17 upwards to y = 3.
        struct Size {
            int x, y, w, h;
        } sizes[] = {{0, 0, 40, 20}, {0, 0, 11, 5}, {39, 0, -40, 20}, {2, 17, 30, -15}};
        for (const Size& z : sizes) {
            Canvas a(40, 20), b(40, 20);
            SelectObject(b.dc, GetStockObject(BLACK_BRUSH));
            // Both canvases need the same mode, or they would pick different source pixels and the
            // comparison would say nothing about the two paths.
            SetStretchBltMode(a.dc, COLORONCOLOR);
            SetStretchBltMode(b.dc, COLORONCOLOR);
            EXPECT_NE(StretchDIBits(a.dc, z.x, z.y, z.w, z.h, 0, 0, sw, sh, bits.data(), info.get(), DIB_RGB_COLORS, SRCCOPY), 0);
            EXPECT_NE(StretchDIBits(b.dc, z.x, z.y, z.w, z.h, 0, 0, sw, sh, bits.data(), info.get(), DIB_RGB_COLORS, 0x00EC0000), 0);
            for (int y = 0; y < 20; ++y)
                for (int x = 0; x < 40; ++x)
                    ASSERT_EQ(a.at(x, y), b.at(x, y)) << bpp << " bpp, size " << z.w << "x" << z.h << " at " << x << "," << y;
        }
    }
}

TEST(GdiBlit, TransparentAndAlphaBlend) {
    Canvas src(2, 1);
    src.set(0, 0, 0xFF00FF);
    src.set(1, 0, 0x123456);
    Canvas dst(2, 1, 0x000000);
    // Pixels equal to the key colour, here magenta, are skipped, so the first destination pixel
    // stays black and the second is copied.
    EXPECT_TRUE(TransparentBlt(dst.dc, 0, 0, 2, 1, src.dc, 0, 0, 2, 1, RGB(255, 0, 255)));
    EXPECT_EQ(dst.at(0, 0), 0u);
    EXPECT_EQ(dst.at(1, 0), 0x123456u);

    // Premultiplied alpha: half-transparent white over black gives mid grey.
    Canvas a(1, 1);
    // Written through bits to set the top byte, which holds the alpha. White at alpha 0x80 is
    // stored already multiplied, as 0x80 per channel, so the blend adds 0x80 to a share of the
    // black below. Multiplying once more would give about 0x40.
    a.bits[0] = 0x80808080;
    Canvas d(1, 1, 0x000000);
    BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    EXPECT_TRUE(AlphaBlend(d.dc, 0, 0, 1, 1, a.dc, 0, 0, 1, 1, bf));
    EXPECT_EQ(d.at(0, 0), 0x808080u);
    // Constant alpha alone.
    Canvas w(1, 1, 0xFFFFFF);
    Canvas d2(1, 1, 0x000000);
    // Without AC_SRC_ALPHA the source's own alpha is not used, and 255 * 128 / 255 = 128 = 0x80 in
    // each channel.
    BLENDFUNCTION half{AC_SRC_OVER, 0, 128, 0};
    EXPECT_TRUE(AlphaBlend(d2.dc, 0, 0, 1, 1, w.dc, 0, 0, 1, 1, half));
    EXPECT_EQ(d2.at(0, 0), 0x808080u);
}

TEST(GdiBlit, DibBlitsTakeExtremeSourceRectangles) {
    // A 2x2 bottom-up 32-bit DIB; every source rectangle below lies (almost) wholly outside it.
    struct Case {
        int xSrc, ySrc, srcWidth, srcHeight;
        // The expected answer is the source height without its sign. INT_MIN would give 2^31,
        // which does not fit an int, so INT_MAX is expected there.
        int answered;
    } cases[] = {
        {INT_MAX, 0, 10, 2, 2},
        {0, INT_MIN, 2, -10, 10},
        {0, INT_MAX, 2, INT_MAX, INT_MAX},
        {INT_MIN, 0, INT_MAX, INT_MIN, INT_MAX},
    };
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 2, 2, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    // A colour other than the black of the canvas, so a source pixel that reaches the corner
    // shows.
    const uint32_t bits[4] = {0x123456, 0x123456, 0x123456, 0x123456};
    for (const Case& c : cases) {
        Canvas dst(4, 4, 0x000000);
        EXPECT_EQ(StretchDIBits(dst.dc, 0, 0, 4, 4, c.xSrc, c.ySrc, c.srcWidth, c.srcHeight, bits, &info,
                                DIB_RGB_COLORS, SRCCOPY),
                  c.answered)
            << c.xSrc << "," << c.ySrc;
        EXPECT_EQ(dst.at(0, 0), 0u) << c.xSrc << "," << c.ySrc;
    }
    // SetDIBitsToDevice, with a band of scan lines from startScan.
    struct Band {
        int xSrc, ySrc;
        // The last band starts at 0xFFFFFFFF; adding its two lines in 32 bits wraps to 1, which
        // would look like a range inside the DIB. The call still answers the two lines asked for,
        // although the corner must stay black.
        UINT startScan;
    } bands[] = {{INT_MAX, 0, 0}, {0, INT_MIN, 5}, {0, INT_MAX, 0}, {0, 0, 0xFFFFFFFFu}};
    for (const Band& b : bands) {
        Canvas dst(4, 4, 0x000000);
        EXPECT_EQ(SetDIBitsToDevice(dst.dc, 0, 0, 2, 2, b.xSrc, b.ySrc, b.startScan, 2, bits, &info, DIB_RGB_COLORS),
                  2)
            << b.xSrc << "," << b.ySrc;
        EXPECT_EQ(dst.at(0, 0), 0u) << b.xSrc << "," << b.ySrc;
    }
}

TEST(GdiBlit, SampledBlitsFarOutsideTheSourceDrawNothing) {
    // A source origin at the coordinate limit plus a huge source size must not wrap around
    // into the source bitmap.
    struct Case {
        int xSrc, ySrc, srcWidth, srcHeight;
    } cases[] = {
        {0, 200000000, 1, INT_MAX},
        {200000000, 0, INT_MAX, 1},
        {200000000, 200000000, INT_MAX, INT_MAX},
    };
    Canvas src(4, 4, 0x123456);
    // Opaque blending without per-pixel alpha, so a sample taken from the source would appear in
    // full as 0x123456.
    BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, 0};
    for (const Case& c : cases) {
        Canvas dst(10, 10, 0x000000);
        // The key differs from the source colour, so it cannot hide a wrongly read pixel. A source
        // rectangle outside the bitmap is still a success with nothing drawn.
        EXPECT_TRUE(TransparentBlt(dst.dc, 0, 0, 10, 10, src.dc, c.xSrc, c.ySrc, c.srcWidth, c.srcHeight,
                                   RGB(255, 0, 255)));
        EXPECT_TRUE(AlphaBlend(dst.dc, 0, 0, 10, 10, src.dc, c.xSrc, c.ySrc, c.srcWidth, c.srcHeight, bf));
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x)
                ASSERT_EQ(dst.at(x, y), 0u) << c.xSrc << "," << c.ySrc << " at " << x << "," << y;
    }
}

// Two threads copying between the same two DCs in opposite directions, by every call that
// locks two DCs, must all finish: a deadlock shows as a timeout (the stuck threads cannot be
// joined, so the test ends the process).
TEST(GdiBlit, OppositeBlitsBetweenTwoDCsDoNotDeadlock) {
    Canvas a(32, 32, 0x00FF0000), b(32, 32, 0x000000FF);
    std::atomic<int> finished{0};
    // One body for both threads; only the order of the DC arguments differs. Each kind of call
    // gets 1000 of the 3000 rounds.
    auto run = [&](HDC dst, HDC src) {
        for (int i = 0; i < 3000; ++i) {
            switch (i % 3) {
            case 0: BitBlt(dst, 0, 0, 32, 32, src, 0, 0, SRCCOPY); break;
            case 1: StretchBlt(dst, 0, 0, 32, 32, src, 0, 0, 16, 16, SRCCOPY); break;
            default: TransparentBlt(dst, 0, 0, 32, 32, src, 0, 0, 32, 32, 0x00123456); break;
            }
        }
        // The last act of the thread, so a count of 2 means that both have left the blits and the
        // joins below cannot hang.
        finished++;
    };
    std::thread one(run, a.dc, b.dc), two(run, b.dc, a.dc);
    // Polling against a steady clock keeps the test from waiting forever, and a change of the
    // system time does not move the deadline.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (finished < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (finished < 2) {
        ADD_FAILURE() << "blits between two DCs deadlocked";
        // _Exit does not flush the C streams, so the failure message has to be pushed out first.
        // It also skips destructors: that of a thread not yet joined would call std::terminate.
        std::fflush(nullptr);
        std::_Exit(1);
    }
    // Both threads must end before the canvases leave scope, because they draw on their DCs.
    one.join();
    two.join();
}

}  // namespace
}  // namespace lh::gditest
