// The workspace's book in the module: opening a project through the module,
// and the pages written for printing and sharing (the files in the output
// folder, their order and the shared values the print and share modules read).
#include "FolivraHost.h"
#include "LayoutFixture.h"
#include "ProjectFixture.h"

#include "project_engine/ProjectEditWnd.h"
#include "project_engine/ProjectModuleState.h"
#include "project_engine/ProjectScreen.h"
#include "support/Paths.h"
#include "win32/headless_input.h"

#include <gtest/gtest.h>

#include <fstream>

#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace hl = lh::win32::headless;
using project_fixture::freshFolder;
using project_fixture::winPath;

constexpr long kValuePageOutput = 4;
constexpr long kValueOutputName = 7;

bool exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

struct WorkspaceBook : folivra_test::FolivraHost {
    fs::path dir;
    ProjectScreen book;
    char folder[MAX_PATH] = "";

    void SetUp() override {
        FolivraHost::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        Attach();
        hl::setAnswerHook([](const hl::PromptCall&) { return IDOK; });
        dir = freshFolder("book_export");
        fs::create_directories(dir / "Theme" / "Cover");
        const layout_fixture::LayoutPage page = layout_fixture::TwoSlotLayout(400, 300);
        ASSERT_TRUE(layout_fixture::WriteLayoutPage(winPath(dir / "Theme" / "Page.vlf").c_str(), page));
        ASSERT_TRUE(layout_fixture::WriteLayoutPage(winPath(dir / "Theme" / "Cover" / "Page.vlf").c_str(), page));
        SetCurrentProjectPath("");
        book.SetMaxPages(200);
        book.ResetPages();
        book.SetTemplatePath(winPath(dir / "Theme" / "Page.vlf").c_str());
        ASSERT_EQ(book.BuildNewBook(), 1);
        ASSERT_EQ(book.ShowPage(1), 1);
        ASSERT_EQ(book.AddPage(), 1);
        ASSERT_EQ(book.CurrentPage(), 2);
        ProjectScreen::OutputFolder(folder);
        SetSharedValue(kValuePageOutput, 77);
    }
    void TearDown() override {
        book.ResetPages();
        hl::setAnswerHook({});
        FolivraHost::TearDown();
    }
    std::string output(int page) const { return std::string(folder) + "Project" + std::to_string(page) + ".jpg"; }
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
    CloseHandle(stale);
    std::vector<std::vector<int>> steps;
    book.SetExportProgress([&](int) {
        steps.push_back(written());
        return true;
    });
    ASSERT_EQ(book.ExportPagesForOutput(), 1);
    EXPECT_EQ(steps, (std::vector<std::vector<int>>{{2}, {0, 2}, {0, 1, 2}}));
    EXPECT_EQ(written(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(SharedValue(kValuePageOutput), 0x20000 + 3);
    const char* name = reinterpret_cast<const char*>(SharedValue(kValueOutputName));
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, "Untitled");
    EXPECT_EQ(book.CurrentPage(), 2);
    EXPECT_NE(book.View()->Page(), nullptr);
}

TEST_F(WorkspaceBook, CancelLeavesNothingAndTheShownPage) {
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
    ASSERT_TRUE(DeleteFileA(work));
    ASSERT_EQ(book.ExportPagesForOutput(), 1);
    EXPECT_EQ(written(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(SharedValue(kValuePageOutput), 0x20000 + 3);
}

TEST_F(WorkspaceBook, ABookWithoutAShownPageWritesNothing) {
    book.View()->ClosePage(0);
    EXPECT_EQ(book.ExportPagesForOutput(), 1);
    EXPECT_EQ(SharedValue(kValuePageOutput), 0);
    EXPECT_TRUE(written().empty());
}

// The module opens a project into the book of its workspace screen.
TEST_F(WorkspaceBook, TheModuleOpensAProjectIntoItsWorkspaceBook) {
    const std::string saved = winPath(dir / "Trip.prj");
    ASSERT_EQ(book.SaveShownPage(), 1);
    ASSERT_EQ(book.View()->SaveProject(saved.c_str(), 13, 0), 1);
    folivra::SetWorkspaceMaker(nullptr);
    Module()->ShowWorkspace();
    ProjectScreen* workspace = folivra::BookScreen();
    ASSERT_NE(workspace, nullptr);
    ASSERT_NE(folivra::WorkspaceScreen(), nullptr);
    EXPECT_EQ(GetWorkspaceEditWnd(), workspace->View()) << "the file commands reach the workspace's page view";

    ASSERT_EQ(Module()->OpenProject(saved.c_str()), 1);
    EXPECT_EQ(workspace->PageCount(), 3);
    EXPECT_EQ(workspace->CurrentPage(), 0);
    EXPECT_STREQ(folivra::ProjectPath(), saved.c_str());
    EXPECT_EQ(folivra::IsModified(), 0);

    std::ofstream(dir / "Broken.prj") << "PRJ but nothing more";
    EXPECT_EQ(Module()->OpenProject(winPath(dir / "Broken.prj").c_str()), 0);
    EXPECT_STREQ(folivra::ProjectPath(), saved.c_str());
    EXPECT_EQ(workspace->PageCount(), 3);
    EXPECT_EQ(Module()->OpenProject(winPath(dir / "Absent.prj").c_str()), 0);
    EXPECT_EQ(Module()->IsBusy(), 0);
}

}  // namespace

namespace {

// While an export runs (its progress step is where messages are pumped),
// a second export, a placement and the screen's page messages wait.
TEST_F(WorkspaceBook, NothingStartsWhileAnExportRuns) {
    int during = 0;
    book.SetExportProgress([&](int) {
        if (during++)
            return true;
        EXPECT_EQ(book.IsBusy(), 1);
        EXPECT_EQ(book.ExportPagesForOutput(), 0);
        EXPECT_EQ(book.AddDroppedPhotos({winPath(dir / "none.bmp")}), 0);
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
        folivra::DropBookFullView();
        WorkspaceBook::TearDown();
    }
    std::string preview(int index) const {
        char path[MAX_PATH] = "";
        GetWorkPreviewPath(path, workspace->Pages()[index]);
        return path;
    }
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
    GetLayeredImageSize(workspace->View()->Page(), &ph, &pw);
    EXPECT_GE(w, pw);
    EXPECT_EQ(h, ph);
    EXPECT_TRUE(enabled("Previous"));
    EXPECT_TRUE(enabled("Next"));
    EXPECT_FALSE(enabled("BestFit"));

    view->ShowNext();
    EXPECT_EQ(view->CurrentPage(), 2);
    EXPECT_TRUE(exists(preview(2)));
    EXPECT_FALSE(enabled("Next"));
    EXPECT_EQ(workspace->CurrentPage(), 1) << "the workspace stays on its page meanwhile";

    folivra::ExitBookFullView();
    EXPECT_EQ(folivra::BookFullView(), nullptr);
    EXPECT_EQ(TrlFindScreen("folivra_fullview"), nullptr);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(exists(preview(i))) << "stale preview " << i;
    EXPECT_EQ(workspace->CurrentPage(), 2);
}

TEST_F(FullViewBook, ABookOfOnePageIsDrawnFromTheEditor) {
    // A new book from a template without a cover has its one page.
    fs::remove(dir / "Theme" / "Cover" / "Page.vlf");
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
    EXPECT_EQ(w, pw) << "the page itself, without a binder strip";
    EXPECT_EQ(h, ph);
    EXPECT_FALSE(exists(preview(0)));
    EXPECT_FALSE(enabled("Previous"));
    EXPECT_FALSE(enabled("Next"));
}

}  // namespace
