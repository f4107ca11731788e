/*
 * Makes, converts, crops and resamples pictures held as padded, bottom-up rows, the layout of a
 * packed DIB, so packing is a header, a palette and one copy. Memory for pixels comes from
 * makeImage, which applies the limits of sizeAllowed. Conversions use its result unchecked,
 * because the source picture has passed those limits already. unpackDib is where foreign bytes
 * come in, and it tests each length before reading. Smooth resampling works on 8-bit grey or 24
 * bits: taps plans the weights, filterRow works across and resampleFilteredInto works down.
 */
#include "Image.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace orlo {

namespace {

// Put together byte by byte, so it works at any address and gives little-endian values on any
// machine.
uint32_t rd32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t rd16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
void wr32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
void wr16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// Scales a masked channel to 0..255; a zero mask gives 0.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    int width = 0;
    // Finds the lowest set bit and the length of the run of ones: mask 0x07E0 gives shift 5 and
    // width 6.
    explicit Channel(uint32_t m) : mask(m) {
        // Must return before the loop below, which would never find a set bit.
        if (!m) return;
        while (!((m >> shift) & 1)) ++shift;
        uint32_t v = m >> shift;
        while (v & 1) {
            ++width;
            v >>= 1;
        }
    }
    // Widened by repeating the channel's bits, as 5-bit 11100 gives 11100111.
    uint8_t get(uint32_t pixel) const {
        if (!mask) return 0;
        uint32_t v = (pixel & mask) >> shift;
        // Wide channels keep their top 8 bits.
        if (width >= 8) return uint8_t(v >> (width - 8));
        uint32_t out = 0;
        for (int filled = 0; filled < 8; filled += width) out = (out << width) | v;
        // Drops the surplus bits of the last repeat. For 5 bits two repeats make 10, so 2 go; for
        // 3 bits three make 9, so 1 goes.
        return uint8_t(out >> (((8 + width - 1) / width) * width - 8));
    }
};

}  // namespace

// Each side is tested before the product, which is 64-bit, so two huge sides cannot wrap round to
// an allowed value.
bool sizeAllowed(int64_t width, int64_t height) {
    return width > 0 && height > 0 && width <= kOrloMaxDimension && height <= kOrloMaxDimension &&
           width * height <= kOrloMaxPixels;
}

// Pixels start as zero. Up to 8 bits the picture also gets a grey palette with an entry for each
// index, 16 for 4 bits, which callers replace when they have their own.
std::optional<Image> makeImage(int width, int height, int bits) {
    if (!sizeAllowed(width, height)) return std::nullopt;
    Image im;
    im.width = width;
    im.height = height;
    im.bits = bits;
    im.pixels.assign(size_t(im.stride()) * size_t(height), 0);
    if (bits <= 8) im.palette = greyPalette(1 << bits);
    return im;
}

std::vector<Rgb> greyPalette(int entries) {
    std::vector<Rgb> pal(static_cast<size_t>(entries));
    for (int i = 0; i < entries; ++i) {
        // Spreads the entries evenly from 0 to 255: 16 entries are 17 apart, and 256 make entry i
        // equal i, the ramp isGreyRamp looks for. A single entry is black, which avoids dividing
        // by 0.
        uint8_t v = uint8_t(entries > 1 ? i * 255 / (entries - 1) : 0);
        pal[size_t(i)] = Rgb{v, v, v, 0};
    }
    return pal;
}

// When true, the pixel bytes are brightness values themselves and can be averaged or compared
// without the palette.
bool isGreyRamp(const std::vector<Rgb>& palette) {
    if (palette.size() != 256) return false;
    for (size_t i = 0; i < 256; ++i)
        if (palette[i].r != i || palette[i].g != i || palette[i].b != i) return false;
    return true;
}

// The leftmost pixel is in the highest bits: at 1 bit, x = 10 is in byte 1, shifted down by 5.
// Depths without a palette give 0.
int Image::index(int x, int y) const {
    const uint8_t* p = row(y);
    switch (bits) {
    case 1: return (p[x >> 3] >> (7 - (x & 7))) & 1;
    case 4: return (x & 1) ? (p[x >> 1] & 0x0F) : (p[x >> 1] >> 4);
    case 8: return p[x];
    default: return 0;
    }
}

// Below 8 bits, neighbours share the byte, so just this pixel's bits are replaced.
void Image::setIndex(int x, int y, int v) {
    uint8_t* p = row(y);
    switch (bits) {
    case 1: {
        uint8_t bit = uint8_t(0x80 >> (x & 7));
        p[x >> 3] = uint8_t(v ? (p[x >> 3] | bit) : (p[x >> 3] & ~bit));
        break;
    }
    case 4:
        if (x & 1)
            p[x >> 1] = uint8_t((p[x >> 1] & 0xF0) | (v & 0x0F));
        else
            p[x >> 1] = uint8_t((p[x >> 1] & 0x0F) | (v & 0x0F) << 4);
        break;
    case 8: p[x] = uint8_t(v); break;
    default: break;
    }
}

Rgb Image::at(int x, int y) const {
    const uint8_t* p = row(y);
    switch (bits) {
    case 1:
    case 4:
    case 8: {
        size_t i = size_t(index(x, y));
        // An index beyond a short palette gives the default colour instead of a read past its end.
        return i < palette.size() ? palette[i] : Rgb{};
    }
    case 16: {
        // Blue has the low 5 bits, then green, then red; the top bit is ignored. Widening repeats
        // the high bits, so 31 becomes 255 and 16 becomes 132.
        uint16_t v = rd16(p + 2 * x);
        auto widen = [](int c) { return uint8_t((c << 3) | (c >> 2)); };
        return Rgb{widen(v & 0x1F), widen((v >> 5) & 0x1F), widen((v >> 10) & 0x1F), 0};
    }
    case 24: return Rgb{p[3 * x], p[3 * x + 1], p[3 * x + 2], 0};
    case 32: return Rgb{p[4 * x], p[4 * x + 1], p[4 * x + 2], 0};
    default: return Rgb{};
    }
}

// Writes the header and palette and returns their length, which is where the rows begin. h must
// have room for 40 bytes and 4 more for each colour.
size_t writeDibHead(uint8_t* h, int width, int height, int bits, const std::vector<Rgb>& palette, int32_t resX,
                    int32_t resY) {
    size_t colors = bits <= 8 ? palette.size() : 0;
    wr32(h, 40);
    wr32(h + 4, uint32_t(width));
    // A positive height tells readers that the rows run from the bottom up.
    wr32(h + 8, uint32_t(height));
    wr16(h + 12, 1);
    wr16(h + 14, uint16_t(bits));
    wr32(h + 16, 0);
    wr32(h + 20, uint32_t(size_t(rowBytesFor(width, bits)) * size_t(height)));
    wr32(h + 24, uint32_t(resX));
    wr32(h + 28, uint32_t(resY));
    // The real number of entries, so a palette shorter than the depth allows is read back right.
    wr32(h + 32, uint32_t(colors));
    wr32(h + 36, 0);
    uint8_t* pal = h + 40;
    for (size_t i = 0; i < colors; ++i) {
        pal[4 * i] = palette[i].b;
        pal[4 * i + 1] = palette[i].g;
        pal[4 * i + 2] = palette[i].r;
        pal[4 * i + 3] = 0;
    }
    return 40 + colors * 4;
}

// Must agree with writeDibHead on size, because packDibInto trusts the buffer to be this long.
size_t packedDibBytes(const Image& im) {
    return 40 + (im.bits <= 8 ? im.palette.size() : 0) * 4 + size_t(im.stride()) * size_t(im.height);
}

void packDibInto(const Image& im, uint8_t* out) {
    size_t head = writeDibHead(out, im.width, im.height, im.bits, im.palette, im.resX, im.resY);
    size_t imageBytes = size_t(im.stride()) * size_t(im.height);
    if (imageBytes) std::memcpy(out + head, im.pixels.data(), imageBytes);
}

Bytes packDib(const Image& im) {
    Bytes out(packedDibBytes(im));
    packDibInto(im, out.data());
    return out;
}

// Reads a packed DIB into a picture of its own, or gives nothing if the header is unknown or the
// bytes run short. 32-bit pixels and 16-bit ones with masks come out as 24 bits; other depths stay
// as they are.
std::optional<Image> unpackDib(std::span<const uint8_t> b) {
    if (b.size() < 12) return std::nullopt;
    uint32_t hs = rd32(b.data());
    int64_t w = 0, h = 0;
    int bits = 0;
    uint32_t compression = 0, clrUsed = 0;
    int32_t resX = 0, resY = 0;
    size_t entry = 4;
    // The old 12-byte header has 16-bit sizes, palette entries of 3 bytes and no colour count.
    if (hs == 12) {
        w = rd16(b.data() + 4);
        h = int16_t(rd16(b.data() + 6));
        bits = rd16(b.data() + 10);
        entry = 3;
    } else if (hs == 40 || hs == 52 || hs == 56 || hs == 108 || hs == 124) {
        if (b.size() < hs) return std::nullopt;
        w = int32_t(rd32(b.data() + 4));
        h = int32_t(rd32(b.data() + 8));
        bits = rd16(b.data() + 14);
        compression = rd32(b.data() + 16);
        resX = int32_t(rd32(b.data() + 24));
        resY = int32_t(rd32(b.data() + 28));
        clrUsed = rd32(b.data() + 32);
    } else {
        return std::nullopt;
    }
    bool topDown = h < 0;
    // h is 64-bit, so even the lowest 32-bit height can be negated.
    if (topDown) h = -h;
    if (!sizeAllowed(w, h)) return std::nullopt;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return std::nullopt;
    // 0 is plain rows and 3 is colour masks; run-length data is not read.
    if (compression != 0 && compression != 3) return std::nullopt;
    if (compression == 3 && bits != 16 && bits != 32) return std::nullopt;
    size_t colors = 0;
    if (bits <= 8) {
        // A count of 0 means the full table, 256 entries at 8 bits. A count larger than that is
        // refused.
        colors = (hs != 12 && clrUsed) ? clrUsed : (size_t(1) << bits);
        if (colors > (size_t(1) << bits)) return std::nullopt;
    }
    size_t pos = hs;
    uint32_t masks[3] = {0, 0, 0};
    if (compression == 3) {
        // A 40-byte header is followed by the three masks, which push the palette along by 12
        // bytes; the longer headers hold them inside, at offset 40.
        if (hs == 40) {
            if (b.size() < pos + 12) return std::nullopt;
            for (int i = 0; i < 3; ++i) masks[i] = rd32(b.data() + pos + 4 * i);
            pos += 12;
        } else {
            for (int i = 0; i < 3; ++i) masks[i] = rd32(b.data() + 40 + 4 * i);
        }
    }
    if (b.size() < pos + colors * entry) return std::nullopt;
    bool widen = bits == 32 || (bits == 16 && compression == 3);
    auto out = makeImage(int(w), int(h), widen ? 24 : bits);
    if (!out) return std::nullopt;
    Image& im = *out;
    im.resX = resX;
    im.resY = resY;
    if (bits <= 8) {
        im.palette.resize(colors);
        for (size_t i = 0; i < colors; ++i) {
            const uint8_t* p = b.data() + pos + i * entry;
            im.palette[i] = Rgb{p[0], p[1], p[2], 0};
        }
    }
    pos += colors * entry;
    size_t srcStride = size_t(rowBytesFor(int(w), bits));
    // Divides instead of multiplying, so a large height cannot overflow. pos is within the data,
    // as the palette check above made sure.
    if ((b.size() - pos) / srcStride < size_t(h)) return std::nullopt;
    const uint8_t* src = b.data() + pos;
    for (int y = 0; y < int(h); ++y) {
        // y counts from the bottom, so a top-down source is read from its last row back.
        const uint8_t* s = src + size_t(topDown ? (int(h) - 1 - y) : y) * srcStride;
        uint8_t* d = im.row(y);
        if (im.bits == bits) {
            // Width and depth are equal on both sides, so the padded rows have the same length.
            std::memcpy(d, s, srcStride);
            continue;
        }
        // 32-bit rows and bit-field rows become 24 bits.
        Channel r(compression == 3 ? masks[0] : 0xFF0000), g(compression == 3 ? masks[1] : 0xFF00),
            bl(compression == 3 ? masks[2] : 0xFF);
        for (int x = 0; x < int(w); ++x) {
            // The fourth byte of a 32-bit pixel lies outside the default masks, so whatever it
            // holds is dropped.
            uint32_t v = bits == 16 ? rd16(s + 2 * x) : rd32(s + 4 * x);
            d[3 * x] = bl.get(v);
            d[3 * x + 1] = g.get(v);
            d[3 * x + 2] = r.get(v);
        }
    }
    return out;
}

int dibType(const Image& im) {
    switch (im.bits) {
    case 1: return ORLO_DIB_MONO1;
    case 4: return ORLO_DIB_PALETTE4;
    case 8: return isGreyRamp(im.palette) ? ORLO_DIB_GREY8 : ORLO_DIB_PALETTE8;
    case 16: return ORLO_DIB_HIGHCOLOR16;
    case 24: return ORLO_DIB_TRUECOLOR24;
    case 32: return ORLO_DIB_TRUECOLOR32;
    default: return ORLO_DIB_INVALID;
    }
}

// Colours go through at, which resolves palettes and 16-bit pixels; rows that are 24-bit already
// are copied.
Image toTrueColor(const Image& im) {
    Image out = *makeImage(im.width, im.height, 24);
    out.resX = im.resX;
    out.resY = im.resY;
    for (int y = 0; y < im.height; ++y) {
        uint8_t* d = out.row(y);
        if (im.bits == 24) {
            std::memcpy(d, im.row(y), size_t(im.width) * 3);
            continue;
        }
        for (int x = 0; x < im.width; ++x) {
            Rgb c = im.at(x, y);
            d[3 * x] = c.b;
            d[3 * x + 1] = c.g;
            d[3 * x + 2] = c.r;
        }
    }
    return out;
}

namespace {
// The weights add up to 1000, and the 500 rounds to nearest: white stays 255, pure green becomes
// 150, and a grey keeps its value.
uint8_t luma(Rgb c) { return uint8_t((299 * c.r + 587 * c.g + 114 * c.b + 500) / 1000); }
}  // namespace

// The new picture keeps the grey ramp from makeImage, so the brightness can be stored directly as
// the index.
Image toGrey(const Image& im) {
    Image out = *makeImage(im.width, im.height, 8);
    out.resX = im.resX;
    out.resY = im.resY;
    for (int y = 0; y < im.height; ++y) {
        uint8_t* d = out.row(y);
        for (int x = 0; x < im.width; ++x) d[x] = luma(im.at(x, y));
    }
    return out;
}

Image toMono(const Image& im, int threshold) {
    Image out = *makeImage(im.width, im.height, 1);
    out.palette = {Rgb{0, 0, 0, 0}, Rgb{255, 255, 255, 0}};
    out.resX = im.resX;
    out.resY = im.resY;
    for (int y = 0; y < im.height; ++y)
        for (int x = 0; x < im.width; ++x) {
            int v = im.bits == 8 && isGreyRamp(im.palette) ? im.row(y)[x] : luma(im.at(x, y));
            // A threshold of 0 or less turns everything but black white. With 128, a brightness of
            // 127 is black and 128 white.
            out.setIndex(x, y, threshold <= 0 ? v != 0 : v >= threshold);
        }
    return out;
}

// Copies pixels without mixing them, so depth and palette stay and indexes remain valid. The new
// size must be one sizeAllowed accepts.
Image resampleNearest(const Image& im, int width, int height) {
    Image out = *makeImage(width, height, im.bits);
    out.palette = im.palette;
    out.resX = im.resX;
    out.resY = im.resY;
    int bpp = im.bits / 8;
    for (int y = 0; y < height; ++y) {
        // Rounds down, so going from 4 rows to 2 picks rows 0 and 2; the result always stays below
        // im.height.
        int sy = int(int64_t(y) * im.height / height);
        const uint8_t* s = im.row(sy);
        uint8_t* d = out.row(y);
        for (int x = 0; x < width; ++x) {
            int sx = int(int64_t(x) * im.width / width);
            if (im.bits < 8)
                out.setIndex(x, y, im.index(sx, sy));
            else
                std::memcpy(d + x * bpp, s + sx * bpp, size_t(bpp));
        }
    }
    return out;
}

namespace {

// Each output position's source span, with the weights (sum 1) of all
// positions kept in one array.
struct Taps {
    // For output position i, count[i] weights start at weights[offset[i]] and apply to the source
    // pixels from first[i] on.
    std::vector<int> first, count, offset;
    std::vector<float> weights;
    // The largest count, which decides how many rows resampleFilteredInto must hold at once.
    int widest = 0;
};

// Shrinking averages the area covered; an equal or larger size blends the two nearest source
// pixels.
Taps taps(int src, int dst) {
    Taps t;
    t.first.resize(size_t(dst));
    t.count.resize(size_t(dst));
    t.offset.resize(size_t(dst));
    double scale = double(src) / dst;
    for (int i = 0; i < dst; ++i) {
        const size_t at = t.weights.size();
        t.offset[size_t(i)] = int(at);
        if (scale > 1.0) {
            // Area average of the source pixels the output pixel covers.
            double a = i * scale, b = (i + 1) * scale;
            // From 5 to 2, output 0 covers 0 to 2.5: pixels 0, 1 and 2 with overlaps 1, 1 and 0.5,
            // which become 0.4, 0.4 and 0.2. The limit of src - 1 catches an end that rounding has
            // pushed too far.
            int first = int(std::floor(a)), last = std::min(src - 1, int(std::ceil(b)) - 1);
            t.first[size_t(i)] = first;
            double sum = 0;
            for (int s = first; s <= last; ++s) {
                double w = std::min<double>(b, s + 1) - std::max<double>(a, s);
                t.weights.push_back(float(w));
                sum += w;
            }
            // Dividing by the sum keeps an even area at its own brightness.
            for (size_t k = at; k < t.weights.size(); ++k) t.weights[k] = float(t.weights[k] / sum);
        } else {
            // Measures between pixel centres. From 2 to 4, output 1 lies at 0.25 and takes 0.75 of
            // pixel 0 and 0.25 of pixel 1; output 0 would lie at -0.25 and is held at 0.
            double c = (i + 0.5) * scale - 0.5;
            c = std::clamp(c, 0.0, double(src - 1));
            int f = int(std::floor(c));
            double frac = c - f;
            t.first[size_t(i)] = f;
            // The last pixel has no right neighbour, and an exact hit needs none, so one weight of
            // 1 will do. At equal size this makes a plain copy.
            if (f + 1 < src && frac > 0) {
                t.weights.push_back(float(1 - frac));
                t.weights.push_back(float(frac));
            } else {
                t.weights.push_back(1.0f);
            }
        }
        t.count[size_t(i)] = int(t.weights.size() - at);
        t.widest = std::max(t.widest, t.count[size_t(i)]);
    }
    return t;
}

// One source row filtered across into `ch`-channel floats.
template <int ch>
void filterRow(const uint8_t* s, const Taps& tx, int width, float* m) {
    // The sums stay floats and are rounded once, after the pass down, so rounding errors do not
    // add up.
    for (int x = 0; x < width; ++x) {
        const float* w = tx.weights.data() + tx.offset[size_t(x)];
        const uint8_t* p = s + size_t(tx.first[size_t(x)]) * ch;
        const int n = tx.count[size_t(x)];
        float acc[ch] = {};
        for (int k = 0; k < n; ++k)
            for (int c = 0; c < ch; ++c) acc[c] += w[k] * p[k * ch + c];
        for (int c = 0; c < ch; ++c) m[x * ch + c] = acc[c];
    }
}

// Nearest integer, halves away from zero, clamped to a byte. The float is
// widened first so that adding the half is exact.
inline uint8_t toByte(float v) {
    const double r = double(v);
    // Written as a negation so that a NaN also ends as 0.
    if (!(r > 0)) return 0;
    if (r >= 255) return 255;
    return uint8_t(int(r + 0.5));
}

}  // namespace

Image resampleFiltered(const Image& src, int width, int height) {
    // Grey levels can be averaged as bytes, palette indexes cannot, so other palette pictures
    // become 24-bit first.
    bool grey = src.bits == 8 && isGreyRamp(src.palette);
    // Must outlive rows, which points into its pixels.
    std::optional<Image> converted;
    const Image& im = (grey || src.bits == 24) ? src : converted.emplace(toTrueColor(src));
    RowsView rows{im.width, im.height, grey, im.resX, im.resY, im.topRow(0), -ptrdiff_t(im.stride())};
    return resampleFiltered(rows, width, height);
}

Image resampleFiltered(const RowsView& im, int width, int height) {
    Image out = *makeImage(width, height, im.grey ? 8 : 24);
    out.resX = im.resX;
    out.resY = im.resY;
    resampleFilteredInto(im, width, height, out.row(0), ptrdiff_t(out.stride()));
    return out;
}

// Writes into memory the caller provides: bottom is the lowest row and stride the distance to the
// one above. Size limits are up to the caller.
void resampleFilteredInto(const RowsView& im, int width, int height, uint8_t* bottom, ptrdiff_t stride) {
    const bool grey = im.grey;
    int ch = grey ? 1 : 3;
    const Taps tx = taps(im.width, width), ty = taps(im.height, height);
    // Rows filtered across are kept in a ring just deep enough for the widest
    // span down; each is filtered once, when first needed.
    const size_t rowFloats = size_t(width) * size_t(ch);
    // Bytes that fill a row to its padded length: 5 pixels of 24 bits take 15, so 1 is left.
    const size_t padding = size_t(rowBytesFor(width, grey ? 8 : 24)) - rowFloats;
    const int depth = ty.widest;
    // Row r is held in slot r % depth. A span has at most depth consecutive rows, so no two of its
    // rows share a slot: with depth 3, rows 2, 3 and 4 use slots 2, 0 and 1.
    std::vector<float> ring(rowFloats * size_t(depth));
    // The source row each slot holds, -1 for none yet.
    std::vector<int> held(size_t(depth), -1);
    std::vector<float> acc(rowFloats);
    for (int y = 0; y < height; ++y) {
        const int first = ty.first[size_t(y)], n = ty.count[size_t(y)];
        const float* w = ty.weights.data() + ty.offset[size_t(y)];
        std::fill(acc.begin(), acc.end(), 0.0f);
        for (int k = 0; k < n; ++k) {
            const int r = first + k;
            float* m = ring.data() + size_t(r % depth) * rowFloats;
            // Neighbouring spans can share a row. From 5 rows to 2 they are 0 to 2 and 2 to 4, so
            // row 2 is found still in place.
            if (held[size_t(r % depth)] != r) {
                if (ch == 1)
                    filterRow<1>(im.fromBottom(r), tx, width, m);
                else
                    filterRow<3>(im.fromBottom(r), tx, width, m);
                held[size_t(r % depth)] = r;
            }
            const float wk = w[k];
            for (size_t x = 0; x < rowFloats; ++x) acc[x] += wk * m[x];
        }
        uint8_t* d = bottom + ptrdiff_t(y) * stride;
        for (size_t x = 0; x < rowFloats; ++x) d[x] = toByte(acc[x]);
        // The target may be uncleared memory, so the padding is written too.
        if (padding) std::memset(d + rowFloats, 0, padding);
    }
}

// The rectangle counts y from the bottom row and is cut to the picture: x = -5 with width 20 gives
// columns 0 to 14. Nothing is returned if no pixel is left.
std::optional<Image> crop(const Image& im, int x, int y, int width, int height) {
    int64_t x0 = std::max<int64_t>(x, 0), y0 = std::max<int64_t>(y, 0);
    // The additions are 64-bit, since x plus a large width could overflow an int.
    int64_t x1 = std::min<int64_t>(int64_t(x) + width, im.width), y1 = std::min<int64_t>(int64_t(y) + height, im.height);
    if (width <= 0 || height <= 0 || x1 <= x0 || y1 <= y0) return std::nullopt;
    auto out = makeImage(int(x1 - x0), int(y1 - y0), im.bits);
    if (!out) return std::nullopt;
    out->palette = im.palette;
    out->resX = im.resX;
    out->resY = im.resY;
    for (int r = 0; r < out->height; ++r) {
        if (im.bits >= 8) {
            int bpp = im.bits / 8;
            std::memcpy(out->row(r), im.row(int(y0) + r) + x0 * bpp, size_t(out->width) * size_t(bpp));
        } else {
            // Below 8 bits the cut can start in the middle of a byte, so pixels are moved one at a
            // time.
            for (int c = 0; c < out->width; ++c) out->setIndex(c, r, im.index(int(x0) + c, int(y0) + r));
        }
    }
    return out;
}

Image flattenAlpha(const Image& im, const Bytes& alpha) {
    Image out = toTrueColor(im);
    // Alpha that does not match the picture's size is ignored, and the colours come back as they
    // are.
    if (alpha.size() != size_t(im.width) * size_t(im.height)) return out;
    for (int y = 0; y < im.height; ++y) {
        uint8_t* d = out.row(y);
        // Alpha has one byte per pixel and no padding, bottom row first. Each channel is mixed
        // with 255 and rounded: 100 at alpha 128 gives (12800 + 32385 + 127) / 255 = 177.
        const uint8_t* a = alpha.data() + size_t(y) * size_t(im.width);
        for (int x = 0; x < im.width; ++x)
            for (int c = 0; c < 3; ++c) d[3 * x + c] = uint8_t((d[3 * x + c] * a[x] + 255 * (255 - a[x]) + 127) / 255);
    }
    return out;
}

}  // namespace orlo
