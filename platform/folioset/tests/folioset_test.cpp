// The album library: the album folder, records kept byte for byte, rewriting
// an album, damaged files, the bounded album list, record paths, and the
// library loaded by name.
#include "AlbumFile.h"
#include "folioset/Folioset.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// XDG_DOCUMENTS_DIR must be set before the tests run, since a std::string cannot be built from the
// null that getenv gives otherwise.
std::string documentsHost() { return std::string(std::getenv("XDG_DOCUMENTS_DIR")); }
// The same folder the library reaches through its backslash path, named here as std::filesystem
// sees it.
std::string albumsHost() { return documentsHost() + "/My Albums"; }

// Creates the folder as a side effect, which several tests count on. EXPECT is used because ASSERT
// cannot return from a function with a result.
std::string albumFolder() {
    char folder[MAX_PATH] = {};
    EXPECT_EQ(FoliosetGetAlbumFolder(folder), 1);
    return folder;
}

// A record as the browser builds it: size, time, the path at 8, then thumbnail bytes.
std::vector<uint8_t> recordBytes(const std::string& path, std::size_t extra, unsigned seed) {
    std::vector<uint8_t> r(328 + extra, 0);
    // A fixed seed gives the same bytes on every run, and different seeds keep the records of one
    // album distinct.
    std::mt19937 rng(seed);
    for (auto& b : r)
        b = static_cast<uint8_t>(rng());
    // Clears the random bytes first. The path is then copied with its own zero, so even a
    // 200-character path that passes the cleared 128 bytes ends properly.
    std::memset(r.data() + 8, 0, 128);
    std::memcpy(r.data() + 8, path.c_str(), path.size() + 1);
    return r;
}

// The caller owns the returned block. bytes must not be empty, as a movable block of size 0 cannot
// be locked.
HGLOBAL block(const std::vector<uint8_t>& bytes) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
    GlobalUnlock(h);
    return h;
}

// Takes the length from GlobalSize, so the byte-for-byte comparisons also rely on a block
// reporting exactly the size that was asked for.
std::vector<uint8_t> bytesOf(HGLOBAL h) {
    auto* p = static_cast<const uint8_t*>(GlobalLock(h));
    std::vector<uint8_t> out(p, p + GlobalSize(h));
    GlobalUnlock(h);
    return out;
}

// An AlbumFileInfo over new blocks of the records (the caller frees them with freeInfo).
AlbumFileInfo infoOf(const std::vector<std::vector<uint8_t>>& records, const char* title = "", uint16_t flags = 0) {
    AlbumFileInfo info{};
    // info starts zeroed and the copy stops one byte short, so the title always ends in a zero.
    std::strncpy(info.title, title, sizeof info.title - 1);
    info.flags = flags;
    info.count = static_cast<uint32_t>(records.size());
    info.records = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, records.size() * kAlbumRecordRefBytes + 10);
    auto* refs = static_cast<uint32_t*>(GlobalLock(info.records));
    for (std::size_t i = 0; i < records.size(); ++i)
        refs[i] = FoliosetRecordRef(block(records[i]));
    GlobalUnlock(info.records);
    return info;
}

// Copies the record contents out, so the result stays valid after freeInfo.
std::vector<std::vector<uint8_t>> recordsOf(const AlbumFileInfo& info) {
    std::vector<std::vector<uint8_t>> out;
    auto* refs = static_cast<const uint32_t*>(GlobalLock(info.records));
    for (uint32_t i = 0; i < info.count; ++i)
        out.push_back(bytesOf(FoliosetRecordHandle(refs[i])));
    GlobalUnlock(info.records);
    return out;
}

// Frees the records before the table, since the table holds the only references to them. A failed
// read leaves a null table and needs no freeing; clearing the field makes a second call harmless.
void freeInfo(AlbumFileInfo& info) {
    if (!info.records)
        return;
    auto* refs = static_cast<const uint32_t*>(GlobalLock(info.records));
    for (uint32_t i = 0; i < info.count; ++i)
        GlobalFree(FoliosetRecordHandle(refs[i]));
    GlobalUnlock(info.records);
    GlobalFree(info.records);
    info.records = nullptr;
}

// Every test starts without an album folder. album() asks the library for the folder and so
// creates it, which means a test that only uses host paths has to call albumFolder() first.
struct FoliosetTest : ::testing::Test {
    void SetUp() override { fs::remove_all(albumsHost()); }
    static std::string album(const std::string& name) { return albumFolder() + "\\" + name + ".fls"; }
};

// Checks that the folder is absent, then that asking for it creates it, and that both exported
// names give the same path.
TEST_F(FoliosetTest, AlbumFolderIsMadeOnFirstUse) {
    ASSERT_FALSE(fs::exists(albumsHost()));
    std::string folder = albumFolder();
    EXPECT_TRUE(fs::is_directory(albumsHost()));
    // The expected ending is 10 characters long, its leading backslash included.
    EXPECT_EQ(folder.substr(folder.size() - 10), "\\My Albums");
    EXPECT_NE(folder.back(), '\\');
    char share[MAX_PATH] = {};
    EXPECT_EQ(FLS_GetShareFolder(share), 1);
    EXPECT_EQ(std::string(share), folder);
    EXPECT_EQ(FoliosetGetAlbumFolder(nullptr), 0);
}

TEST_F(FoliosetTest, RecordsComeBackByteForByte) {
    // Covers a record with thumbnail bytes, one with none, and one with a 200-character path and a
    // much larger tail.
    std::vector<std::vector<uint8_t>> records{recordBytes("Z:\\p\\a.jpg", 300, 1), recordBytes("Z:\\p\\b.jpg", 0, 2),
                                              recordBytes(std::string(200, 'c'), 12345, 3)};
    AlbumFileInfo info = infoOf(records, "Holiday", 0xBEEF);
    ASSERT_EQ(FoliosetWriteAlbum(0, album("Holiday").c_str(), &info), 1);
    // The source blocks are gone before the read, so what comes back can only have come from the
    // file.
    freeInfo(info);

    AlbumFileInfo back;
    // Filled with junk to show that the reader sets each field itself and does not depend on a
    // cleared struct.
    std::memset(&back, 0xCC, sizeof back);
    ASSERT_NE(FLS_OpenFile(0, album("Holiday").c_str(), &back), 0);
    EXPECT_EQ(back.count, 3u);
    EXPECT_EQ(back.flags, 0xBEEF);
    EXPECT_STREQ(back.title, "Holiday");
    EXPECT_EQ(recordsOf(back), records);
    freeInfo(back);
    // Nothing but the album is left in the folder (the temporary file was renamed).
    EXPECT_EQ(std::distance(fs::directory_iterator(albumsHost()), fs::directory_iterator()), 1);
}

// Follows an album through read, extend and save over the same file, where leftovers of the
// shorter version would show.
TEST_F(FoliosetTest, AnAlbumOfFiveRewrittenWithEightReadsEight) {
    std::vector<std::vector<uint8_t>> five;
    // The tail grows by 40 bytes per record, so sizes and contents both differ and a mixed-up
    // order is noticed.
    for (unsigned i = 0; i < 5; ++i)
        five.push_back(recordBytes("Z:\\five\\" + std::to_string(i) + ".jpg", 40 * i, i));
    AlbumFileInfo info = infoOf(five);
    ASSERT_EQ(FLS_SaveFile(0, album("Trip").c_str(), &info), 1);
    freeInfo(info);

    AlbumFileInfo read{};
    ASSERT_EQ(FoliosetReadAlbum(0, album("Trip").c_str(), &read), 1);
    ASSERT_EQ(read.count, 5u);
    // Extend as the browser does: a larger table, three more records.
    read.records = GlobalReAlloc(read.records, 8 * kAlbumRecordRefBytes + 10, GMEM_MOVEABLE | GMEM_ZEROINIT);
    // Locked only after the reallocation, which may move the block. Slots 0 to 4 keep the
    // references from the read.
    auto* refs = static_cast<uint32_t*>(GlobalLock(read.records));
    auto all = five;
    for (unsigned i = 5; i < 8; ++i) {
        all.push_back(recordBytes("Z:\\more\\" + std::to_string(i) + ".jpg", 7, i));
        refs[i] = FoliosetRecordRef(block(all.back()));
    }
    GlobalUnlock(read.records);
    // Raised once slots 5 to 7 are filled. From here freeInfo also releases the three added blocks
    // along with the five from the reader.
    read.count = 8;
    ASSERT_EQ(FoliosetWriteAlbum(0, album("Trip").c_str(), &read), 1);
    freeInfo(read);

    AlbumFileInfo again{};
    ASSERT_EQ(FoliosetReadAlbum(0, album("Trip").c_str(), &again), 1);
    EXPECT_EQ(again.count, 8u);
    EXPECT_EQ(recordsOf(again), all);
    freeInfo(again);
}

// Uses one table in three states: a freed record, a count that is too large, and a zero slot. The
// first two must fail and leave the file alone; the third must succeed with one record fewer.
TEST_F(FoliosetTest, EmptySlotsAreLeftOutAndBadTablesWriteNothing) {
    AlbumFileInfo info = infoOf({recordBytes("Z:\\a.jpg", 0, 1), recordBytes("Z:\\b.jpg", 0, 2)});
    ASSERT_EQ(FoliosetWriteAlbum(0, album("Keep").c_str(), &info), 1);
    auto before = fs::file_size(albumsHost() + "/Keep.fls");

    // A stale record handle: the album on disk stays as it was.
    auto* refs = static_cast<uint32_t*>(GlobalLock(info.records));
    // Only the record is freed. Its reference stays in slot 1 and so becomes stale.
    HGLOBAL second = FoliosetRecordHandle(refs[1]);
    GlobalFree(second);
    GlobalUnlock(info.records);
    EXPECT_EQ(FoliosetWriteAlbum(0, album("Keep").c_str(), &info), 0);
    EXPECT_EQ(fs::file_size(albumsHost() + "/Keep.fls"), before);
    // A count the table cannot hold.
    info.count = 1000;
    // The table was made for two references, so the size check refuses 1000 before any slot is
    // read.
    EXPECT_EQ(FoliosetWriteAlbum(0, album("Keep").c_str(), &info), 0);
    // An empty slot is left out.
    refs = static_cast<uint32_t*>(GlobalLock(info.records));
    refs[1] = 0;
    GlobalUnlock(info.records);
    info.count = 2;
    ASSERT_EQ(FoliosetWriteAlbum(0, album("Slots").c_str(), &info), 1);
    // Slot 1 is empty now, so freeInfo is limited to the one live record.
    info.count = 1;
    freeInfo(info);
    AlbumFileInfo back{};
    ASSERT_EQ(FoliosetReadAlbum(0, album("Slots").c_str(), &back), 1);
    // Two slots were written but one was empty, and the file keeps no gap for it.
    EXPECT_EQ(back.count, 1u);
    freeInfo(back);
}

// Damages a good file in several ways and checks that both reading calls refuse it and that info
// comes back cleared.
TEST_F(FoliosetTest, DamagedFilesAreRefused) {
    AlbumFileInfo info = infoOf({recordBytes("Z:\\a.jpg", 10, 1), recordBytes("Z:\\b.jpg", 20, 2)}, "T");
    ASSERT_EQ(FoliosetWriteAlbum(0, album("Good").c_str(), &info), 1);
    freeInfo(info);
    std::ifstream in(albumsHost() + "/Good.fls", std::ios::binary);
    std::vector<uint8_t> good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Makes sure the starting bytes are valid, so each refusal below is due to the change alone.
    ASSERT_TRUE(folioset::decodeAlbum(good.data(), good.size()));

    // Works on a copy, so each case carries just its own damage.
    auto with = [&](auto change) {
        auto b = good;
        change(b);
        return b;
    };
    // Offset 40 lies inside the first record: 24 header bytes, 1 title byte and 4 size bytes put
    // its data at 29. No field changes there, so only the checksum can notice. The header-only
    // case has 24 bytes, below the minimum of 28.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"truncated", std::vector<uint8_t>(good.begin(), good.end() - 7)},
        {"one byte flipped", with([](auto& b) { b[40] ^= 1; })},
        {"bad magic", with([](auto& b) { b[0] = 'X'; })},
        {"trailing bytes", with([](auto& b) { b.push_back(0); })},
        {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 24)},
    };
    for (auto& c : cases) {
        {
            // The inner scope closes the stream, so the bytes are on disk before the library opens
            // the file.
            std::ofstream out(albumsHost() + "/Bad.fls", std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(c.bytes.data()), static_cast<std::streamsize>(c.bytes.size()));
        }
        AlbumFileInfo back;
        // Junk in the struct makes the zero count and null table below proof that a failed read
        // clears it.
        std::memset(&back, 0xCC, sizeof back);
        EXPECT_EQ(FoliosetReadAlbum(0, album("Bad").c_str(), &back), 0) << c.what;
        EXPECT_EQ(back.count, 0u) << c.what;
        HGLOBAL table = back.records;  // the field is packed: read it by value
        EXPECT_EQ(table, nullptr) << c.what;
        int count = -1;
        // Even the call that only asks for the number of records decodes the whole file, so damage
        // is refused here too.
        EXPECT_EQ(FLS_GetFileNameList(0, album("Bad").c_str(), &count, nullptr, 0), 0) << c.what;
    }
    AlbumFileInfo none{};
    EXPECT_EQ(FoliosetReadAlbum(0, album("Missing").c_str(), &none), 0);
}

// The encoded album is 36 bytes: title at 24, record size at 25, record bytes at 29 to 31,
// checksum at 32. So a count of 2 fails because the 7 bytes after the title hold at most one size
// field, a title length of 100 exceeds the 8 bytes left, and a record size of 0xFFFF exceeds the 3
// left.
TEST(AlbumFormat, FieldsOutOfRangeAreRefusedEvenWithAGoodChecksum) {
    folioset::AlbumData a;
    a.title = "t";
    a.records = {{1, 2, 3}};
    auto good = folioset::encodeAlbum(a);
    ASSERT_TRUE(folioset::decodeAlbum(good.data(), good.size()));
    struct Case {
        const char* what;
        std::size_t offset;
        uint32_t value;
        int width;
    } cases[] = {
        {"count past the records", 16, 2, 4},
        {"huge count", 16, 0xFFFFFFFFu, 4},
        {"title too long", 14, 200, 2},
        {"title past the end", 14, 100, 2},
        {"record past the end", 25, 0xFFFF, 4},
        {"reserved field set", 20, 1, 4},
        {"version", 8, 2, 4},
    };
    for (auto& c : cases) {
        auto b = good;
        // Writes the value low byte first, as the format stores it, over just the width of the
        // field.
        for (int i = 0; i < c.width; ++i)
            b[c.offset + i] = static_cast<uint8_t>(c.value >> (8 * i));
        // Sealed again, so only the field check can refuse it.
        uint32_t crc = folioset::albumChecksum(b.data(), b.size() - 4);
        for (int i = 0; i < 4; ++i)
            b[b.size() - 4 + i] = static_cast<uint8_t>(crc >> (8 * i));
        EXPECT_FALSE(folioset::decodeAlbum(b.data(), b.size())) << c.what;
    }
}

// The fuzz target's seed corpus: whatever the reader accepts writes back the
// same, and reads and lists through the library's calls.
TEST_F(FoliosetTest, FuzzCorpusReadsCleanly) {
    // Creates the folder, which copy_file below does not do.
    albumFolder();
    int files = 0, accepted = 0;
    for (auto& e : fs::directory_iterator(LH_FLS_CORPUS)) {
        std::ifstream in(e.path(), std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ++files;
        if (auto a = folioset::decodeAlbum(bytes.data(), bytes.size())) {
            ++accepted;
            // An accepted file has just one encoding: no spare bytes, a zero reserved field and a
            // fixed field order. Writing it again must therefore give identical bytes.
            auto again = folioset::encodeAlbum(*a);
            EXPECT_EQ(again, bytes) << e.path();
            fs::copy_file(e.path(), albumsHost() + "/Seed.fls", fs::copy_options::overwrite_existing);
            AlbumFileInfo info{};
            ASSERT_EQ(FoliosetReadAlbum(0, album("Seed").c_str(), &info), 1) << e.path();
            EXPECT_EQ(info.count, a->records.size()) << e.path();
            freeInfo(info);
            int count = static_cast<int>(a->records.size());
            // The extra byte keeps the vector from being empty. For an album without records
            // data() could otherwise be null, which the call takes as a question for the count.
            std::vector<char> names(a->records.size() * 32 + 1);
            EXPECT_EQ(FLS_GetFileNameList(0, album("Seed").c_str(), &count, names.data(), 32), 1) << e.path();
        }
    }
    // An empty corpus folder, or one where every file is refused, would otherwise pass without
    // testing anything.
    EXPECT_GT(files, 0);
    EXPECT_GT(accepted, 0);
}

// Three names are listable; the other files each meet a different reason to be left out. The
// buffer is prefilled so that a write past the given size shows.
TEST_F(FoliosetTest, AlbumListStaysInsideItsBuffer) {
    albumFolder();
    // The last two names are legal on the host, but one has a backslash and the other a control
    // character, so cleanName refuses them. The contents do not matter, as listing never opens a
    // file.
    for (const char* name : {"Beach", "alps", "Zoo", "a\\b", "ctrl\x01"})
        std::ofstream(albumsHost() + "/" + name + ".fls") << "x";
    // A folder whose name matches the pattern must be skipped.
    fs::create_directories(albumsHost() + "/Folder.fls");
    std::ofstream(albumsHost() + "/notes.txt") << "x";
    std::ofstream(albumsHost() + "/" + std::string(250, 'L') + ".fls") << "x";  // its path would reach MAX_PATH

    char buf[64];
    std::memset(buf, '#', sizeof buf);
    EXPECT_EQ(FLS_GetAlbumList(buf, sizeof buf), 3);
    // The names with their zeros take 5 + 6 + 4 = 15 bytes and the final zero makes 16. The 17th
    // byte must still be the fill character. The order ignores case.
    EXPECT_EQ(std::string(buf, 17), std::string("alps\0Beach\0Zoo\0\0#", 17));

    // Sizes sit on both sides of each limit: "alps" needs 6 bytes with both zeros, and "Beach"
    // after it needs 12 in total. At 5 and 11 the next name is left out whole.
    struct Case {
        int size;
        int names;
        std::string list;
    } cases[] = {
        {1, 0, std::string("\0", 1)},
        {5, 0, std::string("\0", 1)},
        {6, 1, std::string("alps\0\0", 6)},
        {11, 1, std::string("alps\0\0", 6)},
        {12, 2, std::string("alps\0Beach\0\0", 12)},
    };
    for (auto& c : cases) {
        std::memset(buf, '#', sizeof buf);
        EXPECT_EQ(FLS_GetAlbumList(buf, c.size), c.names) << c.size;
        EXPECT_EQ(std::string(buf, c.list.size()), c.list) << c.size;
        // Starts at the size that was passed, not at the end of the list, as bytes inside the
        // given size may be used.
        for (std::size_t i = static_cast<std::size_t>(c.size); i < sizeof buf; ++i)
            ASSERT_EQ(buf[i], '#') << "written past " << c.size;
    }
    std::memset(buf, '#', sizeof buf);
    // With no room at all, not even the final zero may be written.
    EXPECT_EQ(FLS_GetAlbumList(buf, 0), 0);
    EXPECT_EQ(buf[0], '#');
}

// Covers a normal path, one longer than an entry and a record that ends before the path begins,
// first asking for the count and then fetching the entries.
TEST_F(FoliosetTest, FileNameListGivesRecordPathsWithinItsEntries) {
    std::string longPath = "Z:\\" + std::string(300, 'p');
    std::vector<uint8_t> longRecord(328, 0);
    std::memcpy(longRecord.data() + 8, longPath.data(), 320);  // runs into the fields after the path
    AlbumFileInfo info = infoOf({recordBytes("Z:\\p\\a.jpg", 0, 1), longRecord, std::vector<uint8_t>(5, 0x41)});
    ASSERT_EQ(FoliosetWriteAlbum(0, album("Paths").c_str(), &info), 1);
    freeInfo(info);
    int count = 0;
    ASSERT_EQ(FLS_GetFileNameList(0, album("Paths").c_str(), &count, nullptr, 0), 1);
    EXPECT_EQ(count, 3);
    // Has room for four entries while the album holds three, so the fourth shows whether anything
    // is written past the last record.
    std::vector<char> buf(4 * 256, '#');
    ASSERT_EQ(FLS_GetFileNameList(0, album("Paths").c_str(), &count, buf.data(), 256), 1);
    EXPECT_EQ(count, 3);
    EXPECT_STREQ(buf.data(), "Z:\\p\\a.jpg");
    // Cut to 255 characters, which leaves the last byte of the 256-byte entry for the zero.
    EXPECT_EQ(std::string(buf.data() + 256), longPath.substr(0, 255));
    EXPECT_STREQ(buf.data() + 512, "");  // a record too short to hold a path
    // 768 is 3 * 256, the first byte of the unused entry.
    EXPECT_EQ(buf[768], '#');
    // Room for one entry only.
    count = 1;
    // Exactly one entry long, so a second path would land outside the vector. The count of 1 has
    // to hold the call back although the album has three records.
    std::vector<char> one(256, '#');
    ASSERT_EQ(FLS_GetFileNameList(0, album("Paths").c_str(), &count, one.data(), 256), 1);
    EXPECT_EQ(count, 1);
}

// The format allows a record of size 0: it reads as an empty record (a one-byte
// zero block, as a block cannot be empty) and lists as an empty path.
TEST_F(FoliosetTest, AnEmptyRecordReadsAndListsAsEmpty) {
    // The file is written directly below, so the folder has to exist first.
    albumFolder();
    folioset::AlbumData a;
    a.title = "E";
    // Empty records at both ends show that one neither shifts its neighbour nor upsets the check
    // that the records end at the checksum.
    a.records = {{}, recordBytes("Z:\\p\\b.jpg", 0, 2), {}};
    // Encoded directly, because a record passed as a global block cannot have size 0.
    auto bytes = folioset::encodeAlbum(a);
    {
        std::ofstream out(albumsHost() + "/Empty.fls", std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    AlbumFileInfo back{};
    ASSERT_EQ(FoliosetReadAlbum(0, album("Empty").c_str(), &back), 1);
    ASSERT_EQ(back.count, 3u);
    auto records = recordsOf(back);
    EXPECT_EQ(records[0], std::vector<uint8_t>(1, 0));
    EXPECT_EQ(records[1], a.records[1]);
    EXPECT_EQ(records[2], std::vector<uint8_t>(1, 0));
    freeInfo(back);

    // Starts at the full capacity, as this time the count is not asked for first.
    int count = 3;
    std::vector<char> buf(3 * 64, '#');
    ASSERT_EQ(FLS_GetFileNameList(0, album("Empty").c_str(), &count, buf.data(), 64), 1);
    EXPECT_EQ(count, 3);
    EXPECT_STREQ(buf.data(), "");
    EXPECT_STREQ(buf.data() + 64, "Z:\\p\\b.jpg");
    EXPECT_STREQ(buf.data() + 128, "");
}

// Checks the exports that callers find at run time, by name and by ordinal.
TEST(FoliosetLibrary, LoadsByNameAsTheSameLibrary) {
    HMODULE lib = LoadLibraryA("Folioset.DLL");
    ASSERT_NE(lib, nullptr);
    for (const char* name : {"FLS_GetAlbumList", "FLS_GetShareFolder", "FLS_OpenFile", "FLS_SaveFile",
                             "FLS_GetFileNameList", "FoliosetReadAlbum", "FoliosetWriteAlbum",
                             "FoliosetGetAlbumFolder"})
        EXPECT_NE(reinterpret_cast<void*>(GetProcAddress(lib, name)), nullptr) << name;
    // Equal addresses show that the name leads to the library already linked into the test and not
    // to a second copy.
    EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(lib, "FLS_GetAlbumList")),
              reinterpret_cast<void*>(&FLS_GetAlbumList));
    // Callers that take the album reader by its ordinal get the same entry.
    EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(lib, MAKEINTRESOURCEA(83))),
              reinterpret_cast<void*>(&FoliosetReadAlbum));
    // The neighbouring ordinal must find nothing, which shows that the lookup of 83 is a real
    // match and not an answer given for any number.
    EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(lib, MAKEINTRESOURCEA(84))), nullptr);
    FreeLibrary(lib);
}

}  // namespace
