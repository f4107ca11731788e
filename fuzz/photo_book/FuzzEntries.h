// The photo book's content readers fed with outside bytes: a catalog, and an
// album file read into a content album.
#pragma once

#include <cstddef>
#include <cstdint>

// Both answer 0.
int PhotoBookFuzzCatalog(const uint8_t* data, size_t size);
int PhotoBookFuzzAlbum(const uint8_t* data, size_t size);
