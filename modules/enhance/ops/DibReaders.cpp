/*
 * Works out sizes and offsets inside a packed DIB, and crops one through the Orlo library. The
 * header's leading size field selects the layout; the entry count then gives the palette bytes,
 * and these give the start of the pixels. The readers need a valid, readable header and do not
 * check for null.
 */
#include "DibReaders.h"

#include "orlo/OrloDLL.h"

#include <cstring>

namespace enhance {

namespace {

// Any size other than 12 is treated as a BITMAPINFOHEADER.
bool IsCore(const void* header) {
    DWORD size = 0;
    std::memcpy(&size, header, sizeof size);
    return size == sizeof(BITMAPCOREHEADER);
}

}  // namespace

int DibWidth(const void* header) {
    if (IsCore(header))
        return static_cast<const BITMAPCOREHEADER*>(header)->bcWidth;
    return static_cast<const BITMAPINFOHEADER*>(header)->biWidth;
}

int DibHeight(const void* header) {
    if (IsCore(header))
        return static_cast<const BITMAPCOREHEADER*>(header)->bcHeight;
    return static_cast<const BITMAPINFOHEADER*>(header)->biHeight;
}

// A core header has no used-colours field, so its count comes from the bit depth alone.
int DibNumColorsUsed(const void* header) {
    int bits = 0;
    if (IsCore(header)) {
        bits = static_cast<const BITMAPCOREHEADER*>(header)->bcBitCount;
    } else {
        const auto* info = static_cast<const BITMAPINFOHEADER*>(header);
        if (info->biClrUsed != 0)
            return static_cast<int>(info->biClrUsed);
        bits = info->biBitCount;
    }
    switch (bits) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
    }
}

int DibPaletteSize(const void* header) { return DibNumColorsUsed(header) * (IsCore(header) ? 3 : 4); }

// For 8 bits with a full table, the rows start at 40 + 1024 = 1064, or at 12 + 768 = 780 after a
// core header.
const BYTE* DibBitsPtr(const void* header) {
    DWORD size = 0;
    std::memcpy(&size, header, sizeof size);
    return static_cast<const BYTE*>(header) + size + DibPaletteSize(header);
}

HGLOBAL CropDibTopDown(HGLOBAL dib, const RECT& rect) {
    int width = 0, height = 0;
    if (!OrloDibGetSize(dib, &width, &height))
        return nullptr;
    if (rect.left < 0 || rect.top < 0 || rect.left >= width || rect.top >= height || rect.right > width ||
        rect.bottom > height || rect.right <= rect.left || rect.bottom <= rect.top)
        return nullptr;
    // The crop counts rows from the bottom: at height 100, top 10 and bottom 30 become a start of
    // 70 and 20 rows.
    return OrloDibCrop(dib, rect.left, height - rect.bottom, rect.right - rect.left, rect.bottom - rect.top);
}

}  // namespace enhance
