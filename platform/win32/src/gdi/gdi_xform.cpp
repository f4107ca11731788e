// World transforms of DCs, the unrounded logical-to-device mapping, the miter limit,
// the extents and MulDiv.
#include "gdi_p.h"
#include "win32/metafile.h"
#include "win32/system.h"

#include <algorithm>
#include <cmath>

namespace lh::win32 {

// Turns a DC's mapping state into one affine transform in doubles and provides the GDI entry
// points that change that state. Points are row vectors, so a.then(b) applies a first and b
// second; logicalToDevice chains world, page and the optional base in that order. The world
// setters check a candidate before storing it, so a refused call leaves the old transform in
// place. Entry points taking a DC hold its recursive mutex until they return, while MulDiv is
// plain arithmetic without a DC.
XformD XformD::then(const XformD& b) const {
    XformD r;
    r.m11 = m11 * b.m11 + m12 * b.m21;
    r.m12 = m11 * b.m12 + m12 * b.m22;
    r.m21 = m21 * b.m11 + m22 * b.m21;
    r.m22 = m21 * b.m12 + m22 * b.m22;
    r.dx = dx * b.m11 + dy * b.m21 + b.dx;
    r.dy = dx * b.m12 + dy * b.m22 + b.dy;
    return r;
}

bool XformD::axisAligned() const { return std::fabs(m12) < 1e-9 && std::fabs(m21) < 1e-9; }

bool XformD::inverse(XformD& out) const {
    double det = determinant();
    // A singular or non-finite matrix is refused before out is written, so the caller's value
    // survives a failure.
    if (!std::isfinite(det) || std::fabs(det) < 1e-12)
        return false;
    // The translation below reads the inverted coefficients, so these come first, and out must be
    // a different object from this one. A scale of 2 with dx 10 gives m11 0.5 and dx -5, which
    // takes 10 back to 0.
    out.m11 = m22 / det;
    out.m12 = -m12 / det;
    out.m21 = -m21 / det;
    out.m22 = m11 / det;
    out.dx = -(dx * out.m11 + dy * out.m21);
    out.dy = -(dx * out.m12 + dy * out.m22);
    return true;
}

bool DCObject::advancedMapping() const {
    const DCState& s = state;
    return s.hasBase || !s.world.identity() ||
           (s.mapMode != MM_TEXT && s.mapMode != MM_ANISOTROPIC && s.mapMode != MM_ISOTROPIC);
}

XformD DCObject::logicalToDevice() const {
    const DCState& s = state;
    double sx = 1, sy = 1;
    // A zero window extent counts as a ratio of 1, which avoids the division.
    auto ratio = [](LONG v, LONG w) { return w != 0 ? static_cast<double>(v) / w : 1.0; };
    switch (s.mapMode) {
    case MM_ANISOTROPIC:
        sx = ratio(s.viewportExt.cx, s.windowExt.cx);
        sy = ratio(s.viewportExt.cy, s.windowExt.cy);
        break;
    case MM_ISOTROPIC: {
        double ax = ratio(s.viewportExt.cx, s.windowExt.cx), ay = ratio(s.viewportExt.cy, s.windowExt.cy);
        // Only a playback or a world transform takes this path: both scale alike, as isotropic means.
        if (advancedMapping()) {
            // The smaller magnitude wins and each axis keeps its own sign: ratios 2 and -3 become
            // 2 and -2.
            double m = std::min(std::fabs(ax), std::fabs(ay));
            ax = ax < 0 ? -m : m;
            ay = ay < 0 ? -m : m;
        }
        sx = ax;
        sy = ay;
        break;
    }
    case MM_LOMETRIC:
        // A unit is 0.1 mm here, hence the division by 10; the metric and English modes negate y
        // because their y axis points up.
        sx = s.pxPerMm.x / 10, sy = -s.pxPerMm.y / 10;
        break;
    case MM_HIMETRIC:
        sx = s.pxPerMm.x / 100, sy = -s.pxPerMm.y / 100;
        break;
    case MM_LOENGLISH:
        sx = s.pxPerMm.x * 0.254, sy = -s.pxPerMm.y * 0.254;
        break;
    case MM_HIENGLISH:
        sx = s.pxPerMm.x * 0.0254, sy = -s.pxPerMm.y * 0.0254;
        break;
    case MM_TWIPS:
        // 1440 twips make an inch of 25.4 mm.
        sx = s.pxPerMm.x * 25.4 / 1440, sy = -s.pxPerMm.y * 25.4 / 1440;
        break;
    default:
        break;
    }
    XformD page;
    page.m11 = sx;
    page.m22 = sy;
    // Places the window origin on the viewport origin: with windowOrg 10, scale 2 and viewportOrg
    // 5, dx is -15 and 10 maps to 5.
    page.dx = s.viewportOrg.x - s.windowOrg.x * sx;
    page.dy = s.viewportOrg.y - s.windowOrg.y * sy;
    XformD full = s.world.then(page);
    return s.hasBase ? full.then(s.base) : full;
}

}  // namespace lh::win32

using namespace lh::win32;

namespace {

bool finiteXform(const XFORM& x) {
    return std::isfinite(x.eM11) && std::isfinite(x.eM12) && std::isfinite(x.eM21) && std::isfinite(x.eM22) &&
           std::isfinite(x.eDx) && std::isfinite(x.eDy);
}

XformD fromXform(const XFORM& x) { return {x.eM11, x.eM12, x.eM21, x.eM22, x.eDx, x.eDy}; }

// A world transform the layer accepts: finite, invertible, and not so large that coordinates
// leave the range shapes are drawn in.
bool usableWorld(const XformD& x) {
    double det = x.determinant();
    // NaN fails this comparison too, so it is refused like an oversized value.
    auto inRange = [](double v) { return std::fabs(v) <= 1e7; };
    return std::isfinite(det) && std::fabs(det) > 1e-12 && inRange(x.m11) && inRange(x.m12) && inRange(x.m21) &&
           inRange(x.m22) && inRange(x.dx) && inRange(x.dy);
}

// Declares dc, guard and s in the calling function and returns ret for an unknown handle. It
// expands to several statements, so it belongs at the top level of a function body, before s is
// used.
#define LH_XF_DC(ret)                                       \
    auto dc = dcOf(hdc);                                    \
    if (!dc) {                                              \
        SetLastError(ERROR_INVALID_HANDLE);                 \
        return ret;                                         \
    }                                                       \
    std::lock_guard<std::recursive_mutex> guard(dc->mutex); \
    DCState& s = dc->state;

}  // namespace

extern "C" {

int WINAPI MulDiv(int a, int b, int c) {
    if (c == 0)
        return -1;
    // The 64-bit product of two ints cannot overflow.
    int64_t n = int64_t(a) * b;
    int64_t q = n / c, r = n % c;
    // Half away from zero: the remainder's double against the divisor, signs taken apart.
    uint64_t r2 = static_cast<uint64_t>(r < 0 ? -r : r) * 2, d = static_cast<uint64_t>(c < 0 ? -int64_t(c) : c);
    // For 5 * 1 / 2, q is 2 and the doubled remainder 2 reaches the divisor, giving 3. The sign
    // comes from n and c because q may be 0, as in -1 * 1 / 2, which gives -1.
    if (r2 >= d)
        q += ((n < 0) != (c < 0)) ? -1 : 1;
    // An overflowing quotient returns -1, which a caller cannot tell from a true result of -1.
    if (q > INT32_MAX || q < INT32_MIN)
        return -1;
    return static_cast<int>(q);
}

int WINAPI SetGraphicsMode(HDC hdc, int mode) {
    LH_XF_DC(0)
    if (mode != GM_COMPATIBLE && mode != GM_ADVANCED) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Leaving the advanced mode needs the identity transform first, as on Windows.
    if (mode == GM_COMPATIBLE && !s.world.identity())
        return 0;
    int old = s.graphicsMode;
    s.graphicsMode = mode;
    return old;
}

int WINAPI GetGraphicsMode(HDC hdc) {
    LH_XF_DC(0)
    return s.graphicsMode;
}

BOOL WINAPI SetWorldTransform(HDC hdc, const XFORM* xform) {
    LH_XF_DC(FALSE)
    if (!xform || s.graphicsMode != GM_ADVANCED || !finiteXform(*xform) || !usableWorld(fromXform(*xform))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    s.world = fromXform(*xform);
    return TRUE;
}

BOOL WINAPI ModifyWorldTransform(HDC hdc, const XFORM* xform, DWORD mode) {
    LH_XF_DC(FALSE)
    if (s.graphicsMode != GM_ADVANCED) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Tested before the pointer, since the identity mode ignores xform and accepts null.
    if (mode == MWT_IDENTITY) {
        s.world = XformD{};
        return TRUE;
    }
    if (!xform || !finiteXform(*xform) || (mode != MWT_LEFTMULTIPLY && mode != MWT_RIGHTMULTIPLY)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    XformD x = fromXform(*xform);
    // With a world scale of 2 and a shift of 10, the left product shifts by 20 device units and
    // the right one by 10.
    XformD next = mode == MWT_LEFTMULTIPLY ? x.then(s.world) : s.world.then(x);
    // The product is tested, not just the factor: scaling by 0.0001 twice passes at determinant
    // 1e-8 and is refused at 1e-16.
    if (!usableWorld(next)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    s.world = next;
    return TRUE;
}

BOOL WINAPI GetWorldTransform(HDC hdc, LPXFORM out) {
    LH_XF_DC(FALSE)
    if (!out) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The world is kept in doubles and narrowed here, so reading it and setting it again can lose
    // precision.
    const XformD& w = s.world;
    *out = {static_cast<FLOAT>(w.m11), static_cast<FLOAT>(w.m12), static_cast<FLOAT>(w.m21),
            static_cast<FLOAT>(w.m22), static_cast<FLOAT>(w.dx), static_cast<FLOAT>(w.dy)};
    return TRUE;
}

BOOL WINAPI SetMiterLimit(HDC hdc, FLOAT limit, PFLOAT old) {
    LH_XF_DC(FALSE)
    if (!std::isfinite(limit) || limit < 1.0f) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (old)
        *old = s.miterLimit;
    s.miterLimit = limit;
    return TRUE;
}

BOOL WINAPI GetMiterLimit(HDC hdc, PFLOAT out) {
    LH_XF_DC(FALSE)
    if (!out)
        return FALSE;
    *out = s.miterLimit;
    return TRUE;
}

BOOL WINAPI GetWindowExtEx(HDC hdc, LPSIZE out) {
    LH_XF_DC(FALSE)
    if (!out)
        return FALSE;
    *out = s.windowExt;
    return TRUE;
}

BOOL WINAPI GetViewportExtEx(HDC hdc, LPSIZE out) {
    LH_XF_DC(FALSE)
    if (!out)
        return FALSE;
    *out = s.viewportExt;
    return TRUE;
}

}  // extern "C"
