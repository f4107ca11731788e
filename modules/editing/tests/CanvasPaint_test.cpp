// The canvas's paints: a paint of part of the window draws that part as a
// whole repaint does, into a bitmap kept between paints, and a brush stroke
// asks to repaint no more than the area its dabs reach.
#include "CanvasFixture.h"

#include "editing/BrushStrokeDriver.h"
#include "support/Dib.h"

#include <cstring>
#include <vector>

using namespace canvastest;

namespace {

// A 24-bit top-down DIB section selected into its own memory DC.
struct Target {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    uint8_t* bits = nullptr;
    int width = 0, height = 0;
    size_t stride = 0;
    Target(int w, int h) : width(w), height(h), stride(size_t((w * 3 + 3) & ~3)) {
        dc = CreateCompatibleDC(nullptr);
        BITMAPINFO bi{};
        bi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
        void* p = nullptr;
        bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
        bits = static_cast<uint8_t*>(p);
        old = SelectObject(dc, bitmap);
        std::memset(bits, 0x33, stride * size_t(h));
    }
    ~Target() {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    const uint8_t* at(int x, int y) const { return bits + size_t(y) * stride + 3 * size_t(x); }
};

struct CanvasPaint : CanvasTest {
    static constexpr int kW = 701, kH = 583;
    RECT client() const {
        RECT r{};
        GetClientRect(canvas->GetHwnd(), &r);
        return r;
    }
    void paint(Target& t, const RECT* area) {
        PAINTSTRUCT ps{};
        ps.hdc = t.dc;
        if (area)
            ps.rcPaint = *area;
        canvas->Draw(t.dc, area ? &ps : nullptr);
        GdiFlush();
    }
    HGLOBAL activeImage() const {
        testdoc::Doc d(canvas->CurrentImage());
        return testdoc::Image(d.layer(d->activeLayer));
    }
    // Every byte of the photo made different from its neighbours, `salt` changing all.
    void pattern(int x0, int y0, int x1, int y1, int salt) {
        DibView v(activeImage());
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                BYTE* p = v.row(v.height - 1 - y) + 3 * x;
                p[0] = BYTE(x * 7 + y * 3 + salt), p[1] = BYTE(x ^ y ^ salt), p[2] = BYTE(x * y + salt * 5);
            }
    }
    void view(int zoom, int sx, int sy) {
        canvas->UpdateLayout(3, zoom, 0);
        canvas->SetScrollPos(0, sx, 0);
        canvas->SetScrollPos(1, sy, 0);
    }
};

// Pixels where two targets differ, and the first of them.
int differing(const Target& a, const Target& b, POINT* first) {
    int n = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (std::memcmp(a.at(x, y), b.at(x, y), 3) != 0 && n++ == 0)
                *first = {x, y};
    return n;
}

TEST_F(CanvasPaint, PartialPaintsGiveTheWholeRepaintsPixels) {
    Open(TempPath("canvas_paint.vlf"), kW, kH);
    pattern(0, 0, kW, kH, 0);
    struct Case {
        int zoom, sx, sy;
    } cases[] = {
        {-1, 0, 0},   // the whole photo, an odd number of pixels per step: uneven sampling at the edges
        {-3, 0, 0},   // small in the window
        {0, 0, 0},    // actual size, the photo larger than the window
        {0, 37, 41},  // scrolled
        {2, 7, 11},   // enlarged, scrolled into the middle of an enlarged pixel
        {2, 1000, 1000},  // enlarged, scrolled to the far corner
    };
    for (const Case& c : cases) {
        view(c.zoom, c.sx, c.sy);
        const RECT all = client();
        const int w = all.right, h = all.bottom;
        SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << " scroll " << canvas->ScrollX() << ","
                                        << canvas->ScrollY() << " window " << w << "x" << h);
        Target kept(w, h);
        paint(kept, nullptr);
        // Change part of the photo, then paint the window again in odd pieces:
        // strips a pixel wide, pieces across the photo's and the window's edges.
        pattern(40, 30, 400, 300, 101);
        const int xs[] = {0, 1, 2, 5, w / 3, w / 3 + 1, w / 2 + 3, w - 2, w - 1, w};
        const int ys[] = {0, 1, 7, h / 4, h / 2 + 1, h / 2 + 2, h - 1, h};
        for (size_t i = 0; i + 1 < std::size(xs); ++i)
            for (size_t j = 0; j + 1 < std::size(ys); ++j) {
                const RECT piece{xs[i], ys[j], xs[i + 1], ys[j + 1]};
                paint(kept, &piece);
            }
        Target fresh(w, h);
        paint(fresh, nullptr);
        POINT first{};
        EXPECT_EQ(differing(kept, fresh, &first), 0) << "first at " << first.x << "," << first.y;

        // One piece alone: inside it the new pixels, outside it those painted before.
        Target before(w, h);
        paint(before, nullptr);
        pattern(40, 30, 400, 300, 202);
        Target after(w, h);
        paint(after, nullptr);
        const RECT piece{w / 5 + 1, h / 6 + 3, w / 2 + 2, h / 2 + 5};
        paint(before, &piece);
        int wrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const bool inside = x >= piece.left && x < piece.right && y >= piece.top && y < piece.bottom;
                if (inside && std::memcmp(before.at(x, y), after.at(x, y), 3) != 0)
                    ++wrong;
            }
        EXPECT_EQ(wrong, 0);
        pattern(0, 0, kW, kH, 0);
    }
}

// Each step of a stroke leaves its window invalid over its dabs only: every
// pixel the step changes on screen lies in the update area, which is far
// smaller than the window.
TEST_F(CanvasPaint, AStrokeStepRepaintsWhereItsDabsLand) {
    Open(TempPath("canvas_paint.vlf"), kW, kH);
    pattern(0, 0, kW, kH, 0);
    GlobalFree(WriteBrushTipFile(6, 0));
    const COLORREF red = RGB(250, 10, 10);
    struct Case {
        int zoom, sx, sy;
    } cases[] = {{-2, 0, 0}, {0, 30, 20}, {1, 101, 57}};
    HWND w = canvas->GetHwnd();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "zoom " << c.zoom);
        view(c.zoom, c.sx, c.sy);
        UpdateWindow(w);
        canvas->SetTool(288, &red, 255);
        const RECT all = client();
        const POINT path[] = {{40, 50}, {43, 52}, {90, 70}, {91, 140}, {60, 10}};
        SendMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(path[0].x, path[0].y));
        for (size_t i = 1; i < std::size(path); ++i) {
            Target before(all.right, all.bottom);
            paint(before, nullptr);
            ValidateRect(w, nullptr);
            SendMessageA(w, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(path[i].x, path[i].y));
            RECT area{};
            ASSERT_TRUE(GetUpdateRect(w, &area, FALSE)) << "step " << i << " asked for no repaint";
            EXPECT_LT((area.right - area.left) * (area.bottom - area.top), all.right * all.bottom / 4)
                << "step " << i << ": " << area.left << "," << area.top << "-" << area.right << "," << area.bottom
                << " of " << all.right << "x" << all.bottom;
            Target after(all.right, all.bottom);
            paint(after, nullptr);
            int changed = 0, outside = 0;
            for (int y = 0; y < all.bottom; ++y)
                for (int x = 0; x < all.right; ++x)
                    if (std::memcmp(before.at(x, y), after.at(x, y), 3) != 0) {
                        ++changed;
                        if (x < area.left || x >= area.right || y < area.top || y >= area.bottom)
                            ++outside;
                    }
            EXPECT_GT(changed, 0) << "step " << i << " painted nothing";
            EXPECT_EQ(outside, 0) << "step " << i;
        }
        SendMessageA(w, WM_LBUTTONUP, 0, MAKELPARAM(60, 10));
        Pump();
    }
}

}  // namespace
