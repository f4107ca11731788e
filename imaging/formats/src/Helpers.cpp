/*
 * Wraps engine and helper-library calls that create tiles, palettes and thumbnail blocks, convert
 * or draw layers and report progress. Many functions only forward their arguments; the others work
 * out allocation sizes, move 4-byte integer properties or turn a caught engine exception into a
 * null result. No state is kept between calls.
 */
#include "Helpers_p.h"

#include <cstring>
#include <initializer_list>

namespace qimexif::hlp {

void createTiledBlocks(QimLayer* layer, uint32_t bpp, int32_t width, int32_t height, uint32_t tileW, uint32_t tileH) {
    qhpCreateTiledBlocks(layer, bpp, width, height, tileW, tileH);
}

void showPercentage(QimView* view, int32_t percent) { qimShowPercentage(view, percent); }

int getAbortFlag(QimView* view) { return qimGetAbortFlag(view); }

void ioPrepareView(QimView* view) { qimIOPrepareView(view); }

// The view's origin and zoom are accepted by the helper and not passed on.
void drawLayerToView(QimLayer* layer, QimView* view, int32_t left, int32_t top, int32_t right, int32_t bottom,
                     int32_t percent) {
    qimDrawLayerToView(layer, view, left, top, right, bottom, percent, 0, 0, 1, 1);
}

QimPalette* newPalette(int32_t count) {
    // A 4-byte count is followed by 4 bytes per entry, 1028 bytes for 256 entries. Only the count
    // is set here; the caller fills the entries.
    auto* p = static_cast<QimPalette*>(qimMemAlloc(uint32_t(4 + 4 * count)));
    p->count = count;
    return p;
}

QimPalette* newGreyRamp() {
    QimPalette* p = newPalette(256);
    for (int i = 0; i < 256; ++i)
        p->entries[i] = {uint8_t(i), uint8_t(i), uint8_t(i), 0};
    return p;
}

QimBlockInfo* newThumbnailBlock(int32_t width, int32_t height, uint32_t depth) {
    // Depths up to 8 take a whole byte per pixel. A 5 x 4 block at 24 bits has rows of 15 bytes
    // padded to 16, so 48 + 16 * 4 = 112 bytes in all.
    const uint64_t rowBytes = depth <= 8 ? uint64_t(width) : uint64_t(width) * depth / 8;
    const uint64_t size = 48 + uint64_t(paddedRow(rowBytes)) * height;
    if (width <= 0 || height <= 0 || size > QIM_MAX_ALLOC_BYTES)
        return nullptr;
    QimBlockInfo* b = qimCreateBlock(int32_t(size), 0);
    // Clearing comes before the fields are set, or it would wipe them.
    std::memset(b, 0, size_t(size));
    b->kind = QBK_PIXELS;
    b->rect = {0, 0, width, height};
    b->depth = depth;
    return b;
}

QimBlockInfo* thumbToTrueColor(QimBlockInfo* block, const QimPalette* palette) {
    try {
        return qimThumbToTrueColor(block, palette);
    } catch (const lh::win32::StructuredException&) {
        return nullptr;
    }
}

void layerToGrayScale(QimLayer* layer) { qimLayerToGrayScale(layer); }

void layerToTrueColor(QimLayer* src, QimLayer* dst) { qimLayerToTrueColor(src, dst); }

int32_t getLayerInt(QimLayer* layer, int32_t id) {
    int32_t v = 0;
    qimGetLayerProperty(layer, id, &v, 4);
    return v;
}

void setLayerInt(QimLayer* layer, int32_t id, int32_t v) { qimSetLayerProperty(layer, id, &v, 4); }

int32_t getPictureInt(QimPicture* picture, int32_t id, int32_t fallback) {
    int32_t v = 0;
    // Only a property of exactly 4 bytes counts; any other result gives the fallback.
    return qimGetPictureProperty(picture, id, &v, 4) == 4 ? v : fallback;
}

void setPictureInt(QimPicture* picture, int32_t id, int32_t v) { qimSetPictureProperty(picture, id, &v, 4); }

}  // namespace qimexif::hlp
