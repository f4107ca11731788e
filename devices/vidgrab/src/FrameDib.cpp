// A captured frame as a packed device-independent bitmap.
#include "Vidgrab_p.h"

#include <cstring>

namespace vidgrab {

namespace {

// Copies tightly packed 24-bit rows into one movable block, a BITMAPINFOHEADER followed directly
// by the pixels. The caller owns the block and frees it with GlobalFree.
constexpr LONG kPixelsPerMetre = 7874;

}  // namespace

HGLOBAL frameToDib(const uint8_t* rows, int width, int height) {
    // The side limit holds the image to 8192 x 3 x 8192 = 201,326,592 bytes, which fits
    // biSizeImage.
    if (!rows || width <= 0 || height <= 0 || width > kMaxFrameSide || height > kMaxFrameSide)
        return nullptr;
    const size_t source = size_t(width) * 3;
    // Width 5 has 15 bytes of pixels and a stride of 16; the spare byte stays zero from
    // GMEM_ZEROINIT.
    const size_t stride = (source + 3) & ~size_t(3);
    const size_t image = stride * size_t(height);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(BITMAPINFOHEADER) + image);
    if (!block)
        return nullptr;
    auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(block));
    header->biSize = sizeof(BITMAPINFOHEADER);
    header->biWidth = width;
    header->biHeight = height;
    header->biPlanes = 1;
    header->biBitCount = 24;
    header->biCompression = BI_RGB;
    header->biSizeImage = DWORD(image);
    header->biXPelsPerMeter = kPixelsPerMetre;
    header->biYPelsPerMeter = kPixelsPerMetre;
    auto* bits = reinterpret_cast<uint8_t*>(header + 1);
    for (int y = 0; y < height; ++y)
        std::memcpy(bits + size_t(y) * stride, rows + size_t(y) * source, source);
    GlobalUnlock(block);
    return block;
}

}  // namespace vidgrab
