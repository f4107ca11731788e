/*
 * Works on packed DIBs in global memory: cropping, tiling, resampling, filling and shadowing them,
 * with small helpers for warnings, text and the abort key. A function typically opens a DibView on
 * the handle, checks size and bit depth, and then either fills a new block that the caller owns
 * or, like PaintFrameInDib and DrawRectShadow, changes the given one in place. The code here frees
 * only blocks it made itself. The long row loops report progress and poll the abort key, whose
 * on/off switch is shared state.
 */
#include "support/DibUtils.h"

#include "support/Dib.h"
#include "support/ModuleShell.h"

#include "orlo/OrloDLL.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

int g_abortKeyEnabled = 0;

// Pixels per metre of 200 dpi.
constexpr LONG kFilledDibResolution = 7874;

// Euclidean modulo: the tile position of any coordinate.
int wrap(long long v, int n) {
    // The % operator keeps the sign of v, so a negative remainder is lifted by n: wrap(-1, 10)
    // gives 9.
    long long r = v % n;
    return static_cast<int>(r < 0 ? r + n : r);
}

bool emptyRect(const RECT* r) { return !r || r->right <= r->left || r->bottom <= r->top; }

// Nearest integer with halves rounded up.
int roundHalfUp(double v) { return static_cast<int>(std::floor(v + 0.5)); }

// Copies a rectangle out of an endless tiling of the source, so it may start at negative
// coordinates or run past the edges. With a source 10 high, top 8 and rowShift 0, output rows 0 to
// 3 come from source rows 8, 9, 0 and 1.
HGLOBAL tiledCrop(HGLOBAL dib, const RECT* rect, int rowShift) {
    if (emptyRect(rect))
        return nullptr;
    DibView src(dib);
    if (!src)
        return nullptr;
    int w = rect->right - rect->left;
    int h = rect->bottom - rect->top;
    HGLOBAL out = NewDibLike(src, w, h, false);
    DibView dst(out);
    if (!dst) {
        if (out)
            GlobalFree(out);
        return nullptr;
    }
    for (int y = 0; y < h; ++y) {
        const BYTE* s = src.rowFromTop(wrap((long long)rect->top + y + rowShift, src.height));
        BYTE* d = dst.rowFromTop(y);
        if (src.bitCount >= 8) {
            int bpp = src.bitCount / 8;
            for (int x = 0; x < w; ++x)
                std::memcpy(d + x * bpp, s + wrap((long long)rect->left + x, src.width) * bpp, bpp);
        } else {
            // Sub-byte pixels: whole bytes of the row tile over the plane.
            int srcBytes = (src.width * src.bitCount + 7) / 8;
            int dstBytes = (w * src.bitCount + 7) / 8;
            long long firstByte = (long long)rect->left * src.bitCount / 8;
            for (int b = 0; b < dstBytes; ++b)
                d[b] = s[wrap(firstByte + b, srcBytes)];
        }
    }
    return out;
}

// Shadow weights by distance from the edge (row u, column v).
constexpr BYTE kShadowTable[16][16] = {
    {255, 254, 252, 245, 232, 211, 182, 146, 109, 73, 44, 23, 10, 3, 1, 0},
    {254, 253, 251, 244, 231, 211, 182, 146, 108, 73, 44, 23, 10, 3, 1, 0},
    {252, 251, 248, 242, 229, 209, 180, 145, 107, 73, 44, 23, 10, 3, 1, 0},
    {245, 244, 242, 236, 223, 203, 175, 141, 105, 71, 43, 23, 10, 3, 1, 0},
    {232, 231, 229, 223, 212, 193, 166, 134, 99, 69, 40, 21, 10, 3, 1, 0},
    {211, 211, 209, 203, 193, 175, 151, 122, 90, 61, 37, 20, 9, 3, 1, 0},
    {182, 182, 180, 175, 155, 151, 130, 105, 78, 53, 32, 17, 8, 3, 1, 0},
    {146, 146, 145, 141, 134, 122, 105, 85, 63, 42, 26, 14, 6, 2, 1, 0},
    {109, 108, 107, 105, 99, 90, 78, 63, 47, 32, 19, 10, 5, 2, 0, 0},
    {73, 73, 73, 71, 69, 61, 53, 42, 32, 22, 13, 7, 3, 1, 0, 0},
    {44, 44, 44, 43, 40, 37, 32, 26, 19, 13, 8, 4, 2, 1, 0, 0},
    {23, 23, 23, 23, 21, 20, 17, 14, 10, 7, 4, 2, 1, 0, 0, 0},
    {10, 10, 10, 10, 10, 9, 8, 6, 5, 3, 2, 1, 0, 0, 0, 0},
    {3, 3, 3, 3, 3, 3, 3, 2, 2, 1, 1, 0, 0, 0, 0, 0},
    {1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
};

// Distance index of position p for the span [start, start + length): 15 at 8
// outside an edge down to 0 at 7 inside it; 0 in the core; -1 outside the
// soft band. A span narrower than 16 splits at its middle.
int shadowDistance(int p, int start, int length) {
    // For start 100 and length 40, p 92 gives 15, 99 gives 8, 100 gives 7, 107 to 132 give 0, 139
    // gives 7 and 147 gives 15, so both edges mirror each other.
    int end = start + length;
    if (p < start - 8 || p > end + 7)
        return -1;
    // In a narrow span both limits meet at the middle. Start 100 and length 4 put them at 102, and
    // positions 101 and 102 both return 6.
    int mid = start + length / 2;
    int firstLimit = std::min(start + 7, mid);
    int secondLimit = std::max(end - 8, mid);
    if (p < firstLimit)
        return std::min(15, start + 7 - p);
    if (p >= secondLimit)
        return std::min(15, std::max(0, p - (end - 8)));
    return 0;
}

}  // namespace

HGLOBAL COrloExtention::CopyHandle(HGLOBAL h) {
    if (!h)
        return nullptr;
    SIZE_T size = GlobalSize(h);
    const void* src = GlobalLock(h);
    if (!src)
        return nullptr;
    HGLOBAL out = GlobalAlloc(GHND, size);
    if (out) {
        std::memcpy(GlobalLock(out), src, size);
        GlobalUnlock(out);
    }
    GlobalUnlock(h);
    return out;
}

// A negative size, as when a large SIZE_T is cast to int, counts as failure and never reaches
// GlobalAlloc. The message box appears before null is returned, so callers need no message of
// their own.
HGLOBAL GlobalAllocOrWarn(int size) {
    HGLOBAL h = size >= 0 ? GlobalAlloc(GHND, SIZE_T(size) + 10) : nullptr;
    if (!h)
        MessageBoxA(GetModuleMainWindow(), "There is not enough memory.", "System message", MB_OK);
    return h;
}

void ShowWarning(const char* text) { MessageBoxA(GetModuleMainWindow(), text, "Warning", MB_OK | MB_ICONWARNING); }

// The high bit means that Escape is down at this moment. A short press between two polls can be
// missed, so the long loops ask after each row.
int IsAbortKeyPressed() { return g_abortKeyEnabled && (GetAsyncKeyState(VK_ESCAPE) & 0x8000) ? 1 : 0; }

void SetAbortKeyEnabled(int on) { g_abortKeyEnabled = on; }

int IsGrayPalette(HGLOBAL dib) {
    DibView v(dib);
    if (!v || v.bitCount != 8 || v.colourCount != 256)
        return 0;
    for (int i = 0; i < 256; ++i)
        if (v.colours[i].rgbBlue != i || v.colours[i].rgbGreen != i || v.colours[i].rgbRed != i)
            return 0;
    return 1;
}

// Sizes pass through a signed 16-bit value, so 32767 is the largest that comes back unchanged.
// Either pointer may be null.
int GetDibSize16(HGLOBAL dib, int* w, int* h) {
    DibView v(dib);
    if (!v)
        return 0;
    if (w)
        *w = static_cast<int16_t>(v.width);
    if (h)
        *h = static_cast<int16_t>(v.height);
    return 1;
}

int GetDibBitCount(HGLOBAL dib) {
    DibView v(dib);
    return v ? v.bitCount : -1;
}

HGLOBAL ConvertDibToTrueColor(HGLOBAL dib) {
    if (!CheckPackedDibBlock(dib))
        return nullptr;
    switch (OrloDibGetType(dib)) {
    case ORLO_DIB_GREY8:
    case ORLO_DIB_PALETTE8:
        return OrloDibConvert8BitToTrueColor(dib);
    case ORLO_DIB_PALETTE4:
        return OrloDibConvert4BitToTrueColor(dib);
    case ORLO_DIB_MONO1:
        return OrloDibConvert1BitToTrueColor(dib);
    case ORLO_DIB_HIGHCOLOR16:
        return OrloDibConvert16BitToTrueColor(dib);
    default:
        return nullptr;
    }
}

// Finds the largest size with the ratio w to h inside the box. Doubling the numerator and adding
// the divisor rounds to nearest: for 300 x 200 in a 100 x 100 box the width becomes 100 and the
// height (40000 + 300) / 600 = 67. A very flat shape can round to 0, and a non-positive w or h
// leaves the outputs untouched.
void FitSizeInBox(int* outW, int* outH, int w, int h, int boxW, int boxH) {
    if (!outW || !outH || w <= 0 || h <= 0)
        return;
    if (int64_t(w) * boxH < int64_t(h) * boxW) {
        *outW = static_cast<int>((int64_t(w) * boxH * 2 + h) / (int64_t(h) * 2));
        *outH = boxH;
    } else {
        *outW = boxW;
        *outH = static_cast<int>((int64_t(h) * boxW * 2 + w) / (int64_t(w) * 2));
    }
}

int StripLineBreaksAndDashes(char* text) {
    if (!text)
        return 0;
    char* out = text;
    for (char* in = text; *in; ++in)
        if (*in != '\n' && *in != '-')
            *out++ = *in;
    *out = '\0';
    return 1;
}

// The grey form takes the red component alone as its pixel value, so RGB(200, 10, 10) fills with
// 200. Header fields not set here stay zero because of GHND.
HGLOBAL CreateFilledDib(int width, int height, COLORREF fill, int gray) {
    if (width <= 0 || height <= 0 || width > kDibMaxDimension || height > kDibMaxDimension ||
        int64_t(width) * height > kDibMaxPixels)
        return nullptr;
    int bits = gray ? 8 : 24;
    int colours = gray ? 256 : 0;
    int rowBytes = DibRowBytes(width, bits);
    SIZE_T size = sizeof(BITMAPINFOHEADER) + SIZE_T(colours) * 4 + SIZE_T(rowBytes) * height;
    HGLOBAL out = GlobalAlloc(GHND, size);
    if (!out)
        return nullptr;
    auto* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(out));
    h->biSize = sizeof(BITMAPINFOHEADER);
    h->biWidth = width;
    h->biHeight = height;
    h->biPlanes = 1;
    h->biBitCount = static_cast<WORD>(bits);
    h->biCompression = BI_RGB;
    h->biSizeImage = static_cast<DWORD>(SIZE_T(rowBytes) * height);
    h->biXPelsPerMeter = h->biYPelsPerMeter = kFilledDibResolution;
    h->biClrUsed = static_cast<DWORD>(colours);
    auto* table = reinterpret_cast<RGBQUAD*>(h + 1);
    for (int i = 0; i < colours; ++i)
        table[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
    BYTE* rows = reinterpret_cast<BYTE*>(table + colours);
    for (int y = 0; y < height; ++y) {
        BYTE* r = rows + SIZE_T(y) * rowBytes;
        for (int x = 0; x < width; ++x) {
            if (gray) {
                r[x] = GetRValue(fill);
            } else {
                r[3 * x] = GetBValue(fill);
                r[3 * x + 1] = GetGValue(fill);
                r[3 * x + 2] = GetRValue(fill);
            }
        }
    }
    GlobalUnlock(out);
    return out;
}

// Returns a copy with its bits flipped, not its colours: an 8-bit index 3 becomes 252 while the
// colour table stays, so it looks like a negative only when the table mirrors itself, as a grey
// ramp does.
HGLOBAL DibInvertBits(HGLOBAL dib) {
    HGLOBAL out;
    {
        DibView v(dib);
        if (!v)
            return nullptr;
        out = COrloExtention::CopyHandle(dib);
    }
    DibView d(out);
    if (!d) {
        if (out)
            GlobalFree(out);
        return nullptr;
    }
    SIZE_T n = SIZE_T(d.rowBytes) * d.height;
    for (SIZE_T i = 0; i < n; ++i)
        d.bits[i] = static_cast<BYTE>(~d.bits[i]);
    return out;
}

// Paints the border strip in place, or the whole rectangle when band is 0 or less. With left 0,
// right 10 and band 2, rows between the top and bottom strips get columns 0, 1, 8 and 9. A
// rectangle not fully inside the image is refused, not clipped.
int PaintFrameInDib(HGLOBAL dib, const RECT* rect, COLORREF colour, int band) {
    if (emptyRect(rect))
        return 0;
    DibView v(dib);
    if (!v || v.bitCount != 24)
        return 0;
    if (rect->left < 0 || rect->top < 0 || rect->right > v.width || rect->bottom > v.height)
        return 0;
    for (int y = rect->top; y < rect->bottom; ++y) {
        BYTE* r = v.rowFromTop(y);
        for (int x = rect->left; x < rect->right; ++x) {
            if (band > 0 && x >= rect->left + band && x < rect->right - band && y >= rect->top + band &&
                y < rect->bottom - band)
                continue;
            r[3 * x] = GetBValue(colour);
            r[3 * x + 1] = GetGValue(colour);
            r[3 * x + 2] = GetRValue(colour);
        }
    }
    return 1;
}

// The result has the full size of the rectangle; pixels outside the source keep the zero from the
// allocation, which is black at 24 bits and palette entry 0 at 8 bits.
HGLOBAL CropDibClipped(HGLOBAL dib, const RECT* rect) {
    if (emptyRect(rect))
        return nullptr;
    DibView src(dib);
    if (!src)
        return nullptr;
    int w = rect->right - rect->left;
    int h = rect->bottom - rect->top;
    HGLOBAL out = NewDibLike(src, w, h, false);
    DibView dst(out);
    if (!dst) {
        if (out)
            GlobalFree(out);
        return nullptr;
    }
    if (src.bitCount < 8)
        return out;
    int bpp = src.bitCount / 8;
    int x0 = std::max<int>(rect->left, 0), x1 = std::min<int>(rect->right, src.width);
    int y0 = std::max<int>(rect->top, 0), y1 = std::min<int>(rect->bottom, src.height);
    // When the rectangle misses the source sideways, x1 - x0 is negative and would become a huge
    // SIZE_T in memcpy.
    for (int y = y0; y < y1 && x0 < x1; ++y)
        std::memcpy(dst.rowFromTop(y - rect->top) + (x0 - rect->left) * bpp, src.rowFromTop(y) + x0 * bpp,
                    SIZE_T(x1 - x0) * bpp);
    return out;
}

// Accepts only a rectangle fully inside the source, with 64-bit sums so that x + w cannot
// overflow. The library counts rows from the bottom: height 100, y 10 and h 20 give 70.
HGLOBAL CropDibChecked(HGLOBAL dib, int x, int y, int w, int h) {
    DibView src(dib);
    if (!src || x < 0 || y < 0 || w <= 0 || h <= 0 || int64_t(x) + w > src.width || int64_t(y) + h > src.height)
        return nullptr;
    int fromBottom = src.height - y - h;
    return OrloDibCrop(dib, x, fromBottom, w, h);
}

// Strict crop that reports progress and gives null when the abort key cancels it. Rows are read
// with row() and not rowFromTop(), so top and bottom count in memory order, unlike in
// CropDibClipped.
HGLOBAL CropDibInside(HGLOBAL dib, const RECT* rect) {
    if (!rect)
        return nullptr;
    DibView src(dib);
    if (!src)
        return nullptr;
    if (src.bitCount != 1 && src.bitCount != 4 && src.bitCount != 8 && src.bitCount != 24)
        return nullptr;
    if (rect->right > src.width || rect->bottom > src.height) {
        ShowWarning("Crop Image outside");
        return nullptr;
    }
    if (rect->left < 0 || rect->top < 0 || emptyRect(rect))
        return nullptr;
    int w = rect->right - rect->left;
    int h = rect->bottom - rect->top;
    HGLOBAL out = NewDibLike(src, w, h, true);
    if (!out)
        return nullptr;
    bool cancelled = false;
    {
    // This inner block ends the view on out before GlobalFree runs on the cancel path.
    DibView dst(out);
    for (int r = 0; r < h; ++r) {
        const BYTE* s = src.row(rect->top + r);
        BYTE* d = dst.row(r);
        if (src.bitCount >= 8) {
            int bpp = src.bitCount / 8;
            std::memcpy(d, s + rect->left * bpp, SIZE_T(w) * bpp);
        } else {
            // Repack so the first pixel of the rectangle starts the row.
            int bits = src.bitCount;
            int perByte = 8 / bits;
            int mask = (1 << bits) - 1;
            for (int x = 0; x < w; ++x) {
                int sx = rect->left + x;
                // The leftmost pixel sits in the highest bits. At 1 bit, sx 10 is in byte 1 with
                // shift 7 - 2 = 5; at 4 bits, sx 3 is in byte 1 with shift 0.
                int v = (s[sx / perByte] >> ((perByte - 1 - sx % perByte) * bits)) & mask;
                d[x / perByte] |= static_cast<BYTE>(v << ((perByte - 1 - x % perByte) * bits));
            }
        }
        if (r % 16 == 0)
            ReportModuleProgress(r * 100 / h, "Processing");
        if (IsAbortKeyPressed()) {
            cancelled = true;
            break;
        }
    }
    }
    if (cancelled) {
        GlobalFree(out);
        return nullptr;
    }
    ReportModuleProgress(100, "Processing");
    return out;
}

HGLOBAL COrloExtention::OrloTiledDibCrop(HGLOBAL dib, const RECT* rect) { return tiledCrop(dib, rect, 0); }

HGLOBAL TiledDibCropShifted(HGLOBAL dib, const RECT* rect) { return tiledCrop(dib, rect, 1); }

// Scales to an exact size and ignores the aspect ratio. Bilinear weighting serves 24 bits and
// identity grey tables, where byte values are intensities; everything else takes the nearest
// source pixel, since an average of two palette indexes would name an unrelated colour.
HGLOBAL ResampleDib(HGLOBAL dib, int newW, int newH) {
    if (newW <= 0 || newH <= 0)
        return nullptr;
    bool bilinear;
    {
        DibView v(dib);
        if (!v)
            return nullptr;
        if (v.bitCount != 1 && v.bitCount != 4 && v.bitCount != 8 && v.bitCount != 24)
            return nullptr;
        bilinear = v.bitCount == 24 || (v.bitCount == 8 && IsGrayPalette(dib));
    }
    DibView src(dib);
    HGLOBAL out = NewDibLike(src, newW, newH, true);
    if (!out)
        return nullptr;
    {
        auto* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(out));
        h->biYPelsPerMeter = h->biXPelsPerMeter = src.header->biXPelsPerMeter;
        GlobalUnlock(out);
    }
    const double sx = double(src.width) / newW;
    const double sy = double(src.height) / newH;

    // Source index and weight (eighths of the lower neighbour) of every target
    // column and row, computed once.
    struct Tap {
        int index;
        int weight;
    };
    auto taps = [](int count, double step, int srcLength) {
        std::vector<Tap> t(count);
        for (int i = 0; i < count; ++i) {
            // Enlarging 3 pixels to 4 gives step 0.75. Target 1 lies at 0.75, so index 0 gets
            // weight 2 of 8 and index 1 the other 6; target 3 lies at 2.25, has no further
            // neighbour and takes index 2 with full weight.
            double s = i * step;
            int f = static_cast<int>(std::floor(s));
            if (f >= srcLength - 1)
                t[i] = {srcLength - 1, 8};
            else
                t[i] = {f, roundHalfUp(8.0 * (f + 1 - s))};
        }
        return t;
    };
    auto nearest = [](int count, double step, int srcLength) {
        std::vector<int> t(count);
        // Rounding can reach one past the end, hence the clamp: from 2 pixels to 4, target 3 lies
        // at 1.5 and rounds to 2, but the last index is 1.
        for (int i = 0; i < count; ++i)
            t[i] = std::min(roundHalfUp(i * step), srcLength - 1);
        return t;
    };

    const std::vector<Tap> cols = bilinear ? taps(newW, sx, src.width) : std::vector<Tap>();
    const std::vector<Tap> rows = bilinear ? taps(newH, sy, src.height) : std::vector<Tap>();
    const std::vector<int> ncols = bilinear ? std::vector<int>() : nearest(newW, sx, src.width);
    const std::vector<int> nrows = bilinear ? std::vector<int>() : nearest(newH, sy, src.height);
    bool cancelled = false;
    {
    DibView dst(out);
    for (int j = 0; j < newH; ++j) {
        BYTE* d = dst.row(j);
        if (bilinear) {
            const Tap ry = rows[j];
            const BYTE* r0 = src.row(ry.index);
            const BYTE* r1 = src.row(std::min(ry.index + 1, src.height - 1));
            int channels = src.bitCount / 8;
            for (int i = 0; i < newW; ++i) {
                const Tap cx = cols[i];
                int c1 = std::min(cx.index + 1, src.width - 1);
                int wx = cx.weight, wy = ry.weight;
                for (int c = 0; c < channels; ++c) {
                    int p00 = r0[cx.index * channels + c], p01 = r0[c1 * channels + c];
                    int p10 = r1[cx.index * channels + c], p11 = r1[c1 * channels + c];
                    // The four weights add up to 64, so adding 32 rounds to nearest and the result
                    // stays within 255.
                    int v = (wx * wy * p00 + (8 - wx) * wy * p01 + wx * (8 - wy) * p10 + (8 - wx) * (8 - wy) * p11 +
                             32) / 64;
                    d[i * channels + c] = static_cast<BYTE>(v);
                }
            }
        } else {
            const BYTE* s = src.row(nrows[j]);
            if (src.bitCount == 8) {
                for (int i = 0; i < newW; ++i)
                    d[i] = s[ncols[i]];
            } else {
                int bits = src.bitCount;
                int perByte = 8 / bits;
                int mask = (1 << bits) - 1;
                for (int i = 0; i < newW; ++i) {
                    int sxp = ncols[i];
                    int v = (s[sxp / perByte] >> ((perByte - 1 - sxp % perByte) * bits)) & mask;
                    d[i / perByte] |= static_cast<BYTE>(v << ((perByte - 1 - i % perByte) * bits));
                }
            }
        }
        if (j % 16 == 0)
            ReportModuleProgress(j * 100 / newH, "Processing");
        if (IsAbortKeyPressed()) {
            cancelled = true;
            break;
        }
    }
    }
    if (cancelled) {
        GlobalFree(out);
        return nullptr;
    }
    ReportModuleProgress(100, "Processing");
    return out;
}

// Truncates where FitSizeInBox rounds: 300 x 200 in 100 x 100 gives 100 x 66. Each side is raised
// to at least 1 before the library call.
HGLOBAL ResampleToFit(HGLOBAL image, const SIZE* box) {
    if (!box || !image)
        return nullptr;
    int w = 0, h = 0;
    if (!GetLayeredImageSize(image, &h, &w) || w <= 0 || h <= 0)
        return nullptr;
    int outW, outH;
    if (int64_t(w) * box->cy < int64_t(box->cx) * h) {
        outW = static_cast<int>(int64_t(w) * box->cy / h);
        outH = box->cy;
    } else {
        outW = box->cx;
        outH = static_cast<int>(int64_t(h) * box->cx / w);
    }
    return OrloImageResampleToDib(image, -1, std::max(outW, 1), std::max(outH, 1), nullptr, 0);
}

// Each mask row adds one strip from its first to its last nonzero pixel, so gaps between them are
// filled: pixels at 3 and 9 cover 3 to 9. A mask of zeros gives null. The caller owns the region.
HRGN COrloExtention::CreateDibRegion(HGLOBAL mask) {
    DibView v(mask);
    if (!v || v.bitCount != 8)
        return nullptr;
    HRGN region = nullptr;
    for (int y = 0; y < v.height; ++y) {
        const BYTE* r = v.rowFromTop(y);
        int first = -1, last = -1;
        for (int x = 0; x < v.width; ++x)
            if (r[x]) {
                if (first < 0)
                    first = x;
                last = x;
            }
        if (first < 0)
            continue;
        HRGN line = CreateRectRgn(first, y, last + 1, y + 1);
        // The first strip becomes the region itself and must live on; later strips are merged into
        // it and deleted.
        if (!region) {
            region = line;
        } else {
            CombineRgn(region, region, line, RGN_OR);
            DeleteObject(line);
        }
    }
    return region;
}

// Blends a soft shadow of the rectangle, moved by dx and dy, into the DIB in place. Rows count in
// memory order unless bit 0 of flags turns a top-based y around: with height 100, y 10 and h 20 it
// becomes 70 and dy changes sign. Each path returns 0, so the result does not tell whether
// something was drawn.
int DrawRectShadow(HGLOBAL dib, int x, int y, int w, int h, int dx, int dy, COLORREF colour, int transparency,
                   int flags, int mode) {
    if (mode != 0 || w <= 0 || h <= 0)
        return 0;
    DibView v(dib);
    if (!v || (v.bitCount != 24 && v.bitCount != 8))
        return 0;
    if (flags & 1) {
        y = v.height - y - h;
        dy = -dy;
    }
    int ramp[256];
    // Scales a table weight by the opacity left: transparency 50 turns 255 into 127, and 100 or
    // more turns every weight into 0.
    for (int i = 0; i < 256; ++i)
        ramp[i] = transparency <= 0 ? i : transparency > 100 ? 0 : i * (100 - transparency) / 100;
    const int sx = x + dx, sy = y + dy;
    // The three factors add up to 255, so white gives exactly 255.
    const int grey = (29 * GetBValue(colour) + 150 * GetGValue(colour) + 76 * GetRValue(colour)) / 255;
    const int c[3] = {GetBValue(colour), GetGValue(colour), GetRValue(colour)};
    int r0 = std::max(0, sy - 8), r1 = std::min(v.height, sy + h + 8);
    int q0 = std::max(0, sx - 8), q1 = std::min(v.width, sx + w + 8);
    for (int r = r0; r < r1; ++r) {
        int dv = shadowDistance(r, sy, h);
        if (dv < 0)
            continue;
        BYTE* row = v.row(r);
        for (int q = q0; q < q1; ++q) {
            // The rectangle that casts the shadow stays as it is.
            if (q >= x && q < x + w && r >= y && r < y + h)
                continue;
            int du = shadowDistance(q, sx, w);
            if (du < 0)
                continue;
            // With both distances nonzero the pixel is near a corner and the table is read in two
            // directions. Otherwise one is 0, and du + dv is simply the other, read from row 0.
            int weight = du && dv ? kShadowTable[du][dv] : kShadowTable[0][std::min(15, du + dv)];
            int V = ramp[weight];
            if (V <= 0)
                continue;
            if (v.bitCount == 8) {
                BYTE& p = row[q];
                p = V >= 255 ? BYTE(grey) : BYTE((p * (256 - V) + grey * V) / 256);
            } else {
                BYTE* p = row + 3 * q;
                for (int k = 0; k < 3; ++k)
                    p[k] = V >= 255 ? BYTE(c[k]) : BYTE((p[k] * (256 - V) + c[k] * V) / 256);
            }
        }
    }
    return 0;
}
