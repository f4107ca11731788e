// The mini browser's panel window (class "SOBJMiniAlbumWnd"): a child of the
// work window that holds the current pane, either the mini album or the
// folder tree.
#pragma once

#include "win32.h"

namespace glance {

// Registers the panel's window class; 1 when registered now or before.
int RegisterPanelClass(HINSTANCE instance);
// Creates the (hidden) panel at `rect` in the work window; null on failure.
HWND CreatePanel(const RECT& rect, HWND parent);
// The panel window, null until it was created.
HWND PanelWindow();
// Index of the current pane: 0 mini album, 1 tree.
int CurrentPane();
// The current pane's window, or null.
HWND CurrentPaneWindow();
// A pane's window (0 mini album, 1 tree), or null while it has none.
HWND PaneWindow(int index);
// How often a pane's area was laid out.
int PaneLayouts(int index);
// A pane's background (its cut of the main window's background) and its
// thumbnail area's or tree host's part of it; null while it has none.
HGLOBAL PaneBackground(int index);
HGLOBAL PaneAreaBackground(int index);
// The folder the mini album was last told to show.
const char* AlbumFolder();

}  // namespace glance
