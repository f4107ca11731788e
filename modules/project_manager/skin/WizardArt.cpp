// Draws the wizard's pictures into a folder at build time: the two screens'
// backgrounds, the header band, the never-show box's two faces and the type
// buttons' faces (normal, pointer over, disabled).
//
//   wizard_art <folder>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Rgb {
    uint8_t r, g, b;
};

// Holds the picture as rows from top to bottom, w_ pixels each. Drawing goes through set, which
// drops points outside the picture, so shapes may overlap the border without harm.
class Canvas {
public:
    Canvas(int w, int h, Rgb fill) : w_(w), h_(h), pixels_(size_t(w) * size_t(h), fill) {}
    void set(int x, int y, Rgb c) {
        if (x >= 0 && y >= 0 && x < w_ && y < h_)
            pixels_[size_t(y) * size_t(w_) + size_t(x)] = c;
    }
    // The right and bottom edges are excluded: fill(18, 86, 404, 87) paints one row of 386 pixels.
    // If r is not above l, or b not above t, nothing is painted.
    void fill(int l, int t, int r, int b, Rgb c) {
        for (int y = t; y < b; ++y)
            for (int x = l; x < r; ++x)
                set(x, y, c);
    }
    void frame(int l, int t, int r, int b, Rgb c) {
        fill(l, t, r, t + 1, c);
        fill(l, b - 1, r, b, c);
        fill(l, t, l + 1, b, c);
        fill(r - 1, t, r, b, c);
    }
    // A vertical blend from `top` to `bottom` over the rectangle.
    void gradient(int l, int t, int r, int b, Rgb top, Rgb bottom) {
        for (int y = t; y < b; ++y) {
            // k runs from 0 in the first row to 255 in the last: for 30 rows, y = 29 gives 29 *
            // 255 / 29 = 255. A single row takes the top colour and avoids a division by zero.
            const int k = b - t > 1 ? (y - t) * 255 / (b - t - 1) : 0;
            Rgb c{uint8_t((top.r * (255 - k) + bottom.r * k) / 255), uint8_t((top.g * (255 - k) + bottom.g * k) / 255),
                  uint8_t((top.b * (255 - k) + bottom.b * k) / 255)};
            fill(l, y, r, y + 1, c);
        }
    }
    bool write(const std::string& path) const {
        // BMP rows are padded to a multiple of four bytes: 58 pixels need 174 bytes, and (174 + 3)
        // & ~3 makes 176.
        const int rowBytes = (w_ * 3 + 3) & ~3;
        const uint32_t image = uint32_t(rowBytes) * uint32_t(h_);
        uint8_t header[54] = {'B', 'M'};
        auto put32 = [&](int at, uint32_t v) {
            for (int i = 0; i < 4; ++i)
                header[at + i] = uint8_t(v >> (8 * i));
        };
        // The pixels begin at byte 54, after the 14-byte file header and the 40-byte info header.
        // Fields that are not set here stay 0, which for the compression field means plain pixels.
        put32(2, 54 + image);
        put32(10, 54);
        put32(14, 40);
        put32(18, uint32_t(w_));
        put32(22, uint32_t(h_));
        header[26] = 1;
        header[28] = 24;
        put32(34, image);
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f)
            return false;
        std::fwrite(header, 1, sizeof header, f);
        std::vector<uint8_t> row(size_t(rowBytes), 0);
        // A positive height in the header means the bottom row comes first, hence the loop runs
        // backwards. The padding bytes of the reused row are never written and stay 0.
        for (int y = h_ - 1; y >= 0; --y) {
            for (int x = 0; x < w_; ++x) {
                const Rgb& c = pixels_[size_t(y) * size_t(w_) + size_t(x)];
                // The format stores blue first and red last.
                row[size_t(x) * 3] = c.b;
                row[size_t(x) * 3 + 1] = c.g;
                row[size_t(x) * 3 + 2] = c.r;
            }
            std::fwrite(row.data(), 1, row.size(), f);
        }
        return std::fclose(f) == 0;
    }

private:
    int w_, h_;
    std::vector<Rgb> pixels_;
};

constexpr Rgb kFace{0xF1, 0xF2, 0xF4}, kTitle{0x33, 0x52, 0x75}, kTitleLight{0x4A, 0x6E, 0x98}, kEdge{0x24, 0x3B, 0x55},
    kRule{0xD5, 0xDA, 0xE0}, kWhite{0xFF, 0xFF, 0xFF}, kInk{0x5E, 0x61, 0x6B};

Canvas background(int height, bool launch) {
    Canvas c(422, height, kFace);
    // The title blend is drawn before the frame, so the edge colour lies on top of it at the
    // border.
    c.gradient(0, 0, 422, 30, kTitleLight, kTitle);
    c.frame(0, 0, 422, height, kEdge);
    // Rules under the section headers.
    for (int y : {86, 198})
        c.fill(18, y, 404, y + 1, kRule);
    if (launch)
        c.fill(18, 298, 404, 299, kRule);
    // The recent strip's and the creator strip's wells.
    c.fill(30, 200, 392, 272, Rgb{0xE6, 0xE8, 0xEC});
    if (launch)
        c.fill(36, 300, 392, 356, Rgb{0xE6, 0xE8, 0xEC});
    return c;
}

// A type button's face: a plate with a simple glyph of the type.
Canvas typeFace(const std::string& type, int state) {
    // The state is the index into main's suffixes: 0 normal, 1 pointer over, 2 disabled.
    const Rgb top = state == 2 ? Rgb{0xD8, 0xDC, 0xE2} : state == 1 ? Rgb{0xB4, 0xC8, 0xE6} : Rgb{0x9C, 0xB4, 0xDC};
    const Rgb bottom = state == 2 ? Rgb{0xC4, 0xC8, 0xCE} : state == 1 ? Rgb{0x6C, 0x8C, 0xC0} : Rgb{0x54, 0x78, 0xB0};
    const Rgb ink = state == 2 ? Rgb{0xE8, 0xEA, 0xEE} : kWhite;
    const Rgb accent = state == 2 ? Rgb{0xB0, 0xB4, 0xBA} : Rgb{0xC8, 0x3C, 0x3C};
    Canvas c(58, 54, kFace);
    c.gradient(1, 1, 57, 53, top, bottom);
    c.frame(0, 0, 58, 54, state == 2 ? Rgb{0xA8, 0xAC, 0xB2} : kEdge);
    if (type == "Calendar") {
        c.fill(16, 12, 42, 42, ink);
        c.fill(16, 12, 42, 18, accent);
        // Gives four rows (21, 27, 33, 39) of four squares (19, 25, 31, 37), each three pixels
        // wide; the last row ends at 42, the page's lower edge.
        for (int y = 21; y < 40; y += 6)
            for (int x = 19; x < 40; x += 6)
                c.fill(x, y, x + 3, y + 3, kInk);
    } else if (type == "Folivra") {
        c.fill(12, 14, 28, 40, ink);
        c.fill(30, 14, 46, 40, ink);
        c.fill(28, 12, 30, 42, kInk);
        for (int y = 18; y < 36; y += 5) {
            c.fill(15, y, 25, y + 1, kInk);
            c.fill(33, y, 43, y + 1, kInk);
        }
    } else if (type == "Cardsmith") {
        c.fill(14, 14, 44, 40, ink);
        c.fill(29, 14, 30, 40, kInk);
        c.fill(33, 20, 40, 27, accent);
    } else if (type == "Montagist") {
        c.fill(12, 12, 32, 30, ink);
        c.frame(12, 12, 32, 30, kInk);
        // Drawn second, so it covers the first picture where the two overlap, from 24 to 32 across
        // and 22 to 30 down.
        c.fill(24, 22, 46, 42, ink);
        c.frame(24, 22, 46, 42, kInk);
    } else {
        // The page with three lines serves every name not matched above; of the names main passes,
        // those are KRV and ZPT.
        c.fill(18, 14, 40, 40, ink);
        c.frame(18, 14, 40, 40, kInk);
        c.fill(23, 20, 35, 22, kInk);
        c.fill(23, 26, 35, 28, kInk);
        c.fill(23, 32, 31, 34, kInk);
    }
    return c;
}

Canvas checkFace(bool checked, bool hover) {
    Canvas c(232, 20, kFace);
    c.fill(2, 3, 16, 17, kWhite);
    c.frame(2, 3, 16, 17, hover ? kTitleLight : kInk);
    if (checked)
        for (int i = 0; i < 8; ++i) {
            // The tick goes down for x 5 to 7 (y 10, 11, 12), then up from y 12 at x 8 to y 8 at x
            // 12. Each step is two pixels high and stays inside the box.
            const int x = 5 + i, y = i < 3 ? 10 + i : 12 - (i - 3);
            c.fill(x, y, x + 1, y + 2, kTitle);
        }
    return c;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: wizard_art <folder>\n");
        return 2;
    }
    const std::string out = std::string(argv[1]) + "/";
    // The && chain stops at the first picture that cannot be written, so the later ones are not
    // attempted and main returns 1. The folder must exist, as fopen does not create it.
    bool ok = background(417, true).write(out + "proj_wizard.bmp") && background(345, false).write(out + "proj_wizard_mini.bmp");
    Canvas band(64, 20, kFace);
    band.gradient(0, 0, 64, 20, Rgb{0xC8, 0xD6, 0xEA}, Rgb{0xA8, 0xBE, 0xDE});
    ok = ok && band.write(out + "wizardbk.bmp");
    const char* suffixes[3] = {"", "_hover", "_off"};
    for (const char* type : {"Calendar", "Folivra", "Cardsmith", "Montagist", "KRV", "ZPT"})
        for (int state = 0; state < 3; ++state)
            ok = ok && typeFace(type, state).write(out + "wz_" + type + suffixes[state] + ".bmp");
    // The four names pair the checked state with the pointer state: "check" or "checked", each
    // with or without "_hover".
    ok = ok && checkFace(false, false).write(out + "wz_check.bmp") && checkFace(false, true).write(out + "wz_check_hover.bmp") &&
         checkFace(true, false).write(out + "wz_checked.bmp") && checkFace(true, true).write(out + "wz_checked_hover.bmp");
    if (!ok) {
        std::fprintf(stderr, "wizard_art: cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
