// The album source over an album list and a photo list that a stand-in album
// library answers byte for byte: input = u16 list size (little-endian), the
// list's bytes, one byte giving the photo count the library claims, then the
// photo list's bytes (256 per entry). Answers 0.
#pragma once

#include <cstddef>
#include <cstdint>

// The stand-in library the source loads (a Windows or host path).
void AlbumSourceFuzzUseLibrary(const char* path);
int AlbumSourceFuzzOne(const uint8_t* data, size_t size);
