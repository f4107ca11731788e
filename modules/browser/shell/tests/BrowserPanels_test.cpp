// The panels' shared machinery on a real skin panel: anchored controls, the
// needs-images flag, the button images painted over the panel's background,
// and the check-box states of a plain panel.
#include "ShellFixture.h"

#include "BrowserIds.h"
#include "BrowserScreenSet.h"
#include "panels/PanelControls.h"
#include "panels/PlainPanel.h"
#include "dib/PackedDib.h"
#include "support/DibUtils.h"

namespace shell_test {

namespace {

using namespace browser;

const ControlRecord kSortControls[] = {
    {"r_name", kNoCaption, kAnchorLeft | kAnchorTop, 91, kControlPushButton},
    {"c_reverse", 1524, kAnchorRight | kAnchorTop, 85, kControlCheckBox},
};

class SortTestPanel : public PlainPanel {
public:
    SortTestPanel() : PlainPanel(kScreenSort), controls(kSortControls, 2) {}
    int OnInit() override {
        controls.Build(*this);
        return 1;
    }
    int MoveIfChanged(const RECT* rect, int repaint) override { return controls.MovePanel(*this, rect, repaint); }
    HGLOBAL SetBackground(HGLOBAL dib) override { return controls.SetPanelBackground(*this, dib, 3); }

    PanelControls controls;
};

RECT placeIn(HWND control, HWND panel) {
    RECT c = {}, p = {};
    GetWindowRect(control, &c);
    GetWindowRect(panel, &p);
    OffsetRect(&c, -p.left, -p.top);
    return c;
}

COLORREF firstPixel(HGLOBAL dib) {
    DibView v(dib);
    if (!v || v.bitCount != 24)
        return 0xFFFFFFFF;
    const BYTE* p = v.rowFromTop(0);
    return RGB(p[2], p[1], p[0]);
}

}  // namespace

using PanelTest = ShellFixture;

TEST_F(PanelTest, ControlsFollowTheirAnchorsAndHiddenOnesKeepNeedingImages) {
    Activate();
    SortTestPanel panel;
    HWND screen = ScreenSet().GetScreen(0)->Window();
    RECT at = {10, 10, 10, 10};
    ASSERT_NE(panel.Create(screen, &at, WS_VISIBLE), nullptr);
    int width = 0, height = 0;
    panel.GetSize(&width, &height);
    HWND name = panel.controls.Place(0).window, reverse = panel.controls.Place(1).window;
    ASSERT_NE(name, nullptr);
    ASSERT_NE(reverse, nullptr);
    const RECT nameBefore = placeIn(name, panel.Window()), reverseBefore = placeIn(reverse, panel.Window());

    // Unmoved: a shown control has its images, a hidden one still needs them.
    ShowWindow(reverse, SW_HIDE);
    RECT same = {10, 10, 10 + width, 10 + height};
    EXPECT_EQ(panel.MoveIfChanged(&same, 1), 0);
    EXPECT_EQ(panel.controls.Place(0).needsImages, 0);
    EXPECT_EQ(panel.controls.Place(1).needsImages, 1);
    ShowWindow(reverse, SW_SHOW);

    // 100 pixels wider: the left-anchored control stays, the right-anchored one follows the edge.
    RECT wider = {10, 10, 110 + width, 10 + height};
    EXPECT_EQ(panel.MoveIfChanged(&wider, 1), 1);
    RECT nameAfter = placeIn(name, panel.Window()), reverseAfter = placeIn(reverse, panel.Window());
    EXPECT_TRUE(EqualRect(&nameAfter, &nameBefore));
    EXPECT_EQ(reverseAfter.left, reverseBefore.left + 100);
    EXPECT_EQ(reverseAfter.right, reverseBefore.right + 100);
    EXPECT_EQ(reverseAfter.top, reverseBefore.top);
    EXPECT_EQ(panel.controls.Place(1).needsImages, 1);

    // A new background: every button's state images are painted over it.
    HGLOBAL background = CreateFilledDib(width + 100, height, RGB(10, 200, 30), 0);
    panel.SetBackground(background);
    EXPECT_EQ(panel.controls.Place(0).needsImages, 0);
    EXPECT_EQ(panel.controls.Place(1).needsImages, 0);
    for (int state = 0; state < 4; ++state)
        EXPECT_NE(TrlGetButtonImage(panel.Window(), "r_name", state), nullptr) << state;
    panel.SetBackground(nullptr);
    GlobalFree(background);
    DestroyWindow(panel.Window());
}

TEST_F(PanelTest, APlainPanelsCheckBoxStatesLandOnTheLibrarysStates) {
    Activate();
    SortTestPanel panel;
    RECT at = {0, 0, 0, 0};
    ASSERT_NE(panel.Create(ScreenSet().GetScreen(0)->Window(), &at, WS_VISIBLE), nullptr);
    RECT place = placeIn(panel.controls.Place(1).window, panel.Window());
    const int w = place.right - place.left, h = place.bottom - place.top;
    auto colour = [](int state) { return RGB(10 * state + 1, 2, 3); };
    // Highest first: a mapping that also set state 3's image on skin state 3 would be caught.
    for (int state = 4; state >= 0; --state) {
        HGLOBAL dib = CreateFilledDib(w, h, colour(state), 0);
        panel.SetButtonStateImage("c_reverse", state, kControlCheckBox, dib);
        GlobalFree(dib);
    }
    struct Case {
        int skinState, panelState;
    } cases[] = {{0, 0}, {4, 1}, {1, 2}, {2, 3}, {3, 4}};
    for (const Case& c : cases)
        EXPECT_EQ(firstPixel(TrlGetButtonImage(panel.Window(), "c_reverse", c.skinState)), colour(c.panelState))
            << "skin state " << c.skinState;
    DestroyWindow(panel.Window());
}

}  // namespace shell_test
