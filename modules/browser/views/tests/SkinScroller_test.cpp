// The browser's skin scroller on the main screen's two bars of the generated
// skin: the pair around a target, the single bar of an option panel, and the
// range update.
#include <gtest/gtest.h>

#include "trellui/Trellui.h"
#include "trellui/TrelluiDriver.h"
#include "views/PictureWnd.h"
#include "views/SkinScroller.h"
#include "win32.h"

#include <string>

namespace {

using browser::kScrollShown;
using browser::SkinScroller;

class SkinScrollerTest : public testing::Test {
protected:
    void SetUp() override {
        const std::string ui = std::string(LH_DIST) + "/UI/";
        const std::string layout = ui + "udf_Lumenharbor5.ui", images = ui + "img_Lumenharbor5.ui";
        ASSERT_EQ(TrlLoadSkin(nullptr, 0, layout.c_str(), images.c_str(), ""), 1);
        screen_ = TrlCreateScreen(layout.c_str(), nullptr, WS_POPUP, "bs_screenbrowser", 30, 40, 0);
        ASSERT_NE(screen_, nullptr);
        // 400 x 300 in size. The window has to exist before the two Attach calls, which take its
        // handle.
        RECT t = {100, 50, 500, 350};
        ASSERT_NE(target_.Create(screen_, &t, nullptr, WS_VISIBLE), nullptr);
        // The last argument gives the direction: 1 for the vertical bar, 0 for the horizontal one.
        vertical_.Attach(screen_, target_.GetHwnd(), "thumbscrollv", 49, 70, 1);
        horizontal_.Attach(screen_, target_.GetHwnd(), "thumbscrollh", 52, 72, 0);
    }
    void TearDown() override {
        target_.FreeBackground();
        DestroyWindow(screen_);
        // Comes after the screen is destroyed; the member objects themselves go only once TearDown
        // has returned.
        lh::trellui::resetForTests();
    }
    RECT part(SkinScroller& bar, int index) {
        RECT r = {};
        bar.Bar().GetPartRect(index, &r, screen_);
        return r;
    }

    HWND screen_ = nullptr;
    browser::PictureWnd target_;
    SkinScroller vertical_, horizontal_;
};

TEST_F(SkinScrollerTest, APairLeavesTheCornerFreeAndKeepsOffTheEdges) {
    const int t = vertical_.GetThickness();
    ASSERT_EQ(t, 16);
    ASSERT_EQ(horizontal_.GetThickness(), 16);
    // Both bars get the same pair of states, the horizontal bar's first and the vertical bar's
    // second, so each can tell whether the other takes up the corner.
    vertical_.Layout(kScrollShown, kScrollShown);
    horizontal_.Layout(kScrollShown, kScrollShown);
    // Target {100, 50, 500, 350}: the bars end 8 pixels inside its right and bottom edges.
    RECT up = part(vertical_, kPartDec), down = part(vertical_, kPartInc);
    // 500 - 8 - 16 = 476, so the bar covers x from 476 to 492.
    EXPECT_EQ(up.left, 500 - 8 - t);
    EXPECT_EQ(up.right, 500 - 8);
    EXPECT_EQ(up.top, 50);
    // 350 - 8 - 16 = 326, which is also the top of the horizontal bar.
    EXPECT_EQ(down.bottom, 350 - 8 - t);  // stops where the horizontal bar begins
    RECT left = part(horizontal_, kPartDec), right = part(horizontal_, kPartInc);
    EXPECT_EQ(left.left, 100);
    EXPECT_EQ(left.top, 350 - 8 - t);
    EXPECT_EQ(left.bottom, 350 - 8);
    EXPECT_EQ(right.right, 500 - 8 - t);  // stops where the vertical bar begins
    EXPECT_TRUE(vertical_.Bar().IsTrackShown());

    // Alone, a bar runs on to the corner; the other, told 0, hides.
    vertical_.Layout(0, kScrollShown);
    horizontal_.Layout(0, kScrollShown);
    EXPECT_EQ(part(vertical_, kPartInc).bottom, 350 - 8);
    EXPECT_FALSE(horizontal_.Bar().IsTrackShown());
}

TEST_F(SkinScrollerTest, ShowAtPlacesInsideTheTargetAndOnlyHidesAShownBar) {
    EXPECT_EQ(vertical_.ShowAt(0, 4, 10, 6), 0);  // hidden stays hidden
    EXPECT_FALSE(IsWindowVisible(vertical_.Bar().GetPart(kPartTrack)));
    EXPECT_EQ(vertical_.ShowAt(kScrollShown, 4, 10, 6), 1);
    RECT up = part(vertical_, kPartDec), down = part(vertical_, kPartInc);
    // The margins 4, 10 and 6 are for the right, top and bottom, and count from the target's size
    // of 400 x 300, not from its place on the screen: left is 400 - 16 - 4 = 380, bottom 300 - 6 =
    // 294.
    EXPECT_EQ(up.left, 400 - 16 - 4);
    EXPECT_EQ(up.top, 10);
    EXPECT_EQ(down.bottom, 300 - 6);
    EXPECT_EQ(vertical_.ShowAt(3, 0, 0, 0), 1);  // other commands only answer
    EXPECT_EQ(vertical_.ShowAt(0, 0, 0, 0), 0);
}

TEST_F(SkinScrollerTest, OnlyANonEmptyNewRangeIsSet) {
    auto range = [&] {
        // Starting from -1 makes a call that fills in nothing show up as a mismatch.
        int lo = -1, hi = -1, pos = -1;
        TrlGetScrollInfo(screen_, "thumbscrollv", &lo, &hi, &pos);
        return std::make_pair(lo, hi);
    };
    ASSERT_EQ(range(), std::make_pair(0, 100));
    const RECT visible = {0, 0, 200, 120};
    // Equal ends and reversed ends are both ignored, page included: it stays 10 and does not
    // become the 120 of the visible rectangle.
    vertical_.SetRange(0, 0, &visible);
    vertical_.SetRange(30, 10, &visible);
    EXPECT_EQ(range(), std::make_pair(0, 100));
    EXPECT_EQ(TrlGetScrollPage(screen_, "thumbscrollv"), 10);
    vertical_.SetRange(0, 500, &visible);
    EXPECT_EQ(range(), std::make_pair(0, 500));
    // The page is the visible extent along the bar: the height, 120, for the vertical one and the
    // width, 200, for the horizontal one.
    EXPECT_EQ(TrlGetScrollPage(screen_, "thumbscrollv"), 120);
    horizontal_.SetRange(0, 500, &visible);
    EXPECT_EQ(TrlGetScrollPage(screen_, "thumbscrollh"), 200);
}

}  // namespace
