// Tone and colour maps: each sample goes through a curve or a colour rule;
// the geometry stays.
#include "Engine_p.h"

#include "dib/GlobalBlock.h"

#include "win32/resources.h"
#include "win32/user.h"

#include <array>
#include <cstring>
#include <vector>

namespace fx {
namespace {

using Curve = std::array<BYTE, 256>;

// Maps each value to itself. It stands in for a channel that a selection leaves alone, so the
// mapping loops need no test per channel.
Curve identityCurve() {
    Curve c{};
    for (int i = 0; i < 256; ++i)
        c[i] = static_cast<BYTE>(i);
    return c;
}

// Channel curves of one selection: index 0 blue, 1 green, 2 red.
struct ChannelCurves {
    // Each curve has 256 entries, so any sample byte indexes it without a range check.
    Curve c[3];
};

// Selector 1 all three channels, 2 red, 3 green, 4 blue; `otherBlue` makes
// every other value blue only, else other values select nothing.
ChannelCurves selectCurves(const Curve& curve, int selector, bool otherBlue) {
    // All three start as identity and the switch only replaces some, so an unselected channel
    // passes through unchanged.
    ChannelCurves out{{identityCurve(), identityCurve(), identityCurve()}};
    switch (selector) {
    case 1:
        out.c[0] = out.c[1] = out.c[2] = curve;
        break;
    case 2:
        out.c[2] = curve;
        break;
    case 3:
        out.c[1] = curve;
        break;
    case 4:
        out.c[0] = curve;
        break;
    default:
        if (otherBlue)
            out.c[0] = curve;
        break;
    }
    return out;
}

// True colour pixels through per-channel curves; padding stays 0.
void mapTrueColor(const Input& in, Output& out, const ChannelCurves& cc) {
    int w = in.width();
    for (int y = 0; y < in.height(); ++y) {
        const BYTE* s = in.row(y);
        BYTE* d = out.row(y);
        for (int x = 0; x < w; ++x, s += 3, d += 3) {
            d[0] = cc.c[0][s[0]];
            d[1] = cc.c[1][s[1]];
            d[2] = cc.c[2][s[2]];
        }
    }
}

// One-byte pixels (gray images) through a curve; padding stays 0.
void mapGray(const Input& in, Output& out, const Curve& c) {
    int w = in.width();
    for (int y = 0; y < in.height(); ++y) {
        const BYTE* s = in.row(y);
        BYTE* d = out.row(y);
        for (int x = 0; x < w; ++x)
            d[x] = c[s[x]];
    }
}

// One block copy without stepping by rows, so both images must share the same row layout and
// height.
void copyRows(const Input& in, Output& out) { std::memcpy(out.bits(), in.bits(), in.pixelBytes()); }

// Palette images: the colour table's blue, green and red through the curves,
// the pixel rows copied. `zeroReserved` clears each entry's reserved byte.
void mapTable(const Input& in, Output& out, const ChannelCurves& cc, bool zeroReserved) {
    // Entries are read from the output block and overwritten there, so the output must already
    // hold the input's table when this is called.
    RGBQUAD* t = out.table();
    for (int i = 0; i < in.tableCount(); ++i) {
        t[i].rgbBlue = cc.c[0][t[i].rgbBlue];
        t[i].rgbGreen = cc.c[1][t[i].rgbGreen];
        t[i].rgbRed = cc.c[2][t[i].rgbRed];
        if (zeroReserved)
            t[i].rgbReserved = 0;
    }
    copyRows(in, out);
}

// The three pixel kinds through one curve: true colour samples, gray pixels,
// palette table entries (reserved byte kept). Null for other kinds.
HGLOBAL applyCurveEverywhere(const Input& in, const Curve& c) {
    if (!in.trueColor() && !in.gray() && !in.palette())
        return nullptr;
    Output out = Output::like(in);
    if (!out)
        return nullptr;
    // The same curve serves blue, green and red, so equal samples stay equal and grays remain
    // gray.
    ChannelCurves all{{c, c, c}};
    if (in.trueColor())
        mapTrueColor(in, out, all);
    else if (in.gray())
        mapGray(in, out, c);
    else
        mapTable(in, out, all, false);
    return out.release();
}

// The colour of a palette pixel's entry; black for an index past the table.
RGBQUAD entryOf(const Input& in, int index) {
    // Only the upper end is tested, so the index must not be negative. A 4-bit image can hold
    // index 12 while its table has just 10 entries, and this test catches that.
    if (index < in.tableCount())
        return in.table()[index];
    return RGBQUAD{0, 0, 0, 0};
}

// Calls f(index) for every pixel of an 8-, 4- or 1-bit image, rows in
// storage order, the high bits of a byte first.
template <class F>
void forEachIndex(const Input& in, F f) {
    // Depths other than 8 and 4 are read as 1-bit, so callers must rule them out first. f receives
    // x and y along with the index.
    int bits = in.bitCount();
    int w = in.width();
    for (int y = 0; y < in.height(); ++y) {
        const BYTE* s = in.row(y);
        for (int x = 0; x < w; ++x) {
            int v;
            // For 4 bits, x = 5 reads the low half of byte 2. For 1 bit, x = 10 reads byte 1
            // shifted right by 5.
            if (bits == 8)
                v = s[x];
            else if (bits == 4)
                v = (x & 1) ? s[x >> 1] & 0x0F : s[x >> 1] >> 4;
            else
                v = (s[x >> 3] >> (7 - (x & 7))) & 1;
            f(x, y, v);
        }
    }
}

// ---- code 1 ----

void sharpenPlane(BYTE* bits, int stride, int w, int h, int ch, int64_t strength) {
    // Neighbours are read from this snapshot because the plane is overwritten in place. Without
    // it, pixels above and to the left would already be sharpened when they are read.
    std::vector<BYTE> before(bits, bits + SIZE_T(stride) * SIZE_T(h));
    auto at = [&](int x, int y, int c) { return int64_t(before[SIZE_T(y) * stride + SIZE_T(x) * ch + c]); };
    for (int y = 0; y < h; ++y) {
        // Outside the image the nearest edge row or column is repeated, so border pixels also have
        // eight neighbours.
        int ya = std::max(y - 1, 0), yb = std::min(y + 1, h - 1);
        BYTE* d = bits + SIZE_T(y) * stride;
        for (int x = 0; x < w; ++x) {
            int xa = std::max(x - 1, 0), xb = std::min(x + 1, w - 1);
            for (int c = 0; c < ch; ++c) {
                int64_t f = at(x, y, c);
                int64_t z = at(xa, ya, c) + at(x, ya, c) + at(xb, ya, c) + at(xa, y, c) + at(xb, y, c) +
                            at(xa, yb, c) + at(x, yb, c) + at(xb, yb, c);
                // 8 * f - z is eight times the distance from the neighbours' mean, so a strength
                // of 100 adds that distance once. With f = 100 and all neighbours 90, the term is
                // 100 * 80 / 800 = 10 and the result is 110.
                d[SIZE_T(x) * ch + c] = clampByte(f + strength * (8 * f - z) / 800);
            }
        }
    }
}

}  // namespace

// Works in place on a duplicate, so the input stays untouched. The tone curve runs first, then the
// push on 24-bit pixels, then the sharpening, which therefore sees toned samples. Depths other
// than 24 and 8 come back as a plain copy.
HGLOBAL AutoTone(const Input& in, const int* p) {
    HGLOBAL copy = DuplicateGlobalBlock(in.handle());
    if (!copy)
        return nullptr;
    int bits = in.bitCount();
    if (bits != 24 && bits != 8)
        return copy;
    int white = p[0], numer = p[1], sharp = p[2], push = p[3], black = p[4];
    // The exponent shrinks as black grows. With black 0 and numer 1000 it is 1, a straight line.
    double g = (1.0 - 0.06 * black) * numer * 0.001;
    Curve t{};
    for (int i = 0; i < 256; ++i) {
        // Black is tested first and wins where the two limits overlap. The power is reached only
        // for i below white, so white is at least 1 there and the division is sound. With white
        // 200 and g = 1, i = 100 gives 128.
        if (i <= black)
            t[i] = 0;
        else if (i >= white)
            t[i] = 255;
        else
            t[i] = clampByte(truncToInt(255.0 * std::pow(double(i) / white, g) + 0.5));
    }
    BYTE pushTable[256];
    // A rounded percentage of k: push 50 turns a distance of 80 into 40.
    for (int k = 0; k < 256; ++k)
        pushTable[k] = static_cast<BYTE>((50 + int64_t(k) * push) / 100);
    BYTE* base = static_cast<BYTE*>(GlobalLock(copy));
    BYTE* px = base + in.headerBytes();
    int w = in.width(), h = in.height(), stride = in.stride();
    for (int y = 0; y < h; ++y) {
        BYTE* d = px + SIZE_T(y) * stride;
        // One-byte pixels have no channels to push apart, so they only take the tone curve.
        if (bits == 8) {
            for (int x = 0; x < w; ++x)
                d[x] = t[d[x]];
            continue;
        }
        for (int x = 0; x < w; ++x, d += 3) {
            int c0 = t[d[0]], c1 = t[d[1]], c2 = t[d[2]];
            if (push != 0) {
                // Each channel drops by a share of its distance below the brightest one. With push
                // 50 and a maximum of 200, a channel at 120 falls by 40 to 80. The maximum has
                // distance 0 and stays, and so do grays.
                int m = std::max({c0, c1, c2});
                c0 = std::max(0, c0 - pushTable[m - c0]);
                c1 = std::max(0, c1 - pushTable[m - c1]);
                c2 = std::max(0, c2 - pushTable[m - c2]);
            }
            d[0] = static_cast<BYTE>(c0), d[1] = static_cast<BYTE>(c1), d[2] = static_cast<BYTE>(c2);
        }
    }
    // Images under three pixels in either direction skip the sharpening.
    if (sharp != 0 && w > 2 && h > 2)
        sharpenPlane(px, stride, w, h, bits / 8, sharp);
    GlobalUnlock(copy);
    return copy;
}

// ---- code 2 ----

HGLOBAL BrightnessContrast(const Input& in, const int* p) {
    int selector = p[0];
    int64_t a = p[1], b = p[2];
    // Tested before the kind, so with both amounts zero even a kind that is refused below comes
    // back as a copy.
    if (a == 0 && b == 0)
        return DuplicateGlobalBlock(in.handle());
    if (!in.trueColor() && !in.gray() && !in.palette())
        return nullptr;
    Curve c{};
    // Inputs b to 255 - b, after the shift by a, are stretched over 0 to 255. With a = 0 and b =
    // 50 the span is 155 and i = 100 becomes 82. A negative b compresses instead: b = -50 sends 0
    // to 36 and 255 to 219.
    int64_t span = 255 - 2 * b;  // odd, so never 0
    for (int i = 0; i < 256; ++i) {
        // From b = 128 on, the span is negative, but the first two tests then catch every value
        // and the curve is a hard threshold, so the division only runs with a positive span.
        int64_t e = i + a;
        if (e < b)
            c[i] = 0;
        else if (e > 255 - b)
            c[i] = 255;
        else
            c[i] = clampByte((255 * (e - b) + span / 2) / span);
    }
    Output out = Output::like(in);
    if (!out)
        return nullptr;
    ChannelCurves cc = selectCurves(c, selector, true);
    if (in.trueColor())
        mapTrueColor(in, out, cc);
    else if (in.gray()) {
        // Gray pixels take the curve for selectors 1 and 2. For any other selector they pass
        // through the identity curve unchanged.
        if (selector == 1 || selector == 2)
            mapGray(in, out, c);
        else
            mapGray(in, out, identityCurve());
    } else
        mapTable(in, out, cc, true);
    return out.release();
}

// ---- code 3 ----

namespace {

// Tables for one call, indexed by sample value and scaled by 128. r is the saturation share of a
// value and q is what remains of it, so a pixel needs only an addition and a shift.
struct HueSat {
    int64_t hue;
    int64_t r[256];
    int64_t q[256];
};

// One colour (red, green, blue) through the hue turn and the saturation.
void hueSatColour(const HueSat& hs, BYTE& red, BYTE& green, BYTE& blue) {
    int M = std::max({red, green, blue});
    int m = std::min({red, green, blue});
    // A gray has no hue, and the saturation step would return it unchanged. Leaving here also
    // keeps d above 0 for the divisions by 60 * d.
    if (M == m)
        return;
    int rr = red, gg = green, bb = blue;
    if (hs.hue != 0) {
        // The hue is kept in degrees multiplied by d, which avoids fractions. Red 200, green 100,
        // blue 50 has d = 150 and h = 3000, meaning 20 degrees.
        int64_t d = M - m;
        int64_t h;
        if (red == M)
            h = 60 * (int64_t(green) - blue);
        else if (green == M)
            h = 60 * (int64_t(blue) - red) + 120 * d;
        else
            h = 60 * (int64_t(red) - green) - 120 * d;
        h += hs.hue * d;
        // A single wrap for negative angles. Angles past 360 are not reduced, which is why sector
        // 6 shares the case of sector 0.
        if (h < 0)
            h += 360 * d;
        int64_t sector = h / (60 * d);
        int64_t rem = h % (60 * d);
        // A turn far outside -360..360 degrees can leave the middle value
        // outside the pixel's range: hold it to a sample.
        int c = clampByte(M - (((sector & 1) ? rem : 60 * d - rem) + 30) / 60);
        switch (sector) {
        case 0:
        case 6: rr = M, gg = c, bb = m; break;
        case 1: rr = c, gg = M, bb = m; break;
        case 2: rr = m, gg = M, bb = c; break;
        case 3: rr = m, gg = c, bb = M; break;
        case 4: rr = c, gg = m, bb = M; break;
        default: rr = M, gg = m, bb = c; break;
        }
    }
    // Moves x toward M by b percent, or away from it when b is negative. With M = 200 and x = 100,
    // b = 50 gives 150 and b = -50 gives 50. M itself stays, since q[M] + r[M] is 128 * M.
    auto sat = [&](int x) { return clampByte((hs.q[x] + hs.r[M]) >> 7); };
    red = sat(rr), green = sat(gg), blue = sat(bb);
}

}  // namespace

HGLOBAL HueSaturation(const Input& in, const int* p) {
    int64_t a = p[0], b = p[1];
    // Nothing to change gives null here, not a copy as in BrightnessContrast, so null does not
    // always mean failure.
    if (a == 0 && b == 0)
        return nullptr;
    int bits = in.bitCount();
    if (bits != 24 && bits != 8 && bits != 4)
        return nullptr;
    HueSat hs;
    hs.hue = a;
    for (int i = 0; i < 256; ++i) {
        // Depends only on b, so it is built once and shared by all pixels or table entries.
        hs.r[i] = (128 * i * b + 50) / 100;
        hs.q[i] = 128 * int64_t(i) - hs.r[i];
    }
    Output out = Output::like(in);
    if (!out)
        return nullptr;
    if (bits == 24) {
        for (int y = 0; y < in.height(); ++y) {
            const BYTE* s = in.row(y);
            BYTE* d = out.row(y);
            for (int x = 0; x < in.width(); ++x, s += 3, d += 3) {
                d[0] = s[0], d[1] = s[1], d[2] = s[2];
                // Pixels are stored blue, green, red, so the bytes are passed in reverse to match
                // the parameters.
                hueSatColour(hs, d[2], d[1], d[0]);
            }
        }
    } else {
        RGBQUAD* t = out.table();
        for (int i = 0; i < in.tableCount(); ++i)
            hueSatColour(hs, t[i].rgbRed, t[i].rgbGreen, t[i].rgbBlue);
        copyRows(in, out);
    }
    return out.release();
}

// ---- code 4 ----

HGLOBAL LevelsGamma(const Input& in, const int* p) {
    if (!in.trueColor() && !in.gray() && !in.palette())
        return nullptr;
    int selector = p[0];
    int64_t a = p[1], b = p[2], c = p[3];
    // The sign of each end amount picks its side. A negative c cuts dark inputs and a positive c
    // raises the output floor; a positive a cuts bright inputs and a negative a lowers the output
    // top.
    int64_t lo = c < 1 ? -c : 0;
    int64_t hi = a > 0 ? a : 0;
    int64_t span = 255 - lo - hi;
    // Only keeps the divisor positive. When the two cuts meet, every i is caught by the first two
    // tests and the power is not reached.
    if (span <= 0)
        span = 1;
    int64_t floorOut = c > 0 ? c : 0;
    int64_t topCut = a < 1 ? -a : 0;
    // The two signs of b have different slopes: b = -100 gives 4.5, which darkens the middle, and
    // b = 100 gives 0.55, which brightens it.
    double gamma = b < 0 ? 1.0 - 0.035 * double(b) : 1.0 - 0.0045 * double(b);
    // The curve belongs to this call, so levels run concurrently like the rest.
    Curve curve{};
    for (int i = 0; i < 256; ++i) {
        int64_t v;
        // Between the cuts the input is scaled to 0 to 1, bent by gamma and spread over the output
        // range. With a = 20, b = 0, c = -10, i = 100 gives 90 / 225 * 255 = 102. If floor and top
        // cut use up the range, the middle is flat.
        if (i <= lo)
            v = 0;
        else if (i >= 255 - hi)
            v = 255;
        else if (floorOut + topCut < 255)
            v = floorOut + truncToInt(std::pow(double(i - lo) / double(span), gamma) *
                                          double(255 - floorOut - topCut) + 0.5);
        else
            v = floorOut;
        curve[i] = clampByte(v);
    }
    Output out = Output::like(in);
    if (!out)
        return nullptr;
    // Selectors outside 1 to 4 leave colour and palette images unchanged. Gray images take the
    // curve whatever the selector.
    ChannelCurves cc = selectCurves(curve, selector, false);
    if (in.trueColor())
        mapTrueColor(in, out, cc);
    else if (in.gray())
        mapGray(in, out, curve);
    else
        mapTable(in, out, cc, false);
    return out.release();
}

// ---- code 6 ----

HGLOBAL Equalize(const Input& in, const int* /*p*/) {
    if (!in.trueColor() && !in.gray() && !in.palette())
        return nullptr;
    // One histogram serves all channels, so they share one curve and are not equalized separately.
    uint64_t hist[256] = {};
    uint64_t n = 0;
    int w = in.width();
    if (in.trueColor()) {
        for (int y = 0; y < in.height(); ++y) {
            const BYTE* s = in.row(y);
            for (int x = 0; x < 3 * w; ++x)
                ++hist[s[x]];
        }
        n = 3 * uint64_t(w) * in.height();
    } else if (in.gray()) {
        for (int y = 0; y < in.height(); ++y) {
            const BYTE* s = in.row(y);
            for (int x = 0; x < w; ++x)
                ++hist[s[x]];
        }
        n = uint64_t(w) * in.height();
    } else {
        // Entries are counted once per pixel that uses them, so the table is weighted by use. An
        // index past the table counts as black.
        forEachIndex(in, [&](int, int, int v) {
            RGBQUAD e = entryOf(in, v);
            ++hist[e.rgbBlue], ++hist[e.rgbGreen], ++hist[e.rgbRed];
        });
        n = 3 * uint64_t(w) * in.height();
    }
    Curve t{};
    uint64_t below = 0;
    // The added 1 keeps the divisor above 0 for an image without pixels.
    double scale = 255.0 / double(n + 1);
    for (int v = 0; v < 256; ++v) {
        // Uses the count of strictly darker samples, so the darkest value present becomes 0. For
        // gray pixels 10, 10, 20, 20 the scale is 51, and 20 maps to 102.
        t[v] = clampByte(truncToInt(scale * double(below) + 0.5));
        below += hist[v];
    }
    return applyCurveEverywhere(in, t);
}

// ---- code 7 ----

HGLOBAL Negative(const Input& in, const int* /*p*/) {
    Output out = Output::like(in);
    if (!out)
        return nullptr;
    // Complementing a byte equals 255 minus it. In a mono image it flips each pixel to the other
    // table entry while the table stays as it is. The loop ignores rows, so padding is inverted
    // too.
    if (in.trueColor() || in.gray() || in.kind() == kDibKindMono) {
        const BYTE* s = in.bits();
        BYTE* d = out.bits();
        for (SIZE_T i = 0, n = in.pixelBytes(); i < n; ++i)
            d[i] = static_cast<BYTE>(~s[i]);
        return out.release();
    }
    // The remaining kinds hold indices, so the colours are inverted in the table and the indices
    // are kept.
    RGBQUAD* t = out.table();
    for (int i = 0; i < in.tableCount(); ++i) {
        t[i].rgbBlue = static_cast<BYTE>(255 - t[i].rgbBlue);
        t[i].rgbGreen = static_cast<BYTE>(255 - t[i].rgbGreen);
        t[i].rgbRed = static_cast<BYTE>(255 - t[i].rgbRed);
    }
    copyRows(in, out);
    return out.release();
}

// ---- codes 16 and 17 ----

HGLOBAL Solarize(const Input& in, const int* /*p*/) {
    Curve t{};
    // Values rise to 127 and fall again: 127 and 128 both give 127, 200 gives 55 and 255 gives 0.
    for (int v = 0; v < 256; ++v)
        t[v] = static_cast<BYTE>(v < 128 ? v : 255 - v);
    return applyCurveEverywhere(in, t);
}

HGLOBAL LogCurve(const Input& in, const int* /*p*/) {
    Curve t{};
    for (int v = 0; v < 256; ++v)
        t[v] = clampByte(truncToInt(0.5 + 255.0 * std::log2(double(v) + 1.0) / 8.0));
    return applyCurveEverywhere(in, t);
}

// ---- code 100 ----

namespace {

// Shows the wait cursor for one step and the arrow when it ends.
class WaitCursor {
public:
    WaitCursor() { SetCursor(LoadCursorA(nullptr, IDC_WAIT)); }
    // Sets the arrow outright and does not restore the cursor shown before. It runs on early
    // returns as well.
    ~WaitCursor() { SetCursor(LoadCursorA(nullptr, IDC_ARROW)); }
};

BYTE grayOf(int red, int green, int blue) {
    // The weights add up to 255 and each product is rounded on its own, so white gives 76 + 150 +
    // 29 = 255.
    return clampByte((76 * red + 127) / 255 + (150 * green + 127) / 255 + (29 * blue + 127) / 255);
}

}  // namespace

// Goes through an 8-bit gray plane and a 256-entry colour ramp to a 24-bit image, whatever the
// input depth.
HGLOBAL GrayToHeat(const Input& in, const int* /*p*/) {
    int bits = in.bitCount();
    if (bits != 24 && bits != 8 && bits != 4 && bits != 1)
        return nullptr;
    int w = in.width(), h = in.height();
    int grayStride = DibRowBytes(w, 8);
    std::vector<BYTE> gray(SIZE_T(grayStride) * h);
    {
        // The gray step: an 8-bit image of the input's pixels' gray levels.
        WaitCursor wait;
        if (bits == 24) {
            for (int y = 0; y < h; ++y) {
                const BYTE* s = in.row(y);
                BYTE* d = gray.data() + SIZE_T(y) * grayStride;
                for (int x = 0; x < w; ++x, s += 3)
                    d[x] = grayOf(s[2], s[1], s[0]);
            }
        } else {
            // Starts at 0, so an index past the table reads as black, as in entryOf.
            BYTE levels[256] = {};
            for (int i = 0; i < in.tableCount(); ++i)
                levels[i] = grayOf(in.table()[i].rgbRed, in.table()[i].rgbGreen, in.table()[i].rgbBlue);
            forEachIndex(in, [&](int x, int y, int v) { gray[SIZE_T(y) * grayStride + x] = levels[v]; });
        }
    }
    RGBQUAD heat[256];
    {
        WaitCursor wait;
        for (int i = 0; i < 256; ++i) {
            // The channels fill one after another: black at 0, red at 85, yellow at 170, white at
            // 255. Level 128 gives red 255, green 129, blue 0.
            heat[i].rgbRed = static_cast<BYTE>(std::min(255, 3 * i));
            heat[i].rgbGreen = clampByte(3 * i - 255);
            heat[i].rgbBlue = clampByte(3 * i - 510);
            heat[i].rgbReserved = 0;
        }
    }
    // Lives until the function returns, so it covers the allocation and the final loop.
    WaitCursor wait;
    int stride = DibRowBytes(w, 24);
    // The result has its own depth and no colour table, so its size is the header plus 24-bit
    // rows, and the pixels follow the header directly.
    Output out = Output::ofSize(sizeof(BITMAPINFOHEADER) + SIZE_T(stride) * h);
    if (!out)
        return nullptr;
    // Width, height and resolution come from the input. The fields that depend on depth must be
    // overwritten afterwards.
    std::memcpy(out.base(), in.base(), sizeof(BITMAPINFOHEADER));
    BITMAPINFOHEADER* hd = out.header();
    hd->biBitCount = 24;
    hd->biClrUsed = 0;
    hd->biSizeImage = static_cast<DWORD>(SIZE_T(stride) * h);
    BYTE* bitsOut = out.base() + sizeof(BITMAPINFOHEADER);
    for (int y = 0; y < h; ++y) {
        const BYTE* s = gray.data() + SIZE_T(y) * grayStride;
        BYTE* d = bitsOut + SIZE_T(y) * stride;
        for (int x = 0; x < w; ++x, d += 3) {
            const RGBQUAD& e = heat[s[x]];
            d[0] = e.rgbBlue, d[1] = e.rgbGreen, d[2] = e.rgbRed;
        }
    }
    return out.release();
}

}  // namespace fx
