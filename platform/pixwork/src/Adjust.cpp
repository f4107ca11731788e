// Tone and colour adjustments, sharpening, blurring, scratch removal and
// noise. Each answers a new DIB of the input's size and depth (24 or 8 bits).
#include "pixwork/Pixwork.h"

#include "Adjust_p.h"
#include "Blur_p.h"
#include "DibBlock.h"
#include "Progress_p.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

using namespace pixwork;

namespace {

using Lut = std::array<BYTE, 256>;

// A copy of an image DIB to work in; null for other depths.
struct Work {
    // Must stay declared ahead of `out`: members are built in declaration order, and the
    // initialiser of `out` reads this view.
    DibView in;
    NewDib out;
    // The 0 by 0 request is refused by the size check in NewDib, which leaves `out` empty and
    // makes ok() false. A valid input passes on its depth, palette and resolution.
    explicit Work(HGLOBAL dib) : in(dib), out(in && IsImageDepth(in.bitCount) ? NewDib(in, in.width, in.height) : NewDib(0, 0, 0)) {}
    bool ok() const { return in && out; }
    Raster src() const { return rasterOf(in); }
    const Raster& dst() const { return out.raster(); }
};

// Maps raw bytes, so all channels of a 24-bit pixel share one curve and an 8-bit pixel has its
// stored value mapped while the palette stays as it is. Row padding is not touched.
void applyLut(const Raster& src, const Raster& dst, const Lut& lut) {
    const size_t bytes = size_t(src.width) * src.bytesPerPixel();
    for (int y = 0; y < src.height; ++y) {
        const BYTE* s = src.row(y);
        BYTE* o = dst.row(y);
        for (size_t i = 0; i < bytes; ++i)
            o[i] = lut[s[i]];
    }
}

void copyRows(const Raster& src, const Raster& dst) {
    for (int y = 0; y < src.height; ++y)
        std::memcpy(dst.row(y), src.row(y), size_t(src.width) * src.bytesPerPixel());
}

}  // namespace

HGLOBAL ProcessBrightnessAndContrast(HGLOBAL dib, const tagParamBrightnessContrast* params) {
    if (!params)
        return nullptr;
    Work w(dib);
    if (!w.ok())
        return nullptr;
    const int b = std::clamp(int(params->brightness), -100, 100);
    const int c = std::clamp(int(params->contrast), -100, 100);
    // Contrast scales around mid-grey: -100 flat, 0 unchanged, +100 twenty-fold.
    const double factor = c >= 0 ? 100.0 / (100.0 - c * 0.95) : (100.0 + c) / 100.0;
    Lut lut;
    // Brightness is added after the contrast scaling, so its shift does not depend on contrast.
    // One step is 1.275 levels, so 100 adds 127.5: at contrast -100 the factor is 0 and brightness
    // alone sets a flat level, from 0 at -100 to 255 at +100.
    for (int i = 0; i < 256; ++i)
        lut[size_t(i)] = Clamp255((i - 127.5) * factor + 127.5 + b * 1.275);
    applyLut(w.src(), w.dst(), lut);
    // Ownership of the block passes to the caller here. On a return without release(), the
    // destructor of `out` frees it.
    return w.out.release();
}

namespace pixwork {

// Builds a hue matrix and a saturation matrix and multiplies them into one fixed-point matrix, hue
// acting first. In the hue part the cosine and sine terms of each row add up to 0 and the rest to
// 1, so greys stay grey at any angle; changing one coefficient alone would tint them.
ColourMatrix HueSaturationMatrix(int hue, int saturationDecrease) {
    // Hue turns about the grey axis in a luminance-keeping way; saturation
    // moves each colour toward or away from its luminance.
    const double a = hue * 3.14159265358979323846 / 180.0;
    const double cs = std::cos(a), sn = std::sin(a);
    const double lr = 0.299, lg = 0.587, lb = 0.114;
    double h[3][3] = {
        {lr + cs * (1 - lr) + sn * (-lr), lg + cs * (-lg) + sn * (-lg), lb + cs * (-lb) + sn * (1 - lb)},
        {lr + cs * (-lr) + sn * 0.143, lg + cs * (1 - lg) + sn * 0.140, lb + cs * (-lb) + sn * (-0.283)},
        {lr + cs * (-lr) + sn * (-(1 - lr)), lg + cs * (-lg) + sn * lg, lb + cs * (1 - lb) + sn * lb},
    };
    // A decrease of 100 gives s = 0, where all three rows become the luminance weights and the
    // result is grey. 0 gives the identity, and -100 gives s = 2, doubling the distance from
    // luminance.
    const double s = 1.0 - std::clamp(saturationDecrease, -100, 100) / 100.0;
    const double sat[3][3] = {
        {lr * (1 - s) + s, lg * (1 - s), lb * (1 - s)},
        {lr * (1 - s), lg * (1 - s) + s, lb * (1 - s)},
        {lr * (1 - s), lg * (1 - s), lb * (1 - s) + s},
    };
    ColourMatrix m{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double v = 0;
            for (int k = 0; k < 3; ++k)
                v += sat[i][k] * h[k][j];
            m.m[i][j] = int(std::lround(v * kMatrixOne));
        }
    return m;
}

void ApplyMatrixPlain(const Raster& src, const Raster& dst, const ColourMatrix& m) {
    for (int y = 0; y < src.height; ++y) {
        const BYTE* s = src.row(y);
        BYTE* o = dst.row(y);
        for (int x = 0; x < src.width; ++x) {
            // Pixels are stored blue, green, red while the matrix counts red first, hence the
            // reversed indices here and in the write below. Copying all three values before
            // writing keeps later rows of the matrix from reading changed input.
            const int rgb[3] = {s[x * 3 + 2], s[x * 3 + 1], s[x * 3]};
            for (int i = 0; i < 3; ++i) {
                const int v = m.m[i][0] * rgb[0] + m.m[i][1] * rgb[1] + m.m[i][2] * rgb[2];
                // Adding half of kMatrixOne before the shift rounds to nearest: a sum worth 1.5 is
                // 98304, plus 32768 makes 131072, which shifts down to 2.
                o[x * 3 + 2 - i] = Clamp255((v + kMatrixOne / 2) >> kMatrixShift);
            }
        }
    }
}

void ApplyMatrixFast(const Raster& src, const Raster& dst, const ColourMatrix& m) {
    // One table per matrix entry: a pixel costs nine look-ups and adds.
    static thread_local std::array<std::array<int32_t, 256>, 9> t;
    // The rounding half goes into the red column's tables only, so each output channel gets it
    // exactly once and the sums match those of ApplyMatrixPlain. The tables are refilled on every
    // call, and each thread has its own set.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int v = 0; v < 256; ++v)
                t[size_t(i * 3 + j)][size_t(v)] = m.m[i][j] * v + (j == 0 ? kMatrixOne / 2 : 0);
    for (int y = 0; y < src.height; ++y) {
        const BYTE* s = src.row(y);
        BYTE* o = dst.row(y);
        for (int x = 0; x < src.width; ++x, s += 3, o += 3) {
            const BYTE b = s[0], g = s[1], r = s[2];
            const int32_t vr = (t[0][r] + t[1][g] + t[2][b]) >> kMatrixShift;
            const int32_t vg = (t[3][r] + t[4][g] + t[5][b]) >> kMatrixShift;
            const int32_t vb = (t[6][r] + t[7][g] + t[8][b]) >> kMatrixShift;
            o[2] = Clamp255(int(vr));
            o[1] = Clamp255(int(vg));
            o[0] = Clamp255(int(vb));
        }
    }
}

}  // namespace pixwork

HGLOBAL ProcessHueAndSaturation(HGLOBAL dib, const tagParamHueSaturation* params) {
    if (!params)
        return nullptr;
    Work w(dib);
    if (!w.ok())
        return nullptr;
    // The matrix code steps three bytes per pixel, so 8-bit images have to leave by this branch.
    // Full turns of hue, such as 360 or -720, with no saturation change are plain copies too.
    if (w.in.bitCount == 8 || (params->hue % 360 == 0 && params->saturationDecrease == 0)) {
        copyRows(w.src(), w.dst());
        return w.out.release();
    }
    ApplyMatrixFast(w.src(), w.dst(), HueSaturationMatrix(params->hue, params->saturationDecrease));
    return w.out.release();
}

HGLOBAL ProcessColorTone(HGLOBAL dib, const tagParamColorTone* params) {
    if (!params)
        return nullptr;
    Work w(dib);
    if (!w.ok())
        return nullptr;
    const int t = std::clamp(int(params->tone), -128, 127);
    if (w.in.bitCount == 8 || t == 0) {
        copyRows(w.src(), w.dst());
        return w.out.release();
    }
    // Warm (positive) lifts red and lowers blue by up to half a level range;
    // cool does the reverse. Green is kept.
    Lut up, down;
    // The division truncates toward zero: a tone of 127 shifts by 63 levels, -128 by -64, and 1 or
    // -1 by none.
    for (int i = 0; i < 256; ++i) {
        up[size_t(i)] = Clamp255(i + t / 2);
        down[size_t(i)] = Clamp255(i - t / 2);
    }
    const Raster src = w.src(), dst = w.dst();
    for (int y = 0; y < src.height; ++y) {
        const BYTE* s = src.row(y);
        BYTE* o = dst.row(y);
        for (int x = 0; x < src.width; ++x) {
            o[x * 3] = down[s[x * 3]];
            o[x * 3 + 1] = s[x * 3 + 1];
            o[x * 3 + 2] = up[s[x * 3 + 2]];
        }
    }
    return w.out.release();
}

HGLOBAL ProcessBlur(HGLOBAL dib, const tagParamBlur* params) {
    if (!params)
        return nullptr;
    Work w(dib);
    if (!w.ok())
        return nullptr;
    // The radius is twice the sigma. A radius of 4 gives sigma 2, for which RadiiForSigma answers
    // boxes of 1, 1 and 2, reaching 4 pixels each way. Radius 0 gives three empty boxes, and
    // BoxBlur then just copies.
    const int r = std::clamp(int(params->radius), 0, kPixworkMaxBlurRadius);
    if (!BoxBlur(w.src(), w.dst(), RadiiForSigma(r / 2.0)))
        return nullptr;
    return w.out.release();
}

HGLOBAL ProcessUnsharpMask(HGLOBAL dib, const tagParamUnsharpMask* params) {
    if (!params)
        return nullptr;
    Work w(dib);
    if (!w.ok())
        return nullptr;
    const int r = std::clamp(int(params->radius), 0, kPixworkMaxBlurRadius);
    const int amount = std::clamp(int(params->amount), 0, 1000);
    const int threshold = std::clamp(int(params->threshold), 0, 255);
    const Raster src = w.src(), dst = w.dst();
    // The blurred copy goes into the output first; the detail is then added back.
    if (!BoxBlur(src, dst, RadiiForSigma(r / 2.0)))
        return nullptr;
    // What each difference from the blur adds back, looked up per byte.
    int add[511];
    // Indexed by difference + 255, so -255..255 lands on 0..510. The 50 with the sign of d rounds
    // halves away from zero: at amount 150, d = 3 gives (450 + 50) / 100 = 5 and d = -3 gives -5.
    // Differences equal to the threshold add nothing.
    for (int d = -255; d <= 255; ++d)
        add[d + 255] = std::abs(d) > threshold ? (d * amount + (d > 0 ? 50 : -50)) / 100 : 0;
    const size_t bytes = size_t(src.width) * src.bytesPerPixel();
    for (int y = 0; y < src.height; ++y) {
        const BYTE* s = src.row(y);
        BYTE* o = dst.row(y);
        // o[i] still holds the blurred value when it is read and is overwritten in the same step,
        // so each byte may be visited only once.
        for (size_t i = 0; i < bytes; ++i)
            o[i] = Clamp255(s[i] + add[int(s[i]) - int(o[i]) + 255]);
    }
    return w.out.release();
}

namespace pixwork {

void LevelsTable(const uint32_t histogram[256], uint64_t samples, int level, BYTE table[256]) {
    // The darkest and lightest 1/2000 of the samples are let go as outliers.
    const uint64_t cut = samples / 2000;
    int lo = 0, hi = 255;
    uint64_t seen = 0;
    // Also walks over empty bins when `cut` is 0, so small images stretch from their true darkest
    // value. With 10,000 samples `cut` is 5: bins are skipped while their running total stays at 5
    // or less. The bound on `lo` keeps the index inside the histogram.
    while (lo < 255 && seen + histogram[lo] <= cut)
        seen += histogram[lo++];
    seen = 0;
    while (hi > 0 && seen + histogram[hi] <= cut)
        seen += histogram[hi--];
    const int l = std::clamp(level, 1, 9);
    // Each step away from 5 darkens or lightens by a gamma of 1.15.
    const double gamma = std::pow(1.15, l - 5);
    for (int i = 0; i < 256; ++i) {
        double v;
        // An image of one single value ends with lo equal to hi; this branch avoids dividing by
        // zero and leaves only the gamma at work.
        if (hi <= lo)
            v = i / 255.0;
        else
            v = std::clamp((i - lo) / double(hi - lo), 0.0, 1.0);
        // Level 9 has gamma 1.15^4, about 1.75, and lifts a middle v of 0.5 to about 0.67; level 1
        // lowers it to about 0.30.
        table[i] = Clamp255(255.0 * (l == 5 ? v : std::pow(v, 1.0 / gamma)));
    }
}

}  // namespace pixwork

HGLOBAL ProcessAutoLevel(HGLOBAL dib, const tagParamAutoLevel* params) {
    if (!params)
        return nullptr;
    Work w(dib);
    if (!w.ok())
        return nullptr;
    const Raster src = w.src();
    // All channels are counted into one histogram, so they get the same stretch and are not
    // balanced against each other.
    uint32_t histogram[256] = {};
    const size_t bytes = size_t(src.width) * src.bytesPerPixel();
    for (int y = 0; y < src.height; ++y) {
        const BYTE* s = src.row(y);
        for (size_t i = 0; i < bytes; ++i)
            ++histogram[s[i]];
    }
    Lut lut;
    LevelsTable(histogram, uint64_t(bytes) * uint64_t(src.height), params->level, lut.data());
    applyLut(src, w.dst(), lut);
    return w.out.release();
}

namespace pixwork {

// Slides a window along each row, keeping one 256-bin histogram per channel and updating it by
// whole columns. The window is cut off at the picture's edges, not padded. src and dst must be
// different rasters, because later rows still read the unfiltered rows above them.
void MedianFilter(const Raster& src, const Raster& dst, int radius, int threshold) {
    const int c = src.bytesPerPixel();
    const int w = src.width, h = src.height;
    // A bin can reach the window's full pixel count, so 16 bits hold for radii up to 127 (255 x
    // 255 = 65025).
    std::vector<uint16_t> hist(size_t(c) * 256);
    for (int y = 0; y < h; ++y) {
        const BYTE* srow = src.row(y);
        BYTE* o = dst.row(y);
        std::fill(hist.begin(), hist.end(), 0);
        const int y0 = std::max(0, y - radius), y1 = std::min(h - 1, y + radius);
        auto column = [&](int x, int delta) {
            for (int yy = y0; yy <= y1; ++yy) {
                const BYTE* p = src.row(yy) + size_t(x) * c;
                for (int ch = 0; ch < c; ++ch)
                    hist[size_t(ch) * 256 + p[ch]] = uint16_t(hist[size_t(ch) * 256 + p[ch]] + delta);
            }
        };
        int count = 0;
        for (int x = 0; x <= std::min(w - 1, radius); ++x) {
            column(x, 1);
            count += y1 - y0 + 1;
        }
        for (int x = 0; x < w; ++x) {
            BYTE med[3] = {0, 0, 0};
            bool replace = false;
            for (int ch = 0; ch < c; ++ch) {
                const uint16_t* hc = &hist[size_t(ch) * 256];
                // Finds the first value whose running total exceeds half the count: the fifth
                // smallest of 9, or the fourth of 6 at an edge. The count is at least 1, so the
                // search ends within the 256 bins.
                int acc = 0, v = 0;
                while (acc + hc[v] <= count / 2)
                    acc += hc[v++];
                med[ch] = BYTE(v);
                if (std::abs(int(srow[size_t(x) * c + ch]) - v) > threshold)
                    replace = true;
            }
            // One channel over the threshold replaces the whole pixel, so medians and original
            // channels are never mixed.
            for (int ch = 0; ch < c; ++ch)
                o[size_t(x) * c + ch] = replace ? med[ch] : srow[size_t(x) * c + ch];
            // Prepares the window for x + 1. With radius 2 at x = 5 it covers columns 3 to 7;
            // column 3 leaves and 8 enters. `count` must follow both changes, or the median
            // position drifts.
            if (x - radius >= 0) {
                column(x - radius, -1);
                count -= y1 - y0 + 1;
            }
            if (x + radius + 1 < w) {
                column(x + radius + 1, 1);
                count += y1 - y0 + 1;
            }
        }
    }
}

}  // namespace pixwork

HGLOBAL ProcessScratch(HGLOBAL dib, const tagParamScratch* params) {
    if (!params)
        return nullptr;
    Work w(dib);
    if (!w.ok())
        return nullptr;
    const int radius = std::clamp(int(params->radius), 0, kPixworkMaxScratchRadius);
    const int threshold = std::clamp(int(params->threshold), 0, 255);
    // A one-pixel window has the pixel itself as its median, so copying gives the same result
    // without the histograms.
    if (radius == 0)
        copyRows(w.src(), w.dst());
    else
        MedianFilter(w.src(), w.dst(), radius, threshold);
    return w.out.release();
}

HGLOBAL ProcessAddNoise(HGLOBAL dib, int amount) {
    Work w(dib);
    if (!w.ok())
        return nullptr;
    const int a = std::clamp(amount, 0, 255);
    const Raster src = w.src(), dst = w.dst();
    const int c = src.bytesPerPixel();
    // The fixed seed makes the noise repeatable for a given amount and image size. It cannot be
    // zero, since `a` reaches only the low 8 bits; a zero state would stay zero through the shifts
    // below.
    uint32_t state = 0x9E3779B9u ^ uint32_t(a);
    for (int y = 0; y < src.height; ++y) {
        const BYTE* s = src.row(y);
        BYTE* o = dst.row(y);
        for (int x = 0; x < src.width; ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            // For a = 10 the remainder by 21 is 0..20, giving -10..10. The one value is added to
            // all channels of the pixel, so the noise is grey and not coloured.
            const int n = a ? int(state % uint32_t(2 * a + 1)) - a : 0;
            for (int ch = 0; ch < c; ++ch)
                o[size_t(x) * c + ch] = Clamp255(s[size_t(x) * c + ch] + n);
        }
    }
    return w.out.release();
}
