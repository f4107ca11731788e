// Geometric distortions: every output pixel is a copy (for the cylinder an
// interpolation) of an input pixel found through a displacement rule. Whole
// pixels move; positions outside the image are clamped unless a rule gives
// the background colour.
#include "Engine_p.h"

#include <cstring>
#include <numbers>
#include <vector>

namespace fx {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr int kTableSize = 512;
// Table values are fixed point with 16384 as 1. The maps shift by 15, not 14, because f and e are
// twice the distance from the centre.
constexpr int64_t kOne = 16384;

bool pixelKind(const Input& in) { return in.trueColor() || in.gray(); }

inline void copyPixel(BYTE* d, const BYTE* s, int ch) {
    d[0] = s[0];
    if (ch == 3)
        d[1] = s[1], d[2] = s[2];
}

// The background colour as the image stores it.
void backgroundOf(const Input& in, uint32_t colour, BYTE out[3]) {
    if (in.channels() == 1)
        out[0] = nearestGray(colour);
    else
        out[0] = BYTE(colour >> 16), out[1] = BYTE(colour >> 8), out[2] = BYTE(colour);
}

// The elliptical radius index of lenses and swirls: 512 times the squared
// radius, 0 at the centre, about 512 on the inscribed ellipse.
class RadiusIndex {
public:
    // n is the bit length of the summed squares, and the shift is chosen to hold the numerators
    // within 31 bits. At 101 by 101 pixels n is 15 and f = 100 gives (10000 << 9) / 10000 = 512.
    // At 4001 by 3001 n is 25, so the shift drops to 6 and the divisors lose 3 bits instead; f =
    // 4000 still gives 512.
    RadiusIndex(int w, int h) {
        int64_t ax = int64_t(w - 1) * (w - 1), ay = int64_t(h - 1) * (h - 1);
        int n = 0;
        for (int64_t s = ax + ay; s && n < 31; s >>= 1)
            ++n;
        int v = 31 - n;
        if (v > 8) {
            shift_ = 9;
        } else {
            shift_ = v;
            ax >>= 9 - v;
            ay >>= 9 - v;
        }
        // A side of one pixel has a square of 0, which must not become a divisor.
        ax_ = std::max<int64_t>(ax, 1);
        ay_ = std::max<int64_t>(ay, 1);
    }
    int64_t operator()(int64_t f, int64_t e) const { return ((e * e) << shift_) / ay_ + ((f * f) << shift_) / ax_; }

private:
    int shift_ = 9;
    int64_t ax_ = 1, ay_ = 1;
};

// Runs map(F, E, table index) -> source (x, y) for the pixels inside the
// ellipse; the others are copied.
template <class Map>
HGLOBAL ellipseMap(const Input& in, Map map) {
    Output out = Output::like(in);
    if (!out)
        return nullptr;
    int w = in.width(), h = in.height(), ch = in.channels();
    RadiusIndex radius(w, h);
    for (int y = 0; y < h; ++y) {
        BYTE* d = out.row(y);
        int64_t e = 2 * int64_t(y) + 1 - h;
        for (int x = 0; x < w; ++x) {
            int64_t f = 2 * int64_t(x) + 1 - w;
            int64_t g = radius(f, e);
            if (g >= kTableSize) {
                copyPixel(d + x * ch, in.row(y) + x * ch, ch);
                continue;
            }
            int sx, sy;
            // The map sees indices 1 to 511, as Lens has no usable entry 0. Its result may lie
            // outside the image; the clamps below then repeat the edge pixel.
            map(f, e, static_cast<int>(std::max<int64_t>(g, 1)), sx, sy);
            copyPixel(d + x * ch, in.row(clampIndex(sy, h)) + clampIndex(sx, w) * ch, ch);
        }
    }
    return out.release();
}

}  // namespace

// ---- code 84 ----

HGLOBAL Scatter(const Input& in, const int* p) {
    if (!pixelKind(in))
        return nullptr;
    int r = clampInt(p[0] / 2, 1, 50);
    // For p[0] = 100, n is 51 and g is 25: a draw of 0 reads 25 pixels further on, a draw of 50
    // reads 25 back.
    int n = r + 1, g = n / 2;
    Output out = Output::like(in);
    if (!out)
        return nullptr;
    int w = in.width(), h = in.height(), ch = in.channels();
    for (int y = 0; y < h; ++y) {
        BYTE* d = out.row(y);
        for (int x = 0; x < w; ++x) {
            int sx = clampIndex(x + g - drawMod(n), w);
            int sy = clampIndex(y + g - drawMod(n), h);
            copyPixel(d + x * ch, in.row(sy) + sx * ch, ch);
        }
    }
    return out.release();
}

// ---- code 86 ----

HGLOBAL Ripple(const Input& in, const int* p) {
    if (!pixelKind(in))
        return nullptr;
    // The ripple fades to nothing over L table entries and swells again over the next L. With p[0]
    // = 50, L is 28, offsets reach at most 7 pixels and a sine wave spans 14 entries.
    int64_t L = int64_t(p[0]) / 2 + 3;
    if (L <= 0)
        return nullptr;
    int w = in.width(), h = in.height(), ch = in.channels();
    // Vertical offsets are looked up at x + y, which runs to w + h - 2.
    std::vector<int> d(SIZE_T(w) + SIZE_T(h));
    for (int64_t i = 0; i < int64_t(d.size()); ++i) {
        double t = double(std::abs(L - i % (2 * L)));
        d[SIZE_T(i)] = truncToInt(0.5 + 0.25 * t * std::sin(4.0 * kPi * double(i) / double(L)));
    }
    Output out = Output::like(in);
    if (!out)
        return nullptr;
    for (int y = 0; y < h; ++y) {
        BYTE* o = out.row(y);
        for (int x = 0; x < w; ++x) {
            int sx = clampIndex(int64_t(x) + d[SIZE_T(y)], w);
            int sy = clampIndex(int64_t(y) + d[SIZE_T(x) + SIZE_T(y)], h);
            copyPixel(o + x * ch, in.row(sy) + sx * ch, ch);
        }
    }
    return out.release();
}

// ---- code 87 ----

HGLOBAL Jitter(const Input& in, const int* p) {
    if (!pixelKind(in))
        return nullptr;
    // Thousandths: p[0] = 50 gives 250, so a draw below 250 steps up, one above 750 steps down and
    // the rest keep the offset.
    int chance = 5 * clampInt(p[0], 1, 100);
    int w = in.width(), h = in.height(), ch = in.channels();
    BYTE bg[3] = {};  // a grey image fills only the first
    backgroundOf(in, static_cast<uint32_t>(p[1]), bg);
    Output out = Output::like(in);
    if (!out)
        return nullptr;
    std::vector<int64_t> colOffset(static_cast<SIZE_T>(w));
    int64_t c = 0;
    // The steps add up: neighbouring columns differ by at most one pixel, but the drift can grow
    // across the image.
    for (int x = 0; x < w; ++x) {
        int k = drawMod(1000);
        if (k < chance)
            ++c;
        else if (k > 1000 - chance)
            --c;
        colOffset[SIZE_T(x)] = c;
    }
    int64_t shift = 0;
    for (int y = 0; y < h; ++y) {
        int k = drawMod(1000);
        if (k < chance)
            ++shift;
        else if (k > 1000 - chance)
            --shift;
        BYTE* d = out.row(y);
        for (int x = 0; x < w; ++x) {
            int64_t sx = x + shift, sy = y + colOffset[SIZE_T(x)];
            if (sx >= 0 && sx < w && sy >= 0 && sy < h)
                copyPixel(d + x * ch, in.row(static_cast<int>(sy)) + sx * ch, ch);
            else
                copyPixel(d + x * ch, bg, ch);
        }
    }
    return out.release();
}

// ---- codes 92, 93, 94 ----

HGLOBAL Lens(const Input& in, const int* p) {
    if (!pixelKind(in))
        return nullptr;
    int mode = p[0];
    double b = p[1];
    if (mode < 0 || mode > 2)
        return nullptr;
    // Factor on the distance from the centre at which the source is read; below 16384 magnifies,
    // above it shrinks. Every mode reaches 1 at q = 1, so the rim meets the copied pixels. With b
    // = 50 and q = 0.25, mode 0 gives about 1.23 and mode 2 about 0.59. Entry 0 is skipped because
    // modes 0 and 1 divide by a power or root of q.
    std::vector<int64_t> scale(kTableSize, 0);
    for (int i = 1; i < kTableSize; ++i) {
        double q = i / 512.0;
        double s;
        if (mode == 0)
            s = 16384.0 / std::pow(q, 0.003 * b);
        else if (mode == 1)
            s = 16384.0 * ((1.0 - 0.02 * b) + 0.04 * b * std::asin(std::sqrt(q)) / (kPi * std::sqrt(q)));
        else
            s = 16384.0 * std::pow(q, 0.0075 * b);
        scale[SIZE_T(i)] = truncToInt(s);
    }
    int64_t w = in.width(), h = in.height();
    return ellipseMap(in, [&](int64_t f, int64_t e, int i, int& sx, int& sy) {
        int64_t s = scale[SIZE_T(i)];
        // At scale 1 this is x + 0.25 rounded down, so a pixel maps to itself. The bounds keep an
        // outside position outside until ellipseMap moves it to the edge.
        sx = clampInt((f * s + w * kOne - 8192) >> 15, -1, static_cast<int>(w));
        sy = clampInt((e * s + h * kOne - 8192) >> 15, -1, static_cast<int>(h));
    });
}

// ---- codes 95, 96 ----

HGLOBAL Swirl(const Input& in, const int* p) {
    if (!pixelKind(in))
        return nullptr;
    int mode = p[0];
    double a = p[1];
    if (mode < 3 || mode > 6)
        return nullptr;
    std::vector<int64_t> cosT(kTableSize), sinT(kTableSize);
    for (int i = 0; i < kTableSize; ++i) {
        double r = std::sqrt(i / 512.0);
        double c, s;
        // Modes 3 and 4 rotate by an angle that depends on the radius r. With a = 50, mode 3 grows
        // from none at the centre to about a full turn at the rim; mode 4 goes from about half a
        // turn the other way to none.
        if (mode == 3 || mode == 4) {
            double angle = mode == 3 ? a * r * 0.125663706 : -a * (r - 1) * (r - 1) * 0.062831853;
            c = 16384.0 * std::cos(angle);
            s = 16384.0 * std::sin(angle);
        } else if (mode == 5) {
            // The squares of c and s add up to 1, so this is a pure rotation, from none at the
            // centre to a quarter turn at the rim.
            c = 16384.0 * (1 - r * r) / (1 + r * r);
            s = 32768.0 * r / (1 + r * r);
        } else {
            // Here the squares add up to 1 - r * r, so the source is also pulled towards the
            // centre, most strongly near the rim.
            c = 16384.0 * (1 - r);
            s = 16384.0 * std::sqrt(2 * r * (1 - r));
        }
        cosT[SIZE_T(i)] = truncToInt(c);
        sinT[SIZE_T(i)] = truncToInt(s);
    }
    int64_t w = in.width(), h = in.height();
    return ellipseMap(in, [&](int64_t f, int64_t e, int i, int& sx, int& sy) {
        int64_t c = cosT[SIZE_T(i)], s = sinT[SIZE_T(i)];
        sx = clampInt((f * c + w * kOne - e * s - 8192) >> 15, -1, static_cast<int>(w));
        sy = clampInt((e * c + h * kOne + f * s - 8192) >> 15, -1, static_cast<int>(h));
    });
}

// ---- code 97 ----

HGLOBAL Cylinder(const Input& in, const int* p) {
    if (!pixelKind(in))
        return nullptr;
    double a = p[0];
    int w = in.width(), h = in.height(), ch = in.channels();
    std::vector<int> j0(static_cast<SIZE_T>(w)), j1(static_cast<SIZE_T>(w)), frac(static_cast<SIZE_T>(w));
    for (int x = 0; x < w; ++x) {
        // u blends the plain column with an arcsine curve. With w = 100 and a = 50 only the curve
        // is left: x = 75 gives u = 67.17, so column 68 gets weight 42 of 256 and column 67 the
        // rest.
        double u = 0;
        if (w >= 2)
            u = (1 - 0.02 * a) * x + 0.02 * a * w * (0.5 + std::asin(2.0 * x / w - 1) / kPi) + 0.5;
        int j = clampIndex(truncToInt(u), w);
        j0[SIZE_T(x)] = j;
        j1[SIZE_T(x)] = std::min(j + 1, w - 1);
        // Amounts outside the slider's range can push u past the image;
        // the weight stays within the two neighbours.
        frac[SIZE_T(x)] = clampInt(truncToInt((u - j) * 256), 0, 256);
    }
    Output out = Output::like(in);
    if (!out)
        return nullptr;
    for (int y = 0; y < h; ++y) {
        const BYTE* s = in.row(y);
        BYTE* d = out.row(y);
        for (int x = 0; x < w; ++x) {
            int f = frac[SIZE_T(x)];
            const BYTE* s0 = s + j0[SIZE_T(x)] * ch;
            const BYTE* s1 = s + j1[SIZE_T(x)] * ch;
            for (int c = 0; c < ch; ++c)
                d[x * ch + c] = static_cast<BYTE>(std::min(255, (s0[c] * (256 - f) + s1[c] * f) >> 8));
        }
    }
    return out.release();
}

// ---- code 98 ----

HGLOBAL Wave(const Input& in, const int* p) {
    if (!pixelKind(in))
        return nullptr;
    int w = in.width(), h = in.height(), ch = in.channels();
    // The wave's travel in rows: p[1] = 50 and h = 400 give 150, and columns move by 0 to 150
    // rows. With p[0] = 50 the width holds two and a half waves.
    int64_t band = int64_t(p[1]) * h * 3 / 400;
    double k = p[0] * 0.1 / w;
    BYTE bg[3] = {};  // a grey image fills only the first
    backgroundOf(in, static_cast<uint32_t>(p[2]), bg);
    std::vector<int64_t> shift(static_cast<SIZE_T>(w));
    for (int x = 0; x < w; ++x)
        shift[SIZE_T(x)] = truncToInt(double(band) * 0.5 * (std::cos(x * k * kPi) + 1));
    Output out = Output::like(in);
    if (!out)
        return nullptr;
    for (int y = 0; y < h; ++y) {
        BYTE* d = out.row(y);
        for (int x = 0; x < w; ++x) {
            // Only source rows up to h - band - 1 are shown, so a column keeps the same rows
            // wherever the wave carries it. A negative p[1] loosens that test, and sy < h then
            // does the limiting.
            int64_t sy = y - shift[SIZE_T(x)];
            if (sy >= 0 && sy < h && sy <= h - band - 1)
                copyPixel(d + x * ch, in.row(static_cast<int>(sy)) + x * ch, ch);
            else
                copyPixel(d + x * ch, bg, ch);
        }
    }
    return out.release();
}

}  // namespace fx
