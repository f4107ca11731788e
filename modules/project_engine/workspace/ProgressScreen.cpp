/*
 * Keeps a small progress popup alive while the calling code is busy. Opening creates and centres
 * it, each new percent fills just the stretch of bar gained since the last one, and pumping
 * handles waiting paint and mouse messages so that the popup redraws and its Cancel button
 * responds. The stored percent ties these together: it is where the next stretch starts and how
 * much is refilled after a repaint.
 */
#include "project_engine/ProgressScreen.h"

#include "support/ModuleShell.h"
#include "support/SkinTables.h"

#include <algorithm>

namespace {

constexpr int kDialogRegionRow = 14;
constexpr COLORREF kBarColour = RGB(51, 82, 117);

}  // namespace

// For a bar from 10 to 210, going from 25 to 50 percent gives a span from 60 to 110. Percents are
// clamped to 0..100, and a span that would run backwards becomes empty.
RECT ProgressSpan(const RECT& bar, int from, int to) {
    const int w = bar.right - bar.left;
    RECT span = bar;
    span.left = bar.left + w * std::clamp(from, 0, 100) / 100;
    span.right = bar.left + w * std::clamp(to, 0, 100) / 100;
    if (span.right < span.left)
        span.right = span.left;
    return span;
}

SkinProgressWnd::SkinProgressWnd(const char* name) : SkinScreen(name) {}

SkinProgressWnd::~SkinProgressWnd() { CloseWindow(); }

HWND SkinProgressWnd::Open(HWND over) {
    // Opening twice gives back the window already there, with its percent untouched.
    if (IsAlive())
        return window_;
    RECT area{};
    if (over)
        ::GetWindowRect(over, &area);
    window_ = TrlCreateScreen(GetModuleLayoutPath(), over, WS_POPUP | WS_VISIBLE, name_, area.left, area.top, 1);
    if (!window_)
        return nullptr;
    parent_ = over;
    RECT c{};
    ::GetClientRect(window_, &c);
    width_ = c.right;
    height_ = c.bottom;
    // Centred over the window it waits for.
    if (over)
        SetWindowPos(window_, HWND_TOP, (area.left + area.right - c.right) / 2, (area.top + area.bottom - c.bottom) / 2,
                     0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
    SIZE size{c.right, c.bottom};
    if (HRGN region = TheSkinRegionTable().CreateRegion(kDialogRegionRow, &size))
        SetWindowRgn(window_, region, TRUE);
    char text[MAX_PATH] = "";
    if (HWND cancel = TrlFindControl(window_, "Cancel"))
        if (ResLibrary::LoadString(kStringCancel, text, MAX_PATH) > 0)
            SetWindowTextA(cancel, text);
    if (HWND title = TrlFindControl(window_, "Text"))
        if (ResLibrary::LoadString(kStringPleaseWait, text, MAX_PATH) > 0)
            SetWindowTextA(title, text);
    // The skin may name the bar's place either way; the second name is tried when the first is not
    // found.
    if (!TrlGetControlRect(window_, "ProgressBar", &bar_))
        TrlGetControlRect(window_, "Progress", &bar_);
    percent_ = 0;
    cancelled_ = 0;
    // The window is painted at once, since the caller's work may keep ordinary messages waiting.
    UpdateWindow(window_);
    SetFocus(window_);
    return window_;
}

void SkinProgressWnd::paintBar(const RECT& span) {
    if (!IsAlive() || span.right <= span.left)
        return;
    HDC dc = GetDC(window_);
    HBRUSH brush = CreateSolidBrush(kBarColour);
    FillRect(dc, &span, brush);
    DeleteObject(brush);
    ReleaseDC(window_, dc);
}

void SkinProgressWnd::SetPercent(int percent) {
    // A percent out of range is ignored, not clamped, so the bar keeps its state.
    if (percent < 0 || percent > 100)
        return;
    // A lower percent gives an empty span: nothing is painted, but the stored value still drops.
    lastSpan_ = ProgressSpan(bar_, percent_, percent);
    paintBar(lastSpan_);
    percent_ = percent;
}

void SkinProgressWnd::Pump() {
    if (!IsAlive())
        return;
    // While some window holds the capture, mouse input goes there and the Cancel button would not
    // get it.
    if (GetCapture())
        ReleaseCapture();
    MSG msg;
    while (PeekMessageA(&msg, window_, WM_PAINT, WM_PAINT, PM_REMOVE))
        DispatchMessageA(&msg);
    // Mouse messages of the window and its buttons (WM_MOUSEMOVE .. WM_MBUTTONDBLCLK).
    for (HWND w : {window_, TrlFindControl(window_, "Cancel")})
        while (w && PeekMessageA(&msg, w, WM_MOUSEFIRST, WM_MBUTTONDBLCLK, PM_REMOVE)) {
            // Only the popup and its Cancel button get their mouse messages here; those of other
            // windows stay queued, so a click elsewhere does not start new work in the middle of
            // the task.
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    // The whole bar again after a repaint.
    paintBar(ProgressSpan(bar_, 0, percent_));
}

int SkinProgressWnd::OnNotify(HWND, UINT code, const char* name, LPARAM) {
    if (code == 273 && name && (lstrcmpA(name, "Cancel") == 0 || lstrcmpA(name, "Close") == 0))
        Cancel();
    return 1;
}

void SkinProgressWnd::CloseWindow() {
    // A window already gone is not closed again, so the destructor may follow an explicit close.
    if (IsAlive())
        TrlCloseScreen(name_);
    window_ = nullptr;
}
