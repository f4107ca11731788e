// JPEG through the IJG 6b interface (libjpeg62-turbo) with memory sources
// and destinations. Grey files come back as 8-bit grey, others as 24 bits
// (CMYK and Adobe-inverted CMYK converted). libjpeg's errors longjmp back into
// frames that hold only plain values.
#include "Codecs.h"

#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

namespace orlo {

namespace {

struct ErrorMgr {
    jpeg_error_mgr pub;
    jmp_buf jump;
    bool truncated;
};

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

bool readHeader(jpeg_decompress_struct* d, ErrorMgr* err, const uint8_t* data, size_t size, int denom, Header* h) {
    if (setjmp(err->jump)) return false;
    jpeg_mem_src(d, const_cast<unsigned char*>(data), (unsigned long)size);
    jpeg_save_markers(d, JPEG_APP0 + 14, 16);
    if (jpeg_read_header(d, TRUE) != JPEG_HEADER_OK) return false;
    h->cmyk = d->jpeg_color_space == JCS_CMYK || d->jpeg_color_space == JCS_YCCK;
    if (h->cmyk) {
        d->out_color_space = JCS_CMYK;
        h->inverted = d->saw_Adobe_marker;
    } else if (d->jpeg_color_space == JCS_GRAYSCALE) {
        d->out_color_space = JCS_GRAYSCALE;
    } else {
        d->out_color_space = JCS_RGB;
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

// Decodes rows into the picture; answers the rows done, or -1 on a data error.
int readRows(jpeg_decompress_struct* d, ErrorMgr* err, Image* im, const Header* h, uint8_t* line, JpegRowHook* hook) {
    if (setjmp(err->jump)) return -1;
    jpeg_start_decompress(d);
    int y = 0;
    while (d->output_scanline < d->output_height) {
        JSAMPROW rows[1] = {line};
        if (jpeg_read_scanlines(d, rows, 1) != 1) return -1;
        uint8_t* out = im->topRow(y);
        for (int x = 0; x < h->width; ++x) {
            if (h->components == 1) {
                out[x] = line[x];
            } else if (h->cmyk) {
                const uint8_t* p = line + 4 * x;
                int c = p[0], m = p[1], yy = p[2], k = p[3];
                if (!h->inverted) {
                    c = 255 - c;
                    m = 255 - m;
                    yy = 255 - yy;
                    k = 255 - k;
                }
                out[3 * x + 2] = uint8_t(c * k / 255);
                out[3 * x + 1] = uint8_t(m * k / 255);
                out[3 * x] = uint8_t(yy * k / 255);
            } else {
                out[3 * x] = line[3 * x + 2];
                out[3 * x + 1] = line[3 * x + 1];
                out[3 * x + 2] = line[3 * x];
            }
        }
        ++y;
        if (hook && !hook->row(*im, y - 1)) return y;
        if (y % 64 == 0 && !reportProgress(y * 100 / h->height)) return -1;
    }
    jpeg_finish_decompress(d);
    return y;
}

}  // namespace

std::optional<Decoded> readJpeg(std::span<const uint8_t> data, int denom, JpegRowHook* hook) {
    if (data.size() < 4 || data[0] != 0xFF || data[1] != 0xD8) return std::nullopt;
    if (denom != 1 && denom != 2 && denom != 4 && denom != 8) denom = 1;
    jpeg_decompress_struct d;
    ErrorMgr err;
    d.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = onError;
    err.pub.output_message = onMessage;
    err.pub.emit_message = onEmit;
    err.truncated = false;
    jpeg_create_decompress(&d);
    Header h;
    std::optional<Decoded> result;
    if (readHeader(&d, &err, data.data(), data.size(), denom, &h) && sizeAllowed(h.width, h.height) &&
        (h.components == 1 || h.components == 3 || h.components == 4)) {
        Decoded out;
        out.image = *makeImage(h.width, h.height, h.components == 1 ? 8 : 24);
        // A stopped or broken decode leaves white behind the decoded rows.
        for (int y = 0; y < h.height; ++y) std::memset(out.image.row(y), 255, size_t(out.image.stride()));
        Bytes line(size_t(h.width) * size_t(h.components));
        int rows = readRows(&d, &err, &out.image, &h, line.data(), hook);
        if (rows >= 0 && !err.truncated) {
            double perMetre = h.densityUnit == 1 ? 10000.0 / 254.0 : h.densityUnit == 2 ? 100.0 : 0.0;
            out.image.resX = int32_t(h.xDensity * perMetre + 0.5);
            out.image.resY = int32_t(h.yDensity * perMetre + 0.5);
            result = std::move(out);
        }
    }
    jpeg_destroy_decompress(&d);
    return result;
}

bool jpegSize(std::span<const uint8_t> data, int& width, int& height) {
    Reader r(data);
    if (r.u8() != 0xFF || r.u8() != 0xD8) return false;
    while (r.ok() && r.left() >= 4) {
        if (r.u8() != 0xFF) return false;
        int marker = r.u8();
        while (marker == 0xFF && r.left()) marker = r.u8();
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
        if (marker == 0xD9 || marker == 0xDA) return false;
        size_t len = r.be16();
        if (len < 2) return false;
        bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (sof) {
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

bool compress(jpeg_compress_struct* c, ErrorMgr* err, const Image* im, bool grey, int quality, unsigned char** buf,
              unsigned long* size, uint8_t* line) {
    if (setjmp(err->jump)) return false;
    jpeg_mem_dest(c, buf, size);
    c->image_width = JDIMENSION(im->width);
    c->image_height = JDIMENSION(im->height);
    c->input_components = grey ? 1 : 3;
    c->in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(c);
    jpeg_set_quality(c, quality, TRUE);
    if (im->resX > 0 && im->resY > 0) {
        c->density_unit = 2;
        c->X_density = UINT16(im->resX / 100);
        c->Y_density = UINT16(im->resY / 100);
    }
    jpeg_start_compress(c, TRUE);
    for (int y = 0; y < im->height; ++y) {
        const uint8_t* s = im->topRow(y);
        if (grey) {
            std::memcpy(line, s, size_t(im->width));
        } else {
            for (int x = 0; x < im->width; ++x) {
                line[3 * x] = s[3 * x + 2];
                line[3 * x + 1] = s[3 * x + 1];
                line[3 * x + 2] = s[3 * x];
            }
        }
        JSAMPROW rows[1] = {line};
        jpeg_write_scanlines(c, rows, 1);
    }
    jpeg_finish_compress(c);
    return true;
}

}  // namespace

std::optional<Bytes> writeJpeg(const Image& src, int quality) {
    bool grey = src.bits == 8 && isGreyRamp(src.palette);
    Image im = grey || src.bits == 24 ? src : toTrueColor(src);
    if (quality <= 0 || quality > 100) quality = 85;
    jpeg_compress_struct c;
    ErrorMgr err;
    c.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = onError;
    err.pub.output_message = onMessage;
    jpeg_create_compress(&c);
    unsigned char* buf = nullptr;
    unsigned long size = 0;
    Bytes line(size_t(im.width) * 3);
    bool ok = compress(&c, &err, &im, grey, quality, &buf, &size, line.data());
    jpeg_destroy_compress(&c);
    std::optional<Bytes> out;
    if (ok && buf) out = Bytes(buf, buf + size);
    free(buf);
    return out;
}

}  // namespace orlo
