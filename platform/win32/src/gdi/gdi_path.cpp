// Paths: shapes recorded between BeginPath and EndPath (in device coordinates, curves
// kept as Béziers), read back in logical coordinates, filled, stroked or made a region.
// Also the shapes that only exist as outlines here (PolyPolyline, ArcTo, AngleArc,
// PolyDraw) and extended pens.
#include "gdi_path_p.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace lh::win32 {

namespace {

// Records shapes as device-space points with a type per point, then flattens them into polygons
// that are filled, stroked or made into a region. PathBuilder turns logical shapes into points,
// either in the DC's own path while a bracket is open or in a temporary outline that is drawn at
// once; shapeThroughPath and outlineCall make that choice. The DC's path moves from BeginPath
// through EndPath to a reader: GetPath leaves it in place, while filling, stroking and
// PathToRegion consume it. The DC mutex guards the path and the current position, both of which
// building changes.
constexpr double kPi = std::numbers::pi;
// Points kept in one path; more are refused, so a stranger's path cannot take all memory.
constexpr std::size_t kMaxPathPoints = std::size_t(1) << 22;

double clampDevice(double v) {
    // A NaN or infinity becomes 0 and the rest is limited to the coordinate range, so later casts
    // to LONG stay defined.
    if (!std::isfinite(v))
        return 0;
    return std::clamp(v, -double(kMaxCoordinate), double(kMaxCoordinate));
}

// Flattens one cubic segment into `out` (the start point is already there).
void flattenCubic(PointD p0, PointD p1, PointD p2, PointD p3, std::vector<PointD>& out) {
    // The control polygon is at least as long as the curve, so its length serves as a cheap
    // estimate. Length 100 gives 20 segments, coincident points give 1, and the cap of 256 is
    // reached at length 16384.
    double len = std::hypot(p1.x - p0.x, p1.y - p0.y) + std::hypot(p2.x - p1.x, p2.y - p1.y) +
                 std::hypot(p3.x - p2.x, p3.y - p2.y);
    int n = std::clamp(static_cast<int>(std::sqrt(len) * 2), 1, 256);
    for (int i = 1; i <= n; ++i) {
        double t = static_cast<double>(i) / n, u = 1 - t;
        // Bernstein weights of the cubic. At i = n, t is exactly 1 and the point is exactly p3, so
        // the following segment joins without a gap.
        double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
        out.push_back({a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y});
    }
}

}  // namespace

// ---- flattening ------------------------------------------------------------------------------

void flattenPath(const DCState::Path& path, std::vector<std::vector<PointD>>& figures, std::vector<bool>& closed) {
    // Both outputs are replaced and run in parallel: closed[i] belongs to figures[i].
    figures.clear();
    closed.clear();
    const auto& pts = path.pts;
    const auto& types = path.types;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        BYTE t = types[i] & ~PT_CLOSEFIGURE;
        // The very first point opens a figure whatever its type, so back() below has something to
        // return.
        if (t == PT_MOVETO || figures.empty()) {
            figures.push_back({pts[i]});
            closed.push_back(false);
        } else if (t == PT_BEZIERTO && i + 2 < pts.size()) {
            // The start point is passed by value, so it survives the vector growing while the
            // curve is appended. Skipping two points leaves i on the curve's end, the one whose
            // close flag is tested below.
            flattenCubic(figures.back().back(), pts[i], pts[i + 1], pts[i + 2], figures.back());
            i += 2;
        } else {
            figures.back().push_back(pts[i]);
        }
        if (types[i] & PT_CLOSEFIGURE)
            closed.back() = true;
    }
}

// ---- building --------------------------------------------------------------------------------

PathBuilder::PathBuilder(DCObject& dc, DCState::Path& path) : dc_(dc), path_(path), map_(dc.logicalToDevice()) {}

PointD PathBuilder::device(double x, double y) const {
    PointD p = map_.apply(x, y);
    return {clampDevice(p.x), clampDevice(p.y)};
}

// Callers ask for the worst case before adding: a line needs 2 points and a curve 4, because
// ensureFigure may put a move in front.
bool PathBuilder::room(std::size_t more) const { return path_.pts.size() + more <= kMaxPathPoints; }

void PathBuilder::add(PointD p, BYTE type) {
    // pts and types must stay the same length, since flattenPath indexes both with one counter.
    // Each added point also raises the generation.
    path_.pts.push_back(p);
    path_.types.push_back(type);
    ++path_.generation;
}

void PathBuilder::ensureFigure() {
    // The move is recorded only when something is drawn from it, so a run of moveTo calls leaves
    // no stray points. figureStart stays in logical units because closeFigure copies it back to
    // the current position.
    if (!path_.figure) {
        POINT cp = dc_.state.position;
        add(device(cp.x, cp.y), PT_MOVETO);
        path_.figure = true;
        path_.figureStart = cp;
    }
}

void PathBuilder::moveTo(int x, int y) {
    // Adds no point; it only ends the figure, so the next line or curve starts afresh from here.
    dc_.state.position = {x, y};
    path_.figure = false;
}

bool PathBuilder::lineTo(int x, int y) {
    if (!room(2))
        return false;
    ensureFigure();
    add(device(x, y), PT_LINETO);
    dc_.state.position = {x, y};
    return true;
}

// `p` must point to three points: two controls and the end. The current position moves to the end
// only after all three are recorded.
bool PathBuilder::bezierTo(const POINT* p) {
    if (!room(4))
        return false;
    ensureFigure();
    for (int i = 0; i < 3; ++i)
        add(device(p[i].x, p[i].y), PT_BEZIERTO);
    dc_.state.position = p[2];
    return true;
}

void PathBuilder::closeFigure(bool backToStart) {
    if (path_.figure && !path_.types.empty()) {
        // Closing is a flag on the last point, not an extra point. Unless backToStart is set, the
        // current position stays put and the next figure begins there.
        path_.types.back() |= PT_CLOSEFIGURE;
        ++path_.generation;
        if (backToStart)
            dc_.state.position = path_.figureStart;
    }
    path_.figure = false;
}

// Takes points already in device coordinates, with one type for each, and leaves the DC's current
// position alone. An empty list counts as success; a list that does not fit is refused before
// anything is added.
bool PathBuilder::figure(const std::vector<PointD>& pts, const std::vector<BYTE>& types, bool close) {
    if (pts.empty())
        return true;
    if (!room(pts.size()))
        return false;
    for (std::size_t i = 0; i < pts.size(); ++i)
        add(pts[i], types[i]);
    if (close)
        path_.types.back() |= PT_CLOSEFIGURE;
    // A figure of its own: the next LineTo starts a new one at the current position.
    path_.figure = false;
    return true;
}

bool PathBuilder::polyline(const POINT* pts, std::size_t n, bool close) {
    std::vector<PointD> d;
    std::vector<BYTE> t;
    for (std::size_t i = 0; i < n; ++i) {
        d.push_back(device(pts[i].x, pts[i].y));
        t.push_back(i == 0 ? PT_MOVETO : PT_LINETO);
    }
    return figure(d, t, close);
}

// `n` must be one start point plus three per curve, such as 7 for two curves, because flattenPath
// consumes the points after the start in threes.
bool PathBuilder::polyBezier(const POINT* pts, std::size_t n) {
    std::vector<PointD> d;
    std::vector<BYTE> t;
    for (std::size_t i = 0; i < n; ++i) {
        d.push_back(device(pts[i].x, pts[i].y));
        t.push_back(i == 0 ? PT_MOVETO : PT_BEZIERTO);
    }
    return figure(d, t, false);
}

// The box of a shape as the shape's own space: in the compatible mode the right and bottom
// edges are left out on the device, as GDI draws them; otherwise the logical box is mapped whole.
PathBuilder::Box PathBuilder::box(int l, int t, int r, int b) const {
    Box bx;
    // A box from 10 to 20 under a 1:1 mapping becomes 10 to 19 here. min and max come first, so a
    // mirrored mapping or swapped corners still lose the right and bottom edges.
    if (dc_.state.graphicsMode == GM_COMPATIBLE && map_.axisAligned()) {
        PointD a = device(l, t), c = device(r, b);
        bx.l = std::min(a.x, c.x);
        bx.t = std::min(a.y, c.y);
        bx.r = std::max(a.x, c.x) - 1;
        bx.b = std::max(a.y, c.y) - 1;
        // An identity transform says the box is already in device space; roundRect and arc test it
        // to decide whether to convert their other arguments.
        bx.toDevice = XformD{};
    } else {
        bx.l = std::min(l, r);
        bx.t = std::min(t, b);
        bx.r = std::max(l, r);
        bx.b = std::max(t, b);
        bx.toDevice = map_;
    }
    return bx;
}

namespace {

// Parametric angle of the ellipse point on the radial from the centre through (x, y),
// counter-clockwise as seen on a y-down device.
double radialAngle(double cx, double cy, double rx, double ry, double x, double y) {
    // Cross-multiplying by the radii equals dividing each offset by its own radius, without a
    // division by zero. With rx = 200, ry = 100 and an offset of (100, -50), both arguments are
    // 10000 and the angle is 45 degrees, though the radial itself is flatter.
    return std::atan2(-(y - cy) * (rx == 0 ? 1 : rx), (x - cx) * (ry == 0 ? 1 : ry));
}

}  // namespace

// Béziers along the ellipse of the box from angle a0 through `sweep` (radians, positive
// counter-clockwise on screen), at most a quarter turn each. The first point is not added.
void PathBuilder::arcBeziers(const Box& bx, double a0, double sweep, std::vector<PointD>& pts,
                             std::vector<BYTE>& types) const {
    double cx = (bx.l + bx.r) / 2, cy = (bx.t + bx.b) / 2, rx = (bx.r - bx.l) / 2, ry = (bx.b - bx.t) / 2;
    // The small subtraction keeps rounding from turning an exact quarter into two pieces. A full
    // turn gives 4 pieces, and a sweep of zero still gives 1.
    int n = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / (kPi / 2) - 1e-9)));
    // Handle length for a circular arc of angle h, about 0.5523 for a quarter turn. A negative
    // sweep makes both h and k negative, so clockwise arcs need no separate case.
    double h = sweep / n, k = 4.0 / 3.0 * std::tan(h / 4);
    auto at = [&](double a) { return PointD{cx + rx * std::cos(a), cy - ry * std::sin(a)}; };
    // Derivative of `at`; the control points lie along these tangents, which makes neighbouring
    // pieces meet smoothly.
    auto slope = [&](double a) { return PointD{-rx * std::sin(a), -ry * std::cos(a)}; };
    for (int i = 0; i < n; ++i) {
        double t0 = a0 + h * i, t1 = t0 + h;
        PointD p0 = at(t0), p3 = at(t1), d0 = slope(t0), d1 = slope(t1);
        PointD c1{p0.x + k * d0.x, p0.y + k * d0.y}, c2{p3.x - k * d1.x, p3.y - k * d1.y};
        for (PointD q : {c1, c2, p3}) {
            // An affine map of a Bézier is the Bézier of its mapped control points, so rotated and
            // sheared ellipses come out right without working out new axes.
            PointD dq = bx.toDevice.apply(q.x, q.y);
            pts.push_back({clampDevice(dq.x), clampDevice(dq.y)});
            types.push_back(PT_BEZIERTO);
        }
    }
}

PointD PathBuilder::boxPoint(const Box& bx, double x, double y) const {
    PointD d = bx.toDevice.apply(x, y);
    return {clampDevice(d.x), clampDevice(d.y)};
}

bool PathBuilder::rectangle(int l, int t, int r, int b) {
    Box bx = box(l, t, r, b);
    // Runs from the top right corner to the left, down and back to the right; the close flag
    // supplies the fourth side.
    std::vector<PointD> pts{boxPoint(bx, bx.r, bx.t), boxPoint(bx, bx.l, bx.t), boxPoint(bx, bx.l, bx.b),
                            boxPoint(bx, bx.r, bx.b)};
    return figure(pts, {PT_MOVETO, PT_LINETO, PT_LINETO, PT_LINETO}, true);
}

bool PathBuilder::ellipse(int l, int t, int r, int b) {
    Box bx = box(l, t, r, b);
    // The rightmost point is angle 0, the start that arcBeziers expects but does not add. Four
    // curves follow, 13 points in all.
    std::vector<PointD> pts{boxPoint(bx, bx.r, (bx.t + bx.b) / 2)};
    std::vector<BYTE> types{PT_MOVETO};
    arcBeziers(bx, 0, 2 * kPi, pts, types);
    return figure(pts, types, true);
}

bool PathBuilder::roundRect(int l, int t, int r, int b, int w, int h) {
    Box bx = box(l, t, r, b);
    // w and h are the full size of the corner ellipse, so they are limited to the box and then
    // halved.
    double rx = std::min(std::fabs(double(w)), bx.r - bx.l) / 2, ry = std::min(std::fabs(double(h)), bx.b - bx.t) / 2;
    if (bx.toDevice.identity()) {
        // The corner sizes were given in logical units.
        rx = std::min(std::fabs(w * map_.m11), bx.r - bx.l) / 2;
        ry = std::min(std::fabs(h * map_.m22), bx.b - bx.t) / 2;
    }
    std::vector<PointD> pts;
    std::vector<BYTE> types;
    auto corner = [&](double cl, double ct, double a0) {
        // A quarter arc is cut from an ellipse just the size of the corner, so each arc ends where
        // the next straight side begins.
        Box c{cl, ct, cl + 2 * rx, ct + 2 * ry, bx.toDevice};
        arcBeziers(c, a0, kPi / 2, pts, types);
    };
    auto line = [&](double x, double y) {
        pts.push_back(boxPoint(bx, x, y));
        types.push_back(pts.size() == 1 ? PT_MOVETO : PT_LINETO);
    };
    // This first call makes the move, as `pts` is still empty. The outline then runs
    // counter-clockwise on an unmirrored device, and the close flag draws the right side.
    line(bx.r, bx.t + ry);
    corner(bx.r - 2 * rx, bx.t, 0);
    line(bx.l + rx, bx.t);
    corner(bx.l, bx.t, kPi / 2);
    line(bx.l, bx.b - ry);
    corner(bx.l, bx.b - 2 * ry, kPi);
    line(bx.r - rx, bx.b);
    corner(bx.r - 2 * rx, bx.b - 2 * ry, 3 * kPi / 2);
    return figure(pts, types, true);
}

bool PathBuilder::arc(PathArc kind, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
    Box bx = box(l, t, r, b);
    // The radials are given in logical units: take them to the box's space first.
    PointD s{double(xs), double(ys)}, e{double(xe), double(ye)};
    // A box in device space needs its radials there too; otherwise they stay logical, like the
    // box.
    if (bx.toDevice.identity()) {
        s = device(xs, ys);
        e = device(xe, ye);
    }
    double cx = (bx.l + bx.r) / 2, cy = (bx.t + bx.b) / 2, rx = (bx.r - bx.l) / 2, ry = (bx.b - bx.t) / 2;
    double a0 = radialAngle(cx, cy, rx, ry, s.x, s.y), a1 = radialAngle(cx, cy, rx, ry, e.x, e.y);
    double sweep = a1 - a0;
    // Angles from atan2 can wrap: from 90 to 0 degrees the difference is -90, which becomes 270.
    // Equal radials give the whole ellipse.
    if (sweep <= 1e-12)
        sweep += 2 * kPi;
    // Mirrored mappings turn counter-clockwise into clockwise on the device.
    if (bx.toDevice.determinant() < 0)
        sweep = sweep - 2 * kPi;
    PointD start = boxPoint(bx, cx + rx * std::cos(a0), cy - ry * std::sin(a0));
    std::vector<PointD> pts;
    std::vector<BYTE> types;
    if (kind == PathArc::Pie) {
        // Starting a pie at the centre lets the close flag draw the second radius back to it.
        pts.push_back(boxPoint(bx, cx, cy));
        types.push_back(PT_MOVETO);
        pts.push_back(start);
        types.push_back(PT_LINETO);
    } else if (kind == PathArc::ArcTo) {
        if (!room(1))
            return false;
        // Adds straight to the path instead of going through figure(), which would end the current
        // figure. A line joins the current position to the arc's start.
        ensureFigure();
        add(start, PT_LINETO);
    } else {
        pts.push_back(start);
        types.push_back(PT_MOVETO);
    }
    arcBeziers(bx, a0, sweep, pts, types);
    if (kind == PathArc::ArcTo) {
        if (!room(pts.size()))
            return false;
        for (std::size_t i = 0; i < pts.size(); ++i)
            add(pts[i], types[i]);
        // The current position becomes the arc's end, in logical units.
        XformD inv;
        PointD end = pts.back();
        // If the mapping has no inverse, the device coordinates are used as they are.
        if (map_.inverse(inv))
            end = inv.apply(end.x, end.y);
        dc_.state.position = {static_cast<LONG>(std::lround(end.x)), static_cast<LONG>(std::lround(end.y))};
        return true;
    }
    return figure(pts, types, kind != PathArc::Arc);
}

bool PathBuilder::angleArc(int x, int y, double radius, double startDeg, double sweepDeg) {
    double a0 = startDeg * kPi / 180, sweep = sweepDeg * kPi / 180;
    // The circle is built in logical units and mapped whole, so unequal scales make it an ellipse.
    // It bypasses box(), so no right or bottom edge is trimmed.
    Box bx{x - radius, y - radius, x + radius, y + radius, map_};
    PointD start = boxPoint(bx, x + radius * std::cos(a0), y - radius * std::sin(a0));
    std::vector<PointD> pts;
    std::vector<BYTE> types;
    // arcBeziers makes at least one curve even for no sweep, so it is skipped here and only the
    // joining line remains.
    if (sweep != 0)
        arcBeziers(bx, a0, sweep, pts, types);
    // Checked before the path changes; the extra 2 covers a possible move and the line to the
    // start.
    if (!room(pts.size() + 2))
        return false;
    ensureFigure();
    add(start, PT_LINETO);
    for (std::size_t i = 0; i < pts.size(); ++i)
        add(pts[i], types[i]);
    double a1 = a0 + sweep;
    // For centre (50, 50), radius 10, start 0 and sweep 90, the line goes to (60, 50) and the
    // position ends at (50, 40). It comes from logical values, so no inverse mapping is needed.
    dc_.state.position = {static_cast<LONG>(std::lround(x + radius * std::cos(a1))),
                          static_cast<LONG>(std::lround(y - radius * std::sin(a1)))};
    return true;
}

// ---- drawing a path -----------------------------------------------------------------------------

namespace {

std::vector<std::vector<POINT>> targetFigures(const DrawContext& d, const std::vector<std::vector<PointD>>& figs) {
    std::vector<std::vector<POINT>> out;
    out.reserve(figs.size());
    for (const auto& f : figs) {
        std::vector<POINT> pts;
        pts.reserve(f.size());
        for (const PointD& p : f)
            pts.push_back({static_cast<LONG>(std::floor(p.x + 0.5)) + d.offset.x,
                           static_cast<LONG>(std::floor(p.y + 0.5)) + d.offset.y});
        out.push_back(std::move(pts));
    }
    return out;
}

}  // namespace

void drawPath(DrawContext& d, const DCState::Path& path, bool fill, bool stroke) {
    if (!d.target.bits)
        return;
    std::vector<std::vector<PointD>> figs;
    std::vector<bool> closed;
    flattenPath(path, figs, closed);
    auto polys = targetFigures(d, figs);
    // The fill comes first so that the outline stays visible on top of it.
    if (fill) {
        RECT lim = d.limit(2);
        fillTargetRegion(d, polygonRegion(polys, d.dc->state.polyFillMode, &lim));
    }
    // Figures with a single point have no line to stroke. When the path is also filled, each
    // outline is closed to match the filled area.
    if (stroke)
        for (std::size_t i = 0; i < polys.size(); ++i)
            if (polys[i].size() >= 2)
                strokeTargetPolyline(d, polys[i], closed[i] || fill);
}

Region pathRegion(const DCState::Path& path, int fillMode) {
    std::vector<std::vector<PointD>> figs;
    std::vector<bool> closed;
    flattenPath(path, figs, closed);
    std::vector<std::vector<POINT>> polys;
    for (const auto& f : figs) {
        std::vector<POINT> pts;
        // The same rounding as in targetFigures but without the target offset, so the region stays
        // in device coordinates.
        for (const PointD& p : f)
            pts.push_back({static_cast<LONG>(std::floor(p.x + 0.5)), static_cast<LONG>(std::floor(p.y + 0.5))});
        polys.push_back(std::move(pts));
    }
    RECT lim{-kMaxBitmapSide, -kMaxBitmapSide, 2 * kMaxBitmapSide, 2 * kMaxBitmapSide};
    return polygonRegion(polys, fillMode, &lim);
}

// The return value says whether the call was dealt with here, and `ok` is its result only then. On
// false nothing has been built or drawn, and the caller goes on with its own drawing.
bool shapeThroughPath(HDC hdc, bool boxShape, bool fill, BOOL& ok, const std::function<bool(PathBuilder&)>& build) {
    auto dc = dcOf(hdc);
    if (!dc)
        return false;
    std::unique_lock<std::recursive_mutex> lock(dc->mutex);
    if (dc->state.path.bracket) {
        PathBuilder b(*dc, dc->state.path);
        ok = build(b) ? TRUE : FALSE;
        if (!ok)
            SetLastError(ERROR_INVALID_PARAMETER);
        return true;
    }
    // Outside a bracket, only box shapes under a rotated mapping are handled here. They go through
    // a local outline, so the DC's own path is untouched.
    if (!boxShape || !dc->rotated())
        return false;
    DCState::Path outline;
    PathBuilder b(*dc, outline);
    if (!build(b)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        ok = FALSE;
        return true;
    }
    // The outline is local and complete by now, so drawing it does not need this lock.
    lock.unlock();
    DrawContext d;
    if (!beginDraw(hdc, d)) {
        ok = FALSE;
        return true;
    }
    drawPath(d, outline, fill, true);
    ok = TRUE;
    return true;
}

}  // namespace lh::win32

using namespace lh::win32;

namespace {

// Expects a parameter named hdc and leaves `dc`, `guard` and `path` in the enclosing function. The
// guard holds the DC's mutex until that function returns, which keeps `path` usable throughout.
#define LH_PATH_DC(ret)                                     \
    auto dc = dcOf(hdc);                                    \
    if (!dc) {                                              \
        SetLastError(ERROR_INVALID_HANDLE);                 \
        return ret;                                         \
    }                                                       \
    std::lock_guard<std::recursive_mutex> guard(dc->mutex); \
    DCState::Path& path = dc->state.path;

void clearPath(DCState::Path& p) {
    p.pts.clear();
    p.types.clear();
    p.bracket = p.figure = p.done = false;
    // The generation goes up instead of back to zero, so an emptied path does not repeat an old
    // number.
    ++p.generation;
}

// Takes the ended path out of the DC for a fill or stroke; false (and nothing taken) without one.
bool takePath(HDC hdc, DCState::Path& out, bool closeFigures) {
    LH_PATH_DC(false)
    if (!path.done || path.bracket) {
        SetLastError(ERROR_CAN_NOT_COMPLETE);
        return false;
    }
    out = path;
    if (closeFigures) {
        // Every figure ends closed: mark the last point before each move and at the end.
        for (std::size_t i = 1; i < out.types.size(); ++i)
            if ((out.types[i] & ~PT_CLOSEFIGURE) == PT_MOVETO)
                out.types[i - 1] |= PT_CLOSEFIGURE;
        if (!out.types.empty())
            out.types.back() |= PT_CLOSEFIGURE;
    }
    // The path is used up: a second fill or stroke without a new bracket fails with
    // ERROR_CAN_NOT_COMPLETE.
    clearPath(path);
    return true;
}

BOOL paintPath(HDC hdc, bool fill, bool stroke) {
    DCState::Path p;
    // Figures are closed only when filling; a plain stroke keeps open ones open. The path is
    // already gone from the DC if beginDraw then fails.
    if (!takePath(hdc, p, fill))
        return FALSE;
    DrawContext d;
    if (!beginDraw(hdc, d))
        return FALSE;
    drawPath(d, p, fill, stroke);
    return TRUE;
}

}  // namespace

extern "C" {

BOOL WINAPI BeginPath(HDC hdc) {
    LH_PATH_DC(FALSE)
    clearPath(path);
    path.bracket = true;
    return TRUE;
}

BOOL WINAPI EndPath(HDC hdc) {
    LH_PATH_DC(FALSE)
    if (!path.bracket) {
        SetLastError(ERROR_CAN_NOT_COMPLETE);
        return FALSE;
    }
    // Only `done` without `bracket` lets GetPath and takePath use the points.
    path.bracket = false;
    path.figure = false;
    path.done = true;
    ++path.generation;
    return TRUE;
}

BOOL WINAPI AbortPath(HDC hdc) {
    LH_PATH_DC(FALSE)
    clearPath(path);
    return TRUE;
}

BOOL WINAPI CloseFigure(HDC hdc) {
    LH_PATH_DC(FALSE)
    if (!path.bracket || !path.figure) {
        SetLastError(ERROR_CAN_NOT_COMPLETE);
        return FALSE;
    }
    PathBuilder(*dc, path).closeFigure();
    return TRUE;
}

int WINAPI GetPath(HDC hdc, LPPOINT pts, LPBYTE types, int count) {
    LH_PATH_DC(-1)
    if (!path.done || path.bracket) {
        SetLastError(ERROR_CAN_NOT_COMPLETE);
        return -1;
    }
    int n = static_cast<int>(path.pts.size());
    // A count of zero asks for the size only and needs no buffers.
    if (count == 0)
        return n;
    if (count < n || !pts || !types) {
        SetLastError(count < n ? ERROR_INSUFFICIENT_BUFFER : ERROR_INVALID_PARAMETER);
        return -1;
    }
    XformD inv;
    // The points are stored in device units and go back through the mapping in force now, so a
    // mapping changed since recording changes the result.
    if (!dc->logicalToDevice().inverse(inv))
        return -1;
    for (int i = 0; i < n; ++i) {
        PointD p = inv.apply(path.pts[static_cast<std::size_t>(i)].x, path.pts[static_cast<std::size_t>(i)].y);
        auto r = [](double v) {
            // Clamped first, because casting an out-of-range double to LONG is undefined.
            return static_cast<LONG>(std::clamp(std::floor(v + 0.5), double(INT32_MIN), double(INT32_MAX)));
        };
        pts[i] = {r(p.x), r(p.y)};
        types[i] = path.types[static_cast<std::size_t>(i)];
    }
    return n;
}

BOOL WINAPI FillPath(HDC hdc) { return paintPath(hdc, true, false); }
BOOL WINAPI StrokePath(HDC hdc) { return paintPath(hdc, false, true); }
BOOL WINAPI StrokeAndFillPath(HDC hdc) { return paintPath(hdc, true, true); }

HRGN WINAPI PathToRegion(HDC hdc) {
    int fillMode = GetPolyFillMode(hdc);
    DCState::Path p;
    // Taken with its figures closed, as a region needs whole outlines.
    if (!takePath(hdc, p, true))
        return nullptr;
    return createRegionHandle(pathRegion(p, fillMode));
}

BOOL WINAPI PolyPolyline(HDC hdc, const POINT* pts, const DWORD* counts, DWORD polylines) {
    if (!dcOf(hdc)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!pts || !counts || polylines == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Summed in 64 bits because large DWORD counts could wrap round to a small total. The limit
    // below also keeps each count within int for Polyline.
    uint64_t total = 0;
    for (DWORD i = 0; i < polylines; ++i) {
        if (counts[i] < 2) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        total += counts[i];
    }
    if (total > kMaxPathPoints) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    BOOL ok = TRUE;
    // Records each polyline as its own figure inside a bracket. Otherwise this returns false
    // without calling the lambda, and the loop below draws them one at a time.
    if (shapeThroughPath(hdc, false, false, ok, [&](PathBuilder& b) {
            const POINT* p = pts;
            for (DWORD i = 0; i < polylines; ++i) {
                if (!b.polyline(p, counts[i], false))
                    return false;
                p += counts[i];
            }
            return true;
        }))
        return ok;
    const POINT* p = pts;
    for (DWORD i = 0; i < polylines; ++i) {
        if (!Polyline(hdc, p, static_cast<int>(counts[i])))
            return FALSE;
        p += counts[i];
    }
    return TRUE;
}

namespace {

// Draws what `build` makes as a stroke right away (the calls that move the current position
// along an outline), or records it inside a bracket.
BOOL outlineCall(HDC hdc, const std::function<bool(PathBuilder&)>& build) {
    BOOL ok = TRUE;
    // With boxShape false, `build` is either run for recording or not called at all, so it cannot
    // run twice and move the current position twice.
    if (shapeThroughPath(hdc, false, false, ok, build))
        return ok;
    auto dc = dcOf(hdc);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Only the points go to this outline; the builder still starts from the DC's current position
    // and updates it, which is why the lock covers the build.
    DCState::Path outline;
    {
        std::lock_guard<std::recursive_mutex> guard(dc->mutex);
        PathBuilder b(*dc, outline);
        if (!build(b)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
    }
    DrawContext d;
    if (!beginDraw(hdc, d))
        return FALSE;
    drawPath(d, outline, false, true);
    return TRUE;
}

}  // namespace

BOOL WINAPI ArcTo(HDC hdc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
    return outlineCall(hdc, [&](PathBuilder& pb) { return pb.arc(PathArc::ArcTo, l, t, r, b, xs, ys, xe, ye); });
}

BOOL WINAPI AngleArc(HDC hdc, int x, int y, DWORD radius, FLOAT start, FLOAT sweep) {
    if (!std::isfinite(start) || !std::isfinite(sweep) || radius > static_cast<DWORD>(kMaxCoordinate)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Sweeps past ten turns draw nothing more.
    double sw = std::clamp(static_cast<double>(sweep), -3600.0, 3600.0);
    return outlineCall(hdc, [&](PathBuilder& pb) { return pb.angleArc(x, y, radius, start, sw); });
}

BOOL WINAPI PolyDraw(HDC hdc, const POINT* pts, const BYTE* types, int count) {
    if (!dcOf(hdc)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!pts || !types || count <= 0 || static_cast<std::size_t>(count) > kMaxPathPoints) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The types are checked whole first: a bad one draws nothing. A close goes
    // with a line or the last point of a curve only.
    for (int i = 0; i < count; ++i) {
        BYTE t = types[i] & ~PT_CLOSEFIGURE;
        if (t == PT_BEZIERTO) {
            // A curve needs all three entries present. Comparing the first two unmasked rejects a
            // close flag on a control point; the unmasked PT_MOVETO test below does the same for
            // moves.
            if (i + 2 >= count || types[i] != PT_BEZIERTO || types[i + 1] != PT_BEZIERTO ||
                (types[i + 2] & ~PT_CLOSEFIGURE) != PT_BEZIERTO) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return FALSE;
            }
            i += 2;
        } else if (types[i] != PT_MOVETO && t != PT_LINETO) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
    }
    return outlineCall(hdc, [&](PathBuilder& b) {
        for (int i = 0; i < count; ++i) {
            BYTE t = types[i] & ~PT_CLOSEFIGURE;
            if (t == PT_MOVETO) {
                b.moveTo(pts[i].x, pts[i].y);
            } else if (t == PT_LINETO) {
                if (!b.lineTo(pts[i].x, pts[i].y))
                    return false;
            } else {
                // Reads three points from pts + i, which the check above has guaranteed. The skip
                // then leaves i on the curve's end for the close test.
                if (!b.bezierTo(pts + i))
                    return false;
                i += 2;
            }
            // The closing line ends where the figure began: the next figure starts there.
            if (types[i] & PT_CLOSEFIGURE)
                b.closeFigure(true);
        }
        return true;
    });
}

HPEN WINAPI ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD styleCount, const DWORD* styles) {
    DWORD type = style & PS_TYPE_MASK, kind = style & PS_STYLE_MASK, cap = style & PS_ENDCAP_MASK,
          join = style & PS_JOIN_MASK;
    bool geometric = type == PS_GEOMETRIC;
    // This test comes first and includes `brush`, so the later ones may dereference it once
    // `valid` holds. The last term refuses style bits outside the four known fields.
    bool valid = brush && (type == PS_COSMETIC || geometric) && kind <= PS_ALTERNATE && cap <= PS_ENDCAP_FLAT &&
                 join <= PS_JOIN_MITER && (style & ~(PS_TYPE_MASK | PS_STYLE_MASK | PS_ENDCAP_MASK | PS_JOIN_MASK)) == 0;
    // Cosmetic pens are one pixel wide, solid-coloured, without caps or joins; the alternate
    // style is theirs alone.
    if (valid && !geometric)
        valid = width == 1 && brush->lbStyle == BS_SOLID && cap == 0 && join == 0;
    if (valid && geometric)
        valid = kind != PS_ALTERNATE && width <= static_cast<DWORD>(kMaxCoordinate);
    if (valid)
        valid = brush->lbStyle == BS_SOLID || brush->lbStyle == BS_NULL ||
                (brush->lbStyle == BS_HATCHED && brush->lbHatch <= HS_DIAGCROSS);
    // User styles need 1 to 16 dash lengths, not all zero; other styles take none.
    if (valid && kind == PS_USERSTYLE) {
        valid = styles && styleCount >= 1 && styleCount <= 16;
        bool any = false;
        // Testing `valid` in the loop condition keeps a null `styles` from being read.
        for (DWORD i = 0; valid && i < styleCount; ++i)
            any = any || styles[i] != 0;
        valid = valid && any;
    } else if (valid) {
        valid = styleCount == 0 && !styles;
    }
    if (!valid) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto p = std::make_shared<PenObject>();
    p->extended = true;
    p->extStyle = style;
    p->brushStyle = brush->lbStyle;
    p->hatch = brush->lbStyle == BS_HATCHED ? brush->lbHatch : 0;
    // Drops the top byte of the COLORREF, leaving plain RGB.
    p->colour = brush->lbColor & 0x00FFFFFF;
    p->width = geometric ? static_cast<int>(width) : 1;
    // A null brush makes a pen that draws nothing, while extStyle keeps the requested style for
    // extPenObject to report.
    p->style = brush->lbStyle == BS_NULL ? PS_NULL : static_cast<int>(kind);
    if (kind == PS_USERSTYLE)
        p->styleEntries.assign(styles, styles + styleCount);
    HPEN h = static_cast<HPEN>(handles().insert(p));
    if (!h)
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return h;
}

}  // extern "C"

namespace lh::win32 {

int extPenObject(const PenObject& p, int size, void* out) {
    // Measured from the offset of elpStyleEntry because EXTLOGPEN already declares one entry. A
    // pen without dashes needs less than sizeof(EXTLOGPEN), and three dashes add 12 bytes. A null
    // `out` just returns this size.
    std::size_t needed = offsetof(EXTLOGPEN, elpStyleEntry) + sizeof(DWORD) * p.styleEntries.size();
    if (!out)
        return static_cast<int>(needed);
    if (size < 0 || static_cast<std::size_t>(size) < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::vector<uint8_t> bytes(std::max(needed, sizeof(EXTLOGPEN)), 0);
    EXTLOGPEN lp{};
    lp.elpPenStyle = p.extStyle;
    lp.elpWidth = static_cast<DWORD>(p.width);
    lp.elpBrushStyle = p.brushStyle;
    lp.elpColor = p.colour;
    lp.elpHatch = p.hatch;
    lp.elpNumEntries = static_cast<DWORD>(p.styleEntries.size());
    // Copies only the fields before the dash array; the dashes are placed right after them.
    std::memcpy(bytes.data(), &lp, offsetof(EXTLOGPEN, elpStyleEntry));
    if (!p.styleEntries.empty())
        std::memcpy(bytes.data() + offsetof(EXTLOGPEN, elpStyleEntry), p.styleEntries.data(),
                    sizeof(DWORD) * p.styleEntries.size());
    // Exactly `needed` bytes go out, so a buffer of the reported size is enough even when it is
    // smaller than the whole structure.
    std::memcpy(out, bytes.data(), needed);
    return static_cast<int>(needed);
}

}  // namespace lh::win32
