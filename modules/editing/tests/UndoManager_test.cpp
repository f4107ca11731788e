// The undo history on a small three-layer document: every kind of step
// undone and redone to the exact state, chaining, the parked bitmaps, the
// print-matching flag and the pending group.
#include "TestDocument.h"
#include "editing/DocumentOps.h"
#include "editing/LayerOps.h"
#include "editing/UndoManager.h"
#include "pixcraft/Pixcraft.h"
#include "dib/PackedDib.h"
#include "support/DibUtils.h"
#include "support/ModuleShell.h"
#include "support/TempBlockStore.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace testdoc;

// Reduces a bitmap to a short text that can be compared: "-" for no handle, "?" for a handle that
// cannot be read as a bitmap, otherwise a hash and the size. The first two keep a lost bitmap
// apart from a damaged one.
std::string bytesOf(HGLOBAL block) {
    if (!block)
        return "-";
    DibView view(block);
    if (!view)
        return "?";
    // A hash of the pixels, so that a difference reads short.
    uint64_t hash = 1469598103934665603ull;
    // A 24-bit row 30 pixels wide gives (720 + 7) / 8 = 90 bytes, although the row is stored in
    // 92. A 1-bit row 6 wide rounds up to 1 byte.
    const int used = (view.width * view.bitCount + 7) / 8;  // row padding left out
    for (int y = 0; y < view.height; ++y)
        for (int i = 0; i < used; ++i)
            hash = (hash ^ view.row(y)[i]) * 1099511628211ull;
    // The size is appended because the hash runs over the bytes without marking where rows end, so
    // a reshaped bitmap could otherwise hash the same.
    return std::to_string(hash % 1000000007ull) + "/" + std::to_string(view.width) + "x" + std::to_string(view.height);
}

// Everything of a document a step may change, as one comparable string.
std::string snapshot(HGLOBAL document) {
    // The transforms are not part of the string, so a test that depends on them has to look at the
    // list itself.
    Doc d(document);
    std::string s = std::to_string(d->width) + "x" + std::to_string(d->height) + " n" +
                    std::to_string(d->layerCount) + " a" + std::to_string(d->activeLayer) + " s" +
                    std::to_string(d->selectionKind) + "," + std::to_string(d->selectionRect.left) + "," +
                    std::to_string(d->selectionRect.bottom) + bytesOf(OrloHandleFromField(d->selectionMask)) + "|";
    // Layers are written in slot order, so two swapped layers give a different string even though
    // nothing inside them changed.
    for (int i = 0; i < d->layerCount; ++i) {
        const tagLAYER& l = d.layer(i);
        s += std::string(l.name) + " " + std::to_string(l.x) + "," + std::to_string(l.y) + " k" +
             std::to_string(l.type) + " " + bytesOf(Image(l)) + bytesOf(Mask(l));
        // A layer without a text object adds nothing here, which makes a released object visible
        // as a difference. Of the text's attributes the string and the colour are compared, not
        // the font or the flags.
        if (l.text) {
            char text[64] = "";
            OrloTextGetString(OrloHandleFromField(l.text), text, sizeof text);
            s += std::string(" t:") + text + "," + std::to_string(OrloTextGetColor(OrloHandleFromField(l.text)));
        }
        s += "|";
    }
    return s;
}

// Changes the pixels behind the same handle, padding included. Every byte differs afterwards, and
// a second call brings the first state back, so a test must not invert twice when it wants a new
// state.
void invertInPlace(HGLOBAL dib) {
    DibView view(dib);
    for (int i = 0; i < view.rowBytes * view.height; ++i)
        view.bits[i] = static_cast<BYTE>(~view.bits[i]);
}

// A 1-bit selection mask of w x h, every pixel set.
HGLOBAL fullSelection(int w, int h) {
    HGLOBAL mask = OrloDibNew(w, h, 1, 0, RGB(255, 255, 255));
    DibView view(mask);
    std::memset(view.bits, 0xFF, static_cast<size_t>(view.rowBytes) * view.height);
    return mask;
}

// The two parameters of each message 2053 in order of arrival. The tests read them as "can undo"
// and "can redo".
std::vector<std::pair<WPARAM, LPARAM>> g_told;

LRESULT CALLBACK moduleProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == 2053)
        g_told.push_back({wParam, lParam});
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Holds one document, its transform list and one undo manager. Tests that loop over cases call
// TearDown and SetUp by hand to start from a fresh document; as TearDown drops the undo manager
// and SetUp does not make one, they have to create it in between.
struct UndoTest : testing::Test {
    void SetUp() override {
        WNDCLASSA wc{};
        wc.lpfnWndProc = moduleProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "UndoTestModule";
        // From the second SetUp on the class already exists and this call fails. That does no
        // harm: the result is not used and the window is created from the class registered first.
        RegisterClassA(&wc);
        module = CreateWindowExA(0, "UndoTestModule", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
        SetModuleMainWindow(module);
        // The list is global, so entries of an earlier test must go before this one counts its
        // own.
        g_told.clear();
        // The flag is global too and starts at 0; a test of print matching sets it to 1 itself.
        PimIntact() = 0;
        doc = NewDocument(60, 40);
        // Slot 0 is the top of the stack. The three layers differ in size, place, name and colour,
        // so mixing up any two of them shows in the snapshot.
        AddLayer(doc, 20, 10, 5, 6, "top", ORLO_LAYER_BITMAP, RGB(250, 10, 10));
        AddLayer(doc, 30, 20, 1, 2, "middle", ORLO_LAYER_BITMAP, RGB(10, 250, 10));
        AddLayer(doc, 60, 40, 0, 0, "background", ORLO_LAYER_BITMAP, RGB(10, 10, 250));
        for (int i = 0; i < 3; ++i) {
            DibView mask(Mask(Doc(doc).layer(i)));
            // Neighbouring mask pixels get different values, so a turned or mirrored mask cannot
            // pass for the original, and i sets the layers apart. In slot 1, 30 wide, pixel (3, 2)
            // gets 63 * 7 + 1 = 442, stored as 186.
            for (int y = 0; y < mask.height; ++y)
                for (int x = 0; x < mask.width; ++x)
                    mask.row(y)[x] = static_cast<BYTE>((y * mask.width + x) * 7 + i);
        }
        // The middle layer is active, so there is a neighbour both above and below it for the
        // steps that reorder, paste or delete.
        Doc(doc)->activeLayer = 1;
        transforms.Rebuild(doc, 1);
    }
    void TearDown() override {
        undo.reset();
        transforms.Clear(1);
        // Deletes whichever document the variable names by now, since steps and undo calls may
        // have put another one there.
        OrloImageDelete(doc);
        SetModuleMainWindow(nullptr);
        DestroyWindow(module);
        PimIntact() = 0;
    }
    // Looks the layer up anew on each call, because a step may change the active index or replace
    // the whole document.
    tagLAYER& Active() { return Doc(doc).layer(Doc(doc)->activeLayer); }
    // A 6 x 4 rectangle selected on the document.
    void Select() {
        Doc d(doc);
        // Left 3, top 22, right 9, bottom 26: 6 wide and 4 high, which has to agree with the size
        // of the mask below.
        d->selectionRect = {3, 22, 9, 26};
        d->selectionMask = OrloFieldFromHandle(fullSelection(6, 4));
        d->selectionKind = 1;
    }

    HWND module = nullptr;
    // Undo and redo receive the address of this handle, not its value, because a step such as a
    // replaced document changes which document is current.
    HGLOBAL doc = nullptr;
    LayerTransformList transforms;
    // Held by pointer so that a test can throw the history away and start a new one.
    std::unique_ptr<UndoManager> undo = std::make_unique<UndoManager>();
};

// Runs each case on its own document through undo, redo and undo again, comparing with snapshots
// from before and after the step. A new kind of step is covered by adding a case that pushes first
// and then changes the document.
TEST_F(UndoTest, EveryKindOfStepIsUndoneAndRedoneExactly) {
    struct Case {
        const char* what;
        std::function<bool(UndoTest&)> step;  // pushes and changes the document
    } cases[] = {
        {"bitmap", [](UndoTest& t) {
             // The push comes before the change, while the layer still has the state to return to.
             // The step then frees the old bitmap itself, so the record must not depend on that
             // handle.
             if (!t.undo->PushOperation(&t.doc, &t.transforms, 5, 0, 0)) return false;
             HGLOBAL edited = OrloDibDuplicate(Image(t.Active()));
             invertInPlace(edited);
             GlobalFree(Image(t.Active()));
             t.Active().image = OrloFieldFromHandle(edited);
             return true;
         }},
        {"bitmap of another size", [](UndoTest& t) {
             // One pixel more each way, so undo has to bring back the size and cannot just copy
             // the old pixels over the present ones.
             if (!t.undo->PushOperation(&t.doc, &t.transforms, kUndoEffect, 0, 0)) return false;
             HGLOBAL bigger = OrloDibNew(31, 21, 24, 0, RGB(1, 2, 3));
             GlobalFree(Image(t.Active()));
             t.Active().image = OrloFieldFromHandle(bigger);
             return true;
         }},
        {"mask stroke", [](UndoTest& t) {
             // The mask is changed in place and its handle stays the same, so the record needs the
             // old contents, not the old handle.
             if (!t.undo->PushOperation(&t.doc, &t.transforms, kUndoPaintMask, 0, 0)) return false;
             invertInPlace(Mask(t.Active()));
             return true;
         }},
        {"paint stroke", [](UndoTest& t) {
             // The duplicate is made before the push, while the layer still has its mask.
             // Afterwards the old mask handle is overwritten without being freed, as it is left to
             // the record; the image is changed in place.
             HGLOBAL newMask = OrloDibDuplicate(Mask(t.Active()));
             if (!t.undo->PushOperation(&t.doc, &t.transforms, 288, 0, 0)) return false;
             invertInPlace(newMask);
             invertInPlace(Image(t.Active()));
             t.Active().mask = OrloFieldFromHandle(newMask);
             return true;
         }},
        {"slot replaced", [](UndoTest& t) {
             // Unlike the bitmap steps above, nothing is freed here: the old image and mask pass
             // to the record, and freeing them would leave undo with dead handles.
             if (!t.undo->PushOperation(&t.doc, &t.transforms, kUndoSlotReplaced, 0, 0)) return false;
             t.Active().image = OrloFieldFromHandle(OrloDibNew(4, 4, 24, 0, RGB(9, 9, 9)));
             t.Active().mask = OrloFieldFromHandle(OrloDibNew(4, 4, 8, 0, RGB(255, 255, 255)));
             t.Active().x = 17;
             return true;
         }},
        {"mask replaced", [](UndoTest& t) {
             if (!t.undo->PushOperation(&t.doc, &t.transforms, kUndoMaskReplaced, 0, 0)) return false;
             t.Active().mask = OrloFieldFromHandle(OrloDibNew(30, 20, 8, 0, RGB(40, 40, 40)));
             return true;
         }},
        {"moved", [](UndoTest& t) {
             tagLAYER& a = t.Active();
             // The old position is handed over before the layer moves, together with the layer it
             // belongs to.
             if (!t.undo->PushTransform(kUndoLayerMoved, a.x, a.y, nullptr, &a)) return false;
             a.x += 9;
             a.y -= 3;
             return true;
         }},
        {"active changed", [](UndoTest& t) {
             if (!t.undo->PushLayerIndex(Doc(t.doc)->activeLayer, kUndoActiveChanged)) return false;
             Doc(t.doc)->activeLayer = 2;
             return true;
         }},
        {"layer up", [](UndoTest& t) {
             // Three things change together after this push: the two slots, their transforms and
             // the active index, which follows the layer from 1 to 0. Leaving one out would give a
             // state that undo does not expect.
             if (!t.undo->PushLayerIndex(1, kUndoLayerUp)) return false;
             Doc d(t.doc);
             std::swap(d->layers[1], d->layers[0]);
             t.transforms.Swap(0, 1);
             d->activeLayer = 0;
             return true;
         }},
        {"layer pasted", [](UndoTest& t) {
             // PasteLayer is given the history and records the step itself, so a push here would
             // add a second one. The same holds for DeleteLayer below.
             return PasteLayer(t.undo.get(), &t.transforms, t.doc, OrloDibNew(8, 8, 24, 0, RGB(7, 7, 7)), nullptr) == 1;
         }},
        // The active layer: its undo makes the restored layer active again.
        {"layer deleted", [](UndoTest& t) { return DeleteLayer(t.undo.get(), &t.transforms, t.doc, 1) == 1; }},
        {"document replaced", [](UndoTest& t) {
             // The old document is not deleted when the new one takes its place, since undo has to
             // bring it back. The transform list is reset to match the new document's layers.
             HGLOBAL copy = OrloDibConvertToImage(OrloDibNew(12, 12, 24, 0, RGB(3, 3, 3)));
             if (!t.undo->PushOperation(&t.doc, &t.transforms, kUndoDocument, 0, 0)) return false;
             t.doc = copy;
             t.transforms.Reset(t.doc, 0);
             return true;
         }},
        {"turned right", [](UndoTest& t) {
             // The turn follows the push. A 60 x 40 document becomes 40 x 60, so the snapshot
             // differs already in its first numbers.
             if (!t.undo->PushOperation(&t.doc, &t.transforms, kUndoRotateRight, 0, 0)) return false;
             return RotateFlipDocument(t.doc, kTurnRight) == 1;
         }},
        {"turned left", [](UndoTest& t) {
             if (!t.undo->PushOperation(&t.doc, &t.transforms, kUndoRotateLeft, 0, 0)) return false;
             return RotateFlipDocument(t.doc, kTurnLeft) == 1;
         }},
        {"mirrored", [](UndoTest& t) {
             if (!t.undo->PushOperation(&t.doc, &t.transforms, kUndoMirror, 0, 0)) return false;
             return RotateFlipDocument(t.doc, kMirror) == 1;
         }},
        {"selected area deleted", [](UndoTest& t) {
             // The push is the whole step: it records the old state and also changes the document,
             // as the check for a difference after each step shows.
             return t.undo->PushOperation(&t.doc, &t.transforms, kUndoDeleteSelected, 0, 0) == 1;
         }},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The framework has already run SetUp once, so each round first takes down the previous
        // document, in the first round the one made for the test itself.
        TearDown();
        undo = std::make_unique<UndoManager>();
        SetUp();
        // The selection is made before the first snapshot, so it belongs to the state that undo
        // must bring back.
        if (std::string(c.what) == "selected area deleted")
            Select();
        const std::string before = snapshot(doc);
        ASSERT_TRUE(c.step(*this));
        const std::string after = snapshot(doc);
        // Without this a step that changed nothing would pass all the comparisons that follow.
        ASSERT_NE(before, after);
        ASSERT_NE(undo->Undo(&doc, &transforms, 0), kUndoNothing);
        EXPECT_EQ(snapshot(doc), before);
        ASSERT_NE(undo->Redo(&doc, &transforms), kUndoNothing);
        EXPECT_EQ(snapshot(doc), after);
        // The second undo shows that redo left the record usable and did not use up what it had
        // stored.
        ASSERT_NE(undo->Undo(&doc, &transforms, 0), kUndoNothing);
        EXPECT_EQ(snapshot(doc), before);
        // No case leaves a floating layer behind, so here the number of transforms must equal the
        // number of layers.
        EXPECT_EQ(transforms.Count(), GetLayerCount(doc));
    }
}

TEST_F(UndoTest, NothingToUndoAndTheNotices) {
    // An empty history answers both calls with kUndoNothing and sends no notice.
    EXPECT_EQ(undo->Undo(&doc, &transforms, 0), kUndoNothing);
    EXPECT_EQ(undo->Redo(&doc, &transforms), kUndoNothing);
    EXPECT_TRUE(g_told.empty());
    ASSERT_EQ(undo->PushOperation(&doc, &transforms, 4, 0, 0), 1);
    ASSERT_EQ(undo->Undo(&doc, &transforms, 0), 4);
    ASSERT_EQ(undo->Redo(&doc, &transforms), 4);
    // A last argument of 1 drops the step instead of keeping it for redo, unlike the 0 used
    // elsewhere.
    ASSERT_EQ(undo->Undo(&doc, &transforms, 1), 4);  // discarded
    // One notice per change: the push gives (1, 0), undo (0, 1), redo (1, 0), and the discarding
    // undo (0, 0) because nothing is left on either side.
    std::vector<std::pair<WPARAM, LPARAM>> expected = {{1, 0}, {0, 1}, {1, 0}, {0, 0}};
    EXPECT_EQ(g_told, expected);
    EXPECT_EQ(undo->CanRedo(), 0);
    // An unknown type, a missing document and a transform push without a layer are refused with 0.
    EXPECT_EQ(undo->PushOperation(&doc, &transforms, 999, 0, 0), 0);
    EXPECT_EQ(undo->PushOperation(nullptr, &transforms, 4, 0, 0), 0);
    EXPECT_EQ(undo->PushTransform(4, 0, 0, nullptr, nullptr), 0);
}

TEST_F(UndoTest, ChainedStepsGoBackAndForthTogether) {
    const std::string before = snapshot(doc);
    ASSERT_EQ(undo->PushOperation(&doc, &transforms, 4, 0, 0), 1);
    invertInPlace(Image(Active()));
    // The fourth argument chains this step to the one before it. Undo then goes on through chained
    // steps until it has undone the unchained one that began the run.
    ASSERT_EQ(undo->PushOperation(&doc, &transforms, 6, 1, 0), 1);
    {
        DibView image(Image(Active()));
        // One changed byte is enough to tell this state from the one before.
        image.bits[5] = static_cast<BYTE>(image.bits[5] + 9);
    }
    ASSERT_EQ(undo->PushOperation(&doc, &transforms, 7, 1, 0), 1);
    {
        DibView image(Image(Active()));
        image.bits[0] = static_cast<BYTE>(image.bits[0] + 1);
    }
    ASSERT_EQ(undo->PushOperation(&doc, &transforms, 8, 0, 0), 1);  // not chained
    EXPECT_EQ(undo->Undo(&doc, &transforms, 0), 8);
    const std::string three = snapshot(doc);
    EXPECT_EQ(undo->Undo(&doc, &transforms, 0), 4);  // 7, 6 and 4 in one call
    EXPECT_EQ(snapshot(doc), before);
    EXPECT_EQ(undo->CanUndo(), 0);
    // Redo starts with step 4 and takes the chained steps along. It stops before 8, which was
    // pushed unchained.
    EXPECT_EQ(undo->Redo(&doc, &transforms), 4);
    EXPECT_EQ(undo->RedoStack().size(), 1u);  // 6 and 7 came with it
}

TEST_F(UndoTest, APushAfterUndoReusesTheBlock) {
    ASSERT_EQ(undo->PushOperation(&doc, &transforms, 4, 0, 0), 1);  // block 0
    ASSERT_EQ(undo->PushOperation(&doc, &transforms, 4, 0, 0), 1);  // block 1
    EXPECT_EQ(undo->Store()->Count(), 2);
    // Undoing step two leaves block 1 without a step in force, so the next push may take it over.
    undo->Undo(&doc, &transforms, 0);
    ASSERT_EQ(undo->PushOperation(&doc, &transforms, 4, 0, 0), 1);
    EXPECT_EQ(undo->UndoStack().back()->c, 1);  // the undone step's block again
    EXPECT_EQ(undo->Store()->Count(), 2);
}

TEST_F(UndoTest, UndoingSeveralStepsThenANewOneFreesTheirBlocks) {
    // Each round parks two bitmaps and undoes both: the next round's blocks
    // start again at 0, so the store never grows past two.
    for (int round = 0; round < 50; ++round) {
        ASSERT_EQ(undo->PushOperation(&doc, &transforms, 4, 0, 0), 1);
        ASSERT_EQ(undo->PushOperation(&doc, &transforms, 6, 0, 0), 1);
        EXPECT_EQ(undo->UndoStack().front()->c, 0) << "round " << round;
        undo->Undo(&doc, &transforms, 0);
        undo->Undo(&doc, &transforms, 0);
    }
    // Undoing gives no blocks back by itself: both steps are undone, yet the store still counts
    // two until a push reuses them.
    EXPECT_EQ(undo->Store()->Count(), 2);
    // Three undone of three, then one step: it takes block 0.
    for (int i = 0; i < 3; ++i)
        undo->Redo(&doc, &transforms);
    // There were two steps to redo, so the third call of the loop found nothing. This push makes
    // three steps with three blocks, and the last of the four undo calls below is idle as well.
    undo->PushOperation(&doc, &transforms, 7, 0, 0);
    for (int i = 0; i < 4; ++i)
        undo->Undo(&doc, &transforms, 0);
    ASSERT_EQ(undo->PushOperation(&doc, &transforms, 8, 0, 0), 1);
    EXPECT_EQ(undo->UndoStack().back()->c, 0);
    // The push cut the store back to the blocks in force, none here, before parking its own, so
    // the count falls from three to one.
    EXPECT_EQ(undo->Store()->Count(), 1);
}

// A bitmap that can be neither parked nor copied: no step, and the steps
// that could be redone are still there.
TEST_F(UndoTest, AFailingPushLeavesTheHistoryAsItWas) {
    ASSERT_EQ(undo->PushOperation(&doc, &transforms, 4, 0, 0), 1);
    invertInPlace(Image(Active()));
    ASSERT_EQ(undo->PushOperation(&doc, &transforms, 6, 0, 0), 1);
    invertInPlace(Image(Active()));
    const std::string redone = snapshot(doc);
    undo->Undo(&doc, &transforms, 0);
    const uint32_t image = Active().image;
    // A movable block of size 0 has a valid handle but no memory to lock, so reading the bitmap
    // fails without a bad pointer.
    HGLOBAL unreadable = GlobalAlloc(GMEM_MOVEABLE, 0);
    Active().image = OrloFieldFromHandle(unreadable);
    EXPECT_EQ(undo->PushOperation(&doc, &transforms, 7, 0, 0), 0);
    // The real image goes back into the slot before the checks, as redo works on it.
    Active().image = image;
    GlobalFree(unreadable);
    // The redoable step and its block survive because a push may give them up only once its own
    // bitmap is secured.
    EXPECT_EQ(undo->CanRedo(), 1);
    EXPECT_EQ(undo->Store()->Count(), 2);
    EXPECT_EQ(undo->Redo(&doc, &transforms), 6);
    EXPECT_EQ(snapshot(doc), redone);
}

// A floating layer above has no transform: removing and restoring a layer
// below it takes and puts back that layer's own transform.
TEST_F(UndoTest, ALayerBelowAFloatingOneKeepsItsTransform) {
    // Slots 2 and 3 lie below the floating layer in slot 1, which has no transform, so their
    // transforms sit at 1 and 2.
    for (int index : {2, 3}) {
        SCOPED_TRACE(index);
        TearDown();
        undo = std::make_unique<UndoManager>();
        SetUp();
        Select();
        FloatSelection(doc);  // top, floating, middle, background
        ASSERT_EQ(Doc(doc).layer(1).type, ORLO_LAYER_FLOATING);
        ASSERT_EQ(transforms.Count(), 3);
        // The angles 0.1, 0.2 and 0.3 act as name tags. Deleting slot 2 must take 0.2; using the
        // slot number unadjusted would take 0.3 and leave 0.2 in the list.
        for (int i = 0; i < 3; ++i)
            transforms.GetAt(i)->angle = 0.1 * (i + 1);
        const double gone = transforms.GetAt(index - 1)->angle;
        ASSERT_EQ(DeleteLayer(undo.get(), &transforms, doc, index), 1);
        ASSERT_EQ(transforms.Count(), 2);
        for (int i = 0; i < 2; ++i)
            EXPECT_NE(transforms.GetAt(i)->angle, gone);
        undo->Undo(&doc, &transforms, 0);
        ASSERT_EQ(transforms.Count(), 3);
        // Undo has to put the transform back at its old place, not just restore the count.
        for (int i = 0; i < 3; ++i)
            EXPECT_DOUBLE_EQ(transforms.GetAt(i)->angle, 0.1 * (i + 1));
    }
}

// The merge of a floating layer may move and grow its source layer; Undo
// puts the source back where it was.
TEST_F(UndoTest, UndoingAFloatMergeRestoresTheSourcesPlace) {
    Select();
    FloatSelection(doc);
    const std::string before = snapshot(doc);
    ASSERT_EQ(undo->PushSelectionState(&doc, &transforms, 1), 1);
    {
        // The merge: the source takes new bitmaps at a new place (the record
        // has the old ones), the floating slot and the selection go.
        Doc d(doc);
        // Starts as a copy of the source slot, so name and type stay. Its size goes from 30 x 20
        // to 40 x 30 and its place from (1, 2) to (0, 0).
        tagLAYER merged = d.layer(2);
        merged.image = OrloFieldFromHandle(OrloDibNew(40, 30, 24, 0, RGB(7, 7, 7)));
        merged.mask = OrloFieldFromHandle(OrloDibNew(40, 30, 8, 0, RGB(255, 255, 255)));
        merged.x = 0;
        merged.y = 0;
        d.layer(1) = merged;
        d.layer(2) = d.layer(3);
        // The background's handles now belong to slot 2. Clearing the old slot keeps two slots
        // from naming the same bitmaps.
        std::memset(&d.layer(3), 0, sizeof(tagLAYER));
        d->layerCount = 3;
        // The selection mask is detached, not freed, because undo has to restore it.
        d->selectionMask = 0;
        d->selectionKind = 0;
        d->selectionRect = {};
    }
    const std::string after = snapshot(doc);
    undo->Undo(&doc, &transforms, 0);
    EXPECT_EQ(snapshot(doc), before);
    undo->Redo(&doc, &transforms);
    EXPECT_EQ(snapshot(doc), after);
}

// The image goes from i0 to i1 at 30 x 20, then to i2 and i3 at 50 x 30. Undo exchanges the
// current image with the parked one, so i2, 4560 bytes of rows, meets a block made for i1, 1840
// bytes. Written there, it would run into the block that follows.
TEST_F(UndoTest, ABitmapOfAnotherSizeSparesTheBlocksAfterIt) {
    auto replaceImage = [&](HGLOBAL next) {
        // The old image is freed at once, so an undo that brings it back proves that the parked
        // copy was used.
        GlobalFree(Image(Active()));
        Active().image = OrloFieldFromHandle(next);
    };
    const std::string i0 = bytesOf(Image(Active()));
    ASSERT_EQ(undo->PushOperation(&doc, &transforms, 4, 0, 0), 1);
    replaceImage(OrloDibNew(30, 20, 24, 0, RGB(1, 1, 1)));
    const std::string i1 = bytesOf(Image(Active()));
    ASSERT_EQ(undo->PushOperation(&doc, &transforms, 4, 0, 0), 1);
    replaceImage(OrloDibNew(50, 30, 24, 0, RGB(2, 2, 2)));  // the step made it larger
    const std::string i2 = bytesOf(Image(Active()));
    ASSERT_EQ(undo->PushOperation(&doc, &transforms, 4, 0, 0), 1);
    replaceImage(OrloDibNew(50, 30, 24, 0, RGB(3, 3, 3)));
    const std::string i3 = bytesOf(Image(Active()));

    undo->Undo(&doc, &transforms, 0);
    EXPECT_EQ(bytesOf(Image(Active())), i2);
    undo->Undo(&doc, &transforms, 0);  // the larger picture cannot go back where the smaller was
    EXPECT_EQ(bytesOf(Image(Active())), i1);
    undo->Undo(&doc, &transforms, 0);
    EXPECT_EQ(bytesOf(Image(Active())), i0);
    undo->Redo(&doc, &transforms);
    EXPECT_EQ(bytesOf(Image(Active())), i1);
    undo->Redo(&doc, &transforms);
    EXPECT_EQ(bytesOf(Image(Active())), i2);
    undo->Redo(&doc, &transforms);
    EXPECT_EQ(bytesOf(Image(Active())), i3);  // the next step's block was left alone

    // A new step after undoing keeps the blocks of the steps in force.
    undo->Undo(&doc, &transforms, 0);
    // Two undos leave i1 on the layer and one step in force, the one holding i0. The next push
    // must park i1 without touching that block.
    undo->Undo(&doc, &transforms, 0);
    ASSERT_EQ(undo->PushOperation(&doc, &transforms, 4, 0, 0), 1);
    replaceImage(OrloDibNew(30, 20, 24, 0, RGB(4, 4, 4)));
    undo->Undo(&doc, &transforms, 0);
    EXPECT_EQ(bytesOf(Image(Active())), i1);
    undo->Undo(&doc, &transforms, 0);
    EXPECT_EQ(bytesOf(Image(Active())), i0);
}

// A push that loses the print-matching data clears the flag, and undo and redo move it along with
// the document.
TEST_F(UndoTest, ThePrintMatchingFlagFollowsTheHistory) {
    PimIntact() = 1;
    ASSERT_EQ(undo->PushOperation(&doc, &transforms, 4, 0, 0), 1);  // brightness: loses the data
    EXPECT_EQ(PimIntact(), 0);
    undo->Undo(&doc, &transforms, 0);
    EXPECT_EQ(PimIntact(), 1);
    undo->Redo(&doc, &transforms);
    EXPECT_EQ(PimIntact(), 0);
    undo->Undo(&doc, &transforms, 0);
    // A turn keeps the data; its undo records no step of its own.
    ASSERT_EQ(undo->PushOperation(&doc, &transforms, kUndoRotateRight, 0, 0), 1);
    RotateFlipDocument(doc, kTurnRight);
    EXPECT_EQ(PimIntact(), 1);
    ASSERT_NE(PimSteps(), nullptr);
    EXPECT_EQ(PimSteps()->count, 1);
    undo->Undo(&doc, &transforms, 0);
    EXPECT_EQ(PimIntact(), 1);
    // Undo lowers the count of steps in force but leaves the record in the list, so redo can raise
    // the count again without adding a second record.
    EXPECT_EQ(PimSteps()->count, 0);
    EXPECT_EQ(PimStepRecords(PimSteps()), 1);
    undo->Redo(&doc, &transforms);
    EXPECT_EQ(PimSteps()->count, 1);
    EXPECT_EQ(PimStepRecords(PimSteps()), 1);
    // The list is global and TearDown does not release it, so it would otherwise carry over into
    // the next test.
    FreePimSteps(PimSteps());
    PimSteps() = nullptr;
}

TEST_F(UndoTest, TurnsKeepEveryTransformsAngle) {
    LayerTransform held;
    held.sourceImage = OrloDibDuplicate(Image(Doc(doc).layer(0)));
    held.sourceMask = OrloDibDuplicate(Mask(Doc(doc).layer(0)));
    // This transform holds source bitmaps and therefore has an angle to keep; the other layers'
    // transforms hold none.
    held.sourcesHeld = 1;
    held.angle = 0.3;
    transforms.SetAt(0, &held);
    ASSERT_EQ(undo->PushOperation(&doc, &transforms, kUndoRotateRight, 0, 0), 1);
    RotateFlipDocument(doc, kTurnRight);
    // A turn to the right adds a quarter turn in radians: 0.3 becomes 1.870796325. The tolerance
    // is tight enough to notice a more precisely rounded half pi, so the constant has to stay as
    // it is.
    EXPECT_NEAR(transforms.GetAt(0)->angle, 0.3 + 1.570796325, 1e-9);
    EXPECT_EQ(transforms.GetAt(1)->angle, 0.0);  // no sources: no angle
    undo->Undo(&doc, &transforms, 0);
    EXPECT_NEAR(transforms.GetAt(0)->angle, 0.3, 1e-9);
    // A second round shows that the angle does not drift as the turn is added and taken away.
    undo->Redo(&doc, &transforms);
    undo->Undo(&doc, &transforms, 0);
    EXPECT_NEAR(transforms.GetAt(0)->angle, 0.3, 1e-9);
    EXPECT_EQ(transforms.GetAt(1)->angle, 0.0);
}

TEST_F(UndoTest, AnAddedLayersUndoRestoresTheActiveIndex) {
    Doc(doc)->activeLayer = 2;
    ASSERT_EQ(PasteLayer(undo.get(), &transforms, doc, OrloDibNew(6, 6, 24, 0, 0), nullptr), 1);
    EXPECT_EQ(GetLayerCount(doc), 4);
    EXPECT_EQ(GetActive(doc), 2);  // the pasted layer, above the old active one
    EXPECT_STREQ(Doc(doc).layer(3).name, "background");
    undo->UndoStack().back()->d = 2;  // the active index given at push time
    // The present index is set to 0 so that the 2 expected after undo can come only from the
    // record.
    Doc(doc)->activeLayer = 0;
    undo->Undo(&doc, &transforms, 0);
    EXPECT_EQ(GetLayerCount(doc), 3);
    EXPECT_EQ(GetActive(doc), 2);
}

TEST_F(UndoTest, RevertingAPendingGroupRestoresTheDocumentAndForgetsIt) {
    const std::string before = snapshot(doc);
    HGLOBAL framed = OrloDibConvertToImage(OrloDibNew(60, 40, 24, 0, RGB(200, 200, 200)));
    // The last argument opens a pending group. The steps that follow belong to this trial until it
    // is reverted or committed.
    ASSERT_EQ(undo->PushOperation(&doc, &transforms, kUndoFrameFile, 0, 1), 1);
    EXPECT_EQ(undo->IsPending(), 1);
    doc = framed;
    transforms.Reset(doc, 0);
    for (int i = 0; i < 2; ++i) {
        tagLAYER& a = Active();
        ASSERT_EQ(undo->PushTransform(kUndoLayerMoved, a.x, a.y, nullptr, &a), 1);
        a.x += 5;
    }
    g_told.clear();
    // Reverting undoes both moves and the replaced document in one call and keeps nothing for
    // redo.
    EXPECT_EQ(undo->RevertPendingGroup(&doc, &transforms), 0);
    EXPECT_EQ(snapshot(doc), before);
    EXPECT_EQ(undo->CanUndo(), 0);
    EXPECT_EQ(undo->IsPending(), 0);
    // Three steps went away, but the window is told once, with 0 for redo.
    ASSERT_EQ(g_told.size(), 1u);
    EXPECT_EQ(g_told[0].second, 0);

    // Committed, the trial is one step.
    HGLOBAL again = OrloDibConvertToImage(OrloDibNew(60, 40, 24, 0, RGB(100, 100, 100)));
    ASSERT_EQ(undo->PushOperation(&doc, &transforms, kUndoFrameFile, 0, 1), 1);
    doc = again;
    transforms.Reset(doc, 0);
    tagLAYER& a = Active();
    undo->PushTransform(kUndoLayerMoved, a.x, a.y, nullptr, &a);
    a.x += 5;
    // Committing folds the move into the frame step. What is left is one ordinary step, whose
    // pending mark in e is 0 again.
    EXPECT_EQ(undo->CommitPendingGroup(), 1);
    EXPECT_EQ(undo->UndoStack().size(), 1u);
    EXPECT_EQ(undo->UndoStack().back()->e, 0);
}

// A text step marks its record with the colour; it must not become the
// trial's base, and it ends the trial so that both stay in the history.
TEST_F(UndoTest, ATextStepDuringATrialKeepsTheTrialAsOneStep) {
    const std::string before = snapshot(doc);
    HGLOBAL framed = OrloDibConvertToImage(OrloDibNew(60, 40, 24, 0, RGB(200, 200, 200)));
    ASSERT_EQ(undo->PushOperation(&doc, &transforms, kUndoFrameFile, 0, 1), 1);
    doc = framed;
    transforms.Reset(doc, 0);
    tagLAYER& a = Active();
    ASSERT_EQ(undo->PushTransform(kUndoLayerMoved, a.x, a.y, nullptr, &a), 1);
    HGLOBAL text = OrloTextNew(0, 0, "Hi", 20, nullptr, RGB(1, 2, 3));
    // The text is attached by hand without a push, so it adds no record to the two counted below.
    Active().text = OrloFieldFromHandle(text);
    Active().type = ORLO_LAYER_LIVETEXT;
    RenderTextLayer(doc);
    ASSERT_EQ(undo->PushOperation(&doc, &transforms, kUndoTextColour, 0, 0), 1);
    OrloTextSetColor(text, RGB(9, 8, 7));
    RenderTextLayer(doc);

    EXPECT_EQ(undo->IsPending(), 0);
    // With no group pending this call must leave both the document and the history alone.
    undo->RevertPendingGroup(&doc, &transforms);
    ASSERT_EQ(doc, framed) << "the document is still the framed one";
    EXPECT_EQ(Doc(doc)->layerCount, 1);
    // The text push closed the trial as a commit would: frame and move became one step, and the
    // colour step stands after it.
    ASSERT_EQ(undo->UndoStack().size(), 2u);
    EXPECT_EQ(undo->UndoStack()[0]->type, kUndoFrameFile);
    EXPECT_EQ(undo->UndoStack()[1]->type, kUndoTextColour);
    undo->Undo(&doc, &transforms, 0);
    EXPECT_EQ(OrloTextGetColor(text), RGB(1, 2, 3));
    undo->Undo(&doc, &transforms, 0);
    EXPECT_EQ(snapshot(doc), before);
}

// Each text record exchanges its stored value with the one in the text object, so the same record
// serves both directions.
TEST_F(UndoTest, TextStepsToggleTheirValues) {
    HGLOBAL text = OrloTextNew(0, 0, "Hi", 20, nullptr, RGB(1, 2, 3));
    Active().text = OrloFieldFromHandle(text);
    Active().type = ORLO_LAYER_LIVETEXT;
    RenderTextLayer(doc);
    ASSERT_EQ(undo->PushOperation(&doc, &transforms, kUndoTextColour, 0, 0), 1);
    OrloTextSetColor(text, RGB(9, 8, 7));
    RenderTextLayer(doc);
    undo->Undo(&doc, &transforms, 0);
    EXPECT_EQ(OrloTextGetColor(text), RGB(1, 2, 3));
    undo->Redo(&doc, &transforms);
    EXPECT_EQ(OrloTextGetColor(text), RGB(9, 8, 7));

    ASSERT_EQ(undo->PushOperation(&doc, &transforms, kUndoTextString, 0, 0), 1);
    OrloTextSetStringWithUndo(text, "Hello there", 0);
    RenderTextLayer(doc);
    const std::string longer = snapshot(doc);
    undo->Undo(&doc, &transforms, 0);
    char now[32] = "";
    OrloTextGetString(text, now, sizeof now);
    EXPECT_STREQ(now, "Hi");
    undo->Redo(&doc, &transforms);
    // The snapshot includes the rendered bitmap, so redo must bring back the picture of the longer
    // text as well as its string.
    EXPECT_EQ(snapshot(doc), longer);
}

// Once a text layer's object is gone (a save releases them), its text steps
// change nothing either way: no bitmap of the old text, no type.
TEST_F(UndoTest, TextStepsWithoutTheTextObjectChangeNothing) {
    for (int type : {kUndoTextString, kUndoTextColour, kUndoTextFont, kUndoTextFlags, kUndoTextKind}) {
        SCOPED_TRACE(type);
        TearDown();
        undo = std::make_unique<UndoManager>();
        SetUp();
        HGLOBAL text = OrloTextNew(0, 0, "Hi", 20, nullptr, RGB(1, 2, 3));
        Active().text = OrloFieldFromHandle(text);
        Active().type = ORLO_LAYER_LIVETEXT;
        RenderTextLayer(doc);
        ASSERT_EQ(undo->PushOperation(&doc, &transforms, type, 0, 0), 1);
        // A change of kind is imitated by setting the type and altering the bitmap. If undo
        // restored either of them, the snapshot would differ.
        if (type == kUndoTextKind) {
            Active().type = ORLO_LAYER_TEXT;
            invertInPlace(Image(Active()));
        } else {
            OrloTextSetStringWithUndo(text, "Hello there", 0);
            OrloTextSetColor(text, RGB(9, 8, 7));
            RenderTextLayer(doc);
        }
        OrloTextDelete(text);
        // The field is cleared along with the object, since the later calls would otherwise find a
        // handle that no longer exists.
        Active().text = 0;
        const std::string released = snapshot(doc);
        // The step still counts as undone and the history moves on, although the document stays
        // the same.
        ASSERT_NE(undo->Undo(&doc, &transforms, 0), kUndoNothing);
        EXPECT_EQ(snapshot(doc), released);
        ASSERT_NE(undo->Redo(&doc, &transforms), kUndoNothing);
        EXPECT_EQ(snapshot(doc), released);
    }
}

// A moved text layer's anchor goes back and forth with its slot, so that it
// is rendered where the layer is.
TEST_F(UndoTest, AMovedTextLayerTakesItsAnchorAlong) {
    HGLOBAL text = OrloTextNew(10, 5, "Hi", 20, nullptr, 0);
    Active().text = OrloFieldFromHandle(text);
    Active().type = ORLO_LAYER_TEXT;
    auto anchor = [&] {
        // The position is copied out while the block is locked, because the pointer must not be
        // used after the unlock.
        auto* object = static_cast<const OrloTextObject*>(GlobalLock(text));
        const POINT p{object->x, object->y};
        GlobalUnlock(text);
        return p;
    };
    tagLAYER& a = Active();
    ASSERT_EQ(undo->PushTransform(kUndoLayerMoved, a.x, a.y, nullptr, &a), 1);
    a.x += 9;
    a.y -= 3;  // down the page
    // The slot's y counts up the page and the anchor's y down it: y - 3 in the slot means 5 + 3 =
    // 8 here, while x goes from 10 to 19 in step with the slot.
    OrloTextMove(text, 19, 8);
    undo->Undo(&doc, &transforms, 0);
    EXPECT_EQ(anchor().x, 10);
    EXPECT_EQ(anchor().y, 5);
    undo->Redo(&doc, &transforms);
    EXPECT_EQ(anchor().x, 19);
    EXPECT_EQ(anchor().y, 8);
}

}  // namespace
