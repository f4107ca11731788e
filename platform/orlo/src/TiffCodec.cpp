// TIFF through libtiff over memory streams. Reading decodes the first
// directory through libtiff's RGBA interface (every photometric and
// compression it knows); single-channel grey files come back as 8-bit grey.
// Writing stores RGB, grey or palette strips, LZW-compressed unless asked not to.
#include "Codecs.h"

#include <tiffio.h>

#include <algorithm>
#include <cstring>

namespace orlo {

namespace {

// The memory behind one TIFF handle. A set `out` means writing, and size and reads then refer to
// it; otherwise `in` is the source. Neither buffer is owned, so both must outlive the handle.
struct Stream {
    Bytes* out = nullptr;                 // writing
    std::span<const uint8_t> in;          // reading
    toff_t pos = 0;
    size_t size() const { return out ? out->size() : in.size(); }
};

tsize_t readProc(thandle_t h, tdata_t buf, tsize_t n) {
    auto* s = static_cast<Stream*>(h);
    // The position may lie beyond the end after a seek; testing it first keeps the subtraction
    // below from wrapping. At the end 0 is returned, and a read that reaches past it is shortened.
    if (n < 0 || s->pos >= s->size()) return 0;
    size_t take = std::min(size_t(n), size_t(s->size() - s->pos));
    std::memcpy(buf, (s->out ? s->out->data() : s->in.data()) + s->pos, take);
    s->pos += take;
    return tsize_t(take);
}

tsize_t writeProc(thandle_t h, tdata_t buf, tsize_t n) {
    auto* s = static_cast<Stream*>(h);
    // A stream opened for reading has no output buffer, so a write reports failure.
    if (!s->out || n < 0) return -1;
    // The buffer grows only when the write passes its end. Writes inside it overwrite in place,
    // which libtiff relies on to fill in offsets once they are known.
    if (s->pos + size_t(n) > s->out->size()) s->out->resize(size_t(s->pos) + size_t(n));
    std::memcpy(s->out->data() + s->pos, buf, size_t(n));
    s->pos += toff_t(n);
    return n;
}

toff_t seekProc(thandle_t h, toff_t off, int whence) {
    auto* s = static_cast<Stream*>(h);
    // toff_t is unsigned, so a negative offset arrives as a huge number and the addition wraps
    // round to the right place: position 10 with -4 gives 6. Nothing is clamped; readProc and
    // writeProc cope with a position past the end.
    toff_t base = whence == SEEK_CUR ? s->pos : whence == SEEK_END ? toff_t(s->size()) : 0;
    s->pos = base + off;
    return s->pos;
}

// There is nothing to release: the Stream and its bytes belong to the function that opened the
// handle.
int closeProc(thandle_t) { return 0; }
toff_t sizeProc(thandle_t h) { return toff_t(static_cast<Stream*>(h)->size()); }
// A file being read is mapped: libtiff then takes strips and tiles straight from
// memory, the path that reads uncompressed tiles of any byte count.
int mapProc(thandle_t h, tdata_t* base, toff_t* size) {
    auto* s = static_cast<Stream*>(h);
    // A result of 0 tells libtiff there is no mapping, so it falls back on the read procedure. The
    // output buffer could not be mapped, as its address changes when it grows.
    if (s->out) return 0;
    *base = const_cast<uint8_t*>(s->in.data());
    *size = toff_t(s->in.size());
    return 1;
}
// The mapping is just a view of the caller's data, so there is nothing to undo.
void unmapProc(thandle_t, tdata_t, toff_t) {}

// Turns off libtiff's messages, which would otherwise go to stderr. The handlers are global to the
// library; the static initialiser sets them once, even with several threads.
void silence() {
    static bool done = [] {
        TIFFSetErrorHandler(nullptr);
        TIFFSetWarningHandler(nullptr);
        return true;
    }();
    (void)done;
}

}  // namespace

std::optional<Decoded> readTiff(std::span<const uint8_t> data) {
    if (data.size() < 8) return std::nullopt;
    // Both byte orders of classic TIFF are accepted, marked by 42. BigTIFF has 43 there and is
    // turned away before libtiff sees it.
    bool le = data[0] == 'I' && data[1] == 'I' && data[2] == 42 && data[3] == 0;
    bool be = data[0] == 'M' && data[1] == 'M' && data[2] == 0 && data[3] == 42;
    if (!le && !be) return std::nullopt;
    silence();
    Stream s;
    s.in = data;
    // The name is only a label for messages. The Stream sits on the stack, so the handle must be
    // closed before the function returns.
    TIFF* tif = TIFFClientOpen("memory", "r", &s, readProc, writeProc, seekProc, closeProc, sizeProc, mapProc, unmapProc);
    if (!tif) return std::nullopt;
    uint32_t w = 0, h = 0;
    uint16_t photometric = 0, spp = 1, bps = 1;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    // The Defaulted form supplies the standard value when the tag is absent, here one sample per
    // pixel.
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bps);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    float xres = 0, yres = 0;
    uint16_t unit = RESUNIT_INCH;
    TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xres);
    TIFFGetField(tif, TIFFTAG_YRESOLUTION, &yres);
    TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    // It stays empty if the size is refused or decoding fails, so every path after opening reaches
    // the one TIFFClose.
    std::optional<Decoded> result;
    char emsg[1024];
    if (sizeAllowed(w, h) && TIFFRGBAImageOK(tif, emsg)) {
        std::vector<uint32_t> raster(size_t(w) * size_t(h));
        // The bottom-left orientation puts the lowest row first in the raster, matching row(y)
        // below. The final 0 asks libtiff to carry on after a decoding error rather than stop.
        if (TIFFReadRGBAImageOriented(tif, w, h, raster.data(), ORIENTATION_BOTLEFT, 0)) {
            bool greyKind = photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE;
            // Grey with an extra alpha sample has two samples, so it is returned as 24-bit colour
            // with separate alpha.
            bool grey = spp == 1 && greyKind;
            // The RGBA interface premultiplies colour by an unassociated alpha, except for
            // grey pictures, whose grey it hands over as stored.
            uint16_t extraCount = 0;
            uint16_t* extra = nullptr;
            bool premultiplied = true;
            // Only the first extra sample is examined. If it is unassociated alpha in a grey
            // picture, the division below must not be applied.
            if (greyKind && TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extra) && extraCount > 0 && extra)
                premultiplied = extra[0] != EXTRASAMPLE_UNASSALPHA;
            Decoded out;
            out.image = *makeImage(int(w), int(h), grey ? 8 : 24);
            bool anyAlpha = false;
            out.alpha.assign(size_t(w) * size_t(h), 255);
            for (uint32_t y = 0; y < h; ++y) {
                uint8_t* d = out.image.row(int(y));
                const uint32_t* src = raster.data() + size_t(y) * w;
                for (uint32_t x = 0; x < w; ++x) {
                    uint32_t v = src[x];
                    // The decoded picture keeps colour and alpha apart.
                    if (uint32_t a = TIFFGetA(v); premultiplied && a && a < 255) {
                        // Undoes the premultiplication with rounding: 64 at alpha 128 gives (64 *
                        // 255 + 64) / 128 = 128. The cap handles a colour larger than its alpha.
                        // Alpha 0 is left out because it would divide by zero, and 255 needs no
                        // change.
                        auto straight = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
                        // Repacked in libtiff's own order, red lowest and alpha highest, so the
                        // TIFFGet macros below still work.
                        v = (a << 24) | (straight(TIFFGetB(v)) << 16) | (straight(TIFFGetG(v)) << 8) | straight(TIFFGetR(v));
                    }
                    if (grey) {
                        d[x] = uint8_t(TIFFGetR(v));
                    } else {
                        d[3 * x] = uint8_t(TIFFGetB(v));
                        d[3 * x + 1] = uint8_t(TIFFGetG(v));
                        d[3 * x + 2] = uint8_t(TIFFGetR(v));
                    }
                    uint8_t a = uint8_t(TIFFGetA(v));
                    out.alpha[size_t(y) * w + x] = a;
                    anyAlpha |= a != 255;
                }
            }
            // A fully opaque picture returns an empty alpha plane instead of one filled with 255.
            if (!anyAlpha) out.alpha.clear();
            // Converts to pixels per metre: 72 per inch times 39.37 is 2834.6, rounded to 2835. A
            // file without an absolute unit gets 0, as does one without the resolution tags.
            double perMetre = unit == RESUNIT_CENTIMETER ? 100.0 : unit == RESUNIT_INCH ? 10000.0 / 254.0 : 0.0;
            out.image.resX = int32_t(xres * perMetre + 0.5);
            out.image.resY = int32_t(yres * perMetre + 0.5);
            result = std::move(out);
        }
    }
    TIFFClose(tif);
    (void)bps;
    return result;
}

// A `compression` of 1 stores the strips uncompressed; any other value chooses LZW.
std::optional<Bytes> writeTiff(const Image& src, int compression) {
    silence();
    // 16-bit and 32-bit pictures are reduced to 24-bit colour first, so the loop below meets
    // either indexed rows or three bytes per pixel.
    Image im = (src.bits == 16 || src.bits == 32) ? toTrueColor(src) : src;
    bool grey = im.bits == 8 && isGreyRamp(im.palette);
    bool palette = im.bits <= 8 && !grey;
    Bytes out;
    Stream s;
    s.out = &out;
    // libtiff writes through writeProc into `out`, which must stay in place until the handle is
    // closed.
    TIFF* tif = TIFFClientOpen("memory", "w", &s, readProc, writeProc, seekProc, closeProc, sizeProc, mapProc, unmapProc);
    if (!tif) return std::nullopt;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(im.width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(im.height));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(palette || grey ? 1 : 3));
    // Palette pictures keep their own depth, so their packed rows can be written without
    // unpacking.
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(palette ? im.bits : 8));
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // Matches the loop below, which hands over the rows from the top down.
    TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, palette ? PHOTOMETRIC_PALETTE : grey ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compression == 1 ? COMPRESSION_NONE : COMPRESSION_LZW);
    // The default strip height is worked out from the row size, so width, samples and depth have
    // to be set before this call.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
    if (im.resX > 0 && im.resY > 0) {
        TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_CENTIMETER);
        // The image holds pixels per metre and the file per centimetre: 2835 becomes 28.35.
        TIFFSetField(tif, TIFFTAG_XRESOLUTION, float(im.resX / 100.0));
        TIFFSetField(tif, TIFFTAG_YRESOLUTION, float(im.resY / 100.0));
    } else {
        // Baseline TIFF requires a resolution: a picture without one is 72 dpi.
        TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        TIFFSetField(tif, TIFFTAG_XRESOLUTION, 72.0f);
        TIFFSetField(tif, TIFFTAG_YRESOLUTION, 72.0f);
    }
    std::vector<uint16_t> r, g, b;
    if (palette) {
        // The colour map must have 2 to the power of the depth entries in each array, whatever the
        // palette's length; missing ones stay 0.
        size_t n = size_t(1) << im.bits;
        r.assign(n, 0);
        g.assign(n, 0);
        b.assign(n, 0);
        for (size_t i = 0; i < n && i < im.palette.size(); ++i) {
            // Map values have 16 bits, and multiplying by 257 covers the range exactly: 255
            // becomes 65535 and 0 stays 0.
            r[i] = uint16_t(im.palette[i].r * 257);
            g[i] = uint16_t(im.palette[i].g * 257);
            b[i] = uint16_t(im.palette[i].b * 257);
        }
        TIFFSetField(tif, TIFFTAG_COLORMAP, r.data(), g.data(), b.data());
    }
    bool ok = true;
    // The scanline size also derives from the tags above, so it is asked for only after they are
    // set.
    Bytes line(size_t(TIFFScanlineSize(tif)));
    for (int y = 0; ok && y < im.height; ++y) {
        const uint8_t* s2 = im.topRow(y);
        if (palette || grey) {
            // Image rows may be longer than a TIFF scanline because of padding; the smaller size
            // bounds the copy on both sides.
            std::memcpy(line.data(), s2, std::min(line.size(), size_t(im.stride())));
        } else {
            for (int x = 0; x < im.width; ++x) {
                // The image stores blue first and TIFF wants red first, so the outer two bytes
                // change places.
                line[size_t(3 * x)] = s2[3 * x + 2];
                line[size_t(3 * x + 1)] = s2[3 * x + 1];
                line[size_t(3 * x + 2)] = s2[3 * x];
            }
        }
        // The loop condition tests `ok`, so the first failed row ends the writing.
        ok = TIFFWriteScanline(tif, line.data(), uint32_t(y), 0) == 1;
    }
    // Writing the directory explicitly makes a failure visible here, whereas TIFFClose returns
    // nothing.
    ok = ok && TIFFWriteDirectory(tif);
    // Closing comes before both returns: it frees the handle after a failure too, and ends
    // libtiff's use of `out` before the buffer is handed back.
    TIFFClose(tif);
    if (!ok) return std::nullopt;
    return out;
}

}  // namespace orlo
