// Pieces the photo book's content dialogs share: the dialog's screen window,
// the grid's cells from the skin's cell rectangles, styled combos and labels.
#pragma once

#include "DialogRoutines.h"
#include "LabelWnd.h"
#include "win32.h"

#include <memory>
#include <string>

namespace folivra {

class TemplateGrid;

// The screen window a handler was sent (the argument, else the named screen).
HWND DialogScreen(WPARAM w, LPARAM l, const char* name);
// Cells "first", "across" (next line) and "down" (next cell in a line) on the
// dialog, base id 500, then the visible thumbnails.
void MakeDialogCells(TemplateGrid& grid, HWND dialog, const char* first, const char* across, const char* down);
// The grid's current item's index in its album, 0 when it is not there.
int AlbumIndexOfCurrent(TemplateGrid& grid);
// A changed album is written back to its path.
void SaveChangedAlbum(TemplateGrid& grid);
// "Cancel" of the template and theme dialogs: the album, freed of items
// whose files are gone, saved when it changed; the dialog ended.
void CloseKeepingAlbum(const char* dialog);
// The combo in the module's list colours and font.
void StyleDialogCombo(HWND dialog, const char* combo);
// The "Close" button's caption (string 1506).
void CaptionCloseButton(HWND dialog);
// Fits two buttons to their strings; both move left by what the second grew,
// the first also by its own growth.
void FitButtonPair(HWND dialog, const char* first, int firstString, const char* second, int secondString);
// A label over a control with the dialog's own bitmap under it; null when it
// cannot be made.
template <class Label>
std::unique_ptr<Label> DialogLabel(HWND dialog, const char* control, int stringId, COLORREF colour, int font,
                                   UINT format, const char* bitmap) {
    auto made = std::make_unique<Label>();
    if (!SetupTransparentLabel(made.get(), dialog, control, stringId, colour, font, format, bitmap))
        return nullptr;
    return made;
}

// The title label of the open dialog (one dialog is open at a time).
std::unique_ptr<TransparentWnd>& DialogTitleSlot();

// The Path of the combo's category in the catalog of `kind`, else the text.
std::string DialogCategoryPath(HWND dialog, const char* combo, const char* kind);

}  // namespace folivra
