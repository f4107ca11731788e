// Internal operations of qimengin shared between its parts.
#pragma once

#include "qim/qimengin.h"
#include "../guard_p.h"

namespace qim {

// Blocks
enum class Dirty { No, Yes };
// Appends the layer's tile grid (zero-filled); with Dirty::Yes every tile's
// dirty rectangle is its whole rectangle. Answers 1 when wider than one tile.
int32_t CreateTiles(QimLayer* layer, uint32_t depth, Dirty dirty);
// Tile walk over the layer's block list (see blocks.cpp).
QimBlockInfo* FindBlockOfKind(QimLayer* layer, uint32_t kind, QimBlockHeader** cursor, uint32_t n);
bool hasPixelBlock(QimLayer* layer);

// Bytes per pixel of a block depth: 1 up to 8 bits, depth / 8 above.
inline uint32_t bytesPerPixel(uint32_t depth) { return depth <= 8 ? 1 : depth / 8; }
// Data size of an unpadded pixel block, refused above the allocation limit.
uint32_t pixelBlockSize(int64_t width, int64_t height, uint32_t depth);
// Raises QERR_FAIL unless the block's data holds its rectangle's rows
// (unpadded, bytesPerPixel each), so no reader steps outside it.
void checkPixelRows(QimBlockInfo* block, uint32_t bpp);

// Palette lookup that reads black past the palette's count.
inline RGBQUAD paletteColor(const QimPalette* pal, uint32_t index) {
    if (!pal || index >= uint32_t(pal->count < 0 ? 0 : pal->count))
        return RGBQUAD{0, 0, 0, 0};
    return (&pal->entries[0])[index];
}
// A copy of a palette (4 + 4 x count bytes, never past its buffer).
QimPalette* copyPalette(const QimPalette* pal);

// Custom property lists (head in, new head out).
QimProperty* PropListGet(QimProperty* head, int32_t id, void* data, int32_t* size);
QimProperty* PropListSet(QimProperty* head, int32_t id, const void* data, int32_t* size);
int32_t PropListIds(QimProperty* head, int32_t* buffer, int32_t max);
void PropListFree(QimProperty* head);

// Reduced copies
QimLayer* GetReducedCopy(QimLayer* layer, uint32_t level);
void MarkLayerDirty(QimLayer* layer, const RECT* rect);
void RefreshReducedCopy(QimLayer* layer, const RECT* rect);
QimLayer* FindMaskAtLevel(QimLayer* layer);
void deleteReducedChain(QimLayer* layer);

// Views
void DropViewCaches(QimPicture* picture);
int32_t sendViewMsg(QimView* view, uint32_t msg, void* record);
QimView* requireView(QimView* view);

}  // namespace qim
