// Replays the skin archive fuzz target's seed corpus through the same entry.
#include "../../fuzz/support/SkinPackageFuzz.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

TEST(SkinPackageFuzzCorpus, EverySeedReplaysCleanly) {
    namespace fs = std::filesystem;
    fs::path dir = fs::path(SUPPORT_CORPUS_DIR) / "skinpackage";
    ASSERT_TRUE(fs::is_directory(dir)) << dir;
    std::map<std::string, int> extracted;
    for (const auto& e : fs::directory_iterator(dir)) {
        SCOPED_TRACE(e.path().string());
        std::ifstream in(e.path(), std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        extracted[e.path().filename().string()] = support::fuzz::readSkinArchive(bytes.data(), bytes.size());
    }
    // Sound archives give every entry (a name twice over finds the first one
    // both times); broken ones give nothing.
    EXPECT_EQ(extracted["sorted.ufz"], 3);
    EXPECT_EQ(extracted["unsorted.ufz"], 4);
    EXPECT_EQ(extracted["empty.ufz"], 0);
    EXPECT_EQ(extracted["past_end.ufz"], 0);
    EXPECT_EQ(extracted["count_past_end.ufz"], 0);
    EXPECT_EQ(extracted["bad_header.ufz"], 2);  // extracted; the picture check refuses the header
}

}  // namespace
