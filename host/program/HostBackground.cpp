/*
 * Builds a packed 24-bit bitmap in movable global memory, covered with the skin folder's
 * background.bmp repeated from the top left corner. A file that is missing, cut short or of
 * another format gives an empty tile, and its zero width selects the plain background colour
 * instead. The handle comes back unlocked and belongs to the caller; it is null when the
 * allocation failed.
 */
#include "HostBackground.h"

#include "MainWindow.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace host {

namespace {

struct Tile {
    int width = 0, height = 0, stride = 0;
    std::vector<BYTE> pixels;  // bottom-up rows, as stored
};

std::vector<BYTE> readWholeFile(const std::string& path) {
    std::vector<BYTE> bytes;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return bytes;
    DWORD size = GetFileSize(file, nullptr);
    // Files of 64 MiB or more are not read and give the same empty result as a failed read.
    if (size != INVALID_FILE_SIZE && size < (64u << 20)) {
        bytes.resize(size);
        DWORD read = 0;
        if (!ReadFile(file, bytes.data(), size, &read, nullptr) || read != size)
            bytes.clear();
    }
    CloseHandle(file);
    return bytes;
}

// An uncompressed 24-bit bitmap file; an empty tile for anything else.
Tile readTile(const std::string& path) {
    Tile tile;
    const std::vector<BYTE> file = readWholeFile(path);
    if (file.size() < 14 + sizeof(BITMAPINFOHEADER) || file[0] != 'B' || file[1] != 'M')
        return tile;
    DWORD offset = 0;
    // Copied out because these offsets in the byte buffer need not be aligned for a direct read.
    std::memcpy(&offset, &file[10], 4);
    BITMAPINFOHEADER header{};
    std::memcpy(&header, &file[14], sizeof header);
    // A positive height means the rows are stored bottom-up, which the copying below relies on.
    if (header.biSize < sizeof header || header.biBitCount != 24 || header.biCompression != BI_RGB ||
        header.biWidth <= 0 || header.biHeight <= 0 || header.biWidth > 4096 || header.biHeight > 4096)
        return tile;
    // Rows are padded to a multiple of four bytes: a width of 5 needs 15 and takes 16.
    const int stride = (header.biWidth * 3 + 3) & ~3;
    // The offset is checked first, so the unsigned subtraction cannot wrap.
    if (offset > file.size() || file.size() - offset < size_t(stride) * header.biHeight)
        return tile;
    tile.width = header.biWidth;
    tile.height = header.biHeight;
    tile.stride = stride;
    tile.pixels.assign(file.begin() + offset, file.begin() + offset + size_t(stride) * header.biHeight);
    return tile;
}

}  // namespace

HGLOBAL makeHostBackground(const std::string& skinFolder, SIZE size) {
    // An empty or negative size still gives a bitmap of at least one pixel each way.
    const int w = std::max<LONG>(size.cx, 1), h = std::max<LONG>(size.cy, 1);
    const int stride = (w * 3 + 3) & ~3;
    // Zeroed memory supplies the header fields not set below, among them biCompression as BI_RGB,
    // and the row padding.
    HGLOBAL dib = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(BITMAPINFOHEADER) + SIZE_T(stride) * h);
    auto* header = dib ? static_cast<BITMAPINFOHEADER*>(GlobalLock(dib)) : nullptr;
    if (!header)
        return dib;
    header->biSize = sizeof(BITMAPINFOHEADER);
    header->biWidth = w;
    header->biHeight = h;
    header->biPlanes = 1;
    header->biBitCount = 24;
    header->biSizeImage = DWORD(stride) * h;
    header->biXPelsPerMeter = header->biYPelsPerMeter = 2835;
    auto* pixels = reinterpret_cast<BYTE*>(header + 1);
    const Tile tile = readTile(skinFolder + "\\background.bmp");
    for (int y = 0; y < h; ++y) {
        BYTE* row = pixels + SIZE_T(h - 1 - y) * stride;  // top-down row y
        // Both bitmaps are bottom-up, so both row numbers are flipped: with a tile 4 high, row 5
        // from the top uses tile row 1, stored at index 2.
        const BYTE* from = tile.width ? tile.pixels.data() + SIZE_T(tile.height - 1 - y % tile.height) * tile.stride
                                      : nullptr;
        for (int x = 0; x < w; ++x) {
            BYTE* p = row + 3 * x;
            if (from) {
                // Tile and target share the blue, green, red byte order, so a pixel is copied as
                // it is.
                std::memcpy(p, from + 3 * (x % tile.width), 3);
            } else {
                p[0] = GetBValue(kBackgroundColour);
                p[1] = GetGValue(kBackgroundColour);
                p[2] = GetRValue(kBackgroundColour);
            }
        }
    }
    GlobalUnlock(dib);
    return dib;
}

}  // namespace host
