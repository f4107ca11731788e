// Putting a chosen piece of content on the open book: a theme builds the book
// anew, a layout, background, edge or frame changes the page being edited.
// The template dialog's "Apply" and a choice in the option pop-ups run it.
#pragma once

namespace folivra {

class TemplateGrid;

// The one grid the template, theme and clip-art dialogs and the option
// pop-ups share (only one of these screens is open at a time); null when
// none is made.
TemplateGrid* DialogGrid();
// Deletes the grid in the slot and puts a new empty one there.
TemplateGrid& NewDialogGrid();
void DeleteDialogGrid();
// Takes the grid out of the slot without freeing it yet (a cell of it may be
// running the choice that closed its screen); freed with the next grid.
void RetireDialogGrid();

// Applies the grid's current item by content kind (0 theme, 1 layout,
// 2 background, 3 edge, 4 frame) to the workspace's book or shown page and
// saves the item's album position; then the custom panel's "Blank
// background" box is cleared, the page repainted and command 203 (the
// item's album index) goes to the workspace. 0 with nothing changed when the
// workspace, its page editor or the grid is missing, or for another kind.
int ApplyGridChoice(TemplateGrid* grid, unsigned kind);

// "Apply" of the template dialog: the dialog grid's choice by the module's
// content kind, then "folivra_selecttemplate" is ended (harmless when it is
// not open). 1.
int ApplyTemplateChoice();

}  // namespace folivra
