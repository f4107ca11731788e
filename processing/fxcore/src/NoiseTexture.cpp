// Noise and texture: random pixels, uniform noise, drip, bevelled tiles and
// mosaic, drawing from the calling thread's generator where they are random.
#include "Engine_p.h"

#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace fx {
namespace {

bool pixelKind(const Input& in) { return in.trueColor() || in.gray(); }

// Where a pixel of brightness `weight` at row y of a column comes to rest:
// the lowest row above 0 it reaches through pixels at least as bright.
// Eight brightnesses are compared at a time where the vector unit allows.
int sinkTo(const uint16_t* light, int y, uint16_t weight) {
    int to = y;
#if defined(__SSE2__)
    // Brightnesses are at most 765, so signed 16-bit compares hold.
    const __m128i w = _mm_set1_epi16(static_cast<short>(weight));
    while (to - 8 >= 1) {
        __m128i below = _mm_loadu_si128(reinterpret_cast<const __m128i*>(light + to - 8));
        if (_mm_movemask_epi8(_mm_cmpgt_epi16(w, below)) != 0)
            break;
        to -= 8;
    }
#endif
    while (to > 1 && light[to - 1] >= weight)
        --to;
    return to;
}

}  // namespace

// ---- code 14 ----

HGLOBAL RandomPixels(const Input& in, const int* p) {
    if (!pixelKind(in))
        return nullptr;
    int percent = p[0];
    Output out = Output::like(in);
    if (!out)
        return nullptr;
    int w = in.width(), ch = in.channels();
    for (int y = 0; y < in.height(); ++y) {
        const BYTE* s = in.row(y);
        BYTE* d = out.row(y);
        for (int x = 0; x < w; ++x) {
            if (drawMod(100) < percent) {
                for (int c = 0; c < ch; ++c)
                    d[x * ch + c] = static_cast<BYTE>(draw());
            } else {
                std::memcpy(d + x * ch, s + x * ch, SIZE_T(ch));
            }
        }
    }
    return out.release();
}

// ---- code 83 ----

HGLOBAL UniformNoise(const Input& in, const int* p) {
    if (!pixelKind(in))
        return nullptr;
    int n = clampInt(p[0], 1, 100) + 1;
    Output out = Output::like(in);
    if (!out)
        return nullptr;
    int w = in.width(), ch = in.channels();
    for (int y = 0; y < in.height(); ++y) {
        const BYTE* s = in.row(y);
        BYTE* d = out.row(y);
        for (int x = 0; x < w; ++x) {
            int o = n / 2 - drawMod(n);
            for (int c = 0; c < ch; ++c)
                d[x * ch + c] = clampByte(s[x * ch + c] + o);
        }
    }
    return out.release();
}

// ---- code 85 ----

HGLOBAL Drip(const Input& in, const int* p) {
    if (!pixelKind(in))
        return nullptr;
    int w = in.width(), h = in.height(), ch = in.channels();
    Output out = Output::like(in);
    if (!out)
        return nullptr;
    std::memcpy(out.bits(), in.bits(), in.pixelBytes());
    // Amounts past the slider's 100 would only multiply the work.
    int64_t drops = int64_t(clampInt(p[0], 0, 100)) * ((int64_t(w) * h) / 100);
    // Each drop only moves pixels of its own column. The columns are kept
    // apart as contiguous runs of packed pixels with their brightness, so a
    // sinking pixel scans memory in order; the draws stay in their order.
    std::vector<uint32_t> cols(SIZE_T(w) * h);
    std::vector<uint16_t> light(SIZE_T(w) * h);
    for (int y = 0; y < h; ++y) {
        const BYTE* s = in.row(y);
        for (int x = 0; x < w; ++x) {
            const BYTE* px = s + x * ch;
            SIZE_T i = SIZE_T(x) * h + y;
            if (ch == 3) {
                cols[i] = px[0] | (uint32_t(px[1]) << 8) | (uint32_t(px[2]) << 16);
                light[i] = static_cast<uint16_t>(px[0] + px[1] + px[2]);
            } else {
                cols[i] = px[0];
                light[i] = px[0];
            }
        }
    }
    for (int64_t k = 0; k < drops; ++k) {
        int x = drawMod(w);
        int y = drawMod(h);
        uint32_t* c = cols.data() + SIZE_T(x) * h;
        uint16_t* l = light.data() + SIZE_T(x) * h;
        uint32_t sinking = c[y];
        uint16_t weight = l[y];
        int to = sinkTo(l, y, weight);
        if (to == y)
            continue;
        std::memmove(c + to + 1, c + to, SIZE_T(y - to) * sizeof *c);
        std::memmove(l + to + 1, l + to, SIZE_T(y - to) * sizeof *l);
        c[to] = sinking;
        l[to] = weight;
    }
    for (int y = 0; y < h; ++y) {
        BYTE* d = out.row(y);
        for (int x = 0; x < w; ++x) {
            uint32_t v = cols[SIZE_T(x) * h + y];
            BYTE* px = d + x * ch;
            px[0] = BYTE(v);
            if (ch == 3)
                px[1] = BYTE(v >> 8), px[2] = BYTE(v >> 16);
        }
    }
    return out.release();
}

// ---- code 88 ----

HGLOBAL BevelTiles(const Input& in, const int* p) {
    if (!pixelKind(in))
        return nullptr;
    int c = clampInt(p[0], 1, 100) + 7;
    Output out = Output::like(in);
    if (!out)
        return nullptr;
    int w = in.width(), ch = in.channels();
    for (int y = 0; y < in.height(); ++y) {
        const BYTE* s = in.row(y);
        BYTE* d = out.row(y);
        int hy = y % c;
        for (int x = 0; x < w; ++x) {
            int lx = x % c;
            int off = 0;
            if (hy == 0 || hy == c - 1 || lx == 0 || lx == c - 1)
                off = 0;
            else if (hy == 1)
                off = -92;
            else if (hy == c - 2 || lx == 1)
                off = 92;
            else if (lx == c - 2)
                off = -92;
            for (int k = 0; k < ch; ++k)
                d[x * ch + k] = clampByte(s[x * ch + k] + off);
        }
    }
    return out.release();
}

// ---- code 89 ----

HGLOBAL Mosaic(const Input& in, const int* p) {
    if (!pixelKind(in))
        return nullptr;
    int w = in.width(), h = in.height(), ch = in.channels();
    int bw = std::min(p[0], w), bh = std::min(p[1], h);
    if (bw <= 0 || bh <= 0)
        return nullptr;
    Output out = Output::like(in);
    if (!out)
        return nullptr;
    std::vector<uint64_t> sums(SIZE_T((w + bw - 1) / bw) * ch);
    for (int y0 = 0; y0 < h; y0 += bh) {
        int y1 = std::min(y0 + bh, h);
        std::fill(sums.begin(), sums.end(), 0);
        for (int y = y0; y < y1; ++y) {
            const BYTE* s = in.row(y);
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < ch; ++c)
                    sums[SIZE_T(x / bw) * ch + c] += s[x * ch + c];
        }
        for (int b = 0; b * bw < w; ++b) {
            int x0 = b * bw, x1 = std::min(x0 + bw, w);
            uint64_t n = uint64_t(x1 - x0) * (y1 - y0);
            BYTE mean[3];
            for (int c = 0; c < ch; ++c)
                mean[c] = static_cast<BYTE>(sums[SIZE_T(b) * ch + c] / n);
            for (int y = y0; y < y1; ++y) {
                BYTE* d = out.row(y);
                for (int x = x0; x < x1; ++x)
                    std::memcpy(d + x * ch, mean, SIZE_T(ch));
            }
        }
    }
    return out.release();
}

}  // namespace fx
