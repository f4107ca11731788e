// Helpers shared by the engine's tests.
#pragma once

#include "qim/qimengin.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace qimtest {

// The code a call raises, 0 when it returns.
inline uint32_t raised(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const lh::win32::StructuredException& e) {
        // Only structured exceptions become a code; a different C++ exception passes through and
        // fails the test.
        return e.code();
    }
    return 0;
}

inline void setInt(QimLayer* l, int32_t id, int32_t v) { qimSetLayerProperty(l, id, &v, 4); }
inline int32_t getInt(QimLayer* l, int32_t id) {
    int32_t v = 0;
    qimGetLayerProperty(l, id, &v, 4);
    return v;
}

// A tiled layer of the given size and depth, with pixel(x, y) written into
// every channel byte.
inline QimLayer* makeLayer(int32_t w, int32_t h, int32_t depth, const std::function<uint8_t(int, int)>& pixel = nullptr,
                           int32_t tile = 128) {
    QimLayer* l = qimCreateLayer();
    setInt(l, QLP_WIDTH, w);
    setInt(l, QLP_HEIGHT, h);
    setInt(l, QLP_DEPTH, depth);
    setInt(l, QLP_TILE_W, tile);
    setInt(l, QLP_TILE_H, tile);
    // Only the depth is passed here, so the size and the tile measures must already be set as
    // properties.
    qimCreateTiledBlocks(l, uint32_t(depth));
    if (pixel)
        for (int i = 0;; ++i) {
            // Indices run without gaps, and the first null marks the end; there is nothing to
            // unlock for it.
            QimBlockInfo* b = qimLockBlockByIndex(l, i);
            if (!b)
                break;
            const int bpp = depth <= 8 ? 1 : depth / 8;
            const int bw = b->rect.right - b->rect.left;
            // x and y are layer coordinates, while a block's bytes start at its own top left
            // corner. Pixel (130, 1) of a block starting at (128, 0) is therefore its pixel (2,
            // 1).
            for (int y = b->rect.top; y < b->rect.bottom; ++y)
                for (int x = b->rect.left; x < b->rect.right; ++x)
                    for (int c = 0; c < bpp; ++c)
                        qimBlockPixels(b)[((y - b->rect.top) * bw + (x - b->rect.left)) * bpp + c] = pixel(x, y);
            qimUnlockBlock(b);
        }
    return l;
}

// The first byte of layer pixel (x, y).
inline uint8_t pixelAt(QimLayer* l, int x, int y) {
    // The point must lie inside a block of the layer, as the result is used without a check.
    QimBlockInfo* b = qimLockBlockByPos(l, x, y, 0);
    const int bpp = b->depth <= 8 ? 1 : int(b->depth) / 8;
    const int bw = b->rect.right - b->rect.left;
    uint8_t v = qimBlockPixels(b)[((y - b->rect.top) * bw + (x - b->rect.left)) * bpp];
    qimUnlockBlock(b);
    return v;
}

inline std::vector<RECT> blockRects(QimLayer* l) {
    std::vector<RECT> out;
    for (int i = 0;; ++i) {
        QimBlockInfo* b = qimLockBlockByIndex(l, i);
        if (!b)
            break;
        out.push_back(b->rect);
        qimUnlockBlock(b);
    }
    return out;
}

inline bool same(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace qimtest

// The first argument is evaluated several times, so pass an expression without side effects. More
// text can be streamed after the macro.
#define EXPECT_RECT_EQ(a, l, t, r, b) EXPECT_TRUE(qimtest::same((a), RECT{l, t, r, b})) \
    << "(" << (a).left << "," << (a).top << "," << (a).right << "," << (a).bottom << ")"
