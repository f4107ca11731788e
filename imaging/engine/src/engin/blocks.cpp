// Blocks: one heap allocation each, a header then the data. Layers keep their
// blocks in a doubly linked list; tiles sit first, in row-major order.
#include "engine_p.h"

#include <algorithm>
#include <cstring>

using namespace qim;

namespace {

// Locks and unlocks take the header address, while most functions here hand out the data address
// behind it, so a result still goes through qimBlockPointer. Each lock handed to a caller needs a
// matching qimUnlockBlock.
QimBlockHeader* lockHandle(QimBlockHeader* h) { return static_cast<QimBlockHeader*>(qimHeapLock(qimGetBlockHeap(), h)); }
void unlockHandle(QimBlockHeader* h) { qimHeapUnlock(qimGetBlockHeap(), h); }

// Right and bottom are exclusive, so a point on the shared edge of two tiles belongs to just one
// of them.
bool contains(const RECT& r, int32_t x, int32_t y) { return r.left <= x && x < r.right && r.top <= y && y < r.bottom; }

// Rounds towards plus infinity for any sign (tile counts of a rectangle).
int64_t ceilDiv(int64_t a, int64_t b) { return a >= 0 ? (a + b - 1) / b : -((-a) / b); }

}  // namespace

namespace qim {

// The size counts the descriptor but not the header; qimCreateBlock adds that. Empty areas are
// refused.
uint32_t pixelBlockSize(int64_t width, int64_t height, uint32_t depth) {
    if (width <= 0 || height <= 0)
        qimThrow(QERR_FAIL);
    uint64_t pixels = uint64_t(width) * uint64_t(height);
    // Depths up to 8 take a whole byte per pixel, and rows have no padding: 10 x 10 pixels need
    // 100 bytes at depth 1 and 300 at depth 24, plus 48 for the descriptor.
    uint64_t bytes = depth <= 8 ? pixels : pixels * depth / 8;
    return checkedSize(sizeof(QimBlockInfo) + bytes);
}

// Called before pixel rows are touched, because rect can be changed apart from the allocation. It
// throws if the rows that rect describes at bpp bytes per pixel would pass dataSize. An empty rect
// passes.
void checkPixelRows(QimBlockInfo* block, uint32_t bpp) {
    const RECT& r = block->rect;
    int64_t w = int64_t(r.right) - r.left, h = int64_t(r.bottom) - r.top;
    if (w < 0 || h < 0)
        qimThrow(QERR_FAIL);
    uint64_t need = sizeof(QimBlockInfo) + uint64_t(w) * uint64_t(h) * bpp;
    if (need > qimBlockHandle(block)->dataSize)
        qimThrow(QERR_FAIL);
}

bool hasPixelBlock(QimLayer* layer) {
    for (QimBlockHeader* h = layer->firstBlock; h; h = h->next)
        if (qimBlockPointer(h)->kind != QBK_TEXT)
            return true;
    return false;
}

// Tiles are made left to right, top to bottom. The compositor finds a cell by its number, column +
// row x columns, so this order must hold. The result is 1 if the layer has more than one column.
int32_t CreateTiles(QimLayer* layer, uint32_t depth, Dirty dirty) {
    const int32_t W = layer->width, H = layer->height, tw = layer->tileW, th = layer->tileH;
    if (tw <= 0 || th <= 0)
        qimThrow(QERR_FAIL);
    // The last column and row take what remains, or a full tile if the division is even. With W
    // 300 and tw 128, tiles start at 0, 128 and 256, and the last is 44 wide.
    const int32_t gw = W % tw ? W % tw : tw;
    const int32_t gh = H % th ? H % th : th;
    // Here t is the left edge and m the top edge, in layer coordinates.
    auto makeTile = [&](int32_t t, int32_t m, int32_t w, int32_t h) {
        QimBlockInfo* b = qimCreateBlock(int32_t(pixelBlockSize(w, h, depth)), 0);
        b->kind = QBK_PIXELS;
        b->rect = RECT{t, m, t + w, m + h};
        b->depth = depth;
        if (dirty == Dirty::Yes)
            qimBlockHandle(b)->dirty = b->rect;
        qimAttachBlock(b, layer);
    };
    auto makeRow = [&](int32_t m, int32_t h) {
        int32_t t = 0;
        for (; t < W - tw; t += tw)
            makeTile(t, m, tw, h);
        makeTile(t, m, gw, h);
    };
    int32_t m = 0;
    for (; m < H - th; m += th)
        makeRow(m, th);
    makeRow(m, gh);
    return W > tw ? 1 : 0;
}

// Moves through the list relative to *cursor, or from the first block if that is null. The block
// found is returned locked and becomes the new cursor; on failure the cursor stays as it was.
QimBlockInfo* FindBlockOfKind(QimLayer* layer, uint32_t kind, QimBlockHeader** cursor, uint32_t n) {
    QimBlockHeader* start = *cursor ? *cursor : layer->firstBlock;
    if (!start)
        return nullptr;
    QimBlockHeader* found = nullptr;
    if (n == 0) {
        // With n 0 the start block itself is tested first, then those before it, so a cursor
        // already on a match yields the same block again.
        for (QimBlockHeader* h = start; h; h = h->prev)
            if (qimBlockPointer(h)->kind == kind) {
                found = h;
                break;
            }
    } else {
        // The start block counts as number 0 if it matches. From a cursor on tile 5, n 1 passes
        // tile 5 and stops at tile 6.
        uint32_t passed = 0;
        for (QimBlockHeader* h = start; h; h = h->next) {
            if (qimBlockPointer(h)->kind != kind)
                continue;
            if (passed == n) {
                found = h;
                break;
            }
            ++passed;
        }
    }
    if (!found)
        return nullptr;
    *cursor = found;
    return qimBlockPointer(lockHandle(found));
}

}  // namespace qim

extern "C" {

HANDLE qimGetBlockHeap(void) { return nullptr; }

QimBlockInfo* qimCreateBlock(int32_t size, int32_t) {
    // A byte count above the int32_t range, cast by a caller such as CreateTiles, arrives negative
    // and is refused here.
    if (size < 0 || uint64_t(size) > QIM_MAX_ALLOC_BYTES)
        qimThrow(QERR_NOMEMORY);
    // The descriptor is always backed, even when a creator asks for less, and
    // everything is cleared so no leftover memory reaches a screen or a file.
    const uint32_t backed = std::max<uint32_t>(uint32_t(size), sizeof(QimBlockInfo));
    auto* h = static_cast<QimBlockHeader*>(qimHeapAlloc(qimGetBlockHeap(), sizeof(QimBlockHeader) + backed));
    std::memset(h, 0, sizeof(QimBlockHeader) + backed);
    h->tag = QIM_TAG_BLOCK;
    h->self = h;
    // Records the size asked for, not the backed one, so checkPixelRows refuses a block too small
    // for its descriptor.
    h->dataSize = uint32_t(size);
    qimBlockPointer(h)->kind = QBK_PIXELS;
    return qimBlockPointer(h);
}

void qimDeleteBlock(QimBlockInfo* block) {
    if (!block)
        return;
    if (block->kind == QBK_TEXT) {
        qimDeleteTextBlock(block);
        return;
    }
    // The block must leave its list before it is freed, or its neighbours would keep pointers to
    // released memory.
    QimBlockHeader* h = qimBlockHandle(block);
    if (h->owner)
        qimDetachBlock(block);
    qimHeapFree(qimGetBlockHeap(), h);
}

// Appends at the tail, so the order of the calls becomes the block numbering.
void qimAttachBlock(QimBlockInfo* block, QimLayer* layer) {
    if (!block || !layer)
        qimThrow(QERR_FAIL);
    QimBlockHeader* h = qimBlockHandle(block);
    // A pixel block moves from its old layer in one call. A text block is not unlinked here, so it
    // must arrive outside any list.
    if (block->kind != QBK_TEXT && h->owner)
        qimDetachBlock(block);
    if (!layer->firstBlock)
        layer->firstBlock = h;
    if (layer->lastBlock)
        layer->lastBlock->next = h;
    h->prev = layer->lastBlock;
    h->next = nullptr;
    layer->lastBlock = h;
    h->owner = layer;
}

void qimDetachBlock(QimBlockInfo* block) {
    if (!block)
        return;
    QimBlockHeader* h = qimBlockHandle(block);
    QimLayer* owner = h->owner;
    h->owner = nullptr;
    if (!owner)
        return;
    // The walk proves that the block really is in its owner's list before any link is changed;
    // otherwise it throws.
    QimBlockHeader* walk = owner->firstBlock;
    while (walk && walk != h)
        walk = walk->next;
    if (!walk)
        qimThrow(QERR_FAIL);
    if (h->prev)
        h->prev->next = h->next;
    else
        owner->firstBlock = h->next;
    if (h->next)
        h->next->prev = h->prev;
    else
        owner->lastBlock = h->prev;
    h->next = h->prev = nullptr;
}

// Returns the first block in list order that holds the point, locked. A miss or a null layer
// throws, whereas qimLockBlockByIndex returns null.
QimBlockInfo* qimLockBlockByPos(QimLayer* layer, int32_t x, int32_t y, int32_t) {
    if (layer)
        for (QimBlockHeader* h = layer->firstBlock; h; h = h->next)
            if (contains(qimBlockPointer(h)->rect, x, y))
                return qimBlockPointer(lockHandle(h));
    qimThrow(QERR_FAIL);
}

// The index starts at 0 and counts blocks of every kind, text included.
QimBlockInfo* qimLockBlockByIndex(QimLayer* layer, int32_t n) {
    if (!layer || n < 0)
        return nullptr;
    QimBlockHeader* h = layer->firstBlock;
    for (; h && n > 0; --n)
        h = h->next;
    return h ? qimBlockPointer(lockHandle(h)) : nullptr;
}

void qimUnlockBlock(QimBlockInfo* block) {
    if (block)
        unlockHandle(qimBlockHandle(block));
}

int32_t qimGetBlockSize(QimBlockInfo* block) { return block ? int32_t(qimBlockHandle(block)->dataSize) : 0; }

// The block may move, so the caller must go on with the returned pointer; older pointers, handles
// and map entries for it are then stale.
QimBlockInfo* qimSetBlockSize(QimBlockInfo* block, int32_t size) {
    if (!block)
        qimThrow(QERR_FAIL);
    if (size < 0 || uint64_t(size) > QIM_MAX_ALLOC_BYTES)
        qimThrow(QERR_NOMEMORY);
    QimBlockHeader* old = qimBlockHandle(block);
    // Read before the reallocation, after which the old address may no longer be valid. It marks
    // where the bytes to clear begin.
    const uint32_t oldBacked = qimHeapSize(qimGetBlockHeap(), old);
    const uint32_t backed = uint32_t(sizeof(QimBlockHeader)) + std::max<uint32_t>(uint32_t(size), sizeof(QimBlockInfo));
    auto* h = static_cast<QimBlockHeader*>(qimHeapReAlloc(qimGetBlockHeap(), old, backed));
    if (backed > oldBacked)
        std::memset(reinterpret_cast<uint8_t*>(h) + oldBacked, 0, backed - oldBacked);
    h->dataSize = uint32_t(size);
    h->self = h;
    // A block that moved while attached keeps its place in its list.
    if (h != old && h->owner) {
        if (h->prev)
            h->prev->next = h;
        else
            h->owner->firstBlock = h;
        if (h->next)
            h->next->prev = h;
        else
            h->owner->lastBlock = h;
    }
    return qimBlockPointer(h);
}

// Lists the blocks under rect, row by row, in an array from the null heap that the caller must
// free. The entries hold handles that are not locked.
QHANDLE qimCreateRectBlkMap(QimLayer* layer, const RECT* rect, int32_t* columns, int32_t* rows) {
    if (!layer || !rect)
        qimThrow(QERR_FAIL);
    const int32_t tw = layer->tileW, th = layer->tileH, W = layer->width;
    if (tw <= 0 || th <= 0)
        qimThrow(QERR_FAIL);
    const int32_t L = rect->left, T = rect->top, R = rect->right, B = rect->bottom;
    // Counts the grid columns touched, with one more for a left edge inside a tile. For L 100, R
    // 300 and tw 128 that is 3 - 1 + 1 = 3; for L 128 and R 256 it is 2 - 1 + 0 = 1.
    int64_t cols = ceilDiv(R, tw) - ceilDiv(L, tw) + (L % tw ? 1 : 0);
    int64_t rws = ceilDiv(B, th) - ceilDiv(T, th) + (T % th ? 1 : 0);
    if (R <= L || B <= T || cols < 0 || rws < 0)
        cols = rws = 0;
    if (columns)
        *columns = int32_t(cols);
    if (rows)
        *rows = int32_t(rws);
    const uint64_t capacity = uint64_t(cols) * uint64_t(rws);
    auto* map = static_cast<QimBlockMapEntry*>(
        qimHeapAlloc(nullptr, checkedSize(std::max<uint64_t>(capacity, 1) * sizeof(QimBlockMapEntry))));
    guarded(
        [&] {
            uint64_t used = 0;
            QimBlockHeader* lastOfRow = nullptr;
            for (int32_t y = T; y < B;) {
                // For a full-width rect the next row's blocks directly follow the last one found.
                // A narrower rect skips blocks, so its search restarts at the head.
                QimBlockHeader* from = (L == 0 && R == W && lastOfRow) ? lastOfRow->next : layer->firstBlock;
                QimBlockHeader* found = nullptr;
                for (int32_t x = L; x < R;) {
                    QimBlockHeader* h = found ? found->next : from;
                    while (h && !contains(qimBlockPointer(h)->rect, x, y))
                        h = h->next;
                    // Blocks that do not follow the tile grid would need more
                    // entries than the grid has room for.
                    if (!h || used == capacity)
                        qimThrow(QERR_FAIL);
                    map[used++] = QimBlockMapEntry{qimBlockPointer(h)->rect, h};
                    found = h;
                    // Steps to the tile's right edge, cut at R: with 128-wide tiles, x goes 100,
                    // 128, 256, 300.
                    x = std::min(qimBlockPointer(h)->rect.right, R);
                }
                lastOfRow = found;
                y = std::min(qimBlockPointer(found)->rect.bottom, B);
            }
        },
        [&] { qimHeapFree(nullptr, map); });
    return map;
}

// A nonzero direction copies from the block to the buffer, zero the other way. The buffer holds
// rect's rows without padding, and only the overlap with the block is touched. The dirty rectangle
// is not updated.
void qimCopyBlockData(uint8_t* buffer, const RECT* rect, QimBlockHeader* handle, int32_t direction) {
    if (!buffer || !rect || !handle)
        return;
    QimBlockInfo* b = qimBlockPointer(lockHandle(handle));
    guarded(
        [&] {
            const uint32_t bpp = b->depth / 8;
            // Depths below 8 copy nothing. This return leaves only the lambda, so the unlock at
            // the end still runs.
            if (bpp == 0)
                return;
            checkPixelRows(b, bpp);
            const RECT& br = b->rect;
            const int32_t x0 = std::max(rect->left, br.left), x1 = std::min(rect->right, br.right);
            const int32_t y0 = std::max(rect->top, br.top), y1 = std::min(rect->bottom, br.bottom);
            if (x1 <= x0 || y1 <= y0)
                return;
            const size_t bufRow = size_t(int64_t(rect->right) - rect->left) * bpp;
            const size_t blkRow = size_t(int64_t(br.right) - br.left) * bpp;
            const size_t n = size_t(x1 - x0) * bpp;
            // Both pointers start at the overlap's top-left pixel. With rect 100 to 200 across, a
            // block from 128 and 3 bytes per pixel, buf starts 84 bytes into its row, pix at 0,
            // and n is 216.
            uint8_t* buf = buffer + size_t(y0 - rect->top) * bufRow + size_t(x0 - rect->left) * bpp;
            uint8_t* pix = qimBlockPixels(b) + size_t(y0 - br.top) * blkRow + size_t(x0 - br.left) * bpp;
            for (int32_t y = y0; y < y1; ++y, buf += bufRow, pix += blkRow) {
                if (direction)
                    std::memcpy(buf, pix, n);
                else
                    std::memcpy(pix, buf, n);
            }
        },
        [&] { unlockHandle(handle); });
    unlockHandle(handle);
}

// The new tiles start clean, with an all-zero dirty rectangle.
int32_t qimCreateTiledBlocks(QimLayer* layer, uint32_t depth) {
    if (!layer)
        qimThrow(QERR_FAIL);
    return CreateTiles(layer, depth, Dirty::No);
}

}  // extern "C"
