/*
 * Checks Region against a model of one bool per pixel. Random rectangle lists are painted on the
 * grid and also built into regions; each set operation is then carried out on both sides and
 * compared pixel by pixel. Since a region can cover the right pixels and still be split wrongly, a
 * second check walks its rectangles and bands for the canonical form that equality tests rely on.
 * The later cases pin down emptiness, edges, merging, offsets and row input with fixed numbers.
 */
#include "region_p.h"

#include <gtest/gtest.h>

#include <array>
#include <random>

namespace lh::win32 {
namespace {

// A brute-force model: one bool per pixel of a small grid.
constexpr int kGrid = 24;
using Pixels = std::array<bool, kGrid * kGrid>;

Pixels pixelsOf(const Region& r) {
    Pixels p{};
    for (int y = 0; y < kGrid; ++y)
        for (int x = 0; x < kGrid; ++x)
            p[y * kGrid + x] = r.contains(x, y);
    return p;
}

// Overlapping rectangles just set a pixel twice, so the result is their union. The index is not
// checked: edges must lie in 0..kGrid, which randomRect keeps to.
Pixels pixelsOfRects(const std::vector<RECT>& rects) {
    Pixels p{};
    for (const RECT& r : rects)
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                p[y * kGrid + x] = true;
    return p;
}

// Checks the banded invariants: rectangles non-empty and disjoint, sorted by band then x,
// spans in a band not touching, adjacent bands not mergeable.
void expectCanonical(const Region& r) {
    // A failed ASSERT returns from this helper only; the calling test goes on.
    const auto& rs = r.rectangles();
    for (std::size_t i = 0; i < rs.size(); ++i) {
        ASSERT_LT(rs[i].left, rs[i].right);
        ASSERT_LT(rs[i].top, rs[i].bottom);
        if (i > 0) {
            const RECT& a = rs[i - 1];
            const RECT& b = rs[i];
            if (a.top == b.top) {
                ASSERT_EQ(a.bottom, b.bottom);
                ASSERT_LT(a.right, b.left);  // disjoint and not touching
            } else {
                ASSERT_LE(a.bottom, b.top);
            }
        }
    }
    std::vector<std::pair<std::pair<int, int>, std::vector<Region::Span>>> bands;
    r.forEachBand([&](int y0, int y1, const std::vector<Region::Span>& s) { bands.push_back({{y0, y1}, s}); });
    // Only bands that meet are compared: 0-2 and 2-5 with equal spans should have been one band
    // 0-5, while 0-2 and 3-5 may well have equal spans.
    for (std::size_t i = 1; i < bands.size(); ++i)
        if (bands[i - 1].first.second == bands[i].first.first) {
            ASSERT_NE(bands[i - 1].second, bands[i].second) << "adjacent bands left unmerged";
        }
}

RECT randomRect(std::mt19937& rng) {
    // Both ends are included, so 24 can come up as an exclusive right or bottom edge. Two equal
    // draws give an empty rectangle, which the region must ignore.
    std::uniform_int_distribution<int> d(0, kGrid);
    int x0 = d(rng), x1 = d(rng), y0 = d(rng), y1 = d(rng);
    return {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
}

Region randomRegion(std::mt19937& rng, std::vector<RECT>& rects) {
    std::uniform_int_distribution<int> n(0, 5);
    rects.clear();
    int count = n(rng);
    for (int i = 0; i < count; ++i)
        rects.push_back(randomRect(rng));
    return Region::fromRects(rects);
}

TEST(Region, AlgebraMatchesPixelModel) {
    // The fixed seed lets a failing iteration be repeated.
    std::mt19937 rng(12345);
    for (int iter = 0; iter < 400; ++iter) {
        std::vector<RECT> ra, rb;
        Region a = randomRegion(rng, ra);
        Region b = randomRegion(rng, rb);
        Pixels pa = pixelsOfRects(ra), pb = pixelsOfRects(rb);
        ASSERT_EQ(pixelsOf(a), pa);
        expectCanonical(a);

        Pixels por{}, pand{}, pdiff{}, pxor{};
        for (int i = 0; i < kGrid * kGrid; ++i) {
            por[i] = pa[i] || pb[i];
            pand[i] = pa[i] && pb[i];
            pdiff[i] = pa[i] && !pb[i];
            pxor[i] = pa[i] != pb[i];
        }
        // Each operation works on a fresh copy, because a and b are compared again further down.
        Region u = Region(a).unite(b), n = Region(a).intersect(b), d = Region(a).subtract(b), x = Region(a).xorWith(b);
        EXPECT_EQ(pixelsOf(u), por);
        EXPECT_EQ(pixelsOf(n), pand);
        EXPECT_EQ(pixelsOf(d), pdiff);
        EXPECT_EQ(pixelsOf(x), pxor);
        for (const Region* r : {&u, &n, &d, &x})
            expectCanonical(*r);

        // Canonical form: the same pixel set always gives the same rectangles.
        EXPECT_EQ(u, Region(b).unite(a));
        EXPECT_EQ(x, Region::subtracted(u, n));

        // Bounds, intersects and containsRect against the model.
        RECT probe = randomRect(rng);
        // An empty probe starts allIn as false, so containsRect must deny it although no pixel
        // speaks against it.
        bool anyIn = false, allIn = probe.left < probe.right && probe.top < probe.bottom;
        for (int y = probe.top; y < probe.bottom; ++y)
            for (int xx = probe.left; xx < probe.right; ++xx) {
                anyIn = anyIn || pa[y * kGrid + xx];
                allIn = allIn && pa[y * kGrid + xx];
            }
        EXPECT_EQ(a.intersects(probe), anyIn);
        EXPECT_EQ(a.containsRect(probe), allIn);
        if (!a.empty()) {
            RECT bb = a.bounds();
            // The starting values lie outside the grid, so the first set pixel replaces them all.
            // The maxima are the last pixels inside, hence the + 1 for the exclusive edges.
            int minX = kGrid, minY = kGrid, maxX = -1, maxY = -1;
            for (int y = 0; y < kGrid; ++y)
                for (int xx = 0; xx < kGrid; ++xx)
                    if (pa[y * kGrid + xx]) {
                        minX = std::min(minX, xx);
                        maxX = std::max(maxX, xx);
                        minY = std::min(minY, y);
                        maxY = std::max(maxY, y);
                    }
            EXPECT_EQ(bb.left, minX);
            EXPECT_EQ(bb.top, minY);
            EXPECT_EQ(bb.right, maxX + 1);
            EXPECT_EQ(bb.bottom, maxY + 1);
        }
    }
}

TEST(Region, BasicsAndComplexity) {
    Region empty;
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(empty.complexity(), 1);
    EXPECT_TRUE(Region(5, 5, 5, 9).empty());  // zero width
    EXPECT_TRUE(Region(9, 5, 2, 9).empty());  // inverted rectangles are empty, as CreateRectRgn's callers expect after normalising

    Region r(2, 3, 6, 8);
    EXPECT_EQ(r.complexity(), 2);
    EXPECT_TRUE(r.contains(2, 3));
    EXPECT_FALSE(r.contains(6, 3));  // right edge excluded
    EXPECT_FALSE(r.contains(2, 8));  // bottom edge excluded

    Region two = Region::united(Region(0, 0, 2, 2), Region(4, 0, 6, 2));
    EXPECT_EQ(two.complexity(), 3);
    EXPECT_EQ(two.rectangles().size(), 2u);
    // Touching rectangles in one band merge into one.
    EXPECT_EQ(Region::united(Region(0, 0, 2, 2), Region(2, 0, 6, 2)), Region(0, 0, 6, 2));
    // Stacked rectangles of equal spans merge into one band.
    EXPECT_EQ(Region::united(Region(0, 0, 4, 2), Region(0, 2, 4, 5)), Region(0, 0, 4, 5));

    // Offsets saturate at the ends of the coordinate range.
    Region edge(0, 0, 10, 10);
    // Left becomes INT32_MAX and right is clamped to the same value, which leaves no width.
    edge.offset(INT32_MAX, 0);
    EXPECT_TRUE(edge.empty());
    Region wide(-5, 0, 5, 1);
    // Left fits: -5 + INT32_MAX - 2 is INT32_MAX - 7. Right would be INT32_MAX + 3 and is clamped,
    // so the width shrinks from 10 to 7.
    wide.offset(INT32_MAX - 2, 0);
    EXPECT_EQ(wide.bounds().right, INT32_MAX);
    EXPECT_EQ(wide.bounds().left, INT32_MAX - 7);

    r.offset(-10, 20);
    EXPECT_EQ(r, Region(-8, 23, -4, 28));
    RECT b = r.bounds();
    EXPECT_EQ(b.left, -8);
    EXPECT_EQ(b.bottom, 28);
}

TEST(Region, FromRowsNormalisesSpans) {
    // Row 10 has overlapping spans that join to 0-5, equal to row 11, so both rows make one
    // rectangle. Row 12 is empty, and row 13 gives two spans out of order: three rectangles in
    // all.
    Region r = Region::fromRows(10, {{{0, 3}, {2, 5}}, {{0, 5}}, {}, {{7, 8}, {1, 2}}});
    EXPECT_EQ(r.rectangles().size(), 3u);
    EXPECT_TRUE(r.contains(4, 11));
    EXPECT_FALSE(r.contains(4, 12));
    EXPECT_TRUE(r.contains(7, 13));
    EXPECT_TRUE(r.contains(1, 13));
    EXPECT_FALSE(r.contains(3, 13));
    expectCanonical(r);
}

}  // namespace
}  // namespace lh::win32
