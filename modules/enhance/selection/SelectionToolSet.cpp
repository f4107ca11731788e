// The canvas's set of five selection tools, the ants, and the operations on
// a selection: select all, deselect, invert, drop, copy and soft edge.
#include "SelectionTools.h"

#include "EnhanceOps.h"
#include "EnhancePhotoWnd.h"
#include "MagneticLasso.h"
#include "editing/CanvasIds.h"
#include "editing/DocLock.h"
#include "editing/LayerOps.h"
#include "editing/PhotoEditWnd.h"
#include "orlo/OrloDLL.h"
#include "pixcraft/Pixcraft.h"
#include "pixwork/Pixwork.h"
#include "dib/PackedDib.h"
#include "support/ModuleShell.h"

#include <cstring>

namespace enhance {

namespace {

// Forwards the canvas's mouse and paint calls to the chosen tool and carries out the commands that
// act on a whole selection. The selection itself lives in the document's block, so each command
// reads it afresh through ReadSelection. SelectAll, Invert and DropSelection call recordStep
// before they touch the block, because the old mask then belongs to the undo step and is not freed
// here. The outline in SelectionShared is a cache keyed by mask handle and zoom: RebuildOutline
// fills it, and drawAnts rebuilds it when either key has changed.
constexpr int kStrCannotApply = 338;

using Locked = editing::DocLock;

// Compares the whole memory blocks, headers included, after a cheap size test. Two nulls count as
// equal; a block that cannot be locked counts as different, so ApplySoftEdge then treats the mask
// as changed.
bool sameDib(HGLOBAL a, HGLOBAL b) {
    if (!a || !b)
        return a == b;
    const SIZE_T size = GlobalSize(a);
    if (size != GlobalSize(b))
        return false;
    const void* pa = GlobalLock(a);
    const void* pb = GlobalLock(b);
    const bool same = pa && pb && std::memcmp(pa, pb, size) == 0;
    GlobalUnlock(b);
    GlobalUnlock(a);
    return same;
}

}  // namespace

// One pair of buffers serves every tool set. The struct has no destructor, so the handles stay
// allocated until FreeCopyBuffers runs.
SelectionClipboard& CopyBuffers() {
    static SelectionClipboard buffers;
    return buffers;
}

void FreeCopyBuffers() {
    SelectionClipboard& c = CopyBuffers();
    if (c.mask)
        GlobalFree(c.mask);
    if (c.image)
        GlobalFree(c.image);
    // Nulling both handles makes a second call harmless.
    c = {};
}

SelectionToolSet::~SelectionToolSet() {
    for (SelectionTool*& t : tools_) {
        delete t;
        t = nullptr;
    }
}

// May be called again: the earlier tools are deleted first. The array order fixes the indices
// SelectTool takes, and the closing SetDocument hands the new tools the document that was set
// before they existed.
void SelectionToolSet::CreateTools(EnhancePhotoWnd* canvas) {
    canvas_ = canvas;
    for (SelectionTool*& t : tools_)
        delete t;
    tools_[0] = new RectSelectTool(canvas);
    tools_[1] = new EllipseSelectTool(canvas);
    tools_[2] = new PolygonSelectTool(canvas);
    tools_[3] = new MagicWandTool(canvas);
    tools_[4] = new MagneticLassoTool(canvas);
    SetDocument(document_);
}

// Each tool keeps its own copy of the handle, so this has to run whenever the document is
// replaced, as ApplySoftEdge does after a crop.
void SelectionToolSet::SetDocument(HGLOBAL document) {
    document_ = document;
    for (SelectionTool* t : tools_)
        if (t)
            t->SetDocument(document);
}

HGLOBAL SelectionToolSet::document() const { return document_; }

// An index outside 0 to 4 is stored too, but current() then yields null: the mouse calls do
// nothing and the shared soft edge keeps its value.
void SelectionToolSet::SelectTool(int index, int softEdge) {
    current_ = index;
    if (current())
        SelectionShared().softEdge = softEdge;
}

void SelectionToolSet::MouseMove(int x, int y) {
    if (SelectionTool* t = current())
        t->SetToolCursor(x, y);
}

void SelectionToolSet::LButtonDown(int x, int y) {
    if (SelectionTool* t = current())
        t->Track(x, y);
}

void SelectionToolSet::RebuildOutline() {
    SelectionModuleState& s = SelectionShared();
    if (s.outline)
        GlobalFree(s.outline);
    s.outline = nullptr;
    s.outlineOf = nullptr;
    const PriorSelection sel = ReadSelection(document_);
    const int zoom = canvas_ ? canvas_->Zoom() : 0;
    {
        // The zoom is written into the document in a scope of its own, so the lock is released
        // before the outline is built.
        Locked doc(document_);
        if (doc)
            doc->zoom = zoom;
    }
    // Both keys are stored before the build and even when it yields null. Otherwise drawAnts would
    // find a mismatch on each tick and repeat a build that has no pixels to give.
    s.outlineZoom = zoom;
    s.outlineOf = sel.mask;
    if (!sel.mask)
        return;
    HCURSOR old = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    s.outline = BuildSelectionOutline(sel.mask, zoom);
    SetCursor(old);
}

void SelectionToolSet::drawAnts(HDC dc, int phase, bool force) {
    SelectionModuleState& s = SelectionShared();
    if (!document_ || !canvas_ || (s.gesture && !force))
        return;
    const PriorSelection sel = ReadSelection(document_);
    // Undo, redo and zoom change the selection or the scale under the outline.
    if (sel.mask != s.outlineOf || canvas_->Zoom() != s.outlineZoom)
        RebuildOutline();
    if (!s.outline)
        return;
    // The outline is already at display scale, so only its top-left corner is mapped from image to
    // client coordinates.
    POINT origin{sel.rect.left, sel.rect.top};
    canvas_->ImageToClient(&origin, 1);
    const RECT clip{0, 0, canvas_->CanvasWidth(), canvas_->CanvasHeight()};
    DrawAnts(dc, s.outline, origin, clip, phase);
}

void SelectionToolSet::PaintAnts(HDC dc) { drawAnts(dc, 1, false); }

// Alternates the shared phase 1, 2, 1 after drawing, whereas PaintAnts draws phase 1 and leaves
// the sequence alone.
void SelectionToolSet::AntsTick(HDC dc) {
    SelectionModuleState& s = SelectionShared();
    drawAnts(dc, s.phase, false);
    s.phase = s.phase == 1 ? 2 : 1;
}

// Answers true as well when there is no document or canvas, since nothing was merged and an
// earlier reading still holds.
bool SelectionToolSet::recordStep() {
    bool kept = true;
    if (document_ && canvas_)
        RecordSelectionStep(document_, canvas_->Undo(), canvas_->Transforms(), &kept);
    return kept;
}

void SelectionToolSet::SelectAll(int select) {
    if (!document_)
        return;
    recordStep();
    if (select) {
        // Asked for after recordStep, because merging a floating layer can change the layers.
        const int active = GetActive(document_);
        RECT layer{};
        HGLOBAL image = nullptr;
        {
            Locked doc(document_);
            if (tagLAYER* l = doc.layer(active))
                image = OrloHandleFromField(l->image);
        }
        int w = 0, h = 0;
        if (image && OrloDibGetSize(image, &w, &h) && GetLayerRectInImg(document_, active, &layer)) {
            // The mask has the size of the layer's image, not of the document; the layer's
            // rectangle places it.
            if (HGLOBAL mask = OrloDibNew(w, h, 1, 0, 0xFFFFFF)) {
                Locked doc(document_);
                doc->selectionMask = OrloFieldFromHandle(mask);
                doc->selectionRect = layer;
            }
        }
    } else {
        ClearSelectionBlock(document_);
    }
    RebuildOutline();
    if (canvas_)
        canvas_->Invalidate(nullptr, 0);
}

// Returns 0 only when there was no selection to start with. Inverting a selection that covers the
// whole layer leaves no pixels, so the block is cleared and the answer is still 1.
int SelectionToolSet::Invert() {
    PriorSelection sel = ReadSelection(document_);
    if (!document_ || !sel.mask || IsRectEmpty(&sel.rect))
        return 0;
    // A merge that freed the mask leaves no selection to invert.
    if (!recordStep())
        sel = ReadSelection(document_);
    if (!sel.mask) {
        RebuildOutline();
        if (canvas_)
            canvas_->Invalidate(nullptr, 0);
        return 1;
    }
    const int active = GetActive(document_);
    HGLOBAL image = nullptr;
    {
        Locked doc(document_);
        if (tagLAYER* l = doc.layer(active))
            image = OrloHandleFromField(l->image);
    }
    int w = 0, h = 0;
    RECT layer{};
    HGLOBAL result = nullptr;
    if (image && OrloDibGetSize(image, &w, &h) && GetLayerRectInImg(document_, active, &layer)) {
        if (HGLOBAL all = OrloDibNew(w, h, 1, 0, 0xFFFFFF)) {
            // The bottom-left corner is mapped into the layer because DIB rows run bottom-up, so
            // that corner is where the old mask's first row starts.
            POINT at{sel.rect.left, sel.rect.bottom};
            MapPointsFromImage(document_, active, &at, 1);
            result = ProcessMaskOperation(all, sel.mask, at.x, at.y, 3);
            GlobalFree(all);
        }
    }
    // The trimmed box counts rows from the layer's top, as the image does.
    RECT box{0, 0, w, h};
    result = result ? TrimMonoDib(result, &box) : nullptr;
    if (!result) {
        ClearSelectionBlock(document_);
    } else {
        // Moves the box from layer to image coordinates: with the layer at (10, 20), a trimmed box
        // of {0, 0, 100, 30} becomes {10, 20, 110, 50}.
        OffsetRect(&box, layer.left, layer.top);
        Locked doc(document_);
        doc->selectionMask = OrloFieldFromHandle(result);
        doc->selectionRect = box;
        doc->selectionKind = kSelectionFree;
        doc->selectionLayer = active;
    }
    RebuildOutline();
    if (canvas_)
        canvas_->Invalidate(nullptr, 0);
    return 1;
}

void SelectionToolSet::DropSelection() {
    // Tested first so that dropping nothing records no undo step.
    if (!ReadSelection(document_).mask)
        return;
    recordStep();
    ClearSelectionBlock(document_);
    SelectionModuleState& s = SelectionShared();
    if (s.outline)
        GlobalFree(s.outline);
    s.outline = nullptr;
    s.outlineOf = nullptr;
}

HGLOBAL SelectionToolSet::CopySelection() {
    HGLOBAL doc = document_;
    const PriorSelection sel = ReadSelection(doc);
    if (!doc || !sel.mask || IsRectEmpty(&sel.rect))
        return nullptr;
    int docH = 0;
    GetImageSize(doc, &docH, nullptr);
    // Flips the rectangle to count rows from the bottom: in a document 100 high, top 10 and bottom
    // 30 become 70 and 90.
    const RECT rect{sel.rect.left, docH - sel.rect.bottom, sel.rect.right, docH - sel.rect.top};
    FreeCopyBuffers();
    // True when no float exists yet and this call has to make one. Only then is it merged back at
    // the end; a float that was already there stays.
    const bool floated = FindFloatLayer(doc) < 0;
    if (floated)
        FloatSelection(doc);
    const int source = FindFloatLayer(doc);
    HGLOBAL result = nullptr;
    static const int32_t kCropOptions[4] = {1, 0xFFFFFF, 0xFFFFFF, 0};
    const RECT* options = reinterpret_cast<const RECT*>(kCropOptions);
    if (source >= 0) {
        HGLOBAL mask = nullptr, feathered = nullptr;
        {
            Locked d(doc);
            tagLAYER* l = d.layer(source);
            // Duplicated because the buffers must outlive the float, which may be merged below.
            CopyBuffers().image = OrloDibDuplicate(OrloHandleFromField(l->image));
            mask = OrloHandleFromField(l->mask);
        }
        const int width = SelectionShared().softEdge;
        if (width != 0 && mask) {
            const tagParamSoftEdge params{width, 0};
            feathered = ProcessSoftEdge(mask, &params);
        }
        if (feathered) {
            // The feathered mask stands in for the crop and is kept for pasting.
            {
                Locked d(doc);
                d.layer(source)->mask = OrloFieldFromHandle(feathered);
            }
            CopyBuffers().mask = feathered;
            result = OrloImageCropToDib(doc, source, &rect, options);
            Locked d(doc);
            // Puts the layer's own mask back before any merge, since the feathered one now belongs
            // to the copy buffers and a later FreeCopyBuffers frees it.
            d.layer(source)->mask = OrloFieldFromHandle(mask);
        } else {
            CopyBuffers().mask = mask ? OrloDibDuplicate(mask) : nullptr;
            result = OrloImageCropToDib(doc, source, &rect, options);
        }
    }
    if (floated)
        MergeFloatLayer(doc);
    return result;
}

int SelectionToolSet::ApplySoftEdge(HGLOBAL* document, int crop) {
    if (!document || !*document || !ReadSelection(*document).mask)
        return 0;
    UndoManager* undo = canvas_ ? canvas_->Undo() : nullptr;
    LayerTransformList* transforms = canvas_ ? canvas_->Transforms() : nullptr;
    if (crop) {
        if (!CropImageToSelection(undo, transforms, document))
            return 0;
    } else {
        int active = -1, type = -1;
        {
            Locked doc(*document);
            active = doc->activeLayer;
            tagLAYER* l = doc.layer(active);
            if (l && l->type == ORLO_LAYER_FLOATING)
                l = doc.layer(active + 1);
            type = l ? l->type : -1;
        }
        // Refused before any step is pushed, so the document and the undo list stay as they were.
        if (type == ORLO_LAYER_TEXT || type == ORLO_LAYER_CLIPART) {
            ResLibrary::MessageBox(kStrCannotApply, canvas_ ? canvas_->TrackerWindow() : nullptr,
                                   canvas_ids::kStrCaption, MB_ICONHAND);
            return -1;
        }
        if (!undo || !undo->PushOperation(document, transforms, kUndoCutToSelection, 0, 0))
            return 0;
        if (FindFloatLayer(*document) < 0)
            FloatSelection(*document);
        // The step keeps the source layer's slot with its bitmaps.
        const int floating = FindFloatLayer(*document);
        if (floating >= 0) {
            // With the float at 2 and its source at 3, layer 3 is removed and the float stays at
            // 2, where it becomes an ordinary, active bitmap layer.
            RemoveLayer(*document, floating + 1, 1);
            Locked doc(*document);
            doc->activeLayer = floating;
            doc->layers[floating].type = ORLO_LAYER_BITMAP;
        }
        ClearSelectionBlock(*document);
    }
    const int width = SelectionShared().softEdge;
    if (width != 0) {
        HGLOBAL old = nullptr;
        {
            Locked doc(*document);
            if (tagLAYER* l = doc.layer(doc->activeLayer))
                old = OrloHandleFromField(l->mask);
        }
        const tagParamSoftEdge params{width, crop};
        HGLOBAL feathered = old ? ProcessSoftEdge(old, &params) : nullptr;
        // The push comes last in the condition, so a second undo step is recorded only when
        // feathering changed the mask. If any test fails, the new mask is freed below.
        if (feathered && !sameDib(feathered, old) && undo &&
            undo->PushOperation(document, transforms, kUndoMaskReplaced, 1, 0)) {
            Locked doc(*document);
            doc->layers[doc->activeLayer].mask = OrloFieldFromHandle(feathered);
        } else if (feathered) {
            GlobalFree(feathered);
        }
    }
    // Must precede RebuildOutline, which reads document_: a crop has put a new handle in
    // *document.
    SetDocument(*document);
    RebuildOutline();
    return 1;
}

}  // namespace enhance
