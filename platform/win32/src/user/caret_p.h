// The caret of the calling thread, for the controls that draw it: the caret is
// drawn by its window's own paint (inverted over what the window drew), and the
// caret calls invalidate where it was and where it goes.
#pragma once

#include "win32/user.h"

namespace lh::win32 {

// The caret rectangle (client coordinates) when the thread's caret belongs to the
// window and is shown; false otherwise.
bool visibleCaretRect(HWND hwnd, RECT& out);
// Inverts the caret's pixels on a DC of the window's client area, when shown there.
void drawCaret(HWND hwnd, HDC dc);

}  // namespace lh::win32
