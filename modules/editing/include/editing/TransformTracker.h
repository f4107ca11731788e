// The frame with handles around the active layer of a canvas, and the mouse
// gestures on it: move, resize by a corner (aspect kept) and rotate. Each
// gesture is a modal loop that captures the mouse, reads every message
// itself (nothing else is dispatched), draws an XOR outline while the mouse
// moves, ends with no change on Esc or a lost capture, and on release applies
// the change as one undo step through the layer's transform.
#pragma once

#include "editing/LayerTransform.h"
#include "editing/UndoManager.h"
#include "win32.h"

#include <functional>

// What the tracker needs of its canvas.
class TrackerCanvas {
public:
    virtual ~TrackerCanvas() = default;
    virtual HWND TrackerWindow() const = 0;
    // Window points to image points (top-down) and back, in place.
    virtual void ClientToImage(POINT* points, int count) const = 0;
    virtual void ImageToClient(POINT* points, int count) const = 0;
    // After an applied change: 0 a move, 1 a change of the layer's bitmaps.
    virtual void EndEffectPreview(int rendered) = 0;
};

// The two builds of the tracker: the create module's canvas and the enhance
// module's.
struct TrackerOptions {
    bool enhance = false;
    int rotateCursorId = 0x172A;  // from the module's resource library
    // Enhance: a selection tool's gesture is in progress.
    std::function<bool()> selectionBusy;
    // Enhance: merges the floating layer into its source with an undo step.
    std::function<void(HGLOBAL document)> mergeFloating;
    // Re-renders the active layer from its transform (default RenderLayerFromTransform).
    std::function<int(HGLOBAL document, const LayerTransform* transform)> render;
};

// Hit codes of HitTest.
enum TrackerHit : int {
    kHitOutside = -1,
    kHitInside = 0,
    kHitTopLeft = 1,
    kHitTopRight = 2,
    kHitBottomRight = 3,
    kHitBottomLeft = 4,
    kHitTop = 5,
    kHitRight = 6,
    kHitBottom = 7,
    kHitLeft = 8,
};

// The create module's decoration mode: on while a frame or shape trial is
// pending, when the background layer may be transformed too.
int& DecorationMode();
// The text tool's position (image coordinates, top-down) that a moved text layer updates.
POINT& TextToolPosition();

class TransformTracker {
public:
    static constexpr int kHandleSize = 10;

    explicit TransformTracker(TrackerCanvas* canvas, TrackerOptions options = {});
    virtual ~TransformTracker() = default;

    void SetDocument(HGLOBAL document) { document_ = document; }
    HGLOBAL Document() const { return document_; }

    int CanTransformActiveLayer() const;
    int HitTest(int x, int y) const;
    int SetCursorForPoint(int x, int y);
    int HitMoveGrip(int x, int y) const;
    int HitRotateIcon(int x, int y) const;
    int StartMove(UndoManager* undo);
    int StartRotate(UndoManager* undo, LayerTransform* transform);
    // The changed flag after the gesture the point starts (0 for no gesture).
    int OnButtonDown(UndoManager* undo, LayerTransform* transform, int x, int y);
    void Draw(HDC dc, int hideCorners);

    // Snaps an angle near a quarter turn to it; 1 when it snapped.
    static int SnapAngle(double* angle);

    const RECT& LayerFrame() const { return frame_; }
    const RECT& MoveGrip() const { return moveGrip_; }
    const RECT& RotateIcon() const { return rotateIcon_; }
    int Changed() const { return changed_; }

    // The applies of the three gestures (window coordinates).
    void ApplyMove(UndoManager* undo, int left, int bottom);
    void ApplyScale(UndoManager* undo, LayerTransform* transform, const RECT& outline);
    void ApplyRotate(UndoManager* undo, LayerTransform* transform, double angle);

private:
    enum class LoopEnd { Applied, Cancelled, NoMove, Lost };
    // Guard and kind check shared by every entry.
    bool allowed() const;
    int bottomGuard() const;
    void refreshFrame();
    void prepareEnhance();
    LoopEnd runLoop(const std::function<void(POINT, bool first)>& onMove, const std::function<void()>& onCancel);
    void xorRect(const RECT& r) const;
    void xorRotated(const RECT& r, double angle) const;
    int isTextLayer(int type) const;

    void trackMove(UndoManager* undo);
    void trackResize(UndoManager* undo, LayerTransform* transform, int corner);
    void trackRotate(UndoManager* undo, LayerTransform* transform);

    TrackerCanvas* canvas_;
    TrackerOptions options_;
    HGLOBAL document_ = nullptr;
    RECT rotateIcon_ = {};
    RECT frame_ = {};
    RECT moveGrip_ = {};
    int handleW_ = kHandleSize;
    int handleH_ = kHandleSize;
    int centreX_ = 0;
    int centreY_ = 0;
    int changed_ = 0;
};
