// Photoshop files (version 1): the flattened composite that follows the layer
// section, raw or PackBits-compressed, 1, 8 or 16 bits per channel, in bitmap,
// grey, indexed, RGB or CMYK mode. Layers themselves are not read; ZIP-compressed
// composites and other modes are refused.
#include "Codecs.h"

#include <cstring>

namespace orlo {

namespace {

// The values are the mode numbers as stored in the header, so the 16-bit field is compared with
// them directly. A number outside this list gives `need` 0 in readPsd and is refused.
enum Mode { Bitmap = 0, Grey = 1, Indexed = 2, RgbMode = 3, Cmyk = 4 };

// Expands one PackBits row of exactly `out.size()` bytes.
bool unpackBits(const uint8_t* p, size_t n, Bytes& out) {
    size_t o = 0, i = 0;
    while (o < out.size()) {
        if (i >= n) return false;
        // The control byte is signed: 0 to 127 announces c + 1 literal bytes, -1 to -127 repeats
        // the next byte 1 - c times, and -128 is skipped. For example FE 41 is c = -2, so 0x41 is
        // written three times.
        int8_t c = int8_t(p[i++]);
        if (c >= 0) {
            size_t len = size_t(c) + 1;
            // i is at most n here, so n - i cannot wrap. A packet that would run past the input or
            // the row fails the row instead of being cut short.
            if (len > n - i || len > out.size() - o) return false;
            std::memcpy(out.data() + o, p + i, len);
            i += len;
            o += len;
        } else if (c != -128) {
            size_t len = size_t(1 - c);
            if (i >= n || len > out.size() - o) return false;
            std::memset(out.data() + o, p[i++], len);
            o += len;
        }
    }
    // Input left over once the row is full is ignored; the caller steps by the stored row length,
    // so the next row still starts in the right place.
    return true;
}

}  // namespace

std::optional<Decoded> readPsd(std::span<const uint8_t> data) {
    Reader r(data);
    const uint8_t* sig = r.take(4);
    // The version is read only if the signature matched, since || stops at the first true operand.
    if (!sig || std::memcmp(sig, "8BPS", 4) || r.be16() != 1) return std::nullopt;
    r.skip(6);
    int channels = r.be16();
    // Height comes before width in the file, and the two declarators are read in that order.
    uint32_t h = r.be32(), w = r.be32();
    int depth = r.be16(), mode = r.be16();
    if (!r.ok() || channels < 1 || channels > 56 || !sizeAllowed(w, h)) return std::nullopt;
    if (depth != 1 && depth != 8 && depth != 16) return std::nullopt;
    // The number of planes the mode needs, with 0 for a mode that is not supported. A file may
    // hold more channels, such as alpha; they are accepted but not decoded.
    int need = mode == Bitmap || mode == Grey || mode == Indexed ? 1 : mode == RgbMode ? 3 : mode == Cmyk ? 4 : 0;
    if (!need || channels < need) return std::nullopt;
    // One bit per channel goes with bitmap mode and with no other: each without the other is
    // refused.
    if ((mode == Bitmap) != (depth == 1)) return std::nullopt;
    if (mode == Indexed && depth != 8) return std::nullopt;

    uint32_t colorData = r.be32();
    // The pointer is kept because indexed mode builds its palette from this section further down.
    const uint8_t* colors = r.take(colorData);
    if (!colors) return std::nullopt;
    uint32_t resources = r.be32();
    if (!r.skip(resources)) return std::nullopt;
    uint32_t layers = r.be32();
    if (!r.skip(layers)) return std::nullopt;
    int compression = r.be16();
    if (!r.ok() || compression > 1) return std::nullopt;

    // Rows are padded to whole bytes: 10 pixels take 2 bytes at depth 1, 10 at depth 8 and 20 at
    // depth 16.
    size_t rowBytes = depth == 1 ? (w + 7) / 8 : size_t(w) * size_t(depth / 8);
    // Only the channels the mode needs are decoded; planes follow one another.
    // The data must be there before the planes are allocated: raw planes in
    // full, compressed rows at least two bytes per 128 bytes they expand to.
    const uint8_t* counts = nullptr;
    if (compression == 0) {
        // Dividing what is left, rather than multiplying the sizes, keeps the test free of
        // overflow.
        if (r.left() / rowBytes / h < size_t(need)) return std::nullopt;
    } else {
        // The table of row lengths covers every channel in the file, needed or not, and stands
        // before the pixel data. It must be consumed whole for the first row to be found.
        size_t rows = size_t(channels) * h;
        if (r.left() / 2 < rows) return std::nullopt;
        counts = r.take(rows * 2);
        // The longest packet yields 128 bytes from 2. A row of 300 bytes needs at least three
        // packets, so `least` is (427 / 128) * 2 = 6.
        uint64_t total = 0, least = (rowBytes + 127) / 128 * 2;
        for (size_t i = 0; i < size_t(need) * h; ++i) {
            uint64_t n = uint64_t(counts[2 * i] << 8 | counts[2 * i + 1]);
            if (n < least) return std::nullopt;
            total += n;
        }
        if (total > r.left()) return std::nullopt;
    }
    std::vector<Bytes> planes(size_t(need), Bytes(rowBytes * h));
    if (compression == 0) {
        for (int c = 0; c < need; ++c) std::memcpy(planes[size_t(c)].data(), r.take(rowBytes * h), rowBytes * h);
    } else {
        Bytes line(rowBytes);
        // Rows are numbered through all planes: with h = 100, i = 250 is row 50 of plane 2.
        for (size_t i = 0; i < size_t(need) * h; ++i) {
            size_t n = size_t(counts[2 * i] << 8 | counts[2 * i + 1]);
            const uint8_t* p = r.take(n);
            if (!p || !unpackBits(p, n, line)) return std::nullopt;
            std::memcpy(planes[i / h].data() + (i % h) * rowBytes, line.data(), rowBytes);
            // Progress is reported once per 256 rows, and a false answer abandons the read.
            if (i % 256 == 255 && !reportProgress(int(i * 100 / (size_t(need) * h)))) return std::nullopt;
        }
    }

    int outBits = mode == Bitmap ? 1 : (mode == Grey || mode == Indexed) ? 8 : 24;
    auto made = makeImage(int(w), int(h), outBits);
    if (!made) return std::nullopt;
    Decoded out;
    out.image = std::move(*made);
    Image& im = out.image;
    // A set bit is black in this mode, so index 0 is white and index 1 black, and the bits can be
    // copied unchanged.
    if (mode == Bitmap) im.palette = {Rgb{255, 255, 255, 0}, Rgb{0, 0, 0, 0}};
    if (mode == Indexed) {
        im.palette.assign(256, Rgb{});
        // The table holds 256 reds, then 256 greens, then 256 blues, while Rgb lists blue first. A
        // shorter table leaves the default entries in place.
        if (colorData >= 768)
            for (int i = 0; i < 256; ++i) im.palette[size_t(i)] = Rgb{colors[512 + i], colors[256 + i], colors[i], 0};
    }
    size_t step = size_t(depth == 16 ? 2 : 1);  // 16-bit samples: the high byte
    for (uint32_t y = 0; y < h; ++y) {
        uint8_t* d = im.topRow(int(y));
        size_t off = size_t(y) * rowBytes;
        if (mode == Bitmap) {
            std::memcpy(d, planes[0].data() + off, rowBytes);
            continue;
        }
        for (uint32_t x = 0; x < w; ++x) {
            // Picks one sample of the current pixel from plane c. Samples are big-endian, so the
            // first byte of a 16-bit one is its high byte.
            auto s = [&](int c) { return planes[size_t(c)][off + x * step]; };
            if (outBits == 8) {
                d[x] = s(0);
            } else if (mode == RgbMode) {
                d[3 * x] = s(2);
                d[3 * x + 1] = s(1);
                d[3 * x + 2] = s(0);
            } else {
                // Stored inverted: 255 is no ink.
                int k = s(3);
                // Each ink is scaled by black: cyan 200 with black 128 gives red 200 * 128 / 255 =
                // 100.
                d[3 * x + 2] = uint8_t(s(0) * k / 255);
                d[3 * x + 1] = uint8_t(s(1) * k / 255);
                d[3 * x] = uint8_t(s(2) * k / 255);
            }
        }
    }
    return out;
}

}  // namespace orlo
