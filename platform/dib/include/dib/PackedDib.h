// Packed device-independent bitmaps (DIBs): one movable global block holding a
// BITMAPINFOHEADER of at least 40 bytes, a colour table of biClrUsed four-byte
// entries, then bottom-up rows padded to 4 bytes.
//
// CheckPackedDib is the one test of a DIB's header against the size of the
// block that holds it. Every routine that reads a DIB, including those that
// came from files or a skin, goes through DibView, which applies it.
#pragma once

#include "win32.h"

#include <cstdint>

// Largest width or height accepted, and largest pixel count.
inline constexpr int32_t kDibMaxDimension = 32768;
inline constexpr int64_t kDibMaxPixels = int64_t(1) << 27;

// Bytes of one stored row.
inline int DibRowBytes(int width, int bitCount) { return ((width * bitCount + 31) >> 5) << 2; }

// True when `data` holds a sound packed DIB in `blockSize` bytes: a header of
// at least 40 bytes, positive width and height (rows bottom-up) within the
// limits, one plane, 1, 4, 8, 16, 24 or 32 bits, uncompressed, at most 256
// table entries, and header, table and rows all inside the block.
bool CheckPackedDib(const void* data, SIZE_T blockSize);
// The same for a global block; false for null or a block that cannot be locked.
bool CheckPackedDibBlock(HGLOBAL dib);

// A locked DIB whose header passed CheckPackedDib; unlocked on destruction.
class DibView {
public:
    explicit DibView(HGLOBAL dib);
    ~DibView();
    DibView(const DibView&) = delete;
    DibView& operator=(const DibView&) = delete;

    bool ok() const { return header != nullptr; }
    explicit operator bool() const { return ok(); }
    bool depth(int bits) const { return ok() && bitCount == bits; }

    // Stored row `memRow` (0 is the bottom row).
    BYTE* row(int memRow) const { return bits + static_cast<SIZE_T>(memRow) * rowBytes; }
    // Row `y` counted from the top.
    BYTE* rowFromTop(int y) const { return row(height - 1 - y); }

    HGLOBAL handle = nullptr;
    BITMAPINFOHEADER* header = nullptr;
    RGBQUAD* colours = nullptr;
    BYTE* bits = nullptr;
    int width = 0;
    int height = 0;
    int bitCount = 0;
    int rowBytes = 0;
    int colourCount = 0;
    // Bytes of header and colour table, where the rows begin.
    int headerBytes = 0;

private:
    void* locked_ = nullptr;
};
