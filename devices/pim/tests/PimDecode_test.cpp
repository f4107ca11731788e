// Photos decoded through the correction: JPEG and TIFF files the test writes,
// previews, a faulty library, and the shrink's edges.
#include "../../../platform/exif/tests/ExifTestFiles.h"
#include "pim/Pim.h"
#include "pim_epson/EpPim.h"
#include "win32.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <jpeglib.h>
#include <memory>
#include <tiffio.h>

namespace fs = std::filesystem;

namespace {

// Needs LH_SANDBOX in the environment, since a std::string cannot be built from null.
std::string Root() {
    std::string root = std::string(std::getenv("LH_SANDBOX")) + "/pimdecode";
    fs::create_directories(root);
    return root;
}

// Turns a host path into the drive form the library is called with: "/tmp/a.jpg" becomes
// "Z:\tmp\a.jpg".
std::string WinPath(const std::string& host) {
    std::string p = "Z:" + host;
    for (auto& c : p)
        if (c == '/')
            c = '\\';
    return p;
}

std::vector<uint8_t> PrintImBlock() {
    std::vector<uint8_t> v(32, 0);
    // The literal is in two parts because "\0" directly followed by "03" would be read as one
    // octal escape. The 12 bytes are the name (7), the zero (1) and the version (4); the other 20
    // stay zero, the entry count among them.
    std::memcpy(v.data(), "PrintIM\0" "0300", 12);
    return v;
}

// Left half red, right half blue; rows top first.
void HalfAndHalf(int width, int height, std::vector<uint8_t>& rgb) {
    // Clearing the whole buffer first lets the loop set a single byte per pixel: offset 0 (red) in
    // the left half, offset 2 (blue) in the right.
    rgb.assign(size_t(width) * height * 3, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            rgb[(size_t(y) * width + x) * 3 + (x < width / 2 ? 0 : 2)] = 255;
}

// Compresses packed RGB rows, top row first, in memory; rgb must hold width * height * 3 bytes, as
// HalfAndHalf leaves it.
std::vector<uint8_t> Jpeg(int width, int height, const std::vector<uint8_t>& rgb) {
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    // A null buffer makes libjpeg allocate and grow one itself, which is why it is given back with
    // free below. Both out and size hold their final values only after jpeg_finish_compress.
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // libjpeg wants a non-const row pointer but only reads from it when compressing, so the
        // cast changes nothing in rgb.
        JSAMPROW row = const_cast<uint8_t*>(rgb.data()) + size_t(info.next_scanline) * width * 3;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<uint8_t> bytes(out, out + size);
    free(out);
    return bytes;
}

std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::string host = Root() + "/" + name;
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the caller opens the path.
    std::ofstream(host, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return WinPath(host);
}

std::string WritePimJpeg(const std::string& name, int width, int height) {
    std::vector<uint8_t> rgb;
    HalfAndHalf(width, height, rgb);
    // Type 7 is Exif's UNDEFINED, whose units are single bytes, so the count of 32 has to match
    // the size of PrintImBlock().
    auto segment = exiftest::exifSegment({{0xC4A5, 7, 32, PrintImBlock()}}, {});
    return WriteFile(name, exiftest::withSegment(Jpeg(width, height, rgb), segment));
}

// A TIFF whose pixel (x, y) is (x, y, 7) and whose first directory holds a
// PrintIM block.
std::string WritePimTiff(const std::string& name, int width, int height) {
    std::string host = Root() + "/" + name;
    TIFF* tif = TIFFOpen(host.c_str(), "w");
    static const TIFFFieldInfo kPrintIm[] = {
        {0xC4A5, TIFF_VARIABLE2, TIFF_VARIABLE2, TIFF_UNDEFINED, FIELD_CUSTOM, 1, 1, const_cast<char*>("PrintIM")}};
    // libtiff refuses to set a tag it does not know, so the private tag is registered before the
    // TIFFSetField that stores it. Its variable count is why that call passes a 32-bit length
    // ahead of the data.
    TIFFMergeFieldInfo(tif, kPrintIm, 1);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(height));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // One strip holds the whole picture.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(height));
    std::vector<uint8_t> block = PrintImBlock();
    TIFFSetField(tif, 0xC4A5, uint32_t(block.size()), block.data());
    std::vector<uint8_t> row(size_t(width) * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The coordinates fit a byte only up to 255; the tests stay below that with 101 x 20
            // and 16 x 4.
            row[size_t(x) * 3] = uint8_t(x);
            row[size_t(x) * 3 + 1] = uint8_t(y);
            row[size_t(x) * 3 + 2] = 7;
        }
        TIFFWriteScanline(tif, row.data(), uint32_t(y), 0);
    }
    // Closing writes out the directory; until then the file is not a readable TIFF.
    TIFFClose(tif);
    return WinPath(host);
}

// Owns the global block a decode returned and frees it at the end of the scope; a null handle is
// allowed, so a failed decode can be held too.
struct Dib {
    HGLOBAL handle;
    ~Dib() {
        if (handle)
            GlobalFree(handle);
    }
    // Each call leaves one more lock on the block, which the caller has to undo with GlobalUnlock.
    const BITMAPINFOHEADER* info() const { return static_cast<const BITMAPINFOHEADER*>(GlobalLock(handle)); }
    // Blue, green, red of (x, y), y from the top.
    const uint8_t* pixel(int x, int y) const {
        const auto* h = info();
        int stride = (h->biWidth * 3 + 3) / 4 * 4;
        // Rows are padded to a multiple of 4 bytes and stored bottom first. With 101 x 20 pixels
        // the stride is (303 + 3) / 4 * 4 = 304, and y = 0 lies 19 strides past the header.
        const uint8_t* p = reinterpret_cast<const uint8_t*>(h) + h->biSize + size_t(stride) * (h->biHeight - 1 - y) + x * 3;
        GlobalUnlock(handle);
        GlobalUnlock(handle);
        return p;
    }
};

TEST(PimDecode, APhotoWithPrintImDataDecodesAtFullSizeOrAsAPreview) {
    std::string path = WritePimJpeg("photo.jpg", 1600, 1200);
    EXPECT_EQ(CheckIsPIM(path.c_str()), 1);
    struct Case {
        int mode;
        LONG width, height;
    } cases[] = {{1, 1600, 1200}, {0, 640, 480}};
    // Mode 1 must keep the full size, while mode 0 must give the preview: 1600 x 1200 has the same
    // 4:3 shape as 640 x 480, so the preview fills both sides.
    for (const Case& c : cases) {
        Dib dib{GetEnhanceDibFromPIMFile(path.c_str(), c.mode)};
        ASSERT_NE(dib.handle, nullptr) << c.mode;
        EXPECT_EQ(dib.info()->biWidth, c.width);
        EXPECT_EQ(dib.info()->biHeight, c.height);
        EXPECT_EQ(dib.info()->biBitCount, 24);
        // One unlock for each of the three info() calls above.
        GlobalUnlock(dib.handle);
        GlobalUnlock(dib.handle);
        GlobalUnlock(dib.handle);
        // Red on the left and blue on the right, stored blue first.
        const uint8_t* left = dib.pixel(10, 10);
        // The limits are loose because JPEG compression and the correction may shift the values;
        // the samples sit near opposite corners, well away from the colour edge in the middle.
        EXPECT_GT(left[2], 200) << c.mode;
        EXPECT_LT(left[0], 60) << c.mode;
        const uint8_t* right = dib.pixel(c.width - 10, c.height - 10);
        EXPECT_GT(right[0], 200) << c.mode;
        EXPECT_LT(right[2], 60) << c.mode;
    }
}

TEST(PimDecode, ATiffWithOddRowsDecodesWithoutSkew) {
    // 101 pixels of 3 bytes: rows padded to 304 bytes.
    std::string path = WritePimTiff("odd.tif", 101, 20);
    EXPECT_EQ(CheckIsPIM(path.c_str()), 1);
    Dib dib{GetEnhanceDibFromPIMFile(path.c_str(), 1)};
    ASSERT_NE(dib.handle, nullptr);
    // First, middle and last row: a decoder that ignored the one padding byte would drift by a
    // byte per row, so the error would grow to 19 bytes across the picture.
    for (int y : {0, 7, 19}) {
        for (int x : {0, 50, 100}) {
            const uint8_t* p = dib.pixel(x, y);
            // Exact values can be asked for here because, unlike the JPEG, the TIFF was written
            // without loss; the decode has to pass them through unchanged.
            EXPECT_EQ(p[2], x) << x << "," << y;
            EXPECT_EQ(p[1], y) << x << "," << y;
            EXPECT_EQ(p[0], 7) << x << "," << y;
        }
    }
}

TEST(PimDecode, FilesThatAreNotPhotosGiveNothing) {
    // Starts like a JPEG but ends inside its tables, before any picture data.
    std::string junk = WriteFile("junk.jpg", {0xFF, 0xD8, 0xFF, 0xDB, 0, 4, 1, 2, 3});
    EXPECT_EQ(GetEnhanceDibFromPIMFile(junk.c_str(), 1), nullptr);
    // A valid little-endian header that points to a directory at offset 8, where only one byte of
    // the two-byte entry count exists.
    std::string tiff = WriteFile("junk.tiff", {'I', 'I', 42, 0, 8, 0, 0, 0, 1});
    EXPECT_EQ(GetEnhanceDibFromPIMFile(tiff.c_str(), 0), nullptr);
    EXPECT_EQ(CheckIsPIM(tiff.c_str()), 0);
    EXPECT_EQ(GetEnhanceDibFromPIMFile(WinPath(Root() + "/missing.jpg").c_str(), 1), nullptr);
    EXPECT_EQ(GetEnhanceDibFromPIMFile(nullptr, 1), nullptr);
    // A JPEG without print-matching data still decodes, uncorrected.
    std::vector<uint8_t> rgb;
    HalfAndHalf(8, 8, rgb);
    std::string plain = WriteFile("plain.jpg", Jpeg(8, 8, rgb));
    EXPECT_EQ(CheckIsPIM(plain.c_str()), 0);
    Dib dib{GetEnhanceDibFromPIMFile(plain.c_str(), 1)};
    EXPECT_NE(dib.handle, nullptr);
}

TEST(PimDecode, ALibraryAnsweringTooManyLinesFailsCleanly) {
    std::string path = WritePimTiff("many.tif", 16, 4);
    for (int extra : {1, 5}) {
        EpPimTestSetExtraLines(extra);
        EXPECT_EQ(GetEnhanceDibFromPIMFile(path.c_str(), 1), nullptr) << extra;
    }
    // The setting outlives the call, so it is put back for later tests. Decoding the same file
    // again also shows that the extra lines alone caused the failures.
    EpPimTestSetExtraLines(0);
    Dib dib{GetEnhanceDibFromPIMFile(path.c_str(), 1)};
    EXPECT_NE(dib.handle, nullptr);
}

TEST(PimShrink, SamplesTheNextPixelInwardAndStaysInside) {
    // 4 x 4 source, pixel (x, y) = (x, y, 0) in stored row order, halved.
    std::vector<uint8_t> source(4 * 12);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            source[size_t(y) * 12 + x * 3] = uint8_t(x), source[size_t(y) * 12 + x * 3 + 1] = uint8_t(y);
    // The result is a new array the caller owns, hence the array form of unique_ptr.
    std::unique_ptr<uint8_t[]> half(ShrinkRgb24(4, 4, 2, 2, source.data(), 12));
    ASSERT_TRUE(half);
    // Output rows of 6 bytes padded to 8; samples at 0 and 2 move on to 1
    // and 3 (both at most 4 / 2).
    EXPECT_EQ(half[0], 1);
    // Each sample carries its own source position: bytes 0 and 1 are x and y of the first pixel,
    // byte 3 is x of the second, and byte 8 + 1 is y of the first pixel in the second row.
    EXPECT_EQ(half[1], 1);
    EXPECT_EQ(half[3], 3);
    EXPECT_EQ(half[8 + 1], 3);

    // Pictures 1 or 2 pixels across read exactly their own bytes (ASan
    // guards the exact-size buffers).
    struct Case {
        int w, h, nw, nh;
    } cases[] = {{2000, 2, 640, 1}, {2, 2000, 1, 480}, {1, 1, 1, 1}, {1, 900, 1, 480}};
    for (const Case& c : cases) {
        // The buffer has no spare byte, so a step to the next pixel beyond a 1-pixel side would
        // read past its end.
        std::unique_ptr<uint8_t[]> exact(new uint8_t[size_t(c.w) * 3 * c.h]());
        std::unique_ptr<uint8_t[]> out(ShrinkRgb24(c.w, c.h, c.nw, c.nh, exact.get(), c.w * 3));
        EXPECT_TRUE(out) << c.w << "x" << c.h;
    }
    // A target side of zero is refused, and so is a stride of 11, shorter than the 4 * 3 = 12
    // bytes a row needs.
    EXPECT_EQ(ShrinkRgb24(4, 4, 0, 2, source.data(), 12), nullptr);
    EXPECT_EQ(ShrinkRgb24(4, 4, 2, 2, source.data(), 11), nullptr);
}

}  // namespace
