#include "Helpers_p.h"

#include <cstring>
#include <initializer_list>

namespace qimexif::hlp {

namespace {

int32_t sendIo(QimView* view, uint32_t msg, QimIORecord* record) {
    if (!view)
        return 0;
    uintptr_t user = 0;
    QimViewProc proc = qimGetViewProc(view, &user);
    return proc ? proc(view, msg, record, user) : 0;
}

uint32_t tileBytes(uint32_t bpp) { return bpp <= 8 ? 1 : bpp / 8; }

}  // namespace

void createTiledBlocks(QimLayer* layer, uint32_t bpp, int32_t width, int32_t height, uint32_t tileW, uint32_t tileH) {
    const int32_t tw = int32_t(tileW), th = int32_t(tileH);
    if (tw <= 0 || th <= 0 || width <= 0 || height <= 0)
        return;
    const uint32_t bytes = tileBytes(bpp);
    for (int32_t y = 0; y < height; y += th) {
        const int32_t h = y + th < height ? th : height - y;
        for (int32_t x = 0; x < width; x += tw) {
            const int32_t w = x + tw < width ? tw : width - x;
            QimBlockInfo* b = qimCreateBlock(int32_t(48 + uint64_t(w) * h * bytes), 0);
            b->kind = QBK_PIXELS;
            b->rect = {x, y, x + w, y + h};
            b->depth = bpp;
            qimAttachBlock(b, layer);
        }
    }
}

void showPercentage(QimView* view, int32_t percent) {
    QimIORecord r{percent, QIO_PERCENT, nullptr, 0, 0, 0, 0};
    sendIo(view, QVM_IO, &r);
}

int getAbortFlag(QimView* view) { return sendIo(view, QVM_ABORT, nullptr); }

void ioPrepareView(QimView* view) {
    QimIORecord r{0, QIO_PREPARE, nullptr, 0, 0, 0, 0};
    sendIo(view, QVM_IO, &r);
}

void drawLayerToView(QimLayer* layer, QimView* view, int32_t left, int32_t top, int32_t right, int32_t bottom,
                     int32_t percent) {
    QimIORecord r{percent, QIO_ROWS, layer, left, top, right, bottom};
    sendIo(view, QVM_IO, &r);
}

QimPalette* newPalette(int32_t count) {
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
    const uint64_t rowBytes = depth <= 8 ? uint64_t(width) : uint64_t(width) * depth / 8;
    const uint64_t size = 48 + uint64_t(paddedRow(rowBytes)) * height;
    if (width <= 0 || height <= 0 || size > QIM_MAX_ALLOC_BYTES)
        return nullptr;
    QimBlockInfo* b = qimCreateBlock(int32_t(size), 0);
    std::memset(b, 0, size_t(size));
    b->kind = QBK_PIXELS;
    b->rect = {0, 0, width, height};
    b->depth = depth;
    return b;
}

QimBlockInfo* thumbToTrueColor(QimBlockInfo* block, const QimPalette* palette) {
    const int32_t w = block->rect.right - block->rect.left, h = block->rect.bottom - block->rect.top;
    const uint32_t depth = block->depth;
    if (!(depth <= 8 || depth == 48))
        return nullptr;
    QimBlockInfo* out = nullptr;
    try {
        out = newThumbnailBlock(w, h, 24);
    } catch (const lh::win32::StructuredException&) {
        return nullptr;
    }
    if (!out)
        return nullptr;
    out->rect = block->rect;
    out->scaleNum = block->scaleNum;
    out->scaleDen = block->scaleDen;
    const uint32_t srcStride = paddedRow(depth <= 8 ? uint64_t(w) : (uint64_t(w) * depth + 7) / 8);
    const uint32_t dstStride = paddedRow(uint64_t(w) * 3);
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* s = qimBlockPixels(block) + uint64_t(y) * srcStride;
        uint8_t* d = qimBlockPixels(out) + uint64_t(y) * dstStride;
        for (int32_t x = 0; x < w; ++x, d += 3) {
            if (depth == 48) {
                d[0] = s[6 * x];
                d[1] = s[6 * x + 2];
                d[2] = s[6 * x + 4];
            } else if (palette) {
                const RGBQUAD c = s[x] < palette->count ? palette->entries[s[x]] : RGBQUAD{0, 0, 0, 0};
                d[0] = c.rgbBlue;
                d[1] = c.rgbGreen;
                d[2] = c.rgbRed;
            } else {
                d[0] = d[1] = d[2] = s[x];
            }
        }
    }
    return out;
}

void layerToGrayScale(QimLayer* layer) {
    QimPalette* pal = layer->palette;
    if (!pal)
        return;
    QimPalette* ramp = newGreyRamp();
    for (int32_t i = 0;; ++i) {
        QimBlockInfo* b = qimLockBlockByIndex(layer, i);
        if (!b)
            break;
        if (b->kind == QBK_PIXELS) {
            const uint64_t n = uint64_t(b->rect.right - b->rect.left) * (b->rect.bottom - b->rect.top);
            uint8_t* p = qimBlockPixels(b);
            for (uint64_t k = 0; k < n; ++k)
                p[k] = p[k] < pal->count ? pal->entries[p[k]].rgbRed : 0;
            b->depth = 8;
        }
        qimUnlockBlock(b);
    }
    qimMemFree(pal);
    layer->palette = ramp;
    layer->depth = 8;
}

void layerToTrueColor(QimLayer* src, QimLayer* dst) {
    const QimPalette* pal = src->palette;
    for (int32_t id : {QLP_WIDTH, QLP_HEIGHT, QLP_TILE_W, QLP_TILE_H, QLP_OPACITY, QLP_RES_X, QLP_RES_Y,
                       QLP_ORIGIN_X, QLP_ORIGIN_Y})
        setLayerInt(dst, id, getLayerInt(src, id));
    setLayerInt(dst, QLP_DEPTH, 24);
    for (int32_t i = 0;; ++i) {
        QimBlockInfo* b = qimLockBlockByIndex(src, i);
        if (!b)
            break;
        const int32_t w = b->rect.right - b->rect.left, h = b->rect.bottom - b->rect.top;
        QimBlockInfo* c = nullptr;
        try {
            c = qimCreateBlock(int32_t(48 + uint64_t(w) * h * 3), 0);
        } catch (...) {
            qimUnlockBlock(b);
            throw;
        }
        std::memcpy(c, b, 48);
        c->depth = 24;
        const uint8_t* s = qimBlockPixels(b);
        uint8_t* d = qimBlockPixels(c);
        for (uint64_t k = 0, n = uint64_t(w) * h; k < n; ++k, d += 3) {
            const RGBQUAD e = pal && s[k] < pal->count ? pal->entries[s[k]] : RGBQUAD{0, 0, 0, 0};
            d[0] = e.rgbBlue;
            d[1] = e.rgbGreen;
            d[2] = e.rgbRed;
        }
        qimUnlockBlock(b);
        qimAttachBlock(c, dst);
    }
}

int32_t getLayerInt(QimLayer* layer, int32_t id) {
    int32_t v = 0;
    qimGetLayerProperty(layer, id, &v, 4);
    return v;
}

void setLayerInt(QimLayer* layer, int32_t id, int32_t v) { qimSetLayerProperty(layer, id, &v, 4); }

int32_t getPictureInt(QimPicture* picture, int32_t id, int32_t fallback) {
    int32_t v = 0;
    return qimGetPictureProperty(picture, id, &v, 4) == 4 ? v : fallback;
}

void setPictureInt(QimPicture* picture, int32_t id, int32_t v) { qimSetPictureProperty(picture, id, &v, 4); }

}  // namespace qimexif::hlp
