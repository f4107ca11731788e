// Routines every dialog of the module shares: labels over the skin, captions
// drawn into radio buttons' and push buttons' images, and the cut corners of
// the dialog windows.
#pragma once

#include "LabelWnd.h"
#include "win32.h"

#include <vector>

namespace folivra {

// Makes the label over the control's rectangle in the dialog with its text,
// font, colour and, when a bitmap base name is given, its skin background.
// 0 when the label is missing, the control has no rectangle or the window
// cannot be made.
int SetupTransparentLabel(StaticLabelWnd* label, HWND dialog, const char* control, int stringId, COLORREF colour,
                          int fontIndex, UINT format, const char* bitmapBase);

// Draws the string into the six state images of a radio button or check box,
// after the control has been sized to the offset plus the text. 0 for a
// missing window or name.
int DrawOptionCaption(HWND screen, const char* control, int stringId, int fontIndex, const POINT* offset,
                      COLORREF colour);

// Widens the push button (left edge kept) when its caption does not fit and
// draws the caption into its four state images; the growth in pixels goes to
// `growth`. 0 for a missing window or name.
int FitButtonCaption(HWND screen, const char* control, int stringId, int* growth, int fontIndex);

// The outline of a W x H dialog with cut corners (52 points with large
// corners, 28 with small ones), and that region set on the dialog window.
std::vector<POINT> CornerCutPoints(int width, int height, bool large);
int CornerCutRegion(HWND dialog, int width, int height, bool large);

// The width of a text in a font of the module's table.
int TextWidth(const char* text, int fontIndex);

}  // namespace folivra
