// Files written by ImageMagick read as ImageMagick itself reads them, and
// files we write open in ImageMagick with the colours we wrote. The two sides
// meet over binary PPM, which both handle trivially.
#include "Codecs.h"
#include "TestImages.h"

#include <gtest/gtest.h>

namespace orlo {
namespace {

namespace fs = std::filesystem;

// ImageMagick's own decode of a file, as a picture.
std::optional<Image> decodedByConvert(const fs::path& file, const std::string& extra = "") {
    // The suffix is added to the full name, so pal.png is decoded to pal.png.ppm and pal.tif to
    // pal.tif.ppm. Neither replaces the other, and ref.ppm in the same directory stays untouched.
    fs::path ppm = file;
    ppm += ".ppm";
    // `extra` stands before the input name, so its settings apply while the file is read. [0]
    // takes only the first picture of a file that may hold several, -auto-orient turns the pixels
    // the way the file's orientation says, and -depth 8 gives one byte per channel for the
    // comparison.
    if (!test::convert(extra + " '" + file.string() + "[0]' -auto-orient -depth 8 ppm:'" + ppm.string() + "'"))
        return std::nullopt;
    return test::fromPpm(test::readBytes(ppm));
}

// One row is one ImageMagick run from the shared reference picture. The file names must differ,
// because the whole table is written into one directory.
struct Made {
    const char* file;     // name with the extension our reader is told
    // The last word has to be the format prefix with its colon and no space after it. The test
    // splits the text at the last space and puts the prefix directly before the output name.
    const char* options;  // what ImageMagick is asked for
    int tolerance;        // largest channel difference allowed (lossy formats)
};

const Made kMade[] = {
    {"v3.bmp", "BMP3:", 0},
    {"v5.bmp", "BMP:", 0},
    {"core.bmp", "BMP2:", 0},
    {"alpha32.bmp", "-alpha set -channel A -evaluate set 40% +channel BMP:", 0},
    {"pal8.bmp", "-colors 200 -type Palette BMP3:", 0},
    {"pal4.bmp", "-colors 16 BMP3:", 0},
    {"mono.bmp", "-monochrome BMP3:", 0},
    {"rle8.bmp", "-colors 200 -type Palette -compress RLE BMP3:", 0},
    {"rle4.bmp", "-colors 12 -compress RLE BMP3:", 0},
    {"rgb565.bmp", "-define bmp:subtype=RGB565 BMP:", 0},
    {"rgb555.bmp", "-define bmp:subtype=RGB555 BMP:", 0},
    // ImageMagick widens 4-bit channels by shifting (15 gives 240), we by
    // repeating the bits (15 gives 255).
    {"argb4444.bmp", "-alpha set -define bmp:subtype=ARGB4444 BMP:", 15},
    {"argb1555.bmp", "-alpha set -define bmp:subtype=ARGB1555 BMP:", 0},
    {"grey.bmp", "-colorspace Gray -type Grayscale BMP3:", 0},
    {"rgb.png", "PNG24:", 0},
    {"pal.png", "PNG8:", 0},
    {"grey.png", "-colorspace Gray -type Grayscale PNG:", 0},
    {"deep.png", "PNG48:", 0},
    {"alpha.png", "-alpha set -channel A -evaluate set 60% +channel PNG32:", 0},
    {"interlaced.png", "-interlace PNG PNG24:", 0},
    {"pic.gif", "GIF:", 0},
    {"interlaced.gif", "-interlace GIF GIF:", 0},
    {"lzw.tif", "-compress LZW TIFF:", 0},
    {"none.tif", "-compress None TIFF:", 0},
    {"zip.tif", "-compress Zip TIFF:", 0},
    {"grey.tif", "-colorspace Gray -type Grayscale TIFF:", 0},
    // Palette entries are 16-bit in the file; rounding to 8 bits may differ by one.
    {"pal.tif", "-colors 50 -type Palette TIFF:", 1},
    {"deep.tif", "-depth 16 TIFF:", 0},
    // Unassociated alpha, as other programs write it: the colour is kept as stored.
    {"greyalpha.tif", "-colorspace Gray -alpha set -channel A -evaluate set 60% +channel -type GrayscaleAlpha TIFF:", 0},
    {"rgbalpha.tif", "-alpha set -channel A -evaluate set 60% +channel -type TrueColorAlpha TIFF:", 1},
    {"greyassociated.tif",
     "-colorspace Gray -alpha set -channel A -evaluate set 60% +channel -type GrayscaleAlpha -define tiff:alpha=associated TIFF:",
     1},
    {"pic.jpg", "-quality 92 JPEG:", 3},
    {"grey.jpg", "-colorspace Gray JPEG:", 3},
    {"progressive.jpg", "-interlace JPEG JPEG:", 3},
    {"rgb.pcx", "PCX:", 0},
    {"pal.pcx", "-colors 100 -type Palette PCX:", 0},
    {"mono.pcx", "-monochrome PCX:", 0},
    {"rgb.tga", "-orient TopLeft TGA:", 0},
    {"rle.tga", "-orient TopLeft -compress RLE TGA:", 0},
    {"pal.tga", "-orient TopLeft -colors 40 -type Palette TGA:", 0},
    {"grey.tga", "-orient TopLeft -colorspace Gray -type Grayscale TGA:", 0},
    {"rgb.psd", "PSD:", 0},
    {"raw.psd", "-compress None PSD:", 0},
    {"grey.psd", "-colorspace Gray -type Grayscale PSD:", 0},
    {"deep.psd", "-depth 16 PSD:", 0},
    {"cmyk.psd", "-colorspace CMYK PSD:", 2},
};

TEST(OrloInterop, FilesWrittenByImageMagickReadAsItReadsThem) {
    ASSERT_TRUE(test::haveConvert()) << "ImageMagick (/usr/bin/convert) is part of the setup";
    fs::path dir = test::scratch();
    fs::path ref = dir / "ref.ppm";
    // 37 pixels do not fill whole units in the packed formats: a 24-bit row has 111 bytes and a
    // BMP pads it to 112, while a 1-bit row ends five bits into its fifth byte. Mistakes in
    // padding or bit order therefore show as wrong colours.
    test::writeBytes(ref, test::toPpm(test::gradient(37, 23, 24)));
    for (const Made& m : kMade) {
        SCOPED_TRACE(m.file);
        fs::path file = dir / m.file;
        std::string opts = m.options;
        // "-colors 16 BMP3:" splits into the settings "-colors 16" and the format "BMP3:".
        // "PNG24:" has no space, so the settings are empty and the whole text is the format.
        size_t colon = opts.rfind(' ');
        std::string settings = colon == std::string::npos ? "" : opts.substr(0, colon);
        std::string format = colon == std::string::npos ? opts : opts.substr(colon + 1);
        ASSERT_TRUE(test::convert("'" + ref.string() + "' " + settings + " " + format + "'" + file.string() + "'"));
        auto expected = decodedByConvert(file);
        // A failed ASSERT leaves the test, so the rows after it are not tried. A colour mismatch
        // below is only an EXPECT, and the loop goes on to the next row.
        ASSERT_TRUE(expected);
        Bytes data = test::readBytes(file);
        // The format from the extension goes along as a hint. TGA, for one, has no signature at
        // its start that would identify it.
        auto ours = readAny(data, formatFromExtension(m.file));
        ASSERT_TRUE(ours);
        std::string why;
        EXPECT_TRUE(test::sameColours(*expected, ours->image, &why, m.tolerance)) << why;
    }
}

TEST(OrloInterop, FilesWeWriteOpenInImageMagick) {
    ASSERT_TRUE(test::haveConvert());
    fs::path dir = test::scratch();
    struct Out {
        const char* ext;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        // They fix the extra arguments of the writers that take more than the picture.
        std::optional<Bytes> (*write)(const Image&);
        std::vector<int> depths;
        // Zero demands exact colours. Any other value also selects the gradient as source and
        // turns on the mean error check.
        int tolerance;
    };
    const Out outs[] = {
        {"bmp", writeBmp, {1, 4, 8, 16, 24}, 0},
        {"png", [](const Image& i) { return writePng(i, nullptr, 0); }, {1, 4, 8, 24}, 0},
        {"gif", writeGif, {1, 4, 8}, 0},
        {"tif", [](const Image& i) { return writeTiff(i, 0); }, {1, 4, 8, 24}, 0},
        {"jpg", [](const Image& i) { return writeJpeg(i, 95); }, {24}, 24},
        {"pcx", writePcx, {1, 4, 8, 24}, 0},
        {"tga", writeTga, {8, 24}, 0},
    };
    for (const Out& o : outs)
        for (int bits : o.depths) {
            SCOPED_TRACE(std::string(o.ext) + " " + std::to_string(bits) + " bits");
            // 29 pixels leave a 1-bit row five bits into its fourth byte, and a 24-bit row at 87
            // bytes, so row padding is exercised here too.
            Image src = o.tolerance ? test::gradient(29, 17, bits) : test::pattern(29, 17, bits);
            fs::path file = dir / ("ours" + std::to_string(bits) + "." + o.ext);
            auto bytes = o.write(src);
            ASSERT_TRUE(bytes);
            test::writeBytes(file, *bytes);
            auto seen = decodedByConvert(file);
            ASSERT_TRUE(seen);
            std::string why;
            EXPECT_TRUE(test::sameColours(src, *seen, &why, o.tolerance)) << why;
            // A limit of 24 on a single channel would let the whole picture drift by a visible
            // amount. The low mean keeps such large differences rare.
            if (o.tolerance) {
                EXPECT_LT(test::meanError(src, *seen), 3.0);
            }
        }
}

TEST(OrloInterop, PhotoCdAndFlashPixAreRecognisedAndRefused) {
    ASSERT_TRUE(test::haveConvert());
    fs::path dir = test::scratch();
    fs::path ref = dir / "ref.ppm", pcd = dir / "pic.pcd";
    test::writeBytes(ref, test::toPpm(test::gradient(64, 48, 24)));
    ASSERT_TRUE(test::convert("'" + ref.string() + "' PCD:'" + pcd.string() + "'"));
    Bytes data = test::readBytes(pcd);
    // Unknown gives no hint, so the answer has to come from the bytes. The read below is told the
    // right format and must still return nothing.
    EXPECT_EQ(sniffFormat(data, FileFormat::Unknown), FileFormat::PhotoCd);
    EXPECT_FALSE(readAny(data, FileFormat::PhotoCd));
    // A FlashPix file is a compound document: its signature is enough.
    Bytes fpx = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    // The eight signature bytes are followed by 1016 zero bytes, so nothing but the signature can
    // identify the block.
    fpx.resize(1024);
    EXPECT_EQ(sniffFormat(fpx, FileFormat::Unknown), FileFormat::FlashPix);
    EXPECT_FALSE(readAny(fpx, FileFormat::FlashPix));
}

}  // namespace
}  // namespace orlo
