// The library's in-memory picture: bottom-up rows padded to 4 bytes, as a
// packed DIB stores them, so packing and unpacking are plain copies.
#pragma once

#include "orlo/OrloDLL.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace orlo {

using Bytes = std::vector<uint8_t>;

struct Rgb {
    uint8_t b = 0, g = 0, r = 0, a = 0;
    bool operator==(const Rgb&) const = default;
};

inline int rowBytesFor(int width, int bits) { return int(((int64_t(width) * bits + 31) / 32) * 4); }

// bits: 1, 4, 8 (palette), 16 (5-5-5), 24 (B, G, R) or 32 (B, G, R, unused).
struct Image {
    int width = 0;
    int height = 0;
    int bits = 24;
    std::vector<Rgb> palette;  // entries for bits <= 8
    Bytes pixels;              // height * stride, row 0 is the bottom row
    int32_t resX = 0;          // pixels per metre
    int32_t resY = 0;

    int stride() const { return rowBytesFor(width, bits); }
    uint8_t* row(int fromBottom) { return pixels.data() + size_t(fromBottom) * size_t(stride()); }
    const uint8_t* row(int fromBottom) const { return pixels.data() + size_t(fromBottom) * size_t(stride()); }
    // Row counted from the top, as most files store them.
    uint8_t* topRow(int fromTop) { return row(height - 1 - fromTop); }
    const uint8_t* topRow(int fromTop) const { return row(height - 1 - fromTop); }
    // The colour at (x, row from the bottom), whatever the depth.
    Rgb at(int x, int fromBottom) const;
    int index(int x, int fromBottom) const;  // palette index, bits <= 8
    void setIndex(int x, int fromBottom, int value);
};

// True when the sizes are positive and within the library's limits.
bool sizeAllowed(int64_t width, int64_t height);
// A zero-filled picture; nullopt when the size is not allowed.
std::optional<Image> makeImage(int width, int height, int bits);
std::vector<Rgb> greyPalette(int entries = 256);
bool isGreyRamp(const std::vector<Rgb>& palette);

// Packed DIB with a 40-byte header; unpacking accepts 12-, 40-, 52-, 56-,
// 108- and 124-byte headers, bit-field masks and top-down rows, and checks
// every size against the block's length.
Bytes packDib(const Image& image);
size_t packedDibBytes(const Image& image);
void packDibInto(const Image& image, uint8_t* out);
// The 40-byte header and colour table (palette entries for bits <= 8) of a
// packed DIB of bottom-up rows; answers their bytes, where the rows start.
size_t writeDibHead(uint8_t* out, int width, int height, int bits, const std::vector<Rgb>& palette, int32_t resX,
                    int32_t resY);
std::optional<Image> unpackDib(std::span<const uint8_t> block);
int dibType(const Image& image);

Image toTrueColor(const Image& image);  // 24 bits
Image toGrey(const Image& image);       // 8 bits, grey ramp
Image toMono(const Image& image, int threshold);
// Nearest pixel; keeps depth and palette.
Image resampleNearest(const Image& image, int width, int height);
// Area average when shrinking, bilinear when enlarging; grey and 24-bit
// pictures keep their depth, others come back as 24 bits.
Image resampleFiltered(const Image& image, int width, int height);
// 24-bit (B, G, R) or 8-bit grey rows held elsewhere: row i from the top at
// top + i * step (step negative for bottom-up rows).
struct RowsView {
    int width = 0, height = 0;
    bool grey = false;
    int32_t resX = 0, resY = 0;
    const uint8_t* top = nullptr;
    ptrdiff_t step = 0;
    const uint8_t* fromBottom(int y) const { return top + ptrdiff_t(height - 1 - y) * step; }
};
Image resampleFiltered(const RowsView& rows, int width, int height);
// The same rows written straight into memory held elsewhere: row y from the
// bottom at bottom + y * stride, padding to 4 bytes zeroed.
void resampleFilteredInto(const RowsView& rows, int width, int height, uint8_t* bottom, ptrdiff_t stride);
// Clipped crop, rows counted from the bottom; nullopt when empty.
std::optional<Image> crop(const Image& image, int x, int y, int width, int height);

// Alpha plane of a decoded file (one byte per pixel, bottom-up, no padding);
// empty when the file has none.
struct Decoded {
    Image image;
    Bytes alpha;
};

// Composites colour over white where alpha is below 255 (24-bit result).
Image flattenAlpha(const Image& image, const Bytes& alpha);

}  // namespace orlo
