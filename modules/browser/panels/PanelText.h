// Texts of the browser's panels: resource strings and fonts, measuring, and
// a label's picture made of the panel's background with the text drawn on it.
#pragma once

#include "shell/BrowserSkinScreen.h"
#include "win32.h"

#include <string>

namespace browser {

// Text alignment of a label: bits 0-1 horizontal (1 left, 2 right, 3 centre),
// bits 2-3 vertical (4 top, 8 bottom, 12 centre).
enum : int { kAlignLeftTop = 5, kAlignLeftBottom = 9, kAlignLeftMiddle = 13 };

std::string PanelString(int id);
// Font 0 (normal) or 1 (bold) of the resource library; a plain font without one.
LOGFONTA PanelFont(int index);
// The text's size in the font, wrapped at `wrap` pixels (no wrapping below 1).
SIZE MeasurePanelText(const char* text, int font, int wrap);
// The window's rectangle in its parent's client coordinates.
RECT RectInParent(HWND window);
// A new DIB: the panel's background under the window with the text drawn on
// it; null when the panel has no background.
HGLOBAL LabelPicture(SkinScreen& panel, HWND window, const char* text, int font, COLORREF colour, int align,
                     int wrap);

}  // namespace browser
