// The readers of "index.dat" and of the cache file, cache names, thumbnail
// reduction, and the fuzz corpus replay.
#include "CacheFormat.h"
#include "FolderCache.h"
#include "fuzz_readers.h"

#include "qim/qimengin.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using Bytes = std::vector<uint8_t>;

// Index bytes for a single entry, made by the real serializer, so the cases below cut and join
// data in the format the reader has to accept.
Bytes entry(const std::string& folder, const std::string& name, uint8_t use) {
    return album::serializeIndex({{folder, name, use}});
}

// Joined entries read as one index, because they simply follow one another with no header or count
// in front.
Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(IndexReader, StopsAtTruncatedEntriesAndSkipsUnsafeNames) {
    const Bytes one = entry("Z:\\a\\Photos", "Photos", 3);
    // The folder is 11 bytes long after a 2-byte length, so its name length starts at offset 13.
    // Cutting at 2 + 11 leaves none of that length and cutting at 14 leaves one byte of it. The
    // use count is the last byte.
    const Bytes two = entry("Z:\\b\\Photos", "Photos0", 0);
    struct Case {
        const char* what;
        Bytes data;
        std::vector<std::string> names;
    };
    // Damage comes in two kinds. A truncated entry ends the reading but keeps the entries before
    // it, while a complete entry with a refused name or an overlong string is skipped and the
    // following "Photos0" must still be found.
    const std::vector<Case> cases{
        {"two entries", cat({one, two}), {"Photos", "Photos0"}},
        {"empty", {}, {}},
        {"one stray byte", cat({one, {7}}), {"Photos"}},
        // The file ends right after a folder name: no name length to read.
        {"ends after the folder", cat({one, Bytes(two.begin(), two.begin() + 2 + 11)}), {"Photos"}},
        {"ends in the name length", cat({one, Bytes(two.begin(), two.begin() + 14)}), {"Photos"}},
        {"lacks the use count", cat({one, Bytes(two.begin(), two.end() - 1)}), {"Photos"}},
        {"folder length past the end", cat({one, {0xFF, 0xFF, 'a'}}), {"Photos"}},
        {"parent folder name", cat({entry("Z:\\a", "..", 0), two}), {"Photos0"}},
        {"name with a path", cat({entry("Z:\\a", "..\\..\\x", 0), two}), {"Photos0"}},
        {"name with a slash", cat({entry("Z:\\a", "x/y", 0), two}), {"Photos0"}},
        {"empty name", cat({entry("Z:\\a", "", 0), two}), {"Photos0"}},
        {"scratch-file name", cat({entry("Z:\\a", "x.new", 0), two}), {"Photos0"}},
        {"folder of 260 bytes", cat({entry(std::string(260, 'f'), "f", 0), two}), {"Photos0"}},
        {"name of 260 bytes", cat({entry("Z:\\a", std::string(260, 'n'), 0), two}), {"Photos0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Exactly sized heap copies, so a read past the end is caught.
        std::vector<uint8_t> exact(c.data);
        // In the empty case data() may be null with size 0, which the reader has to accept.
        const auto got = album::parseIndex(exact.data(), exact.size());
        std::vector<std::string> names;
        for (const auto& e : got)
            names.push_back(e.cacheName);
        EXPECT_EQ(names, c.names);
    }
    // The table compares cache names only, so the folder and use count are checked here on one
    // good entry.
    const auto got = album::parseIndex(one.data(), one.size());
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].folder, "Z:\\a\\Photos");
    EXPECT_EQ(got[0].useCount, 3);
}

TEST(CacheNames, LastComponentCleaned) {
    // "D:\\" loses its backslash and then has its colon replaced, giving "D_". A ".new" ending
    // gets an underscore, since the index reader refuses such names. 80 characters are kept whole,
    // but 81 give the fallback name rather than a shortened one.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"D:\\Photos", "Photos"},
        {"D:\\Photos\\", "Photos"},
        {"Photos", "Photos"},
        {"D:\\a\\..", "BrelvixAlbum"},
        {"D:\\", "D_"},
        {"D:\\odd. .", "odd"},
        {"D:\\a\\b:c*d", "b_c_d"},
        {"D:\\holiday.new", "holiday.new_"},
        {"D:\\" + std::string(80, 'n'), std::string(80, 'n')},
        {"D:\\" + std::string(81, 'n'), "BrelvixAlbum"},
    };
    for (const auto& [folder, name] : cases) {
        SCOPED_TRACE(folder);
        EXPECT_EQ(album::cacheNameForFolder(folder), name);
        EXPECT_TRUE(album::isCleanCacheName(album::cacheNameForFolder(folder)));
    }
}

TEST(ThumbnailReduction, KeepsProportionsNearTheLimit) {
    struct Case {
        int w, h, wantW, wantH;
    };
    // The limit is 57600 bytes of pixel rows, exactly 160 x 120 at 24 bits. 121 x 160 needs 364 *
    // 160 = 58240, just too much, and so loses one pixel each way.
    for (const Case& c : {Case{121, 160, 120, 159}, Case{640, 480, 160, 120}, Case{200, 200, 138, 138},
                          Case{1000, 100, 438, 43}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        // Rows are padded to 4 bytes: 121 pixels take 363 bytes and get a stride of 364.
        const int stride = (24 * c.w + 31) / 32 * 4;
        QimBlockInfo* src = qimCreateBlock(48 + stride * c.h, 0);
        src->rect = RECT{0, 0, c.w, c.h};
        src->depth = 24;
        uint8_t* px = qimBlockPixels(src);
        // The first channel grows with x and the second with y, so a copied pixel tells which
        // column and row it came from.
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                px[y * stride + x * 3] = uint8_t(x * 255 / c.w), px[y * stride + x * 3 + 1] = uint8_t(y * 255 / c.h);
        QimBlockInfo* out = album::reduceThumbnail(src);
        ASSERT_TRUE(out);
        EXPECT_EQ(out->rect.right, c.wantW);
        EXPECT_EQ(out->rect.bottom, c.wantH);
        // The block has its full size even when the picture needs less, as 138 x 138 does with 416
        // * 138 = 57408 bytes.
        EXPECT_EQ(qimGetBlockSize(out), 48 + 57600);
        // Nearest pixel: the last destination pixel comes from (x * w / w', y * h / h').
        const int ds = (24 * c.wantW + 31) / 32 * 4;
        // For 640 x 480 reduced to 160 x 120 this gives column 159 * 640 / 160 = 636 and row 119 *
        // 480 / 120 = 476.
        const int sx = (c.wantW - 1) * c.w / c.wantW, sy = (c.wantH - 1) * c.h / c.wantH;
        EXPECT_EQ(qimBlockPixels(out)[(c.wantH - 1) * ds + (c.wantW - 1) * 3], px[sy * stride + sx * 3]);
        EXPECT_EQ(qimBlockPixels(out)[(c.wantH - 1) * ds + (c.wantW - 1) * 3 + 1], px[sy * stride + sx * 3 + 1]);
        qimDeleteBlock(out);
        // px points into this block, so it has to live until the comparisons are done.
        qimDeleteBlock(src);
    }
}

void replay(const char* folder, int (*reader)(const uint8_t*, size_t)) {
    const std::filesystem::path dir = std::filesystem::path(LH_FUZZ_CORPUS) / folder;
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const Bytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        SCOPED_TRACE(entry.path().filename().string());
        // The readers report nothing about the content. The test is that each one gets through the
        // input and returns 0.
        EXPECT_EQ(reader(data.data(), data.size()), 0);
        ++files;
    }
    // Without this, an empty corpus folder would pass with nothing read.
    EXPECT_GT(files, 0);
}

TEST(FuzzCorpus, IndexReader) { replay("index", album::fuzz::IndexReader); }
TEST(FuzzCorpus, CacheFileReader) { replay("cache", album::fuzz::CacheFileReader); }

}  // namespace
