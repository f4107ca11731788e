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

// A page's working file as the full view shows it: flattened in a
// window-less editor (the workspace's page and its undo history stay as they
// are) with captions shown or hidden, the binder strip down its left edge,
// from `binder` or, when null, the content's binder. Null when the file
// cannot be read.
HGLOBAL RenderFullViewPage(const char* workPath, int captions, HGLOBAL binder = nullptr);
// Writes the picture as a page's preview JPEG, making its folder; false when
// it cannot (the next visit then renders the page again).
bool WritePagePreview(const char* previewPath, HGLOBAL picture);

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
