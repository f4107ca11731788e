// File calls by the system's (Windows) paths.
#include "orlo/OrloDLL.h"

#include "Codecs.h"
#include "FlatPng.h"
#include "TestImages.h"

#include "win32/memory.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

namespace fs = std::filesystem;
using orlo::Image;

using orlo::test::winPath;

// The handle stays with the caller, who still has to free it. GlobalSize may report more than was
// asked for at allocation, so the span can run past the end of the picture. A block that unpackDib
// refuses gives a default Image.
Image pictureOf(HGLOBAL dib) {
    auto* p = static_cast<uint8_t*>(GlobalLock(dib));
    auto im = orlo::unpackDib(std::span<const uint8_t>(p, GlobalSize(dib)));
    GlobalUnlock(dib);
    return im ? *im : Image{};
}

// Packs the picture into a movable global block, the form in which the file calls take a DIB. The
// caller owns the handle and releases it with GlobalFree.
HGLOBAL blockOf(const Image& im) {
    orlo::Bytes b = orlo::packDib(im);
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, b.size());
    std::memcpy(GlobalLock(h), b.data(), b.size());
    GlobalUnlock(h);
    return h;
}

// Saves a picture, reads it back both as a flat DIB and as a layered document, and compares. The
// width of 33 gives 99 bytes of 24-bit pixels per row, which a DIB pads to 100, so a mistake in
// row padding shows up as wrong colours.
TEST(OrloFiles, SaveAndOpenThroughEveryWritableFormat) {
    fs::path dir = orlo::test::scratch();
    Image src = orlo::test::pattern(33, 21, 24);
    Image smooth = orlo::test::gradient(33, 21, 24);
    Image few = orlo::test::pattern(16, 16, 24);  // at most 256 colours
    // A code of 0 leaves the format to the file name; b.dat needs its explicit code because the
    // extension names no format. The GIF case uses the 16 x 16 picture, whose 256 pixels cannot
    // exceed a 256-colour palette. JPEG is lossy, hence the smooth gradient and a tolerance of 12
    // where the other cases must match exactly.
    struct Case {
        const char* name;
        int code;
        const Image* picture;
        int tolerance;
    } cases[] = {
        {"a.bmp", 0, &src, 0},  {"b.dat", ORLO_FMT_BMP, &src, 0},     {"a.png", 0, &src, 0},
        {"a.gif", 0, &few, 0},  {"a.tif", 0, &src, 0},               {"b.tiff", ORLO_FMT_TIFF, &src, 0},
        {"a.pcx", 0, &src, 0},  {"a.tga", 0, &src, 0},               {"a.vlf", 0, &src, 0},
        {"a.jpg", 0, &smooth, 12}, {"c.jpeg", ORLO_FMT_JPEG, &smooth, 12},
        {"d.jpg", ORLO_FMT_JPEG_OPTIONS, &smooth, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HGLOBAL dib = blockOf(*c.picture);
        std::string path = winPath(dir / c.name);
        OrloSaveOptions options{90, 0, 0};
        ASSERT_NE(OrloSaveFile(dib, path.c_str(), c.code, &options), 0);
        HGLOBAL back = OrloOpenFile(path.c_str(), 0, 0);
        ASSERT_TRUE(back);
        Image got = pictureOf(back);
        std::string why;
        EXPECT_TRUE(orlo::test::sameColours(*c.picture, got, &why, c.tolerance)) << why;
        HGLOBAL doc = OrloOpenFileAsImage(path.c_str(), 0, nullptr);
        ASSERT_TRUE(doc);
        int w = 0, h = 0;
        // Height comes before width here, the reverse of OrloDibGetSize. The 33 x 21 pictures
        // would expose a swap; the 16 x 16 one would not.
        GetLayeredImageSize(doc, &h, &w);
        EXPECT_EQ(w, c.picture->width);
        // A layered document is released with OrloImageDelete, while the plain DIB handles go to
        // GlobalFree.
        OrloImageDelete(doc);
        GlobalFree(back);
        GlobalFree(dib);
    }
    // A temp file never stays behind.
    for (const auto& e : fs::directory_iterator(dir)) EXPECT_EQ(e.path().string().find('~'), std::string::npos);
}

TEST(OrloFiles, FailedSavesReportAndLeaveNothing) {
    fs::path dir = orlo::test::scratch();
    HGLOBAL dib = OrloDibNew(4, 4, 24, 0, 0);
    // The subdirectory is not created first, so the save has nowhere to write.
    EXPECT_EQ(OrloSaveFile(dib, winPath(dir / "missing" / "a.bmp").c_str(), 0, nullptr), 0);
    EXPECT_EQ(OrloSaveFile(dib, winPath(dir / "a.xyz").c_str(), 0, nullptr), 0);
    EXPECT_EQ(OrloSaveFile(dib, winPath(dir / "a.psd").c_str(), 0, nullptr), 0);  // read only
    EXPECT_EQ(OrloSaveFile(dib, winPath(dir / "a.fpx").c_str(), 0, nullptr), 0);
    EXPECT_EQ(OrloSaveFile(nullptr, winPath(dir / "b.bmp").c_str(), 0, nullptr), 0);
    // The explicit format code leaves the null path as the only reason to fail.
    EXPECT_EQ(OrloSaveFile(dib, nullptr, ORLO_FMT_BMP, nullptr), 0);
    EXPECT_EQ(OrloSaveFileAsImage(nullptr, winPath(dir / "c.vlf").c_str(), 0, nullptr), 0);
    EXPECT_TRUE(fs::is_empty(dir));
    EXPECT_NE(OrloDumpBmpFile(winPath(dir / "d.bmp").c_str(), dib, 0), 0);
    EXPECT_NE(OrloDumpJpgFile(winPath(dir / "d.jpg").c_str(), dib, 80, 0), 0);
    EXPECT_NE(OrloDumpTifFile(winPath(dir / "d.tif").c_str(), dib, 0), 0);
    EXPECT_NE(OrloDumpPngFile(winPath(dir / "d.png").c_str(), dib, 1, 0), 0);
    // Exactly four entries means one file per dump call and no leftovers beside them.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 4);
    GlobalFree(dib);
}

TEST(OrloFiles, MissingBrokenAndRefusedFilesGiveNull) {
    fs::path dir = orlo::test::scratch();
    Image tc = orlo::test::pattern(30, 20, 24);
    std::vector<std::pair<std::string, orlo::Bytes>> files = {
        {"t.bmp", *orlo::writeBmp(tc)}, {"t.png", *orlo::writePng(tc, nullptr, 0)}, {"t.gif", *orlo::writeGif(tc)},
        {"t.tif", *orlo::writeTiff(tc, 1)}, {"t.jpg", *orlo::writeJpeg(tc, 80)}, {"t.pcx", *orlo::writePcx(tc)},
        {"t.tga", *orlo::writeTga(tc)},
    };
    std::vector<std::string> broken;
    for (auto& [name, bytes] : files) {
        // Half of a valid file keeps its beginning, so a reader can recognise the format and must
        // then notice that the data runs out.
        bytes.resize(bytes.size() / 2);
        orlo::test::writeBytes(dir / name, bytes);
        broken.push_back(name);
    }
    orlo::Bytes fpx = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    // Bytes after the first eight are filled with zeros.
    fpx.resize(4096);
    orlo::test::writeBytes(dir / "p.fpx", fpx);
    orlo::Bytes pcd(4096, 0);
    std::memcpy(pcd.data() + 2048, "PCD_IPI", 7);
    orlo::test::writeBytes(dir / "p.pcd", pcd);
    orlo::test::writeBytes(dir / "empty.bmp", {});
    orlo::test::writeBytes(dir / "v.vlf", {'V', 'L', 'F', '1', 1, 0, 0});
    // none.bmp is not written anywhere, so it covers the path that does not exist.
    for (const char* n : {"p.fpx", "p.pcd", "empty.bmp", "v.vlf", "none.bmp"}) broken.push_back(n);
    for (const std::string& name : broken) {
        SCOPED_TRACE(name);
        std::string path = winPath(dir / name);
        EXPECT_FALSE(OrloOpenFile(path.c_str(), 0, 0));
        EXPECT_FALSE(OrloOpenFileAsImage(path.c_str(), 0, nullptr));
        EXPECT_FALSE(OrloOpenFileThumbnail(path.c_str(), 320, 240, 0, 0));
        EXPECT_FALSE(OrloLoadBmpFileThumbnail(path.c_str(), 0, 0));
        EXPECT_FALSE(OrloLoadVlfFileAsImage(path.c_str()));
    }
    EXPECT_FALSE(OrloOpenFile(nullptr, 0, 0));
}

TEST(OrloFiles, ThumbnailsFitTheBox) {
    fs::path dir = orlo::test::scratch();
    HGLOBAL big = blockOf(orlo::test::gradient(640, 400, 24));
    for (const char* name : {"t.jpg", "t.png"}) {
        SCOPED_TRACE(name);
        std::string path = winPath(dir / name);
        ASSERT_TRUE(OrloSaveFile(big, path.c_str(), 0, nullptr));
        // The smaller of the two ratios sets the scale. For 100 x 100 these are 100/640 = 0.156
        // and 100/400 = 0.25, so the height is 400 * 0.156 = 62.5, cut to 62. A 0 x 0 box means
        // full size, and a box larger than the picture does not enlarge it.
        struct Box {
            int w, h, expectW, expectH;
        } boxes[] = {{320, 240, 320, 200}, {100, 100, 100, 62}, {0, 0, 640, 400}, {1000, 1000, 640, 400}};
        for (const Box& b : boxes) {
            HGLOBAL t = OrloOpenFileThumbnail(path.c_str(), b.w, b.h, 0, 0);
            ASSERT_TRUE(t);
            int w = 0, h = 0;
            OrloDibGetSize(t, &w, &h);
            EXPECT_EQ(w, b.expectW);
            EXPECT_EQ(h, b.expectH);
            GlobalFree(t);
        }
        // Despite its name this call reads the JPEG and the PNG too. OrloDibGetSize returns the
        // height and accepts null for both outputs.
        HGLOBAL full = OrloLoadBmpFileThumbnail(path.c_str(), 0, 0);
        EXPECT_EQ(OrloDibGetSize(full, nullptr, nullptr), 400);
        GlobalFree(full);
    }
    int w = 0, h = 0;
    EXPECT_TRUE(GetJpgSize(winPath(dir / "t.jpg").c_str(), &w, &h));
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 400);
    EXPECT_FALSE(GetJpgSize(winPath(dir / "t.png").c_str(), &w, &h));
    GlobalFree(big);
}

// 12000 x 12000 is above the pixel limit: the picture is refused whole, but
// its size is read from the header and its thumbnail comes from a reduced read.
TEST(OrloFiles, PicturesAboveThePixelLimitGiveTheirSizeAndAThumbnail) {
    fs::path dir = orlo::test::scratch();
    std::string path = winPath(dir / "huge.png");
    ASSERT_TRUE(orlo::test::writeFlatPng(dir / "huge.png", 12000, 12000, 0x3080C0));
    EXPECT_FALSE(OrloOpenFile(path.c_str(), 0, 0));
    int w = 0, h = 0;
    EXPECT_TRUE(OrloGetFileImageSize(path.c_str(), &w, &h));
    EXPECT_EQ(w, 12000);
    EXPECT_EQ(h, 12000);
    // Both ratios are taken from 12000, and 120/12000 is the smaller, so the square picture
    // becomes 120 x 120 and not 160 x 120.
    HGLOBAL t = OrloOpenFileThumbnail(path.c_str(), 160, 120, 0, 0);
    ASSERT_TRUE(t);
    Image im = pictureOf(t);
    GlobalFree(t);
    EXPECT_EQ(im.width, 120);
    EXPECT_EQ(im.height, 120);
    // The pointer arithmetic below steps three bytes per pixel, so any other depth has to end the
    // test here.
    ASSERT_EQ(im.bits, 24);
    // Pixels are stored blue, green, red, so index 2 is the red 0x30.
    const uint8_t* centre = im.topRow(im.height / 2) + 3 * (im.width / 2);
    EXPECT_EQ(RGB(centre[2], centre[1], centre[0]), RGB(0x30, 0x80, 0xC0));
    // Other formats and broken headers have no size here.
    HGLOBAL small = blockOf(orlo::test::pattern(8, 8, 24));
    ASSERT_TRUE(OrloSaveFile(small, winPath(dir / "s.bmp").c_str(), 0, nullptr));
    EXPECT_FALSE(OrloGetFileImageSize(winPath(dir / "s.bmp").c_str(), &w, &h));
    // The file ends right after the PNG signature, before any header that could hold a size.
    orlo::test::writeBytes(dir / "cut.png", orlo::Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'});
    EXPECT_FALSE(OrloGetFileImageSize(winPath(dir / "cut.png").c_str(), &w, &h));
    GlobalFree(small);
}

// The row callback receives no context argument, so its state lives in globals that must be set
// before each load.
int g_rows;
int g_stopAt;
// Nonzero means continue. With g_stopAt at 10, row 9 gives 10 < 10, which is false, so ten rows
// are seen. Comparing row with g_rows also proves that rows arrive in order from 0.
int countRows(HGLOBAL dib, int row) {
    EXPECT_TRUE(dib);
    EXPECT_EQ(row, g_rows);
    ++g_rows;
    return row + 1 < g_stopAt;
}

TEST(OrloFiles, JpegRowCallbackSeesEveryRowAndCanStop) {
    fs::path dir = orlo::test::scratch();
    std::string path = winPath(dir / "r.jpg");
    HGLOBAL black = OrloDibNew(40, 30, 24, 0, RGB(0, 0, 0));
    ASSERT_TRUE(OrloSaveFile(black, path.c_str(), ORLO_FMT_JPEG, nullptr));
    g_rows = 0;
    g_stopAt = 1000;
    HGLOBAL all = OrloLoadJpgFileThumbnailEx(path.c_str(), 0, 0, countRows, 0);
    EXPECT_EQ(g_rows, 30);
    // Row 0 of at() is the bottom of the picture, so this checks the last row decoded. The bound
    // of 8 leaves room for JPEG loss.
    EXPECT_LT(pictureOf(all).at(5, 0).g, 8);
    g_rows = 0;
    g_stopAt = 10;
    HGLOBAL part = OrloLoadJpgFileThumbnailEx(path.c_str(), 0, 0, countRows, 0);
    // Stopping from the row callback still yields a picture, unlike the abort function, which
    // makes the open return null.
    ASSERT_TRUE(part);
    EXPECT_EQ(g_rows, 10);
    Image p = pictureOf(part);
    EXPECT_LT(p.at(5, 29).g, 8);    // top rows decoded
    EXPECT_EQ(p.at(5, 0).g, 255);   // the rest left white
    for (HGLOBAL h : {black, all, part}) GlobalFree(h);
}

std::vector<int> g_percent;
int g_abortAfter;
void onProgress(int percent) { g_percent.push_back(percent); }
// Nonzero means stop, the opposite of countRows. The decision depends on how many reports
// onProgress has stored, so g_percent must be cleared before each read.
int onAbort() { return int(g_percent.size()) >= g_abortAfter; }

TEST(OrloFiles, ProgressIsReportedAndAbortStopsTheRead) {
    fs::path dir = orlo::test::scratch();
    std::string path = winPath(dir / "big.bmp");
    // 2048 rows of 192 bytes make 393216 bytes of pixels, enough for the read to report several
    // times.
    HGLOBAL dib = OrloDibNew(64, 2048, 24, 0, RGB(1, 2, 3));
    ASSERT_TRUE(OrloSaveFile(dib, path.c_str(), 0, nullptr));
    // The setters return the function installed before, which is kept so that it can be put back
    // at the end; otherwise later reads would still call these two.
    OrloProgressFunc oldProgress = SetProgressFunc(onProgress);
    OrloAbortFunc oldAbort = SetAbortFunc(onAbort);
    EXPECT_EQ(SetProgressFunc(onProgress), onProgress);
    g_percent.clear();
    // A count this high is not reached, so the first read runs to its end.
    g_abortAfter = 1 << 30;
    HGLOBAL back = OrloOpenFile(path.c_str(), 0, 0);
    EXPECT_TRUE(back);
    ASSERT_GE(g_percent.size(), 4u);
    EXPECT_TRUE(std::is_sorted(g_percent.begin(), g_percent.end()));
    g_percent.clear();
    g_abortAfter = 2;
    EXPECT_FALSE(OrloOpenFile(path.c_str(), 0, 0));
    // Abort turns true once the second report is stored, and no third may follow it.
    EXPECT_EQ(g_percent.size(), 2u);
    EXPECT_EQ(SetProgressFunc(oldProgress), onProgress);
    EXPECT_EQ(SetAbortFunc(oldAbort), onAbort);
    GlobalFree(back);
    GlobalFree(dib);
}

TEST(OrloFiles, TransparencyBecomesTheLayerMask) {
    fs::path dir = orlo::test::scratch();
    Image im = orlo::test::pattern(6, 4, 24);
    orlo::Bytes alpha(24);
    // One alpha byte per pixel, 6 * 4 = 24, rising by 10 up to 230, so a mask value tells which
    // pixel it came from.
    for (size_t i = 0; i < 24; ++i) alpha[i] = uint8_t(i * 10);
    orlo::test::writeBytes(dir / "a.png", *orlo::writePng(im, &alpha, 0));
    std::string path = winPath(dir / "a.png");
    HGLOBAL doc = OrloOpenFileAsImage(path.c_str(), 0, nullptr);
    ASSERT_TRUE(doc);
    auto* li = static_cast<LayeredImage*>(GlobalLock(doc));
    // The pointer li is valid only while doc is locked, so the mask is copied out before the
    // unlock. Row 0, column 5 is index 5, value 50; row 3, column 0 is index 18, value 180.
    Image mask = pictureOf(OrloHandleFromField(li->layers[0].mask));
    EXPECT_EQ(mask.row(0)[5], 50);
    EXPECT_EQ(mask.row(3)[0], 180);
    GlobalUnlock(doc);
    OrloImageDelete(doc);
    // The flat picture is composited over white.
    HGLOBAL flat = OrloOpenFile(path.c_str(), 0, 0);
    // Alpha is 0 at this pixel, so nothing of its own colour remains.
    EXPECT_EQ(pictureOf(flat).at(0, 0), (orlo::Rgb{255, 255, 255, 0}));
    GlobalFree(flat);
}

}  // namespace
