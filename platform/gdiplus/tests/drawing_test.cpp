// Drawing through Graphics on DCs: coverage of anti-aliased shapes, GDI's own pixels when
// aliased, pens (dashes, alignment, caps, joins, miter limit), hatches, clipping, mapping,
// other depths, and bad input.
#include "gdiplus/Gdiplus.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

using namespace Gdiplus;

namespace {

// Draws through Graphics on memory bitmaps and reads pixels back, comparing them with computed
// coverage, with GDI's own output or with positions worked out by hand. The fixture starts the
// library before a test and shuts it down afterwards; the last test does without the fixture
// because it needs the library stopped. A typical test makes a Dib, wraps its DC in a Graphics,
// draws, and looks at the result through at, grey or differing. A Dib starts out white, so white
// stands for a pixel left alone.
class Started : public ::testing::Test {
protected:
    void SetUp() override {
        GdiplusStartupInput in;
        ASSERT_EQ(GdiplusStartup(&token_, &in, nullptr), Ok);
    }
    void TearDown() override { GdiplusShutdown(token_); }
    ULONG_PTR token_ = 0;
};

// A memory DC on a white DIB section of the given depth (top-down rows).
struct Dib {
    Dib(int w, int h, int bpp = 24) : width(w), height(h) {
        // BITMAPINFO declares a single colour entry; this layout has room for the 256 that an
        // 8-bit bitmap needs.
        struct {
            BITMAPINFOHEADER h;
            RGBQUAD colours[256];
        } bi{};
        bi.h.biSize = sizeof(BITMAPINFOHEADER);
        bi.h.biWidth = w;
        bi.h.biHeight = -h;
        bi.h.biPlanes = 1;
        bi.h.biBitCount = static_cast<WORD>(bpp);
        int entries = bpp <= 8 ? 1 << bpp : 0;
        for (int i = 0; i < entries; ++i) {
            // A grey ramp whose ends are exact black and white at the depths that have a table: 4
            // bits give 16 entries in steps of 17, and 1 bit gives 0 and 255. Above 8 bits entries
            // is 0, so the loop does not run.
            int v = i * 255 / (entries - 1);
            bi.colours[i] = {static_cast<BYTE>(v), static_cast<BYTE>(v), static_cast<BYTE>(v), 0};
        }
        dc = CreateCompatibleDC(nullptr);
        void* bits = nullptr;
        bitmap = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&bi), DIB_RGB_COLORS, &bits, nullptr, 0);
        old = SelectObject(dc, bitmap);
        RECT r{0, 0, w, h};
        FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    ~Dib() {
        // The bitmap has to leave the DC before it can be deleted, so the old one is selected back
        // first.
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    COLORREF at(int x, int y) const { return GetPixel(dc, x, y); }
    // Reads the red channel alone, which is enough where black, white and greys are drawn.
    int grey(int x, int y) const { return GetRValue(at(x, y)); }
    int width, height;
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
};

constexpr COLORREF kWhite = RGB(255, 255, 255), kBlack = RGB(0, 0, 0);

// Exact area of the unit pixel (x, y) inside the circle, by fine sampling.
double discCoverage(int x, int y, double cx, double cy, double r) {
    constexpr int n = 64;
    int in = 0;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            double px = x + (i + 0.5) / n, py = y + (j + 0.5) / n;
            in += (px - cx) * (px - cx) + (py - cy) * (py - cy) <= r * r;
        }
    return static_cast<double>(in) / (n * n);
}

// Takes its bounds from a, so both bitmaps must have the same size.
int differing(const Dib& a, const Dib& b) {
    int n = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            n += a.at(x, y) != b.at(x, y);
    return n;
}

}  // namespace

TEST_F(Started, AntiAliasedDiscHasTheExactCoverageAtItsEdge) {
    Dib d(40, 40);
    Graphics g(d.dc);
    ASSERT_EQ(g.SetSmoothingMode(SmoothingModeAntiAlias), Ok);
    SolidBrush black(Color(255, 0, 0, 0));
    // The box from (10, 10), 20 wide and high, is the circle around (20, 20) with radius 10 that
    // discCoverage is given.
    ASSERT_EQ(g.FillEllipse(&black, 10.0f, 10.0f, 20.0f, 20.0f), Ok);
    // Coverage within 12 of 255 of the exact area: cairo samples each pixel on a fine grid.
    constexpr int kTolerance = 12;
    int edge = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            double exact = discCoverage(x, y, 20, 20, 10);
            // Black on white turns coverage into darkness: a pixel half covered reads about 127
            // and gives about 128 here.
            int got = 255 - d.grey(x, y);
            if (exact == 1.0)
                ASSERT_EQ(got, 255) << x << "," << y;
            else if (exact == 0.0)
                ASSERT_EQ(got, 0) << x << "," << y;
            else {
                ++edge;
                EXPECT_NEAR(got, exact * 255, kTolerance) << x << "," << y;
            }
        }
    // Guards against an empty comparison: without partly covered pixels the tolerance would never
    // have been put to the test.
    EXPECT_GT(edge, 40);
}

TEST_F(Started, AliasedFillsHaveGdiPixels) {
    // The star crosses itself, so the two fill modes disagree about its middle, and its fractional
    // corners make rounding matter.
    std::vector<PointF> star{{30, 2}, {41.2f, 56}, {2, 20.4f}, {58, 20}, {19, 56.6f}};
    for (FillMode mode : {FillModeAlternate, FillModeWinding}) {
        Dib gdi(64, 64), mine(64, 64);
        // Without a pen, Polygon paints its interior alone, which is what FillPath has to match.
        SelectObject(gdi.dc, GetStockObject(NULL_PEN));
        SelectObject(gdi.dc, GetStockObject(BLACK_BRUSH));
        SetPolyFillMode(gdi.dc, mode == FillModeWinding ? WINDING : ALTERNATE);
        std::vector<POINT> pts;
        // GDI takes whole coordinates, so the corners are rounded half up to get the expected
        // pixels: 41.2 goes to 41, 20.4 to 20 and 56.6 to 57.
        for (const PointF& p : star)
            pts.push_back({static_cast<LONG>(std::floor(p.X + 0.5f)), static_cast<LONG>(std::floor(p.Y + 0.5f))});
        Polygon(gdi.dc, pts.data(), static_cast<int>(pts.size()));
        std::vector<BYTE> types(star.size(), PathPointTypeLine);
        types[0] = PathPointTypeStart;
        GraphicsPath path(star.data(), types.data(), static_cast<INT>(star.size()), mode);
        // No smoothing mode is set, so this fill runs in the aliased default.
        Graphics g(mine.dc);
        SolidBrush black(Color(0, 0, 0));
        ASSERT_EQ(g.FillPath(&black, &path), Ok);
        EXPECT_EQ(differing(gdi, mine), 0) << mode;
    }
}

TEST_F(Started, DashesAlignmentAndCaps) {
    struct Case {
        const char* name;
        std::function<void(Pen&)> setup;
        std::vector<std::pair<POINT, bool>> pixels;  // pixel, inked
    };
    // A horizontal line from (10, 20) to (40, 20), 4 wide: rows 18..21.
    std::vector<Case> cases{
        {"flat", [](Pen&) {}, {{{9, 20}, false}, {{10, 20}, true}, {{39, 20}, true}, {{40, 20}, false}}},
        {"square", [](Pen& p) { p.SetLineCap(LineCapSquare, LineCapSquare, DashCapFlat); },
         {{{8, 20}, true}, {{7, 20}, false}, {{41, 20}, true}, {{42, 20}, false}}},
        {"round start only", [](Pen& p) { p.SetStartCap(LineCapRound); },
         {{{8, 20}, true}, {{8, 18}, false}, {{41, 20}, false}}},
        // Dash: 3 widths on, 1 off: on 10..21, off 22..25, on 26..37.
        {"dash", [](Pen& p) { p.SetDashStyle(DashStyleDash); },
         {{{15, 20}, true}, {{23, 20}, false}, {{24, 20}, false}, {{30, 20}, true}}},
        // Custom: 1 on, 2 off (in widths): on 10..13, off 14..21, on 22..25.
        {"custom", [](Pen& p) {
             REAL d[] = {1, 2};
             p.SetDashPattern(d, 2);
         },
         {{{11, 20}, true}, {{17, 20}, false}, {{23, 20}, true}}},
    };
    for (const Case& c : cases) {
        // A new bitmap and pen per case keep one case's caps and dashes out of the next.
        Dib d(60, 40);
        Graphics g(d.dc);
        Pen pen(Color(0, 0, 0), 4);
        c.setup(pen);
        ASSERT_EQ(g.DrawLine(&pen, 10, 20, 40, 20), Ok) << c.name;
        for (const auto& [p, inked] : c.pixels)
            EXPECT_EQ(d.at(p.x, p.y), inked ? kBlack : kWhite) << c.name << " (" << p.x << ", " << p.y << ")";
    }

    // Inset alignment keeps a closed outline inside its shape.
    for (PenAlignment a : {PenAlignmentCenter, PenAlignmentInset}) {
        Dib d(60, 60);
        Graphics g(d.dc);
        // Six wide on the left edge at x = 10, a centred stroke covers columns 7 to 12 and an
        // inset one 10 to 15. Columns 8 and 14 therefore swap colours between the two alignments.
        Pen pen(Color(0, 0, 0), 6);
        pen.SetAlignment(a);
        ASSERT_EQ(g.DrawRectangle(&pen, 10, 10, 30, 30), Ok);
        bool inset = a == PenAlignmentInset;
        EXPECT_EQ(d.at(8, 25), inset ? kWhite : kBlack);  // 2 outside the edge
        EXPECT_EQ(d.at(14, 25), inset ? kBlack : kWhite);  // 4 inside
        EXPECT_EQ(d.at(25, 25), kWhite);
        // An open line has no inside: it is stroked centred.
        ASSERT_EQ(g.DrawLine(&pen, 10, 55, 50, 55), Ok);
        // Centred on y = 55 the line covers rows 52 to 57, so both probes are inked whichever
        // alignment is set.
        EXPECT_EQ(d.at(30, 53), kBlack);
        EXPECT_EQ(d.at(30, 57), kBlack);
    }
}

TEST_F(Started, MiterAgainstBevelAtAThirtyDegreeJoin) {
    // In along +x to (40, 40), out again at 30 degrees to the way in.
    const double kPi = 3.14159265358979;
    PointF pts[] = {{10, 40}, {40, 40},
                    {static_cast<REAL>(40 - 30 * std::cos(kPi / 6)), static_cast<REAL>(40 - 30 * std::sin(kPi / 6))}};
    BYTE types[] = {PathPointTypeStart, PathPointTypeLine, PathPointTypeLine};
    // The miter's tip lies 2 / sin(15 degrees) = 7.7 beyond the corner along the bisector.
    double ux = 1 + std::cos(kPi / 6), uy = std::sin(kPi / 6), len = std::hypot(ux, uy);
    auto along = [&](double t) {
        return POINT{static_cast<LONG>(std::floor(40 + ux / len * t)), static_cast<LONG>(std::floor(40 + uy / len * t))};
    };
    // The miter's length over the pen's width is 1 / sin(15 degrees) = 3.86, so a limit of 4 keeps
    // the tip and 3 cuts it off.
    struct Case {
        LineJoin join;
        REAL limit;
        bool tip;
    } cases[] = {{LineJoinMiter, 10, true}, {LineJoinMiter, 4, true}, {LineJoinMiter, 3, false},
                 {LineJoinBevel, 10, false}, {LineJoinRound, 10, false}};
    for (const Case& c : cases) {
        Dib d(60, 60);
        Graphics g(d.dc);
        Pen pen(Color(0, 0, 0), 4);
        pen.SetLineJoin(c.join);
        pen.SetMiterLimit(c.limit);
        GraphicsPath path(pts, types, 3);
        ASSERT_EQ(g.DrawPath(&pen, &path), Ok);
        // Four beyond the corner is pixel (43, 41). The miter reaches 7.7, a round join 2 and a
        // bevel about 0.5, so ink here can come from the miter alone.
        POINT p = along(4);
        EXPECT_EQ(d.at(p.x, p.y), c.tip ? kBlack : kWhite) << c.join << " limit " << c.limit;
    }
}

TEST_F(Started, HatchesZeroToFive) {
    // Points past 7 check that the cell repeats: (11, 3) lies on the forward diagonal because 11 -
    // 8 = 3. The backward diagonal holds the pixels whose x and y add up to 7, such as (4, 3).
    struct Case {
        HatchStyle style;
        std::vector<POINT> fore, back;  // cells repeat every 8 pixels from the DC's origin
    } cases[] = {
        {HatchStyleHorizontal, {{3, 0}, {5, 8}}, {{3, 1}, {0, 4}}},
        {HatchStyleVertical, {{0, 3}, {8, 5}}, {{1, 3}, {4, 0}}},
        {HatchStyleForwardDiagonal, {{2, 2}, {11, 3}}, {{2, 3}, {3, 2}}},
        {HatchStyleBackwardDiagonal, {{7, 0}, {0, 7}, {4, 3}}, {{6, 0}, {3, 3}}},
        {HatchStyleCross, {{0, 5}, {5, 0}}, {{5, 5}, {1, 1}}},
        {HatchStyleDiagonalCross, {{3, 3}, {3, 4}}, {{3, 5}, {0, 1}}},
    };
    for (const Case& c : cases) {
        Dib d(16, 16);
        Graphics g(d.dc);
        HatchBrush hatch(c.style, Color(255, 0, 0), Color(0, 0, 255));
        ASSERT_EQ(g.FillRectangle(&hatch, 0, 0, 16, 16), Ok);
        for (POINT p : c.fore)
            EXPECT_EQ(d.at(p.x, p.y), RGB(255, 0, 0)) << c.style << " (" << p.x << ", " << p.y << ")";
        for (POINT p : c.back)
            EXPECT_EQ(d.at(p.x, p.y), RGB(0, 0, 255)) << c.style << " (" << p.x << ", " << p.y << ")";
    }
    HatchBrush* bad = nullptr;
    GpHatch* raw = nullptr;
    // Style 6 is the first past the diagonal cross and is refused.
    EXPECT_EQ(GdipCreateHatchBrush(static_cast<HatchStyle>(6), 0, 0, &raw), InvalidParameter);
    (void)bad;
}

TEST_F(Started, ClipAndMappingAreTheDCs) {
    Dib d(40, 40);
    // The clip is set on the DC before the Graphics exists and has to hold for what the Graphics
    // draws: columns and rows 10 to 19.
    IntersectClipRect(d.dc, 10, 10, 20, 20);
    Graphics g(d.dc);
    g.SetSmoothingMode(SmoothingModeAntiAlias);
    SolidBrush black(Color(0, 0, 0));
    ASSERT_EQ(g.FillRectangle(&black, 0, 0, 40, 40), Ok);
    // The clip is lifted before reading, since GetPixel gives CLR_INVALID outside the clip region.
    SelectClipRgn(d.dc, nullptr);
    EXPECT_EQ(d.at(15, 15), kBlack);
    EXPECT_EQ(d.at(9, 15), kWhite);
    EXPECT_EQ(d.at(25, 25), kWhite);

    // A path GDI recorded under a world transform and MM_ANISOTROPIC, read back, drawn where GDI drew.
    Dib gdi(80, 80), mine(80, 80);
    for (Dib* t : {&gdi, &mine}) {
        SetMapMode(t->dc, MM_ANISOTROPIC);
        SetWindowExtEx(t->dc, 100, 100, nullptr);
        SetViewportExtEx(t->dc, 60, 70, nullptr);
        SetViewportOrgEx(t->dc, 5, 3, nullptr);
        // SetWorldTransform works in GM_ADVANCED only, so the mode is set first.
        SetGraphicsMode(t->dc, GM_ADVANCED);
        XFORM x{0.9f, 0.3f, -0.3f, 0.9f, 10, 0};
        SetWorldTransform(t->dc, &x);
        SelectObject(t->dc, GetStockObject(NULL_PEN));
        SelectObject(t->dc, GetStockObject(BLACK_BRUSH));
    }
    // Corner (10, 10) goes to (16, 12) by the world transform, then to (14.6, 11.4) by extents
    // 60/100 and 70/100 and origin (5, 3). GetPath undoes this and FillPath applies it again, so a
    // slip either way moves pixels.
    POINT tri[] = {{10, 10}, {90, 20}, {30, 95}};
    Polygon(gdi.dc, tri, 3);
    BeginPath(mine.dc);
    Polygon(mine.dc, tri, 3);
    EndPath(mine.dc);
    int n = GetPath(mine.dc, nullptr, nullptr, 0);
    ASSERT_EQ(n, 3);
    std::vector<POINT> pts(3);
    std::vector<BYTE> gdiTypes(3);
    GetPath(mine.dc, pts.data(), gdiTypes.data(), n);
    std::vector<BYTE> types{PathPointTypeStart, PathPointTypeLine, PathPointTypeLine | PathPointTypeCloseSubpath};
    std::vector<Point> ipts;
    for (POINT p : pts)
        ipts.push_back({p.x, p.y});
    GraphicsPath path(ipts.data(), types.data(), 3);
    Graphics mg(mine.dc);
    ASSERT_EQ(mg.FillPath(&black, &path), Ok);
    EXPECT_EQ(differing(gdi, mine), 0);
}

TEST_F(Started, EveryDepthTheLayerHolds) {
    for (int bpp : {1, 4, 8, 16, 24, 32}) {
        Dib d(20, 20, bpp);
        Graphics g(d.dc);
        SolidBrush black(Color(0, 0, 0));
        ASSERT_EQ(g.FillRectangle(&black, 5, 5, 10, 10), Ok) << bpp;
        // The fill covers 5 to 14. Black and white are exact at these depths, so one check serves
        // the palettes and the direct colours.
        EXPECT_EQ(d.at(10, 10), kBlack) << bpp;
        EXPECT_EQ(d.at(2, 2), kWhite) << bpp;
        // A half-transparent fill blends with what is there (exact on the depths that hold it).
        SolidBrush half(Color(128, 0, 0, 0));
        g.FillRectangle(&half, 0, 0, 4, 4);
        if (bpp >= 24) {
            EXPECT_EQ(d.grey(1, 1), 127) << bpp;
        }
    }
}

TEST_F(Started, BadInputAnswersAStatusAndDrawsNothing) {
    Dib d(20, 20);
    SolidBrush black(Color(0, 0, 0));
    Pen pen(Color(0, 0, 0), 2);
    {
        Graphics g(d.dc);
        // The path's constructor cannot return a status, so a bad point is reported through
        // GetLastStatus.
        PointF nan[] = {{1, 1}, {NAN, 5}};
        BYTE types[] = {PathPointTypeStart, PathPointTypeLine};
        GraphicsPath p(nan, types, 2);
        EXPECT_EQ(p.GetLastStatus(), InvalidParameter);
        EXPECT_EQ(g.FillRectangle(&black, NAN, 0, 5, 5), InvalidParameter);
        EXPECT_EQ(g.DrawLine(&pen, 0, 0, INFINITY, 3), InvalidParameter);
        // A dash length must be above zero and the pattern must not be empty; the zero array with
        // count 0 tests the second rule.
        REAL zero[] = {1, 0}, negative[] = {-1, 2};
        EXPECT_EQ(pen.SetDashPattern(zero, 2), InvalidParameter);
        EXPECT_EQ(pen.SetDashPattern(negative, 2), InvalidParameter);
        EXPECT_EQ(pen.SetDashPattern(zero, 0), InvalidParameter);
        // A curve needs three points after its start, and this path has one.
        BYTE badTypes[] = {PathPointTypeStart, PathPointTypeBezier};
        PointF two[] = {{0, 0}, {1, 1}};
        GraphicsPath q(two, badTypes, 2);
        EXPECT_EQ(q.GetLastStatus(), InvalidParameter);
        // Goes through the flat function, where a null path can be passed directly.
        EXPECT_EQ(GdipFillPath(g.native(), black.native(), nullptr), InvalidParameter);
        // Far-away points keep the work to the target: cut to a guard around it.
        EXPECT_EQ(g.DrawLine(&pen, -1e9f, 10, 1e9f, 10), Ok);
        EXPECT_EQ(d.at(10, 10), kBlack);
        Pen wide(Color(0, 0, 0), 1e6f);
        EXPECT_EQ(wide.GetLastStatus(), InvalidParameter);
        EXPECT_EQ(GdipCreatePen1(0, NAN, UnitWorld, nullptr), InvalidParameter);
    }
    // A pen that the DC's scale makes wider than any stroke drawn.
    {
        // The viewport extent of 100 turns a pen of 1000 into 100000 device pixels. The width is
        // acceptable by itself, so it is the draw call that has to refuse, and it must leave the
        // bitmap white.
        Dib big(20, 20);
        SetMapMode(big.dc, MM_ANISOTROPIC);
        SetViewportExtEx(big.dc, 100, 100, nullptr);
        Graphics g(big.dc);
        Pen scaled(Color(0, 0, 0), 1000);
        EXPECT_EQ(g.DrawLine(&scaled, 0, 0, 1, 1), ValueOverflow);
        EXPECT_EQ(big.at(0, 0), kWhite);
    }
    // A DC that is gone.
    HDC dc = CreateCompatibleDC(nullptr);
    // Made while the DC is alive and used after it is deleted: the draw call reports the loss,
    // while a Graphics made on the dead handle fails at once.
    Graphics g(dc);
    ASSERT_EQ(g.GetLastStatus(), Ok);
    DeleteDC(dc);
    EXPECT_EQ(g.FillRectangle(&black, 0, 0, 5, 5), Win32Error);
    Graphics none(dc);
    EXPECT_EQ(none.GetLastStatus(), InvalidParameter);
}

// A curve whose control points lie far beyond the target asks for more segments than an
// int holds: it is cut into the most segments drawn, and never shows as the straight
// chord between its ends.
TEST_F(Started, AFarFlungCurveIsNotDrawnAsItsChord) {
    // The second value is close to the largest float, so adding or tripling the control points in
    // float would overflow.
    for (REAL far : {1e18f, 3e38f}) {
        SCOPED_TRACE(far);
        Dib d(20, 20);
        Pen pen(Color(0, 0, 0), 2);
        Graphics g(d.dc);
        GraphicsPath path;
        ASSERT_EQ(path.AddBezier(PointF(2, 14), PointF(far, far), PointF(-far, -far), PointF(18, 14)), Ok);
        EXPECT_EQ(g.DrawPath(&pen, &path), Ok);
        // The ends lie at (2, 14) and (18, 14), so a straight chord would ink this pixel.
        EXPECT_EQ(d.at(6, 14), kWhite);
    }
}

// Uses TEST rather than the fixture, so the library is not running, even after fixture tests in
// the same process, because their TearDown shuts it down.
TEST(GdiplusNotStarted, CallsAnswerNotInitialized) {
    GpGraphics* g = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    EXPECT_EQ(GdipCreateFromHDC(dc, &g), GdiplusNotInitialized);
    GpSolidFill* b = nullptr;
    EXPECT_EQ(GdipCreateSolidFill(0, &b), GdiplusNotInitialized);
    DeleteDC(dc);
}
