// Sizes, exact and free rotations, crops and resampling.
#include "pixwork/Pixwork.h"

#include "DibBlock.h"
#include "Geometry_p.h"
#include "Progress_p.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

using namespace pixwork;

// Either pointer may be null. An unreadable block sets the sizes to 0 and returns 0.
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
    // Rows count from the bottom. For a source 4 wide and 3 high, quarter 1 takes destination (0,
    // 0) from (0, 2): the top left corner moves to the bottom left.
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

// For 1 and 4 bits only. The leftmost pixel sits in the high bits, so an even x reads the upper
// half of a 4-bit byte.
inline int getBits(const BYTE* row, int x, int bitCount) {
    if (bitCount == 1)
        return (row[x >> 3] >> (7 - (x & 7))) & 1;
    return (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
}

// The other pixels sharing the byte keep their values.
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

// Looks up the source of each destination pixel one by one, at any depth. `dst` must have the
// source's depth, and its size with the sides exchanged for quarters 1 and 3. TurnFast falls back
// on it for pixels smaller than a byte.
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
                // The full lookup is done once per tile row; the pixels after it are reached by
                // adding a constant step.
                sourceOf(quarter, src.width, src.height, tx, y, &sx, &sy);
                // Stepping x by one moves the source by (dx, dy).
                int dx = 0, dy = 0;
                // These follow from sourceOf and must change with it: for quarter 1, sy = h - 1 -
                // x, so one pixel to the right means one source row down.
                if (quarter == 1)
                    dy = -1;
                else if (quarter == 2)
                    dx = -1;
                else if (quarter == 3)
                    dy = 1;
                else
                    dx = 1;
                const BYTE* s = src.row(sy) + ptrdiff_t(sx) * Bpp;
                // In bytes: at 24 bits with a stride of 300, quarter 1 steps by -300 and quarter 2
                // by -3.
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
    // 1- and 4-bit pixels have no address of their own to step through.
    default:
        TurnPlain(src, dst, quarter);
        break;
    }
}

}  // namespace pixwork

HGLOBAL ProcessExactRotate(HGLOBAL dib, int degrees) {
    if (degrees % 90 != 0)
        return nullptr;
    // Brings any multiple of 90 into 0..3, negative ones included: -90 gives -1, then (-1 + 4) % 4
    // = 3; 450 gives 5 % 4 = 1.
    const int quarter = ((degrees / 90) % 4 + 4) % 4;
    DibView v(dib);
    if (!v)
        return nullptr;
    const bool sideways = quarter == 1 || quarter == 3;
    // A quarter turn exchanges the sides, and the horizontal and vertical resolutions with them.
    NewDib out(v, sideways ? v.height : v.width, sideways ? v.width : v.height, sideways);
    if (!out)
        return nullptr;
    TurnFast(rasterOf(v), out.raster(), quarter);
    return out.release();
}

// ---- Resampling ----

namespace pixwork {

// Fills one axis's weights: output i is the sum of count[i] source samples from first[i] on,
// weighted by the entries from offset[i]. Each used output's weights add up to exactly kTapOne; a
// count of 0 marks an output with no source. `outLen` must be positive.
void BuildTaps(int srcLen, int rectStart, int rectLen, int outLen, Taps& taps) {
    taps.first.assign(size_t(outLen), 0);
    taps.count.assign(size_t(outLen), 0);
    taps.offset.assign(size_t(outLen), 0);
    taps.weight.clear();
    // Source pixels per output pixel; above 1 the image shrinks.
    const double scale = double(rectLen) / double(outLen);
    const int lo = std::max(rectStart, 0);
    // The sum is taken in 64 bits because start plus length may pass the int range. `hi` is the
    // last usable pixel, not one past it.
    const int hi = std::min<int64_t>(int64_t(rectStart) + rectLen, srcLen) - 1;
    std::vector<double> w;
    for (int i = 0; i < outLen; ++i) {
        taps.offset[size_t(i)] = int(taps.weight.size());
        // The output pixel's centre in source coordinates. If it falls outside the source, the
        // count stays 0 and the caller skips that output.
        const double c = rectStart + (i + 0.5) * scale;
        if (c < 0 || c >= srcLen || lo > hi)
            continue;
        int first;
        w.clear();
        // Shrinking averages a window `scale` wide, each pixel weighted by its overlap. From 10 to
        // 4 pixels the scale is 2.5; output 0 covers 0 to 2.5 and weighs pixels 0, 1 and 2 by 1, 1
        // and 0.5.
        if (scale > 1.0) {
            // Only the pixels inside the clipped rectangle are visited; the
            // parts of the window beyond it count for its edge pixels.
            const double a = c - scale / 2, b = c + scale / 2;
            // Limits are applied as doubles before the conversion, as the window may reach beyond
            // what an int holds.
            first = std::max(int(std::max(std::floor(a), double(lo))), lo);
            const int last = std::min(int(std::min(std::ceil(b) - 1, double(hi))), hi);
            for (int s = first; s <= last; ++s)
                w.push_back(std::min(b, s + 1.0) - std::max(a, double(s)));
            // With lo = 0 and a window from -1 to 1.5, pixel 0 has overlap 1 and gains the missing
            // 1, so it weighs 2 against 0.5 for pixel 1.
            if (a < lo && !w.empty())
                w.front() += std::min(b, double(lo)) - a;
            if (b > hi + 1.0 && !w.empty())
                w.back() += b - std::max(a, hi + 1.0);
            if (w.empty())
                continue;
        } else {
            // Enlarging blends the two nearest pixel centres. From 2 to 4 pixels, output 1 has c =
            // 0.75 and p = 0.25, so pixels 0 and 1 weigh 0.75 and 0.25. At scale 1 the second
            // weight is 0 and pixels pass unchanged.
            const double p = c - 0.5;
            first = int(std::floor(p));
            const double f = p - first;
            w.push_back(1.0 - f);
            w.push_back(f);
        }
        // Taps outside the clipped rectangle fold onto its edge pixels.
        const int from = std::clamp(first, lo, hi);
        const int to = std::clamp(first + int(w.size()) - 1, lo, hi);
        std::vector<double> folded(size_t(to - from + 1), 0.0);
        double total = 0;
        for (size_t k = 0; k < w.size(); ++k) {
            folded[size_t(std::clamp(first + int(k), lo, hi) - from)] += w[k];
            total += w[k];
        }
        int sum = 0;
        size_t biggest = 0;
        for (size_t k = 0; k < folded.size(); ++k) {
            const int q = int(std::lround(folded[k] / total * kTapOne));
            taps.weight.push_back(q);
            sum += q;
            if (q > taps.weight[size_t(taps.offset[size_t(i)]) + biggest])
                biggest = k;
        }
        // Rounding can leave the sum slightly off; the largest weight takes the difference, where
        // it shows least. Without this, flat areas would drift in brightness.
        taps.weight[size_t(taps.offset[size_t(i)]) + biggest] += kTapOne - sum;
        taps.first[size_t(i)] = from;
        taps.count[size_t(i)] = int(folded.size());
    }
}

}  // namespace pixwork

namespace {

// Source sample k of row `r` as 0..255 (1-bit rows give 0 or 255).
inline int sampleAt(const Raster& r, const BYTE* row, int x, int ch) {
    // A 1-bit row has a single channel, so `ch` plays no part. 8-bit values are averaged as they
    // stand, without the colour table.
    if (r.bitCount == 1)
        return MaskBit(row, x) ? 255 : 0;
    return row[size_t(x) * (r.bitCount / 8) + ch];
}

}  // namespace

// Columns first, then rows, with separate weights for each axis. The rectangle may reach beyond
// the image; output pixels whose centres lie outside keep the zero of the new block.
HGLOBAL ProcessPartialResample(HGLOBAL dib, int x, int y, int width, int height, int newWidth, int newHeight) {
    DibView v(dib);
    if (!v || (v.bitCount != 1 && v.bitCount != 8 && v.bitCount != 24))
        return nullptr;
    if (width <= 0 || height <= 0 || !SizeFits(newWidth, newHeight))
        return nullptr;
    NewDib out(v, newWidth, newHeight);
    if (!out)
        return nullptr;
    const Raster src = rasterOf(v), dst = out.raster();
    // bytesPerPixel() would give 0 for 1-bit images, which have one channel here.
    const int c = src.bitCount == 24 ? 3 : 1;
    Taps tx, ty;
    BuildTaps(src.width, x, width, newWidth, tx);
    BuildTaps(src.height, y, height, newHeight, ty);
    // Source rows resampled across (8.8 fixed point), made when an output row
    // first needs them and dropped once the output rows have passed them.
    const size_t lineLen = size_t(newWidth) * c;
    std::vector<std::vector<uint16_t>> across(size_t(src.height));
    int dropBelow = 0;
    auto line = [&](int sy) -> const uint16_t* {
        std::vector<uint16_t>& l = across[size_t(sy)];
        // An empty vector means not made yet or already dropped; a finished line is never empty,
        // as the new width is positive.
        if (l.empty()) {
            l.resize(lineLen);
            const BYTE* row = src.row(sy);
            for (int i = 0; i < newWidth; ++i) {
                const int n = tx.count[size_t(i)];
                const int f = tx.first[size_t(i)];
                const int* wt = tx.weight.data() + tx.offset[size_t(i)];
                for (int ch = 0; ch < c; ++ch) {
                    int32_t sum = 0;
                    for (int k = 0; k < n; ++k)
                        sum += sampleAt(src, row, f + k, ch) * wt[k];
                    // Dropping 6 bits leaves 8 fraction bits from 14-bit weights: 255 * 16384 >> 6
                    // = 65280, which still fits 16 bits.
                    l[size_t(i) * c + ch] = uint16_t((sum + (1 << 5)) >> 6);
                }
            }
        }
        return l.data();
    };
    std::vector<int32_t> sums(lineLen);
    for (int j = 0; j < newHeight; ++j) {
        // Asked every 64 rows, the first included; on an abort the unfinished picture is given up.
        if ((j & 63) == 0 && AbortRequested())
            return nullptr;
        BYTE* o = dst.row(j);
        const int n = ty.count[size_t(j)];
        const int f = ty.first[size_t(j)];
        const int* wt = ty.weight.data() + ty.offset[size_t(j)];
        if (n == 0)
            continue;
        // The first source row never moves back as j grows, so lines below it are not needed
        // again. Swapping with a temporary gives the memory back, which clear() need not do.
        for (; dropBelow < f; ++dropBelow)
            std::vector<uint16_t>().swap(across[size_t(dropBelow)]);
        std::fill(sums.begin(), sums.end(), 0);
        for (int k = 0; k < n; ++k) {
            const uint16_t* l = line(f + k);
            const int32_t weight = wt[k];
            for (size_t i = 0; i < lineLen; ++i)
                sums[i] += int32_t(l[i]) * weight;
        }
        for (size_t i = 0; i < lineLen; ++i) {
            // Removes the 14 weight bits and the 8 fraction bits of the lines, rounding to
            // nearest. The largest sum, 65280 * 16384, stays below the limit of int32_t.
            const int value = (sums[i] + (1 << 21)) >> 22;
            if (dst.bitCount == 1) {
                // Bits are only ever set, which relies on the new block starting out as zeros.
                if (value >= 128)
                    SetMaskBit(o, int(i), true);
            } else {
                o[i] = Clamp255(value);
            }
        }
    }
    return out.release();
}

HGLOBAL ProcessResample(HGLOBAL dib, int newWidth, int newHeight) {
    DibView v(dib);
    if (!v)
        return nullptr;
    return ProcessPartialResample(dib, 0, 0, v.width, v.height, newWidth, newHeight);
}

// ---- Free rotation ----

namespace {
// Two weights multiply to 22 bits, and 255 << 22 plus rounding still fits a 32-bit int; with 12
// bits each it would overflow.
constexpr int kWeightBits = 11;
constexpr int kWeightOne = 1 << kWeightBits;
}  // namespace

// Turns counter-clockwise and enlarges the result to hold all four corners. Each destination pixel
// is traced back into the source, so no holes appear.
HGLOBAL ProcessRotate(HGLOBAL dib, int degrees, COLORREF fill) {
    DibView v(dib);
    if (!v || !IsImageDepth(v.bitCount))
        return nullptr;
    // Full turns are copied exactly, without interpolation.
    if (degrees % 360 == 0)
        return ProcessExactRotate(dib, 0);
    const double a = degrees * 3.14159265358979323846 / 180.0;
    const double cs = std::cos(a), sn = std::sin(a);
    // Sizes within a millionth of a whole number are taken as that number,
    // so a quarter turn does not grow by a pixel.
    const double fw = std::fabs(v.width * cs) + std::fabs(v.height * sn);
    const double fh = std::fabs(v.width * sn) + std::fabs(v.height * cs);
    // At 90 degrees the computed cosine is not quite 0, so a height of 50 can come out a hair
    // above 50, which a bare ceil would make 51.
    const int64_t nw = int64_t(std::ceil(fw - 1e-6)), nh = int64_t(std::ceil(fh - 1e-6));
    if (!SizeFits(nw, nh))
        return nullptr;
    NewDib out(v, int(nw), int(nh));
    if (!out)
        return nullptr;
    const Raster src = rasterOf(v), dst = out.raster();
    const int c = src.bytesPerPixel();
    const int fillCh[3] = {GetBValue(fill), GetGValue(fill), GetRValue(fill)};
    const double scx = src.width / 2.0, scy = src.height / 2.0;
    const double dcx = nw / 2.0, dcy = nh / 2.0;
    for (int y = 0; y < dst.height; ++y) {
        if ((y & 63) == 0 && AbortRequested())
            return nullptr;
        BYTE* o = dst.row(y);
        const double dy = y + 0.5 - dcy;
        for (int x = 0; x < dst.width; ++x) {
            const double dx = x + 0.5 - dcx;
            // The destination point turned back clockwise into the source.
            const double px = dx * cs + dy * sn + scx - 0.5;
            // The half pixels added to x and y address pixel centres; the 0.5 taken off here
            // returns to pixel indices.
            const double py = -dx * sn + dy * cs + scy - 0.5;
            // floor rather than truncation: px = -0.25 must give x0 = -1 and fx = 0.75, not pixel
            // 0 with a negative weight.
            const int x0 = int(std::floor(px)), y0 = int(std::floor(py));
            const double fx = px - x0, fy = py - y0;
            BYTE* d = o + size_t(x) * c;
            if (x0 >= 0 && y0 >= 0 && x0 + 1 < src.width && y0 + 1 < src.height) {
                // All four neighbours inside: 11-bit weights in integers.
                const int wx = int(fx * kWeightOne + 0.5), wy = int(fy * kWeightOne + 0.5);
                const BYTE* b0 = src.row(y0) + size_t(x0) * c;
                const BYTE* b1 = src.row(y0 + 1) + size_t(x0) * c;
                for (int ch = 0; ch < c; ++ch) {
                    // Row y0 is the lower one, as rows count upwards.
                    const int lower = b0[ch] * (kWeightOne - wx) + b0[ch + c] * wx;
                    const int upper = b1[ch] * (kWeightOne - wx) + b1[ch + c] * wx;
                    // The four weights add up to 1 << 22, so the result stays within 0..255 and
                    // needs no clamping.
                    d[ch] = BYTE((lower * (kWeightOne - wy) + upper * wy + kWeightOne * kWeightOne / 2) >>
                                 (2 * kWeightBits));
                }
                continue;
            }
            for (int ch = 0; ch < c; ++ch) {
                const int fillV = c == 1 ? GetRValue(fill) : fillCh[ch];
                // Neighbours outside the source count as the fill colour, so the picture's edge
                // blends into the background. In 8-bit images the fill's red byte serves as the
                // pixel value.
                auto at = [&](int sx, int sy) -> double {
                    if (sx < 0 || sy < 0 || sx >= src.width || sy >= src.height)
                        return fillV;
                    return src.row(sy)[size_t(sx) * c + ch];
                };
                const double top = at(x0, y0 + 1) * (1 - fx) + at(x0 + 1, y0 + 1) * fx;
                const double bottom = at(x0, y0) * (1 - fx) + at(x0 + 1, y0) * fx;
                d[ch] = Clamp255(bottom * (1 - fy) + top * fy);
            }
        }
    }
    return out.release();
}

// ---- Crop through a mask ----

HGLOBAL ProcessCrop(HGLOBAL dib, HGLOBAL mask, int x, int y, COLORREF fill) {
    DibView v(dib), m(mask);
    if (!v || !m || !IsImageDepth(v.bitCount) || !IsMaskDepth(m.bitCount))
        return nullptr;
    // The result has the mask's size and the image's depth; (x, y) is where the mask's bottom left
    // pixel lies in the image, and may be negative.
    NewDib out(v, m.width, m.height);
    if (!out)
        return nullptr;
    const Raster src = rasterOf(v), rm = rasterOf(m), dst = out.raster();
    const int c = src.bytesPerPixel();
    const BYTE fillCh[3] = {GetBValue(fill), GetGValue(fill), GetRValue(fill)};
    for (int j = 0; j < dst.height; ++j) {
        BYTE* o = dst.row(j);
        // 64 bits keep a large offset plus the row from overflowing.
        const int64_t sy = int64_t(y) + j;
        for (int i = 0; i < dst.width; ++i) {
            const int64_t sx = int64_t(x) + i;
            const bool inside = sx >= 0 && sy >= 0 && sx < src.width && sy < src.height;
            // The mask only selects: a value of 1 keeps the pixel as fully as 255. `inside` guards
            // the source address, since the mask may hang over the image's edge.
            if (inside && MaskValue(rm, i, j) != 0)
                std::memcpy(o + size_t(i) * c, src.row(int(sy)) + size_t(sx) * c, size_t(c));
            else if (c == 1)
                o[i] = GetRValue(fill);
            else
                std::memcpy(o + size_t(i) * 3, fillCh, 3);
        }
    }
    return out.release();
}

// ---- Depth conversions ----

namespace {

// Pixel (x) of a row as blue, green, red.
void readColour(const DibView& v, const BYTE* row, int x, BYTE bgr[3]) {
    auto fromTable = [&](int index) {
        if (index < v.colourCount) {
            const RGBQUAD q = v.colours[index];
            bgr[0] = q.rgbBlue;
            bgr[1] = q.rgbGreen;
            bgr[2] = q.rgbRed;
        } else {
            // No table entry: the index read as a grey level of its depth.
            const int level = v.bitCount == 1 ? index * 255 : (v.bitCount == 4 ? index * 17 : index);
            // Scaled so that the highest index is white: 1 * 255 at 1 bit, 15 * 17 = 255 at 4
            // bits.
            bgr[0] = bgr[1] = bgr[2] = BYTE(level);
        }
    };
    switch (v.bitCount) {
    case 1:
        fromTable(MaskBit(row, x) ? 1 : 0);
        break;
    case 4:
        fromTable((x & 1) ? (row[x >> 1] & 15) : (row[x >> 1] >> 4));
        break;
    case 8:
        fromTable(row[x]);
        break;
    case 16: {
        // Low byte first, five bits per channel with blue lowest. Scaling by 255 / 31 with
        // rounding takes 31 to 255 and 16 to 132.
        const int p = row[x * 2] | (row[x * 2 + 1] << 8);
        bgr[0] = BYTE(((p & 31) * 255 + 15) / 31);
        bgr[1] = BYTE((((p >> 5) & 31) * 255 + 15) / 31);
        bgr[2] = BYTE((((p >> 10) & 31) * 255 + 15) / 31);
        break;
    }
    case 24:
        std::memcpy(bgr, row + size_t(x) * 3, 3);
        break;
    default:
        // The fourth byte of a 32-bit pixel is dropped.
        std::memcpy(bgr, row + size_t(x) * 4, 3);
        break;
    }
}

}  // namespace

HGLOBAL ProcessConvertTo24BitColor(HGLOBAL dib) {
    DibView v(dib);
    if (!v)
        return nullptr;
    // 24-bit pixels hold their colour directly, so no table is made; the resolution carries over.
    NewDib out(v.width, v.height, 24, nullptr, 0, v.header->biXPelsPerMeter, v.header->biYPelsPerMeter);
    if (!out)
        return nullptr;
    const Raster dst = out.raster();
    for (int y = 0; y < v.height; ++y) {
        const BYTE* row = v.row(y);
        BYTE* o = dst.row(y);
        for (int x = 0; x < v.width; ++x)
            readColour(v, row, x, o + size_t(x) * 3);
    }
    return out.release();
}

HGLOBAL ProcessConvertToGrayScale(HGLOBAL dib) {
    DibView v(dib);
    if (!v)
        return nullptr;
    // With the grey ramp as its table, each stored byte is its own grey level.
    NewDib out(v.width, v.height, 8, GreyRamp(), 256, v.header->biXPelsPerMeter, v.header->biYPelsPerMeter);
    if (!out)
        return nullptr;
    const Raster dst = out.raster();
    for (int y = 0; y < v.height; ++y) {
        const BYTE* row = v.row(y);
        BYTE* o = dst.row(y);
        for (int x = 0; x < v.width; ++x) {
            BYTE bgr[3];
            readColour(v, row, x, bgr);
            // Weighted like the fills' grey: pure green gives (255 * 587 + 500) / 1000 = 150.
            o[x] = BYTE((bgr[2] * 299 + bgr[1] * 587 + bgr[0] * 114 + 500) / 1000);
        }
    }
    return out.release();
}

int IsDibGray(HGLOBAL dib) {
    DibView v(dib);
    if (!v || v.bitCount != 8)
        return 0;
    // Only the table is examined, not its order or the pixels, so greys in any sequence pass. An
    // empty table counts as grey too, matching how readColour reads an index without an entry.
    for (int i = 0; i < v.colourCount; ++i) {
        const RGBQUAD q = v.colours[i];
        if (q.rgbRed != q.rgbGreen || q.rgbGreen != q.rgbBlue)
            return 0;
    }
    return 1;
}
