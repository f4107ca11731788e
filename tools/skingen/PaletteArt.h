// The colour picker's palette picture for the create skin.
#pragma once

#include <cstdint>
#include <vector>

namespace skingen {

struct PaletteArt {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;   // top-down, 3 bytes a pixel (red, green, blue)
    std::vector<uint8_t> mask;  // top-down, 255 over a swatch, 0 in a gap
};

PaletteArt drawPalette();

}  // namespace skingen
