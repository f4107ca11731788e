// skingen: draws the default skin's pictures for the main window's bars into
// <dist>/UI_Framework: each part is a 24-bit colour bitmap "<name>.bmp" and an
// 8-bit mask "<name>m.bmp" (255 opaque). Parts that follow the skin style go
// into the style's subfolder. Usage: skingen <dist folder>
//
// With --browser it draws the browser's skin pictures into a folder of their
// own instead (the skin compiler and the archive packer take them from there):
// skingen --browser <folder>
//
// With --glance it draws the mini browser's pictures the same way:
// skingen --glance <folder>
//
// With --create, --enhance, --print or --share it draws an editing module's pictures
// (EditSkins.cpp): skingen --create <folder>; with --photobook the photo
// book's; with --switch the command
// bar's module-switch buttons (SwitchButtons.cpp): skingen --switch <folder>
#include "IconAssets.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// The thumbnail cells' pictures (cells.cpp).
bool drawCellPictures(const std::filesystem::path& folder);
// Both outside drawers are called near the end of drawBrowser with its main folder, not the
// archive subfolder, and a false from either makes the whole browser run fail.
bool drawAlbumPages(const std::filesystem::path& folder);

namespace {

// Members stand in red, green, blue order, while a bitmap pixel is stored blue first. So each
// place that hands an Rgb to writeBmp swaps the ends itself.
struct Rgb {
    uint8_t r, g, b;
};

// Colour and mask are parallel arrays sharing the index y * width + x. A new picture is black and
// fully transparent, so pixels that are never set stay hidden where the mask is used but come out
// black in a picture written without its mask.
struct Picture {
    int width, height;
    std::vector<Rgb> colour;     // top-down
    std::vector<uint8_t> mask;   // top-down, 255 opaque
    Picture(int w, int h) : width(w), height(h), colour(size_t(w) * h, Rgb{0, 0, 0}), mask(size_t(w) * h, 0) {}
    // Coordinates outside the picture are dropped silently, so the drawing loops may run over an
    // edge without a check of their own. A pixel that is set becomes opaque unless the caller
    // gives another mask value.
    void set(int x, int y, Rgb c, uint8_t m = 255) {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return;
        colour[size_t(y) * width + x] = c;
        mask[size_t(y) * width + x] = m;
    }
};

// Low byte first, as the bitmap format wants, whatever the byte order of the machine that runs the
// tool.
void put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

// Builds the whole file in memory and writes it in one go. The fill callback is asked for one
// pixel at a time in top-down coordinates and gets a pointer to that pixel's bytes, so callers
// need not know about row padding or the bottom-up row order. Only 8 and 24 bits work here,
// because pixels are stepped by bits / 8 whole bytes and only 8 bits gets a palette.
bool writeBmp(const std::filesystem::path& path, int width, int height, int bits,
              const std::function<void(int x, int y, uint8_t* pixel)>& fill) {
    // Bitmap rows are padded to a multiple of four bytes. A 9-pixel row of 24 bits needs 27 bytes:
    // (216 + 31) / 32 gives 7 words, so the stride is 28.
    int stride = ((width * bits + 31) / 32) * 4;
    int colours = bits == 8 ? 256 : 0;
    // The pixels start after the file header, the info header and the palette: at 54 for 24 bits,
    // and at 14 + 40 + 1024 = 1078 for 8 bits.
    uint32_t offset = 14 + 40 + colours * 4;
    std::vector<uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    put32(out, offset + uint32_t(stride) * height);
    put32(out, 0);
    put32(out, offset);
    put32(out, 40);
    put32(out, uint32_t(width));
    // A positive height declares the rows bottom-up, which is why the pixel loop below runs from
    // the last row to the first. The two must be changed together.
    put32(out, uint32_t(height));
    put16(out, 1);
    put16(out, uint16_t(bits));
    put32(out, 0);
    put32(out, uint32_t(stride) * height);
    // The horizontal and vertical resolution in pixels per metre, about 72 dots per inch.
    put32(out, 2835);
    put32(out, 2835);
    put32(out, uint32_t(colours));
    put32(out, 0);
    // A grey ramp: entry i has blue, green and red all equal to i, with a zero fourth byte. The
    // index stored in an 8-bit picture is therefore its brightness too, so 255 shows as white.
    for (int i = 0; i < colours; ++i) {
        for (int c = 0; c < 3; ++c)
            out.push_back(uint8_t(i));
        out.push_back(0);
    }
    std::vector<uint8_t> row(stride);
    for (int y = height - 1; y >= 0; --y) {
        // The row buffer is reused, so clearing it keeps the padding zero and stops bytes of the
        // previous row from showing where a callback writes nothing.
        std::fill(row.begin(), row.end(), 0);
        for (int x = 0; x < width; ++x)
            fill(x, y, &row[size_t(x) * (bits / 8)]);
        out.insert(out.end(), row.begin(), row.end());
    }
    FILE* file = std::fopen(path.string().c_str(), "wb");
    if (!file)
        return false;
    bool ok = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    // Closing flushes what is still buffered, so its result counts as part of the write. It stands
    // first in the condition so that the file is closed after a short write as well.
    return std::fclose(file) == 0 && ok;
}

// Writes the pair of files for one part. Sizes and pixel indices of both come from the same
// picture, so colour and mask cannot get out of step.
bool writePart(const std::filesystem::path& folder, const std::string& name, const Picture& p) {
    bool ok = writeBmp(folder / (name + ".bmp"), p.width, p.height, 24, [&](int x, int y, uint8_t* px) {
        const Rgb& c = p.colour[size_t(y) * p.width + x];
        px[0] = c.b;
        px[1] = c.g;
        px[2] = c.r;
    });
    // The call stands before "&& ok" so that the mask is still written when the colour picture
    // failed, while the result remembers either failure.
    ok = writeBmp(folder / (name + "m.bmp"), p.width, p.height, 8,
                  [&](int x, int y, uint8_t* px) { px[0] = p.mask[size_t(y) * p.width + x]; }) && ok;
    return ok;
}

// Blends from a at t = 0 to b at t = 1, rounding to the nearest step. t must stay within 0 to 1,
// since the result is cast to a byte without clamping. Red of titleRow(12): 36 + (27 - 36) * 0.5 +
// 0.5 = 32.
Rgb mix(Rgb a, Rgb b, double t) {
    auto lerp = [t](uint8_t u, uint8_t v) { return uint8_t(u + (v - u) * t + 0.5); };
    return Rgb{lerp(a.r, b.r), lerp(a.g, b.g), lerp(a.b, b.b)};
}

// The palette of the flat style.
const Rgb kTitleTop{0x24, 0x3B, 0x55}, kTitleBottom{0x1B, 0x2D, 0x42};
const Rgb kCommandTop{0x33, 0x52, 0x75}, kCommandBottom{0x27, 0x41, 0x5E};
const Rgb kStatusTop{0xEE, 0xF0, 0xF3}, kStatusBottom{0xDC, 0xE0, 0xE6};
const Rgb kWhite{0xFF, 0xFF, 0xFF}, kAccent{0x4F, 0xA3, 0xE0}, kClose{0xD9, 0x4B, 0x4B};

// The colour of one row of the 25-pixel title bar, with y from 0 to 24. Pictures that lie on the
// bar call it with their own top row added, so they blend into the bar without a seam. Changing
// the divisor or the bar's height affects all of them.
Rgb titleRow(int y) { return mix(kTitleTop, kTitleBottom, y / 24.0); }

// The first row is exactly the top colour and the last exactly the bottom one, because the divisor
// is h - 1. A picture one row high takes the top colour, which avoids dividing zero by zero.
Picture gradient(int w, int h, Rgb top, Rgb bottom) {
    Picture p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.set(x, y, mix(top, bottom, h > 1 ? double(y) / (h - 1) : 0.0));
    return p;
}

// A 5 x 7 face for the letters of the product's title picture.
const char* glyph(char c) {
    // Each string holds seven rows of five dots, so dot (gx, gy) is character gy * 5 + gx. A
    // letter without a case here comes out blank but still takes its place in the line, so a new
    // product name may need new cases.
    switch (c) {
    case 'L': return "10000100001000010000100001000011111";
    case 'U': return "10001100011000110001100011000101110";
    case 'M': return "10001110111010110101100011000110001";
    case 'E': return "11111100001000011110100001000011111";
    case 'N': return "10001110011010110011100011000110001";
    case 'H': return "10001100011000111111100011000110001";
    case 'A': return "01110100011000111111100011000110001";
    case 'R': return "11110100011000111110101001001010001";
    case 'B': return "11110100011000111110100011000111110";
    case 'O': return "01110100011000110001100011000101110";
    default: return "00000000000000000000000000000000000";
    }
}

// 18 x 18 window buttons: state 1 plain glyph, 2 a light plate, 3 a pressed plate.
Picture windowButton(char kind, int state) {
    // The picture starts transparent. In state 1 only the glyph's own pixels become opaque, and
    // the title bar shows through everywhere else.
    Picture p(18, 18);
    // The close button has its own plate colour, the others a lightened title bar colour. The
    // pressed state darkens whichever was chosen.
    Rgb plate = kind == 'c' ? kClose : mix(kTitleTop, kWhite, 0.25);
    if (state >= 2) {
        Rgb fill = state == 3 ? mix(plate, Rgb{0, 0, 0}, 0.3) : plate;
        for (int y = 1; y < 17; ++y)
            for (int x = 1; x < 17; ++x) {
                // The plate keeps a one-pixel transparent rim, and its four corner pixels get a
                // partial mask of 96, which makes the corners look slightly rounded.
                bool corner = (x == 1 || x == 16) && (y == 1 || y == 16);
                p.set(x, y, fill, corner ? 96 : 255);
            }
    }
    // Steps along the longer axis and places the other coordinate by integer division. The strokes
    // used below are level, upright or exactly diagonal, so nothing is rounded. The max with 1
    // keeps a line whose ends coincide from dividing by zero and draws it as one dot.
    auto line = [&](int x0, int y0, int x1, int y1) {
        int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
        for (int i = 0; i <= steps; ++i) {
            int x = x0 + (x1 - x0) * i / std::max(steps, 1), y = y0 + (y1 - y0) * i / std::max(steps, 1);
            p.set(x, y, kWhite);
        }
    };
    switch (kind) {
    case 'b':  // minimise
        line(5, 12, 12, 12);
        line(5, 13, 12, 13);
        break;
    case 'o':  // maximise
        line(5, 5, 12, 5);
        line(5, 6, 12, 6);
        line(5, 5, 5, 12);
        line(12, 5, 12, 12);
        line(5, 12, 12, 12);
        break;
    case 'f':  // restore
        // Two overlapping windows: of the rear one only the top and right edges are drawn, while
        // the front one is a full frame with a two-pixel title edge.
        line(7, 4, 13, 4);
        line(13, 4, 13, 10);
        line(4, 7, 10, 7);
        line(4, 8, 10, 8);
        line(4, 7, 4, 13);
        line(10, 7, 10, 13);
        line(4, 13, 10, 13);
        break;
    case 'c':  // close
        // Each diagonal is drawn twice, one pixel apart, because a single diagonal of pixels looks
        // thinner than the level strokes of the other buttons.
        line(5, 5, 12, 12);
        line(6, 5, 12, 11);
        line(12, 5, 5, 12);
        line(11, 5, 5, 11);
        break;
    default:
        break;
    }
    return p;
}

}  // namespace


// The browser archive's pictures: name, states, size (each state a picture).
struct ArchivePicture {
    // The state count also decides the file name: entries with several states get the state number
    // appended, those with one keep the bare name. Digits or dashes at the end of a name in the
    // tables belong to the name itself.
    const char* name;
    int states, width, height;
};

// Main cache (each picture with its mask).
const ArchivePicture kMainPictures[] = {
    {"border1", 1, 19, 16},
    {"borderaddress", 1, 19, 16},
    {"border3", 1, 18, 16},
    {"border4", 1, 20, 16},
    {"linehori", 1, 40, 2},
    {"linevert", 1, 2, 40},
    {"dowhatline", 1, 40, 2},
    {"camerahori", 1, 40, 2},
    {"vscrolltrack", 1, 16, 16},
    {"vscrollslide", 2, 20, 18},
    {"hscrolltrack", 1, 16, 16},
    {"hscrollslide", 2, 20, 18},
    {"addscrltrack", 1, 16, 16},
    {"addscrlslide", 2, 20, 18},
    {"sbuttonborder", 3, 30, 34},
    {"viewmode", 3, 42, 23},
    {"viewtop-", 3, 27, 17},
    {"viewmid-", 3, 20, 16},
    {"viewbottom-", 3, 27, 17},
    {"exit", 3, 42, 23},
    {"sort", 3, 41, 32},
    {"Scr_Scale", 1, 16, 16},
    {"Scr_Scale_Slider", 2, 20, 18},
    {"albumframe", 2, 22, 16},
    {"toolbarframe", 1, 117, 16},
    {"radioframe", 1, 30, 26},
    {"Scr_V2", 1, 16, 16},
    {"Scr_V2_slider", 2, 20, 18},
    {"Scr_H2", 1, 16, 16},
    {"Scr_H2_slider", 2, 20, 18},
    {"addindex_top", 3, 16, 16},
    {"addindex_middle", 3, 16, 16},
    {"addindex_bottom", 3, 16, 16},
    {"vscrl_dec", 3, 16, 16},
    {"vscrl_inc", 3, 16, 16},
    {"hscrl_dec", 3, 16, 16},
    {"hscrl_inc", 3, 16, 16},
    {"checkbox", 4, 13, 13},
    {"radiobutton", 3, 13, 13},
    {"cameraselect", 3, 24, 24},
    {"prevthumb", 3, 16, 32},
    {"nextthumb", 3, 16, 32},
    {"fullview1-", 4, 24, 24},
    {"fullview2-", 4, 24, 24},
    {"fullview3-", 4, 24, 24},
    {"fullview4-", 4, 24, 24},
    {"fullview5-", 4, 24, 24},
    {"fullview6-", 4, 24, 24},
    {"Click", 1, 16, 16},
    {"viewthumb1", 1, 20, 16},
    {"viewthumb2", 1, 20, 16},
    {"viewthumb3", 1, 20, 16},
    {"viewthumb4", 1, 20, 16},
    {"viewthumb5", 1, 20, 16},
    {"folder", 3, 24, 24},
    {"slidshow", 3, 24, 24},
    {"zoom", 1, 60, 16},
    {"line", 1, 184, 1},
    {"findborder", 3, 41, 32},
    {"treeviewborder", 1, 28, 24},
    {"zoompos", 1, 151, 5},
    {"EditSecond", 1, 40, 20},
    {"zoomout", 4, 24, 24},
    {"fitin", 4, 24, 24},
    {"zoomin", 4, 24, 24},
    {"EditAudio", 1, 40, 20},
    {"hideleft", 1, 6, 40},
    {"hideright", 1, 6, 40},
    {"Scr_V2_dec", 3, 16, 16},
    {"Scr_V2_inc", 3, 16, 16},
    {"Scr_H2_dec", 3, 16, 16},
    {"Scr_H2_inc", 3, 16, 16},
};
// Dialog cache (pictures without masks).
const ArchivePicture kDialogPictures[] = {
    {"fileablum", 1, 16, 16},
    {"albumframe", 1, 22, 16},
    {"DialogRgn", 1, 32, 28},
    {"fuview-bg", 1, 52, 49},
    {"radiofrmask", 1, 30, 26},
    {"textline1", 1, 40, 2},
    {"textline2", 1, 40, 2},
    {"loadingbk", 2, 60, 20},
    {"dialogbutton", 4, 30, 26},
    {"shadow_right", 1, 20, 24},
    {"shadow_down", 1, 26, 16},
    {"shadow_corner", 1, 8, 8},
    {"dialogplay", 4, 42, 26},
};

// The photo toolbar's and full-screen panel's icons over their state plates:
// first, previous, next, last, turn right, turn left, zoom out, fit, zoom in.
bool photoIcon(const std::string& name, int state, const Picture& plate, Picture& out) {
    // The position in this list is the kind that the switch below draws, so the order here and the
    // case numbers must be kept together. The loop's 9 is the length of the list.
    static const char* const kNames[] = {"fullview1-", "fullview2-", "fullview3-", "fullview4-", "fullview5-",
                                         "fullview6-", "zoomout", "fitin", "zoomin"};
    int kind = -1;
    for (int i = 0; i < 9; ++i)
        if (name == kNames[i])
            kind = i;
    // The caller's picture is left untouched when the name is not one of these icons, and the
    // caller then goes on to its other drawings.
    if (kind < 0)
        return false;
    out = plate;
    // State 4 is the disabled one and gets a pale ink. The other states share the dark ink and
    // differ only in their plates.
    const Rgb ink = state == 4 ? Rgb{0xA6, 0xAC, 0xB4} : Rgb{0x24, 0x3B, 0x55};
    // The one centre serves for both x and y, so the plates must be square. The entries with these
    // names are 24 x 24, which gives c = 12.
    const int c = plate.width / 2;
    auto triangle = [&](int tipX, int dir) {  // dir -1 points left, +1 right
        // Six columns going away from the tip, column i being 2i + 1 pixels tall. For "first" the
        // tip is at x = 8 and the columns reach x = 13, where the triangle is 11 tall, the same
        // height as the bar.
        for (int i = 0; i < 6; ++i)
            for (int j = -i; j <= i; ++j)
                out.set(tipX - dir * i, c + j, ink);
    };
    auto bar = [&](int x) {
        for (int y = c - 5; y <= c + 5; ++y) {
            out.set(x, y, ink);
            out.set(x + 1, y, ink);
        }
    };
    auto turn = [&](int dir) {  // an open circle with an arrow head at its top
        // Angles run clockwise on the screen because y grows downwards, so 270 degrees is the top.
        // Skipping those between 240 and 300 opens the ring there for the arrow head. At radius 6
        // a step of 3 degrees is about a third of a pixel, so the ring has no holes.
        for (int a = 0; a < 360; a += 3) {
            if (a > 240 && a < 300)
                continue;
            double r = a * 3.14159265 / 180;
            int x = c + int(std::lround(6 * std::cos(r))), y = c + int(std::lround(6 * std::sin(r)));
            out.set(x, y, ink);
        }
        // The head's tip lies two pixels past the middle of the gap in the direction of the turn,
        // with its base widening back towards the other side. With dir 1 the tip is at x = 14 and
        // points right, which reads as clockwise.
        int hx = c + dir * 2, hy = c - 6;
        for (int i = 0; i < 4; ++i)
            for (int j = -i; j <= i; ++j)
                out.set(hx - dir * i, hy + j, ink);
    };
    // A bar 13 pixels wide and two tall. Zoom out is this bar alone, and zoom in adds an upright
    // of the same measures.
    auto hline = [&] {
        for (int x = c - 6; x <= c + 6; ++x) {
            out.set(x, c, ink);
            out.set(x, c + 1, ink);
        }
    };
    switch (kind) {
    case 0: bar(c - 6); triangle(c - 4, -1); break;
    case 1: triangle(c - 3, -1); break;
    case 2: triangle(c + 3, 1); break;
    case 3: triangle(c + 3, 1); bar(c + 5); break;
    case 4: turn(1); break;
    case 5: turn(-1); break;
    case 6: hline(); break;
    case 7:
        // "Fit" is the outline of a 13-pixel square; one loop counter walks all four sides at
        // once.
        for (int i = c - 6; i <= c + 6; ++i) {
            out.set(i, c - 6, ink);
            out.set(i, c + 6, ink);
            out.set(c - 6, i, ink);
            out.set(c + 6, i, ink);
        }
        break;
    default:
        hline();
        for (int y = c - 6; y <= c + 6; ++y) {
            out.set(c, y, ink);
            out.set(c + 1, y, ink);
        }
        break;
    }
    return true;
}

// The zoom scale drawn under the zoom sliders: a tick for each of the 31
// steps, the one of 1:1 in the middle taller.
Picture zoomScale() {
    // Ticks stand five pixels apart, so 31 of them need 30 * 5 + 1 = 151 columns, the size that
    // the table gives for this picture. The middle tick, i = 15, is at x = 75 and five pixels
    // tall, the others three. The space between ticks stays transparent.
    Picture p(151, 5);
    const Rgb ink{0x5A, 0x65, 0x73};
    for (int i = 0; i < 31; ++i) {
        int x = i * 5;
        for (int y = (i == 15 ? 0 : 2); y < 5; ++y)
            p.set(x, y, ink);
    }
    return p;
}

// Corners of a region mask cut on a 4-pixel diagonal.
bool cutCorner(int x, int y, int w, int h) {
    // Measures the distance to the nearest side and to the nearest top or bottom edge, so one test
    // covers all four corners. Row 0 loses the four pixels x = 0 to 3, row 3 only x = 0, and row 4
    // none.
    int dx = std::min(x, w - 1 - x), dy = std::min(y, h - 1 - y);
    return dx + dy < 4;
}

// The device panel's faces (81 x 88): a camera and a memory card in three
// states (normal, pointer over, chosen), and one mask, dark where a face is drawn.
bool drawDeviceFaces(const std::filesystem::path& folder) {
    constexpr int w = 81, h = 88;
    // Both shapes are half-open rectangles in the same 81 x 88 field. The card also has a notch
    // cut from its upper right corner, 12 pixels wide and 10 tall.
    auto inCamera = [](int x, int y) { return x >= 8 && x < 73 && y >= 24 && y < 72; };
    auto inCard = [](int x, int y) { return x >= 20 && x < 61 && y >= 10 && y < 78 && !(x >= 49 && y < 20); };
    bool ok = writeBmp(folder / "mask.bmp", w, h, 24, [&](int x, int y, uint8_t* px) {
        // The one mask covers the union of both shapes, so it has to be redone when either shape
        // changes. Its polarity is the reverse of the masks that writePart makes: here 0 marks the
        // drawn part.
        const uint8_t v = inCamera(x, y) || inCard(x, y) ? 0 : 255;
        px[0] = px[1] = px[2] = v;
    });
    const Rgb bodies[3] = {{0x90, 0x98, 0xA0}, {0x40, 0x80, 0xC0}, {0x30, 0x50, 0xB0}};
    for (int state = 0; state < 3; ++state) {
        const Rgb body = bodies[state];
        auto put = [](uint8_t* px, Rgb c) {
            px[0] = c.b;
            px[1] = c.g;
            px[2] = c.r;
        };
        ok &= writeBmp(folder / ("Camera" + std::to_string(state + 1) + ".bmp"), w, h, 24,
                       [&](int x, int y, uint8_t* px) {
                           // The lens is drawn by squared distance from (40, 48), which saves the
                           // roots: below 64 is the glass of radius 8, below 196 the dark ring out
                           // to radius 14. The smaller limit must be tested first.
                           const int dx = x - 40, dy = y - 48, d = dx * dx + dy * dy;
                           put(px, !inCamera(x, y) ? kWhite
                                   : d < 64        ? Rgb{0x60, 0x90, 0xC0}
                                   : d < 196       ? Rgb{0x20, 0x28, 0x30}
                                                   : body);
                       });
        ok &= writeBmp(folder / ("removable" + std::to_string(state + 1) + ".bmp"), w, h, 24,
                       [&](int x, int y, uint8_t* px) {
                           // Four gold contacts, each 4 pixels wide at a spacing of 6, starting at
                           // x = 24, 30, 36 and 42. The test for x >= 24 is needed because the
                           // remainder of a negative number is negative and would pass as below 4.
                           const bool contact = y >= 14 && y < 26 && x < 48 && (x - 24) % 6 < 4 && x >= 24;
                           put(px, !inCard(x, y) ? kWhite : contact ? Rgb{0xE0, 0xC0, 0x40} : body);
                       });
    }
    if (!ok)
        std::fprintf(stderr, "skingen: could not write the device faces into %s\n", folder.string().c_str());
    return ok;
}

// The start wizard's five source buttons (88 x 80): a plate per state
// (normal, pointer over, pressed, disabled) with the source's pictogram,
// greyed on the disabled plate.
bool drawSourceFaces(const std::filesystem::path& folder) {
    constexpr int w = 88, h = 80;
    const Rgb light{0xF1, 0xF3, 0xF6}, border{0xB3, 0xBC, 0xC7};
    const Rgb metal{0x50, 0x60, 0x70}, glass{0x60, 0x90, 0xC0}, dark{0x20, 0x28, 0x30};
    // The right and bottom limits are exclusive, so width is r - l. The circle below includes its
    // rim.
    auto inRect = [](int x, int y, int l, int t, int r, int b) { return x >= l && x < r && y >= t && y < b; };
    auto inCircle = [](int x, int y, int cx, int cy, int radius) {
        return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
    };
    // Each pictogram answers the colour at (x, y), or false where the plate shows.
    using Face = std::function<bool(int, int, Rgb&)>;
    // In each pictogram the tests run from front to back and the first hit decides the colour, so
    // moving a test changes what covers what. The name becomes part of the file name.
    const std::pair<const char*, Face> faces[5] = {
        {"folder",
         [&](int x, int y, Rgb& c) {
             // The comma expression stores the colour and then returns true. The tab reaches down
             // to row 26 and is tested first, so it covers the left part of the folder body's top
             // edge.
             if (inRect(x, y, 22, 20, 42, 27)) return c = Rgb{0xD0, 0x9C, 0x28}, true;
             if (!inRect(x, y, 22, 26, 66, 60)) return false;
             c = x == 22 || x == 65 || y == 26 || y == 59 ? Rgb{0xB0, 0x80, 0x20} : Rgb{0xE8, 0xB8, 0x40};
             return true;
         }},
        {"camera",
         [&](int x, int y, Rgb& c) {
             // The glass must be tested before the larger dark circle, and both before the body,
             // or the lens would vanish behind them.
             if (inCircle(x, y, 44, 44, 6)) return c = glass, true;
             if (inCircle(x, y, 44, 44, 12)) return c = dark, true;
             if (inRect(x, y, 18, 28, 70, 62) || inRect(x, y, 34, 22, 52, 29)) return c = metal, true;
             return false;
         }},
        {"video",
         [&](int x, int y, Rgb& c) {
             if (inCircle(x, y, 28, 23, 6) || inCircle(x, y, 46, 23, 6)) return c = dark, true;
             if (inRect(x, y, 14, 30, 58, 58)) return c = metal, true;
             // Half the extra height of the hood at column x. It is 0 at x = 58 and 15 * 14 / 16 =
             // 13 at x = 73, so the hood grows from 14 rows to rows 24 to 63. Negative values left
             // of it do no harm, because x is tested as well.
             const int spread = (x - 58) * 14 / 16;  // the lens hood widens to the right
             if (x >= 58 && x < 74 && y >= 37 - spread && y < 51 + spread) return c = glass, true;
             return false;
         }},
        {"media",
         [&](int x, int y, Rgb& c) {
             // The upper right corner is cut diagonally: column 51 loses one row and column 57
             // loses seven. The contacts below are 3 pixels wide at a spacing of 4.
             if (!inRect(x, y, 30, 16, 58, 64) || (x >= 50 && y < 16 + (x - 50))) return false;
             const bool contact = y >= 20 && y < 30 && x >= 33 && x < 49 && (x - 33) % 4 < 3;
             c = contact ? Rgb{0xE0, 0xC0, 0x40} : Rgb{0x30, 0x50, 0x90};
             return true;
         }},
        {"album",
         [&](int x, int y, Rgb& c) {
             if (!inRect(x, y, 22, 16, 66, 64)) return false;
             // Spine first, then the photo with sky above row 40 and ground below it, then the
             // mount, which shows only as a two-pixel rim round the photo, and last the cover for
             // whatever is left.
             if (x < 28) return c = Rgb{0x7A, 0x30, 0x2C}, true;
             if (inRect(x, y, 34, 26, 60, 50))
                 return c = y < 40 ? Rgb{0x9C, 0xC8, 0xE8} : Rgb{0x58, 0x98, 0x50}, true;
             if (inRect(x, y, 32, 24, 62, 52)) return c = Rgb{0xF4, 0xEE, 0xE0}, true;
             return c = Rgb{0x9F, 0x42, 0x3D}, true;
         }},
    };
    // The suffixes and the plate colours below are indexed by the same state number, so their
    // orders must agree: normal, pointer over, pressed, disabled.
    const char* states[4] = {"n", "h", "p", "d"};
    const Rgb plates[4] = {light, mix(light, kAccent, 0.25), mix(light, kAccent, 0.6), Rgb{0xDD, 0xDF, 0xE2}};
    bool ok = true;
    for (const auto& [name, face] : faces)
        for (int state = 0; state < 4; ++state)
            ok &= writeBmp(folder / ("bs_src_" + std::string(name) + "_" + states[state] + ".bmp"), w, h, 24,
                           [&](int x, int y, uint8_t* px) {
                               Rgb c = plates[state];
                               // The frame is decided before the pictogram is asked, so a
                               // pictogram cannot paint over it. Pressed buttons get a dark frame.
                               if (x == 0 || y == 0 || x == w - 1 || y == h - 1)
                                   c = state == 2 ? kCommandTop : border;
                               else if (Rgb ink; face(x, y, ink)) {
                                   // The weights add up to 100, so the grey value stays within a
                                   // byte. For the folder's body (232, 184, 64) it is 18520 / 100
                                   // = 185, and mixing 55 percent towards the disabled plate gives
                                   // (205, 206, 208).
                                   const int luma = (ink.r * 30 + ink.g * 59 + ink.b * 11) / 100;
                                   c = state == 3 ? mix(Rgb{uint8_t(luma), uint8_t(luma), uint8_t(luma)}, plates[3], 0.55)
                                                  : ink;
                               }
                               px[0] = c.b;
                               px[1] = c.g;
                               px[2] = c.r;
                           });
    if (!ok)
        std::fprintf(stderr, "skingen: could not write the source faces into %s\n", folder.string().c_str());
    return ok;
}

// The skin archive holds packed DIBs: a BMP file less its 14-byte file header.
bool dropFileHeader(const std::filesystem::path& path) {
    // Rewrites the file in place, so it has to run after the bitmap is written and just once. The
    // pixel offset is dropped along with the header, and a reader must work it out from the info
    // header and the palette.
    FILE* in = std::fopen(path.string().c_str(), "rb");
    if (!in)
        return false;
    std::vector<uint8_t> bytes;
    uint8_t buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
        bytes.insert(bytes.end(), buffer, buffer + n);
    // The whole file is in memory by now, and the reading handle is closed before the same path is
    // opened for writing, which empties it.
    std::fclose(in);
    // A file that is too short or lacks the BM mark is refused before anything is written. A file
    // already stripped begins with its info header's size instead, so a second call returns false
    // and leaves it as it was.
    if (bytes.size() < 14 || bytes[0] != 'B' || bytes[1] != 'M')
        return false;
    FILE* out = std::fopen(path.string().c_str(), "wb");
    if (!out)
        return false;
    bool ok = std::fwrite(bytes.data() + 14, 1, bytes.size() - 14, out) == bytes.size() - 14;
    return std::fclose(out) == 0 && ok;
}

// The browser's pictures: its screen's plates (panes, photo area, strips,
// scroll bars, check box) and the pictures of its skin archive.
int drawBrowser(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    std::error_code error;
    // This form reports trouble through the error code instead of throwing. A folder that exists
    // already counts as success, so the tool can be run again over old output.
    fs::create_directories(folder, error);
    if (error) {
        std::fprintf(stderr, "skingen: cannot create %s\n", folder.string().c_str());
        return 1;
    }
    const Rgb back{0xE4, 0xE8, 0xEE}, border{0xB3, 0xBC, 0xC7}, paneBody{0xFA, 0xFB, 0xFC};
    const Rgb grey{0x8A, 0x93, 0x9F}, light{0xF1, 0xF3, 0xF6};
    bool ok = true;
    // Writes a picture's colour only; its mask is ignored. Failures are collected in ok rather
    // than stopping the run, since &= still makes the call after an earlier failure.
    auto plain = [&](const std::string& name, const Picture& p) {
        ok &= writeBmp(folder / (name + ".bmp"), p.width, p.height, 24, [&](int x, int y, uint8_t* px) {
            const Rgb& c = p.colour[size_t(y) * p.width + x];
            px[0] = c.b;
            px[1] = c.g;
            px[2] = c.r;
        });
    };
    // A filled box with a one-pixel edge, opaque all over. Giving the same colour twice makes a
    // plain tile.
    auto framed = [&](int w, int h, Rgb body, Rgb edge) {
        Picture p(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                p.set(x, y, x == 0 || y == 0 || x == w - 1 || y == h - 1 ? edge : body);
        return p;
    };

    Picture screen(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            screen.set(x, y, back);
    plain("bs_back", screen);

    // A pane: a 24-pixel header band in the command bar's colours over a light body.
    Picture pane = framed(24, 48, paneBody, border);
    // The band fills rows 1 to 24 inside the frame. Dividing y - 1 by 23 makes row 1 the command
    // bar's top colour and row 24 its bottom one. The header plate written below follows the same
    // ramp over its 23 rows, so a caption on it matches the pane.
    for (int y = 1; y < 25; ++y)
        for (int x = 1; x < 23; ++x)
            pane.set(x, y, mix(kCommandTop, kCommandBottom, (y - 1) / 23.0));
    plain("bs_pane", pane);
    // Plates under the captions: the pane's header band, its body, the photo area's white.
    plain("bs_header", gradient(8, 23, kCommandTop, mix(kCommandTop, kCommandBottom, 22 / 23.0)));
    plain("bs_panebody", framed(8, 8, paneBody, paneBody));
    plain("bs_white", framed(8, 8, kWhite, kWhite));

    Picture splitter(6, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 6; ++x)
            splitter.set(x, y, x == 2 || x == 3 ? border : back);
    plain("bs_splitter", splitter);

    // The photo area's title strip and body.
    Picture title = gradient(16, 30, light, mix(light, border, 0.35));
    // The last gradient row is painted over to make the line that separates the strip from the
    // photo area.
    for (int x = 0; x < 16; ++x)
        title.set(x, 29, border);
    plain("bs_title", title);
    plain("bs_thumbs", framed(16, 16, kWhite, border));
    plain("bs_status", gradient(9, 24, kStatusTop, kStatusBottom));
    plain("bs_frame", gradient(6, 16, back, mix(back, border, 0.5)));
    Picture hide = framed(6, 40, kAccent, mix(kAccent, Rgb{0, 0, 0}, 0.3));
    plain("bs_hide", hide);
    // A thumbnail cell's size plates (hidden controls that only give the size).
    plain("bs_cellbig", framed(120, 120, light, border));
    plain("bs_cellsmall", framed(80, 80, light, border));

    // Scroll bars: arrows, track and thumb.
    auto arrow = [&](char direction, bool pressed) {
        // Draws one arrow shape for all four directions: a counts rows or columns from the tip, b
        // runs across. Up has its tip at row 6 and is seven pixels wide at row 9. Down and right
        // mirror it with 15 - a, so their tip is at 9. Only the plate differs when pressed.
        Picture p = framed(16, 16, pressed ? mix(light, border, 0.5) : light, border);
        for (int i = 0; i < 4; ++i)
            for (int j = -i; j <= i; ++j) {
                int a = 6 + i, b = 8 + j;
                switch (direction) {
                case 'u': p.set(b, a, grey); break;
                case 'd': p.set(b, 15 - a, grey); break;
                case 'l': p.set(a, b, grey); break;
                default: p.set(15 - a, b, grey); break;
                }
            }
        return p;
    };
    for (char d : {'u', 'd', 'l', 'r'}) {
        plain(std::string("sb_") + d, arrow(d, false));
        plain(std::string("sb_") + d + "_p", arrow(d, true));
    }
    plain("sb_track", framed(16, 16, Rgb{0xEC, 0xEE, 0xF1}, Rgb{0xDD, 0xE1, 0xE6}));
    plain("sb_thumb", framed(16, 16, Rgb{0xC9, 0xD0, 0xD8}, grey));
    plain("sb_thumb_p", framed(16, 16, mix(kAccent, kWhite, 0.4), mix(kAccent, Rgb{0, 0, 0}, 0.2)));

    // Check box: off, pointer over, on.
    auto check = [&](bool on, bool hover) {
        // The two flags are independent: the pointer changes only the frame's colour, the tick
        // only the inside.
        Picture p = framed(13, 13, kWhite, hover ? kAccent : grey);
        if (on)
            for (int i = 0; i < 7; ++i) {
                // The tick goes down from (3, 6) to (5, 8) and then up to (9, 4), turning at i = 3
                // where y is 8 - 1 = 7. Each point is doubled downwards to give the stroke its
                // weight.
                int x = 3 + i, y = i < 3 ? 6 + i : 8 - (i - 2);
                p.set(x, y, kCommandTop);
                p.set(x, y + 1, kCommandTop);
            }
        return p;
    };
    plain("chk_off", check(false, false));
    plain("chk_hover", check(false, true));
    plain("chk_on", check(true, false));
    plain("chk_onhover", check(true, true));

    // The archive's pictures. A plate per state: 1 plain, 2 pointer over,
    // 3 pressed, 4 disabled; its frame lies inside the layout's margins.
    auto stateBody = [&](int state) {
        // State 1 and any number without a case of its own take the plain colour.
        switch (state) {
        case 2: return mix(light, kAccent, 0.25);
        case 3: return mix(light, kAccent, 0.6);  // light enough for the dark pressed captions
        case 4: return Rgb{0xDD, 0xDF, 0xE2};
        default: return light;
        }
    };
    auto plate = [&](const ArchivePicture& a, int state) {
        Picture p = framed(a.width, a.height, stateBody(state), state == 3 ? kCommandTop : grey);
        // Rounded corners let the background show through the mask.
        if (a.width > 6 && a.height > 6)
            for (int cx : {0, a.width - 1})
                for (int cy : {0, a.height - 1})
                    p.set(cx, cy, back, 0);
        return p;
    };
    auto radio = [&](int state) {
        Picture p(13, 13);
        for (int y = 0; y < 13; ++y)
            for (int x = 0; x < 13; ++x) {
                // Works on the squared distance from the centre (6, 6): up to 36 is the disc, from
                // 25 outwards its rim, and up to 6 the dot of the chosen state. Pixels outside the
                // disc stay transparent.
                double d = (x - 6) * (x - 6) + (y - 6) * (y - 6);
                if (d <= 36)
                    p.set(x, y, d >= 25 ? (state == 2 ? kAccent : grey) : kWhite);
                if (state == 3 && d <= 6)
                    p.set(x, y, kCommandTop);
            }
        return p;
    };
    // Picks the drawing by name, going from the special shapes to the general plate. The shapes
    // drawn by check, radio, arrow and zoomScale have fixed sizes and ignore the table's width and
    // height, so those entries must keep the sizes they have.
    auto picture = [&](const ArchivePicture& a, int state) {
        std::string name = a.name;
        // The box's four states do not follow the plate order: 1 is off, 2 off under the pointer,
        // 3 on and 4 on under the pointer.
        if (name == "checkbox")
            return check(state >= 3, state == 2 || state == 4);
        if (name == "radiobutton")
            return radio(state);
        // The length test comes first because size() - 4 would wrap round for a shorter name.
        if (name.size() > 4 && (name.compare(name.size() - 4, 4, "_dec") == 0 || name.compare(name.size() - 4, 4, "_inc") == 0)) {
            // Names such as vscrl_dec and Scr_V2_inc are upright bars and get up and down arrows;
            // hscrl and Scr_H2 get left and right ones. The pointer-over state looks the same as
            // the plain one.
            bool vertical = name[0] == 'v' || name.find("_V2") != std::string::npos;
            bool dec = name.compare(name.size() - 4, 4, "_dec") == 0;
            return arrow(vertical ? (dec ? 'u' : 'd') : (dec ? 'l' : 'r'), state == 3);
        }
        // The empty icon is only a place for the result: photoIcon replaces it when the name is
        // one of its own, and otherwise the search goes on.
        if (Picture icon(0, 0); photoIcon(name, state, plate(a, state), icon))
            return icon;
        if (name == "zoompos")
            return zoomScale();
        Picture p = plate(a, state);
        if (name == "folder") {  // the browse button: a folder, lighter under the pointer
            const Rgb tab{0xC8, 0x94, 0x20}, body = state == 2 ? Rgb{0xF4, 0xCC, 0x58} : Rgb{0xE8, 0xB8, 0x40};
            // Rows 6 and 7 hold only the tab, columns 4 to 10; from row 8 on the body spans
            // columns 4 to 19 with its outer pixels in the tab's darker colour.
            for (int y = 6; y < 19; ++y)
                for (int x = 4; x < 20; ++x)
                    if (y < 8 ? x < 11 : true)
                        p.set(x, y, y < 8 || x == 4 || x == 19 || y == 18 ? tab : body);
        }
        if (name == "toolbarframe")  // the 100-pixel band on the left that the layout keeps unscaled
            for (int y = 1; y < a.height - 1; ++y)
                for (int x = 1; x < 100; ++x)
                    p.set(x, y, mix(kCommandTop, kCommandBottom, double(y) / a.height));
        return p;
    };
    // Both tables are written into the same folder, so the finished names must differ. albumframe
    // stands in both: with two states it becomes albumframe1 and albumframe2, with one it stays
    // albumframe, and neither overwrites the other.
    auto entryName = [](const ArchivePicture& a, int state) {
        return std::string(a.name) + (a.states > 1 ? std::to_string(state) : "");
    };
    // They go into a folder of their own, which the archive packer takes whole.
    const fs::path archive = folder / "archive";
    fs::create_directories(archive, error);
    for (const ArchivePicture& a : kMainPictures)
        for (int state = 1; state <= a.states; ++state) {
            // The parts are first written as ordinary bitmaps and then stripped, in that order,
            // because dropFileHeader works on a finished file. Colour and mask are stripped
            // separately.
            ok &= writePart(archive, entryName(a, state), picture(a, state));
            ok &= dropFileHeader(archive / (entryName(a, state) + ".bmp"));
            ok &= dropFileHeader(archive / (entryName(a, state) + "m.bmp"));
        }
    for (const ArchivePicture& a : kDialogPictures)
        for (int state = 1; state <= a.states; ++state) {
            Picture p = plate(a, state);
            // This one is a shape rather than a picture, so it takes only its size from the plate
            // and skips the colour output below.
            if (std::string(a.name) == "DialogRgn") {
                // A window's shape: an 8-bit mask, clear where the corners are cut.
                ok &= writeBmp(archive / (entryName(a, state) + ".bmp"), p.width, p.height, 8,
                               [&](int x, int y, uint8_t* px) { px[0] = cutCorner(x, y, p.width, p.height) ? 0 : 255; });
                ok &= dropFileHeader(archive / (entryName(a, state) + ".bmp"));
                continue;
            }
            // The progress bar's band (state 1) and its leading edge (state 2) are solid.
            if (std::string(a.name) == "loadingbk")
                p = framed(a.width, a.height, state == 1 ? kAccent : kCommandTop, state == 1 ? kAccent : kCommandTop);
            // Only the colour is written, so the transparent corners of the plate show up here as
            // background colour.
            ok &= writeBmp(archive / (entryName(a, state) + ".bmp"), p.width, p.height, 24,
                           [&](int x, int y, uint8_t* px) {
                               const Rgb& c = p.colour[size_t(y) * p.width + x];
                               px[0] = c.b;
                               px[1] = c.g;
                               px[2] = c.r;
                           });
            ok &= dropFileHeader(archive / (entryName(a, state) + ".bmp"));
        }
    // These four still run when something above has failed, so one run writes as much as it can
    // and the result covers all of it.
    ok &= drawCellPictures(folder);
    ok &= drawAlbumPages(folder);
    ok &= drawDeviceFaces(folder);
    ok &= drawSourceFaces(folder);
    if (!ok) {
        std::fprintf(stderr, "skingen: could not write the browser's pictures into %s\n", folder.string().c_str());
        return 1;
    }
    return 0;
}

// The mini browser's archive entries: name and state count; every entry is
// one picture per state ("<name><k>.bmp" with k from 1 when it has several).
struct GlanceEntry {
    // There is no size here, unlike in the browser's table: entryPicture fixes the size according
    // to the name.
    const char* name;
    int states;
};

const GlanceEntry kGlanceEntries[] = {
    {"border1", 1}, {"borderaddress", 1}, {"border3", 1}, {"border4", 1}, {"border5", 1}, {"border6", 1},
    {"border7", 1}, {"linehori", 1}, {"linevert", 1}, {"dowhatline", 1}, {"camerahori", 1},
    {"vscrolltrack", 1}, {"vscrollslide", 2}, {"hscrolltrack", 1}, {"hscrollslide", 2}, {"addscrltrack", 1},
    {"addscrlslide", 2}, {"sbuttonborder", 3}, {"hide", 3}, {"view", 3}, {"close", 3}, {"attach", 3},
    {"scroll_L", 3}, {"scroll_R", 3}, {"export", 3}, {"send", 3}, {"addressbook", 3}, {"subclose", 4},
    {"addindex_top", 3}, {"addindex_middle", 3}, {"addindex_bottom", 3}, {"TabName_active1", 1},
    {"TabName_inactive1", 1}, {"TabEmail_active1", 1}, {"TabEmail_inactive1", 1}, {"vscrl_dec", 3},
    {"vscrl_inc", 3}, {"hscrl_dec", 3}, {"hscrl_inc", 3}, {"e_addscrl_dec", 3}, {"e_addscrl_inc", 3},
    {"m_albumscrl_dec", 3}, {"m_albumscrl_inc", 3}, {"checkbox", 3}, {"radiobutton", 3}, {"selectfolder", 3},
    {"openfolder", 3}, {"downbutton", 3}, {"cameraselect", 3}, {"rbtreeview", 3}, {"rbminiablum", 3},
    {"explorericon", 1}, {"TabBorder", 1}, {"EmailTitle", 1}, {"BrowserTitle", 1}, {"Click", 1},
    {"BrowserIcon", 1},
};

// The mini browser's pictures: the panes' plates, tabs, close button, check
// box and scroll bar parts for the layout, and the archive of its image table.
int drawGlance(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path archive = folder / "archive";
    // Creating the archive folder also creates the main folder above it, so this one call serves
    // both.
    fs::create_directories(archive, error);
    if (error) {
        std::fprintf(stderr, "skingen: cannot create %s\n", archive.string().c_str());
        return 1;
    }
    const Rgb back{0xE4, 0xE8, 0xEE}, border{0xB3, 0xBC, 0xC7}, light{0xF1, 0xF3, 0xF6};
    const Rgb grey{0x8A, 0x93, 0x9F}, ink{0x5E, 0x61, 0x6B};
    auto framed = [&](int w, int h, Rgb body, Rgb edge) {
        Picture p(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                p.set(x, y, x == 0 || y == 0 || x == w - 1 || y == h - 1 ? edge : body);
        return p;
    };
    bool ok = true;
    auto plain = [&](const std::string& name, const Picture& p) {
        ok &= writeBmp(folder / (name + ".bmp"), p.width, p.height, 24, [&](int x, int y, uint8_t* px) {
            const Rgb& c = p.colour[size_t(y) * p.width + x];
            px[0] = c.b;
            px[1] = c.g;
            px[2] = c.r;
        });
    };

    // The pane: a header band for the tabs over the light body.
    Picture pane = framed(24, 48, back, border);
    // The header band takes rows 1 to 28 inside the frame, and the body colour shows below it.
    for (int y = 1; y < 29; ++y)
        for (int x = 1; x < 23; ++x)
            pane.set(x, y, mix(kCommandTop, kCommandBottom, (y - 1) / 28.0));
    plain("gl_back", pane);
    plain("gl_frame", framed(16, 16, kWhite, border));
    plain("gl_area", framed(16, 16, kWhite, kWhite));
    // Tabs: inactive, pointer over, active (joined to the body below).
    // As wide as the widest tab, so the skin fills the tab with it.
    plain("gl_tab", framed(96, 22, mix(kCommandBottom, light, 0.35), border));
    plain("gl_tab_hover", framed(96, 22, mix(light, kAccent, 0.3), kAccent));
    Picture active = framed(96, 22, light, border);
    // The bottom edge is painted over with the body colour between the two side edges, which makes
    // the tab run on into the area below.
    for (int x = 1; x < 95; ++x)
        active.set(x, 21, light);
    plain("gl_tab_on", active);
    // The close button: a cross on a plate.
    auto cross = [&](Rgb body, Rgb edge) {
        Picture p = framed(18, 18, body, edge);
        // The two diagonals mirror each other about the middle of the 18-pixel plate: 5 and 12 add
        // up to 17, so the cross is centred.
        for (int i = 5; i <= 12; ++i) {
            p.set(i, i, ink);
            p.set(17 - i, i, ink);
        }
        return p;
    };
    plain("gl_close", cross(light, grey));
    plain("gl_close_hover", cross(mix(light, kAccent, 0.3), kAccent));
    plain("gl_close_p", cross(mix(light, kAccent, 0.6), kCommandTop));
    auto check = [&](bool on, bool hover) {
        Picture p = framed(13, 13, kWhite, hover ? kAccent : grey);
        if (on)
            for (int i = 0; i < 7; ++i) {
                int x = 3 + i, y = i < 3 ? 6 + i : 8 - (i - 2);
                p.set(x, y, kCommandTop);
                p.set(x, y + 1, kCommandTop);
            }
        return p;
    };
    plain("gl_chk_off", check(false, false));
    plain("gl_chk_hover", check(false, true));
    plain("gl_chk_on", check(true, false));
    auto arrow = [&](char direction, bool pressed) {
        // The tip lies at 6 for up and left and is mirrored to 15 - 6 = 9 for down and right. From
        // there the arrow widens over four steps from 1 to 7 pixels.
        Picture p = framed(16, 16, pressed ? mix(light, border, 0.5) : light, border);
        for (int i = 0; i < 4; ++i)
            for (int j = -i; j <= i; ++j) {
                int a = 6 + i, b = 8 + j;
                switch (direction) {
                case 'u': p.set(b, a, grey); break;
                case 'd': p.set(b, 15 - a, grey); break;
                case 'l': p.set(a, b, grey); break;
                default: p.set(15 - a, b, grey); break;
                }
            }
        return p;
    };
    for (char d : {'u', 'd', 'l', 'r'}) {
        plain(std::string("gl_sb_") + d, arrow(d, false));
        plain(std::string("gl_sb_") + d + "_p", arrow(d, true));
    }
    plain("gl_sb_track", framed(16, 16, Rgb{0xEC, 0xEE, 0xF1}, Rgb{0xDD, 0xE1, 0xE6}));
    plain("gl_sb_thumb", framed(16, 16, Rgb{0xC9, 0xD0, 0xD8}, grey));

    // The archive: a plate per state (1 plain, 2 pointer over, 3 pressed, 4
    // disabled), arrows for the scroll buttons, the check box and radio marks.
    auto body = [&](int state) {
        switch (state) {
        case 2: return mix(light, kAccent, 0.25);
        case 3: return mix(light, kAccent, 0.6);
        case 4: return Rgb{0xDD, 0xDF, 0xE2};
        default: return light;
        }
    };
    // Returns the picture for one archive entry, testing special names before the general plate.
    // The helpers used here set all pixels opaque, so the masks written for this archive are solid
    // 255.
    auto entryPicture = [&](const std::string& name, int state) {
        auto ends = [&](const char* tail) {
            size_t n = std::strlen(tail);
            // The name must be longer than the tail, which also keeps size() - n from wrapping
            // round.
            return name.size() > n && name.compare(name.size() - n, n, tail) == 0;
        };
        if (ends("_dec") || ends("_inc")) {
            // Only names starting with h are level bars here. That gives e_addscrl and m_albumscrl
            // up and down arrows, although they do not start with v.
            bool vertical = name[0] != 'h';
            bool dec = ends("_dec");
            return arrow(vertical ? (dec ? 'u' : 'd') : (dec ? 'l' : 'r'), state == 3);
        }
        // The mini browser's box: unchecked, checked, unchecked under the pointer.
        if (name == "checkbox")
            return check(state == 2, state == 3);
        // The cross has a fixed size of 18 x 18. subclose has a fourth state, which gets the
        // disabled plate under the same ink.
        if (name == "close" || name == "subclose")
            return cross(body(state), state == 3 ? kCommandTop : grey);
        if (name == "rbtreeview" || name == "rbminiablum")
            return framed(60, 22, body(state), state == 3 ? kCommandTop : border);
        // The rfind from position 0 asks whether the name starts with "line". Edge and body have
        // the same colour, so these are solid strips, 2 x 40 for linevert and 40 x 2 for the rest.
        if (name.rfind("line", 0) == 0 || name == "dowhatline" || name == "camerahori")
            return framed(name == "linevert" ? 2 : 40, name == "linevert" ? 40 : 2, border, border);
        // Whatever was not caught above, radiobutton included, gets a 20 x 20 plate whose colours
        // show the state.
        return framed(20, 20, body(state), state == 3 ? kCommandTop : grey);
    };
    for (const GlanceEntry& e : kGlanceEntries)
        for (int state = 1; state <= e.states; ++state) {
            // The number is added only for entries with several states, so TabName_active1 keeps
            // the digit it has in the table and gets no second one.
            std::string name = std::string(e.name) + (e.states > 1 ? std::to_string(state) : "");
            ok &= writePart(archive, name, entryPicture(e.name, state));
            ok &= dropFileHeader(archive / (name + ".bmp"));
            ok &= dropFileHeader(archive / (name + "m.bmp"));
        }
    if (!ok) {
        std::fprintf(stderr, "skingen: could not write the mini browser's pictures into %s\n",
                     folder.string().c_str());
        return 1;
    }
    return 0;
}

// The editing modules' pictures (EditSkins.cpp).
int drawEditingSkin(const std::string& which, const std::filesystem::path& folder);
// The photo book's pictures (EditSkins.cpp).
int drawPhotoBookSkin(const std::filesystem::path& folder);
// The calendar's pictures (EditSkins.cpp).
int drawCalendarSkin(const std::filesystem::path& folder);
// The command bar's module-switch buttons (SwitchButtons.cpp).
int drawSwitchButtons(const std::filesystem::path& folder);

int main(int argc, char** argv) {
    // The argument count is tested before argv[1] is read. argv[1] + 2 skips the two dashes, so
    // the module drawer receives "create", "enhance", "print" or "share". In this and the
    // following modes the drawer's result becomes the exit code.
    if (argc == 3 && (std::string(argv[1]) == "--create" || std::string(argv[1]) == "--enhance" ||
                      std::string(argv[1]) == "--print" || std::string(argv[1]) == "--share"))
        return drawEditingSkin(argv[1] + 2, argv[2]);
    if (argc == 3 && std::string(argv[1]) == "--photobook")
        return drawPhotoBookSkin(argv[2]);
    if (argc == 3 && std::string(argv[1]) == "--calendar")
        return drawCalendarSkin(argv[2]);
    if (argc == 3 && std::string(argv[1]) == "--switch")
        return drawSwitchButtons(argv[2]);
    if (argc == 3 && std::string(argv[1]) == "--glance")
        return drawGlance(argv[2]);
    if (argc == 3 && std::string(argv[1]) == "--browser")
        return drawBrowser(argv[2]);
    if (argc == 3 && std::string(argv[1]) == "--icons")
        return drawIcons(argv[2]);
    // An unknown option with a folder also ends here, since it leaves three arguments. Exit code 2
    // means wrong usage, while 1 means that a folder or a picture could not be written.
    if (argc != 2) {
        std::fprintf(stderr, "usage: skingen <dist folder> | skingen --browser <folder> | skingen --glance <folder>\n");
        return 2;
    }
    namespace fs = std::filesystem;
    fs::path root = fs::path(argv[1]) / "UI_Framework";
    fs::path style = root / "flat";
    std::error_code error;
    // The style folder lies inside the root, so creating it creates both.
    fs::create_directories(style, error);
    if (error) {
        std::fprintf(stderr, "skingen: cannot create %s\n", style.string().c_str());
        return 1;
    }
    bool ok = true;

    Picture title(9, 25);
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 9; ++x)
            title.set(x, y, titleRow(y));
    ok &= writePart(root, "titlebar_backcolor", title);

    Picture command = gradient(9, 45, kCommandTop, kCommandBottom);
    // The first and last rows are painted over with a light and a dark line, which set the command
    // bar off from its neighbours.
    for (int x = 0; x < 9; ++x) {
        command.set(x, 0, mix(kCommandTop, kWhite, 0.18));
        command.set(x, 44, mix(kCommandBottom, Rgb{0, 0, 0}, 0.35));
    }
    ok &= writePart(root, "cmd_bar_backcolor", command);

    Picture status = gradient(9, 25, kStatusTop, kStatusBottom);
    for (int x = 0; x < 9; ++x)
        status.set(x, 0, Rgb{0xB8, 0xBF, 0xC8});
    ok &= writePart(root, "statusbar", status);

    // The grip's own background matches the status bar under it.
    ok &= writePart(root, "resize_back", gradient(23, 18, mix(kStatusTop, kStatusBottom, 0.3), kStatusBottom));
    Picture grip(23, 18);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j <= i; ++j) {
            int x = 19 - 4 * j, y = 14 - 4 * (i - j);
            grip.set(x, y, Rgb{0x8A, 0x93, 0x9F});
            grip.set(x + 1, y, Rgb{0x8A, 0x93, 0x9F});
            grip.set(x, y + 1, Rgb{0x8A, 0x93, 0x9F});
            grip.set(x + 1, y + 1, Rgb{0xFF, 0xFF, 0xFF});
        }
    ok &= writePart(style, "Resize", grip);

    // The plate under the window buttons: the title bar's rows behind the button pane (y 6 to 23).
    Picture plate(18, 18);
    for (int y = 0; y < 18; ++y)
        for (int x = 0; x < 18; ++x)
            plate.set(x, y, titleRow(y + 6));
    ok &= writePart(root, "backcolor", plate);

    // The main window's background: a light slate tile with a faint diagonal
    // weave that repeats seamlessly; the host spans the window with it.
    Picture weave(24, 24);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) {
            Rgb c{0xA4, 0xAD, 0xB8};
            // The side of 24 is a multiple of 12, so both sets of diagonals meet their
            // continuation at the tile's edges. Adding 24 to x - y keeps the remainder from going
            // negative. Where the diagonals cross, the dark one wins because it is tested first.
            if ((x + y) % 12 == 0)
                c = mix(c, Rgb{0x5A, 0x66, 0x75}, 0.35);
            else if ((x - y + 24) % 12 == 0)
                c = mix(c, kWhite, 0.3);
            weave.set(x, y, c);
        }
    ok &= writePart(root, "background", weave);
    // Ties each file name to the letter that windowButton switches on. The loop below appends
    // state numbers 1 to 3, so twelve parts are written.
    const struct {
        const char* name;
        char kind;
    } buttons[] = {{"windowback", 'b'}, {"windoworg", 'o'}, {"windowclose", 'c'}, {"windowfull", 'f'}};
    for (const auto& b : buttons)
        for (int state = 1; state <= 3; ++state)
            ok &= writePart(style, std::string(b.name) + std::to_string(state), windowButton(b.kind, state));

    // The title picture: the product's name in capitals, two pixels per dot, with a soft shadow.
    const std::string name = "LUMENHARBOR";
    // A letter is five dots or 10 pixels wide, and the sixth dot of the advance is the gap before
    // the next one.
    const int scale = 2, advance = 6 * scale;
    // Eleven letters make 11 * 12 + 2 = 134 columns by 16 rows. The two spare pixels leave room
    // for the shadow, which falls one pixel to the right and down, and keep the direct mask lookup
    // below within the array.
    Picture text(int(name.size()) * advance + 2, 7 * scale + 2);
    Picture back(text.width, text.height);
    for (int y = 0; y < back.height; ++y)
        for (int x = 0; x < back.width; ++x)
            back.set(x, y, titleRow(y + 3));
    for (size_t i = 0; i < name.size(); ++i) {
        const char* dots = glyph(name[i]);
        for (int gy = 0; gy < 7; ++gy)
            for (int gx = 0; gx < 5; ++gx) {
                if (dots[gy * 5 + gx] != '1')
                    continue;
                for (int sy = 0; sy < scale; ++sy)
                    for (int sx = 0; sx < scale; ++sx) {
                        int x = int(i) * advance + gx * scale + sx, y = gy * scale + sy;
                        // The shadow goes only where nothing has been drawn yet, so it cannot
                        // cover a letter pixel. The reverse is allowed: the letter's own pixels
                        // overwrite shadow laid earlier, so in the end it remains only along the
                        // right and lower rims.
                        if (text.mask[size_t(y + 1) * text.width + x + 1] == 0)
                            text.set(x + 1, y + 1, Rgb{0x0E, 0x18, 0x24}, 110);
                        // The first five letters are white, the rest a light tint of the accent
                        // colour. The 5 depends on the name above.
                        text.set(x, y, i < 5 ? kWhite : mix(kAccent, kWhite, 0.35));
                    }
            }
    }
    ok &= writePart(root, "titletext", text);
    ok &= writeBmp(root / "titletextback.bmp", back.width, back.height, 24, [&](int x, int y, uint8_t* px) {
        const Rgb& c = back.colour[size_t(y) * back.width + x];
        px[0] = c.b;
        px[1] = c.g;
        px[2] = c.r;
    });
    // The menu titles: plain (the title bar's rows under a title), pointer over, open.
    auto titlePlate = [&](int look) {
        Picture p(11, 20);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 11; ++x) {
                // A menu title starts one row below the top of the title bar. Look 0 keeps these
                // colours unchanged and so is invisible on the bar; look 1 lightens them, and look
                // 2 puts a dark body inside a darker edge.
                Rgb c = titleRow(y + 1);
                bool edge = x == 0 || x == 10 || y == 0 || y == 19;
                if (look == 1)
                    c = edge ? mix(c, kWhite, 0.35) : mix(c, kWhite, 0.15);
                else if (look == 2)
                    c = edge ? mix(c, Rgb{0, 0, 0}, 0.4) : mix(kCommandTop, Rgb{0, 0, 0}, 0.15);
                p.set(x, y, c);
            }
        return p;
    };
    // The index into this list is the look passed to titlePlate, so the order must match the one
    // tested there.
    const char* titles[3] = {"menuNormal", "menuOn", "menuDown"};
    for (int look = 0; look < 3; ++look) {
        Picture p = titlePlate(look);
        ok &= writeBmp(root / (std::string(titles[look]) + ".bmp"), p.width, p.height, 24,
                       [&](int x, int y, uint8_t* px) {
                           const Rgb& c = p.colour[size_t(y) * p.width + x];
                           px[0] = c.b;
                           px[1] = c.g;
                           px[2] = c.r;
                       });
    }
    // All pictures have been tried by now, so a failure may leave a partly filled folder, and the
    // exit code tells the caller not to rely on it.
    if (!ok) {
        std::fprintf(stderr, "skingen: could not write the pictures into %s\n", root.string().c_str());
        return 1;
    }
    return 0;
}
