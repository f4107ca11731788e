// Neighbourhood filters: each output sample from a window of input samples,
// windows clamped at the image edge (edge samples repeated). The three
// channels of a true colour pixel are filtered apart unless a filter says
// otherwise. Costs do not grow with the window size except where the filter
// itself sorts or counts a window (median).
#include "Engine_p.h"

#include <cstring>
#include <vector>

namespace fx {
namespace {

bool pixelKind(const Input& in) { return in.trueColor() || in.gray(); }

// Clamped window [a, b] over positions 0..n-1: how many positions fall left
// of 0, right of n-1, and the inside range [lo, hi] (empty when lo > hi).
struct ClampedSpan {
    int64_t left, right;
    int64_t lo, hi;
};

ClampedSpan clampedSpan(int64_t a, int64_t b, int n) {
    ClampedSpan s;
    int64_t k = b - a + 1;
    s.left = b < 0 ? k : std::max<int64_t>(0, -a);
    s.right = a > n - 1 ? k : std::max<int64_t>(0, b - (n - 1));
    s.lo = std::max<int64_t>(a, 0);
    s.hi = std::min<int64_t>(b, n - 1);
    return s;
}

// Rounded division (s + q / 2) / q for s in 0..limit, by table when small;
// with Rounding::Down the plain quotient s / q.
enum class Rounding { Nearest, Down };

class RoundDiv {
public:
    RoundDiv(int64_t q, int64_t limit, Rounding r = Rounding::Nearest)
        : q_(q), half_(r == Rounding::Nearest ? q / 2 : 0) {
        if (limit >= 0 && limit < (1 << 20)) {
            table_.resize(SIZE_T(limit) + 1);
            for (int64_t s = 0; s <= limit; ++s)
                table_[SIZE_T(s)] = static_cast<int32_t>((s + half_) / q_);
        }
    }
    int64_t operator()(int64_t s) const {
        if (s >= 0 && SIZE_T(s) < table_.size())
            return table_[SIZE_T(s)];
        return (s + half_) / q_;
    }
    // The quotients of 0..limit for unchecked look-ups; null without a table.
    const int32_t* table() const { return table_.empty() ? nullptr : table_.data(); }

private:
    int64_t q_, half_;
    std::vector<int32_t> table_;
};

// Box blur of size k: the window at each position runs from -k/2 to
// -k/2 + k - 1, clamped. The row pass's rounded means are made row by row as
// the column pass first needs them and kept in a ring of the last
// min(k, height) + 1 rows, which holds every row the window still covers.
// Sum is the accumulator: 32 bits while 255 k fits, else 64.
template <class Sum>
class BoxBlur {
public:
    BoxBlur(const Input& in, int64_t k)
        : in_(in), k_(k), half_(k / 2), w_(in.width()), h_(in.height()), ch_(in.channels()),
          rowLen_(w_ * ch_), ringRows_(static_cast<int>(std::min<int64_t>(k, h_)) + 1), mean_(k, 255 * k),
          ring_(SIZE_T(ringRows_) * SIZE_T(rowLen_)) {
        // Windows of 2, 4 or 8 pixels are summed outright (see sumRow).
        for (int b = 1; b <= 3; ++b)
            if (k == (int64_t(1) << b))
                shift_ = b;
        if (shift_ >= 0)
            pad_.resize(SIZE_T(w_ + k - 1) * SIZE_T(ch_));
    }

    // Calls emit(y, sums) for every row with the clamped column sums of k
    // row-pass values around it.
    template <class Emit>
    void run(Emit emit) {
        std::vector<Sum> sum(SIZE_T(rowLen_), 0);
        int64_t a = -half_, b = a + k_ - 1;
        ClampedSpan sp = clampedSpan(a, b, h_);
        // The first window's rows: all rows up to its last one are made now.
        if (sp.left) {
            const BYTE* first = rowPass(0);
            for (int i = 0; i < rowLen_; ++i)
                sum[i] += static_cast<Sum>(sp.left * first[i]);
        }
        for (int64_t y = sp.lo; y <= sp.hi; ++y) {
            const BYTE* r = rowPass(static_cast<int>(y));
            for (int i = 0; i < rowLen_; ++i)
                sum[i] += r[i];
        }
        if (sp.right) {
            const BYTE* last = rowPass(h_ - 1);
            for (int i = 0; i < rowLen_; ++i)
                sum[i] += static_cast<Sum>(sp.right * last[i]);
        }
        for (int y = 0; y < h_; ++y) {
            emit(y, sum.data());
            if (y + 1 == h_)
                break;
            int enter = clampIndex(b + 1, h_), leave = clampIndex(a, h_);
            ++a, ++b;
            if (enter == leave)
                continue;
            const BYTE* in = rowPass(enter);
            const BYTE* out = rowPass(leave);
            for (int i = 0; i < rowLen_; ++i)
                sum[i] += Sum(in[i]) - Sum(out[i]);
        }
    }

    const RoundDiv& mean() const { return mean_; }

private:
    // The row pass of `row`, made when first asked for; rows are asked for
    // in rising order except those still inside the ring.
    const BYTE* rowPass(int row) {
        while (made_ <= row)
            makeRow(made_++);
        return ring_.data() + SIZE_T(row % ringRows_) * SIZE_T(rowLen_);
    }

    void makeRow(int row) {
        const BYTE* s = in_.row(row);
        BYTE* d = ring_.data() + SIZE_T(row % ringRows_) * SIZE_T(rowLen_);
        if (shift_ >= 0) {
            sumRow(s, d);
            return;
        }
        if (ch_ == 3)
            slideRow<3>(s, d);
        else
            slideRow<1>(s, d);
    }

    // The row pass of one row for a small window of 2^shift_ pixels: the row
    // with its edge samples repeated k/2 times before and the rest after,
    // then each window summed outright and shifted, which vectorises.
    void sumRow(const BYTE* s, BYTE* d) {
        const int ch = ch_, k = static_cast<int>(k_), half = static_cast<int>(half_);
        BYTE* p = pad_.data();
        for (int i = 0; i < half; ++i)
            std::memcpy(p + SIZE_T(i) * ch, s, SIZE_T(ch));
        std::memcpy(p + SIZE_T(half) * ch, s, SIZE_T(rowLen_));
        for (int i = half + w_; i < w_ + k - 1; ++i)
            std::memcpy(p + SIZE_T(i) * ch, s + SIZE_T(w_ - 1) * ch, SIZE_T(ch));
        switch (k) {
        case 2: return sumWindows<2>(p, d, ch, rowLen_);
        case 4: return sumWindows<4>(p, d, ch, rowLen_);
        default: return sumWindows<8>(p, d, ch, rowLen_);
        }
    }
    template <int K>
    static void sumWindows(const BYTE* __restrict p, BYTE* __restrict d, int ch, int n) {
        constexpr int shift = K == 2 ? 1 : K == 4 ? 2 : 3;
        for (int i = 0; i < n; ++i) {
            int v = K / 2;
            for (int j = 0; j < K; ++j)
                v += p[i + j * ch];
            d[i] = static_cast<BYTE>(v >> shift);
        }
    }

    // The row pass of one row: the window's sum slid along it, clamped only
    // where the window reaches past an edge.
    template <int CH>
    void slideRow(const BYTE* s, BYTE* d) {
        const int w = w_;
        Sum sums[CH];
        int64_t a = -half_, b = a + k_ - 1;
        ClampedSpan sp = clampedSpan(a, b, w);
        for (int c = 0; c < CH; ++c) {
            int64_t v = int64_t(sp.left) * s[c] + int64_t(sp.right) * s[(w - 1) * CH + c];
            for (int64_t x = sp.lo; x <= sp.hi; ++x)
                v += s[x * CH + c];
            sums[c] = static_cast<Sum>(v);
        }
        const int32_t* table = mean_.table();
        auto put = [&](int x, int enter, int leave) {
            for (int c = 0; c < CH; ++c) {
                d[x * CH + c] = static_cast<BYTE>(table ? table[sums[c]] : mean_(sums[c]));
                sums[c] += Sum(s[enter * CH + c]) - Sum(s[leave * CH + c]);
            }
        };
        // x's window runs a = x - k/2 .. b = a + k - 1; a >= 0 and b + 1 < w
        // from `from` up to `to`.
        const int from = static_cast<int>(std::min<int64_t>(half_, w));
        const int to = static_cast<int>(std::max<int64_t>(from, std::min<int64_t>(w, w - k_ + half_)));
        int x = 0;
        for (; x < from; ++x, ++a, ++b)
            put(x, clampIndex(b + 1, w), clampIndex(a, w));
        for (; x < to; ++x, ++a, ++b)
            put(x, static_cast<int>(b + 1), static_cast<int>(a));
        for (; x < w; ++x, ++a, ++b)
            put(x, clampIndex(b + 1, w), clampIndex(a, w));
    }

    const Input& in_;
    int64_t k_, half_;
    int w_, h_, ch_, rowLen_, ringRows_;
    RoundDiv mean_;
    std::vector<BYTE> ring_;
    int shift_ = -1;
    std::vector<BYTE> pad_;
    int made_ = 0;
};

// Runs body(blur) with the accumulator that the window size needs.
template <class Body>
void withBoxBlur(const Input& in, int64_t k, Body body) {
    if (k <= (int64_t(1) << 22)) {
        BoxBlur<int32_t> blur(in, k);
        body(blur);
    } else {
        BoxBlur<int64_t> blur(in, k);
        body(blur);
    }
}

}  // namespace

// ---- code 9 ----

HGLOBAL SoftBlur(const Input& in, const int* p) {
    if (!pixelKind(in))
        return nullptr;
    int64_t k = std::max(p[0], 2);
    int64_t a = p[1];
    int64_t q = a + k > 0 ? a + k : 1;
    Output out = Output::like(in);
    if (!out)
        return nullptr;
    int64_t limit = a >= 0 ? 255 * (a + k) : -1;
    RoundDiv div(q, limit);
    int rowLen = in.width() * in.channels();
    // With a >= 0 every a s + sum lies in 0..limit and its quotient in
    // 0..255, so the table answers unchecked.
    const int32_t* table = a >= 0 ? div.table() : nullptr;
    const int32_t weight = static_cast<int32_t>(table ? a : 0);
    // A power-of-two divisor rounds by a shift, which vectorises.
    int shift = -1;
    for (int b = 0; b < 20; ++b)
        if (q == (int64_t(1) << b))
            shift = b;
    const int32_t rounding = static_cast<int32_t>(q / 2);
    withBoxBlur(in, k, [&](auto& blur) {
        blur.run([&](int y, const auto* sum) {
            const BYTE* s = in.row(y);
            BYTE* d = out.row(y);
            if (table && shift >= 0) {
                for (int i = 0; i < rowLen; ++i)
                    d[i] = static_cast<BYTE>((weight * s[i] + int32_t(sum[i]) + rounding) >> shift);
                return;
            }
            if (table) {
                for (int i = 0; i < rowLen; ++i)
                    d[i] = static_cast<BYTE>(table[weight * s[i] + sum[i]]);
                return;
            }
            for (int i = 0; i < rowLen; ++i)
                d[i] = clampByte(div(a * s[i] + sum[i]));
        });
    });
    return out.release();
}

// ---- code 10 ----

HGLOBAL UnsharpMask(const Input& in, const int* p) {
    if (!pixelKind(in))
        return nullptr;
    int64_t k = std::max(p[0], 2);
    int64_t amount = p[1], threshold = p[2];
    int64_t u[256];
    for (int i = 0; i < 256; ++i)
        u[i] = i < threshold ? 0 : (50 + i * amount) / 100;
    // T(d) for d = -255..255 at index d + 255.
    int64_t boost[511];
    for (int d = -255; d <= 255; ++d)
        boost[d + 255] = d >= 0 ? u[d] : -u[-d - 1];
    Output out = Output::like(in);
    if (!out)
        return nullptr;
    int rowLen = in.width() * in.channels();
    withBoxBlur(in, k, [&](auto& blur) {
        const RoundDiv& mean = blur.mean();
        blur.run([&](int y, const auto* sum) {
            const BYTE* s = in.row(y);
            BYTE* d = out.row(y);
            for (int i = 0; i < rowLen; ++i) {
                int v = s[i];
                int blurred = static_cast<int>(mean(sum[i]));
                d[i] = clampByte(v + boost[v - blurred + 255]);
            }
        });
    });
    return out.release();
}

// ---- code 12 ----

namespace {

constexpr int kMaxMedianSize = 32;

// Median of one channel along a row: a 256-bin histogram slid over the
// columns, the current value moved while the count at or below it misses
// the rank. The updates count without branches: which side of the current
// value a sample falls is as good as random.
struct MedianTracker {
    int hist[256];
    int cur = 0;
    int atOrBelow = 0;
    void reset() {
        std::memset(hist, 0, sizeof hist);
        cur = 0;
        atOrBelow = 0;
    }
    void add(int v) {
        ++hist[v];
        atOrBelow += v <= cur;
    }
    // One window column leaves and another enters, k samples each.
    void slide(const BYTE* leave, const BYTE* enter, int k) {
        int delta = 0;
        for (int i = 0; i < k; ++i) {
            --hist[leave[i]];
            ++hist[enter[i]];
            delta += int(enter[i] <= cur) - int(leave[i] <= cur);
        }
        atOrBelow += delta;
    }
    int seek(int rank) {
        while (atOrBelow < rank)
            atOrBelow += hist[++cur];
        while (atOrBelow - hist[cur] >= rank)
            atOrBelow -= hist[cur--];
        return cur;
    }
};

}  // namespace

HGLOBAL Median(const Input& in, const int* p) {
    if (!pixelKind(in))
        return nullptr;
    int k = std::min(p[0], kMaxMedianSize);
    if (k <= 0)
        return nullptr;
    Output out = Output::like(in);
    if (!out)
        return nullptr;
    int w = in.width(), h = in.height(), ch = in.channels();
    int rank = (k * k + 1) / 2;
    int half = k / 2;
    const BYTE* rows[kMaxMedianSize];
    MedianTracker t[3];
    // The samples of the leaving and the entering window column, per channel.
    BYTE leave[3][kMaxMedianSize], enter[3][kMaxMedianSize];
    auto gather = [&](int x, BYTE (*dst)[kMaxMedianSize]) {
        int at = clampIndex(x, w) * ch;
        for (int i = 0; i < k; ++i)
            for (int c = 0; c < ch; ++c)
                dst[c][i] = rows[i][at + c];
    };
    for (int y = 0; y < h; ++y) {
        for (int j = 0; j < k; ++j)
            rows[j] = in.row(clampIndex(int64_t(y) - half + j, h));
        BYTE* d = out.row(y);
        for (int c = 0; c < ch; ++c)
            t[c].reset();
        for (int j = 0; j < k; ++j) {
            gather(j - half, enter);
            for (int c = 0; c < ch; ++c)
                for (int i = 0; i < k; ++i)
                    t[c].add(enter[c][i]);
        }
        for (int x = 0; x < w; ++x) {
            for (int c = 0; c < ch; ++c)
                d[x * ch + c] = static_cast<BYTE>(t[c].seek(rank));
            if (x + 1 == w)
                break;
            int from = x - half, to = x - half + k;
            // Both ends clamped to the same edge column: the window is unchanged.
            if (clampIndex(from, w) == clampIndex(to, w))
                continue;
            gather(from, leave);
            gather(to, enter);
            for (int c = 0; c < ch; ++c)
                t[c].slide(leave[c], enter[c], k);
        }
    }
    return out.release();
}

// ---- code 15 ----

HGLOBAL ContourLevel(const Input& in, const int* p) {
    if (!pixelKind(in))
        return nullptr;
    int side = p[0], selector = p[1];
    int64_t t = p[2];
    Output out = Output::like(in);
    if (!out)
        return nullptr;
    int w = in.width(), h = in.height(), ch = in.channels();
    if (w <= 2 || h <= 2)
        return out.release();
    bool use[3] = {false, false, false};
    if (ch == 1)
        use[0] = true;
    else if (selector == 1)
        use[0] = use[1] = use[2] = true;
    else if (selector == 2)
        use[2] = true;
    else if (selector == 3)
        use[1] = true;
    else if (selector == 4)
        use[0] = true;
    for (int y = 1; y < h - 1; ++y) {
        const BYTE* up = in.row(y + 1);
        const BYTE* mid = in.row(y);
        const BYTE* down = in.row(y - 1);
        BYTE* d = out.row(y);
        for (int x = 1; x < w - 1; ++x) {
            for (int c = 0; c < ch; ++c) {
                if (!use[c])
                    continue;
                int i = x * ch + c;
                int64_t v = mid[i];
                int64_t n[4] = {mid[i - ch], mid[i + ch], up[i], down[i]};
                bool mark = false;
                if (side == 1) {
                    if (v > t)
                        for (int64_t m : n)
                            mark |= m <= t;
                } else if (v < t) {
                    for (int64_t m : n)
                        mark |= m >= t;
                }
                if (mark)
                    d[i] = 255;
            }
        }
    }
    return out.release();
}

// ---- code 81 ----

namespace {

constexpr int kModeBins = 32;

template <class Count>
void modeFilter(const Input& in, Output& out, int64_t r) {
    int w = in.width(), h = in.height(), ch = in.channels();
    int lanes = w * ch;
    // Column histograms of the clamped rows y - r .. y + r, per sample lane.
    std::vector<Count> col(SIZE_T(lanes) * kModeBins, 0);
    auto addRow = [&](int64_t y, Count weight) {
        const BYTE* s = in.row(clampIndex(y, h));
        for (int i = 0; i < lanes; ++i)
            col[SIZE_T(i) * kModeBins + (s[i] >> 3)] += weight;
    };
    {
        ClampedSpan sp = clampedSpan(-r, r, h);
        if (sp.left)
            addRow(0, static_cast<Count>(sp.left));
        if (sp.right)
            addRow(h - 1, static_cast<Count>(sp.right));
        for (int64_t y = sp.lo; y <= sp.hi; ++y)
            addRow(y, 1);
    }
    Count kernel[kModeBins];
    auto addCol = [&](int64_t x, int c, Count weight) {
        const Count* cc = &col[(SIZE_T(clampIndex(x, w)) * ch + c) * kModeBins];
        for (int b = 0; b < kModeBins; ++b)
            kernel[b] += cc[b] * weight;
    };
    auto moveCol = [&](int64_t enter, int64_t leave, int c) {
        const Count* ce = &col[(SIZE_T(clampIndex(enter, w)) * ch + c) * kModeBins];
        const Count* cl = &col[(SIZE_T(clampIndex(leave, w)) * ch + c) * kModeBins];
        for (int b = 0; b < kModeBins; ++b)
            kernel[b] += ce[b] - cl[b];
    };
    ClampedSpan xs = clampedSpan(-r, r, w);
    for (int y = 0; y < h; ++y) {
        BYTE* d = out.row(y);
        for (int c = 0; c < ch; ++c) {
            std::fill(kernel, kernel + kModeBins, Count(0));
            if (xs.left)
                addCol(0, c, static_cast<Count>(xs.left));
            if (xs.right)
                addCol(w - 1, c, static_cast<Count>(xs.right));
            for (int64_t x = xs.lo; x <= xs.hi; ++x)
                addCol(x, c, 1);
            for (int x = 0; x < w; ++x) {
                // The largest count first (a plain maximum, which vectorises),
                // then its lowest bin.
                Count top = kernel[0];
                for (int b = 1; b < kModeBins; ++b)
                    top = std::max(top, kernel[b]);
                int best = 0;
                while (kernel[best] != top)
                    ++best;
                d[x * ch + c] = static_cast<BYTE>(best * 8);
                moveCol(x + r + 1, x - r, c);
            }
        }
        if (y + 1 < h) {
            addRow(y + r + 1, 1);
            // Removing is adding the row with weight -1 in two's complement.
            const BYTE* s = in.row(clampIndex(y - r, h));
            for (int i = 0; i < lanes; ++i)
                --col[SIZE_T(i) * kModeBins + (s[i] >> 3)];
        }
    }
}

}  // namespace

HGLOBAL ModeFilter(const Input& in, const int* p) {
    if (!pixelKind(in))
        return nullptr;
    int64_t r = p[0];
    if (r < 0)
        return nullptr;
    // A bin's count is quadratic in r; past 2^28 the order of the counts no
    // longer changes, and at 2^30 they still fit 64 bits.
    r = std::min<int64_t>(r, int64_t(1) << 30);
    Output out = Output::like(in);
    if (!out)
        return nullptr;
    // A window of (2r + 1)^2 samples fits 32-bit counts up to this radius.
    if (r <= 16383)
        modeFilter<int32_t>(in, out, r);
    else
        modeFilter<int64_t>(in, out, r);
    return out.release();
}

// ---- code 82 ----

HGLOBAL EdgeDetect(const Input& in, const int* p) {
    if (!pixelKind(in))
        return nullptr;
    int style = p[0];
    int64_t b = p[1];
    if (style != 1 && style != 2)
        return nullptr;
    Output out = Output::like(in);
    if (!out)
        return nullptr;
    int w = in.width(), h = in.height(), ch = in.channels();
    BYTE border = style == 1 ? 0 : 255;
    for (int y = 0; y < h; ++y) {
        BYTE* d = out.row(y);
        bool edgeRow = y == 0 || y == h - 1;
        for (int x = 0; x < w; ++x) {
            if (edgeRow || x == 0 || x == w - 1) {
                std::memset(d + x * ch, border, SIZE_T(ch));
                continue;
            }
            const BYTE* up = in.row(y + 1);
            const BYTE* mid = in.row(y);
            const BYTE* down = in.row(y - 1);
            int e[3];
            for (int c = 0; c < ch; ++c) {
                int l = (x - 1) * ch + c, m = x * ch + c, r = (x + 1) * ch + c;
                int gy = (up[l] + 2 * up[m] + up[r]) - (down[l] + 2 * down[m] + down[r]);
                int gx = (down[r] + 2 * mid[r] + up[r]) - (down[l] + 2 * mid[l] + up[l]);
                e[c] = std::abs(gx) + std::min(std::abs(gy), 255);
            }
            if (style == 1) {
                for (int c = 0; c < ch; ++c)
                    d[x * ch + c] = e[c] < b ? 0 : static_cast<BYTE>(std::min(e[c], 255));
            } else if (ch == 1) {
                d[x] = e[0] < b ? 255 : e[0] >= 255 ? 0 : static_cast<BYTE>(255 - e[0]);
            } else {
                int j = (std::min(e[0], 255) + std::min(e[1], 255) + std::min(e[2], 255)) / 3;
                BYTE v = j < b ? 255 : static_cast<BYTE>(255 - j);
                d[x * 3] = d[x * 3 + 1] = d[x * 3 + 2] = v;
            }
        }
    }
    return out.release();
}

// ---- code 90 ----

HGLOBAL Relief(const Input& in, const int* p) {
    if (!pixelKind(in))
        return nullptr;
    int style = p[0], dir = p[2];
    uint32_t colour = static_cast<uint32_t>(p[3]);
    int64_t depth = p[1];
    if (style < 1 || style > 4 || depth < 1)
        return nullptr;
    int w = in.width(), h = in.height(), ch = in.channels();
    int c = static_cast<int>(std::min<int64_t>({depth, w / 2, h / 2}));
    int ox, oy;  // offset of N+: x to the right, y up
    switch (dir) {
    case 2:
    case 7: ox = 0, oy = c; break;
    case 3:
    case 6: ox = c, oy = c; break;
    case 4:
    case 5: ox = c, oy = 0; break;
    default: ox = -c, oy = c; break;
    }
    bool pMinusN = dir == 1 || dir == 2 || dir == 3 || dir == 5;
    Output out = Output::like(in);
    if (!out)
        return nullptr;
    BYTE fill[3];
    if (ch == 1)
        fill[0] = nearestGray(colour);
    else
        fill[0] = BYTE(colour >> 16), fill[1] = BYTE(colour >> 8), fill[2] = BYTE(colour);
    for (int y = 0; y < h; ++y) {
        const BYTE* s = in.row(y);
        BYTE* d = out.row(y);
        bool bandRow = y < c || y >= h - c;
        for (int x = 0; x < w; ++x) {
            BYTE* dp = d + x * ch;
            const BYTE* sp = s + x * ch;
            if (bandRow || x < c || x >= w - c) {
                for (int k = 0; k < ch; ++k)
                    dp[k] = style == 1 ? sp[k] : style == 4 ? fill[k] : 128;
                continue;
            }
            const BYTE* np = in.row(y + oy) + (x + ox) * ch;  // N+
            const BYTE* mp = in.row(y - oy) + (x - ox) * ch;  // N-
            int diff[3];
            for (int k = 0; k < ch; ++k)
                diff[k] = pMinusN ? sp[k] - np[k] : np[k] - sp[k];
            if (ch == 1) {
                if (style == 1)
                    dp[0] = clampByte(pMinusN ? sp[0] + mp[0] - np[0] : sp[0] + np[0] - mp[0]);
                else if (style == 4)
                    dp[0] = clampByte(fill[0] + diff[0]);
                else
                    dp[0] = clampByte(diff[0] + 128);
                continue;
            }
            switch (style) {
            case 1: {
                int k3 = (mp[0] + mp[1] + mp[2] - np[0] - np[1] - np[2]) / 3;
                if (!pMinusN)
                    k3 = -k3;
                for (int k = 0; k < 3; ++k)
                    dp[k] = clampByte(sp[k] + k3);
                break;
            }
            case 2:
                for (int k = 0; k < 3; ++k)
                    dp[k] = clampByte(diff[k] + 128);
                break;
            case 3:
                dp[0] = dp[1] = dp[2] = clampByte((diff[0] + diff[1] + diff[2]) / 3 + 128);
                break;
            default:
                for (int k = 0; k < 3; ++k)
                    dp[k] = clampByte(fill[k] + diff[k]);
                break;
            }
        }
    }
    return out.release();
}

// ---- code 91 ----

HGLOBAL MotionBlur(const Input& in, const int* p) {
    if (!pixelKind(in))
        return nullptr;
    int w = in.width(), h = in.height(), ch = in.channels();
    int64_t len = std::min<int64_t>({int64_t(p[0]), w, h});
    if (len <= 0)
        return nullptr;
    int dir = p[1];
    static constexpr int kSteps[9][2] = {{0, 0}, {1, -1}, {0, -1}, {-1, -1}, {1, 0},
                                         {-1, 0}, {1, 1}, {0, 1}, {-1, 1}};
    Output out = Output::like(in);
    if (!out)
        return nullptr;
    if (dir < 1 || dir > 8)
        return out.release();
    int dx = kSteps[dir][0], dy = kSteps[dir][1];
    bool straight = dx == 0 || dy == 0;
    int L = static_cast<int>(len);
    // Straight windows always hold L samples: their means divide by table.
    RoundDiv meanOfL(L, 255 * int64_t(L), Rounding::Down);
    ptrdiff_t step = ptrdiff_t(dy) * in.stride() + dx * ch;
    int64_t sums[3];
    // Walks every line of the direction from the pixel whose predecessor
    // lies outside the image, summing each window from the line's far end.
    auto walk = [&](int x0, int y0) {
        int n = std::min(dx > 0 ? w - x0 : dx < 0 ? x0 + 1 : std::max(w, h),
                         dy > 0 ? h - y0 : dy < 0 ? y0 + 1 : std::max(w, h));
        const BYTE* src = in.row(y0) + x0 * ch;
        BYTE* dst = out.row(y0) + x0 * ch;
        const BYTE* last = src + ptrdiff_t(n - 1) * step;
        sums[0] = sums[1] = sums[2] = 0;
        for (int t = n - 1; t >= 0; --t) {
            const BYTE* sp = src + ptrdiff_t(t) * step;
            BYTE* dp = dst + ptrdiff_t(t) * step;
            bool full = t + L <= n - 1;
            int avail = std::min(L, n - t);
            for (int c = 0; c < ch; ++c) {
                sums[c] += sp[c];
                if (full)
                    sums[c] -= sp[ptrdiff_t(L) * step + c];
                if (straight)
                    dp[c] = static_cast<BYTE>(meanOfL(sums[c] + int64_t(L - avail) * last[c]));
                else
                    dp[c] = static_cast<BYTE>(sums[c] / avail);
            }
        }
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int px = x - dx, py = y - dy;
            if (px < 0 || px >= w || py < 0 || py >= h)
                walk(x, y);
        }
    return out.release();
}

}  // namespace fx
