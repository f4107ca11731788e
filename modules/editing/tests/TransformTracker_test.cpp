// The frame around the active layer and its move, resize and rotate gestures,
// driven by injected mouse and key input on a canvas at 1:1.
#include "CanvasFixture.h"
#include "editing/TransformTracker.h"
#include "pixwork/Pixwork.h"

#include <cmath>

namespace {

using namespace canvastest;
namespace hl = lh::win32::headless;

// A 400 x 300 photo with a 200 x 100 layer on top whose frame lies at
// window (50, 50)-(250, 150).
struct TrackerTest : CanvasTest {
    HGLOBAL doc = nullptr;
    void SetUp() override {
        CanvasTest::SetUp();
        // The mode is shared by the process and changes what the tracker accepts, so it is cleared
        // on both sides of each test.
        DecorationMode() = 0;
        Open(TempPath("tracker.png"), 400, 300);
        doc = canvas->CurrentImage();
        // y counts from the bottom: the layer's top is 300 - 150 - 100 = 50. The layer is added
        // behind the photo and swapped to the front, and the transforms are rebuilt after the swap
        // so that entry 0 belongs to it.
        testdoc::AddLayer(doc, 200, 100, 50, 150, "top", ORLO_LAYER_BITMAP, RGB(255, 0, 0));
        {
            testdoc::Doc d(doc);
            std::swap(d->layers[0], d->layers[1]);
            d->activeLayer = 0;
        }
        canvas->Transforms()->Rebuild(doc, 1);
        canvas->ShowActualSize(1);
        paint();
    }
    void TearDown() override {
        DecorationMode() = 0;
        CanvasTest::TearDown();
    }
    // The frame is laid out while drawing, so a test that changes the layer or the mode must paint
    // before it relies on the frame or its handles.
    void paint() {
        RedrawWindow(canvas->GetHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        Pump();
    }
    TransformTracker& tracker() { return *canvas->Tracker(); }
    LayerTransform* transform() { return canvas->Transforms()->GetAt(0); }
    SIZE layerSize() {
        testdoc::Doc d(doc);
        int w = 0, h = 0;
        GetDibSize(testdoc::Mask(d.layer(0)), &w, &h);
        return {w, h};
    }
    POINT layerPos() {
        testdoc::Doc d(doc);
        return {d.layer(0).x, d.layer(0).y};
    }
    size_t steps() { return canvas->Undo()->UndoStack().size(); }
};

TEST_F(TrackerTest, HitCodesFollowCornersThenEdges) {
    ASSERT_EQ(tracker().LayerFrame().left, 50);
    ASSERT_EQ(tracker().LayerFrame().bottom, 150);
    struct Case {
        int x, y, code;
    } cases[] = {
        {50, 50, kHitTopLeft},  {250, 50, kHitTopRight}, {250, 150, kHitBottomRight}, {50, 150, kHitBottomLeft},
        {56, 56, kHitTopLeft},  // distance 8.48 truncates to 8
        {150, 52, kHitTop},     {248, 100, kHitRight},   {150, 148, kHitBottom},      {52, 100, kHitLeft},
        {150, 100, kHitInside}, {40, 100, kHitOutside},  {47, 100, kHitLeft},         {150, 153, kHitOutside},
    };
    // (47, 100) still hits although it lies 3 pixels outside the left edge, while (150, 153), 3
    // below the bottom, doesn't: the band isn't the same on all sides.
    for (const Case& c : cases)
        EXPECT_EQ(tracker().HitTest(c.x, c.y), c.code) << c.x << ", " << c.y;
}

TEST_F(TrackerTest, AClickWithoutMovementChangesNothing) {
    const POINT before = layerPos();
    hl::mouseDown(150, 100);
    hl::mouseUp(150, 100);
    Pump();
    EXPECT_EQ(steps(), 0u);
    EXPECT_EQ(layerPos().x, before.x);
    EXPECT_EQ(GetCapture(), nullptr) << "the button-up reached the canvas and ended its pan";
}

TEST_F(TrackerTest, ADragMovesTheLayerAsOneStepAndUndoPutsItBack) {
    hl::mouseDown(150, 100);
    hl::mouseMove(160, 100);
    hl::mouseMove(180, 90);
    hl::mouseUp(180, 90);
    Pump();
    ASSERT_EQ(steps(), 1u);
    EXPECT_EQ(canvas->Undo()->UndoStack().back()->type, kUndoLayerMoved);
    // The drag counts from the first move, not from the press: 160 to 180 is 20 to the right,
    // giving 70, and 100 to 90 is 10 up, giving y = 160.
    EXPECT_EQ(layerPos().x, 70);
    EXPECT_EQ(layerPos().y, 160);
    canvas->OnCommand(302);
    EXPECT_EQ(layerPos().x, 50);
    EXPECT_EQ(layerPos().y, 150);
}

TEST_F(TrackerTest, AMoveMustLeaveMoreThanOnePixelInside) {
    struct Case {
        int left, x;  // the outline's left, the layer's x afterwards
    } cases[] = {{-199, 50}, {-198, -198}, {398, 398}, {399, 398}};
    for (const Case& c : cases) {
        tracker().ApplyMove(canvas->Undo(), c.left, 150);
        EXPECT_EQ(layerPos().x, c.x) << c.left;
    }
}

TEST_F(TrackerTest, ResizingKeepsTheShapeAndStopsAtTheHandleSize) {
    hl::mouseDown(250, 150);
    hl::mouseMove(240, 150);
    hl::mouseMove(100, 150);  // 50 wide: 50 x 25
    hl::mouseUp(100, 150);
    Pump();
    ASSERT_EQ(steps(), 1u);
    EXPECT_EQ(canvas->Undo()->UndoStack().back()->type, kUndoLayerScaled);
    EXPECT_EQ(layerSize().cx, 50);
    EXPECT_EQ(layerSize().cy, 25);
    EXPECT_EQ(layerPos().x, 50) << "the top-left corner stays";
    // The top stays 50 down and the layer is now 25 high, so its lower edge is 225 from the
    // bottom.
    EXPECT_EQ(layerPos().y, 300 - 50 - 25);

    canvas->OnCommand(302);
    paint();
    // By the top-right corner this time (a second press at the same place would be a double click).
    hl::mouseDown(250, 50);
    hl::mouseMove(240, 50);
    hl::mouseMove(20, 50);  // past the left edge: a 10 x 10 outline
    hl::mouseUp(20, 50);
    Pump();
    // The 10 x 10 outline is 0.05 of the width but 0.1 of the height. The larger ratio wins, which
    // gives 20 x 10.
    EXPECT_DOUBLE_EQ(transform()->scale, 0.1);
    EXPECT_EQ(layerSize().cx, 20);
    EXPECT_EQ(layerSize().cy, 10);
}

TEST_F(TrackerTest, ResizingByLessThanHalfAPercentIsIgnored) {
    struct Case {
        RECT outline;
        double scale;
    } cases[] = {{{50, 50, 251, 150}, 1.0}, {{50, 50, 249, 150}, 1.0},
                 {{50, 50, 248, 149}, 0.99}};
    for (const Case& c : cases) {
        // 201 / 200 = 1.005 still leaves the scale at 1; 198 / 200 and 99 / 100 are both 0.99 and
        // are applied, the one step counted below.
        tracker().ApplyScale(canvas->Undo(), transform(), c.outline);
        EXPECT_DOUBLE_EQ(transform()->scale, c.scale) << c.outline.right;
    }
    EXPECT_EQ(steps(), 1u);
}

TEST_F(TrackerTest, EscDuringARotationRestoresTheTransform) {
    const LayerTransform before = *transform();
    hl::mouseDown(150, 35);  // the rotate icon above the frame
    hl::mouseMove(50, 100);
    hl::mouseMove(150, 0);
    // The button is still down when Esc arrives, so the key itself has to end the capture as well
    // as put back the angle and the source bitmaps.
    hl::keyPress(VK_ESCAPE);
    Pump();
    EXPECT_EQ(steps(), 0u);
    EXPECT_EQ(transform()->angle, before.angle);
    EXPECT_EQ(transform()->sourceImage, before.sourceImage);
    EXPECT_EQ(transform()->sourcesHeld, before.sourcesHeld);
    EXPECT_EQ(layerSize().cx, 200);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(TrackerTest, ARotationNearAQuarterTurnSnapsToIt) {
    hl::mouseDown(150, 35);  // the reference: above the centre (150, 100)
    hl::mouseMove(150, 35);
    // From the centre this is 100 right and 5 up, about 2.9 degrees short of a quarter turn and so
    // within the snapping band.
    hl::mouseMove(250, 95);  // 87 degrees clockwise
    hl::mouseUp(250, 95);
    Pump();
    ASSERT_EQ(steps(), 1u);
    EXPECT_EQ(canvas->Undo()->UndoStack().back()->type, kUndoLayerRotated);
    // Angles are kept in radians by this shortened factor; an exact pi / 180 would fail the
    // comparison.
    EXPECT_DOUBLE_EQ(transform()->angle, 90 * 0.0174532925);
    EXPECT_EQ(layerSize().cx, 100);
    EXPECT_EQ(layerSize().cy, 200);
    EXPECT_EQ(layerPos().x, 100) << "the layer stays centred";
    // The turned layer is 200 high around y = 100, so it ends 200 down, 100 above the bottom.
    EXPECT_EQ(layerPos().y, 100);
}

TEST_F(TrackerTest, SnappingBands) {
    struct Case {
        double degrees, result;
        int snapped;
    } cases[] = {{87, 90, 1},   {45, 45, 0},  {-95, -90, 1}, {355, 0, 1}, {365, 0, 1},
                 {10, 0, 1},    {0, 0, 0},    {190, 180, 1}, {191, 191, 0}, {450, 90, 1}};
    // The band reaches 10 degrees to either side, its end included: 190 snaps and 191 doesn't.
    // Whole turns are dropped, so 450 becomes 90, and an angle already at 0 reports no snap.
    for (const Case& c : cases) {
        double a = c.degrees / 57.29577957855229;
        EXPECT_EQ(TransformTracker::SnapAngle(&a), c.snapped) << c.degrees;
        EXPECT_NEAR(a * 57.29577957855229, c.result, 1e-6) << c.degrees;
    }
}

TEST_F(TrackerTest, TheBottomLayerShowsOnlyItsFrameUnlessADecorationIsPending) {
    {
        testdoc::Doc d(doc);
        d->activeLayer = 1;
    }
    paint();
    EXPECT_EQ(tracker().LayerFrame().right, 400);
    EXPECT_TRUE(IsRectEmpty(&tracker().MoveGrip()));
    // 0 means that the press wasn't taken, so no gesture starts on the bottom layer.
    EXPECT_EQ(tracker().OnButtonDown(canvas->Undo(), canvas->Transforms()->GetAt(1), 200, 150), 0);
    EXPECT_EQ(tracker().SetCursorForPoint(200, 150), 0);
    DecorationMode() = 1;
    paint();
    EXPECT_FALSE(IsRectEmpty(&tracker().MoveGrip()));
    EXPECT_EQ(tracker().SetCursorForPoint(200, 150), 1);
}

TEST_F(TrackerTest, TheEnhanceBuildLeavesLayersWithASelectionAlone) {
    TrackerOptions options;
    options.enhance = true;
    TransformTracker enhance(canvas, options);
    enhance.SetDocument(doc);
    HDC dc = GetDC(canvas->GetHwnd());
    // This tracker is separate from the canvas's own and has no frame until it has drawn once; a
    // hit test before that would have nothing to go by.
    enhance.Draw(dc, 0);
    ReleaseDC(canvas->GetHwnd(), dc);
    EXPECT_EQ(enhance.HitTest(150, 100), kHitInside);
    {
        testdoc::Doc d(doc);
        d->selectionMask = 1;
    }
    EXPECT_EQ(enhance.HitTest(150, 100), kHitOutside);
    {
        testdoc::Doc d(doc);
        // The selection is cleared again, so the refusal below comes from the enhance option and
        // not from the mask.
        d->selectionMask = 0;
    }
    DecorationMode() = 1;
    {
        testdoc::Doc d(doc);
        d->activeLayer = 1;
    }
    EXPECT_EQ(enhance.SetCursorForPoint(200, 150), 0) << "no decoration mode in the enhance build";
}

}  // namespace
