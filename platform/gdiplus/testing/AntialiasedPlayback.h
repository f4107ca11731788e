// A record callback for the tests and the demo that plays an enhanced metafile anti-aliased:
// shape records are drawn again as anti-aliased paths (the shape recorded into a GDI path on
// the DC, read back, filled and stroked with the DC's pen and brush converted), everything
// else is played unchanged. It exercises what clip-art playback needs of the layer.
#pragma once

#include "gdiplus/Gdiplus.h"

#include <cstring>
#include <vector>

namespace lh::gdiplus::testing {

// Replays an enhanced metafile through a Graphics and replaces GDI's drawing of shapes, lines and
// painted paths with anti-aliased drawing. playAntialiased passes a Playback to the enumeration;
// for a record the callback asks handle, which answers 0 when it has dealt with it and -1 when the
// metafile must play it. shapeRecord and boxRecord check the payload, let GDI record the shape
// into the DC's path and call drawPath, which reads the path back and paints it with the converted
// pen and brush. The Playback carries the DC, the bracket flag and the shape count between
// records.
struct Playback {
    Gdiplus::Metafile* metafile = nullptr;
    bool insidePath = false;
    HDC hdc = nullptr;
    // Only every n-th shape record is taken over (1: all of them).
    int every = 1;
    int shapes = 0;
};

namespace detail {

// Solid is also the fallback, so PS_INSIDEFRAME comes out unbroken. The mask drops the type, cap
// and join bits, which lets a caller pass the whole style word.
inline Gdiplus::DashStyle dashOf(DWORD style) {
    switch (style & PS_STYLE_MASK) {
    case PS_DASH:
        return Gdiplus::DashStyleDash;
    case PS_DOT:
        return Gdiplus::DashStyleDot;
    case PS_DASHDOT:
        return Gdiplus::DashStyleDashDot;
    case PS_DASHDOTDOT:
        return Gdiplus::DashStyleDashDotDot;
    default:
        return Gdiplus::DashStyleSolid;
    }
}

// COLORREF has red in its low byte and ARGB has blue there, so the channels change places and
// alpha becomes 255: RGB(255, 0, 0) is 0x000000FF and turns into 0xFFFF0000.
inline Gdiplus::ARGB opaque(COLORREF c) { return 0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

// The DC's pen as a drawing pen, or null when it has none or it cannot be read.
inline Gdiplus::Pen* convertPen(HDC hdc) {
    using namespace Gdiplus;
    HGDIOBJ h = GetCurrentObject(hdc, OBJ_PEN);
    if (!h)
        return nullptr;
    if (GetObjectType(h) == OBJ_EXTPEN) {
        std::vector<BYTE> buf(428);
        // The description grows by one DWORD per dash entry, so the size offered rises by four
        // until the call succeeds: a pen that takes 40 bytes is read on the fourth try, after 28,
        // 32 and 36. Beyond 428 the pen counts as unreadable.
        int size = 28;
        while (size <= 428 && GetObjectA(h, size, buf.data()) == 0)
            size += 4;
        if (size > 428)
            return nullptr;
        EXTLOGPEN lp;
        // Just the fixed part goes into the struct, whose entry array has room for one element;
        // dash entries are copied from buf further down.
        std::memcpy(&lp, buf.data(), offsetof(EXTLOGPEN, elpStyleEntry));
        bool geometric = (lp.elpPenStyle & PS_TYPE_MASK) == PS_GEOMETRIC;
        // A cosmetic pen gets width 1 whatever elpWidth holds.
        auto* pen = new Pen(Color(opaque(lp.elpColor)), geometric ? static_cast<REAL>(lp.elpWidth) : 1.0f);
        DWORD style = lp.elpPenStyle & PS_STYLE_MASK;
        // A null pen comes back as a fully transparent pen, because drawPath takes a null pointer
        // for a failed conversion and would decline a shape that merely has no outline.
        if (style == PS_NULL) {
            pen->SetColor(Color(0, 0, 0, 0));
            return pen;
        }
        if (style == PS_INSIDEFRAME && geometric)
            pen->SetAlignment(PenAlignmentInset);
        else if (style == PS_USERSTYLE && lp.elpNumEntries > 0) {
            std::vector<REAL> dashes;
            for (DWORD i = 0; i < lp.elpNumEntries; ++i) {
                DWORD e;
                std::memcpy(&e, buf.data() + offsetof(EXTLOGPEN, elpStyleEntry) + 4 * i, 4);
                dashes.push_back(static_cast<REAL>(e));
            }
            pen->SetDashPattern(dashes.data(), static_cast<INT>(dashes.size()));
        } else if (style != PS_ALTERNATE)
            pen->SetDashStyle(dashOf(style));
        // Cosmetic pens keep the Pen's default caps and joins. The default branch below is also
        // the one for PS_ENDCAP_ROUND, whose value is 0.
        if (geometric) {
            switch (lp.elpPenStyle & PS_ENDCAP_MASK) {
            case PS_ENDCAP_SQUARE:
                pen->SetLineCap(LineCapSquare, LineCapSquare, DashCapFlat);
                break;
            case PS_ENDCAP_FLAT:
                pen->SetLineCap(LineCapFlat, LineCapFlat, DashCapFlat);
                break;
            default:
                pen->SetLineCap(LineCapRound, LineCapRound, DashCapRound);
                break;
            }
            DWORD join = lp.elpPenStyle & PS_JOIN_MASK;
            pen->SetLineJoin(join == PS_JOIN_BEVEL ? LineJoinBevel : join == PS_JOIN_MITER ? LineJoinMiter : LineJoinRound);
        }
        // The pen's brush is applied last because it overrides the colour: a null brush hides the
        // stroke, and a hatch puts the DC's background colour between its lines. The cast holds
        // because GDI and GDI+ number the hatches 0 to 5 alike.
        if (lp.elpBrushStyle == BS_NULL) {
            pen->SetColor(Color(0, 0, 0, 0));
        } else if (lp.elpBrushStyle == BS_HATCHED && lp.elpHatch <= HS_DIAGCROSS) {
            HatchBrush hatch(static_cast<HatchStyle>(lp.elpHatch), Color(opaque(lp.elpColor)),
                             Color(opaque(GetBkColor(hdc))));
            pen->SetBrush(&hatch);
        }
        return pen;
    }
    LOGPEN lp{};
    if (GetObjectA(h, sizeof lp, &lp) == 0)
        return nullptr;
    auto* pen = new Pen(Color(opaque(lp.lopnColor)), static_cast<REAL>(lp.lopnWidth.x));
    if ((lp.lopnStyle & PS_STYLE_MASK) == PS_NULL) {
        pen->SetColor(Color(0, 0, 0, 0));
        return pen;
    }
    // Inside-frame is a matter of alignment, not of dashes, so it does not go through dashOf.
    if ((lp.lopnStyle & PS_STYLE_MASK) == PS_INSIDEFRAME)
        pen->SetAlignment(PenAlignmentInset);
    else
        pen->SetDashStyle(dashOf(lp.lopnStyle));
    // A LOGPEN has no cap or join fields; GDI draws these pens with round ones.
    pen->SetLineJoin(LineJoinRound);
    pen->SetLineCap(LineCapRound, LineCapRound, DashCapRound);
    return pen;
}

// The DC's brush as a drawing brush, or null for none and for patterns.
inline Gdiplus::Brush* convertBrush(HDC hdc) {
    using namespace Gdiplus;
    HGDIOBJ h = GetCurrentObject(hdc, OBJ_BRUSH);
    LOGBRUSH lb{};
    if (!h || GetObjectA(h, sizeof lb, &lb) == 0)
        return nullptr;
    switch (lb.lbStyle) {
    case BS_SOLID:
        return new SolidBrush(Color(opaque(lb.lbColor)));
    // Transparent rather than null, as with pens, so that null is left to mean a brush that could
    // not be converted.
    case BS_NULL:
        return new SolidBrush(Color(0, 0, 0, 0));
    case BS_HATCHED:
        if (lb.lbHatch > HS_DIAGCROSS)
            return nullptr;
        return new HatchBrush(static_cast<HatchStyle>(lb.lbHatch), Color(opaque(lb.lbColor)),
                              Color(opaque(GetBkColor(hdc))));
    default:
        return nullptr;
    }
}

// The DC's path in logical coordinates as a drawing path (null when empty or unreadable).
inline Gdiplus::GraphicsPath* readPath(HDC hdc) {
    using namespace Gdiplus;
    POINT wo{}, vo{};
    GetWindowOrgEx(hdc, &wo);
    GetViewportOrgEx(hdc, &vo);
    // GetPath answers in logical coordinates that GDI works out from the mapping. When an origin
    // is negative, the points are read under a one-to-one mapping with both origins at 0 instead,
    // and the loop below undoes the DC's mapping itself.
    bool viaDevice = wo.x < 0 || wo.y < 0 || vo.x < 0 || vo.y < 0;
    SIZE we{1, 1}, ve{1, 1};
    int saved = 0;
    if (viaDevice) {
        // The extents have to be read before the setters below replace them, since the conversion
        // back needs the old values.
        GetWindowExtEx(hdc, &we);
        GetViewportExtEx(hdc, &ve);
        saved = SaveDC(hdc);
        SelectClipRgn(hdc, nullptr);
        SetMapMode(hdc, MM_ANISOTROPIC);
        SetWindowOrgEx(hdc, 0, 0, nullptr);
        SetViewportOrgEx(hdc, 0, 0, nullptr);
        SetWindowExtEx(hdc, 1, 1, nullptr);
        SetViewportExtEx(hdc, 1, 1, nullptr);
    }
    // This first call asks for the number of points; a failure gives -1, which leaves both vectors
    // empty and skips the second call.
    int n = GetPath(hdc, nullptr, nullptr, 0);
    std::vector<POINT> pts(n > 0 ? static_cast<std::size_t>(n) : 0);
    std::vector<BYTE> types(pts.size());
    if (n > 0)
        n = GetPath(hdc, pts.data(), types.data(), n);
    if (viaDevice) {
        for (POINT& p : pts) {
            // Takes off the viewport origin, scales by window extent over viewport extent and adds
            // the window origin. With vo 5, we 100, ve 50 and wo -10, a 30 becomes (30 - 5) * 100
            // / 50 - 10 = 40.
            p.x = static_cast<LONG>((p.x - vo.x) * static_cast<double>(we.cx) / ve.cx + wo.x);
            p.y = static_cast<LONG>((p.y - vo.y) * static_cast<double>(we.cy) / ve.cy + wo.y);
        }
        RestoreDC(hdc, saved);
    }
    // Tested after the restore, so that a failed read does not leave the DC in the temporary
    // mapping.
    if (n <= 0)
        return nullptr;
    std::vector<Point> gp;
    std::vector<BYTE> gt;
    for (int i = 0; i < n; ++i) {
        gp.push_back({pts[static_cast<std::size_t>(i)].x, pts[static_cast<std::size_t>(i)].y});
        BYTE t = types[static_cast<std::size_t>(i)];
        // The close flag can sit on a line or curve point, so it is masked off for the comparison
        // and carried over separately. A closing PT_LINETO becomes PathPointTypeLine with
        // PathPointTypeCloseSubpath; what is neither a move nor a line counts as a curve point.
        BYTE k = (t & ~PT_CLOSEFIGURE) == PT_MOVETO   ? PathPointTypeStart
                 : (t & ~PT_CLOSEFIGURE) == PT_LINETO ? PathPointTypeLine
                                                      : PathPointTypeBezier;
        gt.push_back(static_cast<BYTE>(k | ((t & PT_CLOSEFIGURE) ? PathPointTypeCloseSubpath : 0)));
    }
    auto* path = new GraphicsPath(gp.data(), gt.data(), n,
                                  GetPolyFillMode(hdc) == ALTERNATE ? FillModeAlternate : FillModeWinding);
    if (path->GetLastStatus() != Ok) {
        delete path;
        return nullptr;
    }
    return path;
}

// Draws the DC's ended path anti-aliased: filled with the brush, then stroked with the pen.
inline bool drawPath(HDC hdc, bool withBrush, bool withPen) {
    using namespace Gdiplus;
    Pen* pen = withPen ? convertPen(hdc) : nullptr;
    Brush* brush = withBrush ? convertBrush(hdc) : nullptr;
    GraphicsPath* path = readPath(hdc);
    // What was asked for must have been converted, or nothing is drawn: with a pattern brush the
    // outline is left out too, and GDI plays the whole record instead of half of it.
    bool ok = path && (!withPen || pen) && (!withBrush || brush);
    if (ok) {
        Graphics g(hdc);
        g.Flush();
        g.SetSmoothingMode(SmoothingModeAntiAlias);
        if (brush)
            ok = g.FillPath(brush, path) == Ok;
        if (ok && pen) {
            FLOAT limit = 10;
            GetMiterLimit(hdc, &limit);
            // The pen receives a fifth of the DC's limit, so GDI's default of 10 becomes 2.
            pen->SetMiterLimit(limit * 0.2f);
            g.DrawPath(pen, path);
        }
    }
    delete pen;
    delete brush;
    delete path;
    return ok;
}

// Reads count points from offset at, or none when they do not fit. Testing at first keeps size -
// at from wrapping, and dividing avoids an overflow in count * each: with size 36, at 20 and
// 8-byte points, 16 / 8 allows two, so a count of 3 gives an empty vector.
inline std::vector<POINT> points(const BYTE* data, UINT size, std::size_t at, uint32_t count, bool small) {
    std::vector<POINT> pts;
    std::size_t each = small ? 4 : 8;
    if (at > size || count > (size - at) / each)
        return pts;
    for (uint32_t i = 0; i < count; ++i) {
        const BYTE* p = data + at + i * each;
        if (small) {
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

// A read past the end yields 0, so a polyline record too short to hold its count looks empty and
// is declined.
inline uint32_t u32(const BYTE* data, UINT size, std::size_t at) {
    uint32_t v = 0;
    if (at + 4 <= size)
        std::memcpy(&v, data + at, 4);
    return v;
}

// A shape record drawn as a GDI path and then anti-aliased: 0 when drawn, -1 when declined.
inline int shapeRecord(Playback& pb, int type, const BYTE* d, UINT size) {
    HDC hdc = pb.hdc;
    bool small = type >= 85;
    int base = small ? type - 83 : type;  // 85.. are the 16-bit forms of 2..
    // Polygons (3) and poly-polygons (8) are filled; the curves and polylines are just stroked.
    bool brush = base == 3 || base == 8;
    std::vector<POINT> pts;
    std::vector<INT> counts;
    if (base >= 2 && base <= 6) {
        pts = points(d, size, 20, u32(d, size, 16), small);
        if (pts.empty())
            return -1;
    } else if (base == 7 || base == 8) {
        uint32_t polys = u32(d, size, 16), total = u32(d, size, 20);
        // The polygon count is at 16, the point total at 20, the counts start at 24 and the points
        // follow them. Two polygons of 4 and 3 points in 16-bit form take 60 bytes: counts at 24
        // and 28, points from 32. Capping polys at size / 4 bounds the loop by the record's
        // length.
        if (polys == 0 || polys > size / 4)
            return -1;
        uint64_t sum = 0;
        for (uint32_t i = 0; i < polys; ++i) {
            counts.push_back(static_cast<INT>(u32(d, size, 24 + 4 * i)));
            // Added as unsigned values into 64 bits, so a huge count stored as a negative INT
            // cannot cancel another, nor can a wrap at 32 bits make the sum match total.
            sum += static_cast<uint32_t>(counts.back());
        }
        if (sum != total)
            return -1;
        pts = points(d, size, 24 + 4 * std::size_t(polys), total, small);
        if (pts.size() != total)
            return -1;
    }
    if (!BeginPath(hdc))
        return -1;
    BOOL ok = FALSE;
    auto n = static_cast<DWORD>(pts.size());
    switch (base) {
    case 2:
        ok = PolyBezier(hdc, pts.data(), n);
        break;
    case 3:
        ok = Polygon(hdc, pts.data(), static_cast<int>(n));
        break;
    case 4:
        ok = Polyline(hdc, pts.data(), static_cast<int>(n));
        break;
    // This form and the next start at the DC's current position and move it, as the record itself
    // would.
    case 5:
        ok = PolyBezierTo(hdc, pts.data(), n);
        break;
    case 6:
        ok = PolylineTo(hdc, pts.data(), n);
        break;
    case 7: {
        std::vector<DWORD> c(counts.begin(), counts.end());
        ok = PolyPolyline(hdc, pts.data(), c.data(), static_cast<DWORD>(c.size()));
        break;
    }
    case 8:
        ok = PolyPolygon(hdc, pts.data(), counts.data(), static_cast<int>(counts.size()));
        break;
    default:
        break;
    }
    // Ended even when the call failed; an open bracket would swallow what GDI plays next.
    EndPath(hdc);
    if (!ok)
        return -1;
    return drawPath(hdc, brush, true) ? 0 : -1;
}

// Box shapes (ellipse, rectangle, round rectangle, arc, chord, pie) the same way.
inline int boxRecord(Playback& pb, int type, const BYTE* d, UINT size) {
    // The box takes 16 bytes, the corner size of a round rectangle brings it to 24, and the two
    // end points of an arc, chord or pie to 32.
    if (size < (type == 42 || type == 43 ? 16u : type == 44 ? 24u : 32u))
        return -1;
    auto v = [&](std::size_t at) { return static_cast<int>(static_cast<int32_t>(u32(d, size, at))); };
    HDC hdc = pb.hdc;
    if (!BeginPath(hdc))
        return -1;
    BOOL ok = FALSE;
    switch (type) {
    case 42:
        ok = Ellipse(hdc, v(0), v(4), v(8), v(12));
        break;
    case 43:
        ok = Rectangle(hdc, v(0), v(4), v(8), v(12));
        break;
    case 44:
        ok = RoundRect(hdc, v(0), v(4), v(8), v(12), v(16), v(20));
        break;
    case 45:
        ok = Arc(hdc, v(0), v(4), v(8), v(12), v(16), v(20), v(24), v(28));
        break;
    case 46:
        ok = Chord(hdc, v(0), v(4), v(8), v(12), v(16), v(20), v(24), v(28));
        break;
    case 47:
        ok = Pie(hdc, v(0), v(4), v(8), v(12), v(16), v(20), v(24), v(28));
        break;
    default:
        break;
    }
    EndPath(hdc);
    if (!ok)
        return -1;
    // An arc (45) is an open line, so the brush is left out.
    return drawPath(hdc, type != 45, true) ? 0 : -1;
}

inline int handle(Playback& pb, int type, const BYTE* d, UINT size) {
    bool shape = (type >= 2 && type <= 8) || (type >= 85 && type <= 91);
    bool box = type >= 42 && type <= 47;
    if (shape || box) {
        // The order matters: a shape inside a path bracket is declined before the counter moves,
        // so it does not shift which later shapes are taken. With every = 2, counts 0 and 2 are
        // taken and 1 is declined. every is a divisor and must not be 0.
        if (pb.insidePath || pb.shapes++ % pb.every != 0)
            return -1;
        return shape ? shapeRecord(pb, type, d, size) : boxRecord(pb, type, d, size);
    }
    switch (type) {
    case 40: {  // delete object: stock objects selected around it
        HGDIOBJ pen = SelectObject(pb.hdc, GetStockObject(WHITE_PEN));
        HGDIOBJ brush = SelectObject(pb.hdc, GetStockObject(NULL_BRUSH));
        pb.metafile->PlayRecord(type, 0, size, d);
        SelectObject(pb.hdc, pen);
        SelectObject(pb.hdc, brush);
        // The record was played above, and 0 keeps the callback from playing it again.
        return 0;
    }
    case 54: {  // line-to: a direct line from the current position
        // Inside a bracket the line belongs to the path GDI is recording, so GDI has to play it.
        if (pb.insidePath || size < 8)
            return -1;
        POINT cp{};
        GetCurrentPositionEx(pb.hdc, &cp);
        Gdiplus::Pen* pen = convertPen(pb.hdc);
        if (!pen)
            return -1;
        auto x = static_cast<int32_t>(u32(d, size, 0)), y = static_cast<int32_t>(u32(d, size, 4));
        Gdiplus::Graphics g(pb.hdc);
        g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
        bool ok = g.DrawLine(pen, static_cast<Gdiplus::REAL>(cp.x), static_cast<Gdiplus::REAL>(cp.y),
                             static_cast<Gdiplus::REAL>(x), static_cast<Gdiplus::REAL>(y)) == Gdiplus::Ok;
        delete pen;
        if (!ok)
            return -1;
        // Drawing through Graphics does not move GDI's current position; setting it here keeps a
        // run of line-to records connected.
        MoveToEx(pb.hdc, x, y, nullptr);
        return 0;
    }
    case 59:  // begin path
        pb.insidePath = true;
        // GDI still has to open the bracket itself; the flag merely makes the shapes that follow
        // go into it.
        return -1;
    case 60:  // end path
    case 68:  // abort path
        pb.insidePath = false;
        return -1;
    case 62:  // fill path
    case 63:  // stroke and fill path
    case 64:  // stroke path
        // A path can be painted while its bracket is still open. It is ended here because GetPath
        // reads finished paths only.
        if (pb.insidePath) {
            CloseFigure(pb.hdc);
            EndPath(pb.hdc);
            pb.insidePath = false;
        }
        // 62 leaves out the pen, 64 the brush, and 63 uses both. These records are not counted, so
        // every does not thin them out.
        return drawPath(pb.hdc, type != 64, type != 62) ? 0 : -1;
    default:
        return -1;
    }
}

}  // namespace detail

// The callback: records it declines are played unchanged; it always asks for the next one.
inline BOOL CALLBACK antialiasingCallback(Gdiplus::EmfPlusRecordType type, UINT flags, UINT size, const BYTE* data,
                                          void* param) {
    auto& pb = *static_cast<Playback*>(param);
    if (detail::handle(pb, type, data, size) == -1)
        pb.metafile->PlayRecord(type, flags, size, data);
    return TRUE;
}

// Plays `emf` anti-aliased into (0, 0, w, h) of hdc; `every` takes over every n-th shape only.
inline void playAntialiased(HDC hdc, HENHMETAFILE emf, int w, int h, int every = 1) {
    Gdiplus::Metafile mf(emf);
    Gdiplus::Graphics g(hdc);
    Playback pb;
    pb.metafile = &mf;
    pb.hdc = hdc;
    pb.every = every;
    // The corners go top left, top right, bottom left: w 200 and h 100 give (0, 0), (200, 0) and
    // (0, 100).
    Gdiplus::Point dest[3] = {{0, 0}, {w, 0}, {0, h}};
    g.EnumerateMetafile(&mf, dest, 3, antialiasingCallback, &pb);
}

}  // namespace lh::gdiplus::testing
