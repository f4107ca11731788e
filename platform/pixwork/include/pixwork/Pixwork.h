// The DIB-processing library "Pixwork.dll".
//
// Pictures are packed DIBs in movable global blocks (a BITMAPINFOHEADER, the
// colour table, bottom-up rows padded to 4 bytes). Every input is checked
// against the block that holds it first (header, table and rows inside the
// block, sizes within kDibMaxDimension and kDibMaxPixels); a DIB that fails
// gives null (or 0). A call never changes its inputs and answers a new block
// that belongs to the caller (GlobalFree).
//
// Images are 24-bit colour or 8-bit grey; masks are 8-bit (0 clear, 255 set)
// or 1-bit (set = 1). Other depths give null unless a call says otherwise.
// Points and rectangles are the DIB's pixels with y counted from the bottom
// row. Angles in degrees turn counter-clockwise.
#pragma once

#include "win32.h"

#define PIXWORK_API LH_EXPORT

// Width and height of a DIB; 1, or 0 (and 0 stored) for a missing or broken
// one. Either output may be null.
PIXWORK_API int GetDibSize(HGLOBAL dib, int* width, int* height);

// The DIB turned counter-clockwise by a multiple of 90 degrees (negative and
// full turns reduced; 0 gives a copy), 1-, 4-, 8-, 16-, 24- or 32-bit. Null
// for other angles.
PIXWORK_API HGLOBAL ProcessExactRotate(HGLOBAL dib, int degrees);
