// Text through the flat calls: families resolved as GDI resolves faces, widths as GDI
// measures them, alignment in the layout rectangle, line breaks and the rendering hints.
#include "gdiplus/Gdiplus.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Gdiplus;

namespace {

// Gives each test a white 400 x 200 memory bitmap with a graphics object on its DC, so drawn text
// can be checked by reading pixels back.
class TextTest : public ::testing::Test {
protected:
    void SetUp() override {
        GdiplusStartupInput in;
        ASSERT_EQ(GdiplusStartup(&token_, &in, nullptr), Ok);
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateCompatibleBitmap(dc, 400, 200);
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = 400;
        // A negative height makes the rows run top-down.
        bi.bmiHeader.biHeight = -200;
        bi.bmiHeader.biPlanes = 1;
        // 24 bits per pixel keep the intermediate shades of smoothed text, which anyGreyLevels()
        // looks for.
        bi.bmiHeader.biBitCount = 24;
        void* bits = nullptr;
        DeleteObject(bitmap);
        bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        old = SelectObject(dc, bitmap);
        RECT r{0, 0, 400, 200};
        FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        ASSERT_EQ(GdipCreateFromHDC(dc, &g), Ok);
    }
    void TearDown() override {
        // The order matters: the graphics object goes before the DC it draws on, the bitmap is
        // deselected before deletion, and GDI+ shuts down last.
        GdipDeleteGraphics(g);
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
        GdiplusShutdown(token_);
    }
    // Columns and rows that hold ink (anything not white).
    RECT ink() const {
        // Starts inside out so the first inked pixel sets all four edges. Right and bottom are
        // exclusive: a lone pixel at (5, 7) gives {5, 7, 6, 8}, and a blank bitmap leaves {400,
        // 200, -1, -1}.
        RECT r{400, 200, -1, -1};
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 400; ++x)
                if (GetPixel(dc, x, y) != RGB(255, 255, 255)) {
                    r.left = std::min<LONG>(r.left, x);
                    r.top = std::min<LONG>(r.top, y);
                    r.right = std::max<LONG>(r.right, x + 1);
                    r.bottom = std::max<LONG>(r.bottom, y + 1);
                }
        return r;
    }
    bool anyGreyLevels() const {
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 400; ++x) {
                // Red alone is enough for black text on white, where smoothing shows as values
                // strictly between 0 and 255.
                const int v = GetRValue(GetPixel(dc, x, y));
                if (v > 0 && v < 255)
                    return true;
            }
        return false;
    }
    ULONG_PTR token_ = 0;
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    GpGraphics* g = nullptr;
};

TEST_F(TextTest, FamiliesMapAsGdiDoesOrAreNotFound) {
    GpFontFamily* family = nullptr;
    EXPECT_EQ(GdipCreateFontFamilyFromName(u"Arial", nullptr, &family), Ok);
    GdipDeleteFontFamily(family);
    // Cleared so that the null check below can't be met or failed by the deleted family's old
    // pointer.
    family = nullptr;
    EXPECT_EQ(GdipCreateFontFamilyFromName(u"No Such Face Anywhere", nullptr, &family), FontFamilyNotFound);
    EXPECT_EQ(family, nullptr);
    EXPECT_EQ(GdipGetGenericFontFamilySansSerif(&family), Ok);
    GpFont* font = nullptr;
    EXPECT_EQ(GdipCreateFont(family, 0, 0, UnitPoint, &font), InvalidParameter);
    EXPECT_EQ(GdipCreateFont(family, 12, 0, UnitPoint, &font), Ok);
    GdipDeleteFont(font);
    GdipDeleteFontFamily(family);
    EXPECT_EQ(GdipDeleteFont(nullptr), InvalidParameter);
}

TEST_F(TextTest, WidthsAgreeWithGdiAndCentringPlacesTheBlock) {
    GpFontFamily* family = nullptr;
    ASSERT_EQ(GdipCreateFontFamilyFromName(u"Arial", nullptr, &family), Ok);
    GpFont* font = nullptr;
    ASSERT_EQ(GdipCreateFont(family, 18, FontStyleRegular, UnitPoint, &font), Ok);
    GpStringFormat* format = nullptr;
    ASSERT_EQ(GdipCreateStringFormat(0, 0, &format), Ok);
    GdipSetStringFormatAlign(format, StringAlignmentCenter);
    // The zero height sets no lower limit for the text; the width of 400 puts the centre at x =
    // 200.
    const RectF layout(0, 20, 400, 0);
    RectF bounds;
    ASSERT_EQ(GdipMeasureString(g, u"Photo here", -1, font, &layout, format, &bounds, nullptr, nullptr), Ok);
    // GDI with the same face at the same pixel height.
    LOGFONTA lf{};
    // A negative lfHeight asks for character height, not cell height, matching the em size of the
    // GDI+ font. At 96 dpi, 18 points give -24.
    lf.lfHeight = -MulDiv(18, GetDeviceCaps(dc, LOGPIXELSY), 72);
    std::strcpy(lf.lfFaceName, "Arial");
    HFONT gdiFont = CreateFontIndirectA(&lf);
    HGDIOBJ was = SelectObject(dc, gdiFont);
    SIZE extent{};
    GetTextExtentPoint32A(dc, "Photo here", 10, &extent);
    SelectObject(dc, was);
    DeleteObject(gdiFont);
    EXPECT_NEAR(bounds.Width, extent.cx, 1.0);
    EXPECT_NEAR(bounds.X + bounds.Width / 2, 200, 1.0);

    GpSolidFill* black = nullptr;
    GdipCreateSolidFill(0xFF000000, &black);
    GdipSetTextRenderingHint(g, TextRenderingHintAntiAliasGridFit);
    ASSERT_EQ(GdipDrawString(g, u"Photo here", -1, font, &layout, format, black), Ok);
    const RECT one = ink();
    // Looser than the measured bounds because ink excludes the blank space at the sides of the
    // outer glyphs.
    EXPECT_NEAR((one.left + one.right) / 2.0, 200, 3);
    EXPECT_GE(one.top, 20);
    EXPECT_TRUE(anyGreyLevels());

    // Two lines at a line feed: twice as tall, both centred.
    RECT whole{0, 0, 400, 200};
    // Wiped first, since ink() would otherwise include the previous drawing.
    FillRect(dc, &whole, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    ASSERT_EQ(GdipDrawString(g, u"Drag your\r\nPhoto here", -1, font, &layout, format, black), Ok);
    const RECT two = ink();
    // One line pitch is added to the ink height, so half as much again is a cautious threshold: 18
    // rows for one line would require more than 27 for two.
    EXPECT_GT(two.bottom - two.top, (one.bottom - one.top) * 3 / 2);
    // Aliased text has no grey levels.
    FillRect(dc, &whole, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    GdipSetTextRenderingHint(g, TextRenderingHintSingleBitPerPixel);
    ASSERT_EQ(GdipDrawString(g, u"Photo here", -1, font, &layout, format, black), Ok);
    EXPECT_FALSE(anyGreyLevels());
    EXPECT_EQ(GdipDrawString(g, u"x", -1, nullptr, &layout, format, black), InvalidParameter);

    GdipDeleteBrush(black);
    GdipDeleteStringFormat(format);
    GdipDeleteFont(font);
    GdipDeleteFontFamily(family);
}

}  // namespace
