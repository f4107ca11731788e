// A skin progress bar's span: the fill picture stretched over the part of the
// bar from one percentage to another, its right-end picture on the last column.
#pragma once

#include "win32.h"

// Draws the span from..to (percent of the bar's width) with state 0 of the
// skin image as the fill and state 1 as its right end. False when the span
// is empty (nothing drawn).
bool DrawSkinBarSpan(HDC dc, const RECT& bar, int image, int from, int to);
