// SkinScrollWnd: the small base of the control wrappers that stand behind
// skinned scroll bars (the edit fields, the folder tree control): the
// control's window handle and queries and moves of its native scroll bars.
// Bars are 0 horizontal, 1 vertical.
#pragma once

#include "win32.h"

class SkinScrollWnd {
public:
    SkinScrollWnd() = default;
    virtual ~SkinScrollWnd() = default;
    SkinScrollWnd(const SkinScrollWnd&) = delete;
    SkinScrollWnd& operator=(const SkinScrollWnd&) = delete;

    // Moves the control when the rectangle differs; 1 when moved.
    int MoveTo(const RECT* rect, int repaint);
    void GetScrollRange(int bar, int* minimum, int* maximum) const;
    // 1 when min < max and the page size is not 0.
    int HasScrollRange(int bar) const;
    // 1 when min < max and max is at least the page size.
    int CanScroll(int bar) const;
    int GetPageSize(int bar) const;
    // WM_HSCROLL / WM_VSCROLL with SB_THUMBPOSITION and the position; the answer.
    LRESULT ScrollTo(int bar, int position);
    // For a tree item being dragged near the client's top or bottom edge: the
    // vertical position one row on, or -1 when nothing scrolled.
    int AutoScrollForDrag(HTREEITEM item);

    HWND Window() const { return window_; }

protected:
    HWND window_ = nullptr;
};
