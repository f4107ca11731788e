// SkinScroller: the skinned scroll bar of a skin screen bound to a target
// window, as the support library builds it (attaching, position, painting the
// parts), with the browser's own placements: a pair of bars around the photo
// view, a single bar inside an option panel, and a range update that leaves
// an empty range to the owner.
#pragma once

#include "support/SpinSlider.h"
#include "win32.h"

namespace browser {

// The show value that places and shows a bar.
inline constexpr int kScrollShown = SW_SHOW;
// Pixels kept between a bar and the target's right and bottom edges.
inline constexpr int kScrollEdgeGap = 8;

class SkinScroller : public ::SkinScroller {
public:
    int Attach(HWND screen, HWND target, const char* name, int trackPart, int buttonBase, int vertical);
    // Both bars of a pair get the same two values; each acts on its own one
    // (the vertical bar on `verticalShow`). A bar shown beside the other stops
    // short of it, leaving the corner free.
    void Layout(int horizontalShow, int verticalShow);
    // Command kScrollShown places a vertical bar inside the target (right
    // inset, top, bottom inset) and shows it; 0 hides a shown bar; the answer
    // is whether the bar is shown.
    int ShowAt(int command, int rightInset, int top, int bottomInset);
    // Only a range with minimum < maximum that differs from the bar's is set,
    // with the visible rectangle's height (width) as the page.
    void SetRange(int minimum, int maximum, const RECT* visible);
    int GetThickness() { return Bar().GetThickness(); }
    HWND Screen() const { return screen_; }

private:
    HWND screen_ = nullptr;
    HWND target_ = nullptr;
    int vertical_ = 0;
};

}  // namespace browser
