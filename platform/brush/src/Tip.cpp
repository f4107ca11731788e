/*
 * Builds brush strengths, either a fixed 9 by 9 disc or the inverted grey levels of an 8-bit
 * bitmap. TipFromDib fills a local Tip and moves it to the caller's last, so a refused bitmap
 * leaves the old tip as it was.
 */
#include "Tip.h"

#include "brush/Brush.h"
#include "dib/PackedDib.h"

namespace brush {

Tip DefaultTip() {
    Tip t;
    t.width = t.height = 9;
    t.strength.assign(81, 0);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x)
            if ((x - 4) * (x - 4) + (y - 4) * (y - 4) <= 16)
                t.strength[size_t(y) * 9 + size_t(x)] = 255;
    return t;
}

bool TipFromDib(HGLOBAL dib, Tip* tip) {
    DibView v(dib);
    if (!v || v.bitCount != 8 || v.width > kBrushMaxTipSide || v.height > kBrushMaxTipSide)
        return false;
    for (int i = 0; i < v.colourCount; ++i)
        if (v.colours[i].rgbRed != v.colours[i].rgbGreen || v.colours[i].rgbGreen != v.colours[i].rgbBlue)
            return false;
    Tip t;
    t.width = v.width;
    t.height = v.height;
    t.strength.resize(size_t(v.width) * size_t(v.height));
    for (int y = 0; y < v.height; ++y) {
        const BYTE* row = v.row(y);
        for (int x = 0; x < v.width; ++x) {
            const int index = row[x];
            // An index past the colour table counts as its own grey level: without a table, 200
            // gives strength 55.
            const int level = index < v.colourCount ? v.colours[index].rgbRed : index;
            t.strength[size_t(y) * size_t(v.width) + size_t(x)] = uint8_t(255 - level);
        }
    }
    *tip = std::move(t);
    return true;
}

}  // namespace brush
