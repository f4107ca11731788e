// The JPEG read, write and band routes against the plain one: libjpeg's RGB
// rows taken one at a time, swapped into a picture filled white first, and
// rows swapped back one at a time for the encoder. Every byte must match.
#include "orlo/OrloDLL.h"

#include "Codecs.h"
#include "TestImages.h"

#include "win32/memory.h"

#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <functional>
#include <jpeglib.h>

namespace {

namespace fs = std::filesystem;
using orlo::Bytes;
using orlo::Image;

// `pub` must stay the first member. libjpeg keeps only a pointer to it, and jumpOut casts that
// pointer back to the whole Jump to reach `at`.
struct Jump {
    jpeg_error_mgr pub;
    jmp_buf at;
};
// libjpeg requires that error_exit does not return. The jump lands in the setjmp of the function
// that started the work, which then sees 1 instead of 0 and cleans up.
void jumpOut(j_common_ptr c) { longjmp(reinterpret_cast<Jump*>(c->err)->at, 1); }

// A JPEG from libjpeg's own interface: `setUp` sets the parameters after the
// defaults, `fill` gives each row (top first) in the input colour space.
Bytes encodeRows(int width, int height, int comps, J_COLOR_SPACE space, int quality,
                 const std::function<void(jpeg_compress_struct&)>& setUp, const std::function<void(int, uint8_t*)>& fill) {
    jpeg_compress_struct c;
    Jump err;
    // The error handler is in place before the compressor is created, since creating it can
    // already report an error. jpeg_std_error fills in all the handlers, so error_exit is replaced
    // after it.
    c.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = jumpOut;
    unsigned char* buf = nullptr;
    unsigned long size = 0;
    // Declared before setjmp, so an error jump does not skip its destructor.
    std::vector<uint8_t> line(size_t(width) * size_t(comps));
    if (setjmp(err.at)) {
        jpeg_destroy_compress(&c);
        free(buf);
        return {};
    }
    jpeg_create_compress(&c);
    // With a null buffer and size 0, libjpeg allocates the output itself and enlarges it as
    // needed. Destroying the compressor does not release that memory, so it is freed separately.
    jpeg_mem_dest(&c, &buf, &size);
    c.image_width = JDIMENSION(width);
    c.image_height = JDIMENSION(height);
    c.input_components = comps;
    c.in_color_space = space;
    // The defaults depend on in_color_space, so that has to be set first. They also overwrite most
    // other parameters, which is why `setUp` runs only after them.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    setUp(c);
    jpeg_start_compress(&c, TRUE);
    for (int y = 0; y < height; ++y) {
        fill(y, line.data());
        JSAMPROW row = line.data();
        jpeg_write_scanlines(&c, &row, 1);
    }
    // Only finishing flushes the last data and stores the final address and length in `buf` and
    // `size`, so the copy below has to come later.
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    Bytes out(buf, buf + size);
    free(buf);
    return out;
}

// CmykPlain is Cmyk without the Adobe marker. The position in this list is the number that nameOf
// prints, so Colour420 shows as kind 1.
enum class Kind { Grey, Colour420, Colour444, Colour422, Progressive, ProgressiveGrey, Cmyk, CmykPlain };

// A JPEG of the test pattern in the given kind, at 72 dpi.
Bytes makeJpeg(int width, int height, Kind kind) {
    const bool grey = kind == Kind::Grey || kind == Kind::ProgressiveGrey;
    const bool cmyk = kind == Kind::Cmyk || kind == Kind::CmykPlain;
    const int comps = grey ? 1 : cmyk ? 4 : 3;
    const Image src = orlo::test::pattern(width, height, 24);
    auto setUp = [kind](jpeg_compress_struct& c) {
        // The marker is on by default for CMYK. Leaving it out makes readers take the four
        // channels the other way round, as plainDecode does when it sees no marker.
        if (kind == Kind::CmykPlain) c.write_Adobe_marker = FALSE;
        // Unit 1 means dots per inch. The density is stored in the JFIF header, which libjpeg
        // writes for the grey and colour kinds but not for CMYK, so the CMYK files carry no
        // resolution.
        c.density_unit = 1;
        c.X_density = c.Y_density = 72;
        // libjpeg's default samples brightness 2 by 2 against the colour channels, which is 4:2:0.
        // A factor of 1 by 1 gives 4:4:4, and 2 by 1 gives 4:2:2.
        if (kind == Kind::Colour444 || kind == Kind::Colour422) {
            c.comp_info[0].h_samp_factor = kind == Kind::Colour422 ? 2 : 1;
            c.comp_info[0].v_samp_factor = 1;
        }
        if (kind == Kind::Progressive || kind == Kind::ProgressiveGrey) jpeg_simple_progression(&c);
    };
    auto fill = [&](int y, uint8_t* line) {
        const uint8_t* s = src.topRow(y);
        for (int x = 0; x < width; ++x) {
            const uint8_t b = s[3 * x], g = s[3 * x + 1], r = s[3 * x + 2];
            // Grey weighs green double: r 100, g 200, b 40 gives (100 + 400 + 40) / 4 = 135. For
            // CMYK the three colours fill the first three channels and r ^ g the fourth, so black
            // varies across the picture as well.
            if (grey)
                line[x] = uint8_t((r + 2 * g + b) / 4);
            else
                for (int k = 0; k < comps; ++k) line[x * comps + k] = k == 0 ? r : k == 1 ? g : k == 2 ? b : uint8_t(r ^ g);
        }
    };
    return encodeRows(width, height, comps, grey ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_RGB, 90, setUp, fill);
}

// The plain decode, at 1/denom of the size.
std::optional<Image> plainDecode(const Bytes& file, int denom) {
    jpeg_decompress_struct d;
    Jump err;
    d.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = jumpOut;
    std::optional<Image> out;
    std::vector<uint8_t> line;
    if (setjmp(err.at)) {
        jpeg_destroy_decompress(&d);
        return std::nullopt;
    }
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, file.data(), (unsigned long)file.size());
    jpeg_save_markers(&d, JPEG_APP0 + 14, 16);
    jpeg_read_header(&d, TRUE);
    // libjpeg turns YCCK into CMYK but has no conversion from CMYK to RGB. Both kinds are
    // therefore read as CMYK and mixed down to colours in the loop below.
    const bool cmyk = d.jpeg_color_space == JCS_CMYK || d.jpeg_color_space == JCS_YCCK;
    const bool grey = d.jpeg_color_space == JCS_GRAYSCALE;
    d.out_color_space = cmyk ? JCS_CMYK : grey ? JCS_GRAYSCALE : JCS_RGB;
    // The scale must be set before decompression starts, and the output size is valid only
    // afterwards. Sizes round up: 17x9 at 1/8 gives 3x2, and 1x1 stays 1x1.
    d.scale_num = 1;
    d.scale_denom = unsigned(denom);
    jpeg_start_decompress(&d);
    Image im = *orlo::makeImage(int(d.output_width), int(d.output_height), grey ? 8 : 24);
    // The loop writes only pixels, so the padding at the end of each row keeps this 255. The tests
    // compare whole blocks, which makes the padding bytes part of the expected result.
    std::memset(im.pixels.data(), 255, im.pixels.size());
    line.resize(size_t(im.width) * 4);
    // Converts to pixels per metre: 72 per inch is 2834.6, rounded to 2835, and a density per
    // centimetre is multiplied by 100. Without a unit the result is 0, as for the CMYK files.
    const double perMetre = d.density_unit == 1 ? 10000.0 / 254.0 : d.density_unit == 2 ? 100.0 : 0.0;
    im.resX = int32_t(d.X_density * perMetre + 0.5);
    im.resY = int32_t(d.Y_density * perMetre + 0.5);
    for (int y = 0; y < im.height; ++y) {
        JSAMPROW row = line.data();
        jpeg_read_scanlines(&d, &row, 1);
        uint8_t* o = im.topRow(y);
        for (int x = 0; x < im.width; ++x) {
            if (grey) {
                o[x] = line[size_t(x)];
            } else if (cmyk) {
                const uint8_t* p = &line[size_t(4 * x)];
                int cc = p[0], m = p[1], yy = p[2], k = p[3];
                if (!d.saw_Adobe_marker) cc = 255 - cc, m = 255 - m, yy = 255 - yy, k = 255 - k;
                o[3 * x] = uint8_t(yy * k / 255), o[3 * x + 1] = uint8_t(m * k / 255), o[3 * x + 2] = uint8_t(cc * k / 255);
            } else {
                o[3 * x] = line[size_t(3 * x + 2)], o[3 * x + 1] = line[size_t(3 * x + 1)], o[3 * x + 2] = line[size_t(3 * x)];
            }
        }
    }
    // libjpeg reports an error when finishing before all rows are read, so this has to follow the
    // full loop.
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    return im;
}

// The plain encode of a 24-bit or grey picture.
Bytes plainEncode(const Image& im, int quality) {
    // Eight bits are taken as grey levels without a look at the palette. A picture with a colour
    // palette must be converted to 24 bits by the caller first.
    const bool grey = im.bits == 8;
    auto setUp = [&im](jpeg_compress_struct& c) {
        // Unit 2 is dots per centimetre, and the division drops the remainder: 11811 per metre
        // becomes 118. If either value is zero, libjpeg's default density stays.
        if (im.resX > 0 && im.resY > 0) {
            c.density_unit = 2;
            c.X_density = UINT16(im.resX / 100);
            c.Y_density = UINT16(im.resY / 100);
        }
    };
    auto fill = [&](int y, uint8_t* line) {
        const uint8_t* s = im.topRow(y);
        for (int x = 0; x < im.width; ++x) {
            if (grey)
                line[x] = s[x];
            else
                line[3 * x] = s[3 * x + 2], line[3 * x + 1] = s[3 * x + 1], line[3 * x + 2] = s[3 * x];
        }
    };
    return encodeRows(im.width, im.height, grey ? 1 : 3, grey ? JCS_GRAYSCALE : JCS_RGB, quality, setUp, fill);
}

// Copies everything GlobalSize reports, so comparing two results covers header, palette, pixels,
// row padding and the length itself.
Bytes bytesOf(HGLOBAL h) {
    auto* p = static_cast<const uint8_t*>(GlobalLock(h));
    Bytes b(p, p + GlobalSize(h));
    GlobalUnlock(h);
    return b;
}

// The caller owns the new block and has to free it. A moveable block is reached only through
// GlobalLock, not through the handle value.
HGLOBAL blockOf(const Bytes& b) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, b.size());
    std::memcpy(GlobalLock(h), b.data(), b.size());
    GlobalUnlock(h);
    return h;
}

struct FileCase {
    int width, height;
    Kind kind;
};
// The sizes cover a single pixel, partial coding blocks and exact ones. A 4:2:0 file is coded in
// squares of 16 pixels, so 17x9 needs a second square for one column, while 64x48 fits exactly.
const FileCase kFiles[] = {
    {1, 1, Kind::Colour420},  {1, 1, Kind::Grey},       {2, 3, Kind::Colour444},      {17, 9, Kind::Colour420},
    {33, 21, Kind::Colour422}, {33, 21, Kind::Grey},    {31, 47, Kind::Progressive},  {23, 19, Kind::ProgressiveGrey},
    {13, 11, Kind::Cmyk},     {13, 11, Kind::CmykPlain}, {64, 48, Kind::Colour420},   {5, 70, Kind::Progressive},
};

std::string nameOf(const FileCase& f) {
    return std::to_string(f.width) + "x" + std::to_string(f.height) + " kind " + std::to_string(int(f.kind));
}

// Globals carry the state because the row callback gets no pointer of the caller's. Both must be
// set again before each hooked load.
int g_rowsSeen;
int g_stopAfter;
// Rows count from 0 and a zero answer stops the decode. With g_stopAfter at 1, row 0 gives 1 < 1
// and the load ends after that row.
int seeRow(HGLOBAL, int row) {
    g_rowsSeen = row + 1;
    return row + 1 < g_stopAfter;
}

TEST(JpegRoutes, DecodesGiveThePlainRoutesBlockByteForByte) {
    fs::path dir = orlo::test::scratch();
    for (const FileCase& f : kFiles) {
        SCOPED_TRACE(nameOf(f));
        Bytes file = makeJpeg(f.width, f.height, f.kind);
        ASSERT_FALSE(file.empty());
        const std::string path = orlo::test::winPath(dir / "in.jpg");
        orlo::test::writeBytes(dir / "in.jpg", file);
        auto plain = plainDecode(file, 1);
        ASSERT_TRUE(plain);
        const Bytes expected = orlo::packDib(*plain);

        HGLOBAL opened = OrloOpenFile(path.c_str(), 0, 0);
        ASSERT_TRUE(opened);
        EXPECT_EQ(bytesOf(opened), expected);
        GlobalFree(opened);

        g_rowsSeen = 0;
        // Larger than any height in the table, so the callback does not stop this load and must
        // have seen the last row.
        g_stopAfter = 1 << 30;
        HGLOBAL hooked = OrloLoadJpgFileThumbnailEx(path.c_str(), 0, 0, seeRow, 0);
        ASSERT_TRUE(hooked);
        EXPECT_EQ(g_rowsSeen, f.height);
        EXPECT_EQ(bytesOf(hooked), expected);
        GlobalFree(hooked);

        // Stopped after the first row: that row decoded, the rest white.
        if (f.height > 1) {
            g_stopAfter = 1;
            HGLOBAL part = OrloLoadJpgFileThumbnailEx(path.c_str(), 0, 0, seeRow, 0);
            ASSERT_TRUE(part);
            Image cut = *plain;
            // Clears whole strides, padding included, because the comparison covers those bytes
            // too.
            for (int y = 1; y < cut.height; ++y) std::memset(cut.topRow(y), 255, size_t(cut.stride()));
            EXPECT_EQ(bytesOf(part), orlo::packDib(cut));
            GlobalFree(part);
        }

        for (int denom : {2, 4, 8}) {
            SCOPED_TRACE(denom);
            auto scaled = orlo::readJpeg(file, denom);
            auto plainScaled = plainDecode(file, denom);
            ASSERT_TRUE(scaled && plainScaled);
            EXPECT_EQ(orlo::packDib(scaled->image), orlo::packDib(*plainScaled));
        }
    }
}

TEST(JpegRoutes, SavesGiveThePlainEncodersFileByteForByte) {
    fs::path dir = orlo::test::scratch();
    Image colour = orlo::test::pattern(37, 23, 24);
    // 11811 pixels per metre is 300 dpi, so this picture also checks that the resolution reaches
    // the file.
    colour.resX = colour.resY = 11811;
    Image grey = orlo::test::pattern(21, 13, 8);
    // The grey ramp lets the picture be saved with a single channel. The palette picture below has
    // the same depth but goes out in colour.
    grey.palette = orlo::greyPalette();
    Image one = orlo::test::pattern(1, 1, 24);
    Image palette = orlo::test::pattern(19, 7, 8);  // not a grey ramp: written as 24 bits
    Image wide = orlo::test::pattern(9, 5, 32);
    struct Case {
        const char* name;
        const Image* picture;
        bool topDown;
        int quality;
    } cases[] = {
        {"colour", &colour, false, 0}, {"colour top-down", &colour, true, 95}, {"grey", &grey, false, 0},
        {"grey top-down", &grey, true, 50}, {"one pixel", &one, false, 0},  {"palette", &palette, false, 0},
        {"32 bits", &wide, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes dib = orlo::packDib(*c.picture);
        if (c.topDown) {
            // The same picture with its rows stored top row first.
            const Image& im = *c.picture;
            // The pixels end the packed block, so what remains in front of them is the header and
            // palette.
            const size_t head = dib.size() - im.pixels.size(), stride = size_t(im.stride());
            for (int y = 0; y < im.height; ++y)
                std::memcpy(dib.data() + head + size_t(y) * stride, im.topRow(y), stride);
            // biHeight sits 8 bytes into the header, and a negative value marks rows stored from
            // the top: 23 becomes -23. The rows and the sign have to change together, or the
            // picture would be upside down.
            const int32_t negative = -im.height;
            std::memcpy(dib.data() + 8, &negative, 4);
        }
        HGLOBAL h = blockOf(dib);
        OrloSaveOptions options{c.quality, 0, 0};
        const std::string path = orlo::test::winPath(dir / "out.jpg");
        ASSERT_TRUE(OrloSaveFile(h, path.c_str(), ORLO_FMT_JPEG_OPTIONS, &options));
        GlobalFree(h);
        const bool isGrey = c.picture == &grey;
        const Image source = isGrey || c.picture->bits == 24 ? *c.picture : orlo::toTrueColor(*c.picture);
        // Quality 0 in the options stands for the default, which has to equal 85 here.
        EXPECT_EQ(orlo::test::readBytes(dir / "out.jpg"), plainEncode(source, c.quality ? c.quality : 85));
    }
}

// Band functions: negate in place, or answer a negated copy (freed by the call).
void negate(HGLOBAL dib) {
    auto* p = static_cast<uint8_t*>(GlobalLock(dib));
    auto* h = reinterpret_cast<BITMAPINFOHEADER*>(p);
    // Skips the header and, up to 8 bits, the palette; biClrUsed of 0 counts as 256 entries, so
    // the pixels then start at 40 + 1024 = 1064. Negating the palette as well would cancel the
    // change to the colours of a grey ramp.
    const size_t head = h->biSize + (h->biBitCount <= 8 ? (h->biClrUsed ? h->biClrUsed : 256u) * 4 : 0);
    for (size_t i = head; i < GlobalSize(dib); ++i) p[i] = uint8_t(~p[i]);
    GlobalUnlock(dib);
}
// The row at which the next band must start. It has to be 0 before every run that uses
// negateInPlace.
int g_nextRow;
HGLOBAL negateInPlace(HGLOBAL band, int firstRow, void*) {
    EXPECT_EQ(firstRow, g_nextRow);
    auto* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(band));
    // Adds the band's own height, since the last band can be shorter: 9 rows in bands of 7 arrive
    // as 7 and 2. Gaps, overlaps or a wrong order fail the check above.
    g_nextRow += h->biHeight;
    GlobalUnlock(band);
    negate(band);
    return band;
}
HGLOBAL negatedCopy(HGLOBAL band, int, void*) {
    HGLOBAL copy = blockOf(bytesOf(band));
    negate(copy);
    return copy;
}
// A null answer makes the whole run fail, as the refusal test below expects.
HGLOBAL refuse(HGLOBAL, int, void*) { return nullptr; }

TEST(JpegRoutes, BandsGiveTheWholePicturesFileByteForByte) {
    fs::path dir = orlo::test::scratch();
    const std::string in = orlo::test::winPath(dir / "in.jpg"), out = orlo::test::winPath(dir / "out.jpg"), whole = orlo::test::winPath(dir / "whole.jpg");
    for (const FileCase& f : kFiles) {
        orlo::test::writeBytes(dir / "in.jpg", makeJpeg(f.width, f.height, f.kind));
        // The reference goes the long way: open the whole picture, negate it and save it. The
        // bands must produce the same bytes, so their borders may leave no trace in the encoded
        // file.
        HGLOBAL picture = OrloOpenFile(in.c_str(), 0, 0);
        ASSERT_TRUE(picture);
        negate(picture);
        ASSERT_TRUE(OrloSaveFile(picture, whole.c_str(), ORLO_FMT_BY_EXTENSION, nullptr));
        GlobalFree(picture);
        const Bytes expected = orlo::test::readBytes(dir / "whole.jpg");
        // Single rows, a height that does not line up with 8-row coding blocks, the 16 rows of a
        // 4:2:0 square, and one more than any picture has, which gives a single band.
        for (int rows : {1, 7, 16, 1000}) {
            SCOPED_TRACE(nameOf(f) + ", bands of " + std::to_string(rows));
            g_nextRow = 0;
            ASSERT_EQ(OrloFilterJpegFile(in.c_str(), out.c_str(), 0, rows, negateInPlace, nullptr), 1);
            EXPECT_EQ(g_nextRow, f.height);
            EXPECT_EQ(orlo::test::readBytes(dir / "out.jpg"), expected);
            ASSERT_EQ(OrloFilterJpegFile(in.c_str(), out.c_str(), 0, rows, negatedCopy, nullptr), 1);
            EXPECT_EQ(orlo::test::readBytes(dir / "out.jpg"), expected);
        }
    }
}

TEST(JpegRoutes, BandsRefuseWhatTheyCannotDoAndLeaveNoFile) {
    fs::path dir = orlo::test::scratch();
    orlo::test::writeBytes(dir / "in.jpg", makeJpeg(40, 30, Kind::Colour420));
    Bytes broken = makeJpeg(40, 30, Kind::Colour420);
    // The file is valid up to the cut, so its start still looks like a JPEG and the failure comes
    // from the missing data.
    broken.resize(broken.size() / 2);
    orlo::test::writeBytes(dir / "broken.jpg", broken);
    orlo::test::writeBytes(dir / "in.bmp", orlo::packDib(orlo::test::pattern(4, 4, 24)));
    // The result is -1 for a request that is refused for its file types, and 0 for one that fails
    // on a missing or damaged input or in the band function.
    auto run = [&](const char* in, const char* out, OrloBandFunc f) {
        return OrloFilterJpegFile(orlo::test::winPath(dir / in).c_str(), orlo::test::winPath(dir / out).c_str(), 0, 8, f, nullptr);
    };
    EXPECT_EQ(run("in.bmp", "a.jpg", negateInPlace), -1);   // not a JPEG
    EXPECT_EQ(run("in.jpg", "a.png", negateInPlace), -1);   // not written as JPEG
    g_nextRow = 0;
    EXPECT_EQ(run("broken.jpg", "b.jpg", negateInPlace), 0);  // ends early
    EXPECT_EQ(run("in.jpg", "c.jpg", refuse), 0);
    EXPECT_EQ(run("missing.jpg", "d.jpg", negateInPlace), 0);
    // The output must be absent after a failure too, even where the run had already begun, as with
    // the refusing band function.
    for (const char* name : {"a.jpg", "a.png", "b.jpg", "c.jpg", "d.jpg"}) EXPECT_FALSE(fs::exists(dir / name)) << name;
}

}  // namespace
