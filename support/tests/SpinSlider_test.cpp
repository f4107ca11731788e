// Skinned scroll bars on the test skin's screen: binding the parts, range,
// page and position, dragging and paging with the 3074/3075 notices, and the
// scroller placed along a view's edge.
#include "support/SpinSlider.h"

#include "DibTest.h"
#include "WndTesting.h"
#include "support/ModuleShell.h"
#include "trellui/TrelluiDriver.h"

#include <string>

using namespace wndtest;

namespace {

const std::string kLayout = std::string(SUPPORT_TEST_SKIN_DIR) + "/udf_Support.ui";
const std::string kImages = std::string(SUPPORT_TEST_SKIN_DIR) + "/img_Support.ui";

// Gives each test a fresh host window and a screen made from the test skin. The host logs the
// messages it receives, which is how the notices are checked.
struct SpinSliderTest : WndFixture {
    HWND module = nullptr;
    HWND screen = nullptr;
    void SetUp() override {
        WndFixture::SetUp();
        // The skin must be loaded before the screen is created from the same layout file. A failed
        // assertion here also stops the test body from running.
        ASSERT_TRUE(TrlLoadSkin(nullptr, 0, kLayout.c_str(), kImages.c_str(), ""));
        module = makeHost(0, 0, 600, 500);
        screen = TrlCreateScreen(kLayout.c_str(), module, WS_POPUP | WS_VISIBLE, "sup_main", 50, 40, 1);
        ASSERT_TRUE(screen);
        pump();
    }
    void TearDown() override {
        lh::trellui::resetForTests();
        DestroyWindow(module);
    }
    // Returns copies of the logged messages with this code, in the order they arrived, so the
    // result stays valid when the log is cleared.
    std::vector<Logged> notices(UINT code) {
        std::vector<Logged> out;
        for (auto& m : hostLog())
            if (m.msg == code)
                out.push_back(m);
        return out;
    }
};

}  // namespace

TEST_F(SpinSliderTest, AttachFindsAndHidesTheFourParts) {
    SpinSlider bar;
    bar.Attach(screen, "bar", 0, 0, 1, nullptr);
    // Attaching alone shows nothing: each part exists, is hidden and is marked as still needing
    // its image.
    for (int i = 0; i < kPartCount; ++i) {
        EXPECT_EQ(bar.HasPart(i), 1) << i;
        EXPECT_FALSE(IsWindowVisible(bar.GetPart(i))) << i;
        EXPECT_EQ(bar.NeedsImage(i), 1) << i;
    }
    EXPECT_EQ(bar.GetThickness(), 16);
    EXPECT_EQ(bar.IsTrackShown(), 0);
    bar.SetPartNeedsImage(kPartTrack, 0);
    EXPECT_EQ(bar.NeedsImage(kPartTrack), 1) << "0 is kept only for a shown part";
    bar.Show(SW_SHOW);
    EXPECT_EQ(bar.IsTrackShown(), 1);
    bar.SetPartNeedsImage(kPartTrack, 0);
    EXPECT_EQ(bar.NeedsImage(kPartTrack), 0);
    RECT r{};
    EXPECT_EQ(bar.GetPartRect(kPartDec, &r, nullptr), 1);
    EXPECT_EQ(r.left, 270);
    EXPECT_EQ(r.top, 10);
    HGLOBAL bg = dibtest::solid24(16, 16, 0);
    // Index 4 is one past the last part. Both refused calls return 0, and the bitmap still belongs
    // to the test, which frees it.
    EXPECT_EQ(bar.SetPartImage(4, bg), 0);
    EXPECT_EQ(bar.SetPartImage(kPartDec, nullptr), 0);
    GlobalFree(bg);
}

TEST_F(SpinSliderTest, RangePageAndPositionReachTheLibrary) {
    SpinSlider bar;
    bar.Attach(screen, "bar", 0, 0, 1, nullptr);
    // The setters return 1 when they change something and 0 when the value is already set, as the
    // repeated calls here and below show.
    EXPECT_EQ(bar.SetRange(0, 50, 0), 1);
    EXPECT_EQ(bar.SetRange(0, 50, 0), 0) << "unchanged";
    bar.Show(SW_SHOW);
    // The mark can be cleared only once the part is shown. Clearing it makes it visible whether a
    // later SetPos sets it again.
    bar.SetPartNeedsImage(kPartSlider, 0);
    EXPECT_EQ(bar.SetPos(0, 0), 0) << "already there";
    EXPECT_EQ(bar.NeedsImage(kPartSlider), 0) << "and nothing marked";
    EXPECT_EQ(bar.SetPos(20, 0), 1);
    EXPECT_EQ(bar.NeedsImage(kPartSlider), 1);
    EXPECT_EQ(bar.GetPos(), 20);
    bar.SetPos(80, 1);
    EXPECT_EQ(bar.GetPos(), 50) << "clamped to the range";
    EXPECT_EQ(bar.SetPage(5, 0), 1);
    EXPECT_EQ(bar.SetPage(5, 0), 0);
    // Read from the library rather than from the bar, which proves that the value was passed on.
    EXPECT_EQ(TrlGetScrollPage(screen, "bar"), 5);
}

TEST_F(SpinSliderTest, DraggingAndPagingRaiseTheNotices) {
    SkinScroller scroller;
    HWND target = TrlFindControl(screen, "ok");
    ASSERT_EQ(scroller.Attach(screen, target, "bar", 0, 0, 1), 1);
    SpinSlider& bar = scroller.Bar();
    bar.Show(SW_SHOW);
    bar.SetRange(0, 100, 1);
    bar.SetPage(10, 1);
    bar.SetPos(0, 1);
    pump();
    // Setting the range, page and position may log messages of its own. Clearing the log leaves
    // just those caused by the mouse.
    hostLog().clear();
    // A press on the track below the thumb pages down.
    POINT below = at(bar.GetPart(kPartTrack), 8, 120);
    hl::mouseMove(below.x, below.y);
    pump();
    hl::click(below.x, below.y);
    pump();
    EXPECT_EQ(bar.GetPos(), 10);
    ASSERT_FALSE(notices(TRLN_SCROLLED).empty());
    EXPECT_EQ(notices(TRLN_SCROLLED).back().l, LPARAM(10));
    // Dragging the thumb to the far end: 3074 while moving, 3075 at the end.
    hostLog().clear();
    // Looked up again because paging has moved the thumb.
    POINT thumb = at(bar.GetPart(kPartSlider), 8, 4);
    hl::mouseMove(thumb.x, thumb.y);
    pump();
    hl::mouseDown(thumb.x, thumb.y);
    pump();
    // Two moves, each pumped, so that the bar handles an intermediate position before the pointer
    // overshoots the end by far.
    hl::mouseMove(thumb.x, thumb.y + 40);
    pump();
    hl::mouseMove(thumb.x, thumb.y + 400);
    pump();
    hl::mouseUp(thumb.x, thumb.y + 400);
    pump();
    EXPECT_FALSE(notices(TRLN_SCROLLING).empty());
    ASSERT_FALSE(notices(TRLN_SCROLLED).empty());
    int end = int(notices(TRLN_SCROLLED).back().l);
    EXPECT_EQ(end, bar.GetPos());
    // With a maximum of 100 and a page of 10 the last position is 100 - 10 + 1 = 91. The two
    // bounds leave room for rounding from pixels.
    EXPECT_GE(end, 90) << "dragged past the end: at most max - page + 1";
    EXPECT_LE(end, 100);
}

TEST_F(SpinSliderTest, TheScrollerSitsAlongTheViewsEdge) {
    // A view filling the screen's top-left 300 x 200 (the whole screen).
    PictureWnd view;
    RECT v{0, 0, 300, 200};
    ASSERT_TRUE(view.Create(screen, &v, nullptr, WS_VISIBLE));
    // The view goes to the bottom of the stacking order so that it does not cover the bar's parts.
    SetWindowPos(view.GetHwnd(), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SkinScroller scroller;
    scroller.Attach(screen, view.GetHwnd(), "bar", 0, 0, 1);
    scroller.Layout(SW_SHOW);
    SpinSlider& bar = scroller.Bar();
    EXPECT_EQ(bar.IsTrackShown(), 1);
    RECT dec{}, inc{}, track{};
    bar.GetPartRect(kPartDec, &dec, screen);
    bar.GetPartRect(kPartInc, &inc, screen);
    bar.GetPartRect(kPartTrack, &track, screen);
    // The bar is 16 wide and ends 8 pixels short of the view's right edge and 24 short of its
    // bottom. The buttons take 16 pixels at each end and the track fills the 144 between them.
    RECT expectDec{276, 0, 292, 16}, expectInc{276, 160, 292, 176}, expectTrack{276, 16, 292, 160};
    EXPECT_TRUE(EqualRect(&dec, &expectDec));
    EXPECT_TRUE(EqualRect(&inc, &expectInc));
    EXPECT_TRUE(EqualRect(&track, &expectTrack));
    // A reversed range changes nothing; a new one takes the view's height as page.
    RECT viewRect{0, 0, 300, 200};
    // The page is still 10 afterwards, so a reversed range is dropped before the page is touched.
    // The valid range that follows sets it to 200, the height of the rectangle.
    scroller.SetRange(10, 5, &viewRect);
    EXPECT_EQ(TrlGetScrollPage(screen, "bar"), 10);
    scroller.SetRange(0, 1000, &viewRect);
    EXPECT_EQ(TrlGetScrollPage(screen, "bar"), 200);
    // The track's image: the background crop at the track's place.
    HGLOBAL bg = dibtest::make(300, 200, 24, [](int, int y) { return y < 100 ? RGB(255, 0, 255) : RGB(0, 128, 0); });
    // Painting clears the part's mark. The background is still the test's to free.
    scroller.PaintParts(kPartTrack, bg, 1);
    EXPECT_EQ(bar.NeedsImage(kPartTrack), 0);
    UpdateWindow(bar.GetPart(kPartTrack));
    pump();
    // The track starts at row 16 of the screen, so its row 130 shows background row 146, in the
    // green half.
    EXPECT_EQ(pixelOf(bar.GetPart(kPartTrack), 8, 130), RGB(0, 128, 0));
    GlobalFree(bg);
    scroller.Layout(SW_HIDE);
    EXPECT_EQ(bar.IsTrackShown(), 0);
}

TEST_F(SpinSliderTest, PartsFollowTheirOwnerWhenItIsResized) {
    SpinSlider bar;
    bar.Attach(screen, "bar", 0, 0, 1, nullptr);
    bar.Show(SW_SHOW);
    // Records the parts' places relative to the owner's present size, so it must run before the
    // window is resized.
    bar.CaptureLayout();
    // With the marks cleared, those found at the end must come from ApplyLayout.
    for (int i = 0; i < kPartCount; ++i)
        bar.SetPartNeedsImage(i, 0);
    RECT before[3];
    for (int i = 0; i < 3; ++i)
        bar.GetPartRect(i, &before[i], nullptr);
    RECT w{};
    GetWindowRect(screen, &w);
    MoveWindow(screen, w.left, w.top, w.right - w.left + 20, w.bottom - w.top + 50, TRUE);
    // Resizing the owner is followed by this explicit call, which moves the parts using the
    // distances captured above.
    bar.ApplyLayout();
    RECT dec{}, inc{}, track{};
    bar.GetPartRect(kPartDec, &dec, nullptr);
    bar.GetPartRect(kPartInc, &inc, nullptr);
    bar.GetPartRect(kPartTrack, &track, nullptr);
    EXPECT_EQ(dec.left, before[kPartDec].left + 20) << "kept at the right";
    EXPECT_EQ(dec.top, before[kPartDec].top) << "and at the top";
    EXPECT_EQ(inc.top, before[kPartInc].top + 50) << "the increment button stays at the bottom";
    // The track is held at both ends, so it takes up the whole 50 pixels of extra height instead
    // of moving.
    EXPECT_EQ(track.bottom - track.top, before[kPartTrack].bottom - before[kPartTrack].top + 50);
    EXPECT_EQ(bar.NeedsImage(kPartInc), 1);
    EXPECT_EQ(bar.NeedsImage(kPartTrack), 1);
}

// Anchored as one piece (left and bottom), every part keeps its place and size
// against the owner's left and bottom edges, the increment part and the track too.
TEST_F(SpinSliderTest, OneAnchorForTheWholeBarMovesItAsOnePiece) {
    SpinSlider bar;
    bar.Attach(screen, "bar", 0, 0, 1, nullptr);
    bar.SetAnchors(kAnchorLeft | kAnchorBottom);
    // The combined value 9 is the left and bottom flags together, and one call gives it to each
    // part checked here. The layout is captured only after the anchors are set.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(bar.GetAnchors(i), 9u) << i;
    bar.Show(SW_SHOW);
    bar.CaptureLayout();
    RECT before[3];
    for (int i = 0; i < 3; ++i)
        bar.GetPartRect(i, &before[i], nullptr);
    RECT w{};
    GetWindowRect(screen, &w);
    MoveWindow(screen, w.left, w.top, w.right - w.left + 20, w.bottom - w.top + 50, TRUE);
    bar.ApplyLayout();
    for (int i = 0; i < 3; ++i) {
        RECT r{};
        bar.GetPartRect(i, &r, nullptr);
        // The owner grew by 20 on the right. With the default anchors the decrement button
        // followed that edge; here it stays.
        EXPECT_EQ(r.left, before[i].left) << "part " << i << " keeps its distance from the left";
        EXPECT_EQ(r.top, before[i].top + 50) << "part " << i << " keeps its distance from the bottom";
        EXPECT_EQ(r.right - r.left, before[i].right - before[i].left) << "part " << i;
        EXPECT_EQ(r.bottom - r.top, before[i].bottom - before[i].top) << "part " << i << " keeps its size";
    }
}
