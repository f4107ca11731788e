// The caret: one per thread, owned by a window. Its shape and position are
// kept here; the owning control draws it during its paint (drawCaret), so it
// never leaves pixels behind when the window repaints.
#include "caret_p.h"

#include "window_p.h"
#include "win32/gdi.h"

namespace lh::win32 {

namespace {

// The per-thread state behind the caret calls. They only change these fields and invalidate the
// affected rectangle; pixels appear or vanish when the window next paints and calls drawCaret.
struct Caret {
    HWND hwnd = nullptr;
    int width = 1;
    int height = 1;
    POINT pos{0, 0};
    int hidden = 1;  // ShowCaret counts down to 0 (shown); CreateCaret starts hidden
};

thread_local Caret t_caret;

RECT caretRect(const Caret& c) { return RECT{c.pos.x, c.pos.y, c.pos.x + c.width, c.pos.y + c.height}; }

void invalidateCaret() {
    if (t_caret.hwnd && t_caret.hidden == 0 && IsWindow(t_caret.hwnd)) {
        RECT r = caretRect(t_caret);
        InvalidateRect(t_caret.hwnd, &r, FALSE);
    }
}

}  // namespace

bool visibleCaretRect(HWND hwnd, RECT& out) {
    if (!hwnd || t_caret.hwnd != hwnd || t_caret.hidden != 0)
        return false;
    out = caretRect(t_caret);
    return true;
}

// Inverting is its own undo, so a second call within the same paint would erase the caret again.
void drawCaret(HWND hwnd, HDC dc) {
    RECT r;
    if (visibleCaretRect(hwnd, r))
        PatBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, DSTINVERT);
}

}  // namespace lh::win32

using namespace lh::win32;

extern "C" {

BOOL WINAPI CreateCaret(HWND hwnd, HBITMAP bitmap, int width, int height) {
    auto w = checkedWindow(hwnd);
    if (!w)
        return FALSE;
    {
        auto lock = lockWm();
        if (w->threadId != currentThreadId()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
    }
    // Invalidates the old caret's rectangle while its position is still known; having no caret is
    // fine here.
    DestroyCaret();
    BITMAP bm{};
    // Handle value 1 is the gray caret, not a real bitmap, so the passed size applies. A real
    // bitmap supplies only its size.
    if (bitmap && reinterpret_cast<ULONG_PTR>(bitmap) > 1 && GetObjectA(bitmap, sizeof bm, &bm)) {
        width = bm.bmWidth;
        height = bm.bmHeight;
    }
    t_caret.hwnd = hwnd;
    t_caret.width = width > 0 ? width : GetSystemMetrics(SM_CXBORDER);
    t_caret.height = height > 0 ? height : GetSystemMetrics(SM_CYBORDER);
    t_caret.pos = POINT{0, 0};
    t_caret.hidden = 1;
    return TRUE;
}

BOOL WINAPI DestroyCaret(void) {
    if (!t_caret.hwnd)
        return FALSE;
    // Must precede the reset, which clears the window and rectangle it needs.
    invalidateCaret();
    t_caret = Caret{};
    return TRUE;
}

BOOL WINAPI ShowCaret(HWND hwnd) {
    // Hides add up: after CreateCaret (1) and one HideCaret (2), two calls are needed to reach 0.
    if (!t_caret.hwnd || (hwnd && hwnd != t_caret.hwnd) || t_caret.hidden == 0)
        return FALSE;
    if (--t_caret.hidden == 0)
        invalidateCaret();
    return TRUE;
}

BOOL WINAPI HideCaret(HWND hwnd) {
    if (!t_caret.hwnd || (hwnd && hwnd != t_caret.hwnd))
        return FALSE;
    // Comes before the increment, since a hidden caret invalidates nothing.
    invalidateCaret();
    ++t_caret.hidden;
    return TRUE;
}

BOOL WINAPI SetCaretPos(int x, int y) {
    if (!t_caret.hwnd)
        return FALSE;
    if (t_caret.pos.x == x && t_caret.pos.y == y)
        return TRUE;
    // Once for the old place, once for the new.
    invalidateCaret();
    t_caret.pos = POINT{x, y};
    invalidateCaret();
    return TRUE;
}

// Without a caret this still succeeds and gives 0,0.
BOOL WINAPI GetCaretPos(LPPOINT point) {
    if (!point)
        return FALSE;
    *point = t_caret.pos;
    return TRUE;
}

UINT WINAPI GetCaretBlinkTime(void) { return 530; }

}  // extern "C"
