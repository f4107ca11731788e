// The image operations shared by the tone and painterly effects.
#define LH_MSVC_RAND
#include "crt/crt.h"

#include "Effects_p.h"

#include "pixwork/Pixwork.h"
#include "processing/DibKind.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace createfx {

// Allocates a movable block as large as the source bitmap and fills its front from the source: the
// header and colour table in either case, and the pixel bytes too for Pixels::Copy. Pixels::Zero
// asks Windows for cleared memory, so the rows left unfilled read as 0. The caller owns the
// unlocked handle; a bad source, a failed allocation or a failed lock gives null.
HGLOBAL NewDibLike(const DibAccessor& source, Pixels pixels) {
    if (!source.ok())
        return nullptr;
    SIZE_T total = source.TotalSize();
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | (pixels == Pixels::Zero ? GMEM_ZEROINIT : 0u), total);
    if (!h)
        return nullptr;
    BYTE* p = static_cast<BYTE*>(GlobalLock(h));
    if (!p) {
        GlobalFree(h);
        return nullptr;
    }
    const BYTE* from = reinterpret_cast<const BYTE*>(source.Header());
    SIZE_T copied = pixels == Pixels::Copy ? total : SIZE_T(source.HeaderBytes());
    std::memcpy(p, from, copied);
    GlobalUnlock(h);
    return h;
}

// Shows the hourglass for as long as the object lives, so a local one covers early returns too.
// The destructor sets the arrow rather than the cursor that was up before, so the end of an inner
// object would also end the hourglass of an outer one.
WaitCursor::WaitCursor() { SetCursor(LoadCursorA(nullptr, IDC_WAIT)); }
WaitCursor::~WaitCursor() { SetCursor(LoadCursorA(nullptr, IDC_ARROW)); }

// Uses the milliseconds since Windows started, so runs differ. The counter moves in coarse steps,
// and two calls close together can return the same seed.
unsigned TimeSeed() { return static_cast<unsigned>(GetTickCount()); }

}  // namespace createfx

using namespace createfx;

// Builds a bitmap of one solid colour in a single block: a 40-byte header, the colour table, then
// the rows. The caller owns the returned handle. Sizes below 1, oversized pictures and depths
// other than 1, 8 and 24 bits give null.
HGLOBAL CreateDib(int width, int height, int bits, int resolution, COLORREF fill) {
    if (width < 1 || height < 1 || (bits != 1 && bits != 8 && bits != 24))
        return nullptr;
    // The area is computed in 64 bits so that the product can't overflow before it is compared
    // with the limit.
    if (width > kDibMaxDimension || height > kDibMaxDimension || int64_t(width) * height > kDibMaxPixels)
        return nullptr;
    int colours = bits == 1 ? 2 : bits == 8 ? 256 : 0;
    int stride = DibRowBytes(width, bits);
    // The table takes 8 bytes at 1 bit, 1024 at 8 bits and none at 24 bits. The rows of an 8-bit
    // bitmap therefore start at byte 40 + 1024 = 1064.
    SIZE_T total = 40 + SIZE_T(colours) * 4 + SIZE_T(stride) * SIZE_T(height);
    // The code below relies on GHND clearing the block: the header fields it doesn't set, the
    // black entry 0 of the 1-bit table and the padding of 24-bit rows must be 0.
    HGLOBAL h = GlobalAlloc(GHND, total);
    if (!h)
        return nullptr;
    BYTE* base = static_cast<BYTE*>(GlobalLock(h));
    auto* hd = reinterpret_cast<BITMAPINFOHEADER*>(base);
    hd->biSize = 40;
    hd->biWidth = width;
    hd->biHeight = height;
    hd->biPlanes = 1;
    hd->biBitCount = WORD(bits);
    hd->biCompression = BI_RGB;
    hd->biSizeImage = DWORD(stride) * DWORD(height);
    hd->biXPelsPerMeter = resolution;
    hd->biYPelsPerMeter = resolution;
    hd->biClrUsed = DWORD(colours);
    hd->biClrImportant = DWORD(colours);
    auto* table = reinterpret_cast<RGBQUAD*>(base + 40);
    BYTE* rows = base + 40 + colours * 4;
    BYTE r = GetRValue(fill), g = GetGValue(fill), b = GetBValue(fill);
    if (bits == 1) {
        table[1] = {255, 255, 255, 0};
        // One bit can't hold a shade, so a fill other than pure black turns white. 0xFF points
        // eight pixels at once to table entry 1.
        std::memset(rows, fill ? 0xFF : 0, SIZE_T(stride) * height);
    } else if (bits == 8) {
        for (int i = 0; i < 256; ++i)
            table[i] = {BYTE(i), BYTE(i), BYTE(i), 0};
        // The weights add up to 255, so the result fits a byte: pure red gives 76 * 255 / 255 =
        // 76. Equal channels would come out unchanged from the formula as well.
        BYTE grey = (r == g && g == b) ? r : BYTE((29 * b + 150 * g + 76 * r) / 255);
        std::memset(rows, grey, SIZE_T(stride) * height);
    } else {
        for (int y = 0; y < height; ++y) {
            BYTE* p = rows + SIZE_T(y) * stride;
            for (int x = 0; x < width; ++x, p += 3)
                p[0] = b, p[1] = g, p[2] = r;
        }
    }
    GlobalUnlock(h);
    return h;
}

// Maps the input range clip..255 - clip, after adding offset, onto 0..255 with rounding. With
// offset 0 and clip 21, level 100 becomes (255 * 79 + 106) / 213 = 95, and levels below 21 become
// 0. A negative clip lowers the contrast instead: at -21 the table runs from 18 to 237.
void BuildLevelsTable(int offset, int clip, BYTE table[256]) {
    // The span is odd, so it can't be 0, and it stays positive for a clip of up to 127.
    int span = 255 - 2 * clip;
    for (int i = 0; i < 256; ++i) {
        int v = offset + i;
        int t;
        if (v < clip)
            t = 0;
        else if (v > 255 - clip)
            t = 255;
        else
            t = (255 * (v - clip) + span / 2) / span;
        table[i] = BYTE(std::clamp(t, 0, 255));
    }
}

// Applies the levels table to a copy of the bitmap and leaves the input alone. The mode picks the
// channels: 0 is all three, 1 red, 2 green, 3 blue; another value yields an unchanged copy.
HGLOBAL LevelsDib(HGLOBAL dib, const LevelsParams& params) {
    int offset = std::clamp(params.offset, -128, 127);
    int clip = std::clamp(params.clip, -128, 127);
    // Null here means there is nothing to change, so a caller can't treat a null result as a
    // failure alone.
    if (offset == 0 && clip == 0)
        return nullptr;
    DibAccessor src(dib);
    int bits = src.BitsPerPixel();
    if (bits != 24 && bits != 8 && bits != 4)
        return nullptr;
    BYTE t[256], identity[256];
    BuildLevelsTable(offset, clip, t);
    for (int i = 0; i < 256; ++i)
        identity[i] = BYTE(i);
    int mode = params.mode;
    // Channels that are not selected go through the identity table, which spares the loops below a
    // test per channel.
    const BYTE* red = (mode == 0 || mode == 1) ? t : identity;
    const BYTE* green = (mode == 0 || mode == 2) ? t : identity;
    const BYTE* blue = (mode == 0 || mode == 3) ? t : identity;

    OwnedDib out(NewDibLike(src, Pixels::Copy));
    if (!out)
        return nullptr;
    DibAccessor dst(out.get());
    if (bits == 24) {
        for (int y = 0; y < dst.Height(); ++y) {
            BYTE* p = dst.Row(y);
            for (int x = 0; x < dst.Width(); ++x, p += 3)
                p[0] = blue[p[0]], p[1] = green[p[1]], p[2] = red[p[2]];
        }
    } else if (bits == 8 && IsDibGray(dib)) {
        // The pixel bytes of a grey bitmap are its levels, so they are mapped directly and the
        // colour table stays a grey ramp.
        for (int y = 0; y < dst.Height(); ++y) {
            BYTE* p = dst.Row(y);
            for (int x = 0; x < dst.Width(); ++x)
                p[x] = red[p[x]];
        }
    } else {
        // For 4-bit and coloured 8-bit bitmaps the pixels are indices into the table. Changing the
        // table entries recolours the picture without touching a row. ColorTableSize counts bytes,
        // four to an entry.
        RGBQUAD* table = dst.ColorTable();
        for (int i = 0; i < dst.ColorTableSize() / 4; ++i) {
            table[i].rgbRed = red[table[i].rgbRed];
            table[i].rgbGreen = green[table[i].rgbGreen];
            table[i].rgbBlue = blue[table[i].rgbBlue];
        }
    }
    return out.release();
}

// Gaussian taps in 20-bit fixed point that sum to exactly 1 << 20.
std::vector<int> createfx::GaussianTaps(int n) {
    // n must be at least 2, or half is 0 and the distance below divides by it. An even n has one
    // more tap before the centre than after it.
    int half = n / 2;
    std::vector<double> w(n);
    double sum = 0;
    for (int i = 0; i < n; ++i) {
        double x = std::abs(i - half) / double(half);
        // The distance runs from 0 at the centre to 1 at the first tap, so the weight falls from 1
        // to about 0.135 whatever the size.
        w[i] = std::pow(2.7182818, -2.0 * x * x);
        sum += w[i];
    }
    std::vector<int> k(n);
    long total = 0;
    for (int i = 0; i < n; ++i) {
        k[i] = int(w[i] * 1048576.0 / sum + 0.5);
        total += k[i];
    }
    // Rounding is off by at most half a unit per tap, so changing the middle taps by one unit can
    // absorb the whole error. For n = 3 the taps 111681, 825215, 111681 sum to 1048577, and the
    // centre one drops to 825214.
    long d = total - 1048576;
    int c = int(std::min<long>(std::labs(d), n));
    for (int i = (n - c) / 2, e = i + c; i < e; ++i)
        k[i] += d > 0 ? -1 : 1;
    return k;
}

// Blurs in two passes, along the rows and then down the columns, with the same taps for both. It
// takes true-colour and grey bitmaps and sizes 2 to 32. Cancelling gives null, as bad input does,
// and progress moves from progressBase to just under progressBase + 20.
HGLOBAL GaussianBlurDib(HGLOBAL dib, int size, int progressBase) {
    if (size < 2 || size > 32)
        return nullptr;
    int kind = GetDibKind(dib);
    if (kind != kDibKindTrueColor && kind != kDibKindGray)
        return nullptr;
    DibAccessor src(dib);
    if (!src.ok())
        return nullptr;
    OwnedDib out(NewDibLike(src, Pixels::Zero));
    if (!out)
        return nullptr;
    DibAccessor dst(out.get());
    const int w = src.Width(), h = src.Height(), ch = src.BitsPerPixel() / 8, half = size / 2;
    const std::vector<int> k = GaussianTaps(size);

    // Taps sum to 1 << 20, so 255 times their sum plus the rounding fits in 32 bits.
    // Both passes run tap by tap over a whole row of bytes, which vectorises.
    const SIZE_T rowLen = SIZE_T(w) * ch;
    std::vector<int32_t> acc(rowLen);
    std::vector<BYTE> pad(SIZE_T(w + size) * ch);
    // Horizontal results live in a ring of `size` rows: output row y reads rows
    // y - half .. y + size - 1 - half (edge rows repeated), never more than
    // `size` distinct ones, so no second whole picture is held.
    std::vector<BYTE> ring(rowLen * size);
    // Rows that are `size` apart share a slot. With size 5, output row 10 reads rows 8 to 12, and
    // row 12 takes slot 2 from row 7, which is no longer needed.
    auto ringRow = [&](int row) { return &ring[SIZE_T(row % size) * rowLen]; };
    auto horizontal = [&](int row) {
        const BYTE* s = src.Row(row);
        // The row padded with its edge pixels, so the taps need no clamping.
        for (int i = 0; i < w + size; ++i) {
            int sx = std::clamp(i - half, 0, w - 1);
            std::memcpy(&pad[SIZE_T(i) * ch], s + SIZE_T(sx) * ch, ch);
        }
        // 524288 is half of 1 << 20, so the shift at the end rounds to nearest instead of down.
        std::fill(acc.begin(), acc.end(), 524288);
        for (int i = 0; i < size; ++i) {
            // Starting i pixels into the padded row lines output pixel x up with source pixel x +
            // i - half.
            const BYTE* p = &pad[SIZE_T(i) * ch];
            const int32_t ki = k[i];
            for (SIZE_T j = 0; j < rowLen; ++j)
                acc[j] += ki * p[j];
        }
        BYTE* d = ringRow(row);
        for (SIZE_T j = 0; j < rowLen; ++j)
            d[j] = BYTE(acc[j] >> 20);
    };
    int made = 0;  // rows of the horizontal pass done so far
    for (int y = 0; y < h; ++y) {
        if (IsEffectCancelled())
            return nullptr;
        if (y % 16 == 0)
            SetEffectProgress(progressBase + 20 * y / h);
        // Makes just the horizontal rows that this output row still lacks, so a source row is
        // filtered once. Running ahead of `last` would overwrite ring rows the vertical pass is
        // about to read.
        for (const int last = std::min(y + size - 1 - half, h - 1); made <= last; ++made)
            horizontal(made);
        std::fill(acc.begin(), acc.end(), 524288);
        for (int i = 0; i < size; ++i) {
            const BYTE* r = ringRow(std::clamp(y + i - half, 0, h - 1));
            const int32_t ki = k[i];
            for (SIZE_T j = 0; j < rowLen; ++j)
                acc[j] += ki * r[j];
        }
        BYTE* d = dst.Row(y);
        for (SIZE_T j = 0; j < rowLen; ++j)
            d[j] = BYTE(acc[j] >> 20);
    }
    return out.release();
}

namespace {

// The Mitchell-Netravali cubic with B and C both 1/3. The two pieces meet at 1/18 for x = 1 and
// the second reaches 0 at x = 2. It dips below 0 in between, so weights can be negative and sums
// can leave the byte range.
double Mitchell(double x) {
    x = std::abs(x);
    if (x < 1)
        return (21 * x * x * x - 36 * x * x + 16) / 18;
    if (x < 2)
        return (-7 * x * x * x + 36 * x * x - 60 * x + 32) / 18;
    return 0;
}

// The source pixels and weights for one axis, stored flat. Output position o uses `count[o]`
// entries from `start[o]` on, in both index and weight.
struct Taps {
    std::vector<int> start;   // per output position: index into index/weight
    std::vector<int> count;
    std::vector<int> index;
    std::vector<int> weight;
};

// Works out which source pixels feed each output position and how strongly. With EndAligned::Yes
// the last output pixel falls on the last source pixel: from 5 to 9 pixels the scale is 8 / 4 = 2,
// so output 8 reads around source 4.
Taps MitchellTaps(int oldSize, int newSize, EndAligned endAligned) {
    double s = endAligned == EndAligned::Yes ? double(std::max(newSize - 1, 1)) / std::max(oldSize - 1, 1)
                                             : double(newSize) / oldSize;
    // When shrinking, the kernel is stretched to cover the source pixels being merged: from 400 to
    // 100 pixels f is 0.25 and the support grows from 2 to 8. Multiplying the weight by f offsets
    // the wider reach.
    double f = s < 1 ? s : 1;
    double support = 2 / f;
    Taps t;
    t.start.resize(newSize);
    t.count.resize(newSize);
    for (int o = 0; o < newSize; ++o) {
        double c = o / s;
        double lo = c - support;
        long first = long(lo < 0 ? std::floor(lo) : std::ceil(lo));
        long last = long(c + support);
        t.start[o] = int(t.index.size());
        int sum = 0;
        for (long src = first; src <= last; ++src) {
            int w = int(Mitchell((c - double(src)) * f) * f * 65536 + 0.5);
            long i = src;
            // Positions outside the picture are reflected: -1 reads pixel 1, and with 100 pixels
            // position 100 reads 99 and 101 reads 98. The clamp below catches pictures so small
            // that the reflection lands outside again.
            if (i < 0)
                i = -i;
            if (i >= oldSize)
                i = 2L * oldSize - i - 1;
            t.index.push_back(int(std::clamp<long>(i, 0, oldSize - 1)));
            t.weight.push_back(w);
            sum += w;
        }
        int n = int(t.index.size()) - t.start[o];
        t.count[o] = n;
        // The last tap takes up the rounding error, so the weights sum to exactly 65536 and a flat
        // area keeps its value.
        if (n > 0)
            t.weight.back() += 65536 - sum;
    }
    return t;
}

// Turns a 16.16 fixed-point sum into a byte, rounding to nearest. The limits come first because
// negative weights can push a sum below 0 or above 255.
BYTE MitchellValue(int64_t sum) {
    if (sum <= 0)
        return 0;
    if (sum >= 0xFF0000)
        return 255;
    return BYTE((32768 + sum) >> 16);
}

}  // namespace

// Resizes along the rows into `mid`, then down the columns, rounding to bytes after both steps. It
// blends 8-bit pixel values as they are and keeps their table, so an 8-bit input needs a table in
// which neighbouring indices are neighbouring shades.
HGLOBAL ResampleDibMitchell(HGLOBAL dib, int newWidth, int newHeight, EndAligned endAligned) {
    DibAccessor src(dib);
    int bits = src.BitsPerPixel();
    if (bits != 8 && bits != 24)
        return nullptr;
    if (newWidth < 1 || newHeight < 1 || newWidth > kDibMaxDimension || newHeight > kDibMaxDimension ||
        int64_t(newWidth) * newHeight > kDibMaxPixels)
        return nullptr;
    const int w = src.Width(), h = src.Height(), ch = bits / 8;
    int tableBytes = src.HeaderBytes() - int(src.Header()->biSize);
    int stride = DibRowBytes(newWidth, bits);
    HGLOBAL h2 = GlobalAlloc(GHND, src.Header()->biSize + SIZE_T(tableBytes) + SIZE_T(stride) * newHeight);
    if (!h2)
        return nullptr;
    // Ownership passes to `out` at once, while h2 remains a plain copy of the handle for the calls
    // below.
    OwnedDib out(h2);
    {
        BYTE* p = static_cast<BYTE*>(GlobalLock(h2));
        std::memcpy(p, src.Header(), src.HeaderBytes());
        auto* hd = reinterpret_cast<BITMAPINFOHEADER*>(p);
        // The copied header still describes the old size, so these fields must be corrected before
        // `dst` is opened on the block.
        hd->biWidth = newWidth;
        hd->biHeight = newHeight;
        hd->biSizeImage = DWORD(stride) * DWORD(newHeight);
        GlobalUnlock(h2);
    }
    DibAccessor dst(h2);
    Taps tx = MitchellTaps(w, newWidth, endAligned);
    Taps ty = MitchellTaps(h, newHeight, endAligned);

    std::vector<BYTE> mid(SIZE_T(newWidth) * ch * h);
    for (int y = 0; y < h; ++y) {
        const BYTE* s = src.Row(y);
        BYTE* m = &mid[SIZE_T(y) * newWidth * ch];
        for (int o = 0; o < newWidth; ++o) {
            for (int c = 0; c < ch; ++c) {
                int64_t sum = 0;
                for (int i = 0; i < tx.count[o]; ++i)
                    sum += int64_t(tx.weight[tx.start[o] + i]) * s[SIZE_T(tx.index[tx.start[o] + i]) * ch + c];
                m[SIZE_T(o) * ch + c] = MitchellValue(sum);
            }
        }
    }
    std::vector<int64_t> acc(SIZE_T(newWidth) * ch);
    for (int o = 0; o < newHeight; ++o) {
        std::fill(acc.begin(), acc.end(), 0);
        for (int i = 0; i < ty.count[o]; ++i) {
            const BYTE* m = &mid[SIZE_T(ty.index[ty.start[o] + i]) * newWidth * ch];
            int64_t wgt = ty.weight[ty.start[o] + i];
            for (SIZE_T j = 0; j < acc.size(); ++j)
                acc[j] += wgt * m[j];
        }
        BYTE* d = dst.Row(o);
        for (SIZE_T j = 0; j < acc.size(); ++j)
            d[j] = MitchellValue(acc[j]);
    }
    return out.release();
}

namespace {

// Hue, lightness and saturation on a 0..255 scale, hue in sixths of 42.5.
constexpr double kHlsMax = 255.0;

// Converts 0..255 channels to hue, lightness and saturation. Red 200, green 100, blue 50 gives
// lightness 125.5, saturation 153.5 and hue 14.17, which is 20 degrees on a 360-degree circle.
void RgbToHls(double r, double g, double b, double* hue, double* light, double* sat) {
    double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    *light = ((mx + mn) * kHlsMax + 255.0) / (2 * 255.0);
    // Greys have no hue, and the divisions below would divide by a zero spread. HlsToRgb tests for
    // exactly this 0 saturation.
    if (mx == mn) {
        *sat = 0;
        *hue = 0;
        return;
    }
    double d = mx - mn;
    *sat = *light <= kHlsMax / 2 ? (d * kHlsMax + (mx + mn) / 2) / (mx + mn)
                                 : (d * kHlsMax + (2 * 255.0 - mx - mn) / 2) / (2 * 255.0 - mx - mn);
    double rd = ((mx - r) * (kHlsMax / 6) + d / 2) / d;
    double gd = ((mx - g) * (kHlsMax / 6) + d / 2) / d;
    double bd = ((mx - b) * (kHlsMax / 6) + d / 2) / d;
    double h = r == mx ? bd - gd : g == mx ? kHlsMax / 3 + rd - bd : 2 * kHlsMax / 3 + gd - rd;
    if (h < 0)
        h += kHlsMax;
    if (h > kHlsMax)
        h -= kHlsMax;
    *hue = h;
}

// Gives one channel from its place on the hue circle: rising from n1 to n2 over the first sixth,
// n2 up to the half, falling back to n1 by two thirds, then n1. The hue is wrapped once, enough
// for a shift of a third either way.
double HueToRgb(double n1, double n2, double hue) {
    if (hue < 0)
        hue += kHlsMax;
    if (hue > kHlsMax)
        hue -= kHlsMax;
    if (hue < kHlsMax / 6)
        return n1 + ((n2 - n1) * hue + kHlsMax / 12) / (kHlsMax / 6);
    if (hue < kHlsMax / 2)
        return n2;
    if (hue < kHlsMax * 2 / 3)
        return n1 + ((n2 - n1) * (kHlsMax * 2 / 3 - hue) + kHlsMax / 12) / (kHlsMax / 6);
    return n1;
}

void HlsToRgb(double hue, double light, double sat, int rgb[3]) {
    if (sat == 0) {
        int v = int(light * 255.0 / kHlsMax);
        rgb[0] = rgb[1] = rgb[2] = std::clamp(v, 0, 255);
        return;
    }
    // m2 is the level of the strongest channel and m1 that of the weakest, placed evenly around
    // the lightness. Red and blue read the same curve a third of the circle either side of green.
    double m2 = light <= kHlsMax / 2 ? (light * (kHlsMax + sat) + kHlsMax / 2) / kHlsMax
                                     : light + sat - (light * sat + kHlsMax / 2) / kHlsMax;
    double m1 = 2 * light - m2;
    double v[3] = {HueToRgb(m1, m2, hue + kHlsMax / 3), HueToRgb(m1, m2, hue), HueToRgb(m1, m2, hue - kHlsMax / 3)};
    for (int i = 0; i < 3; ++i)
        rgb[i] = std::clamp(int((v[i] * 255.0 + kHlsMax / 2) / kHlsMax), 0, 255);
}

}  // namespace

// Tints a grey 24-bit picture through one table per channel. The level is read from red alone, so
// the input should have equal channels, as DesaturateDib produces.
HGLOBAL ColorBalanceGrey(HGLOBAL dib, const ColorBalanceParams& params) {
    DibAccessor src(dib);
    if (src.BitsPerPixel() != 24 || params.range < 0 || params.range > 2)
        return nullptr;
    const double amounts[3] = {params.cyanRed, params.magentaGreen, params.yellowBlue};
    // Written as a negated range test so that NaN is rejected too.
    for (double a : amounts)
        if (!(a >= -100 && a <= 100))
            return nullptr;
    double highlightAdd[256], midtone[256];
    for (int i = 0; i < 256; ++i) {
        highlightAdd[i] = 1.075 - 1.0 / (i / 16.0 + 1);
        double t = (i - 127) / 127.0;
        midtone[i] = 0.667 * (1 - t * t);
    }
    // add and sub curves of shadows, midtones and highlights.
    auto curve = [&](int range, bool add, int v) {
        if (range == 0)
            return add ? midtone[v] : highlightAdd[255 - v];
        if (range == 1)
            return midtone[v];
        return add ? highlightAdd[v] : midtone[v];
    };
    int table[3][256];  // red, green, blue
    for (int c = 0; c < 3; ++c) {
        for (int i = 0; i < 256; ++i) {
            double v = i;
            for (int range = 0; range < 3; ++range) {
                double amount = range == params.range ? amounts[c] : 0;
                // Just the chosen range has a non-zero amount; the other two add nothing. With
                // range 1 and amount 30, level 127 becomes 127 + 30 * 0.667 = 147. The clamp keeps
                // v usable as an index into the curves.
                v += amount * curve(range, amount > 0, int(v));
                v = std::clamp(v, 0.0, 255.0);
            }
            table[c][i] = int(v);
        }
    }
    if (params.keepLightness) {
        for (int i = 0; i < 256; ++i) {
            double hue, light, sat;
            RgbToHls(table[0][i], table[1][i], table[2][i], &hue, &light, &sat);
            int rgb[3];
            // Keeps the hue and saturation of the tinted colour but puts the original level i back
            // as its lightness.
            HlsToRgb(hue, i, sat, rgb);
            for (int c = 0; c < 3; ++c)
                table[c][i] = rgb[c];
        }
    }
    OwnedDib out(NewDibLike(src, Pixels::Copy));
    if (!out)
        return nullptr;
    DibAccessor dst(out.get());
    for (int y = 0; y < dst.Height(); ++y) {
        if (IsEffectCancelled())
            return nullptr;
        BYTE* p = dst.Row(y);
        for (int x = 0; x < dst.Width(); ++x, p += 3) {
            // The level is saved first because p[2] is itself overwritten.
            int r = p[2];
            p[0] = BYTE(table[2][r]), p[1] = BYTE(table[1][r]), p[2] = BYTE(table[0][r]);
        }
    }
    return out.release();
}

// Replaces a colour by the midpoint of its strongest and weakest channels, so 200, 100, 50 becomes
// 125 in all three.
HGLOBAL DesaturateDib(HGLOBAL dib) {
    DibAccessor src(dib);
    if (src.BitsPerPixel() != 24)
        return nullptr;
    OwnedDib out(NewDibLike(src, Pixels::Copy));
    if (!out)
        return nullptr;
    DibAccessor dst(out.get());
    for (int y = 0; y < dst.Height(); ++y) {
        if (IsEffectCancelled())
            return nullptr;
        BYTE* p = dst.Row(y);
        for (int x = 0; x < dst.Width(); ++x, p += 3) {
            BYTE v = BYTE((std::max({p[0], p[1], p[2]}) + std::min({p[0], p[1], p[2]})) / 2);
            p[0] = p[1] = p[2] = v;
        }
    }
    return out.release();
}

// Exchanges pixels with randomly chosen neighbours in a copy. The seed comes from the clock, so
// two runs on one picture normally differ.
HGLOBAL ScatterPixels(HGLOBAL dib, const ScatterParams& params) {
    DibAccessor src(dib);
    int bits = src.BitsPerPixel();
    // The negated tests turn away NaN as well as negative and huge spreads, which keeps the
    // conversions to int in range.
    if ((bits != 8 && bits != 24) || !(params.spreadX >= 0 && params.spreadX < 1e6) ||
        !(params.spreadY >= 0 && params.spreadY < 1e6))
        return nullptr;
    OwnedDib out(NewDibLike(src, Pixels::Copy));
    if (!out)
        return nullptr;
    DibAccessor dst(out.get());
    srand(TimeSeed());
    const int a = int(params.spreadX) + 1, b = int(params.spreadY);
    const int w = src.Width(), h = src.Height(), ch = bits / 8;
    for (int y = 0; y < h; ++y) {
        if (IsEffectCancelled())
            return nullptr;
        for (int x = 0; x < w; ++x) {
            int e = rand() % a;
            int f = rand() % (b + 1);
            double angle = (rand() % 6) - 3;
            int dx = int(std::floor(std::sin(angle) * (e - a / 2)));
            // Subtracting half the range centres the offset: a spread of 4 gives f from 0 to 4 and
            // a factor from -2 to 2. The angle is one of six whole radian values, -3 to 2.
            int dy = int(std::floor(std::cos(angle) * (f - (b + 1) / 2)));
            int tx = x + dx, ty = y + dy;
            if (tx < 0 || ty < 0 || tx >= w || ty >= h)
                continue;
            // Both copies read from the untouched source, so scattering doesn't build on itself. A
            // later pixel may overwrite either place, so some colours can be lost or doubled.
            std::memcpy(dst.Row(y) + SIZE_T(x) * ch, src.Row(ty) + SIZE_T(tx) * ch, ch);
            std::memcpy(dst.Row(ty) + SIZE_T(tx) * ch, src.Row(y) + SIZE_T(x) * ch, ch);
        }
    }
    return out.release();
}

namespace {

bool BlendFits(const DibAccessor& target, const DibAccessor& grey) {
    return target.BitsPerPixel() == 24 && grey.BitsPerPixel() == 8 && target.Width() == grey.Width() &&
           target.Height() == grey.Height();
}

}  // namespace

// Darkens the target in place: a grey of 255 keeps a channel, 0 makes it black, and 128 turns 200
// into 100. If depths or sizes don't match it returns false with the target unchanged.
bool MultiplyByGrey(DibAccessor& target, const DibAccessor& grey) {
    if (!BlendFits(target, grey))
        return false;
    for (int y = 0; y < target.Height(); ++y) {
        BYTE* p = target.Row(y);
        const BYTE* g = grey.Row(y);
        for (int x = 0; x < target.Width(); ++x, p += 3)
            for (int c = 0; c < 3; ++c)
                p[c] = BYTE(p[c] * g[x] / 255);
    }
    return true;
}

// Fades the target towards white in place where the mask is low: 255 keeps the pixel, 0 gives
// white, and a mask of 128 turns 100 into 50 + 127 = 177. Progress covers the lower half of the
// scale.
bool WhitenOutsideMask(DibAccessor& target, const DibAccessor& mask) {
    if (!BlendFits(target, mask))
        return false;
    for (int y = 0; y < target.Height(); ++y) {
        SetEffectProgress(50 * y / target.Height());
        BYTE* p = target.Row(y);
        const BYTE* m = mask.Row(y);
        for (int x = 0; x < target.Width(); ++x, p += 3)
            for (int c = 0; c < 3; ++c)
                p[c] = BYTE(p[c] * m[x] / 255 + 255 - m[x]);
    }
    return true;
}
