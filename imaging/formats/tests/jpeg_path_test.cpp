// The JPEG path and the entry points: files of the independent JPEG and Exif
// tools read correctly, our JPEGs decode with them, thumbnails, resolution,
// the start-of-image search, aborts and broken files.
#include "JpegPath.h"
#include "formats_test_util.h"
#include "tiff_builder.h"

#include <cstring>

extern "C" {
#include <jpeglib.h>
}

using namespace fmttest;

namespace {

// Largest difference per channel accepted after JPEG coding of the smooth
// test pattern (quality 70 to 75, chroma subsampled).
constexpr int kJpegTolerance = 16;

// A cjpeg-made JPEG of the gradient pattern; answers false when cjpeg fails.
bool makeJpeg(const std::string& name, int w, int h, const std::string& options = "", int channels = 3) {
    // This formula has to stay the same as expectedChannel, which the decoded pixels are compared
    // with. Here c counts red, green, blue, the order of a PPM.
    writeFile(name + ".pnm", netpbm(w, h, channels, [&](int x, int y, int c) {
                  return uint8_t((x * 200 / w) + (y * 50 / h) + c * 2);
              }));
    return run("cjpeg " + options + " -outfile " + hostPath(name) + " " + hostPath(name + ".pnm")) == 0;
}

// The largest value is 199 + 49 + 4 = 252, so the pattern never wraps at 255 and has no sharp
// edges that coding would smear.
uint8_t expectedChannel(int w, int h, int x, int y, int c) { return uint8_t((x * 200 / w) + (y * 50 / h) + c * 2); }

// Samples every third pixel in both directions and stops at the first one out of tolerance, so a
// wrong image gives one message and not thousands. A grey layer is compared by its index bytes,
// which works because its palette maps an index to the same brightness.
void expectNear(QimLayer* l, int w, int h, int channels) {
    for (int y = 0; y < h; y += 3)
        for (int x = 0; x < w; x += 3) {
            const Bytes p = layerPixel(l, x, y);
            for (int c = 0; c < channels; ++c) {
                // Tiles hold blue, green, red.
                const int want = expectedChannel(w, h, x, y, channels == 3 ? 2 - c : 0);
                if (std::abs(int(p[size_t(c)]) - want) > kJpegTolerance) {
                    ADD_FAILURE() << "pixel " << x << "," << y << " channel " << c << ": " << int(p[size_t(c)])
                                  << " vs " << want;
                    return;
                }
            }
        }
}

// Looks at raw byte pairs and does not step by segment lengths, so a pair inside a segment's
// payload would match too. Coded scan data cannot give a false hit, since JPEG puts a zero after
// each 0xFF there. Writing the bound as i + 1 keeps an empty file from wrapping below zero.
size_t findMarker(const Bytes& f, uint8_t marker) {
    for (size_t i = 0; i + 1 < f.size(); ++i)
        if (f[i] == 0xFF && f[i + 1] == marker)
            return i;
    return std::string::npos;
}

}  // namespace

TEST(QimExifEntry, PluginInformationAndPathKinds) {
    EXPECT_EQ(qimIOCompProc(nullptr), nullptr);
    QimPluginInfo info{0, nullptr};
    EXPECT_EQ(qimIOCompProc(&info), &info);
    EXPECT_EQ(info.version, 1);
    EXPECT_STREQ(info.extensions, "jpeg jpg");

    // The text after the last dot must match as a whole, in either case: "x.jpg.tif" counts as
    // tif, "jpeg2000" is no match, and "jpg" without a dot has no extension.
    struct Case {
        const char* path;
        bool jpeg;
    } cases[] = {
        {"Z:\\a\\b.jpg", true},   {"Z:\\a\\b.JPG", true},      {"Z:\\a\\b.Jpeg", true}, {"Z:\\a\\b.jpe", false},
        {"Z:\\a\\b.jp", false},   {"Z:\\a\\b.tif", false},     {"Z:\\a\\noext", false}, {"Z:\\a\\b.jpeg2000", false},
        {"jpg", false},           {"x.jpg.tif", false},        {"", false},
    };
    for (const Case& c : cases) {
        Session s;
        qimSetPictureProperty(s.picture, QPP_PATH, c.path, int32_t(std::strlen(c.path) + 1));
        EXPECT_EQ(qimexif::PathIsJpeg(s.picture), c.jpeg) << c.path;
    }
    EXPECT_EQ(raised([] { qimImportProc(nullptr, nullptr); }), QERR_NOOBJECT);
    // A view without a picture must raise the same code as no view at all. Session cannot be used
    // here, because it always attaches a picture.
    QimView* bare = qimCreateView(nullptr, nullptr);
    EXPECT_EQ(raised([&] { qimInfoProc(bare, nullptr); }), QERR_NOOBJECT);
    qimDestroyView(bare);
}

TEST(JpegPath, FilesOfTheJpegToolsRead) {
    REQUIRE_TOOL("cjpeg");
    struct Case {
        const char* what;
        const char* options;
        int channels;
    } cases[] = {
        {"baseline", "-quality 90", 3},
        {"progressive", "-progressive", 3},
        {"grey", "-grayscale", 1},
        {"optimised with restarts", "-optimize -restart 1", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Neither side is a multiple of 8, so the right and bottom edges end in partly used coding
        // blocks.
        const int w = 203, h = 141;
        ASSERT_TRUE(makeJpeg("tool.jpg", w, h, c.options));
        Session s;
        ASSERT_EQ(s.import("tool.jpg"), 0u);
        EXPECT_TRUE(s.prepared);
        EXPECT_EQ(s.pictureInt(QPP_WIDTH), w);
        EXPECT_EQ(s.pictureInt(QPP_HEIGHT), h);
        EXPECT_EQ(s.pictureInt(QPP_DEPTH), c.channels == 1 ? 8 : 24);
        // The tool states no density unit by default, so the fallback of 72 is expected, as in the
        // unit 0 case of the density test.
        EXPECT_EQ(s.pictureInt(QPP_RES_X), 72);
        QimLayer* l = s.layer();
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(layerInt(l, QLP_OPACITY), 255);
        // One entry is enough to tell a grey ramp from an empty palette: index 200 must show
        // brightness 200.
        if (c.channels == 1) {
            ASSERT_NE(l->palette, nullptr);
            EXPECT_EQ(l->palette->count, 256);
            EXPECT_EQ(l->palette->entries[200].rgbGreen, 200);
        }
        expectNear(l, w, h, c.channels);
        ASSERT_FALSE(s.percents.empty());
        EXPECT_EQ(s.percents.back(), 100);
        ASSERT_FALSE(s.rows.empty());
        EXPECT_EQ(s.rows.back().right, w);
    }
}

TEST(JpegPath, ResolutionFromTheJfifDensity) {
    REQUIRE_TOOL("cjpeg");
    ASSERT_TRUE(makeJpeg("dens.jpg", 16, 16));
    const Bytes base = readFile("dens.jpg");
    // The fixed offsets patched below hold only if the JFIF segment comes first: 2 bytes of start
    // marker, 2 of segment marker and 2 of length put the name at 6, and the unit follows at 13
    // after the name's zero and a two-byte version.
    ASSERT_EQ(std::memcmp(base.data() + 6, "JFIF", 4), 0);
    // Resolutions are in dots per metre, with the fraction dropped: 300 per inch / 0.0254 gives
    // 11811, 96 gives 3779 from 3779.5, and 118 per centimetre gives 11800. Unit 0 means a mere
    // aspect ratio and yields 72. A zero density falls back to 72 for its own axis only.
    struct Case {
        uint8_t unit;
        uint16_t x, y;
        int32_t resX, resY;
    } cases[] = {{1, 300, 300, 11811, 11811}, {2, 118, 118, 11800, 11800}, {0, 1, 1, 72, 72}, {1, 0, 96, 72, 3779}};
    for (const Case& c : cases) {
        Bytes f = base;
        f[13] = c.unit;
        f[14] = uint8_t(c.x >> 8), f[15] = uint8_t(c.x);
        f[16] = uint8_t(c.y >> 8), f[17] = uint8_t(c.y);
        writeFile("dens2.jpg", f);
        Session s;
        ASSERT_EQ(s.import("dens2.jpg"), 0u);
        EXPECT_EQ(s.pictureInt(QPP_RES_X), c.resX) << int(c.unit) << " " << c.x;
        EXPECT_EQ(s.pictureInt(QPP_RES_Y), c.resY);
        EXPECT_EQ(layerInt(s.layer(), QLP_RES_X), c.resX);
    }
}

TEST(JpegPath, ExportsDecodeWithTheJpegTools) {
    REQUIRE_TOOL("djpeg");
    // The last case asks for progressive at quality 5 under a format number that is not accepted,
    // and still expects the baseline marker 0xC0: the other options are then ignored as well. 0xC2
    // is the progressive frame marker.
    struct Case {
        const char* what;
        bool options;
        int32_t format, quality, progressive;
        uint8_t frameMarker;
    } cases[] = {
        {"no options: quality 70, baseline", false, 0, 0, 0, 0xC0},
        {"progressive", true, 0, 90, 1, 0xC2},
        {"format 4", true, 4, 50, 0, 0xC0},
        {"other format: defaults", true, 9, 5, 1, 0xC0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int w = 70, h = 45;
        Session s;
        // Layer channels run blue, green, red, while the pattern counts from red, hence 2 - ch.
        useLayer(s, makeLayer(w, h, 24, [&](int x, int y, int ch) { return expectedChannel(w, h, x, y, 2 - ch); }), 24);
        if (c.options) {
            // Five 32-bit values make the 20 bytes passed as the size; format, quality and
            // progressive come first, in that order.
            const int32_t o[5] = {c.format, c.quality, c.progressive, 0, 0};
            qimSetPictureProperty(s.picture, QPP_EXPORT, o, 20);
        }
        ASSERT_EQ(s.exportTo("out.jpg"), 0u);
        const Bytes f = readFile("out.jpg");
        ASSERT_GT(f.size(), 20u);
        EXPECT_EQ(std::memcmp(f.data() + 6, "JFIF", 4), 0);
        EXPECT_EQ(f[13], 1);  // dots per inch
        EXPECT_EQ(f[14] << 8 | f[15], 200);
        EXPECT_EQ(findMarker(f, 0xE1), std::string::npos) << "no Exif block";
        EXPECT_NE(findMarker(f, c.frameMarker), std::string::npos);
        std::string out;
        EXPECT_EQ(run("djpeg -outfile " + hostPath("out.ppm") + " " + hostPath("out.jpg"), &out), 0) << out;
        Session r;
        ASSERT_EQ(r.import("out.jpg"), 0u);
        // The 200 dots per inch in the header come back as 200 / 0.0254 = 7874 dots per metre.
        EXPECT_EQ(r.pictureInt(QPP_RES_X), 7874);
        // The case with quality 5 is left out of the pixel comparison, as its stated quality lies
        // below 50.
        if (c.quality >= 50 || !c.options)
            expectNear(r.layer(), w, h, 3);
    }
}

TEST(JpegPath, ExifTaggedFilesInBothByteOrders) {
    REQUIRE_TOOL("cjpeg");
    REQUIRE_TOOL("exiv2");
    ASSERT_TRUE(makeJpeg("exif.jpg", 120, 60));
    // The name matters: exiv2 -it takes the thumbnail for exif.jpg from a file with the same stem
    // and "-thumb" added.
    ASSERT_TRUE(makeJpeg("exif-thumb.jpg", 40, 40));
    const Bytes plain = readFile("exif.jpg");
    for (bool le : {true, false}) {
        SCOPED_TRACE(le ? "II" : "MM");
        // A minimal Exif block in the wanted byte order; exiv2 keeps it.
        TiffBuilder b(le);
        b.ifds.resize(1);
        b.ifds[0].entries = {asciiE(0x010F, "Seed")};
        // Each round starts from the untouched bytes in plain, so tags and thumbnail of the first
        // byte order do not reach the second.
        writeFile("exif.jpg", insertAfterSoi(plain, app1Segment(b.Build())));
        std::string out;
        ASSERT_EQ(run("exiv2 -M'set Exif.Image.Make Lumen' -M'set Exif.Image.Orientation 3' "
                      "-M'set Exif.Photo.ISOSpeedRatings 320' -M'set Exif.Photo.ExposureTime 1/125' " +
                          hostPath("exif.jpg"),
                      &out),
                  0)
            << out;
        ASSERT_EQ(run("exiv2 -it " + hostPath("exif.jpg"), &out), 0) << out;
        const Bytes tagged = readFile("exif.jpg");
        const size_t app1 = findMarker(tagged, 0xE1);
        ASSERT_NE(app1, std::string::npos);
        // Marker, length and the six-byte Exif signature take 2 + 2 + 6 = 10 bytes, so this is the
        // first letter of the byte order mark. It confirms that exiv2 kept the order of the seed
        // block.
        ASSERT_EQ(tagged[app1 + 10], le ? 'I' : 'M');

        Session s;
        ASSERT_EQ(s.import("exif.jpg"), 0u);
        EXPECT_EQ(s.pictureText(200), "Lumen");
        uint16_t v = 0;
        qimGetPictureProperty(s.picture, 203, &v, 2);
        EXPECT_EQ(v, 3);
        qimGetPictureProperty(s.picture, 212, &v, 2);
        EXPECT_EQ(v, 320);
        uint32_t r[2] = {};
        EXPECT_EQ(qimGetPictureProperty(s.picture, 208, r, 8), 8);
        // Cross-multiplied, so an unreduced form such as 8/1000 would pass as well as 1/125.
        EXPECT_EQ(r[0] * 125, r[1]);
        ASSERT_NE(s.thumbnail(), nullptr) << "the Exif thumbnail, uncropped";
        EXPECT_EQ(s.thumbnail()->rect.right, 40);
        EXPECT_EQ(s.thumbnail()->rect.bottom, 40);

        Session i;
        ASSERT_EQ(i.info("exif.jpg"), 0u);
        EXPECT_EQ(i.pictureInt(QPP_WIDTH), 120);
        EXPECT_EQ(i.pictureText(200), "Lumen");
        ASSERT_NE(i.thumbnail(), nullptr);
        EXPECT_EQ(i.thumbnail()->rect.right, 40);
        // The image is 120 by 60 but the stored thumbnail is square; information keeps the 40
        // columns and cuts the rows to 40 / 2 = 20. Import, checked above, leaves the thumbnail at
        // 40 by 40.
        EXPECT_EQ(i.thumbnail()->rect.bottom, 20) << "cropped to 2 : 1";
        EXPECT_EQ(i.layer(), nullptr);
    }
}

TEST(JpegPath, InfoThumbnailsAreFittedFromTheImage) {
    REQUIRE_TOOL("cjpeg");
    // Images are shrunk to fit 160 by 120 and not enlarged. 3000 by 1000 is bound by its width:
    // 1000 * 160 / 3000 gives 53. 90 by 700 is bound by its height: 90 * 120 / 700 gives 15.
    // Fractions are dropped.
    struct Case {
        int w, h, tw, th;
    } cases[] = {{100, 80, 100, 80}, {1600, 1200, 160, 120}, {3000, 1000, 160, 53}, {90, 700, 15, 120}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        ASSERT_TRUE(makeJpeg("fit.jpg", c.w, c.h));
        Session s;
        ASSERT_EQ(s.info("fit.jpg"), 0u);
        QimBlockInfo* t = s.thumbnail();
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->depth, 24u);
        EXPECT_EQ(t->rect.right, c.tw);
        EXPECT_EQ(t->rect.bottom, c.th);
        const Bytes p = thumbPixel(t, c.tw / 2, c.th / 2);
        // Byte 2 of a thumbnail pixel is red, which is channel 0 of the pattern. The extra 8
        // leaves room for the averaging and position shift of the reduction.
        EXPECT_NEAR(p[2], expectedChannel(c.w, c.h, c.w / 2, c.h / 2, 0), kJpegTolerance + 8);
    }
}

TEST(JpegPath, StartOfImageSearchAndEmptyFiles) {
    REQUIRE_TOOL("cjpeg");
    ASSERT_TRUE(makeJpeg("soi.jpg", 32, 32));
    const Bytes jpeg = readFile("soi.jpg");
    // With 1021 bytes of junk, the start marker and the byte after it fill offsets 1021 to 1023,
    // the end of the first 1024 bytes. One more junk byte pushes them past that point, and the
    // file is refused.
    for (size_t junk : {size_t(1), size_t(1021), size_t(1022), size_t(4000)}) {
        // The filler contains no 0xFF, so it cannot look like a marker itself.
        Bytes f(junk, 0x20);
        f.insert(f.end(), jpeg.begin(), jpeg.end());
        writeFile("junk.jpg", f);
        Session s;
        EXPECT_EQ(s.import("junk.jpg"), junk <= 1021 ? 0u : QERR_FORMAT) << junk;
    }
    writeFile("empty.jpg", {});
    Session e;
    EXPECT_EQ(e.import("empty.jpg"), QERR_DECODE);
    EXPECT_EQ(e.layer(), nullptr);
    Session ei;
    EXPECT_EQ(ei.info("empty.jpg"), QERR_DECODE);
    // A JPEG named .jpe goes to the TIFF path.
    writeFile("photo.jpe", jpeg);
    Session t;
    EXPECT_EQ(t.import("photo.jpe"), QERR_FORMAT);
}

TEST(JpegPath, AbortOnTheFirstPollLeavesNoLayer) {
    REQUIRE_TOOL("cjpeg");
    ASSERT_TRUE(makeJpeg("abort.jpg", 64, 64));
    Session s;
    // With 0, the very first poll is answered with 1, since the count of earlier polls is already
    // 0.
    s.abortAfter = 0;
    EXPECT_EQ(s.import("abort.jpg"), QERR_DECODE);
    EXPECT_EQ(s.layer(), nullptr);
    Session x;
    useLayer(x, makeLayer(64, 64, 24, gradient), 24);
    x.abortAfter = 0;
    EXPECT_EQ(x.exportTo("aborted.jpg"), QERR_EXPORT);
    // Larger than the 160 by 120 limit, so the thumbnail has to be made by reducing the image.
    ASSERT_TRUE(makeJpeg("abort-big.jpg", 640, 480));
    Session i;
    i.abortAfter = 0;
    EXPECT_EQ(i.info("abort-big.jpg"), QERR_DECODE) << "an aborted thumbnail";
    EXPECT_EQ(i.thumbnail(), nullptr);
}

TEST(JpegPath, BrokenFilesGiveTheirCodes) {
    REQUIRE_TOOL("cjpeg");
    ASSERT_TRUE(makeJpeg("good.jpg", 40, 30));
    const Bytes good = readFile("good.jpg");
    const size_t sos = findMarker(good, 0xDA);
    ASSERT_NE(sos, std::string::npos);
    // Truncated at every marker before the scan: no image, QERR_DECODE.
    for (size_t i = 3; i < sos; ++i) {
        if (good[i] != 0xFF)
            continue;
        writeFile("cut.jpg", Bytes(good.begin(), good.begin() + long(i)));
        Session s;
        EXPECT_EQ(s.import("cut.jpg"), QERR_DECODE) << "cut at " << i;
        EXPECT_EQ(s.layer(), nullptr);
    }
    // Truncated inside the scan: the library completes the image.
    writeFile("cut.jpg", Bytes(good.begin(), good.begin() + long(sos + 30)));
    // Of the 30 bytes kept from the scan marker on, 14 are the scan header of a three-component
    // image, which leaves 16 bytes of coded data.
    Session half;
    EXPECT_EQ(half.import("cut.jpg"), 0u);

    // From the marker on, the length is at 2, the height at 5, the width at 7 and the component
    // count at 9. A length of 5 is below the 8 bytes of fixed fields, and five components need 8 +
    // 15 = 23 where three have 17. The huge size is 32752 both ways, over 3 GB at 3 bytes per
    // pixel.
    const size_t sof = findMarker(good, 0xC0);
    ASSERT_NE(sof, std::string::npos);
    // There is no bounds check here, so callers must pass positions inside the file.
    auto patched = [&](size_t at, std::initializer_list<uint8_t> bytes) {
        Bytes f = good;
        size_t i = at;
        for (uint8_t v : bytes)
            f[i++] = v;
        return f;
    };
    TiffBuilder loop(true);
    loop.ifds.resize(1);
    loop.ifds[0].entries = {asciiE(0x010F, "Loop"), {0x0110, 2, 0x7FFFFFFF, {}, {}}};
    // The directory names itself as its successor, and its second entry claims 0x7FFFFFFF
    // characters. Import must still succeed, because damaged Exif data does not make the image
    // unreadable.
    loop.ifds[0].next = 0;
    struct Case {
        const char* what;
        Bytes file;
        uint32_t code;
    } cases[] = {
        {"zero width", patched(sof + 7, {0, 0}), QERR_DECODE},
        {"huge size", patched(sof + 5, {0x7F, 0xF0, 0x7F, 0xF0}), QERR_NOMEMORY},
        {"component count past the frame's length", patched(sof + 9, {5}), QERR_DECODE},
        {"bad frame length", patched(sof + 2, {0x00, 0x05}), QERR_DECODE},
        {"damaged Exif block", insertAfterSoi(good, app1Segment(loop.Build())), 0},
        {"Exif block longer than the file", insertAfterSoi(good, Bytes{0xFF, 0xE1, 0xFF, 0xFF, 'E', 'x', 'i', 'f', 0, 0, 'I', 'I'}),
         QERR_DECODE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile("bad.jpg", c.file);
        Session s;
        EXPECT_EQ(s.import("bad.jpg"), c.code);
        // A layer is present exactly when import succeeded, so a failure part way leaves nothing
        // behind in the picture.
        EXPECT_EQ(s.layer() != nullptr, c.code == 0);
        Session i;
        // The code is not compared; information on the same damaged file only has to return.
        i.info("bad.jpg");
    }
}

TEST(JpegPath, FourComponentImagesBecome24Bits) {
    // A CMYK JPEG written through libjpeg itself: every pixel C = 255, M = 0,
    // Y = 128, K = 255, values as stored by the usual inverted convention.
    const int w = 24, h = 16;
    {
        FILE* out = std::fopen(hostPath("cmyk.jpg").c_str(), "wb");
        ASSERT_NE(out, nullptr);
        jpeg_compress_struct c;
        jpeg_error_mgr err;
        c.err = jpeg_std_error(&err);
        jpeg_create_compress(&c);
        jpeg_stdio_dest(&c, out);
        c.image_width = w;
        c.image_height = h;
        c.input_components = 4;
        c.in_color_space = JCS_CMYK;
        // The defaults depend on in_color_space, so that field and the component count must be set
        // before this call.
        jpeg_set_defaults(&c);
        jpeg_set_quality(&c, 95, TRUE);
        jpeg_start_compress(&c, TRUE);
        std::vector<JSAMPLE> row(size_t(w) * 4);
        for (int x = 0; x < w; ++x) {
            row[size_t(4 * x)] = 255;
            row[size_t(4 * x + 1)] = 0;
            row[size_t(4 * x + 2)] = 128;
            // In the inverted convention 255 means no ink, so K = 255 adds no black and the other
            // three values pass to red, green and blue unchanged.
            row[size_t(4 * x + 3)] = 255;
        }
        for (int y = 0; y < h; ++y) {
            JSAMPROW r = row.data();
            jpeg_write_scanlines(&c, &r, 1);
        }
        // Finishing writes out what the encoder still buffers, so it has to come before the
        // encoder is destroyed and the file closed.
        jpeg_finish_compress(&c);
        jpeg_destroy_compress(&c);
        std::fclose(out);
    }
    Session s;
    ASSERT_EQ(s.import("cmyk.jpg"), 0u);
    EXPECT_EQ(s.pictureInt(QPP_DEPTH), 24);
    EXPECT_EQ(layerInt(s.layer(), QLP_DEPTH), 24);
    const Bytes p = layerPixel(s.layer(), 5, 5);  // blue, green, red
    EXPECT_NEAR(p[0], 128, 4);
    EXPECT_NEAR(p[1], 0, 4);
    EXPECT_NEAR(p[2], 255, 4);
    Session i;
    ASSERT_EQ(i.info("cmyk.jpg"), 0u);
    ASSERT_NE(i.thumbnail(), nullptr);
    EXPECT_NEAR(thumbPixel(i.thumbnail(), 1, 1)[2], 255, 4);
}

// A sound JPEG of a layout the plug-in has no picture for: two components of no colour space,
// written through libjpeg itself (the library takes at most four components, so five never
// get past its header check and raise QERR_DECODE).
TEST(JpegPath, TwoComponentsRaiseLayout) {
    const int components = 2, w = 16, h = 8;
    {
        FILE* out = std::fopen(hostPath("unknown.jpg").c_str(), "wb");
        ASSERT_NE(out, nullptr);
        jpeg_compress_struct c;
        jpeg_error_mgr err;
        c.err = jpeg_std_error(&err);
        jpeg_create_compress(&c);
        jpeg_stdio_dest(&c, out);
        c.image_width = w;
        c.image_height = h;
        c.input_components = components;
        // With an unknown colour space libjpeg stores the components as given, which is what
        // allows a count of two.
        c.in_color_space = JCS_UNKNOWN;
        jpeg_set_defaults(&c);
        jpeg_start_compress(&c, TRUE);
        std::vector<JSAMPLE> row(size_t(w) * size_t(components), 100);
        for (int y = 0; y < h; ++y) {
            JSAMPROW r = row.data();
            jpeg_write_scanlines(&c, &r, 1);
        }
        jpeg_finish_compress(&c);
        jpeg_destroy_compress(&c);
        std::fclose(out);
    }
    Session s;
    // The file decodes in principle, so the code differs from the QERR_DECODE of a broken one.
    EXPECT_EQ(s.import("unknown.jpg"), uint32_t(QERR_LAYOUT));
    EXPECT_EQ(s.layer(), nullptr);
}

TEST(JpegPath, FileErrorsInsideTheCodecKeepTheirCodes) {
    // A file that refuses writing: the destination's write fails inside the
    // encoder, and the platform's code comes out once the encoder is gone.
    for (const char* name : {"readonly.jpg", "readonly.tif"}) {
        SCOPED_TRACE(name);
        writeFile(name, {});
        Session s;
        useLayer(s, makeLayer(64, 64, 24, gradient), 24);
        // exportTo is no use here, as it deletes the file and creates a writable one. The path is
        // set by hand because its extension decides between the JPEG and the TIFF path.
        s.setPath(name);
        HANDLE f = qimFileOpen(winPath(name).c_str(), 1);
        EXPECT_EQ(raised([&] { qimExportProc(s.view, f); }), QERR_WRITE);
        // raised turns the exception into a code, so control gets here and the handle is closed
        // even after a failed export.
        qimFileClose(f);
    }
    // A file that refuses reading, met by the decoder of a thumbnail.
    REQUIRE_TOOL("cjpeg");
    ASSERT_TRUE(makeJpeg("writeonly.jpg", 16, 16));
    HANDLE f = qimFileOpen(winPath("writeonly.jpg").c_str(), 2);
    EXPECT_EQ(raised([&] { qimexif::JpegDecodeThumbnail(nullptr, f, true); }), QERR_READ);
    qimFileClose(f);
}
