// The panel window in a test host without the panes' skin: its commands, and
// that nothing it does ends the host's message loop.
#include "GlanceBars.h"
#include "GlanceFixture.h"

#include "GlanceIds.h"
#include "GlancePaneArt.h"
#include "GlancePanel.h"
#include "GlanceSkin.h"
#include "MiniAlbum.h"
#include "MiniTree.h"
#include "support/SkinTables.h"
#include "trellui/Trellui.h"
#include "win32/commctrl.h"
#include "win32/headless.h"
#include "win32/headless_input.h"

#include <filesystem>

namespace glance_test {

namespace {

using namespace glance;

std::vector<std::pair<UINT, WPARAM>> g_scrolls;

LRESULT CALLBACK scrollProbe(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_VSCROLL || message == WM_HSCROLL)
        g_scrolls.push_back({message, wParam});
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

bool quitPosted() {
    MSG msg;
    return PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) != 0;
}

}  // namespace

using PanelTest = GlanceFixture;

// A host whose panes cannot be made: the panes' skin is not loaded.
class NoSkinTest : public GlanceFixture {
protected:
    NoSkinTest() { loadSkin_ = false; }
};

TEST_F(PanelTest, ClosingHidesThePanelAndTellsTheModule) {
    Activate(module_);
    AttachAt({0, 0, 200, 400});
    Send(kShow);
    HWND panel = PanelWindow();
    ASSERT_TRUE(IsWindowVisible(panel));
    for (int command : {kCmdAlbumClose, kCmdTreeClose}) {
        SCOPED_TRACE(command);
        Send(kShow);
        module_->calls.clear();
        SendMessageA(panel, WM_COMMAND, command, 0);
        EXPECT_FALSE(IsWindowVisible(panel));
        int visible = -1;
        SendPtr(kIsVisible, &visible);
        EXPECT_EQ(visible, 0);
        ASSERT_EQ(module_->calls.size(), 1u);
        EXPECT_EQ(module_->calls[0].message, kModuleNotice);
        EXPECT_EQ(module_->calls[0].subCode, kNoticePanelClosed);
    }
}

TEST_F(PanelTest, AutoHideTogglesAndTellsTheWorkWindow) {
    Activate(module_);
    AttachAt({0, 0, 200, 400});
    std::vector<Seen>& work = Record(director_->GetWorkWnd());
    SendMessageA(PanelWindow(), WM_COMMAND, kCmdAutoHide, 0);
    SendMessageA(PanelWindow(), WM_COMMAND, kCmdAutoHide, 0);
    auto told = Only(work, kMsgAutoHideChanged);
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0].wParam, 1u);
    EXPECT_EQ(told[1].wParam, 0u);
}

TEST_F(PanelTest, TheTabsSwitchPanesAndTheShownPanesTabDoesNothing) {
    Activate(module_);
    AttachAt({0, 0, 200, 494});
    Send(kShow);
    ASSERT_NE(PaneWindow(0), nullptr);
    EXPECT_TRUE(IsWindowVisible(PaneWindow(0)));
    std::vector<Seen>& seen = Record(PanelWindow());
    SendMessageA(PanelWindow(), WM_COMMAND, kCmdMiniAlbum, 0);
    EXPECT_EQ(CurrentPane(), 0);
    EXPECT_TRUE(Only(seen, kMsgPaneShown).empty());

    SendMessageA(PanelWindow(), WM_COMMAND, kCmdTreeView, 0);
    EXPECT_EQ(CurrentPane(), 1);
    EXPECT_EQ(Only(seen, kMsgCancelLoad).size(), 1u);  // the album's load is cancelled on leaving it
    ASSERT_NE(PaneWindow(1), nullptr);
    EXPECT_TRUE(IsWindowVisible(PaneWindow(1)));
    EXPECT_FALSE(IsWindowVisible(PaneWindow(0)));
    EXPECT_EQ(Only(seen, kMsgPaneShown).size(), 1u);
    EXPECT_TRUE(TrlIsRadioChecked(PaneWindow(1), "rb_treeview"));

    SendMessageA(PanelWindow(), WM_COMMAND, kCmdMiniAlbum, 0);
    EXPECT_EQ(CurrentPane(), 0);
    EXPECT_TRUE(IsWindowVisible(PaneWindow(0)));
}

namespace {

// The centre of a pane's control on the screen.
POINT controlCentre(HWND pane, const char* name) {
    RECT rect = {};
    GetWindowRect(TrlFindControl(pane, name), &rect);
    return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

void clickAt(POINT point) {
    lh::win32::headless::click(point.x, point.y);
    Pump();
}

}  // namespace

// The skin reports tab and box clicks after the release: nothing may keep
// the mouse then, or the next click would go to the old target.
TEST_F(PanelTest, ClickedTabsAndBoxLeaveTheMouseFreeAndTheShownPaneTakesItsPart) {
    lh::win32::headless::resetInputState();
    Activate(module_);
    AttachAt({0, 0, 200, 494});
    Send(kShow);
    ASSERT_NE(PaneWindow(1), nullptr);
    std::vector<Seen>& host = Record(Object()->ModulesTreeHost());
    std::vector<Seen>& work = Record(director_->GetWorkWnd());

    clickAt(controlCentre(PaneWindow(0), "rb_treeview"));
    ASSERT_EQ(CurrentPane(), 1);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_TRUE(TrlIsRadioChecked(PaneWindow(1), "rb_treeview"));
    auto device = Only(host, kMsgDeviceNode);
    ASSERT_EQ(device.size(), 1u);  // the tree host drops its device node
    EXPECT_EQ(device[0].wParam, 0u);

    clickAt(controlCentre(PaneWindow(1), "autohide"));
    EXPECT_EQ(GetCapture(), nullptr);
    ASSERT_EQ(Only(work, kMsgAutoHideChanged).size(), 1u);

    // The next click reaches the tab it was aimed at.
    clickAt(controlCentre(PaneWindow(1), "rb_miniablum"));
    ASSERT_EQ(CurrentPane(), 0);
    EXPECT_EQ(GetCapture(), nullptr);
    ASSERT_NE(TheMiniAlbumView(), nullptr);
    EXPECT_EQ(GetFocus(), TheMiniAlbumView()->Window());  // the thumbnail area takes the keys
    lh::win32::headless::resetInputState();
}

// The album's view lies over the skin's place-holder of the same place: a
// click there reaches the view, which takes the keys, not the place-holder.
TEST_F(PanelTest, AClickOnTheAlbumsPlaceReachesTheAlbumNotTheSkinsPlaceHolder) {
    lh::win32::headless::resetInputState();
    Activate(module_);
    AttachAt({0, 0, 200, 494});
    Send(kShow);
    ASSERT_NE(TheMiniAlbumView(), nullptr);
    HWND view = TheMiniAlbumView()->Window();
    SetFocus(PanelWindow());
    ASSERT_NE(GetFocus(), view);
    clickAt(controlCentre(PaneWindow(0), "albumthumb1"));
    EXPECT_EQ(GetFocus(), view);
    lh::win32::headless::resetInputState();
}

// The tree's host lies over the skin's place-holder of the same place: a
// click on a row reaches the tree and selects that row.
TEST_F(PanelTest, AClickOnATreeRowReachesTheTreeNotTheSkinsPlaceHolder) {
    lh::win32::headless::resetInputState();
    HWND tree = ShowTreePane();
    ASSERT_EQ(CurrentPane(), 1);
    ASSERT_NE(tree, nullptr);
    // A shown row other than the selected one.
    HTREEITEM caret = TreeView_GetSelection(tree);
    HTREEITEM row = TreeView_GetNextItem(tree, nullptr, TVGN_FIRSTVISIBLE);
    while (row && row == caret)
        row = TreeView_GetNextItem(tree, row, TVGN_NEXTVISIBLE);
    ASSERT_NE(row, nullptr);
    RECT rect = {};
    *reinterpret_cast<HTREEITEM*>(&rect) = row;
    ASSERT_TRUE(SendMessageA(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&rect)));
    MapWindowPoints(tree, nullptr, reinterpret_cast<POINT*>(&rect), 2);
    clickAt({(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2});
    EXPECT_EQ(TreeView_GetSelection(tree), row);
    lh::win32::headless::resetInputState();
}

TEST_F(PanelTest, LeavingTheTreePaneHidesTheTreesTip) {
    HWND tree = ShowTreePane();
    ASSERT_EQ(CurrentPane(), 1);
    ASSERT_NE(tree, nullptr);
    HWND tip = reinterpret_cast<HWND>(SendMessageA(tree, TVM_GETTOOLTIPS, 0, 0));
    ASSERT_NE(tip, nullptr);
    ShowWindow(tip, SW_SHOWNOACTIVATE);
    SendMessageA(PanelWindow(), WM_COMMAND, kCmdMiniAlbum, 0);
    EXPECT_EQ(CurrentPane(), 0);
    EXPECT_FALSE(IsWindowVisible(tip));
}

// Frame messages the panel does not handle itself pass the current pane and
// still get the default handling; closing only hides the panel.
TEST_F(PanelTest, FrameMessagesPassThePaneAndKeepTheirDefaultHandling) {
    Activate(module_);
    AttachAt({0, 0, 200, 494});
    Send(kShow);
    HWND panel = PanelWindow();
    HWND pane = PaneWindow(0);
    ASSERT_NE(pane, nullptr);

    SendMessageA(panel, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("renamed"));
    char text[32] = "";
    GetWindowTextA(panel, text, sizeof text);
    EXPECT_STREQ(text, "renamed");

    int layouts = PaneLayouts(0);
    SendMessageA(panel, WM_SETTINGCHANGE, 0, 0);
    EXPECT_EQ(PaneLayouts(0), layouts + 1);

    // A new size reaches the pane through the default handling of the position change.
    SetWindowPos(panel, nullptr, 0, 0, 180, 420, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
    RECT client = {};
    GetClientRect(pane, &client);
    EXPECT_EQ(client.right, 180);
    EXPECT_EQ(client.bottom, 420);

    SendMessageA(panel, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(panel));
    EXPECT_FALSE(IsWindowVisible(panel));
    Pump();
    EXPECT_FALSE(quitPosted());
}

TEST_F(PanelTest, TheTreePaneHostsTheTreeAndItsBarsScrollIt) {
    Activate(module_);
    AttachAt({0, 0, 200, 494});
    HWND host = Object()->ModulesTreeHost();
    ASSERT_NE(host, nullptr);  // the tree pane exists from the first pane selection on
    EXPECT_EQ(GetParent(host), PaneWindow(1));

    // A tree put there: its notices reach the panel, the bars scroll it.
    HWND tree = RecordingWindow(host, 0, 0, 100, 100);
    SendPtr(kSetTreeWindow, tree);
    EXPECT_EQ(Object()->ModulesTreeHost(), host);
    SetWindowLongPtrA(tree, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&scrollProbe));
    SendMessageA(PanelWindow(), 3075, reinterpret_cast<WPARAM>("treescrollv"), 7);
    SendMessageA(PanelWindow(), 3074, reinterpret_cast<WPARAM>("treescrollh"), 3);
    SendMessageA(PanelWindow(), 3074, reinterpret_cast<WPARAM>("albumscroll"), 3);
    ASSERT_EQ(g_scrolls.size(), 2u);
    EXPECT_EQ(g_scrolls[0].first, static_cast<UINT>(WM_VSCROLL));
    EXPECT_EQ(g_scrolls[0].second, static_cast<WPARAM>(MAKEWPARAM(SB_THUMBPOSITION, 7)));
    EXPECT_EQ(g_scrolls[1].first, static_cast<UINT>(WM_HSCROLL));

    NMTREEVIEWA change = {};
    change.hdr.hwndFrom = tree;
    change.hdr.code = static_cast<UINT>(TVN_SELCHANGING);
    change.itemNew.hItem = reinterpret_cast<HTREEITEM>(1);
    Send(kSetIncludeSubfolders, 1);
    SendMessageA(host, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&change));
    int flag = -1;
    SendPtr(kGetIncludeSubfolders, &flag);
    EXPECT_EQ(flag, 0);
}

// Docked at the modules' widths the panes' controls follow the panel: the
// tabs side by side inside the top row, each wider than its caption, the
// close button and the box in the bottom row, the album's grid and the tree
// host stretched between them with their bars at the right edge.
TEST_F(PanelTest, ThePanesFollowThePanelsWidthAndHeight) {
    Activate(module_);
    AttachAt({0, 0, 200, 494});
    SendMessageA(PanelWindow(), kMsgSelectPane, 1, 0);
    ASSERT_NE(TheMiniTree(), nullptr);
    HWND tree = TheMiniTree()->TreeWindow();
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(GetParent(tree), Object()->ModulesTreeHost());
    auto rectOf = [](HWND pane, const char* name) {
        RECT r = {};
        GetWindowRect(TrlFindControl(pane, name), &r);
        MapWindowPoints(nullptr, pane, reinterpret_cast<POINT*>(&r), 2);
        return r;
    };
    for (SIZE size : {SIZE{105, 560}, SIZE{189, 430}, SIZE{200, 494}}) {
        SCOPED_TRACE(testing::Message() << size.cx << "x" << size.cy);
        // The tree as a borrowed control comes: at a place of another host.
        MoveWindow(tree, 30, 20, 300, 100, FALSE);
        RECT place = {0, 0, size.cx, size.cy};
        InterfaceOBJ(kMiniAlbumObjectId, kMove, 0, reinterpret_cast<long>(&place), 1);
        for (int index : {1, 0}) {
            SendMessageA(PanelWindow(), kMsgSelectPane, static_cast<WPARAM>(index), 0);
            HWND pane = PaneWindow(index);
            RECT client = {};
            GetClientRect(pane, &client);
            ASSERT_EQ(client.right, size.cx);
            ASSERT_EQ(client.bottom, size.cy);
            const RECT folders = rectOf(pane, "rb_treeview"), album = rectOf(pane, "rb_miniablum");
            EXPECT_GE(folders.left, 0);
            EXPECT_LE(folders.right, album.left);
            EXPECT_LE(album.right, size.cx);
            EXPECT_GT(folders.right - folders.left, StringWidth(kStrTreeTab));
            EXPECT_GT(album.right - album.left, StringWidth(kStrAlbumTab));
            const RECT close = rectOf(pane, index == 0 ? "albumclose" : "treeviewclose");
            const RECT box = rectOf(pane, "autohide");
            EXPECT_EQ(close.right, size.cx - 4);
            EXPECT_EQ(close.bottom, size.cy - 4);
            EXPECT_EQ(box.bottom, size.cy - 4);
            EXPECT_LE(box.right, close.left);
            const RECT area = rectOf(pane, index == 0 ? "albumthumb1" : "treewnd");
            EXPECT_EQ(area.left, 5);
            EXPECT_EQ(area.top, 31);
            EXPECT_EQ(area.right, size.cx - 21);
            EXPECT_LT(area.bottom, box.top);
            if (index == 0) {
                RECT grid = {};
                GetWindowRect(TheMiniAlbumView()->Window(), &grid);
                MapWindowPoints(nullptr, pane, reinterpret_cast<POINT*>(&grid), 2);
                EXPECT_TRUE(EqualRect(&grid, &area));
                const RECT bar = rectOf(pane, "albumscroll_inc");
                EXPECT_EQ(bar.right, size.cx - 5);
                EXPECT_EQ(bar.bottom, area.bottom);
            } else {
                // The tree fills its host, whatever place it came with.
                RECT host = {}, inHost = {};
                GetClientRect(Object()->ModulesTreeHost(), &host);
                GetWindowRect(tree, &inHost);
                MapWindowPoints(nullptr, Object()->ModulesTreeHost(), reinterpret_cast<POINT*>(&inHost), 2);
                EXPECT_EQ(host.right, area.right - area.left);
                EXPECT_TRUE(EqualRect(&host, &inHost));
            }
        }
    }
}

// The tree's skin bars follow the tree window's own scroll state: shown only
// while it can scroll that way, beside and below the "treewnd" area, with
// its range less the page, its page and its position.
TEST_F(PanelTest, TheTreeBarsFollowTheTreeWindowsScrollState) {
    Activate(module_);
    AttachAt({0, 0, 200, 494});
    SendMessageA(PanelWindow(), WM_COMMAND, kCmdTreeView, 0);
    HWND pane = PaneWindow(1);
    SpinSlider* vertical = TreeBar(1);
    SpinSlider* horizontal = TreeBar(0);
    ASSERT_NE(vertical, nullptr);
    ASSERT_NE(horizontal, nullptr);
    HWND tree = RecordingWindow(Object()->ModulesTreeHost(), 0, 0, 100, 100);
    SendPtr(kSetTreeWindow, tree);
    auto setScroll = [&](int bar, int max, int page, int pos) {
        SCROLLINFO info = {sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, max, static_cast<UINT>(page), pos, 0};
        SetScrollInfo(tree, bar, &info, FALSE);
    };
    auto info = [&](const char* name) {
        int lo = -1, hi = -1, pos = -1;
        TrlGetScrollInfo(pane, name, &lo, &hi, &pos);
        return std::vector<int>{lo, hi, pos, TrlGetScrollPage(pane, name)};
    };
    std::vector<Seen>& seen = Record(PanelWindow());

    setScroll(SB_VERT, 99, 20, 30);
    setScroll(SB_HORZ, 49, 100, 0);
    SendMessageA(PanelWindow(), kMsgTreeScrolls, 0, 0);
    EXPECT_TRUE(vertical->IsTrackShown());
    EXPECT_FALSE(horizontal->IsTrackShown());
    EXPECT_EQ(info("treescrollv"), (std::vector<int>{0, 80, 30, 20}));
    EXPECT_TRUE(Only(seen, kMsgRebuildImages).empty());
    RECT area = {}, track = {}, dec = {};
    GetWindowRect(TrlFindControl(pane, "treewnd"), &area);
    GetWindowRect(vertical->GetPart(kPartTrack), &track);
    GetWindowRect(vertical->GetPart(kPartDec), &dec);
    EXPECT_EQ(dec.left, area.right);
    EXPECT_EQ(dec.top, area.top);
    EXPECT_EQ(track.top, dec.bottom);

    // An expanded item that makes the tree wider than its window: both bars,
    // and the panel redraws its pictures.
    setScroll(SB_HORZ, 299, 170, 12);
    NMHDR expanded = {tree, 0, static_cast<UINT>(TVN_ITEMEXPANDEDA)};
    SendMessageA(PanelWindow(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&expanded));
    EXPECT_TRUE(horizontal->IsTrackShown());
    EXPECT_EQ(info("treescrollh"), (std::vector<int>{0, 130, 12, 170}));
    EXPECT_EQ(Only(seen, kMsgRebuildImages).size(), 1u);
    GetWindowRect(horizontal->GetPart(kPartDec), &dec);
    EXPECT_EQ(dec.left, area.left);
    EXPECT_EQ(dec.top, area.bottom);

    // Everything fits again after a selection: both go.
    setScroll(SB_VERT, 9, 20, 0);
    setScroll(SB_HORZ, 49, 170, 0);
    NMHDR selected = {tree, 0, static_cast<UINT>(TVN_SELCHANGEDA)};
    SendMessageA(PanelWindow(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&selected));
    EXPECT_FALSE(vertical->IsTrackShown());
    EXPECT_FALSE(horizontal->IsTrackShown());
}

TEST_F(PanelTest, ABurstOfAlbumLayoutRequestsGivesOneLayout) {
    Activate(module_);
    AttachAt({0, 0, 200, 494});
    Pump();
    int before = PaneLayouts(0);
    for (int i = 0; i < 5; ++i)
        PostMessageA(PanelWindow(), kMsgAlbumLayout, 0, 0);
    Pump();
    EXPECT_EQ(PaneLayouts(0), before + 1);
}

TEST_F(PanelTest, LeavingThePreviousFoldersBranchClearsIncludeSubfolders) {
    Activate(module_);
    AttachAt({0, 0, 200, 494});
    HWND tree = CreateWindowExA(0, WC_TREEVIEWA, "", WS_CHILD, 0, 0, 100, 100, main_, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(tree, nullptr);
    auto insert = [&](HTREEITEM parent, const char* text) {
        TVINSERTSTRUCTA insert = {};
        insert.hParent = parent;
        insert.hInsertAfter = TVI_LAST;
        insert.item.mask = TVIF_TEXT;
        insert.item.pszText = const_cast<char*>(text);
        return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)));
    };
    HTREEITEM photos = insert(TVI_ROOT, "Photos");
    HTREEITEM trip = insert(photos, "Trip");
    HTREEITEM day = insert(trip, "Day 1");
    HTREEITEM music = insert(TVI_ROOT, "Music");
    struct Case {
        HTREEITEM from, to;
        int kept;
    } cases[] = {{photos, trip, 1}, {photos, day, 1}, {trip, trip, 1}, {trip, photos, 0}, {trip, music, 0},
                 {day, music, 0}};
    for (const Case& c : cases) {
        Send(kSetIncludeSubfolders, 1);
        NMTREEVIEWA change = {};
        change.hdr.hwndFrom = tree;
        change.hdr.code = static_cast<UINT>(TVN_SELCHANGING);
        change.itemOld.hItem = c.from;
        change.itemNew.hItem = c.to;
        SendMessageA(PanelWindow(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&change));
        int flag = -1;
        SendPtr(kGetIncludeSubfolders, &flag);
        EXPECT_EQ(flag, c.kept);
    }
    DestroyWindow(tree);
}

TEST_F(PanelTest, CloseIsEnabledOnlyWhileTheObjectsAutoHideIsOff) {
    Activate(module_);
    AttachAt({0, 0, 200, 494});
    HWND close = TrlFindControl(PaneWindow(0), "albumclose");
    ASSERT_NE(close, nullptr);
    int on = 1;
    SendPtr(kSetAutoHide, &on);
    SendMessageA(PanelWindow(), WM_COMMAND, kCmdAutoHide, 0);
    EXPECT_FALSE(IsWindowEnabled(close));
    int off = 0;
    SendPtr(kSetAutoHide, &off);
    SendMessageA(PanelWindow(), WM_COMMAND, kCmdAutoHide, 0);
    EXPECT_TRUE(IsWindowEnabled(close));
}

TEST_F(PanelTest, FinishLoadSubscribesToTheMainWindowAndKeepsTheSkinValue) {
    // Loading went through in SetUp: the panel's class exists and the panes' screens are known.
    Activate(module_);
    AttachAt({0, 0, 200, 494});
    EXPECT_NE(PaneWindow(0), nullptr);
    char name[64] = "";
    GetClassNameA(PanelWindow(), name, sizeof name);
    EXPECT_STREQ(name, "SOBJMiniAlbumWnd");
    // The panes' image table was filled from the archive: every state of the
    // tabs, the four-state close button and the check box; entry 57 drawn from
    // its string.
    struct Case {
        int id, states;
    } images[] = {{glance::kImageTreeTab, 3}, {glance::kImageAlbumTab, 3}, {glance::kImageClose, 4},
                  {glance::kImageAutoHide, 3}, {0, 1}, {56, 1}, {glance::kImageDrives, 3}};
    for (const Case& c : images) {
        EXPECT_EQ(TheSkinImageTable().GetStateCount(c.id), c.states) << c.id;
        for (int state = 0; state < c.states; ++state)
            EXPECT_NE(TheSkinImageTable().Find(c.id, state), nullptr) << c.id << " " << state;
    }
    // The host's changed skin resource reaches the panes through the main window.
    std::vector<Seen>& seen = Record(PanelWindow());
    SendMessageA(main_, WM_USER + 1, 1, 1);
    ASSERT_EQ(Only(seen, kMsgRebuildImages).size(), 1u);
    EXPECT_EQ(Only(seen, kMsgRebuildImages)[0].wParam, 1u);
}

TEST_F(NoSkinTest, AFailedPaneOrClosedPanelLeavesTheHostRunning) {
    Activate(module_);
    AttachAt({0, 0, 200, 400});
    HWND panel = PanelWindow();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(CurrentPaneWindow(), nullptr);
    EXPECT_FALSE(IsWindowVisible(panel));
    Pump();
    EXPECT_FALSE(quitPosted());

    SendMessageA(panel, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(panel));
    DestroyWindow(panel);
    EXPECT_FALSE(quitPosted());
    EXPECT_EQ(PanelWindow(), nullptr);
}

TEST_F(PanelTest, MainWindowMessagesReachThePanelAndAreNeverConsumed) {
    Activate(module_);
    MSG record = {};
    record.hwnd = main_;
    record.message = WM_SETTINGCHANGE;
    long deliver = static_cast<long>(reinterpret_cast<intptr_t>(&record));
    EXPECT_EQ(Send(0x80000002u, 0, 1, deliver), IFR_NOTHANDLED);  // no panel yet
    AttachAt({0, 0, 200, 400});
    std::vector<Seen>& seen = Record(PanelWindow());
    record.message = WM_USER + 1;
    record.wParam = 1;
    record.lParam = 1;
    EXPECT_EQ(Send(0x80000002u, 0, 2, deliver), IFR_NOTHANDLED);
    EXPECT_TRUE(Only(seen, kMsgRebuildImages).empty());  // pass 2 leaves the skin alone
    EXPECT_EQ(Send(0x80000002u, 0, 1, deliver), IFR_NOTHANDLED);
    ASSERT_EQ(Only(seen, kMsgRebuildImages).size(), 1u);
    EXPECT_EQ(Only(seen, kMsgRebuildImages)[0].wParam, 1u);
}

}  // namespace glance_test

namespace glance_test {

// The panel beside a module's work area, once per pane, drawn from the
// generated skin: tabs, close button, auto-hide box and the empty areas.
// The auto-hide box drawn from the generated skin: its tick shows while it
// is checked, with the pointer on it or away, and never while it is not.
TEST_F(PanelTest, TheAutoHideBoxShowsItsTickExactlyWhileChecked) {
    lh::win32::headless::resetInputState();
    Activate(module_);
    AttachAt({8, 8, 208, 502});
    Send(kShow);
    UpdateWindow(PanelWindow());
    Pump();
    HWND box = TrlFindControl(PaneWindow(0), "autohide");
    ASSERT_NE(box, nullptr);
    RECT rect = {};
    GetWindowRect(box, &rect);
    // The tick's pixels in the 13-pixel box at the control's left, centred vertically.
    auto tickPixels = [&] {
        UpdateWindow(PanelWindow());
        Pump();
        const int top = (rect.top + rect.bottom - 13) / 2;
        int count = 0;
        for (int y = top; y < top + 13; ++y)
            for (int x = rect.left; x < rect.left + 13; ++x)
                count += lh::win32::headless::screenPixel(x, y) == RGB(0x33, 0x52, 0x75) ? 1 : 0;
        return count;
    };
    const POINT centre = controlCentre(PaneWindow(0), "autohide");
    const POINT away = {centre.x, rect.top - 60};
    struct Step {
        bool click;
        POINT rest;
        int checked;
    };
    const Step steps[] = {
        {false, centre, 0},  // under the pointer, not checked
        {true, centre, 1},   // clicked: checked, the pointer still on it
        {false, away, 1},    // checked, the pointer gone
        {true, centre, 0},   // clicked again
    };
    for (const Step& step : steps) {
        if (step.click)
            clickAt(centre);
        lh::win32::headless::mouseMove(step.rest.x, step.rest.y);
        Pump();
        ASSERT_EQ(TrlGetCheck(PaneWindow(0), "autohide"), step.checked);
        if (step.checked)
            EXPECT_GT(tickPixels(), 5) << "pointer at " << step.rest.y;
        else
            EXPECT_EQ(tickPixels(), 0) << "pointer at " << step.rest.y;
    }
    lh::win32::headless::resetInputState();
}

TEST_F(PanelTest, ScreenshotsOfBothPanes) {
    Activate(module_);
    AttachAt({8, 8, 208, 502});
    Send(kShow);
    UpdateWindow(PanelWindow());
    Pump();
    std::filesystem::create_directories(LH_SCREENSHOT_DIR);
    std::string album = std::string(LH_SCREENSHOT_DIR) + "/glance_panel.png";
    EXPECT_TRUE(lh::win32::headless::writeWindowPng(PanelWindow(), album.c_str()));
    SendMessageA(PanelWindow(), WM_COMMAND, glance::kCmdTreeView, 0);
    UpdateWindow(PanelWindow());
    Pump();
    std::string tree = std::string(LH_SCREENSHOT_DIR) + "/glance_panel_tree.png";
    EXPECT_TRUE(lh::win32::headless::writeWindowPng(PanelWindow(), tree.c_str()));
}

}  // namespace glance_test
