// Conversions to 24 bits and to grey.
#include "grid_p.h"

#include <cstring>

using namespace qim;

namespace {

// Turns indexed or 48-bit pixels into 24-bit blue-green-red rows, and reduces pictures to grey.
// Both true-colour converters send their rows through rowToTrueColor: one for a single block with
// rows padded to 4 bytes, the other for a layer whose rows are tightly packed. The grey converters
// rewrite pixels in place instead, by palette lookup or by a weighted sum. The layer loops walk
// the blocks by index until the lock answers null, and unlock each block before taking the next.
RGBQUAD entry(const QimPalette* pal, uint8_t i) {
    // The clamp comes before the cast because a count of -1 would turn into a huge unsigned limit.
    // An index past the end reads as black: with 16 entries, index 200 gives 0, 0, 0.
    if (!pal || i >= uint32_t(std::clamp(pal->count, 0, QIM_MAX_PALETTE)))
        return RGBQUAD{0, 0, 0, 0};
    return (&pal->entries[0])[i];
}

// One row to 24 bits: indices through the palette (grey without one), or the
// first byte of each 16-bit sample of a 48-bit row; other depths write nothing.
void rowToTrueColor(uint8_t* dst, const uint8_t* src, int32_t width, uint32_t depth, const QimPalette* pal) {
    // Depths below 8 also use one whole byte per pixel here, so a row holds width indices and not
    // packed bits.
    if (depth <= 8) {
        for (int32_t x = 0; x < width; ++x, dst += 3) {
            if (pal) {
                RGBQUAD q = entry(pal, src[x]);
                dst[0] = q.rgbBlue, dst[1] = q.rgbGreen, dst[2] = q.rgbRed;
            } else {
                dst[0] = dst[1] = dst[2] = src[x];
            }
        }
    } else if (depth == 48) {
        for (int32_t x = 0; x < width; ++x, dst += 3, src += 6)
            dst[0] = src[0], dst[1] = src[2], dst[2] = src[4];
    }
}

QimPalette* takePalette(QimLayer* l) {
    QimPalette* p = nullptr;
    qimGetLayerProperty(l, QLP_PALETTE, &p, sizeof p);
    return p;
}

void deleteBlocks(QimLayer* l) {
    // Index 0 is asked for again after each deletion, so the loop ends when no block is left; the
    // lock is given up before the delete.
    while (QimBlockInfo* b = qimLockBlockByIndex(l, 0)) {
        qimUnlockBlock(b);
        qimDeleteBlock(b);
    }
}

}  // namespace

extern "C" {

// The source stays unchanged and the caller receives a new block. Null comes back for a missing or
// empty block, an oversized result or a failed allocation; a block too small for its own rows
// raises instead.
QimBlockInfo* qimThumbToTrueColor(QimBlockInfo* block, const QimPalette* palette) {
    if (!block)
        return nullptr;
    const int32_t w = block->rect.right - block->rect.left, h = block->rect.bottom - block->rect.top;
    if (w <= 0 || h <= 0)
        return nullptr;
    const uint32_t depth = block->depth;
    // Width 5 at depth 8 takes 5 bytes, padded to 8; at depth 48 it takes 30, padded to 32.
    const uint64_t srcRow = ((depth <= 8 ? uint64_t(w) : (uint64_t(w) * depth + 7) / 8) + 3) & ~uint64_t(3);
    if (sizeof(QimBlockInfo) + srcRow * uint64_t(h) > uint64_t(qimGetBlockSize(block)))
        qimThrow(QERR_FAIL);
    const uint64_t dstRow = (3 * uint64_t(w) + 3) & ~uint64_t(3);
    const uint64_t size = sizeof(QimBlockInfo) + dstRow * uint64_t(h);
    // Checked in 64 bits, before the size is narrowed to int32_t for the allocation.
    if (size > QIM_MAX_ALLOC_BYTES)
        return nullptr;
    QimBlockInfo* out = nullptr;
    try {
        out = qimCreateBlock(int32_t(size), 0);
    } catch (const lh::win32::StructuredException&) {
        return nullptr;
    }
    // The header copy brings the rectangle along, but also the old depth, which must then be
    // replaced to match the new pixels.
    std::memcpy(out, block, sizeof(QimBlockInfo));
    out->depth = 24;
    const auto* src = reinterpret_cast<const uint8_t*>(block + 1);
    auto* dst = reinterpret_cast<uint8_t*>(out + 1);
    for (int32_t y = 0; y < h; ++y)
        rowToTrueColor(dst + size_t(y) * dstRow, src + size_t(y) * srcRow, w, depth, palette);
    return out;
}

void qimLayerToTrueColor(QimLayer* src, QimLayer* dst) {
    if (!src || !dst)
        qimThrow(QERR_FAIL);
    QimPalette* pal = takePalette(src);
    QimPalette* none = nullptr;
    // src carries no palette while qimCopyLayerP runs. The pointer stays in pal, both for
    // converting pixels and for restore, which must run on success and on failure alike.
    qimSetLayerProperty(src, QLP_PALETTE, &none, sizeof none);
    auto restore = [&] { qimSetLayerProperty(src, QLP_PALETTE, &pal, sizeof pal); };
    // Holds a block that dst does not own yet, so that the cleanup can delete it.
    QimBlockInfo* made = nullptr;
    guarded(
        [&] {
            qimCopyLayerP(src, dst);
            for (int32_t id : {QLP_HEIGHT, QLP_WIDTH, QLP_TILE_W, QLP_TILE_H})
                setLayerInt(dst, id, layerInt(src, id));
            setLayerInt(dst, QLP_DEPTH, 24);
            restore();
            // Clears whatever blocks the copy left in dst, so that only converted ones end up
            // there.
            deleteBlocks(dst);
            for (int32_t i = 0;; ++i) {
                QimBlockInfo* b = qimLockBlockByIndex(src, i);
                if (!b)
                    break;
                guarded(
                    [&] {
                        if (b->kind == QBK_PIXELS) {
                            const int32_t w = b->rect.right - b->rect.left, h = b->rect.bottom - b->rect.top;
                            checkRows(b, bytesPer(b->depth));
                            // Negative sides count as 0, since their unsigned form would be
                            // enormous. Rows have no padding: a 256 by 256 tile needs 48 + 196608
                            // = 196656 bytes.
                            made = qimCreateBlock(int32_t(checkedSize(48 + 3 * uint64_t(std::max(w, 0)) * uint64_t(std::max(h, 0)))), 0);
                            std::memcpy(made, b, sizeof(QimBlockInfo));
                            made->depth = 24;
                            const size_t srcRow = size_t(w) * bytesPer(b->depth);
                            for (int32_t y = 0; y < h; ++y)
                                rowToTrueColor(reinterpret_cast<uint8_t*>(made + 1) + size_t(y) * size_t(w) * 3,
                                               reinterpret_cast<uint8_t*>(b + 1) + size_t(y) * srcRow, w, b->depth, pal);
                        } else if (b->kind == QBK_TEXT) {
                            made = qimTextBlkDuplicate(b);
                        }
                        // Blocks of other kinds leave made null and are not carried over.
                        if (made)
                            qimAttachBlock(made, dst);
                        // Once attached, the block is deleted through dst; keeping the pointer
                        // would make the cleanup delete it twice.
                        made = nullptr;
                    },
                    [&] { qimUnlockBlock(b); });
                qimUnlockBlock(b);
            }
        },
        [&] {
            restore();
            qimDeleteBlock(made);
            deleteBlocks(dst);
        });
}

void qimLayerToGrayScale(QimLayer* layer) {
    if (!layer)
        return;
    QimPalette* pal = takePalette(layer);
    if (!pal)
        return;
    // Allocated before any pixel changes, so a failure here leaves the layer as it was. The 1028
    // bytes hold the count and 256 entries of 4 bytes.
    auto* ramp = static_cast<QimPalette*>(qimMemAlloc(4 + 4 * 256));
    ramp->count = 256;
    for (int i = 0; i < 256; ++i)
        (&ramp->entries[0])[i] = RGBQUAD{uint8_t(i), uint8_t(i), uint8_t(i), 0};
    guarded(
        [&] {
            for (int32_t i = 0;; ++i) {
                QimBlockInfo* b = qimLockBlockByIndex(layer, i);
                if (!b)
                    break;
                if (b->kind == QBK_PIXELS) {
                    guarded([&] { checkRows(b, 1); }, [&] { qimUnlockBlock(b); });
                    auto* p = reinterpret_cast<uint8_t*>(b + 1);
                    const size_t n = size_t(b->rect.right - b->rect.left) * size_t(b->rect.bottom - b->rect.top);
                    // Each index becomes the red value of its palette entry, and an index outside
                    // the palette becomes 0. With the ramp installed, the stored value is then the
                    // grey level itself.
                    for (size_t k = 0; k < n; ++k)
                        p[k] = entry(pal, p[k]).rgbRed;
                    b->depth = 8;
                }
                qimUnlockBlock(b);
            }
        },
        [&] { qimMemFree(ramp); });
    // The loop reads the old palette to the end, so it is released only now; the ramp then passes
    // to the layer.
    qimMemFree(pal);
    qimSetLayerProperty(layer, QLP_PALETTE, &ramp, sizeof ramp);
    setLayerInt(layer, QLP_DEPTH, 8);
}

void qimLayerTrClrToGray24(QimLayer* layer) {
    if (!layer || layerInt(layer, QLP_DEPTH) != 24)
        return;
    for (int32_t i = 0;; ++i) {
        QimBlockInfo* b = qimLockBlockByIndex(layer, i);
        if (!b)
            break;
        if (b->kind == QBK_PIXELS) {
            guarded([&] { checkRows(b, 3); }, [&] { qimUnlockBlock(b); });
            auto* p = reinterpret_cast<uint8_t*>(b + 1);
            const size_t n = size_t(b->rect.right - b->rect.left) * size_t(b->rect.bottom - b->rect.top);
            // The weights for blue, green and red add up to 255, so white stays 255, and pure red
            // gives 76 * 255 / 255 = 76. The sum is complete before any of the three bytes is
            // overwritten.
            for (size_t k = 0; k < n; ++k, p += 3)
                p[0] = p[1] = p[2] = uint8_t((29 * p[0] + 150 * p[1] + 76 * p[2]) / 255);
        }
        qimUnlockBlock(b);
    }
}

}  // extern "C"
