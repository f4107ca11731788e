/*
 * Drives the template grid through loading, selecting, scrolling and saving, against folders and
 * pictures written for each test. A grid is loaded with its lines, its columns, a direction flag,
 * an album name and a content folder; the content kind and clip-art flag must be set before that,
 * as they decide where entries come from and whether several can be selected. Thumbnails arrive
 * only with LoadVisible, and SavePosition writes the album and the chosen place for the next grid
 * to find.
 */
#include "ContentFixture.h"
#include "ContentState.h"
#include "TemplateGrid.h"

#include "project_engine/ProjectDialogs.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace content_fixture;
using folivra::TemplateEntry;
using folivra::TemplateGrid;

namespace {

// A program folder of the test's own, with the module state put back after.
class GridTest : public ::testing::Test {
protected:
    // The folder carries the running test's name, so tests do not share files. winPath leaves no
    // closing backslash, which the program folder needs.
    void SetUp() override {
        program_ = freshFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        folivra_testing::SetProgramFolder((winPath(program_) + "\\").c_str());
    }
    // These settings are global to the module and would otherwise leak into the next test in the
    // same process.
    void TearDown() override {
        folivra_testing::SetProgramFolder(nullptr);
        folivra::SetContentKind(folivra::kKindThemes);
        folivra::SetClipArtMode(0);
        folivra::SetPageOrientation(0);
    }

    // A clip-art album "Nature.fls" of `count` pictures that exist.
    void makeClipArtAlbum(int count) {
        const fs::path common = program_ / "Contents/Common";
        folivra::ContentAlbum album;
        for (int i = 0; i < count; ++i) {
            const std::string rel = "ClipArts\\Nature\\c" + std::to_string(i) + ".bmp";
            writePicture(common / "ClipArts/Nature" / ("c" + std::to_string(i) + ".bmp"), 8, 8, RGB(i, 0, 0));
            // The album owns the record from here on, so it is not freed. The record holds the
            // path relative to Contents/Common, while the picture itself is written at the full
            // path.
            album.AddItem(recordOf(rel, 8, 8));
        }
        ASSERT_EQ(album.Save(winPath(common / "ClipArts/Nature.fls").c_str()), 1);
    }

    fs::path program_;
};

// Indexes come out in ascending order whatever the order of the clicks, so they compare directly
// with a literal list.
std::vector<int> selected(const TemplateGrid& grid) {
    std::vector<int> out;
    for (int i = 0; i < grid.Count(); ++i)
        if (grid.IsSelected(i))
            out.push_back(i);
    return out;
}

TEST_F(GridTest, ClipArtSelectionSpansRectanglesTogglesAndSelectsAll) {
    makeClipArtAlbum(23);
    folivra::SetClipArtMode(1);
    TemplateGrid grid;
    // With the direction flag 0 a line is a row of 4 entries: 23 entries fill 6 rows, 3 rows show
    // at once, and so the last first line is 3.
    grid.Load(3, 4, 0, "Nature.fls", "ClipArts");
    ASSERT_EQ(grid.Count(), 23);
    EXPECT_EQ(grid.LastFirstLine(), 3) << "ceil(23 / 4) - 3";
    char path[MAX_PATH];
    grid.GetEntryPath(0, path);
    EXPECT_STREQ(path, "ClipArts\\Nature\\c0.bmp") << "clip-art entries keep the record's relative path";

    grid.Click(1, false, false);
    // The second flag of Click is Ctrl, the third is Shift. Anchor 1 is row 0, column 1 and entry
    // 10 is row 2, column 2, so the rectangle covers columns 1 to 2 of rows 0 to 2, not the whole
    // run from 1 to 10.
    grid.Click(10, false, true);
    EXPECT_EQ(selected(grid), (std::vector<int>{1, 2, 5, 6, 9, 10}));
    EXPECT_EQ(grid.Anchor(), 1) << "a Shift-click keeps the anchor";
    // The rectangle is drawn anew from anchor 1 and replaces the earlier one: entry 4 is row 1,
    // column 0, which gives columns 0 to 1 of rows 0 to 1.
    grid.Click(4, false, true);
    EXPECT_EQ(selected(grid), (std::vector<int>{0, 1, 4, 5}));
    grid.Click(1, false, true);
    EXPECT_EQ(selected(grid), (std::vector<int>{1})) << "Shift on the anchor selects it alone";

    grid.Click(7, true, false);
    EXPECT_EQ(selected(grid), (std::vector<int>{1, 7}));
    EXPECT_EQ(grid.CurrentIndex(), 7);
    EXPECT_STREQ(grid.CurrentPath(), "ClipArts\\Nature\\c7.bmp");
    // A second Ctrl-click takes the entry out again and leaves the others selected.
    grid.Click(7, true, false);
    EXPECT_EQ(selected(grid), (std::vector<int>{1}));
    grid.SelectAll();
    EXPECT_EQ(int(selected(grid).size()), 23);
    grid.Click(99, false, false);
    EXPECT_EQ(int(selected(grid).size()), 23) << "a click past the last entry is ignored";
}

TEST_F(GridTest, OutsideClipArtOnlyOneEntryIsSelected) {
    const fs::path layouts = program_ / "Contents/Fv/Land/Layout/2";
    for (const char* name : {"a", "b", "c", "d", "e"})
        writePicture(layouts / (std::string(name) + ".jpg"), 40, 30, RGB(0, 200, 0));
    folivra::SetContentKind(folivra::kKindLayouts);
    TemplateGrid grid;
    // With the direction flag 1 a line is a column, here of one entry, so 5 entries with 4 lines
    // in view can scroll by 5 - 4 = 1.
    grid.Load(1, 4, 1, "Land_Layout_2.fls", "Land\\Layout\\2");
    ASSERT_EQ(grid.Count(), 5);
    grid.Click(1, false, false);
    // Shift and Ctrl are accepted here but act as a plain click, and SelectAll changes nothing.
    grid.Click(3, false, true);
    EXPECT_EQ(selected(grid), (std::vector<int>{3}));
    grid.Click(2, true, false);
    EXPECT_EQ(selected(grid), (std::vector<int>{2}));
    grid.SelectAll();
    EXPECT_EQ(selected(grid), (std::vector<int>{2}));
    EXPECT_EQ(grid.LastFirstLine(), 1) << "one entry a line, four lines a page";
}

TEST(CoverPairing, CoversStandBeforeTheirBackgrounds) {
    auto entries = [](std::initializer_list<const char*> names) {
        std::vector<TemplateEntry> out;
        for (const char* n : names) {
            TemplateEntry e;
            std::snprintf(e.path, MAX_PATH, "C:\\Bk\\%s.jpg", n);
            out.push_back(e);
        }
        return out;
    };
    auto names = [](const std::vector<TemplateEntry>& list) {
        std::vector<std::string> out;
        for (const TemplateEntry& e : list) {
            std::string p = e.path;
            // Cuts the 6 characters of "C:\Bk\" and the 4 of ".jpg": a path of 13 characters keeps
            // 13 - 10 = 3, such as "sky".
            out.push_back(p.substr(6, p.size() - 10));
        }
        return out;
    };
    // A cover moves up to stand right before its partner, and the others keep their order: in the
    // second case SeaCover jumps ahead of Sea while sky stays behind. "cover" and "Cover" both
    // count.
    struct Case {
        std::vector<TemplateEntry> in;
        std::vector<std::string> out;
    } cases[] = {
        {entries({"spring", "springcover", "autumncover", "autumn"}), {"springcover", "spring", "autumncover", "autumn"}},
        {entries({"Sea", "sky", "SeaCover"}), {"SeaCover", "Sea", "sky"}},
        {entries({"plain", "other"}), {"plain", "other"}},            // no covers: listing order
        {entries({"lonecover", "a", "b"}), {"lonecover", "a", "b"}},  // a cover without a partner
    };
    for (Case& c : cases) {
        // Reorders the list in place, which is why the loop takes each case by non-const
        // reference.
        folivra::PairCoverEntries(c.in);
        EXPECT_EQ(names(c.in), c.out);
    }
}

TEST_F(GridTest, EdgesAndFramesListTheNoneChoiceFirst) {
    const fs::path edges = program_ / "Contents/Project/Edges";
    writePicture(edges / "Soft.jpg", 30, 30, 0);
    // A real NoOption.jpg lies in the folder, so a plain listing plus the added none choice would
    // give 3 entries instead of 2.
    writePicture(edges / "NoOption.jpg", 8, 8, 0xFFFFFF);
    folivra::SetContentKind(folivra::kKindEdges);
    TemplateGrid grid;
    grid.Load(1, 4, 1, "Edges.fls", "Edges");
    ASSERT_EQ(grid.Count(), 2) << "the folder's own NoOption file is not listed twice";
    char path[MAX_PATH];
    grid.GetEntryPath(0, path);
    EXPECT_EQ(std::string(path), winPath(edges / "NoOption.jpg"));

    // No Frames folder is created, yet its none choice is listed with a path, here ending in .vlf
    // rather than .jpg.
    folivra::SetContentKind(folivra::kKindFrames);
    TemplateGrid frames;
    frames.Load(1, 4, 1, "Frames.fls", "Frames");
    ASSERT_EQ(frames.Count(), 1) << "even a missing folder has the none choice";
    frames.GetEntryPath(0, path);
    EXPECT_EQ(std::string(path), winPath(program_ / "Contents/Project/Frames/NoOption.vlf"));
}

// Thumbnails are made once, kept in the per-user album and read back from it;
// the remembered position shows the page that holds it.
TEST_F(GridTest, RecordsAreMadeOnceAndThePositionShowsItsPage) {
    const fs::path bk = program_ / "Contents/Fv/Land/Bk";
    std::vector<std::string> files;
    for (int i = 0; i < 10; ++i) {
        const std::string name = "bk" + std::to_string(i) + ".jpg";
        writePicture(bk / name, 200, 100, RGB(0, 0, 20 * i));
        files.push_back(winPath(bk / name));
    }
    folivra::SetContentKind(folivra::kKindBackgrounds);
    std::string albumPath;
    char chosen[MAX_PATH] = "";
    {
        // This grid lives in its own block, so the later ones can know only what was saved.
        TemplateGrid grid;
        grid.Load(1, 4, 1, "Land_Bk.fls", "Bk");
        ASSERT_EQ(grid.Count(), 10);
        EXPECT_EQ(grid.FirstLine(), 0);
        grid.LoadVisible();
        EXPECT_EQ(grid.Album().Count(), 4) << "only the visible page is decoded";
        EXPECT_TRUE(grid.AlbumChanged());
        ASSERT_TRUE(grid.GetEntryThumbnail(0));
        // The entry keeps the width of the source picture, not that of the thumbnail.
        EXPECT_EQ(grid.Entry(0)->sourceWidth, 200);
        EXPECT_EQ(grid.GetEntryThumbnail(4), nullptr);
        grid.SetFirstLine(4);
        grid.LoadVisible();
        EXPECT_EQ(grid.Album().Count(), 8);
        // The user chose entry 7 (its record is the album's 8th).
        grid.GetEntryPath(7, chosen);
        // SavePosition takes an index into the album, not into the entries. The two agree here
        // only because the pages were loaded in order, so the record is looked up by path.
        const int index = grid.Album().FindPath(chosen);
        ASSERT_GE(index, 0);
        grid.SavePosition(index);
        // Saving writes the album, after which it no longer counts as changed.
        EXPECT_FALSE(grid.AlbumChanged());
        albumPath = grid.AlbumPath();
    }
    char ini[MAX_PATH];
    GetModuleIniPath(ini);
    char stored[MAX_PATH] = "";
    // The ini file maps the album's name to the full path of its per-user file.
    GetPrivateProfileStringA("FILEPATH", "Land_Bk.fls", "", stored, sizeof stored, ini);
    EXPECT_EQ(std::string(stored), albumPath);

    TemplateGrid again;
    again.Load(1, 4, 1, "Land_Bk.fls", "Bk");
    EXPECT_EQ(again.Album().Count(), 8) << "the saved records are read back";
    // The first line is rounded down to a whole page: entry 7 with 4 to a page gives 4, not 7.
    EXPECT_EQ(again.FirstLine(), 4) << "the page of four that holds entry 7";
    EXPECT_EQ(again.CurrentIndex(), 7);
    EXPECT_STREQ(again.CurrentPath(), again.PreviousPath());
    EXPECT_TRUE(again.IsSelected(7));
    again.LoadVisible();
    EXPECT_FALSE(again.AlbumChanged()) << "records of the visible page came from the album";

    // A file gone from the folder takes its record with it.
    std::string host = std::string(chosen).substr(2);
    std::replace(host.begin(), host.end(), '\\', '/');
    ASSERT_TRUE(fs::remove(host));
    TemplateGrid fewer;
    fewer.Load(1, 4, 1, "Land_Bk.fls", "Bk");
    // Load itself drops the record whose file is gone, 8 - 1 = 7, and marks the album as changed
    // so that the loss gets saved.
    EXPECT_EQ(fewer.Album().Count(), 7);
    EXPECT_TRUE(fewer.AlbumChanged());
    EXPECT_EQ(fewer.FirstLine(), 0) << "a position without its entry falls back to entry 0";
    EXPECT_EQ(fewer.CurrentIndex(), 0);
    EXPECT_EQ(folivra::ReadAlbumPos("Land_Bk.fls"), 0);
}

// A file whose path the album record cannot hold still shows, uncached.
TEST_F(GridTest, TooLongPathsShowWithoutARecord) {
    std::string deep = "Contents/Fv/Land/Layout/";
    // The run of d's fills the folder path up to 250 characters: with a base of 80 it is 170 long.
    // "\x.jpg" then makes 256, too long for an album record but still under MAX_PATH.
    const std::size_t base = winPath(program_ / deep).size();
    const std::string folder(std::max<std::size_t>(1, 250 - base), 'd');
    const fs::path dir = program_ / deep / folder;
    // Written beside and moved in: the picture writer keeps to shorter paths.
    writePicture(program_ / "x.jpg", 50, 50, RGB(255, 0, 0));
    fs::create_directories(dir);
    fs::rename(program_ / "x.jpg", dir / "x.jpg");
    // Guards the premise: with a shorter path the test would pass through the ordinary album route
    // and prove nothing.
    ASSERT_GT(winPath(dir / "x.jpg").size(), kAlbumItemMaxPath);
    folivra::SetContentKind(folivra::kKindLayouts);
    TemplateGrid grid;
    grid.Load(1, 4, 1, "Long.fls", ("Land\\Layout\\" + folder).c_str());
    ASSERT_EQ(grid.Count(), 1);
    grid.LoadVisible();
    EXPECT_TRUE(grid.GetEntryThumbnail(0));
    EXPECT_EQ(grid.Album().Count(), 0);
}

TEST_F(GridTest, HorizontalCellsRunDownEachColumn) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "GridTestParent";
    RegisterClassA(&wc);
    HWND parent = CreateWindowExA(0, "GridTestParent", "", WS_POPUP, 0, 0, 600, 400, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(parent);
    TemplateGrid grid;
    // There is nothing to list under these names; the cells depend only on the 2 by 4 layout.
    grid.Load(2, 4, 1, "none.fls", "none");
    // Three sample rectangles set the spacing: 70 - 10 = 60 from column to column and 80 - 20 = 60
    // from row to row. Cell n therefore stands at x = 10 + 60 * (n / 2), y = 20 + 60 * (n % 2).
    RECT first{10, 20, 60, 60}, across{70, 20, 120, 60}, down{10, 80, 60, 120};
    ASSERT_EQ(grid.CreateCells("TemplateWnd", "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, first, across, down, parent,
                               500, parent),
              1);
    ASSERT_EQ(grid.CellCount(), 8);
    auto at = [&](int n) {
        RECT r{};
        GetWindowRect(grid.Cell(n)->GetHwnd(), &r);
        POINT p{r.left, r.top};
        // GetWindowRect answers in screen coordinates, while the cells were placed in the
        // parent's.
        ScreenToClient(parent, &p);
        return p;
    };
    EXPECT_EQ(at(0).x, 10);
    EXPECT_EQ(at(1).x, 10);
    EXPECT_EQ(at(1).y, 80) << "cell 1 lies below cell 0";
    EXPECT_EQ(at(2).x, 70);
    EXPECT_EQ(at(2).y, 20) << "cell 2 tops the second column";
    // Control ids count up from the 500 given to CreateCells, so cell 3 has 503.
    EXPECT_EQ(GetDlgCtrlID(grid.Cell(3)->GetHwnd()), 503);
    grid.SetFirstLine(1);
    EXPECT_EQ(grid.EntryOfCell(500), 2) << "one scroll step moves by a column of two";
    // The cells go first, because destroying the parent would take their windows with it.
    grid.DestroyCells();
    DestroyWindow(parent);
}

}  // namespace
