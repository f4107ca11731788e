// Smoothed metafile playback: the anti-aliasing record callback with its pen,
// brush and path conversions.
#include "metaplay/SmoothPlayback.h"

#include "gdi_p.h"
#include "gdiplus/Gdiplus.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace lh::metaplay {
namespace {

using namespace Gdiplus;

// Extended pen descriptions are read with growing buffers up to this size.
constexpr int kFirstPenBuffer = 28;
// Growing from 28 in steps of 4 allows 100 further tries; a pen whose description needs more than
// 428 bytes is not converted.
constexpr int kLastPenBuffer = 428;

// ---- reading record fields within the record's bytes ----

struct Record {
    // May be null, in which case recordCallback sets the size to 0 and the range checks below fail
    // before the pointer is used.
    const BYTE* data;
    UINT size;

    // Written as a subtraction after the first test so that at + n cannot overflow. With 20 bytes,
    // four at 16 fit (4 <= 4) and four at 18 do not (4 > 2).
    bool has(std::size_t at, std::size_t n) const { return at <= size && n <= size - at; }
    // A field outside the record reads as 0, which looks like a real zero, so callers that must
    // tell them apart ask has() first. The memcpy avoids an unaligned read.
    int32_t i32(std::size_t at) const {
        int32_t v = 0;
        if (has(at, 4))
            std::memcpy(&v, data + at, 4);
        return v;
    }
    uint32_t u32(std::size_t at) const { return static_cast<uint32_t>(i32(at)); }
    float f32(std::size_t at) const {
        float v = 0;
        if (has(at, 4))
            std::memcpy(&v, data + at, 4);
        return v;
    }
    // `count` points at `at`, 16-bit ones widened; empty when they do not fit.
    std::vector<POINT> points(std::size_t at, uint32_t count, bool small) const {
        std::size_t each = small ? 4 : 8;
        std::vector<POINT> pts;
        // Dividing the space left avoids overflow in count * each. A 36-byte record with 16-bit
        // points from 20 on has room for 16 / 4 = 4, so a count of 5 gives an empty list.
        if (count == 0 || at > size || count > (size - at) / each)
            return pts;
        pts.reserve(count);
        for (uint32_t i = 0; i < count; ++i) {
            const BYTE* p = data + at + i * each;
            if (small) {
                // Signed, so that negative coordinates keep their sign when widened.
                int16_t x, y;
                std::memcpy(&x, p, 2);
                std::memcpy(&y, p + 2, 2);
                pts.push_back({x, y});
            } else {
                int32_t x, y;
                std::memcpy(&x, p, 4);
                std::memcpy(&y, p + 4, 4);
                pts.push_back({x, y});
            }
        }
        return pts;
    }
};

// ---- pen and brush conversion ----

ARGB opaque(COLORREF c) {
    // COLORREF keeps red in the lowest byte and ARGB keeps blue there, so the channels are moved
    // one by one: 0x000080FF becomes 0xFFFF8000. Full alpha is added because GDI colours carry
    // none.
    return 0xFF000000u | (ARGB(GetRValue(c)) << 16) | (ARGB(GetGValue(c)) << 8) | GetBValue(c);
}

// Maps the GDI pen styles solid to dash-dot-dot; answers false for the others.
bool dashStyleOf(DWORD style, DashStyle* out) {
    // For the other styles the output is left untouched, so callers must read it after a true
    // answer alone.
    switch (style) {
    case PS_SOLID: *out = DashStyleSolid; return true;
    case PS_DASH: *out = DashStyleDash; return true;
    case PS_DOT: *out = DashStyleDot; return true;
    case PS_DASHDOT: *out = DashStyleDashDot; return true;
    case PS_DASHDOTDOT: *out = DashStyleDashDotDot; return true;
    default: return false;
    }
}

std::unique_ptr<Pen> convertExtPen(HDC dc, HGDIOBJ h) {
    std::vector<BYTE> buf(kLastPenBuffer);
    int size = kFirstPenBuffer;
    // GetObjectA answers 0 while the buffer is too small. When the loop ends early, size is the
    // length that worked, and the dash entries below are bounded by it.
    while (size <= kLastPenBuffer && GetObjectA(h, size, buf.data()) == 0)
        size += 4;
    if (size > kLastPenBuffer)
        return nullptr;
    EXTLOGPEN lp;
    // Copies the fixed part alone; the dash entries vary in number and are read from the buffer
    // later.
    std::memcpy(&lp, buf.data(), offsetof(EXTLOGPEN, elpStyleEntry));
    bool geometric = (lp.elpPenStyle & PS_TYPE_MASK) == PS_GEOMETRIC;
    // A cosmetic pen is given a width of 1 whatever its description says.
    auto pen = std::make_unique<Pen>(Color(opaque(lp.elpColor)), geometric ? static_cast<REAL>(lp.elpWidth) : 1.0f);
    DWORD style = lp.elpPenStyle & PS_STYLE_MASK;
    // A null pen becomes a transparent one and not a null pointer, because a null pointer would
    // make the callers decline the record and lose the smoothed fill.
    if (style == PS_NULL) {
        pen->SetColor(Color(0, 0, 0, 0));
        return pen;
    }
    DashStyle dash;
    if (style == PS_ALTERNATE) {
        // drawn solid
    } else if (dashStyleOf(style, &dash)) {
        pen->SetDashStyle(dash);
    } else if (style == PS_INSIDEFRAME && geometric) {
        pen->SetDashStyle(DashStyleSolid);
        pen->SetAlignment(PenAlignmentInset);
    } else if (style == PS_USERSTYLE) {
        // The entries are read only as far as the description that was read reaches.
        std::size_t fit = (static_cast<std::size_t>(size) - offsetof(EXTLOGPEN, elpStyleEntry)) / 4;
        // The entry count comes from the description and is not relied on: if the bytes read have
        // room for 6 entries and the count says 100, 6 are used.
        std::size_t n = lp.elpNumEntries < fit ? lp.elpNumEntries : fit;
        std::vector<REAL> dashes;
        for (std::size_t i = 0; i < n; ++i) {
            DWORD e;
            std::memcpy(&e, buf.data() + offsetof(EXTLOGPEN, elpStyleEntry) + 4 * i, 4);
            dashes.push_back(static_cast<REAL>(e));
        }
        // With no entries the pen keeps its solid line, as there is no pattern to set.
        if (!dashes.empty())
            pen->SetDashPattern(dashes.data(), static_cast<INT>(dashes.size()));
    }
    // Caps and joins are taken over for geometric pens; cosmetic ones keep the drawing pen's
    // defaults. Round is the default branch of both switches.
    if (geometric) {
        switch (lp.elpPenStyle & PS_ENDCAP_MASK) {
        case PS_ENDCAP_SQUARE: pen->SetLineCap(LineCapSquare, LineCapSquare, DashCapFlat); break;
        case PS_ENDCAP_FLAT: pen->SetLineCap(LineCapFlat, LineCapFlat, DashCapFlat); break;
        default: pen->SetLineCap(LineCapRound, LineCapRound, DashCapRound); break;
        }
        switch (lp.elpPenStyle & PS_JOIN_MASK) {
        case PS_JOIN_BEVEL: pen->SetLineJoin(LineJoinBevel); break;
        case PS_JOIN_MITER: pen->SetLineJoin(LineJoinMiter); break;
        default: pen->SetLineJoin(LineJoinRound); break;
        }
    }
    // Comes last so that the pen's own brush overrides the plain colour set at the start. The
    // range check precedes the cast because HS_HORIZONTAL to HS_DIAGCROSS have the same numbers as
    // the first six HatchStyle values; with a higher number the pen stays in its plain colour.
    if (lp.elpBrushStyle == BS_NULL) {
        pen->SetColor(Color(0, 0, 0, 0));
    } else if (lp.elpBrushStyle == BS_HATCHED && lp.elpHatch <= HS_DIAGCROSS) {
        HatchBrush hatch(static_cast<HatchStyle>(lp.elpHatch), Color(opaque(lp.elpColor)),
                         Color(opaque(GetBkColor(dc))));
        pen->SetBrush(&hatch);
    }
    return pen;
}

// The DC's pen as a drawing pen; null when it has none or it cannot be read.
std::unique_ptr<Pen> convertPen(HDC dc) {
    HGDIOBJ h = GetCurrentObject(dc, OBJ_PEN);
    if (!h)
        return nullptr;
    // Extended pens are described by EXTLOGPEN, which varies in length, so they need the growing
    // read and cannot go through LOGPEN below.
    if (GetObjectType(h) == OBJ_EXTPEN)
        return convertExtPen(dc, h);
    LOGPEN lp{};
    if (GetObjectA(h, sizeof lp, &lp) == 0)
        return nullptr;
    auto pen = std::make_unique<Pen>(Color(opaque(lp.lopnColor)), static_cast<REAL>(lp.lopnWidth.x));
    DWORD style = lp.lopnStyle & PS_STYLE_MASK;
    if (style == PS_NULL) {
        pen->SetColor(Color(0, 0, 0, 0));
        return pen;
    }
    DashStyle dash;
    // Tested first because dashStyleOf answers false for this style. A style that neither branch
    // knows is drawn solid.
    if (style == PS_INSIDEFRAME)
        pen->SetAlignment(PenAlignmentInset);
    else if (dashStyleOf(style, &dash))
        pen->SetDashStyle(dash);
    // LOGPEN has no fields for caps or joins, and GDI draws such pens with round ones.
    pen->SetLineJoin(LineJoinRound);
    pen->SetLineCap(LineCapRound, LineCapRound, DashCapRound);
    return pen;
}

// The DC's brush as a drawing brush; null for none and for patterns.
std::unique_ptr<Brush> convertBrush(HDC dc) {
    HGDIOBJ h = GetCurrentObject(dc, OBJ_BRUSH);
    LOGBRUSH lb{};
    if (!h || GetObjectA(h, sizeof lb, &lb) == 0)
        return nullptr;
    switch (lb.lbStyle) {
    case BS_SOLID:
        return std::make_unique<SolidBrush>(Color(opaque(lb.lbColor)));
    // An empty brush becomes a transparent one, so a shape with an outline alone is still drawn
    // here; a null result would decline the record.
    case BS_NULL:
        return std::make_unique<SolidBrush>(Color(0, 0, 0, 0));
    case BS_HATCHED:
        // Checked before the cast to HatchStyle; a number beyond the six GDI hatches leaves the
        // shape to GDI.
        if (lb.lbHatch > HS_DIAGCROSS)
            return nullptr;
        return std::make_unique<HatchBrush>(static_cast<HatchStyle>(lb.lbHatch), Color(opaque(lb.lbColor)),
                                            Color(opaque(GetBkColor(dc))));
    default:
        return nullptr;
    }
}

// ---- paths ----

// The DC's ended path as a drawing path, or null when it is empty. With a
// negative window or viewport origin the path is read in device units and
// mapped back by hand, so the points keep their logical values.
std::unique_ptr<GraphicsPath> readPath(HDC dc) {
    // The origins, and further down the extents, must be read before the mapping is replaced,
    // since the way back to logical values is worked out from them.
    POINT wo{}, vo{};
    GetWindowOrgEx(dc, &wo);
    GetViewportOrgEx(dc, &vo);
    bool viaDevice = wo.x < 0 || wo.y < 0 || vo.x < 0 || vo.y < 0;
    SIZE we{1, 1}, ve{1, 1};
    int saved = 0;
    if (viaDevice) {
        GetWindowExtEx(dc, &we);
        GetViewportExtEx(dc, &ve);
        // The extents are divisors further down. Leaving here needs no RestoreDC because nothing
        // has been saved yet.
        if (ve.cx == 0 || ve.cy == 0)
            return nullptr;
        saved = SaveDC(dc);
        SelectClipRgn(dc, nullptr);
        // Has to come before the extents, which GDI ignores in its fixed mapping modes. Origins of
        // 0 and extents of 1 then make a logical unit equal a device unit, so GetPath returns
        // device points.
        SetMapMode(dc, MM_ANISOTROPIC);
        SetWindowOrgEx(dc, 0, 0, nullptr);
        SetViewportOrgEx(dc, 0, 0, nullptr);
        SetWindowExtEx(dc, 1, 1, nullptr);
        SetViewportExtEx(dc, 1, 1, nullptr);
    }
    // A first call with no buffers asks for the number of points, and the second fills arrays of
    // that size.
    int n = GetPath(dc, nullptr, nullptr, 0);
    std::vector<POINT> pts(n > 0 ? static_cast<std::size_t>(n) : 0);
    std::vector<BYTE> types(pts.size());
    if (n > 0)
        n = GetPath(dc, pts.data(), types.data(), n);
    if (viaDevice) {
        // Worked out in double, as the origins and extents may lie anywhere in the
        // 32-bit range, and held to the layer's coordinates before they become integers.
        auto logical = [](LONG device, LONG viewportOrg, LONG windowExt, LONG viewportExt, LONG windowOrg) {
            // Undoes GDI's window-to-viewport mapping. Device 150 with viewport origin 50, window
            // extent 2, viewport extent 1 and window origin -10 gives (150 - 50) * 2 / 1 - 10 =
            // 190.
            double v = (static_cast<double>(device) - viewportOrg) * windowExt / viewportExt + windowOrg;
            constexpr double kLimit = lh::win32::kMaxCoordinate;
            return static_cast<LONG>(std::clamp(v, -kLimit, kLimit));
        };
        for (POINT& p : pts) {
            p.x = logical(p.x, vo.x, we.cx, ve.cx, wo.x);
            p.y = logical(p.y, vo.y, we.cy, ve.cy, wo.y);
        }
        RestoreDC(dc, saved);
    }
    // Tested after the DC has been restored, so a failed GetPath does not leave the replaced
    // mapping behind.
    if (n <= 0)
        return nullptr;
    std::vector<Point> gp;
    std::vector<BYTE> gt;
    gp.reserve(static_cast<std::size_t>(n));
    gt.reserve(static_cast<std::size_t>(n));
    for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) {
        gp.push_back({pts[i].x, pts[i].y});
        // The close flag shares the byte with the point kind and must be masked off before
        // comparing. A closing line is 2 | 1 = 3: the kind is 2, a line, and the flag is put back
        // as PathPointTypeCloseSubpath.
        BYTE kind = types[i] & ~PT_CLOSEFIGURE;
        BYTE t = kind == PT_MOVETO ? PathPointTypeStart : kind == PT_LINETO ? PathPointTypeLine : PathPointTypeBezier;
        if (types[i] & PT_CLOSEFIGURE)
            t |= PathPointTypeCloseSubpath;
        gt.push_back(t);
    }
    // The fill mode is the DC's own, so overlapping parts keep the holes GDI would give them.
    auto path = std::make_unique<GraphicsPath>(gp.data(), gt.data(), n,
                                               GetPolyFillMode(dc) == ALTERNATE ? FillModeAlternate : FillModeWinding);
    if (path->GetLastStatus() != Ok)
        return nullptr;
    return path;
}

// Separate types keep the two choices from being swapped in a call by mistake.
enum class Fill { No, Yes };
enum class Stroke { No, Yes };

// Draws the DC's ended path anti-aliased: filled with the brush, then (when
// the fill worked) stroked with the pen. False declines the record.
bool drawPath(HDC dc, Fill fill, Stroke stroke) {
    std::unique_ptr<Pen> pen = stroke == Stroke::Yes ? convertPen(dc) : nullptr;
    std::unique_ptr<Brush> brush = fill == Fill::Yes ? convertBrush(dc) : nullptr;
    // A tool that was asked for but could not be converted declines the record before anything is
    // drawn, so GDI can play it whole.
    if ((stroke == Stroke::Yes && !pen) || (fill == Fill::Yes && !brush))
        return false;
    std::unique_ptr<GraphicsPath> path = readPath(dc);
    if (!path)
        return false;
    Graphics g(dc);
    g.Flush();
    g.SetSmoothingMode(SmoothingModeAntiAlias);
    // Nothing has been stroked yet, so the record can still be handed back when the fill fails.
    if (brush && g.FillPath(brush.get(), path.get()) != Ok)
        return false;
    if (pen) {
        // Stays in use if GetMiterLimit fails. A limit of 10 is passed on as 10 * 0.2 = 2.
        FLOAT limit = 10;
        GetMiterLimit(dc, &limit);
        pen->SetMiterLimit(limit * 0.2f);
        g.DrawPath(pen.get(), path.get());
    }
    return true;
}

// Records the shape into a GDI path with `draw`, then draws that path.
template <typename Draw>
int viaPath(HDC dc, Fill fill, Draw draw) {
    // A pen (and brush) that cannot be converted leaves the record to GDI.
    if (!GetCurrentObject(dc, OBJ_PEN) || (fill == Fill::Yes && !GetCurrentObject(dc, OBJ_BRUSH)))
        return -1;
    // Between BeginPath and EndPath GDI records the shape and does not paint it, so the curve
    // arithmetic stays GDI's and the painting alone is done here.
    if (!BeginPath(dc))
        return -1;
    BOOL ok = draw();
    EndPath(dc);
    // The bracket is closed first and then the partial path is discarded, so the unchanged record
    // does not meet leftovers.
    if (!ok) {
        AbortPath(dc);
        return -1;
    }
    return drawPath(dc, fill, Stroke::Yes) ? 0 : -1;
}

// Poly records: bounds, count, points.
int polyRecord(HDC dc, int type, const Record& r) {
    bool small = type >= 85;
    // Brings the 16-bit record types onto their 32-bit counterparts: 85 to 89 become 2 to 6, so 86
    // is handled as 3, a polygon.
    int base = small ? type - 83 : type;
    std::vector<POINT> pts = r.points(20, r.u32(16), small);
    // Covers both a count of zero and a count larger than the record can hold.
    if (pts.empty())
        return -1;
    auto n = static_cast<DWORD>(pts.size());
    // The polygon alone is filled. Cases 5 and 6 start from the DC's current position, which their
    // points do not include.
    switch (base) {
    case 2: return viaPath(dc, Fill::No, [&] { return PolyBezier(dc, pts.data(), n); });
    case 3: return viaPath(dc, Fill::Yes, [&] { return Polygon(dc, pts.data(), static_cast<int>(n)); });
    case 4: return viaPath(dc, Fill::No, [&] { return Polyline(dc, pts.data(), static_cast<int>(n)); });
    case 5: return viaPath(dc, Fill::No, [&] { return PolyBezierTo(dc, pts.data(), n); });
    case 6: return viaPath(dc, Fill::No, [&] { return PolylineTo(dc, pts.data(), n); });
    default: return -1;
    }
}

// Poly-poly records: bounds, part count, point count, part sizes, points.
int polyPolyRecord(HDC dc, int type, const Record& r) {
    bool small = type >= 85;
    uint32_t parts = r.u32(16), total = r.u32(20);
    // The part sizes must fit in the record before the list is allocated, so a huge count cannot
    // ask for a huge amount of memory.
    if (parts == 0 || !r.has(24, std::size_t(parts) * 4))
        return -1;
    std::vector<DWORD> counts(parts);
    // Summed in 64 bits: in 32 bits the sizes 0xFFFFFFFF and 5 would wrap to 4 and could match a
    // small total.
    uint64_t sum = 0;
    for (uint32_t i = 0; i < parts; ++i) {
        counts[i] = r.u32(24 + 4 * std::size_t(i));
        sum += counts[i];
    }
    if (sum != total)
        return -1;
    std::vector<POINT> pts = r.points(24 + 4 * std::size_t(parts), total, small);
    if (pts.size() != total)
        return -1;
    if ((small ? type - 83 : type) == 7)
        return viaPath(dc, Fill::No, [&] { return PolyPolyline(dc, pts.data(), counts.data(), parts); });
    // PolyPolygon takes signed counts where PolyPolyline takes DWORDs. The values fit, as their
    // sum is a number of points that was found inside the record.
    std::vector<INT> ints(counts.begin(), counts.end());
    return viaPath(dc, Fill::Yes,
                   [&] { return PolyPolygon(dc, pts.data(), ints.data(), static_cast<int>(ints.size())); });
}

int polyDrawRecord(HDC dc, int type, const Record& r) {
    bool small = type == 92;
    uint32_t count = r.u32(16);
    std::vector<POINT> pts = r.points(20, count, small);
    // One kind byte per point follows the points, so their place depends on the point size: three
    // points put them at 20 + 12 = 32 in the 16-bit form and at 20 + 24 = 44 in the other.
    std::size_t typesAt = 20 + std::size_t(count) * (small ? 4 : 8);
    if (pts.empty() || !r.has(typesAt, count))
        return -1;
    const BYTE* kinds = r.data + typesAt;
    return viaPath(dc, Fill::No, [&] { return PolyDraw(dc, pts.data(), kinds, static_cast<int>(count)); });
}

// Box records: a rectangle, then corner size or the start and end points.
int boxRecord(HDC dc, int type, const Record& r) {
    // Six 32-bit fields for the rounded rectangle, a box and a corner size; eight for the others,
    // a box and two points. With this checked, the reads below cannot fall back to 0.
    std::size_t need = type == 44 ? 24 : 32;
    if (!r.has(0, need))
        return -1;
    auto v = [&](std::size_t at) { return static_cast<int>(r.i32(at)); };
    switch (type) {
    case 44: return viaPath(dc, Fill::Yes, [&] { return RoundRect(dc, v(0), v(4), v(8), v(12), v(16), v(20)); });
    case 45:
        return viaPath(dc, Fill::No, [&] { return Arc(dc, v(0), v(4), v(8), v(12), v(16), v(20), v(24), v(28)); });
    case 46:
        return viaPath(dc, Fill::Yes,
                       [&] { return Chord(dc, v(0), v(4), v(8), v(12), v(16), v(20), v(24), v(28)); });
    case 47:
        return viaPath(dc, Fill::Yes, [&] { return Pie(dc, v(0), v(4), v(8), v(12), v(16), v(20), v(24), v(28)); });
    case 55:
        return viaPath(dc, Fill::No, [&] { return ArcTo(dc, v(0), v(4), v(8), v(12), v(16), v(20), v(24), v(28)); });
    default: return -1;
    }
}

int angleArcRecord(HDC dc, const Record& r) {
    if (!r.has(0, 20))
        return -1;
    float start = r.f32(12), sweep = r.f32(16);
    // The angles are raw float bits from the record and may be NaN or infinite, which no arc can
    // be drawn from.
    if (!std::isfinite(start) || !std::isfinite(sweep))
        return -1;
    return viaPath(dc, Fill::No, [&] { return AngleArc(dc, r.i32(0), r.i32(4), r.u32(8), start, sweep); });
}

// Ellipses and rectangles are drawn straight from the record's box.
int directBoxRecord(HDC dc, int type, const Record& r) {
    if (!r.has(0, 16))
        return -1;
    std::unique_ptr<Pen> pen = convertPen(dc);
    std::unique_ptr<Brush> brush = convertBrush(dc);
    // Both are needed even if one is invisible, which works because null pens and brushes are
    // converted to transparent ones. A pattern brush sends the record to GDI.
    if (!pen || !brush)
        return -1;
    auto x = static_cast<REAL>(r.i32(0)), y = static_cast<REAL>(r.i32(4));
    // The record gives right and bottom, the drawing calls want width and height: the box 10, 20,
    // 110, 70 becomes x 10, y 20, width 100, height 50.
    auto w = static_cast<REAL>(r.i32(8)) - x, h = static_cast<REAL>(r.i32(12)) - y;
    Graphics g(dc);
    g.SetSmoothingMode(SmoothingModeAntiAlias);
    if (type == 42) {
        if (g.FillEllipse(brush.get(), x, y, w, h) != Ok)
            return -1;
        g.DrawEllipse(pen.get(), x, y, w, h);
    } else {
        if (g.FillRectangle(brush.get(), x, y, w, h) != Ok)
            return -1;
        // Replaces the pen's own join, which for simple pens is round, so that the corners come
        // out square.
        pen->SetLineJoin(LineJoinMiter);
        g.DrawRectangle(pen.get(), x, y, w, h);
    }
    return 0;
}

int lineToRecord(HDC dc, const Record& r) {
    if (!r.has(0, 8))
        return -1;
    std::unique_ptr<Pen> pen = convertPen(dc);
    if (!pen)
        return -1;
    POINT cp{};
    // The record holds the end point alone; the line starts where the DC's current position is.
    GetCurrentPositionEx(dc, &cp);
    int32_t x = r.i32(0), y = r.i32(4);
    Graphics g(dc);
    g.SetSmoothingMode(SmoothingModeAntiAlias);
    if (g.DrawLine(pen.get(), static_cast<REAL>(cp.x), static_cast<REAL>(cp.y), static_cast<REAL>(x),
                   static_cast<REAL>(y)) != Ok)
        return -1;
    // GDI would have moved the position itself, and the next line record starts from it. It is
    // moved after a successful draw, so a declined record still finds the old starting point.
    MoveToEx(dc, x, y, nullptr);
    return 0;
}

// The records that draw lines, curves and filled shapes.
bool isShapeRecord(int type) {
    // Types 62 to 64, which paint a finished path, are left out on purpose of this test's use:
    // they must reach their handler while the path flag is set, and recordCallback does not count
    // them.
    return (type >= 2 && type <= 8) || (type >= 41 && type <= 47) || type == 54 || type == 55 || type == 56 ||
           (type >= 85 && type <= 92);
}

// 0 when the record was drawn here, -1 to have it played unchanged.
int handleRecord(PlaybackContext& pb, int type, const Record& r) {
    HDC dc = pb.dc;
    // Inside a path bracket shapes go into the DC's path as GDI puts them.
    if (isShapeRecord(type) && pb.insidePath)
        return -1;
    switch (type) {
    case 2: case 3: case 4: case 5: case 6:
    case 85: case 86: case 87: case 88: case 89:
        return polyRecord(dc, type, r);
    case 7: case 8: case 90: case 91:
        return polyPolyRecord(dc, type, r);
    case 40: {
        // Deleting the selected pen or brush must not leave the DC without one.
        HGDIOBJ pen = SelectObject(dc, GetStockObject(WHITE_PEN));
        HGDIOBJ brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
        pb.metafile->PlayRecord(static_cast<EmfPlusRecordType>(type), 0, r.size, r.data);
        SelectObject(dc, pen);
        SelectObject(dc, brush);
        // The record has been played above, so it must not be reported as -1 and played a second
        // time.
        return 0;
    }
    case 41: return angleArcRecord(dc, r);
    case 42: case 43: return directBoxRecord(dc, type, r);
    case 44: case 45: case 46: case 47: case 55: return boxRecord(dc, type, r);
    case 54: return lineToRecord(dc, r);
    case 56: case 92: return polyDrawRecord(dc, type, r);
    // The flag is set and the record is still played, since GDI has to open the bracket itself.
    case 59:
        pb.insidePath = 1;
        return -1;
    case 60: case 68:
        pb.insidePath = 0;
        return -1;
    case 62: case 63: case 64:
        // A path still open at this point is closed and ended first, because readPath can fetch a
        // path only once it has ended.
        if (pb.insidePath) {
            CloseFigure(dc);
            EndPath(dc);
            pb.insidePath = 0;
        }
        // Type 62 fills, 64 strokes and 63 does both.
        return drawPath(dc, type == 64 ? Fill::No : Fill::Yes, type == 62 ? Stroke::No : Stroke::Yes) ? 0 : -1;
    default:
        return -1;
    }
}


// One playing: the context the handlers see, and which shape records are taken over.
struct Run {
    PlaybackContext* context;
    int every;
    int shapes;
};

BOOL CALLBACK recordCallback(EmfPlusRecordType type, UINT flags, UINT size, const BYTE* data, void* param) {
    auto& run = *static_cast<Run*>(param);
    PlaybackContext& pb = *run.context;
    const int t = static_cast<int>(type);
    // The order of the tests matters: the counter moves for shape records outside a path and for
    // no others. With every at 3, shapes 0, 3 and 6 are taken over, while 1, 2, 4 and 5 play
    // unchanged.
    const bool passedOver = run.every > 1 && isShapeRecord(t) && !pb.insidePath && run.shapes++ % run.every != 0;
    if (passedOver || handleRecord(pb, t, Record{data, data ? size : 0}) == -1)
        pb.metafile->PlayRecord(type, flags, size, data);
    // Returning TRUE keeps the enumeration going, whichever way the record was drawn.
    return TRUE;
}

}  // namespace

void playSmoothed(HDC dc, HENHMETAFILE emf, int width, int height, PlaybackContext& context, int every) {
    Metafile mf(emf);
    Graphics g(dc);
    context.metafile = &mf;
    // A context may be used for several playings, and an earlier metafile may have ended inside a
    // path.
    context.insidePath = 0;
    context.dc = dc;
    // Lives on the stack, which is enough because the enumeration that receives its address ends
    // before this function does.
    Run run{&context, every, 0};
    // Top left, top right and bottom left corners of the target; the fourth follows from them. A
    // size of 200 by 100 gives (0, 0), (200, 0) and (0, 100).
    Point dest[3] = {{0, 0}, {width, 0}, {0, height}};
    g.EnumerateMetafile(&mf, dest, 3, recordCallback, &run);
    // The metafile object is local, so the caller's context would otherwise keep a dangling
    // pointer.
    context.metafile = nullptr;
    context.dc = nullptr;
}

void playSmoothed(HDC dc, HENHMETAFILE emf, int width, int height, int every) {
    PlaybackContext context;
    playSmoothed(dc, emf, width, height, context, every);
}

}  // namespace lh::metaplay
