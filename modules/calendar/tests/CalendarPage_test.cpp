// Templates made into calendar pages, date artwork put into the date layers,
// and photos fitted whole into the photo slot.
#include "calendar/CalendarDates.h"
#include "calendar/CalendarDocument.h"
#include "calendar/CalendarPage.h"

#include "PageFixture.h"
#include "ProjectFixture.h"
#include "project_engine/LayerInfoList.h"
#include "project_engine/PageModel.h"
#include "project_engine/ProjectEditWnd.h"
#include "project_engine/ProjectFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace calendar;
using page_fixture::addLayer;
using page_fixture::dibSizeOf;
using page_fixture::Locked;
using page_fixture::makePage;
using project_fixture::freshFolder;
using project_fixture::winPath;

// Consumes the page: the handle is gone after the call even if saving failed.
bool writeLayered(const fs::path& path, HGLOBAL page) {
    fs::create_directories(path.parent_path());
    const bool ok = OrloSaveFileAsImage(page, winPath(path).c_str(), ORLO_FMT_BY_EXTENSION, nullptr) != 0;
    OrloImageDelete(page);
    return ok;
}

// A one-layer artwork file of the given size.
bool writeArt(const fs::path& path, int w, int h, COLORREF colour) {
    HGLOBAL page = makePage(w, h);
    addLayer(page, "art", w, h, 0, 0, colour);
    return writeLayered(path, page);
}

// The name is copied into the returned string before the lock is released, so the result stays
// valid after the page changes or is deleted.
std::string nameOf(HGLOBAL page, int i) {
    Locked p(page);
    return p->layers[i].name;
}

TEST(CalendarFit, PhotosFitWholeIntoTheBox) {
    struct Case {
        int w, h, bw, bh;
        SIZE out;
    };
    // The smaller of the two ratios scales both sides, and small photos are enlarged too. For 600
    // by 400 in a 300 box the ratios are 0.5 and 0.75, giving 300 by 200; 100 by 50 grows three
    // times to 300 by 150. A zero side in photo or box gives an empty size.
    for (const Case& c : {Case{600, 400, 300, 300, {300, 200}}, Case{100, 50, 300, 300, {300, 150}},
                          Case{400, 300, 300, 300, {300, 225}}, Case{300, 600, 300, 300, {150, 300}},
                          Case{0, 50, 300, 300, {0, 0}}, Case{50, 50, 0, 300, {0, 0}}}) {
        const SIZE s = FitWholeSize(c.w, c.h, c.bw, c.bh);
        EXPECT_EQ(s.cx, c.out.cx) << c.w << "x" << c.h;
        EXPECT_EQ(s.cy, c.out.cy) << c.w << "x" << c.h;
    }
}

struct CalendarPages : ::testing::Test {
    void SetUp() override {
        dir = freshFolder("calendar_pages");
        content = dir / "Contents" / "Calendar";
        SetCalendarContentFolder((winPath(content) + "\\").c_str());
        // The last message is global; one left by another test would satisfy the checks for a
        // failed picture.
        ClearLastCalendarMessage();
    }
    void TearDown() override { SetCalendarContentFolder(nullptr); }

    // A monthly landscape template: photo slot, date layers of set 1, background.
    fs::path writeTemplate() {
        HGLOBAL page = makePage(400, 400);
        // The slot is 300 by 300 at 50,50. The expected slot name and the photo positions further
        // down are worked out from these numbers.
        addLayer(page, "My Photo", 300, 300, 50, 50, 0x808080);
        addLayer(page, "Month//0//1", 100, 30, 10, 10);
        addLayer(page, "Days//0//1x", 200, 60, 10, 330);
        addLayer(page, "Year//0//1", 80, 30, 300, 10);
        addLayer(page, "background", 400, 400, 0, 0, 0xEEEEEE);
        const fs::path path = content / "Monthly" / "Land" / "1.vlf";
        // EXPECT is used because GoogleTest's ASSERT macros return without a value and so do not
        // compile in a function that returns a path.
        EXPECT_TRUE(writeLayered(path, page));
        return path;
    }
    // The artwork lies beside the template, and the 1 in cal1 is the set number that the date
    // layers and the ArtPlace below also carry.
    fs::path setFolder() const { return content / "Monthly" / "Land" / "cal1"; }

    fs::path dir, content;
    const ArtPlace monthly{kMonthly, 1, ""};
};

TEST_F(CalendarPages, ATemplateBecomesAPageWithItsSlotCurrent) {
    const fs::path tpl = writeTemplate();
    ProjectEditWnd view;
    ASSERT_EQ(LoadTemplatePage(view, winPath(tpl).c_str(), 0), 1);
    EXPECT_EQ(view.CurrentLayer(), 0);
    // Loading adds the type and the slot's rectangle as x, y, width and height. Unused fields stay
    // empty between their separators, which keeps the type at index 3 of the split name.
    EXPECT_EQ(nameOf(view.Page(), 0), "My Photo//////Type_NoDel//50,50,300,300");
    EXPECT_EQ(SplitLayerName(nameOf(view.Page(), 1).c_str())[3], "Type_Cont");
    // The background has no fields of its own in the template, yet its type also lands at index 3.
    EXPECT_EQ(SplitLayerName(nameOf(view.Page(), 4).c_str())[3], "Type_Cont");
    ASSERT_EQ(view.Layers()->Count(), 5);
    // The list counts from 1 and the page's layers from 0, so entry 3 describes layer 2.
    EXPECT_STREQ(view.Layers()->GetAt(3)->sourcePath, winPath(tpl).c_str());
    EXPECT_EQ(view.Layers()->GetAt(3)->sourceLayer, 2);
    EXPECT_STREQ(TemplatePath(), winPath(tpl).c_str());
    // A page already open is kept; an unreadable template gives none.
    EXPECT_EQ(LoadTemplatePage(view, winPath(tpl).c_str(), 0), 0);
    // A fresh view is needed here: the first one holds a page and would refuse any template,
    // readable or not.
    ProjectEditWnd other;
    EXPECT_EQ(LoadTemplatePage(other, winPath(dir / "missing.vlf").c_str(), 0), 0);
    EXPECT_EQ(other.Page(), nullptr);
}

TEST_F(CalendarPages, DateLayersGetTheMonthsArtwork) {
    const fs::path tpl = writeTemplate();
    ASSERT_TRUE(writeArt(setFolder() / "calyear" / "2004.vlf", 70, 20, 0x0000FF));
    ASSERT_TRUE(writeArt(setFolder() / "calmonth" / "02.vlf", 90, 25, 0x00FF00));
    // February 2004 starts on a Sunday and has 29 days, and this is the file expected for it.
    // Another month or year in the test needs another file here.
    ASSERT_TRUE(writeArt(setFolder() / "calweek" / "Sn29.vlf", 190, 50, 0xFF0000));
    ProjectEditWnd view;
    ASSERT_EQ(LoadTemplatePage(view, winPath(tpl).c_str(), 0), 1);
    ASSERT_EQ(FillDateLayers(view, 2004, 2, 0, 0, monthly), 1);
    {
        Locked p(view.Page());
        // The whole picture at the layer's place, unscaled.
        EXPECT_EQ(dibSizeOf(p->layers[3].image).cx, 70);
        // The template's month layer is 30 high and the artwork 25, so 25 shows that the picture
        // was swapped in without being stretched to the layer.
        EXPECT_EQ(dibSizeOf(p->layers[1].image).cy, 25);
        EXPECT_EQ(dibSizeOf(p->layers[2].image).cx, 190);
        // The days layer keeps its template position of 10,330 although its size changed from 200
        // by 60 to 190 by 50.
        EXPECT_EQ(p->layers[2].x, 10);
        EXPECT_EQ(p->layers[2].y, 330);
    }
    EXPECT_NE(std::string(view.Layers()->GetAt(3)->sourcePath).find("Sn29.vlf"), std::string::npos);
    // This fill leaves no recorded step behind.
    EXPECT_EQ(view.RecordedSteps(), 0);
    // The date reads back from the artwork the page now holds.
    SetYearBounds({2003, 2010});
    int year = 0, month = 0;
    // Year and month come from the layers' source paths, here 2004.vlf and 02.vlf, so filling has
    // to record the artwork as each layer's source.
    EXPECT_EQ(RestoreDateFromSources(view.Layers(), &year, &month), 1);
    EXPECT_EQ(year, 2004);
    EXPECT_EQ(month, 2);
    // The fixture's TearDown does not restore the bounds, so the test does it itself.
    SetYearBounds(DefaultYearBounds());
}

TEST_F(CalendarPages, MissingArtworkLeavesThatLayerAndFillsTheOthers) {
    const fs::path tpl = writeTemplate();
    // March artwork is the only file written; days and year have none.
    ASSERT_TRUE(writeArt(setFolder() / "calmonth" / "03.vlf", 90, 25, 0x00FF00));
    ProjectEditWnd view;
    ASSERT_EQ(LoadTemplatePage(view, winPath(tpl).c_str(), 0), 1);
    // One missing file does not stop the rest: the call still returns 1, and the failure is seen
    // through the message alone.
    ASSERT_EQ(FillDateLayers(view, 2005, 3, 1, 1, monthly), 1);
    EXPECT_EQ(LastCalendarMessage(), kStringCannotOpenPicture);
    Locked p(view.Page());
    EXPECT_EQ(dibSizeOf(p->layers[1].image).cx, 90);
    // 80 is the template's own width, so the year layer was not touched.
    EXPECT_EQ(dibSizeOf(p->layers[3].image).cx, 80);
}

TEST_F(CalendarPages, PagesWithoutDateLayersAreLeftAlone) {
    ProjectEditWnd view;
    HGLOBAL page = makePage(100, 100);
    addLayer(page, "My Photo", 50, 50);
    addLayer(page, "Clip", 10, 10);
    addLayer(page, "background", 100, 100);
    view.SetPage(page, nullptr);
    // The result 0 means nothing was filled, and no step may be recorded for it.
    EXPECT_EQ(FillDateLayers(view, 2005, 3, 0, 1, monthly), 0);
    EXPECT_EQ(view.RecordedSteps(), 0);
    ProjectEditWnd small;
    HGLOBAL two = makePage(100, 100);
    // A date name alone is not enough: this two-layer page with a plain "Year" layer is left alone
    // as well.
    addLayer(two, "Year", 50, 50);
    addLayer(two, "background", 100, 100);
    small.SetPage(two, nullptr);
    EXPECT_EQ(FillDateLayers(small, 2005, 3, 0, 0, monthly), 0);
}

TEST_F(CalendarPages, APhotoIsFittedWholeAndCentredInTheSlot) {
    const fs::path tpl = writeTemplate();
    project_fixture::writePicture(dir / "wide.bmp", 600, 400, 0x3366CC);
    project_fixture::writePicture(dir / "small.bmp", 100, 50, 0x33CC66);
    ProjectEditWnd view;
    ASSERT_EQ(LoadTemplatePage(view, winPath(tpl).c_str(), 0), 1);
    // 600 by 400 becomes 300 by 200 in the slot. The width fills it, so x stays 50; the height
    // leaves 100 free, half of it above, so y is 50 + 50 = 100.
    ASSERT_EQ(PlaceCalendarPhoto(view, winPath(dir / "wide.bmp").c_str(), 0, 1), 1);
    {
        Locked p(view.Page());
        EXPECT_EQ(dibSizeOf(p->layers[0].image).cx, 300);
        EXPECT_EQ(dibSizeOf(p->layers[0].image).cy, 200);
        EXPECT_EQ(p->layers[0].x, 50);
        EXPECT_EQ(p->layers[0].y, 100);
    }
    // The placement with a last argument of 1 has left one recorded step.
    EXPECT_EQ(view.RecordedSteps(), 1);
    // 100 by 50 is enlarged to 300 by 150, which leaves 150 free and puts y at 50 + 75 = 125.
    ASSERT_EQ(PlaceCalendarPhoto(view, winPath(dir / "small.bmp").c_str(), 0, 0), 1);
    {
        Locked p(view.Page());
        EXPECT_EQ(dibSizeOf(p->layers[0].image).cx, 300);
        EXPECT_EQ(dibSizeOf(p->layers[0].image).cy, 150);
        EXPECT_EQ(p->layers[0].y, 125);
    }
    // Entry 1 is layer 0, the photo slot; its source is now the photo and no longer the template.
    EXPECT_STREQ(view.Layers()->GetAt(1)->sourcePath, winPath(dir / "small.bmp").c_str());
    // A file that is no picture is reported and changes nothing.
    std::FILE* f = std::fopen((dir / "note.bmp").c_str(), "w");
    // The extension promises a picture but the content is plain text, so the failure comes from
    // reading the file and not from its name.
    std::fputs("not a picture", f);
    std::fclose(f);
    EXPECT_EQ(PlaceCalendarPhoto(view, winPath(dir / "note.bmp").c_str(), 0, 1), 0);
    EXPECT_EQ(LastCalendarMessage(), kStringCannotOpenPicture);
    Locked p(view.Page());
    // The height of 150 from the small photo shows that the failed call left the slot as it was.
    EXPECT_EQ(dibSizeOf(p->layers[0].image).cy, 150);
}

}  // namespace

namespace {

// The twelve-month seed of the project readers' corpus: its pages read back
// as calendar pages, and only clean design folders are taken from it.
TEST(CalendarSeeds, TheTwelveMonthSeedReadsBackSafely) {
    const std::string seed = winPath(fs::path(PRJ_CORPUS_DIR) / "readers" / "calendar_twelve_months.prj");
    // A fixed folder, not one made by this test, so the design check does not depend on where the
    // test runs.
    SetCalendarContentFolder("Z:\\Lh\\Contents\\Calendar\\");
    ASSERT_EQ(GetProjectPageCount(seed.c_str()), 12);
    // Project pages count from 1. A new view per turn keeps one page's state from reaching the
    // next.
    for (int n = 1; n <= 12; ++n) {
        ProjectEditWnd view;
        // The result is not checked; the page just has to be read without bringing the test down.
        OpenCalendarPage(view, seed.c_str(), n);
        char layout[MAX_PATH] = "", design[MAX_PATH] = "";
        ASSERT_TRUE(ReadCalendarPageFile(seed.c_str(), layout, n)) << n;
        // Page 7 is the exception in the seed: its layout path must not yield a design, while the
        // other eleven must.
        EXPECT_EQ(DesignOfTemplate(layout, design), n == 7 ? 0 : 1) << layout;
    }
    SetCalendarContentFolder(nullptr);
}

}  // namespace
