// The enhance module's operations on the open layered document: tone and
// colour adjustments of the active layer (always from the saved copy of its
// image, so that moving a slider never accumulates), crops, resize, quarter
// turns and mirrors of the whole document, and putting the floating
// selection back. Steps that can be undone push their record on the given
// undo manager (null: no history).
#pragma once

#include "editing/LayerTransform.h"
#include "editing/UndoManager.h"
#include "orlo/OrloDLL.h"
#include "win32.h"

namespace enhance {

// Adjustments: 1 when the active layer's image was replaced by the adjusted
// saved copy (neutral values give a plain copy), 0 when there is no active
// image or the library call fails (the layer then stays as it was).
int ApplyBrightnessContrast(HGLOBAL source, HGLOBAL document, int brightness, int contrast);
int ApplyHueSaturation(HGLOBAL source, HGLOBAL document, int hue, int saturation);
int ApplyScratchRemoval(HGLOBAL source, HGLOBAL document, int threshold, int radius);
// Tone: the colour bar's value, -128 cool .. 127 warm, 0 unchanged.
int ApplyColorTone(HGLOBAL source, HGLOBAL document, int tone);
// Amount above 0 sharpens, below 0 blurs by its size, 0 restores the copy.
int ApplySharpenOrBlur(HGLOBAL source, HGLOBAL document, int amount);
int ApplyAutoLevel(HGLOBAL source, HGLOBAL document, int level);

// A cropped and scaled copy of the document with every layer a plain bitmap;
// when the active layer lies outside the crop the bottom layer becomes
// active. Null on failure.
HGLOBAL CropResampleImage(HGLOBAL document, RECT crop, int percent);
// Replaces *document by its crop, the old one kept as an undo step; 1 or 0.
int CropImageToRect(UndoManager* undo, LayerTransformList* transforms, HGLOBAL* document, RECT crop, int percent);
// Crops every layer to the selection rectangle, keeping only what the
// selection mask (and the layer's mask) covers; 1, or 0 with the document
// unchanged (no selection, or a layer that cannot be cut).
int CropImageToSelection(UndoManager* undo, LayerTransformList* transforms, HGLOBAL* document);
// Pushes the selection as an undo step; 1 when the document has a selection mask.
int RecordSelectionForUndo(UndoManager* undo, LayerTransformList* transforms, HGLOBAL* document);
// Resamples every layer to scale the document to the new size; 1, or 0 when
// the size does not change, memory is short (reported) or a layer cannot be
// resampled (the document then stays as it was).
int ResizeImage(UndoManager* undo, LayerTransformList* transforms, HGLOBAL* document, int width, int height);
// Kinds 1..3 turn clockwise by kind quarter turns, 4 mirrors, 5..7 turn by
// kind - 4 and mirror; 1, or 0 for another kind.
int RotateImageQuarter(HGLOBAL document, int kind);
// The layer mask (set where not 0) combined with the selection mask placed
// at (x, y) of it; null when either is missing.
HGLOBAL BuildCropMask(HGLOBAL layerMask, HGLOBAL selectionMask, int x, int y);
// Merges the floating selection into the layer below; 1, or 0 without a
// floating layer. `copyOwnsBitmaps`: a shallow copy of the document (an undo
// step) still holds the replaced bitmaps, which must then not be freed.
int MergeFloatLayerDown(HGLOBAL document, UndoManager* undo, LayerTransformList* transforms,
                        bool copyOwnsBitmaps = false);

// Renders the active layer from its transform's sources (or its current
// bitmaps when the transform holds none): scaled, turned, mirrored; 1, or 0
// without an active layer.
int ApplyLayerTransform(HGLOBAL document, const LayerTransform& transform);
// Renders the active text layer again from its text object, with the text's
// drop shadow merged under it when the text has one; a shadow that cannot be
// made leaves the text without it.
void RenderTextLayerWithShadow(HGLOBAL document);
// The active text layer turned from one angle to another (radians), or its
// point size scaled from one size to another, then rendered again.
void RotateTextLayer(HGLOBAL document, double from, double to);
void ScaleTextLayer(HGLOBAL document, double from, double to);

// Reports that memory is short for a resize (the module shows its message);
// none by default.
using NoMemoryReporter = void (*)();
void SetNoMemoryReporter(NoMemoryReporter reporter);

}  // namespace enhance
