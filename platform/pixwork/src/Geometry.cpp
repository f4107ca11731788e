// Sizes, exact and free rotations, crops and resampling.
#include "pixwork/Pixwork.h"

#include "DibBlock.h"
#include "Geometry_p.h"

#include <algorithm>

using namespace pixwork;

int GetDibSize(HGLOBAL dib, int* width, int* height) {
    DibView v(dib);
    if (width)
        *width = v ? v.width : 0;
    if (height)
        *height = v ? v.height : 0;
    return v ? 1 : 0;
}

namespace pixwork {

namespace {

// Source pixel of destination (x, y) for a counter-clockwise turn of
// quarter * 90 degrees; w, h the source's size.
inline void sourceOf(int quarter, int w, int h, int x, int y, int* sx, int* sy) {
    switch (quarter) {
    case 1:
        *sx = y;
        *sy = h - 1 - x;
        break;
    case 2:
        *sx = w - 1 - x;
        *sy = h - 1 - y;
        break;
    case 3:
        *sx = w - 1 - y;
        *sy = x;
        break;
    default:
        *sx = x;
        *sy = y;
        break;
    }
}

inline int getBits(const BYTE* row, int x, int bitCount) {
    if (bitCount == 1)
        return (row[x >> 3] >> (7 - (x & 7))) & 1;
    return (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
}

inline void setBits(BYTE* row, int x, int bitCount, int v) {
    if (bitCount == 1) {
        SetMaskBit(row, x, v != 0);
    } else if (x & 1) {
        row[x >> 1] = BYTE((row[x >> 1] & 0xF0) | (v & 0x0F));
    } else {
        row[x >> 1] = BYTE((row[x >> 1] & 0x0F) | (v << 4));
    }
}

}  // namespace

void TurnPlain(const Raster& src, const Raster& dst, int quarter) {
    const int bpp = src.bitCount / 8;
    for (int y = 0; y < dst.height; ++y) {
        BYTE* d = dst.row(y);
        for (int x = 0; x < dst.width; ++x) {
            int sx, sy;
            sourceOf(quarter, src.width, src.height, x, y, &sx, &sy);
            const BYTE* s = src.row(sy);
            if (src.bitCount < 8)
                setBits(d, x, src.bitCount, getBits(s, sx, src.bitCount));
            else
                std::memcpy(d + size_t(x) * bpp, s + size_t(sx) * bpp, size_t(bpp));
        }
    }
}

namespace {

// Whole-byte pixels turned in square tiles, so both rows and columns stay in
// the cache.
template <int Bpp>
void turnTiled(const Raster& src, const Raster& dst, int quarter) {
    constexpr int kTile = 32;
    for (int ty = 0; ty < dst.height; ty += kTile) {
        const int yEnd = std::min(dst.height, ty + kTile);
        for (int tx = 0; tx < dst.width; tx += kTile) {
            const int xEnd = std::min(dst.width, tx + kTile);
            for (int y = ty; y < yEnd; ++y) {
                BYTE* d = dst.row(y) + size_t(tx) * Bpp;
                int sx, sy;
                sourceOf(quarter, src.width, src.height, tx, y, &sx, &sy);
                // Stepping x by one moves the source by (dx, dy).
                int dx = 0, dy = 0;
                if (quarter == 1)
                    dy = -1;
                else if (quarter == 2)
                    dx = -1;
                else if (quarter == 3)
                    dy = 1;
                else
                    dx = 1;
                const BYTE* s = src.row(sy) + ptrdiff_t(sx) * Bpp;
                const ptrdiff_t step = ptrdiff_t(dy) * src.stride + ptrdiff_t(dx) * Bpp;
                for (int x = tx; x < xEnd; ++x, d += Bpp, s += step)
                    std::memcpy(d, s, Bpp);
            }
        }
    }
}

}  // namespace

void TurnFast(const Raster& src, const Raster& dst, int quarter) {
    switch (src.bitCount) {
    case 8:
        turnTiled<1>(src, dst, quarter);
        break;
    case 16:
        turnTiled<2>(src, dst, quarter);
        break;
    case 24:
        turnTiled<3>(src, dst, quarter);
        break;
    case 32:
        turnTiled<4>(src, dst, quarter);
        break;
    default:
        TurnPlain(src, dst, quarter);
        break;
    }
}

}  // namespace pixwork

HGLOBAL ProcessExactRotate(HGLOBAL dib, int degrees) {
    if (degrees % 90 != 0)
        return nullptr;
    const int quarter = ((degrees / 90) % 4 + 4) % 4;
    DibView v(dib);
    if (!v)
        return nullptr;
    const bool sideways = quarter == 1 || quarter == 3;
    NewDib out(v, sideways ? v.height : v.width, sideways ? v.width : v.height, sideways);
    if (!out)
        return nullptr;
    TurnFast(rasterOf(v), out.raster(), quarter);
    return out.release();
}
