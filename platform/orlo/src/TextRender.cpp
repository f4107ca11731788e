// Rendering of text objects: the platform's font and text calls draw the
// string white on black into a 24-bit DIB section, whose brightness becomes
// the 8-bit mask; scaling, rotation and flipping are applied to the mask.
#include "Document.h"
#include "Memory.h"

#include "win32/gdi.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace orlo;

namespace {

constexpr uint32_t kTag = 0x5458544F;  // 'OTXT'

// Renders the string into an 8-bit coverage picture (255 ink), unrotated.
std::optional<Image> renderText(const OrloTextObject& o, const std::string& text) {
    LOGFONTA font = o.font;
    double sy = o.scaleY > 0 ? o.scaleY : 1.0, sx = o.scaleX > 0 ? o.scaleX : 1.0;
    if (font.lfHeight == 0) font.lfHeight = -std::max(1, o.pointSize);
    font.lfHeight = LONG(std::lround(font.lfHeight * sy));
    font.lfWidth = LONG(std::lround(font.lfWidth * sx));
    font.lfEscapement = font.lfOrientation = 0;
    font.lfQuality = BYTE(o.smoothEdge ? ANTIALIASED_QUALITY : NONANTIALIASED_QUALITY);
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc) return std::nullopt;
    HFONT hf = CreateFontIndirectA(&font);
    HGDIOBJ oldFont = hf ? SelectObject(dc, hf) : nullptr;
    UINT format = DT_NOPREFIX | DT_EXPANDTABS;
    int align = int(o.flags & kOrloTextAlignMask);
    format |= align == 1 ? DT_CENTER : align == 2 ? DT_RIGHT : DT_LEFT;
    bool wrap = (o.flags & kOrloTextWrap) && o.wrapWidth > 0;
    if (wrap) format |= DT_WORDBREAK;
    RECT box{0, 0, wrap ? o.wrapWidth : 0, 0};
    const char* s = text.empty() ? " " : text.c_str();
    DrawTextA(dc, s, -1, &box, format | DT_CALCRECT);
    int w = std::max<int>(1, wrap ? o.wrapWidth : box.right - box.left);
    int h = std::max<int>(1, box.bottom - box.top);
    std::optional<Image> result;
    if (sizeAllowed(w, h)) {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = w;
        bi.bmiHeader.biHeight = h;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 24;
        void* bits = nullptr;
        HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (bmp && bits) {
            HGDIOBJ oldBmp = SelectObject(dc, bmp);
            std::memset(bits, 0, size_t(rowBytesFor(w, 24)) * size_t(h));
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, RGB(255, 255, 255));
            RECT r{0, 0, w, h};
            DrawTextA(dc, s, -1, &r, format);
            GdiFlush();
            Image mask = *makeImage(w, h, 8);
            const uint8_t* src = static_cast<const uint8_t*>(bits);
            for (int y = 0; y < h; ++y) {
                const uint8_t* p = src + size_t(y) * size_t(rowBytesFor(w, 24));
                uint8_t* d = mask.row(y);
                for (int x = 0; x < w; ++x) d[x] = std::max({p[3 * x], p[3 * x + 1], p[3 * x + 2]});
            }
            if (text.empty()) std::fill(mask.pixels.begin(), mask.pixels.end(), uint8_t(0));
            result = std::move(mask);
            SelectObject(dc, oldBmp);
        }
        if (bmp) DeleteObject(bmp);
    }
    if (oldFont) SelectObject(dc, oldFont);
    if (hf) DeleteObject(hf);
    DeleteDC(dc);
    return result;
}

// Turns the mask by the angle (counter-clockwise) into its bounding box,
// sampling the nearest source pixel.
Image rotated(const Image& m, double angle) {
    double c = std::cos(angle), s = std::sin(angle);
    double w = m.width, h = m.height;
    int nw = std::max(1, int(std::ceil(std::fabs(w * c) + std::fabs(h * s) - 1e-9)));
    int nh = std::max(1, int(std::ceil(std::fabs(w * s) + std::fabs(h * c) - 1e-9)));
    auto out = makeImage(nw, nh, 8);
    if (!out) return m;
    for (int y = 0; y < nh; ++y)
        for (int x = 0; x < nw; ++x) {
            // Top-down coordinates around the centres; y grows downwards.
            double dx = x + 0.5 - nw / 2.0, dy = y + 0.5 - nh / 2.0;
            double sxp = dx * c - dy * s + w / 2.0, syp = dx * s + dy * c + h / 2.0;
            int ix = int(std::floor(sxp)), iy = int(std::floor(syp));
            if (ix < 0 || iy < 0 || ix >= m.width || iy >= m.height) continue;
            out->topRow(y)[x] = m.topRow(iy)[ix];
        }
    return *out;
}

}  // namespace

extern "C" {

HGLOBAL OrloTextToMask(HGLOBAL text, int, RECT* rect) {
    auto data = textDataOf(text);
    if (!data || data->object.tag != kTag) return nullptr;
    const OrloTextObject& o = data->object;
    auto mask = renderText(o, data->text);
    if (!mask) return nullptr;
    Image m = std::move(*mask);
    if (o.scaleX > 0 && o.scaleY > 0 && std::fabs(o.scaleX / o.scaleY - 1.0) > 1e-6) {
        int w = std::max(1, int(std::lround(m.width * o.scaleX / o.scaleY)));
        if (sizeAllowed(w, m.height)) m = resampleFiltered(m, w, m.height);
    }
    if (std::fabs(o.angle) > 1e-9) m = rotated(m, o.angle);
    if (o.flipped) {
        Image f = m;
        for (int y = 0; y < m.height; ++y) std::memcpy(f.row(y), m.row(m.height - 1 - y), size_t(m.stride()));
        m = std::move(f);
    }
    if (rect) *rect = RECT{o.x, o.y, o.x + m.width, o.y + m.height};
    return dibOf(m);
}

}  // extern "C"
