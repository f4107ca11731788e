// One template file of the input's bytes through the paper catalog and the
// layout geometry: brands, papers, paper information, every layout read,
// turned upright, fitted, placed and scaled. Aborts when a layout breaks the
// page's cell limit or a placed cell leaves its target.
#pragma once

#include <cstddef>
#include <cstdint>

namespace print_fuzz {

int fuzzCatalog(const uint8_t* data, std::size_t size);

}  // namespace print_fuzz
