/*
 * Builds an uncompressed bitmap in one movable global block (header, palette, then zeroed rows)
 * and returns it unlocked, leaving the caller to own the handle.
 */
#include "AcquireTestUtil.h"

#include <cstring>

namespace acquire_test {

HGLOBAL makeDib(int width, int height, int depth, const RGBQUAD* palette, int colours) {
    // Rows are padded to 4 bytes: 10 pixels at depth 1 give (41 / 32) * 4 = 4.
    std::size_t stride = ((static_cast<std::size_t>(width) * depth + 31) / 32) * 4;
    std::size_t size = sizeof(BITMAPINFOHEADER) + colours * sizeof(RGBQUAD) + stride * height;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    auto* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(block));
    h->biSize = sizeof(BITMAPINFOHEADER);
    h->biWidth = width;
    h->biHeight = height;
    h->biPlanes = 1;
    h->biBitCount = static_cast<WORD>(depth);
    h->biCompression = BI_RGB;
    h->biClrUsed = static_cast<DWORD>(colours);
    if (colours)
        std::memcpy(h + 1, palette, colours * sizeof(RGBQUAD));
    GlobalUnlock(block);
    return block;
}

}  // namespace acquire_test
