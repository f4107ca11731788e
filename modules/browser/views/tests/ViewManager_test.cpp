// The view manager over the main screen's skin: the grid's layout and its
// scroll bar, the first visible index, the cell size, and the check before
// the photo modes.
#include "ViewsFixture.h"

#include "shell/BrowserIds.h"
#include "support/DibUtils.h"
#include "support/SpinSlider.h"
#include "trellui/Trellui.h"
#include "win32/headless_input.h"

namespace views_test {

namespace {

using namespace browser;

using ViewManagerTest = PhotoAreaFixture;

RECT windowIn(HWND window, HWND parent) {
    RECT r = {};
    GetWindowRect(window, &r);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// Small cells (80 x 80) over ten photos; each row is one shape of the photo area.
TEST_F(ViewManagerTest, GridLayoutsForTenPhotos) {
    struct Case {
        const char* what;
        int width, height, top;
        bool bar;
        int columns, rows, first, viewWidth, answer;
    };
    const Case cases[] = {
        {"all fit", 600, 175, 9, false, 7, 2, 0, 600, 1},
        // 4 x 2 cells leave a row to scroll: the bar takes 16 pixels, and a
        // first index of 9 is clamped to the first item of the last full page.
        {"scrolling grid", 356, 175, 9, true, 4, 2, 4, 340, 1},
        {"narrower than a cell and 8 pixels", 87, 300, 0, false, 0, 0, 0, 87, 0},
    };
    MakeView(3, 80, 80, RECT{220, 40, 220 + 356, 40 + 175});
    Open(PhotoFolder("ten", 10, 64, 48));
    ASSERT_EQ(List()->GetCount(), 10);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        area = RECT{220, 40, 220 + c.width, 40 + c.height};
        Album()->SetLayout(AlbumLayout{});
        List()->topIndex = c.top;
        EXPECT_EQ(views->MoveTo(&area), c.answer);
        const AlbumLayout& l = Album()->Layout();
        EXPECT_EQ(l.columns, c.columns);
        EXPECT_EQ(l.rows, c.rows);
        EXPECT_EQ(l.first, c.first);
        EXPECT_EQ(windowIn(views->GetViewWindow(), screen).right - area.left, c.viewWidth);
        EXPECT_EQ(views->Bar(1)->IsTrackShown(), c.bar ? 1 : 0);
        if (c.columns > 0) {
            EXPECT_EQ(l.rect.right, c.viewWidth);
        }
    }
}

TEST_F(ViewManagerTest, TheBarScrollsByRowsFromTheFirstVisibleIndex) {
    MakeView(3, 80, 80, RECT{220, 40, 220 + 356, 40 + 175});
    Open(PhotoFolder("ten", 10, 64, 48));
    List()->topIndex = 5;
    views->MoveTo(&area);
    int lo = -1, hi = -1, pos = -1;
    TrlGetScrollInfo(screen, kVerticalBarName, &lo, &hi, &pos);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 1);   // three rows of four, two on the page
    EXPECT_EQ(pos, 1);  // first index 4: the second row
    EXPECT_EQ(TrlGetScrollPage(screen, kVerticalBarName), 2);
    RECT track = {};
    ASSERT_EQ(views->GetScrollPartRect(kPartTrack, &track, screen, 1), 1);
    EXPECT_EQ(track.left, area.left + 340);
    // A shown part answers whether it waits for its picture; a hidden one never does.
    EXPECT_EQ(views->IsScrollPartShown(kPartTrack, 1), 1);
    EXPECT_EQ(views->IsScrollPartShown(kPartTrack, 0), 0);
    HGLOBAL picture = CreateFilledDib(track.right - track.left, track.bottom - track.top, RGB(200, 200, 200), 0);
    EXPECT_EQ(views->SetScrollPartBackground(kPartTrack, picture, 1), 1);
    GlobalFree(picture);
    EXPECT_EQ(views->IsScrollPartShown(kPartTrack, 1), 0);
    views->SetBackgroundsDirty(1);
    EXPECT_EQ(views->IsScrollPartShown(kPartTrack, 1), 1);

    // Scrolling a row moves the first index and asks the screen for a relayout.
    received.clear();
    views->ScrollToRow(0);
    EXPECT_EQ(List()->topIndex, 0);
    EXPECT_EQ(Count(kMsgViewsChanged), 1);
    EXPECT_EQ(Album()->Layout().first, 0);
    views->ScrollToRow(0);
    EXPECT_EQ(Count(kMsgViewsChanged), 1);  // already there
}

TEST_F(ViewManagerTest, AnEmptyFolderMovesTheViewAndHidesTheBar) {
    MakeView(3, 80, 80, RECT{220, 40, 220 + 356, 40 + 175});
    Open(PhotoFolder("ten", 10, 64, 48));
    ASSERT_TRUE(views->Bar(1)->IsTrackShown());
    fs::path empty = fs::path(std::getenv("LH_SANDBOX")) / "photos" / "empty";
    fs::create_directories(empty);
    Open(empty);
    ASSERT_EQ(List()->GetCount(), 0);
    area = RECT{230, 50, 530, 350};
    EXPECT_EQ(views->MoveTo(&area), 1);
    EXPECT_EQ(windowIn(views->GetViewWindow(), screen).left, 230);
    EXPECT_EQ(windowIn(views->GetViewWindow(), screen).right, 530);
    EXPECT_FALSE(views->Bar(1)->IsTrackShown());
    EXPECT_EQ(Album()->CountVisibleCells(), 0);
    EXPECT_EQ(views->MoveTo(&area), 0);  // nothing changed
}

TEST_F(ViewManagerTest, OnlyANewCellSizeRebuildsTheCellsAndReloadsThumbnails) {
    MakeView(3, 80, 80, RECT{220, 40, 220 + 600, 40 + 175});
    Open(PhotoFolder("ten", 10, 64, 48));
    ASSERT_EQ(Album()->CellCount(), 10);
    views->SetThumbSize(80, 80);
    EXPECT_EQ(Album()->CellCount(), 10);
    EXPECT_EQ(List()->ThumbWidth(), 70);
    views->SetThumbSize(120, 120);
    EXPECT_EQ(Album()->CellCount(), 0);
    EXPECT_EQ(List()->ThumbWidth(), 110);
    Relayout();
    EXPECT_EQ(Album()->CellCount(), 4);  // one row of four big cells
    EXPECT_EQ(Album()->CountVisibleCells(), 4);
}

TEST_F(ViewManagerTest, ThePhotoModesAreRefusedForAMissingOrUnreadableCurrentPhoto) {
    using namespace lh::win32::headless;
    fs::path folder = PhotoFolder("check", 3, 64, 48);
    MakeView(3, 80, 80, RECT{220, 40, 820, 215});
    Open(folder);
    List()->currentIndex = 1;
    EXPECT_EQ(ViewManager::CheckPhotoViewable(1), 0);
    EXPECT_EQ(ViewManager::CheckPhotoViewable(5), 0);

    fs::remove(folder / "p001.jpg");
    clearPromptCalls();
    EXPECT_EQ(ViewManager::CheckPhotoViewable(2), 0);  // the grid needs no file
    EXPECT_EQ(ViewManager::CheckPhotoViewable(1), 1);
    std::vector<PromptCall> calls = promptCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].kind, PromptKind::MessageBox);
    EXPECT_NE(calls[0].text.find(WindowsPath(folder / "p001.jpg")), std::string::npos) << calls[0].text;
    EXPECT_EQ(calls[0].caption, "Lumenharbor Browser");
}

TEST_F(ViewManagerTest, ModesOutsideOneToFiveDoNothing) {
    MakeView(3, 80, 80, RECT{220, 40, 820, 215});
    views->SetViewMode(7);
    EXPECT_EQ(views->GetViewWindow(), nullptr);
    EXPECT_EQ(views->MoveTo(&area), 0);
    EXPECT_EQ(views->Create(screen, &area, kViewStyle, kViewControlId, kVerticalBarName), nullptr);
    views->SetViewMode(3);
    EXPECT_NE(views->GetViewWindow(), nullptr);
}

}  // namespace

}  // namespace views_test
