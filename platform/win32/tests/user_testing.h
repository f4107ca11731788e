// Helpers of the window-manager tests: a window class whose procedure records
// the messages it gets, and a way to pump the calling thread's queue.
#pragma once

#include "win32.h"
#include "win32/headless_input.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace usertest {

struct Logged {
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

// Messages of no interest to the order tests.
inline bool noise(UINT msg) {
    switch (msg) {
    case WM_NCHITTEST:
    case WM_SETCURSOR:
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
    case WM_GETICON:
    case WM_NCPAINT:
    case WM_ERASEBKGND:
    case WM_PAINT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: return true;
    default: return false;
    }
}

class Recorder {
public:
    static Recorder& instance() {
        static Recorder r;
        return r;
    }
    void add(const Logged& l) {
        std::lock_guard<std::mutex> g(mutex_);
        log_.push_back(l);
    }
    std::vector<Logged> take() {
        std::lock_guard<std::mutex> g(mutex_);
        std::vector<Logged> out;
        out.swap(log_);
        return out;
    }
    void clear() { take(); }
    // Per-message hook tests can set (answer, handled).
    std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT&)> handler;

private:
    std::mutex mutex_;
    std::vector<Logged> log_;
};

inline LRESULT CALLBACK recordingProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    Recorder::instance().add({hwnd, msg, wp, lp});
    LRESULT r = 0;
    if (Recorder::instance().handler && Recorder::instance().handler(hwnd, msg, wp, lp, r))
        return r;
    return DefWindowProcA(hwnd, msg, wp, lp);
}

inline const char* kRecClass = "RecorderWnd";

// Destroys a top-level window of the recorder class (children go with it).
inline BOOL CALLBACK destroyLeftRecorder(HWND hwnd, LPARAM) {
    char name[64] = {};
    if (GetClassNameA(hwnd, name, sizeof name) > 0 && lstrcmpiA(name, kRecClass) == 0)
        DestroyWindow(hwnd);
    return TRUE;
}

// Registers the recorder class with this case's style, brush and extra bytes.
// When cases share one process, an earlier case may have left the class
// registered, windows open or a hook and messages in the recorder: the first
// registration of each case clears those, so the case starts as it would in a
// process of its own. A second registration in the same case fails as before.
inline ATOM registerRecorder(UINT style = CS_DBLCLKS, HBRUSH brush = nullptr, int wndExtra = 0) {
    static const ::testing::TestInfo* lastCase = nullptr;
    const ::testing::TestInfo* now = ::testing::UnitTest::GetInstance()->current_test_info();
    if (now != lastCase) {
        lastCase = now;
        EnumThreadWindows(GetCurrentThreadId(), destroyLeftRecorder, 0);
        UnregisterClassA(kRecClass, nullptr);
        Recorder::instance().handler = nullptr;
        Recorder::instance().clear();
    }
    WNDCLASSA wc{};
    wc.style = style;
    wc.lpfnWndProc = recordingProc;
    wc.cbWndExtra = wndExtra;
    wc.hbrBackground = brush;
    wc.lpszClassName = kRecClass;
    return RegisterClassA(&wc);
}

// Stands the layer's clock still for one scope and lets it run again after,
// so that the cases which follow in the same process wait in real time.
struct StillClock {
    StillClock() { lh::win32::useVirtualClock(true); }
    ~StillClock() { lh::win32::useVirtualClock(false); }
    StillClock(const StillClock&) = delete;
    StillClock& operator=(const StillClock&) = delete;
};

// The message numbers of a log, without noise, optionally for one window.
inline std::vector<UINT> messages(const std::vector<Logged>& log, HWND only = nullptr) {
    std::vector<UINT> out;
    for (auto& l : log)
        if (!noise(l.msg) && (!only || l.hwnd == only))
            out.push_back(l.msg);
    return out;
}

// Dispatches everything queued for this thread, WM_PAINT included, until nothing is left.
inline void pump() {
    MSG m;
    for (int guard = 0; guard < 10000 && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE); ++guard) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

}  // namespace usertest
