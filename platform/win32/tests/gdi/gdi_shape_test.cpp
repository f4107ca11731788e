/*
 * Draws on canvases a few pixels wide through their device contexts and compares the result with
 * rows of characters, probed pixels or return values. A test usually starts each scenario on a
 * fresh Canvas, so default pen, brush, raster mode and clip are part of what the expectations
 * assume. Created pens and brushes that stay selected for a whole block go through Pens, while
 * stock objects are selected directly. Region tests work on handles alone until the painting and
 * clipping tests bring region and canvas together. The exact pictures fix the edge rules: which
 * end pixel, right column or bottom row a call leaves out.
 */
#include "gdi_test_util.h"
#include "win32/user.h"

#include <climits>

namespace lh::gditest {
namespace {

using Rows = std::vector<std::string>;

// Takes ownership of both handles, so pass freshly created ones. Declare it after the Canvas:
// locals are destroyed in reverse order, and the destructor still needs a live DC to put the old
// objects back.
struct Pens {
    Pens(HDC dc, HPEN pen, HBRUSH brush) : dc(dc), pen(pen), brush(brush) {
        oldPen = SelectObject(dc, pen);
        oldBrush = SelectObject(dc, brush);
    }
    ~Pens() {
        // The old objects go back first because GDI does not free a pen or brush that is still
        // selected into a DC.
        SelectObject(dc, oldPen);
        SelectObject(dc, oldBrush);
        DeleteObject(pen);
        DeleteObject(brush);
    }
    HDC dc;
    HPEN pen;
    HBRUSH brush;
    HGDIOBJ oldPen, oldBrush;
};

TEST(GdiShape, LinesExcludeTheirLastPixel) {
    struct Case {
        // The endpoint itself stays blank, so {0,1} to {5,1} fills columns 0 to 4 and a
        // zero-length line draws nothing. For {4,0} to {0,2} the ideal y at x=3 is 0.5 and at x=1
        // is 1.5; both ties go to the smaller y, giving rows 0 and 1.
        POINT from, to;
        Rows expected;
    } cases[] = {
        {{0, 1}, {5, 1}, {".....", "#####", ".....", ".....", "....."}},
        {{2, 4}, {2, 0}, {".....", "..#..", "..#..", "..#..", "..#.."}},
        {{0, 0}, {4, 4}, {"#....", ".#...", "..#..", "...#.", "....."}},
        {{4, 0}, {0, 2}, {"...##", ".##..", ".....", ".....", "....."}},
        {{1, 1}, {1, 1}, {".....", ".....", ".....", ".....", "....."}},
    };
    for (const Case& c : cases) {
        Canvas cv(5, 5);
        MoveToEx(cv.dc, c.from.x, c.from.y, nullptr);
        EXPECT_TRUE(LineTo(cv.dc, c.to.x, c.to.y));
        EXPECT_EQ(cv.picture(inkLegend()), c.expected) << c.from.x << "," << c.from.y << " -> " << c.to.x << "," << c.to.y;
        POINT p;
        GetCurrentPositionEx(cv.dc, &p);
        // The position moves to the endpoint although its pixel was not drawn, so a following
        // LineTo begins by drawing that pixel and connected lines have no gap.
        EXPECT_EQ(p.x, c.to.x);
    }
}

TEST(GdiShape, PolylineStylesAndWidths) {
    {
        Canvas cv(5, 4);
        POINT pts[] = {{0, 0}, {4, 0}, {4, 3}};
        EXPECT_TRUE(Polyline(cv.dc, pts, 3));
        // The corner (4,0) is left out by the first segment and drawn as the first pixel of the
        // second; the final point (4,3) stays blank.
        EXPECT_EQ(cv.picture(inkLegend()), (Rows{"#####", "....#", "....#", "....."}));
        // One point makes no segment, and the call reports failure instead of succeeding with
        // nothing drawn.
        EXPECT_FALSE(Polyline(cv.dc, pts, 1));
        // PolylineTo starts at the current position and moves it to the last point.
        Canvas c2(5, 4);
        MoveToEx(c2.dc, 0, 3, nullptr);
        POINT to[] = {{0, 0}, {3, 0}};
        EXPECT_TRUE(PolylineTo(c2.dc, to, 2));
        POINT cp;
        GetCurrentPositionEx(c2.dc, &cp);
        EXPECT_EQ(cp.x, 3);
        // The stroke climbs from (0,3) to (0,0), then runs right and stops before (3,0), so row 0
        // has ink in columns 0 to 2.
        EXPECT_EQ(c2.picture(inkLegend()), (Rows{"###..", "#....", "#....", "#...."}));
    }
    {
        // Dotted thin pen: three on, three off; OPAQUE fills the gaps with the background colour.
        Canvas cv(12, 1, 0x777777);
        Pens p(cv.dc, CreatePen(PS_DOT, 1, RGB(0, 0, 0)), CreateSolidBrush(0));
        SetBkColor(cv.dc, RGB(255, 255, 255));
        MoveToEx(cv.dc, 0, 0, nullptr);
        LineTo(cv.dc, 12, 0);
        // The dash pattern starts with ink at the first pixel: columns 0-2 black, 3-5 white, 6-8
        // black, 9-11 white. The grey canvas shows that the white gaps were really painted.
        EXPECT_EQ(cv.picture(inkLegend()), Rows{"###...###..."});
        SetBkMode(cv.dc, TRANSPARENT);
        // Puts the grey back under the first line, otherwise its white gaps would still be there
        // and TRANSPARENT mode could not be told from OPAQUE.
        for (int x = 0; x < 12; ++x)
            cv.set(x, 0, 0x777777);
        MoveToEx(cv.dc, 0, 0, nullptr);
        LineTo(cv.dc, 12, 0);
        EXPECT_EQ(cv.picture({{0x000000, '#'}, {0x777777, '-'}}), Rows{"###---###---"});
    }
    {
        // A width-3 pen: a round-ended stroke centred on the line.
        Canvas cv(7, 5);
        Pens p(cv.dc, CreatePen(PS_SOLID, 3, RGB(0, 0, 0)), CreateSolidBrush(0));
        MoveToEx(cv.dc, 1, 2, nullptr);
        LineTo(cv.dc, 5, 2);
        // Half the width beyond the centre pixel is one, so the stroke covers rows 1 to 3, and its
        // ends reach columns 0 and 6, one past the points at 1 and 5. Unlike a thin line, a wide
        // one covers its endpoint.
        EXPECT_EQ(cv.picture(inkLegend()), (Rows{".......", "#######", "#######", "#######", "......."}));
    }
    {
        // Null pens draw nothing.
        Canvas cv(3, 3);
        SelectObject(cv.dc, GetStockObject(NULL_PEN));
        MoveToEx(cv.dc, 0, 0, nullptr);
        EXPECT_TRUE(LineTo(cv.dc, 3, 3));
        EXPECT_EQ(cv.picture(inkLegend()), (Rows{"...", "...", "..."}));
    }
}

TEST(GdiShape, AllSixteenRop2Modes) {
    // Pen 0xF0F000 over destination 0x3C3C3C: each mode against its truth table.
    const uint32_t pen = 0xF0F000, dst = 0x3C3C3C;
    for (int mode = R2_BLACK; mode <= R2_WHITE; ++mode) {
        Canvas cv(1, 1, dst);
        Pens p(cv.dc, CreatePen(PS_SOLID, 1, RGB(0xF0, 0xF0, 0x00)), CreateSolidBrush(0));
        EXPECT_EQ(SetROP2(cv.dc, mode), R2_COPYPEN);
        SetPixel(cv.dc, 0, 0, RGB(0x3C, 0x3C, 0x3C));
        MoveToEx(cv.dc, 0, 0, nullptr);
        LineTo(cv.dc, 1, 0);
        uint32_t expected = 0;
        // The ROP2 codes run from 1 to 16 so that code minus one is the four-entry truth table,
        // indexed by pen bit times two plus destination bit. R2_XORPEN is 7, giving table 6
        // (binary 0110): set for indexes 1 and 2, where the bits differ. Here that yields
        // 0xCCCC3C.
        int table = mode - 1;
        for (int bit = 0; bit < 24; ++bit) {
            int idx = (((pen >> bit) & 1) << 1) | ((dst >> bit) & 1);
            expected |= static_cast<uint32_t>((table >> idx) & 1) << bit;
        }
        EXPECT_EQ(cv.at(0, 0), expected) << "mode " << mode;
    }
    Canvas cv(1, 1);
    // Codes just outside 1 to 16 are refused with 0, which is no valid mode and so cannot be
    // mistaken for a previous one.
    EXPECT_EQ(SetROP2(cv.dc, 0), 0);
    EXPECT_EQ(SetROP2(cv.dc, 17), 0);
}

// XOR with the same value twice gives back the original, so a second identical pass must undo the
// first. Shapes may overlap within a pass; what would break the restore is a write that skips the
// raster mode or differs between passes.
TEST(GdiShape, XorDrawingTwiceRestores) {
    Canvas cv(20, 20, 0x123456);
    // Gives the pixels varied contents, so a write at a wrong place or with a plain copy shows up.
    // The unsigned product wraps, and the mask keeps the value within 24 colour bits.
    for (int i = 0; i < 400; ++i)
        cv.bits[i] = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFF;
    std::vector<uint32_t> before(cv.bits, cv.bits + 400);
    SetROP2(cv.dc, R2_XORPEN);
    Pens p(cv.dc, CreatePen(PS_SOLID, 2, RGB(255, 255, 255)), CreateSolidBrush(RGB(0, 255, 255)));
    POINT tri[] = {{1, 1}, {18, 4}, {6, 17}};
    // A ring filled with a one-bit pattern, as a drag outline is drawn.
    static const WORD rows[8] = {0x5555, 0xAAAA, 0x5555, 0xAAAA, 0x5555, 0xAAAA, 0x5555, 0xAAAA};
    // CreateBitmap takes rows padded to 16 bits, hence one WORD for each 8-pixel row. Alternating
    // 0x55 and 0xAA bytes make a checkerboard.
    HBITMAP pattern = CreateBitmap(8, 8, 1, 1, rows);
    HBRUSH patternBrush = CreatePatternBrush(pattern);
    HRGN ring = CreateRectRgn(1, 1, 19, 19), hole = CreateRectRgn(4, 4, 16, 16);
    CombineRgn(ring, ring, hole, RGN_DIFF);
    // In a monochrome pattern 0 bits take the text colour and 1 bits the background colour. Under
    // XOR, black leaves a pixel alone and white inverts it, so the ring toggles every second
    // pixel.
    SetTextColor(cv.dc, RGB(0, 0, 0));
    SetBkColor(cv.dc, RGB(255, 255, 255));
    for (int pass = 0; pass < 2; ++pass) {
        FillRgn(cv.dc, ring, patternBrush);
        PaintRgn(cv.dc, hole);
        Rectangle(cv.dc, 2, 2, 15, 11);
        Ellipse(cv.dc, 3, 5, 19, 19);
        Polygon(cv.dc, tri, 3);
        POINT line[] = {{0, 19}, {19, 0}, {10, 10}};
        Polyline(cv.dc, line, 3);
        RECT r{4, 4, 12, 9};
        // DrawFocusRect and InvertRect invert by themselves, whatever raster mode is selected, so
        // they too cancel out over the two passes.
        DrawFocusRect(cv.dc, &r);
        InvertRect(cv.dc, &r);
    }
    EXPECT_EQ(std::vector<uint32_t>(cv.bits, cv.bits + 400), before);
    for (HGDIOBJ object : {HGDIOBJ(ring), HGDIOBJ(hole), HGDIOBJ(patternBrush), HGDIOBJ(pattern)})
        DeleteObject(object);
}

TEST(GdiShape, RectangleCoverage) {
    struct Case {
        const char* name;
        int penStyle, penWidth;
        // For the box (1,1)-(5,5) a thin pen frames columns 1 to 4, as right and bottom are
        // excluded. Without a pen the fill loses one more column and row and covers 1 to 3. An
        // inside frame of width 2 meets itself in the 4x4 box and leaves no room for the brush.
        Rows expected;  // '#' pen, 'o' brush
    } cases[] = {
        {"thin pen", PS_SOLID, 1, {"......", ".####.", ".#oo#.", ".#oo#.", ".####.", "......"}},
        {"null pen", PS_NULL, 1, {"......", ".ooo..", ".ooo..", ".ooo..", "......", "......"}},
        {"inside frame", PS_INSIDEFRAME, 2, {"......", ".####.", ".####.", ".####.", ".####.", "......"}},
        {"wide centred", PS_SOLID, 2, {"#####.", "#####.", "##.##.", "#####.", "#####.", "......"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas cv(6, 6);
        Pens p(cv.dc, CreatePen(c.penStyle, c.penWidth, RGB(0, 0, 0)), CreateSolidBrush(RGB(255, 0, 0)));
        EXPECT_TRUE(Rectangle(cv.dc, 1, 1, 5, 5));
        // Canvas pixels are 0xRRGGBB while a COLORREF keeps red in the low byte, so RGB(255, 0, 0)
        // is looked up here as 0xFF0000.
        auto pic = cv.picture({{0xFFFFFF, '.'}, {0x000000, '#'}, {0xFF0000, 'o'}});
        if (std::string(c.name) == "wide centred") {
            // Rows covering the 2-pixel frame centred on columns 1 and 4: 0..1 and 3..4.
            EXPECT_EQ(pic[0], "#####.");
            EXPECT_EQ(pic[2].substr(0, 2), "##");
            EXPECT_EQ(pic[2][2], 'o');
            continue;
        }
        EXPECT_EQ(pic, c.expected);
    }
    // Inverted corners are normalised.
    Canvas cv(4, 4);
    EXPECT_TRUE(Rectangle(cv.dc, 3, 3, 0, 0));
    // The corners sort to (0,0)-(3,3), which puts the frame on columns and rows 0 to 2 around one
    // white pixel.
    EXPECT_EQ(cv.picture(inkLegend()), (Rows{"###.", "#.#.", "###.", "...."}));
}

TEST(GdiShape, EllipseAndRoundRectCoverage) {
    {
        Canvas cv(8, 8);
        SelectObject(cv.dc, GetStockObject(NULL_PEN));
        SelectObject(cv.dc, GetStockObject(BLACK_BRUSH));
        EXPECT_TRUE(Ellipse(cv.dc, 0, 0, 9, 9));  // without a pen the fill covers [0, 8)
        EXPECT_EQ(cv.picture(inkLegend()),
                  (Rows{"..####..", ".######.", "########", "########", "########", "########", ".######.", "..####.."}));
    }
    {
        // With a pen the outline covers exactly the bounding box.
        Canvas cv(8, 6);
        SelectObject(cv.dc, GetStockObject(WHITE_BRUSH));
        EXPECT_TRUE(Ellipse(cv.dc, 1, 1, 7, 5));
        auto pic = cv.picture(inkLegend());
        EXPECT_EQ(pic[0], "........");
        EXPECT_EQ(pic[5], "........");
        // The box spans columns 1 to 6, so these are the outermost pixels of the outline on row 2,
        // and columns 0 and 7 beside them must stay blank.
        EXPECT_EQ(pic[2][1], '#');
        EXPECT_EQ(pic[2][6], '#');
        EXPECT_EQ(pic[2][0], '.');
        EXPECT_EQ(pic[2][7], '.');
        EXPECT_EQ(pic[2][3], '.');  // interior filled white
    }
    {
        Canvas cv(8, 6);
        SelectObject(cv.dc, GetStockObject(NULL_PEN));
        SelectObject(cv.dc, GetStockObject(BLACK_BRUSH));
        // As with Ellipse above, a right edge of 9 and bottom of 7 without a pen fill 8 by 6
        // pixels. Corner ellipses 4 across have radius 2 and cost one pixel at each corner.
        EXPECT_TRUE(RoundRect(cv.dc, 0, 0, 9, 7, 4, 4));
        EXPECT_EQ(cv.picture(inkLegend()), (Rows{".######.", "########", "########", "########", "########", ".######."}));
    }
}

TEST(GdiShape, PolygonFillModes) {
    // A five-pointed star drawn as one self-crossing outline: the centre is
    // outside under ALTERNATE and inside under WINDING.
    POINT star[] = {{10, 0}, {16, 19}, {0, 7}, {20, 7}, {4, 19}};
    for (int mode : {ALTERNATE, WINDING}) {
        Canvas cv(21, 21);
        SelectObject(cv.dc, GetStockObject(NULL_PEN));
        SelectObject(cv.dc, GetStockObject(BLACK_BRUSH));
        EXPECT_EQ(SetPolyFillMode(cv.dc, mode), ALTERNATE);
        EXPECT_TRUE(Polygon(cv.dc, star, 5));
        EXPECT_EQ(cv.at(10, 10), mode == ALTERNATE ? 0xFFFFFFu : 0u);
        EXPECT_EQ(cv.at(10, 3), 0u);  // a point of the star
        EXPECT_EQ(cv.at(0, 0), 0xFFFFFFu);
    }
    {
        // A rectangle as a polygon covers left/top edges and leaves right/bottom ones.
        Canvas cv(5, 5);
        SelectObject(cv.dc, GetStockObject(NULL_PEN));
        SelectObject(cv.dc, GetStockObject(BLACK_BRUSH));
        // Vertices at x=4 fill columns 1 to 3. Rectangle without a pen needs a right edge of 5 for
        // the same columns, so the two calls are not interchangeable.
        POINT sq[] = {{1, 1}, {4, 1}, {4, 3}, {1, 3}};
        EXPECT_TRUE(Polygon(cv.dc, sq, 4));
        EXPECT_EQ(cv.picture(inkLegend()), (Rows{".....", ".###.", ".###.", ".....", "....."}));
        // The region of the same polygon holds exactly those pixels: shapes and masks agree.
        HRGN rgn = CreatePolygonRgn(sq, 4, ALTERNATE);
        RECT box;
        EXPECT_EQ(GetRgnBox(rgn, &box), SIMPLEREGION);
        EXPECT_EQ(box.left, 1);
        EXPECT_EQ(box.bottom, 3);
        DeleteObject(rgn);
    }
}

TEST(GdiShape, ArcPieChordAndBezier) {
    {
        // The upper half of a circle, counter-clockwise from the right to the left.
        Canvas cv(11, 11);
        // The last two points only give directions from the centre and need not lie on the curve:
        // (11,5) points right and (0,5) left. Swapping them would draw the lower half.
        EXPECT_TRUE(Arc(cv.dc, 0, 0, 11, 11, 11, 5, 0, 5));
        EXPECT_EQ(cv.at(5, 0), 0u);
        EXPECT_EQ(cv.at(5, 10), 0xFFFFFFu);
    }
    {
        Canvas cv(11, 11);
        SelectObject(cv.dc, GetStockObject(BLACK_BRUSH));
        // The end direction (5,0) points straight up, so the counter-clockwise sweep from the
        // right covers a quarter, and the probes in the two left quadrants stay white.
        EXPECT_TRUE(Pie(cv.dc, 0, 0, 11, 11, 11, 5, 5, 0));  // the upper right quarter
        EXPECT_EQ(cv.at(8, 2), 0u);
        EXPECT_EQ(cv.at(2, 8), 0xFFFFFFu);
        EXPECT_EQ(cv.at(2, 2), 0xFFFFFFu);
    }
    {
        Canvas cv(11, 11);
        SelectObject(cv.dc, GetStockObject(BLACK_BRUSH));
        EXPECT_TRUE(Chord(cv.dc, 0, 0, 11, 11, 11, 5, 0, 5));  // upper half
        EXPECT_EQ(cv.at(5, 2), 0u);
        EXPECT_EQ(cv.at(5, 8), 0xFFFFFFu);
    }
    {
        // A Bézier with its controls on the line is the straight line (its end pixel left out too).
        Canvas a(10, 3), b(10, 3);
        POINT pts[] = {{0, 1}, {3, 1}, {6, 1}, {9, 1}};
        EXPECT_TRUE(PolyBezier(a.dc, pts, 4));
        // PolyBezier begins at its own first point, whereas LineTo begins at the current position,
        // which therefore has to be set to the same place.
        MoveToEx(b.dc, 0, 1, nullptr);
        LineTo(b.dc, 9, 1);
        EXPECT_EQ(a.picture(inkLegend()), b.picture(inkLegend()));
        // A curve needs a start point plus three more for each segment, so 4 points are valid and
        // 3 are refused.
        EXPECT_FALSE(PolyBezier(a.dc, pts, 3));
    }
}

TEST(GdiShape, BrushesFillRectFrameRectAndHatches) {
    {
        Canvas cv(4, 3);
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        RECT r{1, 0, 3, 2};
        EXPECT_EQ(FillRect(cv.dc, &r, red), 1);
        EXPECT_EQ(cv.picture({{0xFFFFFF, '.'}, {0xFF0000, 'r'}}), (Rows{".rr.", ".rr.", "...."}));
        RECT f{0, 0, 4, 3};
        EXPECT_EQ(FrameRect(cv.dc, &f, red), 1);
        // The frame is one pixel thick and would leave (1,1) and (2,1) open, but the earlier
        // FillRect already made those red, so the whole picture is red.
        EXPECT_EQ(cv.picture({{0xFFFFFF, '.'}, {0xFF0000, 'r'}}), (Rows{"rrrr", "rrrr", "rrrr"}));
        RECT inv{0, 0, 4, 1};
        EXPECT_TRUE(InvertRect(cv.dc, &inv));
        EXPECT_EQ(cv.at(0, 0), 0x00FFFFu);
        EXPECT_EQ(FillRect(cv.dc, nullptr, red), 0);
        DeleteObject(red);
    }
    {
        // Hatches: lines in the brush colour, gaps in the background colour (blits) or
        // left alone (shapes in TRANSPARENT mode).
        Canvas cv(8, 8, 0x777777);
        HBRUSH h = CreateHatchBrush(HS_CROSS, RGB(0, 0, 0));
        SetBkColor(cv.dc, RGB(255, 255, 255));
        RECT r{0, 0, 8, 8};
        FillRect(cv.dc, &r, h);
        // The cross hatch repeats every 8 pixels with its lines on column 4 and row 4, so (4,0)
        // and (0,4) are ink and (1,1) is a gap.
        EXPECT_EQ(cv.at(4, 0), 0u);
        EXPECT_EQ(cv.at(0, 4), 0u);
        EXPECT_EQ(cv.at(1, 1), 0xFFFFFFu);
        // Clears the white gaps left by FillRect; a gap that is still grey afterwards proves the
        // shape did not paint it.
        for (int i = 0; i < 64; ++i)
            cv.bits[i] = 0x777777;
        SetBkMode(cv.dc, TRANSPARENT);
        SelectObject(cv.dc, GetStockObject(NULL_PEN));
        HGDIOBJ old = SelectObject(cv.dc, h);
        Rectangle(cv.dc, 0, 0, 9, 9);
        EXPECT_EQ(cv.at(4, 1), 0u);
        EXPECT_EQ(cv.at(1, 1), 0x777777u);
        SelectObject(cv.dc, old);
        DeleteObject(h);
    }
    {
        // A pattern brush repeats from the brush origin; a mono pattern uses text/background colours.
        Canvas pat(2, 1);
        pat.set(0, 0, 0xFF0000);
        pat.set(1, 0, 0x0000FF);
        HBITMAP pbm = CreateCompatibleBitmap(pat.dc, 2, 1);
        HDC pdc = CreateCompatibleDC(pat.dc);
        HGDIOBJ o = SelectObject(pdc, pbm);
        BitBlt(pdc, 0, 0, 2, 1, pat.dc, 0, 0, SRCCOPY);
        // The bitmap has to leave the memory DC before it can be deleted below.
        SelectObject(pdc, o);
        DeleteDC(pdc);
        HBRUSH b = CreatePatternBrush(pbm);
        DeleteObject(pbm);  // the brush keeps its own copy
        Canvas cv(4, 1);
        RECT r{0, 0, 4, 1};
        FillRect(cv.dc, &r, b);
        EXPECT_EQ(cv.picture({{0xFF0000, 'r'}, {0x0000FF, 'b'}}), Rows{"rbrb"});
        SetBrushOrgEx(cv.dc, 1, 0, nullptr);
        FillRect(cv.dc, &r, b);
        // With the origin at 1, pattern column 0 lands on x=1, and x=0 gets column (0 - 1) mod 2 =
        // 1, which is blue.
        EXPECT_EQ(cv.picture({{0xFF0000, 'r'}, {0x0000FF, 'b'}}), Rows{"brbr"});
        DeleteObject(b);

        // The highest bit is the leftmost pixel, and the second byte pads the row to 16 bits.
        const BYTE bits[2] = {0x80, 0};  // 1 0
        HBITMAP mono = CreateBitmap(2, 1, 1, 1, bits);
        HBRUSH mb = CreatePatternBrush(mono);
        // The DC still has origin 1 from the colour pattern; without the reset the result would be
        // shifted to "tbtb".
        SetBrushOrgEx(cv.dc, 0, 0, nullptr);
        SetTextColor(cv.dc, RGB(0, 255, 0));
        SetBkColor(cv.dc, RGB(255, 0, 0));
        FillRect(cv.dc, &r, mb);
        EXPECT_EQ(cv.picture({{0xFF0000, 'b'}, {0x00FF00, 't'}}), Rows{"btbt"});
        DeleteObject(mb);
        DeleteObject(mono);
    }
}

TEST(GdiShape, DrawEdgeUsesSystemColours) {
    Canvas cv(4, 4, 0x123456);
    RECT r{0, 0, 4, 4};
    EXPECT_TRUE(DrawEdge(cv.dc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST));
    // Swaps a COLORREF into the 0xRRGGBB order of canvas pixels; comparing directly would fail for
    // colours whose red and blue differ.
    auto rgb = [](COLORREF c) { return (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c); };
    EXPECT_EQ(cv.at(0, 0), rgb(GetSysColor(COLOR_BTNSHADOW)));        // outer top-left: shadow
    EXPECT_EQ(cv.at(3, 3), rgb(GetSysColor(COLOR_BTNHIGHLIGHT)));     // outer bottom-right: highlight
    EXPECT_EQ(cv.at(1, 1), rgb(GetSysColor(COLOR_3DDKSHADOW)));       // inner top-left: dark shadow
    // A sunken edge is two borders of one pixel each, so BF_ADJUST shrinks the 4x4 rectangle by 2
    // on each side, to an empty one at (2,2).
    EXPECT_EQ(r.left, 2);  // adjusted past both borders
    EXPECT_EQ(r.bottom, 2);
}

TEST(GdiShape, RegionObjectsAndCombine) {
    // The squares cover 0 to 3 and 2 to 5 on both axes and share 2 to 3. CombineRgn writes into an
    // existing region, so d starts empty and is overwritten by each combination.
    HRGN a = CreateRectRgn(0, 0, 4, 4), b = CreateRectRgn(2, 2, 6, 6), d = CreateRectRgn(0, 0, 0, 0);
    struct Case {
        int mode;
        int result;
        std::vector<POINT> in, out;
    } cases[] = {
        {RGN_AND, SIMPLEREGION, {{2, 2}, {3, 3}}, {{1, 1}, {4, 4}}},
        {RGN_OR, COMPLEXREGION, {{1, 1}, {5, 5}}, {{5, 0}, {0, 5}}},
        {RGN_XOR, COMPLEXREGION, {{1, 1}, {5, 5}}, {{2, 2}, {3, 3}}},
        {RGN_DIFF, COMPLEXREGION, {{1, 1}, {3, 1}}, {{2, 2}, {5, 5}}},
        {RGN_COPY, SIMPLEREGION, {{0, 0}, {3, 3}}, {{4, 4}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CombineRgn(d, a, b, c.mode), c.result) << c.mode;
        for (POINT p : c.in)
            EXPECT_TRUE(PtInRegion(d, p.x, p.y)) << c.mode << ": " << p.x << "," << p.y;
        for (POINT p : c.out)
            EXPECT_FALSE(PtInRegion(d, p.x, p.y)) << c.mode << ": " << p.x << "," << p.y;
    }
    EXPECT_EQ(CombineRgn(d, a, a, RGN_DIFF), NULLREGION);
    // An unknown mode, like a missing second source for RGN_AND, answers ERROR, which differs from
    // the NULLREGION of a valid but empty result.
    EXPECT_EQ(CombineRgn(d, a, b, 9), ERROR);
    EXPECT_EQ(CombineRgn(d, a, nullptr, RGN_AND), ERROR);
    // OffsetRgn changes the region in place: from here on a covers columns 10 to 13 and rows 5 to
    // 8, which the checks below rely on.
    EXPECT_EQ(OffsetRgn(a, 10, 5), SIMPLEREGION);
    RECT box;
    EXPECT_EQ(GetRgnBox(a, &box), SIMPLEREGION);
    EXPECT_EQ(box.left, 10);
    EXPECT_EQ(box.bottom, 9);
    HRGN e = CreateRectRgn(14, 9, 10, 5);  // inverted corners
    EXPECT_TRUE(EqualRgn(a, e));
    // Shares just the pixel (13,8) with the region, the last one inside its excluded right and
    // bottom edges.
    RECT probe{13, 8, 20, 20};
    EXPECT_TRUE(RectInRegion(a, &probe));
    HRGN ell = CreateEllipticRgn(0, 0, 10, 6);
    EXPECT_TRUE(PtInRegion(ell, 5, 3));
    EXPECT_FALSE(PtInRegion(ell, 0, 0));
    // Region data round trip.
    DWORD n = GetRegionData(ell, 0, nullptr);
    std::vector<char> buf(n);
    EXPECT_EQ(GetRegionData(ell, n, reinterpret_cast<RGNDATA*>(buf.data())), n);
    HRGN copy = ExtCreateRegion(nullptr, n, reinterpret_cast<RGNDATA*>(buf.data()));
    EXPECT_TRUE(EqualRgn(copy, ell));
    for (HRGN r : {a, b, d, e, ell, copy})
        EXPECT_TRUE(DeleteObject(r));
    EXPECT_FALSE(PtInRegion(a, 0, 0));  // stale handle

    // Region data whose count runs past its size is refused.
    struct {
        RGNDATAHEADER h;
        RECT r[1];
    } bad{{sizeof(RGNDATAHEADER), RDH_RECTANGLES, 1000, 0, {0, 0, 1, 1}}, {{0, 0, 1, 1}}};
    EXPECT_EQ(ExtCreateRegion(nullptr, sizeof bad, reinterpret_cast<RGNDATA*>(&bad)), nullptr);
    // Corrects the count so that the header size is the one remaining reason to refuse the data.
    bad.h.nCount = 1;
    bad.h.dwSize = 4096;  // a header claiming more than the data holds
    EXPECT_EQ(ExtCreateRegion(nullptr, sizeof bad, reinterpret_cast<RGNDATA*>(&bad)), nullptr);
    EXPECT_EQ(CreatePolygonRgn(nullptr, 3, ALTERNATE), nullptr);
    POINT tri[] = {{0, 0}, {4, 0}, {0, 4}};
    EXPECT_EQ(CreatePolygonRgn(tri, 3, 7), nullptr);
}

TEST(GdiShape, RegionPaintingAndClipping) {
    {
        Canvas cv(6, 4);
        HRGN r = CreateRectRgn(1, 1, 5, 3);
        HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        EXPECT_TRUE(FrameRgn(cv.dc, r, black, 1, 1));
        // The region is two rows high, so a frame one pixel thick covers all of it.
        EXPECT_EQ(cv.picture(inkLegend()), (Rows{"......", ".####.", ".####.", "......"}));
        EXPECT_TRUE(InvertRgn(cv.dc, r));
        EXPECT_EQ(cv.picture(inkLegend()), (Rows{"......", "......", "......", "......"}));
        // Painting black first makes the white PaintRgn visible on a white canvas.
        EXPECT_TRUE(FillRgn(cv.dc, r, black));
        SelectObject(cv.dc, GetStockObject(WHITE_BRUSH));
        EXPECT_TRUE(PaintRgn(cv.dc, r));
        EXPECT_EQ(cv.at(2, 2), 0xFFFFFFu);
        DeleteObject(r);
    }
    {
        Canvas cv(8, 4);
        HRGN clip = CreateRectRgn(1, 0, 7, 4);
        EXPECT_EQ(SelectClipRgn(cv.dc, clip), SIMPLEREGION);
        DeleteObject(clip);  // the DC keeps a copy
        EXPECT_EQ(IntersectClipRect(cv.dc, 0, 1, 8, 3), SIMPLEREGION);
        // The clip is now columns 1 to 6 on rows 1 and 2; removing columns 3 and 4 splits it in
        // two. GetClipBox still reports the full extent from 1 to 7, with the hole inside it.
        EXPECT_EQ(ExcludeClipRect(cv.dc, 3, 0, 5, 4), COMPLEXREGION);
        RECT box;
        EXPECT_EQ(GetClipBox(cv.dc, &box), COMPLEXREGION);
        EXPECT_EQ(box.left, 1);
        EXPECT_EQ(box.top, 1);
        EXPECT_EQ(box.right, 7);
        EXPECT_EQ(box.bottom, 3);
        RECT all{0, 0, 8, 4};
        FillRect(cv.dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        EXPECT_EQ(cv.picture(inkLegend()), (Rows{"........", ".##..##.", ".##..##.", "........"}));
        HRGN got = CreateRectRgn(0, 0, 0, 0);
        // Returns 1 when a clip region is set and 0 when there is none; the target region must
        // already exist.
        EXPECT_EQ(GetClipRgn(cv.dc, got), 1);
        EXPECT_FALSE(PtInRegion(got, 4, 1));
        EXPECT_EQ(SelectClipRgn(cv.dc, nullptr), SIMPLEREGION);
        EXPECT_EQ(GetClipRgn(cv.dc, got), 0);
        DeleteObject(got);
    }
}

TEST(GdiShape, OffsetClipRgnMovesTheClipByAnyAmount) {
    struct Case {
        int dx, dy;
        int result;       // region type answered
        int left, top;    // clip box of a 2x2 clip that stays on the canvas
    } cases[] = {
        {2, 1, SIMPLEREGION, 4, 3},
        {-2, -1, SIMPLEREGION, 0, 1},
        {INT_MIN, INT_MIN, NULLREGION, 0, 0},
        {INT_MAX, INT_MIN, NULLREGION, 0, 0},
    };
    for (const Case& c : cases) {
        Canvas cv(8, 8);
        ASSERT_EQ(IntersectClipRect(cv.dc, 2, 2, 4, 4), SIMPLEREGION);
        EXPECT_EQ(OffsetClipRgn(cv.dc, c.dx, c.dy), c.result) << c.dx << "," << c.dy;
        RECT box;
        // When the offset pushes the clip off the canvas there is no box to compare, and the zeros
        // in the table are not used. Adding INT_MAX to an edge at 2 exceeds an int, yet the answer
        // must still be an empty clip.
        if (c.result == SIMPLEREGION) {
            EXPECT_EQ(GetClipBox(cv.dc, &box), SIMPLEREGION);
            EXPECT_EQ(box.left, c.left) << c.dx;
            EXPECT_EQ(box.top, c.top) << c.dx;
            EXPECT_EQ(box.right, c.left + 2) << c.dx;
        }
    }
}

TEST(GdiShape, HugeCoordinatesCostOnlyTheDrawablePart) {
    // A span from -big to big is 2,000,000,000, which still fits an int, but squares of such
    // values need 64 bits. No time is measured: code that walked all rows would show up as a test
    // that hardly finishes.
    const int big = 1000000000;
    {
        Canvas cv(8, 8);
        SelectObject(cv.dc, GetStockObject(NULL_PEN));
        SelectObject(cv.dc, GetStockObject(BLACK_BRUSH));
        EXPECT_TRUE(Ellipse(cv.dc, -big, -big, big, big));
        EXPECT_EQ(cv.at(0, 0), 0u);
        EXPECT_EQ(cv.at(7, 7), 0u);
        POINT tri[] = {{-big, -big}, {big, -big}, {-big, big}};
        EXPECT_TRUE(Polygon(cv.dc, tri, 3));
        EXPECT_TRUE(RoundRect(cv.dc, -big, -big, big, big, big, big));
        // INT32_MIN has no positive counterpart in 32 bits, so plainly negating the corner size
        // would overflow.
        EXPECT_TRUE(RoundRect(cv.dc, 0, 0, 8, 8, INT32_MIN, INT32_MIN));
        // A wide pen far outside costs only the visible part.
        HPEN wide = CreatePen(PS_SOLID, 1000, RGB(0, 0, 0));
        HGDIOBJ oldPen = SelectObject(cv.dc, wide);
        // The stroke lies between 59,500 and 60,500 from the origin, so the canvas sees only the
        // brush.
        EXPECT_TRUE(Rectangle(cv.dc, -60000, -60000, 60000, 60000));
        EXPECT_TRUE(Ellipse(cv.dc, -60000, -60000, 60000, 60000));
        SelectObject(cv.dc, oldPen);
        DeleteObject(wide);
    }
    {
        // A line between far-away points crosses the canvas on the same pixels as a short one.
        Canvas far(9, 9), nearby(9, 9);
        MoveToEx(far.dc, -big, -big, nullptr);
        LineTo(far.dc, big, big);
        MoveToEx(nearby.dc, 0, 0, nullptr);
        LineTo(nearby.dc, 9, 9);
        EXPECT_EQ(far.picture(inkLegend()), nearby.picture(inkLegend()));
        // A very wide pen is drawn at a bounded width.
        HPEN wide = CreatePen(PS_SOLID, big, RGB(0, 0, 0));
        HGDIOBJ old = SelectObject(far.dc, wide);
        MoveToEx(far.dc, 4, 4, nullptr);
        EXPECT_TRUE(LineTo(far.dc, 5, 4));
        EXPECT_EQ(far.at(0, 8), 0u);
        SelectObject(far.dc, old);
        DeleteObject(wide);
    }
    // Height is what counts for curved and polygon regions: a billion rows are refused even when
    // only 10 wide, while the round rectangle below spans the full int width at 10 rows and is
    // created.
    EXPECT_EQ(CreateEllipticRgn(0, 0, big, big), nullptr);
    EXPECT_EQ(CreateRoundRectRgn(0, 0, 10, big, 4, 4), nullptr);
    HRGN rr = CreateRoundRectRgn(INT32_MIN, 0, INT32_MAX, 10, INT32_MIN, INT32_MIN);
    EXPECT_NE(rr, nullptr);
    DeleteObject(rr);
    POINT tall[] = {{0, 0}, {10, big}, {0, big}};
    EXPECT_EQ(CreatePolygonRgn(tall, 3, ALTERNATE), nullptr);
    HRGN wideRect = CreateRectRgn(-big, -big, big, big);  // rectangles cost nothing
    EXPECT_NE(wideRect, nullptr);
    DeleteObject(wideRect);
}

TEST(GdiShape, SaveRestoreAndOrigins) {
    Canvas cv(6, 6);
    HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    int saved = SaveDC(cv.dc);
    EXPECT_EQ(saved, 1);
    SelectObject(cv.dc, red);
    SetBkColor(cv.dc, RGB(1, 2, 3));
    IntersectClipRect(cv.dc, 0, 0, 1, 1);
    EXPECT_EQ(SaveDC(cv.dc), 2);
    SetViewportOrgEx(cv.dc, 2, 3, nullptr);
    // A negative level counts back from the latest save, so this undoes the viewport origin alone;
    // the positive level below returns to the state before the pen, colour and clip changed.
    EXPECT_TRUE(RestoreDC(cv.dc, -1));
    POINT org;
    GetViewportOrgEx(cv.dc, &org);
    EXPECT_EQ(org.x, 0);
    EXPECT_TRUE(RestoreDC(cv.dc, saved));
    EXPECT_FALSE(RestoreDC(cv.dc, 1));  // nothing saved any more
    EXPECT_EQ(GetCurrentObject(cv.dc, OBJ_PEN), GetStockObject(BLACK_PEN));
    EXPECT_EQ(GetBkColor(cv.dc), RGB(255, 255, 255));
    RECT box;
    EXPECT_EQ(GetClipBox(cv.dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.right, 6);
    // Deleting succeeds because the restore has already put the black pen back in place of this
    // one.
    EXPECT_TRUE(DeleteObject(red));

    // Viewport and window origins move logical coordinates.
    SetViewportOrgEx(cv.dc, 2, 1, nullptr);
    SetWindowOrgEx(cv.dc, 1, 0, nullptr);
    SetPixel(cv.dc, 1, 0, RGB(0, 0, 0));
    // Device position is logical minus window origin plus viewport origin: x = 1 - 1 + 2 = 2 and y
    // = 0 - 0 + 1 = 1.
    EXPECT_EQ(cv.at(2, 1), 0u);
    OffsetViewportOrgEx(cv.dc, 1, 1, nullptr);
    // The viewport origin is now (3,2), so logical (0,-1) maps to 0 - 1 + 3 = 2 and -1 - 0 + 2 =
    // 1, the same pixel as before.
    EXPECT_EQ(GetPixel(cv.dc, 0, -1), RGB(0, 0, 0));
    // Scaling: two logical units per pixel.
    SetViewportOrgEx(cv.dc, 0, 0, nullptr);
    SetWindowOrgEx(cv.dc, 0, 0, nullptr);
    // The mapping mode comes first because the extents cannot be changed while MM_TEXT is active.
    EXPECT_EQ(SetMapMode(cv.dc, MM_ANISOTROPIC), MM_TEXT);
    SetWindowExtEx(cv.dc, 2, 2, nullptr);
    SetViewportExtEx(cv.dc, 1, 1, nullptr);
    POINT p{8, 4};
    LPtoDP(cv.dc, &p, 1);
    EXPECT_EQ(p.x, 4);
    EXPECT_EQ(p.y, 2);
}

}  // namespace
}  // namespace lh::gditest
