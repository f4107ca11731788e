// Region objects (HRGN), region painting, and the clip region of DCs.
#include "gdi_p.h"

#include <algorithm>
#include <cstring>

namespace lh::win32 {

namespace {

std::shared_ptr<RegionObject> rgnOf(HRGN h) { return handleObject<RegionObject>(h, HandleKind::Region); }

HRGN newRegion(Region r) { return createRegionHandle(r); }

// Curved and polygonal regions are built row by row: taller ones are refused.
bool tooTall(long long top, long long bottom) {
    // The difference is taken in 64 bits, since two int edges can lie further apart than an int
    // holds. Order doesn't matter, so inverted boxes are measured the same way.
    if (std::llabs(bottom - top) <= kMaxShapeRows)
        return false;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return true;
}

Region rectRegion(int l, int t, int r, int b) {
    // Regions of inverted rectangles are normalised, as CreateRectRgn does.
    return Region(std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b));
}

// The DC's area in device coordinates when no clip region is selected.
Region deviceArea(DCObject& dc) {
    // The visible region of window and screen DCs is kept relative to the drawing target, so the
    // DC's origin is subtracted to get device coordinates. Other DCs start at 0, 0 and use their
    // size.
    if (dc.dcKind == DCKind::Window || dc.dcKind == DCKind::Screen) {
        Region v = dc.visible;
        return v.offset(-dc.origin.x, -dc.origin.y);
    }
    SIZE s = dc.deviceSize();
    return Region(0, 0, s.cx, s.cy);
}

// The clip actually in force (device coordinates): the clip region within what the DC can draw on.
Region effectiveClip(DCObject& dc) {
    Region area;
    if (dc.dcKind == DCKind::Window || dc.dcKind == DCKind::Screen) {
        area = dc.visible;
        area.offset(-dc.origin.x, -dc.origin.y);
    } else {
        area = deviceArea(dc);
    }
    // The stored clip may reach beyond the drawable area; it is cut down here at each use and not
    // when stored. A window that grows later therefore shows more of the same clip.
    if (dc.state.hasClip)
        area.intersect(dc.state.clip);
    return area;
}

// Maps two opposite corners and sorts the results, because a mapping that flips an axis swaps left
// with right or top with bottom.
RECT logicalRectToDevice(const DCObject& dc, int l, int t, int r, int b) {
    POINT a = dc.toDevice(l, t), c = dc.toDevice(r, b);
    return {std::min(a.x, c.x), std::min(a.y, c.y), std::max(a.x, c.x), std::max(a.y, c.y)};
}

// Combines the DC's clip with a region in device coordinates and returns the complexity of the
// clip in force, not of the stored one. A null region is accepted with RGN_COPY alone, where it
// removes the clip. Callers may already hold the DC's lock, because the mutex is recursive.
int combineClip(HDC hdc, const Region* rgn, int mode) {
    auto dc = dcOf(hdc);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return ERROR;
    }
    std::lock_guard<std::recursive_mutex> guard(dc->mutex);
    DCState& s = dc->state;
    if (!rgn) {
        if (mode != RGN_COPY) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return ERROR;
        }
        s.hasClip = false;
        s.clip = Region();
        return effectiveClip(*dc).complexity();
    }
    // Without a selected clip the whole device area stands in for it, so RGN_DIFF on a fresh DC
    // cuts a hole into the full surface and not into nothing.
    Region current = s.hasClip ? s.clip : deviceArea(*dc);
    switch (mode) {
    case RGN_COPY:
        s.clip = *rgn;
        break;
    case RGN_AND:
        s.clip = Region::intersected(current, *rgn);
        break;
    case RGN_OR:
        s.clip = Region::united(current, *rgn);
        break;
    case RGN_XOR:
        s.clip = Region(current).xorWith(*rgn);
        break;
    case RGN_DIFF:
        s.clip = Region::subtracted(current, *rgn);
        break;
    default:
        // An unknown mode leaves before hasClip is set, so the previous clip state is unchanged.
        SetLastError(ERROR_INVALID_PARAMETER);
        return ERROR;
    }
    s.hasClip = true;
    return effectiveClip(*dc).complexity();
}

// How a region call goes on once the DC and region are looked up.
enum class RegionDraw { Failed, NothingToDraw, Draw };

// Opens hdc for drawing region `rgn` and sets `area` to it in target pixels. Failed (error
// set) for a bad DC or region or when `brushOk` is false; NothingToDraw when the DC has no
// pixels.
RegionDraw beginRegionDraw(HDC hdc, HRGN rgn, bool brushOk, DrawContext& d, Region& area) {
    // The DC is opened before the region is looked up, so a bad DC fails first. The checks on
    // region and brush come before the test for pixels, so bad handles fail even on a DC that has
    // none.
    if (!beginDraw(hdc, d))
        return RegionDraw::Failed;
    auto r = rgnOf(rgn);
    if (!r || !brushOk) {
        SetLastError(ERROR_INVALID_HANDLE);
        return RegionDraw::Failed;
    }
    if (!d.target.bits)
        return RegionDraw::NothingToDraw;
    // Regions are in device coordinates.
    area = *r->region;
    // The area is a copy, so moving it to target pixels leaves the caller's region as it was.
    area.offset(d.offset.x, d.offset.y);
    return RegionDraw::Draw;
}

}  // namespace

}  // namespace lh::win32

using namespace lh::win32;

extern "C" {

HRGN WINAPI CreateRectRgn(int left, int top, int right, int bottom) {
    return newRegion(rectRegion(left, top, right, bottom));
}

HRGN WINAPI CreateRectRgnIndirect(const RECT* r) {
    if (!r) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return CreateRectRgn(r->left, r->top, r->right, r->bottom);
}

// The height is checked before any rows are built. A refused shape gives a null handle with
// ERROR_NOT_ENOUGH_MEMORY, where the shape function itself would answer an empty region.
HRGN WINAPI CreateEllipticRgn(int left, int top, int right, int bottom) {
    if (tooTall(top, bottom))
        return nullptr;
    return newRegion(ellipseRegion(left, top, right, bottom));
}

HRGN WINAPI CreateEllipticRgnIndirect(const RECT* r) {
    if (!r) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return CreateEllipticRgn(r->left, r->top, r->right, r->bottom);
}

HRGN WINAPI CreateRoundRectRgn(int left, int top, int right, int bottom, int width, int height) {
    if (tooTall(top, bottom))
        return nullptr;
    return newRegion(roundRectRegion(left, top, right, bottom, width, height));
}

// The points of all polygons lie one after another in pts, and counts tells how many belong to
// each. A count of zero is accepted here and adds nothing; a negative one fails the whole call.
HRGN WINAPI CreatePolyPolygonRgn(const POINT* pts, const INT* counts, int polygons, int fillMode) {
    if (!pts || !counts || polygons <= 0 || (fillMode != ALTERNATE && fillMode != WINDING)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::vector<std::vector<POINT>> polys;
    const POINT* p = pts;
    for (int i = 0; i < polygons; ++i) {
        if (counts[i] < 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        polys.emplace_back(p, p + counts[i]);
        p += counts[i];
    }
    // Finds the vertical extent over all polygons together, since the rows are built for the whole
    // set. With no points at all both stay 0 and an empty region results.
    long long top = 0, bottom = 0;
    bool first = true;
    for (const auto& poly : polys)
        for (const POINT& q : poly) {
            top = first ? q.y : std::min<long long>(top, q.y);
            bottom = first ? q.y : std::max<long long>(bottom, q.y);
            first = false;
        }
    if (tooTall(top, bottom))
        return nullptr;
    return newRegion(polygonRegion(polys, fillMode));
}

// The count is checked here and the rest, including null points and the fill mode, by
// CreatePolyPolygonRgn, which sees one polygon.
HRGN WINAPI CreatePolygonRgn(const POINT* pts, int count, int fillMode) {
    if (count < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    INT n = count;
    return CreatePolyPolygonRgn(pts, &n, 1, fillMode);
}

int WINAPI CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode) {
    auto d = rgnOf(dest), a = rgnOf(src1);
    if (!d || !a) {
        SetLastError(ERROR_INVALID_HANDLE);
        return ERROR;
    }
    // Copying needs one source, so src2 is not looked up and may be null.
    if (mode == RGN_COPY) {
        *d->region = *a->region;
        return d->region->complexity();
    }
    auto b = rgnOf(src2);
    if (!b) {
        SetLastError(ERROR_INVALID_HANDLE);
        return ERROR;
    }
    // The set operations change their left operand, and dest may be the same handle as a source.
    // Working on copies keeps both sources intact until the result is assigned.
    Region ra = *a->region, rb = *b->region;
    switch (mode) {
    case RGN_AND:
        *d->region = ra.intersect(rb);
        break;
    case RGN_OR:
        *d->region = ra.unite(rb);
        break;
    case RGN_XOR:
        *d->region = ra.xorWith(rb);
        break;
    case RGN_DIFF:
        *d->region = ra.subtract(rb);
        break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return ERROR;
    }
    return d->region->complexity();
}

int WINAPI OffsetRgn(HRGN rgn, int dx, int dy) {
    auto r = rgnOf(rgn);
    if (!r) {
        SetLastError(ERROR_INVALID_HANDLE);
        return ERROR;
    }
    r->region->offset(dx, dy);
    return r->region->complexity();
}

BOOL WINAPI PtInRegion(HRGN rgn, int x, int y) {
    auto r = rgnOf(rgn);
    if (!r) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return r->region->contains(x, y);
}

// A null rectangle is reported as ERROR_INVALID_HANDLE, the same as a bad region.
BOOL WINAPI RectInRegion(HRGN rgn, const RECT* rect) {
    auto r = rgnOf(rgn);
    if (!r || !rect) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return r->region->intersects(*rect);
}

// ERROR is 0, so a bad handle reads as FALSE; the last error tells it apart from two unequal
// regions.
BOOL WINAPI EqualRgn(HRGN a, HRGN b) {
    auto ra = rgnOf(a), rb = rgnOf(b);
    if (!ra || !rb) {
        SetLastError(ERROR_INVALID_HANDLE);
        return ERROR;
    }
    return *ra->region == *rb->region;
}

int WINAPI GetRgnBox(HRGN rgn, LPRECT out) {
    auto r = rgnOf(rgn);
    if (!r || !out) {
        SetLastError(ERROR_INVALID_HANDLE);
        return ERROR;
    }
    *out = r->region->bounds();
    return r->region->complexity();
}

BOOL WINAPI SetRectRgn(HRGN rgn, int left, int top, int right, int bottom) {
    auto r = rgnOf(rgn);
    if (!r) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *r->region = rectRegion(left, top, right, bottom);
    return TRUE;
}

// Meant to be called twice: with null data it returns the bytes needed, then it fills a buffer of
// at least that size. Two rectangles need 32 bytes of header plus 2 * 16, so 64. A smaller buffer
// gets nothing written and the call returns 0.
DWORD WINAPI GetRegionData(HRGN rgn, DWORD size, LPRGNDATA data) {
    auto r = rgnOf(rgn);
    if (!r) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    const auto& rects = r->region->rectangles();
    DWORD needed = static_cast<DWORD>(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
    if (!data)
        return needed;
    if (size < needed) {
        SetLastError(ERROR_MORE_DATA);
        return 0;
    }
    data->rdh.dwSize = sizeof(RGNDATAHEADER);
    data->rdh.iType = RDH_RECTANGLES;
    data->rdh.nCount = static_cast<DWORD>(rects.size());
    data->rdh.nRgnSize = static_cast<DWORD>(rects.size() * sizeof(RECT));
    data->rdh.rcBound = r->region->bounds();
    if (!rects.empty())
        std::memcpy(data->Buffer, rects.data(), rects.size() * sizeof(RECT));
    return needed;
}

HRGN WINAPI ExtCreateRegion(const void* xform, DWORD size, const RGNDATA* data) {
    // The product is taken in 64 bits so a large nCount can't wrap, and the subtraction is reached
    // after dwSize <= size is known. With size 64 and dwSize 32 there is room for two rectangles;
    // nCount = 3 is refused. Transforms are not accepted.
    if (xform || !data || size < sizeof(RGNDATAHEADER) || data->rdh.dwSize < sizeof(RGNDATAHEADER) ||
        data->rdh.dwSize > size || data->rdh.iType != RDH_RECTANGLES ||
        static_cast<uint64_t>(data->rdh.nCount) * sizeof(RECT) > size - data->rdh.dwSize) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The rectangles start dwSize bytes into the data, which may lie past the standard header.
    // Copying them out also avoids reading RECTs through a pointer that may be misaligned.
    std::vector<RECT> rects(data->rdh.nCount);
    if (!rects.empty())
        std::memcpy(rects.data(), reinterpret_cast<const char*>(data) + data->rdh.dwSize, rects.size() * sizeof(RECT));
    return newRegion(Region::fromRects(rects));
}

BOOL WINAPI FillRgn(HDC hdc, HRGN rgn, HBRUSH brush) {
    DrawContext d;
    Region area;
    RegionDraw go = beginRegionDraw(hdc, rgn, brushOf(brush) != nullptr, d, area);
    if (go == RegionDraw::Draw)
        // The brush mixes with what is there by the DC's mode, as PaintRgn's does:
        // an outline filled with R2_XORPEN goes again with a second fill.
        fillArea(d.target, area, d.clip, brushPaint(*d.dc, d.target, brush, d.offset, false), d.dc->state.rop2);
    return go != RegionDraw::Failed;
}

BOOL WINAPI PaintRgn(HDC hdc, HRGN rgn) {
    DrawContext d;
    Region area;
    RegionDraw go = beginRegionDraw(hdc, rgn, true, d, area);
    if (go == RegionDraw::Draw)
        fillArea(d.target, area, d.clip, brushPaint(*d.dc, d.target, d.dc->state.brush, d.offset, true), d.dc->state.rop2);
    return go != RegionDraw::Failed;
}

// Paints the part of the region that lies within width and height of its edge, found with region
// operations alone, so it follows holes and irregular outlines too. The brush replaces what is
// there, whatever the DC's ROP2.
BOOL WINAPI FrameRgn(HDC hdc, HRGN rgn, HBRUSH brush, int width, int height) {
    DrawContext d;
    if (!beginDraw(hdc, d))
        return FALSE;
    auto r = rgnOf(rgn);
    if (!r || !brushOf(brush)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (width <= 0 || height <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!d.target.bits)
        return TRUE;
    width = std::min(width, kMaxCoordinate);
    height = std::min(height, kMaxCoordinate);
    // The frame is the region minus its erosion by width x height: pixels within that
    // distance of the region's outside.
    const Region& reg = *r->region;
    auto grow = [](const RECT& q, int w, int h) {
        // Growing works in 64 bits and stops at the int limits, so a region near the edge of the
        // coordinate range doesn't wrap around.
        auto sat = [](long long v) { return static_cast<LONG>(std::clamp<long long>(v, INT32_MIN, INT32_MAX)); };
        return RECT{sat(static_cast<long long>(q.left) - w), sat(static_cast<long long>(q.top) - h),
                    sat(static_cast<long long>(q.right) + w), sat(static_cast<long long>(q.bottom) + h)};
    };
    RECT bb = reg.bounds();
    // Example: a square from 0 to 10 with a width of 2 has a strip outside from -2 to 0. Grown by
    // 2 it reaches from -4 to 2, and its overlap with the square is columns 0 and 1, the left side
    // of the frame.
    Region outside = Region::subtracted(Region(grow(bb, width, height)), reg);
    std::vector<RECT> rects;
    for (const RECT& q : outside.rectangles())
        rects.push_back(grow(q, width, height));
    Region grown = Region::fromRects(rects);
    Region frame = Region::intersected(reg, grown);
    frame.offset(d.offset.x, d.offset.y);
    fillArea(d.target, frame, d.clip, brushPaint(*d.dc, d.target, brush, d.offset, false), R2_COPYPEN);
    return TRUE;
}

BOOL WINAPI InvertRgn(HDC hdc, HRGN rgn) {
    DrawContext d;
    Region area;
    RegionDraw go = beginRegionDraw(hdc, rgn, true, d, area);
    if (go == RegionDraw::Draw)
        patArea(d.target, area, d.clip, BrushPaint(), 0x55);
    return go != RegionDraw::Failed;
}

// With a null region this removes the clip.
int WINAPI SelectClipRgn(HDC hdc, HRGN rgn) { return ExtSelectClipRgn(hdc, rgn, RGN_COPY); }

int WINAPI ExtSelectClipRgn(HDC hdc, HRGN rgn, int mode) {
    if (!rgn)
        return combineClip(hdc, nullptr, mode);
    auto r = rgnOf(rgn);
    if (!r) {
        SetLastError(ERROR_INVALID_HANDLE);
        return ERROR;
    }
    // The DC gets the region's contents and not the handle, so the caller still owns the handle.
    Region copy = *r->region;
    return combineClip(hdc, &copy, mode);
}

int WINAPI IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
    auto dc = dcOf(hdc);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return ERROR;
    }
    // The lock is held from mapping the rectangle to combining it, so another thread can't change
    // the mapping in between. combineClip takes the same recursive lock again.
    std::lock_guard<std::recursive_mutex> guard(dc->mutex);
    RECT r = logicalRectToDevice(*dc, left, top, right, bottom);
    Region rr(r);
    return combineClip(hdc, &rr, RGN_AND);
}

int WINAPI ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom) {
    auto dc = dcOf(hdc);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return ERROR;
    }
    std::lock_guard<std::recursive_mutex> guard(dc->mutex);
    RECT r = logicalRectToDevice(*dc, left, top, right, bottom);
    Region rr(r);
    // The rectangle goes through the same mapping as in IntersectClipRect, then is removed from
    // the clip.
    return combineClip(hdc, &rr, RGN_DIFF);
}

int WINAPI OffsetClipRgn(HDC hdc, int dx, int dy) {
    auto dc = dcOf(hdc);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return ERROR;
    }
    std::lock_guard<std::recursive_mutex> guard(dc->mutex);
    // Without a selected clip there is nothing to move; the call then just returns the complexity
    // of the drawable area.
    if (dc->state.hasClip) {
        // Offsets scale like extents, keeping their sign. In 64 bits, clamped: INT_MIN has no
        // int negation (its size is taken as INT_MAX's), nor has a scaled size past INT_MAX.
        auto signedScale = [](int d, int size) {
            int64_t v = d < 0 ? -int64_t{size} : int64_t{size};
            return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
        };
        auto magnitude = [](int d) { return d == INT32_MIN ? INT32_MAX : (d < 0 ? -d : d); };
        // The magnitude is scaled first and the sign put back after. At two pixels per unit, dx =
        // -5 scales 5 to 10 and moves the clip by -10.
        int ox = signedScale(dx, dc->scaleX(magnitude(dx)));
        int oy = signedScale(dy, dc->scaleY(magnitude(dy)));
        dc->state.clip.offset(ox, oy);
    }
    return effectiveClip(*dc).complexity();
}

int WINAPI GetClipBox(HDC hdc, LPRECT out) {
    auto dc = dcOf(hdc);
    if (!dc || !out) {
        SetLastError(ERROR_INVALID_HANDLE);
        return ERROR;
    }
    std::lock_guard<std::recursive_mutex> guard(dc->mutex);
    Region clip = effectiveClip(*dc);
    RECT b = clip.bounds();
    // The bounds are in device coordinates and the answer is logical. Both corners are mapped back
    // and sorted again, because the mapping may flip an axis.
    POINT a = dc->toLogical(b.left, b.top), c = dc->toLogical(b.right, b.bottom);
    *out = {std::min(a.x, c.x), std::min(a.y, c.y), std::max(a.x, c.x), std::max(a.y, c.y)};
    return clip.complexity();
}

// Returns 1 with the selected clip copied to `out`, 0 when none is selected, leaving `out` as it
// was, and -1 for a bad handle. The copy is the stored clip in device coordinates, not cut to the
// visible area.
int WINAPI GetClipRgn(HDC hdc, HRGN out) {
    auto dc = dcOf(hdc);
    auto r = rgnOf(out);
    if (!dc || !r) {
        SetLastError(ERROR_INVALID_HANDLE);
        return -1;
    }
    std::lock_guard<std::recursive_mutex> guard(dc->mutex);
    if (!dc->state.hasClip)
        return 0;
    *r->region = dc->state.clip;
    return 1;
}

BOOL WINAPI PtVisible(HDC hdc, int x, int y) {
    auto dc = dcOf(hdc);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return -1;
    }
    std::lock_guard<std::recursive_mutex> guard(dc->mutex);
    // The point is logical while the clip is in device coordinates, so it is mapped first. A bad
    // DC answers -1, which is not FALSE.
    POINT p = dc->toDevice(x, y);
    return effectiveClip(*dc).contains(p.x, p.y);
}

}  // extern "C"
