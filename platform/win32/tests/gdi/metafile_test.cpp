// Metafile playback: enhanced and Windows metafiles written record by record
// here, played onto memory DCs and compared at exact pixels, either with
// expected values or with the same drawing done by direct GDI calls.
#include "emf_writer.h"
#include "gdi_test_util.h"
#include "metafile_p.h"
#include "win32/metafile.h"
#include "win32/system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using lh::gditest::Canvas;
using namespace lh::emftest;

namespace {

// Canvas pixels read as 0x00RRGGBB while a COLORREF is 0x00BBGGRR, so the two sets of constants
// are not interchangeable: red is 0x00FF0000 as a pixel and 0x000000FF as a COLORREF. Records and
// GDI calls take the Ref values, pixel checks take the others.
constexpr uint32_t kRed = 0x00FF0000, kGreen = 0x0000FF00, kBlue = 0x000000FF, kWhite = 0x00FFFFFF, kBlack = 0;
constexpr COLORREF kRedRef = 0x000000FF, kBlueRef = 0x00FF0000, kGreenRef = 0x0000FF00;

// Gives back null when the bytes are refused, which the tests for damaged headers rely on.
// Otherwise the caller owns the handle and has to delete it.
HENHMETAFILE load(const std::vector<uint8_t>& bytes) {
    return SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
}

// Returns 1 whatever the record did, because a zero result would end the enumeration. The result
// of the single record is dropped for the same reason: a damaged record must not stop the ones
// after it.
int CALLBACK playEveryRecord(HDC hdc, HANDLETABLE* table, const ENHMETARECORD* record, int objects, LPARAM) {
    PlayEnhMetaFileRecord(hdc, table, record, static_cast<UINT>(objects));
    return 1;
}

// Plays the metafile into `dest` of the canvas, and checks that enumerating it with a callback
// that plays every record draws the very same pixels from the same start.
void playChecked(Canvas& c, HENHMETAFILE mf, RECT dest) {
    // The starting pixels are kept because the second run has to begin from the same picture.
    // Drawing over the first result would hide pixels that the enumeration fails to paint.
    std::vector<uint32_t> start(c.bits, c.bits + c.width * c.height);
    EXPECT_TRUE(PlayEnhMetaFile(c.dc, mf, &dest));
    std::vector<uint32_t> plain(c.bits, c.bits + c.width * c.height);
    // Just the pixels are put back, not the DC state, so the comparison also depends on the first
    // playback leaving clip, transform and selected objects as it found them.
    std::copy(start.begin(), start.end(), c.bits);
    EXPECT_TRUE(EnumEnhMetaFile(c.dc, mf, playEveryRecord, nullptr, &dest));
    int diffs = 0;
    // The top byte of a pixel is masked off, as it carries no colour. At most three differing
    // pixels are reported, with the index turned back into x and y: in a canvas 32 wide, index 70
    // is (6, 2).
    for (std::size_t i = 0; i < plain.size(); ++i)
        if ((plain[i] & 0x00FFFFFF) != (c.bits[i] & 0x00FFFFFF) && diffs++ < 3)
            ADD_FAILURE() << "enumeration differs at (" << i % c.width << ", " << i / c.width << ")";
}

// Plays the metafile into (0, 0, w, h) of a fresh white canvas.
void play(Canvas& c, const std::vector<uint8_t>& bytes, RECT dest) {
    // The handle lives for this call alone. If loading fails, the ASSERT leaves this helper but
    // not the test that called it, so the pixel checks after the call still run, against an
    // untouched canvas.
    HENHMETAFILE mf = load(bytes);
    ASSERT_NE(mf, nullptr);
    playChecked(c, mf, dest);
    EXPECT_TRUE(DeleteEnhMetaFile(mf));
}

// Walks the size of `got`, so `want` must be at least as large. The first five differing pixels
// are printed, while `diffs` goes on counting so that the last check shows the full number.
void expectSame(const Canvas& got, const Canvas& want) {
    int diffs = 0;
    for (int y = 0; y < got.height; ++y)
        for (int x = 0; x < got.width; ++x)
            if (got.at(x, y) != want.at(x, y) && diffs++ < 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << "): got " << std::hex << got.at(x, y) << ", want "
                              << want.at(x, y);
    EXPECT_EQ(diffs, 0);
}

// Counts exact matches, so pixels blended from two colours are left out. The comparison adds 0 or
// 1 to the sum.
int countColour(const Canvas& c, uint32_t colour) {
    int n = 0;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            n += c.at(x, y) == colour;
    return n;
}

// Creates the brush in the given slot of the metafile's object table and selects it there. Records
// that create more objects must use another slot, as the pen in slot 2 does below. The writer is
// returned so that calls can be chained.
EmfWriter& redBrush(EmfWriter& w, uint32_t index = 1) {
    return w.rec(CREATEBRUSHINDIRECT, {index, BS_SOLID, kRedRef, 0}).rec(SELECTOBJECT, {index});
}

// ---- records played like the GDI calls they stand for ------------------------------------------

struct SameCase {
    // One drawing stated twice: `records` writes it into a metafile and `direct` makes the GDI
    // calls that must give the same pixels.
    const char* name;
    std::function<void(EmfWriter&)> records;
    std::function<void(HDC)> direct;
};

// Runs both forms of a case on separate white canvases and compares them, so no expected pixels
// are spelled out here. An error shared by the playback and the direct calls would go unnoticed by
// this test.
TEST(Metafile, RecordsDrawAsTheirGdiCalls) {
    // Shared by the 32-bit and 16-bit cases, which therefore have the same picture to match. The
    // curve holds one Bezier segment: start, two control points, end.
    const std::vector<POINT> tri{{2, 2}, {30, 5}, {10, 28}};
    const std::vector<POINT> curve{{2, 30}, {10, 0}, {22, 40}, {30, 4}};
    const SameCase cases[] = {
        {"rectangle with pen and brush",
         [](EmfWriter& w) {
             // The pen record carries its width as a point, so 3 is the width and the 0 after it
             // is the unused y. The pen goes into slot 2 because the brush holds slot 1.
             redBrush(w).rec(CREATEPEN, {2, PS_SOLID, 3, 0, kBlueRef}).rec(SELECTOBJECT, {2});
             w.rec(RECTANGLE, {3, 4, 25, 20});
         },
         [](HDC dc) {
             HBRUSH b = CreateSolidBrush(kRedRef);
             HPEN p = CreatePen(PS_SOLID, 3, kBlueRef);
             HGDIOBJ ob = SelectObject(dc, b), op = SelectObject(dc, p);
             Rectangle(dc, 3, 4, 25, 20);
             // The former objects go back into the DC before the deletes, since a brush or pen
             // must not be deleted while it is selected.
             SelectObject(dc, ob);
             SelectObject(dc, op);
             DeleteObject(b);
             DeleteObject(p);
         }},
        {"ellipse, round rectangle, arc, chord and pie",
         [](EmfWriter& w) {
             redBrush(w);
             w.rec(ELLIPSE, {1, 1, 15, 12});
             w.rec(ROUNDRECT, {16, 1, 31, 14, 6, 4});
             // The numbers after the box are the start and end points of the curve. They only give
             // directions from the centre of the box and need not lie on the outline.
             w.rec(ARC, {1, 16, 15, 31, 15, 16, 1, 16});
             w.rec(CHORD, {16, 16, 31, 31, 31, 20, 16, 31});
             // The pie overlaps the shapes before it, so the order of the records matters and the
             // direct calls below have to keep it.
             w.rec(PIE, {8, 8, 24, 24, 24, 8, 8, 8});
         },
         [](HDC dc) {
             HBRUSH b = CreateSolidBrush(kRedRef);
             HGDIOBJ ob = SelectObject(dc, b);
             Ellipse(dc, 1, 1, 15, 12);
             RoundRect(dc, 16, 1, 31, 14, 6, 4);
             Arc(dc, 1, 16, 15, 31, 15, 16, 1, 16);
             Chord(dc, 16, 16, 31, 31, 31, 20, 16, 31);
             Pie(dc, 8, 8, 24, 24, 24, 8, 8, 8);
             SelectObject(dc, ob);
             DeleteObject(b);
         }},
        {"polygon, polyline and bezier in 32-bit points",
         [&](EmfWriter& w) {
             redBrush(w).poly(POLYGON, tri).poly(POLYLINE, {{0, 31}, {31, 0}}).poly(POLYBEZIER, curve);
         },
         [&](HDC dc) {
             HBRUSH b = CreateSolidBrush(kRedRef);
             HGDIOBJ ob = SelectObject(dc, b);
             Polygon(dc, tri.data(), 3);
             POINT line[2] = {{0, 31}, {31, 0}};
             Polyline(dc, line, 2);
             PolyBezier(dc, curve.data(), 4);
             SelectObject(dc, ob);
             DeleteObject(b);
         }},
        {"the same in 16-bit points",
         [&](EmfWriter& w) {
             // The third argument makes the writer store the points in 16 bits. All coordinates
             // used here fit that range.
             redBrush(w)
                 .poly(POLYGON16, tri, true)
                 .poly(POLYLINE16, {{0, 31}, {31, 0}}, true)
                 .poly(POLYBEZIER16, curve, true);
         },
         [&](HDC dc) {
             HBRUSH b = CreateSolidBrush(kRedRef);
             HGDIOBJ ob = SelectObject(dc, b);
             Polygon(dc, tri.data(), 3);
             POINT line[2] = {{0, 31}, {31, 0}};
             Polyline(dc, line, 2);
             PolyBezier(dc, curve.data(), 4);
             SelectObject(dc, ob);
             DeleteObject(b);
         }},
        {"move and line with a geometric pen",
         [](EmfWriter& w) {
             // The four zeros after slot 3 are the offsets and sizes of a pattern bitmap, which a
             // solid pen does not have. Then come style, width 2, brush style, colour, hatch and
             // the number of dash entries. The test expects this pen to draw the same pixels as a
             // plain solid pen of width 2.
             w.rec(EXTCREATEPEN, {3, 0, 0, 0, 0, 0x00010000u | PS_SOLID, 2, BS_SOLID, kGreenRef, 0, 0})
                 .rec(SELECTOBJECT, {3})
                 .rec(MOVETOEX, {2, 3})
                 .rec(LINETO, {29, 17});
         },
         [](HDC dc) {
             HPEN p = CreatePen(PS_SOLID, 2, kGreenRef);
             HGDIOBJ op = SelectObject(dc, p);
             MoveToEx(dc, 2, 3, nullptr);
             LineTo(dc, 29, 17);
             SelectObject(dc, op);
             DeleteObject(p);
         }},
        {"stock objects",
         [](EmfWriter& w) {
             // With kStock set, the number names a stock object and not a slot of the table, so no
             // create record comes first.
             w.rec(SELECTOBJECT, {kStock | BLACK_BRUSH}).rec(SELECTOBJECT, {kStock | NULL_PEN});
             w.rec(RECTANGLE, {4, 4, 20, 20});
         },
         [](HDC dc) {
             HGDIOBJ ob = SelectObject(dc, GetStockObject(BLACK_BRUSH));
             HGDIOBJ op = SelectObject(dc, GetStockObject(NULL_PEN));
             Rectangle(dc, 4, 4, 20, 20);
             SelectObject(dc, ob);
             SelectObject(dc, op);
         }},
        {"winding poly-polygon",
         [](EmfWriter& w) {
             redBrush(w).rec(SETPOLYFILLMODE, {WINDING});
             // The payload is built by hand: 16 bytes of bounds, the number of polygons (2), the
             // number of points (8), the two point counts (4 and 4), then the points as 16-bit
             // pairs.
             std::vector<uint8_t> d(16, 0);
             put32(d, 2);
             put32(d, 8);
             put32(d, 4);
             put32(d, 4);
             // Both squares run in the same direction, so a point in the inner one has winding
             // number 2 and is filled. In alternate mode the inner square would be a hole, which
             // makes a lost SETPOLYFILLMODE record visible.
             for (POINT p : std::vector<POINT>{{2, 2}, {28, 2}, {28, 28}, {2, 28}, {8, 8}, {20, 8}, {20, 20}, {8, 20}}) {
                 put16(d, static_cast<uint16_t>(p.x));
                 put16(d, static_cast<uint16_t>(p.y));
             }
             w.raw(POLYPOLYGON16, d);
         },
         [](HDC dc) {
             HBRUSH b = CreateSolidBrush(kRedRef);
             HGDIOBJ ob = SelectObject(dc, b);
             SetPolyFillMode(dc, WINDING);
             POINT pts[8] = {{2, 2}, {28, 2}, {28, 28}, {2, 28}, {8, 8}, {20, 8}, {20, 20}, {8, 20}};
             INT counts[2] = {4, 4};
             PolyPolygon(dc, pts, counts, 2);
             SelectObject(dc, ob);
             DeleteObject(b);
         }},
    };
    // A new writer and two new canvases per case keep objects and modes of one case out of the
    // next.
    for (const SameCase& c : cases) {
        SCOPED_TRACE(c.name);
        EmfWriter w(32, 32);
        c.records(w);
        Canvas got(32, 32), want(32, 32);
        play(got, w.finish(), {0, 0, 32, 32});
        c.direct(want.dc);
        expectSame(got, want);
        // Matching pixels alone would not reveal a skipped record that has no visible effect, so
        // the count is checked too.
        EXPECT_EQ(lh::win32::lastMetafilePlayback().skipped, 0u);
    }
}

// Writes the font and text records byte by byte, then draws the same string with ExtTextOutW and
// compares the two canvases.
TEST(Metafile, TextRecordsDrawAsExtTextOut) {
    EmfWriter w(64, 24);
    std::vector<uint8_t> font;
    // The slot number comes first, followed by the logical font: height, width, escapement,
    // orientation and weight as 32-bit values, eight single-byte fields and 32 UTF-16 units of
    // face name.
    put32(font, 1);
    // A negative height asks for the character height without the internal leading. The direct
    // font below uses the same -16, otherwise the glyphs would differ in size.
    for (uint32_t v : {u(-16), 0u, 0u, 0u, 400u})
        put32(font, v);
    for (uint8_t v : {0, 0, 0, 0, 0, 0, 0, 0})
        font.push_back(v);
    std::u16string face = u"DejaVu Sans";
    // The face name has a fixed length. Its 11 characters are followed by 21 zeros, which also
    // terminate it.
    for (int i = 0; i < 32; ++i)
        put16(font, i < int(face.size()) ? face[i] : 0);
    w.raw(EXTCREATEFONTINDIRECTW, font).rec(SELECTOBJECT, {1}).rec(SETTEXTCOLOR, {kBlueRef}).rec(SETBKMODE, {TRANSPARENT});
    std::vector<uint8_t> t(16, 0);
    // The graphics mode, followed by the x and y scale, both 1.0 stored as float bits.
    put32(t, 1);
    put32(t, fbits(1));
    put32(t, fbits(1));
    put32(t, 3);   // reference x
    put32(t, 4);   // reference y
    put32(t, 4);   // characters
    // Offsets count from the start of the record: 8 bytes of type and size, 16 of bounds, 12 of
    // mode and scales, 8 of reference point, 12 of count, offset and options, 16 of rectangle and
    // 4 of spacing offset add up to 76. Another field before the string would change this number.
    put32(t, 76);  // string offset
    put32(t, 0);   // options
    for (int i = 0; i < 4; ++i)
        put32(t, 0);
    put32(t, 0);   // no spacing array
    for (char16_t ch : std::u16string(u"Hi 1"))
        put16(t, ch);
    w.raw(EXTTEXTOUTW, t);
    Canvas got(64, 24), want(64, 24);
    play(got, w.finish(), {0, 0, 64, 24});

    LOGFONTA lf{};
    lf.lfHeight = -16;
    lf.lfWeight = 400;
    std::strcpy(lf.lfFaceName, "DejaVu Sans");
    HFONT f = CreateFontIndirectA(&lf);
    HGDIOBJ of = SelectObject(want.dc, f);
    SetTextColor(want.dc, kBlueRef);
    SetBkMode(want.dc, TRANSPARENT);
    ExtTextOutW(want.dc, 3, 4, 0, nullptr, u"Hi 1", 4, nullptr);
    SelectObject(want.dc, of);
    DeleteObject(f);
    // Guards against an empty success: if the font drew nothing on either canvas, the comparison
    // below would still pass. More than ten pure blue pixels show that text was really painted.
    EXPECT_GT(countColour(want, kBlue), 10);
    expectSame(got, want);
}

// ---- coordinate spaces ---------------------------------------------------------------------------------

struct MappingCase {
    // `setup` writes the mapping records that precede the rectangle, and `dest` is the rectangle
    // the whole frame is played into. `expected` includes the right and bottom edge that a null
    // pen leaves unpainted, and the check takes them off.
    const char* name;
    std::function<void(EmfWriter&)> setup;
    RECT dest;
    RECT expected;  // where a rectangle (4, 4, 12, 12) filled red without a pen lands
};

// Plays one and the same rectangle under different mappings and checks where it lands. The frame
// is 32 x 32, so a 64 x 64 destination doubles the coordinates, 4 to 8 and 12 to 24, and a
// destination at (10, 5) shifts them to 14 and 9.
TEST(Metafile, TransformsAndMapModesMoveShapes) {
    const float rot90[6] = {0, 1, -1, 0, 0, 0};
    const MappingCase cases[] = {
        {"identity", [](EmfWriter&) {}, {0, 0, 32, 32}, {4, 4, 12, 12}},
        {"frame mapped onto a larger rectangle", [](EmfWriter&) {}, {0, 0, 64, 64}, {8, 8, 24, 24}},
        {"frame mapped onto a moved rectangle", [](EmfWriter&) {}, {10, 5, 42, 37}, {14, 9, 22, 17}},
        {"world scale and offset",
         [](EmfWriter& w) { w.rec(SETWORLDTRANSFORM, {fbits(2), 0, 0, fbits(1.5f), fbits(1), fbits(2)}); },
         {0, 0, 32, 32},
         {9, 8, 25, 20}},
        {"world transform multiplied after",
         [](EmfWriter& w) {
             // Mode 3 applies the new transform after the existing one: 4 is first doubled and
             // then moved by 3, giving 11. In the opposite order it would be (4 + 3) * 2 = 14.
             w.rec(SETWORLDTRANSFORM, {fbits(2), 0, 0, fbits(2), 0, 0});
             w.rec(MODIFYWORLDTRANSFORM, {fbits(1), 0, 0, fbits(1), fbits(3), fbits(1), 3});
         },
         {0, 0, 32, 32},
         {11, 9, 27, 25}},
        {"world rotation by a quarter turn",
         [&](EmfWriter& w) {
             // This matrix gives x' = 20 - y and y' = x, so y from 4 to 12 becomes x from 16 down
             // to 8. The expected rectangle is one larger on the right and bottom to cancel the
             // pixel that the check below takes off, which leaves 8 to 15 by 4 to 11.
             w.rec(SETWORLDTRANSFORM, {fbits(rot90[0]), fbits(rot90[1]), fbits(rot90[2]), fbits(rot90[3]),
                                       fbits(20), 0});
         },
         {0, 0, 32, 32},
         {8, 4, 17, 13}},  // drawn as a polygon, which fills its right and bottom edge too
        {"anisotropic window onto viewport",
         [](EmfWriter& w) {
             // Device x is (x + 8) * 50 / 100 + 2, so 4 lands on 8 and 12 on 12. Device y is (y +
             // 16) * 25 / 100 + 1, so 4 lands on 6 and 12 on 8.
             w.rec(SETMAPMODE, {MM_ANISOTROPIC})
                 .rec(SETWINDOWEXTEX, {100, 100})
                 .rec(SETVIEWPORTEXTEX, {50, 25})
                 .rec(SETWINDOWORGEX, {u(-8), u(-16)})
                 .rec(SETVIEWPORTORGEX, {2, 1});
         },
         {0, 0, 32, 32},
         {8, 6, 12, 8}},
        {"isotropic keeps the aspect",
         [](EmfWriter& w) {
             // The viewport of 20 x 40 is cut to 20 x 20 so that both axes have the same scale of
             // 2, which takes 4 to 8 and 12 to 24. The window extent must be set before the
             // viewport extent, because the cut is made against it.
             w.rec(SETMAPMODE, {MM_ISOTROPIC}).rec(SETWINDOWEXTEX, {10, 10}).rec(SETVIEWPORTEXTEX, {20, 40});
         },
         {0, 0, 32, 32},
         {8, 8, 24, 24}},
        {"metric mode: 0.1 mm units, y up",
         [](EmfWriter& w) {
             // The world scale turns 4 into 40 units of 0.1 mm, that is 4 mm, and the metafile's
             // device has one pixel per millimetre. As y points up from the origin at 20, the
             // values 4 and 12 land on 16 and 8, so top and bottom change places.
             w.rec(SETMAPMODE, {MM_LOMETRIC}).rec(SETVIEWPORTORGEX, {0, 20});
             w.rec(SETWORLDTRANSFORM, {fbits(10), 0, 0, fbits(10), 0, 0});
         },
         {0, 0, 32, 32},
         {4, 8, 12, 16}},
    };
    for (const MappingCase& c : cases) {
        SCOPED_TRACE(c.name);
        EmfWriter w(32, 32);
        c.setup(w);
        // The brush and null pen come after the setup, so the rectangle is the one thing drawn and
        // it is seen through whatever mapping the case has set.
        redBrush(w).rec(SELECTOBJECT, {kStock | NULL_PEN}).rec(RECTANGLE, {4, 4, 12, 12});
        // Larger than most destinations on purpose, so that red outside the destination is found
        // as well.
        Canvas got(64, 64);
        play(got, w.finish(), c.dest);
        // A null pen fills the rectangle without its right and bottom edge.
        RECT filled = c.expected;
        // Red pixels within the expected area are counted and red ones outside it are reported one
        // by one. The count must fill the area without gaps: for (4, 4, 12, 12) it is 7 * 7 = 49.
        int inside = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                bool in = x >= filled.left && x < filled.right - 1 && y >= filled.top && y < filled.bottom - 1;
                bool red = got.at(x, y) == kRed;
                if (in)
                    inside += red;
                else if (red)
                    ADD_FAILURE() << "red outside at (" << x << ", " << y << ")";
            }
        EXPECT_EQ(inside, (filled.right - filled.left - 1) * (filled.bottom - filled.top - 1));
    }
}

// ---- paths, clipping, saved states -----------------------------------------------------------------------

TEST(Metafile, PathsFillStrokeAndClip) {
    const std::vector<POINT> square{{4, 4}, {20, 4}, {20, 20}, {4, 20}};
    {
        SCOPED_TRACE("fill path as a polygon without pen");
        EmfWriter w(32, 32);
        redBrush(w).rec(BEGINPATH, {}).poly(POLYGON, square).rec(ENDPATH, {}).rec(FILLPATH, {0, 0, 0, 0});
        Canvas got(32, 32), want(32, 32);
        play(got, w.finish(), {0, 0, 32, 32});
        HBRUSH b = CreateSolidBrush(kRedRef);
        // Filling a path does not use the pen, so the direct polygon needs the null pen to match.
        // The default black pen would add an outline.
        HGDIOBJ ob = SelectObject(want.dc, b), op = SelectObject(want.dc, GetStockObject(NULL_PEN));
        Polygon(want.dc, square.data(), 4);
        SelectObject(want.dc, ob);
        SelectObject(want.dc, op);
        DeleteObject(b);
        expectSame(got, want);
    }
    {
        SCOPED_TRACE("stroke and fill path from lines and a closed figure");
        EmfWriter w(32, 32);
        // Three lines make the top, right and bottom side. CLOSEFIGURE supplies the left side from
        // (4, 20) back to (4, 4), which the pixel at (4, 12) checks.
        redBrush(w).rec(BEGINPATH, {}).rec(MOVETOEX, {4, 4}).rec(LINETO, {20, 4}).rec(LINETO, {20, 20});
        w.rec(LINETO, {4, 20}).rec(CLOSEFIGURE, {}).rec(ENDPATH, {}).rec(STROKEANDFILLPATH, {0, 0, 0, 0});
        Canvas got(32, 32);
        play(got, w.finish(), {0, 0, 32, 32});
        EXPECT_EQ(got.at(4, 4), kBlack);
        EXPECT_EQ(got.at(4, 12), kBlack);  // the closing side
        EXPECT_EQ(got.at(20, 12), kBlack);
        EXPECT_EQ(got.at(12, 12), kRed);
        EXPECT_EQ(got.at(22, 12), kWhite);
    }
    {
        SCOPED_TRACE("stroke path leaves the inside alone");
        EmfWriter w(32, 32);
        // The red brush is selected although stroking must not use it. The total count of red
        // pixels then proves that no part of the ellipse was filled.
        redBrush(w).rec(BEGINPATH, {}).rec(ELLIPSE, {4, 4, 28, 28}).rec(ENDPATH, {}).rec(STROKEPATH, {0, 0, 0, 0});
        Canvas got(32, 32);
        play(got, w.finish(), {0, 0, 32, 32});
        EXPECT_EQ(got.at(16, 16), kWhite);
        EXPECT_EQ(got.at(16, 4), kBlack);
        EXPECT_EQ(countColour(got, kRed), 0);
    }
    {
        SCOPED_TRACE("clip path limits later drawing");
        EmfWriter w(32, 32);
        // The finished path becomes the clip and replaces any earlier one. Only then is the large
        // rectangle drawn, so its red may show inside the square alone.
        w.rec(BEGINPATH, {}).poly(POLYGON, square).rec(ENDPATH, {}).rec(SELECTCLIPPATH, {RGN_COPY});
        // Reaches to 33 because a null pen leaves out the last row and column: the painted part is
        // 0 to 31, the full canvas.
        redBrush(w).rec(SELECTOBJECT, {kStock | NULL_PEN}).rec(RECTANGLE, {0, 0, 33, 33});
        Canvas got(32, 32);
        play(got, w.finish(), {0, 0, 32, 32});
        EXPECT_EQ(got.at(10, 10), kRed);
        EXPECT_EQ(got.at(2, 2), kWhite);
        EXPECT_EQ(got.at(25, 25), kWhite);
    }
}

// Sets a clip or saves and restores the state, then paints the whole canvas red. The pixels that
// stay white show which clip was in force at that moment.
TEST(Metafile, ClippingAndSavedStates) {
    struct Case {
        const char* name;
        std::function<void(EmfWriter&)> setup;
        // Points to probe with the colour each must have, picked on both sides of a clip edge
        // where a clip is expected.
        std::vector<std::pair<POINT, uint32_t>> expect;
    };
    std::vector<uint8_t> region;
    // The size covers a 32-byte region header and one 16-byte rectangle. The header repeats the
    // box (20, 0, 32, 8) as the bounds of the region, and then the rectangle itself follows.
    put32(region, 48);  // region data size
    put32(region, RGN_COPY);
    for (uint32_t v : {32u, 1u, 1u, 16u, 20u, 0u, 32u, 8u, 20u, 0u, 32u, 8u})
        put32(region, v);
    const Case cases[] = {
        {"intersect", [](EmfWriter& w) { w.rec(INTERSECTCLIPRECT, {8, 8, 16, 16}); },
         {{{8, 8}, kRed}, {{15, 15}, kRed}, {{16, 16}, kWhite}, {{7, 8}, kWhite}}},
        {"exclude", [](EmfWriter& w) { w.rec(EXCLUDECLIPRECT, {8, 8, 16, 16}); },
         {{{8, 8}, kWhite}, {{15, 15}, kWhite}, {{16, 16}, kRed}, {{2, 2}, kRed}}},
        {"region rectangles in device pixels",
         [&](EmfWriter& w) { w.raw(EXTSELECTCLIPRGN, region); },
         {{{20, 0}, kRed}, {{31, 7}, kRed}, {{19, 0}, kWhite}, {{20, 8}, kWhite}}},
        {"restore drops a clip set after the save",
         [](EmfWriter& w) {
             // The first clip is set before the save and must survive: (26, 26) stays white. The
             // second is set after it and must go: (20, 20) turns red although it lies outside (8,
             // 8, 16, 16).
             w.rec(INTERSECTCLIPRECT, {0, 0, 24, 24}).rec(SAVEDC, {}).rec(INTERSECTCLIPRECT, {8, 8, 16, 16});
             w.rec(RESTOREDC, {u(-1)});
         },
         {{{2, 2}, kRed}, {{20, 20}, kRed}, {{26, 26}, kWhite}}},
        {"restore brings back the transform",
         [](EmfWriter& w) {
             // Without the restore, the shift by 100 would move the rectangle off the 32-pixel
             // canvas and (2, 2) would stay white.
             w.rec(SAVEDC, {}).rec(SETWORLDTRANSFORM, {fbits(1), 0, 0, fbits(1), fbits(100), 0});
             w.rec(RESTOREDC, {u(-1)});
         },
         {{{2, 2}, kRed}}},
        {"restore past the first save is ignored", [](EmfWriter& w) { w.rec(RESTOREDC, {u(-3)}); },
         {{{2, 2}, kRed}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EmfWriter w(32, 32);
        c.setup(w);
        redBrush(w).rec(SELECTOBJECT, {kStock | NULL_PEN}).rec(RECTANGLE, {0, 0, 33, 33});
        Canvas got(32, 32);
        play(got, w.finish(), {0, 0, 32, 32});
        for (auto [p, colour] : c.expect)
            EXPECT_EQ(got.at(p.x, p.y), colour) << "at (" << p.x << ", " << p.y << ")";
    }
}

// Leaves the metafile with its own clip, brush, background mode and map mode still set at the end,
// then checks that none of them remains in the destination DC.
TEST(Metafile, PlaybackKeepsTheDestinationState) {
    EmfWriter w(16, 16);
    w.rec(INTERSECTCLIPRECT, {0, 0, 2, 2});
    redBrush(w).rec(SETBKMODE, {TRANSPARENT}).rec(RECTANGLE, {0, 0, 4, 4});
    w.rec(SETMAPMODE, {MM_ANISOTROPIC}).rec(SETWINDOWEXTEX, {5, 5});
    Canvas c(32, 32);
    // The clip is selected before the origin moves. Regions are in device pixels, so it stays at 0
    // to 20 there, while in logical units its right edge becomes 20 - 3 = 17.
    HRGN clip = CreateRectRgn(0, 0, 20, 20);
    SelectClipRgn(c.dc, clip);
    SetViewportOrgEx(c.dc, 3, 3, nullptr);
    // The handle is kept so that the check below can tell the very same brush from one that merely
    // looks alike.
    HGDIOBJ brush = GetCurrentObject(c.dc, OBJ_BRUSH);
    play(c, w.finish(), {0, 0, 16, 16});
    POINT org{};
    GetViewportOrgEx(c.dc, &org);
    EXPECT_EQ(org.x, 3);
    EXPECT_EQ(GetMapMode(c.dc), MM_TEXT);
    EXPECT_EQ(GetBkMode(c.dc), OPAQUE);
    EXPECT_EQ(GetCurrentObject(c.dc, OBJ_BRUSH), brush);
    RECT box{};
    GetClipBox(c.dc, &box);
    EXPECT_EQ(box.right, 17);  // the clip (0, 0, 20, 20) seen from the moved origin
    // The picture was drawn at the DC's origin (3, 3).
    EXPECT_EQ(c.at(3, 3), kBlack);  // the pen's corner
    EXPECT_EQ(c.at(4, 4), kRed);
    EXPECT_EQ(c.at(5, 5), kWhite);  // the metafile's clip
    EXPECT_EQ(c.at(2, 2), kWhite);
    DeleteObject(clip);
}

// The three records after the rectangle are the ones counted as skipped: selecting slot 1 after
// its brush is gone, selecting slot 9, and creating a pen in slot 7. Deleting the selected brush
// is not counted and must not stop it from painting.
TEST(Metafile, DeletedAndMissingObjects) {
    EmfWriter w(16, 16, 4);
    redBrush(w).rec(DELETEOBJECT, {1});
    w.rec(SELECTOBJECT, {kStock | NULL_PEN}).rec(RECTANGLE, {0, 0, 8, 8});  // the deleted brush stays selected
    w.rec(SELECTOBJECT, {1}).rec(SELECTOBJECT, {9}).rec(CREATEPEN, {7, PS_SOLID, 1, 0, 0});
    Canvas c(16, 16);
    play(c, w.finish(), {0, 0, 16, 16});
    EXPECT_EQ(c.at(2, 2), kRed);
    EXPECT_EQ(lh::win32::lastMetafilePlayback().skipped, 3u);
}

// ---- bitmaps -----------------------------------------------------------------------------------------------

std::vector<uint8_t> dibInfo(int w, int h, int bpp) {
    std::vector<uint8_t> d;
    for (uint32_t v : {40u, u(w), u(h)})
        put32(d, v);
    put16(d, 1);
    put16(d, static_cast<uint16_t>(bpp));
    for (int i = 0; i < 6; ++i)
        put32(d, 0);
    return d;
}

TEST(Metafile, StretchDibitsAndBitBltRecords) {
    // A 2x2 bottom-up 24-bit DIB: bottom row red, blue; top row green, white.
    std::vector<uint8_t> info = dibInfo(2, 2, 24);
    // Pixels are stored as blue, green, red. A row of two pixels takes 6 bytes and is padded to 8,
    // as DIB rows are aligned to 4 bytes, which makes 16 bytes in all.
    std::vector<uint8_t> bits{0, 0, 255, 255, 0, 0, 0, 0, 0, 255, 0, 255, 255, 255, 0, 0};
    EmfWriter w(16, 16);
    std::vector<uint8_t> r(16, 0);
    // In order: destination position, source position and size, offset and size of the info
    // header, offset and size of the bits, colour usage, raster operation, destination size. The
    // fixed part takes 8 + 16 + 14 * 4 = 80 bytes, so the header starts at 80 and the bits at 80 +
    // 40 = 120.
    for (uint32_t v : {2u, 2u, 0u, 0u, 2u, 2u, 80u, 40u, 120u, 16u, u(DIB_RGB_COLORS), SRCCOPY, 8u, 8u})
        put32(r, v);
    r.insert(r.end(), info.begin(), info.end());
    r.insert(r.end(), bits.begin(), bits.end());
    w.raw(STRETCHDIBITS, r);
    // A pattern fill through a blit record without a bitmap.
    redBrush(w);
    std::vector<uint8_t> p(16, 0);
    // Destination position and size, the raster operation, and the source position, which PATCOPY
    // does not need.
    for (uint32_t v : {12u, 12u, 4u, 4u, PATCOPY, 0u, 0u})
        put32(p, v);
    // A zero source transform, followed by six more zeros for background colour, usage and the
    // bitmap's offsets and sizes. With no bitmap sizes given, the brush alone paints the 4 x 4
    // square at (12, 12).
    for (int i = 0; i < 6; ++i)
        put32(p, 0);
    for (int i = 0; i < 6; ++i)
        put32(p, 0);
    w.raw(BITBLT, p);
    Canvas c(16, 16);
    play(c, w.finish(), {0, 0, 16, 16});
    // The 2 x 2 bitmap is stretched to 8 x 8 at (2, 2), so a source pixel covers 4 x 4 and the
    // probes sit in the four corners. The top row of the picture is the second row of the stored
    // bits.
    EXPECT_EQ(c.at(2, 2), kGreen);
    EXPECT_EQ(c.at(9, 2), kWhite);
    EXPECT_EQ(c.at(2, 9), kRed);
    EXPECT_EQ(c.at(9, 9), kBlue);
    EXPECT_EQ(c.at(12, 12), kRed);
    EXPECT_EQ(c.at(15, 15), kRed);
    EXPECT_EQ(c.at(11, 11), kWhite);
    EXPECT_EQ(lh::win32::lastMetafilePlayback().skipped, 0u);
}

TEST(Metafile, BitFieldsHeaderTooShortForItsMasksIsNotRead) {
    // A 44-byte header with BI_BITFIELDS holds no room for the masks it claims to carry
    // inside; the header is the last thing in the file, so reading them would run past it.
    EmfWriter w(4, 4);
    std::vector<uint8_t> r(16, 0);
    // The usual order is turned round: the pixel lies at 80 and the info header at 84, so that its
    // 44 bytes end at 128, exactly where the record ends.
    for (uint32_t v : {0u, 0u, 0u, 0u, 1u, 1u, 84u, 44u, 80u, 4u, u(DIB_RGB_COLORS), SRCCOPY, 4u, 4u})
        put32(r, v);
    put32(r, 0x00FF0000);  // the one pixel
    // Header size 44, width 1, height 1. Three colour masks after the first 40 bytes would need a
    // header of 52 bytes, 8 more than this one has.
    for (uint32_t v : {44u, 1u, 1u})
        put32(r, v);
    put16(r, 1);
    put16(r, 32);
    put32(r, BI_BITFIELDS);
    for (int i = 0; i < 6; ++i)
        put32(r, 0);
    w.raw(STRETCHDIBITS, r);
    // Takes the raw buffer without calling finish(), so the total size and the record count in the
    // file header, at offsets 48 and 52, have to be filled in by hand.
    std::vector<uint8_t> bytes = w.b;  // no end record: the header ends the file
    uint32_t size = static_cast<uint32_t>(bytes.size()), records = w.records;
    std::memcpy(bytes.data() + 48, &size, 4);
    std::memcpy(bytes.data() + 52, &records, 4);
    Canvas c(4, 4);
    play(c, bytes, {0, 0, 4, 4});
    // The bitmap must not be drawn at all, while loading and playback as a whole still succeed.
    EXPECT_EQ(c.at(0, 0), kWhite);
}

// ---- Windows metafiles ---------------------------------------------------------------------------------------

struct WmfWriter {
    std::vector<uint8_t> b;
    uint16_t objects;
    explicit WmfWriter(uint16_t objs = 4) : objects(objs) {
        // The nine words of the header: type 1, header size in words, version, file size in two
        // halves, number of objects, largest record in two halves, and an unused word. The file
        // size is filled in by finish().
        for (uint16_t v : {uint16_t(1), uint16_t(9), uint16_t(0x300), uint16_t(0), uint16_t(0), objs, uint16_t(0),
                           uint16_t(0), uint16_t(0)})
            put16(b, v);
    }
    WmfWriter& rec(uint16_t fn, const std::vector<int>& params) {
        // A record's size includes its own three words, two for the size and one for the function:
        // four parameters give 7. Parameters keep their low 16 bits, so a 32-bit value has to be
        // passed as two, low half first.
        put32(b, static_cast<uint32_t>(3 + params.size()));
        put16(b, fn);
        for (int v : params)
            put16(b, static_cast<uint16_t>(v));
        return *this;
    }
    // Appends the closing record to `b` itself, so it is meant to be called once, after the last
    // record. The size is then patched in a copy.
    std::vector<uint8_t> finish(bool placeable = false, RECT box = {}, uint16_t inch = 0) {
        rec(0, {});
        std::vector<uint8_t> out = b;
        uint32_t words = static_cast<uint32_t>(out.size() / 2);
        std::memcpy(out.data() + 6, &words, 4);
        if (!placeable)
            return out;
        std::vector<uint8_t> head;
        // The 22-byte placeable header: key, handle, bounding box, units per inch, a reserved
        // value and the checksum. The checksum is written as 0 and not computed, and the tests
        // expect the file to load all the same.
        put32(head, 0x9AC6CDD7u);
        put16(head, 0);
        for (LONG v : {box.left, box.top, box.right, box.bottom})
            put16(head, static_cast<uint16_t>(v));
        put16(head, inch);
        put32(head, 0);
        put16(head, 0);
        head.insert(head.end(), out.begin(), out.end());
        return head;
    }
};

// A 100 x 100 unit picture: a red square (20..60) drawn without a pen.
WmfWriter wmfPicture() {
    WmfWriter w;
    w.rec(0x0103, {MM_ANISOTROPIC}).rec(0x020B, {0, 0}).rec(0x020C, {100, 100});
    // Create records name no slot: an object takes the lowest free one, so the brush becomes 0 and
    // the pen 1. The select records below depend on that order.
    w.rec(0x02FC, {BS_SOLID, 0x00FF, 0x0000, 0});  // brush, red
    w.rec(0x012D, {0});
    w.rec(0x02FA, {PS_NULL, 0, 0, 0, 0});  // null pen
    w.rec(0x012D, {1});
    w.rec(0x041B, {60, 60, 20, 20});  // rectangle: bottom, right, top, left
    return w;
}

TEST(Metafile, WindowsMetafileWindowMapsOntoTheDestination) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const METAFILEPICT* picture;
        // A right edge of 0 means that the case expects no particular frame. The test then just
        // asks for one that is not empty.
        RECT frame;  // 0.01 mm
    };
    METAFILEPICT pict{MM_ANISOTROPIC, 5000, 2500, nullptr};
    // In the placeable case, 100 units at 1440 per inch are 100 / 1440 * 2540 = 176.4 hundredths
    // of a millimetre, hence the frame of 176. The caller's frame is twice as wide as high, yet
    // the picture must still fill the square destination.
    const Case cases[] = {
        {"plain, frame from the window", wmfPicture().finish(), nullptr, {}},
        {"placeable box of 1440 units per inch", wmfPicture().finish(true, {0, 0, 100, 100}, 1440), nullptr,
         {0, 0, 176, 176}},
        {"frame given by the caller", wmfPicture().finish(), &pict, {0, 0, 5000, 2500}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HENHMETAFILE mf = SetWinMetaFileBits(static_cast<UINT>(c.bytes.size()), c.bytes.data(), nullptr, c.picture);
        ASSERT_NE(mf, nullptr);
        ENHMETAHEADER h{};
        EXPECT_EQ(GetEnhMetaFileHeader(mf, sizeof h, &h), sizeof h);
        if (c.frame.right) {
            EXPECT_EQ(h.rclFrame.right, c.frame.right);
        }
        EXPECT_GT(h.rclFrame.right, 0);
        Canvas got(50, 50);
        RECT dest{0, 0, 50, 50};
        playChecked(got, mf, dest);
        EXPECT_EQ(lh::win32::lastMetafilePlayback().skipped, 0u);
        // (20..60) of 100 units is (10..30) of 50 pixels.
        EXPECT_EQ(got.at(10, 10), kRed);
        // Probes 28 and not 29, because the null pen leaves the last row and column of the square
        // unpainted.
        EXPECT_EQ(got.at(28, 28), kRed);
        EXPECT_EQ(got.at(9, 9), kWhite);
        EXPECT_EQ(got.at(31, 31), kWhite);
        DeleteEnhMetaFile(mf);
    }
}

// Plays default-pen shapes from a Windows metafile and compares them with direct calls. The window
// is as large as the destination, so units and pixels agree one to one.
TEST(Metafile, WindowsMetafileShapes) {
    WmfWriter w;
    w.rec(0x020B, {0, 0}).rec(0x020C, {32, 32});
    w.rec(0x02FC, {BS_SOLID, 0x00FF, 0, 0}).rec(0x012D, {0});
    w.rec(0x0418, {20, 20, 2, 2});                      // ellipse
    w.rec(0x0324, {3, 22, 2, 30, 2, 26, 10});           // polygon
    w.rec(0x0214, {30, 0}).rec(0x0213, {30, 31});       // move, line (y, x)
    // Deleting slot 0 frees it, and the next brush created takes it again. Selecting 0 must
    // therefore give blue, not the old red brush.
    w.rec(0x01F0, {0}).rec(0x02FC, {BS_SOLID, 0, 0xFF, 0}).rec(0x012D, {0});  // brush slot reused: blue
    w.rec(0x041B, {31, 31, 24, 24});
    Canvas got(32, 32), want(32, 32);
    std::vector<uint8_t> bytes = w.finish();
    HENHMETAFILE mf = SetWinMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data(), nullptr, nullptr);
    ASSERT_NE(mf, nullptr);
    RECT dest{0, 0, 32, 32};
    playChecked(got, mf, dest);
    EXPECT_EQ(lh::win32::lastMetafilePlayback().skipped, 0u);
    DeleteEnhMetaFile(mf);
    HBRUSH red = CreateSolidBrush(kRedRef), blue = CreateSolidBrush(kBlueRef);
    HGDIOBJ ob = SelectObject(want.dc, red);
    Ellipse(want.dc, 2, 2, 20, 20);
    POINT tri[3] = {{22, 2}, {30, 2}, {26, 10}};
    Polygon(want.dc, tri, 3);
    MoveToEx(want.dc, 0, 30, nullptr);
    LineTo(want.dc, 31, 30);
    SelectObject(want.dc, blue);
    Rectangle(want.dc, 24, 24, 31, 31);
    SelectObject(want.dc, ob);
    DeleteObject(red);
    DeleteObject(blue);
    expectSame(got, want);
}

// ---- loading, headers, bad input ------------------------------------------------------------------------------

TEST(Metafile, LoadingAndHeaders) {
    EmfWriter w(40, 30);
    std::vector<uint8_t> bytes = w.finish();
    // LH_SANDBOX has to be set in the environment and name a directory the test may write to.
    std::string path = std::string(std::getenv("LH_SANDBOX")) + "/pic.emf";
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before the next line opens it through the Z: drive.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    HENHMETAFILE mf = GetEnhMetaFileA(("Z:" + path).c_str());
    ASSERT_NE(mf, nullptr);
    // Without a buffer the call just reports the size needed, here 108 bytes, the full header with
    // its later fields.
    EXPECT_EQ(GetEnhMetaFileHeader(mf, 0, nullptr), 108u);
    ENHMETAHEADER h{};
    EXPECT_EQ(GetEnhMetaFileHeader(mf, sizeof h, &h), 108u);
    // The frame is in units of 0.01 mm and the writer's device has one pixel per millimetre, so 40
    // pixels give 4000.
    EXPECT_EQ(h.rclFrame.right, 4000);
    EXPECT_EQ(h.nBytes, bytes.size());
    EXPECT_EQ(GetEnhMetaFileBits(mf, 0, nullptr), bytes.size());
    std::vector<BYTE> copy(bytes.size());
    EXPECT_EQ(GetEnhMetaFileBits(mf, static_cast<UINT>(copy.size()), copy.data()), bytes.size());
    EXPECT_EQ(copy, bytes);
    EXPECT_EQ(GetEnhMetaFilePixelFormat(mf, 0, nullptr), 0u);
    EXPECT_TRUE(DeleteEnhMetaFile(mf));
    // A handle that was already deleted must be recognised and refused, by the second delete as
    // well as by the header query after it.
    EXPECT_FALSE(DeleteEnhMetaFile(mf));
    EXPECT_EQ(GetEnhMetaFileHeader(mf, sizeof h, &h), 0u);
    EXPECT_EQ(GetEnhMetaFileA(("Z:" + path + ".missing").c_str()), nullptr);

    // A pixel format carried behind the header.
    std::vector<uint8_t> gl = bytes;
    uint32_t v = 40;
    // Offset 88 of the header holds the size of the pixel format and 92 its position.
    std::memcpy(gl.data() + 88, &v, 4);
    v = 108;  // offset: points at the EOF record's bytes and beyond, inside the data
    std::memcpy(gl.data() + 92, &v, 4);
    // Enlarges the data so that the 40 bytes from offset 108 to 148 lie inside it. The total size
    // at offset 48 is raised to match.
    gl.resize(gl.size() + 40, 0);
    v = static_cast<uint32_t>(gl.size());
    std::memcpy(gl.data() + 48, &v, 4);
    mf = load(gl);
    ASSERT_NE(mf, nullptr);
    PIXELFORMATDESCRIPTOR pfd{};
    EXPECT_EQ(GetEnhMetaFilePixelFormat(mf, sizeof pfd, &pfd), 40u);
    DeleteEnhMetaFile(mf);
    // One that points past the data is dropped.
    v = 0x7FFFFFF0;
    // 0x7FFFFFF0 + 40 is 0x80000018, which turns negative in signed 32-bit arithmetic, so this
    // also tests how the bounds check adds. The metafile itself must still load.
    std::memcpy(gl.data() + 92, &v, 4);
    mf = load(gl);
    ASSERT_NE(mf, nullptr);
    EXPECT_EQ(GetEnhMetaFilePixelFormat(mf, sizeof pfd, &pfd), 0u);
    DeleteEnhMetaFile(mf);
}

TEST(Metafile, DamagedHeadersAreRefused) {
    std::vector<uint8_t> good = EmfWriter(8, 8).finish();
    struct Case {
        const char* name;
        // Byte offset in the header of the 32-bit value to overwrite: 0 is the record type, 4 its
        // size and 40 the signature.
        std::size_t at;
        uint32_t value;
    };
    const Case cases[] = {
        {"not a header record", 0, 2},
        {"bad signature", 40, 0x12345678},
        {"header size past the data", 4, 4096},
        {"header size below the minimum", 4, 40},
        {"header size not a multiple of 4", 4, 107},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bad = good;
        std::memcpy(bad.data() + c.at, &c.value, 4);
        EXPECT_EQ(load(bad), nullptr);
    }
    // Intact bytes, but fewer than the header needs. The 10 bytes passed further down likewise
    // fall short of the 18-byte Windows metafile header.
    EXPECT_EQ(SetEnhMetaFileBits(60, good.data()), nullptr);
    EXPECT_EQ(SetEnhMetaFileBits(0, nullptr), nullptr);
    std::vector<uint8_t> wmf = WmfWriter().finish();
    EXPECT_EQ(SetWinMetaFileBits(10, wmf.data(), nullptr, nullptr), nullptr);
    // The first word is the metafile type, which may be 1 or 2.
    wmf[0] = 3;
    EXPECT_EQ(SetWinMetaFileBits(static_cast<UINT>(wmf.size()), wmf.data(), nullptr, nullptr), nullptr);
}

TEST(Metafile, DamagedRecordsStopOrSkipCleanly) {
    // Each case damages a metafile that draws a red rectangle at its end; `drawn` says whether
    // playback still reaches it.
    struct Case {
        const char* name;
        std::function<void(EmfWriter&)> damage;
        // `truncated` is the expected playback flag. It is set when the walk over the records
        // cannot go on, not when a single bad record is skipped.
        bool drawn;
        bool truncated;
    };
    const Case cases[] = {
        {"unknown record is skipped", [](EmfWriter& w) { w.rec(0x7777, {1, 2, 3}); }, true, false},
        {"poly count past the record",
         [](EmfWriter& w) { w.rec(POLYGON, {0, 0, 0, 0, 0x40000000u, 1, 1}); }, true, false},
        {"poly-polygon counts that do not add up",
         [](EmfWriter& w) { w.rec(POLYPOLYGON16, {0, 0, 0, 0, 2, 3, 0xFFFFFFFFu, 4, 0, 0}); }, true, false},
        {"field-less rectangle", [](EmfWriter& w) { w.rec(RECTANGLE, {}); }, true, false},
        {"bitmap larger than its bits",
         [](EmfWriter& w) {
             std::vector<uint8_t> r(16, 0);
             // A row of 100 pixels at 24 bits takes 300 bytes, so the bitmap would need 30000
             // bytes, but 4 are given.
             for (uint32_t v : {0u, 0u, 0u, 0u, 100u, 100u, 80u, 40u, 120u, 4u, 0u, SRCCOPY, 8u, 8u})
                 put32(r, v);
             std::vector<uint8_t> info = dibInfo(100, 100, 24);
             r.insert(r.end(), info.begin(), info.end());
             put32(r, 0);
             w.raw(STRETCHDIBITS, r);
         },
         true, false},
        {"bitmap offsets outside the record",
         [](EmfWriter& w) {
             std::vector<uint8_t> r(16, 0);
             // The offsets are picked so that adding the size wraps around in 32 bits: 0xFFFFFFF0
             // + 40 becomes 24, which would look like a position inside the record.
             for (uint32_t v : {0u, 0u, 0u, 0u, 1u, 1u, 0xFFFFFFF0u, 40u, 0xFFFFFFF8u, 16u, 0u, SRCCOPY, 8u, 8u})
                 put32(r, v);
             w.raw(STRETCHDIBITS, r);
         },
         true, false},
        {"bitmap source rectangle far outside the bitmap",
         [](EmfWriter& w) {
             std::vector<uint8_t> r(16, 0);
             // The bitmap is valid here, one pixel with its 4 bytes. The source rectangle is what
             // is wrong: 0x7FFFFF00 + 0x50000000 does not fit a signed 32-bit integer.
             for (uint32_t v : {0u, 0u, 0x7FFFFF00u, 0x50000000u, 0x50000000u, 0x50000000u, 80u, 40u, 120u, 4u, 0u,
                                SRCCOPY, 8u, 8u})
                 put32(r, v);
             std::vector<uint8_t> info = dibInfo(1, 1, 24);
             r.insert(r.end(), info.begin(), info.end());
             put32(r, 0);
             w.raw(STRETCHDIBITS, r);
         },
         true, false},
        {"text with a string past the record",
         [](EmfWriter& w) {
             // The 17 values and the 8 bytes before them make a record of 76 bytes, so a string at
             // offset 76 starts exactly at its end and none of the 1000 characters exist.
             std::vector<uint32_t> f(17, 0);
             f[9] = 1000;   // characters
             f[10] = 76;    // string offset
             w.rec(EXTTEXTOUTW, f);
         },
         true, false},
        {"region with an absurd count",
         [](EmfWriter& w) { w.rec(EXTSELECTCLIPRGN, {48, RGN_COPY, 32, 1, 0x10000000u, 16, 0, 0, 1, 1}); }, true,
         false},
        {"object index past the table", [](EmfWriter& w) { w.rec(CREATEBRUSHINDIRECT, {60000, 0, 0, 0}); }, true,
         false},
        {"non-finite transform",
         [](EmfWriter& w) { w.rec(SETWORLDTRANSFORM, {0x7FC00000u, 0, 0, fbits(1), 0, 0}); }, true, false},
        {"huge transform is drawn clamped",
         [](EmfWriter& w) {
             // The save and restore around the huge scale keep it away from the closing rectangle,
             // which must land at its normal place.
             w.rec(SAVEDC, {}).rec(SETWORLDTRANSFORM, {fbits(1e30f), 0, 0, fbits(1e30f), 0, 0});
             w.rec(ELLIPSE, {u(-5), u(-5), 5, 5}).rec(ARC, {u(-5), u(-5), 5, 5, 0, 0, 1, 1}).rec(RESTOREDC, {u(-1)});
         },
         true, false},
        {"extreme coordinates in and out of a path",
         [](EmfWriter& w) {
             // The smallest and largest 32-bit integers. The width hi - lo does not fit in 32
             // signed bits, so box arithmetic is put to the test, first while collecting a path
             // that is then dropped and again when drawing directly.
             const uint32_t lo = 0x80000000u, hi = 0x7FFFFFFFu;
             w.rec(BEGINPATH, {}).rec(ELLIPSE, {lo, lo, hi, hi}).rec(ROUNDRECT, {lo, lo, hi, hi, lo, lo});
             w.rec(ABORTPATH, {}).rec(ELLIPSE, {lo, lo, hi, hi}).rec(ROUNDRECT, {lo, lo, hi, hi, lo, hi});
         },
         true, false},
        {"record size past the end stops",
         [](EmfWriter& w) {
             // Writes just a record's type and size straight into the buffer, with no body. The
             // claimed 0x10000 bytes reach past the end of the file.
             put32(w.b, RECTANGLE);
             put32(w.b, 0x10000);
         },
         false, true},
        {"record size of zero stops",
         [](EmfWriter& w) {
             put32(w.b, RECTANGLE);
             // A walk that advances by the record size would stay on this record for ever, so a
             // zero has to end playback.
             put32(w.b, 0);
         },
         false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EmfWriter w(16, 16);
        c.damage(w);
        // Uses slot 2, leaving slot 1 to the damaging records. The rectangle covers the canvas and
        // paints over whatever those drew, so a red centre proves that playback came this far.
        redBrush(w, 2).rec(RECTANGLE, {0, 0, 16, 16});
        Canvas got(16, 16);
        play(got, w.finish(), {0, 0, 16, 16});
        EXPECT_EQ(got.at(8, 8), c.drawn ? kRed : kWhite);
        EXPECT_EQ(lh::win32::lastMetafilePlayback().truncated, c.truncated);
    }
}

// Cuts an enhanced metafile at every 4 bytes and a Windows metafile at every 2 bytes behind the
// header. What is left must load and play alike in both ways, whether the cut falls inside a
// record or between two.
TEST(Metafile, TruncatedMetafilesPlayWhatTheyHold) {
    EmfWriter w(16, 16);
    redBrush(w).rec(RECTANGLE, {0, 0, 8, 8}).rec(RECTANGLE, {8, 8, 16, 16});
    std::vector<uint8_t> whole = w.finish();
    // Every cut behind the header: nBytes still claims the whole metafile.
    for (std::size_t cut = 108; cut < whole.size(); cut += 4) {
        std::vector<uint8_t> part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
        Canvas c(16, 16);
        play(c, part, {0, 0, 16, 16});
        EXPECT_TRUE(lh::win32::lastMetafilePlayback().truncated) << cut;
    }
    WmfWriter m = wmfPicture();
    std::vector<uint8_t> wmf = m.finish();
    // Starts at 18 bytes, the bare header without a record. No flag is checked here, just that
    // loading works and that playback and enumeration agree.
    for (std::size_t cut = 18; cut < wmf.size(); cut += 2) {
        HENHMETAFILE mf = SetWinMetaFileBits(static_cast<UINT>(cut), wmf.data(), nullptr, nullptr);
        ASSERT_NE(mf, nullptr);
        Canvas c(16, 16);
        RECT dest{0, 0, 16, 16};
        playChecked(c, mf, dest);
        DeleteEnhMetaFile(mf);
    }
}

// The first eight records are each bad in their own way and must add up to exactly eight skips.
// The good brush and rectangle after them must not be counted.
TEST(Metafile, WindowsRecordsWithBadCountsAreSkipped) {
    WmfWriter w;
    w.rec(0x0324, {30000, 1, 2});                // polygon count past the record
    w.rec(0x0538, {2, 30000, 30000, 1, 1});      // poly-polygon counts past the record
    w.rec(0x0521, {30000, 0});                   // text longer than the record
    w.rec(0x0A32, {0, 0, 500, ETO_OPAQUE, 0});   // extended text without its rectangle
    w.rec(0x0F43, {0, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 40, 0});  // bitmap record with a cut header
    w.rec(0x012D, {77});                         // object that does not exist
    w.rec(0x01F0, {3});                          // delete of an empty slot
    w.rec(0x4242, {1});                          // unknown
    w.rec(0x02FC, {BS_SOLID, 0x00FF, 0, 0}).rec(0x012D, {0}).rec(0x041B, {16, 16, 0, 0});
    std::vector<uint8_t> bytes = w.finish();
    HENHMETAFILE mf = SetWinMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data(), nullptr, nullptr);
    ASSERT_NE(mf, nullptr);
    Canvas c(16, 16);
    RECT dest{0, 0, 16, 16};
    // Plays directly and without the enumeration, so the counts read below come from this one run.
    EXPECT_TRUE(PlayEnhMetaFile(c.dc, mf, &dest));
    DeleteEnhMetaFile(mf);
    EXPECT_EQ(lh::win32::lastMetafilePlayback().skipped, 8u);
    EXPECT_FALSE(lh::win32::lastMetafilePlayback().truncated);
}

// A null DC, a null rectangle and a null metafile are passed one at a time with the other
// arguments valid, so that no refusal can be put down to a different argument.
TEST(Metafile, InvalidArguments) {
    std::vector<uint8_t> bytes = EmfWriter(8, 8).finish();
    HENHMETAFILE mf = load(bytes);
    RECT r{0, 0, 8, 8};
    EXPECT_FALSE(PlayEnhMetaFile(nullptr, mf, &r));
    Canvas c(8, 8);
    EXPECT_FALSE(PlayEnhMetaFile(c.dc, mf, nullptr));
    EXPECT_FALSE(PlayEnhMetaFile(c.dc, nullptr, &r));
    EXPECT_EQ(GetEnhMetaFileA(nullptr), nullptr);
    DeleteEnhMetaFile(mf);
}

// The fuzz targets' seed corpus, replayed through the same entry the targets use.
TEST(Metafile, FuzzCorpusPlaysCleanly) {
    namespace fs = std::filesystem;
    // The path comes from a macro that the build has to define. The directory must hold the
    // subfolders emf and wmf, whose names choose the loader below.
    fs::path root = LH_METAFILE_FUZZ_CORPUS;
    ASSERT_TRUE(fs::is_directory(root)) << root;
    int files = 0;
    for (const char* kind : {"emf", "wmf"}) {
        for (const auto& e : fs::directory_iterator(root / kind)) {
            std::ifstream in(e.path(), std::ios::binary);
            std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            HENHMETAFILE mf = std::string(kind) == "emf"
                                  ? SetEnhMetaFileBits(static_cast<UINT>(data.size()), data.data())
                                  : SetWinMetaFileBits(static_cast<UINT>(data.size()), data.data(), nullptr, nullptr);
            // Does not stop at a file that fails to load, so one run names all such files.
            EXPECT_NE(mf, nullptr) << e.path();
            Canvas c(48, 48);
            RECT dest{0, 0, 48, 48};
            playChecked(c, mf, dest);
            DeleteEnhMetaFile(mf);
            ++files;
        }
    }
    // An empty corpus would pass the loop without testing anything, so at least one file is
    // required.
    EXPECT_GT(files, 0);
}

}  // namespace
