// The twelve-month plan, the content-folder rules, and calendar projects
// written, split into working files and reopened.
#include "calendar/CalendarDates.h"
#include "calendar/CalendarDocument.h"

#include "PageFixture.h"
#include "ProjectFixture.h"
#include "project_engine/LayerInfoList.h"
#include "project_engine/ProjectFile.h"
#include "project_engine/ProjectModuleState.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace calendar;
using project_fixture::freshFolder;
using project_fixture::winPath;

TEST(CalendarPlan, ATwelveMonthCalendarFromNovember) {
    std::vector<int> months, years;
    // Pages count from 0 and months from 1. Starting in November, page 2 would be month 13, so it
    // wraps to January and its year goes from 2004 to 2005.
    for (int a = 0; a < kMonthPages; ++a) {
        months.push_back(MonthOfPage(11, a));
        years.push_back(YearOfPage(2004, 11, a));
    }
    EXPECT_EQ(months, (std::vector<int>{11, 12, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(years, (std::vector<int>{2004, 2004, 2005, 2005, 2005, 2005, 2005, 2005, 2005, 2005, 2005, 2005}));
    // From January every month stays in the start year.
    EXPECT_EQ(MonthOfPage(1, 11), 12);
    // Page 11 from January is December, the last month before a wrap, so the year does not move.
    EXPECT_EQ(YearOfPage(2005, 1, 11), 2005);
}

TEST(CalendarPlan, MonthImagesFromMarch) {
    std::vector<std::string> names;
    for (int a = 0; a < kMonthPages; ++a)
        names.push_back(MonthImageName("C:\\out\\name", ".jpg", MonthOfPage(3, a), YearOfPage(2005, 3, a)));
    // The month and the year go between the base name and the extension, and the month has no
    // leading zero.
    EXPECT_EQ(names.front(), "C:\\out\\name_3_2005.jpg");
    // From March, page 9 is month 12 and still in 2005. Page 10 wraps to month 1 and takes 2006,
    // so the file names keep months of different years apart.
    EXPECT_EQ(names[9], "C:\\out\\name_12_2005.jpg");
    EXPECT_EQ(names[10], "C:\\out\\name_1_2006.jpg");
    EXPECT_EQ(names.back(), "C:\\out\\name_2_2006.jpg");
}

struct ContentFolder : ::testing::Test {
    void SetUp() override { SetCalendarContentFolder("C:\\Lh\\Contents\\Calendar\\"); }
    void TearDown() override { SetCalendarContentFolder(nullptr); }
};

TEST_F(ContentFolder, TemplatesAndDesigns) {
    char path[MAX_PATH];
    ASSERT_EQ(TwelveMonthTemplatePath(path, "Flowers", 11), 1);
    EXPECT_STREQ(path, "C:\\Lh\\Contents\\Calendar\\12Month\\Flowers\\11.VLF");
    // A refused design empties the path as well as returning 0, so the path from the call before
    // cannot be used by mistake.
    EXPECT_EQ(TwelveMonthTemplatePath(path, "..", 1), 0);
    EXPECT_STREQ(path, "");
    EXPECT_EQ(TwelveMonthTemplatePath(path, "Flowers", 13), 0);

    // The folder comparison ignores case, as Windows file names do. A sibling folder under the
    // same "Contents" parent does not count.
    EXPECT_EQ(IsCalendarContentPath("c:\\lh\\contents\\CALENDAR\\Monthly\\x.vlf"), 1);
    EXPECT_EQ(IsCalendarContentPath("C:\\Lh\\Contents\\Project\\x.vlf"), 0);
    EXPECT_EQ(IsCalendarContentPath(""), 0);

    // The design comes from an opened project's paths: only one clean folder
    // name directly under "12Month" is taken.
    char design[MAX_PATH] = "old";
    EXPECT_EQ(DesignOfTemplate("C:\\Lh\\Contents\\Calendar\\12Month\\Flowers\\3.VLF", design), 1);
    EXPECT_STREQ(design, "Flowers");
    // The first bad path finds "Flowers" from the call above still in the buffer, so the empty
    // result shows that a failure clears it. The third path has its file directly in "12Month",
    // which leaves no folder name to take.
    for (const char* bad : {"C:\\Lh\\Contents\\Calendar\\12Month\\..\\3.VLF",
                            "C:\\Lh\\Contents\\Calendar\\12Month\\..\\..\\..\\x\\3.VLF",
                            "C:\\Lh\\Contents\\Calendar\\12Month\\3.VLF", "D:\\elsewhere\\Flowers\\3.VLF", ""}) {
        EXPECT_EQ(DesignOfTemplate(bad, design), 0) << bad;
        EXPECT_STREQ(design, "") << bad;
    }
}

TEST(CalendarPlan, OrientationAndType) {
    // A square page counts as landscape; the height has to exceed the width for portrait.
    EXPECT_EQ(IsLandscapePage(40, 40), 1);
    EXPECT_EQ(IsLandscapePage(30, 40), 0);
    HGLOBAL page = page_fixture::makePage(60, 40);
    page_fixture::addLayer(page, "Year//0//1", 10, 10);
    EXPECT_EQ(CalendarTypeOfPage(page), kYearly);
    // The "Year" layer is still there, so a month layer outweighs it when the type is decided.
    page_fixture::addLayer(page, "Month//0//1", 10, 10);
    EXPECT_EQ(CalendarTypeOfPage(page), kMonthly);
    OrloImageDelete(page);
}

// Month pages as the working files hold them: a photo slot, the month's
// "Month" layer and the background.
struct Projects : ::testing::Test {
    void SetUp() override {
        ProjectModuleNames names;
        names.setFile = "Calendar.set";
        names.resLibrary = "CalendarRes.dll";
        names.workFolder = "Calendar";
        SetProjectModuleNames(names);
        dir = freshFolder("calendar_projects");
        // Working files left by an earlier run would hide a missing month and upset the checks
        // that a file does not exist.
        DeleteWorkFiles();
    }
    void TearDown() override {
        // The working files are removed while the calendar's module names are still in force; the
        // names go back to their defaults afterwards.
        DeleteWorkFiles();
        SetProjectModuleNames(ProjectModuleNames{});
    }

    // The month number doubles as the red value of the "Month" layer: May is filled with RGB(5, 0,
    // 0). One pixel is then enough to tell which month a stored page came from. The caller deletes
    // the page.
    static HGLOBAL monthPage(int month) {
        HGLOBAL page = page_fixture::makePage(60, 40);
        page_fixture::addLayer(page, "My Photo//-1//1//Type_NoDel//5,5,20,20", 20, 20, 5, 5, 0x3366CC);
        page_fixture::addLayer(page, ("Month//0//" + std::to_string(month)).c_str(), 20, 10, 30, 5, RGB(month, 0, 0));
        page_fixture::addLayer(page, "background", 60, 40, 0, 0, 0xEEEEEE);
        return page;
    }
    // The list holds one entry per page layer, so its count has to match the page: three for the
    // pages built here. The empty text means that no source file is recorded.
    static std::unique_ptr<LayerInfoList> listOf(int layers) {
        auto list = std::make_unique<LayerInfoList>();
        for (int i = 0; i < layers; ++i)
            list->Append("", i, false);
        return list;
    }
    // Month i's working file, as the workspace writes it.
    static int writeWorkFile(int i) {
        char work[MAX_PATH];
        WorkFilePath(work, i);
        // Working files are numbered from 0 and months from 1, so file 0 holds January.
        HGLOBAL page = monthPage(i + 1);
        auto list = listOf(3);
        // The struct borrows the page and the list. Both have to live until the write returns, and
        // the page is still deleted here afterwards.
        const CalendarPage p{page, list.get(), ""};
        const int ok = WriteCalendarProject(work, p, 1, 0, nullptr);
        OrloImageDelete(page);
        return ok;
    }
    // Pages in a project file count from 1. A page that cannot be loaded gives CLR_INVALID, which
    // equals none of the month colours, so the comparison fails instead of matching by chance.
    static COLORREF monthColourOfPage(const char* path, int n) {
        LayerInfoList list;
        HGLOBAL page = LoadProjectPage(path, &list, n);
        if (!page)
            return CLR_INVALID;
        COLORREF c = CLR_INVALID;
        {
            // The lock ends with this block, before the page it refers to is deleted.
            page_fixture::Locked p(page);
            // Index 1 is the "Month" layer, second in the order used by monthPage. It has a single
            // colour, so its corner pixel stands for the whole layer.
            c = page_fixture::pixelAt(OrloHandleFromField(p->layers[1].image), 0, 0);
        }
        OrloImageDelete(page);
        return c;
    }

    std::filesystem::path dir;
};

TEST_F(Projects, AOnePageCalendarKeepsItsTemplate) {
    HGLOBAL page = monthPage(5);
    auto list = listOf(3);
    const std::string path = winPath(dir / "May.prj");
    ASSERT_EQ(WriteCalendarProject(path.c_str(), CalendarPage{page, list.get(), "C:\\t\\Monthly\\5.vlf"}, 1, 0, nullptr), 1);
    EXPECT_EQ(GetProjectPageCount(path.c_str()), 1);
    ProjectFileHeader header{};
    ASSERT_TRUE(ReadProjectHeader(path.c_str(), &header));
    EXPECT_EQ(header.moduleId, 12u);
    char layout[MAX_PATH] = "";
    ASSERT_TRUE(ReadCalendarPageFile(path.c_str(), layout, 1));
    EXPECT_STREQ(layout, "C:\\t\\Monthly\\5.vlf");

    // Without a template the record carries no tag, so nothing reads back as a path.
    const std::string bare = winPath(dir / "Bare.prj");
    ASSERT_EQ(WriteCalendarProject(bare.c_str(), CalendarPage{page, list.get(), ""}, 1, 0, nullptr), 1);
    // The buffer still holds the template path read from the first project, so the empty text
    // below comes from this call and not from an untouched buffer.
    ASSERT_TRUE(ReadCalendarPageFile(bare.c_str(), layout, 1));
    EXPECT_STREQ(layout, "");
    OrloImageDelete(page);
}

TEST_F(Projects, AMissingMonthIsBuiltBeforeTheJoin) {
    for (int i = 0; i < kMonthPages; ++i)
        ASSERT_EQ(writeWorkFile(i), 1) << i;
    char work[MAX_PATH];
    // Index 7 is August. Removing its file leaves a gap in the middle of an otherwise complete
    // year.
    WorkFilePath(work, 7);
    ASSERT_TRUE(DeleteFileA(work));

    // The page on show is March, passed below as index 2, so RGB(3, 0, 0) is the right colour for
    // the third page of the project.
    HGLOBAL shown = monthPage(3);
    auto list = listOf(3);
    std::vector<int> built;
    const std::string path = winPath(dir / "Year.prj");
    ASSERT_EQ(WriteCalendarProject(path.c_str(), CalendarPage{shown, list.get(), ""}, kMonthPages, 2,
                                   [&](int i) {
                                       // The callback gets the index of the month to build,
                                       // counted from 0, and reports success with 1. Recording the
                                       // calls shows that it ran once, for August, and that the
                                       // eleven existing files were left alone.
                                       built.push_back(i);
                                       return writeWorkFile(i);
                                   }),
              1);
    EXPECT_EQ(built, (std::vector<int>{7}));
    ASSERT_EQ(GetProjectPageCount(path.c_str()), kMonthPages);
    for (int n = 1; n <= kMonthPages; ++n)
        EXPECT_EQ(monthColourOfPage(path.c_str(), n), RGB(n, 0, 0)) << n;

    // It reopens as twelve months: each page goes back into its working file.
    DeleteWorkFiles();
    // The working files were deleted just before, so the colours checked below must come from the
    // project itself.
    ASSERT_EQ(SplitTwelveMonthProject(path.c_str()), 1);
    for (int i = 0; i < kMonthPages; ++i) {
        WorkFilePath(work, i);
        // A working file is a one-page project, hence page 1. File i has to hold month i + 1,
        // which proves that the split keeps the order of the pages.
        EXPECT_EQ(monthColourOfPage(work, 1), RGB(i + 1, 0, 0)) << i;
    }
    OrloImageDelete(shown);
}

TEST_F(Projects, AMonthThatCannotBeBuiltWritesNothing) {
    for (int i = 0; i < kMonthPages; ++i)
        ASSERT_EQ(writeWorkFile(i), 1);
    char work[MAX_PATH];
    WorkFilePath(work, 4);
    ASSERT_TRUE(DeleteFileA(work));
    const std::string path = winPath(dir / "Year.prj");
    HGLOBAL shown = monthPage(1);
    auto list = listOf(3);
    // Eleven months are ready and one builder call fails. The whole write then returns 0 and
    // leaves no file behind, so a calendar with a hole in it never appears under the chosen name.
    EXPECT_EQ(WriteCalendarProject(path.c_str(), CalendarPage{shown, list.get(), ""}, kMonthPages, 0,
                                   [](int) { return 0; }),
              0);
    EXPECT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
    OrloImageDelete(shown);
}

TEST_F(Projects, OnlyATwelvePageProjectSplitsIntoMonths) {
    HGLOBAL page = monthPage(1);
    auto list = listOf(3);
    const std::string one = winPath(dir / "One.prj");
    ASSERT_EQ(WriteCalendarProject(one.c_str(), CalendarPage{page, list.get(), ""}, 1, 0, nullptr), 1);
    // The page count decides. A one-page project is turned down before any working file is
    // written, which the check on file 0 confirms.
    EXPECT_EQ(SplitTwelveMonthProject(one.c_str()), 0);
    char work[MAX_PATH];
    WorkFilePath(work, 0);
    EXPECT_EQ(GetFileAttributesA(work), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(SplitTwelveMonthProject(winPath(dir / "missing.prj").c_str()), 0);
    OrloImageDelete(page);
}

}  // namespace
