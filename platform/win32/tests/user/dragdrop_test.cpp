// File drops: the accepting window under the point or its nearest accepting
// ancestor, the HDROP queries, paths that would be too long, DROPFILES blocks
// from outside and file URI lists.
#include "dragdrop_p.h"
#include "win32.h"
#include "win32/headless_input.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace lh::win32;

namespace {

// Simulated drops go through a small window tree, and what the target receives is read back with
// the shell's drag functions. headless::dropFiles returns the window chosen for the drop; pump()
// then lets dropProc store the handle and the receiving window in two globals, which the tests
// check before calling DragFinish. The last two tests need no window: they run the DROPFILES and
// URI list converters directly on bytes and strings.
HDROP g_drop = nullptr;
HWND g_dropWindow = nullptr;

// Keeps the HDROP instead of finishing it, so the test that pumped the message owns it and must
// call DragFinish.
LRESULT CALLBACK dropProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_DROPFILES) {
        g_drop = reinterpret_cast<HDROP>(w);
        g_dropWindow = h;
        return 0;
    }
    return DefWindowProcA(h, msg, w, l);
}

// WM_DROPFILES waits in the queue after a simulated drop, so the globals are set only once this
// has run.
void pump() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&m);
}

struct DropTest : ::testing::Test {
    HWND frame = nullptr, panel = nullptr, other = nullptr;
    void SetUp() override {
        WNDCLASSA wc{};
        wc.lpfnWndProc = dropProc;
        wc.lpszClassName = "DropTarget";
        RegisterClassA(&wc);
        frame = CreateWindowExA(0, "DropTarget", "frame", WS_POPUP | WS_VISIBLE, 100, 100, 300, 200, nullptr, nullptr,
                                nullptr, nullptr);
        // Child positions count from the frame, so the panel covers x 150 to 249 and y 140 to 239
        // on the screen.
        panel = CreateWindowExA(0, "DropTarget", "panel", WS_CHILD | WS_VISIBLE, 50, 40, 100, 100, frame, nullptr,
                                nullptr, nullptr);
        other = CreateWindowExA(0, "DropTarget", "other", WS_POPUP | WS_VISIBLE, 500, 100, 100, 100, nullptr, nullptr,
                                nullptr, nullptr);
        g_drop = nullptr;
        g_dropWindow = nullptr;
    }
    void TearDown() override {
        DestroyWindow(frame);
        DestroyWindow(other);
    }
};

TEST_F(DropTest, TheNearestAcceptingWindowGetsTheFiles) {
    DragAcceptFiles(frame, TRUE);
    // On the panel (which does not accept), so the frame takes it.
    EXPECT_EQ(headless::dropFiles(170, 160, {"Z:\\photos\\a.jpg", "Z:\\photos\\long name.jpeg"}), frame);
    pump();
    ASSERT_EQ(g_dropWindow, frame);
    ASSERT_NE(g_drop, nullptr);
    EXPECT_EQ(DragQueryFileA(g_drop, 0xFFFFFFFFu, nullptr, 0), 2u);
    // Without a buffer the answer is the length without the ending zero: 10 for the folder part
    // plus 14 for the name.
    EXPECT_EQ(DragQueryFileA(g_drop, 1, nullptr, 0), 24u);
    char buf[260];
    EXPECT_EQ(DragQueryFileA(g_drop, 0, buf, sizeof buf), 15u);
    EXPECT_STREQ(buf, "Z:\\photos\\a.jpg");
    EXPECT_EQ(DragQueryFileA(g_drop, 1, buf, 8), 7u);
    EXPECT_STREQ(buf, "Z:\\phot");
    // Only indexes 0 and 1 exist, so 2 gives 0 and empties the buffer.
    EXPECT_EQ(DragQueryFileA(g_drop, 2, buf, sizeof buf), 0u);
    EXPECT_STREQ(buf, "");
    POINT pt{};
    EXPECT_TRUE(DragQueryPoint(g_drop, &pt));
    // The point is relative to the window that took the drop, not to the panel under it: 170 - 100
    // and 160 - 100.
    EXPECT_EQ(pt.x, 70);
    EXPECT_EQ(pt.y, 60);
    DragFinish(g_drop);

    // Once the panel accepts, it takes drops on itself.
    DragAcceptFiles(panel, TRUE);
    EXPECT_EQ(headless::dropFiles(170, 160, {"Z:\\b.jpg"}), panel);
    pump();
    EXPECT_EQ(g_dropWindow, panel);
    DragFinish(g_drop);

    EXPECT_EQ(headless::dropFiles(550, 150, {"Z:\\c.jpg"}), nullptr);  // accepts nothing
    DragAcceptFiles(frame, FALSE);
    // This point is on the frame but outside the panel, so the panel still accepting files does
    // not help.
    EXPECT_EQ(headless::dropFiles(110, 110, {"Z:\\c.jpg"}), nullptr);
}

TEST_F(DropTest, PathsThatWouldBeTooLongAreLeftOut) {
    DragAcceptFiles(frame, TRUE);
    std::string longest = "Z:\\" + std::string(256, 'a');  // 259 bytes: still fits
    std::string tooLong = "Z:\\" + std::string(257, 'b');  // 260 bytes
    // The overlong path comes first, so index 0 below shows that the others move up without
    // leaving a gap.
    EXPECT_EQ(headless::dropFiles(110, 110, {tooLong, longest, "Z:\\short.jpg"}), frame);
    pump();
    ASSERT_NE(g_drop, nullptr);
    EXPECT_EQ(DragQueryFileA(g_drop, 0xFFFFFFFFu, nullptr, 0), 2u);
    char buf[260];
    EXPECT_EQ(DragQueryFileA(g_drop, 0, buf, sizeof buf), 259u);
    EXPECT_EQ(std::string(buf), longest);
    DragFinish(g_drop);
    // With no path left there is no drop at all.
    EXPECT_EQ(headless::dropFiles(110, 110, {tooLong}), nullptr);
}

TEST(DropFilesBlock, DamagedBlocksGiveNoPaths) {
    auto good = buildDropFiles({"Z:\\a", "Z:\\b"}, POINT{1, 2}, false);
    EXPECT_EQ(readDropFiles(good.data(), good.size()), (std::vector<std::string>{"Z:\\a", "Z:\\b"}));
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"short header", std::vector<uint8_t>(good.begin(), good.begin() + 12)},
        {"list offset past the end", [&] {
             auto b = good;
             b[0] = 0xFF;
             return b;
         }()},
        {"list offset inside the header", [&] {
             auto b = good;
             b[0] = 4;
             return b;
         }()},
        {"no ending zero", [&] {
             auto b = good;
             // Cuts into the second path. The first is still complete, yet the whole block is
             // refused.
             b.resize(b.size() - 5);
             return b;
         }()},
    };
    for (auto& c : cases)
        EXPECT_TRUE(readDropFiles(c.bytes.data(), c.bytes.size()).empty()) << c.what;

    // A wide list, as other programs put on the clipboard.
    std::vector<uint8_t> wide(20, 0);
    // In DROPFILES the list offset is the first field and the wide flag starts at byte 16; the
    // list follows the 20 byte header.
    wide[0] = 20;
    wide[16] = 1;
    for (char16_t ch : std::u16string(u"Z:\\\u00E9\0Z:\\b\0\0", 10)) {
        wide.push_back(static_cast<uint8_t>(ch & 0xFF));
        wide.push_back(static_cast<uint8_t>(ch >> 8));
    }
    EXPECT_EQ(readDropFiles(wide.data(), wide.size()), (std::vector<std::string>{"Z:\\\xC3\xA9", "Z:\\b"}));
}

TEST(UriList, LocalFileUrisBecomeWindowsPaths) {
    std::string longName(300, 'x');
    std::string list = "# dragged from a file manager\r\n"
                       "file:///home/ann/Pictures/a%20b.jpg\r\n"
                       "file://localhost/srv/c.png\r\n"
                       "http://example.org/d.jpg\r\n"
                       "file://elsewhere.example/e.jpg\r\n"
                       "file:///bad%zzescape\r\n"
                       "file:///nul%00inside\r\n"
                       "file:///back%5Cslash\r\n"
                       "file:///" + longName + "\r\n"
                       "FILE:///upper/scheme\n"
                       "file:///with/query?x=1\n"
                       "file:///a%20b.jile://localhost/c.png\n"
                       "file:///star%2A.jpg\n"
                       "file:///double//slash/./dot/../x.jpg\n"
                       "file:///trailing%2";
    // A bad entry costs only itself, not the list. The host localhost counts as local, a query is
    // dropped, and dot segments are resolved: double//slash/./dot/../x.jpg ends as
    // double\slash\x.jpg.
    EXPECT_EQ(windowsPathsFromUriList(list), (std::vector<std::string>{"Z:\\home\\ann\\Pictures\\a b.jpg",
                                                                      "Z:\\srv\\c.png", "Z:\\upper\\scheme",
                                                                      "Z:\\with\\query", "Z:\\double\\slash\\x.jpg"}));
    std::vector<std::string> paths{"Z:\\a b\\\xC3\xA9t\xC3\xA9.jpg", "Z:\\100%\\x#y.png"};
    std::string uris = uriListFromWindowsPaths(paths);
    // The drive prefix becomes the root slash. Space, %, # and the UTF-8 bytes are escaped so that
    // the way back gives the same paths.
    EXPECT_EQ(uris, "file:///a%20b/%C3%A9t%C3%A9.jpg\r\nfile:///100%25/x%23y.png\r\n");
    EXPECT_EQ(windowsPathsFromUriList(uris), paths);
    EXPECT_TRUE(windowsPathsFromUriList(std::string(kMaxUriListBytes + 1, 'f')).empty());
}

}  // namespace
