// The template, theme and clip-art dialogs driven through their skin handlers
// in the test host, over a program folder of the test's own: a book that
// changes its theme keeping its photos in order, the temporary project that
// cannot be written, the themes web page, clip art added in entry order
// under the layer limit with one undo, and clip-art records that name files
// outside the clip-art folder.
#include "FolivraHost.h"
#include "LayoutFixture.h"
#include "ProjectFixture.h"

#include "ApplyTemplateChoice.h"
#include "BookDialogs.h"
#include "ClipArtPath.h"
#include "ContentAlbum.h"
#include "ContentState.h"
#include "LabelWnd.h"
#include "TemplateGrid.h"

#include "orlo/OrloDLL.h"
#include "project_engine/PageRoutines.h"
#include "project_engine/ProjectEditWnd.h"
#include "project_engine/ProjectFile.h"
#include "project_engine/ProjectFolders.h"
#include "project_engine/ProjectModuleState.h"
#include "project_engine/ProjectScreen.h"
#include "trellui/Trellui.h"
#include "win32/headless_input.h"
#include "win32/shell.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace hl = lh::win32::headless;
using project_fixture::freshFolder;
using project_fixture::winPath;
using project_fixture::writePicture;

// A page of `count` photo slots side by side.
layout_fixture::LayoutPage slotsPage(int count) {
    // Each slot is 110 pixels square with 10 between neighbours. Three slots give a page 380 wide
    // with slots at 10, 130 and 250, the last one ending at 360.
    layout_fixture::LayoutPage page;
    page.width = 120 * count + 20;
    page.height = 140;
    for (int i = 0; i < count; ++i)
        page.slots.push_back({RECT{10 + 120 * i, 10, 120 + 120 * i, 120}, false});
    return page;
}

// Gives -1 for a missing page, so that a failure does not pass for a page with no layers. The page
// stays the caller's.
int layerCount(HGLOBAL page) {
    auto* image = page ? static_cast<LayeredImage*>(GlobalLock(page)) : nullptr;
    if (!image)
        return -1;
    const int n = image->layerCount;
    GlobalUnlock(page);
    return n;
}

// Takes a path of the host file system; the error code keeps a failed query from throwing. Windows
// paths go through `exists` below.
bool onDisk(const fs::path& p) {
    std::error_code ec;
    return fs::exists(p, ec);
}
bool exists(const std::string& windowsPath) { return GetFileAttributesA(windowsPath.c_str()) != INVALID_FILE_ATTRIBUTES; }
// The last part of a Windows path.
std::string fileName(const std::string& windowsPath) { return windowsPath.substr(windowsPath.find_last_of('\\') + 1); }
// The companion folder of a project file: its path without ".prj".
std::string companion(const std::string& project) { return project.substr(0, project.size() - 4); }

// Gives each test a program folder with two themes, "Simple" with three slots a page and "Travel"
// with two; the page counts in the tests rest on these numbers. The book screen belongs to the
// module, so the fixture only points to it, while an open dialog is destroyed in TearDown. The
// texts of prompts collect in `messages`.
struct BookDialogs : folivra_test::FolivraHost {
    fs::path program;
    fs::path photos;
    ProjectScreen* book = nullptr;
    std::vector<std::string> messages;
    HWND dialog = nullptr;

    void SetUp() override {
        FolivraHost::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        Attach();
        // Named after the running test, so tests do not meet in one folder.
        program = freshFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        folivra_testing::SetProgramFolder((winPath(program) + "\\").c_str());
        const fs::path themes = program / "Contents/Fv/Land/Theme";
        fs::create_directories(themes / "Simple");
        fs::create_directories(themes / "Travel");
        ASSERT_TRUE(layout_fixture::WriteLayoutPage(winPath(themes / "Simple/Page1.vlf").c_str(), slotsPage(3)));
        ASSERT_TRUE(layout_fixture::WriteLayoutPage(winPath(themes / "Travel/Page1.vlf").c_str(), slotsPage(2)));
        std::ofstream(themes / "Theme.xml") << "<Themes><Theme><Path>Simple</Path><Name>Simple</Name></Theme>"
                                               "<Theme><Path>Travel</Path><Name>Travel</Name></Theme></Themes>";
        photos = program / "photos";
        fs::create_directories(photos);
        // Each prompt is answered with OK at once, so no test waits for a user, and its text is
        // kept for the checks.
        hl::setAnswerHook([this](const hl::PromptCall& call) {
            messages.push_back(call.text);
            return IDOK;
        });
        // These settings are global and outlive a test, so each one starts from the same values.
        SetProjectTemplateMode(0);
        folivra::SetPageOrientation(0);
        folivra::SetContentKind(folivra::kKindThemes);
        folivra::SetChosenPageItem("");
        SetProjectModified(0);
        folivra::SetWorkspaceMaker(nullptr);
        Module()->ShowWorkspace();
        // Asked for only after ShowWorkspace, and checked here because the tests use `book` and
        // its view without testing them again.
        book = folivra::BookScreen();
        ASSERT_NE(book, nullptr);
        ASSERT_NE(book->View(), nullptr);
        folivra::SelectModuleSkin();
    }
    void TearDown() override {
        // The handler under test may already have destroyed the dialog, so the handle is checked
        // first.
        if (dialog && IsWindow(dialog))
            DestroyWindow(dialog);
        folivra::DeleteDialogGrid();
        if (book)
            book->ResetPages();
        // The hook holds a pointer to this fixture and must be gone before the fixture is.
        hl::setAnswerHook({});
        folivra_testing::SetProgramFolder(nullptr);
        folivra::SetContentKind(folivra::kKindThemes);
        folivra::SetClipArtMode(0);
        SetTempProjectMode(0);
        FolivraHost::TearDown();
    }

    std::string themePage(const char* theme) const {
        return winPath(program / "Contents/Fv/Land/Theme" / theme / "Page1.vlf");
    }
    // The width grows by one with each photo, so the pictures differ even where the colours wrap
    // to one byte, as with the thirty photos of the largest book.
    std::vector<std::string> writePhotos(int count) {
        std::vector<std::string> out;
        for (int i = 0; i < count; ++i) {
            const fs::path p = photos / ("photo" + std::to_string(i) + ".bmp");
            writePicture(p, 60 + i, 50, RGB(20 * i, 200 - 20 * i, 90));
            out.push_back(winPath(p));
        }
        return out;
    }
    // A new book of the theme with the photos placed from its first page on.
    void buildBook(const char* theme, const std::vector<std::string>& list) {
        // Starting from no pages lets a test build a second book in the same fixture. A failed
        // ASSERT in this helper leaves only the helper; the test itself goes on.
        book->View()->ClosePage(0);
        book->ResetPages();
        book->SetTemplatePath(themePage(theme).c_str());
        ASSERT_EQ(book->BuildNewBook(), 1);
        book->ShowPage(0);
        ASSERT_EQ(book->CurrentPage(), 0);
        // The result must be the number of photos given, so a photo that finds no slot shows up
        // here; an empty list expects 0.
        ASSERT_EQ(book->AddDroppedPhotos(list), int(list.size()));
    }
    // The book's photos in slot order, page after page, as a saved project lists them.
    std::vector<std::string> bookPhotos() {
        // Saving and reading back checks what a project file would hold, not just what the view
        // shows. The file and its folder are deleted again, so the next call starts clean. EXPECT
        // is used because ASSERT cannot stand in a function that returns a value.
        const std::string saved = winPath(program / "check.prj");
        EXPECT_EQ(book->View()->SaveProject(saved.c_str(), 13, 0), 1);
        std::vector<std::string> out;
        EXPECT_TRUE(folivra::ReadProjectPhotos(saved.c_str(), &out));
        DeleteProjectAndFolder(saved.c_str());
        return out;
    }
    // Only the last dialog is remembered for TearDown, so a test that opens several must destroy
    // the earlier ones itself.
    HWND openDialog(const char* name) {
        dialog = TrlCreateScreen(folivra::LayoutPath(), main_, WS_CHILD, name, 0, 0, 0);
        return dialog;
    }
    std::string tempProject() const {
        char path[MAX_PATH];
        GetTempProjectPath(path);
        return path;
    }
};

// ---- theme dialog ----

TEST_F(BookDialogs, AnotherThemeCarriesThePhotosInTheirOrderPageAfterPage) {
    // Seven photos leave a last page partly filled in both themes, so a change of the order across
    // page ends would show.
    const std::vector<std::string> seven = writePhotos(7);
    buildBook("Simple", seven);
    ASSERT_EQ(book->PageCount(), 3) << "three slots a page: 3 + 3 + 1";
    // Clip art on the old book does not come along.
    const fs::path clip = photos / "clip.bmp";
    writePicture(clip, 10, 10, RGB(255, 0, 0));
    ASSERT_GE(book->View()->InsertFileLayer(-1, winPath(clip).c_str(), 0, 1, 0), 0);
    // Stores the clip art with the page, so the theme change meets it in the book and not just in
    // the view.
    ASSERT_EQ(book->SaveShownPage(), 1);

    ASSERT_NE(openDialog("folivra_selectthemes"), nullptr);
    // The handlers are called directly, in the order set up, then created, with the dialog's
    // handle as lParam.
    folivra::ThemeDialogSetup(0, reinterpret_cast<LPARAM>(dialog));
    folivra::ThemeDialogCreated(0, reinterpret_cast<LPARAM>(dialog));
    // The test sets the selection in the combo box and then calls the category handler itself,
    // which moves the grid to the pages of "Travel".
    ASSERT_TRUE(TrlComboSelectString(dialog, "Themes", "Travel") >= 0);
    folivra::ThemeDialogCategory(0, 0);
    folivra::TemplateGrid* grid = folivra::DialogGrid();
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->Count(), 1);
    grid->SetCurrentIndex(0);
    int steps = 0;
    // The callback returns true at every step, so the change runs on to the end while the steps
    // are counted.
    book->SetExportProgress([&](int) { return ++steps > 0; });
    folivra::ThemeDialogApply(0, 0);
    // The callback refers to the local `steps`, so it is taken out before the test ends.
    book->SetExportProgress({});

    EXPECT_EQ(std::string(book->TemplatePath()), themePage("Travel"));
    EXPECT_EQ(std::string(folivra::GetChosenPageItem()), themePage("Travel"));
    EXPECT_EQ(book->PageCount(), 4) << "two slots a page: 2 + 2 + 2 + 1, new pages from the template";
    EXPECT_EQ(bookPhotos(), seven);
    EXPECT_EQ(steps, 14) << "the waiting window moves half a step before and after each photo";
    // The template read straight from its file is the measure: any layer beyond its own count
    // would be clip art that came along.
    const int templateLayers = layerCount(OrloOpenFileAsImage(themePage("Travel").c_str(), 0, nullptr));
    for (int page = 0; page < book->PageCount(); ++page) {
        ASSERT_EQ(book->ShowPage(page), 1);
        EXPECT_EQ(layerCount(book->View()->Page()), templateLayers) << "page " << page << " holds no clip art";
    }
    // Both the project file and its companion folder must be gone, and the temporary mode must be
    // off again.
    EXPECT_FALSE(exists(tempProject())) << "the temporary project is gone";
    EXPECT_FALSE(exists(companion(tempProject())));
    EXPECT_EQ(TempProjectMode(), 0);
    EXPECT_TRUE(messages.empty());
}

TEST_F(BookDialogs, ABookThatCannotBeWrittenAsTheTemporaryProjectStaysAsItWas) {
    const std::vector<std::string> five = writePhotos(5);
    // Five photos at three a page make the two pages expected below.
    buildBook("Simple", five);
    // Taken before the attempt, so the comparison at the end covers both the photos and their
    // order.
    const std::vector<std::string> before = bookPhotos();
    // A folder where the temporary project would go: it cannot be written.
    ASSERT_TRUE(CreateDirectoryA(tempProject().c_str(), nullptr));
    // A file inside keeps the folder from being removed as an empty one, so the path stays
    // blocked.
    const std::string keep = tempProject() + "\\keep";
    HANDLE file = CreateFileA(keep.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);

    // The change must report failure and leave template, pages and photos alone, with the message
    // as the only sign.
    EXPECT_EQ(folivra::ChangeBookTheme(*book, themePage("Travel").c_str()), 0);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), "Failed to save file.");
    EXPECT_EQ(std::string(book->TemplatePath()), themePage("Simple"));
    EXPECT_EQ(book->PageCount(), 2);
    EXPECT_EQ(bookPhotos(), before);
    EXPECT_EQ(TempProjectMode(), 0);
    // RemoveDirectoryA takes only an empty folder, so the file goes first.
    DeleteFileA(keep.c_str());
    RemoveDirectoryA(tempProject().c_str());
}

TEST_F(BookDialogs, ALeftoverTemporaryProjectGoesWhenTheModuleStarts) {
    const std::string temp = tempProject();
    buildBook("Simple", writePhotos(2));
    // Writes a real project at the temporary path, so both the file and its folder are there to be
    // cleared.
    ASSERT_EQ(book->View()->SaveProject(temp.c_str(), 13, 0), 1);
    ASSERT_TRUE(exists(tempProject()));
    // The clearing is expected from this call alone; no dialog is opened.
    Module()->FinishLoad();
    EXPECT_FALSE(exists(tempProject()));
    EXPECT_FALSE(exists(companion(tempProject())));
}

TEST_F(BookDialogs, CancelKeepsThePositionButSavesThumbnailsTheAlbumGained) {
    ASSERT_NE(openDialog("folivra_selectthemes"), nullptr);
    folivra::ThemeDialogSetup(0, reinterpret_cast<LPARAM>(dialog));
    folivra::TemplateGrid* grid = folivra::DialogGrid();
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->Count(), 1);
    const std::string album = grid->AlbumPath();
    // Without a changed album the test would prove nothing, as Cancel would have nothing to save.
    ASSERT_TRUE(grid->AlbumChanged()) << "the visible page made its thumbnail";
    // The key is made of orientation, family and theme name; the value is read before the grid is
    // touched.
    const int position = folivra::ReadAlbumPos("Land_Theme_Simple.fls");
    // Scrolling and clicking come before Cancel, which must not write the position they lead to.
    folivra::DialogGridScroll(0, 0);
    grid->Click(0, false, false);
    folivra::ThemeDialogCancel(0, 0);
    EXPECT_EQ(folivra::ReadAlbumPos("Land_Theme_Simple.fls"), position);
    // A second album object reads the file, so the check sees what was saved and not what the grid
    // holds in memory.
    folivra::ContentAlbum saved;
    ASSERT_TRUE(saved.Open(album.c_str()));
    EXPECT_EQ(saved.Count(), 1) << "the thumbnail of the one theme page";
}

TEST_F(BookDialogs, TheWarningKeepsItsTwoLines) {
    ASSERT_NE(openDialog("folivra_selectthemes"), nullptr);
    folivra::ThemeDialogSetup(0, reinterpret_cast<LPARAM>(dialog));
    folivra::ThemeDialogCreated(0, reinterpret_cast<LPARAM>(dialog));
    folivra::StaticLabelWnd* warning = folivra::ThemeWarningLabel();
    ASSERT_NE(warning, nullptr);
    EXPECT_STREQ(warning->Text(),
                 "Your photos will be applied to the new theme you\nchoose. Text and clip art will not be applied.");
    ASSERT_NE(folivra::DialogTitleLabel(), nullptr);
    EXPECT_STREQ(folivra::DialogTitleLabel()->Text(), "Select a theme");
    // Drawn as two lines, not as one line with the break shown in it.
    RECT r{};
    // Gives the label's place in the dialog, needed to cut the same area out of the skin bitmap.
    ASSERT_TRUE(TrlGetControlRect(dialog, "Warning_TextWnd", &r));
    const int h = r.bottom - r.top;
    HGLOBAL background = warning->Background();
    ASSERT_TRUE(background);
    char path[MAX_PATH];
    folivra::SkinBitmapPath("folivra_selectthemes", path);
    HGLOBAL bitmap = TrlLoadDibFile(path, 0);
    ASSERT_TRUE(bitmap) << path;
    int bw = 0, bh = 0;
    OrloDibGetSize(bitmap, &bw, &bh);
    // The crop counts its y from the bottom edge: in a bitmap 400 high, a label whose lower edge
    // is at 350 starts at 50. The result is the background without text.
    HGLOBAL under = OrloDibCrop(bitmap, r.left, bh - r.bottom, r.right - r.left, h);
    GlobalFree(bitmap);
    ASSERT_TRUE(under);
    // Rows of the packed 24-bit pictures (bottom-up, after the 40-byte header).
    ASSERT_EQ(GlobalSize(background), GlobalSize(under));
    // Rows are padded to a multiple of 4 bytes: 101 pixels take 303 bytes, so the stride is 304.
    const int stride = ((r.right - r.left) * 3 + 3) & ~3;
    const auto* drawn = static_cast<const uint8_t*>(GlobalLock(background));
    const auto* plain = static_cast<const uint8_t*>(GlobalLock(under));
    // Counts the bytes in the given rows that differ from the plain background; such bytes can
    // only come from the text.
    auto inkRows = [&](int from, int to) {
        int ink = 0;
        for (int y = from; y < to; ++y)
            for (int i = 0; i < stride; ++i)
                ink += drawn[40 + size_t(y) * stride + i] != plain[40 + size_t(y) * stride + i];
        return ink;
    };
    // Bands of inked rows with blank rows between them: one per line of text.
    int bands = 0;
    // A band starts where an inked row follows a blank one, so rows of 0 1 1 0 1 1 0 give 2. The
    // rows run from the bottom up, which makes no difference to the count.
    bool inBand = false;
    for (int y = 0; y < h; ++y) {
        const bool inked = inkRows(y, y + 1) > 0;
        bands += inked && !inBand;
        inBand = inked;
    }
    EXPECT_EQ(bands, 2);
    GlobalUnlock(background);
    GlobalUnlock(under);
    GlobalFree(under);
}

// ---- the themes web page ----

struct ShellCalls {
    // The hook is a plain function and cannot reach the fixture, so the opened names go into a
    // static list that each test clears.
    static std::vector<std::string>& files() {
        static std::vector<std::string> f;
        return f;
    }
    static HINSTANCE CALLBACK record(LPCSTR, LPCSTR file, LPCSTR, LPCSTR, INT) {
        files().push_back(file);
        // ShellExecute reports success with a value above 32, so the caller takes the call as
        // done.
        return reinterpret_cast<HINSTANCE>(42);
    }
};

// Works on the module's settings file, whose earlier state is remembered in SetUp and put back in
// TearDown.
struct ThemesPage : BookDialogs {
    std::string set;
    std::string kept;
    bool hadSet = false;
    void SetUp() override {
        BookDialogs::SetUp();
        char path[MAX_PATH];
        GetModuleSetPath(path);
        set = path;
        // Tells a file that was there, whose value is restored, from one that the test made, which
        // is deleted.
        hadSet = exists(set);
        char value[MAX_PATH] = "";
        GetPrivateProfileStringA("USER", "ThemesURL", "", value, sizeof value, set.c_str());
        kept = value;
        ShellCalls::files().clear();
    }
    void TearDown() override {
        // Taken out first, so the next test reaches the real opener unless it sets a hook of its
        // own.
        LhSetShellExecuteHook(nullptr);
        if (hadSet)
            setUrl(kept.c_str());
        else
            DeleteFileA(set.c_str());
        BookDialogs::TearDown();
    }
    void setUrl(const char* url) { WritePrivateProfileStringA("USER", "ThemesURL", url, set.c_str()); }
};

TEST_F(ThemesPage, OnlyWebAddressesAreOpened) {
    LhSetShellExecuteHook(&ShellCalls::record);
    const struct {
        const char* url;
        bool opened;
    } cases[] = {
        {"https://example.invalid/themes", true},
        {"HTTP://example.invalid", true},
        {"", false},
        {"file:///etc/passwd", false},
        {"/usr/bin/xterm", false},
        {"https://", false},
        {"http:///etc/passwd", false},
        {"https://example.invalid/a b", false},
        {"javascript:alert(1)", false},
    };
    for (const auto& c : cases) {
        ShellCalls::files().clear();
        setUrl(c.url);
        // The handler returns 1 whether or not it opens anything, so only the recorded calls tell
        // the cases apart.
        ASSERT_EQ(folivra::ThemeDialogDownload(0, 0), 1);
        if (c.opened)
            EXPECT_EQ(ShellCalls::files(), std::vector<std::string>{c.url}) << c.url;
        else
            EXPECT_TRUE(ShellCalls::files().empty()) << c.url;
    }
}

TEST_F(ThemesPage, TheAddressReachesTheOpenerAsOneArgument) {
    // A stand-in opener first on the PATH writes what it was given.
    const fs::path bin = program / "bin";
    fs::create_directories(bin);
    const fs::path out = program / "opened.txt";
    {
        std::ofstream script(bin / "xdg-open");
        // Writes the number of arguments and then each one on its own line. The text goes to a
        // ".part" file that is renamed at the end, so the waiting loop never finds a half-written
        // file.
        script << "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; } > \"" << out.string()
               << ".part\" && mv \"" << out.string() << ".part\" \"" << out.string() << "\"\n";
    }
    // The search along PATH finds only a file that may be executed.
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    // Copied into a string, because setenv may make the pointer from getenv invalid.
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (bin.string() + ":" + path).c_str(), 1);
    setUrl("https://example.invalid/themes");
    folivra::ThemeDialogDownload(0, 0);
    // The opener may still be running when the handler returns, so the test looks every 50 ms, up
    // to 600 times, which is 30 seconds at most.
    for (int i = 0; i < 600 && !onDisk(out); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Restored before the ASSERT, so a failure does not leave the changed PATH to later tests.
    setenv("PATH", path.c_str(), 1);
    ASSERT_TRUE(onDisk(out));
    std::ifstream in(out);
    std::string count, argument;
    std::getline(in, count);
    std::getline(in, argument);
    // An address split or passed on with extra words would give a count above 1.
    EXPECT_EQ(count, "1");
    EXPECT_EQ(argument, "https://example.invalid/themes");
}

// ---- clip-art dialog ----

struct ClipArtDialog : BookDialogs {
    // The folder that the paths in the album records start from.
    fs::path common;
    // The path of each record in album order, so entry i of the grid is relative[i].
    std::vector<std::string> relative;

    void SetUp() override {
        BookDialogs::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        common = program / "Contents/Common";
        fs::create_directories(common / "ClipArts/Nature");
        std::ofstream(common / "ClipArts/ClipArts.xml")
            << "<ClipArts><Theme><Path>Nature</Path><Name>Nature Things</Name></Theme></ClipArts>";
        // Six records with the same small thumbnail; the tests tell the entries apart by their
        // paths alone.
        folivra::ContentAlbum album;
        for (int i = 0; i < 6; ++i) {
            const std::string rel = "ClipArts\\Nature\\c" + std::to_string(i) + ".bmp";
            writePicture(common / "ClipArts/Nature" / ("c" + std::to_string(i) + ".bmp"), 40, 30, RGB(40 * i, 0, 0));
            HGLOBAL dib = OrloDibNew(8, 8, 24, 0, RGB(1, 2, 3));
            album.AddItem(folivra::ContentAlbum::MakeItem(dib, rel.c_str(), "", 1, 1, 1));
            // MakeItem does not take the thumbnail over, so it is freed here.
            GlobalFree(dib);
            relative.push_back(rel);
        }
        ASSERT_EQ(album.Save(winPath(common / "ClipArts/Nature.fls").c_str()), 1);
        // A book without photos gives the clip art a page to go on.
        buildBook("Simple", {});
    }
    void open() {
        ASSERT_NE(openDialog("folivra_selectclipart"), nullptr);
        // Switched on before the setup handler runs; the tests expect Add to switch it off again.
        folivra::SetClipArtMode(1);
        folivra::ClipArtDialogSetup(0, reinterpret_cast<LPARAM>(dialog));
        folivra::ClipArtDialogCreated(0, reinterpret_cast<LPARAM>(dialog));
        ASSERT_NE(folivra::DialogGrid(), nullptr);
    }
    std::string fileOf(int entry) const { return winPath(common / relative[size_t(entry)]); }
    // The source files of the page's layers from the front.
    std::vector<std::string> layerSources() {
        // The layer list counts from 1 and the page from 0, hence i + 1. A layer without a node
        // gives "", so the positions still match the page.
        std::vector<std::string> out;
        ProjectEditWnd* view = book->View();
        for (int i = 0; i < layerCount(view->Page()); ++i) {
            const LayerInfoNode* node = view->Layers()->GetAt(i + 1);
            out.push_back(node ? node->sourcePath : "");
        }
        return out;
    }
};

TEST_F(ClipArtDialog, SelectedEntriesAreAddedInEntryOrderAndUndoneTogether) {
    open();
    folivra::TemplateGrid* grid = folivra::DialogGrid();
    ASSERT_EQ(grid->Count(), 6);
    // The template's own layers are already on the page, so the checks count from here.
    const int before = layerCount(book->View()->Page());
    // Clicked 4, then 1, then 3 with Ctrl.
    grid->Click(4, false, false);
    // The second argument stands for Ctrl, which adds to the selection instead of starting a new
    // one.
    grid->Click(1, true, false);
    grid->Click(3, true, false);
    folivra::ClipArtDialogAdd(0, 0);
    EXPECT_EQ(folivra::GetClipArtMode(), 0);
    // An ASSERT, because the three lookups below need these layers to be there.
    ASSERT_EQ(layerCount(book->View()->Page()), before + 3);
    const std::vector<std::string> sources = layerSources();
    // Each new one goes in front of the ones before it: entry order 1, 3, 4.
    EXPECT_EQ(sources[0], fileOf(4));
    EXPECT_EQ(sources[1], fileOf(3));
    EXPECT_EQ(sources[2], fileOf(1));
    EXPECT_TRUE(messages.empty());
    // One call must take all three layers back; a separate undo step for each would leave two
    // behind.
    EXPECT_EQ(book->View()->Undo(), 1);
    EXPECT_EQ(layerCount(book->View()->Page()), before) << "one undo takes back the whole Add";
}

TEST_F(ClipArtDialog, AddWithNothingSelectedLeavesThePage) {
    open();
    folivra::TemplateGrid* grid = folivra::DialogGrid();
    // The dialog may open with an entry already selected, so whatever is selected is switched off
    // first.
    for (int i = 0; i < grid->Count(); ++i)
        if (grid->IsSelected(i))
            grid->Toggle(i);
    const int before = layerCount(book->View()->Page());
    folivra::ClipArtDialogAdd(0, 0);
    EXPECT_EQ(layerCount(book->View()->Page()), before);
    EXPECT_EQ(folivra::GetClipArtMode(), 0) << "the dialog ended";
}

TEST_F(ClipArtDialog, ThePageLimitStopsTheAddAfterOneOfThree) {
    const std::string filler = fileOf(0);
    // Fills the page to 99 layers, one below the limit of 100. The ASSERT inside also ends the
    // loop if an insert fails, as the count would then never rise.
    while (layerCount(book->View()->Page()) < 99)
        ASSERT_GE(book->View()->InsertFileLayer(-1, filler.c_str(), 0, 0, 0), 0);
    open();
    folivra::TemplateGrid* grid = folivra::DialogGrid();
    grid->Click(1, false, false);
    grid->Click(2, true, false);
    grid->Click(3, true, false);
    folivra::ClipArtDialogAdd(0, 0);
    // Three entries are chosen and one fits: 99 + 1 = 100.
    EXPECT_EQ(layerCount(book->View()->Page()), 100);
    // Entry 1 is the first in entry order, so it is the one that got the last place.
    EXPECT_EQ(layerSources()[0], fileOf(1));
    // Exactly one message, although two entries were left out.
    EXPECT_EQ(messages, std::vector<std::string>{"Maximum layers reached!"});
}

TEST_F(ClipArtDialog, ACategoryTheCatalogDoesNotNameIsTheAlbumsName) {
    open();
    folivra::TemplateGrid* grid = folivra::DialogGrid();
    // The catalog shows "Nature Things" but gives "Nature" as its path, and the album is named
    // after the path.
    EXPECT_EQ(fileName(grid->AlbumPath()), "Nature.fls");
    // "Signs" is not in the catalog, so the text itself becomes the album's name; no such file
    // exists, and the grid is empty.
    TrlSetComboText(dialog, "Themes", "Signs");
    folivra::ClipArtDialogCategory(0, 0);
    EXPECT_EQ(fileName(grid->AlbumPath()), "Signs.fls");
    EXPECT_EQ(grid->Count(), 0);
}

TEST_F(ClipArtDialog, RecordsNamingFilesOutsideTheClipArtFolderAreNotListed) {
    // A file that exists where the record points, outside "Contents\Common".
    writePicture(program / "x.bmp", 8, 8, RGB(0, 0, 0));
    folivra::ContentAlbum album;
    // The six good records stay in the album, and the seventh is added behind them.
    ASSERT_TRUE(album.Open(winPath(common / "ClipArts/Nature.fls").c_str()));
    HGLOBAL dib = OrloDibNew(8, 8, 24, 0, RGB(1, 2, 3));
    // From "Contents\Common", two steps up lead to the program folder, where x.bmp lies. As the
    // file exists, it can only be its path that keeps it off the list.
    album.AddItem(folivra::ContentAlbum::MakeItem(dib, "..\\..\\x.bmp", "", 1, 1, 1));
    GlobalFree(dib);
    ASSERT_EQ(album.Save(winPath(common / "ClipArts/Nature.fls").c_str()), 1);
    open();
    folivra::TemplateGrid* grid = folivra::DialogGrid();
    // Seven records are in the file and six are listed.
    EXPECT_EQ(grid->Count(), 6);
    for (int i = 0; i < grid->Count(); ++i)
        EXPECT_EQ(std::strstr(grid->Entry(i)->path, ".."), nullptr);
}

// The clip art the program ships, read through the dialog's grid, and two
// of its metafiles added: the second 40 page pixels further right and down.
TEST_F(BookDialogs, TheShippedClipArtIsListedAndCascadedWhenAdded) {
    const fs::path shipped = fs::path(LH_DIST_DIR) / "Contents/Common/ClipArts";
    // The albums come from the build, so a tree without them skips the test instead of failing it.
    if (!onDisk(shipped / "Nature.fls"))
        GTEST_SKIP() << "the clip-art albums are not built";
    // A copy of its own, so that nothing the grid writes reaches the build's.
    fs::create_directories(program / "Contents/Common");
    fs::copy(shipped, program / "Contents/Common/ClipArts", fs::copy_options::recursive);
    layout_fixture::LayoutPage big;
    big.width = 900;
    big.height = 700;
    big.slots.push_back({RECT{600, 400, 880, 680}, false});
    fs::create_directories(program / "Contents/Fv/Land/Theme/Big");
    ASSERT_TRUE(layout_fixture::WriteLayoutPage(themePage("Big").c_str(), big));
    buildBook("Big", {});
    book->View()->FitToView();

    ASSERT_NE(openDialog("folivra_selectclipart"), nullptr);
    folivra::SetClipArtMode(1);
    folivra::ClipArtDialogSetup(0, reinterpret_cast<LPARAM>(dialog));
    folivra::TemplateGrid* grid = folivra::DialogGrid();
    ASSERT_NE(grid, nullptr);
    const int categories = TrlComboGetCount(dialog, "Themes");
    EXPECT_EQ(categories, 3);
    // Collected over all the categories, as no single one has to hold both kinds.
    bool metafileKinds[2] = {false, false};
    for (int c = 0; c < categories; ++c) {
        char name[MAX_PATH] = "";
        TrlComboGetItemText(dialog, "Themes", c, name, sizeof name);
        // Set as text and followed by the handler, the same way a category is chosen in the tests
        // above.
        TrlSetComboText(dialog, "Themes", name);
        folivra::ClipArtDialogCategory(0, 0);
        EXPECT_GT(grid->Count(), 0) << name;
        for (int i = 0; i < grid->Count(); ++i) {
            const std::string path = grid->Entry(i)->path;
            metafileKinds[0] |= path.ends_with(".emf");
            metafileKinds[1] |= path.ends_with(".wmf");
        }
    }
    EXPECT_TRUE(metafileKinds[0] && metafileKinds[1]) << "emf and wmf clip art";

    // The grid still shows the last category of the loop, and the first two entries of that one
    // are added.
    ASSERT_GE(grid->Count(), 2);
    grid->Click(0, false, false);
    grid->Click(1, true, false);
    const int before = layerCount(book->View()->Page());
    folivra::ClipArtDialogAdd(0, 0);
    HGLOBAL page = book->View()->Page();
    ASSERT_EQ(layerCount(page), before + 2);
    auto* image = static_cast<LayeredImage*>(GlobalLock(page));
    // A layer's y counts from the bottom of the page. On a page 700 high, a layer at y 500 that is
    // 100 high has its top at 100. Comparing tops lets the two pictures differ in height.
    auto top = [&](const tagLAYER& l) {
        int w = 0, h = 0;
        OrloDibGetSize(OrloHandleFromField(l.image), &w, &h);
        return image->height - l.y - h;
    };
    // The later one goes in front, so index 0 is the second clip art and index 1 the first.
    const tagLAYER& second = image->layers[0];
    const tagLAYER& first = image->layers[1];
    EXPECT_EQ(second.x - first.x, 40);
    EXPECT_EQ(top(second) - top(first), 40);
    GlobalUnlock(page);
}

TEST(ClipArtPaths, OnlyPathsInsideTheClipArtFolderPass) {
    // Both kinds of slash separate the parts, and ".." is refused only as a whole part, so "..x"
    // passes as a plain folder name. A path that starts at a root, or has a colon anywhere, is
    // refused, and so is the empty one.
    const struct {
        const char* path;
        int inside;
    } cases[] = {
        {"ClipArts\\Nature\\leaf.emf", 1},
        {"ClipArts/Party/cake.wmf", 1},
        {"ClipArts\\..x\\a.emf", 1},
        {"", 0},
        {"..\\..\\x.emf", 0},
        {"ClipArts\\..\\..\\x.emf", 0},
        {"ClipArts/../../x.emf", 0},
        {"ClipArts\\..", 0},
        {"\\Windows\\x.emf", 0},
        {"/etc/passwd", 0},
        {"C:\\x.emf", 0},
        {"ClipArts\\a:b.emf", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(folivra::ClipArtPathInside(c.path), c.inside) << c.path;
    // Filled beforehand, so the check shows that a refused path clears the buffer.
    char out[MAX_PATH] = "x";
    EXPECT_EQ(folivra::ClipArtFilePath("..\\x.emf", out), 0);
    EXPECT_STREQ(out, "");
}

// ---- template dialog ----

TEST_F(BookDialogs, TheTemplateDialogListsTheFamilyOfTheContentKind) {
    // The three themes, layouts and backgrounds albums carry the orientation in their names, while
    // edges and frames do not. A null title marks the kind that has no family to list.
    const struct {
        unsigned kind;
        const char* title;
        const char* album;
    } cases[] = {
        {folivra::kKindThemes, "Themes", "Land.fls"},
        {folivra::kKindLayouts, "Layout", "Layout_Land.fls"},
        {folivra::kKindBackgrounds, "Background Themes", "bk_Land.fls"},
        {folivra::kKindEdges, "Edges", "Edges.fls"},
        {folivra::kKindFrames, "Frames", "Frames.fls"},
        {folivra::kKindCustomBook, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        // Set before the dialog is set up, since the setup handler chooses title and album by it.
        folivra::SetContentKind(c.kind);
        HWND window = openDialog("folivra_selecttemplate");
        ASSERT_NE(window, nullptr);
        folivra::TemplateDialogSetup(0, reinterpret_cast<LPARAM>(window));
        folivra::TemplateGrid* grid = folivra::DialogGrid();
        ASSERT_NE(grid, nullptr);
        if (c.title) {
            EXPECT_EQ(grid->CellCount(), 6);
            ASSERT_NE(folivra::DialogTitleLabel(), nullptr);
            EXPECT_STREQ(folivra::DialogTitleLabel()->Text(), c.title);
            EXPECT_EQ(fileName(grid->AlbumPath()), c.album);
        } else {
            EXPECT_EQ(folivra::DialogTitleLabel(), nullptr) << "a custom book has no family to show";
            EXPECT_EQ(grid->Count(), 0);
        }
        // The destroy handler runs before the window goes, so the next round starts without the
        // grid and the title of this one.
        folivra::TemplateDialogDestroyed(0, 0);
        DestroyWindow(window);
        // The window is already gone, so TearDown has nothing left to destroy.
        dialog = nullptr;
    }
}

TEST_F(BookDialogs, ApplyOfAThemeInTheTemplateDialogStartsTheBookAgain) {
    buildBook("Simple", writePhotos(2));
    // A modified flag and a project path are set beforehand, so that the checks can see both of
    // them cleared.
    SetProjectModified(1);
    folivra::SetProjectPath(winPath(program / "Old.prj").c_str());
    // The template dialog lists the themes' pages under "Contents\Fv\Land".
    const fs::path land = program / "Contents/Fv/Land";
    // Lies directly in the "Land" folder. The pages of "Simple" and "Travel" are one level further
    // down and are not listed, so the count is 1.
    ASSERT_TRUE(layout_fixture::WriteLayoutPage(winPath(land / "Page9.vlf").c_str(), slotsPage(1)));
    folivra::SetContentKind(folivra::kKindThemes);
    ASSERT_NE(openDialog("folivra_selecttemplate"), nullptr);
    folivra::TemplateDialogSetup(0, reinterpret_cast<LPARAM>(dialog));
    folivra::TemplateGrid* grid = folivra::DialogGrid();
    ASSERT_EQ(grid->Count(), 1);
    grid->SetCurrentIndex(0);
    folivra::TemplateDialogApply(0, 0);
    EXPECT_EQ(std::string(book->TemplatePath()), winPath(land / "Page9.vlf"));
    EXPECT_EQ(GetProjectModified(), 0);
    EXPECT_STREQ(folivra::ProjectPath(), "");
    // The two photos of the old book are not carried over, unlike with the theme dialog.
    EXPECT_TRUE(bookPhotos().empty()) << "a new book from the theme";
}

// The time a theme change of a 12-page book of 30 photos takes, for the record.
TEST_F(BookDialogs, ThemeChangeOfALargerBook) {
    const std::vector<std::string> thirty = writePhotos(30);
    buildBook("Simple", thirty);
    // Thirty photos at three a page fill 10 pages, so two empty ones are added to reach 12.
    for (int i = book->PageCount(); i < 12; ++i)
        ASSERT_EQ(book->AddPage(), 1);
    // The steady clock does not jump when the system time is changed.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(folivra::ChangeBookTheme(*book, themePage("Travel").c_str()), 1);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    // The time is only recorded, with no limit to fail on; what the test checks is that all thirty
    // photos keep their order.
    RecordProperty("theme_change_ms", int(ms));
    std::printf("theme change of 12 pages, 30 photos: %lld ms\n", static_cast<long long>(ms));
    EXPECT_EQ(bookPhotos(), thirty);
}

}  // namespace
