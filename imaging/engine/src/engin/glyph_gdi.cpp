// Glyph rasterisation through the platform's text drawing: one character at
// a time, in black and white, softened by the box filter.
#include "compose_p.h"
#include "textrender_p.h"
#include "win32/gdi.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace qim {

namespace {

// Margin in pixels between the cell's edge and the text. rasterizeGlyph also hands it to
// boxFilter, so the text offset and the filter change together.
constexpr int32_t kMargin = 2;

// The grey palette (entry i = (i, i, i)) and the black brush, made once and
// kept for the life of the process.
struct TextObjects {
    HPALETTE grey = nullptr;
    HBRUSH black = nullptr;
};

// call_once makes concurrent first calls wait for one set of objects. If either object could not
// be created its field stays null and the creation is not tried again, so this call and later ones
// throw QERR_NOPLUGIN.
const TextObjects& textObjects() {
    static TextObjects objects;
    static std::once_flag once;
    std::call_once(once, [] {
        // LOGPALETTE already contains one PALETTEENTRY, so room for 256 more is ample.
        std::vector<uint8_t> buf(sizeof(LOGPALETTE) + 256 * sizeof(PALETTEENTRY));
        auto* lp = reinterpret_cast<LOGPALETTE*>(buf.data());
        lp->palVersion = 0x300;
        lp->palNumEntries = 256;
        for (int i = 0; i < 256; ++i)
            (&lp->palPalEntry[0])[i] = PALETTEENTRY{BYTE(i), BYTE(i), BYTE(i), 0};
        objects.grey = CreatePalette(lp);
        objects.black = CreateSolidBrush(RGB(0, 0, 0));
    });
    if (!objects.grey || !objects.black)
        qimThrow(QERR_NOPLUGIN);
    return objects;
}

}  // namespace

// A line feed returns at once with only its kind set. Space and return are drawn like other
// characters, so they too get an advance, a cell and a block.
QimGlyph rasterizeGlyph(QimTextRecord* r, uint16_t ch) {
    QimGlyph g{};
    const uint16_t one[3] = {1, ch, 0};
    char bytes[8] = {};
    qimStrToCStr(one, bytes);
    const int n = int(std::strlen(bytes));
    if (n == 1 && bytes[0] == '\n') {
        g.kind = QGK_LINEFEED;
        return g;
    }
    // The tests need n == 1, so a character that converts to several bytes is a QGK_CHAR whatever
    // its first byte is.
    g.kind = n == 1 && bytes[0] == ' ' ? QGK_SPACE : n == 1 && bytes[0] == '\r' ? QGK_RETURN : QGK_CHAR;
    const TextObjects& objs = textObjects();
    LOGFONTA lf;
    std::memcpy(&lf, r->font, sizeof lf);
    HFONT font = CreateFontIndirectA(&lf);
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bmp = nullptr;
    QimBlockInfo* raw = nullptr;
    // Runs once, through guarded after an exception or directly at the end. The DC goes first:
    // after an exception the bitmap and the font may still be selected in it, and GDI does not
    // delete a selected object.
    auto release = [&] {
        if (dc)
            DeleteDC(dc);
        if (bmp)
            DeleteObject(bmp);
        if (font)
            DeleteObject(font);
        qimDeleteBlock(raw);
        raw = nullptr;
    };
    guarded(
        [&] {
            if (!font || !dc)
                qimThrow(QERR_NOPLUGIN);
            HPALETTE oldPal = SelectPalette(dc, objs.grey, FALSE);
            HGDIOBJ oldFont = SelectObject(dc, font);
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, RGB(255, 255, 255));
            SIZE ext{0, 0};
            GetTextExtentPoint32A(dc, bytes, n, &ext);
            const int32_t cx = ext.cx, cy = ext.cy;
            g.advance = lf.lfItalic ? 2 * cx : cx;
            // The width is rounded up to a multiple of 4. With cx = 10 an upright font gives (4 +
            // 10 + 10 + 3) & ~3 = 24; an italic one has advance 20 and gives 36. The right margin
            // is then 24 - 2 - 10 = 12 in the upright case.
            g.cellW = std::max<int32_t>(4, (2 * kMargin + g.advance + cx + 3) & ~3);
            g.cellH = std::max<int32_t>(1, cy + 2 * kMargin);
            g.marginTop = g.marginBottom = g.marginLeft = uint8_t(kMargin);
            // Clamped because the margin is stored in one byte.
            g.marginRight = uint8_t(std::clamp<int32_t>(g.cellW - kMargin - cx, 0, 255));
            // The DC still holds its default one-bit bitmap here, so the compatible bitmap is
            // monochrome too. That is what makes the text pure black and white.
            bmp = CreateCompatibleBitmap(dc, g.cellW, g.cellH);
            if (!bmp)
                qimThrow(QERR_NOPLUGIN);
            HGDIOBJ oldBmp = SelectObject(dc, bmp);
            RECT cell{0, 0, g.cellW, g.cellH};
            FillRect(dc, &cell, objs.black);
            RECT box{kMargin, kMargin, g.cellW, g.cellH};
            DrawTextA(dc, bytes, n, &box, 0);
            // GetDIBits requires that the bitmap is not selected in a DC, so it is taken out
            // before the read.
            SelectObject(dc, oldBmp);
            SelectObject(dc, oldFont);
            SelectPalette(dc, oldPal, FALSE);
            // Read back as 32-bit rows, top-down: ink is white, the rest black.
            BITMAPINFO bi;
            std::memset(&bi, 0, sizeof bi);
            bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
            bi.bmiHeader.biWidth = g.cellW;
            bi.bmiHeader.biHeight = -g.cellH;
            bi.bmiHeader.biPlanes = 1;
            bi.bmiHeader.biBitCount = 32;
            std::vector<uint32_t> px(size_t(g.cellW) * size_t(g.cellH));
            GetDIBits(dc, bmp, 0, UINT(g.cellH), px.data(), &bi, DIB_RGB_COLORS);
            raw = makePixelBlock(g.cellW, g.cellH, 8);
            // The mask drops the unused fourth byte of each pixel. One index serves both buffers,
            // so rows in the block must be exactly cellW bytes long.
            for (size_t i = 0; i < px.size(); ++i)
                qimBlockPixels(raw)[i] = (px[i] & 0xFFFFFF) ? 255 : 0;
            g.block = boxFilter(raw, kMargin, 1, 0, 0);
        },
        release);
    release();
    return g;
}

}  // namespace qim
