// Conversions and mirrors of packed DIBs for the layer code. Every call
// answers a new DIB that belongs to the caller, or null (for a depth it does
// not take, a DIB whose header does not fit its block, or no memory); the
// source is never changed. The wait cursor shows while one runs.
#pragma once

#include "win32.h"

// 24-, 8-, 4- or 1-bit to 8-bit grey: red, green and blue weigh 76, 150
// and 29 (of 255) each.
HGLOBAL ConvertDibToGray8(HGLOBAL dib);
// 8-, 4- or 1-bit palette DIBs, and 16-bit ones (5-5-5, or 5-6-5 or 5-5-5
// named by three 16-bit masks behind the header when the compression is 3),
// to 24 bits.
HGLOBAL ConvertDibTo24(HGLOBAL dib);
// 32-bit to 24-bit: the alpha byte is dropped.
HGLOBAL ConvertDib32To24(HGLOBAL dib);
// 16-bit to 24-bit through its channel masks: three 32-bit masks (red, green,
// blue) behind the header when the compression is 3, else 5-5-5. A channel's
// top bits are repeated in its free low bits, so all ones gives 255.
HGLOBAL ConvertDib16To24Masks(HGLOBAL dib);
// A left-right mirrored copy of a 1-, 4-, 8- or 24-bit DIB.
HGLOBAL MirrorDib(HGLOBAL dib);
