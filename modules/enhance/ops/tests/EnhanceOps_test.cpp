// The enhance module's image operations over small hand-built documents.
#include "EnhanceOps.h"
#include "PimStepLog.h"
#include "TestDocument.h"
#include "editing/DocumentOps.h"
#include "editing/LayerOps.h"
#include "pixcraft/Pixcraft.h"
#include "dib/PackedDib.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using namespace testdoc;
using namespace enhance;

SIZE SizeOf(HGLOBAL dib) {
    int w = 0, h = 0;
    OrloDibGetSize(dib, &w, &h);
    return {w, h};
}
// Copies the stored rows with their padding, so two results compare equal only when their padding
// bytes agree too.
std::vector<BYTE> Bytes(HGLOBAL dib) {
    DibView v(dib);
    return std::vector<BYTE>(v.bits, v.bits + static_cast<size_t>(v.rowBytes) * v.height);
}

// A 40 x 30 document with two layers: "small" (index 0) is 10 x 6 at (5, 4), and "base" (index 1)
// covers everything and is active. Layer y counts from the bottom, so the small layer fills image
// rows 30 - 4 - 6 = 20 to 25, while selections and crop rectangles count rows from the top.
struct OpsTest : testing::Test {
    void SetUp() override {
        doc = NewDocument(40, 30);
        AddLayer(doc, 10, 6, 5, 4, "small", ORLO_LAYER_BITMAP, RGB(10, 20, 30));
        AddLayer(doc, 40, 30, 0, 0, "base", ORLO_LAYER_BITMAP, RGB(200, 150, 100));
        Doc(doc)->activeLayer = 1;
        transforms.Rebuild(doc, 1);
    }
    void TearDown() override {
        undo.reset();
        transforms.Clear(1);
        OrloImageDelete(doc);
        // The print-step list and its flag outlive a test, so they are cleared here; otherwise the
        // next test would start with these steps.
        PimIntact() = 0;
        FreePimSteps(PimSteps());
        PimSteps() = nullptr;
    }
    // Adds a floating layer of w x h at (x, y) above the active base layer.
    void AddFloating(int w, int h, int x, int y) {
        // Moves the layers up from the last one down, so that no slot is overwritten before it has
        // been copied. With two layers, slot 2 takes the base and slot 1 becomes free.
        Doc d(doc);
        for (int i = d->layerCount; i > 1; --i)
            d.layer(i) = d.layer(i - 1);
        tagLAYER& f = d.layer(1);
        // The slot still holds the moved base's handles; clearing it keeps two layers from owning
        // the same bitmaps.
        f = tagLAYER{};
        f.image = OrloFieldFromHandle(OrloDibNew(w, h, 24, 0, RGB(0, 0, 255)));
        f.mask = OrloFieldFromHandle(OrloDibNew(w, h, 8, 0, RGB(255, 255, 255)));
        f.x = x;
        f.y = y;
        f.visible = 1;
        f.opacity = 100;
        f.type = ORLO_LAYER_FLOATING;
        std::strcpy(f.name, "TEMP");
        ++d->layerCount;
        d->activeLayer = 1;
    }
    // A 1-bit selection of w x h, all set, at image (x, y).
    void Select(int x, int y, int w, int h) {
        // The rectangle is in image rows from the top. A floating layer of 4 x 4 at (2, 2)
        // therefore needs y = 30 - 2 - 4 = 24 to be covered exactly.
        Doc d(doc);
        d->selectionMask = OrloFieldFromHandle(OrloDibNew(w, h, 1, 0, RGB(255, 255, 255)));
        d->selectionRect = RECT{x, y, x + w, y + h};
        d->selectionKind = 1;
    }

    HGLOBAL doc = nullptr;
    LayerTransformList transforms;
    std::unique_ptr<UndoManager> undo = std::make_unique<UndoManager>();
};

// Each adjustment takes a saved image and writes its result into the active layer. At neutral
// values the layer must end up with the saved pixels, not with its own earlier ones, which is why
// the saved colour differs from the base colour.
TEST_F(OpsTest, NeutralAdjustmentsRestoreTheSavedCopy) {
    HGLOBAL saved = OrloDibNew(40, 30, 24, 0, RGB(1, 2, 3));
    const struct {
        const char* what;
        int (*apply)(HGLOBAL, HGLOBAL);
    } cases[] = {
        {"brightness", [](HGLOBAL s, HGLOBAL d) { return ApplyBrightnessContrast(s, d, 0, 0); }},
        {"hue", [](HGLOBAL s, HGLOBAL d) { return ApplyHueSaturation(s, d, 0, 0); }},
        {"scratch", [](HGLOBAL s, HGLOBAL d) { return ApplyScratchRemoval(s, d, 0, 0); }},
        {"sharpen", [](HGLOBAL s, HGLOBAL d) { return ApplySharpenOrBlur(s, d, 0); }},
        {"tone", [](HGLOBAL s, HGLOBAL d) { return ApplyColorTone(s, d, 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.apply(saved, doc), 1);
        HGLOBAL image = Image(Doc(doc).layer(1));
        // The layer gets a block of its own: the saved one is used again in the next case and
        // freed by the test at the end.
        EXPECT_NE(image, saved);
        EXPECT_EQ(Bytes(image), Bytes(saved));
    }
    // A real change starts from the copy, not from the last result.
    ASSERT_EQ(ApplyBrightnessContrast(saved, doc, 40, 0), 1);
    std::vector<BYTE> once = Bytes(Image(Doc(doc).layer(1)));
    // Adding 40 to the last result instead of to the saved copy would brighten twice, and the
    // bytes would differ from the first run.
    ASSERT_EQ(ApplyBrightnessContrast(saved, doc, 40, 0), 1);
    EXPECT_EQ(Bytes(Image(Doc(doc).layer(1))), once);
    EXPECT_NE(once, Bytes(saved));
    // Warm tone lifts red.
    ASSERT_EQ(ApplyColorTone(saved, doc, 100), 1);
    // Pixels are stored blue, green, red, so byte 2 is red; it starts at 1 in the saved copy and
    // has to rise above 3.
    EXPECT_GT(DibView(Image(Doc(doc).layer(1))).row(0)[2], 3);
    // No active layer: nothing.
    Doc(doc)->activeLayer = 7;
    EXPECT_EQ(ApplyBrightnessContrast(saved, doc, 0, 0), 0);
    GlobalFree(saved);
}

TEST_F(OpsTest, ResizeScalesEveryLayerAndUndoesAsOneStep) {
    // The same size (within 0.0001) and bad sizes push nothing.
    EXPECT_EQ(ResizeImage(undo.get(), &transforms, &doc, 40, 30), 0);
    EXPECT_EQ(ResizeImage(undo.get(), &transforms, &doc, 0, 30), 0);
    EXPECT_TRUE(undo->UndoStack().empty());

    ASSERT_EQ(ResizeImage(undo.get(), &transforms, &doc, 20, 15), 1);
    {
        Doc d(doc);
        EXPECT_EQ(d->width, 20);
        EXPECT_EQ(d->height, 15);
        // Both sides scale by 0.5: the image width goes from 10 to 5 and the mask height from 6 to
        // 3.
        EXPECT_EQ(SizeOf(Image(d.layer(0))).cx, 5);
        EXPECT_EQ(SizeOf(Mask(d.layer(0))).cy, 3);
        EXPECT_EQ(d.layer(0).x, 3);  // trunc(0.5 * 5 + 0.5)
        // The same rounding for y: trunc(0.5 * 4 + 0.5) = 2.
        EXPECT_EQ(d.layer(0).y, 2);
    }
    ASSERT_EQ(undo->UndoStack().size(), 1u);
    // One undo brings back the document size, the bitmaps and the positions together; the document
    // is read through a new lock afterwards because the call may replace the handle.
    EXPECT_EQ(undo->Undo(&doc, &transforms, 0), kUndoDocumentCopy);
    Doc d(doc);
    EXPECT_EQ(d->width, 40);
    EXPECT_EQ(SizeOf(Image(d.layer(0))).cx, 10);
    EXPECT_EQ(d.layer(0).x, 5);
}

// The history keeps the blocks from before the resize, so the live document must hold different
// ones, text included. A shared handle would be freed with the history and leave the layer
// pointing at a dead block.
TEST_F(OpsTest, AfterAResizeTheHistoryAndTheDocumentShareNothing) {
    HGLOBAL text = OrloTextNew(0, 0, "Hi", 20, nullptr, RGB(1, 2, 3));
    {
        Doc d(doc);
        d.layer(0).text = OrloFieldFromHandle(text);
        d.layer(0).type = ORLO_LAYER_TEXT;
    }
    ASSERT_EQ(ResizeImage(undo.get(), &transforms, &doc, 80, 60), 1);
    HGLOBAL scaled = OrloHandleFromField(Doc(doc).layer(0).text);
    EXPECT_NE(scaled, text);
    // Dropping the history frees the old blocks only: the live ones still work.
    undo->ClearAll();
    // The document doubled in size, yet the copied text keeps its point size of 20.
    EXPECT_EQ(OrloTextGetPointSize(scaled), 20);
    EXPECT_EQ(SizeOf(Mask(Doc(doc).layer(1))).cx, 80);
    // The history and the transform list may both be null: the resize is then done without an undo
    // step. The small layer goes from 10 to 20 and back to 10.
    EXPECT_EQ(ResizeImage(nullptr, nullptr, &doc, 40, 30), 1);
    EXPECT_EQ(SizeOf(Image(Doc(doc).layer(0))).cx, 10);
}

TEST_F(OpsTest, ResizeKeepsTinyLayersAtOnePixel) {
    {
        Doc d(doc);
        // The old bitmaps are freed before their fields are overwritten, as nothing else in the
        // test holds them.
        GlobalFree(Image(d.layer(0)));
        GlobalFree(Mask(d.layer(0)));
        d.layer(0).image = OrloFieldFromHandle(OrloDibNew(1, 1, 24, 0, 0));
        d.layer(0).mask = OrloFieldFromHandle(OrloDibNew(1, 1, 8, 0, RGB(255, 255, 255)));
    }
    // The tiny layer would come to 0.4 of a pixel, which rounds to 0, and a bitmap cannot be
    // empty; the base goes to 40 * 0.4 = 16.
    ASSERT_EQ(ResizeImage(nullptr, nullptr, &doc, 16, 12), 1);  // x 0.4
    Doc d(doc);
    EXPECT_EQ(SizeOf(Image(d.layer(0))).cx, 1);
    EXPECT_EQ(SizeOf(Image(d.layer(0))).cy, 1);
    EXPECT_EQ(SizeOf(Image(d.layer(1))).cx, 16);
}

// Both operations work on several layers, so a failure at one of them must not leave the others
// changed. The test checks that the size, layers, selection and history are as before.
TEST_F(OpsTest, AFailedResampleLeavesTheDocumentAsItWas) {
    AddFloating(4, 4, 2, 2);
    // The small layer's mask is a block that holds no DIB: it cannot be resampled.
    HGLOBAL junk = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 16);
    uint32_t image = 0;
    {
        Doc d(doc);
        GlobalFree(Mask(d.layer(0)));
        d.layer(0).mask = OrloFieldFromHandle(junk);
        image = d.layer(0).image;
    }
    // The selection overlaps the small layer so that the crop has to use the bad mask as well.
    Select(2, 20, 6, 4);  // over the small layer (image rows 20..25)
    EXPECT_EQ(ResizeImage(undo.get(), &transforms, &doc, 80, 60), 0);
    EXPECT_EQ(CropImageToSelection(undo.get(), &transforms, &doc), 0);
    EXPECT_TRUE(undo->UndoStack().empty());
    Doc d(doc);
    EXPECT_EQ(d->width, 40);
    // A merge of the floating layer done before the failure would leave two layers here.
    EXPECT_EQ(d->layerCount, 3);  // the floating layer is still there
    EXPECT_EQ(d.layer(1).type, ORLO_LAYER_FLOATING);
    // The same handle shows that the image block was not swapped for a resampled one.
    EXPECT_EQ(d.layer(0).image, image);
    EXPECT_NE(d->selectionMask, 0u);
}

TEST_F(OpsTest, TooLargeAResizeIsReportedBeforeAnythingChanges) {
    // The reporter is a lambda without captures, which can reach a static but not a local. The
    // counter is set to 0 again because a static keeps its value when the test is repeated.
    static int reports = 0;
    reports = 0;
    SetNoMemoryReporter([] { ++reports; });
    // This asks for 80000 x 60000 pixels; at 3 bytes each that is 14.4 billion bytes, more than a
    // 32-bit size can hold.
    EXPECT_EQ(ResizeImage(undo.get(), &transforms, &doc, 40 * 2000, 30 * 2000), 0);
    // The reporter is taken out before the checks so that later tests do not call it.
    SetNoMemoryReporter(nullptr);
    EXPECT_EQ(reports, 1);
    EXPECT_TRUE(undo->UndoStack().empty());
    EXPECT_EQ(Doc(doc)->width, 40);
}

// The kinds just outside the accepted values, 0 and 8, are refused. After kind 1 the width is the
// old height, x is the old y (4), and y is 40 - 5 - 10 = 25.
TEST_F(OpsTest, QuarterTurnKindsAndPositions) {
    EXPECT_EQ(RotateImageQuarter(doc, 0), 0);
    EXPECT_EQ(RotateImageQuarter(doc, 8), 0);
    ASSERT_EQ(RotateImageQuarter(doc, 1), 1);
    {
        Doc d(doc);
        EXPECT_EQ(d->width, 30);
        EXPECT_EQ(d.layer(0).x, 4);            // y
        EXPECT_EQ(d.layer(0).y, 40 - 5 - 10);  // W - x - w
    }
    // Kind 3 takes back kind 1, and kind 2 done twice cancels itself, so the layer ends at (5, 4)
    // again.
    ASSERT_EQ(RotateImageQuarter(doc, 3), 1);
    ASSERT_EQ(RotateImageQuarter(doc, 2), 1);
    ASSERT_EQ(RotateImageQuarter(doc, 2), 1);
    Doc d(doc);
    EXPECT_EQ(d->width, 40);
    EXPECT_EQ(d.layer(0).x, 5);
    EXPECT_EQ(d.layer(0).y, 4);
}

TEST_F(OpsTest, CropToRectReplacesTheDocumentAndRecordsThePrintStep) {
    // A crop is recorded as a print step only while this flag is set.
    PimIntact() = 1;
    HGLOBAL before = doc;
    // An empty rectangle is refused and leaves no print step, as the count of 1 below confirms.
    EXPECT_EQ(CropImageToRect(undo.get(), &transforms, &doc, RECT{0, 0, 0, 0}, 100), 0);
    ASSERT_EQ(CropImageToRect(undo.get(), &transforms, &doc, RECT{20, 0, 40, 10}, 100), 1);
    EXPECT_NE(doc, before);
    {
        Doc d(doc);
        EXPECT_EQ(d->width, 20);
        // The small layer (image rows 20..25) lies outside: the base becomes active.
        EXPECT_EQ(d->activeLayer, 1);
    }
    ASSERT_NE(PimSteps(), nullptr);
    EXPECT_EQ(PimSteps()->count, 1);
    EXPECT_EQ(PimSteps()->kind, kPimCrop);
    EXPECT_EQ(PimStepLog::CropRect(PimSteps()).left, 20);
    // The crop built a new document and the history kept the old block itself, so undo gives back
    // the very same handle, not a copy as after a resize.
    EXPECT_EQ(undo->Undo(&doc, &transforms, 0), kUndoDocument);
    EXPECT_EQ(doc, before);
}

TEST_F(OpsTest, CropToSelectionCutsEveryLayer) {
    EXPECT_EQ(CropImageToSelection(undo.get(), &transforms, &doc), 0);  // no selection
    EXPECT_TRUE(undo->UndoStack().empty());
    // Image (20, 2)-(36, 12): the small layer (image x 5..15) is missed.
    Select(20, 2, 16, 10);
    ASSERT_EQ(CropImageToSelection(undo.get(), &transforms, &doc), 1);
    {
        Doc d(doc);
        EXPECT_EQ(d->width, 16);
        EXPECT_EQ(d->height, 10);
        EXPECT_EQ(d->selectionMask, 0u);
        // The layers are cut to the size of the selection even where they do not reach it: the
        // small layer becomes 16 wide with a mask of 0, while the base mask stays at 255.
        DibView small(Mask(d.layer(0))), base(Mask(d.layer(1)));
        ASSERT_TRUE(small && base);
        EXPECT_EQ(small.width, 16);
        EXPECT_EQ(small.row(5)[5], 0);
        EXPECT_EQ(base.row(5)[5], 255);
        EXPECT_EQ(DibView(Image(d.layer(1))).row(0)[0], 100);  // blue byte of the base colour
    }
    EXPECT_EQ(undo->Undo(&doc, &transforms, 0), kUndoCrop);
    Doc d(doc);
    EXPECT_EQ(d->width, 40);
    // Undo brings back the selection that the crop had used up.
    EXPECT_NE(d->selectionMask, 0u);
}

TEST_F(OpsTest, FloatingLayerMergesIntoTheLayerBelow) {
    // With no floating layer there is nothing to merge, so the answer is 0.
    EXPECT_EQ(MergeFloatLayerDown(doc, nullptr, nullptr), 0);
    // Without a history the replaced bitmaps are freed (the leak check watches).
    AddFloating(4, 4, 2, 2);
    Select(2, 24, 4, 4);
    // The history is passed but the transform list is not; without the list the merge pushes no
    // step.
    ASSERT_EQ(MergeFloatLayerDown(doc, undo.get(), nullptr), 1);
    EXPECT_TRUE(undo->UndoStack().empty());
    {
        Doc d(doc);
        EXPECT_EQ(d->layerCount, 2);
        EXPECT_STREQ(d.layer(1).name, "base");
        EXPECT_EQ(d->selectionMask, 0u);
        DibView image(Image(d.layer(1)));
        // Rows count from the bottom here, so pixel (3, 3) lies inside the floating layer, which
        // spans 2 to 5 both ways. Byte 3 * 3 is its blue.
        EXPECT_EQ(image.row(3)[3 * 3], 255);  // the floating blue over the base
    }
    // With a history and a transform list the merge is a step of its own.
    AddFloating(4, 4, 2, 2);
    Select(2, 24, 4, 4);
    ASSERT_EQ(MergeFloatLayerDown(doc, undo.get(), &transforms), 1);
    ASSERT_EQ(undo->UndoStack().size(), 1u);
    EXPECT_EQ(undo->UndoStack().back()->type, kUndoFloatMerged);
    EXPECT_EQ(Doc(doc)->layerCount, 2);
}

TEST(PimPointsTest, StrokesGrowByTwentyPointsAndAutoStepsKeepOne) {
    HistoryRecord* stroke = PimStepLog::NewStep(kPimRedEyeStroke);
    ASSERT_NE(stroke, nullptr);
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(PimStepLog::AddPoint(stroke, i, -i));
    // Twenty points fill the first block exactly; the next one makes it grow to 40, and the points
    // stored earlier have to survive the move.
    EXPECT_EQ(PimStepLog::PointCapacity(stroke), 20);
    ASSERT_TRUE(PimStepLog::AddPoint(stroke, 20, -20));
    EXPECT_EQ(PimStepLog::PointCapacity(stroke), 40);
    EXPECT_EQ(PimStepLog::PointCount(stroke), 21);
    EXPECT_EQ(PimStepLog::Points(stroke)[20].x, 20);
    EXPECT_EQ(PimStepLog::Points(stroke)[7].y, -7);
    PimStepLog::CompactPoints(stroke);
    EXPECT_EQ(PimStepLog::PointCapacity(stroke), 21);
    EXPECT_EQ(PimStepLog::Points(stroke)[20].y, -20);

    HistoryRecord* eye = PimStepLog::NewStep(kPimRedEyeAuto);
    ASSERT_TRUE(PimStepLog::AddPoint(eye, 1, 2));
    // An auto step has one slot, so the second point replaces the first and the count stays 1.
    ASSERT_TRUE(PimStepLog::AddPoint(eye, 3, 4));
    EXPECT_EQ(PimStepLog::PointCount(eye), 1);
    EXPECT_EQ(PimStepLog::Points(eye)[0].x, 3);
    HistoryRecord* crop = PimStepLog::NewStep(kPimCrop);
    // A crop step holds a rectangle, not points, so adding one is refused.
    EXPECT_FALSE(PimStepLog::AddPoint(crop, 1, 1));

    // The list drops undone steps before it appends.
    PimStepLog::Append(stroke);
    PimStepLog::Append(eye);
    // The count on the head says how many steps are in force. Lowering it to 1 marks the eye step
    // as undone, so appending the crop drops it, and its pointer must not be used after that.
    PimSteps()->count = 1;
    PimStepLog::Append(crop);
    EXPECT_EQ(PimSteps()->count, 2);
    EXPECT_EQ(PimStepRecords(PimSteps()), 2);
    EXPECT_EQ(PimSteps()->next->kind, kPimCrop);
    // The list took the records, so freeing the list is enough; the head is then cleared because
    // it is shared by later tests.
    FreePimSteps(PimSteps());
    PimSteps() = nullptr;
}

}  // namespace
