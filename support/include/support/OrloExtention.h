// COrloExtention: the bitmap utilities every module builds in (static member
// functions). DIBs are packed device-independent bitmaps in movable global
// memory (support/Dib.h); every new DIB belongs to the caller, who frees it
// with GlobalFree. Top-down coordinates count rows from the top of the image.
#pragma once

#include "dib/OrloExtention.h"
#include "win32.h"

struct ImagePair;

// BorderResample and InitBitmapInfoHeader come from the project engine.
class COrloExtention : public project_engine::COrloExtention {
public:
    // A new movable zero-initialised block with the same bytes; null for null
    // or on failure.
    static HGLOBAL CopyHandle(HGLOBAL h);

    // A DIB of the rectangle's size whose pixel (x, y) is the source pixel
    // ((left + x) mod width, (top + y) mod height), all top-down: the source
    // tiled over the plane. Sub-byte pixels tile by whole bytes. Null for an
    // empty rectangle.
    static HGLOBAL OrloTiledDibCrop(HGLOBAL dib, const RECT* rect);

    // For an 8-bit mask: the union of one rectangle per row, from the row's
    // first to its last nonzero pixel (top-down). Null for other depths or an
    // all-zero mask.
    static HRGN CreateDibRegion(HGLOBAL mask);

    // Blends the pair, nine-slice stretched to the rectangle (top-down), into
    // the 24-bit `dst` in place. margins: left, bottom, right, top bands kept
    // unscaled. Null for wrong depths or a rectangle smaller than the bands;
    // otherwise `dst`.
    static HGLOBAL ConvertByResampleHMask2(HGLOBAL dst, HGLOBAL image, HGLOBAL mask, const RECT* rect,
                                           const int margins[4]);

    // Blends the pair into the 24-bit `dst` with its top-left at (x, y),
    // clipped: new = (a * src + (256 - a) * old) / 256. `dst`, or null on
    // wrong depths.
    static HGLOBAL ConvertByHollowMask2(HGLOBAL dst, HGLOBAL image, HGLOBAL mask, int x, int y);
    static HGLOBAL ConvertByHollowMask(HGLOBAL dst, const ImagePair* pair, int x, int y);

    // A new 24-bit DIB of the rectangle of `dst` (the whole `dst` when null;
    // it must lie inside) with the pair blended over it, the pair's
    // bottom-left at the rectangle's bottom-left.
    static HGLOBAL MakeTransparentDibEx2(HGLOBAL dst, HGLOBAL image, HGLOBAL mask, const RECT* rect);
    static HGLOBAL MakeTransparentDibEx(HGLOBAL dst, const ImagePair* pair, const RECT* rect);

    // Copies `src` into `dst` (same bit depth, 8 bits or more) with its
    // bottom-left corner at (rect.left, rect.bottom), top-down, clipped to
    // `dst`. `dst`, or null.
    static HGLOBAL PaintDibOnDib(HGLOBAL dst, HGLOBAL src, const RECT* rect);

    // Size of the text as the utility library renders it (font, colour 0,
    // wrapped at wrapWidth unless it is -1); 0 x 0 for null or empty text.
    // Answers the height.
    static int GetStringSize(const char* text, const LOGFONTA* font, int* w, int* h, int wrapWidth);
};
