// Layout pages opened in the page edit window without a window: photos fitted
// into slots, clip art inserted up to the layer limit, and the layer
// operations of the Delete key, the order commands and the arrow keys.
#include "../../../../tools/decorgen/MetafileWriter.h"
#include "LayoutFixture.h"
#include "ProjectFixture.h"
#include "editing/MetafileShape.h"
#include "gdiplus/Gdiplus.h"
#include "project_engine/PageModel.h"
#include "project_engine/PageRoutines.h"
#include "project_engine/ProjectEditWnd.h"
#include "project_engine/SavePrompt.h"
#include "project_engine/SlotTracker.h"
#include "project_engine/TextLayer.h"
#include "win32/headless_input.h"

#include <gtest/gtest.h>

#include <cstring>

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

// With fitting on, the larger of the two ratios is used so that the frame is covered: 3000 x 2000
// in 600 x 600 gives 0.2 and 0.3, so 0.3 and 900 x 600. A photo narrower or lower than the frame
// keeps scale 1, as 500 x 2000 does.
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
        // Starts at a value no scale can have, so a call that succeeds without writing the scale
        // is noticed.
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
    // A side of 100 * 1e12 does not fit the 32-bit fields of SIZE, and 100 * 0.001 leaves less
    // than one pixel; both have to be refused.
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
        // Answers each prompt with OK, so a test that provokes a message does not wait for a user.
        headless::setAnswerHook([](const headless::PromptCall&) { return IDOK; });
        dir = freshFolder("page_edit_ops");
        layout = winPath(dir / "Layout.vlf");
        layout_fixture::LayoutPage page;
        page.width = 1000;
        page.height = 800;
        page.slots.push_back({RECT{100, 100, 700, 700}, true});
        page.slots.push_back({RECT{750, 100, 950, 300}, true});
        ASSERT_TRUE(layout_fixture::WriteLayoutPage(layout.c_str(), page));
        // The page must be loaded before the test body runs, because the tests reach their layers
        // through view.Page().
        ASSERT_EQ(view.LoadPage(layout.c_str(), 0), 1);
        // At this zoom one screen pixel is two page pixels. The expected tracker width and the
        // clip art offsets further down depend on it.
        view.View().zoom = 0.5;
    }
    // The answer hook and the content folder are set outside the fixture object, so without this
    // they would carry over into the next test.
    void TearDown() override {
        headless::setAnswerHook({});
        SetContentFolder(nullptr);
    }

    // Writes a picture of one colour into the test folder and returns its Windows path, the form
    // that the view's methods take and the nodes store.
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
    // Layers count from 0 and nodes from 1, so layer i belongs to node i + 1. Each node starts
    // with the layout file as its source and the layer's index in it.
    for (int i = 0; i < 7; ++i) {
        EXPECT_STREQ(view.Layers()->GetAt(i + 1)->sourcePath, layout.c_str());
        EXPECT_EQ(view.Layers()->GetAt(i + 1)->sourceLayer, i);
    }
    EXPECT_TRUE(IsSlotEmpty(view.Page(), view.Layers(), 2));
    EXPECT_EQ(view.Tracker(), nullptr) << "an empty slot gets no tracker";

    EXPECT_EQ(view.LoadPage(layout.c_str(), 0), 0) << "a page is open";
    // A second view is needed here: the first already has a page and would answer 0 whatever path
    // it was given.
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
    // The photo is 900 wide on a slot of 600, so it sticks out by 150 on each side and starts at
    // 100 - 150 = -50. y counts from the bottom of the page, where the slot begins at 800 - 700 =
    // 100.
    EXPECT_EQ(l.x, 100 - 150);
    EXPECT_EQ(l.y, 800 - 700);
    const LayerInfoNode* n = view.Layers()->GetAt(3);
    EXPECT_DOUBLE_EQ(n->zoom, 0.3);
    EXPECT_EQ(dibSizeOf(OrloFieldFromHandle(n->sourcePicture)).cx, 3000) << "the unscaled photo is kept";
    EXPECT_STREQ(n->sourcePath, winPath(dir / "wide.bmp").c_str());
    EXPECT_FALSE(IsSlotEmpty(view.Page(), view.Layers(), 2));
    ASSERT_NE(view.Tracker(), nullptr) << "a placed photo shows the tracker";
    EXPECT_EQ(view.Tracker()->Rect().right - view.Tracker()->Rect().left, 450);

    // The new photo replaces the one in the slot. It is narrower than the slot, so it is not
    // scaled, only centred.
    ASSERT_EQ(view.PlacePhoto(photo("tall.bmp", 500, 2000).c_str(), 2, 1, 1, -1), 1);
    EXPECT_EQ(dibSizeOf(layer(2).image).cx, 500);
    EXPECT_EQ(dibSizeOf(layer(2).image).cy, 2000);
    // Centring 500 on 600 adds 50 to the slot's left edge at 100. In height, 2000 on 600 overhangs
    // by 1400, so y goes down by 700.
    EXPECT_EQ(layer(2).x, 150);
    EXPECT_EQ(layer(2).y, 100 - 700);
    EXPECT_DOUBLE_EQ(view.Layers()->GetAt(3)->zoom, 1.0);
}

TEST(PhotoFit, ABackgroundScaleCoversThePageUpOrDown) {
    struct Case {
        int pw, ph, pageW, pageH;
        bool ok;
        int w, h;
    } cases[] = {
        {250, 200, 1000, 800, true, 1000, 800},     // a quarter each way is enlarged
        {4000, 3200, 1000, 800, true, 1000, 800},   // larger is reduced
        {1000, 800, 1000, 800, true, 1000, 800},    // the page's own size stays
        {300, 300, 1000, 800, true, 1000, 1000},    // square on a wide page: the width decides
        {333, 267, 1000, 800, true, 1000, 801},     // rounding never leaves a side short
        {0, 200, 1000, 800, false, 0, 0},
        {1, 1, 30000, 30000, false, 0, 0},          // past the picture limits
    };
    for (const Case& c : cases) {
        double s = -1;
        SIZE out{};
        EXPECT_EQ(CoverPageScale(c.pw, c.ph, c.pageW, c.pageH, &s, &out), c.ok) << c.pw << "x" << c.ph;
        if (c.ok) {
            // The rule itself, checked apart from the exact sizes: neither side may end up shorter
            // than the page.
            EXPECT_GE(out.cx, c.pageW);
            EXPECT_GE(out.cy, c.pageH);
            EXPECT_EQ(out.cx, c.w) << c.pw << "x" << c.ph;
            EXPECT_EQ(out.cy, c.h) << c.pw << "x" << c.ph;
        }
    }
    double s = 0;
    SIZE out{};
    ASSERT_TRUE(CoverPageScale(1000, 800, 1000, 800, &s, &out));
    // Compared exactly, since even a tiny deviation from 1 would mean scaling the picture.
    EXPECT_EQ(s, 1.0) << "a page-sized background is not resampled";
}

TEST_F(PageEditTest, ASmallBackgroundCoversTheWholeRenderedPage) {
    const int bk = FindBackgroundLayer(view.Page());
    ASSERT_EQ(bk, 6);
    const COLORREF sky = RGB(40, 120, 220);
    ASSERT_EQ(view.PlacePhoto(photo("sky.bmp", 250, 200, sky).c_str(), bk, 1, 1, -1), 1);
    EXPECT_EQ(layer(bk).x, 0);
    EXPECT_EQ(layer(bk).y, 0);
    EXPECT_EQ(dibSizeOf(layer(bk).image).cx, 1000);
    EXPECT_EQ(dibSizeOf(layer(bk).mask).cy, 800);
    // 1000 / 250 and 800 / 200 both give 4, so the picture covers the page without overhang.
    EXPECT_DOUBLE_EQ(view.Layers()->GetAt(bk + 1)->zoom, 4.0);
    // Merges the layers into one DIB, so the check covers what a viewer sees and not just the
    // layer's size. The DIB belongs to the test, which frees it below.
    HGLOBAL page = OrloImageCropToDib(view.Page(), -1, nullptr, nullptr);
    ASSERT_NE(page, nullptr);
    // Corners of every quarter, clear of the photo slots (rows from the top).
    for (POINT pt : {POINT{990, 10}, POINT{10, 10}, POINT{990, 790}, POINT{10, 790}, POINT{725, 50}})
        EXPECT_EQ(page_fixture::pixelAt(page, pt.x, pt.y), sky) << pt.x << "," << pt.y;
    GlobalFree(page);

    // A photo slot keeps its own fit: a small photo is not enlarged.
    ASSERT_EQ(view.PlacePhoto(photo("small.bmp", 100, 100).c_str(), 2, 1, 1, -1), 1);
    EXPECT_EQ(dibSizeOf(layer(2).image).cx, 100);
    // Placed without fitting (as a decoration is), a background keeps its size.
    ASSERT_EQ(view.PlacePhoto(photo("plain.bmp", 250, 200).c_str(), bk, 0, 1, -1), 1);
    EXPECT_EQ(dibSizeOf(layer(bk).image).cx, 250);
}

TEST_F(PageEditTest, ACraftedHugeSlotIsRefusedAndTheLayerKept) {
    {
        // The page is enlarged as well, so that the 40000 x 40000 frame written into the layer's
        // name still lies inside it. The block ends the lock before PlacePhoto works on the page.
        Locked p(view.Page());
        p->width = p->height = 60000;
        LayerNameFields f = SplitLayerName(p->layers[2].name);
        f[4] = "0,0,40000,40000";
        JoinLayerName(f, p->layers[2].name);
    }
    // Handle, position and source path are compared afterwards, because a refusal has to come
    // before anything in the layer is replaced.
    const uint32_t image = layer(2).image;
    const int x = layer(2).x;
    // The frame must be the reason for the refusal: a photo of this same size is accepted in a 600
    // x 600 slot.
    EXPECT_EQ(view.PlacePhoto(photo("big.bmp", 3000, 2000).c_str(), 2, 1, 1, -1), 0);
    EXPECT_EQ(layer(2).image, image);
    EXPECT_EQ(layer(2).x, x);
    EXPECT_STREQ(view.Layers()->GetAt(3)->sourcePath, layout.c_str());
}

TEST_F(PageEditTest, UnreadablePhotosShowTheMessageAndChangeNothing) {
    const uint32_t image = layer(2).image;
    // This file was never written, so loading fails before the slot is touched. An unchanged image
    // handle shows that the sample was not swapped out.
    EXPECT_EQ(view.PlacePhoto(winPath(dir / "none.jpg").c_str(), 2, 1, 1, -1), 0);
    EXPECT_EQ(view.LastMessage(), kStringFileCannotOpen);
    EXPECT_EQ(layer(2).image, image);
}

TEST_F(PageEditTest, DroppedPhotosFillTheNextEmptySlotsAndAProjectPlacesNone) {
    const std::string a = photo("a.bmp", 300, 300), b = photo("b.bmp", 300, 300), c = photo("c.bmp", 300, 300);
    // One project among the files stops the whole drop, even for the photo listed before it. The
    // project file does not exist on disk, so it is recognised by its path, and capital letters in
    // the extension are accepted.
    EXPECT_EQ(view.PlaceDroppedFiles({a, winPath(dir / "Album.PRJ"), b}), 0);
    EXPECT_EQ(view.DroppedProject(), winPath(dir / "Album.PRJ"));
    EXPECT_TRUE(IsSlotEmpty(view.Page(), view.Layers(), 2));

    // The photos go in order to layers 2 and 5, which are nodes 3 and 6. The answer is the number
    // placed, not the number dropped.
    EXPECT_EQ(view.PlaceDroppedFiles({a, b, c}), 2) << "two slots, the third photo finds none";
    EXPECT_STREQ(view.Layers()->GetAt(3)->sourcePath, a.c_str());
    EXPECT_STREQ(view.Layers()->GetAt(6)->sourcePath, b.c_str());
    // Here 300 x 300 is larger than the slot both ways and is reduced by 200 / 300; in the first
    // slot it would keep its size.
    EXPECT_EQ(dibSizeOf(layer(5).image).cx, 200) << "fitted into the small slot";
}

TEST_F(PageEditTest, InsertionStopsAtOneHundredLayers) {
    const std::string clip = photo("clip.bmp", 40, 40);
    // Fills the page from its 7 layers up to the limit. The assertion also ends the loop if an
    // insertion fails early, which would otherwise never let the count grow.
    while (count() < kOrloMaxLayers)
        ASSERT_GE(view.InsertFileLayer(-1, clip.c_str(), 0, 1, 0), 0);
    EXPECT_EQ(view.Layers()->Count(), kOrloMaxLayers);
    EXPECT_EQ(view.InsertFileLayer(-1, clip.c_str(), 0, 1, 0), -1);
    EXPECT_EQ(view.LastMessage(), kStringMaximumLayers);
    tagLAYER extra = page_fixture::makeLayer("extra", 4, 4, 0, 0, 0);
    EXPECT_EQ(view.InsertLayer(extra, 0, 1), -1);
    // A refused InsertLayer does not take over the image and mask, so the caller still has to free
    // them.
    GlobalFree(OrloHandleFromField(extra.image));
    GlobalFree(OrloHandleFromField(extra.mask));
    EXPECT_EQ(count(), kOrloMaxLayers);
    EXPECT_EQ(view.Layers()->Count(), kOrloMaxLayers);
}

TEST_F(PageEditTest, DeletePutsTheLayoutSampleBackOnce) {
    // Remembers the size of the layout's own sample picture, to recognise it when it returns.
    const SIZE sample = dibSizeOf(layer(2).image);
    ASSERT_EQ(view.PlacePhoto(photo("p.bmp", 1200, 1200).c_str(), 2, 1, 1, -1), 1);
    view.SetCurrentLayer(2);
    // Removing a filled slot succeeds but keeps the layer: the photo goes, the sample and its
    // position return, and the count stays at 7.
    EXPECT_EQ(view.RemoveCurrent(), 1);
    EXPECT_TRUE(IsSlotEmpty(view.Page(), view.Layers(), 2));
    EXPECT_EQ(dibSizeOf(layer(2).image).cx, sample.cx);
    EXPECT_EQ(layer(2).x, 100);
    EXPECT_EQ(count(), 7);

    view.SetCurrentLayer(2);
    // The handle is read again because putting the sample back may have given the layer a new
    // image.
    const uint32_t image = layer(2).image;
    EXPECT_EQ(view.RemoveCurrent(), 0) << "an empty slot is never removed";
    EXPECT_EQ(layer(2).image, image);
    EXPECT_EQ(count(), 7);
}

TEST_F(PageEditTest, ProtectedLayersRefuseDeletion) {
    // The names are written straight into the last layer. "Month//x" shows that a further field
    // after the separator does not lift the protection.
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
    // The -1 stands for the current layer. It trades places with the photo slot at 2, and the list
    // nodes have to swap along with it, or each layer would be described by the other's source.
    EXPECT_EQ(view.BringForward(-1, 1), 1);
    EXPECT_EQ(view.CurrentLayer(), 2);
    EXPECT_STREQ(view.Layers()->GetAt(3)->sourcePath, clip.c_str()) << "the node follows its layer";
    EXPECT_TRUE(IsPhotoSlotName(layer(3).name));
    // After the move the clip art is at 2, so these are the remaining three layers of the first
    // slot. The query and the operation itself must both refuse.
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
    // At least 10 pixels of the 40 x 30 picture must stay on the 1000 x 800 page: x runs from 10 -
    // 40 = -30 to 990, y from 10 - 30 = -20 to 790. The first four cases start one pixel before a
    // limit, so the second press must have no effect.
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
        // Closes the run of presses. Both moves then count as a single recorded step, and the next
        // case starts a new one.
        view.EndNudgeRun();
        EXPECT_EQ(layer(0).x, c.endX) << c.vk << " " << c.x;
        EXPECT_EQ(layer(0).y, c.endY) << c.vk << " " << c.y;
        EXPECT_EQ(view.RecordedSteps(), before + 1) << "one step per key-press run";
    }
    view.SetCurrentLayer(2);  // an empty slot
    const int x = layer(2).x;
    // The sample picture in an empty slot is not the user's to move, so the key is refused and x
    // stays.
    EXPECT_EQ(view.NudgeLayer(VK_RIGHT), 0);
    EXPECT_EQ(layer(2).x, x);
}

// ---- decorations, layouts, clip art and visibility ----

// A file under the content folder (where frames and edges are recognised),
// here the test's own, as its Windows path; the host path in `host`.
std::string contentFile(const fs::path& dir, const char* folder, const char* name, fs::path* host) {
    // Also switches the content folder, which stays set until TearDown clears it. The folder is
    // passed with its trailing backslash.
    SetContentFolder((winPath(dir / "Contents") + "\\").c_str());
    *host = dir / "Contents" / "Project" / folder / name;
    // Creates the folders only; the caller has to write the file itself.
    fs::create_directories(host->parent_path());
    return winPath(*host);
}

// A frame: a one-layer file whose mask is opaque but for a 200 x 200 opening
// in the middle of its 400 x 400.
std::string writeFrame(const fs::path& dir, const char* name) {
    fs::path host;
    const std::string win = contentFile(dir, "Frames", name, &host);
    HGLOBAL page = makePage(400, 400);
    addLayer(page, "frame", 400, 400, 0, 0, RGB(120, 80, 40));
    {
        // The opening is cut straight into the mask's bits, and the block ends both locks before
        // the page is saved.
        Locked p(page);
        HGLOBAL mask = OrloHandleFromField(p->layers[0].mask);
        auto* bi = static_cast<BITMAPINFOHEADER*>(GlobalLock(mask));
        // The pixels follow the header and the palette. A biClrUsed of 0 means the full 256
        // entries of four bytes each in an 8-bit DIB.
        auto* bits = reinterpret_cast<uint8_t*>(bi) + bi->biSize + 4 * (bi->biClrUsed ? bi->biClrUsed : 256);
        // A row of 400 one-byte pixels is already a multiple of four, so the stride is 400 without
        // padding. The opening is centred, so the row order does not matter.
        for (int row = 100; row < 300; ++row)
            std::memset(bits + std::size_t(row) * 400 + 100, 0, 200);
        GlobalUnlock(mask);
    }
    EXPECT_NE(OrloSaveFileAsImage(page, win.c_str(), ORLO_FMT_BY_EXTENSION, nullptr), 0);
    OrloImageDelete(page);
    return win;
}

// The folder decides how the picture is treated later: one written under Edges can be applied as
// an edge.
std::string writeContentPicture(const fs::path& dir, const char* folder, const char* name, int w, int h) {
    fs::path host;
    const std::string win = contentFile(dir, folder, name, &host);
    writePicture(host, w, h, RGB(90, 90, 90));
    return win;
}

TEST_F(PageEditTest, EdgesFitInsideTheSlotMaskAndNoOptionRemovesOnlyItsOwnKind) {
    ASSERT_EQ(view.PlacePhoto(photo("p.bmp", 1200, 1200).c_str(), 2, 1, 1, -1), 1);
    const std::string edge = writeContentPicture(dir, "Edges", "soft.bmp", 300, 150);
    const std::string noEdge = writeContentPicture(dir, "Edges", "NoOption.jpg", 4, 4);
    fs::path host;
    // The "NoOption" files do not add a decoration; applying one takes the existing decoration
    // away.
    const std::string noFrame = contentFile(dir, "Frames", "NoOption.vlf", &host);
    writePicture(host, 4, 4, 0);
    const uint32_t photoImage = layer(2).image;

    view.SetCurrentLayer(2);
    view.SetEdgeMode(true);
    // The edge becomes a new layer at index 1, in front of the mask, which moves to 2 while the
    // photo moves to 3.
    ASSERT_EQ(view.ApplyEdge(edge.c_str()), 1);
    ASSERT_EQ(count(), 8);
    EXPECT_EQ(view.Layers()->Count(), 8);
    EXPECT_EQ(view.CurrentLayer(), 3) << "the photo slot stays current";
    const tagLAYER& e = layer(1);
    EXPECT_EQ(e.type, ORLO_LAYER_MASKSHAPE);
    EXPECT_EQ(dibSizeOf(e.image).cx, 600);  // scaled by min(600 / 150, 600 / 300) = 2
    EXPECT_EQ(dibSizeOf(e.image).cy, 300);
    EXPECT_EQ(e.x, 100);
    // The slot starts 100 from the bottom and is 600 high, so an edge 300 high begins at 100 +
    // (600 - 300) / 2 = 250.
    EXPECT_EQ(e.y, 250) << "centred on the mask";
    EXPECT_DOUBLE_EQ(view.Layers()->GetAt(2)->zoom, 2.0);
    EXPECT_EQ(layer(3).image, photoImage) << "the photo is untouched";
    char deco[MAX_PATH] = {};
    EXPECT_EQ(view.GetCurrentDecoration(deco), 1);
    EXPECT_STREQ(deco, edge.c_str());

    // A second edge goes into the same layer.
    ASSERT_EQ(view.ApplyEdge(edge.c_str()), 1);
    EXPECT_EQ(count(), 8);

    view.SetEdgeMode(false);
    // The current mode decides which kind may be removed. The edge has to survive here because the
    // checks further down remove it in its own mode.
    EXPECT_EQ(view.ApplyFrame(noFrame.c_str()), 0) << "frame mode leaves an edge alone";
    EXPECT_EQ(count(), 8);
    EXPECT_EQ(layer(1).type, ORLO_LAYER_MASKSHAPE);

    view.SetEdgeMode(true);
    // A file that cannot be loaded must not cost the slot its present edge; the next line still
    // finds one to remove.
    EXPECT_EQ(view.ApplyEdge(winPath(dir / "missing.jpg").c_str()), 0);
    ASSERT_EQ(view.ApplyEdge(noEdge.c_str()), 1);
    EXPECT_EQ(count(), 7);
    // With the edge layer gone, the indexes after it drop by one and the photo is back at 2, still
    // current.
    EXPECT_EQ(view.CurrentLayer(), 2);
    EXPECT_TRUE(IsMaskName(layer(1).name));
    EXPECT_EQ(view.ApplyEdge(noEdge.c_str()), 0) << "nothing left to remove";
}

// A frame is placed by its transparent opening and not by its outer size, so its border reaches
// beyond the slot.
TEST_F(PageEditTest, AFrameOpeningIsScaledOverTheSlotMask) {
    ASSERT_EQ(view.PlacePhoto(photo("p.bmp", 1200, 1200).c_str(), 2, 1, 1, -1), 1);
    const std::string frame = writeFrame(dir, "wood.vlf");
    view.SetCurrentLayer(2);
    view.SetEdgeMode(false);
    ASSERT_EQ(view.ApplyFrame(frame.c_str()), 1);
    ASSERT_EQ(count(), 8);
    const tagLAYER& f = layer(1);
    EXPECT_EQ(f.type, ORLO_LAYER_BITMAP);
    // The 200 x 200 opening covers the 600 x 600 mask: scale 3.
    EXPECT_EQ(dibSizeOf(f.image).cx, 1200);
    EXPECT_EQ(dibSizeOf(f.mask).cy, 1200);
    // The opening starts 100 pixels into the frame, which is 300 after scaling by 3. Moving the
    // origin back by 300 puts the opening on the slot's corner at 100.
    EXPECT_EQ(f.x, 100 - 300);
    EXPECT_EQ(f.y, 100 - 300);
    EXPECT_NE(view.Layers()->GetAt(2)->sourcePicture, nullptr) << "the frame keeps its source";
}

TEST_F(PageEditTest, ChangingLayoutCarriesPhotosAndDropsExtraSlotsWithTheirDecorations) {
    ASSERT_EQ(view.PlacePhoto(photo("a.bmp", 1200, 1200).c_str(), 2, 1, 1, -1), 1);
    ASSERT_EQ(view.PlacePhoto(photo("b.bmp", 400, 400).c_str(), 5, 1, 1, -1), 1);
    // The frame goes onto the second slot, the one that the smaller layout does not have.
    view.SetCurrentLayer(5);
    view.SetEdgeMode(false);
    ASSERT_EQ(view.ApplyFrame(writeFrame(dir, "oak.vlf").c_str()), 1);
    ASSERT_EQ(count(), 8);

    const int before = count();
    // The new layout has to be readable before the present page is changed, so a missing file
    // leaves the layers as they are.
    EXPECT_EQ(view.ChangeLayout(winPath(dir / "missing.vlf").c_str()), 0);
    EXPECT_EQ(count(), before);

    layout_fixture::LayoutPage one;
    one.width = 1000;
    one.height = 800;
    one.slots.push_back({RECT{50, 50, 450, 450}, true});
    const std::string oneSlot = winPath(dir / "One.vlf");
    ASSERT_TRUE(layout_fixture::WriteLayoutPage(oneSlot.c_str(), one));
    // From 8 layers, the second slot's caption, mask and photo go, and so does its frame, which
    // leaves 4.
    ASSERT_EQ(view.ChangeLayout(oneSlot.c_str()), 1);
    ASSERT_EQ(count(), 4) << "Caption-1, Mask-1, My Photo-1, background";
    EXPECT_EQ(view.Layers()->Count(), 4);
    EXPECT_LT(FindPhotoSlot(view.Page(), 2), 0);
    EXPECT_LT(FindMask(view.Page(), 2), 0);
    EXPECT_LT(FindCaption(view.Page(), 2), 0);
    for (int i = 1; i <= 4; ++i)
        EXPECT_FALSE(IsFramePath(view.Layers()->GetAt(i)->sourcePath)) << i;
    const int slot = FindPhotoSlot(view.Page(), 1);
    ASSERT_GE(slot, 0);
    EXPECT_STREQ(view.Layers()->GetAt(slot + 1)->sourcePath, winPath(dir / "a.bmp").c_str()) << "the photo stays";
    // The photo follows the new slot: 1200 is reduced by 400 / 1200, where the old slot had it at
    // 600.
    EXPECT_EQ(dibSizeOf(layer(slot).image).cx, 400) << "fitted to the new 400 x 400 slot";
    EXPECT_EQ(layer(slot).x, 50);
    EXPECT_EQ(layer(slot).y, 350);
    // The frame kept in the layer's name is updated too. Its y counts from the bottom: 800 - 450 =
    // 350.
    EXPECT_EQ(SplitLayerName(layer(slot).name)[4], "50,350,400,400");
    EXPECT_STREQ(view.Layers()->GetAt(FindMask(view.Page(), 1) + 1)->sourcePath, oneSlot.c_str());

    // More slots: the new one comes in empty, right under its mask.
    layout_fixture::LayoutPage three = one;
    // The copied layout keeps the first slot as it was and adds two more without captions.
    three.slots.push_back({RECT{500, 50, 700, 250}, false});
    three.slots.push_back({RECT{750, 50, 950, 250}, false});
    const std::string threeSlots = winPath(dir / "Three.vlf");
    ASSERT_TRUE(layout_fixture::WriteLayoutPage(threeSlots.c_str(), three));
    ASSERT_EQ(view.ChangeLayout(threeSlots.c_str()), 1);
    const int third = FindPhotoSlot(view.Page(), 3);
    // At least 1 is required because the slot's mask is expected at the index just before it.
    ASSERT_GE(third, 1);
    EXPECT_EQ(FindMask(view.Page(), 3), third - 1);
    // The rectangle's lower edge at 250 becomes 800 - 250 = 550 from the bottom.
    EXPECT_EQ(SplitLayerName(layer(third).name)[4], "750,550,200,200");
    EXPECT_TRUE(IsSlotEmpty(view.Page(), view.Layers(), third));
    EXPECT_EQ(view.Layers()->Count(), count());
}

TEST_F(PageEditTest, HandedPhotosKeepTheirIndexInsteadOfAPath) {
    HGLOBAL handed = makePage(800, 800);
    addLayer(handed, "photo", 800, 800, 0, 0, RGB(10, 200, 10));
    // A null image is refused, and the slot stays free for the next call.
    EXPECT_EQ(view.PlaceHandedPhoto(nullptr, 2, 3, 1, 1), 0);
    ASSERT_EQ(view.PlaceHandedPhoto(handed, 2, 3, 1, 1), 1);
    EXPECT_EQ(dibSizeOf(layer(2).image).cx, 600);
    // With no file behind the photo, this number identifies it. The source path is empty, and the
    // slot must still count as filled.
    EXPECT_EQ(view.GetSlotHandOverIndex(2), 3);
    EXPECT_STREQ(view.Layers()->GetAt(3)->sourcePath, "");
    EXPECT_FALSE(IsSlotEmpty(view.Page(), view.Layers(), 2));
    // A layered one is merged and shown whole.
    addLayer(handed, "second", 100, 100, 0, 0, RGB(200, 0, 0));
    ASSERT_EQ(view.PlaceHandedPhoto(handed, 5, 0, 1, 0), 1);
    // The slot is 200 x 200, so this is the middle of the mask. The low byte of a COLORREF is red,
    // and 255 there means fully opaque.
    EXPECT_EQ(page_fixture::pixelAt(OrloHandleFromField(layer(5).mask), 100, 100) & 0xFF, 255u);
    EXPECT_EQ(Locked(handed)->layerCount, 2) << "the caller's image is not changed";
    // The handed image still belongs to the caller after being placed twice, so the test deletes
    // it.
    OrloImageDelete(handed);
}

// A text layer of `points` at the top of the page.
int insertText(ProjectEditWnd& view, const char* string, int points) {
    LOGFONTA font{};
    // The negative height asks for the character height and matches the point size given to the
    // text object.
    font.lfHeight = -points;
    font.lfWeight = 400;
    std::strcpy(font.lfFaceName, "Arial");
    tagLAYER l{};
    l.text = OrloFieldFromHandle(OrloTextNew(0, 0, string, points, &font, RGB(0, 0, 0)));
    l.type = ORLO_LAYER_TEXT;
    l.visible = 1;
    l.opacity = 100;
    l.y = 400;
    std::snprintf(l.name, sizeof l.name, "%s", "Text");
    // Draws the string into the layer's picture before insertion, since the tests measure that
    // picture's size.
    EXPECT_EQ(RenderTextLayer(&l, 0), 1);
    return view.InsertLayer(l, 0, 0);
}

TEST_F(PageEditTest, TextIsDrawnAgainAtTheNewSizeAndStopsAtThreeHundredPoints) {
    view.View().zoom = 1;  // whole screen pixels: the drag doubles exactly
    ASSERT_EQ(insertText(view, "Hello", 24), 0);
    // Reads the size from the text object itself. The layer only holds a handle, which has to be
    // locked for the read and unlocked again.
    auto points = [&] {
        auto* t = static_cast<OrloTextObject*>(GlobalLock(OrloHandleFromField(layer(0).text)));
        const int p = t->pointSize;
        GlobalUnlock(OrloHandleFromField(layer(0).text));
        return p;
    };
    // Acts like dragging the lower right corner: the layer's bounds are turned into screen
    // coordinates and stretched from the fixed top left by the given factor.
    auto grow = [&](double by) {
        RECT b{};
        GetLayerBounds(view.Page(), &b, 0);
        const RECT s = view.PageToScreen(b);
        const RECT r{s.left, s.top, s.left + LONG((s.right - s.left) * by), s.top + LONG((s.bottom - s.top) * by)};
        return view.ZoomSlotPhoto(r, 1);
    };
    const SIZE small = dibSizeOf(layer(0).image);
    ASSERT_EQ(grow(2), 1);
    EXPECT_EQ(points(), 48);
    // The letters do not scale exactly with the point size, so the width only has to grow by more
    // than half, not double.
    EXPECT_GT(dibSizeOf(layer(0).image).cx, small.cx * 3 / 2);
    EXPECT_EQ(view.Layers()->GetAt(1)->sourcePicture, nullptr) << "text keeps no source picture";

    ASSERT_EQ(grow(10), 1);
    // Ten times 48 would be 480 points, which is cut to 300.
    EXPECT_EQ(points(), 300);
    // The size lives in the text object and the text is drawn afresh, so the node's zoom stays at
    // 1 and does not build up over repeated drags.
    EXPECT_DOUBLE_EQ(view.Layers()->GetAt(1)->zoom, 1.0);
    ASSERT_EQ(grow(2), 1);
    EXPECT_EQ(points(), 300) << "capped again";
    EXPECT_DOUBLE_EQ(view.Layers()->GetAt(1)->zoom, 1.0);
}

TEST_F(PageEditTest, ClipArtFromTheClipArtScreenIsSizedToThePageAndCascaded) {
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartupInput in;
    // GDI+ has to be running before the metafile is loaded and drawn.
    ASSERT_EQ(Gdiplus::GdiplusStartup(&token, &in, nullptr), Gdiplus::Ok);
    mfwrite::EmfWriter emf(200, 100);
    emf.Select(emf.Brush(BS_SOLID, mfwrite::rgb(0, 0, 255)));
    emf.Rectangle(0, 0, 200, 100);
    project_fixture::writeBytes(dir / "box.emf", emf.Finish());
    const std::string clip = winPath(dir / "box.emf");

    // The first insertion is the control: with the clip art screen closed, the page size has no
    // influence on the picture.
    ASSERT_EQ(view.InsertFileLayer(-1, clip.c_str(), 0, 1, 0), 0);
    const SIZE native = dibSizeOf(layer(0).image);
    ASSERT_GT(native.cx, 0);
    EXPECT_NE(native.cx, 400) << "without the clip-art screen the file keeps its size";

    SetClipArtScreenOpen(true);
    // A 2 : 1 picture on a 1000 x 800 page: the width is bound, to 400.
    MetafileShape shape;
    shape.Load(clip.c_str());
    // The expected scale and height are worked out from the size that MetafileShape reports, so
    // the test does not depend on a fixed native size.
    SIZE reference{};
    ASSERT_TRUE(shape.GetNativeSize(&reference));
    const double scale = 400.0 / reference.cx;
    // The cast drops the fraction, and the layer's height has to be cut the same way to match.
    const int height = int(reference.cy * scale);
    for (int cascade : {0, 1}) {
        ASSERT_EQ(view.InsertFileLayer(-1, clip.c_str(), 0, 1, cascade), 0);
        EXPECT_EQ(dibSizeOf(layer(0).image).cx, 400) << cascade;
        EXPECT_EQ(dibSizeOf(layer(0).mask).cy, height) << cascade;
        EXPECT_NEAR(view.Layers()->GetAt(1)->zoom, scale, 1e-9);
        // 20 screen pixels inside the corner at zoom 0.5 are 40 page pixels.
        EXPECT_EQ(layer(0).x, 40 + 40 * cascade) << cascade;
        // y counts from the bottom, so starting 40 below the top edge means 800 - 40 - height, and
        // a cascade step downwards subtracts another 40.
        EXPECT_EQ(layer(0).y, 800 - 40 - height - 40 * cascade) << cascade;
    }
    // TearDown does not reset this setting, so it has to be switched off here.
    SetClipArtScreenOpen(false);
    Gdiplus::GdiplusShutdown(token);
}

TEST_F(PageEditTest, VisibilityFollowsToTheSlotMaskAndCaptionsHideTheirPlaceholder) {
    const int steps = view.RecordedSteps();
    ASSERT_EQ(view.SetLayerVisible(2, 0, 1), 1);
    EXPECT_EQ(layer(2).visible, 0);
    EXPECT_EQ(layer(1).visible, 0) << "the slot mask above goes with it";
    // Hiding two layers in one call is recorded as one step.
    EXPECT_EQ(view.RecordedSteps(), steps + 1);
    ASSERT_EQ(view.SetLayerVisible(2, 1, 0), 1);
    EXPECT_EQ(layer(1).visible, 1);
    // There is no layer 40 on the page; an index past the end is refused.
    EXPECT_EQ(view.SetLayerVisible(40, 1, 0), 0);

    // Caption-1 reads the placeholder, Caption-2 a text of the user's.
    view.RemoveLayer(3, 0);
    // The later caption was removed first. The other way round, Caption-2 would have moved from 3
    // to 2 and the mask or photo order would have been hit instead.
    view.RemoveLayer(0, 0);
    ASSERT_EQ(insertText(view, "Our day", 20), 0);
    std::snprintf(layer(0).name, sizeof layer(0).name, "%s", "Caption-2");
    ASSERT_EQ(insertText(view, kCaptionPlaceholder, 20), 0);
    std::snprintf(layer(0).name, sizeof layer(0).name, "%s", "Caption-1");
    // Looked up by name because the second insertion at index 0 pushed the earlier caption down to
    // 1.
    const int first = FindCaption(view.Page(), 1), second = FindCaption(view.Page(), 2);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    // With these arguments only the caption that still reads the placeholder is hidden; the user's
    // own text stays on the page.
    view.SetCaptionsVisible(1, 1, 0);
    EXPECT_EQ(layer(first).visible, 0);
    EXPECT_EQ(layer(second).visible, 1);
    view.SetCaptionsVisible(1, 0, 0);
    EXPECT_EQ(layer(first).visible, 1);

    // Makes a caption current on purpose, so that hiding it forces the view to choose another
    // layer.
    view.SetCurrentLayer(second);
    const int before = view.RecordedSteps();
    // Here both captions go, whatever they read, and the changes are recorded.
    view.SetCaptionsVisible(0, 0, 1);
    EXPECT_EQ(layer(first).visible + layer(second).visible, 0);
    EXPECT_EQ(view.RecordedSteps(), before + 2) << "one step per caption changed";
    EXPECT_TRUE(IsPhotoSlotLayer(view.Page(), view.CurrentLayer())) << "a hidden caption is not left current";
}

TEST_F(PageEditTest, ARenderedLayerIsKeptOnThePage) {
    const std::string clip = photo("clip.bmp", 40, 30);
    ASSERT_EQ(view.InsertFileLayer(-1, clip.c_str(), 0, 0, 0), 0);
    // These are the limits of the arrow keys again, now reached from far outside: -500 comes back
    // to 10 - 40 = -30 and 2000 to 1000 - 10 = 990. In height, 900 becomes 790 and -100 becomes 10
    // - 30 = -20. The last case is inside and must not move.
    struct Case {
        int x, y, endX, endY;
    } cases[] = {{-500, 5, -30, 5}, {2000, 5, 990, 5}, {5, 900, 5, 790}, {5, -100, 5, -20}, {300, 300, 300, 300}};
    for (const Case& c : cases) {
        // Sets the starting point directly, without nudging, so the correction in
        // FixLayerAfterRender is tested on its own.
        view.SetLayerOrigin(0, c.x, c.y);
        ASSERT_EQ(view.FixLayerAfterRender(0), 1);
        EXPECT_EQ(layer(0).x, c.endX) << c.x;
        EXPECT_EQ(layer(0).y, c.endY) << c.y;
    }
}

}  // namespace
