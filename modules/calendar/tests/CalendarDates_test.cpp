// Calendar arithmetic, the year bounds, restoring a page's date from its
// artwork files and where each date layer's artwork lies.
#include "calendar/CalendarDates.h"

#include "PageFixture.h"
#include "project_engine/LayerInfoList.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace calendar;

// The century rule is what sets these years apart: 2000 divides by 400 and is a leap year, while
// 2100 divides by 100 but not by 400 and is not, which leaves its February at 28 days.
TEST(CalendarDates, LeapYearsAndMonthLengths) {
    EXPECT_EQ(IsLeapYear(2000), 1);
    EXPECT_EQ(IsLeapYear(2004), 1);
    EXPECT_EQ(IsLeapYear(2100), 0);
    EXPECT_EQ(IsLeapYear(2003), 0);
    EXPECT_EQ(DaysInYear(2000), 366);
    EXPECT_EQ(DaysInYear(2100), 365);
    EXPECT_EQ(DaysInMonth(2004, 2), 29);
    EXPECT_EQ(DaysInMonth(2100, 2), 28);
    EXPECT_EQ(DaysInMonth(2005, 4), 30);
    EXPECT_EQ(DaysInMonth(2005, 12), 31);
    // Outside 1..12 gives 30.
    EXPECT_EQ(DaysInMonth(2005, 0), 30);
    EXPECT_EQ(DaysInMonth(2005, 13), 30);
}

TEST(CalendarDates, MonthGridNames) {
    struct Case {
        int year, month;
        const char* grid;
    };
    // A grid name is a two-letter weekday for the first of the month, followed by the month's
    // length. 1 February 2004 was a Sunday and that February had 29 days, so the name is "Sn29".
    // December 2010 and January 2003 both start on a Wednesday and have 31 days, so they share
    // "Wd31".
    for (const Case& c : {Case{2000, 2, "Tu29"}, Case{2100, 2, "Mn28"}, Case{2004, 2, "Sn29"}, Case{1980, 1, "Tu31"},
                          Case{2003, 1, "Wd31"}, Case{2010, 12, "Wd31"}, Case{2026, 12, "Tu31"}, Case{2024, 9, "Sn30"}}) {
        char grid[8] = "";
        ASSERT_EQ(MonthGridName(c.year, c.month, grid), 1) << c.year << "-" << c.month;
        EXPECT_STREQ(grid, c.grid) << c.year << "-" << c.month;
    }
    // A month outside 1..12 returns 0 and leaves the buffer as it was. The text "keep" would show
    // even a partial write.
    char untouched[8] = "keep";
    EXPECT_EQ(MonthGridName(2004, 13, untouched), 0);
    EXPECT_EQ(MonthGridName(2004, 0, untouched), 0);
    EXPECT_STREQ(untouched, "keep");
}

struct Bounds : ::testing::Test {
    // The bounds outlive a test because they are shared by the whole process. Without this reset,
    // a later test would clamp years to the range set here.
    void TearDown() override { SetYearBounds(DefaultYearBounds()); }
};

TEST_F(Bounds, TheYearIsHeldInsideTheBounds) {
    // Both ends belong to the range: 2001 rises to 2003, 2015 drops to 2010 and 2005 passes
    // unchanged.
    SetYearBounds({2003, 2010});
    EXPECT_EQ(ClampYear(2001), 2003);
    EXPECT_EQ(ClampYear(2015), 2010);
    EXPECT_EQ(ClampYear(2005), 2005);
}

TEST_F(Bounds, WithoutKeysTheRangeFollowsTheLocalYear) {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    // The full path matters: given a bare file name, the Windows profile functions would look in
    // the Windows folder instead.
    const std::string set = std::string(::testing::TempDir()) + "calendar_bounds.set";
    WritePrivateProfileStringA("USER", "UseDType", "0", set.c_str());
    ReadYearBounds(set.c_str());
    // The default range runs from one year back to ten years ahead, so a clock in 2024 would give
    // 2023 to 2034.
    EXPECT_EQ(GetStartYear(), now.wYear - 1);
    EXPECT_EQ(GetFinalYear(), now.wYear + 10);
    // The default date is taken from the clock and then held inside the bounds. The current year
    // lies within the default range, so year and month both come through unchanged here.
    DefaultCalendarDate();
    EXPECT_EQ(TheCalendarDate().year, now.wYear);
    EXPECT_EQ(TheCalendarDate().month, now.wMonth);

    WritePrivateProfileStringA("USER", "StartYear", "2003", set.c_str());
    WritePrivateProfileStringA("USER", "FinalYear", "2010", set.c_str());
    // The new keys take effect through this second read, which replaces the range derived from the
    // clock.
    ReadYearBounds(set.c_str());
    EXPECT_EQ(GetStartYear(), 2003);
    EXPECT_EQ(GetFinalYear(), 2010);
    // Once the clock passes the range the year is held to the final year.
    DefaultCalendarDate();
    EXPECT_EQ(TheCalendarDate().year, 2010);

    // A reversed pair would leave nothing to choose: the default range holds.
    WritePrivateProfileStringA("USER", "StartYear", "2012", set.c_str());
    // FinalYear is still 2010 in the file, so the pair now reads 2012 to 2010. The start year then
    // comes from the clock, not from the 2012 in the file.
    ReadYearBounds(set.c_str());
    EXPECT_EQ(GetStartYear(), now.wYear - 1);
}

TEST_F(Bounds, RestoringTheDateFromTheArtworkFiles) {
    SetYearBounds({2003, 2010});
    struct Case {
        std::vector<const char*> sources;
        // When this is false the month pointer is passed as null, and the month column of the row
        // is not compared.
        bool wantMonth;
        int result, year, month;
    };
    // When several year files are present the later one wins: 2004 followed by 2006 gives 2006,
    // and "11.VLF" counts despite its capitals. A fallback returns 0 but still fills in the start
    // year, 2003, and January. It replaces the whole date: 2005 is in range, yet with month 13
    // beside it the result is 2003 and 1, not 2005 and 1.
    const Case cases[] = {
        // The final year itself is inside the range, with or without a month.
        {{"C:\\c\\cal1\\calyear\\2010.vlf", "C:\\c\\cal1\\calmonth\\05.vlf", "C:\\c\\photo.jpg"}, false, 1, 2010, 0},
        {{"C:\\c\\cal1\\calyear\\2010.vlf", "C:\\c\\cal1\\calmonth\\05.vlf"}, true, 1, 2010, 5},
        {{"C:\\c\\2004.vlf", "C:\\c\\2006.vlf", "C:\\c\\11.VLF"}, true, 1, 2006, 11},
        // Out of range, no month, or names that only look like dates fall back.
        {{"C:\\c\\2011.vlf", "C:\\c\\05.vlf"}, true, 0, 2003, 1},
        {{"C:\\c\\2005.vlf", "C:\\c\\13.vlf"}, true, 0, 2003, 1},
        {{"C:\\c\\0205.vlf", "C:\\c\\20050.vlf"}, false, 0, 2003, 0},
        {{}, true, 0, 2003, 1},
    };
    for (const Case& c : cases) {
        // A fresh list for each row keeps the sources of one case from reaching the next.
        LayerInfoList list;
        for (const char* s : c.sources)
            list.Append(s, 0, false);
        // No row expects -1, so a match proves that the function wrote the value, including in the
        // rows where it returns 0.
        int year = -1, month = -1;
        EXPECT_EQ(RestoreDateFromSources(&list, &year, c.wantMonth ? &month : nullptr), c.result)
            << (c.sources.empty() ? "" : c.sources[0]);
        EXPECT_EQ(year, c.year);
        if (c.wantMonth) {
            EXPECT_EQ(month, c.month);
        }
    }
}

TEST(CalendarDates, NameTests) {
    // Names are matched by their beginning and without regard to case, so whatever follows the
    // prefix is ignored. A name that stops short of the full prefix, such as "My Phot" or "Yea",
    // does not match.
    EXPECT_EQ(IsCalendarPhotoName("my photo-1//x"), 1);
    EXPECT_EQ(IsCalendarPhotoName("My Phot"), 0);
    EXPECT_EQ(IsDaysName("DAYS//1//3"), 1);
    EXPECT_EQ(IsYearName("Yea"), 0);
    // An empty text holds no character that fails the digit test and so passes, while a null
    // pointer is turned down.
    EXPECT_EQ(IsAllDigits(""), 1);
    EXPECT_EQ(IsAllDigits("0123"), 1);
    EXPECT_EQ(IsAllDigits("12a"), 0);
    EXPECT_EQ(IsAllDigits(nullptr), 0);

    HGLOBAL page = page_fixture::makePage(40, 40);
    page_fixture::addLayer(page, "My Photo//-1//1", 10, 10);
    page_fixture::addLayer(page, "Year//0//7x", 10, 10);
    page_fixture::addLayer(page, "Background", 40, 40);
    EXPECT_EQ(IsDateOrBackgroundLayer(page, 0), 0);
    EXPECT_EQ(IsDateOrBackgroundLayer(page, 1), 1);
    EXPECT_EQ(IsDateOrBackgroundLayer(page, 2), 1);
    // The page has three layers, so index 7 lies past the end and gives 0 like an ordinary layer.
    EXPECT_EQ(IsDateOrBackgroundLayer(page, 7), 0);
    // "Year" alone is a yearly page; "Month" (or "Days") makes it monthly.
    EXPECT_EQ(HasMonthLayers(page), 0);
    // The lower-case name matches too, and the yearly layer stays on the page: adding one month
    // layer is enough to change the answer.
    page_fixture::addLayer(page, "month//0//1", 10, 10);
    EXPECT_EQ(HasMonthLayers(page), 1);
    OrloImageDelete(page);
}

struct ArtPaths : ::testing::Test {
    void SetUp() override { SetCalendarContentFolder("C:\\Lh\\Contents\\Calendar\\"); }
    // Null drops the folder set above, so other tests do not inherit it.
    void TearDown() override { SetCalendarContentFolder(nullptr); }
    // The buffer works both ways: it carries the file name in and the full path out. On failure
    // its remaining content is appended to "refused:", so a result of exactly "refused:" also
    // proves that the buffer was emptied.
    static std::string path(const char* name, const char* set, int kind, const ArtPlace& place) {
        char buffer[MAX_PATH];
        lstrcpynA(buffer, name, MAX_PATH);
        return DateArtPath(buffer, set, kind, place) ? buffer : std::string("refused:") + buffer;
    }
};

TEST_F(ArtPaths, EachKindHasItsFolder) {
    // The second field picks the folder "Land" for 1 and "Port" for 0. A twelve-month calendar
    // uses its design name at that level instead, so the 1 in the last value leaves no trace in
    // its paths.
    const ArtPlace monthly{kMonthly, 1, ""}, yearlyPort{kYearly, 0, ""}, twelve{kTwelveMonth, 1, "Flowers"};
    // Only the leading digits of the set text count, so "7x" gives "cal7".
    EXPECT_EQ(path("2004.vlf", "7x", kArtYear, monthly), "C:\\Lh\\Contents\\Calendar\\Monthly\\Land\\cal7\\calyear\\2004.vlf");
    // A yearly calendar's year file lies in the set folder itself.
    EXPECT_EQ(path("2004.vlf", "2", kArtYear, yearlyPort), "C:\\Lh\\Contents\\Calendar\\Yearly\\Port\\cal2\\2004.vlf");
    EXPECT_EQ(path("2004.vlf", "2", kArtMonth, yearlyPort),
              "C:\\Lh\\Contents\\Calendar\\Yearly\\Port\\cal2\\calmonth\\2004.vlf");
    // An empty set text reads as number 0 and leads to "cal0".
    EXPECT_EQ(path("Sn29.vlf", "", kArtDays, twelve),
              "C:\\Lh\\Contents\\Calendar\\12Month\\Flowers\\cal0\\calweek\\Sn29.vlf");
    EXPECT_EQ(path("sky.jpg", "1", kArtBackground, monthly),
              "C:\\Lh\\Contents\\Calendar\\Monthly\\Land\\cal1\\calBGround\\sky.jpg");
    // An unknown kind still succeeds, but the result is the bare set folder with its closing
    // backslash, and the file name is dropped.
    EXPECT_EQ(path("x.vlf", "3", 9, monthly), "C:\\Lh\\Contents\\Calendar\\Monthly\\Land\\cal3\\");
}

TEST_F(ArtPaths, NamesThatWouldLeaveTheContentFolderAreRefused) {
    const ArtPlace monthly{kMonthly, 1, ""};
    EXPECT_EQ(path("2004.vlf", "9999", kArtYear, monthly),
              "C:\\Lh\\Contents\\Calendar\\Monthly\\Land\\cal9999\\calyear\\2004.vlf");
    // Four digits are accepted and five are not. The next value is 2 to the power 32 plus 1, which
    // would wrap to 1 in 32-bit arithmetic and name "cal1" if the length were not limited.
    EXPECT_EQ(path("2004.vlf", "99999", kArtYear, monthly), "refused:");
    EXPECT_EQ(path("2004.vlf", "4294967297", kArtYear, monthly), "refused:");
    // A design has to be a single plain folder name. Dots, an empty text, a backslash or a drive
    // letter with a colon would each make the joined path point somewhere other than a folder
    // under "12Month".
    for (const char* design : {"..", ".", "", "a\\b", "..\\..\\Windows", "C:x"})
        EXPECT_EQ(path("05.vlf", "1", kArtMonth, ArtPlace{kTwelveMonth, 1, design}), "refused:") << design;
    // The file name is held to the same rule as the design, since it also becomes part of the
    // path.
    EXPECT_EQ(path("..\\..\\x.vlf", "1", kArtBackground, monthly), "refused:");
}

}  // namespace
