/*
 * Allocates zero-filled device-independent bitmaps, each a header, colour table and pixel rows in
 * one movable global block, and supplies the default palettes. Both constructors go through
 * make(), which leaves the object empty when size, depth or memory fails, so it has to be tested
 * before use. The block stays locked while the object owns it, since the header, colour and raster
 * pointers point into it. Ownership ends either with release(), which hands the unlocked block
 * over, or with the destructor, which frees it.
 */
#include "DibBlock.h"

namespace pixwork {

// Each side is checked against its limit before the product is formed, so the 64-bit
// multiplication only sees bounded values.
bool SizeFits(int64_t width, int64_t height) {
    return width > 0 && height > 0 && width <= kDibMaxDimension && height <= kDibMaxDimension &&
           width * height <= kDibMaxPixels;
}

NewDib::NewDib(int width, int height, int bitCount, const RGBQUAD* palette, int colours, LONG xPels, LONG yPels) {
    make(width, height, bitCount, palette, colours, xPels, yPels);
}

NewDib::NewDib(const DibView& like, int width, int height, bool swapResolution) {
    if (!like)
        return;
    const LONG xp = like.header->biXPelsPerMeter;
    const LONG yp = like.header->biYPelsPerMeter;
    const int colours = like.bitCount <= 8 ? like.colourCount : 0;
    make(width, height, like.bitCount, colours ? like.colours : nullptr, colours, swapResolution ? yp : xp,
         swapResolution ? xp : yp);
}

void NewDib::make(int width, int height, int bitCount, const RGBQUAD* palette, int colours, LONG xPels, LONG yPels) {
    if (!SizeFits(width, height))
        return;
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
        return;
    // Above 8 bits there is no table. Otherwise a count outside the depth's range means a full
    // one: -1 at 8 bits gives 256 entries.
    if (bitCount > 8)
        colours = 0;
    else if (colours < 0 || colours > (1 << bitCount))
        colours = 1 << bitCount;
    const int stride = DibRowBytes(width, bitCount);
    const uint64_t bytes = sizeof(BITMAPINFOHEADER) + uint64_t(colours) * 4 + uint64_t(stride) * uint64_t(height);
    handle_ = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<SIZE_T>(bytes));
    if (!handle_)
        return;
    auto* base = static_cast<BYTE*>(GlobalLock(handle_));
    // Clearing the handle after the free keeps the destructor from freeing it again.
    if (!base) {
        GlobalFree(handle_);
        handle_ = nullptr;
        return;
    }
    header_ = reinterpret_cast<BITMAPINFOHEADER*>(base);
    header_->biSize = sizeof(BITMAPINFOHEADER);
    header_->biWidth = width;
    // A positive height marks the rows as stored bottom-up.
    header_->biHeight = height;
    header_->biPlanes = 1;
    header_->biBitCount = static_cast<WORD>(bitCount);
    header_->biCompression = BI_RGB;
    header_->biSizeImage = static_cast<DWORD>(uint64_t(stride) * uint64_t(height));
    header_->biXPelsPerMeter = xPels;
    header_->biYPelsPerMeter = yPels;
    header_->biClrUsed = static_cast<DWORD>(colours);
    colours_ = reinterpret_cast<RGBQUAD*>(base + sizeof(BITMAPINFOHEADER));
    if (colours > 0) {
        if (palette) {
            std::memcpy(colours_, palette, size_t(colours) * 4);
        } else {
            // One bit needs its own table, as entry 1 of the grey ramp is nearly black.
            const RGBQUAD* ramp = bitCount == 1 ? BlackWhite() : GreyRamp();
            for (int i = 0; i < colours; ++i) {
                // A 4-bit ramp spreads sixteen levels over 0..255.
                const int level = bitCount == 4 ? i * 17 : i;
                colours_[i] = bitCount == 1 ? ramp[i] : ramp[level];
            }
        }
    }
    raster_ = Raster{width, height, bitCount, stride, base + sizeof(BITMAPINFOHEADER) + size_t(colours) * 4};
}

NewDib::~NewDib() {
    if (handle_) {
        GlobalUnlock(handle_);
        GlobalFree(handle_);
    }
}

// Nothing may be read or written through this object's raster afterwards: the block is unlocked
// and belongs to the caller. The cleared handle turns the destructor into a no-op.
HGLOBAL NewDib::release() {
    HGLOBAL h = handle_;
    if (h)
        GlobalUnlock(h);
    handle_ = nullptr;
    header_ = nullptr;
    return h;
}

const RGBQUAD* GreyRamp() {
    static const auto table = [] {
        struct T {
            RGBQUAD q[256];
        } t{};
        for (int i = 0; i < 256; ++i)
            t.q[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
        return t;
    }();
    return table.q;
}

const RGBQUAD* BlackWhite() {
    static const RGBQUAD table[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    return table;
}

}  // namespace pixwork
