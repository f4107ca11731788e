// The canvas's decorations: a frame, mask shape or shape layer tried as the
// pending undo group, replacing the decoration tried before.
#include "editing/Decorations.h"
#include "editing/PhotoEditWnd.h"
#include "editing/TransformTracker.h"
#include "editing/UndoManager.h"

int PhotoEditWnd::ApplyDecoration(int type, const char* path) {
    if (!image_ || !path || !*path || type < kUndoFrameFile || type > kUndoShapeLayer)
        return 0;
    if (type != kUndoShapeLayer)
        DecorationMode() = 1;
    tool_ = type;
    bool reverted = false;
    if (undo_ && undo_->IsPending()) {
        reverted = true;
        undo_->RevertPendingGroup(&image_, transforms_);
        if (EditDocument* d = CurrentDocument())
            d->image = image_;
        if (tracker_)
            tracker_->SetDocument(image_);
    }
    int done = 0;
    switch (type) {
    case kUndoFrameFile:
    case kUndoFrameJpeg:
        done = ApplyFrame(undo_, transforms_, &image_, path);
        break;
    case kUndoMaskShape:
        done = ApplyMaskShape(undo_, transforms_, &image_, path);
        break;
    default:
        done = AddShapeLayer(undo_, transforms_, &image_, path);
        break;
    }
    // Without a group pending the tracker must not treat the photo as a
    // decoration; a reverted decoration changed the document under the view.
    if (!done && !(undo_ && undo_->IsPending()))
        DecorationMode() = 0;
    if (done || reverted) {
        if (EditDocument* d = CurrentDocument())
            d->image = image_;
        LoadCurrentDocument(0);
    }
    return done;
}
