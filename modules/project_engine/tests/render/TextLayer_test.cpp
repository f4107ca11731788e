/*
 * Checks the shared text style, the life cycle of text objects and the rendering of text layers.
 * The style store is a single instance that new text objects copy their shadow from, so tests that
 * change it reset it before and after. Rendering turns a layer's text object into an image filled
 * with colour and a mask holding the letter shapes, and moves the layer so that its top edge stays
 * put. Shadow offsets count down in the store but up in the object, so the sign of y flips between
 * them.
 */
#include "project_engine/TextLayer.h"

#include "DibTest.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using dibtest::at;

// The grey is (100 - opacity) * 255 / 100 without its fraction: opacity 75 gives 63, or 0x3F, and
// 50 gives 127, or 0x7F.
TEST(TextStyleStore, OpacitySetsTheShadowGrey) {
    TextShadowWnd& store = TextShadowWnd::Instance();
    store.ResetStyle();
    struct Case {
        int opacity;
        COLORREF grey;
    } cases[] = {{75, 0x3F3F3F}, {0, 0xFFFFFF}, {100, 0}, {50, 0x7F7F7F}};
    for (const Case& c : cases) {
        EXPECT_EQ(store.AccessStyle(TextShadowWnd::kSetOpacity, c.opacity), nullptr);
        const OrloTextObject* style = store.AccessStyle(TextShadowWnd::kGetStyle, 0);
        EXPECT_EQ(style->shadowColor, c.grey) << c.opacity;
        EXPECT_EQ(style->shadowDarkness, c.opacity);
    }
    // The point size moves the font height and the offsets with it.
    store.horizontalPercent = 25;
    store.verticalPercent = 10;
    store.AccessStyle(TextShadowWnd::kSetPointSize, 36);
    const OrloTextObject* style = store.AccessStyle(TextShadowWnd::kGetStyle, 0);
    EXPECT_EQ(style->pointSize, 36);
    EXPECT_EQ(style->font.lfHeight, -MulDiv(36, 96, 72));
    // Offsets are percentages of the point size, cut to whole pixels: 36 * 25 / 100 = 9, and 36 *
    // 10 / 100 = 3.6 becomes 3.
    EXPECT_EQ(style->shadowX, 9);
    EXPECT_EQ(style->shadowY, 3);
    const int xy[2] = {-4, 7};
    // The integer argument carries the address of two ints, x then y.
    store.AccessStyle(TextShadowWnd::kSetOffsets, reinterpret_cast<intptr_t>(xy));
    // Read through the pointer fetched before the change, so the store must hand out its live
    // style rather than a snapshot.
    EXPECT_EQ(style->shadowX, -4);
    EXPECT_EQ(style->shadowY, 7);
    EXPECT_EQ(store.AccessStyle(999, 5), nullptr);
    store.ResetStyle();
    // The store outlives this test, so the percentages changed above are replaced by hand as well.
    store.horizontalPercent = 12;
    store.verticalPercent = 0;
}

// The text must consist of whole pairs from start to end. Empty text has no line break and gives
// 0, as does a trailing half pair.
TEST(IsOnlyLineBreaks, CrLfPairsOnly) {
    struct Case {
        const char* text;
        int expected;
    } cases[] = {{"\r\n", 1}, {"\r\n\r\n", 1}, {"", 0}, {nullptr, 0}, {"\r\n\r", 0},
                 {"\n\r", 0}, {"a\r\n", 0}, {"\r\na\r\n", 0}, {"ab", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(IsOnlyLineBreaks(c.text), c.expected) << (c.text ? c.text : "(null)");
}

TEST(TextObjects, NewFollowsTheStyleAndCloneOwnsItsString) {
    TextShadowWnd& store = TextShadowWnd::Instance();
    store.ResetStyle();
    const int offsets[2] = {3, 5};  // 5 below the text
    store.AccessStyle(TextShadowWnd::kSetOffsets, reinterpret_cast<intptr_t>(offsets));
    HGLOBAL text = NewTextObject();
    ASSERT_NE(text, nullptr);
    COLORREF grey = 1;
    int soft = 0, dark = 0, dx = 0, dy = 0, reserved = 0, on = 0;
    OrloTextGetShadow(text, &grey, &soft, &dark, &dx, &dy, &reserved, &on);
    EXPECT_EQ(on, 1);
    EXPECT_EQ(soft, 8);
    EXPECT_EQ(dark, 75);
    EXPECT_EQ(dx, 3);
    EXPECT_EQ(dy, -5);  // the object counts up the page
    auto* o = static_cast<OrloTextObject*>(GlobalLock(text));
    EXPECT_EQ(o->flags & 0xF, 1u);
    EXPECT_EQ(o->flags & 0x100, 0x100u);
    EXPECT_EQ(o->color, RGB(0, 0, 254));
    GlobalUnlock(text);

    // The copy is taken between two changes of the original. If both shared one string, the copy
    // would read "second".
    OrloTextSetStringWithUndo(text, "first", 0);
    HGLOBAL copy = CloneTextObject(text);
    ASSERT_NE(copy, nullptr);
    OrloTextSetStringWithUndo(text, "second", 0);
    char buffer[16];
    OrloTextGetString(copy, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "first");
    EXPECT_EQ(CloneTextObject(nullptr), nullptr);
    FreeTextObject(copy);
    FreeTextObject(nullptr);
    // Outstanding locks do not keep the blocks alive (the leak check would tell).
    GlobalLock(text);
    GlobalLock(text);
    FreeTextObjectLocked(text);
    FreeTextObjectLocked(nullptr);
    store.ResetStyle();
}

// Provides a visible text layer at y 500 that has no image or mask yet, with both fields zero
// until the first render.
struct TextLayerFixture : ::testing::Test {
    tagLAYER layer{};
    void SetUp() override {
        LOGFONTA font{};
        font.lfHeight = -32;
        font.lfWeight = 400;
        std::strcpy(font.lfFaceName, "Arial");
        HGLOBAL text = OrloTextNew(0, 0, "Hello", 24, &font, RGB(200, 0, 0));
        layer.text = OrloFieldFromHandle(text);
        layer.type = ORLO_LAYER_TEXT;
        layer.visible = 1;
        layer.opacity = 100;
        layer.y = 500;
    }
    void TearDown() override {
        // A test may end before anything was rendered, so empty fields are skipped.
        for (uint32_t f : {layer.image, layer.mask})
            if (f)
                GlobalFree(OrloHandleFromField(f));
        OrloTextDelete(OrloHandleFromField(layer.text));
    }
    HGLOBAL text() const { return OrloHandleFromField(layer.text); }
    SIZE size() const { return dibtest::size(OrloHandleFromField(layer.image)); }
    // The layer's y is its bottom edge counted up the page, so the top is y plus the picture
    // height.
    int top() const { return layer.y + size().cy; }
};

// To hold the top, y must drop as the picture grows: with the top at 500, a height of 40 needs y
// 460 and a height of 80 needs y 420.
TEST_F(TextLayerFixture, PlainTextKeepsItsTopEdgeWhenItGrows) {
    ASSERT_EQ(RenderTextLayer(&layer, 1000), 1);
    const int firstTop = top();
    const SIZE first = size();
    EXPECT_EQ(firstTop, 500);  // no picture before: the top stays at the old y
    // Even a corner pixel has the text colour, because the shape lies in the mask alone.
    EXPECT_EQ(at(OrloHandleFromField(layer.image), 0, 0), RGB(200, 0, 0));
    EXPECT_EQ(dibtest::size(OrloHandleFromField(layer.mask)).cy, first.cy);
    OrloTextSetStringWithUndo(text(), "Hello\r\nWorld", 0);
    ASSERT_EQ(RenderTextLayer(&layer, 1000), 1);
    EXPECT_GT(size().cy, first.cy);
    EXPECT_EQ(top(), firstTop);
    EXPECT_EQ(RenderTextLayer(nullptr, 100), 0);
}

TEST_F(TextLayerFixture, ShadowLiesBelowAndTheTextMergesOverIt) {
    ASSERT_EQ(RenderTextLayer(&layer, 1000), 1);
    const SIZE plain = size();
    // A private copy, since the next render gives the layer a new mask and the plain one is needed
    // for comparison.
    HGLOBAL plainMask = OrloDibDuplicate(OrloHandleFromField(layer.mask));
    // Shadow 6 pixels below the text: the object's y counts up the page.
    OrloTextSetShadow(text(), RGB(63, 63, 63), 1, 100, 0, -6, 100, 1);
    // Set to odd values on purpose: a render is expected to bring back full opacity and
    // visibility.
    layer.opacity = 40;
    layer.visible = 0;
    ASSERT_EQ(RenderTextLayer(&layer, 1000), 1);
    EXPECT_EQ(layer.opacity, 100);
    EXPECT_EQ(layer.visible, 1);
    const SIZE shadowed = size();
    // The shadow adds at least its 6 pixel offset; blur may add more.
    EXPECT_GE(shadowed.cy, plain.cy + 6);
    EXPECT_EQ(top(), 500);
    // The merge covers the blurred shadow too, which reaches left of the text: find where the plain
    // text lies in it, then every inked pixel there is exactly the text colour.
    HGLOBAL image = OrloHandleFromField(layer.image);
    int inked = 0, best = 0, shift = -1;
    // Tries each horizontal shift at which the plain text fits. Rows need no shift, because the
    // text still starts at the top of the picture.
    for (int dx = 0; dx <= shadowed.cx - plain.cx; ++dx) {
        int matches = 0, count = 0;
        for (int y = 0; y < plain.cy; ++y)
            for (int x = 0; x < plain.cx; ++x)
                if (at(plainMask, x, y) == 255) {
                    ++count;
                    matches += at(image, x + dx, y) == RGB(200, 0, 0);
                }
        // The count is the same for each shift. It stays 0 if the loop never runs, which the check
        // below catches.
        inked = count;
        if (matches > best)
            best = matches, shift = dx;
    }
    EXPECT_GT(inked, 20);
    EXPECT_EQ(best, inked) << "at shift " << shift;
    // The lowest covered row lies below the text's lowest ink and holds only the shadow's grey.
    HGLOBAL mask = OrloHandleFromField(layer.mask);
    // Scans from the bottom row up and returns the first row with any coverage, storing its column
    // too. An empty mask gives -1 and leaves the column alone.
    auto lowest = [](HGLOBAL m, SIZE s, int* column) {
        for (int y = s.cy - 1; y >= 0; --y)
            for (int x = 0; x < s.cx; ++x)
                if (at(m, x, y) > 0) {
                    *column = x;
                    return y;
                }
        return -1;
    };
    int plainColumn = 0, shadowColumn = 0;
    const int plainLowest = lowest(plainMask, plain, &plainColumn);
    const int shadowLowest = lowest(mask, shadowed, &shadowColumn);
    // The offset is 6 and the check asks for 5, leaving one row of tolerance: text ending at row
    // 30 needs shadow down to row 35 at least.
    EXPECT_GE(shadowLowest, plainLowest + 5);
    // Coverage may be faint this low, yet the image must hold the pure shadow colour, since fading
    // is left to the mask.
    EXPECT_EQ(at(image, shadowColumn, shadowLowest), RGB(63, 63, 63));
    GlobalFree(plainMask);
}

}  // namespace
