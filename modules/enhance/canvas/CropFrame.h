// The enhance canvas's crop frame: a rectangle in image pixels (top-down)
// that the user drags over the photo in a modal loop, free or held to a print
// ratio, optionally kept inside the active layer, blinking while it is shown.
// It crops the whole photo or the active layer, clears or cuts the framed
// part of the active layer, or copies it.
//
// Text and clip-art layers are refused (the module's message 338). Bitmaps
// the frame makes belong to the caller or, for the copy buffers, to the
// module (freed when replaced).
#pragma once

#include "win32.h"

namespace enhance {

class EnhancePhotoWnd;

// Hit codes of a window point against the frame.
enum CropHit : int {
    kCropOutside = -1,
    kCropInside = 0,
    kCropTopLeft = 1,
    kCropTopRight = 2,
    kCropBottomRight = 3,
    kCropBottomLeft = 4,
    kCropTop = 5,
    kCropRight = 6,
    kCropBottom = 7,
    kCropLeft = 8,
};

// Print ratios (width : height): 1 5:3, 2 3:5, 3 3:2, 4 2:3, 5 7:5, 6 5:7,
// 7 5:4, 8 4:5; 0 is free.
inline constexpr int kCropRatioFree = 0;
inline constexpr int kCropRatioLast = 8;
inline constexpr UINT_PTR kCropBlinkTimer = 1011;
inline constexpr UINT kCropBlinkPeriod = 200;

// The image and mask of the last framed part copied or cut (module-wide).
struct CropCopyBuffers {
    HGLOBAL image = nullptr;
    HGLOBAL mask = nullptr;
};
CropCopyBuffers& FramedCopyBuffers();
// Frees both buffers (the mask, then the image).
void FreeFramedCopyBuffers();

class CropFrame {
public:
    CropFrame();
    virtual ~CropFrame();
    CropFrame(const CropFrame&) = delete;
    CropFrame& operator=(const CropFrame&) = delete;

    void Bind(EnhancePhotoWnd* canvas) { canvas_ = canvas; }
    // The document the frame belongs to; a different one empties the frame.
    void SetDocument(HGLOBAL document);

    int HitTest(int x, int y) const;
    void SetCursorForPoint(int x, int y) const;
    // Runs the drag loop for a press at the window point.
    void Track(POINT point);
    void Clear();
    int HasFrame() const;
    void SetRatio(int code);
    void SetFree(int flag);
    // Draws the frame in the current blink phase and switches the phase.
    void Blink(HDC dc);
    void Draw(HDC dc, int phase) const;
    // Crops the whole photo (the new document into *result) or, with whole
    // 0, the active layer; 1 done, 0 without a frame or when refused.
    int Apply(HGLOBAL* result, int whole);
    // Clears the framed part of the active layer, copying it first when cut is set.
    void CutOrClear(int cut);
    // A new bitmap of the framed part of the active layer, or null.
    HGLOBAL CopyFramed();

    // Shortens the side that is too long for the ratio (or, with fromHeight,
    // sets the width from the height) and applies the new size from the
    // corner opposite the handle.
    static void EnforceRatio(RECT* frame, int code, int handle, int fromHeight);

    const RECT& Frame() const { return frame_; }
    void SetFrame(const RECT& frame) { frame_ = frame; }
    int Ratio() const { return ratio_; }
    int Free() const { return free_; }
    int Dragging() const { return dragging_; }
    static int BlinkPhase();

private:
    HGLOBAL document() const;
    // The frame clipped to the active layer's rectangle (empty when they miss).
    RECT clippedToActiveLayer() const;
    // The framed part of the active layer in its coordinates: the bottom-left
    // corner, width and height of `r` (image coordinates, inside the layer).
    struct LayerPart {
        int x = 0, y = 0, width = 0, height = 0;
    };
    LayerPart toLayer(HGLOBAL doc, int active, const RECT& r) const;
    // 1 when the active layer is a text or clip-art layer (message shown).
    int refusedLayer() const;
    RECT windowFrame() const;
    void drawOutline(HDC dc, const RECT& frame, int rop) const;
    void moveSides(int hit, POINT from, POINT to);

    EnhancePhotoWnd* canvas_ = nullptr;
    HGLOBAL document_ = nullptr;
    RECT frame_ = {};
    int dragging_ = 0;
    int free_ = 1;
    int ratio_ = kCropRatioFree;
};

}  // namespace enhance
