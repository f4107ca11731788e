// The film strip's arithmetic: how many cells it shows, how its width is
// fitted to whole cells, where a drag may drop; and its item list's inserts
// and moves keeping the current item.
#include "project_engine/WorkspacePanels.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

// Checks the strip at three depths: plain functions on widths and cell numbers, an item list
// without a window, and a live strip whose owner window logs the notifications it gets. The
// fixture fills the live strip with twelve items in five visible cells and then empties the log,
// so each window test starts at item 0 with nothing heard. Clicks go as mouse messages to the cell
// windows, and the tests then read the log, the current item and the first visible one.
TEST(PageStrip, CapacityCountsWholeCellsWithGapsAndAPartialLastCell) {
    struct Case {
        int client, cell, capacity;
    };
    // Cells 60 wide with 1-pixel gaps: n cells need n * 61 - 1 pixels.
    for (const Case& c : {Case{0, 60, 1}, Case{60, 60, 1}, Case{121, 60, 2}, Case{120, 60, 2}, Case{122, 60, 3},
                          Case{304, 60, 5}, Case{305, 60, 6}, Case{1, 0, 2}}) {
        SCOPED_TRACE(std::to_string(c.client) + " / " + std::to_string(c.cell));
        // Each row equals client / (cell + 1) + 1 in whole numbers: 304 / 61 is 4, so 5 cells, and
        // 305 / 61 is 5, so 6. The gap keeps the divisor above zero even for a cell width of 0,
        // where 1 / 1 + 1 gives 2.
        EXPECT_EQ(StripCapacity(c.client, c.cell), c.capacity);
    }
}

TEST(PageStrip, FittingTheWidthLeavesWholeCellsOnly) {
    const int w = 57;
    // A whole multiple of w + 1 gives up one pixel; k (w + 1) - 1 a whole cell.
    EXPECT_EQ(StripWidthExcess(4 * (w + 1), w), 1);
    EXPECT_EQ(StripWidthExcess(4 * (w + 1) - 1, w), w + 1);
    for (int film = 100; film < 700; film += 37) {
        SCOPED_TRACE(film);
        // The excess follows film % (w + 1) + 1: for film 100 that is 42 + 1 = 43, leaving 57, one
        // whole cell. A width that already fits shrinks again, 231 to 173, so fitting twice loses
        // a cell.
        const int fitted = film - StripWidthExcess(film, w);
        EXPECT_EQ((fitted + 1) % (w + 1), 0) << "k cells and k - 1 gaps";
        EXPECT_EQ(StripCapacity(fitted, w), (fitted + 1) / (w + 1)) << "no partial cell";
    }
}

TEST(PageStrip, TheCoverNeitherDragsNorTakesADrop) {
    struct Case {
        int first, source, target, mark;
        const char* what;
    };
    // The mark is the target's cell number, not its item: with first 3, target 1 gives 1 and not
    // 4. The cover is item 0, so first + cell decides, and cell 0 becomes a valid source or target
    // once the strip is scrolled.
    for (const Case& c : {
             Case{0, 2, 1, 1, "page 2 before page 1"},
             Case{0, 1, 3, 3, "page 1 after page 3"},
             Case{0, 0, 2, -1, "the cover does not drag"},
             Case{0, 2, 0, -1, "nothing drops on the cover"},
             Case{0, 2, 2, -1, "the source cell is no target"},
             Case{0, 2, -1, -1, "no cell under the pointer"},
             Case{3, 0, 1, 1, "scrolled: cell 0 holds page 3"},
             Case{1, 1, 0, 0, "scrolled: cell 0 holds page 1"},
         }) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(StripDropMark(c.first, c.source, c.target), c.mark);
    }
}

// Items named by their index, the list's current item tracked through moves.
struct Names {
    ThumbItemList list{10, 10};
    explicit Names(int n) {
        for (int i = 0; i < n; ++i)
            list.Add(item(std::to_string(i).c_str()));
    }
    static ThumbItem* item(const char* name) {
        ThumbItemDesc d{};
        std::snprintf(d.name, sizeof d.name, "%s", name);
        return new ThumbItem(&d);
    }
    std::string order() const {
        std::string s;
        for (int i = 0; i < list.Count(); ++i)
            s += list.GetAt(i)->GetName();
        return s;
    }
    std::string current() const { return list.GetAt(list.GetCurrent()) ? list.GetAt(list.GetCurrent())->GetName() : ""; }
};

TEST(PageStrip, MovesAndInsertsKeepTheCurrentItem) {
    struct Case {
        int from, to, current;
        const char* order;
    };
    // The target is the index the item ends up at: moving 1 to 3 turns 01234 into 02314. In the
    // first row the current item 2 slides from index 2 to 3, so the list has to shift its current
    // index with the items.
    for (const Case& c : {Case{3, 1, 2, "03124"}, Case{1, 3, 2, "02314"}, Case{2, 0, 2, "20134"},
                          Case{0, 4, 4, "12340"}, Case{4, 4, 1, "01234"}}) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
        Names n(5);
        n.list.SetCurrent(c.current);
        const std::string before = n.current();
        EXPECT_EQ(n.list.Move(c.from, c.to), 1);
        EXPECT_EQ(n.order(), c.order);
        EXPECT_EQ(n.current(), before);
    }
    Names n(3);
    EXPECT_EQ(n.list.Move(0, 3), 0) << "outside the items";
    EXPECT_EQ(n.list.Move(-1, 1), 0);
    EXPECT_EQ(n.order(), "012");
    n.list.SetCurrent(1);
    // Inserting at the current index pushes item 1 from index 1 to 2, and the current index must
    // follow it. Index 99 lies past the end and simply appends.
    n.list.Insert(1, Names::item("a"));
    n.list.Insert(99, Names::item("z"));
    EXPECT_EQ(n.order(), "0a12z");
    EXPECT_EQ(n.current(), "1");
}

}  // namespace

namespace {

// A strip of months, clicked only: an owner window records what it hears.
std::vector<std::pair<WPARAM, LPARAM>> g_heard;

LRESULT CALLBACK ownerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // A selection keeps its own wParam; the other two messages are logged as 100 + msg, so neither
    // can pass for the expected pair {1, 2}.
    if (msg == kMsgListSelected || msg == kMsgListApplied || msg == kMsgStripDrop)
        g_heard.emplace_back(msg == kMsgListSelected ? wParam : 100 + msg, lParam);
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

struct ClickStrip : ::testing::Test {
    HWND owner = nullptr;
    PageStrip strip{0};

    // Cells 20 wide with 1-pixel gaps: a strip 104 wide shows 5.
    void SetUp() override {
        WNDCLASSA wc{};
        wc.lpfnWndProc = ownerProc;
        wc.lpszClassName = "ClickStripOwner";
        RegisterClassA(&wc);
        owner = CreateWindowExA(0, "ClickStripOwner", "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 100, nullptr, nullptr,
                                nullptr, nullptr);
        ASSERT_TRUE(owner);
        strip.SetCellSize(20, 20, -1);
        const RECT r{0, 0, 104, 20};
        ASSERT_TRUE(strip.Create(owner, &r, "", 0));
        strip.MoveTo(&r, 1, 1);
        strip.SetNotifyTarget(owner);
        for (int i = 0; i < 12; ++i) {
            ThumbItemDesc d{};
            std::snprintf(d.name, sizeof d.name, "%d", i);
            ASSERT_TRUE(strip.AddItem(&d, 0)) << "appended through the list's message";
        }
        strip.ScrollTo(2);
        // The log is global and outlives a test, so it is emptied last, after the setup calls that
        // could have added to it.
        g_heard.clear();
    }
    void TearDown() override {
        if (owner)
            DestroyWindow(owner);
    }
    // Takes a cell's position in the view; the item it shows is first visible + i.
    HWND cell(int i) const { return strip.GetCells()->GetAt(i)->GetHwnd(); }
};

TEST_F(ClickStrip, OnlyAClickThatChangesTheCurrentItemIsHeard) {
    ASSERT_EQ(strip.GetShown(), 5);
    ASSERT_EQ(strip.GetCurrentIndex(), 0);
    SendMessageA(cell(2), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    ASSERT_EQ(g_heard.size(), 1u);
    EXPECT_EQ(g_heard[0], (std::pair<WPARAM, LPARAM>{1, 2}));
    EXPECT_EQ(strip.GetCurrentIndex(), 2);
    EXPECT_NE(GetCapture(), cell(2)) << "a click does not take the mouse";

    // The same cell again, the button released, a double click: nothing.
    SendMessageA(cell(2), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    SendMessageA(cell(2), WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
    // Cell 1 does not hold the current item, so a double click handled like a click would show up
    // here.
    SendMessageA(cell(1), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(3, 3));
    EXPECT_EQ(g_heard.size(), 1u);
    EXPECT_EQ(strip.GetCurrentIndex(), 2);

    // Scrolled on, a cell names the item shown in it.
    strip.SetFirstVisible(4, 1);
    SendMessageA(cell(1), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    ASSERT_EQ(g_heard.size(), 2u);
    EXPECT_EQ(g_heard[1].second, 5);
}

TEST_F(ClickStrip, ShowingAnItemKeepsOneMoreAfterItInView) {
    struct Case {
        int first, index, shownFirst;
        const char* what;
    };
    for (const Case& c : {
             // With five cells the second-to-last is cell 3, so item 4 needs first = 4 - 3 = 1 and
             // item 11 needs 8, leaving cell 4 empty.
             Case{0, 4, 1, "in the last visible cell: moves to the second-to-last"},
             Case{0, 3, 0, "in the second-to-last cell already: the view stays"},
             Case{5, 1, 1, "left of the view: it becomes the first"},
             Case{0, 11, 8, "the last item: one empty cell after it"},
         }) {
        SCOPED_TRACE(c.what);
        strip.SetFirstVisible(c.first, 1);
        strip.ScrollTo(2);
        // ScrollTo(2) goes back to item 0 and the start of the list, so the row's view has to be
        // set again after it.
        strip.SetFirstVisible(c.first, 1);
        ASSERT_TRUE(strip.SelectItem(c.index, 0)) << "shown through the list's message";
        EXPECT_EQ(strip.GetCurrentIndex(), c.index);
        EXPECT_EQ(strip.GetFirstVisible(), c.shownFirst);
    }
    EXPECT_EQ(strip.SelectItem(11, 0), 0) << "already current: nothing happens";
    EXPECT_EQ(strip.SelectItem(12, 0), 0) << "outside the items";
    EXPECT_EQ(strip.GetFirstVisible(), 8);
    EXPECT_TRUE(g_heard.empty()) << "showing is no click";
}

TEST_F(ClickStrip, ScrollKnowsTheStartAndTheEndOnly) {
    strip.SelectItem(6, 0);
    EXPECT_EQ(strip.Scroll(1, 0), 0) << "other codes do nothing";
    EXPECT_EQ(strip.GetCurrentIndex(), 6);
    EXPECT_EQ(strip.Scroll(kListScrollToEnd, 0), 1);
    EXPECT_EQ(strip.GetCurrentIndex(), 11);
    // The end here means a full view, 12 - 5 = 7, without the empty cell that SelectItem(11, 0)
    // leaves at first 8.
    EXPECT_EQ(strip.GetFirstVisible(), 7);
    EXPECT_EQ(strip.Scroll(2, 0), 1);
    EXPECT_EQ(strip.GetCurrentIndex(), 0);
    EXPECT_EQ(strip.GetFirstVisible(), 0);
    ThumbItemDesc d{};
    ASSERT_TRUE(strip.AddItem(&d, 0));
    EXPECT_EQ(strip.GetCount(), 13);
    EXPECT_EQ(strip.GetCurrentIndex(), 0) << "an appended item is not made current";
}

}  // namespace
