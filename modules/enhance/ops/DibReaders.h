// Readers of packed DIB headers (a 40-byte BITMAPINFOHEADER or an old
// 12-byte BITMAPCOREHEADER, the colour table, then bottom-up rows) and a
// crop in top-down coordinates.
#pragma once

#include "win32.h"

namespace enhance {

int DibWidth(const void* header);
int DibHeight(const void* header);
// Colour-table entries: the used-colours field of a 40-byte header when it
// is not 0, else 2, 16 or 256 for 1, 4 or 8 bits, 0 for the others.
int DibNumColorsUsed(const void* header);
// Bytes of the colour table (4 per entry, 3 for a core header).
int DibPaletteSize(const void* header);
// Where the rows begin.
const BYTE* DibBitsPtr(const void* header);
// The top-down rectangle of the DIB as a new DIB; null when it does not lie
// inside the DIB (edges may touch the right and bottom sides).
HGLOBAL CropDibTopDown(HGLOBAL dib, const RECT& rect);

}  // namespace enhance
