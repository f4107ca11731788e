// The page engine's raster functions over packed DIBs (dib/PackedDib.h).
// Every result is a new movable block owned by the caller; the source is only
// read. Sizes computed from a picture or an angle are held to kDibMaxDimension
// and kDibMaxPixels: a result that would exceed them is null.
#pragma once

#include "editing/DibConvert.h"  // MirrorDib: the left-right mirror, 1, 4, 8 and 24 bits
#include "win32.h"

// Turns the picture counter-clockwise on screen by `degrees`: (360 - degrees)
// mod 360 goes on to RotateDibQuarter for whole quarter turns, to
// RotateDibAny otherwise. 0 (or a full turn) is null: callers keep the
// unrotated picture. `outSize` (may be null) gets the new size.
HGLOBAL RotateDib(HGLOBAL dib, SIZE* outSize, int degrees, COLORREF background);
// Clockwise on screen by 90, 180 or 270 degrees, by exact pixel moves, for 1,
// 4, 8 and 24 bits; any other angle is null.
HGLOBAL RotateDibQuarter(HGLOBAL dib, int degrees, SIZE* outSize);
// Clockwise on screen by any angle (degrees). Cosine and sine in 16.16 fixed
// point; new width (w|cos| + h|sin| + 32768) >> 16, new height likewise.
// Pixels mapped from outside the source take the background (24 bits: its
// colour; palette pictures: the nearest palette index). 24-bit and grey 8-bit
// pictures are interpolated with 1/8-pixel weights, others take the nearest
// pixel.
HGLOBAL RotateDibAny(HGLOBAL dib, double degrees, COLORREF background, SIZE* outSize);

// Box blur of width n (n < 2 counts as 2) along rows, then columns; the
// window starts n/2 pixels before the pixel and edge pixels repeat; each
// average is (sum + n/2) / n. 24-bit and grey 8-bit pictures only, else null.
HGLOBAL BlurDib(HGLOBAL dib, int n);
// 8-bit grey copy with the 256-entry grey palette:
// (76R + 127)/255 + (150G + 127)/255 + (29B + 127)/255, each term rounded
// down; 1-, 4-, 8-bit palette pictures map their palette (the layer code's
// ConvertDibToGray8, one body for both).
HGLOBAL GreyDib(HGLOBAL dib);
// The palette index nearest the colour: for the identity grey palette
// round(0.3R + 0.59G + 0.11B), for other palettes the smallest sum of
// channel differences (first on ties); -1 without a palette.
int NearestPaletteIndex(HGLOBAL dib, COLORREF colour);

// The rectangle's corners turned about its centre (clockwise on screen for a
// positive angle, rounded by adding 0.5), drawn as a closed polyline;
// `bounds` (may be null) gets their bounding box.
void DrawRotatedFrame(HDC dc, const RECT* rect, double radians, RECT* bounds);
// Bounding box of the rectangle turned about its centre. 0 (and an empty
// rectangle) when the box would be wider or taller than kDibMaxDimension.
int RotatedBounds(const RECT* rect, double radians, RECT* out);
// ((left + right) / 2, (top + bottom) / 2), integer division.
POINT GetRectCenter(const RECT* rect);
