// Rendering of text objects into masks.
#include "orlo/OrloDLL.h"

#include "Image.h"

#include "win32/gdi.h"
#include "win32/memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

// fontconfig keeps its parsed configuration until FcFini, which nothing calls
// at exit; that is not a leak of ours.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

using orlo::Image;

// A block that unpackDib refuses gives an empty Image, so the caller's size checks fail instead of
// the program stopping here. The block stays the caller's to free.
Image pictureOf(HGLOBAL dib) {
    auto* p = static_cast<uint8_t*>(GlobalLock(dib));
    auto im = orlo::unpackDib(std::span<const uint8_t>(p, GlobalSize(dib)));
    GlobalUnlock(dib);
    return im ? *im : Image{};
}

// Ink bounds of a mask, top-down: {left, top, right, bottom}, or all -1.
RECT inkOf(const Image& m) {
    RECT r{-1, -1, -1, -1};
    for (int y = 0; y < m.height; ++y)
        for (int x = 0; x < m.width; ++x)
            if (m.topRow(y)[x] > 128) {
                // Values up to 128 count as background, which leaves out the faint edge of
                // smoothed glyphs. Right and bottom are exclusive: a single ink pixel at column 4,
                // row 2 gives {4, 2, 5, 3}.
                if (r.left < 0 || x < r.left) r.left = x;
                // Rows are visited from the top, so the first row with ink is the top, and the
                // last one seen sets the bottom.
                if (r.top < 0) r.top = y;
                r.right = std::max<LONG>(r.right, x + 1);
                r.bottom = y + 1;
            }
    return r;
}

// A rendered mask with the rectangle OrloTextToMask reported for its place.
struct Mask {
    Image image;
    RECT rect;
};

Mask render(HGLOBAL text) {
    RECT rect{};
    HGLOBAL m = OrloTextToMask(text, 0, &rect);
    // EXPECT and not ASSERT, since a gtest ASSERT cannot be used in a function that returns a
    // value. A missing mask therefore goes on as an empty Image.
    EXPECT_TRUE(m);
    Mask out{m ? pictureOf(m) : Image{}, rect};
    if (m) GlobalFree(m);
    return out;
}

// Makes an Arial text at 7, 9, the place the first test expects back. A negative height asks GDI
// for the character height without the internal leading. The caller deletes the object.
HGLOBAL newText(const char* s, int height = -24) {
    LOGFONTA f{};
    f.lfHeight = height;
    f.lfWeight = 400;
    std::strcpy(f.lfFaceName, "Arial");
    return OrloTextNew(7, 9, s, 24, &f, RGB(255, 0, 0));
}

TEST(OrloText, MaskHoldsTheInkAtTheObjectsPlace) {
    HGLOBAL t = newText("Hello");
    Mask m = render(t);
    EXPECT_EQ(m.image.bits, 8);
    EXPECT_EQ(m.rect.left, 7);
    EXPECT_EQ(m.rect.top, 9);
    // The rectangle and the picture must have the same size, or the mask would be stretched or cut
    // where it is placed.
    EXPECT_EQ(m.rect.right - m.rect.left, m.image.width);
    EXPECT_EQ(m.rect.bottom - m.rect.top, m.image.height);
    // Loose lower bounds, since the exact size depends on the font that is found.
    EXPECT_GT(m.image.width, 30);
    EXPECT_GE(m.image.height, 20);
    RECT ink = inkOf(m.image);
    EXPECT_GE(ink.left, 0) << "no ink at all";
    // A longer string is wider; a taller font is taller.
    HGLOBAL longer = newText("Hello, wide world");
    HGLOBAL taller = newText("Hello", -48);
    EXPECT_GT(render(longer).image.width, m.image.width);
    EXPECT_GT(render(taller).image.height, m.image.height);
    // An empty string gives an empty mask.
    HGLOBAL empty = newText("");
    Mask e = render(empty);
    // No pixel reaches the ink threshold, yet a mask must still exist, because render expects one.
    EXPECT_EQ(inkOf(e.image).left, -1);
    for (HGLOBAL h : {t, longer, taller, empty}) OrloTextDelete(h);
    EXPECT_FALSE(OrloTextToMask(nullptr, 0, nullptr));
}

TEST(OrloText, WrappingAndAlignment) {
    HGLOBAL t = newText("one two three four five six");
    // The unwrapped text measures the height of one line, used below both to count lines and to
    // cut one out.
    Mask line = render(t);
    ASSERT_TRUE(OrloTextSetWrapping(t, 1));
    ASSERT_TRUE(OrloTextSetWrappingWidth(t, 80));
    Mask wrapped = render(t);
    // A wrapped mask takes the whole wrapping width, even where no line fills it; alignment needs
    // that room.
    EXPECT_EQ(wrapped.image.width, 80);
    EXPECT_GE(wrapped.image.height, 2 * line.image.height);
    // Alignment bits in the flags move the short last line.
    auto lastLineInk = [&](uint32_t align) {
        auto* o = static_cast<OrloTextObject*>(GlobalLock(t));
        o->flags = (o->flags & ~kOrloTextAlignMask) | align;
        GlobalUnlock(t);
        Mask m = render(t);
        // Cuts out a strip one line high, because the longer lines' ink would hide how far the
        // short one moved.
        Image last = *orlo::crop(m.image, 0, 0, m.image.width, line.image.height);
        return inkOf(last);
    };
    RECT left = lastLineInk(0), centre = lastLineInk(1), right = lastLineInk(2);
    EXPECT_LT(left.left, centre.left);
    EXPECT_LT(centre.left, right.left);
    // Two pixels short of the 80 are allowed for the glyph's own margin and for edge pixels below
    // the ink threshold.
    EXPECT_GE(right.right, 78);
    OrloTextDelete(t);
}

// The mask of an untransformed text drawn the plain way: white on black into
// a 24-bit section with the object's font, each pixel's brightest channel.
Image plainMask(HGLOBAL t, const char* s) {
    // Everything needed is copied out of the object before the unlock, so the block is not held
    // while GDI draws.
    auto* o = static_cast<OrloTextObject*>(GlobalLock(t));
    LOGFONTA font = o->font;
    // A font without a height takes the point size as its character height. At least 1 is kept,
    // because 0 would make GDI choose a default size.
    if (font.lfHeight == 0) font.lfHeight = -std::max(1, o->pointSize);
    font.lfEscapement = font.lfOrientation = 0;
    font.lfQuality = BYTE((o->flags & kOrloTextSmooth) ? ANTIALIASED_QUALITY : NONANTIALIASED_QUALITY);
    UINT format = DT_NOPREFIX | DT_EXPANDTABS;
    const uint32_t align = o->flags & kOrloTextAlignMask;
    // 1 is centred and 2 is right; 0 and 3 both mean left.
    format |= align == 1 ? DT_CENTER : align == 2 ? DT_RIGHT : DT_LEFT;
    // Wrapping needs both the flag and a positive width; with either one missing the text runs on
    // one line.
    const bool wrap = (o->flags & kOrloTextWrap) && o->wrapWidth > 0;
    if (wrap) format |= DT_WORDBREAK;
    const int wrapWidth = o->wrapWidth;
    GlobalUnlock(t);
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT hf = CreateFontIndirectA(&font);
    HGDIOBJ oldFont = SelectObject(dc, hf);
    RECT box{0, 0, wrap ? wrapWidth : 0, 0};
    // An empty string is measured as a space, so its mask still has the height of a line.
    const char* shown = *s ? s : " ";
    DrawTextA(dc, shown, -1, &box, format | DT_CALCRECT);
    // Wrapped text takes the wrapping width, other text its measured width. Neither side may be 0,
    // as a DIB section of no size cannot be made.
    const int w = std::max<int>(1, wrap ? wrapWidth : box.right - box.left), h = std::max<int>(1, box.bottom - box.top);
    BITMAPINFO bi{};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ oldBmp = SelectObject(dc, bmp);
    // DIB rows are padded to four bytes: 5 pixels take 15 bytes and fill 16.
    const size_t row = (size_t(w) * 3 + 3) & ~size_t(3);
    std::memset(bits, 0, row * size_t(h));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 255, 255));
    RECT r{0, 0, w, h};
    DrawTextA(dc, shown, -1, &r, format);
    Image m = *orlo::makeImage(w, h, 8);
    // An empty string skips the copy, since the space was there for measuring alone.
    for (int y = 0; *s && y < h; ++y) {
        const uint8_t* q = static_cast<const uint8_t*>(bits) + size_t(y) * row;
        // The brightest channel is the coverage, so a glyph edge smoothed with coloured pixels
        // still gives one value.
        for (int x = 0; x < w; ++x) m.row(y)[x] = std::max({q[3 * x], q[3 * x + 1], q[3 * x + 2]});
    }
    // The old objects go back in first, because a bitmap or font still selected into a device
    // context must not be deleted.
    SelectObject(dc, oldBmp);
    DeleteObject(bmp);
    SelectObject(dc, oldFont);
    DeleteObject(hf);
    DeleteDC(dc);
    return m;
}

// The mask as rendered matches the plain drawing pixel for pixel: smoothed
// and not, underlined and struck through, bold italic, wrapped and aligned,
// tiny and large, tabs, an empty string.
TEST(OrloText, MaskMatchesThePlainDrawing) {
    // One drawing to compare. An align of 0 is left, and a wrapWidth of 0 leaves wrapping off.
    struct Case {
        const char* name;
        const char* text;
        int height;
        bool smooth, underline, strike, boldItalic;
        uint32_t align;
        int wrapWidth;
    };
    const Case cases[] = {
        {"smooth", "Quick brown fox, jumps!", -24, true, false, false, false, 0, 0},
        {"aliased", "Quick brown fox, jumps!", -24, false, false, false, false, 0, 0},
        {"underline and strike", "Underlined gyp", -30, true, true, true, false, 0, 0},
        {"bold italic", "Slanted AVAW", -40, true, false, false, true, 0, 0},
        {"one pixel tall font", "tiny", -1, true, false, false, false, 0, 0},
        {"large", "Wg", -200, true, false, false, false, 0, 0},
        {"tabs", "a\tb\t\tc", -20, true, false, false, false, 0, 0},
        {"wrapped, centred", "one two three four five six", -24, true, false, false, false, 1, 80},
        {"wrapped, right", "one two three four five six", -24, false, true, false, false, 2, 97},
        {"empty", "", -24, true, false, false, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LOGFONTA f{};
        f.lfHeight = c.height;
        f.lfWeight = c.boldItalic ? 700 : 400;
        f.lfItalic = c.boldItalic;
        f.lfUnderline = c.underline;
        f.lfStrikeOut = c.strike;
        std::strcpy(f.lfFaceName, "Arial");
        HGLOBAL t = OrloTextNew(3, 4, c.text, 24, &f, RGB(255, 0, 0));
        ASSERT_TRUE(t);
        OrloTextSetSmoothEdge(t, c.smooth);
        if (c.wrapWidth) {
            OrloTextSetWrapping(t, 1);
            OrloTextSetWrappingWidth(t, c.wrapWidth);
        }
        // The alignment is written straight into the flags, as in the wrapping test, and before
        // plainMask reads them, so both drawings use the same value.
        auto* o = static_cast<OrloTextObject*>(GlobalLock(t));
        o->flags = (o->flags & ~kOrloTextAlignMask) | c.align;
        GlobalUnlock(t);
        const Image want = plainMask(t, c.text);
        const Image got = render(t).image;
        // The sizes must match before the rows are compared, or memcmp would read past the shorter
        // row.
        ASSERT_EQ(got.width, want.width);
        ASSERT_EQ(got.height, want.height);
        int differing = 0;
        // Counts differing rows, so a mismatch gives one failure with a measure of its extent.
        // Padding is left out here and checked with the whole block below.
        for (int y = 0; y < want.height; ++y)
            differing += std::memcmp(got.row(y), want.row(y), size_t(want.width)) != 0;
        EXPECT_EQ(differing, 0) << "rows differing";
        // The whole block, header, grey table and rows' padding, is the
        // plain picture packed.
        RECT rect{};
        HGLOBAL block = OrloTextToMask(t, 0, &rect);
        ASSERT_TRUE(block);
        const orlo::Bytes packed = orlo::packDib(want);
        ASSERT_EQ(GlobalSize(block), packed.size());
        EXPECT_EQ(std::memcmp(GlobalLock(block), packed.data(), packed.size()), 0);
        GlobalUnlock(block);
        GlobalFree(block);
        OrloTextDelete(t);
    }
}

TEST(OrloText, ScaleRotateAndFlip) {
    HGLOBAL t = newText("Wide");
    Mask plain = render(t);
    ASSERT_TRUE(OrloTextScale(t, 2.0, 1.0));
    Mask wide = render(t);
    // Two pixels of slack, since the bounds of the scaled text are rounded to whole pixels.
    EXPECT_NEAR(wide.image.width, 2 * plain.image.width, 2);
    EXPECT_EQ(wide.image.height, plain.image.height);
    // Transforms add up on the object: 2.0 and then 0.5 bring the width back to 1 before the next
    // check. The quarter turn is undone in the same way further down.
    OrloTextScale(t, 0.5, 1.0);
    ASSERT_TRUE(OrloTextRotate(t, 0, 0, M_PI / 2));
    Mask turned = render(t);
    // A quarter turn swaps width and height.
    EXPECT_NEAR(turned.image.width, plain.image.height, 1);
    EXPECT_NEAR(turned.image.height, plain.image.width, 1);
    OrloTextRotate(t, 0, 0, -M_PI / 2);
    ASSERT_TRUE(OrloTextFlipVertically(t, 0));
    Mask flipped = render(t);
    RECT a = inkOf(plain.image), b = inkOf(flipped.image);
    // The flip turns the distance from the top into the distance from the bottom. As bottom is
    // exclusive, ink starting at row 3 of 28 must end at 25, and 28 - 25 is 3.
    EXPECT_EQ(a.top, plain.image.height - b.bottom);
    OrloTextDelete(t);
}

}  // namespace
