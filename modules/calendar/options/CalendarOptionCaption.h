// Captions drawn into the state images of the calendar's radio buttons and
// check boxes. Unlike the photo book's, a caption longer than its control
// widens the control, and state images too narrow for it are extended in the
// panels' colour instead of the caption being cut.
#pragma once

#include "win32.h"

namespace calendar {

inline constexpr COLORREF kOptionFill = 0xF2F1F0;

// The control's width for a caption of `textWidth` pixels: +20 for
// "Shadow", + the x offset + 5 for other controls with an offset, the text
// width alone without one.
int OptionCaptionWidth(const char* control, int textWidth, const POINT* offset);
// A new 24-bit image `width` wide and as high as `image`, in kOptionFill,
// with `image` copied into its left part; null when the image is wide
// enough already or is no sound DIB.
HGLOBAL WidenStateImage(HGLOBAL image, int width);

// Sizes the control to its caption (left edge kept) and draws string
// `stringId` into its six state images, extending those that are too
// narrow; a control without images gets the caption as its text. 0 for a
// missing screen or control.
int DrawOptionCaption(HWND screen, const char* control, int stringId, int fontIndex, const POINT* offset,
                      COLORREF colour);

}  // namespace calendar
