// The side panel's changes to a calendar without its windows: the year spin,
// one-page and twelve-month year and month changes (with the save question),
// type switches and designs applied.
#include "CalendarOptionCaption.h"
#include "CalendarOptions.h"
#include "CalendarPreview.h"
#include "CalendarWorkspace.h"

#include "PageFixture.h"
#include "ProjectFixture.h"
#include "calendar/CalendarAlbums.h"
#include "calendar/CalendarDates.h"
#include "calendar/CalendarDocument.h"
#include "project_engine/LayerInfoList.h"
#include "project_engine/PageModel.h"
#include "project_engine/ProjectDialogs.h"
#include "project_engine/ProjectEditWnd.h"
#include "project_engine/ProjectModuleState.h"
#include "project_engine/ProjectScreen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace calendar;
using page_fixture::addLayer;
using page_fixture::makePage;
using project_fixture::freshFolder;
using project_fixture::winPath;

// Takes over the page handle: it is deleted whether or not the save worked, so a caller must not
// use or delete it afterwards.
bool writeLayered(const fs::path& path, HGLOBAL page) {
    fs::create_directories(path.parent_path());
    const bool ok = OrloSaveFileAsImage(page, winPath(path).c_str(), ORLO_FMT_BY_EXTENSION, nullptr) != 0;
    OrloImageDelete(page);
    return ok;
}

// The height stays at 10 and the caller picks the width, so artwork for different years or months
// also differs in size.
bool writeArt(const fs::path& path, int w) {
    HGLOBAL page = makePage(w, 10);
    addLayer(page, "art", w, 10);
    return writeLayered(path, page);
}

// A date page: photo slot, month and year layers of set 1, background.
HGLOBAL datePage(int w, int h, int monthWidth) {
    HGLOBAL page = makePage(w, h);
    addLayer(page, "My Photo", 40, 40, 5, 5);
    // The caller varies this width, 5 for A.vlf and 7 for B.vlf, so that designs differ in content
    // as well as in name.
    addLayer(page, "Month//0//1", monthWidth, 10, 60, 10);
    addLayer(page, "Year//0//1", 30, 10, 60, 30);
    addLayer(page, "background", w, h, 0, 0, 0xEEEEEE);
    return page;
}

// Joins the bare file names of the layers' sources, a semicolon after each: a source ending in
// \calyear\2005.vlf adds "2005.vlf;". Searching for the name with its semicolon ties the match to
// the end of a file name. A view without layers gives an empty string.
std::string sourcesOf(const ProjectEditWnd& view) {
    std::string out;
    for (LayerInfoNode* n = view.Layers() ? view.Layers()->Head() : nullptr; n; n = n->next) {
        const char* name = n->sourcePath;
        // name moves behind each backslash met, so it ends up behind the last one; a path without
        // backslashes is used whole.
        for (const char* p = n->sourcePath; *p; ++p)
            if (*p == '\\')
                name = p + 1;
        out += std::string(name) + ";";
    }
    return out;
}

// The index counts from 0, as in ShowMonth: after ShowMonth(3) the file with index 3 belongs to
// the month shown.
bool workFileExists(int a) {
    char work[MAX_PATH];
    WorkFilePath(work, a);
    return GetFileAttributesA(work) != INVALID_FILE_ATTRIBUTES;
}

// Monthly designs in both orientations, a twelve-month design "Garden" with
// its picture, a second design "Stone", and date artwork for a few years.
struct Options : ::testing::Test {
    void SetUp() override {
        // Module names, content folder, year bounds, options, project path and the modified mark
        // are global to the process. Whatever is set here or in a test has to be put back in
        // TearDown, or it leaks into the next test.
        ProjectModuleNames names;
        names.setFile = "Calendar.set";
        names.resLibrary = "CalendarRes.dll";
        names.workFolder = "Calendar";
        SetProjectModuleNames(names);
        dir = freshFolder("calendar_options");
        content = dir / "Contents" / "Calendar";
        SetCalendarContentFolder((winPath(content) + "\\").c_str());
        // The wrap cases of the year spin and the final-year test are built on these two bounds;
        // changing them changes the expected values there.
        SetYearBounds({2003, 2010});
        // Working files left by an earlier run would make the checks with workFileExists pass or
        // fail for the wrong reason.
        DeleteWorkFiles();
        // The calendar:: prefix is needed because inside the fixture and its tests the plain name
        // Options means the fixture struct itself.
        calendar::Options() = OptionState{};
        // Stands in for the save prompt: it counts how often it is asked and returns what the test
        // put into answer. In these tests 0 cancels the change and 2 lets it go on. The lambda
        // holds this, so it must not outlive the fixture.
        SetSaveQuestion([this](CalendarWorkspace&) {
            ++questions;
            return answer;
        });
        for (const char* o : {"Land", "Port"}) {
            const fs::path type = content / "Monthly" / o;
            // Landscape pages are 200 by 180 and portrait ones 150 by 180. B.vlf is written before
            // A.vlf, so the tests that expect A.vlf as the first design do not merely get the file
            // written first. A failed check here ends SetUp, and GoogleTest then skips the test
            // body.
            ASSERT_TRUE(writeLayered(type / "B.vlf", datePage(std::string(o) == "Land" ? 200 : 150, 180, 7)));
            ASSERT_TRUE(writeLayered(type / "A.vlf", datePage(std::string(o) == "Land" ? 200 : 150, 180, 5)));
            for (int y : {2004, 2005})
                ASSERT_TRUE(writeArt(type / "cal1" / "calyear" / (std::to_string(y) + ".vlf"), y - 1990));
            for (int m = 1; m <= 12; ++m) {
                // Eight bytes hold "12.vlf" and its terminator, seven in all.
                char name[8];
                std::snprintf(name, sizeof name, "%02d.vlf", m);
                ASSERT_TRUE(writeArt(type / "cal1" / "calmonth" / name, 40 + m));
            }
        }
        const fs::path garden = content / "12Month" / "Garden";
        for (int m = 1; m <= 12; ++m) {
            // Page templates are named 1.VLF to 12.VLF in capitals and without a leading zero,
            // month artwork 01.vlf to 12.vlf. The searches in sourcesOf are case-sensitive, so
            // "5.VLF;" finds the template and never the artwork 05.vlf.
            ASSERT_TRUE(writeLayered(garden / (std::to_string(m) + ".VLF"), datePage(200, 150, m)));
            char name[8];
            std::snprintf(name, sizeof name, "%02d.vlf", m);
            ASSERT_TRUE(writeArt(garden / "cal1" / "calmonth" / name, 40 + m));
            // Stone gets pages but neither date artwork nor a picture in Thumb. It can be applied
            // by name, yet it is not what FirstTwelveMonthDesign returns.
            ASSERT_TRUE(writeLayered(content / "12Month" / "Stone" / (std::to_string(m) + ".VLF"),
                                     datePage(200, 150, m)));
        }
        // 2010 is there for the final-year test. 2003 and 2009 have no year artwork, and building
        // a set for 2009 must still succeed.
        for (int y : {2004, 2005, 2010})
            ASSERT_TRUE(writeArt(garden / "cal1" / "calyear" / (std::to_string(y) + ".vlf"), y - 1990));
        fs::create_directories(content / "12Month" / "Thumb");
        // This picture is what makes Garden available as the first twelve-month design: once the
        // Thumb folder is removed, switching to the twelve-month type fails although the design's
        // pages are still there.
        project_fixture::writePicture(content / "12Month" / "Thumb" / "Garden.jpg", 30, 20, RGB(1, 2, 3));
    }
    void TearDown() override {
        // Dropped first, because the lambda points into this fixture, which is destroyed after
        // TearDown.
        SetSaveQuestion(nullptr);
        DeleteWorkFiles();
        SetCurrentProjectPath("");
        SetProjectModified(0);
        SetCalendarContentFolder(nullptr);
        SetYearBounds(DefaultYearBounds());
        SetProjectModuleNames(ProjectModuleNames{});
    }

    // Brings a workspace to a finished twelve-month set. Type, design and start date have to be in
    // place before BuildTwelveMonthSet, which works from them. The month counts from 1 here, while
    // ShowMonth counts pages from 0. A failed ASSERT leaves this helper but not the calling test.
    void twelveMonths(CalendarWorkspace& ws, int year, int month) {
        ASSERT_EQ(ws.Create(nullptr), 1);
        ws.SetType(kTwelveMonth);
        ASSERT_EQ(ws.SetDesign("Garden"), 1);
        TheCalendarDate() = {year, month};
        ASSERT_EQ(ws.BuildTwelveMonthSet(), 1);
    }

    fs::path dir, content;
    int questions = 0;
    // Tests that say nothing about the question let the change go through.
    int answer = 2;
};

TEST_F(Options, TheYearSpinWrapsAtTheBounds) {
    struct Case {
        int year, up, expected;
    };
    // Besides the wraps, 2010 up to 2003 and 2003 down to 2010, the last two cases start outside
    // the bounds: 1990 going up lands on the lower bound and 2030 going down on the upper one,
    // instead of moving by one year.
    for (const Case& c : {Case{2010, 1, 2003}, Case{2003, 0, 2010}, Case{2005, 1, 2006}, Case{2005, 0, 2004},
                          Case{2009, 1, 2010}, Case{2004, 0, 2003}, Case{1990, 1, 2003}, Case{2030, 0, 2010}})
        EXPECT_EQ(SpinYear(c.year, c.up), c.expected) << c.year << (c.up ? " up" : " down");
}

TEST_F(Options, FirstDesignsFollowTypeAndOrientation) {
    // The second argument is the orientation, 0 for the Land folder and 1 for Port. One-page types
    // give a full path, the twelve-month type just a folder name.
    EXPECT_EQ(FirstDesign(kChoiceMonthly, 0), winPath(content / "Monthly" / "Land" / "A.vlf"));
    EXPECT_EQ(FirstDesign(kChoiceMonthly, 1), winPath(content / "Monthly" / "Port" / "A.vlf"));
    EXPECT_EQ(FirstDesign(kChoiceYearly, 0), "") << "no yearly designs here";
    EXPECT_EQ(FirstTwelveMonthDesign(), "Garden");
}

// A one-page calendar takes a year or month only when its page has date layers.
TEST_F(Options, MonthlyYearAndMonthChangesNeedDateLayers) {
    CalendarWorkspace ws;
    ASSERT_EQ(ws.Create(nullptr), 1);
    ASSERT_EQ(ApplyDesign(ws, FirstDesign(kChoiceMonthly, 0).c_str()), 1);
    TheCalendarDate() = {2004, 3};
    // Cleared so that the mark found after ChangeYear can come from nothing but that call.
    SetProjectModified(0);

    // The second argument is 1 for a one-page calendar and 2 for a twelve-month one. The last is
    // the month as a list index from 0, so 2 stands for March and agrees with the date set above.
    YearChange c = ChangeYear(ws, 1, 2005, 2);
    EXPECT_EQ(c.changed, 1);
    EXPECT_EQ(TheCalendarDate().year, 2005);
    EXPECT_EQ(GetProjectModified(), 1);
    EXPECT_NE(sourcesOf(*ws.View()).find("2005.vlf;"), std::string::npos) << sourcesOf(*ws.View());

    EXPECT_EQ(ChangeYear(ws, 1, 2005, 2).changed, 0) << "the same year";

    // Index 6 is July: the stored month becomes 7 and the artwork 07.vlf.
    EXPECT_EQ(ChangeMonth(ws, 6), 1);
    EXPECT_EQ(TheCalendarDate().month, 7);
    EXPECT_NE(sourcesOf(*ws.View()).find("07.vlf;"), std::string::npos);
    EXPECT_EQ(ChangeMonth(ws, 6), 0) << "unchanged";
    EXPECT_EQ(questions, 0) << "one-page changes are undoable and ask nothing";

    // A design without date layers refuses both and keeps the date.
    HGLOBAL plain = makePage(200, 180);
    // The page has three layers like any small design, but none of them is named as a date layer,
    // which is the reason for the refusal.
    addLayer(plain, "My Photo", 40, 40, 5, 5);
    addLayer(plain, "Decoration", 200, 10);
    addLayer(plain, "background", 200, 180);
    ASSERT_TRUE(writeLayered(content / "Monthly" / "Land" / "C.vlf", plain));
    ASSERT_EQ(ApplyDesign(ws, winPath(content / "Monthly" / "Land" / "C.vlf").c_str()), 1);
    const CalendarDate before = TheCalendarDate();
    // The year and month asked for must differ from the current ones, or the result 0 would just
    // mean "unchanged". With July 2005 stored, the calls ask for 2004 and for index 1, February.
    EXPECT_EQ(ChangeYear(ws, 1, before.year == 2004 ? 2005 : 2004, 0).changed, 0);
    EXPECT_EQ(ChangeMonth(ws, before.month == 2 ? 3 : 1), 0);
    EXPECT_EQ(TheCalendarDate().year, before.year);
    EXPECT_EQ(TheCalendarDate().month, before.month);
}

TEST_F(Options, AModifiedTwelveMonthCalendarAsksBeforeItsYearChanges) {
    CalendarWorkspace ws;
    twelveMonths(ws, 2004, 1);
    // Page index 3 is shown, not the first, so the test can tell whether a change keeps the user's
    // place.
    ASSERT_EQ(ws.ShowMonth(3), 1);
    SetCurrentProjectPath("C:\\Year.prj");
    SetProjectModified(1);

    // After a cancel nothing may have moved: date, working files, shown month and modified mark
    // are checked one by one. This works only if the question comes before the first change.
    answer = 0;
    YearChange c = ChangeYear(ws, 2, 2005, 0);
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(c.changed, 0);
    EXPECT_EQ(TheCalendarDate().year, 2004);
    EXPECT_TRUE(workFileExists(0)) << "a cancel keeps the twelve months";
    EXPECT_EQ(ws.ShownMonth(), 3);
    EXPECT_EQ(GetProjectModified(), 1);
    // The start month asks the same question, so the count goes to 2 and January stays.
    EXPECT_EQ(ChangeStartMonth(ws, 4), 0);
    EXPECT_EQ(questions, 2);
    EXPECT_EQ(TheCalendarDate().month, 1);

    answer = 2;
    // With the answer 2 the year changes and the old working files go. File 0 is missing
    // afterwards, while file 3 exists because the month on show is built for 2005 at once.
    c = ChangeYear(ws, 2, 2005, 0);
    EXPECT_EQ(c.changed, 1);
    EXPECT_EQ(c.monthEnabled, 1);
    EXPECT_EQ(TheCalendarDate().year, 2005);
    EXPECT_FALSE(workFileExists(0)) << "the other months are built anew when shown";
    EXPECT_TRUE(workFileExists(3));
    EXPECT_NE(sourcesOf(*ws.View()).find("2005.vlf;"), std::string::npos);

    questions = 0;
    SetProjectModified(0);
    // Index 4 makes May the first month. The set now runs from May to April, so page index 3 would
    // be August; finding 5.VLF shows that the view went back to the first page.
    EXPECT_EQ(ChangeStartMonth(ws, 4), 1);
    EXPECT_EQ(questions, 0) << "an unmodified calendar is not asked about";
    EXPECT_EQ(TheCalendarDate().month, 5);
    EXPECT_NE(sourcesOf(*ws.View()).find("5.VLF;"), std::string::npos) << "page 1 is May";
}

TEST_F(Options, TheFinalYearStartsInJanuary) {
    CalendarWorkspace ws;
    twelveMonths(ws, 2009, 4);
    // 2010 is the upper bound, and a set starting in April would run into 2011. The index 3 passed
    // in is therefore replaced by 0, and monthEnabled 0 tells the panel to lock the month choice.
    YearChange c = ChangeYear(ws, 2, 2010, 3);
    EXPECT_EQ(c.changed, 1);
    EXPECT_EQ(c.monthEnabled, 0);
    EXPECT_EQ(c.monthIndex, 0);
    EXPECT_EQ(TheCalendarDate().month, 1);
    EXPECT_EQ(ws.ShownMonth(), 0);
    EXPECT_NE(sourcesOf(*ws.View()).find("1.VLF;"), std::string::npos) << sourcesOf(*ws.View());
    EXPECT_NE(sourcesOf(*ws.View()).find("2010.vlf;"), std::string::npos);

    // Leaving the final year releases the month choice again.
    c = ChangeYear(ws, 2, 2003, 0);
    EXPECT_EQ(c.monthEnabled, 1) << "other years choose their start month again";
}

TEST_F(Options, TheTwelveMonthDesignAlreadyShownKeepsMarkAndPath) {
    CalendarWorkspace ws;
    twelveMonths(ws, 2004, 1);
    SetCurrentProjectPath("C:\\Year.prj");
    SetProjectModified(1);
    // The name is compared without regard to case, so "garden" counts as the design already shown.
    // The call returns 0 before touching mark, path or working files.
    EXPECT_EQ(ApplyTwelveMonthDesign(ws, "garden"), 0);
    EXPECT_EQ(GetProjectModified(), 1);
    EXPECT_STREQ(GetCurrentProjectPath(), "C:\\Year.prj");
    EXPECT_TRUE(workFileExists(0));

    // A different design starts a new calendar: the old project path no longer belongs to it, so
    // path and mark are both cleared.
    EXPECT_EQ(ApplyTwelveMonthDesign(ws, "Stone"), 1);
    EXPECT_STREQ(ws.Design(), "Stone");
    EXPECT_EQ(GetProjectModified(), 0);
    EXPECT_STREQ(GetCurrentProjectPath(), "");
    // Stone has no date artwork, so its layers keep the template as their source and the folder
    // name shows up in the path.
    const LayerInfoNode* top = ws.View()->Layers()->Head();
    ASSERT_NE(top, nullptr);
    EXPECT_NE(std::string(top->sourcePath).find("\\Stone\\"), std::string::npos) << top->sourcePath;
    EXPECT_EQ(ApplyTwelveMonthDesign(ws, "..\\Garden"), 0) << "a design is one folder name";
}

TEST_F(Options, SwitchingTypesKeepsTheShownMonthAndNeedsADesign) {
    CalendarWorkspace ws;
    twelveMonths(ws, 2004, 1);
    ASSERT_EQ(ws.ShowMonth(2), 1);
    char work[MAX_PATH];
    WorkFilePath(work, 2);
    // The working file of the month on show is removed by hand, so that finding it again after the
    // switch proves that the switch wrote it.
    ASSERT_TRUE(DeleteFileA(work));
    SetCurrentProjectPath("C:\\Year.prj");

    EXPECT_EQ(SwitchCalendarType(ws, 1), 1);
    EXPECT_TRUE(workFileExists(2)) << "the month shown is written back first";
    EXPECT_EQ(ws.Type(), kMonthly);
    EXPECT_STREQ(GetCurrentProjectPath(), "");
    EXPECT_NE(sourcesOf(*ws.View()).find("A.vlf;"), std::string::npos) << sourcesOf(*ws.View());

    // Choosing the same type again is not a no-op: it loads the first design of the orientation
    // now set in the options.
    calendar::Options().orientation = 1;
    EXPECT_EQ(SwitchCalendarType(ws, 1), 1);
    EXPECT_EQ(ws.Landscape(), 0) << "the portrait design";

    EXPECT_EQ(SwitchCalendarType(ws, 2), 1);
    EXPECT_EQ(ws.Type(), kTwelveMonth);
    EXPECT_STREQ(ws.Design(), "Garden");

    // Without a twelve-month design only the working files go.
    fs::remove_all(content / "12Month" / "Thumb");
    // The type is set back by hand first, so the failed switch has to leave it at monthly instead
    // of already being twelve-month.
    ws.SetType(kMonthly);
    EXPECT_EQ(SwitchCalendarType(ws, 2), 0);
    EXPECT_EQ(ws.Type(), kMonthly);
}

// The radios: yearly and monthly once, twelve-month every time, and a
// cancelled question keeps the radio of the calendar shown.
TEST_F(Options, TypeRadiosAskSendAndKeep) {
    CalendarWorkspace ws;
    ASSERT_EQ(ws.Create(nullptr), 1);
    std::vector<int> commands, blanks, rechecks;
    TypeRadioActions actions;
    actions.blank = [&](int onePage) { blanks.push_back(onePage); };
    // 7 is an arbitrary marker. It tells a result passed on from the command apart from the 1
    // returned when nothing is sent.
    actions.command = [&](int command) {
        commands.push_back(command);
        return 7;
    };
    actions.recheck = [&](int kept) { rechecks.push_back(kept); };

    // The options were reset in SetUp and their default choice is monthly, so this click changes
    // nothing and calls no action.
    EXPECT_EQ(ChooseCalendarChoice(&ws, kChoiceMonthly, actions), 1) << "monthly is chosen already";
    EXPECT_TRUE(commands.empty());
    EXPECT_EQ(ChooseCalendarChoice(&ws, kChoiceYearly, actions), 7);
    EXPECT_EQ(calendar::Options().choice, kChoiceYearly);
    EXPECT_EQ(ChooseCalendarChoice(&ws, kChoiceTwelveMonth, actions), 7);
    EXPECT_EQ(ChooseCalendarChoice(&ws, kChoiceTwelveMonth, actions), 7) << "again: still sent";
    // 200 goes with yearly and 202 with twelve-month. The second click on twelve-month sends
    // again, unlike the repeated monthly click above. The blank action gets 1 for a one-page type
    // and 0 for twelve months.
    EXPECT_EQ(commands, (std::vector<int>{200, 202, 202}));
    EXPECT_EQ(blanks, (std::vector<int>{1, 0, 0}));
    EXPECT_EQ(questions, 0);

    SetCurrentProjectPath("C:\\Year.prj");
    SetProjectModified(1);
    // On a cancel the recheck action gets the choice that stays, since the clicked radio no longer
    // matches the calendar. No command goes out, so their number remains 3.
    answer = 0;
    EXPECT_EQ(ChooseCalendarChoice(&ws, kChoiceMonthly, actions), 1);
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(rechecks, std::vector<int>{kChoiceTwelveMonth});
    EXPECT_EQ(calendar::Options().choice, kChoiceTwelveMonth);
    EXPECT_EQ(commands.size(), 3u);
    EXPECT_EQ(GetProjectModified(), 1);
    EXPECT_STREQ(GetCurrentProjectPath(), "C:\\Year.prj");

    // Now the choice goes through with command 201, and the old calendar's mark and path are
    // dropped.
    answer = 2;
    EXPECT_EQ(ChooseCalendarChoice(&ws, kChoiceMonthly, actions), 7);
    EXPECT_EQ(commands.back(), 201);
    EXPECT_EQ(GetProjectModified(), 0);
    EXPECT_STREQ(GetCurrentProjectPath(), "");
}

TEST(OptionCaptions, WidthsAndWidenedImages) {
    const POINT offset{50, 0};
    // With an offset the width depends on the caption's name: the same 40 and 50 give 60 for one
    // and 95 for the other. Without an offset the width comes back unchanged.
    EXPECT_EQ(OptionCaptionWidth("Shadow", 40, &offset), 60);
    EXPECT_EQ(OptionCaptionWidth("Orientation_Land", 40, &offset), 95);
    EXPECT_EQ(OptionCaptionWidth("Orientation_Land", 40, nullptr), 40);

    HGLOBAL narrow = OrloDibNew(20, 6, 24, 72, RGB(10, 20, 30));
    ASSERT_NE(narrow, nullptr);
    // Null means there is nothing to widen, not an error. Otherwise the result is a new handle and
    // the source stays valid, so both are freed at the end.
    EXPECT_EQ(WidenStateImage(narrow, 20), nullptr) << "wide enough already";
    HGLOBAL wide = WidenStateImage(narrow, 50);
    ASSERT_NE(wide, nullptr);
    int w = 0, h = 0;
    OrloDibGetSize(wide, &w, &h);
    EXPECT_EQ(w, 50);
    EXPECT_EQ(h, 6);
    // The handle holds a packed DIB. At 24 bits there is no colour table, so the pixels follow the
    // header directly.
    const auto* bits = static_cast<const uint8_t*>(GlobalLock(wide)) + sizeof(BITMAPINFOHEADER);
    // DIB rows are padded to four bytes: 50 pixels take 150 bytes, rounded up to 152.
    const int rowBytes = (50 * 3 + 3) & ~3;
    // Rows 0 and 5 are the two ends of the six rows; a wrong row length would show up in row 5.
    for (int y : {0, 5}) {
        const uint8_t* row = bits + y * rowBytes;
        // Pixels are stored blue, green, red, so offset 2 is red. Column 19 is the last of the old
        // picture and column 20 the first of the new part.
        EXPECT_EQ(row[19 * 3 + 2], 10) << "the old picture on the left, row " << y;
        EXPECT_EQ(row[19 * 3 + 1], 20);
        EXPECT_EQ(row[20 * 3 + 0], 0xF2) << "the new part in the panel colour";
        EXPECT_EQ(row[49 * 3 + 2], 0xF0);
    }
    GlobalUnlock(wide);
    GlobalFree(wide);
    GlobalFree(narrow);
    EXPECT_EQ(WidenStateImage(nullptr, 50), nullptr);
}

// Gives the part behind the last backslash, or the whole text if there is none.
std::string fileNameOf(const char* path) {
    const char* slash = std::strrchr(path, '\\');
    return slash ? slash + 1 : path;
}

TEST(CalendarPreviewPlaces, KeysAndFoldersFollowTheContentName) {
    struct Case {
        const char* name;
        int orientation, w, h;
        const char* key;
        const char* folder;
        bool background;
    };
    // The cases pin down four rules: names match without regard to case, the Thumb folder ignores
    // the orientation, a background's key carries its size, and an unknown name still gets a
    // folder but an empty key.
    for (const Case& c : {Case{"Monthly", 1, 0, 0, "Monthly_Port.fls", "Monthly\\Port", false},
                          Case{"yearly", 0, 0, 0, "Yearly_Land.fls", "Yearly\\Land", false},
                          Case{"12Month\\Thumb", 0, 0, 0, "12month.fls", "12Month\\Thumb", false},
                          Case{"background\\1200-900", 0, 1200, 900, "1200-900-bk.fls", "background\\1200-900\\Land",
                               true},
                          Case{"Other", 1, 0, 0, "", "Other\\Port", false}}) {
        SCOPED_TRACE(c.name);
        const PreviewPlace place = CalendarPreviewPlace(c.name, c.orientation, c.w, c.h);
        EXPECT_EQ(place.key, c.key);
        EXPECT_EQ(place.folder, c.folder);
        EXPECT_EQ(place.background, c.background);
    }
}

TEST_F(Options, TheDesignPreviewShowsTheRememberedDesignAndFallsBack) {
    // Must come before TemplateAlbumOf, which picks the portrait album from this option.
    calendar::Options().orientation = 1;
    const TemplateAlbum album = TemplateAlbumOf(kMonthly, 0);
    ASSERT_EQ(album.file, "Monthly_Port.fls");
    // An album left from an earlier run could list other designs; the fresh one has to hold
    // exactly A.vlf and B.vlf.
    DeleteFileA(album.path.c_str());
    ASSERT_EQ(BuildTemplateAlbum(album.path.c_str(), album.folder.c_str(), 0), 2);
    char ini[MAX_PATH];
    GetModuleIniPath(ini);
    WritePrivateProfileStringA("FILEPATH", "Monthly_Port.fls", album.path.c_str(), ini);
    // Positions count from 0, so 1 is B.vlf. The fallback would give A.vlf, which keeps the two
    // outcomes apart.
    WritePrivateProfileStringA("ALBUMPOS", "Monthly_Port.fls", "1", ini);

    // The preview needs a real parent window; a bare class with the default procedure is enough.
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "CalendarPreviewHost";
    RegisterClassA(&wc);
    HWND parent = CreateWindowExA(0, wc.lpszClassName, "", WS_OVERLAPPEDWINDOW, 0, 0, 300, 300, nullptr, nullptr,
                                  nullptr, nullptr);
    ASSERT_NE(parent, nullptr);
    {
        // Declared before the preview so that it is destroyed after it, as the preview is given a
        // pointer to it. The inner block ends both before the parent window goes.
        CalendarPreviewSource source;
        folivra::PreviewWnd preview;
        ASSERT_EQ(preview.CreateForContent(parent, RECT{0, 0, 140, 100}, &source, "Monthly"), 1);
        EXPECT_EQ(fileNameOf(preview.ItemPath()), "B.vlf") << "the design the grid remembered";
        EXPECT_NE(preview.Picture(), nullptr);
        EXPECT_TRUE(preview.IsClickable());

        // Landscape reads the landscape keys: no album there, the folder's first design.
        calendar::Options().orientation = 0;
        EXPECT_EQ(preview.LoadContent("Monthly"), 1);
        EXPECT_EQ(std::string(preview.ItemPath()), winPath(content / "Monthly" / "Land" / "A.vlf"));
        // A folder without designs leaves no picture and no item.
        EXPECT_EQ(preview.LoadContent("Yearly"), 1);
        // The load still reports 1: an empty folder is a valid content that clears the old
        // picture.
        EXPECT_STREQ(preview.ItemPath(), "");
        EXPECT_EQ(preview.Picture(), nullptr);

        // A position past the album's end, then an item whose file is gone:
        // the folder's first design, and the album starts over.
        calendar::Options().orientation = 1;
        // The album holds two designs, so 5 lies past its end.
        WritePrivateProfileStringA("ALBUMPOS", "Monthly_Port.fls", "5", ini);
        preview.LoadContent("Monthly");
        EXPECT_EQ(fileNameOf(preview.ItemPath()), "A.vlf");
        // The position is valid again and points at B.vlf, so after the removal below the missing
        // file is the sole reason to fall back.
        WritePrivateProfileStringA("ALBUMPOS", "Monthly_Port.fls", "1", ini);
        fs::remove(content / "Monthly" / "Port" / "B.vlf");
        preview.LoadContent("Monthly");
        EXPECT_EQ(fileNameOf(preview.ItemPath()), "A.vlf");
        // The default of -1 keeps a missing entry from passing as the expected 0.
        EXPECT_EQ(GetPrivateProfileIntA("ALBUMPOS", "Monthly_Port.fls", -1, ini), 0);

        // Backgrounds need the page's size: without a page nothing new is shown.
        EXPECT_EQ(preview.LoadContent("background\\200-150"), 0);
        // The refused load leaves the former item in place instead of clearing it.
        EXPECT_EQ(fileNameOf(preview.ItemPath()), "A.vlf");
    }
    DestroyWindow(parent);
    calendar::Options().orientation = 0;
}

}  // namespace
