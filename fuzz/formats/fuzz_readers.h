// One entry per reader of outside files, shared by the libFuzzer targets and
// the test that replays their seed corpus. Each takes any bytes, must not
// crash, hang or read out of bounds, and answers 0.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qimexif::fuzz {

// The whole JPEG path: import and information read of a ".jpg" file.
int JpegReader(const uint8_t* data, size_t size);
// An Exif APP1 segment whose payload (the TIFF structure) is the input.
int ExifApp1Reader(const uint8_t* data, size_t size);
// The whole TIFF path: import and information read of a ".tif" file.
int TiffReader(const uint8_t* data, size_t size);

}  // namespace qimexif::fuzz
