// The option panels, their previews and pop-ups run as the module runs them
// over the workspace's book: the pictures the previews compose, the album
// keys they read, the panels' layout, and the choices the pop-ups apply.
#include "ApplyTemplateChoice.h"
#include "ContentState.h"
#include "FolivraHost.h"
#include "LayoutFixture.h"
#include "OptionHandlers.h"
#include "OptionPanels.h"
#include "PopupOverlay.h"
#include "PreviewWnd.h"
#include "ProjectFixture.h"
#include "TemplateGrid.h"

#include "dib/PackedDib.h"
#include "orlo/OrloDLL.h"
#include "project_engine/ProjectDialogs.h"
#include "project_engine/ProjectEditWnd.h"
#include "project_engine/ProjectModuleState.h"
#include "project_engine/ProjectScreen.h"
#include "project_engine/SavePrompt.h"
#include "support/ModuleShell.h"
#include "trellui/Trellui.h"
#include "win32/headless_input.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

namespace fs = std::filesystem;
namespace hl = lh::win32::headless;
using project_fixture::freshFolder;
using project_fixture::winPath;
using folivra::TemplateGrid;

// Missing parent folders are made first, and the bitmap is freed here because saving leaves it
// with the caller. ASSERT_TRUE needs a void function and leaves this function alone, not the
// caller.
void writePicture(const fs::path& p, int w, int h, COLORREF colour) {
    fs::create_directories(p.parent_path());
    HGLOBAL dib = OrloDibNew(w, h, 24, 0, colour);
    ASSERT_TRUE(OrloSaveFile(dib, winPath(p).c_str(), 0, nullptr)) << p;
    GlobalFree(dib);
}

// Reads a 24-bit bitmap with y counted from the top. Any other depth or a point outside gives
// CLR_INVALID, which no RGB value can equal because RGB leaves the high byte 0.
COLORREF pixelAt(HGLOBAL dib, int x, int y) {
    DibView v(dib);
    if (!v.depth(24) || x < 0 || y < 0 || x >= v.width || y >= v.height)
        return CLR_INVALID;
    // A pixel takes three bytes, so x = 50 starts at byte 150 of its row. The bytes lie in the
    // order blue, green, red, hence the reversed indices below.
    const BYTE* p = v.rowFromTop(y) + 3 * x;
    return RGB(p[2], p[1], p[0]);
}

// The Unix path of a "Z:" path.
fs::path unixPath(const std::string& windows) {
    // rfind from position 0 serves as a "starts with" test. "Z:\\tmp\\a" becomes "/tmp/a", and a
    // path without the prefix just has its slashes turned. The disk is not consulted, so the path
    // need not exist.
    std::string s = windows.rfind("Z:", 0) == 0 ? windows.substr(2) : windows;
    for (char& c : s)
        if (c == '\\')
            c = '/';
    return fs::path(s).lexically_normal();
}

// The plain sum of the channels, from 0 for black to 765 for white.
int brightness(COLORREF c) { return GetRValue(c) + GetGValue(c) + GetBValue(c); }

RECT screenRect(HWND w) {
    RECT r{};
    GetWindowRect(w, &r);
    return r;
}

// The smaller of the two scales wins. A 100x80 client leaves a box of 88x68; for a 200x100 picture
// the scales are 88/200 = 0.44 and 68/100 = 0.68, so 0.44 gives 88x44. A 12 pixel wide client
// leaves a width of 0 and the result is 0x0.
TEST(PreviewFit, FitsTheClientLessTwelvePixelsKeepingTheAspect) {
    const struct {
        int cw, ch, w, h;
        LONG fw, fh;
    } cases[] = {
        {100, 80, 200, 100, 88, 44},  // wide: the width limits
        {100, 80, 100, 200, 34, 68},  // tall: the height limits
        {100, 80, 10, 10, 68, 68},    // small pictures grow to the box
        {100, 80, 88, 68, 88, 68},    // already fitting: unchanged
        {12, 50, 10, 10, 0, 0},       // no room left
        {100, 80, 0, 10, 0, 0},       // an empty picture
    };
    for (const auto& c : cases) {
        const SIZE s = folivra::PreviewFitSize(c.cw, c.ch, c.w, c.h);
        EXPECT_EQ(s.cx, c.fw) << c.w << "x" << c.h << " in " << c.cw << "x" << c.ch;
        EXPECT_EQ(s.cy, c.fh) << c.w << "x" << c.h << " in " << c.cw << "x" << c.ch;
    }
}

// Builds a program folder with backgrounds and layouts on disk, then opens the real workspace over
// it, because the panel and its previews read those files as they are made. Each test starts with
// the custom panel open and a book of two pages, the cover as page 0 and one inner page, which is
// the one shown.
struct OptionScreens : folivra_test::FolivraHost {
    fs::path program;
    fs::path bk;
    ProjectScreen* book = nullptr;

    void SetUp() override {
        FolivraHost::SetUp();
        // A fatal failure inside the base SetUp returns from that function alone, so it has to be
        // asked for here before going on.
        ASSERT_FALSE(HasFatalFailure());
        Attach();
        // Each prompt raised during a test is answered with OK and recorded. Tests that need
        // another answer set their own hook, and TearDown removes whichever is in place.
        hl::setAnswerHook([](const hl::PromptCall&) { return IDOK; });
        hl::clearPromptCalls();
        program = freshFolder("option_panels");
        folivra_testing::SetProgramFolder((winPath(program) + "\\").c_str());
        bk = program / "Contents/Fv/Land/Bk";
        // The tests count on these becoming album entries 0, 1 and 2 in name order: entry 1 is the
        // small green picture. The colours are far apart so that a pixel tells which file was
        // used.
        writePicture(bk / "bk0.jpg", 400, 300, RGB(200, 40, 40));
        writePicture(bk / "bk1.jpg", 100, 75, RGB(40, 200, 40));  // smaller than the page
        writePicture(bk / "bk2.jpg", 400, 300, RGB(40, 40, 200));
        const fs::path dir = program / "Theme";
        fs::create_directories(dir / "Cover");
        const layout_fixture::LayoutPage layoutPage = layout_fixture::TwoSlotLayout(400, 300);
        const std::string layout = winPath(dir / "Page.vlf");
        ASSERT_TRUE(layout_fixture::WriteLayoutPage(layout.c_str(), layoutPage));
        ASSERT_TRUE(layout_fixture::WriteLayoutPage(winPath(dir / "Cover" / "Page.vlf").c_str(), layoutPage));
        folivra::SetPageOrientation(0);
        {
            // The per-user folder the grids keep their albums in.
            folivra::SetContentKind(folivra::kKindBackgrounds);
            TemplateGrid grid;
            // Loaded just to learn where the album file goes. Its folder must exist before a grid
            // can keep an album there, and the inner scope ends this grid before the workspace
            // opens.
            grid.Load(1, 4, 1, "Land_Bk.fls", "Bk");
            fs::create_directories(unixPath(grid.AlbumPath()).parent_path());
        }
        SetProjectTemplateMode(1);
        folivra::SetApplyToAllFlag(0);
        // Clears any maker a test has set, so the module makes its own workspace, which is the one
        // that has a BookScreen.
        folivra::SetWorkspaceMaker(nullptr);
        Module()->ShowWorkspace();
        book = folivra::BookScreen();
        ASSERT_NE(book, nullptr);
        book->SetMaxPages(200);
        // Whatever ShowWorkspace opened is closed and dropped first, so the page numbers used by
        // the tests count from a new book. The template path must be set before BuildNewBook,
        // which builds from it.
        book->View()->ClosePage(0);
        book->ResetPages();
        book->SetTemplatePath(layout.c_str());
        ASSERT_EQ(book->BuildNewBook(), 1);
        ASSERT_EQ(book->ShowPage(1), 1);
        folivra::ShowOptionPanel();
        ASSERT_NE(folivra::CustomPanel(), nullptr) << "the workspace makes the custom panel";
    }
    void TearDown() override {
        // A test may end with a pop-up still open, so pop-ups, overlay and grid go first, while
        // the workspace beneath them exists. The modes and flags after them are shared by the
        // whole process and would otherwise carry over into the next test.
        TrlCloseScreen("folivra_popup_background");
        TrlCloseScreen("folivra_popup_custom");
        folivra::ClosePopupOverlay();
        folivra::DeleteDialogGrid();
        hl::setAnswerHook({});
        SetProjectTemplateMode(0);
        folivra::SetContentKind(folivra::kKindThemes);
        folivra::SetApplyToAllFlag(0);
        FolivraHost::TearDown();
        folivra_testing::SetProgramFolder(nullptr);
    }
    ProjectEditWnd* view() { return book->View(); }
    std::string background() {
        // Starts empty, so a page without a background gives an empty string instead of leftover
        // bytes.
        char file[MAX_PATH] = "";
        view()->GetBackgroundFile(file);
        return file;
    }
    HWND panelWindow() { return folivra::CustomPanel()->GetHwnd(); }
    // Opens the background pop-up as its button does.
    TemplateGrid* openBackgrounds() {
        EXPECT_EQ(folivra::OnSelectBackground(0, 0), 1);
        EXPECT_NE(TrlFindScreen("folivra_popup_background"), nullptr);
        // The grid belongs to the module and TearDown has it deleted. It may be null, which
        // callers check before using it.
        return folivra::DialogGrid();
    }
    // A null grid and a null cell both give a null window, so a single check by the caller covers
    // either.
    HWND cellWindow(TemplateGrid* grid, int n) {
        folivra::TemplateCell* cell = grid ? grid->Cell(n) : nullptr;
        return cell ? cell->GetHwnd() : nullptr;
    }
};

TEST_F(OptionScreens, ThePreviewCentresItsPictureWithAShadowRightAndBelow) {
    folivra::PreviewWnd preview;
    ASSERT_EQ(preview.Create(panelWindow(), RECT{0, 0, 100, 80}, folivra::kPreviewBackground), 1);
    ASSERT_EQ(preview.SetPicture(OrloDibNew(200, 100, 24, 0, RGB(255, 0, 0))), 1);
    // Refusing null must not drop the picture already there: the size read below is still that of
    // the first one, stored scaled from 200x100 to 88x44.
    EXPECT_EQ(preview.SetPicture(nullptr), 0);
    int w = 0, h = 0;
    OrloDibGetSize(preview.Picture(), &w, &h);
    EXPECT_EQ(w, 88);
    EXPECT_EQ(h, 44);
    preview.SetCanvas(nullptr);  // white
    ASSERT_EQ(preview.Render(), 1);
    HGLOBAL composed = preview.Composed();
    // With these numbers the picture spans x from 6 to 94 and y from 18 to 62, the right and
    // bottom values being the first pixels outside it. The points compared across, x = 95 and x =
    // 4, are each the second pixel beyond their edge.
    const int left = (100 - 88) / 2, top = (80 - 44) / 2, right = left + 88, bottom = top + 44;
    EXPECT_EQ(pixelAt(composed, 50, 40), RGB(255, 0, 0));
    EXPECT_EQ(pixelAt(composed, 0, 0), RGB(255, 255, 255));
    // Moved 2 right and 1 down: the right and bottom sides are the darker.
    EXPECT_LT(brightness(pixelAt(composed, right + 1, 40)), brightness(pixelAt(composed, left - 2, 40)));
    EXPECT_LT(brightness(pixelAt(composed, 50, bottom)), brightness(pixelAt(composed, 50, top - 2)));
    // The comparisons above could hold between any two shades; this one shows that the canvas
    // beside the picture is no longer pure white.
    EXPECT_LT(brightness(pixelAt(composed, right + 1, 40)), 765);
}

TEST_F(OptionScreens, PreviewsFindTheAlbumThePopupsRememberAndFallBackWithoutIt) {
    // A choice in the background pop-up remembers its album under the key it loads.
    folivra::SetContentKind(folivra::kKindBackgrounds);
    char second[MAX_PATH] = "";
    {
        TemplateGrid grid;
        grid.Load(1, 4, 1, "Land_Bk.fls", "Bk");
        ASSERT_EQ(grid.Count(), 3);
        grid.LoadVisible();
        grid.GetEntryPath(1, second);
        // The position is saved as an index into the album, so the path is looked up there instead
        // of passing the cell number 1 on.
        grid.SavePosition(grid.Album().FindPath(second));
    }
    folivra::PreviewWnd preview;
    ASSERT_EQ(preview.Create(panelWindow(), RECT{0, 0, 100, 80}, folivra::kPreviewBackground), 1);
    // Load has not been called on this preview, so Create itself must have read the remembered
    // position.
    EXPECT_STREQ(preview.ItemPath(), second);
    EXPECT_NE(preview.Picture(), nullptr);

    char ini[MAX_PATH];
    GetModuleIniPath(ini);
    // An index past the album falls back to the folder's first file.
    WritePrivateProfileStringA("ALBUMPOS", "Land_Bk.fls", "7", ini);
    // The album has three entries, so the stored 7 lies outside it and must not be used as an
    // index.
    preview.Load();
    EXPECT_NE(std::string(preview.ItemPath()).find("\\Bk\\"), std::string::npos) << preview.ItemPath();
    EXPECT_NE(preview.Picture(), nullptr);
    // An item whose file is gone starts the album over.
    WritePrivateProfileStringA("ALBUMPOS", "Land_Bk.fls", "1", ini);
    fs::remove(bk / "bk1.jpg");
    preview.Load();
    // The default of -1 tells a key that is absent from a position really written back as 0.
    EXPECT_EQ(GetPrivateProfileIntA("ALBUMPOS", "Land_Bk.fls", -1, ini), 0);
    EXPECT_NE(std::string(preview.ItemPath()), std::string(second));
    // Without the album file the default folder still answers.
    fs::remove_all(program / "Contents/Fv/Land/Bk");
    WritePrivateProfileStringA("FILEPATH", "Land_Bk.fls", "Z:\\nowhere\\Land_Bk.fls", ini);
    // The folder is gone as well as the album, so nothing is left to find. The preview must then
    // drop its old path and picture instead of showing a file that no longer exists.
    preview.Load();
    EXPECT_STREQ(preview.ItemPath(), "");
    EXPECT_EQ(preview.Picture(), nullptr);
}

TEST_F(OptionScreens, ThePanelKeepsLeftTopDistancesAndCentresAddClipArt) {
    folivra::OptionPanel* panel = folivra::CustomPanel();
    const RECT before = panel->ControlRect("SelectBkground");
    const RECT text = panel->TextRect("Text_PageOptions");
    ASSERT_GT(before.right, before.left);
    EXPECT_GT(text.right, text.left) << "the caption text has its window";
    EXPECT_NE(panel->TextImage("Text_Background"), nullptr) << "captions are drawn on the panel's background";
    RECT where = screenRect(panel->GetHwnd());
    // MoveTo works in the parent's coordinates while GetWindowRect gives screen ones. The count of
    // 2 makes the call treat the rectangle as two points, its upper left and lower right corners.
    MapWindowPoints(nullptr, GetParent(panel->GetHwnd()), reinterpret_cast<POINT*>(&where), 2);
    RECT wider = where;
    wider.right += 60;
    wider.bottom += 40;
    panel->MoveTo(&wider, 0);
    const RECT after = panel->ControlRect("SelectBkground");
    // The panel grew by 60 to the right and 40 downwards, so an unchanged left, top and width
    // means that this control neither follows the far edges nor stretches.
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(after.right - after.left, before.right - before.left);
    const RECT clip = panel->ControlRect("AddClipArt");
    RECT client{};
    GetClientRect(panel->GetHwnd(), &client);
    // left + right is twice the control's centre and client.right twice the panel's, which avoids
    // halving. Rounding can cost 1: a control 50 wide in a panel 201 wide starts at (201 - 50) / 2
    // = 75, and 75 + 125 = 200.
    EXPECT_LE(std::abs((clip.left + clip.right) - client.right), 1) << "centred in the wider panel";
    EXPECT_EQ(panel->OnCommand(203, 0, 0), 1) << "option commands are taken";
    panel->MoveTo(&where, 0);
}

TEST_F(OptionScreens, SelectFrameOnAFullPageOnlySaysSo) {
    HGLOBAL page = view()->Page();
    auto* image = static_cast<LayeredImage*>(GlobalLock(page));
    const int count = image->layerCount;
    // Only the count is changed; no layers are added behind it. The true count must be back before
    // anything walks the layers of this page.
    image->layerCount = 100;
    GlobalUnlock(page);
    EXPECT_EQ(folivra::OnSelectFrame(0, 0), 0);
    // The pointer is fetched anew, since one obtained from GlobalLock is not to be used after
    // GlobalUnlock.
    image = static_cast<LayeredImage*>(GlobalLock(page));
    image->layerCount = count;
    GlobalUnlock(page);
    bool told = false;
    // Opening the workspace may have raised prompts of its own since the list was cleared, so the
    // text is searched for instead of being expected at a fixed place.
    for (const hl::PromptCall& call : hl::promptCalls())
        told = told || call.text == "Maximum layers reached!";
    EXPECT_TRUE(told);
    EXPECT_EQ(TrlFindScreen("folivra_popup_custom"), nullptr);
    EXPECT_EQ(folivra::PopupOverlay(), nullptr);
}

TEST_F(OptionScreens, TheBackgroundPopupStandsLeftOfItsButtonAndClosesOnAClickOutside) {
    ASSERT_NE(openBackgrounds(), nullptr);
    HWND popup = TrlFindScreen("folivra_popup_background");
    const RECT p = screenRect(popup);
    const RECT button = screenRect(TrlFindControl(panelWindow(), "SelectBkground"));
    // The pop-up's right edge touches the button's left edge, so the two do not overlap and the
    // pop-up opens towards the page.
    EXPECT_EQ(p.right, button.left);
    EXPECT_EQ(p.top, button.top - 55);
    EXPECT_EQ(p.right - p.left, 370);
    EXPECT_EQ(p.bottom - p.top, 147);
    folivra::CTransDisableWnd* overlay = folivra::PopupOverlay();
    ASSERT_NE(overlay, nullptr);
    EXPECT_NE(overlay->Picture(), nullptr) << "the overlay shows the main window's picture";
    {
        // It is the workspace's picture, not a blank one.
        int w = 0, h = 0, plain = 0, all = 0;
        OrloDibGetSize(overlay->Picture(), &w, &h);
        // Every fourth pixel in both directions is enough for a rough count. A picture of size 0
        // fails as well, because 0 is not less than 0.
        for (int y = 0; y < h; y += 4)
            for (int x = 0; x < w; x += 4, ++all)
                plain += pixelAt(overlay->Picture(), x, y) == RGB(255, 255, 255);
        EXPECT_LT(plain, all / 2);
    }
    HWND box = TrlFindControl(popup, "ApplyToAll");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(IsWindowEnabled(box)) << "on an inner page";
    // The second argument is the new state of the box. The flag is kept outside the pop-up, which
    // lets the last part of this test find it again in a new one.
    folivra::OnApplyToAll(0, 1);
    EXPECT_EQ(folivra::ApplyToAllFlag(), 1);

    // A click inside the pop-up keeps it; one outside closes pop-up and overlay.
    POINT inside{p.left + 5, p.top + 5};
    // Mouse messages carry client coordinates of the window they go to, so the screen point is
    // converted first. Both clicks are sent to the overlay, which has to tell from the position
    // whether the pop-up was hit.
    ScreenToClient(overlay->GetHwnd(), &inside);
    SendMessageA(overlay->GetHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(inside.x, inside.y));
    EXPECT_NE(TrlFindScreen("folivra_popup_background"), nullptr);
    POINT outside{p.right + 20, p.bottom + 20};
    ScreenToClient(overlay->GetHwnd(), &outside);
    SendMessageA(overlay->GetHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(outside.x, outside.y));
    EXPECT_EQ(TrlFindScreen("folivra_popup_background"), nullptr);
    EXPECT_EQ(folivra::PopupOverlay(), nullptr);

    // On the cover the box is off, and it still shows the last choice.
    ASSERT_EQ(book->ShowPage(0), 1);
    ASSERT_NE(openBackgrounds(), nullptr);
    popup = TrlFindScreen("folivra_popup_background");
    box = TrlFindControl(popup, "ApplyToAll");
    EXPECT_FALSE(IsWindowEnabled(box));
    // A disabled box keeps its tick: being on the cover blocks the choice without clearing the
    // flag set on the inner page.
    EXPECT_EQ(TrlGetCheck(popup, "ApplyToAll"), 1);
}

TEST_F(OptionScreens, ADoubleClickPutsTheBackgroundOnThePageAsOneUndoStep) {
    const std::string before = background();
    TemplateGrid* grid = openBackgrounds();
    ASSERT_NE(grid, nullptr);
    ASSERT_GE(grid->Count(), 2);
    HWND cell = cellWindow(grid, 1);
    ASSERT_NE(cell, nullptr);
    char chosen[MAX_PATH] = "";
    // Read before the double click, because the choice closes the pop-up the grid belongs to.
    grid->GetEntryPath(1, chosen);
    SendMessageA(cell, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5));
    EXPECT_EQ(TrlFindScreen("folivra_popup_background"), nullptr) << "the choice closes the pop-up";
    EXPECT_EQ(folivra::PopupOverlay(), nullptr);
    // Compared without regard to case, since Windows file names that differ in case alone name the
    // same file.
    EXPECT_EQ(lstrcmpiA(background().c_str(), chosen), 0) << background();
    {
        auto* image = static_cast<LayeredImage*>(GlobalLock(view()->Page()));
        const int layer = FindBackgroundLayer(view()->Page());
        ASSERT_GE(layer, 0);
        EXPECT_EQ(image->layers[layer].x, 0);
        EXPECT_EQ(image->layers[layer].y, 0);
        GlobalUnlock(view()->Page());
        // The small background covers the whole page, the upper right too.
        HGLOBAL whole = OrloImageCropToDib(view()->Page(), -1, nullptr, nullptr);
        ASSERT_NE(whole, nullptr);
        // The file is 100x75 and the page 400x300. All three points lie beyond x = 100 or y = 75,
        // so an unscaled picture in the corner would miss them.
        for (POINT pt : {POINT{395, 3}, POINT{5, 295}, POINT{200, 290}}) {
            const COLORREF c = pixelAt(whole, pt.x, pt.y);
            // The summed difference of the three channels may reach 23, which leaves room for the
            // loss that saving as JPEG brings.
            EXPECT_LT(std::abs(GetRValue(c) - 40) + std::abs(GetGValue(c) - 200) + std::abs(GetBValue(c) - 40), 24)
                << pt.x << "," << pt.y << " " << std::hex << c;
        }
        GlobalFree(whole);
    }
    folivra::PreviewWnd* preview = folivra::CustomPanel()->Preview(folivra::kPreviewBackground);
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(lstrcmpiA(preview->ItemPath(), chosen), 0);
    // The panel's next load finds the pop-up's choice again.
    preview->SetItemPath("");
    preview->Load();
    EXPECT_EQ(lstrcmpiA(preview->ItemPath(), chosen), 0);

    // One call has to bring the old background back. A choice recorded as several steps would
    // leave the page half changed here.
    EXPECT_EQ(view()->Undo(), 1);
    EXPECT_EQ(background(), before);
}

TEST_F(OptionScreens, ApplyToAllChangesEveryPageAfterTheCover) {
    ASSERT_EQ(book->AddPage(), 1);
    ASSERT_EQ(book->AddPage(), 1);
    // Two pages were added to the two the fixture built: page 0 is the cover and pages 1 to 3 are
    // the inner ones that the loop below visits.
    ASSERT_EQ(book->PageCount(), 4);
    ASSERT_EQ(book->ShowPage(0), 1);
    const std::string cover = background();
    ASSERT_EQ(book->ShowPage(2), 1);
    // Set before the pop-up opens, as if the box had been ticked in an earlier one.
    folivra::SetApplyToAllFlag(1);
    TemplateGrid* grid = openBackgrounds();
    ASSERT_NE(grid, nullptr);
    HWND cell = cellWindow(grid, 2);
    ASSERT_NE(cell, nullptr);
    char chosen[MAX_PATH] = "";
    grid->GetEntryPath(2, chosen);
    // A single click, button down and then up on the same cell, applies the choice just as the
    // double click in the test before does.
    SendMessageA(cell, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    SendMessageA(cell, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(TrlFindScreen("folivra_popup_background"), nullptr);
    EXPECT_EQ(book->CurrentPage(), 2) << "the page shown before stays shown";
    for (int i = 1; i < 4; ++i) {
        // ShowPage answering 0 still passes when page i is already the current one, since the
        // background can be read either way.
        ASSERT_EQ(book->ShowPage(i) || book->CurrentPage() == i, true);
        EXPECT_EQ(lstrcmpiA(background().c_str(), chosen), 0) << "page " << i;
    }
    // The cover is compared with the file noted before the choice, because it has to be left out
    // even though the flag says all.
    ASSERT_EQ(book->ShowPage(0), 1);
    EXPECT_EQ(background(), cover) << "the cover keeps its background";
}

TEST_F(OptionScreens, ApplyingWithoutAWorkspaceGridOrKnownKindChangesNothing) {
    EXPECT_EQ(folivra::ApplyGridChoice(nullptr, folivra::kKindBackgrounds), 0);
    TemplateGrid grid;
    EXPECT_EQ(folivra::ApplyGridChoice(&grid, folivra::kKindCustomBook), 0);
    // A layout whose page file is missing leaves the page but marks the book changed.
    SetProjectModified(0);
    const std::string before = background();
    folivra::SetContentKind(folivra::kKindLayouts);
    // The grid was never loaded, so it has no entry to name a page file. The call still answers 1,
    // so that answer alone does not prove that the page changed.
    EXPECT_EQ(folivra::ApplyGridChoice(&grid, folivra::kKindLayouts), 1);
    EXPECT_EQ(GetProjectModified(), 1);
    EXPECT_EQ(background(), before);
    // The template dialog's apply ends harmlessly without its dialog.
    EXPECT_EQ(folivra::ApplyTemplateChoice(), 1);
}

}  // namespace

namespace {

// The older options panel, opened as a skin would open it.
struct OptionsPanel : OptionScreens {
    HWND options = nullptr;
    void SetUp() override {
        OptionScreens::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        folivra::SelectModuleSkin();
        options = TrlCreateScreen(folivra::LayoutPath(), book->GetHwnd(), WS_CHILD | WS_VISIBLE, "folivra_options",
                                  0, 0, 0);
        ASSERT_NE(options, nullptr);
    }
    void TearDown() override {
        // The panel is a child of the book's window, so it is closed before the base class takes
        // the workspace down.
        TrlCloseScreen("folivra_options");
        OptionScreens::TearDown();
    }
};

TEST_F(OptionsPanel, CancellingTheSaveQuestionPutsTheOtherOrientationBack) {
    TrlCheckRadio(options, "Orientation_Portrait");
    // Without the mark the question would not be asked, and the cancel path would not be reached.
    SetProjectModified(1);
    hl::setAnswerHook([](const hl::PromptCall&) { return IDCANCEL; });
    // The user picks landscape; the question is cancelled.
    TrlCheckRadio(options, "Orientation_Lanscape");
    EXPECT_EQ(folivra::OnOptionsLandscape(0, 0), 0);
    EXPECT_EQ(TrlIsRadioChecked(options, "Orientation_Portrait"), 1);
    EXPECT_EQ(TrlIsRadioChecked(options, "Orientation_Lanscape"), 0);
    EXPECT_EQ(GetProjectModified(), 1) << "nothing changed";
    // And the other way round.
    TrlCheckRadio(options, "Orientation_Portrait");
    // Portrait was already the choice before this call, yet the cancel moves the mark to
    // landscape. The handler puts back the opposite of its own orientation and does not remember
    // what was set before, so it relies on being called after a real change.
    EXPECT_EQ(folivra::OnOptionsPortrait(0, 0), 0);
    EXPECT_EQ(TrlIsRadioChecked(options, "Orientation_Lanscape"), 1);
}

TEST_F(OptionsPanel, TheCustomizeComboNamesTheContentKind) {
    const struct {
        int text;
        unsigned kind;
    } cases[] = {{1563, folivra::kKindLayouts}, {1564, folivra::kKindBackgrounds}, {1565, folivra::kKindEdges},
                 {1568, folivra::kKindFrames}};
    for (const auto& c : cases) {
        char text[MAX_PATH] = "";
        // The combo is matched by its text, so the test takes each text from the same resource
        // library instead of spelling it out.
        ResLibrary::LoadString(c.text, text, sizeof text);
        TrlSetComboText(options, "Customize", text);
        folivra::OnOptionsCustomizeKind(0, 0);
        EXPECT_EQ(folivra::GetContentKind(), c.kind) << text;
    }
    // An unknown text: "Template_customize" falls back to 0, the combo keeps the kind.
    TrlSetComboText(options, "Customize", "something else");
    folivra::OnOptionsCustomize(0, 0);
    EXPECT_EQ(folivra::GetContentKind(), folivra::kKindFrames);
    folivra::OnOptionsCustomizeKind(0, 0);
    // The second handler does set a kind for an unknown text: it falls back to themes instead of
    // keeping the previous one.
    EXPECT_EQ(folivra::GetContentKind(), folivra::kKindThemes);
}

}  // namespace
