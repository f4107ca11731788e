// The protected-blob reader's fuzz entry, shared by the fuzz target and the
// test that replays its corpus.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lh::crypt32 {

// Opens the bytes as a blob under a fixed key; a blob that opens must seal
// again to one that opens to the same bytes. Answers 0 (aborts on a fault).
int fuzzProtectedBlob(const uint8_t* data, size_t size);

}  // namespace lh::crypt32
