/*
 * Keeps an editing history as two stacks of records and moves a record from one to the other as a
 * step is undone or redone. A push records what an edit is about to replace or has just changed;
 * act then exchanges the record's contents with the live document, so one record serves both
 * directions. Large bitmaps go to numbered blocks of a disposable store, or stay in memory when
 * the store cannot take them. Pushing a new step drops the undone ones and frees their blocks. The
 * transform list runs parallel to the non-floating layers and has to change together with them.
 * Ownership of handles passes between record and document, so a field is cleared as soon as its
 * handle has moved.
 */
#include "editing/UndoManager.h"

#include "EngineInternal.h"
#include "editing/DocumentOps.h"
#include "editing/DibConvert.h"
#include "editing/LayerOps.h"
#include "pixwork/Pixwork.h"
#include "dib/PackedDib.h"
#include "support/ModuleShell.h"
#include "support/TempBlockStore.h"

#include <cstring>
#include <utility>

using editing_detail::fieldOf;
using editing_detail::handleOf;
using editing_detail::SelectionOrigin;

namespace {

constexpr UINT kMsgUndoState = 2053;
// In radians. ApplyToAll receives it negative for a left turn and positive for a right turn.
constexpr double kQuarterTurn = 1.570796325;

bool between(int type, int first, int last) { return type >= first && type <= last; }
bool isBitmapStep(int t) { return between(t, kUndoBitmapFirst, kUndoBitmapLast) || t == kUndoEffect || t == kUndoBitmapOther; }
// The mask step is left out because it parks the layer's mask, while the paint steps park the
// image and hand the mask over as a plain handle.
bool isPaintStep(int t) { return between(t, kUndoPaintFirst, kUndoPaintLast) && t != 298 && t != kUndoPaintMask; }
bool isWholeDocument(int t) { return t == kUndoDocument || t == kUndoCrop || t == kUndoDocumentCopy; }
bool isGroupStep(int t) { return between(t, kUndoFrameFile, kUndoShapeLayer); }
// The record that opened the pending group: a group step with its mark set.
// Other steps use E for their own values (a text colour, a merged float).
bool isGroupBase(const UndoRecord& r) { return isGroupStep(r.type) && r.e; }
bool isText(const tagLAYER& l) { return l.type == ORLO_LAYER_TEXT || l.type == ORLO_LAYER_LIVETEXT; }
// Steps that keep the print-matching flag as it was.
bool keepsPim(int t) {
    return t == kUndoSelection || t == kUndoDocument || t == 5 || t == kUndoRotateLeft || t == kUndoRotateRight ||
           t == kUndoMirror || t == kUndoMaskReplaced;
}
// The record's parked block, -1 for none.
int blockOf(const UndoRecord& r) {
    // A text kind step needs c for the layer's old type, so its block number sits in d.
    if (r.type == kUndoTextKind)
        return r.d;
    if (isBitmapStep(r.type) || r.type == kUndoTextString || between(r.type, kUndoPaintFirst, kUndoPaintLast) ||
        r.type == kUndoBitmapOther)
        return r.c;
    return -1;
}

void freeHandle(HGLOBAL& h) {
    if (h)
        GlobalFree(h);
    h = nullptr;
}

void freeSlotContents(tagLAYER* slot) {
    if (!slot)
        return;
    if (slot->image)
        GlobalFree(handleOf(slot->image));
    if (slot->mask)
        GlobalFree(handleOf(slot->mask));
    if (slot->text)
        OrloTextDelete(handleOf(slot->text));
    // All three fields are zeroed, so freeing the same slot again does nothing.
    slot->image = slot->mask = slot->text = 0;
}

// Copies the mask's handle, not its pixels: afterwards document and state name the same mask, and
// one of the two has to let go of it.
SelectionState selectionOf(const LayeredImage& doc) {
    return {doc.selectionLayer, doc.selectionKind, doc.selectionRect, doc.selectionMask};
}

// The mask that was selected before is overwritten, not freed; the caller must have saved it or
// know that it is held elsewhere.
void setSelection(LayeredImage& doc, const SelectionState& s) {
    doc.selectionLayer = s.layer;
    doc.selectionKind = s.kind;
    doc.selectionRect = s.rect;
    doc.selectionMask = s.mask;
}

// The position of layer `index`'s transform: its index less the floating
// layers above it.
int positionOf(const DocLock& doc, int index) {
    // With a floating layer at 0 and bitmap layers at 1 and 2, layer 2 has position 2 - 1 = 1 in
    // the transform list.
    int position = index;
    for (int i = 0; i < index && doc.layer(i); ++i)
        if (doc.layer(i)->type == ORLO_LAYER_FLOATING)
            --position;
    return position;
}

// Gives null without a list, for a missing layer and for a floating one. Callers take null to mean
// that there is no transform to exchange.
LayerTransform* liveTransform(const DocLock& doc, LayerTransformList* transforms, int index) {
    const tagLAYER* layer = doc.layer(index);
    if (!transforms || !layer || layer->type == ORLO_LAYER_FLOATING)
        return nullptr;
    return transforms->GetAt(positionOf(doc, index));
}

void insertSlot(LayeredImage& doc, int index, const tagLAYER& slot) {
    // A full document or an index outside 0..count leaves everything as it was; an index equal to
    // count appends.
    const int count = std::clamp(doc.layerCount, 0, kOrloLayerSlots);
    if (count >= kOrloLayerSlots || index < 0 || index > count)
        return;
    // The ranges overlap, hence memmove. With 3 layers and index 1, slots 1 and 2 move to 2 and 3,
    // and slot 1 is free for the new layer.
    std::memmove(&doc.layers[index + 1], &doc.layers[index], sizeof(tagLAYER) * size_t(count - index));
    doc.layers[index] = slot;
    doc.layerCount = count + 1;
}

// Takes slot `index` out of the document (its handles go with it).
tagLAYER takeSlot(LayeredImage& doc, int index) {
    // The index must name a used slot, since it is not checked here; callers look the layer up
    // first.
    const int count = std::clamp(doc.layerCount, 0, kOrloLayerSlots);
    tagLAYER slot = doc.layers[index];
    std::memmove(&doc.layers[index], &doc.layers[index + 1], sizeof(tagLAYER) * size_t(count - index - 1));
    // After the shift the last slot repeats the one before it. Clearing it keeps the same handles
    // from appearing twice in the document.
    std::memset(&doc.layers[count - 1], 0, sizeof(tagLAYER));
    doc.layerCount = count - 1;
    return slot;
}

// Swaps the live transform of the active layer with the record's copy.
void exchangeTransform(UndoRecord& r, const DocLock& doc, LayerTransformList* transforms) {
    LayerTransform* live = liveTransform(doc, transforms, doc->activeLayer);
    if (live && r.transform)
        std::swap(*live, *r.transform);
}

// A copy of the active layer's transform with its sources, the live one
// reset to the defaults (the edited bitmap becomes its new source).
LayerTransform* takeTransform(const DocLock& doc, LayerTransformList* transforms) {
    LayerTransform* live = liveTransform(doc, transforms, doc->activeLayer);
    if (!live)
        return nullptr;
    // The copy must come before the reset: from here the sources belong to the copy, and the live
    // transform no longer names them.
    auto* copy = new LayerTransform(*live);
    *live = LayerTransform{};
    return copy;
}

// The transforms of every non-floating layer, the live ones reset.
std::vector<LayerTransform>* takeAllTransforms(LayerTransformList* transforms) {
    // Without a list the result is an empty array, not null.
    auto* all = new std::vector<LayerTransform>();
    if (!transforms)
        return all;
    for (int i = 0; i < transforms->Count(); ++i) {
        all->push_back(*transforms->GetAt(i));
        transforms->SetAt(i, nullptr);
    }
    return all;
}

void freeTransforms(std::vector<LayerTransform>*& all) {
    if (!all)
        return;
    for (LayerTransform& t : *all)
        t.FreeSources();
    delete all;
    all = nullptr;
}

// Pass false for `sources` when another transform still uses the same source bitmaps; then just
// the record's own copy goes.
void freeTransform(LayerTransform*& t, bool sources) {
    if (!t)
        return;
    if (sources)
        t->FreeSources();
    delete t;
    t = nullptr;
}

// Exchanges the caller's document with the record's, and the transform list
// with the record's array: the list is rebuilt for the document that becomes
// current and loaded from the array; what it held goes into a new array.
void exchangeDocument(UndoRecord& r, HGLOBAL* document, LayerTransformList* transforms) {
    // The live transforms are copied before Clear empties the list. They belong to the outgoing
    // document and travel with it in the record.
    auto* saved = new std::vector<LayerTransform>();
    if (transforms) {
        for (int i = 0; i < transforms->Count(); ++i)
            saved->push_back(*transforms->GetAt(i));
        transforms->Clear(0);
    }
    std::swap(*document, r.a);
    if (transforms) {
        // The rebuild has to follow the swap, because the list must fit the document that is now
        // current.
        transforms->Rebuild(*document, 1);
        // Saved transforms beyond the rebuilt list have no layer to go to, so their sources are
        // freed here; deleting the array below would lose the handles.
        for (int i = 0; r.transforms && i < static_cast<int>(r.transforms->size()); ++i) {
            if (i < transforms->Count())
                transforms->SetAt(i, &(*r.transforms)[static_cast<size_t>(i)]);
            else
                (*r.transforms)[static_cast<size_t>(i)].FreeSources();
        }
    }
    delete r.transforms;
    r.transforms = saved;
}

// Exchanges the merged source layer's bitmaps and place with a type-24 record's.
void exchangeSource(UndoRecord& r, tagLAYER& source) {
    // A pure exchange: running it a second time puts everything back, which is what lets undo and
    // redo share it.
    HGLOBAL image = handleOf(source.image), mask = handleOf(source.mask);
    source.image = fieldOf(r.a);
    source.mask = fieldOf(r.b);
    r.a = image;
    r.b = mask;
    std::swap(source.x, r.c);
    std::swap(source.y, r.d);
}

// Merges a floating layer back; true when there was one.
bool mergeFloating(HGLOBAL document) { return FindFloatLayer(document) >= 0 && MergeFloatLayer(document); }

// Turns the document without recording a print-matching step: the history
// keeps the count itself.
void turnQuietly(HGLOBAL document, int code) {
    SetPimStepRecording(false);
    RotateFlipDocument(document, code);
    SetPimStepRecording(true);
}

}  // namespace

UndoManager::UndoManager() : store_(new TempBlockStore()) {}

UndoManager::~UndoManager() {
    // The records go before the store, because ClearRedo still calls it.
    ClearAll();
    delete store_;
}

// SendMessageA returns after the window has handled the message, so callers bring both stacks up
// to date before they notify.
void UndoManager::notify(int canUndo, int canRedo) {
    if (HWND window = GetModuleMainWindow())
        SendMessageA(window, kMsgUndoState, static_cast<WPARAM>(canUndo), static_cast<LPARAM>(canRedo));
}

// True means the caller may free the bitmap, as its pixels are in the store or there was none.
// False means the record holds the handle itself in `memory`, and freeing it would leave the
// record with a dead one.
bool UndoManager::park(UndoRecord& r, int& block, HGLOBAL bitmap) {
    if (!bitmap) {
        block = -1;
        return true;
    }
    // The same block when the size allows, else a new one at the end; with
    // the store full or failing, the bitmap stays with the record.
    int written = block >= 0 ? store_->Write(bitmap, block) : -1;
    if (written < 0)
        written = store_->Write(bitmap, -1);
    if (written >= 0) {
        block = written;
        return true;
    }
    block = -1;
    r.memory = bitmap;
    return false;
}

void UndoManager::exchangeBlock(UndoRecord& r, int& block, uint32_t& field) {
    HGLOBAL parked = nullptr;
    // A bitmap kept in memory comes before the block; park sets the block to -1 whenever it falls
    // back to memory.
    if (r.memory) {
        parked = r.memory;
        r.memory = nullptr;
    } else if (block >= 0) {
        parked = store_->Read(block);
    }
    if (!parked)
        return;  // what was parked cannot be read back: the live bitmap stays
    HGLOBAL live = handleOf(field);
    field = fieldOf(parked);
    // The live bitmap takes the place of the one just read, in the same block if it fits. It is
    // freed here only when the store has it; otherwise the record has become its owner.
    if (live && park(r, block, live))
        GlobalFree(live);
}

// Takes ownership of the record. A new step makes the undone ones unreachable, so they are dropped
// with it.
bool UndoManager::push(UndoRecord* record) {
    undo_.push_back(record);
    lastType_ = record->type;
    ClearRedo();
    notify(1, 0);
    return true;
}

// Call this before the edit: it saves the active layer's present state, and for many types takes
// handles out of the layer that the edit must then fill again. Returns 1 when a step was recorded,
// and 0 for an unhandled type, a missing document or active layer, or a bitmap that could not be
// kept. A chained step takes the step before it along when it is undone.
int UndoManager::PushOperation(HGLOBAL* document, LayerTransformList* transforms, int type, int chained,
                               int pending) {
    const bool handled = between(type, 2, 13) || type == kUndoDeleteSelected || type == kUndoMirror ||
                         between(type, kUndoCutToSelection, kUndoMaskReplaced) ||
                         between(type, kUndoEffect, kUndoTextKind) || between(type, kUndoPaintFirst, 297) ||
                         between(type, 299, kUndoBitmapOther) || isGroupStep(type);
    if (!handled || !document || !*document)
        return 0;
    DocLock doc(*document);
    // A failed lock asks for layer -1, so that the document is not read through a null pointer and
    // the check below ends the call.
    tagLAYER* active = doc.layer(doc ? doc->activeLayer : -1);
    if (!active)
        return 0;
    // A text edit ends a trial of frames or shapes: the trial is kept as one
    // step, and the text step comes after it.
    if (pending_ && between(type, kUndoTextString, kUndoTextKind))
        CommitPendingGroup();
    // The step's bitmap is parked (or copied) before anything changes, so
    // that a step that cannot keep it leaves the history as it was.
    const bool parksBitmap = isBitmapStep(type) || isPaintStep(type) || type == kUndoPaintMask || type == kUndoTextKind;
    // A layer without that bitmap still gets a step: block stays -1 and copy stays null.
    HGLOBAL bitmap = parksBitmap ? handleOf(type == kUndoPaintMask ? active->mask : active->image) : nullptr;
    int block = -1;
    HGLOBAL copy = nullptr;
    if (bitmap) {
        block = store_->Write(bitmap, -1);
        if (block < 0 && !(copy = OrloDibDuplicate(bitmap)))
            return 0;
    }
    // The undone steps go, and with them their blocks: the bitmap goes where
    // the first of them was, so that the store does not grow.
    const int countBefore = store_->Count();
    ClearRedo();
    // The new block is not in any record yet, so ClearRedo may have cut it off. Say an undo step
    // holds block 0 and undone steps hold 1 and 2: the bitmap went to 3, the store is cut back to
    // 1 block, and the second write lands in block 1. The live bitmap is still untouched, so it
    // can be written again.
    if (block >= 0 && store_->Count() < countBefore) {
        block = store_->Write(bitmap, -1);
        if (block < 0)
            copy = OrloDibDuplicate(bitmap);
    }
    auto* r = new UndoRecord();
    r->type = type;
    r->chained = chained ? 1 : 0;

    if (isWholeDocument(type) || isGroupStep(type)) {
        // The record takes the document handle itself, without a copy. The caller has to put
        // another document in its place, since deleting the record deletes this one.
        r->a = *document;
        r->transforms = takeAllTransforms(transforms);
        if (isGroupStep(type)) {
            // A nonzero mark makes this record the base to which RevertPendingGroup and
            // CommitPendingGroup go back. Group steps pushed with 0 leave a running trial as it
            // is.
            r->e = pending;
            if (pending)
                pending_ = pending;
        }
    } else if (isBitmapStep(type) || isPaintStep(type) || type == kUndoPaintMask) {
        // A copy of the bitmap is in the store (or, when the store cannot
        // take it, in memory); the caller replaces the live one.
        r->c = block;
        r->memory = copy;
        if (isPaintStep(type)) {
            r->b = handleOf(active->mask);  // the stroke gives the layer a new mask
            active->mask = 0;
        }
        // The edited bitmap starts from a default transform; the old one, with its sources,
        // returns on undo.
        r->transform = takeTransform(doc, transforms);
    } else {
        switch (type) {
        case kUndoRotateLeft:
        case kUndoRotateRight:
            // Only the transforms are turned here, not the document's pixels. The record needs no
            // bitmap, because act undoes a turn with the opposite turn.
            if (transforms)
                transforms->ApplyToAll(type == kUndoRotateLeft ? -kQuarterTurn : kQuarterTurn, 0);
            break;
        case kUndoMirror:
            // A mirror is its own inverse, so undo and redo both apply the same call.
            if (transforms)
                transforms->ApplyToAll(0, 1);
            break;
        case kUndoDeleteSelected: {
            // Two cases follow. A floating layer leaves the document whole and goes into the
            // record; otherwise the layer stays and the part of its mask under the selection is
            // swapped out.
            r->selection = new SelectionState(selectionOf(*doc));
            if (active->type == ORLO_LAYER_FLOATING) {
                r->slot = new tagLAYER(takeSlot(*doc, doc->activeLayer));
                // Taking out the last layer would leave the index past the end: with 2 layers
                // left, an active index of 2 becomes 1.
                doc->activeLayer = std::clamp(doc->activeLayer, 0, std::max(doc.count() - 1, 0));
            } else if (HGLOBAL selection = handleOf(doc->selectionMask)) {
                int w = 0, h = 0;
                OrloDibGetSize(selection, &w, &h);
                // A black 8-bit bitmap of the selection's size. The swap puts black into the
                // layer's mask under the selection and leaves the old mask values in r->b, from
                // where the same swap brings them back on undo.
                r->b = OrloDibNew(w, h, 8, 0, RGB(0, 0, 0));
                const POINT at = SelectionOrigin(*document, *doc, doc->activeLayer);
                if (r->b)
                    SwapMaskedPixels(handleOf(active->mask), selection, r->b, at.x, at.y);
                r->transform = takeTransform(doc, transforms);
            }
            // From here the record is the holder of the selection mask. The origin above had to be
            // computed while the selection was still set.
            setSelection(*doc, SelectionState{});
            break;
        }
        case kUndoCutToSelection: {
            // With a floating layer present, that one is active and the layer it came from lies
            // just below it, at activeLayer + 1. The flag in e tells undo whether the floating
            // layer existed before the cut or has to be merged back.
            const bool floating = FindFloatLayer(*document) >= 0;
            r->e = floating ? 1 : 0;
            const int source = floating ? doc->activeLayer + 1 : doc->activeLayer;
            if (const tagLAYER* s = doc.layer(source))
                r->slot = new tagLAYER(*s);
            r->selection = new SelectionState(selectionOf(*doc));
            r->transform = takeTransform(doc, transforms);
            break;
        }
        case kUndoSlotReplaced:
            // The copy carries the layer's handles, and deleting the record frees them, so the
            // edit must put new ones into the slot and not free the old.
            r->slot = new tagLAYER(*active);
            r->transform = takeTransform(doc, transforms);
            break;
        case kUndoMaskReplaced:
            r->b = handleOf(active->mask);
            active->mask = 0;
            break;
        case kUndoTextString: {
            // The image goes to the store and its memory is released at once; if the store cannot
            // take it, park leaves it in the record. Either way the layer's field is cleared for
            // the newly drawn text.
            r->c = -1;
            HGLOBAL image = handleOf(active->image);
            if (park(*r, r->c, image))
                freeHandle(image);
            active->image = 0;
            r->b = handleOf(active->mask);
            active->mask = 0;
            // The record keeps the string block; the text object gets a copy.
            if (auto* object = active->text ? static_cast<OrloTextObject*>(GlobalLock(handleOf(active->text))) : nullptr) {
                r->a = handleOf(object->string);
                object->string = fieldOf(r->a ? OrloDibDuplicate(r->a) : nullptr);
                GlobalUnlock(handleOf(active->text));
            }
            break;
        }
        case kUndoTextColour:
        case kUndoTextFont:
        case kUndoTextFlags: {
            // These steps keep both bitmaps in memory, as handles in a and b. Nothing is written
            // to the store.
            r->a = handleOf(active->image);
            r->b = handleOf(active->mask);
            active->image = active->mask = 0;
            if (auto* object = active->text ? static_cast<OrloTextObject*>(GlobalLock(handleOf(active->text))) : nullptr) {
                if (type == kUndoTextColour)
                    r->e = static_cast<int>(object->color);
                if (type == kUndoTextFont) {
                    r->c = object->pointSize;
                    r->font = object->font;
                }
                // Only the alignment bits are saved, so undo leaves the object's other flags as
                // they are.
                if (type == kUndoTextFlags)
                    r->c = static_cast<int>(object->flags & kOrloTextAlignMask);
                GlobalUnlock(handleOf(active->text));
            }
            break;
        }
        case kUndoTextKind: {
            // The image stays live and the record has a copy, unlike the other text steps, which
            // take the image away.
            r->c = active->type;
            r->d = block;
            r->memory = copy;
            break;
        }
        default:
            break;
        }
    }
    if (!keepsPim(type)) {
        // The old flag is saved for Undo to restore. Types in keepsPim neither save nor clear it.
        r->pim = PimIntact();
        PimIntact() = 0;
    }
    return push(r) ? 1 : 0;
}

// `slot` must point into the document's own layer array at `index`, because the loop reads its
// neighbours. So a removal is recorded before the slot is taken out, and an addition after it has
// been inserted. For an added layer, `active` is the index that undo makes active, or -1 to leave
// the active index alone.
int UndoManager::PushLayerSlot(const tagLAYER* slot, LayerTransformList* transforms, int index, int removed,
                               int active) {
    if (!slot)
        return 0;
    auto* r = new UndoRecord();
    r->type = removed ? kUndoLayerRemoved : kUndoLayerAdded;
    r->c = index;
    r->d = active;
    r->slot = new tagLAYER(*slot);
    // The slot is the document's at `index`; floating layers, above it or
    // the slot itself, have no transform.
    int position = index;
    // Walks the slots above through negative offsets: with index 2 it reads slot[-2] and slot[-1],
    // which are layers 0 and 1.
    for (int i = 0; i < index; ++i)
        if (slot[i - index].type == ORLO_LAYER_FLOATING)
            --position;
    const bool hasTransform = transforms && slot->type != ORLO_LAYER_FLOATING;
    if (removed) {
        // The slot's bitmaps now belong to the record, and so does its transform.
        if (hasTransform && transforms->GetAt(position)) {
            r->transform = new LayerTransform(*transforms->GetAt(position));
            transforms->RemoveAt(position);
        }
    } else {
        // An added layer's bitmaps belong to the document. The record must not name them, or
        // dropping the step would free bitmaps in use.
        r->slot->image = r->slot->mask = r->slot->text = 0;
        // The new layer needs an entry of its own, or every transform after it would belong to the
        // wrong layer.
        if (hasTransform)
            transforms->InsertAt(position, nullptr);
    }
    r->pim = PimIntact();
    PimIntact() = 0;
    return push(r) ? 1 : 0;
}

// For a change of the active layer, `index` must be the one to return to, since act swaps it with
// the current one. For the up and down steps act works from the active layer and does not read it.
int UndoManager::PushLayerIndex(int index, int type) {
    if (type != kUndoLayerUp && type != kUndoLayerDown && type != kUndoActiveChanged)
        return 0;
    auto* r = new UndoRecord();
    r->type = type;
    r->c = index;
    r->pim = PimIntact();
    PimIntact() = 0;
    return push(r) ? 1 : 0;
}

// x, y and *live must hold the state to go back to, so live is passed before the new angle or
// scale is put into it.
int UndoManager::PushTransform(int type, int x, int y, LayerTransform* live, tagLAYER* slot) {
    if (type != kUndoLayerRotated && type != kUndoLayerScaled && type != kUndoLayerMoved)
        return 0;
    auto* r = new UndoRecord();
    r->type = type;
    r->c = x;
    r->d = y;
    if (type != kUndoLayerMoved && live) {
        // The first transform of a bitmap layer takes its bitmaps as sources.
        if (!live->sourcesHeld && slot && !isText(*slot)) {
            // Duplicates are needed because rendering replaces the slot's own bitmaps. Keeping the
            // first ones means that repeated turns and scalings start from the original pixels and
            // do not add up their losses.
            live->sourceImage = slot->image ? OrloDibDuplicate(handleOf(slot->image)) : nullptr;
            live->sourceMask = slot->mask ? OrloDibDuplicate(handleOf(slot->mask)) : nullptr;
            live->sourcesHeld = 1;
        }
        // Copied after the sources are set, so record and live transform name the same source
        // bitmaps. That is why deleteRecord frees this copy without its sources.
        r->transform = new LayerTransform(*live);
    }
    r->pim = PimIntact();
    PimIntact() = 0;
    return push(r) ? 1 : 0;
}

// With `merging` set, call this before the floating layer is merged. The record then counts the
// handles of the floating layer and of the layer below it as its own, so the merge must give the
// document new bitmaps and not free these.
int UndoManager::PushSelectionState(HGLOBAL* document, LayerTransformList* transforms, int merging) {
    if (!document || !*document)
        return 0;
    DocLock doc(*document);
    if (!doc)
        return 0;
    auto* r = new UndoRecord();
    r->type = merging ? kUndoFloatMerged : kUndoSelection;
    r->selection = new SelectionState(selectionOf(*doc));
    if (merging) {
        r->pim = PimIntact();
        PimIntact() = 0;
        if (tagLAYER* source = doc.layer(doc->activeLayer + 1)) {
            r->a = handleOf(source->image);
            r->b = handleOf(source->mask);
            // The merge may grow the source layer: its place goes back too.
            r->c = source->x;
            r->d = source->y;
        }
        if (tagLAYER* active = doc.layer(doc->activeLayer))
            r->slot = new tagLAYER(*active);
        if (LayerTransform* live = liveTransform(doc, transforms, doc->activeLayer))
            r->transform = new LayerTransform(*live);
    }
    return push(r) ? 1 : 0;
}

// Each exchange leaves the record holding what it has just replaced, so the next call in the other
// direction finds what it needs. Calls must alternate between undo and redo for a given record.
void UndoManager::act(UndoRecord& r, HGLOBAL* document, LayerTransformList* transforms, bool undo) {
    if (isWholeDocument(r.type)) {
        exchangeDocument(r, document, transforms);
        return;
    }
    if (isGroupStep(r.type)) {
        // Going back past the base ends the trial, and redoing the base opens it again.
        if (undo && pending_ && r.e)
            pending_ = 0;
        if (!undo && r.e)
            pending_ = 1;
        exchangeDocument(r, document, transforms);
        return;
    }
    switch (r.type) {
    case kUndoRotateLeft:
    case kUndoRotateRight: {
        // Undoing a left turn and redoing a right turn both turn right; the other two combinations
        // turn left.
        const bool right = (r.type == kUndoRotateLeft) == undo;
        turnQuietly(*document, right ? kTurnRight : kTurnLeft);
        if (transforms)
            transforms->ApplyToAll(right ? kQuarterTurn : -kQuarterTurn, 0);
        return;
    }
    case kUndoMirror:
        turnQuietly(*document, kMirror);
        if (transforms)
            transforms->ApplyToAll(0, 1);
        return;
    default:
        break;
    }

    // The steps above replace or turn the document through its handle, so the lock is taken only
    // after they are dealt with.
    DocLock doc(*document);
    if (!doc)
        return;
    LayeredImage& d = *doc;
    tagLAYER* active = doc.layer(d.activeLayer);

    if (isBitmapStep(r.type) || isPaintStep(r.type) || r.type == kUndoPaintMask) {
        if (!active)
            return;
        if (isPaintStep(r.type)) {
            HGLOBAL mask = handleOf(active->mask);
            active->mask = fieldOf(r.b);
            r.b = mask;
        }
        // For the mask step the parked bitmap is the mask; for the others it is the image, and a
        // paint step has already exchanged its mask by handle.
        exchangeBlock(r, r.c, r.type == kUndoPaintMask ? active->mask : active->image);
        exchangeTransform(r, doc, transforms);
        return;
    }

    switch (r.type) {
    case kUndoSelection: {
        // A floating layer is merged before the selection changes. Undo notes in e whether there
        // was one, so that redo can float it again.
        if (!undo)
            mergeFloating(*document);
        else
            r.e = mergeFloating(*document) ? 1 : 0;
        if (r.selection) {
            SelectionState live = selectionOf(d);
            setSelection(d, *r.selection);
            *r.selection = live;
        }
        // This has to wait until the selection is back, as that is what gets floated.
        if (!undo && r.e)
            FloatSelection(*document);
        return;
    }
    case kUndoLayerAdded:
    case kUndoLayerRemoved: {
        // Undoing an addition and redoing a removal take the layer out; the other two put it in.
        const bool remove = (r.type == kUndoLayerAdded) == undo;
        if (remove) {
            if (!doc.layer(r.c) || !r.slot)
                return;
            // Position and kind are read before the slot goes, because afterwards the index names
            // the next layer.
            const int position = positionOf(doc, r.c);
            const bool floating = doc.layer(r.c)->type == ORLO_LAYER_FLOATING;
            *r.slot = takeSlot(d, r.c);
            if (r.type == kUndoLayerAdded) {
                if (r.d != -1)
                    std::swap(d.activeLayer, r.d);
            } else {
                // The same rule as in DeleteLayer, so redo leaves the same layer active as the
                // deletion did.
                d.activeLayer = std::max(d.activeLayer - 1, 0);
            }
            if (transforms && !floating && transforms->GetAt(position)) {
                freeTransform(r.transform, false);
                r.transform = new LayerTransform(*transforms->GetAt(position));
                transforms->RemoveAt(position);
            }
        } else {
            if (!r.slot)
                return;
            insertSlot(d, r.c, *r.slot);
            // The document owns the handles again. The type is left in the slot, as it is tested
            // below.
            r.slot->image = r.slot->mask = r.slot->text = 0;
            if (r.type == kUndoLayerAdded) {
                if (r.d != -1)
                    std::swap(d.activeLayer, r.d);
            } else {
                d.activeLayer = r.c;
            }
            if (transforms && r.slot->type != ORLO_LAYER_FLOATING) {
                transforms->InsertAt(positionOf(doc, r.c), r.transform);
                // The list has the transform now, so the record's copy goes without freeing the
                // sources.
                freeTransform(r.transform, false);
            }
        }
        return;
    }
    case kUndoDeleteSelected: {
        if (undo) {
            if (r.slot) {
                insertSlot(d, d.activeLayer, *r.slot);
                r.slot->image = r.slot->mask = r.slot->text = 0;
            } else if (active) {
                mergeFloating(*document);
                if (r.selection && r.b) {
                    SelectionState live = selectionOf(d);
                    // The origin is worked out from the document's selection, so the step's own
                    // selection is put in for the calculation.
                    setSelection(d, *r.selection);
                    const POINT at = SelectionOrigin(*document, d, d.activeLayer);
                    SwapMaskedPixels(handleOf(doc.layer(d.activeLayer)->mask), handleOf(r.selection->mask), r.b,
                                     at.x, at.y);
                    setSelection(d, live);
                }
            }
            if (r.selection) {
                // The selection mask goes back to the document, and the record forgets it so that
                // deleting the step cannot free a mask in use.
                setSelection(d, *r.selection);
                *r.selection = SelectionState{};
            }
        } else {
            if (r.slot) {
                if (doc.layer(d.activeLayer))
                    *r.slot = takeSlot(d, d.activeLayer);
            } else if (active) {
                mergeFloating(*document);
                if (r.b && d.selectionMask) {
                    // The swap must come before the selection moves into the record, as it needs
                    // the document's selection mask and origin.
                    const POINT at = SelectionOrigin(*document, d, d.activeLayer);
                    SwapMaskedPixels(handleOf(doc.layer(d.activeLayer)->mask), handleOf(d.selectionMask), r.b,
                                     at.x, at.y);
                }
            }
            if (r.selection) {
                *r.selection = selectionOf(d);
                setSelection(d, SelectionState{});
            }
        }
        exchangeTransform(r, doc, transforms);
        return;
    }
    case kUndoLayerUp:
    case kUndoLayerDown: {
        // Moving up lowers the index. A layer moved up from 2 to 1 is undone with step +1, back to
        // 2; redo uses -1. Down steps are the reverse.
        const int step = (r.type == kUndoLayerUp) == undo ? 1 : -1;
        const int other = d.activeLayer + step;
        if (!active || !doc.layer(other))
            return;
        std::swap(d.layers[d.activeLayer], d.layers[other]);
        if (transforms)
            transforms->Swap(positionOf(doc, d.activeLayer), positionOf(doc, other));
        // The active index follows the layer to its new slot.
        d.activeLayer = other;
        return;
    }
    case kUndoActiveChanged:
        std::swap(d.activeLayer, r.c);
        return;
    case kUndoLayerRotated:
    case kUndoLayerScaled: {
        if (!active)
            return;
        LayerTransform* live = liveTransform(doc, transforms, d.activeLayer);
        if (r.transform) {
            // Text is drawn anew from the current angle or scale to the recorded one. A bitmap
            // layer is rendered from the record's transform, whose sources are the bitmaps as they
            // were before the first transform.
            if (isText(*active)) {
                const double from = live ? (r.type == kUndoLayerRotated ? live->angle : live->scale) : 0.0;
                const double to = r.type == kUndoLayerRotated ? r.transform->angle : r.transform->scale;
                if (r.type == kUndoLayerRotated)
                    RotateTextLayer(*document, from, to);
                else
                    ScaleTextLayer(*document, live ? live->scale : 1.0, to);
            } else {
                RenderLayerFromTransform(*document, r.transform);
            }
        }
        // The layer is looked up again, since the calls above worked on the document through its
        // handle.
        active = doc.layer(d.activeLayer);
        std::swap(active->x, r.c);
        std::swap(active->y, r.d);
        if (live && r.transform)
            std::swap(*live, *r.transform);
        return;
    }
    case kUndoLayerMoved:
        if (active) {
            // A text object's anchor (top-down) goes with its layer.
            if (active->text && isText(*active)) {
                HGLOBAL text = handleOf(active->text);
                if (const auto* object = static_cast<const OrloTextObject*>(GlobalLock(text))) {
                    // Computed before the swap, while both places are known. Going from (10, 20)
                    // back to (4, 26) changes x by 4 - 10 = -6, and y, which runs the other way,
                    // by -(26 - 20) = -6.
                    const POINT anchor{object->x + (r.c - active->x), object->y - (r.d - active->y)};
                    GlobalUnlock(text);
                    OrloTextMove(text, anchor.x, anchor.y);
                }
            }
            std::swap(active->x, r.c);
            std::swap(active->y, r.d);
        }
        return;
    case kUndoFloatMerged: {
        if (undo) {
            // A layer floated since the merge is merged first, so that two floating layers do not
            // meet; e remembers it for redo.
            r.e = mergeFloating(*document) ? 1 : 0;
            if (!r.slot || !doc.layer(d.activeLayer))
                return;
            // Inserting the floating layer at the active index pushes its source to activeLayer +
            // 1, where the exchange below finds it.
            insertSlot(d, d.activeLayer, *r.slot);
            r.slot->image = r.slot->mask = r.slot->text = 0;
            if (tagLAYER* source = doc.layer(d.activeLayer + 1))
                exchangeSource(r, *source);
        } else {
            // Redo runs in the opposite order: once the floating layer is taken out, the source
            // would no longer be at activeLayer + 1.
            if (tagLAYER* source = doc.layer(d.activeLayer + 1))
                exchangeSource(r, *source);
            if (r.slot && doc.layer(d.activeLayer))
                *r.slot = takeSlot(d, d.activeLayer);
        }
        if (r.selection) {
            SelectionState live = selectionOf(d);
            setSelection(d, *r.selection);
            *r.selection = live;
        }
        if (!undo && r.e)
            FloatSelection(*document);
        exchangeTransform(r, doc, transforms);
        return;
    }
    case kUndoCutToSelection: {
        if (undo) {
            if (!r.slot)
                return;
            // The source goes back below the cut layer, which turns into a floating layer again.
            insertSlot(d, d.activeLayer + 1, *r.slot);
            r.slot->image = r.slot->mask = r.slot->text = 0;
            if (tagLAYER* now = doc.layer(d.activeLayer))
                now->type = ORLO_LAYER_FLOATING;
            if (r.selection) {
                setSelection(d, *r.selection);
                *r.selection = SelectionState{};
            }
            exchangeTransform(r, doc, transforms);
            // There was no floating layer before the cut, so the restored one is merged into its
            // source.
            if (!r.e)
                mergeFloating(*document);
        } else {
            // Lifts the selection into a layer of its own. The layer below it then goes into the
            // record, and the lifted one stays as an ordinary bitmap layer.
            FloatSelection(*document);
            if (r.slot && doc.layer(d.activeLayer + 1))
                *r.slot = takeSlot(d, d.activeLayer + 1);
            if (tagLAYER* now = doc.layer(d.activeLayer))
                now->type = ORLO_LAYER_BITMAP;
            if (r.selection) {
                *r.selection = selectionOf(d);
                setSelection(d, SelectionState{});
            }
            exchangeTransform(r, doc, transforms);
        }
        return;
    }
    case kUndoSlotReplaced:
        // The whole slot is exchanged: bitmaps, place, type and the other fields together.
        if (active && r.slot)
            std::swap(*active, *r.slot);
        exchangeTransform(r, doc, transforms);
        return;
    case kUndoMaskReplaced:
        if (active) {
            HGLOBAL mask = handleOf(active->mask);
            active->mask = fieldOf(r.b);
            r.b = mask;
        }
        return;
    case kUndoTextString:
    case kUndoTextColour:
    case kUndoTextFont:
    case kUndoTextFlags: {
        // Without a text object (released since) the step changes nothing:
        // its bitmaps belong to text that is no longer there.
        if (!active || !active->text)
            return;
        // The string step uses a for its string block, so its image goes through the store; the
        // other text steps have the image in a.
        if (r.type == kUndoTextString) {
            exchangeBlock(r, r.c, active->image);
        } else {
            HGLOBAL image = handleOf(active->image);
            active->image = fieldOf(r.a);
            r.a = image;
        }
        HGLOBAL mask = handleOf(active->mask);
        active->mask = fieldOf(r.b);
        r.b = mask;
        auto* object = static_cast<OrloTextObject*>(GlobalLock(handleOf(active->text)));
        if (!object)
            return;
        if (r.type == kUndoTextString) {
            HGLOBAL string = handleOf(object->string);
            object->string = fieldOf(r.a);
            r.a = string;
            // The capacity must match the block that is now in the object, as the two strings may
            // differ in size.
            if (HGLOBAL now = handleOf(object->string))
                object->stringCapacity = static_cast<int32_t>(GlobalSize(now));
        } else if (r.type == kUndoTextColour) {
            COLORREF colour = object->color;
            object->color = static_cast<COLORREF>(r.e);
            r.e = static_cast<int>(colour);
        } else if (r.type == kUndoTextFont) {
            std::swap(object->pointSize, r.c);
            std::swap(object->font, r.font);
        } else {
            const int low = static_cast<int>(object->flags & kOrloTextAlignMask);
            // Only the alignment bits come from the record; flags set since by other steps stay.
            object->flags = (object->flags & ~kOrloTextAlignMask) | (static_cast<uint32_t>(r.c) & kOrloTextAlignMask);
            r.c = low;
        }
        GlobalUnlock(handleOf(active->text));
        return;
    }
    case kUndoTextKind:
        // A layer without its text object keeps its type and bitmap.
        if (active && active->text) {
            // The block number is in d, as c holds the layer type that is swapped next.
            exchangeBlock(r, r.d, active->image);
            std::swap(active->type, r.c);
        }
        return;
    default:
        return;
    }
}

// With `discard` set the step cannot be redone. Returns the type of the last step taken back,
// which for a chain is its earliest step, or kUndoNothing when there is nothing to undo or the
// document cannot be locked; the stacks are then unchanged.
int UndoManager::Undo(HGLOBAL* document, LayerTransformList* transforms, int discard) {
    if (undo_.empty() || !document || !*document)
        return kUndoNothing;
    {
        DocLock doc(*document);
        if (!doc)
            return kUndoNothing;
    }
    UndoRecord* r = undo_.back();
    // The count goes down only while the flag is set, and before it is restored from the record
    // below.
    if (PimIntact() && PimSteps() && PimSteps()->count > 0)
        --PimSteps()->count;
    act(*r, document, transforms, true);
    if (!keepsPim(r->type))
        PimIntact() = r->pim;
    undo_.pop_back();
    // The type and the chain mark are read out now, because a discarded record is deleted before
    // they are used.
    const int type = r->type;
    lastType_ = type;
    const bool chained = r->chained != 0;
    if (discard) {
        deleteRecord(r);
        notify(CanUndo(), CanRedo());
    } else {
        redo_.push_back(r);
        notify(CanUndo(), 1);
    }
    // A step chained to the one before goes back with it.
    if (chained && !undo_.empty())
        return Undo(document, transforms, discard);
    return type;
}

// Returns the type of the first step redone, even when chained steps follow it; lastType_ ends up
// with the type of the last one.
int UndoManager::Redo(HGLOBAL* document, LayerTransformList* transforms) {
    if (redo_.empty() || !document || !*document)
        return kUndoNothing;
    UndoRecord* r = redo_.back();
    act(*r, document, transforms, false);
    if (!keepsPim(r->type))
        PimIntact() = 0;
    // The count never passes the number of recorded steps: at 2 of 2 it stays 2.
    if (PimIntact() && PimSteps())
        PimSteps()->count = std::min(PimSteps()->count + 1, PimStepRecords(PimSteps()));
    redo_.pop_back();
    undo_.push_back(r);
    lastType_ = r->type;
    notify(1, CanRedo());
    // The mark sits on the later step of a chain. If B is chained to A, undoing B goes on to A,
    // and redoing A goes on to B.
    if (!redo_.empty() && redo_.back()->chained)
        Redo(document, transforms);
    return r->type;
}

// Abandons the trial. Steps after the base are deleted without being undone, since the base holds
// the complete document from before them.
int UndoManager::RevertPendingGroup(HGLOBAL* document, LayerTransformList* transforms) {
    if (pending_ && document) {
        while (!undo_.empty() && !isGroupBase(*undo_.back())) {
            deleteRecord(undo_.back());
            undo_.pop_back();
        }
        if (!undo_.empty()) {
            UndoRecord* base = undo_.back();
            if (*document)
                OrloImageDelete(*document);
            *document = base->a;
            // The caller has the document now. Left in the record, it would be deleted with it.
            base->a = nullptr;
            if (transforms) {
                transforms->Reset(*document, 1);
                for (int i = 0; base->transforms && i < static_cast<int>(base->transforms->size()); ++i) {
                    if (i < transforms->Count())
                        transforms->SetAt(i, &(*base->transforms)[static_cast<size_t>(i)]);
                    else
                        (*base->transforms)[static_cast<size_t>(i)].FreeSources();
                }
                // The sources have passed to the list or been freed, so just the array goes. Left
                // in place, deleteRecord would free sources that are in use.
                delete base->transforms;
                base->transforms = nullptr;
            }
            PimIntact() = base->pim;
            lastType_ = base->type;
            deleteRecord(base);
            undo_.pop_back();
        }
        ClearRedo();
        pending_ = 0;
        notify(CanUndo(), 0);
    }
    return CanUndo();
}

// Keeps the document as it stands and makes the trial one ordinary step: the steps after the base
// are dropped, and clearing its mark stops it from being taken for an open group. A single undo
// then returns to the state before the trial.
int UndoManager::CommitPendingGroup() {
    if (pending_) {
        while (!undo_.empty() && !isGroupBase(*undo_.back())) {
            deleteRecord(undo_.back());
            undo_.pop_back();
        }
        if (!undo_.empty())
            undo_.back()->e = 0;
        pending_ = 0;
    }
    return CanUndo();
}

// Forgets the step without undoing it; the document stays as it is now.
int UndoManager::DropLastShapeStep() {
    if (!undo_.empty() && undo_.back()->type == kUndoShapeLayer) {
        deleteRecord(undo_.back());
        undo_.pop_back();
    }
    return CanUndo();
}

void UndoManager::ClearUndo() {
    for (UndoRecord* r : undo_)
        deleteRecord(r);
    undo_.clear();
}

void UndoManager::ClearRedo() {
    if (!redo_.empty()) {
        // The oldest undone step's block and everything after it are free
        // again, unless a step still in force was moved past it. The oldest
        // undone step is the last of the redo stack.
        int from = -1;
        // Steps without a block are passed over until the oldest undone one that has a block is
        // found.
        for (auto it = redo_.rbegin(); it != redo_.rend(); ++it) {
            const int block = blockOf(**it);
            if (block >= 0) {
                from = block;
                break;
            }
        }
        if (from >= 0) {
            int kept = -1;
            for (const UndoRecord* r : undo_)
                kept = std::max(kept, blockOf(*r));
            // Everything from this number on is released. If the oldest undone block is 3 but a
            // step still in force has block 5, the cut is at max(3, 5 + 1) = 6.
            store_->Truncate(std::max(from, kept + 1));
        }
    }
    // The records go last, as their block numbers were needed above.
    for (UndoRecord* r : redo_)
        deleteRecord(r);
    redo_.clear();
}

void UndoManager::ClearAll() {
    // The undo steps go first, so that none of their blocks holds back the truncation in
    // ClearRedo.
    ClearUndo();
    ClearRedo();
}

// The type decides what a record owns. A new step type that keeps handles needs a branch here that
// matches its push and its part of act, or handles are lost or freed while in use.
void UndoManager::deleteRecord(UndoRecord* r) {
    if (!r)
        return;
    const int t = r->type;
    if (isWholeDocument(t) || isGroupStep(t)) {
        freeTransforms(r->transforms);
        if (r->a)
            OrloImageDelete(r->a);
        r->a = nullptr;
    } else if (t == kUndoLayerAdded || t == kUndoLayerRemoved || t == kUndoDeleteSelected ||
               t == kUndoFloatMerged || t == kUndoCutToSelection || t == kUndoSlotReplaced) {
        freeSlotContents(r->slot);
        freeTransform(r->transform, true);
        // Layer and slot steps are kept out of this, as their selection is never filled in.
        if (r->selection && r->selection->mask && t != kUndoLayerAdded && t != kUndoLayerRemoved &&
            t != kUndoSlotReplaced)
            GlobalFree(handleOf(r->selection->mask));
        freeHandle(r->a);
        freeHandle(r->b);
    } else if (t == kUndoSelection) {
        if (r->selection && r->selection->mask)
            GlobalFree(handleOf(r->selection->mask));
    } else if (t == kUndoLayerRotated || t == kUndoLayerScaled) {
        freeTransform(r->transform, false);  // its sources belong to the live transform
    } else if (t == kUndoTextString || t == kUndoTextColour || t == kUndoTextFont || t == kUndoTextFlags) {
        freeHandle(r->a);
        freeHandle(r->b);
    } else {
        // Covers the bitmap, paint and mask steps: b is the layer's other mask, and the transform
        // was taken over together with its sources.
        freeHandle(r->b);
        freeTransform(r->transform, true);
    }
    // Common to all types. The helpers above have nulled what they freed, and deleting null does
    // nothing.
    freeHandle(r->memory);
    delete r->slot;
    delete r->selection;
    delete r->transforms;
    delete r->transform;
    delete r;
}

int DeleteLayer(UndoManager* undo, LayerTransformList* transforms, HGLOBAL document, int index) {
    DocLock doc(document);
    const tagLAYER* layer = doc.layer(index);
    if (!layer)
        return 0;
    // Must run while the layer is still in its slot, because the step reads the neighbouring slots
    // to find the transform.
    if (undo)
        undo->PushLayerSlot(layer, transforms, index, 1, -1);
    tagLAYER gone = takeSlot(*doc, index);  // the bitmaps belong to the undo step now
    if (!undo)
        freeSlotContents(&gone);
    // The active index goes down by one whichever layer was deleted, but not below 0.
    doc->activeLayer = std::max(doc->activeLayer - 1, 0);
    return 1;
}

// On success the document owns the picture and the mask. Returns 0 for a depth other than 8 or 24,
// for a document with no room for another layer, and for a failed conversion.
int PasteLayer(UndoManager* undo, LayerTransformList* transforms, HGLOBAL document, HGLOBAL image, HGLOBAL mask) {
    if (!document || !image)
        return 0;
    int depth = 0, count = 0, width = 0, height = 0, active = 0;
    {
        DocLock doc(document);
        if (!doc)
            return 0;
        depth = doc->depth;
        count = doc.count();
        width = doc->width;
        height = doc->height;
        // A document without an active layer has a negative index; the new layer then goes to the
        // top.
        active = std::max(doc->activeLayer, 0);
    }
    if ((depth != 8 && depth != 24) || count >= kOrloMaxLayers)
        return 0;
    int w = 0, h = 0, bits = 0;
    {
        DibView view(image);
        if (!view)
            return 0;
        bits = view.bitCount;
    }
    HGLOBAL layerImage = image;
    // These depths go to 24 bits first, so a 32-bit picture pasted into an 8-bit document is
    // converted twice, 32 to 24 and then 24 to 8.
    if (bits == 32 || bits == 16) {
        layerImage = bits == 32 ? ConvertDib32To24(image) : ConvertDib16To24Masks(image);
        if (!layerImage)
            return 0;
        GlobalFree(image);
    }
    {
        DibView view(layerImage);
        bits = view ? view.bitCount : 0;
    }
    if (bits != depth) {
        HGLOBAL converted = depth == 8 ? ProcessConvertToGrayScale(layerImage) : ProcessConvertTo24BitColor(layerImage);
        if (!converted)
            return 0;
        GlobalFree(layerImage);
        layerImage = converted;
    }
    {
        DibView view(layerImage);
        w = view.width;
        h = view.height;
        // A caller without a mask gets a white one of the picture's size.
        if (!mask)
            mask = OrloDibNew(w, h, 8, static_cast<int>(view.header->biXPelsPerMeter), RGB(255, 255, 255));
    }
    if (!mask)
        return 0;
    DocLock doc(document);
    tagLAYER slot{};
    slot.image = fieldOf(layerImage);
    slot.mask = fieldOf(mask);
    slot.visible = 1;
    slot.opacity = 100;
    slot.type = ORLO_LAYER_BITMAP;
    // Centred in the document: a 200 wide picture in an 800 wide one starts at 300. A larger
    // picture gets a negative start, so 300 in 100 gives -100.
    slot.x = (width - w) / 2;
    slot.y = (height - h) / 2;
    // The former active layer moves down to active + 1, and the unchanged active index now names
    // the pasted layer.
    insertSlot(*doc, active, slot);
    // Recorded after the insertion, as the step reads the slot in place. The -1 keeps undo and
    // redo from touching the active index.
    if (undo)
        undo->PushLayerSlot(&doc->layers[active], transforms, active, 0, -1);
    return 1;
}
