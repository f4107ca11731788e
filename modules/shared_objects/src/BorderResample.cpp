// The border-keeping resize of a bitmap and the bitmap header set-up used
// with it.
#include <cstdint>
#include <cstring>
#include <vector>

#include "OrloExtention.h"
#include "OrloExtention_p.h"

// Depth maps to 1, 4, 8 or 24 bits, so 2 gives 4 and 16 gives 24. Header fields not set here keep
// what the caller put there. Rows are padded to whole 32-bit units: width 5 at 24 bits is 120
// bits, (120 + 31) >> 5 is 4 units, so 16 bytes a row.
void InitBitmapInfoHeader(BITMAPINFOHEADER* header, int width, int height, int depth) {
    int bits = depth < 2 ? 1 : depth <= 4 ? 4 : depth < 9 ? 8 : 24;
    header->biSize = 40;
    header->biWidth = width;
    header->biHeight = height;
    header->biPlanes = 1;
    header->biBitCount = WORD(bits);
    header->biSizeImage = DWORD(height * (((width * bits + 31) >> 5) << 2));
}

// Builds a new unlocked block that passes to the caller, or returns null for a bad size, an
// unusable source or a depth other than 8, 24 or 32.
HGLOBAL COrloExtention::BorderResample(HGLOBAL dib, const int size[2], const RECT* margins) {
    if (!size || !margins || size[0] <= 0 || size[1] <= 0)
        return nullptr;
    LockedDib s(dib);
    if (!s.ok() || (s.bpp() != 8 && s.bpp() != 24 && s.bpp() != 32))
        return nullptr;
    int W = size[0], H = size[1], bytes = s.bpp() / 8;
    size_t colours = s.header()->biClrUsed;
    int stride = ((W * s.bpp() + 31) / 32) * 4;
    HGLOBAL out = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 40 + colours * 4 + size_t(stride) * H);
    if (!out)
        return nullptr;
    auto* base = static_cast<uint8_t*>(GlobalLock(out));
    std::memcpy(base, s.header(), 40 + colours * 4);
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(base);
    header->biWidth = W;
    header->biHeight = H;
    header->biSizeImage = DWORD(stride * H);
    uint8_t* bits = base + 40 + colours * 4;
    std::vector<int> cols = NineSliceMap(s.width(), margins->left, margins->right, W);
    std::vector<int> rows = NineSliceMap(s.height(), margins->top, margins->bottom, H);
    for (int r = 0; r < H; ++r) {
        // A negative map entry has no source row, so this row keeps the zeros from GMEM_ZEROINIT.
        if (rows[r] < 0)
            continue;
        const uint8_t* srow = s.row(rows[r]);
        uint8_t* drow = bits + size_t(stride) * r;
        for (int c = 0; c < W; ++c) {
            if (cols[c] >= 0)
                std::memcpy(drow + c * bytes, srow + cols[c] * bytes, bytes);
        }
    }
    GlobalUnlock(out);
    return out;
}
