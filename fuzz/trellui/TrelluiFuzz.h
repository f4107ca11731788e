// Entries of the skinned-UI library's fuzz targets, shared with the test that
// replays their seed corpus. A skin can be installed by a user, so its layout
// text, its image archive and the pictures inside are outside bytes. Each
// entry answers 0.
#pragma once

#include <cstddef>
#include <cstdint>

namespace trl::fuzz {

// The bytes as layout text: parsed, its names checked, its images listed.
int LayoutReader(const uint8_t* data, size_t size);
// The bytes as one skin picture (BMP).
int SkinImageReader(const uint8_t* data, size_t size);
// A whole skin: a 32-bit little-endian length, that many bytes of layout text,
// then the image archive. Loaded, and each of its first screens created and
// painted, which decodes the pictures it names.
int SkinReader(const uint8_t* data, size_t size);

}  // namespace trl::fuzz
