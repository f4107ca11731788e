// The canvas's effect preview and the pre-edit copy of the active layer:
// an effect is always run on the copy taken before the first preview, and
// the commit turns the whole series of previews into one undo step.
#include "editing/CanvasIds.h"
#include "editing/PhotoEditWnd.h"
#include "editing/UndoManager.h"
#include "EngineInternal.h"

#include "support/ModuleShell.h"

using editing_detail::fieldOf;
using editing_detail::handleOf;
using namespace canvas_ids;

namespace {

constexpr int kStrNotOnThisLayer = 294;
constexpr int kToolMask = 290;

CanvasEffectRunner g_runner = nullptr;

bool isDecorationTool(int tool) { return tool >= kUndoFrameFile && tool <= kUndoShapeLayer; }

// Text and shape layers take no pixel effects.
bool refusesPixels(const tagLAYER& layer) {
    return layer.type == ORLO_LAYER_TEXT || layer.type == ORLO_LAYER_SHAPE || layer.type == ORLO_LAYER_CLIPART ||
           layer.type == ORLO_LAYER_LIVETEXT;
}

}  // namespace

void SetCanvasEffectRunner(CanvasEffectRunner runner) { g_runner = runner; }

void PhotoEditWnd::ApplyEffect(int effect, int level) {
    if (!image_ || effect == -1)
        return;
    tool_ = kUndoEffect;
    HGLOBAL result = nullptr;
    {
        DocLock doc(image_);
        tagLAYER* active = doc.layer(doc ? doc->activeLayer : -1);
        if (!active)
            return;
        if (refusesPixels(*active)) {
            ResLibrary::MessageBox(kStrNotOnThisLayer, hwnd_, kStrCaption, MB_ICONHAND);
            return;
        }
        if (!preEditImage_) {
            freePreEdit();
            preEditImage_ = active->image ? OrloDibDuplicate(handleOf(active->image)) : nullptr;
            if (!preEditImage_)
                return;
        }
        result = g_runner ? g_runner(preEditImage_, effect, level, 1) : nullptr;
        // A failed or cancelled effect leaves the layer as it is.
        if (!result)
            return;
        if (HGLOBAL old = handleOf(active->image); old && old != preEditImage_)
            GlobalFree(old);
        active->image = fieldOf(result);
    }
    Invalidate(nullptr, 0);
    notify(kMsgImageChanged, 0, reinterpret_cast<LPARAM>(image_));
}

void PhotoEditWnd::commitPreEdit() {
    if (!preEditImage_ || isDecorationTool(tool_) || !image_)
        return;
    {
        DocLock doc(image_);
        tagLAYER* active = doc.layer(doc ? doc->activeLayer : -1);
        if (active && undo_) {
            // The record keeps the layer's bitmaps from before the change: they
            // go into the layer just while it is pushed.
            const uint32_t liveImage = active->image, liveMask = active->mask;
            if (tool_ == kToolMask) {
                active->mask = fieldOf(preEditImage_);
            } else {
                active->image = fieldOf(preEditImage_);
                if (preEditMask_)
                    active->mask = fieldOf(preEditMask_);
            }
            const int pushed = undo_->PushOperation(&image_, transforms_, tool_, 0, 0);
            // A paint step takes the old mask into its record.
            if (pushed && preEditMask_ && tool_ != kToolMask && active->mask == 0)
                preEditMask_ = nullptr;
            active->image = liveImage;
            active->mask = liveMask;
        }
    }
    freePreEdit();
    Invalidate(nullptr, 0);
    notify(kMsgImageChanged, 0, reinterpret_cast<LPARAM>(image_));
}

void PhotoEditWnd::restorePreEdit() {
    if (!preEditImage_ || isDecorationTool(tool_) || !image_)
        return;
    DocLock doc(image_);
    tagLAYER* active = doc.layer(doc ? doc->activeLayer : -1);
    if (!active)
        return;
    uint32_t& field = tool_ == kToolMask ? active->mask : active->image;
    if (HGLOBAL live = handleOf(field); live && live != preEditImage_)
        GlobalFree(live);
    field = fieldOf(preEditImage_);
    preEditImage_ = nullptr;
    if (preEditMask_ && tool_ != kToolMask) {
        if (HGLOBAL live = handleOf(active->mask); live && live != preEditMask_)
            GlobalFree(live);
        active->mask = fieldOf(preEditMask_);
        preEditMask_ = nullptr;
    }
}
