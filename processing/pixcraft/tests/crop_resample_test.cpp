// Crop and resample of whole layered documents.
#include "TestDocument.h"
#include "pixcraft/Pixcraft.h"
#include "dib/PackedDib.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace testdoc;

struct CropTest : testing::Test {
    void TearDown() override {
        for (HGLOBAL d : docs)
            OrloImageDelete(d);
    }
    HGLOBAL Keep(HGLOBAL d) {
        if (d)
            docs.push_back(d);
        return d;
    }
    std::vector<HGLOBAL> docs;
};

TEST_F(CropTest, RectangleIsNormalisedClippedAndScaled) {
    HGLOBAL doc = Keep(NewDocument(200, 100));
    AddLayer(doc, 200, 100, 0, 0, "base");
    const struct {
        RECT crop;
        int percent;
        int width, height;
    } cases[] = {
        {{10, 20, 111, 70}, 100, 101, 50},   // as given
        {{111, 70, 10, 20}, 100, 101, 50},   // corners swapped
        {{10, 20, 111, 70}, 50, 51, 25},     // 101 px at 50 % -> 51
        {{-30, -10, 250, 500}, 100, 200, 100},  // clipped to the document
        {{150, 0, 260, 100}, 200, 100, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.crop.left * 1000 + c.percent);
        HGLOBAL out = Keep(ProcessCropResample(doc, c.crop, c.percent));
        ASSERT_NE(out, nullptr);
        int h = 0, w = 0;
        GetImageSize(out, &h, &w);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
        RECT lr{};
        EXPECT_EQ(GetLayerRect(out, 0, &lr), 1);
        EXPECT_EQ(lr.right - lr.left, c.width);
        EXPECT_EQ(lr.bottom - lr.top, c.height);
    }
}

TEST_F(CropTest, NothingLeftToCropFails) {
    HGLOBAL doc = Keep(NewDocument(200, 100));
    AddLayer(doc, 200, 100, 0, 0, "base");
    const RECT crops[] = {{200, 0, 300, 50}, {0, 100, 50, 150}, {-20, -20, -5, -5}, {40, 10, 40, 90}};
    for (const RECT& crop : crops)
        EXPECT_EQ(ProcessCropResample(doc, crop, 100), nullptr);
    EXPECT_EQ(ProcessCropResample(doc, RECT{0, 0, 10, 10}, 0), nullptr);
    EXPECT_EQ(ProcessCropResample(nullptr, RECT{0, 0, 10, 10}, 100), nullptr);
}

TEST_F(CropTest, LayersArePlacedCutAndKeptAsTheyWere) {
    // 100 x 80 document; layer 0 a 20 x 10 text layer at (30, 40), layer 1
    // outside the crop, layer 2 the base. Crop image (20, 20)-(60, 60).
    HGLOBAL doc = Keep(NewDocument(100, 80));
    AddLayer(doc, 20, 10, 30, 40, "words", ORLO_LAYER_TEXT, RGB(1, 2, 3));
    AddLayer(doc, 5, 5, 90, 0, "far", ORLO_LAYER_BITMAP, RGB(9, 9, 9));
    AddLayer(doc, 100, 80, 0, 0, "base");
    {
        Doc d(doc);
        d.layer(0).opacity = 70;
        d->activeLayer = 2;
    }
    HGLOBAL out = Keep(ProcessCropResample(doc, RECT{20, 20, 60, 60}, 100));
    ASSERT_NE(out, nullptr);
    Doc d(out);
    ASSERT_EQ(d->layerCount, 3);
    EXPECT_EQ(d->activeLayer, 2);
    // The text layer: image rows 30..39 are document rows 40..49; its cut is
    // image (30, 30)-(50, 40), at x 10 and bottom-up y 60 - 40 = 20.
    const tagLAYER& words = d.layer(0);
    EXPECT_EQ(words.type, ORLO_LAYER_TEXT);
    EXPECT_STREQ(words.name, "words");
    EXPECT_EQ(words.text, 0u);
    EXPECT_EQ(words.opacity, 70);
    EXPECT_EQ(words.x, 10);
    EXPECT_EQ(words.y, 20);
    int w = 0, h = 0;
    OrloDibGetSize(Image(words), &w, &h);
    EXPECT_EQ(w, 20);
    EXPECT_EQ(h, 10);
    // The far layer survives transparent, of the crop's size, at (0, 0).
    const tagLAYER& far = d.layer(1);
    EXPECT_STREQ(far.name, "far");
    EXPECT_EQ(far.x, 0);
    EXPECT_EQ(far.y, 0);
    DibView image(Image(far)), mask(Mask(far));
    ASSERT_TRUE(image && mask);
    EXPECT_EQ(image.width, 40);
    EXPECT_EQ(mask.height, 40);
    EXPECT_EQ(mask.row(0)[0], 0);
    EXPECT_EQ(mask.row(39)[39], 0);
    // The source is untouched.
    Doc s(doc);
    EXPECT_EQ(s->width, 100);
    EXPECT_EQ(s.layer(0).x, 30);
    EXPECT_NE(s.layer(0).image, 0u);
}

TEST_F(CropTest, PixelsComeFromTheCutPart) {
    // A 4 x 4 layer whose bottom-left 2 x 2 pixels (document rows 0, 1) are red.
    HGLOBAL doc = Keep(NewDocument(4, 4));
    AddLayer(doc, 4, 4, 0, 0, "base", ORLO_LAYER_BITMAP, RGB(0, 0, 255));
    {
        Doc d(doc);
        DibView v(Image(d.layer(0)));
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
                v.row(y)[3 * x + 2] = 255, v.row(y)[3 * x] = 0;
    }
    // Image rows 2..3 are the bottom rows: cut (0, 2)-(2, 4) is all red.
    HGLOBAL out = Keep(ProcessCropResample(doc, RECT{0, 2, 2, 4}, 100));
    ASSERT_NE(out, nullptr);
    Doc d(out);
    DibView v(Image(d.layer(0)));
    ASSERT_TRUE(v);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) {
            EXPECT_EQ(v.row(y)[3 * x + 2], 255);
            EXPECT_EQ(v.row(y)[3 * x], 0);
        }
}

TEST_F(CropTest, SelectionIsCutToWhatLiesInsideTheCrop) {
    HGLOBAL doc = Keep(NewDocument(100, 100));
    AddLayer(doc, 100, 100, 0, 0, "base");
    {
        Doc d(doc);
        // A 1-bit selection of 40 x 40 at image (50, 50), all set.
        d->selectionMask = OrloFieldFromHandle(OrloDibNew(40, 40, 1, 0, RGB(255, 255, 255)));
        d->selectionRect = RECT{50, 50, 90, 90};
        d->selectionKind = 2;
    }
    HGLOBAL out = Keep(ProcessCropResample(doc, RECT{0, 0, 70, 60}, 50));
    ASSERT_NE(out, nullptr);
    {
        Doc d(out);
        // Inside the crop: image (50, 50)-(70, 60), at half size (25, 25)-(35, 30).
        EXPECT_EQ(d->selectionRect.left, 25);
        EXPECT_EQ(d->selectionRect.top, 25);
        EXPECT_EQ(d->selectionRect.right, 35);
        EXPECT_EQ(d->selectionRect.bottom, 30);
        EXPECT_EQ(d->selectionKind, 2);
        int w = 0, h = 0;
        OrloDibGetSize(OrloHandleFromField(d->selectionMask), &w, &h);
        EXPECT_EQ(w, 10);
        EXPECT_EQ(h, 5);
    }
    // A crop that misses the selection drops it.
    HGLOBAL miss = Keep(ProcessCropResample(doc, RECT{0, 0, 30, 30}, 100));
    ASSERT_NE(miss, nullptr);
    Doc m(miss);
    EXPECT_EQ(m->selectionMask, 0u);
    EXPECT_EQ(m->selectionKind, 0);
}

}  // namespace
