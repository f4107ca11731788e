/*
 * Tests the canvas window from the outside: how a pending edit becomes an undo step, how zoom,
 * scroll bars and margins follow the photo's size, and how keys and the mouse act on the view and
 * the layers. The first tests build a canvas directly, with or without a window; the later ones
 * take it from a shared fixture, open a photo, set a zoom level, send input and read the state
 * back. Zoom levels count from 0 at 1:1, so level 3 is 4:1 and level -2 is 1:3. The notice test
 * also swaps a global callback and flag, which it resets at its end.
 */
#include "editing/PhotoEditWnd.h"
#include "support/PtrVector.h"

#include <gtest/gtest.h>

// A commit takes the pending name with it, so the second commit in a row finds nothing and the
// count stays at 1. An index past the last step gives a null name.
TEST(PhotoEditWnd, CommitRecordsOnlyAPendingStep) {
    PhotoEditWnd canvas;
    canvas.CommitPendingEdit();
    EXPECT_EQ(canvas.GetUndoCount(), 0) << "nothing pending, nothing recorded";
    canvas.SetPendingEdit("Clip art");
    EXPECT_EQ(canvas.HasPendingEdit(), 1);
    canvas.CommitPendingEdit();
    canvas.CommitPendingEdit();
    ASSERT_EQ(canvas.GetUndoCount(), 1);
    EXPECT_STREQ(canvas.GetUndoName(0), "Clip art");
    EXPECT_EQ(canvas.GetUndoName(1), nullptr);
    EXPECT_EQ(canvas.HasPendingEdit(), 0);
}

TEST(PhotoEditWnd, CommitRedrawsTheCanvasWindow) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "CanvasTest";
    RegisterClassA(&wc);
    HWND w = CreateWindowExA(0, "CanvasTest", "", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr,
                             GetModuleHandleA(nullptr), nullptr);
    // A newly shown window already has an area waiting to be painted. It is cleared here, so an
    // update area found afterwards comes from the commit, which asks for a redraw even with
    // nothing pending.
    ValidateRect(w, nullptr);
    PhotoEditWnd canvas(w);
    canvas.CommitPendingEdit();
    EXPECT_TRUE(GetUpdateRect(w, nullptr, FALSE));
    DestroyWindow(w);
}

TEST(PtrVector, CountsElements) {
    int a = 0, b = 0;
    std::vector<int*> v{&a, &b, nullptr};
    // The null pointer is counted too: the result is the number of slots, not of valid objects.
    EXPECT_EQ(PtrVectorCount(v), 3);
    EXPECT_EQ(PtrVectorCount(std::vector<int*>{}), 0);
}

// ---- the canvas's view ----

#include "CanvasFixture.h"
#include "editing/CanvasIds.h"
#include "support/ModuleShell.h"
#include "win32/headless.h"

namespace {

using namespace canvastest;
namespace hl = lh::win32::headless;

using CanvasView = CanvasTest;

TEST_F(CanvasView, FittingPicksTheLevelThatFillsTheView) {
    struct Case {
        int w, h, level;
    } cases[] = {
        {100, 100, 4},     // 5:1
        {3000, 2000, -4},  // 1:5
        {600, 500, 0},     // exactly the room
        {601, 500, -1},
        {10, 10, 15},  // clamped
    };
    // The room is 600 x 500 and the tighter side decides. 100 x 100 fits 500 / 100 = 5 times, so
    // 5:1 is level 4; 3000 / 600 = 5 outweighs 2000 / 500 = 4, so 1:5 is level -4. One pixel too
    // many, 601, already drops to 1:2. 10 x 10 would fit 50 times but stops at level 15.
    for (const Case& c : cases)
        EXPECT_EQ(canvas->FitLevel(c.w, c.h), c.level) << c.w << " x " << c.h;
}

TEST_F(CanvasView, PointsMapBetweenWindowAndImageAtAZoomLevel) {
    Open(TempPath("big.png"), 3000, 2000);
    canvas->UpdateLayout(3, -2, 0);
    ASSERT_EQ(canvas->Zoom(), -2);
    canvas->SetScrollPos(0, 4, 0);
    canvas->SetScrollPos(1, 0, 0);
    // Confirms that the positions were accepted and not limited by the scroll range, since the
    // sums below rely on them.
    ASSERT_EQ(canvas->ScrollX(), 4);
    ASSERT_EQ(canvas->ScrollY(), 0);
    POINT p{10, 10};
    canvas->ClientToImage(&p, 1);
    // Scroll positions are window pixels: (10 + 4) * 3 = 42 and (10 + 0) * 3 = 30. The way back
    // divides first and then takes the scroll off: 42 / 3 - 4 = 10.
    EXPECT_EQ(p.x, 42);
    EXPECT_EQ(p.y, 30);
    canvas->ImageToClient(&p, 1);
    EXPECT_EQ(p.x, 10);
    EXPECT_EQ(p.y, 10);
}

TEST_F(CanvasView, ZoomStopsAtBothEndsAndTheToolbarFollows) {
    Open(TempPath("z.png"), 40, 30);
    canvas->UpdateLayout(3, 15, 0);
    // A first argument of 3 sets the level outright, while 1 and 2 step in and out from the
    // current one. A step past either end leaves the level alone and switches off the toolbar
    // button for that direction.
    canvas->UpdateLayout(1, 1, 0);
    EXPECT_EQ(canvas->Zoom(), 15);
    EXPECT_EQ(host.items[canvas_ids::kItemZoomIn], 0);
    EXPECT_EQ(host.items[canvas_ids::kItemZoomOut], 1);
    EXPECT_EQ(host.zoomPos, 15);
    canvas->UpdateLayout(3, -15, 0);
    canvas->UpdateLayout(2, 1, 0);
    EXPECT_EQ(canvas->Zoom(), -15);
    EXPECT_EQ(host.items[canvas_ids::kItemZoomOut], 0);
    EXPECT_EQ(host.items[canvas_ids::kItemZoomIn], 1);
    EXPECT_EQ(host.items[canvas_ids::kItemFit], 1) << "an explicit zoom can go back to fit";
    testdoc::Doc d(canvas->CurrentImage());
    EXPECT_EQ(d->zoom, -15) << "each photo keeps its level";
}

TEST_F(CanvasView, AScrollBarAppearsOnlyWhenTheImageIsWiderThanTheRoom) {
    Open(TempPath("fit.png"), 600, 500);
    canvas->ShowActualSize(1);
    EXPECT_EQ(canvas->ScrollBar(0).shown, 0);
    EXPECT_EQ(canvas->ScrollBar(1).shown, 0);
    EXPECT_EQ(canvas->RightMargin(), 8);
    EXPECT_EQ(canvas->BottomMargin(), 8);
    RECT r{};
    GetClientRect(canvas->GetHwnd(), &r);
    // The client area is the room plus the margins: 600 + 8 and 500 + 8.
    EXPECT_EQ(r.right, 608);
    EXPECT_EQ(r.bottom, 508);

    Open(TempPath("wide.png"), 601, 500);
    canvas->ShowActualSize(1);
    EXPECT_EQ(canvas->ScrollBar(0).shown, 1);
    // The range is what does not fit: 601 - 600 = 1.
    EXPECT_EQ(canvas->ScrollBar(0).range, 1);
    EXPECT_EQ(canvas->ScrollBar(1).shown, 0);
    // The horizontal bar widens the bottom margin from 8 to 23, yet this does not cost the image
    // its room: 500 rows still fit and no vertical bar follows.
    EXPECT_EQ(canvas->BottomMargin(), 23);
    EXPECT_EQ(canvas->RightMargin(), 8);
}

TEST_F(CanvasView, ArrowKeysStopExactlyAtTheEnds) {
    Open(TempPath("arrows.png"), 700, 500);
    canvas->ShowActualSize(1);
    ASSERT_EQ(canvas->ScrollBar(0).range, 100);
    SetFocus(canvas->GetHwnd());
    // The key counts as handled, result 1, even when the view is already at the end.
    EXPECT_EQ(canvas->OnKeyDown(VK_LEFT, 1), 1);
    EXPECT_EQ(canvas->ScrollX(), 0) << "at the minimum nothing moves";
    canvas->OnKeyDown(VK_RIGHT, 3);
    EXPECT_EQ(canvas->ScrollX(), 3);
    canvas->OnKeyDown(VK_LEFT, 5);
    EXPECT_EQ(canvas->ScrollX(), 0) << "a longer step stops at the minimum";
    canvas->SetScrollPos(0, 98, 0);
    // 98 + 9 would be 107, so the step is cut off at the range of 700 - 600 = 100.
    canvas->OnKeyDown(VK_RIGHT, 9);
    EXPECT_EQ(canvas->ScrollX(), 100);
    SetFocus(host.window);
    EXPECT_EQ(canvas->OnKeyDown(VK_LEFT, 1), 0) << "keys need the focus";
}

TEST_F(CanvasView, KeypadKeysZoomAndFit) {
    Open(TempPath("keys.png"), 3000, 2000);
    SetFocus(canvas->GetHwnd());
    // The photo opens fitted, at 1:5. Each press of plus goes up one level and leaves the fit
    // mode; divide goes to 1:1 and multiply returns to the fitted level.
    ASSERT_EQ(canvas->Zoom(), -4);
    canvas->OnKeyDown(VK_ADD, 1);
    canvas->OnKeyDown(VK_ADD, 1);
    EXPECT_EQ(canvas->Zoom(), -2);
    EXPECT_EQ(canvas->ViewModeNow(), kViewZoom);
    canvas->OnKeyDown(VK_DIVIDE, 1);
    EXPECT_EQ(canvas->Zoom(), 0);
    EXPECT_EQ(canvas->ViewModeNow(), kViewActualSize);
    canvas->OnKeyDown(VK_MULTIPLY, 1);
    EXPECT_EQ(canvas->Zoom(), -4);
    EXPECT_EQ(canvas->ViewModeNow(), kViewFit);
    // A key the canvas has no use for returns 0, meaning not handled.
    EXPECT_EQ(canvas->OnKeyDown('Q', 1), 0);
}

// A 200 x 200 photo with a small layer on top (active) and one in the middle.
struct CanvasMouse : CanvasTest {
    void SetUp() override {
        CanvasTest::SetUp();
        Open(TempPath("layers.png"), 200, 200);
        canvas->ShowActualSize(1);
        HGLOBAL doc = canvas->CurrentImage();
        // Layers are appended below: rebuild the order top, middle, background.
        testdoc::AddLayer(doc, 40, 40, 150, 150, "middle", ORLO_LAYER_BITMAP, RGB(0, 0, 255));
        // Layer positions count from the photo's bottom: with 200 rows, a bottom of 170 and a
        // height of 20, this layer covers rows 10 to 30 from the top and x 10 to 30, clear of the
        // middle layer.
        testdoc::AddLayer(doc, 20, 20, 10, 170, "top", ORLO_LAYER_BITMAP, RGB(255, 0, 0));
        {
            testdoc::Doc d(doc);
            std::swap(d->layers[0], d->layers[2]);  // top, middle, background
            d->activeLayer = 0;
        }
        // The layers were changed directly in the document, so the canvas's transforms are rebuilt
        // to match the new order before any mouse input.
        canvas->Transforms()->Rebuild(doc, 1);
        Pump();
    }
};

TEST_F(CanvasMouse, AClickPicksTheLayerUnderItAndADragPans) {
    // The middle layer spans image x 150..190, y 10..50 (top-down).
    hl::mouseDown(160, 20);
    hl::mouseUp(160, 20);
    Pump();
    EXPECT_EQ(Active(), 1);
    // Selecting another layer is an undo step of its own.
    EXPECT_EQ(canvas->Undo()->UndoStack().size(), 1u);
    EXPECT_EQ(canvas->Undo()->UndoStack().back()->type, kUndoActiveChanged);

    canvas->UpdateLayout(3, 3, 1);  // 4:1, larger than the room
    Pump();
    // Read after the zoom, because a new level may move the scroll position.
    const int before = canvas->ScrollX();
    hl::mouseDown(300, 300);
    hl::mouseMove(280, 290);
    hl::mouseMove(250, 280);
    hl::mouseUp(250, 280);
    Pump();
    // The pointer went from x 300 to 250, and the view scrolls 50 the other way, so the picture
    // stays under the pointer.
    EXPECT_EQ(canvas->ScrollX(), before + 50);
    EXPECT_EQ(Active(), 1) << "a drag picks nothing";
}

TEST_F(CanvasView, EmptyCanvasShowsItsTextAndNothingElse) {
    UpdateWindow(canvas->GetHwnd());
    RedrawWindow(canvas->GetHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    Pump();
    // Some pixel of the text colour is drawn in the middle band.
    bool text = false;
    // Where the letters fall depends on the font, so one pixel of the text colour anywhere in the
    // band is enough and ends both loops.
    for (int y = 230; y < 300 && !text; ++y)
        for (int x = 150; x < 450 && !text; ++x)
            text = hl::screenPixel(x, y) == 0x6B615E;
    EXPECT_TRUE(text);
}

}  // namespace

// ---- the print-matching notice ----

namespace {

std::vector<std::string> g_hints;
// The notice is replaced by a plain function that cannot carry state of its own, so the screen
// names go into a global list.
void recordHint(const char* screen) { g_hints.push_back(screen); }

// The pointer resting on the indicator (bottom-right of the canvas) runs the
// notice screen, anchored at the indicator; only while the photo's data are
// intact, and not during a drag.
TEST_F(CanvasView, ThePointerOnThePrintMatchingIndicatorRunsTheNotice) {
    Open(canvastest::TempPath("pim.png"), 60, 40);
    canvas->CurrentDocument()->hasPim = 1;
    SetPimHintRunner(&recordHint);
    g_hints.clear();
    // The indicator is a 16-pixel square from 18 to 2 pixels off the bottom-right corner, so 10
    // pixels in is its middle. The last case, 20 further left, falls outside it.
    const int x = canvas->CanvasWidth() - 10, y = canvas->CanvasHeight() - 10;
    struct Case {
        int intact;
        WPARAM buttons;
        POINT at;
        bool runs;
    } cases[] = {
        {1, 0, {x, y}, true},
        {0, 0, {x, y}, false},
        {1, MK_LBUTTON, {x, y}, false},
        {1, 0, {x - 20, y}, false},
    };
    for (const Case& c : cases) {
        PimIntact() = c.intact;
        // Emptied for each case, so the size shows whether this one move ran the notice.
        g_hints.clear();
        SendMessageA(canvas->GetHwnd(), WM_MOUSEMOVE, c.buttons, MAKELPARAM(c.at.x, c.at.y));
        EXPECT_EQ(g_hints.size(), c.runs ? 1u : 0u) << c.at.x << "," << c.intact << "," << c.buttons;
    }
    PimIntact() = 1;
    g_hints.clear();
    SendMessageA(canvas->GetHwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
    ASSERT_EQ(g_hints.size(), 1u);
    EXPECT_EQ(g_hints[0], "cr_pimmsg");
    RECT indicator{canvas->CanvasWidth() - 18, canvas->CanvasHeight() - 18, canvas->CanvasWidth() - 2,
                   canvas->CanvasHeight() - 2};
    // The anchor is kept in screen coordinates, so the expected square is converted from the
    // canvas's own; the count of 2 covers its two corner points.
    MapWindowPoints(canvas->GetHwnd(), nullptr, reinterpret_cast<POINT*>(&indicator), 2);
    EXPECT_TRUE(EqualRect(GetHintAnchorRect(), &indicator));
    // The callback and the flag are global, so both are reset for the tests that follow.
    SetPimHintRunner(nullptr);
    PimIntact() = 0;
}

}  // namespace
