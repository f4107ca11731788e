/*
 * Checks the zoom arithmetic, the cached page picture, painting and page numbers of the page view.
 * The zoom tests use plain numbers, while the others build a small page in global memory, pass it
 * through a view state and compare the resulting pixels. A view state keeps its cached picture
 * between calls, so the tests release it before they delete the page it came from. Layer positions
 * count up from the bottom of the page, whereas pixels are read from the top.
 */
#include "project_engine/PageView.h"

#include "../core/PageFixture.h"
#include "DibTest.h"
#include "gdiplus/Gdiplus.h"
#include "project_engine/LayerInfoList.h"
#include "project_engine/TextLayer.h"

#include <gtest/gtest.h>

namespace {

using dibtest::at;
using page_fixture::addLayer;
using page_fixture::Locked;
using page_fixture::makePage;

// A zoom of n gives step n - 1 and a zoom of 1/n gives -(n - 1): 3.0 is step 2, 0.25 is step -3.
// In-between values such as 0.75 and 1.5, and zero, return 0, and their step is then not looked
// at.
TEST(PageViewZoom, WholeStepsAndFractions) {
    struct Case {
        double zoom;
        int whole, step;
    } cases[] = {{1.0, 1, 0}, {2.0, 1, 1}, {3.0, 1, 2}, {0.5, 1, -1}, {0.25, 1, -3},
                 {0.75, 0, 0}, {1.5, 0, 0}, {0.0625, 1, -15}, {16, 1, 15}, {0, 0, 0}};
    for (const Case& c : cases) {
        int step = 99;
        EXPECT_EQ(GetZoomStep(c.zoom, &step), c.whole) << c.zoom;
        if (c.whole) {
            EXPECT_EQ(step, c.step) << c.zoom;
        }
    }
}

// The expected numbers leave 16 pixels of the window free: (1016 - 16) / 2000 = 0.5 is the smaller
// of the two ratios and wins. A 10 x 10 page would reach 100 and is capped at 16; a 20 pixel
// window leaves 4 / 100000, which is raised to the minimum.
TEST(PageViewZoom, FitGeometry) {
    EXPECT_DOUBLE_EQ(FitViewZoom(1016, 1016, 2000, 1000), 0.5);
    EXPECT_DOUBLE_EQ(FitViewZoom(1016, 1016, 10, 10), 16);
    EXPECT_DOUBLE_EQ(FitViewZoom(20, 20, 100000, 100000), kMinViewZoom);
    PageViewState view;
    LayoutFitView(view, RECT{100, 50, 1116, 1066}, 2000, 1000);
    EXPECT_DOUBLE_EQ(view.zoom, 0.5);
    EXPECT_EQ(view.pageRect.left, 100);
    // 2000 x 1000 at 0.5 is 1000 x 500, laid from the window's corner at (100, 50) without
    // centring; the view rectangle reaches 8 pixels further right and down.
    EXPECT_EQ(view.pageRect.right, 1100);
    EXPECT_EQ(view.pageRect.bottom, 550);
    EXPECT_EQ(view.viewRect.right, 1108);
    EXPECT_EQ(view.viewRect.bottom, 558);
    EXPECT_EQ(view.origin.x, 0);
}

TEST(PageViewCache, HighQualityChoosesTheResample) {
    HGLOBAL page = makePage(64, 48);
    addLayer(page, "background", 64, 48, 0, 0, RGB(10, 200, 30));
    addLayer(page, "My Photo-1", 20, 20, 5, 5, RGB(250, 0, 0));
    for (int quality : {1, 0}) {
        PageViewState view;
        view.zoom = 0.75;
        view.highQuality = quality;
        // Starts as true so that the check below proves the call wrote it.
        bool changed = true;
        HGLOBAL cached = GetCachedPagePicture(page, view, &changed);
        ASSERT_NE(cached, nullptr);
        EXPECT_FALSE(changed);
        EXPECT_EQ(dibtest::size(cached).cx, 48);
        EXPECT_EQ(dibtest::size(cached).cy, 36);
        HGLOBAL expected = nullptr;
        // High quality merges the page at full size first and then scales the result; otherwise
        // the page is scaled directly to 48 x 36, which is 64 x 48 times 0.75.
        if (quality) {
            HGLOBAL merged = OrloImageCropToDib(page, -1, nullptr, nullptr);
            expected = OrloDibResampleHQ(merged, 48, 36);
            GlobalFree(merged);
        } else {
            expected = OrloImageResampleToDib(page, -1, 48, 36, nullptr, 0);
        }
        EXPECT_EQ(dibtest::pixels(cached), dibtest::pixels(expected)) << quality;
        GlobalFree(expected);
        // Kept while the page is unchanged.
        EXPECT_EQ(GetCachedPagePicture(page, view, &changed), cached);
        // The cached picture stays with the view and is never freed here by hand; the expected one
        // belongs to the test.
        ReleasePageView(view);
    }
    OrloImageDelete(page);
}

// A 200 x 150 off-screen surface to paint on. The members depend on each other in declaration
// order, so they must not be reordered.
struct Painted {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // Made from the screen DC: a fresh memory DC holds a monochrome bitmap, and one compatible
    // with it would lose the colours.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 200, 150);
    HGDIOBJ was = SelectObject(dc, bitmap);
    ~Painted() {
        // A bitmap cannot be deleted while it is selected, so the old one goes back in first.
        SelectObject(dc, was);
        DeleteObject(bitmap);
        DeleteDC(dc);
        ReleaseDC(nullptr, screen);
    }
};

TEST(PageViewPaint, PageHintsAndThumbnail) {
    Gdiplus::GdiplusStartupInput in;
    ULONG_PTR token = 0;
    ASSERT_EQ(Gdiplus::GdiplusStartup(&token, &in, nullptr), Gdiplus::Ok);
    HGLOBAL page = makePage(200, 150);
    addLayer(page, "My Photo-1//-1////10,10,120,100", 120, 100, 10, 40, RGB(240, 240, 240));
    addLayer(page, "Mask-1", 120, 100, 10, 40, RGB(255, 255, 255), ORLO_LAYER_MASKSHAPE);
    addLayer(page, "background", 200, 150, 0, 0, RGB(90, 120, 200));
    // One entry for each of the page's three layers, with matching indexes.
    LayerInfoList list;
    for (int i = 0; i < 3; ++i)
        list.Append("Z:\\layouts\\page1.prj", i, false);
    PageViewState view;
    view.layers = &list;
    Painted p;
    bool changed = true;
    HGLOBAL thumbnail = nullptr;
    ASSERT_EQ(PaintPageView(p.dc, RECT{0, 0, 200, 150}, page, view, &changed, &thumbnail), 1);
    EXPECT_FALSE(changed);
    ASSERT_NE(thumbnail, nullptr);
    EXPECT_EQ(dibtest::size(thumbnail).cx, 50);
    GlobalFree(thumbnail);
    EXPECT_EQ(GetPixel(p.dc, 190, 140), RGB(90, 120, 200));  // the page at 100 %
    // The slot's page y of 40 and height of 100 put its top at 150 - 40 - 100 = 10 on screen. The
    // loop must stay inside the slot, because the background around it has red 90 and would count
    // as dark too.
    int dark = 0;
    for (int y = 10; y < 110; ++y)
        for (int x = 10; x < 130; ++x)
            dark += GetRValue(GetPixel(p.dc, x, y)) < 100;
    EXPECT_GT(dark, 50) << "the empty slot shows its hint";
    // Without a page: the plain colour.
    Painted q;
    // Both output pointers may be null, and painting without a page still counts as success.
    ASSERT_EQ(PaintPageView(q.dc, RECT{0, 0, 200, 150}, nullptr, view, nullptr, nullptr), 1);
    EXPECT_EQ(GetPixel(q.dc, 5, 5), kNoPageColour);
    ReleasePageView(view);
    OrloImageDelete(page);
    Gdiplus::GdiplusShutdown(token);
}

TEST(PageNumbers, LayerHoldsTheNumberCentredNearTheBottom) {
    HGLOBAL page = makePage(600, 800);
    addLayer(page, "background", 600, 800);
    ASSERT_EQ(AddPageNumberLayer(page, 7), 0);
    Locked doc(page);
    ASSERT_EQ(doc->layerCount, 2);
    // The number is found at index 0, so the background has moved to index 1.
    const tagLAYER& l = doc->layers[0];
    char text[8] = {};
    OrloTextGetString(OrloHandleFromField(l.text), text, sizeof text);
    EXPECT_STREQ(text, "7");
    const SIZE size = dibtest::size(OrloHandleFromField(l.image));
    EXPECT_EQ(l.x, (600 - size.cx) / 2);
    // 800 / 32 = 25 pixels up from the bottom edge.
    EXPECT_EQ(l.y, 800 / 32);
    EXPECT_EQ(l.type, ORLO_LAYER_TEXT);
    EXPECT_EQ(l.opacity, 100);
    EXPECT_EQ(l.visible, 1);
}

TEST(PageNumbers, StampKeepsEveryDigitOrNone) {
    // Count the runs of inked columns: "12" shows as two.
    auto inkedRuns = [](HGLOBAL dib) {
        const SIZE s = dibtest::size(dib);
        int runs = 0;
        bool inRun = false;
        for (int x = 0; x < s.cx; ++x) {
            bool ink = false;
            for (int y = 0; y < s.cy; ++y)
                ink = ink || GetRValue(at(dib, x, y)) < 128;
            // A run is counted at its first inked column: blank, ink, ink, blank, ink gives 2. Two
            // digits that touched would count as one.
            runs += ink && !inRun;
            inRun = ink;
        }
        return runs;
    };
    // Both digits must appear even in 12 pixels, so the text has to adapt to the width.
    for (int width : {200, 20, 12}) {
        HGLOBAL dib = dibtest::solid24(width, 60, RGB(255, 255, 255));
        ASSERT_EQ(StampPageNumber(dib, 12), 1) << width;
        EXPECT_EQ(inkedRuns(dib), 2) << width;
        GlobalFree(dib);
    }
    // Too narrow for any size: nothing at all, never a "1".
    HGLOBAL sliver = dibtest::solid24(1, 60, RGB(255, 255, 255));
    EXPECT_EQ(StampPageNumber(sliver, 12), 0);
    EXPECT_EQ(inkedRuns(sliver), 0);
    GlobalFree(sliver);
    EXPECT_EQ(StampPageNumber(nullptr, 3), 0);
}

}  // namespace
