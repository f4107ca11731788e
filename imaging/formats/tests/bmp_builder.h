// Builds small BMP files byte by byte for the dib plug-in's tests.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace bmptest {

using Bytes = std::vector<uint8_t>;

// Stores the low 16 bits, low byte first, and drops the rest, so put32 can pass its halves and a
// cast negative side keeps its two's complement form.
inline void put16(Bytes& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
// Low half first: 0x11223344 becomes the bytes 44 33 22 11.
inline void put32(Bytes& b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// build neither pads rows nor checks that the fields agree, so a test can describe damaged or
// run-length files as well as good ones. With the default 2 x 2 pixels of 8 bits, a stored row
// takes 4 bytes.
struct Bmp {
    int32_t width = 2, height = 2;
    uint16_t bits = 8;
    uint32_t compression = 0;
    uint32_t colorsUsed = 0;
    bool core = false;
    std::vector<uint32_t> masks;    // written behind the header when given
    std::vector<uint32_t> palette;  // 0x00RRGGBB entries
    Bytes pixels;                   // the pixel array as stored

    Bytes build() const {
        Bytes info;
        // The core header has 16-bit sides and no room for compression or a colour count, so those
        // two fields are ignored here.
        if (core) {
            put32(info, 12);
            put16(info, uint32_t(width));
            put16(info, uint32_t(height));
            put16(info, 1);
            put16(info, bits);
        } else {
            put32(info, 40);
            put32(info, uint32_t(width));
            put32(info, uint32_t(height));
            put16(info, 1);
            put16(info, bits);
            put32(info, compression);
            put32(info, 0);
            put32(info, 2835);
            put32(info, 2835);
            put32(info, colorsUsed);
            put32(info, 0);
        }
        for (uint32_t m : masks)
            put32(info, m);
        for (uint32_t c : palette) {
            info.push_back(uint8_t(c));
            info.push_back(uint8_t(c >> 8));
            info.push_back(uint8_t(c >> 16));
            if (!core)
                info.push_back(0);
        }
        Bytes file{'B', 'M'};
        // Masks and palette are already in info and count towards the offset: 14 + 40 + 256 * 4 =
        // 1078 for a full 8-bit table.
        const uint32_t offset = 14 + uint32_t(info.size());
        put32(file, offset + uint32_t(pixels.size()));
        put32(file, 0);
        put32(file, offset);
        file.insert(file.end(), info.begin(), info.end());
        file.insert(file.end(), pixels.begin(), pixels.end());
        return file;
    }
};

// A palette of n distinct colours (entry i has red i * 16, green 255 - i).
inline std::vector<uint32_t> colourPalette(int n) {
    std::vector<uint32_t> p;
    for (int i = 0; i < n; ++i)
        p.push_back(uint32_t((i * 16) & 0xFF) << 16 | uint32_t(255 - i) << 8 | uint32_t(i));
    return p;
}
inline std::vector<uint32_t> greyPalette(int n) {
    std::vector<uint32_t> p;
    for (int i = 0; i < n; ++i) {
        // The inner test avoids a division by zero for n = 1. Two entries give 0 and 255; 256
        // entries give i itself.
        const uint32_t g = uint32_t(i * 255 / (n > 1 ? n - 1 : 1));
        p.push_back(g << 16 | g << 8 | g);
    }
    return p;
}

}  // namespace bmptest
