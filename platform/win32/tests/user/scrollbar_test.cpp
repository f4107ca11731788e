// Native scroll bars and the "ScrollBar" control.
#include "user_testing.h"
#include "win32/headless.h"

#include <gtest/gtest.h>

using namespace usertest;
namespace hl = lh::win32::headless;

namespace {

struct ScrollBars : ::testing::Test {
    void SetUp() override {
        registerRecorder();
        hl::resetInputState();
        lh::win32::useVirtualClock(true);
        Recorder::instance().clear();
    }
    void TearDown() override {
        Recorder::instance().handler = nullptr;
        lh::win32::useVirtualClock(false);
    }
    // (code, position) of the WM_VSCROLL messages a window got.
    static std::vector<std::pair<int, int>> vscrolls(HWND to) {
        std::vector<std::pair<int, int>> out;
        for (auto& l : Recorder::instance().take())
            if (l.hwnd == to && l.msg == WM_VSCROLL)
                out.emplace_back(LOWORD(l.wParam), static_cast<short>(HIWORD(l.wParam)));
        return out;
    }
};

SCROLLINFO info(HWND h, int bar) {
    SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
    EXPECT_TRUE(GetScrollInfo(h, bar, &si));
    return si;
}

}  // namespace

TEST_F(ScrollBars, ValuesAreClampedToRangeAndPage) {
    HWND w = CreateWindowExA(0, kRecClass, "", WS_POPUP | WS_VSCROLL, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    SCROLLINFO def = info(w, SB_VERT);
    EXPECT_EQ(def.nMin, 0);
    EXPECT_EQ(def.nMax, 100);
    struct Case {
        int min, max;
        UINT page;
        int pos;
        UINT wantPage;
        int wantPos;
    };
    const Case cases[] = {
        {0, 19, 5, 7, 5, 7},     // inside
        {0, 19, 5, 30, 5, 15},   // past the last page
        {0, 19, 50, 3, 20, 0},   // page larger than the range
        {10, 20, 0, 5, 0, 10},   // below the minimum
        {0, 0, 1, 4, 1, 0},      // a one-value range
    };
    for (const Case& c : cases) {
        SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, c.min, c.max, c.page, c.pos, 0};
        EXPECT_EQ(SetScrollInfo(w, SB_VERT, &si, FALSE), c.wantPos);
        SCROLLINFO got = info(w, SB_VERT);
        EXPECT_EQ(got.nPage, c.wantPage);
        EXPECT_EQ(got.nPos, c.wantPos);
    }
    EXPECT_EQ(SetScrollPos(w, SB_VERT, 9, FALSE), 0);
    SetScrollRange(w, SB_VERT, 0, 50, FALSE);
    int lo = -1, hi = -1;
    EXPECT_TRUE(GetScrollRange(w, SB_VERT, &lo, &hi));
    EXPECT_EQ(hi, 50);
    // No horizontal bar, never set: nothing to read.
    SCROLLINFO none{sizeof none, SIF_ALL, 0, 0, 0, 0, 0};
    EXPECT_FALSE(GetScrollInfo(w, SB_HORZ, &none));
    DestroyWindow(w);
    // A destroyed window's handle fails as a bad handle.
    SetLastError(0);
    EXPECT_FALSE(GetScrollInfo(w, SB_VERT, &none));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    SCROLLINFO bad{0, SIF_ALL, 0, 0, 0, 0, 0};
    EXPECT_EQ(SetScrollInfo(w, SB_VERT, &bad, FALSE), 0);
}

TEST_F(ScrollBars, InfoStaysWhenASubclassLeavesNoRoomForTheBars) {
    Recorder::instance().handler = [](HWND, UINT m, WPARAM, LPARAM, LRESULT& r) {
        if (m == WM_NCCALCSIZE) {
            r = 0;  // no border, no bars
            return true;
        }
        return false;
    };
    HWND w = CreateWindowExA(0, kRecClass, "", WS_POPUP | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL, 0, 0, 120, 90, nullptr,
                             nullptr, nullptr, nullptr);
    RECT rc;
    GetClientRect(w, &rc);
    EXPECT_EQ(rc.right, 120);
    EXPECT_EQ(rc.bottom, 90);
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 39, 10, 12, 0};
    SetScrollInfo(w, SB_VERT, &si, TRUE);
    SetWindowPos(w, nullptr, 0, 0, 130, 100, SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED);
    SCROLLINFO got = info(w, SB_VERT);
    EXPECT_EQ(got.nMax, 39);
    EXPECT_EQ(got.nPage, 10u);
    EXPECT_EQ(got.nPos, 12);
    EXPECT_EQ(SendMessageA(w, WM_NCHITTEST, 0, MAKELPARAM(125, 50)), HTCLIENT);
    DestroyWindow(w);
}

TEST_F(ScrollBars, NativeBarTakesItsStripAndTracksTheMouse) {
    HWND w = CreateWindowExA(0, kRecClass, "", WS_POPUP | WS_VISIBLE | WS_VSCROLL, 0, 0, 117, 200, nullptr, nullptr,
                             nullptr, nullptr);
    int cx = GetSystemMetrics(SM_CXVSCROLL);
    RECT rc;
    GetClientRect(w, &rc);
    EXPECT_EQ(rc.right, 117 - cx);
    EXPECT_EQ(SendMessageA(w, WM_NCHITTEST, 0, MAKELPARAM(110, 100)), HTVSCROLL);
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 0, 0};
    SetScrollInfo(w, SB_VERT, &si, TRUE);
    pump();
    // The bar is drawn: the top arrow's face at its middle-left.
    EXPECT_EQ(hl::screenPixel(117 - cx + 2, 2), GetSysColor(COLOR_BTNFACE));
    Recorder::instance().clear();
    hl::click(110, 200 - 5);  // the down arrow
    pump();
    EXPECT_EQ(vscrolls(w), (std::vector<std::pair<int, int>>{{SB_LINEDOWN, 0}, {SB_ENDSCROLL, 0}}));
    // Held on the arrow, the step repeats after the delay, then every 50 ms. The window's own
    // handler moves the clock on (the press runs a modal loop on this thread) and lets go
    // after the third step.
    int steps = 0;
    Recorder::instance().handler = [&](HWND h, UINT m, WPARAM wp, LPARAM, LRESULT&) {
        if (h == w && m == WM_VSCROLL && LOWORD(wp) == SB_LINEDOWN) {
            ++steps;
            if (steps == 1)
                lh::win32::advanceVirtualClock(400);
            else if (steps == 2)
                lh::win32::advanceVirtualClock(50);
            else
                hl::mouseUp(110, 200 - 5);
        }
        return false;
    };
    hl::mouseDown(110, 200 - 5);
    pump();
    Recorder::instance().handler = nullptr;
    EXPECT_EQ(vscrolls(w), (std::vector<std::pair<int, int>>{
                               {SB_LINEDOWN, 0}, {SB_LINEDOWN, 0}, {SB_LINEDOWN, 0}, {SB_ENDSCROLL, 0}}));
    hl::click(110, 150);  // below the thumb
    pump();
    EXPECT_EQ(vscrolls(w), (std::vector<std::pair<int, int>>{{SB_PAGEDOWN, 0}, {SB_ENDSCROLL, 0}}));
    // Drag the thumb (at the top, below the arrow) half way down.
    hl::mouseDown(110, cx + 3);
    hl::mouseMove(110, cx + 3 + (200 - 2 * cx) / 2);
    hl::mouseUp(110, cx + 3 + (200 - 2 * cx) / 2);
    pump();
    auto drag = vscrolls(w);
    ASSERT_EQ(drag.size(), 3u);
    EXPECT_EQ(drag[0].first, SB_THUMBTRACK);
    EXPECT_EQ(drag[1].first, SB_THUMBPOSITION);
    EXPECT_NEAR(drag[1].second, 50, 3);
    EXPECT_EQ(drag[2].first, SB_ENDSCROLL);
    EXPECT_EQ(GetCapture(), nullptr);
    // Hiding the bar gives the strip back to the client area.
    ShowScrollBar(w, SB_VERT, FALSE);
    GetClientRect(w, &rc);
    EXPECT_EQ(rc.right, 117);
    DestroyWindow(w);
}

TEST_F(ScrollBars, ControlNotifiesItsParentWithItself) {
    HWND parent = CreateWindowExA(0, kRecClass, "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr, nullptr, nullptr,
                                  nullptr);
    HWND bar = CreateWindowExA(0, "ScrollBar", "", WS_CHILD | WS_VISIBLE | SBS_VERT, 10, 10, 17, 150, parent, nullptr,
                               nullptr, nullptr);
    ASSERT_TRUE(bar);
    SendMessageA(bar, SBM_SETRANGE, 0, 10);
    SendMessageA(bar, SBM_SETPOS, 4, TRUE);
    EXPECT_EQ(SendMessageA(bar, SBM_GETPOS, 0, 0), 4);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 4);
    Recorder::instance().clear();
    SetFocus(bar);
    SendMessageA(bar, WM_KEYDOWN, VK_NEXT, 0);
    std::vector<std::pair<int, LPARAM>> got;
    for (auto& l : Recorder::instance().take())
        if (l.hwnd == parent && l.msg == WM_VSCROLL)
            got.emplace_back(LOWORD(l.wParam), l.lParam);
    auto me = reinterpret_cast<LPARAM>(bar);
    EXPECT_EQ(got, (std::vector<std::pair<int, LPARAM>>{{SB_PAGEDOWN, me}, {SB_ENDSCROLL, me}}));
    // SB_CTL on a window that is no scroll bar fails.
    SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, 1, 0};
    EXPECT_EQ(SetScrollInfo(parent, SB_CTL, &si, FALSE), 0);
    DestroyWindow(parent);
}
