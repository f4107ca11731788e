// What an on-screen display asks of top-level windows: a window manager's own
// moves, resizes and focus changes, carried out on the window's thread; and
// the least size of a window, which the display passes on to the window manager.
#include "presenter.h"
#include "window_p.h"

#include <mutex>

namespace lh::win32 {

namespace {

bool onScreen() { return std::string(chooseDisplay(nullptr)) != "headless"; }

void place(HWND hwnd, RECT r) {
    if (IsIconic(hwnd) || !IsWindowVisible(hwnd))
        return;
    RECT now{};
    GetWindowRect(hwnd, &now);
    bool sameSize = now.right - now.left == r.right - r.left && now.bottom - now.top == r.bottom - r.top;
    if (sameSize && now.left == r.left && now.top == r.top)
        return;
    // Resized by the window manager, the window is no longer maximised: the new
    // rectangle becomes the one it restores to.
    if (!sameSize && IsZoomed(hwnd))
        SetWindowLongA(hwnd, GWL_STYLE, GetWindowLongA(hwnd, GWL_STYLE) & ~WS_MAXIMIZE);
    SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER | (sameSize ? SWP_NOSIZE : 0));
}

}  // namespace

bool displayRequest(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    static const UINT request = RegisterWindowMessageA(kDisplayRequestMessage);
    if (msg != request)
        return false;
    result = 0;
    switch (wParam) {
    case kDisplayPlace: place(hwnd, unpackDisplayRect(lParam)); break;
    case kDisplayActivate:
        if (GetActiveWindow() != hwnd && IsWindowVisible(hwnd) && IsWindowEnabled(hwnd))
            activateWindow(hwnd, WA_ACTIVE);
        break;
    case kDisplayDeactivate:
        if (GetActiveWindow() == hwnd)
            activateWindow(nullptr, WA_ACTIVE);
        break;
    default: break;
    }
    return true;
}

void noteMinTrackSize(HWND hwnd) {
    auto w = windowOf(hwnd);
    if (!w || w->parent != wm().desktop.get() || !onScreen())
        return;
    MINMAXINFO mmi{};
    mmi.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
    mmi.ptMaxTrackSize = POINT{GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
    sendTo(w, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    auto lock = lockWm();
    w->minTrack = SIZE{mmi.ptMinTrackSize.x, mmi.ptMinTrackSize.y};
}

namespace {

struct CaptureListeners {
    std::mutex mutex;
    CaptureListener listener = nullptr;
    void* context = nullptr;
};

CaptureListeners& captureListeners() {
    static auto* l = new CaptureListeners;
    return *l;
}

}  // namespace

HWND captureWindow() {
    auto lock = lockWm();
    return wm().capture;
}

void setCaptureListener(CaptureListener l, void* context) {
    std::lock_guard g(captureListeners().mutex);
    captureListeners().listener = l;
    captureListeners().context = context;
}

void captureChanged() {
    std::lock_guard g(captureListeners().mutex);
    if (captureListeners().listener)
        captureListeners().listener(captureListeners().context);
}

SIZE windowMinTrackSize(HWND hwnd) {
    auto lock = lockWm();
    auto w = windowOf(hwnd);
    return w ? w->minTrack : SIZE{0, 0};
}

}  // namespace lh::win32
