// The editing modules' skin pictures (create and enhance, and print's): the plates their
// main screens are laid out with, the pictures of their skin archives (every
// image their skin tables name, each state a picture with its 8-bit mask) and
// the loose pictures beside their layouts ("RotateIco.800", "PIM.800", ...).
//   skingen --create <folder> | skingen --enhance <folder> | skingen --print <folder>
//   | skingen --share <folder>
// writes <folder>/*.bmp (layout plates), <folder>/archive/*.bmp and
// <folder>/loose/*.800.
#include "BookDialogArt.h"
#include "PaletteArt.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Colour {
    uint8_t r, g, b;
};

// Colour and mask are parallel arrays sharing the index y * width + x. A new plate is fully
// opaque, and the two planes end up in separate files, so changing one never affects the other.
struct Plate {
    int width, height;
    std::vector<Colour> colour;  // top-down
    std::vector<uint8_t> mask;   // top-down, 255 opaque
    Plate(int w, int h, Colour fill) : width(w), height(h), colour(size_t(w) * h, fill), mask(size_t(w) * h, 255) {}
    // Points outside the plate are dropped, which lets glyphs and discs run over the border
    // without checks of their own. The mask is left as it is, so a colour set on a transparent
    // pixel stays invisible.
    void set(int x, int y, Colour c) {
        if (x >= 0 && y >= 0 && x < width && y < height)
            colour[size_t(y) * width + x] = c;
    }
    // Makes one pixel transparent but keeps its colour, which is still written to the colour file.
    void clear(int x, int y) {
        if (x >= 0 && y >= 0 && x < width && y < height)
            mask[size_t(y) * width + x] = 0;
    }
};

// The state count also decides the file names. One state uses the name as it stands; more states
// append a number from 1, so {"crop", 3} becomes crop1, crop2 and crop3, and {"button1-", 4}
// becomes button1-1 to button1-4.
struct NamedPicture {
    const char* name;
    int states;
};

// Some names occur more than once, such as "Scr_Scale_Slider". Each repeat has the same state
// count and writes the same files again with the same content, so the repeats change nothing in
// the folder.
const NamedPicture kCreateImages[] = {
    {"apply", 3}, {"lbuttonborder", 3}, {"Scr_Scale", 1}, {"Scr_Scale_Slider", 2}, {"controlborder", 1},
    {"dowhatline", 1}, {"linevert", 1}, {"crop", 3}, {"fix", 3}, {"adjust", 3}, {"submenu_middle", 2},
    {"submenu_down", 2}, {"submenu_top", 2}, {"toolbarframe", 1}, {"scr_0", 1}, {"scr_0_slider", 2},
    {"scr_0_sliderd", 2}, {"albumframe", 2}, {"Scr_Scale", 1}, {"Scr_Scale_Slider", 2},
    {"Scr_Scale_Slider", 2}, {"Scr_H2", 1}, {"Scr_H2_Slider", 2}, {"Scr_V2", 1}, {"Scr_V2_Slider", 2},
    {"paint-color", 1}, {"textcolor", 3}, {"textline", 1}, {"textnew", 4}, {"Checkbox", 3},
    {"radiobutton", 3}, {"downbutton", 3}, {"selectbutton", 3}, {"doneicon", 3}, {"scrollcontrol", 3},
    {"signscroll_dec", 3}, {"signscroll_inc", 3}, {"button1-", 4}, {"button2-", 4}, {"button3-", 4},
    {"button4-", 4}, {"button5-", 4}, {"button6-", 4}, {"button7-", 4}, {"button8-", 4}, {"button9-", 4},
    {"fileclose", 4}, {"scr_0_dec", 3}, {"scr_0_inc", 3}, {"prevthumb", 3}, {"nextthumb", 3}, {"paint00-", 4},
    {"paint01-", 4}, {"paint02-", 4}, {"paint1-", 4}, {"paint2-", 4}, {"paint3-", 4}, {"paint4-", 4},
    {"paint5-", 4}, {"paint6-", 4}, {"paint7-", 4}, {"paint8-", 4}, {"paint9-", 4}, {"eyedropper", 3},
    {"Scr_H2_Dec", 3}, {"Scr_H2_Inc", 3}, {"Scr_V2_Dec", 3}, {"Scr_V2_Inc", 3}, {"LevelSelect", 4},
    {"bolder", 3}, {"italic", 3}, {"text-leftaligh", 3}, {"text-midligh", 3}, {"text-rigaligh", 3},
    {"fill-gra", 1}, {"fill-tex", 1}, {"BrushRadio", 3}, {"PenRadio", 3}, {"AirBrushRadio", 3},
    {"SolidFillRadio", 3}, {"PatternFillRadio", 3}, {"scrollbuttom1-", 3}, {"scrollbuttom2-", 3},
    {"button10-", 4}, {"EffectIcon", 4}, {"zoomout", 4}, {"fitin", 4}, {"zoomin", 4}, {"ColorPattern", 1},
    {"Zoom", 1}, {"zoompos", 1}, {"hideleft", 1}, {"hideright", 1},
};
// "pimmsgmask.bmp" carries its own extension, which makes writeStatePlates write a single picture
// under exactly that name. "fill-gra" and "fill-tex" are also in the list above and are simply
// written twice.
const NamedPicture kCreateStates[] = {
    {"fileablum", 1}, {"album", 1}, {"fileablum_s", 1}, {"DialogRgn", 1}, {"brushback", 1}, {"EffectOrg", 1},
    {"Pastel", 10}, {"loadingbk", 2}, {"dialogbutton", 3}, {"tabbuttonleft", 3}, {"tabbuttonright", 3},
    {"dialogcheck", 3}, {"pimmsgmask.bmp", 1}, {"fill-dir1", 1}, {"fill-dir2", 1}, {"fill-dir3", 1},
    {"fill-dir4", 1}, {"fill-gra", 1}, {"fill-tex", 1}, {"Z1", 1},
};
// Each of these names is offered to writeEnhancePanelPicture first. The state counts must fit the
// drawing code there: "Checkbox" needs its four states to get a disabled face, and "sharp-icon"
// its two to get both the blurred and the sharp one.
const NamedPicture kEnhanceImages[] = {
    {"optionbuttonborder", 3}, {"lbuttonborder", 3}, {"Scr_Scale", 1}, {"Scr_Scale_Slider", 2},
    {"controlborder", 1}, {"dowhatline", 1}, {"linevert", 1}, {"crop", 3}, {"fix", 3}, {"adjust", 3},
    {"submenu_middle", 3}, {"submenu_down", 3}, {"submenu_top", 3}, {"toolbarframe", 1}, {"albumframe", 2},
    {"Scr_H2", 1}, {"Scr_H2_Slider", 2}, {"Scr_V2", 1}, {"Scr_V2_Slider", 2}, {"sel_container", 1},
    {"ae_frame", 1}, {"colorbar", 1}, {"colorbar_slider", 2}, {"Checkbox", 4}, {"radiobutton", 4},
    {"downbutton", 3}, {"selectbutton", 3}, {"doneicon", 3}, {"scrollcontrol", 3}, {"signscroll_dec", 3},
    {"signscroll_inc", 3}, {"subclose", 3}, {"button1-", 4}, {"button2-", 4}, {"button3-", 4},
    {"button4-", 4}, {"button5-", 4}, {"button6-", 4}, {"button7-", 4}, {"button8-", 4}, {"button9-", 4},
    {"fileclose", 4}, {"prevthumb", 3}, {"nextthumb", 3}, {"Scr_H2_Dec", 3}, {"Scr_H2_Inc", 3},
    {"Scr_V2_Dec", 3}, {"Scr_V2_Inc", 3}, {"setool1-", 4}, {"setool2-", 4}, {"setool3-", 4}, {"setool4-", 4},
    {"setool5-", 4}, {"setool6-", 4}, {"setool7-", 4}, {"setool8-", 4}, {"lighten", 4}, {"darken", 4},
    {"zoomout", 4}, {"fitin", 4}, {"zoomin", 4}, {"bright", 1}, {"contrast", 1}, {"hue", 1},
    {"saturation", 1}, {"sharp-icon", 2}, {"zoompos", 1}, {"select_back", 1}, {"autoenhance_back", 1},
    {"auto", 4}, {"button10-", 4}, {"hideleft", 1}, {"hideright", 1},
};
const NamedPicture kEnhanceStates[] = {
    {"fileablum", 1}, {"brushback", 1}, {"ablum", 1}, {"DialogRgn", 1}, {"dialogbutton", 3},
    {"pimmsgmask.bmp", 1},
};

// The photo book's skin tables: its button images and its state pictures.
const NamedPicture kPhotoBookImages[] = {
    {"linevert", 1}, {"dowhatline", 1}, {"pro-button", 3}, {"submenu_middle", 2}, {"submenu_down", 2},
    {"submenu_top", 2}, {"Scr_Scale", 1}, {"Scr_Scale_Slider", 2}, {"toolbarframe", 1}, {"Scr_H2", 1},
    {"Scr_H2_slider", 2}, {"Scr_V2", 1}, {"Scr_V2_slider", 2}, {"border4", 1}, {"albumframe", 2},
    {"photo-", 3}, {"AddClip_button-", 4}, {"calebutton1-", 4}, {"calebutton2-", 4}, {"calebutton3-", 4},
    {"calebutton4-", 4}, {"calebutton5-", 4}, {"calebutton6-", 4}, {"calebutton7-", 4}, {"calebutton8-", 4},
    {"checkbox", 3}, {"Radio_Button-", 3}, {"Scr_H2_dec", 3}, {"Scr_H2_inc", 3}, {"Scr_V2_dec", 3},
    {"Scr_V2_inc", 3}, {"buttonleft", 3}, {"buttonright", 3}, {"button_view-", 4}, {"SelectPrj", 3},
    {"scrollcontrol", 3}, {"prevthumb", 3}, {"nextthumb", 3}, {"text-leftaligh", 3},
    {"text-midligh", 3}, {"text-rigaligh", 3}, {"calebutton9-", 4}, {"newpage", 4}, {"removepage", 4},
};
// The calendar skin writes this list and the one above as well, so an entry added or removed here
// changes both skins.
const NamedPicture kPhotoBookStates[] = {
    {"fileablum", 1}, {"ablum", 1}, {"fileablum_s", 1}, {"DialogRgn", 1}, {"brushback", 1},
    {"EffectOrg", 1}, {"Pastel", 10}, {"loadingbk", 2}, {"dialogbutton", 3}, {"tabbuttonleft", 3},
    {"tabbuttonright", 3}, {"dialogcheck", 3}, {"fill-dir1", 1}, {"fill-dir2", 1}, {"fill-dir3", 1},
    {"fill-dir4", 1}, {"fill-gra", 1}, {"fill-tex", 1}, {"Z1", 1},
};

// The loose pictures every editing skin folder holds beside its layout.
const char* const kLoosePictures[] = {"RotateIco.800", "PIM.800", "DisPIM.800", "PIMmask.800", "anchor.800"};

// Appends the lowest bytes of v, low byte first, as BMP headers require: put(out, 0x1234, 2)
// appends 0x34 and then 0x12. Bytes above the requested count are dropped.
void put(std::vector<uint8_t>& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

// A bottom-up BMP of 24 bits (colour) or 8 bits with a grey palette (mask);
// packed, without its 14-byte file header, as the skin archive keeps them.
bool writeBmp(const fs::path& path, const Plate& p, bool maskPlane, bool packed = false) {
    int bits = maskPlane ? 8 : 24;
    // Rows are rounded up to whole 32-bit units. A 30-pixel row takes 92 bytes in colour (90 used)
    // and 32 bytes as a mask (30 used).
    int stride = ((p.width * bits + 31) / 32) * 4;
    int colours = maskPlane ? 256 : 0;
    // The pixels start behind the 14-byte file header, the 40-byte info header and the palette:
    // byte 54 for a colour picture, byte 1078 for a mask with its 256 four-byte entries.
    uint32_t offset = 14 + 40 + uint32_t(colours) * 4;
    std::vector<uint8_t> out{'B', 'M'};
    put(out, offset + uint32_t(stride) * p.height, 4);
    put(out, 0, 4);
    put(out, offset, 4);
    put(out, 40, 4);
    put(out, uint32_t(p.width), 4);
    put(out, uint32_t(p.height), 4);
    put(out, 1, 2);
    put(out, uint32_t(bits), 2);
    put(out, 0, 4);
    put(out, uint32_t(stride) * p.height, 4);
    // Horizontal and vertical resolution in pixels per metre, about 72 dots per inch.
    put(out, 2835, 4);
    put(out, 2835, 4);
    put(out, uint32_t(colours), 4);
    put(out, 0, 4);
    // Palette entry i is the grey (i, i, i), so a mask byte serves as its own palette index and a
    // viewer shows the mask level directly as brightness. The fourth byte of each entry stays
    // zero.
    for (int i = 0; i < colours; ++i)
        put(out, uint32_t(i) | uint32_t(i) << 8 | uint32_t(i) << 16, 4);
    // A positive height in the header means that the bottom row comes first, while the plate is
    // stored top-down, so the rows are written in reverse. The row buffer starts at zero, which
    // also fills the padding.
    for (int y = p.height - 1; y >= 0; --y) {
        std::vector<uint8_t> row(size_t(stride), 0);
        for (int x = 0; x < p.width; ++x) {
            size_t at = size_t(y) * p.width + x;
            if (maskPlane) {
                row[size_t(x)] = p.mask[at];
            } else {
                // BMP stores the channels as blue, green, red.
                row[size_t(x) * 3] = p.colour[at].b;
                row[size_t(x) * 3 + 1] = p.colour[at].g;
                row[size_t(x) * 3 + 2] = p.colour[at].r;
            }
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    // The file header is built in both cases and cut off here, so the sizes are worked out in one
    // place. A packed file therefore starts with the 40-byte info header and has no "BM" mark,
    // even though its name ends in .bmp.
    if (packed)
        out.erase(out.begin(), out.begin() + 14);
    FILE* file = std::fopen(path.string().c_str(), "wb");
    if (!file)
        return false;
    // The file is closed even after a short write. Buffered bytes may reach the disk only at the
    // close, so success needs both the full count and a clean fclose.
    bool ok = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    return std::fclose(file) == 0 && ok;
}

// Blends per channel: t = 0 gives a and t = 1 gives b. Adding 0.5 rounds to the nearest value, so
// 0xE4 (228) moved a quarter of the way to 255 is 235.25 before the cut and becomes 235. Keep t
// within 0 to 1, or the result can leave the range of a byte.
Colour mix(Colour a, Colour b, double t) {
    auto lerp = [t](uint8_t u, uint8_t v) { return uint8_t(u + (v - u) * t + 0.5); };
    return Colour{lerp(a.r, b.r), lerp(a.g, b.g), lerp(a.b, b.b)};
}

const Colour kWhite{0xFF, 0xFF, 0xFF}, kBlack{0, 0, 0};
const Colour kFace{0xE4, 0xE8, 0xEE}, kEdge{0x24, 0x3B, 0x55}, kPane{0xF7, 0xF8, 0xFA};

// A framed plate: a one-pixel edge, a lighter inner line, the fill in a soft
// vertical gradient.
Plate framed(int w, int h, Colour fill, Colour edge) {
    Plate p(w, h, fill);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The top row is the fill lightened by a quarter, and the lightening fades until the
            // last row has the plain fill. A plate one row high would divide by zero, hence the
            // test on h. The edge and the inner light line then replace or brighten this colour.
            Colour c = mix(mix(fill, kWhite, 0.25), fill, h > 1 ? double(y) / (h - 1) : 0.0);
            if (x == 0 || y == 0 || x == w - 1 || y == h - 1)
                c = edge;
            else if (x == 1 || y == 1)
                c = mix(c, kWhite, 0.5);
            p.set(x, y, c);
        }
    return p;
}

// The size of an archive picture by what its name says it is: large enough
// for the widest stretch borders its parts keep (left + right + 12 wide, top +
// bottom + 8 high), so a stretched part always has a middle.
void archiveSize(const std::string& name, int* w, int* h) {
    // A plain, case-sensitive substring search, which is why both "Scr_" and "scr_" are tested.
    // The first matching group wins, so the order of the branches matters: "lbuttonborder" holds
    // "button" too, but gets 120 x 48 through "border". A name that matches no group, such as
    // "doneicon", keeps 40 x 32.
    auto has = [&](const char* part) { return name.find(part) != std::string::npos; };
    *w = 40;
    *h = 32;
    if (has("frame") || has("border") || has("back") || has("container") || has("Rgn") || has("mask") ||
        has("ablum") || has("album") || has("submenu") || has("loadingbk") || has("Effect") || has("Pastel")) {
        *w = 120;
        *h = 48;
    } else if (has("Scr_") || has("scr_") || has("scroll") || has("signscroll")) {
        *w = 16;
        *h = 16;
    } else if (has("line") || has("dowhat")) {
        *w = 8;
        *h = 8;
    } else if (has("button") || has("apply") || has("tab") || has("crop") || has("fix") || has("adjust")) {
        *w = 96;
        *h = 28;
    }
}

// The state counts from 0 here while the file names count from 1, so the disabled colour ends up
// in the picture numbered 4. Three-state pictures stop at pressed. Check marks and paint tools use
// another order, with checked in second place, and do not take their states from here.
Colour stateColour(Colour accent, int state) {
    switch (state) {
    case 1: return mix(accent, kWhite, 0.3);   // pointer over
    case 2: return mix(accent, kBlack, 0.25);  // pressed
    case 3: return mix(accent, kFace, 0.7);    // disabled
    default: return accent;
    }
}

// A small landscape (sky, sun, hills, a house) that the effect previews are
// made from; `tone` 0..9 washes it towards a pastel of its own hue.
Plate samplePhoto(int w, int h, int tone) {
    // A negative tone skips the wash and leaves the scene in its full colours. All shapes are
    // placed in fractions of the width and height, so the scene scales with the requested size.
    Plate p(w, h, kWhite);
    const Colour wash[10] = {{0xF6, 0xC9, 0xD4}, {0xF9, 0xDD, 0xB8}, {0xFA, 0xF0, 0xB4}, {0xD4, 0xEE, 0xBE},
                             {0xBF, 0xE6, 0xE0}, {0xBE, 0xD8, 0xF2}, {0xD2, 0xC8, 0xF0}, {0xEC, 0xC6, 0xEA},
                             {0xE6, 0xE0, 0xD2}, {0xF2, 0xF2, 0xF2}};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double u = double(x) / w, v = double(y) / h;
            // Two sine waves shape the horizon. Their heights add up to at most 0.12, so hill
            // stays between 0.48 and 0.72, and neither v / hill nor the division by 1 - hill can
            // meet a zero.
            const double hill = 0.6 + 0.08 * std::sin(u * 9.0) + 0.04 * std::sin(u * 23.0 + 1.0);
            Colour c = v < hill ? mix(Colour{0x5A, 0x96, 0xEB}, Colour{0xC8, 0xE0, 0xFA}, v / hill)
                                : mix(Colour{0x4E, 0x9A, 0x3A}, Colour{0x2A, 0x5E, 0x22}, (v - hill) / (1 - hill));
            // The vertical distance is scaled by h / w so that both distances are measured in
            // widths and the sun comes out round. At 96 x 72 the limit of 0.006 gives a radius of
            // about 7.4 pixels.
            const double sx = u - 0.78, sy = (v - 0.2) * h / w;
            if (sx * sx + sy * sy < 0.006)
                c = Colour{0xFF, 0xD8, 0x40};
            // The house covers whatever sky or hill lies behind it, and the smaller, darker
            // rectangle inside it is its door. The wash comes after this, so it tints all of the
            // scene evenly.
            if (u > 0.2 && u < 0.42 && v > 0.5 && v < 0.75)
                c = (u > 0.28 && u < 0.34 && v > 0.62) ? Colour{0x5A, 0x32, 0x1E} : Colour{0xD2, 0x5A, 0x3C};
            // The remainder keeps the index inside the ten washes. At 0.55 the wash outweighs the
            // scene a little, which leaves the shapes visible under the tint.
            if (tone >= 0)
                c = mix(c, wash[tone % 10], 0.55);
            p.set(x, y, c);
        }
    return p;
}

// ---- The enhance option panels' pictures: buttons, check marks, icons and scales ----

// A picture of the enhance panels drawn to what it shows, or false when the
// name is none of theirs (the generic plate is written instead).
bool writeEnhancePanelPicture(const fs::path& folder, const NamedPicture& picture, Colour accent) {
    const std::string name = picture.name;
    const Colour ink{0x3A, 0x4A, 0x5C}, light = mix(accent, kWhite, 0.6), dark = mix(accent, kBlack, 0.3);
    // Writes the colour picture and its mask, both packed. The "m" follows the state number, so
    // state 1 of "Checkbox" becomes Checkbox2.bmp and Checkbox2m.bmp. If the colour file fails,
    // the mask is not attempted.
    auto save = [&](const Plate& p, int state) {
        const std::string stem = picture.states > 1 ? name + std::to_string(state + 1) : name;
        return writeBmp(folder / (stem + ".bmp"), p, false, true) && writeBmp(folder / (stem + "m.bmp"), p, true, true);
    };
    // Measures from pixel indices, so the middle of a 14-pixel plate is 6.5. It sets colours only:
    // on a plate from blank, the disc shows just where paint has already made the pixels opaque.
    auto disc = [](Plate& p, double cx, double cy, double r, Colour c) {
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r)
                    p.set(x, y, c);
    };
    // Only what is drawn shows: everything starts transparent.
    auto blank = [](int w, int h) {
        Plate p(w, h, kWhite);
        std::fill(p.mask.begin(), p.mask.end(), uint8_t(0));
        return p;
    };
    // Sets the colour and makes the pixel opaque in one step, as a plate from blank needs. The
    // mask is indexed directly here, so the bounds have to be checked first.
    auto paint = [](Plate& p, int x, int y, Colour c) {
        if (x >= 0 && y >= 0 && x < p.width && y < p.height) {
            p.set(x, y, c);
            p.mask[size_t(y) * p.width + x] = 255;
        }
    };
    bool ok = true;
    if (name == "optionbuttonborder" || name == "lbuttonborder") {
        for (int s = 0; s < picture.states; ++s) {
            // All states share one dark edge and differ only in the fill. The corners cleared next
            // are those of this 30 x 26 size, so the two lines have to change together.
            Plate p = framed(30, 26, stateColour(mix(accent, kWhite, 0.45), s), dark);
            p.clear(0, 0), p.clear(29, 0), p.clear(0, 25), p.clear(29, 25);
            ok = save(p, s) && ok;
        }
        return ok;
    }
    if (name == "Checkbox" || name == "radiobutton") {
        const bool round = name == "radiobutton";
        // States: normal, checked, pointer over, disabled.
        for (int s = 0; s < picture.states; ++s) {
            Plate p = blank(14, 14);
            const Colour edge = s == 3 ? mix(ink, kWhite, 0.6) : ink;
            const Colour face = s == 2 ? light : kWhite;
            for (int y = 0; y < 14; ++y)
                for (int x = 0; x < 14; ++x) {
                    // For the round face, pixels up to 6.5 from the middle belong to the button
                    // and those beyond 5.3 form its ring, a little over one pixel wide. Pixels
                    // outside the circle are never painted and stay transparent.
                    const double d = std::hypot(x - 6.5, y - 6.5);
                    const bool inside = round ? d <= 6.5 : true;
                    const bool border = round ? d > 5.3 : (x == 0 || y == 0 || x == 13 || y == 13);
                    if (inside)
                        paint(p, x, y, border ? edge : face);
                }
            if (s == 1) {
                if (round)
                    disc(p, 6.5, 6.5, 2.8, dark);
                else
                    for (int i = 0; i < 8; ++i) {
                        // The tick is two strokes. The short one goes down from (3, 6) to (6, 9),
                        // painting each point twice because of i / 2; the long one climbs from (6,
                        // 9) to (9, 2), two rows for each column.
                        paint(p, 3 + i / 2, 6 + i / 2, dark);
                        paint(p, 6 + i / 2, 9 - i, dark);
                    }
            }
            ok = save(p, s) && ok;
        }
        return ok;
    }
    if (name == "lighten" || name == "darken" || name == "auto") {
        for (int s = 0; s < picture.states; ++s) {
            Plate p = framed(32, 32, stateColour(mix(accent, kWhite, 0.55), s), dark);
            const Colour sun = name == "darken" ? Colour{0x50, 0x50, 0x70} : Colour{0xF2, 0xB8, 0x30};
            // The plate is opaque from the start, so disc is enough here. The disabled state fades
            // the sun towards the face colour as well, to match its paler plate.
            disc(p, 15.5, 15.5, 7, s == 3 ? mix(sun, kFace, 0.6) : sun);
            // "auto" gets a diagonal from (4, 27) to (27, 4). The other two get a triangle that
            // widens from 2 to 12 pixels: for "lighten" it starts at row 3 and points up, for
            // "darken" it starts at row 28 and points down.
            if (name == "auto")
                for (int i = 4; i < 28; ++i)
                    p.set(i, 31 - i, ink);
            else
                for (int i = 0; i < 6; ++i)
                    for (int x = 15 - i; x <= 16 + i; ++x)
                        p.set(x, name == "lighten" ? 3 + i : 28 - i, ink);
            ok = save(p, s) && ok;
        }
        return ok;
    }
    if (name == "bright" || name == "contrast" || name == "hue" || name == "saturation" || name == "sharp-icon") {
        for (int s = 0; s < picture.states; ++s) {
            Plate p = blank(16, 16);
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x) {
                    const double d = std::hypot(x - 7.5, y - 7.5);
                    // Skipped pixels keep the zero mask from blank, which gives all five icons the
                    // same round outline.
                    if (d > 7.2)
                        continue;
                    Colour c = ink;
                    // Inside 4.5 pixels the sun is solid. Outside, the angle times 4 is cut to an
                    // integer, and odd results turn white, so the rays change colour every quarter
                    // of a radian.
                    if (name == "bright")
                        c = d < 4.5 ? Colour{0xF2, 0xB8, 0x30} : (int(std::atan2(y - 7.5, x - 7.5) * 4) % 2 ? kWhite : Colour{0xF2, 0xB8, 0x30});
                    else if (name == "contrast")
                        c = x < 8 ? kBlack : kWhite;
                    else if (name == "hue")
                        c = mix(Colour{0xE0, 0x30, 0x30}, Colour{0x30, 0x60, 0xE0}, x / 15.0);
                    else if (name == "saturation")
                        c = mix(Colour{0x90, 0x90, 0x90}, Colour{0xE0, 0x30, 0x30}, x / 15.0);
                    else  // sharp-icon: blurred in state 1, sharp in state 2
                        c = s == 0 ? mix(ink, kWhite, std::min(1.0, d / 7.2)) : (d < 5 ? ink : kWhite);
                    paint(p, x, y, c);
                }
            ok = save(p, s) && ok;
        }
        return ok;
    }
    if (name == "zoompos") {
        Plate p = blank(160, 6);
        // A ruler: a line along the top, a tick 3 pixels deep every 16 pixels, and one 5 pixels
        // deep at 0, 80 and 159. The last column is named separately because 160 would already lie
        // outside the picture.
        for (int x = 0; x < 160; ++x) {
            paint(p, x, 0, ink);
            if (x % 16 == 0 || x == 159)
                for (int y = 1; y < (x % 80 == 0 || x == 159 ? 6 : 4); ++y)
                    paint(p, x, y, ink);
        }
        return save(p, 0);
    }
    if (name == "prevthumb" || name == "nextthumb") {
        // The file list's paging buttons: an arrow on a narrow plate per state.
        const bool next = name == "nextthumb";
        for (int st = 0; st < picture.states; ++st) {
            Plate p = framed(16, 36, stateColour(mix(accent, kFace, 0.35), st), kEdge);
            // Row 18 is the longest with 6 pixels, and each row away from it loses one, down to
            // none at rows 12 and 24. For "nextthumb" the rows grow from column 5 to the right;
            // for "prevthumb" they grow from column 10 to the left.
            for (int y = 12; y < 25; ++y)
                for (int x = 0; x < 6 - std::abs(y - 18); ++x)
                    p.set(next ? 5 + x : 10 - x, y, kEdge);
            ok = save(p, st) && ok;
        }
        return ok;
    }
    if (name == "hideleft" || name == "hideright") {
        // The hide handles: the arrows of the layout's own hide plates.
        const bool right = name == "hideright";
        // Size, colours and arrow repeat the hide plates of writeLayoutPlates. Change both
        // together, or the archive pictures and the layout plates no longer match.
        Plate p = framed(12, 40, mix(accent, kFace, 0.5), kEdge);
        for (int y = 14; y < 26; ++y)
            for (int x = 0; x < 6 - std::abs(y - 20); ++x)
                p.set(right ? 3 + x : 8 - x, y, kEdge);
        return save(p, 0);
    }
    if (name == "autoenhance_back") {
        // A light frame around the auto-enhance choices, close to the pane.
        Plate p = framed(120, 48, mix(kPane, kWhite, 0.5), mix(kFace, kEdge, 0.35));
        return save(p, 0);
    }
    if (name == "colorbar") {
        Plate p(120, 12, kWhite);
        // Dividing by 119 and not 120 lets the last column reach the end colour exactly.
        for (int x = 0; x < 120; ++x)
            for (int y = 0; y < 12; ++y)
                p.set(x, y, mix(Colour{0x30, 0x90, 0xE0}, Colour{0xF0, 0xA0, 0x30}, x / 119.0));
        return save(p, 0);
    }
    if (name == "signscroll_dec" || name == "signscroll_inc") {
        for (int s = 0; s < picture.states; ++s) {
            Plate p = framed(16, 16, stateColour(mix(kFace, kWhite, 0.4), s), mix(kFace, kEdge, 0.5));
            // The minus bar covers columns 4 to 11 in rows 7 and 8, centred on the 16-pixel plate.
            // The plus adds the same bar turned upright, so both signs have equal strokes.
            for (int x = 4; x < 12; ++x)
                p.set(x, 7, ink), p.set(x, 8, ink);
            if (name == "signscroll_inc")
                for (int y = 4; y < 12; ++y)
                    p.set(7, y, ink), p.set(8, y, ink);
            ok = save(p, s) && ok;
        }
        return ok;
    }
    // Tells the caller that nothing was drawn, so it goes on to writeArchivePicture.
    return false;
}

// The paint panel's tool faces: a small plate per state (normal, checked,
// pointer over, disabled) with the tool's glyph; the colour button's plate
// with a sunken well the panel fills with the colour; the texture strip's
// paging arrows. Answers -1 for any other picture.
struct Glyph {
    // Drawing goes straight into the caller's plate through this reference, so the plate has to
    // outlive the glyph and be written only after the drawing is done. The mask is not touched.
    Plate& p;
    Colour ink;
    // Coordinates are continuous and a pixel's middle lies at + 0.5, unlike disc above, which
    // measures from pixel indices. The loops search one pixel beyond the radius so that rounding
    // cannot cut off the rim; set drops what falls outside the plate.
    void dot(double cx, double cy, double r) {
        for (int y = int(cy - r - 1); y <= int(cy + r + 1); ++y)
            for (int x = int(cx - r - 1); x <= int(cx + r + 1); ++x)
                if ((x + 0.5 - cx) * (x + 0.5 - cx) + (y + 0.5 - cy) * (y + 0.5 - cy) <= r * r)
                    p.set(x, y, ink);
    }
    // Stamps dots at most half a pixel apart, so even a thin stroke has no gaps: a length of 10
    // gives n = 21 and steps of about 0.48. The + 1 keeps n above zero, so a line of no length
    // still draws its dot and does not divide by zero.
    void line(double x0, double y0, double x1, double y1, double r) {
        const int n = int(std::hypot(x1 - x0, y1 - y0) * 2) + 1;
        for (int i = 0; i <= n; ++i)
            dot(x0 + (x1 - x0) * i / n, y0 + (y1 - y0) * i / n, r);
    }
    // The right and bottom bounds are excluded: box(5, 5, 15, 15) fills 10 x 10 pixels.
    void box(int x0, int y0, int x1, int y1) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                p.set(x, y, ink);
    }
};

// The coordinates are fixed for the 20 x 20 plate that writePaintPicture makes, except for "left"
// and "right", which expect 16 x 16. A new plate size needs new numbers here. An unknown tool
// draws nothing and leaves the plate bare.
void drawToolGlyph(Glyph& g, const std::string& tool) {
    if (tool == "brush") {
        g.line(15, 4, 9, 11, 1.2);
        g.dot(7, 14, 3);
    } else if (tool == "pen") {
        g.line(15, 4, 6, 13, 0.7);
        g.dot(5, 15, 1);
    } else if (tool == "airbrush") {
        // Fourteen dots, all 5 pixels from the middle. The step of 2.4 radians puts each dot well
        // away from the one before it, so the ring looks sprayed and not drawn.
        for (int i = 0; i < 14; ++i)
            g.dot(10 + 5 * std::cos(i * 2.4), 10 + 5 * std::sin(i * 2.4), 0.7);
    } else if (tool == "fill") {
        g.line(5, 9, 11, 3, 1);
        g.line(11, 3, 16, 9, 1);
        g.line(16, 9, 10, 15, 1);
        g.line(10, 15, 5, 9, 1);
        g.dot(16, 15, 1.8);
    } else if (tool == "eraser") {
        g.box(5, 8, 15, 13);
    } else if (tool == "line") {
        g.line(4, 15, 16, 5, 0.9);
    } else if (tool == "smudge") {
        for (int x = 3; x <= 17; ++x)
            g.dot(x, 10 + 3 * std::sin((x - 3) * 0.6), 0.9);
    } else if (tool == "sharpen") {
        g.line(10, 3, 4, 16, 0.8);
        g.line(10, 3, 16, 16, 0.8);
        g.line(4, 16, 16, 16, 0.8);
    } else if (tool == "blur") {
        g.dot(10, 11, 5);
    } else if (tool == "lighten") {
        g.dot(10, 10, 3);
        // 0.785 is about an eighth of a full turn, which gives eight even rays. They run from 5 to
        // 7 pixels, leaving a gap around the dot of radius 3.
        for (int i = 0; i < 8; ++i)
            g.line(10 + 5 * std::cos(i * 0.785), 10 + 5 * std::sin(i * 0.785), 10 + 7 * std::cos(i * 0.785),
                   10 + 7 * std::sin(i * 0.785), 0.6);
    } else if (tool == "darken") {
        g.dot(10, 10, 6);
    } else if (tool == "clone") {
        // Both boxes use the same ink, so where they overlap, from 9 to 11, they merge into one
        // stepped shape.
        g.box(4, 4, 12, 12);
        g.box(9, 9, 17, 17);
    } else if (tool == "eyedropper") {
        g.line(15, 5, 6, 14, 1);
        g.dot(15, 5, 2.5);
    } else if (tool == "solid") {
        g.box(5, 5, 15, 15);
    } else if (tool == "pattern") {
        // A checkerboard of four by four cells, 3 pixels each, from 4 to 15. Only cells with an
        // even sum of row and column are filled; the others show the plate.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                if ((x + y) % 2 == 0)
                    g.box(4 + x * 3, 4 + y * 3, 7 + x * 3, 7 + y * 3);
    } else if (tool == "left" || tool == "right") {
        // Column i is 2 * i + 1 pixels high around row 8. For "left" the tip is at column 5 and
        // the base at 9; for "right" the tip is at 10 and the base at 6.
        for (int i = 0; i < 5; ++i)
            for (int j = -i; j <= i; ++j)
                g.p.set(tool == "left" ? 5 + i : 10 - i, 8 + j, g.ink);
    }
}

// Maps archive names to glyphs by exact, case-sensitive comparison. Several names may share one
// glyph, as "paint00-" and "BrushRadio" do. The empty string means that the picture is not a paint
// tool, and writePaintPicture relies on that.
std::string paintTool(const std::string& name) {
    static const std::pair<const char*, const char*> kTools[] = {
        {"paint00-", "brush"}, {"paint01-", "pen"},      {"paint02-", "airbrush"}, {"paint1-", "fill"},
        {"paint2-", "eraser"}, {"paint3-", "line"},      {"paint4-", "smudge"},   {"paint5-", "sharpen"},
        {"paint6-", "blur"},   {"paint7-", "lighten"},   {"paint8-", "darken"},   {"paint9-", "clone"},
        {"eyedropper", "eyedropper"}, {"BrushRadio", "brush"}, {"PenRadio", "pen"}, {"AirBrushRadio", "airbrush"},
        {"SolidFillRadio", "solid"}, {"PatternFillRadio", "pattern"}, {"scrollbuttom1-", "left"},
        {"scrollbuttom2-", "right"}};
    for (const auto& [archive, tool] : kTools)
        if (name == archive)
            return tool;
    return "";
}

// Three answers: 1 when written, 0 when a write failed, -1 when the name is not a paint picture.
// Compare the number and do not use it as a truth value, since -1 would count as true.
int writePaintPicture(const fs::path& folder, const NamedPicture& picture, Colour accent) {
    const std::string name = picture.name;
    bool ok = true;
    if (name == "paint-color") {
        Plate p = framed(40, 22, mix(accent, kFace, 0.6), kEdge);
        // The well covers columns 4 to 35 and rows 4 to 17. Darkening only its top and left lines
        // makes it look sunken; the rest stays white.
        for (int y = 4; y < 18; ++y)
            for (int x = 4; x < 36; ++x)
                p.set(x, y, x == 4 || y == 4 ? mix(kEdge, kFace, 0.4) : kWhite);
        return writeBmp(folder / (name + ".bmp"), p, false, true) && writeBmp(folder / (name + "m.bmp"), p, true, true)
                   ? 1
                   : 0;
    }
    const std::string tool = paintTool(name);
    if (tool.empty())
        return -1;
    // The paging arrows use the smaller plate that their glyph coordinates are made for.
    const int side = tool == "left" || tool == "right" ? 16 : 20;
    for (int s = 0; s < picture.states; ++s) {
        // States: 1 normal, 2 checked, 3 pointer over, 4 disabled.
        const Colour plate = s == 1 ? mix(accent, kBlack, 0.1) : s == 2 ? mix(accent, kWhite, 0.6)
                             : s == 3 ? mix(kFace, kWhite, 0.3) : mix(kFace, kWhite, 0.5);
        // The ink follows the plate: white on the dark checked plate, faded when disabled, and the
        // edge colour otherwise. Tools with three states, such as "eyedropper" and the radio
        // pictures, end with the pointer-over face and never use the disabled colours.
        const Colour ink = s == 1 ? kWhite : s == 3 ? mix(kEdge, kFace, 0.7) : kEdge;
        Plate p = framed(side, side, plate, mix(accent, kEdge, 0.5));
        // Clearing the corners before the glyph is drawn is fine, because Glyph changes colours
        // only and cannot make them opaque again.
        p.clear(0, 0);
        p.clear(side - 1, 0);
        p.clear(0, side - 1);
        p.clear(side - 1, side - 1);
        Glyph g{p, ink};
        drawToolGlyph(g, tool);
        std::string stem = picture.states > 1 ? name + std::to_string(s + 1) : name;
        ok = writeBmp(folder / (stem + ".bmp"), p, false, true) && ok;
        ok = writeBmp(folder / (stem + "m.bmp"), p, true, true) && ok;
    }
    return ok ? 1 : 0;
}

// Declared ahead because writeArchivePicture ends in it, while its body comes later.
bool writeStatePlates(const fs::path& folder, const NamedPicture& picture, int w, int h, Colour accent);

// Picks the drawing by name: paint tools first, then the sample photos, the palette, and a framed
// plate for the rest. The generic plate accepts every name, so a picture with a drawing of its own
// has to be caught before the end.
bool writeArchivePicture(const fs::path& folder, const NamedPicture& picture, Colour accent) {
    std::string name = picture.name;
    // Only -1 lets the name go on to the tests below. A failed paint picture is reported as a
    // failure here and is not replaced by a generic plate.
    if (int paint = writePaintPicture(folder, picture, accent); paint >= 0)
        return paint == 1;
    if (name == "EffectOrg" || name == "Pastel") {
        bool ok = true;
        for (int s = 0; s < picture.states; ++s) {
            // The state serves as the tone, so Pastel1 to Pastel10 show washes 0 to 9, while
            // "EffectOrg" passes -1 and stays unwashed. The photo never clears its mask, so the
            // mask files are fully opaque.
            Plate p = samplePhoto(96, 72, name == "Pastel" ? s : -1);
            std::string stem = picture.states > 1 ? name + std::to_string(s + 1) : name;
            ok = writeBmp(folder / (stem + ".bmp"), p, false, true) && ok;
            ok = writeBmp(folder / (stem + "m.bmp"), p, true, true) && ok;
        }
        return ok;
    }
    if (name == "ColorPattern") {
        // The colour picker's palette: swatches in the mask, black gaps.
        skingen::PaletteArt art = skingen::drawPalette();
        Plate p(art.width, art.height, kBlack);
        // Copies by plain index, which works because the palette is taken to have the plate's
        // layout: one mask byte and three colour bytes per pixel, in the same row order. The mask
        // must not hold more than width * height entries.
        for (size_t i = 0; i < art.mask.size(); ++i) {
            p.colour[i] = Colour{art.rgb[i * 3], art.rgb[i * 3 + 1], art.rgb[i * 3 + 2]};
            p.mask[i] = art.mask[i];
        }
        return writeBmp(folder / (name + ".bmp"), p, false, true) && writeBmp(folder / (name + "m.bmp"), p, true, true);
    }
    int w, h;
    archiveSize(name, &w, &h);
    return writeStatePlates(folder, picture, w, h, accent);
}

// One framed plate per state at w x h with its mask (rounded corners); a
// name with an extension is one picture under that name.
bool writeStatePlates(const fs::path& folder, const NamedPicture& picture, int w, int h, Colour accent) {
    const std::string name = picture.name;
    bool ok = true;
    // A dot in the name means that the name is already complete. Such a picture gets no state
    // number, no cleared corners and no mask file, but is still packed.
    if (name.find('.') != std::string::npos) {
        Plate p = framed(w, h, mix(accent, kFace, 0.5), kEdge);
        return writeBmp(folder / name, p, false, true);
    }
    for (int s = 0; s < picture.states; ++s) {
        // The accent is softened towards the face colour before the state is applied, so pointer
        // over and pressed stand out from a calmer normal plate.
        Plate p = framed(w, h, stateColour(mix(accent, kFace, 0.35), s), kEdge);
        // Rounded corners through the mask.
        p.clear(0, 0);
        p.clear(w - 1, 0);
        p.clear(0, h - 1);
        p.clear(w - 1, h - 1);
        // The number must match the one-based state suffix used by the other writers of this
        // folder, since the names have one scheme in common.
        std::string stem = picture.states > 1 ? name + std::to_string(s + 1) : name;
        ok = writeBmp(folder / (stem + ".bmp"), p, false, true) && ok;
        ok = writeBmp(folder / (stem + "m.bmp"), p, true, true) && ok;
    }
    return ok;
}

// The plates of a main screen's layout, named after the module's prefix.
bool writeLayoutPlates(const fs::path& folder, const std::string& prefix, Colour accent) {
    bool ok = true;
    // Writes a complete BMP with its file header, unlike the packed archive pictures. The prefix
    // goes in front, so "cr" and "_back.bmp" give cr_back.bmp. The result gathers in ok, and each
    // plate is tried even after a failure.
    auto plate = [&](const char* name, const Plate& p) { ok = writeBmp(folder / (prefix + name), p, false) && ok; };
    plate("_back.bmp", framed(32, 32, kFace, mix(kFace, kEdge, 0.3)));
    plate("_toolbar.bmp", framed(120, 40, mix(accent, kFace, 0.55), kEdge));
    plate("_pane.bmp", framed(40, 40, kPane, mix(kFace, kEdge, 0.5)));
    plate("_header.bmp", framed(40, 24, accent, kEdge));
    plate("_view.bmp", framed(32, 32, Colour{0x9A, 0xA3, 0xAE}, kEdge));
    plate("_strip.bmp", framed(40, 40, mix(kPane, accent, 0.08), mix(kFace, kEdge, 0.5)));
    plate("_sep.bmp", framed(16, 8, mix(accent, kFace, 0.3), kEdge));
    plate("_btn.bmp", framed(40, 24, mix(accent, kFace, 0.35), kEdge));
    plate("_btn_hover.bmp", framed(40, 24, mix(accent, kWhite, 0.3), kEdge));
    plate("_btn_p.bmp", framed(40, 24, mix(accent, kBlack, 0.2), kEdge));
    plate("_sb_dec.bmp", framed(16, 16, mix(kFace, kEdge, 0.15), kEdge));
    plate("_sb_inc.bmp", framed(16, 16, mix(kFace, kEdge, 0.15), kEdge));
    plate("_sb_track.bmp", framed(16, 16, kPane, mix(kFace, kEdge, 0.3)));
    plate("_sb_thumb.bmp", framed(16, 16, mix(accent, kFace, 0.4), kEdge));
    // The hide arrows: a triangle pointing left or right on a small plate.
    for (int right = 0; right < 2; ++right) {
        Plate p = framed(12, 40, mix(accent, kFace, 0.5), kEdge);
        for (int y = 14; y < 26; ++y) {
            // The arrow is 6 pixels long at row 20 and loses one per row on either side: none at
            // row 14, one at row 25.
            int reach = 6 - std::abs(y - 20);
            for (int x = 0; x < reach; ++x)
                p.set(right ? 3 + x : 8 - x, y, kEdge);
        }
        plate(right ? "_hideright.bmp" : "_hideleft.bmp", p);
    }
    return ok;
}

}  // namespace

// The print module's archive pictures: the window's 33 and the 6 of its
// dialogs and thumbnail cells (the photo picture of the layout drawings is
// drawn by the module itself).
const NamedPicture kPrintImages[] = {
    {"dowhatline", 1}, {"linevert", 1}, {"Scr_Scale", 1}, {"Scr_Scale_Slider", 2}, {"toolbarframe", 1},
    {"albumframe", 2}, {"prinlayout1-", 4}, {"prinlayout2-", 4}, {"printbut", 4}, {"primain-bg", 2},
    {"print-setup", 4}, {"ae_frame", 1}, {"printbut1-", 4}, {"printbut4-", 4}, {"printbut5-", 4},
    {"printbut6-", 4}, {"printbut7-", 4}, {"prevthumb", 3}, {"nextthumb", 3}, {"Checkbox", 5},
    {"radiobutton", 4}, {"copywnd", 2}, {"signscroll_dec", 3}, {"signscroll_inc", 3}, {"viewtemplate", 4},
    {"setupicon", 4}, {"adjusticon", 4}, {"hideleft", 1}, {"hideright", 1}, {"fullview5-", 4},
    {"fullview6-", 4}, {"Crop", 1}, {"Mssg", 1},
    {"fileablum", 1}, {"album", 1}, {"DialogRgn", 1}, {"dialogbutton", 3}, {"resizedlgmask", 1},
};

// A print picture's size: wide enough for its elements' borders and insets
// with room for a caption between them (the print button keeps 35 on the
// left and 9 on the right, the tabs 30 or 22 and 9, the dialog pieces up to
// 28 and 17); icons and check marks are small squares.
void printPictureSize(const std::string& name, int* w, int* h) {
    struct Size {
        const char* name;
        int w, h;
    };
    // Names are compared whole, so "printbut" gets its wide plate while "printbut1-" does not
    // match and takes its size from archiveSize, 40 x 32. A new name needs a row here only if that
    // general size does not suit it.
    static const Size kSizes[] = {
        {"printbut", 150, 44}, {"prinlayout1-", 96, 28}, {"prinlayout2-", 96, 28}, {"print-setup", 96, 40},
        {"primain-bg", 120, 48}, {"ae_frame", 120, 48}, {"Checkbox", 13, 13}, {"radiobutton", 13, 13},
        {"copywnd", 30, 20}, {"setupicon", 24, 24}, {"adjusticon", 24, 24}, {"Crop", 16, 16},
        {"Mssg", 16, 16}, {"hideleft", 12, 40}, {"hideright", 12, 40}, {"dialogbutton", 80, 26},
        {"resizedlgmask", 240, 92}, {"DialogRgn", 120, 60},
        {"prevthumb", 16, 48}, {"nextthumb", 16, 48},
    };
    for (const Size& s : kSizes)
        if (name == s.name) {
            *w = s.w;
            *h = s.h;
            // Leaves before the general rule below, which would overwrite the size just set.
            return;
        }
    archiveSize(name, w, h);
}

// The share module's archive pictures: the 66 images of its skin tables and
// its progress screen's store.
const NamedPicture kShareImages[] = {
    {"optionbuttonborder", 3}, {"lbuttonborder", 3}, {"Scr_Scale", 1}, {"Scr_Scale_Slider", 2},
    {"controlborder", 1}, {"dowhatline", 1}, {"linevert", 1}, {"crop", 3}, {"fix", 3}, {"adjust", 3},
    {"submenu_middle", 3}, {"submenu_down", 3}, {"submenu_top", 3}, {"toolbarframe", 1}, {"albumframe", 2},
    {"Scr_H2", 1}, {"Scr_H2_Slider", 2}, {"Scr_V2", 1}, {"Scr_V2_Slider", 2}, {"sel_container", 1},
    {"ae_frame", 1}, {"Checkbox", 4}, {"radiobutton", 4}, {"downbutton", 3}, {"selectbutton", 3},
    {"doneicon", 3}, {"scrollcontrol", 3}, {"signscroll_dec", 3}, {"signscroll_inc", 3}, {"subclose", 3},
    {"button1-", 4}, {"button2-", 4}, {"button3-", 4}, {"button4-", 4}, {"button5-", 4}, {"button6-", 4},
    {"button7-", 4}, {"button8-", 4}, {"button9-", 4}, {"fileclose", 4}, {"prevthumb", 3}, {"nextthumb", 3},
    {"Scr_H2_Dec", 3}, {"Scr_H2_Inc", 3}, {"Scr_V2_Dec", 3}, {"Scr_V2_Inc", 3}, {"setool1-", 4},
    {"setool2-", 4}, {"setool3-", 4}, {"setool4-", 4}, {"setool5-", 4}, {"setool6-", 4}, {"bright", 1},
    {"contrast", 1}, {"hue", 1}, {"saturation", 1}, {"sharp-icon", 2}, {"Zoom", 1}, {"send", 4}, {"upload", 4},
    {"share-back", 1}, {"sign", 3}, {"save", 4}, {"point", 1}, {"hideleft", 1}, {"hideright", 1},
};
// These go through writeArchivePicture like the share images above, so apart from the names it
// draws specially they become framed plates in the share accent.
const NamedPicture kShareStates[] = {
    {"fileablum", 1}, {"brushback", 1}, {"DialogRgn", 1}, {"fuview-bg", 1}, {"loadingbk", 2}, {"dialogbutton", 3},
};

// The skin pictures of the create, enhance, print or share module
// ("create", "enhance", "print", "share").
int drawEditingSkin(const std::string& which, const fs::path& folder) {
    bool create = which == "create";
    bool print = which == "print";
    bool share = which == "share";
    // An unknown module name answers 2 before a folder or file is made. That keeps it apart from
    // 1, which means that something could not be written, and 0 for success.
    if (!create && !print && !share && which != "enhance")
        return 2;
    // The error code is not looked at: if a folder cannot be made, opening the files in it fails
    // and ok turns false. Making "archive" also creates the target folder itself, which the layout
    // plates need.
    std::error_code ec;
    fs::create_directories(folder / "archive", ec);
    fs::create_directories(folder / "loose", ec);
    // This one colour tints the whole module; the plates, archive pictures and loose pictures
    // below all derive their shades from it.
    Colour accent = create  ? Colour{0xE0, 0x8A, 0x3C}
                    : print ? Colour{0x8A, 0x93, 0x9F}
                    : share ? Colour{0x4A, 0x78, 0xB8}
                            : Colour{0x3C, 0xA0, 0x8C};
    bool ok = writeLayoutPlates(folder, create ? "cr" : print ? "pt" : share ? "sh" : "ed", accent);
    // Holds ok by reference and calls the writer before "&& ok", so one failed picture does not
    // keep the rest of the list from being written.
    auto writeAll = [&](const NamedPicture* list, size_t n) {
        for (size_t i = 0; i < n; ++i)
            ok = writeArchivePicture(folder / "archive", list[i], accent) && ok;
    };
    if (create) {
        writeAll(kCreateImages, std::size(kCreateImages));
        writeAll(kCreateStates, std::size(kCreateStates));
    } else if (print) {
        // Print skips writeArchivePicture because its sizes come from printPictureSize. Every
        // picture in its list is therefore a framed plate, including "Checkbox" and "prevthumb",
        // which the enhance module draws in detail.
        for (const NamedPicture& picture : kPrintImages) {
            int w = 0, h = 0;
            printPictureSize(picture.name, &w, &h);
            ok = writeStatePlates(folder / "archive", picture, w, h, accent) && ok;
        }
    } else if (share) {
        // Share does not call writeEnhancePanelPicture, so names it has in common with enhance,
        // such as "bright" or "radiobutton", come out as plain framed plates here.
        writeAll(kShareImages, std::size(kShareImages));
        writeAll(kShareStates, std::size(kShareStates));
    } else {
        // The panel drawings get the first try. When they answer false, writeArchivePicture writes
        // the picture; that is how "toolbarframe" gets its framed plate.
        for (const NamedPicture& picture : kEnhanceImages)
            if (!writeEnhancePanelPicture(folder / "archive", picture, accent))
                ok = writeArchivePicture(folder / "archive", picture, accent) && ok;
        writeAll(kEnhanceStates, std::size(kEnhanceStates));
    }
    // All of these get the same 24 x 24 plate. They are complete BMP files with their file header,
    // although their names end in .800.
    for (const char* name : kLoosePictures)
        ok = writeBmp(folder / "loose" / name, framed(24, 24, mix(accent, kFace, 0.3), kEdge), false) && ok;
    // Checked once at the end, so a single message covers any number of failed pictures, and the
    // files that did succeed stay in the folder.
    if (!ok) {
        std::fprintf(stderr, "skingen: could not write the %s skin's pictures into %s\n", which.c_str(),
                     folder.string().c_str());
        return 1;
    }
    return 0;
}

// The photo book's skin pictures: the workspace family's plates and every
// picture of its skin tables in the archive folder.
// The photo-book wizard's frame and page backgrounds, at their screens'
// sizes, with the radio faces of its first page. Each goes beside the layout
// and, loose, into "loose\" for the labels that cut their background from it.
static bool writeWizardPictures(const fs::path& folder, Colour accent) {
    std::error_code ec;
    // The photo book's caller makes only "archive", so this folder has to exist before both writes
    // its second copies.
    fs::create_directories(folder / "loose", ec);
    bool ok = true;
    auto both = [&](const std::string& name, const Plate& p) {
        ok = writeBmp(folder / name, p, false) && ok;
        ok = writeBmp(folder / "loose" / name, p, false) && ok;
    };
    Plate frame = framed(421, 384, kFace, kEdge);
    // The same rows and the same blend as the title band in the book dialogs' pictures, which use
    // equal colours, so the wizard and the dialogs match. Rows 1 to 32 and columns 1 to 419 leave
    // the frame's edge uncovered.
    for (int y = 1; y < 33; ++y)
        for (int x = 1; x < 420; ++x)
            frame.set(x, y, mix(accent, kEdge, 0.25 + 0.4 * y / 32.0));
    both("folivra_wizarddlg.bmp", frame);
    const char* pages[] = {"folivra_wizarda.bmp", "folivra_wizardb.bmp", "folivra_wizardc.bmp"};
    for (const char* page : pages) {
        // The bands painted next cover rows 8 to 29 and 130 to 151. They run from column 6 to 390,
        // which leaves 6 pixels free on either side of the 397.
        Plate p = framed(397, 300, kPane, mix(kFace, kEdge, 0.4));
        // A soft band under each heading row.
        for (int band : {8, 130})
            for (int y = band; y < band + 22; ++y)
                for (int x = 6; x < 391; ++x)
                    p.set(x, y, mix(kPane, accent, 0.12));
        both(page, p);
    }
    // Radio faces wide enough for the option captions drawn into them.
    for (int state = 0; state < 4; ++state) {
        // The button takes up only the left 22 columns. The rest stays in the flat pane colour as
        // room for the caption.
        Plate r(220, 22, kPane);
        // The state combines two things: 2 and 3 are switched on, and odd numbers have the pointer
        // over them. The list of names below has to keep this order.
        const bool on = state >= 2;
        for (int y = 0; y < 22; ++y)
            for (int x = 0; x < 22; ++x) {
                const double d = std::hypot(x - 9.5, y - 10.5);
                // From the outside in: a ring beyond 6 pixels, then the face, white or slightly
                // tinted under the pointer, and an accent dot inside 3.5 when switched on. Pixels
                // further out than 7.5 keep the pane colour.
                if (d < 7.5)
                    r.set(x, y, d > 6 ? kEdge : (on && d < 3.5 ? accent : (state % 2 ? mix(kWhite, accent, 0.2) : kWhite)));
            }
        static const char* names[] = {"pb_radio_off.bmp", "pb_radio_hover.bmp", "pb_radio_on.bmp", "pb_radio_onhover.bmp"};
        // Unlike the backgrounds, these go only beside the layout and not into "loose".
        ok = writeBmp(folder / names[state], r, false) && ok;
    }
    return ok;
}

namespace {

// The text panel's pictures: its plate with the title band, the divider
// line, and the two whole-panel backgrounds of the shadow states.
bool writeTextPanelPictures(const fs::path& folder, Colour accent, const char* plate = "folivra_text.bmp") {
    auto panel = [&](int w, int h) {
        Plate p = framed(w, h, Colour{0xF4, 0xF2, 0xF1}, mix(kFace, kEdge, 0.5));
        // The band fills rows 1 to 23 and darkens downwards, from about 0.11 to 0.24 of black. The
        // test against h - 1 would keep the bottom edge intact on a very low panel.
        for (int y = 1; y < 24 && y < h - 1; ++y)
            for (int x = 1; x < w - 1; ++x)
                p.set(x, y, mix(accent, kBlack, 0.1 + 0.15 * y / 24.0));
        return p;
    };
    bool ok = writeBmp(folder / plate, panel(40, 40), false);
    // A flat plate, because framed at a height of 2 would turn both rows into edge colour.
    ok = writeBmp(folder / "CompartLine.bmp", Plate(16, 2, mix(kFace, kEdge, 0.6)), false) && ok;
    // Both .ui files hold ordinary 24-bit BMP data. They differ only in height, 330 against 260.
    ok = writeBmp(folder / "textshadow.ui", panel(420, 330), false) && ok;
    ok = writeBmp(folder / "TextNoShadow.ui", panel(420, 260), false) && ok;
    return ok;
}

}  // namespace

int drawPhotoBookSkin(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder / "archive", ec);
    const Colour accent{0x5A, 0x7E, 0xC8};
    bool ok = writeLayoutPlates(folder, "pb", accent);
    // Without a third argument the text plate is named folivra_text.bmp; the calendar passes its
    // own name.
    ok = writeTextPanelPictures(folder, accent) && ok;
    for (const NamedPicture& picture : kPhotoBookImages)
        ok = writeArchivePicture(folder / "archive", picture, accent) && ok;
    for (const NamedPicture& picture : kPhotoBookStates)
        ok = writeArchivePicture(folder / "archive", picture, accent) && ok;
    // Both of these calls create the "loose" folder they need, so neither depends on the other
    // having run first.
    ok = writeWizardPictures(folder, accent) && ok;
    ok = skingen::writeBookDialogPictures(folder) && ok;
    if (!ok) {
        std::fprintf(stderr, "skingen: could not write the photo book skin's pictures into %s\n",
                     folder.string().c_str());
        return 1;
    }
    return 0;
}

// The calendar's skin pictures: the workspace family's plates in its own
// accent, and the pictures of its skin tables (the photo book's, with the
// photo-edge button in place of the photo plate).
int drawCalendarSkin(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder / "archive", ec);
    const Colour accent{0xC8, 0x74, 0x4A};
    bool ok = writeLayoutPlates(folder, "cal", accent);
    for (const NamedPicture& picture : kPhotoBookImages)
        ok = writeArchivePicture(folder / "archive", picture, accent) && ok;
    // Added on top of the photo book's whole list. The name contains "button", so archiveSize
    // makes it 96 x 28, and its four states run from normal to disabled.
    ok = writeArchivePicture(folder / "archive", NamedPicture{"PhoEdg_button-", 4}, accent) && ok;
    // The text panel is drawn in the calendar's accent and saved under a name of its own; the
    // divider and the two .ui backgrounds keep the names used in the photo book's skin.
    ok = writeTextPanelPictures(folder, accent, "proj_text.bmp") && ok;
    for (const NamedPicture& picture : kPhotoBookStates)
        ok = writeArchivePicture(folder / "archive", picture, accent) && ok;
    if (!ok) {
        std::fprintf(stderr, "skingen: could not write the calendar skin's pictures into %s\n",
                     folder.string().c_str());
        return 1;
    }
    return 0;
}
