// The tree panel and its pane: the tree area follows the panel, the skin
// bars appear only when the tree needs them, and a tree that the mini
// browser already holds is borrowed.
#include "TreeFixture.h"

#include "model/SourcePluginHost.h"
#include "tree/FolderTreePane.h"
#include "tree/TreeCtrl.h"
#include "tree/TreeIds.h"
#include "win32/headless.h"

#include <fstream>
#include <sstream>

namespace tree_test {

namespace {

using namespace browser;

// Gives a window's rectangle in the parent's client coordinates, so that windows with different
// parents can be compared.
RECT placeIn(HWND window, HWND parent) {
    RECT r = {};
    GetWindowRect(window, &r);
    // A null source window means screen coordinates; the RECT is converted as two points, its top
    // left and bottom right corners.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// Walks depth first from the children of the given item, or from the root items when it is null.
void expandAll(HWND tree, HTREEITEM parent) {
    UINT first = parent ? TVGN_CHILD : TVGN_ROOT;
    for (auto item = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, first, reinterpret_cast<LPARAM>(parent)));
         item; item = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)))) {
        // Expanding comes before the descent, so children that are only inserted on expansion are
        // visited too.
        SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
        expandAll(tree, item);
    }
}

}  // namespace

using TreePanelTest = TreeFixture;

// Only the width changes, by 100 pixels: the tree area must pass on exactly those 100 and keep its
// left, top and bottom edges.
TEST_F(TreePanelTest, TheTreeAreaGrowsWithThePanelAndKeepsItsOffsets) {
    MakePanel();
    HWND window = Tree()->GetHwnd();
    RECT before = placeIn(window, panel_->Window());
    int width = 0, height = 0;
    panel_->GetSize(&width, &height);
    RECT wider = {0, 0, width + 100, height};
    panel_->MoveIfChanged(&wider, 1);
    RECT after = placeIn(window, panel_->Window());
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(after.right - after.left, before.right - before.left + 100);
    EXPECT_EQ(after.bottom, before.bottom);
}

TEST_F(TreePanelTest, BarsShowOnlyWhenTheTreeOverflowsAndLeaveTheCornerFree) {
    MakePanel();
    FolderTreePane* pane = panel_->GetPane();
    // A fresh tree (desktop and its few items) fits: no bar.
    panel_->LayoutTree(1);
    EXPECT_EQ(pane->VerticalShown(), 0);
    EXPECT_EQ(pane->HorizontalShown(), 0);
    // Measured while no bar is shown, as the reference for the narrowed control below.
    RECT control = placeIn(Control(), Tree()->GetHwnd());
    RECT treeWindow = {};
    GetClientRect(Tree()->GetHwnd(), &treeWindow);

    // Deep, long-named folders: too high and too wide.
    fs::path deep = DriveC();
    // Each level adds 62 characters: a separator, 60 of fixed text and a digit. From a
    // 20-character drive folder the path grows to 82, 144 and 206, so the loop stops after three
    // levels.
    for (int i = 0; i < 30; ++i) {
        deep /= "a folder with a name long enough to need the horizontal bar " + std::to_string(i);
        if (deep.string().size() > 200)
            break;
    }
    MakeFolder(deep);
    // Forty siblings supply the height, as the nested folders supply the width.
    for (int i = 0; i < 40; ++i)
        MakeFolder(DriveC() / ("f" + std::to_string(i)));
    // The drive is looked up only after its parent node has been expanded.
    SendMessageA(Control(), TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(Tree()->FindMyComputerNode()));
    HTREEITEM c = Tree()->FindDriveNode("C:");
    SendMessageA(Control(), TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(c));
    expandAll(Control(), c);
    // Expanding changes the content, not the panel's size, so the layout is asked for explicitly
    // before the bars are checked.
    panel_->LayoutTree(1);
    EXPECT_EQ(pane->VerticalShown(), 1);
    EXPECT_EQ(pane->HorizontalShown(), 1);
    RECT narrowed = placeIn(Control(), Tree()->GetHwnd());
    // Strictly less on both sides: each bar must take room from the control instead of covering
    // it.
    EXPECT_LT(narrowed.right, control.right);
    EXPECT_LT(narrowed.bottom, control.bottom);
    RECT v = placeIn(pane->VerticalBar()->GetPart(kPartTrack), panel_->Window());
    RECT h = placeIn(pane->HorizontalBar()->GetPart(kPartTrack), panel_->Window());
    RECT vDec = placeIn(pane->VerticalBar()->GetPart(kPartDec), panel_->Window());
    RECT vInc = placeIn(pane->VerticalBar()->GetPart(kPartInc), panel_->Window());
    // The vertical bar ends where the horizontal one starts: the corner stays empty.
    EXPECT_LE(vInc.bottom, h.top);
    EXPECT_GE(vDec.top, 0);
    // The other half of the free corner: the horizontal track may not reach under the vertical
    // one.
    EXPECT_GE(v.left, h.right);
    (void)treeWindow;
}

// Uses a second pane inside the panel's window, because the panel's own pane has named bars.
TEST_F(TreePanelTest, ABarWithoutANameIsNeverMadeNorReserved) {
    MakePanel();
    FolderTreePane pane;
    RECT area = {10, 40, 150, 300};
    // The two empty strings are the bar names, and the checks below expect a null bar for each.
    ASSERT_NE(pane.Create(WS_CHILD | WS_VISIBLE, &area, kTreeBorderPart, panel_->Window(), 112, "", ""), nullptr);
    EXPECT_EQ(pane.VerticalBar(), nullptr);
    EXPECT_EQ(pane.HorizontalBar(), nullptr);
    // Forty folders are meant to overflow an area only 260 pixels high (300 - 40), the case in
    // which a named bar would appear.
    for (int i = 0; i < 40; ++i)
        MakeFolder(DriveC() / ("f" + std::to_string(i)));
    HWND control = pane.Tree()->TreeWindow();
    SendMessageA(control, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(pane.Tree()->FindMyComputerNode()));
    HTREEITEM c = pane.Tree()->FindDriveNode("C:");
    SendMessageA(control, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(c));
    // Moves to the same area again, so that the layout runs with the expanded content.
    pane.MoveTo(&area, 1);
    RECT placed = {};
    GetWindowRect(control, &placed);
    RECT window = {};
    GetWindowRect(pane.Tree()->GetHwnd(), &window);
    // Equal width and height show that no strip was kept back for the missing bars.
    EXPECT_EQ(placed.right - placed.left, window.right - window.left);
    EXPECT_EQ(placed.bottom - placed.top, window.bottom - window.top);
    // The pane is a local, while its parent window lives until TearDown. Destroying the tree
    // window here keeps it from outliving the pane object.
    DestroyWindow(pane.Tree()->GetHwnd());
}

TEST_F(TreePanelTest, ATreeTheMiniBrowserHoldsIsBorrowedNotRebuilt) {
    HWND held = CreateWindowExA(0, WC_TREEVIEWA, "", WS_CHILD, 0, 0, 50, 50, main_, nullptr, nullptr, nullptr);
    TVITEMA marker = {};
    marker.mask = TVIF_TEXT;
    // TVITEMA wants a non-const pointer, but inserting an item only reads the text.
    marker.pszText = const_cast<char*>("kept");
    TVINSERTSTRUCTA in = {};
    in.hParent = TVI_ROOT;
    in.hInsertAfter = TVI_LAST;
    in.item = marker;
    SendMessageA(held, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&in));
    // Must be set before MakePanel, since hostSender gives this window out when the panel asks for
    // it with message 12.
    Host().heldTree = held;
    MakePanel();
    EXPECT_EQ(Control(), held);
    EXPECT_EQ(GetParent(held), Tree()->GetHwnd());
    // The marker item is still the only root item, so the borrowed tree was neither cleared nor
    // filled again.
    EXPECT_EQ(ChildTexts(nullptr), (std::vector<std::string>{"kept"}));
    bool toldParent = false, toldWindow = false;
    // Message 16 must name the tree's window as the new parent, while message 15, which hands over
    // a newly made control, must not occur at all.
    for (auto& [message, w] : Host().miniBrowserCalls) {
        toldParent |= message == 16 && reinterpret_cast<HWND>(w) == Tree()->GetHwnd();
        toldWindow |= message == 15;
    }
    EXPECT_TRUE(toldParent);
    EXPECT_FALSE(toldWindow);
    // Destroying the panel leaves a borrowed control to its holder.
    DestroyWindow(panel_->Window());
    // With panel_ empty, TearDown skips its own destruction of the panel.
    panel_.reset();
}

// The counterpart of the borrowed tree: heldTree is null after SetUp, so the tree makes its own
// control and announces it with message 15.
TEST_F(TreePanelTest, ANewControlIsHandedToTheMiniBrowser) {
    MakePanel();
    bool toldWindow = false;
    for (auto& [message, w] : Host().miniBrowserCalls)
        toldWindow |= message == 15 && reinterpret_cast<HWND>(w) == Control();
    EXPECT_TRUE(toldWindow);
    EXPECT_EQ(TreeControlWindow(), Control());
    // Without the hook library and the copy-hook class the tree still works.
    EXPECT_EQ(Tree()->Tree()->HasDirectoryHook(), 0);
    EXPECT_EQ(Tree()->Tree()->HasCopyHook(), 0);
}

// The library has to be in the data folder, and its log variable set, before the panel is made.
TEST_F(TreePanelTest, TheHookLibraryOfTheDataFolderReportsToTheControlUntilItGoes) {
    fs::copy_file(FAKE_HOOK_PATH, Sandbox() / "data" / "Hook.dll");
    setenv("FAKE_HOOK_LOG", (Sandbox() / "hook.log").c_str(), 1);
    MakePanel();
    EXPECT_EQ(Tree()->Tree()->HasDirectoryHook(), 1);
    DestroyWindow(panel_->Window());
    panel_.reset();
    // Read only after the panel is gone, because the second line is written while it is being
    // destroyed.
    std::ifstream in(Sandbox() / "hook.log");
    std::stringstream text;
    text << in.rdbuf();
    // One call with on = 1 and a window, then one with on = 0 and a null window, in that order and
    // with no repeats.
    EXPECT_EQ(text.str(), "1 window\n0 none\n");
}

// Tearing the panel down may not swallow a pending WM_QUIT, or the program's main loop would never
// end.
TEST_F(TreePanelTest, AQuitPostedBeforeThePanelGoesOutlivesIt) {
    MakePanel();
    PostQuitMessage(3);
    DestroyWindow(panel_->Window());
    panel_.reset();
    MSG msg = {};
    // The filter looks at WM_QUIT alone, and PM_REMOVE takes it out so that it does not linger for
    // later tests.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 3u);
}

// Checks only that the picture could be written, not what it shows.
TEST_F(TreePanelTest, ScreenshotOfThePanel) {
    MakeFolder(DriveC() / "Photos" / "2004");
    MakePanel();
    Tree()->SelectFolder("C:\\Photos\\2004");
    // No message loop runs here, so RDW_UPDATENOW makes the panel and its children paint before
    // the picture is taken.
    RedrawWindow(panel_->Window(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_ERASE);
    fs::create_directories(LH_SCREENSHOT_DIR);
    EXPECT_TRUE(lh::win32::headless::writeWindowPng(panel_->Window(), (fs::path(LH_SCREENSHOT_DIR) / "tree_panel.png").c_str()));
}

}  // namespace tree_test
