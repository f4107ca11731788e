// The mini browser docked at the work window's left edge beside a module's
// frame: shown or hidden, with the frame moved to stand beside it.
#pragma once

#include "win32.h"

// Shows (the mini browser gets message 2) or hides (message 3) the docked
// panel; the frame's left edge goes to `width` + 11 or 0, over the work
// window's client width and height. While the panel is detached a hide
// leaves it as it is. `shown` is set as the panel now is, `menuText` (may be
// null) updates the menu caption, and the frame refreshes (2054, w 1).
void ShowDockedPanel(HWND frame, int show, int detached, int width, int* shown, void (*menuText)());
// The mini browser's window width on the screen (0 without one).
int DockedPanelWidth();
