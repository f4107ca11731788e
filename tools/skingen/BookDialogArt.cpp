/*
 * Paints three dialog backgrounds in memory and writes each as an uncompressed 24-bit BMP, once
 * into the given folder and once into its "loose" subfolder. The exported function starts a
 * DialogPlate in the face colour, layers the title band, the pane and the border over it with fill
 * calls, then hands it to writeBmp24. Later fills cover earlier ones, so their order decides what
 * stays visible. A failed write does not stop the remaining pictures; it only turns the final
 * result false.
 */
#include "BookDialogArt.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace skingen {

namespace {

struct Rgb {
    uint8_t r, g, b;
};

Rgb blend(Rgb a, Rgb b, double t) {
    auto lerp = [t](uint8_t u, uint8_t v) { return uint8_t(u + (v - u) * t + 0.5); };
    return Rgb{lerp(a.r, b.r), lerp(a.g, b.g), lerp(a.b, b.b)};
}

// A dialog plate: the face with a one-pixel edge, a title band in the accent
// at the top and a lighter pane under the grid.
struct DialogPlate {
    int width, height;
    std::vector<Rgb> pixels;  // top-down

    DialogPlate(int w, int h, Rgb face) : width(w), height(h), pixels(size_t(w) * h, face) {}
    // Fills a half-open rectangle: x1 and y1 are excluded and cut off at the plate's size. x0 and
    // y0 are used as given, so they must not be negative.
    void fill(int x0, int y0, int x1, int y1, Rgb c) {
        for (int y = y0; y < y1 && y < height; ++y)
            for (int x = x0; x < x1 && x < width; ++x)
                pixels[size_t(y) * width + x] = c;
    }
};

bool writeBmp24(const std::filesystem::path& path, const DialogPlate& p) {
    // BMP rows are padded to a multiple of four bytes: a width of 394 needs 1182 bytes and gets
    // 1184.
    const int stride = (p.width * 3 + 3) & ~3;
    const uint32_t data = uint32_t(stride) * p.height;
    std::vector<uint8_t> out;
    auto put = [&out](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.push_back(uint8_t(v >> (8 * i)));
    };
    out.push_back('B');
    out.push_back('M');
    put(54 + data, 4);
    put(0, 4);
    put(54, 4);
    put(40, 4);
    put(uint32_t(p.width), 4);
    put(uint32_t(p.height), 4);
    put(1, 2);
    put(24, 2);
    put(0, 4);
    put(data, 4);
    put(2835, 4);
    put(2835, 4);
    put(0, 4);
    put(0, 4);
    for (int y = p.height - 1; y >= 0; --y) {
        std::vector<uint8_t> row(size_t(stride), 0);
        for (int x = 0; x < p.width; ++x) {
            const Rgb c = p.pixels[size_t(y) * p.width + x];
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

}  // namespace

bool writeBookDialogPictures(const std::filesystem::path& folder) {
    const Rgb face{0xE4, 0xE8, 0xEE}, edge{0x24, 0x3B, 0x55}, pane{0xF7, 0xF8, 0xFA}, accent{0x5A, 0x7E, 0xC8};
    struct Dialog {
        const char* name;
        int width, height;
        int paneTop, paneBottom;  // the grid's pane
    };
    const Dialog dialogs[] = {
        {"folivra_selecttemplate.bmp", 436, 406, 38, 330},
        {"folivra_selectthemes.bmp", 436, 421, 74, 374},
        {"folivra_selectclipart.bmp", 394, 380, 68, 338},
    };
    std::error_code ec;
    std::filesystem::create_directories(folder / "loose", ec);
    bool ok = true;
    for (const Dialog& d : dialogs) {
        DialogPlate p(d.width, d.height, face);
        for (int y = 1; y < 33; ++y)
            p.fill(1, y, d.width - 1, y + 1, blend(accent, edge, 0.25 + 0.4 * y / 32.0));
        p.fill(6, d.paneTop, d.width - 6, d.paneBottom, pane);
        p.fill(0, 0, d.width, 1, edge);
        p.fill(0, d.height - 1, d.width, d.height, edge);
        p.fill(0, 0, 1, d.height, edge);
        p.fill(d.width - 1, 0, d.width, d.height, edge);
        // The write stands before "&& ok" so that it still runs after an earlier failure.
        ok = writeBmp24(folder / d.name, p) && ok;
        ok = writeBmp24(folder / "loose" / d.name, p) && ok;
    }
    return ok;
}

}  // namespace skingen
