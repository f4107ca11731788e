// Regions: a heap block holding a count and rectangles, rects[0] the bounding
// box. Combining operations take the address of the caller's handle because
// growth moves the block; a null handle stands for the empty region.
#include "qim/qimpltfm.h"
#include "../guard_p.h"

#include <algorithm>
#include <cstring>

namespace {

// Represents an area as a list of rectangles and unites, subtracts and intersects such areas. With
// a count of 1 the bounding box is itself the area; otherwise the parts start at index 1, which is
// why the loops begin at 1 or 0. The operations cut parts into bands, collect them with
// RegionAppend and finish in RegionNormalize, which merges parts and rebuilds the box. Appending
// can move the block, so handles are passed by address and stored back.
constexpr uint32_t kGrowBytes = 64;

// One rectangle takes 4 + 16 = 20 bytes, two take 36.
uint32_t bytesFor(int32_t count) { return uint32_t(sizeof(int32_t) + sizeof(RECT) * uint32_t(count)); }

QimRegion* lockRegion(QRGN h) { return static_cast<QimRegion*>(qimHeapLock(nullptr, h)); }
void unlockRegion(QRGN h) { qimHeapUnlock(nullptr, h); }

bool isDegenerate(const RECT& r) { return r.left == r.right || r.top == r.bottom; }

bool intersect(const RECT& a, const RECT& b, RECT& out) { return qimIntersectRect(&out, &a, &b) != 0; }

// Makes room for one more rectangle: the block grows by four rectangles
// whenever it is full, so the growth points are the 2nd, 6th, 10th, ...
QRGN RegionGrow(QRGN h) {
    QimRegion* r = lockRegion(h);
    if (!r)
        qimThrow(QERR_REGION);
    uint32_t size = qimHeapSize(nullptr, h);
    // A new region of 20 bytes is full at once and grows to 84, enough for five rectangles; the
    // sixth needs 100 and causes the next growth.
    if (r->count >= 1 && bytesFor(r->count + 1) <= size) {
        unlockRegion(h);
        return h;
    }
    QRGN n = static_cast<QRGN>(qimHeapAlloc(nullptr, size + kGrowBytes));
    std::memcpy(n, r, size);
    unlockRegion(h);
    // The old handle is dead from here on, so the caller must keep the one returned.
    qimHeapFree(nullptr, h);
    return n;
}

// list[0] overwrites rects[slot] when slot > 0; everything else is appended.
int RegionAppend(QRGN* r, const RECT* list, int32_t n, int32_t slot) {
    if (!r || !*r || !list || n == 0)
        return 0;
    if (n < 0)
        n = 1;
    int32_t i = 0;
    // Slot 0 means append only. Index 0 is the box, and a region with a single rectangle thereby
    // gets its first real part at index 1.
    if (slot > 0) {
        QimRegion* reg = lockRegion(*r);
        if (slot < reg->count)
            qimRegionRects(reg)[slot] = list[0];
        unlockRegion(*r);
        i = 1;
    }
    for (; i < n; ++i) {
        *r = RegionGrow(*r);
        // Locked only after RegionGrow, which may have replaced the block.
        QimRegion* reg = lockRegion(*r);
        qimRegionRects(reg)[reg->count] = list[i];
        reg->count += 1;
        unlockRegion(*r);
    }
    return 1;
}

// The parts of A outside I, where I lies inside A.
int RectSubtractBands(const RECT& A, const RECT& I, RECT out[4], int32_t* n) {
    if (!out || !n)
        return 0;
    // The top and bottom bands take the full width, the side bands only the height of I, so the
    // pieces do not overlap. Cutting 2,3,6,7 out of 0,0,10,10 leaves 0,0,10,3 and 0,3,2,7 and
    // 0,7,10,10 and 6,3,10,7.
    int32_t k = 0;
    if (A.top < I.top)
        out[k++] = RECT{A.left, A.top, A.right, I.top};
    if (A.left < I.left)
        out[k++] = RECT{A.left, I.top, I.left, I.bottom};
    if (I.bottom < A.bottom)
        out[k++] = RECT{A.left, I.bottom, A.right, A.bottom};
    if (I.right < A.right)
        out[k++] = RECT{I.right, I.top, A.right, I.bottom};
    if (k == 0)
        out[k++] = RECT{0, 0, 0, 0};
    *n = k;
    return 1;
}

// Sorts the parts, merges neighbours that share a whole edge in one greedy
// pass, drops degenerate parts and recomputes the bounding box.
int RegionNormalize(QRGN* r) {
    QimRegion* old = lockRegion(*r);
    if (old->count == 1) {
        unlockRegion(*r);
        return 1;
    }
    // A single part becomes the box itself. If it is empty, the region remains as an empty one and
    // does not turn into a null handle.
    if (old->count == 2) {
        qimRegionRects(old)[0] = qimRegionRects(old)[1];
        old->count = 1;
        unlockRegion(*r);
        return 1;
    }
    QRGN result = qimRegionCreateRect(0, 0, 0, 0);
    qim::guarded(
        [&] {
            const int32_t count = old->count;
            RECT* parts = qimRegionRects(old) + 1;
            const int32_t n = count - 1;
            // Ordering by top, then left, puts a right-hand or lower neighbour later in the list,
            // so searching forward is enough.
            std::sort(parts, parts + n, [](const RECT& a, const RECT& b) {
                return a.top != b.top ? a.top < b.top : a.left < b.left;
            });
            RECT box{0, 0, 0, 0};
            int32_t appended = 0;
            for (int32_t i = 0; i < n; ++i) {
                RECT& pi = parts[i];
                bool dropped = false;
                for (int32_t j = i + 1; j < n; ++j) {
                    RECT& pj = parts[j];
                    // The later part absorbs this one and is examined in its turn, so whole chains
                    // can merge: 0,0,5,10 and 5,0,9,10 become 0,0,9,10.
                    if (pj.top == pi.top && pj.bottom == pi.bottom && pi.right == pj.left) {
                        pj.left = pi.left;
                        dropped = true;
                        break;
                    }
                    if (pj.left == pi.left && pj.right == pi.right && pi.bottom == pj.top) {
                        pj.top = pi.top;
                        dropped = true;
                        break;
                    }
                    // A part that starts below this one cannot touch it, and the sort makes this a
                    // good place to stop.
                    if (pj.top > pi.bottom)
                        break;
                }
                if (dropped || isDegenerate(pi))
                    continue;
                RegionAppend(&result, &pi, 1, 0);
                // The box starts as the first kept part, because a union with 0,0,0,0 would
                // stretch it to the origin.
                if (appended++ == 0)
                    box = pi;
                else
                    qimUnionRect(&box, &box, &pi);
            }
            QimRegion* res = lockRegion(result);
            qimRegionRects(res)[0] = box;
            // With one part left, the box equals it, and the count of 1 says so.
            if (appended == 1)
                res->count = 1;
            unlockRegion(result);
            // Nothing remains, so the handle becomes null, which stands for the empty region.
            if (appended == 0 || box.left == box.right || box.top == box.bottom)
                qimRegionDelete(&result);
        },
        [&] {
            unlockRegion(*r);
            qimRegionDelete(&result);
        });
    unlockRegion(*r);
    qimHeapFree(nullptr, *r);
    *r = result;
    return 1;
}

// Returns a copy, since a later append may move the block that held the rectangle.
RECT partAt(QRGN h, int32_t i) {
    QimRegion* r = lockRegion(h);
    RECT v = qimRegionRects(r)[i];
    unlockRegion(h);
    return v;
}

int32_t countOf(QRGN h) {
    QimRegion* r = lockRegion(h);
    int32_t c = r->count;
    unlockRegion(h);
    return c;
}

}  // namespace

extern "C" {

// Takes the corners in any order: 10,10,2,3 is stored as 2,3,10,10.
QRGN qimRegionCreateRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    auto* r = static_cast<QRGN>(qimHeapAlloc(nullptr, bytesFor(1)));
    r->count = 1;
    r->first = RECT{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
    return r;
}

void qimRegionDelete(QRGN* r) {
    if (!r || !*r)
        return;
    qimHeapFree(nullptr, *r);
    *r = nullptr;
}

QRGN qimRegionDuplicate(QRGN h) {
    if (!h)
        return nullptr;
    // The whole block is copied, spare room included.
    uint32_t size = qimHeapSize(nullptr, h);
    auto* n = static_cast<QRGN>(qimHeapAlloc(nullptr, size));
    std::memcpy(n, lockRegion(h), size);
    unlockRegion(h);
    return n;
}

int qimRegionIsEmpty(QRGN h) {
    if (!h)
        return 1;
    QimRegion* r = lockRegion(h);
    const RECT& b = r->first;
    int empty = !(b.left < b.right && b.top < b.bottom);
    unlockRegion(h);
    return empty;
}

void qimRegionGetRect(QRGN h, RECT** rects, int32_t* count) {
    QimRegion* r = h ? lockRegion(h) : nullptr;
    if (!r)
        qimThrow(QERR_FAIL);
    // Points into the region itself, so it must not be used after the region has grown or been
    // freed.
    if (rects)
        *rects = qimRegionRects(r);
    if (count)
        *count = r->count;
    unlockRegion(h);
}

void qimRegionOffset(QRGN* h, int32_t dx, int32_t dy) {
    QimRegion* r = h && *h ? lockRegion(*h) : nullptr;
    if (!r)
        qimThrow(QERR_FAIL);
    // Starting at index 0 moves the box along with the parts.
    if (dx || dy)
        for (int32_t i = 0; i < r->count; ++i)
            qimRectOffset(&qimRegionRects(r)[i], dx, dy);
    unlockRegion(*h);
}

uint32_t qimRegionIsPtInside(QRGN h, int32_t x, int32_t y) {
    if (!h)
        return 0;
    QimRegion* r = lockRegion(h);
    uint32_t inside = 0;
    // The box rules out distant points before the parts are searched. Edges count as inside, so
    // 10,10 belongs to 0,0,10,10.
    if (qimPtInRect(&r->first, x, y)) {
        if (r->count == 1)
            inside = 1;
        for (int32_t i = 1; i < r->count && !inside; ++i)
            inside = qimPtInRect(&qimRegionRects(r)[i], x, y);
    }
    unlockRegion(h);
    return inside;
}

// Replaces *a with the union of both regions and leaves b untouched.
void qimRegionCombine(QRGN* a, QRGN b) {
    if (!a || !*a || !b)
        return;
    QRGN result = qimRegionCreateRect(0, 0, 0, 0);
    qim::guarded(
        [&] {
            const int32_t n = countOf(*a);
            const int32_t bn = countOf(b);
            const int32_t bFirst = bn > 1 ? 1 : 0;
            for (int32_t i = n > 1 ? 1 : 0; i < n; ++i) {
                for (int32_t j = bFirst; j < bn; ++j) {
                    // The part is read again for each j, because the previous cut may have put its
                    // first piece in slot i.
                    RECT ai = partAt(*a, i), bj = partAt(b, j), cut;
                    if (!intersect(ai, bj, cut))
                        continue;
                    RECT pieces[4];
                    int32_t k = 0;
                    RectSubtractBands(ai, cut, pieces, &k);
                    RegionAppend(a, pieces, k, i);
                }
            }
            // If *a began as one rectangle, its pieces were appended from index 1 and the count
            // has grown, so the uncut original at index 0 is passed over here.
            const int32_t an = countOf(*a);
            for (int32_t i = an > 1 ? 1 : 0; i < an; ++i) {
                RECT p = partAt(*a, i);
                RegionAppend(&result, &p, 1, 0);
            }
            for (int32_t j = bFirst; j < bn; ++j) {
                RECT p = partAt(b, j);
                RegionAppend(&result, &p, 1, 0);
            }
            RegionNormalize(&result);
        },
        [&] { qimRegionDelete(&result); });
    qimHeapFree(nullptr, *a);
    *a = result;
}

// Leaves in *a what lies outside B, and replaces *b with the area that was cut away, so both
// handles change.
void qimRegionSubtract(QRGN* a, QRGN* b) {
    if (!a || !b || !*a || !*b)
        return;
    QRGN cut = qimRegionCreateRect(0, 0, 0, 0);
    qim::guarded(
        [&] {
            const int32_t bn = countOf(*b);
            for (int32_t i = bn > 1 ? 1 : 0; i < bn; ++i) {
                const RECT bi = partAt(*b, i);
                // A's count is read again for every part of B, so pieces
                // appended while handling earlier parts are cut as well.
                for (int32_t j = countOf(*a) > 1 ? 1 : 0; j < countOf(*a); ++j) {
                    RECT aj = partAt(*a, j), inter;
                    if (!intersect(aj, bi, inter))
                        continue;
                    RegionAppend(&cut, &inter, 1, 0);
                    RECT pieces[4];
                    int32_t k = 0;
                    RectSubtractBands(aj, inter, pieces, &k);
                    // A fully covered part is overwritten with an empty rectangle, which keeps the
                    // indices steady during the loop.
                    RegionAppend(a, pieces, k, j);
                }
            }
            RegionNormalize(a);
            RegionNormalize(&cut);
        },
        [&] { qimRegionDelete(&cut); });
    // B's old block is needed until all cuts are done; only then does the removed area take its
    // place.
    qimHeapFree(nullptr, *b);
    *b = cut;
}

void GetRegionAnd(QRGN* a, QRGN b) {
    if (!a || !*a || !b)
        return;
    // On failure *a keeps its old handle; only the partial result is freed.
    QRGN result = qimRegionCreateRect(0, 0, 0, 0);
    qim::guarded(
        [&] {
            // Neither operand changes in the loops, so the counts can be read once, unlike in
            // qimRegionSubtract.
            const int32_t an = countOf(*a), bn = countOf(b);
            for (int32_t i = an > 1 ? 1 : 0; i < an; ++i)
                for (int32_t j = bn > 1 ? 1 : 0; j < bn; ++j) {
                    RECT ai = partAt(*a, i), bj = partAt(b, j), inter;
                    if (intersect(ai, bj, inter))
                        RegionAppend(&result, &inter, 1, 0);
                }
            // If no parts meet, the result still has a count of 1 and an empty box, so *a becomes
            // an empty region and not null.
            RegionNormalize(&result);
        },
        [&] { qimRegionDelete(&result); });
    qimHeapFree(nullptr, *a);
    *a = result;
}

}  // extern "C"
