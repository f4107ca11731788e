// Fills merged over a layer and the drop-shadow layer, on small layers.
#include "TestDocument.h"
#include "pixcraft/Pixcraft.h"
#include "pixwork/Pixwork.h"
#include "dib/PackedDib.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

namespace {

using testdoc::Image;
using testdoc::Mask;

// A bitmap layer of w x h in `fill`, mask 255, at (x, y).
tagLAYER MakeLayer(int w, int h, int x, int y, COLORREF fill) {
    // Zeroing the struct first leaves the fields not set here, such as text and type, at 0. Both
    // DIB handles belong to the caller, who releases them with FreeLayer.
    tagLAYER layer{};
    layer.image = OrloFieldFromHandle(OrloDibNew(w, h, 24, 72, fill));
    layer.mask = OrloFieldFromHandle(OrloDibNew(w, h, 8, 72, RGB(255, 255, 255)));
    layer.x = x;
    layer.y = y;
    layer.visible = 1;
    layer.opacity = 100;
    std::strcpy(layer.name, "source");
    return layer;
}

// Each handle is freed only when it is non-zero and both fields are zeroed afterwards, so a second
// call does nothing. The tests lean on this: they free `result` between calls, and TearDown frees
// it again.
void FreeLayer(tagLAYER& layer) {
    if (layer.image)
        GlobalFree(Image(layer));
    if (layer.mask)
        GlobalFree(Mask(layer));
    layer.image = layer.mask = 0;
}

// Blue, green, red of a 24-bit pixel (x from the left, y from the bottom).
struct Bgr {
    // The order is that of the bytes in a 24-bit row, the reverse of RGB(). The fixture's RGB(0,
    // 0, 200) therefore reads back as {200, 0, 0}.
    int b, g, r;
    bool operator==(const Bgr&) const = default;
};
// Works for 24-bit DIBs only, since it steps three bytes per pixel. Nothing checks x and y, so
// they must lie inside the picture.
Bgr PixelAt(HGLOBAL dib, int x, int y) {
    DibView v(dib);
    const BYTE* p = v.row(y) + 3 * x;
    return {p[0], p[1], p[2]};
}
// The one-byte-per-pixel counterpart of PixelAt, used on masks.
int ByteAt(HGLOBAL dib, int x, int y) {
    DibView v(dib);
    return v.row(y)[x];
}
// An 8-bit DIB of w x h, 0 everywhere but 255 over [x0, x1) x [y0, y1).
HGLOBAL Mask8(int w, int h, int x0, int y0, int x1, int y1) {
    // The rectangle is not clipped, so it must fit inside w x h. The caller frees the returned
    // DIB.
    HGLOBAL dib = OrloDibNew(w, h, 8, 72, 0);
    DibView v(dib);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            v.row(y)[x] = 255;
    return dib;
}

// Gives each test a fresh 4 x 4 blue source at (3, 7). `result` starts zeroed, so TearDown can run
// even when no fill succeeded or an ASSERT ended the test early.
struct FillTest : testing::Test {
    void TearDown() override {
        FreeLayer(source);
        FreeLayer(result);
    }
    tagLAYER source = MakeLayer(4, 4, 3, 7, RGB(0, 0, 200));
    tagLAYER result{};
};

// Both end colours are the same red, so the place along the gradient has no influence and the
// pixel shows the transparency alone.
TEST_F(FillTest, GradientLevelFollowsTheTransparency) {
    const struct {
        int transparency;
        // Expected red is 255 * (100 - transparency) / 100. At 50 that is 127.5, hence the
        // tolerance of 1 below. Values outside 0 to 100 act like the nearer end: -20 as 0, and 130
        // as 100.
        int red;
    } cases[] = {{0, 255}, {100, 0}, {50, 128}, {-20, 255}, {130, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.transparency);
        ASSERT_EQ(ProcessGradientFill(&result, &source, POINT{0, 0}, POINT{3, 0}, 1, 1, c.transparency, 1, 5,
                                      RGB(255, 0, 0), RGB(255, 0, 0), nullptr, 0, 0),
                  1);
        Bgr p = PixelAt(Image(result), 2, 2);
        EXPECT_NEAR(p.r, c.red, 1);
        // Blue is what the red leaves of the source's 200: at red 128 it is 200 - 200 * 128 / 255
        // = 100.
        EXPECT_NEAR(p.b, 200 - 200 * c.red / 255, 1);
        EXPECT_EQ(result.x, 3);
        EXPECT_EQ(result.y, 7);
        // Release this case's DIBs before the next pass fills `result` again.
        FreeLayer(result);
    }
    // The source is never touched.
    EXPECT_EQ(PixelAt(Image(source), 2, 2), (Bgr{200, 0, 0}));
}

// The 2 x 2 selection sits at (1, 1) and so covers x and y from 1 to 2. The pixels read are its
// two opposite corners and the layer's corners diagonally just outside them.
TEST_F(FillTest, GradientWithASelectionShowsOnlyInsideIt) {
    HGLOBAL selection = Mask8(2, 2, 0, 0, 2, 2);
    ASSERT_EQ(ProcessGradientFill(&result, &source, POINT{0, 0}, POINT{3, 0}, 1, 1, 0, 1, 5, RGB(255, 0, 0),
                                  RGB(255, 0, 0), selection, 1, 1),
              1);
    GlobalFree(selection);
    EXPECT_EQ(PixelAt(Image(result), 1, 1), (Bgr{0, 0, 255}));
    EXPECT_EQ(PixelAt(Image(result), 2, 2), (Bgr{0, 0, 255}));
    EXPECT_EQ(PixelAt(Image(result), 0, 0), (Bgr{200, 0, 0}));
    EXPECT_EQ(PixelAt(Image(result), 3, 3), (Bgr{200, 0, 0}));
}

TEST_F(FillTest, BucketFillPaintsTheRegionAndAnEmptyCombinationStillMerges) {
    // Left half of the layer a different colour: the seed region is the right half.
    {
        // Sets green to 255 in columns 0 and 1, which become {200, 255, 0} while columns 2 and 3
        // stay {200, 0, 0}. The block ends the view before the fill is called.
        DibView v(Image(source));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 2; ++x)
                v.row(y)[3 * x + 1] = 255;
    }
    // 0x202020 allows a difference of 32 in each channel. The halves differ by 255 in green, so a
    // fill seeded at (3, 0) stops at the border between them.
    ASSERT_EQ(ProcessBucketFill(&result, &source, POINT{3, 0}, 1, 0x202020, 0, RGB(255, 0, 0), nullptr, 0, 0), 1);
    EXPECT_EQ(PixelAt(Image(result), 3, 3), (Bgr{0, 0, 255}));
    EXPECT_EQ(PixelAt(Image(result), 0, 0), (Bgr{200, 255, 0}));
    FreeLayer(result);

    // A selection over the left half only: nothing of the region is selected.
    HGLOBAL selection = Mask8(2, 4, 0, 0, 2, 4);
    // The region is columns 2 and 3 and the selection columns 0 and 1, so they share no pixel. The
    // call still has to answer 1 and deliver a result that looks like the source.
    ASSERT_EQ(ProcessBucketFill(&result, &source, POINT{3, 0}, 1, 0x202020, 0, RGB(255, 0, 0), selection, 0, 0), 1);
    GlobalFree(selection);
    EXPECT_EQ(PixelAt(Image(result), 3, 3), (Bgr{200, 0, 0}));
    EXPECT_EQ(PixelAt(Image(result), 0, 0), (Bgr{200, 255, 0}));
    FreeLayer(result);

    // Transparency 100: the result looks like the source.
    ASSERT_EQ(ProcessBucketFill(&result, &source, POINT{3, 0}, 1, 0x202020, 100, RGB(255, 0, 0), nullptr, 0, 0), 1);
    EXPECT_EQ(PixelAt(Image(result), 3, 3), (Bgr{200, 0, 0}));
}

// The bucket fill taken step by step with the library's own layer merge:
// seed fill, an alpha at the level through the region, merge down.
// With a selection the region is cut to it first.
int BucketFillStepByStep(tagLAYER* result, const tagLAYER* source, POINT seed, int transparency, COLORREF colour,
                         HGLOBAL selection = nullptr, POINT at = {0, 0}) {
    HGLOBAL fill = nullptr, region = nullptr;
    // On success two new DIBs come back, the coloured picture and the mask of the region reached,
    // and both must be freed here. The three 0x20 values are the channels of the 0x202020 that the
    // test passes to ProcessBucketFill.
    if (!ProcessSeedFill(Image(*source), Mask(*source), seed.x, seed.y, 1, 0x20, 0x20, 0x20, colour, &fill, &region))
        return 0;
    if (selection) {
        // The combined mask is a separate DIB that takes the region's place, so the old region is
        // freed. From here on the mask is positioned by `at`.
        HGLOBAL both = ProcessMaskOperation(region, selection, at.x, at.y, 1);
        GlobalFree(region);
        region = both;
    } else {
        // An uncut region starts at the layer's own corner, so any offset passed in must not shift
        // it.
        at = {0, 0};
    }
    DibView f(fill);
    HGLOBAL blank = OrloDibNew(f.width, f.height, 8, 72, 0);
    // Adding 50 to 25500 before the division rounds to the nearest level. Transparency 0 gives
    // 255, 30 gives 17900 / 100 = 179, 50 gives 128 and 100 gives 0.
    const int level = (25550 - 255 * transparency) / 100;
    // Painting the level onto a blank mask through the region leaves 0 outside it, so the fill is
    // invisible there when merged.
    HGLOBAL alpha = ProcessFillColor(blank, region, at, RGB(level, level, level), 1);
    GlobalFree(blank);
    GlobalFree(region);
    // This temporary layer lies exactly over the source. Its opacity stays 100 because the
    // transparency is already in the alpha; lowering it too would count the transparency twice.
    tagLAYER layer{};
    layer.image = OrloFieldFromHandle(fill);
    layer.mask = OrloFieldFromHandle(alpha);
    layer.x = source->x;
    layer.y = source->y;
    layer.visible = 1;
    layer.opacity = 100;
    layer.type = ORLO_LAYER_BITMAP;
    // The merge reports success as 0, which is turned into this helper's 1. The temporary DIBs are
    // freed whether or not it succeeded.
    const int merged = OrloLayerMergeDown(result, &layer, source, 0);
    GlobalFree(fill);
    GlobalFree(alpha);
    return merged == 0 ? 1 : 0;
}

// Header, colour table and rows of two DIBs are the same.
std::string DibDiffers(HGLOBAL a, HGLOBAL b) {
    // Returns text rather than a bool, so a failing EXPECT_EQ against "" prints where the two DIBs
    // part.
    DibView va(a), vb(b);
    if (!va || !vb)
        return "unreadable";
    // The lengths are compared first so that memcmp stays within both headers. Once the headers
    // match, both DIBs have the same size and va's height and rowBytes hold for vb as well.
    if (va.headerBytes != vb.headerBytes || std::memcmp(va.header, vb.header, size_t(va.headerBytes)) != 0)
        return "header or colour table";
    for (int y = 0; y < va.height; ++y)
        if (std::memcmp(va.row(y), vb.row(y), size_t(va.rowBytes)) != 0)
            return "row " + std::to_string(y);
    return "";
}

// Runs each case through ProcessBucketFill and through BucketFillStepByStep with the same
// arguments and demands identical bytes. The generator has a fixed seed, so a failing case fails
// again on the next run. Adding or moving a case that draws random values changes the data of the
// cases after it.
TEST(BucketFillMerge, TheOnePassMergeGivesTheLibraryMergesBytes) {
    std::mt19937 random(46);
    struct Case {
        const char* name;
        int w, h;
        int opacity, transparency;
        bool mask;         // a source mask of uneven levels, holes included
        bool noisy;        // pixels a little off the seed's colour, one in eight beyond the tolerance
        // The members from here on have defaults, so simple cases leave them out. A case that
        // needs a later one must spell out those before it, as the selection cases do with 24 and
        // false.
        int depth = 24;
        bool noMask = false;     // a layer without a mask counts as opaque
        bool selection = false;  // an uneven selection over part of the layer
        bool oddLast = false;    // flat, but each row's last pixel off: far (outside the region) or a little
    } cases[] = {
        {"plain, opaque", 7, 5, 100, 0, false, false},
        {"flat colour under an uneven mask", 23, 11, 100, 30, true, false},
        {"uneven mask, half transparent fill", 13, 9, 100, 50, true, true},
        {"layer opacity 37, fill 80 % transparent", 31, 17, 37, 80, true, true},
        {"layer opacity 0", 6, 6, 0, 20, true, false},
        {"fill fully transparent", 5, 3, 100, 100, false, true},
        {"one pixel", 1, 1, 100, 0, true, false},
        {"a row of odd width", 101, 1, 64, 33, true, true},
        {"a grey layer goes the library's way", 9, 7, 100, 40, true, true, 8},
        {"no mask, layer opacity 55", 11, 4, 55, 10, false, true, 24, true},
        {"an uneven selection", 19, 13, 90, 25, true, true, 24, false, true},
        {"flat layer under an uneven selection", 21, 9, 100, 0, false, false, 24, false, true},
        {"flat rows but the last pixel, width 11", 11, 6, 100, 0, false, false, 24, false, false, true},
        {"flat rows but the last pixel, width 16", 16, 6, 70, 10, false, false, 24, true, false, true},
        {"flat rows but the last pixel, width 17", 17, 6, 100, 60, false, false, 24, false, false, true},
        {"flat rows but the last pixel, width 129", 129, 4, 100, 0, false, false, 24, false, false, true},
        {"flat rows but the last pixel, width 192", 192, 4, 80, 50, false, false, 24, false, false, true},
        {"flat layer under an uneven selection, wide", 200, 5, 100, 0, false, false, 24, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tagLAYER source = MakeLayer(c.w, c.h, 3, 7, RGB(90, 140, 200));
        source.opacity = c.opacity;
        // The swap comes before the noise is applied, so the loops below read the new bit depth
        // and run over one byte per pixel instead of three.
        if (c.depth == 8) {
            GlobalFree(Image(source));
            source.image = OrloFieldFromHandle(OrloDibNew(c.w, c.h, 8, 72, RGB(120, 120, 120)));
        }
        {
            // x counts bytes of the image row, not pixels, so each channel of a 24-bit pixel gets
            // noise of its own.
            DibView img(Image(source)), msk(Mask(source));
            for (int y = 0; y < c.h; ++y)
                for (int x = 0; x < img.width * (img.bitCount / 8); ++x) {
                    // Most bytes move by -12 to 11, so two of them differ by at most 23, inside
                    // the tolerance of 32. One in eight gets 100 added and falls outside; 200 +
                    // 100 wraps to 44, which is still far off.
                    if (c.noisy)
                        img.row(y)[x] = BYTE(img.row(y)[x] + (random() % 8 == 0 ? 100 : int(random() % 24) - 12));
                    // The mask has one byte per pixel, so x must stop at the width although the
                    // image loop runs on to three times that. About a quarter of the levels are
                    // forced to 0 to make holes.
                    if (c.mask && x < c.w)
                        msk.row(y)[x] = BYTE(random() % 4 == 0 ? 0 : random() % 256);
                }
        }
        // Changes only the green of the last pixel in each row, 140 in the flat colour. Odd rows
        // get 150, which is 10 off and joins the region; even rows get 0, which is 140 off and
        // stays out.
        if (c.oddLast) {
            DibView img(Image(source));
            for (int y = 0; y < c.h; ++y)
                img.row(y)[3 * (c.w - 1) + 1] = y % 2 ? 150 : 0;
        }
        // Dropped only now because the block above opens a view on the mask in every case.
        if (c.noMask) {
            GlobalFree(Mask(source));
            source.mask = 0;
        }
        const POINT seed{c.w / 2, c.h / 2}, at{2, 1};
        HGLOBAL selection = nullptr;
        if (c.selection) {
            // The selection is smaller than the layer, so pixels outside it are tested too. For 19
            // x 13 it is 12 x 11 at (2, 1), covering x 2 to 13 and y 1 to 11.
            selection = OrloDibNew(c.w / 2 + 3, c.h - 2, 8, 72, 0);
            DibView v(selection);
            for (int y = 0; y < v.height; ++y)
                for (int x = 0; x < v.width; ++x)
                    v.row(y)[x] = BYTE(random() % 256);
        }
        tagLAYER fast{}, steps{};
        ASSERT_EQ(ProcessBucketFill(&fast, &source, seed, 1, 0x202020, c.transparency, RGB(250, 200, 40), selection,
                                    at.x, at.y),
                  1);
        ASSERT_EQ(BucketFillStepByStep(&steps, &source, seed, c.transparency, RGB(250, 200, 40), selection, at), 1);
        if (selection)
            GlobalFree(selection);
        EXPECT_EQ(DibDiffers(Image(fast), Image(steps)), "");
        EXPECT_EQ(DibDiffers(Mask(fast), Mask(steps)), "");
        EXPECT_EQ(fast.x, steps.x);
        EXPECT_EQ(fast.y, steps.y);
        EXPECT_EQ(fast.opacity, steps.opacity);
        FreeLayer(fast);
        FreeLayer(steps);
        FreeLayer(source);
    }
}

TEST_F(FillTest, PatternShapeFlagKeepsTheSourceMask) {
    // A hole in the source's mask at its bottom-left pixel.
    DibView(Mask(source)).row(0)[0] = 0;
    // A pattern of one colour gives the same pixel wherever its tiles begin, so the checks do not
    // depend on the tiling.
    HGLOBAL pattern = OrloDibNew(2, 2, 24, 72, RGB(0, 255, 0));
    ASSERT_EQ(ProcessFillPattern(&result, &source, pattern, 0, 100, 1, nullptr, 0, 0), 1);
    EXPECT_EQ(ByteAt(Mask(result), 0, 0), 0);
    EXPECT_EQ(PixelAt(Image(result), 2, 2), (Bgr{0, 255, 0}));
    FreeLayer(result);

    // Without the flag the fill covers the hole at the amount's level.
    ASSERT_EQ(ProcessFillPattern(&result, &source, pattern, 0, 100, 0, nullptr, 0, 0), 1);
    EXPECT_EQ(ByteAt(Mask(result), 0, 0), 255);
    EXPECT_EQ(PixelAt(Image(result), 0, 0), (Bgr{0, 255, 0}));
    FreeLayer(result);

    // With the flag and a selection, the fill is hidden outside the selection.
    HGLOBAL selection = Mask8(2, 2, 0, 0, 2, 2);
    // At (2, 2) the selection covers the top right quarter: (3, 3) shows the pattern and (1, 1),
    // just outside, keeps the source's blue.
    ASSERT_EQ(ProcessFillPattern(&result, &source, pattern, 0, 100, 1, selection, 2, 2), 1);
    GlobalFree(selection);
    EXPECT_EQ(PixelAt(Image(result), 3, 3), (Bgr{0, 255, 0}));
    EXPECT_EQ(PixelAt(Image(result), 1, 1), (Bgr{200, 0, 0}));
    GlobalFree(pattern);
}

TEST_F(FillTest, MissingLayersOrPictureFail) {
    HGLOBAL pattern = OrloDibNew(2, 2, 24, 72, RGB(0, 255, 0));
    EXPECT_EQ(ProcessBucketFill(nullptr, &source, POINT{0, 0}, 1, 0, 0, 0, nullptr, 0, 0), 0);
    EXPECT_EQ(ProcessBucketFill(&result, nullptr, POINT{0, 0}, 1, 0, 0, 0, nullptr, 0, 0), 0);
    EXPECT_EQ(ProcessGradientFill(&result, nullptr, POINT{}, POINT{}, 1, 1, 0, 1, 5, 0, 0, nullptr, 0, 0), 0);
    EXPECT_EQ(ProcessFillPattern(&result, nullptr, pattern, 0, 100, 0, nullptr, 0, 0), 0);
    EXPECT_EQ(ProcessFillPattern(&result, &source, nullptr, 0, 100, 0, nullptr, 0, 0), 0);
    // A layer that exists but has neither picture nor mask is refused like a null one.
    tagLAYER empty{};
    EXPECT_EQ(ProcessBucketFill(&result, &empty, POINT{0, 0}, 1, 0, 0, 0, nullptr, 0, 0), 0);
    // The failed calls share `result`, and it must still be empty after all of them.
    EXPECT_EQ(result.image, 0u);
    GlobalFree(pattern);
}

TEST(ShadowTest, CentredOnTheLayerAndMovedByTheOffsets) {
    tagLAYER source = MakeLayer(101, 51, 10, 20, RGB(10, 20, 30));
    source.opacity = 80;
    source.text = 1234;  // a text object the shadow must not share
    std::strcpy(source.name, "caption");
    tagParamShadow params{5, -5, int32_t(RGB(0, 0, 0)), 10, 50, 50};
    tagLAYER shadow{};
    ASSERT_EQ(ProcessShadow(&source, &shadow, &params), 1);
    int w = 0, h = 0;
    GetDibSize(Image(shadow), &w, &h);
    // The picture grows by 10 on each side: 101 + 2 * 10 = 121 and 51 + 2 * 10 = 71.
    EXPECT_EQ(w, 121);
    EXPECT_EQ(h, 71);
    // Position plus offset minus the margin of 10: x is 10 + 5 - 10 = 5 and y is 20 - 5 - 10 = 5.
    EXPECT_EQ(shadow.x, 5);
    EXPECT_EQ(shadow.y, 5);
    // Half of the source's opacity, 80 * 50 / 100 = 40.
    EXPECT_EQ(shadow.opacity, 40);
    EXPECT_EQ(shadow.text, 0u);
    EXPECT_STREQ(shadow.name, "caption");
    // The shadow owns a mask of its own; a shared one would be freed twice, with the shadow and
    // with the source.
    EXPECT_NE(shadow.mask, source.mask);
    FreeLayer(shadow);

    EXPECT_EQ(ProcessShadow(&source, nullptr, &params), 0);
    EXPECT_EQ(ProcessShadow(&source, &shadow, nullptr), 0);
    tagLAYER bare{};
    EXPECT_EQ(ProcessShadow(&bare, &shadow, &params), 0);
    // FreeLayer zeroed `shadow` above, so a 0 here shows that the refused calls wrote no picture
    // into it.
    EXPECT_EQ(shadow.image, 0u);
    source.text = 0;
    FreeLayer(source);
}

}  // namespace
