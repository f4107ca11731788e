// Clipboard pictures between DIBs and PNG/BMP files, and the replay of the
// clipboard fuzz targets' seed corpus.
#include "clipboard_p.h"
#include "fuzz_entries.h"
#include "win32.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

using namespace lh::win32;

namespace {

// Lays out a 40-byte header, then the palette, then the pixels. The colour count follows from the
// palette's size at 4 bytes an entry, so 8 bytes give 2 colours. Nothing checks that the pixels
// suit the size or depth, which lets the damaged cases use it too.
std::vector<uint8_t> dibOf(int w, int h, int bpp, std::vector<uint8_t> pixels, std::vector<uint8_t> palette = {},
                           DWORD compression = 0) {
    BITMAPINFOHEADER hdr{};
    hdr.biSize = 40;
    hdr.biWidth = w;
    hdr.biHeight = h;
    hdr.biPlanes = 1;
    hdr.biBitCount = static_cast<WORD>(bpp);
    hdr.biCompression = compression;
    hdr.biClrUsed = static_cast<DWORD>(palette.size() / 4);
    std::vector<uint8_t> out(sizeof hdr);
    std::memcpy(out.data(), &hdr, sizeof hdr);
    out.insert(out.end(), palette.begin(), palette.end());
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

// RGB of pixel (x, y), top row 0, of a bottom-up 24-bit DIB.
uint32_t rgbAt(const std::vector<uint8_t>& dib, int x, int y) {
    BITMAPINFOHEADER h;
    std::memcpy(&h, dib.data(), sizeof h);
    // Rows are padded to 4 bytes: two 24-bit pixels are 48 bits, (48 + 31) / 32 = 2 words, so 8
    // bytes.
    std::size_t stride = ((h.biWidth * h.biBitCount + 31) / 32) * 4;
    // The last row is stored first, so y = 0 picks row height - 1. No palette is skipped, so this
    // works only for DIBs without one.
    const uint8_t* p = dib.data() + h.biSize + (h.biHeight - 1 - y) * stride + x * (h.biBitCount / 8);
    // Pixels are stored as blue, green, red; the result is 0xRRGGBB.
    return (uint32_t(p[2]) << 16) | (p[1] << 8) | p[0];
}

TEST(ClipboardPictures, DibsOfEveryDepthBecomePngsAtExactPixels) {
    // Three corners suffice to notice a flipped or mirrored picture. In the 24-bit case the bytes
    // 1, 2, 3 come first and so are the bottom left pixel, 0x030201, while 10, 20, 30 open the top
    // row and give 0x1E140A.
    struct Case {
        const char* what;
        std::vector<uint8_t> dib;
        uint32_t topLeft, topRight, bottomLeft;
    } cases[] = {
        // 2 x 2, rows bottom first, each padded to 4 bytes.
        {"24-bit", dibOf(2, 2, 24, {1, 2, 3, 4, 5, 6, 0, 0, 10, 20, 30, 40, 50, 60, 0, 0}), 0x1E140A, 0x3C3228,
         0x030201},
        {"8-bit palette", dibOf(2, 2, 8, {0, 1, 0, 0, 1, 0, 0, 0}, {255, 0, 0, 0, 0, 0, 255, 0}), 0xFF0000, 0x0000FF,
         0x0000FF},
        {"1-bit", dibOf(2, 2, 1, {0x80, 0, 0, 0, 0x40, 0, 0, 0}, {0, 0, 0, 0, 255, 255, 255, 0}), 0x000000, 0xFFFFFF,
         0xFFFFFF},
        {"16-bit 5-5-5", dibOf(2, 2, 16, {0x1F, 0, 0, 0x7C, 0xE0, 0x03, 0, 0}), 0x00FF00, 0x000000, 0x0000FF},
    };
    for (auto& c : cases) {
        auto png = pngFromDib(c.dib.data(), c.dib.size());
        ASSERT_FALSE(png.empty()) << c.what;
        auto back = dibFromPng(png.data(), png.size());
        ASSERT_FALSE(back.empty()) << c.what;
        // In the 16-bit case the top row starts with 0x03E0, all five green bits, and full scale
        // has to widen to 0xFF instead of stopping at 0xF8.
        EXPECT_EQ(rgbAt(back, 0, 0), c.topLeft) << c.what;
        EXPECT_EQ(rgbAt(back, 1, 0), c.topRight) << c.what;
        EXPECT_EQ(rgbAt(back, 0, 1), c.bottomLeft) << c.what;
        auto bmp = bmpFileFromDib(c.dib.data(), c.dib.size());
        // A BMP file only wraps the DIB, so unlike the way through PNG it must return the very
        // same bytes, palette and depth included.
        EXPECT_EQ(dibFromBmpFile(bmp.data(), bmp.size()), c.dib) << c.what;
    }
}

TEST(ClipboardPictures, DamagedPicturesGiveNothing) {
    // Two rows of 8 bytes make 16, exactly what the header calls for, so a single byte less is
    // already too short.
    auto good = dibOf(2, 2, 24, std::vector<uint8_t>(16, 7));
    struct Case {
        const char* what;
        std::vector<uint8_t> dib;
    } cases[] = {
        {"pixels cut short", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"header cut short", std::vector<uint8_t>(good.begin(), good.begin() + 30)},
        {"width zero", dibOf(0, 2, 24, std::vector<uint8_t>(16))},
        {"too wide", dibOf(kMaxClipboardImageSide + 1, 1, 24, std::vector<uint8_t>(3 * (kMaxClipboardImageSide + 2)))},
        {"run-length compressed", dibOf(2, 2, 8, std::vector<uint8_t>(8), std::vector<uint8_t>(8), 1)},
        {"depth 7", dibOf(2, 2, 7, std::vector<uint8_t>(16))},
        {"palette of 300", dibOf(1, 1, 8, std::vector<uint8_t>(4), std::vector<uint8_t>(1200))},
    };
    for (auto& c : cases) {
        EXPECT_TRUE(pngFromDib(c.dib.data(), c.dib.size()).empty()) << c.what;
        EXPECT_TRUE(bmpFileFromDib(c.dib.data(), c.dib.size()).empty()) << c.what;
    }
    // Only the first four bytes of the eight-byte PNG signature are right.
    const uint8_t notPng[] = {0x89, 'P', 'N', 'G', 0, 0};
    EXPECT_TRUE(dibFromPng(notPng, sizeof notPng).empty());
    // The letters are right, but five bytes are less than the 14-byte file header.
    const uint8_t notBmp[] = {'B', 'M', 1, 2, 3};
    EXPECT_TRUE(dibFromBmpFile(notBmp, sizeof notBmp).empty());
}

TEST(ClipboardPictures, FuzzCorpusReadsCleanly) {
    namespace fs = std::filesystem;
    struct Reader {
        const char* folder;
        int (*entry)(const uint8_t*, size_t);
    } readers[] = {{"png", clipboard::fuzz::Png},
                   {"bmp", clipboard::fuzz::Bmp},
                   {"dib", clipboard::fuzz::Dib},
                   {"urilist", clipboard::fuzz::UriList}};
    int files = 0;
    for (auto& r : readers) {
        fs::path dir = fs::path(LH_CLIPBOARD_CORPUS) / r.folder;
        ASSERT_TRUE(fs::is_directory(dir)) << dir;
        for (auto& e : fs::directory_iterator(dir)) {
            std::ifstream in(e.path(), std::ios::binary);
            // The additional parentheses around the first iterator keep the line from being parsed
            // as a function declaration.
            std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // The contents are not compared; what counts is that the reader gets through each seed
            // and returns 0.
            EXPECT_EQ(r.entry(bytes.data(), bytes.size()), 0) << e.path();
            ++files;
        }
    }
    // Without this the test would pass on empty folders, having read nothing.
    EXPECT_GT(files, 0);
}

}  // namespace
