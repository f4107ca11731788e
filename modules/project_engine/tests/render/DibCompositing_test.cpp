/*
 * Runs the compositing calls on small pictures of known colours and compares single pixels with
 * values worked out by hand. The calls come in two kinds: those that draw into the given base
 * answer that same handle, so it is compared and not owned a second time, while those that build a
 * new picture have their result wrapped in the test's Owned. Refused input shows as a null handle,
 * or as 0 from the calls that answer a number. The last test builds a whole layered page in global
 * memory, copies one layer slot over another and deletes the page itself.
 */
#include "project_engine/DibCompositing.h"

#include "DibTest.h"
#include "project_engine/DibText.h"
#include "project_engine/TextLayer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using dibtest::at;
using dibtest::Owned;

TEST(DibPasteMasked, MaskWeightsAndEdges) {
    Owned own;
    // Full weight is a special case: the plain formula would give (255 * 200 + 1 * 100) >> 8 =
    // 199, yet a 255 mask must copy the picture's 200 exactly. Mask 254 gives 51000 >> 8 = 199 and
    // mask 128 gives 38400 >> 8 = 150.
    struct Case {
        BYTE mask;
        int expected;  // red of a 200 picture over a 100 base
    } cases[] = {{255, 200}, {254, (254 * 200 + 2 * 100) >> 8}, {128, (128 * 200 + 128 * 100) >> 8}, {0, 100}};
    for (const Case& c : cases) {
        HGLOBAL base = own(dibtest::solid24(4, 4, RGB(100, 100, 100)));
        HGLOBAL image = own(dibtest::solid24(2, 2, RGB(200, 200, 200)));
        HGLOBAL mask = own(dibtest::solid8(2, 2, c.mask));
        ASSERT_EQ(DibPasteMasked(base, image, mask, 1, 1), base);
        EXPECT_EQ(int(GetRValue(at(base, 1, 1))), c.expected) << int(c.mask);
        EXPECT_EQ(GetRValue(at(base, 0, 0)), 100);
    }
    HGLOBAL base = own(dibtest::solid24(4, 4, 0));
    HGLOBAL image = own(dibtest::solid24(3, 3, RGB(9, 9, 9)));
    HGLOBAL mask = own(dibtest::solid8(3, 3, 255));
    ASSERT_EQ(DibPasteMasked(base, image, mask, 2, 2), base);  // cut at the right and bottom
    EXPECT_EQ(at(base, 3, 3), RGB(9, 9, 9));
    // A negative position is refused outright, unlike the overhang at the right and bottom, which
    // is cut.
    EXPECT_EQ(DibPasteMasked(base, image, mask, -1, 0), nullptr);
    // The base has to be a colour picture; an 8-bit one is refused although picture and mask are
    // valid.
    EXPECT_EQ(DibPasteMasked(own(dibtest::solid8(4, 4, 0)), image, mask, 0, 0), nullptr);
}

TEST(DibNineGrid, KeepsBandsAndRefusesTargetsBelowThem) {
    Owned own;
    // 20 wide: columns 0..7 value 1, 8..11 value 2, 12..19 value 3.
    HGLOBAL src = own(dibtest::make(20, 4, 8, [](int x, int) { return DWORD(x < 8 ? 1 : x < 12 ? 2 : 3); }));
    // Entries 0 and 2 are the left and right bands, 8 columns each, so 16 is the smallest width
    // that holds both.
    const int margins[4] = {8, 0, 8, 0};
    // At 16 the middle vanishes and the bands touch, which is still allowed; 15 would have to cut
    // into a band; 24 leaves 8 columns for the middle.
    SIZE exact = {16, 4}, under = {15, 4}, wide = {24, 4};
    HGLOBAL sixteen = own(DibResizeNineGrid(src, &exact, margins));
    ASSERT_NE(sixteen, nullptr);
    for (int x = 0; x < 16; ++x)
        EXPECT_EQ(at(sixteen, x, 0), DWORD(x < 8 ? 1 : 3)) << x;
    EXPECT_EQ(DibResizeNineGrid(src, &under, margins), nullptr);
    HGLOBAL stretched = own(DibResizeNineGrid(src, &wide, margins));
    // The middle 4 columns spread over 8: each source pixel fills two.
    EXPECT_EQ(at(stretched, 8, 0), 2u);
    EXPECT_EQ(at(stretched, 15, 0), 2u);
    EXPECT_EQ(at(stretched, 16, 0), 3u);
    // Without bands the size alone decides: 40000 x 40000 is 1.6 billion pixels.
    SIZE huge = {40000, 40000};
    const int none[4] = {0, 0, 0, 0};
    EXPECT_EQ(DibResizeNineGrid(src, &huge, none), nullptr);

    // Composing onto a base: the rectangle must lie inside it and hold the bands.
    HGLOBAL base = own(dibtest::solid24(40, 10, RGB(5, 5, 5)));
    ImagePair pair{own(dibtest::solid24(20, 4, RGB(200, 0, 0))), own(dibtest::solid8(20, 4, 255))};
    // The first rectangle is 16 wide, just enough for the bands; the second ends at column 50 of a
    // 40 wide base; the third is 15 wide.
    RECT inside = {2, 2, 18, 6}, outside = {30, 2, 50, 6}, narrow = {2, 2, 17, 6};
    HGLOBAL composed = own(DibComposeNineGrid(base, &pair, &inside, margins));
    ASSERT_NE(composed, nullptr);
    EXPECT_EQ(dibtest::size(composed).cx, 16);
    EXPECT_EQ(at(composed, 15, 3), RGB(200, 0, 0));
    EXPECT_EQ(DibComposeNineGrid(base, &pair, &outside, margins), nullptr);
    EXPECT_EQ(DibComposeNineGrid(base, &pair, &narrow, margins), nullptr);
    // This call draws into the base itself. The rectangle's right edge is exclusive, so column 18
    // below keeps the base colour.
    EXPECT_EQ(DibStretchPairNineGrid(base, &pair, &inside, margins), base);
    EXPECT_EQ(at(base, 2, 2), RGB(200, 0, 0));
    EXPECT_EQ(at(base, 18, 2), RGB(5, 5, 5));
    // The width is 4,000,000,000, more than a 32-bit signed LONG can hold, so a plain right - left
    // would wrap to a negative number.
    RECT overflowing = {-2000000000, 0, 2000000000, 4};
    EXPECT_EQ(DibStretchPairNineGrid(base, &pair, &overflowing, margins), nullptr);
}

TEST(CompositeImagePair, BlendsIntoANewPictureOfTheRectangle) {
    Owned own;
    // Every base pixel carries its own coordinates as its colour, so a result pixel tells which
    // base pixel it came from.
    HGLOBAL base = own(dibtest::make(8, 8, 24, [](int x, int y) { return RGB(x, y, 0); }));
    HGLOBAL image = own(dibtest::solid24(2, 2, RGB(250, 250, 250)));
    HGLOBAL mask = own(dibtest::solid8(2, 2, 255));
    ImagePair pair{image, mask};
    // The rectangle is 4 x 4 but the pair is 2 x 2, so the result has to show both blended pixels
    // and plain base.
    RECT r = {2, 2, 6, 6};
    HGLOBAL out = own(CompositeImagePair(base, &pair, &r));
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(dibtest::size(out).cx, 4);
    EXPECT_EQ(at(out, 0, 3), RGB(250, 250, 250));  // the pair's bottom-left on the rectangle's
    EXPECT_EQ(at(out, 0, 0), RGB(2, 2, 0));         // beyond the pair: the base
    EXPECT_EQ(at(base, 2, 5), RGB(2, 5, 0));        // the base itself is untouched
    RECT past = {6, 6, 10, 10};
    EXPECT_EQ(CompositeImagePairRect(base, image, mask, &past), nullptr);
    // A null rectangle is accepted, whereas one reaching past the base is refused.
    EXPECT_NE(own(CompositeImagePairRect(base, image, mask, nullptr)), nullptr);
}

TEST(DimOutsideRect, LightensOnlyOutside) {
    Owned own;
    HGLOBAL src = own(dibtest::make(6, 4, 24, [](int x, int y) { return RGB(10 * x, 20 * y, 7); }));
    // Right and bottom are inclusive here: 5 and 3 are the last column and row of the 6 x 4
    // picture, so nothing lies outside.
    HGLOBAL all = own(DimOutsideRect(src, 0, 0, 5, 3));
    EXPECT_EQ(dibtest::pixels(all), dibtest::pixels(src));
    HGLOBAL part = own(DimOutsideRect(src, 1, 1, 2, 2));
    EXPECT_EQ(at(part, 1, 1), at(src, 1, 1));
    EXPECT_EQ(at(part, 2, 2), at(src, 2, 2));
    // Outside pixels become one part source and three parts white: red 30 gives (30 + 765) / 4 =
    // 198.
    EXPECT_EQ(at(part, 3, 1), RGB((30 + 765) / 4, (20 + 765) / 4, (7 + 765) / 4));
    EXPECT_EQ(DimOutsideRect(own(dibtest::solid8(2, 2, 0)), 0, 0, 1, 1), nullptr);
}

TEST(DibSoftShadow, TableFalloffOnTheRingOnly) {
    Owned own;
    // A 10 x 10 rectangle at (10, 10) top-down, no offset, full strength, black.
    HGLOBAL dib = own(dibtest::solid24(40, 40, RGB(255, 255, 255)));
    ASSERT_EQ(DibDrawSoftShadow(dib, 10, 10, 10, 10, 0, 0, 0, 0, kShadowTopDown), 1);
    for (int x = 0; x < 40; ++x) {
        // The shadow reaches 8 pixels beyond each side of the rectangle: columns 2 to 27 around 10
        // to 19. The rectangle's own columns must stay white.
        const bool ring = x >= 2 && x < 28;
        const bool inside = x >= 10 && x < 20;
        const COLORREF c = at(dib, x, 15);
        if (!ring || inside) {
            EXPECT_EQ(c, RGB(255, 255, 255)) << x;
        }
    }
    // Next to the rectangle, column 9 has falloff index 8 (15 at column 2, 0 at column 17); row 15
    // is stored row 24 of 40, index 3 of the 10-row rectangle's bands: the entry table[8][3].
    const int v = 105;
    // With 105 from the table, white turns into 255 * 151 >> 8 = 150.
    EXPECT_EQ(GetRValue(at(dib, 9, 15)), (255 * (256 - v)) >> 8);
    EXPECT_LT(GetRValue(at(dib, 9, 15)), GetRValue(at(dib, 5, 15)));
    EXPECT_EQ(at(dib, 15, 1), RGB(255, 255, 255));  // 9 rows above
    // Transparency 50 halves the table value; above 100 draws nothing.
    HGLOBAL half = own(dibtest::solid24(40, 40, RGB(255, 255, 255)));
    DibDrawSoftShadow(half, 10, 10, 10, 10, 0, 0, 0, 50, kShadowTopDown);
    // 105 * 50 / 100 rounds down to 52, which gives 255 * 204 >> 8 = 203.
    EXPECT_EQ(GetRValue(at(half, 9, 15)), (255 * (256 - v * 50 / 100)) >> 8);
    HGLOBAL none = own(dibtest::solid24(40, 40, RGB(255, 255, 255)));
    DibDrawSoftShadow(none, 10, 10, 10, 10, 0, 0, 0, 101, kShadowTopDown);
    EXPECT_EQ(at(none, 9, 15), RGB(255, 255, 255));
    EXPECT_EQ(DibDrawSoftShadow(none, 10, 10, 0, 10, 0, 0, 0, 0, 0), 0);
}

TEST(CopyLayerSlot, ShallowAndDeepCopies) {
    // GHND zeroes the block, so slot 0 starts without picture, mask or text, and the fields not
    // set below are 0.
    HGLOBAL page = GlobalAlloc(GHND, sizeof(LayeredImage));
    auto* doc = static_cast<LayeredImage*>(GlobalLock(page));
    doc->layerCount = 2;
    tagLAYER& b = doc->layers[1];
    b.image = OrloFieldFromHandle(dibtest::solid24(3, 3, RGB(1, 2, 3)));
    b.mask = OrloFieldFromHandle(dibtest::solid8(3, 3, 255));
    LOGFONTA font{};
    std::strcpy(font.lfFaceName, "Arial");
    b.text = OrloFieldFromHandle(OrloTextNew(0, 0, "copy me", 12, &font, 0));
    b.x = 7;
    b.y = 9;
    std::strcpy(b.name, "Caption1");
    b.visible = 1;
    b.opacity = 55;
    b.type = 2;
    GlobalUnlock(page);

    // The destination page and slot come first, then the source; the last argument asks for a deep
    // copy.
    ASSERT_EQ(CopyLayerSlot(page, 0, page, 1, 1), 1);
    doc = static_cast<LayeredImage*>(GlobalLock(page));
    tagLAYER& a = doc->layers[0];
    EXPECT_EQ(a.x, 7);
    EXPECT_EQ(a.opacity, 55);
    EXPECT_STREQ(a.name, "Caption1");
    // Different handles show that picture and text were duplicated; equal ones would leave two
    // slots sharing one object.
    EXPECT_NE(a.image, b.image);
    EXPECT_NE(a.text, b.text);
    EXPECT_EQ(at(OrloHandleFromField(a.image), 2, 2), RGB(1, 2, 3));
    char text[16];
    OrloTextGetString(OrloHandleFromField(a.text), text, sizeof text);
    EXPECT_STREQ(text, "copy me");
    GlobalUnlock(page);
    // Slot 500 is far outside the two layers, and the call has to answer 0 instead of reading
    // there.
    EXPECT_EQ(CopyLayerSlot(page, 0, page, 500, 0), 0);
    OrloImageDelete(page);
}

}  // namespace
