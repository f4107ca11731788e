// TIFF photos as RGB lines through libtiff's RGBA reader, from a copy of the
// file in memory.
#include "pim_epson/EpImageUtil.h"

#include "FileBytes.h"

#include <cstring>
#include <tiffio.h>

namespace {

// Stands in for the file in libtiff's callbacks; `at` is the read position and may lie past the
// end.
struct Memory {
    std::vector<uint8_t> bytes;
    toff_t at = 0;
};

// Gives fewer bytes than asked near the end, and 0 from there on, which libtiff sees as a short
// read.
tsize_t ReadProc(thandle_t h, tdata_t buffer, tsize_t n) {
    auto* m = static_cast<Memory*>(h);
    if (n < 0 || m->at > m->bytes.size())
        return 0;
    size_t count = std::min<size_t>(size_t(n), m->bytes.size() - size_t(m->at));
    std::memcpy(buffer, m->bytes.data() + m->at, count);
    m->at += count;
    return tsize_t(count);
}
tsize_t WriteProc(thandle_t, tdata_t, tsize_t) { return 0; }
// toff_t is unsigned, so a step back arrives as a huge offset and the sum wraps to the right
// place: from 10, an offset of -4 gives 6. The position is not limited here; ReadProc checks it.
toff_t SeekProc(thandle_t h, toff_t offset, int whence) {
    auto* m = static_cast<Memory*>(h);
    toff_t base = whence == SEEK_CUR ? m->at : whence == SEEK_END ? toff_t(m->bytes.size()) : 0;
    m->at = base + offset;
    return m->at;
}
int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t h) { return toff_t(static_cast<Memory*>(h)->bytes.size()); }
// 0 tells libtiff that the file cannot be mapped, so it goes through ReadProc.
int MapProc(thandle_t, tdata_t*, toff_t*) { return 0; }
void UnmapProc(thandle_t, tdata_t, toff_t) {}
void Silent(const char*, const char*, va_list) {}

struct TiffDecode {
    Memory memory;
    std::vector<uint32_t> pixels;  // bottom row first, as libtiff's raster fills it
    int width = 0, height = 0, next = 0;
    bool active = false;
};

TiffDecode g_decode;

}  // namespace

EPUTIL_API int BeginTiffDecode(const char* path, int* width, int* height, int* colourKind, int* orientation) {
    // Must come before the file is read, since it resets the whole record, `memory` included.
    EndTiffDecode();
    if (!width || !height || !colourKind || !orientation || !pim_epson::ReadFileBytes(path, g_decode.memory.bytes))
        return -1;
    TIFFSetErrorHandler(Silent);
    TIFFSetWarningHandler(Silent);
    TIFF* tif = TIFFClientOpen("memory", "rm", &g_decode.memory, ReadProc, WriteProc, SeekProc, CloseProc, SizeProc,
                               MapProc, UnmapProc);
    if (!tif) {
        EndTiffDecode();
        return -1;
    }
    // Zero starts mean that a file lacking either size tag fails the range test below.
    uint32_t w = 0, h = 0;
    uint16_t photometric = PHOTOMETRIC_RGB;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    // Only reported to the caller as the colour kind; the pixels come out as RGB either way.
    TIFFGetFieldDefaulted(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    // The pixel limit applies besides the side limit: 16384 x 16384 just fits and needs a 1 GiB
    // raster, while 30000 x 30000 is refused.
    bool ok = w >= 1 && h >= 1 && w <= uint32_t(kEpMaxSide) && h <= uint32_t(kEpMaxSide) &&
              uint64_t(w) * h <= uint64_t(1) << 28;
    if (ok) {
        g_decode.pixels.assign(size_t(w) * h, 0);
        ok = TIFFReadRGBAImage(tif, w, h, g_decode.pixels.data(), 0) == 1;
    }
    // Closed before any EndTiffDecode, because the open TIFF still points at g_decode.memory.
    TIFFClose(tif);
    if (!ok) {
        EndTiffDecode();
        return -1;
    }
    g_decode.width = int(w);
    g_decode.height = int(h);
    g_decode.next = 0;
    g_decode.active = true;
    *width = int(w);
    *height = int(h);
    *colourKind = photometric == PHOTOMETRIC_YCBCR ? 1 : 0;
    *orientation = 1;
    return 0;
}

// With a height of 3, the first call reads raster row 2 and the last reads row 0.
EPUTIL_API int GetTiffLine(uint8_t* line, int* more) {
    if (!g_decode.active || !line || !more || g_decode.next >= g_decode.height)
        return -1;
    // The raster is bottom row first; lines are handed out top row first.
    const uint32_t* row = g_decode.pixels.data() + size_t(g_decode.height - 1 - g_decode.next) * g_decode.width;
    // Each raster pixel packs four channels into 32 bits; the macros pick out three and alpha is
    // dropped.
    for (int x = 0; x < g_decode.width; ++x) {
        line[x * 3] = uint8_t(TIFFGetR(row[x]));
        line[x * 3 + 1] = uint8_t(TIFFGetG(row[x]));
        line[x * 3 + 2] = uint8_t(TIFFGetB(row[x]));
    }
    ++g_decode.next;
    *more = g_decode.next < g_decode.height ? 1 : 0;
    return 0;
}

EPUTIL_API void EndTiffDecode() {
    // Replacing the record drops the file copy and the raster together, and works with no decode
    // open.
    g_decode = TiffDecode{};
}
