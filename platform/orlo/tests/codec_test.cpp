// Codecs over memory: round trips, BMP details and malformed input.
#include "Codecs.h"
#include "FlatPng.h"
#include "TestImages.h"
#include "Vlf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

namespace orlo {
namespace {

namespace fs = std::filesystem;
using test::gradient;
using test::pattern;
using test::readBytes;
using test::sameColours;
using test::scratch;
using test::writeFlatPng;

// One row of the round-trip table. A `tolerance` above 0 also switches the test to a smooth source
// picture and to a bound on the mean error instead of exact equality.
struct Codec {
    const char* name;
    std::function<std::optional<Bytes>(const Image&)> write;
    std::function<std::optional<Decoded>(std::span<const uint8_t>)> read;
    std::vector<int> depths;
    int tolerance;  // 0: lossless
};

// The lambdas bind the extra arguments so that all codecs fit the same two signatures. GIF is
// listed up to 8 bits, as its pixels are palette indices; true colour has its own test below.
std::vector<Codec> codecs() {
    return {
        {"bmp", writeBmp, readBmp, {1, 4, 8, 16, 24}, 0},
        {"png", [](const Image& i) { return writePng(i, nullptr, 0); }, readPng, {1, 4, 8, 16, 24}, 0},
        {"gif", writeGif, readGif, {1, 4, 8}, 0},
        {"tiff", [](const Image& i) { return writeTiff(i, 0); }, readTiff, {1, 4, 8, 16, 24}, 0},
        {"jpeg", [](const Image& i) { return writeJpeg(i, 95); }, [](std::span<const uint8_t> d) { return readJpeg(d); },
         {8, 24}, 12},
        {"pcx", writePcx, readPcx, {1, 4, 8, 24}, 0},
        {"tga", writeTga, readTga, {1, 4, 8, 16, 24}, 0},
    };
}

// The sizes cover a single pixel, a width that ends inside a byte and needs row padding (13 pixels
// are 39 bytes at 24 bits), and a width that fills whole bytes at every depth.
TEST(OrloCodecs, RoundTripEveryWritableFormatAndDepth) {
    for (const Codec& c : codecs())
        for (int bits : c.depths)
            for (auto [w, h] : {std::pair{1, 1}, std::pair{13, 7}, std::pair{64, 33}}) {
                SCOPED_TRACE(std::string(c.name) + " " + std::to_string(bits) + " bits " + std::to_string(w) + "x" +
                             std::to_string(h));
                // Lossy codecs get a smooth picture; the pattern is all edges.
                Image src = c.tolerance ? test::gradient(w, h, bits) : pattern(w, h, bits);
                auto bytes = c.write(src);
                ASSERT_TRUE(bytes);
                auto back = c.read(*bytes);
                ASSERT_TRUE(back);
                std::string why;
                if (c.tolerance == 0) {
                    EXPECT_TRUE(sameColours(src, back->image, &why)) << why;
                } else {
                    // The lossy branch checks width and mean error; single pixels may differ by
                    // more than the tolerance.
                    EXPECT_EQ(back->image.width, w);
                    EXPECT_LT(test::meanError(src, back->image), c.tolerance);
                }
            }
}

TEST(OrloCodecs, TrueColourGifKeepsExactColoursUpTo256) {
    // 16 x 16 is 256 pixels, so there cannot be more colours than a GIF palette holds.
    Image src = pattern(16, 16, 24);
    auto bytes = writeGif(src);
    ASSERT_TRUE(bytes);
    auto back = readGif(*bytes);
    ASSERT_TRUE(back);
    std::string why;
    EXPECT_TRUE(sameColours(src, back->image, &why)) << why;
    // More colours than a palette holds: quantised, but close.
    Image many = pattern(64, 64, 24);
    back = readGif(*writeGif(many));
    ASSERT_TRUE(back);
    EXPECT_LT(test::meanError(many, back->image), 16);
}

TEST(OrloCodecs, GreyPicturesStayGrey) {
    // The palette is left as makeImage sets it, and the pixel values reach 8 * 28 + 4 = 228
    // without wrapping.
    Image grey = *makeImage(9, 5, 8);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 9; ++x) grey.row(y)[x] = uint8_t(x * 28 + y);
    for (auto [name, bytes] : {std::pair{"png", writePng(grey, nullptr, 0)}, std::pair{"tiff", writeTiff(grey, 1)},
                               std::pair{"tga", writeTga(grey)}}) {
        SCOPED_TRACE(name);
        // TGA has no signature at its start, so the reader needs the hint; PNG and TIFF must be
        // recognised in spite of it.
        auto back = readAny(*bytes, FileFormat::Tga);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->image.bits, 8);
        EXPECT_TRUE(isGreyRamp(back->image.palette));
        // The raw index is checked, not just the colour, so a reordered palette would fail even if
        // the picture looked right.
        EXPECT_EQ(back->image.row(4)[8], 8 * 28 + 4);
    }
}

TEST(OrloCodecs, PngAlphaSurvives) {
    Image src = pattern(5, 4, 24);
    // One byte for each of the 5 x 4 pixels; the largest is 19 * 13 = 247, so no value wraps.
    Bytes alpha(20);
    for (size_t i = 0; i < alpha.size(); ++i) alpha[i] = uint8_t(i * 13);
    auto back = readPng(*writePng(src, &alpha, 0));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->alpha, alpha);
}

// The reduced read against the mean of each block of the full read, partial
// blocks at the right and bottom edges included.
TEST(OrloCodecs, ReducedPngReadAveragesEachBlock) {
    // 7 x 5 divides evenly by none of the factors 2, 3, 4 and 9, so those cases have partial
    // blocks. Factor 9 puts all 35 pixels into a single block.
    Image src = pattern(7, 5, 24);
    Bytes alpha(35);
    for (size_t i = 0; i < alpha.size(); ++i) alpha[i] = uint8_t(i * 7);
    Image grey = gradient(7, 5, 8);
    Image palette = pattern(7, 5, 8);
    struct Case {
        const char* name;
        Bytes file;
        int factor;
    } cases[] = {{"rgb by 3", *writePng(src, nullptr, 0), 3},   {"rgba by 2", *writePng(src, &alpha, 0), 2},
                 {"rgb by 1", *writePng(src, nullptr, 0), 1},   {"grey by 4", *writePng(grey, nullptr, 0), 4},
                 {"palette by 2", *writePng(palette, nullptr, 0), 2}, {"by more than the size", *writePng(src, &alpha, 0), 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto full = readPng(c.file);
        auto reduced = readPngReduced(c.file, c.factor);
        ASSERT_TRUE(full && reduced);
        // Averaging palette indices would mean nothing, so a coloured palette is expected to come
        // back as true colour, while a grey ramp stays at 8 bits.
        Image fullColour = full->image.bits == 8 && !isGreyRamp(full->image.palette) ? toTrueColor(full->image) : full->image;
        const Image& r = reduced->image;
        // Division rounded up: 7 x 5 by 3 gives 3 x 2.
        ASSERT_EQ(r.width, (7 + c.factor - 1) / c.factor);
        ASSERT_EQ(r.height, (5 + c.factor - 1) / c.factor);
        ASSERT_EQ(r.bits, fullColour.bits);
        // 1 for grey, 3 for true colour. In the loop below, the value `channels` itself stands for
        // alpha, which is skipped when the file has none.
        const int channels = r.bits / 8;
        EXPECT_EQ(reduced->alpha.empty(), full->alpha.empty());
        for (int oy = 0; oy < r.height; ++oy)
            for (int ox = 0; ox < r.width; ++ox)
                for (int ch = 0; ch <= channels; ++ch) {
                    if (ch == channels && full->alpha.empty()) continue;
                    // `n` counts the pixels really inside the picture. At factor 3 the block at
                    // (2, 1) covers x = 6 and y = 3 to 4, so its mean is over 2 pixels, not 9.
                    int sum = 0, n = 0;
                    for (int y = oy * c.factor; y < std::min(5, (oy + 1) * c.factor); ++y)
                        for (int x = ox * c.factor; x < std::min(7, (ox + 1) * c.factor); ++x, ++n)
                            sum += ch < channels ? fullColour.topRow(y)[x * channels + ch]
                                                 : full->alpha[size_t(4 - y) * 7 + size_t(x)];
                    // topRow counts from the top while the alpha array starts at the bottom row,
                    // hence the reversed row index for alpha here and in the sum above.
                    int got = ch < channels ? r.topRow(oy)[ox * channels + ch]
                                            : reduced->alpha[size_t(r.height - 1 - oy) * size_t(r.width) + size_t(ox)];
                    // Half a step allows rounding to the nearest value; plain truncation would
                    // fail on blocks with a larger remainder.
                    EXPECT_NEAR(got, double(sum) / n, 0.5) << "at " << ox << "," << oy << " channel " << ch;
                }
    }
}

TEST(OrloCodecs, ReducedPngReadRefusesWhatItCannotReadRowByRow) {
    // One good file serves two refusals: first with a factor of 0, then cut to half its length.
    Bytes file = *writePng(pattern(4, 4, 24), nullptr, 0);
    EXPECT_FALSE(readPngReduced(file, 0));
    Bytes cut(file.begin(), file.begin() + long(file.size() / 2));
    EXPECT_FALSE(readPngReduced(cut, 2));
    // An interlaced picture cannot be read one row at a time.
    fs::path path = scratch() / "interlaced.png";
    ASSERT_TRUE(writeFlatPng(path, 16, 16, 0x102030, true));
    EXPECT_FALSE(readPngReduced(readBytes(path), 2));
}

// A BMP header in front of the given info header and data.
Bytes bmpFile(const Bytes& info, const Bytes& rest, uint32_t offBits = 0) {
    Writer w;
    w.u8('B');
    w.u8('M');
    w.le32(uint32_t(14 + info.size() + rest.size()));
    w.le32(0);
    // By default the offset points right behind the info header, even when `rest` begins with a
    // palette or masks. The tests that pass such data still expect the pixels to be found after
    // it.
    w.le32(offBits ? offBits : uint32_t(14 + info.size()));
    w.bytes(info.data(), info.size());
    w.bytes(rest.data(), rest.size());
    return std::move(w.out);
}

// A 40-byte BITMAPINFOHEADER. Negative sizes pass through the unsigned cast as two's complement,
// the image size is left at 0, and 2835 pixels a metre is about 72 an inch.
Bytes infoHeader(int32_t w, int32_t h, int bits, uint32_t compression, uint32_t colors) {
    Writer x;
    x.le32(40);
    x.le32(uint32_t(w));
    x.le32(uint32_t(h));
    x.le16(1);
    x.le16(uint16_t(bits));
    x.le32(compression);
    x.le32(0);
    x.le32(2835);
    x.le32(2835);
    x.le32(colors);
    x.le32(0);
    return std::move(x.out);
}

TEST(OrloBmp, NegativeHeightIsReadTopDown) {
    // Each row is one blue, green, red triple and a padding byte, as BMP rows are multiples of 4
    // bytes.
    Bytes rows = {0, 0, 255, 0, /*row 0 top: red*/ 255, 0, 0, 0 /*row 1: blue*/};
    auto d = readBmp(bmpFile(infoHeader(1, -2, 24, 0, 0), rows));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->image.at(0, 1), (Rgb{0, 0, 255, 0}));  // top row red
    EXPECT_EQ(d->image.at(0, 0), (Rgb{255, 0, 0, 0}));
}

TEST(OrloBmp, ColourCountAboveTheDepthIsCut) {
    Bytes rest;
    // Entry 1 has blue 200 and entry 0 is black, so the last check shows that the pixel was found
    // behind a palette of two entries. A million entries would put it 4,000,000 bytes further on.
    for (int i = 0; i < 2; ++i) rest.insert(rest.end(), {uint8_t(i * 200), 0, 0, 0});
    rest.insert(rest.end(), {0x80, 0, 0, 0});  // one row: pixel 0 = index 1
    auto d = readBmp(bmpFile(infoHeader(1, 1, 1, 0, 1000000), rest));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->image.palette.size(), 2u);
    EXPECT_EQ(d->image.at(0, 0).b, 200);
}

TEST(OrloBmp, ZeroBitFieldMaskGivesAChannelOfZero) {
    Bytes masks;
    Writer m;
    // Compression 3 puts three channel masks after the header, here five bits of red and five of
    // blue. A mask without bits has no maximum to scale by, so it needs its own case in the
    // reader.
    m.le32(0xF800);
    m.le32(0);  // no green bits
    m.le32(0x001F);
    masks = m.out;
    // The pixel 0xFFFF and two bytes of padding. Both 5-bit channels are full and must widen from
    // 31 to 255.
    masks.insert(masks.end(), {0xFF, 0xFF, 0, 0});
    auto d = readBmp(bmpFile(infoHeader(1, 1, 16, 3, 0), masks));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->image.at(0, 0), (Rgb{255, 0, 255, 0}));
}

TEST(OrloBmp, Rle8DeltasAndEndCodes) {
    // 4x3: row 0 "run of 2 x index 1, absolute 3 bytes" clipped to 4, end of
    // line; delta (1, 1); run of 1 x index 2; end of bitmap.
    Bytes rest;
    rest.insert(rest.end(), {0, 0, 0, 0, 255, 255, 255, 0, 0, 0, 255, 0});  // palette: black, white, red
    // A colour count of 0 means all 256 entries at 8 bits, so the palette must be filled up before
    // the run data.
    for (int i = 3; i < 256; ++i) rest.insert(rest.end(), {0, 0, 0, 0});
    // 2 1 sets two pixels to index 1; 0 3 announces the literals 2 1 2, padded to an even length,
    // of which two still fit. 0 0 moves to row 1, 0 2 1 1 moves to (1, 2), 1 2 sets that pixel and
    // 0 1 ends.
    rest.insert(rest.end(), {2, 1, 0, 3, 2, 1, 2, 0, 0, 0, 0, 2, 1, 1, 1, 2, 0, 1});
    auto d = readBmp(bmpFile(infoHeader(4, 3, 8, 1, 0), rest));
    ASSERT_TRUE(d);
    const Image& im = d->image;
    EXPECT_EQ(im.row(0)[0], 1);
    EXPECT_EQ(im.row(0)[1], 1);
    EXPECT_EQ(im.row(0)[2], 2);
    EXPECT_EQ(im.row(0)[3], 1);
    EXPECT_EQ(im.row(1)[0], 0);
    EXPECT_EQ(im.row(2)[0], 0);  // skipped by the delta
    EXPECT_EQ(im.row(2)[1], 2);
}

TEST(OrloBmp, WriterZeroesRowPadding) {
    Image im = *makeImage(3, 2, 4);
    // Three 4-bit pixels take a byte and a half of a 4-byte row, so the writer has to clear the
    // other half byte and two whole bytes.
    std::fill(im.pixels.begin(), im.pixels.end(), uint8_t(0xFF));  // padding full of garbage
    auto bytes = writeBmp(im);
    ASSERT_TRUE(bytes);
    // File header, info header and 16 palette entries of 4 bytes: the pixels start at byte 118.
    size_t off = 14 + 40 + 16 * 4;
    for (int y = 0; y < 2; ++y) {
        const uint8_t* row = bytes->data() + off + size_t(y) * 4;
        EXPECT_EQ(row[0], 0xFF);
        EXPECT_EQ(row[1], 0xF0) << "the half byte after pixel 3";
        EXPECT_EQ(row[2], 0);
        EXPECT_EQ(row[3], 0);
    }
}

// An input that a reader must refuse; `name` goes into the failure trace.
struct Broken {
    const char* name;
    Bytes data;
};

// Collects two kinds of bad input: good files cut short, and headers with one impossible value.
// The second kind mostly starts from a valid file or header, so that the changed field is what the
// reader has to catch.
std::vector<Broken> brokenFiles() {
    std::vector<Broken> cases;
    Image im = pattern(20, 9, 8);
    Image tc = pattern(20, 9, 24);
    std::vector<std::pair<const char*, Bytes>> good = {
        {"bmp", *writeBmp(im)},       {"png", *writePng(tc, nullptr, 0)}, {"gif", *writeGif(im)},
        {"tiff", *writeTiff(tc, 1)},  {"jpeg", *writeJpeg(tc, 80)},       {"pcx", *writePcx(tc)},
        {"tga", *writeTga(tc)},
    };
    // Seven formats with five cuts each give 35 cases. The last cut subtracts 12 from an unsigned
    // size, so a sample must be at least that long.
    for (auto& [name, bytes] : good) {
        // Cut inside the header, at a third and inside the last pixel data
        // (GIF and JPEG end with a trailer that readers may do without).
        for (size_t cut : {size_t(0), size_t(5), size_t(17), bytes.size() / 3, bytes.size() - 12})
            cases.push_back({name, Bytes(bytes.begin(), bytes.begin() + long(cut))});
    }
    // 64 bytes are more than the 48 that a 4 x 4 picture at 24 bits needs, so the small cases
    // cannot be refused merely for lack of pixels.
    cases.push_back({"bmp zero width", bmpFile(infoHeader(0, 4, 24, 0, 0), Bytes(64))});
    cases.push_back({"bmp zero height", bmpFile(infoHeader(4, 0, 24, 0, 0), Bytes(64))});
    cases.push_back({"bmp negative width", bmpFile(infoHeader(-4, 4, 24, 0, 0), Bytes(64))});
    // The pixels would need 30,000,000,000 bytes, a figure that no longer fits in 32 bits.
    cases.push_back({"bmp huge", bmpFile(infoHeader(100000, 100000, 24, 0, 0), Bytes(64))});
    // BMP does not allow run-length data in top-down order. 1100 bytes hold the full 1024-byte
    // palette, so the file does not end inside it.
    cases.push_back({"bmp rle top-down", bmpFile(infoHeader(4, -4, 8, 1, 0), Bytes(1100))});
    cases.push_back({"bmp rle8 on 24 bits", bmpFile(infoHeader(4, 4, 24, 1, 0), Bytes(64))});
    cases.push_back({"bmp bad depth", bmpFile(infoHeader(4, 4, 7, 0, 0), Bytes(64))});
    cases.push_back({"bmp header size 0", bmpFile(Bytes{0, 0, 0, 0}, Bytes(64))});
    // Two palette entries, then one run that fills the first of four rows; the data stops without
    // an end code.
    cases.push_back({"bmp rle runs out", bmpFile(infoHeader(4, 4, 8, 1, 2), Bytes{0, 0, 0, 0, 0, 0, 0, 0, 4, 1})});
    Bytes pcx = *writePcx(tc);
    // Byte 65 of a PCX header is the number of planes; bytes 66 and 67 are the bytes per line, low
    // byte first.
    pcx[65] = 2;  // two planes of 8 bits
    cases.push_back({"pcx planes", pcx});
    pcx = *writePcx(tc);
    pcx[66] = 1;  // bytes per line shorter than the width
    pcx[67] = 0;
    cases.push_back({"pcx bytes per line", pcx});
    Bytes tga = *writeTga(tc);
    // Byte 2 of a TGA header is the image type, and 7 is not a defined one. Bytes 12 and 13 hold
    // the width.
    tga[2] = 7;
    cases.push_back({"tga type", tga});
    tga = *writeTga(tc);
    tga[12] = tga[13] = 0;
    cases.push_back({"tga zero width", tga});
    // Photoshop: a minimal RGB header with the sections cut or lying.
    Bytes psd = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 2, 0, 8, 0, 3};
    cases.push_back({"psd no sections", psd});
    Bytes lying = psd;
    // The length of the colour mode section, claiming 0x7FFFFFFF bytes where none follow.
    lying.insert(lying.end(), {0x7F, 0xFF, 0xFF, 0xFF});
    cases.push_back({"psd colour data past the end", lying});
    Bytes rle = psd;
    // Three empty sections of 4 length bytes each, then compression 1, PackBits. Three channels of
    // two rows need the six row counts added below.
    rle.insert(rle.end(), {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1});
    for (int i = 0; i < 6; ++i) rle.insert(rle.end(), {0, 40});  // row byte counts past the end
    cases.push_back({"psd rle counts", rle});
    Bytes zip = psd;
    zip.insert(zip.end(), {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2});
    cases.push_back({"psd zip", zip});
    Bytes channels = psd;
    // The low byte of the channel count.
    channels[13] = 0;
    cases.push_back({"psd no channels", channels});
    return cases;
}

TEST(OrloCodecs, BrokenFilesFailCleanly) {
    for (const Broken& b : brokenFiles()) {
        // The five cuts of a format share a name, so the length tells them apart.
        SCOPED_TRACE(std::string(b.name) + ", " + std::to_string(b.data.size()) + " bytes");
        // The Tga hint is tried on all the cases because a file without a known signature may then
        // be read as TGA. readPsd is called directly as well, on files of other formats too.
        for (FileFormat hint : {FileFormat::Unknown, FileFormat::Tga})
            EXPECT_FALSE(readAny(b.data, hint));
        EXPECT_FALSE(readPsd(b.data));
    }
}

TEST(OrloPsd, ReadsRawAndPackBitsComposites) {
    // 3x2 RGB: raw planes, then the same picture PackBits-compressed.
    auto header = [](int compression) {
        Bytes h = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 3, 0, 8, 0, 3};
        h.insert(h.end(), {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, uint8_t(compression)});
        return h;
    };
    // The planes follow one another whole, red first. Sample `i` of plane `c` is c * 100 + i, so a
    // value shows both its channel and its place.
    Bytes raw = header(0);
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 6; ++i) raw.push_back(uint8_t(c * 100 + i));
    Bytes packed = header(1);
    // The row lengths for all channels come before any data: six entries, each 4 bytes for one
    // control byte and three samples.
    for (int i = 0; i < 6; ++i) packed.insert(packed.end(), {0, 4});
    for (int c = 0; c < 3; ++c)
        for (int row = 0; row < 2; ++row)
            packed.insert(packed.end(), {2, uint8_t(c * 100 + row * 3), uint8_t(c * 100 + row * 3 + 1),
                                         uint8_t(c * 100 + row * 3 + 2)});
    for (const Bytes& file : {raw, packed}) {
        auto d = readPsd(file);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->image.width, 3);
        EXPECT_EQ(d->image.at(1, 1), (Rgb{201, 101, 1, 0}));  // top row, second pixel
        EXPECT_EQ(d->image.at(2, 0), (Rgb{205, 105, 5, 0}));
    }
}

// Gives the layers different parts to carry: the first has text and an undo string, the second is
// hidden, active and masked, the third is plain.
DocData threeLayers() {
    DocData doc;
    doc.width = 40;
    doc.height = 30;
    doc.resX = doc.resY = 2835;
    doc.active = 1;
    for (int i = 0; i < 3; ++i) {
        LayerData l;
        l.image = pattern(10 + i * 5, 8 + i, 24);
        l.slot.x = i * 3;
        l.slot.y = i * 2;
        l.slot.visible = i != 1;
        l.slot.opacity = 30 * i + 10;
        l.slot.imageOnly = i;
        l.slot.flag288 = 7 * i;
        std::snprintf(l.slot.name, sizeof l.slot.name, "layer-%d", i + 1);
        if (i == 1) {
            // The mask takes the image's size and 8 bits because readVlf refuses any other.
            Image m = *makeImage(l.image.width, l.image.height, 8);
            for (size_t k = 0; k < m.pixels.size(); ++k) m.pixels[k] = uint8_t(k * 5);
            l.mask = m;
        }
        if (i == 0) {
            l.slot.type = ORLO_LAYER_TEXT;
            TextData t;
            t.object.color = RGB(1, 2, 3);
            t.object.shadowOn = 1;
            t.object.shadowSoftness = 4;
            t.object.shadowX = -3;
            std::strcpy(t.object.font.lfFaceName, "Serif");
            t.text = "Hello, layers";
            t.undo = "Hello";
            t.hasUndo = true;
            l.text = t;
        }
        doc.layers.push_back(l);
    }
    return doc;
}

TEST(OrloVlf, RoundTripKeepsEverything) {
    DocData doc = threeLayers();
    auto bytes = writeVlf(doc);
    ASSERT_TRUE(bytes);
    auto back = readVlf(*bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width, 40);
    EXPECT_EQ(back->active, 1);
    ASSERT_EQ(back->layers.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const LayerData &a = doc.layers[i], &b = back->layers[i];
        // The whole slot can be compared as bytes because both sides start from a zeroed slot;
        // fields that the format does not store are zero in each.
        EXPECT_EQ(std::memcmp(&a.slot, &b.slot, sizeof a.slot), 0) << "slot " << i;
        // The packed form covers header, palette and pixels in one comparison.
        EXPECT_EQ(packDib(a.image), packDib(b.image));
        EXPECT_EQ(a.mask.has_value(), b.mask.has_value());
        if (a.mask) {
            EXPECT_EQ(a.mask->pixels, b.mask->pixels);
        }
        EXPECT_EQ(a.text.has_value(), b.text.has_value());
    }
    const TextData& t = *back->layers[0].text;
    EXPECT_EQ(t.text, "Hello, layers");
    EXPECT_EQ(t.undo, "Hello");
    EXPECT_EQ(t.object.shadowX, -3);
    EXPECT_STREQ(t.object.font.lfFaceName, "Serif");
}

TEST(OrloVlf, BrokenDocumentsFailCleanly) {
    Bytes good = *writeVlf(threeLayers());
    std::vector<Broken> cases;
    // The cuts fall in the magic, in the header after the depth, after the first layer's first
    // number, halfway, and before the last byte. That byte is the third layer's text flag, so its
    // loss shows only in readVlf's check at the end of the layer.
    for (size_t cut : {size_t(3), size_t(20), size_t(40), good.size() / 2, good.size() - 1})
        cases.push_back({"cut", Bytes(good.begin(), good.begin() + long(cut))});
    Bytes count = good;
    count[32] = 200;  // layer count beyond the slots
    cases.push_back({"layer count", count});
    Bytes depth = good;
    depth[16] = 7;
    cases.push_back({"depth", depth});
    Bytes bomb = good;
    // The first image's raw length claims far more than its data can hold.
    size_t first = 36 + 8 * 4 + 256;
    bomb[first + 3] = 0x7F;
    cases.push_back({"inflate size", bomb});
    Bytes corrupt = good;
    // The two lengths take 8 bytes, so this is the 13th byte of the zlib stream; the damage must
    // show as an inflate error, a failed checksum or a wrong length.
    corrupt[first + 20] ^= 0xFF;
    cases.push_back({"deflate data", corrupt});
    for (const Broken& b : cases) {
        SCOPED_TRACE(b.name);
        EXPECT_FALSE(readVlf(b.data));
    }
}

TEST(OrloImage, CropCountsRowsFromTheBottomAndClips) {
    Image im = pattern(10, 8, 24);
    auto part = crop(im, 2, 1, 3, 2);
    ASSERT_TRUE(part);
    EXPECT_EQ(part->at(0, 0), im.at(2, 1));
    EXPECT_EQ(part->at(2, 1), im.at(4, 2));
    // From (8, 6) only 2 x 2 pixels of the 10 x 8 picture remain. A start at x = 10 leaves
    // nothing, and that is refused rather than returned as an empty picture.
    auto clipped = crop(im, 8, 6, 10, 10);
    ASSERT_TRUE(clipped);
    EXPECT_EQ(clipped->width, 2);
    EXPECT_EQ(clipped->height, 2);
    EXPECT_FALSE(crop(im, 10, 0, 1, 1));
    EXPECT_FALSE(crop(im, 0, 0, 0, 5));
}

TEST(OrloImage, ResamplersKeepUniformColourAndSize) {
    // One size shrinks both sides and the other enlarges both. In a picture of one colour any
    // weighting must give that colour back, so weights that do not add up to 1, or edges mixed
    // with black, would show.
    for (int bits : {1, 4, 8, 24}) {
        Image im = *makeImage(17, 9, bits);
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 17; ++x) {
                if (bits == 24) {
                    std::memcpy(im.row(y) + 3 * x, "\x10\x80\xF0", 3);
                } else {
                    im.setIndex(x, y, 1);
                }
            }
        for (auto [w, h] : {std::pair{5, 3}, std::pair{40, 31}}) {
            Image n = resampleNearest(im, w, h), f = resampleFiltered(im, w, h);
            EXPECT_EQ(n.bits, bits);
            EXPECT_EQ(n.width, w);
            EXPECT_EQ(f.height, h);
            EXPECT_EQ(n.at(w - 1, h - 1), im.at(0, 0));
            EXPECT_EQ(f.at(w / 2, h / 2), im.at(0, 0));
        }
    }
}

TEST(OrloImage, FilteredShrinkAveragesAndEnlargeInterpolates) {
    Image im = *makeImage(2, 1, 8);
    im.row(0)[0] = 0;
    im.row(0)[1] = 200;
    // The single pixel covers both sources equally: (0 + 200) / 2 = 100.
    EXPECT_EQ(resampleFiltered(im, 1, 1).row(0)[0], 100);
    // The four pixel centres fall at -0.25, 0.25, 0.75 and 1.25 in source pixels. The outer two
    // are held to the edge values, the inner two give 50 and 150.
    Image big = resampleFiltered(im, 4, 1);
    EXPECT_EQ(big.row(0)[0], 0);
    EXPECT_EQ(big.row(0)[1], 50);
    EXPECT_EQ(big.row(0)[2], 150);
    EXPECT_EQ(big.row(0)[3], 200);
}

TEST(OrloImage, DibPackingAcceptsForeignHeaders) {
    Image im = pattern(5, 3, 24);
    Bytes dib = packDib(im);
    // Top-down copy of the same rows.
    Bytes top = dib;
    // The height is at byte 8 of the header, and a negative one means that the top row comes
    // first.
    int32_t negative = -3;
    std::memcpy(top.data() + 8, &negative, 4);
    // Five pixels of 3 bytes are 15, padded to 16 a row, after a 40-byte header. Reversing the
    // rows along with the sign describes the same picture, so the unpacked pixels must match.
    for (int y = 0; y < 3; ++y) std::memcpy(top.data() + 40 + y * 16, dib.data() + 40 + (2 - y) * 16, 16);
    auto a = unpackDib(top);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->pixels, im.pixels);
    // Truncated pixel data and a palette count past the block.
    EXPECT_FALSE(unpackDib(std::span<const uint8_t>(dib.data(), dib.size() - 1)));
    Bytes pal = packDib(pattern(4, 4, 8));
    uint32_t many = 100000;
    // Byte 32 holds the number of palette entries; 100000 of them would need 400,000 bytes, far
    // past this small block.
    std::memcpy(pal.data() + 32, &many, 4);
    EXPECT_FALSE(unpackDib(pal));
}

}  // namespace
}  // namespace orlo
