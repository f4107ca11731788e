// Picking, ordering and removing layers on a calendar page, photo edges, and
// the two picture routines behind them.
#include "calendar/CalendarDates.h"
#include "calendar/CalendarEdit.h"
#include "calendar/CalendarPage.h"

#include "PageFixture.h"
#include "ProjectFixture.h"
#include "dib/PackedDib.h"
#include "project_engine/LayerInfoList.h"
#include "project_engine/PageModel.h"
#include "project_engine/ProjectEditWnd.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using namespace calendar;
using page_fixture::addLayer;
using page_fixture::dibSizeOf;
using page_fixture::Locked;
using page_fixture::makePage;
using project_fixture::freshFolder;
using project_fixture::winPath;

// Top first: text, the photo slot, a clip above "Days", the days grid, a
// clip above "Year", the year, the background. Pages are 400 x 300.
HGLOBAL orderPage() {
    // Layers are added from the top down, so "Text" is index 0 and the background is index 6. The
    // arguments after the name are width, height, left and bottom offset. The caller receives the
    // page and has to delete it or hand it on.
    HGLOBAL page = makePage(400, 300);
    addLayer(page, "Text", 50, 20, 10, 10);
    addLayer(page, "My Photo", 100, 100, 20, 20);
    addLayer(page, "Clip", 30, 30, 200, 200);
    addLayer(page, "Days//0//1", 150, 100, 200, 100);
    addLayer(page, "Clip2", 30, 30, 300, 200);
    addLayer(page, "Year//0//1", 80, 30, 300, 10);
    addLayer(page, "background", 400, 300, 0, 0);
    return page;
}

TEST(CalendarEdit, OnlyLayersWithRoomMoveInTheStack) {
    HGLOBAL page = orderPage();
    struct Case {
        int index, forward, back;
    };
    // The pairs read forward, then back. A clip may not slip beneath the date layer directly below
    // it, which is why indexes 2 and 4 give 0 for going back. The photo slot is no such barrier:
    // "Text" at index 0 may move below it.
    for (const Case& c : {Case{0, 0, 1},     // the top layer cannot come further forward
                          Case{1, 0, 0},     // the photo slot does not move
                          Case{2, 1, 0},     // right above "Days"
                          Case{3, 1, 1},     // "Days" itself may go under the clip below it
                          Case{4, 1, 0},     // right above "Year"
                          Case{6, 1, 0}}) {  // the bottom has nothing below
        EXPECT_EQ(CanBringForward(page, c.index), c.forward) << c.index;
        EXPECT_EQ(CanSendBack(page, c.index), c.back) << c.index;
    }
    OrloImageDelete(page);
}

TEST(CalendarEdit, TheOrderCommandsFollowTheRules) {
    ProjectEditWnd view;
    view.SetPage(orderPage(), nullptr);
    // The view keeps a layer list beside the page, and the two must have the same length, so seven
    // entries are added for the seven layers.
    for (int i = 0; i < 7; ++i)
        view.Layers()->Append("", i, false);
    view.SetCurrentLayer(2);
    // The index -1 stands for the current layer, here 2. Going back is refused because "Days" lies
    // below and has to leave the stack as it was. Going forward then swaps "Clip" with the photo
    // slot, so they end up at 1 and 2.
    EXPECT_EQ(SendLayerBack(view, -1, 1), 0);
    EXPECT_EQ(BringLayerForward(view, -1, 1), 1);
    Locked p(view.Page());
    EXPECT_STREQ(p->layers[1].name, "Clip");
    EXPECT_STREQ(p->layers[2].name, "My Photo");
}

TEST(CalendarEdit, AClickOnADateLayerPicksTheSelectableLayerUnderIt) {
    // Layer offsets count from the bottom edge while a click counts from the top. "Clip" is 50
    // high at offset 120 on a page 300 high, so its top row is 300 - 120 - 50 = 130.
    HGLOBAL page = makePage(400, 300);
    addLayer(page, "Days//0//1", 200, 100, 100, 100);  // top-down rows 100..200
    addLayer(page, "Clip", 50, 50, 120, 120);          // under the grid, rows 130..180
    addLayer(page, "Hidden", 400, 300, 0, 0);
    addLayer(page, "background", 400, 300, 0, 0);
    {
        Locked p(page);
        // Without this, the hidden layer would be a candidate for the clicks below, since it
        // covers the whole page.
        p->layers[2].visible = 0;
    }
    EXPECT_EQ(PickLayerAt(page, POINT{140, 150}), 1);
    // Over the grid only: the hidden layer and the background are passed over.
    EXPECT_EQ(PickLayerAt(page, POINT{250, 150}), -1);
    // This corner lies outside the grid and the clip, so just the hidden layer and the background
    // are under it.
    EXPECT_EQ(PickLayerAt(page, POINT{5, 5}), -1);
    OrloImageDelete(page);
}

struct SlotPages : ::testing::Test {
    void SetUp() override {
        dir = freshFolder("calendar_edit");
        // The content folder is moved into the test's own folder, so the template saved below lies
        // where the calendar code looks for its artwork.
        SetCalendarContentFolder((winPath(dir / "Contents" / "Calendar") + "\\").c_str());
        HGLOBAL tpl = makePage(400, 300);
        // This grey square of 200 by 200 at (40, 30) is the sample picture of the slot. The
        // removal test expects exactly this size and place to return.
        addLayer(tpl, "My Photo", 200, 200, 40, 30, 0x808080);
        addLayer(tpl, "Clip", 20, 20, 300, 30);
        addLayer(tpl, "Month//0//1", 60, 20, 300, 250);
        addLayer(tpl, "background", 400, 300, 0, 0, 0xEEEEEE);
        tplPath = dir / "Contents" / "Calendar" / "Monthly" / "Land" / "1.vlf";
        // Saving needs the folder to exist already, so it is created first.
        fs::create_directories(tplPath.parent_path());
        ASSERT_TRUE(OrloSaveFileAsImage(tpl, winPath(tplPath).c_str(), 0, nullptr));
        OrloImageDelete(tpl);
        // The page is loaded from the saved file rather than handed over in memory, which gives
        // the view a template it can go back to when a photo is removed.
        ASSERT_EQ(LoadTemplatePage(view, winPath(tplPath).c_str(), 0), 1);
        // A message left by the loading would otherwise be mistaken for one raised by the test.
        ClearLastCalendarMessage();
    }
    void TearDown() override { SetCalendarContentFolder(nullptr); }
    fs::path dir, tplPath;
    ProjectEditWnd view;
};

TEST_F(SlotPages, RemovingAUserPhotoBringsTheSampleBackOnce) {
    project_fixture::writePicture(dir / "photo.bmp", 400, 300, 0x3366CC);
    ASSERT_EQ(PlaceCalendarPhoto(view, winPath(dir / "photo.bmp").c_str(), 0, 1), 1);
    ASSERT_EQ(IsSlotUnfilled(view), 0);
    view.SetCurrentLayer(0);
    ASSERT_EQ(RemoveCommand(view), 1);
    // Removing a photo refills the slot from the template instead of deleting the layer. The slot
    // returns to the sample's size and position, and the layer count below stays at 4.
    EXPECT_EQ(IsSlotUnfilled(view), 1);
    {
        Locked p(view.Page());
        EXPECT_EQ(dibSizeOf(p->layers[0].image).cx, 200);
        EXPECT_EQ(p->layers[0].x, 40);
        EXPECT_EQ(p->layers[0].y, 30);
    }
    EXPECT_EQ(view.Layers()->Count(), 4);
    EXPECT_EQ(view.CurrentLayer(), 1) << "the next selectable layer, not a date layer";
    // Again: the slot shows the sample already, nothing happens.
    view.SetCurrentLayer(0);
    EXPECT_EQ(RemoveCommand(view), 0);
}

TEST_F(SlotPages, DateLayersStayAndOtherLayersGo) {
    // Index 2 is the "Month" layer and 3 the background, and both are refused. The clip at index 1
    // goes last because its removal shifts the layers after it.
    view.SetCurrentLayer(2);
    EXPECT_EQ(RemoveCommand(view), 0);
    EXPECT_EQ(LastCalendarMessage(), 1547);
    view.SetCurrentLayer(3);
    EXPECT_EQ(RemoveCommand(view), 0);
    view.SetCurrentLayer(1);
    EXPECT_EQ(RemoveCommand(view), 1);
    Locked p(view.Page());
    EXPECT_EQ(p->layerCount, 3);
    // The page and the layer list have to shrink together, or later indexes would pair a layer
    // with the wrong entry.
    EXPECT_EQ(view.Layers()->Count(), 3);
}

TEST_F(SlotPages, ASquareEdgeCropsTheSlotPhotoToASquare) {
    project_fixture::writePicture(dir / "wide.bmp", 400, 300, 0x3366CC);
    {
        // A grey edge file: white inside, black at the border.
        HGLOBAL edge = OrloDibNew(50, 50, 8, 72, 0);
        DibView v(edge);
        // Rows and columns 5 to 44 become white, which leaves a black border 5 pixels wide on each
        // side of the 50 by 50 picture.
        for (int y = 5; y < 45; ++y)
            for (int x = 5; x < 45; ++x)
                v.rowFromTop(y)[x] = 255;
        ASSERT_TRUE(OrloSaveFile(edge, winPath(dir / "edge.bmp").c_str(), 0, nullptr));
        GlobalFree(edge);
    }
    // The photo is placed unscaled: its slot takes the whole 400 x 300.
    ASSERT_EQ(ReplaceLayerPicture(view, winPath(dir / "wide.bmp").c_str(), 0, 0, 0), 1);
    int x0 = 0;
    {
        Locked p(view.Page());
        // The left edge is noted before the crop. Cutting 400 columns down to 300 takes 50 from
        // each side, so the layer has to move right by 50 for the remaining picture to stay in
        // place.
        x0 = p->layers[0].x;
    }
    ASSERT_EQ(ApplyPhotoEdge(view, winPath(dir / "edge.bmp").c_str()), 1);
    Locked p(view.Page());
    EXPECT_EQ(dibSizeOf(p->layers[0].image).cx, 300);
    EXPECT_EQ(dibSizeOf(p->layers[0].image).cy, 300);
    EXPECT_EQ(p->layers[0].x, x0 + 50);
    // The edge's border is multiplied into the mask, its inside kept.
    EXPECT_EQ(page_fixture::pixelAt(OrloHandleFromField(p->layers[0].mask), 2, 150), RGB(0, 0, 0));
    // The edge picture grows from 50 to 300 pixels, a factor of six, so its border covers about 30
    // pixels of the mask. Column 2 falls inside that border and turns black, while the centre
    // stays white.
    EXPECT_EQ(page_fixture::pixelAt(OrloHandleFromField(p->layers[0].mask), 150, 150), RGB(255, 255, 255));
    EXPECT_STREQ(view.Layers()->GetAt(1)->sourcePath, "");
    EXPECT_EQ(ApplyPhotoEdge(view, winPath(dir / "missing.bmp").c_str()), 0);
}

TEST(CalendarPictures, NearestResizeKeepsTheShapeWhenAsked) {
    HGLOBAL src = OrloDibNew(40, 20, 24, 72, RGB(10, 20, 30));
    // With the shape kept, the smaller factor applies: 100 / 40 = 2.5 against 100 / 20 = 5. The
    // result is 100 by 50, not the full box.
    HGLOBAL same = ResizeDibNearest(src, 100, 100, 1);
    EXPECT_EQ(dibSizeOf(OrloFieldFromHandle(same)).cx, 100);
    EXPECT_EQ(dibSizeOf(OrloFieldFromHandle(same)).cy, 50);
    EXPECT_EQ(page_fixture::pixelAt(same, 99, 49), RGB(10, 20, 30));
    HGLOBAL stretched = ResizeDibNearest(src, 10, 30, 0);
    EXPECT_EQ(dibSizeOf(OrloFieldFromHandle(stretched)).cy, 30);
    HGLOBAL grey = OrloDibNew(8, 8, 8, 72, 0x808080);
    HGLOBAL greyOut = ResizeDibNearest(grey, 4, 4, 0);
    // The result keeps the bit depth of its source, so a grey picture or mask is not turned into
    // colour.
    EXPECT_EQ(DibView(greyOut).bitCount, 8);
    // A width of zero gives no picture at all, so callers have to check for null.
    EXPECT_EQ(ResizeDibNearest(src, 0, 10, 0), nullptr);
    // Each resize returned a picture of its own and left the source intact, so sources and results
    // are freed separately.
    for (HGLOBAL d : {src, same, stretched, grey, greyOut})
        GlobalFree(d);
}

TEST(CalendarPictures, BlendModesAndPlacement) {
    struct Case {
        int mode;
        BYTE expected;
    };
    // The target is 200 and the source 100. Mode 1 fits a sum, 300 capped at 255; mode 2 fits a
    // difference, 200 - 100; mode 3 fits a product, 200 * 100 / 255 = 78. Mode 0 gives the source
    // value. With these numbers modes 0 and 2 look the same.
    for (const Case& c : {Case{0, 100}, Case{1, 255}, Case{2, 100}, Case{3, 78}}) {
        HGLOBAL dst = OrloDibNew(10, 10, 8, 72, 0xC8C8C8);
        HGLOBAL src = OrloDibNew(4, 4, 8, 72, 0x646464);
        // A source 4 wide placed at 6 ends exactly at the target's edge, 10, and is accepted.
        // Placed at 7 it would reach 11, and the call is refused rather than clipped.
        ASSERT_EQ(BlendDib(dst, src, 6, 6, c.mode), 1);
        EXPECT_EQ(GetRValue(page_fixture::pixelAt(dst, 7, 7)), c.expected) << c.mode;
        EXPECT_EQ(GetRValue(page_fixture::pixelAt(dst, 0, 0)), 200) << c.mode;
        EXPECT_EQ(BlendDib(dst, src, 7, 0, c.mode), 0) << "past the right edge";
        GlobalFree(dst);
        GlobalFree(src);
    }
    HGLOBAL colour = OrloDibNew(10, 10, 24, 72, 0);
    HGLOBAL grey = OrloDibNew(4, 4, 8, 72, 0);
    // The two pictures must have the same bit depth: 24-bit colour and 8-bit grey are not
    // converted to fit.
    EXPECT_EQ(BlendDib(colour, grey, 0, 0, 0), 0);
    GlobalFree(colour);
    GlobalFree(grey);
}

}  // namespace
