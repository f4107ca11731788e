// Size fitting, bit-depth conversion and the drawing routines of the browser.
// Bitmaps are packed DIBs in movable global memory; a new one is the caller's.
#pragma once

#include "win32.h"

namespace browser {

// Fits width x height into the box keeping the aspect (in double precision,
// each result rounded up).
void FitSizeKeepingAspect(int* outWidth, int* outHeight, int width, int height, int boxWidth, int boxHeight);
// A new 24-bit DIB from an 8-bit, 4-bit, 1-bit or 16-bit one; null otherwise.
HGLOBAL ConvertDibToTrueColor(HGLOBAL dib);
// Duplicates the DIB, draws a soft shadow around `shadow` into the copy, shows
// the copy at (0, 0) on the DC and frees it; 1, or 0 when no copy can be made.
int PaintProcessedDib(HDC dc, HGLOBAL dib, const RECT* shadow, COLORREF color, int intensity, int flags);
// Mixes a 24-bit image into the DC through its 8-bit mask, pixel for pixel at
// the same coordinates (mask/256, 255 counting as 256); 0 when a block is
// missing or of another depth.
int BlendImagePairAtOrigin(HDC dc, HGLOBAL image, HGLOBAL mask);

}  // namespace browser
