// Skin screens, panels, hosted dialogs and the hint pop-up, built from the
// test skin and driven by injected input.
#include "support/SkinScreen.h"
#include "support/SupportVariant.h"

#include "DibTest.h"
#include "WndTesting.h"
#include "support/ModuleShell.h"
#include "trellui/TrelluiDriver.h"

#include <string>

using namespace wndtest;

namespace {

const std::string kLayout = std::string(SUPPORT_TEST_SKIN_DIR) + "/udf_Support.ui";
const std::string kImages = std::string(SUPPORT_TEST_SKIN_DIR) + "/img_Support.ui";

// Routes the skin notices that reach the module window to the screens.
LRESULT RouteNotices(HWND h, UINT m, WPARAM w, LPARAM l) {
    // Passes on the library's notice codes, which lie in one unbroken range. The screens' answer
    // is dropped, and the host gets 0 in every case.
    if (m >= TRLN_CREATED && m <= TRLN_DIALOG)
        ScreenSet::DispatchNotice(h, m, w, l);
    return 0;
}

// Prepares what a screen needs before it can be created: the loaded skin, the layout path in which
// screens are looked up by name, and a host window that forwards notices.
struct SkinScreenTest : WndFixture {
    HWND module = nullptr;
    void SetUp() override {
        WndFixture::SetUp();
        ResLibrary::SetInstance(GetModuleHandleA(nullptr));
        // An assertion, because without the skin no screen could be built and the rest of the
        // set-up would mean nothing.
        ASSERT_TRUE(TrlLoadSkin(nullptr, 0, kLayout.c_str(), kImages.c_str(), ""));
        SetModuleLayoutPath(kLayout.c_str());
        module = makeHost(0, 0, 600, 500);
        hostAnswer() = RouteNotices;
    }
    void TearDown() override {
        // A hook may refer to locals of the finished test, so it goes first. The library is then
        // reset while the host window still exists, and the window goes last.
        lh::trellui::setModalLoopHook({});
        lh::trellui::resetForTests();
        DestroyWindow(module);
    }
};

// Counts the OnCreate calls and lets a test choose the answer; 0 makes the panel refuse its own
// creation.
class CountingPanel : public SkinPanel {
public:
    using SkinPanel::SkinPanel;
    int created = 0;
    int answer = 1;
    int OnCreate() override {
        ++created;
        return answer;
    }
};

RECT windowRect(HWND w) {
    RECT r{};
    GetWindowRect(w, &r);
    return r;
}

}  // namespace

TEST_F(SkinScreenTest, AScreenIsCreatedFromTheModuleLayout) {
    SkinScreen screen("sup_main");
    HWND w = screen.CreateScreen(module, 20, 30);
    ASSERT_TRUE(w);
    // The position 0, 0 is ignored here, as the call creates nothing new.
    EXPECT_EQ(screen.CreateScreen(module, 0, 0), w) << "an existing window is answered";
    int cw = 0, ch = 0;
    screen.GetSize(&cw, &ch);
    // The size comes from the layout entry, since CreateScreen was given a position alone.
    EXPECT_EQ(cw, 300);
    EXPECT_EQ(ch, 200);
    // The cast is there because WS_POPUP is the top bit, which makes the signed style value
    // negative.
    EXPECT_TRUE(DWORD(GetWindowLongA(w, GWL_STYLE)) & WS_POPUP);
    screen.Show(SW_SHOW);
    EXPECT_EQ(screen.GetState() & kScreenShown, kScreenShown);
    screen.Show(SW_SHOWNA);
    // Showing without activation sets the shown flag just as SW_SHOW does, and hiding clears it.
    EXPECT_EQ(screen.GetState() & kScreenShown, kScreenShown);
    screen.Show(SW_HIDE);
    EXPECT_EQ(screen.GetState() & kScreenShown, 0);
    SkinScreen missing("no_such_screen");
    // A name that isn't in the layout gives null and leaves the object without a window, but
    // usable for further questions.
    EXPECT_EQ(missing.CreateScreen(module, 0, 0), nullptr);
    EXPECT_EQ(missing.IsAlive(), 0);
}

TEST_F(SkinScreenTest, MaximizeOntoTheDesktopMovesTheOwnerThere) {
    SupportVariant variant = kDefaultSupportVariant;
    variant.maximizeOntoDesktop = 1;
    // The variant applies to the whole module, not to one screen. The test passes null at its end
    // so that the setting, and the local it was given, don't carry over into other tests.
    SetSupportVariant(&variant);
    SkinScreen screen("sup_main");
    HWND w = screen.CreateScreen(module, 20, 30);
    ASSERT_TRUE(w);
    screen.Show(SW_SHOW);
    screen.ToggleMaximize(0, 0);
    EXPECT_EQ(screen.GetState() & kScreenMaximized, kScreenMaximized);
    EXPECT_TRUE(DWORD(GetWindowLongA(w, GWL_STYLE)) & WS_MAXIMIZE);
    // No shell icon view here: the owner covers the desktop.
    RECT desktop = windowRect(GetDesktopWindow()), owner = windowRect(module);
    EXPECT_TRUE(EqualRect(&desktop, &owner));
    screen.ToggleMaximize(0, 0);
    EXPECT_EQ(screen.GetState() & kScreenMaximized, 0);
    EXPECT_FALSE(DWORD(GetWindowLongA(w, GWL_STYLE)) & WS_MAXIMIZE);
    RECT restored = windowRect(w);
    owner = windowRect(module);
    // The owner doesn't go back to its old 600 by 500 place: it takes the rectangle of the
    // restored screen.
    EXPECT_TRUE(EqualRect(&restored, &owner)) << "the owner follows the restored screen";
    SetSupportVariant(nullptr);
}

TEST_F(SkinScreenTest, ToggleMaximizeTwiceRestoresTheScreen) {
    SkinScreen screen("sup_main");
    HWND w = screen.CreateScreen(module, 20, 30);
    ASSERT_TRUE(w);
    screen.Show(SW_SHOW);
    // Kept so that the second toggle can be compared with the exact place and size before the
    // first.
    RECT before = windowRect(w);
    screen.ToggleMaximize(0, 0);
    EXPECT_EQ(screen.GetState() & kScreenMaximized, kScreenMaximized);
    RECT big = windowRect(w);
    RECT parent = windowRect(module);
    EXPECT_TRUE(EqualRect(&big, &parent)) << "the screen covers its maximised parent";
    screen.ToggleMaximize(0, 0);
    RECT after = windowRect(w);
    EXPECT_TRUE(EqualRect(&before, &after));
    EXPECT_EQ(screen.GetState() & kScreenMaximized, 0);
    // Dragging is enabled again: a press on the background moves the screen.
    POINT p = at(w, 200, 150);
    // The queue is pumped after every step, so the press is handled before the pointer moves and
    // the drag starts from the right place.
    hl::mouseMove(p.x, p.y);
    pump();
    hl::mouseDown(p.x, p.y);
    pump();
    hl::mouseMove(p.x + 30, p.y + 10);
    pump();
    hl::mouseUp(p.x + 30, p.y + 10);
    pump();
    // The pointer went 30 to the right, and the window's left edge must have followed by the same
    // amount.
    EXPECT_EQ(windowRect(w).left, before.left + 30);
}

TEST_F(SkinScreenTest, TheLayoutFlagAndTheBackground) {
    SkinPanel panel("sup_panel");
    SkinScreen screen("sup_main");
    HWND main = screen.CreateScreen(module, 0, 0);
    ASSERT_TRUE(main);
    ASSERT_TRUE(panel.CreateScreen(main, 10, 90));
    // A new panel has no pending layout change, and storing 0 leaves it that way.
    EXPECT_EQ(panel.IsLayoutChanged(1), 0);
    panel.SetLayoutChanged(0);
    EXPECT_EQ(panel.IsLayoutChanged(1), 0);
    HGLOBAL red = dibtest::solid24(120, 80, RGB(255, 0, 0));
    EXPECT_EQ(panel.SetBackground(red), nullptr);
    // Setting the flag also throws the background away, since an image made for the old layout no
    // longer fits. This is why the test doesn't free the image itself.
    panel.SetLayoutChanged(1);
    EXPECT_EQ(panel.IsLayoutChanged(1), 1) << "1 is stored while hidden";
    EXPECT_EQ(panel.IsLayoutChanged(-1), 0) << "-1 asks only a visible screen";
    EXPECT_EQ(panel.GetBackground(), nullptr) << "and drops the background";
}

TEST_F(SkinScreenTest, APanelInsideAScreenShowsTheBackgroundItIsGiven) {
    SkinScreen screen("sup_main");
    HWND main = screen.CreateScreen(module, 0, 0);
    ASSERT_TRUE(main);
    screen.Show(SW_SHOW);
    CountingPanel panel("sup_panel");
    HWND w = panel.CreateScreen(main, 10, 90);
    ASSERT_TRUE(w);
    // Creation calls OnCreate exactly once, and an answer of 1 lets the window stay.
    EXPECT_EQ(panel.created, 1);
    EXPECT_EQ(GetParent(w), main);
    EXPECT_EQ(GetWindowLongA(w, GWL_STYLE) & WS_CHILD, LONG(WS_CHILD));
    ShowWindow(w, SW_SHOW);
    // A background with a green left half and a blue right half.
    HGLOBAL bg = dibtest::make(120, 80, 24, [](int x, int) { return x < 60 ? RGB(0, 255, 0) : RGB(0, 0, 255); });
    EXPECT_EQ(panel.SetBackground(bg), nullptr);
    UpdateWindow(w);
    pump();
    EXPECT_EQ(pixelOf(w, 5, 5), RGB(0, 255, 0));
    EXPECT_EQ(pixelOf(w, 100, 5), RGB(0, 0, 255));
    // Straddles the colour border: 70 - 50 gives a width of 20, and the first column, x = 50, is
    // still green. Pixels are stored as blue, green, red, so byte 0 is 0 and byte 1 is 255.
    RECT crop{50, 0, 70, 10};
    HGLOBAL part = panel.CropBackground(&crop);
    {
        // The inner block ends the view's life before the memory it looks at is freed. The cropped
        // image is the caller's to free.
        DibView v(part);
        ASSERT_TRUE(v.ok());
        EXPECT_EQ(v.width, 20);
        EXPECT_EQ(v.rowFromTop(0)[0], 0) << "blue of the green pixel";
        EXPECT_EQ(v.rowFromTop(0)[1], 255);
    }
    GlobalFree(part);
    // The right edge, 130, lies beyond the 120-wide background. Such a crop is refused as a whole,
    // not cut down to the part that exists.
    RECT outside{100, 0, 130, 10};
    EXPECT_EQ(panel.CropBackground(&outside), nullptr);
    // Dragging is off: a press on the panel's background leaves it in place.
    RECT before = windowRect(w);
    POINT p = at(w, 5, 5);
    hl::mouseDown(p.x, p.y);
    hl::mouseMove(p.x + 20, p.y);
    hl::mouseUp(p.x + 20, p.y);
    pump();
    RECT after = windowRect(w);
    EXPECT_TRUE(EqualRect(&before, &after));
    // The same 120 by 80 size, 10 further to the right. The first call moves the panel and answers
    // 1; the second finds it already there and answers 0. A real move also marks the layout as
    // changed.
    RECT moved{20, 90, 140, 170};
    EXPECT_EQ(panel.MoveTo(&moved, 1), 1);
    EXPECT_EQ(panel.MoveTo(&moved, 1), 0);
    EXPECT_EQ(panel.IsLayoutChanged(1), 1);
    // A panel whose OnCreate refuses answers null.
    CountingPanel refusing("sup_panel");
    refusing.answer = 0;
    RECT at{0, 0, 50, 40};
    // OnCreate does run, as the count of 1 shows, but its 0 makes the creation fail.
    EXPECT_EQ(refusing.CreateScreenAt(main, 0, &at), nullptr);
    EXPECT_EQ(refusing.created, 1);
}

TEST_F(SkinScreenTest, PlaceControlMovesAnEdit) {
    SkinScreen screen("sup_main");
    HWND main = screen.CreateScreen(module, 0, 0);
    ASSERT_TRUE(main);
    // In the coordinates of the parent's client area, 200 wide and 30 high.
    RECT r{20, 100, 220, 130};
    EXPECT_EQ(screen.PlaceControl("name", 0, &r), 1);
    RECT child{};
    EXPECT_EQ(screen.GetChildRect(TrlFindControl(main, "name"), &child), 1);
    EXPECT_TRUE(EqualRect(&child, &r));
    RECT inner{};
    // The inner edit window must be resized along with its control. Its client area fills the full
    // 200 by 30.
    GetClientRect(TrlGetEditWindow(main, "name"), &inner);
    EXPECT_EQ(inner.right, 200);
    EXPECT_EQ(inner.bottom, 30);
    EXPECT_EQ(screen.PlaceControl("ok", 0, &r), 0) << "a button has no edit window";
}

TEST_F(SkinScreenTest, ADialogSizesItsHostWindow) {
    // Starts at 40 by 40, smaller than the dialog, so a missing resize would show.
    HWND host = makeHost(50, 50, 40, 40);
    SkinDialog dialog("sup_dialog");
    HWND w = dialog.CreateScreen(host, 0, 0);
    ASSERT_TRUE(w);
    EXPECT_EQ(GetParent(w), host);
    RECT r = windowRect(host);
    // The host takes the dialog's layout size, 200 by 120, and keeps its top left corner.
    EXPECT_EQ(r.right - r.left, 200);
    EXPECT_EQ(r.bottom - r.top, 120);
    EXPECT_EQ(r.left, 50) << "not moved";
    EXPECT_EQ(dialog.FetchHostSkin(), 0) << "no host skin without a host";
    EXPECT_EQ(dialog.CropFrameImage(&r), nullptr);
    DestroyWindow(host);
}

TEST_F(SkinScreenTest, TheScreenSetSendsCommandsToTheNumberedOrActiveScreen) {
    // These screens have no layout name and no window: the set calls the objects directly, so a
    // command needs neither.
    struct Recording : SkinScreen {
        int last = 0;
        int OnCommand(int id, int, int) override {
            last = id;
            // The answer depends on the id, so the test can see that the set returns the screen's
            // own result: 200 gives 201.
            return id + 1;
        }
    } first, second;
    EXPECT_EQ(ScreenSet::SendCommand(0, 5, 0, 0), 0) << "no screen";
    // Add answers the number under which the screen is then addressed.
    ASSERT_EQ(ScreenSet::Add(&first), 0);
    ASSERT_EQ(ScreenSet::Add(&second), 1);
    EXPECT_EQ(ScreenSet::SendCommand(0, 200, 0, 0), 201);
    EXPECT_EQ(first.last, 200);
    // -1 stands for the active screen. Adding screens doesn't make one active, so nothing is
    // called until SetActive.
    EXPECT_EQ(ScreenSet::SendCommand(-1, 7, 0, 0), 0) << "no active screen";
    ScreenSet::SetActive(1);
    EXPECT_EQ(ScreenSet::SendCommand(-1, 7, 0, 0), 8);
    EXPECT_EQ(second.last, 7);
}

TEST_F(SkinScreenTest, FrameMessagesGoToEveryScreenOrTheActiveOne) {
    // The broadcast answers a running count and the single message a fixed 5, so the result tells
    // which of the two ways a message took.
    struct Frames : SkinScreen {
        int broadcasts = 0;
        std::vector<UINT> types;
        int OnFrameBroadcast(int, int) override { return ++broadcasts; }
        int OnFrameMessage(HWND, UINT type, int, int) override {
            types.push_back(type);
            return 5;
        }
    } a, b;
    EXPECT_EQ(ScreenSet::SendFrameMessage(module, 3, 0, 0), 0) << "no active screen";
    ScreenSet::Add(&a);
    ScreenSet::Add(&b);
    ScreenSet::SetActive(0);
    // Type 2 is a broadcast and reaches both screens, although just the first is active.
    EXPECT_EQ(ScreenSet::SendFrameMessage(module, 2, 0, 0), 1);
    EXPECT_EQ(a.broadcasts, 1);
    EXPECT_EQ(b.broadcasts, 1);
    // Type 3 goes to the active screen alone, so b's list stays empty.
    EXPECT_EQ(ScreenSet::SendFrameMessage(module, 3, 0, 0), 5);
    EXPECT_EQ(a.types, (std::vector<UINT>{3}));
    EXPECT_TRUE(b.types.empty());
}

TEST_F(SkinScreenTest, RadioAndCheckStatesAreMappedForTheLibrary) {
    SkinScreen screen("sup_main");
    HWND main = screen.CreateScreen(module, 0, 0);
    ASSERT_TRUE(main);
    HWND radio = TrlCreateControl(7, "opt", main, WS_VISIBLE, 10, 100, 40, 120);
    ASSERT_TRUE(radio);
    // The control spans 10 to 40 and 100 to 120, so a 30 by 20 image covers it exactly and the
    // pixel at 15, 10 lies in the middle.
    HGLOBAL red = dibtest::solid24(30, 20, RGB(255, 0, 0));
    screen.SetButtonStateImage("opt", 1, 2, red);
    TrlCheckRadio(main, "opt");
    screen.Show(SW_SHOW);
    UpdateWindow(main);
    pump();
    // Checked shows state 4: the image given for state 1 of a radio button.
    EXPECT_EQ(pixelOf(radio, 15, 10), RGB(255, 0, 0));
    // The image stays the caller's, and it is freed after the painting has been checked.
    GlobalFree(red);
}

// A module whose build maps the states in full gives a disabled image to the
// pressed state too; the default build makes every state other than 1 the
// pointer-over one.
TEST_F(SkinScreenTest, ADisabledStateIsMappedAsTheModulesBuildSays) {
    SkinScreen screen("sup_main");
    HWND main = screen.CreateScreen(module, 0, 0);
    ASSERT_TRUE(main);
    ASSERT_TRUE(TrlCreateControl(6, "box", main, WS_VISIBLE, 10, 100, 40, 120));
    HGLOBAL grey = dibtest::solid24(30, 20, RGB(128, 128, 128));
    screen.SetButtonStateImage("box", 3, 3, grey);
    // In the default build the disabled image lands in slot 1, the pointer-over one, and slot 3
    // stays empty.
    EXPECT_NE(TrlGetButtonImage(main, "box", 1), nullptr);
    EXPECT_EQ(TrlGetButtonImage(main, "box", 3), nullptr);
    SupportVariant full = kDefaultSupportVariant;
    full.fullButtonStates = 1;
    SetSupportVariant(&full);
    // A second control, so the image already stored on the first can't affect the checks. The same
    // call now fills slots 2 and 3 and leaves slot 1 empty.
    ASSERT_TRUE(TrlCreateControl(6, "box2", main, WS_VISIBLE, 50, 100, 80, 120));
    screen.SetButtonStateImage("box2", 3, 3, grey);
    EXPECT_NE(TrlGetButtonImage(main, "box2", 2), nullptr);
    EXPECT_NE(TrlGetButtonImage(main, "box2", 3), nullptr);
    EXPECT_EQ(TrlGetButtonImage(main, "box2", 1), nullptr);
    SetSupportVariant(nullptr);
    GlobalFree(grey);
}

TEST_F(SkinScreenTest, AHintStaysOpenWhileClicksFallInsideItsAnchor) {
    RECT anchor{100, 300, 140, 320};
    // Set before Run, because the hint is placed from this rectangle and tests clicks against it.
    SetHintAnchorRect(&anchor);
    SkinHintPopup hint("sup_hint");
    HWND seen = nullptr;
    bool openAfterAnchorClick = false;
    int textPixels = 0;
    RECT placed{};
    // Run doesn't return until the hint closes, so whatever needs the open window happens in this
    // hook. It stores its findings in locals for the checks after Run.
    lh::trellui::setModalLoopHook([&](HWND dialog, const char*) {
        seen = dialog;
        placed = windowRect(dialog);
        UpdateWindow(dialog);
        RECT text = hint.GetTextRect();
        // Counts the pixels that have exactly the text colour. One is enough, so the test doesn't
        // depend on the shapes of the letters.
        for (int y = text.top; y < text.bottom; ++y)
            for (int x = text.left; x < text.right; ++x)
                textPixels += pixelOf(dialog, x, y) == RGB(0x5E, 0x61, 0x6B);
        // The middle of the anchor, outside the hint itself. The hint must survive this click, and
        // the next one, in its own client area, closes it and ends Run.
        hl::click(120, 310);
        pump();
        openAfterAnchorClick = IsWindow(dialog) && IsWindowVisible(dialog);
        POINT inside = at(dialog, 80, 20);
        hl::click(inside.x, inside.y);
    });
    EXPECT_EQ(hint.Run(module), 1);
    // Shows that the hook ran; otherwise the other locals would still hold their starting values.
    ASSERT_TRUE(seen);
    EXPECT_TRUE(openAfterAnchorClick);
    EXPECT_FALSE(IsWindow(seen)) << "a click in its own client area closes it";
    EXPECT_STREQ(hint.GetText(), "Drag a picture onto the canvas to add it to your photo.");
    // The tip's left edge at the anchor's centre, its bottom at the anchor's top.
    EXPECT_EQ(placed.left, 120 - 10);
    // The hint is 90 high, so with its bottom at 300 its top is at 210. The tip is 10 in from the
    // left edge, which puts that edge at 110 for an anchor centre of (100 + 140) / 2 = 120.
    EXPECT_EQ(placed.top, 300 - 90);
    EXPECT_GT(textPixels, 0) << "the hint text is painted in its colour";
}
