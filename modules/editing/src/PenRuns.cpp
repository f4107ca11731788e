#include "PenRuns.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// The widest pen the device draws, and the coordinates it keeps.
constexpr int kMaxPen = 1024;
constexpr long long kMaxCoordinate = 1 << 26;

// The round stamp's rows: row dy (from `top`) covers [left, right].
struct Stamp {
    int top = 0;
    std::vector<int> left, right;
};

// The stamp of a wide pen is the ellipse region of its width around the
// step; taken from the region itself so it is the device's own. False when a
// row is empty, split, or misses the centre column.
bool penStamp(int width, Stamp* s) {
    if (width == 1) {
        s->top = 0;
        s->left = {0};
        s->right = {0};
        return true;
    }
    const int o = -(width / 2);
    HRGN disc = CreateEllipticRgn(o, o, o + width, o + width);
    if (!disc)
        return false;
    const DWORD size = GetRegionData(disc, 0, nullptr);
    std::vector<BYTE> buffer(size);
    auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
    const bool read = size >= sizeof(RGNDATAHEADER) && GetRegionData(disc, size, data) == size;
    DeleteObject(disc);
    if (!read || data->rdh.nCount == 0)
        return false;
    const RECT bound = data->rdh.rcBound;
    const int rows = bound.bottom - bound.top;
    s->top = bound.top;
    s->left.assign(size_t(rows), INT_MAX);
    s->right.assign(size_t(rows), INT_MIN);
    std::vector<int> count(size_t(rows), 0);
    const auto* rects = reinterpret_cast<const RECT*>(data->Buffer);
    for (DWORD i = 0; i < data->rdh.nCount; ++i)
        for (int y = rects[i].top; y < rects[i].bottom; ++y) {
            const size_t r = size_t(y - bound.top);
            s->left[r] = std::min<int>(s->left[r], rects[i].left);
            s->right[r] = std::max<int>(s->right[r], rects[i].right - 1);
            count[r] += rects[i].right - rects[i].left;
        }
    for (size_t r = 0; r < size_t(rows); ++r)
        if (s->left[r] > 0 || s->right[r] < 0 || count[r] != s->right[r] - s->left[r] + 1)
            return false;
    return true;
}

// The stamp of the last width asked for, kept: a line tool draws many lines
// with one pen, and making the stamp asks the region code each time.
const Stamp* keptStamp(int width) {
    struct Kept {
        int width = 0;
        bool ok = false;
        Stamp stamp;
    };
    thread_local Kept kept;
    if (kept.width != width) {
        kept.stamp = Stamp{};
        kept.ok = penStamp(width, &kept.stamp);
        kept.width = width;
    }
    return kept.ok ? &kept.stamp : nullptr;
}

// The line's steps and their stamps.
struct Steps {
    long long m0, n0;  // the first point, major and minor
    int ms, ns;        // their directions
    long long major, minor, kLo, kHi;
    bool xMajor;
};

struct Bitmap {
    int* lo;
    int* hi;
    int h;
    long long bl, bt, br, bb;  // where a step's centre still counts
};

// The stamped rows of a line's steps, in order: consecutive bitmap rows
// from `first`, each with the leftmost and rightmost centre on it.
struct StepRows {
    long long first = 0;
    int dir = 1;  // +1 down, -1 up
    std::vector<int> xLo, xHi;
};

// The runs widened by a stamp on each of the rows, rows ya.. from the top,
// their centres' ends in xl and xh. A stamp row's end only counts where no
// neighbouring row's stamp reaches past it: with the centres' ends moving
// between dMin and dMax a row, the end of stamp row d on row j is matched or
// passed by stamp row d + 1 on row j - 1 when the stamp's edge moves by no
// more than dMin between them, and passed by stamp row d - 1 on row j + 1
// when it moves by more than dMax. Only the other pairs are taken; along a
// straight line that leaves a few stamp rows for every row but the first
// and last, and the same runs.
#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target_clones("avx2", "default")))
#endif
void widenRows(const int* xl, const int* xh, int n, long long ya, const Stamp& stamp, const Bitmap& b) {
    const int rows = int(stamp.left.size());
    const int* sl = stamp.left.data();
    const int* sr = stamp.right.data();
    int loMin = INT_MAX, loMax = INT_MIN, hiMin = INT_MAX, hiMax = INT_MIN;
    for (int j = 1; j < n; ++j) {
        loMin = std::min(loMin, xl[j] - xl[j - 1]);
        loMax = std::max(loMax, xl[j] - xl[j - 1]);
        hiMin = std::min(hiMin, xh[j] - xh[j - 1]);
        hiMax = std::max(hiMax, xh[j] - xh[j - 1]);
    }
    for (int d = 0; d < rows; ++d) {
        // Rows j whose stamp row d lands inside the bitmap.
        const long long base = ya + stamp.top + d;
        const int inFrom = int(std::max<long long>(0, -base));
        const int inTo = int(std::min<long long>(n - 1, b.h - 1 - base));
        if (inFrom > inTo)
            continue;
        // Row j >= 1 loses to row j - 1, row j < n - 1 to row j + 1.
        const bool loUp = d + 1 < rows && sl[d + 1] - sl[d] <= loMin;
        const bool loDown = d > 0 && sl[d] - sl[d - 1] > loMax;
        const int loFrom = std::max(inFrom, loDown ? n - 1 : 0), loTo = std::min(inTo, loUp ? 0 : n - 1);
        const int left = sl[d];
        for (int j = loFrom; j <= loTo; ++j)
            b.lo[base + j] = std::min(b.lo[base + j], xl[j] + left);
        const bool hiUp = d + 1 < rows && sr[d + 1] - sr[d] >= hiMax;
        const bool hiDown = d > 0 && sr[d] - sr[d - 1] < hiMin;
        const int hiFrom = std::max(inFrom, hiDown ? n - 1 : 0), hiTo = std::min(inTo, hiUp ? 0 : n - 1);
        const int right = sr[d];
        for (int j = hiFrom; j <= hiTo; ++j)
            b.hi[base + j] = std::max(b.hi[base + j], xh[j] + right);
    }
}

// The rows stamped by the steps kLo..kHi-1 (Bresenham's along the major
// axis), those whose centre counts: on a row, neighbouring steps of an
// x-major line differ only by their column, so a row holds one stretch of
// centres.
void stepRows(const Steps& st, const Bitmap& b, StepRows* out) {
    out->xLo.clear();
    out->xHi.clear();
    auto plot = [&](long long xLo, long long xHi, long long y) {
        if (y < b.bt || y >= b.bb)
            return;
        xLo = std::max(xLo, b.bl);
        xHi = std::min(xHi, b.br - 1);
        if (xLo > xHi)
            return;
        if (out->xLo.empty())
            out->first = y;
        out->xLo.push_back(int(xLo));
        out->xHi.push_back(int(xHi));
    };
    if (st.kLo >= st.kHi)
        return;
    // Step k's minor offset is (k * minor - major / 2 + major - 1) / major,
    // never negative for k >= 0: kept as quotient and remainder, one
    // division for the first step, then one addition a step.
    const long long first = st.kLo * st.minor - st.major / 2 + st.major - 1;
    long long n = first / st.major, rest = first % st.major;
    auto next = [&] {
        rest += st.minor;
        if (rest >= st.major) {
            rest -= st.major;
            ++n;
        }
    };
    if (!st.xMajor) {
        out->dir = st.ms;
        for (long long k = st.kLo; k < st.kHi; ++k, next()) {
            const long long x = st.n0 + st.ns * n;
            plot(x, x, st.m0 + st.ms * k);
        }
        return;
    }
    out->dir = st.ns;
    // Each row's leftmost and rightmost centre, the rows counted from the
    // first step's; every step widens its row's ends without a test of
    // where a row ends.
    const long long firstRow = n;
    const long long lastOffset = (st.kHi - 1) * st.minor - st.major / 2 + st.major - 1;
    const size_t rows = size_t(lastOffset / st.major - firstRow + 1);
    thread_local std::vector<long long> lo, hi;
    lo.assign(rows, LLONG_MAX);
    hi.assign(rows, LLONG_MIN);
    for (long long k = st.kLo; k < st.kHi; ++k) {
        const long long x = st.m0 + st.ms * k;
        const size_t at = size_t(n - firstRow);
        lo[at] = std::min(lo[at], x);
        hi[at] = std::max(hi[at], x);
        rest += st.minor;
        const bool carry = rest >= st.major;
        rest -= carry ? st.major : 0;
        n += carry;
    }
    for (size_t r = 0; r < rows; ++r)
        plot(lo[r], hi[r], st.n0 + st.ns * (firstRow + static_cast<long long>(r)));
}

// Stamps for the steps kLo..kHi-1, their rows top to bottom.
void stampSteps(const Steps& st, const Stamp& stamp, const Bitmap& b) {
    thread_local StepRows rows;
    stepRows(st, b, &rows);
    const int n = int(rows.xLo.size());
    if (n == 0)
        return;
    long long top = rows.first;
    if (rows.dir < 0) {
        std::reverse(rows.xLo.begin(), rows.xLo.end());
        std::reverse(rows.xHi.begin(), rows.xHi.end());
        top = rows.first - (n - 1);
    }
    widenRows(rows.xLo.data(), rows.xHi.data(), n, top, stamp, b);
}

}  // namespace

bool PenLineRuns(POINT a, POINT b, int penWidth, int w, int h, PenRuns* out) {
    if (!out || penWidth < 1 || penWidth > kMaxPen || w <= 0 || h <= 0)
        return false;
    for (long long v : {a.x, a.y, b.x, b.y})
        if (std::llabs(v) > kMaxCoordinate)
            return false;
    const Stamp* kept = keptStamp(penWidth);
    if (!kept)
        return false;
    const Stamp& stamp = *kept;
    out->width = w;
    out->height = h;
    out->lo.assign(size_t(h), INT_MAX);
    out->hi.assign(size_t(h), INT_MIN);
    // Steps whose centre lies this far outside the bitmap are not drawn.
    const long long margin = penWidth + 2;
    Bitmap bitmap{out->lo.data(), out->hi.data(), h, -margin, -margin, w + margin, h + margin};
    // Bresenham's steps along the major axis, the last point excluded, only
    // for the part whose major coordinate is near the bitmap.
    const long long x0 = a.x, y0 = a.y, x1 = b.x, y1 = b.y;
    const long long dx = std::llabs(x1 - x0), dy = std::llabs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    Steps st{};
    st.xMajor = dx >= dy;
    st.major = st.xMajor ? dx : dy;
    st.minor = st.xMajor ? dy : dx;
    st.m0 = st.xMajor ? x0 : y0;
    st.n0 = st.xMajor ? y0 : x0;
    st.ms = st.xMajor ? sx : sy;
    st.ns = st.xMajor ? sy : sx;
    const long long mlo = st.xMajor ? bitmap.bl : bitmap.bt, mhi = st.xMajor ? bitmap.br : bitmap.bb;
    st.kLo = std::max<long long>(st.ms > 0 ? mlo - st.m0 : st.m0 - mhi + 1, 0);
    st.kHi = std::min<long long>(st.ms > 0 ? mhi - st.m0 : st.m0 - mlo + 1, st.major);
    stampSteps(st, stamp, bitmap);
    if (penWidth > 1) {
        Steps end = st;
        // The end point alone: one step at k = 0 from it.
        end.m0 = st.xMajor ? x1 : y1;
        end.n0 = st.xMajor ? y1 : x1;
        end.major = 1;
        end.minor = 0;
        end.kLo = 0;
        end.kHi = 1;
        stampSteps(end, stamp, bitmap);
    }
    int* lo = out->lo.data();
    int* hi = out->hi.data();
    // Every stamp row holds its centre and the steps move by at most one
    // pixel, so a row's pieces touch: one run from the leftmost to the
    // rightmost. Cut to the bitmap.
    for (int y = 0; y < h; ++y) {
        lo[y] = std::max(lo[y], 0);
        hi[y] = std::min(hi[y], w - 1);
        if (lo[y] > hi[y]) {
            lo[y] = 0;
            hi[y] = -1;
        }
    }
    return true;
}

MonoDibInfo MonoDibHeader(int w, int h) {
    MonoDibInfo info{};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = w;
    info.header.biHeight = h;
    info.header.biPlanes = 1;
    info.header.biBitCount = 1;
    info.header.biCompression = BI_RGB;
    info.header.biSizeImage = DWORD(SIZE_T((w + 31) / 32) * 4 * SIZE_T(h));
    info.header.biClrUsed = 2;
    info.colours[1] = {255, 255, 255, 0};
    return info;
}

HGLOBAL PenRunsToMonoDib(const PenRuns& runs) {
    const int w = runs.width, h = runs.height;
    if (w <= 0 || h <= 0)
        return nullptr;
    const MonoDibInfo info = MonoDibHeader(w, h);
    const int rowBytes = ((w + 31) / 32) * 4;
    const SIZE_T imageBytes = info.header.biSizeImage;
    HGLOBAL dib = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof info + imageBytes);
    auto* bytes = dib ? static_cast<BYTE*>(GlobalLock(dib)) : nullptr;
    if (!bytes) {
        if (dib)
            GlobalFree(dib);
        return nullptr;
    }
    std::memcpy(bytes, &info, sizeof info);
    for (int y = 0; y < h; ++y) {
        BYTE* row = bytes + sizeof info + SIZE_T(h - 1 - y) * rowBytes;
        for (int x = runs.lo[size_t(y)]; x <= runs.hi[size_t(y)]; ++x)
            row[x / 8] |= BYTE(0x80 >> (x % 8));
    }
    GlobalUnlock(dib);
    return dib;
}
