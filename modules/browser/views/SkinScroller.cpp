/*
 * Positions and shows the bar the support class attaches, for two arrangements. Layout measures a
 * pair of bars from the screen window's corner and keeps them at the target's edges, while ShowAt
 * works in the target's own client coordinates. SetRange feeds the bar its range and page. Attach
 * must come first, because the other methods rely on the windows and direction it keeps.
 */
#include "SkinScroller.h"

#include "trellui/Trellui.h"

namespace browser {

int SkinScroller::Attach(HWND screen, HWND target, const char* name, int trackPart, int buttonBase, int vertical) {
    screen_ = screen;
    target_ = target;
    vertical_ = vertical;
    return ::SkinScroller::Attach(screen, target, name, trackPart, buttonBase, vertical);
}

void SkinScroller::Layout(int horizontalShow, int verticalShow) {
    const int own = vertical_ ? verticalShow : horizontalShow;
    if (own != kScrollShown) {
        Bar().Show(own);
        return;
    }
    RECT s = {}, t = {};
    ::GetWindowRect(screen_, &s);
    ::GetWindowRect(target_, &t);
    const int k = GetThickness();
    RECT place = {};
    // With a thickness of 16 and the target's right edge at 800, the vertical bar spans 776 to
    // 792, leaving the gap of 8 outside it.
    if (vertical_) {
        place = {t.right - s.left - k - kScrollEdgeGap, t.top - s.top, t.right - s.left - kScrollEdgeGap,
                 t.bottom - s.top - kScrollEdgeGap};
        if (horizontalShow == kScrollShown)
            place.bottom -= k;
    } else {
        place = {t.left - s.left, t.bottom - s.top - k - kScrollEdgeGap, t.right - s.left - kScrollEdgeGap,
                 t.bottom - s.top - kScrollEdgeGap};
        if (verticalShow == kScrollShown)
            place.right -= k;
    }
    Bar().Place(&place, 1);
    Bar().Show(SW_SHOW);
}

int SkinScroller::ShowAt(int command, int rightInset, int top, int bottomInset) {
    if (command != kScrollShown) {
        if (command == SW_HIDE && Bar().IsTrackShown())
            Bar().Show(SW_HIDE);
        return Bar().IsTrackShown();
    }
    if (vertical_) {
        RECT target = {};
        ::GetClientRect(target_, &target);
        const int k = GetThickness();
        RECT place = {target.right - k - rightInset, top, target.right - rightInset, target.bottom - bottomInset};
        Bar().Place(&place, 1);
    }
    Bar().Show(SW_SHOW);
    return Bar().IsTrackShown();
}

void SkinScroller::SetRange(int minimum, int maximum, const RECT* visible) {
    if (minimum >= maximum || !visible)
        return;
    int lo = 0, hi = 0, pos = 0;
    // The current range is read back by the bar's name, so repeating the same range returns
    // without touching the bar.
    TrlGetScrollInfo(screen_, Bar().GetName(), &lo, &hi, &pos);
    if (lo == minimum && hi == maximum)
        return;
    Bar().SetRange(minimum, maximum, 1);
    Bar().SetPage(vertical_ ? visible->bottom - visible->top : visible->right - visible->left, 1);
}

}  // namespace browser
