/*
 * Ties C++ objects to Win32 windows and routes window messages to their methods. Create passes the
 * object as the creation parameter, WindowProc stores it in the window's user data at WM_CREATE,
 * and later messages fetch it there, search the message maps from derived class to base, and end
 * in DefProc if nothing matched. Picture windows add an owned DIB and a layout flag, buffered
 * cells add an off-screen bitmap, and free functions turn recorded edge distances into child
 * rectangles. WM_NCDESTROY clears the handle, which is why calls such as PostMsg test IsAlive
 * first.
 */
#include "support/UserWnd.h"

#include "support/LibraryClasses.h"

#include "orlo/OrloDLL.h"

namespace {

HINSTANCE g_moduleInstance = nullptr;

// Map entries hold plain function pointers, so these adapters turn a table hit into a method call.
// The downcasts hold because each table is reached only through the map chain of the class it
// casts to.
LRESULT CallOnPaint(UserWnd* self, WPARAM w, LPARAM l) { return self->OnPaint(w, l); }
LRESULT CallOnSize(UserWnd* self, WPARAM w, LPARAM l) { return static_cast<PictureWnd*>(self)->OnSize(w, l); }
LRESULT CallOnEditCommand(UserWnd* self, WPARAM w, LPARAM l) {
    return static_cast<EditHostWnd*>(self)->OnEditCommand(w, l);
}

// Slot 0 is a placeholder: WindowProc starts at the second entry and stops at kMapEnd, so a
// handler put first would be skipped and a missing end mark would run past the array.
const MessageMapEntry kUserWndEntries[] = {
    {kMapHandler, 0, nullptr},
    {kMapHandler, WM_PAINT, CallOnPaint},
    {kMapEnd, 0, nullptr},
};
const MessageMapEntry kPictureWndEntries[] = {
    {kMapHandler, 0, nullptr},
    {kMapHandler, WM_SIZE, CallOnSize},
    {kMapEnd, 0, nullptr},
};
const MessageMapEntry kEditHostEntries[] = {
    {kMapHandler, 0, nullptr},
    {kMapHandler, WM_COMMAND, CallOnEditCommand},
    {kMapEnd, 0, nullptr},
};

}  // namespace

const MessageMap UserWnd::messageMap = {nullptr, kUserWndEntries};
const MessageMap PictureWnd::messageMap = {&UserWnd::messageMap, kPictureWndEntries};
const MessageMap EditHostWnd::messageMap = {&PictureWnd::messageMap, kEditHostEntries};

HINSTANCE GetModuleInstance() { return g_moduleInstance ? g_moduleInstance : GetModuleHandleA(nullptr); }
void SetModuleInstance(HINSTANCE instance) { g_moduleInstance = instance; }

// Lets the window procedure bind and unbind the handle.
struct UserWndAccess {
    static void Bind(UserWnd* w, HWND hwnd) { w->hwnd_ = hwnd; }
    static HWND Hwnd(UserWnd* w) { return w->hwnd_; }
};

LRESULT CALLBACK UserWnd::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    UserWnd* self = nullptr;
    if (msg == WM_CREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
        self = cs ? static_cast<UserWnd*>(cs->lpCreateParams) : nullptr;
        if (self) {
            // Binding here, before CreateWindowExA returns, lets handlers and OnCreate use hwnd_
            // at once.
            UserWndAccess::Bind(self, hwnd);
            SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        }
    } else if (msg == WM_INITDIALOG) {
        self = reinterpret_cast<UserWnd*>(lParam);
        if (self)
            SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    } else {
        self = reinterpret_cast<UserWnd*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    }
    if (!self)
        return DefWindowProcA(hwnd, msg, wParam, lParam);

    LRESULT result = 0;
    bool handled = false;
    // The break leaves only the inner loop, so handled has to stop the outer one too. The first
    // match wins, and a derived class hides its base's handler for the same message.
    for (const MessageMap* map = self->GetMessageMap(); map && !handled; map = map->base) {
        for (const MessageMapEntry* e = map->entries + 1; e->kind != kMapEnd; ++e) {
            if (e->message == msg && e->handler) {
                result = e->handler(self, wParam, lParam);
                handled = true;
                break;
            }
        }
    }
    if (!handled)
        result = self->DefProc(hwnd, msg, wParam, lParam);
    // The window is gone: the object must not be reached through it again,
    // and answers 0 from the operations that need a window.
    if (msg == WM_NCDESTROY) {
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
        if (UserWndAccess::Hwnd(self) == hwnd)
            UserWndAccess::Bind(self, nullptr);
    }
    return result;
}

int UserWnd::PostMsg(UINT msg, WPARAM wParam, LPARAM lParam) {
    return IsAlive() ? PostMessageA(hwnd_, msg, wParam, lParam) : 0;
}

LRESULT UserWnd::SendMsg(UINT msg, WPARAM wParam, LPARAM lParam) {
    return IsAlive() ? SendMessageA(hwnd_, msg, wParam, lParam) : 0;
}

// WM_CLOSE is sent, not posted, so its default handling destroys the window while the object still
// exists. Derived destructors have already run, so only UserWnd's own handlers take part.
UserWnd::~UserWnd() {
    if (IsAlive())
        SendMessageA(hwnd_, WM_CLOSE, 0, 0);
    hwnd_ = nullptr;
}

int UserWnd::OnPaint(WPARAM, LPARAM) {
    if (!IsAlive())
        return 0;
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(hwnd_, &ps);
    Draw(dc, &ps);
    EndPaint(hwnd_, &ps);
    return 0;
}

// FindWindowA sees only top-level windows, so for child windows the class is offered to
// RegisterLibraryClass again. Create ignores the result and lets CreateWindowExA decide.
int UserWnd::RegisterClass(const char* className, const char*, const RECT*, DWORD, HINSTANCE instance,
                           HBRUSH background) {
    if (FindWindowA(className, nullptr))
        return 1;
    WNDCLASSA wc{};
    wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = &UserWnd::WindowProc;
    wc.hInstance = instance;
    wc.hCursor = ClassCursor();
    wc.hbrBackground = background;
    wc.lpszClassName = className;
    return RegisterLibraryClass(wc) != 0;
}

int UserWnd::OnCreate() { return 1; }
int UserWnd::Draw(HDC, const PAINTSTRUCT*) { return 1; }

LRESULT UserWnd::DefProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

const MessageMap* UserWnd::GetMessageMap() const { return &messageMap; }

// The rectangle gives edges while CreateWindowExA wants a size: {10, 20, 110, 70} becomes 100 by
// 50 at (10, 20). OnCreate runs once WM_CREATE has bound hwnd_, and a 0 from it makes the result
// null.
HWND UserWnd::Create(const char* className, const char* windowName, DWORD style, const RECT* rect,
                     HINSTANCE instance, HWND parent, HMENU id, HBRUSH background) {
    RECT r = rect ? *rect : RECT{0, 0, 0, 0};
    RegisterClass(className, windowName, &r, style, instance, background);
    instance_ = instance;
    HWND hwnd = CreateWindowExA(0, className, windowName, style, r.left, r.top, r.right - r.left, r.bottom - r.top,
                                parent, id, instance, this);
    if (!hwnd)
        return nullptr;
    return OnCreate() ? hwnd : nullptr;
}

int UserWnd::Show(int cmd) { return IsAlive() ? ShowWindow(hwnd_, cmd) : 0; }

void UserWnd::Invalidate(const RECT* rect, int erase) {
    if (IsAlive())
        InvalidateRect(hwnd_, rect, erase);
}

int UserWnd::GetClientRect(RECT* out) { return IsAlive() && out && ::GetClientRect(hwnd_, out) ? 1 : 0; }
int UserWnd::GetWindowRect(RECT* out) { return IsAlive() && out && ::GetWindowRect(hwnd_, out) ? 1 : 0; }
int UserWnd::IsAlive() const { return hwnd_ && IsWindow(hwnd_) ? 1 : 0; }
HWND UserWnd::GetParentWindow() const { return IsAlive() ? GetParent(hwnd_) : nullptr; }

void UserWnd::SetCapture() {
    if (IsAlive() && GetCapture() != hwnd_)
        ::SetCapture(hwnd_);
}

void UserWnd::SetFocus() {
    if (IsAlive() && GetFocus() != hwnd_)
        ::SetFocus(hwnd_);
}

// ::ReleaseCapture drops the capture of whichever window of the thread holds it, hence the check
// that it is this one.
int UserWnd::ReleaseCapture() {
    if (!IsAlive() || GetCapture() != hwnd_)
        return 0;
    return ::ReleaseCapture() ? 1 : 0;
}

PictureWnd::~PictureWnd() {
    if (dib_)
        GlobalFree(dib_);
    dib_ = nullptr;
}

HCURSOR PictureWnd::ClassCursor() const { return LoadCursorA(nullptr, IDC_ARROW); }

const MessageMap* PictureWnd::GetMessageMap() const { return &messageMap; }

// With an image the whole client area is redrawn through a separate DC, which the paint DC's
// clipping does not limit. Without one only the invalid rectangle is blacked out.
int PictureWnd::Draw(HDC dc, const PAINTSTRUCT* ps) {
    if (dib_) {
        RECT client{};
        GetClientRect(&client);
        HDC own = GetDC(hwnd_);
        OrloDibDisplay(own, &client, dib_, 0, 0, 0);
        ReleaseDC(hwnd_, own);
    } else if (ps) {
        FillRect(dc, &ps->rcPaint, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    }
    return 1;
}

// Unhandled mouse messages go to the parent, with the point measured from the parent's window
// corner: x 5 in a picture at screen 120 inside a parent at 100 becomes 25. The range covers moves
// and the three buttons, but not the wheel.
LRESULT PictureWnd::DefProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg >= WM_MOUSEMOVE && msg <= WM_MBUTTONDBLCLK) {
        HWND parent = GetParent(hwnd);
        if (parent) {
            RECT mine{}, theirs{};
            ::GetWindowRect(hwnd, &mine);
            ::GetWindowRect(parent, &theirs);
            int x = GET_X_LPARAM(lParam) + mine.left - theirs.left;
            int y = GET_Y_LPARAM(lParam) + mine.top - theirs.top;
            return SendMessageA(parent, msg, wParam, MAKELPARAM(x, y));
        }
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

int PictureWnd::OnSize(WPARAM, LPARAM) { return 1; }

int PictureWnd::MoveTo(const RECT* rect, int repaint) {
    if (!IsAlive() || !rect)
        return 0;
    int moved = MoveWindowIfChanged(hwnd_, rect, repaint);
    if (moved)
        SetLayoutChanged(1);
    return moved;
}

// A nonzero value is always stored, but a reset to 0 is dropped while the window is hidden or
// gone, so a change made then stays pending.
void PictureWnd::SetLayoutChanged(int value) {
    if (value || (IsAlive() && IsWindowVisible(hwnd_)))
        layoutChanged_ = value;
}

HWND PictureWnd::Create(HWND parent, const RECT* rect, const char* windowName, int extraStyle) {
    HWND hwnd = UserWnd::Create(kUserWndClass, windowName,
                                WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | DWORD(extraStyle), rect,
                                GetModuleInstance(), parent, nullptr, nullptr);
    // A picture is laid over the skin controls its parent already holds, and a
    // new child goes below them.
    if (hwnd)
        SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    layoutChanged_ = 1;
    return hwnd;
}

// Takes ownership of the new block and hands the old one back for the caller to free. Passing the
// handle already held returns a block that is still in use.
HGLOBAL PictureWnd::SetImage(HGLOBAL dib) {
    HGLOBAL old = dib_;
    dib_ = dib;
    layoutChanged_ = 0;
    Invalidate(nullptr, 0);
    return old;
}

int PictureWnd::IsLayoutChanged(int force) const {
    return (IsAlive() && IsWindowVisible(hwnd_)) || force ? layoutChanged_ : 0;
}

const MessageMap* EditHostWnd::GetMessageMap() const { return &messageMap; }

LRESULT EditHostWnd::OnEditCommand(WPARAM wParam, LPARAM lParam) {
    HWND parent = GetParentWindow();
    return parent ? SendMessageA(parent, WM_COMMAND, wParam, lParam) : 0;
}

// The current place is measured from the parent's window corner before the comparison: a child at
// screen (120, 80) in a parent at (100, 50) counts as (20, 30).
int MoveWindowIfChanged(HWND child, const RECT* rect, int repaint) {
    if (!child || !rect)
        return 0;
    RECT now{}, parentRect{};
    ::GetWindowRect(child, &now);
    HWND parent = GetParent(child);
    if (parent)
        ::GetWindowRect(parent, &parentRect);
    OffsetRect(&now, -parentRect.left, -parentRect.top);
    if (EqualRect(&now, rect))
        return 0;
    MoveWindow(child, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, repaint);
    // Moving without repainting leaves the old picture behind; now still holds the former place,
    // so the parent redraws just that part.
    if (!repaint && parent)
        InvalidateRect(parent, &now, FALSE);
    return 1;
}

// Each edge is stored as its distance from the same edge of the reference. Child {10, 10, 60, 40}
// in {0, 0, 200, 100} gives offsets 10, 10, -140, -60 and size 50 by 30.
void CaptureLayout(LayoutOffsets* out, SIZE* size, const RECT* child, const RECT* reference) {
    if (!child || !reference)
        return;
    if (out)
        *out = {child->left - reference->left, child->top - reference->top, child->right - reference->right,
                child->bottom - reference->bottom};
    if (size)
        *size = {child->right - child->left, child->bottom - child->top};
}

// Bits 1 and 2 hold the left and right edges, 4 and 8 the top and bottom; both bits of a pair
// stretch, one keeps the recorded size. With offsets 10 and -140, width 50 and a parent from 0 to
// 300, flags 3 gives 10 to 160, 1 gives 10 to 60 and 2 gives 110 to 160.
int AnchorRect(RECT* out, const SIZE* size, const LayoutOffsets* offsets, const RECT* parent, unsigned flags) {
    if (!out || !size || !offsets || !parent)
        return 0;
    switch (flags & 3) {
    case 3:
        out->left = parent->left + offsets->left;
        out->right = parent->right + offsets->right;
        break;
    case 1:
        out->left = parent->left + offsets->left;
        out->right = out->left + size->cx;
        break;
    case 2:
        out->right = parent->right + offsets->right;
        out->left = out->right - size->cx;
        break;
    // With neither bit set the edges already in out stay, so the caller must have filled them.
    default:
        break;
    }
    switch (flags & 12) {
    case 12:
        out->top = parent->top + offsets->top;
        out->bottom = parent->bottom + offsets->bottom;
        break;
    case 4:
        out->top = parent->top + offsets->top;
        out->bottom = out->top + size->cy;
        break;
    case 8:
        out->bottom = parent->bottom + offsets->bottom;
        out->top = out->bottom - size->cy;
        break;
    default:
        break;
    }
    return 1;
}

// The old bitmap goes back first because GDI does not delete a bitmap selected into a DC. Capture
// is given up while the window still exists; the base destructor closes it afterwards.
BufferedCell::~BufferedCell() {
    if (memDC_) {
        SelectObject(memDC_, oldBitmap_);
        DeleteDC(memDC_);
    }
    if (memBitmap_)
        DeleteObject(memBitmap_);
    if (hwnd_ && GetCapture() == hwnd_)
        ReleaseCapture();
}

HWND BufferedCell::CreateCell(HWND parent, const RECT* rect, int id) {
    HWND hwnd = UserWnd::Create(kUserWndClass, "", WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, rect,
                                GetModuleInstance(), parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                nullptr);
    SetLayoutChanged(1);
    return hwnd;
}

int BufferedCell::OnCreate() {
    RECT client{};
    GetClientRect(&client);
    HDC screen = GetDC(hwnd_);
    memDC_ = CreateCompatibleDC(screen);
    // Made from the window's DC because a fresh memory DC holds a monochrome bitmap and would
    // yield another. The minimum of 1 avoids the monochrome bitmap that a zero size gives.
    memBitmap_ = CreateCompatibleBitmap(screen, client.right > 1 ? client.right : 1, client.bottom > 1 ? client.bottom : 1);
    ReleaseDC(hwnd_, screen);
    oldBitmap_ = SelectObject(memDC_, memBitmap_);
    renderNeeded_ = 1;
    return 1;
}

// Render fills the memory bitmap only when flagged; later paints just copy the invalid rectangle
// from it, at the same coordinates.
int BufferedCell::Draw(HDC dc, const PAINTSTRUCT* ps) {
    if (renderNeeded_) {
        Render();
        renderNeeded_ = 0;
    }
    if (ps && memDC_) {
        const RECT& r = ps->rcPaint;
        BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, memDC_, r.left, r.top, SRCCOPY);
    }
    return 1;
}
