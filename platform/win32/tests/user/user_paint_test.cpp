// The paint cycle: invalidation to WM_PAINT with the right update region,
// erasing through the class brush, children and clipping of window DCs.
#include "user_testing.h"
#include "win32/headless.h"
#include "window_p.h"

#include <gtest/gtest.h>

using namespace usertest;

namespace {

// Surface pixels are read as 0x00RRGGBB, while RGB() puts red in the low byte, so RGB(255, 0, 0)
// is 0x000000FF and equals kBlue numerically. Compare surface pixels with these constants and
// screenPixel() results with RGB().
constexpr uint32_t kRed = 0x00FF0000;
constexpr uint32_t kBlue = 0x000000FF;

// What the painter saw: rcPaint and fErase hold the values of the latest WM_PAINT, while count
// adds up until a test assigns a fresh record.
struct PaintRecord {
    RECT rcPaint{};
    BOOL fErase = FALSE;
    int count = 0;
};

PaintRecord g_paint;
// While this is null the painter just begins and ends the paint, so the pixels show what erasing
// through the class brush left there.
HBRUSH g_fill = nullptr;

// WM_PAINT fills the whole client area with g_fill; the DC's clip keeps it to the update region. The
// count starts again with each painter.
void installPainter() {
    g_paint = PaintRecord{};
    // Returning true ends the handling with r as the message's result; returning false leaves the
    // message to the default handling. The lambda captures nothing and reports through the
    // globals, so it can outlive this function.
    Recorder::instance().handler = [](HWND h, UINT msg, WPARAM, LPARAM, LRESULT& r) {
        if (msg != WM_PAINT)
            return false;
        PAINTSTRUCT ps;
        // BeginPaint empties the update region and EndPaint closes the cycle. Without the pair the
        // window would stay invalid and WM_PAINT would keep coming.
        HDC dc = BeginPaint(h, &ps);
        g_paint.rcPaint = ps.rcPaint;
        g_paint.fErase = ps.fErase;
        ++g_paint.count;
        RECT all;
        GetClientRect(h, &all);
        if (g_fill)
            FillRect(dc, &all, g_fill);
        EndPaint(h, &ps);
        r = 0;
        return true;
    };
}

// Takes client coordinates and adds the target's origin to reach the place in the surface. A
// failed lookup gives 0xFFFFFFFF, which no expected colour here equals because their top byte is
// zero.
uint32_t pixelAt(HWND hwnd, int x, int y) {
    lh::win32::WindowDrawTarget t;
    if (!lh::win32::windowDrawTarget(hwnd, false, t))
        return 0xFFFFFFFF;
    return t.surface->pixel(t.origin.x + x, t.origin.y + y);
}

// A caller that passes a style without WS_VISIBLE gets a hidden window, in spite of the name.
HWND makeShown(HBRUSH brush, DWORD style = WS_POPUP | WS_VISIBLE, int w = 100, int h = 80) {
    // The first call of a case registers the class with its brush; later ones find it.
    registerRecorder(CS_DBLCLKS, brush);
    return CreateWindowExA(0, kRecClass, "", style, 10, 10, w, h, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace

TEST(UserPaint, InvalidateRectLeadsToOneWmPaintWithTheUnitedRegion) {
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    HWND w = makeShown(white);
    // The painter has to be in place before the first pump, or the paint after showing would go
    // uncounted. g_fill is still null, so this paint leaves the white background that the later
    // probes look for.
    installPainter();
    pump();
    ASSERT_EQ(g_paint.count, 1);  // the first paint after showing
    EXPECT_EQ(g_paint.rcPaint.right, 100);
    EXPECT_EQ(g_paint.fErase, FALSE);  // the class brush erased it

    // The two rectangles do not touch, so their union is no single rectangle and the region type
    // is COMPLEXREGION.
    RECT a{10, 10, 20, 20}, b{30, 5, 40, 15};
    InvalidateRect(w, &a, FALSE);
    InvalidateRect(w, &b, FALSE);
    // GetUpdateRgn writes into an existing region, so an empty one is made first.
    HRGN upd = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetUpdateRgn(w, upd, FALSE), COMPLEXREGION);
    HRGN expected = CreateRectRgn(10, 10, 20, 20);
    HRGN other = CreateRectRgn(30, 5, 40, 15);
    CombineRgn(expected, expected, other, RGN_OR);
    EXPECT_TRUE(EqualRgn(upd, expected));
    RECT box;
    // The bounding box takes the smallest left and top and the largest right and bottom: min(10,
    // 30), min(10, 5), max(20, 40), max(20, 15) give 10, 5, 40, 20.
    EXPECT_TRUE(GetUpdateRect(w, &box, FALSE));
    EXPECT_EQ(box.left, 10);
    EXPECT_EQ(box.top, 5);
    EXPECT_EQ(box.right, 40);
    EXPECT_EQ(box.bottom, 20);

    // Red comes in only after the first paint, so a red pixel can come from nothing but the second
    // one.
    g_fill = CreateSolidBrush(RGB(255, 0, 0));
    g_paint = PaintRecord{};
    pump();
    EXPECT_EQ(g_paint.count, 1);
    EXPECT_EQ(g_paint.rcPaint.left, 10);
    EXPECT_EQ(g_paint.rcPaint.bottom, 20);
    struct Probe {
        int x, y;
        uint32_t colour;
    };
    // Right and bottom edges are exclusive: (19,19) is the last pixel of the first rectangle and
    // (20,20) is already outside. (25,10) lies in the gap between the two and (35,16) just below
    // the second; both are inside the bounding box, so they would turn red if the clip were the
    // box instead of the region.
    for (Probe p : {Probe{10, 10, kRed}, Probe{19, 19, kRed}, Probe{35, 10, kRed}, Probe{25, 10, 0x00FFFFFF},
                    Probe{35, 16, 0x00FFFFFF}, Probe{20, 20, 0x00FFFFFF}})
        EXPECT_EQ(pixelAt(w, p.x, p.y), p.colour) << p.x << "," << p.y;
    // With a null rectangle the call just tells whether anything is left to paint.
    EXPECT_FALSE(GetUpdateRect(w, nullptr, FALSE));
    MSG m;
    EXPECT_FALSE(PeekMessageA(&m, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));
    // The handler and the brush are shared by all cases, so they are put back for the next one.
    Recorder::instance().handler = nullptr;
    g_fill = nullptr;
}

TEST(UserPaint, EraseFlagValidationAndTheOrderOfPaintMessages) {
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    HWND w = makeShown(blue, WS_POPUP | WS_VISIBLE | WS_BORDER);
    installPainter();
    pump();
    // The one-pixel border on each side leaves 98 by 78 of the 100 by 80 window as client area.
    RECT all{0, 0, 98, 78};
    // RDW_FRAME adds the non-client area, which is what brings the WM_NCPAINT expected below.
    RedrawWindow(w, &all, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
    Recorder::instance().clear();
    pump();
    std::vector<UINT> order;
    for (auto& l : Recorder::instance().take())
        if (l.msg == WM_PAINT || l.msg == WM_NCPAINT || l.msg == WM_ERASEBKGND)
            order.push_back(l.msg);
    // WM_PAINT is logged first because the other two are sent from inside BeginPaint, while
    // WM_PAINT is still being handled.
    EXPECT_EQ(order, (std::vector<UINT>{WM_PAINT, WM_NCPAINT, WM_ERASEBKGND}));
    // g_fill is null here, so the blue comes from erasing with the class brush.
    EXPECT_EQ(pixelAt(w, 50, 40), kBlue);

    // Without erase: no WM_ERASEBKGND, and BeginPaint does not ask for erasing.
    InvalidateRect(w, nullptr, FALSE);
    Recorder::instance().clear();
    pump();
    for (auto& l : Recorder::instance().take())
        EXPECT_NE(l.msg, static_cast<UINT>(WM_ERASEBKGND));
    EXPECT_FALSE(g_paint.fErase);

    // Validated parts are not painted.
    RECT left{0, 0, 50, 78};
    InvalidateRect(w, nullptr, TRUE);
    ValidateRect(w, &left);
    RECT box;
    GetUpdateRect(w, &box, FALSE);
    EXPECT_EQ(box.left, 50);
    ValidateRect(w, nullptr);
    EXPECT_FALSE(GetUpdateRect(w, nullptr, FALSE));
    Recorder::instance().handler = nullptr;
}

TEST(UserPaint, HiddenWindowsGetNoPaintAndUpdateWindowPaintsAtOnce) {
    HWND w = makeShown(nullptr, WS_POPUP);
    installPainter();
    // Invalidating a hidden window must not bring a WM_PAINT, as the peek below checks.
    InvalidateRect(w, nullptr, TRUE);
    MSG m;
    EXPECT_FALSE(PeekMessageA(&m, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));
    ShowWindow(w, SW_SHOWNA);
    // Reset after showing, so the count covers just what UpdateWindow causes. No pump runs before
    // the check, so the paint has to happen inside the call.
    g_paint = PaintRecord{};
    UpdateWindow(w);
    EXPECT_EQ(g_paint.count, 1);
    EXPECT_FALSE(PeekMessageA(&m, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));
    // RDW_UPDATENOW also paints before returning, which takes the count to 2.
    RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_EQ(g_paint.count, 2);
    // RDW_INTERNALPAINT asks for a WM_PAINT without invalidating anything, so the message comes
    // with an empty rcPaint.
    RedrawWindow(w, nullptr, nullptr, RDW_INTERNALPAINT);
    EXPECT_TRUE(PeekMessageA(&m, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));
    pump();
    EXPECT_EQ(g_paint.count, 3);
    EXPECT_TRUE(IsRectEmpty(&g_paint.rcPaint));
    Recorder::instance().handler = nullptr;
}

TEST(UserPaint, ChildrenJoinTheInvalidationUnlessClipped) {
    // parentStyle is added to the top window's style and flags go to RedrawWindow; childInvalid
    // says whether the child should have an update region afterwards.
    struct Case {
        const char* name;
        DWORD parentStyle;
        UINT flags;
        bool childInvalid;
    };
    std::vector<Case> cases{
        {"plain parent", 0, RDW_INVALIDATE, true},
        {"clip children", WS_CLIPCHILDREN, RDW_INVALIDATE, false},
        {"clip children, all children", WS_CLIPCHILDREN, RDW_INVALIDATE | RDW_ALLCHILDREN, true},
        {"plain parent, no children", 0, RDW_INVALIDATE | RDW_NOCHILDREN, false},
    };
    // This window is made just to register the class with no brush; the loop creates its own
    // windows from that class.
    HWND probe = makeShown(nullptr, WS_POPUP);
    DestroyWindow(probe);
    for (auto& k : cases) {
        HWND top = CreateWindowExA(0, kRecClass, "", WS_POPUP | WS_VISIBLE | k.parentStyle, 0, 0, 100, 100, nullptr,
                                   nullptr, nullptr, nullptr);
        HWND child = CreateWindowExA(0, kRecClass, "", WS_CHILD | WS_VISIBLE, 10, 10, 20, 20, top, nullptr, nullptr,
                                     nullptr);
        // Creating visible windows leaves them invalid. Clearing both makes the RedrawWindow call
        // the sole source of what is checked.
        ValidateRect(top, nullptr);
        ValidateRect(child, nullptr);
        // Covers the child completely: it spans 10 to 30 in the parent, so its own update box runs
        // from 0 to 20.
        RECT r{0, 0, 50, 50};
        RedrawWindow(top, &r, nullptr, k.flags);
        RECT box{};
        EXPECT_EQ(GetUpdateRect(child, &box, FALSE) != FALSE, k.childInvalid) << k.name;
        if (k.childInvalid) {
            EXPECT_EQ(box.right, 20) << k.name;  // the part inside the child, in its own coordinates
        }
        DestroyWindow(top);
    }
}

TEST(UserPaint, WindowDcsAreClippedBySiblingsChildrenAndRegions) {
    HWND top = makeShown(nullptr, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 200, 100);
    // The first-created child lies on top of its later siblings.
    HWND high = CreateWindowExA(0, kRecClass, "", WS_CHILD | WS_VISIBLE, 50, 0, 100, 100, top, nullptr, nullptr,
                                nullptr);
    // In the parent this child spans x 0 to 100 and the one above it 50 to 150, so 49 is the last
    // column it can draw in.
    HWND low = CreateWindowExA(0, kRecClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 100, 100, top, nullptr,
                               nullptr, nullptr);
    lh::win32::WindowDrawTarget t;
    ASSERT_TRUE(lh::win32::windowDrawTarget(low, false, t));
    EXPECT_TRUE(t.visible.contains(49, 50));
    EXPECT_FALSE(t.visible.contains(50, 50));  // covered by the sibling above
    // The children together cover x 0 to 150, which leaves 150 to 200 to a parent that clips its
    // children.
    ASSERT_TRUE(lh::win32::windowDrawTarget(top, false, t));
    EXPECT_FALSE(t.visible.contains(10, 10));
    EXPECT_TRUE(t.visible.contains(160, 10));  // only what no child covers
    // A successful call hands the region to the window, so the test must not delete it. The child
    // now counts as 10 by 10 pixels, at x 50 to 60 of the parent.
    SetWindowRgn(high, CreateRectRgn(0, 0, 10, 10), FALSE);
    ASSERT_TRUE(lh::win32::windowDrawTarget(high, false, t));
    EXPECT_EQ(t.visible.bounds().right - t.visible.bounds().left, 10);
    ASSERT_TRUE(lh::win32::windowDrawTarget(low, false, t));
    EXPECT_TRUE(t.visible.contains(60, 50));  // the sibling's region no longer covers this

    // A child DC draws into the top-level surface at the child's place.
    HDC dc = GetDC(high);
    ASSERT_TRUE(dc);
    // Asks for far more than the window region lets through: only x 50 to 60, y 0 to 10 of the
    // top-level surface turn black. So (55,5) changes and (65,5) does not.
    RECT r{0, 0, 100, 100};
    FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOWTEXT));
    ReleaseDC(high, dc);
    ASSERT_TRUE(lh::win32::windowDrawTarget(top, true, t));
    EXPECT_EQ(t.surface->pixel(55, 5), 0u);
    EXPECT_NE(t.surface->pixel(65, 5), 0u);
    // Hiding the top-level window leaves its child nowhere to draw: the lookup still succeeds, but
    // the visible region is empty.
    ShowWindow(top, SW_HIDE);
    ASSERT_TRUE(lh::win32::windowDrawTarget(high, false, t));
    EXPECT_TRUE(t.visible.empty());
}

TEST(UserPaintScreen, ShownWindowsAppearOnTheHeadlessScreenInStackingOrder) {
    ASSERT_TRUE(registerRecorder(CS_DBLCLKS, CreateSolidBrush(RGB(255, 0, 0))));
    HWND below = CreateWindowExA(0, kRecClass, "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                                 nullptr);
    HWND above = CreateWindowExA(0, kRecClass, "", WS_POPUP | WS_VISIBLE, 50, 50, 100, 100, nullptr, nullptr, nullptr,
                                 nullptr);
    ASSERT_TRUE(below && above);
    pump();
    EXPECT_EQ(lh::win32::headless::screenPixel(10, 10), RGB(255, 0, 0));
    // Paint the upper window blue where the two overlap, then raise the lower one.
    HDC dc = GetDC(above);
    // Screen point (60,60) is (10,10) in this window and also lies inside the lower one, so it
    // shows which of the two is on top.
    RECT r{0, 0, 100, 100};
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    FillRect(dc, &r, blue);
    ReleaseDC(above, dc);
    EXPECT_EQ(lh::win32::headless::screenPixel(60, 60), RGB(0, 0, 255));
    // No messages are pumped after raising, so the red has to come from what the lower window has
    // already painted.
    SetWindowPos(below, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(lh::win32::headless::screenPixel(60, 60), RGB(255, 0, 0));
    // The blue drawn earlier must travel with the window: (310,310) is again its point (10,10).
    MoveWindow(above, 300, 300, 100, 100, TRUE);
    EXPECT_EQ(lh::win32::headless::screenPixel(310, 310), RGB(0, 0, 255));
    ShowWindow(above, SW_HIDE);
    EXPECT_NE(lh::win32::headless::screenPixel(310, 310), RGB(0, 0, 255));
    DestroyWindow(below);
    EXPECT_NE(lh::win32::headless::screenPixel(10, 10), RGB(255, 0, 0));
}

TEST(UserPaintDc, GetDcExClipsToAScreenRegionAndWindowDcsCoverTheFrame) {
    ASSERT_TRUE(registerRecorder());
    HWND w = CreateWindowExA(0, kRecClass, "", WS_POPUP | WS_VISIBLE | WS_BORDER, 100, 100, 50, 50, nullptr, nullptr,
                             nullptr, nullptr);
    ValidateRect(w, nullptr);
    // The window starts at (100,100), so this part maps to its pixels 0 to 9 in both directions.
    HRGN screenPart = CreateRectRgn(100, 100, 110, 110);  // screen coordinates
    HDC dc = GetDCEx(w, screenPart, DCX_WINDOW | DCX_INTERSECTRGN);
    ASSERT_TRUE(dc);
    RECT all{0, 0, 50, 50};
    FillRect(dc, &all, GetSysColorBrush(COLOR_WINDOWTEXT));
    EXPECT_EQ(ReleaseDC(w, dc), 1);
    EXPECT_EQ(ReleaseDC(w, dc), 0);  // already released
    lh::win32::WindowDrawTarget t;
    ASSERT_TRUE(lh::win32::windowDrawTarget(w, true, t));
    EXPECT_EQ(t.surface->pixel(0, 0), 0u);  // the border pixel: window DCs reach the frame
    // (9,9) is the last pixel inside the region and (10,10) the first one outside it.
    EXPECT_EQ(t.surface->pixel(9, 9), 0u);
    EXPECT_NE(t.surface->pixel(10, 10), 0u);
    // A released DC no longer leads back to a window, while the freshly fetched one below does.
    EXPECT_EQ(WindowFromDC(dc), nullptr);
    HDC client = GetDC(w);
    EXPECT_EQ(WindowFromDC(client), w);
    ReleaseDC(w, client);
    DeleteObject(screenPart);
}
