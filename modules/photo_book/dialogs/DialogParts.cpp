/*
 * Carries the steps that the content dialogs' handlers have in common, from finding their window
 * to writing the album back at the end. A setup handler finds its window, has a grid filled from
 * the path of the combo's category, then has the cells made, which also loads the visible
 * thumbnails. The title label lives in one slot shared by the dialogs, so each must reset it when
 * it is destroyed. Albums have to be saved before a dialog ends, because the grid goes with it.
 */
#include "DialogParts.h"

#include "ApplyTemplateChoice.h"
#include "BookDialogs.h"
#include "Catalogs.h"
#include "FolivraModule.h"
#include "TemplateGrid.h"

#include "support/ModuleShell.h"
#include "trellui/Trellui.h"

namespace folivra {

HWND DialogScreen(WPARAM w, LPARAM l, const char* name) {
    if (HWND h = reinterpret_cast<HWND>(l); h && IsWindow(h))
        return h;
    if (HWND h = reinterpret_cast<HWND>(w); h && IsWindow(h))
        return h;
    return TrlFindScreen(name);
}

void MakeDialogCells(TemplateGrid& grid, HWND dialog, const char* first, const char* across, const char* down) {
    RECT r0{}, r1{}, r2{};
    TrlGetControlRect(dialog, first, &r0);
    TrlGetControlRect(dialog, across, &r1);
    TrlGetControlRect(dialog, down, &r2);
    grid.CreateCells("TemplateWnd", "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, r0, r1, r2, dialog, 500, dialog);
    grid.LoadVisible();
}

int AlbumIndexOfCurrent(TemplateGrid& grid) {
    // A result of 0 can mean the first item or no match; callers cannot tell them apart.
    const int index = grid.Album().FindPath(grid.CurrentPath());
    return index < 0 ? 0 : index;
}

void SaveChangedAlbum(TemplateGrid& grid) {
    if (grid.AlbumChanged() && grid.AlbumPath()[0])
        grid.Album().Save(grid.AlbumPath());
}

void CloseKeepingAlbum(const char* dialog) {
    if (TemplateGrid* grid = DialogGrid(); grid && grid->AlbumPath()[0]) {
        // Stale items go before the save, so that what is written no longer lists them.
        grid->DropStaleAlbumItems();
        SaveChangedAlbum(*grid);
    }
    TrlEndDialog(dialog);
}

void StyleDialogCombo(HWND dialog, const char* combo) {
    // Adds bits 1 and 4 and keeps the others: a style of 2 becomes 7.
    TrlSetComboStyle(dialog, combo, TrlGetComboStyle(dialog, combo) | 5);
    COLORREF first = 0, second = 0;
    // Read first so that the second colour can be handed back unchanged.
    TrlGetComboColors(dialog, combo, &first, &second);
    TrlSetComboColors(dialog, combo, 0xFF6058, second);
    TrlSetComboFont(dialog, combo, LabelFont(0));
}

void CaptionCloseButton(HWND dialog) {
    char close[MAX_PATH] = "";
    if (ResLibrary::LoadString(1506, close, sizeof close) > 0)
        TrlSetControlText(dialog, "Close", close);
}

void FitButtonPair(HWND dialog, const char* first, int firstString, const char* second, int secondString) {
    int grown = 0;
    FitButtonCaption(dialog, first, firstString, &grown, 1);
    if (grown)
        MoveControlLeft(dialog, first, grown, 0);
    // Cleared so that the first button's growth cannot be counted twice. If the first grows by 10
    // and the second by 6, the first moves left 16 in all and the second 6.
    grown = 0;
    FitButtonCaption(dialog, second, secondString, &grown, 1);
    if (grown) {
        MoveControlLeft(dialog, first, grown, 0);
        MoveControlLeft(dialog, second, grown, 0);
    }
}

}  // namespace folivra

namespace folivra {

std::unique_ptr<TransparentWnd>& DialogTitleSlot() {
    static std::unique_ptr<TransparentWnd> label;
    return label;
}

// The slot keeps ownership; the pointer is null while no title exists and dangles once the slot is
// reset.
StaticLabelWnd* DialogTitleLabel() { return DialogTitleSlot().get(); }

std::string DialogCategoryPath(HWND dialog, const char* combo, const char* kind) {
    char text[MAX_PATH] = "";
    TrlGetComboText(dialog, combo, text, sizeof text);
    char catalog[MAX_PATH] = "", path[MAX_PATH] = "";
    CatalogFileOfKind(kind, catalog);
    if (!FindCatalogPath(catalog, path, text))
        lstrcpynA(path, text, MAX_PATH);
    return path;
}

}  // namespace folivra
