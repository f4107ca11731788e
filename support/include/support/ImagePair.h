// Image pairs (a 24-bit image with an 8-bit coverage mask of the same size),
// nine-slice stretching that keeps a picture's borders, and text rendered
// into bitmaps and pairs. DIBs as in support/Dib.h; new DIBs belong to the
// caller. Mask 0 is transparent; 255 counts as 256 (opaque) where a pair is
// blended.
#pragma once

#include "support/OrloExtention.h"
#include "win32.h"

struct ImagePair {
    HGLOBAL image = nullptr;
    HGLOBAL mask = nullptr;
};

// Text parameters: colour, margins, format (bits 0-1: 1 left, 2 right,
// 3 centre; bits 2-3: 4 top, 8 bottom, 12 middle), four words kept for the
// callers, wrap width (-1: none) and a vertical adjustment.
struct TextParam {
    COLORREF colour;
    int hMargin;
    int vMargin;
    int format;
    int reserved[4];
    int wrapWidth;
    int adjust;
};
static_assert(sizeof(TextParam) == 40);

// A white image and a black mask of the size; 0 for a null pair.
int NewImagePair(ImagePair* out, int w, int h);
void FreeImagePair(ImagePair* pair);
// The mask's size.
void GetSkinImageSize(const ImagePair* pair, int* w, int* h);
// Both DIBs through ResizeDibKeepBorders; 0 when the image fails, else 1 when
// the mask succeeds too.
int ResizeImagePair(ImagePair* out, const ImagePair* src, const SIZE* size, const int margins[4]);

// Nine-slice resize, nearest pixel, of a DIB of 8 bits or more. margins:
// left, bottom, right, top bands kept unscaled; bands wider than the target
// shrink in proportion to fit. Null for a non-positive size.
HGLOBAL ResizeDibKeepBorders(HGLOBAL src, const SIZE* size, const int margins[4]);
HGLOBAL ConvertImagePairByResampleHMask(HGLOBAL dst, const ImagePair* pair, const RECT* rect, const int margins[4]);
// A new 24-bit DIB of the rectangle's size: the pair stretched (margins left,
// top, right, bottom) and blended over the background's pixels under the
// rectangle, top-down. Null for an empty rectangle or wrong depths.
HGLOBAL RenderResampleHMask(HGLOBAL background, HGLOBAL image, HGLOBAL mask, const RECT* rect, const int margins[4]);
HGLOBAL RenderResampleHMaskPair(HGLOBAL background, const ImagePair* pair, const RECT* rect, const int margins[4]);

// Composites `src` over `dst` (images and masks), `src`'s top-left at the
// top-left of the rectangle clipped to `dst`. 1, or 0 for wrong formats.
int PaintImagePairOnPair(ImagePair* dst, const ImagePair* src, const RECT* rect);
// Paints the colour through the mask (top-left at x, y) into a 24-bit DIB.
int BlendColorThroughMask(HGLOBAL dst, COLORREF colour, HGLOBAL mask, int x, int y, int opacity);
// Blends the pair over the device's pixels at origin + (x, y).
int BlendImagePairToDC(HDC dc, HGLOBAL image, HGLOBAL mask, const POINT* origin);

void SetDefaultTextParam(TextParam* p);
int MeasureTextWidth(const char* text, const LOGFONTA* font);
// The text object's mask and a 24-bit image of its colour; bounds get the
// text's place.
int RenderTextPair(ImagePair* out, HGLOBAL text, RECT* bounds);
HGLOBAL DrawTextOnDib(HGLOBAL dib, const char* text, const LOGFONTA* font, const TextParam* p);
HGLOBAL DrawTextInDibRect(HGLOBAL dib, const char* text, const RECT* rect, const LOGFONTA* font, const TextParam* p);
int DrawTextOnImagePair(ImagePair* pair, const char* text, const LOGFONTA* font, const RECT* rect,
                        const TextParam* p);
// Where text of tw x th goes inside a box of w x h (relative to the box).
POINT PlaceTextInBox(int w, int h, int tw, int th, const TextParam* p);
