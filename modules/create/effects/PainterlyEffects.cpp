// Painterly filters: edge bleed (103), oil paint (107), pencil sketch (108).
#define LH_MSVC_RAND
#include "crt/crt.h"

#include "Effects_p.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

using namespace createfx;

namespace {

// Two straight pieces that join without a jump: level 0 gives 1, 50 gives 12, 51 gives 13 and 100
// gives 20.
int EdgeBleedStrength(int level) {
    if (level <= 50)
        return 1 + int(0.23980815347721823 * level);
    return 13 + int(0.1597444089456869 * (level - 50));
}

// Gives 1 for levels up to 16 and rises to 6 at level 100. A radius of 1 makes OilPaintEffect skip
// the mode filter.
int OilPaintRadius(int level) { return 1 + int(0.059880239520958084 * level); }

// Strength rows for the bleed; rows 720..799 stay empty.
struct BrushTable {
    std::array<std::array<float, 10>, 800> s{};
    int cursor = 0;
    // Drops 1200 dabs of 0.2 on 7200 cells, so most cells stay 0 and the strokes come out broken.
    // It draws from rand without seeding it, so the pattern depends on earlier draws.
    BrushTable() {
        for (int i = 0; i < 1200; ++i) {
            int column = rand() % 10;
            int row = rand() % 720;
            s[row][column] = std::min(1.0f, s[row][column] + 0.2f);
        }
    }
    // Returns the strength for step k and moves on one row, so the three channels of a pixel get
    // different strengths.
    float take(int k) {
        float z = s[cursor][k];
        cursor = (cursor + 1) % 800;
        return z;
    }
};

}  // namespace

// Drags colours across edges in both directions, then darkens the whole picture. Edges and stroke
// colours are read from the source, while the strokes pile up in the copy, so one stroke can't
// start another. The level affects just the final darkening.
HGLOBAL EdgeBleedEffect(HGLOBAL dib, int level) {
    DibAccessor src(dib);
    if (src.BitsPerPixel() != 24)
        return nullptr;
    const int strength = EdgeBleedStrength(std::clamp(level, 0, 100));
    OwnedDib out(NewDibLike(src, Pixels::Copy));
    if (!out)
        return nullptr;
    DibAccessor dst(out.get());
    const int w = src.Width(), h = src.Height();
    auto inside = [&](int x, int y) { return x >= 0 && y >= 0 && x < w && y < h; };
    auto blend = [&](int x, int y, int c, BYTE from, float z) {
        // Moves the stored channel towards `from` by the fraction z and drops the remainder.
        BYTE* p = dst.Row(y) + 3 * x + c;
        *p = BYTE(int((from - *p) * z + *p));
    };
    BrushTable brush;
    static constexpr int kStep[4][2] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}};
    for (int y = 0; y < h; ++y) {
        if (IsEffectCancelled())
            return nullptr;
        if (y % 16 == 0)
            SetEffectProgress(100 * y / h);
        for (int x = 0; x < w; ++x) {
            const BYTE* s = src.Row(y) + 3 * x;
            for (const auto& step : kStep) {
                int nx = x + step[0], ny = y + step[1];
                if (!inside(nx, ny))
                    continue;
                const BYTE* n = src.Row(ny) + 3 * nx;
                int q = 0;
                for (int c = 0; c < 3; ++c) {
                    int d = s[c] - n[c];
                    // q ends up as the largest channel difference with its sign, or 0 if none
                    // exceeds 10. It is negative where this pixel is the darker one in that
                    // channel.
                    if (std::abs(d) > 10 && std::abs(d) > std::abs(q))
                        q = d;
                }
                if (std::abs(q) <= 10)
                    continue;
                const bool alongRow = step[0] != 0;
                // The stroke starts on the pixel itself and runs up to ten pixels across the edge,
                // stopping at the border.
                for (int k = 0; k < 10; ++k) {
                    int px = x + k * step[0], py = y + k * step[1];
                    if (!inside(px, py))
                        break;
                    for (int c = 0; c < 3; ++c) {
                        float z = brush.take(k);
                        if (z < 0.2f)
                            continue;
                        blend(px, py, c, s[c], z);
                        if (alongRow) {
                            // The stroke is widened to the rows above and below, with 7 chances in
                            // 10 for each side. The draw comes before the bounds test, so the
                            // border doesn't change how many numbers are used.
                            if (rand() % 10 > 2 && inside(px, py + 1))
                                blend(px, py + 1, c, s[c], z);
                            if (!(rand() % 10 < 3) && inside(px, py - 1))
                                blend(px, py - 1, c, s[c], z);
                        } else {
                            // Both outcomes draw one number, and the bare rand below makes it two,
                            // as in the other branch. Removing either would shift the random
                            // sequence for the rest of the picture.
                            bool next = q < 0 ? rand() % 10 > 2 : (rand(), true);
                            if (next && inside(px + 1, py))
                                blend(px + 1, py, c, s[c], z);
                            rand();
                            if (inside(px - 1, py))
                                blend(px - 1, py, c, s[c], z);
                        }
                    }
                }
            }
        }
    }
    // Strength 1 to 20 keeps between 98 and 67 percent of the brightness; at 20 a channel of 200
    // becomes 133.
    const double keep = 1.0 - strength / 60.0;
    for (int y = 0; y < h; ++y) {
        BYTE* p = dst.Row(y);
        for (int i = 0; i < 3 * w; ++i)
            p[i] = BYTE(int(p[i] * keep));
    }
    SetEffectProgress(100);
    return out.release();
}

namespace {

// Counts with the best bin kept up to date, so a step needs no full scan
// unless the best bin lost a member.
struct ModeHistogram {
    std::array<int, 256> count{};
    std::array<COLORREF, 256> colour{};
    int best = 0;
    bool stale = false;

    // The colours may stay, because add stores a fresh one before a bin can win again.
    void clear() {
        count.fill(0);
        best = 0;
        stale = false;
    }
    // Keeps the last colour added as the one that stands for the bin. Ties go to the lower key, as
    // in the scan in mode(). While `stale` is set the comparison is skipped, since the next mode()
    // call rescans anyway.
    void add(int key, COLORREF c) {
        colour[key] = c;
        ++count[key];
        if (!stale && (count[key] > count[best] || (count[key] == count[best] && key < best)))
            best = key;
    }
    void remove(int key) {
        if (count[key] > 0)
            --count[key];
        // Losing a member from another bin can't change the winner, so just the best bin forces a
        // rescan.
        if (key == best)
            stale = true;
    }
    int mode() {
        if (stale) {
            best = 0;
            for (int k = 1; k < 256; ++k)
                if (count[k] > count[best])
                    best = k;
            stale = false;
        }
        return best;
    }
};

// Packs a colour into 8 bits: three for red, three for green, two for blue. Red 200, green 100,
// blue 50 gives 192 + 12 + 0 = 204.
inline int ColourKey(const BYTE* p) { return (p[2] & 0xE0) | ((p[1] & 0xE0) >> 3) | (p[0] >> 6); }

// The mode of a square window, clipped symmetrically at the sides, into `dst`.
bool ModeFilter(const DibAccessor& src, DibAccessor& dst, int radius) {
    const int w = src.Width(), h = src.Height(), ch = src.BitsPerPixel() / 8;
    ModeHistogram hist;
    auto addColumn = [&](int col, int y, int sign) {
        for (int r = y - radius; r <= y + radius; ++r) {
            const BYTE* p = src.Row(r) + SIZE_T(col) * ch;
            int key = ch == 3 ? ColourKey(p) : p[0];
            if (sign > 0)
                hist.add(key, ch == 3 ? RGB(p[2], p[1], p[0]) : p[0]);
            else
                hist.remove(key);
        }
    };
    // The first and last `radius` rows are not written, so `dst` must already hold the picture. If
    // the height is no more than twice the radius, nothing changes.
    for (int y = radius; y < h - radius; ++y) {
        if (IsEffectCancelled())
            return false;
        SetEffectProgress(90 * y / h);
        hist.clear();
        int lo = 0, hi = -1;
        BYTE* d = dst.Row(y);
        for (int x = 0; x < w; ++x) {
            // The window narrows near the sides but stays centred: with radius 3 it covers column
            // 0 at x = 0, columns 0 to 2 at x = 1 and 0 to 4 at x = 2.
            int half = std::min({radius, x, w - 1 - x});
            int nlo = x - half, nhi = x + half;
            // Just the columns that leave or enter the window are counted, not the whole square.
            // `lo` and `hi` must match what the histogram holds, or counts would drift along the
            // row.
            for (int c = lo; c < nlo && c <= hi; ++c)
                addColumn(c, y, -1);
            for (int c = std::max(hi + 1, nlo); c <= nhi; ++c)
                addColumn(c, y, +1);
            lo = nlo;
            hi = nhi;
            int key = hist.mode();
            if (ch == 3) {
                COLORREF c = hist.colour[key];
                d[3 * x] = GetBValue(c), d[3 * x + 1] = GetGValue(c), d[3 * x + 2] = GetRValue(c);
            } else {
                d[x] = BYTE(key);
            }
        }
    }
    return true;
}

// Sharpens along the rows into `dst`, which must be a separate bitmap because the left neighbour
// is read after its place is written. Border pixels are copied as they are.
bool Sharpen(const DibAccessor& src, DibAccessor& dst) {
    const int w = src.Width(), h = src.Height();
    for (int y = 0; y < h; ++y) {
        if (IsEffectCancelled())
            return false;
        SetEffectProgress(90 + 10 * y / h);
        const BYTE* s = src.Row(y);
        BYTE* d = dst.Row(y);
        std::memcpy(d, s, SIZE_T(3) * w);
        if (y < 1 || y > h - 2)
            continue;
        for (int x = 1; x <= w - 2; ++x)
            for (int c = 0; c < 3; ++c) {
                // A flat area keeps its value, since 4 - 1 - 1 is halved to 1. A pixel of 100
                // between two of 80 becomes (400 - 160) / 2 = 120.
                int v = 4 * s[3 * x + c] - s[3 * (x - 1) + c] - s[3 * (x + 1) + c];
                d[3 * x + c] = BYTE(std::clamp(int(std::floor(v / 2.0)), 0, 255));
            }
    }
    return true;
}

// Median of an r x r window with edge pixels repeated, a running count per row.
bool Median(const DibAccessor& src, DibAccessor& dst, int r) {
    // An even r puts the extra row and column before the centre: r = 2 covers offsets -1 and 0.
    // `need` is the rank of the median, 5 of 9 for r = 3.
    const int w = src.Width(), h = src.Height(), lo = -r / 2, hi = r - 1 - r / 2, need = (r * r + 1) / 2;
    auto at = [&](int x, int y) { return src.Row(std::clamp(y, 0, h - 1))[std::clamp(x, 0, w - 1)]; };
    for (int y = 0; y < h; ++y) {
        if (IsEffectCancelled())
            return false;
        SetEffectProgress(90 + 10 * y / h);
        std::array<int, 256> count{};
        for (int dy = lo; dy <= hi; ++dy)
            for (int dx = lo; dx <= hi; ++dx)
                ++count[at(dx, y + dy)];
        BYTE* d = dst.Row(y);
        for (int x = 0; x < w; ++x) {
            if (x > 0)
                for (int dy = lo; dy <= hi; ++dy) {
                    // Both lookups clamp the column in the same way as when it was counted, so
                    // repeated edge pixels are removed as often as they were added.
                    --count[at(x - 1 + lo, y + dy)];
                    ++count[at(x + hi, y + dy)];
                }
            int run = 0, v = 0;
            for (; v < 255; ++v)
                if ((run += count[v]) >= need)
                    break;
            d[x] = BYTE(v);
        }
    }
    return true;
}

}  // namespace

// Replaces pixels by the most common colour around them, then sharpens a 24-bit result or takes
// the median of an 8-bit one. The second step needs its own bitmap, as it reads neighbours from
// the first. Cancelling at any of these steps gives null.
HGLOBAL OilPaintEffect(HGLOBAL dib, int level) {
    DibAccessor src(dib);
    const int bits = src.BitsPerPixel();
    if (bits != 8 && bits != 24)
        return nullptr;
    WaitCursor wait;
    const int radius = OilPaintRadius(std::clamp(level, 0, 100));
    OwnedDib mode(NewDibLike(src, Pixels::Copy));
    if (!mode)
        return nullptr;
    DibAccessor m(mode.get());
    if (radius >= 2 && !ModeFilter(src, m, radius))
        return nullptr;
    OwnedDib out(NewDibLike(src, Pixels::Copy));
    if (!out)
        return nullptr;
    DibAccessor dst(out.get());
    bool done = true;
    if (bits == 24)
        done = Sharpen(m, dst);
    else if (radius == 1)
        dst.CopyAll(m);
    else
        done = Median(m, dst, radius);
    if (!done)
        return nullptr;
    SetEffectProgress(100);
    return out.release();
}

namespace {

// An 8-bit plane with a 5-pixel margin on every side.
struct Plane {
    // The strokes of PencilSketchEffect write up to 5 pixels sideways without a bounds check, so a
    // wider stroke needs a wider margin.
    static constexpr int kMargin = 5;
    // These sizes include the margins and must stay declared before `v`, whose length is computed
    // from them.
    int w, h;
    std::vector<BYTE> v;
    Plane(int width, int height, BYTE fill)
        : w(width + 2 * kMargin), h(height + 2 * kMargin), v(SIZE_T(w) * h, fill) {}
    BYTE& at(int x, int y) { return v[SIZE_T(y + kMargin) * w + SIZE_T(x + kMargin)]; }
    void fill(BYTE b) { std::fill(v.begin(), v.end(), b); }
};

}  // namespace

// Draws separate dark and light strokes on planes where 128 means blank paper, then merges them
// into a grey picture. The level gives g from 0 to 5, which raises the contrast and the share of
// strong strokes.
HGLOBAL PencilSketchEffect(HGLOBAL dib, int level) {
    DibAccessor src(dib);
    if (src.BitsPerPixel() != 24)
        return nullptr;
    WaitCursor wait;
    const int g = int(0.059880239520958084 * std::clamp(level, 0, 100));
    const int kSplit = 130;
    const int w = src.Width(), h = src.Height();
    const int64_t pixels = int64_t(w) * h;

    std::vector<BYTE> grey(static_cast<SIZE_T>(pixels));
    for (int y = 0; y < h; ++y) {
        if (IsEffectCancelled())
            return nullptr;
        SetEffectProgress(10 * y / h);
        const BYTE* p = src.Row(y);
        for (int x = 0; x < w; ++x, p += 3)
            grey[SIZE_T(y) * w + x] = BYTE((25 * p[0] + 179 * p[1] + 51 * p[2]) >> 8);
    }
    std::array<int64_t, 256> hist{};
    for (BYTE v : grey)
        ++hist[v];
    BYTE equalise[256];
    int64_t run = 0;
    for (int v = 0; v < 256; ++v) {
        run += hist[v];
        // Spreads the levels evenly by replacing each with the share of pixels at or below it: a
        // level with half the pixels up to it becomes 127.
        equalise[v] = BYTE(run * 255 / pixels);
    }
    hist.fill(0);
    for (BYTE& v : grey) {
        v = equalise[v];
        ++hist[v];
    }
    SetEffectProgress(20);

    int64_t darkCount = 0, lightCount = 0;
    for (int v = 0; v < 256; ++v) {
        // Level 130 counts on both sides. That makes the light share below end a little short of
        // its full range if such pixels exist.
        if (v <= kSplit)
            darkCount += hist[v];
        if (v >= kSplit)
            lightCount += hist[v];
    }
    BYTE dark[256], light[256];
    run = 0;
    for (int v = 0; v < 256; ++v) {
        run += hist[v];
        if (v == 0)
            dark[v] = 0;
        else if (v < kSplit)
            dark[v] = BYTE(darkCount ? run * 128 / darkCount : 128);
        else
            dark[v] = 128;
    }
    run = 0;
    for (int v = 0; v < 256; ++v) {
        if (v > kSplit) {
            run += hist[v];
            // The lighter levels go to 128..255 in the same way. A full share would give 256,
            // hence the cap.
            light[v] = BYTE(std::min<int64_t>(255, (lightCount ? run * 128 / lightCount : 0) + 128));
        } else {
            light[v] = 128;
        }
    }
    BYTE contrast[256];
    // The clip runs from -21 at g = 0, which flattens the tones, through 0 at g = 1 to 84 at g =
    // 5.
    BuildLevelsTable(0, 21 * (g - 1), contrast);
    Plane darkPlane(w, h, contrast[dark[128]]), lightPlane(w, h, contrast[128]);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            BYTE v = grey[SIZE_T(y) * w + x];
            darkPlane.at(x, y) = contrast[dark[v]];
            lightPlane.at(x, y) = contrast[light[v]];
        }

    Plane stroke(w, h, 128);
    // The fixed seed makes the same picture and level give the same strokes.
    srand(2);
    for (int y = 0; y < h; ++y) {
        if (IsEffectCancelled())
            return nullptr;
        SetEffectProgress(20 + 10 * y / h);
        for (int x = 0; x < w; ++x) {
            int d = darkPlane.at(x, y);
            if (d >= 127)
                continue;
            // Taking the lightest of three pixels on a diagonal thins out dark detail that doesn't
            // follow the stroke direction.
            d = std::max({d, int(darkPlane.at(x - 1, y + 1)), int(darkPlane.at(x + 1, y - 1))});
            // Darker strokes are varied more: d = 62 gives e = 13, and nine draws in ten lighten
            // it to 88. With g = 0 no draw darkens a stroke; with g = 5 draws from 91 up do.
            int e = d > 122 ? 1 : int(26 - 0.2 * d);
            int r = rand() % 100;
            if (r < 90)
                d += 2 * e;
            else if (r < 98 - 4 * g)
                d += e;
            else if (r >= 101 - 2 * g)
                d = std::max(0, d - e);
            stroke.at(x, y) = BYTE(std::min(d, 255));
        }
    }
    Plane dark2(w, h, 128);
    for (int y = 0; y < h; ++y) {
        if (IsEffectCancelled())
            return nullptr;
        SetEffectProgress(30 + 20 * y / h);
        for (int x = 0; x < w; ++x) {
            BYTE c = stroke.at(x, y);
            if (c > 127)
                continue;
            for (int k = -2; k <= 2; ++k)
                for (int l = -2; l <= 1; ++l) {
                    // Smears the dot over five rows, shifted one pixel per row, which gives a
                    // slanted stroke. Keeping the darker value makes the result independent of
                    // drawing order.
                    BYTE& t = dark2.at(x - k - l, y + k);
                    t = std::min(t, c);
                }
        }
    }
    stroke.fill(128);
    srand(3);
    for (int y = 0; y < h; ++y) {
        if (IsEffectCancelled())
            return nullptr;
        for (int x = 0; x < w; ++x) {
            int v = lightPlane.at(x, y);
            if (v <= 128)
                continue;
            v = std::min({v, int(lightPlane.at(x + 3, y + 3)), int(lightPlane.at(x - 3, y - 3))});
            // The step grows with brightness: v = 220 gives d = 12, and at g = 0 four draws in
            // five take off 36, leaving 184.
            int d = v > 210 ? (v - 100) / 10 : v > 150 ? (v - 110) / 10 : v > 130 ? (v - 120) / 10 : 1;
            int r = rand() % 100;
            if (r < 80 - 5 * g)
                v -= 3 * d;
            else if (r < 95 - 5 * g)
                v -= 2 * d;
            else if (r < 101 - 3 * g)
                v -= d;
            else if (r >= 101 - g)
                v = std::min(255, v + d);
            stroke.at(x, y) = BYTE(std::clamp(v, 0, 255));
        }
    }
    Plane light2(w, h, 128);
    for (int y = 0; y < h; ++y) {
        if (IsEffectCancelled())
            return nullptr;
        SetEffectProgress(50 + 20 * y / h);
        for (int x = 0; x < w; ++x) {
            BYTE e = stroke.at(x, y);
            if (e < 129)
                continue;
            for (int k = -4; k <= 4; ++k)
                for (int l = k == -4 ? 0 : -1; l <= 2; ++l) {
                    BYTE& t = light2.at(x + k + l - 1, y + k);
                    t = std::max(t, e);
                }
        }
    }
    OwnedDib out(NewDibLike(src, Pixels::Copy));
    if (!out)
        return nullptr;
    DibAccessor dst(out.get());
    for (int y = 0; y < h; ++y) {
        if (IsEffectCancelled())
            return nullptr;
        SetEffectProgress(70 + 30 * y / h);
        BYTE* p = dst.Row(y);
        for (int x = 0; x < w; ++x, p += 3) {
            double b = light2.at(x, y), c = dark2.at(x, y);
            int v = int(b);
            // Where both strokes meet, each is weighted by its distance from 128. That works out
            // to b + c - 128 before truncation, so 160 over 64 aims at 96. Here b is above 128 and
            // c below it, so the divisor can't be 0.
            if (c < 128)
                v = b <= 128 ? int(c) : int((128 - c) / (b - c) * c + (b - 128) / (b - c) * b);
            p[0] = p[1] = p[2] = BYTE(std::clamp(v, 0, 255));
        }
    }
    SetEffectProgress(100);
    return out.release();
}
