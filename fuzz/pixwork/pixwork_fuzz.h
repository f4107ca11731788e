// The DIB library's calls and the brush library's tip loading as fuzz
// entries, shared by the libFuzzer targets and the tests that replay their
// seed corpora. Each takes any bytes, must not crash, hang or read out of
// bounds, and answers 0.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pixwork::fuzz {

// Byte 0 picks the call, bytes 1..16 its numbers; the rest is either a
// packed DIB block as given (byte 17 odd) or the pixels of a small DIB whose
// size and depth bytes 18..20 give. A second DIB (mask, pattern, other
// mask) is made from the same bytes.
int Calls(const uint8_t* data, size_t size);
// The bytes as a tip file for LoadBrush, then a short stroke with it.
int TipFile(const uint8_t* data, size_t size);

}  // namespace pixwork::fuzz
