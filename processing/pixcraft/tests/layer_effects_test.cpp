// Numbered effects on layers: the image-only, masked and distortion paths.
#include "TestDocument.h"
#include "pixcraft/Pixcraft.h"
#include "pixwork/Pixwork.h"
#include "dib/PackedDib.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using testdoc::Image;
using testdoc::Mask;

// A 24-bit layer of w x h, every channel `grey`, mask `alpha` everywhere.
tagLAYER MakeLayer(int w, int h, int grey, int alpha) {
    tagLAYER layer{};
    layer.image = OrloFieldFromHandle(OrloDibNew(w, h, 24, 72, RGB(grey, grey, grey)));
    layer.mask = OrloFieldFromHandle(OrloDibNew(w, h, 8, 72, RGB(alpha, alpha, alpha)));
    layer.opacity = 100;
    layer.visible = 1;
    return layer;
}
void FreeLayer(tagLAYER& layer) {
    if (layer.image)
        GlobalFree(Image(layer));
    if (layer.mask)
        GlobalFree(Mask(layer));
}
int At(HGLOBAL dib, int x, int y, int channel = 0) {
    DibView v(dib);
    return v.row(y)[x * (v.bitCount / 8) + channel];
}
// Every stored byte of the pixels (no padding).
std::vector<int> Bytes(HGLOBAL dib) {
    DibView v(dib);
    std::vector<int> out;
    for (int y = 0; y < v.height; ++y)
        for (int i = 0; i < v.width * v.bitCount / 8; ++i)
            out.push_back(v.row(y)[i]);
    return out;
}

TEST(LayerEffectsTest, ImageOnlyCodesLeaveTheMaskAlone) {
    tagLAYER layer = MakeLayer(3, 2, 40, 100);
    HGLOBAL oldMask = Mask(layer);
    ASSERT_TRUE(EnhanceAndEffectsLayer(&layer, kPixworkInvert, 0, false, false));
    EXPECT_EQ(At(Image(layer), 1, 1), 215);
    EXPECT_EQ(Mask(layer), oldMask);
    EXPECT_EQ(At(Mask(layer), 1, 1), 100);
    // A code the library does not know changes nothing.
    HGLOBAL image = Image(layer);
    EXPECT_FALSE(EnhanceAndEffectsLayer(&layer, 250, 0, false, false));
    EXPECT_EQ(Image(layer), image);
    FreeLayer(layer);
}

TEST(LayerEffectsTest, MaskedCodesWeighAndUnweighTheImage) {
    // Blur with radius 0 keeps both pictures, so what is left is the
    // weighting: value * mask / 255, then * 255 / mask.
    tagLAYER layer = MakeLayer(4, 4, 200, 255);
    {
        DibView m(Mask(layer));
        m.row(0)[0] = 128;  // 200 * 128 / 255 = 100, 100 * 255 / 128 = 199
        m.row(1)[1] = 0;    // weighted to 0 and left there
    }
    ASSERT_TRUE(EnhanceAndEffectsLayer(&layer, kPixworkBlur, 0, false, false));
    EXPECT_EQ(At(Image(layer), 0, 0), 199);
    EXPECT_EQ(At(Image(layer), 1, 1), 0);
    EXPECT_EQ(At(Image(layer), 3, 3), 200);
    EXPECT_EQ(At(Mask(layer), 0, 0), 128);
    FreeLayer(layer);

    // A mask that is clear everywhere: the effect's output stands unchanged.
    tagLAYER clear = MakeLayer(3, 3, 90, 0);
    ASSERT_TRUE(EnhanceAndEffectsLayer(&clear, kPixworkBlur, 0, false, false));
    EXPECT_EQ(Bytes(Image(clear)), std::vector<int>(27, 0));
    FreeLayer(clear);
}

TEST(LayerEffectsTest, UnweightingHoldsBrightPixelsAt255) {
    // One bright dot on black under a half mask: sharpening lifts the
    // weighted dot above the (flat) mask, so the quotient passes 255.
    tagLAYER layer = MakeLayer(7, 7, 0, 128);
    {
        DibView v(Image(layer));
        for (int c = 0; c < 3; ++c)
            v.row(3)[9 + c] = 255;
    }
    ASSERT_TRUE(EnhanceAndEffectsLayer(&layer, kPixworkSharpen, 200, false, false));
    EXPECT_EQ(At(Mask(layer), 3, 3), 128);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(At(Image(layer), 3, 3, c), 255);
    FreeLayer(layer);
}

TEST(LayerEffectsTest, MismatchedMaskRunsUnweighted) {
    tagLAYER layer = MakeLayer(4, 4, 200, 255);
    GlobalFree(Mask(layer));
    layer.mask = OrloFieldFromHandle(OrloDibNew(2, 2, 8, 72, RGB(10, 10, 10)));
    ASSERT_TRUE(EnhanceAndEffectsLayer(&layer, kPixworkBlur, 0, false, false));
    EXPECT_EQ(Bytes(Image(layer)), std::vector<int>(48, 200));
    EXPECT_EQ(At(Mask(layer), 1, 1), 10);
    FreeLayer(layer);
}

TEST(LayerEffectsTest, KeepAndImageOnlyArguments) {
    tagLAYER layer = MakeLayer(4, 4, 200, 128);
    HGLOBAL oldImage = Image(layer), oldMask = Mask(layer);
    ASSERT_TRUE(EnhanceAndEffectsLayer(&layer, kPixworkBlur, 0, true, false));
    // The caller's pair is still valid and as it was.
    EXPECT_EQ(At(oldImage, 0, 0), 200);
    EXPECT_EQ(At(oldMask, 0, 0), 128);
    EXPECT_NE(Image(layer), oldImage);
    EXPECT_NE(Mask(layer), oldMask);
    GlobalFree(oldImage);
    GlobalFree(oldMask);

    // Image only: the mask stays the same block and nothing is weighted.
    HGLOBAL mask = Mask(layer);
    ASSERT_TRUE(EnhanceAndEffectsLayer(&layer, kPixworkBlur, 0, false, true));
    EXPECT_EQ(Mask(layer), mask);
    EXPECT_EQ(At(Image(layer), 0, 0), 199);  // the earlier pass's rounding, not weighted again
    FreeLayer(layer);

    // A masked code on a layer without a mask: nothing to do.
    tagLAYER bare = MakeLayer(2, 2, 50, 255);
    GlobalFree(Mask(bare));
    bare.mask = 0;
    EXPECT_TRUE(EnhanceAndEffectsLayer(&bare, kPixworkBlur, 0, false, false));
    EXPECT_EQ(At(Image(bare), 0, 0), 50);
    EXPECT_FALSE(EnhanceAndEffectsLayer(nullptr, kPixworkBlur, 0, false, false));
    FreeLayer(bare);
}

TEST(LayerEffectsTest, DistortionsMoveImageAndMaskTogether) {
    int amount = 2;
    tagParamWrinkle wrinkle{2, 4};
    const struct {
        unsigned code;
        long parameter;
    } cases[] = {{39, reinterpret_cast<long>(&amount)},
                 {35, reinterpret_cast<long>(&amount)},
                 {37, reinterpret_cast<long>(&wrinkle)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        tagLAYER layer = MakeLayer(8, 8, 100, 255);
        HGLOBAL image = Image(layer), mask = Mask(layer);
        ASSERT_TRUE(EnhanceAndEffectsLayer(&layer, c.code, c.parameter, false, false));
        EXPECT_NE(Image(layer), image);
        EXPECT_NE(Mask(layer), mask);
        FreeLayer(layer);
    }
    // No address, or no mask: refused, the layer as it was.
    tagLAYER layer = MakeLayer(8, 8, 100, 255);
    HGLOBAL image = Image(layer);
    EXPECT_FALSE(EnhanceAndEffectsLayer(&layer, 39, 0, false, false));
    EXPECT_EQ(Image(layer), image);
    GlobalFree(Mask(layer));
    layer.mask = 0;
    EXPECT_FALSE(EnhanceAndEffectsLayer(&layer, 39, reinterpret_cast<long>(&amount), false, false));
    FreeLayer(layer);
}

TEST(LayerEffectsTest, WholeDocumentHonoursEachLayersImageOnlyFlag) {
    HGLOBAL doc = testdoc::NewDocument(4, 4);
    testdoc::AddLayer(doc, 4, 4, 0, 0, "a", ORLO_LAYER_BITMAP, RGB(200, 200, 200));
    testdoc::AddLayer(doc, 4, 4, 0, 0, "b", ORLO_LAYER_BITMAP, RGB(200, 200, 200));
    HGLOBAL maskB = nullptr;
    {
        testdoc::Doc d(doc);
        for (int i = 0; i < 2; ++i)
            DibView(Mask(d.layer(i))).row(0)[0] = 128;
        d.layer(1).imageOnly = 1;
        maskB = Mask(d.layer(1));
    }
    EXPECT_TRUE(EnhanceAndEffectsImage(doc, kPixworkBlur, 0, false));
    {
        testdoc::Doc d(doc);
        EXPECT_EQ(At(Image(d.layer(0)), 0, 0), 199);  // weighted and unweighted
        EXPECT_EQ(At(Image(d.layer(1)), 0, 0), 200);  // image only
        EXPECT_EQ(Mask(d.layer(1)), maskB);
    }
    EXPECT_FALSE(EnhanceAndEffectsImage(nullptr, kPixworkBlur, 0, false));
    OrloImageDelete(doc);
}

}  // namespace
