// The metafile fuzz targets' seed corpus, replayed through the targets' own entry: played
// plainly and enumerated with every other shape record drawn anti-aliased.
#include "metafile_fuzz_entry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

TEST(MetafileFuzzCorpus, EnumeratedPlaybackRunsCleanly) {
    namespace fs = std::filesystem;
    fs::path root = LH_METAFILE_FUZZ_CORPUS;
    ASSERT_TRUE(fs::is_directory(root)) << root;
    int files = 0;
    for (const char* kind : {"emf", "wmf"})
        for (const auto& e : fs::directory_iterator(root / kind)) {
            std::ifstream in(e.path(), std::ios::binary);
            std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            lh::fuzzing::fuzzMetafile(data.data(), data.size(), std::string(kind) == "wmf");
            ++files;
        }
    EXPECT_GT(files, 0);
}
