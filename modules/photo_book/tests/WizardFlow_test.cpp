// The new-book wizard's pages driven through their skin handlers in the test
// host: the choices page A keeps and restores, grids rebuilt from the other
// orientation's folders in the same page window, a category the catalog does
// not list, and "Done" building the book from the restored entry.
#include "FolivraHost.h"
#include "LayoutFixture.h"
#include "ProjectFixture.h"

#include "Catalogs.h"
#include "ContentAlbum.h"
#include "ContentState.h"
#include "PhotoBookWizard.h"
#include "TemplateGrid.h"
#include "project_engine/ProjectEditWnd.h"
#include "project_engine/ProjectModuleState.h"
#include "project_engine/ProjectScreen.h"
#include "trellui/Trellui.h"
#include "DialogRoutines.h"
#include "LabelWnd.h"
#include "orlo/OrloDLL.h"
#include "dib/PackedDib.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <vector>
#include <string>

namespace {

namespace fs = std::filesystem;
using project_fixture::freshFolder;
using project_fixture::winPath;

// Calls the wizard's handlers directly, as clicks on the skin would, and checks which windows,
// grids and book settings result. The fixture writes a small program folder with the same two
// themes under both orientations, loads the skin and creates the wizard's frame. A test sets up
// the frame, changes radio buttons or combo text, then calls Next, Back, Close or Done; pages are
// looked up by screen name after the handler that creates them. Orientation, template mode,
// content kind and the chosen item are shared module state, so they are reset around each test.
struct WizardFlow : folivra_test::FolivraHost {
    fs::path program;
    HWND frame = nullptr;

    void SetUp() override {
        FolivraHost::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        Attach();
        program = freshFolder("wizard_program");
        // Passed with a trailing backslash, and set before the skin is loaded and any grid looks
        // for its folders.
        folivra_testing::SetProgramFolder((winPath(program) + "\\").c_str());
        const layout_fixture::LayoutPage page = layout_fixture::TwoSlotLayout(300, 200);
        // Both orientations get identical files, so a grid gives away which folder it was built
        // from only by its paths, and those are what the tests compare.
        for (const char* orientation : {"Land", "Port"}) {
            const fs::path themes = program / "Contents/Fv" / orientation / "Theme";
            for (const char* theme : {"spring", "orphan"}) {
                fs::create_directories(themes / theme);
                // Two pages per theme are the count of 2 that the grids report later.
                for (const char* name : {"Page1.vlf", "Page2.vlf"})
                    ASSERT_TRUE(layout_fixture::WriteLayoutPage(winPath(themes / theme / name).c_str(), page));
            }
            // "spring" is listed under a display name that differs from its folder, while "orphan"
            // exists on disk but is left out of the catalog.
            std::ofstream(themes / "Theme.xml")
                << "<Themes><Theme><Path>spring</Path><Name>Spring Days</Name></Theme></Themes>";
        }
        SetProjectTemplateMode(0);
        folivra::SetPageOrientation(0);
        folivra::SetChosenPageItem("");
        folivra::SelectModuleSkin();
        ASSERT_EQ(TrlLoadSkin(folivra::FolivraEventRows(), folivra::kEventRows, folivra::LayoutPath(),
                              folivra::ImagePath(), ""),
                  1);
        frame = TrlCreateScreen(folivra::LayoutPath(), main_, WS_CHILD, "folivra_wizarddlg", 0, 0, 0);
        ASSERT_NE(frame, nullptr);
    }
    void TearDown() override {
        // The frame comes last, after the pages. A test creates only some of them, so a name that
        // is not found is skipped.
        for (const char* name : {"folivra_wizardb", "folivra_wizardc", "folivra_wizarda", "folivra_wizarddlg"})
            if (HWND w = TrlFindScreen(name))
                DestroyWindow(w);
        folivra_testing::SetProgramFolder(nullptr);
        folivra::SetContentKind(folivra::kKindThemes);
        folivra::SetPageOrientation(0);
        SetProjectTemplateMode(0);
        FolivraHost::TearDown();
    }
    // The handler receives the frame in both parameters. This is not part of SetUp because the
    // label test works without it and the book tests show the workspace first.
    void setUpFrame() { folivra::WizardFrameSetup(reinterpret_cast<WPARAM>(frame), reinterpret_cast<LPARAM>(frame)); }
    HWND page(const char* name) { return TrlFindScreen(name); }
};

// Gives the file name of the grid's album. Without a backslash rfind returns npos, and npos + 1
// wraps to 0, so the whole string is kept; a null grid gives an empty string.
std::string albumName(const folivra::TemplateGrid* grid) {
    const std::string path = grid ? grid->AlbumPath() : "";
    return path.substr(path.rfind('\\') + 1);
}

TEST_F(WizardFlow, BackAnotherOrientationAndNextRebuildTheGridsInTheSamePage) {
    setUpFrame();
    HWND a = page("folivra_wizarda");
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(TrlIsRadioChecked(a, "Style_Themes"));
    EXPECT_TRUE(TrlIsRadioChecked(a, "Orientation_Land"));

    folivra::WizardNext(0, 0);
    HWND b = page("folivra_wizardb");
    ASSERT_NE(b, nullptr);
    // Page A is hidden, not destroyed, so the handle stays good for changing its radio buttons
    // after Back.
    EXPECT_FALSE(IsWindowVisible(a));
    ASSERT_NE(folivra::WizardThemeGrid(), nullptr);
    EXPECT_EQ(albumName(folivra::WizardThemeGrid()), "Land_Theme_spring.fls");
    EXPECT_EQ(folivra::WizardThemeGrid()->Count(), 2);
    EXPECT_NE(std::string(folivra::WizardThemeGrid()->CurrentPath()).find("\\Land\\Theme\\spring\\"),
              std::string::npos);

    folivra::WizardBack(0, 0);
    EXPECT_FALSE(IsWindowVisible(b));
    // Changing the button alone rebuilds nothing; the new orientation is picked up by the
    // following Next.
    TrlCheckRadio(a, "Orientation_Port");
    folivra::WizardNext(0, 0);
    EXPECT_EQ(page("folivra_wizardb"), b) << "the page window is reused";
    EXPECT_EQ(albumName(folivra::WizardThemeGrid()), "Port_Theme_spring.fls");
    EXPECT_NE(std::string(folivra::WizardThemeGrid()->CurrentPath()).find("\\Port\\Theme\\spring\\"),
              std::string::npos);
    EXPECT_EQ(folivra::GetPageOrientation(), 1);

    // Page A still has Port chosen from the previous round, which is why the custom book's
    // background album is "Port_Bk.fls".
    folivra::WizardBack(0, 0);
    TrlCheckRadio(a, "Style_Custom");
    folivra::WizardNext(0, 0);
    EXPECT_NE(page("folivra_wizardc"), nullptr);
    EXPECT_EQ(GetProjectTemplateMode(), 1);
    EXPECT_EQ(folivra::GetContentKind(), unsigned(folivra::kKindCustomBook));
    ASSERT_NE(folivra::WizardBackgroundGrid(), nullptr);
    EXPECT_EQ(albumName(folivra::WizardBackgroundGrid()), "Port_Bk.fls");

    // "Close" puts back what page A was set up with.
    folivra::WizardClose(0, 0);
    // Both had changed by now, template mode to 1 and orientation to 1, so the zeros show that
    // Close undoes the choices.
    EXPECT_EQ(GetProjectTemplateMode(), 0);
    EXPECT_EQ(folivra::GetPageOrientation(), 0);
}

TEST_F(WizardFlow, ACategoryTheCatalogDoesNotListIsItsOwnFolder) {
    setUpFrame();
    folivra::WizardNext(0, 0);
    HWND b = page("folivra_wizardb");
    ASSERT_NE(b, nullptr);
    char text[MAX_PATH] = "";
    // The combo shows the catalog's name, "Spring Days", although the folder and album are called
    // "spring".
    TrlGetComboText(b, "Themes", text, sizeof text);
    EXPECT_STREQ(text, "Spring Days");
    TrlSetComboText(b, "Themes", "orphan");
    // The handler is called by hand after the text is set. "orphan" has no catalog entry to
    // translate it, so the text itself serves as the folder name.
    folivra::WizardThemesChanged(0, 0);
    EXPECT_EQ(albumName(folivra::WizardThemeGrid()), "Land_Theme_orphan.fls");
    EXPECT_EQ(folivra::WizardThemeGrid()->Count(), 2);
    EXPECT_EQ(folivra::ReadDefaultSetting("Theme"), "orphan");
}

TEST_F(WizardFlow, DoneWithNothingChosenBuildsFromTheRestoredEntry) {
    // The workspace is shown before the book is asked for, and the test is skipped if that leaves
    // no book or no view.
    Module()->ShowWorkspace();
    ProjectScreen* book = folivra::BookScreen();
    if (!book || !book->View())
        GTEST_SKIP() << "the test host has no book";
    setUpFrame();
    folivra::WizardNext(0, 0);
    folivra::TemplateGrid* grid = folivra::WizardThemeGrid();
    ASSERT_NE(grid, nullptr);
    // Copied into a string before Done runs, so the comparison does not depend on the grid still
    // holding it.
    const std::string restored = grid->CurrentPath();
    ASSERT_FALSE(restored.empty());
    folivra::WizardDoneB(0, 0);
    // Position 0 is the album's first entry: nothing was clicked, so Done has to use and store the
    // entry the grid started on.
    EXPECT_EQ(folivra::ReadAlbumPos("Land_Theme_spring.fls"), 0);
    EXPECT_EQ(std::string(folivra::GetChosenPageItem()), restored);
    EXPECT_EQ(std::string(book->TemplatePath()), restored);
    EXPECT_GE(book->PageCount(), 1);
}

TEST_F(WizardFlow, ACustomBookStartsWithTheBackgroundChosenOnPageC) {
    Module()->ShowWorkspace();
    ProjectScreen* book = folivra::BookScreen();
    if (!book || !book->View())
        GTEST_SKIP() << "the test host has no book";
    // One layout standing for the spring theme's first page, one background
    // smaller than the page.
    const fs::path land = program / "Contents/Fv/Land";
    fs::create_directories(land / "Layout/2");
    fs::create_directories(land / "Bk");
    std::ofstream(land / "Layout/Layout.xml") << "<Layouts><Theme><Path>2</Path><Name>2 Photos</Name></Theme></Layouts>";
    // The assertion inside leaves only the lambda, so a failed write is reported but the test
    // continues.
    auto writeJpeg = [](const fs::path& file, int w, int h, COLORREF colour) {
        HGLOBAL dib = OrloDibNew(w, h, 24, 0, colour);
        ASSERT_TRUE(OrloSaveFile(dib, winPath(file).c_str(), 0, nullptr)) << file;
        GlobalFree(dib);
    };
    // The name joins the theme and the page, which ties this layout to the first page of "spring".
    writeJpeg(land / "Layout/2/spring-Page1.jpg", 60, 40, RGB(128, 128, 128));
    // 75 by 50 is a quarter of the 300 by 200 layout in each direction, so an unscaled picture
    // could not cover the page to all its corners.
    writeJpeg(land / "Bk/Sky.jpg", 75, 50, RGB(40, 120, 220));

    setUpFrame();
    TrlCheckRadio(page("folivra_wizarda"), "Style_Custom");
    folivra::WizardNext(0, 0);
    ASSERT_NE(page("folivra_wizardc"), nullptr);
    folivra::TemplateGrid* background = folivra::WizardBackgroundGrid();
    ASSERT_NE(background, nullptr);
    const std::string chosen = background->CurrentPath();
    ASSERT_NE(chosen.find("Sky.jpg"), std::string::npos) << chosen;
    folivra::WizardDoneC(0, 0);
    EXPECT_EQ(std::string(book->BookBackground()), chosen);
    ASSERT_GE(book->PageCount(), 1);
    for (int i = 0; i < book->PageCount(); ++i) {
        // ShowPage may return zero for the page already on show, so being on that page is accepted
        // as well.
        ASSERT_TRUE(book->ShowPage(i) || book->CurrentPage() == i);
        char file[MAX_PATH] = "";
        book->View()->GetBackgroundFile(file);
        // Windows paths do not depend on case, so the comparison ignores it.
        EXPECT_EQ(lstrcmpiA(file, chosen.c_str()), 0) << "page " << i << ": " << file;
        HGLOBAL whole = OrloImageCropToDib(book->View()->Page(), -1, nullptr, nullptr);
        ASSERT_NE(whole, nullptr);
        {
            // The top-right corner carries the background's blue.
            DibView v(whole);
            // The offset below counts 3 bytes a pixel, so the picture must really have 24 bits.
            ASSERT_TRUE(v.depth(24));
            const BYTE* p = v.rowFromTop(1) + 3 * (v.width - 2);
            // Bytes run blue, green, red. The background's 220 and 40 pass with room for JPEG
            // loss, while the layout's grey of 128 would fail both this limit and the next.
            EXPECT_GT(p[0], 180) << "page " << i;
            EXPECT_LT(p[2], 90) << "page " << i;
        }
        GlobalFree(whole);
    }
    // The book belongs to the module and outlives the test, so its background is cleared.
    book->SetBookBackground("");
}

// A label over a skin bitmap shows exactly the bitmap's pixels under it, with
// its text drawn on them.
TEST_F(WizardFlow, LabelsShowTheSkinPictureUnderThem) {
    HWND a = TrlCreateScreen(folivra::LayoutPath(), frame, WS_CHILD, "folivra_wizarda", 0, 0, 0);
    ASSERT_NE(a, nullptr);
    RECT r{};
    ASSERT_TRUE(TrlGetControlRect(a, "Style_TextWnd", &r));
    char path[MAX_PATH];
    folivra::SkinBitmapPath("folivra_wizarda", path);
    HGLOBAL bitmap = TrlLoadDibFile(path, 0);
    ASSERT_TRUE(bitmap) << path;
    int bw = 0, bh = 0;
    OrloDibGetSize(bitmap, &bw, &bh);
    // The crop counts rows from the bottom while the control's rectangle counts from the top,
    // hence bh - r.bottom: with a height of 400 and a bottom edge at 150 it starts at row 250.
    HGLOBAL under = OrloDibCrop(bitmap, r.left, bh - r.bottom, r.right - r.left, r.bottom - r.top);
    GlobalFree(bitmap);
    ASSERT_TRUE(under);

    // The blank label shows whether the right piece of the skin is taken, and the worded one
    // whether the text changes only part of it.
    folivra::StaticLabelWnd blank, worded;
    blank.SetTextDirect("", DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    ASSERT_TRUE(blank.Create(a, &r));
    ASSERT_EQ(blank.SetBackground("Style_TextWnd", "folivra_wizarda"), 1);
    ASSERT_EQ(folivra::SetupTransparentLabel(&worded, a, "Style_TextWnd", 1586, 0x665F5C, 1,
                                             DT_CENTER | DT_VCENTER | DT_SINGLELINE, "folivra_wizarda"),
              1);
    // Copies the whole memory block, header included, so comparing two results also compares size
    // and depth.
    auto bytes = [](HGLOBAL dib) {
        std::vector<uint8_t> out(GlobalSize(dib));
        std::memcpy(out.data(), GlobalLock(dib), out.size());
        GlobalUnlock(dib);
        return out;
    };
    const std::vector<uint8_t> expected = bytes(under), plain = bytes(blank.Background()),
                               text = bytes(worded.Background());
    GlobalFree(under);
    EXPECT_EQ(plain, expected) << "without text the label is the picture under it";
    ASSERT_EQ(text.size(), expected.size());
    int changed = 0;
    // Starts after the 40 bytes of the BITMAPINFOHEADER. It counts differing bytes, not pixels, so
    // one changed pixel can add up to 3.
    for (std::size_t i = 40; i < text.size(); ++i)
        changed += text[i] != expected[i];
    EXPECT_GT(changed, 20) << "the text is drawn on the picture";
    EXPECT_LT(changed, int(text.size()) / 2) << "and only the text";
    // Destroying the page also destroys the labels' child windows, while the label objects still
    // exist.
    DestroyWindow(a);
}

}  // namespace
