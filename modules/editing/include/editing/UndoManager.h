// The undo history of one open document. Every editing step pushes a record
// before it changes the document; Undo and Redo exchange the live state with
// what the record keeps. Layer bitmaps of bitmap steps are parked in a
// temporary file (TempBlockStore) and the record keeps their block index.
// The manager keeps the module-wide print-matching flag in step with the
// history and runs a pending group of steps (trying frames and shapes) that
// is reverted or committed as one.
//
// `document` is the caller's variable holding the current document, passed by
// address because whole-document steps replace it; `transforms` is the
// document's transform list. After every push, Undo, Redo and revert the
// module's main window gets message 2053 (wParam can-undo, lParam can-redo).
#pragma once

#include "editing/LayerTransform.h"
#include "orlo/OrloDLL.h"
#include "win32.h"

#include <vector>

class TempBlockStore;

// Step types.
enum UndoType : int {
    kUndoSelection = 1,
    kUndoDocument = 2,
    kUndoCrop = 3,
    kUndoBitmapFirst = 4,
    kUndoBitmapLast = 10,
    kUndoRotateLeft = 11,
    kUndoRotateRight = 12,
    kUndoDocumentCopy = 13,
    kUndoLayerAdded = 14,
    kUndoDeleteSelected = 15,
    kUndoMirror = 16,
    kUndoLayerUp = 17,
    kUndoLayerDown = 18,
    kUndoActiveChanged = 19,
    kUndoLayerRemoved = 20,
    kUndoLayerRotated = 21,
    kUndoLayerScaled = 22,
    kUndoLayerMoved = 23,
    kUndoFloatMerged = 24,
    kUndoCutToSelection = 25,
    kUndoSlotReplaced = 26,
    kUndoMaskReplaced = 27,
    kUndoEffect = 257,
    kUndoTextString = 258,
    kUndoTextColour = 259,
    kUndoTextFont = 260,
    kUndoTextFlags = 261,
    kUndoTextKind = 262,
    kUndoPaintFirst = 288,
    kUndoPaintMask = 290,
    kUndoPaintLast = 300,
    kUndoBitmapOther = 301,
    kUndoFrameFile = 321,
    kUndoFrameJpeg = 322,
    kUndoMaskShape = 323,
    kUndoShapeLayer = 324,
};
inline constexpr int kUndoNothing = 0xFFFF;

// The document's selection block (selection layer, kind, rectangle, mask).
struct SelectionState {
    int32_t layer = 0;
    int32_t kind = 0;
    RECT rect = {};
    uint32_t mask = 0;
};

struct UndoRecord {
    int type = 0;
    HGLOBAL a = nullptr;  // a whole document, a bitmap, a string block
    HGLOBAL b = nullptr;  // a bitmap, usually a mask
    int c = 0;            // block index, layer index, x, or a saved value
    int d = 0;            // active index, y, or (type 262) a block index
    int e = 0;            // group base, floating-layer flag, or a saved value
    int pim = 0;          // the print-matching flag before the step
    int chained = 0;      // undone and redone with the step before it
    HGLOBAL memory = nullptr;  // a bitmap kept here when the store could not take it
    tagLAYER* slot = nullptr;
    LayerTransform* transform = nullptr;
    std::vector<LayerTransform>* transforms = nullptr;  // whole-document steps
    LOGFONTA font = {};
    SelectionState* selection = nullptr;
};

class UndoManager {
public:
    UndoManager();
    virtual ~UndoManager();
    UndoManager(const UndoManager&) = delete;
    UndoManager& operator=(const UndoManager&) = delete;

    int CanUndo() const { return undo_.empty() ? 0 : 1; }
    int CanRedo() const { return redo_.empty() ? 0 : 1; }
    int IsPending() const { return pending_; }
    // The type of the step last pushed, undone, redone or reverted (0 before any).
    int LastType() const { return lastType_; }

    // 1 pushed; 0 for no document or active layer, no memory, a bitmap that
    // can be neither parked nor kept, or a type it does not handle.
    int PushOperation(HGLOBAL* document, LayerTransformList* transforms, int type, int chained, int pending);
    // A layer added (removed 0, type 14) or about to be removed (type 20) at
    // index; `slot` is the document's slot there (the slots above it are read
    // for floating layers, which have no transform).
    int PushLayerSlot(const tagLAYER* slot, LayerTransformList* transforms, int index, int removed, int active);
    // Types 17, 18, 19.
    int PushLayerIndex(int index, int type);
    // The last step goes back and forth together with the one before it.
    void ChainLast() {
        if (!undo_.empty())
            undo_.back()->chained = 1;
    }
    // Types 21, 22, 23 with the layer's x and y before.
    int PushTransform(int type, int x, int y, LayerTransform* live, tagLAYER* slot);
    // The enhance module's selection steps: type 24 when merging, else 1.
    int PushSelectionState(HGLOBAL* document, LayerTransformList* transforms, int merging);

    // The type undone or redone, or kUndoNothing.
    int Undo(HGLOBAL* document, LayerTransformList* transforms, int discard);
    int Redo(HGLOBAL* document, LayerTransformList* transforms);

    int RevertPendingGroup(HGLOBAL* document, LayerTransformList* transforms);
    int CommitPendingGroup();
    int DropLastShapeStep();

    void ClearUndo();
    void ClearRedo();
    void ClearAll();

    TempBlockStore* Store() const { return store_; }
    const std::vector<UndoRecord*>& UndoStack() const { return undo_; }
    const std::vector<UndoRecord*>& RedoStack() const { return redo_; }

private:
    bool push(UndoRecord* record);
    void act(UndoRecord& r, HGLOBAL* document, LayerTransformList* transforms, bool undo);
    void notify(int canUndo, int canRedo);
    // Parks `bitmap` for the record (block c or d), or keeps it in memory.
    bool park(UndoRecord& r, int& block, HGLOBAL bitmap);
    // Exchanges the record's parked bitmap with the live one in `field`.
    void exchangeBlock(UndoRecord& r, int& block, uint32_t& field);
    void deleteRecord(UndoRecord* r);

    std::vector<UndoRecord*> undo_;
    std::vector<UndoRecord*> redo_;
    int pending_ = 0;
    TempBlockStore* store_ = nullptr;
    int lastType_ = 0;
};

// Deletes layer `index` keeping its bitmaps in an undo step; 1, or 0.
int DeleteLayer(UndoManager* undo, LayerTransformList* transforms, HGLOBAL document, int index);
// Pastes a bitmap (and mask) as a new centred layer above the active one,
// recorded as an added layer; 1 done, 0 refused.
int PasteLayer(UndoManager* undo, LayerTransformList* transforms, HGLOBAL document, HGLOBAL image, HGLOBAL mask);
