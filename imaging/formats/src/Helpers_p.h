// Small conveniences over the engine and its helper library: tiling,
// progress through the view, conversions, palettes, property words and
// thumbnail blocks with padded rows.
#pragma once

#include "qim/qimengin.h"
#include "qim/qimhelpr.h"

#include <cstdint>

namespace qimexif::hlp {

// Appends to the layer the tiles of a width x height image, row-major.
void createTiledBlocks(QimLayer* layer, uint32_t bpp, int32_t width, int32_t height, uint32_t tileW, uint32_t tileH);

void showPercentage(QimView* view, int32_t percent);
int getAbortFlag(QimView* view);
void ioPrepareView(QimView* view);
void drawLayerToView(QimLayer* layer, QimView* view, int32_t left, int32_t top, int32_t right, int32_t bottom,
                     int32_t percent);

// A new 24-bit thumbnail block from one of 8 or fewer bits (through the
// palette, or grey without one) or of 48 bits; null when it cannot be made.
QimBlockInfo* thumbToTrueColor(QimBlockInfo* block, const QimPalette* palette);
// An 8-bit layer with a grey palette becomes a grey layer with the grey ramp.
void layerToGrayScale(QimLayer* layer);
// Fills the empty layer dst with a 24-bit copy of the palette layer src.
void layerToTrueColor(QimLayer* src, QimLayer* dst);

// A palette record of count entries from qimMemAlloc.
QimPalette* newPalette(int32_t count);
QimPalette* newGreyRamp();

int32_t getLayerInt(QimLayer* layer, int32_t id);
void setLayerInt(QimLayer* layer, int32_t id, int32_t v);
int32_t getPictureInt(QimPicture* picture, int32_t id, int32_t fallback);
void setPictureInt(QimPicture* picture, int32_t id, int32_t v);

// Stride of a thumbnail row: bytes rounded up to a multiple of 4.
inline uint32_t paddedRow(uint64_t bytes) { return uint32_t((bytes + 3) & ~uint64_t(3)); }

// A thumbnail block of the given size and depth with padded rows, zeroed.
QimBlockInfo* newThumbnailBlock(int32_t width, int32_t height, uint32_t depth);

}  // namespace qimexif::hlp
