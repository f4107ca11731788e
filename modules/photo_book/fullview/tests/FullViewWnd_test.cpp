/*
 * Drives a real full-view window with a fake host and checks zooming, paging, panning and
 * painting. Fixture opens the window, forces a known client size and sends it key and mouse
 * messages; Painted calls Draw into a memory bitmap whose pixels are then read. The expected
 * numbers follow from that client size and from the host's page size, so changing either means
 * working them out again. Each test declares its host before the window that points to it, so the
 * host is destroyed last.
 */
#include "FullViewWnd.h"

#include "orlo/OrloDLL.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Pages of one colour each; page i is (width + i) wide so a test can tell them apart.
class FakeHost : public FullViewHost {
public:
    int PageCount() override { return count; }
    HGLOBAL LoadPagePicture(int index) override {
        // Noted before the range check, so requests that give no picture are recorded too.
        loads.push_back(index);
        if (index < 0 || index >= count || missing == index)
            return nullptr;
        HGLOBAL dib = OrloDibNew(width + index, height, 24, 0, colour);
        if (dib && split != CLR_INVALID)
            paintRightHalf(dib);
        return dib;
    }
    // The right half of the picture in `split`.
    void paintRightHalf(HGLOBAL dib) const {
        auto* bi = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
        // Rows are padded to 4 bytes: 402 pixels take 1206 bytes, and the stride is 1208. Every
        // row gets the same split, so the order of the rows does not matter.
        const int w = bi->biWidth, h = bi->biHeight, stride = ((w * 24 + 31) / 32) * 4;
        BYTE* bits = reinterpret_cast<BYTE*>(bi) + bi->biSize + bi->biClrUsed * sizeof(RGBQUAD);
        for (int y = 0; y < h; ++y)
            for (int x = w / 2; x < w; ++x) {
                BYTE* p = bits + std::size_t(y) * stride + 3 * x;
                p[0] = GetBValue(split);
                p[1] = GetGValue(split);
                p[2] = GetRValue(split);
            }
        GlobalUnlock(dib);
    }
    bool NumberPages() override { return numbers; }
    void Exit() override { ++exits; }
    // With no screen the control updates do nothing, and the page keys go by the index alone.
    HWND ControlScreen() override { return nullptr; }

    int count = 3;
    int width = 400;
    int height = 300;
    int missing = -1;
    COLORREF colour = RGB(255, 255, 255);
    COLORREF split = CLR_INVALID;  // one colour unless set
    bool numbers = false;
    int exits = 0;
    std::vector<int> loads;
};

constexpr int kClientW = 1000, kClientH = 800;

struct Fixture {
    explicit Fixture(FakeHost& host, int initial = 0) : view(&host) {
        view.SetInitialPage(initial);
        view.SetCurrentPage(initial);
        hwnd = view.Create(nullptr);
        if (hwnd) {
            // Create sizes the window to the screen, which differs between machines. The fixed
            // size comes afterwards, and BestFit has to run again because the first fit was made
            // for the screen.
            MoveWindow(hwnd, 0, 0, kClientW, kClientH, FALSE);
            view.BestFit();
        }
    }
    // SendMessageA returns only when the handler is done, so a test can check the state on its
    // next line.
    LRESULT key(WPARAM k) { return SendMessageA(hwnd, WM_KEYDOWN, k, 0); }
    LRESULT mouse(UINT msg, int x, int y) { return SendMessageA(hwnd, msg, MK_LBUTTON, MAKELPARAM(x, y)); }

    FullViewWnd view;
    HWND hwnd = nullptr;
};

// The window painted into a memory bitmap of the client's size; the pixel at (x, y).
struct Painted {
    explicit Painted(FullViewWnd& view) {
        HDC screen = GetDC(nullptr);
        dc = CreateCompatibleDC(screen);
        // Made from the screen DC: a fresh memory DC holds a monochrome bitmap, and one compatible
        // with it would lose the colours.
        bitmap = CreateCompatibleBitmap(screen, kClientW, kClientH);
        ReleaseDC(nullptr, screen);
        old = SelectObject(dc, bitmap);
        PAINTSTRUCT ps{};
        view.Draw(dc, &ps);
    }
    ~Painted() {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    // Outside the bitmap GetPixel gives CLR_INVALID, which the mask turns into white, so such
    // points never count as black.
    COLORREF at(int x, int y) const { return GetPixel(dc, x, y) & 0xFFFFFF; }
    // Black pixels inside the rectangle.
    int blackIn(const RECT& r) const {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                n += at(x, y) == 0;
        return n;
    }
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
};

TEST(FullViewWindow, OpensOnTheInitialPageCoveringTheScreen) {
    FakeHost host;
    FullViewWnd view(&host);
    view.SetInitialPage(2);
    view.SetCurrentPage(2);
    HWND hwnd = view.Create(nullptr);
    ASSERT_TRUE(hwnd);
    char cls[64] = "", title[64] = "";
    GetClassNameA(hwnd, cls, sizeof cls);
    GetWindowTextA(hwnd, title, sizeof title);
    EXPECT_STREQ(cls, "FULLSCREENWND");
    EXPECT_STREQ(title, "FullScreen Show");
    RECT r{};
    GetWindowRect(hwnd, &r);
    EXPECT_EQ(r.right - r.left, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(r.bottom - r.top, GetSystemMetrics(SM_CYSCREEN));
    // Exactly one load, of the initial page: opening must not ask the host for another page first.
    ASSERT_EQ(host.loads, std::vector<int>{2});
    int w = 0;
    OrloDibGetSize(view.Picture(), &w, nullptr);
    EXPECT_EQ(w, 402);
    view.Close();
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(view.Picture(), nullptr);
}

TEST(FullViewWindow, KeysStopAtTheLimitStepsAndEscExits) {
    FakeHost host;
    Fixture f(host);
    ASSERT_TRUE(f.hwnd);
    // Step 2 would make the 400-pixel page 1200 wide, over the client's 1000; step 1 gives 800 x
    // 600.
    ASSERT_EQ(f.view.Step(), 1);
    for (int i = 0; i < 20; ++i)
        f.key(VK_ADD);
    EXPECT_EQ(f.view.Step(), 16);
    const int64_t x = f.view.ZoomState().x;
    f.key(VK_ADD);
    EXPECT_EQ(f.view.Step(), 16);
    EXPECT_EQ(f.view.ZoomState().x, x) << "Add at step 16 changes nothing";
    for (int i = 0; i < 40; ++i)
        f.key(VK_SUBTRACT);
    EXPECT_EQ(f.view.Step(), -16);
    // The bar moves by any amount; its own position changes nothing.
    EXPECT_EQ(f.view.OnZoomBar(16 - 16), 0);
    EXPECT_EQ(f.view.OnZoomBar(16 + 2), 1);
    EXPECT_EQ(f.view.Step(), 2);
    EXPECT_EQ(host.exits, 0);
    // The fake host only counts the call and leaves the window open.
    f.key(VK_ESCAPE);
    EXPECT_EQ(host.exits, 1);
}

TEST(FullViewWindow, PagingStopsAtTheCoverAndTheLastPage) {
    FakeHost host;
    Fixture f(host, 1);
    ASSERT_TRUE(f.hwnd);
    f.view.ShowPrevious();
    EXPECT_EQ(f.view.CurrentPage(), 0);
    // Called directly, ShowPrevious skips the page key's test, so this checks its own hold at
    // index 0; the Page Up below checks the key's.
    f.view.ShowPrevious();
    EXPECT_EQ(f.view.CurrentPage(), 0);
    f.key(VK_PRIOR);
    EXPECT_EQ(f.view.CurrentPage(), 0) << "Page Up on the cover";
    // Two presses reach page 2, and the other three must be ignored.
    for (int i = 0; i < 5; ++i)
        f.key(VK_NEXT);
    EXPECT_EQ(f.view.CurrentPage(), 2);
    f.view.ShowNext();
    EXPECT_EQ(f.view.CurrentPage(), 2);
    int w = 0;
    OrloDibGetSize(f.view.Picture(), &w, nullptr);
    EXPECT_EQ(w, 402);

    // A page the host cannot give keeps the picture shown, best fit again.
    host.missing = 1;
    // Moves off the best-fit step first, so the final check of step 1 proves that the failed load
    // still reset the zoom.
    f.key(VK_ADD);
    f.view.ShowPrevious();
    // The index moves on although the picture stays that of page 2.
    EXPECT_EQ(f.view.CurrentPage(), 1);
    OrloDibGetSize(f.view.Picture(), &w, nullptr);
    EXPECT_EQ(w, 402);
    EXPECT_EQ(f.view.Step(), 1);
}

TEST(FullViewWindow, ArrowsAndDraggingNeedAnOverflowingPicture) {
    FakeHost host;
    Fixture f(host);
    ASSERT_TRUE(f.hwnd);
    ASSERT_EQ(f.view.GetOverflow(), 0);
    const int64_t x = f.view.ZoomState().x, y = f.view.ZoomState().y;
    for (WPARAM k : {VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN})
        f.key(k);
    f.mouse(WM_LBUTTONDOWN, 500, 400);
    f.mouse(WM_MOUSEMOVE, 400, 300);
    f.mouse(WM_LBUTTONUP, 400, 300);
    EXPECT_EQ(f.view.ZoomState().x, x);
    EXPECT_EQ(f.view.ZoomState().y, y);
    EXPECT_NE(GetCapture(), f.hwnd);

    // Zoomed in: the picture follows the pointer, the arrows move the view.
    f.key(VK_ADD);
    // Step 3 makes the page 1600 x 1200 at offset (-300, -200). The allowed ranges are -600 to 0
    // and -400 to 0, so the moves below reach no edge and come out exact.
    f.key(VK_ADD);
    ASSERT_GT(f.view.GetOverflow(), 0);
    const int64_t x2 = f.view.ZoomState().x, y2 = f.view.ZoomState().y;
    f.mouse(WM_LBUTTONDOWN, 500, 400);
    EXPECT_EQ(GetCapture(), f.hwnd);
    f.mouse(WM_MOUSEMOVE, 470, 380);
    f.mouse(WM_LBUTTONUP, 470, 380);
    EXPECT_EQ(f.view.ZoomState().x, x2 - 30);
    EXPECT_EQ(f.view.ZoomState().y, y2 - 20);
    EXPECT_NE(GetCapture(), f.hwnd);
    // Right moves the view, so the picture goes the other way: x falls from -330 to -380, and Left
    // brings it back.
    f.key(VK_RIGHT);
    EXPECT_EQ(f.view.ZoomState().x, x2 - 30 - 50);
    f.key(VK_LEFT);
    EXPECT_EQ(f.view.ZoomState().x, x2 - 30);
}

TEST(FullViewWindow, TheCoverCarriesNoPageNumber) {
    FakeHost host;
    host.numbers = true;
    Fixture f(host);
    ASSERT_TRUE(f.hwnd);
    // Where the number stands: centred at the page's bottom edge.
    auto numberBox = [&] {
        const fullview::ZoomState& z = f.view.ZoomState();
        // At step 1 the cover lies at (100, 100)-(900, 700), so the box is (440, 640)-(560, 700).
        // The number is 400 / 25 * 2 = 32 pixels high and stands well inside it.
        const LONG centre = LONG(z.x + z.ScaledWidth() / 2), bottom = LONG(z.y + z.ScaledHeight());
        return RECT{centre - 60, bottom - 60, centre + 60, bottom};
    };
    {
        Painted p(f.view);
        const RECT box = numberBox();
        // White at the corner proves that the box lies on the page, so that black found in it can
        // only be the number.
        EXPECT_EQ(p.at(box.left, box.top), RGB(255, 255, 255));
        EXPECT_EQ(p.at(2, 2), 0u) << "black around the page";
        EXPECT_EQ(p.blackIn(box), 0);
    }
    f.view.ShowNext();
    Painted p(f.view);
    EXPECT_GT(p.blackIn(numberBox()), 0) << "page 1 carries its number";
}

TEST(FullViewWindow, AZoomedPageMovedByADragShowsItsNewPart) {
    FakeHost host;
    host.width = 4000;
    host.height = 3000;
    host.colour = RGB(200, 40, 40);
    host.split = RGB(40, 40, 200);
    // Step 0 shows the cut part as it is, while step 4 also enlarges it, so both ways through
    // visiblePart are covered.
    for (int position : {16, 20}) {  // steps 0 and 4
        SCOPED_TRACE(position);
        Fixture f(host);
        ASSERT_TRUE(f.hwnd);
        f.view.OnZoomBar(position);
        ASSERT_GT(f.view.GetOverflow(), 0);
        // The screen column where the page's halves meet, and one 100 pixels right of it.
        auto seam = [&] {
            const fullview::ZoomState& z = f.view.ZoomState();
            return int(z.x + z.ScaledWidth() / 2);
        };
        // Zooming in from the centred fit keeps the middle of the page, so the seam is at 500 and
        // this column at 600.
        const int x = seam() + 100;
        ASSERT_GT(x, 0);
        ASSERT_LT(x + 300, kClientW);
        {
            Painted p(f.view);
            EXPECT_EQ(p.at(x, kClientH / 2), RGB(40, 40, 200));
            // Nothing moved in between, so this paint goes through the kept part.
            Painted again(f.view);
            EXPECT_EQ(again.at(x, kClientH / 2), RGB(40, 40, 200)) << "an unmoved view paints the same";
        }
        f.mouse(WM_LBUTTONDOWN, 100, 400);
        f.mouse(WM_MOUSEMOVE, 400, 400);
        f.mouse(WM_LBUTTONUP, 400, 400);
        // The seam is now at 800, which puts column 600 in the left half. Only the source column
        // of the visible part has changed, so a cache that overlooked it would still paint the old
        // colour.
        ASSERT_EQ(seam(), x - 100 + 300);
        Painted p(f.view);
        EXPECT_EQ(p.at(x, kClientH / 2), RGB(200, 40, 40)) << "the left half moved under the column";
        EXPECT_EQ(p.at(seam() + 5, kClientH / 2), RGB(40, 40, 200));
    }
}

TEST(FullViewWindow, PaintsTheLargestStepOfALargePage) {
    FakeHost host;
    host.width = 3508;
    host.height = 2480;
    host.colour = RGB(200, 40, 40);
    Fixture f(host);
    ASSERT_TRUE(f.hwnd);
    // 1000 / 3508 is below 1, so the page is fitted; its best-fit step is -3, at 877 x 620.
    EXPECT_TRUE(f.view.ZoomState().fit);
    {
        Painted p(f.view);
        EXPECT_EQ(p.at(kClientW / 2, kClientH / 2), RGB(200, 40, 40));
        // The fitted page keeps a 10-pixel margin, so this point must be black.
        EXPECT_EQ(p.at(3, 3), 0u);
    }
    f.view.OnZoomBar(32);
    // The page is now 59636 x 42160 pixels, and the drag leaves its edges far outside the client.
    // Both corners and the middle must therefore show the page's colour.
    ASSERT_EQ(f.view.Step(), 16);
    f.mouse(WM_LBUTTONDOWN, 10, 10);
    f.mouse(WM_MOUSEMOVE, 900, 700);
    f.mouse(WM_LBUTTONUP, 900, 700);
    Painted p(f.view);
    for (POINT at : {POINT{0, 0}, POINT{kClientW - 1, kClientH - 1}, POINT{kClientW / 2, kClientH / 2}})
        EXPECT_EQ(p.at(at.x, at.y), RGB(200, 40, 40)) << at.x << "," << at.y;
}

}  // namespace
