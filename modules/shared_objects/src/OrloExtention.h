// The bitmap routines the bars compose their skin pictures with. Bitmaps are
// packed device-independent bitmaps in movable global memory: a 40-byte
// header, biClrUsed colour entries, then rows of ((width x bits + 31) / 32) x 4
// bytes. Rows are counted in stored order (row 0 first in memory, the bottom
// row of a bottom-up bitmap). Images and destinations are 24-bit, masks 8-bit
// (0 keeps the destination, 255 copies the image, values between blend);
// other depths are refused with a null answer. Results that are new bitmaps
// belong to the caller (GlobalFree).
#pragma once

#include "dib/OrloExtention.h"
#include "win32/gdi.h"
#include "win32/memory.h"

// BorderResample and InitBitmapInfoHeader come from the project engine.
class COrloExtention : public project_engine::COrloExtention {
public:
    // Width and height at bytes 4 and 8 of a layered image or a bitmap; 0 when
    // the block cannot be locked.
    static int OrloVLFGetSize(HGLOBAL block, int* width, int* height);
    // Blends the image through the mask into the destination, the image's
    // first stored row and column at (x, y); clipped to the destination.
    static HGLOBAL ConvertByHollowMask2(HGLOBAL dst, HGLOBAL mask, HGLOBAL image, int x, int y);
    // The same with a layered image's first layer, at (x + layer x, y + layer y).
    static HGLOBAL ConvertByHollowMask(HGLOBAL dst, HGLOBAL layered, int x, int y);
    // Blends the pair stretched into the target rectangle (top-down) of the
    // destination; the margins (left, bottom band, right, top band) keep their
    // size and the middle is spread by nearest replication. Refuses a target
    // smaller than the margins.
    static HGLOBAL ConvertByResampleHMask2(HGLOBAL dst, HGLOBAL image, HGLOBAL mask, const RECT* rect,
                                           const int margins[4]);
    // The same for a layered image's first layer, moved by the layer's
    // position; a target smaller than the margins keeps the margins only.
    static HGLOBAL ConvertByResampleHMask(HGLOBAL dst, HGLOBAL layered, const RECT* rect, const RECT* margins);
    // A new bitmap of the rectangle's size whose top-down pixel (x, y) is the
    // source's ((left + x) mod width, (top + y) mod height); an empty
    // rectangle answers the source itself.
    static HGLOBAL OrloTiledDibCrop(HGLOBAL dib, const RECT* rect);
    // A new zero-filled 24-bit bitmap, or null.
    static HGLOBAL CreateDib24(int width, int height);
    // Draws the bitmap 1:1 with its top-left pixel at (x, y) of the context,
    // starting at the bitmap's top-down pixel (srcX, srcY).
    static int DrawDib(HDC dc, int x, int y, int width, int height, HGLOBAL dib, int srcX, int srcY);
};
