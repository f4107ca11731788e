// Clip-art playback: loading, the anti-aliasing record callback, the pen and
// brush conversions and the combination of the white and black renderings.
#include "editing/MetafileShape.h"

#include "gdiplus/Gdiplus.h"
#include "orlo/OrloDLL.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace Gdiplus;

constexpr uint32_t kPlaceableKey = 0x9AC6CDD7u;
constexpr long kPlaceableHeaderSize = 22;
constexpr std::size_t kWmfHeaderSize = 18;
// Extended pen descriptions are read with growing buffers up to this size.
constexpr int kFirstPenBuffer = 28;
constexpr int kLastPenBuffer = 428;

// ---- reading record fields within the record's bytes ----

struct Record {
    const BYTE* data;
    UINT size;

    bool has(std::size_t at, std::size_t n) const { return at <= size && n <= size - at; }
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
        if (count == 0 || at > size || count > (size - at) / each)
            return pts;
        pts.reserve(count);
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
};

// ---- pen and brush conversion ----

ARGB opaque(COLORREF c) {
    return 0xFF000000u | (ARGB(GetRValue(c)) << 16) | (ARGB(GetGValue(c)) << 8) | GetBValue(c);
}

// Maps the GDI pen styles solid to dash-dot-dot; answers false for the others.
bool dashStyleOf(DWORD style, DashStyle* out) {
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
    while (size <= kLastPenBuffer && GetObjectA(h, size, buf.data()) == 0)
        size += 4;
    if (size > kLastPenBuffer)
        return nullptr;
    EXTLOGPEN lp;
    std::memcpy(&lp, buf.data(), offsetof(EXTLOGPEN, elpStyleEntry));
    bool geometric = (lp.elpPenStyle & PS_TYPE_MASK) == PS_GEOMETRIC;
    auto pen = std::make_unique<Pen>(Color(opaque(lp.elpColor)), geometric ? static_cast<REAL>(lp.elpWidth) : 1.0f);
    DWORD style = lp.elpPenStyle & PS_STYLE_MASK;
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
        std::size_t n = lp.elpNumEntries < fit ? lp.elpNumEntries : fit;
        std::vector<REAL> dashes;
        for (std::size_t i = 0; i < n; ++i) {
            DWORD e;
            std::memcpy(&e, buf.data() + offsetof(EXTLOGPEN, elpStyleEntry) + 4 * i, 4);
            dashes.push_back(static_cast<REAL>(e));
        }
        if (!dashes.empty())
            pen->SetDashPattern(dashes.data(), static_cast<INT>(dashes.size()));
    }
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
    if (style == PS_INSIDEFRAME)
        pen->SetAlignment(PenAlignmentInset);
    else if (dashStyleOf(style, &dash))
        pen->SetDashStyle(dash);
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
    case BS_NULL:
        return std::make_unique<SolidBrush>(Color(0, 0, 0, 0));
    case BS_HATCHED:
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
    POINT wo{}, vo{};
    GetWindowOrgEx(dc, &wo);
    GetViewportOrgEx(dc, &vo);
    bool viaDevice = wo.x < 0 || wo.y < 0 || vo.x < 0 || vo.y < 0;
    SIZE we{1, 1}, ve{1, 1};
    int saved = 0;
    if (viaDevice) {
        GetWindowExtEx(dc, &we);
        GetViewportExtEx(dc, &ve);
        if (ve.cx == 0 || ve.cy == 0)
            return nullptr;
        saved = SaveDC(dc);
        SelectClipRgn(dc, nullptr);
        SetMapMode(dc, MM_ANISOTROPIC);
        SetWindowOrgEx(dc, 0, 0, nullptr);
        SetViewportOrgEx(dc, 0, 0, nullptr);
        SetWindowExtEx(dc, 1, 1, nullptr);
        SetViewportExtEx(dc, 1, 1, nullptr);
    }
    int n = GetPath(dc, nullptr, nullptr, 0);
    std::vector<POINT> pts(n > 0 ? static_cast<std::size_t>(n) : 0);
    std::vector<BYTE> types(pts.size());
    if (n > 0)
        n = GetPath(dc, pts.data(), types.data(), n);
    if (viaDevice) {
        for (POINT& p : pts) {
            p.x = static_cast<LONG>((p.x - vo.x) * static_cast<double>(we.cx) / ve.cx + wo.x);
            p.y = static_cast<LONG>((p.y - vo.y) * static_cast<double>(we.cy) / ve.cy + wo.y);
        }
        RestoreDC(dc, saved);
    }
    if (n <= 0)
        return nullptr;
    std::vector<Point> gp;
    std::vector<BYTE> gt;
    gp.reserve(static_cast<std::size_t>(n));
    gt.reserve(static_cast<std::size_t>(n));
    for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) {
        gp.push_back({pts[i].x, pts[i].y});
        BYTE kind = types[i] & ~PT_CLOSEFIGURE;
        BYTE t = kind == PT_MOVETO ? PathPointTypeStart : kind == PT_LINETO ? PathPointTypeLine : PathPointTypeBezier;
        if (types[i] & PT_CLOSEFIGURE)
            t |= PathPointTypeCloseSubpath;
        gt.push_back(t);
    }
    auto path = std::make_unique<GraphicsPath>(gp.data(), gt.data(), n,
                                               GetPolyFillMode(dc) == ALTERNATE ? FillModeAlternate : FillModeWinding);
    if (path->GetLastStatus() != Ok)
        return nullptr;
    return path;
}

enum class Fill { No, Yes };
enum class Stroke { No, Yes };

// Draws the DC's ended path anti-aliased: filled with the brush, then (when
// the fill worked) stroked with the pen. False declines the record.
bool drawPath(HDC dc, Fill fill, Stroke stroke) {
    std::unique_ptr<Pen> pen = stroke == Stroke::Yes ? convertPen(dc) : nullptr;
    std::unique_ptr<Brush> brush = fill == Fill::Yes ? convertBrush(dc) : nullptr;
    if ((stroke == Stroke::Yes && !pen) || (fill == Fill::Yes && !brush))
        return false;
    std::unique_ptr<GraphicsPath> path = readPath(dc);
    if (!path)
        return false;
    Graphics g(dc);
    g.Flush();
    g.SetSmoothingMode(SmoothingModeAntiAlias);
    if (brush && g.FillPath(brush.get(), path.get()) != Ok)
        return false;
    if (pen) {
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
    if (!BeginPath(dc))
        return -1;
    BOOL ok = draw();
    EndPath(dc);
    if (!ok) {
        AbortPath(dc);
        return -1;
    }
    return drawPath(dc, fill, Stroke::Yes) ? 0 : -1;
}

// Poly records: bounds, count, points.
int polyRecord(HDC dc, int type, const Record& r) {
    bool small = type >= 85;
    int base = small ? type - 83 : type;
    std::vector<POINT> pts = r.points(20, r.u32(16), small);
    if (pts.empty())
        return -1;
    auto n = static_cast<DWORD>(pts.size());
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
    if (parts == 0 || !r.has(24, std::size_t(parts) * 4))
        return -1;
    std::vector<DWORD> counts(parts);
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
    std::vector<INT> ints(counts.begin(), counts.end());
    return viaPath(dc, Fill::Yes,
                   [&] { return PolyPolygon(dc, pts.data(), ints.data(), static_cast<int>(ints.size())); });
}

int polyDrawRecord(HDC dc, int type, const Record& r) {
    bool small = type == 92;
    uint32_t count = r.u32(16);
    std::vector<POINT> pts = r.points(20, count, small);
    std::size_t typesAt = 20 + std::size_t(count) * (small ? 4 : 8);
    if (pts.empty() || !r.has(typesAt, count))
        return -1;
    const BYTE* kinds = r.data + typesAt;
    return viaPath(dc, Fill::No, [&] { return PolyDraw(dc, pts.data(), kinds, static_cast<int>(count)); });
}

// Box records: a rectangle, then corner size or the start and end points.
int boxRecord(HDC dc, int type, const Record& r) {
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
    if (!pen || !brush)
        return -1;
    auto x = static_cast<REAL>(r.i32(0)), y = static_cast<REAL>(r.i32(4));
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
    GetCurrentPositionEx(dc, &cp);
    int32_t x = r.i32(0), y = r.i32(4);
    Graphics g(dc);
    g.SetSmoothingMode(SmoothingModeAntiAlias);
    if (g.DrawLine(pen.get(), static_cast<REAL>(cp.x), static_cast<REAL>(cp.y), static_cast<REAL>(x),
                   static_cast<REAL>(y)) != Ok)
        return -1;
    MoveToEx(dc, x, y, nullptr);
    return 0;
}

// 0 when the record was drawn here, -1 to have it played unchanged.
int handleRecord(MetafileShape::Playback& pb, int type, const Record& r) {
    HDC dc = pb.dc;
    bool shape = (type >= 2 && type <= 8) || (type >= 41 && type <= 47) || type == 54 || type == 55 ||
                 type == 56 || (type >= 85 && type <= 92);
    // Inside a path bracket shapes go into the DC's path as GDI puts them.
    if (shape && pb.insidePath)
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
        return 0;
    }
    case 41: return angleArcRecord(dc, r);
    case 42: case 43: return directBoxRecord(dc, type, r);
    case 44: case 45: case 46: case 47: case 55: return boxRecord(dc, type, r);
    case 54: return lineToRecord(dc, r);
    case 56: case 92: return polyDrawRecord(dc, type, r);
    case 59:
        pb.insidePath = 1;
        return -1;
    case 60: case 68:
        pb.insidePath = 0;
        return -1;
    case 62: case 63: case 64:
        if (pb.insidePath) {
            CloseFigure(dc);
            EndPath(dc);
            pb.insidePath = 0;
        }
        return drawPath(dc, type == 64 ? Fill::No : Fill::Yes, type == 62 ? Stroke::No : Stroke::Yes) ? 0 : -1;
    default:
        return -1;
    }
}

BOOL CALLBACK recordCallback(EmfPlusRecordType type, UINT flags, UINT size, const BYTE* data, void* param) {
    auto& pb = *static_cast<MetafileShape::Playback*>(param);
    if (handleRecord(pb, static_cast<int>(type), Record{data, data ? size : 0}) == -1)
        pb.metafile->PlayRecord(type, flags, size, data);
    return TRUE;
}

// ---- Windows metafile files ----

HENHMETAFILE readWindowsMetafile(const char* path) {
    // Read as the system's file (paths are Windows paths like every other).
    HANDLE f = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return nullptr;
    HENHMETAFILE result = nullptr;
    DWORD high = 0;
    const DWORD low = GetFileSize(f, &high);
    const uint64_t fileSize = (uint64_t(high) << 32) | low;
    auto readAt = [&](uint64_t at, void* to, std::size_t n) {
        DWORD got = 0;
        return SetFilePointer(f, LONG(at), nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER &&
               ReadFile(f, to, DWORD(n), &got, nullptr) && got == n;
    };
    uint32_t key = 0;
    if (low != INVALID_FILE_SIZE && high == 0 && readAt(0, &key, 4)) {
        const uint64_t start = key == kPlaceableKey ? kPlaceableHeaderSize : 0;
        BYTE header[kWmfHeaderSize];
        if (fileSize >= start && readAt(start, header, sizeof header)) {
            uint16_t kind;
            uint32_t words;
            std::memcpy(&kind, header, 2);
            std::memcpy(&words, header + 6, 4);
            // The byte count is figured in 64 bits and must lie within the file.
            uint64_t bytes = uint64_t(words) * 2;
            uint64_t room = fileSize - start;
            if ((kind == 1 || kind == 2) && bytes >= kWmfHeaderSize && bytes <= room) {
                std::vector<BYTE> data(static_cast<std::size_t>(bytes));
                if (readAt(start, data.data(), data.size()))
                    result = SetWinMetaFileBits(static_cast<UINT>(data.size()), data.data(), nullptr, nullptr);
            }
        }
    }
    CloseHandle(f);
    return result;
}

struct LockedDib {
    explicit LockedDib(HGLOBAL h) : handle(h), p(h ? static_cast<BYTE*>(GlobalLock(h)) : nullptr) {}
    ~LockedDib() {
        if (p)
            GlobalUnlock(handle);
    }
    BITMAPINFOHEADER* header() const { return reinterpret_cast<BITMAPINFOHEADER*>(p); }
    HGLOBAL handle;
    BYTE* p;
};

std::size_t rowBytes(LONG width, int bits) {
    return ((static_cast<std::size_t>(width) * static_cast<std::size_t>(bits) + 31) / 32) * 4;
}

// Alpha from the difference W - B of the deciding channel (index d + 255),
// figured in doubles and truncated exactly as the rule states, then clamped.
struct CombineTables {
    BYTE alpha[511];
    // quotient[a][b] = min(255, b * 255 / a); row 0 is unused.
    BYTE quotient[256][256];
    CombineTables() {
        constexpr double kInv255 = 1.0 / 255.0;
        for (int d = -255; d <= 255; ++d) {
            int a = static_cast<int>((1.0 - d * kInv255) * 255.0);
            alpha[d + 255] = static_cast<BYTE>(a < 0 ? 0 : a > 255 ? 255 : a);
        }
        std::memset(quotient[0], 0, sizeof quotient[0]);
        for (int a = 1; a < 256; ++a)
            for (int b = 0; b < 256; ++b) {
                int v = b * 255 / a;
                quotient[a][b] = static_cast<BYTE>(v > 255 ? 255 : v);
            }
    }
};

const CombineTables& combineTables() {
    static const CombineTables tables;
    return tables;
}

// Combines `height` rows of the white and the black rendering (24-bit rows
// `srcRow` bytes apart) into image rows of the same layout and 8-bit mask
// rows `maskRow` apart. Every byte of the output rows is written: pixels
// transparent on both passes become white and 0, row padding 0.
void combineRows(const BYTE* wp, const BYTE* bp, std::size_t srcRow, BYTE* ip, BYTE* mp, std::size_t maskRow,
                 int width, int height) {
    const CombineTables& t = combineTables();
    const std::size_t w = static_cast<std::size_t>(width);
    for (int y = 0; y < height; ++y) {
        const BYTE* W = wp + srcRow * static_cast<std::size_t>(y);
        const BYTE* B = bp + srcRow * static_cast<std::size_t>(y);
        BYTE* I = ip + srcRow * static_cast<std::size_t>(y);
        BYTE* M = mp + maskRow * static_cast<std::size_t>(y);
        for (std::size_t x = 0; x < w; ++x, W += 3, B += 3, I += 3) {
            if (W[0] == B[0] && W[1] == B[1] && W[2] == B[2]) {
                I[0] = B[0], I[1] = B[1], I[2] = B[2];
                M[x] = 255;
                continue;
            }
            int c = 0;
            while (c < 3 && (W[c] == 0 || W[c] == 255))
                ++c;
            if (c == 3) {
                I[0] = I[1] = I[2] = 255;
                M[x] = 0;
                continue;
            }
            const int alpha = t.alpha[W[c] - B[c] + 255];
            M[x] = static_cast<BYTE>(alpha);
            if (alpha == 0) {
                I[0] = B[0], I[1] = B[1], I[2] = B[2];
                continue;
            }
            // A black channel above alpha would exceed 255: the table clamps it.
            const BYTE* q = t.quotient[alpha];
            I[0] = q[B[0]], I[1] = q[B[1]], I[2] = q[B[2]];
        }
        std::memset(I, 0, srcRow - 3 * w);
        std::memset(M + w, 0, maskRow - w);
    }
}

// A new packed DIB at 1000 dpi with header and colour table as OrloDibNew
// makes them, its rows left for the caller to write in full.
HGLOBAL newUnfilledDib(int width, int height, int bits) {
    HGLOBAL model = OrloDibNew(1, 1, bits, 1000, 0);
    if (!model)
        return nullptr;
    HGLOBAL block = nullptr;
    {
        LockedDib m(model);
        if (m.p) {
            BITMAPINFOHEADER head = *m.header();
            const std::size_t table = static_cast<std::size_t>(DibNumColors(&head)) * sizeof(RGBQUAD);
            const uint64_t image = uint64_t(rowBytes(width, bits)) * uint64_t(height);
            if (image <= 0xFFFFFFFFu && (block = GlobalAlloc(GMEM_MOVEABLE, head.biSize + table + image)) != nullptr) {
                LockedDib out(block);
                if (out.p) {
                    head.biWidth = width;
                    head.biHeight = height;
                    head.biSizeImage = static_cast<DWORD>(image);
                    std::memcpy(out.p, &head, sizeof head);
                    std::memcpy(out.p + head.biSize, m.p + head.biSize, table);
                } else {
                    GlobalFree(block);
                    block = nullptr;
                }
            }
        }
    }
    GlobalFree(model);
    return block;
}

// The pixels of a packed DIB, past its header and colour table.
BYTE* dibBits(BYTE* p) {
    auto* h = reinterpret_cast<BITMAPINFOHEADER*>(p);
    return p + h->biSize + static_cast<std::size_t>(DibNumColors(h)) * sizeof(RGBQUAD);
}

// Combines white and black rows into a new image and mask; false leaves both null.
bool combineInto(const BYTE* white, const BYTE* black, int width, int height, HGLOBAL* image, HGLOBAL* mask) {
    HGLOBAL outImage = newUnfilledDib(width, height, 24);
    HGLOBAL outMask = outImage ? newUnfilledDib(width, height, 8) : nullptr;
    bool ok = false;
    if (outMask) {
        LockedDib oi(outImage), om(outMask);
        if (oi.p && om.p) {
            combineRows(white, black, rowBytes(width, 24), dibBits(oi.p), dibBits(om.p), rowBytes(width, 8), width,
                        height);
            ok = true;
        }
    }
    if (!ok) {
        if (outImage)
            GlobalFree(outImage);
        if (outMask)
            GlobalFree(outMask);
        return false;
    }
    *image = outImage;
    *mask = outMask;
    return true;
}

}  // namespace

MetafileShape::MetafileShape() = default;

MetafileShape::~MetafileShape() {
    if (metafile_)
        DeleteEnhMetaFile(metafile_);
    if (image_)
        GlobalFree(image_);
    if (mask_)
        GlobalFree(mask_);
}

void MetafileShape::Load(const char* path) {
    if (!path)
        path = "";
    if (std::strcmp(path, path_) == 0)
        return;
    if (metafile_) {
        DeleteEnhMetaFile(metafile_);
        metafile_ = nullptr;
    }
    // A path that does not fit the stored name is refused rather than cut.
    if (std::strlen(path) < kMaxPath && *path) {
        metafile_ = GetEnhMetaFileA(path);
        if (!metafile_)
            metafile_ = readWindowsMetafile(path);
    }
    if (metafile_)
        std::strcpy(path_, path);
    else
        path_[0] = '\0';
    dirty_ = 1;
}

int MetafileShape::GetNativeSize(SIZE* size) const {
    if (!metafile_ || !size)
        return 0;
    Metafile image(metafile_);
    size->cx = static_cast<LONG>(image.GetWidth());
    size->cy = static_cast<LONG>(image.GetHeight());
    return 1;
}

HGLOBAL MetafileShape::GetImage(int width, int height) {
    if (!metafile_)
        return nullptr;
    if (width != width_ || height != height_ || dirty_) {
        int oldW = width_, oldH = height_;
        width_ = width;
        height_ = height;
        if (!Render()) {
            // The cache still holds the old rendering: keep its size with it.
            width_ = oldW;
            height_ = oldH;
            return nullptr;
        }
    }
    return DuplicateDib(image_);
}

HGLOBAL MetafileShape::GetMask() {
    if (!metafile_)
        return nullptr;
    if (dirty_ && !Render())
        return nullptr;
    return DuplicateDib(mask_);
}

void MetafileShape::playInto(HDC dc) {
    Metafile mf(metafile_);
    Graphics g(dc);
    playback_.metafile = &mf;
    playback_.insidePath = 0;
    playback_.dc = dc;
    Point dest[3] = {{0, 0}, {width_, 0}, {0, height_}};
    g.EnumerateMetafile(&mf, dest, 3, recordCallback, &playback_);
    playback_.metafile = nullptr;
    playback_.dc = nullptr;
}

int MetafileShape::Render() {
    if (width_ <= 0 || height_ <= 0 || !metafile_)
        return 0;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = width_;
    bi.bmiHeader.biHeight = height_;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    bi.bmiHeader.biCompression = BI_RGB;
    // One section a pass: the combination reads both in place, so neither is
    // copied out into a packed DIB first.
    HDC screen = GetDC(nullptr);
    void* bits[2] = {nullptr, nullptr};
    HBITMAP bitmaps[2] = {CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits[0], nullptr, 0), nullptr};
    if (bitmaps[0])
        bitmaps[1] = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits[1], nullptr, 0);
    HDC dc = bitmaps[1] && bits[0] && bits[1] ? CreateCompatibleDC(screen) : nullptr;
    ReleaseDC(nullptr, screen);
    int ok = 0;
    HGLOBAL image = nullptr, mask = nullptr;
    if (dc) {
        const std::size_t bytes = rowBytes(width_, 24) * static_cast<std::size_t>(height_);
        const int stock[2][2] = {{WHITE_PEN, WHITE_BRUSH}, {BLACK_PEN, BLACK_BRUSH}};
        for (int i = 0; i < 2; ++i) {
            HGDIOBJ oldBitmap = SelectObject(dc, bitmaps[i]);
            HGDIOBJ oldPen = SelectObject(dc, GetStockObject(stock[i][0]));
            HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(stock[i][1]));
            // The pass's background: what a rectangle over the whole bitmap
            // with this stock pen and brush paints, every pixel white or black.
            std::memset(bits[i], i == 0 ? 0xFF : 0x00, bytes);
            playInto(dc);
            SelectObject(dc, oldPen);
            SelectObject(dc, oldBrush);
            SelectObject(dc, oldBitmap);
        }
        GdiFlush();
        ok = combineInto(static_cast<const BYTE*>(bits[0]), static_cast<const BYTE*>(bits[1]), width_, height_, &image,
                         &mask);
        DeleteDC(dc);
    }
    for (HBITMAP b : bitmaps)
        if (b)
            DeleteObject(b);
    if (!ok)
        return 0;
    setCache(image, mask);
    dirty_ = 0;
    return 1;
}

void MetafileShape::setCache(HGLOBAL image, HGLOBAL mask) {
    if (image_)
        GlobalFree(image_);
    if (mask_)
        GlobalFree(mask_);
    image_ = image;
    mask_ = mask;
}

HGLOBAL MetafileShape::DuplicateDib(HGLOBAL dib) {
    if (!dib)
        return nullptr;
    LockedDib src(dib);
    if (!src.p)
        return nullptr;
    std::size_t have = GlobalSize(dib);
    if (have < sizeof(BITMAPINFOHEADER))
        return nullptr;
    const BITMAPINFOHEADER* h = src.header();
    if (h->biSize < sizeof(BITMAPINFOHEADER) || h->biWidth <= 0 || h->biHeight == 0)
        return nullptr;
    // biClrUsed and biSizeImage may both legally be 0: the table and the rows
    // are sized from the depth and the dimensions instead.
    std::size_t table = static_cast<std::size_t>(DibNumColors(h)) * sizeof(RGBQUAD);
    uint64_t rows = uint64_t(rowBytes(h->biWidth, h->biBitCount)) * uint64_t(std::llabs(h->biHeight));
    uint64_t total = uint64_t(h->biSize) + table + rows;
    if (total > have)
        return nullptr;
    HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<std::size_t>(total) + 10);
    if (!copy)
        return nullptr;
    LockedDib dst(copy);
    if (!dst.p) {
        GlobalFree(copy);
        return nullptr;
    }
    std::memcpy(dst.p, src.p, static_cast<std::size_t>(total));
    return copy;
}

HGLOBAL MetafileShape::BitmapToDib(HDC dc, HBITMAP bitmap, HPALETTE palette) {
    BITMAP bm{};
    if (!bitmap || GetObjectA(bitmap, sizeof bm, &bm) == 0 || bm.bmWidth <= 0 || bm.bmHeight <= 0)
        return nullptr;
    int planeBits = bm.bmPlanes * bm.bmBitsPixel;
    int bits = planeBits <= 1 ? 1 : planeBits <= 4 ? 4 : planeBits <= 8 ? 8 : planeBits == 16 ? 16 : 24;
    BITMAPINFOHEADER head{};
    head.biSize = sizeof head;
    head.biWidth = bm.bmWidth;
    head.biHeight = bm.bmHeight;
    head.biPlanes = 1;
    head.biBitCount = static_cast<WORD>(bits);
    head.biCompression = BI_RGB;
    std::size_t image = rowBytes(bm.bmWidth, bits) * static_cast<std::size_t>(bm.bmHeight);
    head.biSizeImage = static_cast<DWORD>(image);
    std::size_t table = static_cast<std::size_t>(DibNumColors(&head)) * sizeof(RGBQUAD);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof head + table + image + 10);
    if (!block)
        return nullptr;
    BYTE* p = static_cast<BYTE*>(GlobalLock(block));
    if (!p) {
        GlobalFree(block);
        return nullptr;
    }
    std::memcpy(p, &head, sizeof head);
    HPALETTE old = SelectPalette(dc, palette ? palette : static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), FALSE);
    RealizePalette(dc);
    int got = GetDIBits(dc, bitmap, 0, static_cast<UINT>(bm.bmHeight), p + sizeof head + table,
                        reinterpret_cast<BITMAPINFO*>(p), DIB_RGB_COLORS);
    auto* h = reinterpret_cast<BITMAPINFOHEADER*>(p);
    h->biClrUsed = static_cast<DWORD>(DibNumColors(h));
    LONG ppm = (GetDeviceCaps(dc, LOGPIXELSX) * 10000 + 127) / 254;
    h->biXPelsPerMeter = ppm;
    h->biYPelsPerMeter = ppm;
    if (old)
        SelectPalette(dc, old, FALSE);
    GlobalUnlock(block);
    if (got == 0) {
        GlobalFree(block);
        return nullptr;
    }
    return block;
}

int MetafileShape::CombinePasses(HGLOBAL white, HGLOBAL black, HGLOBAL* image, HGLOBAL* mask) {
    if (!image || !mask)
        return 0;
    LockedDib w(white), b(black);
    if (!w.p || !b.p)
        return 0;
    const BITMAPINFOHEADER* wh = w.header();
    const BITMAPINFOHEADER* bh = b.header();
    if (wh->biBitCount != 24 || bh->biBitCount != 24 || wh->biWidth != bh->biWidth ||
        wh->biHeight != bh->biHeight || wh->biWidth <= 0 || wh->biHeight <= 0)
        return 0;
    int width = wh->biWidth, height = wh->biHeight;
    std::size_t srcRow = rowBytes(width, 24);
    std::size_t need = wh->biSize + DibNumColors(wh) * sizeof(RGBQUAD) + srcRow * static_cast<std::size_t>(height);
    if (GlobalSize(white) < need || GlobalSize(black) < need)
        return 0;
    const BYTE* wp = w.p + wh->biSize + DibNumColors(wh) * sizeof(RGBQUAD);
    const BYTE* bp = b.p + bh->biSize + DibNumColors(bh) * sizeof(RGBQUAD);
    return combineInto(wp, bp, width, height, image, mask) ? 1 : 0;
}
