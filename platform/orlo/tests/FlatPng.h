// Writes a one-colour RGB PNG of any size by streaming its rows through zlib,
// so a picture far above the library's pixel limit is made in a moment and
// takes little room on disk.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace orlo::test {

inline void appendChunk(std::string& out, const char* type, const std::string& body) {
    auto be32 = [&](uint32_t v) {
        for (int s = 24; s >= 0; s -= 8) out.push_back(char(v >> s));
    };
    be32(uint32_t(body.size()));
    std::string typed = std::string(type, 4) + body;
    out += typed;
    be32(uint32_t(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), uInt(typed.size()))));
}

// `rgb` is 0xRRGGBB. `interlaced` only sets the header's flag, for refusal tests.
inline bool writeFlatPng(const std::filesystem::path& path, uint32_t width, uint32_t height, uint32_t rgb,
                         bool interlaced = false) {
    std::string ihdr;
    for (uint32_t v : {width, height})
        for (int s = 24; s >= 0; s -= 8) ihdr.push_back(char(v >> s));
    ihdr += std::string("\x08\x02\x00\x00", 4);
    ihdr.push_back(interlaced ? 1 : 0);
    std::vector<uint8_t> row(1 + size_t(width) * 3);
    for (uint32_t x = 0; x < width; ++x) {
        row[1 + 3 * x] = uint8_t(rgb >> 16);
        row[2 + 3 * x] = uint8_t(rgb >> 8);
        row[3 + 3 * x] = uint8_t(rgb);
    }
    z_stream z{};
    if (deflateInit(&z, Z_BEST_SPEED) != Z_OK) return false;
    std::string idat;
    std::vector<uint8_t> buffer(1 << 16);
    for (uint32_t y = 0; y <= height; ++y) {
        const bool last = y == height;
        z.next_in = last ? nullptr : row.data();
        z.avail_in = last ? 0 : uInt(row.size());
        int rc = Z_OK;
        do {
            z.next_out = buffer.data();
            z.avail_out = uInt(buffer.size());
            rc = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            idat.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - z.avail_out);
        } while (z.avail_out == 0 || (last && rc != Z_STREAM_END));
    }
    deflateEnd(&z);
    std::string file("\x89PNG\r\n\x1a\n", 8);
    appendChunk(file, "IHDR", ihdr);
    appendChunk(file, "IDAT", idat);
    appendChunk(file, "IEND", "");
    std::ofstream out(path, std::ios::binary);
    out.write(file.data(), std::streamsize(file.size()));
    return bool(out);
}

}  // namespace orlo::test
