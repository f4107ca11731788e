// The JPEG path of the plug-in, over libjpeg (the IJG 6b interface): import
// into a tiled layer, the information read with a fitted thumbnail, and JFIF
// export of the merged picture.
//
// libjpeg runs on the engine's file calls through our own source and
// destination managers. Its errors longjmp back to a frame that holds no
// C++ objects; engine errors raised inside its callbacks are caught there,
// stored, and raised again once the codec object is destroyed.
#pragma once

#include "qim/qimengin.h"

#include <cstdint>

namespace qimexif {

bool JpegFindSoi(HANDLE file);
void JpegImport(QimView* view, HANDLE file);
void JpegInfo(QimView* view, HANDLE file);
bool JpegExport(HANDLE file, QimPicture* picture, int quality, bool progressive, QimView* view);
// Decodes the JPEG at the file's position; with fit, into 160 x 120.
// Without fit the image may be at most kMaxThumbnailSide each way. A 24-bit
// block the caller owns, or null.
QimBlockInfo* JpegDecodeThumbnail(QimView* view, HANDLE file, bool fit);
void ThumbnailCropToAspect(QimBlockInfo* block, int32_t width, int32_t height);

// Largest image the JPEG import decodes; the fuzz targets lower it.
struct JpegLimits {
    uint64_t maxImagePixels = uint64_t(1) << 28;
};
JpegLimits& jpegLimits();

}  // namespace qimexif
