// The reader entries the fuzz targets drive, and that the corpus replay test
// drives through the same code with the normal compiler.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace orlo::fuzz {

// Reader names: "bmp", "pcx", "tga", "psd", "vlf". Answers 1 when the input
// was read, 0 when refused; never fails otherwise.
int readEntry(std::string_view reader, const uint8_t* data, size_t size);

}  // namespace orlo::fuzz
