// A layer's tiles by grid position, checked once so that pixel addressing
// never leaves a block.
#pragma once

#include "qim/qimhelpr.h"
#include "../guard_p.h"

#include <algorithm>
#include <vector>

namespace qim {

inline uint32_t bytesPer(uint32_t depth) { return depth <= 8 ? 1 : depth / 8; }

// Raises QERR_FAIL unless the block's data holds its rectangle's rows at bpp
// bytes per pixel (padded to 4 bytes when padded is set).
void checkRows(QimBlockInfo* block, uint32_t bpp, bool padded = false);

class TileGrid {
public:
    // The pixel blocks of the layer in list order must form its tile grid
    // (row-major, tileW x tileH, the last column and row narrower).
    TileGrid(QimLayer* layer, uint32_t bpp);
    ~TileGrid();
    TileGrid(const TileGrid&) = delete;
    TileGrid& operator=(const TileGrid&) = delete;

    int32_t width() const { return w_; }
    int32_t height() const { return h_; }
    uint32_t bpp() const { return bpp_; }
    // Address of pixel (x, y), which must lie inside the layer.
    uint8_t* at(int32_t x, int32_t y) const {
        const int32_t c = x / tw_, r = y / th_;
        QimBlockInfo* b = tiles_[size_t(r) * size_t(cols_) + size_t(c)];
        const int32_t bw = b->rect.right - b->rect.left;
        return reinterpret_cast<uint8_t*>(b + 1) + (size_t(y - b->rect.top) * size_t(bw) + size_t(x - b->rect.left)) * bpp_;
    }
    // Bytes of row y that stay in one tile from x on.
    int32_t runFrom(int32_t x) const { return std::min(w_, (x / tw_ + 1) * tw_) - x; }
    bool empty() const { return tiles_.empty(); }

private:
    std::vector<QimBlockInfo*> tiles_;
    int32_t w_ = 0, h_ = 0, tw_ = 1, th_ = 1, cols_ = 0;
    uint32_t bpp_;
};

int32_t layerInt(QimLayer* l, int32_t id);
void setLayerInt(QimLayer* l, int32_t id, int32_t v);

}  // namespace qim
