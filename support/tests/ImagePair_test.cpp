/*
 * Checks nine-slice resizing, blending of image-and-mask pairs and text drawing on small
 * global-memory bitmaps. Sources coloured by their own coordinates let a test read from a target
 * pixel which source pixel landed there; solid fills serve where blend arithmetic matters. Pixels
 * are read top-down, while several routines place rows from the bottom, so equal margins can give
 * different row and column lists. Pairs made by NewImagePair or ResizeImagePair are released with
 * FreeImagePair; other global bitmaps go through an Owned local.
 */
#include "support/ImagePair.h"

#include "DibTest.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using dibtest::at;
using dibtest::make;
using dibtest::Owned;

// Source pixel (x, y) coded in the colour: red x, green y.
DWORD coded(int x, int y) { return RGB(x, y, 7); }
// The coordinate sits in one byte, so coded sources must stay within 256 pixels a side; larger
// coordinates would wrap and look valid.
int codedX(DWORD c) { return GetRValue(c); }
int codedY(DWORD c) { return GetGValue(c); }

// Source columns and rows (top-down) of every target column and row.
std::vector<int> columnsOf(HGLOBAL dib, int y) {
    std::vector<int> out;
    for (int x = 0; x < dibtest::size(dib).cx; ++x)
        out.push_back(codedX(at(dib, x, y)));
    return out;
}
std::vector<int> rowsOf(HGLOBAL dib, int x) {
    std::vector<int> out;
    for (int y = 0; y < dibtest::size(dib).cy; ++y)
        out.push_back(codedY(at(dib, x, y)));
    return out;
}

// A negative lfHeight asks GDI for a character height of 14 units, not a cell height.
LOGFONTA testFont() {
    LOGFONTA f = {};
    f.lfHeight = -14;
    f.lfWeight = FW_NORMAL;
    std::strcpy(f.lfFaceName, "Arial");
    return f;
}

TEST(NineSlice, ResizeKeepsBordersAndSpreadsTheMiddle) {
    Owned own;
    HGLOBAL src = own(make(10, 10, 24, coded));
    SIZE size = {16, 16};
    // Source columns 3 to 6 must fill the 10 middle target columns. Cutting at i * 10 / 4, rounded
    // down, gives 0, 2, 5, 7, 10, hence runs of 2, 3, 2 and 3.
    const int margins[4] = {3, 3, 3, 3};
    HGLOBAL out = own(ResizeDibKeepBorders(src, &size, margins));
    ASSERT_NE(out, nullptr);
    // Middle ranges [3, 5), [5, 8), [8, 10), [10, 13).
    const std::vector<int> want = {0, 1, 2, 3, 3, 4, 4, 4, 5, 5, 6, 6, 6, 7, 8, 9};
    EXPECT_EQ(columnsOf(out, 0), want);
    // Rows walk from the bottom, so their ranges run the other way.
    const std::vector<int> wantRows = {0, 1, 2, 3, 3, 3, 4, 4, 5, 5, 5, 6, 6, 7, 8, 9};
    EXPECT_EQ(rowsOf(out, 0), wantRows);
    auto* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(out));
    EXPECT_EQ(h->biSizeImage, 16u * 48);
    GlobalUnlock(out);
}

TEST(NineSlice, RowBandsFaceOppositeWaysInResizeAndRender) {
    Owned own;
    HGLOBAL src = own(make(10, 10, 24, coded));
    HGLOBAL mask = own(dibtest::solid8(10, 10, 255));
    // Entries 1 and 3 are the row bands. The three middle rows fill 16 - 7 = 9 target rows, three
    // copies each.
    const int margins[4] = {0, 2, 0, 5};
    SIZE size = {10, 16};
    HGLOBAL resized = own(ResizeDibKeepBorders(src, &size, margins));
    // Two rows kept at the bottom, five at the top.
    EXPECT_EQ(rowsOf(resized, 0), (std::vector<int>{0, 1, 2, 3, 4, 5, 5, 5, 6, 6, 6, 7, 7, 7, 8, 9}));
    HGLOBAL bg = own(dibtest::solid24(10, 16, 0));
    RECT rect = {0, 0, 10, 16};
    // Entry 1 counts from the top here, so source rows 2 to 4 are stretched, where the resize
    // stretched 5 to 7. The full mask lets the source coordinates through unblended.
    HGLOBAL rendered = own(RenderResampleHMask(bg, src, mask, &rect, margins));
    // Two rows kept at the top, five at the bottom.
    EXPECT_EQ(rowsOf(rendered, 0), (std::vector<int>{0, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 6, 7, 8, 9}));
}

TEST(NineSlice, BandsWiderThanTheTargetShrinkToFit) {
    Owned own;
    HGLOBAL src = own(make(10, 10, 24, coded));
    HGLOBAL mask = own(dibtest::solid8(10, 10, 255));
    // Two bands of 6 do not fit into 4 or 3 pixels. The first gets half, rounded down, and the
    // second the rest: 4 splits into 2 and 2, 3 into 1 and 2, and no middle remains.
    const int margins[4] = {6, 6, 6, 6};
    SIZE size = {4, 3};
    HGLOBAL out = own(ResizeDibKeepBorders(src, &size, margins));
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(columnsOf(out, 0), (std::vector<int>{0, 1, 8, 9}));
    // Rows from the bottom: one row of the bottom band, two of the top band.
    EXPECT_EQ(rowsOf(out, 0), (std::vector<int>{0, 1, 9}));

    HGLOBAL bg = own(dibtest::solid24(20, 20, 0));
    // The area is 3 x 2 and the result has that size, so it is read from (0, 0), not from (2, 2).
    RECT small = {2, 2, 5, 4};
    HGLOBAL rendered = own(RenderResampleHMask(bg, src, mask, &small, margins));
    ASSERT_NE(rendered, nullptr);
    EXPECT_EQ(columnsOf(rendered, 0), (std::vector<int>{0, 8, 9}));
    EXPECT_EQ(rowsOf(rendered, 0), (std::vector<int>{0, 9}));
    // A source smaller than its own bands still maps inside itself.
    const int huge[4] = {50, 50, 50, 50};
    SIZE big = {12, 12};
    HGLOBAL grown = own(ResizeDibKeepBorders(src, &big, huge));
    ASSERT_NE(grown, nullptr);
    for (int c : columnsOf(grown, 0))
        EXPECT_LT(c, 10);
}

TEST(NineSlice, ResizeRefusesWhatItCannotCopy) {
    Owned own;
    const int margins[4] = {1, 1, 1, 1};
    SIZE zero = {0, 4}, ok = {4, 4};
    EXPECT_EQ(ResizeDibKeepBorders(own(dibtest::solid24(3, 3, 0)), &zero, margins), nullptr);
    EXPECT_EQ(ResizeDibKeepBorders(own(make(8, 2, 4, [](int, int) { return 1; })), &ok, margins), nullptr);
    EXPECT_EQ(ResizeDibKeepBorders(nullptr, &ok, margins), nullptr);
}

TEST(NineSlice, BlendIntoDestinationClipsAtItsEdges) {
    Owned own;
    HGLOBAL image = own(make(4, 4, 24, coded));
    HGLOBAL mask = own(dibtest::solid8(4, 4, 255));
    HGLOBAL dst = own(dibtest::solid24(5, 5, RGB(200, 200, 200)));
    const int margins[4] = {1, 1, 1, 1};
    // A 10 x 10 stretch whose top-left two rows and columns lie outside.
    RECT rect = {-2, -2, 8, 8};
    EXPECT_EQ(COrloExtention::ConvertByResampleHMask2(dst, image, mask, &rect, margins), dst);
    // Columns of the stretch: 0 | 1 x4 | 2 x4 | 3; rows alike.
    EXPECT_EQ(at(dst, 0, 0), coded(1, 1));
    EXPECT_EQ(at(dst, 2, 2), coded(1, 1));
    EXPECT_EQ(at(dst, 3, 3), coded(2, 2));
    EXPECT_EQ(at(dst, 4, 0), coded(2, 1));

    // One pixel of width cannot hold two one-pixel borders. This call then returns null, where the
    // resize and render calls shrink the bands.
    RECT tooSmall = {0, 0, 1, 5};
    EXPECT_EQ(COrloExtention::ConvertByResampleHMask2(dst, image, mask, &tooSmall, margins), nullptr);
    EXPECT_EQ(COrloExtention::ConvertByResampleHMask2(dst, mask, mask, &rect, margins), nullptr);
    // The pair only borrows handles that went through own, so it must not go to FreeImagePair.
    ImagePair pair{image, mask};
    RECT inside = {0, 0, 5, 5};
    EXPECT_EQ(ConvertImagePairByResampleHMask(dst, &pair, &inside, margins), dst);
    EXPECT_EQ(ConvertImagePairByResampleHMask(dst, nullptr, &inside, margins), nullptr);
}

TEST(PairCompositing, PairOnPairCoverage) {
    struct Case {
        const char* what;
        BYTE srcMask, dstMask;
        BYTE wantMask;
        COLORREF wantColour;
    };
    const COLORREF src = RGB(200, 100, 0), dst = RGB(0, 100, 200);
    // The masks fit s + d - s * d / 256: 64 over 128 gives 64 + 128 - 32 = 160. The source then
    // weighs 64 / 160 = 0.4, so red is 200 * 0.4 = 80 and blue 200 * 0.6 = 120. A target with mask
    // 0 must add nothing of its colour.
    const std::vector<Case> cases = {
        {"opaque source", 255, 0, 255, src},
        {"half source over nothing", 128, 0, 128, src},
        {"half source over opaque", 128, 255, 255, RGB(100, 100, 100)},
        {"nothing over half", 0, 128, 128, dst},
        {"quarter over half", 64, 128, 160, RGB(80, 100, 120)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Owned own;
        ImagePair d{own(dibtest::solid24(3, 3, dst)), own(dibtest::solid8(3, 3, c.dstMask))};
        ImagePair s{own(dibtest::solid24(3, 3, src)), own(dibtest::solid8(3, 3, c.srcMask))};
        RECT r = {1, 1, 3, 3};
        EXPECT_EQ(PaintImagePairOnPair(&d, &s, &r), 1);
        EXPECT_EQ(at(d.mask, 2, 2), c.wantMask);
        EXPECT_EQ(at(d.image, 2, 2), c.wantColour);
        EXPECT_EQ(at(d.mask, 0, 0), c.dstMask);  // outside the rectangle
    }
}

TEST(PairCompositing, PairOnPairPlacesAtTheClippedCornerAndRefusesMismatches) {
    Owned own;
    ImagePair d{own(dibtest::solid24(4, 4, 0)), own(dibtest::solid8(4, 4, 0))};
    ImagePair s{own(make(3, 3, 24, coded)), own(dibtest::solid8(3, 3, 255))};
    RECT r = {-1, 2, 9, 9};  // clipped to (0, 2, 4, 4)
    EXPECT_EQ(PaintImagePairOnPair(&d, &s, &r), 1);
    // The source starts at the clipped corner, so its column 0 is kept although the rectangle
    // began at -1. Blue 7 in the coded colour tells source (0, 0) from the black target.
    EXPECT_EQ(at(d.image, 0, 2), coded(0, 0));
    EXPECT_EQ(at(d.image, 2, 3), coded(2, 1));
    EXPECT_EQ(at(d.mask, 3, 3), 0u);  // past the source's width
    EXPECT_EQ(at(d.mask, 0, 1), 0u);

    // The image is 3 x 2 but the mask 3 x 3; a pair whose halves differ in size is refused.
    ImagePair odd{own(dibtest::solid24(3, 2, 0)), own(dibtest::solid8(3, 3, 255))};
    EXPECT_EQ(PaintImagePairOnPair(&d, &odd, &r), 0);
    ImagePair wrongDepth{own(dibtest::solid8(3, 3, 0)), own(dibtest::solid8(3, 3, 255))};
    EXPECT_EQ(PaintImagePairOnPair(&d, &wrongDepth, &r), 0);
    EXPECT_EQ(PaintImagePairOnPair(nullptr, &s, &r), 0);
}

TEST(PairCompositing, HollowMaskBlendsAtTheCornerClipped) {
    Owned own;
    HGLOBAL dst = own(dibtest::solid24(4, 4, RGB(0, 0, 0)));
    HGLOBAL image = own(dibtest::solid24(3, 2, RGB(200, 100, 50)));
    HGLOBAL mask = own(make(3, 2, 8, [](int x, int) { return DWORD(x == 0 ? 255 : x == 1 ? 128 : 0); }));
    // Unlike in PaintImagePairOnPair, a negative x shifts the pair, so its column 0 falls off.
    // Half cover over black gives red 200 * 128 / 256 = 100.
    EXPECT_EQ(COrloExtention::ConvertByHollowMask2(dst, image, mask, -1, 3), dst);
    // Pair column 1 lands on dst column 0, row 3; the pair's second row is clipped.
    EXPECT_EQ(at(dst, 0, 3), RGB(100, 50, 25));
    EXPECT_EQ(at(dst, 1, 3), RGB(0, 0, 0));
    EXPECT_EQ(at(dst, 0, 2), RGB(0, 0, 0));
    ImagePair pair{image, mask};
    EXPECT_EQ(COrloExtention::ConvertByHollowMask(dst, &pair, 0, 0), dst);
    // Full cover must give the source exactly; scaling 200 by 255 / 256 would yield 199.
    EXPECT_EQ(at(dst, 0, 0), RGB(200, 100, 50));
    EXPECT_EQ(COrloExtention::ConvertByHollowMask2(mask, image, mask, 0, 0), nullptr);
}

TEST(PairCompositing, TransparentCopyAnchorsThePairBottomLeft) {
    Owned own;
    HGLOBAL dst = own(make(6, 6, 24, coded));
    HGLOBAL image = own(dibtest::solid24(2, 2, RGB(255, 255, 255)));
    HGLOBAL mask = own(dibtest::solid8(2, 2, 255));
    // Pixel (x, y) of the 4 x 3 copy is (x + 1, y + 1) of dst. The 2 x 2 pair covers copy rows 1
    // and 2, columns 0 and 1, so (2, 2) still shows the background.
    RECT r = {1, 1, 5, 4};
    HGLOBAL out = own(COrloExtention::MakeTransparentDibEx2(dst, image, mask, &r));
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(dibtest::size(out).cx, 4);
    EXPECT_EQ(dibtest::size(out).cy, 3);
    EXPECT_EQ(at(out, 0, 0), coded(1, 1));
    EXPECT_EQ(at(out, 0, 1), RGB(255, 255, 255));
    EXPECT_EQ(at(out, 1, 2), RGB(255, 255, 255));
    EXPECT_EQ(at(out, 2, 2), coded(3, 3));
    EXPECT_EQ(at(dst, 1, 2), coded(1, 2));  // dst itself is left alone
    // The right edge 7 passes the width of 6; such a rectangle is refused, not clipped.
    RECT outside = {3, 3, 7, 5};
    EXPECT_EQ(COrloExtention::MakeTransparentDibEx2(dst, image, mask, &outside), nullptr);
    ImagePair pair{image, mask};
    HGLOBAL whole = own(COrloExtention::MakeTransparentDibEx(dst, &pair, nullptr));
    EXPECT_EQ(at(whole, 0, 4), RGB(255, 255, 255));
    EXPECT_EQ(at(whole, 0, 3), coded(0, 3));
}

TEST(PairCompositing, PaintDibOnDibFromTheBottomLeftClipped) {
    Owned own;
    HGLOBAL dst = own(dibtest::solid24(5, 5, 0));
    HGLOBAL src = own(make(2, 2, 24, coded));
    // Bottom is exclusive, so source row 1 lands on target row 0 and source row 0 falls above the
    // edge. Left 4 leaves room for one column, so a single pixel is painted.
    RECT r = {4, 0, 0, 1};  // only left and bottom count
    EXPECT_EQ(COrloExtention::PaintDibOnDib(dst, src, &r), dst);
    EXPECT_EQ(at(dst, 4, 0), coded(0, 1));
    EXPECT_EQ(at(dst, 3, 0), 0u);
    EXPECT_EQ(at(dst, 4, 1), 0u);
    RECT mid = {1, 0, 0, 4};
    COrloExtention::PaintDibOnDib(dst, src, &mid);
    EXPECT_EQ(at(dst, 1, 2), coded(0, 0));
    EXPECT_EQ(at(dst, 2, 3), coded(1, 1));
    EXPECT_EQ(COrloExtention::PaintDibOnDib(dst, own(dibtest::solid8(2, 2, 0)), &mid), nullptr);
}

TEST(PairCompositing, ColourThroughMask) {
    struct Case {
        BYTE mask;
        int opacity;
        BYTE want;  // red channel over black, colour red 255
    };
    // The results fit a cover of mask * opacity / 255, with opacity held to 255, then 255 * cover
    // / 256, both rounded down. Mask and opacity 128 give cover 64 and red 63; opacity 300 gives
    // cover 255 and red 254.
    for (const Case& c : {Case{128, 255, 127}, Case{128, 128, 63}, Case{255, 300, 254}, Case{0, 255, 0},
                          Case{255, 0, 0}}) {
        SCOPED_TRACE(std::to_string(c.mask) + " / " + std::to_string(c.opacity));
        Owned own;
        HGLOBAL dst = own(dibtest::solid24(3, 3, 0));
        HGLOBAL mask = own(dibtest::solid8(2, 2, c.mask));
        EXPECT_EQ(BlendColorThroughMask(dst, RGB(255, 0, 0), mask, 1, 1, c.opacity), 1);
        EXPECT_EQ(at(dst, 2, 2), RGB(c.want, 0, 0));
        EXPECT_EQ(at(dst, 0, 0), 0u);
    }
}

TEST(PairCompositing, BlendOntoADeviceAtTheShiftedPlace) {
    Owned own;
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = 40;
    bi.bmiHeader.biHeight = 40;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bmp, nullptr);
    // A new memory DC holds a one-pixel monochrome bitmap, so nothing could be drawn at (18, 18)
    // before this.
    HGDIOBJ old = SelectObject(dc, bmp);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            SetPixel(dc, x, y, RGB(x, y, 100));
    HGLOBAL image = own(dibtest::solid24(2, 2, RGB(255, 255, 255)));
    HGLOBAL mask = own(make(2, 2, 8, [](int x, int y) { return DWORD(x == 0 ? 255 : y == 0 ? 128 : 0); }));
    POINT origin = {18, 18};
    EXPECT_EQ(BlendImagePairToDC(dc, image, mask, &origin), 1);
    EXPECT_EQ(GetPixel(dc, 18, 18), RGB(255, 255, 255));
    // Mask 128 weighs image and background equally: red is (32640 + 2432) / 256 = 137, with the
    // fraction dropped for green and blue.
    EXPECT_EQ(GetPixel(dc, 19, 18), RGB((255 * 128 + 19 * 128) / 256, (255 * 128 + 18 * 128) / 256,
                                        (255 * 128 + 100 * 128) / 256));
    EXPECT_EQ(GetPixel(dc, 19, 19), RGB(19, 19, 100));  // mask 0: untouched
    EXPECT_EQ(GetPixel(dc, 17, 17), RGB(17, 17, 100));
    EXPECT_EQ(BlendImagePairToDC(dc, mask, mask, &origin), 0);
    // The bitmap has to leave the DC first, since GDI does not delete one that is still selected.
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
}

TEST(PairBasics, NewFreeSizeAndResize) {
    ImagePair p;
    EXPECT_EQ(NewImagePair(&p, 5, 3), 1);
    EXPECT_EQ(at(p.image, 4, 2), RGB(255, 255, 255));
    EXPECT_EQ(at(p.mask, 4, 2), 0u);
    int w = 0, h = 0;
    GetSkinImageSize(&p, &w, &h);
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 3);
    ImagePair big;
    SIZE size = {9, 7};
    const int margins[4] = {1, 1, 1, 1};
    EXPECT_EQ(ResizeImagePair(&big, &p, &size, margins), 1);
    GetSkinImageSize(&big, &w, &h);
    EXPECT_EQ(w, 9);
    EXPECT_EQ(h, 7);
    // The resized pair has handles of its own, so both pairs are freed.
    FreeImagePair(&big);
    FreeImagePair(&p);
    EXPECT_EQ(p.image, nullptr);
    EXPECT_EQ(p.mask, nullptr);
    EXPECT_EQ(NewImagePair(nullptr, 2, 2), 0);
}

TEST(TextOnBitmaps, PlacementInABox) {
    struct Case {
        int format, margin, vmargin, adjust;
        POINT want;
    };
    // A 40 x 10 text in a 100 x 20 box.
    for (const Case& c : {Case{15, 0, 0, 4, {30, 7}}, Case{5, 3, 2, 4, {3, 4}}, Case{10, 3, 2, 0, {57, 8}},
                          Case{13, 6, 0, 0, {6, 5}}, Case{0, 5, 5, 5, {0, 0}}}) {
        SCOPED_TRACE(c.format);
        TextParam p;
        SetDefaultTextParam(&p);
        p.format = c.format;
        p.hMargin = c.margin;
        p.vMargin = c.vmargin;
        p.adjust = c.adjust;
        POINT at = PlaceTextInBox(100, 20, 40, 10, &p);
        EXPECT_EQ(at.x, c.want.x);
        EXPECT_EQ(at.y, c.want.y);
    }
    TextParam d;
    SetDefaultTextParam(&d);
    EXPECT_EQ(d.format, 13);
    EXPECT_EQ(d.wrapWidth, -1);
    EXPECT_EQ(d.colour, 0u);
    EXPECT_EQ(d.reserved[3], 0x404040);
}

TEST(TextOnBitmaps, MeasuredSizes) {
    LOGFONTA f = testFont();
    // Starting at -1 shows that an empty string writes zeros instead of leaving the outputs alone.
    int w = -1, h = -1;
    EXPECT_EQ(COrloExtention::GetStringSize("", &f, &w, &h, -1), 0);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(COrloExtention::GetStringSize(nullptr, &f, &w, &h, -1), 0);
    int oneW = 0, oneH = 0;
    EXPECT_GT(COrloExtention::GetStringSize("Apply", &f, &oneW, &oneH, -1), 0);
    EXPECT_GT(oneW, 0);
    EXPECT_EQ(MeasureTextWidth("Apply", &f), oneW);
    EXPECT_GT(MeasureTextWidth("Apply Apply", &f), oneW);
    int wrapW = 0, wrapH = 0;
    // The limit holds one word but not two, so the text must wrap. Measured sizes serve as the
    // yardstick because pixel widths depend on the installed fonts.
    COrloExtention::GetStringSize("Apply Apply Apply", &f, &wrapW, &wrapH, oneW + 4);
    EXPECT_GT(wrapH, oneH);
    EXPECT_LE(wrapW, oneW + 4);
}

TEST(TextOnBitmaps, TextOnAPairStaysInsideItsPlace) {
    ImagePair pair;
    ASSERT_EQ(NewImagePair(&pair, 100, 30), 1);
    LOGFONTA f = testFont();
    TextParam p;
    SetDefaultTextParam(&p);
    p.colour = RGB(255, 0, 0);
    p.format = 15;
    // The new pair's mask is 0, so a nonzero mask pixel is ink, and it must lie in the right half.
    RECT rect = {50, 0, 100, 30};
    EXPECT_EQ(DrawTextOnImagePair(&pair, "Hi", &f, &rect, &p), 1);
    int inked = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 100; ++x) {
            DWORD m = at(pair.mask, x, y);
            if (!m)
                continue;
            ++inked;
            EXPECT_GE(x, 50);
            if (m == 255) {
                EXPECT_EQ(at(pair.image, x, y), RGB(255, 0, 0));
            }
        }
    // Without this minimum, a call that drew nothing would pass the loop.
    EXPECT_GT(inked, 10);
    EXPECT_EQ(DrawTextOnImagePair(nullptr, "Hi", &f, &rect, &p), 0);
    FreeImagePair(&pair);
}

TEST(TextOnBitmaps, TextInARectangleOfADib) {
    Owned own;
    LOGFONTA f = testFont();
    HGLOBAL dib = own(dibtest::solid24(80, 40, RGB(255, 255, 255)));
    RECT rect = {10, 5, 70, 35};
    EXPECT_EQ(DrawTextInDibRect(dib, "Wg", &rect, &f, nullptr), dib);
    int dark = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 80; ++x) {
            bool inside = x >= 10 && x < 70 && y >= 5 && y < 35;
            // On a pure white background a pixel of another colour is ink, softened edges
            // included.
            if (at(dib, x, y) != RGB(255, 255, 255)) {
                ++dark;
                EXPECT_TRUE(inside) << x << "," << y;
            }
        }
    EXPECT_GT(dark, 10);
    HGLOBAL whole = own(dibtest::solid24(60, 30, RGB(255, 255, 255)));
    EXPECT_EQ(DrawTextOnDib(whole, "Wg", &f, nullptr), whole);
    // An untouched bitmap of the same size and colour is the reference, so a difference means that
    // text was drawn.
    EXPECT_NE(dibtest::pixels(whole), dibtest::pixels(own(dibtest::solid24(60, 30, RGB(255, 255, 255)))));
}

}  // namespace
