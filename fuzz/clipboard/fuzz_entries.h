// Entry points of the clipboard and drop fuzz targets and of their corpus
// replay: each takes outside bytes and answers 0; a fault shows as a crash or
// a sanitizer report, a broken invariant as abort().
#pragma once

#include <cstddef>
#include <cstdint>

namespace clipboard::fuzz {
int Png(const uint8_t* data, size_t size);
int Bmp(const uint8_t* data, size_t size);
int Dib(const uint8_t* data, size_t size);
int UriList(const uint8_t* data, size_t size);
}  // namespace clipboard::fuzz
