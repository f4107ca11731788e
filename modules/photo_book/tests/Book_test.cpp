// The workspace's book in the module: opening a project through the module,
// and the pages written for printing and sharing (the files in the output
// folder, their order and the shared values the print and share modules read).
#include "FolivraHost.h"
#include "LayoutFixture.h"
#include "ProjectFixture.h"

#include "dib/PackedDib.h"
#include "orlo/OrloDLL.h"
#include "project_engine/BinderWnd.h"
#include "project_engine/PageLabelWnd.h"
#include "project_engine/ProjectEditWnd.h"
#include "project_engine/WorkspacePanels.h"
#include "trellui/Trellui.h"
#include "project_engine/ProjectModuleState.h"
#include "project_engine/ProjectScreen.h"
#include "support/Paths.h"
#include "win32/headless_input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace hl = lh::win32::headless;
using project_fixture::freshFolder;
using project_fixture::winPath;

// Index of the shared value an export sets: 0x20003 after the three pages of this book, 0 when
// nothing was written.
constexpr long kValuePageOutput = 4;
// This value holds the address of a string, carried as a number, so it is cast back to a pointer
// before use.
constexpr long kValueOutputName = 7;

// Any attributes count as existing, so a folder of that name would answer true as well.
bool exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Fixture with a book of three pages, 0 to 2, of which page 2 is shown. The tests rely on the
// shown page being the last one, because that makes the export order differ from the page order.
struct WorkspaceBook : folivra_test::FolivraHost {
    fs::path dir;
    ProjectScreen book;
    char folder[MAX_PATH] = "";

    void SetUp() override {
        FolivraHost::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so its failure has
        // to be asked for here before going on.
        ASSERT_FALSE(HasFatalFailure());
        Attach();
        // Prompts are answered with IDOK at once, so a message box cannot hold up the run.
        hl::setAnswerHook([](const hl::PromptCall&) { return IDOK; });
        dir = freshFolder("book_export");
        fs::create_directories(dir / "Theme" / "Cover");
        // The same layout serves as the inner page and as the cover. The file under Cover is what
        // gives a new book its extra page; without it the book has one page.
        const layout_fixture::LayoutPage page = layout_fixture::TwoSlotLayout(400, 300);
        ASSERT_TRUE(layout_fixture::WriteLayoutPage(winPath(dir / "Theme" / "Page.vlf").c_str(), page));
        ASSERT_TRUE(layout_fixture::WriteLayoutPage(winPath(dir / "Theme" / "Cover" / "Page.vlf").c_str(), page));
        SetCurrentProjectPath("");
        book.SetMaxPages(200);
        book.ResetPages();
        book.SetTemplatePath(winPath(dir / "Theme" / "Page.vlf").c_str());
        ASSERT_EQ(book.BuildNewBook(), 1);
        ASSERT_EQ(book.ShowPage(1), 1);
        // The new page becomes the shown one, which moves the book from page 1 to page 2.
        ASSERT_EQ(book.AddPage(), 1);
        ASSERT_EQ(book.CurrentPage(), 2);
        ProjectScreen::OutputFolder(folder);
        // 77 is a value no export here leaves behind, so a later 0 or 0x20003 proves that the
        // export wrote it.
        SetSharedValue(kValuePageOutput, 77);
    }
    void TearDown() override {
        book.ResetPages();
        // The hook outlives the fixture unless it is cleared, and would answer prompts in later
        // tests.
        hl::setAnswerHook({});
        FolivraHost::TearDown();
    }
    // No separator is added, so the folder text has to end with one.
    std::string output(int page) const { return std::string(folder) + "Project" + std::to_string(page) + ".jpg"; }
    // Looks for one number beyond the book's last page, so a leftover Project3.jpg shows up. The
    // result is in rising order, whatever order the files were written in.
    std::vector<int> written() const {
        std::vector<int> out;
        for (int i = 0; i < 4; ++i)
            if (exists(output(i)))
                out.push_back(i);
        return out;
    }
};

TEST_F(WorkspaceBook, TheShownPageComesFirstThenTheOthersInOrder) {
    // A file left from an earlier export goes.
    CreateFolderChain(folder);
    HANDLE stale = CreateFileA(output(3).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(stale, INVALID_HANDLE_VALUE);
    // The handle was opened without sharing, so the export could not delete the file while it is
    // open.
    CloseHandle(stale);
    std::vector<std::vector<int>> steps;
    // The callback notes which files exist at every step; returning true lets the export go on.
    book.SetExportProgress([&](int) {
        steps.push_back(written());
        return true;
    });
    ASSERT_EQ(book.ExportPagesForOutput(), 1);
    // Page 2 is written first because it is shown, then 0, then 1. The second step reads {0, 2}
    // since written() sorts by number. File 3 is already gone at the first step, so old output is
    // cleared before the first progress call.
    EXPECT_EQ(steps, (std::vector<std::vector<int>>{{2}, {0, 2}, {0, 1, 2}}));
    EXPECT_EQ(written(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(SharedValue(kValuePageOutput), 0x20000 + 3);
    const char* name = reinterpret_cast<const char*>(SharedValue(kValueOutputName));
    ASSERT_NE(name, nullptr);
    // SetUp leaves the project path empty, and the name published for such a book is "Untitled".
    EXPECT_STREQ(name, "Untitled");
    // Writing the other pages must not move the user: the shown page is the same afterwards and is
    // still loaded in the view.
    EXPECT_EQ(book.CurrentPage(), 2);
    EXPECT_NE(book.View()->Page(), nullptr);
}

TEST_F(WorkspaceBook, CancelLeavesNothingAndTheShownPage) {
    // Refusing the first step cancels when one page is already on disk, as the step list of the
    // test above shows, so the export has to remove that file again.
    book.SetExportProgress([](int) { return false; });
    EXPECT_EQ(book.ExportPagesForOutput(), 0);
    EXPECT_EQ(SharedValue(kValuePageOutput), 0);
    EXPECT_TRUE(written().empty());
    EXPECT_EQ(book.CurrentPage(), 2);
    EXPECT_NE(book.View()->Page(), nullptr);
}

TEST_F(WorkspaceBook, APageWithoutItsWorkingFileIsStillWritten) {
    char work[MAX_PATH];
    book.PagePath(1, work);
    // Asserting the deletion proves that the working file was there, so the export really has to
    // do without it.
    ASSERT_TRUE(DeleteFileA(work));
    ASSERT_EQ(book.ExportPagesForOutput(), 1);
    EXPECT_EQ(written(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(SharedValue(kValuePageOutput), 0x20000 + 3);
}

TEST_F(WorkspaceBook, ABookWithoutAShownPageWritesNothing) {
    book.View()->ClosePage(0);
    // The call still returns 1 with no page shown; the shared value tells the difference, going
    // from 77 to 0.
    EXPECT_EQ(book.ExportPagesForOutput(), 1);
    EXPECT_EQ(SharedValue(kValuePageOutput), 0);
    EXPECT_TRUE(written().empty());
}

// The module opens a project into the book of its workspace screen.
TEST_F(WorkspaceBook, TheModuleOpensAProjectIntoItsWorkspaceBook) {
    const std::string saved = winPath(dir / "Trip.prj");
    ASSERT_EQ(book.SaveShownPage(), 1);
    ASSERT_EQ(book.View()->SaveProject(saved.c_str(), 13, 0), 1);
    // Without a maker ShowWorkspace sets up the module's own screen. That screen's book is
    // separate from the fixture's, which serves here to produce the project file.
    folivra::SetWorkspaceMaker(nullptr);
    Module()->ShowWorkspace();
    ProjectScreen* workspace = folivra::BookScreen();
    ASSERT_NE(workspace, nullptr);
    ASSERT_NE(folivra::WorkspaceScreen(), nullptr);
    EXPECT_EQ(GetWorkspaceEditWnd(), workspace->View()) << "the file commands reach the workspace's page view";

    ASSERT_EQ(Module()->OpenProject(saved.c_str()), 1);
    EXPECT_EQ(workspace->PageCount(), 3);
    // An opened project starts at page 0, although page 2 was shown when it was saved.
    EXPECT_EQ(workspace->CurrentPage(), 0);
    EXPECT_STREQ(folivra::ProjectPath(), saved.c_str());
    EXPECT_EQ(folivra::IsModified(), 0);

    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the module reads the file.
    std::ofstream(dir / "Broken.prj") << "PRJ but nothing more";
    EXPECT_EQ(Module()->OpenProject(winPath(dir / "Broken.prj").c_str()), 0);
    // A failed open must leave the project opened before as it was: the same path and the same
    // three pages.
    EXPECT_STREQ(folivra::ProjectPath(), saved.c_str());
    EXPECT_EQ(workspace->PageCount(), 3);
    EXPECT_EQ(Module()->OpenProject(winPath(dir / "Absent.prj").c_str()), 0);
    // Both failed opens have to clear the busy state on their way out, or later work would be
    // refused.
    EXPECT_EQ(Module()->IsBusy(), 0);
}

}  // namespace

namespace {

// While an export runs (its progress step is where messages are pumped),
// a second export, a placement and the screen's page messages wait.
TEST_F(WorkspaceBook, NothingStartsWhileAnExportRuns) {
    int during = 0;
    book.SetExportProgress([&](int) {
        // The checks run in the first step alone: the counter is 0 there, and 1 and 2 in the next
        // two steps, which return at once.
        if (during++)
            return true;
        EXPECT_EQ(book.IsBusy(), 1);
        // The nested export is refused with 0 and must not touch the files or the shared value of
        // the running one; the last check of the test confirms the value.
        EXPECT_EQ(book.ExportPagesForOutput(), 0);
        EXPECT_EQ(book.AddDroppedPhotos({winPath(dir / "none.bmp")}), 0);
        // The message is answered with 1, as handled, yet the page does not change while the
        // export runs.
        EXPECT_EQ(book.OnMessage(nullptr, 2104, 0, 0), 1);
        EXPECT_EQ(book.CurrentPage(), 2);
        EXPECT_EQ(book.OnCommand(301, 0, 0), 0);
        return true;
    });
    ASSERT_EQ(book.ExportPagesForOutput(), 1);
    EXPECT_EQ(book.IsBusy(), 0);
    EXPECT_EQ(SharedValue(kValuePageOutput), 0x20000 + 3);
}

}  // namespace

namespace {

// The workspace screen as the module shows it, its book on a generated theme page.
struct WorkspaceScreen : folivra_test::FolivraHost {
    fs::path dir;
    // Borrowed from the module after ShowWorkspace; the fixture does not delete it.
    ProjectScreen* screen = nullptr;

    void SetUp() override {
        FolivraHost::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        Attach();
        hl::setAnswerHook([](const hl::PromptCall&) { return IDOK; });
        dir = freshFolder("book_screen");
        fs::create_directories(dir / "Theme" / "Cover");
        const layout_fixture::LayoutPage page = layout_fixture::TwoSlotLayout(400, 300);
        const std::string layout = winPath(dir / "Theme" / "Page.vlf");
        ASSERT_TRUE(layout_fixture::WriteLayoutPage(layout.c_str(), page));
        ASSERT_TRUE(layout_fixture::WriteLayoutPage(winPath(dir / "Theme" / "Cover" / "Page.vlf").c_str(), page));
        folivra::SetWorkspaceMaker(nullptr);
        Module()->ShowWorkspace();
        screen = folivra::BookScreen();
        ASSERT_NE(screen, nullptr);
        screen->SetMaxPages(200);
        screen->View()->ClosePage(0);
        screen->ResetPages();
        screen->SetTemplatePath(layout.c_str());
        ASSERT_EQ(screen->BuildNewBook(), 1);
        // Page 1 is shown, so ShowPage(0) in a test is a real change of page.
        ASSERT_EQ(screen->ShowPage(1), 1);
    }
    void TearDown() override {
        hl::setAnswerHook({});
        FolivraHost::TearDown();
    }
    HWND window() const { return screen->GetHwnd(); }
    RECT rectOf(HWND w) const {
        RECT r{};
        ::GetWindowRect(w, &r);
        // Maps both corners at once: a RECT has the layout of two POINTs, and a null source window
        // means screen coordinates. Rectangles of different child windows can then be compared
        // directly.
        MapWindowPoints(nullptr, window(), reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
    RECT control(const char* name) const {
        RECT r{};
        TrlGetControlRect(window(), name, &r);
        return r;
    }
    // The page on the screen, in the screen's client coordinates.
    RECT page() const {
        // The page rectangle is relative to the view, so the view's corner is added: a page left
        // of 20 in a view at 100 becomes 120.
        RECT p = screen->View()->View().pageRect;
        const RECT v = rectOf(screen->View()->GetHwnd());
        OffsetRect(&p, v.left, v.top);
        return p;
    }
};

TEST_F(WorkspaceScreen, TheBinderStraddlesThePagesLeftEdgeAsHighAsThePage) {
    BinderWnd* binder = screen->Binder();
    ASSERT_NE(binder, nullptr);
    EXPECT_EQ(GetParent(binder->GetHwnd()), screen->View()->GetHwnd());
    ASSERT_TRUE(IsWindowVisible(binder->GetHwnd()));
    const RECT strip = rectOf(binder->GetHwnd());
    const RECT p = page();
    EXPECT_EQ(strip.right - strip.left, binder->Width());
    const RECT view = rectOf(screen->View()->GetHwnd());
    // Half the strip lies left of the page's edge, but it never starts outside the view. With a
    // width of 30 and the view at 0, a page at 100 puts the strip at 85, and a page at 10 would
    // give -5 and is held at 0.
    EXPECT_EQ(strip.left, std::max<int>(view.left, p.left - binder->Width() / 2));
    EXPECT_EQ(strip.top, p.top);
    EXPECT_EQ(strip.bottom, p.bottom);
    // A zoom moves the page: the strip goes with it.
    ASSERT_EQ(screen->View()->SetZoom(0.5), 1);
    const RECT moved = rectOf(binder->GetHwnd());
    // page() is asked again because the rectangle taken before the zoom no longer holds.
    EXPECT_EQ(moved.left, std::max<int>(view.left, page().left - binder->Width() / 2));
    EXPECT_EQ(moved.bottom - moved.top, page().bottom - page().top);
}

TEST_F(WorkspaceScreen, ThePageLabelIsAPictureUnderThePageWithThePageText) {
    PageLabelWnd* label = screen->PageLabelWindow();
    ASSERT_NE(label, nullptr);
    EXPECT_STREQ(label->Text(), screen->PageLabel());
    EXPECT_FALSE(IsWindowVisible(TrlFindControl(window(), "Pages"))) << "the picture stands in for the skin's label";
    ASSERT_TRUE(IsWindowVisible(label->GetHwnd()));
    ASSERT_NE(label->GetImage(), nullptr);
    const RECT r = rectOf(label->GetHwnd());
    const RECT view = rectOf(screen->View()->GetHwnd());
    // The sums of left and right are twice the centres, which avoids rounding; a difference of 1
    // is half a pixel, as happens when one width is odd and the other even.
    EXPECT_LE(std::abs((r.left + r.right) - (view.left + view.right)), 1) << "centred under the page view";
    EXPECT_GE(r.top, view.bottom + 5);
    // The page buttons stand beside it.
    EXPECT_EQ(rectOf(TrlFindControl(window(), "PrevPage")).right, r.left - 2);
    EXPECT_EQ(rectOf(TrlFindControl(window(), "NextPage")).left, r.right + 2);
    ASSERT_EQ(screen->ShowPage(0), 1);
    // The label has to follow a page change by itself; nothing here sets its text.
    EXPECT_STREQ(label->Text(), screen->PageLabel());
    // A text wider than the label widens it on both sides.
    const RECT before = rectOf(label->GetHwnd());
    label->SetText("A page label far wider than its place");
    const RECT after = rectOf(label->GetHwnd());
    EXPECT_LT(after.left, before.left);
    EXPECT_GT(after.right, before.right);
    // The label grows about its old centre, so it stays centred under the view.
    EXPECT_LE(std::abs((after.left + after.right) - (before.left + before.right)), 1);
}

TEST_F(WorkspaceScreen, ScrollBarsCarryTheCornerBoxAndHideItWhenThePageFits) {
    HWND corner = TrlFindControl(window(), "ScrollShowmode");
    ASSERT_NE(corner, nullptr);
    EXPECT_FALSE(IsWindowVisible(corner));
    // At three times its size the page no longer fits, which brings up the scroll bars and with
    // them the corner box.
    ASSERT_EQ(screen->View()->SetZoom(3.0), 1);
    ASSERT_TRUE(screen->View()->ScrollBarsShown());
    ASSERT_TRUE(IsWindowVisible(corner));
    // Below the vertical bar, at its left: the bar ends the bar's thickness
    // (16) and 8 pixels above the view's bottom, 8 pixels left of its right.
    const RECT view = rectOf(screen->View()->GetHwnd());
    const RECT box = rectOf(corner);
    EXPECT_EQ(box.left, view.right - 16 - 8);
    EXPECT_EQ(box.top, view.bottom - 16 - 8);
    screen->View()->FitToView(1, 1);
    EXPECT_FALSE(IsWindowVisible(corner));
}

TEST_F(WorkspaceScreen, TheToolbarNeverLosesAButtonToTheViewsWidth) {
    ToolbarPanel* toolbar = screen->Toolbar();
    ASSERT_NE(toolbar, nullptr);
    const RECT r = rectOf(toolbar->GetHwnd());
    const RECT view = rectOf(screen->View()->GetHwnd());
    EXPECT_GE(r.right - r.left, view.right - view.left - 8);
    // The content sets the lower limit: in a view narrower than the buttons need, the toolbar
    // stays as wide as its content.
    EXPECT_GE(r.right - r.left, toolbar->ContentWidth());
    EXPECT_TRUE(IsWindowVisible(TrlFindControl(toolbar->GetHwnd(), "scr_zoom")));
}

// The toolbar's buttons are drawn over the toolbar's own background: a new
// background shows through each state image's transparent edges, and a new
// width gives the toolbar a background of that width.
TEST_F(WorkspaceScreen, TheToolbarButtonsAreComposedOverTheToolbarsBackground) {
    ToolbarPanel* toolbar = screen->Toolbar();
    ASSERT_NE(toolbar, nullptr);
    HWND bar = toolbar->GetHwnd();
    RECT client{};
    ::GetClientRect(bar, &client);
    int w = 0, h = 0;
    ASSERT_NE(toolbar->GetBackground(), nullptr) << "the skin's toolbar picture";
    OrloDibGetSize(toolbar->GetBackground(), &w, &h);
    EXPECT_EQ(w, client.right);
    EXPECT_EQ(h, client.bottom);

    constexpr COLORREF kMagenta = RGB(255, 0, 255);
    // Counts exact magenta pixels and reports whether the middle one is magenta. An image that is
    // not 24 bits deep gives -1 and leaves the flag alone.
    auto magentaIn = [](HGLOBAL dib, bool* centreMagenta) {
        DibView v(dib);
        int n = 0;
        if (!v.depth(24))
            return -1;
        for (int y = 0; y < v.height; ++y)
            for (int x = 0; x < v.width; ++x) {
                // Pixels are three bytes each, stored blue, green, red; magenta has equal blue and
                // red, so the order of the two does not matter to the test.
                const BYTE* p = v.rowFromTop(y) + 3 * x;
                const bool m = p[0] == 255 && p[1] == 0 && p[2] == 255;
                n += m ? 1 : 0;
                if (x == v.width / 2 && y == v.height / 2)
                    *centreMagenta = m;
            }
        return n;
    };
    HGLOBAL plain = OrloDibNew(client.right, client.bottom, 24, 0, kMagenta);
    ASSERT_NE(plain, nullptr);
    // SetBackground hands back the picture it replaces, and the caller frees that one. The new
    // picture stays with the toolbar and must not be freed here.
    if (HGLOBAL old = toolbar->SetBackground(plain))
        GlobalFree(old);
    for (const char* button : {"New", "Open", "Undo", "Redo", "Text", "Order", "SaveAs", "Preview", "Remove"}) {
        HWND control = TrlFindControl(bar, button);
        ASSERT_NE(control, nullptr) << button;
        RECT r{};
        ::GetClientRect(control, &r);
        for (int state = 0; state < 4; ++state) {
            HGLOBAL image = TrlGetButtonImage(bar, button, state);
            ASSERT_NE(image, nullptr) << button << " " << state;
            int iw = 0, ih = 0;
            OrloDibGetSize(image, &iw, &ih);
            EXPECT_EQ(iw, r.right) << button;
            EXPECT_EQ(ih, r.bottom) << button;
            // Starts as true so that an image magentaIn could not read fails the check of the
            // middle as well.
            bool centre = true;
            EXPECT_GT(magentaIn(image, &centre), 0) << button << " " << state << ": the background at its edges";
            EXPECT_FALSE(centre) << button << " " << state << ": the button's face in its middle";
        }
    }

    RECT wider = rectOf(bar);
    // Any change of width would do; what matters is that the magenta picture no longer fits and a
    // new background has to be made.
    wider.right += 40;
    ASSERT_TRUE(toolbar->MoveTo(&wider, 1));
    ::GetClientRect(bar, &client);
    OrloDibGetSize(toolbar->GetBackground(), &w, &h);
    EXPECT_EQ(w, client.right) << "a background of the new width";
    bool centre = true;
    // Exactly 0 is expected, so neither a leftover magenta edge nor the -1 for a wrong depth
    // passes.
    EXPECT_EQ(magentaIn(TrlGetButtonImage(bar, "New", 0), &centre), 0) << "composed again over it";
}

}  // namespace

#include "BookFullView.h"
#include "FullViewWnd.h"

#include "orlo/OrloDLL.h"
#include "project_engine/PageRoutines.h"
#include "trellui/Trellui.h"

namespace {

// The full view of the module's workspace book, opened on a project of three
// pages: previews are written for the pages as they are shown and dropped on
// the way back, which lands on the page shown last.
struct FullViewBook : WorkspaceBook {
    // The module's own book, opened from Trip.prj. The inherited book just writes that file, so
    // the tests must look at this one.
    ProjectScreen* workspace = nullptr;
    void SetUp() override {
        WorkspaceBook::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        const std::string saved = winPath(dir / "Trip.prj");
        ASSERT_EQ(book.SaveShownPage(), 1);
        ASSERT_EQ(book.View()->SaveProject(saved.c_str(), 13, 0), 1);
        folivra::SetWorkspaceMaker(nullptr);
        Module()->ShowWorkspace();
        workspace = folivra::BookScreen();
        ASSERT_NE(workspace, nullptr);
        ASSERT_EQ(Module()->OpenProject(saved.c_str()), 1);
        ASSERT_EQ(workspace->PageCount(), 3);
    }
    void TearDown() override {
        // The full view shows pages of the workspace, so it goes before the base class takes the
        // workspace's surroundings down.
        folivra::DropBookFullView();
        WorkspaceBook::TearDown();
    }
    std::string preview(int index) const {
        char path[MAX_PATH] = "";
        GetWorkPreviewPath(path, workspace->Pages()[index]);
        return path;
    }
    // Looks the screen up by name on each call, so it can be used after the view has closed; a
    // missing screen or control counts as not enabled.
    static bool enabled(const char* control) {
        HWND screen = TrlFindScreen("folivra_fullview");
        HWND c = screen ? TrlFindControl(screen, control) : nullptr;
        return c && IsWindowEnabled(c);
    }
};

TEST_F(FullViewBook, PreviewsFollowThePagesShownAndExitShowsTheLast) {
    ASSERT_EQ(workspace->ShowPage(1), 1);
    ASSERT_EQ(folivra::OpenBookFullView(), 1);
    FullViewWnd* view = folivra::BookFullView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->CurrentPage(), 1);
    EXPECT_TRUE(exists(preview(1))) << "the page shown is written first";
    EXPECT_FALSE(exists(preview(2)));
    int w = 0, h = 0, pw = 0, ph = 0;
    OrloDibGetSize(view->Picture(), &w, &h);
    // This call fills in the height before the width, the other way round from OrloDibGetSize.
    GetLayeredImageSize(workspace->View()->Page(), &ph, &pw);
    // The picture may be wider than the page because a binder strip can stand beside it; the
    // height has to match exactly.
    EXPECT_GE(w, pw);
    EXPECT_EQ(h, ph);
    EXPECT_TRUE(enabled("Previous"));
    EXPECT_TRUE(enabled("Next"));
    EXPECT_FALSE(enabled("BestFit"));

    view->ShowNext();
    EXPECT_EQ(view->CurrentPage(), 2);
    EXPECT_TRUE(exists(preview(2)));
    // Page 2 is the last of three, so there is nothing further to go to.
    EXPECT_FALSE(enabled("Next"));
    EXPECT_EQ(workspace->CurrentPage(), 1) << "the workspace stays on its page meanwhile";

    folivra::ExitBookFullView();
    EXPECT_EQ(folivra::BookFullView(), nullptr);
    EXPECT_EQ(TrlFindScreen("folivra_fullview"), nullptr);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(exists(preview(i))) << "stale preview " << i;
    // Leaving the full view moves the workspace from page 1 to page 2, the page shown last.
    EXPECT_EQ(workspace->CurrentPage(), 2);
}

TEST_F(FullViewBook, ABookOfOnePageIsDrawnFromTheEditor) {
    // A new book from a template without a cover has its one page.
    fs::remove(dir / "Theme" / "Cover" / "Page.vlf");
    // The view still holds a page of the opened project; it is closed before the page list is
    // emptied and the new book built.
    workspace->View()->ClosePage(0);
    workspace->ResetPages();
    workspace->SetTemplatePath(winPath(dir / "Theme" / "Page.vlf").c_str());
    ASSERT_EQ(workspace->BuildNewBook(), 1);
    workspace->ShowPage(0);
    ASSERT_EQ(workspace->PageCount(), 1);
    ASSERT_NE(workspace->View()->Page(), nullptr);
    ASSERT_EQ(folivra::OpenBookFullView(), 1);
    FullViewWnd* view = folivra::BookFullView();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->Picture(), nullptr);
    int w = 0, h = 0, pw = 0, ph = 0;
    OrloDibGetSize(view->Picture(), &w, &h);
    GetLayeredImageSize(workspace->View()->Page(), &ph, &pw);
    // Equality here, where the book of three pages allowed a wider picture: a single page has no
    // strip added.
    EXPECT_EQ(w, pw) << "the page itself, without a binder strip";
    EXPECT_EQ(h, ph);
    EXPECT_FALSE(exists(preview(0)));
    EXPECT_FALSE(enabled("Previous"));
    EXPECT_FALSE(enabled("Next"));
}

}  // namespace
