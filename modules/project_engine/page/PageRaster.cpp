/*
 * Turns and blurs DIBs by working on their pixels directly, and computes the outlines and bounds
 * of turned rectangles. The turning and blurring functions read the source through a DibView,
 * write into a new DIB made by newDib and leave the source unchanged; the caller owns the result,
 * and null means there is none. RotateDib reverses the direction of the angle, then sends right
 * angles to an exact pixel copy and all others to a sampled turn in 16.16 fixed point. Rows are
 * counted from the bottom of the picture, which decides the signs in the pixel mappings.
 */
#include "project_engine/PageRaster.h"

#include "support/Dib.h"
#include "support/DibUtils.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Both sides are held to the limit before they are multiplied, and in 64 bits, so the product
// cannot overflow and later casts to int keep the value.
bool sizeFits(int64_t w, int64_t h) {
    return w > 0 && h > 0 && w <= kDibMaxDimension && h <= kDibMaxDimension && w * h <= kDibMaxPixels;
}

// A zeroed DIB of `like`'s header and depth with `colours` table entries
// (null: `like`'s own table), held to the picture limits.
HGLOBAL newDib(const DibView& like, int64_t w, int64_t h, int bitCount, const RGBQUAD* colours, int colourCount) {
    if (!like || !sizeFits(w, h))
        return nullptr;
    const int rowBytes = DibRowBytes(int(w), bitCount);
    // Header, colour table of four bytes an entry, then the padded rows, all in one block.
    const SIZE_T size = sizeof(BITMAPINFOHEADER) + SIZE_T(colourCount) * 4 + SIZE_T(rowBytes) * SIZE_T(h);
    HGLOBAL out = GlobalAlloc(GHND, size);
    if (!out)
        return nullptr;
    auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(out));
    *header = *like.header;
    // Only the plain header is stored, so its size is set afresh in case the source had a longer
    // one. Fields not overwritten here, such as the resolution, carry over from the source.
    header->biSize = sizeof(BITMAPINFOHEADER);
    header->biWidth = LONG(w);
    header->biHeight = LONG(h);
    header->biPlanes = 1;
    header->biBitCount = WORD(bitCount);
    header->biCompression = BI_RGB;
    header->biClrUsed = DWORD(colourCount);
    header->biClrImportant = 0;
    header->biSizeImage = DWORD(SIZE_T(rowBytes) * SIZE_T(h));
    if (colourCount)
        std::memcpy(header + 1, colours, SIZE_T(colourCount) * 4);
    GlobalUnlock(out);
    return out;
}

HGLOBAL newDibLike(const DibView& like, int64_t w, int64_t h) {
    // Above 8 bits any colour table of the source is dropped, and the pixels follow the header
    // directly.
    const int colours = like.bitCount > 8 ? 0 : like.colourCount;
    return newDib(like, w, h, like.bitCount, like.colours, colours);
}

bool paletteDepth(int bits) { return bits == 1 || bits == 4 || bits == 8; }
bool quarterDepth(int bits) { return paletteDepth(bits) || bits == 24; }

// The leftmost pixel sits in the highest bits. At 4 bits an even x is the upper half of its byte;
// at 1 bit, x = 10 is byte 1 shifted right by 5.
int getIndex(const BYTE* row, int x, int bits) {
    switch (bits) {
    case 8:
        return row[x];
    case 4:
        return (x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4;
    default:
        return (row[x >> 3] >> (7 - (x & 7))) & 1;
    }
}

// Below 8 bits a byte holds several pixels, so only the bits of pixel x are replaced and its
// neighbours stay. Excess bits of v are dropped.
void setIndex(BYTE* row, int x, int bits, int v) {
    switch (bits) {
    case 8:
        row[x] = BYTE(v);
        break;
    case 4:
        if (x & 1)
            row[x >> 1] = BYTE((row[x >> 1] & 0xF0) | (v & 0x0F));
        else
            row[x >> 1] = BYTE((row[x >> 1] & 0x0F) | ((v & 0x0F) << 4));
        break;
    default:
        if (v & 1)
            row[x >> 3] |= BYTE(0x80 >> (x & 7));
        else
            row[x >> 3] &= BYTE(~(0x80 >> (x & 7)));
        break;
    }
}

// Copies pixel (sx of srcRow) to (dx of dstRow) at any supported depth.
inline void copyPixel(const BYTE* srcRow, int sx, BYTE* dstRow, int dx, int bits) {
    if (bits == 24) {
        std::memcpy(dstRow + 3 * dx, srcRow + 3 * sx, 3);
    } else {
        setIndex(dstRow, dx, bits, getIndex(srcRow, sx, bits));
    }
}

// True when each index equals its own brightness. Only then may indexes be averaged like colour
// values, as blurring and interpolation do.
bool identityGrey(const DibView& v) {
    if (v.bitCount != 8 || v.colourCount != 256)
        return false;
    for (int i = 0; i < 256; ++i)
        if (v.colours[i].rgbBlue != i || v.colours[i].rgbGreen != i || v.colours[i].rgbRed != i)
            return false;
    return true;
}

int nearestIndex(const DibView& v, COLORREF c) {
    // The result is -1 for an unreadable DIB, a depth without a palette or an empty table, so
    // callers must test it before using it as an index.
    if (!v || !paletteDepth(v.bitCount) || v.colourCount <= 0)
        return -1;
    const int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
    if (identityGrey(v))
        return std::clamp(int(std::lround(0.3 * r + 0.59 * g + 0.11 * b)), 0, 255);
    int best = 0, bestDistance = 1 << 30;
    for (int i = 0; i < v.colourCount; ++i) {
        const RGBQUAD& q = v.colours[i];
        const int d = std::abs(q.rgbRed - r) + std::abs(q.rgbGreen - g) + std::abs(q.rgbBlue - b);
        // The strict comparison keeps the lowest index when several entries are equally near.
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

int32_t fixed16(double v) { return int32_t(std::lround(v * 65536.0)); }

}  // namespace

HGLOBAL RotateDib(HGLOBAL dib, SIZE* outSize, int degrees, COLORREF background) {
    // The two functions below turn clockwise, so the angle is reversed here: 90 becomes 270 and
    // -90 becomes 90. The outer steps bring any input into 0 to 359.
    const int turn = ((360 - degrees % 360) % 360 + 360) % 360;
    // A full or zero turn gives null, the same as a failure, so a caller has to rule out such
    // angles itself.
    if (turn == 0)
        return nullptr;
    if (turn % 90 == 0)
        return RotateDibQuarter(dib, turn, outSize);
    return RotateDibAny(dib, turn, background, outSize);
}

HGLOBAL RotateDibQuarter(HGLOBAL dib, int degrees, SIZE* outSize) {
    if (degrees != 90 && degrees != 180 && degrees != 270)
        return nullptr;
    DibView src(dib);
    if (!src || !quarterDepth(src.bitCount))
        return nullptr;
    const int w = src.width, h = src.height;
    // A quarter turn swaps the sides; a half turn keeps them.
    const int nw = degrees == 180 ? w : h, nh = degrees == 180 ? h : w;
    HGLOBAL out = newDibLike(src, nw, nh);
    DibView dst(out);
    // GlobalFree returns null on success, so this both releases the block and yields the null
    // result.
    if (!dst)
        return out ? GlobalFree(out) : nullptr;
    // Rows are stored bottom-up: (x, r) with r counted from the bottom. A
    // clockwise quarter turn on screen takes source (x, r) to (r, w - 1 - x).
    for (int r = 0; r < nh; ++r) {
        BYTE* d = dst.row(r);
        for (int x = 0; x < nw; ++x) {
            int sx, sr;
            // Walks the target and looks up the source, so each target pixel is written exactly
            // once. For 90 degrees and a source 4 wide, target (0, 0) reads source (3, 0).
            if (degrees == 90) {
                sx = w - 1 - r;
                sr = x;
            } else if (degrees == 180) {
                sx = w - 1 - x;
                sr = h - 1 - r;
            } else {
                sx = r;
                sr = h - 1 - x;
            }
            copyPixel(src.row(sr), sx, d, x, src.bitCount);
        }
    }
    if (outSize)
        *outSize = {nw, nh};
    return out;
}

HGLOBAL RotateDibAny(HGLOBAL dib, double degrees, COLORREF background, SIZE* outSize) {
    DibView src(dib);
    if (!src || !quarterDepth(src.bitCount))
        return nullptr;
    const double radians = degrees * 3.14159265358979323846 / 180.0;
    const int64_t c = fixed16(std::cos(radians)), s = fixed16(std::sin(radians));
    const int64_t w = src.width, h = src.height;
    // The box around the turned picture, rounded to whole pixels: 100 x 50 turned by 30 degrees
    // becomes 112 x 93.
    const int64_t nw = (w * std::abs(c) + h * std::abs(s) + 32768) >> 16;
    const int64_t nh = (w * std::abs(s) + h * std::abs(c) + 32768) >> 16;
    HGLOBAL out = newDibLike(src, nw, nh);
    DibView dst(out);
    if (!dst)
        return out ? GlobalFree(out) : nullptr;

    const int bits = src.bitCount;
    // Averaging means something only for colour values or an identity grey table; with any other
    // palette a mix of two indexes would be an unrelated colour, so single pixels are copied.
    const bool interpolate = bits == 24 || identityGrey(src);
    // The max turns a failed search into entry 0, which keeps the index valid.
    const int bgIndex = bits == 24 ? 0 : std::max(0, nearestIndex(src, background));
    // In the byte order of a 24-bit pixel: blue, green, red.
    const BYTE bg[3] = {GetBValue(background), GetGValue(background), GetRValue(background)};
    // Source position of a target pixel centre, in 16.16, rows bottom-up. A
    // clockwise turn on screen maps target offsets (X, R) back by
    // x = cX - sR, r = sX + cR about the centres.
    const int64_t half = 32768;
    for (int64_t R = 0; R < nh; ++R) {
        BYTE* d = dst.row(int(R));
        const int64_t ry = 2 * R + 1 - nh;  // doubled offset from the centre
        // Offsets are doubled so that half-pixel centres stay whole numbers, then halved again.
        // Shifting w by 15 gives the source centre in 16.16, and taking off half turns a pixel
        // centre into its index. With no turn and w = nw = 4 this is -98304 + 131072 - 32768 = 0,
        // column 0.
        int64_t fx = ((1 - nw) * c - ry * s) / 2 + (w << 15) - half;
        int64_t fy = ((1 - nw) * s + ry * c) / 2 + (h << 15) - half;
        for (int64_t X = 0; X < nw; ++X, fx += c, fy += s) {
            // The shift rounds downward, so a position just left of or below the picture becomes
            // -1 and takes the background instead of pixel 0.
            const int64_t ix = fx >> 16, iy = fy >> 16;
            const int x = int(X);
            if (ix < 0 || iy < 0 || ix >= w || iy >= h) {
                if (bits == 24)
                    std::memcpy(d + 3 * x, bg, 3);
                else
                    setIndex(d, x, bits, bgIndex);
                continue;
            }
            const BYTE* s0 = src.row(int(iy));
            // The last column and row have no further neighbour to blend with, so their pixel is
            // copied; reading on would leave the picture.
            if (!interpolate || ix == w - 1 || iy == h - 1) {
                copyPixel(s0, int(ix), d, x, bits);
                continue;
            }
            // The fraction is cut to eighths, so the four weights add up to 64; adding 32 and
            // shifting by 6 divides with rounding. A position halfway in both directions gives
            // each pixel 16.
            const int wx = int((fx >> 13) & 7), wy = int((fy >> 13) & 7);
            const int w00 = (8 - wx) * (8 - wy), w10 = wx * (8 - wy), w01 = (8 - wx) * wy, w11 = wx * wy;
            const BYTE* s1 = src.row(int(iy) + 1);
            if (bits == 24) {
                const BYTE* a = s0 + 3 * ix;
                const BYTE* b = s1 + 3 * ix;
                for (int k = 0; k < 3; ++k)
                    d[3 * x + k] = BYTE((a[k] * w00 + a[k + 3] * w10 + b[k] * w01 + b[k + 3] * w11 + 32) >> 6);
            } else {
                d[x] = BYTE((s0[ix] * w00 + s0[ix + 1] * w10 + s1[ix] * w01 + s1[ix + 1] * w11 + 32) >> 6);
            }
        }
    }
    if (outSize)
        *outSize = {LONG(nw), LONG(nh)};
    return out;
}

// Replaces each pixel by the mean of an n x n window, taken as two one-way passes. It accepts only
// 24-bit pictures and identity grey ones, where averaging is valid, and treats n below 2 as 2.
HGLOBAL BlurDib(HGLOBAL dib, int n) {
    DibView src(dib);
    if (!src || !(src.bitCount == 24 || identityGrey(src)))
        return nullptr;
    n = std::max(n, 2);
    if (n > kDibMaxDimension)
        return nullptr;
    HGLOBAL out = newDibLike(src, src.width, src.height);
    DibView dst(out);
    if (!dst)
        return out ? GlobalFree(out) : nullptr;
    // One entry for each sum n bytes can reach, holding the rounded mean, so the loops look up
    // instead of dividing. With n = 3 a sum of 5 gives (5 + 1) / 3 = 2.
    std::vector<BYTE> quotient(size_t(255) * n + 1);
    for (size_t sum = 0; sum < quotient.size(); ++sum)
        quotient[sum] = BYTE((sum + size_t(n / 2)) / size_t(n));
    // For an even n the window reaches one pixel further back than forward: n = 4 covers offsets
    // -2 to 1, and n = 5 covers -2 to 2.
    const int C = src.bitCount / 8, W = src.width, H = src.height, before = n / 2;
    const size_t line = size_t(W) * C;
    // Rows first, into a tight buffer; then columns from it, all columns of a
    // row at once, so both passes walk memory in order. Windows run from
    // n/2 before the pixel; edge pixels repeat.
    std::vector<BYTE> across(line * size_t(H));
    std::vector<int> sums(line);
    for (int r = 0; r < H; ++r) {
        const BYTE* s = src.row(r);
        BYTE* d = across.data() + line * size_t(r);
        for (int ch = 0; ch < C; ++ch) {
            int sum = 0;
            for (int k = -before; k < n - before; ++k)
                sum += s[std::clamp(k, 0, W - 1) * C + ch];
            for (int x = 0; x < W; ++x) {
                d[x * C + ch] = quotient[size_t(sum)];
                // Slides the window by adding the pixel that enters and taking off the one that
                // leaves, so the cost does not grow with n. Both positions are clamped like the
                // starting sum; otherwise the sum would drift at the edges.
                sum += s[std::min(x - before + n, W - 1) * C + ch] - s[std::max(x - before, 0) * C + ch];
            }
        }
    }
    // The second pass keeps one running sum for each byte of a row, starting with the window
    // around row 0.
    std::fill(sums.begin(), sums.end(), 0);
    for (int k = -before; k < n - before; ++k) {
        const BYTE* a = across.data() + line * size_t(std::clamp(k, 0, H - 1));
        for (size_t i = 0; i < line; ++i)
            sums[i] += a[i];
    }
    for (int r = 0; r < H; ++r) {
        BYTE* d = dst.row(r);
        for (size_t i = 0; i < line; ++i)
            d[i] = quotient[size_t(sums[i])];
        const BYTE* add = across.data() + line * size_t(std::min(r - before + n, H - 1));
        const BYTE* sub = across.data() + line * size_t(std::max(r - before, 0));
        for (size_t i = 0; i < line; ++i)
            sums[i] += int(add[i]) - int(sub[i]);
    }
    return out;
}

HGLOBAL GreyDib(HGLOBAL dib) { return ConvertDibToGray8(dib); }

// Gives -1 when the DIB cannot be read or has no palette.
int NearestPaletteIndex(HGLOBAL dib, COLORREF colour) {
    DibView v(dib);
    return nearestIndex(v, colour);
}

namespace {

// Turns about the rectangle's centre, clockwise where y grows downward. A quarter turn of (0, 0,
// 100, 50) takes its top left corner to (75, -25). The corners keep their order around the shape,
// so joining them in turn draws the outline.
void turnCorners(const RECT& rect, double radians, POINT corners[4]) {
    const double cx = (rect.left + rect.right) / 2.0, cy = (rect.top + rect.bottom) / 2.0;
    const double c = std::cos(radians), s = std::sin(radians);
    const double xs[4] = {double(rect.left), double(rect.right), double(rect.right), double(rect.left)};
    const double ys[4] = {double(rect.top), double(rect.top), double(rect.bottom), double(rect.bottom)};
    for (int i = 0; i < 4; ++i) {
        const double dx = xs[i] - cx, dy = ys[i] - cy;
        // Floor after adding 0.5 rounds halves the same way on both sides of zero, where a plain
        // cast would pull negative values toward it.
        corners[i].x = LONG(std::floor(cx + dx * c - dy * s + 0.5));
        corners[i].y = LONG(std::floor(cy + dx * s + dy * c + 0.5));
    }
}

// Right and bottom are the largest corner coordinates themselves, not one past them.
RECT boundsOf(const POINT corners[4]) {
    RECT b = {corners[0].x, corners[0].y, corners[0].x, corners[0].y};
    for (int i = 1; i < 4; ++i) {
        b.left = std::min(b.left, corners[i].x);
        b.top = std::min(b.top, corners[i].y);
        b.right = std::max(b.right, corners[i].x);
        b.bottom = std::max(b.bottom, corners[i].y);
    }
    return b;
}

}  // namespace

void DrawRotatedFrame(HDC dc, const RECT* rect, double radians, RECT* bounds) {
    if (!rect)
        return;
    POINT points[5];
    turnCorners(*rect, radians, points);
    // Polyline does not close a shape, so the first corner is repeated as the fifth point.
    points[4] = points[0];
    // Without a device context nothing is drawn, but the bounds are still delivered.
    if (dc)
        Polyline(dc, points, 5);
    if (bounds)
        *bounds = boundsOf(points);
}

int RotatedBounds(const RECT* rect, double radians, RECT* out) {
    if (!rect || !out)
        return 0;
    // The extent is checked in doubles before anything is rounded into LONGs.
    const double w = double(rect->right) - rect->left, h = double(rect->bottom) - rect->top;
    const double c = std::fabs(std::cos(radians)), s = std::fabs(std::sin(radians));
    // The turned width is |w| cos + |h| sin, and the height has the two swapped. Taking absolute
    // values lets a rectangle with reversed edges be measured as well. When either exceeds the
    // limit, the output is emptied and the result is 0.
    if (std::fabs(w) * c + std::fabs(h) * s > kDibMaxDimension || std::fabs(w) * s + std::fabs(h) * c > kDibMaxDimension) {
        *out = {};
        return 0;
    }
    POINT corners[4];
    turnCorners(*rect, radians, corners);
    *out = boundsOf(corners);
    return 1;
}

POINT GetRectCenter(const RECT* rect) {
    if (!rect)
        return {0, 0};
    // The edges are added in 64 bits, since two large LONG values could overflow. An odd sum is
    // cut toward zero: edges 0 and 5 give 2, and -3 and 0 give -1.
    return {LONG((int64_t(rect->left) + rect->right) / 2), LONG((int64_t(rect->top) + rect->bottom) / 2)};
}
