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

// Rows' runs widened by the stamps placed at columns cxLo..cxHi of one row:
// the leftmost sets the runs' left ends, the rightmost their right ends.
inline void widen(int* __restrict lo, int* __restrict hi, const int* __restrict left, const int* __restrict right,
                  int n, int cxLo, int cxHi) {
    for (int r = 0; r < n; ++r) {
        lo[r] = std::min(lo[r], cxLo + left[r]);
        hi[r] = std::max(hi[r], cxHi + right[r]);
    }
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

// Stamps for the steps kLo..kHi-1 (Bresenham's along the major axis). On a
// row, neighbouring steps of an x-major line differ only by their column, so
// each row's stretch of steps widens the runs once. Built twice: the wider
// vectors make the rows' minimum and maximum many at a time; both give the
// same runs.
#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target_clones("avx2", "default")))
#endif
void stampSteps(const Steps& st, const Stamp& stamp, const Bitmap& b) {
    const int rows = int(stamp.left.size());
    const int* sl = stamp.left.data();
    const int* sr = stamp.right.data();
    // Stamps at columns xLo..xHi of row y, those whose centre counts.
    auto plot = [&](long long xLo, long long xHi, long long y) {
        if (y < b.bt || y >= b.bb)
            return;
        xLo = std::max(xLo, b.bl);
        xHi = std::min(xHi, b.br - 1);
        if (xLo > xHi)
            return;
        // The stamp rows that land inside the bitmap.
        const int first = int(std::max<long long>(0, -(y + stamp.top)));
        const int last = int(std::min<long long>(rows, b.h - (y + stamp.top)));
        const int base = int(y) + stamp.top;
        widen(b.lo + base + first, b.hi + base + first, sl + first, sr + first, last - first, int(xLo), int(xHi));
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
        for (long long k = st.kLo; k < st.kHi; ++k, next()) {
            const long long x = st.n0 + st.ns * n;
            plot(x, x, st.m0 + st.ms * k);
        }
        return;
    }
    for (long long k = st.kLo; k < st.kHi;) {
        const long long row = n;
        long long end = k + 1;
        for (next(); end < st.kHi && n == row; next())
            ++end;
        const long long a = st.m0 + st.ms * k, z = st.m0 + st.ms * (end - 1);
        plot(std::min(a, z), std::max(a, z), st.n0 + st.ns * row);
        k = end;
    }
}

}  // namespace

bool PenLineRuns(POINT a, POINT b, int penWidth, int w, int h, PenRuns* out) {
    if (!out || penWidth < 1 || penWidth > kMaxPen || w <= 0 || h <= 0)
        return false;
    for (long long v : {a.x, a.y, b.x, b.y})
        if (std::llabs(v) > kMaxCoordinate)
            return false;
    Stamp stamp;
    if (!penStamp(penWidth, &stamp))
        return false;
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
