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
    if (undo_ && undo_->IsPending()) {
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
    if (done) {
        if (EditDocument* d = CurrentDocument())
            d->image = image_;
        LoadCurrentDocument(0);
    }
    return done;
}
