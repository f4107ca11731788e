// The layered-document queries on documents built by hand.
#include "TestDocument.h"
#include "pixcraft/Pixcraft.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace testdoc;

// Builds small layered documents and checks what the query functions report about their size,
// layers, coordinates, names and locks. Make records each document in `docs` and TearDown deletes
// them, so a test must not delete one itself, and an ASSERT that ends a test early leaks nothing.
// Changes to a document go through a short-lived Doc that is gone before the query runs. Where
// locks matter, LockCount is compared with its value before the call: RefLayer keeps one lock
// until ReleaseRefImage, while the name check must leave the count as it was.
struct DocumentTest : testing::Test {
    void TearDown() override {
        for (HGLOBAL d : docs)
            OrloImageDelete(d);
    }
    HGLOBAL Make(int w, int h, int depth = 24) {
        docs.push_back(NewDocument(w, h, depth));
        return docs.back();
    }
    std::vector<HGLOBAL> docs;
};

TEST_F(DocumentTest, SizeDepthCountsAndTheActiveLayer) {
    HGLOBAL doc = Make(300, 200, 8);
    AddLayer(doc, 10, 10, 0, 0, "a");
    AddLayer(doc, 10, 10, 0, 0, "mask", ORLO_LAYER_MASKSHAPE);
    AddLayer(doc, 10, 10, 0, 0, "text", ORLO_LAYER_TEXT);
    AddLayer(doc, 10, 10, 0, 0, "live", ORLO_LAYER_LIVETEXT);
    // The temporary Doc ends with this statement, so the queries below do not run while it is
    // open.
    Doc(doc)->activeLayer = 2;
    int height = 0, width = 0;
    // The height comes before the width in this call; the unequal sides of 300 x 200 would reveal
    // a swap.
    EXPECT_EQ(GetImageSize(doc, &height, &width), 1);
    EXPECT_EQ(height, 200);
    EXPECT_EQ(width, 300);
    EXPECT_EQ(GetImageSize(doc, nullptr, nullptr), 1);
    EXPECT_EQ(GetLayerCount(doc), 4);
    EXPECT_EQ(GetActive(doc), 2);
    EXPECT_EQ(GetShowableLayerCount(doc), 2);  // bitmap and rendered text only
    EXPECT_EQ(IsImageGray(doc), 1);
    EXPECT_EQ(IsImageGray(Make(10, 10, 24)), 0);

    // A null document is answered, never read.
    EXPECT_EQ(GetImageSize(nullptr, &height, &width), 0);
    EXPECT_EQ(GetLayerCount(nullptr), 0);
    EXPECT_EQ(RefLayer(nullptr, 0), nullptr);
    // Has no result to check; the test passes if the call returns.
    ReleaseRefImage(nullptr);
}

TEST_F(DocumentTest, LayerRectanglesAndPointsInBothDirections) {
    HGLOBAL doc = Make(200, 100);
    AddLayer(doc, 30, 40, 10, 20, "layer");
    RECT rect = {};
    ASSERT_EQ(GetLayerRect(doc, 0, &rect), 1);
    EXPECT_EQ(rect.left, 10);
    EXPECT_EQ(rect.top, 20);
    EXPECT_EQ(rect.right, 40);
    EXPECT_EQ(rect.bottom, 60);
    // Here y runs from the other edge of the 100-high document, so top is 100 - 60 = 40 and bottom
    // is 100 - 20 = 80.
    ASSERT_EQ(GetLayerRectInImg(doc, 0, &rect), 1);
    EXPECT_EQ(rect.left, 10);
    EXPECT_EQ(rect.top, 40);
    EXPECT_EQ(rect.right, 40);
    EXPECT_EQ(rect.bottom, 80);

    POINT points[2] = {{15, 50}, {0, 0}};
    ASSERT_EQ(MapPointsFromImage(doc, 0, points, 2), 1);
    EXPECT_EQ(points[0].x, 5);
    EXPECT_EQ(points[0].y, 30);
    // Mapping back must restore both points. (0, 0) lies outside the layer, so this also shows
    // that points are not clipped to it.
    ASSERT_EQ(MapPointsToImage(doc, 0, points, 2), 1);
    EXPECT_EQ(points[0].x, 15);
    EXPECT_EQ(points[0].y, 50);
    EXPECT_EQ(points[1].x, 0);
    EXPECT_EQ(points[1].y, 0);

    // No such layer: nothing changes, the mapping still answers 1.
    RECT kept = {1, 2, 3, 4};
    // The document has one layer, so index 1 is just past the end and -1 just before the start.
    EXPECT_EQ(GetLayerRect(doc, 1, &kept), 0);
    EXPECT_EQ(GetLayerRectInImg(doc, -1, &kept), 0);
    EXPECT_EQ(kept.right, 3);
    POINT point = {7, 8};
    EXPECT_EQ(MapPointsFromImage(doc, 5, &point, 1), 1);
    EXPECT_EQ(point.x, 7);
    // A null array is refused with 0 even for a layer that exists, unlike the missing layer above.
    EXPECT_EQ(MapPointsFromImage(doc, 0, nullptr, 1), 0);
    EXPECT_EQ(GetLayerRect(doc, 0, nullptr), 0);
}

TEST_F(DocumentTest, AnEmptyLayerRectangleIsWrittenButAnswersZero) {
    HGLOBAL doc = Make(50, 50);
    AddLayer(doc, 10, 10, 3, 4, "broken");
    {
        Doc d(doc);
        // The field is cleared along with the free so that deleting the document in TearDown does
        // not meet a stale handle.
        GlobalFree(Image(d.layer(0)));
        d.layer(0).image = 0;  // no picture: width and height read as 0
    }
    RECT rect = {9, 9, 9, 9};
    // With width 0 the right edge is 3 + 0 = 3. The rectangle is overwritten despite the 0 answer,
    // whereas a missing layer leaves it alone.
    EXPECT_EQ(GetLayerRect(doc, 0, &rect), 0);
    EXPECT_EQ(rect.left, 3);
    EXPECT_EQ(rect.right, 3);
}

TEST_F(DocumentTest, ARefLeavesTheDocumentLockedUntilItsRelease) {
    HGLOBAL doc = Make(20, 20);
    AddLayer(doc, 5, 5, 0, 0, "one");
    int before = LockCount(doc);
    tagLAYER* slot = RefLayer(doc, 0);
    ASSERT_NE(slot, nullptr);
    EXPECT_STREQ(slot->name, "one");
    EXPECT_EQ(LockCount(doc), before + 1);
    ReleaseRefImage(doc);
    EXPECT_EQ(LockCount(doc), before);
    // A refused call takes no lock, so it must not be paired with ReleaseRefImage.
    EXPECT_EQ(RefLayer(doc, 1), nullptr);  // the index equal to the count
    EXPECT_EQ(LockCount(doc), before);
}

TEST_F(DocumentTest, DefaultNamesFollowTheLargestNumberAfterThePrefix) {
    struct Case {
        // The prefix matches in any case but only at the start of a name, and the result is the
        // largest number plus one. -4 gives -3, so the search does not start from 0 when a number
        // is found. A number too large for an int is held at 2147483647 and not raised further.
        std::vector<const char*> names;
        const char* next;
    } cases[] = {
        {{}, "layer-1"},
        {{"Background", "LAYER-7", "my layer-2"}, "layer-8"},
        {{"Layer-12", "layer-5"}, "layer-13"},
        {{"layer-"}, "layer-1"},  // the bare prefix counts as 0
        {{"mylayer-x2", "photo"}, "layer-1"},
        {{"layer- -4"}, "layer--3"},  // a sign after blanks is read
        {{"layer-99999999999"}, "layer-2147483647"},
    };
    for (const Case& c : cases) {
        HGLOBAL doc = Make(10, 10);
        for (const char* name : c.names)
            AddLayer(doc, 1, 1, 0, 0, name);
        // GenerateLayerName is given no buffer size, so the caller must supply enough room.
        char name[256] = "";
        ASSERT_EQ(GenerateLayerName(doc, name), 1);
        EXPECT_STREQ(name, c.next);
    }
}

TEST_F(DocumentTest, ANameIsValidUnlessAnotherLayerCarriesIt) {
    HGLOBAL doc = Make(10, 10);
    AddLayer(doc, 1, 1, 0, 0, "background");
    AddLayer(doc, 1, 1, 0, 0, "photo");
    AddLayer(doc, 1, 1, 0, 0, "layer-3");
    int before = LockCount(doc);
    // The last argument is the layer being named, whose own name does not count against it. With
    // -1 no layer is exempt, so the same name is refused. Upper and lower case are treated alike.
    EXPECT_EQ(IsLayerNameValid("Layer-3", doc, 2), 1);
    EXPECT_EQ(IsLayerNameValid("Layer-3", doc, -1), 0);
    EXPECT_EQ(IsLayerNameValid("PHOTO", doc, 0), 0);
    EXPECT_EQ(IsLayerNameValid("", doc, -1), 1);
    EXPECT_EQ(LockCount(doc), before);
}

}  // namespace
