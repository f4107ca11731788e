// DIB formats: parsing a BITMAPINFO, wrapping caller memory as pixels, and
// converting rows between formats.
#pragma once

#include "gdi_p.h"

namespace lh::win32 {

struct DibFormat {
    int width = 0;
    int height = 0;  // positive
    bool topDown = false;
    int bpp = 0;
    int stride = 0;
    bool bitfields = false;
    std::array<uint32_t, 3> masks{0, 0, 0};
    std::vector<RGBQUAD> colours;
};

// Checks a BITMAPINFO (header size, depth, compression, planes, sizes against
// the limits) before anything is allocated, and reads its colour table or masks.
bool parseDibInfo(const BITMAPINFO* info, UINT usage, const DCObject* dc, DibFormat& out);
PixelTarget dibTarget(const DibFormat& f, const void* bits);
// Converts `rows` rows of `width` pixels through colours (or copies when the formats match).
void convertRows(const PixelTarget& src, int srcY, const PixelTarget& dst, int dstY, int rows, int width);
std::vector<RGBQUAD> defaultColours(int bpp);
// A zeroed bitmap of the size and depth, or null (and the last error) when the size is refused.
std::shared_ptr<BitmapObject> newBitmap(int width, int height, int bpp, bool dib, bool topDown);

}  // namespace lh::win32
