#include "Blur_p.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace pixwork {

namespace {

// (sum + w / 2) / w through a float multiply, which the compiler can run
// on many sums at once. The float error (below 2^-24 of a quotient under
// 256) and the 1e-4 nudge stay below the 1/w gap to the next whole number
// for every window up to 10,000 pixels wide, so the result is exact.
struct Divider {
    float inv;
    int32_t half;
    Divider() : Divider(1) {}
    explicit Divider(int w) : inv(1.0f / float(w)), half(w / 2) {}
    // Signed sums convert to float in one vector instruction; unsigned ones do not.
    BYTE operator()(int32_t sum) const { return BYTE(int32_t(float(sum + half) * inv + 1e-4f)); }
};

// One vertical box from `src` into `dst` (bytes per row `bytes`).
void boxColumns(const Raster& src, const Raster& dst, int bytes, int r, std::vector<int32_t>& sums) {
    const int h = src.height;
    if (r <= 0) {
        if (src.bits != dst.bits)
            for (int y = 0; y < h; ++y)
                std::memcpy(dst.row(y), src.row(y), size_t(bytes));
        return;
    }
    const Divider div(2 * r + 1);
    sums.assign(size_t(bytes), 0);
    int32_t* s = sums.data();
    {
        const BYTE* r0 = src.row(0);
        for (int i = 0; i < bytes; ++i)
            s[i] = int32_t(r0[i]) * (r + 1);
        for (int k = 1; k <= r; ++k) {
            const BYTE* rk = src.row(std::min(k, h - 1));
            for (int i = 0; i < bytes; ++i)
                s[i] += rk[i];
        }
    }
    for (int y = 0; y < h; ++y) {
        BYTE* __restrict o = dst.row(y);
        const BYTE* __restrict add = src.row(std::min(y + r + 1, h - 1));
        const BYTE* __restrict sub = src.row(std::max(y - r, 0));
        int32_t* __restrict ss = s;
        for (int i = 0; i < bytes; ++i) {
            o[i] = div(ss[i]);
            ss[i] += int32_t(add[i]) - int32_t(sub[i]);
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

namespace {

// The three vertical boxes as one stream: each box keeps the rows its
// window needs in a small ring and its running sums, and pulls rows from the
// box before it, so the picture is read once and nothing full-size is kept.
class ColumnStream {
public:
    // Boxes of radius 0 change nothing and are left out; at least one is not 0.
    ColumnStream(const Raster& src, int bytes, const BoxRadii& radii) : src_(src), bytes_(bytes) {
        for (int r : radii)
            if (r > 0) {
                Stage s;
                s.r = r;
                s.div = Divider(2 * r + 1);
                s.sums.assign(size_t(bytes), 0);
                stages_[size_t(count_++)] = std::move(s);
            }
        // Stage k's output ring holds the window of stage k + 1.
        for (int k = 0; k + 1 < count_; ++k) {
            Stage& s = stages_[size_t(k)];
            s.ringRows = 2 * stages_[size_t(k + 1)].r + 2;
            s.ring.assign(size_t(s.ringRows) * size_t(bytes), 0);
        }
    }

    // Writes the last box's row y (asked for in order) into `out`.
    void row(int y, BYTE* out) { produce(count_ - 1, y, out); }

private:
    struct Stage {
        int r = 0;
        Divider div{1};
        std::vector<int32_t> sums;
        std::vector<BYTE> ring;
        int ringRows = 0;
        int produced = 0;
    };

    // Row j of stage k's input.
    const BYTE* input(int k, int j) {
        j = std::clamp(j, 0, src_.height - 1);
        if (k == 0)
            return src_.row(j);
        Stage& prev = stages_[size_t(k - 1)];
        while (prev.produced <= j)
            produce(k - 1, prev.produced, &prev.ring[size_t(prev.produced % prev.ringRows) * size_t(bytes_)]);
        return &prev.ring[size_t(j % prev.ringRows) * size_t(bytes_)];
    }

    void produce(int k, int y, BYTE* out) {
        Stage& s = stages_[size_t(k)];
        int32_t* __restrict sums = s.sums.data();
        if (y == 0) {
            const BYTE* r0 = input(k, 0);
            for (int i = 0; i < bytes_; ++i)
                sums[i] = int32_t(r0[i]) * (s.r + 1);
            for (int j = 1; j <= s.r; ++j) {
                const BYTE* rj = input(k, j);
                for (int i = 0; i < bytes_; ++i)
                    sums[i] += rj[i];
            }
        }
        const BYTE* __restrict add = input(k, y + s.r + 1);
        const BYTE* __restrict sub = input(k, y - s.r);
        BYTE* __restrict o = out;
        const Divider div = s.div;
        for (int i = 0; i < bytes_; ++i) {
            o[i] = div(sums[i]);
            sums[i] += int32_t(add[i]) - int32_t(sub[i]);
        }
        if (k + 1 < count_)
            s.produced = y + 1;
    }

    const Raster& src_;
    int bytes_;
    std::array<Stage, 3> stages_;
    int count_ = 0;
};

}  // namespace

bool BoxBlur(const Raster& src, const Raster& dst, const BoxRadii& radii) {
    const int c = src.bitCount / 8;
    const int bytes = src.width * c;
    const bool any = radii[0] > 0 || radii[1] > 0 || radii[2] > 0;
    if (!any) {
        if (src.bits != dst.bits)
            for (int y = 0; y < src.height; ++y)
                std::memcpy(dst.row(y), src.row(y), size_t(bytes));
        return true;
    }
    // Vertical boxes stream rows into strips of kLanes rows; each strip is
    // turned on its side so the horizontal boxes move kLanes running sums at
    // once (the same column pass, run in vector registers), then written out.
    // The stream still reads rows above a written strip, so a blur in place
    // works from a copy of the source.
    constexpr int kLanes = 16;
    const int n = src.width;
    const int laneBytes = c * kLanes;
    std::vector<BYTE> t1, t2, strip, copy;
    try {
        t1.resize(size_t(n) * laneBytes);
        t2.resize(size_t(n) * laneBytes);
        strip.resize(size_t(kLanes) * size_t(bytes));
        if (src.bits == dst.bits) {
            copy.resize(size_t(src.stride) * size_t(src.height));
            std::memcpy(copy.data(), src.bits, copy.size());
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    const Raster source = copy.empty() ? src : Raster{src.width, src.height, src.bitCount, src.stride, copy.data()};
    ColumnStream stream(source, bytes, radii);
    std::vector<int32_t> sums;
    const Raster side1{kLanes, n, 8, laneBytes, t1.data()}, side2{kLanes, n, 8, laneBytes, t2.data()};
    for (int y0 = 0; y0 < src.height; y0 += kLanes) {
        const int lanes = std::min(kLanes, src.height - y0);
        for (int k = 0; k < lanes; ++k)
            stream.row(y0 + k, &strip[size_t(k) * size_t(bytes)]);
        const BYTE* in[kLanes];
        for (int k = 0; k < kLanes; ++k)
            in[k] = &strip[size_t(std::min(k, lanes - 1)) * size_t(bytes)];
        for (int x = 0; x < n; ++x) {
            BYTE* t = &t1[size_t(x) * laneBytes];
            for (int ch = 0; ch < c; ++ch)
                for (int k = 0; k < kLanes; ++k)
                    t[ch * kLanes + k] = in[k][size_t(x) * c + ch];
        }
        // The boxes of radius above 0 alternate between the two sides.
        const Raster* from = &side1;
        const Raster* to = &side2;
        for (int r : radii)
            if (r > 0) {
                boxColumns(*from, *to, laneBytes, r, sums);
                std::swap(from, to);
            }
        const std::vector<BYTE>& result = from == &side1 ? t1 : t2;
        BYTE* out[kLanes];
        // Lanes past the picture's top repeat its last row and write it again.
        for (int k = 0; k < kLanes; ++k)
            out[k] = dst.row(y0 + std::min(k, lanes - 1));
        for (int x = 0; x < n; ++x) {
            const BYTE* t = &result[size_t(x) * laneBytes];
            for (int ch = 0; ch < c; ++ch)
                for (int k = 0; k < kLanes; ++k)
                    out[k][size_t(x) * c + ch] = t[ch * kLanes + k];
        }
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
