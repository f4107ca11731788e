// Entries of the utility library's file fuzz targets, shared with the test
// that replays their seed corpus. Input as OrloFuzzInput.h says; each answers 0.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orlo::fuzz {

// The file entries: opened flat, as a thumbnail, and (JPEG) sized.
int FileReader(const uint8_t* data, size_t size);
// The document entries: opened as a layered document, sized and flattened.
int DocumentReader(const uint8_t* data, size_t size);

}  // namespace orlo::fuzz
