// The page edit window's skinned scroll bars: the support library's scroller
// with the book's rules on top. A shown bar carries the screen's corner box
// "ScrollShowmode" at its far end, a range is taken only when it is not empty,
// the line step follows the page (at most 20 pixels), and painting all four
// parts leaves out those too short to show the background.
#pragma once

#include "support/SpinSlider.h"
#include "win32.h"

// Parts this long or shorter in the bar's direction get no background when all are painted.
inline constexpr int kScrollPartMinLength = 12;
inline constexpr int kScrollLineStepMax = 20;

class PageScroller : public SkinScroller {
public:
    int Attach(HWND screen, HWND target, const char* name, int trackPart, int buttonBase, int vertical);
    // SW_SHOW places the bar along the target and shows it with the corner
    // box; 0 hides a shown bar and the box.
    void Layout(int cmd);
    void SetRange(int minimum, int maximum, const RECT* view);
    void PaintParts(int index, HGLOBAL background, int relative);
    // Where the bar stands in its screen's client coordinates.
    int BarRect(RECT* out) const;

private:
    HWND screen_ = nullptr;
    char name_[kTrlNameSize] = {};
    int vertical_ = 0;
};
