// Region: an exact set of integer pixels, kept as disjoint rectangles in y-x
// banded form. A band is a run of rows [top, bottom) that share the same
// sorted, disjoint, non-touching x spans; bands are sorted by y, and two
// vertically adjacent bands never have identical spans (they would be merged).
// The canonical form makes equality a plain comparison of rectangle lists.
//
// Rectangles are half-open: a RECT covers left <= x < right, top <= y < bottom.
// The same class backs HRGN objects, clipping, and the update and visible
// regions of windows.
#pragma once

#include "win32/structs.h"

#include <utility>
#include <vector>

namespace lh::win32 {

class LHW32_API Region {
public:
    using Span = std::pair<int, int>;  // [first, second) along x

    Region() = default;
    explicit Region(const RECT& r);
    Region(int left, int top, int right, int bottom);

    // Union of any rectangles (empty ones are skipped).
    static Region fromRects(const std::vector<RECT>& rects);
    // Rows of spans from y = top downwards; each row's spans sorted and disjoint
    // or not (they are normalised). Used to build ellipses and polygons.
    static Region fromRows(int top, const std::vector<std::vector<Span>>& rows);

    bool empty() const { return rects_.empty(); }
    // Smallest rectangle holding the region; all zero when empty.
    RECT bounds() const { return bounds_; }
    bool contains(int x, int y) const;
    // True when some pixel of the (normalised) rectangle lies in the region.
    bool intersects(const RECT& r) const;
    // True when every pixel of the rectangle lies in the region (false for an empty rectangle).
    bool containsRect(const RECT& r) const;
    // Rectangles in banded order: by top, then by left.
    const std::vector<RECT>& rectangles() const { return rects_; }
    // NULLREGION (1) when empty, SIMPLEREGION (2) for one rectangle, else COMPLEXREGION (3).
    int complexity() const;

    Region& unite(const Region& other);
    Region& intersect(const Region& other);
    Region& subtract(const Region& other);
    Region& xorWith(const Region& other);
    Region& offset(int dx, int dy);

    static Region united(const Region& a, const Region& b) { return Region(a).unite(b); }
    static Region intersected(const Region& a, const Region& b) { return Region(a).intersect(b); }
    static Region subtracted(const Region& a, const Region& b) { return Region(a).subtract(b); }

    bool operator==(const Region& other) const;
    bool operator!=(const Region& other) const { return !(*this == other); }

    // Calls fn(y0, y1, spans) for each band, top to bottom.
    template <class Fn>
    void forEachBand(Fn&& fn) const;

private:
    enum class Op { Or, And, Diff, Xor };
    static Region combine(const Region& a, const Region& b, Op op);
    void updateBounds();

    std::vector<RECT> rects_;
    RECT bounds_{0, 0, 0, 0};
};

template <class Fn>
void Region::forEachBand(Fn&& fn) const {
    std::vector<Span> spans;
    std::size_t i = 0;
    while (i < rects_.size()) {
        const RECT& first = rects_[i];
        spans.clear();
        std::size_t j = i;
        while (j < rects_.size() && rects_[j].top == first.top) {
            spans.emplace_back(rects_[j].left, rects_[j].right);
            ++j;
        }
        fn(static_cast<int>(first.top), static_cast<int>(first.bottom), spans);
        i = j;
    }
}

}  // namespace lh::win32
