// The TIFF path: export and import round trips at every depth, files of the
// independent TIFF tools read correctly, our files accepted by them, the
// information read with thumbnails, aborts, and broken files.
#include "Helpers_p.h"
#include "TiffPath.h"
#include "formats_test_util.h"
#include "tiff_builder.h"

#include <cstring>

using namespace fmttest;

namespace {

// Handed to the picture as one raw block of five 32-bit integers, 20 bytes, so the order and size
// of the fields must stay as they are.
struct ExportOptions {
    int32_t format, compression, c, d, e;
};

void setCompression(Session& s, bool lzw) {
    const ExportOptions o{0, lzw ? 1 : 0, 0, 0, 0};
    qimSetPictureProperty(s.picture, QPP_EXPORT, &o, int32_t(sizeof o));
}

// Entries are stored in the order given, so a pixel value n shows the n-th colour of the list,
// counted from 0.
QimPalette* palette(std::initializer_list<RGBQUAD> entries) {
    QimPalette* p = qimexif::hlp::newPalette(int32_t(entries.size()));
    int i = 0;
    for (const RGBQUAD& e : entries)
        p->entries[i++] = e;
    return p;
}

// The property's value is the pointer itself, so the call gets the address of the pointer and the
// size of a pointer, not the palette's bytes.
void setPalette(QimLayer* l, QimPalette* p) { qimSetLayerProperty(l, QLP_PALETTE, &p, int32_t(sizeof p)); }

// The sum wraps at 256. Neighbouring columns differ by 7, rows by 13 and channels by 101, so a
// shifted row or swapped channels change the values: pattern(1, 1, 1) is 7 + 13 + 101 = 121.
uint8_t pattern(int x, int y, int c) { return uint8_t(x * 7 + y * 13 + c * 101); }

// Every pixel of a imported layer compared with what was expected of (x, y).
void expectPixels(QimLayer* l, int w, int h, const std::function<Bytes(int, int)>& expected) {
    // A failed ASSERT leaves just this helper; the calling test goes on with its next statement.
    ASSERT_NE(l, nullptr);
    ASSERT_EQ(layerInt(l, QLP_WIDTH), w);
    ASSERT_EQ(layerInt(l, QLP_HEIGHT), h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (layerPixel(l, x, y) != expected(x, y)) {
                // Stops at the first wrong pixel, so a spoilt picture gives one message and not
                // tens of thousands.
                ADD_FAILURE() << "pixel " << x << "," << y;
                return;
            }
}

// The expected bytes of a 24-bit pixel as they lie in a layer: channel 0 is blue and channel 2 is
// red.
Bytes bgr(int x, int y) { return {pattern(x, y, 0), pattern(x, y, 1), pattern(x, y, 2)}; }

// A uncompressed 24-bit export of 300 x 200 made by the plug-in.
void exportRgb(const std::string& name, int w = 300, int h = 200, bool lzw = false) {
    Session s;
    useLayer(s, makeLayer(w, h, 24, pattern), 24);
    setCompression(s, lzw);
    // A failure is recorded here but does not end the calling test, which then meets an absent or
    // older file of that name.
    ASSERT_EQ(s.exportTo(name), 0u);
}

}  // namespace

TEST(TiffPath, RoundTripsEveryDepthUncompressedAndLzw) {
    // RGBQUAD holds blue, green, red and a spare byte in that order, so red is {0, 0, 255, 0}.
    const RGBQUAD red{0, 0, 255, 0}, green{0, 255, 0, 0}, blue{255, 0, 0, 0}, white{255, 255, 255, 0};
    struct Case {
        const char* what;
        int depth;
        std::function<uint8_t(int, int, int)> pixel;
        // Left empty for the depths that take no palette; the loop below then skips setPalette.
        std::function<QimPalette*()> pal;
        // Can differ from the exported depth: the colour palettes come back expanded to 24 bits
        // and the 1-bit picture as 8-bit grey, while an 8-bit grey ramp stays at 8.
        int importedDepth;
        std::function<Bytes(int, int)> expected;
    } cases[] = {
        {"24-bit", 24, pattern, nullptr, 24, bgr},
        {"48-bit", 48, pattern, nullptr, 48,
         [](int x, int y) {
             // A 48-bit pixel is three 16-bit samples. Each of the six bytes has its own pattern
             // value, so the two bytes of a sample changing places would show.
             Bytes v;
             for (int c = 0; c < 6; ++c)
                 v.push_back(pattern(x, y, c));
             return v;
         }},
        {"8-bit grey", 8, [](int x, int y, int) { return uint8_t(x + y); }, qimexif::hlp::newGreyRamp, 8,
         [](int x, int y) { return Bytes{uint8_t(x + y)}; }},
        {"8-bit palette", 8, [](int x, int y, int) { return uint8_t((x + y) % 4); },
         [&] { return palette({red, green, blue, white}); }, 24,
         [&](int x, int y) {
             // The file's palette is gone after import, so the colour is looked up here: pixel (1,
             // 1) has index 2, blue, and is expected as 255, 0, 0.
             const RGBQUAD e = std::array<RGBQUAD, 4>{red, green, blue, white}[size_t((x + y) % 4)];
             return Bytes{e.rgbBlue, e.rgbGreen, e.rgbRed};
         }},
        {"4-bit palette", 4, [](int x, int, int) { return uint8_t(x % 3); },
         [&] { return palette({red, green, blue}); }, 24,
         [&](int x, int) {
             const RGBQUAD e = std::array<RGBQUAD, 3>{red, green, blue}[size_t(x % 3)];
             return Bytes{e.rgbBlue, e.rgbGreen, e.rgbRed};
         }},
        {"1-bit", 1, [](int x, int y, int) { return uint8_t((x ^ y) & 1); },
         [&] { return palette({RGBQUAD{0, 0, 0, 0}, white}); }, 8,
         [](int x, int y) { return Bytes{uint8_t((x ^ y) & 1 ? 255 : 0)}; }},
    };
    for (const Case& c : cases)
        for (bool lzw : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (lzw ? " LZW" : " uncompressed"));
            // The odd width makes rows end in awkward places: 301 pixels take 903 bytes at 24
            // bits, not a multiple of four, and end inside a byte at 4 bits and at 1 bit.
            const int w = 301, h = 133;
            {
                Session s;
                QimLayer* l = makeLayer(w, h, c.depth, c.pixel);
                if (c.pal)
                    setPalette(l, c.pal());
                useLayer(s, l, c.depth);
                setCompression(s, lzw);
                ASSERT_EQ(s.exportTo("round.tif"), 0u);
            }
            // A fresh session, so what is compared can come from the file alone and not from the
            // layer that was exported.
            Session r;
            ASSERT_EQ(r.import("round.tif"), 0u);
            EXPECT_EQ(layerInt(r.layer(), QLP_DEPTH), c.importedDepth);
            EXPECT_EQ(r.pictureInt(QPP_WIDTH), w);
            expectPixels(r.layer(), w, h, c.expected);
        }
}

TEST(TiffPath, ComposedPictureExportsAt24Bits) {
    Session s;
    QimLayer* bottom = makeLayer(40, 30, 24, pattern);
    useLayer(s, bottom, 8);  // the picture's depth is ignored for several layers
    // The upper layer is 10 x 10 with every byte 9. Below, pixel (5, 5) lies inside it and pixel
    // (20, 20) outside, where the bottom layer must show through.
    QimLayer* top = makeLayer(10, 10, 24, [](int, int, int) { return uint8_t(9); });
    qimInsertLayer(s.picture, top, 1);
    ASSERT_EQ(s.exportTo("composed.tif"), 0u);
    Session r;
    ASSERT_EQ(r.import("composed.tif"), 0u);
    EXPECT_EQ(r.pictureInt(QPP_DEPTH), 24);
    EXPECT_EQ(layerPixel(r.layer(), 5, 5), (Bytes{9, 9, 9}));
    EXPECT_EQ(layerPixel(r.layer(), 20, 20), bgr(20, 20));
}

TEST(TiffPath, IndependentToolsAcceptOurFiles) {
    REQUIRE_TOOL("tiffinfo");
    REQUIRE_TOOL("tiffdump");
    Session s;
    // A row is 600 * 3 = 1800 bytes, so a strip of up to 8192 bytes holds 4 rows, and 50 rows need
    // 13 strips. The Rows/Strip and StripOffsets checks below rest on these numbers; change the
    // size and they change too.
    useLayer(s, makeLayer(600, 50, 24, pattern), 24);
    // The lengths count the closing zero: 5 + 1 for the make and 7 + 1 for the model.
    qimSetPictureProperty(s.picture, 200, "Lumen", 6);
    qimSetPictureProperty(s.picture, 201, "Model X", 8);
    const uint16_t iso = 400;
    qimSetPictureProperty(s.picture, 212, &iso, 2);
    // A rational as numerator and denominator, 28 / 10, which exiv2 prints as F2.8.
    const uint32_t fnumber[2] = {28, 10};
    qimSetPictureProperty(s.picture, 209, fnumber, 8);
    QimBlockInfo* thumb = qimexif::hlp::newThumbnailBlock(16, 12, 24);
    // A thumbnail row is 16 * 3 = 48 bytes, already a multiple of four, so there is no padding and
    // 12 rows fill 576 bytes.
    std::memset(qimBlockPixels(thumb), 0x40, 12 * 48);
    qimSetPictureProperty(s.picture, QPP_THUMB, &thumb, int32_t(sizeof thumb));
    // Both passes export the same session to the same name, so the second also checks that
    // exporting leaves the picture's information and thumbnail usable.
    for (bool lzw : {false, true}) {
        SCOPED_TRACE(lzw ? "LZW" : "uncompressed");
        setCompression(s, lzw);
        ASSERT_EQ(s.exportTo("tools.tif"), 0u);
        std::string out;
        ASSERT_EQ(run("tiffinfo " + hostPath("tools.tif"), &out), 0) << out;
        EXPECT_NE(out.find("Image Width: 600 Image Length: 50"), std::string::npos) << out;
        EXPECT_NE(out.find("Rows/Strip: 4"), std::string::npos) << out;  // 8192 / 1800
        EXPECT_NE(out.find(lzw ? "Compression Scheme: LZW" : "Compression Scheme: None"), std::string::npos) << out;
        EXPECT_NE(out.find("Make: Lumen"), std::string::npos) << out;
        EXPECT_NE(out.find("Image Width: 16 Image Length: 12"), std::string::npos) << "thumbnail directory\n" << out;
        ASSERT_EQ(run("tiffdump " + hostPath("tools.tif"), &out), 0);
        EXPECT_NE(out.find("StripOffsets (273) LONG (4) 13<"), std::string::npos) << out;
        // Tag 34665 points to the Exif directory and must be a single LONG.
        EXPECT_NE(out.find("34665 (0x8769) LONG (4) 1<"), std::string::npos) << out;
        // The other tool decodes our strips and writes them again uncompressed. Importing that
        // copy reveals an error that our writer and reader share and that a plain round trip would
        // hide.
        ASSERT_EQ(run("tiffcp -c none " + hostPath("tools.tif") + " " + hostPath("copy.tif"), &out), 0) << out;
        Session r;
        ASSERT_EQ(r.import("copy.tif"), 0u);
        expectPixels(r.layer(), 600, 50, bgr);
    }
    // The file on disk is now the one from the last pass, the LZW export. This part is an extra
    // and is skipped quietly where the tool is not installed.
    if (haveTool("exiv2")) {
        std::string out;
        run("exiv2 -pt " + hostPath("tools.tif"), &out);
        EXPECT_NE(out.find("Exif.Image.Model"), std::string::npos) << out;
        EXPECT_NE(out.find("Model X"), std::string::npos) << out;
        EXPECT_NE(out.find("Exif.Photo.ISOSpeedRatings"), std::string::npos) << out;
        EXPECT_NE(out.find("F2.8"), std::string::npos) << out;
    }
}

TEST(TiffPath, FilesOfTheTiffToolsReadCorrectly) {
    REQUIRE_TOOL("tiffcp");
    // The options go to tiffcp as they stand: lzw:2 adds horizontal differencing, -B writes
    // big-endian and -r sets the rows per strip. With -r 7 the 45 rows make six full strips and a
    // last one of 3 rows.
    struct Case {
        const char* options;
        int depth;
    } cases[] = {
        {"-c lzw:2", 24}, {"-c lzw -B", 24}, {"-c lzw:2 -B -r 7", 24}, {"-c none -B -r 5", 24},
        {"-c lzw:2", 48}, {"-c lzw:2 -B", 48}, {"-c none -B", 48},    {"-c lzw:2 -r 3", 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.options) + " depth " + std::to_string(c.depth));
        {
            Session s;
            QimLayer* l = makeLayer(77, 45, c.depth, pattern);
            // With a grey ramp an index equals its grey value, so the picture comes back as 8 bits
            // and the pattern can be compared directly.
            if (c.depth == 8)
                setPalette(l, qimexif::hlp::newGreyRamp());
            useLayer(s, l, c.depth);
            ASSERT_EQ(s.exportTo("ours.tif"), 0u);
        }
        std::string out;
        ASSERT_EQ(run(std::string("tiffcp ") + c.options + " " + hostPath("ours.tif") + " " + hostPath("theirs.tif"), &out), 0)
            << out;
        Session r;
        ASSERT_EQ(r.import("theirs.tif"), 0u);
        expectPixels(r.layer(), 77, 45, [&](int x, int y) {
            Bytes v;
            for (int i = 0; i < (c.depth == 8 ? 1 : c.depth / 8); ++i)
                v.push_back(pattern(x, y, i));
            return v;
        });
    }
}

// The images are too small for a tool to be worthwhile, and some kinds are ones our exporter does
// not make in the tests above. Each case is read from II and MM files and must give the same
// pixels.
TEST(TiffPath, HandMadeFilesOfOtherKinds) {
    // 2 x 2 images written strip by strip, in both byte orders.
    struct Case {
        const char* what;
        // Entries added to the common set. The palette case gives just a count of 48; its values
        // are filled in by the loop.
        std::vector<TEntry> extra;
        uint32_t bits, samples, photometric;
        // Rows start on a byte. For 1 bit, 0x40 is the row 0, 1 and 0x80 the row 1, 0, so both
        // tested corners are 0, which is white here. The RICOH strip has 8 bytes for four pixels,
        // where plain RGB would need 12.
        Bytes strip;
        // In the order blue, green, red for colour: full cyan, 255, 0, 0, 0 in the CMYK strip, is
        // expected as 255, 255, 0, and full black as 0, 0, 0.
        Bytes topLeft, bottomRight;  // imported pixels
        int32_t resX;
        // False removes tag 279, so the reader has to do without the strip's stored length and
        // still succeed.
        bool byteCounts = true;
    } cases[] = {
        {"no StripByteCounts", {}, 8, 1, 1, {1, 2, 3, 4}, {1}, {4}, 72, false},
        {"1-bit WhiteIsZero", {}, 1, 1, 0, {0x40, 0x80}, {255}, {255}, 72},
        {"RGB with a fourth sample", {}, 8, 4, 2, {10, 20, 30, 99, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 99}, {30, 20, 10},
         {3, 2, 1}, 72},
        {"CMYK", {}, 8, 4, 5, {255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255}, {255, 255, 0}, {0, 0, 0}, 72},
        {"centimetres", {shortE(296, {3})}, 8, 1, 1, {1, 2, 3, 4}, {1}, {4}, 300},
        {"4-bit palette", {{320, 3, 48, {}, {}}}, 4, 1, 3, {0x10, 0x01}, {0, 0, 255}, {0, 0, 255}, 72},
        {"RICOH two bytes per pixel", {asciiE(271, "RICOH")}, 8, 3, 2, {100, 200, 128, 128, 50, 60, 128, 128},
         {100, 100, 100}, {60, 60, 60}, 72},
    };
    for (const Case& c : cases)
        for (bool le : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (le ? " II" : " MM"));
            TiffBuilder b(le);
            b.ifds.resize(1);
            // BitsPerSample has one number for each sample: four samples of 8 bits give 8, 8, 8,
            // 8.
            std::vector<uint32_t> bits(c.samples, c.bits);
            // The resolution starts as 118 per unit. Taken per centimetre that is 118 * 2.54 =
            // 299.7, which rounds to the 300 expected.
            b.ifds[0].entries = {longE(256, {2}),      longE(257, {2}),         shortE(258, bits),
                                 shortE(259, {1}),     shortE(262, {c.photometric}), blobE(273, 0),
                                 shortE(277, {c.samples}), longE(278, {2}),     longE(279, {uint32_t(c.strip.size())}),
                                 rationalE(282, 118, 1), rationalE(283, 118, 1)};
            for (TEntry e : c.extra) {
                if (e.tag == 320) {
                    // A TIFF colour map lists all reds, then all greens, then all blues, 16 of
                    // each at 4 bits, so index 1 is the red part of entry 1.
                    e.values.assign(48, 0);
                    e.values[1] = 0xFF00;  // entry 1 red
                }
                b.ifds[0].entries.push_back(e);
            }
            if (c.extra.empty() || c.extra[0].tag != 296)  // inch values unless centimetres are asked
                for (auto& e : b.ifds[0].entries)
                    if (e.tag == 282 || e.tag == 283)
                        e.values = {72, 1};
            if (!c.byteCounts)
                std::erase_if(b.ifds[0].entries, [](const TEntry& e) { return e.tag == 279; });
            // TIFF wants directory entries in ascending tag order. The extras were appended at the
            // end, and 271, for one, belongs before 273.
            std::sort(b.ifds[0].entries.begin(), b.ifds[0].entries.end(),
                      [](const TEntry& x, const TEntry& y) { return x.tag < y.tag; });
            b.blobs = {c.strip};
            writeFile("kind.tif", b.Build());
            Session r;
            ASSERT_EQ(r.import("kind.tif"), 0u);
            EXPECT_EQ(layerPixel(r.layer(), 0, 0), c.topLeft);
            EXPECT_EQ(layerPixel(r.layer(), 1, 1), c.bottomRight);
            EXPECT_EQ(r.pictureInt(QPP_RES_X), c.resX);
        }
}

TEST(TiffPath, InfoGivesSizeDepthAndAThumbnail) {
    // With a thumbnail directory: the thumbnail cropped to the image's aspect.
    {
        Session s;
        useLayer(s, makeLayer(300, 100, 24, pattern), 24);
        // A square thumbnail for a 3 : 1 image: cropping keeps the width of 30 and cuts the height
        // to 30 * 100 / 300 = 10.
        QimBlockInfo* thumb = qimexif::hlp::newThumbnailBlock(30, 30, 24);
        qimSetPictureProperty(s.picture, QPP_THUMB, &thumb, int32_t(sizeof thumb));
        ASSERT_EQ(s.exportTo("with-thumb.tif"), 0u);
    }
    Session a;
    ASSERT_EQ(a.info("with-thumb.tif"), 0u);
    EXPECT_EQ(a.pictureInt(QPP_WIDTH), 300);
    EXPECT_EQ(a.pictureInt(QPP_DEPTH), 24);
    ASSERT_NE(a.thumbnail(), nullptr);
    EXPECT_EQ(a.thumbnail()->rect.right, 30);
    EXPECT_EQ(a.thumbnail()->rect.bottom, 10);
    // Reading the information fills in properties and the thumbnail but makes no layer.
    EXPECT_EQ(a.layer(), nullptr);

    // Without one: the image sampled into 160 x 120.
    exportRgb("no-thumb.tif", 400, 100, true);
    Session b;
    ASSERT_EQ(b.info("no-thumb.tif"), 0u);
    QimBlockInfo* t = b.thumbnail();
    ASSERT_NE(t, nullptr);
    // 400 x 100 fits into 160 x 120 by its width: the scale is 0.4, so the height is 40.
    EXPECT_EQ(t->rect.right, 160);
    EXPECT_EQ(t->rect.bottom, 40);
    EXPECT_EQ(t->depth, 24u);
    // Sampling takes one source pixel, with the position rounded down: (3, 7) comes from (7.5,
    // 17.5), that is (7, 17). Averaging or rounding up would fail here.
    EXPECT_EQ(thumbPixel(t, 3, 7), bgr(3 * 400 / 160, 7 * 100 / 40));
}

TEST(TiffPath, AbortsAndMissingLayers) {
    exportRgb("big.tif", 300, 300);  // 9 rows per strip, 34 strips
    Session between;
    between.abortAfter = 4;  // two strips read (strip poll, chunk poll, ...)
    ASSERT_EQ(between.import("big.tif"), 0u) << "an abort between strips keeps the rows read";
    ASSERT_NE(between.layer(), nullptr);
    EXPECT_EQ(layerPixel(between.layer(), 0, 0), bgr(0, 0));

    // Aborted at the first poll. Unlike an import, the information read keeps no partial result
    // and reports an error.
    Session info;
    info.abortAfter = 0;
    EXPECT_EQ(info.info("big.tif"), QERR_FORMAT) << "an aborted thumbnail";
    EXPECT_EQ(info.thumbnail(), nullptr);

    Session exporting;
    useLayer(exporting, makeLayer(300, 300, 24, pattern), 24);
    // A partly written file is of no use, so an aborted export raises a code where an aborted
    // import does not.
    exporting.abortAfter = 3;
    EXPECT_EQ(exporting.exportTo("aborted.tif"), QERR_EXPORT);

    Session empty;
    EXPECT_EQ(empty.exportTo("empty.tif"), QERR_NOOBJECT);

    // With a single layer the picture's depth does count: 32 is refused although the layer itself
    // has 24 bits.
    Session deep;
    useLayer(deep, makeLayer(4, 4, 24, pattern), 32);
    EXPECT_EQ(deep.exportTo("deep.tif"), QERR_DEPTH);
}

TEST(TiffPath, BrokenFilesGiveTheirCodes) {
    // A valid LZW file of our own, from which the truncated cases are cut.
    const Bytes good = [] {
        exportRgb("good.tif", 20, 20, true);
        return readFile("good.tif");
    }();
    // Starts from a valid 4 x 4 RGB file with one strip of 4 * 4 * 3 = 48 bytes and lets change
    // spoil it, so a case differs from a readable file just in what it names.
    auto build = [](std::function<void(TiffBuilder&)> change) {
        TiffBuilder b(true);
        b.ifds.resize(1);
        b.ifds[0].entries = {longE(256, {4}),   longE(257, {4}),   shortE(258, {8, 8, 8}), shortE(259, {1}),
                             shortE(262, {2}),  blobE(273, 0),     shortE(277, {3}),       longE(278, {4}),
                             longE(279, {48})};
        b.blobs = {Bytes(48, 7)};
        change(b);
        return b.Build();
    };
    auto set = [](uint16_t tag, TEntry e) {
        // Copies tag and entry into the returned function, because both parameters are gone when
        // it runs. It replaces entries already present, keeping their place in tag order, and does
        // nothing for a tag that is not there.
        return [=](TiffBuilder& b) {
            for (auto& x : b.ifds[0].entries)
                if (x.tag == tag)
                    x = e;
        };
    };
    struct Case {
        const char* what;
        Bytes file;
        // The codes tell the kinds apart: QERR_FORMAT for damaged structure, QERR_LAYOUT for a
        // sound file of an unsupported kind, QERR_NOMEMORY for a size too large to hold. The wide
        // row is 21846 * 3 = 65538 bytes, which would be 2 in 16 bits.
        uint32_t code;
    } cases[] = {
        {"empty file", {}, QERR_FORMAT},
        {"a JPEG", {0xFF, 0xD8, 0xFF, 0xE0, 0, 16}, QERR_FORMAT},
        {"truncated in the header", Bytes(good.begin(), good.begin() + 5), QERR_FORMAT},
        {"truncated in IFD0", Bytes(good.begin(), good.begin() + 40), QERR_FORMAT},
        {"truncated in the strips", Bytes(good.begin(), good.end() - 30), QERR_FORMAT},
        {"strip offset past the end", build(set(273, longE(273, {0x7FFFFF00}))), QERR_FORMAT},
        {"strip byte count past the end", build(set(279, longE(279, {0xFFFFFFF0}))), QERR_FORMAT},
        {"strip table past the end", build(set(273, {273, 4, 0x20000000, {}, {}})), QERR_FORMAT},
        {"zero width", build(set(256, longE(256, {0}))), QERR_FORMAT},
        {"huge size", build([&](TiffBuilder& b) {
             set(256, longE(256, {0xFFFFFFF0}))(b);
             set(257, longE(257, {0xFFFFFFF0}))(b);
         }),
         QERR_NOMEMORY},
        {"wide rows whose size wraps 16 bits", build([&](TiffBuilder& b) {
             set(256, longE(256, {21846}))(b);
             set(279, longE(279, {21846 * 3 * 4}))(b);
         }),
         QERR_FORMAT},
        {"compression 7", build(set(259, shortE(259, {7}))), QERR_LAYOUT},
        {"16-bit grey", build([&](TiffBuilder& b) {
             set(258, shortE(258, {16}))(b);
             set(277, shortE(277, {1}))(b);
         }),
         QERR_LAYOUT},
        {"compression of type LONG", build(set(259, longE(259, {1}))), QERR_FORMAT},
        {"garbage LZW", build([&](TiffBuilder& b) {
             set(259, shortE(259, {5}))(b);
             // Read as 9-bit codes this is 256, 0, 7, 511. By then 258 is in the table and 259 is
             // the next free code, so 511 cannot be valid.
             b.blobs[0] = Bytes{0x80, 0x00, 0x00, 0xFF, 0xFF, 0xFF};  // Clear, then codes beyond the table
         }),
         QERR_FORMAT},
        {"palette without a colour map", build([&](TiffBuilder& b) {
             set(258, shortE(258, {8}))(b);
             set(277, shortE(277, {1}))(b);
             set(262, shortE(262, {3}))(b);
         }),
         QERR_FORMAT},
        {"colour map of the wrong count", build([&](TiffBuilder& b) {
             set(258, shortE(258, {8}))(b);
             set(277, shortE(277, {1}))(b);
             set(262, shortE(262, {3}))(b);
             // An 8-bit palette needs 3 * 256 = 768 values and gets 6. Tag 320 is above the
             // others, so appending it keeps the order.
             b.ifds[0].entries.push_back({320, 3, 6, {0, 0, 0, 0, 0, 0}, {}});
         }),
         QERR_FORMAT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile("broken.tif", c.file);
        Session r;
        EXPECT_EQ(r.import("broken.tif"), c.code);
        // An import that raises a code must leave no layer behind, not even a partly filled one.
        EXPECT_EQ(r.layer(), nullptr);
        Session i;
        i.info("broken.tif");  // any result, but no crash or hang
    }
}

TEST(TiffPath, LzwStripsWithClearCodesReadByTheTiffTools) {
    REQUIRE_TOOL("tiffcp");
    // Noise does not compress: every 8 KB strip needs more than 4094 codes.
    uint32_t seed = 12345;
    std::vector<uint8_t> noise(size_t(600) * 40 * 3);
    // A simple generator with a fixed seed, so every run has the same noise. The byte is taken
    // from bits 16 to 23 because the lowest bits of such a generator repeat after a few steps.
    for (auto& b : noise)
        b = uint8_t((seed = seed * 1103515245 + 12345) >> 16);
    auto pixel = [&](int x, int y, int c) { return noise[size_t((y * 600 + x) * 3 + c)]; };
    {
        Session s;
        useLayer(s, makeLayer(600, 40, 24, pixel), 24);
        setCompression(s, true);
        ASSERT_EQ(s.exportTo("noise.tif"), 0u);
    }
    std::string out;
    ASSERT_EQ(run("tiffcp -c none " + hostPath("noise.tif") + " " + hostPath("noise-plain.tif"), &out), 0) << out;
    // The tool's output is searched as well as its exit code, so that a complaint from its LZW
    // decoder fails the test even when the copy was made.
    EXPECT_EQ(out.find("LZWDecode"), std::string::npos) << out;
    Session r;
    ASSERT_EQ(r.import("noise-plain.tif"), 0u);
    expectPixels(r.layer(), 600, 40, [&](int x, int y) { return Bytes{pixel(x, y, 0), pixel(x, y, 1), pixel(x, y, 2)}; });
}

// Files of other tools that once came back wrong, and what our files must say for them.
TEST(TiffPath, SeparatePlanesAreNeverAWrongPictureReportedAsRead) {
    REQUIRE_TOOL("tiffcp");
    exportRgb("contig.tif", 40, 30);
    std::string out;
    ASSERT_EQ(run("tiffcp -p separate " + hostPath("contig.tif") + " " + hostPath("planes.tif"), &out), 0) << out;
    Session r;
    // Two outcomes pass: the right picture, or a refusal with QERR_FORMAT. Code 0 with wrong
    // pixels does not.
    const uint32_t code = r.import("planes.tif");
    if (code == 0)
        expectPixels(r.layer(), 40, 30, bgr);
    else
        EXPECT_EQ(code, uint32_t(QERR_FORMAT));
}

TEST(TiffPath, PaletteFileImportedAndExportedKeepsItsColours) {
    REQUIRE_TOOL("/usr/bin/convert");
    // Bits 0 to 2 of x / 3 + y switch red, green and blue between 30 and 220, which makes eight
    // colours. At (3, 0) the sum is 1, so just red is high and the layer holds 30, 30, 220.
    writeFile("eight.ppm", netpbm(12, 8, 3, [](int x, int y, int c) { return uint8_t(((x / 3 + y) >> c) & 1 ? 220 : 30); }));
    ASSERT_EQ(run("/usr/bin/convert " + hostPath("eight.ppm") + " -type Palette " + hostPath("palette.tif")), 0);
    Session first;
    ASSERT_EQ(first.import("palette.tif"), 0u);
    ASSERT_EQ(first.exportTo("again.tif"), 0u);
    Session second;
    ASSERT_EQ(second.import("again.tif"), 0u);
    expectPixels(second.layer(), 12, 8, [&](int x, int y) { return layerPixel(first.layer(), x, y); });
    // Fixed colours as well, since the comparison above would pass if both imports were wrong in
    // the same way.
    EXPECT_EQ(layerPixel(second.layer(), 0, 0), (Bytes{30, 30, 30}));
    EXPECT_EQ(layerPixel(second.layer(), 3, 0), (Bytes{30, 30, 220}));
}

TEST(TiffPath, PictureWithoutAResolutionIsWrittenAt72Dpi) {
    REQUIRE_TOOL("tiffinfo");
    Session s;
    QimLayer* l = makeLayer(9, 5, 24, pattern);
    // Zero stands for no resolution in the layer; written as it is, it would give readers no
    // usable scale.
    const int32_t none = 0;
    qimSetLayerProperty(l, QLP_RES_X, &none, 4);
    qimSetLayerProperty(l, QLP_RES_Y, &none, 4);
    useLayer(s, l, 24);
    ASSERT_EQ(s.exportTo("nores.tif"), 0u);
    std::string out;
    ASSERT_EQ(run("tiffinfo " + hostPath("nores.tif"), &out), 0) << out;
    EXPECT_NE(out.find("Resolution: 72, 72 pixels/inch"), std::string::npos) << out;
}
