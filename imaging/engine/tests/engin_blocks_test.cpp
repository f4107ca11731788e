// Blocks, block lists, tile grids, block maps and block copies.
#include "engine_test_util.h"
#include "engin/engine_p.h"

#include <cstring>

using namespace qimtest;

TEST(QimBlock, NewBlockIsClearedAndTagged) {
    // The size passed in counts the 48 bytes ahead of the pixels, so 48 + 64 leaves 64 pixel bytes
    // and qimGetBlockSize reports the full 112.
    QimBlockInfo* b = qimCreateBlock(48 + 64, 0);
    QimBlockHeader* h = qimBlockHandle(b);
    EXPECT_EQ(h->tag, QIM_TAG_BLOCK);
    EXPECT_EQ(h->self, h);
    EXPECT_EQ(h->owner, nullptr);
    EXPECT_EQ(h->next, nullptr);
    EXPECT_EQ(h->prev, nullptr);
    EXPECT_TRUE(same(h->dirty, RECT{0, 0, 0, 0}));
    EXPECT_EQ(qimGetBlockSize(b), 112);
    EXPECT_EQ(b->kind, QBK_PIXELS);
    // New pixels read as zero, so nothing left over reaches a screen or file.
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(qimBlockPixels(b)[i], 0);
    qimDeleteBlock(b);
}

TEST(QimBlock, SizesOutsideTheLimitAreRefused) {
    EXPECT_EQ(raised([] { qimCreateBlock(-1, 0); }), QERR_NOMEMORY);
    QimBlockInfo* b = qimCreateBlock(48, 0);
    // The call raises before the assignment happens, so b still names the original block, which is
    // then deleted as usual.
    EXPECT_EQ(raised([&] { b = qimSetBlockSize(b, -5); }), QERR_NOMEMORY);
    qimDeleteBlock(b);
    // A tile size from a file: 100000 x 100000 x 3 bytes overflows 32 bits.
    QimLayer* l = qimCreateLayer();
    // The product is 30000000000, which wraps to 4230196224 in 32 bits, so the size has to be
    // worked out in a wider type before it is judged.
    setInt(l, QLP_WIDTH, 100000);
    setInt(l, QLP_HEIGHT, 100000);
    setInt(l, QLP_TILE_W, 100000);
    setInt(l, QLP_TILE_H, 100000);
    EXPECT_EQ(raised([&] { qimCreateTiledBlocks(l, 24); }), QERR_NOMEMORY);
    // A refused grid leaves the layer's list empty, with no half-built block attached.
    EXPECT_EQ(l->firstBlock, nullptr);
    // A zero tile width gives the grid no step to advance by. It counts as a bad argument, hence
    // QERR_FAIL and not QERR_NOMEMORY.
    setInt(l, QLP_TILE_W, 0);
    EXPECT_EQ(raised([&] { qimCreateTiledBlocks(l, 24); }), QERR_FAIL);
    qimDeleteLayer(l);
}

TEST(QimBlock, TileGrids) {
    struct Case {
        int32_t w, h;
        // Expected return value: 1 for the two grids with several tiles across, 0 for the two with
        // a single column, even 128 x 300 with its three rows.
        int32_t result;
        // Tiles in list order, left to right and then down, clipped to the layer: a width of 300
        // splits into 128, 128 and 44.
        std::vector<RECT> rects;
    } cases[] = {
        {300, 200, 1,
         {{0, 0, 128, 128}, {128, 0, 256, 128}, {256, 0, 300, 128}, {0, 128, 128, 200}, {128, 128, 256, 200},
          {256, 128, 300, 200}}},
        {256, 128, 1, {{0, 0, 128, 128}, {128, 0, 256, 128}}},
        {100, 50, 0, {{0, 0, 100, 50}}},
        {128, 300, 0, {{0, 0, 128, 128}, {0, 128, 128, 256}, {0, 256, 128, 300}}},
    };
    for (const Case& c : cases) {
        QimLayer* l = qimCreateLayer();
        // No tile size is set here, so the expected rectangles rest on the default of 128 x 128.
        setInt(l, QLP_WIDTH, c.w);
        setInt(l, QLP_HEIGHT, c.h);
        EXPECT_EQ(qimCreateTiledBlocks(l, 24), c.result);
        std::vector<RECT> got = blockRects(l);
        // This has to be an ASSERT, because the loop below indexes c.rects by the number of tiles
        // found.
        ASSERT_EQ(got.size(), c.rects.size()) << c.w << "x" << c.h;
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_TRUE(same(got[i], c.rects[i])) << c.w << "x" << c.h << " tile " << i;
        QimBlockInfo* first = qimLockBlockByIndex(l, 0);
        const int32_t fw = first->rect.right - first->rect.left, fh = first->rect.bottom - first->rect.top;
        // A full 128 x 128 tile takes 48 + 49152 = 49200 bytes; the 100 x 50 one, clipped to the
        // layer, takes 48 + 15000.
        EXPECT_EQ(qimGetBlockSize(first), 48 + fw * fh * 3);
        EXPECT_EQ(first->depth, 24u);
        qimUnlockBlock(first);
        EXPECT_EQ(getInt(l, QLP_DEPTH), 0);  // the layer's depth is the caller's to set
        qimDeleteLayer(l);
    }
    QimLayer* grey = makeLayer(100, 50, 8);
    QimBlockInfo* b = qimLockBlockByIndex(grey, 0);
    EXPECT_EQ(qimGetBlockSize(b), 48 + 5000);
    qimUnlockBlock(b);
    qimDeleteLayer(grey);
}

TEST(QimBlock, LockByPositionAndIndex) {
    QimLayer* l = makeLayer(300, 200, 24);
    struct Case {
        int32_t x, y;
        RECT tile;
    } cases[] = {
        {0, 0, {0, 0, 128, 128}},
        {127, 127, {0, 0, 128, 128}},
        {128, 0, {128, 0, 256, 128}},  // right edge is exclusive
        {0, 128, {0, 128, 128, 200}},  // bottom edge too
        {299, 199, {256, 128, 300, 200}},
    };
    for (const Case& c : cases) {
        QimBlockInfo* b = qimLockBlockByPos(l, c.x, c.y, 0);
        EXPECT_TRUE(same(b->rect, c.tile)) << c.x << "," << c.y;
        qimUnlockBlock(b);
    }
    // Positions are zero-based, so x = 300 is already one past the last column. A position outside
    // the tiles raises, whereas an index outside the list gives null.
    for (auto [x, y] : std::vector<std::pair<int, int>>{{300, 0}, {0, 200}, {-1, 5}})
        EXPECT_EQ(raised([&] { qimLockBlockByPos(l, x, y, 0); }), QERR_FAIL);
    EXPECT_EQ(raised([&] { qimLockBlockByPos(nullptr, 0, 0, 0); }), QERR_FAIL);

    // Text blocks count like pixel blocks.
    QimBlockInfo* text = qimCreateBlock(48, 0);
    text->kind = QBK_TEXT;
    qimAttachBlock(text, l);
    // The six tiles hold indices 0 to 5, so the attached block comes last, at 6.
    QimBlockInfo* last = qimLockBlockByIndex(l, 6);
    EXPECT_EQ(last, text);
    qimUnlockBlock(last);
    // Running off the end returns null without raising, which lets callers walk a layer's blocks
    // by index until they get null.
    EXPECT_EQ(qimLockBlockByIndex(l, 7), nullptr);
    EXPECT_EQ(qimLockBlockByIndex(l, -1), nullptr);
    qimDeleteLayer(l);
}

TEST(QimBlock, RectangleBlockMaps) {
    QimLayer* l = makeLayer(300, 200, 24);
    struct Case {
        RECT r;
        int32_t cols, rows;
        // Entries run row by row and hold whole tile rectangles, not their overlap with r. For
        // (130, 120)-(140, 130), columns 130 / 128 to 139 / 128 are both 1, while rows 120 / 128
        // to 129 / 128 run from 0 to 1: one column, two rows.
        std::vector<RECT> entries;
    } cases[] = {
        {{100, 0, 300, 128}, 3, 1, {{0, 0, 128, 128}, {128, 0, 256, 128}, {256, 0, 300, 128}}},
        {{0, 0, 300, 200},
         3,
         2,
         {{0, 0, 128, 128}, {128, 0, 256, 128}, {256, 0, 300, 128}, {0, 128, 128, 200}, {128, 128, 256, 200},
          {256, 128, 300, 200}}},
        {{130, 120, 140, 130}, 1, 2, {{128, 0, 256, 128}, {128, 128, 256, 200}}},
    };
    for (const Case& c : cases) {
        // Starting at -1 makes a count that was never written show up as a mismatch.
        int32_t cols = -1, rows = -1;
        auto* map = static_cast<QimBlockMapEntry*>(qimCreateRectBlkMap(l, &c.r, &cols, &rows));
        EXPECT_EQ(cols, c.cols);
        EXPECT_EQ(rows, c.rows);
        for (size_t i = 0; i < c.entries.size(); ++i) {
            EXPECT_TRUE(same(map[i].rect, c.entries[i])) << i;
            // An entry refers to its block by header, so qimBlockPointer is needed to reach the
            // block's own rectangle.
            EXPECT_TRUE(same(qimBlockPointer(map[i].block)->rect, c.entries[i]));
        }
        // The map belongs to the caller and is freed here; the blocks it refers to stay with the
        // layer.
        qimHeapFree(nullptr, map);
    }
    // A point no block covers.
    RECT outside{0, 0, 400, 128};
    EXPECT_EQ(raised([&] { qimCreateRectBlkMap(l, &outside, nullptr, nullptr); }), QERR_FAIL);
    qimDeleteLayer(l);
}

TEST(QimBlock, MapOfBlocksOffTheGridIsRefusedNotOverrun) {
    // Two narrow blocks inside one grid column need more entries than the grid.
    QimLayer* l = qimCreateLayer();
    setInt(l, QLP_WIDTH, 128);
    setInt(l, QLP_HEIGHT, 10);
    for (RECT r : {RECT{0, 0, 64, 10}, RECT{64, 0, 128, 10}}) {
        // The blocks are built by hand because qimCreateTiledBlocks would lay them on the grid.
        // qimCreateBlock takes just a size, so rectangle and depth must be filled in before the
        // block is used as pixels.
        QimBlockInfo* b = qimCreateBlock(48 + 64 * 10 * 3, 0);
        b->rect = r;
        b->depth = 24;
        qimAttachBlock(b, l);
    }
    RECT all{0, 0, 128, 10};
    EXPECT_EQ(raised([&] { qimCreateRectBlkMap(l, &all, nullptr, nullptr); }), QERR_FAIL);
    qimDeleteLayer(l);
}

TEST(QimBlock, DetachAndAttachKeepListOrder) {
    QimLayer* a = makeLayer(300, 200, 8);
    QimLayer* b = makeLayer(100, 100, 8);
    // Index 2 is the tile (256, 0)-(300, 128), in the middle of the list, so removing it must join
    // its two neighbours.
    QimBlockInfo* moved = qimLockBlockByIndex(a, 2);
    qimUnlockBlock(moved);
    qimAttachBlock(moved, b);  // a pixel block is detached from its owner first
    EXPECT_EQ(qimBlockHandle(moved)->owner, b);
    std::vector<RECT> ra = blockRects(a), rb = blockRects(b);
    ASSERT_EQ(ra.size(), 5u);
    EXPECT_RECT_EQ(ra[1], 128, 0, 256, 128);
    EXPECT_RECT_EQ(ra[2], 0, 128, 128, 200);
    ASSERT_EQ(rb.size(), 2u);
    // The moved block goes to the end of b's list and keeps its rectangle, although that lies
    // outside the 100 x 100 layer.
    EXPECT_RECT_EQ(rb[1], 256, 0, 300, 128);
    EXPECT_EQ(qimBlockPointer(a->lastBlock)->rect.left, 256);
    EXPECT_EQ(b->lastBlock, qimBlockHandle(moved));

    // A block whose owner does not list it.
    QimBlockInfo* stray = qimCreateBlock(48, 0);
    qimBlockHandle(stray)->owner = a;
    EXPECT_EQ(raised([&] { qimDetachBlock(stray); }), QERR_FAIL);
    // The owner is cleared even though the detach raised.
    EXPECT_EQ(qimBlockHandle(stray)->owner, nullptr);
    qimDeleteBlock(stray);
    qimDeleteLayer(a);
    qimDeleteLayer(b);
}

TEST(QimBlock, ResizingAnAttachedBlockKeepsTheList) {
    QimLayer* l = makeLayer(300, 10, 8);
    QimBlockInfo* mid = qimLockBlockByIndex(l, 1);
    qimUnlockBlock(mid);
    const int32_t old = qimGetBlockSize(mid);
    // Growing may move the block, so the returned pointer replaces mid. The header's self pointer
    // and the links of the neighbours on both sides must follow it.
    mid = qimSetBlockSize(mid, old + 100000);
    EXPECT_EQ(qimGetBlockSize(mid), old + 100000);
    EXPECT_EQ(qimBlockHandle(mid)->self, qimBlockHandle(mid));
    // The middle tile had 128 x 10 = 1280 pixel bytes, so this is byte 101279, the last one of the
    // enlarged block.
    EXPECT_EQ(qimBlockPixels(mid)[old - 48 + 99999], 0);  // grown part cleared
    std::vector<RECT> r = blockRects(l);
    ASSERT_EQ(r.size(), 3u);
    EXPECT_RECT_EQ(r[1], 128, 0, 256, 10);
    QimBlockInfo* again = qimLockBlockByIndex(l, 1);
    EXPECT_EQ(again, mid);
    qimUnlockBlock(again);
    qimDeleteLayer(l);
}

TEST(QimBlock, CopyBlockDataBothWays) {
    QimBlockInfo* b = qimCreateBlock(48 + 4 * 3 * 3, 0);
    b->rect = RECT{10, 20, 14, 23};  // 4 x 3 pixels of 24 bits
    b->depth = 24;
    // Buffer covering (8, 19)-(12, 22): its part inside the block is (10, 20)-(12, 22).
    uint8_t buf[4 * 3 * 3];
    for (size_t i = 0; i < sizeof buf; ++i)
        buf[i] = uint8_t(i + 1);
    RECT r{8, 19, 12, 22};
    // A last argument of 0 copies from the buffer into the block, and 1 copies from the block into
    // the buffer. Either way just the overlap of the two rectangles is touched.
    qimCopyBlockData(buf, &r, qimBlockHandle(b), 0);
    const uint8_t* px = qimBlockPixels(b);
    // Block (10, 20) is buffer (2, 1): offset 1 x 12 + 2 x 3 = 18.
    EXPECT_EQ(px[0], buf[18]);
    EXPECT_EQ(px[5], buf[23]);
    EXPECT_EQ(px[6], 0);  // column 12 lies outside the buffer's rectangle
    // Byte 12 starts the block's second row, pixel (10, 21), which is buffer (2, 2): 2 x 12 + 2 x
    // 3 = 30.
    EXPECT_EQ(px[12], buf[30]);
    uint8_t back[sizeof buf] = {};
    qimCopyBlockData(back, &r, qimBlockHandle(b), 1);
    EXPECT_EQ(back[18], buf[18]);
    EXPECT_EQ(back[35], buf[35]);
    // Buffer (0, 0) stands for (8, 19), outside the block, so its zero is left alone.
    EXPECT_EQ(back[0], 0);

    b->depth = 4;  // below 8 bits nothing is copied
    uint8_t none[sizeof buf] = {};
    qimCopyBlockData(none, &r, qimBlockHandle(b), 1);
    EXPECT_EQ(none[18], 0);

    // A rectangle larger than the block's data is refused, not read past.
    b->depth = 24;
    b->rect = RECT{0, 0, 100, 100};
    RECT all{0, 0, 100, 100};
    // The buffer is large enough for the whole rectangle, so the refusal can come just from the
    // block, which holds 36 pixel bytes where 30000 are needed.
    std::vector<uint8_t> big(100 * 100 * 3);
    EXPECT_EQ(raised([&] { qimCopyBlockData(big.data(), &all, qimBlockHandle(b), 1); }), QERR_FAIL);
    qimDeleteBlock(b);
}

TEST(QimBlock, FindBlockOfKindWalksTheTileGrid) {
    QimLayer* l = makeLayer(300, 200, 8);
    QimBlockInfo* text = qimCreateBlock(48, 0);
    text->kind = QBK_TEXT;
    qimAttachBlock(text, l);
    QimBlockHeader* cursor = nullptr;
    // Column 1 of row 1 with 3 columns: count 1 + 1 x 3.
    QimBlockInfo* t = qim::FindBlockOfKind(l, QBK_PIXELS, &cursor, 4);
    ASSERT_NE(t, nullptr);
    EXPECT_RECT_EQ(t->rect, 128, 128, 256, 200);
    qimUnlockBlock(t);
    // From a set cursor the count is a step forward: one on from index 4 is index 5, the last
    // tile.
    t = qim::FindBlockOfKind(l, QBK_PIXELS, &cursor, 1);
    EXPECT_RECT_EQ(t->rect, 256, 128, 300, 200);
    qimUnlockBlock(t);
    // A search that finds nothing must leave the cursor where it was.
    QimBlockHeader* keep = cursor;
    EXPECT_EQ(qim::FindBlockOfKind(l, QBK_PIXELS, &cursor, 1), nullptr);  // the text block is skipped
    EXPECT_EQ(cursor, keep);
    QimBlockHeader* atText = qimBlockHandle(text);
    t = qim::FindBlockOfKind(l, QBK_PIXELS, &atText, 0);  // nearest pixel block before the cursor
    EXPECT_RECT_EQ(t->rect, 256, 128, 300, 200);
    qimUnlockBlock(t);
    qimDeleteLayer(l);
}
