// Bitmap utilities of the project engine that other libraries build in.
#pragma once

#include "win32/gdi.h"
#include "win32/memory.h"

#include <cstdint>
#include <vector>

namespace project_engine {

// The project engine's members of the bitmap utility class; a library with a
// class of its own of that name derives it from this one.
class COrloExtention {
public:
    // A new bitmap (caller owns it) of size[0] x size[1] from a packed DIB of
    // 8, 24 or 32 bits, with the source's header and colour table: its first
    // margins.left columns and margins.top stored rows go 1:1 to the start,
    // its last margins.right columns and margins.bottom rows 1:1 to the far
    // edges, and the middle is spread by nearest replication. Bands larger
    // than the new size overlap, the far band winning; pixels nothing reaches
    // stay zero. Null margins are none. Null for a null or unsound source
    // (CheckPackedDib), another depth, a size that is not positive, or no
    // memory.
    static HGLOBAL BorderResample(HGLOBAL source, const int32_t size[2], const RECT* margins);
};

}  // namespace project_engine

// Sets size 40, width, height, 1 plane, the bit count for `depth` (1, 4, 8 or
// 24) and the image size; other fields stay as the caller left them.
void InitBitmapInfoHeader(BITMAPINFOHEADER* header, int width, int height, int depth);

// The source index each target index takes on one axis of length N from a
// source of length n whose start band a and end band b keep their size:
// k < a goes to k, k >= n - b to k + N - n, a middle index k covers
// [a + M (k - a) / m, a + M (k - a + 1) / m) with m = n - a - b and
// M = N - a - b. -1 where nothing lands.
std::vector<int> NineSliceMap(int n, int a, int b, int N);
