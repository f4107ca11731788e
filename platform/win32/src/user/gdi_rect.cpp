// Rectangle helpers. Rectangles are half-open: right and bottom are outside.
#include "gdi_p.h"

#include <algorithm>
#include <cstdint>

using lh::win32::wrapAdd;
using lh::win32::wrapSub;

extern "C" {

// Does rectangle arithmetic on RECTs the caller owns, with no shared state. Pointers are checked
// before they are read or written, and a null gives FALSE, except that a null counts as empty in
// IsRectEmpty. The combining calls finish reading their inputs before they write dest, so dest may
// be one of the inputs. For them the return value tells whether the result has any area, and
// IsRectEmpty makes that decision.
BOOL WINAPI SetRect(LPRECT r, int left, int top, int right, int bottom) {
    if (!r)
        return FALSE;
    *r = {left, top, right, bottom};
    return TRUE;
}

BOOL WINAPI SetRectEmpty(LPRECT r) {
    if (!r)
        return FALSE;
    *r = {0, 0, 0, 0};
    return TRUE;
}

BOOL WINAPI CopyRect(LPRECT dest, const RECT* src) {
    if (!dest || !src)
        return FALSE;
    *dest = *src;
    return TRUE;
}

BOOL WINAPI InflateRect(LPRECT r, int dx, int dy) {
    if (!r)
        return FALSE;
    // Opposite edges move apart, so {10,10,20,20} with dx 2 spans 8 to 22. A negative dx shrinks
    // and may cross the edges.
    r->left = wrapSub(r->left, dx);
    r->right = wrapAdd(r->right, dx);
    r->top = wrapSub(r->top, dy);
    r->bottom = wrapAdd(r->bottom, dy);
    return TRUE;
}

BOOL WINAPI OffsetRect(LPRECT r, int dx, int dy) {
    if (!r)
        return FALSE;
    r->left = wrapAdd(r->left, dx);
    r->right = wrapAdd(r->right, dx);
    r->top = wrapAdd(r->top, dy);
    r->bottom = wrapAdd(r->bottom, dy);
    return TRUE;
}

BOOL WINAPI IsRectEmpty(const RECT* r) { return !r || r->left >= r->right || r->top >= r->bottom; }

BOOL WINAPI IntersectRect(LPRECT dest, const RECT* a, const RECT* b) {
    if (!dest || !a || !b)
        return FALSE;
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
           std::min(a->bottom, b->bottom)};
    if (IsRectEmpty(&r)) {
        *dest = {0, 0, 0, 0};
        return FALSE;
    }
    *dest = r;
    return TRUE;
}

BOOL WINAPI UnionRect(LPRECT dest, const RECT* a, const RECT* b) {
    if (!dest || !a || !b)
        return FALSE;
    // An empty input is left out, or {0,0,0,0} would stretch the union to the origin.
    bool ea = IsRectEmpty(a), eb = IsRectEmpty(b);
    if (ea && eb) {
        *dest = {0, 0, 0, 0};
        return FALSE;
    }
    if (ea) {
        *dest = *b;
        return TRUE;
    }
    if (eb) {
        *dest = *a;
        return TRUE;
    }
    *dest = {std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
             std::max(a->bottom, b->bottom)};
    return TRUE;
}

BOOL WINAPI SubtractRect(LPRECT dest, const RECT* a, const RECT* b) {
    if (!dest || !a || !b)
        return FALSE;
    RECT r = *a;
    RECT i;
    // Only a cut across a whole side shrinks the rectangle.
    if (IntersectRect(&i, a, b)) {
        // With a {0,0,10,10} and b {6,0,20,10} the overlap starts at 6, so right becomes 6. A full
        // cover moves left up to right and leaves nothing.
        if (i.top == r.top && i.bottom == r.bottom) {
            if (i.left == r.left)
                r.left = i.right;
            else if (i.right == r.right)
                r.right = i.left;
        } else if (i.left == r.left && i.right == r.right) {
            if (i.top == r.top)
                r.top = i.bottom;
            else if (i.bottom == r.bottom)
                r.bottom = i.top;
        }
    }
    if (IsRectEmpty(&r)) {
        *dest = {0, 0, 0, 0};
        return FALSE;
    }
    *dest = r;
    return TRUE;
}

BOOL WINAPI EqualRect(const RECT* a, const RECT* b) {
    if (!a || !b)
        return FALSE;
    return a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

BOOL WINAPI PtInRect(const RECT* r, POINT p) {
    // A point at x equal to right is outside.
    return r && p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom;
}

}  // extern "C"
