// Whole files for the stand-in libraries, over the platform layer's file calls.
// Paths are Windows paths.
#pragma once

#include <cstdint>
#include <vector>

namespace fileio {

// Reads the whole file into `out`. False for a null or empty path, a file that
// cannot be opened or read to its end, or one larger than `limit` bytes; `out`
// then holds nothing the caller may use.
bool ReadWholeFile(const char* path, uint64_t limit, std::vector<uint8_t>& out);

// Writes the bytes into a new temporary file beside `path` (its name begun
// with `prefix`, as GetTempFileNameA takes it), flushes it and renames it over
// `path`. A failure leaves the old file whole and removes the temporary.
bool ReplaceFileThroughTemporary(const char* path, const std::vector<uint8_t>& bytes, const char* prefix);

}  // namespace fileio
