// Entry points shared by the album fuzz targets and the corpus replay test:
// each takes outside bytes and answers 0; a fault shows as a crash or a
// sanitizer report, a broken invariant as abort().
#pragma once

#include <cstddef>
#include <cstdint>

namespace album::fuzz {
int IndexReader(const uint8_t* data, size_t size);
int CacheFileReader(const uint8_t* data, size_t size);
}  // namespace album::fuzz
