// The print project reader's fuzz corpus, replayed: every seed is read and
// applied without a fault.
#include <gtest/gtest.h>

#include "ProjectFuzz.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

TEST(ProjectFuzzCorpus, EverySeedIsReadSafely) {
    namespace fs = std::filesystem;
    int seeds = 0;
    for (const auto& entry : fs::directory_iterator(PRINT_PROJECT_CORPUS)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(print_fuzz::fuzzProject(bytes.data(), bytes.size()), 0) << entry.path();
        ++seeds;
    }
    EXPECT_GT(seeds, 0);
}
