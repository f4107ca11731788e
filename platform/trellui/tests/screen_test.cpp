// Screens of the test skin: creation, painting from the skin's images, bad input.
#include "TrlTesting.h"

using namespace trltest;

using TrlScreen = Fixture;

TEST_F(TrlScreen, Smoke) {
    ASSERT_TRUE(load());
    HWND s = show();
    ASSERT_NE(s, nullptr);
    hl::writeWindowPng(s, "/tmp/trl/all.png");
}
