// qimhelpr: whole-layer work through the public interface of qimengin:
// tiling and re-tiling, layer copies, layers <-> packed DIBs, views -> DIBs,
// conversions to 24 bits, masks, and progress reporting through views.
//
// Packed DIBs are global memory blocks: a 40-byte header, the colour table,
// then bottom-up rows padded to 4 bytes. What a call creates belongs to the
// caller. Failures raise QERR_ codes after releasing what the call held.
#pragma once

#include "qim/qimengin.h"

#define QIMHELPR_API LH_EXPORT

// Largest DIB dimension qimDibToLayer accepts.
constexpr int32_t QIM_MAX_DIB_SIDE = 65535;

extern "C" {

// Tiles and copies
QIMHELPR_API int32_t qhpCreateTiledBlocks(QimLayer* layer, uint32_t bpp, int32_t width, int32_t height, uint32_t tileW,
                                          uint32_t tileH);
QIMHELPR_API void qimAdjustBlockLink(QimLayer* layer);
QIMHELPR_API void qimCopyLayerP(QimLayer* src, QimLayer* dst);
QIMHELPR_API void qimCopyLayerData(QimLayer* src, QimLayer* dst);

// Bitmaps
QIMHELPR_API HGLOBAL qimLayerToDib(QimLayer* layer);
// A new layer of the DIB's pixels; null for a null, unlockable or malformed
// DIB (header beyond the block, a depth other than 8 or 24, compression).
QIMHELPR_API QimLayer* qimDibToLayer(HGLOBAL dib);
QIMHELPR_API HGLOBAL qimViewToDib(QimView* view);
QIMHELPR_API QimBlockInfo* qimThumbToTrueColor(QimBlockInfo* block, const QimPalette* palette);
QIMHELPR_API void qimLayerToTrueColor(QimLayer* src, QimLayer* dst);
QIMHELPR_API void qimLayerToGrayScale(QimLayer* layer);
QIMHELPR_API void qimLayerTrClrToGray24(QimLayer* layer);

// Masks
QIMHELPR_API void qimMergeMask(QimLayer* target, int32_t x0, int32_t y0, int32_t x1, int32_t y1, QimLayer* source,
                               int32_t sx, int32_t sy, int subtract);
QIMHELPR_API QimLayer* qimCreateMaskFromLayer(QimLayer* layer, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                                              const BITMAPINFOHEADER* dib, int32_t dx, int32_t dy);
QIMHELPR_API uint8_t qimMaskMul(uint8_t target, uint8_t source);
QIMHELPR_API uint8_t qimMaskCut(uint8_t target, uint8_t source);

// Progress and actions
QIMHELPR_API void qimShowPercentage(QimView* view, int32_t percent);
QIMHELPR_API int32_t qimGetAbortFlag(QimView* view);
QIMHELPR_API void qimIOPrepareView(QimView* view);
QIMHELPR_API void qimDrawLayerToView(QimLayer* layer, QimView* view, int32_t left, int32_t top, int32_t right,
                                     int32_t bottom, int32_t percent, int32_t orgX, int32_t orgY, int32_t zoomNum,
                                     int32_t zoomDen);
QIMHELPR_API void qimRegisterAction(QimView* view, intptr_t data);

}  // extern "C"
