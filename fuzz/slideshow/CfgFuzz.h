// The fuzz entry of the player's "slideshow.cfg" reader, shared by the fuzz
// target and the replay of its seeds in the slide-show tests.
#pragma once

#include <cstddef>
#include <cstdint>

namespace slideshow_fuzz {

// Parses the bytes as a cfg file. Whatever it holds, every name taken must
// stay below the player's folder, and a parsed file must account for each of
// its records as a photo or a skipped one.
int fuzzPlayerConfig(const uint8_t* data, size_t size);

}  // namespace slideshow_fuzz
