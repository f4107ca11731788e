// The ".fls" album file format.
#include "AlbumFile.h"

#include "folioset/Folioset.h"

#include <cstring>
#include <zlib.h>

namespace folioset {

namespace {

// Holds no terminating zero, so sizeof gives exactly the 8 bytes stored in the file.
constexpr char kMagic[8] = {'L', 'H', 'F', 'O', 'L', 'I', 'O', '1'};
constexpr uint32_t kVersion = 1;
constexpr std::size_t kHeaderBytes = 24;

void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
// Only the top byte needs the cast: a value of 0x80 or more shifted by 24 would overflow a signed
// int.
uint32_t get32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

}  // namespace

// Feeds zlib pieces of at most 1 GiB, because its length parameter is a uInt and size_t may be
// wider. Size 0 gives 0.
uint32_t albumChecksum(const uint8_t* data, std::size_t size) {
    uLong crc = crc32(0L, Z_NULL, 0);
    while (size) {
        uInt chunk = static_cast<uInt>(std::min<std::size_t>(size, 1u << 30));
        crc = crc32(crc, data, chunk);
        data += chunk;
        size -= chunk;
    }
    return static_cast<uint32_t>(crc);
}

std::vector<uint8_t> encodeAlbum(const AlbumData& album) {
    std::vector<uint8_t> out(kMagic, kMagic + sizeof kMagic);
    // A longer title is cut rather than refused, so its length stays below the limit decodeAlbum
    // checks.
    std::string title = album.title.substr(0, kAlbumTitleBytes - 1);
    put32(out, kVersion);
    put16(out, album.flags);
    put16(out, static_cast<uint16_t>(title.size()));
    put32(out, static_cast<uint32_t>(album.records.size()));
    put32(out, 0);
    out.insert(out.end(), title.begin(), title.end());
    for (auto& r : album.records) {
        put32(out, static_cast<uint32_t>(r.size()));
        out.insert(out.end(), r.begin(), r.end());
    }
    // Has to come last: the checksum covers everything appended so far, header included.
    put32(out, albumChecksum(out.data(), out.size()));
    return out;
}

std::optional<AlbumData> decodeAlbum(const uint8_t* data, std::size_t size) {
    // The size test comes first, so the magic, the header fields and the checksum can then be read
    // without further bounds checks.
    if (!data || size < kHeaderBytes + 4 || std::memcmp(data, kMagic, sizeof kMagic) != 0 ||
        get32(data + 8) != kVersion)
        return std::nullopt;
    std::size_t body = size - 4;
    if (albumChecksum(data, body) != get32(data + body))
        return std::nullopt;
    AlbumData album;
    album.flags = get16(data + 12);
    std::size_t titleLength = get16(data + 14);
    uint32_t count = get32(data + 16);
    if (titleLength >= kAlbumTitleBytes || count > kMaxAlbumRecords || get32(data + 20) != 0)
        return std::nullopt;
    std::size_t at = kHeaderBytes;
    // Cannot wrap: size is at least 28 here, so body is at least 24.
    if (titleLength > body - at)
        return std::nullopt;
    album.title.assign(reinterpret_cast<const char*>(data + at), titleLength);
    if (album.title.find('\0') != std::string::npos)
        return std::nullopt;
    at += titleLength;
    // Each record takes at least its size field: a count the file cannot hold is refused before allocating.
    if (count > (body - at) / 4)
        return std::nullopt;
    album.records.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        // at never passes body, so the differences stay non-negative. Comparing recordSize with
        // the bytes left also avoids a sum that could overflow.
        if (body - at < 4)
            return std::nullopt;
        uint32_t recordSize = get32(data + at);
        at += 4;
        if (recordSize > kMaxAlbumRecordBytes || recordSize > body - at)
            return std::nullopt;
        album.records.emplace_back(data + at, data + at + recordSize);
        at += recordSize;
    }
    // Bytes between the last record and the checksum make the file invalid even when the checksum
    // matches.
    if (at != body)
        return std::nullopt;
    return album;
}

}  // namespace folioset
