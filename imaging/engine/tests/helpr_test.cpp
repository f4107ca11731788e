// qimhelpr: tiling, re-tiling, copies, DIB conversions, grey and 24-bit
// conversions, masks and progress.
#include "qim/qimhelpr.h"
#include "win32.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace {

// Builds small layers from pixel formulas, runs one helper call over them and compares single
// bytes with values worked out by hand. layerOf sets a layer's properties, tiles it and fills it
// through pixel, which finds the block that holds a position, so most tests need not know how a
// layer is divided. rects lists the blocks for the tests that do care about the division. Calls
// that must fail run inside raised, which returns the code of a structured exception, or 0 when
// the call returns.
uint32_t raised(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const lh::win32::StructuredException& e) {
        return e.code();
    }
    return 0;
}

void setInt(QimLayer* l, int32_t id, int32_t v) { qimSetLayerProperty(l, id, &v, 4); }
int32_t getInt(QimLayer* l, int32_t id) {
    int32_t v = 0;
    qimGetLayerProperty(l, id, &v, 4);
    return v;
}

// Returns a pointer into the block that holds the point, after unlocking it, so use it at once and
// not across a call that rebuilds the blocks. Rows are packed: in a 24-bit block starting at (128,
// 0) and 128 wide, pixel (130, 1) is at byte (128 + 2) * 3 = 390.
uint8_t* pixel(QimLayer* l, int x, int y) {
    QimBlockInfo* b = qimLockBlockByPos(l, x, y, 0);
    const int bpp = b->depth <= 8 ? 1 : int(b->depth) / 8;
    uint8_t* p = reinterpret_cast<uint8_t*>(b + 1) + ((y - b->rect.top) * (b->rect.right - b->rect.left) + (x - b->rect.left)) * bpp;
    qimUnlockBlock(b);
    return p;
}

// A tiled layer whose pixel (x, y) byte c is f(x, y, c).
QimLayer* layerOf(int w, int h, int depth, const std::function<uint8_t(int, int, int)>& f, uint32_t tile = 128) {
    QimLayer* l = qimCreateLayer();
    setInt(l, QLP_WIDTH, w);
    setInt(l, QLP_HEIGHT, h);
    setInt(l, QLP_DEPTH, depth);
    setInt(l, QLP_TILE_W, int32_t(tile));
    setInt(l, QLP_TILE_H, int32_t(tile));
    // This call gets the measures as arguments, but the properties above are needed as well:
    // qimAdjustBlockLink later receives nothing but the layer.
    qhpCreateTiledBlocks(l, uint32_t(depth), w, h, tile, tile);
    const int bpp = depth <= 8 ? 1 : depth / 8;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < bpp; ++c)
                pixel(l, x, y)[c] = f(x, y, c);
    return l;
}

// The entries are not grey, whatever the name says: entry i has blue 255 - i, green i and red i /
// 2, so entry 2 is (253, 2, 1) and a mix-up of channels shows.
QimPalette* greyPalette(int n) {
    // Four bytes for the count and four for each entry. A layer keeps the pointer it is given, so
    // the tests do not free the palette after handing it over.
    auto* p = static_cast<QimPalette*>(qimMemAlloc(uint32_t(4 + 4 * n)));
    p->count = n;
    for (int i = 0; i < n; ++i)
        (&p->entries[0])[i] = RGBQUAD{uint8_t(255 - i), uint8_t(i), uint8_t(i / 2), 0};
    return p;
}

// Lists the blocks in index order. Text blocks are included, which is why the re-tiling test
// expects one more than the number of pixel tiles.
std::vector<RECT> rects(QimLayer* l) {
    std::vector<RECT> out;
    for (int i = 0;; ++i) {
        QimBlockInfo* b = qimLockBlockByIndex(l, i);
        if (!b)
            break;
        out.push_back(b->rect);
        qimUnlockBlock(b);
    }
    return out;
}

bool same(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace

TEST(QimHelpr, TilingOrderAndSizes) {
    struct Case {
        int w, h, depth;
        int result;
        std::vector<RECT> tiles;
        int firstDataSize;
    } cases[] = {
        {300, 200, 24, 1,
         {{0, 0, 128, 128}, {128, 0, 256, 128}, {256, 0, 300, 128}, {0, 128, 128, 200}, {128, 128, 256, 200},
          {256, 128, 300, 200}},
         48 + 128 * 128 * 3},
        {256, 128, 8, 1, {{0, 0, 128, 128}, {128, 0, 256, 128}}, 48 + 128 * 128},
        {100, 50, 8, 0, {{0, 0, 100, 50}}, 48 + 5000},
        {100, 50, 24, 0, {{0, 0, 100, 50}}, 48 + 15000},
    };
    for (const Case& c : cases) {
        QimLayer* l = qimCreateLayer();
        // The result is 1 when the layer is cut into several tiles and 0 when a single block holds
        // it all. A width of 256 gives exactly two tiles, with no empty third one.
        EXPECT_EQ(qhpCreateTiledBlocks(l, uint32_t(c.depth), c.w, c.h, 128, 128), c.result);
        auto got = rects(l);
        ASSERT_EQ(got.size(), c.tiles.size());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_TRUE(same(got[i], c.tiles[i])) << i;
        QimBlockInfo* b = qimLockBlockByIndex(l, 0);
        // The block size counts the 48-byte header, so the undivided 100 x 50 layer at 24 bits
        // gives 48 + 15000.
        EXPECT_EQ(qimGetBlockSize(b), c.firstDataSize);
        qimUnlockBlock(b);
        qimDeleteLayer(l);
    }
    QimLayer* l = qimCreateLayer();
    EXPECT_EQ(raised([&] { qhpCreateTiledBlocks(l, 24, 10, 10, 0, 128); }), QERR_FAIL);
    // One tile would need 70000 * 70000 * 3 bytes, about 14.7 billion, which does not fit in 32
    // bits. The size must be found too large rather than wrap round to a small allocation.
    EXPECT_EQ(raised([&] { qhpCreateTiledBlocks(l, 24, 70000, 70000, 70000, 70000); }), QERR_NOMEMORY);
    EXPECT_EQ(raised([&] { qhpCreateTiledBlocks(l, 24, -4, 10, 128, 128); }), QERR_FAIL);
    qimDeleteLayer(l);
}

TEST(QimHelpr, ReTilingKeepsPixelsAndTextBlocks) {
    QimLayer* l = layerOf(300, 200, 24, [](int x, int y, int c) { return uint8_t(x + 7 * y + 50 * c); });
    QimBlockInfo* text = qimCreateTextBlock(nullptr);
    qimAttachBlock(text, l);
    setInt(l, QLP_TILE_W, 64);
    setInt(l, QLP_TILE_H, 100);
    qimAdjustBlockLink(l);
    auto r = rects(l);
    // A width of 300 needs five tiles of 64 and a height of 200 needs two of 100; the text block
    // is the eleventh.
    ASSERT_EQ(r.size(), 5u * 2u + 1u);
    EXPECT_TRUE(same(r[1], RECT{64, 0, 128, 100}));
    // The text block moves behind the new pixel tiles as the same object, not as a copy.
    QimBlockInfo* last = qimLockBlockByIndex(l, 10);
    EXPECT_EQ(last, text);
    qimUnlockBlock(last);
    // Steps of 13 and 11 sample pixels in all of the new tiles without visiting each one.
    for (int y = 0; y < 200; y += 13)
        for (int x = 0; x < 300; x += 11)
            ASSERT_EQ(pixel(l, x, y)[1], uint8_t(x + 7 * y + 50)) << x << "," << y;
    qimDeleteLayer(l);
}

TEST(QimHelpr, FailedReTilingLeavesTheLayerAsItWas) {
    QimLayer* l = layerOf(200, 100, 8, [](int x, int, int) { return uint8_t(x); });
    // A block that claims more rows than it holds makes the re-tiling fail.
    QimBlockInfo* bad = qimLockBlockByIndex(l, 1);
    // Block 1 is 72 x 100 pixels and holds 7200 bytes; with 5000 rows it would need 360000.
    bad->rect.bottom = 5000;
    qimUnlockBlock(bad);
    // Taken after the block was altered, so the comparison below is with the state right before
    // the failing call.
    const auto before = rects(l);
    setInt(l, QLP_TILE_W, 50);
    EXPECT_EQ(raised([&] { qimAdjustBlockLink(l); }), QERR_FAIL);
    const auto after = rects(l);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(pixel(l, 100, 3)[0], 100);
    // The pointer is still good because the failed call kept the old blocks. The true height is
    // put back before the layer is deleted.
    bad->rect.bottom = 100;
    qimDeleteLayer(l);
}

TEST(QimHelpr, LayerAndDibRoundTrip) {
    // The stride is the row length rounded up to a multiple of four, as DIB rows require: 3 * 3 =
    // 9 becomes 12, and 129 * 3 = 387 becomes 388. The cases with 129 or 130 pixels also cross a
    // tile edge at 128.
    struct Case {
        int w, h, depth;
        int palette;
        int stride;
    } cases[] = {{3, 2, 24, 0, 12}, {5, 130, 8, 256, 8}, {200, 3, 8, 17, 200}, {129, 129, 24, 0, 388}};
    for (const Case& c : cases) {
        QimLayer* l = layerOf(c.w, c.h, c.depth, [](int x, int y, int ch) { return uint8_t(x * 3 + y * 5 + ch); });
        if (c.palette) {
            QimPalette* p = greyPalette(c.palette);
            // The property's value is the pointer itself, so its address and the size of a pointer
            // are passed.
            qimSetLayerProperty(l, QLP_PALETTE, &p, sizeof p);
        }
        HGLOBAL dib = qimLayerToDib(l);
        ASSERT_NE(dib, nullptr);
        auto* bi = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
        EXPECT_EQ(bi->biClrUsed, uint32_t(c.palette));
        EXPECT_EQ(bi->biSizeImage, uint32_t(c.stride * c.h));
        EXPECT_EQ(bi->biBitCount, c.depth);
        // The layer's first row is the DIB's last stored row.
        const uint8_t* rows = reinterpret_cast<uint8_t*>(bi) + 40 + 4 * c.palette;
        EXPECT_EQ(rows[size_t(c.h - 1) * size_t(c.stride)], pixel(l, 0, 0)[0]);
        GlobalUnlock(dib);
        QimLayer* back = qimDibToLayer(dib);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(getInt(back, QLP_WIDTH), c.w);
        EXPECT_EQ(getInt(back, QLP_DEPTH), c.depth);
        const int bpp = c.depth / 8;
        for (int y = 0; y < c.h; y += 7)
            for (int x = 0; x < c.w; x += 3)
                for (int ch = 0; ch < bpp; ++ch)
                    ASSERT_EQ(pixel(back, x, y)[ch], pixel(l, x, y)[ch]);
        QimPalette* bp = nullptr;
        qimGetLayerProperty(back, QLP_PALETTE, &bp, sizeof bp);
        EXPECT_EQ(bp ? bp->count : 0, c.palette);
        if (bp) {
            // Green equals the index in greyPalette, so the last entry shows that the whole table
            // made the trip.
            EXPECT_EQ((&bp->entries[0])[c.palette - 1].rgbGreen, uint8_t(c.palette - 1));
        }
        GlobalFree(dib);
        qimDeleteLayer(back);
        qimDeleteLayer(l);
    }
}

TEST(QimHelpr, MalformedDibsAreRefused) {
    // The sound case needs 40 bytes of header, 16 for four colours and two rows of 5 pixels padded
    // to 8, 72 in all. It shows that the base header is accepted, so each refusal comes from what
    // the case spoils. A third row or a table of 200 colours would run past those 72 bytes. The
    // wrong-format cases get 4096 bytes, so that lack of room is not the reason for refusing them.
    struct Case {
        const char* what;
        std::function<void(BITMAPINFOHEADER&)> spoil;
        size_t size;  // bytes of the global block
    } cases[] = {
        {"sound", [](BITMAPINFOHEADER&) {}, 40 + 4 * 4 + 8 * 2},
        {"rows beyond the block", [](BITMAPINFOHEADER& h) { h.biHeight = 3; }, 40 + 16 + 8 * 2},
        {"table beyond the block", [](BITMAPINFOHEADER& h) { h.biClrUsed = 200; }, 40 + 16 + 8 * 2},
        {"more than 256 colours", [](BITMAPINFOHEADER& h) { h.biClrUsed = 300; }, 4096},
        {"4 bits", [](BITMAPINFOHEADER& h) { h.biBitCount = 4; }, 4096},
        {"32 bits", [](BITMAPINFOHEADER& h) { h.biBitCount = 32; }, 4096},
        {"top-down", [](BITMAPINFOHEADER& h) { h.biHeight = -2; }, 4096},
        {"compressed", [](BITMAPINFOHEADER& h) { h.biCompression = BI_RLE8; }, 4096},
        {"core header", [](BITMAPINFOHEADER& h) { h.biSize = 12; }, 4096},
        {"huge", [](BITMAPINFOHEADER& h) { h.biWidth = 1 << 30; }, 4096},
        {"header cut", [](BITMAPINFOHEADER&) {}, 20},
    };
    for (const Case& c : cases) {
        HGLOBAL g = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, c.size);
        auto* p = static_cast<uint8_t*>(GlobalLock(g));
        BITMAPINFOHEADER h{};
        h.biSize = 40;
        h.biWidth = 5;
        h.biHeight = 2;
        h.biPlanes = 1;
        h.biBitCount = 8;
        h.biClrUsed = 4;
        c.spoil(h);
        // The cut case has only 20 bytes, so no more than that may be copied into the block.
        std::memcpy(p, &h, std::min(sizeof h, c.size));
        GlobalUnlock(g);
        QimLayer* l = qimDibToLayer(g);
        EXPECT_EQ(l != nullptr, std::string(c.what) == "sound") << c.what;
        qimDeleteLayer(l);
        GlobalFree(g);
    }
    EXPECT_EQ(qimDibToLayer(nullptr), nullptr);
}

TEST(QimHelpr, GreyAndTrueColourConversions) {
    // Channels are stored blue, green, red: the first pixel is pure blue and the second pure
    // green.
    QimLayer* rgb = layerOf(2, 1, 24, [](int x, int, int c) { return uint8_t(x == 0 ? (c == 0 ? 255 : 0) : (c == 1 ? 255 : 0)); });
    qimLayerTrClrToGray24(rgb);
    // The results fit the usual luminance weights: 0.114 * 255 is about 29 for blue and 0.587 *
    // 255 about 150 for green.
    EXPECT_EQ(pixel(rgb, 0, 0)[0], 29);
    EXPECT_EQ(pixel(rgb, 0, 0)[2], 29);
    EXPECT_EQ(pixel(rgb, 1, 0)[1], 150);
    qimDeleteLayer(rgb);

    QimLayer* pal = layerOf(4, 1, 8, [](int x, int, int) { return uint8_t(x == 3 ? 200 : x); });
    QimPalette* p = greyPalette(3);  // index 200 lies past the palette
    qimSetLayerProperty(pal, QLP_PALETTE, &p, sizeof p);
    QimLayer* tc = qimCreateLayer();
    qimLayerToTrueColor(pal, tc);
    EXPECT_EQ(getInt(tc, QLP_DEPTH), 24);
    // Starts as a non-null value, so finding null afterwards proves that the getter wrote it.
    QimPalette* none = reinterpret_cast<QimPalette*>(1);
    qimGetLayerProperty(tc, QLP_PALETTE, &none, sizeof none);
    EXPECT_EQ(none, nullptr);
    QimPalette* kept = nullptr;
    qimGetLayerProperty(pal, QLP_PALETTE, &kept, sizeof kept);
    // The conversion reads the source's palette but leaves it in place, still the same object.
    EXPECT_EQ(kept, p);
    EXPECT_EQ(pixel(tc, 1, 0)[0], 254);
    EXPECT_EQ(pixel(tc, 1, 0)[1], 1);
    // Index 200 has no entry in a palette of three and must not be looked up beyond its end.
    EXPECT_EQ(pixel(tc, 3, 0)[0], 0);  // black
    qimDeleteLayer(tc);

    qimLayerToGrayScale(pal);
    EXPECT_EQ(getInt(pal, QLP_DEPTH), 8);
    qimGetLayerProperty(pal, QLP_PALETTE, &kept, sizeof kept);
    EXPECT_EQ(kept->count, 256);
    EXPECT_EQ((&kept->entries[0])[77].rgbGreen, 77);
    // No weighting takes place here: weighting entry 2, (253, 2, 1), as in the 24-bit conversion
    // would give about 30.
    EXPECT_EQ(pixel(pal, 2, 0)[0], 1);  // the red of entry 2
    qimDeleteLayer(pal);

    QimBlockInfo* thumb = qimCreateBlock(48 + 4 * 2, 0);  // 3 x 2, rows padded to 4
    thumb->rect = RECT{0, 0, 3, 2};
    thumb->depth = 8;
    // Row 1 starts at byte 4 because of the padding, so this is pixel (2, 1).
    reinterpret_cast<uint8_t*>(thumb + 1)[4 + 2] = 99;
    QimBlockInfo* t24 = qimThumbToTrueColor(thumb, nullptr);
    ASSERT_NE(t24, nullptr);
    EXPECT_EQ(t24->depth, 24u);
    EXPECT_EQ(qimGetBlockSize(t24), 48 + 12 * 2);
    // Rows of 3 * 3 = 9 bytes are padded to 12, so pixel (2, 1) is at 12 + 6. Without a palette
    // the index itself becomes the colour value.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(t24 + 1)[12 + 6], 99);
    qimDeleteBlock(t24);
    qimDeleteBlock(thumb);
}

TEST(QimHelpr, CopiesCarryMaskAndProperties) {
    QimLayer* src = layerOf(20, 10, 24, [](int x, int, int) { return uint8_t(x); });
    qimSetLayerProperty(src, QLP_NAME, "name", 5);
    setInt(src, QLP_AUX8, 88);
    setInt(src, QLP_ORIGIN_X, -4);
    QimLayer* mask = layerOf(20, 10, 8, [](int, int y, int) { return uint8_t(y * 20); });
    // From here on the mask belongs to src, so the test does not delete it separately.
    qimSetLayerProperty(src, QLP_MASK, &mask, sizeof mask);
    QimLayer* dst = qimCreateLayer();
    qimCopyLayerData(src, dst);
    EXPECT_EQ(getInt(dst, QLP_AUX8), 88);
    EXPECT_EQ(getInt(dst, QLP_ORIGIN_X), -4);
    char name[8] = {};
    // The returned length of 5 includes the terminating zero.
    EXPECT_EQ(qimGetLayerProperty(dst, QLP_NAME, name, 8), 5);
    EXPECT_STREQ(name, "name");
    EXPECT_EQ(pixel(dst, 7, 3)[0], 7);
    QimLayer* dmask = nullptr;
    qimGetLayerProperty(dst, QLP_MASK, &dmask, sizeof dmask);
    ASSERT_NE(dmask, nullptr);
    // The copy needs a mask of its own; with a shared one, deleting dst would pull it away from
    // src.
    EXPECT_NE(dmask, mask);
    EXPECT_EQ(pixel(dmask, 0, 4)[0], 80);
    qimDeleteLayer(dst);
    qimDeleteLayer(src);
}

TEST(QimHelpr, MaskTablesAndMerging) {
    struct Case {
        int t, s, mul, cut;
    } cases[] = {{255, 255, 255, 0}, {255, 128, 128, 127}, {128, 128, 64, 63}, {255, 0, 0, 255}, {200, 100, 78, 121}};
    // The product is t * s / 255 and the cut is t * (255 - s) / 255, both rounded down. For 200
    // and 100 they are 78 and 121, so the cut is not simply t minus the product, which would be
    // 122.
    for (const Case& c : cases) {
        EXPECT_EQ(qimMaskMul(uint8_t(c.t), uint8_t(c.s)), c.mul);
        EXPECT_EQ(qimMaskCut(uint8_t(c.t), uint8_t(c.s)), c.cut);
    }
    // Tiles of 64 in the target and 16 in the source make the merge below cross block edges at
    // different places in each layer.
    QimLayer* target = layerOf(150, 20, 8, [](int, int, int) { return uint8_t(200); }, 64);
    QimLayer* source = layerOf(30, 30, 8, [](int, int, int) { return uint8_t(255); }, 16);
    qimMergeMask(target, 500, 0, 600, 10, source, 0, 0, 1);  // wholly outside: nothing
    EXPECT_EQ(pixel(target, 149, 5)[0], 200);
    // Subtracting a full source clears the covered part. Target x pairs with
    // source x + x0 - sx: 60 with 10, so the 30-wide source ends at 80.
    qimMergeMask(target, 60, 2, 100, 8, source, 110, 0, 1);
    // The right and bottom edges are exclusive: row 7 is still cleared, row 8 is not.
    EXPECT_EQ(pixel(target, 60, 2)[0], 0);
    EXPECT_EQ(pixel(target, 79, 7)[0], 0);
    EXPECT_EQ(pixel(target, 80, 7)[0], 200);
    EXPECT_EQ(pixel(target, 60, 8)[0], 200);
    EXPECT_EQ(pixel(target, 59, 2)[0], 200);
    // A last argument of 0 multiplies by the source instead of subtracting it.
    qimMergeMask(target, 0, 0, 10, 10, source, 0, 0, 0);
    EXPECT_EQ(pixel(target, 5, 5)[0], 200);  // times 255 / 255
    qimDeleteLayer(target);
    qimDeleteLayer(source);
}

TEST(QimHelpr, MaskFromAOneBitBitmap) {
    QimLayer* l = layerOf(10, 4, 24, [](int, int, int) { return uint8_t(0); });
    // Laid out like a packed DIB: header, two colours, then four rows. Eight pixels take one byte,
    // and each row is padded to four.
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD table[2];
        uint8_t rows[4][4];
    } bmp{};
    bmp.h.biSize = 40;
    bmp.h.biWidth = 8;
    bmp.h.biHeight = 4;
    bmp.h.biBitCount = 1;
    bmp.h.biClrUsed = 2;
    bmp.table[0] = RGBQUAD{0, 0, 0, 0};
    bmp.table[1] = RGBQUAD{255, 255, 255, 0};
    // 0xA0 is 1010 0000 in binary, and the highest bit is the leftmost pixel.
    bmp.rows[3][0] = 0xA0;  // the image's top row (stored last): pixels 0 and 2 set
    QimLayer* m = qimCreateMaskFromLayer(l, 1, 0, 10, 4, &bmp.h, 0, 0);
    EXPECT_EQ(getInt(m, QLP_DEPTH), 8);
    EXPECT_EQ(pixel(m, 1, 0)[0], 255);  // bitmap pixel (0, 0) lands on (x0, y0)
    EXPECT_EQ(pixel(m, 2, 0)[0], 0);
    EXPECT_EQ(pixel(m, 3, 0)[0], 255);
    EXPECT_EQ(pixel(m, 0, 0)[0], 0);  // left of the rectangle
    // The bitmap is 8 pixels wide and starts at x 1, so it covers x 1 to 8, although the rectangle
    // reaches to 10.
    EXPECT_EQ(pixel(m, 9, 0)[0], 0);  // beyond the bitmap
    bmp.h.biBitCount = 24;  // not read: the mask stays empty
    QimLayer* empty = qimCreateMaskFromLayer(l, 0, 0, 10, 4, &bmp.h, 0, 0);
    EXPECT_EQ(pixel(empty, 1, 0)[0], 0);
    qimDeleteLayer(empty);
    qimDeleteLayer(m);
    qimDeleteLayer(l);
}

TEST(QimHelpr, ProgressReachesTheViewProc) {
    struct Seen {
        std::vector<std::pair<uint32_t, QimIORecord>> calls;
    } seen;
    QimView* v = qimCreateView(nullptr, nullptr);
    EXPECT_EQ(qimGetAbortFlag(v), 0);  // no view proc yet
    qimShowPercentage(nullptr, 5);
    qimSetViewProc(
        v,
        [](QimView*, uint32_t msg, void* rec, uintptr_t user) -> int32_t {
            QimIORecord r{};
            // The record is copied, as only the copy can be relied on after the call; a message
            // without one is stored as zeros.
            if (rec)
                r = *static_cast<QimIORecord*>(rec);
            reinterpret_cast<Seen*>(user)->calls.push_back({msg, r});
            // The 7 is an arbitrary mark: getting it back from qimGetAbortFlag shows that the
            // proc's answer is passed on unchanged.
            return msg == QVM_ABORT ? 7 : 0;
        },
        reinterpret_cast<uintptr_t>(&seen));
    qimShowPercentage(v, 40);
    qimIOPrepareView(v);
    QimLayer* l = qimCreateLayer();
    qimDrawLayerToView(l, v, 0, 10, 300, 20, 66, 1, 2, 3, 4);
    EXPECT_EQ(qimGetAbortFlag(v), 7);
    // Percentage, prepare, rows and abort, in that order. The two calls made before the proc was
    // set left no trace.
    ASSERT_EQ(seen.calls.size(), 4u);
    EXPECT_EQ(seen.calls[0].second.percent, 40);
    EXPECT_EQ(seen.calls[0].second.kind, QIO_PERCENT);
    EXPECT_EQ(seen.calls[1].second.kind, QIO_PREPARE);
    const QimIORecord& rows = seen.calls[2].second;
    EXPECT_EQ(rows.percent, 66);
    EXPECT_EQ(rows.kind, QIO_ROWS);
    EXPECT_EQ(rows.layer, l);
    EXPECT_EQ(rows.top, 10);
    EXPECT_EQ(rows.bottom, 20);
    EXPECT_EQ(seen.calls[3].first, QVM_ABORT);
    qimDeleteLayer(l);
    qimDestroyView(v);
}

TEST(QimHelpr, ViewToDibComposesThePicture) {
    QimPicture* pic = qimCreatePicture();
    int32_t w = 5, h = 3;
    qimSetPictureProperty(pic, QPP_WIDTH, &w, 4);
    qimSetPictureProperty(pic, QPP_HEIGHT, &h, 4);
    QimLayer* l = layerOf(5, 3, 24, [](int x, int y, int c) { return uint8_t(10 * x + y + c); });
    qimInsertLayer(pic, l, 0);
    QimView* v = qimCreateView(nullptr, nullptr);
    qimSetViewPicture(v, pic);
    HGLOBAL dib = qimViewToDib(v);
    auto* p = static_cast<uint8_t*>(GlobalLock(dib));
    EXPECT_EQ(reinterpret_cast<BITMAPINFOHEADER*>(p)->biBitCount, 24);
    // Stride 16; picture row 0 is the last stored row.
    EXPECT_EQ(p[40 + 2 * 16 + 3 * 3], 30);
    // Stored row 0 is picture row 2. Pixel 1, channel 2 there holds 10 * 1 + 2 + 2 = 14.
    EXPECT_EQ(p[40 + 0 * 16 + 1 * 3 + 2], 10 + 2 + 2);
    GlobalUnlock(dib);
    GlobalFree(dib);
    // The inserted layer goes with the picture, so only the view and the picture are released.
    qimDestroyView(v);
    qimDeletePicture(pic);
}
