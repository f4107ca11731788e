// A photo-like test picture drawn from code (sky, sun, hills, a house, fine
// texture), so the effect sheet and the benchmark need no image file.
#pragma once

#include "win32/memory.h"

#include <cmath>
#include <cstdint>

namespace fxtool {

// A new 24-bit packed DIB of the given size; null when memory runs out.
inline HGLOBAL MakeSamplePhoto(int w, int h) {
    int stride = ((w * 24 + 31) / 32) * 4;
    SIZE_T size = 40 + SIZE_T(stride) * h;
    HGLOBAL g = GlobalAlloc(GHND, size);
    if (!g)
        return nullptr;
    BYTE* base = static_cast<BYTE*>(GlobalLock(g));
    auto* hd = reinterpret_cast<BITMAPINFOHEADER*>(base);
    hd->biSize = 40;
    hd->biWidth = w;
    hd->biHeight = h;
    hd->biPlanes = 1;
    hd->biBitCount = 24;
    hd->biSizeImage = static_cast<DWORD>(SIZE_T(stride) * h);
    hd->biXPelsPerMeter = hd->biYPelsPerMeter = 2835;
    uint32_t noise = 12345;
    for (int row = 0; row < h; ++row) {
        BYTE* p = base + 40 + SIZE_T(row) * stride;
        // Stored row 0 is the bottom: v runs from 0 at the top to 1 at the bottom.
        double v = 1.0 - double(row) / h;
        for (int x = 0; x < w; ++x, p += 3) {
            double u = double(x) / w;
            double hill = 0.62 + 0.08 * std::sin(u * 9.0) + 0.05 * std::sin(u * 23.0 + 1.0);
            double r, gg, b;
            if (v < hill) {
                r = 90 + 100 * v, gg = 150 + 80 * v, b = 235;  // sky
                double sx = u - 0.78, sy = (v - 0.18) * h / w;
                double d = std::sqrt(sx * sx + sy * sy);
                if (d < 0.07)
                    r = 255, gg = 230, b = 120;  // sun
                else if (d < 0.11)
                    r += 60 * (0.11 - d) / 0.04, gg += 40 * (0.11 - d) / 0.04;
            } else {
                double shade = 0.6 + 0.4 * std::sin(u * 40.0 + v * 30.0);
                r = 50 + 40 * shade, gg = 110 + 60 * shade, b = 40 + 20 * shade;  // grass
            }
            // A house: red walls, a dark roof, a yellow window.
            if (u > 0.18 && u < 0.42 && v > 0.55 && v < 0.85) {
                r = 180, gg = 50, b = 40;
                if (u > 0.26 && u < 0.33 && v > 0.63 && v < 0.72)
                    r = 250, gg = 220, b = 90;
            }
            if (v > 0.42 && v <= 0.55 && std::fabs(u - 0.30) < (v - 0.42) * 1.0)
                r = 70, gg = 40, b = 35;
            noise = noise * 1103515245u + 12345u;
            double grain = double((noise >> 16) & 31) - 15.5;
            auto px = [&](double c) { return BYTE(std::fmin(255.0, std::fmax(0.0, c + grain * 0.6))); };
            p[0] = px(b), p[1] = px(gg), p[2] = px(r);
        }
    }
    GlobalUnlock(g);
    return g;
}

}  // namespace fxtool
