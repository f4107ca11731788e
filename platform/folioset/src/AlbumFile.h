// The ".fls" album file: encoding and a reader that refuses damaged files.
//
// Layout (little-endian): "LHFOLIO1", u32 version 1, u16 album flags, u16 title
// length (at most 125), u32 record count, u32 reserved 0, the title bytes, then
// per record u32 size and its bytes, and last a u32 CRC-32 of everything before
// it. The reader accepts a file only when every field is in range, the records
// end exactly where the checksum starts and the checksum matches.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace folioset {

struct AlbumData {
    std::string title;
    uint16_t flags = 0;
    std::vector<std::vector<uint8_t>> records;
};

std::vector<uint8_t> encodeAlbum(const AlbumData& album);
std::optional<AlbumData> decodeAlbum(const uint8_t* data, std::size_t size);
// The CRC-32 that seals a file.
uint32_t albumChecksum(const uint8_t* data, std::size_t size);

}  // namespace folioset
