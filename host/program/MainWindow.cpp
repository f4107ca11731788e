#include "MainWindow.h"
#include "ProductIcon.h"

#include "director/IDirector.h"
#include "commons/SharedObjectIds.h"
#include "director/SharedObj.h"
#include "host/HostWndMsgObj.h"

#include <algorithm>
#include <cstdint>

namespace host {

namespace {

// Object 17's message for the main window's least size (width, height).
constexpr unsigned int kMinSizeOfWindow = 3;

HostWndMsgObj* g_messages = nullptr;
std::function<void()> g_firstPaint;
bool g_painted = false;
// The control that had the focus when the main window was last deactivated.
HWND g_lastFocus = nullptr;

void paint(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT client;
    GetClientRect(hwnd, &client);
    RECT strip{0, 0, client.right, kCaptionHeight};
    HBRUSH brush = CreateSolidBrush(kCaptionColour);
    FillRect(dc, &strip, brush);
    DeleteObject(brush);
    HFONT font = CreateFontA(-13, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, kCaptionTextColour);
    RECT text{8, 0, client.right - 8, kCaptionHeight};
    DrawTextA(dc, kProductTitle, -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    SelectObject(dc, old);
    DeleteObject(font);
    EndPaint(hwnd, &ps);
}

// The focus comes back to the control that had it, as a dialog's does, rather
// than to the main window itself. A control of this window that holds the
// focus already (the click that activated the window gave it) keeps it.
LRESULT giveFocusBack(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    HWND focus = GetFocus();
    if (LOWORD(wParam) == WA_INACTIVE) {
        if (focus && IsChild(hwnd, focus))
            g_lastFocus = focus;
        return 0;
    }
    if (HIWORD(wParam) || (focus && IsChild(hwnd, focus)))
        return 0;
    if (g_lastFocus && IsWindow(g_lastFocus) && IsChild(hwnd, g_lastFocus) && IsWindowVisible(g_lastFocus) &&
        IsWindowEnabled(g_lastFocus)) {
        SetFocus(g_lastFocus);
        return 0;
    }
    return DefWindowProcA(hwnd, WM_ACTIVATE, wParam, lParam);
}

LRESULT handle(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_ACTIVATE: return giveFocusBack(hwnd, wParam, lParam);
    case WM_NCHITTEST: {
        // The window has no frame of its own: what the bars leave of it is its caption.
        LRESULT hit = DefWindowProcA(hwnd, msg, wParam, lParam);
        return hit == HTCLIENT ? HTCAPTION : hit;
    }
    case WM_PAINT:
        paint(hwnd);
        if (!g_painted) {
            g_painted = true;
            if (g_firstPaint)
                g_firstPaint();
        }
        return 0;
    case WM_GETMINMAXINFO: {
        // The least size is what the shared objects compute for the modules and bars (object 17, message 3).
        auto* mmi = reinterpret_cast<MINMAXINFO*>(lParam);
        int32_t least[2] = {0, 0};
        if (mmi && g_IDirector && g_IDirector->GetMainWnd() == hwnd &&
            InterfaceOBJ(SOBJID_MINSIZE, kMinSizeOfWindow, 0, reinterpret_cast<long>(least), 0) !=
                IFR_NOTHANDLED &&
            least[0] > 0 && least[1] > 0)
            mmi->ptMinTrackSize = POINT{least[0], least[1]};
        return 0;
    }
    case WM_SIZE:
        if (g_IDirector && g_IDirector->GetMainWnd() == hwnd)
            g_IDirector->SetWorkWndBnd(nullptr);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

LRESULT CALLBACK mainWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The object goes with the director; after that the window answers alone.
    if (g_messages && g_IDirector)
        return g_messages->Dispatch(hwnd, msg, wParam, lParam, handle);
    return handle(hwnd, msg, wParam, lParam);
}

}  // namespace

HWND createMainWindow(HINSTANCE instance) {
    WNDCLASSA wc{};
    bool registered = GetClassInfoA(instance, kMainWindowClass, &wc) != 0;
    wc = WNDCLASSA{};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = mainWindowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    // The window manager shows it in the task bar and the window switcher.
    wc.hIcon = registered ? nullptr : createProductIcon(48);
    wc.hbrBackground = registered ? nullptr : CreateSolidBrush(kBackgroundColour);
    wc.lpszClassName = kMainWindowClass;
    if (!registered && !RegisterClassA(&wc))
        return nullptr;
    int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    int w = std::min(kDefaultWidth, sw), h = std::min(kDefaultHeight, sh);
    return CreateWindowExA(WS_EX_APPWINDOW, kMainWindowClass, kProductTitle,
                           WS_POPUP | WS_CLIPCHILDREN | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, (sw - w) / 2,
                           (sh - h) / 2, w, h, nullptr, nullptr, instance, nullptr);
}

void paintEmptyWorkArea(HWND workWnd) {
    // The work window's class has no brush: without one, pixels of the main
    // window's old bars and margins stay where a grown work area now lies.
    static HBRUSH brush = CreateSolidBrush(kWorkAreaColour);
    if (workWnd && !GetClassLongPtrA(workWnd, GCLP_HBRBACKGROUND))
        SetClassLongPtrA(workWnd, GCLP_HBRBACKGROUND, reinterpret_cast<LONG_PTR>(brush));
}

namespace {

// The mini browser tells the modules of its auto-hide switch (2099) through
// the work window; they hear the host's window messages only, so the work
// window hands it on to them.
constexpr UINT kAutoHideSwitch = 2099;
WNDPROC g_workProc = nullptr;

LRESULT workDefault(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return g_workProc ? CallWindowProcA(g_workProc, hwnd, msg, wParam, lParam)
                      : DefWindowProcA(hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK workWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == kAutoHideSwitch && g_messages && g_IDirector)
        return g_messages->Dispatch(hwnd, msg, wParam, lParam, workDefault);
    return workDefault(hwnd, msg, wParam, lParam);
}

}  // namespace

void passWorkNotices(HWND workWnd) {
    // Once per window; every work window shares the class's procedure.
    if (!workWnd || GetWindowLongPtrA(workWnd, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&workWindowProc))
        return;
    g_workProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(workWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&workWindowProc)));
}

void setMessageObject(HostWndMsgObj* object) { g_messages = object; }

void onFirstPaint(std::function<void()> done) { g_firstPaint = std::move(done); }

}  // namespace host
