// ScrollDC on memory DCs of every depth and on window DCs, and the window forms
// built on it: which pixels move, which stay, and the update region reported.
#include "gdi_test_util.h"
#include "user_testing.h"
#include "win32.h"
#include "win32/headless.h"

#include <gtest/gtest.h>

#include <vector>

using namespace lh::win32;

namespace {

// A memory DC on a DIB section of the given depth (a grey ramp palette below 16 bits).
struct DibCanvas {
    // The caller's size is kept in `width` and `height`, since `snapshot` and `expectMoved` index
    // by them. A DIB section rather than a compatible bitmap lets the test choose the depth
    // without regard to the screen's.
    DibCanvas(int bpp, int w, int h) : width(w), height(h) {
        struct {
            BITMAPINFOHEADER h;
            RGBQUAD colours[256];
        } bi{};
        bi.h.biSize = sizeof(BITMAPINFOHEADER);
        bi.h.biWidth = w;
        // Negative height makes the section top-down, so its first row in memory is the top row.
        bi.h.biHeight = -h;
        bi.h.biPlanes = 1;
        bi.h.biBitCount = static_cast<WORD>(bpp);
        // 1, 4 and 8 bits give 2, 16 and 256 palette entries. Deeper formats give 0, which skips
        // the loop below and its division by n - 1.
        int n = bpp <= 8 ? 1 << bpp : 0;
        for (int i = 0; i < n; ++i) {
            // The ramp runs from 0 to 255 whatever its length (at 4 bits the step is 17), so pure
            // black and pure white, the two colours of the pattern, exist at every depth.
            BYTE v = static_cast<BYTE>(i * 255 / (n - 1));
            bi.colours[i] = RGBQUAD{v, v, v, 0};
        }
        bi.h.biClrUsed = static_cast<DWORD>(n);
        dc = CreateCompatibleDC(nullptr);
        void* bits = nullptr;
        bitmap = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&bi), DIB_RGB_COLORS, &bits, nullptr, 0);
        // The DC's original bitmap is kept because the destructor has to put it back before it can
        // delete this one.
        old = SelectObject(dc, bitmap);
        // A pattern every depth keeps apart: black and white in an irregular mix.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                SetPixel(dc, x, y, (x * 7 + y * 3) % 5 < 2 ? RGB(0, 0, 0) : RGB(255, 255, 255));
    }
    // The order matters: a bitmap cannot be deleted while it is selected into a DC, so it is
    // swapped out first.
    ~DibCanvas() {
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    // Row by row from the top: pixel (x, y) is at index y * width + x, which `expectMoved` relies
    // on.
    std::vector<COLORREF> snapshot() const {
        std::vector<COLORREF> v;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                v.push_back(GetPixel(dc, x, y));
        return v;
    }
    int width, height;
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
};

// Every pixel inside `moved` now holds what was (dx, dy) away; every other one kept its value.
void expectMoved(const DibCanvas& c, const std::vector<COLORREF>& before, const RECT& moved, int dx, int dy,
                 const char* what) {
    std::vector<COLORREF> after = c.snapshot();
    int wrong = 0;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            POINT p{x, y};
            // The source is found by going back along the move. With dx 3, dy -2 and width 24,
            // pixel (3, 0) wants old pixel (0, 2), index 48. `moved` must therefore hold just
            // those pixels whose source lies on the canvas.
            COLORREF want = PtInRect(&moved, p) ? before[static_cast<std::size_t>((y - dy) * c.width + x - dx)]
                                                : before[static_cast<std::size_t>(y * c.width + x)];
            // Mismatches are counted, so a bad scroll gives one failure per case instead of one
            // per pixel.
            wrong += after[static_cast<std::size_t>(y * c.width + x)] != want;
        }
    EXPECT_EQ(wrong, 0) << what;
}

TEST(ScrollDC, MovesPixelsOfEveryDepthAndReportsWhatWasUncovered) {
    struct Case {
        const char* what;
        int dx, dy;
        bool hasScroll;
        RECT scroll;
        bool hasClip;
        RECT clip;
        RECT moved;   // where pixels land
        RECT update;  // bounds of the update region
    };
    // `moved` is the scroll rectangle shifted by (dx, dy) and cut to the clip; `update` bounds the
    // part of the scroll rectangle inside the clip that `moved` leaves over. Columns 5 to 15
    // shifted by 2 land on 7 to 17 under the wide clip, but stop at 15 without one, since the
    // scroll rectangle then clips itself.
    const Case cases[] = {
        {"whole DC, right and up", 3, -2, false, {}, false, {}, {3, 0, 24, 8}, {0, 0, 24, 10}},
        {"whole DC, left", -5, 0, false, {}, false, {}, {0, 0, 19, 10}, {19, 0, 24, 10}},
        {"a strip, clipped to itself", 2, 0, true, {5, 0, 15, 10}, false, {}, {7, 0, 15, 10}, {5, 0, 7, 10}},
        {"a strip with a wider clip", 2, 0, true, {5, 0, 15, 10}, true, {0, 0, 24, 10}, {7, 0, 17, 10},
         {5, 0, 7, 10}},
        {"clip narrower than the move", 0, 3, false, {}, true, {0, 2, 24, 6}, {0, 3, 24, 6}, {0, 2, 24, 3}},
        {"moved right out of the clip", 30, 0, false, {}, false, {}, {0, 0, 0, 0}, {0, 0, 24, 10}},
    };
    for (int bpp : {1, 4, 8, 16, 24, 32}) {
        for (const Case& c : cases) {
            // A fresh canvas for each case, because a scroll changes the pattern the next one
            // would start from.
            DibCanvas canvas(bpp, 24, 10);
            std::vector<COLORREF> before = canvas.snapshot();
            HRGN rgn = CreateRectRgn(0, 0, 0, 0);
            // Starts with values no case expects, so a rectangle left unwritten fails the checks.
            RECT rc{-1, -1, -1, -1};
            ASSERT_TRUE(ScrollDC(canvas.dc, c.dx, c.dy, c.hasScroll ? &c.scroll : nullptr,
                                 c.hasClip ? &c.clip : nullptr, rgn, &rc));
            std::string what = std::string(c.what) + " at " + std::to_string(bpp) + " bits";
            expectMoved(canvas, before, c.moved, c.dx, c.dy, what.c_str());
            EXPECT_EQ(rc.left, c.update.left) << what;
            EXPECT_EQ(rc.top, c.update.top) << what;
            EXPECT_EQ(rc.right, c.update.right) << what;
            EXPECT_EQ(rc.bottom, c.update.bottom) << what;
            RECT box;
            GetRgnBox(rgn, &box);
            // The region and the rectangle are two separate outputs and have to agree on the
            // bounds, also when the region itself is no rectangle, as in the first case.
            EXPECT_TRUE(EqualRect(&box, &rc)) << what;
            DeleteObject(rgn);
        }
    }
}

TEST(ScrollDC, UpdateRegionIsExactAndInDeviceCoordinates) {
    lh::gditest::Canvas c(20, 10, 0x000000FF);
    // Row 0 gets its own colour, so that it shows when row 2 has replaced it.
    for (int x = 0; x < 20; ++x)
        c.set(x, 0, 0x00FF0000);
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    // Up and right: the update region is an L (left strip and bottom rows), not its bounds.
    ASSERT_TRUE(ScrollDC(c.dc, 3, -2, nullptr, nullptr, rgn, nullptr));
    // (1, 1) is in the strip 3 columns wide on the left and (10, 9) in the bottom 2 rows. (10, 5)
    // is within the bounds but in neither, so a plain bounding box would fail.
    EXPECT_TRUE(PtInRegion(rgn, 1, 1));
    EXPECT_TRUE(PtInRegion(rgn, 10, 9));
    EXPECT_FALSE(PtInRegion(rgn, 10, 5));
    EXPECT_EQ(c.at(5, 0), 0x000000FFu) << "row 2 moved up to row 0";

    // Logical coordinates in, device coordinates out.
    SetViewportOrgEx(c.dc, 5, 0, nullptr);
    // With the origin at 5, logical columns 0 to 5 are device columns 5 to 10. A move by 2
    // uncovers device columns 5 and 6, hence 5 and 7 below.
    RECT scroll{0, 0, 5, 10}, rc;
    c.set(5, 4, 0x0000FF00);
    ASSERT_TRUE(ScrollDC(c.dc, 2, 0, &scroll, nullptr, nullptr, &rc));
    EXPECT_EQ(rc.left, 5);
    EXPECT_EQ(rc.right, 7);
    EXPECT_EQ(c.at(7, 4), 0x0000FF00u);
    // The origin goes back to 0, as the part below counts in device columns.
    SetViewportOrgEx(c.dc, 0, 0, nullptr);

    // Pixels owed from outside the DC's clip region are not read: their place is in the update.
    HRGN left = CreateRectRgn(0, 0, 10, 10);
    SelectClipRgn(c.dc, left);
    // Column 12 is outside the clip and would land on 7, inside it. Columns 5 to 9 all draw on
    // columns 10 to 14, so the update spans 5 to 10.
    c.set(12, 5, 0x00123456);
    ASSERT_TRUE(ScrollDC(c.dc, -5, 0, nullptr, nullptr, rgn, &rc));
    EXPECT_NE(c.at(7, 5), 0x00123456u);
    EXPECT_EQ(rc.left, 5);
    EXPECT_EQ(rc.right, 10);
    SelectClipRgn(c.dc, nullptr);
    DeleteObject(left);
    DeleteObject(rgn);

    // A null DC and a handle that is no region both make the call fail.
    EXPECT_FALSE(ScrollDC(nullptr, 1, 1, nullptr, nullptr, nullptr, nullptr));
    EXPECT_FALSE(ScrollDC(c.dc, 1, 1, nullptr, nullptr, reinterpret_cast<HRGN>(0x5555), nullptr));
}

TEST(ScrollWindow, ScrollsTheClientAreaAndInvalidatesWhatItUncovered) {
    usertest::registerRecorder();
    HWND w = CreateWindowExA(0, usertest::kRecClass, "scroll", WS_POPUP | WS_VISIBLE, 100, 100, 60, 40, nullptr,
                             nullptr, nullptr, nullptr);
    ASSERT_TRUE(w);
    HWND child = CreateWindowExA(0, "Static", "", WS_CHILD | WS_VISIBLE, 10, 30, 5, 5, w, nullptr, nullptr, nullptr);
    usertest::pump();
    HDC dc = GetDC(w);
    RECT all{0, 0, 60, 40}, band{0, 20, 60, 25};
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255)), red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(dc, &all, white);
    FillRect(dc, &band, red);
    ReleaseDC(w, dc);
    // Empties the update region, so that the small rectangle invalidated next is the one area
    // waiting for paint.
    ValidateRect(w, nullptr);
    RECT pendingRect{50, 35, 55, 40};
    InvalidateRect(w, &pendingRect, FALSE);

    RECT rc;
    // Two pieces make the region complex: the uncovered rows 30 to 40, and the pending rectangle,
    // moved from rows 35 to 40 up to 25 to 30.
    EXPECT_EQ(ScrollWindowEx(w, 0, -10, nullptr, nullptr, nullptr, &rc, SW_INVALIDATE | SW_SCROLLCHILDREN),
              COMPLEXREGION);
    EXPECT_EQ(rc.top, 25) << "the part waiting for paint moved up with the pixels";
    EXPECT_EQ(rc.bottom, 40);
    // The red band moved from rows 20 to 25 up to 10 to 15, so row 12 is red and row 22 holds
    // white from row 32. Column 5 keeps clear of the child, which starts at column 10.
    EXPECT_EQ(headless::screenPixel(100 + 5, 100 + 12), RGB(255, 0, 0));
    EXPECT_EQ(headless::screenPixel(100 + 5, 100 + 22), RGB(255, 255, 255));
    HRGN update = CreateRectRgn(0, 0, 0, 0);
    GetUpdateRgn(w, update, FALSE);
    EXPECT_TRUE(PtInRegion(update, 5, 35));
    EXPECT_TRUE(PtInRegion(update, 52, 26));
    EXPECT_FALSE(PtInRegion(update, 5, 10));
    DeleteObject(update);
    RECT cr;
    GetWindowRect(child, &cr);
    EXPECT_EQ(cr.top, 100 + 20) << "SW_SCROLLCHILDREN moves the children";

    EXPECT_TRUE(ScrollWindow(w, 5, 0, nullptr, nullptr));
    EXPECT_EQ(ScrollWindowEx(reinterpret_cast<HWND>(0x7777), 0, 1, nullptr, nullptr, nullptr, nullptr, 0), ERROR);
    DeleteObject(white);
    DeleteObject(red);
    // The window goes first, since a class cannot be unregistered while a window of it exists.
    DestroyWindow(w);
    UnregisterClassA(usertest::kRecClass, nullptr);
}

}  // namespace
