/*
 * Gives child windows on a skinned screen a background that they either hold themselves or take
 * from behind them. Draw paints the held picture; without one it sends a request up through
 * askParent, and OnGetBackground in a parent answers it or passes it on. The dirty flag and the
 * held picture go together: setting the flag frees the picture, while SetBackground stores a new
 * one and clears the flag. Moving or resizing sets the flag, after which Draw borrows until a new
 * picture is set.
 */
#include "PictureWnd.h"

#include "orlo/OrloDLL.h"
#include "dib/PackedDib.h"
#include "shell/BrowserIds.h"
#include "support/DibUtils.h"

namespace browser {

namespace {

PictureWnd* self(UserWnd* window) { return static_cast<PictureWnd*>(window); }

LRESULT callOnSize(UserWnd* w, WPARAM wParam, LPARAM lParam) { return self(w)->OnSize(wParam, lParam); }
LRESULT callOnNcCalcSize(UserWnd* w, WPARAM, LPARAM) { return self(w)->OnNcCalcSize(); }
LRESULT callOnGetBackground(UserWnd* w, WPARAM wParam, LPARAM lParam) {
    return self(w)->OnGetBackground(reinterpret_cast<HWND>(wParam), reinterpret_cast<BackgroundRequest*>(lParam));
}

const MessageMapEntry kEntries[] = {
    {kMapHandler, 0, nullptr},
    {kMapHandler, WM_SIZE, callOnSize},
    {kMapHandler, WM_NCCALCSIZE, callOnNcCalcSize},
    {kMapHandler, kMsgBackgroundRequest, callOnGetBackground},
    {kMapEnd, 0, nullptr},
};

// Asks the parent for its background; the answer counts only when the parent says it filled it.
HGLOBAL askParent(HWND window, BackgroundRequest* request) {
    HWND parent = window ? GetParent(window) : nullptr;
    request->result = nullptr;
    if (!parent)
        return nullptr;
    LRESULT answer =
        SendMessageA(parent, kMsgBackgroundRequest, reinterpret_cast<WPARAM>(window), reinterpret_cast<LPARAM>(request));
    return answer ? request->result : nullptr;
}

}  // namespace

const MessageMap PictureWnd::messageMap = {&UserWnd::messageMap, kEntries};

PictureWnd::~PictureWnd() { FreeBackground(); }

const MessageMap* PictureWnd::GetMessageMap() const { return &messageMap; }

HCURSOR PictureWnd::ClassCursor() const { return LoadCursorA(nullptr, IDC_ARROW); }

HWND PictureWnd::Create(HWND parent, const RECT* rect, const char* title, DWORD style) {
    HWND window = UserWnd::Create(kUserWndClass, title, style | WS_CHILD | WS_CLIPCHILDREN, rect, GetModuleInstance(),
                                  parent, nullptr, nullptr);
    // A picture is laid over the skin controls its parent already holds, and a
    // new child goes below them.
    if (window)
        SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    dirty_ = 1;
    return window;
}

int PictureWnd::Draw(HDC dc, const PAINTSTRUCT*) {
    RECT client = {};
    GetClientRect(&client);
    if (background_) {
        OrloDibDisplay(dc, &client, background_, 0, 0, 0);
        return 1;
    }
    // Flags stay 0, so an answering PictureWnd hands over its own handle, not a copy, and it must
    // not be freed here. On return request.rect holds this client area in the answering window's
    // coordinates.
    BackgroundRequest request = {sizeof(BackgroundRequest), 0, nullptr, client};
    HGLOBAL picture = askParent(hwnd_, &request);
    DibView view(picture);
    if (!view)
        return 1;
    const RECT& part = request.rect;
    SetStretchBltMode(dc, COLORONCOLOR);
    // A bottom-up DIB counts source rows from the bottom, so the part's lower edge is turned over:
    // with a 600-row picture and a part from row 100 to 180, the source starts at 600 - 180 = 420.
    StretchDIBits(dc, 0, 0, client.right - client.left, client.bottom - client.top, part.left,
                  view.height - part.bottom, part.right - part.left, part.bottom - part.top, view.bits,
                  reinterpret_cast<const BITMAPINFO*>(view.header), DIB_RGB_COLORS, SRCCOPY);
    return 1;
}

LRESULT PictureWnd::DefProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    HWND parent = GetParent(hwnd);
    if (msg >= WM_MOUSEMOVE && msg <= WM_MBUTTONDBLCLK && parent) {
        RECT mine = {}, theirs = {};
        ::GetWindowRect(hwnd, &mine);
        ::GetWindowRect(parent, &theirs);
        // The point is moved by the distance between the two window corners, so for a child at
        // (40, 30) in a borderless parent the point (5, 6) arrives as (45, 36).
        int x = GET_X_LPARAM(lParam) + mine.left - theirs.left;
        int y = GET_Y_LPARAM(lParam) + mine.top - theirs.top;
        return SendMessageA(parent, msg, wParam, MAKELPARAM(x, y));
    }
    // The browser's private messages of a child reach its screen or view.
    if (msg >= kFrameMessageEnd && parent)
        return SendMessageA(parent, msg, wParam, lParam);
    if (msg >= kFrameMessageEnd)
        return 0;
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

int PictureWnd::OnSize(WPARAM, LPARAM) { return 1; }

int PictureWnd::OnNcCalcSize() {
    SetDirty(1);
    return 1;
}

// A relayed request keeps the first sender, because its rectangle is still in that window's
// coordinates and is mapped once, by the window that answers. With kBackgroundPart the requester
// gets a new DIB to free; otherwise it gets the handle this window goes on owning.
int PictureWnd::OnGetBackground(HWND sender, BackgroundRequest* request) {
    if (!background_) {
        HWND parent = GetParent(hwnd_);
        return parent ? static_cast<int>(SendMessageA(parent, kMsgBackgroundRequest, reinterpret_cast<WPARAM>(sender),
                                                      reinterpret_cast<LPARAM>(request)))
                      : 0;
    }
    if (!request || request->size != sizeof(BackgroundRequest))
        return 0;
    MapWindowPoints(sender, hwnd_, reinterpret_cast<POINT*>(&request->rect), 2);
    request->result = (request->flags & kBackgroundPart) ? GetBackgroundPart(&request->rect) : background_;
    return request->result ? 1 : 0;
}

HGLOBAL PictureWnd::SetBackground(HGLOBAL dib) {
    HGLOBAL old = background_;
    background_ = dib;
    // Set directly, since SetDirty(0) would be ignored while the window is hidden.
    dirty_ = 0;
    Invalidate(nullptr, 0);
    return old;
}

int PictureWnd::OnMoved(const RECT*, int) { return 1; }

void PictureWnd::SetDirty(int flag) {
    if (!flag && !(IsAlive() && IsWindowVisible(hwnd_)))
        return;
    dirty_ = flag;
    if (flag)
        FreeBackground();
}

void PictureWnd::FreeBackground() {
    if (background_)
        GlobalFree(background_);
    background_ = nullptr;
}

// The conditional applies to the whole test: a hidden window answers 0 unless force is set, even
// when its flag is 1.
int PictureWnd::IsDirty(int force) const { return (IsAlive() && IsWindowVisible(hwnd_)) || force ? dirty_ : 0; }

int PictureWnd::MoveTo(const RECT* rect, int repaint) {
    if (!IsAlive() || !rect)
        return 0;
    int moved = MoveWindowIfChanged(hwnd_, rect, repaint);
    if (moved)
        SetDirty(1);
    // Called even when nothing moved, and after SetDirty, so an override finds the old background
    // already freed when moved is 1.
    OnMoved(rect, moved);
    return moved;
}

HGLOBAL PictureWnd::GetBackgroundPart(const RECT* rect) {
    if (!rect)
        return nullptr;
    if (background_)
        return CropDibClipped(background_, rect);
    BackgroundRequest request = {sizeof(BackgroundRequest), kBackgroundPart, nullptr, *rect};
    return askParent(hwnd_, &request);
}

}  // namespace browser
