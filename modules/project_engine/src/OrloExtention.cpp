/*
 * Fills in bitmap headers and resizes DIBs so that their borders keep their pixel size. The resize
 * builds one source index table for the columns and one for the rows, then copies pixel by pixel
 * through both, so colours are never mixed and palette images work as well.
 */
#include "project_engine/OrloExtention.h"

#include <cstring>
#include <vector>

void InitBitmapInfoHeader(BITMAPINFOHEADER* header, int width, int height, int depth) {
    // Rounds up to a depth of 1, 4, 8 or 24; 9 and above, 32 included, become 24.
    const int bits = depth < 2 ? 1 : depth <= 4 ? 4 : depth < 9 ? 8 : 24;
    header->biSize = 40;
    header->biWidth = width;
    header->biHeight = height;
    header->biPlanes = 1;
    header->biBitCount = WORD(bits);
    // Rows are padded to four bytes: 10 pixels at 24 bits are 240 bits, which gives 32 bytes.
    header->biSizeImage = DWORD(height * (((width * bits + 31) >> 5) << 2));
}

namespace {

// For each destination index along one axis, the source index: margins 1:1,
// the middle by nearest replication.
std::vector<int> axisMap(int source, int dest, int lead, int trail) {
    std::vector<int> map(size_t(dest), 0);
    const int srcMid = source - lead - trail, dstMid = dest - lead - trail;
    for (int i = 0; i < lead && i < dest; ++i)
        map[size_t(i)] = i;
    // Runs after the leading margin, so it wins where a short destination makes the two overlap.
    for (int i = 0; i < trail && dest - 1 - i >= 0; ++i)
        map[size_t(dest - 1 - i)] = source - 1 - i;
    if (srcMid > 0 && dstMid > 0)
        for (int t = 0; t < srcMid; ++t) {
            // Source 6, destination 10 and margins of 1 give 0, 1, 1, 2, 2, 3, 3, 4, 4, 5. When
            // shrinking, some spans are empty and those source pixels are skipped. The 64-bit
            // product avoids overflow.
            const int from = lead + int(int64_t(t) * dstMid / srcMid), to = lead + int(int64_t(t + 1) * dstMid / srcMid);
            for (int d = from; d < to; ++d)
                map[size_t(d)] = lead + t;
        }
    return map;
}

}  // namespace

HGLOBAL COrloExtention::BorderResample(HGLOBAL source, const int32_t size[2], const RECT* margins) {
    if (!source || !size || size[0] <= 0 || size[1] <= 0)
        return nullptr;
    auto* src = static_cast<BITMAPINFOHEADER*>(GlobalLock(source));
    if (!src)
        return nullptr;
    HGLOBAL result = nullptr;
    const int bits = src->biBitCount;
    const int w = int(src->biWidth), h = int(src->biHeight);
    const RECT m = margins ? *margins : RECT{0, 0, 0, 0};
    // The margins must leave at least one source pixel between them; otherwise the result is null.
    if ((bits == 8 || bits == 24 || bits == 32) && w > 0 && h > 0 && src->biSize >= 40 &&
        m.left >= 0 && m.right >= 0 && m.top >= 0 && m.bottom >= 0 && m.left + m.right < w && m.top + m.bottom < h) {
        // In an 8-bit DIB a colour count of 0 means the full 256 entries.
        const size_t colours = bits == 8 ? (src->biClrUsed ? src->biClrUsed : 256) : 0;
        const size_t head = src->biSize + colours * 4;
        const size_t bpp = size_t(bits / 8);
        const size_t srcStride = (size_t(w) * bits + 31) / 32 * 4, dstStride = (size_t(size[0]) * bits + 31) / 32 * 4;
        result = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, head + dstStride * size_t(size[1]));
        if (auto* dst = result ? static_cast<uint8_t*>(GlobalLock(result)) : nullptr) {
            // Takes over header and palette, after which the size fields are corrected.
            std::memcpy(dst, src, head);
            auto* dh = reinterpret_cast<BITMAPINFOHEADER*>(dst);
            dh->biWidth = size[0];
            dh->biHeight = size[1];
            dh->biSizeImage = DWORD(dstStride * size_t(size[1]));
            const auto cols = axisMap(w, size[0], int(m.left), int(m.right));
            const auto rows = axisMap(h, size[1], int(m.top), int(m.bottom));
            const auto* sp = reinterpret_cast<const uint8_t*>(src) + head;
            for (int y = 0; y < size[1]; ++y)
                for (int x = 0; x < size[0]; ++x)
                    std::memcpy(dst + head + size_t(y) * dstStride + size_t(x) * bpp,
                                sp + size_t(rows[size_t(y)]) * srcStride + size_t(cols[size_t(x)]) * bpp, bpp);
            GlobalUnlock(result);
        }
    }
    GlobalUnlock(source);
    return result;
}
