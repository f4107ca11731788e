// Internal interface of text rendering: glyph rasterisation, layout and the
// box filter.
#pragma once

#include "text_p.h"

#include <vector>

namespace qim {

// Rasterises one character of a record's font into a glyph whose 8-bit cell
// block (if any) the caller owns.
typedef QimGlyph (*GlyphRasterizer)(QimTextRecord* record, uint16_t ch);
void setGlyphRasterizer(GlyphRasterizer fn);
// The system's rasteriser: the platform's text drawing in the record's font.
QimGlyph rasterizeGlyph(QimTextRecord* record, uint16_t ch);
GlyphRasterizer glyphRasterizer();

struct Layout {
    std::vector<POINT> pos;    // cell position of each glyph
    std::vector<bool> placed;  // false for line feeds and spaces dropped at a break
    int32_t width = 0, height = 0;
};
Layout layoutGlyphs(const QimGlyph* glyphs, int32_t n, int32_t flags, int32_t wrap, int32_t spacing);

// Box filter of an 8-bit block: radius r, self weight k, offset (dx, dy).
QimBlockInfo* boxFilter(QimBlockInfo* src, int32_t r, int32_t k, int32_t dx, int32_t dy);

}  // namespace qim
