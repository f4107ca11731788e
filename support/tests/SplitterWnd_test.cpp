// Splitter bar: hovering, dragging with the inverted outline on the screen,
// the range from the parent and the panes resized on release.
#include "support/SplitterWnd.h"
#include "support/SupportVariant.h"

#include "DibTest.h"
#include "WndTesting.h"

using namespace wndtest;

namespace {

// The pane colours differ from each other, from their own inverses and from the black bar, so one
// pixel tells which of them is on top.
constexpr COLORREF kLeft = RGB(0, 200, 0);
constexpr COLORREF kRight = RGB(0, 0, 255);

// Parent is a plain function without access to the fixture, so it reaches the windows through
// these pointers. SetUp points them at the current test's members.
PictureWnd* g_left = nullptr;
PictureWnd* g_right = nullptr;
SplitterWnd* g_bar = nullptr;

// The parent: allows the bar between screen x 60 and 300 and moves the
// panes and the bar by the distance it is told.
LRESULT Parent(HWND, UINT m, WPARAM w, LPARAM l) {
    if (m == kMsgSplitterRange) {
        reinterpret_cast<POINT*>(w)->x = 60;
        reinterpret_cast<POINT*>(l)->x = 300;
    } else if (m == kMsgSplitterMoved) {
        // The distance is signed and added to the starting layout, not to the current one, so this
        // fits one drag per test. A distance of 28 gives a left pane of 0 to 178, a bar of 178 to
        // 184 and a right pane from 184.
        int d = int(l);
        RECT r{0, 0, 150 + d, 300};
        g_left->MoveTo(&r, 1);
        RECT b{150 + d, 0, 156 + d, 300};
        g_bar->MoveTo(&b, 1);
        RECT q{156 + d, 0, 400, 300};
        g_right->MoveTo(&q, 1);
    }
    return 0;
}

struct SplitterTest : WndFixture {
    HWND host = nullptr;
    PictureWnd left, right;
    SplitterWnd bar;
    void SetUp() override {
        WndFixture::SetUp();
        host = makeHost(0, 0, 400, 300);
        // Must be in place before a drag starts, since the bar asks for its range when it is
        // pressed.
        hostAnswer() = Parent;
        g_left = &left;
        g_right = &right;
        g_bar = &bar;
        RECT l{0, 0, 150, 300}, r{156, 0, 400, 300}, b{150, 0, 156, 300};
        left.Create(host, &l, nullptr, WS_VISIBLE);
        left.SetImage(dibtest::solid24(4, 4, kLeft));
        right.Create(host, &r, nullptr, WS_VISIBLE);
        right.SetImage(dibtest::solid24(4, 4, kRight));
        ASSERT_EQ(bar.Create(host, &b), 1);
        bar.Show(SW_SHOW);
        pump();
    }
    void TearDown() override { DestroyWindow(host); }
    std::vector<Logged> sent(UINT msg) {
        std::vector<Logged> out;
        for (auto& m : hostLog())
            if (m.msg == msg)
                out.push_back(m);
        return out;
    }
    // Pumps after the move so that the bar handles each position separately instead of finding
    // several queued.
    void step(int x, int y) {
        hl::mouseMove(x, y);
        pump();
    }
    // Of two neighbouring pixels of the checkerboard, exactly one is inverted.
    bool outlineAt(int x, int y, COLORREF under) {
        // For kLeft, which is 0,200,0, the inverse is 255,55,255. Both pixels must match exactly,
        // so a solid bar or a bare pane fails.
        COLORREF inverted = RGB(255 - GetRValue(under), 255 - GetGValue(under), 255 - GetBValue(under));
        COLORREF a = hl::screenPixel(x, y), b = hl::screenPixel(x + 1, y);
        return (a == inverted && b == under) || (a == under && b == inverted);
    }
};

}  // namespace

TEST_F(SplitterTest, HoveringMakesTheBarHot) {
    step(153, 100);
    EXPECT_TRUE(bar.IsHot());
    // While the bar holds the capture, moves outside it still reach it, so the step to x 100 can
    // end the hot state.
    EXPECT_EQ(GetCapture(), bar.GetHwnd());
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_SIZEWE));
    step(100, 100);
    EXPECT_FALSE(bar.IsHot());
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_ARROW));
    EXPECT_EQ(hl::screenPixel(152, 100), RGB(0, 0, 0)) << "a bar without image is black";
}

TEST_F(SplitterTest, DraggingDrawsAnOutlineAndResizesThePanes) {
    step(152, 100);
    hl::mouseDown(152, 100);
    pump();
    ASSERT_EQ(sent(kMsgSplitterRange).size(), 1u);
    step(170, 100);
    step(180, 100);
    // The outline's left edge follows the pointer itself, even though the bar was grabbed 2 pixels
    // in from its own left edge.
    EXPECT_EQ(bar.GetOutline().left, 180);
    EXPECT_TRUE(outlineAt(181, 100, kRight)) << "the outline at the new place";
    EXPECT_FALSE(outlineAt(171, 100, kRight)) << "the previous outline is erased";
    EXPECT_EQ(hl::screenPixel(171, 100), kRight);
    hl::mouseUp(180, 100);
    pump();
    auto moved = sent(kMsgSplitterMoved);
    ASSERT_EQ(moved.size(), 1u);
    // Measured from the press: 180 - 152.
    EXPECT_EQ(moved[0].l, LPARAM(28));
    RECT outline = bar.GetOutline();
    EXPECT_TRUE(IsRectEmpty(&outline));
    // The release has moved the bar and both panes; this lets them repaint before the screen is
    // read.
    pump();
    EXPECT_EQ(hl::screenPixel(181, 100), RGB(0, 0, 0)) << "the bar itself, no outline left";
    EXPECT_EQ(hl::screenPixel(175, 100), kLeft);
    EXPECT_EQ(hl::screenPixel(185, 100), kRight);
}

TEST_F(SplitterTest, ADragHandledAfterThePointerMovedOnIsMeasuredFromItsMessages) {
    // A busy program: the press, the moves and the release are all queued
    // before the bar handles the first of them.
    step(152, 100);
    hl::mouseDown(152, 100);
    hl::mouseMove(170, 100);
    hl::mouseMove(182, 100);
    hl::mouseUp(182, 100);
    pump();
    auto moved = sent(kMsgSplitterMoved);
    ASSERT_EQ(moved.size(), 1u);
    // 182 - 152. The pointer is already at 182 when the press is handled, so taking the start from
    // its current place would give 0.
    EXPECT_EQ(moved[0].l, LPARAM(30));
}

TEST_F(SplitterTest, APressWithoutMovingSendsNoDistance) {
    step(152, 100);
    hl::click(152, 100);
    pump();
    // The range is requested on the press itself, before it is known whether a drag will follow.
    EXPECT_EQ(sent(kMsgSplitterRange).size(), 1u);
    EXPECT_EQ(sent(kMsgSplitterMoved).size(), 0u);
}

// A module whose splitter has a dead zone: the outline waits for 3 pixels of
// movement, and a shorter drag reports no distance.
class DeadZoneSplitterTest : public SplitterTest {
protected:
    // The variant is installed after the bar has been created and still takes effect, because the
    // dead zone matters only during a drag.
    void SetUp() override {
        SplitterTest::SetUp();
        variant_.splitterDeadZone = 3;
        SetSupportVariant(&variant_);
    }
    void TearDown() override {
        // The variant is a member of this fixture, so the pointer to it is withdrawn before the
        // object is destroyed.
        SetSupportVariant(nullptr);
        SplitterTest::TearDown();
    }
    // A copy of the defaults, so changing the dead zone does not affect other tests.
    SupportVariant variant_ = kDefaultSupportVariant;
};

TEST_F(DeadZoneSplitterTest, TheOutlineWaitsForThreePixels) {
    step(152, 100);
    hl::mouseDown(152, 100);
    pump();
    step(154, 100);
    RECT outline = bar.GetOutline();
    EXPECT_TRUE(IsRectEmpty(&outline)) << "2 pixels: not yet";
    step(160, 100);
    EXPECT_EQ(bar.GetOutline().left, 160);
    hl::mouseUp(160, 100);
    pump();
    auto moved = sent(kMsgSplitterMoved);
    ASSERT_EQ(moved.size(), 1u);
    // The full 160 - 152 is reported; the 3 pixels of the dead zone are not subtracted.
    EXPECT_EQ(moved[0].l, LPARAM(8));
}

TEST_F(DeadZoneSplitterTest, AShortDragReportsNoDistance) {
    step(152, 100);
    hl::mouseDown(152, 100);
    pump();
    step(154, 100);
    hl::mouseUp(154, 100);
    pump();
    // Accepts either no message or messages with distance 0, since both leave the panes where they
    // are.
    for (const auto& m : sent(kMsgSplitterMoved))
        EXPECT_EQ(m.l, 0);
}

TEST_F(SplitterTest, TheBarStaysInsideTheRange) {
    step(152, 100);
    hl::mouseDown(152, 100);
    pump();
    step(10, 100);
    EXPECT_EQ(bar.GetOutline().left, 60) << "left of the minimum";
    EXPECT_TRUE(outlineAt(61, 100, kLeft));
    hl::mouseUp(10, 100);
    pump();
    auto moved = sent(kMsgSplitterMoved);
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0].l, LPARAM(60 - 152)) << "the distance to where the outline was";
    // The distance of -92 puts the bar at 58 to 64, so the right pane now covers x 70.
    EXPECT_EQ(hl::screenPixel(70, 100), kRight);
}

TEST_F(SplitterTest, NoOutlineFarFromTheParentsLeftEdge) {
    step(152, 100);
    hl::mouseDown(152, 100);
    pump();
    step(190, 100);
    EXPECT_EQ(bar.GetOutline().left, 190);
    step(250, 100);
    EXPECT_EQ(bar.GetOutline().left, 190) << "197 pixels or more from the edge: the last outline stays";
    EXPECT_TRUE(outlineAt(191, 100, kRight));
    EXPECT_EQ(hl::screenPixel(251, 100), kRight);
    hl::mouseUp(250, 100);
    pump();
    ASSERT_EQ(sent(kMsgSplitterMoved).size(), 1u);
    // 250 - 152: the reported distance follows the pointer within the range, not the outline that
    // stayed behind at 190.
    EXPECT_EQ(sent(kMsgSplitterMoved)[0].l, LPARAM(98));
}
