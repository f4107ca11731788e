// Rendering of text objects: the platform's font and text calls draw the
// string white on black into a 24-bit DIB section, whose brightness becomes
// the 8-bit mask; the object's transform (scale, turns, flips) is applied to
// the mask.
#include "Document.h"
#include "Image.h"
#include "Memory.h"

#include "win32/gdi.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace orlo;

namespace {

// Renders the string into an 8-bit coverage picture (255 ink), unrotated.
// The lengths of the transform's two columns: how much the text's own x and
// y units grow.
double columnScale(const OrloTextObject& o, int column) {
    double s = std::hypot(o.transform[column], o.transform[2 + column]);
    return std::isfinite(s) && s > 1e-6 ? s : 1.0;
}

// Each pixel's largest colour channel of a 24-bit row, written as a byte.
// Where the processor has wider vectors a second build of the loop takes
// many pixels at once; both give the same bytes. Text leaves most of its
// picture black: 32 pixels all 0 are told by their words and written as 0.
#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target_clones("avx2", "default")))
#endif
void brightestChannel(const uint8_t* __restrict src, uint8_t* __restrict dst, int width) {
    auto brightest = [&](int x) {
        const uint8_t b = src[3 * x], g = src[3 * x + 1], r = src[3 * x + 2];
        const uint8_t m = b > g ? b : g;
        dst[x] = m > r ? m : r;
    };
    constexpr int kStretch = 32;
    int x = 0;
    for (; x + kStretch <= width; x += kStretch) {
        uint64_t any = 0;
        for (int i = 0; i < 3 * kStretch / 8; ++i) {
            uint64_t word;
            std::memcpy(&word, src + 3 * x + 8 * i, sizeof word);
            any |= word;
        }
        if (any == 0) {
            std::memset(dst + x, 0, kStretch);
            continue;
        }
        for (int i = 0; i < kStretch; ++i)
            brightest(x + i);
    }
    for (; x < width; ++x)
        brightest(x);
}

// Draws the string white on black into a 24-bit DIB section, unrotated, and
// answers take(section bits, w, h, drawn) (drawn false for an empty text,
// drawn as a space); an empty answer when the section cannot be made.
template <class Take>
auto drawWhiteText(const OrloTextObject& o, const std::string& text, Take take) -> decltype(take(nullptr, 0, 0, false)) {
    LOGFONTA font = o.font;
    double sy = columnScale(o, 1), sx = columnScale(o, 0);
    if (font.lfHeight == 0) font.lfHeight = -std::max(1, o.pointSize);
    font.lfHeight = LONG(std::lround(font.lfHeight * sy));
    font.lfWidth = LONG(std::lround(font.lfWidth * sx));
    font.lfEscapement = font.lfOrientation = 0;
    font.lfQuality = BYTE((o.flags & kOrloTextSmooth) ? ANTIALIASED_QUALITY : NONANTIALIASED_QUALITY);
    decltype(take(nullptr, 0, 0, false)) result{};
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc) return result;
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
            // A new section's pixels are all 0 already: no clearing pass.
            HGDIOBJ oldBmp = SelectObject(dc, bmp);
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, RGB(255, 255, 255));
            RECT r{0, 0, w, h};
            DrawTextA(dc, s, -1, &r, format);
            GdiFlush();
            result = take(static_cast<const uint8_t*>(bits), w, h, !text.empty());
            SelectObject(dc, oldBmp);
        }
        if (bmp) DeleteObject(bmp);
    }
    if (oldFont) SelectObject(dc, oldFont);
    if (hf) DeleteObject(hf);
    DeleteDC(dc);
    return result;
}

// Renders the string into an 8-bit coverage picture (255 ink), unrotated.
std::optional<Image> renderText(const OrloTextObject& o, const std::string& text) {
    return drawWhiteText(o, text, [](const uint8_t* src, int w, int h, bool drawn) -> std::optional<Image> {
        // A new mask is all 0: an empty text keeps it so.
        std::optional<Image> mask = makeImage(w, h, 8);
        if (mask && drawn)
            for (int y = 0; y < h; ++y)
                brightestChannel(src + size_t(y) * size_t(rowBytesFor(w, 24)), mask->row(y), w);
        return mask;
    });
}

// The same straight into the 8-bit grey DIB block that packing the picture
// makes, with no picture between.
HGLOBAL renderTextDib(const OrloTextObject& o, const std::string& text, SIZE* size) {
    return drawWhiteText(o, text, [&](const uint8_t* src, int w, int h, bool drawn) -> HGLOBAL {
        *size = SIZE{w, h};
        const size_t stride = size_t(rowBytesFor(w, 8));
        const size_t headerBytes = sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD);
        // Every byte is written below, so the block is not zeroed first.
        const size_t bytes = headerBytes + stride * size_t(h);
        HGLOBAL block = newUnclearedBlock(bytes);
        Locked l(block);
        if (!l) {
            freeBlock(block);
            return nullptr;
        }
        writeDibHead(l.data, w, h, 8, greyPalette(), 0, 0);
        uint8_t* rows = l.data + headerBytes;
        if (!drawn) {
            std::memset(rows, 0, stride * size_t(h));
            return block;
        }
        for (int y = 0; y < h; ++y) {
            uint8_t* row = rows + size_t(y) * stride;
            brightestChannel(src + size_t(y) * size_t(rowBytesFor(w, 24)), row, w);
            std::memset(row + w, 0, stride - size_t(w));
        }
        return block;
    });
}

// The mask mapped by the 2 x 2 matrix (x' = a x + b y, y' = c x + d y, top-down,
// around the centres) into its bounding box, sampling the nearest source pixel.
Image transformed(const Image& m, const double t[4]) {
    const double a = t[0], b = t[1], c = t[2], d = t[3];
    const double det = a * d - b * c;
    if (!std::isfinite(det) || std::fabs(det) < 1e-9) return m;
    const double w = m.width, h = m.height;
    const double nwf = std::fabs(a * w) + std::fabs(b * h), nhf = std::fabs(c * w) + std::fabs(d * h);
    if (!(nwf < kOrloMaxDimension) || !(nhf < kOrloMaxDimension)) return m;
    int nw = std::max(1, int(std::ceil(nwf - 1e-9)));
    int nh = std::max(1, int(std::ceil(nhf - 1e-9)));
    if (!sizeAllowed(nw, nh)) return m;
    auto out = makeImage(nw, nh, 8);
    if (!out) return m;
    // The inverse matrix takes each output pixel's centre back to the source.
    const double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    for (int y = 0; y < nh; ++y)
        for (int x = 0; x < nw; ++x) {
            double dx = x + 0.5 - nw / 2.0, dy = y + 0.5 - nh / 2.0;
            double sxp = ia * dx + ib * dy + w / 2.0, syp = ic * dx + id * dy + h / 2.0;
            int ix = int(std::floor(sxp)), iy = int(std::floor(syp));
            if (ix < 0 || iy < 0 || ix >= m.width || iy >= m.height) continue;
            out->topRow(y)[x] = m.topRow(iy)[ix];
        }
    return *out;
}

}  // namespace

extern "C" {

HGLOBAL OrloTextToMask(HGLOBAL text, int, RECT* rect) {
    Locked locked(text);
    auto* stored = as<OrloTextObject>(locked);
    if (!stored || stored->size != kOrloTextObjectSize) return nullptr;
    auto data = textDataOf(text);
    if (!data) return nullptr;
    const OrloTextObject& o = data->object;
    // The text was drawn at the vertical scale; what is left of the transform
    // is the width's share, turns and flips.
    const double k = columnScale(o, 1);
    const double rest[4] = {o.transform[0] / k, o.transform[1] / k, o.transform[2] / k, o.transform[3] / k};
    auto near = [](double v, double to) { return std::fabs(v - to) < 1e-9; };
    if (near(rest[0], 1) && near(rest[1], 0) && near(rest[2], 0) && near(rest[3], 1)) {
        // Nothing left to do to the drawn mask: it is the answer as it is.
        SIZE size{};
        HGLOBAL dib = renderTextDib(o, data->text, &size);
        if (!dib) return nullptr;
        stored->offsetX = stored->offsetY = 0;
        if (rect) {
            const int left = int(o.x), top = int(o.y);
            *rect = RECT{left, top, left + int(size.cx), top + int(size.cy)};
        }
        return dib;
    }
    auto mask = renderText(o, data->text);
    if (!mask) return nullptr;
    Image m = std::move(*mask);
    const int w0 = m.width, h0 = m.height;
    if (near(rest[1], 0) && near(rest[2], 0) && rest[0] > 0 && near(std::fabs(rest[3]), 1)) {
        // Only a stretch of the width, and perhaps a flip: exact and filtered.
        if (!near(rest[0], 1)) {
            int w = std::max(1, int(std::lround(m.width * rest[0])));
            if (sizeAllowed(w, m.height)) m = resampleFiltered(m, w, m.height);
        }
        if (rest[3] < 0) {
            Image f = m;
            for (int y = 0; y < m.height; ++y) std::memcpy(f.row(y), m.row(m.height - 1 - y), size_t(m.stride()));
            m = std::move(f);
        }
    } else {
        m = transformed(m, rest);
    }
    // The turned text keeps its centre where the plain text's lies.
    stored->offsetX = -(m.width - w0) / 2.0;
    stored->offsetY = -(m.height - h0) / 2.0;
    if (m.width == w0 && m.height == h0) stored->offsetX = stored->offsetY = 0;
    if (rect) {
        int left = int(o.x + stored->offsetX), top = int(o.y + stored->offsetY);
        *rect = RECT{left, top, left + m.width, top + m.height};
    }
    return dibOf(m);
}

}  // extern "C"
