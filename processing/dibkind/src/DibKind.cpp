/*
 * Sorts a DIB by bit depth and, at 8 bits, by its colour table; GetDibKind opens a view and lets
 * DibKindOf decide.
 */
#include "processing/DibKind.h"

int DibKindOf(const DibView& v) {
    if (!v)
        return kDibKindNone;
    switch (v.bitCount) {
    case 24:
        return kDibKindTrueColor;
    case 4:
        return kDibKindPalette4;
    case 1:
        return kDibKindMono;
    case 8:
        break;
    default:
        return kDibKindNone;
    }
    // A shorter table makes it a palette image, even with gray entries.
    if (v.colourCount != 256)
        return kDibKindPalette8;
    for (int i = 0; i < 256; ++i)
        if (v.colours[i].rgbBlue != i || v.colours[i].rgbGreen != i || v.colours[i].rgbRed != i)
            return kDibKindPalette8;
    return kDibKindGray;
}

int GetDibKind(HGLOBAL dib) {
    DibView v(dib);
    return DibKindOf(v);
}
