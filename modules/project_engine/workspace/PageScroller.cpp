/*
 * Adds a companion corner box to the skin scroller: showing the bar puts the "ScrollShowmode"
 * control at its far end, and hiding the bar hides that control too. It also sets a line step from
 * the view's size and skips very short parts when the whole bar is painted. Attach has to come
 * first, because it stores the screen, name and direction that the other methods work with.
 */
#include "project_engine/PageScroller.h"

#include <algorithm>
#include <cstdio>

int PageScroller::Attach(HWND screen, HWND target, const char* name, int trackPart, int buttonBase, int vertical) {
    screen_ = screen;
    vertical_ = vertical;
    std::snprintf(name_, sizeof name_, "%s", name ? name : "");
    return SkinScroller::Attach(screen, target, name, trackPart, buttonBase, vertical);
}

int PageScroller::BarRect(RECT* out) const {
    *out = RECT{};
    SpinSlider& bar = const_cast<PageScroller*>(this)->Bar();
    // Both end parts are required; without either one the result is 0 and the rectangle stays
    // empty. The track merely widens the union when it is there.
    RECT first{}, second{};
    if (!bar.GetPartRect(kPartDec, &first, screen_) || !bar.GetPartRect(kPartInc, &second, screen_))
        return 0;
    UnionRect(out, &first, &second);
    RECT track{};
    if (bar.GetPartRect(kPartTrack, &track, screen_))
        UnionRect(out, out, &track);
    return 1;
}

void PageScroller::Layout(int cmd) {
    SpinSlider& bar = Bar();
    const bool wasShown = bar.IsTrackShown() != 0;
    HWND corner = screen_ ? TrlFindControl(screen_, "ScrollShowmode") : nullptr;
    if (cmd == SW_SHOW) {
        SkinScroller::Layout(SW_SHOW);
        RECT r{};
        if (corner && BarRect(&r)) {
            // The corner box keeps its size at the bar's far end.
            RECT box{};
            GetWindowRect(corner, &box);
            const int w = box.right - box.left, h = box.bottom - box.top;
            // A vertical bar from (0,0) to (16,200) puts the box at (0,200), below it; a
            // horizontal bar gets it to the right of its top right corner.
            const POINT at = vertical_ ? POINT{r.left, r.bottom} : POINT{r.right, r.top};
            MoveWindow(corner, at.x, at.y, w, h, TRUE);
            if (!wasShown || !IsWindowVisible(corner))
                ShowWindow(corner, SW_SHOW);
        }
    } else if (cmd == SW_HIDE && wasShown) {
        SkinScroller::Layout(SW_HIDE);
        if (corner)
            ShowWindow(corner, SW_HIDE);
    }
}

void PageScroller::SetRange(int minimum, int maximum, const RECT* view) {
    if (!view || minimum >= maximum)
        return;
    int lo = 0, hi = 0, pos = 0;
    TrlGetScrollInfo(screen_, name_, &lo, &hi, &pos);
    // An unchanged range is not sent again, and the line step then stays as it was.
    if (lo == minimum && hi == maximum)
        return;
    SkinScroller::SetRange(minimum, maximum, view);
    const int page = vertical_ ? view->bottom - view->top : view->right - view->left;
    // One line step is the view's whole length along the bar, held between 1 and
    // kScrollLineStepMax.
    TrlSetScrollLine(screen_, name_, std::clamp(page, 1, kScrollLineStepMax));
}

void PageScroller::PaintParts(int index, HGLOBAL background, int relative) {
    if (index != -1) {
        SkinScroller::PaintParts(index, background, relative);
        return;
    }
    // Index -1 paints the whole bar part by part, leaving out parts too short along the bar's
    // direction. A single part asked for by index is passed on without that length check.
    for (int part = 0; part < kPartCount; ++part) {
        RECT r{};
        if (!Bar().GetPartRect(part, &r, screen_))
            continue;
        const int length = vertical_ ? r.bottom - r.top : r.right - r.left;
        if (length > kScrollPartMinLength)
            SkinScroller::PaintParts(part, background, relative);
    }
}
