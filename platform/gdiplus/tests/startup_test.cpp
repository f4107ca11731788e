/*
 * Starts and shuts down GDI+ with good and bad arguments, checking the status of each start-up.
 * Both tests pair a successful start-up with a shutdown of its token, so neither leaves the
 * library running for the next.
 */
#include "gdiplus/Gdiplus.h"

#include <gtest/gtest.h>

using namespace Gdiplus;

TEST(GdiplusStartup, TokensAreCountedAndBadInputRefused) {
    GdiplusStartupInput input;
    EXPECT_EQ(input.GdiplusVersion, 1u);
    EXPECT_EQ(GdiplusStartup(nullptr, &input, nullptr), InvalidParameter);
    ULONG_PTR a = 0, b = 0;
    EXPECT_EQ(GdiplusStartup(&a, nullptr, nullptr), InvalidParameter);
    GdiplusStartupInput v2;
    v2.GdiplusVersion = 2;
    EXPECT_EQ(GdiplusStartup(&a, &v2, nullptr), UnsupportedGdiplusVersion);

    ASSERT_EQ(GdiplusStartup(&a, &input, nullptr), Ok);
    ASSERT_EQ(GdiplusStartup(&b, &input, nullptr), Ok);
    EXPECT_NE(a, 0u);
    EXPECT_NE(a, b);
    GdiplusShutdown(a);
    GdiplusShutdown(a);  // a repeated token does not end b's start-up
    GdiplusShutdown(b);
}

TEST(GdiplusStartup, SuppressedBackgroundThreadGetsHooks) {
    GdiplusStartupInput input(nullptr, TRUE);
    ULONG_PTR token = 0;
    // Suppressing the background thread obliges the caller to run the notification hooks itself,
    // so a start-up without an output to return them in is refused.
    EXPECT_EQ(GdiplusStartup(&token, &input, nullptr), InvalidParameter);
    GdiplusStartupOutput out{};
    ASSERT_EQ(GdiplusStartup(&token, &input, &out), Ok);
    ASSERT_NE(out.NotificationHook, nullptr);
    ULONG_PTR hookToken = 1;
    EXPECT_EQ(out.NotificationHook(&hookToken), Ok);
    out.NotificationUnhook(hookToken);
    GdiplusShutdown(token);
}
