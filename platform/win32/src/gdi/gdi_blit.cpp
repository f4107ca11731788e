// Blits: BitBlt, StretchBlt, PatBlt, StretchDIBits, SetDIBitsToDevice,
// TransparentBlt, AlphaBlend, GetPixel and SetPixel.
#include "gdi_bitmap_p.h"
#include "printer_p.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace lh::win32 {

namespace {

// How source pixels become destination values.
struct SourceMap {
    // Both pointers are borrowed from the arguments of makeSourceMap, so the two PixelTargets must
    // outlive the map and stay where they are while a blit uses it.
    const PixelTarget* src = nullptr;
    const PixelTarget* dst = nullptr;
    bool identical = false;      // same format: values copy as they are
    bool monoToColour = false;   // 0 -> text colour, 1 -> background colour of the destination DC
    bool colourToMono = false;   // the source DC's background colour -> 1, everything else -> 0
    uint32_t fg = 0, bg = 0;     // destination values for mono sources
    COLORREF srcBk = 0;          // source DC background colour (colour -> mono)
    // Stays empty for sources above 8 bits and whenever one of the three flags is set, so code
    // that indexes it directly must first test that it is filled.
    std::vector<uint32_t> lut;   // palette sources: index -> destination value

    // Takes a raw pixel value in the source's format, not a colour. makeSourceMap sets at most one
    // flag, and the table is a fallback for when none is set.
    uint32_t toDest(uint32_t v) const {
        if (identical)
            return v;
        if (monoToColour)
            return v ? bg : fg;
        // The top byte of a COLORREF is not part of the colour, so both sides are cut to 24 bits
        // before they are compared.
        if (colourToMono)
            return (src->colourOf(v) & 0x00FFFFFF) == (srcBk & 0x00FFFFFF) ? 1u : 0u;
        if (!lut.empty())
            return v < lut.size() ? lut[v] : 0;
        // Direct-colour sources have too many values for a table, so each pixel goes through a
        // COLORREF and back.
        return dst->valueOf(src->colourOf(v));
    }
};

// Decides whether raw pixel values mean the same colour on both sides, which is what lets blit
// move them without conversion.
bool sameFormat(const PixelTarget& a, const PixelTarget& b) {
    if (a.bpp != b.bpp)
        return false;
    // At 16 and 32 bits the channel masks decide the layout, while at 24 bits the masks are
    // ignored.
    if (a.bpp > 8)
        return a.bpp == 24 || a.masks == b.masks;
    // The count is compared first so that memcmp stays inside both tables. Whole RGBQUAD entries
    // are compared, so tables differing only in the reserved byte are converted through the lookup
    // table instead.
    return a.colourCount == b.colourCount &&
           std::memcmp(a.colours, b.colours, sizeof(RGBQUAD) * static_cast<std::size_t>(a.colourCount)) == 0;
}

// dcRules: blits between DCs apply GDI's mono conversions with text and background
// colours; DIB sources (StretchDIBits) convert through their colour table.
SourceMap makeSourceMap(const PixelTarget& src, const PixelTarget& dst, const DCObject& dstDC,
                        const DCObject* srcDC, bool dcRules) {
    SourceMap m;
    m.src = &src;
    m.dst = &dst;
    // The mono rules are tested before sameFormat, and they need exactly one mono side. Mono to
    // mono therefore falls through to the format comparison below.
    if (dcRules && src.mono() && !dst.mono()) {
        m.monoToColour = true;
        m.fg = dst.valueOf(dstDC.state.textColour);
        m.bg = dst.valueOf(dstDC.state.bkColour);
        return m;
    }
    if (dcRules && !src.mono() && dst.mono()) {
        m.colourToMono = true;
        // Without a source DC, white stands in as the background colour, so white pixels become 1.
        m.srcBk = srcDC ? srcDC->state.bkColour : 0x00FFFFFF;
        return m;
    }
    if (sameFormat(src, dst)) {
        m.identical = true;
        return m;
    }
    if (src.bpp <= 8) {
        // One entry for each possible index: 2 at 1 bit, 16 at 4 bits, 256 at 8 bits. The colour
        // match is then done once per index instead of once per pixel.
        m.lut.resize(static_cast<std::size_t>(1) << src.bpp);
        for (std::size_t i = 0; i < m.lut.size(); ++i)
            m.lut[i] = dst.valueOf(src.colourOf(static_cast<uint32_t>(i)));
    }
    return m;
}

// Both rectangles are pairs of edges with right and bottom exclusive. Either may run backwards,
// and blit turns that into a mirrored copy.
struct BlitRequest {
    RECT dst;  // target coordinates, may have negative sizes (mirroring)
    RECT src;  // source coordinates
    uint8_t rop;
    int stretchMode;
    bool flipSrcY = false;  // the source rectangle's rows are read bottom to top
};

// For i from 0 to dstLen - 1 the result lies in 0 to srcLen - 1, and dstLen must be positive.
// Shrinking 4 to 2 picks source pixels 1 and 3; enlarging 2 to 4 picks 0, 0, 1, 1.
int sampleIndex(int i, int dstLen, int srcLen) {
    // Centre of destination pixel i mapped into the source.
    return static_cast<int>((static_cast<int64_t>(2 * i + 1) * srcLen) / (2 * static_cast<int64_t>(dstLen)));
}

// The core of every blit. src may be null for ROPs without a source.
void blit(DrawContext& d, const PixelTarget* src, const SourceMap* map, const BlitRequest& rq, const BrushPaint& pat) {
    // Works in three stages: make the sizes positive, cut the destination to the clip, then run
    // one of three loops. The two fast loops handle plain copies and return early; the last one
    // handles what they don't take.
    const PixelTarget& t = d.target;
    if (!t.bits)
        return;
    int dx0 = rq.dst.left, dy0 = rq.dst.top, dw = rq.dst.right - rq.dst.left, dh = rq.dst.bottom - rq.dst.top;
    int sx0 = rq.src.left, sy0 = rq.src.top, sw = rq.src.right - rq.src.left, sh = rq.src.bottom - rq.src.top;
    // A negative size runs from the given edge pixel backwards: x, x - 1, ..., x + w + 1.
    bool flipX = false, flipY = rq.flipSrcY;
    // Keeps the same set of pixels but names it by its lowest one. Origin 10 with length -3 means
    // pixels 10, 9, 8, so the origin becomes 10 - 3 + 1 = 8, the length 3, and the direction
    // toggles.
    auto normalise = [](int& origin, int& len, bool& flip) {
        if (len < 0) {
            origin += len + 1;
            len = -len;
            flip = !flip;
        }
    };
    normalise(dx0, dw, flipX);
    normalise(dy0, dh, flipY);
    // Source and destination toggle the same flag, so mirroring both on one axis cancels out and
    // can still count as one to one.
    normalise(sx0, sw, flipX);
    normalise(sy0, sh, flipY);
    // Must come before any scaling, since dw and dh are divisors in sampleIndex and in the
    // halftone boxes.
    if (dw == 0 || dh == 0 || (src && (sw == 0 || sh == 0)))
        return;
    Region area = Region::intersected(Region(dx0, dy0, dx0 + dw, dy0 + dh), d.clip);
    // The clip alone is not relied on to lie within the surface. This keeps the row and pixel
    // writes below inside the target.
    area.intersect(Region(0, 0, t.width, t.height));
    uint8_t rop = rq.rop;
    bool useSrc = src && ropUsesSource(rop);
    bool useDst = ropUsesDest(rop);
    bool usePat = ropUsesPattern(rop);
    // ROPs that invert set bits across the whole 32-bit word, so the result is cut to the bits a
    // target pixel can hold before it is stored.
    uint32_t mask = t.valueMask();
    bool oneToOne = sw == dw && sh == dh && !flipX && !flipY;

    // Fast path: straight copies between identical formats of whole bytes.
    if (useSrc && !useDst && !usePat && rop == 0xCC && oneToOne && map->identical && t.bpp >= 8) {
        int bytesPer = t.bpp / 8;
        for (const RECT& q : area.rectangles()) {
            // Keep within the source.
            int lo = std::max<int>(q.left, dx0 - sx0), hi = std::min<int>(q.right, dx0 + (src->width - sx0));
            // Nothing of this clip rectangle lies over the source. Destination pixels without a
            // source pixel keep their old value here and in the other loops.
            if (lo >= hi)
                continue;
            // With dx0 = 100, sx0 = -5 and a source 20 wide, lo is at least 105 and hi at most
            // 125, so srcX0 starts at -5 + 5 = 0 and ends before 20.
            int srcX0 = sx0 + (lo - dx0);
            for (int y = q.top; y < q.bottom; ++y) {
                int sy = sy0 + (y - dy0);
                if (sy < 0 || sy >= src->height)
                    continue;
                // Two window DCs may share one surface, so rows may overlap.
                std::memmove(t.row(y) + static_cast<std::ptrdiff_t>(lo) * bytesPer,
                            src->row(sy) + static_cast<std::ptrdiff_t>(srcX0) * bytesPer,
                            static_cast<std::size_t>(hi - lo) * bytesPer);
            }
        }
        return;
    }

    // Averaging is used when at least one axis shrinks. Pure enlargement falls back to the nearest
    // pixel even in HALFTONE mode.
    bool halftone = rq.stretchMode == HALFTONE && useSrc && !oneToOne && (sw > dw || sh > dh);

    // Fast path: plain copies (scaled by nearest pixel) into 32-bit pixels from 8, 24 and 32 bits.
    bool standard32 = t.bpp == 32 && t.masks == std::array<uint32_t, 3>{0x00FF0000, 0x0000FF00, 0x000000FF};
    // The loop below writes whole 32-bit words without calling toDest, so it takes only sources
    // whose bytes, words or table entries already give the target's layout. The mono rules replace
    // colours and are left to the general loop.
    if (useSrc && rop == 0xCC && !halftone && standard32 && !map->monoToColour && !map->colourToMono &&
        (src->bpp == 24 || (src->bpp == 32 && (map->identical || src->masks == t.masks)) ||
         (src->bpp == 8 && !map->lut.empty()))) {
        // The column mapping is the same for every row, so its divisions are done once. Entries
        // may lie outside the source and are tested when used.
        std::vector<int> columns(static_cast<std::size_t>(dw));
        for (int i = 0; i < dw; ++i) {
            // Mirroring is applied to the destination index before scaling, so column 0 takes the
            // sample that column dw - 1 would otherwise get.
            int ix = flipX ? dw - 1 - i : i;
            columns[static_cast<std::size_t>(i)] = sx0 + (oneToOne ? ix : sampleIndex(ix, dw, sw));
        }
        for (const RECT& q : area.rectangles()) {
            for (int y = q.top; y < q.bottom; ++y) {
                int iy = y - dy0;
                if (flipY)
                    iy = dh - 1 - iy;
                int sy = sy0 + (oneToOne ? iy : sampleIndex(iy, dh, sh));
                if (sy < 0 || sy >= src->height)
                    continue;
                const uint8_t* srow = src->row(sy);
                uint32_t* drow = reinterpret_cast<uint32_t*>(t.row(y));
                for (int x = q.left; x < q.right; ++x) {
                    // The area was cut to the destination rectangle, so x - dx0 stays within 0 to
                    // dw - 1 and the index is valid.
                    int sx = columns[static_cast<std::size_t>(x - dx0)];
                    if (sx < 0 || sx >= src->width)
                        continue;
                    if (src->bpp == 24) {
                        const uint8_t* p = srow + 3 * static_cast<std::ptrdiff_t>(sx);
                        // The bytes are stored blue, green, red: 0x10, 0x20, 0x30 become
                        // 0x00302010, with the top byte zero.
                        drow[x] = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                                  (static_cast<uint32_t>(p[2]) << 16);
                    } else if (src->bpp == 32) {
                        // The whole word is copied, so whatever the source holds in its top byte,
                        // such as alpha, arrives unchanged.
                        drow[x] = reinterpret_cast<const uint32_t*>(srow)[sx];
                    } else {
                        // No range check is needed: the index is one byte and the table of an
                        // 8-bit source has 256 entries.
                        drow[x] = map->lut[srow[sx]];
                    }
                }
            }
        }
        return;
    }
    // The general loop reads and writes through get and set, so it works for any pair of depths
    // and any ROP, at the cost of a call per pixel.
    for (const RECT& q : area.rectangles()) {
        for (int y = q.top; y < q.bottom; ++y) {
            int iy = y - dy0;
            if (flipY)
                iy = dh - 1 - iy;
            // Without a source, sh is 0 and this yields sy0, which is then not used.
            int sy = sy0 + (oneToOne ? iy : sampleIndex(iy, dh, sh));
            int syA = 0, syB = 0;
            if (halftone) {
                // The source rows that fall under this destination row run from syA up to but not
                // including syB. Shrinking 10 rows to 4 gives 0-2, 2-5, 5-7 and 7-10, so
                // neighbouring boxes meet without gaps.
                syA = sy0 + static_cast<int>(static_cast<int64_t>(iy) * sh / dh);
                // If this axis is enlarged while the other shrinks, a box could be empty: 2 rows
                // onto 4 gives 0-0 for the first. The lower limit of syA + 1 keeps at least one
                // row.
                syB = std::max(syA + 1, sy0 + static_cast<int>(static_cast<int64_t>(iy + 1) * sh / dh));
            }
            for (int x = q.left; x < q.right; ++x) {
                int ix = x - dx0;
                if (flipX)
                    ix = dw - 1 - ix;
                uint32_t s = 0;
                if (useSrc) {
                    int sx = sx0 + (oneToOne ? ix : sampleIndex(ix, dw, sw));
                    if (halftone) {
                        int sxA = sx0 + static_cast<int>(static_cast<int64_t>(ix) * sw / dw);
                        int sxB = std::max(sxA + 1, sx0 + static_cast<int>(static_cast<int64_t>(ix + 1) * sw / dw));
                        uint64_t r = 0, g = 0, b = 0, n = 0;
                        // Boxes that hang over the edge are cut to the source, so the average
                        // covers just the pixels that exist and n counts those.
                        int xa = std::max(sxA, 0), xb = std::min(sxB, src->width);
                        for (int yy = std::max(syA, 0); yy < std::min(syB, src->height); ++yy) {
                            const uint8_t* srow = src->row(yy);
                            if (src->bpp == 24 ||
                                (src->bpp == 32 &&
                                 src->masks == std::array<uint32_t, 3>{0x00FF0000, 0x0000FF00, 0x000000FF})) {
                                // Blue, green, red bytes read directly.
                                int step = src->bpp / 8;
                                for (int xx = xa; xx < xb; ++xx) {
                                    const uint8_t* p = srow + static_cast<std::ptrdiff_t>(xx) * step;
                                    b += p[0];
                                    g += p[1];
                                    r += p[2];
                                }
                                // xb can lie before xa when the box is entirely outside the
                                // source, and without the lower limit of 0 the negative difference
                                // would wrap in the unsigned count.
                                n += static_cast<uint64_t>(std::max(0, xb - xa));
                                continue;
                            }
                            for (int xx = xa; xx < xb; ++xx) {
                                COLORREF c = src->colourOf(src->get(xx, yy));
                                r += GetRValue(c);
                                g += GetGValue(c);
                                b += GetBValue(c);
                                ++n;
                            }
                        }
                        // The box missed the source completely. Skipping the pixel leaves the
                        // destination alone and avoids dividing by zero.
                        if (n == 0)
                            continue;
                        // Adding n / 2 rounds to nearest instead of down: a sum of 5 over 2 pixels
                        // gives (5 + 1) / 2 = 3.
                        COLORREF avg = RGB((r + n / 2) / n, (g + n / 2) / n, (b + n / 2) / n);
                        s = map->monoToColour || map->colourToMono || map->identical
                                ? (t.mono() ? (avg == (map->srcBk & 0x00FFFFFF) ? 1u : 0u) : t.valueOf(avg))
                                : t.valueOf(avg);
                    } else {
                        if (sx < 0 || sy < 0 || sx >= src->width || sy >= src->height)
                            continue;  // nothing to copy outside the source
                        s = map->toDest(src->get(sx, sy));
                    }
                }
                uint32_t p = usePat && !pat.null ? pat.at(x, y) : 0;
                // The destination is read back only for ROPs that depend on it, which spares a
                // read per pixel for plain copies and fills.
                uint32_t dv = useDst ? t.get(x, y) : 0;
                t.set(x, y, applyRop3(rop, p, s, dv) & mask);
            }
        }
    }
}

// Saturates instead of overflowing, so a position near INT_MAX plus a width stops at INT_MAX
// rather than wrapping to a negative edge.
int addClamped(int a, int b) {
    long long v = static_cast<long long>(a) + b;
    return static_cast<int>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
}

// Maps the two corners rather than the size, so the DC's scaling reaches the width and height too.
// A negative size, or a mapping that reverses an axis, gives right < left or bottom < top, which
// blit reads as mirroring.
RECT logicalToTarget(const DrawContext& d, int x, int y, int w, int h) {
    POINT a = d.map(x, y), b = d.map(addClamped(x, w), addClamped(y, h));
    return {a.x, a.y, b.x, b.y};
}

// A blit onto a printer page: the source's pixels (SRCCOPY and the like), or a colour
// for the ROPs without a source that fill (PATCOPY with a solid brush, BLACKNESS, WHITENESS).
void printBlit(DrawContext& d, int x, int y, int w, int h, DrawContext* s, int xs, int ys, int ws, int hs,
               uint8_t code) {
    RECT dest = logicalToTarget(d, x, y, w, h);
    if (s) {
        if (!s->target.bits)
            return;
        // The source corners go through the source DC's own mapping, which can differ from that of
        // the page.
        POINT s0 = s->map(xs, ys), s1 = s->map(addClamped(xs, ws), addClamped(ys, hs));
        printPixels(d, dest, s->target, RECT{s0.x, s0.y, s1.x, s1.y}, false);
        return;
    }
    // Without a source there are no pixels to send, so the ROP must reduce to one flat colour.
    // Others, such as DSTINVERT (0x55) or a PATCOPY with a hatched brush, print nothing.
    COLORREF colour;
    if (code == 0x00)
        colour = RGB(0, 0, 0);
    else if (code == 0xFF)
        colour = RGB(255, 255, 255);
    else if (auto b = brushOf(d.dc->state.brush); b && code == 0xF0 && b->style == BS_SOLID)
        colour = brushColourOf(*d.dc, *b);
    else
        return;
    // The destination may be mirrored, which has no meaning for a flat fill, so the edges are put
    // in order before the region is built.
    printRegion(d, Region(std::min(dest.left, dest.right), std::min(dest.top, dest.bottom),
                          std::max(dest.left, dest.right), std::max(dest.top, dest.bottom)),
                colour);
}

// Shared by BitBlt, StretchBlt and PatBlt. It returns FALSE when a DC cannot be opened for
// drawing; a DC without pixels counts as success with nothing drawn.
BOOL stretchBetweenDCs(HDC hdcDest, int x, int y, int w, int h, HDC hdcSrc, int xs, int ys, int ws, int hs,
                       DWORD rop) {
    // The ROP3 code sits in bits 16 to 23: SRCCOPY, 0x00CC0020, gives 0xCC.
    uint8_t code = static_cast<uint8_t>(rop >> 16);
    bool needSrc = ropUsesSource(code);
    DrawContext d, s;
    // The source handle matters only when the ROP reads a source, so it may be null for fills. The
    // same handle on both sides is opened once and handled by the copy further down.
    bool twoDCs = needSrc && hdcSrc != hdcDest;
    if (twoDCs ? !beginDrawPair(hdcDest, d, hdcSrc, s) : !beginDraw(hdcDest, d))
        return FALSE;
    if (printerCanvasOf(*d.dc)) {
        printBlit(d, x, y, w, h, needSrc ? &s : nullptr, xs, ys, ws, hs, code);
        return TRUE;
    }
    if (!needSrc) {
        if (!d.target.bits)
            return TRUE;
        BrushPaint pat = brushPaint(*d.dc, d.target, d.dc->state.brush, d.offset, false);
        BlitRequest rq{logicalToTarget(d, x, y, w, h), {0, 0, 0, 0}, code, d.dc->state.stretchMode};
        blit(d, nullptr, nullptr, rq, pat);
        return TRUE;
    }
    if (hdcSrc == hdcDest) {
        // Blit within one DC: read from a copy so overlapping areas stay correct.
        if (!d.target.bits)
            return TRUE;
        POINT s0 = d.map(xs, ys), s1 = d.map(addClamped(xs, ws), addClamped(ys, hs));
        PixelTarget copy = d.target;
        // Takes a snapshot of the whole surface, not just the source rectangle, so the row and
        // column numbers stay the same in the copy. Its cost grows with the size of the surface.
        std::vector<uint8_t> bytes(static_cast<std::size_t>(std::abs(d.target.stride)) * d.target.height);
        // With a negative stride, bits points at the top row, which is last in memory, so the
        // block starts (height - 1) rows earlier. For stride -8 and height 3 that is bits - 16.
        uint8_t* top = d.target.stride > 0 ? d.target.bits : d.target.bits + d.target.stride * (d.target.height - 1);
        std::memcpy(bytes.data(), top, bytes.size());
        // Repeats the same layout in the copy: in that example its bits start at byte 16, and
        // stepping by -8 reaches bytes 8 and 0.
        copy.bits = d.target.stride > 0 ? bytes.data() : bytes.data() + (-d.target.stride) * (d.target.height - 1);
        // The copy shares the target's format, so no mono rule applies and the map comes out
        // identical.
        SourceMap map = makeSourceMap(copy, d.target, *d.dc, d.dc.get(), true);
        BrushPaint pat = brushPaint(*d.dc, d.target, d.dc->state.brush, d.offset, false);
        BlitRequest rq{logicalToTarget(d, x, y, w, h), {s0.x, s0.y, s1.x, s1.y}, code, d.dc->state.stretchMode};
        blit(d, &copy, &map, rq, pat);
        return TRUE;
    }
    if (!d.target.bits || !s.target.bits)
        return TRUE;
    POINT s0 = s.map(xs, ys), s1 = s.map(addClamped(xs, ws), addClamped(ys, hs));
    SourceMap map = makeSourceMap(s.target, d.target, *d.dc, s.dc.get(), true);
    BrushPaint pat = brushPaint(*d.dc, d.target, d.dc->state.brush, d.offset, false);
    BlitRequest rq{logicalToTarget(d, x, y, w, h), {s0.x, s0.y, s1.x, s1.y}, code, d.dc->state.stretchMode};
    blit(d, &s.target, &map, rq, pat);
    return TRUE;
}

// An edge of a DIB's source rectangle, computed in 64 bits from the caller's values and held
// within +-2^30 so that the blit's differences of edges fit an int; the DIB itself is far
// smaller, so only rectangles reaching that far out are changed.
LONG sourceEdge(int64_t v) { return static_cast<LONG>(std::clamp<int64_t>(v, -(1 << 30), (1 << 30) - 1)); }

// TransparentBlt and AlphaBlend: checks the sizes (and `valid`), then calls
// pixel(d, s, x, y, sx, sy) for every destination pixel inside the clip whose nearest
// source sample lies within the source.
template <class Pixel>
BOOL sampleBetweenDCs(HDC dest, int x, int y, int width, int height, HDC srcDC, int xSrc, int ySrc, int srcWidth,
                      int srcHeight, bool valid, Pixel pixel) {
    // Unlike StretchBlt, negative sizes are refused here rather than mirrored. The check runs
    // before either DC is opened.
    if (width < 0 || height < 0 || srcWidth < 0 || srcHeight < 0 || !valid) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DrawContext d, s;
    if (!beginDrawPair(dest, d, srcDC, s))
        return FALSE;
    // Empty rectangles succeed without drawing. A zero source size has to stop here, because
    // sampleIndex would return 0 for it and read the pixel at the origin.
    if (!d.target.bits || !s.target.bits || width == 0 || height == 0 || srcWidth == 0 || srcHeight == 0)
        return TRUE;
    RECT dr = logicalToTarget(d, x, y, width, height);
    POINT s0 = s.map(xSrc, ySrc);
    Region area = Region::intersected(Region(dr), d.clip);
    for (const RECT& q : area.rectangles())
        for (int yy = q.top; yy < q.bottom; ++yy) {
            // 64 bits: a source size near INT_MAX from an origin far out would wrap.
            int64_t sy = int64_t{s0.y} + sampleIndex(yy - dr.top, dr.bottom - dr.top, srcHeight);
            if (sy < 0 || sy >= s.target.height)
                continue;
            for (int xx = q.left; xx < q.right; ++xx) {
                int64_t sx = int64_t{s0.x} + sampleIndex(xx - dr.left, dr.right - dr.left, srcWidth);
                if (sx < 0 || sx >= s.target.width)
                    continue;
                pixel(d, s, xx, yy, static_cast<int>(sx), static_cast<int>(sy));
            }
        }
    return TRUE;
}

}  // namespace

}  // namespace lh::win32

using namespace lh::win32;

extern "C" {

BOOL WINAPI BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop) {
    return stretchBetweenDCs(dest, x, y, width, height, src, xSrc, ySrc, width, height, rop);
}

// Negative sizes mirror the image: x = 99 with width -100 covers columns 0 to 99 with the source
// reversed, provided the source width is positive.
BOOL WINAPI StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int srcWidth,
                       int srcHeight, DWORD rop) {
    return stretchBetweenDCs(dest, x, y, width, height, src, xSrc, ySrc, srcWidth, srcHeight, rop);
}

BOOL WINAPI PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop) {
    uint8_t code = static_cast<uint8_t>(rop >> 16);
    // There is no source DC to read, so SRCCOPY (0xCC) is refused while PATCOPY (0xF0) goes
    // through.
    if (ropUsesSource(code)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return stretchBetweenDCs(hdc, x, y, width, height, nullptr, 0, 0, 0, 0, rop);
}

int WINAPI StretchDIBits(HDC hdc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc,
                         int srcWidth, int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage,
                         DWORD rop) {
    DrawContext d;
    if (!beginDraw(hdc, d))
        return 0;
    uint8_t code = static_cast<uint8_t>(rop >> 16);
    DibFormat f;
    // The bits and header are needed only if the ROP reads them. A fill may pass null for both,
    // and f then stays at its defaults.
    if (ropUsesSource(code)) {
        if (!bits || !parseDibInfo(info, usage, d.dc.get(), f))
            return 0;
    }
    // The return value is the number of source lines without its sign. INT_MIN has no positive
    // counterpart in an int, so it is reported as INT_MAX.
    int lines = srcHeight == INT_MIN ? INT_MAX : std::abs(srcHeight);
    if (printerCanvasOf(*d.dc)) {
        if (ropUsesSource(code)) {
            int64_t sy = ySrc, sh = srcHeight;
            bool flip = sh < 0;
            if (flip) {
                sy += sh + 1;
                sh = -sh;
            }
            // Turns a distance from the bottom into a top-down row. For a bottom-up DIB 100 high,
            // sy = 10 and sh = 20 give 100 - 10 - 20 = 70, so rows 70 to 89 are read.
            int64_t top = f.topDown ? sy : f.height - sy - sh;
            RECT srcRect{sourceEdge(xSrc), sourceEdge(top), sourceEdge(int64_t{xSrc} + srcWidth), sourceEdge(top + sh)};
            printPixels(d, logicalToTarget(d, xDest, yDest, destWidth, destHeight), dibTarget(f, bits), srcRect, flip);
        } else {
            printBlit(d, xDest, yDest, destWidth, destHeight, nullptr, 0, 0, 0, 0, code);
        }
        return lines;
    }
    if (!d.target.bits)
        return lines;
    BrushPaint pat = brushPaint(*d.dc, d.target, d.dc->state.brush, d.offset, false);
    // Only the destination goes through the DC's mapping. The source rectangle is in DIB pixels
    // and is filled in below, once the ROP is known to need it.
    BlitRequest rq{logicalToTarget(d, xDest, yDest, destWidth, destHeight), {0, 0, 0, 0}, code,
                   d.dc->state.stretchMode};
    if (!ropUsesSource(code)) {
        blit(d, nullptr, nullptr, rq, pat);
        return lines;
    }
    PixelTarget src = dibTarget(f, bits);
    // A bottom-up DIB's source rectangle is measured from its lower-left corner.
    int64_t sx = xSrc, sy = ySrc, sw = srcWidth, sh = srcHeight;
    // The sign is removed here and not left to blit, because the top row of a bottom-up DIB has to
    // be worked out from a positive height. sy = 5 with sh = -3 covers rows 3 to 5, and the flag
    // carries the reversal.
    bool flip = sh < 0;
    if (flip) {
        sy += sh + 1;
        sh = -sh;
    }
    int64_t top = f.topDown ? sy : f.height - sy - sh;
    rq.src = RECT{sourceEdge(sx), sourceEdge(top), sourceEdge(sx + sw), sourceEdge(top + sh)};
    rq.flipSrcY = flip;
    // Passing false turns the mono rules off, so a 1-bit DIB is drawn in the colours of its own
    // table and not in the DC's text and background colours.
    SourceMap map = makeSourceMap(src, d.target, *d.dc, nullptr, false);
    blit(d, &src, &map, rq, pat);
    return lines;
}

int WINAPI SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD width, DWORD height, int xSrc, int ySrc,
                             UINT startScan, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage) {
    DrawContext d;
    if (!beginDraw(hdc, d))
        return 0;
    DibFormat f;
    if (!bits || !parseDibInfo(info, usage, d.dc.get(), f))
        return 0;
    // Checked while still unsigned, so that the casts to int below cannot turn a huge value into a
    // negative size, which would be read as mirroring.
    if (width > static_cast<DWORD>(kMaxBitmapSide) || height > static_cast<DWORD>(kMaxBitmapSide))
        return 0;
    if (!d.target.bits && !printerCanvasOf(*d.dc))
        return static_cast<int>(lines);
    // The buffer holds `lines` scan lines starting at `startScan`.
    int n = static_cast<int>(std::min<UINT>(lines, static_cast<UINT>(f.height)));
    if (n <= 0)
        return 0;
    // The buffer holds just n lines of the full image, so the pixels are described with that
    // height. Row 0 is then the top line of the band.
    DibFormat band = f;
    band.height = n;
    PixelTarget src = dibTarget(band, bits);
    int w = static_cast<int>(width), h = static_cast<int>(height);
    int64_t x0 = xSrc, top;
    if (f.topDown) {
        top = int64_t{ySrc} - startScan;
    } else {
        // Rows from the bottom: the band's lowest line is scan startScan; ySrc counts from the bottom.
        int64_t bottomInBand = int64_t{ySrc} - startScan;  // lowest requested line within the band
        // With n = 10, startScan = 20, ySrc = 22 and h = 5, the lowest requested line is 2 within
        // the band and top is 10 - 2 - 5 = 3, giving rows 3 to 7. Rows that fall outside the band
        // are skipped by blit.
        top = n - bottomInBand - h;                         // top-down row of the top requested line
    }
    RECT srcRect{sourceEdge(x0), sourceEdge(top), sourceEdge(x0 + w), sourceEdge(top + h)};
    if (printerCanvasOf(*d.dc)) {
        printPixels(d, logicalToTarget(d, xDest, yDest, w, h), src, srcRect, false);
        return n;
    }
    SourceMap map = makeSourceMap(src, d.target, *d.dc, nullptr, false);
    // An empty brush is enough because the copy ROP used here takes nothing from a pattern.
    BrushPaint none;
    BlitRequest rq{logicalToTarget(d, xDest, yDest, w, h), srcRect, 0xCC, COLORONCOLOR};
    blit(d, &src, &map, rq, none);
    return n;
}

BOOL WINAPI TransparentBlt(HDC dest, int x, int y, int width, int height, HDC srcDC, int xSrc, int ySrc,
                           int srcWidth, int srcHeight, UINT transparent) {
    return sampleBetweenDCs(dest, x, y, width, height, srcDC, xSrc, ySrc, srcWidth, srcHeight, true,
                            [&](DrawContext& d, DrawContext& s, int xx, int yy, int sx, int sy) {
                                COLORREF c = s.target.colourOf(s.target.get(sx, sy));
                                // The key colour is compared before conversion to the target, so
                                // that other source colours which end up on the same target value
                                // are still drawn.
                                if ((c & 0x00FFFFFF) == (transparent & 0x00FFFFFF))
                                    return;
                                d.target.set(xx, yy, d.target.valueOf(c));
                            });
}

BOOL WINAPI AlphaBlend(HDC dest, int x, int y, int width, int height, HDC srcDC, int xSrc, int ySrc, int srcWidth,
                       int srcHeight, BLENDFUNCTION blend) {
    uint32_t ca = blend.SourceConstantAlpha;
    return sampleBetweenDCs(
        dest, x, y, width, height, srcDC, xSrc, ySrc, srcWidth, srcHeight, blend.BlendOp == AC_SRC_OVER,
        [&](DrawContext& d, DrawContext& s, int xx, int yy, int sx, int sy) {
            // Only 32-bit pixels have room for alpha. Other depths count as opaque, with the
            // constant alpha still applied.
            bool perPixel = (blend.AlphaFormat & AC_SRC_ALPHA) && s.target.bpp == 32;
            // Source colours are premultiplied when they carry alpha.
            COLORREF sc = s.target.colourOf(s.target.get(sx, sy));
            uint32_t sa = perPixel ? (reinterpret_cast<const uint32_t*>(s.target.row(sy))[sx] >> 24) : 255;
            // Premultiplied sources: out = src * ca / 255 + dst * (1 - sa * ca / 255 / 255).
            uint32_t a = (sa * ca + 127) / 255;
            COLORREF dc = d.target.colourOf(d.target.get(xx, yy));
            // Adding 127 rounds to nearest. With sa = 128 and ca = 255, a is 128; a premultiplied
            // 100 over 200 gives (25500 + 25400 + 127) / 255 = 200.
            auto mix = [&](uint32_t sv, uint32_t dv) {
                uint32_t v = (sv * ca + dv * (255 - a) + 127) / 255;
                // A source channel larger than its alpha is not truly premultiplied and can
                // overshoot: 255 with alpha 0 over 255 gives 510, which would wrap in a byte
                // without the limit.
                return static_cast<BYTE>(std::min<uint32_t>(v, 255));
            };
            COLORREF out = RGB(mix(GetRValue(sc), GetRValue(dc)), mix(GetGValue(sc), GetGValue(dc)),
                               mix(GetBValue(sc), GetBValue(dc)));
            d.target.set(xx, yy, d.target.valueOf(out));
        });
}

COLORREF WINAPI GetPixel(HDC hdc, int x, int y) {
    DrawContext d;
    if (!beginDraw(hdc, d))
        return CLR_INVALID;
    POINT p = d.map(x, y);
    // A point outside the clip gives CLR_INVALID even if the surface has a pixel there. The bounds
    // are tested as well, because get is called with no other check.
    if (!d.target.bits || !d.clip.contains(p.x, p.y) || p.x < 0 || p.y < 0 || p.x >= d.target.width ||
        p.y >= d.target.height)
        return CLR_INVALID;
    return d.target.colourOf(d.target.get(p.x, p.y));
}

COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF colour) {
    DrawContext d;
    if (!beginDraw(hdc, d))
        return CLR_INVALID;
    POINT p = d.map(x, y);
    if (!d.target.bits || !d.clip.contains(p.x, p.y) || p.x < 0 || p.y < 0 || p.x >= d.target.width ||
        p.y >= d.target.height)
        return CLR_INVALID;
    uint32_t v = d.target.valueOf(colour);
    d.target.set(p.x, p.y, v);
    // Returns the colour actually stored, read back from the pixel value, which can differ from
    // the requested one when the surface cannot represent it exactly.
    return d.target.colourOf(v);
}

BOOL WINAPI SetPixelV(HDC hdc, int x, int y, COLORREF colour) { return SetPixel(hdc, x, y, colour) != CLR_INVALID; }

}  // extern "C"
