// The pictures of the browser's thumbnail cells: the selection band (entry
// "Click" of the skin archive, image 50 of the main image table) drawn over
// a selected thumbnail's lower edge, and the print-matching mark "pim.800"
// (a 16 x 16 BMP file) that the module reads from its "UI\" folder.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

struct Colour {
    uint8_t r, g, b;
};

void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

// A bottom-up BMP of 24 bits (fill gives the colour) or 8 bits with a grey
// palette (fill gives the level); without the 14-byte file header when packed.
bool writeBitmap(const std::filesystem::path& path, int width, int height, int bits, bool packed,
                 const std::function<uint32_t(int x, int y)>& fill) {
    const int stride = ((width * bits + 31) / 32) * 4;
    const int colours = bits == 8 ? 256 : 0;
    const uint32_t offset = 14 + 40 + uint32_t(colours) * 4;
    std::vector<uint8_t> out;
    if (!packed) {
        out.push_back('B');
        out.push_back('M');
        put32(out, offset + uint32_t(stride) * uint32_t(height));
        put32(out, 0);
        put32(out, offset);
    }
    put32(out, 40);
    put32(out, uint32_t(width));
    put32(out, uint32_t(height));
    put16(out, 1);
    put16(out, uint32_t(bits));
    put32(out, 0);
    put32(out, uint32_t(stride) * uint32_t(height));
    put32(out, 2835);
    put32(out, 2835);
    put32(out, uint32_t(colours));
    put32(out, 0);
    for (int i = 0; i < colours; ++i) {
        for (int c = 0; c < 3; ++c)
            out.push_back(uint8_t(i));
        out.push_back(0);
    }
    std::vector<uint8_t> row(static_cast<size_t>(stride));
    for (int y = height - 1; y >= 0; --y) {
        std::fill(row.begin(), row.end(), 0);
        for (int x = 0; x < width; ++x) {
            const uint32_t v = fill(x, y);
            if (bits == 8) {
                row[size_t(x)] = uint8_t(v);
            } else {
                row[size_t(x) * 3] = uint8_t(v);            // blue
                row[size_t(x) * 3 + 1] = uint8_t(v >> 8);   // green
                row[size_t(x) * 3 + 2] = uint8_t(v >> 16);  // red
            }
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    FILE* file = std::fopen(path.string().c_str(), "wb");
    if (!file)
        return false;
    const bool ok = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    return std::fclose(file) == 0 && ok;
}

uint32_t rgb(Colour c) { return uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b; }

// The band: a strip in the accent colour, three quarters opaque, with a white
// tick at its left end.
constexpr int kBandWidth = 64, kBandHeight = 12;
const Colour kBand{0x2F, 0x7F, 0xD0}, kTick{0xFF, 0xFF, 0xFF};

bool onTick(int x, int y) {
    // A tick from (3, 6) down to (5, 8) and up to (10, 3), two pixels thick.
    for (int t = 0; t <= 2; ++t)
        if ((x == 3 + t && (y == 6 + t || y == 5 + t)))
            return true;
    for (int t = 0; t <= 5; ++t)
        if (x == 5 + t && (y == 8 - t || y == 7 - t))
            return true;
    return false;
}

// The mark: a green tile with a white "P".
const Colour kMarkBody{0x2E, 0x8B, 0x57}, kMarkEdge{0x1C, 0x5E, 0x3A}, kMarkLetter{0xFF, 0xFF, 0xFF};
const char* const kLetterP[] = {
    "11110",
    "10001",
    "10001",
    "11110",
    "10000",
    "10000",
    "10000",
};

uint32_t markPixel(int x, int y) {
    if (x == 0 || y == 0 || x == 15 || y == 15)
        return rgb(kMarkEdge);
    const int lx = x - 5, ly = y - 4;
    if (lx >= 0 && lx < 5 && ly >= 0 && ly < 7 && kLetterP[ly][lx] == '1')
        return rgb(kMarkLetter);
    return rgb(kMarkBody);
}

}  // namespace

// Writes the band into the archive folder (replacing the plain plate drawn
// for "Click") and the mark into the picture folder; false when a file fails.
bool drawCellPictures(const std::filesystem::path& folder) {
    const std::filesystem::path archive = folder / "archive";
    bool ok = writeBitmap(archive / "Click.bmp", kBandWidth, kBandHeight, 24, true,
                          [](int x, int y) { return rgb(onTick(x, y) ? kTick : kBand); });
    ok = writeBitmap(archive / "Clickm.bmp", kBandWidth, kBandHeight, 8, true,
                     [](int x, int y) { return onTick(x, y) ? 255u : 190u; }) && ok;
    ok = writeBitmap(folder / "pim.800", 16, 16, 24, false, markPixel) && ok;
    if (!ok)
        std::fprintf(stderr, "skingen: could not write the thumbnail cells' pictures into %s\n",
                     folder.string().c_str());
    return ok;
}

// The album show's page backgrounds "page1.800" (left) and "page2.800"
// (right): 480 x 640 cream paper, shaded towards the spine, with a thin rule
// a few pixels inside the edge.
bool drawAlbumPages(const std::filesystem::path& folder) {
    constexpr int kWidth = 480, kHeight = 640;
    auto page = [](bool left) {
        return [left](int x, int y) {
            const int fromSpine = left ? kWidth - 1 - x : x;
            const int shade = fromSpine < 24 ? (24 - fromSpine) * 2 : 0;
            const bool rule = (x == 8 || x == kWidth - 9 || y == 8 || y == kHeight - 9) && x >= 8 &&
                              x <= kWidth - 9 && y >= 8 && y <= kHeight - 9;
            Colour c = rule ? Colour{0xC8, 0xB8, 0x96}
                            : Colour{uint8_t(0xF6 - shade), uint8_t(0xF0 - shade), uint8_t(0xE0 - shade)};
            return rgb(c);
        };
    };
    bool ok = writeBitmap(folder / "page1.800", kWidth, kHeight, 24, false, page(true));
    ok = writeBitmap(folder / "page2.800", kWidth, kHeight, 24, false, page(false)) && ok;
    if (!ok)
        std::fprintf(stderr, "skingen: could not write the album pages into %s\n", folder.string().c_str());
    return ok;
}
