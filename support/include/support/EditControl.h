// What the modules' skinned edit fields do alike with the system "Edit"
// control they wrap: create it subclassed, give it a font only when the font
// fits, and inset it in its host by a skin button part.
#pragma once

#include "win32.h"

// Creates an "Edit" control over `rect` of `parent` with `style` and id `id`
// and subclasses it with `proc`; the procedure it replaced goes to
// *previous. A non-zero `userData` is stored before the subclass, so `proc`
// finds its object from the first message on. The frame is recomputed at
// once, for a `proc` that removes the non-client area. Null on failure.
HWND CreateSubclassedEdit(DWORD style, const RECT* rect, HWND parent, int id, WNDPROC proc, WNDPROC* previous,
                          LONG_PTR userData);
// Gives `edit` a font made from `font` when its height fits the control's
// height: the font in *current is deleted and replaced, and the control
// repainted. 0, with *current kept, when there is no control, the font
// cannot be made or measured, or it is taller than the control.
int SetFittingEditFont(HWND edit, HFONT* current, const LOGFONTA& font);
// Where the edit lies in its host's client area `client`: inset by the
// margins of skin button part `part`, less `barWidth` at the right for a
// shown scroll bar.
RECT EditInset(const RECT& client, int part, int barWidth);
