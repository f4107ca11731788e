// Small DIBs for the bitmap tests, built and read pixel by pixel, top-down.
#pragma once

#include "support/Dib.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace dibtest {

// A packed DIB of any depth with a grey colour table of `colours` entries
// (0: none), pixels from `value(x, y)` (top-down): COLORREF for 24 bits, the
// index or bits otherwise.
inline HGLOBAL make(int w, int h, int bits, const std::function<DWORD(int, int)>& value, int colours = -1) {
    if (colours < 0)
        colours = bits <= 8 ? (1 << bits) : 0;
    int row = DibRowBytes(w, bits);
    HGLOBAL g = GlobalAlloc(GHND, sizeof(BITMAPINFOHEADER) + colours * 4 + SIZE_T(row) * h);
    auto* hd = static_cast<BITMAPINFOHEADER*>(GlobalLock(g));
    hd->biSize = sizeof(BITMAPINFOHEADER);
    hd->biWidth = w;
    hd->biHeight = h;
    hd->biPlanes = 1;
    hd->biBitCount = WORD(bits);
    hd->biSizeImage = DWORD(row * h);
    hd->biXPelsPerMeter = 2835;
    hd->biYPelsPerMeter = 1000;
    hd->biClrUsed = DWORD(colours);
    auto* table = reinterpret_cast<RGBQUAD*>(hd + 1);
    for (int i = 0; i < colours; ++i) {
        BYTE v = BYTE(colours > 1 ? i * 255 / (colours - 1) : 0);
        table[i] = RGBQUAD{v, v, v, 0};
    }
    BYTE* bitsPtr = reinterpret_cast<BYTE*>(table + colours);
    for (int y = 0; y < h; ++y) {
        BYTE* r = bitsPtr + SIZE_T(h - 1 - y) * row;
        for (int x = 0; x < w; ++x) {
            DWORD v = value(x, y);
            if (bits == 24) {
                r[3 * x] = GetBValue(v);
                r[3 * x + 1] = GetGValue(v);
                r[3 * x + 2] = GetRValue(v);
            } else if (bits == 8) {
                r[x] = BYTE(v);
            } else if (bits == 16) {
                r[2 * x] = BYTE(v);
                r[2 * x + 1] = BYTE(v >> 8);
            } else {
                int per = 8 / bits;
                r[x / per] |= BYTE((v & ((1 << bits) - 1)) << ((per - 1 - x % per) * bits));
            }
        }
    }
    GlobalUnlock(g);
    return g;
}

inline HGLOBAL solid24(int w, int h, COLORREF c) {
    return make(w, h, 24, [c](int, int) { return c; });
}
inline HGLOBAL solid8(int w, int h, BYTE v) {
    return make(w, h, 8, [v](int, int) { return v; });
}

// Pixel (x, y), top-down: COLORREF for 24 bits, the index or bits otherwise.
inline DWORD at(HGLOBAL dib, int x, int y) {
    DibView v(dib);
    if (!v || x < 0 || y < 0 || x >= v.width || y >= v.height)
        return 0xFFFFFFFF;
    const BYTE* r = v.rowFromTop(y);
    if (v.bitCount == 24)
        return RGB(r[3 * x + 2], r[3 * x + 1], r[3 * x]);
    if (v.bitCount == 8)
        return r[x];
    int per = 8 / v.bitCount;
    return (r[x / per] >> ((per - 1 - x % per) * v.bitCount)) & ((1 << v.bitCount) - 1);
}

inline SIZE size(HGLOBAL dib) {
    DibView v(dib);
    return v ? SIZE{v.width, v.height} : SIZE{0, 0};
}

inline int bitCount(HGLOBAL dib) {
    DibView v(dib);
    return v ? v.bitCount : 0;
}

// The whole image as rows of pixel values, for comparing small pictures.
inline std::vector<std::vector<DWORD>> pixels(HGLOBAL dib) {
    SIZE s = size(dib);
    std::vector<std::vector<DWORD>> out(s.cy, std::vector<DWORD>(s.cx));
    for (int y = 0; y < s.cy; ++y)
        for (int x = 0; x < s.cx; ++x)
            out[y][x] = at(dib, x, y);
    return out;
}

// Frees the blocks it holds when the test ends.
struct Owned {
    std::vector<HGLOBAL> blocks;
    HGLOBAL operator()(HGLOBAL h) {
        if (h)
            blocks.push_back(h);
        return h;
    }
    ~Owned() {
        for (HGLOBAL h : blocks)
            GlobalFree(h);
    }
};

}  // namespace dibtest
