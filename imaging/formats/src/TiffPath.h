// The TIFF path of the plug-in: a TIFF's first image into a tiled layer,
// the information read with a thumbnail, TIFF thumbnails, and writing a
// picture as a little-endian TIFF (uncompressed or LZW) with its Exif
// properties and thumbnail.
//
// Accepts 1, 4 and 8 bits (bilevel, grey, palette), 8-bit RGB with 3 or 4
// samples, CMYK and 16-bit RGB, in strips, uncompressed or LZW (predictor 2).
// Everything read from the file is checked against the file's size and the
// plug-in's limits; failures raise QERR_FORMAT or QERR_LAYOUT and leave no
// layer behind.
#pragma once

#include "qim/qimengin.h"

#include <cstdint>

namespace qimexif {

class CExifTiff;

struct TiffImageInfo {
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t bitsPerSample = 0;
    uint16_t compression = 1;
    uint16_t photometric = 0;
    uint16_t samplesPerPixel = 0;
    uint32_t xResolution = 0;
    uint32_t yResolution = 0;
    uint16_t resolutionUnit = 0;
    uint16_t planarConfiguration = 0;
};

struct TiffStripLayout {
    uint32_t colorMapPosition = 0;  // relative to the base, 0: none
    uint32_t colorMapCount = 0;
    uint32_t stripCount = 0;
    uint16_t offsetsType = 0;
    uint16_t countsType = 0;
    uint32_t offsetsPosition = 0;
    uint32_t countsPosition = 0;  // 0: the file has no StripByteCounts
    uint64_t bytesPerRow = 0;
    uint64_t roundedRow = 0;
    uint32_t rowsPerStrip = 0;
    uint32_t rowsDone = 0;
    bool littleEndian = true;
    bool ricoh = false;
    uint16_t predictor = 0;
};

// Bounds for files from strangers; the fuzz targets lower maxImagePixels.
struct TiffLimits {
    uint64_t maxImagePixels = uint64_t(1) << 28;
};
TiffLimits& tiffLimits();

// Fills the records from directory 0 (IFD0) or 1 (the thumbnail IFD).
bool TiffParseImageDirectory(const CExifTiff& model, int directory, TiffImageInfo& info, TiffStripLayout& layout,
                             bool forThumbnail);

void TiffImport(QimView* view, HANDLE file);
void TiffInfo(QimView* view, HANDLE file);
// Raises QERR_NOOBJECT (no layer 1), QERR_DEPTH, QERR_EXPORT (aborted) and
// QERR_WRITE (short write); answers 1.
int TiffExport(HANDLE file, QimPicture* picture, int compression, QimView* view);

// With fit: the first image sampled into 160 x 120; without: the second
// directory's image at full size (at most kMaxThumbnailSide each way).
QimBlockInfo* TiffReadThumbnail(QimView* view, HANDLE file, bool fit);
// The same, reading nothing at or beyond the absolute position limit.
QimBlockInfo* TiffReadThumbnailBounded(QimView* view, HANDLE file, bool fit, uint64_t limit);
// Writes a 24-bit block as a directory and one strip at the current
// position; answers the bytes written, 0 on failure.
uint32_t TiffWriteThumbnail(QimView* view, HANDLE file, QimBlockInfo* block, uint32_t base);

}  // namespace qimexif
