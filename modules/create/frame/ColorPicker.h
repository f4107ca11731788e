// The colour picker: the skin's palette picture pops up under the mouse and
// the colour clicked is given back.
#pragma once

#include "win32.h"

namespace create {

// The colour picked; the colour passed when the click falls outside the
// popup or a popup is open already; 0 without a palette or a window.
COLORREF ShowColorPicker(COLORREF current);
int RegisterColorViewClass(HINSTANCE instance);
// A pixel of an 8-bit (through its colour table) or 24-bit packed DIB at
// stored row `row`; 0 for other depths or outside the picture.
COLORREF GetDibPixelColor(HGLOBAL dib, int x, int row);
// The colour at (x, y) (top-down) of a palette picture whose mask is white
// over a swatch and black in the gaps: a gap leads down, then right, then
// diagonally to the nearest swatch; any other mask value, or nothing found,
// gives `current`. Reads stay within both pictures.
COLORREF PickPaletteColor(HGLOBAL picture, HGLOBAL mask, int x, int y, COLORREF current);
// The popup's window while it is open.
HWND ColorPickerWindow();

}  // namespace create
