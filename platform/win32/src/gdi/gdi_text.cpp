// Text output and measurement: TextOut, ExtTextOut, DrawText, extents,
// metrics, character widths and font enumeration.
#include "font_p.h"
#include "paths_p.h"
#include "printer_p.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace lh::win32 {

namespace {

// Decodes UTF-16 to one char32_t per character. A null string gives empty text, and a negative
// length means the text runs to its terminating zero. Half a surrogate pair without its partner is
// passed through as it stands, so the result can be shorter than the input but not longer.
std::u32string fromUtf16(LPCWSTR s, int length) {
    std::u32string out;
    if (!s)
        return out;
    std::size_t n = length < 0 ? std::char_traits<char16_t>::length(s) : static_cast<std::size_t>(length);
    for (std::size_t i = 0; i < n; ++i) {
        char32_t c = s[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
            // Each half of a pair carries ten bits above its base. D83D DE00 gives 0x10000 + (0x3D
            // << 10) + 0x200 = 0x1F600. The low half is then skipped so that it does not become a
            // character of its own.
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        }
        out.push_back(c);
    }
    return out;
}

// Device advances of the characters: the font's, or the caller's dx (logical), plus the extra spacing.
std::vector<int> advancesOf(const DCObject& dc, FontFace& face, const std::u32string& text, const std::vector<int>* dx) {
    std::vector<int> adv(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The caller's dx must hold one value per decoded character, as it is read by the same
        // index. It replaces the extra spacing as well as the font's advance, so a caller that
        // wants charExtra with dx has to put it in, as drawText does.
        if (dx)
            adv[i] = dc.scaleX((*dx)[i]);
        else
            adv[i] = face.advance(text[i]) + dc.scaleX(dc.state.charExtra);
    }
    return adv;
}

int sum(const std::vector<int>& v) {
    // Added in 64 bits and clamped at the end, so a long run of large caller-supplied advances
    // gives the int limit rather than signed overflow.
    long long s = 0;
    for (int x : v)
        s += x;
    return static_cast<int>(std::clamp<long long>(s, INT32_MIN, INT32_MAX));
}

// (a * c + b * (255 - c) + 127) / 255: colour a at share c over b.
inline uint8_t mixOf(uint32_t a, uint32_t b, uint32_t c) {
    // The shares c and 255 - c sum to 255, and 127 rounds the division to the nearest value. The
    // ends are exact: c = 255 gives a, c = 0 gives b. With a = 200, b = 0 and c = 128 it is (25600
    // + 127) / 255 = 100.
    return static_cast<uint8_t>((a * c + b * (255 - c) + 127) / 255);
}

// The colour a 24-bit glyph blend writes: the ink's bytes at full coverage,
// its channels (blue, green, red) to mix at a share, and those mixes over a
// black pixel, looked up (text is mostly drawn onto a cleared picture).
struct GlyphInk {
    // In memory order, lowest byte of the pixel value first, matching how blendRow24 writes p[0]
    // to p[2].
    uint8_t ink[3] = {};
    uint32_t channel[3] = {};
    uint8_t overBlack[3][256] = {};
    // The ink's bytes are its channels: then every coverage, none and full
    // included, is the one mix, and the mixes can go 16 pixels at a time
    // with lanes[k][l] the channel of byte 16k + l of each 48.
    bool oneMix = false;
    uint16_t lanes[3][16] = {};
    // The value is the target's own pixel for the colour, the colour the one that is mixed. The
    // two can differ, which is why both are kept. Filling the tables costs 768 mixes, so textOut
    // builds one object for a whole string and not one per glyph.
    GlyphInk(uint32_t value, COLORREF colour) {
        ink[0] = uint8_t(value);
        ink[1] = uint8_t(value >> 8);
        ink[2] = uint8_t(value >> 16);
        channel[0] = GetBValue(colour);
        channel[1] = GetGValue(colour);
        channel[2] = GetRValue(colour);
        for (int k = 0; k < 3; ++k)
            for (uint32_t c = 0; c < 256; ++c)
                overBlack[k][c] = mixOf(channel[k], 0, c);
        // When the pixel bytes differ from the channels, full coverage must write the bytes while
        // a share mixes the channels. One formula cannot give both, so the vector path is then
        // ruled out.
        oneMix = ink[0] == channel[0] && ink[1] == channel[1] && ink[2] == channel[2];
        // Sixteen is not a multiple of three, so each block of 16 bytes starts on a different
        // channel: byte 16 is 16 % 3 = 1, green, and byte 32 is 32 % 3 = 2, red.
        for (int k = 0; k < 3; ++k)
            for (int l = 0; l < 16; ++l)
                lanes[k][l] = uint16_t(channel[(16 * k + l) % 3]);
    }
};

#if defined(__x86_64__) && defined(__GNUC__)
// The mix of blendRow24 for an ink whose bytes are its channels, 16 pixels
// at a time, skipping 16 coverage bytes of none together; gives how many
// pixels it did (the rest is under 16). Every sum stays below 2^16, where
// (n * 0x8081) >> 23 is n / 255 exactly.
__attribute__((target("avx2"))) int mixRow24Avx2(const uint8_t* cov, uint8_t* px, int n, const GlyphInk& g) {
    // Byte 16k + l of 48 is pixel (16k + l) / 3's.
    static constexpr uint8_t kPick[3][16] = {{0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5},
                                             {5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10},
                                             {10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15}};
    // One shuffle and one ink vector per 16-byte block; three blocks make the 48 bytes of 16
    // pixels.
    __m128i pick[3];
    __m256i ink[3];
    for (int k = 0; k < 3; ++k) {
        pick[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kPick[k]));
        ink[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(g.lanes[k]));
    }
    const __m256i full = _mm256_set1_epi16(255), half = _mm256_set1_epi16(127);
    const __m256i magic = _mm256_set1_epi16(short(0x8081));
    int x = 0;
    // Going on only while 16 whole pixels remain keeps the 16-byte coverage load and the 48-byte
    // pixel accesses inside the row. For n = 37 it does 32 pixels and leaves 5 to the caller.
    for (; x + 16 <= n; x += 16) {
        const __m128i c16 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cov + x));
        if (_mm_testz_si128(c16, c16))
            continue;
        uint8_t* block = px + 3 * x;
        for (int k = 0; k < 3; ++k) {
            // The shuffle repeats each pixel's coverage for its three bytes, and widening to 16
            // bits makes room for the products.
            const __m256i c = _mm256_cvtepu8_epi16(_mm_shuffle_epi8(c16, pick[k]));
            const __m256i old = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * k)));
            // The same sum as mixOf, per byte. Its largest value is 255 * 255 + 127 = 65152, so
            // keeping the low 16 bits of each product loses nothing.
            const __m256i sum = _mm256_add_epi16(
                _mm256_add_epi16(_mm256_mullo_epi16(ink[k], c), _mm256_mullo_epi16(old, _mm256_sub_epi16(full, c))),
                half);
            // The high half of the product is a shift by 16, and the further 7 make up the 23 that
            // the division by 255 needs.
            const __m256i q = _mm256_srli_epi16(_mm256_mulhi_epu16(sum, magic), 7);
            // The quotients are at most 255, so the saturating pack does not alter them. The two
            // 128-bit halves are packed separately because a 256-bit pack works within each half
            // and would leave the bytes out of order.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(block + 16 * k),
                             _mm_packus_epi16(_mm256_castsi256_si128(q), _mm256_extracti128_si256(q, 1)));
        }
    }
    return x;
}
#endif

// One glyph row's coverage cov[0, n) over 24-bit pixels px: none leaves a
// pixel, full sets the ink's bytes, a share mixes the channels in. Eight
// coverage bytes are looked at together, as most of a glyph's box lies
// wholly outside or inside its ink.
void blendRow24(const uint8_t* cov, uint8_t* px, int n, const GlyphInk& g) {
    constexpr uint64_t kFull = ~uint64_t(0);
    int x = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    // The processor is asked once and the answer kept. mixRow24Avx2 is compiled for AVX2 on its
    // own, so it must not be reached without this test.
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2 && g.oneMix && n >= 16)
        x = mixRow24Avx2(cov, px, n, g);
#endif
    while (x < n) {
        if (n - x >= 8) {
            uint64_t word;
            // Copied rather than read through a cast pointer, since cov + x may have any
            // alignment.
            std::memcpy(&word, cov + x, sizeof word);
            if (word == 0) {
                x += 8;
                continue;
            }
            if (word == kFull) {
                for (int i = 0; i < 8; ++i) {
                    uint8_t* p = px + 3 * (x + i);
                    p[0] = g.ink[0];
                    p[1] = g.ink[1];
                    p[2] = g.ink[2];
                }
                x += 8;
                continue;
            }
        }
        // Reached by a mixed group of eight or by the last few pixels. It stops after at most
        // eight, so that the next group gets the quick tests again.
        for (const int end = std::min(n, x + 8); x < end; ++x) {
            const uint32_t c = cov[x];
            if (c == 0)
                continue;
            uint8_t* p = px + 3 * x;
            if (c == 255) {
                p[0] = g.ink[0];
                p[1] = g.ink[1];
                p[2] = g.ink[2];
            } else if ((p[0] | p[1] | p[2]) == 0) {
                // The tables were made with 0 as the old value, so they hold for a pixel only when
                // all three of its bytes are zero.
                p[0] = g.overBlack[0][c];
                p[1] = g.overBlack[1][c];
                p[2] = g.overBlack[2][c];
            } else {
                p[0] = mixOf(g.channel[0], p[0], c);
                p[1] = mixOf(g.channel[1], p[1], c);
                p[2] = mixOf(g.channel[2], p[2], c);
            }
        }
    }
}

// A glyph's coverage blended into the target, its top-left at (x0, y0);
// `ink` is given for 24-bit targets.
void blendGlyph(DrawContext& d, const Glyph& g, int x0, int y0, const Region& clip, COLORREF colour,
                const GlyphInk* ink) {
    // Characters without ink, such as a space, have nothing to blend; textOut still advances its
    // pen past them.
    if (g.width == 0 || g.height == 0)
        return;
    const PixelTarget& t = d.target;
    const RECT glyph{x0, y0, x0 + g.width, y0 + g.height}, target{0, 0, t.width, t.height};
    // A one-rectangle clip (the usual one) cuts the glyph's box directly.
    std::vector<RECT> parts;
    // An empty region also takes this branch: its bounds intersect nothing, so no part is added
    // and nothing is drawn.
    if (clip.complexity() <= SIMPLEREGION) {
        RECT q{}, c = clip.bounds();
        if (IntersectRect(&q, &glyph, &c) && IntersectRect(&q, &q, &target))
            parts.push_back(q);
    } else {
        // Each part is cut to the glyph, the clip and the target. The loops below rely on that, as
        // they index the coverage and the pixel rows without further checks.
        Region box = Region::intersected(Region(glyph), clip);
        box.intersect(Region(target));
        parts = box.rectangles();
    }
    uint32_t value = t.valueOf(colour);
    // Pixels of fewer than 16 bits are not mixed. There the coverage is a threshold: 128 and above
    // sets the text colour, 127 and below leaves the pixel.
    bool blend = t.bpp >= 16;
    uint32_t tr = GetRValue(colour), tg = GetGValue(colour), tb = GetBValue(colour);
    if (t.bpp == 24 && ink) {
        // Blue, green, red bytes reached directly: the same values as through
        // the general pixel calls, without their per-pixel dispatch.
        for (const RECT& q : parts)
            for (int y = q.top; y < q.bottom; ++y) {
                // Coverage is stored row by row, g.width bytes each. The pointer starts at the
                // first column left by clipping: with x0 = 10 and q.left = 13 it skips 3 bytes.
                const uint8_t* cov = g.coverage.data() + static_cast<std::size_t>(y - y0) * g.width + (q.left - x0);
                blendRow24(cov, t.row(y) + 3 * q.left, q.right - q.left, *ink);
            }
        return;
    }
    for (const RECT& q : parts)
        for (int y = q.top; y < q.bottom; ++y) {
            // Unlike the 24-bit path, this points at the start of the glyph's row, so the column
            // is taken as x - x0 below.
            const uint8_t* cov = g.coverage.data() + static_cast<std::size_t>(y - y0) * g.width;
            for (int x = q.left; x < q.right; ++x) {
                uint32_t c = cov[x - x0];
                if (c == 0)
                    continue;
                if (c == 255 || !blend) {
                    if (c >= 128)
                        t.set(x, y, value);
                    continue;
                }
                // The old pixel is turned into a colour, mixed by channel and turned back, as the
                // packed bits of a 16-bit pixel cannot be mixed directly.
                COLORREF dc = t.colourOf(t.get(x, y));
                t.set(x, y,
                      t.valueOf(RGB(mixOf(tr, GetRValue(dc), c), mixOf(tg, GetGValue(dc), c), mixOf(tb, GetBValue(dc), c))));
            }
        }
}

// A band along the (possibly rotated) baseline: from `from` to `to` pixels along it,
// `top` to `bottom` pixels below it (negative is above).
Region baselineBand(double bx, double by, double cosA, double sinA, int from, int to, int top, int bottom,
                    const RECT& limit) {
    // The exact comparison with 0 works because textOut sets the sine to exactly 0 for an
    // unrotated face. Such text gets a plain rectangle with the baseline start rounded once, so
    // its edges line up with the glyphs.
    if (sinA == 0 && cosA > 0) {
        int x = static_cast<int>(std::lround(bx)), y = static_cast<int>(std::lround(by));
        return Region(x + from, y + top, x + to, y + bottom);
    }
    // Along = (cos, -sin) on screen, down = (sin, cos).
    auto pt = [&](double a, double b) {
        // The minus is there because y grows downwards on screen. At 90 degrees (cos 0, sin 1) a
        // point 10 along the baseline lands at (bx, by - 10), straight up, and one 5 below it
        // lands at (bx + 5, by).
        return POINT{static_cast<LONG>(std::lround(bx + a * cosA + b * sinA)),
                     static_cast<LONG>(std::lround(by - a * sinA + b * cosA))};
    };
    return polygonRegion({{pt(from, top), pt(to, top), pt(to, bottom), pt(from, bottom)}}, ALTERNATE, &limit);
}

// Declared ahead of its definition because printText needs it.
std::string toUtf8(const std::u32string& s);

// Text on a printer page: the opaque rectangle and background band as fills, the
// glyphs as text from the same font file at the same size.
void printText(DrawContext& d, FontFace& face, const RECT* rect, UINT options, double bx, double by, int width,
               const std::u32string& text) {
    // The caller must have made sure that the DC has a printer canvas, since it is dereferenced
    // here without a test; textOut does so.
    const DCState& st = d.dc->state;
    if (rect && (options & ETO_OPAQUE)) {
        // Mapping can turn an axis round, so the corners are put back in order before a region is
        // made of them.
        POINT r0 = d.map(rect->left, rect->top), r1 = d.map(rect->right, rect->bottom);
        printRegion(d, Region(std::min(r0.x, r1.x), std::min(r0.y, r1.y), std::max(r0.x, r1.x), std::max(r0.y, r1.y)),
                    st.bkColour);
    }
    // The opaque rectangle comes before this test: empty text with ETO_OPAQUE is still a valid way
    // to fill an area.
    if (text.empty())
        return;
    if (st.bkMode == OPAQUE && !face.rotated()) {
        int x = static_cast<int>(std::lround(bx)), y = static_cast<int>(std::lround(by));
        printRegion(d, Region(x, y - face.ascent(), x + width, y + face.descent()), st.bkColour);
    }
    PrintFont font;
    font.log = face.log();
    font.family = face.family();
    font.file = face.file();
    // The height is kept in 64ths, so 768 gives a size of 12.0 and fractions survive.
    font.size = face.charHeight64() / 64.0;
    printerCanvasOf(*d.dc)->text(bx, by, toUtf8(text), font, width, st.textColour);
}

// The common path of the TextOut and ExtTextOut calls and of drawText. It works out advances,
// finds the baseline start from the alignment, draws to the printer or the bitmap, and finally
// moves the current position if asked. x, y and rect are logical; dx, if given, has one value per
// character of text.
BOOL textOut(HDC hdc, int x, int y, UINT options, const RECT* rect, const std::u32string& text,
             const std::vector<int>* dx) {
    DrawContext d;
    if (!beginDraw(hdc, d))
        return FALSE;
    DCObject& dc = *d.dc;
    std::shared_ptr<FontFace> face = faceOf(dc);
    if (!face)
        return FALSE;
    std::vector<int> adv = advancesOf(dc, *face, text, dx);
    int width = sum(adv);
    UINT align = dc.state.textAlign;
    // With TA_UPDATECP the DC's current position is the reference point and the caller's x and y
    // are ignored.
    POINT ref = (align & TA_UPDATECP) ? dc.state.position : POINT{x, y};
    POINT p = d.map(ref.x, ref.y);
    double a = face->angle(), cosA = std::cos(a), sinA = std::sin(a);
    // Exact values, free of floating-point residue, let baselineBand recognise the unrotated case.
    if (!face->rotated()) {
        cosA = 1;
        sinA = 0;
    }
    // h is the way along the baseline from the reference point to the start of the text. TA_CENTER
    // includes the bit of TA_RIGHT, so the masked value is compared as a whole; testing the bit
    // alone would take centred text for right-aligned.
    int h = 0;
    if ((align & TA_CENTER) == TA_CENTER)
        h = -width / 2;
    else if ((align & TA_CENTER) == TA_RIGHT)
        h = -width;
    // v is how far the baseline lies below the reference point: the ascent when the point is the
    // top of the text, minus the descent when it is the bottom. TA_BASELINE includes the bit of
    // TA_BOTTOM, hence the same masked comparison.
    int v = 0;
    if ((align & TA_BASELINE) == TA_BASELINE)
        v = 0;
    else if ((align & TA_BASELINE) == TA_BOTTOM)
        v = -face->descent();
    else
        v = face->ascent();
    // Moves h along and v down with the same rotation as baselineBand. Unrotated, with p = (100,
    // 50), a centred width of 40 and an ascent of 12, the baseline starts at (80, 62).
    double bx = p.x + h * cosA + v * sinA, by = p.y - h * sinA + v * cosA;

    if (printerCanvasOf(dc)) {
        printText(d, *face, rect, options, bx, by, width, text);
    } else if (d.target.bits) {
        // A copy, so that ETO_CLIPPED narrows the glyphs, background and lines of this call
        // without changing the context's own clip.
        Region clip = d.clip;
        Region rc;
        if (rect) {
            POINT r0 = d.map(rect->left, rect->top), r1 = d.map(rect->right, rect->bottom);
            rc = Region(std::min(r0.x, r1.x), std::min(r0.y, r1.y), std::max(r0.x, r1.x), std::max(r0.y, r1.y));
            if (options & ETO_OPAQUE)
                fillArea(d.target, rc, d.clip, solidPaint(d.target, dc.state.bkColour), R2_COPYPEN);
            if (options & ETO_CLIPPED)
                clip.intersect(rc);
        }
        // The whole background goes down before the first glyph. Filling it glyph by glyph would
        // wipe out parts of a neighbour that reach over its cell.
        if (dc.state.bkMode == OPAQUE && !text.empty())
            fillArea(d.target, baselineBand(bx, by, cosA, sinA, 0, width, -face->ascent(), face->descent(), d.limit(1)), clip,
                     solidPaint(d.target, dc.state.bkColour), R2_COPYPEN);
        // The pen is a distance along the baseline. Each glyph's position is rounded afresh from
        // it, so rounding errors do not add up over a rotated line.
        double pen = 0;
        RECT lim = d.limit(face->height() + 2);
        std::optional<GlyphInk> glyphInk;
        if (d.target.bpp == 24)
            glyphInk.emplace(d.target.valueOf(dc.state.textColour), dc.state.textColour);
        for (std::size_t i = 0; i < text.size(); ++i) {
            // Glyphs past the drawable area end the line (unrotated text only moves right).
            if (!face->rotated() && bx + pen > lim.right)
                break;
            const Glyph& g = face->glyph(text[i]);
            // g.left moves the bitmap right from the pen, and g.top is the height of its upper
            // edge above the baseline, hence subtracted.
            int px = static_cast<int>(std::lround(bx + pen * cosA)), py = static_cast<int>(std::lround(by - pen * sinA));
            blendGlyph(d, g, px + g.left, py - g.top, clip, dc.state.textColour, glyphInk ? &*glyphInk : nullptr);
            pen += adv[i];
        }
        const LOGFONTA& lf = face->log();
        BrushPaint ink = solidPaint(d.target, dc.state.textColour);
        // Lines are drawn over the glyphs, as bands along the baseline, so they turn with rotated
        // text. They span the summed advances and not the ink, and so run on under spaces.
        if (lf.lfUnderline && width > 0) {
            int t0 = face->underlinePos();
            fillArea(d.target, baselineBand(bx, by, cosA, sinA, 0, width, t0, t0 + face->underlineThickness(), d.limit(1)), clip,
                     ink, R2_COPYPEN);
        }
        if (lf.lfStrikeOut && width > 0) {
            // The position counts upwards from the baseline, while baselineBand takes distances
            // downwards, hence the sign.
            int t0 = -face->strikeoutPos();
            fillArea(d.target, baselineBand(bx, by, cosA, sinA, 0, width, t0, t0 + face->underlineThickness(), d.limit(1)), clip,
                     ink, R2_COPYPEN);
        }
    }
    if (align & TA_UPDATECP) {
        // The width is in device units but the position is logical. The scale is read off as the
        // device length of 1000 units: if that is 2000, a width of 50 moves the position by 25. A
        // zero scale would divide by zero, so the width is then taken as it is.
        int logicalWidth = dc.scaled() && dc.scaleX(1000) ? width * 1000 / dc.scaleX(1000) : width;
        // The position moves to the far end of the text: right for left-aligned, left for
        // right-aligned. Centred text leaves it in place.
        if ((align & TA_CENTER) == TA_LEFT)
            dc.state.position.x += logicalWidth;
        else if ((align & TA_CENTER) == TA_RIGHT)
            dc.state.position.x -= logicalWidth;
    }
    return TRUE;
}

// Per-character dx from per-byte dx of an ANSI string (a character takes the sum of its bytes' values).
std::vector<int> dxPerChar(const INT* dx, const std::vector<int>& starts, int byteLength) {
    std::vector<int> out(starts.size());
    for (std::size_t i = 0; i < starts.size(); ++i) {
        // A character's bytes run up to the next character's start, or to the end of the string
        // for the last. With starts {0, 1, 3}, 4 bytes and dx {5, 3, 4, 6} the result is {5, 7,
        // 6}.
        int end = i + 1 < starts.size() ? starts[i + 1] : byteLength;
        int s = 0;
        for (int b = starts[i]; b < end; ++b)
            s += dx[b];
        out[i] = s;
    }
    return out;
}

// Measures with the same advances textOut uses without dx, so the two agree. The height is the
// font's and does not depend on the text: an empty string has width 0 and the full height. On
// failure out is left untouched.
bool extentOf(HDC hdc, const std::u32string& text, SIZE& out) {
    auto dc = dcOf(hdc);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    std::lock_guard<std::recursive_mutex> guard(dc->mutex);
    std::shared_ptr<FontFace> face = faceOf(*dc);
    if (!face)
        return false;
    int w = sum(advancesOf(*dc, *face, text, nullptr));
    out.cx = w;
    out.cy = face->height();
    return true;
}

// ---- DrawText ------------------------------------------------------------------------------

struct Line {
    std::u32string text;
    int prefixAt = -1;  // index of the character underlined by '&'
};

// Holds references to the DC and face, so it must not outlive them. drawText wraps, shortens and
// aligns by this one measure.
struct TextMeasure {
    DCObject& dc;
    FontFace& face;
    // Zero means tabs are not expanded; a tab then counts as an ordinary character, and the
    // division below is avoided.
    int tabWidth;
    int width(const std::u32string& s) const {
        int w = 0;
        for (char32_t c : s) {
            // A tab goes to the next multiple of the tab width from the line's start. With a width
            // of 40, 50 becomes 80, and exactly 80 becomes 120, so a tab has a width even on a
            // stop.
            if (c == U'\t' && tabWidth > 0)
                w = (w / tabWidth + 1) * tabWidth;
            else
                w += face.advance(c) + dc.state.charExtra;
        }
        return w;
    }
};

// Removes '&' prefixes: "&&" stands for '&'; answers the position of the underlined character.
int stripPrefix(std::u32string& s) {
    std::u32string out;
    int at = -1;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == U'&') {
            if (i + 1 < s.size() && s[i + 1] == U'&') {
                out.push_back(U'&');
                ++i;
                continue;
            }
            // The position counts characters already written out, so it is valid in the stripped
            // text: "&File && &Edit" becomes "File & Edit" with 7. A later mark replaces an
            // earlier one, and an '&' at the very end is dropped without marking anything.
            if (i + 1 < s.size())
                at = static_cast<int>(out.size());
            continue;
        }
        out.push_back(s[i]);
    }
    s = out;
    return at;
}

std::vector<std::u32string> splitLines(const std::u32string& s) {
    // Starts with one empty line, so the result is never empty. A carriage return with its line
    // feed is one break, either alone is one too, and a break at the end adds an empty last line:
    // "a\r\nb\n" gives "a", "b" and "".
    std::vector<std::u32string> lines(1);
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == U'\r' || s[i] == U'\n') {
            if (s[i] == U'\r' && i + 1 < s.size() && s[i + 1] == U'\n')
                ++i;
            lines.emplace_back();
            continue;
        }
        lines.back().push_back(s[i]);
    }
    return lines;
}

// Breaks a paragraph into lines no wider than `limit` at spaces; a word wider than
// the limit stays whole on its own line.
std::vector<std::u32string> wrap(const std::u32string& para, int limit, const TextMeasure& m) {
    std::vector<std::u32string> out;
    std::u32string line;
    std::size_t i = 0;
    while (i < para.size()) {
        std::size_t j = i;
        while (j < para.size() && para[j] != U' ')
            ++j;
        std::u32string word = para.substr(i, j - i);
        std::u32string candidate = line.empty() ? word : line + U' ' + word;
        // A line is closed only if it already holds something, which is what lets an overlong word
        // stand alone instead of producing empty lines before it.
        if (!line.empty() && m.width(candidate) > limit) {
            out.push_back(line);
            line = word;
        } else {
            line = candidate;
        }
        i = j;
        // Spaces after a word belong to the line; runs of spaces collapse at a break.
        std::size_t spaces = 0;
        while (i < para.size() && para[i] == U' ') {
            ++i;
            ++spaces;
        }
        // One space is left out here, because joining the next word adds it. For "aa  bb" the line
        // becomes "aa " and the candidate "aa  bb". At a break exactly one space is therefore
        // lost, which the offset count in drawText depends on.
        if (spaces > 1 && i < para.size())
            line.append(spaces - 1, U' ');
    }
    // Also runs for an empty paragraph, which gives one empty line and so keeps its height.
    out.push_back(line);
    return out;
}

std::u32string endEllipsis(const std::u32string& s, int limit, const TextMeasure& m) {
    if (m.width(s) <= limit)
        return s;
    const std::u32string dots = U"...";
    std::u32string cut = s;
    // Characters go from the end until the text fits together with the dots. If not even the dots
    // fit, they are returned alone, wider than the limit.
    while (!cut.empty() && m.width(cut + dots) > limit)
        cut.pop_back();
    return cut + dots;
}

std::u32string pathEllipsis(const std::u32string& s, int limit, const TextMeasure& m) {
    if (m.width(s) <= limit)
        return s;
    std::size_t slash = s.find_last_of(U"\\/");
    if (slash == std::u32string::npos)
        return endEllipsis(s, limit, m);
    // Keep the last component; drop characters before it until the whole fits.
    std::u32string head = s.substr(0, slash), tail = s.substr(slash);
    const std::u32string dots = U"...";
    while (!head.empty() && m.width(head + dots + tail) > limit)
        head.pop_back();
    // With nothing left before the last component, the dots and the component are shortened from
    // the end if they are still too wide; if they fit, endEllipsis gives them back unchanged.
    if (head.empty())
        return endEllipsis(dots + tail, limit, m);
    return head + dots + tail;
}

// Encodes each character in one to four bytes, the lead byte telling the count and each following
// byte carrying six bits. U+20AC takes three: E2 82 AC.
std::string toUtf8(const std::u32string& s) {
    std::string out;
    for (char32_t c : s) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// Lays out the text in steps that each build on the last: split into paragraphs, strip the
// prefixes, wrap, shorten, measure, then either report the size or draw line by line through
// textOut. Returns the text height, or 0 on failure. params may be null, which means no margins
// and the default tabs.
int drawText(HDC hdc, LPSTR text, int length, LPRECT rect, UINT format, const DRAWTEXTPARAMS* params) {
    auto dc = dcOf(hdc);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (!text || !rect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Held until the end, as the DC's alignment is changed for a while below and must not be seen
    // by another thread that takes this mutex.
    std::unique_lock<std::recursive_mutex> guard(dc->mutex);
    std::shared_ptr<FontFace> face = faceOf(*dc);
    if (!face)
        return 0;
    TEXTMETRICA tm;
    face->metrics(tm);
    // With DT_TABSTOP the second byte of the format is the tab length in characters, otherwise it
    // is 8. A positive length in params overrides both.
    int tabChars = (format & DT_TABSTOP) ? static_cast<int>((format >> 8) & 0xFF) : 8;
    if (params && params->iTabLength > 0)
        tabChars = params->iTabLength;
    TextMeasure m{*dc, *face, (format & DT_EXPANDTABS) ? tabChars * tm.tmAveCharWidth : 0};
    int lineHeight = tm.tmHeight + ((format & DT_EXTERNALLEADING) ? tm.tmExternalLeading : 0);
    int leftMargin = params ? params->iLeftMargin : 0, rightMargin = params ? params->iRightMargin : 0;
    // The margins narrow the box used for wrapping, shortening and aligning. Clipping below still
    // uses the caller's full rectangle.
    RECT box{rect->left + leftMargin, rect->top, rect->right - rightMargin, rect->bottom};
    int limit = box.right - box.left;

    std::u32string all = decodeUtf8(text, length);
    std::vector<Line> lines;
    std::vector<std::u32string> paras = (format & DT_SINGLELINE) ? std::vector<std::u32string>{all} : splitLines(all);
    for (std::u32string& para : paras) {
        // Line breaks are removed without a space in their place, so "a\r\nb" becomes "ab".
        if (format & DT_SINGLELINE)
            para.erase(std::remove_if(para.begin(), para.end(), [](char32_t c) { return c == U'\r' || c == U'\n'; }),
                       para.end());
        int prefix = -1;
        // Done before wrapping and measuring, so that the '&' characters take up no width.
        if (!(format & DT_NOPREFIX))
            prefix = stripPrefix(para);
        std::vector<std::u32string> pieces = ((format & DT_WORDBREAK) && !(format & DT_SINGLELINE))
                                                 ? wrap(para, limit, m)
                                                 : std::vector<std::u32string>{para};
        // The start of the current piece within the stripped paragraph. It turns the paragraph's
        // prefix position into one within a line; the extra 1 is the space wrap dropped at the
        // break. "Save file" with prefix 5, broken after "Save", gives offset 5 and so position 0
        // in the second line.
        int offset = 0;
        for (auto& piece : pieces) {
            Line l;
            l.text = piece;
            if (prefix >= offset && prefix < offset + static_cast<int>(piece.size()))
                l.prefixAt = prefix - offset;
            offset += static_cast<int>(piece.size()) + 1;
            lines.push_back(l);
        }
    }
    bool modified = false;
    if (format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS)) {
        for (Line& l : lines) {
            // If several ellipsis flags are set, the path form wins. DT_WORD_ELLIPSIS is handled
            // like DT_END_ELLIPSIS.
            std::u32string e = (format & DT_PATH_ELLIPSIS) ? pathEllipsis(l.text, limit, m) : endEllipsis(l.text, limit, m);
            if (e != l.text) {
                modified = true;
                l.text = e;
                // With dots at the end, a mark on or past them has lost its character. For
                // "abc..." the size is 6, so positions from 3 up are cleared.
                if (l.prefixAt >= static_cast<int>(e.size()) - 3)
                    l.prefixAt = -1;
            }
        }
    }
    // Written back only for a single line whose length was negative, that is a zero-terminated
    // string, since strlen is used on it below.
    if (modified && (format & DT_MODIFYSTRING) && lines.size() == 1 && length < 0) {
        // The caller's buffer holds at least the original string plus four characters.
        std::string out = toUtf8(lines[0].text);
        std::size_t room = std::strlen(text) + 4;
        std::snprintf(text, room + 1, "%s", out.c_str());
    }
    int widest = 0;
    // Measured after shortening, so DT_CALCRECT reports the text as it would be drawn.
    for (const Line& l : lines)
        widest = std::max(widest, m.width(l.text));
    int total = lineHeight * static_cast<int>(lines.size());

    if (format & DT_CALCRECT) {
        // The rectangle grows or shrinks to the text; without word breaks its width follows the widest line.
        rect->right = rect->left + leftMargin + widest + rightMargin;
        rect->bottom = rect->top + total;
        return total;
    }

    int y = box.top;
    // Vertical alignment applies to single-line text alone; otherwise the text starts at the top.
    // In a box from 0 to 30 with a height of 16, centring gives y = 7. Text taller than the box
    // starts above it.
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER)
            y = box.top + (box.bottom - box.top - total) / 2;
        else if (format & DT_BOTTOM)
            y = box.bottom - total;
    }
    int startY = y;
    // Draw with the DC's settings except the alignment, which DrawText sets itself.
    UINT savedAlign = dc->state.textAlign;
    // textOut reads the alignment from the DC, and x and y below are each line's top-left corner.
    // This also clears TA_UPDATECP, so the current position is neither used nor moved. The old
    // value is put back after the loop, so a return added in between would leave the DC changed.
    dc->state.textAlign = TA_LEFT | TA_TOP;
    bool clip = !(format & DT_NOCLIP);
    for (const Line& l : lines) {
        int w = m.width(l.text);
        int x = box.left;
        if (format & DT_CENTER)
            x = box.left + (limit - w) / 2;
        else if (format & DT_RIGHT)
            x = box.right - w;
        // Tabs expand to runs of advances through dx.
        std::vector<int> dx(l.text.size());
        int pen = 0;
        for (std::size_t i = 0; i < l.text.size(); ++i) {
            // Must follow the same rule as TextMeasure::width, or the drawn line would not match
            // the width it was aligned by. With a tab width of 40 and the pen at 50, the tab gets
            // 80 - 50 = 30.
            int next = (l.text[i] == U'\t' && m.tabWidth > 0) ? (pen / m.tabWidth + 1) * m.tabWidth
                                                               : pen + face->advance(l.text[i]) + dc->state.charExtra;
            dx[i] = next - pen;
            pen = next;
        }
        // A tab is drawn as a space so that no glyph for the control character shows. The swap is
        // one for one, so dx still fits by index and keeps the tab's full width.
        std::u32string shown = l.text;
        for (char32_t& c : shown)
            if (c == U'\t')
                c = U' ';
        // DT_PREFIXONLY leaves out the text and draws just the underline below. The rectangle is
        // passed on for clipping only, and is null with DT_NOCLIP.
        if (!(format & DT_PREFIXONLY))
            textOut(hdc, x, y, clip ? ETO_CLIPPED : 0, clip ? rect : nullptr, shown, &dx);
        if (l.prefixAt >= 0 && !(format & DT_HIDEPREFIX)) {
            // Underline the prefixed character.
            int ux = x;
            // The underline starts after the advances of the characters before the mark, tabs
            // included, and is as wide as the marked character's own advance.
            for (int i = 0; i < l.prefixAt; ++i)
                ux += dx[static_cast<std::size_t>(i)];
            int uw = dx[static_cast<std::size_t>(l.prefixAt)];
            DrawContext d;
            if (beginDraw(hdc, d) && d.target.bits) {
                // y is the top of the line, so the ascent leads to the baseline, and the
                // underline's position is counted down from there.
                POINT a = d.map(ux, y + face->ascent() + face->underlinePos());
                POINT b = d.map(ux + uw, y + face->ascent() + face->underlinePos() + face->underlineThickness());
                Region c = d.clip;
                if (clip) {
                    POINT r0 = d.map(rect->left, rect->top), r1 = d.map(rect->right, rect->bottom);
                    c.intersect(Region(r0.x, r0.y, r1.x, r1.y));
                }
                fillArea(d.target, Region(a.x, a.y, b.x, b.y), c, solidPaint(d.target, dc->state.textColour), R2_COPYPEN);
            }
        }
        y += lineHeight;
    }
    dc->state.textAlign = savedAlign;
    // For these two formats the result runs from the top of the box to the bottom of the text: in
    // the example of y = 7 and height 16 it is 23.
    if (format & (DT_VCENTER | DT_BOTTOM))
        return startY - box.top + total;
    return total;
}

// GetCharWidth32A and GetCharABCWidthsA: checks the range, then fills out[c - first] for
// each character code c of [first, last] from the DC's font.
template <class T, class Measure>
BOOL perCharacter(HDC hdc, UINT first, UINT last, T* out, Measure measure) {
    auto dc = dcOf(hdc);
    // out must have room for last - first + 1 entries. The upper bound also keeps the loop finite:
    // with last at the largest UINT, c <= last would hold for ever. A bad handle is reported ahead
    // of bad arguments.
    if (!dc || !out || first > last || last > 0xFFFF) {
        SetLastError(dc ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::recursive_mutex> guard(dc->mutex);
    std::shared_ptr<FontFace> face = faceOf(*dc);
    if (!face)
        return FALSE;
    for (UINT c = first; c <= last; ++c)
        measure(*face, static_cast<char32_t>(c), out[c - first]);
    return TRUE;
}

// GetTextExtentPoint32A/W: checks the arguments, then measures the decoded text.
template <class Char, class Decode>
BOOL extentCall(HDC hdc, const Char* text, int length, LPSIZE out, Decode decode) {
    // Null text is accepted with length 0 and measures as empty. A negative length is refused
    // here, so it does not reach the decoder, where fromUtf16 would take it as zero-terminated.
    if (!out || (!text && length > 0) || length < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Measured into a local first, so the caller's size is not touched on failure.
    SIZE s;
    if (!extentOf(hdc, decode(text, length), s))
        return FALSE;
    *out = s;
    return TRUE;
}

}  // namespace

}  // namespace lh::win32

using namespace lh::win32;

extern "C" {

BOOL WINAPI TextOutA(HDC hdc, int x, int y, LPCSTR text, int length) {
    if (!text && length > 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A negative length is raised to 0 and so draws no text, rather than being taken as a
    // zero-terminated string.
    return textOut(hdc, x, y, 0, nullptr, decodeUtf8(text, std::max(length, 0)), nullptr);
}

BOOL WINAPI TextOutW(HDC hdc, int x, int y, LPCWSTR text, int length) {
    if (!text && length > 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return textOut(hdc, x, y, 0, nullptr, fromUtf16(text, std::max(length, 0)), nullptr);
}

BOOL WINAPI ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT length,
                        const INT* dx) {
    if (!text && length > 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The byte offset at which each decoded character starts. It is needed because dx counts bytes
    // here while textOut wants one advance per character.
    std::vector<int> starts;
    std::u32string s = decodeUtf8(text, static_cast<int>(length), &starts);
    if (dx) {
        std::vector<int> perChar = dxPerChar(dx, starts, static_cast<int>(length));
        return textOut(hdc, x, y, options, rect, s, &perChar);
    }
    return textOut(hdc, x, y, options, rect, s, nullptr);
}

BOOL WINAPI ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT length,
                        const INT* dx) {
    if (!text && length > 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::u32string s = fromUtf16(text, static_cast<int>(length));
    // dx has one value per UTF-16 unit. The sizes are equal when no surrogate pair was merged;
    // otherwise the values would no longer line up with the characters, and the font's own
    // advances are used.
    if (dx && s.size() == length) {
        std::vector<int> perChar(dx, dx + length);
        return textOut(hdc, x, y, options, rect, s, &perChar);
    }
    return textOut(hdc, x, y, options, rect, s, nullptr);
}

int WINAPI DrawTextA(HDC hdc, LPCSTR text, int length, LPRECT rect, UINT format) {
    // Without DT_MODIFYSTRING the text is only read.
    return drawText(hdc, const_cast<LPSTR>(text), length, rect, format & ~DT_MODIFYSTRING, nullptr);
}

int WINAPI DrawTextExA(HDC hdc, LPSTR text, int length, LPRECT rect, UINT format, LPDRAWTEXTPARAMS params) {
    // The size is checked before any other member is read, so a structure of another layout is
    // refused.
    if (params && params->cbSize != sizeof(DRAWTEXTPARAMS)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return drawText(hdc, text, length, rect, format, params);
}

BOOL WINAPI GetTextExtentPoint32A(HDC hdc, LPCSTR text, int length, LPSIZE out) {
    return extentCall(hdc, text, length, out, [](const auto* t, int n) { return decodeUtf8(t, n); });
}

BOOL WINAPI GetTextExtentPointA(HDC hdc, LPCSTR text, int length, LPSIZE out) {
    return GetTextExtentPoint32A(hdc, text, length, out);
}

BOOL WINAPI GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int length, LPSIZE out) {
    return extentCall(hdc, text, length, out, [](const auto* t, int n) { return fromUtf16(t, n); });
}

// Measures the whole string and also tells how much of it fits in maxExtent. Counts and partial
// widths are per byte, but a character of several bytes is never split. fit and dx may each be
// null.
BOOL WINAPI GetTextExtentExPointA(HDC hdc, LPCSTR text, int length, int maxExtent, LPINT fit, LPINT dx, LPSIZE out) {
    if (!out || (!text && length > 0) || length < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto dc = dcOf(hdc);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::recursive_mutex> guard(dc->mutex);
    std::shared_ptr<FontFace> face = faceOf(*dc);
    if (!face)
        return FALSE;
    std::vector<int> starts;
    std::u32string s = decodeUtf8(text, length, &starts);
    std::vector<int> adv = advancesOf(*dc, *face, s, nullptr);
    int pen = 0, fitted = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        pen += adv[i];
        // A negative maxExtent means no limit. The loop goes on past the limit, since out and dx
        // cover the whole string.
        if (pen <= maxExtent || maxExtent < 0)
            fitted = static_cast<int>(i) + 1;
        if (dx) {
            // Partial extents per byte: every byte of a character ends where the character ends.
            int end = i + 1 < s.size() ? starts[i + 1] : length;
            // These are running totals and not single advances. For a one-byte character of width
            // 6 and a two-byte one of width 7, dx is {6, 13, 13}.
            for (int b = starts[i]; b < end; ++b)
                dx[b] = pen;
        }
    }
    // Turns the number of characters that fit into bytes: the start of the first one that does not
    // fit, or the full length if all do. In the case above, maxExtent 10 fits one character and
    // gives 1.
    if (fit)
        *fit = fitted < static_cast<int>(starts.size()) ? starts[static_cast<std::size_t>(fitted)] : length;
    out->cx = pen;
    out->cy = face->height();
    return TRUE;
}

BOOL WINAPI GetTextMetricsA(HDC hdc, LPTEXTMETRICA out) {
    auto dc = dcOf(hdc);
    if (!dc || !out) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::recursive_mutex> guard(dc->mutex);
    std::shared_ptr<FontFace> face = faceOf(*dc);
    if (!face)
        return FALSE;
    face->metrics(*out);
    return TRUE;
}

int WINAPI GetTextFaceA(HDC hdc, int size, LPSTR out) {
    auto dc = dcOf(hdc);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    std::lock_guard<std::recursive_mutex> guard(dc->mutex);
    // The name asked for when the font was created comes first, even if another family stands in
    // for it when drawing. The opened face's family is used when that name is empty.
    auto f = fontOf(dc->state.font);
    std::string name = f ? std::string(f->log.lfFaceName) : std::string();
    if (name.empty()) {
        std::shared_ptr<FontFace> face = faceOf(*dc);
        name = face ? face->family() : "";
    }
    // Without a buffer the result counts the terminating zero, so "Arial" gives 6. With one it is
    // the number of characters copied without the zero: a size of 4 stores "Ari" and gives 3.
    if (!out)
        return static_cast<int>(name.size()) + 1;
    if (size <= 0)
        return 0;
    std::snprintf(out, static_cast<std::size_t>(size), "%s", name.c_str());
    return static_cast<int>(std::min<std::size_t>(name.size(), static_cast<std::size_t>(size - 1)));
}

// Gives the font's advance alone; the DC's extra spacing, which the extent calls add, is not
// included.
BOOL WINAPI GetCharWidth32A(HDC hdc, UINT first, UINT last, LPINT out) {
    // Single byte codes above 0x7F are not characters in UTF-8; they are measured as Latin-1.
    return perCharacter(hdc, first, last, out,
                        [](FontFace& face, char32_t c, INT& width) { width = face.advance(c); });
}

BOOL WINAPI GetCharWidthA(HDC hdc, UINT first, UINT last, LPINT out) { return GetCharWidth32A(hdc, first, last, out); }

BOOL WINAPI GetCharABCWidthsA(HDC hdc, UINT first, UINT last, LPABC out) {
    return perCharacter(hdc, first, last, out, [](FontFace& face, char32_t c, ABC& abc) {
        const Glyph& g = face.glyph(c);
        abc.abcA = g.width ? g.left : 0;
        abc.abcB = static_cast<UINT>(g.width);
        // The three parts add up to the advance, and C is what remains. With left 1, width 6 and
        // advance 8 it is 1; it is negative when the ink reaches past the advance. A character
        // without ink has A and B at 0 and its whole advance in C.
        abc.abcC = g.advance - abc.abcA - g.width;
    });
}

// Calls proc once for each listed family that matches the name in font; an empty name or a null
// font asks for the whole list. The DC is checked to exist but does not affect the result, and its
// mutex is not held during the callbacks.
int WINAPI EnumFontFamiliesExA(HDC hdc, LPLOGFONTA font, FONTENUMPROCA proc, LPARAM param, DWORD) {
    if (!dcOf(hdc) || !proc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The length is bounded because a face name may fill its array without a terminating zero.
    std::string wanted = font ? std::string(font->lfFaceName, strnlen(font->lfFaceName, LF_FACESIZE)) : std::string();
    std::vector<std::string> families = fontFamilies();
    if (wanted.empty()) {
        // The whole list also names each Windows face that maps to an installed family, once.
        std::vector<std::string> listed = families;
        for (const auto& alias : windowsFaceAliases()) {
            // Plain references: the lambdas below capture them, which structured bindings do not allow everywhere.
            const std::string& name = alias.first;
            const std::string& family = alias.second;
            auto same = [&](const std::string& f) { return strcasecmp(f.c_str(), family.c_str()) == 0; };
            auto named = [&](const std::string& f) { return strcasecmp(f.c_str(), name.c_str()) == 0; };
            // An alias is added if its name fits a LOGFONT, its family is really installed and the
            // name is not listed yet. The last test looks at the growing list, so an alias that
            // occurs twice goes in once.
            if (name.size() < LF_FACESIZE && std::any_of(families.begin(), families.end(), same) &&
                std::none_of(listed.begin(), listed.end(), named))
                listed.push_back(name);
        }
        families = std::move(listed);
    }
    // This is the answer if no family matches and proc is never called.
    int result = 1;
    for (const std::string& family : families) {
        // Face names longer than a LOGFONT holds cannot be asked for again: they are not listed.
        if (family.size() >= LF_FACESIZE)
            continue;
        // A wanted name matches a family directly or through its substitute, so asking for a
        // Windows face finds the family that stands in for it.
        if (!wanted.empty() && strcasecmp(wanted.c_str(), family.c_str()) != 0 &&
            strcasecmp(substituteFamily(wanted.c_str(), 0).c_str(), family.c_str()) != 0)
            continue;
        LOGFONTA lf{};
        lf.lfHeight = -12;
        lf.lfWeight = FW_NORMAL;
        // Faces that cover Chinese report its character set, as the callers choose CJK fonts by it.
        lf.lfCharSet = familyCharset(family);
        lf.lfOutPrecision = OUT_TT_PRECIS;
        // A search by name reports the name as the caller gave it, not the family found, so the
        // result can be used to create the same font.
        std::snprintf(lf.lfFaceName, LF_FACESIZE, "%s", wanted.empty() ? family.c_str() : wanted.c_str());
        TEXTMETRICA tm{};
        // A face that does not open is still reported, with its metrics left at zero.
        if (auto face = FontFace::open(lf))
            face->metrics(tm);
        // Set after the metrics are filled in, so that the character set agrees with the one in
        // the LOGFONT.
        tm.tmCharSet = lf.lfCharSet;
        // A zero from proc stops the enumeration and becomes the result; otherwise the value of
        // the last call is returned.
        result = proc(&lf, &tm, TRUETYPE_FONTTYPE, param);
        if (result == 0)
            break;
    }
    return result;
}

int WINAPI EnumFontFamiliesA(HDC hdc, LPCSTR family, FONTENUMPROCA proc, LPARAM param) {
    LOGFONTA lf{};
    lf.lfCharSet = DEFAULT_CHARSET;
    // Without a family the name stays empty, which asks EnumFontFamiliesExA for the whole list. A
    // longer name is cut to what the structure holds.
    if (family)
        std::snprintf(lf.lfFaceName, LF_FACESIZE, "%s", family);
    return EnumFontFamiliesExA(hdc, &lf, proc, param, 0);
}

int WINAPI AddFontResourceA(LPCSTR file) {
    if (!file) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The caller's path is translated to one of the host system first; if that fails, the result
    // is 0, the same as for a font that could not be added.
    std::optional<std::string> host = toHostPath(file);
    if (!host)
        return 0;
    return addFontFile(*host) ? 1 : 0;
}

}  // extern "C"
