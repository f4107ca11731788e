/*
 * Allocates a zeroed packed DIB, header, colour table and rows in one movable block, which takes
 * its format from an existing one.
 */
#include "support/Dib.h"

#include "support/DibUtils.h"

#include <cstring>

HGLOBAL NewDibLike(const DibView& like, int width, int height, bool warn) {
    if (!like || width <= 0 || height <= 0 || width > kDibMaxDimension || height > kDibMaxDimension ||
        int64_t(width) * height > kDibMaxPixels)
        return nullptr;
    int colours = like.bitCount > 8 ? 0 : like.colourCount;
    int rowBytes = DibRowBytes(width, like.bitCount);
    SIZE_T size = sizeof(BITMAPINFOHEADER) + SIZE_T(colours) * 4 + SIZE_T(rowBytes) * height;
    // Both ways allocate with GHND, so the pixels start at zero; the sub-byte copy loops OR bits
    // into them and depend on this. The caller frees the block.
    HGLOBAL out = warn ? GlobalAllocOrWarn(static_cast<int>(size)) : GlobalAlloc(GHND, size);
    if (!out)
        return nullptr;
    auto* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(out));
    *h = *like.header;
    h->biSize = sizeof(BITMAPINFOHEADER);
    h->biWidth = width;
    h->biHeight = height;
    h->biClrUsed = static_cast<DWORD>(colours);
    h->biSizeImage = static_cast<DWORD>(SIZE_T(rowBytes) * height);
    if (colours)
        std::memcpy(h + 1, like.colours, SIZE_T(colours) * 4);
    GlobalUnlock(out);
    return out;
}
