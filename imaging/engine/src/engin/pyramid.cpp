// Reduced copies: each layer may carry a chain of half-size copies, made on
// first use, marked dirty when pixels change and refilled from the level above
// just before they are read.
#include "text_p.h"

#include <algorithm>
#include <cstring>

using namespace qim;

namespace {

// Keeps a chain of half-size layers under a top layer, linked downwards by reduced and upwards by
// parent. GetReducedCopy builds missing levels with dirty tiles, MarkLayerDirty spreads a changed
// rectangle down the chain, and RefreshReducedCopy copies properties down and then refills dirty
// tiles. The dirty rectangle in each block header joins these steps: marking grows it and a refill
// empties it. The mask is handled at the same level as its layer.
bool meets(const RECT& a, const RECT& b) {
    RECT i;
    return qimIntersectRect(&i, &a, &b) != 0;
}

bool isEmpty(const RECT& r) { return !(r.left < r.right && r.top < r.bottom); }

// Bytes per pixel of a layer's rows; depth 0 counts as 24.
uint32_t layerBpp(const QimLayer* l) { return bytesPerPixel(l->depth == 0 ? 24 : uint32_t(l->depth)); }

// Sizes come from the top layer shifted by level, which matches halving step by step: width 13 at
// level 2 gives 3, as 13, 6, 3 does. Tiles are created dirty, so no pixels are copied here.
QimLayer* makeCopy(QimLayer* top, QimLayer* parent, uint32_t level) {
    QimLayer* c = qimCreateLayer();
    parent->reduced = c;
    c->parent = parent;
    guarded(
        [&] {
            c->originX = top->originX >> level;
            c->originY = top->originY >> level;
            c->width = top->width >> level;
            c->height = top->height >> level;
            c->depth = parent->depth;
            c->aux2 = parent->aux2;
            c->aux3 = parent->aux3;
            c->opacity = parent->opacity;
            c->aux7 = parent->aux7;
            c->index = parent->index;
            c->resX = parent->resX;
            c->resY = parent->resY;
            if (parent->palette)
                c->palette = copyPalette(parent->palette);
            if (hasPixelBlock(parent))
                CreateTiles(c, top->depth == 0 ? 24 : uint32_t(top->depth), Dirty::Yes);
            // Text is shared by reference: the copy draws the same text record.
            for (QimBlockHeader* h = parent->firstBlock; h; h = h->next)
                if (recordOf(qimBlockPointer(h)))
                    qimAttachBlock(qimReferenceTextBlock(qimBlockPointer(h)), c);
        },
        [&] {
            parent->reduced = nullptr;
            c->parent = nullptr;
            qimDeleteLayer(c);
        });
    return c;
}

void markOne(QimLayer* layer, RECT r) {
    for (; layer; layer = layer->reduced) {
        for (QimBlockHeader* h = layer->firstBlock; h; h = h->next) {
            QimBlockInfo* b = qimBlockPointer(h);
            RECT part;
            if (b->kind == QBK_TEXT || !qimIntersectRect(&part, &b->rect, &r))
                continue;
            if (isEmpty(h->dirty))
                h->dirty = part;
            else
                qimUnionRect(&h->dirty, &h->dirty, &part);
        }
        QimLayer* c = layer->reduced;
        if (!c)
            break;
        // Left and top round down, right and bottom round up, so a half-covered pixel is included:
        // 5 to 9 becomes 2 to 5. The sum is done in 64 bits because adding 1 to the largest right
        // edge would overflow.
        RECT h{r.left >> 1, r.top >> 1, int32_t((int64_t(r.right) + 1) >> 1), int32_t((int64_t(r.bottom) + 1) >> 1)};
        h.left = std::max(h.left, 0);
        h.top = std::max(h.top, 0);
        h.right = std::min(h.right, c->width);
        h.bottom = std::min(h.bottom, c->height);
        // Rounding up can pass the copy's edge: width 5 gives 3 where the copy has 2. Holding left
        // to the clamped right makes a rectangle outside the copy empty rather than inverted.
        h.left = std::min(h.left, h.right);
        h.top = std::min(h.top, h.bottom);
        r = h;
    }
}

// Recurses to the top first, so a change there reaches this level through the parents in one call.
void syncProperties(QimLayer* l) {
    QimLayer* p = l->parent;
    if (!p)
        return;
    syncProperties(p);
    l->aux2 = p->aux2;
    l->aux3 = p->aux3;
    l->version = p->version;
    l->opacity = p->opacity;
    l->aux7 = p->aux7;
    l->index = p->index;
    l->depth = p->depth;
    l->resX = p->resX;
    l->resY = p->resY;
    l->originX = p->originX >> 1;
    l->originY = p->originY >> 1;
    l->width = p->width >> 1;
    l->height = p->height >> 1;
}

void pullDirtyTiles(QimLayer* layer, const RECT* r);

// Copies the parent's pixels of S into buf (rows of w x bpp bytes), a band of
// tiles at a time, each tile found at the next pixel not yet copied.
void gather(QimLayer* p, const RECT& S, uint8_t* buf, uint32_t bpp) {
    const size_t row = size_t(S.right - S.left) * bpp;
    for (int32_t y = S.top; y < S.bottom;) {
        // The band ends at its shortest tile: with tiles ending at 64 and 128 the next pass starts
        // at 64, so whatever lies under the shorter one is not skipped.
        int32_t bandBottom = S.bottom;
        for (int32_t x = S.left; x < S.right;) {
            QimBlockInfo* t = qimLockBlockByPos(p, x, y, 0);
            guarded(
                [&] {
                    checkPixelRows(t, bpp);
                    const RECT& tr = t->rect;
                    const int32_t x1 = std::min(tr.right, S.right), y1 = std::min(tr.bottom, S.bottom);
                    const size_t tileRow = size_t(tr.right - tr.left) * bpp;
                    const size_t n = size_t(x1 - x) * bpp;
                    for (int32_t yy = y; yy < y1; ++yy)
                        std::memcpy(buf + size_t(yy - S.top) * row + size_t(x - S.left) * bpp,
                                    qimBlockPixels(t) + size_t(yy - tr.top) * tileRow + size_t(x - tr.left) * bpp, n);
                    bandBottom = std::min(bandBottom, y1);
                    x = x1;
                },
                [&] { qimUnlockBlock(t); });
            qimUnlockBlock(t);
        }
        y = bandBottom;
    }
}

// D lies in the block's layer; S is the same area in the parent, doubled and clamped. The parent
// is brought up to date for S before it is read, which can recurse up to the top layer.
void refillFromParent(QimLayer* p, QimBlockInfo* b, const RECT& D, uint32_t bpp) {
    RECT S{2 * D.left, 2 * D.top, 2 * D.right, 2 * D.bottom};
    S.left = std::max(S.left, 0);
    S.top = std::max(S.top, 0);
    S.right = std::min(S.right, p->width);
    S.bottom = std::min(S.bottom, p->height);
    S.left = std::min(S.left, S.right);
    S.top = std::min(S.top, S.bottom);
    if (isEmpty(S))
        return;
    pullDirtyTiles(p, &S);

    const int32_t w = S.right - S.left, h = S.bottom - S.top;
    auto* buf = static_cast<uint8_t*>(qimMemAlloc(checkedSize(uint64_t(w) * uint64_t(h) * bpp)));
    guarded(
        [&] {
            gather(p, S, buf, bpp);
            checkPixelRows(b, bpp);
            const size_t bufRow = size_t(w) * bpp;
            const size_t blkRow = size_t(b->rect.right - b->rect.left) * bpp;
            for (int32_t y = D.top; y < D.bottom; ++y) {
                // Every second parent row and column is taken, without averaging: D from 3 to 5
                // reads 6 to 10 and keeps pixels 6 and 8. The minimum holds the index inside the
                // buffer where S was clamped.
                const int32_t sy = std::min(2 * (y - D.top), h - 1);
                uint8_t* dst = qimBlockPixels(b) + size_t(y - b->rect.top) * blkRow + size_t(D.left - b->rect.left) * bpp;
                const uint8_t* src = buf + size_t(sy) * bufRow;
                for (int32_t x = D.left; x < D.right; ++x, dst += bpp) {
                    const int32_t sx = std::min(2 * (x - D.left), w - 1);
                    std::memcpy(dst, src + size_t(sx) * bpp, bpp);
                }
            }
        },
        [&] { qimMemFree(buf); });
    qimMemFree(buf);
}

void pullDirtyTiles(QimLayer* layer, const RECT* r) {
    QimLayer* p = layer->parent;
    if (!p) {
        qimFlushOriginalLayer(layer, r);
        return;
    }
    // No tile meets an empty rectangle: the walk over every block is skipped.
    if (!hasPixelBlock(layer) || (r && isEmpty(*r)))
        return;
    const uint32_t bpp = layerBpp(layer);
    for (QimBlockHeader* h = layer->firstBlock; h; h = h->next) {
        QimBlockInfo* b = qimBlockPointer(h);
        if (b->kind == QBK_TEXT || isEmpty(h->dirty) || (r && !meets(h->dirty, *r)))
            continue;
        // The whole dirty area is refilled even when r meets just part of it, so it can be cleared
        // completely. Clearing comes last, so a failed refill leaves the tile dirty.
        const RECT D = h->dirty;
        refillFromParent(p, b, D, bpp);
        h->dirty = RECT{0, 0, 0, 0};
    }
}

}  // namespace

namespace qim {

// The new block is sized by the clamped count, 4 bytes plus 4 per entry, so 16 entries take 68.
QimPalette* copyPalette(const QimPalette* pal) {
    const int32_t count = std::clamp(pal->count, 0, QIM_MAX_PALETTE);
    uint32_t bytes = 4 + 4 * uint32_t(count);
    const uint32_t have = qimMemSize(const_cast<QimPalette*>(pal));
    if (have && have < bytes)
        bytes = have;
    auto* c = static_cast<QimPalette*>(qimMemAlloc(4 + 4 * uint32_t(count)));
    std::memcpy(c, pal, bytes);
    c->count = count;
    return c;
}

void deleteReducedChain(QimLayer* layer) {
    QimLayer* c = layer->reduced;
    layer->reduced = nullptr;
    if (c) {
        c->parent = nullptr;
        qimDeleteLayer(c);
    }
}

QimLayer* GetReducedCopy(QimLayer* layer, uint32_t level) {
    if (!layer)
        return nullptr;
    if (level == 0)
        return layer;
    // The mask's chain is built to the same depth, so that FindMaskAtLevel can step down it in
    // parallel.
    if (layer->mask)
        GetReducedCopy(layer->mask, level);
    QimLayer* p = layer;
    for (uint32_t i = 1; i <= level; ++i) {
        if (!p->reduced)
            makeCopy(layer, p, i);
        p = p->reduced;
    }
    return p;
}

// Counts the steps up to the top layer, then takes as many down the mask's chain: a copy at level
// 2 gets mask->reduced->reduced, or null if that chain is shorter.
QimLayer* FindMaskAtLevel(QimLayer* layer) {
    uint32_t k = 0;
    QimLayer* f = layer;
    while (f->parent) {
        f = f->parent;
        ++k;
    }
    QimLayer* m = f->mask;
    for (; m && k > 0; --k)
        m = m->reduced;
    return m;
}

void MarkLayerDirty(QimLayer* layer, const RECT* rect) {
    if (!layer)
        return;
    const RECT r = rect ? *rect : RECT{0, 0, layer->width, layer->height};
    markOne(layer, r);
    if (QimLayer* m = FindMaskAtLevel(layer))
        markOne(m, r);
}

void RefreshReducedCopy(QimLayer* layer, const RECT* rect) {
    if (!layer)
        return;
    for (QimLayer* l : {layer, FindMaskAtLevel(layer)}) {
        if (!l)
            continue;
        // Properties come first because the refill clamps to layer widths and heights and takes
        // bytes per pixel from depth.
        syncProperties(l);
        pullDirtyTiles(l, rect);
    }
}

}  // namespace qim

extern "C" void qimFlushOriginalLayer(QimLayer*, const RECT*) {}
