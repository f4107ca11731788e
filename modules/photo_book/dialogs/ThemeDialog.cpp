// "folivra_selectthemes": another theme for the whole book.
#include "BookDialogs.h"

#include "ApplyTemplateChoice.h"
#include "Catalogs.h"
#include "ContentPaths.h"
#include "ContentState.h"
#include "DialogParts.h"
#include "FolivraModule.h"
#include "TemplateGrid.h"

#include "editing/DocLock.h"
#include "project_engine/PageRoutines.h"
#include "project_engine/ProjectEditWnd.h"
#include "project_engine/ProjectFile.h"
#include "project_engine/ProjectFolders.h"
#include "project_engine/ProjectModuleState.h"
#include "project_engine/ProjectScreen.h"
#include "support/ModuleShell.h"
#include "trellui/Trellui.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>

namespace folivra {

namespace {

constexpr const char* kDialog = "folivra_selectthemes";
constexpr UINT kCentredLine = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
// The warning keeps its two lines.
constexpr UINT kCentredLines = DT_CENTER | DT_WORDBREAK;
constexpr int kStrSaveFailed = 1621;

std::unique_ptr<StaticLabelWnd>& warning() {
    static std::unique_ptr<StaticLabelWnd> label;
    return label;
}

std::string formatted(const char* fmt, const char* a, const char* b, const char* c) {
    char out[MAX_PATH];
    const int n = std::snprintf(out, sizeof out, fmt, a, b, c);
    return n > 0 && n < MAX_PATH ? out : "";
}

// The theme pages of the combo's category, as theme pages (not clip art).
void loadThemes(TemplateGrid& grid, HWND dialog) {
    const std::string path = DialogCategoryPath(dialog, "Themes", "Theme");
    const unsigned kind = GetContentKind();
    const int clipArt = GetClipArtMode();
    SetContentKind(kKindThemes);
    SetClipArtMode(0);
    grid.SetScrollBarName("AlbumScroll");
    grid.Load(2, 3, 1, formatted("%s_%s_%s.fls", OrientationFolder(), "Theme", path.c_str()).c_str(),
              formatted("%s\\%s\\%s", OrientationFolder(), "Theme", path.c_str()).c_str());
    SetClipArtMode(clipArt);
    SetContentKind(kind);
}

// Removes the temporary project and leaves the temporary mode, however the
// change ends.
class TempProject {
public:
    TempProject() {
        GetTempProjectPath(path_);
        SetTempProjectMode(1);
    }
    ~TempProject() {
        DeleteProjectAndFolder(path_);
        SetTempProjectMode(0);
    }
    TempProject(const TempProject&) = delete;
    TempProject& operator=(const TempProject&) = delete;
    const char* Path() const { return path_; }

private:
    char path_[MAX_PATH] = "";
};

}  // namespace

int RunThemeDialog() {
    HWND screen = TrlFindScreen(kWorkspaceScreen);
    if (!screen)
        return 0;
    RunSkinScreen(screen, kDialog);
    return 1;
}

StaticLabelWnd* ThemeWarningLabel() { return warning().get(); }

int ThemeDialogSetup(WPARAM w, LPARAM l) {
    HWND dialog = DialogScreen(w, l, kDialog);
    if (!dialog)
        return 1;
    CornerCutRegion(dialog, 436, 421, true);
    TemplateGrid& grid = NewDialogGrid();
    FillCatalogCombo(kDialog, "Themes");
    loadThemes(grid, dialog);
    // A double click on a theme page applies it.
    grid.SetActionHandler([](TemplateGrid&, TemplateGrid::Action action) {
        if (action == TemplateGrid::Action::DoubleClick)
            ThemeDialogApply(0, 0);
    });
    MakeDialogCells(grid, dialog, "w_1", "w_2", "w_4");
    FitButtonPair(dialog, "Apply", 1579, "Cancel", 1578);
    CaptionCloseButton(dialog);
    return 1;
}

int ThemeDialogCreated(WPARAM w, LPARAM l) {
    HWND dialog = DialogScreen(w, l, kDialog);
    if (!dialog)
        return 1;
    StyleDialogCombo(dialog, "Themes");
    // The skin's buttons draw one line: the caption's two lines side by side.
    char download[MAX_PATH] = "";
    if (ResLibrary::LoadString(1603, download, sizeof download) > 0) {
        for (char* p = download; *p; ++p)
            if (*p == '\n')
                *p = ' ';
        TrlSetControlText(dialog, "Download", download);
    }
    DialogTitleSlot() = DialogLabel<TransparentWnd>(dialog, "TextTemplate", 1590, 0xFFFFFF, 1, kCentredLine, kDialog);
    warning() = DialogLabel<StaticLabelWnd>(dialog, "Warning_TextWnd", 1604, 0x665F5C, 0, kCentredLines, kDialog);
    return 1;
}

int ThemeDialogDestroyed(WPARAM, LPARAM) {
    DeleteDialogGrid();
    DialogTitleSlot().reset();
    warning().reset();
    return 1;
}

int ThemeDialogCategory(WPARAM, LPARAM) {
    TemplateGrid* grid = DialogGrid();
    HWND dialog = TrlFindScreen(kDialog);
    if (!grid || !dialog)
        return 1;
    grid->DropStaleAlbumItems();
    SaveCatalogDefault(kDialog, "Themes");
    SaveChangedAlbum(*grid);
    grid->Album().Clear();
    grid->ClearEntries();
    loadThemes(*grid, dialog);
    grid->SetupScroll();
    grid->LoadVisible();
    return 1;
}

int ThemeDialogCancel(WPARAM, LPARAM) {
    CloseKeepingAlbum(kDialog);
    return 1;
}

int ThemeDialogApply(WPARAM, LPARAM) {
    TemplateGrid* grid = DialogGrid();
    // An empty category has nothing to choose.
    if (!grid || !grid->CurrentPath()[0]) {
        TrlEndDialog(kDialog);
        return 1;
    }
    // Copied: ending the dialog deletes the grid.
    char chosen[MAX_PATH];
    lstrcpynA(chosen, grid->CurrentPath(), MAX_PATH);
    const int index = AlbumIndexOfCurrent(*grid);
    grid->SavePosition(index);
    SaveCatalogDefault(kDialog, "Themes");
    SetChosenPageItem(chosen);
    ProjectScreen* book = BookScreen();
    if (book)
        book->OnCommand(203, index, 0);
    TrlEndDialog(kDialog);
    if (book && book->View())
        ChangeBookTheme(*book, chosen);
    return 1;
}

bool ReadProjectPhotos(const char* path, std::vector<std::string>* photos) {
    photos->clear();
    const int pages = GetProjectPageCount(path);
    if (pages <= 0)
        return false;
    // A page holds at most 100 layers, so this many photo slots at most.
    const int capacity = pages * 100;
    std::vector<char> buffers(size_t(capacity) * MAX_PATH, '\0');
    auto* paths = reinterpret_cast<char(*)[MAX_PATH]>(buffers.data());
    const int count = ListProjectPhotos(path, paths, nullptr, capacity);
    for (int i = 0; i < count && i < capacity; ++i)
        if (paths[i][0])
            photos->emplace_back(paths[i]);
    return true;
}

int ChangeBookTheme(ProjectScreen& book, const char* themePage) {
    ProjectEditWnd* view = book.View();
    if (!view || !themePage || !*themePage)
        return 0;
    editing::WaitCursor wait;
    // Copied: the page path may live in a buffer the rebuild clears.
    char theme[MAX_PATH];
    lstrcpynA(theme, themePage, MAX_PATH);
    TempProject temp;
    std::vector<std::string> photos;
    if (view->Page()) {
        // The photos are known safe before the book is dropped: the book is
        // written and read back first, else it stays as it is.
        if (!view->SaveProject(temp.Path(), kModuleId, 0))
            return 0;
        if (!ReadProjectPhotos(temp.Path(), &photos)) {
            ResLibrary::MessageBox(kStrSaveFailed, view->GetHwnd(), kStrTitle, MB_ICONSTOP);
            return 0;
        }
    }
    view->ClosePage(1);
    book.ResetPages();
    book.SetTemplatePath(theme);
    book.BuildNewBook();
    EnableTemplateCustomize(1);
    book.PlacePhotosWithProgress(photos, {});
    return 1;
}

void RemoveLeftoverTempProject() {
    char path[MAX_PATH] = "";
    GetTempProjectPath(path);
    if (*path && GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES)
        DeleteProjectAndFolder(path);
}

int IsWebAddress(const char* text) {
    if (!text)
        return 0;
    auto startsWith = [text](const char* scheme) {
        for (size_t i = 0; scheme[i]; ++i)
            if (std::tolower(static_cast<unsigned char>(text[i])) != scheme[i])
                return false;
        return true;
    };
    const size_t skip = startsWith("https://") ? 8 : startsWith("http://") ? 7 : 0;
    // A host must follow, and no blank or control character may stand anywhere.
    if (!skip || !text[skip] || std::strchr("/?#", text[skip]))
        return 0;
    for (const char* p = text; *p; ++p)
        if (static_cast<unsigned char>(*p) <= ' ')
            return 0;
    return 1;
}

int OpenThemesPage() {
    char set[MAX_PATH] = "", url[MAX_PATH] = "";
    GetModuleSetPath(set);
    GetPrivateProfileStringA("USER", "ThemesURL", "", url, 260, set);
    // The address comes from a settings file: only a web page is opened.
    if (!IsWebAddress(url))
        return 0;
    ShellExecuteA(nullptr, "open", url, nullptr, nullptr, SW_SHOWNORMAL);
    return 1;
}

int ThemeDialogDownload(WPARAM, LPARAM) {
    OpenThemesPage();
    return 1;
}

}  // namespace folivra
