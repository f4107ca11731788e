// Draws the pictures of "BookRes.dll" at build time: the colour grid (bitmap
// 5909, from the colour-grid table), the shadow preview's sample glyph (5908),
// the module icon (50) and the pointer shapes, each an uncompressed 24-bit
// BMP whose magenta pixels the resource file makes transparent.
//   bookres_art <folder>
#include "project_engine/ColorGridTable.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct Rgb {
    uint8_t r, g, b;
};

constexpr Rgb kClear{0xFF, 0x00, 0xFF};
constexpr Rgb kBlack{0, 0, 0}, kWhite{0xFF, 0xFF, 0xFF};

struct Picture {
    int width, height;
    std::vector<Rgb> pixels;  // top row first
    Picture(int w, int h, Rgb fill) : width(w), height(h), pixels(size_t(w) * h, fill) {}
    void set(int x, int y, Rgb c) {
        if (x >= 0 && y >= 0 && x < width && y < height)
            pixels[size_t(y) * width + x] = c;
    }
    void fill(int x0, int y0, int x1, int y1, Rgb c) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                set(x, y, c);
    }
};

void put(std::vector<uint8_t>& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

bool writeBmp(const std::filesystem::path& path, const Picture& p) {
    const int stride = (p.width * 3 + 3) / 4 * 4;
    std::vector<uint8_t> out{'B', 'M'};
    put(out, 54 + uint32_t(stride) * p.height, 4);
    put(out, 0, 4);
    put(out, 54, 4);
    put(out, 40, 4);
    put(out, uint32_t(p.width), 4);
    put(out, uint32_t(p.height), 4);
    put(out, 1, 2);
    put(out, 24, 2);
    put(out, 0, 4);
    put(out, uint32_t(stride) * p.height, 4);
    put(out, 2835, 4);
    put(out, 2835, 4);
    put(out, 0, 4);
    put(out, 0, 4);
    for (int y = p.height - 1; y >= 0; --y) {
        std::vector<uint8_t> row(size_t(stride), 0);
        for (int x = 0; x < p.width; ++x) {
            const Rgb& c = p.pixels[size_t(y) * p.width + x];
            row[size_t(x) * 3] = c.b;
            row[size_t(x) * 3 + 1] = c.g;
            row[size_t(x) * 3 + 2] = c.r;
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    FILE* file = std::fopen(path.string().c_str(), "wb");
    if (!file)
        return false;
    const bool ok = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    return std::fclose(file) == 0 && ok;
}

Rgb fromColorRef(uint32_t c) { return Rgb{uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)}; }

// Each cell's swatch lies 2 pixels inside its 12-pixel pitch, so the frame the
// pop-up draws around the current cell (14 x 14 from the cell's corner) shows.
Picture colourGrid() {
    Picture p(kColorGridWidth, kColorGridHeight, Rgb{0xF0, 0xF0, 0xF0});
    for (int row = 0; row < kColorGridRows; ++row)
        for (int column = 0; column < kColorGridColumns; ++column) {
            const int x = kColorGridOrigin + kColorGridPitch * column, y = kColorGridOrigin + kColorGridPitch * row;
            p.fill(x + 1, y + 1, x + 13, y + 13, Rgb{0x80, 0x80, 0x80});
            p.fill(x + 2, y + 2, x + 12, y + 12, fromColorRef(ColorGridTable[row * kColorGridColumns + column]));
        }
    return p;
}

// A bold "A" on white: the letter the shadow preview casts its shadow from.
Picture sampleGlyph() {
    Picture p(18, 18, kWhite);
    for (int y = 2; y < 16; ++y) {
        const int half = (y - 2) / 2;
        for (int t = 0; t < 3; ++t) {
            p.set(8 - half + t - 1, y, kBlack);
            p.set(9 + half - t + 1, y, kBlack);
        }
    }
    p.fill(5, 10, 13, 12, kBlack);
    return p;
}

// An open book: two pages over a dark spine.
Picture bookIcon() {
    Picture p(32, 32, kClear);
    const Rgb cover{0x3C, 0x5A, 0x9A}, page{0xFA, 0xF6, 0xEA}, line{0x9A, 0xA4, 0xB8};
    p.fill(2, 6, 30, 28, cover);
    p.fill(4, 4, 15, 26, page);
    p.fill(17, 4, 28, 26, page);
    p.fill(15, 4, 17, 28, Rgb{0x22, 0x30, 0x50});
    for (int y = 8; y < 24; y += 3) {
        p.fill(6, y, 13, y + 1, line);
        p.fill(19, y, 26, y + 1, line);
    }
    return p;
}

// A hand for moving a page about: open over a page that can be moved,
// closed while it is held.
Picture hand(bool closed) {
    Picture p(16, 16, kClear);
    const int top = closed ? 6 : 1;
    // Four fingers, outlined, from the finger tips down to the palm.
    for (int f = 0; f < 4; ++f) {
        const int x = 3 + f * 3;
        const int tip = top + (f == 0 || f == 3 ? 1 : 0);
        p.fill(x, tip, x + 3, 9, kBlack);
        p.fill(x + 1, tip + 1, x + 2, 9, kWhite);
    }
    // The thumb at the left and the palm below the fingers.
    p.fill(0, 7, 4, 11, kBlack);
    p.fill(1, 8, 3, 10, kWhite);
    p.fill(2, 8, 15, 15, kBlack);
    p.fill(3, 9, 14, 14, kWhite);
    return p;
}

// The arrow pointer with a mark of its own at the lower right; mark 0 none.
Picture pointer(int mark) {
    Picture p(16, 16, kClear);
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x <= y && x < 8; ++x)
            p.set(x, y, x == 0 || x == y || y == 10 ? kBlack : kWhite);
    for (int y = 10; y < 15; ++y) {
        p.set(4 + (y - 10) / 2, y, kBlack);
        p.set(5 + (y - 10) / 2, y, kWhite);
        p.set(6 + (y - 10) / 2, y, kBlack);
    }
    const Rgb ink{0x33, 0x52, 0x75};
    switch (mark) {
    case 3:  // cross arrows: move
        p.fill(10, 12, 16, 13, ink), p.fill(12, 10, 13, 16, ink);
        p.set(11, 11, ink), p.set(14, 13, ink);
        break;
    case 4:  // curve: rotate
        for (int i = 0; i < 6; ++i)
            p.set(10 + i, 15 - (i * i) / 6, ink);
        break;
    case 5:  // T: text
        p.fill(10, 10, 16, 11, ink), p.fill(12, 10, 14, 16, ink);
        break;
    case 6:  // dot: drop here
        p.fill(11, 11, 15, 15, ink);
        break;
    case 7:  // bars: resize
        p.fill(10, 11, 16, 12, ink), p.fill(10, 14, 16, 15, ink);
        break;
    case 8:  // swatch: pick a colour
        p.fill(10, 10, 16, 16, kBlack), p.fill(11, 11, 15, 15, Rgb{0xE0, 0x40, 0x40});
        break;
    default: break;
    }
    return p;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bookres_art <folder>\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    bool ok = writeBmp(folder / "grid5909.bmp", colourGrid()) && writeBmp(folder / "glyph5908.bmp", sampleGlyph()) &&
              writeBmp(folder / "book50.bmp", bookIcon());
    ok = writeBmp(folder / "cursor1.bmp", hand(false)) && writeBmp(folder / "cursor2.bmp", hand(true)) && ok;
    for (int mark = 3; mark <= 7; ++mark)
        ok = writeBmp(folder / ("cursor" + std::to_string(mark) + ".bmp"), pointer(mark)) && ok;
    ok = writeBmp(folder / "cursor5902.bmp", pointer(0)) && ok;
    ok = writeBmp(folder / "cursor5906.bmp", pointer(8)) && ok;
    if (!ok) {
        std::fprintf(stderr, "bookres_art: could not write the pictures into %s\n", folder.string().c_str());
        return 1;
    }
    return 0;
}
