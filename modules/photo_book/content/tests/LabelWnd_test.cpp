/*
 * Sends mouse messages straight to two kinds of label and looks at what their parent window
 * receives. The parent's window procedure notes button and move messages in g_seen; SendMessageA
 * returns only after they are handled, so the list can be read at once.
 */
#include "LabelWnd.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<std::pair<UINT, LPARAM>> g_seen;

LRESULT CALLBACK recordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONUP || msg == WM_MOUSEMOVE)
        g_seen.emplace_back(msg, lParam);
    // Everything still goes on to the default procedure, without which the window could not even
    // be created.
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

HWND makeParent() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = recordingProc;
    wc.lpszClassName = "LabelTestParent";
    RegisterClassA(&wc);
    return CreateWindowExA(0, "LabelTestParent", "", WS_POPUP | WS_VISIBLE, 100, 80, 300, 200, nullptr, nullptr,
                           nullptr, nullptr);
}

// A click on a transparent label reaches the dialog at the same screen point;
// a static label keeps the mouse to itself.
TEST(LabelWindows, TransparentLabelsHandTheMouseToTheDialog) {
    HWND parent = makeParent();
    ASSERT_TRUE(parent);
    const RECT at{30, 40, 130, 60};
    folivra::TransparentWnd transparent;
    ASSERT_TRUE(transparent.Create(parent, &at));
    folivra::StaticLabelWnd still;
    const RECT below{30, 80, 130, 100};
    ASSERT_TRUE(still.Create(parent, &below));

    // Drops anything the parent noted while the windows were being made.
    g_seen.clear();
    for (UINT msg : {UINT(WM_LBUTTONDOWN), UINT(WM_MOUSEMOVE), UINT(WM_LBUTTONUP)})
        EXPECT_EQ(SendMessageA(transparent.GetHwnd(), msg, MK_LBUTTON, MAKELPARAM(5, 6)), 0);
    ASSERT_EQ(g_seen.size(), 3u);
    EXPECT_EQ(g_seen[0].first, UINT(WM_LBUTTONDOWN));
    // The point is moved into the parent's client area: 30 + 5 = 35 and 40 + 6 = 46. As the parent
    // stands at (100, 80), screen coordinates would show up as 135 and 126 instead.
    EXPECT_EQ(short(LOWORD(g_seen[0].second)), 35);
    EXPECT_EQ(short(HIWORD(g_seen[0].second)), 46);
    EXPECT_EQ(g_seen[2].first, UINT(WM_LBUTTONUP));

    g_seen.clear();
    EXPECT_EQ(SendMessageA(still.GetHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 6)), 0);
    EXPECT_TRUE(g_seen.empty());

    char cls[64] = "";
    GetClassNameA(transparent.GetHwnd(), cls, sizeof cls);
    EXPECT_STREQ(cls, folivra::kLabelWndClass);
    EXPECT_EQ(still.SetBackground("Any", nullptr), 0) << "no bitmap name, no background";
    // Takes the child label windows down too, while their C++ objects are still alive.
    DestroyWindow(parent);
}

}  // namespace
