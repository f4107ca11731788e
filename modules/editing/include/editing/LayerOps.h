// The editing engine's operations on a layered document (LayeredImage,
// orlo/OrloDLL.h): adding and removing layers, default names, the document's
// size, and lifting a selection into a floating layer and putting it back.
// Layer 0 is the topmost layer. Every call locks the document itself (locks
// nest) except GetLayerSlot, which leaves it locked for ReleaseLayerSlot.
#pragma once

#include "orlo/OrloDLL.h"
#include "win32.h"

// Results of InsertLayer.
enum InsertLayerResult : int {
    kInsertDone = 0,
    kInsertBadArgument = -1,   // no document, no image or a negative index
    kInsertFull = -2,          // the document has 100 layers
    kInsertBadDepth = -3,      // not 24 or 8 bits, a failed conversion, or a mask that is not 8-bit
    kInsertNoMaskMemory = -4,  // the default mask could not be made
};

// Adds a layer at `index` (past the count: appended) with its top-left at
// the document's; the image is converted to the document's depth, a missing
// mask is made opaque. The document takes the bitmaps on success; on every
// failure they stay the caller's, unchanged.
int InsertLayer(HGLOBAL document, HGLOBAL image, HGLOBAL mask, int index);
// InsertLayer, then the new layer active and centred; 1. On a failed
// insertion the bitmaps are freed and 0 answered; an index past the count
// answers 0 and leaves them to the caller.
int InsertLayerCentred(HGLOBAL document, int index, HGLOBAL image, HGLOBAL mask);
// The next free default name ("layer-N") into a 256-byte buffer; 1, or 0.
int NextLayerName(HGLOBAL document, char* buffer);
void SetImageModified(HGLOBAL document, int value);
// Removes layer `index`; keepBitmaps leaves its image and mask to whoever
// holds them. 1, or 0 when there is no such layer.
int RemoveLayer(HGLOBAL document, int index, int keepBitmaps);
// The slot of layer `index` with the document left locked; null (nothing
// left locked) when there is no such layer.
tagLAYER* GetLayerSlot(HGLOBAL document, int index);
void ReleaseLayerSlot(HGLOBAL document);
// The layer's kind, or `index` itself when there is no such layer.
int GetLayerType(HGLOBAL document, int index);
// 1 with the size stored (either pointer may be null), 0 without a document.
int QueryImageSize(HGLOBAL document, int* height, int* width);

// The index of the floating selection layer, -1 when there is none.
int FindFloatLayer(HGLOBAL document);
// Lifts the selected part of the active layer into a floating layer named
// "TEMP" just above it, which becomes the active layer.
void FloatSelection(HGLOBAL document);
// Gives the floating layer's mask back to the layer below and removes it; 1,
// or 0 without a floating layer.
int MergeFloatLayer(HGLOBAL document);
// Exchanges the pixels of `destination` (the selection mask's size) that the
// 1-bit selection mask sets with those of `source` under the window whose
// left is x and whose top lies y rows below the source's top. 1, or 0.
int SwapMaskedPixels(HGLOBAL source, HGLOBAL selectionMask, HGLOBAL destination, int x, int y);
