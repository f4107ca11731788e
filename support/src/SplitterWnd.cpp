/*
 * Implements a vertical splitter bar that is dragged as an outline and moved by its parent.
 * Pressing asks the parent for the allowed range, moving inverts an outline on the screen, and
 * releasing erases it and sends the parent the distance. Range and cursor positions are compared
 * in screen coordinates. Without a pressed button, mouse moves switch the hot picture and cursor,
 * using capture to notice when the pointer leaves.
 */
#include "support/SplitterWnd.h"
#include "support/SupportVariant.h"

#include "support/Dib.h"

#include <algorithm>
#include <cstdlib>

namespace {

LRESULT CallDown(UserWnd* s, WPARAM w, LPARAM l) { return static_cast<SplitterWnd*>(s)->OnLButtonDown(w, l); }
LRESULT CallMove(UserWnd* s, WPARAM w, LPARAM l) { return static_cast<SplitterWnd*>(s)->OnMouseMove(w, l); }
LRESULT CallUp(UserWnd* s, WPARAM w, LPARAM l) { return static_cast<SplitterWnd*>(s)->OnLButtonUp(w, l); }

const MessageMapEntry kSplitterEntries[] = {
    {kMapHandler, 0, nullptr},
    {kMapHandler, WM_LBUTTONUP, CallUp},
    {kMapHandler, WM_LBUTTONDOWN, CallDown},
    {kMapHandler, WM_MOUSEMOVE, CallMove},
    {kMapEnd, 0, nullptr},
};

// The director's work window, which the outline is kept inside.
constexpr const char* kWorkWindowClass = "LH5TRY_WORKWND";

}  // namespace

const MessageMap SplitterWnd::messageMap = {&PictureWnd::messageMap, kSplitterEntries};

const MessageMap* SplitterWnd::GetMessageMap() const { return &messageMap; }

SplitterWnd::~SplitterWnd() {
    if (hotImage_)
        GlobalFree(hotImage_);
    if (brush_)
        DeleteObject(brush_);
    if (patternBitmap_)
        DeleteObject(patternBitmap_);
}

// The range starts at the rectangle's corner and is replaced when the parent answers a press. The
// brush is made once and reused if the window is created again.
int SplitterWnd::Create(HWND parent, const RECT* rect) {
    if (!rect)
        return 0;
    PictureWnd::Create(parent, rect, nullptr, 0);
    hot_ = 0;
    rangeMin_ = {rect->left, rect->top};
    pressPoint_ = rangeMin_;
    // A checkerboard of single pixels: rows alternate 0x5555 and 0xAAAA.
    static const WORD rows[8] = {0x5555, 0xAAAA, 0x5555, 0xAAAA, 0x5555, 0xAAAA, 0x5555, 0xAAAA};
    if (!brush_) {
        patternBitmap_ = CreateBitmap(8, 8, 1, 1, rows);
        brush_ = CreatePatternBrush(patternBitmap_);
    }
    return 1;
}

void SplitterWnd::SetRangeMax(const POINT* p) {
    if (p)
        rangeMax_ = *p;
}

// Takes ownership of the block: it is freed on replacement or destruction, so the caller must not
// free it or pass the handle already held.
void SplitterWnd::SetHotImage(HGLOBAL dib) {
    if (hotImage_)
        GlobalFree(hotImage_);
    hotImage_ = dib;
}

int SplitterWnd::HitTest(int x, int y) {
    RECT c{};
    GetClientRect(&c);
    return PtInRect(&c, POINT{x, y}) ? 1 : 0;
}

// Paints through a device context of its own window; the one passed in serves only for the black
// fill when there is no picture.
int SplitterWnd::Draw(HDC dc, const PAINTSTRUCT* ps) {
    HGLOBAL image = hot_ ? hotImage_ : dib_;
    DibView v(image);
    if (v) {
        RECT c{};
        GetClientRect(&c);
        HDC own = GetDC(hwnd_);
        SetStretchBltMode(own, HALFTONE);
        StretchDIBits(own, 0, 0, c.right, c.bottom, 0, 0, v.width, v.height, v.bits,
                      reinterpret_cast<const BITMAPINFO*>(v.header), DIB_RGB_COLORS, SRCCOPY);
        ReleaseDC(hwnd_, own);
    } else if (ps) {
        FillRect(dc, &ps->rcPaint, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    }
    return 1;
}

// Inverting is its own undo: a second call with the same rectangle restores the screen. Each
// outline drawn must therefore be erased with exactly the rectangle stored for it.
void SplitterWnd::InvertOutline(const RECT& r) {
    HDC screen = GetDC(nullptr);
    HGDIOBJ old = SelectObject(screen, brush_);
    PatBlt(screen, r.left, r.top, r.right - r.left, r.bottom - r.top, PATINVERT);
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
}

// Where a mouse message of the bar happened, on the screen. The drag is
// measured from its messages' own points, not from the pointer's place when
// they are handled: a busy program handles the press after the pointer has
// moved on.
POINT SplitterWnd::ScreenPoint(LPARAM lParam) const {
    POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ::ClientToScreen(hwnd_, &p);
    return p;
}

LRESULT SplitterWnd::OnLButtonDown(WPARAM, LPARAM lParam) {
    pressCursor_ = ScreenPoint(lParam);
    pressPoint_ = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    HWND parent = GetParentWindow();
    MapWindowPoints(hwnd_, parent, &pressPoint_, 1);
    lastX_ = pressPoint_.x;
    // SendMessage returns after the parent has handled it, so any limits it writes are in place
    // before the drag begins.
    if (parent)
        SendMessageA(parent, kMsgSplitterRange, reinterpret_cast<WPARAM>(&rangeMin_),
                     reinterpret_cast<LPARAM>(&rangeMax_));
    drag_ = 1;
    return 0;
}

LRESULT SplitterWnd::OnMouseMove(WPARAM wParam, LPARAM lParam) {
    if (!(wParam & MK_LBUTTON)) {
        if (HitTest(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam))) {
            // Capture keeps moves coming after the pointer leaves the bar; the other branch needs
            // such a move to drop the hot state.
            SetCapture();
            hot_ = 1;
            if (IsWindowVisible(hwnd_))
                Invalidate(nullptr, 0);
            SetCursor(LoadCursorA(nullptr, IDC_SIZEWE));
        } else {
            hot_ = 0;
            Invalidate(nullptr, 0);
            ReleaseCapture();
            SetCursor(LoadCursorA(nullptr, IDC_ARROW));
        }
        return 0;
    }
    if (!drag_)
        return 0;
    const POINT cursor = ScreenPoint(lParam);
    // The upper bound is raised to the lower one if needed, since std::clamp requires ordered
    // bounds. A range of 200 to 150 pins the bar at 200.
    int screenX = std::clamp<int>(cursor.x, rangeMin_.x, std::max(rangeMin_.x, rangeMax_.x));
    HWND parent = GetParentWindow();
    POINT q{screenX, cursor.y};
    ScreenToClient(parent, &q);
    int deadZone = GetSupportVariant().splitterDeadZone;
    // Measured from the last accepted position, not from the press: with a dead zone of 4 and a
    // last x of 100, 103 is ignored and 104 is taken.
    if (q.x == lastX_ || (deadZone > 0 && std::abs(q.x - lastX_) < deadZone))
        return 0;
    lastX_ = q.x;
    RECT bar{};
    GetWindowRect(&bar);
    if (HWND work = FindWindowA(kWorkWindowClass, nullptr)) {
        RECT w{};
        ::GetWindowRect(work, &w);
        IntersectRect(&bar, &bar, &w);
    }
    OffsetRect(&bar, screenX - bar.left, 0);
    RECT parentRect{};
    ::GetWindowRect(parent, &parentRect);
    if (q.x - parentRect.left < kSplitterOutlineLimit) {
        // The new outline is drawn before the old one is erased. Where they overlap the inversions
        // cancel out, so the order does no harm to the picture.
        InvertOutline(bar);
        if (!IsRectEmpty(&outline_))
            InvertOutline(outline_);
        outline_ = bar;
    }
    return 0;
}

LRESULT SplitterWnd::OnLButtonUp(WPARAM, LPARAM lParam) {
    if (!drag_)
        return 0;
    drag_ = 0;
    if (!IsRectEmpty(&outline_)) {
        // Erased before the parent hears of the move, because a repaint in between would make this
        // inversion leave marks.
        InvertOutline(outline_);
        SetLayoutChanged(1);
        // The distance is taken inside the allowed range, where the outline
        // showed the bar, so the parent never moves it past the range.
        const POINT cursor = ScreenPoint(lParam);
        int x = std::clamp<int>(cursor.x, rangeMin_.x, std::max(rangeMin_.x, rangeMax_.x));
        // For a press at 300 and a release at 400 with an upper limit of 350, the distance is 50.
        int distance = x - pressCursor_.x;
        int deadZone = GetSupportVariant().splitterDeadZone;
        if (deadZone > 0 && std::abs(distance) < deadZone)
            distance = 0;
        if (HWND parent = GetParentWindow())
            SendMessageA(parent, kMsgSplitterMoved, 0, distance);
    }
    SetRectEmpty(&outline_);
    pressPoint_ = {};
    return 0;
}
