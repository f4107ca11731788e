/*
 * Filters copy the input into an unpadded Plane and compute each output byte from that copy, so
 * results do not depend on bytes already written. The two blur-based filters share columnSum, a
 * sum of rounded row means. drip instead changes its copy in place, so later drops see what
 * earlier ones moved.
 */
#include "Reference.h"

#include "crt/crt.h"

#include <algorithm>

namespace fxref {
namespace {

struct Plane {
    explicit Plane(const fxtest::Dib& d) {
        fxtest::View v(d);
        w = v.width(), h = v.height(), ch = v.hd->biBitCount / 8;
        data = fxtest::pixels(d);
    }
    // Reads outside the image give the nearest edge pixel, so windows may overhang.
    int at(long long x, long long y, int c) const {
        x = std::clamp<long long>(x, 0, w - 1);
        y = std::clamp<long long>(y, 0, h - 1);
        return data[(size_t(y) * w + size_t(x)) * ch + c];
    }
    int w, h, ch;
    std::vector<BYTE> data;
};

long long roundDiv(long long s, long long q) { return (s + q / 2) / q; }

// The row pass of the box blur at (x, y).
int rowMean(const Plane& p, int x, int y, int c, int k) {
    long long s = 0;
    // An even k reaches further left: k = 4 covers x - 2 to x + 1.
    for (int i = 0; i < k; ++i)
        s += p.at(x - k / 2 + i, y, c);
    return int(roundDiv(s, k));
}

// The row means are already rounded, so one division of the whole k * k sum could differ.
long long columnSum(const Plane& p, int x, int y, int c, int k) {
    long long s = 0;
    for (int j = 0; j < k; ++j)
        s += rowMean(p, x, int(std::clamp<long long>(y - k / 2 + j, 0, p.h - 1)), c, k);
    return s;
}

template <class F>
std::vector<BYTE> each(const Plane& p, F f) {
    std::vector<BYTE> out(p.data.size());
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x)
            for (int c = 0; c < p.ch; ++c)
                out[(size_t(y) * p.w + x) * p.ch + c] = static_cast<BYTE>(f(x, y, c));
    return out;
}

}  // namespace

std::vector<BYTE> softBlur(const fxtest::Dib& in, int k, int a) {
    Plane p(in);
    k = std::max(k, 2);
    // The centre weighs a against k row means: a = 2, k = 2, centre 100 and means of 50 give (200
    // + 100 + 2) / 4 = 75.
    long long q = a + k > 0 ? a + k : 1;
    return each(p, [&](int x, int y, int c) {
        return std::clamp<long long>(roundDiv(a * p.at(x, y, c) + columnSum(p, x, y, c, k), q), 0, 255);
    });
}

std::vector<BYTE> unsharp(const fxtest::Dib& in, int k, int amount, int n) {
    Plane p(in);
    k = std::max(k, 2);
    auto u = [&](int i) { return i < n ? 0 : (50 + i * amount) / 100; };
    return each(p, [&](int x, int y, int c) {
        int v = p.at(x, y, c);
        int d = v - int(roundDiv(columnSum(p, x, y, c, k), k));
        // Dark differences count one less: at amount 100 and n = 0, d = 5 adds 5, but d = -5 takes
        // off only u(4) = 4.
        int t = d >= 0 ? u(d) : -u(-d - 1);
        return std::clamp(v + t, 0, 255);
    });
}

std::vector<BYTE> median(const fxtest::Dib& in, int k) {
    Plane p(in);
    k = std::min(k, 32);
    // One-based rank: 5th of 9 for k = 3, and the lower middle, 8th of 16, for k = 4.
    int rank = (k * k + 1) / 2;
    return each(p, [&](int x, int y, int c) {
        std::vector<int> window;
        for (int j = 0; j < k; ++j)
            for (int i = 0; i < k; ++i)
                window.push_back(p.at(x - k / 2 + i, y - k / 2 + j, c));
        std::sort(window.begin(), window.end());
        return window[size_t(rank - 1)];
    });
}

std::vector<BYTE> mode(const fxtest::Dib& in, int r) {
    Plane p(in);
    return each(p, [&](int x, int y, int c) {
        long long bins[32] = {};
        for (int j = -r; j <= r; ++j)
            for (int i = -r; i <= r; ++i)
                ++bins[p.at(x + i, y + j, c) / 8];
        // Ties go to the darkest bin, and the answer is its lowest level: 203 is in bin 25 and
        // gives 200.
        return int(std::max_element(bins, bins + 32) - bins) * 8;
    });
}

std::vector<BYTE> motionBlur(const fxtest::Dib& in, int length, int dir) {
    Plane p(in);
    static const int steps[9][2] = {{0, 0}, {1, -1}, {0, -1}, {-1, -1}, {1, 0}, {-1, 0}, {1, 1}, {0, 1}, {-1, 1}};
    int L = std::min({length, p.w, p.h});
    return each(p, [&](int x, int y, int c) {
        if (dir < 1 || dir > 8)
            return 0;
        int dx = steps[dir][0], dy = steps[dir][1];
        bool straight = dx == 0 || dy == 0;
        long long sum = 0;
        int n = 0;
        int lx = x, ly = y;
        for (int i = 0; i < L; ++i) {
            int sx = x + i * dx, sy = y + i * dy;
            bool inside = sx >= 0 && sx < p.w && sy >= 0 && sy < p.h;
            if (inside) {
                // Past the edge a straight run repeats its last inside pixel; a diagonal one stops
                // and averages fewer samples.
                lx = sx, ly = sy;
            } else if (!straight) {
                break;
            }
            sum += p.at(lx, ly, c);
            ++n;
        }
        return int(sum / n);
    });
}

std::vector<BYTE> drip(const fxtest::Dib& in, int amount) {
    Plane p(in);
    auto bright = [&](int x, int y) {
        int s = 0;
        for (int c = 0; c < p.ch; ++c)
            s += p.data[(size_t(y) * p.w + x) * p.ch + c];
        return s;
    };
    // Only whole hundreds of pixels count: 199 pixels give amount drops, 99 give none.
    long long drops = (long long)amount * ((long long)p.w * p.h / 100);
    for (long long d = 0; d < drops; ++d) {
        // x must be drawn first, or the same generator state gives other drops.
        int x = lh_rand() % p.w;
        int y = lh_rand() % p.h;
        // Equal brightness also lets the drop pass, and it stops at row 1, so row 0 never changes.
        while (y > 1 && bright(x, y - 1) >= bright(x, y)) {
            for (int c = 0; c < p.ch; ++c)
                std::swap(p.data[(size_t(y) * p.w + x) * p.ch + c], p.data[(size_t(y - 1) * p.w + x) * p.ch + c]);
            --y;
        }
    }
    return p.data;
}

}  // namespace fxref
