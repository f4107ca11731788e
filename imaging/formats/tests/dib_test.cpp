// The BMP plug-in through its entry points: files made by ImageMagick and
// files built here, thumbnails, export, and broken input.
#include "BmpFormat.h"
#include "bmp_builder.h"
#include "dib_fuzz.h"
#include "formats_test_util.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace fmttest;
using bmptest::Bmp;

namespace {

const char* const kConvert = "/usr/bin/convert";

// A P6 file's pixels as red, green, blue.
struct Ppm {
    int w = 0, h = 0;
    Bytes rgb;
    // Looks for the text header in the first 64 bytes at most, then takes the samples from the
    // whole file. Answers false for another magic, another maximum than 255, or too few samples.
    bool parse(const Bytes& file) {
        std::string head(file.begin(), file.begin() + std::min<size_t>(file.size(), 64));
        std::istringstream in(head);
        std::string magic;
        int max = 0;
        if (!(in >> magic >> w >> h >> max) || magic != "P6" || max != 255)
            return false;
        // The stream stands right behind the maximum's digits, and one whitespace byte separates
        // them from the samples. For "P6 20 7 255" with single separators that is 11 + 1 = 12.
        const size_t at = size_t(in.tellg()) + 1;
        if (file.size() < at + size_t(w) * h * 3)
            return false;
        rgb.assign(file.begin() + long(at), file.begin() + long(at + size_t(w) * h * 3));
        return true;
    }
    // P6 rows run from the top, like the layer's y. The samples are turned round to match the
    // blue, green, red order of layerPixel.
    Bytes bgr(int x, int y) const {
        const uint8_t* p = rgb.data() + (size_t(y) * w + x) * 3;
        return {p[2], p[1], p[0]};
    }
};

// Forces 8-bit samples because parse accepts no other maximum than 255. A failure is recorded with
// EXPECT, since ASSERT cannot be used in a function that returns a value; callers check the width
// before they read pixels.
Ppm decodedByImageMagick(const std::string& name) {
    Ppm p;
    EXPECT_EQ(run(std::string(kConvert) + " '" + hostPath(name) + "' -depth 8 ppm:'" + hostPath(name + ".ppm") + "'"), 0);
    EXPECT_TRUE(p.parse(readFile(name + ".ppm")));
    return p;
}

// A layer pixel as blue, green, red (grey layers repeat their value).
Bytes bgrOf(QimLayer* l, int x, int y) {
    Bytes v = layerPixel(l, x, y);
    return v.size() == 1 ? Bytes{v[0], v[0], v[0]} : v;
}

// For the 20 x 7 reference the largest values are 19 * 12 = 228, 6 * 36 = 216 and 25 * 9 = 225, so
// no channel wraps.
uint8_t pattern(int x, int y, int c) { return uint8_t(c == 0 ? x * 12 : c == 1 ? y * 36 : (x + y) * 9); }

}  // namespace

// Compares our pixels with ImageMagick's decoding of the same BMP, not with the reference picture.
// Colours lost when ImageMagick reduces the palette therefore make no difference.
TEST(DibImport, ImageMagickFilesOfEveryDepthAndCompression) {
    ASSERT_TRUE(haveTool(kConvert)) << "ImageMagick is part of the setup";
    writeFile("ref.ppm", netpbm(20, 7, 3, pattern));
    struct Case {
        const char* name;
        const char* options;
        // Expected header values, checked before the import: if ImageMagick chooses another depth
        // or compression, the test stops instead of quietly exercising a different decoder.
        uint16_t bits;
        uint32_t compression;
        // 8 for a grey colour table, 24 for everything else, whatever the file's own bit count.
        int depth;  // of the imported layer
        bool masksInHeader = false;
    };
    const Case cases[] = {
        {"m1.bmp", "-monochrome BMP3:", 1, 0, 8},
        {"p4.bmp", "-colors 16 -type palette -compress none BMP3:", 4, 0, 24},
        {"p8.bmp", "-type palette -compress none BMP3:", 8, 0, 24},
        {"r8.bmp", "-type palette -compress RLE BMP3:", 8, 1, 24},
        {"g8.bmp", "-colorspace gray -type palette -compress none BMP3:", 8, 0, 8},
        {"f565.bmp", "-define bmp:subtype=RGB565 BMP:", 16, 3, 24, true},
        {"f555.bmp", "-define bmp:subtype=RGB555 BMP:", 16, 3, 24, true},
        {"t24.bmp", "-type truecolor BMP3:", 24, 0, 24},
        {"a32.bmp", "-alpha on -define bmp3:alpha=true BMP3:", 32, 0, 24},
        {"c24.bmp", "-type truecolor BMP2:", 24, 0, 24},
        {"c4.bmp", "-colors 16 -type palette BMP2:", 4, 0, 24},
        {"c1.bmp", "-monochrome BMP2:", 1, 0, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(run(std::string(kConvert) + " '" + hostPath("ref.ppm") + "' " + c.options + "'" + hostPath(c.name) + "'"), 0);
        Bytes file = readFile(c.name);
        ASSERT_GT(file.size(), 40u);
        if (c.masksInHeader) {
            // ImageMagick writes colour masks only inside its larger headers:
            // keep its masks and pixels behind a 40-byte header.
            const uint32_t offset = uint32_t(file[10] | file[11] << 8 | file[12] << 16 | file[13] << 24);
            // 66 bytes are the 14-byte file header, the 40 header bytes that are kept and three
            // 4-byte masks. The larger headers hold their masks directly behind those 40 bytes,
            // which is just where a 40-byte header expects them.
            Bytes shorter(file.begin(), file.begin() + 66);
            shorter[14] = 40;
            // The pixel offset has to follow the cut; with the old one the import would start too
            // far into the pixels.
            shorter[10] = 66;
            shorter[11] = shorter[12] = shorter[13] = 0;
            shorter.insert(shorter.end(), file.begin() + offset, file.end());
            file = shorter;
        }
        const std::string ours = std::string("in-") + c.name;
        writeFile(ours, file);
        // The bit count lies 10 bytes into a core header and 14 bytes into the 40-byte one: 14 +
        // 10 = 24 and 14 + 14 = 28.
        const size_t bitsAt = file[14] == 12 ? 24 : 28;
        ASSERT_EQ(file[bitsAt] | file[bitsAt + 1] << 8, c.bits) << "ImageMagick wrote another depth";
        // A core header has no compression field; byte 30 already belongs to its colour table or
        // pixels, so 0 is assumed.
        ASSERT_EQ(uint32_t(file[14] == 12 ? 0 : file[30]), c.compression);
        Session s;
        ASSERT_EQ(s.import(ours), 0u);
        QimLayer* l = s.layer();
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(layerInt(l, QLP_WIDTH), 20);
        EXPECT_EQ(layerInt(l, QLP_HEIGHT), 7);
        EXPECT_EQ(layerInt(l, QLP_DEPTH), c.depth);
        // The picture reports the file's bits while the layer has its own depth: a 4-bit palette
        // file gives 4 here and 24 above.
        EXPECT_EQ(s.pictureInt(QPP_DEPTH), c.bits);
        // Decodes the file as ImageMagick wrote it, also when a shortened copy was imported; both
        // hold the same masks and pixels.
        const Ppm ref = decodedByImageMagick(c.name);
        ASSERT_EQ(ref.w, 20);
        // ImageMagick widens 5- and 6-bit samples by scaling, we by shifting.
        const int tolerance = c.bits == 16 ? 7 : 0;
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 20; ++x) {
                const Bytes got = bgrOf(l, x, y), want = ref.bgr(x, y);
                for (int k = 0; k < 3; ++k)
                    ASSERT_LE(std::abs(got[k] - want[k]), tolerance) << x << "," << y;
            }
    }
}

// Small hand-made files whose bytes can be followed to single pixels. Rows are stored bottom first
// unless the height is negative, so the first stored row of a 2-high picture is probed at y = 1.
TEST(DibImport, PixelLayoutsOfEachDecoder) {
    struct Probe {
        int x, y;
        Bytes value;  // blue, green, red, or one grey byte
    };
    struct Case {
        const char* name;
        Bmp bmp;
        int depth;
        std::vector<Probe> probes;
    };
    const auto grey2 = bmptest::greyPalette(2);
    const auto colours = bmptest::colourPalette(4);
    std::vector<Case> cases;
    {
        Bmp b;  // 2 x 2, grey table: a grey layer
        b.palette = bmptest::greyPalette(256);
        // Two pixels and two padding bytes per row. The 256-entry grey table maps an index to
        // itself, so index 10 reads back as 10.
        b.pixels = {10, 20, 0, 0, 30, 40, 0, 0};
        cases.push_back({"grey8", b, 8, {{0, 1, {10}}, {1, 1, {20}}, {0, 0, {30}}, {1, 0, {40}}}});
        // Red 0x10, green 0x20, blue 0x30 reads back as 30 20 10. One such entry changes the whole
        // layer to 24 bits, so the still grey index 40 becomes three equal bytes.
        b.palette[30] = 0x102030;  // one coloured entry: true colour
        cases.push_back({"colour8", b, 24, {{0, 0, {0x30, 0x20, 0x10}}, {1, 0, {40, 40, 40}}}});
    }
    {
        Bmp b;  // 2 bits: high bits first, rows padded to 4 bytes
        b.width = 5;
        b.height = 1;
        b.bits = 2;
        b.palette = colours;
        // 0x1B is 00 01 10 11 in binary and the top two bits of 0x40 are 01; the fifth pixel shows
        // that decoding goes on into the next byte.
        b.pixels = {0x1B, 0x40, 0, 0};  // 0 1 2 3 | 1
        const auto c = [&](int i) { return Bytes{uint8_t(colours[i]), uint8_t(colours[i] >> 8), uint8_t(colours[i] >> 16)}; };
        cases.push_back({"bits2", b, 24, {{0, 0, c(0)}, {1, 0, c(1)}, {2, 0, c(2)}, {3, 0, c(3)}, {4, 0, c(1)}}});
    }
    {
        Bmp b;  // 1 bit, 3 wide: padding of 29 bits skipped per row
        b.width = 3;
        b.bits = 1;
        b.palette = grey2;
        // 0xA0 starts with the bits 101, giving 255 0 255 in the bottom row; 0x40 starts with 010,
        // giving 0 255 0 above it.
        b.pixels = {0xA0, 0, 0, 0, 0x40, 0, 0, 0};
        cases.push_back({"bits1", b, 8, {{0, 1, {255}}, {1, 1, {0}}, {2, 1, {255}}, {1, 0, {255}}, {0, 0, {0}}}});
    }
    {
        Bmp b;  // 16 bits 5-5-5 without masks, 3 wide: 2 padding bytes
        b.width = 3;
        b.height = 2;
        b.bits = 16;
        // Pixels are little-endian words: 0x001F blue, 0x03E0 green, 0x7C00 red. A full channel
        // becomes 31 << 3 = 0xF8. 0xFFFF has the unused top bit set as well and must still give
        // three times 0xF8.
        b.pixels = {0x1F, 0, 0xE0, 0x03, 0x00, 0x7C, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0};
        cases.push_back({"rgb555", b, 24,
                         {{0, 1, {0xF8, 0, 0}}, {1, 1, {0, 0xF8, 0}}, {2, 1, {0, 0, 0xF8}}, {0, 0, {0xF8, 0xF8, 0xF8}}}});
        // Goes on with the same b, so width, height and bits stay. The word 0x0020 has just the
        // lowest green bit set, which must come out as 1 << 2 = 4.
        b.compression = 3;  // 5-6-5 masks: green keeps six bits
        b.masks = {0xF800, 0x07E0, 0x001F};
        b.pixels = {0x1F, 0, 0xE0, 0x07, 0x00, 0xF8, 0, 0, 0x20, 0x00, 0, 0, 0, 0, 0, 0};
        cases.push_back({"rgb565", b, 24,
                         {{0, 1, {0xF8, 0, 0}}, {1, 1, {0, 0xFC, 0}}, {2, 1, {0, 0, 0xF8}}, {0, 0, {0, 0x04, 0}}}});
        // The pixels are those of the case before: 0x07E0 now falls outside both remaining masks
        // and reads as black, while red is unaffected.
        b.masks = {0xF800, 0, 0x001F};  // a zero mask is a channel of 0
        cases.push_back({"zeroMask", b, 24, {{1, 1, {0, 0, 0}}, {2, 1, {0, 0, 0xF8}}}});
    }
    {
        Bmp b;  // 24 bits, 3 wide: 3 padding bytes per row
        b.width = 3;
        b.height = 2;
        b.bits = 24;
        // The 0xEE padding would turn up at (0, 0) if the decoder did not skip it.
        b.pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0xEE, 0xEE, 0xEE, 11, 12, 13, 14, 15, 16, 17, 18, 19, 0, 0, 0};
        cases.push_back({"rgb24", b, 24, {{0, 1, {1, 2, 3}}, {2, 1, {7, 8, 9}}, {0, 0, {11, 12, 13}}}});
        // The bytes stay the same, so the expected rows simply change places.
        b.height = -2;  // rows stored top first
        cases.push_back({"topDown", b, 24, {{0, 0, {1, 2, 3}}, {2, 0, {7, 8, 9}}, {0, 1, {11, 12, 13}}}});
        b.height = 2;
        b.bits = 32;  // no padding, fourth byte ignored
        b.pixels = {1, 2, 3, 99, 4, 5, 6, 99, 7, 8, 9, 99, 11, 12, 13, 99, 14, 15, 16, 99, 17, 18, 19, 99};
        cases.push_back({"rgb32", b, 24, {{2, 1, {7, 8, 9}}, {0, 0, {11, 12, 13}}, {2, 0, {17, 18, 19}}}});
    }
    {
        Bmp b;  // core header with a 3-byte colour table
        b.core = true;
        b.width = 2;
        b.height = 1;
        b.bits = 8;
        // Entries take 3 bytes here. Read with a 4-byte step, entry 1 would start at the second
        // 0xFF and come out blue, and the probe at (0, 0) would fail.
        b.palette = std::vector<uint32_t>(256, 0);  // a core header always has 2^bits entries
        b.palette[0] = 0x0000FF;
        b.palette[1] = 0x00FF00;
        b.pixels = {1, 0, 0, 0};
        cases.push_back({"core8", b, 24, {{0, 0, {0, 0xFF, 0}}, {1, 0, {0xFF, 0, 0}}}});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile("case.bmp", c.bmp.build());
        Session s;
        ASSERT_EQ(s.import("case.bmp"), 0u);
        ASSERT_NE(s.layer(), nullptr);
        EXPECT_EQ(layerInt(s.layer(), QLP_DEPTH), c.depth);
        for (const Probe& p : c.probes)
            EXPECT_EQ(layerPixel(s.layer(), p.x, p.y), p.value) << p.x << "," << p.y;
    }
}

// Run-length files decode into index rows; a grey table keeps the indices
// visible as grey values.
TEST(DibImport, RunLengthStreams) {
    struct Case {
        const char* name;
        int width, height;
        uint16_t bits;
        Bytes stream;
        std::vector<std::pair<int, int>> at;  // (x, y)
        Bytes expected;                        // index at each position
    };
    // Traces of the less obvious streams: in the first, five pixels fill three bytes, 0xEE makes
    // the count even, and the second pixel of the following run falls past the edge. In the
    // second, 0x89 alternates 8 and 9. The delta case writes (0, 2), moves from x = 1 by 2 right
    // and 1 up, and writes at (3, 1). The last one moves above the picture, so its run of 9 leaves
    // no trace, and it has no end-of-bitmap code, yet the import succeeds.
    const Case cases[] = {
        {"rle4 odd absolute run skips its pad byte", 6, 1, 4, {0, 5, 0x12, 0x34, 0x50, 0xEE, 2, 0x77, 0, 1},
         {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}}, {1, 2, 3, 4, 5, 7}},
        {"rle4 run of three reads two bytes, no pad", 5, 1, 4, {0, 3, 0x12, 0x30, 2, 0x89, 0, 1},
         {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}, {1, 2, 3, 8, 9}},
        {"rle8 end of bitmap clears the rest", 3, 4, 8, {3, 9, 0, 0, 3, 8, 0, 0, 1, 7, 0, 1},
         {{0, 3}, {0, 2}, {0, 1}, {1, 1}, {2, 1}, {0, 0}, {2, 0}}, {9, 8, 7, 0, 0, 0, 0}},
        {"rle8 end of line clears the row's rest", 3, 2, 8, {1, 5, 0, 0, 3, 6, 0, 1}, {{0, 1}, {1, 1}, {2, 1}, {0, 0}},
         {5, 0, 0, 6}},
        {"rle8 delta skips pixels and rows", 4, 3, 8, {1, 1, 0, 2, 2, 1, 1, 4, 0, 1}, {{0, 2}, {3, 1}}, {1, 4}},
        {"rle8 run past the right edge stops there", 2, 2, 8, {5, 3, 0, 0, 2, 4, 0, 1}, {{0, 1}, {1, 1}, {0, 0}, {1, 0}},
         {3, 3, 4, 4}},
        {"rle8 odd absolute run and delta above the top", 3, 1, 8, {0, 3, 1, 2, 3, 0xEE, 0, 2, 0, 5, 9, 9},
         {{0, 0}, {1, 0}, {2, 0}}, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bmp b;
        b.width = c.width;
        b.height = c.height;
        b.bits = c.bits;
        // Compression 2 is the 4-bit run-length form, 1 the 8-bit one; the bit count must match.
        b.compression = c.bits == 4 ? 2 : 1;
        b.palette = bmptest::greyPalette(1 << c.bits);
        // The 16-entry grey table has steps of 17, so index 5 would read as 85. Replacing entry i
        // by i in all three channels keeps it grey and makes it read as 5.
        for (uint32_t& e : b.palette)  // indices as grey values
            e = uint32_t(&e - b.palette.data()) * 0x010101u;
        b.pixels = c.stream;
        writeFile("rle.bmp", b.build());
        Session s;
        ASSERT_EQ(s.import("rle.bmp"), 0u);
        // Needed for the comparison below: an 8-bit layer gives one byte per pixel, a 24-bit one
        // would give three.
        ASSERT_EQ(layerInt(s.layer(), QLP_DEPTH), 8);
        for (size_t i = 0; i < c.at.size(); ++i)
            EXPECT_EQ(layerPixel(s.layer(), c.at[i].first, c.at[i].second), Bytes{c.expected[i]})
                << c.at[i].first << "," << c.at[i].second;
    }
}

// Header values that cannot be used raise QERR_FORMAT, files that end too early QERR_READ; the
// empty file counts as a wrong format. In each case neither a layer nor a thumbnail may remain.
TEST(DibImport, BrokenFilesRaiseTheirCode) {
    Bmp good;
    good.palette = bmptest::greyPalette(256);
    good.pixels = Bytes(8, 1);
    // 54 header bytes, 1024 bytes of colour table and 8 of pixels. The cuts below therefore end
    // inside the 14-byte file header, 16 bytes into the info header and after 25 of the 256
    // colours.
    const Bytes whole = good.build();
    struct Case {
        const char* name;
        Bytes file;
        uint32_t code;
    };
    std::vector<Case> cases = {
        {"empty", {}, QERR_FORMAT},
        {"not BM", {'B', 'A', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 40, 0, 0, 0}, QERR_FORMAT},
        {"ends in the file header", Bytes(whole.begin(), whole.begin() + 9), QERR_READ},
        {"ends in the info header", Bytes(whole.begin(), whole.begin() + 30), QERR_READ},
        {"ends in the colour table", Bytes(whole.begin(), whole.begin() + 54 + 100), QERR_READ},
    };
    // Changes a copy of good, so one case has no effect on the next and each differs from a
    // readable file just in what its change sets.
    auto variant = [&](const char* name, uint32_t code, auto change) {
        Bmp b = good;
        change(b);
        cases.push_back({name, b.build(), code});
    };
    variant("zero width", QERR_FORMAT, [](Bmp& b) { b.width = 0; });
    variant("negative width", QERR_FORMAT, [](Bmp& b) { b.width = -2; });
    variant("zero height", QERR_FORMAT, [](Bmp& b) { b.height = 0; });
    // Eight bits can address 256 colours, so 257 is the first count that must be refused.
    variant("colour count above 2^bits", QERR_FORMAT, [](Bmp& b) { b.colorsUsed = 257; });
    variant("unknown bit count", QERR_FORMAT, [](Bmp& b) { b.bits = 7; });
    variant("side above the limit", QERR_FORMAT, [](Bmp& b) { b.width = 70000; });
    // Both sides are smaller than the 70000 refused above, but together they make 3.6 billion
    // pixels, so the product needs its own check.
    variant("pixels above the limit", QERR_FORMAT, [](Bmp& b) {
        b.width = 60000;
        b.height = 60000;
    });
    variant("top-down run-length", QERR_FORMAT, [](Bmp& b) {
        b.compression = 1;
        b.height = -2;
    });
    // Without masks, palette and pixels the file ends right behind the 40-byte header, where
    // compression 3 makes the reader look for the masks.
    variant("masks cut off", QERR_READ, [](Bmp& b) {
        b.bits = 16;
        b.compression = 3;
        b.palette.clear();
        b.pixels.clear();
    });
    {
        Bytes odd = whole;
        odd[14] = 108;  // header sizes other than 40 and 12
        cases.push_back({"header size 108", odd, QERR_FORMAT});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile("bad.bmp", c.file);
        Session s;
        EXPECT_EQ(s.import("bad.bmp"), c.code);
        EXPECT_EQ(s.layer(), nullptr);
        // A second session, so that nothing the failed import left in the first can influence the
        // information entry.
        Session t;
        EXPECT_EQ(t.info("bad.bmp"), c.code);
        EXPECT_EQ(t.thumbnail(), nullptr);
    }
}

TEST(DibImport, TruncatedPixelsKeepWhatWasRead) {
    Bmp b;
    b.width = 4;
    b.height = 4;
    b.bits = 24;
    // A row is 4 * 3 = 12 bytes without padding. The two rows present are the lowest ones, y = 3
    // and y = 2, which are the rows probed.
    b.pixels = Bytes(12 * 2, 7);  // two of four rows
    writeFile("short.bmp", b.build());
    Session s;
    ASSERT_EQ(s.import("short.bmp"), 0u);
    EXPECT_EQ(layerPixel(s.layer(), 0, 3), (Bytes{7, 7, 7}));
    EXPECT_EQ(layerPixel(s.layer(), 3, 2), (Bytes{7, 7, 7}));
    Bytes far = b.build();  // a pixel offset beyond 2 GiB: no pixels, no failure
    // Gives the offset 0x90000000, which would be negative in a signed 32-bit integer. The layer
    // is still created, and its pixels read as 0.
    far[10] = far[11] = far[12] = 0;
    far[13] = 0x90;
    writeFile("far.bmp", far);
    Session t;
    EXPECT_EQ(t.import("far.bmp"), 0u);
    EXPECT_EQ(layerPixel(t.layer(), 0, 3), (Bytes{0, 0, 0}));
}

// The result fits into 160 x 120, keeps the proportions and is never enlarged: 80 x 60 stays as it
// is. For 161 x 121 the height is the tighter limit, and 161 * 120 / 121 = 159.7 is cut to 159.
// For 4000 x 1 the height would become 0 and is held at 1.
TEST(DibInfo, ThumbnailSizes) {
    struct Case {
        int w, h, tw, th;
    };
    const Case cases[] = {{640, 480, 160, 120}, {100, 600, 20, 120}, {1000, 100, 160, 16}, {80, 60, 80, 60},
                          {161, 121, 159, 120}, {4000, 1, 160, 1}};
    for (const Case& c : cases) {
        int32_t tw = 0, th = 0;
        dib::ThumbnailSize(c.w, c.h, tw, th);
        EXPECT_EQ(tw, c.tw) << c.w << "x" << c.h;
        EXPECT_EQ(th, c.th) << c.w << "x" << c.h;
    }
}

TEST(DibInfo, ThumbnailsOfTrueColourAndPaletteFiles) {
    // 320 x 240 24 bits: left half blue, right half red; the top row green.
    Bmp b;
    b.width = 320;
    b.height = 240;
    b.bits = 24;
    // n counts stored rows from the bottom, so 238 and 239 are the two topmost. The picture is
    // halved, so both fall on thumbnail row 0, which is green whichever of them is sampled. A row
    // has 960 bytes and needs no padding.
    for (int n = 0; n < 240; ++n)
        for (int x = 0; x < 320; ++x) {
            const bool top = n >= 238;
            b.pixels.insert(b.pixels.end(), {uint8_t(!top && x < 160 ? 255 : 0), uint8_t(top ? 255 : 0),
                                             uint8_t(!top && x >= 160 ? 255 : 0)});
        }
    writeFile("big.bmp", b.build());
    Session s;
    ASSERT_EQ(s.info("big.bmp"), 0u);
    EXPECT_EQ(s.layer(), nullptr) << "a 24-bit file is sampled without an import";
    QimBlockInfo* t = s.thumbnail();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->rect.right, 160);
    EXPECT_EQ(t->rect.bottom, 120);
    EXPECT_EQ(t->depth, 24u);
    // The colours meet at thumbnail column 80; x = 10 and x = 150 keep well away from that edge.
    EXPECT_EQ(thumbPixel(t, 10, 60), (Bytes{255, 0, 0}));
    EXPECT_EQ(thumbPixel(t, 150, 60), (Bytes{0, 0, 255}));
    EXPECT_EQ(thumbPixel(t, 10, 0), (Bytes{0, 255, 0}));
    // The picture's properties are set from the header even though no layer was made.
    EXPECT_EQ(s.pictureInt(QPP_WIDTH), 320);
    EXPECT_EQ(s.pictureInt(QPP_DEPTH), 24);

    Bmp g;  // grey 8 bits: imported, then a grey thumbnail made 24 bits
    g.width = 4;
    g.height = 2;
    g.palette = bmptest::greyPalette(256);
    // The picture is smaller than the thumbnail box and keeps its size, so single pixels can be
    // compared: the first four values are the bottom row, with 4 at (3, 1), and 201 is at (1, 0).
    g.pixels = {1, 2, 3, 4, 200, 201, 202, 203};
    writeFile("grey.bmp", g.build());
    Session s2;
    ASSERT_EQ(s2.info("grey.bmp"), 0u);
    ASSERT_NE(s2.layer(), nullptr);
    ASSERT_NE(s2.thumbnail(), nullptr);
    EXPECT_EQ(s2.thumbnail()->depth, 24u);
    EXPECT_EQ(thumbPixel(s2.thumbnail(), 1, 0), (Bytes{201, 201, 201}));
    EXPECT_EQ(thumbPixel(s2.thumbnail(), 3, 1), (Bytes{4, 4, 4}));
}

TEST(DibExport, RoundTripWithZeroPaddingReadByImageMagick) {
    // Three paddings: 15 bytes padded to 16, 24 with none, and 9 padded to 12.
    for (int w : {5, 8, 3}) {
        SCOPED_TRACE(w);
        Session s;
        useLayer(s, makeLayer(w, 11, 24, [](int x, int y, int c) { return uint8_t(x * 20 + y * 3 + c * 70); }), 24);
        ASSERT_EQ(s.exportTo("out.bmp"), 0u);
        const Bytes file = readFile("out.bmp");
        const size_t row = (size_t(w) * 3 + 3) / 4 * 4;
        // 54 is the file header plus a 40-byte header, with no colour table: width 5 gives 54 + 11
        // * 16 = 230 bytes.
        ASSERT_EQ(file.size(), 54 + 11 * row);
        EXPECT_EQ(file[28], 24);
        // Padding is compared with 0 because an import skips it, so the round trip below could not
        // notice stray bytes there.
        for (int r = 0; r < 11; ++r)
            for (size_t k = size_t(w) * 3; k < row; ++k)
                ASSERT_EQ(file[54 + r * row + k], 0) << "padding of row " << r;
        Session back;
        ASSERT_EQ(back.import("out.bmp"), 0u);
        for (int y = 0; y < 11; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(layerPixel(back.layer(), x, y), layerPixel(s.layer(), x, y)) << x << "," << y;
        // An outside reader guards against an export and import that share the same mistake. One
        // corner pixel is enough after the full comparison above, and the step is left out when
        // the tool is missing.
        if (haveTool(kConvert)) {
            const Ppm ref = decodedByImageMagick("out.bmp");
            ASSERT_EQ(ref.w, w);
            EXPECT_EQ(ref.bgr(w - 1, 10), layerPixel(s.layer(), w - 1, 10));
        }
    }
    // A session without a layer has nothing to write, and the export must say so with its own
    // code.
    Session empty;
    EXPECT_EQ(empty.exportTo("none.bmp"), QERR_EXPORT);
}

// The open file belongs to the caller: every entry point leaves it open.
TEST(DibEntryPoints, LeaveTheCallersFileOpen) {
    Bmp b;
    b.palette = bmptest::greyPalette(256);
    b.pixels = Bytes(8, 1);
    writeFile("open.bmp", b.build());
    for (auto entry : {qimImportProc, qimInfoProc, qimExportProc}) {
        Session s;
        s.setPath("open.bmp");
        if (entry == qimExportProc)
            useLayer(s, makeLayer(2, 2, 24, [](int, int, int) { return uint8_t(9); }), 24);
        // Export needs a new file to write to; the other two read the one built above.
        HANDLE f = entry == qimExportProc ? qimFileCreate(winPath("open2.bmp").c_str(), 14)
                                          : qimFileOpen(winPath("open.bmp").c_str(), 5);
        // The session's path has to name the same file as the handle passed to the entry.
        if (entry == qimExportProc)
            s.setPath("open2.bmp");
        EXPECT_EQ(raised([&] { entry(s.view, f); }), 0u);
        // Closing succeeds just while the handle is still open, so a nonzero answer proves that
        // the entry left it alone.
        EXPECT_NE(qimFileClose(f), 0) << "the plug-in closed the caller's file";
    }
    QimPluginInfo info{};
    ASSERT_EQ(qimIOCompProc(&info), &info);
    EXPECT_STREQ(info.extensions, "bmp,dib");
}

// The fuzz target's seed corpus, replayed through the same entry.
TEST(DibFuzzCorpus, EverySeedReplaysCleanly) {
    const std::filesystem::path dir = std::filesystem::path(LH_DIB_FUZZ_CORPUS) / "bmp";
    // Stops here with the path in the message; the directory iterator below would throw on a
    // missing folder.
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        std::ifstream in(entry.path(), std::ios::binary);
        // The extra parentheses keep this from being parsed as a function declaration.
        const Bytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        SCOPED_TRACE(entry.path().filename().string());
        EXPECT_EQ(dib::fuzz::BmpReader(data.data(), data.size()), 0);
        ++files;
    }
    // With an empty folder the loop would check nothing and the test would still pass.
    EXPECT_GT(files, 0);
}
