// Scrolling the thumbnail grid: every cell re-bound to its new item shows what
// a new cell showing that item shows, pixel for pixel, whatever it showed before,
// and the screen never goes on showing a cell's old photo once it was re-bound.
#include "ViewsFixture.h"

#include "support/DibUtils.h"
#include "views/PreviewCell.h"
#include "win32/headless.h"

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace views_test {

namespace {

using namespace browser;

using GridScrollTest = PhotoAreaFixture;

// Photos of shapes whose boxes differ (wide, tall, one pixel, odd sizes), in
// repeating runs so a cell meets both the same box and another one; item 13
// is no JPEG at all and shows the placeholder the album draws for it.
fs::path MixedFolder() {
    struct Shape {
        int width, height;
    };
    const Shape shapes[] = {{160, 120}, {120, 160}, {1, 1}, {77, 33}, {160, 120}, {33, 77}, {200, 1}, {1, 200}, {64, 64}};
    const fs::path folder = fs::path(std::getenv("LH_SANDBOX")) / "photos" / "mixed";
    fs::create_directories(folder);
    for (int i = 0; i < 38; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "p%03d", i);
        const fs::path ppm = folder / (std::string(name) + ".ppm"), jpeg = folder / (std::string(name) + ".jpg");
        if (i == 13) {
            std::ofstream(jpeg, std::ios::binary) << "not a picture";
            continue;
        }
        const Shape& s = shapes[i % 9];
        {
            std::ofstream out(ppm, std::ios::binary);
            out << "P6\n" << s.width << " " << s.height << "\n255\n";
            for (int y = 0; y < s.height; ++y)
                for (int x = 0; x < s.width; ++x)
                    out << char(i * 37 + x) << char(i * 11 + y) << char(200 - i);
        }
        const std::string command = "cjpeg -quality 100 -sample 1x1 -outfile '" + jpeg.string() + "' '" + ppm.string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
        fs::remove(ppm);
    }
    return folder;
}

// The pixels where two pictures of width x height differ, as "x,y" (the first few).
std::string differences(HDC a, HDC b, int width, int height) {
    std::string out;
    int count = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (GetPixel(a, x, y) != GetPixel(b, x, y) && ++count <= 5)
                out += std::to_string(x) + "," + std::to_string(y) + " ";
    return count ? std::to_string(count) + " pixels differ: " + out : "";
}

TEST_F(GridScrollTest, ScrolledCellsShowWhatNewCellsShowForTheirItems) {
    // 4 x 2 cells of 80 x 80: ten rows of 38 items, the last one half full.
    MakeView(3, 80, 80, RECT{220, 40, 220 + 356, 40 + 175});
    Open(MixedFolder());
    ASSERT_EQ(List()->GetCount(), 38);
    ASSERT_EQ(Album()->Layout().columns, 4);
    ASSERT_EQ(Album()->Layout().rows, 2);
    // The screen has painted its picture: the views' backgrounds stand until it changes.
    views->SetBackgroundsDirty(0);
    SelectOnly({1, 2, 9, 13, 14, 22, 23, 37});
    const std::vector<int> selected = Selected();
    struct Step {
        const char* what;
        int row;
        COLORREF newBackground;  // 0: the screen's picture stays
    } steps[] = {{"a row down", 1, 0},
                 {"another", 2, 0},
                 {"a row up", 1, 0},
                 {"to the top", 0, 0},
                 {"jump to the end", 8, 0},
                 {"a row up from the end", 7, 0},
                 {"jump back", 4, 0},
                 {"a square photo's cell to the placeholder", 3, 0},
                 {"a new picture behind the grid", 3, RGB(90, 160, 210)},
                 {"two rows down on it", 5, 0},
                 {"a row down", 6, 0},
                 {"to the end again", 8, 0},
                 {"to the top again", 0, 0}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.newBackground) {
            RECT client = {};
            GetClientRect(screen, &client);
            GlobalFree(background);
            background = CreateFilledDib(client.right, client.bottom, step.newBackground, 0);
            views->SetBackgroundsDirty(1);
            Relayout();
            views->SetBackgroundsDirty(0);
        }
        views->ScrollToRow(step.row);
        const AlbumLayout& l = Album()->Layout();
        ASSERT_EQ(l.first, step.row * 4);
        const int shown = std::min(l.visible, List()->GetCount() - l.first);
        for (int s = 0; s < shown; ++s) {
            const int item = l.first + s;
            SCOPED_TRACE("item " + std::to_string(item));
            PreviewCell* cell = Album()->Cell(s);
            ASSERT_NE(cell, nullptr);
            EXPECT_EQ(cell->ItemIndex(), item);
            EXPECT_TRUE(cell->IsShown());
            EXPECT_TRUE(IsWindowVisible(cell->GetHwnd()));
            EXPECT_EQ(cell->IsSelected(), List()->IsSelected(item));
            EXPECT_EQ(List()->Item(item)->cellWindow, cell->GetHwnd());

            const RECT* r = Album()->CellRect(s);
            ASSERT_NE(r, nullptr);
            PreviewCell fresh;
            ASSERT_NE(fresh.PictureWnd::Create(Album()->GetHwnd(), r, nullptr, 0), nullptr);
            RECT client = {0, 0, r->right - r->left, r->bottom - r->top};
            fresh.SetBackground(fresh.GetBackgroundPart(&client));
            fresh.SetSelected(List()->IsSelected(item) > 0, 0);
            fresh.ShowItem(item);
            EXPECT_EQ(differences(cell->OffscreenDC(), fresh.OffscreenDC(), client.right, client.bottom), "");
            DestroyWindow(fresh.GetHwnd());
        }
        for (int s = shown; s < Album()->CellCount(); ++s)
            EXPECT_FALSE(IsWindowVisible(Album()->Cell(s)->GetHwnd())) << "slot " << s;
        // Only the page's items have a cell.
        for (int i = 0; i < List()->GetCount(); ++i) {
            if (i < l.first || i >= l.first + shown) {
                EXPECT_EQ(List()->Item(i)->cellWindow, nullptr) << "item " << i;
            }
        }
    }
    EXPECT_EQ(Selected(), selected);
}

// What the screen shows at the centre of each cell's place.
std::vector<COLORREF> ScreenCentres(CAlbumView* album, int cells) {
    std::vector<COLORREF> centres;
    for (int s = 0; s < cells; ++s) {
        const RECT* r = album->CellRect(s);
        POINT p = {(r->left + r->right) / 2, (r->top + r->bottom) / 2};
        ClientToScreen(album->GetHwnd(), &p);
        centres.push_back(lh::win32::headless::screenPixel(p.x, p.y));
    }
    return centres;
}

// A rebind hands the cells their new items before any of them paints; until each
// has painted, the screen must not go on showing its old photo beside cells that
// already show the new page.
TEST_F(GridScrollTest, ACellGivenAnotherItemNeverLeavesItsOldPhotoOnTheScreen) {
    // 4 x 2 cells, 24 photos of colours of their own: three pages, every thumbnail loaded.
    MakeView(3, 80, 80, RECT{220, 40, 220 + 356, 40 + 175});
    Open(PhotoFolder("twentyfour", 24, 160, 120));
    ASSERT_EQ(List()->GetCount(), 24);
    ASSERT_EQ(Album()->Layout().visible, 8);
    views->SetBackgroundsDirty(0);
    auto paintCells = [&] {
        for (int s = 0; s < Album()->CellCount(); ++s)
            UpdateWindow(Album()->Cell(s)->GetHwnd());
    };
    paintCells();
    int first = 0;
    for (int row : {1, 0, 4, 3, 1, 0}) {
        SCOPED_TRACE("to row " + std::to_string(row));
        const std::vector<COLORREF> before = ScreenCentres(Album(), 8);
        for (int s = 0; s < 8; ++s)
            ASSERT_TRUE(Near(before[s], PhotoColour(first + s))) << "slot " << s << " before the scroll";
        views->ScrollToRow(row);
        ASSERT_EQ(Album()->Layout().first, row * 4);
        const std::vector<COLORREF> during = ScreenCentres(Album(), 8);
        for (int s = 0; s < 8; ++s)
            EXPECT_FALSE(Near(during[s], PhotoColour(first + s)))
                << "slot " << s << " still shows photo " << first + s << " in place of " << row * 4 + s;
        first = row * 4;
        paintCells();
        const std::vector<COLORREF> after = ScreenCentres(Album(), 8);
        for (int s = 0; s < 8; ++s)
            EXPECT_TRUE(Near(after[s], PhotoColour(first + s))) << "slot " << s << " once painted";
    }
}

}  // namespace

}  // namespace views_test
