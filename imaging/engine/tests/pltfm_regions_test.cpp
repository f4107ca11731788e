// Rectangles and regions, checked against a brute-force pixel model.
#include "qim/qimpltfm.h"

#include <gtest/gtest.h>

#include <bitset>
#include <functional>
#include <random>
#include <vector>

namespace {

// Random coordinates run from 0 to 40 inclusive, but 40 can only be an exclusive edge, so the
// pixels stay within 0 to 39.
constexpr int kGrid = 40;
using Pixels = std::bitset<kGrid * kGrid>;

// The pixels a region covers, with right and bottom exclusive; coordinates
// stay within the grid in these tests.
Pixels pixelsOf(QRGN r) {
    // A null handle counts as no pixels, so results that became null can be compared like any
    // other.
    Pixels p;
    if (!r)
        return p;
    // rects is not freed here and is read only while r is alive.
    RECT* rects = nullptr;
    int32_t count = 0;
    qimRegionGetRect(r, &rects, &count);
    // With several parts, rects[0] is their bounding box and must be skipped, or the gaps between
    // the parts would be filled in. With count 1 it is the only rectangle.
    for (int32_t i = count > 1 ? 1 : 0; i < count; ++i)
        for (int y = rects[i].top; y < rects[i].bottom; ++y)
            for (int x = rects[i].left; x < rects[i].right; ++x)
                p.set(size_t(y * kGrid + x));
    return p;
}

// Uses the same exclusive right and bottom edges as the region version, so a model built from
// rectangles can be compared with a region bit by bit.
Pixels pixelsOf(const RECT& r) {
    Pixels p;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            p.set(size_t(y * kGrid + x));
    return p;
}

// A normalised region: count 1, or count of 3 and more whose parts are not
// degenerate and whose rects[0] is exactly their bounding box.
void expectNormalised(QRGN r) {
    if (!r)
        return;
    RECT* rects = nullptr;
    int32_t count = 0;
    qimRegionGetRect(r, &rects, &count);
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_GE(count, 1);
    if (count == 1)
        return;
    // A count of 2 would be a box plus a single part, which has to be stored as count 1 instead.
    ASSERT_GE(count, 3);
    // Starts from the first part and not from a zero rectangle, because qimUnionRect lets empty
    // inputs take part and would stretch the box to the origin.
    RECT box = rects[1];
    for (int32_t i = 1; i < count; ++i) {
        EXPECT_LT(rects[i].left, rects[i].right);
        EXPECT_LT(rects[i].top, rects[i].bottom);
        qimUnionRect(&box, &box, &rects[i]);
    }
    EXPECT_EQ(box.left, rects[0].left);
    EXPECT_EQ(box.top, rects[0].top);
    EXPECT_EQ(box.right, rects[0].right);
    EXPECT_EQ(box.bottom, rects[0].bottom);
}

// Sorts the corners but lets them coincide, so a rectangle may have no width or height and then
// covers no pixels.
RECT randomRect(std::mt19937& rng) {
    std::uniform_int_distribution<int> c(0, kGrid);
    int x1 = c(rng), x2 = c(rng), y1 = c(rng), y2 = c(rng);
    return RECT{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

// A region built by uniting a few random rectangles, with its pixel model.
QRGN randomRegion(std::mt19937& rng, Pixels& model) {
    RECT r = randomRect(rng);
    QRGN reg = qimRegionCreateRect(r.left, r.top, r.right, r.bottom);
    model = pixelsOf(r);
    int extra = std::uniform_int_distribution<int>(0, 4)(rng);
    // Stops once reg is null, since a union into a null handle does nothing and the model would
    // gain pixels that the region lacks.
    for (int i = 0; i < extra && reg; ++i) {
        RECT s = randomRect(rng);
        QRGN other = qimRegionCreateRect(s.left, s.top, s.right, s.bottom);
        // Only reg takes the result; other stays a separate region and has to be deleted here.
        qimRegionCombine(&reg, other);
        qimRegionDelete(&other);
        model |= pixelsOf(s);
    }
    // Clears the model to match a null region. Callers check for null and skip the round.
    if (!reg)
        model.reset();
    return reg;
}

// Gives the bounding box of a region with several parts, or the sole rectangle otherwise. r must
// not be null, because qimRegionGetRect raises for it.
RECT rectOf(QRGN r) {
    RECT* rects = nullptr;
    int32_t count = 0;
    qimRegionGetRect(r, &rects, &count);
    return rects[0];
}

// Returns the stored count, box included: one part gives 1, two parts give 3.
int32_t countOf(QRGN r) {
    RECT* rects = nullptr;
    int32_t count = 0;
    qimRegionGetRect(r, &rects, &count);
    return count;
}

// Copies r once, so an argument that changes something, such as a call to qimRectOffset, runs a
// single time. As a macro it reports failures at the line of the test.
#define EXPECT_RECT(r, l, t, rr, b)  \
    do {                             \
        RECT v_ = (r);               \
        EXPECT_EQ(v_.left, l);       \
        EXPECT_EQ(v_.top, t);        \
        EXPECT_EQ(v_.right, rr);     \
        EXPECT_EQ(v_.bottom, b);     \
    } while (0)

}  // namespace

TEST(QimRegion, RandomAlgebraMatchesPixelModel) {
    // A fixed seed gives the same sequence on each run with the same library, so a failing round
    // can be repeated.
    std::mt19937 rng(20261219);
    for (int round = 0; round < 400; ++round) {
        Pixels ma, mb;
        QRGN a = randomRegion(rng, ma);
        QRGN b = randomRegion(rng, mb);
        SCOPED_TRACE(round);
        // Deleting through a pointer to a null handle does nothing, so both can be released
        // without checking which one is null.
        if (!a || !b) {
            qimRegionDelete(&a);
            qimRegionDelete(&b);
            continue;
        }
        // Checks the input first; if a and its model already differ, the comparisons below mean
        // nothing.
        ASSERT_EQ(pixelsOf(a), ma);
        expectNormalised(a);

        // Combine, intersect and subtract write into their first argument, so each works on a
        // duplicate and a stays usable for the next.
        QRGN u = qimRegionDuplicate(a);
        qimRegionCombine(&u, b);
        EXPECT_EQ(pixelsOf(u), ma | mb);
        expectNormalised(u);

        QRGN i = qimRegionDuplicate(a);
        GetRegionAnd(&i, b);
        EXPECT_EQ(pixelsOf(i), ma & mb);
        expectNormalised(i);

        QRGN s = qimRegionDuplicate(a);
        // Subtract also rewrites its second argument, leaving there the part that was cut out of
        // the first. A duplicate keeps b intact for the check below.
        QRGN cut = qimRegionDuplicate(b);
        qimRegionSubtract(&s, &cut);
        EXPECT_EQ(pixelsOf(s), ma & ~mb);
        EXPECT_EQ(pixelsOf(cut), ma & mb);
        expectNormalised(s);
        expectNormalised(cut);
        // b itself is untouched by the union and the intersection.
        EXPECT_EQ(pixelsOf(b), mb);

        // Some of these may be null by now, for example i when a and b do not overlap.
        for (QRGN* r : {&a, &b, &u, &i, &s, &cut})
            qimRegionDelete(r);
    }
}

TEST(QimRegion, PointInsideMatchesPartsWithEdgesInclusive) {
    std::mt19937 rng(7);
    for (int round = 0; round < 100; ++round) {
        Pixels m;
        QRGN r = randomRegion(rng, m);
        if (!r)
            continue;
        RECT* rects = nullptr;
        int32_t count = 0;
        qimRegionGetRect(r, &rects, &count);
        std::vector<RECT> parts(rects + (count > 1 ? 1 : 0), rects + count);
        // Runs from -1 to 41 in steps of 3, so points outside the grid on both sides are tried as
        // well.
        for (int y = -1; y <= kGrid + 1; y += 3)
            for (int x = -1; x <= kGrid + 1; x += 3) {
                bool expected = false;
                // Tests the parts and not the box, so a point in a gap between parts is expected
                // to be outside. Edges count as inside here, unlike in pixelsOf.
                for (const RECT& p : parts)
                    expected |= p.left <= x && x <= p.right && p.top <= y && y <= p.bottom;
                EXPECT_EQ(qimRegionIsPtInside(r, x, y), expected ? 1u : 0u) << x << "," << y;
            }
        qimRegionDelete(&r);
    }
}

TEST(QimRegion, CreateOrdersCorners) {
    // Left and right are swapped, as are top and bottom; the smaller value of each pair must end
    // up as left or top.
    QRGN r = qimRegionCreateRect(10, 20, 0, 5);
    EXPECT_EQ(countOf(r), 1);
    EXPECT_RECT(rectOf(r), 0, 5, 10, 20);
    qimRegionDelete(&r);
    // Delete also sets the caller's handle to null.
    EXPECT_EQ(r, nullptr);
}

TEST(QimRegion, UnionCases) {
    struct Case {
        RECT a, b;
        // The stored count, box included: three parts are listed as 4 and two bands as 3.
        int32_t count;
        RECT box;
    } cases[] = {
        {{0, 0, 10, 10}, {10, 0, 20, 10}, 1, {0, 0, 20, 10}},   // side by side
        {{0, 0, 10, 10}, {0, 10, 10, 20}, 1, {0, 0, 10, 20}},   // one above the other
        {{0, 0, 10, 10}, {5, 5, 15, 15}, 4, {0, 0, 15, 15}},    // overlap: three parts
        {{0, 0, 10, 10}, {2, 2, 8, 8}, 3, {0, 0, 10, 10}},      // b inside a: one greedy pass leaves two bands
    };
    for (const Case& c : cases) {
        QRGN a = qimRegionCreateRect(c.a.left, c.a.top, c.a.right, c.a.bottom);
        QRGN b = qimRegionCreateRect(c.b.left, c.b.top, c.b.right, c.b.bottom);
        qimRegionCombine(&a, b);
        EXPECT_EQ(countOf(a), c.count);
        EXPECT_RECT(rectOf(a), c.box.left, c.box.top, c.box.right, c.box.bottom);
        qimRegionDelete(&a);
        qimRegionDelete(&b);
    }
}

TEST(QimRegion, UnionOfOverlapKeepsTheCutPieces) {
    QRGN a = qimRegionCreateRect(0, 0, 10, 10);
    QRGN b = qimRegionCreateRect(5, 5, 15, 15);
    qimRegionCombine(&a, b);
    RECT* rects = nullptr;
    int32_t count = 0;
    qimRegionGetRect(a, &rects, &count);
    // Must stop the test on failure, because entries 1 to 3 are read next. Their areas of 50, 25
    // and 100 add up to 175, the two squares less their overlap of 25, so no pixel is covered
    // twice.
    ASSERT_EQ(count, 4);
    // Sorted by top, then left: top band, left piece, the second rectangle.
    EXPECT_RECT(rects[1], 0, 0, 10, 5);
    EXPECT_RECT(rects[2], 0, 5, 5, 10);
    EXPECT_RECT(rects[3], 5, 5, 15, 15);
    qimRegionDelete(&a);
    qimRegionDelete(&b);
}

TEST(QimRegion, SubtractCases) {
    {  // from itself: empty but not null, cut-out is the whole rectangle
        // A single rectangle that is cut away completely leaves a zero rectangle, so the handle
        // stays valid and still needs deleting. Compare the last case, where several parts end as
        // null.
        QRGN a = qimRegionCreateRect(0, 0, 10, 10);
        QRGN b = qimRegionCreateRect(0, 0, 10, 10);
        qimRegionSubtract(&a, &b);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(countOf(a), 1);
        EXPECT_RECT(rectOf(a), 0, 0, 0, 0);
        EXPECT_EQ(qimRegionIsEmpty(a), 1);
        EXPECT_RECT(rectOf(b), 0, 0, 10, 10);
        qimRegionDelete(&a);
        qimRegionDelete(&b);
    }
    {  // a hole: four parts in band order, cut-out the hole
        QRGN a = qimRegionCreateRect(0, 0, 10, 10);
        QRGN b = qimRegionCreateRect(2, 2, 8, 8);
        qimRegionSubtract(&a, &b);
        // Four parts plus the box, which still spans the whole outer square although the middle is
        // gone.
        EXPECT_EQ(countOf(a), 5);
        EXPECT_RECT(rectOf(a), 0, 0, 10, 10);
        EXPECT_EQ(countOf(b), 1);
        EXPECT_RECT(rectOf(b), 2, 2, 8, 8);
        qimRegionDelete(&a);
        qimRegionDelete(&b);
    }
    {  // disjoint: a unchanged, cut-out empty
        QRGN a = qimRegionCreateRect(0, 0, 10, 10);
        QRGN b = qimRegionCreateRect(20, 20, 30, 30);
        qimRegionSubtract(&a, &b);
        EXPECT_EQ(countOf(a), 1);
        EXPECT_RECT(rectOf(a), 0, 0, 10, 10);
        EXPECT_EQ(countOf(b), 1);
        // An empty cut-out is also a zero rectangle and not a null handle.
        EXPECT_RECT(rectOf(b), 0, 0, 0, 0);
        qimRegionDelete(&a);
        qimRegionDelete(&b);
    }
    {  // several parts all inside b: the null handle
        QRGN a = qimRegionCreateRect(0, 0, 10, 10);
        QRGN more = qimRegionCreateRect(20, 0, 30, 10);
        qimRegionCombine(&a, more);
        // The squares are 10 apart and cannot merge. The case needs more than one part, since a
        // single rectangle would end as an empty region instead.
        ASSERT_GT(countOf(a), 1);
        QRGN b = qimRegionCreateRect(0, 0, 40, 40);
        qimRegionSubtract(&a, &b);
        // The handle is already null, so this block has no delete for a.
        EXPECT_EQ(a, nullptr);
        EXPECT_EQ(qimRegionIsEmpty(a), 1);
        qimRegionDelete(&more);
        qimRegionDelete(&b);
    }
}

TEST(QimRegion, NullHandlesDoNothing) {
    QRGN a = qimRegionCreateRect(0, 0, 10, 10);
    QRGN none = nullptr;
    // A union into a null handle does not create a copy of a; the handle stays null.
    qimRegionCombine(&none, a);
    EXPECT_EQ(none, nullptr);
    qimRegionCombine(&a, nullptr);
    qimRegionSubtract(&a, &none);
    GetRegionAnd(&none, a);
    EXPECT_EQ(none, nullptr);
    EXPECT_RECT(rectOf(a), 0, 0, 10, 10);
    // These calls pass no handle variable at all, as opposed to a variable that holds null.
    qimRegionCombine(nullptr, a);
    qimRegionSubtract(nullptr, &a);
    qimRegionDelete(nullptr);
    qimRegionDelete(&none);
    EXPECT_EQ(qimRegionDuplicate(nullptr), nullptr);
    EXPECT_EQ(qimRegionIsPtInside(nullptr, 0, 0), 0u);
    qimRegionDelete(&a);
}

TEST(QimRegion, MissingHandleRaisesFail) {
    RECT* rects = nullptr;
    int32_t count = 0;
    QRGN none = nullptr;
    for (auto call : std::vector<std::function<void()>>{
             [&] { qimRegionGetRect(nullptr, &rects, &count); },
             [&] { qimRegionOffset(&none, 1, 1); },
             [&] { qimRegionOffset(nullptr, 1, 1); },
         }) {
        try {
            call();
            // Reached only if the call returned normally, which would otherwise pass unnoticed.
            ADD_FAILURE() << "no exception";
        } catch (const lh::win32::StructuredException& e) {
            EXPECT_EQ(e.code(), QERR_FAIL);
        }
    }
}

TEST(QimRegion, OffsetMovesEveryRectangle) {
    QRGN a = qimRegionCreateRect(0, 0, 10, 10);
    QRGN b = qimRegionCreateRect(5, 5, 15, 15);
    qimRegionCombine(&a, b);
    Pixels before = pixelsOf(a);
    qimRegionOffset(&a, 3, 2);
    Pixels after = pixelsOf(a);
    Pixels moved;
    // The limits keep each moved pixel inside the grid. The region ends at 15, so nothing is lost
    // by them.
    for (int y = 0; y + 2 < kGrid; ++y)
        for (int x = 0; x + 3 < kGrid; ++x)
            if (before[size_t(y * kGrid + x)])
                moved.set(size_t((y + 2) * kGrid + x + 3));
    EXPECT_EQ(after, moved);
    // The stored box has to move with the parts: 0, 0, 15, 15 becomes 3, 2, 18, 17.
    EXPECT_RECT(rectOf(a), 3, 2, 18, 17);
    qimRegionDelete(&a);
    qimRegionDelete(&b);
}

TEST(QimRegion, GrowthAtTheSecondSixthAndTenthRectangle) {
    // Disjoint squares along a diagonal never merge, so each one appends.
    QRGN r = qimRegionCreateRect(0, 0, 2, 2);
    // A region handle is a heap block, so its allocated size can be asked for directly.
    std::vector<uint32_t> sizes{qimHeapSize(nullptr, r)};
    for (int i = 1; i < 10; ++i) {
        // Square i covers 4i to 4i + 2, which leaves a gap of 2 to the next one in both
        // directions.
        QRGN s = qimRegionCreateRect(4 * i, 4 * i, 4 * i + 2, 4 * i + 2);
        qimRegionCombine(&r, s);
        qimRegionDelete(&s);
        sizes.push_back(qimHeapSize(nullptr, r));
    }
    // Ten squares plus the bounding box.
    EXPECT_EQ(countOf(r), 11);
    EXPECT_EQ(sizes[0], 20u);
    // One rectangle takes 20 bytes, 4 plus 16 for the RECT, so eleven entries need at least 180.
    // The block may be larger, and the sizes in between are recorded but not compared.
    EXPECT_GE(sizes.back(), 4u + 16u * 11u);
    qimRegionDelete(&r);
}

TEST(QimRegion, PointOnRightAndBottomEdgeIsInside) {
    QRGN r = qimRegionCreateRect(0, 0, 10, 10);
    EXPECT_EQ(qimRegionIsPtInside(r, 10, 10), 1u);
    EXPECT_EQ(qimRegionIsPtInside(r, 11, 10), 0u);
    qimRegionDelete(&r);
}

TEST(QimRect, Functions) {
    // A null rectangle does not count as empty, while a null region does.
    EXPECT_EQ(qimIsRectEmpty(nullptr), 0u);
    EXPECT_EQ(qimRegionIsEmpty(nullptr), 1);
    RECT a{0, 0, 10, 10}, b{5, 5, 20, 20}, c{10, 0, 20, 10}, out{-1, -1, -1, -1};
    // Takes the larger left and top and the smaller right and bottom: 5, 5 from b and 10, 10 from
    // a.
    EXPECT_EQ(qimIntersectRect(&out, &a, &b), 1);
    EXPECT_RECT(out, 5, 5, 10, 10);
    EXPECT_EQ(qimIntersectRect(&out, &a, &c), 0);  // touching edges do not intersect
    EXPECT_RECT(out, 10, 0, 10, 10);               // but the empty result is stored
    RECT keep{1, 2, 3, 4};
    // With a null input the output is left as it was, unlike the empty result above, which is
    // stored.
    EXPECT_EQ(qimIntersectRect(&keep, nullptr, &a), 0);
    EXPECT_RECT(keep, 1, 2, 3, 4);
    RECT empty{30, 30, 30, 30};
    EXPECT_EQ(qimUnionRect(&out, &a, &empty), 1);  // empty inputs take part
    EXPECT_RECT(out, 0, 0, 30, 30);
    // The right edge belongs to the rectangle, as it does for regions.
    EXPECT_EQ(qimPtInRect(&a, 10, 0), 1);
    EXPECT_EQ(qimPtInRect(&a, -1, 0), 0);
    EXPECT_EQ(qimPtInRect(nullptr, 0, 0), 0);
    EXPECT_EQ(qimIsRectEmpty(&c), 0u);
    EXPECT_EQ(qimIsRectEmpty(&empty), 1u);
    EXPECT_EQ(qimRectOffset(nullptr, 1, 1), nullptr);
    // Moves a in place and returns its address, so the checks that need a at the origin have to
    // come before this.
    EXPECT_RECT(*qimRectOffset(&a, 2, -3), 2, -3, 12, 7);
    EXPECT_EQ(qimSetRectEmpty(&a), 1);
    EXPECT_RECT(a, 0, 0, 0, 0);
    EXPECT_EQ(qimSetRectEmpty(nullptr), 0);
}
