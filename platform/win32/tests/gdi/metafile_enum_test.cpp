// Metafiles played record by record: what a callback reads from the DC between records, what
// it draws there itself, and that hostile callbacks leave the DC as it was.
#include "emf_writer.h"
#include "gdi_test_util.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using lh::gditest::Canvas;
using namespace lh::emftest;

namespace {

constexpr COLORREF kRedRef = 0x000000FF, kBlueRef = 0x00FF0000, kGreenRef = 0x0000FF00;
constexpr uint32_t kSetMiterLimit = 58, kSetBkColor = 25;

using Handler = std::function<bool(HDC, HANDLETABLE*, const ENHMETARECORD*, int)>;

// Plays every record the handler does not take (it answers true when it drew the record itself).
int CALLBACK dispatch(HDC hdc, HANDLETABLE* table, const ENHMETARECORD* record, int objects, LPARAM data) {
    auto& handler = *reinterpret_cast<Handler*>(data);
    if (!handler(hdc, table, record, objects))
        PlayEnhMetaFileRecord(hdc, table, record, static_cast<UINT>(objects));
    return 1;
}

HENHMETAFILE load(const std::vector<uint8_t>& bytes) {
    return SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
}

std::vector<POINT> polyPoints(const ENHMETARECORD* r) {
    const auto* d = reinterpret_cast<const uint32_t*>(r);
    std::vector<POINT> pts(d[6]);
    for (std::size_t i = 0; i < pts.size(); ++i)
        pts[i] = {static_cast<LONG>(d[7 + 2 * i]), static_cast<LONG>(d[8 + 2 * i])};
    return pts;
}

std::vector<uint8_t> stateFixture() {
    EmfWriter w(40, 40);
    w.rec(SETMAPMODE, {MM_ANISOTROPIC})
        .rec(SETWINDOWEXTEX, {20, 20})
        .rec(SETVIEWPORTEXTEX, {40, 40})
        .rec(CREATEPEN, {1, PS_SOLID, 1, 0, kBlueRef})
        .rec(SELECTOBJECT, {1})
        .rec(CREATEBRUSHINDIRECT, {2, BS_SOLID, kRedRef, 0})
        .rec(SELECTOBJECT, {2})
        .rec(SETPOLYFILLMODE, {WINDING})
        .rec(kSetMiterLimit, {fbits(4.0f)})
        .rec(kSetBkColor, {kGreenRef})
        .rec(MOVETOEX, {2, 2})
        .poly(POLYGON, {{1, 1}, {9, 1}, {9, 9}, {1, 9}})
        .rec(LINETO, {15, 5})
        .rec(RECTANGLE, {11, 11, 19, 19});
    return w.finish();
}

}  // namespace

TEST(MetafileEnum, TheCallbackReadsAndChangesThePlaybackState) {
    HENHMETAFILE mf = load(stateFixture());
    ASSERT_NE(mf, nullptr);
    RECT dest{0, 0, 40, 40};
    Canvas plain(40, 40), mine(40, 40);
    ASSERT_TRUE(PlayEnhMetaFile(plain.dc, mf, &dest));

    HGDIOBJ ownPen = GetCurrentObject(mine.dc, OBJ_PEN), ownBrush = GetCurrentObject(mine.dc, OBJ_BRUSH);
    int checked = 0;
    Handler h = [&](HDC dc, HANDLETABLE* table, const ENHMETARECORD* r, int objects) -> bool {
        EXPECT_EQ(table->objectHandle[0], static_cast<HGDIOBJ>(mf));
        EXPECT_GE(objects, 3);
        if (r->iType == POLYGON) {
            LOGPEN lp{};
            EXPECT_EQ(GetObjectA(GetCurrentObject(dc, OBJ_PEN), sizeof lp, &lp), static_cast<int>(sizeof lp));
            EXPECT_EQ(lp.lopnColor, kBlueRef);
            EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), table->objectHandle[1]);
            LOGBRUSH lb{};
            GetObjectA(GetCurrentObject(dc, OBJ_BRUSH), sizeof lb, &lb);
            EXPECT_EQ(lb.lbColor, kRedRef);
            EXPECT_EQ(GetPolyFillMode(dc), WINDING);
            FLOAT m = 0;
            GetMiterLimit(dc, &m);
            EXPECT_FLOAT_EQ(m, 4.0f);
            SIZE we{}, ve{};
            GetWindowExtEx(dc, &we);
            GetViewportExtEx(dc, &ve);
            EXPECT_EQ(we.cx, 20);
            EXPECT_EQ(ve.cx, 40);
            EXPECT_EQ(GetBkColor(dc), kGreenRef);
            POINT cp{};
            GetCurrentPositionEx(dc, &cp);
            EXPECT_EQ(cp.x, 2);
            // The shape drawn here, in the record's own coordinates, lands where the record would.
            std::vector<POINT> pts = polyPoints(r);
            EXPECT_TRUE(Polygon(dc, pts.data(), static_cast<int>(pts.size())));
            // Later records start from what the callback leaves: a new position and brush.
            MoveToEx(dc, 5, 15, nullptr);
            SelectObject(dc, GetStockObject(BLACK_BRUSH));
            ++checked;
            return true;
        }
        return false;
    };
    ASSERT_TRUE(EnumEnhMetaFile(mine.dc, mf, dispatch, &h, &dest));
    EXPECT_EQ(checked, 1);
    // The polygon matches the plain playback; the line starts at the moved position (device 10, 30);
    // the rectangle takes the black brush.
    for (int y = 11; y < 19; ++y)  // below the first line, left of the second
        for (int x = 0; x < 19; ++x)
            ASSERT_EQ(mine.at(x, y), plain.at(x, y)) << x << "," << y;
    EXPECT_EQ(plain.at(4, 4), 0x000000FFu);  // the plain line starts at (2, 2)
    EXPECT_EQ(mine.at(4, 4), 0x00FF0000u);
    EXPECT_EQ(mine.at(20, 20), 0x000000FFu);   // the callback's line from (5, 15) to (15, 5)
    EXPECT_EQ(plain.at(30, 30), 0x00FF0000u);
    EXPECT_EQ(mine.at(30, 30), 0u);
    // Afterwards the DC is its own again.
    EXPECT_EQ(GetMapMode(mine.dc), MM_TEXT);
    EXPECT_EQ(GetPolyFillMode(mine.dc), ALTERNATE);
    EXPECT_EQ(GetGraphicsMode(mine.dc), GM_COMPATIBLE);
    EXPECT_EQ(GetCurrentObject(mine.dc, OBJ_PEN), ownPen);
    EXPECT_EQ(GetCurrentObject(mine.dc, OBJ_BRUSH), ownBrush);
    POINT org{};
    LPtoDP(mine.dc, &org, 1);
    EXPECT_EQ(org.x, 0);
    DeleteEnhMetaFile(mf);
}

// Pen widths at the far end of what a record can hold reach the callback as the
// widest pen the layer draws, never wrapped to a hairline or a negative width.
TEST(MetafileEnum, PensOfExtremeWidthReachTheCallbackAsWidePens) {
    struct Case {
        const char* what;
        uint32_t type;
        uint32_t width;
        int minWidth;
    } cases[] = {
        {"geometric ext pen, 2^32 - 1", EXTCREATEPEN, 0xFFFFFFFFu, 1 << 20},
        {"geometric ext pen, 2^31", EXTCREATEPEN, 0x80000000u, 1 << 20},
        {"pen, INT_MAX", CREATEPEN, 0x7FFFFFFFu, 1 << 20},
        {"pen, negative", CREATEPEN, 0x80000000u, 0},
    };
    for (const auto& c : cases) {
        EmfWriter w(20, 20);
        if (c.type == EXTCREATEPEN)
            w.rec(EXTCREATEPEN, {1, 0, 0, 0, 0, PS_GEOMETRIC | PS_SOLID, c.width, BS_SOLID, kBlueRef, 0, 0});
        else
            w.rec(CREATEPEN, {1, PS_SOLID, c.width, 0, kBlueRef});
        w.rec(SELECTOBJECT, {1}).rec(MOVETOEX, {2, 2}).rec(LINETO, {15, 5});
        HENHMETAFILE mf = load(w.finish());
        ASSERT_NE(mf, nullptr) << c.what;
        Canvas canvas(20, 20);
        RECT dest{0, 0, 20, 20};
        int seen = 0;
        Handler h = [&](HDC dc, HANDLETABLE*, const ENHMETARECORD* r, int) -> bool {
            if (r->iType != LINETO)
                return false;
            HGDIOBJ pen = GetCurrentObject(dc, OBJ_PEN);
            int width = -1;
            if (GetObjectType(pen) == OBJ_EXTPEN) {
                EXTLOGPEN lp{};
                EXPECT_GT(GetObjectA(pen, sizeof lp, &lp), 0) << c.what;
                width = static_cast<int>(lp.elpWidth);
            } else {
                LOGPEN lp{};
                EXPECT_EQ(GetObjectA(pen, sizeof lp, &lp), static_cast<int>(sizeof lp)) << c.what;
                width = lp.lopnWidth.x;
            }
            EXPECT_GE(width, c.minWidth) << c.what;
            ++seen;
            return true;
        };
        EXPECT_TRUE(EnumEnhMetaFile(canvas.dc, mf, dispatch, &h, &dest)) << c.what;
        EXPECT_EQ(seen, 1) << c.what;
        DeleteEnhMetaFile(mf);
    }
}

TEST(MetafileEnum, HostileCallbacksLeaveTheDCUsable) {
    HENHMETAFILE mf = load(stateFixture());
    RECT dest{0, 0, 40, 40};
    Canvas c(40, 40);
    HPEN stale = CreatePen(PS_SOLID, 1, 0);
    DeleteObject(stale);
    int n = 0;
    Handler h = [&](HDC dc, HANDLETABLE*, const ENHMETARECORD* r, int) {
        switch (n++ % 4) {
        case 0:
            DeleteObject(GetCurrentObject(dc, OBJ_PEN));  // selected: refused, the pen stays
            break;
        case 1:
            SelectObject(dc, stale);
            break;
        case 2:
            RestoreDC(dc, -1);  // a restore of a save it never made
            break;
        default:
            BeginPath(dc);  // left open
            break;
        }
        return r->iType == RECTANGLE;
    };
    EXPECT_TRUE(EnumEnhMetaFile(c.dc, mf, dispatch, &h, &dest));
    // The DC draws as before: no open path, its own objects and mapping.
    EXPECT_EQ(GetPath(c.dc, nullptr, nullptr, 0), -1);
    SelectObject(c.dc, GetStockObject(BLACK_BRUSH));
    EXPECT_TRUE(Rectangle(c.dc, 30, 0, 40, 10));
    EXPECT_EQ(c.at(35, 5), 0u);
    EXPECT_EQ(GetMapMode(c.dc), MM_TEXT);
    DeleteEnhMetaFile(mf);
}

TEST(MetafileEnum, RecordsFromStrangersAreCheckedBeforeTheyAreRead) {
    HENHMETAFILE mf = load(stateFixture());
    RECT dest{0, 0, 40, 40};
    Canvas c(40, 40);
    // Outside an enumeration nothing plays.
    uint32_t rect[] = {RECTANGLE, 24, 0, 0, 10, 10};
    HANDLETABLE table{};
    EXPECT_FALSE(PlayEnhMetaFileRecord(c.dc, &table, reinterpret_cast<const ENHMETARECORD*>(rect), 1));
    int refused = 0;
    Handler h = [&](HDC dc, HANDLETABLE* t, const ENHMETARECORD*, int objects) {
        // A polygon whose count passes its data, a size below the record header, another table.
        uint32_t longPoly[] = {POLYGON, 36, 0, 0, 0, 0, 1000, 1, 1};
        uint32_t tiny[] = {RECTANGLE, 4};
        refused += !PlayEnhMetaFileRecord(dc, t, reinterpret_cast<const ENHMETARECORD*>(longPoly), objects);
        refused += !PlayEnhMetaFileRecord(dc, t, reinterpret_cast<const ENHMETARECORD*>(tiny), objects);
        refused += !PlayEnhMetaFileRecord(dc, &table, reinterpret_cast<const ENHMETARECORD*>(rect), objects);
        return false;
    };
    EXPECT_TRUE(EnumEnhMetaFile(c.dc, mf, dispatch, &h, &dest));
    EXPECT_EQ(refused, 3 * 16);  // 16 records, header and end record included
    EXPECT_FALSE(EnumEnhMetaFile(c.dc, mf, nullptr, nullptr, &dest));
    EXPECT_FALSE(EnumEnhMetaFile(c.dc, nullptr, dispatch, &h, &dest));
    DeleteEnhMetaFile(mf);
}
