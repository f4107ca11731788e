// Pixel access in every bitmap format, raster operations, brush patterns and
// area fills.
#include "gdi_p.h"

#include <bit>
#include <climits>

namespace lh::win32 {

namespace {

// Converts between colours, packed pixel values and raw scanlines, and paints regions through
// raster operations. A bitmap is first described by targetOf; valueOf then turns colours into that
// target's pixel values, and brushPaint or solidPaint stores them in a BrushPaint. Such a paint
// fits only targets of the same format and colour table. fillArea and patArea clip the region to
// the target, then read, combine and write pixel by pixel, because get and set check no bounds
// themselves.
int shiftOf(uint32_t mask) { return mask ? std::countr_zero(mask) : 0; }
int bitsOf(uint32_t mask) { return std::popcount(mask); }

// Expands a masked field to 8 bits.
uint8_t expand(uint32_t v, uint32_t mask) {
    if (!mask)
        return 0;
    uint32_t f = (v & mask) >> shiftOf(mask);
    int n = bitsOf(mask);
    if (n >= 8)
        return static_cast<uint8_t>(f >> (n - 8));
    // Fields narrower than 8 bits repeat their own bits downwards, so full scale stays full scale.
    // With 5 bits, 31 gives 248 | 7 = 255 and 16 gives 128 | 4 = 132; a plain shift would leave
    // white at 248.
    uint32_t out = f << (8 - n);
    for (int k = n; k < 8; k += n)
        out |= f << (8 - n) >> k;
    return static_cast<uint8_t>(out);
}

uint32_t pack(uint8_t c, uint32_t mask) {
    if (!mask)
        return 0;
    int n = bitsOf(mask);
    // Keeps the top n bits and truncates rather than rounds: 255 under 0x07E0 becomes 63, then
    // 0x07E0 after the shift. For contiguous masks of up to 8 bits this exactly undoes expand.
    uint32_t f = n >= 8 ? static_cast<uint32_t>(c) << (n - 8) : static_cast<uint32_t>(c) >> (8 - n);
    return (f << shiftOf(mask)) & mask;
}

// Hatch patterns, 8x8, one byte per row, bit 7 leftmost; 1 marks a hatch line.
const uint8_t kHatch[6][8] = {
    {0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00},  // horizontal
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},  // vertical
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // forward diagonal (top-left to bottom-right)
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // backward diagonal
    {0x08, 0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08},  // cross
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // diagonal cross
};

}  // namespace

uint32_t PixelTarget::get(int x, int y) const {
    const uint8_t* r = row(y);
    switch (bpp) {
    case 1:
        // The leftmost pixel sits in the highest bit: x = 10 reads byte 1 shifted right by 5. At 4
        // bits the even x likewise has the high nibble.
        return (r[x >> 3] >> (7 - (x & 7))) & 1;
    case 4:
        return (x & 1) ? (r[x >> 1] & 0x0F) : (r[x >> 1] >> 4);
    case 8:
        return r[x];
    case 16:
        return static_cast<uint32_t>(r[2 * x]) | (static_cast<uint32_t>(r[2 * x + 1]) << 8);
    case 24:
        return static_cast<uint32_t>(r[3 * x]) | (static_cast<uint32_t>(r[3 * x + 1]) << 8) |
               (static_cast<uint32_t>(r[3 * x + 2]) << 16);
    default:
        return reinterpret_cast<const uint32_t*>(r)[x] & valueMask();
    }
}

// Const because only the memory behind `bits` changes. Below 8 bits per pixel neighbours share a
// byte, so a write reads that byte back and keeps the other pixels' bits.
void PixelTarget::set(int x, int y, uint32_t v) const {
    uint8_t* r = row(y);
    switch (bpp) {
    case 1: {
        uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
        r[x >> 3] = static_cast<uint8_t>((v & 1) ? (r[x >> 3] | bit) : (r[x >> 3] & ~bit));
        break;
    }
    case 4:
        if (x & 1)
            r[x >> 1] = static_cast<uint8_t>((r[x >> 1] & 0xF0) | (v & 0x0F));
        else
            r[x >> 1] = static_cast<uint8_t>((r[x >> 1] & 0x0F) | ((v & 0x0F) << 4));
        break;
    case 8:
        r[x] = static_cast<uint8_t>(v);
        break;
    case 16:
        r[2 * x] = static_cast<uint8_t>(v);
        r[2 * x + 1] = static_cast<uint8_t>(v >> 8);
        break;
    case 24:
        r[3 * x] = static_cast<uint8_t>(v);
        r[3 * x + 1] = static_cast<uint8_t>(v >> 8);
        r[3 * x + 2] = static_cast<uint8_t>(v >> 16);
        break;
    default:
        reinterpret_cast<uint32_t*>(r)[x] = v & valueMask();
        break;
    }
}

uint32_t PixelTarget::valueOf(COLORREF c) const {
    uint8_t red = GetRValue(c), green = GetGValue(c), blue = GetBValue(c);
    if (bpp <= 8) {
        if (colourCount <= 0)
            return 0;
        // Nearest entry by squared RGB distance, the lowest index winning a tie. With black and
        // white entries, grey 100 is 30000 from black and 72075 from white, so it becomes black.
        // An exact match ends the search early.
        int best = 0;
        long bestD = LONG_MAX;
        for (int i = 0; i < colourCount; ++i) {
            long dr = long(colours[i].rgbRed) - red, dg = long(colours[i].rgbGreen) - green,
                 db = long(colours[i].rgbBlue) - blue;
            long d = dr * dr + dg * dg + db * db;
            if (d < bestD) {
                bestD = d;
                best = i;
                if (d == 0)
                    break;
            }
        }
        return static_cast<uint32_t>(best);
    }
    // COLORREF keeps red in the low byte while 24-bit pixels are stored blue first, so red and
    // blue trade places here and again in colourOf.
    if (bpp == 24)
        return (uint32_t(red) << 16) | (uint32_t(green) << 8) | blue;
    return pack(red, masks[0]) | pack(green, masks[1]) | pack(blue, masks[2]);
}

COLORREF PixelTarget::colourOf(uint32_t v) const {
    if (bpp <= 8) {
        // An index past the end of the colour table reads as black instead of running off the
        // array.
        if (static_cast<int>(v) >= colourCount)
            return 0;
        return RGB(colours[v].rgbRed, colours[v].rgbGreen, colours[v].rgbBlue);
    }
    if (bpp == 24)
        return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
    return RGB(expand(v, masks[0]), expand(v, masks[1]), expand(v, masks[2]));
}

PixelTarget targetOf(const BitmapObject& bm) {
    PixelTarget t;
    t.width = bm.width;
    t.height = bm.height;
    t.bpp = bm.bpp;
    // Row 0 is the anchor and a bottom-up bitmap gets a negative stride, so stepping down the
    // image walks backwards through memory. `bits` and `colours` are borrowed: the target must not
    // outlive the bitmap or a resize of its colour table.
    t.bits = bm.rowPtr(0);
    t.stride = bm.topDown ? bm.stride : -bm.stride;
    t.colours = bm.colours.data();
    t.colourCount = static_cast<int>(bm.colours.size());
    if (bm.bpp == 16)
        t.masks = bm.bitfields ? bm.masks : std::array<uint32_t, 3>{0x7C00, 0x03E0, 0x001F};
    else if (bm.bpp == 32)
        t.masks = bm.bitfields ? bm.masks : std::array<uint32_t, 3>{0x00FF0000, 0x0000FF00, 0x000000FF};
    return t;
}

uint32_t applyRop2(int rop2, uint32_t p, uint32_t d, uint32_t mask) {
    // R2 codes are 1 + a 4-entry truth table indexed by (pen << 1) | dest.
    uint32_t table = static_cast<uint32_t>(rop2 - 1) & 0xF;
    // Shortcuts for common codes. R2_COPYPEN returns p unmasked, so the pen value must already fit
    // the format.
    switch (rop2) {
    case R2_COPYPEN:
        return p;
    case R2_XORPEN:
        return (p ^ d) & mask;
    case R2_NOT:
        return ~d & mask;
    case R2_NOP:
        return d;
    default:
        break;
    }
    // Each set table bit adds one pen/dest combination. R2_MASKPEN is 9, so the table is 8 and
    // only p & d remains; R2_WHITE is 16, so all four terms join and the result is the whole mask.
    uint32_t out = 0;
    if (table & 1)
        out |= ~p & ~d;
    if (table & 2)
        out |= ~p & d;
    if (table & 4)
        out |= p & ~d;
    if (table & 8)
        out |= p & d;
    return out & mask;
}

// Works on all 32 bits and may set bits the format lacks, as ~d does, so the caller has to mask
// the result.
uint32_t applyRop3(uint8_t rop, uint32_t p, uint32_t s, uint32_t d) {
    switch (rop) {
    case 0xCC:
        return s;
    case 0xF0:
        return p;
    case 0x00:
        return 0;
    case 0xFF:
        return 0xFFFFFFFFu;
    case 0x55:
        return ~d;
    case 0x66:
        return s ^ d;
    case 0x88:
        return s & d;
    case 0xEE:
        return s | d;
    case 0x5A:
        return p ^ d;
    case 0x33:
        return ~s;
    default:
        break;
    }
    // General ternary operation: bit i of the code is the result for (P, S, D) = bits (2, 1, 0) of i.
    uint32_t out = 0;
    // For 0xC0, bits 6 and 7 are set, giving (p & s & ~d) | (p & s & d), which is p & s.
    for (int i = 0; i < 8; ++i) {
        if (!(rop & (1 << i)))
            continue;
        uint32_t term = ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
        out |= term;
    }
    return out;
}

BrushPaint solidPaint(const PixelTarget& t, COLORREF colour) {
    BrushPaint p;
    p.null = false;
    p.solid = true;
    p.value = t.valueOf(colour);
    return p;
}

BrushPaint brushPaint(const DCObject& dc, const PixelTarget& t, HBRUSH brush, POINT offset, bool forShapes) {
    BrushPaint p;
    auto b = brushOf(brush);
    // Returns the paint in its initial state, which fillArea skips through `null`.
    if (!b || b->style == BS_NULL)
        return p;
    p.null = false;
    // The pattern origin gets the same offset as the drawing, so the pattern stays aligned with
    // the DC rather than with the target's corner.
    p.orgX = dc.state.brushOrg.x + offset.x;
    p.orgY = dc.state.brushOrg.y + offset.y;
    switch (b->style) {
    case BS_SOLID:
        p.value = t.valueOf(brushColourOf(dc, *b));
        return p;
    case BS_HATCHED: {
        p.solid = false;
        p.w = p.h = 8;
        uint32_t fg = t.valueOf(b->colour), bg = t.valueOf(dc.state.bkColour);
        p.values.resize(64);
        p.background.resize(64);
        int hatch = (b->hatch >= 0 && b->hatch < 6) ? b->hatch : 0;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                bool line = (kHatch[hatch][y] >> (7 - x)) & 1;
                p.values[y * 8 + x] = line ? fg : bg;
                // Marks the gaps between hatch lines. fillArea leaves them untouched when
                // skipBackground is set, which takes both a shape fill and the TRANSPARENT
                // background mode.
                p.background[y * 8 + x] = line ? 0 : 1;
            }
        p.skipBackground = forShapes && dc.state.bkMode == TRANSPARENT;
        return p;
    }
    default: {
        if (b->patWidth <= 0 || b->patHeight <= 0) {
            p.value = t.valueOf(0);
            return p;
        }
        p.solid = false;
        p.w = b->patWidth;
        p.h = b->patHeight;
        p.values.resize(b->pattern.size());
        // A monochrome pattern draws its 0 bits in the text colour and 1 bits in the background colour.
        uint32_t fg = t.valueOf(dc.state.textColour), bg = t.valueOf(dc.state.bkColour);
        for (std::size_t i = 0; i < b->pattern.size(); ++i) {
            uint32_t c = b->pattern[i];
            // Pattern entries carry red in bits 16 to 23, the reverse of COLORREF, hence the
            // reordering. Converting the whole pattern here spares a palette search for each
            // painted pixel.
            p.values[i] = b->monoPattern ? (c ? bg : fg) : t.valueOf(RGB((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF));
        }
        return p;
    }
    }
}

void fillArea(const PixelTarget& t, const Region& area, const Region& clip, const BrushPaint& paint, int rop2) {
    if (paint.null || !t.bits)
        return;
    Region r = Region::intersected(area, clip);
    // Without this clip an area reaching past the bitmap would make get and set touch memory
    // outside it.
    r.intersect(Region(0, 0, t.width, t.height));
    uint32_t mask = t.valueMask();
    // A solid copy needs no destination read, so whole 32-bit spans can be filled at once with the
    // same result as the pixel loop.
    bool fast32 = t.bpp == 32 && paint.solid && rop2 == R2_COPYPEN;
    for (const RECT& q : r.rectangles()) {
        for (int y = q.top; y < q.bottom; ++y) {
            if (fast32) {
                uint32_t* row = reinterpret_cast<uint32_t*>(t.row(y));
                std::fill(row + q.left, row + q.right, paint.value);
                continue;
            }
            for (int x = q.left; x < q.right; ++x) {
                if (paint.skipBackground && paint.isBackground(x, y))
                    continue;
                t.set(x, y, applyRop2(rop2, paint.at(x, y), t.get(x, y), mask));
            }
        }
    }
}

void patArea(const PixelTarget& t, const Region& area, const Region& clip, const BrushPaint& paint, uint8_t rop3) {
    if (!t.bits)
        return;
    Region r = Region::intersected(area, clip);
    r.intersect(Region(0, 0, t.width, t.height));
    uint32_t mask = t.valueMask();
    bool usesDest = ropUsesDest(rop3);
    for (const RECT& q : r.rectangles())
        for (int y = q.top; y < q.bottom; ++y)
            for (int x = q.left; x < q.right; ++x) {
                // A null brush does not stop the operation as it does in fillArea; it counts as
                // pattern 0, so codes that ignore the pattern, such as 0x55 (invert), still work.
                // Hatch gaps are painted too, since skipBackground is not consulted.
                uint32_t p = paint.null ? 0 : paint.at(x, y);
                uint32_t d = usesDest ? t.get(x, y) : 0;
                // The source operand is fixed at 0, as there is no source bitmap here. The mask
                // trims results such as the 0xFFFFFFFF of code 0xFF to the format.
                t.set(x, y, applyRop3(rop3, p, 0, d) & mask);
            }
}

}  // namespace lh::win32
