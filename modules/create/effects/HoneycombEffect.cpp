// Honeycomb (102): a jittered lattice of hexagonal cells, each filled with
// one colour of the picture, lit from the centre and outlined by dark seams.
// On pictures too small for cells it falls back to shard layouts or to two
// triangles split by the diagonal. It runs to the end without cancel polls.
#define LH_MSVC_RAND
#include "crt/crt.h"

#include "Effects_p.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

using namespace createfx;

namespace {

// A point in top-down picture coordinates, with y = 0 at the top row.
struct Pt {
    int x, y;
};
using Seam = std::pair<Pt, Pt>;

// A fresh value between a and b from the thread's generator.
double Uniform(double a, double b) { return a + rand() * (b - a) / 32767.0; }

// Integer slope dx / dy of two points, none when they share a y.
std::optional<int> Slope(Pt from, Pt to) {
    if (from.y == to.y)
        return std::nullopt;
    // The result is x per row, truncated towards zero: from (0, 0) to (7, 2) it is -7 / -2 = 3.
    return (from.x - to.x) / (from.y - to.y);
}

// Pixel access in top-down coordinates on the image being filled.
struct Canvas {
    DibAccessor& dib;
    int w, h;

    BYTE* at(int x, int y) const {
        // Clamping lets callers pass points outside the picture. Rows are stored bottom first, so
        // y = 0 maps to stored row h - 1.
        x = std::clamp(x, 0, w - 1);
        y = std::clamp(y, 0, h - 1);
        return dib.Row(h - 1 - y) + 3 * x;
    }
    // The mean of the pixels at the given points (each clamped inside).
    std::array<int, 3> mean(std::initializer_list<Pt> pts) const {
        // The sums keep the stored blue, green, red order, which triangle writes back unchanged.
        // Samples come from the image being filled, so a mean taken after other cells were painted
        // can pick up their colour; reordering fills can change the result.
        std::array<int, 3> sum{};
        for (Pt p : pts) {
            const BYTE* q = at(p.x, p.y);
            for (int c = 0; c < 3; ++c)
                sum[c] += q[c];
        }
        for (int& v : sum)
            v /= int(pts.size());
        return sum;
    }
    // Fills a triangle row by row between its edges.
    void triangle(Pt a, Pt b, Pt c, const std::array<int, 3>& colour) {
        int y0 = std::max(0, std::min({a.y, b.y, c.y})), y1 = std::min(h - 1, std::max({a.y, b.y, c.y}));
        const Pt e[3][2] = {{a, b}, {b, c}, {c, a}};
        for (int y = y0; y <= y1; ++y) {
            // Each row starts with an empty span, and every edge that crosses the row widens it.
            // The corners may therefore come in either winding order.
            double lo = 1e18, hi = -1e18;
            for (const auto& edge : e) {
                Pt p = edge[0], q = edge[1];
                if (y < std::min(p.y, q.y) || y > std::max(p.y, q.y))
                    continue;
                // A horizontal edge adds both its ends; the interpolation below would divide by
                // zero for it.
                if (p.y == q.y) {
                    lo = std::min({lo, double(p.x), double(q.x)});
                    hi = std::max({hi, double(p.x), double(q.x)});
                    continue;
                }
                double x = p.x + double(q.x - p.x) / (q.y - p.y) * (y - p.y);
                lo = std::min(lo, x);
                hi = std::max(hi, x);
            }
            if (lo > hi)
                continue;
            // Both ends are rounded and included, so neighbouring triangles overlap along a shared
            // edge rather than leave gaps.
            int x0 = std::max(0, int(std::lround(lo))), x1 = std::min(w - 1, int(std::lround(hi)));
            for (int x = x0; x <= x1; ++x) {
                BYTE* p = at(x, y);
                p[0] = BYTE(colour[0]), p[1] = BYTE(colour[1]), p[2] = BYTE(colour[2]);
            }
        }
    }
};

Pt Mid(Pt a, Pt b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }

void TwoTriangles(Canvas& cv, std::vector<Seam>& seams) {
    const int w = cv.w, h = cv.h;
    // Both means are taken before either fill. Each uses four points on its own side of the
    // diagonal: in a 12 by 12 picture the lower ones are (4, 8), (2, 4), (2, 10) and (8, 10), all
    // with y above x.
    auto lower = cv.mean({{w / 3, 2 * h / 3}, {w / 6, h / 3}, {w / 6, 5 * h / 6}, {2 * w / 3, 5 * h / 6}});
    auto upper = cv.mean({{2 * w / 3, h / 3}, {5 * w / 6, 2 * h / 3}, {5 * w / 6, h / 6}, {w / 3, h / 6}});
    cv.triangle({0, 0}, {0, h - 1}, {w - 1, h - 1}, lower);
    cv.triangle({0, 0}, {w - 1, 0}, {w - 1, h - 1}, upper);
    seams.push_back({{0, 0}, {w - 1, h - 1}});
}

// Three shards around one inner point; false when a slope is undefined.
bool ShardsAroundPoint(Canvas& cv, std::vector<Seam>& seams) {
    const int w = cv.w, h = cv.h;
    // The top point falls between 10% and 90% of the width, the side points between 30% and 90% of
    // the height.
    Pt t{int((0.5 + 0.4 * Uniform(-1, 1)) * w), 0};
    Pt l{0, int((0.5 + 0.4 * Uniform(-0.5, 1)) * h)};
    Pt r{w - 1, int((0.5 + 0.4 * Uniform(-0.5, 1)) * h)};
    auto s1 = Slope(t, l), s2 = Slope(t, r);
    // Nothing has been painted or added to the seams yet, so the caller can still fall back to two
    // triangles on the untouched picture.
    if (!s1 || !s2)
        return false;
    // A slope between those of the two outer lines keeps the inner point inside the wedge below t.
    // With t = (50, 0), l = (0, 50) and r = (99, 50) the slopes are -1 and 0; k = -0.5 and in.y =
    // 20 give in.x = 40.
    double k = Uniform(std::min(*s1, *s2), std::max(*s1, *s2));
    Pt in;
    in.y = int(Uniform(5, std::min(l.y, r.y)));
    in.x = int(in.y * k + t.x);
    const Pt tl{0, 0}, tr{w - 1, 0}, bl{0, h - 1}, br{w - 1, h - 1};
    auto c1 = cv.mean({{in.x / 2, in.y / 2}, {t.x / 2, l.y / 2}});
    cv.triangle(tl, in, l, c1);
    cv.triangle(tl, in, t, c1);
    auto c2 = cv.mean({{(in.x + w - 1) / 2, in.y / 2}, Mid(t, r)});
    cv.triangle(in, t, tr, c2);
    cv.triangle(in, tr, r, c2);
    auto c3 = cv.mean({{r.x / 2, (h - 1 + r.y) / 2}, {(l.x + w - 1) / 2, (l.y + h - 1) / 2}});
    cv.triangle(bl, l, in, c3);
    cv.triangle(bl, in, br, c3);
    cv.triangle(br, r, in, c3);
    seams.insert(seams.end(), {{l, in}, {r, in}, {t, in}});
    return true;
}

// Shards around a centre point M; false when a slope is undefined.
bool ShardsAroundCentre(Canvas& cv, std::vector<Seam>& seams) {
    const int w = cv.w, h = cv.h;
    Pt a{int(Uniform(0.2 * w, 0.8 * w)), 0};
    Pt b{w - 1, int(Uniform(0.05 * h, 0.2 * h))};
    Pt c{0, int(Uniform(0.05 * h, 0.2 * h))};
    Pt f{0, int(Uniform(0.7 * h, 0.9 * h))};
    Pt g{w - 1, int(Uniform(0.7 * h, 0.9 * h))};
    Pt j{int(Uniform(0.25 * w, 0.49 * w)), h - 1};
    Pt k{int(Uniform(0.51 * w, 0.75 * w)), h - 1};
    Pt m;
    m.x = int(Uniform(0.4 * w, 0.6 * w));
    m.y = int(Uniform(0.2 * h, 0.4 * h));
    Pt d, e;
    d.x = int(Uniform(0.3, 0.6) * m.x);
    // The larger y is the lower point in the picture, so d is placed beneath both c and m. With
    // top = 30, f.y = 80 and a factor of 0.3, d.y is 45. The same is done for e on the right.
    int top = std::max(c.y, m.y);
    d.y = int(Uniform(0.2, 0.4) * (f.y - top) + top);
    e.x = int(Uniform(0.3, 0.6) * (w - m.x - 1) + m.x);
    top = std::max(b.y, m.y);
    e.y = int(Uniform(0.2, 0.4) * (g.y - top) + top);
    auto s1 = Slope(d, f), s2 = Slope(d, j);
    if (!s1 || !s2)
        return false;
    // p hangs below d inside the wedge formed by the lines to f and j, just as q hangs below e
    // between the lines to k and g.
    double k1 = Uniform(std::min(*s1, *s2), std::max(*s1, *s2));
    Pt p;
    p.y = int(Uniform(0.3, 0.6) * (f.y - d.y) + d.y);
    p.x = int((p.y - d.y) * k1 + d.x);
    auto s3 = Slope(e, k), s4 = Slope(e, g);
    if (!s3 || !s4)
        return false;
    double k2 = Uniform(std::min(*s3, *s4), std::max(*s3, *s4));
    Pt q;
    q.y = int(Uniform(0.3, 0.6) * (g.y - e.y) + e.y);
    q.x = int((q.y - e.y) * k2 + e.x);
    const Pt tl{0, 0}, tr{w - 1, 0}, bl{0, h - 1}, br{w - 1, h - 1};
    // From here seven polygons cover the picture, each with one sampled colour and filled as a fan
    // of triangles from one corner. Neighbours share corner points, so moving a point needs no
    // change to the fans.
    auto col = cv.mean({{m.x / 2, m.y / 2}});
    cv.triangle(tl, c, d, col), cv.triangle(tl, d, m, col), cv.triangle(tl, m, a, col);
    col = cv.mean({{(m.x + w - 1) / 2, m.y / 2}});
    cv.triangle(tr, b, e, col), cv.triangle(tr, e, m, col), cv.triangle(tr, m, a, col);
    col = cv.mean({Mid(p, c)});
    cv.triangle(c, f, p, col), cv.triangle(c, p, d, col);
    col = cv.mean({Mid(g, e)});
    cv.triangle(b, g, q, col), cv.triangle(b, q, e, col);
    col = cv.mean({Mid(j, f)});
    cv.triangle(bl, f, p, col), cv.triangle(bl, p, j, col);
    col = cv.mean({Mid(g, k)});
    cv.triangle(br, k, q, col), cv.triangle(br, q, g, col);
    col = cv.mean({Mid(m, k)});
    cv.triangle(m, d, p, col), cv.triangle(m, p, j, col), cv.triangle(m, j, k, col);
    cv.triangle(m, k, q, col), cv.triangle(m, q, e, col);
    seams.insert(seams.end(), {{a, m}, {m, d}, {d, c}, {d, p}, {p, f}, {p, j}, {e, m}, {e, b}, {e, q}, {q, g}, {q, k}});
    return true;
}

void HexLattice(Canvas& cv, int n, int m, std::vector<Seam>& seams) {
    const int w = cv.w, h = cv.h;
    // Even counts give every even column a right-hand partner and make the last row odd, which the
    // border cells below depend on. The caller passes at least 4 columns and 5 rows, so both
    // divisors below stay positive.
    n &= ~1;
    m &= ~1;
    const double s = double(w) / (3 * n - 2), t = double(h) / (m - 1);
    std::vector<std::vector<Pt>> v(m, std::vector<Pt>(n));
    for (int r = 0; r < m; ++r) {
        for (int c = 0; c < n; c += 2) {
            bool even = r % 2 == 0;
            // Positions are in units of s, 3n - 2 of them across the width. With n = 4 the even
            // rows sit at 1, 3, 7, 9 and the odd rows at 0, 4, 6, 10, so narrow and wide gaps
            // alternate and enclose hexagons.
            v[r][c].x = int((even ? 3 * c + 1 : 3 * c) * s);
            if (c + 1 < n)
                v[r][c + 1].x = int((even ? 3 * c + 3 : 3 * c + 4) * s);
        }
        // The last column and the last row are pinned to the final pixel, because the scaled
        // position would fall beyond the picture or short of its edge.
        v[r][n - 1].x = w - 1;
        for (int c = 0; c < n; ++c)
            v[r][c].y = r == m - 1 ? h - 1 : int(r * t);
    }
    for (int r = 0; r < m; ++r)
        for (int c = 0; c < n; ++c) {
            // Jitter moves a corner by at most 0.4 of a unit. The outer columns keep their x and
            // the outer rows their y, so the lattice still meets the borders.
            if (c > 0 && c < n - 1)
                v[r][c].x += int(Uniform(-1, 1) * s * 0.4);
            if (r > 0 && r < m - 1)
                v[r][c].y += int(Uniform(-1, 1) * t * 0.4);
        }
    SetEffectProgress(30);
    auto V = [&](int r, int c) { return v[r][c]; };
    // Dividing the sum of two points by three gives the centroid of the triangle they form with
    // the corner (0, 0).
    auto third = [](Pt a, Pt b) { return Pt{(a.x + b.x) / 3, (a.y + b.y) / 3}; };
    cv.triangle({0, 0}, V(0, 0), V(1, 0), cv.mean({third(V(0, 0), V(1, 0))}));
    // The top-right corner samples near that corner.
    cv.triangle({w - 1, 0}, V(0, n - 1), V(1, n - 1), cv.mean({Mid(V(0, n - 1), V(1, n - 1))}));
    // Fills the notches along the side borders between an odd row, the even row below it and the
    // next odd row.
    for (int k = 1; k <= (m - 2) / 2; ++k)
        for (int c : {0, n - 1}) {
            Pt a = V(2 * k - 1, c), b = V(2 * k, c), d = V(2 * k + 1, c);
            cv.triangle(a, b, d, cv.mean({{(a.x + b.x + d.x) / 3, (a.y + b.y + d.y) / 3}}));
        }
    // Cells cut by the top edge start at odd columns; the ones cut by the bottom edge start at
    // even columns, because the last row is odd.
    for (int c = 1; c < n - 2; c += 2) {
        auto col = cv.mean({Mid(V(0, c), V(1, c + 1)), Mid(V(1, c), V(0, c + 1))});
        cv.triangle(V(0, c), V(1, c), V(1, c + 1), col);
        cv.triangle(V(0, c), V(1, c + 1), V(0, c + 1), col);
    }
    for (int c = 0; c < n - 1; c += 2) {
        auto col = cv.mean({Mid(V(m - 2, c), V(m - 1, c + 1)), Mid(V(m - 1, c), V(m - 2, c + 1))});
        cv.triangle(V(m - 2, c), V(m - 1, c), V(m - 1, c + 1), col);
        cv.triangle(V(m - 2, c), V(m - 1, c + 1), V(m - 2, c + 1), col);
    }
    auto hexagon = [&](int r, int c) {
        // The corners run around the cell from the upper left, so the fan from p[0] covers it with
        // four triangles. The colour is the mean at the midpoints of the three diagonals.
        Pt p[6] = {V(r - 1, c), V(r, c), V(r + 1, c), V(r + 1, c + 1), V(r, c + 1), V(r - 1, c + 1)};
        auto col = cv.mean({Mid(p[0], p[3]), Mid(p[5], p[2]), Mid(p[1], p[4])});
        for (int i = 1; i <= 4; ++i)
            cv.triangle(p[0], p[i], p[i + 1], col);
    };
    // Cells centred on odd rows start at even columns and those on even rows at odd columns, which
    // staggers the hexagons.
    for (int r = 1; r + 1 < m - 1; r += 2)
        for (int c = 0; c + 1 < n; c += 2)
            hexagon(r, c);
    for (int r = 2; r + 1 < m; r += 2)
        for (int c = 1; c <= n - 2; c += 2)
            hexagon(r, c);
    for (int r = 0; r + 1 < m; ++r)
        for (int c = 0; c < n; ++c)
            seams.push_back({V(r, c), V(r + 1, c)});
    // The horizontal sides alternate in the same way. Row 0 is left out because it lies on the
    // picture's top edge.
    for (int r = 1; r < m; ++r)
        for (int c = r % 2 ? 1 : 0; c + 1 < n; c += 2)
            if (r % 2 || r >= 2)
                seams.push_back({V(r, c), V(r, c + 1)});
}

void Light(Canvas& cv) {
    // Adds up to 127 to each channel at the centre, falling evenly to 0 at distance f, half the
    // shorter side. A side under 2 pixels makes f zero, and the return avoids dividing by it.
    const int g = 5 * 255 / 10, f = std::min(cv.w, cv.h) / 2;
    if (f <= 0)
        return;
    const int cx = cv.w / 2, cy = cv.h / 2;
    for (int y = std::max(0, cy - f); y < std::min(cv.h, cy + f); ++y)
        for (int x = std::max(0, cx - f); x < std::min(cv.w, cx + f); ++x) {
            int k = std::abs(x - cx), d = std::abs(y - cy);
            // The distance is the larger offset plus about 0.414 times the smaller, so the light
            // has an octagonal outline. Offsets 30 and 40 give 52; with f = 100 the pixel gains
            // 127 - 66 = 61.
            int a = k < d ? std::abs(int(0.41421356237 * k + d)) : int(std::abs(int(2.414213562373 * k + d)) * 0.41421356237);
            if (a > f)
                continue;
            BYTE* p = cv.at(x, y);
            for (int c = 0; c < 3; ++c)
                p[c] = BYTE(std::min(255, p[c] + g - g * a / f));
        }
}

// Coverage by distance beyond the seam's solid core, in tenths of a pixel
// over two pixels: the running sum of the smoothing profile from its far
// tail inwards, divided by its last entry, read from the far end: full at the
// core's edge, half a pixel further out, nothing two pixels out. A seam of
// width -1 has its core 1.5 pixels inside the line, so the pixel on the line
// is only partly covered.
std::array<double, 20> CoverageTable() {
    double f[10], e[10];
    // Entry 0 is set by hand because the formula would take the logarithm of a division by zero
    // there.
    f[0] = 0.5;
    for (int i = 1; i < 10; ++i) {
        double b = i / 10.0, r = std::sqrt(1 - b * b);
        f[i] = 0.5 * r + 0.5 * b * b * std::log((1 + r) / (b * b));
    }
    for (int i = 0; i < 10; ++i)
        e[i] = i < 9 ? (f[i] + f[i + 1]) * 0.05 : f[9] * 0.05;
    std::array<double, 20> sum{};
    double run = 0;
    for (int j = 0; j < 20; ++j) {
        // Going down through e and then up again makes the sum symmetric: after ten strips it is
        // half the total, so table[10], one pixel beyond the core, is 0.5.
        run += j < 10 ? e[9 - j] : e[j - 10];
        sum[j] = run;
    }
    std::array<double, 20> table{};
    for (int i = 0; i < 20; ++i)
        table[i] = std::clamp(sum[19 - i] / sum[19], 0.0, 1.0);
    return table;
}

void DrawSeam(Canvas& cv, Pt a, Pt b, int width, const std::array<double, 20>& cover) {
    const int dx = b.x - a.x, dy = b.y - a.y;
    const bool alongX = std::abs(dx) >= std::abs(dy);
    const int steps = std::max(std::abs(dx), std::abs(dy));
    const double len = std::hypot(dx, dy);
    // Ends that coincide would make the divisions by steps and len below fail.
    if (steps == 0 || len == 0)
        return;
    // For dx = 40 and dy = 30 this is 40 / 50 = 0.8, so a pixel one row off the line is 0.8 away
    // from it.
    const double cosine = steps / len;  // distance across per pixel across the major axis
    const double core = width / 2.0 - 1;
    // Each step blends the pixels within (width + 1) / 2 across the line: a
    // seam of width -1 or 0 touches only the pixel on the line.
    const int reach = std::max(0, (width + 1) / 2);
    for (int i = 0; i <= steps; ++i) {
        double major = i, minor = double(alongX ? dy : dx) * i / steps;
        int base = int(std::lround(minor));
        for (int o = base - reach; o <= base + reach; ++o) {
            double dist = std::abs(o - minor) * cosine;
            double c;
            if (dist < core) {
                c = 1;
            } else {
                // The table index counts tenths of a pixel. At width 3 the core is 0.5, so a pixel
                // at distance 1 uses entry 5.
                const double beyond = (dist - core) * 10;
                c = beyond >= 20 ? 0 : cover[std::clamp(int(beyond), 0, 19)];
            }
            if (c <= 0)
                continue;
            int x = alongX ? a.x + (dx > 0 ? int(major) : -int(major)) : a.x + o;
            int y = alongX ? a.y + o : a.y + (dy > 0 ? int(major) : -int(major));
            // This test must come before at(), which would clamp outside points and darken border
            // pixels again and again.
            if (x < 0 || y < 0 || x >= cv.w || y >= cv.h)
                continue;
            BYTE* p = cv.at(x, y);
            for (int ch = 0; ch < 3; ++ch)
                p[ch] = BYTE((1 - c) * p[ch]);
        }
    }
}

}  // namespace

HGLOBAL HoneycombEffect(HGLOBAL dib, int level) {
    DibAccessor src(dib);
    if (src.BitsPerPixel() != 24)
        return nullptr;
    level = std::clamp(level, 0, 100);
    // Level 50 gives cell 10 and a raw seam of 4, which is cut to 0; level 100 gives cell 18 and
    // seam 7.
    const int cell = 2 + int(0.16 * level);
    int seam = int(0.4 * cell);
    if (seam < 5)
        seam = 0;
    OwnedDib out(NewDibLike(src, Pixels::Copy));
    if (!out)
        return nullptr;
    // Declared after out, so it is destroyed first and unlocks the block before out could free it.
    DibAccessor dst(out.get());
    Canvas cv{dst, dst.Width(), dst.Height()};
    const int w = cv.w, h = cv.h;
    SetEffectProgress(10);
    srand(TimeSeed());
    // The factor for cell 2 equals 1 / (1.9 * 3), so the smallest cell uses the column spacing of
    // cell 3.
    const int n = cell == 2 ? int(w * 0.17543859649122806) : int(w / (1.9 * cell));
    // Rows follow from the column unit. At 400 by 300 with cell 10, n is 21, the unit 400 / 61 =
    // 6.56, the row height 11.36 and m 27; HexLattice then uses 20 and 26. A zero n skips the
    // formula and leads to the two triangles.
    const int m = n > 0 ? int((h + 1.732 * (double(w) / (3 * n - 2))) / (1.732 * (double(w) / (3 * n - 2)))) : 0;
    std::vector<Seam> seams;
    bool fourRows = false;
    if (m < 3 || n < 2) {
        SetEffectProgress(30);
        TwoTriangles(cv, seams);
    } else if (m == 3 || n == 2) {
        SetEffectProgress(30);
        if (!ShardsAroundPoint(cv, seams))
            seams.clear(), TwoTriangles(cv, seams);
    } else if (m == 4 || n == 3) {
        SetEffectProgress(30);
        fourRows = true;
        if (!ShardsAroundCentre(cv, seams))
            seams.clear(), TwoTriangles(cv, seams);
    } else {
        HexLattice(cv, n, m, seams);
    }
    SetEffectProgress(50);
    // Lighting comes before the seams, otherwise it would brighten them.
    Light(cv);
    SetEffectProgress(70);
    int width = seam == 1 ? 1 : seam == 0 ? -1 : seam - 1;
    // Small pictures get a minimum seam width of 2, or 3 for the centre-point layout when a side
    // is under 150.
    if (w < 200 || h < 200)
        width = std::max(width, fourRows && (w < 150 || h < 150) ? 3 : 2);
    const auto cover = CoverageTable();
    for (const Seam& s : seams)
        DrawSeam(cv, s.first, s.second, width, cover);
    SetEffectProgress(90);
    SetEffectProgress(100);
    return out.release();
}
