// The magic wand's region, grown and cut to its bounding box in one go.
#include "SelectionTools.h"

#include "editing/PhotoEditWnd.h"
#include "pixwork/Pixwork.h"
#include "dib/PackedDib.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace enhance {

namespace {

// Per-pixel state of the growth; rows are classified when the fill first
// reaches them, so rows the region never touches cost nothing.
enum : BYTE { kOther = 0, kCandidate = 1, kTaken = 2 };

struct Bounds {
    int left, right, bottom, top;  // memory rows, inclusive
};

// Which values of each channel lie within tolerance of the seed's, so a
// pixel is classified by three look-ups and no branch.
struct Near {
    BYTE channel[3][256];
    Near(const BYTE ref[3], const int tol[3]) {
        for (int c = 0; c < 3; ++c)
            for (int v = 0; v < 256; ++v)
                channel[c][v] = std::abs(v - ref[c]) <= tol[c] ? kCandidate : kOther;
    }
};

void classifyRow(const BYTE* pixels, int width, const Near& near, BYTE* state) {
    for (int x = 0; x < width; ++x) {
        const BYTE* p = pixels + size_t(x) * 3;
        state[x] = BYTE(near.channel[0][p[0]] & near.channel[1][p[1]] & near.channel[2][p[2]]);
    }
}

// Scanline fill over the candidates, 4-connected like the platform's growth.
// Returns false when the seed itself is no candidate (an empty region).
bool fill(const DibView& img, int x, int y, const Near& near, BYTE* state, Bounds& b) {
    const int w = img.width, h = img.height;
    std::vector<bool> classified(size_t(h), false);
    auto rowState = [&](int r) {
        BYTE* s = state + size_t(r) * size_t(w);
        if (!classified[size_t(r)]) {
            classifyRow(img.row(r), w, near, s);
            classified[size_t(r)] = true;
        }
        return s;
    };
    if (rowState(y)[x] != kCandidate)
        return false;
    b = {x, x, y, y};
    std::vector<std::pair<int, int>> stack;
    stack.emplace_back(x, y);
    while (!stack.empty()) {
        const auto [sx, sy] = stack.back();
        stack.pop_back();
        BYTE* s = rowState(sy);
        if (s[sx] != kCandidate)
            continue;
        int l = sx, r = sx;
        while (l > 0 && s[l - 1] == kCandidate)
            --l;
        while (r + 1 < w && s[r + 1] == kCandidate)
            ++r;
        std::memset(s + l, kTaken, size_t(r - l + 1));
        b.left = std::min(b.left, l);
        b.right = std::max(b.right, r);
        b.bottom = std::min(b.bottom, sy);
        b.top = std::max(b.top, sy);
        for (const int ny : {sy - 1, sy + 1}) {
            if (ny < 0 || ny >= h)
                continue;
            // Each run of candidates over [l, r] is stacked once, by its
            // first pixel; the stretches between runs are skipped by memchr.
            const BYTE* n = rowState(ny);
            for (int i = l; i <= r;) {
                const void* hit = std::memchr(n + i, kCandidate, size_t(r - i + 1));
                if (!hit)
                    break;
                i = int(static_cast<const BYTE*>(hit) - n);
                stack.emplace_back(i, ny);
                while (i <= r && n[i] == kCandidate)
                    ++i;
            }
        }
    }
    return true;
}

// A 1-bit mask of the taken pixels inside the bounds, laid out as the
// platform's masks are (black and white table, no resolution).
HGLOBAL packMask(const BYTE* state, int width, const Bounds& b) {
    const int nw = b.right - b.left + 1, nh = b.top - b.bottom + 1;
    const int rowBytes = DibRowBytes(nw, 1);
    const SIZE_T headerBytes = sizeof(BITMAPINFOHEADER) + 2 * sizeof(RGBQUAD);
    HGLOBAL out = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, headerBytes + SIZE_T(rowBytes) * SIZE_T(nh));
    if (!out)
        return nullptr;
    BYTE* base = static_cast<BYTE*>(GlobalLock(out));
    if (!base) {
        GlobalFree(out);
        return nullptr;
    }
    auto* hdr = reinterpret_cast<BITMAPINFOHEADER*>(base);
    hdr->biSize = sizeof(BITMAPINFOHEADER);
    hdr->biWidth = nw;
    hdr->biHeight = nh;
    hdr->biPlanes = 1;
    hdr->biBitCount = 1;
    hdr->biCompression = BI_RGB;
    hdr->biSizeImage = DWORD(rowBytes) * DWORD(nh);
    hdr->biClrUsed = 2;
    auto* table = reinterpret_cast<RGBQUAD*>(base + sizeof(BITMAPINFOHEADER));
    table[1] = RGBQUAD{255, 255, 255, 0};
    for (int k = 0; k < nh; ++k) {
        const BYTE* s = state + size_t(b.bottom + k) * size_t(width) + b.left;
        BYTE* to = base + headerBytes + SIZE_T(k) * SIZE_T(rowBytes);
        int x = 0;
        for (; x + 8 <= nw; x += 8) {
            BYTE v = 0;
            for (int j = 0; j < 8; ++j)
                v = BYTE(v | ((s[x + j] == kTaken) << (7 - j)));
            to[x >> 3] = v;
        }
        for (; x < nw; ++x)
            if (s[x] == kTaken)
                to[x >> 3] = BYTE(to[x >> 3] | (0x80 >> (x & 7)));
    }
    GlobalUnlock(out);
    return out;
}

HGLOBAL plainWandMask(HGLOBAL pixels, int x, int y, const int tol[3], RECT* box) {
    HGLOBAL mask = CreateMagicMaskFromDib(pixels, x, y, 1, tol[0], tol[1], tol[2]);
    return mask ? TrimMonoDib(mask, box) : nullptr;
}

}  // namespace

HGLOBAL WandMask(HGLOBAL pixels, int x, int y, const int tolerance[3], RECT* box) {
    if (!box)
        return nullptr;
    {
        DibView img(pixels);
        // The growth here covers 24-bit pixels whose size is the box; anything
        // else takes the general route.
        if (img.depth(24) && img.width == box->right - box->left && img.height == box->bottom - box->top) {
            if (x < 0 || y < 0 || x >= img.width || y >= img.height)
                return nullptr;
            const BYTE* seed = img.row(y) + size_t(x) * 3;
            const BYTE ref[3] = {seed[0], seed[1], seed[2]};
            // Tolerances come red, green, blue; pixels are stored blue first.
            const int tol[3] = {tolerance[2], tolerance[1], tolerance[0]};
            // Left uninitialised: a row is only read after it is classified,
            // and every row inside the region's bounds is.
            std::unique_ptr<BYTE[]> state(new (std::nothrow) BYTE[size_t(img.width) * size_t(img.height)]);
            if (!state)
                return nullptr;
            Bounds b{};
            if (!fill(img, x, y, Near(ref, tol), state.get(), b)) {
                *box = {};
                return nullptr;
            }
            HGLOBAL mask = packMask(state.get(), img.width, b);
            if (mask) {
                const LONG left = box->left + b.left, top = box->top + (img.height - 1 - b.top);
                *box = {left, top, left + (b.right - b.left + 1), top + (b.top - b.bottom + 1)};
            }
            return mask;
        }
    }
    return plainWandMask(pixels, x, y, tolerance, box);
}

}  // namespace enhance
