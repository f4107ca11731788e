// The layout picker's grid on the headless screen: selections by message,
// click and double click keep the first visible item even, and a double
// click tells the owner which item was chosen.
#include <gtest/gtest.h>

#include "PickerGrid.h"

#include "DibTest.h"
#include "WndTesting.h"

#include <cstdio>

namespace print {
namespace {

using namespace wndtest;

struct PickerGrid : WndFixture {
    HWND host = nullptr;
    PickerGridWnd* grid = nullptr;
    // 40 x 40 cells two a row, three rows on screen: six places, 20 items.
    void SetUp() override {
        WndFixture::SetUp();
        host = makeHost(0, 0, 300, 300);
        grid = new PickerGridWnd;
        grid->SetCellSize(40, 40, -1);
        grid->SetGaps(2, 2);
        RECT r{10, 10, 10 + 84, 10 + 126};
        ASSERT_TRUE(grid->Create(host, &r, nullptr, WS_VISIBLE));
        for (int i = 0; i < 20; ++i) {
            ThumbItemDesc d{};
            d.source = dibtest::make(8, 2, 24, [](int, int) { return RGB(10, 20, 30); });
            std::snprintf(d.name, sizeof d.name, "layout %d", i);
            grid->AddItem(&d, 0);
        }
        RECT r2 = r;
        r2.bottom += 1;
        grid->MoveTo(&r2, 1);
        pump();
        ASSERT_EQ(grid->GetShown(), 6);
    }
    void TearDown() override {
        delete grid;
        DestroyWindow(host);
        hl::resetInputState();
    }
    POINT centre(int cellIndex) { return at(grid->GetCells()->GetAt(cellIndex)->GetHwnd(), 20, 20); }
};

TEST_F(PickerGrid, SelectionsKeepTheFirstVisibleItemEven) {
    struct Step {
        int select, first;
    } steps[] = {
        {3, 0},    // inside the view
        {5, 2},    // the last row: one row pair on
        {13, 10},  // far below: its row pair and the next
        {19, 14},  // the last item: the grid ends at its last full row pair
        {9, 8},    // above the view: its row comes first
        {8, 8},
    };
    for (const Step& s : steps) {
        SendMessageA(grid->GetHwnd(), kMsgListCommand, kListSelectItem, s.select);
        EXPECT_EQ(grid->GetCurrentIndex(), s.select);
        EXPECT_EQ(grid->GetFirstVisible(), s.first) << s.select;
    }
}

TEST_F(PickerGrid, ClicksScrollByRowsAndADoubleClickTellsTheOwner) {
    POINT p = centre(5);
    hl::click(p.x, p.y);
    pump();
    EXPECT_EQ(grid->GetCurrentIndex(), 5);
    EXPECT_EQ(grid->GetFirstVisible(), 2);

    hostLog().clear();
    p = centre(2);  // item 4
    hl::mouseMove(p.x, p.y + 200);  // let a double click lapse
    pump();
    hl::click(p.x, p.y);
    hl::click(p.x, p.y);
    pump();
    EXPECT_EQ(grid->GetCurrentIndex(), 4);
    EXPECT_EQ(grid->GetFirstVisible(), 2);
    int told = -1;
    for (const Logged& m : hostLog())
        if (m.msg == kMsgListApplied)
            told = int(m.l);
    EXPECT_EQ(told, 4);
}

TEST_F(PickerGrid, CellsShowALightBackgroundAndTheCurrentOneAHighlight) {
    SendMessageA(grid->GetHwnd(), kMsgListCommand, kListSelectItem, 3);
    pump();
    UpdateWindow(host);
    pump();
    HWND current = grid->GetCells()->GetAt(3)->GetHwnd();
    HWND other = grid->GetCells()->GetAt(2)->GetHwnd();
    // The 8 x 2 pictures are fitted 40 x 10 across the middle of the cells.
    EXPECT_EQ(pixelOf(current, 0, 5), kCellHighlight);
    EXPECT_EQ(pixelOf(current, 2, 5), kSquareCellBackground) << "a 40-pixel cell's pen is 1 wide";
    EXPECT_EQ(pixelOf(other, 0, 5), kSquareCellBackground);
    EXPECT_EQ(pixelOf(other, 20, 20), RGB(10, 20, 30)) << "the picture in the middle";
    struct {
        int side, pen;
    } pens[] = {{40, 1}, {59, 1}, {60, 2}, {120, 3}};
    for (const auto& p : pens)
        EXPECT_EQ(SquareThumbCell::PenWidth(p.side), p.pen) << p.side;
}

}  // namespace
}  // namespace print
