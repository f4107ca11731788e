// Rectangle helpers: right and bottom are exclusive for emptiness,
// intersection and union; point tests take all four edges as inside.
#include "qim/qimpltfm.h"

#include <algorithm>

extern "C" {

// Moves, tests and combines rectangles, answering null or 0 when an input is missing.
RECT* qimRectOffset(RECT* r, int32_t dx, int32_t dy) {
    if (r) {
        r->left += dx;
        r->right += dx;
        r->top += dy;
        r->bottom += dy;
    }
    return r;
}

int qimPtInRect(const RECT* r, int32_t x, int32_t y) {
    return r && r->left <= x && x <= r->right && r->top <= y && y <= r->bottom;
}

uint32_t qimIsRectEmpty(const RECT* r) {
    if (!r)
        return 0;
    // An inverted rectangle counts as empty too.
    return !(r->left < r->right && r->top < r->bottom);
}

int qimSetRectEmpty(RECT* r) {
    if (!r)
        return 0;
    *r = RECT{0, 0, 0, 0};
    return 1;
}

int qimIntersectRect(RECT* out, const RECT* a, const RECT* b) {
    if (!a || !b)
        return 0;
    // Computed apart from out, so out may be one of the inputs. Rectangles that do not meet still
    // store an inverted result, together with the answer 0.
    RECT i{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
           std::min(a->bottom, b->bottom)};
    if (out)
        *out = i;
    return i.left < i.right && i.top < i.bottom;
}

int qimUnionRect(RECT* out, const RECT* a, const RECT* b) {
    if (!a || !b)
        return 0;
    // Empty inputs are not skipped: joining 0,0,0,0 with 10,10,20,20 gives 0,0,20,20.
    RECT u{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
           std::max(a->bottom, b->bottom)};
    if (out)
        *out = u;
    return u.left < u.right && u.top < u.bottom;
}

}  // extern "C"
