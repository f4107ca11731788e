// The front-to-back layer compositor behind the text-shadow preview. Its
// input is a composition block: one movable block holding the header below
// and then `layerCount` 300-byte layer slots laid out as a page's, layer 0 in
// front.
#pragma once

#include "orlo/OrloDLL.h"
#include "win32.h"

#include <cstdint>

struct CompositionBlockHeader {
    uint32_t target;     // 0: 8- or 24-bit DIB composed in place
    uint16_t width;      // 4: the target's width and height
    uint16_t height;     // 6
    int32_t layerCount;  // 8
};
static_assert(sizeof(CompositionBlockHeader) == 12);
inline constexpr int kCompositionMaxLayers = kOrloLayerSlots;

// Layers whose word here is set are the shadow-only layers.
inline int32_t& ShadowOnlyWord(tagLAYER& layer) { return layer.flag276; }
inline int32_t ShadowOnlyWord(const tagLAYER& layer) { return layer.flag276; }

// Composes the visible layers (only the shadow-only ones when `shadowOnly`)
// front to back over an 8 x 8 checkerboard (255 and 192) into the target,
// within `region` (top-down, clipped to the target; null: all of it). Kind-1
// layers clip the first ordinary layer after their run. Layer pictures of
// another depth than the target, or masks that are not 8-bit of the
// picture's size, are left out. 1, or 0 for a block shorter than its layer
// count claims, a target that is not a sound 8- or 24-bit DIB of the block's
// size, or an empty region.
int CompositeLayers(HGLOBAL block, const RECT* region, int shadowOnly);

// A new composition block for the target and the layers (copied slot by
// slot; handles stay the caller's); null for too many layers or no memory.
HGLOBAL NewCompositionBlock(HGLOBAL target, const tagLAYER* layers, int count);
