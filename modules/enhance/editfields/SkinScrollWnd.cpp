/*
 * Queries and drives the native scroll bars of one control window, which derived classes store in
 * window_. Range and page queries yield zeros while that handle is null. Scrolling is sent as a
 * message instead of setting the bar directly, so the control moves its content too.
 */
#include "editfields/SkinScrollWnd.h"

#include "support/UserWnd.h"

#include <cstring>

namespace {
int nativeBar(int bar) { return bar ? SB_VERT : SB_HORZ; }
}  // namespace

int SkinScrollWnd::MoveTo(const RECT* rect, int repaint) { return MoveWindowIfChanged(window_, rect, repaint); }

// The :: prefix reaches the Win32 function that this member's name hides; either output pointer
// may be null.
void SkinScrollWnd::GetScrollRange(int bar, int* minimum, int* maximum) const {
    int lo = 0, hi = 0;
    if (window_)
        ::GetScrollRange(window_, nativeBar(bar), &lo, &hi);
    if (minimum)
        *minimum = lo;
    if (maximum)
        *maximum = hi;
}

int SkinScrollWnd::HasScrollRange(int bar) const {
    int lo = 0, hi = 0;
    GetScrollRange(bar, &lo, &hi);
    return lo < hi && GetPageSize(bar) != 0;
}

// Differs from HasScrollRange: for a range of 0 to 20, a page of 21 gives 0 here but 1 there, and
// a page of 0 the reverse.
int SkinScrollWnd::CanScroll(int bar) const {
    int lo = 0, hi = 0;
    GetScrollRange(bar, &lo, &hi);
    return lo < hi && hi >= GetPageSize(bar);
}

int SkinScrollWnd::GetPageSize(int bar) const {
    SCROLLINFO info = {sizeof(SCROLLINFO), SIF_PAGE, 0, 0, 0, 0, 0};
    if (!window_ || !GetScrollInfo(window_, nativeBar(bar), &info))
        return 0;
    return static_cast<int>(info.nPage);
}

LRESULT SkinScrollWnd::ScrollTo(int bar, int position) {
    return SendMessageA(window_, bar ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, position), 0);
}

int SkinScrollWnd::AutoScrollForDrag(HTREEITEM item) {
    if (!window_ || !item)
        return -1;
    // The message takes the item in the rectangle's first bytes.
    RECT row = {};
    std::memcpy(&row, &item, sizeof item);
    // FALSE asks for the whole row's rectangle; the message fails for an item that is not visible,
    // and nothing scrolls.
    if (!SendMessageA(window_, TVM_GETITEMRECT, FALSE, reinterpret_cast<LPARAM>(&row)))
        return -1;
    RECT client = {};
    GetClientRect(window_, &client);
    int lo = 0, hi = 0;
    GetScrollRange(1, &lo, &hi);
    int position = GetScrollPos(window_, SB_VERT);
    // In a client 200 high, a row ending at 200 takes position 5 to 6, and a row starting at 0
    // takes it to 4.
    if (row.bottom >= client.bottom && position < hi)
        ++position;
    else if (row.top <= client.top && position > lo)
        --position;
    else
        return -1;
    ScrollTo(1, position);
    return position;
}
