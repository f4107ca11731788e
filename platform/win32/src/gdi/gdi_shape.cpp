// Lines, curves and filled shapes. Every shape becomes a pixel region first
// (fill and outline separately), then is painted once through the ROP2, so
// XOR drawing twice restores the pixels exactly.
#include "gdi_p.h"
#include "gdi_path_p.h"
#include "printer_p.h"
#include "win32/user.h"

#include <algorithm>
#include <cmath>
#include <map>

// Inside a path bracket, or for box shapes under a rotating transform, the call goes to the
// path: LH_THROUGH_PATH(box shape, filled, builder call) answers the call when it did.
#define LH_THROUGH_PATH(box, fill, ...)                                                        \
    do {                                                                                       \
        BOOL viaPath = TRUE;                                                                   \
        if (shapeThroughPath(hdc, box, fill, viaPath, [&](PathBuilder& pb) { return __VA_ARGS__; })) \
            return viaPath;                                                                    \
    } while (0)

#pragma weak GetSysColor
#pragma weak GetSysColorBrush

namespace lh::win32 {

namespace {

using Span = Region::Span;

// Pixels collected row by row, turned into a Region at the end.
class PixelSet {
public:
    void add(int x, int y) { rows_[y].emplace_back(x, x + 1); }
    // Empty spans are dropped before rows_ is touched, because indexing the map would create the
    // row. That keeps empty() truthful: a row exists only when it holds pixels.
    void addSpan(int y, int x0, int x1) {
        if (x0 < x1)
            rows_[y].emplace_back(x0, x1);
    }
    void addRegion(const Region& r, int dx, int dy) {
        for (const RECT& q : r.rectangles())
            for (int y = q.top; y < q.bottom; ++y)
                addSpan(y + dy, q.left + dx, q.right + dx);
    }
    // The map is sorted by row, so its first and last keys give the vertical range. Rows between
    // them without pixels stay empty: pixels on rows 3 and 7 give five rows, three of them empty.
    // Spans are passed on in the order they were added and may overlap, as the discs of a wide
    // line do.
    Region region() const {
        if (rows_.empty())
            return Region();
        int top = rows_.begin()->first, bottom = rows_.rbegin()->first + 1;
        std::vector<std::vector<Span>> rows(static_cast<std::size_t>(bottom - top));
        for (const auto& [y, spans] : rows_)
            rows[static_cast<std::size_t>(y - top)] = spans;
        return Region::fromRows(top, rows);
    }
    bool empty() const { return rows_.empty(); }

private:
    std::map<int, std::vector<Span>> rows_;
};

// Dash patterns of thin styled pens, in pixels: on, off, on, off, ...
const std::vector<int>& dashPattern(int style) {
    static const std::vector<int> dash{18, 6}, dot{3, 3}, dashDot{9, 6, 3, 6}, dashDotDot{9, 3, 3, 3, 3, 3}, none;
    switch (style) {
    case PS_DASH:
        return dash;
    case PS_DOT:
        return dot;
    case PS_DASHDOT:
        return dashDot;
    case PS_DASHDOTDOT:
        return dashDotDot;
    default:
        return none;
    }
}

// What a pen draws: thin lines pixel by pixel with an optional dash pattern, wide
// lines as round-ended strokes. Pixels land in `on` (pen colour) and `off` (gaps).
class Stroker {
public:
    // bounds: only pixels near it are produced (target coordinates).
    Stroker(int style, int width, const RECT& bounds)
        : width_(width), pattern_(dashPattern(style)), bounds_(bounds) {
        // The disc is placed around 0, 0 and stamped at each step of a wide line. A width of 3
        // covers -1 to 1; an even width of 4 covers -2 to 1, with the extra pixel on the left and
        // top.
        if (width_ > 1)
            disc_ = ellipseRegion(-(width_ / 2), -(width_ / 2), -(width_ / 2) + width_, -(width_ / 2) + width_);
        for (int v : pattern_)
            patternLength_ += v;
    }

    // A line from a to b, the last pixel excluded: Bresenham's steps along the major
    // axis, computed directly for the part inside the bounds so far-away end points cost nothing.
    void line(POINT a, POINT b) {
        long long x0 = a.x, y0 = a.y, x1 = b.x, y1 = b.y;
        long long dx = std::llabs(x1 - x0), dy = std::llabs(y1 - y0);
        int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
        // The line advances one pixel per step along its longer axis, and the other coordinate
        // follows. The m and n variables hold the two axes after this choice, so the loop has no
        // separate case for steep lines.
        bool xMajor = dx >= dy;
        long long major = xMajor ? dx : dy, minor = xMajor ? dy : dx;
        long long m0 = xMajor ? x0 : y0, n0 = xMajor ? y0 : x0;
        int ms = xMajor ? sx : sy, ns = xMajor ? sy : sx;
        long long lo = xMajor ? bounds_.left : bounds_.top, hi = xMajor ? bounds_.right : bounds_.bottom;
        // Steps k in [kLo, kHi) put the major coordinate m0 + ms * k inside [lo, hi).
        long long kLo, kHi;
        // Example going down: from m0 = 10 with bounds [0, 8), kLo = 3 and kHi = 11. Step 3 lands
        // on 7 and step 10 on 0, the first and last pixels inside.
        if (ms > 0) {
            kLo = lo - m0;
            kHi = hi - m0;
        } else {
            kLo = m0 - hi + 1;
            kHi = m0 - lo + 1;
        }
        kLo = std::max<long long>(kLo, 0);
        // Stopping before `major` leaves out the end point. For a line of zero length the range is
        // empty, so the division by `major` below is not reached.
        kHi = std::min<long long>(kHi, major);
        long long half = major / 2;
        for (long long k = kLo; k < kHi; ++k) {
            // Minor steps taken after k major steps of the error-term walk.
            long long n = (k * minor - half + major - 1) / major;
            long long m = m0 + ms * k, q = n0 + ns * n;
            plot(static_cast<int>(xMajor ? m : q), static_cast<int>(xMajor ? q : m), stepBase_ + k);
        }
        // Counts the full length, including steps skipped outside the bounds, so the dash pattern
        // runs on through corners and doesn't shift with the bounds.
        stepBase_ += major;
    }
    // The end point itself (wide pens cap the end; closed figures need nothing).
    void cap(POINT p) {
        if (width_ > 1)
            plot(p.x, p.y, stepBase_);
    }

    PixelSet on, off;

private:
    // Drops steps outside the bounds and sorts the rest into `on` or `off`. For a wide pen the
    // test applies to the disc's centre, so the bounds need a margin for the pen; callers take
    // d.limit(pen width + 2).
    void plot(int x, int y, long long step) {
        if (x < bounds_.left || x >= bounds_.right || y < bounds_.top || y >= bounds_.bottom)
            return;
        bool draw = true;
        if (patternLength_ > 0) {
            // Walks the pattern until the running sum passes the position. With {18, 6}, step 20
            // is past 18 but below 24, so it falls in entry 1, which is odd and therefore a gap.
            // Step 24 wraps to 0 and draws again.
            long long pos = step % patternLength_, acc = 0;
            for (std::size_t i = 0; i < pattern_.size(); ++i) {
                acc += pattern_[i];
                if (pos < acc) {
                    draw = (i % 2) == 0;
                    break;
                }
            }
        }
        PixelSet& set = draw ? on : off;
        if (width_ > 1)
            set.addRegion(disc_, x, y);
        else
            set.add(x, y);
    }

    int width_;
    const std::vector<int>& pattern_;
    int patternLength_ = 0;
    RECT bounds_;
    Region disc_;
    long long stepBase_ = 0;
};

// The defaults describe no pen: penInfo returns them as they are for a missing or PS_NULL pen, and
// callers test `null` before stroking.
struct PenInfo {
    bool null = true;
    int style = PS_SOLID;
    int width = 1;
    COLORREF colour = 0;
};

PenInfo penInfo(const DrawContext& d) {
    PenInfo info;
    auto p = penOf(d.dc->state.pen);
    if (!p || p->style == PS_NULL)
        return info;
    info.null = false;
    info.style = p->style;
    // Wider pens are drawn this wide: enough for any stroke, and stamping stays affordable.
    constexpr int kMaxPenWidth = 1024;
    // The pen's width is logical and is scaled to pixels here. The lower limit of 1 keeps a pen
    // visible when its width scales to 0.
    info.width = std::clamp(d.dc->scaleX(p->width), 1, kMaxPenWidth);
    info.colour = penColourOf(*d.dc, *p);
    return info;
}

// Each set is turned into a region before painting, so a pixel touched by several segments goes
// through the ROP2 once within that set. Gaps are painted in the background colour in OPAQUE mode
// and left alone otherwise.
void paintStroke(DrawContext& d, const PenInfo& pen, Stroker& s) {
    int rop = d.dc->state.rop2;
    fillArea(d.target, s.on.region(), d.clip, solidPaint(d.target, pen.colour), rop);
    if (d.dc->state.bkMode == OPAQUE && !s.off.empty())
        fillArea(d.target, s.off.region(), d.clip, solidPaint(d.target, d.dc->state.bkColour), rop);
}

// Takes points already in target pixels. A closed line gets an edge back to its first point, which
// covers the last point too; an open one gets the cap. One Stroker serves all segments, so dashes
// carry on across the corners.
void strokePolyline(DrawContext& d, const std::vector<POINT>& pts, bool closed) {
    PenInfo pen = penInfo(d);
    if (pen.null || pts.size() < 2 || !d.target.bits)
        return;
    Stroker s(pen.style, pen.width, d.limit(pen.width + 2));
    for (std::size_t i = 0; i + 1 < pts.size(); ++i)
        s.line(pts[i], pts[i + 1]);
    if (closed)
        s.line(pts.back(), pts.front());
    else
        s.cap(pts.back());
    paintStroke(d, pen, s);
}

// Callers pass an area in target pixels; clipping, the DC's selected brush and its ROP2 are
// applied here.
void fillRegion(DrawContext& d, const Region& area) {
    BrushPaint paint = brushPaint(*d.dc, d.target, d.dc->state.brush, d.offset, true);
    fillArea(d.target, area, d.clip, paint, d.dc->state.rop2);
}

void paintOutline(DrawContext& d, const Region& outline, const PenInfo& pen) {
    fillArea(d.target, outline, d.clip, solidPaint(d.target, pen.colour), d.dc->state.rop2);
}

// The mapping may flip an axis and callers may pass edges in either order, so both corners are
// mapped and sorted. The fills and frames that use this rely on left <= right and top <= bottom.
RECT normalisedTarget(const DrawContext& d, int l, int t, int r, int b) {
    POINT a = d.map(l, t), c = d.map(r, b);
    return {std::min(a.x, c.x), std::min(a.y, c.y), std::max(a.x, c.x), std::max(a.y, c.y)};
}

// Outer and inner boxes of a frame drawn with the pen around [l, r) x [t, b).
void frameBoxes(const RECT& rc, const PenInfo& pen, RECT& outer, RECT& inner) {
    int w = pen.width;
    if (pen.style == PS_INSIDEFRAME) {
        outer = rc;
        inner = {rc.left + w, rc.top + w, rc.right - w, rc.bottom - w};
        return;
    }
    // Centred on the first and last pixel columns/rows of the box.
    outer = {rc.left - w / 2, rc.top - w / 2, rc.right - 1 - w / 2 + w, rc.bottom - 1 - w / 2 + w};
    inner = {rc.left - w / 2 + w, rc.top - w / 2 + w, rc.right - 1 - w / 2, rc.bottom - 1 - w / 2};
}

std::vector<POINT> mapPoints(const DrawContext& d, const POINT* pts, std::size_t n) {
    std::vector<POINT> out(n);
    for (std::size_t i = 0; i < n; ++i)
        out[i] = d.map(pts[i].x, pts[i].y);
    return out;
}

// Flattens cubic Bézier segments (start + 3 points each) into a polyline.
std::vector<POINT> flattenBezier(const std::vector<POINT>& p) {
    std::vector<POINT> out;
    if (p.empty())
        return out;
    out.push_back(p[0]);
    for (std::size_t i = 0; i + 3 < p.size(); i += 3) {
        double x0 = p[i].x, y0 = p[i].y, x1 = p[i + 1].x, y1 = p[i + 1].y, x2 = p[i + 2].x, y2 = p[i + 2].y,
               x3 = p[i + 3].x, y3 = p[i + 3].y;
        double len = std::hypot(x1 - x0, y1 - y0) + std::hypot(x2 - x1, y2 - y1) + std::hypot(x3 - x2, y3 - y2);
        // The length of the control polygon is at least that of the curve, so half of it gives
        // about one point per two pixels or finer. A polygon 100 long gets 50 steps; the limits
        // keep it between 1 and 1000.
        int steps = std::clamp(static_cast<int>(len / 2), 1, 1000);
        for (int k = 1; k <= steps; ++k) {
            double t = static_cast<double>(k) / steps, u = 1 - t;
            double x = u * u * u * x0 + 3 * u * u * t * x1 + 3 * u * t * t * x2 + t * t * t * x3;
            double y = u * u * u * y0 + 3 * u * u * t * y1 + 3 * u * t * t * y2 + t * t * t * y3;
            POINT q{static_cast<LONG>(std::lround(x)), static_cast<LONG>(std::lround(y))};
            // Steps that round to the same pixel are merged, which keeps zero-length segments out
            // of the line.
            if (q.x != out.back().x || q.y != out.back().y)
                out.push_back(q);
        }
        if (out.back().x != p[i + 3].x || out.back().y != p[i + 3].y)
            out.push_back(p[i + 3]);
    }
    return out;
}

// Angle of a point around a centre, counter-clockwise on screen, in [0, 2pi).
double screenAngle(double x, double y, double cx, double cy) {
    // Screen y grows downwards, so it is negated to make angles grow counter-clockwise: a point
    // straight above the centre is at pi / 2.
    double a = std::atan2(-(y - cy), x - cx);
    return a < 0 ? a + 2 * M_PI : a;
}

// Measures the angle from the start, going counter-clockwise. From 3pi/2 to pi/2 the sweep is pi:
// angle 0 lies pi/2 in and is kept, angle pi lies 3pi/2 in and is not. Equal start and end give a
// full turn.
bool inSweep(double a, double start, double end) {
    double sweep = end - start;
    if (sweep <= 0)
        sweep += 2 * M_PI;
    double rel = a - start;
    if (rel < 0)
        rel += 2 * M_PI;
    return rel <= sweep;
}

enum class ArcKind { Arc, Pie, Chord };

// Shared body of Arc, Pie and Chord. It builds the ellipse's interior and ring as pixel regions,
// keeps the pixels on the right side of the limits, fills the interior unless it is an arc, then
// paints ring and straight edges together. An open path, or a rotating transform, takes over
// before any of this.
BOOL arcShape(HDC hdc, int l, int t, int r, int b, int xs, int ys, int xe, int ye, ArcKind kind) {
    {
        PathArc pk = kind == ArcKind::Arc ? PathArc::Arc : kind == ArcKind::Pie ? PathArc::Pie : PathArc::Chord;
        LH_THROUGH_PATH(true, kind != ArcKind::Arc, pb.arc(pk, l, t, r, b, xs, ys, xe, ye));
    }
    DrawContext d;
    if (!beginDraw(hdc, d))
        return FALSE;
    if (!d.target.bits)
        return TRUE;
    RECT rc = normalisedTarget(d, l, t, r, b);
    POINT ps = d.map(xs, ys), pe = d.map(xe, ye);
    double cx = (rc.left + rc.right) / 2.0, cy = (rc.top + rc.bottom) / 2.0;
    double a0 = screenAngle(ps.x, ps.y, cx, cy), a1 = screenAngle(pe.x, pe.y, cx, cy);
    bool full = ps.x == pe.x && ps.y == pe.y;
    PenInfo pen = penInfo(d);
    RECT outerBox, innerBox;
    // Without a pen there is no ring, but the boxes below still need a width, so a copy with width
    // 1 is used and `pen` stays as it was.
    PenInfo framePen = pen;
    if (pen.null)
        framePen.width = 1;
    frameBoxes(rc, framePen, outerBox, innerBox);
    RECT lim = d.limit(framePen.width + 2);
    Region outer = ellipseRegion(outerBox.left, outerBox.top, outerBox.right, outerBox.bottom, &lim);
    Region inner = ellipseRegion(innerBox.left, innerBox.top, innerBox.right, innerBox.bottom, &lim);
    // The end points on the ellipse, where radials meet it.
    double rx = (rc.right - rc.left) / 2.0, ry = (rc.bottom - rc.top) / 2.0;
    // The ellipse is computed in continuous coordinates, where pixel x covers x to x + 1. Taking
    // off 0.5 before rounding turns such a position into the index of the pixel under it.
    auto onEllipse = [&](double a) {
        return POINT{static_cast<LONG>(std::lround(cx + rx * std::cos(a) - 0.5)),
                     static_cast<LONG>(std::lround(cy - ry * std::sin(a) - 0.5))};
    };
    POINT e0 = onEllipse(a0), e1 = onEllipse(a1);
    POINT centre{static_cast<LONG>(std::floor(cx)), static_cast<LONG>(std::floor(cy))};
    // Keeps the pixels of `r` inside the shape's angular or chord limits.
    auto keep = [&](const Region& r) {
        std::vector<std::vector<Span>> rows;
        RECT bb = r.bounds();
        if (r.empty())
            return Region();
        rows.resize(static_cast<std::size_t>(bb.bottom - bb.top));
        for (const RECT& q : r.rectangles())
            for (int y = q.top; y < q.bottom; ++y)
                for (int x = q.left; x < q.right; ++x) {
                    double px = x + 0.5, py = y + 0.5;
                    bool in;
                    if (full) {
                        in = true;
                    } else if (kind == ArcKind::Chord) {
                        // Math orientation (y up): the arc side of the chord from start to end.
                        double ux = e1.x - e0.x, uy = -(e1.y - e0.y), vx = px - (e0.x + 0.5), vy = -(py - (e0.y + 0.5));
                        in = ux * vy - uy * vx <= 0;
                    } else {
                        in = inSweep(screenAngle(px, py, cx, cy), a0, a1);
                    }
                    if (in)
                        rows[static_cast<std::size_t>(y - bb.top)].emplace_back(x, x + 1);
                }
        return Region::fromRows(bb.top, rows);
    };
    if (kind != ArcKind::Arc) {
        fillRegion(d, keep(pen.null ? ellipseRegion(rc.left, rc.top, rc.right - 1, rc.bottom - 1, &lim) : inner));
    }
    if (pen.null)
        return TRUE;
    Region ring = keep(Region::subtracted(outer, inner));
    if (kind == ArcKind::Arc) {
        paintOutline(d, ring, pen);
        return TRUE;
    }
    Stroker s(PS_SOLID, pen.width, lim);
    if (kind == ArcKind::Pie) {
        s.line(centre, e0);
        s.line(centre, e1);
    } else if (!full) {
        s.line(e0, e1);
        s.cap(e1);
    }
    // The ring and the straight edges overlap where they meet. Merging them into one region paints
    // those pixels once; painted apart, an XOR pen would restore them to what was there before.
    PixelSet all;
    all.addRegion(ring, 0, 0);
    all.addRegion(s.on.region(), 0, 0);
    paintOutline(d, all.region(), pen);
    return TRUE;
}

// Rectangles for FillRect and friends: logical to target, normalised like Windows does not
// (an inverted rectangle fills nothing).
RECT targetRect(const DrawContext& d, const RECT& r) {
    POINT a = d.map(r.left, r.top), b = d.map(r.right, r.bottom);
    return {a.x, a.y, b.x, b.y};
}

HBRUSH resolveBrush(HBRUSH brush) {
    // Small values are system colour indexes plus one (COLOR_WINDOW + 1).
    auto v = reinterpret_cast<uintptr_t>(brush);
    // COLOR_WINDOW is 5, so it arrives as the value 6 and asks for index 5. GetSysColorBrush is a
    // weak symbol and its address is null when nothing linked provides it, hence the test; the
    // value is then returned unchanged.
    if (v > 0 && v <= 31 && GetSysColorBrush)
        return GetSysColorBrush(static_cast<int>(v - 1));
    return brush;
}

// GetSysColor is weak as well, so the fallback colour serves programs that link without it.
COLORREF sysColour(int index, COLORREF fallback) { return GetSysColor ? GetSysColor(index) : fallback; }

// FillRect and FrameRect: paints with `brush` the area that `shape` makes of the rectangle
// in target pixels. 0 for a bad DC, rectangle or brush, else 1.
template <class Shape>
int brushRect(HDC hdc, const RECT* rect, HBRUSH brush, Shape shape) {
    // System colour brushes come from the window manager: ask before the DC is locked.
    brush = resolveBrush(brush);
    DrawContext d;
    if (!beginDraw(hdc, d))
        return 0;
    if (!rect || !brushOf(brush)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // This comes before the test for pixels: a printer DC has no bitmap, so that test would end
    // the call with nothing sent. The shape is handed to the canvas as rectangles in one colour.
    if (printerCanvasOf(*d.dc)) {
        if (auto b = brushOf(brush); b && b->style == BS_SOLID)
            printRegion(d, shape(targetRect(d, *rect)), brushColourOf(*d.dc, *b));
        return 1;
    }
    if (!d.target.bits)
        return 1;
    Region area = shape(targetRect(d, *rect));
    // These calls replace the pixels whatever ROP2 the DC has, unlike the shapes drawn with its
    // own brush.
    fillArea(d.target, area, d.clip, brushPaint(*d.dc, d.target, brush, d.offset, false), R2_COPYPEN);
    return 1;
}

}  // namespace

// ---- shape regions ----------------------------------------------------------------------------

namespace {

// The horizontal span of the ellipse inscribed in [l, r) x [t, b) on row y: pixel centres inside.
bool ellipseSpan(int l, int t, int r, int b, int y, int& x0, int& x1) {
    double cx = (double(l) + r) / 2.0, cy = (double(t) + b) / 2.0, rx = (double(r) - l) / 2.0, ry = (double(b) - t) / 2.0;
    if (rx <= 0 || ry <= 0)
        return false;
    double dy = (y + 0.5 - cy) / ry;
    if (dy <= -1 || dy >= 1)
        return false;
    double half = rx * std::sqrt(1 - dy * dy);
    // Example: in a 4 x 4 box, row 0 has dy = -0.75 and half = 1.32, which gives x0 = 1 and x1 =
    // 3, so pixels 1 and 2. Row 1 has half = 1.94 and covers 0 to 4. Taking 0.5 off compares pixel
    // centres, not pixel edges.
    x0 = static_cast<int>(std::ceil(cx - half - 0.5));
    x1 = static_cast<int>(std::floor(cx + half - 0.5)) + 1;
    return x0 < x1;
}

}  // namespace

namespace {

// The rows [y0, y1) of a shape spanning [t, b) that are worth producing; false when none are.
bool rowRange(int t, int b, const RECT* limit, int& y0, int& y1) {
    y0 = t;
    y1 = b;
    if (limit) {
        y0 = std::max<int>(y0, limit->top);
        y1 = std::min<int>(y1, limit->bottom);
    } else if (static_cast<long long>(b) - t > kMaxShapeRows) {
        return false;
    }
    return y0 < y1;
}

// A span wholly outside the limit comes out with x0 >= x1, so callers test again before they store
// it.
void clampSpan(int& x0, int& x1, const RECT* limit) {
    if (limit) {
        x0 = std::max<int>(x0, limit->left);
        x1 = std::min<int>(x1, limit->right);
    }
}

}  // namespace

// Inverted boxes are put in order first. Entry 0 of the row table is row y0 and not t, so the same
// y0 has to be used for the index and for fromRows.
Region ellipseRegion(int l, int t, int r, int b, const RECT* limit) {
    if (l > r)
        std::swap(l, r);
    if (t > b)
        std::swap(t, b);
    int y0, y1;
    if (!rowRange(t, b, limit, y0, y1))
        return Region();
    std::vector<std::vector<Span>> rows(static_cast<std::size_t>(y1 - y0));
    for (int y = y0; y < y1; ++y) {
        int x0, x1;
        if (ellipseSpan(l, t, r, b, y, x0, x1)) {
            clampSpan(x0, x1, limit);
            if (x0 < x1)
                rows[static_cast<std::size_t>(y - y0)].emplace_back(x0, x1);
        }
    }
    return Region::fromRows(y0, rows);
}

Region roundRectRegion(int l, int t, int r, int b, int ew, int eh, const RECT* limit) {
    if (l > r)
        std::swap(l, r);
    if (t > b)
        std::swap(t, b);
    // Corner sizes as 64-bit values: negating INT_MIN would overflow.
    auto corner = [](int size, int lo, int hi) {
        // The sign of a corner size is ignored and the size can't exceed the side it lies on. A
        // corner of 30 on a side of 20 becomes 20, which turns that side into one continuous
        // curve.
        long long v = std::min<long long>(std::llabs(static_cast<long long>(size)), static_cast<long long>(hi) - lo);
        return static_cast<int>(std::min<long long>(v, INT32_MAX));
    };
    ew = corner(ew, l, r);
    eh = corner(eh, t, b);
    // Corners under two pixels leave nothing to round. The plain rectangle needs no row table, so
    // neither the row limit nor the limit box is applied to it.
    if (ew < 2 || eh < 2)
        return Region(l, t, r, b);
    int y0, y1;
    if (!rowRange(t, b, limit, y0, y1))
        return Region();
    std::vector<std::vector<Span>> rows(static_cast<std::size_t>(y1 - y0));
    // For an odd height the bottom corners get the extra row. With t = 0, b = 20 and eh = 7, rows
    // 0 to 2 use ellipse rows 0 to 2, rows 16 to 19 use 3 to 6, and the rows between are full
    // width.
    int halfH = eh / 2;
    for (int y = y0; y < y1; ++y) {
        int x0 = l, x1 = r;
        int ey = -1;
        if (y < t + halfH)
            ey = y - t;  // row within the top corner ellipses
        else if (y >= b - (eh - halfH))
            ey = y - (b - eh);
        if (ey >= 0) {
            // The corner ellipses are an ew x eh ellipse split at its centre.
            int a0, a1;
            if (!ellipseSpan(0, 0, ew, eh, ey, a0, a1))
                continue;
            // The left half of the ellipse starts at l, and the right half is shifted so that its
            // box ends at r. The straight part of the row lies between the two.
            x0 = l + a0;
            x1 = r - ew + a1;
        }
        clampSpan(x0, x1, limit);
        if (x0 < x1)
            rows[static_cast<std::size_t>(y - y0)].emplace_back(x0, x1);
    }
    return Region::fromRows(y0, rows);
}

// A scanline fill: each row collects where the edges cross the height of its pixel centres, sorts
// the crossings and fills between them by the fill mode. All polygons share one edge list, so
// overlaps between them follow the same rule as overlaps within one.
Region polygonRegion(const std::vector<std::vector<POINT>>& polys, int fillMode, const RECT* limit) {
    struct Edge {
        double x0, y0, x1, y1;
        int dir;
    };
    std::vector<Edge> edges;
    int top = INT32_MAX, bottom = INT32_MIN;
    for (const auto& poly : polys) {
        if (poly.size() < 2)
            continue;
        for (std::size_t i = 0; i < poly.size(); ++i) {
            // The remainder joins the last point back to the first, so callers needn't repeat it.
            POINT a = poly[i], b = poly[(i + 1) % poly.size()];
            top = std::min<int>(top, std::min(a.y, b.y));
            bottom = std::max<int>(bottom, std::max(a.y, b.y));
            // A horizontal edge doesn't cross a row's centre line and would divide by zero below.
            // It is still counted in top and bottom above.
            if (a.y == b.y)
                continue;
            // Edges are stored running downwards, so one range test serves all of them; `dir`
            // remembers the original direction for the winding count.
            if (a.y < b.y)
                edges.push_back({double(a.x), double(a.y), double(b.x), double(b.y), 1});
            else
                edges.push_back({double(b.x), double(b.y), double(a.x), double(a.y), -1});
        }
    }
    if (edges.empty() || top >= bottom)
        return Region();
    int y0, y1;
    if (!rowRange(top, bottom, limit, y0, y1))
        return Region();
    std::vector<std::vector<Span>> rows(static_cast<std::size_t>(y1 - y0));
    std::vector<std::pair<double, int>> xs;
    for (int y = y0; y < y1; ++y) {
        // Vertices have whole coordinates and the sample lies at a half, so a row never passes
        // exactly through a corner and no crossing is counted twice.
        double sy = y + 0.5;
        xs.clear();
        for (const Edge& e : edges)
            if (sy >= e.y0 && sy < e.y1)
                xs.emplace_back(e.x0 + (sy - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0), e.dir);
        std::sort(xs.begin(), xs.end());
        auto add = [&](double xa, double xb) {
            // A pixel belongs to the span when its centre lies in [xa, xb): from 1.5 to 3.5 gives
            // pixels 1 and 2. Including the left edge and not the right lets shapes that share an
            // edge meet with no gap or overlap.
            int x0 = static_cast<int>(std::ceil(xa - 0.5)), x1 = static_cast<int>(std::ceil(xb - 0.5));
            clampSpan(x0, x1, limit);
            if (x0 < x1)
                rows[static_cast<std::size_t>(y - y0)].emplace_back(x0, x1);
        };
        if (fillMode == WINDING) {
            // The running sum of directions is the winding number right of each crossing. Two
            // nested squares drawn the same way reach 2 in the middle and stay filled; in
            // ALTERNATE mode the pairs leave the inner one empty.
            int wind = 0;
            for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
                wind += xs[i].second;
                if (wind != 0)
                    add(xs[i].first, xs[i + 1].first);
            }
        } else {
            for (std::size_t i = 0; i + 1 < xs.size(); i += 2)
                add(xs[i].first, xs[i + 1].first);
        }
    }
    return Region::fromRows(y0, rows);
}

// Gives other files access to strokePolyline, which is local to this one. The points must already
// be in target pixels.
void strokeTargetPolyline(DrawContext& d, const std::vector<POINT>& pts, bool closed) {
    strokePolyline(d, pts, closed);
}

void fillTargetRegion(DrawContext& d, const Region& area) { fillRegion(d, area); }

}  // namespace lh::win32

using namespace lh::win32;

extern "C" {

BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT old) {
    auto dc = dcOf(hdc);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::recursive_mutex> guard(dc->mutex);
    if (old)
        *old = dc->state.position;
    // The position is kept in logical coordinates and mapped when a line is drawn, so a change of
    // mapping in between affects where that line starts. The path's figure flag is cleared as
    // well, since the line no longer continues from the old position.
    dc->state.position = {x, y};
    dc->state.path.figure = false;
    return TRUE;
}

BOOL WINAPI GetCurrentPositionEx(HDC hdc, LPPOINT out) {
    auto dc = dcOf(hdc);
    if (!dc || !out) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::recursive_mutex> guard(dc->mutex);
    *out = dc->state.position;
    return TRUE;
}

BOOL WINAPI LineTo(HDC hdc, int x, int y) {
    // When the path takes the call, the macro returns from the function right here, so the pixel
    // code below and its update of the position don't run.
    LH_THROUGH_PATH(false, false, pb.lineTo(x, y));
    DrawContext d;
    if (!beginDraw(hdc, d))
        return FALSE;
    POINT from = d.dc->state.position;
    // The position moves before the tests for pen and pixels, so a null pen or a DC without pixels
    // still advances it.
    d.dc->state.position = {x, y};
    PenInfo pen = penInfo(d);
    if (pen.null || !d.target.bits)
        return TRUE;
    Stroker s(pen.style, pen.width, d.limit(pen.width + 2));
    s.line(d.map(from.x, from.y), d.map(x, y));
    s.cap(d.map(x, y));
    paintStroke(d, pen, s);
    return TRUE;
}

BOOL WINAPI Polyline(HDC hdc, const POINT* pts, int count) {
    // Arguments are checked before the path sees them. Bad ones skip this and reach the check
    // after beginDraw, so a bad DC is reported ahead of a bad parameter.
    if (pts && count >= 2)
        LH_THROUGH_PATH(false, false, pb.polyline(pts, static_cast<std::size_t>(count), false));
    DrawContext d;
    if (!beginDraw(hdc, d))
        return FALSE;
    if (!pts || count < 2) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    strokePolyline(d, mapPoints(d, pts, static_cast<std::size_t>(count)), false);
    return TRUE;
}

BOOL WINAPI PolylineTo(HDC hdc, const POINT* pts, DWORD count) {
    if (pts && count > 0)
        LH_THROUGH_PATH(false, false, [&] {
            // Stops at the first point the path refuses; the points added before it are not taken
            // back.
            for (DWORD i = 0; i < count; ++i)
                if (!pb.lineTo(pts[i].x, pts[i].y))
                    return false;
            return true;
        }());
    DrawContext d;
    if (!beginDraw(hdc, d))
        return FALSE;
    if (!pts || count == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The current position becomes the first point, so a count of 1 already makes a line. It has
    // to be read before the position is moved to the last point below.
    std::vector<POINT> all{d.map(d.dc->state.position.x, d.dc->state.position.y)};
    auto rest = mapPoints(d, pts, count);
    all.insert(all.end(), rest.begin(), rest.end());
    d.dc->state.position = pts[count - 1];
    strokePolyline(d, all, false);
    return TRUE;
}

BOOL WINAPI PolyBezier(HDC hdc, const POINT* pts, DWORD count) {
    // The first point stands alone and each segment adds three, so valid counts are 4, 7, 10 and
    // so on.
    if (pts && count >= 4 && (count - 1) % 3 == 0)
        LH_THROUGH_PATH(false, false, pb.polyBezier(pts, count));
    DrawContext d;
    if (!beginDraw(hdc, d))
        return FALSE;
    if (!pts || count < 4 || (count - 1) % 3 != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    strokePolyline(d, flattenBezier(mapPoints(d, pts, count)), false);
    return TRUE;
}

BOOL WINAPI PolyBezierTo(HDC hdc, const POINT* pts, DWORD count) {
    // Here the current position is the first point, so the count must be a multiple of three. The
    // list built below then holds 3n + 1 points, the form flattenBezier expects.
    if (pts && count >= 3 && count % 3 == 0)
        LH_THROUGH_PATH(false, false, [&] {
            for (DWORD i = 0; i < count; i += 3)
                if (!pb.bezierTo(pts + i))
                    return false;
            return true;
        }());
    DrawContext d;
    if (!beginDraw(hdc, d))
        return FALSE;
    if (!pts || count < 3 || count % 3 != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<POINT> all{d.map(d.dc->state.position.x, d.dc->state.position.y)};
    auto rest = mapPoints(d, pts, count);
    all.insert(all.end(), rest.begin(), rest.end());
    d.dc->state.position = pts[count - 1];
    strokePolyline(d, flattenBezier(all), false);
    return TRUE;
}

BOOL WINAPI PolyPolygon(HDC hdc, const POINT* pts, const INT* counts, int polygons) {
    if (pts && counts && polygons > 0) {
        // All counts are checked before the path is used, so a bad one in the middle doesn't leave
        // half of the polygons recorded.
        for (int i = 0; i < polygons; ++i)
            if (counts[i] < 2) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return FALSE;
            }
        LH_THROUGH_PATH(false, true, [&] {
            const POINT* p = pts;
            for (int i = 0; i < polygons; ++i) {
                if (!pb.polyline(p, static_cast<std::size_t>(counts[i]), true))
                    return false;
                p += counts[i];
            }
            return true;
        }());
    }
    DrawContext d;
    if (!beginDraw(hdc, d))
        return FALSE;
    if (!pts || !counts || polygons <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<std::vector<POINT>> polys;
    const POINT* p = pts;
    for (int i = 0; i < polygons; ++i) {
        if (counts[i] < 2) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        polys.push_back(mapPoints(d, p, static_cast<std::size_t>(counts[i])));
        p += counts[i];
    }
    if (!d.target.bits)
        return TRUE;
    RECT lim = d.limit(2);
    // The polygons are filled together, so the fill mode decides what happens where they overlap.
    // Each one is then outlined on its own, over the fill.
    fillRegion(d, polygonRegion(polys, d.dc->state.polyFillMode, &lim));
    for (const auto& poly : polys)
        strokePolyline(d, poly, true);
    return TRUE;
}

// Passes the single count by address, as a list of one; null points are left to PolyPolygon.
BOOL WINAPI Polygon(HDC hdc, const POINT* pts, int count) {
    if (count < 2) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    INT n = count;
    return PolyPolygon(hdc, pts, &n, 1);
}

BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom) {
    LH_THROUGH_PATH(true, true, pb.rectangle(left, top, right, bottom));
    DrawContext d;
    if (!beginDraw(hdc, d))
        return FALSE;
    if (!d.target.bits)
        return TRUE;
    RECT rc = normalisedTarget(d, left, top, right, bottom);
    PenInfo pen = penInfo(d);
    if (pen.null) {
        // Without a pen the filled area is one pixel smaller on the right and bottom.
        fillRegion(d, Region(rc.left, rc.top, rc.right - 1, rc.bottom - 1));
        return TRUE;
    }
    RECT outer, inner;
    frameBoxes(rc, pen, outer, inner);
    // The fill covers the inside of the frame and the outline below is the outer box minus that
    // same inside. No pixel is in both, so the ROP2 applies once to each.
    Region in(inner);
    fillRegion(d, in);
    if (pen.style >= PS_DASH && pen.style <= PS_DASHDOTDOT) {
        // Dashed pens can't use the frame region, which has no direction to count dashes along.
        // The outline is drawn as a closed line through the first and last pixel rows and columns
        // instead, hence the minus 1 on the right and bottom.
        std::vector<POINT> pts{{rc.left, rc.top}, {rc.right - 1, rc.top}, {rc.right - 1, rc.bottom - 1},
                               {rc.left, rc.bottom - 1}};
        strokePolyline(d, pts, true);
        return TRUE;
    }
    paintOutline(d, Region::subtracted(Region(outer), in), pen);
    return TRUE;
}

BOOL WINAPI RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height) {
    LH_THROUGH_PATH(true, true, pb.roundRect(left, top, right, bottom, width, height));
    DrawContext d;
    if (!beginDraw(hdc, d))
        return FALSE;
    if (!d.target.bits)
        return TRUE;
    RECT rc = normalisedTarget(d, left, top, right, bottom);
    // Corner sizes are lengths, so they are scaled without the DC's offset.
    int ew = d.dc->scaleX(width), eh = d.dc->scaleY(height);
    PenInfo pen = penInfo(d);
    RECT lim = d.limit(pen.width + 2);
    if (pen.null) {
        fillRegion(d, roundRectRegion(rc.left, rc.top, rc.right - 1, rc.bottom - 1, ew, eh, &lim));
        return TRUE;
    }
    RECT outer, inner;
    frameBoxes(rc, pen, outer, inner);
    Region o = roundRectRegion(outer.left, outer.top, outer.right, outer.bottom, ew, eh, &lim);
    Region i = roundRectRegion(inner.left, inner.top, inner.right, inner.bottom, ew - 2 * pen.width,
                               eh - 2 * pen.width, &lim);
    // Rounding may put a pixel of the inner shape outside the outer one. Cutting it off keeps the
    // fill from showing beyond the outline.
    i.intersect(o);
    fillRegion(d, i);
    paintOutline(d, Region::subtracted(o, i), pen);
    return TRUE;
}

BOOL WINAPI Ellipse(HDC hdc, int left, int top, int right, int bottom) {
    LH_THROUGH_PATH(true, true, pb.ellipse(left, top, right, bottom));
    DrawContext d;
    if (!beginDraw(hdc, d))
        return FALSE;
    if (!d.target.bits)
        return TRUE;
    RECT rc = normalisedTarget(d, left, top, right, bottom);
    PenInfo pen = penInfo(d);
    // The margin of pen width plus 2 around the drawable area keeps an outline whose centre lies
    // just outside from losing its visible part, while rows far away are not built.
    RECT lim = d.limit(pen.width + 2);
    if (pen.null) {
        fillRegion(d, ellipseRegion(rc.left, rc.top, rc.right - 1, rc.bottom - 1, &lim));
        return TRUE;
    }
    RECT outer, inner;
    frameBoxes(rc, pen, outer, inner);
    Region o = ellipseRegion(outer.left, outer.top, outer.right, outer.bottom, &lim);
    Region i = ellipseRegion(inner.left, inner.top, inner.right, inner.bottom, &lim);
    fillRegion(d, i);
    paintOutline(d, Region::subtracted(o, i), pen);
    return TRUE;
}

BOOL WINAPI Arc(HDC hdc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
    return arcShape(hdc, l, t, r, b, xs, ys, xe, ye, ArcKind::Arc);
}

BOOL WINAPI Pie(HDC hdc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
    return arcShape(hdc, l, t, r, b, xs, ys, xe, ye, ArcKind::Pie);
}

BOOL WINAPI Chord(HDC hdc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
    return arcShape(hdc, l, t, r, b, xs, ys, xe, ye, ArcKind::Chord);
}

int WINAPI FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
    return brushRect(hdc, rect, brush, [](const RECT& rc) { return Region(rc); });
}

int WINAPI FrameRect(HDC hdc, const RECT* rect, HBRUSH brush) {
    return brushRect(hdc, rect, brush, [](const RECT& rc) {
        // An empty or inverted rectangle frames nothing. Otherwise the frame is one target pixel
        // thick at any scale, because the shape is made after mapping.
        if (rc.left >= rc.right || rc.top >= rc.bottom)
            return Region();
        return Region::subtracted(Region(rc), Region(rc.left + 1, rc.top + 1, rc.right - 1, rc.bottom - 1));
    });
}

BOOL WINAPI InvertRect(HDC hdc, const RECT* rect) {
    DrawContext d;
    if (!beginDraw(hdc, d))
        return FALSE;
    if (!rect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!d.target.bits)
        return TRUE;
    BrushPaint none;
    patArea(d.target, Region(targetRect(d, *rect)), d.clip, none, 0x55);
    return TRUE;
}

BOOL WINAPI DrawFocusRect(HDC hdc, const RECT* rect) {
    DrawContext d;
    if (!beginDraw(hdc, d))
        return FALSE;
    if (!rect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!d.target.bits)
        return TRUE;
    RECT rc = targetRect(d, *rect);
    if (rc.left >= rc.right || rc.top >= rc.bottom)
        return TRUE;
    // Every other pixel of the frame inverted, so a second call erases it.
    Region frame = Region::subtracted(Region(rc), Region(rc.left + 1, rc.top + 1, rc.right - 1, rc.bottom - 1));
    // The loop below writes pixels directly and not through fillArea, so it must cut the frame to
    // the clip and to the target's size itself; otherwise it would write outside the bitmap.
    frame.intersect(d.clip);
    frame.intersect(Region(0, 0, d.target.width, d.target.height));
    // Inverting a value also sets the bits above the pixel's depth, so the mask cuts the result
    // back to what one pixel can hold.
    uint32_t mask = d.target.valueMask();
    for (const RECT& q : frame.rectangles())
        for (int y = q.top; y < q.bottom; ++y)
            for (int x = q.left; x < q.right; ++x)
                if (((x - rc.left) + (y - rc.top)) % 2 == 0)
                    d.target.set(x, y, ~d.target.get(x, y) & mask);
    return TRUE;
}

BOOL WINAPI DrawEdge(HDC hdc, LPRECT rect, UINT edge, UINT flags) {
    // The system colours are fetched before beginDraw locks the DC, for the same reason as in
    // brushRect.
    COLORREF highlight = sysColour(20, RGB(255, 255, 255)), light = sysColour(22, RGB(227, 227, 227)),
             shadow = sysColour(16, RGB(160, 160, 160)), dark = sysColour(21, RGB(105, 105, 105)),
             face = sysColour(15, RGB(240, 240, 240));
    DrawContext d;
    if (!beginDraw(hdc, d))
        return FALSE;
    if (!rect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    RECT rc = *rect;
    // Draws one ring of the edge on the sides named in flags. Bottom and right come last, so their
    // colour wins at the two corners they share with top and left.
    auto band = [&](COLORREF topLeft, COLORREF bottomRight) {
        if (!d.target.bits)
            return;
        RECT t = targetRect(d, rc);
        auto fill = [&](int l, int tp, int r, int b, COLORREF c) {
            fillArea(d.target, Region(l, tp, r, b), d.clip, solidPaint(d.target, c), R2_COPYPEN);
        };
        if (flags & BF_TOP)
            fill(t.left, t.top, t.right, t.top + 1, topLeft);
        if (flags & BF_LEFT)
            fill(t.left, t.top, t.left + 1, t.bottom, topLeft);
        if (flags & BF_BOTTOM)
            fill(t.left, t.bottom - 1, t.right, t.bottom, bottomRight);
        if (flags & BF_RIGHT)
            fill(t.right - 1, t.top, t.right, t.bottom, bottomRight);
    };
    // Moves in just the sides that were asked for, so the inner ring and the middle extend fully
    // to a side without an edge.
    auto shrink = [&]() {
        if (flags & BF_LEFT)
            ++rc.left;
        if (flags & BF_TOP)
            ++rc.top;
        if (flags & BF_RIGHT)
            --rc.right;
        if (flags & BF_BOTTOM)
            --rc.bottom;
    };
    UINT outerEdge = edge & (BDR_RAISEDOUTER | BDR_SUNKENOUTER), innerEdge = edge & (BDR_RAISEDINNER | BDR_SUNKENINNER);
    // The outer ring comes first and the inner one is drawn in the shrunken rectangle. A raised
    // edge with both rings on a box from 0 to 10 with all four sides leaves 2 to 8 for the middle.
    if (outerEdge) {
        band(outerEdge == BDR_RAISEDOUTER ? light : shadow, outerEdge == BDR_RAISEDOUTER ? dark : highlight);
        shrink();
    }
    if (innerEdge) {
        band(innerEdge == BDR_RAISEDINNER ? highlight : dark, innerEdge == BDR_RAISEDINNER ? shadow : light);
        shrink();
    }
    if ((flags & BF_MIDDLE) && d.target.bits)
        fillArea(d.target, Region(targetRect(d, rc)), d.clip, solidPaint(d.target, face), R2_COPYPEN);
    // Returns what is left inside the edges. The rectangle shrinks even on a DC without pixels, so
    // layout code gets the same answer there.
    if (flags & BF_ADJUST)
        *rect = rc;
    return TRUE;
}

}  // extern "C"
