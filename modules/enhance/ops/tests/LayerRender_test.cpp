// Layers rendered again from their transform or their text.
#include "EnhanceOps.h"
#include "TestDocument.h"
#include "dib/PackedDib.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace testdoc;
using namespace enhance;

SIZE SizeOf(HGLOBAL dib) {
    int w = 0, h = 0;
    OrloDibGetSize(dib, &w, &h);
    return {w, h};
}
std::vector<BYTE> Bytes(HGLOBAL dib) {
    DibView v(dib);
    return std::vector<BYTE>(v.bits, v.bits + static_cast<size_t>(v.rowBytes) * v.height);
}

struct RenderTest : testing::Test {
    void SetUp() override {
        doc = NewDocument(200, 100);
        AddLayer(doc, 12, 8, 10, 10, "layer");
    }
    void TearDown() override { OrloImageDelete(doc); }
    tagLAYER& Layer() { return Doc(doc).layer(0); }
    HGLOBAL doc = nullptr;
};

TEST_F(RenderTest, TransformRendersFromTheSavedSources) {
    LayerTransform t;
    t.sourceImage = OrloDibNew(12, 8, 24, 0, RGB(9, 8, 7));
    t.sourceMask = OrloDibNew(12, 8, 8, 0, RGB(200, 200, 200));
    // Neutral: copies of the saved pair.
    ASSERT_EQ(ApplyLayerTransform(doc, t), 1);
    EXPECT_NE(Image(Layer()), t.sourceImage);
    EXPECT_EQ(Bytes(Image(Layer())), Bytes(t.sourceImage));
    EXPECT_EQ(Bytes(Mask(Layer())), Bytes(t.sourceMask));
    // A quarter turn at half scale: the shorter side halves, the longer follows.
    t.angle = 1.570796325;
    t.scale = 0.5;
    ASSERT_EQ(ApplyLayerTransform(doc, t), 1);
    EXPECT_EQ(SizeOf(Image(Layer())).cx, 4);
    EXPECT_EQ(SizeOf(Image(Layer())).cy, 6);
    EXPECT_EQ(SizeOf(Mask(Layer())).cx, 4);
    // No saved sources: the layer's own bitmaps.
    LayerTransform none;
    none.mirrored = 1;
    none.angle = 3.14159265;  // mirrored: pi - angle, no turn left
    ASSERT_EQ(ApplyLayerTransform(doc, none), 1);
    EXPECT_EQ(SizeOf(Image(Layer())).cx, 4);
    t.FreeSources();
    GlobalFree(t.sourceImage);
    GlobalFree(t.sourceMask);
    Doc(doc)->activeLayer = 3;
    EXPECT_EQ(ApplyLayerTransform(doc, none), 0);
}

TEST_F(RenderTest, TextLayerIsRenderedWithAndWithoutItsShadow) {
    HGLOBAL text = OrloTextNew(20, 20, "Hello", 24, nullptr, RGB(10, 20, 30));
    ASSERT_NE(text, nullptr);
    Layer().text = OrloFieldFromHandle(text);
    Layer().type = ORLO_LAYER_TEXT;
    Layer().opacity = 60;

    // No shadow: the rendered text alone.
    OrloTextSetShadow(text, RGB(0, 0, 0), 3, 0, 4, 4, 80, 0);
    RenderTextLayerWithShadow(doc);
    RECT rect{};
    HGLOBAL plain = OrloTextToMask(text, 100, &rect);
    ASSERT_NE(plain, nullptr);
    const SIZE textSize = SizeOf(plain);
    GlobalFree(plain);
    EXPECT_EQ(SizeOf(Image(Layer())).cx, textSize.cx);
    EXPECT_EQ(DibView(Image(Layer())).bits[2], 10);  // the text colour

    // A shadow that can be made widens the layer under the text.
    OrloTextSetShadow(text, RGB(0, 0, 0), 3, 50, 4, 4, 80, 1);
    RenderTextLayerWithShadow(doc);
    EXPECT_GT(SizeOf(Image(Layer())).cx, textSize.cx);
    EXPECT_EQ(Layer().opacity, 60);
    EXPECT_EQ(Layer().imageOnly, 0);
    EXPECT_EQ(Layer().text, OrloFieldFromHandle(text));
}

TEST_F(RenderTest, ScalingATextLayerScalesItsPointSize) {
    HGLOBAL text = OrloTextNew(20, 20, "Hi", 20, nullptr, RGB(1, 2, 3));
    Layer().text = OrloFieldFromHandle(text);
    Layer().type = ORLO_LAYER_TEXT;
    enhance::ScaleTextLayer(doc, 1.0, 1.5);
    EXPECT_EQ(OrloTextGetPointSize(text), 30);
    // Other layer kinds are left alone.
    Layer().type = ORLO_LAYER_BITMAP;
    enhance::ScaleTextLayer(doc, 1.0, 2.0);
    EXPECT_EQ(OrloTextGetPointSize(text), 30);
    Layer().type = ORLO_LAYER_TEXT;
    const SIZE before = SizeOf(Image(Layer()));
    enhance::RotateTextLayer(doc, 0.0, 1.570796325);
    const SIZE after = SizeOf(Image(Layer()));
    EXPECT_NEAR(after.cx, before.cy, 1);
    EXPECT_NEAR(after.cy, before.cx, 1);
}

}  // namespace
