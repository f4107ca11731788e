/*
 * Does set algebra on pixel regions by sweeping. An operation cuts y at the band edges of its
 * inputs, decides inside each strip which x spans belong to the result, and glues equal neighbours
 * back together. appendBand and rectsOf keep the result in banded order, and updateBounds must
 * follow them because contains trusts the cached bounds_. The public operators settle empty
 * operands themselves and leave the rest to combine.
 */
#include "region_p.h"

#include <algorithm>
#include <climits>

namespace lh::win32 {

namespace {

using Span = Region::Span;

struct Band {
    int top;
    int bottom;
    std::vector<Span> spans;
};

// Copies the spans of each band, since forEachBand refills a single vector between its calls.
std::vector<Band> bandsOf(const Region& r) {
    std::vector<Band> out;
    r.forEachBand([&](int y0, int y1, const std::vector<Span>& spans) { out.push_back({y0, y1, spans}); });
    return out;
}

// Sorted, disjoint, non-touching spans from any list of spans.
std::vector<Span> normalise(std::vector<Span> spans) {
    // Empty and reversed spans go first; one left alone would end up as a rectangle without
    // pixels.
    spans.erase(std::remove_if(spans.begin(), spans.end(), [](const Span& s) { return s.first >= s.second; }),
                spans.end());
    std::sort(spans.begin(), spans.end());
    std::vector<Span> out;
    for (const Span& s : spans) {
        // Touching counts as overlapping, and max keeps the longer end when one span lies inside
        // another: {0,5}, {5,9}, {7,8} become {0,9}.
        if (!out.empty() && s.first <= out.back().second)
            out.back().second = std::max(out.back().second, s.second);
        else
            out.push_back(s);
    }
    return out;
}

// Both lists must be sorted and disjoint, as ia and ib only move forward. Membership cannot change
// between two neighbouring edges, so testing the left end x0 decides the whole cell. With a =
// {0,10}, b = {4,6} and "in a, not in b", the cells 0-4, 4-6, 6-10 give yes, no, yes, so the
// result is {0,4}, {6,10}.
template <class Op>
std::vector<Span> combineSpans(const std::vector<Span>& a, const std::vector<Span>& b, Op op) {
    std::vector<int> xs;
    xs.reserve(2 * (a.size() + b.size()));
    for (const Span& s : a) {
        xs.push_back(s.first);
        xs.push_back(s.second);
    }
    for (const Span& s : b) {
        xs.push_back(s.first);
        xs.push_back(s.second);
    }
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    std::vector<Span> out;
    std::size_t ia = 0, ib = 0;
    for (std::size_t k = 0; k + 1 < xs.size(); ++k) {
        int x0 = xs[k], x1 = xs[k + 1];
        while (ia < a.size() && a[ia].second <= x0)
            ++ia;
        while (ib < b.size() && b[ib].second <= x0)
            ++ib;
        bool inA = ia < a.size() && a[ia].first <= x0;
        bool inB = ib < b.size() && b[ib].first <= x0;
        if (!op(inA, inB))
            continue;
        // Accepted cells that touch are joined, otherwise the shared edge would split one span
        // into two and break comparison by rectangle list.
        if (!out.empty() && out.back().second == x0)
            out.back().second = x1;
        else
            out.emplace_back(x0, x1);
    }
    return out;
}

// Appends a band, merging it into the previous one when they touch and match.
void appendBand(std::vector<Band>& bands, int top, int bottom, std::vector<Span>&& spans) {
    // A strip without spans is dropped and leaves a gap; the next band then starts below the
    // previous bottom, so bands never merge across it.
    if (spans.empty() || top >= bottom)
        return;
    if (!bands.empty() && bands.back().bottom == top && bands.back().spans == spans) {
        bands.back().bottom = bottom;
        return;
    }
    bands.push_back({top, bottom, std::move(spans)});
}

std::vector<RECT> rectsOf(const std::vector<Band>& bands) {
    std::vector<RECT> out;
    for (const Band& b : bands)
        for (const Span& s : b.spans)
            out.push_back({s.first, b.top, s.second, b.bottom});
    return out;
}

// Only intersects flips a reversed rectangle this way; the constructors and containsRect treat one
// as empty.
RECT normalised(const RECT& r) {
    return {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
            std::max(r.top, r.bottom)};
}

}  // namespace

Region::Region(const RECT& r) : Region(r.left, r.top, r.right, r.bottom) {}

Region::Region(int left, int top, int right, int bottom) {
    if (left < right && top < bottom) {
        rects_.push_back({left, top, right, bottom});
        bounds_ = rects_.front();
    }
}

Region Region::fromRects(const std::vector<RECT>& rects) {
    // Build row bands from all edges at once rather than uniting one by one.
    std::vector<int> ys;
    for (const RECT& r : rects) {
        if (r.left < r.right && r.top < r.bottom) {
            ys.push_back(r.top);
            ys.push_back(r.bottom);
        }
    }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    std::vector<Band> bands;
    // With every edge in ys, a rectangle covers a strip fully or not at all. {0,0,10,10} and
    // {5,5,15,15} give strips 0-5 with [0,10), 5-10 with [0,15) and 10-15 with [5,15).
    for (std::size_t k = 0; k + 1 < ys.size(); ++k) {
        std::vector<Span> spans;
        // A rectangle without height cannot pass both y tests, so only the width needs its own
        // check.
        for (const RECT& r : rects)
            if (r.left < r.right && r.top <= ys[k] && r.bottom >= ys[k + 1])
                spans.emplace_back(r.left, r.right);
        appendBand(bands, ys[k], ys[k + 1], normalise(std::move(spans)));
    }
    Region out;
    out.rects_ = rectsOf(bands);
    out.updateBounds();
    return out;
}

Region Region::fromRows(int top, const std::vector<std::vector<Span>>& rows) {
    std::vector<Band> bands;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        int y = top + static_cast<int>(i);
        // Each row starts as a band one pixel high; equal neighbouring rows fold together in
        // appendBand.
        appendBand(bands, y, y + 1, normalise(rows[i]));
    }
    Region out;
    out.rects_ = rectsOf(bands);
    out.updateBounds();
    return out;
}

void Region::updateBounds() {
    if (rects_.empty()) {
        bounds_ = {0, 0, 0, 0};
        return;
    }
    // Band order gives top and bottom directly from the first and last rectangle, but left and
    // right need the scan.
    bounds_ = {rects_.front().left, rects_.front().top, rects_.front().right, rects_.back().bottom};
    for (const RECT& r : rects_) {
        bounds_.left = std::min(bounds_.left, r.left);
        bounds_.right = std::max(bounds_.right, r.right);
    }
}

bool Region::contains(int x, int y) const {
    if (x < bounds_.left || x >= bounds_.right || y < bounds_.top || y >= bounds_.bottom)
        return false;
    // Bands are sorted by top: find the first rectangle whose band ends below y.
    auto it = std::lower_bound(rects_.begin(), rects_.end(), y,
                               [](const RECT& r, int yy) { return r.bottom <= yy; });
    // Walks the rectangles of the one band that can hold y. If y falls in a gap, the first
    // candidate already starts below it and the loop does not run.
    for (; it != rects_.end() && it->top <= y; ++it)
        if (x >= it->left && x < it->right)
            return true;
    return false;
}

bool Region::intersects(const RECT& rIn) const {
    RECT r = normalised(rIn);
    if (r.left >= r.right || r.top >= r.bottom)
        return false;
    for (const RECT& q : rects_) {
        // Tops never decrease along the list, so nothing further can reach r.
        if (q.top >= r.bottom)
            break;
        if (q.bottom > r.top && q.left < r.right && q.right > r.left)
            return true;
    }
    return false;
}

bool Region::containsRect(const RECT& r) const {
    if (r.left >= r.right || r.top >= r.bottom)
        return false;
    // The rectangle may be covered by several pieces together, so the test is whether anything
    // remains after removing the region.
    return Region::subtracted(Region(r), *this).empty();
}

int Region::complexity() const {
    if (rects_.empty())
        return 1;
    return rects_.size() == 1 ? 2 : 3;
}

Region Region::combine(const Region& a, const Region& b, Op op) {
    std::vector<Band> ba = bandsOf(a), bb = bandsOf(b);
    std::vector<int> ys;
    for (const Band& x : ba) {
        ys.push_back(x.top);
        ys.push_back(x.bottom);
    }
    for (const Band& x : bb) {
        ys.push_back(x.top);
        ys.push_back(x.bottom);
    }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());

    // A shared empty list lets sa and sb be references in strips that one operand does not reach.
    static const std::vector<Span> none;
    std::vector<Band> out;
    std::size_t ia = 0, ib = 0;
    for (std::size_t k = 0; k + 1 < ys.size(); ++k) {
        int y0 = ys[k], y1 = ys[k + 1];
        while (ia < ba.size() && ba[ia].bottom <= y0)
            ++ia;
        while (ib < bb.size() && bb[ib].bottom <= y0)
            ++ib;
        const std::vector<Span>& sa = (ia < ba.size() && ba[ia].top <= y0) ? ba[ia].spans : none;
        const std::vector<Span>& sb = (ib < bb.size() && bb[ib].top <= y0) ? bb[ib].spans : none;
        std::vector<Span> spans;
        switch (op) {
        case Op::Or:
            spans = combineSpans(sa, sb, [](bool x, bool y) { return x || y; });
            break;
        case Op::And:
            spans = combineSpans(sa, sb, [](bool x, bool y) { return x && y; });
            break;
        case Op::Diff:
            spans = combineSpans(sa, sb, [](bool x, bool y) { return x && !y; });
            break;
        case Op::Xor:
            spans = combineSpans(sa, sb, [](bool x, bool y) { return x != y; });
            break;
        }
        appendBand(out, y0, y1, std::move(spans));
    }
    Region r;
    r.rects_ = rectsOf(out);
    r.updateBounds();
    return r;
}

Region& Region::unite(const Region& other) {
    if (other.empty())
        return *this;
    if (empty())
        return *this = other;
    // combine builds a separate region before the assignment, so `other` may be this same object.
    return *this = combine(*this, other, Op::Or);
}

Region& Region::intersect(const Region& other) {
    if (empty() || other.empty()) {
        rects_.clear();
        updateBounds();
        return *this;
    }
    return *this = combine(*this, other, Op::And);
}

Region& Region::subtract(const Region& other) {
    if (empty() || other.empty())
        return *this;
    return *this = combine(*this, other, Op::Diff);
}

Region& Region::xorWith(const Region& other) {
    if (other.empty())
        return *this;
    if (empty())
        return *this = other;
    return *this = combine(*this, other, Op::Xor);
}

Region& Region::offset(int dx, int dy) {
    // Coordinates saturate at the ends of the int range instead of wrapping.
    auto add = [](LONG v, int d) {
        return static_cast<LONG>(std::clamp<long long>(static_cast<long long>(v) + d, INT32_MIN, INT32_MAX));
    };
    // A rectangle whose right edge is 5 below the limit, moved by 10, gains 10 on the left but 5
    // on the right and so loses 5 in width. Such a change of size means the bands may no longer be
    // canonical and must be rebuilt.
    bool saturated = false;
    for (RECT& r : rects_) {
        RECT o = r;
        r = {add(r.left, dx), add(r.top, dy), add(r.right, dx), add(r.bottom, dy)};
        auto span = [](LONG a, LONG b) { return static_cast<long long>(b) - a; };
        saturated = saturated || span(r.left, r.right) != span(o.left, o.right) ||
                    span(r.top, r.bottom) != span(o.top, o.bottom);
    }
    if (saturated)
        *this = fromRects(rects_);  // squeezed rectangles may be empty or touch now
    else
        updateBounds();
    return *this;
}

bool Region::operator==(const Region& other) const {
    if (rects_.size() != other.rects_.size())
        return false;
    for (std::size_t i = 0; i < rects_.size(); ++i) {
        const RECT &a = rects_[i], &b = other.rects_[i];
        if (a.left != b.left || a.top != b.top || a.right != b.right || a.bottom != b.bottom)
            return false;
    }
    return true;
}

}  // namespace lh::win32
