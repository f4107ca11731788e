// What the modules' skinned dialogs do alike when their screen window is
// bound: find the top-level frame around it, cut that frame to the skin's
// outline, and reach the module's main window.
#pragma once

#include "win32.h"

class SkinScreen;

// The top-level window `screen` sits in: its first ancestor that is not a
// child, or `screen` itself.
HWND DialogTopLevel(HWND screen);
// Cuts `frame` to the outline of region part `part` of the skin's region
// table, made at `screen`'s client size; nothing when the part is missing.
void ShapeDialogRegion(HWND screen, HWND frame, int part);
// The shell module's main window, null while there is none.
HWND ShellModuleWindow();
// Sizes the button `name` to the composite `image` of the dialog set (its
// top-left kept for anchor 5, its top-right otherwise) and gives it the
// composite's three state images.
void SkinDialogButton(SkinScreen* dialog, const char* name, int image, unsigned anchor);
