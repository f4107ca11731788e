// Stroke effects: wind (104) and cross strokes (111).
#define LH_MSVC_RAND
#include "crt/crt.h"

#include "Effects_p.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

using namespace createfx;

namespace {

// One row's channels in processing order (reversed for wind from the right).
void StreakRow(std::vector<std::vector<BYTE>>& ch, int maxRun) {
    // Writes go to pixel j only and reads look at j or later, so each mean comes from values not
    // yet altered. Capping the run at w - 1 - j keeps the last pixel out of it, and a row one
    // pixel wide skips the loop.
    const int w = int(ch[0].size());
    for (int j = 0; j <= w - 2; ++j) {
        int g = std::min(rand() % maxRun, w - 1 - j);
        int h = g;
        // Channel 0 alone sets the run length for all channels, so they stay in step. The walk
        // stops where neighbours differ by more than 100; if it gets through the whole run, h goes
        // back to g.
        if (g >= 2) {
            h = 0;
            while (h < g - 1 && std::abs(ch[0][j + h + 1] - ch[0][j + h]) <= 100)
                ++h;
            if (h == g - 1)
                h = g;
        }
        // A zero draw or an edge right after pixel j gives h = 0, which would divide by zero
        // below.
        if (h < 1)
            continue;
        for (auto& c : ch) {
            int sum = 0;
            for (int i = j; i < j + h; ++i)
                sum += c[i];
            int mean = sum / h;
            // Only lightens: values 20, 20, 110 with h = 3 have mean 50, so the first pixel rises
            // to 50; one already lighter than its mean stays.
            if (mean > c[j])
                c[j] = BYTE(mean);
        }
    }
}

void SmearRow(std::vector<std::vector<BYTE>>& ch) {
    const int w = int(ch[0].size());
    for (int j = 0; j <= w - 2; ++j) {
        // The cap keeps j + f + 1 within the row, and one draw serves all channels of a pixel.
        int f = std::min(rand() % 20, w - 2 - j);
        for (auto& c : ch)
            c[j] = BYTE((c[j + f + 1] + c[j + f]) / 2);
    }
}

}  // namespace

HGLOBAL WindEffect(HGLOBAL dib, int level) {
    DibAccessor src(dib);
    const int bits = src.BitsPerPixel();
    if (bits != 8 && bits != 24)
        return nullptr;
    level = std::clamp(level, 0, 100);
    const bool reversed = level < 50;
    // Integer division truncates toward zero, so the bands mirror each other around 50: 34 to 66
    // gives force 1, 17 to 33 and 67 to 83 give 2, the two ends give 3.
    const int force = std::abs((level - 50) / 17) + 1;
    const int w = src.Width(), h = src.Height(), n = bits / 8;
    OwnedDib out(NewDibLike(src, Pixels::Copy));
    if (!out)
        return nullptr;
    DibAccessor dst(out.get());
    std::vector<std::vector<BYTE>> ch(n, std::vector<BYTE>(w));
    for (int y = 0; y < h; ++y) {
        if (IsEffectCancelled())
            return nullptr;
        SetEffectProgress(20 + 60 * y / h);
        BYTE* p = dst.Row(y);
        // Mirroring the row lets the same routines serve both directions, as they always look
        // toward higher indices. The write-back below must use the same mapping.
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < n; ++c)
                ch[c][reversed ? w - 1 - x : x] = p[x * n + c];
        if (force == 3)
            SmearRow(ch);
        else
            StreakRow(ch, force == 1 ? 10 : 40);
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < n; ++c)
                p[x * n + c] = ch[c][reversed ? w - 1 - x : x];
    }
    SetEffectProgress(100);
    return out.release();
}

namespace {

// Coordinates count y from the top. The struct keeps references to both accessors, so they must
// outlive it, and it is filled by position, so the field order matters.
struct StrokeCanvas {
    const DibAccessor& src;
    DibAccessor& dst;
    // One flag per pixel, indexed y * w + x from the top; put sets it and the final fill reads it.
    std::vector<BYTE> covered;
    int w, h, length;

    BYTE* pixel(DibAccessor& a, int x, int y) const { return a.Row(h - 1 - y) + 3 * x; }
    const BYTE* pixel(const DibAccessor& a, int x, int y) const { return a.Row(h - 1 - y) + 3 * x; }
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h; }

    // A stroke from (x0, y0) along (dir, 1): dir 1 runs down and right, -1 down and left.
    void stroke(int x0, int y0, int dir) {
        // The heavier side follows the slant. Both directions add up to 286, so one divisor
        // formula fits both.
        const int wRight = dir > 0 ? 235 : 51, wLeft = dir > 0 ? 51 : 235;
        int64_t sum[3] = {0, 0, 0};
        // The divisor is the band's own weight (centre V, sides V - 1 each),
        // less what lies outside, so edge strokes keep the source's brightness.
        int64_t divisor = 542LL * length - 286;
        auto take = [&](int x, int y, int weight) {
            if (!inside(x, y)) {
                divisor -= weight;
                return;
            }
            const BYTE* p = pixel(src, x, y);
            for (int c = 0; c < 3; ++c)
                sum[c] += int64_t(weight) * p[c];
        };
        // For length 5 the weights total 5 * 256 + 4 * 286 = 2424, the same as 542 * 5 - 286.
        for (int i = 0; i < length; ++i) {
            int x = x0 + dir * i, y = y0 + i;
            take(x, y, 256);
            if (i < length - 1) {
                take(x + 1, y, wRight);
                take(x - 1, y, wLeft);
            }
        }
        // Nothing of the band lies inside the image. Returning here also leaves the random
        // sequence untouched.
        if (divisor <= 0)
            return;
        int colour[3], jitter[3];
        for (int c = 0; c < 3; ++c)
            colour[c] = int(sum[c] / divisor);
        for (int c = 0; c < 3; ++c)
            jitter[c] = std::clamp(colour[c] + rand() % 50 - 25, 0, 255);
        auto put = [&](int x, int y, const int* col, int factor) {
            if (!inside(x, y))
                return;
            BYTE* p = pixel(dst, x, y);
            // Keeping the lighter value makes the result independent of the order in which strokes
            // overlap; it relies on dst starting at zero. The factor is in 65536ths: colour 100
            // with 72089 gives 109.
            for (int c = 0; c < 3; ++c)
                p[c] = BYTE(std::max<int>(p[c], std::min(255, col[c] * factor / 65536)));
            covered[SIZE_T(y) * w + x] = 1;
        };
        for (int i = 0; i < length; ++i) {
            int x = x0 + dir * i, y = y0 + i;
            put(x, y, colour, 72089);
            put(x + 1, y, colour, 66453);
            put(x - 1, y, jitter, 72089);
        }
    }
};

}  // namespace

HGLOBAL CrossStrokesEffect(HGLOBAL dib, int level) {
    DibAccessor src(dib);
    if (src.BitsPerPixel() != 24)
        return nullptr;
    WaitCursor wait;
    level = std::clamp(level, 0, 100);
    // Stroke length: level 0 gives 5, 49 gives 9, 50 gives 10 and 100 gives 60. It must stay above
    // 3 so that the loops below advance even when b drops from 1 to 0.
    const int v = level < 50 ? level / 10 + 5 : level - 40;
    OwnedDib out(NewDibLike(src, Pixels::Zero));
    if (!out)
        return nullptr;
    DibAccessor dst(out.get());
    const int w = src.Width(), h = src.Height();
    StrokeCanvas canvas{src, dst, std::vector<BYTE>(SIZE_T(w) * h), w, h, v};
    const int total = (w + v) / 3 + (h + v) / 3;
    for (int e = -(h + v) / 3; e <= (w + v) / 3; ++e) {
        if (IsEffectCancelled())
            return nullptr;
        int i = e + (h + v) / 3;
        if (i % 16 == 0)
            SetEffectProgress(i * 40 / std::max(total, 1));
        // Shifts this diagonal's strokes along it, so that their ends don't line up with those of
        // its neighbours.
        int q = rand() % v;
        for (int k = 1;; ++k) {
            int b = rand() % 2;
            // Starts lie v - 3 to v - 1 rows apart, so successive strokes overlap by one to three
            // rows. The first starts above the image, at y = -2 or less.
            int x = 3 * e + q + k * (v - 2) + b, y = -2 * v + q + k * (v - 2) + b;
            if (x >= w || y >= h)
                break;
            // Further left the whole stroke would miss the image, but later ones on this diagonal
            // may still enter it, so the loop goes on.
            if (x >= -v)
                canvas.stroke(x, y, 1);
        }
    }
    for (int i = 0; i <= total; ++i) {
        if (IsEffectCancelled())
            return nullptr;
        if (i % 16 == 0)
            SetEffectProgress(40 + i * 50 / std::max(total, 1));
        int q = rand() % v;
        for (int k = 1;; ++k) {
            int b = rand() % 2;
            int x = 3 * i - q - k * (v - 2) + b, y = -2 * v + q + k * (v - 2) + b;
            // Here x falls as y grows, so the left edge ends the diagonal and strokes too far
            // right are merely skipped.
            if (x < -v || y >= h)
                break;
            if (x <= w + v)
                canvas.stroke(x, y, -1);
        }
    }
    // The flag decides, not the colour, since a stroke over black leaves zeros too.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (!canvas.covered[SIZE_T(y) * w + x]) {
                const BYTE* s = canvas.pixel(src, x, y);
                BYTE* d = canvas.pixel(dst, x, y);
                d[0] = s[0], d[1] = s[1], d[2] = s[2];
            }
    SetEffectProgress(100);
    return out.release();
}
