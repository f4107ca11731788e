// The colour picker's palette picture: a grid of swatches (hues across,
// light to dark down, greys in the last column) with black gaps between them
// in its mask, so that a click in a gap can be led to the nearest swatch.
#include "PaletteArt.h"

#include <cmath>

namespace skingen {

namespace {

void hsv(double h, double s, double v, uint8_t out[3]) {
    double c = v * s, x = c * (1 - std::fabs(std::fmod(h / 60.0, 2) - 1)), m = v - c;
    double r = 0, g = 0, b = 0;
    if (h < 60) r = c, g = x;
    else if (h < 120) r = x, g = c;
    else if (h < 180) g = c, b = x;
    else if (h < 240) g = x, b = c;
    else if (h < 300) r = x, b = c;
    else r = c, b = x;
    out[0] = uint8_t((r + m) * 255 + 0.5);
    out[1] = uint8_t((g + m) * 255 + 0.5);
    out[2] = uint8_t((b + m) * 255 + 0.5);
}

}  // namespace

PaletteArt drawPalette() {
    constexpr int kColumns = 12, kRows = 8, kSwatch = 14, kGap = 2;
    PaletteArt p;
    p.width = kColumns * (kSwatch + kGap) + kGap;
    p.height = kRows * (kSwatch + kGap) + kGap;
    p.rgb.assign(size_t(p.width) * p.height * 3, 0);
    p.mask.assign(size_t(p.width) * p.height, 0);
    for (int row = 0; row < kRows; ++row)
        for (int col = 0; col < kColumns; ++col) {
            uint8_t c[3];
            if (col == kColumns - 1) {
                c[0] = c[1] = c[2] = uint8_t(255 - row * 255 / (kRows - 1));
            } else {
                double s = row < kRows / 2 ? 0.25 + 0.75 * row / (kRows / 2) : 1.0;
                double v = row < kRows / 2 ? 1.0 : 1.0 - 0.75 * (row - kRows / 2 + 1) / (kRows / 2);
                hsv(col * 360.0 / (kColumns - 1), s, v, c);
            }
            int x0 = kGap + col * (kSwatch + kGap), y0 = kGap + row * (kSwatch + kGap);
            for (int y = y0; y < y0 + kSwatch; ++y)
                for (int x = x0; x < x0 + kSwatch; ++x) {
                    size_t at = size_t(y) * p.width + x;
                    p.mask[at] = 255;
                    for (int k = 0; k < 3; ++k)
                        p.rgb[at * 3 + k] = c[k];
                }
        }
    return p;
}

}  // namespace skingen
