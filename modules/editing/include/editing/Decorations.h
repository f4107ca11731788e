// Whole-document decorations of the create module: a frame laid over the
// photo, a mask shape that cuts the photo to a soft-edged shape, and a shape
// layer (clip art or a picture with its mask) added on top.
//
// None of them changes the document in place. Each builds a new document
// from a copy of the current one, pushes the old one as a pending undo step
// (321 layered frame, 322 JPEG frame, 323 mask shape, 324 shape layer),
// resets the transform list for the new document and replaces the caller's
// handle. On failure the caller's document is left untouched and every
// bitmap made on the way is freed.
#pragma once

#include "editing/LayerTransform.h"
#include "editing/UndoManager.h"
#include "orlo/OrloDLL.h"
#include "win32.h"

class MetafileShape;

// Set once a frame from a layered file was applied; a later JPEG frame then
// also resets the document geometry and clears it.
int& FrameFileApplied();
// The module's clip-art renderer (made on first use, kept for the module's
// life so that the same file renders again from its cache).
MetafileShape& ModuleMetafileShape();

// 1 done, 0 failed (document unchanged).
int ApplyFrame(UndoManager* undo, LayerTransformList* transforms, HGLOBAL* document, const char* path);
int ApplyMaskShape(UndoManager* undo, LayerTransformList* transforms, HGLOBAL* document, const char* path);
int AddShapeLayer(UndoManager* undo, LayerTransformList* transforms, HGLOBAL* document, const char* path);

// The picture at `path` as an 8-bit grey bitmap, or null when it cannot be read.
HGLOBAL LoadGreyMask(const char* path);
// A layered document read from a ".vlf" path (any case), else null.
HGLOBAL LoadLayeredFrameFile(const char* path);

// Bounding box {left, top, right + 1, bottom + 1} of the 8-bit pixels at or
// below `threshold` (rows in stored, bottom-up order); the whole bitmap when
// none qualifies. 1, or 0 for another depth.
int DarkBoundingBox(HGLOBAL dib, RECT* box, int threshold);
// The same for the pixels that are not 0.
int NonZeroBoundingBox(HGLOBAL dib, RECT* box);
// New 8-bit bitmap: 0 where b is 0, else min(a, b). Null unless both are
// 8-bit and of one size.
HGLOBAL MinMask(HGLOBAL a, HGLOBAL b);

// Resizes layer `slot`'s image and mask to fit (cover 0) or fill (cover 1)
// the box given in top-down document coordinates, and centres it there.
// Without cover the old bitmaps are freed; with cover they stay the caller's.
int FitLayerToRect(int imageHeight, tagLAYER* slot, int left, int top, int right, int bottom, int cover);
// The document size (width and height in/out, the photo's size on the way
// in) at which the photo covers the frame mask's dark window, and where the
// photo then lies.
int FitPhotoIntoFrame(HGLOBAL frameMask, int* width, int* height, int* x, int* y);

// The two halves of ApplyMaskShape. BuildMaskShapeDocument takes `mask` over
// in every case and makes `copy` (whose layer handles are still the old
// document's) a two-layer document of its own: the centred shape above the
// flattened photo, which stays at (0, 0). ApplyShapeCut cuts the photo to the
// shape; with `remove` the shape layer goes and the document takes the cut's
// size.
int BuildMaskShapeDocument(HGLOBAL copy, HGLOBAL mask);
int ApplyShapeCut(HGLOBAL document, int remove);
