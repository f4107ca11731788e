// Paths, world transforms, extended pens, the miter limit, the extents, MulDiv and the face list.
#include "gdi_test_util.h"
#include "win32/system.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

using lh::gditest::Canvas;

namespace {

// Parallel arrays: types[i] says how pts[i] was added to the path, so both must keep the same
// length. Both are empty when the path is empty or could not be read.
struct PathPoints {
    std::vector<POINT> pts;
    std::vector<BYTE> types;
};

// Asks for the point count with null buffers and size 0, sizes both arrays, then reads again. The
// path bracket must already be closed, since an open or absent path answers -1; that fails the
// first check and yields an empty result. The checks are EXPECT because the fatal ASSERT macros
// need a function that returns void.
PathPoints readPath(HDC dc) {
    PathPoints p;
    int n = GetPath(dc, nullptr, nullptr, 0);
    EXPECT_GE(n, 0);
    if (n <= 0)
        return p;
    p.pts.resize(static_cast<std::size_t>(n));
    p.types.resize(static_cast<std::size_t>(n));
    EXPECT_EQ(GetPath(dc, p.pts.data(), p.types.data(), n), n);
    return p;
}

// Pixels of two canvases that differ.
int differences(const Canvas& a, const Canvas& b) {
    int n = 0;
    // The loops run over the size of a, so b must be at least as large. Each comparison adds 0 or
    // 1 to the count.
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            n += a.at(x, y) != b.at(x, y);
    return n;
}

}  // namespace

// One canvas carries three brackets in turn, and each BeginPath drops the path before it. The
// final scan relies on the canvas starting out white.
TEST(GdiPath, RectangleEllipseAndPolyPolylineReadBack) {
    Canvas c(64, 64);
    ASSERT_TRUE(BeginPath(c.dc));
    ASSERT_TRUE(Rectangle(c.dc, 10, 10, 30, 20));
    ASSERT_TRUE(EndPath(c.dc));
    PathPoints r = readPath(c.dc);
    // The compatible mode leaves the right and bottom edges out, as Rectangle draws.
    std::vector<POINT> want{{29, 10}, {10, 10}, {10, 19}, {29, 19}};
    // The size must hold before the loop indexes. Points start at the top right and run by way of
    // the top left: right edge 30 - 1 = 29, bottom edge 20 - 1 = 19.
    ASSERT_EQ(r.pts.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(r.pts[i].x, want[i].x) << i;
        EXPECT_EQ(r.pts[i].y, want[i].y) << i;
    }
    // The fourth side has no point of its own; PT_CLOSEFIGURE on the last point stands for it.
    EXPECT_EQ(r.types, (std::vector<BYTE>{PT_MOVETO, PT_LINETO, PT_LINETO, PT_LINETO | PT_CLOSEFIGURE}));

    // An ellipse stays four Béziers that pass through its four extreme points.
    ASSERT_TRUE(BeginPath(c.dc));
    ASSERT_TRUE(Ellipse(c.dc, 0, 0, 41, 21));
    ASSERT_TRUE(EndPath(c.dc));
    PathPoints e = readPath(c.dc);
    // One starting point plus three points for each of the four curves makes 13.
    ASSERT_EQ(e.pts.size(), 13u);
    EXPECT_EQ(e.types[0], PT_MOVETO);
    for (std::size_t i = 1; i < 12; ++i)
        EXPECT_EQ(e.types[i], PT_BEZIERTO);
    EXPECT_EQ(e.types[12], PT_BEZIERTO | PT_CLOSEFIGURE);
    std::vector<POINT> extremes{{40, 10}, {20, 0}, {0, 10}, {20, 20}, {40, 10}};
    // Every third point lies on the curve, the two between being control points, so k * 3 visits
    // 0, 3, 6, 9 and 12. The 41 by 21 box loses its right and bottom edges, which puts the centre
    // at (20, 10) and the rightmost point at x 40. The last entry repeats the first because the
    // outline returns to its start.
    for (std::size_t k = 0; k < extremes.size(); ++k) {
        EXPECT_EQ(e.pts[k * 3].x, extremes[k].x) << k;
        EXPECT_EQ(e.pts[k * 3].y, extremes[k].y) << k;
    }

    POINT pp[] = {{1, 1}, {5, 1}, {5, 5}, {8, 8}, {9, 9}};
    DWORD counts[] = {3, 2};
    ASSERT_TRUE(BeginPath(c.dc));
    ASSERT_TRUE(PolyPolyline(c.dc, pp, counts, 2));
    ASSERT_TRUE(EndPath(c.dc));
    PathPoints p = readPath(c.dc);
    ASSERT_EQ(p.pts.size(), 5u);
    // The counts 3 and 2 split the five points into two figures, so a second PT_MOVETO appears at
    // index 3. Neither figure is closed.
    EXPECT_EQ(p.types, (std::vector<BYTE>{PT_MOVETO, PT_LINETO, PT_LINETO, PT_MOVETO, PT_LINETO}));
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(p.pts[i].x, pp[i].x);

    // Nothing was drawn while the brackets were open.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(c.at(x, y), 0x00FFFFFFu);
}

// The order of calls matters: the same DC goes from no path, to an open bracket, to a finished
// path, to an aborted one, and each stage has its own refusals.
TEST(GdiPath, BracketRulesAndBadInput) {
    Canvas c(16, 16);
    POINT pt[4];
    BYTE ty[4];
    EXPECT_EQ(GetPath(c.dc, nullptr, nullptr, 0), -1);  // no path yet
    EXPECT_FALSE(EndPath(c.dc));
    EXPECT_FALSE(CloseFigure(c.dc));
    EXPECT_FALSE(FillPath(c.dc));
    EXPECT_EQ(PathToRegion(c.dc), nullptr);
    ASSERT_TRUE(BeginPath(c.dc));
    EXPECT_FALSE(CloseFigure(c.dc));  // no figure to close
    MoveToEx(c.dc, 2, 2, nullptr);
    LineTo(c.dc, 8, 2);
    LineTo(c.dc, 8, 8);
    EXPECT_TRUE(CloseFigure(c.dc));
    EXPECT_EQ(GetPath(c.dc, pt, ty, 4), -1);  // still open
    EXPECT_FALSE(StrokePath(c.dc));
    ASSERT_TRUE(EndPath(c.dc));
    // The path has three points. A refused read must leave it in place, as the next call reads it
    // in full.
    EXPECT_EQ(GetPath(c.dc, pt, ty, 2), -1);  // buffer too small
    ASSERT_EQ(GetPath(c.dc, pt, ty, 4), 3);
    // Closing the figure marks its last point and adds no fourth one.
    EXPECT_EQ(ty[2], PT_LINETO | PT_CLOSEFIGURE);
    POINT cp;
    GetCurrentPositionEx(c.dc, &cp);
    // CloseFigure leaves the current position at (8, 8); had it gone back to the figure's start, x
    // would be 2.
    EXPECT_EQ(cp.x, 8);
    EXPECT_TRUE(AbortPath(c.dc));
    EXPECT_EQ(GetPath(c.dc, nullptr, nullptr, 0), -1);

    // Curve points come in threes, so a single PT_BEZIERTO followed by a line is refused.
    BYTE bad[] = {PT_MOVETO, PT_BEZIERTO, PT_LINETO};
    POINT three[] = {{0, 0}, {1, 1}, {2, 2}};
    EXPECT_FALSE(PolyDraw(c.dc, three, bad, 3));
    BYTE unknown[] = {PT_MOVETO, 0x10, PT_LINETO};
    EXPECT_FALSE(PolyDraw(c.dc, three, unknown, 3));
    EXPECT_FALSE(BeginPath(reinterpret_cast<HDC>(0x7777)));
    EXPECT_FALSE(AngleArc(c.dc, 5, 5, 3, NAN, 90));
}

TEST(GdiPath, FillPathEqualsPolygonAndPathToRegionEqualsPolygonRegion) {
    // A star (self-crossing) and a concave shape, in both fill modes.
    std::vector<std::vector<POINT>> shapes{
        {{30, 2}, {41, 56}, {2, 20}, {58, 20}, {19, 56}},
        {{3, 3}, {60, 9}, {25, 30}, {58, 58}, {5, 45}},
    };
    for (int mode : {ALTERNATE, WINDING})
        for (const auto& s : shapes) {
            // New canvases for each mode and shape keep earlier drawing from hiding a difference.
            Canvas a(64, 64), b(64, 64);
            for (Canvas* c : {&a, &b}) {
                // With no pen, Polygon paints only the interior, which is all that FillPath
                // paints. An outline on canvas a would make the two differ.
                SelectObject(c->dc, GetStockObject(NULL_PEN));
                SelectObject(c->dc, GetStockObject(BLACK_BRUSH));
                // The mode must be set before the fill. It decides the star's centre, which the
                // outline winds round twice: ALTERNATE leaves it empty, WINDING fills it.
                SetPolyFillMode(c->dc, mode);
            }
            ASSERT_TRUE(Polygon(a.dc, s.data(), static_cast<int>(s.size())));
            ASSERT_TRUE(BeginPath(b.dc));
            ASSERT_TRUE(Polygon(b.dc, s.data(), static_cast<int>(s.size())));
            ASSERT_TRUE(EndPath(b.dc));
            ASSERT_TRUE(FillPath(b.dc));
            EXPECT_EQ(differences(a, b), 0) << "mode " << mode;
            EXPECT_EQ(GetPath(b.dc, nullptr, nullptr, 0), -1);  // the fill used the path up

            // FillPath consumed the path, so the region needs a new bracket.
            ASSERT_TRUE(BeginPath(b.dc));
            ASSERT_TRUE(Polyline(b.dc, s.data(), static_cast<int>(s.size())));  // closed by the region
            ASSERT_TRUE(EndPath(b.dc));
            HRGN fromPath = PathToRegion(b.dc);
            // Here the fill mode is an argument, while PathToRegion takes it from the DC, so both
            // must use the same value.
            HRGN direct = CreatePolygonRgn(s.data(), static_cast<int>(s.size()), mode);
            ASSERT_NE(fromPath, nullptr);
            EXPECT_TRUE(EqualRgn(fromPath, direct));
            // Both regions belong to the test and are released on each pass.
            DeleteObject(fromPath);
            DeleteObject(direct);
        }
}

TEST(GdiPath, StrokeAndFillAndTheOutlineCalls) {
    Canvas c(40, 40);
    SelectObject(c.dc, GetStockObject(BLACK_PEN));
    SelectObject(c.dc, GetStockObject(NULL_BRUSH));
    MoveToEx(c.dc, 5, 30, nullptr);
    ASSERT_TRUE(AngleArc(c.dc, 20, 30, 10, 180, -180));  // line to (10,30), half circle over the top
    POINT cp;
    GetCurrentPositionEx(c.dc, &cp);
    // The arc ends at 180 - 180 = 0 degrees, which is (20 + 10, 30), and AngleArc moves the
    // current position there.
    EXPECT_EQ(cp.x, 30);
    EXPECT_EQ(cp.y, 30);
    EXPECT_EQ(c.at(7, 30), 0u);   // the joining line
    EXPECT_EQ(c.at(20, 20), 0u);  // the arc's top
    // The centre stays white, so no chord joins the two ends of the arc.
    EXPECT_EQ(c.at(20, 30), 0x00FFFFFFu);

    Canvas d(40, 40);
    SelectObject(d.dc, GetStockObject(BLACK_PEN));
    SelectObject(d.dc, GetStockObject(GRAY_BRUSH));
    ASSERT_TRUE(BeginPath(d.dc));
    Rectangle(d.dc, 5, 5, 25, 25);
    EndPath(d.dc);
    // One call has to do both jobs, since FillPath or StrokePath alone would use the path up.
    ASSERT_TRUE(StrokeAndFillPath(d.dc));
    EXPECT_EQ(d.at(5, 10), 0u);           // outline
    EXPECT_EQ(d.at(15, 15), 0x00808080u);  // inside
    EXPECT_EQ(d.at(30, 30), 0x00FFFFFFu);

    // Two figures: a closed line from (2, 2) to (20, 2), then one curve from (2, 2) to (30, 2)
    // with control points at y 10. The curve bends away from y 2 between its ends, so the pixel at
    // (10, 2) can only come from the line.
    POINT pts[] = {{2, 2}, {20, 2}, {2, 2}, {10, 10}, {20, 10}, {30, 2}};
    BYTE types[] = {PT_MOVETO, PT_LINETO | PT_CLOSEFIGURE, PT_MOVETO, PT_BEZIERTO, PT_BEZIERTO, PT_BEZIERTO};
    Canvas e(40, 40);
    ASSERT_TRUE(PolyDraw(e.dc, pts, types, 6));
    EXPECT_EQ(e.at(10, 2), 0u);
    GetCurrentPositionEx(e.dc, &cp);
    // PolyDraw leaves the current position at the curve's end point.
    EXPECT_EQ(cp.x, 30);
}

TEST(GdiPath, ExtendedPensAnswerTheirDescription) {
    LOGBRUSH lb{BS_HATCHED, RGB(10, 20, 30), HS_CROSS};
    DWORD dashes[] = {4, 2, 1};
    HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_FLAT | PS_JOIN_MITER, 7, &lb, 3, dashes);
    ASSERT_NE(pen, nullptr);
    EXPECT_EQ(GetObjectType(pen), static_cast<DWORD>(OBJ_EXTPEN));
    int needed = GetObjectA(pen, 0, nullptr);
    // 28 bytes plus four for each of the three dashes, 40 in all.
    EXPECT_EQ(needed, 28 + 12);
    // Growing reads: every size below the description answers 0.
    std::vector<uint8_t> buf(512);
    int size = 28;
    // Sizes 28, 32 and 36 must answer 0, and the loop stops at 40 with the description in the
    // buffer. The limit of 428 ends the loop if no size is accepted and keeps every read inside
    // the 512 bytes.
    while (size < 428 && GetObjectA(pen, size, buf.data()) == 0)
        size += 4;
    EXPECT_EQ(size, needed);
    auto* lp = reinterpret_cast<EXTLOGPEN*>(buf.data());
    EXPECT_EQ(lp->elpPenStyle, static_cast<DWORD>(PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_FLAT | PS_JOIN_MITER));
    EXPECT_EQ(lp->elpWidth, 7u);
    EXPECT_EQ(lp->elpBrushStyle, static_cast<UINT>(BS_HATCHED));
    EXPECT_EQ(lp->elpColor, RGB(10, 20, 30));
    EXPECT_EQ(lp->elpHatch, static_cast<ULONG_PTR>(HS_CROSS));
    ASSERT_EQ(lp->elpNumEntries, 3u);
    // elpStyleEntry is declared with one element, but the entries continue past the end of the
    // struct; the buffer has room for them.
    EXPECT_EQ(lp->elpStyleEntry[2], 1u);
    DeleteObject(pen);

    LOGBRUSH solid{BS_SOLID, 0, 0};
    DWORD zeros[] = {0, 0};
    // Each row breaks one rule and is otherwise acceptable, so a refusal points to that rule. The
    // solid pen with dashes, for example, is given the usable entries 4 and 2.
    struct Bad {
        DWORD style, width;
        const LOGBRUSH* brush;
        DWORD count;
        const DWORD* entries;
    } bad[] = {
        {PS_COSMETIC | PS_SOLID, 3, &solid, 0, nullptr},                   // cosmetic pens are one pixel
        {PS_GEOMETRIC | PS_ALTERNATE, 2, &solid, 0, nullptr},              // alternate is cosmetic only
        {PS_GEOMETRIC | PS_USERSTYLE, 2, &solid, 2, zeros},                // all-zero dashes
        {PS_GEOMETRIC | PS_USERSTYLE, 2, &solid, 0, nullptr},              // no dashes
        {PS_GEOMETRIC | PS_SOLID, 2, &solid, 2, dashes},                   // dashes on a solid pen
        {PS_GEOMETRIC | PS_SOLID, 2, nullptr, 0, nullptr},                 // no brush
        {PS_COSMETIC | PS_SOLID | PS_ENDCAP_FLAT, 1, &solid, 0, nullptr},  // caps need a geometric pen
    };
    for (const Bad& b : bad)
        EXPECT_EQ(ExtCreatePen(b.style, b.width, b.brush, b.count, b.entries), nullptr) << b.style;

    // A pen from CreatePen must still report OBJ_PEN, apart from the OBJ_EXTPEN that ExtCreatePen
    // gives.
    HPEN plain = CreatePen(PS_SOLID, 2, 0);
    EXPECT_EQ(GetObjectType(plain), static_cast<DWORD>(OBJ_PEN));
    DeleteObject(plain);
}

TEST(GdiPath, MiterLimitAndExtents) {
    Canvas c(8, 8);
    FLOAT m = 0, old = 0;
    ASSERT_TRUE(GetMiterLimit(c.dc, &m));
    EXPECT_FLOAT_EQ(m, 10.0f);
    EXPECT_FALSE(SetMiterLimit(c.dc, 0.5f, &old));
    EXPECT_FALSE(SetMiterLimit(c.dc, NAN, &old));
    ASSERT_TRUE(SetMiterLimit(c.dc, 3.5f, &old));
    // The old value is still 10, which shows that the refused 0.5 and NaN changed nothing.
    EXPECT_FLOAT_EQ(old, 10.0f);
    GetMiterLimit(c.dc, &m);
    EXPECT_FLOAT_EQ(m, 3.5f);
    // The miter limit is part of the saved DC state: 2.0 is set after the save, and the restore
    // brings 3.5 back.
    int saved = SaveDC(c.dc);
    SetMiterLimit(c.dc, 2.0f, nullptr);
    RestoreDC(c.dc, saved);
    GetMiterLimit(c.dc, &m);
    EXPECT_FLOAT_EQ(m, 3.5f);

    SIZE w{}, v{};
    ASSERT_TRUE(GetWindowExtEx(c.dc, &w));
    EXPECT_EQ(w.cx, 1);
    // The mode comes first because fixed modes such as MM_TEXT ignore attempts to set the extents.
    SetMapMode(c.dc, MM_ANISOTROPIC);
    SetWindowExtEx(c.dc, 100, 200, nullptr);
    SetViewportExtEx(c.dc, 50, -40, nullptr);
    GetWindowExtEx(c.dc, &w);
    GetViewportExtEx(c.dc, &v);
    EXPECT_EQ(w.cy, 200);
    // A negative extent flips the axis, so its sign must survive the round trip.
    EXPECT_EQ(v.cy, -40);
    EXPECT_FALSE(GetViewportExtEx(reinterpret_cast<HDC>(0x7777), &v));
}

TEST(GdiPath, PathsUnderMappingAndWorldTransformReadBackInLogicalUnits) {
    Canvas c(100, 100);
    SetMapMode(c.dc, MM_ANISOTROPIC);
    SetWindowExtEx(c.dc, 10, 10, nullptr);
    SetViewportExtEx(c.dc, 20, 30, nullptr);
    SetViewportOrgEx(c.dc, 5, 7, nullptr);
    // SetWorldTransform is refused in the compatible mode, so this has to come first.
    ASSERT_TRUE(SetGraphicsMode(c.dc, GM_ADVANCED));
    XFORM rot{0, 1, -1, 0, 40, 0};  // a quarter turn, then 40 units right
    ASSERT_TRUE(SetWorldTransform(c.dc, &rot));
    POINT tri[] = {{0, 0}, {10, 0}, {0, 5}};
    ASSERT_TRUE(BeginPath(c.dc));
    Polygon(c.dc, tri, 3);
    EndPath(c.dc);
    PathPoints p = readPath(c.dc);
    ASSERT_EQ(p.pts.size(), 3u);
    // GetPath undoes both mappings. (0, 5) goes to world (35, 0) and device (75, 7); back again,
    // (75 - 5) / 2 = 35 and 40 - 35 = 5. Every step is a whole number, so the comparison can be
    // exact.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(p.pts[static_cast<std::size_t>(i)].x, tri[i].x);
        EXPECT_EQ(p.pts[static_cast<std::size_t>(i)].y, tri[i].y);
    }
    // On the device, (10, 0) went to world (40, 10), then to (5 + 80, 7 + 30).
    POINT q{10, 0};
    LPtoDP(c.dc, &q, 1);
    EXPECT_EQ(q.x, 85);
    EXPECT_EQ(q.y, 37);
}

TEST(GdiWorldTransform, ModesAndBadTransforms) {
    Canvas c(50, 50);
    XFORM scale{2, 0, 0, 2, 0, 0}, out{};
    EXPECT_FALSE(SetWorldTransform(c.dc, &scale));  // compatible mode
    EXPECT_EQ(SetGraphicsMode(c.dc, GM_ADVANCED), GM_COMPATIBLE);
    ASSERT_TRUE(SetWorldTransform(c.dc, &scale));
    // The 0 means refusal, and the DC stays in advanced mode, which the calls below depend on.
    EXPECT_EQ(SetGraphicsMode(c.dc, GM_COMPATIBLE), 0);  // needs the identity first
    XFORM shift{1, 0, 0, 1, 3, 4};
    ASSERT_TRUE(ModifyWorldTransform(c.dc, &shift, MWT_RIGHTMULTIPLY));
    GetWorldTransform(c.dc, &out);
    // A right multiply applies the shift after the scale, so the offset is 0 * 1 + 3 = 3.
    EXPECT_FLOAT_EQ(out.eDx, 3);
    ASSERT_TRUE(ModifyWorldTransform(c.dc, &shift, MWT_LEFTMULTIPLY));
    GetWorldTransform(c.dc, &out);
    EXPECT_FLOAT_EQ(out.eDx, 9);  // (3, 4) scaled by 2, then 3 more
    // The first has determinant 1 * 4 - 2 * 2 = 0 and cannot be inverted; the others hold a value
    // that is not a number and one far out of range.
    XFORM singular{1, 2, 2, 4, 0, 0}, nan{NAN, 0, 0, 1, 0, 0}, huge{1e30f, 0, 0, 1, 0, 0};
    for (const XFORM* bad : {&singular, &nan, &huge})
        EXPECT_FALSE(SetWorldTransform(c.dc, bad));
    EXPECT_FALSE(ModifyWorldTransform(c.dc, &scale, 7));
    // MWT_IDENTITY ignores the matrix argument, so null is accepted. The reset is what lets the
    // next call return to the compatible mode.
    ASSERT_TRUE(ModifyWorldTransform(c.dc, nullptr, MWT_IDENTITY));
    EXPECT_EQ(SetGraphicsMode(c.dc, GM_COMPATIBLE), GM_ADVANCED);
}

TEST(GdiWorldTransform, ShapesLinesAndRotatedBoxesFollowIt) {
    // A scale of 2 with a shift draws what the plain DC draws at twice the coordinates.
    Canvas a(80, 80), b(80, 80);
    SetGraphicsMode(b.dc, GM_ADVANCED);
    XFORM x{2, 0, 0, 2, 10, 0};
    SetWorldTransform(b.dc, &x);
    for (Canvas* c : {&a, &b}) {
        SelectObject(c->dc, GetStockObject(NULL_PEN));
        SelectObject(c->dc, GetStockObject(BLACK_BRUSH));
    }
    // The transform doubles and then adds 10 to x, so small lands exactly on big: (15, 32) becomes
    // (2 * 15 + 10, 2 * 32) = (40, 64).
    POINT big[] = {{10, 4}, {70, 4}, {40, 64}};
    POINT small[] = {{0, 2}, {30, 2}, {15, 32}};
    Polygon(a.dc, big, 3);
    Polygon(b.dc, small, 3);
    EXPECT_EQ(differences(a, b), 0);

    // A rectangle turned a quarter: its outline is drawn, the shape lands where the transform puts it.
    Canvas r(60, 60);
    SetGraphicsMode(r.dc, GM_ADVANCED);
    XFORM quarter{0, 1, -1, 0, 50, 0};
    SetWorldTransform(r.dc, &quarter);
    SelectObject(r.dc, GetStockObject(NULL_PEN));
    SelectObject(r.dc, GetStockObject(BLACK_BRUSH));
    ASSERT_TRUE(Rectangle(r.dc, 0, 0, 40, 10));  // device x 40..50, y 0..40
    EXPECT_EQ(r.at(45, 20), 0u);
    // This pixel would be black if the rectangle had been drawn without the turn.
    EXPECT_EQ(r.at(20, 5), 0x00FFFFFFu);
    SelectObject(r.dc, GetStockObject(BLACK_PEN));
    MoveToEx(r.dc, 0, 20, nullptr);
    LineTo(r.dc, 10, 20);  // device (30, 0) .. (30, 10)
    // x 30 lies outside the filled shape at 40 to 50, so only the line can have blackened this
    // pixel.
    EXPECT_EQ(r.at(30, 5), 0u);
}

TEST(GdiArithmetic, MulDivRoundsHalfAwayFromZero) {
    struct Case {
        int a, b, c, want;
    } cases[] = {
        {12, 96, 72, 16}, {-5, 1, 2, -3}, {5, 1, 2, 3},  {1, 1, 0, -1},   {-7, 1, -2, 4},
        {10, 96, 72, 13}, {11, 96, 72, 15}, {0x7FFFFFFF, 2, 1, -1}, {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF},
        {-9, 96, 72, -12},
    };
    // Halves move away from zero: -5 / 2 = -2.5 gives -3, and -7 / -2 = 3.5 gives 4. A zero
    // divisor or a result too large for an int gives -1. The largest int times itself, divided by
    // itself, must still come back, so the product needs more than 32 bits.
    for (const Case& c : cases)
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.want) << c.a << "*" << c.b << "/" << c.c;
}

namespace {
// The param carries a pointer to the caller's vector, which must outlive the enumeration.
// Returning nonzero asks for the next face.
int CALLBACK collectFace(const LOGFONTA* lf, const TEXTMETRICA*, DWORD type, LPARAM param) {
    auto* out = reinterpret_cast<std::vector<std::pair<std::string, DWORD>>*>(param);
    // strnlen bounds the read in case the name fills its field with no terminator.
    out->emplace_back(std::string(lf->lfFaceName, strnlen(lf->lfFaceName, LF_FACESIZE)), type);
    return 1;
}
}  // namespace

TEST(GdiFaceList, WindowsFacesListedOnceWithTheTrueTypeBit) {
    HDC dc = CreateCompatibleDC(nullptr);
    std::vector<std::pair<std::string, DWORD>> faces;
    EnumFontFamiliesA(dc, nullptr, collectFace, reinterpret_cast<LPARAM>(&faces));
    // A multiset keeps duplicates, so a face listed twice counts as 2 and fails the check below.
    std::multiset<std::string> names;
    for (const auto& [name, type] : faces) {
        names.insert(name);
        // The field holds 32 characters with the terminator, so a length of 32 would mean the
        // terminator is missing.
        EXPECT_LT(name.size(), 32u);
        EXPECT_TRUE(type & TRUETYPE_FONTTYPE) << name;
    }
    for (const char* face : {"Arial", "Times New Roman", "Courier New", "MS Sans Serif"})
        EXPECT_EQ(names.count(face), 1u) << face;
    // Asked by name, a Windows face answers under that name.
    faces.clear();
    EnumFontFamiliesA(dc, "Arial", collectFace, reinterpret_cast<LPARAM>(&faces));
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_EQ(faces[0].first, "Arial");
    DeleteDC(dc);
}

// PolyDraw checks its types whole: a sequence Windows refuses draws nothing,
// leaves the current position and an open path alone, and answers FALSE.
TEST(GdiPath, PolyDrawRefusesABadSequenceWhole) {
    // The five points serve every case; n comes from the type list, which must not be longer than
    // this array.
    const POINT pts[] = {{2, 2}, {20, 2}, {20, 20}, {2, 20}, {10, 10}};
    struct Case {
        const char* name;
        std::vector<BYTE> types;
    } cases[] = {
        {"a move that closes", {PT_MOVETO, PT_LINETO, PT_MOVETO | PT_CLOSEFIGURE, PT_LINETO}},
        {"a close on the first point of a curve",
         {PT_MOVETO, PT_BEZIERTO | PT_CLOSEFIGURE, PT_BEZIERTO, PT_BEZIERTO, PT_LINETO}},
        {"a close on the second point of a curve",
         {PT_MOVETO, PT_BEZIERTO, PT_BEZIERTO | PT_CLOSEFIGURE, PT_BEZIERTO, PT_LINETO}},
        {"a curve one point short", {PT_MOVETO, PT_LINETO, PT_BEZIERTO, PT_BEZIERTO}},
        {"an unknown type", {PT_MOVETO, PT_LINETO, 0x10, PT_LINETO}},
        {"a close alone", {PT_MOVETO, PT_LINETO, PT_CLOSEFIGURE}},
    };
    // Several cases open with a valid move and line, so an implementation that drew while checking
    // would leave pixels between (2, 2) and (20, 2).
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int n = static_cast<int>(c.types.size());
        Canvas canvas(24, 24), white(24, 24);
        // (5, 7) is none of the points in pts, so any move made by the refused call shows up.
        MoveToEx(canvas.dc, 5, 7, nullptr);
        EXPECT_FALSE(PolyDraw(canvas.dc, pts, c.types.data(), n));
        EXPECT_EQ(differences(canvas, white), 0) << "nothing is drawn";
        POINT cp{};
        GetCurrentPositionEx(canvas.dc, &cp);
        EXPECT_EQ(cp.x, 5);
        EXPECT_EQ(cp.y, 7);

        ASSERT_TRUE(BeginPath(canvas.dc));
        LineTo(canvas.dc, 9, 9);
        EXPECT_FALSE(PolyDraw(canvas.dc, pts, c.types.data(), n));
        ASSERT_TRUE(EndPath(canvas.dc));
        // The two points are the move to (5, 7), taken from the current position, and the line to
        // (9, 9).
        EXPECT_EQ(GetPath(canvas.dc, nullptr, nullptr, 0), 2) << "the open path keeps only what came before";
        AbortPath(canvas.dc);
    }
}

// After PT_CLOSEFIGURE the current position is the closed figure's first
// point, so the next line starts a new figure there, in a path or drawn at once.
TEST(GdiPath, PolyDrawStartsTheFigureAfterACloseAtTheClosedFiguresFirstPoint) {
    const POINT pts[] = {{10, 10}, {30, 10}, {30, 30}, {10, 30}};
    const BYTE types[] = {PT_MOVETO, PT_LINETO, PT_LINETO | PT_CLOSEFIGURE, PT_LINETO};
    Canvas canvas(40, 40);
    ASSERT_TRUE(BeginPath(canvas.dc));
    ASSERT_TRUE(PolyDraw(canvas.dc, pts, types, 4));
    ASSERT_TRUE(EndPath(canvas.dc));
    // Four points go in and five come out, because the line after the close gets its own PT_MOVETO
    // at (10, 10).
    ASSERT_EQ(GetPath(canvas.dc, nullptr, nullptr, 0), 5);
    std::vector<POINT> got(5);
    std::vector<BYTE> gotTypes(5);
    ASSERT_EQ(GetPath(canvas.dc, got.data(), gotTypes.data(), 5), 5);
    EXPECT_EQ(gotTypes, (std::vector<BYTE>{PT_MOVETO, PT_LINETO, PT_LINETO | PT_CLOSEFIGURE, PT_MOVETO, PT_LINETO}));
    EXPECT_EQ(got[3].x, 10);
    EXPECT_EQ(got[3].y, 10);

    // A close as the last point leaves the position at the figure's start.
    Canvas closing(40, 40);
    // A count of 3 stops at the closing point. The position must be (10, 10), not the last point
    // given, (30, 30).
    ASSERT_TRUE(PolyDraw(closing.dc, pts, types, 3));
    POINT cp{};
    GetCurrentPositionEx(closing.dc, &cp);
    EXPECT_EQ(cp.x, 10);
    EXPECT_EQ(cp.y, 10);

    // Drawn at once, the last line runs from the first point down, not along the bottom.
    Canvas drawn(40, 40);
    // The triangle's closing side is the diagonal from (30, 30) to (10, 10), which touches neither
    // pixel checked below, so those two depend only on where the last line starts.
    ASSERT_TRUE(PolyDraw(drawn.dc, pts, types, 4));
    EXPECT_EQ(drawn.at(10, 20), 0u) << "the line from (10,10) to (10,30)";
    EXPECT_EQ(drawn.at(20, 30), 0x00FFFFFFu) << "no line along the bottom";
}
