// The command bar's module-switch buttons: for each module of the bar's order
// three looks (0 plain, 1 pointer over, 2 pressed), each a 24-bit picture
// "m<id>_<look>.bmp" and its 8-bit mask "m<id>_<look>m.bmp" (255 opaque),
// with the module's name drawn in.
//   skingen --switch <folder>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Rgb {
    uint8_t r, g, b;
};

constexpr int kWidth = 72, kHeight = 22;

// 5 x 7 capitals for the modules' names.
const char* letter(char c) {
    switch (c) {
    case 'A': return "01110100011000111111100011000110001";
    case 'B': return "11110100011000111110100011000111110";
    case 'C': return "01110100011000010000100001000101110";
    case 'E': return "11111100001000011110100001000011111";
    case 'H': return "10001100011000111111100011000110001";
    case 'I': return "01110001000010000100001000010001110";
    case 'J': return "00111000100001000010000101001001100";
    case 'N': return "10001110011010110011100011000110001";
    case 'O': return "01110100011000110001100011000101110";
    case 'P': return "11110100011000111110100001000010000";
    case 'R': return "11110100011000111110101001001010001";
    case 'S': return "01111100001000001110000010000111110";
    case 'T': return "11111001000010000100001000010000100";
    case 'W': return "10001100011000110101101011101110001";
    default: return "00000000000000000000000000000000000";
    }
}

// The id goes into the file names; the name can show only the capitals that letter() has a case
// for.
struct Module {
    long id;
    const char* name;
    Rgb accent;
};
const Module kModules[] = {
    {1, "BROWSE", {0x4F, 0xA3, 0xE0}},   {2, "ENHANCE", {0x3C, 0xA0, 0x8C}}, {10, "CREATE", {0xE0, 0x8A, 0x3C}},
    {9, "PROJECTS", {0xA0, 0x6C, 0xD0}}, {6, "PRINT", {0x8A, 0x93, 0x9F}},   {11, "SHARE", {0xD0, 0x5A, 0x78}},
};

void put(std::vector<uint8_t>& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

// Writes one plane of a button: colour as 24-bit pixels, or mask as 8-bit grey levels when
// maskPlane is set. Both vectors must hold kWidth * kHeight entries, top row first.
bool write(const fs::path& path, const std::vector<Rgb>& colour, const std::vector<uint8_t>& mask, bool maskPlane) {
    int bits = maskPlane ? 8 : 24;
    // BMP rows are padded to a multiple of four bytes: 72 pixels take 216 bytes at 24 bits and 72
    // at 8 bits.
    int stride = ((kWidth * bits + 31) / 32) * 4;
    int colours = maskPlane ? 256 : 0;
    // The pixels follow 54 bytes of headers and, for the mask, 1024 bytes of palette, so they
    // start at 54 or 1078.
    uint32_t offset = 54 + uint32_t(colours) * 4;
    std::vector<uint8_t> out{'B', 'M'};
    put(out, offset + uint32_t(stride) * kHeight, 4);
    put(out, 0, 4);
    put(out, offset, 4);
    for (uint32_t v : {40u, uint32_t(kWidth), uint32_t(kHeight)})
        put(out, v, 4);
    put(out, 1, 2);
    put(out, uint32_t(bits), 2);
    for (uint32_t v : {0u, uint32_t(stride) * kHeight, 2835u, 2835u, uint32_t(colours), 0u})
        put(out, v, 4);
    // Multiplying by 0x010101 repeats the level in blue, green and red, so a mask byte is both
    // palette index and grey level.
    for (int i = 0; i < colours; ++i)
        put(out, uint32_t(i) * 0x010101u, 4);
    // A positive height in the header means bottom-up storage, so the last row goes out first.
    for (int y = kHeight - 1; y >= 0; --y) {
        std::vector<uint8_t> row(size_t(stride), 0);
        for (int x = 0; x < kWidth; ++x) {
            size_t at = size_t(y) * kWidth + x;
            if (maskPlane) {
                row[size_t(x)] = mask[at];
            } else {
                row[size_t(x) * 3] = colour[at].b;
                row[size_t(x) * 3 + 1] = colour[at].g;
                row[size_t(x) * 3 + 2] = colour[at].r;
            }
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    FILE* file = std::fopen(path.string().c_str(), "wb");
    if (!file)
        return false;
    bool ok = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    // Closing comes first so that the file is closed even after a short write, and a failed final
    // flush also counts as failure.
    return std::fclose(file) == 0 && ok;
}

// Moves from a (t = 0) to b (t = 1), rounding to nearest; t must stay within 0 to 1 for the result
// to fit a byte. Going from 45 to 255 at 0.18 gives 83.
Rgb mix(Rgb a, Rgb b, double t) {
    auto lerp = [t](uint8_t u, uint8_t v) { return uint8_t(u + (v - u) * t + 0.5); };
    return Rgb{lerp(a.r, b.r), lerp(a.g, b.g), lerp(a.b, b.b)};
}

bool drawButton(const fs::path& folder, const Module& m, int look) {
    const Rgb white{0xFF, 0xFF, 0xFF}, black{0, 0, 0}, bar{0x2D, 0x4A, 0x6A};
    std::vector<Rgb> colour(size_t(kWidth) * kHeight, bar);
    std::vector<uint8_t> mask(size_t(kWidth) * kHeight, 0);
    // Colour and mask change together here, so pixels never set keep the bar colour and stay
    // transparent.
    auto set = [&](int x, int y, Rgb c) {
        if (x < 0 || y < 0 || x >= kWidth || y >= kHeight)
            return;
        colour[size_t(y) * kWidth + x] = c;
        mask[size_t(y) * kWidth + x] = 255;
    };
    // The plate: none when plain, light under the pointer, dark when pressed.
    if (look > 0) {
        Rgb fill = look == 2 ? mix(bar, black, 0.35) : mix(bar, white, 0.18);
        for (int y = 1; y < kHeight - 1; ++y)
            for (int x = 1; x < kWidth - 1; ++x) {
                // Leaves out a 2 x 2 block at each corner of the plate, which rounds it.
                bool corner = (x < 3 || x > kWidth - 4) && (y < 3 || y > kHeight - 4);
                if (!corner)
                    set(x, y,
                        x == 1 || y == 1 || x == kWidth - 2 || y == kHeight - 2 ? mix(fill, m.accent, 0.6) : fill);
            }
    }
    // The module's mark, a dot in its colour, then its name.
    std::string name = m.name;
    // Centres the dot and name together: 6 pixels a letter plus 8 for the dot. BROWSE gives (72 -
    // 36 - 8) / 2 + 8 = 22, with the dot at 13 to 19.
    int left = (kWidth - int(name.size()) * 6 - 8) / 2 + 8;
    for (int y = 8; y < 15; ++y)
        for (int x = left - 9; x < left - 2; ++x) {
            bool corner = (x == left - 9 || x == left - 3) && (y == 8 || y == 14);
            if (!corner)
                set(x, y, look == 2 ? mix(m.accent, white, 0.2) : m.accent);
        }
    for (size_t i = 0; i < name.size(); ++i) {
        const char* dots = letter(name[i]);
        for (int gy = 0; gy < 7; ++gy)
            for (int gx = 0; gx < 5; ++gx)
                if (dots[gy * 5 + gx] == '1')
                    set(left + int(i) * 6 + gx, 8 + gy, white);
    }
    std::string stem = "m" + std::to_string(m.id) + "_" + std::to_string(look);
    bool ok = write(folder / (stem + ".bmp"), colour, mask, false);
    // The mask is written even when the picture failed; the result is true only if both succeeded.
    return write(folder / (stem + "m.bmp"), colour, mask, true) && ok;
}

}  // namespace

int drawSwitchButtons(const fs::path& folder) {
    std::error_code ec;
    // With ec passed, a failure here does not throw; a missing folder shows up when write cannot
    // open its files.
    fs::create_directories(folder, ec);
    bool ok = true;
    for (const Module& m : kModules)
        for (int look = 0; look < 3; ++look)
            ok = drawButton(folder, m, look) && ok;
    if (!ok) {
        std::fprintf(stderr, "skingen: could not write the switch buttons into %s\n", folder.string().c_str());
        return 1;
    }
    return 0;
}
