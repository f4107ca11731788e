// The host program's main window as the module test fixtures stand it up: a
// 1024 x 768 headless screen, a visible 1000 x 700 top-level window whose
// messages go to the host objects' window-message object, a director on it,
// and the host objects registered.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "director/IDirector.h"
#include "host/HostObjects.h"
#include "win32.h"
#include "win32/headless.h"

namespace host_test {

// The window-message object the main window hands its messages to; null
// before a start and after StopHostMain.
inline HostWndMsgObj*& HostMainWndMsg() {
    static HostWndMsgObj* wndMsg = nullptr;
    return wndMsg;
}

inline LRESULT CALLBACK HostMainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto host = [](HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); };
    if (HostWndMsgObj* wndMsg = HostMainWndMsg())
        return wndMsg->Dispatch(hwnd, message, wParam, lParam, host);
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Starts the main window of class `className`, the director and the host
// objects; a fatal test failure when the window cannot be made.
inline void StartHostMain(const char* className, HWND& main, std::unique_ptr<IDirector>& director,
                          HostObjects& host) {
    lh::win32::headless::setScreenSize(1024, 768);
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA wc = {};
    wc.lpfnWndProc = HostMainProc;
    wc.hInstance = instance;
    wc.lpszClassName = className;
    RegisterClassA(&wc);
    main = CreateWindowExA(0, className, "Lumenharbor", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 1000, 700,
                           nullptr, nullptr, instance, nullptr);
    ASSERT_NE(main, nullptr);
    director = std::make_unique<IDirector>(main, instance);
    host = RegisterHostObjects();
    HostMainWndMsg() = host.wndMsg;
}

// Destroys the main window; its messages go nowhere from now on.
inline void StopHostMain(HWND& main) {
    if (main)
        DestroyWindow(main);
    main = nullptr;
    HostMainWndMsg() = nullptr;
}

// Dispatches the waiting messages (at most 10000, so a message that posts
// itself again cannot hold a test).
inline void PumpMessages() {
    MSG msg;
    for (int i = 0; i < 10000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

}  // namespace host_test
