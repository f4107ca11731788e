// Helpers shared by the bitmap routines' units.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "win32/gdi.h"
#include "win32/memory.h"

// A locked bitmap; unlocks when it goes.
class LockedDib {
public:
    explicit LockedDib(HGLOBAL dib) : dib_(dib) {
        if (!dib)
            return;
        auto* base = static_cast<uint8_t*>(GlobalLock(dib));
        if (!base)
            return;
        header_ = reinterpret_cast<BITMAPINFOHEADER*>(base);
        if (header_->biSize < sizeof(BITMAPINFOHEADER) || header_->biWidth <= 0 || header_->biHeight == 0) {
            GlobalUnlock(dib);
            header_ = nullptr;
            return;
        }
        width_ = header_->biWidth;
        height_ = header_->biHeight < 0 ? -header_->biHeight : header_->biHeight;
        bpp_ = header_->biBitCount;
        stride_ = ((width_ * bpp_ + 31) / 32) * 4;
        size_t offset = 40 + size_t(header_->biClrUsed) * 4;
        if (offset + size_t(stride_) * height_ > GlobalSize(dib)) {
            GlobalUnlock(dib);
            header_ = nullptr;
            return;
        }
        bits_ = base + offset;
    }
    ~LockedDib() {
        if (header_)
            GlobalUnlock(dib_);
    }
    LockedDib(const LockedDib&) = delete;
    LockedDib& operator=(const LockedDib&) = delete;

    bool ok() const { return header_ != nullptr; }
    bool depth(int bits) const { return ok() && bpp_ == bits; }
    int width() const { return width_; }
    int height() const { return height_; }
    int bpp() const { return bpp_; }
    uint8_t* row(int stored) const { return bits_ + size_t(stride_) * stored; }
    BITMAPINFOHEADER* header() const { return header_; }

private:
    HGLOBAL dib_;
    BITMAPINFOHEADER* header_ = nullptr;
    uint8_t* bits_ = nullptr;
    int width_ = 0, height_ = 0, bpp_ = 0, stride_ = 0;
};

// The target index each source index covers on one axis: bands a (start) and
// b (end) keep their size, the middle source index k covers
// [a + M (k - a) / m, a + M (k - a + 1) / m). Answers, per target index, the
// source index, or -1 where nothing lands.
inline std::vector<int> NineSliceMap(int n, int a, int b, int N) {
    std::vector<int> map(std::max(N, 0), -1);
    for (int k = 0; k < n; ++k) {
        if (k < a) {
            if (k < N)
                map[k] = k;
        } else if (k >= n - b) {
            int t = k + N - n;
            if (t >= 0 && t < N)
                map[t] = k;
        }
    }
    int m = n - a - b, M = N - a - b;
    if (m > 0 && M > 0) {
        for (int k = a; k < n - b; ++k) {
            int from = a + int(int64_t(M) * (k - a) / m);
            int to = a + int(int64_t(M) * (k - a + 1) / m);
            for (int t = from; t < to && t < N; ++t)
                map[t] = k;
        }
    }
    return map;
}
