// The canvas's side of text layers: the text panel's messages turned into
// changes of the active text layer, each recorded in the undo history.
#include "EngineInternal.h"
#include "editing/CanvasIds.h"
#include "editing/LayerOps.h"
#include "editing/PhotoEditWnd.h"
#include "editing/UndoManager.h"
#include "editing/text/TextLayers.h"

#include <cstring>

using namespace canvas_ids;
using editing_detail::handleOf;

namespace {

bool isTextType(int type) { return type == ORLO_LAYER_TEXT || type == ORLO_LAYER_LIVETEXT; }

// Image units of `v` display pixels at zoom level z.
int toImage(int v, int z) { return z < 0 ? v * (1 - z) : v / (z + 1); }

}  // namespace

// A failed CreateTextLayer adds no undo step. On success the push comes after it, because only
// then does activeLayer name the slot to record.
LRESULT PhotoEditWnd::OnTextCreate(WPARAM, LPARAM) {
    if (!image_)
        return 0;
    SetTextStyleWindow(hwnd_);
    BuildTextStyleFont();
    if (CreateTextLayer(image_) == 0 && undo_) {
        DocLock doc(image_);
        undo_->PushLayerSlot(&doc->layers[doc->activeLayer], transforms_, doc->activeLayer, 0, -1);
    }
    return 1;
}

// lParam is a C string, and null counts as empty. An empty string removes the layer, either
// silently when it was only just made or through the delete command when it already existed. Other
// strings are set on the text object and the layer is rendered again.
LRESULT PhotoEditWnd::OnTextString(WPARAM, LPARAM lParam) {
    if (!image_)
        return 0;
    SetTextStyleWindow(hwnd_);
    TextStyle& style = GetTextStyle();
    // Making the layer may move the selection, so the old index is read first and put back if the
    // new layer is dropped again.
    int before = 0;
    {
        DocLock doc(image_);
        before = doc ? doc->activeLayer : 0;
    }
    const int made = CreateOrSelectTextLayer(image_, style.anchorX, style.anchorY);
    HGLOBAL text = GetActiveTextObject(image_);
    if (!text)
        return 0;
    const char* string = reinterpret_cast<const char*>(lParam);
    if ((!string || !*string) && made == 2) {
        // An empty text box with no text layer: the layer just made goes
        // again without a step, so undo never brings back an empty layer.
        RemoveLayer(image_, 0, 0);
        OrloTextDelete(text);
        DocLock doc(image_);
        doc->activeLayer = before;
        return 1;
    }
    if (!string || !*string) {
        // An existing layer emptied by the user goes through the ordinary delete command, and
        // OnTextLeave then moves the selection off a text layer if one is still active.
        OnCommand(kCmdDelete);
        OnTextLeave(0, 0);
        return 1;
    }
    const bool created = made == 2;
    // A layer made by this same message takes the other branch. Its slot is pushed further down,
    // after the string is set, so creation and first text form one step.
    if (!created && style.editing) {
        // The record takes the rendered bitmaps; when it cannot, they are freed here.
        const bool kept = undo_ && undo_->PushOperation(&image_, transforms_, kUndoTextString, 0, 0);
        OrloTextSetStringWithUndo(text, string, 1);
        RefreshActiveTextLayer(image_, kept ? OldBitmaps::Keep : OldBitmaps::Free);
        // While this stays 0, later strings for the layer take the branch below and replace the
        // text without adding a step.
        style.editing = 0;
    } else {
        OrloTextSetStringWithUndo(text, string, 0);
        RefreshActiveTextLayer(image_, OldBitmaps::Free);
    }
    notify(kMsgImageChanged, 0, reinterpret_cast<LPARAM>(image_));
    if (created && undo_) {
        DocLock doc(image_);
        undo_->PushLayerSlot(&doc->layers[doc->activeLayer], transforms_, doc->activeLayer, 0, -1);
    }
    Invalidate(nullptr, 0);
    return 1;
}

// One recorded change of the active text object, rendered again.
template <typename Change>
static void changeText(HGLOBAL* image, UndoManager* undo, LayerTransformList* transforms,
                       int type, Change change) {
    HGLOBAL text = GetActiveTextObject(*image);
    if (!text)
        return;
    // Pushed before the change so that the step sees the old state. The result decides who owns
    // the old bitmaps: Keep leaves them to the step, while Free releases them, also when there is
    // no undo manager.
    const bool kept = undo && undo->PushOperation(image, transforms, type, 0, 0);
    change(text);
    RefreshActiveTextLayer(*image, kept ? OldBitmaps::Keep : OldBitmaps::Free);
}

// Without an active text object the style's font is still built and the canvas still redrawn;
// changeText simply returns.
LRESULT PhotoEditWnd::OnTextFont(WPARAM, LPARAM) {
    if (!image_)
        return 0;
    SetTextStyleWindow(hwnd_);
    BuildTextStyleFont();
    changeText(&image_, undo_, transforms_, kUndoTextFont, [](HGLOBAL text) {
        OrloTextSetPointSize(text, GetTextStyle().pointSize);
        OrloTextSetFont(text, &GetTextStyle().font);
    });
    notify(kMsgImageChanged, 0, reinterpret_cast<LPARAM>(image_));
    Invalidate(nullptr, 0);
    return 1;
}

LRESULT PhotoEditWnd::OnTextColor(WPARAM, LPARAM) {
    if (!image_)
        return 0;
    GetTextStyle().fillKind = kTextFillSolid;
    bool live = false;
    {
        DocLock doc(image_);
        tagLAYER* l = doc.layer(doc ? doc->activeLayer : -1);
        live = l && l->type == ORLO_LAYER_LIVETEXT && l->text;
    }
    if (live) {
        // A gradient or texture layer turning plain: the step keeps its
        // bitmap and its type, so that undo brings back the fill.
        HGLOBAL text = GetActiveTextObject(image_);
        if (undo_)
            undo_->PushOperation(&image_, transforms_, kUndoTextKind, 0, 0);
        {
            DocLock doc(image_);
            // Changed after the push, so the step still sees ORLO_LAYER_LIVETEXT, and before the
            // refresh, so the layer is rendered as plain text.
            doc->layers[doc->activeLayer].type = ORLO_LAYER_TEXT;
        }
        OrloTextSetColor(text, GetTextStyle().colour);
        RefreshActiveTextLayer(image_, OldBitmaps::Free);
    } else {
        changeText(&image_, undo_, transforms_, kUndoTextColour,
                   [](HGLOBAL text) { OrloTextSetColor(text, GetTextStyle().colour); });
    }
    notify(kMsgImageChanged, 0, reinterpret_cast<LPARAM>(image_));
    Invalidate(nullptr, 0);
    return 1;
}

LRESULT PhotoEditWnd::OnTextAlign(WPARAM, LPARAM) {
    if (!image_)
        return 0;
    changeText(&image_, undo_, transforms_, kUndoTextFlags, [](HGLOBAL text) {
        // The new flags are derived from the old ones and the alignment, not written from scratch.
        // The object is unlocked before changeText renders the layer.
        if (auto* object = static_cast<OrloTextObject*>(GlobalLock(text))) {
            object->flags = TextAlignmentFlags(object->flags, GetTextStyle().alignment);
            GlobalUnlock(text);
        }
    });
    notify(kMsgImageChanged, 0, reinterpret_cast<LPARAM>(image_));
    Invalidate(nullptr, 0);
    return 1;
}

LRESULT PhotoEditWnd::OnTextLeave(WPARAM, LPARAM) {
    if (!image_)
        return 0;
    SetTextStyleWindow(hwnd_);
    SendMessageA(hwnd_, kMsgTextAnchor, 0, 0);
    // Both stay -1 unless a text layer is active, so leaving from another kind of layer changes no
    // selection and records nothing.
    int active = -1, bitmap = -1;
    {
        DocLock doc(image_);
        tagLAYER* l = doc.layer(doc ? doc->activeLayer : -1);
        if (l && isTextType(l->type)) {
            active = doc->activeLayer;
            // Searches from the highest index down and stops at the first bitmap layer: with text,
            // bitmap, bitmap at 0, 1, 2 it picks 2. Without a bitmap layer the text layer stays
            // active.
            for (int i = doc.count() - 1; i >= 0 && bitmap < 0; --i)
                if (doc->layers[i].type == ORLO_LAYER_BITMAP)
                    bitmap = i;
        }
    }
    if (bitmap >= 0 && bitmap != active) {
        RevertPendingEdit();
        // The step gets the index of the text layer, so it is pushed before activeLayer is
        // overwritten.
        if (undo_)
            undo_->PushLayerIndex(active, kUndoActiveChanged);
        DocLock doc(image_);
        doc->activeLayer = bitmap;
    }
    if (host_)
        host_->RefreshPanels();
    Invalidate(nullptr, 0);
    notify(kMsgImageChanged, 0, reinterpret_cast<LPARAM>(image_));
    return 1;
}

// Puts the anchor for new text at the middle of the visible canvas, in image units. With scroll
// 100 and width 801 the middle is 100 + 401 = 501; zoom 0 keeps 501, zoom 1 gives 501 / 2 = 250
// and zoom -1 gives 501 * 2 = 1002.
LRESULT PhotoEditWnd::OnTextAnchor(WPARAM, LPARAM) {
    if (!image_)
        return 0;
    TextStyle& style = GetTextStyle();
    style.anchorX = toImage(ScrollX() + (CanvasWidth() + 1) / 2, Zoom());
    style.anchorY = toImage(ScrollY() + (CanvasHeight() + 1) / 2, Zoom());
    return 1;
}

void PhotoEditWnd::LoadTextToolSettings() {
    TextStyle& style = GetTextStyle();
    // The lock must last to the end of the function, because the layer's name is read in place
    // from the locked document.
    DocLock doc(image_);
    tagLAYER* l = doc.layer(doc ? doc->activeLayer : -1);
    if (!l || !isTextType(l->type))
        return;
    // A type-2 layer is a plain colour, whatever options an earlier fill
    // left after its name.
    if (l->type == ORLO_LAYER_TEXT)
        style.fillKind = kTextFillSolid;
    else
        LoadTextFillFromName(l->name);
}
