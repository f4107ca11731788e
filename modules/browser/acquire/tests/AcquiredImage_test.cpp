// Acquired images: the depths they are brought to and the names they are
// written under.
#include "AcquireTestUtil.h"
#include "acquire/AcquiredImage.h"
#include "orlo/OrloDLL.h"
#include "util/BrowserFolders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace {

namespace fs = std::filesystem;
using namespace browser;
using acquire_test::makeDib;
using acquire_test::sandbox;
using acquire_test::windowsPath;
using acquire_test::writeFile;

struct Header {
    int depth = 0, colours = 0;
    std::vector<uint8_t> firstRow;
    std::vector<RGBQUAD> table;
};

Header inspect(HGLOBAL dib, int rowBytes) {
    Header out;
    auto* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
    out.depth = h->biBitCount;
    out.colours = static_cast<int>(h->biClrUsed);
    auto* table = reinterpret_cast<RGBQUAD*>(h + 1);
    out.table.assign(table, table + out.colours);
    auto* bits = reinterpret_cast<uint8_t*>(table + out.colours);
    out.firstRow.assign(bits, bits + rowBytes);
    GlobalUnlock(dib);
    return out;
}

TEST(AcquiredImage, DepthsAreBroughtToWhatTheWritersTake) {
    // Line art with a tinted palette: grey = (76 R + 127) / 255 + (150 G + 127) / 255 + (29 B + 127) / 255.
    RGBQUAD mono[2] = {{0, 0, 255, 0}, {255, 255, 255, 0}};  // red, white
    HGLOBAL line = makeDib(10, 2, 1, mono, 2);
    static_cast<uint8_t*>(GlobalLock(line))[sizeof(BITMAPINFOHEADER) + 8] = 0xA0;  // pixels 0 and 2 white
    GlobalUnlock(line);
    HGLOBAL grey = NormaliseAcquiredDib(line);
    ASSERT_TRUE(grey);
    Header g = inspect(grey, 4);
    EXPECT_EQ(g.depth, 8);
    ASSERT_EQ(g.colours, 256);
    EXPECT_EQ(g.table[200].rgbRed, 200);
    EXPECT_EQ(g.table[200].rgbBlue, 200);
    EXPECT_EQ(g.firstRow, (std::vector<uint8_t>{255, (76 * 255 + 127) / 255, 255, 76}));
    GlobalFree(grey);

    // 32-bit loses its fourth byte.
    HGLOBAL wide = makeDib(2, 1, 32);
    uint8_t* bits = static_cast<uint8_t*>(GlobalLock(wide)) + sizeof(BITMAPINFOHEADER);
    const uint8_t quad[8] = {1, 2, 3, 99, 4, 5, 6, 99};
    std::memcpy(bits, quad, 8);
    GlobalUnlock(wide);
    HGLOBAL narrow = NormaliseAcquiredDib(wide);
    Header n = inspect(narrow, 6);
    EXPECT_EQ(n.depth, 24);
    EXPECT_EQ(n.firstRow, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
    GlobalFree(narrow);

    // Kept as delivered: 24-bit and 8-bit grey; a coloured 8-bit table becomes 24-bit.
    HGLOBAL colour = makeDib(3, 3, 24);
    EXPECT_EQ(NormaliseAcquiredDib(colour), colour);
    GlobalFree(colour);
    std::vector<RGBQUAD> ramp(256), tinted(256);
    for (int i = 0; i < 256; ++i) {
        ramp[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
        tinted[i] = RGBQUAD{BYTE(i), 0, 0, 0};
    }
    HGLOBAL greyIn = makeDib(3, 3, 8, ramp.data(), 256);
    EXPECT_EQ(NormaliseAcquiredDib(greyIn), greyIn);
    GlobalFree(greyIn);
    HGLOBAL palette = NormaliseAcquiredDib(makeDib(3, 3, 8, tinted.data(), 256));
    ASSERT_TRUE(palette);
    EXPECT_EQ(inspect(palette, 0).depth, 24);
    GlobalFree(palette);

    // A header that claims more than the block holds is dropped, not read.
    HGLOBAL lying = makeDib(4, 4, 24);
    static_cast<BITMAPINFOHEADER*>(GlobalLock(lying))->biHeight = 4000;
    GlobalUnlock(lying);
    EXPECT_EQ(NormaliseAcquiredDib(lying), nullptr);
}

TEST(AcquiredImage, NamesNeverReplaceAFile) {
    fs::path folder = sandbox() / "acquired";
    fs::remove_all(folder);
    writeFile(folder / "Sample_1.JPEG", "keep");
    AcquireNaming naming;
    lstrcpynA(naming.format, "JPEG", MAX_PATH);
    lstrcpynA(naming.folder, windowsPath(folder).c_str(), MAX_PATH);
    std::vector<std::string> names;
    for (int i = 0; i < 3; ++i) {
        std::string written;
        ASSERT_EQ(WriteAcquiredImage(makeDib(8, 8, 24), naming, &written), 1);
        names.push_back(written.substr(written.rfind('\\') + 1));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Sample_0.JPEG", "Sample_2.JPEG", "Sample_3.JPEG"}));
    std::ifstream kept(folder / "Sample_1.JPEG");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "keep");

    // A prefix names the files; each format is written as itself.
    struct Case {
        const char* format;
        const char* name;
        int depth;
    } cases[] = {{"BMP", "07_05_0.BMP", 24}, {"PNG", "07_05_0.PNG", 24}, {"TIF", "07_05_0.TIF", 24},
                 {"BMP", "07_05_1.BMP", 32}};
    lstrcpynA(naming.prefix, "07_05", MAX_PATH);
    for (const Case& c : cases) {
        lstrcpynA(naming.format, c.format, MAX_PATH);
        std::string written;
        ASSERT_EQ(WriteAcquiredImage(makeDib(5, 4, c.depth), naming, &written), 1) << c.name;
        EXPECT_EQ(written, windowsPath(folder) + "\\" + c.name);
        HGLOBAL back = OrloOpenFile(written.c_str(), 0, 0);
        ASSERT_TRUE(back) << c.name;
        int w = 0, h = 0;
        OrloDibGetSize(back, &w, &h);
        EXPECT_EQ(w, 5);
        EXPECT_EQ(inspect(back, 0).depth, 24) << c.name;
        GlobalFree(back);
    }

    // An empty folder means "My Pictures"; nothing at all is no file.
    naming.folder[0] = '\0';
    std::string written;
    ASSERT_EQ(WriteAcquiredImage(makeDib(2, 2, 24), naming, &written), 1);
    char pictures[MAX_PATH];
    GetMyPicturesPath(pictures);
    EXPECT_EQ(written.rfind(pictures, 0), 0u) << written;
    EXPECT_EQ(WriteAcquiredImage(nullptr, naming, &written), 0);
}

}  // namespace

namespace {

// A scanner's picture of 16 bits per channel is written as a TIFF that reads
// back with its colours, whatever the format chosen; it is never dropped.
TEST(AcquiredImage, DeepScansAreWrittenAsTiff) {
    fs::path folder = sandbox() / "deep";
    fs::remove_all(folder);
    AcquireNaming naming;
    lstrcpynA(naming.format, "JPEG", MAX_PATH);
    lstrcpynA(naming.folder, windowsPath(folder).c_str(), MAX_PATH);
    HGLOBAL deep = makeDib(3, 2, 48);
    uint8_t* bits = static_cast<uint8_t*>(GlobalLock(deep)) + sizeof(BITMAPINFOHEADER);
    // Every pixel blue 0x1234, green 0x80FF, red 0xFE01 (little-endian words).
    const std::size_t stride = ((3 * 48 + 31) / 32) * 4;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            const uint8_t pixel[6] = {0x34, 0x12, 0xFF, 0x80, 0x01, 0xFE};
            std::memcpy(bits + y * stride + 6 * x, pixel, 6);
        }
    GlobalUnlock(deep);
    std::string written;
    ASSERT_EQ(WriteAcquiredImage(deep, naming, &written), 1);
    EXPECT_EQ(written, windowsPath(folder) + "\\Sample_0.TIF");
    HGLOBAL back = OrloOpenFile(written.c_str(), 0, 0);
    ASSERT_TRUE(back);
    int w = 0, h = 0;
    OrloDibGetSize(back, &w, &h);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    Header b = inspect(back, 3);
    ASSERT_EQ(b.depth, 24);
    EXPECT_EQ(b.firstRow, (std::vector<uint8_t>{0x12, 0x80, 0xFE}));
    GlobalFree(back);
}

}  // namespace
