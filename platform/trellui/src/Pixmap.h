// Pixel buffers of the library: 32-bit 0xAARRGGBB, top-down, with the BMP
// reader and writer of skin images and the drawing steps the controls use.
//
// decodeBmp accepts uncompressed 24- and 32-bit BMP files and 8-bit files with
// a colour table; every size is checked against the data before it is read,
// and anything else answers nothing. A 32-bit file whose alpha bytes are all
// zero is taken as opaque.
#pragma once

#include "Layout.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace trl {

// Largest width or height of a skin image.
inline constexpr int kMaxImageSide = 8192;

struct Pixmap {
    int width = 0, height = 0;
    std::vector<uint32_t> px;

    Pixmap() = default;
    Pixmap(int w, int h, uint32_t fill = 0) : width(w), height(h), px(std::size_t(w) * std::size_t(h), fill) {}
    bool empty() const { return width <= 0 || height <= 0; }
    uint32_t& at(int x, int y) { return px[std::size_t(y) * width + x]; }
    uint32_t at(int x, int y) const { return px[std::size_t(y) * width + x]; }
};

// 0x00BBGGRR (a COLORREF) to an opaque pixel and back.
inline uint32_t pixelFromColour(uint32_t c) {
    return 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
inline uint32_t colourFromPixel(uint32_t p) { return ((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16); }

std::optional<Pixmap> decodeBmp(const uint8_t* data, std::size_t size);
// A 32-bit BMP file with alpha.
std::vector<uint8_t> encodeBmp(const Pixmap& p);

void fill(Pixmap& dst, int x, int y, int w, int h, uint32_t pixel);
// Source-over blend of `src` (its rectangle sx, sy, sw, sh) stretched by
// nearest neighbour onto dst's rectangle (dx, dy, dw, dh), clipped to dst.
void blendStretched(Pixmap& dst, int dx, int dy, int dw, int dh, const Pixmap& src, int sx, int sy, int sw, int sh);
// The whole image over the rectangle: corners kept, edges stretched along one
// axis, centre along both, as the margins say (no margins: a plain stretch).
// Margins wider than the target shrink to fit it.
void drawNineSlice(Pixmap& dst, int x, int y, int w, int h, const Pixmap& src, const Margins& m);
// Copies src's rectangle starting at (sx, sy) to dst at (dx, dy), 1:1, replacing pixels.
void copyRect(Pixmap& dst, int dx, int dy, const Pixmap& src, int sx, int sy, int w, int h);

}  // namespace trl
