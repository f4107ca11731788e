// Draws "videothumb.bmp": a film-strip band (black with light sprocket
// holes), 24 bits, 160 × 12 pixels, written to the path given.
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

void put16(std::vector<uint8_t>& v, uint32_t x) {
    // Low byte first whatever the host's byte order: 0x1234 goes out as 34 12.
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
}
void put32(std::vector<uint8_t>& v, uint32_t x) {
    put16(v, x & 0xFFFF);
    put16(v, x >> 16);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    // Rows round up to a multiple of 4 bytes; 160 pixels take 480 already, so pixels is 5760 and
    // the file 5814 bytes.
    const uint32_t w = 160, h = 12, stride = (w * 3 + 3) / 4 * 4, pixels = stride * h;
    std::vector<uint8_t> f;
    f.push_back('B');
    f.push_back('M');
    put32(f, 14 + 40 + pixels);
    put32(f, 0);
    put32(f, 14 + 40);
    put32(f, 40);
    put32(f, w);
    put32(f, h);
    put16(f, 1);
    put16(f, 24);
    for (uint32_t v : {0u, pixels, 2835u, 2835u, 0u, 0u})
        put32(f, v);
    // A positive height stores the bottom row first; with three rows free above and below the
    // holes, the order does not show.
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            // Holes 6 wide every 10 pixels, rows 3 to 8.
            const bool hole = y >= 3 && y < 9 && x % 10 >= 2 && x % 10 < 8;
            const uint8_t c = hole ? 0xE0 : 0x10;
            f.insert(f.end(), {c, c, c});
        }
        f.insert(f.end(), stride - w * 3, 0);
    }
    FILE* out = std::fopen(argv[1], "wb");
    if (!out)
        return 1;
    const bool ok = std::fwrite(f.data(), 1, f.size(), out) == f.size();
    // fclose comes before the test of ok, so a short write still closes the file, and a failed
    // last flush gives 1.
    return std::fclose(out) == 0 && ok ? 0 : 1;
}
