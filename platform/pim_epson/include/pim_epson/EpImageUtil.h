// The photo line readers beside the correction library: JPEG photos as YCC
// lines ("EpExifUtil") and TIFF photos as RGB lines ("EpTiffUtil"). One
// decode at a time per library; Begin and Get answer 0 on success. Lines
// come top row first; `more` is 0 after the last one.
#pragma once

#include <cstdint>

#define EPUTIL_API extern "C" __attribute__((visibility("default")))

// Largest width or height either reader accepts.
inline constexpr int kEpMaxSide = 30000;

EPUTIL_API int BeginYccDecode(const char* path, int* width, int* height);
// `line` receives width x 3 bytes of Y, Cb, Cr.
EPUTIL_API int GetYccLine(uint8_t* line, int* more);
EPUTIL_API void EndYccDecode();

// Colour kind 0 RGB, 1 YCC; orientation 1 when the first line is the top row.
EPUTIL_API int BeginTiffDecode(const char* path, int* width, int* height, int* colourKind, int* orientation);
// `line` receives width x 3 bytes of R, G, B.
EPUTIL_API int GetTiffLine(uint8_t* line, int* more);
EPUTIL_API void EndTiffDecode();
