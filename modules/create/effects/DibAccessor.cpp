/*
 * Locks a packed DIB block and turns its raw bytes into checked pixel access. The constructor
 * locks the block and records its size, then Derive checks the contents and sets the fields that
 * the size queries, GetPixel and SetPixel rely on. header_ doubles as the validity flag: while it
 * is null, sizes read as 0 and pixel calls return 0 or false. The copy methods overwrite the
 * locked block and run Derive again, so pointers taken from the accessor earlier may no longer
 * fit.
 */
#include "DibAccessor.h"

#include "dib/PackedDib.h"

#include <cstring>

DibAccessor::DibAccessor(HGLOBAL dib) : handle_(dib) {
    if (!dib)
        return;
    locked_ = GlobalLock(dib);
    if (!locked_)
        return;
    blockSize_ = GlobalSize(dib);
    Derive();
}

DibAccessor::~DibAccessor() {
    if (locked_)
        GlobalUnlock(handle_);
}

// Resets the derived fields before checking, so a block that fails after a copy leaves nothing
// stale. handle_, locked_ and blockSize_ stay, because the destructor still has to unlock.
void DibAccessor::Derive() {
    header_ = nullptr;
    colours_ = nullptr;
    pixels_ = nullptr;
    grey_ = false;
    bitCount_ = -1;
    stride_ = 0;
    if (!locked_ || !CheckPackedDib(locked_, blockSize_))
        return;
    header_ = static_cast<BITMAPINFOHEADER*>(locked_);
    bitCount_ = header_->biBitCount;
    colours_ = reinterpret_cast<RGBQUAD*>(static_cast<BYTE*>(locked_) + header_->biSize);
    stride_ = DibRowBytes(header_->biWidth, bitCount_);
    // A palette DIB with no colour count stores the full table; the check
    // above counted none, so the block must be tested again for it.
    if (TotalSize() > blockSize_) {
        header_ = nullptr;
        colours_ = nullptr;
        bitCount_ = -1;
        stride_ = 0;
        return;
    }
    // HeaderBytes reads header_ and bitCount_, so both must be set before the rows can be located.
    pixels_ = static_cast<BYTE*>(locked_) + HeaderBytes();
    if (bitCount_ == 8 && (header_->biClrUsed == 0 || header_->biClrUsed == 256)) {
        grey_ = true;
        for (int i = 1; i < 256 && grey_; ++i)
            grey_ = colours_[i].rgbBlue == colours_[i].rgbGreen && colours_[i].rgbGreen == colours_[i].rgbRed;
    }
}

int DibAccessor::ColorTableSize() const {
    if (!header_ || bitCount_ > 8)
        return 0;
    // With biClrUsed 0 the table is full: 4 << 8 is 1024 bytes at 8 bits, 4 << 1 is 8 bytes at 1
    // bit.
    return header_->biClrUsed ? int(header_->biClrUsed) * 4 : 4 << bitCount_;
}

int DibAccessor::HeaderBytes() const {
    if (!header_)
        return 0;
    // A true-colour DIB may still carry a table of biClrUsed entries.
    int colours = bitCount_ > 8 ? int(header_->biClrUsed) : ColorTableSize() / 4;
    return int(header_->biSize) + 4 * colours;
}

SIZE_T DibAccessor::TotalSize() const {
    if (!header_)
        return 0;
    return SIZE_T(HeaderBytes()) + SIZE_T(stride_) * SIZE_T(Height());
}

COLORREF DibAccessor::GetPixel(int x, int row) const {
    if (!header_ || x < 0 || row < 0 || x >= Width() || row >= Height())
        return 0;
    const BYTE* p = Row(row);
    switch (bitCount_) {
    case 8: {
        BYTE i = p[x];
        if (grey_)
            return RGB(i, i, i);
        // A short table may not cover the index: 16 colours take 64 bytes, so index 16 gives 64
        // and reads as black instead of past the table.
        if (i * 4 >= ColorTableSize())
            return 0;
        return RGB(colours_[i].rgbRed, colours_[i].rgbGreen, colours_[i].rgbBlue);
    }
    case 24:
        p += 3 * x;
        return RGB(p[2], p[1], p[0]);
    default:
        return 0;
    }
}

bool DibAccessor::SetPixel(int x, int row, COLORREF colour) {
    if (!header_ || x < 0 || row < 0 || x >= Width() || row >= Height())
        return false;
    BYTE* p = Row(row);
    switch (bitCount_) {
    case 8:
        if (grey_) {
            p[x] = GetRValue(colour);
            return true;
        }
        for (int i = 0; i < ColorTableSize() / 4; ++i) {
            if (colours_[i].rgbRed == GetRValue(colour)) {
                p[x] = BYTE(i);
                return true;
            }
        }
        return false;
    case 24:
        if (header_->biClrUsed)
            return false;
        p += 3 * x;
        p[0] = GetBValue(colour);
        p[1] = GetGValue(colour);
        p[2] = GetRValue(colour);
        return true;
    default:
        return false;
    }
}

bool DibAccessor::CopyHeader(const DibAccessor& from) {
    // True means the header was copied, not that the block is now a valid image; Derive may reject
    // it, which ok() shows.
    if (!locked_ || !from.header_ || blockSize_ < sizeof(BITMAPINFOHEADER))
        return false;
    std::memcpy(locked_, from.header_, sizeof(BITMAPINFOHEADER));
    Derive();
    return true;
}

bool DibAccessor::CopyColorTable(const DibAccessor& from) {
    if (!header_ || !from.header_)
        return false;
    int bytes = from.HeaderBytes() - int(from.header_->biSize);
    // Tables of unequal size are refused, since a larger one would run into the pixel rows.
    if (bytes != HeaderBytes() - int(header_->biSize))
        return false;
    std::memcpy(colours_, from.colours_, SIZE_T(bytes));
    Derive();
    return true;
}

bool DibAccessor::CopyAll(const DibAccessor& from) {
    if (!locked_ || !from.header_ || blockSize_ < from.TotalSize())
        return false;
    std::memcpy(locked_, from.header_, from.TotalSize());
    Derive();
    return header_ != nullptr;
}
