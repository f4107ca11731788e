// The effects engine's entry as one fuzz entry, shared by the libFuzzer
// target and the test that replays its seed corpus. Takes any bytes, must
// not crash, hang or read out of bounds, and answers 0.
//
// Input: byte 0 the effect code, byte 1 the sub-code, byte 2 bit 0 set for a
// ready parameter block, bytes 3..22 five little-endian int32 (the block or
// the slider values), byte 23 the slider count (0..5), then the bitmap
// block itself.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fxcore::fuzz {

inline constexpr size_t kPrefixBytes = 24;

int RunEffect(const uint8_t* data, size_t size);

}  // namespace fxcore::fuzz
