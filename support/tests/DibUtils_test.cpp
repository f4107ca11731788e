/*
 * Exercises the DIB helpers on small bitmaps whose pixels are known in advance. Sources come from
 * the dibtest builders, results are read back top-down with at, and Owned frees the blocks handed
 * to it when a test ends. The tests go from header checks through conversions, crops and
 * resampling to regions, shadows, allocation and the abort key. Prompt records, the progress hook
 * and the abort switch outlive a single test, so the tests that use them clear them first or
 * restore them afterwards.
 */
#include "support/DibUtils.h"

#include "DibTest.h"
#include "support/Dib.h"
#include "support/ModuleShell.h"

#include "orlo/OrloDLL.h"
#include "win32/headless_input.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

using dibtest::at;
using dibtest::make;
using dibtest::Owned;

namespace headless = lh::win32::headless;

// Source pixel (x, y) coded in the colour, so crops show where each came from.
DWORD coded(int x, int y) { return RGB(x, y, 7); }

TEST(DibHeaderCheck, RefusesHeadersThatDoNotFitTheirBlock) {
    struct Case {
        const char* what;
        std::function<void(BITMAPINFOHEADER&)> change;
        // Added to the block size in unsigned arithmetic, so SIZE_T(-1) wraps round to one byte
        // less.
        SIZE_T blockDelta;
        bool sound;
    };
    // The unchanged block takes 40 header bytes, 16 colours of 4 bytes and 3 rows of 8, 128 in
    // all, so one more row or a ninth pixel per row no longer fits. The 257-colour case gets 4096
    // spare bytes, so its table fits and the refusal must come from the count.
    const std::vector<Case> cases = {
        {"as made", [](BITMAPINFOHEADER&) {}, 0, true},
        {"block one byte short", [](BITMAPINFOHEADER&) {}, SIZE_T(-1), false},
        {"more rows than stored", [](BITMAPINFOHEADER& h) { h.biHeight += 1; }, 0, false},
        {"wider than stored", [](BITMAPINFOHEADER& h) { h.biWidth += 4; }, 0, false},
        {"colour table past the end", [](BITMAPINFOHEADER& h) { h.biClrUsed = 200; }, 0, false},
        {"more than 256 colours", [](BITMAPINFOHEADER& h) { h.biClrUsed = 257; }, 4096, false},
        {"top-down rows", [](BITMAPINFOHEADER& h) { h.biHeight = -h.biHeight; }, 0, false},
        {"zero width", [](BITMAPINFOHEADER& h) { h.biWidth = 0; }, 0, false},
        {"odd bit count", [](BITMAPINFOHEADER& h) { h.biBitCount = 3; }, 0, false},
        {"compressed", [](BITMAPINFOHEADER& h) { h.biCompression = BI_RLE8; }, 0, false},
        {"header size past the block", [](BITMAPINFOHEADER& h) { h.biSize = 1u << 30; }, 0, false},
        {"huge dimensions", [](BITMAPINFOHEADER& h) { h.biWidth = h.biHeight = 1 << 20; }, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HGLOBAL dib = make(5, 3, 8, [](int x, int) { return DWORD(x); }, 16);
        SIZE_T size = GlobalSize(dib);
        // The header is changed in a copy with 4096 bytes to spare, so the case that claims a
        // longer block still lies within the vector.
        std::vector<BYTE> bytes(size + 4096);
        std::memcpy(bytes.data(), GlobalLock(dib), size);
        GlobalUnlock(dib);
        GlobalFree(dib);
        c.change(*reinterpret_cast<BITMAPINFOHEADER*>(bytes.data()));
        EXPECT_EQ(CheckPackedDib(bytes.data(), size + c.blockDelta), c.sound);
    }
    EXPECT_FALSE(CheckPackedDib(nullptr, 100));
    EXPECT_FALSE(CheckPackedDibBlock(nullptr));
}

TEST(DibUtilities, BrokenDibsAreRefusedByEveryReader) {
    Owned own;
    // A header that claims twice the rows its block holds.
    HGLOBAL broken = own(make(4, 4, 24, coded));
    static_cast<BITMAPINFOHEADER*>(GlobalLock(broken))->biHeight = 8;
    GlobalUnlock(broken);
    RECT r = {0, 0, 2, 2};
    EXPECT_EQ(GetDibBitCount(broken), -1);
    EXPECT_EQ(COrloExtention::OrloTiledDibCrop(broken, &r), nullptr);
    EXPECT_EQ(CropDibClipped(broken, &r), nullptr);
    EXPECT_EQ(CropDibInside(broken, &r), nullptr);
    EXPECT_EQ(ResampleDib(broken, 8, 8), nullptr);
    EXPECT_EQ(DibInvertBits(broken), nullptr);
    EXPECT_EQ(PaintFrameInDib(broken, &r, 0, 0), 0);
    EXPECT_EQ(ConvertDibToTrueColor(broken), nullptr);
}

TEST(DibUtilities, CreateFilledDibRowsAndPadding) {
    Owned own;
    HGLOBAL dib = own(CreateFilledDib(3, 2, 0x0000FF, 0));
    ASSERT_NE(dib, nullptr);
    auto* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
    EXPECT_EQ(h->biBitCount, 24);
    EXPECT_EQ(h->biSizeImage, 24u);
    EXPECT_EQ(h->biXPelsPerMeter, 7874);
    EXPECT_EQ(h->biYPelsPerMeter, 7874);
    const BYTE* rows = reinterpret_cast<BYTE*>(h + 1);
    // Three pixels take 9 bytes and are padded to 12, which makes biSizeImage 24 for two rows.
    // COLORREF 0x0000FF is red, stored last in each blue, green, red triple.
    const std::vector<BYTE> row = {0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0};
    EXPECT_EQ(std::vector<BYTE>(rows, rows + 12), row);
    EXPECT_EQ(std::vector<BYTE>(rows + 12, rows + 24), row);
    GlobalUnlock(dib);

    // The final argument 1 asks for 8 bits with a grey palette; the index 0x40 is the low byte of
    // the colour, and the 0xAB above it is dropped.
    HGLOBAL grey = own(CreateFilledDib(3, 2, 0x00AB40, 1));
    EXPECT_EQ(dibtest::bitCount(grey), 8);
    EXPECT_EQ(IsGrayPalette(grey), 1);
    EXPECT_EQ(at(grey, 2, 1), 0x40u);
}

TEST(DibUtilities, GrayPaletteTest) {
    Owned own;
    EXPECT_EQ(IsGrayPalette(own(make(2, 2, 8, [](int, int) { return 0; }))), 1);
    EXPECT_EQ(IsGrayPalette(own(make(2, 2, 8, [](int, int) { return 0; }, 0))), 0);    // biClrUsed 0
    EXPECT_EQ(IsGrayPalette(own(make(2, 2, 8, [](int, int) { return 0; }, 255))), 0);  // short table
    HGLOBAL tinted = own(make(2, 2, 8, [](int, int) { return 0; }));
    // Entry 9 held 9, 9, 9; one changed channel is enough to fail the test.
    reinterpret_cast<RGBQUAD*>(static_cast<BITMAPINFOHEADER*>(GlobalLock(tinted)) + 1)[9].rgbRed = 0;
    GlobalUnlock(tinted);
    EXPECT_EQ(IsGrayPalette(tinted), 0);
    EXPECT_EQ(IsGrayPalette(own(dibtest::solid24(2, 2, 0))), 0);
}

TEST(DibUtilities, SmallHelpers) {
    Owned own;
    int w = 0, h = 0;
    EXPECT_EQ(GetDibSize16(own(dibtest::solid24(7, 5, 0)), &w, &h), 1);
    EXPECT_EQ(w, 7);
    EXPECT_EQ(h, 5);
    EXPECT_EQ(GetDibSize16(nullptr, &w, &h), 0);
    EXPECT_EQ(GetDibBitCount(nullptr), -1);

    struct Fit {
        int w, h, boxW, boxH, outW, outH;
    };
    // The tighter side sets the scale, enlarging included, and the other side is rounded: 3 by 2
    // in a 4 by 4 box gives 4 wide and 2.67, so 3, high.
    for (const Fit& f : {Fit{40, 20, 10, 10, 10, 5}, Fit{20, 40, 10, 10, 5, 10}, Fit{3, 2, 4, 4, 4, 3},
                         Fit{2, 3, 4, 4, 3, 4}, Fit{10, 10, 7, 5, 5, 5}}) {
        int ow = 0, oh = 0;
        FitSizeInBox(&ow, &oh, f.w, f.h, f.boxW, f.boxH);
        EXPECT_EQ(ow, f.outW) << f.w << "x" << f.h;
        EXPECT_EQ(oh, f.outH) << f.w << "x" << f.h;
    }

    char text[] = "line-one\nline-two--";
    EXPECT_EQ(StripLineBreaksAndDashes(text), 1);
    EXPECT_STREQ(text, "lineonelinetwo");
    EXPECT_EQ(StripLineBreaksAndDashes(nullptr), 0);
}

TEST(DibUtilities, CopyAndInvert) {
    Owned own;
    HGLOBAL src = own(make(2, 1, 24, [](int x, int) { return x ? RGB(0x10, 0x20, 0x30) : RGB(0, 0, 0); }));
    HGLOBAL copy = own(COrloExtention::CopyHandle(src));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, src);
    EXPECT_EQ(dibtest::pixels(copy), dibtest::pixels(src));
    HGLOBAL inv = own(DibInvertBits(src));
    EXPECT_EQ(at(inv, 0, 0), RGB(255, 255, 255));
    EXPECT_EQ(at(inv, 1, 0), RGB(0xEF, 0xDF, 0xCF));
    EXPECT_EQ(at(src, 1, 0), RGB(0x10, 0x20, 0x30));  // the source is untouched
    EXPECT_EQ(COrloExtention::CopyHandle(nullptr), nullptr);
}

TEST(DibUtilities, ConvertToTrueColorByType) {
    Owned own;
    // Indices 0, 100 and 200 go through a 256-entry table whose entry i is the grey i, so column 2
    // becomes 200 in all three channels. The 1-bit table below holds 0 and 255.
    HGLOBAL eight = own(make(3, 2, 8, [](int x, int) { return DWORD(x * 100); }));
    HGLOBAL out = own(ConvertDibToTrueColor(eight));
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(dibtest::bitCount(out), 24);
    EXPECT_EQ(at(out, 2, 0), RGB(200, 200, 200));
    HGLOBAL one = own(make(3, 2, 1, [](int x, int) { return DWORD(x & 1); }));
    HGLOBAL out1 = own(ConvertDibToTrueColor(one));
    ASSERT_NE(out1, nullptr);
    EXPECT_EQ(at(out1, 1, 0), RGB(255, 255, 255));
    // A 24-bit source gives null, not a copy, so a caller has to go on using its own block.
    EXPECT_EQ(ConvertDibToTrueColor(own(dibtest::solid24(2, 2, 0))), nullptr);
}

TEST(DibUtilities, PaintFrameInDib) {
    Owned own;
    HGLOBAL dib = own(dibtest::solid24(6, 5, RGB(0, 0, 0)));
    // Right and bottom are exclusive, so the frame's last pixel is (5, 4) and the rectangle just
    // fits the 6 by 5 bitmap. Thickness 1 paints the border; 0 below fills the rectangle.
    RECT frame = {1, 1, 6, 5};
    EXPECT_EQ(PaintFrameInDib(dib, &frame, RGB(255, 0, 0), 1), 1);
    EXPECT_EQ(at(dib, 0, 0), RGB(0, 0, 0));
    EXPECT_EQ(at(dib, 1, 1), RGB(255, 0, 0));
    EXPECT_EQ(at(dib, 5, 4), RGB(255, 0, 0));
    EXPECT_EQ(at(dib, 3, 2), RGB(0, 0, 0));  // inside the band
    RECT filled = {0, 0, 2, 2};
    EXPECT_EQ(PaintFrameInDib(dib, &filled, RGB(0, 255, 0), 0), 1);
    EXPECT_EQ(at(dib, 1, 1), RGB(0, 255, 0));
    for (RECT bad : {RECT{0, 0, 7, 5}, RECT{-1, 0, 2, 2}, RECT{2, 2, 2, 4}}) {
        EXPECT_EQ(PaintFrameInDib(dib, &bad, 0, 0), 0);
    }
}

TEST(DibCrops, TiledCropsWrapAroundTheSource) {
    Owned own;
    HGLOBAL src = own(make(10, 10, 24, coded));
    RECT r = {5, 5, 25, 15};
    HGLOBAL tiled = own(COrloExtention::OrloTiledDibCrop(src, &r));
    // The shifted variant starts one source row lower, so its top-left pixel is coded(5, 6) where
    // the plain one has coded(5, 5). Both wrap after 10 pixels: output column 5 shows source
    // column 0.
    HGLOBAL shifted = own(TiledDibCropShifted(src, &r));
    ASSERT_NE(tiled, nullptr);
    ASSERT_NE(shifted, nullptr);
    EXPECT_EQ(dibtest::size(tiled).cx, 20);
    EXPECT_EQ(dibtest::size(tiled).cy, 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) {
            ASSERT_EQ(at(tiled, x, y), coded((5 + x) % 10, (5 + y) % 10)) << x << "," << y;
            ASSERT_EQ(at(shifted, x, y), coded((5 + x) % 10, (6 + y) % 10)) << x << "," << y;
        }
    // Negative origins tile too.
    RECT before = {-3, -1, 0, 1};
    // Wrapping is modulo the size even below zero: -3 gives column 7 and -1 gives row 9, so the
    // next row is 0.
    HGLOBAL neg = own(COrloExtention::OrloTiledDibCrop(src, &before));
    EXPECT_EQ(at(neg, 0, 0), coded(7, 9));
    EXPECT_EQ(at(neg, 2, 1), coded(9, 0));
}

TEST(DibCrops, TiledCropOfAnEmptyRectangleIsNullNeverTheSource) {
    Owned own;
    HGLOBAL src = own(make(4, 4, 24, coded));
    // Two rectangles without width, and one whose left edge lies beyond its right. A crop is a new
    // block for the caller to free, so handing back the source would get it freed twice.
    for (RECT r : {RECT{0, 0, 0, 0}, RECT{2, 2, 2, 5}, RECT{3, 1, 1, 3}}) {
        EXPECT_EQ(COrloExtention::OrloTiledDibCrop(src, &r), nullptr);
        EXPECT_EQ(TiledDibCropShifted(src, &r), nullptr);
    }
    EXPECT_EQ(COrloExtention::OrloTiledDibCrop(src, nullptr), nullptr);
}

TEST(DibCrops, TiledCropOfSubBytePixelsTilesWholeBytes) {
    Owned own;
    // 12 one-bit pixels: two bytes per row, 0xF0 0xA0.
    HGLOBAL src = own(make(12, 1, 1, [](int x, int) { return DWORD(x < 4 || x == 8 || x == 10); }));
    RECT r = {0, 0, 24, 1};
    // 24 one-bit pixels fill three bytes. The source row is two bytes, so the pattern repeats
    // every 16 pixels and not every 12.
    HGLOBAL t = own(COrloExtention::OrloTiledDibCrop(src, &r));
    ASSERT_NE(t, nullptr);
    DibView v(t);
    EXPECT_EQ(v.row(0)[0], 0xF0);
    EXPECT_EQ(v.row(0)[1], 0xA0);
    EXPECT_EQ(v.row(0)[2], 0xF0);  // the next tile starts at the next byte
}

TEST(DibCrops, CheckedCropNeedsTheWholeRectangleInside) {
    Owned own;
    HGLOBAL src = own(make(6, 4, 24, coded));
    // The last two arguments are a width and a height: columns 1 to 5 of 6 and rows 1 to 2 of 4
    // are taken. Below, 2 + 5 = 7 passes the width and 1 + 4 = 5 the height.
    HGLOBAL crop = own(CropDibChecked(src, 1, 1, 5, 2));
    ASSERT_NE(crop, nullptr);
    EXPECT_EQ(at(crop, 0, 0), coded(1, 1));  // top-down, although the library counts from the bottom
    EXPECT_EQ(at(crop, 4, 1), coded(5, 2));
    EXPECT_EQ(CropDibChecked(src, 2, 1, 5, 2), nullptr);  // one beyond the width
    EXPECT_EQ(CropDibChecked(src, 0, 1, 2, 4), nullptr);  // one beyond the height
    EXPECT_EQ(CropDibChecked(src, -1, 0, 2, 2), nullptr);
}

TEST(DibCrops, ClippedCropZeroFillsWhatLiesOutside) {
    Owned own;
    HGLOBAL src = own(make(4, 4, 24, coded));
    // Crop pixel (x, y) comes from source (x + 2, y - 1), so row 0 lies above the bitmap and
    // columns 2 and 3 lie right of it. The blue of 7 in coded keeps a copied pixel from looking
    // like zero fill.
    RECT r = {2, -1, 6, 2};
    HGLOBAL crop = own(CropDibClipped(src, &r));
    ASSERT_NE(crop, nullptr);
    EXPECT_EQ(dibtest::size(crop).cx, 4);
    EXPECT_EQ(dibtest::size(crop).cy, 3);
    EXPECT_EQ(at(crop, 0, 0), 0u);            // above the source
    EXPECT_EQ(at(crop, 0, 1), coded(2, 0));
    EXPECT_EQ(at(crop, 1, 2), coded(3, 1));
    EXPECT_EQ(at(crop, 2, 1), 0u);            // right of the source
    RECT empty = {1, 1, 1, 3};
    EXPECT_EQ(CropDibClipped(src, &empty), nullptr);
    // Below 8 bits the crop keeps its size but copies nothing.
    HGLOBAL mono = own(make(8, 2, 1, [](int, int) { return 1; }));
    // The source bits are all 1, so a 0 in the crop shows that nothing was copied.
    RECT all = {0, 0, 8, 2};
    HGLOBAL monoCrop = own(CropDibClipped(mono, &all));
    EXPECT_EQ(at(monoCrop, 3, 1), 0u);
}

TEST(DibCrops, InsideCropCountsRowsFromTheBottomAndWarnsOutside) {
    Owned own;
    // Prompts recorded by earlier tests are cleared, so that the count below means this test's
    // warning only.
    headless::clearPromptCalls();
    HGLOBAL src = own(make(6, 4, 24, coded));
    RECT r = {1, 0, 3, 2};  // the two bottom rows
    HGLOBAL crop = own(CropDibInside(src, &r));
    ASSERT_NE(crop, nullptr);
    // Rows 0 and 1 from the bottom are source rows 3 and 2 top-down, so the crop's lower row shows
    // row 3.
    EXPECT_EQ(at(crop, 0, 1), coded(1, 3));
    EXPECT_EQ(at(crop, 1, 0), coded(2, 2));
    EXPECT_TRUE(headless::promptCalls().empty());

    SetModuleMainWindow(nullptr);
    RECT outside = {1, 0, 7, 2};
    EXPECT_EQ(CropDibInside(src, &outside), nullptr);
    auto calls = headless::promptCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].text, "Crop Image outside");
    EXPECT_EQ(calls[0].caption, "Warning");
    EXPECT_EQ(calls[0].flags & MB_ICONMASK, UINT(MB_ICONWARNING));
}

TEST(DibCrops, InsideCropRepacksSubBytePixels) {
    Owned own;
    for (int bits : {1, 4}) {
        SCOPED_TRACE(bits);
        auto value = [bits](int x, int y) { return DWORD((x * 3 + y) % (1 << bits)); };
        HGLOBAL src = own(make(11, 3, bits, value));
        // Column 3 starts inside a byte at both depths, so whole bytes cannot simply be copied.
        // Rows 1 and 2 from the bottom are top-down rows 1 and 0, hence value(3 + x, y).
        RECT r = {3, 1, 10, 3};
        HGLOBAL crop = own(CropDibInside(src, &r));
        ASSERT_NE(crop, nullptr);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 7; ++x)
                EXPECT_EQ(at(crop, x, y), value(3 + x, y)) << x << "," << y;
    }
}

std::vector<std::pair<int, std::string>> g_progress;
void recordProgress(int percent, const char* text) { g_progress.emplace_back(percent, text); }

TEST(DibResample, BilinearInEighths) {
    Owned own;
    HGLOBAL src = own(make(2, 1, 24, [](int x, int) { return x ? RGB(255, 255, 255) : RGB(0, 0, 0); }));
    HGLOBAL out = own(ResampleDib(src, 4, 1));
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(at(out, 0, 0), RGB(0, 0, 0));
    // Output column x samples source position x / 2: column 1 falls at 0.5, halfway between 0 and
    // 255. Column 3 falls at 1.5, past the last pixel, and takes that pixel's value.
    EXPECT_EQ(at(out, 1, 0), RGB(128, 128, 128));
    EXPECT_EQ(at(out, 2, 0), RGB(255, 255, 255));
    EXPECT_EQ(at(out, 3, 0), RGB(255, 255, 255));
    auto* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(out));
    EXPECT_EQ(h->biSizeImage, 12u);
    EXPECT_EQ(h->biYPelsPerMeter, 2835);  // both from the horizontal resolution
    GlobalUnlock(out);
}

TEST(DibResample, GreyBilinearOtherPalettesNearest) {
    Owned own;
    HGLOBAL grey = own(make(2, 2, 8, [](int x, int) { return DWORD(x ? 200 : 0); }));
    HGLOBAL g = own(ResampleDib(grey, 4, 2));
    EXPECT_EQ(at(g, 1, 0), 100u);
    // A 16-colour table is no grey palette: nearest pixel, indices kept.
    HGLOBAL pal = own(make(2, 2, 8, [](int x, int) { return DWORD(x ? 9 : 3); }, 16));
    HGLOBAL p = own(ResampleDib(pal, 4, 2));
    // Columns 0 to 3 fall at 0, 0.5, 1 and 1.5. Halves round up and stop at the last pixel, which
    // picks 0, 1, 1 and 1. An average of indices 3 and 9 would name an unrelated colour.
    EXPECT_EQ(dibtest::pixels(p), (std::vector<std::vector<DWORD>>{{3, 9, 9, 9}, {3, 9, 9, 9}}));
    HGLOBAL four = own(make(3, 1, 4, [](int x, int) { return DWORD(x * 5); }));
    HGLOBAL f = own(ResampleDib(four, 6, 2));
    EXPECT_EQ(dibtest::pixels(f), (std::vector<std::vector<DWORD>>{{0, 5, 5, 10, 10, 10}, {0, 5, 5, 10, 10, 10}}));
    HGLOBAL mono = own(make(9, 1, 1, [](int x, int) { return DWORD(x % 2); }));
    HGLOBAL m = own(ResampleDib(mono, 3, 1));
    EXPECT_EQ(dibtest::pixels(m), (std::vector<std::vector<DWORD>>{{0, 1, 0}}));
}

TEST(DibResample, ReportsProgressAndRefusesBadArguments) {
    Owned own;
    g_progress.clear();
    SetModuleProgressHook(&recordProgress);
    HGLOBAL src = own(dibtest::solid24(4, 4, RGB(1, 2, 3)));
    // The percentage is row * 100 / 40, so rows 16 and 32 report 40 and 80.
    own(ResampleDib(src, 2, 40));
    // Left in place, the hook would also record the resampling of later tests.
    SetModuleProgressHook(nullptr);
    // Rows 0, 16 and 32, then once at the end.
    std::vector<std::pair<int, std::string>> want = {{0, "Processing"}, {40, "Processing"}, {80, "Processing"},
                                                     {100, "Processing"}};
    EXPECT_EQ(g_progress, want);
    EXPECT_EQ(ResampleDib(src, 0, 3), nullptr);
    EXPECT_EQ(ResampleDib(src, 3, -1), nullptr);
    EXPECT_EQ(ResampleDib(own(make(2, 2, 16, [](int, int) { return 0; })), 4, 4), nullptr);
}

TEST(DibResample, ResampleToFitKeepsTheAspect) {
    HGLOBAL doc = OrloDibConvertToImage(dibtest::solid24(40, 20, RGB(255, 0, 0)));
    ASSERT_NE(doc, nullptr);
    SIZE box = {10, 10};
    // 40 by 20 in a 10 by 10 box is scaled by a quarter. The result is a DIB freed with
    // GlobalFree, while the document goes to OrloImageDelete.
    HGLOBAL out = ResampleToFit(doc, &box);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(dibtest::size(out).cx, 10);
    EXPECT_EQ(dibtest::size(out).cy, 5);
    EXPECT_EQ(at(out, 4, 2), RGB(255, 0, 0));
    GlobalFree(out);
    EXPECT_EQ(ResampleToFit(doc, nullptr), nullptr);
    OrloImageDelete(doc);
}

TEST(DibRegions, OneSpanPerRowBetweenTheOuterInkedPixels) {
    Owned own;
    // Row 0: ink at 1 and 4 (gap between); row 1: none; row 2: ink at 0.
    HGLOBAL mask = own(make(6, 3, 8, [](int x, int y) {
        return DWORD((y == 0 && (x == 1 || x == 4)) || (y == 2 && x == 0) ? 255 : 0);
    }));
    HRGN rgn = COrloExtention::CreateDibRegion(mask);
    ASSERT_NE(rgn, nullptr);
    EXPECT_TRUE(PtInRegion(rgn, 1, 0));
    EXPECT_TRUE(PtInRegion(rgn, 2, 0));  // between them
    EXPECT_TRUE(PtInRegion(rgn, 4, 0));
    EXPECT_FALSE(PtInRegion(rgn, 5, 0));
    EXPECT_FALSE(PtInRegion(rgn, 1, 1));
    EXPECT_TRUE(PtInRegion(rgn, 0, 2));
    RECT box;
    GetRgnBox(rgn, &box);
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.top, 0);
    // Region boxes exclude their right and bottom edges: ink at column 4 and row 2 gives 5 and 3.
    EXPECT_EQ(box.right, 5);
    EXPECT_EQ(box.bottom, 3);
    DeleteObject(rgn);
    // A mask without ink gives null rather than an empty region, and so does a 24-bit bitmap.
    EXPECT_EQ(COrloExtention::CreateDibRegion(own(dibtest::solid8(3, 3, 0))), nullptr);
    EXPECT_EQ(COrloExtention::CreateDibRegion(own(dibtest::solid24(3, 3, RGB(255, 255, 255)))), nullptr);
}

TEST(DibShadow, SoftEdgeAroundTheMovedRectangle) {
    struct Case {
        int transparency;
        int x, y;  // top-down
        DWORD grey;
    };
    // The page shadow: rectangle (0, 0, 32, 32) of a 40 x 40 white page,
    // moved by (1, 1), rows from the top.
    const std::vector<Case> cases = {
        {0, 16, 16, 255},  // the page itself is never touched
        {0, 32, 16, 109},  // weight T[0][7] = 146: 255 * 110 / 256
        {0, 33, 16, 146},  // T[0][8] = 109
        {0, 38, 16, 252},  // T[0][13] = 3
        {0, 39, 16, 254},  // T[0][14] = 1, 8 pixels outside the moved edge
        {0, 16, 32, 109},
        {0, 32, 32, 170},  // corner: T[7][7] = 85
        {50, 32, 16, 182},  // half the strength: 73
        {101, 32, 16, 255},
    };
    // The pixel keeps (256 - weight) / 256 of its white: at the corner 255 * 171 / 256 = 170.
    // Transparency 50 halves 146 to 73, giving 255 * 183 / 256 = 182, and 101 leaves the page
    // white.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.transparency) + " at " + std::to_string(c.x) + "," + std::to_string(c.y));
        // Each case needs a fresh page, since the shadow is drawn into the bitmap itself.
        HGLOBAL page = dibtest::solid24(40, 40, RGB(255, 255, 255));
        EXPECT_EQ(DrawRectShadow(page, 0, 0, 32, 32, 1, 1, RGB(0, 0, 0), c.transparency, 1, 0), 0);
        EXPECT_EQ(at(page, c.x, c.y), RGB(c.grey, c.grey, c.grey));
        GlobalFree(page);
    }
}

TEST(DibShadow, EightBitColourAndClipping) {
    Owned own;
    // White over grey 200 can only lighten, so a shadowed pixel must exceed 200. Column 5 of
    // bottom row 3 lies in the moved rectangle but outside the unmoved one.
    HGLOBAL page = own(dibtest::solid8(20, 20, 200));
    // A rectangle at the corner: the soft edge runs off the bitmap.
    EXPECT_EQ(DrawRectShadow(page, 0, 0, 4, 4, 2, 2, RGB(255, 255, 255), 0, 0, 0), 0);
    // Rows from the bottom: the moved rectangle covers bottom rows 2..5.
    EXPECT_GT(at(page, 5, 19 - 3), 200u);
    EXPECT_EQ(at(page, 1, 19 - 1), 200u);  // inside the unmoved rectangle
    HGLOBAL untouched = own(dibtest::solid24(10, 10, RGB(9, 9, 9)));
    EXPECT_EQ(DrawRectShadow(untouched, 0, 0, 4, 4, 1, 1, 0, 0, 1, 1), 0);  // other modes draw nothing
    // The call returns 0 whether or not anything was drawn, so only the pixel can tell.
    EXPECT_EQ(at(untouched, 4, 2), RGB(9, 9, 9));
}

TEST(DibMemory, AllocationWarnsWhenMemoryRunsOut) {
    headless::clearPromptCalls();
    HGLOBAL ok = GlobalAllocOrWarn(6);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(GlobalSize(ok), 16u);
    GlobalFree(ok);
    EXPECT_TRUE(headless::promptCalls().empty());
    // A negative size cannot be met and plays the part of exhausted memory: the result is null and
    // one prompt appears.
    EXPECT_EQ(GlobalAllocOrWarn(-20), nullptr);
    auto calls = headless::promptCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].text, "There is not enough memory.");
    EXPECT_EQ(calls[0].caption, "System message");
}

TEST(DibMemory, AbortKeyNeedsTheSwitch) {
    headless::resetInputState();
    // Escape stays down from here, so the first check shows that a held key alone does not count
    // as an abort.
    headless::keyDown(VK_ESCAPE);
    EXPECT_EQ(IsAbortKeyPressed(), 0);
    SetAbortKeyEnabled(1);
    EXPECT_EQ(IsAbortKeyPressed(), 1);
    Owned own;
    EXPECT_EQ(ResampleDib(own(dibtest::solid24(2, 2, 0)), 4, 4), nullptr);  // cancelled
    // Key and switch are both reset because a held Escape would cancel resampling in later tests
    // too.
    headless::keyUp(VK_ESCAPE);
    EXPECT_EQ(IsAbortKeyPressed(), 0);
    SetAbortKeyEnabled(0);
}

}  // namespace
