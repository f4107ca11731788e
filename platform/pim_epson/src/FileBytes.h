// A whole file read through the layer (paths as the suite writes them).
#pragma once

#include <cstdint>
#include <vector>

namespace pim_epson {

// Files past this are refused rather than read.
inline constexpr int64_t kMaxFileBytes = int64_t(1) << 30;

bool ReadFileBytes(const char* path, std::vector<uint8_t>& bytes);

}  // namespace pim_epson
