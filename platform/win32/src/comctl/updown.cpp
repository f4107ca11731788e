// The up-down control "msctls_updown32": two arrow buttons that step a
// position within a range, optionally shown in a buddy window's text.
//
// A press on an arrow steps once at once and again while held (a timer). The
// up (or, with UDS_HORZ, right) arrow moves towards the range's maximum, even
// when the maximum is below the minimum. Each step asks the parent first with
// UDN_DELTAPOS (a non-zero answer cancels it), then sends WM_VSCROLL (WM_HSCROLL
// with UDS_HORZ) with SB_THUMBPOSITION; the release sends SB_ENDSCROLL. With
// UDS_SETBUDDYINT the position is read from the buddy's text before a step and
// written back after it.
#include "updown_p.h"
#include "window_p.h"
#include "win32/updown.h"
#include "win32/gdi.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

namespace lh::win32 {

namespace {

constexpr int kStateOffset = 0;
constexpr int kUpDownExtra = 8;
constexpr UINT_PTR kRepeatTimer = 1;
constexpr UINT kFirstRepeatMs = 400;
constexpr UINT kRepeatMs = 80;

struct UpDownState {
    int low = 100;  // Windows' default range runs from 100 down to 0
    int high = 0;
    int pos = 0;
    int base = 10;
    HWND buddy = nullptr;
    UDACCEL accel{0, 1};
    int pressed = 0;  // +1 the up arrow held, -1 the down arrow, 0 none
};

UpDownState* stateOf(HWND hwnd) { return reinterpret_cast<UpDownState*>(GetWindowLongPtrA(hwnd, kStateOffset)); }
DWORD styleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)); }

int clampToRange(const UpDownState& u, long long v) {
    long long lo = std::min(u.low, u.high), hi = std::max(u.low, u.high);
    return static_cast<int>(std::clamp(v, lo, hi));
}

std::string formatPos(HWND hwnd, const UpDownState& u, int v) {
    char buf[40];
    if (u.base == 16) {
        snprintf(buf, sizeof buf, "0x%04X", static_cast<unsigned>(v));
        return buf;
    }
    std::string digits = std::to_string(v < 0 ? -static_cast<long long>(v) : static_cast<long long>(v));
    if (!(styleOf(hwnd) & UDS_NOTHOUSANDS))
        for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3)
            digits.insert(static_cast<std::size_t>(i), ",");
    return (v < 0 ? "-" : "") + digits;
}

// The buddy's text as a position: signed decimal (thousands separators allowed) or
// hexadecimal in base 16. False when it is not a number.
bool parseBuddy(const UpDownState& u, int& out) {
    char buf[64] = {};
    GetWindowTextA(u.buddy, buf, sizeof buf);
    std::string t;
    for (const char* p = buf; *p; ++p)
        if (*p != ',' && *p != ' ')
            t += *p;
    if (t.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(t.c_str(), &end, u.base == 16 ? 16 : 10);
    if (errno || *end || v < INT_MIN || v > INT_MAX)
        return false;
    out = static_cast<int>(v);
    return true;
}

bool buddyInt(HWND hwnd, const UpDownState& u) { return u.buddy && (styleOf(hwnd) & UDS_SETBUDDYINT); }

// The position, taken from the buddy first when it shows a number.
int currentPos(HWND hwnd, UpDownState& u, bool* error = nullptr) {
    int v = 0;
    bool ok = true;
    if (buddyInt(hwnd, u)) {
        ok = parseBuddy(u, v);
        if (ok)
            u.pos = clampToRange(u, v);
    }
    if (error)
        *error = !ok;
    return u.pos;
}

void showPos(HWND hwnd, UpDownState& u) {
    if (buddyInt(hwnd, u))
        SetWindowTextA(u.buddy, formatPos(hwnd, u, u.pos).c_str());
}

void placeOnBuddy(HWND hwnd, UpDownState& u) {
    DWORD style = styleOf(hwnd);
    if (!u.buddy || !(style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT)))
        return;
    HWND parent = GetParent(hwnd);
    RECT br;
    GetWindowRect(u.buddy, &br);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&br), 2);
    // An aligned control is as wide as a scroll bar's arrow and as tall as its buddy;
    // the buddy gives up that width.
    int w = std::min<int>(GetSystemMetrics(SM_CXVSCROLL), std::max<int>(0, br.right - br.left - 1));
    int h = br.bottom - br.top;
    if (style & UDS_ALIGNRIGHT) {
        SetWindowPos(u.buddy, nullptr, br.left, br.top, br.right - br.left - w, h, SWP_NOZORDER | SWP_NOACTIVATE);
        SetWindowPos(hwnd, nullptr, br.right - w, br.top, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
    } else {
        SetWindowPos(u.buddy, nullptr, br.left + w, br.top, br.right - br.left - w, h, SWP_NOZORDER | SWP_NOACTIVATE);
        SetWindowPos(hwnd, nullptr, br.left, br.top, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

HWND setBuddy(HWND hwnd, UpDownState& u, HWND buddy) {
    HWND old = u.buddy;
    u.buddy = buddy && IsWindow(buddy) ? buddy : nullptr;
    placeOnBuddy(hwnd, u);
    return old;
}

void sendScroll(HWND hwnd, const UpDownState& u, WORD code) {
    if (HWND parent = GetParent(hwnd))
        SendMessageA(parent, (styleOf(hwnd) & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL,
                     MAKEWPARAM(code, static_cast<WORD>(u.pos)), reinterpret_cast<LPARAM>(hwnd));
}

// One step of `direction` (+1 towards the maximum, -1 towards the minimum).
void step(HWND hwnd, UpDownState& u, int direction) {
    int pos = currentPos(hwnd, u);
    int sign = u.high >= u.low ? 1 : -1;
    int delta = direction * sign * static_cast<int>(std::max<UINT>(1, u.accel.nInc));
    if (HWND parent = GetParent(hwnd)) {
        NMUPDOWN nm{};
        nm.hdr.hwndFrom = hwnd;
        nm.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(hwnd));
        nm.hdr.code = UDN_DELTAPOS;
        nm.iPos = pos;
        nm.iDelta = delta;
        if (SendMessageA(parent, WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm)))
            return;
        delta = nm.iDelta;
    }
    long long next = static_cast<long long>(pos) + delta;
    long long lo = std::min(u.low, u.high), hi = std::max(u.low, u.high);
    if (next < lo || next > hi)
        next = (styleOf(hwnd) & UDS_WRAP) ? (next < lo ? hi : lo) : std::clamp(next, lo, hi);
    if (next == pos)
        return;
    u.pos = static_cast<int>(next);
    showPos(hwnd, u);
    sendScroll(hwnd, u, SB_THUMBPOSITION);
}

// +1 for a point on the up (right) arrow, -1 on the down (left) arrow.
int arrowAt(HWND hwnd, LPARAM lp) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    int x = static_cast<short>(LOWORD(lp)), y = static_cast<short>(HIWORD(lp));
    if (styleOf(hwnd) & UDS_HORZ)
        return x >= (rc.left + rc.right) / 2 ? 1 : -1;
    return y < (rc.top + rc.bottom) / 2 ? 1 : -1;
}

void drawTriangle(HDC dc, const RECT& r, int direction, bool horizontal, bool enabled) {
    int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    int size = std::max(1, std::min<int>((r.right - r.left) / 4, (r.bottom - r.top) / 3));
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    HGDIOBJ old = SelectObject(dc, pen);
    for (int i = 0; i < size; ++i) {
        // Row i of the triangle from its wide base towards the tip.
        int tip = direction > 0 ? -1 : 1;
        if (horizontal) {
            int x = cx + tip * (size / 2) - tip * i;
            MoveToEx(dc, x, cy - (size - 1 - i), nullptr);
            LineTo(dc, x, cy + (size - i));
        } else {
            int y = cy - tip * (size / 2) + tip * i;
            MoveToEx(dc, cx - (size - 1 - i), y, nullptr);
            LineTo(dc, cx + (size - i), y);
        }
    }
    SelectObject(dc, old);
    DeleteObject(pen);
}

void paint(HWND hwnd, const UpDownState& u, HDC dc) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    bool horizontal = (styleOf(hwnd) & UDS_HORZ) != 0;
    bool enabled = IsWindowEnabled(hwnd) != 0;
    RECT up = rc, down = rc;
    if (horizontal) {
        down.right = up.left = (rc.left + rc.right) / 2;
    } else {
        up.bottom = down.top = (rc.top + rc.bottom) / 2;
    }
    for (int direction : {1, -1}) {
        RECT r = direction > 0 ? up : down;
        FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
        RECT e = r;
        DrawEdge(dc, &e, u.pressed == direction ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
        drawTriangle(dc, r, direction, horizontal, enabled);
    }
}

void release(HWND hwnd, UpDownState& u) {
    if (!u.pressed)
        return;
    u.pressed = 0;
    KillTimer(hwnd, kRepeatTimer);
    InvalidateRect(hwnd, nullptr, TRUE);
    sendScroll(hwnd, u, SB_ENDSCROLL);
}

LRESULT CALLBACK upDownProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    UpDownState* up = stateOf(hwnd);
    if (!up) {
        if (msg == WM_NCCREATE)
            SetWindowLongPtrA(hwnd, kStateOffset, reinterpret_cast<LONG_PTR>(new UpDownState));
        return DefWindowProcA(hwnd, msg, wp, lp);
    }
    UpDownState& u = *up;
    switch (msg) {
    case WM_NCDESTROY:
        SetWindowLongPtrA(hwnd, kStateOffset, 0);
        delete up;
        return DefWindowProcA(hwnd, msg, wp, lp);
    case WM_CREATE:
        // UDS_AUTOBUDDY takes the sibling before it in the z-order: the one created just
        // before it (a dialog template's previous control), as new children go to the bottom.
        if (styleOf(hwnd) & UDS_AUTOBUDDY)
            setBuddy(hwnd, u, GetWindow(hwnd, GW_HWNDPREV));
        return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        if (HDC dc = BeginPaint(hwnd, &ps))
            paint(hwnd, u, dc);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (!IsWindowEnabled(hwnd))
            return 0;
        u.pressed = arrowAt(hwnd, lp);
        SetCapture(hwnd);
        InvalidateRect(hwnd, nullptr, TRUE);
        step(hwnd, u, u.pressed);
        SetTimer(hwnd, kRepeatTimer, kFirstRepeatMs, nullptr);
        return 0;
    case WM_TIMER:
        if (wp == kRepeatTimer && u.pressed) {
            SetTimer(hwnd, kRepeatTimer, kRepeatMs, nullptr);
            step(hwnd, u, u.pressed);
        }
        return 0;
    case WM_LBUTTONUP:
        if (GetCapture() == hwnd)
            ReleaseCapture();
        release(hwnd, u);
        return 0;
    case WM_CAPTURECHANGED: release(hwnd, u); return 0;
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case UDM_SETRANGE:
        u.high = static_cast<short>(LOWORD(lp));
        u.low = static_cast<short>(HIWORD(lp));
        return 0;
    case UDM_GETRANGE: return MAKELONG(static_cast<WORD>(u.high), static_cast<WORD>(u.low));
    case UDM_SETRANGE32:
        u.low = static_cast<int>(static_cast<INT_PTR>(wp));
        u.high = static_cast<int>(lp);
        return 0;
    case UDM_GETRANGE32:
        if (wp)
            *reinterpret_cast<int*>(wp) = u.low;
        if (lp)
            *reinterpret_cast<int*>(lp) = u.high;
        return 0;
    case UDM_SETPOS:
    case UDM_SETPOS32: {
        int old = currentPos(hwnd, u);
        u.pos = clampToRange(u, msg == UDM_SETPOS ? static_cast<short>(LOWORD(lp)) : static_cast<int>(lp));
        showPos(hwnd, u);
        return old;
    }
    case UDM_GETPOS: {
        bool error = false;
        int pos = currentPos(hwnd, u, &error);
        return MAKELONG(static_cast<WORD>(pos), error ? 1 : 0);
    }
    case UDM_GETPOS32: {
        bool error = false;
        int pos = currentPos(hwnd, u, &error);
        if (lp)
            *reinterpret_cast<BOOL*>(lp) = error ? TRUE : FALSE;
        return pos;
    }
    case UDM_SETBUDDY: return reinterpret_cast<LRESULT>(setBuddy(hwnd, u, reinterpret_cast<HWND>(wp)));
    case UDM_GETBUDDY: return reinterpret_cast<LRESULT>(u.buddy);
    case UDM_SETBASE: {
        if (wp != 10 && wp != 16)
            return 0;
        int old = u.base;
        u.base = static_cast<int>(wp);
        return old;
    }
    case UDM_GETBASE: return u.base;
    case UDM_SETACCEL:
        // Only the first entry's step is used: holding an arrow repeats at one rate.
        if (wp < 1 || !lp)
            return FALSE;
        u.accel = *reinterpret_cast<const UDACCEL*>(lp);
        return TRUE;
    case UDM_GETACCEL:
        if (wp >= 1 && lp)
            *reinterpret_cast<UDACCEL*>(lp) = u.accel;
        return 1;
    default: return DefWindowProcA(hwnd, msg, wp, lp);
    }
}

}  // namespace

void registerUpDownClass(WindowManager& m) {
    addBuiltinClass(m, UPDOWN_CLASSA, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, upDownProc, kUpDownExtra, nullptr);
}

}  // namespace lh::win32
