/*
 * Runs a bar dragged sideways: during the drag only a hatched strip moves over the parent, and the
 * window stays put. Hovering takes the mouse capture, which the drag relies on because the press
 * takes none. A release with a strip on screen stores the position and sends kMsgSplitterDropped
 * to the parent, which can read it through GetDragPoint. Losing the capture cancels the drag. Both
 * endings send a WM_MOUSEMOVE without the left button to refresh hover state, cursor and capture.
 */
#include "views/BrowserSplitter.h"

#include "dib/PackedDib.h"

namespace browser {

namespace {

SplitterWnd* self(UserWnd* w) { return static_cast<SplitterWnd*>(w); }
// The signed macros matter under capture, where a point left of the window is negative: LOWORD
// would turn -5 into 65531.
POINT pointOf(LPARAM l) { return POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)}; }

LRESULT callDown(UserWnd* w, WPARAM keys, LPARAM l) { return self(w)->OnLButtonDown(keys, pointOf(l)); }
LRESULT callUp(UserWnd* w, WPARAM keys, LPARAM l) { return self(w)->OnLButtonUp(keys, pointOf(l)); }
LRESULT callMove(UserWnd* w, WPARAM keys, LPARAM l) { return self(w)->OnMouseMove(keys, pointOf(l)); }
LRESULT callCaptureChanged(UserWnd* w, WPARAM, LPARAM) { return self(w)->OnCaptureChanged(); }

const MessageMapEntry kEntries[] = {
    {kMapHandler, 0, nullptr},
    {kMapHandler, WM_LBUTTONDOWN, callDown},
    {kMapHandler, WM_LBUTTONUP, callUp},
    {kMapHandler, WM_MOUSEMOVE, callMove},
    {kMapHandler, WM_CAPTURECHANGED, callCaptureChanged},
    {kMapEnd, 0, nullptr},
};

}  // namespace

static const MessageMap kSplitterMap = {&PictureWnd::messageMap, kEntries};

SplitterWnd::SplitterWnd() {
    // A checkerboard: rows alternate 0x5555 and 0xAAAA.
    static const WORD rows[8] = {0x5555, 0xAAAA, 0x5555, 0xAAAA, 0x5555, 0xAAAA, 0x5555, 0xAAAA};
    pattern_ = CreateBitmap(8, 8, 1, 1, rows);
    hatch_ = pattern_ ? CreatePatternBrush(pattern_) : nullptr;
}

SplitterWnd::~SplitterWnd() {
    // Deleting a pattern brush does not delete its bitmap, so each needs its own call.
    if (hatch_)
        DeleteObject(hatch_);
    if (pattern_)
        DeleteObject(pattern_);
    if (hot_)
        GlobalFree(hot_);
}

const MessageMap* SplitterWnd::GetMessageMap() const { return &kSplitterMap; }

HWND SplitterWnd::Create(HWND parent, const RECT* rect) {
    HWND window = PictureWnd::Create(parent, rect, nullptr, 0);
    state_ = 0;
    if (rect)
        minimum_ = dragPoint_ = dropped_ = POINT{rect->left, rect->top};
    return window;
}

// Takes ownership of the handle, so the caller must neither free it nor pass in the one already
// held. Null makes Draw use background_ again.
void SplitterWnd::SetHotPicture(HGLOBAL dib) {
    if (hot_)
        GlobalFree(hot_);
    hot_ = dib;
}

int SplitterWnd::GetDragPoint(POINT* out) const {
    if (out)
        *out = dragPoint_;
    return 1;
}

int SplitterWnd::Draw(HDC dc, const PAINTSTRUCT* ps) {
    RECT client = {};
    GetClientRect(&client);
    // Until the screen hands over its pictures (it does so only while it is shown), the
    // splitter borrows the piece of the parent's background under it, like any picture window.
    HGLOBAL picture = state_ == 1 && hot_ ? hot_ : background_;
    HGLOBAL borrowed = picture ? nullptr : GetBackgroundPart(&client);
    DibView view(picture ? picture : borrowed);
    if (view) {
        SetStretchBltMode(dc, COLORONCOLOR);
        StretchDIBits(dc, 0, 0, client.right, client.bottom, 0, 0, view.width, view.height, view.bits,
                      reinterpret_cast<const BITMAPINFO*>(view.header), DIB_RGB_COLORS, SRCCOPY);
        // Only the borrowed piece is temporary; hot_ and background_ stay for the next paint.
        if (borrowed)
            GlobalFree(borrowed);
        return 1;
    }
    const RECT& r = ps ? ps->rcPaint : client;
    HGDIOBJ pen = SelectObject(dc, GetStockObject(BLACK_PEN));
    HGDIOBJ brush = SelectObject(dc, GetStockObject(BLACK_BRUSH));
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
    SelectObject(dc, brush);
    SelectObject(dc, pen);
    return 1;
}

// The strip is in parent coordinates. PATINVERT is an XOR, so a second call with the same
// rectangle restores the pixels; each strip drawn must be inverted exactly once more to vanish.
void SplitterWnd::InvertStrip(const RECT& strip) {
    HWND parent = GetParent(hwnd_);
    if (!parent || IsRectEmpty(&strip))
        return;
    // Without DCX_CLIPCHILDREN the strip also shows over the parent's child windows.
    if (HDC dc = GetDCEx(parent, nullptr, DCX_CLIPSIBLINGS)) {
        HGDIOBJ before = SelectObject(dc, hatch_);
        PatBlt(dc, strip.left, strip.top, strip.right - strip.left, strip.bottom - strip.top, PATINVERT);
        SelectObject(dc, before);
        ReleaseDC(parent, dc);
    }
}

int SplitterWnd::OnMouseMove(WPARAM keys, POINT point) {
    if (!(keys & MK_LBUTTON)) {
        RECT client = {};
        GetClientRect(&client);
        const bool inside = PtInRect(&client, point) != 0;
        // Without capture, no move would arrive once the pointer is outside, and the hot state
        // would stick.
        if (inside && GetCapture() != hwnd_)
            ::SetCapture(hwnd_);
        state_ = inside ? 1 : 0;
        if (IsWindowVisible(hwnd_))
            InvalidateRect(hwnd_, nullptr, FALSE);
        if (!inside && GetCapture() == hwnd_)
            ::ReleaseCapture();
        SetCursor(LoadCursorA(nullptr, inside ? IDC_SIZEWE : IDC_ARROW));
        return 0;
    }
    if (!dragging_)
        return 0;
    HWND parent = GetParent(hwnd_);
    POINT p = point;
    MapWindowPoints(hwnd_, parent, &p, 1);
    // With limits 100 and 400, a pointer at 450 gives 400. Further moves beyond the limit then
    // leave x unchanged and return before any drawing.
    const int x = std::max<int>(minimum_.x, std::min<int>(maximum_.x, p.x));
    if (x == dragPoint_.x)
        return 0;
    dragPoint_ = POINT{x, p.y};
    RECT mine = {}, theirs = {};
    ::GetWindowRect(hwnd_, &mine);
    ::GetWindowRect(parent, &theirs);
    strip_ = {x, mine.top - theirs.top, x + (mine.right - mine.left), mine.bottom - theirs.top};
    InvertStrip(strip_);
    // Overlap is harmless: with an old strip at 100 to 104 and a new one at 102 to 106, the shared
    // pixels are inverted three times in all and stay hatched. On the first move drawn_ is empty
    // and nothing happens.
    InvertStrip(drawn_);  // the old strip goes
    drawn_ = strip_;
    return 0;
}

int SplitterWnd::OnLButtonDown(WPARAM, POINT point) {
    POINT p = point;
    MapWindowPoints(hwnd_, GetParent(hwnd_), &p, 1);
    dragPoint_ = p;
    dragging_ = 1;
    return 0;
}

int SplitterWnd::OnLButtonUp(WPARAM keys, POINT point) {
    if (!dragging_)
        return 0;
    dragging_ = 0;
    if (!IsRectEmpty(&drawn_)) {
        InvertStrip(drawn_);
        SetRectEmpty(&drawn_);
        SetRectEmpty(&strip_);
        // The bar has no extent from here until it is placed again.
        MoveWindow(hwnd_, 0, 0, 0, 0, FALSE);
        InvalidateRect(hwnd_, nullptr, FALSE);
        dropped_ = dragPoint_;
        SendMessageA(GetParent(hwnd_), kMsgSplitterDropped, 0, 0);
    } else {
        // No strip was drawn, so this was a plain click; the press had overwritten dragPoint_ with
        // the pointer position.
        dragPoint_ = dropped_;
    }
    SendMessageA(hwnd_, WM_MOUSEMOVE, keys & ~static_cast<WPARAM>(MK_LBUTTON), MAKELPARAM(point.x, point.y));
    return 1;
}

int SplitterWnd::OnCaptureChanged() {
    if (!dragging_)
        return 0;
    // The drag is abandoned: its strip goes, no position is reported and the
    // next layout keeps the splitter where the last drop put it.
    dragging_ = 0;
    dragPoint_ = dropped_;
    InvertStrip(drawn_);
    SetRectEmpty(&drawn_);
    SetRectEmpty(&strip_);
    POINT c = {};
    GetCursorPos(&c);
    ScreenToClient(hwnd_, &c);
    SendMessageA(hwnd_, WM_MOUSEMOVE, 0, MAKELPARAM(c.x, c.y));
    return 0;
}

}  // namespace browser
