// Packed device-independent bitmaps (DIBs) as the support library handles
// them. The checked view of a DIB (DibView, CheckPackedDib) is shared with
// every library that reads DIBs and lives in dib/PackedDib.h.
#pragma once

#include "dib/PackedDib.h"

// A new zero-initialised movable DIB with `like`'s header and colour table
// (the colour table dropped for more than 8 bits), the given size and
// biSizeImage set; null on failure. With `warn` the allocation goes through
// GlobalAllocOrWarn.
HGLOBAL NewDibLike(const DibView& like, int width, int height, bool warn);
