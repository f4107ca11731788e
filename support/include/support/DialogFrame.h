// What the modules' skinned dialogs do alike when their screen window is
// bound: find the top-level frame around it, cut that frame to the skin's
// outline, and reach the module's main window.
#pragma once

#include "win32.h"

// The top-level window `screen` sits in: its first ancestor that is not a
// child, or `screen` itself.
HWND DialogTopLevel(HWND screen);
// Cuts `frame` to the outline of region part `part` of the skin's region
// table, made at `screen`'s client size; nothing when the part is missing.
void ShapeDialogRegion(HWND screen, HWND frame, int part);
// The shell module's main window, null while there is none.
HWND ShellModuleWindow();
