// Paths, pens and brushes of the flat calls.
#include "Objects_p.h"

#include <algorithm>
#include <cmath>
#include <new>

using namespace Gdiplus;
using lh::win32::PointD;
using lh::win32::XformD;

namespace {

bool finite(REAL v) { return std::isfinite(v); }

// Ownership passes to the caller only on the last step. On either error the unique_ptr still holds
// the object and frees it, so creators may build first and let this function refuse. Being last,
// the start-up check also means a bad argument answers InvalidParameter even before start-up.
template <class T>
Status make(T** out, std::unique_ptr<T> value) {
    if (!out)
        return InvalidParameter;
    if (!lh::gdiplus::ready())
        return GdiplusNotInitialized;
    *out = value.release();
    return Ok;
}

// Types of a path: a start first, Béziers in threes, nothing but the known kinds.
bool validTypes(const BYTE* types, INT count) {
    // An empty path passes, as the loop never runs. Start, Bezier, Bezier, Bezier passes; Start,
    // Bezier, Bezier fails at i = 1 because i + 2 = 3 reaches the count.
    for (INT i = 0; i < count; ++i) {
        // The mask drops flags such as PathPointTypeCloseSubpath, so a closing point is judged by
        // its kind alone.
        BYTE kind = types[i] & PathPointTypePathTypeMask;
        if (i == 0 && kind != PathPointTypeStart)
            return false;
        if (kind == PathPointTypeBezier) {
            if (i + 2 >= count || (types[i + 1] & PathPointTypePathTypeMask) != PathPointTypeBezier ||
                (types[i + 2] & PathPointTypePathTypeMask) != PathPointTypeBezier)
                return false;
            // Together with the loop's own step this skips the whole triple, so the next point
            // checked is the one after the curve's end.
            i += 2;
        } else if (kind != PathPointTypeStart && kind != PathPointTypeLine) {
            return false;
        }
    }
    return true;
}

// Shared by the three creators, for float and integer points alike. Null arrays are accepted only
// with a count of 0, which is how GdipCreatePath makes an empty path.
template <class P>
Status createPath(const P* pts, const BYTE* types, INT count, FillMode mode, GpPath** out) {
    if (!out || count < 0 || (count > 0 && (!pts || !types)) ||
        (mode != FillModeAlternate && mode != FillModeWinding))
        return InvalidParameter;
    // Negative counts are already gone, so the cast cannot wrap. The cap also comes before
    // validTypes, which keeps its i + 2 far from overflow.
    if (static_cast<std::size_t>(count) > kMaxPathPoints)
        return OutOfMemory;
    if (!validTypes(types, count))
        return InvalidParameter;
    auto p = std::make_unique<GpPath>();
    p->fillMode = mode;
    for (INT i = 0; i < count; ++i) {
        // Integer coordinates become floats and lose precision above 2^24: 16777217 is stored as
        // 16777216.
        REAL x = static_cast<REAL>(pts[i].X), y = static_cast<REAL>(pts[i].Y);
        // Leaving here drops the half-filled path through its unique_ptr, and the caller's pointer
        // is not written.
        if (!finite(x) || !finite(y))
            return InvalidParameter;
        p->pts.push_back({x, y});
        p->types.push_back(types[i]);
    }
    // An open last figure can be carried on by a later GdipAddPathLine; a closed one, or an empty
    // path, makes the next point a start. The test for 0 must come first, or types[-1] would be
    // read.
    p->newFigure = count == 0 || (types[count - 1] & PathPointTypeCloseSubpath);
    return make(out, std::move(p));
}

// Appends points of one kind to the current figure, or to a figure of their own. All checks come
// before the first change, so a refused call leaves the path as it was. pts and types grow in
// step, one type for each point.
Status addPoints(GpPath* path, std::initializer_list<PointF> pts, BYTE kind, bool closed, bool ownFigure) {
    if (!path)
        return InvalidParameter;
    for (const PointF& p : pts)
        if (!finite(p.X) || !finite(p.Y))
            return InvalidParameter;
    // Counts the points offered, before a repeated one is dropped: with one place left, a line is
    // refused even if its first point would be skipped.
    if (path->pts.size() + pts.size() > kMaxPathPoints)
        return OutOfMemory;
    bool first = true;
    // Breaks away from an open figure without closing it, so the first point below is stored as a
    // start.
    if (ownFigure)
        path->newFigure = true;
    for (const PointF& p : pts) {
        BYTE t = kind;
        // The first point of a figure is stored as a start whatever kind was asked for. On an
        // empty path, a line (0,0)-(10,0) stores Start, Line; a second line (10,0)-(10,5) then
        // adds only (10,5), three points in all.
        if (first && path->newFigure)
            t = PathPointTypeStart;
        else if (first && !path->pts.empty() && path->pts.back().X == p.X && path->pts.back().Y == p.Y &&
                 kind == PathPointTypeLine) {
            // A line that continues from where the last one ended adds no point twice.
            first = false;
            continue;
        }
        path->pts.push_back(p);
        path->types.push_back(t);
        path->newFigure = false;
        first = false;
    }
    // Closing is a flag on the last point, not an extra point. newFigure must follow it, or the
    // next point would be joined to a figure already closed.
    if (closed && !path->types.empty()) {
        path->types.back() |= PathPointTypeCloseSubpath;
        path->newFigure = true;
    }
    return Ok;
}

Status penBrushCheck(GpPen* pen) { return pen ? Ok : InvalidParameter; }

}  // namespace

namespace lh::gdiplus {

namespace {
// Appends the points after p0, which the caller's polyline already holds. The end points are taken
// by value because p0 comes out of the same vector that push_back may reallocate.
void flattenCubic(PointD p0, PointD p1, PointD p2, PointD p3, std::vector<PointD>& out) {
    // Enough segments that no chord strays more than kFlatness pixels from the curve.
    constexpr double kFlatness = 0.05;
    // The larger second difference of the control points bounds how sharply the curve bends. With
    // dd = 15 the count is sqrt(0.75 * 15 / 0.05) = 15 segments; control points spaced evenly on a
    // line give 0, raised to 1 below.
    double dd = std::max(std::hypot(p0.x - 2 * p1.x + p2.x, p0.y - 2 * p1.y + p2.y),
                         std::hypot(p1.x - 2 * p2.x + p3.x, p1.y - 2 * p2.y + p3.y));
    // Clamped while still a double: far-flung control points ask for more segments than an int holds.
    double wanted = std::ceil(std::sqrt(0.75 * dd / kFlatness));
    // NaN is caught first because clamp would pass it on and its conversion to int is undefined.
    // The cap of 1024 takes over once dd passes about 69905 pixels.
    int n = std::isnan(wanted) ? 1 : static_cast<int>(std::clamp(wanted, 1.0, 1024.0));
    // Starts at 1 to leave out p0. At i = n, t is exactly 1, so the last point lands on p3 and the
    // next segment joins without a gap.
    for (int i = 1; i <= n; ++i) {
        double t = static_cast<double>(i) / n, u = 1 - t;
        double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
        out.push_back({a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y});
    }
}
}  // namespace

// Maps every point first, then walks the types to cut the path into polylines. polys and closed
// are filled side by side, so one index serves both.
bool figuresOf(const GpPath& path, const XformD& toDevice, Figures& out) {
    out.polys.clear();
    out.closed.clear();
    std::vector<PointD> dev;
    dev.reserve(path.pts.size());
    for (const PointF& p : path.pts) {
        PointD d = toDevice.apply(p.X, p.Y);
        // Finite path coordinates can still overflow under the transform, so the test is made on
        // the mapped point.
        if (!std::isfinite(d.x) || !std::isfinite(d.y))
            return false;
        dev.push_back(d);
    }
    // The mapped points are kept beside the polylines, so a caller can still reach the curves
    // before they are flattened.
    out.pts = dev;
    out.types = path.types;
    out.exact = true;
    for (std::size_t i = 0; i < dev.size(); ++i) {
        BYTE kind = path.types[i] & PathPointTypePathTypeMask;
        // The test for an empty list opens a figure even if the first point is not a start, which
        // keeps every back() below valid.
        if (kind == PathPointTypeStart || out.polys.empty()) {
            out.polys.push_back({dev[i]});
            out.closed.push_back(false);
        } else if (kind == PathPointTypeBezier && i + 2 < dev.size()) {
            flattenCubic(out.polys.back().back(), dev[i], dev[i + 1], dev[i + 2], out.polys.back());
            // Leaves i on the curve's end point, so the close flag tested below is that of the
            // third point.
            i += 2;
        } else {
            // Takes line points, and also a Bézier point without two more after it, which becomes
            // a straight segment.
            out.polys.back().push_back(dev[i]);
        }
        // Only the flag is recorded; the start point is not repeated at the end of the polyline.
        if (path.types[i] & PathPointTypeCloseSubpath)
            out.closed.back() = true;
    }
    return true;
}

}  // namespace lh::gdiplus

// ---- paths ------------------------------------------------------------------------------------

GDIPLUS_API Status WINAPI GdipCreatePath(FillMode mode, GpPath** out) {
    // The point type is named because it cannot be deduced from nullptr.
    return createPath<PointF>(nullptr, nullptr, 0, mode, out);
}

GDIPLUS_API Status WINAPI GdipCreatePath2(const PointF* pts, const BYTE* types, INT count, FillMode mode,
                                          GpPath** out) {
    return createPath(pts, types, count, mode, out);
}

GDIPLUS_API Status WINAPI GdipCreatePath2I(const Point* pts, const BYTE* types, INT count, FillMode mode,
                                           GpPath** out) {
    return createPath(pts, types, count, mode, out);
}

GDIPLUS_API Status WINAPI GdipDeletePath(GpPath* path) {
    if (!path)
        return InvalidParameter;
    delete path;
    return Ok;
}

GDIPLUS_API Status WINAPI GdipSetPathFillMode(GpPath* path, FillMode mode) {
    if (!path || (mode != FillModeAlternate && mode != FillModeWinding))
        return InvalidParameter;
    path->fillMode = mode;
    return Ok;
}

GDIPLUS_API Status WINAPI GdipGetPathFillMode(GpPath* path, FillMode* mode) {
    if (!path || !mode)
        return InvalidParameter;
    *mode = path->fillMode;
    return Ok;
}

// The cast cannot overflow: createPath and addPoints both hold a path to kMaxPathPoints, 2^22.
GDIPLUS_API Status WINAPI GdipGetPointCount(GpPath* path, INT* count) {
    if (!path || !count)
        return InvalidParameter;
    *count = static_cast<INT>(path->pts.size());
    return Ok;
}

GDIPLUS_API Status WINAPI GdipAddPathLine(GpPath* path, REAL x1, REAL y1, REAL x2, REAL y2) {
    return addPoints(path, {{x1, y1}, {x2, y2}}, PathPointTypeLine, false, false);
}

// Done in two steps because addPoints gives its points a single kind. If the curve starts where
// the open figure ends, the first step adds nothing and the curve hangs on the existing point.
GDIPLUS_API Status WINAPI GdipAddPathBezier(GpPath* path, REAL x1, REAL y1, REAL x2, REAL y2, REAL x3, REAL y3,
                                            REAL x4, REAL y4) {
    if (!path)
        return InvalidParameter;
    // The start point joins the figure; the three others are the curve.
    Status s = addPoints(path, {{x1, y1}}, PathPointTypeLine, false, false);
    if (s != Ok)
        return s;
    return addPoints(path, {{x2, y2}, {x3, y3}, {x4, y4}}, PathPointTypeBezier, false, false);
}

// Four points are stored and the fourth side comes from the close flag. For 10, 20, 30, 40 they
// are (10,20), (40,20), (40,60), (10,60). A sum that overflows to infinity is refused by
// addPoints.
GDIPLUS_API Status WINAPI GdipAddPathRectangle(GpPath* path, REAL x, REAL y, REAL w, REAL h) {
    if (!path)
        return InvalidParameter;
    return addPoints(path, {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}}, PathPointTypeLine, true, true);
}

// Stores 13 points: one start and four triples, the last ending back on the start.
GDIPLUS_API Status WINAPI GdipAddPathEllipse(GpPath* path, REAL x, REAL y, REAL w, REAL h) {
    if (!path)
        return InvalidParameter;
    if (!finite(x) || !finite(y) || !finite(w) || !finite(h))
        return InvalidParameter;
    // Four quarter Béziers from the rightmost point, clockwise on a y-down device.
    const REAL k = 0.5522847498f;
    // For x = 0, y = 0, w = 100, h = 50 the centre is (50,25) and the radii are 50 and 25, so the
    // path starts at (100,25) and its first quarter ends at (50,50).
    REAL cx = x + w / 2, cy = y + h / 2, rx = w / 2, ry = h / 2;
    // This call opens the separate figure, so the next one must not: with ownFigure set again, the
    // first control point would be stored as a start and break the triples.
    Status s = addPoints(path, {{cx + rx, cy}}, PathPointTypeStart, false, true);
    if (s == Ok)
        s = addPoints(path,
                      {{cx + rx, cy + ry * k}, {cx + rx * k, cy + ry}, {cx, cy + ry},
                       {cx - rx * k, cy + ry}, {cx - rx, cy + ry * k}, {cx - rx, cy},
                       {cx - rx, cy - ry * k}, {cx - rx * k, cy - ry}, {cx, cy - ry},
                       {cx + rx * k, cy - ry}, {cx + rx, cy - ry * k}, {cx + rx, cy}},
                      PathPointTypeBezier, true, false);
    return s;
}

// On an empty path there is no point to flag, and the call still succeeds. Closing twice sets the
// same bit again.
GDIPLUS_API Status WINAPI GdipClosePathFigure(GpPath* path) {
    if (!path)
        return InvalidParameter;
    if (!path->types.empty())
        path->types.back() |= PathPointTypeCloseSubpath;
    path->newFigure = true;
    return Ok;
}

// Leaves the previous figure open, unlike GdipClosePathFigure; the effect shows only when a point
// is added.
GDIPLUS_API Status WINAPI GdipStartPathFigure(GpPath* path) {
    if (!path)
        return InvalidParameter;
    path->newFigure = true;
    return Ok;
}

// ---- brushes ----------------------------------------------------------------------------------

GDIPLUS_API Status WINAPI GdipCreateSolidFill(ARGB colour, GpSolidFill** out) {
    auto b = std::make_unique<GpBrush>();
    b->colour = colour;
    return make(out, std::move(b));
}

GDIPLUS_API Status WINAPI GdipCreateHatchBrush(HatchStyle style, ARGB fore, ARGB back, GpHatch** out) {
    if (style < HatchStyleHorizontal || style > HatchStyleDiagonalCross)
        return InvalidParameter;
    auto b = std::make_unique<GpBrush>();
    b->kind = GpBrush::Kind::Hatch;
    b->hatch = style;
    b->colour = fore;
    b->back = back;
    return make(out, std::move(b));
}

GDIPLUS_API Status WINAPI GdipDeleteBrush(GpBrush* brush) {
    if (!brush)
        return InvalidParameter;
    delete brush;
    return Ok;
}

// ---- pens -------------------------------------------------------------------------------------

namespace {
// Zero and the limit itself are allowed. Both pen creators and GdipSetPenWidth go through here, so
// no pen holds a width outside the range.
bool usableWidth(REAL w) { return std::isfinite(w) && w >= 0 && w <= kMaxPenWidth; }
}  // namespace

GDIPLUS_API Status WINAPI GdipCreatePen1(ARGB colour, REAL width, Unit unit, GpPen** out) {
    if (!usableWidth(width) || (unit != UnitWorld && unit != UnitPixel))
        return InvalidParameter;
    auto p = std::make_unique<GpPen>();
    p->width = width;
    p->fill.colour = colour;
    return make(out, std::move(p));
}

GDIPLUS_API Status WINAPI GdipCreatePen2(GpBrush* brush, REAL width, Unit unit, GpPen** out) {
    if (!brush || !usableWidth(width) || (unit != UnitWorld && unit != UnitPixel))
        return InvalidParameter;
    auto p = std::make_unique<GpPen>();
    p->width = width;
    // Later changes to the brush, or its deletion, do not reach the pen.
    p->fill = *brush;
    return make(out, std::move(p));
}

GDIPLUS_API Status WINAPI GdipDeletePen(GpPen* pen) {
    if (!pen)
        return InvalidParameter;
    delete pen;
    return Ok;
}

GDIPLUS_API Status WINAPI GdipSetPenWidth(GpPen* pen, REAL width) {
    if (!pen || !usableWidth(width))
        return InvalidParameter;
    pen->width = width;
    return Ok;
}

GDIPLUS_API Status WINAPI GdipGetPenWidth(GpPen* pen, REAL* width) {
    if (!pen || !width)
        return InvalidParameter;
    *width = pen->width;
    return Ok;
}

GDIPLUS_API Status WINAPI GdipSetPenColor(GpPen* pen, ARGB colour) {
    if (!pen)
        return InvalidParameter;
    // Resets the whole fill first, so a pen made from a hatch brush becomes solid instead of
    // keeping its hatch with a new foreground.
    pen->fill = GpBrush{};
    pen->fill.colour = colour;
    return Ok;
}

GDIPLUS_API Status WINAPI GdipSetPenBrushFill(GpPen* pen, GpBrush* brush) {
    if (!pen || !brush)
        return InvalidParameter;
    pen->fill = *brush;
    return Ok;
}

GDIPLUS_API Status WINAPI GdipSetPenDashStyle(GpPen* pen, DashStyle style) {
    if (!pen || style < DashStyleSolid || style > DashStyleCustom)
        return InvalidParameter;
    // A custom style needs lengths, so without any the pen gets dashes and gaps of one pen width
    // each: 3 and 3 at width 3. Lengths set earlier survive a change to another style and are used
    // again here.
    if (style == DashStyleCustom && pen->dashes.empty())
        pen->dashes = {1, 1};
    pen->dash = style;
    return Ok;
}

GDIPLUS_API Status WINAPI GdipGetPenDashStyle(GpPen* pen, DashStyle* style) {
    if (!pen || !style)
        return InvalidParameter;
    *style = pen->dash;
    return Ok;
}

// Takes 1 to kMaxDashes lengths. They are all checked before the pen is touched, so one bad entry
// leaves the old array and style in place.
GDIPLUS_API Status WINAPI GdipSetPenDashArray(GpPen* pen, const REAL* dashes, INT count) {
    if (!pen || !dashes || count <= 0 || count > kMaxDashes)
        return InvalidParameter;
    // Zero, negative or absurd lengths would make cairo loop or draw nothing useful.
    for (INT i = 0; i < count; ++i)
        if (!std::isfinite(dashes[i]) || dashes[i] <= 0 || dashes[i] > 1e6f)
            return InvalidParameter;
    pen->dashes.assign(dashes, dashes + count);
    // Setting an array selects the custom style too, so no call to GdipSetPenDashStyle is needed.
    pen->dash = DashStyleCustom;
    return Ok;
}

GDIPLUS_API Status WINAPI GdipSetPenMode(GpPen* pen, PenAlignment alignment) {
    if (!pen || (alignment != PenAlignmentCenter && alignment != PenAlignmentInset))
        return InvalidParameter;
    pen->alignment = alignment;
    return Ok;
}

namespace {
// The range stops at LineCapTriangle, so anchor and custom caps are refused for both ends.
bool knownCap(LineCap c) { return c >= LineCapFlat && c <= LineCapTriangle; }
}  // namespace

GDIPLUS_API Status WINAPI GdipSetPenStartCap(GpPen* pen, LineCap cap) {
    if (!pen || !knownCap(cap))
        return InvalidParameter;
    pen->startCap = cap;
    return Ok;
}

GDIPLUS_API Status WINAPI GdipSetPenEndCap(GpPen* pen, LineCap cap) {
    if (!pen || !knownCap(cap))
        return InvalidParameter;
    pen->endCap = cap;
    return Ok;
}

GDIPLUS_API Status WINAPI GdipSetPenDashCap197819(GpPen* pen, DashCap cap) {
    // Compared one by one because the DashCap values have a gap between flat and round, which a
    // range test would let through.
    if (!pen || (cap != DashCapFlat && cap != DashCapRound && cap != DashCapTriangle))
        return InvalidParameter;
    pen->dashCap = cap;
    return Ok;
}

GDIPLUS_API Status WINAPI GdipSetPenLineJoin(GpPen* pen, LineJoin join) {
    if (!pen || join < LineJoinMiter || join > LineJoinMiterClipped)
        return InvalidParameter;
    pen->join = join;
    return Ok;
}

// A limit of 0.25 is stored, and later read back, as 1; a limit of 10 stays 10. NaN must be
// refused before max, whose comparison would not order it.
GDIPLUS_API Status WINAPI GdipSetPenMiterLimit(GpPen* pen, REAL limit) {
    if (penBrushCheck(pen) != Ok || !std::isfinite(limit))
        return InvalidParameter;
    // Limits below 1 act as 1: every join past a straight line is bevelled.
    pen->miterLimit = std::max(limit, 1.0f);
    return Ok;
}

GDIPLUS_API Status WINAPI GdipGetPenMiterLimit(GpPen* pen, REAL* limit) {
    if (!pen || !limit)
        return InvalidParameter;
    *limit = pen->miterLimit;
    return Ok;
}
