/*
 * Runs the new-book wizard: a frame dialog whose page A asks for style and orientation, page B
 * offers theme pages, and page C offers a background and a layout. WizardNext stores page A's
 * choices as project settings first, because the grids it then builds on page B or C take their
 * paths from them. "Done" records the chosen items, closes the frame and goes through startBook,
 * which gives them to the book screen. Labels, grids and the settings to restore on closing live
 * in one shared Wizard object, which the setup handlers fill and the destroyed handlers empty.
 */
#include "PhotoBookWizard.h"

#include "Catalogs.h"
#include "ContentPaths.h"
#include "ContentState.h"
#include "DialogRoutines.h"
#include "FolivraModule.h"
#include "LabelWnd.h"
#include "OptionPanels.h"
#include "TemplateGrid.h"

#include "project_engine/ProjectDialogs.h"
#include "support/ModuleShell.h"
#include "project_engine/ProjectModuleState.h"
#include "project_engine/ProjectScreen.h"
#include "support/Paths.h"
#include "support/ScriptRun.h"
#include "trellui/Trellui.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace folivra {

namespace {

constexpr const char* kFrame = "folivra_wizarddlg";
constexpr const char* kPageA = "folivra_wizarda";
constexpr const char* kPageB = "folivra_wizardb";
constexpr const char* kPageC = "folivra_wizardc";
// COLORREF holds blue in the high byte, so 0x665F5C is red 0x5C, green 0x5F, blue 0x66.
constexpr COLORREF kLabelColour = 0x665F5C;
constexpr COLORREF kOptionColour = 0x6B615E;
constexpr UINT kCentred = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
// First ids for each grid's cells, kept 50 apart so that the background and layout cells, children
// of the same page, do not share ids.
constexpr int kThemeBase = 500, kBackgroundBase = 550, kLayoutBase = 600;

// Both grids of page C are made and dropped as one, so WizardBackgroundGrid and WizardLayoutGrid
// are either both null or both set.
struct GridPair {
    TemplateGrid background;
    TemplateGrid layout;
};

struct Wizard {
    // The mode and orientation found when page A was set up. WizardNext overwrites the project's
    // values, and WizardClose puts these back.
    int savedMode = 0;
    int savedOrientation = 0;
    std::unique_ptr<TransparentWnd> title;
    std::unique_ptr<StaticLabelWnd> styleLabel, orientationLabel;
    std::unique_ptr<StaticLabelWnd> themeLabel;
    std::unique_ptr<TemplateGrid> themes;
    std::unique_ptr<StaticLabelWnd> backgroundLabel, layoutLabel, photosLabel;
    std::unique_ptr<GridPair> pair;
};

// The object lasts until the program ends, so what it owns does not go away with a window. The
// destroyed handlers have to reset their own members.
Wizard& wizard() {
    static Wizard w;
    return w;
}

// Restores the earlier cursor on every way out of the scope, early returns included. It cannot be
// copied, since a copy would restore the cursor a second time.
class WaitCursor {
public:
    WaitCursor() : previous_(SetCursor(LoadCursorA(nullptr, IDC_WAIT))) {}
    ~WaitCursor() { SetCursor(previous_); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    HCURSOR previous_;
};

// Finds a handler's window: lParam first, then wParam, then a lookup by name. Direct calls here
// pass 0 and the page, and a null page falls through to the name. The result can still be null,
// which callers test.
HWND screenOf(WPARAM w, LPARAM l, const char* name) {
    if (HWND h = reinterpret_cast<HWND>(l); h && IsWindow(h))
        return h;
    if (HWND h = reinterpret_cast<HWND>(w); h && IsWindow(h))
        return h;
    return TrlFindScreen(name);
}

std::string iniPath() {
    char ini[MAX_PATH] = "";
    GetModuleIniPath(ini);
    return ini;
}

// The Path of the combo's category in a catalog, or the combo's text itself.
std::string categoryPath(HWND page, const char* combo, const char* kind) {
    char text[MAX_PATH] = "";
    TrlGetComboText(page, combo, text, sizeof text);
    char catalog[MAX_PATH], path[MAX_PATH] = "";
    CatalogFileOfKind(kind, catalog);
    // A combo text the catalog does not know is taken as the path itself, cut to MAX_PATH - 1
    // characters if longer.
    if (!FindCatalogPath(catalog, path, text))
        std::snprintf(path, sizeof path, "%s", text);
    return path;
}

// Fills two or three "%s" places, depending on whether c is null, so the format must have that
// many. A result that does not fit comes back empty rather than cut: with MAX_PATH at 260, a
// length of 259 fits with its terminator and 260 does not.
std::string formatted(const char* fmt, const char* a, const char* b, const char* c = nullptr) {
    char out[MAX_PATH];
    const int n = c ? std::snprintf(out, sizeof out, fmt, a, b, c) : std::snprintf(out, sizeof out, fmt, a, b);
    return n > 0 && n < MAX_PATH ? out : "";
}

bool rectOf(HWND screen, const char* control, RECT* r) { return TrlGetControlRect(screen, control, r) != 0; }

template <class Label>
std::unique_ptr<Label> label(HWND screen, const char* control, int id, COLORREF colour, int font,
                             const char* bitmap) {
    auto made = std::make_unique<Label>();
    // A label that cannot be set up is freed again and null returned, so callers check before
    // resizing one.
    if (!SetupTransparentLabel(made.get(), screen, control, id, colour, font, kCentred, bitmap))
        return nullptr;
    return made;
}

void styleCombo(HWND page, const char* combo) {
    // 5 sets bits 0 and 2 and leaves the other style bits as they were.
    TrlSetComboStyle(page, combo, TrlGetComboStyle(page, combo) | 5);
    // Both colours are read first because the setter takes the pair: the first is replaced, the
    // second passed back unchanged.
    COLORREF first = 0, second = 0;
    TrlGetComboColors(page, combo, &first, &second);
    TrlSetComboColors(page, combo, 0xFF6058, second);
    TrlSetComboFont(page, combo, LabelFont(0));
}

// Creates a page inside the frame at "WizardWnd" and fits its buttons.
HWND createPage(const char* name) {
    HWND frame = TrlFindScreen(kFrame);
    RECT area{};
    if (!frame || !rectOf(frame, "WizardWnd", &area))
        return nullptr;
    HWND page = TrlCreateScreen(LayoutPath(), frame, WS_CHILD | WS_VISIBLE, name, area.left, area.top, 0);
    // Page A leaves here, as it has no "Back" or "Done" to fit. WizardFrameSetup fits its "Next".
    if (!page || std::strcmp(name, kPageA) == 0)
        return page;
    int back = 0, done = 0;
    FitButtonCaption(page, "Back", 1591, &back, 1);
    if (back)
        MoveControlLeft(page, "Back", back, 0);
    FitButtonCaption(page, "Done", 1592, &done, 1);
    if (done) {
        // "Back" makes room for the growth of both buttons. If back is 6 and done is 10, "Back" is
        // moved by 6 and then 10, 16 in all, and "Done" by 10.
        MoveControlLeft(page, "Back", done, 0);
        MoveControlLeft(page, "Done", done, 0);
    }
    return page;
}

// Makes a grid's cells from the skin's cell rectangles.
void makeCells(TemplateGrid& grid, HWND page, const char* first, const char* across, const char* down, int base) {
    RECT r0{}, r1{}, r2{};
    rectOf(page, first, &r0);
    rectOf(page, across, &r1);
    // Without a "down" control the second row's rectangle equals the first cell's, as for the
    // single-row grids of page C.
    r2 = r0;
    if (down)
        rectOf(page, down, &r2);
    grid.CreateCells("TemplateWnd", "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, r0, r1, r2, page, base, page);
    // This fills the new cells, so callers load the grid's entries before calling makeCells.
    grid.LoadVisible();
}

// The "Themes" combo must be filled and the orientation set before this. For orientation folder F
// and category Travel the names are "F_Theme_Travel.fls" and "F\Theme\Travel".
void loadThemeGrid(TemplateGrid& grid, HWND page) {
    const std::string path = categoryPath(page, "Themes", "Theme");
    grid.SetScrollBarName("AlbumScroll");
    grid.Load(2, 4, 1, formatted("%s_%s_%s.fls", OrientationFolder(), "Theme", path.c_str()).c_str(),
              formatted("%s\\%s\\%s", OrientationFolder(), "Theme", path.c_str()).c_str());
}

// The category comes from the combo named "Page", looked up in the "Layout" catalog. Callers
// switch the content kind to layouts around this call.
void loadLayoutGrid(TemplateGrid& grid, HWND page) {
    const std::string path = categoryPath(page, "Page", "Layout");
    grid.SetScrollBarName("LayoutScroll");
    grid.Load(1, 4, 1, formatted("%s_%s_%s.fls", OrientationFolder(), "Layout", path.c_str()).c_str(),
              formatted("%s\\%s\\%s", OrientationFolder(), "Layout", path.c_str()).c_str());
}

// A changed album is written back before its grid reloads.
void saveAndClear(TemplateGrid& grid) {
    // Stale items go first, so that a save below writes the album without them.
    grid.DropStaleAlbumItems();
    if (grid.AlbumChanged())
        grid.Album().Save(grid.AlbumPath());
    grid.Album().Clear();
    grid.ClearEntries();
}

int albumIndexOf(TemplateGrid& grid) {
    // A path not in the album gives -1, which becomes 0, the first entry, so the result can serve
    // as a position.
    const int index = grid.Album().FindPath(grid.CurrentPath());
    return index < 0 ? 0 : index;
}

// Starts the new book from the chosen page.
void startBook() {
    ProjectScreen* book = BookScreen();
    if (!book)
        return;
    // Done handlers may have set the page already. Otherwise the default is used, which stays
    // empty when no page file is found.
    if (!*GetChosenPageItem()) {
        char page[MAX_PATH];
        DefaultBookPage(page);
        SetChosenPageItem(page);
    }
    SetProjectModified(0);
    book->SetTemplatePath(GetChosenPageItem());
    // A background applies in custom mode (1). Theme mode passes an empty one, so a background
    // chosen earlier does not carry over.
    book->SetBookBackground(GetProjectTemplateMode() == 1 ? GetChosenBackgroundItem() : "");
    // The command follows the two setters, so the book already has its template and background
    // when it runs.
    book->OnCommand(301, 0, 0);
    ShowOptionPanel();
}

// The scroll position is the first visible line. An unchanged position skips the reload, and a
// null grid is ignored.
void scrollGrid(TemplateGrid* grid, LPARAM position) {
    if (grid && int(position) != grid->FirstLine()) {
        grid->SetFirstLine(int(position));
        grid->LoadVisible();
    }
}

}  // namespace

// Returns 0 when the project screen does not exist and 1 once the wizard has been run.
int RunBookWizard() {
    HWND screen = TrlFindScreen("folivra_screenproject");
    if (!screen)
        return 0;
    // A scripted run ("b" or "c") goes on to the theme or the custom page.
    if (const char* script = ScriptVariable("LH_TEST_WIZARD"); script && (*script == 'b' || *script == 'c')) {
        const bool themes = *script == 'b';
        // Waits for page A to be visible, then checks its radios and calls WizardNext as the
        // button would. The flag is captured by value because the callback can run after this
        // block has ended.
        RunWhenReady([] { HWND a = TrlFindScreen(kPageA); return a && IsWindowVisible(a); },
                     [themes] {
                         HWND a = TrlFindScreen(kPageA);
                         TrlCheckRadio(a, themes ? "Style_Themes" : "Style_Custom");
                         // Landscape is forced so that a scripted run does not depend on the saved
                         // orientation.
                         TrlCheckRadio(a, "Orientation_Land");
                         WizardNext(0, 0);
                     });
    }
    RunSkinScreen(screen, kFrame);
    return 1;
}

// Writes the full path of the default theme's first page. The buffer must hold MAX_PATH
// characters, and it stays an empty string when nothing is found.
void DefaultBookPage(char* out) {
    *out = '\0';
    char catalog[MAX_PATH];
    CatalogFileOfKind("Theme", catalog);
    std::string theme = ReadDefaultSetting("Theme");
    // With no saved default, the catalog's first theme is used.
    if (theme.empty()) {
        CatalogItems items;
        char path[MAX_PATH] = "";
        if (ReadCatalogItems(catalog, "", &items) && !items.names.empty() &&
            FindCatalogPath(catalog, path, items.names.front().c_str()))
            theme = path;
    }
    char folder[MAX_PATH];
    ProgramPath(formatted("Contents\\Fv\\%s\\Theme\\%s\\", OrientationFolder(), theme.c_str()).c_str(), folder);
    WIN32_FIND_DATAA found{};
    HANDLE h = FindFirstFileA((std::string(folder) + "*.vlf").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE)
        return;
    std::string first;
    do {
        // FindFirstFile promises no sorted order, so the smallest name is kept, ignoring case. If
        // "b.vlf" comes before "A.vlf", the second replaces the first. Directories are skipped.
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && (first.empty() || lstrcmpiA(found.cFileName, first.c_str()) < 0))
            first = found.cFileName;
    } while (FindNextFileA(h, &found));
    FindClose(h);
    if (!first.empty())
        std::snprintf(out, MAX_PATH, "%s%s", folder, first.c_str());
}

// The grid getters return borrowed pointers. They stop being valid when the page is set up again
// or destroyed.
TemplateGrid* WizardThemeGrid() { return wizard().themes.get(); }
TemplateGrid* WizardBackgroundGrid() { return wizard().pair ? &wizard().pair->background : nullptr; }
TemplateGrid* WizardLayoutGrid() { return wizard().pair ? &wizard().pair->layout : nullptr; }
int WizardSavedMode() { return wizard().savedMode; }
int WizardSavedOrientation() { return wizard().savedOrientation; }

int WizardFrameSetup(WPARAM w, LPARAM l) {
    HWND frame = screenOf(w, l, kFrame);
    if (!frame)
        return 1;
    CornerCutRegion(frame, 421, 384, true);
    HWND pageA = TrlFindScreen(kPageA);
    if (!pageA)
        pageA = createPage(kPageA);
    if (pageA) {
        int growth = 0;
        // The growth is needed here to shift "Next" left. WizardPageASetup fits the same caption
        // later without asking for it.
        FitButtonCaption(pageA, "Next", 1598, &growth, 1);
        if (growth)
            MoveControlLeft(pageA, "Next", growth, 0);
    }
    wizard().title = label<TransparentWnd>(frame, "TitleWnd", 1585, 0xFFFFFF, 1, "folivra_wizarddlg");
    if (pageA) {
        // The four option captions are drawn inside one edit of page A, which must be ended
        // afterwards.
        TrlBeginControlEdit(kPageA);
        const POINT twenty{20, 0}, seventy{70, 0}, sixty{60, 0};
        DrawOptionCaption(pageA, "Style_Themes", 1588, 0, &twenty, kOptionColour);
        DrawOptionCaption(pageA, "Style_Custom", 1522, 0, &twenty, kOptionColour);
        DrawOptionCaption(pageA, "Orientation_Land", 1516, 0, &seventy, kOptionColour);
        DrawOptionCaption(pageA, "Orientation_Port", 1517, 0, &sixty, kOptionColour);
        TrlEndControlEdit();
        WizardPageASetup(0, reinterpret_cast<LPARAM>(pageA));
    }
    char close[MAX_PATH] = "";
    ResLibrary::LoadString(1506, close, sizeof close);
    TrlSetControlText(frame, "Close", close);
    return 1;
}

// The title is the frame's own label. The pages' labels are released by their own destroyed
// handlers.
int WizardFrameDestroyed(WPARAM, LPARAM) {
    wizard().title.reset();
    return 1;
}

int WizardClose(WPARAM, LPARAM) {
    // Undoes what WizardNext may have stored, before startBook reads the mode to decide on a
    // background.
    SetProjectTemplateMode(wizard().savedMode);
    SetPageOrientation(wizard().savedOrientation);
    TrlEndDialog(kFrame);
    ProjectScreen* book = BookScreen();
    if (!book)
        return 1;
    // With no book yet, or photos handed over by the project manager, a book starts all the same.
    const int fromModule = int(GetPrivateProfileIntA("DEFAULT", "FromModule", 1, iniPath().c_str()));
    // A missing FromModule key counts as 1 and starts a book. A book with pages and FromModule 0
    // is left as it is and its window shown.
    if (book->PageCount() == 0 || fromModule != 0)
        startBook();
    else if (HWND window = TrlFindScreen("folivra_screenproject"))
        ShowWindow(window, SW_SHOW);
    return 1;
}

int WizardPageASetup(WPARAM w, LPARAM l) {
    HWND page = screenOf(w, l, kPageA);
    Wizard& z = wizard();
    // Saved before the page is checked, so WizardClose has values to restore even without a page.
    z.savedMode = GetProjectTemplateMode();
    z.savedOrientation = GetPageOrientation();
    if (!page)
        return 1;
    TrlCheckRadio(page, z.savedMode ? "Style_Custom" : "Style_Themes");
    // Orientation 1 is portrait, and other values select landscape.
    TrlCheckRadio(page, z.savedOrientation == 1 ? "Orientation_Port" : "Orientation_Land");
    FitButtonCaption(page, "Next", 1598, nullptr, 1);
    z.styleLabel = label<StaticLabelWnd>(page, "Style_TextWnd", 1586, kLabelColour, 1, kPageA);
    z.orientationLabel = label<StaticLabelWnd>(page, "Orientation_TextWnd", 1587, kLabelColour, 1, kPageA);
    return 1;
}

int WizardPageADestroyed(WPARAM, LPARAM) {
    wizard().styleLabel.reset();
    wizard().orientationLabel.reset();
    return 1;
}

int WizardNext(WPARAM, LPARAM) {
    WaitCursor wait;
    HWND pageA = TrlFindScreen(kPageA);
    if (!pageA)
        return 1;
    const bool themes = TrlIsRadioChecked(pageA, "Style_Themes") != 0;
    // Mode, content kind and orientation are stored before the page is set up, since the grid
    // paths are built from them.
    SetProjectTemplateMode(themes ? 0 : 1);
    SetContentKind(themes ? kKindThemes : kKindCustomBook);
    SetPageOrientation(TrlIsRadioChecked(pageA, "Orientation_Land") ? 0 : 1);
    const char* target = themes ? kPageB : kPageC;
    // Pages are hidden rather than destroyed, so page A keeps its radios for "Back" and an
    // existing target page is shown again instead of being created twice.
    ShowWindow(pageA, SW_HIDE);
    HWND page = TrlFindScreen(target);
    if (page)
        ShowWindow(page, SW_SHOW);
    else
        page = createPage(target);
    // The grids are rebuilt on every "Next", from the orientation now chosen.
    if (themes)
        WizardPageBSetup(0, reinterpret_cast<LPARAM>(page));
    else
        WizardPageCSetup(0, reinterpret_cast<LPARAM>(page));
    return 1;
}

// Dresses the page when it is created. The grid is left to WizardPageBSetup, which runs again on
// each "Next".
int WizardPageBCreated(WPARAM w, LPARAM l) {
    HWND page = screenOf(w, l, kPageB);
    if (!page)
        return 1;
    styleCombo(page, "Themes");
    wizard().themeLabel = label<StaticLabelWnd>(page, "SelectTheme_TextWnd", 1590, kLabelColour, 1, kPageB);
    return 1;
}

int WizardPageBSetup(WPARAM w, LPARAM l) {
    HWND page = screenOf(w, l, kPageB);
    Wizard& z = wizard();
    // The old grid is released here, before makeCells uses the same cell ids again.
    z.themes = std::make_unique<TemplateGrid>();
    if (!page)
        return 1;
    // The combo is filled first because loadThemeGrid reads its text to find the category.
    FillCatalogCombo(kPageB, "Themes");
    loadThemeGrid(*z.themes, page);
    // A double click on a theme page finishes as "Done" does.
    z.themes->SetActionHandler([](TemplateGrid&, TemplateGrid::Action action) {
        if (action == TemplateGrid::Action::DoubleClick)
            WizardDoneB(0, 0);
    });
    // Rows are four cells wide, so "w_2" gives the step across and "w_5", the first cell of the
    // second row, the step down.
    makeCells(*z.themes, page, "w_1", "w_2", "w_5", kThemeBase);
    return 1;
}

int WizardPageBDestroyed(WPARAM, LPARAM) {
    wizard().themes.reset();
    wizard().themeLabel.reset();
    return 1;
}

int WizardThemesChanged(WPARAM, LPARAM) {
    TemplateGrid* grid = wizard().themes.get();
    HWND page = TrlFindScreen(kPageB);
    if (!grid || !page)
        return 1;
    grid->DropStaleAlbumItems();
    SaveCatalogDefault(kPageB, "Themes");
    // The cells stay. The old album is saved if changed and emptied, then the new category is
    // loaded and the scroll bar set up for it.
    saveAndClear(*grid);
    loadThemeGrid(*grid, page);
    grid->SetupScroll();
    grid->LoadVisible();
    return 1;
}

int WizardThemeScroll(WPARAM, LPARAM l) {
    scrollGrid(wizard().themes.get(), l);
    return 1;
}

int WizardBack(WPARAM, LPARAM) {
    // Hides both pages without asking which one is showing, and skips one not created yet.
    for (const char* name : {kPageB, kPageC})
        if (HWND page = TrlFindScreen(name))
            ShowWindow(page, SW_HIDE);
    if (HWND pageA = TrlFindScreen(kPageA))
        ShowWindow(pageA, SW_SHOW);
    return 1;
}

int WizardDoneB(WPARAM, LPARAM) {
    WaitCursor wait;
    TemplateGrid* grid = wizard().themes.get();
    ProjectScreen* book = BookScreen();
    if (book && book->View() && grid) {
        const int index = albumIndexOf(*grid);
        grid->SavePosition(index);
        SaveCatalogDefault(kPageB, "Themes");
        // The path is handed over before the dialog ends, because destroying page B releases the
        // grid.
        SetChosenPageItem(grid->CurrentPath());
        book->OnCommand(203, index, 0);
    }
    // Reached even when the choice could not be stored. startBook then uses the page chosen
    // earlier or the default.
    TrlEndDialog(kFrame);
    startBook();
    return 1;
}

int WizardPageCCreated(WPARAM w, LPARAM l) {
    HWND page = screenOf(w, l, kPageC);
    if (!page)
        return 1;
    Wizard& z = wizard();
    styleCombo(page, "Page");
    z.backgroundLabel = label<StaticLabelWnd>(page, "SelectBk_TextWnd", 1593, kLabelColour, 1, kPageC);
    z.layoutLabel = label<StaticLabelWnd>(page, "SelectLayout_TextWnd", 1594, kLabelColour, 1, kPageC);
    // The width is the measured text plus 2, so a text of 80 gives 82. It is measured in font 1,
    // the one the label was made with, while the photos label uses font 0 for both.
    if (z.layoutLabel)
        z.layoutLabel->ResizeTo(TextWidth(z.layoutLabel->Text(), 1) + 2, false);
    z.photosLabel = label<StaticLabelWnd>(page, "Photos_TextWnd", 1595, kLabelColour, 0, kPageC);
    if (z.photosLabel)
        z.photosLabel->ResizeTo(TextWidth(z.photosLabel->Text(), 0) + 2, true);
    return 1;
}

int WizardPageCSetup(WPARAM w, LPARAM l) {
    HWND page = screenOf(w, l, kPageC);
    Wizard& z = wizard();
    z.pair = std::make_unique<GridPair>();
    if (!page)
        return 1;
    // The kind is switched for each grid's loading and put back at the end, so the rest of the
    // program still sees the kind WizardNext set.
    const unsigned kind = GetContentKind();
    SetContentKind(kKindBackgrounds);
    z.pair->background.SetScrollBarName("BkgroundScroll");
    z.pair->background.Load(1, 4, 1, formatted("%s_%s.fls", OrientationFolder(), "Bk").c_str(), "Bk");
    makeCells(z.pair->background, page, "w_1", "w_2", nullptr, kBackgroundBase);
    SetContentKind(kKindLayouts);
    FillCatalogCombo(kPageC, "Page");
    loadLayoutGrid(z.pair->layout, page);
    // The layout grid is one row starting at "w_5", below the background's row from "w_1".
    makeCells(z.pair->layout, page, "w_5", "w_6", nullptr, kLayoutBase);
    SetContentKind(kind);
    return 1;
}

int WizardPageCDestroyed(WPARAM, LPARAM) {
    Wizard& z = wizard();
    z.pair.reset();
    z.backgroundLabel.reset();
    z.layoutLabel.reset();
    z.photosLabel.reset();
    return 1;
}

int WizardBackgroundScroll(WPARAM, LPARAM l) {
    scrollGrid(WizardBackgroundGrid(), l);
    return 1;
}

int WizardLayoutScroll(WPARAM, LPARAM l) {
    scrollGrid(WizardLayoutGrid(), l);
    return 1;
}

// Reloads the layouts for the newly picked category and leaves the background grid alone. The
// combo's choice becomes the default in WizardDoneC, not here.
int WizardPageChanged(WPARAM, LPARAM) {
    TemplateGrid* grid = WizardLayoutGrid();
    HWND page = TrlFindScreen(kPageC);
    if (!grid || !page)
        return 1;
    const unsigned kind = GetContentKind();
    SetContentKind(kKindLayouts);
    saveAndClear(*grid);
    loadLayoutGrid(*grid, page);
    grid->SetupScroll();
    grid->LoadVisible();
    SetContentKind(kind);
    return 1;
}

int WizardDoneC(WPARAM, LPARAM) {
    WaitCursor wait;
    TemplateGrid* background = WizardBackgroundGrid();
    TemplateGrid* layout = WizardLayoutGrid();
    if (background && layout) {
        // Both positions are saved even if the layout turns out to have no page file.
        background->SavePosition(albumIndexOf(*background));
        layout->SavePosition(albumIndexOf(*layout));
        SaveCatalogDefault(kPageC, "Page");
        char page[MAX_PATH];
        ProjectScreen* book = BookScreen();
        // The layout item is turned into a page path, which must exist. Page and background are
        // then set together, and if a test fails both keep their earlier values.
        if (ThemeItemToPagePath(layout->CurrentPath(), page) && FileExists(page) && book && book->View()) {
            SetChosenPageItem(page);
            SetChosenBackgroundItem(background->CurrentPath());
        }
    }
    TrlEndDialog(kFrame);
    startBook();
    return 1;
}

}  // namespace folivra
