// One print project file of the input's bytes through the reader and, when
// it is accepted, through the canvas and printer model it is applied to.
// Aborts when an accepted block claims more items than it holds or the
// canvas ends with more photos than the file gave.
#pragma once

#include <cstddef>
#include <cstdint>

namespace print_fuzz {

int fuzzProject(const uint8_t* data, std::size_t size);

}  // namespace print_fuzz
