// A pointer that stays where it is while windows appear, move and go under it
// gets a mouse move there, so the windows under it learn of it.
#include "user_testing.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace usertest;

namespace {

HWND makePopup(int x, int y, int w, int h) {
    // The first call of a case registers the class; later ones find it.
    if (!registerRecorder()) {
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));
    }
    return CreateWindowExA(0, kRecClass, "", WS_POPUP, x, y, w, h, nullptr, nullptr, nullptr, nullptr);
}

int moves(const std::vector<Logged>& log, HWND hwnd) {
    return static_cast<int>(std::count_if(log.begin(), log.end(), [&](const Logged& l) {
        return l.hwnd == hwnd && l.msg == WM_MOUSEMOVE;
    }));
}

}  // namespace

TEST(WindowPointer, AStillPointerHearsOfWindowsThatAppearMoveAndGoUnderIt) {
    lh::win32::headless::resetInputState();
    lh::win32::headless::mouseMove(300, 300);
    HWND below = makePopup(200, 200, 300, 300);
    HWND above = makePopup(600, 600, 100, 100);
    ShowWindow(below, SW_SHOWNA);
    ShowWindow(above, SW_SHOWNA);
    pump();
    Recorder::instance().clear();

    // A window moves under the pointer: it gets the move, at the pointer's place in it.
    SetWindowPos(above, HWND_TOP, 250, 250, 100, 100, SWP_NOACTIVATE);
    pump();
    auto log = Recorder::instance().take();
    EXPECT_EQ(moves(log, above), 1);
    EXPECT_EQ(moves(log, below), 0);
    auto move = std::find_if(log.begin(), log.end(), [&](const Logged& l) { return l.msg == WM_MOUSEMOVE; });
    ASSERT_NE(move, log.end());
    EXPECT_EQ(GET_X_LPARAM(move->lParam), 50);
    EXPECT_EQ(GET_Y_LPARAM(move->lParam), 50);

    // It goes: the window now under the pointer gets the move.
    ShowWindow(above, SW_HIDE);
    pump();
    log = Recorder::instance().take();
    EXPECT_EQ(moves(log, below), 1);

    // Changes away from the pointer send nothing.
    SetWindowPos(above, nullptr, 700, 700, 50, 50, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    pump();
    log = Recorder::instance().take();
    EXPECT_EQ(moves(log, above) + moves(log, below), 0);
    DestroyWindow(above);
    DestroyWindow(below);
}
