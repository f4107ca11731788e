// Small DIB fixtures and readers for the effects engine's tests.
#pragma once

#include "win32/memory.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace fxtest {

// A packed DIB in a movable block, freed with the object.
class Dib {
public:
    Dib() = default;
    explicit Dib(HGLOBAL h) : h_(h) {}
    Dib(Dib&& o) noexcept : h_(o.h_) { o.h_ = nullptr; }
    Dib& operator=(Dib&& o) noexcept {
        std::swap(h_, o.h_);
        return *this;
    }
    ~Dib() {
        if (h_)
            GlobalFree(h_);
    }
    HGLOBAL get() const { return h_; }
    explicit operator bool() const { return h_ != nullptr; }

private:
    HGLOBAL h_ = nullptr;
};

inline int rowBytes(int w, int bits) { return ((w * bits + 31) / 32) * 4; }

// A zeroed DIB with a 40-byte header, `colours` table entries and rows.
inline Dib make(int w, int h, int bits, int colours) {
    size_t size = 40 + size_t(colours) * 4 + size_t(rowBytes(w, bits)) * h;
    HGLOBAL g = GlobalAlloc(GHND, size);
    auto* hd = static_cast<BITMAPINFOHEADER*>(GlobalLock(g));
    hd->biSize = 40;
    hd->biWidth = w;
    hd->biHeight = h;
    hd->biPlanes = 1;
    hd->biBitCount = static_cast<WORD>(bits);
    hd->biClrUsed = static_cast<DWORD>(colours);
    GlobalUnlock(g);
    return Dib(g);
}

// Locked access for the test's duration.
struct View {
    explicit View(const Dib& d) : View(d.get()) {}
    explicit View(HGLOBAL g) : h(g) {
        base = static_cast<BYTE*>(GlobalLock(g));
        hd = reinterpret_cast<BITMAPINFOHEADER*>(base);
        table = reinterpret_cast<RGBQUAD*>(base + 40);
        bits = base + 40 + hd->biClrUsed * 4;
        stride = rowBytes(hd->biWidth, hd->biBitCount);
    }
    ~View() { GlobalUnlock(h); }
    BYTE* row(int y) const { return bits + size_t(y) * stride; }
    // Pixel (x, stored row y) of a 24-bit image as (r, g, b) in a COLORREF.
    uint32_t rgb(int x, int y) const {
        const BYTE* p = row(y) + x * 3;
        return p[2] | (p[1] << 8) | (p[0] << 16);
    }
    void setRgb(int x, int y, uint32_t c) const {
        BYTE* p = row(y) + x * 3;
        p[0] = BYTE(c >> 16), p[1] = BYTE(c >> 8), p[2] = BYTE(c);
    }
    int width() const { return hd->biWidth; }
    int height() const { return hd->biHeight; }
    HGLOBAL h;
    BYTE* base;
    BITMAPINFOHEADER* hd;
    RGBQUAD* table;
    BYTE* bits;
    int stride;
};

inline uint32_t rgb(int r, int g, int b) { return uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16); }

inline Dib solid24(int w, int h, uint32_t c) {
    Dib d = make(w, h, 24, 0);
    View v(d);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            v.setRgb(x, y, c);
    return d;
}

inline void grayTable(RGBQUAD* t) {
    for (int i = 0; i < 256; ++i)
        t[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
}

inline Dib gray8(int w, int h, const std::function<int(int, int)>& f) {
    Dib d = make(w, h, 8, 256);
    View v(d);
    grayTable(v.table);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            v.row(y)[x] = static_cast<BYTE>(f(x, y));
    return d;
}

inline Dib rgb24(int w, int h, const std::function<uint32_t(int, int)>& f) {
    Dib d = make(w, h, 24, 0);
    View v(d);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            v.setRgb(x, y, f(x, y));
    return d;
}

// Random pixel data (and table, for palette kinds) of the given kind:
// 24 true colour, 8 gray, 9 palette 8-bit, 4 palette 4-bit, 1 mono.
inline Dib random(int w, int h, int kind, std::mt19937& rng) {
    int bits = kind == 9 ? 8 : kind;
    int colours = kind == 24 ? 0 : kind == 8 || kind == 9 ? 256 : kind == 4 ? 16 : 2;
    Dib d = make(w, h, bits, colours);
    View v(d);
    if (kind == 8)
        grayTable(v.table);
    else
        for (int i = 0; i < colours; ++i)
            v.table[i] = RGBQUAD{BYTE(rng()), BYTE(rng()), BYTE(rng()), 0};
    int used = (w * bits + 7) / 8;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < used; ++x)
            v.row(y)[x] = static_cast<BYTE>(rng());
    // Bits past the last pixel of a sub-byte row stay 0, as writers leave them.
    if (bits < 8 && (w * bits) % 8)
        for (int y = 0; y < h; ++y)
            v.row(y)[used - 1] &= BYTE(0xFF << (8 - (w * bits) % 8));
    return d;
}

// Runs an effect with a ready parameter block.
Dib run(const Dib& in, int code, std::initializer_list<int> params);
// Runs an effect with slider values.
Dib runSliders(const Dib& in, int code, std::initializer_list<int> sliders);

// Pixel bytes (rows without padding) of a DIB.
std::vector<BYTE> pixels(HGLOBAL dib);
inline std::vector<BYTE> pixels(const Dib& d) { return pixels(d.get()); }
// The whole block up to header, table and rows.
std::vector<BYTE> image(HGLOBAL dib);

}  // namespace fxtest
