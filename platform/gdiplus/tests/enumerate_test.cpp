// Metafiles enumerated through Graphics: declining every record draws what PlayEnhMetaFile
// draws; taking the shapes over anti-aliased changes pixels only along edges.
#include "emf_writer.h"
#include "gdiplus/Gdiplus.h"
#include "metaplay/SmoothPlayback.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace Gdiplus;
using namespace lh::emftest;

namespace {

// Plays small metafiles, written record by record, once with PlayEnhMetaFile as the reference and
// again through enumeration, then compares the two bitmaps. fixtures supplies the drawings,
// Surface the bitmap and declineAll the callback that hands records straight back.
// compareNearEdges separates the differences anti-aliasing may cause, close to a colour change in
// the reference, from those it may not. Other tests cover thinned-out smoothing, a converted
// Windows metafile, bad arguments and coordinates at the ends of the 32-bit range.
constexpr COLORREF kRedRef = 0x000000FF, kBlueRef = 0x00FF0000;

class Enumerate : public ::testing::Test {
protected:
    void SetUp() override {
        GdiplusStartupInput in;
        ASSERT_EQ(GdiplusStartup(&token_, &in, nullptr), Ok);
    }
    void TearDown() override { GdiplusShutdown(token_); }
    ULONG_PTR token_ = 0;
};

// A white square bitmap with its DC. GetPixel works in DC coordinates, so at(0, 0) is the top left
// corner although the rows are stored bottom-up.
struct Surface {
    explicit Surface(int s) : size(s) {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = s;
        bi.bmiHeader.biHeight = s;  // bottom-up, as clip art renders
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 24;
        dc = CreateCompatibleDC(nullptr);
        void* bits = nullptr;
        bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        old = SelectObject(dc, bitmap);
        RECT r{0, 0, s, s};
        FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    ~Surface() {
        // The bitmap is taken out of the DC before it is deleted, as GDI requires.
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    COLORREF at(int x, int y) const { return GetPixel(dc, x, y); }
    int size;
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
};

// Plays a record back unchanged and asks for the next. param must be the metafile being
// enumerated, since PlayRecord is called on it.
BOOL CALLBACK declineAll(EmfPlusRecordType type, UINT flags, UINT size, const BYTE* data, void* param) {
    static_cast<Metafile*>(param)->PlayRecord(type, flags, size, data);
    return TRUE;
}

struct Fixture {
    const char* name;
    std::function<void(EmfWriter&)> records;
};

std::vector<Fixture> fixtures() {
    // Object 1 is a solid blue pen 2 wide and object 2 a solid red brush; both are selected, so
    // the shapes that follow have a fill and an outline in different colours.
    auto pens = [](EmfWriter& w) {
        w.rec(CREATEPEN, {1, PS_SOLID, 2, 0, kBlueRef}).rec(SELECTOBJECT, {1});
        w.rec(CREATEBRUSHINDIRECT, {2, BS_SOLID, kRedRef, 0}).rec(SELECTOBJECT, {2});
    };
    return {
        {"polygons and lines",
         [&](EmfWriter& w) {
             pens(w);
             w.poly(POLYGON16, {{5, 5}, {50, 8}, {30, 40}}, true);
             w.poly(POLYLINE, {{5, 50}, {55, 55}, {20, 60}});
             // The line starts where MOVETOEX left the current position, so playback must keep
             // that position right from one record to the next.
             w.rec(MOVETOEX, {60, 5}).rec(LINETO, {62, 60});
             w.poly(POLYBEZIER, {{10, 10}, {60, 0}, {0, 60}, {60, 60}});
         }},
        {"poly-polygon and a world transform",
         [&](EmfWriter& w) {
             pens(w);
             // The floats are stored as their bit patterns: a turn with a slight shrink, moved 20
             // to the right.
             w.rec(SETWORLDTRANSFORM, {fbits(0.8f), fbits(0.4f), fbits(-0.4f), fbits(0.8f), fbits(20), fbits(0)});
             // Built by hand: 16 bytes of bounds left at zero, two polygons, seven points in
             // total, counts of 4 and 3, then the seven pairs as 16-bit values. The total has to
             // equal the sum of the counts.
             w.raw(POLYPOLYGON16, [] {
                 std::vector<uint8_t> d(16, 0);
                 put32(d, 2);
                 put32(d, 7);
                 put32(d, 4);
                 put32(d, 3);
                 for (int v : {5, 5, 40, 5, 40, 40, 5, 40, 10, 10, 30, 12, 20, 30}) {
                     put16(d, static_cast<uint16_t>(v));
                 }
                 return d;
             }());
         }},
        {"map mode and a path bracket",
         [&](EmfWriter& w) {
             pens(w);
             // Window x from 10 on is scaled by 64/100 and y by 48/100, so corner (20, 10) of the
             // polygon lands at (6.4, 4.8).
             w.rec(SETMAPMODE, {MM_ANISOTROPIC})
                 .rec(SETWINDOWEXTEX, {100, 100})
                 .rec(SETVIEWPORTEXTEX, {64, 48})
                 .rec(SETWINDOWORGEX, {10, 0});
             w.rec(BEGINPATH, {});
             w.poly(POLYGON, {{20, 10}, {90, 20}, {50, 90}});
             // Inside the bracket this adds to the path; it becomes visible with
             // STROKEANDFILLPATH.
             w.rec(ELLIPSE, {20, 60, 60, 100});
             w.rec(ENDPATH, {});
             w.rec(STROKEANDFILLPATH, {0, 0, 0, 0});
             w.rec(ROUNDRECT, {60, 60, 100, 95, 20, 20});
         }},
        {"a deleted selected pen",
         [&](EmfWriter& w) {
             pens(w);
             w.rec(DELETEOBJECT, {1});  // still in use until another pen is selected
             w.poly(POLYGON, {{10, 10}, {55, 20}, {20, 55}});
             w.rec(PIE, {5, 30, 60, 62, 60, 30, 5, 62});
             // After this the deleted pen is no longer selected, and the last line is drawn with
             // the stock black pen.
             w.rec(SELECTOBJECT, {kStock | BLACK_PEN});
             w.poly(POLYLINE16, {{2, 2}, {62, 2}}, true);
         }},
    };
}

// A pixel of `plain` on an edge: one of its eight neighbours has another colour.
bool onEdge(const Surface& plain, int x, int y) {
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            int nx = x + dx, ny = y + dy;
            // Neighbours outside the bitmap are skipped, so the border by itself does not make an
            // edge.
            if (nx >= 0 && ny >= 0 && nx < plain.size && ny < plain.size && plain.at(nx, ny) != plain.at(x, y))
                return true;
        }
    return false;
}

// Pixels that differ, and those among them further than one pixel from every edge pixel of
// `plain`. Channel differences up to kSliver are slivers of coverage and count as equal.
void compareNearEdges(const Surface& plain, const Surface& mine, int& differ, int& awayFromEdges) {
    constexpr int kSliver = 8;
    // Both results are set here rather than added to, so a caller can reuse its variables for a
    // second comparison.
    differ = awayFromEdges = 0;
    for (int y = 0; y < plain.size; ++y)
        for (int x = 0; x < plain.size; ++x) {
            COLORREF a = plain.at(x, y), b = mine.at(x, y);
            if (a == b)
                continue;
            // Slivers are counted in differ as well, so a test that expects 0 there demands
            // identical pixels.
            ++differ;
            if (std::abs(GetRValue(a) - GetRValue(b)) <= kSliver && std::abs(GetGValue(a) - GetGValue(b)) <= kSliver &&
                std::abs(GetBValue(a) - GetBValue(b)) <= kSliver)
                continue;
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx) {
                    int nx = x + dx, ny = y + dy;
                    // Near means that this pixel or one of its eight neighbours is an edge pixel
                    // of plain. A spot inside a wide flat area has none around it and is counted
                    // as away.
                    near = nx >= 0 && ny >= 0 && nx < plain.size && ny < plain.size && onEdge(plain, nx, ny);
                }
            awayFromEdges += !near;
        }
}

}  // namespace

TEST_F(Enumerate, DecliningEveryRecordDrawsWhatPlainPlaybackDraws) {
    for (const Fixture& f : fixtures()) {
        EmfWriter w(64, 64);
        f.records(w);
        std::vector<uint8_t> bytes = w.finish();
        HENHMETAFILE emf = SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
        ASSERT_NE(emf, nullptr);
        Surface plain(64), mine(64);
        RECT r{0, 0, 64, 64};
        PlayEnhMetaFile(plain.dc, emf, &r);
        {
            // The inner scope ends the Metafile and the Graphics before the handle they work with
            // is deleted.
            Metafile mf(emf);
            EXPECT_EQ(mf.GetWidth(), 64u);
            EXPECT_EQ(mf.GetHeight(), 64u);
            Graphics g(mine.dc);
            // Top left, top right and bottom left of the same square that PlayEnhMetaFile gets as
            // its rectangle, so the two results can be compared pixel by pixel.
            PointF dest[3] = {{0, 0}, {64, 0}, {0, 64}};
            ASSERT_EQ(g.EnumerateMetafile(&mf, dest, 3, declineAll, &mf), Ok) << f.name;
        }
        int differ = 0, away = 0;
        compareNearEdges(plain, mine, differ, away);
        // Exact equality is asked for, not just closeness near edges, because GDI does the drawing
        // both times.
        EXPECT_EQ(differ, 0) << f.name;
        // The handle stays the caller's.
        EXPECT_TRUE(DeleteEnhMetaFile(emf));
    }
}

TEST_F(Enumerate, ShapesDrawnAntiAliasedDifferOnlyAlongEdges) {
    int anyDiffer = 0;
    for (const Fixture& f : fixtures()) {
        EmfWriter w(64, 64);
        f.records(w);
        std::vector<uint8_t> bytes = w.finish();
        HENHMETAFILE emf = SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
        Surface plain(64), mine(64);
        RECT r{0, 0, 64, 64};
        PlayEnhMetaFile(plain.dc, emf, &r);
        lh::metaplay::playSmoothed(mine.dc, emf, 64, 64);
        int differ = 0, away = 0;
        compareNearEdges(plain, mine, differ, away);
        // Here differences are expected, so it is their place that is checked and not their
        // number.
        EXPECT_EQ(away, 0) << f.name << ": " << differ << " pixels differ";
        anyDiffer += differ;
        // The DC is its own again afterwards.
        EXPECT_EQ(GetMapMode(mine.dc), MM_TEXT) << f.name;
        // Matters most after the fixtures that set a world transform and a map mode, which must
        // not leak out of the playback.
        EXPECT_EQ(GetGraphicsMode(mine.dc), GM_COMPATIBLE) << f.name;
        DeleteEnhMetaFile(emf);
    }
    EXPECT_GT(anyDiffer, 0);  // the edges did get anti-aliased
}

TEST_F(Enumerate, TakingOverEveryOtherShapeLeavesTheOthersAsPlainPlaybackDraws) {
    // Three polygons side by side, then one inside a path bracket that must not count.
    EmfWriter w(64, 64);
    w.rec(CREATEPEN, {1, PS_SOLID, 1, 0, kBlueRef}).rec(SELECTOBJECT, {1});
    w.rec(CREATEBRUSHINDIRECT, {2, BS_SOLID, kRedRef, 0}).rec(SELECTOBJECT, {2});
    w.rec(BEGINPATH, {});
    // Lies from row 50 down, below the rows that changed looks at, so its own smoothing cannot
    // disturb the counts.
    w.poly(POLYGON, {{2, 50}, {60, 52}, {30, 62}});
    w.rec(ENDPATH, {});
    w.rec(FILLPATH, {0, 0, 0, 0});
    // Triangles 17 wide starting 21 apart stay inside separate columns, 2 to 21, 23 to 42 and 44
    // to 63, so a changed pixel belongs to one shape.
    const int lefts[3] = {2, 23, 44};
    for (int left : lefts)
        w.poly(POLYGON, {{left, 4}, {left + 17, 9}, {left + 4, 40}});
    std::vector<uint8_t> bytes = w.finish();
    HENHMETAFILE emf = SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
    ASSERT_NE(emf, nullptr);
    Surface plain(64), all(64), half(64);
    RECT r{0, 0, 64, 64};
    PlayEnhMetaFile(plain.dc, emf, &r);
    lh::metaplay::playSmoothed(all.dc, emf, 64, 64);
    // With 2 the shapes numbered 0 and 2 are taken. If the polygon in the bracket were counted,
    // the three would be 1, 2 and 3, and the middle one would be smoothed instead.
    lh::metaplay::playSmoothed(half.dc, emf, 64, 64, 2);
    // Pixels that differ from plain playback within each polygon's column.
    auto changed = [&](const Surface& s, int left) {
        int n = 0;
        for (int y = 0; y < 46; ++y)
            for (int x = left; x < left + 20; ++x)
                n += s.at(x, y) != plain.at(x, y);
        return n;
    };
    for (int left : lefts)
        EXPECT_GT(changed(all, left), 0) << left;
    // The first and third shapes outside the bracket are smoothed, the second plays plainly.
    EXPECT_GT(changed(half, lefts[0]), 0);
    // Exactly 0: a shape that is passed over has to match plain playback to the pixel.
    EXPECT_EQ(changed(half, lefts[1]), 0);
    EXPECT_GT(changed(half, lefts[2]), 0);
    DeleteEnhMetaFile(emf);
}

TEST_F(Enumerate, WindowsMetafileShapesAreOfferedToo) {
    // A Windows metafile: its window, a pen and a brush, a polygon and an ellipse.
    std::vector<uint8_t> b;
    auto w16 = [&](int v) { put16(b, static_cast<uint16_t>(v)); };
    // The nine-word header: type 1, a header of 9 words, the version, a two-word file size left at
    // 0 for now, and 2 objects.
    for (int v : {1, 9, 0x0300, 0, 0, 2, 0, 0, 0})
        w16(v);
    auto rec = [&](int fn, std::vector<int> params) {
        // A record's size is counted in words and includes its own two size words and the function
        // word: the ellipse with four parameters has size 7.
        put32(b, static_cast<uint32_t>(3 + params.size()));
        w16(fn);
        for (int v : params)
            w16(v);
    };
    rec(0x020B, {0, 0});
    rec(0x020C, {64, 64});
    // The colour is split into a low and a high word: 0x0000 and 0x00FF make 0x00FF0000, which is
    // blue as a COLORREF.
    rec(0x02FA, {PS_SOLID, 2, 0, 0x0000, 0x00FF});   // blue pen
    rec(0x02FC, {BS_SOLID, 0x00FF, 0x0000, 0});      // red brush
    // Objects are numbered in the order they were created, so 0 is the pen and 1 the brush.
    rec(0x012D, {0});
    rec(0x012D, {1});
    rec(0x0324, {3, 5, 5, 58, 12, 20, 56});
    // This format stores the box backwards, as bottom, right, top, left: the ellipse spans (30,
    // 30) to (60, 60).
    rec(0x0418, {60, 60, 30, 30});
    rec(0x0000, {});
    uint32_t words = static_cast<uint32_t>(b.size() / 2);
    // The file size, in words, can be filled in now that the records are written; it sits at byte
    // 6, after three header words.
    std::memcpy(b.data() + 6, &words, 4);
    // The conversion yields an enhanced metafile, so the same enumeration and comparison apply to
    // it.
    HENHMETAFILE emf = SetWinMetaFileBits(static_cast<UINT>(b.size()), b.data(), nullptr, nullptr);
    ASSERT_NE(emf, nullptr);
    Surface plain(64), declined(64), smooth(64);
    RECT r{0, 0, 64, 64};
    PlayEnhMetaFile(plain.dc, emf, &r);
    {
        Metafile mf(emf);
        Graphics g(declined.dc);
        PointF dest[3] = {{0, 0}, {64, 0}, {0, 64}};
        ASSERT_EQ(g.EnumerateMetafile(&mf, dest, 3, declineAll, &mf), Ok);
    }
    lh::metaplay::playSmoothed(smooth.dc, emf, 64, 64);
    int differ = 0, away = 0;
    compareNearEdges(plain, declined, differ, away);
    EXPECT_EQ(differ, 0);
    compareNearEdges(plain, smooth, differ, away);
    EXPECT_GT(differ, 0);
    EXPECT_EQ(away, 0);
    EXPECT_EQ(smooth.at(30, 20), plain.at(30, 20));  // inside the polygon
    DeleteEnhMetaFile(emf);
}

TEST_F(Enumerate, BadArguments) {
    EmfWriter w(8, 8);
    std::vector<uint8_t> bytes = w.finish();
    HENHMETAFILE emf = SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
    Surface s(8);
    Metafile mf(emf);
    Graphics g(s.dc);
    PointF dest[3] = {{0, 0}, {8, 0}, {0, 8}};
    EXPECT_EQ(g.EnumerateMetafile(&mf, dest, 2, declineAll, &mf), InvalidParameter);
    EXPECT_EQ(g.EnumerateMetafile(nullptr, dest, 3, declineAll, &mf), InvalidParameter);
    // The top right corner lies 2 below the top left one, which would need a sheared picture; that
    // is reported as unsupported rather than as a bad argument.
    PointF skewed[3] = {{0, 0}, {8, 2}, {0, 8}};
    EXPECT_EQ(g.EnumerateMetafile(&mf, skewed, 3, declineAll, &mf), NotImplemented);
    PointF nan[3] = {{NAN, 0}, {8, 0}, {0, 8}};
    EXPECT_EQ(g.EnumerateMetafile(&mf, nan, 3, declineAll, &mf), InvalidParameter);
    // Outside an enumeration a record has nowhere to play.
    uint32_t rect[] = {0, 0, 4, 4};
    EXPECT_EQ(mf.PlayRecord(RECTANGLE, 0, sizeof rect, reinterpret_cast<const BYTE*>(rect)), WrongState);
    Metafile none(nullptr);
    EXPECT_EQ(none.GetLastStatus(), InvalidParameter);
    DeleteEnhMetaFile(emf);
}

// Paths read back under origins and extents at the ends of the 32-bit range play without
// arithmetic overflow (the sanitizer build stops on it) and leave the DC as it was.
TEST_F(Enumerate, ExtremeCoordinatesPlayWithoutOverflow) {
    constexpr int32_t kLow = INT32_MIN + 1, kHigh = INT32_MAX;
    const Fixture cases[] = {
        {"a path read back through a viewport origin at the far right",
         [](EmfWriter& w) {
             // The far origin and the low corners are further apart than 32 bits can hold:
             // -2147483647 - 2147483647 is -4294967294.
             w.rec(SETMAPMODE, {MM_ANISOTROPIC})
                 .rec(SETWINDOWEXTEX, {1, 1})
                 .rec(SETVIEWPORTEXTEX, {1000, 1000})
                 .rec(SETWINDOWORGEX, {static_cast<uint32_t>(-5), static_cast<uint32_t>(-5)})
                 .rec(SETVIEWPORTORGEX, {static_cast<uint32_t>(kHigh), static_cast<uint32_t>(kHigh)});
             w.rec(BEGINPATH, {});
             w.poly(POLYGON, {{kLow, kLow}, {kLow, 10}, {10, kLow}});
             w.rec(ENDPATH, {});
             w.rec(FILLPATH, {0, 0, 0, 0});
         }},
        {"a path read back through a window extent larger than the viewport's",
         [](EmfWriter& w) {
             // Here the way back multiplies by 1000. A corner at 2147483647 maps to (2147483647 +
             // 1000) / 1000, rounded 2147485, and undoing that gives 2147485 * 1000 - 1000 =
             // 2147484000, past the largest 32-bit value.
             w.rec(SETMAPMODE, {MM_ANISOTROPIC})
                 .rec(SETWINDOWEXTEX, {1000, 1000})
                 .rec(SETVIEWPORTEXTEX, {1, 1})
                 .rec(SETWINDOWORGEX, {static_cast<uint32_t>(-1000), static_cast<uint32_t>(-1000)});
             w.rec(BEGINPATH, {});
             w.poly(POLYGON, {{kHigh, kHigh}, {kHigh, 10}, {10, kHigh}});
             w.rec(ENDPATH, {});
             w.rec(STROKEANDFILLPATH, {0, 0, 0, 0});
         }},
    };
    for (const Fixture& f : cases) {
        EmfWriter w(64, 64);
        f.records(w);
        std::vector<uint8_t> bytes = w.finish();
        HENHMETAFILE emf = SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
        ASSERT_NE(emf, nullptr) << f.name;
        Surface s(64);
        // No pixels are checked: the playback has to come to its end and hand the DC back.
        lh::metaplay::playSmoothed(s.dc, emf, 64, 64);
        EXPECT_EQ(GetMapMode(s.dc), MM_TEXT) << f.name;
        // Starts at 1 so that the 0 expected below must come from the DC and not from the initial
        // value.
        POINT vo{1, 1};
        GetViewportOrgEx(s.dc, &vo);
        EXPECT_EQ(vo.x, 0) << f.name;
        DeleteEnhMetaFile(emf);
    }
}
