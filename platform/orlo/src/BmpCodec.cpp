// BMP files: 12-byte core headers and 40- to 124-byte info headers; 1, 4, 8,
// 16, 24 and 32 bits; RLE4 and RLE8 with deltas and end codes; bit-field
// masks. Colour counts above 2^bits are cut to 2^bits, a zero width or height
// is refused, negative heights are read top-down and a zero mask gives a
// channel of 0.
#include "Codecs.h"

#include <algorithm>
#include <cstring>

namespace orlo {

namespace {

// Bit positions of the channels inside a 16- or 32-bit pixel. The alpha mask stays 0 unless the
// header supplies one, and readBmp takes 0 to mean that the picture has no alpha.
struct Masks {
    uint32_t r = 0, g = 0, b = 0, a = 0;
};

// Widens a masked channel to 8 bits by repeating its bits (5 bits 11100
// give 11100111); a zero mask gives 0.
uint8_t channel(uint32_t pixel, uint32_t mask) {
    // This test also keeps the shift loop below finite, since it stops only at a set bit.
    if (!mask) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    int width = 0;
    // Only the unbroken run of ones from the lowest set bit counts. A mask of 101 has width 1, and
    // the next line drops its upper bit.
    for (uint32_t m = mask >> shift; m & 1; m >>= 1) ++width;
    // A full 32-bit mask has width 32, so the shift needs a 64-bit one.
    uint32_t v = ((pixel & mask) >> shift) & uint32_t((uint64_t(1) << width) - 1);
    if (width >= 8) return uint8_t(v >> (width - 8));
    uint32_t out = 0;
    for (int filled = 0; filled < 8; filled += width) out = (out << width) | v;
    // Drops the surplus low bits of the repeated pattern. Five bits take two rounds, so 10 bits
    // are filled and the shift is 2; one bit takes eight rounds and the shift is 0.
    return uint8_t(out >> (((8 + width - 1) / width) * width - 8));
}

// Expands RLE8/RLE4 data into the picture's indices (bottom-up, as stored).
bool decodeRle(Reader& r, Image& im, bool rle4) {
    int x = 0, y = 0;
    auto put = [&](int v) {
        // Pixels outside the picture are dropped, but x still advances and never wraps. Only the
        // end-of-line code starts a new row.
        if (x < im.width && y < im.height) im.setIndex(x, y, v);
        ++x;
    };
    while (y < im.height) {
        if (r.left() < 2) return false;
        int count = r.u8(), code = r.u8();
        if (count) {
            // An RLE4 run alternates the two halves of its byte, high half first: count 5 with
            // code 0x12 gives 1, 2, 1, 2, 1.
            for (int i = 0; i < count; ++i) put(rle4 ? ((i & 1) ? code & 0x0F : code >> 4) : code);
            continue;
        }
        if (code == 0) {
            x = 0;
            ++y;
            if (y % 64 == 0 && !reportProgress(y * 100 / im.height)) return false;
        } else if (code == 1) {
            return true;
        } else if (code == 2) {
            if (r.left() < 2) return false;
            // A delta moves right and towards later stored rows without drawing. If it leaves the
            // picture at the top, the loop condition ends the decode.
            x += r.u8();
            y += r.u8();
        } else {
            // Literal pixels, padded to an even number of bytes. Five RLE4 pixels need 3 bytes, so
            // 4 are taken; without the pad the next code would be read one byte off.
            size_t bytes = rle4 ? (size_t(code) + 1) / 2 : size_t(code);
            const uint8_t* p = r.take((bytes + 1) & ~size_t(1));
            if (!p) return false;
            for (int i = 0; i < code; ++i) put(rle4 ? ((i & 1) ? p[i / 2] & 0x0F : p[i / 2] >> 4) : p[i]);
        }
    }
    return true;
}

}  // namespace

// Works strictly in file order: header, checks, masks, palette, then pixels, because each step
// leaves the reader where the next begins. Rows in the result are bottom-up whichever way the file
// stores them.
std::optional<Decoded> readBmp(std::span<const uint8_t> data) {
    Reader r(data);
    if (r.u8() != 'B' || r.u8() != 'M') return std::nullopt;
    r.skip(8);
    uint32_t offBits = r.le32();
    size_t headerPos = r.pos();
    uint32_t hs = r.le32();
    // The ok test comes first: it proves headerPos lies within the data, so the subtraction cannot
    // wrap.
    if (!r.ok() || hs < 12 || hs > data.size() - headerPos) return std::nullopt;
    // 64 bits, so that negating the lowest 32-bit height below does not overflow.
    int64_t w, h;
    int bits;
    uint32_t compression = 0, clrUsed = 0;
    int32_t resX = 0, resY = 0;
    Masks m;
    bool core = hs == 12;
    if (core) {
        w = r.le16();
        h = int16_t(r.le16());
        r.le16();
        bits = r.le16();
    } else {
        // Size, width, height, planes and depth together take 16 bytes. Later fields are read only
        // when the header is long enough, and otherwise keep their defaults.
        if (hs < 16) return std::nullopt;
        w = int32_t(r.le32());
        h = int32_t(r.le32());
        r.le16();
        bits = r.le16();
        if (hs >= 20) compression = r.le32();
        if (hs >= 40) {
            r.le32();
            resX = int32_t(r.le32());
            resY = int32_t(r.le32());
            clrUsed = r.le32();
            r.le32();
        }
        if (hs >= 52) {
            m.r = r.le32();
            m.g = r.le32();
            m.b = r.le32();
        }
        if (hs >= 56) m.a = r.le32();
        // Skips header fields not used here, so the reader stands at the masks or the palette.
        r.seek(headerPos + hs);
    }
    if (!r.ok()) return std::nullopt;
    bool topDown = h < 0;
    if (topDown) h = -h;
    if (!sizeAllowed(w, h)) return std::nullopt;
    bool rle = compression == 1 || compression == 2;
    if (compression == 1 && bits != 8) return std::nullopt;
    if (compression == 2 && bits != 4) return std::nullopt;
    if ((compression == 3 || compression == 6) && bits != 16 && bits != 32) return std::nullopt;
    if (compression > 3 && compression != 6) return std::nullopt;
    // decodeRle fills rows bottom-up only and has no way to flip them.
    if (rle && topDown) return std::nullopt;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return std::nullopt;

    // Masks after a 40-byte header (three, or four for the alpha variant).
    if (hs == 40 && (compression == 3 || compression == 6)) {
        m.r = r.le32();
        m.g = r.le32();
        m.b = r.le32();
        if (compression == 6) m.a = r.le32();
        if (!r.ok()) return std::nullopt;
    }
    // Uncompressed pixels have a fixed layout, which replaces masks a longer header may have
    // carried. The alpha mask becomes 0, so the fourth byte is ignored.
    if (compression == 0 && bits == 32) m = Masks{0xFF0000, 0xFF00, 0xFF, 0};
    if (compression == 0 && bits == 16) m = Masks{0x7C00, 0x3E0, 0x1F, 0};

    std::vector<Rgb> palette;
    if (bits <= 8) {
        size_t maxColors = size_t(1) << bits;
        size_t colors = (!core && clrUsed) ? std::min<size_t>(clrUsed, maxColors) : maxColors;
        size_t entry = core ? 3 : 4;
        // A palette may run into the pixel data when its count was wrong: read
        // what lies before the pixels.
        if (offBits > r.pos() && offBits <= data.size()) colors = std::min(colors, (offBits - r.pos()) / entry);
        // With 100 bytes between header and pixels and 4-byte entries, the count is down to 25
        // here.
        const uint8_t* p = r.take(colors * entry);
        if (!p) return std::nullopt;
        palette.resize(colors);
        for (size_t i = 0; i < colors; ++i) palette[i] = Rgb{p[i * entry], p[i * entry + 1], p[i * entry + 2], 0};
    }
    // An offset that points back before the palette's end, or past the data, is ignored and the
    // pixels are read from where the reader stands.
    if (offBits >= r.pos() && offBits < data.size()) r.seek(offBits);

    // Only 5-5-5 stays at 16 bits; other 16-bit layouts, such as 5-6-5, widen to 24.
    bool keep16 = bits == 16 && m.r == 0x7C00 && m.g == 0x3E0 && m.b == 0x1F;
    int outBits = bits <= 8 ? bits : (keep16 ? 16 : 24);
    auto made = makeImage(int(w), int(h), outBits);
    if (!made) return std::nullopt;
    Decoded out;
    out.image = std::move(*made);
    Image& im = out.image;
    im.resX = resX;
    im.resY = resY;
    if (bits <= 8) {
        // Indices past a short palette show as black.
        palette.resize(size_t(1) << bits);
        im.palette = palette;
    }

    if (rle) {
        if (!decodeRle(r, im, compression == 2)) return std::nullopt;
        return out;
    }
    size_t stride = size_t(rowBytesFor(int(w), bits));
    // Dividing instead of multiplying keeps the check free of overflow, and it makes the take
    // below certain to succeed.
    if (r.left() / stride < size_t(h)) return std::nullopt;
    const uint8_t* src = r.take(stride * size_t(h));
    bool alpha = m.a != 0;
    if (alpha) out.alpha.assign(size_t(w) * size_t(h), 255);
    for (int y = 0; y < int(h); ++y) {
        // For a top-down file of 10 rows, output row 0 comes from source row 9.
        const uint8_t* s = src + size_t(topDown ? int(h) - 1 - y : y) * stride;
        uint8_t* d = im.row(y);
        if (outBits == bits) {
            std::memcpy(d, s, stride);
        } else {
            uint8_t* a = alpha ? out.alpha.data() + size_t(y) * size_t(w) : nullptr;
            for (int x = 0; x < int(w); ++x) {
                // Only 16- and 32-bit pixels get here, since the other depths are copied whole.
                uint32_t v = bits == 16 ? uint32_t(s[2 * x] | s[2 * x + 1] << 8)
                                        : uint32_t(s[4 * x]) | uint32_t(s[4 * x + 1]) << 8 |
                                              uint32_t(s[4 * x + 2]) << 16 | uint32_t(s[4 * x + 3]) << 24;
                d[3 * x] = channel(v, m.b);
                d[3 * x + 1] = channel(v, m.g);
                d[3 * x + 2] = channel(v, m.r);
                if (a) a[x] = channel(v, m.a);
            }
        }
        if (y % 256 == 255 && !reportProgress(y * 100 / int(h))) return std::nullopt;
    }
    // A 32-bit file whose alpha is zero everywhere carries no alpha at all.
    if (alpha && std::all_of(out.alpha.begin(), out.alpha.end(), [](uint8_t v) { return v == 0; })) out.alpha.clear();
    return out;
}

// Writes a 40-byte header, uncompressed, with a positive height, so rows go out in the image's own
// bottom-up order.
std::optional<Bytes> writeBmp(const Image& im) {
    if (im.bits != 1 && im.bits != 4 && im.bits != 8 && im.bits != 16 && im.bits != 24) return std::nullopt;
    size_t colors = im.bits <= 8 ? im.palette.size() : 0;
    size_t stride = size_t(im.stride());
    // File header, info header and 4 bytes per colour: 256 colours put the pixels at 1078.
    size_t offBits = 14 + 40 + colors * 4;
    Writer w;
    w.u8('B');
    w.u8('M');
    w.le32(uint32_t(offBits + stride * size_t(im.height)));
    w.le32(0);
    w.le32(uint32_t(offBits));
    w.le32(40);
    w.le32(uint32_t(im.width));
    w.le32(uint32_t(im.height));
    w.le16(1);
    w.le16(uint16_t(im.bits));
    w.le32(0);
    w.le32(uint32_t(stride * size_t(im.height)));
    w.le32(uint32_t(im.resX));
    w.le32(uint32_t(im.resY));
    w.le32(uint32_t(colors));
    w.le32(0);
    for (size_t i = 0; i < colors; ++i) {
        w.u8(im.palette[i].b);
        w.u8(im.palette[i].g);
        w.u8(im.palette[i].r);
        w.u8(0);
    }
    // Only the pixels' own bits are copied; padding bits and bytes are zero.
    size_t usedBits = size_t(im.width) * size_t(im.bits);
    // Ten 1-bit pixels give one full byte and a rest of 2; 0xFF00 >> 2 ends in 0xC0, which keeps
    // the top two bits of the second byte.
    size_t full = usedBits / 8, rest = usedBits % 8;
    Bytes row(stride);
    for (int y = 0; y < im.height; ++y) {
        std::fill(row.begin(), row.end(), 0);
        std::memcpy(row.data(), im.row(y), full);
        if (rest) row[full] = uint8_t(im.row(y)[full] & (0xFF00 >> rest));
        w.bytes(row.data(), stride);
    }
    // A member is not moved implicitly on return, so without the move the whole file would be
    // copied.
    return std::move(w.out);
}

}  // namespace orlo
