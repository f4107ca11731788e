// The tree view lays out once after a batch of inserts or deletes: every
// script below runs on one tree without a read in between and on another with
// a read of the layout after each step, and both must end with the same scroll
// bars, client area, rows and item rectangles, whether the first read after
// the batch is a message or a paint.
#include "user_testing.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace usertest;

namespace {

// Every tree gets this row height, so the arithmetic of the scripts holds whatever the font: a
// window 12 * 16 + 4 = 196 pixels high shows twelve whole rows and a strip of a thirteenth while
// no sideways bar takes room.
constexpr int kRowHeight = 16;

// The defaulted comparison covers visibility and range together, so a hidden bar with a leftover
// range or position still counts as a difference.
struct Bar {
    bool shown = false;
    int min = 0, max = 0, page = 0, pos = 0;
    bool operator==(const Bar&) const = default;
};

// What a caller can see of the layout; items by their labels, so two trees compare.
struct Layout {
    Bar vertical, horizontal;
    RECT client{};
    std::string firstVisible, caret;
    std::vector<std::string> visibleRows;
    std::map<std::string, std::vector<LONG>> rects;  // row and label rectangles of the shown items
};

// RECT is a plain C struct without a comparison; expectSame needs this one for the client area.
bool operator==(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != 0; }

// A null handle and a handle the tree refuses get different marks, so a failed comparison tells an
// absent item from a deleted one.
std::string label(HWND t, HTREEITEM h) {
    if (!h)
        return "<none>";
    // Room for 63 characters: the longest labels, kWide with a two-digit number, have 47 and are
    // not cut, so they stay distinct.
    char text[64] = "";
    TVITEMA it{};
    it.mask = TVIF_TEXT;
    it.hItem = h;
    it.pszText = text;
    it.cchTextMax = sizeof text;
    return TreeView_GetItem(t, &it) ? text : "<stale>";
}

// `bar` and `bit` must name the same bar, such as SB_VERT with WS_VSCROLL. If GetScrollInfo fails,
// the range fields stay 0.
Bar barOf(HWND t, int bar, DWORD bit) {
    Bar b;
    b.shown = (GetWindowLongA(t, GWL_STYLE) & bit) != 0;
    SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
    if (GetScrollInfo(t, bar, &si)) {
        b.min = si.nMin;
        b.max = si.nMax;
        b.page = static_cast<int>(si.nPage);
        b.pos = si.nPos;
    }
    return b;
}

// Returns eight numbers, the whole row's rectangle and then the label's, or an empty vector when
// the tree gives no rectangle for the item.
std::vector<LONG> rectsOf(HWND t, HTREEITEM h) {
    std::vector<LONG> out;
    for (BOOL textOnly : {FALSE, TRUE}) {
        // TVM_GETITEMRECT takes the item handle in the first bytes of the rectangle it then
        // overwrites, so the handle is stored anew in each round.
        RECT r;
        *reinterpret_cast<HTREEITEM*>(&r) = h;
        if (!SendMessageA(t, TVM_GETITEMRECT, textOnly, reinterpret_cast<LPARAM>(&r)))
            return {};
        out.insert(out.end(), {r.left, r.top, r.right, r.bottom});
    }
    return out;
}

// The bars are read first: they are what a batch leaves behind until the next layout.
Layout layoutOf(HWND t) {
    Layout l;
    l.vertical = barOf(t, SB_VERT, WS_VSCROLL);
    l.horizontal = barOf(t, SB_HORZ, WS_HSCROLL);
    GetClientRect(t, &l.client);
    HTREEITEM first = TreeView_GetNextItem(t, nullptr, TVGN_FIRSTVISIBLE);
    l.firstVisible = label(t, first);
    l.caret = label(t, TreeView_GetSelection(t));
    // The visible count takes in only rows that fit entirely; the extra one adds the row cut off
    // at the bottom edge.
    const int shown = static_cast<int>(SendMessageA(t, TVM_GETVISIBLECOUNT, 0, 0)) + 1;
    HTREEITEM h = first;
    // TVGN_NEXTVISIBLE means not hidden by a collapsed parent and runs on below the window's edge,
    // so the count has to end the walk.
    for (int n = 0; h && n < shown; ++n, h = TreeView_GetNextItem(t, h, TVGN_NEXTVISIBLE)) {
        l.visibleRows.push_back(label(t, h));
        // Rectangles are keyed by label, so labels within one script must be unique or a later row
        // would replace an earlier one.
        l.rects[label(t, h)] = rectsOf(t, h);
    }
    return l;
}

void expectSame(const Layout& batch, const Layout& stepwise, const char* how) {
    SCOPED_TRACE(how);
    EXPECT_EQ(batch.vertical, stepwise.vertical);
    EXPECT_EQ(batch.horizontal, stepwise.horizontal);
    // Not EXPECT_EQ: its comparison happens inside the framework's namespace, where lookup does
    // not find an operator from this unnamed one.
    EXPECT_TRUE(batch.client == stepwise.client);
    EXPECT_EQ(batch.firstVisible, stepwise.firstVisible);
    EXPECT_EQ(batch.caret, stepwise.caret);
    EXPECT_EQ(batch.visibleRows, stepwise.visibleRows);
    EXPECT_EQ(batch.rects, stepwise.rects);
}

using Items = std::map<std::string, HTREEITEM>;

// Files the new handle under its text. The entry stays after the item is deleted, so a script must
// not use a deleted name again.
HTREEITEM add(HWND t, Items& items, HTREEITEM parent, const std::string& text) {
    TVINSERTSTRUCTA is{};
    is.hParent = parent;
    is.hInsertAfter = TVI_LAST;
    is.item.mask = TVIF_TEXT;
    is.item.pszText = const_cast<char*>(text.c_str());
    return items[text] = TreeView_InsertItem(t, &is);
}

void addMany(HWND t, Items& items, HTREEITEM parent, const std::string& prefix, int count,
             const std::function<void()>& read) {
    for (int i = 0; i < count; ++i) {
        add(t, items, parent, prefix + std::to_string(i));
        read();
    }
}

// Deletes the way the folder tree lets go of a level: first child, its next sibling, and on.
void deleteChildren(HWND t, HTREEITEM parent, const std::function<void()>& read) {
    HTREEITEM child = TreeView_GetChild(t, parent);
    while (child) {
        // The sibling is fetched before the deletion, because the deleted item's handle can no
        // longer be asked for it.
        HTREEITEM following = TreeView_GetNextSibling(t, child);
        TreeView_DeleteItem(t, child);
        read();
        child = following;
    }
}

void deleteNamed(HWND t, Items& items, const std::vector<std::string>& names, const std::function<void()>& read) {
    for (const auto& n : names) {
        // at() throws on a misspelt name, where [] would quietly add a null handle.
        TreeView_DeleteItem(t, items.at(n));
        read();
    }
}

// `to` is excluded: 15 to 26 gives "item 15" up to "item 25", eleven names.
std::vector<std::string> names(const std::string& prefix, int from, int to) {
    std::vector<std::string> out;
    for (int i = from; i < to; ++i)
        out.push_back(prefix + std::to_string(i));
    return out;
}

void scrollTo(HWND t, int row) { SendMessageA(t, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, row), 0); }

// Set-up (with its layout read) and the batch under test, which calls `read` after each step.
struct Script {
    const char* name;
    // Fills the map, so that the batch finds its parents and victims by label.
    std::function<void(HWND, Items&)> setUp;
    std::function<void(HWND, Items&, const std::function<void()>&)> batch;
};

const std::string kWide = "a label wide enough to need the sideways bar ";

const std::vector<Script>& scripts() {
    static const std::vector<Script> all = {
        {"inserts into an empty tree", [](HWND, Items&) {},
         [](HWND t, Items& i, auto& read) { addMany(t, i, TVI_ROOT, "item ", 30, read); }},
        {"one item inserted", [](HWND, Items&) {}, [](HWND t, Items& i, auto& read) { addMany(t, i, TVI_ROOT, "only ", 1, read); }},
        {"the one item deleted", [](HWND t, Items& i) { add(t, i, TVI_ROOT, "only"); },
         [](HWND t, Items& i, auto& read) { deleteNamed(t, i, {"only"}, read); }},
        {"wide children into an expanded parent",
         [](HWND t, Items& i) {
             addMany(t, i, TVI_ROOT, "top ", 3, [] {});
             // An item without children does not expand, so one child has to exist before the
             // expansion below.
             add(t, i, i["top 1"], "first child");
             TreeView_Expand(t, i["top 1"], TVE_EXPAND);
         },
         [](HWND t, Items& i, auto& read) { addMany(t, i, i["top 1"], kWide, 40, read); }},
        {"children into a collapsed parent",
         [](HWND t, Items& i) { addMany(t, i, TVI_ROOT, "top ", 3, [] {}); },
         [](HWND t, Items& i, auto& read) { addMany(t, i, i["top 1"], kWide, 40, read); }},
        {"an expanded parent's wide children deleted, scrolled to the bottom and sideways",
         [](HWND t, Items& i) {
             addMany(t, i, TVI_ROOT, "top ", 3, [] {});
             addMany(t, i, i["top 1"], kWide, 40, [] {});
             TreeView_Expand(t, i["top 1"], TVE_EXPAND);
             // There are 43 rows and about twelve fit, so 40 lies past the last full page and the
             // tree ends up at its bottom.
             scrollTo(t, 40);
             SendMessageA(t, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 60), 0);
         },
         [](HWND t, Items& i, auto& read) { deleteChildren(t, i["top 1"], read); }},
        {"a collapsed parent's children deleted",
         [](HWND t, Items& i) {
             addMany(t, i, TVI_ROOT, "top ", 20, [] {});
             addMany(t, i, i["top 1"], kWide, 40, [] {});
             // With twelve of 20 rows in view, 8 is the last full page. The deleted children were
             // never shown, so the rows in view should not move.
             scrollTo(t, 8);
         },
         [](HWND t, Items& i, auto& read) { deleteChildren(t, i["top 1"], read); }},
        {"the selection deleted with its neighbours",
         [](HWND t, Items& i) {
             addMany(t, i, TVI_ROOT, "item ", 30, [] {});
             // Item 20 lies inside the deleted range, 15 to 25, so a caret that passes to the next
             // item lands on one that is deleted too.
             TreeView_SelectItem(t, i["item 20"]);
         },
         [](HWND t, Items& i, auto& read) { deleteNamed(t, i, names("item ", 15, 26), read); }},
        {"the first visible item deleted and the rows after it",
         [](HWND t, Items& i) {
             addMany(t, i, TVI_ROOT, "item ", 30, [] {});
             // Item 10 becomes the first visible row. Deleting 10 to 24 leaves 15 rows, whose last
             // full page starts at row 3, so the position has to come back.
             scrollTo(t, 10);
         },
         [](HWND t, Items& i, auto& read) { deleteNamed(t, i, names("item ", 10, 25), read); }},
        {"every top-level item deleted while scrolled",
         [](HWND t, Items& i) {
             addMany(t, i, TVI_ROOT, "item ", 30, [] {});
             addMany(t, i, i["item 3"], kWide, 5, [] {});
             TreeView_Expand(t, i["item 3"], TVE_EXPAND);
             // Selecting the last item scrolls down to it, so the batch has to clear a selection
             // as well as a scroll position.
             TreeView_SelectItem(t, i["item 29"]);
         },
         [](HWND t, Items&, auto& read) { deleteChildren(t, TVI_ROOT, read); }},
    };
    return all;
}

struct TreeViewBatch : ::testing::Test {
    void SetUp() override {
        registerRecorder();
        InitCommonControls();
        parent = CreateWindowExA(0, kRecClass, "", WS_POPUP | WS_VISIBLE, 0, 0, 400, 400, nullptr, nullptr, nullptr,
                                 nullptr);
        ASSERT_TRUE(parent);
    }
    void TearDown() override { DestroyWindow(parent); }

    // A fresh tree with the script's set-up done and laid out.
    HWND treeFor(const Script& s, Items& items) {
        HWND t = CreateWindowExA(0, WC_TREEVIEWA, "",
                                 WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT, 0, 0, 200,
                                 12 * kRowHeight + 4, parent, nullptr, nullptr, nullptr);
        // ASSERT_TRUE returns without a value and cannot be used in a function that returns a
        // handle.
        EXPECT_TRUE(t);
        // Set before the script's set-up, whose scroll positions depend on how many rows fit.
        SendMessageA(t, TVM_SETITEMHEIGHT, kRowHeight, 0);
        s.setUp(t, items);
        // Painting settles the layout here; otherwise work left over from the set-up would be
        // counted into the batch.
        UpdateWindow(t);
        return t;
    }
    HWND parent = nullptr;
};

}  // namespace

TEST_F(TreeViewBatch, ABatchLaysOutAsOneReadAfterEachStep) {
    for (const Script& s : scripts()) {
        SCOPED_TRACE(s.name);
        // Handles belong to one tree, so each of the three trees keeps its own map.
        Items stepItems, messageItems, paintItems;
        HWND stepwise = treeFor(s, stepItems);
        // Which row is first depends on the layout, so this query serves as the read after each
        // step.
        s.batch(stepwise, stepItems, [stepwise] { TreeView_GetNextItem(stepwise, nullptr, TVGN_FIRSTVISIBLE); });
        const Layout expected = layoutOf(stepwise);

        // The first read after the batch is a message that reads the layout.
        HWND byMessage = treeFor(s, messageItems);
        s.batch(byMessage, messageItems, [] {});
        // Needed before layoutOf, which starts with the bars, and reading those does not bring the
        // layout up to date.
        TreeView_GetNextItem(byMessage, nullptr, TVGN_FIRSTVISIBLE);
        expectSame(layoutOf(byMessage), expected, "read by a message");

        // The first read after the batch is the bars, after a paint.
        HWND byPaint = treeFor(s, paintItems);
        s.batch(byPaint, paintItems, [] {});
        // UpdateWindow paints only if part of the window is invalid, so this path also depends on
        // the batch having invalidated the tree.
        UpdateWindow(byPaint);
        expectSame(layoutOf(byPaint), expected, "read after a paint");

        for (HWND t : {stepwise, byMessage, byPaint})
            DestroyWindow(t);
    }
}
