// Helpers of the window tests: a top-level host window that logs what reaches
// it, message pumping and screen pixels.
#pragma once

#include "win32.h"
#include "win32/headless.h"
#include "win32/headless_input.h"

#include <gtest/gtest.h>

#include <vector>

namespace wndtest {

namespace hl = lh::win32::headless;

inline void pump() {
    MSG m;
    for (int i = 0; i < 10000 && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE); ++i) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

struct Logged {
    UINT msg;
    WPARAM w;
    LPARAM l;
};

inline std::vector<Logged>& hostLog() {
    static std::vector<Logged> log;
    return log;
}

// What the host answers to a message (0 unless a test sets it).
inline LRESULT (*&hostAnswer())(HWND, UINT, WPARAM, LPARAM) {
    static LRESULT (*fn)(HWND, UINT, WPARAM, LPARAM) = nullptr;
    return fn;
}

inline LRESULT CALLBACK HostProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m >= WM_USER || m == WM_MOUSEMOVE || m == WM_LBUTTONDOWN || m == WM_LBUTTONUP || m == WM_COMMAND)
        hostLog().push_back({m, w, l});
    if (m >= WM_USER && hostAnswer())
        return hostAnswer()(h, m, w, l);
    return DefWindowProcA(h, m, w, l);
}

// A visible top-level window with no frame at (x, y).
inline HWND makeHost(int x, int y, int w, int h) {
    static bool registered = false;
    if (!registered) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = HostProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "WndTestHost";
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        RegisterClassA(&wc);
        registered = true;
    }
    HWND hwnd = CreateWindowExA(0, "WndTestHost", "", WS_POPUP | WS_VISIBLE, x, y, w, h, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    UpdateWindow(hwnd);
    pump();
    return hwnd;
}

inline POINT at(HWND w, int x, int y) {
    POINT p{x, y};
    ClientToScreen(w, &p);
    return p;
}

inline COLORREF pixelOf(HWND w, int x, int y) {
    POINT p = at(w, x, y);
    return hl::screenPixel(p.x, p.y);
}

struct WndFixture : ::testing::Test {
    void SetUp() override {
        hl::resetInputState();
        hostLog().clear();
        hostAnswer() = nullptr;
    }
};

}  // namespace wndtest
