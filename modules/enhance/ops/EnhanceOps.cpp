/*
 * Edits a layered document held in a movable global block, replacing layer bitmaps through the
 * Orlo and Process image calls. Slider adjustments run through one helper that renders from the
 * caller's source bitmap. Crop to selection and resize share a pattern: take a shallow copy, merge
 * the floating layer, build the new bitmaps aside, then swap them in and hand the copy to the
 * history, or roll back from it. Handles are plain 32-bit fields without reference counts, so at
 * each step exactly one of document, undo copy or undo record must be responsible for freeing a
 * bitmap. Text layers are rendered again from their text object after a turn or a size change.
 */
#include "EnhanceOps.h"

#include "PimStepLog.h"
#include "editing/DibConvert.h"
#include "editing/DocLock.h"
#include "editing/DocumentOps.h"
#include "editing/LayerOps.h"
#include "pixcraft/Pixcraft.h"
#include "pixwork/Pixwork.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace enhance {

namespace {

NoMemoryReporter g_noMemory = nullptr;

HGLOBAL H(uint32_t field) { return OrloHandleFromField(field); }
uint32_t F(HGLOBAL handle) { return OrloFieldFromHandle(handle); }
void FreeDib(uint32_t field) {
    if (field)
        GlobalFree(H(field));
}
// Clears the fields after freeing, so a slot that is visited again finds nothing to free.
void FreeSlotContents(tagLAYER& layer) {
    FreeDib(layer.image);
    FreeDib(layer.mask);
    if (layer.text)
        OrloTextDelete(H(layer.text));
    layer.image = layer.mask = layer.text = 0;
}

using Locked = editing::DocLock;
using editing::WaitCursor;

int DpiOf(int pixelsPerMetre) {
    // Multiplies by 0.0254 in integers with rounding: 3780 pixels per metre give (960120 + 5000) /
    // 10000 = 96 dpi. Zero or negative input gives 0, and the 64-bit product keeps large values
    // from overflowing.
    return pixelsPerMetre > 0 ? static_cast<int>((static_cast<long long>(pixelsPerMetre) * 254 + 5000) / 10000) : 0;
}

// Replaces the active layer's image by `make(source)`, or by a plain copy
// of the source when `neutral`.
template <class Make>
int Adjust(HGLOBAL source, HGLOBAL document, bool neutral, Make make) {
    Locked doc(document);
    tagLAYER* active = doc ? doc.layer(doc->activeLayer) : nullptr;
    if (!active || !active->image || !source)
        return 0;
    // Even a neutral setting stores a duplicate, never `source` itself: the layer's image is freed
    // on the next adjustment, while the source must live on to serve as the starting point again.
    HGLOBAL result = neutral ? OrloDibDuplicate(source) : make(source);
    if (!result)
        return 0;
    // The old image goes only once the new one exists, so a failed call leaves the layer
    // untouched.
    FreeDib(active->image);
    active->image = F(result);
    return 1;
}

// Only forgets the mask handle. A caller whose mask is held by nobody else must free it before
// calling this.
void ClearSelection(LayeredImage& doc) {
    doc.selectionKind = 0;
    doc.selectionRect = RECT{0, 0, 0, 0};
    doc.selectionMask = 0;
}

// A block copy of the document that shares its layers' bitmaps, text
// objects and selection mask (its geometry block is its own). Null when
// memory is short.
HGLOBAL ShallowCopy(HGLOBAL document) {
    Locked doc(document);
    if (!doc)
        return nullptr;
    HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, sizeof(LayeredImage));
    auto* to = copy ? static_cast<LayeredImage*>(GlobalLock(copy)) : nullptr;
    if (!to) {
        if (copy)
            GlobalFree(copy);
        return nullptr;
    }
    std::memcpy(to, &*doc.operator->(), sizeof(LayeredImage));
    // The memcpy also brought over the document's geometry handle. It is zeroed before
    // duplication, so that if the allocation fails the copy holds no geometry rather than a handle
    // the document will also free.
    to->geomHandle = 0;
    if (HGLOBAL geom = H(doc->geomHandle)) {
        SIZE_T size = GlobalSize(geom);
        HGLOBAL dup = GlobalAlloc(GMEM_MOVEABLE, size);
        if (dup) {
            std::memcpy(GlobalLock(dup), GlobalLock(geom), size);
            GlobalUnlock(geom);
            GlobalUnlock(dup);
            to->geomHandle = F(dup);
        }
    }
    GlobalUnlock(copy);
    return copy;
}

// Puts the shallow copy back over the document after a failed step: the
// bitmaps the document made since the copy (not held by the copy) are freed,
// the copy's block with them.
void RestoreFromCopy(HGLOBAL document, HGLOBAL copy) {
    {
        Locked doc(document), old(copy);
        // Collects the handles the copy still refers to. Whatever the document holds beyond these
        // was made after the copy was taken and would be lost once the block is overwritten, so
        // the freeing has to come before the memcpy.
        std::vector<uint32_t> kept;
        for (int i = 0; i < old.count(); ++i)
            kept.insert(kept.end(), {old.layer(i)->image, old.layer(i)->mask, old.layer(i)->text});
        kept.push_back(old->selectionMask);
        auto owned = [&](uint32_t h) { return h == 0 || std::find(kept.begin(), kept.end(), h) != kept.end(); };
        for (int i = 0; i < doc.count(); ++i) {
            tagLAYER& l = *doc.layer(i);
            if (!owned(l.image))
                FreeDib(l.image);
            if (!owned(l.mask))
                FreeDib(l.mask);
            if (!owned(l.text))
                OrloTextDelete(H(l.text));
        }
        // Saved first because the memcpy replaces this field with the copy's handle, which is then
        // freed in its place.
        uint32_t geom = doc->geomHandle;
        std::memcpy(doc.operator->(), old.operator->(), sizeof(LayeredImage));
        // The document keeps its own geometry block; the copy's goes.
        FreeDib(doc->geomHandle);
        doc->geomHandle = geom;
    }
    // A plain GlobalFree of the block alone: the bitmaps it names belong to the document again, so
    // deleting it as an image would destroy them. The braces above release both locks before this
    // point.
    GlobalFree(copy);
}

// Hands a shallow copy taken before a finished step to the history as a
// whole-document step; without a history (or when it takes nothing) the
// copy is deleted with what only it still holds.
void KeepCopy(UndoManager* undo, LayerTransformList* transforms, HGLOBAL copy, int type) {
    if (undo && undo->PushOperation(&copy, transforms, type, 0, 0))
        return;
    // Callers must have replaced the shared handles in the document by now, or this would delete
    // bitmaps still on show.
    OrloImageDelete(copy);
}

struct NewPair {
    HGLOBAL image = nullptr;
    HGLOBAL mask = nullptr;
};
// Accepts half-filled pairs, which is what a failed step leaves as its last entry.
void FreePairs(std::vector<NewPair>& pairs) {
    for (NewPair& p : pairs) {
        if (p.image)
            GlobalFree(p.image);
        if (p.mask)
            GlobalFree(p.mask);
    }
    pairs.clear();
}

SIZE SizeOfDib(HGLOBAL dib) {
    int w = 0, h = 0;
    OrloDibGetSize(dib, &w, &h);
    return SIZE{w, h};
}

// Rounds to the nearest pixel but never below 1, so a thin layer survives a strong reduction: 3
// pixels at 0.1 would round to 0 and become 1.
SIZE ScaledSize(int w, int h, double sx, double sy) {
    return SIZE{std::max(1, static_cast<int>(w * sx + 0.5)), std::max(1, static_cast<int>(h * sy + 0.5))};
}

}  // namespace

void SetNoMemoryReporter(NoMemoryReporter reporter) { g_noMemory = reporter; }

int ApplyBrightnessContrast(HGLOBAL source, HGLOBAL document, int brightness, int contrast) {
    return Adjust(source, document, brightness == 0 && contrast == 0, [&](HGLOBAL s) {
        tagParamBrightnessContrast p{0, brightness, contrast};
        return ProcessBrightnessAndContrast(s, &p);
    });
}

int ApplyHueSaturation(HGLOBAL source, HGLOBAL document, int hue, int saturation) {
    return Adjust(source, document, hue == 0 && saturation == 0, [&](HGLOBAL s) {
        // The saturation changes sign on its way to the library: a value of 30 is passed as -30,
        // while the hue goes through as it is.
        tagParamHueSaturation p{hue, -saturation};
        return ProcessHueAndSaturation(s, &p);
    });
}

int ApplyScratchRemoval(HGLOBAL source, HGLOBAL document, int threshold, int radius) {
    return Adjust(source, document, threshold == 0 && radius == 0, [&](HGLOBAL s) {
        tagParamScratch p{threshold, radius};
        return ProcessScratch(s, &p);
    });
}

int ApplyColorTone(HGLOBAL source, HGLOBAL document, int tone) {
    // Has no neutral shortcut, so a tone of 0 also goes through ProcessColorTone.
    return Adjust(source, document, false, [&](HGLOBAL s) {
        tagParamColorTone p{tone};
        return ProcessColorTone(s, &p);
    });
}

int ApplySharpenOrBlur(HGLOBAL source, HGLOBAL document, int amount) {
    return Adjust(source, document, amount == 0, [&](HGLOBAL s) {
        // The sign picks the filter: 4 sharpens with an amount of 4, -4 blurs with a size of 4.
        // Zero never gets here because it counts as neutral.
        if (amount > 0) {
            tagParamUnsharpMask p{3, amount, 0};
            return ProcessUnsharpMask(s, &p);
        }
        tagParamBlur p{-amount, 0};
        return ProcessBlur(s, &p);
    });
}

int ApplyAutoLevel(HGLOBAL source, HGLOBAL document, int level) {
    WaitCursor wait;
    return Adjust(source, document, false, [&](HGLOBAL s) {
        tagParamAutoLevel p{0, level, 0};
        return ProcessAutoLevel(s, &p);
    });
}

HGLOBAL CropResampleImage(HGLOBAL document, RECT crop, int percent) {
    HGLOBAL result = ProcessCropResample(document, crop, percent);
    if (!result)
        return nullptr;
    Locked out(result);
    // The cropped pixels no longer match a text or clipart object, so the layers become plain
    // bitmaps.
    for (int i = 0; i < out.count(); ++i)
        out.layer(i)->type = ORLO_LAYER_BITMAP;
    RECT layerRect{}, part{};
    // Looks up the active layer's rectangle in the uncropped document, which relies on the result
    // keeping the same layer indexes. Higher indexes lie lower in the stack, so count - 1 is the
    // bottom layer; the max keeps the index at 0 for a result without layers.
    if (!GetLayerRectInImg(document, out->activeLayer, &layerRect) || !IntersectRect(&part, &crop, &layerRect))
        out->activeLayer = std::max(out.count() - 1, 0);
    return result;
}

int CropImageToRect(UndoManager* undo, LayerTransformList* transforms, HGLOBAL* document, RECT crop, int percent) {
    if (!document || !*document || IsRectEmpty(&crop))
        return 0;
    // The crop is built before the history is touched. If the history then refuses the old
    // document, only the new one is deleted and `*document` still names the old.
    HGLOBAL cropped = CropResampleImage(*document, crop, percent);
    if (!cropped)
        return 0;
    HGLOBAL old = *document;
    if (undo) {
        if (!undo->PushOperation(&old, transforms, kUndoDocument, 0, 0)) {
            OrloImageDelete(cropped);
            return 0;
        }
    } else {
        OrloImageDelete(old);
    }
    *document = cropped;
    // Logged only after the swap, so a crop that failed leaves no step behind.
    PimStepLog::AppendCrop(crop);
    return 1;
}

HGLOBAL BuildCropMask(HGLOBAL layerMask, HGLOBAL selectionMask, int x, int y) {
    if (!layerMask || !selectionMask)
        return nullptr;
    HGLOBAL bits = OrloDibConvertGrayScaleTo1Bit(layerMask, 0);
    if (!bits)
        return nullptr;
    // The caller owns the combined mask; the 1-bit version of the layer mask is only a temporary.
    HGLOBAL both = ProcessMaskOperation(bits, selectionMask, x, y, 1);
    GlobalFree(bits);
    return both;
}

int RecordSelectionForUndo(UndoManager* undo, LayerTransformList* transforms, HGLOBAL* document) {
    if (!document)
        return 0;
    {
        Locked doc(*document);
        if (!doc || !doc->selectionMask)
            return 0;
    }
    if (undo)
        undo->PushOperation(document, transforms, kUndoDeleteSelected, 0, 0);
    // The result tells that a selection mask was there, not that a record was stored: it is also 1
    // without a history.
    return 1;
}

int CropImageToSelection(UndoManager* undo, LayerTransformList* transforms, HGLOBAL* document) {
    if (!document || !*document)
        return 0;
    HGLOBAL selection = nullptr;
    RECT rect{};
    {
        Locked doc(*document);
        if (!doc || !doc->selectionMask || IsRectEmpty(&doc->selectionRect))
            return 0;
        // Handle and rectangle are read now because the merge below ends by clearing the selection
        // fields. The mask itself stays alive, since the merge is told that the copy owns the
        // bitmaps.
        selection = H(doc->selectionMask);
        rect = doc->selectionRect;
    }
    // Must come before the merge, so that undo and rollback both return to the state with the
    // floating layer still separate.
    HGLOBAL copy = ShallowCopy(*document);
    if (!copy)
        return 0;
    MergeFloatLayerDown(*document, nullptr, nullptr, true);
    std::vector<NewPair> pairs;
    bool ok = true;
    {
        Locked doc(*document);
        const int bits = doc->depth == 8 ? 8 : 24;
        const int dpi = DpiOf(doc->resX);
        const int w = rect.right - rect.left, h = rect.bottom - rect.top;
        for (int i = 0; ok && i < doc.count(); ++i) {
            tagLAYER& layer = *doc.layer(i);
            NewPair pair;
            RECT layerRect{}, part{};
            if (!GetLayerRectInImg(*document, i, &layerRect) || !IntersectRect(&part, &layerRect, &rect)) {
                // A layer that misses the selection still gets a full-size pair, white under an
                // all-zero and therefore clear mask, so that all layers end up with the size of
                // the new document.
                pair.image = OrloDibNew(w, h, bits, dpi, RGB(255, 255, 255));
                pair.mask = OrloDibNew(w, h, 8, dpi, RGB(0, 0, 0));
            } else {
                // The selection's bottom-left corner in the layer's coordinates.
                POINT corner[2] = {{rect.left, rect.bottom}, {rect.right, rect.top}};
                MapPointsFromImage(*document, i, corner, 2);
                // Null for a layer without a mask. The pair then stays empty, and the whole crop
                // is rolled back.
                HGLOBAL mask = BuildCropMask(H(layer.mask), selection, corner[0].x, corner[0].y);
                if (mask) {
                    pair.image = ProcessCrop(H(layer.image), mask, corner[0].x, corner[0].y, 0xFFFFFF);
                    // Outside the mask the layer is clear.
                    pair.mask = ProcessCrop(H(layer.mask), mask, corner[0].x, corner[0].y, 0);
                    GlobalFree(mask);
                }
            }
            ok = pair.image && pair.mask;
            // Pushed even when incomplete, so that the cleanup can free the half that was made.
            pairs.push_back(pair);
        }
    }
    if (!ok) {
        FreePairs(pairs);
        RestoreFromCopy(*document, copy);
        return 0;
    }
    {
        Locked doc(*document);
        for (int i = 0; i < doc.count(); ++i) {
            tagLAYER& layer = *doc.layer(i);
            // Entry i belongs to layer i, because the layer count does not change between the two
            // loops.
            layer.image = F(pairs[i].image);
            layer.mask = F(pairs[i].mask);
            layer.text = 0;
            // The new bitmaps cover exactly the selection rectangle, which becomes the page, so
            // the layers start at its origin.
            layer.x = layer.y = 0;
            layer.type = ORLO_LAYER_BITMAP;
        }
        ClearSelection(*doc.operator->());
        doc->width = rect.right - rect.left;
        doc->height = rect.bottom - rect.top;
    }
    KeepCopy(undo, transforms, copy, kUndoCrop);
    return 1;
}

int ResizeImage(UndoManager* undo, LayerTransformList* transforms, HGLOBAL* document, int width, int height) {
    if (!document || !*document || width <= 0 || height <= 0)
        return 0;
    double sx = 0, sy = 0;
    {
        Locked doc(*document);
        if (!doc || doc->width <= 0 || doc->height <= 0)
            return 0;
        sx = static_cast<double>(width) / doc->width;
        sy = static_cast<double>(height) / doc->height;
        // An unchanged size returns before anything is copied or merged, and so leaves no undo
        // step.
        if (std::fabs(sx - 1) < 0.0001 && std::fabs(sy - 1) < 0.0001)
            return 0;
        // Checked only when a side grows. Doing it before the shallow copy and the merge means
        // that running short here needs no rollback.
        if (sx > 1 || sy > 1) {
            // What the new layers need, counted in 64 bits; a layer too large
            // to be made at all counts as memory that is not there.
            long long need = 0;
            bool fits = true;
            for (int i = 0; i < doc.count(); ++i) {
                int w = 0, h = 0;
                if (!doc.layer(i)->image || !OrloDibGetSize(H(doc.layer(i)->image), &w, &h))
                    continue;
                SIZE s = ScaledSize(w, h, sx, sy);
                fits = fits && s.cx <= kOrloMaxDimension && s.cy <= kOrloMaxDimension &&
                       static_cast<long long>(s.cx) * s.cy <= kOrloMaxPixels;
                // Adds image and mask rows, each padded to whole 32-bit words. At 24 bits a row of
                // 101 pixels takes 76 words and its mask row 26, so 102 * 4 = 408 bytes per row.
                need += static_cast<long long>(s.cy) *
                        ((static_cast<long long>(s.cx) * doc->depth + 31) / 32 + (s.cx * 8LL + 31) / 32) * 4;
            }
            // A trial allocation that is freed at once. It reserves nothing, so the resampling
            // below still has to check its own results.
            HGLOBAL probe = fits ? GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(need + 95960)) : nullptr;
            if (!probe) {
                if (g_noMemory)
                    g_noMemory();
                return 0;
            }
            GlobalFree(probe);
        }
    }
    HGLOBAL copy = ShallowCopy(*document);
    if (!copy)
        return 0;
    // Passing true keeps the replaced bitmaps alive for the copy. No history is passed, because
    // the copy already serves as the undo step for merge and resize together.
    MergeFloatLayerDown(*document, nullptr, transforms, true);
    WaitCursor wait;
    std::vector<NewPair> pairs;
    std::vector<HGLOBAL> texts;
    bool ok = true, any = false;
    {
        Locked doc(*document);
        for (int i = 0; ok && i < doc.count(); ++i) {
            tagLAYER& layer = *doc.layer(i);
            NewPair pair;
            HGLOBAL text = nullptr;
            int w = 0, h = 0;
            if (layer.image && !OrloDibGetSize(H(layer.image), &w, &h)) {
                ok = false;
            } else if (layer.image) {
                SIZE s = ScaledSize(w, h, sx, sy);
                pair.image = OrloDibResampleHQ(H(layer.image), s.cx, s.cy);
                pair.mask = layer.mask ? OrloDibResampleHQ(H(layer.mask), s.cx, s.cy) : nullptr;
                // A missing mask is a failure only when the layer had one to resample.
                ok = pair.image && (pair.mask || !layer.mask);
            } else if (layer.mask) {
                // Kept as it is, in a copy of its own: the undo copy owns the old one.
                pair.mask = OrloDibDuplicate(H(layer.mask));
                ok = pair.mask != nullptr;
            }
            if (ok && layer.text) {
                // The text object is duplicated so that scaling it leaves the one held by the undo
                // copy at its old size.
                text = DuplicateTextObject(H(layer.text));
                ok = text != nullptr;
                if (ok && layer.type == ORLO_LAYER_TEXT && pair.image)
                    OrloTextScale(text, sx, sy);
            }
            // Both lists grow together, on failure too, so they stay matched to the layer index
            // and the cleanup reaches partial results.
            pairs.push_back(pair);
            texts.push_back(text);
        }
    }
    if (!ok) {
        FreePairs(pairs);
        for (HGLOBAL t : texts)
            if (t)
                OrloTextDelete(t);
        RestoreFromCopy(*document, copy);
        return 0;
    }
    {
        Locked doc(*document);
        for (int i = 0; i < doc.count(); ++i) {
            tagLAYER& layer = *doc.layer(i);
            // After the step the document shares nothing with the undo copy.
            layer.mask = F(pairs[i].mask);
            layer.text = F(texts[i]);
            // A layer without an image keeps its position unscaled; it still receives its own mask
            // and text.
            if (!pairs[i].image) {
                layer.image = 0;
                continue;
            }
            any = true;
            layer.image = F(pairs[i].image);
            // Rounds like the sizes do: an offset of 11 at a factor of 1.5 gives 16.5 + 0.5, so
            // 17.
            layer.x = static_cast<int>(sx * layer.x + 0.5);
            layer.y = static_cast<int>(sy * layer.y + 0.5);
        }
        ClearSelection(*doc.operator->());
        doc->width = width;
        doc->height = height;
    }
    KeepCopy(undo, transforms, copy, kUndoDocumentCopy);
    return any ? 1 : 0;
}

int RotateImageQuarter(HGLOBAL document, int kind) {
    // The range test relies on the turn kinds being consecutive values from kTurnRight to
    // kTurnLeftMirror.
    if (kind < kTurnRight || kind > kTurnLeftMirror)
        return 0;
    return RotateFlipDocument(document, kind);
}

int MergeFloatLayerDown(HGLOBAL document, UndoManager* undo, LayerTransformList* transforms, bool copyOwnsBitmaps) {
    const int a = FindFloatLayer(document);
    if (a < 0)
        return 0;
    HGLOBAL doc = document;
    int belowType = -1, active = 0;
    {
        Locked d(doc);
        if (const tagLAYER* below = d.layer(a + 1))
            belowType = below->type;
        active = d->activeLayer;
    }
    // Worked out while the floating layer still has its slot, since the indexes shift once it is
    // merged.
    const int position = transforms ? LayerTransformList::PositionOf(doc, a + 1) : -1;
    // Resets the record of the layer the floating one goes into; its held
    // sources are freed unless a history record shares them.
    auto resetTransform = [&](bool shared) {
        if (!transforms)
            return;
        if (LayerTransform* t = transforms->GetAt(position)) {
            if (!shared)
                t->FreeSources();
            transforms->SetAt(position, nullptr);
        }
    };
    bool recordOwns = false;
    if (belowType == ORLO_LAYER_TEXT || belowType == ORLO_LAYER_CLIPART) {
        if (undo) {
            recordOwns = undo->PushSelectionState(&doc, transforms, 0) != 0;
            MergeFloatLayer(doc);
        }
        resetTransform(recordOwns);
    } else {
        Locked d(doc);
        tagLAYER* floating = d.layer(a);
        tagLAYER* below = d.layer(a + 1);
        if (floating && below) {
            // Starts with the lower layer's properties but none of its handles, so the merge
            // result cannot be mistaken for the bitmaps it replaces.
            tagLAYER merged = *below;
            merged.image = merged.mask = merged.text = 0;
            // Nonzero means failure. Nothing in the document has changed yet, so returning here is
            // enough.
            if (OrloLayerMergeDown(&merged, floating, below, 0) != 0)
                return 0;
            // The type-24 record takes the replaced bitmaps and the floating slot.
            if (undo && transforms && active == a)
                recordOwns = undo->PushSelectionState(&doc, transforms, 1) != 0;
            resetTransform(recordOwns);
            // The replaced bitmaps belong to the undo record, to the caller's shallow copy, or to
            // nobody. Only in the last case are they freed here; freeing them otherwise would
            // break a later undo.
            if (!recordOwns && !copyOwnsBitmaps) {
                FreeSlotContents(*floating);
                FreeSlotContents(*below);
            }
            // The merged layer takes the floating slot and the layers after the lower one move up
            // by one. With 4 layers and a = 1, slot 3 moves to slot 2, slot 3 is cleared and the
            // count becomes 3. If the lower layer is the last, nothing moves.
            d.layer(a)[0] = merged;
            const int count = d.count();
            std::memmove(d.layer(a + 1), d.layer(a + 1) + 1,
                         sizeof(tagLAYER) * static_cast<size_t>(count - (a + 2)));
            std::memset(&d->layers[count - 1], 0, sizeof(tagLAYER));
            d->layerCount = count - 1;
            // An active layer below the floating one follows the shift, so a + 1 becomes a, the
            // merged layer. An active floating layer already has the right index.
            if (a < d->activeLayer)
                --d->activeLayer;
        }
    }
    Locked d(doc);
    // Follows the same ownership rule as the layer bitmaps, and must run before ClearSelection
    // drops the handle.
    if (d->selectionMask && !recordOwns && !copyOwnsBitmaps)
        FreeDib(d->selectionMask);
    ClearSelection(*d.operator->());
    return 1;
}

namespace {

constexpr double kPi = 3.14159265;
constexpr double kTwoPi = 6.2831853;
constexpr double kDegreesPerRadian = 57.29577957855229;

int RoundedDegrees(double radians) {
    while (radians < 0)
        radians += kTwoPi;
    return static_cast<int>(radians * kDegreesPerRadian + 0.5);
}

HGLOBAL Duplicate(HGLOBAL dib) { return dib ? OrloDibDuplicate(dib) : nullptr; }

// Replaces `*dib` by `next` (the old one freed); a null `next` keeps it.
void Step(HGLOBAL* dib, HGLOBAL next) {
    if (!next)
        return;
    if (*dib)
        GlobalFree(*dib);
    *dib = next;
}

// The active text layer (kind 2) and its text object, or null.
tagLAYER* ActiveText(const Locked& doc) {
    tagLAYER* layer = doc ? doc.layer(doc->activeLayer) : nullptr;
    return layer && layer->type == ORLO_LAYER_TEXT && layer->text ? layer : nullptr;
}

}  // namespace

int ApplyLayerTransform(HGLOBAL document, const LayerTransform& transform) {
    Locked doc(document);
    tagLAYER* layer = doc ? doc.layer(doc->activeLayer) : nullptr;
    if (!layer)
        return 0;
    // The mirroring is done after the turn, so the angle is adjusted beforehand: a mirrored
    // transform with angle 0 is turned by 180 degrees and then mirrored.
    double angle = transform.mirrored ? kPi - transform.angle : transform.angle;
    const int degrees = RoundedDegrees(angle);
    // The transform's own sources come first, so repeated turns do not degrade pixels already
    // resampled. They are only read here; the work is done on new bitmaps.
    HGLOBAL sourceImage = transform.sourceImage ? transform.sourceImage : H(layer->image);
    HGLOBAL sourceMask = transform.sourceMask ? transform.sourceMask : H(layer->mask);
    WaitCursor wait;
    HGLOBAL image = nullptr, mask = nullptr;
    if (transform.scale != 1.0 && sourceImage) {
        SIZE size = SizeOfDib(sourceImage);
        const bool wide = size.cx >= size.cy;
        const int shorter = wide ? size.cy : size.cx, longer = wide ? size.cx : size.cy;
        // Scales the shorter side first and derives the longer from the truncated result, to keep
        // the proportions. 1000 x 333 at 0.1 gives 33, then 1000 * 33 / 333 = 99.
        const int newShorter = std::max(1, static_cast<int>(shorter * transform.scale));
        const int newLonger = std::max(1, static_cast<int>(static_cast<long long>(longer) * newShorter / std::max(shorter, 1)));
        const int w = wide ? newLonger : newShorter, h = wide ? newShorter : newLonger;
        image = OrloDibResample(sourceImage, w, h, 1);
        if (!image)
            image = Duplicate(sourceImage);
        mask = sourceMask ? OrloDibResample(sourceMask, w, h, 1) : nullptr;
    } else {
        image = Duplicate(sourceImage);
        mask = Duplicate(sourceMask);
    }
    // Quarter turns take the exact routine. Other angles uncover corners, which are filled white
    // in the image and 0 in the mask, so they stay clear.
    if (degrees % 90 != 0) {
        Step(&image, image ? ProcessRotate(image, degrees, 0xFFFFFF) : nullptr);
        Step(&mask, mask ? ProcessRotate(mask, degrees, 0) : nullptr);
    } else if (degrees % 360 != 0) {
        Step(&image, image ? ProcessExactRotate(image, degrees) : nullptr);
        Step(&mask, mask ? ProcessExactRotate(mask, degrees) : nullptr);
    }
    if (transform.mirrored) {
        Step(&image, image ? MirrorDib(image) : nullptr);
        Step(&mask, mask ? MirrorDib(mask) : nullptr);
    }
    // A bitmap is replaced only where the layer already had one. A result without a place, such as
    // a mask for a layer that has none, is freed below.
    if (layer->image && image) {
        FreeDib(layer->image);
        layer->image = F(image);
        image = nullptr;
    }
    if (layer->mask && mask) {
        FreeDib(layer->mask);
        layer->mask = F(mask);
        mask = nullptr;
    }
    if (image)
        GlobalFree(image);
    if (mask)
        GlobalFree(mask);
    return 1;
}

void RenderTextLayerWithShadow(HGLOBAL document) {
    Locked doc(document);
    tagLAYER* layer = ActiveText(doc);
    if (!layer)
        return;
    HGLOBAL text = H(layer->text);
    RECT rect{};
    HGLOBAL mask = OrloTextToMask(text, doc->height, &rect);
    if (!mask)
        return;
    const COLORREF colour = OrloTextGetColor(text);
    SIZE size = SizeOfDib(mask);
    // The image is a plain area of the text colour; the letter shapes come from the mask alone.
    HGLOBAL image = OrloDibNew(size.cx, size.cy, doc->depth == 8 ? 8 : 24, DpiOf(doc->resX), colour);
    if (!image) {
        GlobalFree(mask);
        return;
    }
    FreeDib(layer->image);
    FreeDib(layer->mask);
    layer->image = F(image);
    layer->mask = F(mask);
    layer->x = rect.left;
    // Document height less the rectangle's bottom: a height of 600 and a bottom of 150 give 450,
    // and text that touches the lower edge of the page gets 0.
    layer->y = doc->height - rect.bottom;

    COLORREF shadowColour = 0;
    int softness = 0, darkness = 0, dx = 0, dy = 0, opacity = 0, on = 0;
    OrloTextGetShadow(text, &shadowColour, &softness, &darkness, &dx, &dy, &opacity, &on);
    // The plain text is already in place, so text without a shadow is finished here.
    if (darkness <= 0)
        return;
    // The shadow and the merge work at opacity 100 so that the layer's own opacity is not drawn
    // into the pixels. Restoring `saved` brings it back, and only bitmaps and position are taken
    // from `merged`, so the temporary settings do not stay.
    const tagLAYER saved = *layer;
    layer->opacity = 100;
    layer->imageOnly = 1;
    // The text's offsets run down the page; the shadow's run up.
    tagParamShadow params{dx, -dy, static_cast<int32_t>(shadowColour), softness, darkness, opacity};
    tagLAYER shadow{};
    tagLAYER merged = *layer;
    merged.image = merged.mask = merged.text = 0;
    bool built = false;
    if (ProcessShadow(layer, &shadow, &params)) {
        shadow.text = 0;
        built = OrloLayerMergeDown(&merged, layer, &shadow, 0) == 0;
        FreeDib(shadow.image);
        FreeDib(shadow.mask);
    }
    *layer = saved;
    if (!built)
        return;
    // Frees the plain text bitmaps only after the merge has succeeded; until then they are what
    // the layer shows.
    FreeDib(layer->image);
    FreeDib(layer->mask);
    layer->image = merged.image;
    layer->mask = merged.mask;
    layer->x = merged.x;
    layer->y = merged.y;
}

void RotateTextLayer(HGLOBAL document, double from, double to) {
    {
        Locked doc(document);
        tagLAYER* layer = ActiveText(doc);
        if (!layer)
            return;
        double difference = to - from;
        while (difference < 0)
            difference += kTwoPi;
        // A difference that rounds to a full turn or to nothing leaves the text object alone, but
        // the layer is still rendered.
        if (RoundedDegrees(difference) % 360 != 0)
            OrloTextRotate(H(layer->text), 0, 0, difference);
    }
    RenderTextLayerWithShadow(document);
}

void ScaleTextLayer(HGLOBAL document, double from, double to) {
    {
        Locked doc(document);
        tagLAYER* layer = ActiveText(doc);
        if (!layer || from == 0)
            return;
        HGLOBAL text = H(layer->text);
        const int points = OrloTextGetPointSize(text);
        if (points <= 0)
            return;
        // Point sizes are whole numbers: 12 points going from 100 to 150 give 18.
        const int scaled = static_cast<int>(to / from * points + 0.5);
        OrloTextSetPointSize(text, scaled);
        LOGFONTA font{};
        if (OrloTextGetFont(text, &font)) {
            HDC screen = GetDC(nullptr);
            // A negative lfHeight asks GDI for a character height in pixels: 18 points at 96 dpi
            // give -24. Without a screen context 96 is assumed.
            font.lfHeight = -MulDiv(scaled, screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96, 72);
            if (screen)
                ReleaseDC(nullptr, screen);
            OrloTextSetFont(text, &font);
        }
        // The shadow offsets grow and shrink with the text.
        if (auto* object = static_cast<OrloTextObject*>(GlobalLock(text))) {
            // Uses the rounded point sizes, so the offsets follow the size really set: 5 at 12 to
            // 18 points becomes 7. The zero check on `points` above also protects this division.
            object->shadowX = static_cast<int>(static_cast<long long>(object->shadowX) * scaled / points);
            object->shadowY = static_cast<int>(static_cast<long long>(object->shadowY) * scaled / points);
            GlobalUnlock(text);
        }
    }
    RenderTextLayerWithShadow(document);
}

}  // namespace enhance
