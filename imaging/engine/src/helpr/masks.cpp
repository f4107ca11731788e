// Mask tables, merging two masks, and masks made from palette bitmaps.
#include "grid_p.h"

#include <cstring>

using namespace qim;

namespace {

// Products of all pairs of 8-bit values, so that merging masks costs one lookup per pixel.
// Divisions truncate: for t = s = 128, mul gives 16384 / 255 = 64 and cut gives 16256 / 255 = 63,
// so the two need not add up to t. A source of 255 leaves t unchanged in mul, and a source of 0
// does so in cut.
struct MaskTables {
    uint8_t mul[256][256];  // t x s / 255
    uint8_t cut[256][256];  // t x (255 - s) / 255
    MaskTables() {
        for (int t = 0; t < 256; ++t)
            for (int s = 0; s < 256; ++s) {
                mul[t][s] = uint8_t(t * s / 255);
                cut[t][s] = uint8_t(t * (255 - s) / 255);
            }
    }
};

// The tables are built on the first call and then shared. Being local to the function, they are
// also ready for a caller that runs before this file's own globals are initialised.
const MaskTables& maskTables() {
    static const MaskTables tables;
    return tables;
}

// Built when the library is loaded.
[[maybe_unused]] const MaskTables& g_loadTables = maskTables();

}  // namespace

extern "C" {

uint8_t qimMaskMul(uint8_t t, uint8_t s) { return maskTables().mul[t][s]; }
uint8_t qimMaskCut(uint8_t t, uint8_t s) { return maskTables().cut[t][s]; }

// Scales the target mask in place by the source, or by its inverse when subtract is set. The
// rectangle excludes its right and bottom edges and is clipped to both layers; target pixels
// outside it keep their values, and an empty result changes nothing.
void qimMergeMask(QimLayer* target, int32_t x0, int32_t y0, int32_t x1, int32_t y1, QimLayer* source, int32_t sx,
                  int32_t sy, int subtract) {
    if (!target || !source)
        qimThrow(QERR_FAIL);
    const int32_t tw = layerInt(target, QLP_WIDTH), th = layerInt(target, QLP_HEIGHT);
    const int32_t sw = layerInt(source, QLP_WIDTH), sh = layerInt(source, QLP_HEIGHT);
    // Target pixel (x, y) pairs with source pixel (x + ox, y + oy).
    const int64_t ox = int64_t(x0) - sx, oy = int64_t(y0) - sy;
    // The edges are kept in 64 bits because offsets and sizes are added to them below.
    int64_t l = std::max<int64_t>(x0, 0), t = std::max<int64_t>(y0, 0);
    int64_t r = std::min<int64_t>(x1, tw), b = std::min<int64_t>(y1, th);
    l = std::max<int64_t>(l, -ox);
    t = std::max<int64_t>(t, -oy);
    r = std::min<int64_t>(r, sw - ox);
    b = std::min<int64_t>(b, sh - oy);
    if (r <= l || b <= t)
        return;
    // Both layers are read as one byte per pixel. The constructor raises if either one's blocks do
    // not form a full grid or are too small.
    TileGrid dst(target, 1), src(source, 1);
    if (dst.empty() || src.empty())
        return;
    const auto& table = subtract ? maskTables().cut : maskTables().mul;
    for (int64_t y = t; y < b; ++y)
        for (int64_t x = l; x < r;) {
            // A run ends at whichever comes first: the target tile's edge, the source tile's edge
            // or the clipped rectangle. With 56 pixels left in the target tile and 6 in the source
            // tile, n is 6.
            const int32_t n = int32_t(std::min<int64_t>({dst.runFrom(int32_t(x)), src.runFrom(int32_t(x + ox)), r - x}));
            uint8_t* d = dst.at(int32_t(x), int32_t(y));
            const uint8_t* s = src.at(int32_t(x + ox), int32_t(y + oy));
            for (int32_t k = 0; k < n; ++k)
                d[k] = table[d[k]][s[k]];
            x += n;
        }
}

// Builds an 8-bit mask with the layer's size and tile layout. Where the bitmap covers the
// rectangle, each pixel gets the blue component of its palette colour. The caller owns the
// returned layer.
QimLayer* qimCreateMaskFromLayer(QimLayer* layer, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                                 const BITMAPINFOHEADER* dib, int32_t dx, int32_t dy) {
    if (!layer || !dib)
        qimThrow(QERR_FAIL);
    // Only 1, 2, 4 and 8 bits are read; other bitmaps leave the mask empty.
    const uint32_t bits = dib->biBitCount;
    const bool readable = bits == 1 || bits == 2 || bits == 4 || bits == 8;
    const int32_t bw = readable ? dib->biWidth : 0, bh = readable ? dib->biHeight : 0;
    // The table holds "colours used" entries and the rows follow it.
    const uint32_t colours = readable ? std::min<uint32_t>(dib->biClrUsed, 1u << bits) : 0;
    std::vector<uint8_t> blue(256, 0);  // indices past the table read 0
    const auto* table = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const uint8_t*>(dib) + dib->biSize);
    for (uint32_t i = 0; i < colours; ++i)
        blue[i] = table[i].rgbBlue;
    // Skips the declared number of entries, not the capped one, because the rows begin after the
    // full table.
    const uint8_t* rows = reinterpret_cast<const uint8_t*>(table + dib->biClrUsed);
    // Rows are padded to 32 bits: 33 pixels of 1 bit give (33 + 31) / 32 * 4 = 8 bytes.
    const size_t stride = (size_t(bits) * size_t(bw) + 31) / 32 * 4;

    QimLayer* mask = qimCreateLayer();
    QimBlockInfo* made = nullptr;
    guarded(
        [&] {
            for (int32_t id : {QLP_RES_X, QLP_RES_Y, QLP_TILE_W, QLP_TILE_H, QLP_ORIGIN_X, QLP_ORIGIN_Y, QLP_WIDTH, QLP_HEIGHT})
                setLayerInt(mask, id, layerInt(layer, id));
            setLayerInt(mask, QLP_DEPTH, 8);
            const int32_t W = layerInt(layer, QLP_WIDTH), H = layerInt(layer, QLP_HEIGHT);
            // The pixels that lie in the rectangle, the layer and the bitmap at once. With x0 =
            // 100, dx = 10 and bw = 50, the bitmap spans x = 90 to 139, so the window starts at
            // 100 and ends before 140.
            const RECT window{std::max({x0, 0, x0 - dx}), std::max({y0, 0, y0 - dy}),
                              std::min({x1, W, x0 - dx + bw}), std::min({y1, H, y0 - dy + bh})};
            for (int32_t i = 0;; ++i) {
                QimBlockInfo* b = qimLockBlockByIndex(layer, i);
                if (!b)
                    break;
                // This guard only drops the lock on the source block and raises again; the outer
                // one then deletes the unattached block and the mask.
                guarded(
                    [&] {
                        const RECT& r = b->rect;
                        const int32_t w = r.right - r.left, h = r.bottom - r.top;
                        made = qimCreateBlock(int32_t(checkedSize(48 + uint64_t(std::max(w, 0)) * uint64_t(std::max(h, 0)))), 0);
                        made->rect = r;
                        made->depth = 8;
                        made->scaleNum = b->scaleNum;
                        made->scaleDen = b->scaleDen;
                        RECT o;
                        if (bw > 0 && bh > 0 && qimIntersectRect(&o, &r, &window)) {
                            auto* px = reinterpret_cast<uint8_t*>(made + 1);
                            for (int32_t y = o.top; y < o.bottom; ++y) {
                                // Bitmap rows are stored from the bottom up, so the top row of the
                                // picture is row bh - 1.
                                const int32_t row = bh - 1 - (y + dy - y0);
                                const uint8_t* line = rows + size_t(std::max(row, 0)) * stride;
                                for (int32_t x = o.left; x < o.right; ++x) {
                                    const size_t bit = size_t(x + dx - x0) * bits;
                                    // The leftmost pixel sits in the highest bits of a byte. At 4
                                    // bits, column 3 starts at bit 12: byte 1, shifted by 8 - 4 -
                                    // 4 = 0, which is the low half.
                                    const uint32_t v = (line[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                                    px[size_t(y - r.top) * size_t(w) + size_t(x - r.left)] = blue[v];
                                }
                            }
                        }
                        qimAttachBlock(made, mask);
                        // The mask layer now has the block, so the outer release step must not
                        // delete it as well.
                        made = nullptr;
                    },
                    [&] { qimUnlockBlock(b); });
                qimUnlockBlock(b);
            }
        },
        [&] {
            qimDeleteBlock(made);
            qimDeleteLayer(mask);
        });
    return mask;
}

}  // extern "C"
