/*
 * Resamples a picture block to about kMaxThumbPixels pixels by nearest-neighbour copying, keeping
 * its proportions and depth, and returns a new block. It gives null when the source's size or
 * depth is out of range or the block is too small for its rows.
 */
#include "FolderCache.h"

#include "qim/qimengin.h"

#include <cmath>
#include <cstring>

namespace album {

QimBlockInfo* reduceThumbnail(QimBlockInfo* src) {
    const int32_t w = src->rect.right - src->rect.left, h = src->rect.bottom - src->rect.top;
    const uint32_t d = src->depth;
    const int32_t p = int32_t(d / 8);
    if (w <= 0 || h <= 0 || p <= 0 || p > 4 ||
        (int64_t(d) * w + 31) / 32 * 4 * int64_t(h) > qimGetBlockSize(src) - int64_t(sizeof(QimBlockInfo)))
        return nullptr;
    const int32_t capacity = 160 * 120 * p;
    QimBlockInfo* out = qimCreateBlock(capacity + int32_t(sizeof(QimBlockInfo)), 0);
    std::memcpy(out, src, sizeof(QimBlockInfo));
    const double s = std::sqrt(double(kMaxThumbPixels) / (double(w) * double(h)));
    const int32_t h2 = int32_t(s * h);
    int32_t w2 = int32_t(s * w);
    auto rowBytes = [&](int32_t width) { return int32_t((int64_t(d) * width + 31) / 32 * 4); };
    // Rows are padded to 4 bytes, so w2 x h2 can need more than the capacity; at 24 bits a width
    // of 161 takes 484 bytes a row, not 483.
    while (w2 > 0 && int64_t(rowBytes(w2)) * h2 > capacity)
        --w2;
    out->rect = RECT{0, 0, w2, h2};
    const int32_t srcRow = rowBytes(w), dstRow = rowBytes(w2);
    const uint8_t* s0 = qimBlockPixels(src);
    uint8_t* d0 = qimBlockPixels(out);
    for (int32_t y = 0; y < h2; ++y) {
        const uint8_t* sr = s0 + int64_t(int64_t(y) * h / h2) * srcRow;
        uint8_t* dr = d0 + int64_t(y) * dstRow;
        for (int32_t x = 0; x < w2; ++x)
            std::memcpy(dr + x * p, sr + int64_t(int64_t(x) * w / w2) * p, size_t(p));
    }
    return out;
}

}  // namespace album
