#include "Blur_p.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace pixwork {

namespace {

// (sum + w / 2) / w through a multiply: exact for sums below 2^17 and
// windows up to 2^15 wide, far past what a box of 8-bit values reaches.
struct Divider {
    uint64_t mul;
    uint32_t half;
    explicit Divider(int w) : mul((uint64_t(1) << 32) / uint64_t(w) + 1), half(uint32_t(w / 2)) {}
    BYTE operator()(uint32_t sum) const { return BYTE((uint64_t(sum + half) * mul) >> 32); }
};

// One horizontal box over a row of `n` pixels with `c` channels.
void boxRow(const BYTE* in, BYTE* out, int n, int c, int r) {
    if (r <= 0) {
        if (in != out)
            std::memcpy(out, in, size_t(n) * c);
        return;
    }
    const Divider div(2 * r + 1);
    for (int ch = 0; ch < c; ++ch) {
        uint32_t sum = uint32_t(in[ch]) * uint32_t(r + 1);
        for (int i = 1; i <= r; ++i)
            sum += in[size_t(std::min(i, n - 1)) * c + ch];
        for (int x = 0; x < n; ++x) {
            out[size_t(x) * c + ch] = div(sum);
            const int add = std::min(x + r + 1, n - 1);
            const int sub = std::max(x - r, 0);
            sum += uint32_t(in[size_t(add) * c + ch]) - uint32_t(in[size_t(sub) * c + ch]);
        }
    }
}

// One vertical box from `src` into `dst` (bytes per row `bytes`).
void boxColumns(const Raster& src, const Raster& dst, int bytes, int r, std::vector<uint32_t>& sums) {
    const int h = src.height;
    if (r <= 0) {
        if (src.bits != dst.bits)
            for (int y = 0; y < h; ++y)
                std::memcpy(dst.row(y), src.row(y), size_t(bytes));
        return;
    }
    const Divider div(2 * r + 1);
    sums.assign(size_t(bytes), 0);
    uint32_t* s = sums.data();
    {
        const BYTE* r0 = src.row(0);
        for (int i = 0; i < bytes; ++i)
            s[i] = uint32_t(r0[i]) * uint32_t(r + 1);
        for (int k = 1; k <= r; ++k) {
            const BYTE* rk = src.row(std::min(k, h - 1));
            for (int i = 0; i < bytes; ++i)
                s[i] += rk[i];
        }
    }
    for (int y = 0; y < h; ++y) {
        BYTE* o = dst.row(y);
        const BYTE* add = src.row(std::min(y + r + 1, h - 1));
        const BYTE* sub = src.row(std::max(y - r, 0));
        for (int i = 0; i < bytes; ++i) {
            o[i] = div(s[i]);
            s[i] += uint32_t(add[i]) - uint32_t(sub[i]);
        }
    }
}

}  // namespace

BoxRadii RadiiForSigma(double sigma) {
    BoxRadii radii{0, 0, 0};
    if (!(sigma > 0))
        return radii;
    const double ideal = std::sqrt(12.0 * sigma * sigma / 3.0 + 1.0);
    int wl = int(std::floor(ideal));
    if (wl % 2 == 0)
        --wl;
    const int wu = wl + 2;
    const double m = (12.0 * sigma * sigma - 3.0 * wl * wl - 12.0 * wl - 9.0) / (-4.0 * wl - 4.0);
    const int lower = int(std::lround(m));
    for (int i = 0; i < 3; ++i)
        radii[size_t(i)] = ((i < lower ? wl : wu) - 1) / 2;
    return radii;
}

BoxRadii RadiiForReach(int reach) {
    if (reach <= 0)
        return {0, 0, 0};
    const int third = reach / 3;
    return {third, third, reach - 2 * third};
}

bool BoxBlur(const Raster& src, const Raster& dst, const BoxRadii& radii) {
    const int c = src.bitCount / 8;
    const int bytes = src.width * c;
    std::vector<uint32_t> sums;
    // Vertical boxes first, through one scratch copy, ending in dst.
    std::vector<BYTE> scratch;
    const bool anyVertical = radii[0] > 0 || radii[1] > 0 || radii[2] > 0;
    if (anyVertical) {
        try {
            scratch.resize(size_t(src.stride) * size_t(src.height));
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    const Raster tmp{src.width, src.height, src.bitCount, src.stride, scratch.data()};
    if (anyVertical) {
        // Passes alternate between dst and the scratch copy so the last one lands in dst.
        boxColumns(src, tmp, bytes, radii[0], sums);
        boxColumns(tmp, dst, bytes, radii[1], sums);
        boxColumns(dst, tmp, bytes, radii[2], sums);
        for (int y = 0; y < src.height; ++y)
            std::memcpy(dst.row(y), tmp.row(y), size_t(bytes));
    } else if (src.bits != dst.bits) {
        for (int y = 0; y < src.height; ++y)
            std::memcpy(dst.row(y), src.row(y), size_t(bytes));
    }
    std::vector<BYTE> a(static_cast<size_t>(bytes)), b(static_cast<size_t>(bytes));
    for (int y = 0; y < src.height; ++y) {
        BYTE* row = dst.row(y);
        std::memcpy(a.data(), row, size_t(bytes));
        boxRow(a.data(), b.data(), src.width, c, radii[0]);
        boxRow(b.data(), a.data(), src.width, c, radii[1]);
        boxRow(a.data(), row, src.width, c, radii[2]);
    }
    return true;
}

bool BoxBlurPlain(const Raster& src, const Raster& dst, const BoxRadii& radii) {
    const int c = src.bitCount / 8;
    const int w = src.width, h = src.height;
    std::vector<BYTE> cur(size_t(w) * h * c), next(cur.size());
    for (int y = 0; y < h; ++y)
        std::memcpy(&cur[size_t(y) * w * c], src.row(y), size_t(w) * c);
    auto at = [&](int x, int y, int ch) { return cur[(size_t(y) * w + x) * c + ch]; };
    // The same order as the fast path: three vertical boxes, then three horizontal.
    for (int vertical = 1; vertical >= 0; --vertical)
        for (int r : radii) {
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    for (int ch = 0; ch < c; ++ch) {
                        uint32_t sum = 0;
                        for (int k = -r; k <= r; ++k) {
                            const int xx = vertical ? x : std::clamp(x + k, 0, w - 1);
                            const int yy = vertical ? std::clamp(y + k, 0, h - 1) : y;
                            sum += at(xx, yy, ch);
                        }
                        const uint32_t n = uint32_t(2 * r + 1);
                        next[(size_t(y) * w + x) * c + ch] = BYTE((sum + n / 2) / n);
                    }
            cur.swap(next);
        }
    for (int y = 0; y < h; ++y)
        std::memcpy(dst.row(y), &cur[size_t(y) * w * c], size_t(w) * c);
    return true;
}

}  // namespace pixwork
