// An Exif segment brought up to date for a new picture of its photo.
#pragma once

#include <cstdint>
#include <vector>

namespace exif_update {

// The largest APP1 payload a JPEG marker segment can carry.
constexpr std::size_t kMaxPayload = 65533;

// Updates an APP1 payload ("Exif\0\0" and the TIFF structure) in place: the
// orientation becomes 1 (the picture is stored as it is shown), the pixel
// dimensions become width x height and, with `thumbnail` (a JPEG), the
// thumbnail directory points at it (the old one is replaced, or one is made).
// A thumbnail that does not fit into the segment is dropped with the
// directory. False, and the payload unchanged, when it is not a readable
// Exif structure.
bool updatePayload(std::vector<uint8_t>& payload, uint32_t width, uint32_t height,
                   const std::vector<uint8_t>* thumbnail);

}  // namespace exif_update
