// Drawing helpers shared by the window classes.
#pragma once

#include "support/Dib.h"

// Draws the whole DIB stretched into (x, y, w, h) with a plain source copy; 0
// when the DIB cannot be read.
inline int DrawDibStretched(HDC dc, int x, int y, int w, int h, HGLOBAL dib) {
    DibView v(dib);
    if (!v)
        return 0;
    StretchDIBits(dc, x, y, w, h, 0, 0, v.width, v.height, v.bits, reinterpret_cast<const BITMAPINFO*>(v.header),
                  DIB_RGB_COLORS, SRCCOPY);
    return 1;
}

inline void FillSolid(HDC dc, const RECT* rect, COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, rect, brush);
    DeleteObject(brush);
}
