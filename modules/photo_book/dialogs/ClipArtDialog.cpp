// "folivra_selectclipart": clip art onto the page being edited.
#include "BookDialogs.h"

#include "ApplyTemplateChoice.h"
#include "Catalogs.h"
#include "ClipArtPath.h"
#include "ContentState.h"
#include "DialogParts.h"
#include "FolivraModule.h"
#include "TemplateGrid.h"

#include "editing/DocLock.h"
#include "orlo/OrloDLL.h"
#include "project_engine/ProjectEditWnd.h"
#include "project_engine/ProjectScreen.h"
#include "support/ModuleShell.h"
#include "trellui/Trellui.h"

#include <memory>

namespace folivra {

namespace {

constexpr const char* kDialog = "folivra_selectclipart";
// The limit is compared with the page's layer count before each insert: a page with 99 layers
// takes one more, a page with 100 takes none.
constexpr int kMaxLayers = 100;

// The category of the combo as the grid's album, in clip-art mode.
void loadClipArt(TemplateGrid& grid, HWND dialog) {
    // The combo must be filled before this runs, since its text picks the album: a category path
    // "X" gives the album "X.fls". A category missing from the catalog gives its own text instead.
    const std::string album = DialogCategoryPath(dialog, "Themes", "ClipArts") + ".fls";
    SetClipArtMode(1);
    grid.SetScrollBarName("AlbumScroll");
    grid.Load(3, 4, 0, album.c_str(), "ClipArts");
}

// A null page or a failed lock counts as 0 layers. The count is copied out first because the
// pointer must not be used after GlobalUnlock.
int layerCount(HGLOBAL page) {
    auto* image = page ? static_cast<LayeredImage*>(GlobalLock(page)) : nullptr;
    if (!image)
        return 0;
    const int count = image->layerCount;
    GlobalUnlock(page);
    return count;
}

void closeDialog() {
    SetClipArtMode(0);
    SetClipArtScreenOpen(false);
    TrlEndDialog(kDialog);
}

}  // namespace

int RunClipArtDialog() {
    HWND screen = TrlFindScreen(kWorkspaceScreen);
    if (!screen)
        return 0;
    SetClipArtMode(1);
    RunSkinScreen(screen, kDialog);
    return 1;
}

int ClipArtDialogSetup(WPARAM w, LPARAM l) {
    HWND dialog = DialogScreen(w, l, kDialog);
    if (!dialog)
        return 1;
    CornerCutRegion(dialog, 394, 380, true);
    FitButtonPair(dialog, "Add", 1577, "Cancel", 1578);
    // Clip art put on the page while the dialog is open is sized and cascaded.
    SetClipArtScreenOpen(true);
    // The order matters: the grid must exist and the combo be filled before loadClipArt, and the
    // entries be loaded before MakeDialogCells asks for the visible thumbnails.
    TemplateGrid& grid = NewDialogGrid();
    FillClipArtCombo();
    loadClipArt(grid, dialog);
    // A double click adds that entry alone.
    grid.SetActionHandler([](TemplateGrid& g, TemplateGrid::Action action) {
        if (action != TemplateGrid::Action::DoubleClick)
            return;
        // ClipArtDialogAdd inserts every selected entry, so the selection is cut down to the
        // current one first.
        g.SelectOnly(g.CurrentIndex());
        ClipArtDialogAdd(0, 0);
    });
    MakeDialogCells(grid, dialog, "w_1", "w_2", "w_5");
    CaptionCloseButton(dialog);
    return 1;
}

int ClipArtDialogCreated(WPARAM w, LPARAM l) {
    HWND dialog = DialogScreen(w, l, kDialog);
    if (!dialog)
        return 1;
    StyleDialogCombo(dialog, "Themes");
    DialogTitleSlot() = DialogLabel<TransparentWnd>(dialog, "TextTemplate", 1551, 0xFFFFFF, 1,
                                          DT_CENTER | DT_VCENTER | DT_SINGLELINE, kDialog);
    return 1;
}

int ClipArtDialogDestroyed(WPARAM, LPARAM) {
    DeleteDialogGrid();
    DialogTitleSlot().reset();
    // Both flags are cleared here as well as in closeDialog, so an ending that does not go through
    // closeDialog leaves the same state.
    SetClipArtMode(0);
    SetClipArtScreenOpen(false);
    return 1;
}

int ClipArtDialogCategory(WPARAM, LPARAM) {
    TemplateGrid* grid = DialogGrid();
    HWND dialog = TrlFindScreen(kDialog);
    if (!grid || !dialog)
        return 1;
    SaveCatalogDefault(kDialog, "Themes");
    // Changes to the outgoing album are written before loadClipArt puts the new category into the
    // grid.
    if (grid->AlbumChanged()) {
        SaveChangedAlbum(*grid);
        grid->Album().Clear();
    }
    grid->ClearEntries();
    loadClipArt(*grid, dialog);
    grid->SetupScroll();
    grid->LoadVisible();
    return 1;
}

int ClipArtDialogAdd(WPARAM, LPARAM) {
    ProjectScreen* book = BookScreen();
    ProjectEditWnd* view = book ? book->View() : nullptr;
    TemplateGrid* grid = DialogGrid();
    if (!view || !grid)
        return 1;
    editing::WaitCursor wait;
    grid->SavePosition(grid->CurrentIndex());
    // One undo step takes back everything this "Add" puts on the page.
    view->BeginUndoGroup();
    // Counts the insert calls, not their success, and goes to InsertFileLayer as the last
    // argument. With three entries selected and the second one's path refused, the calls get 0 and
    // 1.
    int tried = 0;
    for (int i = 0; i < grid->Count(); ++i) {
        if (!grid->IsSelected(i))
            continue;
        // Read again for each entry because the inserts change it. If each insert adds one layer,
        // a page with 98 layers and five entries selected takes two, then the message is shown and
        // the rest are dropped. The dialog still closes.
        if (layerCount(view->Page()) >= kMaxLayers) {
            ResLibrary::MessageBox(kStringMaximumLayers, TrlFindScreen(kDialog), kStrTitle, MB_ICONEXCLAMATION);
            break;
        }
        char path[MAX_PATH] = "";
        const TemplateEntry* entry = grid->Entry(i);
        // A record naming a file outside the clip-art folder is not opened.
        if (!entry || !ClipArtFilePath(entry->path, path))
            continue;
        view->InsertFileLayer(-1, path, 0, 1, tried);
        ++tried;
    }
    // Ending the dialog deletes the grid, so `grid` must not be used below; the view belongs to
    // the book and stays.
    closeDialog();
    if (view->GetHwnd())
        SetFocus(view->GetHwnd());
    return 1;
}

int ClipArtDialogCancel(WPARAM, LPARAM) {
    // Saved before closeDialog, while the grid and its album still exist.
    if (TemplateGrid* grid = DialogGrid())
        SaveChangedAlbum(*grid);
    closeDialog();
    return 1;
}

}  // namespace folivra
