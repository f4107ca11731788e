// Plain bitmap operations on packed DIBs (support/Dib.h): tests, new and
// filled bitmaps, crops, resampling, window regions and drop shadows. Every
// new DIB belongs to the caller.
#pragma once

#include "support/OrloExtention.h"
#include "win32.h"

// A movable zero-initialised block of size + 10 bytes; when memory runs out it
// tells the user "There is not enough memory." (caption "System message",
// owner the module's main window) and answers null.
HGLOBAL GlobalAllocOrWarn(int size);
// A warning box (caption "Warning") owned by the module's main window.
void ShowWarning(const char* text);
// 1 when the module's cancel switch is on and Escape is held down. The switch
// starts off.
int IsAbortKeyPressed();
void SetAbortKeyEnabled(int on);

int IsGrayPalette(HGLOBAL dib);
// Width and height as 16-bit values; 0 for null, else 1.
int GetDibSize16(HGLOBAL dib, int* w, int* h);
// biBitCount; -1 for null.
int GetDibBitCount(HGLOBAL dib);
// A 24-bit copy of an 8-, 4-, 1- or 16-bit DIB; null for other types.
HGLOBAL ConvertDibToTrueColor(HGLOBAL dib);
// The largest size of w x h's shape inside the box, rounded to nearest.
void FitSizeInBox(int* outW, int* outH, int w, int h, int boxW, int boxH);
// Removes line feeds and '-' in place; 0 for null, else 1.
int StripLineBreaksAndDashes(char* text);

// A 24-bit DIB of one colour, or (gray) an 8-bit grey-palette DIB of the
// colour's low byte; 200 dpi.
HGLOBAL CreateFilledDib(int width, int height, COLORREF fill, int gray);
// A copy with every byte of pixel data inverted.
HGLOBAL DibInvertBits(HGLOBAL dib);
// Paints the rectangle (top-down) of a 24-bit DIB, or only a frame `band`
// pixels wide when band > 0. 0 when the rectangle is empty or not wholly
// inside the DIB.
int PaintFrameInDib(HGLOBAL dib, const RECT* rect, COLORREF colour, int band);

// A zero-filled DIB of the rectangle's size with the part of the rectangle
// (top-down) inside the source copied in; nothing copied below 8 bits. Null
// for an empty rectangle.
HGLOBAL CropDibClipped(HGLOBAL dib, const RECT* rect);
// The top-down rectangle, only when it lies wholly inside the DIB.
HGLOBAL CropDibChecked(HGLOBAL dib, int x, int y, int w, int h);
// The rectangle, rows counted from the bottom, of a 1-, 4-, 8- or 24-bit DIB.
// A rectangle past the right or bottom edge warns "Crop Image outside" and
// answers null.
HGLOBAL CropDibInside(HGLOBAL dib, const RECT* rect);
// As COrloExtention::OrloTiledDibCrop with the tiling one row lower.
HGLOBAL TiledDibCropShifted(HGLOBAL dib, const RECT* rect);

// Bilinear (24 bits, grey 8 bits) or nearest-pixel (other 8, 4, 1 bits)
// resampling. Reports progress to the module's hook and stops (null) when
// the abort key is pressed.
HGLOBAL ResampleDib(HGLOBAL dib, int newW, int newH);
// The layered document, layers merged, at the largest size that fits the box.
HGLOBAL ResampleToFit(HGLOBAL image, const SIZE* box);

// A soft drop shadow of the rectangle moved by (dx, dy), drawn into a 24- or
// 8-bit DIB. Rows count from the bottom unless flags bit 0 is set. Only mode
// 0 draws. Always 0.
int DrawRectShadow(HGLOBAL dib, int x, int y, int w, int h, int dx, int dy, COLORREF colour, int transparency,
                   int flags, int mode);
