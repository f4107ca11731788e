// The photo book's full view: the book's pages shown one at a time over the
// whole screen with the skin screen "folivra_fullview" floating over them,
// opened by the tool bar's "Full Screen" and left by "Exit" or Esc.
#pragma once

#include "win32.h"

class FullViewWnd;

namespace folivra {

// Opens the full view on the page shown in the workspace (any earlier one is
// closed first). 0 without a workspace book or while it is busy.
int OpenBookFullView();
// Closes the full view and its screen, back to the workspace on the page it
// showed last.
void ExitBookFullView();
// The open full view, null when none.
FullViewWnd* BookFullView();
// Closes it without touching the workspace (the module unloads).
void DropBookFullView();

// "folivra_fullview" and the tool bar's "Preview" button.
int OnFullViewCreated(WPARAM, LPARAM);
int OnFullViewZoomOut(WPARAM, LPARAM);
int OnFullViewZoomIn(WPARAM, LPARAM);
int OnFullViewBestFit(WPARAM, LPARAM);
int OnFullViewPrevious(WPARAM, LPARAM);
int OnFullViewNext(WPARAM, LPARAM);
int OnFullViewZoom(WPARAM, LPARAM);
int OnFullViewExit(WPARAM, LPARAM);
int OnToolbarFullScreen(WPARAM, LPARAM);

}  // namespace folivra
