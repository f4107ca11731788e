// A captured frame as a packed device-independent bitmap.
#include "Vidgrab_p.h"

#include <cstring>

namespace vidgrab {

namespace {

constexpr LONG kPixelsPerMetre = 7874;

}  // namespace

HGLOBAL frameToDib(const Frame& frame) {
    if (frame.width <= 0 || frame.height <= 0 || frame.width > kMaxFrameSide || frame.height > kMaxFrameSide ||
        frame.rows.size() != size_t(frame.width) * size_t(frame.height) * 3)
        return nullptr;
    const size_t source = size_t(frame.width) * 3;
    const size_t stride = (source + 3) & ~size_t(3);
    const size_t image = stride * size_t(frame.height);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(BITMAPINFOHEADER) + image);
    if (!block)
        return nullptr;
    auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(block));
    header->biSize = sizeof(BITMAPINFOHEADER);
    header->biWidth = frame.width;
    header->biHeight = frame.height;
    header->biPlanes = 1;
    header->biBitCount = 24;
    header->biCompression = BI_RGB;
    header->biSizeImage = DWORD(image);
    header->biXPelsPerMeter = kPixelsPerMetre;
    header->biYPelsPerMeter = kPixelsPerMetre;
    auto* bits = reinterpret_cast<uint8_t*>(header + 1);
    for (int y = 0; y < frame.height; ++y)
        std::memcpy(bits + size_t(y) * stride, frame.rows.data() + size_t(y) * source, source);
    GlobalUnlock(block);
    return block;
}

}  // namespace vidgrab
