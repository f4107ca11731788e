// Reduced copies: geometry, dirty marking and refills that follow changes.
#include "engine_test_util.h"
#include "engin/engine_p.h"

#include <random>

using namespace qimtest;
using qim::GetReducedCopy;
using qim::RefreshReducedCopy;

namespace {

int chainLength(QimLayer* l) {
    int n = 0;
    // Counts only the copies, not the layer itself, so a layer without copies gives 0.
    for (QimLayer* c = l->reduced; c; c = c->reduced)
        ++n;
    return n;
}

// The full-size pixel that level k's pixel (x, y) samples: (x << k, y << k).
uint8_t expectedAt(const std::vector<uint8_t>& model, int w, int x, int y, int k) {
    // For example, at level 2 pixel (3, 1) samples full-size pixel (12, 4). Level sizes round
    // down, so the sampled pixel stays inside the full-size layer.
    return model[size_t((y << k) * w + (x << k))];
}

// Changes the pixel but marks nothing dirty; the caller must follow up with qimSetUpdateRect or
// the reduced copies stay as they were.
void writePixel(QimLayer* l, int x, int y, uint8_t v) {
    QimBlockInfo* b = qimLockBlockByPos(l, x, y, 0);
    const int bw = b->rect.right - b->rect.left;
    // The position is given in layer coordinates, so the tile's corner is subtracted first. One
    // byte per pixel, with rows exactly one tile width apart.
    qimBlockPixels(b)[(y - b->rect.top) * bw + (x - b->rect.left)] = v;
    qimUnlockBlock(b);
}

}  // namespace

TEST(QimPyramid, LevelsHalveOriginAndSize) {
    QimLayer* l = qimCreateLayer();
    setInt(l, QLP_WIDTH, 1000);
    setInt(l, QLP_HEIGHT, 601);
    setInt(l, QLP_ORIGIN_X, 10);
    setInt(l, QLP_ORIGIN_Y, 7);
    setInt(l, QLP_OPACITY, 77);
    setInt(l, QLP_RES_X, 3000);
    // Level 0 is the layer itself and creates no copy.
    EXPECT_EQ(GetReducedCopy(l, 0), l);
    EXPECT_EQ(l->reduced, nullptr);
    // Asking for level 2 also builds level 1, because each level is made from the one above it.
    QimLayer* c2 = GetReducedCopy(l, 2);
    QimLayer* c1 = l->reduced;
    struct Case {
        QimLayer* c;
        int32_t x, y, w, h;
    } cases[] = {{c1, 5, 3, 500, 300}, {c2, 2, 1, 250, 150}};
    for (const Case& c : cases) {
        EXPECT_EQ(getInt(c.c, QLP_ORIGIN_X), c.x);
        EXPECT_EQ(getInt(c.c, QLP_ORIGIN_Y), c.y);
        EXPECT_EQ(getInt(c.c, QLP_WIDTH), c.w);
        EXPECT_EQ(getInt(c.c, QLP_HEIGHT), c.h);
        EXPECT_EQ(getInt(c.c, QLP_OPACITY), 77);
        EXPECT_EQ(getInt(c.c, QLP_RES_X), 3000);
        EXPECT_EQ(c.c->picture, nullptr);
    }
    EXPECT_EQ(c2->parent, c1);
    EXPECT_EQ(c1->parent, l);
    EXPECT_EQ(c1->firstBlock, nullptr);  // no pixel block above: no tiles
    qimDeleteLayer(l);
}

TEST(QimPyramid, MaskGetsAChainAsDeep) {
    QimLayer* l = makeLayer(200, 200, 24);
    QimLayer* m = makeLayer(200, 200, 8);
    qimSetLayerProperty(l, QLP_MASK, &m, sizeof m);
    QimLayer* c2 = GetReducedCopy(l, 2);
    EXPECT_EQ(chainLength(l), 2);
    EXPECT_EQ(chainLength(m), 2);
    // The mask level is found by going as many steps down the mask's chain as the copy lies below
    // its layer, two here.
    EXPECT_EQ(qim::FindMaskAtLevel(c2), m->reduced->reduced);
    EXPECT_EQ(qim::FindMaskAtLevel(l), m);
    EXPECT_EQ(qim::FindMaskAtLevel(m), nullptr);
    qimDeleteLayer(l);
}

TEST(QimPyramid, NewCopyIsAllDirtyUntilRefreshed) {
    QimLayer* l = makeLayer(300, 300, 8, [](int x, int y) { return uint8_t(x * 7 + y * 13); });
    QimLayer* c1 = GetReducedCopy(l, 1);
    // 150 pixels need two tiles of 128 each way, so 2 x 2 tiles.
    EXPECT_EQ(blockRects(c1).size(), 4u);  // 150 x 150 in 128 x 128 tiles
    // The dirty rectangle equals the tile's rect, so it is kept in layer coordinates and not
    // relative to the tile.
    for (QimBlockHeader* h = c1->firstBlock; h; h = h->next)
        EXPECT_TRUE(same(h->dirty, qimBlockPointer(h)->rect));
    // A null rectangle refreshes the whole level, after which an empty dirty rectangle means that
    // the tile is up to date.
    RefreshReducedCopy(c1, nullptr);
    for (QimBlockHeader* h = c1->firstBlock; h; h = h->next)
        EXPECT_TRUE(same(h->dirty, RECT{0, 0, 0, 0}));
    for (int y = 0; y < 150; y += 7)
        for (int x = 0; x < 150; x += 5)
            ASSERT_EQ(pixelAt(c1, x, y), uint8_t(2 * x * 7 + 2 * y * 13)) << x << "," << y;
    qimDeleteLayer(l);
}

TEST(QimPyramid, DirtyRectanglesHalveDownTheChain) {
    QimLayer* l = makeLayer(256, 256, 8);
    QimLayer* c2 = GetReducedCopy(l, 2);
    QimLayer* c1 = l->reduced;
    // Refreshing level 2 cleans level 1 as well, since it is the source. Without this the new
    // copies would still be all dirty and hide the marks below.
    RefreshReducedCopy(c2, nullptr);
    RECT r{3, 3, 4, 4};
    qim::MarkLayerDirty(l, &r);
    EXPECT_RECT_EQ(qimBlockHandle(qimBlockPointer(l->firstBlock))->dirty, 3, 3, 4, 4);
    // The left and top edges round down, 3 to 1 to 0, while the right and bottom go 4 to 2 to 1,
    // so the changed pixel stays covered at every level.
    EXPECT_RECT_EQ(qimBlockHandle(qimBlockPointer(c1->firstBlock))->dirty, 1, 1, 2, 2);
    EXPECT_RECT_EQ(qimBlockHandle(qimBlockPointer(c2->firstBlock))->dirty, 0, 0, 1, 1);
    // A second mark grows the dirty rectangle.
    RECT r2{10, 0, 12, 2};
    qim::MarkLayerDirty(l, &r2);
    // At level 1 the second mark is (5, 0)-(6, 1); joined with (1, 1)-(2, 2) it gives (1, 0)-(6,
    // 2). A tile keeps one bounding rectangle, not a list.
    EXPECT_RECT_EQ(qimBlockHandle(qimBlockPointer(c1->firstBlock))->dirty, 1, 0, 6, 2);
    qimDeleteLayer(l);
}

TEST(QimPyramid, RefreshOfAnotherRectangleCopiesNothing) {
    QimLayer* l = makeLayer(512, 256, 8, [](int, int) { return uint8_t(1); });
    QimLayer* c1 = GetReducedCopy(l, 1);
    RefreshReducedCopy(c1, nullptr);
    writePixel(l, 2, 2, 200);
    qimSetUpdateRect(l, 2, 2, 3, 3);
    RECT far{200, 0, 256, 128};  // another tile of level 1
    RefreshReducedCopy(c1, &far);
    // The tile with the change was not asked for, so the copy still has the old value and its
    // dirty mark must remain for the next refresh.
    EXPECT_EQ(pixelAt(c1, 1, 1), 1);
    RECT near{0, 0, 4, 4};
    // This rectangle touches the dirty tile, so level 1 pixel (1, 1) is now taken from (2, 2), the
    // pixel written above.
    RefreshReducedCopy(c1, &near);
    EXPECT_EQ(pixelAt(c1, 1, 1), 200);
    qimDeleteLayer(l);
}

TEST(QimPyramid, RandomEditsAreFollowedAtEveryLevel) {
    // Differential: random edits marked with qimSetUpdateRect, random partial
    // refreshes, against the plain rule "level k pixel (x, y) = pixel (x<<k, y<<k)".
    const int W = 333, H = 301;
    std::vector<uint8_t> model(size_t(W * H));
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            model[size_t(y * W + x)] = uint8_t(x ^ y);
    QimLayer* l = makeLayer(W, H, 8, [&](int x, int y) { return model[size_t(y * W + x)]; }, 64);
    QimLayer* levels[4] = {l, nullptr, nullptr, nullptr};
    levels[3] = GetReducedCopy(l, 3);
    levels[1] = l->reduced;
    levels[2] = levels[1]->reduced;
    // The fixed seed gives the same edits in every run, so a failing round can be repeated.
    std::mt19937 rng(5);
    for (int round = 0; round < 60; ++round) {
        int x0 = int(rng() % W), y0 = int(rng() % H);
        // Edits are 1 to 40 pixels each way, cut at the layer's edge, and never empty.
        int x1 = std::min(W, x0 + 1 + int(rng() % 40)), y1 = std::min(H, y0 + 1 + int(rng() % 40));
        uint8_t v = uint8_t(rng());
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                // The model and the layer must get the same edit, as the model is the only
                // reference for the comparison below.
                model[size_t(y * W + x)] = v;
                writePixel(l, x, y, v);
            }
        // One mark covers the whole edit and comes after the pixels are written.
        qimSetUpdateRect(l, x0, y0, x1, y1);
        // Refresh a random rectangle of a random level, then check that level
        // wherever its tiles are clean.
        int k = 1 + int(rng() % 3);
        QimLayer* c = levels[k];
        RECT r{int(rng() % c->width), int(rng() % c->height), 0, 0};
        r.right = std::min(c->width, r.left + 1 + int(rng() % 60));
        r.bottom = std::min(c->height, r.top + 1 + int(rng() % 60));
        // Every fifth round refreshes the whole level; the others a small rectangle, which may
        // leave tiles dirty.
        RefreshReducedCopy(c, round % 5 == 0 ? nullptr : &r);
        for (QimBlockHeader* h = c->firstBlock; h; h = h->next) {
            // A dirty tile may lawfully hold old pixels, so only clean ones are compared. A lost
            // mark would make a stale tile look clean and fail here.
            if (!same(h->dirty, RECT{0, 0, 0, 0}))
                continue;
            const RECT& tr = qimBlockPointer(h)->rect;
            for (int y = tr.top; y < tr.bottom; y += 3)
                for (int x = tr.left; x < tr.right; x += 3)
                    ASSERT_EQ(pixelAt(c, x, y), expectedAt(model, W, x, y, k))
                        << "round " << round << " level " << k << " at " << x << "," << y;
        }
    }
    qimDeleteLayer(l);
}

TEST(QimPyramid, DeepAndPalettedLayers) {
    // 48 bits: six bytes per pixel are carried.
    QimLayer* deep = makeLayer(40, 40, 48, [](int x, int y) { return uint8_t(x + 3 * y); });
    QimLayer* d1 = GetReducedCopy(deep, 1);
    RefreshReducedCopy(d1, nullptr);
    QimBlockInfo* b = qimLockBlockByPos(d1, 5, 6, 0);
    // Level 1 is 20 pixels wide at six bytes each, so (5, 6) starts at byte 750. It samples (10,
    // 12), whose bytes are all 10 + 36 = 46.
    const uint8_t* px = qimBlockPixels(b) + (6 * 20 + 5) * 6;
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(px[c], uint8_t(10 + 3 * 12));
    qimUnlockBlock(b);
    qimDeleteLayer(deep);

    // The copy owns its own palette; a count beyond 256 is not read past.
    QimLayer* p = makeLayer(20, 20, 8);
    auto* pal = static_cast<QimPalette*>(qimMemAlloc(4 + 4 * 2));
    pal->count = 100000;
    pal->entries[0] = RGBQUAD{1, 2, 3, 0};
    p->palette = pal;
    QimLayer* p1 = GetReducedCopy(p, 1);
    ASSERT_NE(p1->palette, nullptr);
    // A separate palette is needed because the layer and its copy each free their own.
    EXPECT_NE(p1->palette, pal);
    EXPECT_EQ(p1->palette->count, QIM_MAX_PALETTE);
    EXPECT_EQ(qim::paletteColor(p1->palette, 0).rgbRed, 3);
    EXPECT_EQ(qim::paletteColor(p1->palette, 300).rgbRed, 0);  // past the count: black
    QimPalette small{2, {{9, 9, 9, 0}}};
    // Index 2 is the first one past a count of 2 and gives black, as does a null palette.
    EXPECT_EQ(qim::paletteColor(&small, 2).rgbBlue, 0);
    EXPECT_EQ(qim::paletteColor(nullptr, 0).rgbBlue, 0);
    qimDeleteLayer(p);
}
