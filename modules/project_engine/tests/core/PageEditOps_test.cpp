// Layout pages opened in the page edit window without a window: photos fitted
// into slots, clip art inserted up to the layer limit, and the layer
// operations of the Delete key, the order commands and the arrow keys.
#include "LayoutFixture.h"
#include "ProjectFixture.h"
#include "project_engine/PageModel.h"
#include "project_engine/ProjectEditWnd.h"
#include "project_engine/SlotTracker.h"
#include "win32/headless_input.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
namespace headless = lh::win32::headless;
using page_fixture::addLayer;
using page_fixture::dibSizeOf;
using page_fixture::Locked;
using page_fixture::makePage;
using project_fixture::freshFolder;
using project_fixture::winPath;
using project_fixture::writePicture;

TEST(PhotoFit, ScaleCoversTheFrameOnlyWhenLargerBothWays) {
    struct Case {
        int pw, ph, fw, fh;
        bool fit, ok;
        double scale;
        int w, h;
    } cases[] = {
        {3000, 2000, 600, 600, true, true, 0.3, 900, 600},
        {500, 2000, 600, 600, true, true, 1, 500, 2000},
        {3000, 2000, 600, 600, false, true, 1, 3000, 2000},
        {1000, 1000, 40000, 600, true, false, 0, 0, 0},       // a crafted frame past the picture limits
        {40000, 100, 100, 10, true, true, 0.1, 4000, 10},
    };
    for (const Case& c : cases) {
        double s = -1;
        SIZE out{};
        EXPECT_EQ(FitPhotoScale(c.pw, c.ph, c.fw, c.fh, c.fit, &s, &out), c.ok) << c.pw << "x" << c.ph;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(s, c.scale);
            EXPECT_EQ(out.cx, c.w);
            EXPECT_EQ(out.cy, c.h);
        }
    }
    SIZE out{};
    EXPECT_FALSE(ScaledPictureSize(20000, 20000, 1.0, &out)) << "past the pixel limit";
    EXPECT_FALSE(ScaledPictureSize(100, 100, 1e12, &out));
    EXPECT_FALSE(ScaledPictureSize(100, 100, 0.001, &out)) << "empty";
}

// A 1000 x 800 page with a 600 x 600 slot at (100, 100) and a 200 x 200 slot
// at (750, 100), both with captions.
struct PageEditTest : testing::Test {
    fs::path dir;
    std::string layout;
    ProjectEditWnd view;

    void SetUp() override {
        headless::setAnswerHook([](const headless::PromptCall&) { return IDOK; });
        dir = freshFolder("page_edit_ops");
        layout = winPath(dir / "Layout.vlf");
        layout_fixture::LayoutPage page;
        page.width = 1000;
        page.height = 800;
        page.slots.push_back({RECT{100, 100, 700, 700}, true});
        page.slots.push_back({RECT{750, 100, 950, 300}, true});
        ASSERT_TRUE(layout_fixture::WriteLayoutPage(layout.c_str(), page));
        ASSERT_EQ(view.LoadPage(layout.c_str(), 0), 1);
        view.View().zoom = 0.5;
    }
    void TearDown() override { headless::setAnswerHook({}); }

    std::string photo(const char* name, int w, int h, COLORREF colour = RGB(200, 40, 40)) {
        writePicture(dir / name, w, h, colour);
        return winPath(dir / name);
    }
    tagLAYER& layer(int i) { return Locked(view.Page())->layers[i]; }
    int count() { return Locked(view.Page())->layerCount; }
};

TEST_F(PageEditTest, LoadPageMakesSlotsWithOneNodePerLayer) {
    // Layers: Caption-1, Mask-1, My Photo-1, Caption-2, Mask-2, My Photo-2, background.
    ASSERT_EQ(count(), 7);
    ASSERT_EQ(view.Layers()->Count(), 7);
    EXPECT_EQ(view.CurrentLayer(), 2);
    EXPECT_EQ(SplitLayerName(layer(2).name)[3], kSlotKindNoDelete);
    for (int i = 0; i < 7; ++i) {
        EXPECT_STREQ(view.Layers()->GetAt(i + 1)->sourcePath, layout.c_str());
        EXPECT_EQ(view.Layers()->GetAt(i + 1)->sourceLayer, i);
    }
    EXPECT_TRUE(IsSlotEmpty(view.Page(), view.Layers(), 2));
    EXPECT_EQ(view.Tracker(), nullptr) << "an empty slot gets no tracker";

    EXPECT_EQ(view.LoadPage(layout.c_str(), 0), 0) << "a page is open";
    ProjectEditWnd other;
    EXPECT_EQ(other.LoadPage("", 0), 0);
    EXPECT_EQ(other.LoadPage(winPath(dir / "missing.vlf").c_str(), 0), 0);
    EXPECT_EQ(other.Page(), nullptr);
}

TEST_F(PageEditTest, PhotosAreFittedAndCentredOnTheSlotFrame) {
    ASSERT_EQ(view.PlacePhoto(photo("wide.bmp", 3000, 2000).c_str(), 2, 1, 1, -1), 1);
    tagLAYER& l = layer(2);
    EXPECT_EQ(dibSizeOf(l.image).cx, 900);
    EXPECT_EQ(dibSizeOf(l.image).cy, 600);
    EXPECT_EQ(dibSizeOf(l.mask).cx, 900);
    EXPECT_EQ(l.x, 100 - 150);
    EXPECT_EQ(l.y, 800 - 700);
    const LayerInfoNode* n = view.Layers()->GetAt(3);
    EXPECT_DOUBLE_EQ(n->zoom, 0.3);
    EXPECT_EQ(dibSizeOf(OrloFieldFromHandle(n->sourcePicture)).cx, 3000) << "the unscaled photo is kept";
    EXPECT_STREQ(n->sourcePath, winPath(dir / "wide.bmp").c_str());
    EXPECT_FALSE(IsSlotEmpty(view.Page(), view.Layers(), 2));
    ASSERT_NE(view.Tracker(), nullptr) << "a placed photo shows the tracker";
    EXPECT_EQ(view.Tracker()->Rect().right - view.Tracker()->Rect().left, 450);

    ASSERT_EQ(view.PlacePhoto(photo("tall.bmp", 500, 2000).c_str(), 2, 1, 1, -1), 1);
    EXPECT_EQ(dibSizeOf(layer(2).image).cx, 500);
    EXPECT_EQ(dibSizeOf(layer(2).image).cy, 2000);
    EXPECT_EQ(layer(2).x, 150);
    EXPECT_EQ(layer(2).y, 100 - 700);
    EXPECT_DOUBLE_EQ(view.Layers()->GetAt(3)->zoom, 1.0);
}

TEST_F(PageEditTest, ACraftedHugeSlotIsRefusedAndTheLayerKept) {
    {
        Locked p(view.Page());
        p->width = p->height = 60000;
        LayerNameFields f = SplitLayerName(p->layers[2].name);
        f[4] = "0,0,40000,40000";
        JoinLayerName(f, p->layers[2].name);
    }
    const uint32_t image = layer(2).image;
    const int x = layer(2).x;
    EXPECT_EQ(view.PlacePhoto(photo("big.bmp", 3000, 2000).c_str(), 2, 1, 1, -1), 0);
    EXPECT_EQ(layer(2).image, image);
    EXPECT_EQ(layer(2).x, x);
    EXPECT_STREQ(view.Layers()->GetAt(3)->sourcePath, layout.c_str());
}

TEST_F(PageEditTest, UnreadablePhotosShowTheMessageAndChangeNothing) {
    const uint32_t image = layer(2).image;
    EXPECT_EQ(view.PlacePhoto(winPath(dir / "none.jpg").c_str(), 2, 1, 1, -1), 0);
    EXPECT_EQ(view.LastMessage(), kStringFileCannotOpen);
    EXPECT_EQ(layer(2).image, image);
}

TEST_F(PageEditTest, DroppedPhotosFillTheNextEmptySlotsAndAProjectPlacesNone) {
    const std::string a = photo("a.bmp", 300, 300), b = photo("b.bmp", 300, 300), c = photo("c.bmp", 300, 300);
    EXPECT_EQ(view.PlaceDroppedFiles({a, winPath(dir / "Album.PRJ"), b}), 0);
    EXPECT_EQ(view.DroppedProject(), winPath(dir / "Album.PRJ"));
    EXPECT_TRUE(IsSlotEmpty(view.Page(), view.Layers(), 2));

    EXPECT_EQ(view.PlaceDroppedFiles({a, b, c}), 2) << "two slots, the third photo finds none";
    EXPECT_STREQ(view.Layers()->GetAt(3)->sourcePath, a.c_str());
    EXPECT_STREQ(view.Layers()->GetAt(6)->sourcePath, b.c_str());
    EXPECT_EQ(dibSizeOf(layer(5).image).cx, 200) << "fitted into the small slot";
}

TEST_F(PageEditTest, InsertionStopsAtOneHundredLayers) {
    const std::string clip = photo("clip.bmp", 40, 40);
    while (count() < kOrloMaxLayers)
        ASSERT_GE(view.InsertFileLayer(-1, clip.c_str(), 0, 1, 0), 0);
    EXPECT_EQ(view.Layers()->Count(), kOrloMaxLayers);
    EXPECT_EQ(view.InsertFileLayer(-1, clip.c_str(), 0, 1, 0), -1);
    EXPECT_EQ(view.LastMessage(), kStringMaximumLayers);
    tagLAYER extra = page_fixture::makeLayer("extra", 4, 4, 0, 0, 0);
    EXPECT_EQ(view.InsertLayer(extra, 0, 1), -1);
    GlobalFree(OrloHandleFromField(extra.image));
    GlobalFree(OrloHandleFromField(extra.mask));
    EXPECT_EQ(count(), kOrloMaxLayers);
    EXPECT_EQ(view.Layers()->Count(), kOrloMaxLayers);
}

TEST_F(PageEditTest, DeletePutsTheLayoutSampleBackOnce) {
    const SIZE sample = dibSizeOf(layer(2).image);
    ASSERT_EQ(view.PlacePhoto(photo("p.bmp", 1200, 1200).c_str(), 2, 1, 1, -1), 1);
    view.SetCurrentLayer(2);
    EXPECT_EQ(view.RemoveCurrent(), 1);
    EXPECT_TRUE(IsSlotEmpty(view.Page(), view.Layers(), 2));
    EXPECT_EQ(dibSizeOf(layer(2).image).cx, sample.cx);
    EXPECT_EQ(layer(2).x, 100);
    EXPECT_EQ(count(), 7);

    view.SetCurrentLayer(2);
    const uint32_t image = layer(2).image;
    EXPECT_EQ(view.RemoveCurrent(), 0) << "an empty slot is never removed";
    EXPECT_EQ(layer(2).image, image);
    EXPECT_EQ(count(), 7);
}

TEST_F(PageEditTest, ProtectedLayersRefuseDeletion) {
    for (const char* name : {"background", "Days", "Month//x", "YEAR"}) {
        std::snprintf(layer(6).name, sizeof layer(6).name, "%s", name);
        view.SetCurrentLayer(6);
        EXPECT_EQ(view.RemoveCurrent(), 0) << name;
        EXPECT_EQ(view.LastMessage(), kStringOnlyTextOrClipRemovable) << name;
        EXPECT_EQ(count(), 7) << name;
    }
}

TEST_F(PageEditTest, BringForwardMovesClipArtButNeverSlots) {
    const std::string clip = photo("clip.bmp", 40, 40);
    // Clip art put under the first slot, at index 3 (above Caption-2).
    ASSERT_EQ(view.InsertFileLayer(-1, clip.c_str(), 3, 1, 0), 3);
    EXPECT_EQ(view.CanBringForward(), 1);
    EXPECT_EQ(view.BringForward(-1, 1), 1);
    EXPECT_EQ(view.CurrentLayer(), 2);
    EXPECT_STREQ(view.Layers()->GetAt(3)->sourcePath, clip.c_str()) << "the node follows its layer";
    EXPECT_TRUE(IsPhotoSlotName(layer(3).name));
    for (int i : {0, 1, 3}) {  // caption, mask, photo slot
        view.SetCurrentLayer(i);
        EXPECT_EQ(view.CanBringForward(), 0) << i;
        EXPECT_EQ(view.BringForward(i, 1), 0) << i;
    }
    view.SetCurrentLayer(2);
    EXPECT_EQ(view.CanSendBack(), 0) << "a photo slot lies below";
}

TEST_F(PageEditTest, ArrowKeysNudgeWithinTenPixels) {
    const std::string clip = photo("clip.bmp", 40, 30);
    ASSERT_EQ(view.InsertFileLayer(-1, clip.c_str(), 0, 1, 0), 0);
    struct Case {
        UINT vk;
        int x, y;          // start
        int endX, endY;    // after two presses
    } cases[] = {
        {VK_LEFT, -29, 5, -30, 5},     // stops once x reaches 10 - width
        {VK_RIGHT, 989, 5, 990, 5},    // page width - 10
        {VK_UP, 5, 789, 5, 790},       // rows count from the bottom
        {VK_DOWN, 5, -19, 5, -20},     // 10 - height
        {VK_RIGHT, 100, 100, 102, 100},
    };
    for (const Case& c : cases) {
        layer(0).x = c.x;
        layer(0).y = c.y;
        const int before = view.RecordedSteps();
        view.NudgeLayer(c.vk);
        view.NudgeLayer(c.vk);
        view.EndNudgeRun();
        EXPECT_EQ(layer(0).x, c.endX) << c.vk << " " << c.x;
        EXPECT_EQ(layer(0).y, c.endY) << c.vk << " " << c.y;
        EXPECT_EQ(view.RecordedSteps(), before + 1) << "one step per key-press run";
    }
    view.SetCurrentLayer(2);  // an empty slot
    const int x = layer(2).x;
    EXPECT_EQ(view.NudgeLayer(VK_RIGHT), 0);
    EXPECT_EQ(layer(2).x, x);
}

}  // namespace
