// The merge exports, the view's off-screen block and the three-layer cache.
#include "compose_p.h"

#include <cstring>

using namespace qim;

// The parts have different owners. activeCopy is only a record and its blocks belong to the
// picture's layer; below is a complete layer of its own; aboveCount tells which of the two above
// is.
struct QimThreeLayerState {
    QimLayer* above;     // merged layers above the active one, or a shared record of layer 1
    int32_t aboveCount;  // active index - 1 when above was made; 1: above is a shared record
    QimLayer* activeCopy;
    QimLayer* below;
};

namespace {

// The view fields the merge exports replace for the duration of a call.
struct SavedView {
    QimView* v;
    int32_t ox, oy, w, h, n, d;
    QRGN invalid;
    explicit SavedView(QimView* view)
        : v(view), ox(view->originX), oy(view->originY), w(view->width), h(view->height), n(view->zoomNum),
          d(view->zoomDen), invalid(view->invalid) {}
    // Turns the view into a 1:1 window onto r with everything in it invalid, so that a composition
    // draws the whole of it.
    void set(const RECT& r) {
        v->originX = r.left;
        v->originY = r.top;
        v->width = r.right - r.left;
        v->height = r.bottom - r.top;
        v->zoomNum = v->zoomDen = 1;
        // Cleared before the new region is made: if that throws, restore() must not find the saved
        // region here and delete it.
        v->invalid = nullptr;
        v->invalid = qimRegionCreateRect(0, 0, v->width, v->height);
    }
    // Deletes the temporary region and puts the saved one back. It may run only once for each
    // set(), as a second run would delete the view's own region.
    void restore() {
        qimRegionDelete(&v->invalid);
        v->originX = ox;
        v->originY = oy;
        v->width = w;
        v->height = h;
        v->zoomNum = n;
        v->zoomDen = d;
        v->invalid = invalid;
    }
};

void composeMerged(QimBlockInfo* B, QimBlockInfo* T, uint32_t co, uint32_t cg, QimView* V, const RECT& R) {
    // The view's origin already sits at R's corner, so the block is addressed from (0, 0). For R =
    // (128, 0, 256, 128) the origin is (128, 0) and local is (0, 0, 128, 128).
    RECT local{0, 0, R.right - R.left, R.bottom - R.top};
    ComposeRect(B, T, co, cg, V, &local);
}

int32_t visibilityOf(QimView* v, int32_t i) { return qimGetLayerVisibility(v, i); }

// Hides indices from..to of the view for the duration of a merge and puts
// their flags back afterwards, also when an exception passes.
template <class Body>
void withHidden(QimView* V, int32_t from, int32_t to, Body body) {
    // All flags are read before the first one is changed, so an exception here leaves the view as
    // it was. With from > to nothing is hidden and the body simply runs.
    std::vector<int32_t> saved;
    for (int32_t i = from; i <= to; ++i)
        saved.push_back(visibilityOf(V, i));
    auto restore = [&] {
        for (int32_t i = from; i <= to && size_t(i - from) < saved.size(); ++i)
            qimSetLayerVisibility(V, i, saved[size_t(i - from)]);
    };
    guarded(
        [&] {
            for (int32_t i = from; i <= to; ++i)
                qimSetLayerVisibility(V, i, 0);
            body();
        },
        restore);
    restore();
}

bool pictureSized(QimLayer* l, QimPicture* p) { return l->width == p->width && l->height == p->height; }

// A count below 2 means a shared record, whose blocks and mask belong to a layer of the picture.
// qimDeleteLayer would destroy those, so only the record itself is freed.
void freeAbove(QimLayer* above, int32_t count) {
    if (!above)
        return;
    if (count < 2)
        freeRecord(above);
    else
        qimDeleteLayer(above);
}

// Merges the layers behind the active one by hiding 1 to a and drawing the rest: with 5 layers and
// a = 3, layers 4 and 5 remain. Without an active layer everything is merged. It takes over old,
// which is reused or deleted.
QimLayer* MergeBelow(QimView* V, QimLayer* old) {
    QimPicture* pic = V->picture;
    const int32_t k = pic->layerCount, a = V->activeLayer;
    QimLayer* merged = old;
    if (merged && pictureSized(merged, pic)) {
        // The tiles are about to be redrawn, so reductions of their old contents have to go.
        deleteReducedChain(merged);
    } else {
        qimDeleteLayer(merged);
        merged = nullptr;
        merged = CreateMergeLayer(pic, false);
    }
    auto mergeTiles = [&] {
        for (QimBlockHeader* h = merged->firstBlock; h; h = h->next) {
            QimBlockInfo* tile = qimBlockPointer(h);
            // The merge layer lies at the picture's origin, so a tile's rect is also the part of
            // the picture to draw into it.
            if (tile->kind == QBK_PIXELS)
                qimMergeLayers(tile, nullptr, V, &tile->rect);
        }
    };
    guarded(
        [&] {
            if (k != 0 && a >= 1)
                withHidden(V, 1, a, mergeTiles);
            else
                mergeTiles();
        },
        [&] { qimDeleteLayer(merged); });
    return merged;
}

// Yields one layer standing for those in front of the active one. Nothing in front gives null;
// exactly one (a = 2) is shared without merging; more are merged into a layer with a coverage
// mask. c records which kind was made, because freeAbove depends on it. It is left alone for null,
// where it is not needed.
QimLayer* MergeAbove(QimView* V, QimLayer* old, int32_t& c) {
    QimPicture* pic = V->picture;
    const int32_t k = pic->layerCount, a = V->activeLayer;
    if (k < 2 || a <= 1) {
        freeAbove(old, c);
        return nullptr;
    }
    if (a == 2) {
        // Must come before c changes, since the old layer is freed according to the old count.
        freeAbove(old, c);
        c = 1;
        return ShareLayerRecord(qimGetLayer(pic, 1));
    }
    QimLayer* merged = nullptr;
    // A shared record is not reused: its tiles are those of the picture's own layer, and merging
    // into them would overwrite the picture.
    if (old && c != 1 && pictureSized(old, pic)) {
        merged = old;
        deleteReducedChain(merged);
        deleteReducedChain(merged->mask);
    } else {
        freeAbove(old, c);
    }
    if (!merged)
        merged = CreateMergeLayer(pic, true);
    guarded(
        [&] {
            QimLayer* M = merged->mask;
            // Hides the active layer and those behind it. With k = 5 and a = 4 only layers 1 to 3
            // are drawn, and c becomes 3.
            withHidden(V, a, k, [&] {
                QimBlockHeader* mh = M ? M->firstBlock : nullptr;
                // Layer and mask tiles are walked in step. They match because CreateMergeLayer
                // gives both the same size and tile size.
                for (QimBlockHeader* h = merged->firstBlock; h; h = h->next, mh = mh ? mh->next : nullptr) {
                    QimBlockInfo* tile = qimBlockPointer(h);
                    QimBlockInfo* mtile = mh ? qimBlockPointer(mh) : nullptr;
                    if (tile->kind != QBK_PIXELS)
                        continue;
                    qimMergeLayers(tile, mtile, V, &tile->rect);
                    if (mtile && mtile->depth == 8) {
                        // The mask tile holds what stays uncovered: invert it to coverage.
                        const size_t n = size_t(mtile->rect.right - mtile->rect.left) *
                                         size_t(mtile->rect.bottom - mtile->rect.top);
                        // The inversion runs over width x height bytes in one go, so it needs rows
                        // without padding.
                        checkPixelRows(mtile, 1);
                        uint8_t* p = qimBlockPixels(mtile);
                        for (size_t i = 0; i < n; ++i)
                            p[i] = uint8_t(255 - p[i]);
                    }
                }
            });
        },
        [&] { qimDeleteLayer(merged); });
    // Set only after the merge has succeeded. Here a is at least 3, so c is at least 2 and marks a
    // layer to be deleted in full.
    c = a - 1;
    return merged;
}

// Drops the old record and shares the active layer's. The result is null when no layer has the
// active index, for example with none active.
QimLayer* ShareActiveLayer(QimView* V, QimLayer* old) {
    freeRecord(old);
    QimLayer* active = qimGetLayer(V->picture, V->activeLayer);
    return active ? ShareLayerRecord(active) : nullptr;
}

// Copies src's record over dst, keeping dst's own handle, link and index.
void copyRecordKeepingLinks(QimLayer* dst, const QimLayer* src) {
    QimLayer* self = dst->self;
    QimLayer* next = dst->next;
    int32_t index = dst->index;
    // Pointers to blocks, mask and palette are copied too, but dst does not own what they point
    // to. The next pointer and index that come along belong to the picture's list, so they are
    // replaced below.
    std::memcpy(dst, src, sizeof(QimLayer));
    dst->self = self;
    dst->next = next;
    dst->index = index;
}

}  // namespace

namespace qim {

// Reads a one-pixel, 24-bit block as a plain colour. A null block, another size or depth, or one
// too short to hold three bytes after its header gives the fallback.
uint32_t blockColour(const QimBlockInfo* b, uint32_t fallback) {
    if (!b || b->rect.right - b->rect.left != 1 || b->rect.bottom - b->rect.top != 1 || b->depth != 24 ||
        qimBlockHandle(const_cast<QimBlockInfo*>(b))->dataSize < sizeof(QimBlockInfo) + 3)
        return fallback;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(b + 1);
    // The first byte becomes the lowest: bytes 0x10, 0x20, 0x30 give 0x302010.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
}

// Copies the record but not the blocks, mask or palette behind it. The copy must be freed with
// freeRecord, not qimDeleteLayer, and may be used only as long as the original keeps those
// objects.
QimLayer* ShareLayerRecord(QimLayer* layer) {
    if (!layer)
        return nullptr;
    // Called before the copy is made, so that whatever it changes in the layer's record is in the
    // copy as well.
    GetReducedCopy(layer, 1);
    auto* s = static_cast<QimLayer*>(qimHeapAlloc(nullptr, sizeof(QimLayer)));
    std::memcpy(s, layer, sizeof(QimLayer));
    s->self = s;
    s->next = nullptr;
    return s;
}

void freeRecord(QimLayer* shared) {
    if (shared)
        qimHeapFree(nullptr, shared);
}

int32_t CreateZeroTiles(QimLayer* layer, uint32_t depth, int32_t w, int32_t h, int32_t tw, int32_t th) {
    layer->width = w;
    layer->height = h;
    layer->tileW = tw;
    layer->tileH = th;
    return CreateTiles(layer, depth, Dirty::No);
}

// Makes an empty 24-bit layer of the picture's size and, if asked, an 8-bit mask with identical
// tiling. The caller owns the result.
QimLayer* CreateMergeLayer(QimPicture* picture, bool withMask) {
    auto make = [&](int32_t depth) {
        QimLayer* l = qimCreateLayer();
        guarded(
            [&] {
                int32_t tw = l->tileW ? l->tileW : picture->width, th = l->tileH ? l->tileH : picture->height;
                qimSetLayerProperty(l, QLP_WIDTH, &picture->width, 4);
                qimSetLayerProperty(l, QLP_HEIGHT, &picture->height, 4);
                qimSetLayerProperty(l, QLP_DEPTH, &depth, 4);
                CreateZeroTiles(l, uint32_t(depth), picture->width, picture->height, tw, th);
            },
            [&] { qimDeleteLayer(l); });
        return l;
    };
    QimLayer* l = make(24);
    if (withMask) {
        QimLayer* m = nullptr;
        // Until the mask is attached nothing else owns the colour layer, so a failure here has to
        // delete it.
        guarded([&] { m = make(8); }, [&] { qimDeleteLayer(l); });
        // From here the mask belongs to l, and one qimDeleteLayer call frees both.
        qimSetLayerProperty(l, QLP_MASK, &m, sizeof m);
    }
    return l;
}

// Reduces the picture to at most three layers: those in front of the active one, the active one,
// and those behind it. With 5 layers and layer 3 active the chain is 1+2, 3, 4+5, numbered 1 to 3.
// qimFlushOffScreen then composes this chain in place of the picture's list.
void BuildThreeLayerCache(QimPicture*, QimView* V) {
    if (!V->threeState) {
        V->threeState = static_cast<QimThreeLayerState*>(qimHeapAlloc(nullptr, sizeof(QimThreeLayerState)));
        std::memset(V->threeState, 0, sizeof(QimThreeLayerState));
    }
    if (!V->cacheVisibility) {
        // Three bytes, one for each possible entry of the chain.
        V->cacheVisibility = static_cast<uint8_t*>(qimHeapAlloc(nullptr, 3));
        std::memset(V->cacheVisibility, 1, 3);
    }
    QimThreeLayerState* s = V->threeState;
    const int32_t a = V->activeLayer;
    const uint8_t va = uint8_t(a >= 1 ? visibilityOf(V, a) : 1), vt = uint8_t(visibilityOf(V, 1));
    // Each part is taken out of the state while it is renewed (the merges keep
    // or free the old one, also on failure) and stored back once made.
    QimLayer* above = s->above;
    s->above = nullptr;
    s->above = MergeAbove(V, above, s->aboveCount);
    QimLayer* copy = s->activeCopy;
    s->activeCopy = nullptr;
    s->activeCopy = ShareActiveLayer(V, copy);
    QimLayer* below = s->below;
    s->below = nullptr;
    s->below = MergeBelow(V, below);

    QimLayer* chain[3];
    uint8_t vis[3];
    int32_t n = 0;
    if (s->above) {
        chain[n] = s->above;
        // A shared layer 1 still needs its own flag. A merged layer is always shown, because
        // hidden layers were already left out of it.
        vis[n++] = s->aboveCount == 1 ? vt : 1;
    }
    if (s->activeCopy) {
        chain[n] = s->activeCopy;
        vis[n++] = va;
    }
    // MergeBelow returns a layer or throws, so the chain has at least this entry and chain[0] is
    // valid.
    chain[n] = s->below;
    vis[n++] = 1;
    for (int32_t i = 0; i < n; ++i) {
        // Only the cache's own records are renumbered, not the picture's layers. Index i + 1 goes
        // with cacheVisibility[i].
        chain[i]->index = i + 1;
        chain[i]->next = i + 1 < n ? chain[i + 1] : nullptr;
        V->cacheVisibility[i] = vis[i];
    }
    // Set last: if a merge throws during a first build, cacheChain is still null and the next
    // flush builds again.
    V->cacheChain = chain[0];
    V->cacheCount = n;
}

// Brings the shared record up to date after the active layer's record has changed, without merging
// the other layers again. It does nothing while there is no cache.
void RefreshActiveCopy(QimView* V) {
    QimThreeLayerState* s = V->threeState;
    if (!V->picture || !s || !s->activeCopy)
        return;
    QimLayer* active = qimGetLayer(V->picture, V->activeLayer);
    if (!active)
        return;
    GetReducedCopy(active, 1);
    // The copy keeps its place in the cache chain (its index there, not the
    // picture's), or the compositor would take it for another cached layer.
    copyRecordKeepingLinks(s->activeCopy, active);
}

// Frees each part according to its ownership. The cleared cacheChain is what makes
// qimFlushOffScreen build a new cache.
void FreeThreeLayerCache(QimView* V) {
    if (QimThreeLayerState* s = V->threeState) {
        freeAbove(s->above, s->aboveCount);
        freeRecord(s->activeCopy);
        qimDeleteLayer(s->below);
        qimHeapFree(nullptr, s);
        V->threeState = nullptr;
        V->cacheChain = nullptr;
        V->cacheCount = 0;
    }
    qimHeapFree(nullptr, V->cacheVisibility);
    V->cacheVisibility = nullptr;
}

}  // namespace qim

extern "C" {

// Draws the visible layers within rect, given in picture coordinates, into block at 1:1. The view
// itself is altered for the call and put back on both ways out. trans may be null; if given, it
// receives what stays uncovered.
void qimMergeLayers(QimBlockInfo* block, QimBlockInfo* trans, QimView* view, const RECT* rect) {
    requireView(view);
    if (!block || !rect)
        qimThrow(QERR_FAIL);
    const uint32_t co = blockColour(view->background, 0xFFFFFF), cg = blockColour(view->pictGround, 0);
    SavedView saved(view);
    guarded(
        [&] {
            saved.set(*rect);
            composeMerged(block, trans, co, cg, view, *rect);
        },
        [&] { saved.restore(); });
    saved.restore();
}

// Composes twice. The first pass fills block and trans, and trans is inverted to coverage. The
// second draws block again without trans, with unmasked copies of the visible layers added to the
// picture's list for its duration.
void qimMergeLayersEX(QimBlockInfo* block, QimBlockInfo* trans, QimView* view, const RECT* rect) {
    requireView(view);
    if (!block || !trans || !rect)
        qimThrow(QERR_FAIL);
    QimPicture* pic = view->picture;
    SavedView saved(view);
    int32_t added = 0;
    // The copies are pushed at the head of the list, so popping added entries removes just those,
    // even if the loop below stopped halfway. It leaves added at 0, so a second call does nothing.
    auto dropCopies = [&] {
        for (; added > 0; --added) {
            QimLayer* first = pic->firstLayer;
            pic->firstLayer = first->next;
            pic->layerCount -= 1;
            freeRecord(first);
        }
    };
    guarded(
        [&] {
            saved.set(*rect);
            composeMerged(block, trans, 0xFFFFFF, 0, view, *rect);
            if (trans->depth == 8) {
                checkPixelRows(trans, 1);
                const size_t n = size_t(trans->rect.right - trans->rect.left) * size_t(trans->rect.bottom - trans->rect.top);
                for (size_t i = 0; i < n; ++i)
                    qimBlockPixels(trans)[i] = uint8_t(255 - qimBlockPixels(trans)[i]);
            }
            if (!pic)
                return;
            // The second pass has to draw everything again, whatever the first left of the region.
            qimRegionDelete(&view->invalid);
            view->invalid = qimRegionCreateRect(0, 0, view->width, view->height);
            // Unmasked copies of the visible layers, drawn first as a stack
            // below the masked layers.
            const int32_t k = pic->layerCount;
            // k is taken before the loop because layerCount grows inside it. Copies are numbered
            // above k, so looking up index i still finds the original layer.
            for (int32_t i = 1; i <= k; ++i) {
                if (!qimGetLayerVisibility(view, i))
                    continue;
                QimLayer* copy = ShareLayerRecord(qimGetLayer(pic, i));
                if (!copy)
                    continue;
                // Only the copy loses its mask; the layer keeps its own.
                copy->mask = nullptr;
                // With k = 3 and layers 1 and 3 visible, the copies get indices 4 and 5.
                copy->index = k + added + 1;
                copy->next = pic->firstLayer;
                pic->firstLayer = copy;
                pic->layerCount += 1;
                ++added;
            }
            for (int32_t j = 1; j <= added; ++j)
                qimSetLayerVisibility(view, k + j, 1);
            composeMerged(block, nullptr, 0xFFFFFF, 0, view, *rect);
            dropCopies();
        },
        [&] {
            dropCopies();
            saved.restore();
        });
    saved.restore();
}

// Redraws rect, or the whole view when it is null, into the view's off-screen block. The block is
// replaced when it no longer fits the view.
void qimFlushOffScreen(QimView* view, const RECT* rect) {
    requireView(view);
    if (view->width <= 0 || view->height <= 0)
        return;
    const uint32_t co = blockColour(view->background, 0xFFFFFF), cg = blockColour(view->pictGround, 0);
    // The block's width is rounded up to a multiple of 4: a view 101 pixels wide gets 104.
    const int32_t rw = (view->width + 3) & ~3;
    QimBlockInfo* off = view->offScreen;
    if (!off || off->rect.right - off->rect.left != rw || off->rect.bottom - off->rect.top != view->height) {
        qimDeleteBlock(off);
        // Cleared first, so that the view does not keep a pointer to the deleted block if making
        // the new one throws.
        view->offScreen = nullptr;
        view->offScreen = makePixelBlock(rw, view->height, 24);
        qimRegionDelete(&view->invalid);
    }
    view->offScreen->scaleNum = view->zoomNum;
    view->offScreen->scaleDen = view->zoomDen;
    RECT r = rect ? *rect : RECT{0, 0, view->width, view->height};
    QimPicture* pic = view->picture;
    if (!view->threeLayer || !pic) {
        ComposeRect(view->offScreen, nullptr, co, cg, view, &r);
        return;
    }
    // Must happen before the swap below, since the merges read the picture's real layers and the
    // view's real visibility flags.
    if (!view->cacheChain)
        BuildThreeLayerCache(pic, view);
    QimLayer* first = pic->firstLayer;
    const int32_t count = pic->layerCount;
    uint8_t* vis = view->visibility;
    const int32_t visLen = view->visibilityLength;
    auto restore = [&] {
        pic->firstLayer = first;
        pic->layerCount = count;
        view->visibility = vis;
        view->visibilityLength = visLen;
    };
    // The compositor reads layers through the picture and flags through the view, so both are
    // pointed at the cache together. Swapping only one would pair layers with the wrong flags.
    pic->firstLayer = view->cacheChain;
    pic->layerCount = view->cacheCount;
    view->visibility = view->cacheVisibility;
    // The length of the cacheVisibility array, even when the chain has fewer entries.
    view->visibilityLength = 3;
    guarded([&] { ComposeRect(view->offScreen, nullptr, co, cg, view, &r); }, restore);
    restore();
}

int32_t qimLockOffScreen(QimView*, int32_t) { return 0; }

}  // extern "C"
