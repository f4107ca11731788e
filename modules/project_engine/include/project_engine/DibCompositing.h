// Compositing of packed DIBs for pages, previews and skin drawing: image
// pairs blended through 8-bit masks (255 counts as 256), nine-grid stretching,
// dimming, and layer-slot copies. A routine that makes a DIB gives it to the
// caller; on failure (missing input, wrong depth, a rectangle outside the
// picture, a size past kDibMaxDimension / kDibMaxPixels) it answers null and
// leaves its inputs untouched. Margins are left, second, right, fourth bands
// kept unscaled; which of the second and fourth is the top is said per routine.
#pragma once

#include "orlo/OrloDLL.h"
#include "support/ImagePair.h"
#include "win32.h"

// A new 24-bit DIB of the rectangle of `base` (null: all of it; it must lie
// inside) with the pair blended over it, bottom-left on bottom-left.
HGLOBAL CompositeImagePair(HGLOBAL base, const ImagePair* pair, const RECT* rect);
HGLOBAL CompositeImagePairRect(HGLOBAL base, HGLOBAL image, HGLOBAL mask, const RECT* rect);
// Blends the pair into `dib` in place with its top-left at (x, y), top-down,
// both at least 0; what reaches past the right or bottom edge is cut. `dib`.
HGLOBAL DibPasteMasked(HGLOBAL dib, HGLOBAL image, HGLOBAL mask, int x, int y);
// Blends the pair nine-grid stretched onto the rectangle (top-down, inside
// `dib`) in place; the second margin keeps the pair's bottom band. `dib`.
HGLOBAL DibStretchPairNineGrid(HGLOBAL dib, const ImagePair* pair, const RECT* rect, const int margins[4]);
// A new DIB of the size with the source's header: bands copied 1:1, middles
// stretched by repeating pixels; the second margin is the bottom band. A size
// smaller than its two bands on either axis is refused.
HGLOBAL DibResizeNineGrid(HGLOBAL dib, const SIZE* size, const int margins[4]);
// A new 24-bit DIB of the rectangle's size (inside `base`): the base's pixels
// under the nine-grid stretched pair; the second margin is the top band.
HGLOBAL DibComposeNineGrid(HGLOBAL base, const ImagePair* pair, const RECT* rect, const int margins[4]);
// The text object's 8-bit mask and a 24-bit block of its colour; `bounds`
// gets where the text lies. 1 or 0.
int CreateTextMaskDib(ImagePair* out, HGLOBAL text, RECT* bounds);
// A copy of any global block.
HGLOBAL DuplicateDib(HGLOBAL dib);
// A new 24-bit DIB whose pixels outside the inclusive top-down rectangle are
// (c + 765) / 4 per channel; inside unchanged.
HGLOBAL DimOutsideRect(HGLOBAL dib, int left, int top, int right, int bottom);
// Layer a of `destination` takes layer b of `source`'s position, its last six
// words and its name; with `deep` also copies of its picture, mask and text
// object (the old ones freed). 1, or 0 for a bad index or a failed copy (the
// destination then unchanged).
int CopyLayerSlot(HGLOBAL destination, int a, HGLOBAL source, int b, int deep);
