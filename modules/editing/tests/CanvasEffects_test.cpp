// Effect previews on the canvas: every preview starts from the layer as it
// was before the first, a commit is one undo step, a revert puts the layer
// back, and text layers refuse.
#include "CanvasFixture.h"
#include "editing/CanvasIds.h"
#include "editing/UndoManager.h"

#include "CreateEffects.h"

#include <cstring>
#include <vector>

namespace {

using namespace canvastest;

constexpr int kBrighten = 105;  // level 0 a copy, 100 white

// A null block gives an empty vector, so comparing it with a real picture reports a difference.
// The copy spans the whole block, header included.
std::vector<uint8_t> bytesOf(HGLOBAL block) {
    std::vector<uint8_t> out(block ? GlobalSize(block) : 0);
    if (void* p = block ? GlobalLock(block) : nullptr) {
        std::memcpy(out.data(), p, out.size());
        GlobalUnlock(block);
    }
    return out;
}

// Looks the layer up afresh on each call and returns a copy, so a snapshot taken earlier stays as
// it was when later previews change the layer.
std::vector<uint8_t> activeImage(PhotoEditWnd* canvas) {
    testdoc::Doc d(canvas->CurrentImage());
    return bytesOf(testdoc::Image(d.layer(d->activeLayer)));
}

struct CanvasEffects : CanvasTest {
    void SetUp() override {
        CanvasTest::SetUp();
        // The runner is set through a free function, not on the canvas, so TearDown has to take it
        // out or it would stay in place for later tests.
        SetCanvasEffectRunner(&RunEffect);
    }
    void TearDown() override {
        SetCanvasEffectRunner(nullptr);
        CanvasTest::TearDown();
    }
};

TEST_F(CanvasEffects, PreviewsStartFromTheSameCopyAndCommitAsOneUndoStep) {
    Open(TempPath("fx.vlf"), 40, 30);
    const std::vector<uint8_t> before = activeImage(canvas);
    // Counted after opening, so the check for one more step holds whatever the stack held by then.
    const size_t steps = canvas->Undo()->UndoStack().size();

    canvas->ApplyEffect(kBrighten, 10);
    const std::vector<uint8_t> at10 = activeImage(canvas);
    canvas->ApplyEffect(kBrighten, 20);
    const std::vector<uint8_t> at20 = activeImage(canvas);
    // Going back down from 20 is the telling case: were previews stacked, this one would start
    // from the level 20 picture and could not match at10.
    canvas->ApplyEffect(kBrighten, 10);
    EXPECT_NE(at10, before);
    EXPECT_NE(at20, at10);
    EXPECT_EQ(activeImage(canvas), at10) << "level 10 again gives the same picture: nothing accumulates";
    EXPECT_EQ(canvas->CurrentTool(), kUndoEffect);
    EXPECT_EQ(bytesOf(canvas->PreEditImage()), before);

    canvas->ApplyEffect(kBrighten, 20);
    // Four previews have run by now, yet the stack may grow by only one entry, holding the last
    // level.
    canvas->CommitPendingEdit();
    EXPECT_EQ(canvas->PreEditImage(), nullptr);
    ASSERT_EQ(canvas->Undo()->UndoStack().size(), steps + 1);
    EXPECT_EQ(canvas->Undo()->UndoStack().back()->type, kUndoEffect);
    EXPECT_EQ(activeImage(canvas), at20);

    HGLOBAL image = canvas->CurrentImage();
    canvas->Undo()->Undo(&image, canvas->Transforms(), 0);
    EXPECT_EQ(activeImage(canvas), before) << "one undo goes back to the picture before the first preview";
}

TEST_F(CanvasEffects, RevertPutsTheLayerBackAndIgnoredCallsChangeNothing) {
    Open(TempPath("fx.vlf"), 24, 16);
    const std::vector<uint8_t> before = activeImage(canvas);
    const size_t steps = canvas->Undo()->UndoStack().size();

    canvas->ApplyEffect(-1, 50);
    EXPECT_EQ(canvas->PreEditImage(), nullptr) << "code -1 is ignored";
    canvas->ApplyEffect(kBrighten, 80);
    // An assertion, because the revert below would prove nothing if the preview had left the
    // pixels alone.
    ASSERT_NE(activeImage(canvas), before);
    canvas->RevertPendingEdit();
    EXPECT_EQ(activeImage(canvas), before);
    EXPECT_EQ(canvas->PreEditImage(), nullptr);
    canvas->CommitPendingEdit();
    EXPECT_EQ(canvas->Undo()->UndoStack().size(), steps) << "nothing left to commit";

    // An effect that gives no picture (failed or cancelled) leaves the layer as it is.
    SetCanvasEffectRunner([](HGLOBAL, int, int, int) -> HGLOBAL { return nullptr; });
    canvas->ApplyEffect(kBrighten, 50);
    EXPECT_EQ(activeImage(canvas), before);
}

TEST_F(CanvasEffects, TextLayersRefuseWithTheMessage) {
    Open(TempPath("fx.vlf"), 24, 16);
    {
        testdoc::Doc d(canvas->CurrentImage());
        // Only the type changes and the bitmap stays, so the refusal must come from the layer's
        // type.
        d.layer(d->activeLayer).type = ORLO_LAYER_TEXT;
    }
    const std::vector<uint8_t> before = activeImage(canvas);
    // Emptied here so that the count of one belongs to the effect call alone.
    BoxTexts().clear();
    canvas->ApplyEffect(kBrighten, 50);
    EXPECT_EQ(BoxTexts().size(), 1u);
    EXPECT_EQ(activeImage(canvas), before);
    EXPECT_EQ(canvas->PreEditImage(), nullptr);
    {
        testdoc::Doc d(canvas->CurrentImage());
        d.layer(d->activeLayer).type = ORLO_LAYER_BITMAP;
    }
}

}  // namespace
