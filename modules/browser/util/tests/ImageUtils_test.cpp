/*
 * Checks the bitmap helpers with small DIBs from OrloDibNew and with memory device contexts read
 * back pixel by pixel. The sizing test is plain arithmetic over a table, while the others own
 * global memory blocks and GDI objects that they free themselves. The two drawing tests select a
 * fresh bitmap into a memory DC, call the helper, compare GetPixel with the expected colours and
 * put the old bitmap back at the end.
 */
#include "util/ImageUtils.h"

#include "orlo/OrloDLL.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace browser;

// The tighter side fills the box and the other is scaled and rounded up: 639x481 in 100x100 gives
// 481 * 100 / 639 = 75.3, so 76. Rounding up also keeps a thin picture visible, as 1000x3 gives
// 0.36 and so 1. Small pictures are enlarged: 10x10 becomes 120x120.
TEST(ImageUtils, FitSizeKeepingAspectRoundsUp) {
    struct Case {
        int width, height, boxWidth, boxHeight;
        int outWidth, outHeight;
    } cases[] = {
        {400, 300, 120, 120, 120, 90},  {300, 400, 120, 120, 90, 120},  {100, 100, 120, 90, 90, 90},
        {1000, 3, 120, 120, 120, 1},    {3, 1000, 120, 120, 1, 120},    {640, 480, 100, 100, 100, 75},
        {641, 480, 100, 100, 100, 75},  {639, 481, 100, 100, 100, 76},  {10, 10, 120, 120, 120, 120},
    };
    for (const Case& c : cases) {
        // Starting at -1 makes an output that was never written show up as a mismatch.
        int w = -1, h = -1;
        FitSizeKeepingAspect(&w, &h, c.width, c.height, c.boxWidth, c.boxHeight);
        EXPECT_EQ(w, c.outWidth) << c.width << "x" << c.height;
        EXPECT_EQ(h, c.outHeight) << c.width << "x" << c.height;
    }
}

TEST(ImageUtils, ConvertDibToTrueColorTakesOnlyTheSmallerDepths) {
    for (int bits : {1, 4, 8, 16}) {
        HGLOBAL dib = OrloDibNew(5, 3, bits, 0, RGB(0, 0, 0));
        ASSERT_NE(dib, nullptr) << bits;
        HGLOBAL converted = ConvertDibToTrueColor(dib);
        ASSERT_NE(converted, nullptr) << bits;
        EXPECT_EQ(OrloDibGetType(converted), ORLO_DIB_TRUECOLOR24) << bits;
        int w = 0, h = 0;
        OrloDibGetSize(converted, &w, &h);
        EXPECT_EQ(w, 5);
        EXPECT_EQ(h, 3);
        // The conversion hands back a new block and leaves the source alone, so both are freed.
        GlobalFree(converted);
        GlobalFree(dib);
    }
    HGLOBAL trueColor = OrloDibNew(5, 3, 24, 0, RGB(1, 2, 3));
    EXPECT_EQ(ConvertDibToTrueColor(trueColor), nullptr);
    GlobalFree(trueColor);
    EXPECT_EQ(ConvertDibToTrueColor(nullptr), nullptr);
}

TEST(ImageUtils, BlendImagePairAtOriginMixesByTheMask) {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // The bitmap is made from the screen DC because a new memory DC holds a monochrome bitmap, and
    // one compatible with that could not show colours.
    HBITMAP target = CreateCompatibleBitmap(screen, 4, 4);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, target);
    RECT all = {0, 0, 4, 4};
    HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
    FillRect(dc, &all, black);
    DeleteObject(black);

    HGLOBAL image = OrloDibNew(2, 2, 24, 0, RGB(200, 100, 40));
    HGLOBAL mask = OrloDibNew(2, 2, 8, 0, RGB(255, 255, 255));
    ASSERT_EQ(BlendImagePairAtOrigin(dc, image, mask), 1);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(200, 100, 40));  // 255 counts as a full 256
    EXPECT_EQ(GetPixel(dc, 1, 1), RGB(200, 100, 40));
    EXPECT_EQ(GetPixel(dc, 2, 2), RGB(0, 0, 0));       // outside the pair

    // Wrong depths and missing blocks are refused.
    EXPECT_EQ(BlendImagePairAtOrigin(dc, mask, image), 0);
    EXPECT_EQ(BlendImagePairAtOrigin(dc, image, nullptr), 0);
    GlobalFree(image);
    GlobalFree(mask);
    // GDI does not delete a bitmap that is still selected into a DC, so the old one goes back
    // first.
    SelectObject(dc, old);
    DeleteObject(target);
    DeleteDC(dc);
}

TEST(ImageUtils, PaintProcessedDibShowsAShadowedCopy) {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP target = CreateCompatibleBitmap(screen, 40, 40);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, target);
    HGLOBAL dib = OrloDibNew(40, 40, 24, 0, RGB(255, 255, 255));
    RECT photo = {10, 10, 25, 25};
    ASSERT_EQ(PaintProcessedDib(dc, dib, &photo, RGB(0, 0, 0), 100, 0), 1);
    // A RECT excludes its right and bottom edge, so the photo covers 10 to 24 and (26, 18) lies
    // just to the right of it.
    EXPECT_EQ(GetPixel(dc, 15, 15), RGB(255, 255, 255));          // the photo's place
    EXPECT_LT(GetRValue(GetPixel(dc, 26, 18)), 255);              // its shadow
    EXPECT_EQ(GetPixel(dc, 38, 38), RGB(255, 255, 255));          // beyond it
    // The DIB itself is left as it was.
    HGLOBAL copy = OrloDibDuplicate(dib);
    EXPECT_EQ(PaintProcessedDib(dc, nullptr, &photo, 0, 100, 0), 0);
    EXPECT_EQ(GlobalSize(copy), GlobalSize(dib));
    EXPECT_EQ(std::memcmp(GlobalLock(copy), GlobalLock(dib), GlobalSize(dib)), 0);
    GlobalUnlock(copy);
    GlobalUnlock(dib);
    GlobalFree(copy);
    GlobalFree(dib);
    SelectObject(dc, old);
    DeleteObject(target);
    DeleteDC(dc);
}

}  // namespace
