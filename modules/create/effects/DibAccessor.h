// Pixel access to one packed DIB handle, locked for the accessor's life.
// A block that fails the packed-DIB check is treated as no image: the
// accessor answers -1 for its depth and every pixel operation fails.
#pragma once

#include "win32.h"

class DibAccessor {
public:
    explicit DibAccessor(HGLOBAL dib);
    virtual ~DibAccessor();
    DibAccessor(const DibAccessor&) = delete;
    DibAccessor& operator=(const DibAccessor&) = delete;

    bool ok() const { return header_ != nullptr; }
    int Width() const { return header_ ? header_->biWidth : 0; }
    int Height() const { return header_ ? header_->biHeight : 0; }
    int BitsPerPixel() const { return header_ ? bitCount_ : -1; }
    bool IsGrey() const { return grey_; }
    int Stride() const { return stride_; }
    // Header, colour table and rows.
    SIZE_T TotalSize() const;
    // Bytes of the colour table: 4 per colour used (4 << bits when 0) up to 8 bits.
    int ColorTableSize() const;
    // Header plus colour table: where the rows begin.
    int HeaderBytes() const;
    HGLOBAL Handle() const { return handle_; }
    const BITMAPINFOHEADER* Header() const { return header_; }
    RGBQUAD* ColorTable() const { return colours_; }

    // Stored row `row` (0 is the bottom row).
    BYTE* Row(int row) const { return pixels_ + static_cast<SIZE_T>(row) * stride_; }

    // The pixel at (x, stored row) as a COLORREF; 0 outside or without an image.
    COLORREF GetPixel(int x, int row) const;
    // Writes a COLORREF; false outside, without an image, or for an 8-bit
    // colour image whose table has no entry with that red.
    bool SetPixel(int x, int row, COLORREF colour);

    // Copies from another accessor into this block (which must be large
    // enough) and derives the fields again.
    bool CopyHeader(const DibAccessor& from);
    bool CopyColorTable(const DibAccessor& from);
    bool CopyAll(const DibAccessor& from);

private:
    void Derive();

    HGLOBAL handle_ = nullptr;
    BITMAPINFOHEADER* header_ = nullptr;
    RGBQUAD* colours_ = nullptr;
    int stride_ = 0;
    int bitCount_ = -1;
    bool grey_ = false;
    BYTE* pixels_ = nullptr;
    SIZE_T blockSize_ = 0;
    void* locked_ = nullptr;
};
