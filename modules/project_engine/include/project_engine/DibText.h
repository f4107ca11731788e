// Text drawn into a packed DIB through the utility library's text objects,
// and the soft rectangular shadow of photos on pages and in views.
#pragma once

#include "support/ImagePair.h"
#include "win32.h"

// The text style of pages and views is the support library's text record:
// colour, x and y offsets, alignment bits (1 left, 2 right, 3 centre; 4 top,
// 8 bottom, 12 middle), four words the drawing does not read, wrap width
// (-1: none) and extra height added to the vertical placement.
using TextBlockStyle = TextParam;

// Alignment bits of TextBlockStyle::format.
enum : int {
    kTextAlignLeft = 1,
    kTextAlignRight = 2,
    kTextAlignCentre = 3,
    kTextAlignTop = 4,
    kTextAlignBottom = 8,
    kTextAlignMiddle = 12,
};

// Colour 0, offsets 0, left and vertically centred (13), -1, 0, 0, 0x404040,
// no wrapping, no extra height.
inline void GetDefaultTextStyle(TextBlockStyle* style) { SetDefaultTextParam(style); }

// Draws the text into the 24-bit DIB with the style (the default style for
// null), its lines centred under horizontal centring, and answers the DIB;
// null for a null DIB. A text that would start left of or above the DIB is
// clipped at its edges. With `onePixel` the text lies one pixel further right
// and down.
HGLOBAL DibDrawTextBlock(HGLOBAL dib, const char* text, const LOGFONTA* font, const TextBlockStyle* style,
                         int onePixel = 0);

// Soft shadow flags: bit 0 takes y as counted from the top (rows are
// otherwise counted from the bottom, and dy with them).
enum : int { kShadowTopDown = 1 };
// Draws the soft shadow of the rectangle (x, y, w, h) moved by (dx, dy) into a
// 24- or 8-bit DIB, with a 16-pixel falloff (8 outside, 8 inside the moved
// rectangle) from the fixed falloff table, never over the rectangle itself;
// `transparency` 1..100 weakens it, above 100 draws nothing. 1, or 0 for a
// null DIB, another depth or an empty rectangle.
int DibDrawSoftShadow(HGLOBAL dib, int x, int y, int w, int h, int dx, int dy, COLORREF colour, int transparency,
                      int flags);

// The photo views' shadow: the top-down rectangle's shadow 4 pixels below and
// 4 to the right (to the left with kShadowMirrored), `colour` at `intensity`
// (0..100) percent.
enum : int { kShadowMirrored = 1 };
int DibDrawPhotoShadow(HGLOBAL dib, const RECT* rect, COLORREF colour, int intensity, int flags);
