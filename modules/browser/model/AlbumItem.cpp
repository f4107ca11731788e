// Album item records and album names: what the album save and the album
// source plug-in share, kept apart from the save's dialogs and lists so that
// the plug-in links only this.
#include "model/AlbumSave.h"
#include "util/BrowserFolders.h"
#include "util/PathTests.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace browser {

namespace {

constexpr std::size_t kPathField = 128, kCaptionField = 16;

// Values are stored byte by byte, low byte first, so the offset needs no alignment.
void put16(uint8_t* p, std::size_t at, uint32_t v) {
    p[at] = static_cast<uint8_t>(v);
    p[at + 1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t* p, std::size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// File size and modification time (seconds since 1970), both cut to 32 bits.
void fileFacts(const char* path, uint32_t* size, uint32_t* time) {
    *size = *time = 0;
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    // A file that cannot be queried leaves both facts at 0, and the record is still built.
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data))
        return;
    *size = data.nFileSizeLow;
    uint64_t ticks = (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                     data.ftLastWriteTime.dwLowDateTime;
    // FILETIME counts 100 ns ticks from 1601, and this is the tick count at the start of 1970. A
    // time 25000000 ticks later gives 2 seconds, and earlier times give 0.
    const uint64_t epoch = 116444736000000000ull;
    *time = ticks > epoch ? static_cast<uint32_t>((ticks - epoch) / 10000000ull) : 0u;
}

// The colour of source pixel (x, y) as blue, green, red.
void sourcePixel(const uint8_t* bits, int stride, int bpp, const uint8_t* table, int entries, int x, int y,
                 uint8_t out[3]) {
    const uint8_t* row = bits + static_cast<std::size_t>(y) * stride;
    // Depths with a colour table only set `index`, which is looked up after the switch. The
    // direct-colour depths return from their own case.
    int index = -1;
    switch (bpp) {
    case 24:
        std::memcpy(out, row + x * 3, 3);
        return;
    case 16: {
        uint32_t v = row[x * 2] | (row[x * 2 + 1] << 8);
        // Five bits per channel with blue lowest, each moved to the top of its byte, so a full 31
        // becomes 248.
        out[0] = static_cast<uint8_t>((v & 0x1F) << 3);
        out[1] = static_cast<uint8_t>(((v >> 5) & 0x1F) << 3);
        out[2] = static_cast<uint8_t>(((v >> 10) & 0x1F) << 3);
        return;
    }
    case 8: index = row[x]; break;
    case 4: index = (x & 1) ? (row[x / 2] & 0x0F) : (row[x / 2] >> 4); break;
    // The leftmost pixel is the highest bit: x = 10 reads byte 1, shifted right by 5. In the 4-bit
    // case above, even x takes the high half of the byte.
    case 1: index = (row[x / 8] >> (7 - (x & 7))) & 1; break;
    default: break;
    }
    // Black stands for an index outside the colour table, so a damaged picture never reads past
    // `entries`.
    out[0] = out[1] = out[2] = 0;
    if (index >= 0 && index < entries)
        std::memcpy(out, table + index * 4, 3);
}

bool isAlbumNameChar(unsigned char c) { return c >= 0x20 && c != 0x7F && !IsInvalidFileNameChar(c); }

}  // namespace

int IsValidAlbumName(const char* name) {
    if (!name || !name[0])
        return 0;
    const int length = lstrlenA(name);
    if (length > GetMaxAlbumNameLength())
        return 0;
    bool dotsOnly = true;
    for (const char* p = name; *p; ++p) {
        if (!isAlbumNameChar(static_cast<unsigned char>(*p)))
            return 0;
        dotsOnly = dotsOnly && *p == '.';
    }
    // Names such as "." and ".." pass the character test but would lead out of the album's folder
    // when used as a path part.
    return dotsOnly ? 0 : 1;
}

SIZE AlbumThumbnailSize(int width, int height) {
    const int larger = std::max(width, height), smaller = std::min(width, height);
    if (larger <= kAlbumThumbSide)
        return SIZE{width, height};
    // Adding half the divisor rounds to the nearest pixel: 300 x 200 gives (20000 + 150) / 300 =
    // 67, so 100 x 67. The floor of 1 keeps a very thin picture, such as 2000 x 3, from losing a
    // side.
    const int scaled = std::max(1, (smaller * kAlbumThumbSide + larger / 2) / larger);
    return width >= height ? SIZE{kAlbumThumbSide, scaled} : SIZE{scaled, kAlbumThumbSide};
}

// Works in three steps: check the source DIB against its own header, allocate a zeroed record,
// then fill in the fields and sample the thumbnail. `dib` stays the caller's and is unlocked again
// on each way out after the lock.
HGLOBAL BuildAlbumItem(HGLOBAL dib, const char* path, const char* caption, int flagA, int flagB, int flagC) {
    if (!dib || !path)
        return nullptr;
    // A path that does not fit its field is never cut into another file's path.
    const std::size_t pathLength = std::strlen(path);
    if (pathLength >= kPathField)
        return nullptr;
    auto* source = static_cast<const uint8_t*>(GlobalLock(dib));
    if (!source)
        return nullptr;
    BITMAPINFOHEADER h;
    std::memcpy(&h, source, sizeof h);
    const int sw = h.biWidth, sh = h.biHeight < 0 ? -h.biHeight : h.biHeight, bpp = h.biBitCount;
    const bool known = bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24;
    // The 65535 limit exists because both sides are stored in 16-bit fields. It also keeps the
    // stride arithmetic below within an int.
    if (sw <= 0 || sh <= 0 || sw > 65535 || sh > 65535 || !known || h.biSize < 40) {
        GlobalUnlock(dib);
        return nullptr;
    }
    // A colour table without a count in the header has the depth's full size.
    int entries = bpp <= 8 ? static_cast<int>(h.biClrUsed ? h.biClrUsed : (1u << bpp)) : 0;
    // Caps the usable colours at what the depth can address, while `bits` below still skips the
    // table at the size the header gives.
    entries = std::min(entries, 1 << std::min(bpp, 8));
    const uint8_t* table = source + h.biSize;
    const uint8_t* bits = table + (bpp <= 8 ? (h.biClrUsed ? h.biClrUsed : (1u << bpp)) * 4 : 0);
    // DIB rows are padded to 4 bytes: 5 pixels at 24 bits are 15 bytes, stored in 16.
    const int stride = ((sw * bpp + 31) / 32) * 4;
    const std::size_t need = static_cast<std::size_t>(bits - source) + static_cast<std::size_t>(stride) * sh;
    // The block must hold header, table and all rows, or the sampling loop would read past its
    // end.
    if (GlobalSize(dib) < need) {
        GlobalUnlock(dib);
        return nullptr;
    }

    const SIZE thumb = AlbumThumbnailSize(sw, sh);
    const int tStride = ((thumb.cx * 24 + 31) / 32) * 4;
    const uint32_t pixelBytes = static_cast<uint32_t>(tStride) * static_cast<uint32_t>(thumb.cy);
    // The 40 bytes are the BITMAPINFOHEADER written below.
    const uint32_t dibSize = 40 + pixelBytes;
    // The zero fill matters: the caption's terminator and the header fields not written below
    // depend on it.
    HGLOBAL record = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, dibSize + kAlbumRecordExtraBytes);
    auto* r = record ? static_cast<uint8_t*>(GlobalLock(record)) : nullptr;
    if (!r) {
        GlobalFree(record);
        GlobalUnlock(dib);
        return nullptr;
    }
    uint32_t size = 0, time = 0;
    fileFacts(path, &size, &time);
    put32(r, offsetof(AlbumItemRecord, fileSize), size);
    put32(r, offsetof(AlbumItemRecord, modifiedTime), time);
    std::memcpy(r + offsetof(AlbumItemRecord, path), path, pathLength + 1);
    if (caption && caption[0]) {
        // Cut on a whole character so that it always ends inside its field.
        const char* end = caption;
        // CharNextA steps over a double-byte character as a whole. If its second byte would be
        // byte 16, the cut falls before the character.
        while (*end) {
            const char* next = CharNextA(end);
            if (static_cast<std::size_t>(next - caption) > kCaptionField - 1)
                break;
            end = next;
        }
        std::memcpy(r + offsetof(AlbumItemRecord, caption), caption, static_cast<std::size_t>(end - caption));
    }
    put16(r, offsetof(AlbumItemRecord, flagA), static_cast<uint16_t>(flagA));
    put16(r, offsetof(AlbumItemRecord, flagB), static_cast<uint16_t>(flagB));
    put16(r, offsetof(AlbumItemRecord, flagC), static_cast<uint16_t>(flagC));
    // Bit count, width and height describe the source picture, while the thumbnail itself is
    // stored as 24-bit.
    put16(r, offsetof(AlbumItemRecord, bitCount), static_cast<uint16_t>(bpp));
    put16(r, offsetof(AlbumItemRecord, width), static_cast<uint16_t>(sw));
    put16(r, offsetof(AlbumItemRecord, height), static_cast<uint16_t>(sh));
    put16(r, offsetof(AlbumItemRecord, thumbWidth), static_cast<uint16_t>(thumb.cx));
    put16(r, offsetof(AlbumItemRecord, thumbHeight), static_cast<uint16_t>(thumb.cy));
    put32(r, offsetof(AlbumItemRecord, dibSize), dibSize);
    // The offsets from here are those of BITMAPINFOHEADER. Compression 0 means plain rows, and the
    // resolution is carried over from the source.
    const std::size_t hdr = offsetof(AlbumItemRecord, header);
    put32(r, hdr + 0, 40);
    put32(r, hdr + 4, static_cast<uint32_t>(thumb.cx));
    put32(r, hdr + 8, static_cast<uint32_t>(thumb.cy));
    put16(r, hdr + 12, 1);
    put16(r, hdr + 14, 24);
    put32(r, hdr + 16, 0);
    put32(r, hdr + 20, pixelBytes);
    put32(r, hdr + 24, static_cast<uint32_t>(h.biXPelsPerMeter));
    put32(r, hdr + 28, static_cast<uint32_t>(h.biYPelsPerMeter));
    uint8_t* out = r + sizeof(AlbumItemRecord);
    for (int y = 0; y < thumb.cy; ++y) {
        // Nearest-pixel sampling without averaging. With 480 rows cut to 75, row 74 reads source
        // row 473, so the result always stays below `sh`.
        const int sy = y * sh / thumb.cy;
        for (int x = 0; x < thumb.cx; ++x)
            sourcePixel(bits, stride, bpp, table, entries, x * sw / thumb.cx, sy,
                        out + static_cast<std::size_t>(y) * tStride + x * 3);
    }
    GlobalUnlock(record);
    GlobalUnlock(dib);
    return record;
}

}  // namespace browser
