/*
 * Draws photo shadows and text blocks into bitmaps held in global memory and checks where the
 * pixels changed, then checks the lookup of the running program's folder. The drawing tests make
 * blank DIBs with OrloDibNew, draw into them, read them back through pixel or grey, and release
 * them with GlobalFree. Shades are mostly compared with each other or with a threshold instead of
 * exact values, so the falloff curve and the font rendering may vary without breaking a test.
 */
#include "project_engine/DibText.h"

#include "orlo/OrloDLL.h"
#include "project_engine/ModuleFolders.h"
#include "support/Dib.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Works for 24-bit DIBs only: a pixel takes three bytes stored blue, green, red, so p[2] is the
// red value. y counts from the top row, whichever way the rows lie in memory.
COLORREF pixel(HGLOBAL dib, int x, int y) {
    DibView v(dib);
    const BYTE* p = v.rowFromTop(y) + 3 * x;
    return RGB(p[2], p[1], p[0]);
}

// For 8-bit DIBs: the result is the stored byte itself, not a colour looked up in the palette.
BYTE grey(HGLOBAL dib, int x, int y) {
    DibView v(dib);
    return v.rowFromTop(y)[x];
}

TEST(DibSoftShadow, FallsOffAroundTheRectangleOnItsSide) {
    HGLOBAL dib = OrloDibNew(60, 60, 24, 0, RGB(255, 255, 255));
    RECT photo = {20, 20, 40, 40};
    ASSERT_EQ(DibDrawPhotoShadow(dib, &photo, RGB(0, 0, 0), 100, 0), 1);
    // The photo's own pixels are left for the photo.
    EXPECT_EQ(pixel(dib, 30, 30), RGB(255, 255, 255));
    // Right of and below the photo the shadow is darkest near it, fading outwards.
    int nearRight = GetRValue(pixel(dib, 41, 30)), farRight = GetRValue(pixel(dib, 48, 30));
    // On white paper a lower red value means a darker shadow. The photo ends before column 40, so
    // 41 lies close to its edge and 48 well into the falloff.
    EXPECT_LT(nearRight, farRight);
    EXPECT_LT(GetRValue(pixel(dib, 30, 41)), GetRValue(pixel(dib, 30, 48)));
    EXPECT_EQ(pixel(dib, 53, 30), RGB(255, 255, 255));  // past the falloff
    // The shadow is offset: less of it on the left than on the right.
    EXPECT_GT(GetRValue(pixel(dib, 18, 30)), nearRight);

    // Mirrored: the heavier side is the left one.
    HGLOBAL mirrored = OrloDibNew(60, 60, 24, 0, RGB(255, 255, 255));
    ASSERT_EQ(DibDrawPhotoShadow(mirrored, &photo, RGB(0, 0, 0), 100, kShadowMirrored), 1);
    // The photo spans 20 to 40 in a DIB 60 wide, so it sits in the middle and column x mirrors to
    // 59 - x: 41 pairs with 18.
    EXPECT_EQ(pixel(mirrored, 18, 30), pixel(dib, 41, 30));
    EXPECT_EQ(pixel(mirrored, 41, 30), pixel(dib, 18, 30));
    GlobalFree(mirrored);

    // Intensity 0 changes nothing; a shadow at the edge is clipped.
    HGLOBAL plain = OrloDibNew(10, 10, 24, 0, RGB(255, 255, 255));
    // Only columns and rows 0 to 7 of this photo lie on the 10 x 10 DIB, which leaves 8 and 9 for
    // the shadow.
    RECT edge = {-5, -5, 8, 8};
    // Zero intensity still counts as success and answers 1; 0 is kept for a DIB that cannot be
    // drawn on.
    EXPECT_EQ(DibDrawPhotoShadow(plain, &edge, RGB(0, 0, 0), 0, 0), 1);
    EXPECT_EQ(pixel(plain, 9, 9), RGB(255, 255, 255));
    EXPECT_EQ(DibDrawPhotoShadow(plain, &edge, RGB(0, 0, 0), 50, 0), 1);
    EXPECT_LT(GetRValue(pixel(plain, 9, 9)), 255);
    GlobalFree(plain);
    GlobalFree(dib);
}

TEST(DibSoftShadow, GreyDibsAndRefusals) {
    HGLOBAL dib = OrloDibNew(30, 30, 8, 0, RGB(255, 255, 255));
    RECT photo = {5, 5, 15, 15};
    BYTE before = grey(dib, 16, 10);
    ASSERT_EQ(DibDrawPhotoShadow(dib, &photo, RGB(0, 0, 0), 100, 0), 1);
    EXPECT_LT(grey(dib, 16, 10), before);
    GlobalFree(dib);

    HGLOBAL mono = OrloDibNew(8, 8, 1, 0, RGB(0, 0, 0));
    // A DIB of one bit per pixel is refused with 0, the same answer as a null handle gets.
    EXPECT_EQ(DibDrawPhotoShadow(mono, &photo, 0, 100, 0), 0);
    GlobalFree(mono);
    EXPECT_EQ(DibDrawPhotoShadow(nullptr, &photo, 0, 100, 0), 0);
}

TEST(DibTextBlock, PlacesTheTextByTheAlignmentBits) {
    LOGFONTA font = {};
    // A negative height asks GDI for the character height, without the internal leading.
    font.lfHeight = -16;
    std::strcpy(font.lfFaceName, "Arial");
    struct Case {
        int align;
        bool inLeftHalf, inTopHalf;
    } cases[] = {
        {kTextAlignLeft | kTextAlignTop, true, true},
        {kTextAlignRight | kTextAlignBottom, false, false},
        {kTextAlignLeft | kTextAlignBottom, true, false},
    };
    // A new DIB for each case keeps the ink of one alignment out of the next one's measurement.
    for (const Case& c : cases) {
        HGLOBAL dib = OrloDibNew(200, 100, 24, 0, RGB(255, 255, 255));
        TextBlockStyle style;
        GetDefaultTextStyle(&style);
        style.format = c.align;
        style.hMargin = style.vMargin = 2;
        ASSERT_EQ(DibDrawTextBlock(dib, "Wide", &font, &style), dib);
        // Where the dark pixels went.
        int minX = 200, minY = 100, maxX = -1, maxY = -1;
        // The extremes start inverted, so a DIB without ink leaves maxX at -1 and stops at the
        // assertion below instead of passing as left-aligned.
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 200; ++x)
                if (GetRValue(pixel(dib, x, y)) < 128) {
                    minX = std::min(minX, x), maxX = std::max(maxX, x);
                    minY = std::min(minY, y), maxY = std::max(maxY, y);
                }
        ASSERT_GE(maxX, 0) << c.align;
        EXPECT_EQ(maxX < 100, c.inLeftHalf) << c.align;
        EXPECT_EQ(maxY < 50, c.inTopHalf) << c.align;
        GlobalFree(dib);
    }
}

TEST(DibTextBlock, TheOnePixelFlagMovesTheTextRightAndDown) {
    LOGFONTA font = {};
    font.lfHeight = -16;
    std::strcpy(font.lfFaceName, "Arial");
    // Returns the top left corner of the ink. If nothing were drawn, both runs would give (80, 40)
    // and the plus-one checks would fail.
    auto inkCorner = [&](int onePixel) {
        HGLOBAL dib = OrloDibNew(80, 40, 24, 0, RGB(255, 255, 255));
        DibDrawTextBlock(dib, "Hi", &font, nullptr, onePixel);
        POINT corner = {80, 40};
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 80; ++x)
                if (GetRValue(pixel(dib, x, y)) < 128) {
                    corner.x = std::min<LONG>(corner.x, x);
                    corner.y = std::min<LONG>(corner.y, y);
                }
        GlobalFree(dib);
        return corner;
    };
    const POINT plain = inkCorner(0), moved = inkCorner(1);
    EXPECT_EQ(moved.x, plain.x + 1);
    EXPECT_EQ(moved.y, plain.y + 1);
}

TEST(DibTextBlock, DefaultsNullsAndTextLargerThanTheDib) {
    TextBlockStyle style;
    GetDefaultTextStyle(&style);
    EXPECT_EQ(style.colour, 0u);
    EXPECT_EQ(style.format, 13);
    EXPECT_EQ(style.reserved[0], -1);
    EXPECT_EQ(style.reserved[3], 0x404040);
    EXPECT_EQ(style.wrapWidth, -1);
    EXPECT_EQ(style.adjust, 0);

    LOGFONTA font = {};
    font.lfHeight = -40;
    std::strcpy(font.lfFaceName, "Arial");
    EXPECT_EQ(DibDrawTextBlock(nullptr, "x", &font, nullptr), nullptr);
    // Centred in both directions and wider and taller than the DIB: the middle
    // of the text lands inside, nothing is written outside the block.
    HGLOBAL small = OrloDibNew(12, 12, 24, 0, RGB(255, 255, 255));
    style.format = kTextAlignCentre | kTextAlignMiddle;
    EXPECT_EQ(DibDrawTextBlock(small, "WWWWWWWW", &font, &style), small);
    bool dark = false;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
            dark = dark || GetRValue(pixel(small, x, y)) < 128;
    EXPECT_TRUE(dark);
    GlobalFree(small);
}

TEST(ProgramDir, IsTheRunningProgramsFolder) {
    char program[MAX_PATH];
    GetModuleFileNameA(nullptr, program, MAX_PATH);
    *(std::strrchr(program, '\\') + 1) = '\0';
    // The expected path was cut just after its last backslash, so GetProgramDir has to return the
    // folder with that backslash kept.
    char folder[MAX_PATH];
    ASSERT_EQ(GetProgramDir(folder), 1);
    EXPECT_STREQ(folder, program);
    EXPECT_EQ(GetProgramDir(nullptr), 0);
}

}  // namespace
