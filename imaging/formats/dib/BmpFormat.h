// The BMP reader and writer behind the dib plug-in's entry points.
#pragma once

#include "qim/qimengin.h"

#include <cstdint>

namespace dib {

// Largest width or height, and pixel count, the reader accepts. The fuzz
// target lowers the pixel count so that each input stays fast.
struct DibLimits {
    int32_t maxSide = 65535;
    uint64_t maxPixels = uint64_t(1) << 28;
};
DibLimits& dibLimits();

// Thumbnails fit into this box.
constexpr int32_t kThumbBoxW = 160;
constexpr int32_t kThumbBoxH = 120;

enum Compression : uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3 };

// What the two headers say, the core header widened to the 40-byte form.
struct BmpHeader {
    uint32_t pixelOffset = 0;
    uint32_t headerSize = 0;
    int32_t width = 0;
    int32_t height = 0;  // always positive here; topDown keeps the sign
    bool topDown = false;
    uint16_t bitCount = 0;
    uint32_t compression = 0;
    uint32_t colorsUsed = 0;
};

// Reads both headers from position 0 and leaves the file just behind them.
BmpHeader ReadBmpHeader(HANDLE file);

void BmpImport(QimView* view, HANDLE file);
void BmpInfo(QimView* view, HANDLE file);
void BmpExport(QimView* view, HANDLE file);

// Thumbnail size of a w x h picture inside the box; small pictures keep
// their size.
void ThumbnailSize(int32_t w, int32_t h, int32_t& tw, int32_t& th);

}  // namespace dib
