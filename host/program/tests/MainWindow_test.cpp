// The main window with its director's work area, on the headless display:
// however it grows, it shows what a window made at that size shows.
#include "MainWindow.h"

#include "director/IDirector.h"
#include "window_p.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace host {

namespace {

void drain() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

// The main window and its director as the program sets them up, without modules.
struct Started {
    HWND main = nullptr;
    IDirector* director = nullptr;

    explicit Started(const RECT* size = nullptr) {
        main = createMainWindow(GetModuleHandleA(nullptr));
        if (!main)
            return;
        if (size)
            SetWindowPos(main, nullptr, size->left, size->top, size->right - size->left, size->bottom - size->top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
        director = new IDirector(main, GetModuleHandleA(nullptr));
        paintEmptyWorkArea(director->GetWorkWnd());
        RECT margins{0, kCaptionHeight, 0, 0};
        director->SetWorkWndBnd(&margins);
        ShowWindow(main, SW_SHOW);
        UpdateWindow(main);
        drain();
    }
    ~Started() {
        if (main)
            DestroyWindow(main);
        drain();
        delete director;
    }
    RECT rect() const {
        RECT r{};
        GetWindowRect(main, &r);
        return r;
    }
    std::vector<uint32_t> pixels() const {
        lh::win32::WindowDrawTarget t;
        if (!lh::win32::windowDrawTarget(main, true, t))
            return {};
        std::lock_guard<std::recursive_mutex> g(t.surface->lock);
        return t.surface->pixels;
    }
};

}  // namespace

TEST(HostMainWindow, AGrownWindowShowsWhatAWindowStartedAtThatSizeShows) {
    struct Case {
        const char* how;
        void (*change)(HWND);
    };
    const Case cases[] = {
        {"maximised", [](HWND w) { ShowWindow(w, SW_SHOWMAXIMIZED); }},
        {"maximised and restored", [](HWND w) {
             ShowWindow(w, SW_SHOWMAXIMIZED);
             drain();
             ShowWindow(w, SW_SHOWNORMAL);
         }},
        // As the sizing grip applies its frame.
        {"grown from the corner", [](HWND w) {
             RECT r;
             GetWindowRect(w, &r);
             SetWindowPos(w, nullptr, r.left, r.top, r.right - r.left + 180, r.bottom - r.top + 130,
                          SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS);
         }},
        {"shrunk", [](HWND w) {
             RECT r;
             GetWindowRect(w, &r);
             SetWindowPos(w, nullptr, r.left, r.top, 640, 480, SWP_NOZORDER | SWP_NOACTIVATE);
         }},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> grown;
        RECT at{};
        {
            Started s;
            ASSERT_TRUE(s.main);
            c.change(s.main);
            UpdateWindow(s.main);
            drain();
            at = s.rect();
            grown = s.pixels();
        }
        Started fresh(&at);
        ASSERT_TRUE(fresh.main);
        std::vector<uint32_t> want = fresh.pixels();
        ASSERT_EQ(grown.size(), want.size()) << c.how;
        int width = at.right - at.left;
        std::size_t differ = 0, first = 0;
        for (std::size_t i = 0; i < want.size(); ++i)
            if (grown[i] != want[i] && differ++ == 0)
                first = i;
        EXPECT_EQ(differ, 0u) << c.how << ": first at " << first % width << "," << first / width;
    }
}

}  // namespace host
