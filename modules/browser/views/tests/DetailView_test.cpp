/*
 * Drives the detail view through a real ViewManager in mode 4, by window messages and simulated
 * keys, and checks what the photo list, the row windows, the scroll bars and the disk show
 * afterwards. A test writes a folder of small photos, opens it with OpenDetails, aims at rows
 * through the point helpers and reads the outcome from List() and View(). The row height is
 * measured at set-up and the geometry is computed from it, so expectations follow the font rather
 * than fixed pixels. Selection, clipboard and command state is shared module-wide, so tests put
 * back what they change.
 */
#include "ViewsFixture.h"

#include "model/PathList.h"
#include "model/PhotoList.h"
#include "shell/BrowserIds.h"
#include "trellui/Trellui.h"
#include "util/BrowserFolders.h"
#include "views/DetailRow.h"
#include "views/DetailTexts.h"
#include "views/DetailView.h"
#include "views/FileCommands.h"
#include "support/SpinSlider.h"
#include "win32/headless.h"
#include "win32/headless_input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

using namespace browser;
using namespace views_test;
namespace hl = lh::win32::headless;

// Plays the folder tree as the target of a photo drag: BeginDrag turns the dragging flag on, and
// Drop records one list of paths and turns it off. A null or empty path list is recorded as an
// empty drop, so a drop of nothing still counts in drops.size().
struct FakeTree : PhotoDragTarget {
    HWND window = nullptr;
    int dragging = 0, began = 0;
    std::vector<std::vector<std::string>> drops;
    HWND Window() override { return window; }
    void BeginDrag() override {
        began++;
        dragging = 1;
    }
    void DragOver(POINT) override {}
    int IsDragging() override { return dragging; }
    void DropTargetFolder(char* buffer, int size) override { lstrcpynA(buffer, "C:\\Elsewhere", size); }
    void Drop(const char* paths) override {
        std::vector<std::string> list;
        // The paths lie one after another, each ended by a NUL, and an empty string ends the list:
        // "a\0b\0\0" yields two entries. The step of strlen + 1 skips each terminator.
        for (const char* p = paths; p && *p; p += std::strlen(p) + 1)
            list.emplace_back(p);
        drops.push_back(list);
        dragging = 0;
    }
};
// What TreeHook hands out as the tree. It stays null except while a drag test points it at a local
// FakeTree, which must be taken out again before that object goes out of scope.
FakeTree* g_tree = nullptr;

class DetailViewTest : public PhotoAreaFixture {
protected:
    // The base set-up runs first, since the hook set here replaces the screen's plain one. The
    // cached metrics are dropped before they are measured, so that rowHeight comes from a fresh
    // measurement and not from an earlier test.
    void SetUp() override {
        PhotoAreaFixture::SetUp();
        ForgetDetailMetrics();
        TrlSetScreenHook(browser::kScreenMain, &DetailViewTest::TreeHook, this);
        rowHeight = CDetailThumbnail::GetDetailMetrics(nullptr);
    }
    // Runs even when an ASSERT leaves a test early, so the installed commands and the
    // search-result flag cannot leak into the next test.
    void TearDown() override {
        SetAlbumCommands(nullptr);
        g_ListIsSearchResult = 0;
        PhotoAreaFixture::TearDown();
        ForgetDetailMetrics();
    }
    // Answers the request for the folder tree by writing g_tree through the pointer carried in
    // wParam. Everything else, including that request with a zero wParam, goes on to the fixture's
    // own hook, which needs the same context.
    static int TreeHook(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, void* context) {
        if (msg == kMsgGetFolderTree && wParam) {
            *reinterpret_cast<PhotoDragTarget**>(wParam) = g_tree;
            return 1;
        }
        return PhotoAreaFixture::Hook(hwnd, msg, wParam, lParam, context);
    }

    // A detail view `rows` full rows high (and `extra` pixels more), over the folder.
    void OpenDetails(const fs::path& folder, int rows, int extra = 0) {
        // 120 x 90 is the thumbnail cell for the grid modes; the details use their own cell size.
        // Three rows with no extra give three full rows, while an extra half row gives four with
        // the last one partial.
        MakeView(4, 120, 90, RECT{10, 40, 10 + 700, 40 + rows * rowHeight + extra});
        Open(folder);
    }
    CDetailView* View() { return views->DetailView(); }
    // `at` is in the view's client coordinates. SendMessage returns after the view has handled the
    // message, so the result can be checked at once. The simulated cursor does not move with it.
    void Mouse(UINT message, WPARAM keys, POINT at) {
        SendMessageA(View()->GetHwnd(), message, keys, MAKELPARAM(at.x, at.y));
    }
    // The release carries the modifiers without MK_LBUTTON, because the button is already up by
    // then.
    void Click(POINT at, WPARAM keys = 0) {
        Mouse(WM_LBUTTONDOWN, keys | MK_LBUTTON, at);
        Mouse(WM_LBUTTONUP, keys, at);
    }
    // Shift and Ctrl are held down as keys around the press, since a key message has no modifier
    // flags as mouse messages do. The view takes the focus first so that it is the one to receive
    // the key.
    void KeyOnView(UINT key, WPARAM held = 0) {
        SetFocus(View()->GetHwnd());
        if (held & MK_CONTROL)
            hl::keyDown(VK_CONTROL);
        if (held & MK_SHIFT)
            hl::keyDown(VK_SHIFT);
        hl::keyPress(key);
        if (held & MK_SHIFT)
            hl::keyUp(VK_SHIFT);
        if (held & MK_CONTROL)
            hl::keyUp(VK_CONTROL);
        Pump();
    }
    // Points of slot `slot` in the view: on the thumbnail, on the name text, on the caption line.
    POINT OnThumb(int slot) { return POINT{TheDetailMetrics().cellSize / 2, slot * rowHeight + rowHeight / 2}; }
    // A slot counts rows from the top of the view, not items of the list, and its row must exist.
    // The point lies 14 pixels right of the label, at its middle height: a label at left 80, top
    // 3, 40 wide and 14 high in slot 0 gives (134, 10).
    POINT OnName(int slot) {
        const DetailField& label = View()->Row(slot)->Label(0);
        return POINT{label.left + label.width + 14, slot * rowHeight + label.top + label.height / 2};
    }
    POINT OnCaption(int slot) {
        const DetailField& label = View()->Row(slot)->Label(3);
        return POINT{label.left + label.width + 14, slot * rowHeight + label.top + label.height / 2};
    }
    // The editor may not have been made yet, so a missing one and a hidden one both count as not
    // shown.
    bool NameEditorShown(int slot) {
        EditBox* edit = View()->Row(slot)->NameEditor();
        return edit && IsWindowVisible(edit->Window());
    }

    // Full height of one detail row in pixels, measured in SetUp; the view's height and the click
    // points are multiples of it.
    int rowHeight = 0;
};

TEST(DetailMetrics, CellSizeFollowsTheTextHeight) {
    // The cell holds four lines of text height plus a gap, and 3 pixels more: 13 gives 4 * (13 +
    // 6) + 3 = 79. The gap grows with the text, from 6 at height 10 to 8 at height 16, and a
    // height of 0 leaves just the 3.
    struct {
        int h, S;
    } cases[] = {{13, 79}, {10, 4 * (10 + 6) + 3}, {16, 4 * (16 + 8) + 3}, {0, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(DetailCellSizeFor(c.h), c.S) << c.h;
}

TEST(DetailNames, ANewNameMustBeOneCleanComponent) {
    const std::string folder = "C:\\Photos\\";
    // Separators, a colon, a wildcard, names of nothing but dots, and empty or blank names are
    // refused; inner spaces and an inner dot are allowed.
    struct {
        const char* name;
        int clean;
    } cases[] = {{"b", 1},     {"Beach day 2", 1}, {"..\\x", 0}, {"a/b", 0}, {"..", 0}, {"...", 0},
                 {"a:b", 0},   {"a*", 0},          {"", 0},      {"\t", 0}, {"v1.2", 1}};
    for (const auto& c : cases)
        EXPECT_EQ(IsCleanNewName(c.name, folder.c_str(), ".jpg"), c.clean) << c.name;
    // The whole path counts, not the name alone: 10 characters of folder, 250 of name and 4 of
    // extension make 264, more than MAX_PATH (260) holds.
    EXPECT_EQ(IsCleanNewName(std::string(250, 'n').c_str(), folder.c_str(), ".jpg"), 0);
}

TEST_F(DetailViewTest, RowsShowNameSizesDateAndCaption) {
    EXPECT_EQ(TheDetailMetrics().rowHeight, DetailCellSizeFor(TheDetailMetrics().textHeight) + 2);
    OpenDetails(PhotoFolder("DetailTexts", 3, 40, 30), 5);
    ASSERT_EQ(List()->GetCount(), 3);
    EXPECT_EQ(View()->CountVisibleRows(), 3);
    CDetailThumbnail* row = View()->Row(1);
    ASSERT_NE(row, nullptr);
    char path[MAX_PATH] = "";
    List()->GetItemPath(path, 1);
    const fs::path host = fs::path(std::string(path).substr(2));
    std::string hostPath = host.string();
    for (char& c : hostPath)
        if (c == '\\')
            c = '/';
    // The expected size and date are read from the file itself, so the check does not depend on
    // how large the encoded photo is or when it was written.
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(path, &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    FindClose(find);
    EXPECT_STREQ(row->Value(0).text, "p001.jpg");
    EXPECT_EQ(std::string(row->Value(1).text), "40 X 30    " + FormatSizeText(data.nFileSizeLow));
    EXPECT_EQ(std::string(row->Value(2).text), FormatDateText(data.ftLastWriteTime));
    EXPECT_STREQ(row->Value(3).text, "");
    // Each value starts at its own column.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(row->Value(i).left, TheDetailMetrics().columns[2 + i]) << i;

    // Each row's thumbnail shows its photo, centred in the cell.
    RedrawWindow(screen, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Pump();
    const int S = TheDetailMetrics().cellSize;
    for (int slot = 0; slot < 3; ++slot) {
        HWND cell = View()->Row(slot)->Cell()->GetHwnd();
        HDC dc = GetDC(cell);
        // One pixel at the middle of the cell is enough, because the photo is centred there. The
        // list starts at its first item, so slot and photo number agree, and Near allows for small
        // colour differences.
        const COLORREF seen = GetPixel(dc, S / 2, S / 2);
        ReleaseDC(cell, dc);
        EXPECT_TRUE(Near(seen, PhotoColour(slot))) << slot << " " << std::hex << seen;
    }
    const fs::path shots = LH_SCREENSHOT_DIR;
    fs::create_directories(shots);
    EXPECT_TRUE(hl::writeWindowPng(screen, (shots / "detail_view_area.png").string().c_str()));
}

TEST_F(DetailViewTest, BarsAppearForWhatDoesNotFitAndTheRowsScrollSideways) {
    OpenDetails(PhotoFolder("DetailBars", 10, 40, 30), 3);
    SpinSlider* vertical = views->Bar(1);
    SpinSlider* horizontal = views->Bar(0);
    ASSERT_TRUE(vertical && horizontal);
    RECT view = {};
    GetClientRect(View()->GetHwnd(), &view);
    EXPECT_TRUE(vertical->IsTrackShown());
    EXPECT_FALSE(horizontal->IsTrackShown());
    // The vertical bar takes its width from the view's 700 pixels, and the height stays three full
    // rows because no horizontal bar is needed yet.
    EXPECT_EQ(view.right, 700 - vertical->GetThickness());
    EXPECT_EQ(view.bottom, 3 * rowHeight);

    // Narrower than the widest line: the horizontal bar takes the bottom strip.
    area.right = area.left + 250;
    Relayout();
    GetClientRect(View()->GetHwnd(), &view);
    EXPECT_TRUE(horizontal->IsTrackShown());
    // The strip for the horizontal bar comes off the height that held exactly three rows, so the
    // last row no longer fits whole and counts as partial.
    EXPECT_LT(view.bottom, 3 * rowHeight);
    EXPECT_EQ(View()->Layout().partial, 1);

    // Scrolled sideways past the labels, the rows show neither labels nor thumbnails.
    CDetailThumbnail* row = View()->Row(0);
    const DetailMetrics& m = TheDetailMetrics();
    views->SetDetailScrollPos(20);
    RECT label = {};
    GetWindowRect(row->Label(0).window->GetHwnd(), &label);
    // A null source window means screen coordinates, and the count of 2 converts both corners of
    // the rectangle. The label's left edge can then be compared with its column less the scroll
    // position.
    MapWindowPoints(nullptr, row->GetHwnd(), reinterpret_cast<POINT*>(&label), 2);
    EXPECT_EQ(label.left, m.columns[1] - 20);
    EXPECT_TRUE(IsWindowVisible(row->Cell()->GetHwnd()));
    int widestLabel = 0;
    for (int f = 0; f < 4; ++f)
        widestLabel = std::max(widestLabel, row->Label(f).width);
    // The widest label is the last to leave the view. With the column at 90 and a width of 60 the
    // position is 154, which puts that label's right edge at -4, just outside.
    views->SetDetailScrollPos(m.columns[1] + widestLabel + 4);
    for (int i = 0; i < View()->CountVisibleRows(); ++i) {
        EXPECT_FALSE(IsWindowVisible(View()->Row(i)->Cell()->GetHwnd())) << i;
        for (int f = 0; f < 4; ++f)
            EXPECT_FALSE(IsWindowVisible(View()->Row(i)->Label(f).window->GetHwnd())) << i << " " << f;
    }
    EXPECT_TRUE(IsWindowVisible(row->Value(0).window->GetHwnd()));
}

TEST_F(DetailViewTest, LeavingTheDetailsGivesTheGridItsThumbnailSizeBack) {
    OpenDetails(PhotoFolder("DetailSizes", 2, 40, 30), 3);
    const int S = TheDetailMetrics().cellSize;
    // A thumbnail is 10 pixels smaller than its cell each way. With a cell size of 79 the details
    // ask the list for 69, and going back to the grid must restore 110 x 80 from the 120 x 90
    // cell.
    EXPECT_EQ(List()->ThumbWidth(), S - 10);
    views->Show(0);
    views->SetViewMode(3);
    EXPECT_EQ(List()->ThumbWidth(), 120 - 10);
    EXPECT_EQ(List()->ThumbHeight(), 90 - 10);
}

TEST_F(DetailViewTest, ReleaseOnASelectedRowDeselectsTheOthersUnlessItDragged) {
    FakeTree tree;
    tree.window = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 600, 100, 100, nullptr, nullptr, nullptr,
                                  nullptr);
    g_tree = &tree;
    OpenDetails(PhotoFolder("DetailClicks", 5, 40, 30), 5);
    // With everything selected, the press must leave the selection alone because a drag may
    // follow; the release without movement then reduces it to the clicked row.
    List()->SelectAll();
    Click(OnThumb(2));
    EXPECT_EQ(Selected(), std::vector<int>{2});

    List()->SelectAll();
    const POINT at = OnThumb(3);
    Mouse(WM_LBUTTONDOWN, MK_LBUTTON, at);
    // Four pixels along one axis are enough to begin the drag.
    Mouse(WM_MOUSEMOVE, MK_LBUTTON, POINT{at.x + 4, at.y});
    EXPECT_EQ(tree.began, 1);
    // The release message below still carries a point in the view, so the simulated cursor has to
    // be moved onto the tree's window, which spans 0..100 by 600..700 on the screen.
    hl::mouseMove(50, 650);  // over the tree
    Mouse(WM_LBUTTONUP, 0, POINT{at.x + 4, at.y});
    EXPECT_EQ(Selected(), (std::vector<int>{0, 1, 2, 3, 4}));
    ASSERT_EQ(tree.drops.size(), 1u);
    EXPECT_EQ(tree.drops[0].size(), 5u);
    g_tree = nullptr;
    DestroyWindow(tree.window);
}

TEST_F(DetailViewTest, ABandFromEmptySpaceSelectsWhatItCoversAndCtrlToggles) {
    OpenDetails(PhotoFolder("DetailBand", 3, 40, 30), 6);
    // Three rows in a view six rows high leave empty space below them, where a press starts a band
    // and not a drag. At a row height of 81 the band starts at y = 263; moving to 86 covers rows 1
    // and 2, and moving back to 167 covers row 2 alone.
    const POINT below = {300, 3 * rowHeight + 20};
    List()->SelectOnly(0);
    Mouse(WM_LBUTTONDOWN, MK_LBUTTON, below);
    Mouse(WM_MOUSEMOVE, MK_LBUTTON, POINT{300, rowHeight + 5});
    EXPECT_EQ(Selected(), (std::vector<int>{1, 2}));
    Mouse(WM_MOUSEMOVE, MK_LBUTTON, POINT{300, 2 * rowHeight + 5});  // row 1 is left again
    EXPECT_EQ(Selected(), std::vector<int>{2});
    Mouse(WM_LBUTTONUP, 0, POINT{300, 2 * rowHeight + 5});

    // With Ctrl the band inverts what it covers and gives back what it leaves.
    List()->DeselectAll();
    // Row 1 starts selected: the band switches it off and row 2 on, giving {2}. When the band
    // leaves row 1 its earlier state returns, giving {1, 2}.
    List()->SetSelected(1, 1);
    Mouse(WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, below);
    Mouse(WM_MOUSEMOVE, MK_LBUTTON | MK_CONTROL, POINT{300, rowHeight + 5});
    EXPECT_EQ(Selected(), std::vector<int>{2});
    Mouse(WM_MOUSEMOVE, MK_LBUTTON | MK_CONTROL, POINT{300, 2 * rowHeight + 5});
    EXPECT_EQ(Selected(), (std::vector<int>{1, 2}));
    Mouse(WM_LBUTTONUP, MK_CONTROL, POINT{300, 2 * rowHeight + 5});
    EXPECT_TRUE(IsRectEmpty(&View()->BandRect()));
}

TEST_F(DetailViewTest, PageAndArrowKeysMoveAndScroll) {
    OpenDetails(PhotoFolder("DetailKeys", 10, 40, 30), 3);
    ASSERT_EQ(View()->Layout().rows, 3);
    EXPECT_EQ(View()->Layout().partial, 0);
    List()->currentIndex = 0;
    KeyOnView(VK_NEXT);
    EXPECT_EQ(List()->currentIndex, 3);
    EXPECT_EQ(Selected(), std::vector<int>{3});
    // Page Down moves three rows, from item 0 to item 3, and scrolls just far enough to make it
    // the last full row: items 1, 2 and 3 are shown.
    EXPECT_EQ(List()->topIndex, 1);

    // A partly shown last row: Down at the last item scrolls one row more and keeps it current.
    views.reset();
    // The old manager is destroyed before this one is made, because each publishes its own photo
    // list module-wide and deletes it at its end. The new list also needs its host set again.
    views = std::make_unique<ViewManager>();
    views->List()->SetHost(&host);
    OpenDetails(PhotoFolder("DetailKeys", 10, 40, 30), 3, rowHeight / 2);
    ASSERT_EQ(View()->Layout().partial, 1);
    ASSERT_EQ(View()->Layout().rows, 4);
    for (int i = 0; i < 12; ++i)
        KeyOnView(VK_DOWN);
    EXPECT_EQ(List()->currentIndex, 9);
    EXPECT_EQ(Selected(), std::vector<int>{9});
    // Twelve presses are three more than it takes to reach item 9. With a top of 6 that item would
    // sit in the cut-off fourth row; with 7 it is the third full row.
    EXPECT_EQ(List()->topIndex, 7);
}

TEST_F(DetailViewTest, DeleteDuringASubfolderScanDoesNothing) {
    SetAlbumCommands(&TheFileCommands());
    fs::path folder = PhotoFolder("DetailDelete", 1, 40, 30);
    fs::create_directories(folder / "sub");
    // Four hundred copies keep the scan busy long enough for the deletion to be tried while it
    // still runs.
    for (int i = 0; i < 400; ++i)
        fs::copy_file(folder / "p000.jpg", folder / "sub" / ("s" + std::to_string(i) + ".jpg"),
                      fs::copy_options::overwrite_existing);
    OpenDetails(folder, 4);
    List()->includeSubfolders = 1;
    List()->StartScan(1);
    // Waits for a first item to select, with a limit on the turns so that a scan that finds
    // nothing cannot hang the test. The IsScanning check below confirms that the scan has not
    // ended meanwhile.
    for (int i = 0; i < 2000 && List()->GetCount() == 0; ++i)
        Pump(1);
    List()->SelectAll();
    ASSERT_GT(List()->CountSelected(), 0);
    ASSERT_TRUE(List()->IsScanning());
    hl::clearPromptCalls();
    // Deletion is tried by key and by command, as both must be refused during a scan. No prompt
    // recorded means that neither got as far as asking for confirmation.
    KeyOnView(VK_DELETE);
    View()->OnCommand(kCmdDelete);
    EXPECT_TRUE(hl::promptCalls().empty());
    List()->StopScan(1);
    List()->includeSubfolders = 0;
    EXPECT_TRUE(fs::exists(folder / "p000.jpg"));
    EXPECT_TRUE(fs::exists(folder / "sub" / "s0.jpg"));
}

TEST_F(DetailViewTest, TheContextMenuGreysWhatDoesNotApplyAndRunsTheChoice) {
    SetAlbumCommands(&TheFileCommands());
    OpenDetails(PhotoFolder("DetailMenu", 3, 40, 30), 5);
    struct Seen {
        int menus = 0;
        bool properties = false, exif = false, voice = false, paste = false, save = false;
    };
    // Static, so that the hook's lambda can use them without capturing anything; they are reset
    // here because statics outlive one run of the test.
    static Seen seen;
    static int choice = 0;
    seen = {};
    hl::setAnswerHook([](const hl::PromptCall& call) {
        if (call.kind != hl::PromptKind::Menu)
            return 0;
        HMENU menu = reinterpret_cast<HMENU>(call.data);
        // GetMenuState returns all bits set for an item the menu does not have, so a missing item
        // also reads as greyed.
        auto greyed = [&](UINT id, UINT by) { return (GetMenuState(menu, id, by) & MF_GRAYED) != 0; };
        seen.menus++;
        seen.properties = greyed(kCmdProperties, MF_BYCOMMAND);
        seen.exif = greyed(kCmdVoiceLast, MF_BYCOMMAND);
        seen.voice = greyed(6, MF_BYPOSITION);
        seen.paste = greyed(kCmdPaste, MF_BYCOMMAND);
        seen.save = greyed(kCmdSaveToAlbum, MF_BYCOMMAND);
        return choice;
    });
    // Two selected: no properties, no voice notes or Exif information; Copy is chosen.
    List()->SelectOnly(0);
    List()->SetSelected(1, 1);
    View()->RefreshRowStates();
    choice = kCmdCopy;
    Mouse(WM_RBUTTONDOWN, MK_RBUTTON | MK_CONTROL, OnThumb(1));
    Mouse(WM_RBUTTONUP, MK_CONTROL, OnThumb(1));
    Pump();
    EXPECT_EQ(seen.menus, 1);
    EXPECT_TRUE(seen.properties);
    EXPECT_TRUE(seen.exif);
    EXPECT_TRUE(seen.voice);
    // Copy fills the clipboard without marking a cut. Paste is offered in the second menu below
    // because of this, so the order of the two halves matters.
    EXPECT_EQ(List()->IsClipboardEmpty(), 0);
    EXPECT_EQ(List()->CutPending(), 0);

    // Nothing selected: the folder's menu, with Save to Album greyed and Paste offered.
    choice = 1;  // closes it
    const POINT below = {300, 3 * rowHeight + 30};
    Mouse(WM_LBUTTONDOWN, MK_LBUTTON, below);
    Mouse(WM_LBUTTONUP, 0, below);
    ASSERT_TRUE(Selected().empty());
    Mouse(WM_RBUTTONDOWN, MK_RBUTTON, below);
    Mouse(WM_RBUTTONUP, 0, below);
    Pump();
    EXPECT_EQ(seen.menus, 2);
    EXPECT_TRUE(seen.save);
    EXPECT_FALSE(seen.paste);
    // The clipboard belongs to the shared path list and would otherwise carry these paths into
    // later tests.
    ThePathList().ResetClipboard();
}

TEST_F(DetailViewTest, ADragOfManyLongNamesHandsOverEverySelectedPath) {
    // 1,200 paths of about 230 bytes: more than the 260,000 bytes a fixed buffer held.
    fs::path folder = fs::path(std::getenv("LH_SANDBOX")) / "Drag";
    fs::create_directories(folder);
    const fs::path sample = PhotoFolder("DetailDragSample", 1, 8, 6) / "p000.jpg";
    const int count = 1200;
    for (int i = 0; i < count; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "%05d", i);
        fs::copy_file(sample, folder / (std::string(name) + std::string(190, 'n') + ".jpg"),
                      fs::copy_options::overwrite_existing);
    }
    // The list is filled directly and no detail view is made; SelectedPathList is static and works
    // from the list's selection alone.
    List()->SetFolder(WindowsPath(folder).c_str());
    List()->StartScan(1);
    // The whole scan ends first: its last steps (the sort) may still renew the
    // items after the count is reached, and a selection made before would go.
    for (int i = 0; i < 4000 && (List()->GetCount() < count || List()->IsScanning()); ++i)
        Pump(5);
    ASSERT_EQ(List()->GetCount(), count);
    List()->SelectAll();
    const std::string paths = CDetailView::SelectedPathList();
    List()->StopScan(1);
    EXPECT_GT(paths.size(), 260000u);
    int entries = 0;
    // Counts entries up to the first empty one. The NUL that std::string keeps behind its data
    // bounds the walk even if the list had no closing NUL of its own.
    for (const char* p = paths.data(); *p; p += std::strlen(p) + 1)
        ++entries;
    EXPECT_EQ(entries, count);
    EXPECT_EQ(paths.back(), '\0');
}

TEST_F(DetailViewTest, NameEditorRenamesOnlyToACleanNewName) {
    fs::path folder = PhotoFolder("DetailRename", 2, 40, 30);
    // Leaves a.jpg as the folder's one photo. b.jpg is removed as well, since one left by an
    // earlier run would block the rename or hide its failure; removing a file that does not exist
    // is no error.
    fs::copy_file(folder / "p000.jpg", folder / "a.jpg", fs::copy_options::overwrite_existing);
    fs::remove(folder / "p000.jpg");
    fs::remove(folder / "p001.jpg");
    fs::remove(folder / "b.jpg");
    OpenDetails(folder, 3);
    ASSERT_EQ(List()->GetCount(), 1);
    Click(OnName(0));
    ASSERT_TRUE(NameEditorShown(0));
    HWND edit = View()->Row(0)->NameEditor()->Window();
    char text[64] = "";
    GetWindowTextA(edit, text, sizeof text);
    EXPECT_STREQ(text, "a");

    // A typed asterisk never reaches the name.
    SendMessageA(edit, WM_CHAR, '*', 0);
    GetWindowTextA(edit, text, sizeof text);
    EXPECT_STREQ(text, "a");

    struct {
        // "A" differs from the present name in case alone and counts as no change. The accepted
        // name must come last, because a.jpg is gone after it and the earlier cases expect it to
        // be there.
        const char* name;
        bool renamed;
    } cases[] = {{"A", false}, {"..\\x", false}, {"sub/x", false}, {"b", true}};
    for (const auto& c : cases) {
        if (!NameEditorShown(0))
            Click(OnName(0));
        ASSERT_TRUE(NameEditorShown(0)) << c.name;
        received.clear();
        // Setting the text sends no WM_CHAR, so it gets past the filter on typed characters and
        // the check made at the end of the edit has to refuse it. Moving the focus to the view is
        // what ends the edit.
        SetWindowTextA(View()->Row(0)->NameEditor()->Window(), c.name);  // as a paste would put it
        SetFocus(View()->GetHwnd());
        Pump();
        EXPECT_FALSE(NameEditorShown(0));
        EXPECT_EQ(fs::exists(folder / "b.jpg"), c.renamed) << c.name;
        EXPECT_EQ(fs::exists(folder / "a.jpg"), !c.renamed) << c.name;
        // "..\x" would land beside the folder if the name were joined to the path unchecked.
        EXPECT_FALSE(fs::exists(folder.parent_path() / "x.jpg")) << c.name;
        EXPECT_EQ(Count(kMsgNewCurrentFolder), c.renamed ? 1 : 0) << c.name;
    }
    EXPECT_EQ(std::string(ThePathList().CombinedText()), WindowsPath(folder / "b.jpg"));
}

TEST_F(DetailViewTest, NoNameEditorInASearchResultOrAnAlbumFolder) {
    OpenDetails(PhotoFolder("DetailSearch", 2, 40, 30), 3);
    g_ListIsSearchResult = 1;
    Click(OnName(0));
    EXPECT_FALSE(NameEditorShown(0));
    // Cleared before the second half, so that the album folder alone can be what keeps the editor
    // closed there.
    g_ListIsSearchResult = 0;

    char albums[MAX_PATH] = "";
    ASSERT_EQ(GetAlbumsTempFolder(albums), 1);
    lstrcpynA(g_ScanFolder, (std::string(albums) + "\\Trip").c_str(), MAX_PATH);
    Click(OnName(1));
    EXPECT_FALSE(NameEditorShown(1));
}

TEST_F(DetailViewTest, ACaptionEditIsStoredInTheAlbumAndKept) {
    fs::path folder = PhotoFolder("DetailCaption", 2, 40, 30);
    OpenDetails(folder, 3);
    Click(OnCaption(0));
    EditBox* edit = View()->Row(0)->CaptionEditor();
    ASSERT_TRUE(edit && IsWindowVisible(edit->Window()));
    SetWindowTextA(edit->Window(), "Sunset at the pier");
    SetFocus(View()->GetHwnd());
    Pump();
    EXPECT_FALSE(IsWindowVisible(edit->Window()));
    EXPECT_STREQ(View()->Row(0)->Value(3).text, "Sunset at the pier");

    // Escape ends an edit without a change.
    Click(OnCaption(1));
    SetWindowTextA(View()->Row(1)->CaptionEditor()->Window(), "never stored");
    // Escape goes to the row's window, not to the edit box, and must drop the text before any
    // change of focus could store it.
    SendMessageA(View()->Row(1)->GetHwnd(), WM_KEYDOWN, VK_ESCAPE, 0);
    Pump();

    // Opening another folder in between replaces the list's items, so the caption read afterwards
    // has to come from where it was stored, while the abandoned one must be empty.
    Open(PhotoFolder("DetailElsewhere", 1, 40, 30));
    Open(folder);
    char caption[256] = "";
    List()->GetCaption(0, caption, sizeof caption);
    EXPECT_STREQ(caption, "Sunset at the pier");
    List()->GetCaption(1, caption, sizeof caption);
    EXPECT_STREQ(caption, "");
}

}  // namespace
