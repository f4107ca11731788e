// Thumbnail grid: layout with gaps, multiple selection with Shift and Ctrl,
// dragging onto the canvas with the drop cursors and command 200, the item
// callback and the canvas commit.
#include "support/ThumbGrid.h"

#include "DibTest.h"
#include "WndTesting.h"
#include "editing/PhotoEditWnd.h"
#include "support/ModuleShell.h"
#include "support/SkinScreen.h"

#include <cstring>

using namespace wndtest;

namespace {

// The module's first screen: records the commands it gets.
class FirstScreen : public SkinScreen {
public:
    std::vector<int> commands;
    int OnCommand(int id, int, int) override {
        commands.push_back(id);
        return 77;
    }
};

// The callback is a plain function, so what it records has to be global; SetUp clears it before
// each test.
std::vector<int> g_called;
PhotoEditWnd* g_canvasForCallback = nullptr;
// Leaves a pending edit on the canvas, which gives the grid something to commit. The undo counts
// in the tests below depend on it.
void Callback(int index, void*) {
    g_called.push_back(index);
    if (g_canvasForCallback)
        g_canvasForCallback->SetPendingEdit("item");
}

// Puts the grid in a host at the left of the screen and the canvas in a separate window from x =
// 500. The space between them belongs to neither, which the drag test uses as a place where
// dropping is refused.
struct ThumbGridTest : WndFixture {
    HWND host = nullptr;
    HWND canvasWindow = nullptr;
    ThumbGridWnd* grid = nullptr;
    PhotoEditWnd canvas;
    FirstScreen screen;

    void SetUp() override {
        WndFixture::SetUp();
        g_called.clear();
        ResLibrary::SetInstance(GetModuleHandleA(nullptr));
        host = makeHost(0, 0, 300, 300);
        canvasWindow = makeHost(500, 0, 200, 200);
        canvas.SetHwnd(canvasWindow);
        SetCurrentCanvas(&canvas);
        g_canvasForCallback = &canvas;
        // The screen has to get slot 0: the drop test expects the command to arrive at the first
        // screen.
        ASSERT_EQ(ScreenSet::Add(&screen), 0);
        grid = new ThumbGridWnd;
        grid->SetCellSize(40, 40, -1);
        grid->SetGaps(2, 2);
        RECT r{10, 10, 10 + 166, 10 + 124};
        ASSERT_TRUE(grid->Create(host, &r, nullptr, WS_VISIBLE));
        // The red part of the colour is the item index modulo 256, so one pixel of a cell tells
        // which item it shows. Items 256 and up repeat the colours from 0 on.
        for (int i = 0; i < 300; ++i) {
            ThumbItemDesc d{};
            COLORREF c = RGB(i % 256, 100, 50);
            d.source = dibtest::make(4, 4, 24, [c](int, int) { return c; });
            std::snprintf(d.name, sizeof d.name, "clip %d", i);
            grid->AddItem(&d, 0);
        }
        RECT r2{10, 10, 10 + 166, 10 + 124};
        // One pixel wider than at creation, so that the move is a real change of size and the
        // cells are laid out with the items present. This gives the client width of 167 used
        // below.
        r2.right += 1;
        grid->MoveTo(&r2, 1);
        pump();
    }
    void TearDown() override {
        // The grid goes while its host window still exists, and the global canvas and screen
        // registrations are withdrawn before the fixture's members die. Resetting the input state
        // keeps a held key or button out of the next test.
        delete grid;
        ScreenSet::Remove(&screen);
        SetCurrentCanvas(nullptr);
        g_canvasForCallback = nullptr;
        DestroyWindow(host);
        DestroyWindow(canvasWindow);
        hl::resetInputState();
    }
    // The index is that of a visible cell, not of an item. The two agree until the grid is
    // scrolled; after that, cell 0 shows the item at GetFirstVisible().
    HWND cell(int i) { return grid->GetCells()->GetAt(i)->GetHwnd(); }
    POINT centre(int i) { return at(cell(i), 20, 20); }
    // Moves the pointer first and pumps, so the cell has handled the hover before the press
    // arrives.
    void clickCell(int i) {
        POINT p = centre(i);
        hl::mouseMove(p.x, p.y);
        pump();
        hl::click(p.x, p.y);
        pump();
    }
    // Walks the items by index, so the result is ascending whatever the order of the clicks.
    std::vector<int> selected() {
        std::vector<int> out;
        for (int i = 0; i < grid->GetCount(); ++i)
            if (grid->GetItems()->GetAt(i)->IsSelected())
                out.push_back(i);
        return out;
    }
};

}  // namespace

TEST_F(ThumbGridTest, CellsAreLaidOutInRowsWithGaps) {
    // Client 167 x 124: rows (40 + 124) / 42 = 3, columns (40 + 167) / 42 = 4.
    EXPECT_EQ(grid->GetCapacity(), 12);
    RECT r{};
    GetWindowRect(cell(1), &r);
    POINT o = at(grid->GetHwnd(), 0, 0);
    // A cell of 40 and a gap of 2 give a pitch of 42. With four columns, cell 4 opens the second
    // row, at x = 0 and y = 42.
    EXPECT_EQ(r.left - o.x, 42);
    GetWindowRect(cell(4), &r);
    EXPECT_EQ(r.left - o.x, 0);
    EXPECT_EQ(r.top - o.y, 42);
    EXPECT_EQ(pixelOf(cell(5), 20, 20), RGB(5, 100, 50));
    // Cell 0 covers x 0 to 39 and cell 1 starts at 42, so x = 41 falls between them.
    EXPECT_EQ(pixelOf(grid->GetHwnd(), 41, 20), kListBackground) << "the gap";
}

TEST_F(ThumbGridTest, ShiftSelectsARangeAndKeepsTheAnchorCurrent) {
    grid->SetMode(1);
    clickCell(2);
    EXPECT_EQ(selected(), (std::vector<int>{2}));
    hl::keyDown(VK_SHIFT);
    clickCell(5);
    hl::keyUp(VK_SHIFT);
    pump();
    EXPECT_EQ(selected(), (std::vector<int>{2, 3, 4, 5}));
    // The current item stays at 2 and serves as the anchor for the next Shift-click. Clicking 0
    // therefore selects 0 to 2 and drops 3 to 5, instead of extending the old range.
    EXPECT_EQ(grid->GetCurrent(), 2);
    EXPECT_EQ(grid->CountSelected(), 4);
    // Shift towards the start of the list.
    hl::keyDown(VK_SHIFT);
    clickCell(0);
    hl::keyUp(VK_SHIFT);
    pump();
    EXPECT_EQ(selected(), (std::vector<int>{0, 1, 2}));
}

TEST_F(ThumbGridTest, CtrlTogglesOnRelease) {
    grid->SetMode(1);
    clickCell(1);
    hl::keyDown(VK_CONTROL);
    clickCell(3);
    EXPECT_EQ(selected(), (std::vector<int>{1, 3}));
    // Item 1 is already selected, so this click takes it out of {1, 3} and leaves 3.
    clickCell(1);
    hl::keyUp(VK_CONTROL);
    pump();
    EXPECT_EQ(selected(), (std::vector<int>{3})) << "a Ctrl-click on a selected item unselects it";
    clickCell(7);
    EXPECT_EQ(selected(), (std::vector<int>{7})) << "a plain click selects one item";
}

TEST_F(ThumbGridTest, DraggingOntoTheCanvasSendsCommand200) {
    grid->SetMode(1);
    HCURSOR noDrop = LoadCursorA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kCursorNoDrop));
    HCURSOR drop = LoadCursorA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kCursorDrop));
    // Both cursors must load, or the comparisons with GetCursor() below could match on null.
    ASSERT_TRUE(noDrop);
    ASSERT_TRUE(drop);
    POINT p = centre(1);
    hl::mouseMove(p.x, p.y);
    pump();
    hl::mouseDown(p.x, p.y);
    pump();
    // The drag begins somewhere above 10 and at most 25 pixels from the press, so the test probes
    // both sides of the threshold.
    hl::mouseMove(p.x + 10, p.y);
    pump();
    EXPECT_FALSE(grid->IsDragging()) << "10 pixels do not start a drag";
    hl::mouseMove(p.x + 25, p.y);
    pump();
    EXPECT_TRUE(grid->IsDragging());
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_ARROW)) << "over the grid itself";
    // The host ends at x = 300 and the canvas begins at 500, so x = 400 is over neither.
    hl::mouseMove(400, 250);
    pump();
    EXPECT_EQ(GetCursor(), noDrop);
    POINT c = at(canvasWindow, 50, 50);
    hl::mouseMove(c.x, c.y);
    pump();
    EXPECT_EQ(GetCursor(), drop);
    hl::mouseUp(c.x, c.y);
    pump();
    EXPECT_EQ(screen.commands, (std::vector<int>{kDropCommand}));
    EXPECT_FALSE(grid->IsDragging());
    // A capture left behind would keep sending the mouse to the grid after the drop.
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(selected(), (std::vector<int>{1}));
    // A drop elsewhere sends nothing.
    hl::mouseMove(p.x, p.y);
    pump();
    hl::mouseDown(p.x, p.y);
    pump();
    hl::mouseMove(400, 250);
    pump();
    hl::mouseUp(400, 250);
    pump();
    // The list of commands is not cleared between the two drags, so 1 is the command from the
    // first drop.
    EXPECT_EQ(screen.commands.size(), 1u);
}

TEST_F(ThumbGridTest, CtrlDragSelectsThePressedItem) {
    grid->SetMode(1);
    clickCell(0);
    POINT p = centre(2);
    hl::mouseMove(p.x, p.y);
    pump();
    hl::keyDown(VK_CONTROL);
    hl::mouseDown(p.x, p.y);
    pump();
    // With Ctrl held the press alone changes nothing, because it may still become a click that
    // toggles on release. Once the pointer has moved 30 pixels it is a drag, and item 2 joins the
    // selection.
    EXPECT_EQ(selected(), (std::vector<int>{0}));
    hl::mouseMove(p.x, p.y + 30);
    pump();
    EXPECT_EQ(selected(), (std::vector<int>{0, 2}));
    hl::mouseUp(p.x, p.y + 30);
    hl::keyUp(VK_CONTROL);
    pump();
    EXPECT_EQ(selected(), (std::vector<int>{0, 2})) << "a drag does not toggle on release";
}

TEST_F(ThumbGridTest, DefaultModeCallsTheCallbackOnAChange) {
    grid->SetMode(2);
    grid->SetCallback(Callback, nullptr);
    clickCell(3);
    EXPECT_EQ(g_called, (std::vector<int>{3}));
    POINT p = centre(3);
    hl::mouseMove(p.x, p.y + 200);  // let a double click lapse
    pump();
    // Moves time on by 1000 without waiting, so the next click is not joined with the earlier one
    // into a double click. The real clock is restored straight after.
    lh::win32::useVirtualClock(true);
    lh::win32::advanceVirtualClock(1000);
    clickCell(3);
    lh::win32::useVirtualClock(false);
    EXPECT_EQ(g_called, (std::vector<int>{3})) << "clicking the current item again calls nothing";
}

TEST_F(ThumbGridTest, DoubleClickAppliesAnItemToTheCanvas) {
    grid->SetMode(1);
    grid->SetCallback(Callback, nullptr);
    clickCell(4);
    POINT p = centre(4);
    // Follows the click in clickCell at the same point with no time between, so the two make a
    // double click. The first selected item 4 and the second flips it back, hence the empty
    // selection below.
    hl::click(p.x, p.y);
    pump();
    EXPECT_EQ(g_called, (std::vector<int>{4}));
    EXPECT_EQ(canvas.GetUndoCount(), 1);
    EXPECT_EQ(selected(), (std::vector<int>{})) << "the double click flips the item's selection";
}

TEST_F(ThumbGridTest, ApplySelectedCommitsEachItemInOrder) {
    grid->SetMode(1);
    EXPECT_EQ(grid->ApplySelected(), 0) << "no callback";
    grid->SetCallback(Callback, nullptr);
    // Selected as 9 then 2, yet the callback gets 2 then 9: items are applied by index, not in the
    // order they were chosen. Each one adds its own undo step.
    grid->SetItemSelected(9, 0);
    grid->SetItemSelected(2, 0);
    EXPECT_EQ(grid->ApplySelected(), 1);
    EXPECT_EQ(g_called, (std::vector<int>{2, 9}));
    EXPECT_EQ(canvas.GetUndoCount(), 2);
    SetCurrentCanvas(nullptr);
    EXPECT_EQ(grid->ApplySelected(), 0) << "no canvas";
}

TEST_F(ThumbGridTest, ScrollingByRowsAndTheSavedPosition) {
    grid->SetItemsPerRow(4);
    EXPECT_EQ(grid->ScrollToRow(0), 0);
    // With four items to a row, row 50 starts at item 50 * 4 = 200.
    EXPECT_EQ(grid->ScrollToRow(50), 1);
    EXPECT_EQ(grid->GetFirstVisible(), 200);
    pump();
    EXPECT_EQ(pixelOf(cell(0), 20, 20), RGB(200, 100, 50));
    EXPECT_EQ(grid->GetItems()->GetAt(299) != nullptr, true);
    // The first visible index outlives the grid: it is read through a static method after the
    // object is gone, and the next grid turns it into a row, 200 / 4 = 50.
    delete grid;
    grid = nullptr;
    EXPECT_EQ(ThumbGridWnd::GetSavedFirst(), 200);
    grid = new ThumbGridWnd;
    grid->SetCellSize(40, 40, -1);
    grid->SetItemsPerRow(4);
    EXPECT_EQ(grid->GetSavedRow(), 50);
    RECT r{10, 10, 177, 134};
    ASSERT_TRUE(grid->Create(host, &r, nullptr, WS_VISIBLE));
    ThumbItemDesc d{};
    // The saved position can only be restored if the new grid has items there; 260 reaches past
    // 200. The descriptors carry no picture, so one can be reused for every item.
    for (int i = 0; i < 260; ++i)
        grid->AddItem(&d, 0);
    // Asks for item 201 to be current while the view returns to the saved first item, 200. A
    // second call with the same item has nothing to change and answers 0.
    EXPECT_EQ(grid->RestoreScroll(201), 1);
    EXPECT_EQ(grid->GetFirstVisible(), 200);
    EXPECT_EQ(grid->GetCurrent(), 201);
    EXPECT_EQ(grid->RestoreScroll(201), 0) << "unchanged selection";
}

TEST_F(ThumbGridTest, OutsideModeOneADoubleClickNotifiesTheParent) {
    grid->SetMode(2);
    clickCell(6);
    POINT p = centre(6);
    hl::click(p.x, p.y);
    pump();
    std::vector<LPARAM> applied;
    // The grid's parent is the host, so the notice lands in the host's log with the item index in
    // its LPARAM.
    for (auto& m : hostLog())
        if (m.msg == kMsgListApplied)
            applied.push_back(m.l);
    EXPECT_EQ(applied, (std::vector<LPARAM>{6}));
    EXPECT_EQ(grid->GetCurrent(), 6);
    EXPECT_EQ(canvas.GetUndoCount(), 0) << "nothing is applied to the canvas";
}
