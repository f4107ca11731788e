/*
 * Builds skin archives byte by byte, opens them with SkinPackage and compares the extracted data
 * with what was put in. The builder can record false counts, offsets and sizes, which is how the
 * broken archives are made. Archives are written to the sandbox and reopened by their Windows
 * path, then entries are extracted by name as global memory blocks that the caller frees. One last
 * test uses the real packer program, so the reader and the writer are held to the same format.
 */
#include "support/SkinPackage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct RawEntry {
    std::string name;
    std::string data;
    // When set, the directory records these instead of the real place.
    int64_t offset = -1;
    // Both fields are 64 bits wide, so an unsigned 32-bit value such as 0xFFFFFFF0 fits and can't
    // be confused with the -1 for "not set".
    int64_t size = -1;
};

// The layout is a 120-byte header with the count at 108, then 268 bytes per entry with the name at
// 0, the offset at 260 and the size at 264, then the data. With two entries the data starts at 120
// + 2 * 268 = 656. The count is a separate argument so that it can disagree with the entries.
std::vector<unsigned char> buildArchive(const std::vector<RawEntry>& entries, int32_t count) {
    std::vector<unsigned char> out(120 + entries.size() * 268, 0);
    auto put32 = [&](std::size_t at, uint32_t v) {
        // Numbers are stored with the lowest byte first.
        for (int i = 0; i < 4; ++i) out[at + i] = static_cast<unsigned char>(v >> (8 * i));
    };
    put32(108, static_cast<uint32_t>(count));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        std::size_t at = 120 + i * 268;
        // The buffer is zero-filled, so the name ends in a zero without one being copied. It must
        // stay shorter than 260 bytes, or it would run into the offset field.
        std::memcpy(&out[at], entries[i].name.c_str(), entries[i].name.size());
        // Taken before the data is appended, when the end of the buffer is still the place where
        // this entry's data will begin.
        uint32_t offset = static_cast<uint32_t>(out.size());
        out.insert(out.end(), entries[i].data.begin(), entries[i].data.end());
        put32(at + 260, entries[i].offset >= 0 ? uint32_t(entries[i].offset) : offset);
        put32(at + 264, entries[i].size >= 0 ? uint32_t(entries[i].size) : uint32_t(entries[i].data.size()));
    }
    return out;
}

// Writes the bytes to a file of the sandbox and answers its Windows path.
std::string writeFile(const std::string& leaf, const std::vector<unsigned char>& bytes) {
    fs::path p = fs::path(std::getenv("LH_SANDBOX")) / leaf;
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // a package opens it. An earlier file of the same name is replaced.
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return "Z:" + p.string();
}

std::string extracted(SkinPackage& pkg, const char* name) {
    HGLOBAL h = pkg.Extract(name);
    // The marker keeps "not found" apart from an entry that is found but holds no data.
    if (!h)
        return "<null>";
    // The data has no closing zero, so the length comes from the block's size.
    std::string s(static_cast<const char*>(GlobalLock(h)), GlobalSize(h));
    GlobalUnlock(h);
    GlobalFree(h);
    return s;
}

}  // namespace

TEST(SkinPackage, SortedAndUnsortedArchivesFindEveryEntry) {
    struct Case {
        std::vector<std::string> names;
        bool sorted;
    };
    // Order is judged without regard to case: "a", "B", "c" counts as sorted, although by byte
    // value "B" would come before "a". The lengths 1, 3, 4 and 7 take the search through odd and
    // even ranges, and the out-of-order row covers the unsorted lookup.
    const Case cases[] = {
        {{"a.bmp", "B.bmp", "c.bmp"}, true},
        {{"a.bmp", "B.bmp", "c.bmp", "d.bmp"}, true},
        {{"a.bmp", "b.bmp", "c.bmp", "D.BMP", "e.bmp", "f.bmp", "g.bmp"}, true},
        {{"a.bmp", "c.bmp", "B.bmp"}, false},
        {{"only.bmp"}, true},
    };
    for (const auto& c : cases) {
        std::vector<RawEntry> entries;
        for (const auto& n : c.names)
            entries.push_back({n, "data of " + n});
        SkinPackage pkg(writeFile("a.ufz", buildArchive(entries, int32_t(entries.size()))).c_str());
        EXPECT_EQ(pkg.IsSorted(), c.sorted) << c.names[0];
        for (const auto& n : c.names)
            EXPECT_EQ(extracted(pkg, n.c_str()), "data of " + n);
        // In the longer archives these three misses fall after the last name, before the first one
        // and between two neighbours, so a search has to stop properly at both ends and in the
        // middle.
        EXPECT_EQ(extracted(pkg, "zzz.bmp"), "<null>");
        EXPECT_EQ(extracted(pkg, "0.bmp"), "<null>");
        EXPECT_EQ(extracted(pkg, "bb.bmp"), "<null>");
    }
}

TEST(SkinPackage, LookupIgnoresCase) {
    SkinPackage pkg(writeFile("a.ufz", buildArchive({{"apply1.bmp", "x"}, {"apply2.bmp", "y"}}, 2)).c_str());
    EXPECT_EQ(extracted(pkg, "APPLY1.BMP"), "x");
    EXPECT_EQ(extracted(pkg, "Apply2.Bmp"), "y");
}

TEST(SkinPackage, DuplicateNameInUnsortedArchiveGivesTheFirst) {
    SkinPackage pkg(
        writeFile("a.ufz", buildArchive({{"z.bmp", "1"}, {"same.bmp", "first"}, {"SAME.bmp", "second"}}, 3)).c_str());
    // "z" ahead of "same" makes the archive unsorted, so the lookup has to go by directory order.
    // The two later names differ in case alone and count as the same name.
    EXPECT_FALSE(pkg.IsSorted());
    EXPECT_EQ(extracted(pkg, "same.bmp"), "first");
}

TEST(SkinPackage, EmptyMissingAndBrokenArchivesFindNothing) {
    const std::vector<RawEntry> two = {{"a.bmp", "aaaa"}, {"b.bmp", "bbbb"}};
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
    };
    // The sound two-entry file is 656 + 8 = 664 bytes long. A count of 40 would need a directory
    // ending at 120 + 40 * 268 = 10840, and a size of 4000 also runs past the end. In the wrapping
    // case 0xFFFFFFF0 + 0x20 comes to 0x10 in 32 bits, which looks like a place inside the file
    // unless the sum is made wider.
    std::vector<Case> cases = {
        {"count 0", buildArchive({}, 0)},
        {"negative count", buildArchive(two, -5)},
        {"count past the end", buildArchive(two, 40)},
        {"entry past the end", buildArchive({{"a.bmp", "aaaa", -1, 4000}, {"b.bmp", "bbbb"}}, 2)},
        {"offset past the end", buildArchive({{"a.bmp", "aaaa"}, {"b.bmp", "bbbb", 0x7FFFFFF0, 4}}, 2)},
        {"offset+size wraps", buildArchive({{"a.bmp", "aaaa", 0xFFFFFFF0, 0x20}}, 1)},
        {"shorter than a header", std::vector<unsigned char>(50, 0)},
        {"empty file", {}},
    };
    for (auto& c : cases) {
        SkinPackage pkg(writeFile("broken.ufz", c.bytes).c_str());
        EXPECT_EQ(extracted(pkg, "a.bmp"), "<null>") << c.what;
        // One bad entry spoils the whole archive: in the "entry past the end" case b.bmp itself is
        // sound, yet it isn't found either.
        EXPECT_EQ(extracted(pkg, "b.bmp"), "<null>") << c.what;
    }
    SkinPackage missing("Z:\\no\\such\\folder\\ui.ufz");
    EXPECT_EQ(extracted(missing, "a.bmp"), "<null>");
    // Closing a package whose file never opened still reports success.
    EXPECT_EQ(missing.Close(), 1);
}

TEST(SkinPackage, ZeroSizeEntryExtractsAnEmptyBlock) {
    SkinPackage pkg(writeFile("a.ufz", buildArchive({{"empty.bmp", ""}}, 1)).c_str());
    HGLOBAL h = pkg.Extract("empty.bmp");
    // An entry without data gives a real block, because null is kept for a name that isn't found.
    // The block still has to be freed.
    ASSERT_NE(h, nullptr);
    GlobalFree(h);
}

TEST(SkinPackage, ReadsWhatThePackerWrites) {
    fs::path dir = fs::path(std::getenv("LH_SANDBOX")) / "skin";
    fs::create_directories(dir);
    // Given out of order and in mixed case on purpose. The archive must come out as alpha, Beta,
    // betam, gamma, Zeta, and "Beta" beside "betam" checks names that share a beginning.
    const char* names[] = {"Zeta.bmp", "alpha.bmp", "Beta.bmp", "betam.bmp", "gamma.bmp"};
    std::string cmd = LH_UFZPACK;
    cmd += " " + (dir / "ui.ufz").string();
    for (const char* n : names) {
        std::ofstream(dir / n) << "contents " << n;
        cmd += " " + (dir / n).string();
    }
    // A result other than 0 means the packer failed, and there is no archive worth opening.
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    SkinPackage pkg(("Z:" + (dir / "ui.ufz").string()).c_str());
    EXPECT_TRUE(pkg.IsSorted());
    EXPECT_EQ(pkg.EntryCount(), 5);
    for (const char* n : names)
        EXPECT_EQ(extracted(pkg, n), std::string("contents ") + n);
}
