#include "project_engine/Compositor.h"

#include "DibTest.h"

#include <gtest/gtest.h>

namespace {

using dibtest::at;
using dibtest::Owned;

tagLAYER layerOf(HGLOBAL image, HGLOBAL mask, int opacity, int type = 0) {
    tagLAYER l{};
    l.image = OrloFieldFromHandle(image);
    l.mask = OrloFieldFromHandle(mask);
    l.visible = 1;
    l.opacity = opacity;
    l.type = type;
    return l;
}

// Composes the layers into a 16 x 16 24-bit target; the target.
HGLOBAL compose(Owned& own, std::vector<tagLAYER> layers, int shadowOnly = 0) {
    HGLOBAL target = own(dibtest::solid24(16, 16, 0));
    HGLOBAL block = NewCompositionBlock(target, layers.data(), int(layers.size()));
    EXPECT_EQ(CompositeLayers(block, nullptr, shadowOnly), 1);
    GlobalFree(block);
    return target;
}

TEST(CompositeLayers, CheckerboardOpaqueAndHalfLayers) {
    Owned own;
    // No layer: the 8 x 8 squares, grey where (x >> 3) + (row >> 3) is even. Row 0 is the bottom row.
    HGLOBAL empty = compose(own, {});
    EXPECT_EQ(at(empty, 0, 15), RGB(192, 192, 192));
    EXPECT_EQ(at(empty, 8, 15), RGB(255, 255, 255));
    EXPECT_EQ(at(empty, 8, 0), RGB(192, 192, 192));

    const COLORREF v = RGB(10, 100, 200);
    HGLOBAL image = own(dibtest::solid24(16, 16, v));
    HGLOBAL mask = own(dibtest::solid8(16, 16, 255));
    HGLOBAL opaque = compose(own, {layerOf(image, mask, 100)});
    EXPECT_EQ(at(opaque, 0, 15), v);
    EXPECT_EQ(at(opaque, 8, 15), v);

    HGLOBAL half = compose(own, {layerOf(image, mask, 50)});
    auto overWhite = [](int c) { return (c * 128 + 255 * 128 + 128) >> 8; };
    EXPECT_EQ(at(half, 8, 15), RGB(overWhite(10), overWhite(100), overWhite(200)));
    auto overGrey = [](int c) { return (c * 128 + 192 * 128 + 128) >> 8; };
    EXPECT_EQ(at(half, 0, 15), RGB(overGrey(10), overGrey(100), overGrey(200)));
}

TEST(CompositeLayers, FrontLayersHideBackOnesAndHiddenLayersAreSkipped) {
    Owned own;
    HGLOBAL red = own(dibtest::solid24(16, 16, RGB(255, 0, 0)));
    HGLOBAL blue = own(dibtest::solid24(16, 16, RGB(0, 0, 255)));
    HGLOBAL full = own(dibtest::solid8(16, 16, 255));
    HGLOBAL halfMask = own(dibtest::solid8(16, 16, 127));
    // Front red at mask 127: weight 128; blue behind fills the rest.
    HGLOBAL mixed = compose(own, {layerOf(red, halfMask, 100), layerOf(blue, full, 100)});
    EXPECT_EQ(at(mixed, 3, 3), RGB(128, 0, 128));
    tagLAYER hidden = layerOf(red, full, 100);
    hidden.visible = 0;
    EXPECT_EQ(at(compose(own, {hidden, layerOf(blue, full, 100)}), 3, 3), RGB(0, 0, 255));
    // Shadow-only composing leaves out layers without the word.
    tagLAYER shadow = layerOf(red, full, 100);
    ShadowOnlyWord(shadow) = 1;
    EXPECT_EQ(at(compose(own, {layerOf(blue, full, 100), shadow}, 1), 3, 3), RGB(255, 0, 0));
}

TEST(CompositeLayers, ClippingRunsMultiplyIntoTheLayerBehindThem) {
    Owned own;
    HGLOBAL black = own(dibtest::solid24(16, 16, 0));
    HGLOBAL full = own(dibtest::solid8(16, 16, 255));
    HGLOBAL clipHalf = own(dibtest::solid24(16, 16, RGB(128, 128, 128)));
    HGLOBAL clipLeft = own(dibtest::make(16, 16, 24, [](int x, int) { return x < 8 ? RGB(255, 255, 255) : 0u; }));
    // f = (256 * 256 * 128) >> 16 = 128, then (256 * 129 * 255) >> 16 = 128 for the second run member.
    HGLOBAL out = compose(own, {layerOf(clipHalf, full, 100, ORLO_LAYER_MASKSHAPE),
                                layerOf(clipLeft, full, 100, ORLO_LAYER_MASKSHAPE), layerOf(black, full, 100)});
    const int f1 = (256 * 256 * 128) >> 16, f2 = (256 * (f1 + 1) * 255) >> 16;
    const int weight = (256 * (f2 + 1) * 256) >> 16;
    // The top-left pixel is stored row 15, a white square.
    EXPECT_EQ(GetRValue(at(out, 0, 0)), (255 * (256 - weight) + 128) >> 8);
    // Right half: the second clip is 0, so the layer drops out and the checkerboard shows.
    EXPECT_EQ(at(out, 8, 0), RGB(192, 192, 192));
    // A run clips only the layer after it: a layer before it shows unclipped.
    HGLOBAL lone = compose(own, {layerOf(black, full, 100), layerOf(clipLeft, full, 100, ORLO_LAYER_MASKSHAPE)});
    EXPECT_EQ(at(lone, 12, 12), 0u);
}

TEST(CompositeLayers, RefusesShortBlocksAndMismatchedTargets) {
    Owned own;
    HGLOBAL target = own(dibtest::solid24(16, 16, 0));
    HGLOBAL image = own(dibtest::solid24(16, 16, RGB(1, 2, 3)));
    tagLAYER one = layerOf(image, nullptr, 100);
    HGLOBAL block = NewCompositionBlock(target, &one, 1);
    // Claims three layers in a block that holds one.
    auto* head = static_cast<CompositionBlockHeader*>(GlobalLock(block));
    head->layerCount = 3;
    GlobalUnlock(block);
    EXPECT_EQ(CompositeLayers(block, nullptr, 0), 0);
    EXPECT_EQ(at(target, 0, 0), 0u);
    head = static_cast<CompositionBlockHeader*>(GlobalLock(block));
    head->layerCount = 1;
    head->width = 17;  // not the target's width
    GlobalUnlock(block);
    EXPECT_EQ(CompositeLayers(block, nullptr, 0), 0);
    GlobalFree(block);
    HGLOBAL tiny = GlobalAlloc(GHND, 6);
    EXPECT_EQ(CompositeLayers(tiny, nullptr, 0), 0);
    GlobalFree(tiny);
    // A region outside the target composes nothing.
    block = NewCompositionBlock(target, &one, 1);
    RECT outside = {20, 20, 30, 30};
    EXPECT_EQ(CompositeLayers(block, &outside, 0), 0);
    RECT corner = {0, 0, 2, 2};
    EXPECT_EQ(CompositeLayers(block, &corner, 0), 1);
    EXPECT_EQ(at(target, 1, 1), RGB(1, 2, 3));
    EXPECT_EQ(at(target, 2, 2), 0u);
    GlobalFree(block);
}

}  // namespace
