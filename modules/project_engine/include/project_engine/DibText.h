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
// clipped at its edges.
HGLOBAL DibDrawTextBlock(HGLOBAL dib, const char* text, const LOGFONTA* font, const TextBlockStyle* style);

// Soft shadow flags.
enum : int { kShadowMirrored = 1 };
// Draws a soft shadow with an 8-pixel falloff around the rectangle (top-down
// coordinates) into a 24-bit or 8-bit DIB: `color` mixed in at `intensity`
// (0..100) percent at the rectangle, fading to nothing 8 pixels out; the
// shadow lies offset to the right and below (to the left and below with
// kShadowMirrored). 1, or 0 for a null DIB, another depth or no rectangle.
int DibDrawSoftShadow(HGLOBAL dib, const RECT* rect, COLORREF color, int intensity, int flags);
