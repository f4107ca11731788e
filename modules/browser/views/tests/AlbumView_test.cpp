// The thumbnail grid: clicks with and without Shift and Ctrl, rubber bands,
// the context menu, keys and commands, and a drop of photos on the tree.
#include "ViewsFixture.h"

#include "model/PhotoList.h"
#include "shell/BrowserIds.h"
#include "trellui/Trellui.h"
#include "win32/headless_input.h"

#include <cstring>
#include <string>
#include <vector>

namespace views_test {

namespace {

using namespace browser;
using namespace lh::win32::headless;

// Twelve photos on a grid of 4 x 3 small cells that holds them all: columns
// are 84 pixels apart from x = 4, rows 85 apart from y = 3.
class AlbumViewTest : public PhotoAreaFixture {
protected:
    void SetUp() override {
        PhotoAreaFixture::SetUp();
        MakeView(3, 80, 80, RECT{220, 40, 220 + 340, 40 + 260});
        Open(PhotoFolder("twelve", 12, 160, 120));
        ASSERT_EQ(List()->GetCount(), 12);
        ASSERT_EQ(Album()->Layout().columns, 4);
        ASSERT_EQ(Album()->Layout().rows, 3);
        ASSERT_EQ(Album()->CountVisibleCells(), 12);
    }
    void Click(int item, WPARAM keys = 0) {
        Press(WM_LBUTTONDOWN, keys | MK_LBUTTON, CellCentre(item));
        Press(WM_LBUTTONUP, keys, CellCentre(item));
    }
    // A band from the gap at the grid's top-left corner through `points`, then released.
    void Band(std::initializer_list<POINT> points, WPARAM keys, std::vector<std::vector<int>>* seen) {
        Press(WM_LBUTTONDOWN, keys | MK_LBUTTON, kGap);
        for (POINT p : points) {
            Press(WM_MOUSEMOVE, keys | MK_LBUTTON, p);
            seen->push_back(Selected());
        }
        Press(WM_LBUTTONUP, keys, points.size() ? *(points.end() - 1) : kGap);
    }
    static constexpr POINT kGap = {2, 1};
};

using Items = std::vector<int>;

TEST_F(AlbumViewTest, ClicksWithShiftAndCtrl) {
    Click(2);
    EXPECT_EQ(Selected(), Items({2}));
    EXPECT_EQ(List()->currentIndex, 2);

    // Ctrl adds on release; on a selected item it takes it away on release.
    Press(WM_LBUTTONDOWN, MK_CONTROL | MK_LBUTTON, CellCentre(5));
    EXPECT_EQ(Selected(), Items({2}));
    Press(WM_LBUTTONUP, MK_CONTROL, CellCentre(5));
    EXPECT_EQ(Selected(), Items({2, 5}));
    Press(WM_LBUTTONDOWN, MK_CONTROL | MK_LBUTTON, CellCentre(2));
    EXPECT_EQ(Selected(), Items({2, 5}));
    Press(WM_LBUTTONUP, MK_CONTROL, CellCentre(2));
    EXPECT_EQ(Selected(), Items({5}));
    EXPECT_EQ(Album()->AnchorIndex(), 2);

    // Shift selects the grid rectangle from the anchor; Shift+Ctrl adds one.
    Click(7, MK_SHIFT);
    EXPECT_EQ(Selected(), Items({2, 3, 6, 7}));
    Click(9, MK_SHIFT | MK_CONTROL);
    EXPECT_EQ(Selected(), Items({1, 2, 3, 5, 6, 7, 9, 10}));  // columns 1..2 of rows 0..2 added

    // A press in a gap keeps the selection until the release clears it.
    for (POINT gap : {POINT{kGap}, POINT{86, 40}, POINT{40, 86}}) {
        SelectOnly({1, 4});
        Press(WM_LBUTTONDOWN, MK_LBUTTON, gap);
        EXPECT_EQ(Selected(), Items({1, 4}));
        Press(WM_LBUTTONUP, 0, gap);
        EXPECT_EQ(Selected(), Items()) << gap.x << "," << gap.y;
    }
}

TEST_F(AlbumViewTest, AThreePixelMoveIsStillAClickAndFourStartADrag) {
    for (int distance : {3, 4}) {
        SelectOnly({1, 2});
        const POINT at = CellCentre(2);
        Press(WM_LBUTTONDOWN, MK_LBUTTON, at);
        EXPECT_EQ(Selected(), Items({1, 2}));  // a selected item keeps the selection for a drag
        Press(WM_MOUSEMOVE, MK_LBUTTON, POINT{at.x + distance, at.y + distance});
        Press(WM_LBUTTONUP, 0, POINT{at.x + distance, at.y + distance});
        EXPECT_EQ(Selected(), distance == 3 ? Items({2}) : Items({1, 2})) << distance;
    }
}

TEST_F(AlbumViewTest, PlainShiftAndCtrlBands) {
    const POINT overFive = CellCentre(5), overOne = CellCentre(1);
    std::vector<std::vector<int>> seen;

    // A plain band selects what it covers, and a shrinking one lets go of what it left.
    SelectOnly({10});
    Band({overFive, overOne}, 0, &seen);
    EXPECT_EQ(seen, (std::vector<Items>{{0, 1, 4, 5}, {0, 1}}));

    // A Shift band only adds.
    seen.clear();
    SelectOnly({10});
    Band({overFive, overOne}, MK_SHIFT, &seen);
    EXPECT_EQ(seen, (std::vector<Items>{{0, 1, 4, 5, 10}, {0, 1, 4, 5, 10}}));

    // A Ctrl band toggles while over an item and gives it back when it leaves,
    // also when it shrinks back into the corner's gap.
    seen.clear();
    SelectOnly({0, 10});
    Band({overOne, POINT{3, 2}}, MK_CONTROL, &seen);
    EXPECT_EQ(seen, (std::vector<Items>{{1, 10}, {0, 10}}));
    EXPECT_EQ(Selected(), Items({0, 10}));
}

TEST_F(AlbumViewTest, TheBandIsDrawnOverTheCellsAndTakenAwayAgain) {
    for (int i = 0; i < 12; ++i) {
        InvalidateRect(Album()->Cell(i)->GetHwnd(), nullptr, FALSE);
        UpdateWindow(Album()->Cell(i)->GetHwnd());
    }
    PreviewCell* cell = Album()->Cell(5);
    const RECT* r = Album()->CellRect(5);
    const POINT end = CellCentre(5);
    // The band's lower edge runs through cell 5 at the cell's middle row, from its left edge to the middle.
    auto edge = [&] {
        std::vector<COLORREF> row;
        HDC dc = GetDC(cell->GetHwnd());
        for (int x = 0; x < end.x - r->left; ++x)
            row.push_back(GetPixel(dc, x, end.y - r->top - 1));
        ReleaseDC(cell->GetHwnd(), dc);
        return row;
    };
    const std::vector<COLORREF> before = edge();
    Press(WM_LBUTTONDOWN, MK_LBUTTON, kGap);
    Press(WM_MOUSEMOVE, MK_LBUTTON, end);
    EXPECT_NE(edge(), before);
    // A cell painting under the band keeps it: the 2089 pair takes it off and puts it back.
    const std::vector<COLORREF> during = edge();
    InvalidateRect(cell->GetHwnd(), nullptr, FALSE);
    UpdateWindow(cell->GetHwnd());
    EXPECT_EQ(edge(), during);
    Press(WM_LBUTTONUP, 0, end);
    EXPECT_EQ(edge(), before);
}

TEST_F(AlbumViewTest, RightClicksAndTheContextMenu) {
    struct Shown {
        int properties, saveAsAlbum, paste, items;
    };
    std::vector<Shown> menus;
    setAnswerHook([&](const PromptCall& call) {
        if (call.kind != PromptKind::Menu)
            return 0;
        HMENU menu = reinterpret_cast<HMENU>(call.data);
        auto grey = [&](int id) {
            UINT state = GetMenuState(menu, id, MF_BYCOMMAND);
            return state == 0xFFFFFFFFu ? -1 : (state & MF_GRAYED) ? 1 : 0;
        };
        menus.push_back({grey(171), grey(167), grey(172), GetMenuItemCount(menu)});
        EXPECT_EQ(call.owner, Album()->GetHwnd());
        EXPECT_TRUE(call.flags & TPM_RIGHTBUTTON);
        return 1;
    });
    // An unselected item becomes the only selection; the menu of a selection comes up.
    SelectOnly({1, 2});
    Press(WM_RBUTTONDOWN, MK_RBUTTON, CellCentre(5));
    Press(WM_RBUTTONUP, 0, CellCentre(5));
    EXPECT_EQ(Selected(), Items({5}));
    // On a selected item the selection stays, and two selected grey the properties.
    SelectOnly({5, 6});
    Press(WM_RBUTTONDOWN, MK_RBUTTON, CellCentre(6));
    Press(WM_RBUTTONUP, 0, CellCentre(6));
    EXPECT_EQ(Selected(), Items({5, 6}));
    // In a gap: nothing selected, the folder's menu with nothing to paste.
    Press(WM_RBUTTONDOWN, MK_RBUTTON, kGap);
    Press(WM_RBUTTONUP, 0, kGap);
    EXPECT_EQ(Selected(), Items());
    ASSERT_EQ(menus.size(), 3u);
    EXPECT_EQ(menus[0].properties, 0);
    EXPECT_EQ(menus[0].saveAsAlbum, 0);
    EXPECT_EQ(menus[1].properties, 1);
    EXPECT_EQ(menus[2].properties, -1);  // menu 206 has none
    EXPECT_EQ(menus[2].saveAsAlbum, 1);
    EXPECT_EQ(menus[2].paste, 1);
    EXPECT_LT(menus[2].items, menus[0].items);
}

TEST_F(AlbumViewTest, DoubleClickAndEnterOpenThePhotoView) {
    received.clear();
    SendMessageA(Album()->GetHwnd(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(kGap.x, kGap.y));
    EXPECT_EQ(Count(kMsgSetViewMode), 0);
    const POINT at = CellCentre(3);
    SendMessageA(Album()->GetHwnd(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    EXPECT_EQ(Count(kMsgSetViewMode), 1);
    Key(VK_RETURN);
    EXPECT_EQ(Count(kMsgSetViewMode), 2);
}

// Every command reaches the file operations the module installs.
struct RecordingCommands : AlbumCommands {
    std::vector<std::string> calls;
    int canPaste = 1;
    void SaveToAlbum(HWND) override { calls.push_back("album"); }
    void PutSelectionAside(int cut) override { calls.push_back(cut ? "cut" : "copy"); }
    int DeleteSelected(HWND, int recycle) override {
        calls.push_back(recycle ? "recycle" : "delete");
        return 1;
    }
    void PasteInto(const char* folder) override { calls.push_back(std::string("paste ") + folder); }
    int CanPaste() override { return canPaste; }
    void ShowFileInformation(HWND, const ItemInfo& info) override { calls.push_back(std::string("info ") + info.path); }
    void OnVoiceCommand(int id, int item) override {
        calls.push_back("voice " + std::to_string(id) + " " + std::to_string(item));
    }
};

TEST_F(AlbumViewTest, KeysAndCommandsReachTheFileOperations) {
    RecordingCommands commands;
    SetAlbumCommands(&commands);
    SelectOnly({4});
    Key('C', MK_CONTROL);
    Key('X', MK_CONTROL);
    Key('V', MK_CONTROL);
    commands.canPaste = 0;
    Key('V', MK_CONTROL);
    SendMessageA(Album()->GetHwnd(), WM_COMMAND, kCmdProperties, 0);
    SendMessageA(Album()->GetHwnd(), WM_COMMAND, kCmdSaveToAlbum, 0);
    List()->currentIndex = 4;
    SendMessageA(Album()->GetHwnd(), WM_COMMAND, 6043, 0);
    Key(VK_DELETE);
    EXPECT_EQ(Selected(), Items());  // what was deleted is no longer selected
    Key('A', MK_CONTROL);
    EXPECT_EQ(Selected().size(), 12u);
    SetAlbumCommands(nullptr);

    char path[MAX_PATH] = "";
    List()->GetItemStoredPath(path, 4);
    EXPECT_EQ(commands.calls, (std::vector<std::string>{"copy", "cut", std::string("paste ") + g_ScanFolder,
                                                        std::string("info ") + path, "album", "voice 6043 4",
                                                        "recycle"}));
}

// Ten photos on 4 x 2 cells: three rows, the last of two.
class AlbumKeysTest : public PhotoAreaFixture {
protected:
    void SetUp() override {
        PhotoAreaFixture::SetUp();
        MakeView(3, 80, 80, RECT{220, 40, 220 + 356, 40 + 175});
        Open(PhotoFolder("ten", 10, 64, 48));
        ASSERT_EQ(Album()->Layout().columns, 4);
        ASSERT_EQ(Album()->Layout().rows, 2);
    }
};

TEST_F(AlbumKeysTest, MovesStayInsideTheGrid) {
    struct Case {
        int from;
        UINT key;
        WPARAM held;
        int to;
        int first;
        Items selected;
    } const cases[] = {
        {3, VK_RIGHT, 0, 3, 0, {3}},       // the last column keeps the focus
        {4, VK_RIGHT, 0, 5, 0, {5}},
        {0, VK_LEFT, 0, 0, 0, {0}},
        {8, VK_DOWN, 0, 8, 4, {8}},        // the last row keeps it too
        {5, VK_DOWN, 0, 9, 4, {9}},        // below the last item: the last item
        {9, VK_UP, 0, 5, 4, {5}},
        {5, VK_NEXT, 0, 9, 4, {9}},        // Page Down from the last page: the last row
        {1, VK_NEXT, 0, 9, 4, {9}},
        {6, VK_PRIOR, 0, 2, 0, {2}},
        {1, VK_RIGHT, MK_SHIFT, 2, 0, {1, 2}},
        {1, VK_DOWN, MK_CONTROL, 5, 0, {1}},  // Ctrl moves only the focus
        {1, VK_END, 0, 9, 4, {9}},            // End: the last item, its row on the page
        {9, VK_HOME, 0, 0, 0, {0}},           // Home: the first
        {6, VK_END, MK_SHIFT, 9, 4, {5, 6, 9}},  // Shift: the grid rectangle from the anchor
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.from << " key " << c.key);
        List()->topIndex = c.from < 8 ? 0 : 4;
        Relayout();
        // Start as a click on the item leaves it: current, focus and anchor.
        Press(WM_LBUTTONDOWN, MK_LBUTTON, CellCentre(c.from));
        Press(WM_LBUTTONUP, 0, CellCentre(c.from));
        ASSERT_EQ(List()->currentIndex, c.from);
        Key(c.key, c.held);
        EXPECT_EQ(List()->currentIndex, c.to);
        EXPECT_EQ(Album()->FocusIndex(), c.to);
        EXPECT_EQ(Album()->Layout().first, c.first);
        EXPECT_EQ(Selected(), c.selected);
    }
}

// A tree window that takes photo drops, as the folder tree will.
struct FakeTree : PhotoDragTarget {
    HWND window = nullptr;
    int dragging = 0, began = 0, overs = 0;
    std::vector<std::vector<std::string>> drops;  // an empty list: dropped nothing
    HWND Window() override { return window; }
    void BeginDrag() override {
        began++;
        dragging = 1;
    }
    void DragOver(POINT) override { overs++; }
    int IsDragging() override { return dragging; }
    void DropTargetFolder(char* buffer, int size) override { lstrcpynA(buffer, "C:\\Elsewhere", size); }
    void Drop(const char* paths) override {
        std::vector<std::string> list;
        for (const char* p = paths; p && *p; p += std::strlen(p) + 1)
            list.emplace_back(p);
        drops.push_back(list);
        dragging = 0;
    }
};

FakeTree* g_tree = nullptr;
int treeHook(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, void* context) {
    if (msg == kMsgGetFolderTree && wParam) {
        *reinterpret_cast<PhotoDragTarget**>(wParam) = g_tree;
        return 1;
    }
    return PhotoAreaFixture::Hook(hwnd, msg, wParam, lParam, context);
}

TEST_F(AlbumViewTest, SelectedPhotosDropOnTheTree) {
    FakeTree tree;
    tree.window = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 400, 150, 150, nullptr, nullptr,
                                  nullptr, nullptr);
    g_tree = &tree;
    TrlSetScreenHook(kScreenMain, &treeHook, this);
    for (bool onTree : {true, false}) {
        SelectOnly({1, 6});
        const POINT at = CellCentre(6);
        Press(WM_LBUTTONDOWN, MK_LBUTTON, at);
        Press(WM_MOUSEMOVE, MK_LBUTTON, POINT{at.x + 10, at.y + 10});
        mouseMove(onTree ? 50 : 700, onTree ? 450 : 300);
        Press(WM_LBUTTONUP, 0, POINT{at.x + 10, at.y + 10});
    }
    TrlSetScreenHook(kScreenMain, &PhotoAreaFixture::Hook, this);
    g_tree = nullptr;
    DestroyWindow(tree.window);
    EXPECT_EQ(tree.began, 2);
    ASSERT_EQ(tree.drops.size(), 2u);
    char one[MAX_PATH], six[MAX_PATH];
    List()->GetItemPath(one, 1);
    List()->GetItemPath(six, 6);
    EXPECT_EQ(tree.drops[0], (std::vector<std::string>{one, six}));
    EXPECT_TRUE(tree.drops[1].empty());  // released off the tree: nothing moves
    EXPECT_EQ(Selected(), Items({1, 6}));
}

}  // namespace

}  // namespace views_test
