// Layers: built-in and custom properties, places in a picture, point
// conversions and ownership.
#include "engine_test_util.h"
#include "engin/engine_p.h"

#include <cstring>
#include <string>

using namespace qimtest;

namespace {

// A picture holding n fresh layers; layers[i] sits at index i + 1.
struct Stack {
    QimPicture* pic = qimCreatePicture();
    std::vector<QimLayer*> layers;
    // Inserting at 0 appends, so after the loop layers[i] has index i + 1 and AUX2 mark i + 1. The
    // mark stays with the layer when it moves, which lets order() show who sits where.
    explicit Stack(int n) {
        for (int i = 0; i < n; ++i) {
            layers.push_back(qimCreateLayer());
            setInt(layers.back(), QLP_AUX2, i + 1);  // remembers its first place
            qimInsertLayer(pic, layers.back(), 0);
        }
    }
    // Deletes only the picture, which takes its layers along. A test that extracts a layer must
    // put it back or delete it itself.
    ~Stack() { qimDeletePicture(pic); }
    // The AUX2 marks in list order.
    std::vector<int> order() const {
        std::vector<int> out;
        int expected = 1;
        // The walk also checks the list itself: indexes must run 1, 2, 3 without gaps, and
        // layerCount must equal the number of linked layers.
        for (QimLayer* l = pic->firstLayer; l; l = l->next) {
            EXPECT_EQ(l->index, expected++);
            out.push_back(l->aux2);
        }
        EXPECT_EQ(pic->layerCount, int32_t(out.size()));
        return out;
    }
};

}  // namespace

TEST(QimLayer, NewLayerDefaults) {
    QimLayer* l = qimCreateLayer();
    EXPECT_EQ(l->tag, QIM_TAG_LAYER);
    EXPECT_EQ(l->self, l);
    for (int32_t id = -2; id >= -19; --id) {
        // A 4-byte property overwrites only the low half of v and leaves the rest at -1, so it is
        // compared as int32_t. A pointer property must fill all 64 bits.
        int64_t v = -1;
        const int32_t n = qimGetLayerProperty(l, id, &v, 8);
        const bool pointer = id == QLP_PALETTE || id == QLP_MASK;
        EXPECT_EQ(n, pointer ? int32_t(sizeof(void*)) : 4) << id;
        const int32_t expected = id == QLP_OPACITY ? 255 : (id == QLP_TILE_W || id == QLP_TILE_H) ? 128 : 0;
        EXPECT_EQ(pointer ? v : int32_t(v), expected) << id;
    }
    qimDeleteLayer(l);
}

TEST(QimLayer, BuiltinSetRules) {
    QimLayer* l = qimCreateLayer();
    int32_t v = 0x1234;
    // With size 1 only the first byte in memory is taken, which is 0x34 of 0x1234 on a
    // little-endian machine. Opacity accepts a single byte; the 4-byte properties below do not.
    qimSetLayerProperty(l, QLP_OPACITY, &v, 1);
    int32_t out = -1;
    EXPECT_EQ(qimGetLayerProperty(l, QLP_OPACITY, &out, 4), 4);
    EXPECT_EQ(out, 0x34);
    qimSetLayerProperty(l, QLP_OPACITY, &v, 0);  // size 0: ignored
    EXPECT_EQ(getInt(l, QLP_OPACITY), 0x34);
    qimSetLayerProperty(l, QLP_RES_X, &v, 3);  // too small: ignored
    EXPECT_EQ(getInt(l, QLP_RES_X), 0);
    qimSetLayerProperty(l, QLP_RES_X, &v, -1);  // compared unsigned: taken
    EXPECT_EQ(getInt(l, QLP_RES_X), 0x1234);
    // Null data with a valid size leaves the value alone, and the null layer two lines on is
    // simply ignored.
    qimSetLayerProperty(l, QLP_RES_Y, nullptr, 4);
    EXPECT_EQ(getInt(l, QLP_RES_Y), 0);
    qimSetLayerProperty(nullptr, QLP_RES_X, &v, 4);
    // The call returns the new version. It gives 1 although several sets came before, so setting a
    // property does not count as a version step.
    EXPECT_EQ(qimIncreaseLayerVersion(l, 0), 1);
    EXPECT_EQ(qimIncreaseLayerVersion(l, 0), 2);
    EXPECT_EQ(getInt(l, QLP_VERSION), 2);
    qimDeleteLayer(l);
}

TEST(QimLayer, SizeChangeDropsReducedCopies) {
    QimLayer* l = makeLayer(300, 200, 24);
    qim::GetReducedCopy(l, 2);
    ASSERT_NE(l->reduced, nullptr);
    // Writing the size the layer already has keeps the copies; only a real change, 300 to 301
    // below, drops the chain, since its levels were built for the old size.
    setInt(l, QLP_WIDTH, 300);
    EXPECT_NE(l->reduced, nullptr);
    setInt(l, QLP_HEIGHT, 200);
    EXPECT_NE(l->reduced, nullptr);
    setInt(l, QLP_WIDTH, 301);
    EXPECT_EQ(l->reduced, nullptr);
    // The width change removed the chain, so a new one is needed to test the height separately.
    qim::GetReducedCopy(l, 1);
    setInt(l, QLP_HEIGHT, 7);
    EXPECT_EQ(l->reduced, nullptr);
    qimDeleteLayer(l);
}

TEST(QimLayer, InsertExtractAndReorder) {
    {
        Stack s(3);
        QimLayer* extra = qimCreateLayer();
        setInt(extra, QLP_AUX2, 9);
        // Place 0 means the end, and the result is the 1-based index the layer received: three
        // layers before, so 4.
        EXPECT_EQ(qimInsertLayer(s.pic, extra, 0), 4);
        EXPECT_EQ(s.order(), (std::vector<int>{1, 2, 3, 9}));
        QimLayer* front = qimCreateLayer();
        setInt(front, QLP_AUX2, 7);
        EXPECT_EQ(qimInsertLayer(s.pic, front, 2), 2);
        EXPECT_EQ(s.order(), (std::vector<int>{1, 7, 2, 3, 9}));
        QimLayer* beyond = qimCreateLayer();
        setInt(beyond, QLP_AUX2, 8);
        // A place past the end is cut to the end: five layers are there, so 99 becomes 6.
        EXPECT_EQ(qimInsertLayer(s.pic, beyond, 99), 6);
        EXPECT_EQ(s.order(), (std::vector<int>{1, 7, 2, 3, 9, 8}));
    }
    {
        Stack s(5);
        // Setting the index moves the layer within the list and renumbers the others; it is not a
        // plain field write.
        setInt(s.layers[2], QLP_INDEX, 1);
        EXPECT_EQ(s.order(), (std::vector<int>{3, 1, 2, 4, 5}));
        // Mark 1 sits at place 2 by now. Moving it to 5 closes the gap behind it, so 2, 4 and 5
        // each step forward.
        setInt(s.layers[0], QLP_INDEX, 5);
        EXPECT_EQ(s.order(), (std::vector<int>{3, 2, 4, 5, 1}));

        QimLayer* out = qimExtractLayer(s.pic, 2);
        EXPECT_EQ(out, s.layers[1]);
        EXPECT_EQ(out->picture, nullptr);
        EXPECT_EQ(out->index, 2);  // keeps its own index and link
        // The link is stale: it still points at mark 4, inside a list the layer has left. Use
        // out->picture, which is null, to tell whether a layer is in a picture.
        EXPECT_EQ(out->next, s.layers[3]);
        EXPECT_EQ(s.order(), (std::vector<int>{3, 4, 5, 1}));
        EXPECT_EQ(qimExtractLayer(s.pic, 9), nullptr);
        EXPECT_EQ(qimExtractLayer(nullptr, 1), nullptr);
        // Putting the layer back also returns its ownership to the picture, so the end of the
        // scope frees it.
        EXPECT_EQ(qimInsertLayer(s.pic, out, 1), 1);
        EXPECT_EQ(s.order(), (std::vector<int>{2, 3, 4, 5, 1}));
        // A layer that already sits in a picture is not linked in twice.
        EXPECT_EQ(raised([&] { qimInsertLayer(s.pic, out, 3); }), QERR_FAIL);
        // This layer is already in a picture, which alone would give QERR_FAIL, so the result
        // shows that the null picture is tested first.
        EXPECT_EQ(raised([&] { qimInsertLayer(nullptr, qimGetLayer(s.pic, 1), 1); }), QERR_NOOBJECT);
    }
}

TEST(QimLayer, PropertyIds) {
    QimLayer* l = qimCreateLayer();
    int32_t ids[20] = {};
    EXPECT_EQ(qimGetLayerPropIDs(l, ids, 5), 5);
    // The built-in ids come in a fixed order that is not numeric: -7 follows -5, and -6 appears
    // near the end. Callers may depend on this order.
    EXPECT_EQ(std::vector<int32_t>(ids, ids + 5), (std::vector<int32_t>{-2, -3, -4, -5, -7}));
    qimSetLayerProperty(l, QLP_NAME, "abc", 4);
    // 18 built-in ids plus the name, which is a custom property and therefore comes after them.
    EXPECT_EQ(qimGetLayerPropIDs(l, ids, 20), 19);
    EXPECT_EQ(std::vector<int32_t>(ids, ids + 19),
              (std::vector<int32_t>{-2, -3, -4, -5, -7, -9, -10, -11, -12, -13, -14, -19, -8, -16, -17, -15, -6, -18, -1}));
    // With no buffer the call returns the full count, so a caller can ask for the size first.
    EXPECT_EQ(qimGetLayerPropIDs(l, nullptr, 0), 19);
    EXPECT_EQ(qimGetLayerPropIDs(nullptr, ids, 20), 0);
    qimDeleteLayer(l);
}

TEST(QimLayer, CustomProperties) {
    QimLayer* l = qimCreateLayer();
    const char name[] = "ten chars!";
    // Ten characters and the terminator make 11 bytes, the size reported below.
    qimSetLayerProperty(l, QLP_NAME, name, int32_t(sizeof name));
    char buf[16] = {};
    // A short buffer gets what fits, and the result is the number of bytes copied. With a null
    // buffer or size 0 the result is the full stored size instead.
    EXPECT_EQ(qimGetLayerProperty(l, QLP_NAME, buf, 4), 4);
    EXPECT_EQ(std::string(buf), "ten ");
    EXPECT_EQ(qimGetLayerProperty(l, QLP_NAME, nullptr, 4), 11);
    EXPECT_EQ(qimGetLayerProperty(l, QLP_NAME, buf, 0), 11);
    EXPECT_EQ(qimGetLayerProperty(l, 77, buf, 16), 0);

    QimLayer* anon = qimCreateLayer();
    int32_t v = 5;
    qimSetLayerProperty(anon, 100, &v, 4);
    // The layer has another custom property but no name, so the removal must search past id 100
    // and leave it intact.
    qimSetLayerProperty(anon, QLP_NAME, nullptr, 0);  // removing an absent name
    int32_t back = 0;
    EXPECT_EQ(qimGetLayerProperty(anon, 100, &back, 4), 4);
    EXPECT_EQ(back, 5);
    qimDeleteLayer(anon);
    qimDeleteLayer(l);
}

TEST(QimLayer, PointConversions) {
    QimLayer* l = qimCreateLayer();
    setInt(l, QLP_ORIGIN_X, -7);
    setInt(l, QLP_ORIGIN_Y, 3);
    QimView* v = qimCreateView(nullptr, nullptr);
    qimSetZoomFact(v, 1, 2, nullptr);
    POINT pts[2] = {{4, 0}, {10, 1}};
    qimLPtoVP(l, v, pts, 2);
    // 4 - 7 = -3, and half of that rounds down to -2; truncation towards zero would give -1. The
    // second point is (10 - 7, 1 + 3) = (3, 4), which becomes (1, 2).
    EXPECT_EQ(pts[0].x, -2);
    EXPECT_EQ(pts[1].x, 1);
    EXPECT_EQ(pts[1].y, 2);
    POINT p[1] = {{1, 1}};
    qimLPtoPP(l, p, 1);
    EXPECT_EQ(p[0].x, -6);
    EXPECT_EQ(p[0].y, 4);
    qimPPtoLP(l, p, 1);
    EXPECT_EQ(p[0].x, 1);
    EXPECT_EQ(p[0].y, 1);
    qimDestroyView(v);
    qimDeleteLayer(l);
}

TEST(QimLayer, OwnsMaskPaletteBlocksAndCopies) {
    // Everything hung on the layer is freed with it (the leak checker sees the rest).
    QimLayer* l = makeLayer(300, 200, 8);
    QimLayer* mask = makeLayer(300, 200, 8);
    // The value of a pointer property is the pointer itself, so its address is passed. From here
    // on the layer owns the mask.
    qimSetLayerProperty(l, QLP_MASK, &mask, sizeof mask);
    qimSetLayerProperty(l, QLP_MASK, &mask, sizeof mask);  // the same mask again is kept
    EXPECT_EQ(l->mask, mask);
    EXPECT_EQ(mask->tag, QIM_TAG_LAYER);
    auto* pal = static_cast<QimPalette*>(qimMemAlloc(4 + 4 * 256));
    pal->count = 256;
    qimSetLayerProperty(l, QLP_PALETTE, &pal, sizeof pal);
    QimPalette* got = nullptr;
    EXPECT_EQ(qimGetLayerProperty(l, QLP_PALETTE, &got, sizeof got), int32_t(sizeof got));
    // The get hands out the layer's own palette, not a copy, so the caller must not free it.
    EXPECT_EQ(got, pal);
    qimSetLayerProperty(l, QLP_NAME, "n", 2);
    // Building copies of the layer builds a chain on its mask too.
    qim::GetReducedCopy(l, 3);
    EXPECT_NE(mask->reduced, nullptr);
    QimLayer* other = qimCreateLayer();
    // The variable mask dangles after this call and must not be used again.
    qimSetLayerProperty(l, QLP_MASK, &other, sizeof other);  // the old mask is deleted
    EXPECT_EQ(l->mask, other);
    qimDeleteLayer(l);
}

TEST(QimLayer, UpdateRectReachesViewsAndCopies) {
    QimPicture* pic = qimCreatePicture();
    QimLayer* l = makeLayer(256, 256, 24);
    setInt(l, QLP_ORIGIN_X, 10);
    qimInsertLayer(pic, l, 0);
    QimLayer* c1 = qim::GetReducedCopy(l, 1);
    // A new copy starts out all dirty. Refreshing it first leaves only the later update in its
    // dirty rectangle.
    qim::RefreshReducedCopy(c1, nullptr);
    QimView* v = qimCreateView(nullptr, nullptr);
    qimSetViewPicture(v, pic);
    qimSetViewSize(v, 300, 300);
    v->offScreen = qimCreateBlock(48, 0);  // as after a first draw
    v->invalid = qimRegionCreateRect(0, 0, 1, 1);
    qimSetUpdateRect(l, 0, 0, 4, 4);
    RECT* rects = nullptr;
    int32_t n = 0;
    qimRegionGetRect(v->invalid, &rects, &n);
    // The update (0, 0)-(4, 4) lands at (10, 0)-(14, 4) in the view; joined with the initial 1 x 1
    // region, its bounds are (0, 0)-(14, 4).
    EXPECT_RECT_EQ(rects[0], 0, 0, 14, 4);  // the layer's origin is applied
    // The copy is marked in layer coordinates, so the origin plays no part and the rectangle is
    // just halved.
    EXPECT_RECT_EQ(qimBlockHandle(qimBlockPointer(c1->firstBlock))->dirty, 0, 0, 2, 2);
    qimDestroyView(v);
    qimDeletePicture(pic);
}
