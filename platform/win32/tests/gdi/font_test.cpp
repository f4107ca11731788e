/*
 * Checks font choice, text measuring and text drawing, using FreeType itself or the drawn pixels
 * as the reference. SetUp writes a font configuration and publishes its path before each test body
 * runs. The LOGFONTA from logFont goes to CreateFontIndirectA and, where FreeType is the
 * reference, also to FontFace::open, whose file and size FtFace loads again to compute expected
 * advances and bitmaps. Where positions matter, inkBox reduces a canvas to the edges of what was
 * drawn. Tests put another font back into a DC before they delete the one they made.
 */
#include "font_p.h"
#include "gdi_test_util.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace lh::gditest {
namespace {

using lh::win32::FontFace;

// Every case sees only the fonts the setup installs, through a fonts.conf of its own.
class Font : public ::testing::Test {
protected:
    // Runs before each test, so the file is rewritten every time with the same content. The font
    // cache sits in the same directory, which is /tmp when LH_SANDBOX is not set.
    void SetUp() override {
        std::string dir = std::getenv("LH_SANDBOX") ? std::getenv("LH_SANDBOX") : "/tmp";
        std::string conf = dir + "/fonts.conf";
        std::ofstream f(conf);
        f << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
          << "  <dir>/usr/share/fonts/truetype/liberation2</dir>\n"
          << "  <dir>/usr/share/fonts/truetype/dejavu</dir>\n"
          << "  <cachedir>" << dir << "/fontcache</cachedir>\n"
          << "</fontconfig>\n";
        // Closing here puts the complete file on disk before the variable names it. The final 1 in
        // setenv replaces a value inherited from the environment.
        f.close();
        setenv("LH_FONTS_CONF", conf.c_str(), 1);
    }

    // A negative height asks for a character height and a positive one for a cell height.
    // Smoothing is off by default because FtFace::advance uses monochrome hinting, and other
    // hinting can round advances differently. The face name is cut to fit LF_FACESIZE and stays
    // terminated.
    static LOGFONTA logFont(const char* face, int height, int quality = NONANTIALIASED_QUALITY) {
        LOGFONTA lf{};
        lf.lfHeight = height;
        lf.lfWeight = FW_NORMAL;
        lf.lfQuality = static_cast<BYTE>(quality);
        std::snprintf(lf.lfFaceName, LF_FACESIZE, "%s", face);
        return lf;
    }
};

// The same face opened by FreeType directly, at the size the layer chose.
struct FtFace {
    // FT_Set_Char_Size takes sizes in 1/64 point. At 72 dpi a point is one pixel, so the layer's
    // sizes pass through as 1/64 pixels without scaling.
    explicit FtFace(const FontFace& f) {
        FT_Init_FreeType(&lib);
        FT_New_Face(lib, f.file().c_str(), 0, &face);
        FT_Set_Char_Size(face, f.charWidth64(), f.charHeight64(), 72, 72);
    }
    // The face goes first because closing the library also destroys the faces it still owns.
    ~FtFace() {
        FT_Done_Face(face);
        FT_Done_FreeType(lib);
    }
    // Advances come in 1/64 pixel and are rounded to the nearest whole pixel: 607 gives (607 + 32)
    // >> 6 = 9, and 608 gives 10. Meant for ASCII, since a signed char above 0x7F would widen to a
    // huge character code.
    int advance(char c, FT_Int32 target = FT_LOAD_TARGET_MONO) {
        FT_Load_Char(face, static_cast<FT_ULong>(c), FT_LOAD_DEFAULT | target);
        return static_cast<int>((face->glyph->advance.x + 32) >> 6);
    }
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
};

TEST_F(Font, FaceNamesMapToMetricCompatibleFaces) {
    // The rows cover names in another case, a leading '@' that is ignored, an unknown name that
    // falls back to the sans face, and empty names where the pitch and family bits decide.
    struct Case {
        const char* face;
        BYTE pitchAndFamily;
        const char* family;
    } cases[] = {
        {"Arial", 0, "Liberation Sans"},
        {"helvetica", 0, "Liberation Sans"},
        {"Times New Roman", 0, "Liberation Serif"},
        {"Courier New", 0, "Liberation Mono"},
        {"Tahoma", 0, "Liberation Sans"},
        {"Verdana", 0, "DejaVu Sans"},
        {"MS Sans Serif", 0, "Liberation Sans"},
        {"DejaVu Serif", 0, "DejaVu Serif"},
        {"@Times New Roman", 0, "Liberation Serif"},
        {"No Such Face", 0, "Liberation Sans"},
        {"", FF_ROMAN, "Liberation Serif"},
        {"", FIXED_PITCH | FF_MODERN, "Liberation Mono"},
    };
    for (const Case& c : cases) {
        LOGFONTA lf = logFont(c.face, -12);
        lf.lfPitchAndFamily = c.pitchAndFamily;
        auto f = FontFace::open(lf);
        ASSERT_NE(f, nullptr) << c.face;
        EXPECT_EQ(f->family(), c.family) << c.face;
    }
    // The family name is the same for each style, so the check looks for the style in the chosen
    // file's name.
    LOGFONTA bold = logFont("Arial", -12);
    bold.lfWeight = FW_BOLD;
    bold.lfItalic = 1;
    auto f = FontFace::open(bold);
    ASSERT_NE(f, nullptr);
    EXPECT_NE(f->file().find("BoldItalic"), std::string::npos) << f->file();
}

TEST_F(Font, HeightSignRulesAndMetrics) {
    Canvas cv(4, 4);
    // For -20 the cell height less the internal leading must be 20, while for 20 the whole cell
    // must be 20.
    for (int h : {-20, 20, -11, 31}) {
        LOGFONTA lf = logFont("Arial", h);
        HFONT font = CreateFontIndirectA(&lf);
        HGDIOBJ old = SelectObject(cv.dc, font);
        TEXTMETRICA tm{};
        ASSERT_TRUE(GetTextMetricsA(cv.dc, &tm));
        if (h < 0)
            EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, -h) << h;  // character height
        else
            EXPECT_EQ(tm.tmHeight, h);  // cell height
        EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
        EXPECT_GT(tm.tmAveCharWidth, 0);
        EXPECT_GE(tm.tmMaxCharWidth, tm.tmAveCharWidth);
        EXPECT_EQ(tm.tmWeight, FW_NORMAL);
        SelectObject(cv.dc, old);
        DeleteObject(font);
    }
    // A width makes the average character that wide.
    LOGFONTA wide = logFont("Arial", -20);
    // Only the average width is checked, as the height alone would otherwise determine it.
    wide.lfWidth = 20;
    HFONT font = CreateFontIndirectA(&wide);
    HGDIOBJ old = SelectObject(cv.dc, font);
    TEXTMETRICA tm{};
    GetTextMetricsA(cv.dc, &tm);
    EXPECT_EQ(tm.tmAveCharWidth, 20);
    SelectObject(cv.dc, old);
    DeleteObject(font);
}

TEST_F(Font, ExtentsMatchFreeType) {
    Canvas cv(4, 4);
    LOGFONTA lf = logFont("Arial", -16);
    HFONT font = CreateFontIndirectA(&lf);
    SelectObject(cv.dc, font);
    auto face = FontFace::open(lf);
    ASSERT_NE(face, nullptr);
    // Opened from the same LOGFONTA as the selected font, so both sides measure the same file at
    // the same size.
    FtFace ft(*face);
    const char* text = "Hello, World";
    // The expected width is a plain sum of rounded advances, so kerning or fractional pen
    // positions in the layer would make this fail.
    int expected = 0;
    for (const char* p = text; *p; ++p)
        expected += ft.advance(*p);
    SIZE size{};
    ASSERT_TRUE(GetTextExtentPoint32A(cv.dc, text, static_cast<int>(std::strlen(text)), &size));
    EXPECT_EQ(size.cx, expected);
    TEXTMETRICA tm{};
    GetTextMetricsA(cv.dc, &tm);
    EXPECT_EQ(size.cy, tm.tmHeight);
    // The character range includes both ends, so 'A' to 'C' fills three entries and index 2
    // belongs to 'C'.
    INT widths[3];
    ASSERT_TRUE(GetCharWidth32A(cv.dc, 'A', 'C', widths));
    EXPECT_EQ(widths[0], ft.advance('A'));
    EXPECT_EQ(widths[2], ft.advance('C'));
    // Extra spacing adds to every character; an empty string has no width.
    SetTextCharacterExtra(cv.dc, 2);
    // The text has 12 characters and the last one gets the extra 2 pixels too, which makes 12 * 2
    // = 24.
    ASSERT_TRUE(GetTextExtentPoint32A(cv.dc, text, 12, &size));
    EXPECT_EQ(size.cx, expected + 24);
    ASSERT_TRUE(GetTextExtentPoint32A(cv.dc, "", 0, &size));
    EXPECT_EQ(size.cx, 0);
    EXPECT_FALSE(GetTextExtentPoint32A(cv.dc, text, 3, nullptr));
    INT fit = 0;
    // The spacing has to go back to 0 first, because the limit below is made of bare advances. A
    // limit exactly as wide as "He" still admits both characters.
    SetTextCharacterExtra(cv.dc, 0);
    ASSERT_TRUE(GetTextExtentExPointA(cv.dc, text, 12, ft.advance('H') + ft.advance('e'), &fit, nullptr, &size));
    EXPECT_EQ(fit, 2);
    // Text is UTF-8: the two bytes of U+00E9 measure as that one character.
    FT_Load_Char(ft.face, 0xE9, FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO);
    int eAcute = static_cast<int>((ft.face->glyph->advance.x + 32) >> 6);
    ASSERT_TRUE(GetTextExtentPoint32A(cv.dc, "\xC3\xA9", 2, &size));
    EXPECT_EQ(size.cx, eAcute);
    // The stock font takes the place of the test's font in the DC, so that font is no longer
    // selected when it is deleted.
    SelectObject(cv.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
}

TEST_F(Font, RenderedLineMatchesFreeType) {
    const int w = 60, h = 24, x0 = 3, baseline = 18;
    Canvas cv(w, h);
    LOGFONTA lf = logFont("Arial", -16, NONANTIALIASED_QUALITY);
    HFONT font = CreateFontIndirectA(&lf);
    SelectObject(cv.dc, font);
    // With baseline alignment the y passed to TextOutA is the baseline itself, so the glyph
    // offsets below can be applied to it directly.
    SetTextAlign(cv.dc, TA_BASELINE | TA_LEFT);
    SetBkMode(cv.dc, TRANSPARENT);
    ASSERT_TRUE(TextOutA(cv.dc, x0, baseline, "Hg4", 3));

    // The expected picture: FreeType's monochrome bitmaps placed at whole-pixel pen positions.
    auto face = FontFace::open(lf);
    FtFace ft(*face);
    std::vector<std::string> expected(h, std::string(w, '.'));
    // The pen moves by whole pixels only, as in FtFace::advance, and starts at the x given to
    // TextOutA.
    int pen = x0;
    for (char c : std::string("Hg4")) {
        FT_Load_Char(ft.face, static_cast<FT_ULong>(c), FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO);
        FT_Render_Glyph(ft.face->glyph, FT_RENDER_MODE_MONO);
        const FT_Bitmap& bm = ft.face->glyph->bitmap;
        // Monochrome bitmaps hold eight pixels per byte with the leftmost in the highest bit, and
        // pitch is the distance between rows. For x = 10 that is byte 1, shifted right by 7 - 2 =
        // 5.
        for (unsigned y = 0; y < bm.rows; ++y)
            for (unsigned x = 0; x < bm.width; ++x)
                if ((bm.buffer[y * bm.pitch + (x >> 3)] >> (7 - (x & 7))) & 1) {
                    int px = pen + ft.face->glyph->bitmap_left + static_cast<int>(x);
                    // bitmap_top counts upwards from the baseline while y grows downwards. With
                    // the baseline at 18 and a bitmap_top of 11, the glyph's first row lands on
                    // row 7.
                    int py = baseline - ft.face->glyph->bitmap_top + static_cast<int>(y);
                    if (px >= 0 && px < w && py >= 0 && py < h)
                        expected[py][px] = '#';
                }
        pen += static_cast<int>((ft.face->glyph->advance.x + 32) >> 6);
    }
    // Counting the expected ink keeps the comparison meaningful, since two empty pictures would
    // also be equal.
    int ink = 0;
    for (const std::string& row : expected)
        ink += static_cast<int>(std::count(row.begin(), row.end(), '#'));
    EXPECT_GT(ink, 60);
    EXPECT_EQ(cv.picture(inkLegend()), expected);
    SelectObject(cv.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
}

// The box holding every pixel that is not the background.
RECT inkBox(const Canvas& cv, uint32_t background = 0xFFFFFF) {
    // Starts inside out so the first differing pixel sets all four edges. Right and bottom are
    // exclusive: a single pixel at (11, 29) gives {11, 29, 12, 30}. If nothing was drawn the
    // result stays {width, height, -1, -1}.
    RECT r{cv.width, cv.height, -1, -1};
    for (int y = 0; y < cv.height; ++y)
        for (int x = 0; x < cv.width; ++x)
            if (cv.at(x, y) != background) {
                r.left = std::min<LONG>(r.left, x);
                r.top = std::min<LONG>(r.top, y);
                r.right = std::max<LONG>(r.right, x + 1);
                r.bottom = std::max<LONG>(r.bottom, y + 1);
            }
    return r;
}

TEST_F(Font, AlignmentBackgroundAndCurrentPosition) {
    LOGFONTA lf = logFont("Arial", -14);
    HFONT font = CreateFontIndirectA(&lf);
    SIZE ext{};
    {
        Canvas cv(100, 30);
        SelectObject(cv.dc, font);
        GetTextExtentPoint32A(cv.dc, "Wide", 4, &ext);
        // OPAQUE background fills exactly the extent box from the reference point.
        SetBkColor(cv.dc, RGB(0, 0, 255));
        TextOutA(cv.dc, 10, 5, "Wide", 4);
        // The blue fill differs from the white canvas as well, so this box measures the whole text
        // cell and not just the glyph strokes.
        RECT box = inkBox(cv);
        EXPECT_EQ(box.left, 10);
        EXPECT_EQ(box.top, 5);
        EXPECT_EQ(box.right, 10 + ext.cx);
        EXPECT_EQ(box.bottom, 5 + ext.cy);
        SelectObject(cv.dc, GetStockObject(SYSTEM_FONT));
    }
    {
        // TA_BOTTOM puts the cell's bottom, TA_BASELINE the baseline, at the reference point.
        TEXTMETRICA tm{};
        for (UINT align : {TA_BOTTOM, TA_BASELINE}) {
            Canvas cv(100, 60);
            SelectObject(cv.dc, font);
            GetTextMetricsA(cv.dc, &tm);
            SetBkColor(cv.dc, RGB(0, 0, 255));
            SetTextAlign(cv.dc, align);
            TextOutA(cv.dc, 0, 40, "Wide", 4);
            RECT box = inkBox(cv);
            // For TA_BASELINE the cell reaches tmDescent pixels below the reference line at 40.
            // Its top then follows from the full cell height in both cases.
            EXPECT_EQ(box.bottom, align == TA_BOTTOM ? 40 : 40 + tm.tmDescent) << align;
            EXPECT_EQ(box.top, box.bottom - tm.tmHeight) << align;
            SelectObject(cv.dc, GetStockObject(SYSTEM_FONT));
        }
    }
    for (UINT align : {TA_RIGHT, TA_CENTER}) {
        Canvas cv(100, 30);
        SelectObject(cv.dc, font);
        SetBkColor(cv.dc, RGB(0, 0, 255));
        SetTextAlign(cv.dc, align | TA_TOP);
        TextOutA(cv.dc, 60, 0, "Wide", 4);
        RECT box = inkBox(cv);
        // Centring moves the start left by half the width, rounded down. An extent of 31 starts at
        // 60 - 15 = 45 and ends at 76, so the odd pixel falls to the right.
        EXPECT_EQ(box.right, align == TA_RIGHT ? 60 : 60 - ext.cx / 2 + ext.cx) << align;
        SelectObject(cv.dc, GetStockObject(SYSTEM_FONT));
    }
    {
        Canvas cv(100, 30);
        SelectObject(cv.dc, font);
        SetTextAlign(cv.dc, TA_UPDATECP);
        // Under TA_UPDATECP the coordinates given to TextOutA are ignored. Drawing starts at this
        // position, and the position then advances by the text's width.
        MoveToEx(cv.dc, 7, 0, nullptr);
        TextOutA(cv.dc, 0, 0, "Wide", 4);
        POINT p;
        GetCurrentPositionEx(cv.dc, &p);
        EXPECT_EQ(p.x, 7 + ext.cx);
        // Clipped output stays inside its rectangle; ETO_OPAQUE fills it.
        Canvas c2(100, 30);
        SelectObject(c2.dc, font);
        // Transparent mode stops only the fill behind the characters. ETO_OPAQUE must still paint
        // the rectangle in the background colour.
        SetBkMode(c2.dc, TRANSPARENT);
        SetBkColor(c2.dc, RGB(0, 255, 0));
        RECT clip{0, 0, 12, 30};
        ExtTextOutA(c2.dc, 2, 2, ETO_CLIPPED | ETO_OPAQUE, &clip, "Wide", 4, nullptr);
        // This is the last pixel inside the rectangle, so the fill has to reach both of its far
        // edges, while the next check shows that nothing passes x = 12.
        EXPECT_EQ(c2.at(11, 29), 0x00FF00u);
        EXPECT_EQ(inkBox(c2).right, 12);
        // lpDx spaces characters as given.
        Canvas c3(100, 30);
        SelectObject(c3.dc, font);
        // The first entry moves the second "l" to x = 40. At their natural spacing two such narrow
        // letters would end far to the left of that.
        INT dx[2] = {40, 10};
        ExtTextOutA(c3.dc, 0, 0, 0, nullptr, "ll", 2, dx);
        RECT b3 = inkBox(c3);
        EXPECT_GE(b3.right, 40);
        // The one font is selected into three DCs here, and each has to let go of it before the
        // DeleteObject that follows the block.
        SelectObject(cv.dc, GetStockObject(SYSTEM_FONT));
        SelectObject(c2.dc, GetStockObject(SYSTEM_FONT));
        SelectObject(c3.dc, GetStockObject(SYSTEM_FONT));
    }
    DeleteObject(font);
}

TEST_F(Font, DrawTextLayout) {
    Canvas cv(200, 100);
    LOGFONTA lf = logFont("Arial", -14);
    HFONT font = CreateFontIndirectA(&lf);
    SelectObject(cv.dc, font);
    TEXTMETRICA tm{};
    GetTextMetricsA(cv.dc, &tm);
    SIZE ext{};
    GetTextExtentPoint32A(cv.dc, "one two three", 13, &ext);

    // DT_CALCRECT draws nothing. It pulls the right edge in from 1000 to the text's width and sets
    // the bottom from the line height, which is also the return value.
    RECT r{0, 0, 1000, 0};
    EXPECT_EQ(DrawTextA(cv.dc, "one two three", -1, &r, DT_CALCRECT | DT_SINGLELINE), tm.tmHeight);
    EXPECT_EQ(r.right, ext.cx);
    EXPECT_EQ(r.bottom, tm.tmHeight);

    // Word breaks: three words in a box one word wide make three lines.
    SIZE three{};
    GetTextExtentPoint32A(cv.dc, "three", 5, &three);
    // The 2 spare pixels let "three" fit without room for another word. The width that comes back
    // is that of the widest line, without the spare pixels or the space at a break.
    RECT w{0, 0, three.cx + 2, 0};
    EXPECT_EQ(DrawTextA(cv.dc, "one two three", -1, &w, DT_CALCRECT | DT_WORDBREAK), 3 * tm.tmHeight);
    EXPECT_EQ(w.right, three.cx);
    // Line breaks in the text.
    RECT lines{0, 0, 100, 0};
    // The "\r\n" pair counts as one break, so the text has three lines and not four.
    EXPECT_EQ(DrawTextA(cv.dc, "a\r\nb\nc", -1, &lines, DT_CALCRECT), 3 * tm.tmHeight);

    // Prefixes: "&File" measures as "File"; "&&" is one ampersand; DT_NOPREFIX keeps them.
    RECT a{0, 0, 1000, 0}, b{0, 0, 1000, 0}, c{0, 0, 1000, 0};
    DrawTextA(cv.dc, "&File", -1, &a, DT_CALCRECT | DT_SINGLELINE);
    DrawTextA(cv.dc, "File", -1, &b, DT_CALCRECT | DT_SINGLELINE);
    // With DT_NOPREFIX the ampersand is measured as an ordinary character, which makes this width
    // larger than that of "File".
    DrawTextA(cv.dc, "&File", -1, &c, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    EXPECT_EQ(a.right, b.right);
    EXPECT_GT(c.right, b.right);

    // Alignment inside the box, and the ellipsis keeping the text inside it.
    struct Case {
        UINT format;
        int left, right;  // expected ink box edges, -1 = not checked
    } cases[] = {
        {DT_SINGLELINE | DT_LEFT | DT_NOCLIP, 10, -1},
        {DT_SINGLELINE | DT_RIGHT, -1, 190},
    };
    for (const Case& k : cases) {
        Canvas cv2(200, 40);
        SelectObject(cv2.dc, font);
        RECT box{10, 0, 190, 40};
        DrawTextA(cv2.dc, "IIII", -1, &box, k.format);
        RECT ink = inkBox(cv2);
        if (k.left >= 0) {
            // A glyph's strokes need not begin exactly at its cell's edge, so the ink may lie up
            // to 2 pixels from the edge of the box.
            EXPECT_NEAR(ink.left, k.left, 2) << k.format;
        }
        if (k.right >= 0) {
            EXPECT_NEAR(ink.right, k.right, 2) << k.format;
        }
        SelectObject(cv2.dc, GetStockObject(SYSTEM_FONT));
    }
    {
        Canvas cv2(200, 40);
        SelectObject(cv2.dc, font);
        RECT box{0, 0, 200, 40};
        int ret = DrawTextA(cv2.dc, "II", -1, &box, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
        RECT ink = inkBox(cv2);
        EXPECT_NEAR((ink.left + ink.right) / 2, 100, 2);
        // With DT_VCENTER the result is the distance from the top of the box to the bottom of the
        // text. A 16 pixel line in this 40 pixel box gives 12 + 16 = 28.
        EXPECT_EQ(ret, (40 - tm.tmHeight) / 2 + tm.tmHeight);
        SelectObject(cv2.dc, GetStockObject(SYSTEM_FONT));
    }
    {
        Canvas cv2(200, 40);
        SelectObject(cv2.dc, font);
        RECT box{0, 0, 60, 40};
        // DT_NOCLIP matters here: with clipping off, ink that ends by x = 60 shows that the text
        // itself was shortened.
        DrawTextA(cv2.dc, "a rather long line of text", -1, &box, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOCLIP);
        EXPECT_LE(inkBox(cv2).right, 60);
        // The array has to be writable because DT_MODIFYSTRING stores the shortened path back into
        // it.
        char path[64] = "C:\\folder\\another\\file.txt";
        RECT pbox{0, 0, 90, 40};
        DrawTextExA(cv2.dc, path, -1, &pbox, DT_SINGLELINE | DT_PATH_ELLIPSIS | DT_MODIFYSTRING | DT_CALCRECT, nullptr);
        std::string shown = path;
        EXPECT_NE(shown.find("..."), std::string::npos) << shown;
        // The last 9 characters are the backslash and the 8 of "file.txt". The ellipsis may
        // replace only folders in front of them.
        EXPECT_EQ(shown.substr(shown.size() - 9), "\\file.txt");
        SelectObject(cv2.dc, GetStockObject(SYSTEM_FONT));
    }
    // A null text and a null DC both report a height of 0.
    EXPECT_EQ(DrawTextA(cv.dc, nullptr, -1, &r, 0), 0);
    EXPECT_EQ(DrawTextA(nullptr, "x", -1, &r, 0), 0);
    SelectObject(cv.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
}

TEST_F(Font, WideTextTabsAndAbcWidths) {
    LOGFONTA lf = logFont("Arial", -14);
    HFONT font = CreateFontIndirectA(&lf);
    {
        // The UTF-16 calls draw what the UTF-8 ones draw.
        Canvas a(60, 20), b(60, 20);
        SelectObject(a.dc, font);
        SelectObject(b.dc, font);
        // Lengths count code units, not characters: U+00E9 takes two bytes in UTF-8 and one unit
        // in UTF-16, so the same text is 4 long here and 3 in the wide call.
        TextOutA(a.dc, 2, 2, "H\xC3\xA9!", 4);
        const char16_t wide[] = u"H\u00E9!";
        TextOutW(b.dc, 2, 2, wide, 3);
        EXPECT_EQ(a.picture(inkLegend()), b.picture(inkLegend()));
        SIZE sa{}, sb{};
        GetTextExtentPoint32A(a.dc, "H\xC3\xA9!", 4, &sa);
        GetTextExtentPoint32W(b.dc, wide, 3, &sb);
        EXPECT_EQ(sa.cx, sb.cx);
        SelectObject(a.dc, GetStockObject(SYSTEM_FONT));
        SelectObject(b.dc, GetStockObject(SYSTEM_FONT));
    }
    Canvas cv(10, 10);
    SelectObject(cv.dc, font);
    TEXTMETRICA tm{};
    GetTextMetricsA(cv.dc, &tm);
    SIZE b{};
    GetTextExtentPoint32A(cv.dc, "b", 1, &b);
    RECT r{0, 0, 1000, 0};
    DrawTextA(cv.dc, "a\tb", -1, &r, DT_CALCRECT | DT_SINGLELINE | DT_EXPANDTABS);
    // Tab stops are 8 average characters apart and "a" ends before the first. With an average
    // width of 6, "b" would start at 48 whatever the width of "a".
    EXPECT_EQ(r.right, 8 * tm.tmAveCharWidth + b.cx);  // the tab runs to the first stop
    ABC abc[2];
    INT widths[2];
    ASSERT_TRUE(GetCharABCWidthsA(cv.dc, 'W', 'X', abc));
    ASSERT_TRUE(GetCharWidth32A(cv.dc, 'W', 'X', widths));
    for (int i = 0; i < 2; ++i) {
        // The three parts add up to the advance. A and C can be negative where a glyph overhangs
        // its cell, so the unsigned abcB is cast to keep the sum signed.
        EXPECT_EQ(abc[i].abcA + static_cast<int>(abc[i].abcB) + abc[i].abcC, widths[i]);
        EXPECT_GT(abc[i].abcB, 0u);
    }
    // A range whose first character comes after its last is refused.
    EXPECT_FALSE(GetCharWidth32A(cv.dc, 'X', 'W', widths));
    SelectObject(cv.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
}

TEST_F(Font, EscapementRotatesText) {
    Canvas cv(60, 120);
    LOGFONTA lf = logFont("Arial", -16);
    // Escapement is in tenths of a degree, so 900 is a quarter turn counter-clockwise.
    lf.lfEscapement = 900;  // bottom to top
    HFONT font = CreateFontIndirectA(&lf);
    SelectObject(cv.dc, font);
    SetBkMode(cv.dc, TRANSPARENT);
    TextOutA(cv.dc, 10, 110, "WWWWW", 5);
    RECT ink = inkBox(cv);
    // Five wide letters in a row make a long strip, so upright text must be well over three times
    // as tall as it is wide. Unrotated text would fail by a wide margin.
    EXPECT_GT(ink.bottom - ink.top, 3 * (ink.right - ink.left));
    // The bottom edge is exclusive, so 111 allows ink on row 110, where the text starts, but not
    // below it.
    EXPECT_LE(ink.bottom, 111);
    SelectObject(cv.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
}

TEST_F(Font, UnderlineStrikeoutAndMonoGlyphCells) {
    // White text on a monochrome bitmap read back as 8-bit grey indexes: 0 or 255 only.
    std::vector<unsigned char> buf(sizeof(LOGPALETTE) + 255 * sizeof(PALETTEENTRY));
    // LOGPALETTE already contains one entry, so the buffer adds 255 to make room for 256.
    auto* lp = reinterpret_cast<LOGPALETTE*>(buf.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = 256;
    // Entry i is grey level i, so an index read back through this palette is also the pixel's
    // brightness.
    for (int i = 0; i < 256; ++i)
        lp->palPalEntry[i] = {static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
    HPALETTE grey = CreatePalette(lp);
    HDC dc = CreateCompatibleDC(nullptr);
    SelectPalette(dc, grey, FALSE);
    // Smoothing is requested on purpose: a one-bit bitmap cannot hold the grey edges, so the
    // result must still be pure black and white.
    LOGFONTA lf = logFont("Times New Roman", -20, ANTIALIASED_QUALITY);
    lf.lfUnderline = 1;
    HFONT font = CreateFontIndirectA(&lf);
    SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 255, 255));
    // A new memory DC has a one-bit bitmap selected, so a bitmap compatible with it is monochrome
    // too. Creating it after a colour bitmap was selected would give a colour one.
    HBITMAP cell = CreateCompatibleBitmap(dc, 32, 28);
    HGDIOBJ old = SelectObject(dc, cell);
    RECT all{0, 0, 32, 28};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    RECT r{2, 2, 32, 28};
    DrawTextA(dc, "A", 1, &r, 0);
    // GetDIBits requires that the bitmap is not selected into a DC, so it is taken out first.
    SelectObject(dc, old);
    // BITMAPINFO has room for one colour entry only. With DIB_PAL_COLORS the call fills a table of
    // 256 WORD indexes, which idx provides.
    struct {
        BITMAPINFOHEADER h;
        WORD idx[256];
    } info{};
    // At 8 bits a row of 32 pixels is already a multiple of 4 bytes, so rows need no padding and
    // px can be exactly 32 * 28. The positive height asks for the bottom row first.
    info.h = {sizeof(BITMAPINFOHEADER), 32, 28, 1, 8, BI_RGB, 0, 0, 0, 0, 0};
    std::vector<uint8_t> px(32 * 28);
    EXPECT_EQ(GetDIBits(dc, cell, 0, 28, px.data(), reinterpret_cast<BITMAPINFO*>(&info), DIB_PAL_COLORS), 28);
    int ink = 0;
    for (uint8_t v : px) {
        EXPECT_TRUE(v == 0 || v == 255);
        ink += v == 255;
    }
    EXPECT_GT(ink, 20);
    // The underline runs under the whole character: a full row of ink below the baseline.
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    bool fullRow = false;
    SIZE ext{};
    GetTextExtentPoint32A(dc, "A", 1, &ext);
    // The text's top is at 2, so the search covers the rows from the baseline to the end of the
    // cell and stops at the first full one.
    for (int y = 2 + tm.tmAscent; y < 2 + tm.tmHeight && !fullRow; ++y) {
        // Canvas row 27 is buffer row 0, and canvas row 20 is buffer row 7.
        int row = 27 - y;  // bottom-up buffer
        bool all = true;
        for (int x = 2; x < 2 + ext.cx; ++x)
            all = all && px[row * 32 + x] == 255;
        fullRow = all;
    }
    EXPECT_TRUE(fullRow);
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
    DeleteObject(cell);
    // Puts the stock palette back so that grey is no longer selected when it is deleted.
    SelectPalette(dc, static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), FALSE);
    DeleteDC(dc);
    DeleteObject(grey);
}

// param carries the address of the caller's vector. Returning a nonzero value continues the
// enumeration, and the last value returned becomes the result of EnumFontFamiliesA, which is why
// the test expects 1.
int CALLBACK collectFamily(const LOGFONTA* lf, const TEXTMETRICA*, DWORD type, LPARAM param) {
    auto* out = reinterpret_cast<std::vector<std::pair<std::string, DWORD>>*>(param);
    out->emplace_back(lf->lfFaceName, type);
    return 1;
}

TEST_F(Font, EnumeratesTrueTypeFamilies) {
    HDC dc = CreateCompatibleDC(nullptr);
    std::vector<std::pair<std::string, DWORD>> found;
    EXPECT_EQ(EnumFontFamiliesA(dc, nullptr, collectFamily, reinterpret_cast<LPARAM>(&found)), 1);
    bool liberation = false, dejavu = false;
    for (const auto& [name, type] : found) {
        EXPECT_TRUE(type & TRUETYPE_FONTTYPE);
        liberation = liberation || name == "Liberation Sans";
        dejavu = dejavu || name == "DejaVu Sans";
    }
    EXPECT_TRUE(liberation);
    EXPECT_TRUE(dejavu);
    found.clear();
    // Asking for one family gives a single entry under the requested name, even though "Arial" is
    // served by Liberation Sans.
    EnumFontFamiliesA(dc, "Arial", collectFamily, reinterpret_cast<LPARAM>(&found));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].first, "Arial");
    DeleteDC(dc);
}

// Anti-aliased text over a varied background comes out the same in a 24-bit
// and a 32-bit bitmap (their pixels are reached by different routes), also
// where the text runs off the bitmap's edge, in a large size whose strokes
// are wholly covered for many pixels, through a clip of two rectangles, and
// over black, as a text mask is drawn.
TEST_F(Font, SmoothTextBlendsAlikeAt24And32Bits) {
    struct Case {
        const char* name;
        int w, h, fontHeight, x, y;
        bool twoRectClip, black;
        const char* text;
    };
    const Case cases[] = {
        {"small, off the left", 157, 37, -26, -6, 4, false, false, "Quick wavy gifts 0123456789"},
        {"large, off the bottom", 331, 101, -120, 3, 8, false, false, "HIMW"},
        {"two-rectangle clip", 203, 61, -52, -3, 2, true, false, "Bold HIM lines"},
        {"over black, overlapping", 180, 50, -40, 2, 3, false, true, "AVAWffi//"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The pattern depends only on the position, so it can be computed again after drawing to
        // tell which pixels the text changed.
        auto background = [&](int x, int y) {
            return c.black ? RGB(0, 0, 0) : RGB((x * 7) % 256, (y * 29) % 256, ((x + y) * 5) % 256);
        };
        auto section = [&](int bits, void** pixels) {
            BITMAPINFO bi{};
            bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
            bi.bmiHeader.biWidth = c.w;
            // A negative height makes the rows run from the top down, so row y starts y strides
            // into the buffer.
            bi.bmiHeader.biHeight = -c.h;
            bi.bmiHeader.biPlanes = 1;
            bi.bmiHeader.biBitCount = static_cast<WORD>(bits);
            return CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, pixels, nullptr, 0);
        };
        void* bits24 = nullptr;
        void* bits32 = nullptr;
        HBITMAP b24 = section(24, &bits24), b32 = section(32, &bits32);
        ASSERT_TRUE(b24 && b32 && bits24 && bits32);
        // Rows of a 24-bit section are padded to 4 bytes. At a width of 157 the pixels take 471
        // bytes and the stride is (3768 + 31) / 32 * 4 = 472. At 32 bits no padding is needed.
        const int stride24 = ((c.w * 24 + 31) / 32) * 4;
        auto* p24 = static_cast<uint8_t*>(bits24);
        auto* p32 = static_cast<uint8_t*>(bits32);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                const COLORREF bg = background(x, y);
                uint8_t* a = p24 + y * stride24 + 3 * x;
                uint8_t* b = p32 + (y * c.w + x) * 4;
                // Both layouts store blue first, then green and red. The fourth byte of the 32-bit
                // pixel is cleared here and left out of the comparison later.
                a[0] = b[0] = GetBValue(bg);
                a[1] = b[1] = GetGValue(bg);
                a[2] = b[2] = GetRValue(bg);
                b[3] = 0;
            }
        LOGFONTA lf = logFont("Arial", c.fontHeight, ANTIALIASED_QUALITY);
        HFONT font = CreateFontIndirectA(&lf);
        for (HBITMAP bitmap : {b24, b32}) {
            HDC dc = CreateCompatibleDC(nullptr);
            HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
            HGDIOBJ oldFont = SelectObject(dc, font);
            if (c.twoRectClip) {
                // For a width of 203 and a height of 61 this keeps columns 0 to 66 in full and
                // columns 101 to 202 on rows 5 to 53, with a gap between them.
                HRGN left = CreateRectRgn(0, 0, c.w / 3, c.h), right = CreateRectRgn(c.w / 2, 5, c.w, c.h - 7);
                CombineRgn(left, left, right, RGN_OR);
                SelectClipRgn(dc, left);
                // SelectClipRgn works on a copy of the region, so both handles can be deleted
                // before the text is drawn.
                DeleteObject(left);
                DeleteObject(right);
            }
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, RGB(230, 40, 120));
            TextOutA(dc, c.x, c.y, c.text, int(std::strlen(c.text)));
            // GDI may hold drawing calls back in a batch. The loops below read the section memory
            // directly, so the drawing has to be finished first.
            GdiFlush();
            SelectObject(dc, oldFont);
            SelectObject(dc, oldBitmap);
            DeleteDC(dc);
        }
        int changed = 0, partial = 0, outsideClip = 0;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                const uint8_t* a = p24 + y * stride24 + 3 * x;
                const uint8_t* b = p32 + (y * c.w + x) * 4;
                ASSERT_TRUE(a[0] == b[0] && a[1] == b[1] && a[2] == b[2]) << "pixel " << x << "," << y;
                const COLORREF now = RGB(a[2], a[1], a[0]);
                if (now != background(x, y)) {
                    ++changed;
                    // A changed pixel that is not exactly the text colour was blended with the
                    // background, which shows that smoothing took place.
                    partial += now != RGB(230, 40, 120);
                    // Repeats the geometry of the two clip rectangles above, so both places have
                    // to change together.
                    const bool inClip = x < c.w / 3 || (x >= c.w / 2 && y >= 5 && y < c.h - 7);
                    outsideClip += c.twoRectClip && !inClip;
                }
            }
        EXPECT_GT(changed, 200) << "the text was drawn";
        EXPECT_GT(partial, 50) << "with blended edges";
        EXPECT_EQ(outsideClip, 0);
        DeleteObject(font);
        // p24 and p32 point into memory owned by the sections, so they are deleted only after the
        // last pixel has been compared.
        DeleteObject(b24);
        DeleteObject(b32);
    }
}

}  // namespace
}  // namespace lh::gditest
