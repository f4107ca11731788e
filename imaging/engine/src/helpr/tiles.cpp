// Tiling, re-tiling and the checked tile grid.
#include "grid_p.h"

#include <cstring>

namespace qim {

// The sides are subtracted in 64 bits so that extreme coordinates cannot overflow, and an inverted
// rectangle raises. An empty one passes if the block holds at least its header. For 5 pixels of 3
// bytes, a row counts as 15 bytes, or 16 when padded.
void checkRows(QimBlockInfo* block, uint32_t bpp, bool padded) {
    const int64_t w = int64_t(block->rect.right) - block->rect.left, h = int64_t(block->rect.bottom) - block->rect.top;
    if (w < 0 || h < 0)
        qimThrow(QERR_FAIL);
    uint64_t row = uint64_t(w) * bpp;
    if (padded)
        row = (row + 3) & ~uint64_t(3);
    if (sizeof(QimBlockInfo) + row * uint64_t(h) > uint64_t(qimGetBlockSize(block)))
        qimThrow(QERR_FAIL);
}

// Gives 0 when the property call writes nothing.
int32_t layerInt(QimLayer* l, int32_t id) {
    int32_t v = 0;
    qimGetLayerProperty(l, id, &v, 4);
    return v;
}

void setLayerInt(QimLayer* l, int32_t id, int32_t v) { qimSetLayerProperty(l, id, &v, 4); }

// Locks the pixel blocks and keeps them locked until the destructor runs, so the addresses from
// at() stay usable for the grid's lifetime. A layer without width or height gives an empty grid
// that holds no locks. Other block kinds are skipped.
TileGrid::TileGrid(QimLayer* layer, uint32_t bpp) : bpp_(bpp) {
    w_ = layerInt(layer, QLP_WIDTH);
    h_ = layerInt(layer, QLP_HEIGHT);
    tw_ = layerInt(layer, QLP_TILE_W);
    th_ = layerInt(layer, QLP_TILE_H);
    if (w_ <= 0 || h_ <= 0)
        return;
    if (tw_ <= 0 || th_ <= 0)
        qimThrow(QERR_FAIL);
    // Rounded up to count the narrower last column: 600 pixels in tiles of 256 give (600 + 255) /
    // 256 = 3.
    cols_ = (w_ + tw_ - 1) / tw_;
    const int32_t rows = (h_ + th_ - 1) / th_;
    try {
        for (int32_t i = 0;; ++i) {
            QimBlockInfo* b = qimLockBlockByIndex(layer, i);
            if (!b)
                break;
            if (b->kind != QBK_PIXELS) {
                qimUnlockBlock(b);
                continue;
            }
            // Stored before it is checked, so that a failed check below also unlocks this block.
            tiles_.push_back(b);
            const int32_t k = int32_t(tiles_.size()) - 1, r = k / cols_, c = k % cols_;
            // The rectangle this position in the list calls for. With 3 columns, block 4 is row 1,
            // column 1, and with tiles of 256 must start at (256, 256). This fixed order is what
            // lets at() find a tile by arithmetic alone.
            const RECT want{c * tw_, r * th_, std::min(w_, (c + 1) * tw_), std::min(h_, (r + 1) * th_)};
            if (r >= rows || b->rect.left != want.left || b->rect.top != want.top || b->rect.right != want.right ||
                b->rect.bottom != want.bottom)
                qimThrow(QERR_FAIL);
            checkRows(b, bpp_);
        }
        // Surplus blocks were caught in the loop by their row; this catches missing ones.
        if (int64_t(tiles_.size()) != int64_t(cols_) * rows)
            qimThrow(QERR_FAIL);
    } catch (...) {
        // A constructor that throws gets no destructor call, so the locks must be dropped here.
        for (QimBlockInfo* b : tiles_)
            qimUnlockBlock(b);
        throw;
    }
}

TileGrid::~TileGrid() {
    for (QimBlockInfo* b : tiles_)
        qimUnlockBlock(b);
}

}  // namespace qim

using namespace qim;

extern "C" {

// Appends the tiles row by row from the top left, the order TileGrid expects. Returns 1 when there
// is more than one column. A failure part way leaves the tiles made so far on the layer;
// qimDibToLayer and qimAdjustBlockLink then delete that layer.
int32_t qhpCreateTiledBlocks(QimLayer* layer, uint32_t bpp, int32_t width, int32_t height, uint32_t tileW, uint32_t tileH) {
    if (!layer || tileW == 0 || tileH == 0 || tileW > 0x7FFFFFFF || tileH > 0x7FFFFFFF)
        qimThrow(QERR_FAIL);
    const int32_t tw = int32_t(tileW), th = int32_t(tileH);
    // An exact multiple keeps a full last tile: 600 with tiles of 256 leaves 88, while 512 leaves
    // 256.
    const int32_t lastW = width % tw ? width % tw : tw, lastH = height % th ? height % th : th;
    auto make = [&](int32_t x, int32_t y, int32_t w, int32_t h) {
        if (w <= 0 || h <= 0)
            qimThrow(QERR_FAIL);
        const uint64_t pixels = uint64_t(w) * uint64_t(h);
        const uint32_t size = checkedSize(sizeof(QimBlockInfo) + (bpp <= 8 ? pixels : pixels * bpp / 8));
        QimBlockInfo* b = qimCreateBlock(int32_t(size), 0);
        b->depth = bpp;
        b->rect = RECT{x, y, x + w, y + h};
        qimAttachBlock(b, layer);
    };
    auto row = [&](int32_t y, int32_t h) {
        int32_t x = 0;
        // Stops before the last column, which is made separately with its own width. For 600 and
        // 256, the loop makes tiles at 0 and 256, and the last one starts at 512.
        for (; x < width - tw; x += tw)
            make(x, y, tw, h);
        make(x, y, lastW, h);
    };
    int32_t y = 0;
    for (; y < height - th; y += th)
        row(y, th);
    row(y, lastH);
    return width > tw ? 1 : 0;
}

// Rebuilds the layer's pixel blocks to its current tile size by way of one flat image. The first
// block's depth is used for all of them. A null layer or one without blocks is left alone.
void qimAdjustBlockLink(QimLayer* layer) {
    if (!layer)
        return;
    QimBlockInfo* first = qimLockBlockByIndex(layer, 0);
    if (!first)
        return;
    const uint32_t depth = first->depth;
    qimUnlockBlock(first);
    layer->tileColumns = 0;
    const int32_t W = layerInt(layer, QLP_WIDTH), H = layerInt(layer, QLP_HEIGHT);
    if (W <= 0 || H <= 0)
        qimThrow(QERR_FAIL);
    const uint32_t bpp = bytesPer(depth);
    // The second term matters for depths below 8, where pixels still take a whole byte: at depth 1
    // and W = 100, the first gives 12 and the second 100.
    const uint64_t stride = std::max<uint64_t>(uint64_t(depth) * (uint64_t(W) + 3) / 8, uint64_t(W) * bpp);
    auto* scratch = static_cast<uint8_t*>(qimMemAlloc(checkedSize(stride * uint64_t(H))));
    // The new tiles are built aside on a scratch layer and swapped in only
    // once complete, so a failure leaves the layer as it was.
    QimLayer* fresh = nullptr;
    guarded(
        [&] {
            for (int32_t i = 0;; ++i) {
                QimBlockInfo* b = qimLockBlockByIndex(layer, i);
                if (!b)
                    break;
                if (b->kind == QBK_PIXELS) {
                    // The copy below trusts the block's rectangle, so its data size is checked
                    // first.
                    checkRows(b, bpp);
                    const RECT& r = b->rect;
                    // Old blocks may reach outside the layer; only the part inside it is copied,
                    // which keeps the writes within the scratch image.
                    const int32_t x0 = std::max(r.left, 0), x1 = std::min(r.right, W);
                    const int32_t y0 = std::max(r.top, 0), y1 = std::min(r.bottom, H);
                    const size_t bw = size_t(r.right - r.left) * bpp;
                    for (int32_t y = y0; y < y1 && x0 < x1; ++y)
                        std::memcpy(scratch + size_t(y) * stride + size_t(x0) * bpp,
                                    reinterpret_cast<uint8_t*>(b + 1) + size_t(y - r.top) * bw + size_t(x0 - r.left) * bpp,
                                    size_t(x1 - x0) * bpp);
                }
                qimUnlockBlock(b);
            }
            fresh = qimCreateLayer();
            qhpCreateTiledBlocks(fresh, depth, W, H, uint32_t(layerInt(layer, QLP_TILE_W)),
                                 uint32_t(layerInt(layer, QLP_TILE_H)));
            for (int32_t i = 0;; ++i) {
                QimBlockInfo* b = qimLockBlockByIndex(fresh, i);
                if (!b)
                    break;
                const RECT& r = b->rect;
                const size_t bw = size_t(r.right - r.left) * bpp;
                // No clipping is needed here, as the new tiles were cut to fit W x H.
                for (int32_t y = r.top; y < r.bottom; ++y)
                    std::memcpy(reinterpret_cast<uint8_t*>(b + 1) + size_t(y - r.top) * bw,
                                scratch + size_t(y) * stride + size_t(r.left) * bpp, bw);
                qimUnlockBlock(b);
            }
        },
        [&] {
            qimMemFree(scratch);
            qimDeleteLayer(fresh);
        });
    qimMemFree(scratch);
    // Swap: the old pixel blocks go, the new tiles come first, and text
    // blocks keep their place after them.
    std::vector<QimBlockInfo*> text;
    // Text blocks are detached and set aside in their order, and everything else is deleted.
    while (QimBlockInfo* b = qimLockBlockByIndex(layer, 0)) {
        qimUnlockBlock(b);
        if (b->kind == QBK_TEXT) {
            qimDetachBlock(b);
            text.push_back(b);
        } else {
            qimDeleteBlock(b);
        }
    }
    // This relies on attaching to the layer also taking the tile off the scratch layer; otherwise
    // index 0 would never run out.
    while (QimBlockInfo* b = qimLockBlockByIndex(fresh, 0)) {
        qimUnlockBlock(b);
        qimAttachBlock(b, layer);
    }
    for (QimBlockInfo* b : text)
        qimAttachBlock(b, layer);
    qimDeleteLayer(fresh);
}

}  // extern "C"
