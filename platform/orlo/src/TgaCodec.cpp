// TGA files: colour-mapped (8-bit indices, 15- to 32-bit map entries), true
// colour (15, 16, 24, 32 bits) and grey (8 bits), raw or run-length encoded,
// any origin corner. 32-bit files give their alpha. Written as grey (type 3),
// colour-mapped (type 1) or run-length encoded 24 bits (type 10).
#include "Codecs.h"

#include <cstring>

namespace orlo {

namespace {

// Converts one stored pixel or map entry. `alpha` may be null, as it is for map entries, and gets
// 255 for depths other than 32.
Rgb fromEntry(const uint8_t* p, int bits, uint8_t* alpha) {
    if (bits == 15 || bits == 16) {
        int v = p[0] | p[1] << 8;
        // Repeating the top bits in the low ones stretches 5 bits over the full byte: 31 becomes
        // 248 | 7 = 255 and 16 becomes 128 | 4 = 132.
        auto widen = [](int c) { return uint8_t((c << 3) | (c >> 2)); };
        if (alpha) *alpha = 255;
        // Blue is in the lowest five bits, then green, then red; the top bit is ignored. 0x7C00 is
        // therefore pure red.
        return Rgb{widen(v & 0x1F), widen((v >> 5) & 0x1F), widen((v >> 10) & 0x1F), 0};
    }
    if (alpha) *alpha = bits == 32 ? p[3] : 255;
    return Rgb{p[0], p[1], p[2], 0};
}

}  // namespace

std::optional<Decoded> readTga(std::span<const uint8_t> data) {
    Reader r(data);
    // The header has no padding and is read strictly in field order, which works because
    // declarators are evaluated from left to right.
    int idLength = r.u8(), mapType = r.u8(), type = r.u8();
    int mapFirst = r.le16(), mapLength = r.le16(), mapBits = r.u8();
    r.le16();
    r.le16();
    int w = r.le16(), h = r.le16(), depth = r.u8(), descriptor = r.u8();
    if (!r.ok()) return std::nullopt;
    // Encoded types are the raw ones plus 8, so type 10 has base 2, true colour.
    bool rle = type >= 9;
    int base = rle ? type - 8 : type;
    if (base < 1 || base > 3 || mapType > 1) return std::nullopt;
    if (!sizeAllowed(w, h)) return std::nullopt;
    if (base == 1 && (mapType != 1 || depth != 8)) return std::nullopt;
    if (base == 2 && depth != 15 && depth != 16 && depth != 24 && depth != 32) return std::nullopt;
    if (base == 3 && depth != 8) return std::nullopt;
    if (mapType == 1 && mapBits != 15 && mapBits != 16 && mapBits != 24 && mapBits != 32) return std::nullopt;
    r.skip(size_t(idLength));
    std::vector<Rgb> palette;
    // The map is consumed even when the picture is true colour or grey, since the pixels start
    // after it. Entries of 15 bits take 2 bytes.
    if (mapType == 1) {
        size_t entry = size_t((mapBits + 7) / 8);
        const uint8_t* p = r.take(entry * size_t(mapLength));
        if (!p) return std::nullopt;
        if (base == 1) {
            // The palette has a fixed 256 entries so that any 8-bit index is valid; a map reaching
            // beyond it is refused. Entries outside the stored range keep the default colour.
            if (mapFirst + mapLength > 256) return std::nullopt;
            palette.assign(256, Rgb{});
            for (int i = 0; i < mapLength; ++i) palette[size_t(mapFirst + i)] = fromEntry(p + size_t(i) * entry, mapBits, nullptr);
        }
    }
    size_t bpp = size_t((depth + 7) / 8);
    size_t pixels = size_t(w) * size_t(h);
    // A packet covers at most 128 pixels in 1 + bpp bytes.
    if (rle ? r.left() < pixels / 128 : r.left() / bpp < pixels) return std::nullopt;

    bool grey = base == 3, indexed = base == 1;
    auto made = makeImage(w, h, grey || indexed ? 8 : 24);
    if (!made) return std::nullopt;
    Decoded out;
    out.image = std::move(*made);
    Image& im = out.image;
    im.palette = grey ? greyPalette() : palette;
    // The low four descriptor bits give the number of alpha bits per pixel. When they are 0, the
    // fourth byte of a 32-bit pixel is not taken as alpha.
    bool alpha = depth == 32 && (descriptor & 0x0F);
    if (alpha) out.alpha.assign(pixels, 255);
    bool rightToLeft = descriptor & 0x10, topFirst = descriptor & 0x20;

    // The repeated pixel and the run state live outside the loop, so a packet may continue from
    // one row into the next.
    Bytes value(bpp);
    int runLeft = 0;
    bool runRepeat = false;
    for (size_t i = 0; i < pixels; ++i) {
        const uint8_t* p;
        if (rle) {
            if (!runLeft) {
                int header = r.u8();
                // The low seven bits hold the count less one: 0x83 repeats one pixel 4 times, and
                // 0x02 announces 3 literal pixels.
                runLeft = (header & 0x7F) + 1;
                runRepeat = header & 0x80;
                if (runRepeat) {
                    const uint8_t* v = r.take(bpp);
                    if (!v) return std::nullopt;
                    std::memcpy(value.data(), v, bpp);
                }
            }
            if (runRepeat) {
                p = value.data();
            } else {
                p = r.take(bpp);
            }
            --runLeft;
        } else {
            p = r.take(bpp);
        }
        if (!p) return std::nullopt;
        // The file position is turned into a position in the bottom-up image. With w = 4 and h =
        // 3, pixel 1 of a top-first file lands in row 2, column 1, or column 2 if it also runs
        // right to left.
        int fileRow = int(i / size_t(w)), fileCol = int(i % size_t(w));
        int x = rightToLeft ? w - 1 - fileCol : fileCol;
        int y = topFirst ? h - 1 - fileRow : fileRow;  // bottom-up row
        uint8_t* d = im.row(y);
        if (grey || indexed) {
            d[x] = p[0];
        } else {
            uint8_t a = 255;
            Rgb c = fromEntry(p, depth, &a);
            d[3 * x] = c.b;
            d[3 * x + 1] = c.g;
            d[3 * x + 2] = c.r;
            // Alpha uses the same bottom-up order as the image rows, but without row padding.
            if (alpha) out.alpha[size_t(y) * size_t(w) + size_t(x)] = a;
        }
        // Tested at the first pixel of a row, so there is one report per 256 rows; a false answer
        // abandons the read.
        if (fileCol == 0 && fileRow % 256 == 255 && !reportProgress(fileRow * 100 / h)) return std::nullopt;
    }
    return out;
}

std::optional<Bytes> writeTga(const Image& src) {
    // The header stores both dimensions in 16 bits.
    if (src.width > 65535 || src.height > 65535) return std::nullopt;
    // An 8-bit picture counts as grey only if its palette is a grey ramp. Other pictures of up to
    // 8 bits keep their palette, and deeper ones go through 24-bit colour.
    bool grey = src.bits == 8 && isGreyRamp(src.palette);
    bool indexed = src.bits <= 8 && !grey;
    Image im = grey || indexed ? src : toTrueColor(src);
    Writer w;
    w.u8(0);
    w.u8(indexed ? 1 : 0);
    w.u8(grey ? 3 : indexed ? 1 : 10);
    w.le16(0);
    // The map length follows the depth, not the palette's size: a 4-bit picture announces 16
    // entries.
    w.le16(uint16_t(indexed ? (1 << im.bits) : 0));
    w.u8(indexed ? 24 : 0);
    w.le16(0);
    w.le16(0);
    w.le16(uint16_t(im.width));
    w.le16(uint16_t(im.height));
    w.u8(grey || indexed ? 8 : 24);
    w.u8(0);  // bottom-left origin, rows as stored
    if (indexed)
        for (int i = 0; i < (1 << im.bits); ++i) {
            // A short palette is padded with default colours, because the header has already
            // promised the full number of entries.
            Rgb c = size_t(i) < im.palette.size() ? im.palette[size_t(i)] : Rgb{};
            w.u8(c.b);
            w.u8(c.g);
            w.u8(c.r);
        }
    for (int y = 0; y < im.height; ++y) {
        if (grey || indexed) {
            // Indices below 8 bits are unpacked to one byte per pixel.
            for (int x = 0; x < im.width; ++x) w.u8(uint8_t(im.bits == 8 ? im.row(y)[x] : im.index(x, y)));
            continue;
        }
        // Run-length packets within the row: repeats of 2 or more, else literals.
        const uint8_t* s = im.row(y);
        auto same = [&](int a, int b) { return std::memcmp(s + 3 * a, s + 3 * b, 3) == 0; };
        // Each row starts its packets afresh, so none crosses a row end. Every pass consumes at
        // least one pixel.
        for (int x = 0; x < im.width;) {
            int run = 1;
            while (x + run < im.width && run < 128 && same(x, x + run)) ++run;
            if (run > 1) {
                // The top bit marks a repeat and the rest is the count less one, so a run of 5 is
                // written as 0x84.
                w.u8(uint8_t(0x80 | (run - 1)));
                w.bytes(s + 3 * x, 3);
                x += run;
                continue;
            }
            // Literals stop before the next equal pair, which then becomes a run. For A B C C,
            // `lit` ends at 2: the packet is 0x01 and the six bytes of A and B, followed by a run
            // of two C.
            int lit = 1;
            while (x + lit < im.width && lit < 128 && !(x + lit + 1 < im.width && same(x + lit, x + lit + 1))) ++lit;
            w.u8(uint8_t(lit - 1));
            w.bytes(s + 3 * x, size_t(lit) * 3);
            x += lit;
        }
    }
    // The move is explicit because a member of a local object is not moved automatically on
    // return.
    return std::move(w.out);
}

}  // namespace orlo
