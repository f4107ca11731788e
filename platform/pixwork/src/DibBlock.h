// Reading and making packed DIBs inside the library. Every input goes
// through DibView (header, table and rows checked against the block); every
// output is a new movable block with a 40-byte header.
#pragma once

#include "dib/PackedDib.h"
#include "win32.h"

#include <cstdint>
#include <cstring>

namespace pixwork {

// Rows of a DIB, bottom row first, whatever block they live in.
struct Raster {
    int width = 0;
    int height = 0;
    int bitCount = 0;
    int stride = 0;
    BYTE* bits = nullptr;

    BYTE* row(int y) const { return bits + static_cast<size_t>(y) * stride; }
    int bytesPerPixel() const { return bitCount / 8; }
};

inline Raster rasterOf(const DibView& v) { return Raster{v.width, v.height, v.bitCount, v.rowBytes, v.bits}; }

// True for the sizes the library makes: both sides positive and within the
// checked view's limits, the pixel count counted in 64 bits.
bool SizeFits(int64_t width, int64_t height);

// A new DIB being filled in; the block stays locked until release().
class NewDib {
public:
    // Zero-filled; `palette` (or a grey ramp when null) for 8 bits and less
    // with `colours` entries. Resolution in pixels per metre.
    NewDib(int width, int height, int bitCount, const RGBQUAD* palette = nullptr, int colours = -1, LONG xPels = 0,
           LONG yPels = 0);
    // `like`'s depth, colour table and resolution at a new size;
    // `swapResolution` exchanges the two resolutions (quarter turns).
    NewDib(const DibView& like, int width, int height, bool swapResolution = false);
    ~NewDib();
    NewDib(const NewDib&) = delete;
    NewDib& operator=(const NewDib&) = delete;

    bool ok() const { return header_ != nullptr; }
    explicit operator bool() const { return ok(); }
    const Raster& raster() const { return raster_; }
    BITMAPINFOHEADER* header() const { return header_; }
    RGBQUAD* colours() const { return colours_; }
    // Unlocks and hands the block over; null when allocation failed.
    HGLOBAL release();

private:
    void make(int width, int height, int bitCount, const RGBQUAD* palette, int colours, LONG xPels, LONG yPels);

    HGLOBAL handle_ = nullptr;
    BITMAPINFOHEADER* header_ = nullptr;
    RGBQUAD* colours_ = nullptr;
    Raster raster_;
};

// Image (24-bit colour or 8-bit) and mask (8- or 1-bit) depths.
inline bool IsImageDepth(int bits) { return bits == 24 || bits == 8; }
inline bool IsMaskDepth(int bits) { return bits == 8 || bits == 1; }

// The grey ramp 0..255 of 8-bit images and masks.
const RGBQUAD* GreyRamp();
// Black and white, the table of 1-bit masks.
const RGBQUAD* BlackWhite();

// One pixel of a 1-, 4-, 8-bit (index), 16-, 24- or 32-bit DIB, as bytes.
inline bool MaskBit(const BYTE* row, int x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }
inline void SetMaskBit(BYTE* row, int x, bool on) {
    const BYTE bit = BYTE(0x80 >> (x & 7));
    row[x >> 3] = on ? BYTE(row[x >> 3] | bit) : BYTE(row[x >> 3] & ~bit);
}
// A mask's value 0..255 at (x, y): 1-bit masks give 0 or 255.
inline int MaskValue(const Raster& m, int x, int y) {
    const BYTE* r = m.row(y);
    if (m.bitCount == 1)
        return MaskBit(r, x) ? 255 : 0;
    return r[x];
}

inline BYTE Clamp255(int v) { return static_cast<BYTE>(v < 0 ? 0 : (v > 255 ? 255 : v)); }
inline BYTE Clamp255(double v) { return static_cast<BYTE>(v <= 0 ? 0 : (v >= 255 ? 255 : int(v + 0.5))); }

}  // namespace pixwork
