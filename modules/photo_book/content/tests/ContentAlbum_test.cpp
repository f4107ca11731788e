/*
 * Checks content albums down to the byte: how a picture becomes a record, how records are kept,
 * saved and read back, and how stale ones are renewed. A record is one global memory block, and an
 * album holds a table of references to such blocks. Most cases make records from generated
 * pictures, add them to an album and compare copies of the bytes at fixed offsets. A record is not
 * freed by the test once an album has it, while source pictures and fetched thumbnails are. The
 * last cases cover the scroll position kept per album and the thumbnail path.
 */
#include "ContentAlbum.h"
#include "ContentFixture.h"
#include "TemplateEntry.h"

#include "project_engine/ProjectDialogs.h"
#include "support/Paths.h"

#include <gtest/gtest.h>

using namespace content_fixture;
using folivra::AlbumItem;
using folivra::ContentAlbum;

namespace {

// Source size first, then the thumbnail size expected from it.
struct SizeCase {
    int w, h, tw, th;
};

TEST(ContentAlbumItem, ThumbnailFitsInto120AndTheRecordHoldsEveryField) {
    // The longer side is brought down to 120 and the other follows: 300x200 gives 200 * 120 / 300
    // = 80 rows. 121x1 works out just under one row and must still give 1, since a thumbnail
    // without rows would hold no picture. 80x60 already fits and is not enlarged.
    for (const SizeCase& c : {SizeCase{1000, 10, 120, 1}, SizeCase{300, 200, 120, 80}, SizeCase{200, 300, 80, 120},
                              SizeCase{80, 60, 80, 60}, SizeCase{121, 1, 120, 1}}) {
        HGLOBAL dib = OrloDibNew(c.w, c.h, 24, 72, RGB(1, 2, 3));
        // Offset 24 of a bitmap header is its horizontal resolution. It is read from the source so
        // that the record can be compared with whatever value the picture was really given.
        const uint32_t resolution = u32At(bytesOf(dib), 24);
        HGLOBAL record = ContentAlbum::MakeItem(dib, "Z:\\c\\a.jpg", "cap", 1, 2, 3);
        GlobalFree(dib);
        ASSERT_TRUE(record) << c.w << "x" << c.h;
        const std::vector<uint8_t> r = bytesOf(record);
        GlobalFree(record);
        // Bitmap rows are rounded up to a multiple of four bytes; 120 pixels take 360.
        const std::size_t rowBytes = (std::size_t(c.tw) * 3 + 3) / 4 * 4;
        // The pixels start at 328, after the record's fields and a 40-byte bitmap header at 288,
        // and ten more bytes follow them. For 300x200 that makes 328 + 360 * 80 + 10 = 29138.
        EXPECT_EQ(r.size(), 328 + rowBytes * c.th + 10);
        // 276 and 278 hold the thumbnail's size, while 266, 268 and 270 keep the depth and size of
        // the source picture.
        EXPECT_EQ(u16At(r, 276), c.tw);
        EXPECT_EQ(u16At(r, 278), c.th);
        EXPECT_EQ(u16At(r, 266), 24);
        EXPECT_EQ(u16At(r, 268), c.w);
        EXPECT_EQ(u16At(r, 270), c.h);
        EXPECT_EQ(u32At(r, 280), 40 + rowBytes * c.th);
        // From here the offsets are those of a standard bitmap header moved by 288: width at 4
        // becomes 292, height at 8 becomes 296, image size at 20 becomes 308.
        EXPECT_EQ(u32At(r, 288), 40u);
        EXPECT_EQ(u32At(r, 292), uint32_t(c.tw));
        EXPECT_EQ(u32At(r, 296), uint32_t(c.th));
        EXPECT_EQ(u16At(r, 300), 1);
        EXPECT_EQ(u16At(r, 302), 24);
        EXPECT_EQ(u32At(r, 308), rowBytes * c.th);
        EXPECT_EQ(u32At(r, 312), resolution);
        EXPECT_EQ(u32At(r, 316), resolution);
        EXPECT_STREQ(reinterpret_cast<const char*>(&r[8]), "Z:\\c\\a.jpg");
        EXPECT_STREQ(reinterpret_cast<const char*>(&r[136]), "cap");
        EXPECT_EQ(u16At(r, 152), 1);
        EXPECT_EQ(u16At(r, 154), 2);
        EXPECT_EQ(u16At(r, 156), 3);
        // The mark at 264 tells a relative path from a full one; 0 means the path is used as it
        // stands.
        EXPECT_EQ(u16At(r, 264), 0);
        EXPECT_EQ(r[328], 3) << "blue first";
        EXPECT_EQ(r[330], 1);
    }
    EXPECT_EQ(ContentAlbum::MakeItem(nullptr, "Z:\\a.jpg", "", 1, 1, 1), nullptr);
}

// Palette and 16-bit pictures are turned into 24-bit thumbnails.
TEST(ContentAlbumItem, ReadsEveryDepthThroughItsPalette) {
    // Each palette case picks colour 1 in its own packing: the whole byte at 8 bits, the high half
    // of 0x10 at 4 bits, the top bit of 0x80 at 1 bit. The 16-bit pixel is stored low byte first,
    // and its five-bit 31 becomes 31 * 8 = 0xF8.
    struct DepthCase {
        int bits;
        uint8_t pixel;        // first byte of the only row
        uint8_t secondByte;   // for 16 bits
        uint8_t b, g, r;      // expected colour of pixel 0
    } cases[] = {
        {8, 1, 0, 0x30, 0x20, 0x10}, {4, 0x10, 0, 0x30, 0x20, 0x10}, {1, 0x80, 0, 0x30, 0x20, 0x10},
        {16, 0x1F, 0x7C, 0xF8, 0x00, 0xF8},  // 0x7C1F: red 31, green 0, blue 31
    };
    for (const DepthCase& c : cases) {
        const int colours = c.bits <= 8 ? 2 : 0;
        // Header, palette and a single row, which takes four bytes even for one pixel.
        std::vector<uint8_t> dib(40 + colours * 4 + 4, 0);
        BITMAPINFOHEADER h{};
        h.biSize = 40;
        h.biWidth = 1;
        h.biHeight = 1;
        h.biPlanes = 1;
        h.biBitCount = WORD(c.bits);
        // The palette has just two colours, so the count must be given. Zero would stand for the
        // full palette, 256 colours at 8 bits, and the pixel would be looked for past the end of
        // the block.
        h.biClrUsed = DWORD(colours);
        std::memcpy(dib.data(), &h, 40);
        if (colours) {
            const uint8_t palette[8] = {0, 0, 0, 0, 0x30, 0x20, 0x10, 0};
            std::memcpy(&dib[40], palette, 8);
        }
        dib[40 + colours * 4] = c.pixel;
        dib[41 + colours * 4] = c.secondByte;
        HGLOBAL source = blockOf(dib);
        HGLOBAL record = ContentAlbum::MakeItem(source, "Z:\\p.bmp", "", 1, 1, 1);
        GlobalFree(source);
        ASSERT_TRUE(record) << c.bits;
        const std::vector<uint8_t> r = bytesOf(record);
        GlobalFree(record);
        // The record remembers the depth of the source, although its thumbnail is 24-bit.
        EXPECT_EQ(u16At(r, 266), c.bits);
        EXPECT_EQ(r[328], c.b) << c.bits;
        EXPECT_EQ(r[329], c.g) << c.bits;
        EXPECT_EQ(r[330], c.r) << c.bits;
    }
}

// A long path runs over the caption and the values but never reaches the
// relative-path mark; a path the record cannot hold gets no record.
TEST(ContentAlbumItem, LongPathsStopBeforeTheRelativeMark) {
    // The path begins at 8 and the mark is at 264, which leaves 256 bytes: 255 characters and the
    // closing zero. One character more would put that zero on the mark, so no record is made.
    const std::string longest = "Z:\\" + std::string(252, 'a');
    ASSERT_EQ(longest.size(), 255u);
    HGLOBAL record = recordOf(longest);
    ASSERT_TRUE(record);
    const std::vector<uint8_t> r = bytesOf(record);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&r[8])), longest);
    EXPECT_EQ(u16At(r, 264), 0);
    EXPECT_EQ(u16At(r, 266), 24);
    ContentAlbum album;
    album.AddItem(record);
    char path[MAX_PATH];
    ASSERT_EQ(album.GetItemPath(0, path), 1);
    EXPECT_EQ(std::string(path), longest);
    EXPECT_EQ(recordOf(longest + "b"), nullptr);
}

TEST(ContentAlbum, SavedAndReopenedKeepsFlagsOrderAndBytes) {
    const fs::path dir = freshFolder("album_roundtrip");
    const std::string file = winPath(dir / "Land_Theme_Spring.fls");
    ContentAlbum album;
    std::vector<std::vector<uint8_t>> written;
    // The names are out of alphabetical order, so an album that sorted its records would fail the
    // comparison below.
    for (const char* name : {"b.jpg", "a.jpg", "c.jpg"}) {
        HGLOBAL record = recordOf(std::string("Z:\\c\\") + name);
        written.push_back(bytesOf(record));
        ASSERT_EQ(album.AddItem(record), int(written.size()) - 1);
    }
    // The flags come from a file; one written with the value shows they are handed back.
    AlbumFileInfo info{};
    info.flags = 0x1234;
    info.count = uint32_t(album.Count());
    // The album's own table is lent to the file structure, so `album` has to live until the save
    // is done.
    info.records = album.Table();
    ASSERT_TRUE(FLS_SaveFile(0, file.c_str(), &info));

    ContentAlbum back;
    ASSERT_EQ(back.Open(file.c_str()), 1);
    EXPECT_STREQ(back.Name(), "Land_Theme_Spring.fls");
    EXPECT_EQ(back.Flags(), 0x1234);
    ASSERT_EQ(back.Count(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(bytesOf(back.ItemAt(i)), written[i]) << i;
    // The first file was written directly with chosen flags; this one goes through the album's own
    // Save, which must carry flags and records on.
    const std::string again = winPath(dir / "again.fls");
    ASSERT_EQ(back.Save(again.c_str()), 1);
    ContentAlbum third;
    ASSERT_EQ(third.Open(again.c_str()), 1);
    EXPECT_EQ(third.Flags(), 0x1234);
    ASSERT_EQ(third.Count(), 3);
    EXPECT_EQ(bytesOf(third.ItemAt(2)), written[2]);

    ContentAlbum missing;
    missing.AddItem(recordOf("Z:\\x.jpg"));
    EXPECT_EQ(missing.Open(winPath(dir / "none.fls").c_str()), 0);
    EXPECT_EQ(missing.Count(), 0) << "a failed read leaves the album empty";
}

TEST(ContentAlbum, FindRemoveAndThumbnails) {
    ContentAlbum album;
    EXPECT_EQ(album.FindPath("Z:\\a.jpg"), -1);
    EXPECT_EQ(album.RemoveItem(0), 0);
    EXPECT_EQ(album.GetThumbnail(0), nullptr);
    EXPECT_EQ(album.AddItem(nullptr), -1);
    album.AddItem(recordOf("Z:\\Content\\Spring-Page1.jpg", 300, 200));
    album.AddItem(recordOf("Z:\\Content\\Spring-Page2.jpg"));
    album.AddItem(recordOf("Z:\\Content\\Spring-Page3.jpg"));
    // The search ignores letter case but wants the whole path; the beginning of one, as in the
    // next line, finds nothing.
    EXPECT_EQ(album.FindPath("z:\\CONTENT\\spring-page2.JPG"), 1);
    EXPECT_EQ(album.FindPath("Z:\\Content\\Spring-Page"), -1);

    // The thumbnail comes back as a bitmap block of its own, with width at 4 and height at 8, and
    // the caller frees it.
    HGLOBAL thumb = album.GetThumbnail(0);
    ASSERT_TRUE(thumb);
    const std::vector<uint8_t> t = bytesOf(thumb);
    GlobalFree(thumb);
    EXPECT_EQ(u32At(t, 4), 120u);
    EXPECT_EQ(u32At(t, 8), 80u);
    EXPECT_EQ(album.GetThumbnail(3), nullptr);
    EXPECT_EQ(album.GetThumbnail(-1), nullptr);

    folivra::TemplateEntry entry;
    ASSERT_EQ(album.GetItemInfo(0, &entry), 1);
    EXPECT_EQ(entry.sourceWidth, 300);
    EXPECT_EQ(entry.sourceHeight, 200);
    EXPECT_EQ(album.GetItemInfo(5, &entry), 0);

    char path[MAX_PATH] = "x";
    EXPECT_EQ(album.GetItemPath(7, path), 0);
    EXPECT_STREQ(path, "");

    // An index past the end is taken as the last record, yet on an empty album removal returns 0,
    // as checked at the top.
    ASSERT_EQ(album.RemoveItem(99), 1) << "past the end removes the last";
    EXPECT_EQ(album.Count(), 2);
    EXPECT_EQ(album.FindPath("Z:\\Content\\Spring-Page3.jpg"), -1);
    ASSERT_EQ(album.RemoveItem(0), 1);
    album.GetItemPath(0, path);
    EXPECT_STREQ(path, "Z:\\Content\\Spring-Page2.jpg");
    ASSERT_EQ(album.RemoveItem(0), 1);
    EXPECT_EQ(album.Count(), 0);
    EXPECT_EQ(album.Table(), nullptr) << "the last record takes the table with it";
}

// Records from a file are outside bytes: a thumbnail that does not fit its
// record, or a path without its end, is dropped when the album is read; the
// clip-art albums' records with no size fields are kept.
TEST(ContentAlbum, UnsoundRecordsAreDroppedOnOpen) {
    const fs::path dir = freshFolder("album_unsound");
    const std::string file = winPath(dir / "mixed.fls");
    std::vector<uint8_t> good = bytesOf(recordOf("Z:\\good.jpg"));
    std::vector<uint8_t> noSizes = good;
    // Clears the thumbnail's width, height and byte size, but leaves the embedded bitmap header,
    // from which the picture can still be measured.
    std::fill(noSizes.begin() + 276, noSizes.begin() + 284, 0);
    std::vector<uint8_t> tooTall = good;
    tooTall[296] = 200;  // the header claims more rows than the record holds
    std::vector<uint8_t> unended = good;
    // Fills all 256 path bytes up to the relative mark, leaving no closing zero.
    std::fill(unended.begin() + 8, unended.begin() + 264, 'x');
    // Cut at 300, inside the bitmap header that starts at 288.
    std::vector<uint8_t> shortRecord(good.begin(), good.begin() + 300);

    HGLOBAL table = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 5 * 4);
    auto* refs = static_cast<uint32_t*>(GlobalLock(table));
    int n = 0;
    for (const auto* bytes : {&good, &tooTall, &noSizes, &unended, &shortRecord})
        refs[n++] = FoliosetRecordRef(blockOf(*bytes));
    GlobalUnlock(table);
    AlbumFileInfo info{};
    info.count = 5;
    info.records = table;
    ASSERT_TRUE(FLS_SaveFile(0, file.c_str(), &info));
    refs = static_cast<uint32_t*>(GlobalLock(table));
    // Saving leaves the blocks with the test, so each record is freed through its reference before
    // the table that lists them.
    for (int i = 0; i < 5; ++i)
        GlobalFree(FoliosetRecordHandle(refs[i]));
    GlobalUnlock(table);
    GlobalFree(table);

    ContentAlbum album;
    ASSERT_EQ(album.Open(file.c_str()), 1);
    EXPECT_EQ(album.Count(), 2);
    EXPECT_EQ(album.DroppedRecords(), 3);
    // The kept records close up: the one without sizes was third in the file and is now at index
    // 1.
    EXPECT_EQ(bytesOf(album.ItemAt(1)), noSizes);
    HGLOBAL thumb = album.GetThumbnail(1);
    EXPECT_TRUE(thumb) << "a record without size fields still serves its thumbnail";
    GlobalFree(thumb);
}

TEST(ContentAlbum, RefreshMakesRelativePathsAbsoluteAndRebuildsStaleRecords) {
    const fs::path dir = freshFolder("album_refresh");
    writePicture(dir / "big.bmp", 300, 200, RGB(0, 0, 255));
    writePicture(dir / "small.bmp", 80, 60, RGB(0, 255, 0));
    ContentAlbum album;
    album.AddItem(recordOf(winPath(dir / "big.bmp"), 300, 200));
    album.AddItem(recordOf(winPath(dir / "small.bmp"), 80, 60));
    // The big one's record was made from this very file: the first refresh
    // leaves it alone, the small one is rebuilt every time.
    HGLOBAL big = album.ItemAt(0);
    EXPECT_EQ(album.Refresh(), 1);
    // The same handle means the block was not replaced; a rebuilt record would be a new one.
    EXPECT_EQ(album.ItemAt(0), big);
    EXPECT_EQ(album.Refresh(), 1) << "a picture smaller than 120 on both sides is rebuilt on every refresh";

    // A changed file is rebuilt from its new picture.
    ContentAlbum stale;
    stale.AddItem(recordOf(winPath(dir / "big.bmp"), 300, 200));
    // The file changes after its record was made, so the record still describes 300x200. The new
    // 150x300 picture is scaled by 120 / 300, which gives the 60x120 expected below.
    writePicture(dir / "big.bmp", 150, 300, RGB(255, 0, 0));
    ASSERT_EQ(stale.Refresh(), 1);
    std::vector<uint8_t> r = bytesOf(stale.ItemAt(0));
    EXPECT_EQ(u16At(r, 276), 60);
    EXPECT_EQ(u16At(r, 278), 120);
    EXPECT_EQ(r[330], 255) << "red from the new file";

    // A relative record is joined to the module's folder.
    char module[MAX_PATH];
    GetModuleFolder(module);
    const fs::path hostModule = fs::path(std::string(module).substr(2));
    std::vector<uint8_t> relative = bytesOf(recordOf("Contents\\missing.jpg"));
    // Sets the relative mark by hand, since a freshly made record carries 0.
    relative[264] = 1;
    ContentAlbum rel;
    rel.AddItem(blockOf(relative));
    // The file does not exist, so the record keeps its picture; the path changes.
    rel.AddItem(recordOf(winPath(dir / "big.bmp"), 150, 300));
    ASSERT_EQ(rel.Refresh(), 1);
    char path[MAX_PATH];
    rel.GetItemPath(0, path);
    EXPECT_EQ(std::string(path), std::string(module) + "Contents\\missing.jpg");
    // The mark must be cleared along with the change of path, or the next refresh would join the
    // module's folder on a second time.
    EXPECT_EQ(bytesOf(rel.ItemAt(0))[264], 0);
    (void)hostModule;
}

TEST(AlbumPositions, LayoutAlbumsShareOnePosition) {
    EXPECT_EQ(folivra::ReadAlbumPos("Never.fls"), 0);
    // One write has to reach both the Port.fls and Land.fls keys, so either album reads 3. The
    // theme album only begins with "Land" and keeps its own 5, which shows that whole names are
    // compared.
    folivra::WriteAlbumPos(3, "port.fls");
    folivra::WriteAlbumPos(5, "Land_Theme_Spring.fls");
    char ini[MAX_PATH];
    GetModuleIniPath(ini);
    // The default of -1 tells a missing key from a stored position, as 0 is itself a valid one.
    EXPECT_EQ(GetPrivateProfileIntA("ALBUMPOS", "Port.fls", -1, ini), 3);
    EXPECT_EQ(GetPrivateProfileIntA("ALBUMPOS", "Land.fls", -1, ini), 3);
    EXPECT_EQ(folivra::ReadAlbumPos("LAND.FLS"), 3);
    EXPECT_EQ(folivra::ReadAlbumPos("Land_Theme_Spring.fls"), 5);
    EXPECT_EQ(GetPrivateProfileIntA("ALBUMPOS", "port.fls_", -1, ini), -1);
}

TEST(AlbumThumbPath, ThumbFolderBesideTheFile) {
    char out[MAX_PATH];
    // The folder goes in between the path and the file name, which stays the same; an empty path
    // gives 0.
    ASSERT_EQ(folivra::GetAlbumThumbPath("C:\\P\\Contents\\Bk\\sea.jpg", out), 1);
    EXPECT_STREQ(out, "C:\\P\\Contents\\Bk\\Thumb\\sea.jpg");
    EXPECT_EQ(folivra::GetAlbumThumbPath("", out), 0);
}

}  // namespace
