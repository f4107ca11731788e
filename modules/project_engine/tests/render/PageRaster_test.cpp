#include "project_engine/PageRaster.h"

#include "DibTest.h"
#include "support/DibUtils.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using dibtest::at;
using dibtest::Owned;

TEST(RotateDib, QuarterTurnsMoveExactPixels) {
    Owned own;
    // 100 x 50 with every pixel distinct, so a wrong mapping shows.
    HGLOBAL src = own(dibtest::make(100, 50, 24, [](int x, int y) { return RGB(x, y, 7); }));
    SIZE size{};
    // RotateDib turns counter-clockwise: the top-right corner goes to the top-left.
    HGLOBAL ccw = own(RotateDib(src, &size, 90, 0));
    ASSERT_NE(ccw, nullptr);
    EXPECT_EQ(size.cx, 50);
    EXPECT_EQ(size.cy, 100);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 50; x += 7)
            ASSERT_EQ(at(ccw, x, y), at(src, 99 - y, x)) << x << "," << y;
    HGLOBAL cw = own(RotateDibQuarter(src, 90, nullptr));
    EXPECT_EQ(at(cw, 0, 0), at(src, 0, 49));
    EXPECT_EQ(at(cw, 49, 99), at(src, 99, 0));
    HGLOBAL half = own(RotateDib(src, nullptr, 180, 0));
    EXPECT_EQ(at(half, 0, 0), at(src, 99, 49));
    // Palette depths move whole index values too.
    HGLOBAL nibble = own(dibtest::make(5, 3, 4, [](int x, int y) { return DWORD(x + 5 * y) & 15; }));
    HGLOBAL turned = own(RotateDibQuarter(nibble, 270, nullptr));
    ASSERT_NE(turned, nullptr);
    EXPECT_EQ(dibtest::size(turned).cx, 3);
    EXPECT_EQ(at(turned, 0, 0), at(nibble, 4, 0));
}

TEST(RotateDib, RefusesNothingToDoAndOtherDepths) {
    Owned own;
    HGLOBAL src = own(dibtest::solid24(10, 10, RGB(1, 2, 3)));
    EXPECT_EQ(RotateDib(src, nullptr, 0, 0), nullptr);
    EXPECT_EQ(RotateDib(src, nullptr, 360, 0), nullptr);
    EXPECT_EQ(RotateDibQuarter(src, 45, nullptr), nullptr);
    HGLOBAL sixteen = own(dibtest::make(4, 4, 16, [](int, int) { return 0; }, 0));
    EXPECT_EQ(RotateDibQuarter(sixteen, 90, nullptr), nullptr);
    EXPECT_EQ(RotateDibAny(sixteen, 30, 0, nullptr), nullptr);
    EXPECT_EQ(RotateDibAny(nullptr, 30, 0, nullptr), nullptr);
}

TEST(RotateDibAny, SizesFromFixedPointAndFillsTheBackground) {
    Owned own;
    struct Case {
        int w, h;
        double degrees;
    } cases[] = {{100, 50, 30}, {64, 64, 45}, {7, 300, 13}, {1, 1, 89}};
    for (const Case& c : cases) {
        HGLOBAL src = own(dibtest::solid24(c.w, c.h, RGB(200, 100, 50)));
        const double r = c.degrees * 3.14159265358979323846 / 180;
        const int64_t cs = std::abs(std::lround(std::cos(r) * 65536)), sn = std::abs(std::lround(std::sin(r) * 65536));
        SIZE size{};
        HGLOBAL out = own(RotateDibAny(src, c.degrees, RGB(0, 0, 255), &size));
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(size.cx, (c.w * cs + c.h * sn + 32768) >> 16) << c.degrees;
        EXPECT_EQ(size.cy, (c.w * sn + c.h * cs + 32768) >> 16) << c.degrees;
        EXPECT_EQ(dibtest::size(out).cx, size.cx);
    }
    HGLOBAL src = own(dibtest::solid24(100, 50, RGB(200, 100, 50)));
    HGLOBAL out = own(RotateDibAny(src, 30, RGB(0, 0, 255), nullptr));
    EXPECT_EQ(at(out, 0, 0), RGB(0, 0, 255));                                         // a corner lies outside
    EXPECT_EQ(at(out, dibtest::size(out).cx / 2, dibtest::size(out).cy / 2), RGB(200, 100, 50));  // the middle is the photo
    // A palette picture takes the nearest entry for the background.
    HGLOBAL grey = own(dibtest::solid8(20, 20, 9));
    HGLOBAL greyOut = own(RotateDibAny(grey, 45, RGB(255, 255, 255), nullptr));
    EXPECT_EQ(at(greyOut, 0, 0), 255u);
}

TEST(RotateDibAny, TurnsClockwiseOnScreen) {
    Owned own;
    // A bright pixel near the top-right goes to the lower right after a small clockwise turn.
    HGLOBAL src = own(dibtest::make(41, 41, 8, [](int x, int y) { return (x >= 35 && y <= 5) ? 255u : 0u; }));
    HGLOBAL out = own(RotateDibAny(src, 20, 0, nullptr));
    ASSERT_NE(out, nullptr);
    SIZE s = dibtest::size(out);
    long long sumY = 0, count = 0;
    for (int y = 0; y < s.cy; ++y)
        for (int x = 0; x < s.cx; ++x)
            if (at(out, x, y) > 128) {
                sumY += y;
                ++count;
            }
    ASSERT_GT(count, 0);
    // Unturned the spot's centre sits 23 px above the picture's centre; turned clockwise it drops.
    EXPECT_GT(double(sumY) / count, s.cy / 2.0 - 23 + 4);
}

TEST(RotateDibAny, HugeResultsAreRefusedNotAllocated) {
    Owned own;
    // A one-pixel column 30000 high turned by 45 degrees needs 21214 x 21214 pixels; a
    // 20000 x 5000 picture 17678 x 17678: both past the pixel limit.
    HGLOBAL tall = own(dibtest::solid8(1, 30000, 0));
    HGLOBAL big = own(dibtest::make(20000, 5000, 1, [](int, int) { return 0; }));
    EXPECT_EQ(RotateDibAny(tall, 45, 0, nullptr), nullptr);
    EXPECT_EQ(RotateDibAny(big, 45, 0, nullptr), nullptr);
}

TEST(BlurDib, BoxAveragesWithRepeatedEdges) {
    Owned own;
    // One row 0 0 0 100 0 0 0: n = 1 and n = 2 agree, the window starting one pixel before.
    HGLOBAL src = own(dibtest::make(7, 1, 8, [](int x, int) { return x == 3 ? 100u : 0u; }, 256));
    for (int n : {1, 2}) {
        HGLOBAL out = own(BlurDib(src, n));
        ASSERT_NE(out, nullptr);
        // Window [x-1, x]: pixel 3 and 4 each see 100 once, (100 + 1) / 2 = 50.
        EXPECT_EQ(at(out, 2, 0), 0u) << n;
        EXPECT_EQ(at(out, 3, 0), 50u) << n;
        EXPECT_EQ(at(out, 4, 0), 50u) << n;
    }
    // Edge pixels repeat: a column with 90 at the top keeps 90 at the top for n = 3.
    HGLOBAL column = own(dibtest::make(1, 4, 24, [](int, int y) { return y == 0 ? RGB(90, 90, 90) : 0u; }));
    HGLOBAL blurred = own(BlurDib(column, 3));
    EXPECT_EQ(GetRValue(at(blurred, 0, 0)), (90 * 2 + 1) / 3);
    EXPECT_EQ(GetRValue(at(blurred, 0, 1)), (90 + 1) / 3);
    EXPECT_EQ(BlurDib(own(dibtest::make(4, 4, 4, [](int, int) { return 0; })), 3), nullptr);
    // An 8-bit picture whose palette is not the grey ramp is not blurred either.
    HGLOBAL palette = own(dibtest::make(4, 4, 8, [](int, int) { return 0; }, 16));
    EXPECT_EQ(BlurDib(palette, 3), nullptr);
}

TEST(GreyDib, FollowsTheRoundedTermsAndMapsPalettes) {
    Owned own;
    struct Case {
        COLORREF c;
        int grey;
    } cases[] = {{RGB(255, 255, 255), 255}, {RGB(0, 0, 0), 0}, {RGB(255, 0, 0), 76},
                 {RGB(0, 255, 0), 150}, {RGB(0, 0, 255), 29}, {RGB(10, 20, 30), (760 + 127) / 255 + (3000 + 127) / 255 + (870 + 127) / 255}};
    for (const Case& c : cases) {
        HGLOBAL out = own(GreyDib(own(dibtest::solid24(2, 2, c.c))));
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(at(out, 1, 1), DWORD(c.grey)) << std::hex << c.c;
        EXPECT_TRUE(IsGrayPalette(out));
    }
    HGLOBAL mono = own(dibtest::make(3, 1, 1, [](int x, int) { return DWORD(x & 1); }));
    HGLOBAL monoGrey = own(GreyDib(mono));
    EXPECT_EQ(at(monoGrey, 0, 0), 0u);
    EXPECT_EQ(at(monoGrey, 1, 0), 255u);
}

TEST(NearestPaletteIndex, GreyRampColourTableAndTrueColour) {
    Owned own;
    HGLOBAL grey = own(dibtest::solid8(2, 2, 0));
    EXPECT_EQ(NearestPaletteIndex(grey, RGB(100, 200, 50)), 154);  // 30 + 118 + 5.5 rounded
    EXPECT_EQ(NearestPaletteIndex(grey, RGB(255, 255, 255)), 255);
    // A 4-bit grey table of 16 steps of 17: the nearest of (40, 40, 40) is 34 (index 2), ties go to the first.
    HGLOBAL nibble = own(dibtest::make(2, 2, 4, [](int, int) { return 0; }));
    EXPECT_EQ(NearestPaletteIndex(nibble, RGB(40, 40, 40)), 2);
    EXPECT_EQ(NearestPaletteIndex(nibble, RGB(42, 42, 43)), 2);  // 34 is 8+8+9 away, 51 is 9+9+8: first wins
    EXPECT_EQ(NearestPaletteIndex(own(dibtest::solid24(2, 2, 0)), 0), -1);
}

TEST(RotatedBounds, TurnsAboutTheCentreAndRefusesHugeBoxes) {
    RECT r = {0, 0, 100, 50}, out{};
    ASSERT_EQ(RotatedBounds(&r, 3.14159265358979323846 / 2, &out), 1);
    EXPECT_EQ(out.left, 25);
    EXPECT_EQ(out.right, 75);
    EXPECT_EQ(out.top, -25);
    EXPECT_EQ(out.bottom, 75);
    RECT huge = {-2000000000, -2000000000, 2000000000, 2000000000};
    EXPECT_EQ(RotatedBounds(&huge, 0.3, &out), 0);
    POINT c = GetRectCenter(&huge);
    EXPECT_EQ(c.x, 0);
    RECT odd = {1, 2, 4, 7};
    EXPECT_EQ(GetRectCenter(&odd).x, 2);
    EXPECT_EQ(GetRectCenter(&odd).y, 4);
}

}  // namespace
