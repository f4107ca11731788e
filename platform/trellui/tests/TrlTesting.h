// Helpers of the library's tests: the test skin, message pumping, pixels of
// the headless screen and an event table that records what reaches it.
#pragma once

#include "trellui/Trellui.h"
#include "trellui/TrelluiDriver.h"

#include "win32.h"
#include "win32/headless.h"
#include "win32/headless_input.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace trltest {

namespace hl = lh::win32::headless;

inline const std::string kLayout = std::string(TRL_TEST_SKIN_DIR) + "/udf_Test.ui";
inline const std::string kImages = std::string(TRL_TEST_SKIN_DIR) + "/img_Test.ui";

inline void pump() {
    MSG m;
    for (int i = 0; i < 10000 && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE); ++i) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

inline uint32_t rgb(int r, int g, int b) { return uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16); }

// One notice as a handler or the host window saw it.
struct Seen {
    std::string screen, control;
    UINT code;
    WPARAM w;
    LPARAM l;
    std::string name;  // wParam read as a name where the code carries one
};

inline std::vector<Seen>& seen() {
    static std::vector<Seen> s;
    return s;
}

// Builds an event table whose rows record each notice; the handler of row i
// is the i-th of a fixed set of functions, so each row knows who it is.
class Table {
public:
    void add(const char* screen, const char* control, UINT code, int answer = 1) {
        TrlEventRow r{};
        std::strncpy(r.screen, screen, sizeof r.screen - 1);
        std::strncpy(r.control, control, sizeof r.control - 1);
        r.code = code;
        r.handler = handlerFor(int(rows_.size()));
        rows_.push_back(r);
        answers()[rows_.size() - 1] = answer;
    }
    const TrlEventRow* data() const { return rows_.data(); }
    int size() const { return int(rows_.size()); }
    static Table*& current() {
        static Table* t = nullptr;
        return t;
    }
    const TrlEventRow& row(int i) const { return rows_[i]; }

private:
    static int* answers() {
        static int a[64];
        return a;
    }
    template <int I>
    static int handler(WPARAM w, LPARAM l) {
        const TrlEventRow& r = current()->row(I);
        Seen s{r.screen, r.control, r.code, w, l, {}};
        bool named = r.code != TRLN_DIALOG && r.code != TRLN_LBUTTONUP;
        if (named && w)
            s.name = reinterpret_cast<const char*>(w);
        seen().push_back(s);
        return answers()[I];
    }
    template <int... I>
    static TrlNotifyHandler pick(int i, std::integer_sequence<int, I...>) {
        static const TrlNotifyHandler all[] = {&handler<I>...};
        return all[i];
    }
    static TrlNotifyHandler handlerFor(int i) { return pick(i, std::make_integer_sequence<int, 64>{}); }
    std::vector<TrlEventRow> rows_;
};

inline int countOf(UINT code, const char* control = nullptr) {
    int n = 0;
    for (auto& s : seen())
        n += s.code == code && (!control || s.control == control);
    return n;
}

inline const Seen* last(UINT code) {
    for (auto it = seen().rbegin(); it != seen().rend(); ++it)
        if (it->code == code)
            return &*it;
    return nullptr;
}

// Screen coordinates of a point of a control.
inline POINT at(HWND w, int x, int y) {
    POINT p{x, y};
    ClientToScreen(w, &p);
    return p;
}

inline COLORREF pixelOf(HWND w, int x, int y) {
    POINT p = at(w, x, y);
    return hl::screenPixel(p.x, p.y);
}

inline void clickOn(HWND w, int x, int y) {
    POINT p = at(w, x, y);
    hl::click(p.x, p.y);
    pump();
}

struct Fixture : ::testing::Test {
    Table table;
    void SetUp() override {
        lh::win32::useVirtualClock(true);
        hl::resetInputState();
        // The pointer rests in the screen's corner, where a fresh process has it,
        // not over the place of a control the case makes.
        hl::mouseMove(0, 0);
        pump();
        seen().clear();
        Table::current() = &table;
    }
    void TearDown() override {
        lh::trellui::resetForTests();
        Table::current() = nullptr;
    }
    bool load() { return TrlLoadSkin(table.data(), table.size(), kLayout.c_str(), kImages.c_str(), "") != 0; }
    HWND show(const char* name = "trl_all", int x = 100, int y = 100) {
        HWND s = TrlCreateScreen(kLayout.c_str(), nullptr, WS_POPUP | WS_VISIBLE, name, x, y, 1);
        pump();
        return s;
    }
};

}  // namespace trltest

namespace trltest {

// A plain window of the test that records the library's messages to it.
struct HostMessage {
    UINT msg;
    WPARAM w;
    LPARAM l;
    std::string name;  // wParam read as a name, for the codes that carry one (it lives only during the call)
};

inline std::vector<HostMessage>& hostLog() {
    static std::vector<HostMessage> log;
    return log;
}

inline LRESULT CALLBACK hostProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    // 273 is WM_COMMAND: a click notice carries a name, a menu's command a small id.
    bool named = (msg == TRLN_CLICKED && w > 0xFFFF) ||
                 (msg >= TRLN_CREATED && msg <= TRLN_RESIZED && msg != TRLN_LBUTTONUP);
    if ((msg >= 3000 && msg < 4000) || msg == WM_COMMAND)
        hostLog().push_back({msg, w, l, named && w ? reinterpret_cast<const char*>(w) : ""});
    return DefWindowProcA(h, msg, w, l);
}

inline HWND makeHost(int x = 0, int y = 0, int w = 600, int h = 500) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = hostProc;
    wc.lpszClassName = "TrlTestHost";
    RegisterClassA(&wc);
    hostLog().clear();
    HWND host = CreateWindowExA(0, "TrlTestHost", "host", WS_POPUP | WS_VISIBLE, x, y, w, h, nullptr, nullptr,
                                nullptr, nullptr);
    pump();
    return host;
}

inline std::vector<UINT> hostCodes() {
    std::vector<UINT> out;
    for (auto& m : hostLog()) out.push_back(m.msg);
    return out;
}

}  // namespace trltest
