// PCX files: 1-bit (one plane), 16 colours (four 1-bit planes or one 4-bit
// plane), 256 colours with the palette at the end, and 24 bits in three or
// four byte planes; run-length encoding. Written as 1-bit, 8-bit or 24-bit.
#include "Codecs.h"

#include <algorithm>
#include <cstring>

namespace orlo {

// Checks the header, decodes one line of all planes at a time into a buffer, and converts that
// buffer into the picture's row. The palette of an 8-bit file is read last, from the end of the
// data.
std::optional<Decoded> readPcx(std::span<const uint8_t> data) {
    Reader r(data);
    if (data.size() < 128) return std::nullopt;
    int maker = r.u8(), version = r.u8(), encoding = r.u8(), bpp = r.u8();
    int xmin = r.le16(), ymin = r.le16(), xmax = r.le16(), ymax = r.le16();
    int hdpi = r.le16(), vdpi = r.le16();
    const uint8_t* headerPal = r.take(48);
    r.u8();
    int planes = r.u8(), bytesPerLine = r.le16();
    if (maker != 0x0A || version > 5 || encoding > 1) return std::nullopt;
    // The corners are inclusive: 0 to 639 is 640 pixels. Widening first keeps the arithmetic clear
    // of int limits.
    int64_t w = int64_t(xmax) - xmin + 1, h = int64_t(ymax) - ymin + 1;
    if (!sizeAllowed(w, h)) return std::nullopt;
    bool mono = bpp == 1 && planes == 1, planar16 = bpp == 1 && planes == 4, packed16 = bpp == 4 && planes == 1;
    bool pal256 = bpp == 8 && planes == 1, rgb = bpp == 8 && (planes == 3 || planes == 4);
    if (!mono && !planar16 && !packed16 && !pal256 && !rgb) return std::nullopt;
    // Each plane's line must hold the full width, because the conversions below index the buffer
    // by pixel. At 1 bit, 10 pixels need 2 bytes: 2 * 8 covers 10, while 1 * 8 is refused.
    if (int64_t(bytesPerLine) * 8 < w * bpp) return std::nullopt;
    size_t lineBytes = size_t(bytesPerLine) * size_t(planes);
    size_t total = lineBytes * size_t(h);
    // A run covers at most 63 bytes in two, so shorter data cannot fill the picture.
    size_t avail = data.size() - 128;
    // Tested before the picture is allocated, so a tiny file cannot claim a huge one. For 307200
    // bytes of lines, run-length data must have at least 9600 bytes and plain data all 307200.
    if (encoding ? avail < total / 32 : avail < total) return std::nullopt;

    int outBits = mono ? 1 : rgb ? 24 : (planar16 || packed16) ? 4 : 8;
    auto made = makeImage(int(w), int(h), outBits);
    if (!made) return std::nullopt;
    Decoded out;
    out.image = std::move(*made);
    Image& im = out.image;
    // Dots per inch to pixels per metre, rounded down: 96 gives 960000 / 254 = 3779.
    im.resX = int32_t(hdpi * 10000 / 254);
    im.resY = int32_t(vdpi * 10000 / 254);
    if (mono) {
        im.palette = {Rgb{0, 0, 0, 0}, Rgb{255, 255, 255, 0}};
    } else if (outBits == 4) {
        im.palette.resize(16);
        // The file stores red, green, blue, whereas Rgb is initialised with blue first.
        for (int i = 0; i < 16; ++i)
            im.palette[size_t(i)] = Rgb{headerPal[3 * i + 2], headerPal[3 * i + 1], headerPal[3 * i], 0};
    }

    r.seek(128);
    Bytes line(lineBytes);
    // The run state lives outside the row loop because a run may continue into the next plane or
    // the next line.
    int runLeft = 0;
    uint8_t runValue = 0;
    for (int y = 0; y < int(h); ++y) {
        for (size_t i = 0; i < lineBytes; ++i) {
            if (!encoding) {
                line[i] = r.u8();
                continue;
            }
            if (!runLeft) {
                uint8_t b = r.u8();
                // Two set top bits mark a run whose length is in the low six: 0xC5 0x07 stands for
                // five bytes of 7. Any other byte stands for itself.
                if ((b & 0xC0) == 0xC0) {
                    runLeft = b & 0x3F;
                    runValue = r.u8();
                } else {
                    runLeft = 1;
                    runValue = b;
                }
            }
            if (runLeft) {
                line[i] = runValue;
                --runLeft;
            } else {
                // At i = 0 the unsigned index wraps round, and the loop's increment brings it back
                // to 0.
                --i;  // a run of length 0 adds nothing
            }
            if (!r.ok()) break;
        }
        // Data that ends early fails the whole read instead of returning a partly filled picture.
        if (!r.ok()) return std::nullopt;
        uint8_t* d = im.topRow(y);
        if (mono || packed16) {
            // The file's line and the picture's row may be padded differently, so only the shorter
            // length is copied.
            std::memcpy(d, line.data(), size_t(std::min(bytesPerLine, im.stride())));
        } else if (planar16) {
            for (int x = 0; x < im.width; ++x) {
                int v = 0;
                // Plane p supplies bit p of the index, leftmost pixel in the highest bit. Pixel 10
                // is bit 5 of byte 1 in each plane; set in planes 0 and 2 only, it gives index 5.
                for (int p = 0; p < 4; ++p) v |= ((line[size_t(p * bytesPerLine + (x >> 3))] >> (7 - (x & 7))) & 1) << p;
                // setIndex counts rows from the bottom, while y counts from the top.
                im.setIndex(x, im.height - 1 - y, v);
            }
        } else if (pal256) {
            std::memcpy(d, line.data(), size_t(im.width));
        } else {
            for (int x = 0; x < im.width; ++x) {
                // The planes hold red, green and blue in that order and the picture wants blue
                // first. A fourth plane is decoded with the line but not used.
                d[3 * x + 2] = line[size_t(x)];
                d[3 * x + 1] = line[size_t(bytesPerLine + x)];
                d[3 * x] = line[size_t(2 * bytesPerLine + x)];
            }
        }
        // Progress goes out after every 256 rows, and a false answer abandons the read.
        if (y % 256 == 255 && !reportProgress(y * 100 / int(h))) return std::nullopt;
    }
    if (pal256) {
        // The 256-colour palette is the file's last 769 bytes, after a 12.
        if (data.size() >= 128 + 769 && data[data.size() - 769] == 0x0C) {
            const uint8_t* p = data.data() + data.size() - 768;
            im.palette.resize(256);
            for (int i = 0; i < 256; ++i) im.palette[size_t(i)] = Rgb{p[3 * i + 2], p[3 * i + 1], p[3 * i], 0};
        } else {
            im.palette = greyPalette();
        }
    }
    return out;
}

namespace {

// Encodes n bytes as runs of at most 63, the most six bits can count. A hundred bytes of 0x20
// become 0xFF 0x20 for 63 of them and 0xE5 0x20 for the other 37.
void encodeLine(Writer& w, const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n;) {
        size_t run = 1;
        while (i + run < n && run < 63 && p[i + run] == p[i]) ++run;
        // A single byte with both top bits set must also be written as a run, or a reader would
        // take it for a count: 0xC8 becomes 0xC1 0xC8.
        if (run > 1 || (p[i] & 0xC0) == 0xC0) {
            w.u8(uint8_t(0xC0 | run));
            w.u8(p[i]);
        } else {
            w.u8(p[i]);
        }
        i += run;
    }
}

}  // namespace

// Brings the picture to 8 or 24 bits, then writes the 128-byte header, the encoded lines and, for
// 8 bits, the palette that readPcx looks for at the end.
std::optional<Bytes> writePcx(const Image& src) {
    Image im;
    // Readers disagree on the colours of 1-bit PCX files, so two-colour and
    // 16-colour pictures are written as 256-colour files.
    if (src.bits == 8 || src.bits == 24) {
        im = src;
    } else if (src.bits == 4 || src.bits == 1) {
        im = *makeImage(src.width, src.height, 8);
        im.palette = src.palette;
        im.resX = src.resX;
        im.resY = src.resY;
        for (int y = 0; y < src.height; ++y)
            for (int x = 0; x < src.width; ++x) im.row(y)[x] = uint8_t(src.index(x, y));
    } else {
        im = toTrueColor(src);
    }
    if (im.width > 65535 || im.height > 65535) return std::nullopt;
    int planes = im.bits == 24 ? 3 : 1, bpp = im.bits == 1 ? 1 : 8;
    // Rounds the line up to an even number of bytes: 5 pixels at 8 bits give (40 + 15) / 16 * 2 =
    // 6.
    int bytesPerLine = int((int64_t(im.width) * bpp + 15) / 16 * 2);
    Writer w;
    w.u8(0x0A);
    w.u8(5);
    w.u8(1);
    w.u8(uint8_t(bpp));
    w.le16(0);
    w.le16(0);
    w.le16(uint16_t(im.width - 1));
    w.le16(uint16_t(im.height - 1));
    w.le16(uint16_t(im.resX * 254 / 10000));
    w.le16(uint16_t(im.resY * 254 / 10000));
    uint8_t headerPal[48] = {};
    if (im.bits == 1)
        for (size_t i = 0; i < 2 && i < im.palette.size(); ++i) {
            headerPal[3 * i] = im.palette[i].r;
            headerPal[3 * i + 1] = im.palette[i].g;
            headerPal[3 * i + 2] = im.palette[i].b;
        }
    w.bytes(headerPal, 48);
    w.u8(0);
    w.u8(uint8_t(planes));
    w.le16(uint16_t(bytesPerLine));
    w.le16(im.bits == 8 && isGreyRamp(im.palette) ? 2 : 1);
    while (w.out.size() < 128) w.u8(0);
    Bytes line(size_t(bytesPerLine) * size_t(planes));
    for (int y = 0; y < im.height; ++y) {
        // Clearing the buffer for each line leaves the padding bytes zero.
        std::fill(line.begin(), line.end(), 0);
        const uint8_t* s = im.topRow(y);
        if (im.bits == 1) {
            std::memcpy(line.data(), s, size_t((im.width + 7) / 8));
            if (im.width % 8) line[size_t(im.width / 8)] &= uint8_t(0xFF00 >> (im.width % 8));
        } else if (im.bits == 8) {
            std::memcpy(line.data(), s, size_t(im.width));
        } else {
            for (int x = 0; x < im.width; ++x) {
                line[size_t(x)] = s[3 * x + 2];
                line[size_t(bytesPerLine + x)] = s[3 * x + 1];
                line[size_t(2 * bytesPerLine + x)] = s[3 * x];
            }
        }
        // The planes of a line are encoded together, so a run may cross from one plane into the
        // next, but never into the next line.
        encodeLine(w, line.data(), line.size());
    }
    if (im.bits == 8) {
        // The palette is found by counting back 769 bytes from the end, so all 256 entries are
        // written, missing ones as defaults, and nothing may follow them.
        w.u8(0x0C);
        for (size_t i = 0; i < 256; ++i) {
            Rgb c = i < im.palette.size() ? im.palette[i] : Rgb{};
            w.u8(c.r);
            w.u8(c.g);
            w.u8(c.b);
        }
    }
    return std::move(w.out);
}

}  // namespace orlo
