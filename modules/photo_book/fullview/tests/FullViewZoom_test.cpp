#include "FullViewZoom.h"

#include <gtest/gtest.h>

namespace {

using fullview::ZoomState;

ZoomState state(int pw, int ph, int cw, int ch) {
    ZoomState z;
    z.pictureWidth = pw;
    z.pictureHeight = ph;
    z.clientWidth = cw;
    z.clientHeight = ch;
    return z;
}

TEST(FullViewZoom, ScaledExtentsOfTheSteps) {
    const struct {
        int64_t size;
        int step;
        int64_t scaled;
    } cases[] = {
        {3508, 0, 3508},     {3508, 1, 7016},   {3508, 16, 59636}, {3508, -1, 1754},
        {3508, -16, 206},    {101, -1, 50},     {5, -16, 0},
        // Far past any 32-bit product: the step-16 size of a very large picture.
        {2'000'000'000, 16, 34'000'000'000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fullview::ScaledExtent(c.size, c.step), c.scaled) << c.size << " at " << c.step;
}

TEST(FullViewZoom, BestFitPicksTheLargestStepStrictlyInside) {
    const struct {
        int pw, ph, cw, ch;
        int step;
        bool fit;
    } cases[] = {
        // Exactly the window's size does not fit at step 0, and is not fit mode.
        {800, 600, 800, 600, -1, false},
        {100, 50, 800, 600, 6, false},
        // Larger than the window: fit mode over the best-fit step.
        {3508, 2480, 1920, 1080, -2, true},
        // Fits at no step: the step stays as it was.
        {40000, 40000, 800, 600, 3, true},
    };
    for (const auto& c : cases) {
        ZoomState z = state(c.pw, c.ph, c.cw, c.ch);
        z.step = 3;
        ASSERT_TRUE(z.BestFit());
        EXPECT_EQ(z.step, c.step) << c.pw << "x" << c.ph;
        EXPECT_EQ(z.fit, c.fit) << c.pw << "x" << c.ph;
        EXPECT_EQ(z.fitScale > 0, c.fit);
        EXPECT_EQ(z.x, (c.cw - z.ScaledWidth()) / 2);
        EXPECT_EQ(z.y, (c.ch - z.ScaledHeight()) / 2);
    }
    ZoomState none;
    EXPECT_FALSE(none.BestFit());
    EXPECT_FALSE(none.Zoom(1));
    EXPECT_EQ(none.Overflow(), -1);
}

TEST(FullViewZoom, OneStepOutOfFitModeIsTheBestFitStep) {
    ZoomState out = state(3508, 2480, 1920, 1080);
    out.BestFit();
    ASSERT_TRUE(out.fit);
    out.Zoom(-1);
    EXPECT_EQ(out.step, -2);
    EXPECT_FALSE(out.fit);

    ZoomState in = state(3508, 2480, 1920, 1080);
    in.BestFit();
    in.Zoom(+1);
    EXPECT_EQ(in.step, -1);
    EXPECT_FALSE(in.fit);
}

TEST(FullViewZoom, ZoomInKeepsTheCentreAndZoomOutCentres) {
    ZoomState z = state(400, 300, 1000, 800);
    z.BestFit();
    ASSERT_EQ(z.step, 1);
    z.x -= 30;  // panned
    const int64_t cx = z.x + z.ScaledWidth() / 2;
    z.Zoom(+1);
    EXPECT_EQ(z.step, 2);
    EXPECT_EQ(z.x + z.ScaledWidth() / 2, cx);
    z.Zoom(-1);
    EXPECT_EQ(z.x, (1000 - z.ScaledWidth()) / 2);
    // The steps stop at -16 and 16 whatever the bar sends.
    z.Zoom(+40);
    EXPECT_EQ(z.step, fullview::kMaxStep);
    const int64_t x16 = z.x;
    z.Zoom(+1);
    EXPECT_EQ(z.step, fullview::kMaxStep);
    EXPECT_EQ(z.x, x16);
    z.Zoom(-40);
    EXPECT_EQ(z.step, fullview::kMinStep);
}

TEST(FullViewZoom, PanningOnlyWhereThePictureOverflows) {
    ZoomState small = state(400, 300, 1000, 800);
    small.BestFit();
    const int64_t x = small.x, y = small.y;
    EXPECT_EQ(small.Overflow(), 0);
    EXPECT_FALSE(small.Pan(50, 50));
    EXPECT_EQ(small.x, x);
    EXPECT_EQ(small.y, y);

    // Wider than the window, not taller: only x moves, and no gap opens.
    ZoomState wide = state(600, 100, 1000, 800);
    wide.step = 1;
    wide.Centre();
    ASSERT_EQ(wide.Overflow(), fullview::kOverflowWidth);
    EXPECT_TRUE(wide.Pan(-50, -50));
    EXPECT_EQ(wide.x, -100 - 50);
    EXPECT_EQ(wide.y, (800 - 200) / 2);
    wide.Pan(-1000, 0);
    EXPECT_EQ(wide.x, 1000 - 1200);
    wide.Pan(5000, 0);
    EXPECT_EQ(wide.x, 0);
}

TEST(FullViewZoom, OnlyTheVisiblePartIsCutAtTheLargestStep) {
    ZoomState z = state(3508, 2480, 1920, 1080);
    z.BestFit();
    z.Zoom(fullview::kMaxStep - z.step);
    ASSERT_EQ(z.step, 16);
    z.Clamp();
    fullview::VisiblePart v;
    ASSERT_TRUE(fullview::ComputeVisiblePart(z, &v));
    // About 1920 / 17 page pixels across, around the page's centre.
    EXPECT_LE(v.srcWidth, 1920 / 17 + 2);
    EXPECT_LE(v.srcHeight, 1080 / 17 + 2);
    EXPECT_NEAR(v.srcX + v.srcWidth / 2, 3508 / 2, 2);
    EXPECT_NEAR(v.srcY + v.srcHeight / 2, 2480 / 2, 2);
    // Drawn over the whole client area, sticking out by less than a page pixel.
    EXPECT_LE(v.dstX, 0);
    EXPECT_GT(v.dstX, -17);
    EXPECT_GE(v.dstX + v.dstWidth, 1920);
    EXPECT_LT(v.dstX + v.dstWidth, 1920 + 17);
    EXPECT_EQ(v.dstWidth, v.srcWidth * 17);

    // At the far corner the part stays inside the page.
    z.Pan(-100000, -100000);
    ASSERT_TRUE(fullview::ComputeVisiblePart(z, &v));
    EXPECT_EQ(v.srcX + v.srcWidth, 3508);
    EXPECT_EQ(v.srcY + v.srcHeight, 2480);
    EXPECT_EQ(v.dstX + v.dstWidth, 1920);
}

TEST(FullViewZoom, NumberFontHeightIsHeldToTheFontLimit) {
    EXPECT_EQ(fullview::NumberFontHeight(3508, 2480, 0), 140);
    EXPECT_EQ(fullview::NumberFontHeight(3508, 2480, 16), 140 * 17);
    EXPECT_EQ(fullview::NumberFontHeight(3508, 2480, -1), 70);
    EXPECT_EQ(fullview::NumberFontHeight(30000, 100, 16), fullview::kMaxNumberFontHeight);
}

}  // namespace
