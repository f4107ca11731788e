// The clipboard: ownership of the data, opening rules, formats, the viewer
// chain, and the link to a display's session clipboard (with a stand-in display).
#include "clipboard_p.h"
#include "win32.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace lh::win32;

namespace {

struct Msg {
    HWND window;
    UINT msg;
    WPARAM w;
    LPARAM l;
};
std::mutex g_mutex;
std::vector<Msg> g_msgs;
HWND g_nextViewer[8];
HWND g_viewers[8];

LRESULT CALLBACK clipProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_DRAWCLIPBOARD || msg == WM_CHANGECBCHAIN || msg == WM_DESTROYCLIPBOARD) {
        {
            std::lock_guard lock(g_mutex);
            g_msgs.push_back({h, msg, w, l});
        }
        // A viewer passes the notices on to the next one, as viewers must.
        for (int i = 0; i < 8; ++i)
            if (g_viewers[i] == h) {
                if (msg == WM_CHANGECBCHAIN && reinterpret_cast<HWND>(w) == g_nextViewer[i])
                    g_nextViewer[i] = reinterpret_cast<HWND>(l);
                else if (g_nextViewer[i] && msg != WM_DESTROYCLIPBOARD)
                    SendMessageA(g_nextViewer[i], msg, w, l);
            }
        return 0;
    }
    return DefWindowProcA(h, msg, w, l);
}

std::vector<Msg> take() {
    std::lock_guard lock(g_mutex);
    std::vector<Msg> out;
    out.swap(g_msgs);
    return out;
}

HGLOBAL textBlock(const std::string& s) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, s.size() + 1);
    std::memcpy(GlobalLock(h), s.c_str(), s.size() + 1);
    GlobalUnlock(h);
    return h;
}

std::string textOf(HANDLE h) {
    const char* p = static_cast<const char*>(GlobalLock(h));
    std::string s = p ? std::string(p, strnlen(p, GlobalSize(h))) : std::string();
    GlobalUnlock(h);
    return s;
}

struct ClipboardTest : ::testing::Test {
    HWND a = nullptr, b = nullptr;
    void SetUp() override {
        WNDCLASSA wc{};
        wc.lpfnWndProc = clipProc;
        wc.lpszClassName = "ClipWatcher";
        RegisterClassA(&wc);
        a = CreateWindowExA(0, "ClipWatcher", "a", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
        b = CreateWindowExA(0, "ClipWatcher", "b", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
        take();
    }
    void TearDown() override {
        DestroyWindow(a);
        DestroyWindow(b);
    }
    static void put(HWND owner, UINT format, HGLOBAL h) {
        ASSERT_TRUE(OpenClipboard(owner));
        ASSERT_TRUE(EmptyClipboard());
        ASSERT_EQ(SetClipboardData(format, h), h);
        ASSERT_TRUE(CloseClipboard());
    }
};

TEST_F(ClipboardTest, DataBelongsToTheClipboardUntilEmptied) {
    HGLOBAL text = textBlock("caf\xC3\xA9 au lait");
    put(a, CF_TEXT, text);
    EXPECT_EQ(GetClipboardOwner(), a);
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));

    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_EQ(textOf(GetClipboardData(CF_TEXT)), "caf\xC3\xA9 au lait");
    EXPECT_EQ(GetClipboardData(CF_DIB), nullptr);
    UINT dibFormat = RegisterClipboardFormatA("Lumen Mask");
    HGLOBAL mask = textBlock("mask");
    EXPECT_EQ(SetClipboardData(dibFormat, mask), mask);  // added without emptying
    EXPECT_EQ(EnumClipboardFormats(0), static_cast<UINT>(CF_TEXT));
    EXPECT_EQ(EnumClipboardFormats(CF_TEXT), dibFormat);
    EXPECT_EQ(EnumClipboardFormats(dibFormat), 0u);
    EXPECT_EQ(CountClipboardFormats(), 2);
    // Emptying frees the blocks and tells the old owner.
    EXPECT_TRUE(EmptyClipboard());
    EXPECT_EQ(GlobalSize(text), 0u);
    EXPECT_EQ(GlobalSize(mask), 0u);
    EXPECT_EQ(GetClipboardOwner(), nullptr);
    EXPECT_TRUE(CloseClipboard());
    auto msgs = take();
    ASSERT_FALSE(msgs.empty());
    EXPECT_EQ(msgs[0].window, a);
    EXPECT_EQ(msgs[0].msg, static_cast<UINT>(WM_DESTROYCLIPBOARD));
}

TEST_F(ClipboardTest, OneOpenerAtATimeAndNothingWithoutOpening) {
    EXPECT_EQ(SetClipboardData(CF_TEXT, textBlock("x")), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLIPBOARD_NOT_OPEN));
    EXPECT_FALSE(EmptyClipboard());
    EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
    EXPECT_FALSE(CloseClipboard());

    ASSERT_TRUE(OpenClipboard(a));
    EXPECT_EQ(GetOpenClipboardWindow(), a);
    BOOL otherOpened = TRUE;
    std::thread([&] { otherOpened = OpenClipboard(b); }).join();
    EXPECT_FALSE(otherOpened);
    EXPECT_EQ(SetClipboardData(CF_TEXT, nullptr), nullptr);  // no rendering on request
    EXPECT_TRUE(CloseClipboard());
    std::thread([&] {
        otherOpened = OpenClipboard(b);
        CloseClipboard();
    }).join();
    EXPECT_TRUE(otherOpened);
}

TEST_F(ClipboardTest, RegisteredFormatsByName) {
    UINT f = RegisterClipboardFormatA("Lumenharbor Path");
    EXPECT_GE(f, 0xC000u);
    EXPECT_EQ(RegisterClipboardFormatA("LUMENHARBOR path"), f);
    EXPECT_NE(RegisterClipboardFormatA("Another"), f);
    EXPECT_EQ(RegisterClipboardFormatA(""), 0u);
    char name[8];
    EXPECT_EQ(GetClipboardFormatNameA(f, name, sizeof name), 7);
    EXPECT_STREQ(name, "Lumenha");
    EXPECT_EQ(GetClipboardFormatNameA(CF_TEXT, name, sizeof name), 0);
}

TEST_F(ClipboardTest, ViewerChainGetsChangesAndLeavesCleanly) {
    g_viewers[0] = a;
    g_viewers[1] = b;
    EXPECT_EQ(SetClipboardViewer(a), nullptr);
    g_nextViewer[0] = nullptr;
    HWND next = SetClipboardViewer(b);
    EXPECT_EQ(next, a);
    g_nextViewer[1] = next;
    EXPECT_EQ(GetClipboardViewer(), b);
    auto joined = take();
    // Each on joining (b learns its next window only from the answer, after the message).
    ASSERT_EQ(joined.size(), 2u);
    EXPECT_EQ(joined[0].window, a);
    EXPECT_EQ(joined[1].window, b);

    put(nullptr, CF_TEXT, textBlock("changed"));
    auto changed = take();
    ASSERT_EQ(changed.size(), 2u);
    EXPECT_EQ(changed[0].window, b);
    EXPECT_EQ(changed[0].msg, static_cast<UINT>(WM_DRAWCLIPBOARD));
    EXPECT_EQ(changed[1].window, a);

    // a leaves: the head (b) is told and drops it from its link.
    EXPECT_TRUE(ChangeClipboardChain(a, nullptr));
    auto left = take();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].window, b);
    EXPECT_EQ(left[0].msg, static_cast<UINT>(WM_CHANGECBCHAIN));
    EXPECT_EQ(reinterpret_cast<HWND>(left[0].w), a);
    EXPECT_EQ(g_nextViewer[1], nullptr);
    put(nullptr, CF_TEXT, textBlock("again"));
    EXPECT_EQ(take().size(), 1u);

    // The head leaves: nobody needs telling.
    EXPECT_TRUE(ChangeClipboardChain(b, nullptr));
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(GetClipboardViewer(), nullptr);
    g_viewers[0] = g_viewers[1] = nullptr;
}

TEST_F(ClipboardTest, EditControlsCopyAndPasteThroughTheClipboard) {
    HWND from = CreateWindowExA(0, "Edit", "copy me", WS_CHILD | WS_VISIBLE, 0, 0, 40, 20, a, nullptr, nullptr, nullptr);
    HWND to = CreateWindowExA(0, "Edit", "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 0, 20, 40, 20, a, nullptr, nullptr, nullptr);
    ASSERT_TRUE(from && to);
    SendMessageA(from, EM_SETSEL, 0, 4);
    SendMessageA(from, WM_COPY, 0, 0);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_EQ(textOf(GetClipboardData(CF_TEXT)), "copy");
    CloseClipboard();
    put(nullptr, CF_TEXT, textBlock("pasted"));
    SendMessageA(to, WM_PASTE, 0, 0);
    char buf[32] = {};
    GetWindowTextA(to, buf, sizeof buf);
    EXPECT_STREQ(buf, "pasted");
}

// A display whose session clipboard an outside program owns.
struct FakeDisplay : ClipboardBackend {
    bool outside = true;
    std::string text = "from outside";
    int fetches = 0, changes = 0;
    bool outsideOwner(std::vector<UINT>& formats) override {
        if (outside)
            formats = {CF_TEXT, CF_HDROP};
        return outside;
    }
    std::vector<uint8_t> fetch(UINT format) override {
        ++fetches;
        if (format != CF_TEXT)
            return {};
        return std::vector<uint8_t>(text.c_str(), text.c_str() + text.size() + 1);
    }
    void layerChanged() override {
        ++changes;
        outside = false;
    }
};

TEST_F(ClipboardTest, OutsideContentIsFetchedOnceAndOwnContentServed) {
    FakeDisplay display;
    setClipboardBackend(&display);
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_HDROP));
    ASSERT_TRUE(OpenClipboard(a));
    EXPECT_EQ(GetClipboardOwner(), nullptr);
    EXPECT_EQ(textOf(GetClipboardData(CF_TEXT)), "from outside");
    EXPECT_EQ(textOf(GetClipboardData(CF_TEXT)), "from outside");
    EXPECT_EQ(display.fetches, 1);
    EXPECT_EQ(GetClipboardData(CF_HDROP), nullptr);  // offered, but could not be had
    EXPECT_TRUE(clipboardSnapshotFormats().empty());
    EXPECT_TRUE(CloseClipboard());

    put(a, CF_TEXT, textBlock("ours"));
    EXPECT_EQ(display.changes, 1);
    EXPECT_EQ(clipboardSnapshotFormats(), std::vector<UINT>{CF_TEXT});
    auto bytes = clipboardSnapshot(CF_TEXT);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data())), "ours");
    setClipboardBackend(nullptr);
}

// A second outside program that takes the clipboard with the same formats
// brings its own data: what was fetched from the first is not served again.
TEST_F(ClipboardTest, ANewOutsideOwnerWithTheSameFormatsIsFetchedAnew) {
    FakeDisplay display;
    setClipboardBackend(&display);
    ASSERT_TRUE(OpenClipboard(a));
    EXPECT_EQ(textOf(GetClipboardData(CF_TEXT)), "from outside");
    EXPECT_TRUE(CloseClipboard());
    ASSERT_TRUE(OpenClipboard(a));
    EXPECT_EQ(textOf(GetClipboardData(CF_TEXT)), "from outside");
    EXPECT_TRUE(CloseClipboard());
    EXPECT_EQ(display.fetches, 1);  // the same owner: kept

    display.text = "from another";
    clipboardChangedOutside();
    ASSERT_TRUE(OpenClipboard(a));
    EXPECT_EQ(textOf(GetClipboardData(CF_TEXT)), "from another");
    EXPECT_TRUE(CloseClipboard());
    EXPECT_EQ(display.fetches, 2);
    setClipboardBackend(nullptr);
}

// Private formats (0x200..0x2FF) stay in the process: setting only them keeps
// the session's content and tells the display nothing; shared formats and an
// empty-and-close behave as before.
TEST_F(ClipboardTest, PrivateFormatsLeaveTheSharedContentAlone) {
    FakeDisplay display;
    setClipboardBackend(&display);
    put(a, 0x2FF, textBlock("Z:\\books\\Trip.prj"));
    EXPECT_EQ(display.changes, 0);
    EXPECT_TRUE(clipboardSnapshotFormats().empty());
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    ASSERT_TRUE(OpenClipboard(a));
    EXPECT_EQ(textOf(GetClipboardData(0x2FF)), "Z:\\books\\Trip.prj");
    EXPECT_EQ(textOf(GetClipboardData(CF_TEXT)), "from outside");
    EXPECT_TRUE(CloseClipboard());

    // While an empty over that content is pending, it reads as gone.
    ASSERT_TRUE(OpenClipboard(a));
    ASSERT_TRUE(EmptyClipboard());
    EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
    EXPECT_EQ(CountClipboardFormats(), 0);
    EXPECT_TRUE(CloseClipboard());
    // An empty with nothing set lets it go, as before.
    EXPECT_EQ(display.changes, 1);
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));

    // The process's own content is freed by any empty, as on Windows.
    HGLOBAL ours = textBlock("ours");
    put(a, CF_TEXT, ours);
    EXPECT_EQ(display.changes, 2);
    put(a, 0x200, textBlock("private"));
    EXPECT_EQ(GlobalSize(ours), 0u);
    EXPECT_TRUE(clipboardSnapshotFormats().empty());
    EXPECT_EQ(display.changes, 3);
    // 0x300 is an ordinary format again.
    put(a, 0x300, textBlock("shared"));
    EXPECT_EQ(clipboardSnapshotFormats(), std::vector<UINT>{0x300});
    setClipboardBackend(nullptr);
}

}  // namespace
