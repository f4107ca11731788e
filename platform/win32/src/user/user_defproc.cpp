// DefWindowProcA: the default answers and actions of window messages.
#include "gdi_p.h"
#include "scrollbar_p.h"
#include "win32/dialog.h"
#include "win32/resources.h"
#include "window_p.h"

#include <algorithm>
#include <cstring>

namespace lh::win32 {

namespace {

// How far, in pixels, a corner's diagonal sizing zone reaches along the frame from each corner.
constexpr int kCornerZone = 16;

// Alt went down and nothing else since: its release asks for the menu. Input is per thread.
thread_local bool g_altAlone = false;

// A class background may be a colour index plus one in place of a real brush: a stored 6 means
// COLOR_WINDOW, which is 5. Real handles and null pass through unchanged.
HBRUSH classBrush(HBRUSH b) {
    auto v = reinterpret_cast<ULONG_PTR>(b);
    if (v >= 1 && v <= 31)
        return GetSysColorBrush(static_cast<int>(v - 1));
    return b;
}

// Takes a screen point and tests from the inside out: client area, scroll bars, frame, caption.
// The order matters, as the later tests assume the earlier areas are already ruled out.
LRESULT hitTest(const std::shared_ptr<Window>& w, POINT pt) {
    auto lock = lockWm();
    POINT o = screenOrigin(w.get());
    int x = pt.x - o.x, y = pt.y - o.y;
    if (x < 0 || y < 0 || x >= w->width() || y >= w->height())
        return HTNOWHERE;
    // Parts cut away by a window shape count as outside, even within the rectangle.
    if (w->shape && !w->shape->contains(x, y))
        return HTNOWHERE;
    const RECT& c = w->client;
    if (x >= c.left && x < c.right && y >= c.top && y < c.bottom)
        return HTCLIENT;
    // The bar's strip lies directly beyond the client edge, with the same width WM_NCCALCSIZE took
    // off for it; the two have to agree.
    if ((w->style & WS_VSCROLL) && x >= c.right && x < c.right + GetSystemMetrics(SM_CXVSCROLL) && y >= c.top &&
        y < c.bottom)
        return HTVSCROLL;
    if ((w->style & WS_HSCROLL) && y >= c.bottom && y < c.bottom + GetSystemMetrics(SM_CYHSCROLL) && x >= c.left &&
        x < c.right)
        return HTHSCROLL;
    // The client edge is left out so that the left inset is the width of the outer frame alone.
    // That inset serves for all four sides, because the top one also contains the caption.
    RECT in = nonClientInsets(w->style, w->exStyle & ~WS_EX_CLIENTEDGE);
    int b = in.left;
    bool inFrame = x < b || y < b || x >= w->width() - b || y >= w->height() - b;
    if (inFrame) {
        if (!(w->style & WS_THICKFRAME))
            return HTBORDER;
        // Corners reach along both edges: in a sizable window 200 wide with a 4-pixel frame, (10,
        // 2) and (2, 10) both give HTTOPLEFT, and on the top edge x from 184 gives HTTOPRIGHT.
        bool left = x < kCornerZone, right = x >= w->width() - kCornerZone;
        bool top = y < kCornerZone, bottom = y >= w->height() - kCornerZone;
        if (y < b)
            return left ? HTTOPLEFT : right ? HTTOPRIGHT : HTTOP;
        if (y >= w->height() - b)
            return left ? HTBOTTOMLEFT : right ? HTBOTTOMRIGHT : HTBOTTOM;
        if (x < b)
            return top ? HTTOPLEFT : bottom ? HTBOTTOMLEFT : HTLEFT;
        return top ? HTTOPRIGHT : bottom ? HTBOTTOMRIGHT : HTRIGHT;
    }
    // WS_CAPTION is made of two bits, one of them WS_BORDER, so the whole mask is compared; a
    // simple test would find a caption on a window that merely has a border.
    if ((w->style & WS_CAPTION) == WS_CAPTION && y < in.top)
        return HTCAPTION;
    // What remains includes the client edge and the square where two scroll bars meet.
    return HTBORDER;
}

// Copies the values it needs under the lock and draws after letting go of it. The colours follow
// the active window at the time of painting.
void paintFrame(const std::shared_ptr<Window>& w) {
    RECT in;
    int width, height;
    bool caption, active;
    {
        auto lock = lockWm();
        in = nonClientInsets(w->style, w->exStyle);
        width = w->width();
        height = w->height();
        caption = (w->style & WS_CAPTION) == WS_CAPTION;
        active = wm().active == w->hwnd;
    }
    if (in.left == 0 && in.top == 0)
        return;
    HDC dc = GetWindowDC(w->hwnd);
    if (!dc)
        return;
    HBRUSH frame = GetSysColorBrush(active ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER);
    // Top, bottom, left and right; they overlap at the corners, which is harmless as all use one
    // brush.
    RECT strips[4] = {{0, 0, width, in.top}, {0, height - in.bottom, width, height}, {0, 0, in.left, height},
                      {width - in.right, 0, width, height}};
    for (auto& r : strips)
        FillRect(dc, &r, frame);
    RECT outer{0, 0, width, height};
    FrameRect(dc, &outer, GetSysColorBrush(COLOR_WINDOWFRAME));
    if (caption) {
        int b = in.left;
        // The top inset covers frame and caption together, so with insets of 4 at the left and 22
        // at the top the bar runs from 4 to 22.
        RECT bar{b, b, width - b, in.top};
        FillRect(dc, &bar, GetSysColorBrush(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
        std::string text;
        {
            auto lock = lockWm();
            text = w->text;
        }
        if (!text.empty()) {
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
            RECT tr{bar.left + 4, bar.top, bar.right - 4, bar.bottom};
            // Titles are shown literally, so an ampersand isn't taken as an underline mark, and
            // one that is too long ends in an ellipsis.
            DrawTextA(dc, text.c_str(), -1, &tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
        }
    }
    ReleaseDC(w->hwnd, dc);
}

// The sizing arrows over a frame, the arrow over the rest of the non-client area.
LPCSTR borderCursor(int hit) {
    switch (hit) {
    case HTLEFT:
    case HTRIGHT: return IDC_SIZEWE;
    case HTTOP:
    case HTBOTTOM: return IDC_SIZENS;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT: return IDC_SIZENWSE;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT: return IDC_SIZENESW;
    default: return IDC_ARROW;
    }
}

// System keys arrive at the focused control, but closing and the menu concern the top-level window
// around it.
HWND topLevelHandle(const std::shared_ptr<Window>& w) {
    auto lock = lockWm();
    return topLevelOf(w.get())->hwnd;
}

HWND parentOfChild(const std::shared_ptr<Window>& w) {
    auto lock = lockWm();
    // The desktop has no parent of its own, so this yields null for a window directly on it. That
    // is where messages passed up from child to parent stop.
    if (w->isChild() && w->parent && w->parent->parent)
        return w->parent->hwnd;
    return nullptr;
}

}  // namespace

}  // namespace lh::win32

using namespace lh::win32;

extern "C" {

LRESULT WINAPI CallWindowProcA(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!proc)
        return 0;
    return proc(hwnd, msg, wParam, lParam);
}

LRESULT WINAPI DefWindowProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The shared pointer keeps the window object alive through the handler, even if a message sent
    // from here destroys the window. An unknown handle gets 0.
    auto w = windowOf(hwnd);
    if (!w)
        return 0;
    // The request's message number is registered at run time, so it can't be a case label and is
    // tested before the switch.
    if (LRESULT r = 0; displayRequest(hwnd, msg, wParam, lParam, r))
        return r;
    switch (msg) {
    case WM_NCCREATE: {
        auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
        // The name can also be a small resource number in a pointer's place; reading that as a
        // string would crash.
        if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) {
            auto lock = lockWm();
            w->text = cs->lpszName;
        }
        return TRUE;
    }
    case WM_NCCALCSIZE: {
        RECT in;
        DWORD style;
        {
            auto lock = lockWm();
            in = nonClientInsets(w->style, w->exStyle);
            style = w->style;
        }
        // A nonzero wParam means lParam points to the larger structure, whose first rectangle is
        // the one to change; otherwise it points to a bare rectangle. Either way the window
        // rectangle is turned into the client rectangle in place.
        RECT* r = wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0] : reinterpret_cast<RECT*>(lParam);
        if (r) {
            // The native scroll bars take their strips inside the frame.
            if (style & WS_VSCROLL)
                in.right += GetSystemMetrics(SM_CXVSCROLL);
            if (style & WS_HSCROLL)
                in.bottom += GetSystemMetrics(SM_CYHSCROLL);
            // With insets 4, 22, 4, 4 and a 16-pixel vertical bar, a window from (100, 100) to
            // (300, 250) gets a client area from (104, 122) to (280, 246). Left and top come first
            // because the limits below use them: a window too small for its frame gets an empty
            // client area, not a negative one.
            r->left += in.left;
            r->top += in.top;
            r->right = std::max(r->left, r->right - in.right);
            r->bottom = std::max(r->top, r->bottom - in.bottom);
        }
        return 0;
    }
    case WM_NCHITTEST: return hitTest(w, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    case WM_NCPAINT:
        paintFrame(w);
        paintNativeScrollBars(hwnd);
        return 0;
    case WM_NCLBUTTONDOWN:
        if (wParam == HTVSCROLL || wParam == HTHSCROLL)
            trackNativeScrollBar(hwnd, wParam == HTVSCROLL ? SB_VERT : SB_HORZ,
                                 POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    case WM_NCACTIVATE: {
        {
            auto lock = lockWm();
            // Nothing is drawn here: the frame is marked and the window's queue woken, and
            // paintFrame picks the new colours when WM_NCPAINT arrives.
            w->ncPaint = true;
            if (w->queue)
                w->queue->wake();
        }
        return TRUE;
    }
    case WM_ERASEBKGND: {
        HBRUSH b;
        {
            auto lock = lockWm();
            b = classBrush(w->cls->background);
        }
        // Returning 0 says the background was not erased, which is the normal outcome for a class
        // without a brush.
        if (!b || !wParam)
            return 0;
        RECT rc;
        GetClientRect(hwnd, &rc);
        FillRect(reinterpret_cast<HDC>(wParam), &rc, b);
        return 1;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // The empty pair marks the area as painted; without it the window would be sent WM_PAINT
        // again and again.
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_SETTEXT: {
        auto lock = lockWm();
        auto* text = reinterpret_cast<LPCSTR>(lParam);
        w->text = text ? text : "";
        // The text shows in the frame only with a full caption, so other windows need no frame
        // repaint.
        if ((w->style & WS_CAPTION) == WS_CAPTION) {
            w->ncPaint = true;
            if (w->queue)
                w->queue->wake();
        }
        return TRUE;
    }
    case WM_GETTEXT: {
        auto* buf = reinterpret_cast<LPSTR>(lParam);
        if (!buf || wParam == 0)
            return 0;
        auto lock = lockWm();
        // Leaves room for the terminator: "Settings" into a 5-byte buffer copies "Sett" and
        // returns 4. The zero-size check above also keeps this subtraction from wrapping round.
        std::size_t n = std::min<std::size_t>(w->text.size(), wParam - 1);
        std::memcpy(buf, w->text.data(), n);
        buf[n] = 0;
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: {
        auto lock = lockWm();
        return static_cast<LRESULT>(w->text.size());
    }
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_QUERYENDSESSION: return TRUE;
    case WM_WINDOWPOSCHANGED: {
        auto* wp = reinterpret_cast<WINDOWPOS*>(lParam);
        if (!wp)
            return 0;
        RECT cr;
        POINT org;
        DWORD style;
        {
            auto lock = lockWm();
            cr = w->client;
            // WM_MOVE reports the corner of the client area, not that of the window.
            org = POINT{w->rect.left + cr.left, w->rect.top + cr.top};
            style = w->style;
        }
        if (!(wp->flags & SWP_NOMOVE))
            sendTo(w, WM_MOVE, 0, MAKELPARAM(org.x, org.y));
        // WM_MOVE and WM_SIZE are sent from here, so a window that handles this message without
        // passing it on gets neither from this path. A frame change counts as a resize because it
        // can alter the client area while the outer size stays.
        if (!(wp->flags & SWP_NOSIZE) || (wp->flags & SWP_FRAMECHANGED)) {
            WPARAM kind = (style & WS_MINIMIZE) ? SIZE_MINIMIZED : (style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : SIZE_RESTORED;
            int cw = (style & WS_MINIMIZE) ? 0 : cr.right - cr.left;
            int ch = (style & WS_MINIMIZE) ? 0 : cr.bottom - cr.top;
            sendTo(w, WM_SIZE, kind, MAKELPARAM(cw, ch));
        }
        noteMinTrackSize(hwnd);
        return 0;
    }
    case WM_ACTIVATE:
        // A nonzero high word means the window is minimised, and then it doesn't take the focus.
        if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam))
            SetFocus(hwnd);
        return 0;
    case WM_MOUSEACTIVATE:
        if (HWND p = parentOfChild(w)) {
            // The parent is asked first and any nonzero answer stands. If its handler comes here
            // too, the question climbs until a window without such a parent gives MA_ACTIVATE.
            LRESULT r = SendMessageA(p, WM_MOUSEACTIVATE, wParam, lParam);
            if (r)
                return r;
        }
        return MA_ACTIVATE;
    case WM_SETCURSOR: {
        // The parent may set the cursor first; TRUE means it did, and the child's own choice is
        // skipped.
        if (HWND p = parentOfChild(w))
            if (SendMessageA(p, WM_SETCURSOR, wParam, lParam))
                return TRUE;
        // Hit codes can be negative, HTERROR among them, so the low word is read as signed.
        int hit = static_cast<short>(LOWORD(lParam));
        if (hit == HTERROR) {
            UINT m = HIWORD(lParam);
            if (m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN || m == WM_MBUTTONDOWN)
                MessageBeep(0);
            return FALSE;
        }
        if (hit == HTCLIENT) {
            HCURSOR c;
            {
                auto lock = lockWm();
                c = w->cls->cursor;
            }
            if (c) {
                SetCursor(c);
                return TRUE;
            }
            return FALSE;
        }
        // Codes above HTCLIENT are the non-client parts; HTNOWHERE and HTTRANSPARENT lie below it
        // and leave the cursor alone.
        if (hit > HTCLIENT) {
            SetCursor(LoadCursorA(nullptr, borderCursor(hit)));
            return TRUE;
        }
        return FALSE;
    }
    case WM_MOUSEWHEEL:
        // An unhandled wheel turn climbs from child to parent, so a scrolling window gets it even
        // with the pointer or focus on a control inside.
        if (HWND p = parentOfChild(w))
            return SendMessageA(p, msg, wParam, lParam);
        return 0;
    case WM_CONTEXTMENU:
        if (HWND p = parentOfChild(w))
            return SendMessageA(p, msg, wParam, lParam);
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits of a system command are reserved for the system and must be masked
        // off, so 0xF063 still matches SC_CLOSE, 0xF060.
        switch (wParam & 0xFFF0) {
        // Goes through WM_CLOSE, which the window can handle to ask first or refuse; DestroyWindow
        // would leave it no choice.
        case SC_CLOSE: return SendMessageA(hwnd, WM_CLOSE, 0, 0);
        case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); return 0;
        case SC_MAXIMIZE: ShowWindow(hwnd, SW_MAXIMIZE); return 0;
        case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); return 0;
        default: return 0;
        }
    case WM_NCLBUTTONDBLCLK:
        // The second press of a quick pair scrolls again like the first, so rapid clicks on a bar
        // aren't dropped.
        if (wParam == HTVSCROLL || wParam == HTHSCROLL)
            return SendMessageA(hwnd, WM_NCLBUTTONDOWN, wParam, lParam);
        if (wParam == HTCAPTION && (w->style & WS_MAXIMIZEBOX))
            return SendMessageA(hwnd, WM_SYSCOMMAND, IsZoomed(hwnd) ? SC_RESTORE : SC_MAXIMIZE, lParam);
        return 0;
    case WM_SYSKEYDOWN:
        if (wParam == VK_MENU) {
            g_altAlone = true;
            return 0;
        }
        g_altAlone = false;
        // This bit of lParam says Alt is held. The close is posted, so it runs after this key
        // message has returned.
        if (wParam == VK_F4 && (HIWORD(lParam) & 0x2000))
            PostMessageA(topLevelHandle(w), WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    case WM_KEYDOWN: g_altAlone = false; return 0;
    case WM_SYSKEYUP:
        // Pressing and releasing Alt alone opens the menu, while in Alt+F the second key has
        // cleared the flag and the release does nothing. F10 needs no flag.
        if ((wParam == VK_MENU && g_altAlone) || wParam == VK_F10) {
            g_altAlone = false;
            SendMessageA(topLevelHandle(w), WM_SYSCOMMAND, SC_KEYMENU, 0);
        }
        return 0;
    case WM_SYSCHAR:
        g_altAlone = false;
        // Alt with a character asks for the menu item with that letter, which travels in lParam.
        // Enter, Tab and Escape can't be such letters and are left out.
        if (wParam != VK_RETURN && wParam != VK_TAB && wParam != VK_ESCAPE)
            SendMessageA(topLevelHandle(w), WM_SYSCOMMAND, SC_KEYMENU, static_cast<LPARAM>(wParam));
        return 0;
    case WM_CANCELMODE:
        if (GetCapture() == hwnd)
            ReleaseCapture();
        return 0;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: {
        HDC dc = reinterpret_cast<HDC>(wParam);
        bool field = msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX;
        int bg = field ? COLOR_WINDOW : msg == WM_CTLCOLORSCROLLBAR ? COLOR_SCROLLBAR : COLOR_BTNFACE;
        if (dc) {
            // Text and background colours are set to match the returned brush, so text drawn
            // opaquely blends into the filled control. Edit and list boxes get the window colour,
            // scroll bars their own, and the rest the button face.
            SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
            SetBkColor(dc, GetSysColor(bg));
        }
        return reinterpret_cast<LRESULT>(GetSysColorBrush(bg));
    }
    default: return 0;
    }
}

}  // extern "C"
