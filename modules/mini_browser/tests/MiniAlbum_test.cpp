// The mini album in the album pane: folders read on its loader thread, the
// grid and its keys, and the file clipboard's paste rules.
#include "GlanceBars.h"
#include "GlanceFixture.h"
#include "GlanceIds.h"
#include "GlancePanel.h"
#include "MiniAlbum.h"
#include "commons/SharedObjectIds.h"
#include "support/DibUtils.h"
#include "trellui/Trellui.h"
#include "win32/headless.h"
#include "win32/headless_input.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace glance_test {

namespace {

namespace fs = std::filesystem;
using namespace glance;
using Clock = std::chrono::steady_clock;

fs::path sandbox() { return fs::path(std::getenv("LH_SANDBOX")); }

std::string winPath(const fs::path& host) {
    std::string path = "Z:" + host.string();
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

// A small JPEG, copied as often as asked into a folder.
// Hands on at most a few queued messages: the loader keeps posting while it runs.
void pumpSome() {
    MSG msg;
    for (int i = 0; i < 8 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

void pictures(const fs::path& folder, int count, const char* stem = "p") {
    static fs::path made;
    if (made.empty()) {
        fs::path ppm = sandbox() / "tone.ppm";
        std::string pixels;
        for (int i = 0; i < 40 * 30; ++i)
            pixels += {char(0x30 + i % 60), char(0x90), char(0xC0 - i % 50)};
        std::ofstream(ppm, std::ios::binary) << "P6\n40 30\n255\n" << pixels;
        made = sandbox() / "tone.jpg";
        ASSERT_EQ(std::system(("cjpeg -outfile '" + made.string() + "' '" + ppm.string() + "'").c_str()), 0);
    }
    fs::create_directories(folder);
    for (int i = 0; i < count; ++i)
        fs::copy_file(made, folder / (std::string(stem) + std::to_string(i) + ".jpg"),
                      fs::copy_options::overwrite_existing);
}

}  // namespace

class MiniAlbumTest : public GlanceFixture {
protected:
    void SetUp() override {
        GlanceFixture::SetUp();
        Activate(module_);
        AttachAt({0, 0, 200, 494});
        Send(kShow);
    }
    void TearDown() override {
        lh::win32::headless::resetInputState();
        MiniClipboard().clear();
        MiniClipboardIsCut() = 0;
        SelectionList().clear();
        GlanceFixture::TearDown();
    }
    MiniAlbumView* View() { return TheMiniAlbumView(); }
    // Opens the folder and waits until its load ended.
    bool OpenAndWait(const fs::path& folder, int subfolders = 0) {
        View()->Open(winPath(folder), subfolders);
        return WaitReady();
    }
    bool WaitReady() {
        for (auto end = Clock::now() + std::chrono::seconds(20); Clock::now() < end;) {
            pumpSome();
            if (View()->Ready() && !LoaderBusy().load() && !View()->Model().LoadRequested())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    std::vector<std::string> Names() {
        std::vector<std::string> out;
        for (int i = 0; i < View()->Model().Count(); ++i) {
            std::string path = View()->Model().PathOf(i);
            out.push_back(path.substr(path.find_last_of('\\') + 1));
        }
        return out;
    }
    void Key(UINT key, bool ctrl = false) {
        if (ctrl) {
            lh::win32::headless::keyDown(VK_CONTROL);
            Pump();
        }
        SetFocus(View()->Window());
        SendMessageA(View()->Window(), WM_KEYDOWN, key, 0);
        if (ctrl) {
            lh::win32::headless::keyUp(VK_CONTROL);
            Pump();
        }
    }
};

TEST_F(MiniAlbumTest, FoldersWithoutPicturesShowNothingAndSubfoldersFollowTheFolder) {
    fs::path root = sandbox() / "Read";
    fs::create_directories(root / "Empty" / "Notes");
    std::ofstream(root / "Empty" / "Notes" / "n.txt") << "text";
    pictures(root / "Empty" / "Inside", 1, "i");
    pictures(root / "Pics", 2, "own");
    pictures(root / "Pics" / "Sub", 1, "sub");
    fs::create_directory_symlink(root / "Pics", root / "Pics" / "Sub" / "loop");
    ASSERT_NE(View(), nullptr);

    ASSERT_TRUE(OpenAndWait(root / "Empty"));
    EXPECT_EQ(View()->Model().Count(), 0);
    EXPECT_EQ(View()->CellCount(), 0);
    EXPECT_EQ(View()->BarShown(), 0);

    ASSERT_TRUE(OpenAndWait(root / "Empty", 1));
    EXPECT_EQ(Names(), (std::vector<std::string>{"i0.jpg"}));

    // The folder's own pictures first; the link back up is not followed.
    ASSERT_TRUE(OpenAndWait(root / "Pics", 1));
    EXPECT_EQ(Names(), (std::vector<std::string>{"own0.jpg", "own1.jpg", "sub0.jpg"}));
    EXPECT_EQ(View()->CellCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(View()->Model().Item(i).loaded, 1) << i;
}

TEST_F(MiniAlbumTest, TheHostAnswersDuringALoadAndAnotherFolderCancelsItFirst) {
    fs::path root = sandbox() / "Busy";
    pictures(root / "Big", 60);
    pictures(root / "Small", 2, "s");
    View()->Open(winPath(root / "Big"), 0);
    // The host's thread goes on answering while the loader works: many
    // rounds of its messages are served during the load, none of them long.
    int roundsWhileBusy = 0;
    auto longest = std::chrono::milliseconds(0);
    for (auto end = Clock::now() + std::chrono::milliseconds(600); Clock::now() < end;) {
        auto before = Clock::now();
        SendMessageA(PanelWindow(), WM_NULL, 0, 0);
        pumpSome();
        longest = std::max(longest, std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - before));
        roundsWhileBusy += LoaderBusy().load() ? 1 : 0;
    }
    EXPECT_GE(roundsWhileBusy, 3);
    EXPECT_LT(longest.count(), 1000);
    ASSERT_TRUE(LoaderBusy().load());

    View()->Open(winPath(root / "Small"), 0);
    EXPECT_EQ(View()->CellCount(), 0);
    ASSERT_TRUE(WaitReady());
    EXPECT_EQ(Names(), (std::vector<std::string>{"s0.jpg", "s1.jpg"}));
    EXPECT_EQ(View()->CellCount(), 2);
}

// Leaving the album for the tree stops the cells and drops the thumbnail
// area's background; coming back cuts it again and reopens the folder.
TEST_F(MiniAlbumTest, LeavingTheAlbumStopsItsCellsAndComingBackReopensTheFolder) {
    host_.skin->SetBackground(CreateFilledDib(1000, 700, RGB(90, 90, 90), 0));
    SendMessageA(PanelWindow(), kMsgRebuildImages, 1, 0);
    fs::path folder = sandbox() / "Leave";
    pictures(folder, 3);
    const std::string path = winPath(folder);
    SendMessageA(PanelWindow(), kMsgOpenFolder, 0, reinterpret_cast<LPARAM>(path.c_str()));
    ASSERT_TRUE(WaitReady());
    ASSERT_EQ(View()->CellCount(), 3);
    ASSERT_NE(PaneAreaBackground(0), nullptr);
    std::vector<HWND> cells;
    EnumChildWindows(View()->Window(), [](HWND cell, LPARAM out) {
        reinterpret_cast<std::vector<HWND>*>(out)->push_back(cell);
        return TRUE;
    }, reinterpret_cast<LPARAM>(&cells));
    ASSERT_EQ(cells.size(), 3u);

    SendMessageA(PanelWindow(), WM_COMMAND, kCmdTreeView, 0);
    ASSERT_EQ(CurrentPane(), 1);
    EXPECT_EQ(View()->CellCount(), 0);
    for (HWND cell : cells)
        EXPECT_FALSE(IsWindow(cell));
    EXPECT_EQ(PaneAreaBackground(0), nullptr);
    ASSERT_TRUE(WaitReady());
    EXPECT_EQ(View()->Model().Count(), 0);

    SendMessageA(PanelWindow(), WM_COMMAND, kCmdMiniAlbum, 0);
    ASSERT_EQ(CurrentPane(), 0);
    ASSERT_TRUE(WaitReady());
    EXPECT_EQ(View()->CellCount(), 3);
    EXPECT_NE(PaneAreaBackground(0), nullptr);
}

TEST_F(MiniAlbumTest, DestroyingThePanelMidLoadWaitsForTheLoader) {
    pictures(sandbox() / "Going", 40);
    View()->Open(winPath(sandbox() / "Going"), 0);
    for (auto end = Clock::now() + std::chrono::seconds(5); Clock::now() < end && View()->Model().Count() == 0;)
        pumpSome();
    ASSERT_TRUE(LoaderBusy().load());
    DestroyWindow(PanelWindow());
    EXPECT_EQ(TheMiniAlbumView(), nullptr);
    EXPECT_EQ(LoaderBusy().load(), 0);
    Pump();
}

TEST_F(MiniAlbumTest, ArrowsStopAtTheRowEndsAndTheLastRow) {
    pictures(sandbox() / "Five", 5);
    ASSERT_TRUE(OpenAndWait(sandbox() / "Five"));
    ASSERT_EQ(View()->Columns(), 2);
    struct Step {
        UINT key;
        int focus;
    } steps[] = {{VK_RIGHT, 1}, {VK_RIGHT, 1}, {VK_DOWN, 3}, {VK_DOWN, 4}, {VK_DOWN, 4},
                 {VK_LEFT, 4},  {VK_UP, 2},    {VK_UP, 0},   {VK_UP, 0},   {VK_LEFT, 0}};
    for (const Step& step : steps) {
        Key(step.key);
        EXPECT_EQ(View()->Focus(), step.focus) << step.key;
        // A plain arrow selects the new item only.
        EXPECT_EQ(View()->Model().CountSelected(), 1);
        EXPECT_EQ(View()->Model().Selected(step.focus), 1);
    }
    EXPECT_EQ(SelectionList().size(), 1u);
    Key('A', true);
    EXPECT_EQ(View()->Model().CountSelected(), 5);
    EXPECT_EQ(SelectionList().size(), 5u);
}

TEST_F(MiniAlbumTest, ARubberBandSelectsTheCellsItMeetsAndTogglesThemWithCtrl) {
    pictures(sandbox() / "Band", 4);
    ASSERT_TRUE(OpenAndWait(sandbox() / "Band"));
    HWND view = View()->Window();
    auto centre = [&](int k) {
        RECT r = {};
        GetWindowRect(GetDlgItem(view, k), &r);
        MapWindowPoints(nullptr, view, reinterpret_cast<POINT*>(&r), 2);
        return MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    };
    auto band = [&](LPARAM to, WPARAM keys) {
        SendMessageA(view, WM_LBUTTONDOWN, MK_LBUTTON | keys, MAKELPARAM(1, 1));
        SendMessageA(view, WM_MOUSEMOVE, MK_LBUTTON | keys, to);
        SendMessageA(view, WM_LBUTTONUP, keys, to);
    };
    // From the top-left corner to the middle of the first row's second cell.
    band(centre(1), 0);
    std::vector<int> states;
    for (int i = 0; i < 4; ++i)
        states.push_back(View()->Model().Selected(i));
    EXPECT_EQ(states, (std::vector<int>{1, 1, 0, 0}));
    EXPECT_EQ(SelectionList().size(), 2u);
    // With Ctrl the band over the first cell toggles it and keeps the rest.
    band(centre(0), MK_CONTROL);
    states.clear();
    for (int i = 0; i < 4; ++i)
        states.push_back(View()->Model().Selected(i));
    EXPECT_EQ(states, (std::vector<int>{0, 1, 0, 0}));
    // A plain click on empty space clears the selection.
    band(MAKELPARAM(1, 1), 0);
    EXPECT_EQ(View()->Model().CountSelected(), 0);
    EXPECT_TRUE(SelectionList().empty());
}

namespace {
// Object 15: what the screen tips were told.
class TipRecorder : public SharedObj {
public:
    long GetRegID() override { return SOBJID_SCREENTIPS; }
    std::vector<std::pair<unsigned, std::string>> calls;

protected:
    long InterfaceSelf(unsigned int message, unsigned int, long w, long) override {
        calls.emplace_back(message, message == 1 && w ? reinterpret_cast<const char*>(static_cast<intptr_t>(w)) : "");
        return 0;
    }
};
}  // namespace

TEST_F(MiniAlbumTest, HoveringShowsTheItemsTipAndAnEmptyAlbumSaysSo) {
    auto* tips = new TipRecorder;
    ASSERT_EQ(tips->Register(), 1);
    fs::create_directories(sandbox() / "Nothing");
    ASSERT_TRUE(OpenAndWait(sandbox() / "Nothing"));
    HWND view = View()->Window();
    SendMessageA(view, WM_MOUSEMOVE, 0, MAKELPARAM(20, 20));
    ASSERT_EQ(tips->calls.size(), 1u);
    EXPECT_EQ(tips->calls[0].second, "No pictures in this folder");

    pictures(sandbox() / "Tips", 2, "t");
    ASSERT_TRUE(OpenAndWait(sandbox() / "Tips"));
    tips->calls.clear();
    RECT cell = {};
    GetWindowRect(GetDlgItem(view, 0), &cell);
    MapWindowPoints(nullptr, view, reinterpret_cast<POINT*>(&cell), 2);
    SendMessageA(view, WM_MOUSEMOVE, 0, MAKELPARAM((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2));
    auto bytes = fs::file_size(sandbox() / "Tips" / "t0.jpg");
    std::string size = bytes < 1024 ? std::to_string(bytes) + " bytes" : "";
    ASSERT_FALSE(tips->calls.empty());
    EXPECT_EQ(tips->calls.back().first, 1u);
    EXPECT_EQ(tips->calls.back().second.rfind("t0.jpg\n40 X 30 \n", 0), 0u) << tips->calls.back().second;
    if (!size.empty()) {
        EXPECT_EQ(tips->calls.back().second, "t0.jpg\n40 X 30 \n" + size);
    }
    // Over empty space the tip goes.
    SendMessageA(view, WM_MOUSEMOVE, 0, MAKELPARAM(1, 1));
    EXPECT_EQ(tips->calls.back().first, 2u);
}

TEST_F(MiniAlbumTest, DeleteSendsTheSelectedFilesToTheTrashAndReopensTheFolder) {
    setenv("XDG_DATA_HOME", (sandbox() / "xdg-data").c_str(), 1);
    pictures(sandbox() / "Bin", 2, "d");
    ASSERT_TRUE(OpenAndWait(sandbox() / "Bin"));
    std::vector<Seen>& work = Record(director_->GetWorkWnd());
    View()->SetSelected(1, 1);
    Key(VK_DELETE);
    EXPECT_FALSE(fs::exists(sandbox() / "Bin" / "d1.jpg"));
    EXPECT_TRUE(fs::exists(sandbox() / "xdg-data" / "Trash" / "files" / "d1.jpg"));
    EXPECT_TRUE(SelectionList().empty());
    EXPECT_EQ(Only(work, kMsgFilesDeleted).size(), 1u);
    ASSERT_TRUE(WaitReady());
    EXPECT_EQ(Names(), (std::vector<std::string>{"d0.jpg"}));
    unsetenv("XDG_DATA_HOME");
}

TEST_F(MiniAlbumTest, DeleteReopensTheFolderWithItsSubfolders) {
    setenv("XDG_DATA_HOME", (sandbox() / "xdg-data").c_str(), 1);
    pictures(sandbox() / "Tree", 2, "t");
    pictures(sandbox() / "Tree" / "Sub", 1, "u");
    ASSERT_TRUE(OpenAndWait(sandbox() / "Tree", 1));
    ASSERT_EQ(Names(), (std::vector<std::string>{"t0.jpg", "t1.jpg", "u0.jpg"}));
    View()->SetSelected(0, 1);
    Key(VK_DELETE);
    ASSERT_TRUE(WaitReady());
    EXPECT_EQ(Names(), (std::vector<std::string>{"t1.jpg", "u0.jpg"}));
    unsetenv("XDG_DATA_HOME");
}

// A cancel from the panel (as a module switch sends it mid-load) leaves no
// cell window behind, though the loader clears the items only later.
TEST_F(MiniAlbumTest, ACancelledLoadLeavesNoCells) {
    pictures(sandbox() / "Stop", 40, "s");
    View()->Open(winPath(sandbox() / "Stop"), 0);
    for (auto end = Clock::now() + std::chrono::seconds(20); Clock::now() < end && View()->CellCount() == 0;)
        pumpSome();
    ASSERT_GT(View()->CellCount(), 0);
    SendMessageA(PanelWindow(), kMsgCancelLoad, 0, 0);
    for (auto end = Clock::now() + std::chrono::seconds(20); Clock::now() < end && LoaderBusy().load();)
        pumpSome();
    Pump();
    EXPECT_EQ(View()->CellCount(), 0);
    EXPECT_EQ(GetWindow(View()->Window(), GW_CHILD), nullptr);
    // The next folder fills the grid again.
    pictures(sandbox() / "Again", 2, "a");
    ASSERT_TRUE(OpenAndWait(sandbox() / "Again"));
    EXPECT_EQ(View()->CellCount(), 2);
}

// A drag of an item out of the pane hands the selection to the module when the
// button comes up, and also when the capture is taken away mid-drag.
TEST_F(MiniAlbumTest, ADragOutOfThePaneEndedByALostCaptureHandsTheSelectionOver) {
    pictures(sandbox() / "Drag", 2, "g");
    ASSERT_TRUE(OpenAndWait(sandbox() / "Drag"));
    HWND view = View()->Window();
    std::vector<Seen>& panel = Record(PanelWindow());
    RECT cell = {};
    GetWindowRect(GetDlgItem(view, 0), &cell);
    MapWindowPoints(nullptr, view, reinterpret_cast<POINT*>(&cell), 2);
    LPARAM on = MAKELPARAM((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
    SendMessageA(view, WM_LBUTTONDOWN, MK_LBUTTON, on);
    SendMessageA(view, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(600, 300));
    ASSERT_EQ(GetCapture(), view);
    RECT panelRect = {};
    GetWindowRect(PanelWindow(), &panelRect);
    lh::win32::headless::mouseMove(panelRect.right + 300, panelRect.top + 200);
    SetCapture(main_);
    ReleaseCapture();
    std::vector<Seen> handed = Only(panel, kMsgUseSelection);
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0].wParam, 1u);
    EXPECT_EQ(View()->Model().Selected(0), 1);
}

// With include-subfolders, a subfolder's pictures are listed once the cells
// shown have their thumbnails, not after every thumbnail of the folder above.
TEST_F(MiniAlbumTest, SubfolderPicturesComeOnceTheShownCellsHaveThumbnails) {
    pictures(sandbox() / "Deep", 60, "d");
    pictures(sandbox() / "Deep" / "Sub", 1, "s");
    View()->Open(winPath(sandbox() / "Deep"), 1);
    int loadedWhenListed = -1;
    for (auto end = Clock::now() + std::chrono::seconds(60); Clock::now() < end;) {
        pumpSome();
        if (View()->Model().Count() == 61) {
            loadedWhenListed = 0;
            for (int i = 0; i < 60; ++i)
                loadedWhenListed += View()->Model().Item(i).loaded;
            break;
        }
    }
    ASSERT_GE(loadedWhenListed, 0) << "the subfolder's picture never came";
    int shown = View()->Rows() * View()->Columns();
    EXPECT_GE(loadedWhenListed, shown);
    EXPECT_LT(loadedWhenListed, 60);
    ASSERT_TRUE(WaitReady());
    for (int i = 0; i < 61; ++i)
        EXPECT_EQ(View()->Model().Item(i).loaded, 1) << i;
}

TEST_F(MiniAlbumTest, PastingIntoSelectFilesMakesNumberedShortcuts) {
    pictures(sandbox() / "Source", 1, "a");
    char temp[MAX_PATH] = "";
    GetTempPathA(MAX_PATH, temp);
    std::string select = std::string(temp) + "SelectFiles";
    MiniClipboard() = {winPath(sandbox() / "Source" / "a0.jpg")};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(PasteInto(select), 1);
    for (const char* name : {"Shortcut to a0.lnk", "Shortcut to a0_0.lnk", "Shortcut to a0_1.lnk"})
        EXPECT_NE(GetFileAttributesA((select + "\\" + name).c_str()), INVALID_FILE_ATTRIBUTES) << name;
    // The clipboard stays: nothing was moved.
    EXPECT_EQ(MiniClipboard().size(), 1u);
}

TEST_F(MiniAlbumTest, CutThenPasteMovesTheFilesAndASecondPasteBeeps) {
    pictures(sandbox() / "From", 2, "m");
    fs::create_directories(sandbox() / "To");
    ASSERT_TRUE(OpenAndWait(sandbox() / "From"));
    Key('A', true);
    Key('X', true);
    ASSERT_EQ(MiniClipboard().size(), 2u);
    EXPECT_EQ(MiniClipboardIsCut(), 1);

    ASSERT_TRUE(OpenAndWait(sandbox() / "To"));
    lh::win32::headless::clearPromptCalls();
    Key('V', true);
    EXPECT_TRUE(fs::exists(sandbox() / "To" / "m0.jpg"));
    EXPECT_TRUE(fs::exists(sandbox() / "To" / "m1.jpg"));
    EXPECT_FALSE(fs::exists(sandbox() / "From" / "m0.jpg"));
    EXPECT_TRUE(MiniClipboard().empty());
    Key('V', true);
    int beeps = 0;
    for (const auto& call : lh::win32::headless::promptCalls())
        beeps += call.kind == lh::win32::headless::PromptKind::Beep;
    EXPECT_EQ(beeps, 1);
}

// The colour at the middle of a window, read from the composed screen.
COLORREF middleOf(HWND window) {
    RECT rect = {};
    GetWindowRect(window, &rect);
    return lh::win32::headless::screenPixel((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
}

TEST_F(MiniAlbumTest, TheScrollBarFollowsTheGridScrollsItAndWearsTheTablesPictures) {
    // The host lends a background: the bar's pictures are cut from it.
    host_.skin->SetBackground(CreateFilledDib(1000, 700, RGB(10, 120, 200), 0));
    SendMessageA(PanelWindow(), kMsgRebuildImages, 1, 0);
    SpinSlider* bar = AlbumBar();
    ASSERT_NE(bar, nullptr);
    HWND pane = PaneWindow(0);
    for (int part = 0; part < kPartCount; ++part)
        ASSERT_TRUE(bar->HasPart(part)) << part;

    pictures(sandbox() / "Many", 30, "m");
    ASSERT_TRUE(OpenAndWait(sandbox() / "Many"));
    int columns = View()->Columns(), rows = View()->Rows();
    ASSERT_LT(columns * rows, 30);
    EXPECT_TRUE(IsWindowVisible(bar->GetPart(kPartTrack)));
    EXPECT_TRUE(IsWindowVisible(bar->GetPart(kPartSlider)));
    int lo = -1, hi = -1, pos = -1;
    TrlGetScrollInfo(pane, "albumscroll", &lo, &hi, &pos);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, (30 + columns - 1) / columns - rows);
    EXPECT_EQ(pos, 0);
    EXPECT_EQ(TrlGetScrollPage(pane, "albumscroll"), rows);

    // The bar's pictures come from the panes' image table (the generated
    // archive's light plates), not from the skin's own scroll-bar files.
    RedrawWindow(main_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_ERASE);
    Pump();
    for (int part = 0; part < kPartCount; ++part)
        EXPECT_EQ(bar->NeedsImage(part), 0) << part;
    for (int part : {kPartTrack, kPartSlider})
        EXPECT_EQ(middleOf(bar->GetPart(part)) & 0xFFFFFF, RGB(0xF1, 0xF3, 0xF6)) << part;

    // A drag that ends on row 2 scrolls the album there.
    SendMessageA(PanelWindow(), 3075, reinterpret_cast<WPARAM>("albumscroll"), 2);
    EXPECT_EQ(View()->Model().Top(), 2 * columns);
    TrlGetScrollInfo(pane, "albumscroll", &lo, &hi, &pos);
    EXPECT_EQ(pos, 2);

    // Everything fits: the bar goes.
    pictures(sandbox() / "Few", 2, "f");
    ASSERT_TRUE(OpenAndWait(sandbox() / "Few"));
    EXPECT_EQ(View()->BarShown(), 0);
    for (int part = 0; part < kPartCount; ++part)
        EXPECT_FALSE(IsWindowVisible(bar->GetPart(part))) << part;
}

// The loader looks each thumbnail's path up in the selection list while the
// host's thread changes it: the module's long selection is taken as the list,
// then the album's items are selected and unselected over and over, each
// unselection moving the entries behind it. The sanitizer build catches a
// look-up reading an entry as it moves.
TEST_F(MiniAlbumTest, SelectingWhileTheLoaderReadsTheSelectionListIsSafe) {
    pictures(sandbox() / "Churn", 80, "c");
    selected_->entries.clear();
    for (int i = 0; i < 3000; ++i)
        selected_->entries.push_back(winPath(sandbox() / "Churn" / ("c" + std::to_string(i % 80) + ".jpg")));
    const std::string folder = winPath(sandbox() / "Churn");
    SendMessageA(PanelWindow(), kMsgTakeSelection, 0, reinterpret_cast<LPARAM>(folder.c_str()));
    ASSERT_EQ(SelectionList().size(), 3000u);
    for (auto end = Clock::now() + std::chrono::seconds(20); Clock::now() < end && View()->Model().Count() == 0;)
        pumpSome();
    ASSERT_GT(View()->Model().Count(), 0);
    int rounds = 0;
    for (auto end = Clock::now() + std::chrono::seconds(60);
         Clock::now() < end && (LoaderBusy().load() || View()->Model().LoadRequested()); ++rounds) {
        View()->SelectAll(1);
        View()->SelectAll(0);
        pumpSome();
    }
    EXPECT_GT(rounds, 0);
    ASSERT_TRUE(WaitReady());
    View()->SelectAll(1);
    EXPECT_EQ(View()->Model().CountSelected(), 80);
    for (const std::string& path : SelectionList())
        EXPECT_EQ(path.rfind(folder + "\\c", 0), 0u) << path;
}

// Cells are laid out and painted before the loader has their thumbnails; each
// thumbnail that arrives later must reach its cell by the loader's notice to
// that cell. Once the cells stand, the panel's re-layouts (which repaint the
// pane as a side effect) are held back, and nothing forces a redraw: what the
// screen shows is what the cells painted on their own.
TEST_F(MiniAlbumTest, ThumbnailsThatArriveAfterTheCellsFirstPaintAreDrawn) {
    pictures(sandbox() / "Late", 10, "late");
    View()->Open(winPath(sandbox() / "Late"), 0);
    for (auto end = Clock::now() + std::chrono::seconds(20); Clock::now() < end && View()->CellCount() < 10;)
        pumpSome();
    ASSERT_EQ(View()->CellCount(), 10);
    auto pumpCellsOnly = [&] {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.hwnd == PanelWindow() && msg.message == kMsgAlbumLayout)
                continue;
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    };
    for (auto end = Clock::now() + std::chrono::seconds(20);
         Clock::now() < end && (!View()->Ready() || LoaderBusy().load() || View()->Model().LoadRequested());) {
        pumpCellsOnly();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    pumpCellsOnly();
    for (int k = 0; k < 10; ++k) {
        ASSERT_EQ(View()->Model().Item(k).loaded, 1) << k;
        COLORREF middle = middleOf(GetDlgItem(View()->Window(), k)) & 0xFFFFFF;
        EXPECT_NE(middle, RGB(0xF4, 0xF6, 0xF8)) << "cell " << k << " shows no thumbnail";
    }
}

TEST_F(MiniAlbumTest, ScreenshotOfTheMiniBrowserWithTwoPicturesSelected) {
    pictures(sandbox() / "Shown", 4, "shot");
    ASSERT_TRUE(OpenAndWait(sandbox() / "Shown"));
    View()->SetSelected(0, 1);
    View()->SetSelected(3, 1);
    EXPECT_EQ(View()->Model().CountSelected(), 2);
    RedrawWindow(main_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_ERASE);
    Pump();
    fs::create_directories(LH_SCREENSHOT_DIR);
    EXPECT_TRUE(lh::win32::headless::writeWindowPng(main_, LH_SCREENSHOT_DIR "/glance_mini_album_host.png"));
}

}  // namespace glance_test
