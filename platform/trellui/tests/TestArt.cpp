// Draws the test skin's images into a folder (run at build time, so no
// binary files are kept in the tree). The colours are fixed: the tests read
// them back at exact pixels.
#include "Pixmap.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

using trl::Pixmap;

namespace {

// Packs a colour as 0xAARRGGBB with full alpha, so what is drawn with it is opaque.
uint32_t rgb(int r, int g, int b) { return 0xFF000000u | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b); }

// Starts as a solid block of the edge colour and fills the middle over it: 12x12 with a border of
// 2 leaves an 8x8 inside.
Pixmap framed(int w, int h, int border, uint32_t edge, uint32_t inside) {
    Pixmap p(w, h, edge);
    trl::fill(p, border, border, w - 2 * border, h - 2 * border, inside);
    return p;
}

// A small solid triangle pointing up, down or right, centred in the image.
void triangle(Pixmap& p, char dir, uint32_t ink) {
    int cx = p.width / 2, cy = p.height / 2;
    // Row i is 2 * i + 1 pixels wide, so the four rows measure 1, 3, 5 and 7. Both directions
    // cover rows cy - 2 to cy + 1, the tip being at the top for 'u' and at the bottom for 'd'. The
    // image must have room for three pixels either side of cx.
    for (int i = 0; i < 4; ++i)
        for (int j = -i; j <= i; ++j) {
            if (dir == 'u') p.at(cx + j, cy - 2 + i) = ink;
            if (dir == 'd') p.at(cx + j, cy + 1 - i) = ink;
        }
}

bool save(const std::filesystem::path& dir, const std::string& name, const Pixmap& p) {
    auto bytes = trl::encodeBmp(p);
    std::ofstream out(dir / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // A file that could not be opened also ends here: the write does nothing and the stream
    // converts to false.
    return bool(out);
}

}  // namespace

// Exits with 2 for a wrong argument count, 1 if an image could not be written and 0 otherwise, so
// a build step can tell that the art is incomplete.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: trellui_test_art <folder>\n");
        return 2;
    }
    std::filesystem::path dir = argv[1];
    // An existing folder is fine; failure to create one throws.
    std::filesystem::create_directories(dir);
    bool ok = true;
    // &= does not short-circuit, so one failed image does not stop the rest from being written,
    // and ok stays false from then on.
    ok &= save(dir, "bg.bmp", framed(16, 16, 1, rgb(0x5E, 0x61, 0x6B), rgb(0xF2, 0xF1, 0xF0)));
    // Normal, hover and pressed share this edge and differ only in the face colour, so a pixel
    // from the middle tells the states apart.
    uint32_t edge = rgb(80, 80, 80);
    ok &= save(dir, "btn_n.bmp", framed(12, 12, 2, edge, rgb(220, 220, 220)));
    ok &= save(dir, "btn_h.bmp", framed(12, 12, 2, edge, rgb(200, 220, 255)));
    ok &= save(dir, "btn_p.bmp", framed(12, 12, 2, edge, rgb(120, 140, 200)));
    ok &= save(dir, "btn_d.bmp", framed(12, 12, 2, rgb(170, 170, 170), rgb(235, 235, 235)));
    uint32_t box = rgb(64, 64, 64);
    ok &= save(dir, "chk_off.bmp", framed(14, 14, 1, box, rgb(255, 255, 255)));
    ok &= save(dir, "chk_hover.bmp", framed(14, 14, 1, box, rgb(230, 240, 255)));
    ok &= save(dir, "chk_on.bmp", framed(14, 14, 1, box, rgb(60, 120, 200)));
    ok &= save(dir, "chk_onhover.bmp", framed(14, 14, 1, box, rgb(90, 150, 230)));
    // Radio images have transparent corners, so the background shows there.
    for (auto [name, inside] : {std::pair{"rad_off.bmp", rgb(255, 255, 255)}, std::pair{"rad_on.bmp", rgb(40, 160, 80)}}) {
        Pixmap p = framed(14, 14, 1, box, inside);
        // 0 and 13 are the first and last pixel of a 14-pixel side; the value 0 also clears the
        // alpha that rgb would set.
        for (int y : {0, 13})
            for (int x : {0, 13}) p.at(x, y) = 0;
        ok &= save(dir, name, p);
    }
    ok &= save(dir, "edit.bmp", framed(8, 8, 2, rgb(120, 120, 120), rgb(255, 255, 255)));
    ok &= save(dir, "combo.bmp", framed(8, 8, 2, rgb(120, 120, 120), rgb(250, 250, 250)));
    // The drop button is drawn at the combo's size (18x22), so its glyph is not stretched.
    uint32_t ink = rgb(70, 70, 80);
    for (auto [name, face] : {std::pair{"arrow.bmp", rgb(180, 180, 190)}, std::pair{"arrow_h.bmp", rgb(150, 170, 220)},
                              std::pair{"arrow_p.bmp", rgb(100, 120, 180)}}) {
        Pixmap p = framed(18, 22, 1, rgb(120, 120, 120), face);
        triangle(p, 'd', ink);
        ok &= save(dir, name, p);
    }
    ok &= save(dir, "track.bmp", framed(8, 8, 2, rgb(170, 170, 175), rgb(210, 210, 215)));
    ok &= save(dir, "thumb.bmp", framed(8, 8, 2, rgb(60, 70, 110), rgb(90, 110, 160)));
    ok &= save(dir, "thumb_p.bmp", framed(8, 8, 2, rgb(60, 70, 110), rgb(50, 70, 130)));
    // The copy is made before either glyph is drawn; taken later, the down image would carry the
    // up triangle as well.
    Pixmap up = framed(16, 16, 1, rgb(120, 120, 120), rgb(160, 160, 170)), down = up;
    triangle(up, 'u', ink);
    triangle(down, 'd', ink);
    ok &= save(dir, "up.bmp", up);
    ok &= save(dir, "down.bmp", down);
    Pixmap pic(4, 4);
    // Halving the coordinates makes 2x2 blocks in a checkerboard: (0, 0) and (2, 2) are red, (2,
    // 0) and (0, 2) blue.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) pic.at(x, y) = ((x / 2 + y / 2) % 2) ? rgb(0, 0, 255) : rgb(255, 0, 0);
    ok &= save(dir, "pic.bmp", pic);
    ok &= save(dir, "dlg.bmp", framed(16, 16, 2, rgb(0x9F, 0x42, 0x3D), rgb(0xFA, 0xF8, 0xF5)));
    if (!ok) {
        std::fprintf(stderr, "trellui_test_art: cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
