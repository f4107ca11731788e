// Thumbnail lists: items, cells, scrolling through a few hundred items,
// selection and the notices to the parent, all through message 2108.
#include "support/ThumbList.h"

#include "support/ModuleShell.h"

#include "DibTest.h"
#include "WndTesting.h"

#include <cstring>

using namespace wndtest;

namespace {

// Red and green both depend on the index, so a pixel identifies an item. Item 150 gives 150 and
// 1050 % 256 = 26; from 256 on the colours repeat.
COLORREF colourOf(int i) { return RGB(i % 256, (i * 7) % 256, 200); }

ThumbItemDesc desc(int i, int selected = 0) {
    ThumbItemDesc d{};
    COLORREF c = colourOf(i);
    // The colour is captured by value because c is local to this call.
    d.source = dibtest::make(8, 8, 24, [c](int, int) { return c; });
    d.selected = selected;
    std::snprintf(d.name, sizeof d.name, "item %d", i);
    return d;
}

// Tests call build() themselves, since they need different item counts and widths. The host
// therefore stays null until then, and TearDown checks for that.
struct ThumbListTest : WndFixture {
    HWND host = nullptr;
    ThumbListWnd list;
    // Cells 20 x 20 in a list 100 wide: five cells, the last partly visible.
    void build(int items, int width = 100) {
        host = makeHost(0, 0, 400, 200);
        list.SetCellSize(20, 20, -1);
        RECT r{10, 10, 10 + width, 30};
        ASSERT_TRUE(list.Create(host, &r, nullptr, WS_VISIBLE));
        for (int i = 0; i < items; ++i) {
            ThumbItemDesc d = desc(i);
            ASSERT_EQ(list.AddItem(&d, 0), 1);
        }
        // One pixel wider than at creation, so that the move changes the size and the cells are
        // laid out with the items already added.
        RECT r2{10, 10, 10 + width + 1, 30};
        list.MoveTo(&r2, 1, 0);
        pump();
    }
    void TearDown() override {
        if (host)
            DestroyWindow(host);
    }
    // Copies the matching entries out of the host's log without removing them. Counts keep growing
    // over a test until hostLog() is cleared.
    std::vector<Logged> notices(UINT msg) {
        std::vector<Logged> out;
        for (auto& m : hostLog())
            if (m.msg == msg)
                out.push_back(m);
        return out;
    }
    // Takes the position of a visible cell; the item it shows is GetFirstVisible() + i.
    HWND cell(int i) { return list.GetCells()->GetAt(i)->GetHwnd(); }
};

}  // namespace

TEST_F(ThumbListTest, CapacityCountsAPartlyVisibleCell) {
    build(0, 100);
    // Widths 83 and 41 are exact fits for cells of 20 with single-pixel gaps (4 * 20 + 3 and 2 *
    // 20 + 1) and call for no further cell. At 100 a fifth cell is cut off by the edge yet still
    // counts, and 21 already asks for a second.
    struct Case {
        int width, capacity;
    } cases[] = {{100, 5}, {83, 4}, {20, 1}, {21, 2}, {41, 2}};
    for (auto c : cases) {
        RECT r{10, 10, 10 + c.width, 30};
        list.MoveTo(&r, 0, 0);
        EXPECT_EQ(list.GetCapacity(), c.capacity) << "width " << c.width;
        EXPECT_EQ(list.GetCells()->Count(), c.capacity);
    }
}

TEST_F(ThumbListTest, CellsShowTheirItemsAndTheHighlight) {
    build(300);
    ASSERT_EQ(list.GetShown(), 5);
    EXPECT_EQ(pixelOf(cell(0), 10, 10), colourOf(0));
    EXPECT_EQ(pixelOf(cell(3), 10, 10), colourOf(3));
    EXPECT_EQ(pixelOf(list.GetHwnd(), 20, 10), kListBackground) << "the gap between the cells";
    list.SelectItem(2, 0);
    UpdateWindow(list.GetHwnd());
    pump();
    // A point 1 pixel from the left edge lies in the highlight, while the middle of the cell must
    // still show the picture.
    EXPECT_EQ(pixelOf(cell(2), 1, 10), kCellHighlight);
    EXPECT_EQ(pixelOf(cell(2), 10, 10), colourOf(2));
    EXPECT_NE(pixelOf(cell(1), 1, 10), kCellHighlight);
}

TEST_F(ThumbListTest, ScrollingAFewHundredItems) {
    build(300);
    EXPECT_EQ(list.Step(0, 0), 0) << "already at the start";
    EXPECT_EQ(list.Step(1, 0), 1);
    EXPECT_EQ(list.GetFirstVisible(), 1);
    list.SetFirstVisible(150, 0);
    pump();
    EXPECT_EQ(pixelOf(cell(0), 10, 10), colourOf(150));
    // The answer 1 does not mean that the list moved: the position is still 150 afterwards.
    EXPECT_EQ(list.Scroll(1, 0), 1) << "codes other than 3 do nothing";
    EXPECT_EQ(list.GetFirstVisible(), 150);
    EXPECT_EQ(list.Scroll(kListScrollToEnd, 0), 1);
    // The last five items fill the cells, so the first visible is 300 - 5 = 295. Scrolling to the
    // end also makes the last item current.
    EXPECT_EQ(list.GetFirstVisible(), 295);
    EXPECT_EQ(list.GetCurrentIndex(), 299);
    EXPECT_EQ(list.Step(1, 0), 0) << "the last item is shown";
    pump();
    EXPECT_EQ(pixelOf(cell(4), 10, 10), colourOf(299));
}

TEST_F(ThumbListTest, SelectingScrollsTheItemIntoView) {
    build(10, 80);  // four cells
    ASSERT_EQ(list.GetShown(), 4);
    EXPECT_EQ(list.SelectItem(5, 0), 1);
    // The list scrolls just far enough: item 5 lands in the last of the four cells, so the first
    // is 5 - 4 + 1 = 2. Item 1 then lies before the view and becomes the first itself.
    EXPECT_EQ(list.GetFirstVisible(), 2);
    EXPECT_EQ(list.SelectItem(1, 0), 1);
    EXPECT_EQ(list.GetFirstVisible(), 1);
    EXPECT_EQ(list.SelectItem(1, 0), 0) << "already current";
    EXPECT_EQ(list.SelectItem(10, 0), 0) << "out of range";
    // Unlike 10, the index -1 is accepted and clears the selection.
    EXPECT_EQ(list.SelectItem(-1, 0), 1);
    EXPECT_EQ(list.GetCurrentIndex(), -1);
}

TEST_F(ThumbListTest, ClicksAndDoubleClicksNotifyTheParent) {
    build(300);
    list.SetFirstVisible(40, 0);
    pump();
    // Drops what creation and scrolling logged, so the counts below cover the clicks alone.
    hostLog().clear();
    POINT p = at(cell(2), 10, 10);
    hl::click(p.x, p.y);
    pump();
    auto clicked = notices(kMsgListSelected);
    ASSERT_EQ(clicked.size(), 1u);
    EXPECT_EQ(clicked[0].w, WPARAM(1));
    // The third cell with the view starting at 40 shows item 42; the notice carries the item
    // index, not the cell's.
    EXPECT_EQ(clicked[0].l, LPARAM(42));
    EXPECT_EQ(list.GetCurrentIndex(), 42);
    // The second click of a double click selects nothing new, so only 2110 follows.
    hl::click(p.x, p.y);
    pump();
    EXPECT_EQ(notices(kMsgListSelected).size(), 1u);
    auto applied = notices(kMsgListApplied);
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0].l, LPARAM(42));
    // A notify target takes the notices in place of the parent.
    HWND other = makeHost(300, 300, 10, 10);
    list.SetNotifyTarget(other);
    hostLog().clear();
    // A hovered cell holds the capture until the pointer has left it.
    POINT q = at(cell(0), 10, 10);
    hl::mouseMove(q.x, q.y);
    pump();
    hl::click(q.x, q.y);
    pump();
    EXPECT_EQ(list.GetCurrentIndex(), 40);
    ASSERT_EQ(notices(kMsgListSelected).size(), 1u);
    // TearDown destroys the host but knows nothing of this window.
    DestroyWindow(other);
}

TEST_F(ThumbListTest, RemovingItems) {
    build(8, 80);
    EXPECT_EQ(list.RemoveSelected(0), 0) << "nothing current";
    EXPECT_EQ(list.GetCount(), 8);
    list.SelectItem(7, 0);
    // Item 7 is the last of eight and four are shown, so the view starts at 4. Removing it leaves
    // seven, and the start falls back to 7 - 4 = 3.
    EXPECT_EQ(list.GetFirstVisible(), 4);
    EXPECT_EQ(list.RemoveSelected(0), 1);
    EXPECT_EQ(list.GetCount(), 7);
    EXPECT_EQ(list.GetFirstVisible(), 3) << "limited to count - shown";
    list.SelectItem(5, 0);
    // Removing an item before the current one shifts the current index from 5 to 4. The name
    // checked below proves that the selection followed the item and did not stay with the number.
    EXPECT_EQ(list.RemoveItem(2, 0), 1);
    EXPECT_EQ(list.GetCurrentIndex(), 4) << "the same item stays current";
    EXPECT_TRUE(list.GetItems()->GetAt(4)->IsSelected());
    EXPECT_STREQ(list.GetItems()->GetAt(4)->GetName(), "item 5");
    // Six items are left, so 5 is the last valid index and 6 is refused.
    EXPECT_EQ(list.RemoveItem(6, 0), 0) << "out of range";
    EXPECT_EQ(list.RemoveItem(5, 0), 1) << "after the current one";
    EXPECT_EQ(list.GetCurrentIndex(), 4);
    EXPECT_EQ(list.RemoveItem(-1, 0), 1) << "-1 removes the current item";
    EXPECT_EQ(list.GetCurrentIndex(), -1);
    EXPECT_EQ(list.GetCount(), 4);
}

TEST_F(ThumbListTest, ReplacingAPictureRebindsItsCell) {
    build(6);
    list.SelectItem(1, 0);
    // The new pictures differ from the items' 8 x 8 originals in size as well as colour, and go to
    // item 1 as the current one and to item 3 by index.
    HGLOBAL red = dibtest::solid24(20, 20, RGB(255, 0, 0));
    EXPECT_EQ(list.SetCurrentImage(red, 0), 1);
    HGLOBAL green = dibtest::solid24(40, 40, RGB(0, 255, 0));
    EXPECT_EQ(list.SetImageAt(green, 3, 0), 1);
    pump();
    EXPECT_EQ(pixelOf(cell(1), 10, 10), RGB(255, 0, 0));
    EXPECT_EQ(pixelOf(cell(3), 10, 10), RGB(0, 255, 0));
    HGLOBAL spare = dibtest::solid24(4, 4, 0);
    EXPECT_EQ(list.SetImageAt(spare, 99, 0), 0);
    // A refused picture still belongs to the caller. The two accepted ones are not freed here.
    GlobalFree(spare);
}

TEST(ThumbItem, ThumbnailsFitTheBoxKeepingTheAspect) {
    // The longer side fills the box and the other follows in proportion: 40 x 20 in a box of 20
    // gives 20 x 10. For 300 x 1 in a box of 30 the height would come to 0.1, and the result is
    // held at 1 so that the thumbnail never becomes empty.
    struct Case {
        int w, h, boxW, boxH, tw, th;
    } cases[] = {{40, 20, 20, 20, 20, 10}, {20, 40, 20, 20, 10, 20}, {20, 20, 20, 20, 20, 20}, {300, 1, 30, 30, 30, 1}};
    for (auto c : cases) {
        ThumbItemDesc d{};
        d.source = dibtest::solid24(c.w, c.h, RGB(1, 2, 3));
        ThumbItem item(&d);
        item.SetBox(c.boxW, c.boxH);
        DibView v(item.GetThumbnail());
        ASSERT_TRUE(v.ok());
        EXPECT_EQ(v.width, c.tw) << c.w << "x" << c.h;
        EXPECT_EQ(v.height, c.th) << c.w << "x" << c.h;
    }
    ThumbItemDesc none{};
    ThumbItem empty(&none);
    EXPECT_EQ(empty.GetThumbnail(), nullptr);
}

TEST(ThumbItemList, TheSelectedFlagOfADescriptorMakesTheItemCurrent) {
    ThumbItemList items(10, 10);
    ThumbItemDesc a{}, b{};
    b.selected = 1;
    items.Add(new ThumbItem(&a));
    items.Add(new ThumbItem(&b));
    EXPECT_EQ(items.GetCurrent(), 1);
    EXPECT_EQ(items.Add(nullptr), 0);
    // Making one item current takes the selected flag from the previous one, so the two never
    // carry it together.
    EXPECT_EQ(items.SetCurrent(0), 1);
    EXPECT_FALSE(items.GetAt(1)->IsSelected());
    EXPECT_TRUE(items.GetAt(0)->IsSelected());
}

namespace {
std::vector<std::pair<unsigned long, std::string>> g_tips;
// Keeps what is sent to object 15 and ignores the rest. Message 1 has the tip text in w, which is
// copied at once into a string; for other messages w is not read as text.
long RecordTips(long object, unsigned long message, unsigned long, long w, long) {
    if (object == 15)
        g_tips.emplace_back(message, message == 1 ? reinterpret_cast<const char*>(w) : "");
    return 0;
}
}  // namespace

TEST_F(ThumbListTest, HoveringACellShowsItsNameAsATip) {
    hl::mouseMove(300, 150);  // away from the cells, wherever an earlier case left the pointer
    build(10);
    g_tips.clear();
    SetSharedObjectSender(RecordTips);
    POINT p = at(cell(1), 5, 5);
    hl::mouseMove(p.x, p.y);
    pump();
    // A second move inside the same cell must not show the tip again.
    hl::mouseMove(p.x + 2, p.y);
    pump();
    ASSERT_EQ(g_tips.size(), 1u) << "shown once on entering";
    EXPECT_EQ(g_tips[0].second, "item 1");
    // The capture lets the cell see the pointer move outside its own window, which is how it
    // learns that it has been left.
    EXPECT_EQ(GetCapture(), cell(1));
    hl::mouseMove(p.x, p.y + 100);
    pump();
    EXPECT_EQ(GetCapture(), nullptr);
    ASSERT_EQ(g_tips.size(), 2u);
    EXPECT_EQ(g_tips[1].first, 2ul) << "hidden when the capture goes";
    // The sender is global, so it is taken out again before other tests run.
    SetSharedObjectSender(nullptr);
}
