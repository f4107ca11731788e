// Brush tips: strengths 0..255 in a square (or any rectangle), rows from the
// bottom, centred on ((width - 1) / 2, (height - 1) / 2).
#pragma once

#include "win32.h"

#include <cstdint>
#include <vector>

namespace brush {

struct Tip {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> strength;  // width * height, bottom row first

    int at(int x, int y) const { return strength[size_t(y) * size_t(width) + size_t(x)]; }
    int cx() const { return (width - 1) / 2; }
    int cy() const { return (height - 1) / 2; }
};

// The tip each tool has before one is loaded: a hard disc 9 pixels across.
Tip DefaultTip();
// The tip of an 8-bit grey DIB (black full strength); false for any other
// DIB or one larger than kBrushMaxTipSide.
bool TipFromDib(HGLOBAL dib, Tip* tip);

}  // namespace brush
