// The separator beside the folder tree: a click reports nothing, a drag's
// strip stops at both ends of its range and the drop is reported once.
#include "ViewsFixture.h"

#include "support/DibUtils.h"
#include "views/BrowserSplitter.h"

namespace views_test {
namespace {

using namespace browser;

using SplitterTest = PhotoAreaFixture;

bool noStrip(const SplitterWnd& s) {
    const RECT r = s.DrawnStrip();
    return IsRectEmpty(&r) != 0;
}

// A 4-pixel splitter at x = 200 of the screen, shown, draggable up to x = 320.
bool placed(SplitterWnd& s, HWND parent) {
    RECT at = {200, 40, 204, 400};
    if (!s.Create(parent, &at))
        return false;
    ShowWindow(s.GetHwnd(), SW_SHOW);
    s.SetMaxPoint(POINT{320, 40});
    return true;
}

void send(SplitterWnd& s, UINT message, WPARAM keys, int x, int y) {
    SendMessageA(s.GetHwnd(), message, keys, MAKELPARAM(x, y));
}

TEST_F(SplitterTest, AClickReportsNothingAndADragStopsAtBothEnds) {
    SplitterWnd splitter;
    ASSERT_TRUE(placed(splitter, screen));

    // Hovering: the hot state; a press and release without moving sends no 2036.
    send(splitter, WM_MOUSEMOVE, 0, 2, 10);
    EXPECT_EQ(splitter.State(), 1);
    received.clear();
    send(splitter, WM_LBUTTONDOWN, MK_LBUTTON, 2, 10);
    send(splitter, WM_LBUTTONUP, 0, 2, 10);
    EXPECT_EQ(Count(kMsgSplitterDropped), 0);
    RECT r = {};
    GetWindowRect(splitter.GetHwnd(), &r);
    EXPECT_EQ(r.right - r.left, 4);  // still where it was

    // Dragging past the maximum stops at it, left of the start at the minimum.
    struct Step {
        int x;
        int dragPoint;
    };
    const Step steps[] = {{50, 250}, {500, 320}, {-300, 200}, {30, 230}};
    send(splitter, WM_LBUTTONDOWN, MK_LBUTTON, 2, 10);
    for (const Step& s : steps) {
        send(splitter, WM_MOUSEMOVE, MK_LBUTTON, s.x, 10);
        POINT p = {};
        splitter.GetDragPoint(&p);
        EXPECT_EQ(p.x, s.dragPoint) << s.x;
        EXPECT_EQ(splitter.DrawnStrip().left, s.dragPoint) << s.x;
        EXPECT_EQ(splitter.DrawnStrip().right - splitter.DrawnStrip().left, 4);
    }
    send(splitter, WM_LBUTTONUP, 0, 30, 10);
    EXPECT_EQ(Count(kMsgSplitterDropped), 1);
    EXPECT_TRUE(noStrip(splitter));
    POINT p = {};
    splitter.GetDragPoint(&p);
    EXPECT_EQ(p.x, 230);

    // A drag that loses the mouse is abandoned without a report.
    received.clear();
    MoveWindow(splitter.GetHwnd(), 230, 40, 4, 360, FALSE);
    send(splitter, WM_LBUTTONDOWN, MK_LBUTTON, 2, 10);
    send(splitter, WM_MOUSEMOVE, MK_LBUTTON, 20, 10);
    EXPECT_FALSE(noStrip(splitter));
    SendMessageA(splitter.GetHwnd(), WM_CAPTURECHANGED, 0, 0);
    EXPECT_TRUE(noStrip(splitter));
    send(splitter, WM_LBUTTONUP, 0, 20, 10);
    EXPECT_EQ(Count(kMsgSplitterDropped), 0);
}

// The screen lays the panels out around the drag point on every layout: only
// a drop moves it; an abandoned drag and a plain click leave it where it was.
TEST_F(SplitterTest, OnlyADropMovesTheDragPoint) {
    SplitterWnd splitter;
    ASSERT_TRUE(placed(splitter, screen));
    auto dragPoint = [&] {
        POINT p = {};
        splitter.GetDragPoint(&p);
        return p.x;
    };
    send(splitter, WM_LBUTTONDOWN, MK_LBUTTON, 2, 10);
    send(splitter, WM_MOUSEMOVE, MK_LBUTTON, 60, 10);
    send(splitter, WM_LBUTTONUP, 0, 60, 10);
    ASSERT_EQ(dragPoint(), 260);
    MoveWindow(splitter.GetHwnd(), 260, 40, 4, 360, FALSE);

    struct Case {
        const char* what;
        int moveTo;       // how far the pointer goes during the press, in splitter coordinates
        bool loseCapture; // the capture is taken away before the release
    } cases[] = {{"capture lost mid-drag", 40, true}, {"capture lost before moving", 2, true}, {"a plain click", 2, false}};
    for (const Case& c : cases) {
        send(splitter, WM_LBUTTONDOWN, MK_LBUTTON, 2, 10);
        send(splitter, WM_MOUSEMOVE, MK_LBUTTON, c.moveTo, 10);
        if (c.loseCapture)
            SendMessageA(splitter.GetHwnd(), WM_CAPTURECHANGED, 0, 0);
        send(splitter, WM_LBUTTONUP, 0, c.moveTo, 10);
        EXPECT_EQ(dragPoint(), 260) << c.what;
    }
}

// What the splitter shows: the screen under it until it has a picture of its own, then that
// picture, and the hot picture while hovered.
TEST_F(SplitterTest, PaintsTheScreenUnderItUntilItHasItsOwnPictures) {
    SplitterWnd splitter;
    RECT at = {200, 40, 206, 400};
    ASSERT_NE(splitter.Create(screen, &at), nullptr);
    ShowWindow(splitter.GetHwnd(), SW_SHOW);
    auto shown = [&] {
        InvalidateRect(splitter.GetHwnd(), nullptr, FALSE);
        UpdateWindow(splitter.GetHwnd());
        HDC dc = GetDC(splitter.GetHwnd());
        const COLORREF c = GetPixel(dc, 3, 100);
        ReleaseDC(splitter.GetHwnd(), dc);
        return c;
    };
    EXPECT_EQ(shown(), RGB(255, 255, 255));  // the fixture's white screen, not a black strip

    if (HGLOBAL old = splitter.SetBackground(CreateFilledDib(6, 360, RGB(10, 20, 30), 0)))
        GlobalFree(old);
    splitter.SetHotPicture(CreateFilledDib(6, 360, RGB(90, 80, 70), 0));
    EXPECT_EQ(shown(), RGB(10, 20, 30));
    send(splitter, WM_MOUSEMOVE, 0, 2, 10);
    ASSERT_EQ(splitter.State(), 1);
    EXPECT_EQ(shown(), RGB(90, 80, 70));
}

}  // namespace
}  // namespace views_test
