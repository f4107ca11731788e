/*
 * Fills in bitmap headers and resizes packed bitmaps while keeping their borders at full size. The
 * resize builds one index map for the columns and one for the rows with NineSliceMap, then copies
 * pixel by pixel through both.
 */
#include "dib/OrloExtention.h"

#include "dib/PackedDib.h"

#include <algorithm>
#include <cstring>

void InitBitmapInfoHeader(BITMAPINFOHEADER* header, int width, int height, int depth) {
    // Depths in between round up, and those from 9 on become 24: 3 gives 4, and 16 and 32 both
    // give 24.
    const int bits = depth < 2 ? 1 : depth <= 4 ? 4 : depth < 9 ? 8 : 24;
    header->biSize = 40;
    header->biWidth = width;
    header->biHeight = height;
    header->biPlanes = 1;
    header->biBitCount = WORD(bits);
    header->biSizeImage = DWORD(height * (((width * bits + 31) >> 5) << 2));
}

std::vector<int> NineSliceMap(int n, int a, int b, int N) {
    std::vector<int> map(size_t(std::max(N, 0)), -1);
    for (int k = 0; k < n; ++k) {
        if (k < a) {
            if (k < N)
                map[size_t(k)] = k;
        } else if (k >= n - b) {
            // With n = 8, b = 3 and N = 4, source 5 lands on target 1. This index comes after the
            // start band's, so it overwrites what that band put there.
            int t = k + N - n;
            if (t >= 0 && t < N)
                map[size_t(t)] = k;
        }
    }
    int m = n - a - b, M = N - a - b;
    if (m > 0 && M > 0) {
        for (int k = a; k < n - b; ++k) {
            // With n = 4, a = b = 1 and N = 6, m is 2 and M is 4: index 1 covers [1, 3) and index
            // 2 covers [3, 5). When the middle shrinks, some ranges are empty and those source
            // indices drop out.
            int from = a + int(int64_t(M) * (k - a) / m);
            int to = a + int(int64_t(M) * (k - a + 1) / m);
            for (int t = from; t < to && t < N; ++t)
                map[size_t(t)] = k;
        }
    }
    return map;
}

namespace project_engine {

HGLOBAL COrloExtention::BorderResample(HGLOBAL source, const int32_t size[2], const RECT* margins) {
    if (!size || size[0] <= 0 || size[1] <= 0 || size[0] > kDibMaxDimension || size[1] > kDibMaxDimension ||
        int64_t(size[0]) * size[1] > kDibMaxPixels)
        return nullptr;
    DibView s(source);
    if (!s.depth(8) && !s.depth(24) && !s.depth(32))
        return nullptr;
    const RECT m = margins ? *margins : RECT{0, 0, 0, 0};
    const int W = size[0], H = size[1], bytes = s.bitCount / 8;
    const size_t stride = size_t(DibRowBytes(W, s.bitCount)), head = size_t(s.headerBytes);
    HGLOBAL out = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, head + stride * size_t(H));
    if (!out)
        return nullptr;
    auto* base = static_cast<uint8_t*>(GlobalLock(out));
    if (!base) {
        GlobalFree(out);
        return nullptr;
    }
    // Header and colour table are copied as one piece, so the bit count and colours carry over and
    // only the size fields need new values.
    std::memcpy(base, s.header, head);
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(base);
    header->biWidth = W;
    header->biHeight = H;
    header->biSizeImage = DWORD(stride * size_t(H));
    uint8_t* bits = base + head;
    const std::vector<int> cols = NineSliceMap(s.width, int(m.left), int(m.right), W);
    const std::vector<int> rows = NineSliceMap(s.height, int(m.top), int(m.bottom), H);
    for (int r = 0; r < H; ++r) {
        // An unmapped row keeps the zeros it got from GMEM_ZEROINIT.
        if (rows[size_t(r)] < 0)
            continue;
        const uint8_t* srow = s.row(rows[size_t(r)]);
        uint8_t* drow = bits + stride * size_t(r);
        for (int c = 0; c < W; ++c)
            if (cols[size_t(c)] >= 0)
                std::memcpy(drow + size_t(c) * bytes, srow + size_t(cols[size_t(c)]) * bytes, size_t(bytes));
    }
    GlobalUnlock(out);
    return out;
}

}  // namespace project_engine
