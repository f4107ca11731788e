/*
 * Checks that a memory block really has room for the bitmap its header describes, and hands out
 * pointers into it only then. DibView locks the block, runs CheckPackedDib on it and fills its
 * fields from the header; CheckPackedDibBlock is just a view made and dropped again.
 */
#include "dib/PackedDib.h"

#include <cstring>

bool CheckPackedDib(const void* data, SIZE_T blockSize) {
    if (!data || blockSize < sizeof(BITMAPINFOHEADER))
        return false;
    BITMAPINFOHEADER h;
    // Working on a local copy means `data` needs no particular alignment.
    std::memcpy(&h, data, sizeof h);
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > blockSize)
        return false;
    // These limits come before the size sums: at most 32768 * 32 bits in a row still fits the int
    // arithmetic of DibRowBytes.
    if (h.biWidth <= 0 || h.biHeight <= 0 || h.biWidth > kDibMaxDimension || h.biHeight > kDibMaxDimension)
        return false;
    if (int64_t(h.biWidth) * h.biHeight > kDibMaxPixels)
        return false;
    if (h.biPlanes != 1)
        return false;
    switch (h.biBitCount) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
        // Bit-field masks would sit where no count says; only plain rows.
        if (h.biCompression != BI_RGB)
            return false;
        break;
    default:
        return false;
    }
    if (h.biClrUsed > 256)
        return false;
    // The table's size is taken from biClrUsed alone, so a palette DIB needs
    // its entries listed there.
    uint64_t need = uint64_t(h.biSize) + uint64_t(h.biClrUsed) * 4 +
                    uint64_t(DibRowBytes(h.biWidth, h.biBitCount)) * uint64_t(h.biHeight);
    // A 2 x 2 bitmap of 24 bits without a table needs 40 + 0 + 8 * 2 = 56 bytes. Spare bytes after
    // the rows are accepted.
    return need <= blockSize;
}

bool CheckPackedDibBlock(HGLOBAL dib) {
    DibView v(dib);
    return v.ok();
}

DibView::DibView(HGLOBAL dib) : handle(dib) {
    if (!dib)
        return;
    SIZE_T size = GlobalSize(dib);
    locked_ = GlobalLock(dib);
    if (!locked_)
        return;
    // On failure header stays null, so ok() is false, but locked_ is set and the destructor still
    // unlocks the block.
    if (!CheckPackedDib(locked_, size))
        return;
    header = static_cast<BITMAPINFOHEADER*>(locked_);
    width = header->biWidth;
    height = header->biHeight;
    bitCount = header->biBitCount;
    rowBytes = DibRowBytes(width, bitCount);
    colourCount = static_cast<int>(header->biClrUsed);
    colours = reinterpret_cast<RGBQUAD*>(static_cast<BYTE*>(locked_) + header->biSize);
    headerBytes = static_cast<int>(header->biSize) + colourCount * 4;
    bits = static_cast<BYTE*>(locked_) + headerBytes;
}

DibView::~DibView() {
    if (locked_)
        GlobalUnlock(handle);
}
