// The workspace's book: the page table, the cover and template pages of a new
// book, page operations on their working files and opening a project file
// into the book, on generated layout pages without a window.
#include "LayoutFixture.h"
#include "ProjectFixture.h"
#include "PageFixture.h"
#include "project_engine/PageModel.h"
#include "project_engine/PageRoutines.h"
#include "project_engine/ProjectFolders.h"
#include "project_engine/ProjectEditWnd.h"
#include "project_engine/ProjectModuleState.h"
#include "project_engine/ProjectScreen.h"
#include "win32/headless_input.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace headless = lh::win32::headless;
using project_fixture::freshFolder;
using project_fixture::winPath;

// Copies the numbers in page order, so a test can compare the whole table before and after an
// operation. The index is the page's position, the value its number, and the two differ as soon as
// pages are moved or removed.
std::vector<int> tableOf(const ProjectScreen& s) {
    std::vector<int> out;
    for (int i = 0; i < s.PageCount(); ++i)
        out.push_back(s.Pages()[i]);
    return out;
}

// True for a folder as well as a file; any failure to read the attributes counts as absent.
bool exists(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

TEST(PageTable, NumbersAreReusedAndMoveWithTheirPages) {
    PageTable t;
    EXPECT_EQ(t.NextFreeNumber(200), 0);
    t.Set(0, 0);
    t.Set(1, 2);
    // 0 and 2 are taken, so the gap between them is handed out before 3.
    EXPECT_EQ(t.NextFreeNumber(200), 1);
    // Insert after page 0 of two: the new page takes the free number 1.
    t.Insert(2, 0, 200);
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[1], 1);
    EXPECT_EQ(t[2], 2);
    // The entry at 2 goes to the front and the others shift back one place: {0, 1, 2} becomes {2,
    // 0, 1}.
    t.Move(2, 0);
    EXPECT_EQ(t[0], 2);
    EXPECT_EQ(t[1], 0);
    EXPECT_EQ(t[2], 1);
    // Takes out position 1, which holds number 0. The page behind it closes the gap, and the
    // vacated last place reads -1, the mark of an unused entry.
    t.Remove(3, 1);
    EXPECT_EQ(t[0], 2);
    EXPECT_EQ(t[1], 1);
    EXPECT_EQ(t[2], -1);
    EXPECT_EQ(t.NextFreeNumber(200), 0);
    // Every number below the limit in use.
    PageTable full;
    // The limit bounds the numbers, not the positions: with a limit of 2 only 0 and 1 may be given
    // out, and both are in use.
    full.Set(0, 1);
    full.Set(1, 0);
    EXPECT_EQ(full.NextFreeNumber(2), -1);
}

TEST(ZoomBar, PositionsAndZoomsMapBothWays) {
    // Position 16 is the 1:1 point. From there up these points follow position - 15, so 31 gives
    // 16; below it they follow 1 / (17 - position), so 15 gives 1/2 and 1 gives 1/16.
    const struct {
        int position;
        double zoom;
    } bar[] = {{16, 1.0}, {17, 2.0}, {31, 16.0}, {15, 0.5}, {1, 1.0 / 16}};
    for (const auto& c : bar)
        EXPECT_DOUBLE_EQ(ZoomFromBarPosition(c.position), c.zoom) << c.position;
    // The way back also has to take zooms the bar cannot show: 100 is held at the end position 31,
    // and 0, which has no place on the scale, gives the 1:1 position instead of the low end.
    const struct {
        double zoom;
        int position;
    } set[] = {{1.0, 16}, {0.5, 15}, {3.0, 18}, {1.0 / 16, 1}, {100.0, 31}, {0.0, 16}};
    for (const auto& c : set)
        EXPECT_EQ(ZoomBarPosition(c.zoom), c.position) << c.zoom;
}

TEST(PageLabel, CoverAndPageNumbers) {
    char out[64];
    PageLabelText(0, 3, "Cover", "Page:", out, sizeof out);
    EXPECT_STREQ(out, "Cover");
    // The second argument counts the cover, the label does not: index 1 of 2 pages reads 1/1, and
    // index 2 of 3 reads 2/2.
    PageLabelText(1, 2, "Cover", "Page:", out, sizeof out);
    EXPECT_STREQ(out, "Page:1/1");
    PageLabelText(2, 3, "Cover", "Page:", out, sizeof out);
    EXPECT_STREQ(out, "Page:2/2");
    // The cover has the same file name as the page, one folder further down. A path without a
    // folder has nowhere to put it and gives an empty string.
    CoverPagePath("C:\\Themes\\Sea\\Page.vlf", out);
    EXPECT_STREQ(out, "C:\\Themes\\Sea\\Cover\\Page.vlf");
    CoverPagePath("Page.vlf", out);
    EXPECT_STREQ(out, "");
}

struct BookTest : testing::Test {
    // Each test starts in a fresh folder with a theme of one 400 x 300 page of two slots. The
    // cover file is missing until writeCover runs, and that alone decides whether a new book gets
    // a cover. The screen is new for each test, but the template mode and the modified flag are
    // reached through free functions and are not part of it.
    fs::path dir;
    std::string templ;
    ProjectScreen screen;

    void SetUp() override {
        // Prompts are answered with OK at once, so a message raised by the code under test does
        // not wait for a user.
        headless::setAnswerHook([](const headless::PromptCall&) { return IDOK; });
        dir = freshFolder("project_screen");
        fs::create_directories(dir / "Theme" / "Cover");
        templ = winPath(dir / "Theme" / "Page.vlf");
        layout_fixture::LayoutPage page = layout_fixture::TwoSlotLayout(400, 300);
        ASSERT_TRUE(layout_fixture::WriteLayoutPage(templ.c_str(), page));
        screen.SetMaxPages(200);
        screen.ResetPages();
    }
    void TearDown() override {
        screen.ResetPages();
        // The hook is set outside the fixture object and would go on answering after this test. It
        // is dropped last, so a prompt during the reset still gets its answer.
        headless::setAnswerHook({});
    }
    // Writes to the place CoverPagePath derives from the template path. The file has to exist
    // before BuildNewBook runs to become part of the book.
    void writeCover() {
        layout_fixture::LayoutPage cover;
        cover.width = 400;
        cover.height = 300;
        cover.slots.push_back({RECT{50, 50, 350, 250}, false});
        ASSERT_TRUE(layout_fixture::WriteLayoutPage(winPath(dir / "Theme" / "Cover" / "Page.vlf").c_str(), cover));
    }
    void build(bool cover) {
        if (cover)
            writeCover();
        screen.SetTemplatePath(templ.c_str());
        // A fatal assertion only leaves this helper, not the test that called it; the caller goes
        // on to its own checks.
        ASSERT_EQ(screen.BuildNewBook(), 1);
    }
    // A book of `pages` pages saved whole as a project file.
    std::string savedBook(int pages) {
        build(true);
        // The new book already has the cover and the template page, so the count starts at 2: five
        // pages take three calls. The checks here are EXPECT because a fatal assertion cannot be
        // used in a function that returns a value.
        for (int i = 2; i < pages; ++i)
            EXPECT_EQ(screen.AddPage(), 1);
        const std::string path = winPath(dir / "Book.prj");
        EXPECT_EQ(screen.SaveShownPage(), 1);
        EXPECT_EQ(screen.View()->SaveProject(path.c_str(), 13, 0), 1);
        return path;
    }
    // Takes the position in the book, not the page number, so the same index can stand for another
    // page after an insert, move or removal.
    std::string pagePath(int index) const {
        char path[MAX_PATH];
        screen.PagePath(index, path);
        return path;
    }
};

TEST_F(BookTest, ANewBookHasTheCoverAndTheTemplatePage) {
    build(true);
    EXPECT_EQ(screen.PageCount(), 2);
    EXPECT_EQ(screen.CurrentPage(), 0);
    EXPECT_STREQ(screen.PageLabel(), "Cover");
    EXPECT_NE(screen.View()->Page(), nullptr);
    EXPECT_TRUE(exists(pagePath(0).c_str()));
    EXPECT_TRUE(exists(pagePath(1).c_str()));
    EXPECT_EQ(screen.NextPage(), 1);
    EXPECT_STREQ(screen.PageLabel(), "Page:1/1");
    // On the last page there is nothing to turn to; the call returns 0 instead of wrapping round
    // to the cover.
    EXPECT_EQ(screen.NextPage(), 0);
    // Building a book and turning its pages are not edits, so closing it now would lose nothing.
    EXPECT_EQ(GetProjectModified(), 0);
}

TEST_F(BookTest, WithoutACoverTheBookIsTheTemplatePageOnly) {
    build(false);
    EXPECT_EQ(screen.PageCount(), 1);
    EXPECT_EQ(screen.CurrentPage(), 0);
    EXPECT_NE(screen.View()->Page(), nullptr);
}

TEST_F(BookTest, ACustomBookStartsWithItsChosenBackgroundOnEveryPage) {
    const COLORREF sky = RGB(40, 120, 220);
    project_fixture::writePicture(dir / "Sky.bmp", 100, 75, sky);
    const std::string chosen = winPath(dir / "Sky.bmp"), missing = winPath(dir / "missing.jpg");
    // The colour in the top-right corner of page `index` as saved.
    auto cornerOf = [&](int index) {
        // ShowPage may return 0 for the page that is already shown, so being on the right page is
        // accepted as well.
        EXPECT_EQ(screen.ShowPage(index) || screen.CurrentPage() == index, true);
        // The page is rendered into a new global memory block that belongs to this lambda and is
        // freed below.
        HGLOBAL whole = OrloImageCropToDib(screen.View()->Page(), -1, nullptr, nullptr);
        // x 395 lies right of the cover's slot, which ends at 350, so the sample is background and
        // not slot. CLR_INVALID equals neither expected colour, so a failed render fails the
        // comparison.
        const COLORREF c = whole ? page_fixture::pixelAt(whole, 395, 2) : CLR_INVALID;
        if (whole)
            GlobalFree(whole);
        return c;
    };
    // The background is applied only when three things hold together: mode 1, a path that is not
    // empty, and a file that exists. Each later row breaks one of them and expects the layout's
    // own colour.
    struct Case {
        int mode;
        const char* background;
        bool dressed;
    } cases[] = {
        {1, chosen.c_str(), true},
        {0, chosen.c_str(), false},                                // a theme book keeps its pages
        {1, "", false},
        {1, missing.c_str(), false},
    };
    // writeCover leaves the background at this default, so it is what an undressed page shows.
    const COLORREF layout = layout_fixture::LayoutPage{}.background;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("mode ") + std::to_string(c.mode) + " " + c.background);
        // Mode and background are both set before the build, because the pages are dressed while
        // the book is made.
        SetProjectTemplateMode(c.mode);
        screen.SetBookBackground(c.background);
        // The one screen serves all rounds, so the last round's page is closed and its table
        // emptied before the next book is built.
        screen.View()->ClosePage(1);
        screen.ResetPages();
        build(true);
        ASSERT_EQ(screen.PageCount(), 2);
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(cornerOf(i), c.dressed ? sky : layout) << "page " << i;
        if (c.dressed) {
            char file[MAX_PATH] = "";
            screen.View()->GetBackgroundFile(file);
            EXPECT_STREQ(file, chosen.c_str());
        }
        // The chosen background is part of the new book's starting state and does not count as a
        // change by the user.
        EXPECT_EQ(GetProjectModified(), 0);
    }
    // The mode is not held by the screen, so it would carry over into later tests.
    SetProjectTemplateMode(0);
    screen.SetBookBackground("");
}

TEST_F(BookTest, PagesAreAddedUpToTheLimit) {
    // The limit includes the cover: cover, template page and one added page make 3, and the next
    // call is refused with a message and no change.
    screen.SetMaxPages(3);
    build(true);
    ASSERT_EQ(screen.AddPage(), 1);
    EXPECT_EQ(screen.PageCount(), 3);
    // The new page goes in behind the one shown, here the cover, and becomes the shown page. It is
    // not appended at the end of the book.
    EXPECT_EQ(screen.CurrentPage(), 1);
    EXPECT_EQ(GetProjectModified(), 1);
    EXPECT_EQ(screen.AddPage(), 0);
    EXPECT_EQ(screen.LastMessage(), kStringPageLimit);
    EXPECT_EQ(screen.PageCount(), 3);
}

TEST_F(BookTest, MaxPagesSettingIsBounded) {
    const fs::path set = dir / "Folivra.set";
    // A stored 1 is not taken as it stands but gives 2000; 2 is the smallest value here that is
    // kept, and a missing key gives 200.
    const struct {
        const char* content;
        int pages;
    } cases[] = {{"[USER]\nMaxPrjNum=1\n", 2000}, {"[USER]\nMaxPrjNum=2\n", 2}, {"[USER]\n", 200}};
    for (const auto& c : cases) {
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // it is read. Opening it also truncates the file, so no key from the previous case is
        // left.
        std::ofstream(set) << c.content;
        screen.ReadMaxPages(winPath(set).c_str());
        EXPECT_EQ(screen.MaxPages(), c.pages) << c.content;
    }
    screen.SetMaxPages(200);
}

TEST_F(BookTest, RemovingKeepsTheCoverAndTwoPages) {
    build(true);
    ASSERT_EQ(screen.ShowPage(1), 1);
    // Page 1 may normally go, but a cover and one page is the least that removal leaves behind.
    EXPECT_EQ(screen.RemovePage(), 0);
    EXPECT_EQ(screen.PageCount(), 2);
    ASSERT_EQ(screen.AddPage(), 1);
    ASSERT_EQ(screen.CurrentPage(), 2);
    // Taken before the removal, because afterwards position 2 is no longer a page of the book.
    const std::string removed = pagePath(2);
    // Removing the last page shows the one before it.
    EXPECT_EQ(screen.RemovePage(), 1);
    EXPECT_EQ(screen.PageCount(), 2);
    EXPECT_EQ(screen.CurrentPage(), 1);
    EXPECT_FALSE(exists(removed.c_str()));
    EXPECT_NE(screen.View()->Page(), nullptr);
    ASSERT_EQ(screen.ShowPage(0), 1);
    EXPECT_EQ(screen.RemovePage(), 0);
}

TEST_F(BookTest, MovingAPageMovesItsWorkingFile) {
    build(true);
    ASSERT_EQ(screen.AddPage(), 1);
    // The order is now cover, added page, template page: the new page went in behind the cover.
    const std::vector<int> before = tableOf(screen);
    // A move onto itself and a move to position 3, one past the end, both return 0 and leave the
    // table alone.
    EXPECT_EQ(screen.MovePage(1, 1), 0);
    EXPECT_EQ(screen.MovePage(1, 3), 0);
    EXPECT_EQ(tableOf(screen), before);
    // The page moved is not the one shown: the shown page's edit stays its own.
    ASSERT_EQ(screen.CurrentPage(), 1);
    // Positions 1 and 2 both come from the template, so one layer count serves for both pages
    // below.
    const int layers = screen.View()->Layers()->Count();
    // The edit exists only in the view so far. MovePage has to store it before page 0 is shown, or
    // the last check would find the full count again.
    ASSERT_EQ(screen.View()->RemoveLayer(0, 0), 1);
    ASSERT_EQ(screen.MovePage(2, 0), 1);
    EXPECT_EQ(tableOf(screen), (std::vector<int>{before[2], before[0], before[1]}));
    EXPECT_EQ(screen.CurrentPage(), 0);
    EXPECT_STREQ(screen.PageLabel(), "Cover");
    EXPECT_EQ(screen.View()->Layers()->Count(), layers);
    // The edited page was at position 1 and was pushed to 2 by the page put in front of it.
    ASSERT_EQ(screen.ShowPage(2), 1);
    EXPECT_EQ(screen.View()->Layers()->Count(), layers - 1);
}

TEST_F(BookTest, OpenKeepsPagesUpToTheLimit) {
    const std::string path = savedBook(5);
    ASSERT_EQ(GetProjectPageCount(path.c_str()), 5);
    // Lowered only after saving, since the same limit would have stopped the five-page book from
    // being built.
    screen.SetMaxPages(3);
    // Too many pages is not a failure: the call returns 1, the first three pages are kept, and the
    // message tells that the rest were left out.
    ASSERT_EQ(screen.OpenProjectFile(path.c_str()), 1);
    EXPECT_EQ(screen.PageCount(), 3);
    EXPECT_EQ(tableOf(screen), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(screen.LastMessage(), kStringPageLimit);
    EXPECT_EQ(screen.CurrentPage(), 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(exists(pagePath(i).c_str())) << i;
    EXPECT_STRNE(screen.TemplatePath(), "");
}

TEST_F(BookTest, AOnePageProjectOpens) {
    build(false);
    const std::string path = winPath(dir / "One.prj");
    ASSERT_EQ(screen.View()->SaveProject(path.c_str(), 13, 0), 1);
    // The book is emptied first, so the page checked below can only have come from the file.
    screen.ResetPages();
    screen.View()->ClosePage(0);
    ASSERT_EQ(screen.OpenProjectFile(path.c_str()), 1);
    // The two-page minimum is a rule of RemovePage; a project of a single page is still a valid
    // one to open.
    EXPECT_EQ(screen.PageCount(), 1);
    EXPECT_NE(screen.View()->Page(), nullptr);
}

TEST_F(BookTest, ADamagedProjectLeavesTheBookAsItWas) {
    const std::string good = savedBook(3);
    const std::string bad = winPath(dir / "Bad.prj");
    // The header and first page of a good file, the rest cut off.
    std::vector<uint8_t> bytes = project_fixture::readBytes(dir / "Book.prj");
    bytes.resize(bytes.size() / 2);
    project_fixture::writeBytes(dir / "Bad.prj", bytes);
    std::ofstream(dir / "Empty.prj") << "not a project";
    // The state to compare with is taken before the first attempt and used for all three, so a
    // small change left by one failed open shows up in the next round too.
    const std::vector<int> before = tableOf(screen);
    const int shown = screen.CurrentPage();
    // A cut-off project, a file of another kind and a missing file are told apart nowhere: each
    // returns 0 with the same message. The book has to survive whole, working files included, so
    // nothing of it may be given up before the new file has proved readable.
    for (const std::string& path : {bad, winPath(dir / "Empty.prj"), winPath(dir / "Missing.prj")}) {
        EXPECT_EQ(screen.OpenProjectFile(path.c_str()), 0) << path;
        EXPECT_EQ(screen.LastMessage(), kStringDamagedBook);
        EXPECT_EQ(tableOf(screen), before);
        EXPECT_EQ(screen.CurrentPage(), shown);
        EXPECT_NE(screen.View()->Page(), nullptr);
        for (int i = 0; i < screen.PageCount(); ++i)
            EXPECT_TRUE(exists(pagePath(i).c_str())) << i;
    }
}

TEST(ScreenSet, APointNoticeOfAnotherScreenArrivesInActiveCoordinates) {
    const RECT progress{300, 200, 500, 300}, workspace{100, 50, 900, 650};
    // The point goes through screen coordinates: add the sender's corner, subtract the receiver's.
    // x is 10 + 300 - 100 = 210, y is 20 + 200 - 50 = 170.
    const LPARAM moved = MoveNoticePoint(MAKELPARAM(10, 20), progress, workspace);
    // LOWORD is unsigned; the cast to short gives back the sign, which a point left of or above
    // the workspace would need.
    EXPECT_EQ(short(LOWORD(moved)), 210);
    EXPECT_EQ(short(HIWORD(moved)), 170);
    // Screens by number: -1 is the active one; codes above 2 reach OnCommand.
    ProjectScreenSet set;
    set.Set(0, new ProjectScreen);
    EXPECT_EQ(set.GetScreen(-1), set.GetScreen(0));
    EXPECT_EQ(set.GetScreen(1), nullptr);
    EXPECT_EQ(set.GetScreen(2), nullptr);
    EXPECT_NE(set.Workspace(), nullptr);
    EXPECT_EQ(set.NotifyScreen(0, 304, 0, 0), 0);  // no page: redo does nothing
    // Screen 0 is already the active one and number 1 holds no screen, so neither call switches.
    EXPECT_EQ(set.SwitchTo(0, nullptr), 0);
    EXPECT_EQ(set.SwitchTo(1, nullptr), 0);
    EXPECT_EQ(set.Workspace()->IsBusy(), 0);
}

}  // namespace

namespace {

// A book of a cover with one slot and a template page with four.
struct PlacementTest : BookTest {
    // Thirteen picture paths in placement order, more than the eight slots of two template pages,
    // so a batch can run into the page limit.
    std::vector<std::string> photos;

    void SetUp() override {
        // The base goes first because it makes the folder and the template path; its two-slot page
        // is then overwritten by the four-slot one.
        BookTest::SetUp();
        layout_fixture::LayoutPage four;
        four.width = 800;
        four.height = 600;
        // Slots 160 wide start at 20, 210, 400 and 590, so the last ends at 750, inside the 800
        // wide page.
        for (int i = 0; i < 4; ++i)
            four.slots.push_back({RECT{20 + 190 * i, 100, 180 + 190 * i, 400}, false});
        ASSERT_TRUE(layout_fixture::WriteLayoutPage(templ.c_str(), four));
        writeCover();
        screen.SetTemplatePath(templ.c_str());
        ASSERT_EQ(screen.BuildNewBook(), 1);
        for (int i = 0; i < 13; ++i) {
            const fs::path photo = dir / ("photo" + std::to_string(i) + ".bmp");
            project_fixture::writePicture(photo, 64, 48, RGB(20 * i, 100, 200 - 10 * i));
            photos.push_back(winPath(photo));
        }
    }
    void setMode(const char* mode) {
        char ini[MAX_PATH];
        GetProjectsIniPath(ini);
        // A null value deletes the key, which is how the tests get the case of an absent setting.
        WritePrivateProfileStringA("AddPhotoMode", "Mode", mode, ini);
    }
    void TearDown() override {
        // The ini file is found through GetProjectsIniPath and not in the test's folder, so a mode
        // left in it would outlast this test.
        setMode(nullptr);
        BookTest::TearDown();
    }
    std::vector<std::string> first(int n) const { return {photos.begin(), photos.begin() + n}; }
    // Placed photos of the page shown.
    int placedOnShown() const {
        ProjectEditWnd* v = screen.View();
        int n = 0;
        // Without a page the loop does not run and the count is 0. Layers that are not photo slots
        // are passed over, so decoration does not count.
        for (int i = 0; v->Page() && i < v->Layers()->Count(); ++i)
            n += IsPhotoSlotLayer(v->Page(), i) && !IsSlotEmpty(v->Page(), v->Layers(), i);
        return n;
    }
    std::vector<int> placedPerPage() {
        std::vector<int> out;
        for (int i = 0; i < screen.PageCount(); ++i) {
            // This changes the shown page and ends on the last one, so checks of CurrentPage or
            // placedOnShown have to come before it. The result is ignored because the page may
            // already be shown.
            screen.ShowPage(i);
            out.push_back(placedOnShown());
        }
        return out;
    }
};

TEST_F(PlacementTest, ModeOneFillsThePageAndMovesOnToANewPage) {
    setMode("1");
    ASSERT_EQ(screen.ShowPage(1), 1);
    // Four photos fill page 1, and the other three go to a page made for them. Filling runs
    // forward from the shown page, so the cover's slot stays empty.
    EXPECT_EQ(screen.AddDroppedPhotos(first(7)), 7);
    EXPECT_EQ(screen.PageCount(), 3);
    EXPECT_EQ(screen.CurrentPage(), 2);
    EXPECT_EQ(placedOnShown(), 3);
    EXPECT_STREQ(screen.LastPhoto(), photos[6].c_str());
    EXPECT_EQ(GetProjectModified(), 1);
    EXPECT_EQ(placedPerPage(), (std::vector<int>{0, 4, 3}));
}

TEST_F(PlacementTest, ModeOneFromTheCoverGoesThroughTheExistingPages) {
    setMode(nullptr);  // absent: mode 1
    ASSERT_EQ(screen.CurrentPage(), 0);
    // One photo on the cover, four on the existing page 1, and the sixth on a new page.
    EXPECT_EQ(screen.AddDroppedPhotos(first(6)), 6);
    EXPECT_EQ(placedPerPage(), (std::vector<int>{1, 4, 1}));
}

TEST_F(PlacementTest, ModeZeroAddsALastPageWhenTheShownOneIsFull) {
    setMode("0");
    ASSERT_EQ(screen.AddDroppedPhotos(first(2)), 2);
    EXPECT_EQ(placedPerPage(), (std::vector<int>{1, 1}));
    ASSERT_EQ(screen.CurrentPage(), 1);
    // Page 1 already holds one photo: three more fill it and the fourth goes to a new page at the
    // end.
    EXPECT_EQ(screen.AddDroppedPhotos(first(4)), 4);
    EXPECT_EQ(placedPerPage(), (std::vector<int>{1, 4, 1}));
}

TEST_F(PlacementTest, BadPhotosAreSkippedAndThePageLimitStops) {
    setMode("1");
    screen.SetMaxPages(3);
    std::ofstream(dir / "broken.bmp") << "not a picture";
    std::vector<std::string> batch = first(13);
    // In second place, so good photos follow it: the batch must go on after the failure, and no
    // slot may stay empty for it.
    batch.insert(batch.begin() + 1, winPath(dir / "broken.bmp"));
    ASSERT_EQ(screen.ShowPage(1), 1);
    // Three pages including the cover leave two pages of four slots. The other five good photos
    // are dropped once no further page can be added.
    EXPECT_EQ(screen.AddDroppedPhotos(batch), 8);
    EXPECT_EQ(screen.LastMessage(), kStringPageLimit);
    EXPECT_EQ(screen.PageCount(), 3);
    EXPECT_EQ(placedPerPage(), (std::vector<int>{0, 4, 4}));
}

TEST_F(PlacementTest, TheBooksPhotosListTheShownPagesFirstPhotoFirst) {
    setMode("1");
    ASSERT_EQ(screen.AddDroppedPhotos(first(6)), 6);  // cover 1, page 1 four, page 2 one
    ASSERT_EQ(screen.ShowPage(1), 1);
    // Without buffers the call only counts, so the caller can size its list; the second call fills
    // the same number of paths.
    ASSERT_EQ(screen.ListProjectPhotos(nullptr), 6);
    std::vector<std::array<char, MAX_PATH>> buffers(6);
    std::vector<char*> pointers;
    // The pointers lead into `buffers`, which must not grow from here on.
    for (auto& b : buffers)
        pointers.push_back(b.data());
    ASSERT_EQ(screen.ListProjectPhotos(pointers.data()), 6);
    // Photo 0 is on the cover and photo 1 is the first on the shown page. Only that one is moved
    // to the front; the others follow in book order.
    const std::vector<int> order = {1, 0, 2, 3, 4, 5};
    for (int i = 0; i < 6; ++i)
        EXPECT_STREQ(buffers[std::size_t(i)].data(), photos[std::size_t(order[std::size_t(i)])].c_str()) << i;
    // The temporary project goes again; the book and its shown page stay.
    char temp[MAX_PATH];
    GetTempProjectPath(temp);
    EXPECT_FALSE(exists(temp));
    EXPECT_EQ(screen.CurrentPage(), 1);
    EXPECT_EQ(placedOnShown(), 4);
}

TEST_F(PlacementTest, AnEmptyBookListsNoPhotos) {
    // First a book whose slots are all empty, then no pages at all; both count 0.
    EXPECT_EQ(screen.ListProjectPhotos(nullptr), 0);
    screen.ResetPages();
    EXPECT_EQ(screen.ListProjectPhotos(nullptr), 0);
}

TEST_F(PlacementTest, ProgressIsShownTwiceAPhotoAndCancelStopsThePlacement) {
    setMode("1");
    std::vector<int> seen;
    screen.SetExportProgress([&](int percent) {
        seen.push_back(percent);
        return true;
    });
    ASSERT_EQ(screen.ShowPage(1), 1);
    // An empty path with no hand-over list behind it is passed over.
    std::vector<std::string> batch = first(2);
    batch.insert(batch.begin() + 1, "");
    EXPECT_EQ(screen.PlacePhotosWithProgress(batch, {-1, 3, -1}), 2);
    // Two photos with two reports each make four steps of 25. The empty path is left out of the
    // total as well, otherwise three entries would give steps of 16.
    EXPECT_EQ(seen, (std::vector<int>{25, 50, 75, 100}));
    seen.clear();
    screen.SetExportProgress([&](int percent) {
        seen.push_back(percent);
        return false;
    });
    // The callback refuses at the first report, 100 / 8 cut down to 12, yet the photo in hand is
    // still placed: the result is 1, and the page goes from two photos to three.
    EXPECT_EQ(screen.PlacePhotosWithProgress(first(4), {}), 1);
    EXPECT_EQ(seen, (std::vector<int>{12}));
    EXPECT_EQ(placedOnShown(), 3);
    // The callback refers to the local `seen`, while the screen lives on into TearDown, so it is
    // taken off before the test ends.
    screen.SetExportProgress({});
}

TEST_F(PlacementTest, AProjectsPhotosArePlacedIntoTheNewBookInOrder) {
    setMode("1");
    screen.SetExportProgress([](int) { return true; });
    ASSERT_EQ(screen.ShowPage(1), 1);
    ASSERT_EQ(screen.AddDroppedPhotos(first(5)), 5);
    const std::string path = winPath(dir / "Photos.prj");
    ASSERT_EQ(screen.SaveShownPage(), 1);
    ASSERT_EQ(screen.View()->SaveProject(path.c_str(), 13, 0), 1);
    // The saved book is closed and a new one built from the same template, so the photos counted
    // below can only come from the project file.
    screen.View()->ClosePage(0);
    screen.ResetPages();
    ASSERT_EQ(screen.BuildNewBook(), 1);
    ASSERT_EQ(screen.ShowPage(1), 1);
    EXPECT_EQ(screen.PlaceProjectPhotos(path.c_str()), 5);
    EXPECT_EQ(placedPerPage(), (std::vector<int>{0, 4, 1}));
    // The fifth photo placed last shows that the order in the project was kept; the counts alone
    // would not.
    EXPECT_STREQ(screen.LastPhoto(), photos[4].c_str());
    EXPECT_EQ(screen.PlaceProjectPhotos(winPath(dir / "missing.prj").c_str()), 0);
    screen.SetExportProgress({});
}

}  // namespace
