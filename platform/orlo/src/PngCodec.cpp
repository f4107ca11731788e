// PNG through libpng. Grey files without transparency come back as 8-bit
// grey, palette files without transparency as 8-bit palette pictures, all
// others as 24 bits with their alpha plane. Errors longjmp back here; no C++
// object is created between setjmp and the end of the libpng calls.
#include "Codecs.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>

namespace orlo {

namespace {

// The read position in the file's bytes. pos never passes data.size(), because readFn checks
// before it advances.
struct MemRead {
    std::span<const uint8_t> data;
    size_t pos = 0;
};

void readFn(png_structp png, png_bytep out, png_size_t n) {
    auto* m = static_cast<MemRead*>(png_get_io_ptr(png));
    // Comparing with what remains, rather than adding n to pos, cannot overflow. png_error does
    // not return, so the copy below runs only when enough bytes are left.
    if (n > m->data.size() - m->pos) png_error(png, "PngCodec: truncated file");
    std::memcpy(out, m->data.data() + m->pos, n);
    m->pos += n;
}

void writeFn(png_structp png, png_bytep in, png_size_t n) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), in, in + n);
}

void flushFn(png_structp) {}
void quietWarning(png_structp, png_const_charp) {}
// libpng requires its error handler not to return. The jump lands at the setjmp made last for this
// png, which is why each function below that reads or writes through libpng makes its own.
[[noreturn]] void quietError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// The layout of the decoded rows after the transformations, not the file's colour type: one byte
// per pixel for Grey and Palette, three for Rgb, four for Rgba.
enum class Kind { Grey, Palette, Rgb, Rgba };

// Reads the header and sets up the transformations; only plain values live
// in this frame, so a longjmp out of libpng skips no destructor.
// A reduced read (rowwise) takes pictures above the pixel limit, but only
// non-interlaced ones, and gives palette pictures as 24 bits, since palette
// indices cannot be averaged.
bool readHeader(png_structp png, png_infop info, MemRead* src, Kind* kind, png_uint_32* w, png_uint_32* h,
                size_t* rowLen, bool rowwise = false) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_read_fn(png, src, readFn);
    // Set before the header is read, so that a side above the limit already fails in
    // png_read_info.
    png_set_user_limits(png, kOrloMaxDimension, kOrloMaxDimension);
    png_read_info(png, info);
    *w = png_get_image_width(png, info);
    *h = png_get_image_height(png, info);
    // Reduction consumes each row once and in order, which needs rows that are final when they
    // arrive; interlaced files deliver them in several passes.
    if (rowwise ? png_get_interlace_type(png, info) != PNG_INTERLACE_NONE : !sizeAllowed(*w, *h)) return false;
    int type = png_get_color_type(png, info);
    bool trns = png_get_valid(png, info, PNG_INFO_tRNS);
    *kind = Kind::Rgba;
    // Whatever matches none of these cases stays Rgba, including grey, palette or RGB files with a
    // tRNS chunk.
    if (type == PNG_COLOR_TYPE_GRAY && !trns)
        *kind = Kind::Grey;
    else if (type == PNG_COLOR_TYPE_PALETTE && !trns)
        *kind = rowwise ? Kind::Rgb : Kind::Palette;
    else if (type == PNG_COLOR_TYPE_RGB && !trns)
        *kind = Kind::Rgb;
    // 16-bit samples are cut to 8 bits, so the code that follows deals in whole bytes.
    png_set_strip_16(png);
    png_set_interlace_handling(png);
    if (*kind == Kind::Palette) {
        // Spreads packed indices to one per byte without scaling them, so they still point into
        // the palette.
        png_set_packing(png);
    } else if (*kind == Kind::Grey) {
        // Unlike indices, grey levels are scaled to the full range: a 1-bit sample of 1 becomes
        // 255.
        png_set_expand_gray_1_2_4_to_8(png);
    } else {
        // Turns palette entries into colours, small grey samples into 8 bits and tRNS into an
        // alpha channel.
        png_set_expand(png);
        png_set_gray_to_rgb(png);
        if (*kind == Kind::Rgb) png_set_strip_alpha(png);
        // Adds an opaque fourth channel only where the file supplied none, so Rgba rows have four
        // bytes per pixel in every case.
        if (*kind == Kind::Rgba) png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
        png_set_bgr(png);
    }
    // Must follow all the transformations and precede the row length, which then counts converted
    // bytes: 400 for 100 Rgba pixels.
    png_read_update_info(png, info);
    *rowLen = png_get_rowbytes(png, info);
    return true;
}

// Separate from its callers so that the frame holding the setjmp owns no C++ objects; the row
// buffers belong to readPng.
bool readRows(png_structp png, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    return true;
}

// A read in progress: libpng's structures, freed on every way out, and what
// the header said.
struct PngRead {
    png_structp png = nullptr;
    png_infop info = nullptr;
    MemRead src;
    Kind kind = Kind::Rgb;
    png_uint_32 w = 0, h = 0;
    size_t rowLen = 0;

    explicit PngRead(std::span<const uint8_t> data) : src{data, 0} {
        // A wrong signature or a failed allocation leaves info null, and header() then returns
        // false.
        if (data.size() < 8 || png_sig_cmp(data.data(), 0, 8)) return;
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, quietError, quietWarning);
        if (png) info = png_create_info_struct(png);
    }
    ~PngRead() {
        if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
    // libpng keeps the address of src once the header is read, and the destructor frees png, so a
    // copy would share both.
    PngRead(const PngRead&) = delete;
    PngRead& operator=(const PngRead&) = delete;
    bool header(bool rowwise) { return info && readHeader(png, info, &src, &kind, &w, &h, &rowLen, rowwise); }
};

// Sums of the source pixels falling into each cell of one output row.
struct Reduction {
    const uint8_t* row = nullptr;  // the source row libpng just wrote
    uint32_t* sums = nullptr;      // outWidth * channels
    int width = 0;
    int channels = 0;
    int factor = 0;
};

// Adds one source row to the sums without clearing them; flushReduced does that. With width 10 and
// factor 4 the cells take 4, 4 and 2 pixels.
void accumulate(const Reduction& r) {
    const uint8_t* p = r.row;
    uint32_t* s = r.sums;
    for (int x = 0, inCell = 0; x < r.width; ++x) {
        for (int c = 0; c < r.channels; ++c) s[c] += *p++;
        if (++inCell == r.factor) {
            inCell = 0;
            s += r.channels;
        }
    }
}

// Reads the rows one by one into `row`; every `factor` rows (and at the end)
// `flush` turns the sums into output row `outRow`, from `rows` source rows.
void reduceRows(png_structp png, png_uint_32 height, const Reduction* r, void (*flush)(void*, int, int), void* target) {
    const auto factor = png_uint_32(r->factor);
    for (png_uint_32 y = 0; y < height; ++y) {
        // Reduction only reads the row, but libpng must write it; the buffer behind it is
        // readPngReduced's own and is not const.
        png_read_row(png, const_cast<png_bytep>(r->row), nullptr);
        accumulate(*r);
        // For height 10 and factor 4 this fires after rows 3, 7 and 9, giving output rows 0, 1 and
        // 2 made from 4, 4 and 2 source rows.
        if ((y + 1) % factor == 0 || y + 1 == height) flush(target, int(y / factor), int(y % factor) + 1);
    }
}

// The loop lives in its own frame, so no local of this one changes after setjmp.
bool readReducedRows(png_structp png, png_uint_32 height, const Reduction* r, void (*flush)(void*, int, int),
                     void* target) {
    if (setjmp(png_jmpbuf(png))) return false;
    reduceRows(png, height, r, flush, target);
    png_read_end(png, nullptr);
    return true;
}

// What flushReduced needs, passed through a void pointer so that the reading loop knows nothing of
// the output.
struct ReducedOut {
    Decoded* out;
    std::vector<uint32_t>* sums;
    int srcWidth;
    int channels;
    int factor;
};

void flushReduced(void* p, int outRow, int rows) {
    auto& t = *static_cast<ReducedOut*>(p);
    Image& im = t.out->image;
    uint8_t* d = im.topRow(outRow);
    // Alpha rows are stored bottom-up like the picture's, while outRow counts from the top.
    uint8_t* a = t.channels == 4 ? t.out->alpha.data() + size_t(im.height - 1 - outRow) * size_t(im.width) : nullptr;
    for (int x = 0; x < im.width; ++x) {
        // The number of source pixels in the cell, smaller at the right and bottom edges. With
        // width 10 and factor 4, cell 2 is min(4, 10 - 8) = 2 pixels wide, so two rows give n = 4.
        uint32_t n = uint32_t(std::min(t.factor, t.srcWidth - x * t.factor)) * uint32_t(rows);
        uint32_t* s = t.sums->data() + size_t(x) * size_t(t.channels);
        int colours = t.channels == 4 ? 3 : t.channels;
        // Adding n / 2 rounds to the nearest value: a sum of 10 over 4 pixels gives 12 / 4 = 3.
        for (int c = 0; c < colours; ++c) d[x * colours + c] = uint8_t((s[c] + n / 2) / n);
        if (a) a[x] = uint8_t((s[3] + n / 2) / n);
    }
    // The same sums serve the next output row, so they must start again from zero.
    std::fill(t.sums->begin(), t.sums->end(), 0u);
}

}  // namespace

bool pngSize(std::span<const uint8_t> data, int& width, int& height) {
    // The IHDR chunk comes first: its width and height follow the signature and the chunk's length and type.
    if (data.size() < 24 || png_sig_cmp(data.data(), 0, 8) || std::memcmp(data.data() + 12, "IHDR", 4)) return false;
    Reader r(data);
    // Skips the 8-byte signature and the chunk's 4-byte length and 4-byte type.
    r.seek(16);
    uint32_t w = r.be32(), h = r.be32();
    // On any refusal width and height keep the caller's values.
    if (!r.ok() || w == 0 || h == 0 || w > uint32_t(kOrloMaxDimension) || h > uint32_t(kOrloMaxDimension)) return false;
    width = int(w);
    height = int(h);
    return true;
}

// Reads one source row at a time and averages blocks of factor x factor pixels, so the full-size
// picture is never held in memory. The buffers are created here, outside the frames that call
// setjmp, so an error jump skips none of their destructors.
std::optional<Decoded> readPngReduced(std::span<const uint8_t> data, int factor) {
    if (factor < 1) return std::nullopt;
    PngRead in(data);
    Decoded out;
    Bytes row;
    std::vector<uint32_t> sums;
    bool ok = in.header(true);
    const png_uint_32 w = in.w, h = in.h;
    int channels = in.kind == Kind::Rgba ? 4 : in.kind == Kind::Rgb ? 3 : 1;
    if (ok) {
        // Rounded up so that leftover pixels get a cell of their own: 10 pixels at factor 4 give
        // 13 / 4 = 3.
        int outW = int((w + png_uint_32(factor) - 1) / png_uint_32(factor));
        int outH = int((h + png_uint_32(factor) - 1) / png_uint_32(factor));
        auto made = makeImage(outW, outH, channels == 1 ? 8 : 24);
        // accumulate reads w * channels bytes from each row, so a shorter row is refused here.
        ok = made && in.rowLen >= size_t(w) * size_t(channels);
        if (ok) {
            out.image = std::move(*made);
            if (channels == 4) out.alpha.assign(size_t(outW) * size_t(outH), 255);
            row.assign(in.rowLen, 0);
            sums.assign(size_t(outW) * size_t(channels), 0);
            Reduction r{row.data(), sums.data(), int(w), channels, factor};
            ReducedOut target{&out, &sums, int(w), channels, factor};
            ok = readReducedRows(in.png, h, &r, flushReduced, &target);
        }
    }
    if (!ok) return std::nullopt;
    // Each output pixel covers factor source pixels, so the density drops with it: 3780 per metre
    // at factor 4 becomes 945.
    out.image.resX = int32_t(png_get_x_pixels_per_meter(in.png, in.info) / png_uint_32(factor));
    out.image.resY = int32_t(png_get_y_pixels_per_meter(in.png, in.info) / png_uint_32(factor));
    // An alpha plane that is opaque throughout is dropped, leaving it empty as for a file without
    // transparency.
    if (std::all_of(out.alpha.begin(), out.alpha.end(), [](uint8_t v) { return v == 255; })) out.alpha.clear();
    return out;
}

// Decodes the whole file into one buffer and then copies its rows into the picture. libpng fills
// the rows through pointers, which lets it revisit them for interlaced files.
std::optional<Decoded> readPng(std::span<const uint8_t> data) {
    PngRead in(data);
    Decoded out;
    Bytes raw;
    std::vector<png_bytep> rows;
    bool ok = in.header(false);
    const Kind kind = in.kind;
    const png_uint_32 w = in.w, h = in.h;
    const size_t rowLen = in.rowLen;
    if (ok) {
        auto made = makeImage(int(w), int(h), kind == Kind::Rgb || kind == Kind::Rgba ? 24 : 8);
        // The copies below take this many bytes from each row, so libpng's row length must cover
        // them.
        ok = made && rowLen >= size_t(w) * (kind == Kind::Rgba ? 4 : kind == Kind::Rgb ? 3 : 1);
        if (ok) {
            out.image = std::move(*made);
            raw.assign(rowLen * h, 0);
            rows.resize(h);
            for (png_uint_32 y = 0; y < h; ++y) rows[y] = raw.data() + y * rowLen;
            ok = readRows(in.png, rows.data());
        }
    }
    if (!ok) return std::nullopt;
    {
        Image& im = out.image;
        if (kind == Kind::Palette) {
            png_colorp pal = nullptr;
            int n = 0;
            png_get_PLTE(in.png, in.info, &pal, &n);
            // The table has 256 entries however few the file has, so an index beyond the file's
            // palette finds a default entry.
            im.palette.assign(256, Rgb{});
            for (int i = 0; i < n && i < 256; ++i) im.palette[size_t(i)] = Rgb{pal[i].blue, pal[i].green, pal[i].red, 0};
        }
        im.resX = int32_t(png_get_x_pixels_per_meter(in.png, in.info));
        im.resY = int32_t(png_get_y_pixels_per_meter(in.png, in.info));
    }
    // Move the top-down decoded rows into the bottom-up picture.
    Image& im = out.image;
    bool rgba = kind == Kind::Rgba;
    if (rgba) out.alpha.assign(size_t(im.width) * size_t(im.height), 255);
    bool anyAlpha = false;
    for (int y = 0; y < im.height; ++y) {
        const uint8_t* s = raw.data() + size_t(y) * rowLen;
        uint8_t* d = im.topRow(y);
        if (!rgba) {
            // Only pixel bytes are copied, since the two row lengths may differ in padding.
            std::memcpy(d, s, size_t(im.width) * size_t(im.bits / 8));
            continue;
        }
        uint8_t* a = out.alpha.data() + size_t(im.height - 1 - y) * size_t(im.width);
        for (int x = 0; x < im.width; ++x) {
            std::memcpy(d + 3 * x, s + 4 * x, 3);
            a[x] = s[4 * x + 3];
            anyAlpha |= a[x] != 255;
        }
    }
    // True also for the kinds without alpha, whose plane is already empty.
    if (!anyAlpha) out.alpha.clear();
    return out;
}

namespace {

// Runs the libpng calls on rows that writePng prepared. It works out grey, palette and alpha again
// by the same tests, and the two must stay in step, because the row bytes already follow that
// choice.
bool encode(png_structp png, png_infop info, const Image& im, const Bytes* alpha, int compression, Bytes& out,
            std::vector<Bytes>& rows, std::vector<png_bytep>& ptrs, std::vector<png_color>& pal) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, &out, writeFn, flushFn);
    bool grey = im.bits == 8 && isGreyRamp(im.palette);
    bool palette = im.bits <= 8 && !grey;
    bool withAlpha = !palette && !grey && alpha && alpha->size() == size_t(im.width) * size_t(im.height);
    int type = grey ? PNG_COLOR_TYPE_GRAY : palette ? PNG_COLOR_TYPE_PALETTE
                                                    : (withAlpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB);
    // Palette pictures keep their own depth with packed indices; the rest use 8 bits per sample.
    int depth = palette ? im.bits : 8;
    png_set_IHDR(png, info, png_uint_32(im.width), png_uint_32(im.height), depth, type, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // A value of 1 stores the data without compressing it; other values keep libpng's default
    // level.
    if (compression == 1) png_set_compression_level(png, 0);
    if (palette) png_set_PLTE(png, info, pal.data(), int(pal.size()));
    // The density is written only when both directions are known.
    if (im.resX > 0 && im.resY > 0)
        png_set_pHYs(png, info, png_uint_32(im.resX), png_uint_32(im.resY), PNG_RESOLUTION_METER);
    png_write_info(png, info);
    png_write_image(png, ptrs.data());
    png_write_end(png, info);
    (void)rows;
    return true;
}

}  // namespace

std::optional<Bytes> writePng(const Image& src, const Bytes* alpha, int compression) {
    Image im = (src.bits == 16 || src.bits == 32) ? toTrueColor(src) : src;
    bool grey = im.bits == 8 && isGreyRamp(im.palette);
    bool palette = im.bits <= 8 && !grey;
    // Alpha is used only with 24-bit colour and when its size matches the picture; otherwise it is
    // ignored without an error.
    bool withAlpha = !palette && !grey && alpha && alpha->size() == size_t(im.width) * size_t(im.height);
    // Rows top-down in the file's sample order.
    std::vector<Bytes> rows(size_t(im.height));
    std::vector<png_bytep> ptrs(size_t(im.height));
    for (int y = 0; y < im.height; ++y) {
        const uint8_t* s = im.topRow(y);
        Bytes& r = rows[size_t(y)];
        if (palette || grey) {
            // Leaves out the row's padding: 10 pixels at 4 bits take (40 + 7) / 8 = 5 bytes.
            r.assign(s, s + (size_t(im.width) * size_t(im.bits) + 7) / 8);
        } else {
            const uint8_t* a = withAlpha ? alpha->data() + size_t(im.height - 1 - y) * size_t(im.width) : nullptr;
            r.resize(size_t(im.width) * (withAlpha ? 4 : 3));
            for (int x = 0; x < im.width; ++x) {
                uint8_t* d = r.data() + size_t(x) * (withAlpha ? 4 : 3);
                // encode sets no BGR transformation, so the samples are put into red, green, blue
                // order here.
                d[0] = s[3 * x + 2];
                d[1] = s[3 * x + 1];
                d[2] = s[3 * x];
                if (withAlpha) d[3] = a[x];
            }
        }
        // The pointer stays valid because neither this row nor the list of rows changes size
        // afterwards.
        ptrs[size_t(y)] = r.data();
    }
    std::vector<png_color> pal;
    // The palette may not have more entries than the depth can address, so a 4-bit picture writes
    // at most 16.
    for (size_t i = 0; i < im.palette.size() && i < (size_t(1) << im.bits); ++i)
        pal.push_back(png_color{im.palette[i].r, im.palette[i].g, im.palette[i].b});
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, quietError, quietWarning);
    if (!png) return std::nullopt;
    png_infop info = png_create_info_struct(png);
    Bytes out;
    bool ok = info && encode(png, info, im, alpha, compression, out, rows, ptrs, pal);
    // Reached whether encoding succeeded or jumped out on an error, so libpng's structures are
    // freed either way.
    png_destroy_write_struct(&png, info ? &info : nullptr);
    if (!ok) return std::nullopt;
    return out;
}

}  // namespace orlo
