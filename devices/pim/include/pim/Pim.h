// Print matching: whether a photo carries print-matching data for the
// printer, and the photo decoded with the correction applied.
#pragma once

#include "win32.h"

#include <cstdint>

#define PIM_API extern "C" __attribute__((visibility("default")))

// Preview decodes are at most this size.
inline constexpr int kPimPreviewWidth = 640;
inline constexpr int kPimPreviewHeight = 480;

// 1 when the file carries print-matching data of kind 2, 4 or 6 (the JPEG's
// Exif data or a TIFF's first directory holds a PrintIM block), else 0; 0
// when the file cannot be read.
PIM_API int CheckIsPIM(const char* path);

// The photo decoded through the correction as a new 24-bit packed DIB in a
// movable block (the caller frees it), or null on any failure. Mode 1 keeps
// the photo's size; mode 0 is a preview of at most 640 x 480.
PIM_API HGLOBAL GetEnhanceDibFromPIMFile(const char* path, int mode);

// A new buffer of newHeight rows of newWidth x 3 bytes, each row padded to
// 4 bytes, sampled from `source` (height rows of `sourceStride` bytes); the
// caller frees it with delete[]. Null for sizes below 1 or a stride shorter
// than width x 3.
PIM_API uint8_t* ShrinkRgb24(int width, int height, int newWidth, int newHeight, const uint8_t* source,
                             int sourceStride);
