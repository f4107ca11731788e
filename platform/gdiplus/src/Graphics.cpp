// Graphics on a DC: paths mapped by the DC's whole logical-to-device transform, drawn by
// cairo on a premultiplied ARGB scratch over the touched rectangle, then composed into the
// DC's pixels (any depth) inside its clip region. Aliased fills take GDI's own coverage.
#include "Objects_p.h"
#include "gdi_p.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace Gdiplus;
using lh::gdiplus::Figures;
using lh::win32::DrawContext;
using lh::win32::PointD;
using lh::win32::Region;
using lh::win32::XformD;

namespace {

// Scratch pixels drawn at once; taller rectangles are drawn in bands of this many pixels.
constexpr std::size_t kMaxScratchPixels = std::size_t(1) << 24;

bool antialiased(SmoothingMode m) { return m == SmoothingModeAntiAlias || m == SmoothingModeHighQuality; }

// The 8 x 8 hatch cell: true where the foreground shows.
bool hatchOn(HatchStyle s, int x, int y) {
    x &= 7;
    y &= 7;
    switch (s) {
    case HatchStyleHorizontal:
        return y == 0;
    case HatchStyleVertical:
        return x == 0;
    case HatchStyleForwardDiagonal:
        return x == y;
    case HatchStyleBackwardDiagonal:
        return x == 7 - y;
    case HatchStyleCross:
        return x == 0 || y == 0;
    case HatchStyleDiagonalCross:
        return x == y || x == 7 - y;
    }
    return false;
}

uint32_t premultiplied(ARGB c) {
    uint32_t a = c >> 24;
    auto ch = [&](int shift) { return (((c >> shift) & 0xFF) * a + 127) / 255; };
    return (a << 24) | (ch(16) << 16) | (ch(8) << 8) | ch(0);
}

// A cairo source for a brush; hatches repeat from the target's origin.
cairo_pattern_t* sourceOf(const GpBrush& b, int originX, int originY) {
    if (b.kind == GpBrush::Kind::Solid) {
        ARGB c = b.colour;
        return cairo_pattern_create_rgba(((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0,
                                         (c >> 24) / 255.0);
    }
    cairo_surface_t* cell = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
    cairo_surface_flush(cell);
    auto* data = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(cell));
    int stride = cairo_image_surface_get_stride(cell) / 4;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            data[y * stride + x] = premultiplied(hatchOn(b.hatch, x, y) ? b.colour : b.back);
    cairo_surface_mark_dirty(cell);
    cairo_pattern_t* p = cairo_pattern_create_for_surface(cell);
    cairo_surface_destroy(cell);
    cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(p, CAIRO_FILTER_NEAREST);
    cairo_matrix_t m;
    cairo_matrix_init_translate(&m, -originX, -originY);
    cairo_pattern_set_matrix(p, &m);
    return p;
}

// Source-over of a premultiplied ARGB pixel onto r, g, b.
inline void over(uint32_t s, uint32_t& r, uint32_t& g, uint32_t& b) {
    uint32_t a = s >> 24, ia = 255 - a;
    r = ((s >> 16) & 0xFF) + (r * ia + 127) / 255;
    g = ((s >> 8) & 0xFF) + (g * ia + 127) / 255;
    b = (s & 0xFF) + (b * ia + 127) / 255;
}

// Composes premultiplied ARGB scratch pixels (rectangle `r` of the target) into the target
// inside `clip`: 24 and 32 bits in place, other depths through the target's nearest colour.
void compose(const DrawContext& d, const std::vector<uint32_t>& scratch, const RECT& r, const Region& clip) {
    const lh::win32::PixelTarget& t = d.target;
    int w = r.right - r.left;
    bool rgb32 = t.bpp == 32 && t.masks[0] == 0x00FF0000 && t.masks[1] == 0x0000FF00 && t.masks[2] == 0x000000FF;
    Region area = Region::intersected(clip, Region(r));
    for (const RECT& q : area.rectangles()) {
        for (int y = q.top; y < q.bottom; ++y) {
            const uint32_t* src = scratch.data() + static_cast<std::size_t>(y - r.top) * w + (q.left - r.left);
            uint8_t* row = t.row(y);
            if (t.bpp == 24) {
                uint8_t* px = row + static_cast<std::ptrdiff_t>(q.left) * 3;
                for (int x = q.left; x < q.right; ++x, ++src, px += 3) {
                    uint32_t s = *src;
                    if (s == 0)
                        continue;
                    uint32_t cr = px[2], cg = px[1], cb = px[0];
                    if ((s >> 24) == 255)
                        cr = (s >> 16) & 0xFF, cg = (s >> 8) & 0xFF, cb = s & 0xFF;
                    else
                        over(s, cr, cg, cb);
                    px[0] = static_cast<uint8_t>(cb), px[1] = static_cast<uint8_t>(cg), px[2] = static_cast<uint8_t>(cr);
                }
            } else if (rgb32) {
                uint32_t* px = reinterpret_cast<uint32_t*>(row) + q.left;
                for (int x = q.left; x < q.right; ++x, ++src, ++px) {
                    uint32_t s = *src;
                    if (s == 0)
                        continue;
                    uint32_t cr = (*px >> 16) & 0xFF, cg = (*px >> 8) & 0xFF, cb = *px & 0xFF;
                    over(s, cr, cg, cb);
                    *px = (*px & 0xFF000000u) | (cr << 16) | (cg << 8) | cb;
                }
            } else {
                for (int x = q.left; x < q.right; ++x, ++src) {
                    uint32_t s = *src;
                    if (s == 0)
                        continue;
                    COLORREF c = t.colourOf(t.get(x, y));
                    uint32_t cr = c & 0xFF, cg = (c >> 8) & 0xFF, cb = (c >> 16) & 0xFF;
                    over(s, cr, cg, cb);
                    t.set(x, y, t.valueOf(RGB(cr, cg, cb)));
                }
            }
        }
    }
}

// Composes an A8 coverage scratch (rectangle `r`, rows of `stride` bytes) painted with one
// ARGB colour into the target inside `clip`.
void composeCoverage(const DrawContext& d, const std::vector<uint8_t>& cov, int stride, const RECT& r,
                     const Region& clip, ARGB colour) {
    const lh::win32::PixelTarget& t = d.target;
    uint32_t alpha = colour >> 24, cr0 = (colour >> 16) & 0xFF, cg0 = (colour >> 8) & 0xFF, cb0 = colour & 0xFF;
    if (alpha == 0)
        return;
    bool rgb32 = t.bpp == 32 && t.masks[0] == 0x00FF0000 && t.masks[1] == 0x0000FF00 && t.masks[2] == 0x000000FF;
    auto mix = [](uint32_t s, uint32_t dst, uint32_t a) { return (s * a + dst * (255 - a) + 127) / 255; };
    Region area = Region::intersected(clip, Region(r));
    for (const RECT& q : area.rectangles()) {
        for (int y = q.top; y < q.bottom; ++y) {
            const uint8_t* src = cov.data() + static_cast<std::size_t>(y - r.top) * stride + (q.left - r.left);
            uint8_t* row = t.row(y);
            for (int x = q.left; x < q.right; ++x, ++src) {
                uint32_t c = *src;
                if (c == 0)
                    continue;
                uint32_t a = alpha == 255 ? c : (c * alpha + 127) / 255;
                if (a == 0)
                    continue;
                if (t.bpp == 24) {
                    uint8_t* px = row + static_cast<std::ptrdiff_t>(x) * 3;
                    px[0] = static_cast<uint8_t>(mix(cb0, px[0], a));
                    px[1] = static_cast<uint8_t>(mix(cg0, px[1], a));
                    px[2] = static_cast<uint8_t>(mix(cr0, px[2], a));
                } else if (rgb32) {
                    uint32_t* px = reinterpret_cast<uint32_t*>(row) + x;
                    uint32_t v = *px;
                    *px = (v & 0xFF000000u) | (mix(cr0, (v >> 16) & 0xFF, a) << 16) | (mix(cg0, (v >> 8) & 0xFF, a) << 8) |
                          mix(cb0, v & 0xFF, a);
                } else {
                    COLORREF cur = t.colourOf(t.get(x, y));
                    t.set(x, y, t.valueOf(RGB(mix(cr0, cur & 0xFF, a), mix(cg0, (cur >> 8) & 0xFF, a),
                                              mix(cb0, (cur >> 16) & 0xFF, a))));
                }
            }
        }
    }
}

struct Geometry {
    Figures figures;        // target coordinates
    bool fill = false;
    int fillRule = FillModeAlternate;
    bool aliasedFill = false;  // fill with GDI's coverage: the polygon's pixel region
    Region aliasedRegion;
    const GpPen* pen = nullptr;
    double penWidth = 0;    // device pixels
    bool coverageOnly = false;  // a solid colour: cairo draws coverage alone, composed with it
    double devicePerLogical = 1;
};

void addPolys(cairo_t* cr, const Figures& f, bool closeAll) {
    if (f.exact) {
        // The curves themselves: cairo flattens them to its tolerance and strokes them smoothly.
        bool open = false;
        for (std::size_t i = 0; i < f.pts.size(); ++i) {
            BYTE kind = f.types[i] & PathPointTypePathTypeMask;
            if (kind == PathPointTypeStart || !open) {
                if (open && closeAll)
                    cairo_close_path(cr);
                cairo_move_to(cr, f.pts[i].x, f.pts[i].y);
                open = true;
            } else if (kind == PathPointTypeBezier && i + 2 < f.pts.size()) {
                cairo_curve_to(cr, f.pts[i].x, f.pts[i].y, f.pts[i + 1].x, f.pts[i + 1].y, f.pts[i + 2].x,
                               f.pts[i + 2].y);
                i += 2;
            } else {
                cairo_line_to(cr, f.pts[i].x, f.pts[i].y);
            }
            if (f.types[i] & PathPointTypeCloseSubpath) {
                cairo_close_path(cr);
                open = false;
            }
        }
        if (open && closeAll)
            cairo_close_path(cr);
        return;
    }
    for (std::size_t i = 0; i < f.polys.size(); ++i) {
        const auto& p = f.polys[i];
        if (p.empty())
            continue;
        cairo_move_to(cr, p[0].x, p[0].y);
        for (std::size_t k = 1; k < p.size(); ++k)
            cairo_line_to(cr, p[k].x, p[k].y);
        if (closeAll || f.closed[i])
            cairo_close_path(cr);
    }
}

std::vector<double> dashLengths(const GpPen& pen) {
    switch (pen.dash) {
    case DashStyleDash:
        return {3, 1};
    case DashStyleDot:
        return {1, 1};
    case DashStyleDashDot:
        return {3, 1, 1, 1};
    case DashStyleDashDotDot:
        return {3, 1, 1, 1, 1, 1};
    case DashStyleCustom:
        return {pen.dashes.begin(), pen.dashes.end()};
    default:
        return {};
    }
}

// A cap shape at the end `p` of a figure whose last segment comes from `from`.
void addCap(cairo_t* cr, LineCap cap, PointD p, PointD from, double w) {
    double dx = p.x - from.x, dy = p.y - from.y, len = std::hypot(dx, dy);
    if (len == 0 || cap == LineCapFlat)
        return;
    double ux = dx / len, uy = dy / len, nx = -uy * w / 2, ny = ux * w / 2;
    switch (cap) {
    case LineCapSquare:
        cairo_move_to(cr, p.x + nx, p.y + ny);
        cairo_line_to(cr, p.x + nx + ux * w / 2, p.y + ny + uy * w / 2);
        cairo_line_to(cr, p.x - nx + ux * w / 2, p.y - ny + uy * w / 2);
        cairo_line_to(cr, p.x - nx, p.y - ny);
        cairo_close_path(cr);
        break;
    case LineCapRound:
        cairo_new_sub_path(cr);
        cairo_arc(cr, p.x, p.y, w / 2, 0, 2 * M_PI);
        cairo_close_path(cr);
        break;
    case LineCapTriangle:
        cairo_move_to(cr, p.x + nx, p.y + ny);
        cairo_line_to(cr, p.x + ux * w / 2, p.y + uy * w / 2);
        cairo_line_to(cr, p.x - nx, p.y - ny);
        cairo_close_path(cr);
        break;
    default:
        break;
    }
}

// The last point of `p` that differs from its end, walking back (for a cap's direction).
PointD before(const std::vector<PointD>& p, bool atStart) {
    if (atStart) {
        for (std::size_t i = 1; i < p.size(); ++i)
            if (p[i].x != p[0].x || p[i].y != p[0].y)
                return p[i];
        return p[0];
    }
    for (std::size_t i = p.size() - 1; i-- > 0;)
        if (p[i].x != p.back().x || p[i].y != p.back().y)
            return p[i];
    return p.back();
}

bool needsCaps(const Geometry& g) {
    const GpPen& pen = *g.pen;
    if (pen.startCap == LineCapFlat && pen.endCap == LineCapFlat)
        return false;
    for (std::size_t i = 0; i < g.figures.polys.size(); ++i)
        if (!g.figures.closed[i])
            return true;
    return false;
}

void renderStroke(cairo_t* cr, const Geometry& g, int originX, int originY) {
    const GpPen& pen = *g.pen;
    double w = std::max(g.penWidth, 1.0 / 64);
    // With caps of their own, the stroke's coverage is built first and painted once with the
    // pen's fill, so caps and the stroke do not darken where they overlap.
    bool caps = needsCaps(g);
    cairo_pattern_t* src = g.coverageOnly ? cairo_pattern_create_rgba(0, 0, 0, 1) : sourceOf(pen.fill, originX, originY);
    cairo_save(cr);
    if (caps) {
        cairo_push_group_with_content(cr, CAIRO_CONTENT_ALPHA);
        cairo_set_source_rgba(cr, 0, 0, 0, 1);
    } else {
        cairo_set_source(cr, src);
    }
    // Inset applies to closed outlines; open figures are stroked centred.
    bool inset = pen.alignment == PenAlignmentInset && !g.figures.closed.empty() &&
                 std::all_of(g.figures.closed.begin(), g.figures.closed.end(), [](bool c) { return c; });
    if (inset) {
        // Inside the outline only: a stroke twice as wide, clipped to the shape.
        addPolys(cr, g.figures, true);
        cairo_set_fill_rule(cr, g.fillRule == FillModeWinding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
        cairo_clip(cr);
        w *= 2;
    }
    cairo_set_line_width(cr, w);
    cairo_set_line_join(cr, pen.join == LineJoinBevel  ? CAIRO_LINE_JOIN_BEVEL
                             : pen.join == LineJoinRound ? CAIRO_LINE_JOIN_ROUND
                                                         : CAIRO_LINE_JOIN_MITER);
    cairo_set_miter_limit(cr, pen.miterLimit);
    std::vector<double> dashes = dashLengths(pen);
    if (!dashes.empty()) {
        double unit = inset ? w / 2 : w;
        for (double& d : dashes)
            d *= unit;
        cairo_set_dash(cr, dashes.data(), static_cast<int>(dashes.size()), 0);
        cairo_set_line_cap(cr, pen.dashCap == DashCapRound ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
    } else {
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    }
    addPolys(cr, g.figures, false);
    cairo_stroke(cr);
    if (caps) {
        cairo_set_dash(cr, nullptr, 0, 0);
        for (std::size_t i = 0; i < g.figures.polys.size(); ++i) {
            const auto& p = g.figures.polys[i];
            if (g.figures.closed[i] || p.size() < 2)
                continue;
            addCap(cr, pen.startCap, p.front(), before(p, true), w);
            addCap(cr, pen.endCap, p.back(), before(p, false), w);
        }
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        cairo_fill(cr);
        cairo_pattern_t* coverage = cairo_pop_group(cr);
        cairo_set_source(cr, src);
        cairo_mask(cr, coverage);
        cairo_pattern_destroy(coverage);
    }
    cairo_restore(cr);
    cairo_pattern_destroy(src);
}

// Device-space bounds of what the geometry can touch.
RECT bounds(const Geometry& g) {
    double l = 1e18, t = 1e18, r = -1e18, b = -1e18;
    for (const auto& p : g.figures.polys)
        for (const PointD& q : p) {
            l = std::min(l, q.x), t = std::min(t, q.y), r = std::max(r, q.x), b = std::max(b, q.y);
        }
    double grow = g.pen ? g.penWidth * std::max<double>(g.pen->miterLimit, 2) + 2 : 1;
    auto clampD = [](double v) { return std::clamp(v, -1e9, 1e9); };
    return {static_cast<LONG>(std::floor(clampD(l - grow))), static_cast<LONG>(std::floor(clampD(t - grow))),
            static_cast<LONG>(std::ceil(clampD(r + grow))) + 1, static_cast<LONG>(std::ceil(clampD(b + grow))) + 1};
}

// Cuts every figure to the rectangle `guard` (Sutherland-Hodgman for fills; strokes keep
// their pieces inside, with edges far enough out that cut ends are never seen).
void cutToGuard(Figures& f, const RECT& guard, bool forFill) {
    auto inside = [&](PointD p) {
        return p.x >= guard.left && p.x <= guard.right && p.y >= guard.top && p.y <= guard.bottom;
    };
    bool all = true;
    for (const auto& p : f.polys)
        for (const PointD& q : p)
            all = all && inside(q);
    if (all)
        return;
    Figures out;  // flattened and cut: no longer exact
    for (std::size_t i = 0; i < f.polys.size(); ++i) {
        std::vector<PointD> ring = f.polys[i];
        if (forFill || f.closed[i]) {
            auto edge = [&](auto in, auto cross) {
                std::vector<PointD> res;
                for (std::size_t k = 0; k < ring.size(); ++k) {
                    PointD a = ring[k], b = ring[(k + 1) % ring.size()];
                    if (in(a))
                        res.push_back(a);
                    if (in(a) != in(b))
                        res.push_back(cross(a, b));
                }
                ring = res;
            };
            double L = guard.left, T = guard.top, R = guard.right, B = guard.bottom;
            auto cx = [](PointD a, PointD b, double x) { return PointD{x, a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x)}; };
            auto cy = [](PointD a, PointD b, double y) { return PointD{a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y), y}; };
            edge([&](PointD p) { return p.x >= L; }, [&](PointD a, PointD b) { return cx(a, b, L); });
            edge([&](PointD p) { return p.x <= R; }, [&](PointD a, PointD b) { return cx(a, b, R); });
            edge([&](PointD p) { return p.y >= T; }, [&](PointD a, PointD b) { return cy(a, b, T); });
            edge([&](PointD p) { return p.y <= B; }, [&](PointD a, PointD b) { return cy(a, b, B); });
            if (!ring.empty()) {
                out.polys.push_back(ring);
                out.closed.push_back(f.closed[i]);
            }
            continue;
        }
        // Open figures: keep the runs of segments with an end inside, clamped to the guard.
        std::vector<PointD> cur;
        for (std::size_t k = 0; k + 1 < ring.size(); ++k) {
            PointD a = ring[k], b = ring[k + 1];
            double t0 = 0, t1 = 1, dx = b.x - a.x, dy = b.y - a.y;
            bool visible = true;
            auto clipT = [&](double p, double q) {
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
            clipT(-dx, a.x - guard.left);
            clipT(dx, guard.right - a.x);
            clipT(-dy, a.y - guard.top);
            clipT(dy, guard.bottom - a.y);
            if (!visible || t0 > t1) {
                if (cur.size() >= 2) {
                    out.polys.push_back(cur);
                    out.closed.push_back(false);
                }
                cur.clear();
                continue;
            }
            PointD pa{a.x + t0 * dx, a.y + t0 * dy}, pb{a.x + t1 * dx, a.y + t1 * dy};
            if (cur.empty() || t0 > 0) {
                if (cur.size() >= 2) {
                    out.polys.push_back(cur);
                    out.closed.push_back(false);
                }
                cur = {pa};
            }
            cur.push_back(pb);
            if (t1 < 1) {
                out.polys.push_back(cur);
                out.closed.push_back(false);
                cur.clear();
            }
        }
        if (cur.size() >= 2) {
            out.polys.push_back(cur);
            out.closed.push_back(false);
        }
    }
    f = std::move(out);
}

Status draw(GpGraphics* g, const GpBrush* brush, const GpPath* path, const GpPen* pen) {
    if (!lh::gdiplus::ready())
        return GdiplusNotInitialized;
    if (!g || !path || (!brush && !pen))
        return InvalidParameter;
    DrawContext d;
    if (!lh::win32::beginDraw(g->hdc, d))
        return Win32Error;
    XformD toDevice = d.dc->logicalToDevice();
    toDevice.dx += d.offset.x;
    toDevice.dy += d.offset.y;
    Geometry geo;
    if (!lh::gdiplus::figuresOf(*path, toDevice, geo.figures))
        return InvalidParameter;
    if (!d.target.bits || geo.figures.polys.empty() || d.clip.empty())
        return Ok;
    geo.devicePerLogical = std::sqrt(std::fabs(toDevice.determinant()));
    if (pen) {
        geo.pen = pen;
        geo.penWidth = pen->width * geo.devicePerLogical;
        if (!std::isfinite(geo.penWidth) || geo.penWidth > kMaxPenWidth)
            return ValueOverflow;
        // A zero width draws the thinnest line, as a one-pixel pen.
        if (geo.penWidth < 1 && pen->width == 0)
            geo.penWidth = 1;
    }
    geo.fill = brush != nullptr;
    geo.fillRule = path->fillMode;
    // One call fills or strokes: a solid fill or pen needs only the coverage.
    geo.coverageOnly = (brush && !pen && brush->kind == GpBrush::Kind::Solid) ||
                       (pen && !brush && pen->fill.kind == GpBrush::Kind::Solid);

    // Far-away points are cut to a guard around the target: what lies beyond is never seen.
    RECT clipBox = d.clip.bounds();
    int margin = static_cast<int>(std::min(geo.penWidth * std::max<double>(pen ? pen->miterLimit : 1, 2), 1e6)) + 16;
    RECT guard{clipBox.left - margin, clipBox.top - margin, clipBox.right + margin, clipBox.bottom + margin};
    cutToGuard(geo.figures, guard, geo.fill);

    bool aa = antialiased(g->smoothing);
    if (geo.fill && !aa) {
        std::vector<std::vector<POINT>> polys;
        for (const auto& f : geo.figures.polys) {
            std::vector<POINT> pts;
            for (const PointD& p : f)
                pts.push_back({static_cast<LONG>(std::floor(p.x + 0.5)), static_cast<LONG>(std::floor(p.y + 0.5))});
            polys.push_back(std::move(pts));
        }
        RECT lim = clipBox;
        geo.aliasedRegion = lh::win32::polygonRegion(polys, geo.fillRule == FillModeWinding ? WINDING : ALTERNATE, &lim);
        geo.aliasedFill = true;
    }

    RECT touched = bounds(geo);
    RECT area{std::max(touched.left, clipBox.left), std::max(touched.top, clipBox.top),
              std::min(touched.right, clipBox.right), std::min(touched.bottom, clipBox.bottom)};
    if (area.left >= area.right || area.top >= area.bottom)
        return Ok;
    int w = area.right - area.left;
    int bandRows = static_cast<int>(std::max<std::size_t>(1, kMaxScratchPixels / static_cast<std::size_t>(w)));
    for (int top = area.top; top < area.bottom; top += bandRows) {
        RECT band{area.left, top, area.right, std::min(area.bottom, top + bandRows)};
        int h = band.bottom - band.top;
        cairo_surface_t* s;
        int stride8 = cairo_format_stride_for_width(CAIRO_FORMAT_A8, w);
        if (geo.coverageOnly) {
            g->coverage.assign(static_cast<std::size_t>(stride8) * h, 0);
            s = cairo_image_surface_create_for_data(g->coverage.data(), CAIRO_FORMAT_A8, w, h, stride8);
        } else {
            g->scratch.assign(static_cast<std::size_t>(w) * h, 0);
            s = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(g->scratch.data()),
                                                    CAIRO_FORMAT_ARGB32, w, h, w * 4);
        }
        cairo_t* cr = cairo_create(s);
        cairo_translate(cr, -band.left, -band.top);
        cairo_set_antialias(cr, aa ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
        cairo_set_tolerance(cr, 0.05);
        if (geo.fill) {
            cairo_pattern_t* src = geo.coverageOnly ? cairo_pattern_create_rgba(0, 0, 0, 1) : sourceOf(*brush, 0, 0);
            cairo_set_source(cr, src);
            if (geo.aliasedFill) {
                for (const RECT& q : geo.aliasedRegion.rectangles())
                    if (q.bottom > band.top && q.top < band.bottom)
                        cairo_rectangle(cr, q.left, q.top, q.right - q.left, q.bottom - q.top);
                cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
                cairo_fill(cr);
                cairo_set_antialias(cr, aa ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
            } else {
                addPolys(cr, geo.figures, true);
                cairo_set_fill_rule(cr, geo.fillRule == FillModeWinding ? CAIRO_FILL_RULE_WINDING
                                                                        : CAIRO_FILL_RULE_EVEN_ODD);
                cairo_fill(cr);
            }
            cairo_pattern_destroy(src);
        }
        if (geo.pen)
            renderStroke(cr, geo, 0, 0);
        cairo_destroy(cr);
        cairo_surface_flush(s);
        cairo_surface_destroy(s);
        if (geo.coverageOnly)
            composeCoverage(d, g->coverage, stride8, band, d.clip, brush ? brush->colour : pen->fill.colour);
        else
            compose(d, g->scratch, band, d.clip);
    }
    return Ok;
}

Status shape(GpGraphics* g, const GpBrush* brush, const GpPen* pen, bool ellipse, REAL x, REAL y, REAL w, REAL h) {
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) || !std::isfinite(h))
        return InvalidParameter;
    GpPath p;
    Status s = ellipse ? GdipAddPathEllipse(&p, x, y, w, h) : GdipAddPathRectangle(&p, x, y, w, h);
    if (s != Ok)
        return s;
    return draw(g, brush, &p, pen);
}

}  // namespace

void lh::gdiplus::composeTextCoverage(const DrawContext& d, const std::vector<uint8_t>& coverage, int stride,
                                      const RECT& r, ARGB colour) {
    composeCoverage(d, coverage, stride, r, d.clip, colour);
}

GDIPLUS_API Status WINAPI GdipCreateFromHDC(HDC hdc, GpGraphics** out) {
    if (!out || !hdc)
        return InvalidParameter;
    if (!lh::gdiplus::ready())
        return GdiplusNotInitialized;
    if (!lh::win32::dcOf(hdc))
        return InvalidParameter;
    auto* g = new (std::nothrow) GpGraphics;
    if (!g)
        return OutOfMemory;
    g->hdc = hdc;
    *out = g;
    return Ok;
}

GDIPLUS_API Status WINAPI GdipDeleteGraphics(GpGraphics* g) {
    if (!g)
        return InvalidParameter;
    delete g;
    return Ok;
}

GDIPLUS_API Status WINAPI GdipFlush(GpGraphics* g, FlushIntention) {
    // Every call has drawn into the DC's pixels by the time it returns.
    return g ? Ok : InvalidParameter;
}

GDIPLUS_API Status WINAPI GdipSetSmoothingMode(GpGraphics* g, SmoothingMode mode) {
    if (!g || mode < SmoothingModeDefault || mode > SmoothingModeAntiAlias)
        return InvalidParameter;
    g->smoothing = mode == SmoothingModeDefault || mode == SmoothingModeHighSpeed ? SmoothingModeNone : mode;
    return Ok;
}

GDIPLUS_API Status WINAPI GdipGetSmoothingMode(GpGraphics* g, SmoothingMode* mode) {
    if (!g || !mode)
        return InvalidParameter;
    *mode = g->smoothing;
    return Ok;
}

GDIPLUS_API Status WINAPI GdipFillPath(GpGraphics* g, GpBrush* brush, GpPath* path) {
    if (!brush)
        return InvalidParameter;
    return draw(g, brush, path, nullptr);
}

GDIPLUS_API Status WINAPI GdipDrawPath(GpGraphics* g, GpPen* pen, GpPath* path) {
    if (!pen)
        return InvalidParameter;
    return draw(g, nullptr, path, pen);
}

GDIPLUS_API Status WINAPI GdipFillEllipse(GpGraphics* g, GpBrush* brush, REAL x, REAL y, REAL w, REAL h) {
    if (!brush)
        return InvalidParameter;
    return shape(g, brush, nullptr, true, x, y, w, h);
}

GDIPLUS_API Status WINAPI GdipDrawEllipse(GpGraphics* g, GpPen* pen, REAL x, REAL y, REAL w, REAL h) {
    if (!pen)
        return InvalidParameter;
    return shape(g, nullptr, pen, true, x, y, w, h);
}

GDIPLUS_API Status WINAPI GdipFillRectangle(GpGraphics* g, GpBrush* brush, REAL x, REAL y, REAL w, REAL h) {
    if (!brush)
        return InvalidParameter;
    return shape(g, brush, nullptr, false, x, y, w, h);
}

GDIPLUS_API Status WINAPI GdipDrawRectangle(GpGraphics* g, GpPen* pen, REAL x, REAL y, REAL w, REAL h) {
    if (!pen)
        return InvalidParameter;
    return shape(g, nullptr, pen, false, x, y, w, h);
}

GDIPLUS_API Status WINAPI GdipDrawLine(GpGraphics* g, GpPen* pen, REAL x1, REAL y1, REAL x2, REAL y2) {
    if (!pen)
        return InvalidParameter;
    GpPath p;
    Status s = GdipAddPathLine(&p, x1, y1, x2, y2);
    if (s != Ok)
        return s;
    return draw(g, nullptr, &p, pen);
}
