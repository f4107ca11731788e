// Layered documents in global memory: building them from the library's own
// data, reading them back, and compositing their layers.
#pragma once

#include "Vlf.h"

namespace orlo {

// Slots a document's count lets a reader look at: 0..101, whatever the block says.
int usedSlots(const LayeredImage& doc);

// A document block with new blocks for every image, mask and text object;
// null when memory runs out (nothing is left allocated then).
HGLOBAL documentOf(const DocData& data);
// A copy of a document's layers; nullopt when the block or a layer's image
// cannot be read.
std::optional<DocData> dataOf(HGLOBAL document);
// A one-layer document of a decoded file (alpha becomes the mask).
// A one-layer document of a flat picture; `alpha` (one byte a pixel, or
// empty) becomes its mask. With keepGrey an 8-bit grey picture makes an
// 8-bit document, else the document is 24-bit.
DocData singleLayer(Image image, const Bytes& alpha, bool keepGrey = false);

// Layers composited over a background: layer -1 all visible layers, else
// only that one. Depth 24.
std::optional<Image> composite(HGLOBAL document, int layer, COLORREF background);
// The composite over white resampled (resampleFiltered) to width x height.
std::optional<Image> resampledComposite(HGLOBAL document, int layer, int width, int height);

// Frees what a slot owns and clears its handles.
void freeSlot(tagLAYER& slot);

// Text objects.
HGLOBAL textBlockOf(const TextData& data);
std::optional<TextData> textDataOf(HGLOBAL text);

}  // namespace orlo
