// The ".ico" reader: directory, BMP entries (XOR image over AND mask) and PNG
// entries (through libpng's simplified reader). See ico_p.h for the contract.
#include "ico_p.h"

#include <png.h>

#include <algorithm>
#include <cstring>
#include <tuple>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lh::win32 {

namespace {

constexpr std::size_t kDirSize = 6;
constexpr std::size_t kEntrySize = 16;
constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

uint16_t u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// Each byte is widened to 32 bits before its shift, because p[3] << 24 as a plain int would
// overflow from 0x80 up. Building the value byte by byte also means p needs no alignment and the
// host's byte order does not matter.
uint32_t u32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
int32_t s32(const uint8_t* p) { return static_cast<int32_t>(u32(p)); }

struct Entry {
    int side;  // the directory's width (0 means 256)
    int bits;
    uint32_t offset;
    uint32_t bytes;
};

// Works in libpng's two stages: the begin call reads the header alone, so the sides are checked
// before the pixel buffer is sized from them. Leaving between the two stages has to go through
// png_image_free, or libpng's read state leaks.
std::optional<IcoImage> decodePng(const uint8_t* data, std::size_t size) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&img, data, size))
        return std::nullopt;
    if (img.width == 0 || img.height == 0 || img.width > kMaxIconSide || img.height > kMaxIconSide) {
        png_image_free(&img);
        return std::nullopt;
    }
    img.format = PNG_FORMAT_BGRA;  // little-endian 0xAARRGGBB words
    IcoImage out;
    out.width = static_cast<int>(img.width);
    out.height = static_cast<int>(img.height);
    out.argb.resize(static_cast<std::size_t>(out.width) * out.height);
    // A row stride of 0 asks libpng for tightly packed rows, top row first, which is the layout
    // argb has.
    if (!png_image_finish_read(&img, nullptr, out.argb.data(), 0, nullptr)) {
        png_image_free(&img);
        return std::nullopt;
    }
    return out;
}

// The data starts at the info header, with no file header before it. Palette, colour image and
// mask follow in that order, and their positions are computed from the header's fields.
std::optional<IcoImage> decodeBmp(const uint8_t* data, std::size_t size) {
    if (size < 40)
        return std::nullopt;
    uint32_t header = u32(data);
    int32_t w = s32(data + 4), h2 = s32(data + 8);
    uint16_t planes = u16(data + 12), bpp = u16(data + 14);
    uint32_t compression = u32(data + 16), used = u32(data + 32);
    // The header's own length is used as the palette's offset, so it has to lie within the data.
    if (header < 40 || header > size || planes != 1 || compression != 0)
        return std::nullopt;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32)
        return std::nullopt;
    // The height covers the colour image and the mask below it.
    if (w <= 0 || w > kMaxIconSide || h2 <= 1 || h2 % 2 || h2 / 2 > kMaxIconSide)
        return std::nullopt;
    int h = h2 / 2;
    // A used count of 0 stands for the full palette, so a 4-bit image then has 16 colours. Images
    // of 24 and 32 bits have no palette to step over.
    uint64_t colours = bpp <= 8 ? (used ? used : (1u << bpp)) : 0;
    if (bpp <= 8 && colours > (1u << bpp))
        return std::nullopt;
    // Rows are padded to whole 32-bit words. Ten pixels at 4 bits are 40 bits, (40 + 31) / 32 = 2
    // words, so 8 bytes.
    uint64_t xorStride = ((static_cast<uint64_t>(w) * bpp + 31) / 32) * 4;
    uint64_t andStride = ((static_cast<uint64_t>(w) + 31) / 32) * 4;
    // For a 32x32 image of 4 bits with a 40-byte header and 16 colours, xorAt is 40 + 64 = 104 and
    // andAt is 104 + 16 * 32 = 616. The mask takes 4 * 32 more bytes, so 744 are needed.
    uint64_t paletteAt = header, xorAt = paletteAt + colours * 4, andAt = xorAt + xorStride * h;
    bool hasMask = andAt + andStride * h <= size;
    // A missing mask is tolerated at 32 bits alone, where the pixels can carry their own alpha.
    if (andAt > size || (!hasMask && bpp != 32))
        return std::nullopt;
    IcoImage out;
    out.width = w;
    out.height = h;
    out.argb.assign(static_cast<std::size_t>(w) * h, 0);
    bool anyAlpha = false;
    for (int y = 0; y < h; ++y) {
        // Rows are stored bottom up, so output row 0 comes from stored row h - 1.
        const uint8_t* row = data + xorAt + xorStride * static_cast<uint64_t>(h - 1 - y);
        for (int x = 0; x < w; ++x) {
            uint32_t px;
            if (bpp == 32) {
                px = u32(row + x * 4);
                anyAlpha = anyAlpha || (px >> 24);
            } else if (bpp == 24) {
                const uint8_t* p = row + x * 3;
                px = 0xFF000000u | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
            } else {
                int per = 8 / bpp;
                uint8_t byte = row[x / per];
                // The leftmost pixel sits in the highest bits. At 4 bits per is 2, so x = 0 shifts
                // by 4 and x = 1 by 0.
                int shift = (per - 1 - x % per) * bpp;
                uint32_t index = (byte >> shift) & ((1u << bpp) - 1);
                // An index past the declared palette would take image bytes for a colour, so the
                // whole entry is refused.
                if (index >= colours)
                    return std::nullopt;
                const uint8_t* c = data + paletteAt + index * 4;
                px = 0xFF000000u | (uint32_t(c[2]) << 16) | (uint32_t(c[1]) << 8) | c[0];
            }
            out.argb[static_cast<std::size_t>(y) * w + x] = px;
        }
    }
    // 32-bit entries carry alpha; the others (and 32-bit ones without any) use the mask.
    if (bpp == 32 && anyAlpha)
        return out;
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = data + andAt + andStride * static_cast<uint64_t>(h - 1 - y);
        for (int x = 0; x < w; ++x) {
            uint32_t& px = out.argb[static_cast<std::size_t>(y) * w + x];
            bool transparent = hasMask && ((row[x / 8] >> (7 - x % 8)) & 1);
            px = transparent ? 0 : (px | 0xFF000000u);
        }
    }
    return out;
}

}  // namespace

// The directory only filters and orders the entries. The size of the result comes from the decoded
// image itself, so it can differ from both the directory's side and wantSide.
std::optional<IcoImage> decodeIco(const uint8_t* data, std::size_t size, int wantSide) {
    if (!data || size < kDirSize || u16(data) != 0 || u16(data + 2) != 1)
        return std::nullopt;
    std::size_t count = u16(data + 4);
    if (count == 0 || kDirSize + count * kEntrySize > size)
        return std::nullopt;
    std::vector<Entry> entries;
    for (std::size_t i = 0; i < count; ++i) {
        const uint8_t* e = data + kDirSize + i * kEntrySize;
        Entry en{e[0] ? e[0] : 256, u16(e + 6), u32(e + 12), u32(e + 8)};
        // The offset is compared with size first, so size - en.offset cannot wrap, whereas a
        // 32-bit offset + bytes could.
        if (en.bytes == 0 || en.offset < kDirSize + count * kEntrySize || en.offset > size || en.bytes > size - en.offset)
            continue;  // an entry outside the file is skipped, not read
        entries.push_back(en);
    }
    // Preference: the exact side, then the smallest larger one, then the largest; more bits first.
    auto rank = [&](const Entry& e) {
        // With 32 wanted, sides 16, 24, 48 and 32 rank as 32 (0, 0), 48 (1, 16), 24 (2, 8), 16 (2,
        // 16). Negating the bits puts deeper entries first among equals.
        int tier = e.side == wantSide ? 0 : e.side > wantSide ? 1 : 2;
        int dist = tier == 2 ? wantSide - e.side : e.side - wantSide;
        return std::make_tuple(tier, dist, -e.bits);
    };
    // The stable sort keeps directory order between entries of equal rank. An entry that fails to
    // decode is passed over for the next best one.
    std::stable_sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) { return rank(a) < rank(b); });
    for (const Entry& e : entries) {
        const uint8_t* p = data + e.offset;
        std::optional<IcoImage> img = e.bytes >= sizeof kPngSignature && std::memcmp(p, kPngSignature, sizeof kPngSignature) == 0
                                          ? decodePng(p, e.bytes)
                                          : decodeBmp(p, e.bytes);
        if (img)
            return img;
    }
    return std::nullopt;
}

std::optional<IcoImage> readIcoFile(const std::string& hostPath, int wantSide) {
    // Non-blocking, so a FIFO in the icon's place cannot hang the open; fstat decides.
    int fd = ::open(hostPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    // The checks run on the open descriptor, not on the path, so they describe the very file that
    // is read below.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 ||
        static_cast<uint64_t>(st.st_size) > kMaxIcoFileBytes) {
        ::close(fd);
        return std::nullopt;
    }
    std::vector<uint8_t> bytes(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    // One read may return fewer bytes than asked, hence the loop. An error or an early end leaves
    // got short, and the file is then refused, not decoded in part.
    while (got < bytes.size()) {
        ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (got != bytes.size())
        return std::nullopt;
    return decodeIco(bytes.data(), bytes.size(), wantSide);
}

}  // namespace lh::win32
