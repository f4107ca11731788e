// JPEG through the IJG 6b interface (libjpeg62-turbo) with memory sources
// and destinations. Grey files come back as 8-bit grey, others as 24 bits
// (CMYK and Adobe-inverted CMYK converted). libjpeg's errors longjmp back into
// frames that hold only plain values.
#include "Codecs.h"

#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>

namespace orlo {

namespace {

// libjpeg knows only `pub`; the callbacks cast its address back to the whole struct, so `pub` must
// stay the first member.
struct ErrorMgr {
    jpeg_error_mgr pub;
    jmp_buf jump;
    bool truncated;
};

// Replaces libjpeg's default handler, which ends the process. The jump lands in whichever wrapper
// below last called setjmp, so that function must still be running.
void onError(j_common_ptr c) { longjmp(reinterpret_cast<ErrorMgr*>(c->err)->jump, 1); }
void onMessage(j_common_ptr) {}
// libjpeg pads a file that ends early with grey and only warns; such a file
// counts as broken here.
void onEmit(j_common_ptr c, int level) {
    if (level < 0 && c->err->msg_code == JWRN_JPEG_EOF) reinterpret_cast<ErrorMgr*>(c->err)->truncated = true;
}

struct Header {
    int width = 0, height = 0, components = 0;
    bool cmyk = false, inverted = false;
    int densityUnit = 0, xDensity = 0, yDensity = 0;
};

// Fills h with the size after reduction by denom, rounded up: 1001 pixels at denom 8 give 126.
// openDecoder therefore checks the limits against the reduced size.
bool readHeader(jpeg_decompress_struct* d, ErrorMgr* err, const uint8_t* data, size_t size, int denom, Header* h) {
    if (setjmp(err->jump)) return false;
    jpeg_mem_src(d, const_cast<unsigned char*>(data), (unsigned long)size);
    jpeg_save_markers(d, JPEG_APP0 + 14, 16);
    if (jpeg_read_header(d, TRUE) != JPEG_HEADER_OK) return false;
    h->cmyk = d->jpeg_color_space == JCS_CMYK || d->jpeg_color_space == JCS_YCCK;
    if (h->cmyk) {
        // libjpeg turns YCCK into CMYK but converts neither to RGB, so decodeRows does the last
        // step.
        d->out_color_space = JCS_CMYK;
        h->inverted = d->saw_Adobe_marker;
    } else if (d->jpeg_color_space == JCS_GRAYSCALE) {
        d->out_color_space = JCS_GRAYSCALE;
    } else {
        d->out_color_space = JCS_EXT_BGR;
    }
    d->scale_num = 1;
    d->scale_denom = unsigned(denom);
    jpeg_calc_output_dimensions(d);
    h->width = int(d->output_width);
    h->height = int(d->output_height);
    h->components = d->out_color_components;
    h->densityUnit = d->density_unit;
    h->xDensity = d->X_density;
    h->yDensity = d->Y_density;
    return true;
}

// Pixel bytes of one output row (grey or B, G, R); the rest of a row is padding.
size_t rowBytesOf(const Header* h) { return size_t(h->width) * (h->components == 1 ? 1 : 3); }

// The jump target set in readHeader died when that function returned, so each wrapper arms its own
// before calling libjpeg.
bool startRows(jpeg_decompress_struct* d, ErrorMgr* err) {
    if (setjmp(err->jump)) return false;
    jpeg_start_decompress(d);
    return true;
}

bool finishRows(jpeg_decompress_struct* d, ErrorMgr* err) {
    if (setjmp(err->jump)) return false;
    jpeg_finish_decompress(d);
    return true;
}

// Decodes the next `count` rows, row i at top + i * step. Grey and colour rows
// come from the decoder in their final order (no second pass); CMYK rows go
// through `line`. Answers false on a data error.
bool decodeRows(jpeg_decompress_struct* d, ErrorMgr* err, const Header* h, uint8_t* top, ptrdiff_t step, int count,
                uint8_t* line) {
    if (setjmp(err->jump)) return false;
    constexpr int kBatch = 16;
    int done = 0;
    while (done < count) {
        JSAMPROW rows[kBatch];
        int n = 0;
        if (h->cmyk) {
            rows[n++] = line;
        } else {
            for (; n < kBatch && done + n < count; ++n) rows[n] = top + ptrdiff_t(done + n) * step;
        }
        // May answer fewer rows than asked; the pointers are rebuilt from `done` on the next pass.
        int got = int(jpeg_read_scanlines(d, rows, JDIMENSION(n)));
        if (got <= 0) return false;
        if (h->cmyk) {
            uint8_t* out = top + ptrdiff_t(done) * step;
            for (int x = 0; x < h->width; ++x) {
                const uint8_t* p = line + 4 * x;
                int c = p[0], m = p[1], yy = p[2], k = p[3];
                // From here on 255 means no ink in both kinds of file, so multiplying by k darkens
                // each colour by its black. With c = 200 and k = 128, red is 200 * 128 / 255 =
                // 100.
                if (!h->inverted) {
                    c = 255 - c;
                    m = 255 - m;
                    yy = 255 - yy;
                    k = 255 - k;
                }
                out[3 * x + 2] = uint8_t(c * k / 255);
                out[3 * x + 1] = uint8_t(m * k / 255);
                out[3 * x] = uint8_t(yy * k / 255);
            }
        }
        done += got;
    }
    return true;
}

JpegLayout layoutOf(const Header& h) {
    JpegLayout l;
    l.width = h.width;
    l.height = h.height;
    l.bits = h.components == 1 ? 8 : 24;
    // Unit 1 is dots per inch, 2 dots per centimetre; other values give no real resolution, so it
    // stays 0. 300 per inch becomes 11811 per metre.
    double perMetre = h.densityUnit == 1 ? 10000.0 / 254.0 : h.densityUnit == 2 ? 100.0 : 0.0;
    l.resX = int32_t(h.xDensity * perMetre + 0.5);
    l.resY = int32_t(h.yDensity * perMetre + 0.5);
    return l;
}

void setUpErrors(jpeg_error_mgr** slot, ErrorMgr* err) {
    *slot = jpeg_std_error(&err->pub);
    err->pub.error_exit = onError;
    err->pub.output_message = onMessage;
    err->pub.emit_message = onEmit;
    err->truncated = false;
}

bool looksLikeJpeg(std::span<const uint8_t> data) { return data.size() >= 4 && data[0] == 0xFF && data[1] == 0xD8; }

// The header read; false when the file is no JPEG this library reads or its
// size is over the limits.
bool openDecoder(jpeg_decompress_struct* d, ErrorMgr* err, std::span<const uint8_t> data, int denom, Header* h) {
    return looksLikeJpeg(data) && readHeader(d, err, data.data(), data.size(), denom, h) &&
           sizeAllowed(h->width, h->height) && (h->components == 1 || h->components == 3 || h->components == 4);
}

// Rows go where the sink says. The rows after a decode that stops early, and
// the pads past each row's pixels, are white.
bool decodeInto(std::span<const uint8_t> data, int denom, JpegSink& sink) {
    if (denom != 1 && denom != 2 && denom != 4 && denom != 8) denom = 1;
    jpeg_decompress_struct d;
    ErrorMgr err;
    setUpErrors(&d.err, &err);
    jpeg_create_decompress(&d);
    Header h;
    bool ok = false;
    ptrdiff_t step = 0;
    uint8_t* top = nullptr;
    // The sink is asked for memory only once the header has passed. A null answer ends the decode,
    // and jpeg_destroy_decompress below still runs.
    if (openDecoder(&d, &err, data, denom, &h) && (top = sink.begin(layoutOf(h), step)) && startRows(&d, &err)) {
        // pad is unsigned, so the sink's step must be at least the pixel bytes in size. A 5-pixel
        // colour row has 15 of them; a step of -16 leaves a pad of 1.
        const size_t pixels = rowBytesOf(&h), pad = size_t(step < 0 ? -step : step) - pixels;
        Bytes line(h.cmyk ? size_t(h.width) * 4 : 0);
        int y = 0;
        ok = true;
        while (y < h.height) {
            uint8_t* row = top + ptrdiff_t(y) * step;
            if (!decodeRows(&d, &err, &h, row, step, 1, line.data())) {
                ok = false;
                break;
            }
            std::memset(row + pixels, 255, pad);
            ++y;
            // A false answer ends the decode early but still counts as success. y already includes
            // this row, so the white fill starts just after it.
            if (!sink.row(y - 1)) break;
            // Here a false answer is a cancel, and the whole decode fails.
            if (y % 64 == 0 && !reportProgress(y * 100 / h.height)) {
                ok = false;
                break;
            }
        }
        // libjpeg raises an error when finished with rows unread, so an early stop skips this and
        // goes straight to the destroy call.
        if (ok && y == h.height) ok = finishRows(&d, &err);
        for (int rest = y; ok && rest < h.height; ++rest) std::memset(top + ptrdiff_t(rest) * step, 255, pixels + pad);
        // Tested last, so a sink may have received every row of a file that is then refused.
        ok = ok && !err.truncated;
    }
    jpeg_destroy_decompress(&d);
    return ok;
}

}  // namespace

bool decodeJpeg(std::span<const uint8_t> data, int denom, JpegSink& sink) { return decodeInto(data, denom, sink); }

// Collects the rows in a bottom-up Image. If the hook stops the decode, the picture still comes
// back, its remaining rows filled with 255; alpha stays empty.
std::optional<Decoded> readJpeg(std::span<const uint8_t> data, int denom, JpegRowHook* hook) {
    struct ImageSink : JpegSink {
        Decoded out;
        JpegRowHook* hook = nullptr;
        uint8_t* begin(const JpegLayout& l, ptrdiff_t& step) override {
            auto im = makeImage(l.width, l.height, l.bits);
            if (!im) return nullptr;
            out.image = std::move(*im);
            out.image.resX = l.resX;
            out.image.resY = l.resY;
            step = -ptrdiff_t(out.image.stride());
            return out.image.topRow(0);
        }
        bool row(int fromTop) override { return !hook || hook->row(out.image, fromTop); }
    } sink;
    sink.hook = hook;
    if (!decodeInto(data, denom, sink)) return std::nullopt;
    return std::move(sink.out);
}

// Walks the marker segments to the first frame header without starting a decoder, so the size is
// the file's full one. width and height may have been written even when the answer is false.
bool jpegSize(std::span<const uint8_t> data, int& width, int& height) {
    Reader r(data);
    if (r.u8() != 0xFF || r.u8() != 0xD8) return false;
    while (r.ok() && r.left() >= 4) {
        if (r.u8() != 0xFF) return false;
        int marker = r.u8();
        while (marker == 0xFF && r.left()) marker = r.u8();
        // These markers stand alone, with no length field to skip.
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
        if (marker == 0xD9 || marker == 0xDA) return false;
        // The length counts its own two bytes, hence the minimum of 2 and the skip of len - 2.
        size_t len = r.be16();
        if (len < 2) return false;
        // C0 to CF are frame headers except C4 (Huffman tables), C8 (reserved) and CC
        // (arithmetic-coding conditioning).
        bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (sof) {
            // Length (2), precision (1), height (2) and width (2) make 7 bytes, of which 5 are
            // still unread. Height comes before width.
            if (len < 7 || r.left() < 5) return false;
            r.u8();
            height = r.be16();
            width = r.be16();
            return r.ok() && width > 0 && height > 0;
        }
        if (!r.skip(len - 2)) return false;
    }
    return false;
}

namespace {

// buf and size must stay in place until the finish, because libjpeg keeps both addresses and
// stores the final buffer and length through them.
bool startCompress(jpeg_compress_struct* c, ErrorMgr* err, const JpegRows& rows, int quality, unsigned char** buf,
                   unsigned long* size) {
    if (setjmp(err->jump)) return false;
    jpeg_mem_dest(c, buf, size);
    c->image_width = JDIMENSION(rows.width);
    c->image_height = JDIMENSION(rows.height);
    c->input_components = rows.grey ? 1 : 3;
    c->in_color_space = rows.grey ? JCS_GRAYSCALE : JCS_EXT_BGR;
    // Picks the file's colour space from in_color_space, and would reset quality and density if
    // called after them.
    jpeg_set_defaults(c);
    jpeg_set_quality(c, quality, TRUE);
    if (rows.resX > 0 && rows.resY > 0) {
        // Unit 2 is dots per centimetre in whole numbers: 11811 per metre is stored as 118, which
        // layoutOf reads back as 11800.
        c->density_unit = 2;
        c->X_density = UINT16(rows.resX / 100);
        c->Y_density = UINT16(rows.resY / 100);
    }
    jpeg_start_compress(c, TRUE);
    return true;
}

// Hands the rows to the encoder as they stand (grey, or B, G, R).
bool encodeRows(jpeg_compress_struct* c, ErrorMgr* err, const JpegRows& rows) {
    if (setjmp(err->jump)) return false;
    constexpr int kBatch = 16;
    for (int y = 0; y < rows.height;) {
        JSAMPROW batch[kBatch];
        int n = 0;
        for (; n < kBatch && y + n < rows.height; ++n)
            batch[n] = const_cast<uint8_t*>(rows.top + ptrdiff_t(y + n) * rows.step);
        int wrote = int(jpeg_write_scanlines(c, batch, JDIMENSION(n)));
        if (wrote <= 0) return false;
        y += wrote;
    }
    return true;
}

bool finishCompress(jpeg_compress_struct* c, ErrorMgr* err) {
    if (setjmp(err->jump)) return false;
    jpeg_finish_compress(c);
    return true;
}

// 1 to 100 pass unchanged; 0, negatives and values above 100 become 85.
int qualityOrDefault(int quality) { return quality <= 0 || quality > 100 ? 85 : quality; }

// An encoder writing to memory, its buffer freed with it.
struct Encoder {
    jpeg_compress_struct c;
    ErrorMgr err;
    unsigned char* buf = nullptr;
    unsigned long size = 0;
    Encoder() {
        setUpErrors(&c.err, &err);
        jpeg_create_compress(&c);
    }
    ~Encoder() {
        jpeg_destroy_compress(&c);
        free(buf);
    }
    // c.err points at this object's own err, and libjpeg holds the addresses of buf and size, so a
    // copy would refer to the wrong object.
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;
    // Copies, since the destructor frees buf. Call it after finishCompress, which settles the
    // size.
    std::optional<Bytes> bytes() const {
        if (!buf) return std::nullopt;
        return Bytes(buf, buf + size);
    }
};

}  // namespace

std::optional<Bytes> writeJpegRows(const JpegRows& rows, int quality) {
    Encoder e;
    if (!startCompress(&e.c, &e.err, rows, qualityOrDefault(quality), &e.buf, &e.size) ||
        !encodeRows(&e.c, &e.err, rows) || !finishCompress(&e.c, &e.err))
        return std::nullopt;
    return e.bytes();
}

std::optional<Bytes> writeJpeg(const Image& src, int quality) {
    // With a grey ramp the palette indexes are the grey levels themselves and can be encoded as
    // they stand; other 8-bit pictures go through 24 bits.
    bool grey = src.bits == 8 && isGreyRamp(src.palette);
    Image converted;
    const Image* im = &src;
    if (!grey && src.bits != 24) {
        converted = toTrueColor(src);
        im = &converted;
    }
    JpegRows rows{im->width, im->height, grey, im->resX, im->resY, im->topRow(0), -ptrdiff_t(im->stride())};
    return writeJpegRows(rows, quality);
}

// Decodes, filters and encodes one band at a time, so no full-size picture is built here. The
// filter lends memory for each band in band() and answers the finished rows in filter(); a failure
// or cancel discards the output.
std::optional<Bytes> filterJpeg(std::span<const uint8_t> data, int bandRows, int quality, JpegBandFilter& filter) {
    if (bandRows <= 0) return std::nullopt;
    jpeg_decompress_struct d;
    ErrorMgr err;
    setUpErrors(&d.err, &err);
    jpeg_create_decompress(&d);
    Encoder e;
    Header h;
    bool ok = openDecoder(&d, &err, data, 1, &h) && startRows(&d, &err);
    const JpegLayout layout = layoutOf(h);
    Bytes line(h.cmyk ? size_t(h.width) * 4 : 0);
    bool grey = false;
    for (int y = 0; ok && y < h.height;) {
        const int n = std::min(bandRows, h.height - y);
        ptrdiff_t step = 0;
        uint8_t* top = filter.band(layout, n, step);
        ok = top && decodeRows(&d, &err, &h, top, step, n, line.data());
        if (!ok) break;
        const size_t pixels = rowBytesOf(&h), pad = size_t(step < 0 ? -step : step) - pixels;
        for (int i = 0; i < n; ++i) std::memset(top + ptrdiff_t(i) * step + pixels, 255, pad);
        std::optional<JpegRows> out = filter.filter(n);
        // The encoder's width, total height and component count are fixed by the first band, so a
        // filter must keep each band's size, and later bands must match the first in being grey or
        // colour.
        ok = out && out->width == h.width && out->height == n;
        if (ok && y == 0) {
            // The first band tells the file's kind and resolution.
            JpegRows whole = *out;
            whole.height = h.height;
            grey = out->grey;
            ok = startCompress(&e.c, &e.err, whole, qualityOrDefault(quality), &e.buf, &e.size);
        }
        ok = ok && out->grey == grey && encodeRows(&e.c, &e.err, *out);
        y += n;
        if (ok && !reportProgress(y * 100 / h.height)) ok = false;
    }
    ok = ok && finishRows(&d, &err) && !err.truncated && finishCompress(&e.c, &e.err);
    jpeg_destroy_decompress(&d);
    return ok ? e.bytes() : std::nullopt;
}

}  // namespace orlo
