// Layer copies: properties only, or properties, blocks and mask.
#include "grid_p.h"

#include <cstring>

using namespace qim;

namespace {

void copyInt(QimLayer* src, QimLayer* dst, int32_t id) { setLayerInt(dst, id, layerInt(src, id)); }

// Takes index 0 again and again, since each deletion brings the next block to the front. The lock
// is released before the delete. qimCopyLayerData uses this both to empty the target and to clear
// a half-made copy.
void deleteBlocks(QimLayer* l) {
    while (QimBlockInfo* b = qimLockBlockByIndex(l, 0)) {
        qimUnlockBlock(b);
        qimDeleteBlock(b);
    }
}

QimPalette* paletteOf(QimLayer* l) {
    QimPalette* p = nullptr;
    qimGetLayerProperty(l, QLP_PALETTE, &p, sizeof p);
    return p;
}

void setPalette(QimLayer* l, QimPalette* p) { qimSetLayerProperty(l, QLP_PALETTE, &p, sizeof p); }

}  // namespace

extern "C" {

// Leaves the target's width, height, blocks and mask alone. A source without a name leaves the
// target's name as it was, whereas a source without a palette leaves the target with none.
void qimCopyLayerP(QimLayer* src, QimLayer* dst) {
    if (!src || !dst)
        qimThrow(QERR_FAIL);
    // The call with a null buffer only asks for the size, which then sizes the buffer for the
    // second call.
    const int32_t nameSize = qimGetLayerProperty(src, QLP_NAME, nullptr, 0);
    if (nameSize > 0) {
        std::vector<char> name(static_cast<size_t>(nameSize));
        qimGetLayerProperty(src, QLP_NAME, name.data(), nameSize);
        qimSetLayerProperty(dst, QLP_NAME, name.data(), nameSize);
    }
    for (int32_t id : {QLP_AUX2, QLP_AUX3, QLP_VERSION, QLP_OPACITY})
        copyInt(src, dst, id);
    if (QimPalette* old = paletteOf(dst)) {
        qimMemFree(old);
        setPalette(dst, nullptr);
    }
    // The palette is duplicated at its full allocated size, so each layer has its own and freeing
    // one does not touch the other.
    if (QimPalette* p = paletteOf(src)) {
        const uint32_t size = qimMemSize(p);
        auto* copy = static_cast<QimPalette*>(qimMemAlloc(size));
        std::memcpy(copy, p, size);
        setPalette(dst, copy);
    }
    for (int32_t id : {QLP_AUX7, QLP_AUX8, QLP_RES_X, QLP_RES_Y, QLP_ORIGIN_X, QLP_ORIGIN_Y, QLP_TILE_W, QLP_TILE_H,
                       QLP_DEPTH, QLP_VERSION})
        copyInt(src, dst, id);
}

// Replaces the target's blocks with copies in the source's order, then copies the mask layer by
// calling itself on it. On failure the target loses its blocks but keeps the properties already
// copied.
void qimCopyLayerData(QimLayer* src, QimLayer* dst) {
    qimCopyLayerP(src, dst);
    for (int32_t id : {QLP_HEIGHT, QLP_WIDTH, QLP_TILE_W, QLP_TILE_H, QLP_DEPTH})
        copyInt(src, dst, id);
    deleteBlocks(dst);
    // Both pointers are declared outside the body so that the release step can see which block was
    // in hand when it failed.
    QimBlockInfo* made = nullptr;
    QimBlockInfo* from = nullptr;
    guarded(
        [&] {
            for (int32_t i = 0;; ++i) {
                from = qimLockBlockByIndex(src, i);
                if (!from)
                    break;
                if (from->kind == QBK_PIXELS) {
                    const int32_t size = qimGetBlockSize(from);
                    made = qimCreateBlock(size, 0);
                    std::memcpy(made, from, size_t(size));
                } else if (from->kind == QBK_TEXT) {
                    made = qimTextBlkDuplicate(from);
                }
                if (made)
                    qimAttachBlock(made, dst);
                // Once attached, the block belongs to the target. Clearing the pointer keeps the
                // release step from deleting it a second time, and keeps the next round from
                // attaching it again if that block is of another kind.
                made = nullptr;
                qimUnlockBlock(from);
                from = nullptr;
            }
            QimLayer* mask = nullptr;
            qimGetLayerProperty(src, QLP_MASK, &mask, sizeof mask);
            if (mask) {
                QimLayer* copy = qimCreateLayer();
                // The inner guard deletes the mask copy if filling it fails, because the target
                // does not refer to it yet.
                guarded([&] { qimCopyLayerData(mask, copy); }, [&] { qimDeleteLayer(copy); });
                qimSetLayerProperty(dst, QLP_MASK, &copy, sizeof copy);
            }
        },
        [&] {
            qimDeleteBlock(made);
            qimUnlockBlock(from);
            deleteBlocks(dst);
        });
}

}  // extern "C"
