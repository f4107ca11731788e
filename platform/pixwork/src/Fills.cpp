// Gradient and pattern fills over an image's whole size.
#include "pixwork/Pixwork.h"

#include "DibBlock.h"

#include <algorithm>
#include <cmath>

using namespace pixwork;

namespace {

// Blends `over` into `under` keeping `keep` percent of `under`.
inline BYTE mix(int over, int under, int keep) { return BYTE((over * (100 - keep) + under * keep + 50) / 100); }

// A channel of a pixel read as grey for 8 bits.
inline int greyOf(const BYTE* p, int c) {
    // Bytes lie blue, green, red. The weights add up to 1000 and 500 rounds to nearest, so white
    // stays 255.
    return c == 1 ? p[0] : (p[2] * 299 + p[1] * 587 + p[0] * 114 + 500) / 1000;
}

}  // namespace

HGLOBAL ProcessGradientFill(HGLOBAL image, POINT start, POINT end, int, int, int transparency, int, int,
                            COLORREF first, COLORREF second) {
    DibView v(image);
    if (!v || !IsImageDepth(v.bitCount))
        return nullptr;
    NewDib out(v, v.width, v.height);
    if (!out)
        return nullptr;
    // Percent of the original that stays: at 25, a fill of 200 over 100 gives (200 * 75 + 100 * 25
    // + 50) / 100 = 175.
    const int keep = std::clamp(transparency, 0, 100);
    const Raster src = rasterOf(v), dst = out.raster();
    const int c = src.bytesPerPixel();
    // Each pixel is projected onto the line from start to end, so bands of equal colour run square
    // to it. From (0, 0) to (100, 0), every pixel with x = 25 gets t = 2500 / 10000 = 0.25. Rows
    // count up from the bottom, and so do the points' y values.
    const double dx = double(end.x) - start.x, dy = double(end.y) - start.y;
    const double len2 = dx * dx + dy * dy;
    const int a[3] = {GetBValue(first), GetGValue(first), GetRValue(first)};
    const int b[3] = {GetBValue(second), GetGValue(second), GetRValue(second)};
    // For 8-bit images both colours become grey levels first, and the blend runs between those
    // levels.
    const int ga = (a[2] * 299 + a[1] * 587 + a[0] * 114 + 500) / 1000;
    const int gb = (b[2] * 299 + b[1] * 587 + b[0] * 114 + 500) / 1000;
    for (int y = 0; y < src.height; ++y) {
        const BYTE* s = src.row(y);
        BYTE* o = dst.row(y);
        for (int x = 0; x < src.width; ++x) {
            // Position along the line from start (0) to end (1); a point
            // gradient (start = end) is the first colour throughout.
            double t = len2 > 0 ? ((x - start.x) * dx + (y - start.y) * dy) / len2 : 0.0;
            // Pixels before the start or past the end take the plain end colours.
            t = std::clamp(t, 0.0, 1.0);
            if (c == 1) {
                const int g = int(std::lround(ga + (gb - ga) * t));
                o[x] = mix(g, s[x], keep);
            } else {
                for (int ch = 0; ch < 3; ++ch) {
                    const int g = int(std::lround(a[ch] + (b[ch] - a[ch]) * t));
                    o[x * 3 + ch] = mix(g, s[x * 3 + ch], keep);
                }
            }
        }
    }
    return out.release();
}

HGLOBAL ProcessFillPattern(HGLOBAL image, HGLOBAL pattern, int, int strength, int) {
    DibView v(image), p(pattern);
    if (!v || !IsImageDepth(v.bitCount) || !p)
        return nullptr;
    // The pattern is read at 24 bits whatever its depth.
    HGLOBAL colour = ProcessConvertTo24BitColor(pattern);
    if (!colour)
        return nullptr;
    DibView pc(colour);
    NewDib out(v, v.width, v.height);
    if (!out || !pc) {
        GlobalFree(colour);
        return nullptr;
    }
    // Strength counts the opposite way to `keep`: 30 leaves 70 percent of the image, 100 replaces
    // it.
    const int keep = 100 - std::clamp(strength, 0, 100);
    const Raster src = rasterOf(v), dst = out.raster(), pat = rasterOf(pc);
    const int c = src.bytesPerPixel();
    for (int y = 0; y < src.height; ++y) {
        const BYTE* s = src.row(y);
        // Tiles repeat from the bottom left corner: with a pattern 16 rows high, image row 20
        // reads pattern row 4.
        const BYTE* pr = pat.row(y % pat.height);
        BYTE* o = dst.row(y);
        for (int x = 0; x < src.width; ++x) {
            const BYTE* pp = pr + size_t(x % pat.width) * 3;
            if (c == 1) {
                o[x] = mix(greyOf(pp, 3), s[x], keep);
            } else {
                for (int ch = 0; ch < 3; ++ch)
                    o[x * 3 + ch] = mix(pp[ch], s[x * 3 + ch], keep);
            }
        }
    }
    // `pat` points into this block, so it can go only after the last row has been read.
    GlobalFree(colour);
    return out.release();
}
