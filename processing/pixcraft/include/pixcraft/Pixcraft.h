// The layered-image library "Pixcraft.dll": queries on a layered document
// (LayeredImage, orlo/OrloDLL.h) that callers use instead of reading its
// layout: size and depth, layer count and active layer, a layer's rectangle,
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
