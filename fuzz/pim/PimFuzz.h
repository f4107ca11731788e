// One photo file of the input's bytes through the print-matching decode:
// the first byte picks the kind ('T' a TIFF, anything else a JPEG), the rest
// is the file. CheckIsPIM and GetEnhanceDibFromPIMFile in both modes run on
// it; a bitmap that comes back must be 24-bit with a size inside its block.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pim_fuzz {

int fuzzPim(const uint8_t* data, std::size_t size);

}  // namespace pim_fuzz
