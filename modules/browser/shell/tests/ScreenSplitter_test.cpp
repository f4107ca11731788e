// The splitter of the main screen: dragging it widens the tree and moves the
// photo area's left edge with it, no further than its maximum; a click moves
// nothing.
#include "ShellFixture.h"

#include "BrowserScreen.h"
#include "BrowserScreenSet.h"
#include "views/BrowserSplitter.h"

namespace shell_test {
namespace {

using namespace browser;

using ScreenSplitterTest = ShellFixture;

void send(HWND w, UINT message, WPARAM keys, int x, int y) { SendMessageA(w, message, keys, MAKELPARAM(x, y)); }

RECT inParent(HWND w) {
    RECT r = {};
    GetWindowRect(w, &r);
    MapWindowPoints(nullptr, GetParent(w), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

TEST_F(ScreenSplitterTest, ADropMovesThePhotoAreaUpToTheMaximum) {
    Activate();
    auto* main = static_cast<BrowserScreen*>(ScreenSet().GetScreen(0));
    ASSERT_NE(main, nullptr);
    ASSERT_NE(main->Splitter(), nullptr);
    HWND splitter = main->Splitter()->GetHwnd();
    ASSERT_NE(splitter, nullptr);
    EXPECT_TRUE(IsWindowVisible(splitter));
    const RECT start = inParent(splitter);
    const int areaLeft = main->PhotoAreaRect().left;
    ASSERT_LT(start.left + 40, 300);

    // A click without moving leaves the layout as it is.
    send(splitter, WM_MOUSEMOVE, 0, 1, 10);
    send(splitter, WM_LBUTTONDOWN, MK_LBUTTON, 1, 10);
    send(splitter, WM_LBUTTONUP, 0, 1, 10);
    EXPECT_EQ(main->PhotoAreaRect().left, areaLeft);
    EXPECT_EQ(inParent(splitter).left, start.left);

    // Dropped 40 pixels right of its place: the photo area and the splitter follow; then one far
    // beyond the maximum stops at x = 300.
    struct Drop {
        int x, shift;
    };
    const Drop drops[] = {{40, 40}, {2000, 300 - start.left}};
    for (const Drop& d : drops) {
        const int from = inParent(splitter).left;
        send(splitter, WM_MOUSEMOVE, 0, 1, 10);
        send(splitter, WM_LBUTTONDOWN, MK_LBUTTON, 1, 10);
        send(splitter, WM_MOUSEMOVE, MK_LBUTTON, start.left + d.x - from, 10);
        send(splitter, WM_LBUTTONUP, 0, start.left + d.x - from, 10);
        Pump();
        EXPECT_EQ(main->PhotoAreaRect().left, areaLeft + d.shift) << d.x;
        const RECT now = inParent(splitter);
        EXPECT_EQ(now.left, start.left + d.shift) << d.x;
        EXPECT_EQ(now.right - now.left, start.right - start.left) << d.x;
        EXPECT_TRUE(IsWindowVisible(splitter));
    }
}

}  // namespace
}  // namespace shell_test
