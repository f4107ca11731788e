// Adding, naming and removing layers, and a selection floated and merged back.
#include "TestDocument.h"
#include "editing/DibConvert.h"
#include "editing/LayerOps.h"
#include "pixcraft/Pixcraft.h"
#include "dib/PackedDib.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using namespace testdoc;

// Test images carry 2835 here, while the insertion test expects 3780 afterwards, so the value it
// reads can't be the one the image came with. The handle is the caller's until an insertion
// succeeds.
HGLOBAL filled(int w, int h, int bits, COLORREF colour) { return OrloDibNew(w, h, bits, 2835, colour); }

// Copies whole rows, padding bytes included, in stored order. An unreadable handle gives an empty
// vector, so two unreadable DIBs would compare equal.
std::vector<BYTE> pixels(HGLOBAL dib) {
    DibView view(dib);
    if (!view)
        return {};
    return std::vector<BYTE>(view.bits, view.bits + static_cast<size_t>(view.rowBytes) * view.height);
}

// A 1-bit selection mask of w x h with the given top-down rectangle set.
HGLOBAL selectionMask(int w, int h, RECT set) {
    HGLOBAL mask = OrloDibNew(w, h, 1, 0, RGB(0, 0, 0));
    DibView view(mask);
    // Right and bottom are exclusive. Pixels run from the high bit down: x = 10 lands in byte 1
    // under mask 0x80 >> 2 = 0x20.
    for (int y = set.top; y < set.bottom; ++y)
        for (int x = set.left; x < set.right; ++x)
            view.rowFromTop(y)[x >> 3] = static_cast<BYTE>(view.rowFromTop(y)[x >> 3] | (0x80 >> (x & 7)));
    if (view.colourCount >= 2)
        view.colours[1] = {255, 255, 255, 0};
    return mask;
}

// Owns the documents its tests create. TearDown also runs after a failed ASSERT, so a test that
// stops early still gives them back.
struct LayerOpsTest : testing::Test {
    void TearDown() override {
        for (HGLOBAL d : docs)
            OrloImageDelete(d);
    }
    // Use this rather than NewDocument directly, since only documents recorded in docs are deleted
    // at the end.
    HGLOBAL Make(int w, int h, int depth = 24) {
        docs.push_back(NewDocument(w, h, depth));
        return docs.back();
    }
    std::vector<HGLOBAL> docs;
};

TEST_F(LayerOpsTest, InsertionPlacesNamesAndKeepsTheActiveLayer) {
    HGLOBAL doc = Make(300, 200);
    ASSERT_EQ(InsertLayer(doc, filled(40, 30, 24, RGB(1, 2, 3)), nullptr, 0), kInsertDone);
    {
        Doc d(doc);
        EXPECT_EQ(d->layerCount, 1);
        EXPECT_EQ(d->activeLayer, 0);  // an empty document keeps 0
        EXPECT_EQ(d->modified, 1);
        const tagLAYER& layer = d.layer(0);
        EXPECT_STREQ(layer.name, "layer-1");
        EXPECT_EQ(layer.x, 0);
        // y is the gap below the layer, counted from the document's bottom edge: 200 - 30 = 170
        // puts a 30-row image against the top.
        EXPECT_EQ(layer.y, 170);  // top-left at the document's top-left
        EXPECT_EQ(layer.visible, 1);
        EXPECT_EQ(layer.opacity, 100);
        // No mask was passed in, so the insertion made one: 8 bits per pixel and starting at 255.
        DibView mask(Mask(layer));
        ASSERT_TRUE(mask);
        EXPECT_EQ(mask.bitCount, 8);
        EXPECT_EQ(mask.row(0)[0], 255);
        DibView image(Image(layer));
        EXPECT_EQ(image.header->biXPelsPerMeter, 3780);  // the document's resolution
    }
    // At index 0 over an active layer 0: the active index follows its layer.
    ASSERT_EQ(InsertLayer(doc, filled(10, 10, 24, 0), nullptr, 0), kInsertDone);
    EXPECT_EQ(GetActive(doc), 1);
    // Past the count: appended, named from the largest number.
    std::strcpy(Doc(doc).layer(0).name, "Layer-7");
    // The renamed layer has a capital L, yet its 7 still counts: the next name is layer-8, so the
    // number is found whatever the case.
    ASSERT_EQ(InsertLayer(doc, filled(10, 10, 24, 0), nullptr, 99), kInsertDone);
    EXPECT_EQ(GetLayerCount(doc), 3);
    EXPECT_STREQ(Doc(doc).layer(2).name, "layer-8");
    EXPECT_EQ(GetActive(doc), 1);
}

TEST_F(LayerOpsTest, FailuresLeaveTheDocumentAndTheBitmapsAlone) {
    HGLOBAL doc = Make(50, 50);
    HGLOBAL image = filled(5, 5, 24, 0);
    HGLOBAL wrongMask = filled(5, 5, 24, 0);
    HGLOBAL oneBit = filled(5, 5, 1, 0);
    // One bad argument per row: no document, no image, a negative index, a 1-bit image, then a
    // 24-bit mask.
    struct Case {
        HGLOBAL document, image, mask;
        int index, result;
    } cases[] = {
        {nullptr, image, nullptr, 0, kInsertBadArgument},
        {doc, nullptr, nullptr, 0, kInsertBadArgument},
        {doc, image, nullptr, -1, kInsertBadArgument},
        {doc, oneBit, nullptr, 0, kInsertBadDepth},
        {doc, image, wrongMask, 0, kInsertBadDepth},
    };
    std::vector<BYTE> before = pixels(image);
    for (const Case& c : cases) {
        EXPECT_EQ(InsertLayer(c.document, c.image, c.mask, c.index), c.result);
        EXPECT_EQ(GetLayerCount(doc), 0);
    }
    EXPECT_EQ(pixels(image), before);  // still the caller's, unchanged
    // A refused insertion takes nothing over, so these three handles must be freed here. After
    // kInsertDone that would free memory the document uses.
    GlobalFree(image);
    GlobalFree(wrongMask);
    GlobalFree(oneBit);
}

TEST_F(LayerOpsTest, TheHundredthLayerFitsTheNextIsRefused) {
    HGLOBAL doc = Make(8, 8);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(InsertLayer(doc, filled(2, 2, 24, 0), nullptr, 0), kInsertDone) << i;
    // Kept in a variable, unlike the hundred before it, because the refused bitmap has to be freed
    // by the test.
    HGLOBAL extra = filled(2, 2, 24, 0);
    EXPECT_EQ(InsertLayer(doc, extra, nullptr, 0), kInsertFull);
    EXPECT_EQ(GetLayerCount(doc), 100);
    GlobalFree(extra);
}

TEST_F(LayerOpsTest, ImagesTakeTheDocumentsDepth) {
    HGLOBAL grey = Make(20, 20, 8);
    // The three primaries show the weights 76, 150 and 29, which add up to 255, so white stays
    // 255.
    struct Case {
        COLORREF colour;
        BYTE grey;
    } cases[] = {{RGB(255, 0, 0), 76}, {RGB(0, 255, 0), 150}, {RGB(0, 0, 255), 29}, {RGB(255, 255, 255), 255}};
    // Each image goes in at index 0, so layer(0) is the one just inserted.
    for (const Case& c : cases) {
        ASSERT_EQ(InsertLayer(grey, filled(4, 4, 24, c.colour), nullptr, 0), kInsertDone);
        DibView image(Image(Doc(grey).layer(0)));
        ASSERT_EQ(image.bitCount, 8);
        EXPECT_EQ(image.row(0)[0], c.grey);
    }
    HGLOBAL colour = Make(20, 20, 24);
    ASSERT_EQ(InsertLayer(colour, filled(4, 4, 8, RGB(90, 90, 90)), nullptr, 0), kInsertDone);
    DibView image(Image(Doc(colour).layer(0)));
    ASSERT_EQ(image.bitCount, 24);
    EXPECT_EQ(image.row(0)[0], 90);
}

TEST_F(LayerOpsTest, CentredInsertionAndRemoval) {
    HGLOBAL doc = Make(101, 51);
    for (int i = 0; i < 4; ++i)
        InsertLayer(doc, filled(10, 10, 24, 0), nullptr, 0);
    // Unlike InsertLayer, this makes the new layer the active one, and it reports success as 1.
    ASSERT_EQ(InsertLayerCentred(doc, 2, filled(20, 10, 24, 0), nullptr), 1);
    {
        Doc d(doc);
        EXPECT_EQ(d->activeLayer, 2);
        // Halves round down: (101 - 20) / 2 = 40 across and (51 - 10) / 2 = 20 up.
        EXPECT_EQ(d.layer(2).x, 40);
        EXPECT_EQ(d.layer(2).y, 20);
    }
    HGLOBAL image = filled(2, 2, 24, 0);
    EXPECT_EQ(InsertLayerCentred(doc, 9, image, nullptr), 0);  // past the count: still the caller's
    GlobalFree(image);

    // Five layers now. Removing index 0 below the active 3 must move the active index to 2, so
    // that it stays on the same layer.
    Doc(doc)->activeLayer = 3;
    ASSERT_EQ(RemoveLayer(doc, 0, 0), 1);
    EXPECT_EQ(GetActive(doc), 2);
    EXPECT_EQ(GetLayerCount(doc), 4);
    // Four layers are left, so index 4 is one past the end and is refused with 0.
    EXPECT_EQ(RemoveLayer(doc, 4, 0), 0);
    Doc(doc)->activeLayer = 0;
    // The handle is read before the removal, because the slot no longer describes this layer
    // afterwards. The last argument, 1, leaves the image alive for the caller to free.
    HGLOBAL kept = Image(Doc(doc).layer(0));
    ASSERT_EQ(RemoveLayer(doc, 0, 1), 1);
    EXPECT_EQ(GetActive(doc), 0);
    EXPECT_NE(GlobalSize(kept), 0u);  // kept for whoever holds it
    GlobalFree(kept);

    EXPECT_EQ(GetLayerType(doc, 0), ORLO_LAYER_BITMAP);
    EXPECT_EQ(GetLayerType(doc, 40), 40);
    int height = 0;
    EXPECT_EQ(QueryImageSize(doc, &height, nullptr), 1);
    EXPECT_EQ(height, 51);
    // A slot that is handed out holds a lock on the document until ReleaseLayerSlot. Three layers
    // remain, so index 3 gives null, and that failure must leave no lock behind.
    int before = LockCount(doc);
    ASSERT_NE(GetLayerSlot(doc, 0), nullptr);
    ReleaseLayerSlot(doc);
    EXPECT_EQ(GetLayerSlot(doc, 3), nullptr);
    EXPECT_EQ(LockCount(doc), before);
}

TEST_F(LayerOpsTest, AFloatedSelectionMergedBackRestoresTheMask) {
    HGLOBAL doc = Make(60, 40);
    ASSERT_EQ(InsertLayer(doc, filled(40, 30, 24, RGB(10, 20, 30)), nullptr, 0), kInsertDone);
    {
        Doc d(doc);
        d.layer(0).x = 10;
        d.layer(0).y = 4;  // rows 6..35 of the image
        DibView mask(Mask(d.layer(0)));
        // A value that changes along both axes shows up any shift of the mask. The largest is 39 *
        // 5 + 29 = 224, which still fits a byte.
        for (int y = 0; y < mask.height; ++y)
            for (int x = 0; x < mask.width; ++x)
                mask.row(y)[x] = static_cast<BYTE>(x * 5 + y);
        d->selectionRect = {15, 10, 31, 18};  // a 16 x 8 box inside the layer
        d->selectionMask = OrloFieldFromHandle(selectionMask(16, 8, {2, 1, 14, 7}));
        d->selectionKind = 1;
    }
    // Taken before the lift, so that the merge at the end can be held to every byte of it.
    std::vector<BYTE> maskBefore = pixels(Mask(Doc(doc).layer(0)));
    FloatSelection(doc);
    ASSERT_EQ(GetLayerCount(doc), 2);
    // The floating layer takes index 0 and pushes its source up to index 1, which is why the
    // source is read from layer(1) below.
    ASSERT_EQ(FindFloatLayer(doc), 0);
    {
        Doc d(doc);
        EXPECT_EQ(d->activeLayer, 0);
        EXPECT_STREQ(d.layer(0).name, "TEMP");
        EXPECT_EQ(d.layer(0).type, ORLO_LAYER_FLOATING);
        EXPECT_EQ(d.layer(0).x, 15);
        // Counted from the bottom again: 40 - 18 = 22.
        EXPECT_EQ(d.layer(0).y, 22);
        // The lifted part left the source's mask.
        DibView source(Mask(d.layer(1)));
        // The first selected pixel is (2, 1) in the box, (17, 11) in the document, and so column 7
        // of row 5 from the layer's top.
        EXPECT_EQ(source.rowFromTop(10 - 6 + 1)[15 - 10 + 2], 0);
        DibView floating(Mask(d.layer(0)));
        // The same pixel in the floating layer must carry the source's old mask value. Row 5 from
        // the top is row 24 from the bottom, so it is 7 * 5 + 24 = 59.
        EXPECT_EQ(floating.rowFromTop(1)[2], (15 - 10 + 2) * 5 + (30 - 1 - (10 - 6 + 1)));
        EXPECT_EQ(floating.rowFromTop(0)[0], 0);  // outside the selection
    }
    FloatSelection(doc);  // the active layer floats already
    EXPECT_EQ(GetLayerCount(doc), 2);
    ASSERT_EQ(MergeFloatLayer(doc), 1);
    EXPECT_EQ(GetLayerCount(doc), 1);
    EXPECT_EQ(GetActive(doc), 0);
    EXPECT_EQ(pixels(Mask(Doc(doc).layer(0))), maskBefore);
    // With the floating layer gone there is nothing to merge, which is reported as 0.
    EXPECT_EQ(MergeFloatLayer(doc), 0);
}

TEST_F(LayerOpsTest, NoFloatingLayerWhenEverySlotIsInUse) {
    HGLOBAL doc = Make(8, 8);
    for (int i = 0; i < 100; ++i)
        InsertLayer(doc, filled(4, 4, 24, 0), nullptr, 0);
    {
        Doc d(doc);
        d->selectionRect = {0, 0, 4, 4};
        d->selectionMask = OrloFieldFromHandle(selectionMask(4, 4, {0, 0, 4, 4}));
    }
    FloatSelection(doc);
    // InsertLayer stops at 100, but floating a selection may go one higher for as long as the
    // selection floats.
    ASSERT_EQ(GetLayerCount(doc), 101);  // the floating layer takes the spare slot
    ASSERT_EQ(MergeFloatLayer(doc), 1);
    Doc(doc)->layerCount = 101;  // a damaged count: every slot looks taken
    FloatSelection(doc);
    EXPECT_EQ(Doc(doc)->layerCount, 101);
    // The true count goes back before TearDown, so the document is deleted with the layers it
    // really has.
    Doc(doc)->layerCount = 100;
}

}  // namespace
