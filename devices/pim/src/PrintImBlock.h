// The one test for print-matching data in a photo: the JPEG's Exif data (or
// a TIFF's first directory) holds tag 0xC4A5 starting "PrintIM", a zero and
// at least the version and entry count. The print-matching library and the
// correction library's stand-in both ask it.
#pragma once

namespace pim_block {

// Whether the file name ends in ".tif" or ".tiff" (any case).
bool IsTiffPath(const char* path);
// 1 with the block; 0 without it or when the file cannot be read.
int FindPrintImBlock(const char* path);

}  // namespace pim_block
