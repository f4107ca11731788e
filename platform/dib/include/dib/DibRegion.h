// Packed device-independent bitmaps in global memory: their extent, and a
// region of one drawn 1:1 on a device context.
#pragma once

#include "win32/gdi.h"
#include "win32/memory.h"

// Stores the header's width and height where pointers are given and answers
// the height; 0 for a null or unlockable bitmap.
int GetPackedDibExtent(HGLOBAL dib, int* width, int* height);

// Draws the part of the bitmap from (sourceX, sourceY), counted from its
// top-left corner, 1:1 into `destination`. Beeps (and draws all the same) when
// the bitmap is smaller than the destination from that origin, when not all
// of its rows could be set, or when the copy fails. −1 for a null context,
// bitmap or rectangle, else 0.
int DrawDibRegion(HDC dc, const RECT* destination, HGLOBAL dib, int sourceX, int sourceY);
