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

// Rows' runs widened by one stamp placed at column cx.
void widen(int* __restrict lo, int* __restrict hi, const int* __restrict left, const int* __restrict right, int n,
           int cx) {
    for (int r = 0; r < n; ++r) {
        lo[r] = std::min(lo[r], cx + left[r]);
        hi[r] = std::max(hi[r], cx + right[r]);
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
    const long long bl = -margin, bt = -margin, br = w + margin, bb = h + margin;
    const int rows = int(stamp.left.size());
    int* lo = out->lo.data();
    int* hi = out->hi.data();
    const int* sl = stamp.left.data();
    const int* sr = stamp.right.data();
    auto plot = [&](long long x, long long y) {
        if (x < bl || x >= br || y < bt || y >= bb)
            return;
        // The stamp rows that land inside the bitmap.
        const int first = int(std::max<long long>(0, -(y + stamp.top)));
        const int last = int(std::min<long long>(rows, h - (y + stamp.top)));
        const int base = int(y) + stamp.top;
        widen(lo + base + first, hi + base + first, sl + first, sr + first, last - first, int(x));
    };
    // Bresenham's steps along the major axis, the last point excluded, only
    // for the part whose major coordinate is near the bitmap.
    const long long x0 = a.x, y0 = a.y, x1 = b.x, y1 = b.y;
    const long long dx = std::llabs(x1 - x0), dy = std::llabs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    const bool xMajor = dx >= dy;
    const long long major = xMajor ? dx : dy, minor = xMajor ? dy : dx;
    const long long m0 = xMajor ? x0 : y0, n0 = xMajor ? y0 : x0;
    const int ms = xMajor ? sx : sy, ns = xMajor ? sy : sx;
    const long long mlo = xMajor ? bl : bt, mhi = xMajor ? br : bb;
    long long kLo = ms > 0 ? mlo - m0 : m0 - mhi + 1;
    long long kHi = ms > 0 ? mhi - m0 : m0 - mlo + 1;
    kLo = std::max<long long>(kLo, 0);
    kHi = std::min<long long>(kHi, major);
    const long long half = major / 2;
    for (long long k = kLo; k < kHi; ++k) {
        const long long n = (k * minor - half + major - 1) / major;
        const long long m = m0 + ms * k, q = n0 + ns * n;
        plot(xMajor ? m : q, xMajor ? q : m);
    }
    if (penWidth > 1)
        plot(x1, y1);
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
