// The main window with its director's work area, on the headless display:
// however it grows, it shows what a window made at that size shows.
#include "MainWindow.h"

#include "commons/SharedObjectIds.h"
#include "director/IDirector.h"
#include "host/HostWndMsgObj.h"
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

namespace host {

namespace {

// Records the messages each pass delivers, with the window they came to.
class PassListener : public SharedObj {
public:
    std::vector<std::string> heard;
    HWND from = nullptr;

protected:
    long GetRegID() override { return 0; }
    long InterfaceSelf(unsigned int message, unsigned int subCode, long pass, long l) override {
        auto* record = reinterpret_cast<MSG*>(l);
        if (message == IFM_WNDMSG && subCode == WNDMSG_DELIVER && record) {
            heard.push_back(std::to_string(pass) + ":" + std::to_string(record->message) + ":" +
                            std::to_string(record->wParam));
            from = record->hwnd;
        }
        return 0;
    }
};

}  // namespace

// The mini browser sends its auto-hide switch to the work window; the modules
// hear it among the host's window messages, both passes. Other messages of
// the work window stay its own.
TEST(HostMainWindow, TheWorkWindowHandsTheAutoHideSwitchToTheHostsMessageSubscribers) {
    Started s;
    ASSERT_NE(s.main, nullptr);
    HostWndMsgObj messages;
    PassListener listener;
    messages.Interface(IFM_WNDMSG, WNDMSG_SUBSCRIBE, reinterpret_cast<long>(&listener), 0);
    setMessageObject(&messages);
    HWND work = s.director->GetWorkWnd();
    passWorkNotices(work);
    passWorkNotices(work);  // a second call changes nothing
    SendMessageA(work, 2099, 1, 0);
    SendMessageA(work, WM_USER + 77, 1, 0);
    EXPECT_EQ(listener.heard, (std::vector<std::string>{"1:2099:1", "2:2099:1"}));
    EXPECT_EQ(listener.from, work);
    // The work window still answers as before.
    RECT r{};
    EXPECT_TRUE(GetClientRect(work, &r));
    EXPECT_GT(r.right, 0);
    setMessageObject(nullptr);
    messages.Interface(IFM_WNDMSG, WNDMSG_UNSUBSCRIBE, reinterpret_cast<long>(&listener), 0);
}

}  // namespace host

namespace host {

namespace {

// Two controls in the main window, and a window of ours that can take the activation from it.
struct Focused : Started {
    HWND first = nullptr, second = nullptr, other = nullptr;
    Focused() {
        first = CreateWindowExA(0, "Edit", "", WS_CHILD | WS_VISIBLE, 20, 60, 120, 24, main, nullptr, nullptr, nullptr);
        second = CreateWindowExA(0, "Edit", "", WS_CHILD | WS_VISIBLE, 20, 100, 120, 24, main, nullptr, nullptr, nullptr);
        other = CreateWindowExA(0, "Static", "", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
        SetFocus(second);
        drain();
    }
    ~Focused() { DestroyWindow(other); }
};

}  // namespace

// Activated again however it lost the activation, the window hands the focus
// to the control that had it, not to itself.
TEST(HostMainWindow, ActivatedAgainTheWindowGivesTheFocusBackToItsControl) {
    struct Case {
        const char* how;
        void (*away)(const Focused&);
        void (*back)(const Focused&);
    };
    const Case cases[] = {
        {"another window activated",
         [](const Focused& f) { SetActiveWindow(f.other); },
         [](const Focused& f) { SetActiveWindow(f.main); }},
        {"minimised and restored",
         [](const Focused& f) { ShowWindow(f.main, SW_MINIMIZE); },
         [](const Focused& f) { ShowWindow(f.main, SW_RESTORE); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        Focused f;
        ASSERT_TRUE(f.main && f.second && f.other);
        ASSERT_EQ(GetFocus(), f.second);
        c.away(f);
        drain();
        EXPECT_NE(GetActiveWindow(), f.main);
        EXPECT_NE(GetFocus(), f.second);
        c.back(f);
        drain();
        EXPECT_EQ(GetActiveWindow(), f.main);
        EXPECT_EQ(GetFocus(), f.second);
    }
}

// A control focused while the window is inactive (as a click does) keeps the
// focus through the activation that comes with it.
TEST(HostMainWindow, TheClickThatActivatesTheWindowKeepsTheFocusOnTheClickedControl) {
    Focused f;
    ASSERT_TRUE(f.main && f.first && f.second && f.other);
    SetActiveWindow(f.other);
    drain();
    ASSERT_NE(GetActiveWindow(), f.main);
    SetFocus(f.first);
    drain();
    EXPECT_EQ(GetActiveWindow(), f.main);
    EXPECT_EQ(GetFocus(), f.first);
}

}  // namespace host
