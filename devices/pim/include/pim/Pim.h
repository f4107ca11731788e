// Print matching: whether a photo carries print-matching data for the printer.
#pragma once

#define PIM_API extern "C" __attribute__((visibility("default")))

// 1 when the JPEG's Exif data (or a TIFF's first directory) holds a print-matching
// block (tag 0xC4A5 starting "PrintIM"), else 0; 0 when the file cannot be read.
PIM_API int CheckIsPIM(const char* path);
