// Metafile playback onto the layer's GDI: the metafile's DC state and the
// drawing calls, with coordinates taken to device pixels here.
#include "metafile_canvas_p.h"

#include "gdi_p.h"
#include "metafile_p.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace lh::win32 {

namespace {

// Draws metafile records on a target DC while keeping the metafile's own DC state in state_. The
// constructor saves the DC, resets it to plain device pixels and puts the destination's mapping
// into base_; the destructor restores it. Changes to the mapping rebuild full_, through which
// drawing calls take their logical coordinates. While a path is open, outline calls collect
// device-space figures in path_, which filling, stroking or clipping uses up after endPath.
// Outlines leaving guard_ are cut before they reach GDI, and pens are created for a drawing call
// and deleted after it.
constexpr double kPi = std::numbers::pi;
// Arcs and ellipses wider than this (device pixels) are drawn as polygons, which costs
// the same at any size; the GDI's own shapes scan their whole box.
constexpr int kMaxShapeSide = 4096;
// Largest font height and width drawn, in device pixels.
constexpr double kMaxTextSize = 2048;

// Keeps later conversions to LONG within range; infinities and NaN, which clamp cannot order
// usefully, become 0.
double clampCoord(double v) {
    if (!std::isfinite(v))
        return 0;
    return std::clamp(v, -kMaxMetafileCoordinate, kMaxMetafileCoordinate);
}

// Stands for an unset clip in region arithmetic. It reaches twice the coordinate limit, so clamped
// coordinates fall inside it.
Region everything() {
    int m = static_cast<int>(kMaxMetafileCoordinate) * 2;
    return Region(-m, -m, m, m);
}

RECT normalised(RECT r) {
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    return r;
}

}  // namespace

// Runs when the last shared pointer goes, be it in the object table, the current state, a saved
// state or the retired list. Stock brushes and GDI objects not owned here are left alone.
MetaObject::~MetaObject() {
    if (brush && !stock)
        DeleteObject(brush);
    if (gdi && ownsGdi)
        DeleteObject(gdi);
}

MetaCanvas::MetaCanvas(HDC hdc, const RECT& dest, const RectD& picture, PointD pxPerMm)
    : hdc_(hdc), pxPerMm_(pxPerMm) {
    POINT corners[2] = {{dest.left, dest.top}, {dest.right, dest.bottom}};
    // Uses the DC's own mapping, so it must come before the reset further down.
    LPtoDP(hdc, corners, 2);
    double pw = picture.right - picture.left, ph = picture.bottom - picture.top;
    // A picture from 0 to 65536 onto device 100 to 356 gives m11 256 / 65536 and dx 100. A picture
    // without width keeps scale 1 instead of dividing by zero.
    base_.m11 = pw != 0 ? (corners[1].x - corners[0].x) / pw : 1.0;
    base_.m22 = ph != 0 ? (corners[1].y - corners[0].y) / ph : 1.0;
    base_.dx = corners[0].x - picture.left * base_.m11;
    base_.dy = corners[0].y - picture.top * base_.m22;

    HRGN probe = CreateRectRgn(0, 0, 0, 0);
    // GetClipRgn returns 1 when the DC has a clip region; otherwise initialClip_ stays unset and
    // playback is not limited by it.
    if (probe && GetClipRgn(hdc, probe) == 1) {
        if (auto r = regionOf(probe))
            initialClip_ = *r;
    }
    if (probe)
        DeleteObject(probe);

    // Shapes are cut to a guard around the drawing area: what lies further out is never seen,
    // and pens are never wider than the area, so the cut edges stay out of sight.
    SIZE area{kMaxBitmapSide, kMaxBitmapSide};
    // Without a DC object the largest bitmap side stands in for the drawing area.
    if (auto dc = dcOf(hdc))
        area = dc->deviceSize();
    // An 800 by 600 area allows pens up to 1602 pixels, if the general limit is not lower, and
    // puts the guard 1610 pixels outside. The margin must stay larger than the pen, or cut edges
    // would show.
    maxPen_ = static_cast<int>(std::clamp<LONG>(2 * std::max(area.cx, area.cy) + 2, 1, kMaxMetafilePenWidth));
    int margin = maxPen_ + 8;
    guard_ = {-margin, -margin, area.cx + margin, area.cy + margin};

    // Must precede the changes below, so that RestoreDC undoes them as well.
    savedDC_ = SaveDC(hdc);
    // Drawing goes to device pixels: no world transform either (the base above holds the DC's
    // mapping of the destination's corners).
    if (auto dc = dcOf(hdc)) {
        // The lock covers the direct writes to the state and is released before the GDI calls that
        // follow.
        std::lock_guard<std::recursive_mutex> guard(dc->mutex);
        dc->state.world = XformD{};
        dc->state.graphicsMode = GM_COMPATIBLE;
        dc->state.hasBase = false;
    }
    SetMapMode(hdc, MM_TEXT);
    SetWindowOrgEx(hdc, 0, 0, nullptr);
    SetViewportOrgEx(hdc, 0, 0, nullptr);
    originalPen_ = GetCurrentObject(hdc, OBJ_PEN);
    originalBrush_ = GetCurrentObject(hdc, OBJ_BRUSH);
    originalFont_ = GetCurrentObject(hdc, OBJ_FONT);

    // Playback starts from the default DC state, whatever the target DC holds.
    auto pen = std::make_shared<MetaObject>();
    pen->kind = MetaObject::Kind::Pen;
    pen->gdi = GetStockObject(BLACK_PEN);
    state_.pen = pen;
    auto brush = std::make_shared<MetaObject>();
    brush->kind = MetaObject::Kind::Brush;
    brush->brush = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    brush->stock = true;
    state_.brush = brush;
    auto font = std::make_shared<MetaObject>();
    font->kind = MetaObject::Kind::Font;
    // The description is copied because text() scales it into a new font for each call and does
    // not use the handle.
    GetObjectA(GetStockObject(SYSTEM_FONT), sizeof(LOGFONTA), &font->font);
    font->gdi = GetStockObject(SYSTEM_FONT);
    state_.font = font;
    // Until here the defaults exist just in state_; these two calls bring the DC and full_ into
    // line with them.
    applyAttributes();
    updateTransform();
}

MetaCanvas::~MetaCanvas() {
    // The original objects are selected again first, so the DC lets go of playback objects even
    // when SaveDC failed and there is nothing to restore.
    SelectObject(hdc_, originalPen_);
    SelectObject(hdc_, originalBrush_);
    SelectObject(hdc_, originalFont_);
    if (savedDC_ > 0)
        RestoreDC(hdc_, savedDC_);
}

// ---- transforms ------------------------------------------------------------------------

void MetaCanvas::updateTransform() {
    // full_ is a cached product, so whatever changes the world, the mapping mode, an origin or an
    // extent has to call this afterwards.
    const State& s = state_;
    XformD page;
    double sx = 1, sy = 1;
    auto ratio = [](LONG v, LONG w) { return w != 0 ? static_cast<double>(v) / w : 1.0; };
    switch (s.mapMode) {
    case MM_ANISOTROPIC:
        sx = ratio(s.viewportExt.cx, s.windowExt.cx);
        sy = ratio(s.viewportExt.cy, s.windowExt.cy);
        break;
    case MM_ISOTROPIC: {
        double ax = ratio(s.viewportExt.cx, s.windowExt.cx), ay = ratio(s.viewportExt.cy, s.windowExt.cy);
        // Both axes take the smaller scale and keep their signs: 4 and -2 become 2 and -2.
        double m = std::min(std::fabs(ax), std::fabs(ay));
        sx = ax < 0 ? -m : m;
        sy = ay < 0 ? -m : m;
        break;
    }
    case MM_LOMETRIC:
        // The physical modes use the metafile's reference device, not the target DC; base_ then
        // fits the result to the destination.
        sx = pxPerMm_.x / 10, sy = -pxPerMm_.y / 10;
        break;
    case MM_HIMETRIC:
        sx = pxPerMm_.x / 100, sy = -pxPerMm_.y / 100;
        break;
    case MM_LOENGLISH:
        sx = pxPerMm_.x * 0.254, sy = -pxPerMm_.y * 0.254;
        break;
    case MM_HIENGLISH:
        sx = pxPerMm_.x * 0.0254, sy = -pxPerMm_.y * 0.0254;
        break;
    case MM_TWIPS:
        sx = pxPerMm_.x * 25.4 / 1440, sy = -pxPerMm_.y * 25.4 / 1440;
        break;
    default:
        break;
    }
    page.m11 = sx;
    page.m22 = sy;
    page.dx = s.viewportOrg.x - s.windowOrg.x * sx;
    page.dy = s.viewportOrg.y - s.windowOrg.y * sy;
    // World first, then page, then base: the metafile's own mapping ends in its device space, and
    // base_ takes that to the target.
    full_ = s.world.then(page).then(base_);
}

// Coordinates are clamped separately, so a point far outside may change direction but still
// converts to LONG.
PointD MetaCanvas::toDevice(double x, double y) const {
    return {clampCoord(x * full_.m11 + y * full_.m21 + full_.dx), clampCoord(x * full_.m12 + y * full_.m22 + full_.dy)};
}

// Halves go up for negative values too: 2.5 becomes 3 and -2.5 becomes -2, so shapes keep their
// spacing across zero.
POINT MetaCanvas::rounded(PointD p) {
    return {static_cast<LONG>(std::floor(p.x + 0.5)), static_cast<LONG>(std::floor(p.y + 0.5))};
}

POINT MetaCanvas::devicePoint(double x, double y) const { return rounded(toDevice(x, y)); }

std::vector<POINT> MetaCanvas::toDevice(const std::vector<POINT>& pts) const {
    std::vector<POINT> out;
    out.reserve(pts.size());
    for (const POINT& p : pts)
        out.push_back(devicePoint(p.x, p.y));
    return out;
}

// The square root of the area factor, one number for both axes: scales 2 and 8 give 4. Pen widths
// use it.
double MetaCanvas::deviceScale() const { return std::sqrt(std::fabs(full_.m11 * full_.m22 - full_.m12 * full_.m21)); }

// ---- state -----------------------------------------------------------------------------

void MetaCanvas::setMapMode(int mode) {
    if (mode < MM_TEXT || mode > MM_ANISOTROPIC)
        return;
    state_.mapMode = mode;
    updateTransform();
}
void MetaCanvas::setWindowOrg(int x, int y) {
    state_.windowOrg = {x, y};
    updateTransform();
}
void MetaCanvas::setWindowExt(int cx, int cy) {
    // A zero extent is ignored, as it would leave the axis without a usable scale.
    if (cx == 0 || cy == 0)
        return;
    state_.windowExt = {cx, cy};
    updateTransform();
}
void MetaCanvas::setViewportOrg(int x, int y) {
    state_.viewportOrg = {x, y};
    updateTransform();
}
void MetaCanvas::setViewportExt(int cx, int cy) {
    if (cx == 0 || cy == 0)
        return;
    state_.viewportExt = {cx, cy};
    updateTransform();
}
void MetaCanvas::offsetWindowOrg(int dx, int dy) {
    // Summed in 64 bits, since adding two ints near the limit would overflow.
    setWindowOrg(static_cast<int>(int64_t(state_.windowOrg.x) + dx), static_cast<int>(int64_t(state_.windowOrg.y) + dy));
}
void MetaCanvas::offsetViewportOrg(int dx, int dy) {
    setViewportOrg(static_cast<int>(int64_t(state_.viewportOrg.x) + dx),
                   static_cast<int>(int64_t(state_.viewportOrg.y) + dy));
}

namespace {
// Leaves out untouched on failure. A result of 0 is refused, as with 1 * 1 / 2, because an extent
// must not vanish.
bool scaled(LONG v, int num, int den, LONG& out) {
    if (den == 0)
        return false;
    int64_t r = int64_t(v) * num / den;
    if (r == 0 || r < INT32_MIN || r > INT32_MAX)
        return false;
    out = static_cast<LONG>(r);
    return true;
}
}  // namespace

void MetaCanvas::scaleWindowExt(int xNum, int xDen, int yNum, int yDen) {
    // Works on a copy, so if one axis cannot be scaled neither axis changes.
    SIZE e = state_.windowExt;
    if (scaled(e.cx, xNum, xDen, e.cx) && scaled(e.cy, yNum, yDen, e.cy))
        setWindowExt(e.cx, e.cy);
}
void MetaCanvas::scaleViewportExt(int xNum, int xDen, int yNum, int yDen) {
    SIZE e = state_.viewportExt;
    if (scaled(e.cx, xNum, xDen, e.cx) && scaled(e.cy, yNum, yDen, e.cy))
        setViewportExt(e.cx, e.cy);
}

void MetaCanvas::setWorld(const XformD& x) {
    state_.world = x;
    updateTransform();
}

// Mode 2 applies x before the present world and mode 3 after it; mode 1 ignores x and mode 4
// replaces the world. An unknown mode changes nothing and returns false.
bool MetaCanvas::modifyWorld(const XformD& x, int mode) {
    switch (mode) {
    case 1:
        state_.world = XformD{};
        break;
    case 2:
        state_.world = x.then(state_.world);
        break;
    case 3:
        state_.world = state_.world.then(x);
        break;
    case 4:
        state_.world = x;
        break;
    default:
        return false;
    }
    updateTransform();
    return true;
}

// Writes the attributes held in state_ to the DC, which the constructor and restore() need after
// replacing state_ wholesale. Pen, brush and font are absent because they are selected per drawing
// call.
void MetaCanvas::applyAttributes() {
    SetTextColor(hdc_, state_.textColour);
    SetBkColor(hdc_, state_.bkColour);
    SetBkMode(hdc_, state_.bkMode);
    SetROP2(hdc_, state_.rop2);
    SetPolyFillMode(hdc_, state_.fillMode);
    SetStretchBltMode(hdc_, state_.stretchMode);
    // Text goes to each record's own reference point: the current position is not used.
    SetTextAlign(hdc_, state_.textAlign & ~static_cast<UINT>(TA_UPDATECP));
}

void MetaCanvas::setTextColour(COLORREF c) {
    // The top byte of a COLORREF can select palette lookups, so just the RGB part is kept.
    state_.textColour = c & 0x00FFFFFF;
    SetTextColor(hdc_, state_.textColour);
}
void MetaCanvas::setBkColour(COLORREF c) {
    state_.bkColour = c & 0x00FFFFFF;
    SetBkColor(hdc_, state_.bkColour);
}
void MetaCanvas::setBkMode(int mode) {
    if (mode != TRANSPARENT && mode != OPAQUE)
        return;
    state_.bkMode = mode;
    SetBkMode(hdc_, mode);
}
void MetaCanvas::setRop2(int rop) {
    if (rop < R2_BLACK || rop > R2_WHITE)
        return;
    state_.rop2 = rop;
    SetROP2(hdc_, rop);
}
void MetaCanvas::setPolyFillMode(int mode) {
    if (mode != ALTERNATE && mode != WINDING)
        return;
    state_.fillMode = mode;
    SetPolyFillMode(hdc_, mode);
}
void MetaCanvas::setStretchMode(int mode) {
    if (mode < BLACKONWHITE || mode > HALFTONE)
        return;
    state_.stretchMode = mode;
    SetStretchBltMode(hdc_, mode);
}
void MetaCanvas::setTextAlign(UINT align) {
    // state_ keeps the flags as given, while the DC gets them without TA_UPDATECP.
    state_.textAlign = align;
    SetTextAlign(hdc_, align & ~static_cast<UINT>(TA_UPDATECP));
}
void MetaCanvas::setMiterLimit(float limit) { state_.miterLimit = limit; }

// 1 is counter-clockwise and 2 clockwise; other values leave the direction as it was.
void MetaCanvas::setArcDirection(int dir) {
    if (dir == 1 || dir == 2)
        state_.arcDirection = dir;
}

void MetaCanvas::save() {
    // At the limit nothing is pushed, which bounds the memory a metafile can claim with saves.
    if (saved_.size() < kMaxMetafileSaves)
        saved_.push_back(state_);
}

void MetaCanvas::restore(int relative) {
    std::size_t keep;
    if (relative < 0) {
        // Widened before negating, because the smallest int has no positive counterpart. With
        // three saved states, -1 gives keep 2, the newest.
        std::size_t back = static_cast<std::size_t>(-static_cast<int64_t>(relative));
        if (back > saved_.size())
            return;
        keep = saved_.size() - back;
    } else if (relative > 0) {
        if (static_cast<std::size_t>(relative) > saved_.size())
            return;
        // Positive numbers count from the oldest: 1 gives keep 0, so the first saved state returns
        // and the whole stack is dropped.
        keep = static_cast<std::size_t>(relative) - 1;
    } else {
        return;
    }
    // Copied before the resize, which destroys this entry and the newer ones.
    state_ = saved_[keep];
    saved_.resize(keep);
    // The DC still holds the attributes and clip of the state just left, so both are sent again
    // and full_ is rebuilt.
    applyAttributes();
    applyClip();
    updateTransform();
}

// ---- objects -------------------------------------------------------------------------------

void MetaCanvas::resizeObjects(std::size_t count) { objects_.resize(std::min(count, kMaxMetafileObjects)); }

bool MetaCanvas::hasObject(std::size_t index) const { return index < objects_.size() && objects_[index]; }

// The table does not grow here; resizeObjects must have made room. A replaced object lives on
// while a state still refers to it.
bool MetaCanvas::putObject(std::size_t index, std::shared_ptr<MetaObject> o) {
    if (index >= objects_.size())
        return false;
    objects_[index] = std::move(o);
    return true;
}

// Changes state_ and leaves the DC alone; the handle is selected when something is drawn.
bool MetaCanvas::selectObject(std::size_t index) {
    if (!hasObject(index))
        return false;
    auto& o = objects_[index];
    switch (o->kind) {
    case MetaObject::Kind::Pen:
        state_.pen = o;
        return true;
    case MetaObject::Kind::Brush:
        state_.brush = o;
        return true;
    case MetaObject::Kind::Font:
        state_.font = o;
        return true;
    case MetaObject::Kind::Other:
        return false;
    }
    return false;
}

bool MetaCanvas::selectStock(int stockIndex) {
    HGDIOBJ h = GetStockObject(stockIndex);
    if (!h)
        return false;
    auto o = std::make_shared<MetaObject>();
    switch (GetObjectType(h)) {
    case OBJ_PEN: {
        LOGPEN lp{};
        GetObjectA(h, sizeof lp, &lp);
        o->kind = MetaObject::Kind::Pen;
        // makePen builds pens from style and colour, so both are copied from the stock pen. The
        // null pen arrives here as PS_NULL, which penIsNull recognises.
        o->penStyle = static_cast<int>(lp.lopnStyle);
        o->colour = lp.lopnColor;
        o->gdi = h;
        state_.pen = o;
        return true;
    }
    case OBJ_BRUSH:
        o->kind = MetaObject::Kind::Brush;
        o->brush = static_cast<HBRUSH>(h);
        // Keeps the destructor of MetaObject from deleting a stock brush.
        o->stock = true;
        state_.brush = o;
        return true;
    case OBJ_FONT:
        o->kind = MetaObject::Kind::Font;
        GetObjectA(h, sizeof(LOGFONTA), &o->font);
        o->gdi = h;
        state_.font = o;
        return true;
    default:
        return false;
    }
}

bool MetaCanvas::deleteObject(std::size_t index) {
    if (!hasObject(index))
        return false;
    // A selected object stays usable until something else is selected: the state holds it too.
    constexpr std::size_t kRetiredObjects = 16;
    // The last 16 deleted objects are held as well; the oldest makes room when the list is full.
    if (retired_.size() >= kRetiredObjects)
        retired_.erase(retired_.begin());
    retired_.push_back(std::move(objects_[index]));
    objects_[index].reset();
    return true;
}

// ---- drawing helpers ------------------------------------------------------------------------

bool MetaCanvas::penIsNull() const { return !state_.pen || (state_.pen->penStyle & PS_STYLE_MASK) == PS_NULL; }

// Needs a pen in state_; withObjects makes sure of that through penIsNull before makePen gets
// here.
int MetaCanvas::devicePenWidth() const {
    const MetaObject& p = *state_.pen;
    if (p.penCosmetic || p.penWidth <= 0)
        return 1;
    double w = p.penWidth * deviceScale();
    if (!std::isfinite(w))
        return 1;
    // A width of 3 at scale 0.1 rounds to 0 and is raised to 1, so thin lines stay visible. The
    // upper limit is the one the guard's margin was computed from.
    return std::clamp(static_cast<int>(std::lround(w)), 1, maxPen_);
}

HPEN MetaCanvas::makePen() const {
    int style = state_.pen->penStyle & PS_STYLE_MASK;
    // Styles beyond PS_INSIDEFRAME are drawn solid.
    if (style > PS_INSIDEFRAME)
        style = PS_SOLID;
    // The caller owns the new pen and has to delete it.
    return CreatePen(style, devicePenWidth(), state_.pen->colour);
}

// Returns a borrowed handle, which callers must not delete; without a brush the null brush makes
// fills draw nothing.
HBRUSH MetaCanvas::currentBrush() const {
    if (state_.brush && state_.brush->brush)
        return state_.brush->brush;
    return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
}

// Runs fn with the current pen and brush selected, or with null objects for those not wanted, and
// then puts the previous ones back. If the pen cannot be created, the shape is drawn without an
// outline.
template <class Fn>
void MetaCanvas::withObjects(bool usePen, bool useBrush, Fn&& fn) {
    HPEN made = nullptr;
    HGDIOBJ pen = GetStockObject(NULL_PEN);
    if (usePen && !penIsNull()) {
        made = makePen();
        if (made)
            pen = made;
    }
    HGDIOBJ brush = useBrush ? currentBrush() : GetStockObject(NULL_BRUSH);
    HGDIOBJ oldPen = SelectObject(hdc_, pen);
    HGDIOBJ oldBrush = SelectObject(hdc_, brush);
    fn();
    // The old pen goes back before the new one is deleted, since GDI does not delete a pen that is
    // selected in a DC.
    SelectObject(hdc_, oldPen);
    SelectObject(hdc_, oldBrush);
    if (made)
        DeleteObject(made);
}

namespace {

// Sutherland-Hodgman against one edge of the guard: keep points with inside(p).
template <class Inside, class Cross>
std::vector<PointD> clipEdge(const std::vector<PointD>& in, Inside inside, Cross cross) {
    std::vector<PointD> out;
    for (std::size_t i = 0; i < in.size(); ++i) {
        // The index wraps, so the edge from the last point back to the first is clipped too.
        PointD a = in[i], b = in[(i + 1) % in.size()];
        bool ia = inside(a), ib = inside(b);
        if (ia)
            out.push_back(a);
        // A crossing is added when the ends lie on different sides, so the divisor in crossX and
        // crossY is not zero.
        if (ia != ib)
            out.push_back(cross(a, b));
    }
    return out;
}

PointD crossX(PointD a, PointD b, double x) { return {x, a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x)}; }
PointD crossY(PointD a, PointD b, double y) { return {a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y), y}; }

// Points on the border count as inside, unlike the usual half-open reading of a RECT.
bool inside(const RECT& g, POINT p) { return p.x >= g.left && p.x <= g.right && p.y >= g.top && p.y <= g.bottom; }

}  // namespace

// Two opposite corners are enough: the guard is a rectangle, so whatever they span lies inside it
// as well, even if r is flipped.
bool MetaCanvas::insideGuard(const RECT& r) const {
    return inside(guard_, {r.left, r.top}) && inside(guard_, {r.right, r.bottom});
}

// A ring cut to the guard rectangle: the same fill inside it, new edges only along the guard,
// which lies further outside the drawing area than any pen reaches.
std::vector<POINT> MetaCanvas::clipRing(const std::vector<POINT>& ring) const {
    bool all = true;
    for (const POINT& p : ring)
        all = all && inside(guard_, p);
    // The usual case: nothing reaches the guard and the ring goes through unchanged.
    if (all)
        return ring;
    std::vector<PointD> r;
    for (const POINT& p : ring)
        r.push_back({double(p.x), double(p.y)});
    const double l = guard_.left, t = guard_.top, rt = guard_.right, b = guard_.bottom;
    // The four edges are cut one after another, each on the result of the one before. Points stay
    // in doubles until the end, so rounding does not add up. A ring wholly outside ends up empty.
    r = clipEdge(r, [&](PointD p) { return p.x >= l; }, [&](PointD a, PointD c) { return crossX(a, c, l); });
    r = clipEdge(r, [&](PointD p) { return p.x <= rt; }, [&](PointD a, PointD c) { return crossX(a, c, rt); });
    r = clipEdge(r, [&](PointD p) { return p.y >= t; }, [&](PointD a, PointD c) { return crossY(a, c, t); });
    r = clipEdge(r, [&](PointD p) { return p.y <= b; }, [&](PointD a, PointD c) { return crossY(a, c, b); });
    std::vector<POINT> out;
    for (PointD p : r)
        out.push_back(rounded(p));
    return out;
}

// A polyline cut to the guard rectangle, as the pieces that lie inside it (Liang-Barsky per segment).
std::vector<std::vector<POINT>> MetaCanvas::clipPolyline(const std::vector<POINT>& pts) const {
    std::vector<std::vector<POINT>> pieces;
    bool all = true;
    for (const POINT& p : pts)
        all = all && inside(guard_, p);
    if (all) {
        pieces.push_back(pts);
        return pieces;
    }
    std::vector<POINT> cur;
    for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
        double x0 = pts[i].x, y0 = pts[i].y, dx = double(pts[i + 1].x) - x0, dy = double(pts[i + 1].y) - y0;
        // The visible part of the segment runs from t0 to t1, as fractions of its length.
        double t0 = 0, t1 = 1;
        bool visible = true;
        // A negative p means the segment enters across this edge and raises t0; a positive p means
        // it leaves and lowers t1. From x -30 to 10 with the guard's left at -10, p is -40 and q
        // is -20, so t0 becomes 0.5 and the segment starts at -10.
        auto edge = [&](double p, double q) {
            // Parallel to the edge: the segment is visible when it lies on the inner side, and
            // dividing by p is avoided.
            if (p == 0) {
                visible = visible && q >= 0;
                return;
            }
            double r = q / p;
            if (p < 0)
                t0 = std::max(t0, r);
            else
                t1 = std::min(t1, r);
        };
        edge(-dx, x0 - guard_.left);
        edge(dx, guard_.right - x0);
        edge(-dy, y0 - guard_.top);
        edge(dy, guard_.bottom - y0);
        // A segment wholly outside ends the piece collected so far.
        if (!visible || t0 > t1) {
            if (cur.size() >= 2)
                pieces.push_back(cur);
            cur.clear();
            continue;
        }
        POINT a = rounded({x0 + t0 * dx, y0 + t0 * dy}), b = rounded({x0 + t1 * dx, y0 + t1 * dy});
        // t0 above 0 means the line comes in from outside here, so a new piece starts at the entry
        // point instead of being joined to the last one.
        if (cur.empty() || t0 > 0) {
            if (cur.size() >= 2)
                pieces.push_back(cur);
            cur = {a};
        }
        cur.push_back(b);
        // The line leaves the guard within this segment, so the piece ends at the exit point.
        if (t1 < 1) {
            pieces.push_back(cur);
            cur.clear();
        }
    }
    if (cur.size() >= 2)
        pieces.push_back(cur);
    return pieces;
}

void MetaCanvas::drawDevicePolygon(const std::vector<std::vector<POINT>>& polys, bool usePen, bool useBrush) {
    std::vector<POINT> pts;
    std::vector<INT> counts;
    for (const auto& p : polys) {
        if (p.size() < 2)
            continue;
        std::vector<POINT> c = clipRing(p);
        // Rings can shrink to nothing when cut, and Polygon needs at least two points.
        if (c.size() < 2)
            continue;
        pts.insert(pts.end(), c.begin(), c.end());
        counts.push_back(static_cast<INT>(c.size()));
    }
    if (counts.empty())
        return;
    // The rings go out in a single call, so the fill mode decides between them and an inner ring
    // can become a hole.
    withObjects(usePen, useBrush, [&] {
        if (counts.size() == 1)
            Polygon(hdc_, pts.data(), counts[0]);
        else
            PolyPolygon(hdc_, pts.data(), counts.data(), static_cast<int>(counts.size()));
    });
}

void MetaCanvas::drawDevicePolyline(const std::vector<POINT>& pts) {
    if (pts.size() < 2 || penIsNull())
        return;
    std::vector<std::vector<POINT>> pieces = clipPolyline(pts);
    if (pieces.empty())
        return;
    // The pieces are drawn apart, so no line appears along the guard between an exit and the next
    // entry.
    withObjects(true, false, [&] {
        for (const auto& piece : pieces)
            Polyline(hdc_, piece.data(), static_cast<int>(piece.size()));
    });
}

std::vector<PointD> MetaCanvas::flattenBezier(PointD p0, PointD p1, PointD p2, PointD p3) {
    double len = std::hypot(p1.x - p0.x, p1.y - p0.y) + std::hypot(p2.x - p1.x, p2.y - p1.y) +
                 std::hypot(p3.x - p2.x, p3.y - p2.y);
    // One step per four pixels of control polygon: a length of 100 gives 25 steps, held between 4
    // and 256.
    int n = std::clamp(static_cast<int>(len / 4), 4, 256);
    std::vector<PointD> out;
    out.reserve(static_cast<std::size_t>(n));
    // Starts at 1, so p0 is left out and the caller supplies it; the last step has t 1 and lands
    // on p3.
    for (int i = 1; i <= n; ++i) {
        double t = static_cast<double>(i) / n, u = 1 - t;
        double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
        out.push_back({a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y});
    }
    return out;
}

// Points along the ellipse inscribed in `box` (logical), counter-clockwise as seen with y down,
// from the radial through `start` to the radial through `end`, taken to device coordinates.
std::vector<PointD> MetaCanvas::arcPoints(RECT box, POINT start, POINT end, bool full) const {
    // A clockwise arc covers the same points as the counter-clockwise one with its ends exchanged,
    // so one direction is enough below.
    if (state_.arcDirection == 2)
        std::swap(start, end);
    double cx = (double(box.left) + box.right) / 2, cy = (double(box.top) + box.bottom) / 2;
    double rx = std::fabs(double(box.right) - box.left) / 2, ry = std::fabs(double(box.bottom) - box.top) / 2;
    // Scaling by the radii turns the radial's direction into the ellipse's parameter angle. With
    // rx 2 and ry 1, a radial one right and one up gives atan2(2, 1); that point is about (0.89,
    // 0.89), on the same radial. A zero radius counts as 1 to keep the angle defined.
    double a0 = std::atan2(-(start.y - cy) * (rx == 0 ? 1 : rx), (start.x - cx) * (ry == 0 ? 1 : ry));
    double a1 = std::atan2(-(end.y - cy) * (rx == 0 ? 1 : rx), (end.x - cx) * (ry == 0 ? 1 : ry));
    double sweep = full ? 2 * kPi : a1 - a0;
    // Makes the sweep positive; equal start and end angles therefore give the whole ellipse.
    if (!full && sweep <= 0)
        sweep += 2 * kPi;
    PointD c = toDevice(cx, cy), e = toDevice(cx + rx, cy), f = toDevice(cx, cy + ry);
    double devRadius = std::max(std::hypot(e.x - c.x, e.y - c.y), std::hypot(f.x - c.x, f.y - c.y));
    // Steps of about two pixels along the larger device radius: a full circle of radius 100 gets
    // 314, within limits of 8 and 720.
    int n = std::clamp(static_cast<int>(devRadius * sweep / 2), 8, 720);
    std::vector<PointD> out;
    out.reserve(static_cast<std::size_t>(n) + 1);
    for (int i = 0; i <= n; ++i) {
        double t = a0 + sweep * i / n;
        out.push_back(toDevice(cx + rx * std::cos(t), cy - ry * std::sin(t)));
    }
    return out;
}

std::vector<PointD> MetaCanvas::ellipsePoints(RECT box) const {
    // Starts at the middle of the right side. The end point has no effect on a full ellipse.
    POINT p{box.right, static_cast<LONG>((int64_t(box.top) + box.bottom) / 2)};
    return arcPoints(box, p, p, true);
}

void MetaCanvas::addFigurePoints(const std::vector<PointD>& pts, bool closed) {
    if (pts.empty())
        return;
    // Starts a figure of its own with an empty curve list. If it is not closed, later path lines
    // continue it.
    path_.push_back({pts, closed, {}});
    pathFigureOpen_ = !closed;
}

void MetaCanvas::pathLineTo(PointD p) {
    // With no open figure a new one begins at the current position, so callers must update
    // state_.position after this call, not before it.
    if (!pathFigureOpen_ || path_.empty()) {
        path_.push_back({{toDevice(state_.position.x, state_.position.y)}, false, {}});
        pathFigureOpen_ = true;
    }
    path_.back().pts.push_back(p);
}

namespace {
std::vector<POINT> roundedAll(const std::vector<PointD>& pts) {
    std::vector<POINT> out;
    out.reserve(pts.size());
    for (const PointD& p : pts)
        out.push_back({static_cast<LONG>(std::floor(p.x + 0.5)), static_cast<LONG>(std::floor(p.y + 0.5))});
    return out;
}
}  // namespace

// ---- drawing -----------------------------------------------------------------------------------

void MetaCanvas::moveTo(int x, int y) {
    state_.position = {x, y};
    // Just ends the running figure. The next line starts a new one, so a move without lines leaves
    // no figure behind.
    if (pathOpen_)
        pathFigureOpen_ = false;
}

void MetaCanvas::lineTo(int x, int y) {
    if (pathOpen_) {
        pathLineTo(toDevice(x, y));
    } else {
        drawDevicePolyline({devicePoint(state_.position.x, state_.position.y), devicePoint(x, y)});
    }
    // Set last, since both branches draw from the old position.
    state_.position = {x, y};
}

void MetaCanvas::polyline(const std::vector<POINT>& pts) {
    if (pts.empty())
        return;
    if (pathOpen_) {
        // Within a path the points go through moveTo and lineTo and so move the current position;
        // the direct drawing below leaves it unchanged.
        moveTo(pts[0].x, pts[0].y);
        for (std::size_t i = 1; i < pts.size(); ++i)
            lineTo(pts[i].x, pts[i].y);
        return;
    }
    drawDevicePolyline(toDevice(pts));
}

void MetaCanvas::polylineTo(const std::vector<POINT>& pts) {
    if (pts.empty())
        return;
    if (pathOpen_) {
        for (const POINT& p : pts)
            lineTo(p.x, p.y);
        return;
    }
    // The line starts at the current position, which moves to the last point after drawing.
    std::vector<POINT> all{devicePoint(state_.position.x, state_.position.y)};
    for (const POINT& p : pts)
        all.push_back(devicePoint(p.x, p.y));
    drawDevicePolyline(all);
    state_.position = pts.back();
}

void MetaCanvas::polygon(const std::vector<POINT>& pts) { polyPolygon(pts, {static_cast<int>(pts.size())}); }

void MetaCanvas::polyPolygon(const std::vector<POINT>& pts, const std::vector<int>& counts) {
    std::vector<std::vector<POINT>> polys;
    std::size_t at = 0;
    for (int c : counts) {
        // at stays within the points, so the subtraction cannot wrap. Outside a path a bad count
        // draws nothing at all; within one, the rings added before it remain.
        if (c < 0 || static_cast<std::size_t>(c) > pts.size() - at)
            return;
        std::vector<POINT> one(pts.begin() + static_cast<std::ptrdiff_t>(at),
                               pts.begin() + static_cast<std::ptrdiff_t>(at + static_cast<std::size_t>(c)));
        at += static_cast<std::size_t>(c);
        polys.push_back(toDevice(one));
        if (pathOpen_) {
            std::vector<PointD> d;
            for (const POINT& p : one)
                d.push_back(toDevice(p.x, p.y));
            addFigurePoints(d, true);
        }
    }
    if (!pathOpen_)
        drawDevicePolygon(polys, true, true);
}

void MetaCanvas::polyPolyline(const std::vector<POINT>& pts, const std::vector<int>& counts) {
    std::size_t at = 0;
    for (int c : counts) {
        // Runs before a bad count have already been drawn or added by then.
        if (c < 0 || static_cast<std::size_t>(c) > pts.size() - at)
            return;
        polyline(std::vector<POINT>(pts.begin() + static_cast<std::ptrdiff_t>(at),
                                    pts.begin() + static_cast<std::ptrdiff_t>(at + static_cast<std::size_t>(c))));
        at += static_cast<std::size_t>(c);
    }
}

void MetaCanvas::polyBezier(const std::vector<POINT>& pts) {
    // One starting point plus three for each curve.
    if (pts.size() < 4 || (pts.size() - 1) % 3 != 0)
        return;
    if (pathOpen_) {
        moveTo(pts[0].x, pts[0].y);
        polyBezierTo(std::vector<POINT>(pts.begin() + 1, pts.end()));
        return;
    }
    if (penIsNull())
        return;
    drawDeviceBezier(toDevice(pts));
}

void MetaCanvas::polyBezierTo(const std::vector<POINT>& pts) {
    if (pts.empty() || pts.size() % 3 != 0)
        return;
    if (pathOpen_) {
        // Each round starts from state_.position, which the end of the loop moves to this curve's
        // end.
        for (std::size_t i = 0; i + 2 < pts.size(); i += 3) {
            PointD p0 = toDevice(state_.position.x, state_.position.y);
            PointD c1 = toDevice(pts[i].x, pts[i].y), c2 = toDevice(pts[i + 1].x, pts[i + 1].y),
                   end = toDevice(pts[i + 2].x, pts[i + 2].y);
            std::size_t first = 0;
            bool started = false;
            for (PointD p : flattenBezier(p0, c1, c2, end)) {
                pathLineTo(p);
                if (!started) {
                    // Read after pathLineTo, which may just have begun a figure with the starting
                    // point at index 0; the first curve point is then index 1.
                    first = path_.back().pts.size() - 1;
                    started = true;
                }
            }
            // Records which flattened points belong to the curve, together with its exact control
            // points.
            if (started)
                path_.back().curves.push_back({first, path_.back().pts.size() - 1, c1, c2, end});
            state_.position = pts[i + 2];
        }
        return;
    }
    std::vector<POINT> all{state_.position};
    all.insert(all.end(), pts.begin(), pts.end());
    // The position moves even when a null pen means nothing is drawn.
    state_.position = pts.back();
    if (penIsNull())
        return;
    drawDeviceBezier(toDevice(all));
}

void MetaCanvas::drawDeviceBezier(const std::vector<POINT>& d) {
    bool all = true;
    // A curve lies within the hull of its control points, so if those are inside the guard the
    // curve is as well.
    for (const POINT& p : d)
        all = all && insideGuard({p.x, p.y, p.x, p.y});
    if (all) {
        withObjects(true, false, [&] { PolyBezier(hdc_, d.data(), static_cast<DWORD>(d.size())); });
        return;
    }
    auto pd = [](POINT p) { return PointD{double(p.x), double(p.y)}; };
    // flattenBezier leaves out its first point, so the line is started with it; later curves begin
    // where the one before ended.
    std::vector<POINT> line{d[0]};
    for (std::size_t i = 0; i + 3 < d.size(); i += 3)
        for (PointD p : flattenBezier(pd(d[i]), pd(d[i + 1]), pd(d[i + 2]), pd(d[i + 3])))
            line.push_back(rounded(p));
    drawDevicePolyline(line);
}

void MetaCanvas::rectangle(RECT r) {
    std::vector<POINT> corners{{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}};
    // A rotated or sheared rectangle is no longer one to GDI, and a path needs its points, so both
    // go through polygon().
    if (pathOpen_ || !full_.axisAligned()) {
        polygon(corners);
        return;
    }
    POINT a = devicePoint(r.left, r.top), b = devicePoint(r.right, r.bottom);
    // A negative scale, such as y pointing up, exchanges the corners, so they are put in order
    // again.
    RECT d = normalised({a.x, a.y, b.x, b.y});
    if (!insideGuard(d)) {
        drawDevicePolygon({{{d.left, d.top}, {d.right, d.top}, {d.right, d.bottom}, {d.left, d.bottom}}}, true, true);
        return;
    }
    withObjects(true, true, [&] { Rectangle(hdc_, d.left, d.top, d.right, d.bottom); });
}

void MetaCanvas::roundRect(RECT r, int w, int h) {
    POINT a0 = devicePoint(r.left, r.top), b0 = devicePoint(r.right, r.bottom);
    if (pathOpen_ || !full_.axisAligned() || !insideGuard(normalised({a0.x, a0.y, b0.x, b0.y}))) {
        // Corners as quarter ellipses, taken to device coordinates point by point.
        RECT n = normalised(r);
        // A corner ellipse is no larger than the rectangle: a w of 300 on a side of 100 counts as
        // 100.
        double cw = std::min(std::fabs(double(w)), double(n.right) - n.left),
               ch = std::min(std::fabs(double(h)), double(n.bottom) - n.top);
        std::vector<PointD> pts;
        // Corner ellipse centres in counter-clockwise order from the top right, with the angle at
        // which each quarter starts. Joining one quarter to the next yields the straight sides.
        struct Corner {
            double cx, cy, a0;
        } corners[4] = {{n.right - cw / 2.0, n.top + ch / 2.0, 0},
                        {n.left + cw / 2.0, n.top + ch / 2.0, kPi / 2},
                        {n.left + cw / 2.0, n.bottom - ch / 2.0, kPi},
                        {n.right - cw / 2.0, n.bottom - ch / 2.0, 3 * kPi / 2}};
        for (const Corner& c : corners)
            for (int i = 0; i <= 8; ++i) {
                double t = c.a0 + (kPi / 2) * i / 8;
                pts.push_back(toDevice(c.cx + cw / 2.0 * std::cos(t), c.cy - ch / 2.0 * std::sin(t)));
            }
        if (pathOpen_)
            addFigurePoints(pts, true);
        else
            drawDevicePolygon({roundedAll(pts)}, true, true);
        return;
    }
    POINT a = devicePoint(r.left, r.top), b = devicePoint(r.right, r.bottom);
    RECT d = normalised({a.x, a.y, b.x, b.y});
    // The transform is axis-aligned here, so the corner sizes need just the two diagonal scales,
    // without signs.
    int dw = static_cast<int>(std::lround(std::min(std::fabs(w * full_.m11), kMaxMetafileCoordinate))),
        dh = static_cast<int>(std::lround(std::min(std::fabs(h * full_.m22), kMaxMetafileCoordinate)));
    withObjects(true, true, [&] { RoundRect(hdc_, d.left, d.top, d.right, d.bottom, dw, dh); });
}

void MetaCanvas::ellipse(RECT r) {
    POINT a = devicePoint(r.left, r.top), b = devicePoint(r.right, r.bottom);
    RECT d = normalised({a.x, a.y, b.x, b.y});
    bool small = d.right - d.left <= kMaxShapeSide && d.bottom - d.top <= kMaxShapeSide && insideGuard(d);
    if (pathOpen_ || !full_.axisAligned() || !small) {
        std::vector<PointD> pts = ellipsePoints(r);
        if (pathOpen_)
            addFigurePoints(pts, true);
        else
            drawDevicePolygon({roundedAll(pts)}, true, true);
        return;
    }
    withObjects(true, true, [&] { Ellipse(hdc_, d.left, d.top, d.right, d.bottom); });
}

void MetaCanvas::arc(ArcKind kind, RECT box, POINT start, POINT end) {
    POINT a = devicePoint(box.left, box.top), b = devicePoint(box.right, box.bottom);
    RECT d = normalised({a.x, a.y, b.x, b.y});
    bool small = d.right - d.left <= kMaxShapeSide && d.bottom - d.top <= kMaxShapeSide && insideGuard(d);
    if (pathOpen_ || !full_.axisAligned() || !small) {
        std::vector<PointD> pts = arcPoints(box, start, end, false);
        if (kind == ArcKind::Pie) {
            double cx = (double(box.left) + box.right) / 2, cy = (double(box.top) + box.bottom) / 2;
            // With the centre as first point, closing the ring draws both radii; a chord closes
            // straight between the arc's ends.
            pts.insert(pts.begin(), toDevice(cx, cy));
        }
        if (pathOpen_) {
            if (kind == ArcKind::Arc) {
                pathFigureOpen_ = false;
                // Left open, so lines added next continue from the last arc point.
                addFigurePoints(pts, false);
            } else {
                addFigurePoints(pts, true);
            }
        } else if (kind == ArcKind::Arc) {
            drawDevicePolyline(roundedAll(pts));
        } else {
            drawDevicePolygon({roundedAll(pts)}, true, true);
        }
        return;
    }
    POINT s = devicePoint(start.x, start.y), e = devicePoint(end.x, end.y);
    // GDI draws counter-clockwise on the device: a clockwise arc, or a mirroring transform, swaps the ends.
    bool mirrored = (full_.m11 < 0) != (full_.m22 < 0);
    // A clockwise arc under a mirroring transform needs no exchange, as the two reversals cancel
    // out.
    if ((state_.arcDirection == 2) != mirrored)
        std::swap(s, e);
    withObjects(true, kind != ArcKind::Arc, [&] {
        switch (kind) {
        case ArcKind::Arc:
            Arc(hdc_, d.left, d.top, d.right, d.bottom, s.x, s.y, e.x, e.y);
            break;
        case ArcKind::Chord:
            Chord(hdc_, d.left, d.top, d.right, d.bottom, s.x, s.y, e.x, e.y);
            break;
        case ArcKind::Pie:
            Pie(hdc_, d.left, d.top, d.right, d.bottom, s.x, s.y, e.x, e.y);
            break;
        }
    });
}

void MetaCanvas::arcTo(RECT box, POINT start, POINT end) {
    std::vector<PointD> pts = arcPoints(box, start, end, false);
    if (pts.empty())
        return;
    if (pathOpen_) {
        for (PointD p : pts)
            pathLineTo(p);
    } else {
        // A line joins the current position to the arc's first point.
        std::vector<POINT> all{devicePoint(state_.position.x, state_.position.y)};
        std::vector<POINT> arcPts = roundedAll(pts);
        all.insert(all.end(), arcPts.begin(), arcPts.end());
        drawDevicePolyline(all);
    }
    // The new position is the arc's end, in logical units.
    double cx = (double(box.left) + box.right) / 2, cy = (double(box.top) + box.bottom) / 2;
    double rx = std::fabs(double(box.right) - box.left) / 2, ry = std::fabs(double(box.bottom) - box.top) / 2;
    POINT endPoint = state_.arcDirection == 2 ? start : end;
    // The given point just sets a direction, so it is projected onto the ellipse with the same
    // angle formula as in arcPoints.
    double t = std::atan2(-(endPoint.y - cy) * (rx == 0 ? 1 : rx), (endPoint.x - cx) * (ry == 0 ? 1 : ry));
    state_.position = {static_cast<LONG>(std::lround(cx + rx * std::cos(t))),
                       static_cast<LONG>(std::lround(cy - ry * std::sin(t)))};
}

void MetaCanvas::angleArc(int x, int y, double radius, double startDeg, double sweepDeg) {
    if (!std::isfinite(radius) || !std::isfinite(startDeg) || !std::isfinite(sweepDeg))
        return;
    radius = std::clamp(radius, 0.0, kMaxMetafileCoordinate);
    // At most ten turns either way; the sign is kept and a negative sweep runs clockwise.
    sweepDeg = std::clamp(sweepDeg, -3600.0, 3600.0);
    double a0 = startDeg * kPi / 180, sweep = sweepDeg * kPi / 180;
    PointD c = toDevice(x, y), e = toDevice(x + radius, y);
    // A radius of 50 pixels over 90 degrees gives 39 steps of about two pixels.
    int n = std::clamp(static_cast<int>(std::hypot(e.x - c.x, e.y - c.y) * std::fabs(sweep) / 2), 8, 720);
    std::vector<PointD> pts;
    for (int i = 0; i <= n; ++i) {
        double t = a0 + sweep * i / n;
        pts.push_back(toDevice(x + radius * std::cos(t), y - radius * std::sin(t)));
    }
    if (pathOpen_) {
        for (PointD p : pts)
            pathLineTo(p);
    } else {
        std::vector<POINT> all{devicePoint(state_.position.x, state_.position.y)};
        std::vector<POINT> arcPts = roundedAll(pts);
        all.insert(all.end(), arcPts.begin(), arcPts.end());
        drawDevicePolyline(all);
    }
    // The position ends where the clamped sweep ends, in logical units.
    double t = a0 + sweep;
    state_.position = {static_cast<LONG>(std::lround(x + radius * std::cos(t))),
                       static_cast<LONG>(std::lround(y - radius * std::sin(t)))};
}

void MetaCanvas::setPixel(int x, int y, COLORREF c) {
    // Paths collect outlines; pixels, text and bitmaps are skipped while one is open.
    if (pathOpen_)
        return;
    POINT p = devicePoint(x, y);
    SetPixelV(hdc_, p.x, p.y, c & 0x00FFFFFF);
}

void MetaCanvas::text(int x, int y, UINT options, const RECT* rect, const std::u16string& s,
                      const std::vector<int>* dx) {
    if (pathOpen_ || !state_.font)
        return;
    LOGFONTA lf = state_.font->font;
    // The lengths of the transformed unit vectors, so a rotation does not shrink the text.
    double sx = std::hypot(full_.m11, full_.m12), sy = std::hypot(full_.m21, full_.m22);
    auto scale = [](LONG v, double f) {
        if (v == 0)
            return LONG(0);
        double r = std::clamp(v * f, -kMaxTextSize, kMaxTextSize);
        LONG n = static_cast<LONG>(std::lround(r));
        // A height of 12 at 0.01 would round to 0, which asks GDI for a default size, so it
        // becomes 1. The sign is kept because a negative height has its own meaning.
        return n != 0 ? n : (v < 0 ? LONG(-1) : LONG(1));
    };
    lf.lfHeight = scale(lf.lfHeight, sy);
    lf.lfWidth = scale(lf.lfWidth, sx);
    // A rotating transform turns the text with it (tenths of a degree, counter-clockwise on screen).
    double turn = std::atan2(-full_.m12, full_.m11) * 1800 / kPi;
    // The turn is in tenths of a degree; below this it is rounding noise.
    if (std::fabs(turn) > 0.05) {
        lf.lfEscapement = static_cast<LONG>(std::lround(lf.lfEscapement + turn)) % 3600;
        lf.lfOrientation = static_cast<LONG>(std::lround(lf.lfOrientation + turn)) % 3600;
    }
    HFONT font = CreateFontIndirectA(&lf);
    if (!font)
        return;
    POINT p = devicePoint(x, y);
    RECT r{};
    if (rect) {
        POINT a = devicePoint(rect->left, rect->top), b = devicePoint(rect->right, rect->bottom);
        r = normalised({a.x, a.y, b.x, b.y});
    }
    std::vector<INT> ddx;
    // Spacing applies when there is one advance per character; otherwise the font's own advances
    // are used.
    if (dx && dx->size() == s.size()) {
        // The running total is rounded, not the single advances, so errors do not add up. Advances
        // 3, 3, 3 at scale 0.5 reach 2, 3 and 5, giving 2, 1, 2 and a sum of 5 instead of 6.
        double sum = 0;
        long prev = 0;
        for (int v : *dx) {
            sum += v;
            long now = std::lround(std::clamp(sum * sx, -kMaxMetafileCoordinate, kMaxMetafileCoordinate));
            ddx.push_back(static_cast<INT>(now - prev));
            prev = now;
        }
    }
    HGDIOBJ old = SelectObject(hdc_, font);
    ExtTextOutW(hdc_, p.x, p.y, options & (ETO_OPAQUE | ETO_CLIPPED), rect ? &r : nullptr, s.data(),
                static_cast<UINT>(s.size()), ddx.empty() ? nullptr : ddx.data());
    // The font must be out of the DC before it is deleted.
    SelectObject(hdc_, old);
    DeleteObject(font);
}

void MetaCanvas::stretchDib(int x, int y, int w, int h, int xSrc, int ySrc, int wSrc, int hSrc,
                            const BITMAPINFO* info, const void* bits, UINT usage, DWORD rop) {
    // A source rectangle far outside any bitmap shows nothing; keeping it out also keeps
    // the blit's own arithmetic within range.
    auto far = [](int v) { return v < -2 * kMaxBitmapSide || v > 2 * kMaxBitmapSide; };
    if (pathOpen_ || far(xSrc) || far(ySrc) || far(wSrc) || far(hSrc))
        return;
    // The far corner is added in doubles, since x + w could overflow an int.
    POINT a = devicePoint(x, y), b = devicePoint(double(x) + w, double(y) + h);
    withObjects(false, true, [&] {
        // Width and height keep their signs, so a mirroring transform also mirrors the bitmap. The
        // brush is selected because a raster operation may use it.
        StretchDIBits(hdc_, a.x, a.y, b.x - a.x, b.y - a.y, xSrc, ySrc, wSrc, hSrc, bits, info, usage, rop);
    });
}

void MetaCanvas::patBlt(int x, int y, int w, int h, DWORD rop) {
    if (pathOpen_)
        return;
    POINT a = devicePoint(x, y), b = devicePoint(double(x) + w, double(y) + h);
    // Put in order here, unlike in stretchDib, so PatBlt gets a positive size.
    RECT d = normalised({a.x, a.y, b.x, b.y});
    withObjects(false, true, [&] { PatBlt(hdc_, d.left, d.top, d.right - d.left, d.bottom - d.top, rop); });
}

namespace {
// Region rectangles are in the metafile's device units, so the world and page mappings are left
// out. base_ is built from scales and shifts alone, and the diagonal terms suffice.
Region baseRegion(const std::vector<RECT>& rects, const XformD& base) {
    std::vector<RECT> out;
    out.reserve(rects.size());
    for (const RECT& r : rects) {
        auto px = [&](LONG v) { return static_cast<LONG>(std::floor(clampCoord(v * base.m11 + base.dx) + 0.5)); };
        auto py = [&](LONG v) { return static_cast<LONG>(std::floor(clampCoord(v * base.m22 + base.dy) + 0.5)); };
        out.push_back(normalised({px(r.left), py(r.top), px(r.right), py(r.bottom)}));
    }
    return Region::fromRects(out);
}
}  // namespace

void MetaCanvas::fillRegion(const std::vector<RECT>& rects, std::size_t brushIndex) {
    // The brush comes from the object table by index and need not be the selected one, so its kind
    // is checked here.
    if (!hasObject(brushIndex) || objects_[brushIndex]->kind != MetaObject::Kind::Brush || !objects_[brushIndex]->brush)
        return;
    HRGN rgn = createRegionHandle(baseRegion(rects, base_));
    if (!rgn)
        return;
    FillRgn(hdc_, rgn, objects_[brushIndex]->brush);
    DeleteObject(rgn);
}

void MetaCanvas::paintRegion(const std::vector<RECT>& rects) {
    HRGN rgn = createRegionHandle(baseRegion(rects, base_));
    if (!rgn)
        return;
    FillRgn(hdc_, rgn, currentBrush());
    DeleteObject(rgn);
}

// ---- paths ----------------------------------------------------------------------------------------

void MetaCanvas::beginPath() {
    // Beginning a path discards figures left from an earlier one.
    path_.clear();
    pathOpen_ = true;
    pathFigureOpen_ = false;
}

// Stops the collecting but keeps the figures, which the fill, stroke and clip calls need; those do
// nothing while the path is open.
void MetaCanvas::endPath() { pathOpen_ = false; }

void MetaCanvas::closeFigure() {
    if (pathOpen_ && !path_.empty()) {
        // A following line starts a new figure at the current position.
        path_.back().closed = true;
        pathFigureOpen_ = false;
    }
}

void MetaCanvas::abortPath() {
    path_.clear();
    pathOpen_ = false;
}

void MetaCanvas::fillPath() {
    if (pathOpen_)
        return;
    std::vector<std::vector<POINT>> polys;
    // Open figures are filled too, as a polygon closes itself.
    for (const Figure& f : path_)
        polys.push_back(roundedAll(f.pts));
    drawDevicePolygon(polys, false, true);
    path_.clear();
}

void MetaCanvas::strokePath() {
    if (pathOpen_)
        return;
    for (const Figure& f : path_) {
        std::vector<POINT> pts = roundedAll(f.pts);
        // A polyline does not close itself, so the first point is repeated to draw the last edge.
        if (f.closed && !pts.empty())
            pts.push_back(pts.front());
        drawDevicePolyline(pts);
    }
    path_.clear();
}

void MetaCanvas::strokeAndFillPath() {
    if (pathOpen_)
        return;
    // fillPath clears path_, so a copy is put back for the stroke, which comes second to lie on
    // top of the fill.
    std::vector<Figure> figures = path_;
    fillPath();
    path_ = std::move(figures);
    strokePath();
}

void MetaCanvas::selectClipPath(int mode) {
    if (pathOpen_)
        return;
    std::vector<std::vector<POINT>> polys;
    // Fewer than three points enclose no area and add nothing to the clip.
    for (const Figure& f : path_)
        if (f.pts.size() >= 3)
            polys.push_back(clipRing(roundedAll(f.pts)));
    combineClip(polygonRegion(polys, state_.fillMode), mode);
    path_.clear();
}

// ---- clipping ---------------------------------------------------------------------------------------

void MetaCanvas::applyClip() {
    std::optional<Region> effective = state_.clip;
    // The clip the DC had before playback stays in force, so the metafile cannot draw outside it
    // whatever clip it sets.
    if (initialClip_)
        effective = effective ? Region::intersected(*effective, *initialClip_) : *initialClip_;
    if (!effective) {
        // With neither clip set, a null region removes the limit from the DC.
        SelectClipRgn(hdc_, nullptr);
        return;
    }
    HRGN rgn = createRegionHandle(*effective);
    if (!rgn)
        return;
    SelectClipRgn(hdc_, rgn);
    // SelectClipRgn works with a copy, so the handle can go at once.
    DeleteObject(rgn);
}

void MetaCanvas::combineClip(const Region& r, int mode) {
    std::optional<Region>& clip = state_.clip;
    switch (mode) {
    case RGN_AND:
        // An unset clip means everything, so intersecting it gives r itself.
        clip = clip ? Region::intersected(*clip, r) : r;
        break;
    case RGN_OR:
        // Adding to an unset clip leaves it unset, since it already covers everything.
        if (clip)
            clip->unite(r);
        break;
    case RGN_DIFF:
        // Subtracting needs a real region, so everything() stands in for an unset clip.
        clip = Region::subtracted(clip ? *clip : everything(), r);
        break;
    case RGN_XOR:
        clip = (clip ? *clip : everything()).xorWith(r);
        break;
    case RGN_COPY:
        clip = r;
        break;
    default:
        return;
    }
    applyClip();
}

Region MetaCanvas::deviceRectRegion(RECT r) const {
    if (full_.axisAligned()) {
        POINT a = devicePoint(r.left, r.top), b = devicePoint(r.right, r.bottom);
        return Region(normalised({a.x, a.y, b.x, b.y}));
    }
    std::vector<POINT> corners{{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}};
    // A turned rectangle becomes a polygon region, cut to the guard first to bound its size.
    return polygonRegion({clipRing(toDevice(corners))}, ALTERNATE);
}

void MetaCanvas::intersectClip(RECT r) { combineClip(deviceRectRegion(r), RGN_AND); }

void MetaCanvas::excludeClip(RECT r) { combineClip(deviceRectRegion(r), RGN_DIFF); }

void MetaCanvas::offsetClip(int dx, int dy) {
    if (!state_.clip)
        return;
    // The offset is a distance, so two mapped points are subtracted and the shift drops out: at
    // scale 2, an offset of 5 moves the clip by 10 pixels.
    PointD o = toDevice(0, 0), d = toDevice(dx, dy);
    state_.clip->offset(static_cast<int>(std::lround(d.x - o.x)), static_cast<int>(std::lround(d.y - o.y)));
    applyClip();
}

void MetaCanvas::selectClipRegion(const std::vector<RECT>& rects, int mode) {
    // Copying an empty list removes the metafile's clip rather than hiding everything; other modes
    // go on to combineClip.
    if (rects.empty() && mode == RGN_COPY) {
        state_.clip.reset();
        applyClip();
        return;
    }
    combineClip(baseRegion(rects, base_), mode);
}

}  // namespace lh::win32
