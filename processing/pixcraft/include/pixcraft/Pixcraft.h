// The layered-image library "Pixcraft.dll": queries on a layered document
// (LayeredImage, orlo/OrloDLL.h) that callers use instead of reading its
// layout, and fills, shadows, crop and resample and effects on its layers.
// The queries: size and depth, layer count and active layer, a layer's rectangle,
// points between image and layer coordinates, a reference to a layer slot and
// the default names of new layers.
//
// Coordinates: document (origin bottom-left, y up; a layer's x and y are its
// bottom-left corner), image (origin top-left, y down: what the user sees)
// and layer (origin at the layer's bottom-left, y up: its DIB's row order).
//
// Every call locks the document for its own duration (locks nest) except
// RefLayer, which leaves it locked for ReleaseRefImage. A null document or
// output pointer is a caller's error answered with 0 (null).
#pragma once

#include "orlo/OrloDLL.h"
#include "win32.h"

#define PIXCRAFT_API LH_EXPORT

extern "C" {

// 1, with the document's height and width stored (either pointer may be
// null); 0 when the block cannot be locked.
PIXCRAFT_API int GetImageSize(HGLOBAL hImage, int* height, int* width);
PIXCRAFT_API int GetLayerCount(HGLOBAL hImage);
PIXCRAFT_API int GetActive(HGLOBAL hImage);
// Layers of kind bitmap (0) or rendered text (2).
PIXCRAFT_API int GetShowableLayerCount(HGLOBAL hImage);
// 1 for an 8-bit document; the pixels are not examined.
PIXCRAFT_API int IsImageGray(HGLOBAL hImage);
// The layer's rectangle in document coordinates (top is the lower edge);
// 1 when it is not empty, 0 when it is empty (still written) or no layer.
PIXCRAFT_API int GetLayerRect(HGLOBAL hImage, int index, RECT* pLrRect);
// The same rectangle in image coordinates; 0 (rectangle unchanged) when
// GetLayerRect gives 0.
PIXCRAFT_API int GetLayerRectInImg(HGLOBAL hImage, int index, RECT* rect);
// Points from image to the layer's coordinates and back, in place; 1, or 0
// for a null document or points. An index that is no layer changes nothing.
PIXCRAFT_API int MapPointsFromImage(HGLOBAL hImage, int index, POINT* points, int count);
PIXCRAFT_API int MapPointsToImage(HGLOBAL hImage, int index, POINT* points, int count);
// The layer's slot inside the document, which stays locked until one
// ReleaseRefImage; null (nothing left locked) when the index is no layer.
PIXCRAFT_API tagLAYER* RefLayer(HGLOBAL hImage, int index);
PIXCRAFT_API void ReleaseRefImage(HGLOBAL hImage);
// "layer-" and one more than the largest number that follows "layer-" in any
// layer's name (case ignored; 0 when none does) into a 256-byte buffer; 1, or
// 0 when the block cannot be locked.
PIXCRAFT_API int GenerateLayerName(HGLOBAL hImage, char* name);
// 1 when no layer but the one at `except` (-1: none) has this name, case ignored.
PIXCRAFT_API int IsLayerNameValid(const char* name, HGLOBAL hImage, int except);
}

// ---- Fills, shadows, crop and resample, effects on layers ----
//
// The fills paint over a source layer into a caller's result layer: a fill
// image made from the source's image is blended through an 8-bit alpha (where
// and how strongly the fill shows) by OrloLayerMergeDown. The source layer is
// never changed; the result's new DIBs belong to the caller. Each answers 1 on
// success, 0 on failure. Selection masks are placed with their bottom-left at
// (selX, selY) of the layer's image.
struct tagParamShadow;

extern "C" {

// Seed fill from `seed` (tolerances: red in the low byte, green, blue),
// `transparency` percent of the source showing through the fill.
PIXCRAFT_API int ProcessBucketFill(tagLAYER* result, tagLAYER* source, POINT seed, int mode, unsigned long tolerances,
                                   int transparency, unsigned long colour, HGLOBAL selectionMask, int selX, int selY);
// Linear gradient from `start` to `end`; s3 is the transparency percent, the
// other settings are passed on to the gradient maker.
PIXCRAFT_API int ProcessGradientFill(tagLAYER* result, tagLAYER* source, POINT start, POINT end, int s1, int s2,
                                     int s3, int s4, int s5, unsigned long first, unsigned long second,
                                     HGLOBAL selectionMask, int selX, int selY);
// The pattern tiled over the layer. With `shape` 0 it shows at `amount`
// percent; with `shape` set the pattern is made at `amount` percent strength
// and shows through the source's own mask (hidden outside the selection).
PIXCRAFT_API int ProcessFillPattern(tagLAYER* result, tagLAYER* source, HGLOBAL pattern, int mode, int amount,
                                    int shape, HGLOBAL selectionMask, int selX, int selY);
// A drop-shadow layer for `source` (a copy of its slot without text object),
// centred on it and moved by the parameters' offsets.
PIXCRAFT_API int ProcessShadow(tagLAYER* source, tagLAYER* shadow, const tagParamShadow* params);

// A new document holding `crop` (image coordinates, either corner order,
// clipped to the document) of every layer scaled by `percent`; the source is
// not changed. Null when nothing is left to crop or a layer cannot be made.
PIXCRAFT_API HGLOBAL ProcessCropResample(HGLOBAL hImage, RECT crop, int percent);

// Runs the DIB library's numbered effect on a layer. Effects that move or mix
// pixels run on the image weighted by its mask and on the mask alike, then
// the image is divided by the new mask, so that transparent pixels do not
// bleed into visible ones; the distortions 35, 37 and 39 move image and mask
// together (the parameter is the address of their amount or record). With
// `keep` the replaced image and mask are not freed (the caller owns them);
// with `imageOnly` only the image is changed. False leaves the layer as it was.
PIXCRAFT_API bool EnhanceAndEffectsLayer(tagLAYER* layer, unsigned int code, long parameter, bool keep,
                                         bool imageOnly);
// The same on every layer (image only where the layer asks for it); true for
// any document, whatever the layers answer.
PIXCRAFT_API bool EnhanceAndEffectsImage(HGLOBAL hImage, unsigned int code, long parameter, bool keep);
}
