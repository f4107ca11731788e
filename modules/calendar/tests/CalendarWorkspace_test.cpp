// The calendar workspace without a window: a twelve-month calendar built,
// switched, saved with a month's working file gone, reopened, and handed to
// the print and share modules; one-page calendars opened over it.
#include "CalendarWorkspace.h"

#include "CalendarFullView.h"
#include "CalendarIds.h"
#include "PageFixture.h"
#include "ProjectFixture.h"
#include "calendar/CalendarAlbums.h"
#include "calendar/CalendarDates.h"
#include "calendar/CalendarDocument.h"
#include "calendar/CalendarOptionSync.h"
#include "calendar/CalendarPage.h"
#include "calendar/CalendarPhotos.h"
#include "project_engine/LayerInfoList.h"
#include "project_engine/PageModel.h"
#include "project_engine/ProjectDialogs.h"
#include "project_engine/ProjectEditWnd.h"
#include "project_engine/ProjectFile.h"
#include "project_engine/ProjectModuleState.h"
#include "project_engine/ProjectScreen.h"
#include "support/ModuleShell.h"
#include "win32/headless_input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace calendar;
using page_fixture::addLayer;
using page_fixture::Locked;
using page_fixture::makePage;
using project_fixture::freshFolder;
using project_fixture::winPath;

// Runs CalendarWorkspace on templates and artwork that the fixture writes into a fresh content
// folder. The artwork's widths encode month and year, so a test can tell from a page's layer
// widths or source file names which month it holds. The usual path is Create, type, design, date,
// build; after that a test shows months, saves, reopens or exports, and inspects the working
// files. The calendar date, project path, modified flag, year bounds and working files are shared
// beyond a single workspace, so the fixture and the tests set them before relying on them.
bool writeLayered(const fs::path& path, HGLOBAL page) {
    fs::create_directories(path.parent_path());
    const bool ok = OrloSaveFileAsImage(page, winPath(path).c_str(), ORLO_FMT_BY_EXTENSION, nullptr) != 0;
    // The page is freed whether or not the save worked, so a caller hands it over and must not use
    // it afterwards.
    OrloImageDelete(page);
    return ok;
}

// The artwork is one layer filling a page of w by 10 pixels; the width is what later identifies
// it.
bool writeArt(const fs::path& path, int w, COLORREF colour) {
    HGLOBAL page = makePage(w, 10);
    addLayer(page, "art", w, 10, 0, 0, colour);
    return writeLayered(path, page);
}

// Returns a pointer into the given path, just behind the last backslash: "C:\a\b.vlf" gives
// "b.vlf". Without a backslash the whole string comes back, and forward slashes do not count as
// separators.
const char* fileNamePartOf(const char* path) {
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\')
            name = p + 1;
    return name;
}

// The file names the page's layers came from.
std::string sourcesOf(const ProjectEditWnd& view) {
    // A view without a layer list gives an empty string. The semicolon closes each name, so a
    // search for "2004.vlf;" has to match up to the name's end.
    std::string out;
    for (LayerInfoNode* n = view.Layers() ? view.Layers()->Head() : nullptr; n; n = n->next)
        out += std::string(fileNamePartOf(n->sourcePath)) + ";";
    return out;
}

// Gives each test one twelve-month design, Garden, and one monthly template, Port's 1.vlf.
// Building a workspace is left to the test, since several need more than one.
struct Workspace : ::testing::Test {
    void SetUp() override {
        ProjectModuleNames names;
        names.setFile = "Calendar.set";
        names.resLibrary = "CalendarRes.dll";
        names.workFolder = "Calendar";
        SetProjectModuleNames(names);
        dir = freshFolder("calendar_workspace");
        content = dir / "Contents" / "Calendar";
        SetCalendarContentFolder((winPath(content) + "\\").c_str());
        // Fixed bounds keep the tests independent of the defaults; the date panel test needs 2010
        // to be the last year.
        SetYearBounds({2003, 2010});
        // Several tests take a missing working file as proof, so leftovers of an earlier run have
        // to go first.
        DeleteWorkFiles();
        // A design whose month m template has a Month layer m pixels wide
        // over the background, and the artwork of 2004 and 2005.
        for (int m = 1; m <= 12; ++m) {
            HGLOBAL page = makePage(200, 150);
            addLayer(page, "My Photo", 80, 80, 10, 10, 0x808080);
            addLayer(page, "Month//0//1", m, 10, 100, 10);
            addLayer(page, "Year//0//1", 30, 10, 100, 30);
            addLayer(page, "background", 200, 150, 0, 0, 0xEEEEEE);
            ASSERT_TRUE(writeLayered(content / "12Month" / "Garden" / (std::to_string(m) + ".VLF"), page));
            char name[8];
            // Templates are named without padding, artwork with it: March is "3.VLF" and "03.vlf".
            std::snprintf(name, sizeof name, "%02d.vlf", m);
            // Month artwork is 40 + m pixels wide, 41 for January to 52 for December, while the
            // template's own Month layer is 1 to 12 wide. A width of 45 therefore shows that May's
            // artwork replaced the template's layer.
            ASSERT_TRUE(writeArt(content / "12Month" / "Garden" / "cal1" / "calmonth" / name, 40 + m, RGB(m, 1, 1)));
        }
        // The year artwork is 14 pixels wide for 2004 and 15 for 2005, unlike the template's Year
        // layer of 30.
        for (int y : {2004, 2005})
            ASSERT_TRUE(writeArt(content / "12Month" / "Garden" / "cal1" / "calyear" / (std::to_string(y) + ".vlf"),
                                 y - 1990, RGB(0, 0, y - 2000)));
        // Portrait, 150 by 200, where the twelve-month pages are 200 by 150, so the size alone
        // tells the two kinds apart.
        HGLOBAL monthly = makePage(150, 200);
        addLayer(monthly, "My Photo", 80, 80, 10, 10, 0x808080);
        addLayer(monthly, "Year//0//1", 30, 10, 100, 30);
        addLayer(monthly, "Month//0//1", 30, 10, 100, 50);
        addLayer(monthly, "background", 150, 200, 0, 0, 0xEEEEEE);
        ASSERT_TRUE(writeLayered(content / "Monthly" / "Port" / "1.vlf", monthly));
    }
    // SetUp does not touch the project path or the modified flag, so a value left here would reach
    // the next test.
    void TearDown() override {
        DeleteWorkFiles();
        SetCurrentProjectPath("");
        SetProjectModified(0);
        SetCalendarContentFolder(nullptr);
        SetYearBounds(DefaultYearBounds());
        SetProjectModuleNames(ProjectModuleNames{});
    }

    // A twelve-month calendar of the design from November 2004.
    void buildFromNovember(CalendarWorkspace& ws) {
        // A failed assertion in this helper leaves the helper only; the calling test goes on with
        // whatever was built.
        ASSERT_EQ(ws.Create(nullptr), 1);
        ws.SetType(kTwelveMonth);
        ASSERT_EQ(ws.SetDesign("Garden"), 1);
        // The date has to be set before the build, which takes its first month from it. Starting
        // in November 2004, the twelve pages end with October 2005.
        TheCalendarDate() = {2004, 11};
        ASSERT_EQ(ws.BuildTwelveMonthSet(), 1);
    }
    // The width of the Month layer of page n of a project: its template's month.
    static int monthWidthOf(const char* path, int n) {
        // Pages are counted from 1 here, unlike the months of the workspace, which count from 0.
        LayerInfoList list;
        HGLOBAL page = LoadProjectPage(path, &list, n);
        // The result is -1 both for a page that does not load and for one without a Month layer,
        // so a caller comparing widths fails in either case.
        if (!page)
            return -1;
        int w = -1;
        {
            // The inner block ends the lock before the page is deleted below.
            Locked p(page);
            // Only the first field of the layer name counts, so "Month//0//1" is a Month layer.
            // With several of them the last one's width is returned.
            for (int i = 0; i < p->layerCount; ++i)
                if (SplitLayerName(p->layers[i].name)[0] == "Month")
                    w = page_fixture::dibSizeOf(p->layers[i].image).cx;
        }
        OrloImageDelete(page);
        return w;
    }

    fs::path dir, content;
};

// The index a counts pages from the start month and is not a month number: page 0 is November,
// page 2 January.
TEST_F(Workspace, ATwelveMonthCalendarFromNovemberUsesTheMonthsTemplatesAndDates) {
    CalendarWorkspace ws;
    buildFromNovember(ws);
    const std::vector<int> months{11, 12, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    for (int a = 0; a < kMonthPages; ++a) {
        ASSERT_EQ(ws.ShowMonth(a), 1) << a;
        EXPECT_EQ(ws.ShownMonth(), a);
        const std::string sources = sourcesOf(*ws.View());
        char month[16];
        std::snprintf(month, sizeof month, "%02d.vlf;", months[a]);
        // The template is searched with ".VLF" and the artwork with ".vlf"; the case keeps the two
        // apart when the numbers look alike, as in "12.VLF;" and "12.vlf;".
        EXPECT_NE(sources.find(std::to_string(months[a]) + ".VLF;"), std::string::npos) << sources;
        EXPECT_NE(sources.find(month), std::string::npos) << sources;
        // November and December, pages 0 and 1, belong to 2004; from January on the year is 2005.
        EXPECT_NE(sources.find(a < 2 ? "2004.vlf;" : "2005.vlf;"), std::string::npos) << sources;
    }
}

// A working file can be missing in two ways, deleted (page 0) or not yet made (page 9). Saving has
// to produce both pages regardless, or the project would hold fewer than twelve and not reopen as
// a twelve-month calendar.
TEST_F(Workspace, ASavedTwelveMonthCalendarWithAMissingMonthReopensAsTwelveMonths) {
    const std::string path = winPath(dir / "Year.prj");
    {
        CalendarWorkspace ws;
        buildFromNovember(ws);
        // Moving to page 3 takes page 0 out of the editor, so the save cannot fetch it from there
        // once its file is deleted.
        ASSERT_EQ(ws.ShowMonth(3), 1);
        char work[MAX_PATH];
        WorkFilePath(work, 0);
        ASSERT_TRUE(DeleteFileA(work));
        WorkFilePath(work, 9);
        ASSERT_EQ(GetFileAttributesA(work), INVALID_FILE_ATTRIBUTES) << "month 9 was never shown";
        ASSERT_EQ(ws.SaveTo(path.c_str()), 1);
    }
    ASSERT_EQ(GetProjectPageCount(path.c_str()), kMonthPages);
    // Page 1 is November with 51 pixels, page 3 January with 41 and page 12 October with 50. Page
    // 1 is the one whose working file was deleted.
    EXPECT_EQ(monthWidthOf(path.c_str(), 1), 40 + 11);
    EXPECT_EQ(monthWidthOf(path.c_str(), 3), 40 + 1);
    EXPECT_EQ(monthWidthOf(path.c_str(), 12), 40 + 10);

    // With the old working files gone, those checked at the end can only come from reopening the
    // project.
    DeleteWorkFiles();
    CalendarWorkspace reopened;
    ASSERT_EQ(reopened.Create(nullptr), 1);
    ASSERT_EQ(reopened.OpenCalendarProject(path.c_str()), 1);
    EXPECT_EQ(reopened.Type(), kTwelveMonth);
    EXPECT_STREQ(reopened.Design(), "Garden");
    EXPECT_EQ(TheCalendarDate().year, 2004);
    EXPECT_EQ(TheCalendarDate().month, 11);
    EXPECT_STREQ(GetCurrentProjectPath(), path.c_str());
    for (int a = 0; a < kMonthPages; ++a) {
        char work[MAX_PATH];
        WorkFilePath(work, a);
        // Each working file is a project of one page, hence page 1. MonthOfPage counts on from the
        // start month: 11 and page 0 give 11, 11 and page 2 give 1.
        EXPECT_EQ(monthWidthOf(work, 1), 40 + MonthOfPage(11, a)) << a;
    }
}

TEST_F(Workspace, AnOpenThatLoadsNothingChangesNothing) {
    CalendarWorkspace ws;
    buildFromNovember(ws);
    // A recognisable path and a set flag, so that a failed open which clears or replaces either
    // one shows up.
    SetCurrentProjectPath("C:\\kept.prj");
    SetProjectModified(1);
    // A project of three pages is no calendar; a missing file neither.
    HGLOBAL page = makePage(50, 50);
    addLayer(page, "background", 50, 50);
    // One entry, matching the page's single layer; the same page and list serve for the three
    // written pages.
    LayerInfoList list;
    list.Append("", 0, false);
    const std::string three = winPath(dir / "Three.prj");
    {
        ProjectFileWriter w(three.c_str(), 12, true, false);
        for (int n = 1; n <= 3; ++n)
            ASSERT_EQ(w.WritePage(page, &list, n, n == 1, 0, ""), 1);
        // The file has to be closed before the workspace tries to open it.
        ASSERT_EQ(w.Close(), 1);
    }
    OrloImageDelete(page);
    EXPECT_EQ(ws.OpenCalendarProject(three.c_str()), 0);
    EXPECT_EQ(ws.OpenCalendarProject(winPath(dir / "none.prj").c_str()), 0);
    EXPECT_STREQ(GetCurrentProjectPath(), "C:\\kept.prj");
    EXPECT_EQ(GetProjectModified(), 1);
    EXPECT_EQ(ws.Type(), kTwelveMonth);
    char work[MAX_PATH];
    WorkFilePath(work, 0);
    EXPECT_NE(GetFileAttributesA(work), INVALID_FILE_ATTRIBUTES) << "the working files stay";
}

TEST_F(Workspace, AOnePageProjectOpenedOverTwelveMonthsIsMonthly) {
    // A monthly page: a "Month" layer makes it monthly though it has a "Year".
    const std::string path = winPath(dir / "March.prj");
    {
        // The inner block ends this workspace before the next one builds its twelve months into
        // the same working files.
        CalendarWorkspace one;
        ASSERT_EQ(one.Create(nullptr), 1);
        one.SetType(kMonthly);
        one.SetTemplate(winPath(content / "Monthly" / "Port" / "1.vlf").c_str());
        ASSERT_EQ(one.NewCalendar(), 1);
        ASSERT_EQ(one.SaveTo(path.c_str()), 1);
    }
    CalendarWorkspace ws;
    buildFromNovember(ws);
    ASSERT_EQ(ws.OpenCalendarProject(path.c_str()), 1);
    EXPECT_EQ(ws.Type(), kMonthly);
    // The page is 150 wide and 200 high, so it opens as portrait.
    EXPECT_EQ(ws.Landscape(), 0);
    char work[MAX_PATH];
    WorkFilePath(work, 0);
    EXPECT_EQ(GetFileAttributesA(work), INVALID_FILE_ATTRIBUTES) << "the twelve months' working files are gone";
}

TEST_F(Workspace, PagesForPrintAndShare) {
    char folder[MAX_PATH];
    ProjectScreen::OutputFolder(folder);
    // Lists the output folder through the host's file system: backslashes become slashes and the
    // first two characters, the drive, are cut, so "C:\a\b" is read as "/a/b".
    auto jpegs = [&] {
        std::vector<std::string> names;
        std::string host = folder;
        for (char& c : host)
            if (c == '\\')
                c = '/';
        for (auto& e : fs::directory_iterator(host.substr(2)))
            names.push_back(e.path().filename().string());
        // Directory order is unspecified, so the names are sorted before they are compared.
        std::sort(names.begin(), names.end());
        return names;
    };
    CalendarWorkspace one;
    ASSERT_EQ(one.Create(nullptr), 1);
    one.SetTemplate(winPath(content / "Monthly" / "Port" / "1.vlf").c_str());
    ASSERT_EQ(one.NewCalendar(), 1);
    ASSERT_EQ(one.ExportPagesForOutput(), 1);
    EXPECT_EQ(one.LastOutputValue(), 0x10001);
    EXPECT_EQ(jpegs(), (std::vector<std::string>{"Project0.jpg"}));

    CalendarWorkspace ws;
    buildFromNovember(ws);
    ASSERT_EQ(ws.ExportPagesForOutput(), 1);
    // The low part follows the number of pages: 1 for the single page above, 0x0C, which is
    // twelve, here.
    EXPECT_EQ(ws.LastOutputValue(), 0x1000C);
    const std::vector<std::string> names = jpegs();
    ASSERT_EQ(names.size(), 12u);
    EXPECT_EQ(names.front(), "Project0.jpg");
    // The names sort as text: Project10 and Project11 come right after Project1, which leaves
    // Project9 last although 11 is the highest number.
    EXPECT_EQ(names.back(), "Project9.jpg");
}

// The list starts with the photo of the month on screen and then takes the others, so the same two
// photos change places when another month is shown.
TEST_F(Workspace, ThePhotoListHoldsTheUsersPhotosTheShownMonthsFirst) {
    CalendarWorkspace ws;
    buildFromNovember(ws);
    char path[MAX_PATH] = "";
    EXPECT_TRUE(ws.ListProjectPhotos().empty()) << "template samples are no photos";
    EXPECT_EQ(GetSlotPhotoFile(*ws.View(), path), 0);
    const std::string first = winPath(dir / "first.bmp"), fourth = winPath(dir / "fourth.bmp");
    project_fixture::writePicture(dir / "first.bmp", 40, 30, 0x3366CC);
    project_fixture::writePicture(dir / "fourth.bmp", 30, 40, 0xCC6633);
    // A dropped file lands in the photo slot of the month shown, which is why the second photo is
    // dropped after moving to month 3.
    ASSERT_EQ(ws.AddDroppedFiles({first}), 1);
    EXPECT_EQ(GetCalendarPhotoFile(*ws.View(), path), 1);
    EXPECT_EQ(path, first);
    ASSERT_EQ(ws.ShowMonth(3), 1);
    EXPECT_EQ(GetCalendarPhotoFile(*ws.View(), path), 0) << "month 3 shows the sample";
    ASSERT_EQ(ws.AddDroppedFiles({fourth}), 1);
    EXPECT_EQ(ws.ListProjectPhotos(), (std::vector<std::string>{fourth, first}));
    ASSERT_EQ(ws.ShowMonth(0), 1);
    EXPECT_EQ(ws.ListProjectPhotos(), (std::vector<std::string>{first, fourth}));
    EXPECT_EQ(GetSlotPhotoFile(*ws.View(), path), 1);
    EXPECT_EQ(path, first);
    // The slot is no longer current: the photo is still the slot's, but not the current layer's.
    ws.View()->SetCurrentLayer(FindCalendarPhotoSlot(ws.View()->Page()) + 1);
    EXPECT_EQ(GetCalendarPhotoFile(*ws.View(), path), 0);
    char work[MAX_PATH];
    WorkFilePath(work, 0);
    // Cuts the working file's path after its last backslash, which gives the folder the temporary
    // project would be in.
    const std::string temp = std::string(work).substr(0, std::string(work).rfind('\\') + 1) + "temp_project.prj";
    EXPECT_EQ(GetFileAttributesA(temp.c_str()), INVALID_FILE_ATTRIBUTES) << "the temporary project is gone";
}

// The second field counts when it names an existing file: the same path with an "x" appended gives
// an empty result.
TEST(CalendarOwnedPhotos, FieldTwoNamesAFileOrAHandedPhoto) {
    const fs::path dir = freshFolder("calendar_owned");
    project_fixture::writePicture(dir / "kept.bmp", 4, 4, 0x102030);
    const std::string kept = winPath(dir / "kept.bmp");
    char out[MAX_PATH];
    struct Case {
        std::string name, path;
    };
    // Without a handed list (no project manager here) digits name nothing.
    for (const Case& c : {Case{"My Photo//" + kept, kept}, Case{"My Photo//" + kept + "x", ""},
                          Case{"My Photo//3", ""}, Case{"My Photo//", ""}, Case{"My Photo", ""}}) {
        SCOPED_TRACE(c.name);
        // The buffer starts with other text, so an empty result proves that the call cleared it
        // and did not merely leave it alone.
        std::strcpy(out, "stale");
        CalendarOwnedPhoto(c.name.c_str(), out);
        EXPECT_EQ(std::string(out), c.path);
    }
}

TEST_F(Workspace, TheDatePanelsFollowThePage) {
    CalendarWorkspace ws;
    ASSERT_EQ(ws.Create(nullptr), 1);
    const ArtPlace place = ws.Place();
    // Without a page only twelve months have something to show, and only a date not read back.
    TheCalendarDate() = {2006, 7};
    EXPECT_EQ(DateForOptions(*ws.View(), kChoiceMonthly, 0, place).result, 0);
    EXPECT_EQ(DateForOptions(*ws.View(), kChoiceTwelveMonth, 1, place).result, 0);
    OptionDate kept = DateForOptions(*ws.View(), kChoiceTwelveMonth, 0, place);
    EXPECT_EQ(kept.result, 1);
    EXPECT_EQ(kept.date.year, 2006);
    EXPECT_EQ(kept.date.month, 7);
    // The last year of the bounds has January only.
    TheCalendarDate() = {2010, 7};
    kept = DateForOptions(*ws.View(), kChoiceTwelveMonth, 0, place);
    EXPECT_EQ(kept.date.month, 1);
    EXPECT_EQ(kept.monthEnabled, 0);
    // The correction reaches the shared date too and not just the returned copy: July 2010 has
    // become January 2010.
    EXPECT_EQ(TheCalendarDate().month, 1);

    buildFromNovember(ws);
    const OptionDate back = DateForOptions(*ws.View(), kChoiceTwelveMonth, 1, place);
    EXPECT_EQ(back.result, 1);
    EXPECT_EQ(back.date.year, 2004);
    EXPECT_EQ(back.date.month, 11);
    EXPECT_EQ(back.monthEnabled, 1);
    // A page without a kind chosen shows nothing but answers 1.
    EXPECT_EQ(DateForOptions(*ws.View(), -1, 1, place).shown, 0);
    EXPECT_EQ(DateForOptions(*ws.View(), -1, 1, place).result, 1);
    EXPECT_EQ(SyncDateOptions(*ws.View(), 1, place), 1) << "no option screens: nothing to set";
}

// Holds the kind passed to the callback, whose lambdas capture nothing. It is set to 0 before each
// recording, so an earlier notice cannot pass for a new one.
int g_notifiedKind = 0;

TEST_F(Workspace, AnOpenedTemplatesAlbumPositionIsRecorded) {
    // A second template next to 1.vlf, so that the expected position is 1 and differs from a
    // default of 0.
    project_fixture::writePicture(content / "Monthly" / "Port" / "2.vlf", 30, 40, 0x405060);
    fs::create_directories(content / "12Month" / "Thumb");
    project_fixture::writePicture(content / "12Month" / "Thumb" / "Fern.jpg", 40, 30, 0x406050);
    // Positions count from 0: Fern is 0 and Garden 1. The twelve-month case passes a month's
    // template, 3.VLF, and has to arrive at the entry of its design, Garden.
    project_fixture::writePicture(content / "12Month" / "Thumb" / "Garden.jpg", 40, 30, 0x604050);
    char ini[MAX_PATH];
    GetModuleIniPath(ini);
    // A default of -1 tells a missing key from position 0.
    const auto albumPos = [&](const char* key) { return int(GetPrivateProfileIntA("ALBUMPOS", key, -1, ini)); };
    struct Case {
        int type, landscape;
        std::string templatePath;
        const char* album;
        int index;
    };
    for (const Case& c : {Case{kMonthly, 0, winPath(content / "Monthly" / "Port" / "2.vlf"), "Monthly_Port.fls", 1},
                          Case{kTwelveMonth, 1, winPath(content / "12Month" / "Garden" / "3.VLF"), "12month.fls", 1}}) {
        SCOPED_TRACE(c.album);
        const TemplateAlbum album = TemplateAlbumOf(c.type, c.landscape);
        EXPECT_EQ(album.file, c.album);
        // Without an album file the recording has to build one first, which the remembered path
        // below confirms.
        DeleteFileA(album.path.c_str());
        g_notifiedKind = 0;
        ASSERT_EQ(RecordTemplateAlbumPosition(c.type, c.landscape, c.templatePath.c_str(),
                                              [](int kind) { g_notifiedKind = kind; }),
                  1);
        EXPECT_EQ(albumPos(c.album), c.index);
        EXPECT_EQ(g_notifiedKind, c.type);
        char kept[MAX_PATH] = "";
        GetPrivateProfileStringA("FILEPATH", c.album, "", kept, MAX_PATH, ini);
        EXPECT_EQ(std::string(kept), album.path) << "the album made is remembered";
    }
    // Building again extends the album; a folder without templates adds nothing.
    const TemplateAlbum monthly = TemplateAlbumOf(kMonthly, 0);
    // The result is the number of templates added, here 1.vlf and 2.vlf.
    EXPECT_EQ(BuildTemplateAlbum(monthly.path.c_str(), monthly.folder.c_str(), 0), 2);
    EXPECT_EQ(BuildTemplateAlbum(monthly.path.c_str(), winPath(dir / "nothing").c_str(), 0), 0);
    // A template outside the album: nothing recorded, and no notice.
    WritePrivateProfileStringA("ALBUMPOS", "Monthly_Port.fls", nullptr, ini);
    // Writing a null value has just removed the key, so -1 below means that nothing was recorded.
    // The call still returns 1, so its result does not tell whether the template was found.
    g_notifiedKind = 0;
    EXPECT_EQ(RecordTemplateAlbumPosition(kMonthly, 0, winPath(dir / "elsewhere.vlf").c_str(),
                                          [](int kind) { g_notifiedKind = kind; }),
              1);
    EXPECT_EQ(albumPos("Monthly_Port.fls"), -1);
    EXPECT_EQ(g_notifiedKind, 0);
}

namespace hl = lh::win32::headless;

// The calendar's resource library, as the module binds it.
struct WithResources : Workspace {
    void SetUp() override {
        // The base fixture runs first because it sets the module names and content; TearDown goes
        // the opposite way and unloads the library before the base cleans up.
        Workspace::SetUp();
        ASSERT_EQ(ResLibrary::Load(winPath(fs::path(LH_DIST_DIR) / "Project" / "Calendar" / "CalendarRes.dll").c_str(),
                                   ResLibrary::Binding::Calendar),
                  1);
        hl::clearPromptCalls();
    }
    void TearDown() override {
        hl::setAnswerHook({});
        ResLibrary::Unload();
        Workspace::TearDown();
    }
    // Gives the command numbers of the first submenu, each followed by a blank. The menu belongs
    // to the caller and is destroyed here; without a menu the string is empty.
    static std::string menuOf(const CalendarWorkspace& ws) {
        HMENU menu = ws.SaveAsMenu();
        std::string items;
        for (int i = 0; menu && i < GetMenuItemCount(GetSubMenu(menu, 0)); ++i)
            items += std::to_string(GetMenuItemID(GetSubMenu(menu, 0), i)) + " ";
        if (menu)
            DestroyMenu(menu);
        return items;
    }
};

TEST_F(WithResources, OnlyATwelveMonthCalendarOffersMultipleImages) {
    CalendarWorkspace one;
    ASSERT_EQ(one.Create(nullptr), 1);
    one.SetTemplate(winPath(content / "Monthly" / "Port" / "1.vlf").c_str());
    ASSERT_EQ(one.NewCalendar(), 1);
    EXPECT_EQ(menuOf(one), "40002 40003 40004 ");
    CalendarWorkspace twelve;
    buildFromNovember(twelve);
    EXPECT_EQ(menuOf(twelve), "40002 40003 40004 40005 ");
}

TEST_F(WithResources, NewWithACancelledQuestionStartsNothing) {
    CalendarWorkspace ws;
    buildFromNovember(ws);
    ASSERT_EQ(ws.ShowMonth(4), 1);
    HGLOBAL shown = ws.View()->Page();
    SetProjectModified(1);
    // Only message boxes are cancelled; other prompts get 0.
    hl::setAnswerHook([](const hl::PromptCall& call) { return call.kind == hl::PromptKind::MessageBox ? IDCANCEL : 0; });
    EXPECT_EQ(ws.ToolbarNewOrOpen(301), 1);
    // The same handle shows that the page was left in place, not closed and loaded again.
    EXPECT_EQ(ws.View()->Page(), shown);
    EXPECT_EQ(ws.ShownMonth(), 4);
    EXPECT_EQ(GetProjectModified(), 1);
    const auto calls = hl::promptCalls();
    // One question, and nothing asked after the cancel.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].text, "The calendar: Untitled is new. Save it?");
    // Declined: the new calendar starts from its first month.
    hl::setAnswerHook([](const hl::PromptCall& call) { return call.kind == hl::PromptKind::MessageBox ? IDNO : 0; });
    EXPECT_EQ(ws.ToolbarNewOrOpen(301), 1);
    EXPECT_EQ(ws.ShownMonth(), 0);
    EXPECT_EQ(GetProjectModified(), 0);
}

TEST_F(WithResources, TextNeedsRoomForALayerAndTheFullViewStartsAtTheShownMonth) {
    CalendarWorkspace one;
    ASSERT_EQ(one.Create(nullptr), 1);
    one.SetTemplate(winPath(content / "Monthly" / "Port" / "1.vlf").c_str());
    ASSERT_EQ(one.NewCalendar(), 1);
    ASSERT_EQ(one.PrepareFullView(), 1);
    EXPECT_EQ(one.FullViewSteps(), 0) << "one page: no months to step through";
    // A page holding the most layers a page can takes no text.
    for (int n = Locked(one.View()->Page())->layerCount; n < 100; ++n)
        addLayer(one.View()->Page(), "clip", 4, 4);
    // Cleared first, so the message read below must come from this command, which returns 1 even
    // though no text is added.
    ClearLastCalendarMessage();
    EXPECT_EQ(one.OnCommand(305, 0, 0), 1);
    EXPECT_EQ(LastCalendarMessage(), kStrLayerLimit);

    CalendarWorkspace ws;
    buildFromNovember(ws);
    ASSERT_EQ(ws.ShowMonth(4), 1);
    char preview[MAX_PATH];
    WorkPreviewPath(preview, 4);
    // The preview is removed so that its presence afterwards proves PrepareFullView made it.
    DeleteFileA(preview);
    ASSERT_EQ(ws.PrepareFullView(), 1);
    EXPECT_EQ(ws.FullViewMonth(), 4);
    EXPECT_EQ(ws.FullViewSteps(), 1);
    EXPECT_NE(GetFileAttributesA(preview), INVALID_FILE_ATTRIBUTES) << "the shown month's preview is made first";
}

TEST_F(WithResources, MonthImagesFromMarchNameTheirMonthAndYear) {
    CalendarWorkspace ws;
    ASSERT_EQ(ws.Create(nullptr), 1);
    ws.SetType(kTwelveMonth);
    ASSERT_EQ(ws.SetDesign("Garden"), 1);
    // From March 2005 the pages run to February 2006, so January and February carry the later year
    // in their file names.
    TheCalendarDate() = {2005, 3};
    ASSERT_EQ(ws.BuildTwelveMonthSet(), 1);
    const fs::path out = dir / "images";
    fs::create_directories(out);
    // An existing file is kept on No; the others are written.
    std::ofstream(out / "name_4_2005.jpg") << "keep";
    hl::setAnswerHook([](const hl::PromptCall& call) { return call.kind == hl::PromptKind::MessageBox ? IDNO : 0; });
    // Twelve months less the one file that was kept.
    EXPECT_EQ(ws.SaveMonthImages(winPath(out / "name.jpg").c_str()), 11);
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(out))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    // Sorted as text: "name_10" comes before "name_1_" because the digit 0 sorts before the
    // underscore.
    EXPECT_EQ(names, (std::vector<std::string>{"name_10_2005.jpg", "name_11_2005.jpg", "name_12_2005.jpg",
                                                "name_1_2006.jpg", "name_2_2006.jpg", "name_3_2005.jpg",
                                                "name_4_2005.jpg", "name_5_2005.jpg", "name_6_2005.jpg",
                                                "name_7_2005.jpg", "name_8_2005.jpg", "name_9_2005.jpg"}));
    // Still the four bytes of "keep", so the file was not rewritten.
    EXPECT_EQ(fs::file_size(out / "name_4_2005.jpg"), 4u);
    // Cancel at the first existing file stops the run.
    hl::setAnswerHook([](const hl::PromptCall& call) { return call.kind == hl::PromptKind::MessageBox ? IDCANCEL : 0; });
    // The first run left a file for March, the first month, so the question comes at once and
    // nothing is written.
    EXPECT_EQ(ws.SaveMonthImages(winPath(out / "name.jpg").c_str()), 0);
}

// ---- the full view ----

SIZE sizeOf(HGLOBAL dib) {
    int w = 0, h = 0;
    OrloDibGetSize(dib, &w, &h);
    return SIZE{w, h};
}

TEST_F(Workspace, TheFullViewPagesThroughTheTwelveMonthsAndLeavesAtTheLastShown) {
    CalendarWorkspace ws;
    buildFromNovember(ws);
    ASSERT_EQ(ws.ShowMonth(2), 1);
    ASSERT_EQ(ws.PrepareFullView(), 1);
    // Months never shown have neither a working file nor a preview yet.
    char preview[MAX_PATH], work[MAX_PATH];
    WorkPreviewPath(preview, 9);
    WorkFilePath(work, 9);
    ASSERT_EQ(GetFileAttributesA(work), INVALID_FILE_ATTRIBUTES);

    CalendarFullViewHost host;
    // The host is declared before the view that keeps a pointer to it, so it outlives the view.
    host.Attach(&ws, ws.FullViewSteps());
    FullViewWnd view(&host);
    view.SetInitialPage(ws.FullViewMonth());
    view.SetCurrentPage(ws.FullViewMonth());
    ASSERT_NE(view.Create(nullptr), nullptr);
    EXPECT_EQ(sizeOf(view.Picture()).cx, 200) << "the shown month's page";
    // Fourteen steps from page 2 would reach 16; the view has to stop at 11. Page 9 is passed on
    // the way, which creates its preview.
    for (int i = 0; i < 14; ++i)
        view.ShowNext();
    EXPECT_EQ(view.CurrentPage(), 11) << "a calendar has twelve pages";
    EXPECT_NE(GetFileAttributesA(preview), INVALID_FILE_ATTRIBUTES) << "a month shown once keeps its preview";

    // The preview written is what later visits show: a stand-in picture there is read back.
    HGLOBAL standIn = OrloDibNew(37, 21, 24, 0, RGB(200, 0, 0));
    // At 37 by 21 the picture cannot be mistaken for a calendar page of 200 by 150, so the width
    // read back tells which one was loaded.
    ASSERT_TRUE(OrloSaveFile(standIn, preview, 4, nullptr));
    GlobalFree(standIn);
    HGLOBAL again = host.LoadPagePicture(9);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(sizeOf(again).cx, 37);
    // The picture returned by the host belongs to the caller, who frees it.
    GlobalFree(again);

    // Leaving goes on at the month looked at last, its page in the editor.
    host.Leave(view.CurrentPage());
    EXPECT_EQ(ws.ShownMonth(), 11);
    EXPECT_NE(ws.View()->Page(), nullptr);
    view.Close();

    // One page: one picture, nothing to step through, nothing reloaded on leaving.
    CalendarWorkspace one;
    ASSERT_EQ(one.Create(nullptr), 1);
    one.SetTemplate(winPath(content / "Monthly" / "Port" / "1.vlf").c_str());
    ASSERT_EQ(one.NewCalendar(), 1);
    ASSERT_EQ(one.PrepareFullView(), 1);
    CalendarFullViewHost single;
    single.Attach(&one, one.FullViewSteps());
    EXPECT_EQ(single.PageCount(), 1);
    HGLOBAL page = single.LoadPagePicture(0);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(sizeOf(page).cx, 150);
    GlobalFree(page);
    // The handle is kept so that leaving can be shown to keep the very same page, not an equal one
    // loaded anew.
    HGLOBAL shown = one.View()->Page();
    single.Leave(0);
    EXPECT_EQ(one.View()->Page(), shown);
}

}  // namespace
