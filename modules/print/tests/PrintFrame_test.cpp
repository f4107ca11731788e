// The print window's main frame and control panel in the shell's test host,
// on "Print to PDF" without a cupsd: the separator's limits, rendered project
// pages, the save question before them, the hand-over, the rulers' room, the
// menu states, the copies and printing.
#include "ShellHost.h"

#include "CupsFixture.h"
#include "LayoutCanvas.h"
#include "PrintControlPanel.h"
#include "PrintFrame.h"
#include "PrintIds.h"
#include "PrintOptions.h"
#include "PrintProjectCommands.h"
#include "LayoutPickerDialog.h"
#include "LayoutPicture.h"
#include "PageLayoutPanel.h"
#include "PhotoStripPanel.h"
#include "PaperCatalog.h"
#include "PrintBitmap.h"
#include "PrintRangePanel.h"
#include "PrintRuler.h"
#include "PrintSubPanel.h"
#include "PrintToolbar.h"
#include "PrintValues.h"
#include "PrinterModel.h"
#include "PrinterPaperPanel.h"
#include "TemplatePreviewWnd.h"

#include "orlo/OrloDLL.h"
#include "support/AppShell.h"
#include "support/ModuleShell.h"
#include "support/SplitterWnd.h"
#include "win32/headless_input.h"

#include <algorithm>
#include <functional>
#include <filesystem>
#include <string>
#include <vector>

namespace shell_test {
namespace {

namespace fs = std::filesystem;
namespace headless = lh::win32::headless;
using print::PrintFrame;

// The host path of a "Z:\..." path the layer answers.
fs::path hostPath(const char* windows) {
    // Drops a two-character drive prefix and turns the backslashes round, so "Z:\tmp\a.jpg"
    // becomes "/tmp/a.jpg". A path without a drive keeps its start, and the size test keeps p[1]
    // from being read on an empty or one-character string.
    std::string p = windows;
    if (p.size() > 1 && p[1] == ':')
        p = p.substr(2);
    for (char& c : p)
        if (c == '\\')
            c = '/';
    return p;
}

// Gives a window's rectangle in the client coordinates of reference. GetWindowRect answers in
// screen coordinates; mapping from a null window as two points converts both corners of the RECT
// in one call.
RECT rectIn(HWND window, HWND reference) {
    RECT r = {};
    GetWindowRect(window, &r);
    MapWindowPoints(nullptr, reference, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// A null handle counts as not visible, so a control that was never created and one that is hidden
// pass the same check. IsWindowVisible also needs every parent to be visible, so a control on a
// hidden panel is reported as hidden.
bool visible(HWND w) { return w && IsWindowVisible(w); }
bool visible(SkinScreen* s) { return s && visible(s->GetHwnd()); }

// The fixture stops short of opening the print window. Each case first lays out what activation
// reads (the file list, the project pages, shared value 4) and then calls Activate() itself;
// Frame(), Canvas() and Panel() are worth asking for after that.
class PrintFrameTest : public ShellHost {
protected:
    void SetUp() override {
        // The pointer starts where a process of its own has it: left by an
        // earlier case over a photo's low-resolution marker, it would open
        // the marker's modal hint in the middle of this case.
        headless::mouseMove(0, 0);
        ShellHost::SetUp();
        // Has to come before the module is attached and loaded below, so that the printers it
        // finds are those of a host without a cupsd.
        spoolertest::useNoCups();
        // mkdtemp writes the final name over the X's in place. The pattern therefore has to be a
        // writable string, and it holds the real folder name once the call succeeds.
        std::string pattern = (fs::temp_directory_path() / "print_frame_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        // The rendered pages go to the folder the print module itself names, not to the case's
        // temporary one. TearDown therefore deletes single page files there and leaves the folder
        // standing.
        pages_ = hostPath(print::GetForPrintFolder());
        fs::create_directories(pages_);
        print::PrintShellAttach(GetModuleHandleA(nullptr), &print::kValues);
        attached_ = true;
        director_->FinishLoad();
        Pump();
    }
    void TearDown() override {
        // The hooks set by the cases capture locals of the test body by reference. They have to go
        // before the host is torn down, because a prompt raised during that would call into
        // variables that no longer exist.
        headless::setAnswerHook({});
        // Four names cover the largest ProjectPages() call here, which writes Project0 to
        // Project3; a case with more pages needs a higher bound. Removing a file that does not
        // exist is no error, so cases without pages pass through as well.
        for (int i = 0; i < 4; ++i)
            fs::remove(pages_ / ("Project" + std::to_string(i) + ".jpg"));
        // Clears the project request, so that the next case does not start in project mode with
        // pages that were just deleted.
        SetSharedValue(4, 0);
        ShellHost::TearDown();
        fs::remove_all(dir_);
    }
    // These three ask for the active frame again on each call instead of keeping a pointer, so
    // they follow a frame that is created or replaced during a case. Without a frame the canvas
    // and the panel come back null, which the cases assert before going on.
    PrintFrame* Frame() { return print::ActivePrintFrame(); }
    print::LayoutCanvas* Canvas() { return Frame() ? Frame()->Canvas() : nullptr; }
    print::PrintControlPanel* Panel() { return Frame() ? Frame()->ControlPanel() : nullptr; }
    // A photo of one colour in the test's folder, as a Windows path.
    std::string Photo(const std::string& name, int w = 60, int h = 40) {
        // A 24-bit bitmap filled with one colour. The same name gives the same path, so calling
        // Photo("a") twice rewrites one file and yields the same string, which the hand-over case
        // uses to repeat a photo.
        HGLOBAL dib = OrloDibNew(w, h, 24, 0, RGB(200, 40, 20));
        std::string path = WindowsPath((dir_ / (name + ".bmp")).string());
        EXPECT_TRUE(OrloDumpBmpFile(path.c_str(), dib, 0));
        // The handle stays with the caller after the dump and is freed here; only the path is
        // passed on.
        GlobalFree(dib);
        return path;
    }
    // The pages a project module rendered for print, each w x h.
    void ProjectPages(int count, int w = 120, int h = 90) {
        // Files are numbered from 0, and the green part grows by 40 a page (0, 40, 80, 120), so
        // the pages differ. The default 120 x 90 is landscape; a case that wants a portrait
        // project swaps the proportions.
        for (int i = 0; i < count; ++i) {
            HGLOBAL dib = OrloDibNew(w, h, 24, 0, RGB(40, 40 * i, 200));
            std::string path = WindowsPath((pages_ / ("Project" + std::to_string(i) + ".jpg")).string());
            EXPECT_TRUE(OrloSaveFile(dib, path.c_str(), ORLO_FMT_JPEG, nullptr)) << path;
            GlobalFree(dib);
        }
    }
    void FileListOf(const std::vector<std::string>& photos) {
        // Three closing entries follow the photos in the list: a folder, the subfolder key and its
        // value. Two photos therefore make a list of five, the count the hand-over case checks.
        std::vector<std::string> entries = photos;
        for (const char* tail : {"Z:\\photos", "IncludeSubFolder=", "0"})
            entries.push_back(tail);
        FillFileList(entries);
    }
    // SendMessage returns once the window has handled the message, so a case can check the outcome
    // on the next line, and a pointer passed in l only has to live for the call.
    LRESULT ToWindow(UINT msg, WPARAM w = 0, LPARAM l = 0) { return SendMessageA(ModuleWindow(), msg, w, l); }
    // Keeps the order of the items asked for, so the result can be compared position by position
    // with a literal list.
    std::vector<int> States(const std::vector<int>& items) {
        std::vector<int> out;
        for (int item : items)
            out.push_back(Frame()->ItemState(item));
        return out;
    }
    std::string CopiesText() {
        char text[32] = "";
        TrlGetEditText(Panel()->GetHwnd(), "copyedit", text, sizeof text);
        return text;
    }

    fs::path dir_;
    fs::path pages_;
};

// The numbers fall into blocks with an offset each: 0 to 9 stay as they are, 10 to 16 add 293, 17
// to 22 add 184, 23 to 35 add 227, and 36 and 37 add 364. So pt_17 gives 201 and pt_35 gives 262.
// The cases sit on both ends of each block, where a wrong bound would show. A prefixed name counts
// only with radio set and a plain one only without it; anything else, a trailing letter included,
// gives -1.
TEST(PrintControlNames, PtNumbersMapToTheirCommandCodes) {
    struct Case {
        const char* name;
        int radio;
        int code;
    } cases[] = {
        {"pt_0", 0, 0},          {"pt_9", 0, 9},           {"pt_10", 0, 303},       {"pt_16", 0, 309},
        {"pt_17", 0, 201},       {"pt_22", 0, 206},        {"pt_23", 0, 250},       {"pt_35", 0, 262},
        {"pt_36", 0, 400},       {"pt_37", 0, 401},        {"pt_38", 0, -1},        {"pt_", 0, -1},
        {"pt_1a", 0, -1},        {"copyedit", 0, -1},      {"opt_pt_19", 1, 203},   {"opt_pt_20", 1, 204},
        {"opt_pt_19", 0, -1},    {"pt_19", 1, -1},         {"range_pt_33", 1, 260}, {"image_pt_27", 1, 254},
    };
    for (const Case& c : cases)
        EXPECT_EQ(print::PrintControlCode(c.name, c.radio), c.code) << c.name << " " << c.radio;
}

// The second result tells whether the edit's text must be replaced. "007" is the number 7 but not
// its plain form, so it gives 7 and a rewrite, while "9999" is kept as typed. Empty text and "0"
// become 1, "2a" keeps its leading digits, and the fourteen nines have to end at 9999 too, however
// far they exceed an int.
TEST(PrintControlPanelCopies, TheEditKeepsAPlainNumberFromOneTo9999) {
    struct Case {
        const char* text;
        int copies;
        int rewrite;
    } cases[] = {
        {"1", 1, 0},   {"7", 7, 0},       {"007", 7, 1},    {"0", 1, 1}, {"12345", 9999, 1},
        {"9999", 9999, 0}, {"", 1, 1},    {"2a", 2, 1},     {"99999999999999", 9999, 1},
    };
    for (const Case& c : cases) {
        // Starts at a value that is neither answer, so a call that leaves the flag unset fails the
        // check below.
        int rewrite = -1;
        EXPECT_EQ(print::NormaliseCopies(c.text, &rewrite), c.copies) << c.text;
        EXPECT_EQ(rewrite, c.rewrite) << c.text;
    }
}

// The splitter's limits are screen positions and the window's left edge is relative to the work
// window, 4 pixels lower: 120 and 204 for the splitter stand for 116 and 200 for the window.
TEST_F(PrintFrameTest, TheSeparatorKeepsThePrintWindowsLeftEdgeWithin116And200) {
    ASSERT_EQ(Activate(), 1);
    ASSERT_NE(Frame(), nullptr);
    HWND work = director_->GetWorkWnd();
    HWND screen = Frame()->GetHwnd();
    int low = 0, high = 0;
    // The limits come back through the two pointers passed as message parameters, which works
    // because the message is sent within one process and handled before the call returns.
    SendMessageA(screen, kMsgSplitterRange, reinterpret_cast<WPARAM>(&low), reinterpret_cast<LPARAM>(&high));
    RECT workRect = {};
    GetWindowRect(work, &workRect);
    EXPECT_EQ(low, workRect.left + 120);
    EXPECT_EQ(high, workRect.left + 204);
    // Each shift starts from where the one before left the window, so the order matters: 500 runs
    // into the upper limit at 200, -500 into the lower one at 116, and 40 from there gives 156.
    for (auto [shift, left] : {std::pair{500, 200}, std::pair{-500, 116}, std::pair{40, 156}}) {
        SendMessageA(screen, kMsgSplitterMoved, 0, shift);
        Pump();
        EXPECT_EQ(rectIn(ModuleWindow(), work).left, left) << shift;
        EXPECT_EQ(Frame()->LeftOffset(), left) << "the offset the shell places the window at";
    }
}

TEST_F(PrintFrameTest, ThreePhotoBookPagesShowReadOnlyWithTheStripAndNoToolbar) {
    ProjectPages(3);
    // Shared value 4 holds the project's kind in the high word and its page count in the low word,
    // so this is kind 2 with 3 pages. It has to be set before Activate(), which picks it up.
    SetSharedValue(4, (2 << 16) | 3);
    ASSERT_EQ(Activate(), 1);
    ASSERT_NE(Canvas(), nullptr);
    EXPECT_EQ(Frame()->ProjectKind(), 2);
    EXPECT_EQ(Frame()->ProjectPageCount(), 3);
    EXPECT_EQ(Canvas()->CountPhotos(), 3);
    EXPECT_TRUE(Canvas()->ReadOnly());
    EXPECT_TRUE(visible(Frame()->PhotoStrip()));
    EXPECT_FALSE(visible(Frame()->Toolbar()));
    ASSERT_NE(Panel(), nullptr);
    EXPECT_EQ(Panel()->Mode(), print::PrintControlPanel::kBookPages);
    EXPECT_TRUE(visible(Panel()->MiniPrinter()));
    EXPECT_TRUE(visible(Panel()->Range()));
    EXPECT_FALSE(visible(TrlFindControl(Panel()->GetHwnd(), "opt_pt_19")));
    // The pages are what the project made: no new layout, no edits, no mini browser.
    EXPECT_EQ(States({0, 1, 2, 3, 6, 7, 8, 9, 10, 11, 14}), std::vector<int>(11, print::kStateGreyed));
    // Items 4 and 5 are the only ones of those checked that stay usable while the pages are
    // read-only.
    EXPECT_EQ(States({4, 5}), (std::vector<int>{print::kStateEnabled, print::kStateEnabled}));
    // A landscape first page lays the pages out in landscape.
    EXPECT_FALSE(Frame()->Model()->IsPortrait());
}

TEST_F(PrintFrameTest, AChangedLayoutAsksFirstAndCancelKeepsItOutOfProjectMode) {
    FileListOf({Photo("a"), Photo("b")});
    ASSERT_EQ(Activate(), 1);
    ASSERT_NE(Canvas(), nullptr);
    ASSERT_EQ(Canvas()->CountPhotos(), 2);
    // The condition the whole case rests on: the layout has unsaved changes before the project is
    // handed over. Asserting it here tells a missing question apart from a layout that had nothing
    // to save.
    ASSERT_TRUE(Frame()->Project()->Document().modified);
    ProjectPages(3);
    SetSharedValue(4, (2 << 16) | 3);
    int asked = 0;
    // The answer is Cancel whatever kind of prompt comes, but only message boxes are counted; the
    // comparison adds 1 or 0.
    headless::setAnswerHook([&](const headless::PromptCall& call) {
        asked += call.kind == headless::PromptKind::MessageBox;
        return IDCANCEL;
    });
    // Both forms of the activation message arrive one after the other, and the question may still
    // be put only once.
    ToWindow(print::kPwActivation, 0);
    ToWindow(print::kPwActivation, 1);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(Frame()->ProjectKind(), 0);
    EXPECT_EQ(Canvas()->CountPhotos(), 2) << "the layout is kept";
    EXPECT_FALSE(Canvas()->ReadOnly());
    // Cancelling also uses up the request, so the same project does not come up again at a later
    // activation.
    EXPECT_EQ(SharedValue(4), 0);
    EXPECT_TRUE(visible(Frame()->Toolbar()));
}

TEST_F(PrintFrameTest, PhotosHandedOverThatAreLaidOutAlreadyAreNotAddedTwice) {
    FileListOf({Photo("a"), Photo("b")});
    ASSERT_EQ(Activate(), 1);
    ASSERT_NE(Canvas(), nullptr);
    EXPECT_EQ(Canvas()->CountPhotos(), 2);
    // A second activation finds the same two photos still in the file list; they are matched with
    // the layout and not added again.
    ToWindow(print::kPwActivation, 1);
    EXPECT_EQ(Canvas()->CountPhotos(), 2);
    EXPECT_EQ(FileListCount(), 5) << "the list stays for the next module";
    // The host's own hand-over of one photo may repeat it.
    const std::string a = Photo("a");
    // This message adds the photo whatever is laid out already, in contrast to the file list
    // above, so the count goes from 2 to 3. The path is held in a named string so that it outlives
    // the call.
    ToWindow(print::kPwAddPhoto, 0, reinterpret_cast<LPARAM>(a.c_str()));
    EXPECT_EQ(Canvas()->CountPhotos(), 3);
}

TEST_F(PrintFrameTest, TheRulersTakeFifteenPixelsLeftAndTopOfThePageView) {
    ASSERT_EQ(Activate(), 1);
    ASSERT_NE(Canvas(), nullptr);
    // The ruler setting may already be on when the case starts. The case switches it off to get a
    // known beginning and toggles it back at the end, so that it leaves the setting as it found
    // it.
    const int before = Frame()->Options().ruler;
    if (before)
        ToWindow(print::kPwToggleRulers);
    // The page view's place without rulers is the yardstick: the ruled position is compared with
    // it, and so is the position after the rulers go away again.
    const RECT plain = rectIn(Canvas()->GetHwnd(), Frame()->GetHwnd());
    EXPECT_FALSE(visible(Frame()->RulerWindow(0)));
    ToWindow(print::kPwToggleRulers);
    const RECT ruled = rectIn(Canvas()->GetHwnd(), Frame()->GetHwnd());
    EXPECT_EQ(ruled.left, plain.left + 15);
    EXPECT_EQ(ruled.top, plain.top + 15);
    ASSERT_TRUE(visible(Frame()->RulerWindow(0)));
    ASSERT_TRUE(visible(Frame()->RulerWindow(1)));
    // Ruler 0 lies along the top and ruler 1 down the left side. The horizontal one starts 15
    // pixels left of the page view and so covers the corner, while the vertical one begins level
    // with the page view's top.
    const RECT h = rectIn(Frame()->RulerWindow(0), Frame()->GetHwnd());
    const RECT v = rectIn(Frame()->RulerWindow(1), Frame()->GetHwnd());
    EXPECT_EQ(h.left, ruled.left - 15);
    EXPECT_EQ(h.bottom, ruled.top);
    EXPECT_EQ(v.right, ruled.left);
    EXPECT_EQ(v.top, ruled.top);
    // The page view laid out again (it asks the frame to place the rulers
    // without a rectangle): the rulers stay beside it.
    Canvas()->ApplyLayout();
    EXPECT_EQ(rectIn(Frame()->RulerWindow(0), Frame()->GetHwnd()).bottom, ruled.top);
    EXPECT_EQ(rectIn(Frame()->RulerWindow(1), Frame()->GetHwnd()).right, ruled.left);
    EXPECT_EQ(Frame()->ItemState(20), print::kStateTicked);
    ToWindow(print::kPwToggleRulers);
    EXPECT_FALSE(visible(Frame()->RulerWindow(0)));
    EXPECT_EQ(rectIn(Canvas()->GetHwnd(), Frame()->GetHwnd()).left, plain.left);
    if (before)
        ToWindow(print::kPwToggleRulers);
}

// Compares whole rows of item states, so a change that affects an item it should leave alone shows
// up as well. Items 12, 13 and 15 are missing from the list and are checked on their own at the
// end.
TEST_F(PrintFrameTest, MenuStatesFollowTheLayoutTheCurrentCellAndTheClipboard) {
    ASSERT_EQ(Activate(), 1);
    ASSERT_NE(Canvas(), nullptr);
    constexpr int E = print::kStateEnabled, G = print::kStateGreyed, T = print::kStateTicked;
    const std::vector<int> items = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 14, 20};
    struct Step {
        const char* what;
        std::vector<int> states;
    };
    // An empty layout.
    Step empty = {"empty", {E, E, G, G, E, E, G, G, G, G, G, G, E, Frame()->Options().ruler ? T : E}};
    EXPECT_EQ(States(items), empty.states) << empty.what;
    const std::string a = Photo("a");
    // The photo is added and its cell made current before the states are read again, because the
    // photo items depend on the current cell and not just on the layout having photos.
    ToWindow(print::kPwAddPhoto, 0, reinterpret_cast<LPARAM>(a.c_str()));
    Canvas()->SelectItem(0);
    // With a photo in the current cell, item 8 is the only one still greyed, since nothing has
    // been copied yet. The last entry is taken over from the empty layout because the ruler's tick
    // does not depend on photos.
    Step placed = {"a photo in the current cell", {E, E, E, E, E, E, E, E, G, E, E, E, E, empty.states.back()}};
    EXPECT_EQ(States(items), placed.states) << placed.what;
    Frame()->ItemCommand(7);  // copy
    EXPECT_EQ(Frame()->ItemState(8), E) << "paste once something was copied";
    // Exactly one orientation is ticked, and choosing the other moves the tick.
    const int portrait = Frame()->Model()->IsPortrait();
    // Item 12 is landscape and item 13 portrait. Starting in portrait the pair reads enabled,
    // ticked; choosing 12 must turn it into ticked, enabled. The case works from whichever
    // orientation the printer begins with.
    EXPECT_EQ(States({12, 13}), (portrait ? std::vector<int>{E, T} : std::vector<int>{T, E}));
    Frame()->ItemCommand(portrait ? 12 : 13);
    EXPECT_EQ(States({12, 13}), (portrait ? std::vector<int>{T, E} : std::vector<int>{E, T}));
    EXPECT_EQ(Frame()->ItemState(15), G);
}

TEST_F(PrintFrameTest, TheCopiesEditIsRewrittenBeforeThePrinterTakesIt) {
    ASSERT_EQ(Activate(), 1);
    ASSERT_NE(Panel(), nullptr);
    HWND panel = Panel()->GetHwnd();
    EXPECT_EQ(CopiesText(), "1");
    for (auto [typed, shown] : {std::pair{"007", "7"}, std::pair{"0", "1"}, std::pair{"12345", "9999"}}) {
        // Setting the text and reporting the change are two separate steps here; the panel
        // corrects the number when the report arrives, so the edit must already hold the typed
        // text by then.
        TrlSetEditText(panel, "copyedit", typed);
        Panel()->OnNotify(panel, TRLN_EDITCHANGED, "copyedit", 0);
        EXPECT_EQ(CopiesText(), shown) << typed;
        // The printer takes the number up to its own limit of copies.
        EXPECT_EQ(Frame()->Model()->GetCopies(), std::min(std::stoi(shown), 999)) << typed;
    }
    // Emptied to type a new number, the edit waits for it.
    TrlSetEditText(panel, "copyedit", "");
    Panel()->OnNotify(panel, TRLN_EDITCHANGED, "copyedit", 0);
    // Has to be checked before GetCopies() is called, because reading the count is what writes the
    // 1 back into an empty edit. Correcting it on the change itself would put a digit in the
    // user's way as soon as the field is cleared.
    EXPECT_EQ(CopiesText(), "");
    EXPECT_EQ(Panel()->GetCopies(), 1);
    EXPECT_EQ(CopiesText(), "1") << "printing reads it as 1";
    // The copy buttons stop at 9999 and at 1.
    Panel()->SetCopies(9999);
    // Command 205 is one copy more and 206 one less. Both are tried at their own limit first,
    // where the text must not move, and then 205 once from 1 to show that it does count.
    Panel()->Command(205);
    EXPECT_EQ(CopiesText(), "9999");
    Panel()->SetCopies(1);
    Panel()->Command(206);
    EXPECT_EQ(CopiesText(), "1");
    Panel()->Command(205);
    EXPECT_EQ(CopiesText(), "2");
    // A button press reaches the printer model as well as the edit.
    EXPECT_EQ(Frame()->Model()->GetCopies(), 2);
    // The tabs switch the sub-panel; the pin hides the panel automatically.
    Panel()->Command(204);
    EXPECT_EQ(Panel()->Mode(), print::PrintControlPanel::kPageTab);
    EXPECT_TRUE(visible(Panel()->Tab(1)));
    EXPECT_FALSE(visible(Panel()->Tab(0)));
    // The pin goes in through the frame, which passes the command on to the panel. With the panel
    // hidden, the tab window at the right edge stays as the way back to it.
    Frame()->Command(201, "pt_17", nullptr);
    EXPECT_TRUE(Panel()->AutoHide());
    EXPECT_TRUE(visible(Frame()->RightTabWindow()));
}

// Runs a project of kind 1 from the rendered page to a PDF on disk. It is skipped where there is
// no documents folder, since the result could not be found then.
TEST_F(PrintFrameTest, ASingleProjectPageShowsTheMiniPrinterAloneAndPrintsIt) {
    const std::string docs = spoolertest::documentsFolder();
    if (docs.empty())
        GTEST_SKIP() << "no documents folder for \"Print to PDF\"";
    fs::create_directories(docs);
    // The folder may already hold PDFs of other runs, so the case counts them before and after
    // instead of looking for a name.
    auto pdfs = [&] {
        int n = 0;
        for (const auto& e : fs::directory_iterator(docs))
            n += e.path().extension() == ".pdf";
        return n;
    };
    // 90 wide and 120 high: the portrait page is what turns the printer to portrait, the opposite
    // of the landscape pages in the photo book case.
    ProjectPages(1, 90, 120);
    SetSharedValue(4, (1 << 16) | 1);
    ASSERT_EQ(Activate(), 1);
    ASSERT_NE(Panel(), nullptr);
    EXPECT_EQ(Panel()->Mode(), print::PrintControlPanel::kCalendarPages);
    EXPECT_TRUE(visible(Panel()->MiniPrinter()));
    EXPECT_FALSE(visible(Panel()->Range()));
    EXPECT_FALSE(visible(Frame()->PhotoStrip())) << "one page needs no strip";
    EXPECT_TRUE(Frame()->Model()->IsPortrait());
    const int before = pdfs();
    // The document must be complete when Print() returns, because the folder is counted straight
    // afterwards, and one page must add exactly one file.
    EXPECT_EQ(Panel()->Print(), 1);
    EXPECT_EQ(pdfs(), before + 1);
}

// A child's background request: the crop under its rectangle, or the whole
// background.
TEST_F(PrintFrameTest, AChildsBackgroundRequestGetsTheCutUnderIt) {
    ASSERT_EQ(Activate(), 1);
    ASSERT_NE(Canvas(), nullptr);
    // The host's skin picture over its main window.
    HGLOBAL skin = OrloDibNew(1000, 700, 24, 0, RGB(90, 100, 110));
    ToWindow(print::kPwSkinBackground, reinterpret_cast<WPARAM>(skin), reinterpret_cast<LPARAM>(main_));
    // The skin is freed before the frame's background is read, so the frame has to hold a cut of
    // its own and may not keep pointing into the host's picture.
    GlobalFree(skin);
    ASSERT_NE(Frame()->GetBackground(), nullptr) << "the frame's cut of the host's skin";
    int bw = 0, bh = 0;
    OrloDibGetSize(Frame()->GetBackground(), &bw, &bh);
    // The record starts with its own size, then the flag that asks for a crop, the rectangle and
    // the result. The right and bottom edges are exclusive: 42 - 2 gives a width of 40 and 23 - 3
    // a height of 20.
    print::PrintBackgroundRequest crop = {sizeof crop, 1, {2, 3, 42, 23}, nullptr};
    ASSERT_EQ(SendMessageA(Frame()->GetHwnd(), print::kPfBackgroundRequest,
                           reinterpret_cast<WPARAM>(Canvas()->GetHwnd()), reinterpret_cast<LPARAM>(&crop)), 1);
    ASSERT_NE(crop.result, nullptr);
    int w = 0, h = 0;
    OrloDibGetSize(crop.result, &w, &h);
    EXPECT_EQ(w, 40);
    EXPECT_EQ(h, 20);
    // The bitmap in the result belongs to the one who asked, who has to free it; the same goes for
    // the whole background below.
    GlobalFree(crop.result);
    print::PrintBackgroundRequest whole = {sizeof whole, 0, {}, nullptr};
    // With the crop flag at 0 neither the child window nor the rectangle is needed, and the result
    // has the full size of the frame's background.
    SendMessageA(Frame()->GetHwnd(), print::kPfBackgroundRequest, 0, reinterpret_cast<LPARAM>(&whole));
    ASSERT_NE(whole.result, nullptr);
    OrloDibGetSize(whole.result, &w, &h);
    EXPECT_EQ(w, bw);
    EXPECT_EQ(h, bh);
    GlobalFree(whole.result);
    // A record that says it is shorter than one is left as it is.
    print::PrintBackgroundRequest tooShort = {4, 1, {}, nullptr};
    // The record claims 4 bytes, less than its real size, so the frame must not write a result
    // into it. The check goes by the size the record states.
    SendMessageA(Frame()->GetHwnd(), print::kPfBackgroundRequest, 0, reinterpret_cast<LPARAM>(&tooShort));
    EXPECT_EQ(tooShort.result, nullptr);
}

// The count and the anchor are globals because the hint runner is a lambda without captures and
// cannot reach the locals of the case.
int g_hints = 0;
RECT g_hintAnchor = {};

// Resting on a photo's low-resolution marker opens the hint once, pointing at it.
TEST_F(PrintFrameTest, RestingOnALowResolutionMarkerOpensTheHintAtIt) {
    ASSERT_EQ(Activate(), 1);
    ASSERT_NE(Canvas(), nullptr);
    // The global outlives a case, so a repeated run in the same process has to begin from 0 again.
    g_hints = 0;
    Frame()->SetHintRunner([](HWND) {
        ++g_hints;
        // The rectangle is copied while the hint is being opened, so the case can compare it after
        // the runner has returned.
        g_hintAnchor = *GetHintAnchorRect();
        return 0;
    });
    const std::string small = Photo("small", 64, 48);
    ToWindow(print::kPwAddPhoto, 0, reinterpret_cast<LPARAM>(small.c_str()));
    HWND canvas = Canvas()->GetHwnd();
    const RECT marker = Canvas()->MarkerRect(0);
    ASSERT_FALSE(IsRectEmpty(&marker)) << "a 64 x 48 photo over a page is low resolution";
    // Delivers the canvas's timer message directly, so resting the pointer takes no real time and
    // the number of ticks is exact.
    auto tick = [&] { SendMessageA(canvas, WM_TIMER, 2, 0); };
    // Elsewhere on the photo nothing opens.
    POINT away = {marker.left - 40, marker.top - 40};
    // The marker is given in the canvas's client coordinates, but the pointer is moved in screen
    // coordinates, so each target is converted first.
    ClientToScreen(canvas, &away);
    headless::mouseMove(away.x, away.y);
    // The move has to be handled before the ticks arrive; otherwise the canvas would judge them by
    // the pointer's former place.
    Pump();
    tick();
    // Two ticks are enough to open the hint over the marker further down, so two without a hint
    // here show that the place matters and not the waiting.
    tick();
    EXPECT_EQ(g_hints, 0);
    POINT centre = {(marker.left + marker.right) / 2, (marker.top + marker.bottom) / 2};
    ClientToScreen(canvas, &centre);
    headless::mouseMove(centre.x, centre.y);
    Pump();
    tick();
    tick();
    EXPECT_EQ(g_hints, 1);
    // The anchor is a screen rectangle, so the marker is mapped from the canvas to the screen
    // before the two are compared.
    RECT expected = marker;
    MapWindowPoints(canvas, nullptr, reinterpret_cast<POINT*>(&expected), 2);
    EXPECT_TRUE(EqualRect(&g_hintAnchor, &expected));
    tick();
    EXPECT_EQ(g_hints, 1) << "not again while the pointer stays";
    EXPECT_EQ(ModuleFrame::ActiveSlot(), 0);
    // Takes the counting runner away again, so that it does not stay behind on the frame.
    Frame()->SetHintRunner(nullptr);
}

TEST_F(PrintFrameTest, LeavingStoresThePanelStateAndAnEmptyLayoutPrintsNothing) {
    ASSERT_EQ(Activate(), 1);
    ASSERT_NE(Panel(), nullptr);
    EXPECT_EQ(Panel()->Print(), 0);
    ToWindow(print::kPwDeactivation);
    // Shared value 2 packs the mini browser's state into the low word and its width into the high
    // word, here state 1 and width 105.
    EXPECT_EQ(SharedValue(2), 1 + 105 * 65536);
    // Written between leaving and returning, as another module would leave it. State 3 brings the
    // frame back with an auto-hiding browser, and the high word gives the width of 150.
    SetSharedValue(2, 3 + 150 * 65536);
    ToWindow(print::kPwActivation, 0);
    EXPECT_TRUE(Frame()->AlbumAutoHide());
    EXPECT_EQ(Frame()->AlbumWidth(), 150);
    EXPECT_EQ(Frame()->LeftOffset(), 0) << "an auto-hiding mini browser lies over the window";
    // Item 14 is enabled in an ordinary layout, as the menu case shows, and greyed once the mini
    // browser hides automatically.
    EXPECT_EQ(Frame()->ItemState(14), print::kStateGreyed);
}

// Reads the entries in list order, so a position in the returned vector is also the index to
// select in the box.
std::vector<std::string> comboItems(SkinCombo& combo) {
    std::vector<std::string> out;
    HWND screen = combo.Screen();
    for (int i = 0; i < combo.GetCount(); ++i) {
        char text[256] = "";
        TrlComboGetItemText(screen, combo.Name(), i, text, sizeof text);
        out.push_back(text);
    }
    return out;
}

std::string comboSelection(SkinCombo& combo) {
    char text[256] = "";
    combo.GetSelection(text, sizeof text);
    return text;
}

// The user picks item `index` of a combo of the panel.
void chooseItem(print::PrintSubPanel* panel, SkinCombo& combo, int index) {
    // The box is changed first and the panel told afterwards, so a handler sees the same item
    // whether it reads the box or uses the index it is given.
    combo.SelectItem(index, 1);
    panel->OnNotify(panel->GetHwnd(), TRLN_COMBOCHANGED, combo.Name(), index);
}

// Walks from the generic brand to a template brand and back, checking each time that the boxes and
// the printer model agree. The way back matters as much as the way out: the paper box must list
// the printer's own papers again.
TEST_F(PrintFrameTest, ThePrinterTabListsPrintersBrandsAndPapersAndABrandBringsItsTemplates) {
    ASSERT_EQ(Activate(), 1);
    ASSERT_NE(Panel(), nullptr);
    auto* tab = dynamic_cast<print::PrinterPaperPanel*>(Panel()->Tab(print::PrintControlPanel::kPrinterTab));
    ASSERT_NE(tab, nullptr);
    print::PrinterModel* model = Frame()->Model();
    ASSERT_GT(model->GetPrinterCount(), 0);
    EXPECT_EQ(tab->PrinterBox().GetCount(), model->GetPrinterCount());
    EXPECT_EQ(comboSelection(tab->PrinterBox()), model->GetCurrentPrinterName());
    // The generic brand (the printer's own papers) first, then the templates'.
    const std::vector<std::string> brands = comboItems(tab->BrandBox());
    // The generic brand and two from the templates; a further template brand changes this number.
    // The Harbor brand is searched for by name because its place after the first is not fixed
    // here.
    ASSERT_EQ(brands.size(), 3u);
    EXPECT_EQ(brands[0], "Generic");
    EXPECT_NE(std::find(brands.begin(), brands.end(), "Harbor Photo Paper"), brands.end());
    EXPECT_EQ(tab->NameBox().GetCount(), model->GetPaperCount());
    EXPECT_STREQ(model->GetBrand(), "Generic");
    // Taken after opening and before any choice, to show that filling the boxes does not itself
    // select another paper.
    const std::string printerPaper = model->GetPaperName(model->GetCurrentPaper());
    EXPECT_EQ(comboSelection(tab->NameBox()), printerPaper) << "opening keeps the printer's paper";
    // A template brand lists its papers and the model takes the first.
    const int harbor = int(std::find(brands.begin(), brands.end(), "Harbor Photo Paper") - brands.begin());
    chooseItem(tab, tab->BrandBox(), harbor);
    EXPECT_STREQ(model->GetBrand(), "Harbor Photo Paper");
    const std::vector<std::string> papers = comboItems(tab->NameBox());
    ASSERT_FALSE(papers.empty());
    EXPECT_EQ(papers, Frame()->Catalog()->ListPaperNames("Harbor Photo Paper"));
    EXPECT_EQ(model->GetTemplatePaperName(), papers[0]);
    EXPECT_GT(model->GetLayoutCount(), 0);
    // A second paper is tried only where the brand has one; the first was selected together with
    // the brand.
    if (papers.size() > 1) {
        chooseItem(tab, tab->NameBox(), 1);
        EXPECT_EQ(model->GetTemplatePaperName(), papers[1]);
    }
    // Back to the printer's papers.
    chooseItem(tab, tab->BrandBox(), 0);
    EXPECT_STREQ(model->GetBrand(), "Generic");
    EXPECT_EQ(tab->NameBox().GetCount(), model->GetPaperCount());
    // Without the driver's extension there is no borderless box, and print
    // matching is off by default.
    EXPECT_FALSE(visible(TrlFindControl(tab->GetHwnd(), "pt_26")));
    EXPECT_FALSE(visible(TrlFindControl(tab->GetHwnd(), "pt_25")));
    EXPECT_EQ(tab->UsePim(), 0);
}

TEST_F(PrintFrameTest, ThePositionButtonOpensTheDialogAndCancelledPropertiesChangeNothing) {
    ASSERT_EQ(Activate(), 1);
    ASSERT_NE(Panel(), nullptr);
    auto* tab = dynamic_cast<print::PrinterPaperPanel*>(Panel()->Tab(print::PrintControlPanel::kPrinterTab));
    ASSERT_NE(tab, nullptr);
    std::vector<std::string> dialogs;
    // Dialogs are recorded and cancelled, while other prompts go on as if no hook were set.
    // Counting just the dialogs keeps a stray message from passing for the one expected.
    headless::setAnswerHook([&](const headless::PromptCall& call) {
        if (call.kind != headless::PromptKind::Dialog)
            return headless::kShowPrompt;
        dialogs.push_back(call.text);
        return IDCANCEL;
    });
    print::PrinterModel* model = Frame()->Model();
    const POINT offset = model->PositionOffset();
    // The button reaches the panel as the frame's command 251.
    Frame()->Command(251, "pt_24", nullptr);
    ASSERT_EQ(dialogs.size(), 1u);
    // A number sign followed by a number is how Windows writes an integer resource id as text.
    EXPECT_EQ(dialogs[0], "#1001");
    EXPECT_EQ(model->PositionOffset().x, offset.x);
    EXPECT_EQ(model->PositionOffset().y, offset.y);
    // The driver's properties dialog cancelled: printer, paper, orientation
    // and copies stay.
    Panel()->SetCopies(3);
    // The edit and the model are both set to 3, away from the usual 1, so a cancelled dialog that
    // reset the copies would be noticed.
    model->SetCopies(3);
    const std::string paper = comboSelection(tab->NameBox());
    const int portrait = model->IsPortrait();
    const int current = model->GetCurrentPaper();
    // Empties the record of the position dialog, so the next count is for the properties dialog
    // alone.
    dialogs.clear();
    Frame()->Command(250, "pt_23", nullptr);
    EXPECT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(comboSelection(tab->NameBox()), paper);
    EXPECT_EQ(model->IsPortrait(), portrait);
    EXPECT_EQ(model->GetCurrentPaper(), current);
    EXPECT_EQ(CopiesText(), "3");
}

// The typed values build on one another, and the range is read from what the edits hold at the
// end. All input goes through the frame, so its passing of notifications to the range panel is
// covered as well.
TEST_F(PrintFrameTest, TheRangePanelKeepsItsEditsWithinThePagesAndGivesTheRangeInOrder) {
    ProjectPages(4);
    SetSharedValue(4, (2 << 16) | 4);
    ASSERT_EQ(Activate(), 1);
    ASSERT_NE(Panel(), nullptr);
    auto* range = dynamic_cast<print::PrintRangePanel*>(Panel()->Range());
    ASSERT_NE(range, nullptr);
    ASSERT_TRUE(visible(range));
    HWND w = range->GetHwnd();
    auto text = [&](const char* edit) {
        char t[32] = "";
        TrlGetEditText(w, edit, t, sizeof t);
        return std::string(t);
    };
    // Types into an edit, reports the change and gives back what the panel made of it, so each
    // case can compare the typed text with the shown text.
    auto type = [&](const char* edit, const char* typed) {
        TrlSetEditText(w, edit, typed);
        Frame()->OnNotify(w, TRLN_EDITCHANGED, edit, 0);
        return text(edit);
    };
    EXPECT_EQ(text("fromedt"), "1");
    EXPECT_EQ(text("toedt"), "4");
    // No valid range contains -1, so a GetRange() that leaves a value untouched is caught.
    int from = -1, to = -1;
    ASSERT_TRUE(range->GetRange(&from, &to));
    EXPECT_EQ(std::pair(from, to), std::pair(1, 4)) << "all pages at first";
    EXPECT_FALSE(IsWindowEnabled(TrlFindControl(w, "fromedt")));
    // The third radio (through the frame, as a click comes) opens the edits.
    Frame()->OnNotify(w, TRLN_RADIO, "range_pt_35", 0);
    EXPECT_TRUE(IsWindowEnabled(TrlFindControl(w, "fromedt")));
    struct Case {
        const char* edit;
        const char* typed;
        const char* shown;
    } cases[] = {
        {"fromedt", "0", "1"}, {"toedt", "99", "4"}, {"fromedt", "-", "1"}, {"toedt", "2a", "2"},
        {"fromedt", "3", "3"},
    };
    // Run in order, the cases leave 3 in the first edit and 2 in the second. "0" and "-" rise to
    // page 1, "99" drops to the last page, 4, and "2a" keeps its digit.
    for (const Case& c : cases)
        EXPECT_EQ(type(c.edit, c.typed), c.shown) << c.edit << " " << c.typed;
    // The edits still show 3 and 2; only the answer is put in ascending order, so the user's text
    // is not swapped while typing.
    range->GetRange(&from, &to);
    EXPECT_EQ(std::pair(from, to), std::pair(2, 3)) << "from 3 to 2 prints 2 to 3";
    // The same page count again keeps what was typed; another one starts over.
    SendMessageA(Frame()->GetHwnd(), print::kPfPageCountChanged, 0, 4);
    EXPECT_EQ(text("fromedt"), "3");
    // A different count resets both edits to the full new range, 1 to 3, since page 4 no longer
    // exists, but the chosen radio stays.
    SendMessageA(Frame()->GetHwnd(), print::kPfPageCountChanged, 0, 3);
    EXPECT_EQ(text("fromedt"), "1");
    EXPECT_EQ(text("toedt"), "3");
    range->GetRange(&from, &to);
    EXPECT_EQ(std::pair(from, to), std::pair(1, 3)) << "the mode stays from..to";
    Frame()->OnNotify(w, TRLN_RADIO, "range_pt_34", 0);
    // 0 and 0 stand for the current page; page numbers start at 1, so the pair cannot be mistaken
    // for a real range.
    range->GetRange(&from, &to);
    EXPECT_EQ(std::pair(from, to), std::pair(0, 0)) << "the current page";
    EXPECT_FALSE(IsWindowEnabled(TrlFindControl(w, "toedt")));
}

// The rulers measure the printer's page: turning it turns their scale.
TEST_F(PrintFrameTest, TheRulersFollowThePrintersPageAndItsOrientation) {
    ASSERT_EQ(Activate(), 1);
    ASSERT_NE(Canvas(), nullptr);
    if (!Frame()->Options().ruler)
        ToWindow(print::kPwToggleRulers);
    ASSERT_TRUE(visible(Frame()->RulerWindow(0)));
    print::PrinterModel* model = Frame()->Model();
    // Brings the locale's answer down to 1 or 0, the form in which the ruler functions below
    // receive it.
    const int metric = print::IsMetricLocale() == 1 ? 1 : 0;
    // The plan a ruler drew at its last paint, and the one the page asks for.
    auto drawn = [&](int vertical) {
        HWND r = Frame()->RulerWindow(vertical);
        InvalidateRect(r, nullptr, FALSE);
        // UpdateWindow paints at once when something is invalid, so together with the call before
        // it the plan read next comes from this paint and not from an earlier orientation.
        UpdateWindow(r);
        return Frame()->Ruler(vertical)->Plan();
    };
    auto expected = [&](int vertical) {
        RECT c = {};
        GetClientRect(Frame()->RulerWindow(vertical), &c);
        // Each direction uses its own side of the page with its own resolution, since a printer's
        // horizontal and vertical resolution may differ.
        const SIZE page = model->GetPageSizePixels(), dpi = model->GetResolution();
        const double ticks = vertical ? print::PageLengthInTicks(page.cy, dpi.cy, metric)
                                      : print::PageLengthInTicks(page.cx, dpi.cx, metric);
        // The plan takes the length along the ruler first and its thickness second, so the client
        // rectangle's sides change places for the vertical ruler.
        return print::PlanRuler(vertical ? print::RulerDirection::Vertical : print::RulerDirection::Horizontal,
                                vertical ? c.bottom : c.right, vertical ? c.right : c.bottom, ticks, metric);
    };
    // Filled in the order of the loops: portrait horizontal, portrait vertical, landscape
    // horizontal, landscape vertical. Entries 0 and 2 are therefore the horizontal ruler in its
    // two orientations.
    std::vector<int> steps;
    for (int portrait : {1, 0}) {
        Frame()->SetOrientation(portrait);
        for (int vertical : {0, 1}) {
            const print::RulerPlan got = drawn(vertical), want = expected(vertical);
            ASSERT_FALSE(got.ticks.empty()) << portrait << vertical;
            EXPECT_EQ(got.step, want.step) << portrait << vertical;
            EXPECT_EQ(got.ticks.size(), want.ticks.size()) << portrait << vertical;
            steps.push_back(got.step);
        }
    }
    EXPECT_NE(steps[0], steps[2]) << "the horizontal ruler's scale changes with the orientation";
    // Leaves the printer in portrait instead of the landscape of the last round.
    Frame()->SetOrientation(1);
}

int g_pickerAnswer = 0;

TEST_F(PrintFrameTest, ThePageTabListsLayoutsBySizeOrCountAndStoresTheSpacingTurnedAround) {
    ASSERT_EQ(Activate(), 1);
    ASSERT_NE(Panel(), nullptr);
    // Command 204 brings the Page tab to the front first; the checks of the spacing slider would
    // otherwise fail simply because its panel is hidden.
    Panel()->Command(204);
    auto* page = dynamic_cast<print::PageLayoutPanel*>(Panel()->Tab(print::PrintControlPanel::kPageTab));
    ASSERT_NE(page, nullptr);
    HWND w = page->GetHwnd();
    print::PrinterModel* model = Frame()->Model();
    const int layouts = model->GetLayoutCount();
    EXPECT_EQ(page->LayoutBox().GetCount(), layouts);
    EXPECT_EQ(page->ModeBox().GetCount(), 2);
    EXPECT_FALSE(visible(TrlFindControl(w, "spacing"))) << "no spacing while listed by size";
    // Listed by photo count: "<n> per page" and the slider.
    chooseItem(page, page->ModeBox(), 1);
    // Listing by photo count and sizing by percentage are one setting in the model, which is why
    // the slider appears together with the counts.
    EXPECT_EQ(model->SizeByPercentage(), 1);
    EXPECT_TRUE(visible(TrlFindControl(w, "spacing")));
    const std::vector<std::string> counts = comboItems(page->LayoutBox());
    ASSERT_EQ(int(counts.size()), layouts);
    for (int i = 0; i < layouts; ++i)
        EXPECT_EQ(counts[i], std::to_string(model->GetPhotosPerPage(i)) + " per page");
    // The slider shows 101 - p.
    for (auto [slider, percentage] : {std::pair{1, 100}, std::pair{100, 1}, std::pair{31, 70}}) {
        // The slider runs against the percentage: position 31 stores 101 - 31 = 70, and the ends 1
        // and 100 store 100 and 1. All three are tried, since an error by one shows at an end.
        page->Spacing().SetPos(slider, 1);
        page->OnNotify(w, TRLN_SCROLLED, "scr_op_spacing", slider);
        EXPECT_EQ(model->PhotoPercentage(), percentage) << slider;
    }
    // The picker cancelled keeps the layout; a choice r selects layout r - 1.
    print::PageLayoutPanel::SetPickerRunner([](HWND) { return g_pickerAnswer; });
    const int before = model->GetCurrentLayout();
    g_pickerAnswer = 0;
    Frame()->Command(256, "pt_29", nullptr);
    EXPECT_EQ(model->GetCurrentLayout(), before);
    // Answers are one higher than the layout's index so that 0 can mean cancelled; the number of
    // layouts is thus the answer for the last one.
    g_pickerAnswer = layouts;
    Frame()->Command(256, "pt_29", nullptr);
    EXPECT_EQ(model->GetCurrentLayout(), layouts - 1);
    EXPECT_EQ(page->LayoutBox().GetSelection(nullptr, 0), layouts - 1);
    print::PageLayoutPanel::SetPickerRunner(nullptr);
    // A template brand chosen on the Printer tab takes the layout choice away.
    Panel()->Command(203);
    auto* printer = dynamic_cast<print::PrinterPaperPanel*>(Panel()->Tab(print::PrintControlPanel::kPrinterTab));
    ASSERT_NE(printer, nullptr);
    const int harbor = printer->BrandBox().FindString("Harbor Photo Paper");
    // Index 0 is the generic brand and a failed search gives a negative index, so anything above 0
    // is a template brand.
    ASSERT_GT(harbor, 0);
    chooseItem(printer, printer->BrandBox(), harbor);
    Panel()->Command(204);
    EXPECT_FALSE(IsWindowEnabled(TrlFindControl(w, "cmb_large2")));
    EXPECT_FALSE(IsWindowEnabled(TrlFindControl(w, "pt_29")));
    ASSERT_NE(page->Preview(), nullptr);
    EXPECT_FALSE(IsWindowEnabled(page->Preview()->GetHwnd()));
    EXPECT_EQ(page->LayoutBox().GetCount(), model->GetLayoutCount()) << "the template's layouts are listed";
}

// Hiding the printer and brand boxes closes the gaps: the paper size label
// and box come up to the printer's place, the box's drop button with it.
TEST_F(PrintFrameTest, TheHideOptionsTakeThePrinterAndBrandAwayAndMoveThePaperUp) {
    const char* set = print::GetPrintSetFilePath();
    // The options are written before Activate() because the panel is arranged while it opens.
    WritePrivateProfileStringA("USER", "HidePrinter", "1", set);
    WritePrivateProfileStringA("USER", "HidePaperBrand", "1", set);
    const int activated = Activate();
    // A null value deletes the key. This happens before the result of the activation is asserted,
    // so a failure cannot leave the options in the file for later cases.
    WritePrivateProfileStringA("USER", "HidePrinter", nullptr, set);
    WritePrivateProfileStringA("USER", "HidePaperBrand", nullptr, set);
    ASSERT_EQ(activated, 1);
    auto* tab = dynamic_cast<print::PrinterPaperPanel*>(Panel()->Tab(print::PrintControlPanel::kPrinterTab));
    ASSERT_NE(tab, nullptr);
    HWND w = tab->GetHwnd();
    // Positions are taken relative to the panel, so the expected numbers do not depend on where
    // the frame lies on the screen.
    auto rect = [&](const char* name) { return rectIn(TrlFindControl(w, name), w); };
    for (const char* gone : {"printer", "cmb_large1", "papertype", "cmb_large2", "pt_26"})
        EXPECT_FALSE(visible(TrlFindControl(w, gone))) << gone;
    EXPECT_EQ(rect("papersize").top, 8) << "the printer label's place";
    EXPECT_EQ(rect("cmb_medium").top, 26);
    // The drop button is a control of its own and has to move by the same distance as its box.
    EXPECT_EQ(rect("cmb_medium_tgl").top, 26);
    EXPECT_TRUE(visible(TrlFindControl(w, "cmb_medium")));
    EXPECT_EQ(comboSelection(tab->NameBox()), Frame()->Model()->GetPaperName(Frame()->Model()->GetCurrentPaper()));
}

// ---- The layout picker, the photo strip and the toolbar ----------------------

std::function<void()> g_inPicker;
void CALLBACK runInPicker(HWND, UINT, UINT_PTR id, DWORD) {
    // The timer would fire again every millisecond, also inside whatever loop the body runs, so it
    // is stopped before anything else.
    KillTimer(nullptr, id);
    // The body is taken out and the global emptied before it runs, so a timer message that is
    // already queued finds nothing to do. Moving alone does not promise an empty function, hence
    // the explicit null.
    std::function<void()> body = std::move(g_inPicker);
    g_inPicker = nullptr;
    if (body)
        body();
}

// Drives the real layout picker. The command that opens it does not return until the dialog ends,
// so the checks have to run from a timer inside the dialog's own message loop.
class PrintPickerTest : public PrintFrameTest {
protected:
    // Opens the picker from the Page tab's button and runs `body` inside it;
    // the body must end the dialog. Answers whether the picker showed.
    bool Pick(std::function<void(print::LayoutPickerDialog*)> body) {
        bool shown = false;
        // Captures the locals of Pick() by reference. That holds because the body runs while the
        // Command() call below is still waiting for the dialog to end.
        g_inPicker = [&] {
            // Slot 1 is the dialog above the frame in slot 0. If another screen opened there, the
            // cast gives null, the body is skipped and Pick() answers false.
            auto* dialog = dynamic_cast<print::LayoutPickerDialog*>(ModuleFrame::Screen(1));
            shown = dialog && ModuleFrame::ActiveSlot() == 1;
            if (shown)
                body(dialog);
            // A body stopped by a failed assertion leaves the dialog open.
            if (!shown || testing::Test::HasFatalFailure())
                TrlEndDialogWith(print::kLayoutPickerScreen, 0);
        };
        // Has to be set before the command, which blocks. With no window given, the system picks
        // the timer's id and passes it to the callback, which needs it to stop the timer.
        SetTimer(nullptr, 0, 1, runInPicker);
        Frame()->Command(256, "pt_29", nullptr);
        EXPECT_EQ(ModuleFrame::ActiveSlot(), 0) << "the frame is current again";
        return shown;
    }
    // A click on a dialog button as the skin library reports it.
    void Press(print::LayoutPickerDialog* dialog, const char* button) {
        HWND control = TrlFindControl(dialog->GetHwnd(), button);
        ASSERT_NE(control, nullptr) << button;
        // The skin library's WM_COMMAND carries a pointer to the button's name in wParam instead
        // of a numeric id, and goes to the module window rather than to the dialog.
        ToWindow(WM_COMMAND, reinterpret_cast<WPARAM>(button), reinterpret_cast<LPARAM>(control));
    }
};

TEST_F(PrintPickerTest, ThePickerShowsEveryLayoutAndAnswersTheChosenOne) {
    ASSERT_EQ(Activate(), 1);
    Panel()->Command(204);
    print::PrinterModel* model = Frame()->Model();
    const int layouts = model->GetLayoutCount();
    // With two layouts or more, layout 1 exists, and the first and last layouts differ, so each
    // choice below really changes something.
    ASSERT_GE(layouts, 2);
    model->SelectLayout(1);
    ASSERT_EQ(model->GetCurrentLayout(), 1);

    // The grid lists the layouts by size with the current one chosen; the
    // bar scrolls by rows. Cancel keeps the layout.
    ASSERT_TRUE(Pick([&](print::LayoutPickerDialog* dialog) {
        EXPECT_EQ(dialog->Title(), "Choose a Layout");
        ASSERT_NE(dialog->Grid(), nullptr);
        EXPECT_EQ(dialog->Grid()->GetCount(), layouts);
        EXPECT_EQ(dialog->ScrollMax(), print::LayoutPickerScrollMax(layouts));
        EXPECT_EQ(dialog->Grid()->GetCurrentIndex(), 1);
        for (int i = 0; i < layouts; ++i) {
            ThumbItem* item = dialog->Grid()->GetItems()->GetAt(i);
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->GetName(), print::LayoutCaption(*model, i, 0)) << i;
            EXPECT_NE(item->GetThumbnail(), nullptr) << i;
        }
        if (dialog->ScrollMax() > 0) {
            dialog->ScrollBar().SetPos(1, 1);
            dialog->OnNotify(dialog->GetHwnd(), TRLN_SCROLLED, "scr_dlg_thumb", 1);
            // Scrolling one row makes cell 2 the first visible one, so the grid has two cells to a
            // row.
            EXPECT_EQ(dialog->Grid()->GetFirstVisible(), 2) << "one row down";
        }
        Press(dialog, "pt_7");
    }));
    EXPECT_EQ(model->GetCurrentLayout(), 1);
    // The close button answers 0 too.
    ASSERT_TRUE(Pick([&](print::LayoutPickerDialog* dialog) { Press(dialog, "close"); }));
    EXPECT_EQ(model->GetCurrentLayout(), 1);
    // A double click on the last layout's cell chooses it.
    ASSERT_TRUE(Pick([&](print::LayoutPickerDialog*) {
        // The list reports a double click with the cell's index in the last parameter. That
        // message ends the dialog by itself, so no button is pressed here.
        ToWindow(kMsgListApplied, 0, layouts - 1);
    }));
    EXPECT_EQ(model->GetCurrentLayout(), layouts - 1);
    auto* page = dynamic_cast<print::PageLayoutPanel*>(Panel()->Tab(print::PrintControlPanel::kPageTab));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->LayoutBox().GetSelection(nullptr, 0), layouts - 1);
    // OK takes the cell chosen in the grid.
    ASSERT_TRUE(Pick([&](print::LayoutPickerDialog* dialog) {
        // Selecting in the grid changes nothing in the model yet; the choice takes effect with the
        // OK button, pt_6. The model stands at the last layout at this point, so 0 is a real
        // change.
        dialog->Grid()->SelectPicker(0);
        Press(dialog, "pt_6");
    }));
    EXPECT_EQ(model->GetCurrentLayout(), 0);
}

TEST_F(PrintFrameTest, TheStripShowsAPagePerThumbnailAndItsKeysStepAndDelete) {
    ASSERT_EQ(Activate(), 1);
    auto* strip = dynamic_cast<print::PhotoStripPanel*>(Frame()->PhotoStrip());
    ASSERT_NE(strip, nullptr);
    ASSERT_NE(strip->Strip(), nullptr);
    EXPECT_EQ(strip->Strip()->GetCount(), Canvas()->PageCount());
    // One photo a page.
    Frame()->Model()->SelectLayout(0);
    // The canvas is laid out again after the model's layout changes, so that it has one cell a
    // page before the photos arrive; three photos then make three pages.
    Canvas()->ApplyLayout();
    ASSERT_EQ(Canvas()->CellsPerPage(), 1);
    for (const char* name : {"a", "b", "c"}) {
        const std::string path = Photo(name);
        ToWindow(print::kPwAddPhoto, 0, reinterpret_cast<LPARAM>(path.c_str()));
    }
    const int pages = Canvas()->PageCount();
    ASSERT_EQ(pages, 3);
    EXPECT_EQ(strip->Strip()->GetCount(), pages);
    // A page change slides the page in; the page is current once it stands.
    auto settle = [&] {
        // The slide moves on as messages are pumped. The bound turns a slide that never ends into
        // a failed assertion instead of a test that hangs.
        for (int turn = 0; turn < 100000 && Canvas()->Sliding(); ++turn)
            Pump();
        ASSERT_FALSE(Canvas()->Sliding());
    };
    // Keys step only while the strip has the focus, and not past the end.
    settle();
    Canvas()->SelectPage(0);
    settle();
    strip->Select(0);
    // The strip answers the keys only while it holds the focus, so the case sets it and confirms
    // it before sending any.
    SetFocus(strip->Strip()->GetHwnd());
    ASSERT_EQ(GetFocus(), strip->Strip()->GetHwnd());
    // Three steps to the right over pages 0 to 2: the third finds no further page and stays at 2.
    // The page view and the strip's chosen thumbnail have to agree after each step.
    for (int expected : {1, 2, 2}) {
        ToWindow(WM_KEYDOWN, VK_RIGHT);
        settle();
        EXPECT_EQ(Canvas()->CurrentPage(), expected);
        EXPECT_EQ(strip->Strip()->GetCurrentIndex(), expected);
    }
    ToWindow(WM_KEYDOWN, VK_LEFT);
    settle();
    EXPECT_EQ(Canvas()->CurrentPage(), 1);
    // Delete takes the page's only photo and the strip follows the pages.
    ToWindow(WM_KEYDOWN, VK_DELETE);
    // The delete key reaches the page that is current, page 1. It holds a single photo, so three
    // photos become two.
    EXPECT_EQ(Canvas()->CountPhotos(), 2);
    EXPECT_EQ(strip->Strip()->GetCount(), Canvas()->PageCount());
    // The scroll buttons' commands are the strip's.
    EXPECT_EQ(Frame()->Command(401, "pt_37", nullptr), 1);
    EXPECT_EQ(Frame()->Command(400, "pt_36", nullptr), 1);
    // The panel's width is trimmed to whole cells: less than one cell goes,
    // and a trimmed width stays.
    for (LONG width : {517, 760, 300}) {
        // The result may lose up to one cell's side and must not grow. Trimming it a second time
        // changes nothing, so laying the panel out repeatedly cannot make it shrink step by step.
        const RECT trimmed = strip->TrimWidth(RECT{0, 0, width, 93});
        EXPECT_GE(trimmed.right, width - strip->CellSide()) << width;
        EXPECT_LE(trimmed.right, width);
        EXPECT_EQ(strip->TrimWidth(trimmed).right, trimmed.right) << width;
    }
}

TEST_F(PrintFrameTest, TheToolbarFollowsTheOrientationAndTheCurrentCellAndIsDeadWithoutPrinters) {
    ASSERT_EQ(Activate(), 1);
    auto* toolbar = dynamic_cast<print::PrintToolbar*>(Frame()->Toolbar());
    ASSERT_NE(toolbar, nullptr);
    HWND w = toolbar->GetHwnd();
    auto enabled = [&](const char* name) { return IsWindowEnabled(TrlFindControl(w, name)) != FALSE; };
    // These three act on the photo in the current cell and are switched together, unlike the
    // orientation buttons, which work on an empty layout too.
    const char* photoButtons[] = {"pt_15", "pt_16", "pt_13"};
    EXPECT_TRUE(enabled("mode_pt_10"));
    EXPECT_TRUE(enabled("mode_pt_11"));
    for (const char* b : photoButtons)
        EXPECT_FALSE(enabled(b)) << b << ": no photo in the cell";
    const std::string path = Photo("toolbar");
    // Adding the photo is enough to enable the buttons; the case does not select the cell itself.
    ToWindow(print::kPwAddPhoto, 0, reinterpret_cast<LPARAM>(path.c_str()));
    for (const char* b : photoButtons)
        EXPECT_TRUE(enabled(b)) << b;
    Frame()->SetOrientation(0);
    EXPECT_TRUE(TrlGetCheck(w, "mode_pt_11"));
    EXPECT_FALSE(TrlGetCheck(w, "mode_pt_10"));
    Frame()->SetOrientation(1);
    EXPECT_TRUE(TrlGetCheck(w, "mode_pt_10"));
    // The toolbar's commands are carried out by the frame.
    EXPECT_EQ(toolbar->Command(304), 0);

    // Without printers (no model, no page view) nothing is usable and the
    // strip gets no pages.
    toolbar->Bind(Frame(), nullptr, nullptr);
    // Explicit requests to enable the photo buttons and to show an orientation must have no effect
    // while no model is bound.
    toolbar->EnablePhotoButtons(1);
    toolbar->ShowOrientation(0);
    for (const char* name : {"mode_pt_10", "mode_pt_11", "pt_15", "pt_16", "pt_13"})
        EXPECT_FALSE(enabled(name)) << name;
    // Gives the toolbar its model and page view back, so the rest of the case and the teardown run
    // with a complete frame.
    toolbar->Bind(Frame(), Frame()->Model(), Canvas());
    auto* strip = dynamic_cast<print::PhotoStripPanel*>(Frame()->PhotoStrip());
    ASSERT_NE(strip, nullptr);
    strip->Bind(Frame(), Frame()->Model(), nullptr);
    strip->Clear();
    // Asks for a rebuild while no page view is bound: the strip must stay empty and not reach for
    // pages.
    strip->Rebuild(0, -1);
    EXPECT_EQ(strip->Strip()->GetCount(), 0);
    strip->Bind(Frame(), Frame()->Model(), Canvas());
}

}  // namespace
}  // namespace shell_test
