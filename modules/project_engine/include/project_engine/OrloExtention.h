// Bitmap utilities of the project engine used by other libraries.
#pragma once

#include "win32/gdi.h"
#include "win32/memory.h"

class COrloExtention {
public:
    // A new bitmap (caller owns it) of size[0] × size[1] from a packed DIB of
    // 8, 24 or 32 bits: the margins' rows and columns copied 1:1 to the
    // edges, the middle spread by nearest replication. Null for a null or
    // unlockable source, another depth, a size that is not positive, margins
    // that leave no middle, or no memory.
    static HGLOBAL BorderResample(HGLOBAL source, const int32_t size[2], const RECT* margins);
};

// Sets size 40, width, height, 1 plane, the bit count for `depth` (1, 4, 8 or
// 24) and the image size; other fields stay as the caller left them.
void InitBitmapInfoHeader(BITMAPINFOHEADER* header, int width, int height, int depth);
