// The image kinds that the image-processing libraries tell apart. A DIB is
// read through the checked view (dib/PackedDib.h): an unsound
// header or a block too small for its table and rows is kind 0.
#pragma once

#include "dib/PackedDib.h"

enum DibKind : int {
    kDibKindNone = 0,
    kDibKindGray = 1,       // 8 bits, 256 entries, entry i = (i, i, i)
    kDibKindTrueColor = 2,  // 24 bits
    kDibKindPalette8 = 3,   // any other 8-bit DIB
    kDibKindPalette4 = 4,
    kDibKindMono = 5,
};

// The kind of a DIB; 0 for null, an unsound DIB or another depth.
int GetDibKind(HGLOBAL dib);
// The same for a view that is already locked.
int DibKindOf(const DibView& view);
