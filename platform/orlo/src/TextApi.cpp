// Text objects: a 256-byte block (layout in the public header) plus a block
// for the string; rendered through the platform's font and text calls into a
// 24-bit DIB section whose brightness becomes the mask.
#include "Document.h"
#include "Memory.h"

#include "win32/gdi.h"
#include "win32/memory.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace orlo;

namespace {

constexpr uint32_t kTag = 0x5458544F;  // 'OTXT'

// Runs f on the locked object; 0 when the handle is not a text object.
template <class F>
int withText(HGLOBAL h, F f) {
    Locked l(h);
    auto* o = as<OrloTextObject>(l);
    if (!o || o->tag != kTag) return 0;
    return f(*o);
}

HGLOBAL stringBlock(const char* s) {
    size_t n = std::strlen(s);
    return blockOf(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(s), n + 1));
}

std::string stringOfObject(const OrloTextObject& o) {
    Locked l(OrloHandleFromField(o.string));
    if (!l) return {};
    auto end = std::find(l.data, l.data + l.size, uint8_t(0));
    return std::string(reinterpret_cast<const char*>(l.data), size_t(end - l.data));
}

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

HGLOBAL OrloTextNew(int x, int y, const char* string, int pointSize, const LOGFONTA* font, COLORREF color) {
    TextData t;
    t.object.tag = kTag;
    t.object.x = x;
    t.object.y = y;
    t.object.pointSize = pointSize > 0 ? pointSize : 24;
    if (font) t.object.font = *font;
    if (!t.object.font.lfFaceName[0]) std::strcpy(t.object.font.lfFaceName, "Arial");
    if (t.object.font.lfWeight == 0) t.object.font.lfWeight = FW_NORMAL;
    t.object.color = color;
    t.object.shadowDarkness = 100;
    t.object.shadowOpacity = 100;
    t.object.smoothEdge = 1;
    t.object.scaleX = t.object.scaleY = 1.0;
    t.text = string ? string : "";
    return textBlockOf(t);
}

void OrloTextDelete(HGLOBAL text) {
    if (!text) return;
    withText(text, [](OrloTextObject& o) {
        freeField(o.string);
        freeField(o.undoString);
        o.tag = 0;
        return 1;
    });
    GlobalFree(text);
}

int OrloTextGetString(HGLOBAL text, char* buffer, int size) {
    return withText(text, [&](OrloTextObject& o) {
        std::string s = stringOfObject(o);
        if (buffer && size > 0) {
            size_t n = std::min(s.size(), size_t(size - 1));
            std::memcpy(buffer, s.data(), n);
            buffer[n] = 0;
        }
        return int(s.size());
    });
}

int OrloTextGetSize(HGLOBAL text) {
    return withText(text, [](OrloTextObject& o) { return int(stringOfObject(o).size()) + 1; });
}

int OrloTextSetStringWithUndo(HGLOBAL text, const char* string, int flag) {
    if (!string) return 0;
    return withText(text, [&](OrloTextObject& o) {
        HGLOBAL fresh = stringBlock(string);
        if (!fresh) return 0;
        if (flag) {
            freeField(o.undoString);
            o.undoString = o.string;
        } else {
            freeField(o.string);
        }
        o.string = OrloFieldFromHandle(fresh);
        o.stringBytes = int32_t(std::strlen(string));
        return 1;
    });
}

int OrloTextGetFont(HGLOBAL text, LOGFONTA* font) {
    if (!font) return 0;
    return withText(text, [&](OrloTextObject& o) {
        *font = o.font;
        return 1;
    });
}

int OrloTextSetFont(HGLOBAL text, const LOGFONTA* font) {
    if (!font) return 0;
    return withText(text, [&](OrloTextObject& o) {
        o.font = *font;
        return 1;
    });
}

int OrloTextGetPointSize(HGLOBAL text) {
    return withText(text, [](OrloTextObject& o) { return o.pointSize; });
}

int OrloTextSetPointSize(HGLOBAL text, int pointSize) {
    return withText(text, [&](OrloTextObject& o) {
        o.pointSize = pointSize;
        return 1;
    });
}

COLORREF OrloTextGetColor(HGLOBAL text) {
    COLORREF c = 0;
    withText(text, [&](OrloTextObject& o) {
        c = o.color;
        return 1;
    });
    return c;
}

int OrloTextSetColor(HGLOBAL text, COLORREF color) {
    return withText(text, [&](OrloTextObject& o) {
        o.color = color;
        return 1;
    });
}

int OrloTextGetSmoothEdge(HGLOBAL text) {
    return withText(text, [](OrloTextObject& o) { return o.smoothEdge; });
}

int OrloTextSetSmoothEdge(HGLOBAL text, int on) {
    return withText(text, [&](OrloTextObject& o) {
        o.smoothEdge = on ? 1 : 0;
        return 1;
    });
}

int OrloTextGetWrapping(HGLOBAL text) {
    return withText(text, [](OrloTextObject& o) { return (o.flags & kOrloTextWrap) ? 1 : 0; });
}

int OrloTextSetWrapping(HGLOBAL text, int on) {
    return withText(text, [&](OrloTextObject& o) {
        o.flags = on ? (o.flags | kOrloTextWrap) : (o.flags & ~kOrloTextWrap);
        return 1;
    });
}

int OrloTextSetWrappingWidth(HGLOBAL text, int width) {
    return withText(text, [&](OrloTextObject& o) {
        o.wrapWidth = std::max(0, width);
        return 1;
    });
}

int OrloTextMove(HGLOBAL text, int x, int y) {
    return withText(text, [&](OrloTextObject& o) {
        o.x = x;
        o.y = y;
        return 1;
    });
}

int OrloTextGetShadow(HGLOBAL text, COLORREF* color, int* softness, int* darkness, int* xOffset, int* yOffset,
                      int* opacity, int* on) {
    return withText(text, [&](OrloTextObject& o) {
        if (color) *color = o.shadowColor;
        if (softness) *softness = o.shadowSoftness;
        if (darkness) *darkness = o.shadowDarkness;
        if (xOffset) *xOffset = o.shadowX;
        if (yOffset) *yOffset = o.shadowY;
        if (opacity) *opacity = o.shadowOpacity;
        if (on) *on = o.shadowOn;
        return 1;
    });
}

int OrloTextSetShadow(HGLOBAL text, COLORREF color, int softness, int darkness, int xOffset, int yOffset, int opacity,
                      int on) {
    return withText(text, [&](OrloTextObject& o) {
        o.shadowColor = color;
        o.shadowSoftness = softness;
        o.shadowDarkness = darkness;
        o.shadowX = xOffset;
        o.shadowY = yOffset;
        o.shadowOpacity = opacity;
        o.shadowOn = on ? 1 : 0;
        return 1;
    });
}

int OrloTextScale(HGLOBAL text, double horizontal, double vertical) {
    if (!(horizontal > 0) || !(vertical > 0)) return 0;
    return withText(text, [&](OrloTextObject& o) {
        o.scaleX = (o.scaleX > 0 ? o.scaleX : 1.0) * horizontal;
        o.scaleY = (o.scaleY > 0 ? o.scaleY : 1.0) * vertical;
        return 1;
    });
}

int OrloTextRotate(HGLOBAL text, int, int, double radians) {
    if (!std::isfinite(radians)) return 0;
    return withText(text, [&](OrloTextObject& o) {
        // A flipped object turns the other way, so flip-turn-flip mirrors.
        o.angle = std::remainder(o.angle + (o.flipped ? -radians : radians), 2 * M_PI);
        return 1;
    });
}

int OrloTextFlipVertically(HGLOBAL text, int) {
    return withText(text, [](OrloTextObject& o) {
        o.flipped = !o.flipped;
        return 1;
    });
}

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
