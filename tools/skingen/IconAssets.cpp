// skingen --icons <folder>: the browser's icon files (".ico", one 16 x 16
// entry of 32-bit pixels with straight alpha and its AND mask) for the
// folder tree: the desktop root, the source nodes' items, the nodes of the
// album and removable-drive sources and those of the test sources.
#include "IconAssets.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kSide = 16;

struct Argb {
    uint8_t b, g, r, a;
};

using Icon = std::vector<Argb>;  // top-down, kSide * kSide

void put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

// One BMP entry: header with the doubled height, bottom-up pixels, then the
// AND mask (1 = transparent), rows padded to 32 bits.
std::vector<uint8_t> encodeIco(const Icon& icon) {
    std::vector<uint8_t> image;
    put32(image, 40);
    put32(image, kSide);
    put32(image, kSide * 2);
    put16(image, 1);
    put16(image, 32);
    put32(image, 0);
    put32(image, 0);
    put32(image, 0);
    put32(image, 0);
    put32(image, 0);
    put32(image, 0);
    for (int y = kSide - 1; y >= 0; --y)
        for (int x = 0; x < kSide; ++x) {
            const Argb& p = icon[size_t(y) * kSide + x];
            image.insert(image.end(), {p.b, p.g, p.r, p.a});
        }
    for (int y = kSide - 1; y >= 0; --y) {
        uint32_t bits = 0;
        for (int x = 0; x < kSide; ++x)
            if (icon[size_t(y) * kSide + x].a == 0)
                bits |= 0x80000000u >> x;
        image.insert(image.end(), {uint8_t(bits >> 24), uint8_t(bits >> 16), uint8_t(bits >> 8), uint8_t(bits)});
    }
    std::vector<uint8_t> file;
    put16(file, 0);
    put16(file, 1);
    put16(file, 1);
    file.insert(file.end(), {uint8_t(kSide), uint8_t(kSide), 0, 0});
    put16(file, 1);
    put16(file, 32);
    put32(file, uint32_t(image.size()));
    put32(file, 6 + 16);
    file.insert(file.end(), image.begin(), image.end());
    return file;
}

void fill(Icon& icon, int x0, int y0, int x1, int y1, Argb c) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (x >= 0 && y >= 0 && x < kSide && y < kSide)
                icon[size_t(y) * kSide + x] = c;
}

Argb rgb(uint8_t r, uint8_t g, uint8_t b) { return Argb{b, g, r, 255}; }

// A screen on a stand.
Icon desktop() {
    Icon icon(kSide * kSide, Argb{0, 0, 0, 0});
    fill(icon, 1, 2, 15, 12, rgb(0x3A, 0x4A, 0x5E));
    fill(icon, 2, 3, 14, 11, rgb(0x4F, 0x9C, 0xE0));
    fill(icon, 7, 12, 9, 14, rgb(0x3A, 0x4A, 0x5E));
    fill(icon, 4, 14, 12, 15, rgb(0x3A, 0x4A, 0x5E));
    return icon;
}

// A photo: a framed landscape; open adds a highlight frame.
Icon photo(bool open) {
    Icon icon(kSide * kSide, Argb{0, 0, 0, 0});
    Argb frame = open ? rgb(0xE0, 0x8A, 0x1F) : rgb(0x6B, 0x74, 0x80);
    fill(icon, 1, 3, 15, 14, frame);
    fill(icon, 2, 4, 14, 13, rgb(0xBF, 0xE3, 0xFF));
    fill(icon, 2, 9, 14, 13, rgb(0x5C, 0xA8, 0x4B));
    fill(icon, 10, 5, 13, 8, rgb(0xFF, 0xD2, 0x3F));
    return icon;
}

// A book of photos.
Icon album(bool open) {
    Icon icon(kSide * kSide, Argb{0, 0, 0, 0});
    fill(icon, 2, 1, 14, 15, open ? rgb(0xC0, 0x4A, 0x3A) : rgb(0x8E, 0x2F, 0x26));
    fill(icon, 3, 1, 4, 15, rgb(0x5A, 0x1C, 0x16));
    fill(icon, 6, 4, 12, 9, rgb(0xF4, 0xEE, 0xE0));
    return icon;
}

// A memory card with its cut corner.
Icon card(bool open) {
    Icon icon(kSide * kSide, Argb{0, 0, 0, 0});
    fill(icon, 3, 1, 13, 15, open ? rgb(0x2F, 0x7F, 0xC8) : rgb(0x25, 0x5E, 0x94));
    fill(icon, 3, 1, 6, 4, Argb{0, 0, 0, 0});
    for (int x = 6; x < 12; x += 2)
        fill(icon, x, 2, x + 1, 5, rgb(0xE8, 0xC5, 0x4A));
    return icon;
}

bool write(const std::filesystem::path& file, const Icon& icon) {
    std::vector<uint8_t> bytes = encodeIco(icon);
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

}  // namespace

int drawIcons(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        std::fprintf(stderr, "skingen: cannot create %s\n", folder.string().c_str());
        return 1;
    }
    const std::pair<const char*, Icon> icons[] = {
        {"Desktop.ico", desktop()},
        {"Source.ico", photo(false)},
        {"SourceOpen.ico", photo(true)},
        {"TestAlbum.ico", album(false)},
        {"TestAlbumOpen.ico", album(true)},
        {"TestCard.ico", card(false)},
        {"TestCardOpen.ico", card(true)},
        {"my album.ico", album(false)},
        {"my album2.ico", album(true)},
        {"removable drive.ico", card(false)},
    };
    bool ok = true;
    for (const auto& [name, icon] : icons)
        ok &= write(folder / name, icon);
    if (!ok)
        std::fprintf(stderr, "skingen: cannot write the icons into %s\n", folder.string().c_str());
    return ok ? 0 : 1;
}
