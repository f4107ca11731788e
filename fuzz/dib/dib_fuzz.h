// The dib plug-in's BMP reader as one entry, shared by the libFuzzer target
// and the test that replays its seed corpus. Takes any bytes, must not
// crash, hang or read out of bounds, and answers 0.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dib::fuzz {

// Import and information read of the input as a ".bmp" file.
int BmpReader(const uint8_t* data, size_t size);

}  // namespace dib::fuzz
