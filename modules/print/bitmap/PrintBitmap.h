// The print module's plain functions over sizes and packed DIBs (a movable
// block holding a BITMAPINFOHEADER, the colour table and bottom-up rows
// padded to 4 bytes). Every function that makes a bitmap returns a new block
// that the caller frees with GlobalFree; none keeps state except the
// remembered locale answer of IsMetricLocale.
#pragma once

#include "win32.h"

#include "DibReaders.h"

#include <cstdint>
#include <vector>

namespace print {

using enhance::DibBitsPtr;
using enhance::DibHeight;
using enhance::DibWidth;

// ---- Sizes: a source of a x b in a box of c x d.
SIZE FitWithin(int a, int b, int c, int d);
SIZE FitInside(int a, int b, int c, int d);
SIZE FitCover(int a, int b, int c, int d);
// The largest centred rectangle of aspect c : d inside width x height.
RECT CropToAspect(int width, int height, int c, int d);
int OrientationDiffers(double r1, double r2);
int RoundAtLeastOne(double x);

// ---- Bitmaps.
// A zeroed movable block of size + 10 bytes; null (after telling the user)
// when memory runs out or the size is out of range.
HGLOBAL AllocBitmapBlock(int64_t size);
HGLOBAL ResampleBitmap(HGLOBAL dib, int width, int height);
// Turned clockwise by 90, 180 or 270 degrees (1, 4, 8 or 24 bits); null for
// any other angle or depth. `out` (may be null) receives (0, 0, w, h).
HGLOBAL RotateBitmap(HGLOBAL dib, int angle, RECT* out);
// Copies `source` into `target` at rect's left/top, clipped; answers the
// target, or null when the depths differ or a lock fails.
HGLOBAL PasteDibAt(HGLOBAL target, HGLOBAL source, const RECT& rect);
// Copies a 24-bit source into a 24-bit target at column x and bottom-up row
// y; the caller keeps it inside. Answers 1 (0 when it would not fit).
int PasteRgb24(HGLOBAL target, HGLOBAL source, int x, int y);
// Paints every 24-bit pixel whose being inside `rect` differs from `inside`
// (0 paints the inside, 1 the outside). 0 for an empty or outlying rect.
int FillByRectTest(HGLOBAL dib, const RECT& rect, COLORREF colour, int inside);
// Darkens an 8-pixel band around (x + dx, y + dy, width, height). Rows count
// from the top unless bit 0 of `mirror` asks for bottom-up rows.
int DrawSoftShadow(HGLOBAL dib, int x, int y, int width, int height, int dx, int dy, COLORREF colour,
                   int strength, int mirror, int shape);
// A 24-bit copy with the pixels outside columns left..right-1 and inside
// the bottom/top margins' rows blended three quarters to white.
HGLOBAL DimOutsideRect(HGLOBAL dib, int left, int bottomMargin, int right, int topMargin);
HGLOBAL LightenBitmap(HGLOBAL dib);

// One band of a banded draw: source rows from the bottom and destination
// rows from the top of the destination rectangle.
struct DrawBand {
    int sourceBottom;
    int sourceRows;
    int destTop;
    int destHeight;
};
// Pictures of this many pixels or more are drawn in bands.
inline constexpr int64_t kBandPixels = int64_t(1) << 20;
std::vector<DrawBand> BitmapBands(int64_t pixels, int sourceHeight, int destHeight);
// Mode 1 draws through the codec library; others with StretchDIBits, in
// bands for big pictures. Answers 1 when something was drawn.
int DrawBitmapBanded(HDC dc, HGLOBAL dib, int x, int y, int width, int height, int sourceX, int sourceY,
                     int mode);

// "%.2f" without trailing zeros or point; `buffer` holds at least 32 bytes.
int FormatTwoDecimals(char* buffer, double value);
int IsMetricLocale();
// The number an edit's text stands for, clamped to low..high: an optional
// "-" and the digits after it (none reads as 0); anything after the digits
// is ignored. Never overflows.
int ParseClampedDecimal(const char* text, int low, int high);
// Lengths in 1/600 inch scaled by percentage / 100, as "w x h cm" or "in".
int FormatPrintSize(char* buffer, int size, int width, const int* height, int percentage);
int GetPathExtension(const char* path, char* buffer, int size);
int IsWindows2000OrLater();

}  // namespace print
