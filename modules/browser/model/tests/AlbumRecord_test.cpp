// Album item records: thumbnail sizes, pixels from every source depth, the
// byte layout, and the round trip through the album library.
#include "model/AlbumSave.h"

#include "folioset/Folioset.h"
#include "util/BrowserFolders.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace browser;

// The host path must be absolute: /tmp/a.jpg becomes Z:\tmp\a.jpg, while a relative path would
// give a name relative to the drive's current folder.
std::string windowsPath(const fs::path& host) {
    std::string path = "Z:" + host.string();
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}
// LH_SANDBOX must be set before the tests run, because a path cannot be built from the null that
// getenv gives for an unset variable.
fs::path sandbox() { return std::getenv("LH_SANDBOX"); }

// Reading byte by byte needs no alignment. The top byte is cast before its shift because as an int
// a value of 0x80 or more would reach the sign bit.
uint32_t le32(const uint8_t* p, std::size_t at) {
    return p[at] | (p[at + 1] << 8) | (p[at + 2] << 16) | (static_cast<uint32_t>(p[at + 3]) << 24);
}
uint16_t le16(const uint8_t* p, std::size_t at) { return static_cast<uint16_t>(p[at] | (p[at + 1] << 8)); }

// A bottom-up DIB of the depth; `index(x, y)` gives a palette index (depths up
// to 8) or the raw pixel value (16 and 24 bits, 24 as 0xRRGGBB).
HGLOBAL makeDib(int w, int h, int bpp, int tableEntries, std::function<uint32_t(int, int)> value,
                uint32_t clrUsed) {
    // Rows are padded to whole 32-bit words: 150 pixels take 452 bytes at 24 bits, 152 at 8 bits
    // and 20 at 1 bit.
    const int stride = ((w * bpp + 31) / 32) * 4;
    const std::size_t size = 40 + tableEntries * 4 + static_cast<std::size_t>(stride) * h;
    // The zero fill matters: the 4-bit and 1-bit cases below OR their pixels into bytes that must
    // start at 0.
    HGLOBAL dib = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    auto* p = static_cast<uint8_t*>(GlobalLock(dib));
    // The two resolutions differ, so a record that swapped them would fail the header check in the
    // field test. clrUsed is passed apart from tableEntries so that a table can be present while
    // the header says 0.
    BITMAPINFOHEADER hdr = {40, w, h, 1, static_cast<WORD>(bpp), 0, static_cast<DWORD>(stride * h), 2835, 3780,
                            clrUsed, 0};
    std::memcpy(p, &hdr, 40);
    // Entry 10 is blue 10, green 245, red 30. Red wraps above entry 85: entry 100 gives 300,
    // stored as 44. The palette lambda in the depth test repeats this formula, so the two must
    // change together.
    for (int i = 0; i < tableEntries; ++i) {
        p[40 + i * 4] = static_cast<uint8_t>(i);            // blue
        p[40 + i * 4 + 1] = static_cast<uint8_t>(255 - i);  // green
        p[40 + i * 4 + 2] = static_cast<uint8_t>(i * 3);    // red
    }
    uint8_t* bits = p + 40 + tableEntries * 4;
    // The height is positive, so y counts stored rows and y = 0 is the bottom line of the picture.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* row = bits + static_cast<std::size_t>(y) * stride;
            uint32_t v = value(x, y);
            switch (bpp) {
            case 24: row[x * 3] = v & 0xFF; row[x * 3 + 1] = (v >> 8) & 0xFF; row[x * 3 + 2] = (v >> 16) & 0xFF; break;
            case 16: row[x * 2] = v & 0xFF; row[x * 2 + 1] = (v >> 8) & 0xFF; break;
            case 8: row[x] = static_cast<uint8_t>(v); break;
            // The even pixel of a pair takes the high half of the byte, the odd one the low half.
            case 4: row[x / 2] |= static_cast<uint8_t>((x & 1) ? v : v << 4); break;
            // The leftmost of eight pixels is the highest bit: x = 0 shifts by 7, x = 7 by 0.
            case 1: row[x / 8] |= static_cast<uint8_t>(v << (7 - (x & 7))); break;
            }
        }
    GlobalUnlock(dib);
    return dib;
}

// Thumbnail pixel (x, y) of a record as 0xRRGGBB.
uint32_t thumbPixel(HGLOBAL record, int x, int y) {
    // The width at 276 gives the row stride, and the pixels start at 328, right after the 40-byte
    // header at 288, since a 24-bit thumbnail has no colour table. y counts stored rows as in
    // makeDib, so both sides can be compared without flipping.
    auto* r = static_cast<uint8_t*>(GlobalLock(record));
    const int w = le16(r, 276);
    const int stride = ((w * 24 + 31) / 32) * 4;
    const uint8_t* px = r + 328 + static_cast<std::size_t>(y) * stride + x * 3;
    uint32_t v = px[0] | (px[1] << 8) | (px[2] << 16);
    GlobalUnlock(record);
    return v;
}

// The 1234 bytes are the file size that the field test expects at offset 0. The content is no real
// JPEG; the expected pixels come from the DIB. The temporary stream closes at the end of its
// statement, so the file is complete before its path is returned.
std::string samplePath() {
    fs::path file = sandbox() / "record-photo.jpg";
    std::ofstream(file, std::ios::binary) << std::string(1234, 'x');
    return windowsPath(file);
}

}  // namespace

// The longer side becomes 100 and the other follows: 480 * 100 / 640 = 75. A 50 x 30 picture is
// not enlarged, and 1000 x 3, whose height would come to 0.3, keeps at least 1 pixel.
TEST(AlbumRecord, ThumbnailSizesKeepTheAspectWithinOneHundred) {
    struct Case {
        int w, h, tw, th;
    } cases[] = {{640, 480, 100, 75}, {480, 640, 75, 100}, {50, 30, 50, 30}, {1000, 3, 100, 1}, {100, 100, 100, 100}};
    for (const Case& c : cases) {
        SIZE s = AlbumThumbnailSize(c.w, c.h);
        EXPECT_EQ(s.cx, c.tw) << c.w << "x" << c.h;
        EXPECT_EQ(s.cy, c.th) << c.w << "x" << c.h;
    }
}

TEST(AlbumRecord, NearestNeighbourPixelsFromEveryDepth) {
    // 200 x 100 sources: thumbnail pixel (x, y) is source pixel (2x, 2y).
    auto palette = [](uint32_t i) { return (i * 3 & 0xFF) << 16 | (255 - i) << 8 | i; };
    // Five bits are widened by a plain shift, so full intensity 31 becomes 248, not 255.
    auto rgb555 = [](uint32_t v) { return ((v >> 10 & 31) << 3) << 16 | ((v >> 5 & 31) << 3) << 8 | (v & 31) << 3; };
    // The 8-bit source appears twice: a clrUsed of 0 stands for a full table of 256 entries, and
    // taking it as no table would read the pixels from the wrong place.
    struct Case {
        int bpp, entries;
        uint32_t clrUsed;
        std::function<uint32_t(int, int)> value;
        std::function<uint32_t(uint32_t)> colour;
    } cases[] = {
        {24, 0, 0, [](int x, int y) { return static_cast<uint32_t>(x << 16 | y << 8 | ((x ^ y) & 0xFF)); },
         [](uint32_t v) { return v; }},
        {16, 0, 0, [](int x, int y) { return static_cast<uint32_t>((x % 32) | (y % 32) << 5 | ((x + y) % 32) << 10); },
         rgb555},
        {8, 256, 256, [](int x, int y) { return static_cast<uint32_t>((x + 3 * y) % 256); }, palette},
        {8, 256, 0, [](int x, int y) { return static_cast<uint32_t>((x + 3 * y) % 256); }, palette},
        {4, 16, 16, [](int x, int y) { return static_cast<uint32_t>((x / 2 + y) % 16); }, palette},
        {1, 2, 2, [](int x, int y) { return static_cast<uint32_t>((x / 2 + y / 2) % 2); }, palette},
    };
    const std::string path = samplePath();
    for (const Case& c : cases) {
        HGLOBAL dib = makeDib(200, 100, c.bpp, c.entries, c.value, c.clrUsed);
        HGLOBAL record = BuildAlbumItem(dib, path.c_str(), nullptr, 1, 1, 1);
        ASSERT_NE(record, nullptr) << c.bpp;
        for (auto [x, y] : {std::pair{0, 0}, {1, 0}, {37, 11}, {50, 25}, {99, 49}, {98, 48}}) {
            // In the 24-bit case, thumbnail pixel (37, 11) is source pixel (74, 22): red 74, green
            // 22, blue 74 ^ 22 = 92, so 0x4A165C.
            EXPECT_EQ(thumbPixel(record, x, y), c.colour(c.value(2 * x, 2 * y)))
                << c.bpp << " bits, used " << c.clrUsed << ", at " << x << "," << y;
        }
        GlobalFree(record);
        GlobalFree(dib);
    }
}

TEST(AlbumRecord, EveryFieldOfARealRecordSitsAtItsOffset) {
    const std::string path = samplePath();
    struct stat st = {};
    ASSERT_EQ(stat((sandbox() / "record-photo.jpg").c_str(), &st), 0);
    HGLOBAL dib = makeDib(640, 480, 24, 0, [](int, int) { return 0x102030u; }, 0);
    // "Ferien in Österreich" is cut to 15 bytes on a whole character: "Ferien in Öste" is 15 bytes.
    HGLOBAL record = BuildAlbumItem(dib, path.c_str(), "Ferien in \xC3\x96sterreich", 1, 2, 3);
    ASSERT_NE(record, nullptr);
    const uint32_t pixelBytes = 300 * 75;  // 100 pixels of 3 bytes, already a multiple of 4
    const uint32_t dibSize = 40 + pixelBytes;
    // The DIB starts at 288, so the block must reach at least 10 bytes past its end: 22540 + 298 =
    // 22838.
    EXPECT_GE(GlobalSize(record), dibSize + 298);
    auto* r = static_cast<uint8_t*>(GlobalLock(record));
    EXPECT_EQ(le32(r, 0), 1234u);
    EXPECT_EQ(le32(r, 4), static_cast<uint32_t>(st.st_mtime));
    // The path field runs from 8 to 135, 128 bytes with its terminator, and the caption from 136
    // to 151.
    EXPECT_STREQ(reinterpret_cast<const char*>(r + 8), path.c_str());
    EXPECT_STREQ(reinterpret_cast<const char*>(r + 136), "Ferien in \xC3\x96ste");
    EXPECT_EQ(r + 136 + 15, std::find(r + 136, r + 152, 0)) << "terminated inside its 16 bytes";
    EXPECT_EQ(le16(r, 152), 1);
    EXPECT_EQ(le16(r, 154), 2);
    EXPECT_EQ(le16(r, 156), 3);
    for (std::size_t i = 158; i < 266; ++i)
        ASSERT_EQ(r[i], 0) << i;
    // Depth and size of the source picture come first; the thumbnail's own size follows at 276.
    EXPECT_EQ(le16(r, 266), 24);
    EXPECT_EQ(le16(r, 268), 640);
    EXPECT_EQ(le16(r, 270), 480);
    EXPECT_EQ(le32(r, 272), 0u);
    EXPECT_EQ(le16(r, 276), 100);
    EXPECT_EQ(le16(r, 278), 75);
    EXPECT_EQ(le32(r, 280), dibSize);
    EXPECT_EQ(le32(r, 284), 0u);
    // Word 3 packs two 16-bit fields, 1 plane in the low half and 24 bits in the high half. Words
    // 6 and 7 are the resolution carried over from the source DIB.
    const uint32_t header[10] = {40, 100, 75, 1 | 24u << 16, 0, pixelBytes, 2835, 3780, 0, 0};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(le32(r, 288 + 4 * i), header[i]) << "header word " << i;
    // The colour 0x102030 is stored blue first.
    EXPECT_EQ(r[328], 0x30);
    EXPECT_EQ(r[329], 0x20);
    EXPECT_EQ(r[330], 0x10);
    GlobalUnlock(record);
    GlobalFree(record);
    GlobalFree(dib);
}

// The path field holds 127 bytes and a terminator, so one more byte must give no record rather
// than a cut path. The file of the fitting path is not created here, yet a record is expected.
TEST(AlbumRecord, NoRecordForAPathThatDoesNotFitOrAMissingPicture) {
    HGLOBAL dib = makeDib(10, 10, 24, 0, [](int, int) { return 0u; }, 0);
    std::string fits = "Z:\\" + std::string(124, 'a');  // 127 bytes
    std::string tooLong = fits + "b";
    EXPECT_NE(HGLOBAL(nullptr), BuildAlbumItem(dib, fits.c_str(), nullptr, 1, 1, 1));
    EXPECT_EQ(BuildAlbumItem(dib, tooLong.c_str(), nullptr, 1, 1, 1), nullptr);
    EXPECT_EQ(BuildAlbumItem(nullptr, fits.c_str(), nullptr, 1, 1, 1), nullptr);
    GlobalFree(dib);
}

TEST(AlbumRecord, RecordsComeBackFromTheAlbumLibraryByteForByte) {
    const std::string path = samplePath();
    std::vector<HGLOBAL> records;
    for (int bpp : {24, 8, 1})
        records.push_back(BuildAlbumItem(makeDib(150, 90, bpp, bpp == 24 ? 0 : 1 << bpp,
                                                 [](int x, int y) { return static_cast<uint32_t>(x * 7 + y); }, 0),
                                         path.c_str(), "c", 1, 1, 1));
    AlbumFileInfo info = {};
    info.count = 3;
    // Each record takes a 4-byte reference in the table, 12 bytes for three, with 10 bytes to
    // spare.
    info.records = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 3 * 4 + 10);
    auto* table = static_cast<uint8_t*>(GlobalLock(info.records));
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(records[i], nullptr);
        // A handle can be wider than 4 bytes, so the table stores the library's 32-bit reference,
        // which FoliosetRecordHandle turns back into a handle after reading.
        uint32_t ref = FoliosetRecordRef(records[i]);
        std::memcpy(table + 4 * i, &ref, 4);
    }
    GlobalUnlock(info.records);
    const std::string file = windowsPath(sandbox() / "roundtrip.fls");
    ASSERT_NE(FoliosetWriteAlbum(0, file.c_str(), &info), 0);
    AlbumFileInfo back = {};
    ASSERT_NE(FoliosetReadAlbum(0, file.c_str(), &back), 0);
    ASSERT_EQ(back.count, 3u);
    auto* refs = static_cast<uint8_t*>(GlobalLock(back.records));
    for (int i = 0; i < 3; ++i) {
        HGLOBAL read = FoliosetRecordHandle(le32(refs, 4 * i));
        // Sizes must agree first, since the comparison below runs over the length of the block
        // read back.
        ASSERT_EQ(GlobalSize(read), GlobalSize(records[i])) << i;
        EXPECT_EQ(std::memcmp(GlobalLock(read), GlobalLock(records[i]), GlobalSize(read)), 0) << i;
        GlobalUnlock(read);
        GlobalUnlock(records[i]);
        GlobalFree(read);
        GlobalFree(records[i]);
    }
    GlobalUnlock(back.records);
    GlobalFree(back.records);
    GlobalFree(info.records);
}

// Names made only of dots are refused at any length, but leading dots before other characters
// pass. The two longest names test both sides of the length limit.
TEST(AlbumRecord, AlbumNamesThatCouldLeaveTheirFolderAreRefused) {
    struct Case {
        std::string name;
        int valid;
    } cases[] = {
        {"Holiday", 1}, {"x.y", 1}, {"..a", 1}, {"", 0}, {".", 0}, {"..", 0}, {"...", 0}, {"a\\b", 0},
        {"a/b", 0}, {"c:", 0}, {"a*", 0}, {"a?", 0}, {"a\"b", 0}, {"a<b", 0}, {"a|b", 0}, {"tab\tname", 0},
        {std::string(GetMaxAlbumNameLength(), 'n'), 1}, {std::string(GetMaxAlbumNameLength() + 1, 'n'), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsValidAlbumName(c.name.c_str()), c.valid) << "'" << c.name << "'";
    EXPECT_EQ(IsValidAlbumName(nullptr), 0);
}
