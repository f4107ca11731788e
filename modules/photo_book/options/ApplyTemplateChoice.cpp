#include "ApplyTemplateChoice.h"

#include "ContentPaths.h"
#include "ContentState.h"
#include "FolivraIds.h"
#include "FolivraModule.h"
#include "TemplateGrid.h"

#include "project_engine/PageRoutines.h"
#include "project_engine/ProjectEditWnd.h"
#include "project_engine/ProjectModuleState.h"
#include "project_engine/ProjectScreen.h"
#include "project_engine/SavePrompt.h"
#include "support/Paths.h"
#include "support/ModuleShell.h"
#include "trellui/Trellui.h"

#include <memory>

namespace folivra {

namespace {

std::unique_ptr<TemplateGrid>& slot() {
    static std::unique_ptr<TemplateGrid> grid;
    return grid;
}

// Shows the wait cursor while a step runs and puts the old one back.
class BusyCursor {
public:
    BusyCursor() : previous_(SetCursor(LoadCursorA(nullptr, IDC_WAIT))) {}
    ~BusyCursor() { SetCursor(previous_); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    HCURSOR previous_;
};

// The book starts again from the chosen theme page, unsaved and untitled.
void applyTheme(ProjectScreen& book, ProjectEditWnd& view, const char* path) {
    SetChosenPageItem(path);
    view.ClosePage(1);
    book.ResetPages();
    book.SetTemplatePath(path);
    // A theme brings its own page backgrounds.
    book.SetBookBackground("");
    book.BuildNewBook();
    EnableTemplateCustomize(1);
    SetLastPhotoPath("");
    SetProjectPath("");
    ShowProjectTitle();
    SetProjectModified(0);
}

// The shown page takes the layout of the chosen item, keeping its photos.
void applyLayout(ProjectEditWnd& view, const char* path) {
    char page[MAX_PATH] = "";
    if (ThemeItemToPagePath(path, page) && FileExists(page))
        view.ChangeLayout(page);
    SetProjectModified(1);
}

// The chosen picture, scaled to the old one, fills the page's background
// layer from its corner; 0 when the page has no background layer.
int applyBackground(ProjectEditWnd& view, const char* path) {
    const int layer = FindBackgroundLayer(view.Page());
    if (layer < 0)
        return 0;
    view.BeginUndoGroup();
    if (view.PlacePhoto(path, layer, 1, 1, -1))
        view.SetLayerOrigin(layer, 0, 0);
    return 1;
}

void clearBlankBackground() {
    HWND screen = TrlFindScreen(kWorkspaceScreen);
    char box[MAX_PATH] = "";
    if (screen && ResLibrary::LoadString(kStrBlankBackground, box, sizeof box) > 0)
        TrlSetCheck(screen, box, 0);
}

}  // namespace

TemplateGrid* DialogGrid() { return slot().get(); }

static std::unique_ptr<TemplateGrid>& retired() {
    static std::unique_ptr<TemplateGrid> grid;
    return grid;
}

TemplateGrid& NewDialogGrid() {
    retired().reset();
    slot().reset();
    slot() = std::make_unique<TemplateGrid>();
    return *slot();
}

void DeleteDialogGrid() {
    retired().reset();
    slot().reset();
}

void RetireDialogGrid() {
    if (slot())
        retired() = std::move(slot());
}

int ApplyGridChoice(TemplateGrid* grid, unsigned kind) {
    ProjectScreen* book = BookScreen();
    ProjectEditWnd* view = book ? book->View() : nullptr;
    if (!view || !grid || kind > kKindFrames)
        return 0;
    BusyCursor wait;
    // Copied: a theme rebuilds the book, and the grid's path must outlive it.
    char path[MAX_PATH];
    lstrcpynA(path, grid->CurrentPath(), MAX_PATH);
    const int found = grid->Album().FindPath(path);
    const int index = found < 0 ? 0 : found;
    grid->SavePosition(index);
    bool clearBox = true;
    switch (kind) {
    case kKindThemes:
        applyTheme(*book, *view, path);
        break;
    case kKindLayouts:
        applyLayout(*view, path);
        break;
    case kKindBackgrounds:
        clearBox = applyBackground(*view, path) != 0;
        break;
    case kKindEdges:
        view->BeginUndoGroup();
        view->ApplyEdge(path);
        break;
    default:
        view->BeginUndoGroup();
        view->ApplyFrame(path);
        break;
    }
    if (clearBox)
        clearBlankBackground();
    InvalidateRect(view->GetHwnd(), nullptr, TRUE);
    UpdateWindow(view->GetHwnd());
    book->OnCommand(203, index, 0);
    return 1;
}

int ApplyTemplateChoice() {
    ApplyGridChoice(DialogGrid(), GetContentKind());
    TrlEndDialog("folivra_selecttemplate");
    return 1;
}

}  // namespace folivra
