// The print-matching decode's fuzz corpus, replayed: every seed goes through
// CheckIsPIM and both decode modes without a fault.
#include <gtest/gtest.h>

#include "PimFuzz.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

TEST(PimFuzzCorpus, EverySeedIsDecodedSafely) {
    namespace fs = std::filesystem;
    int seeds = 0;
    for (const auto& entry : fs::directory_iterator(PIM_FUZZ_CORPUS)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(pim_fuzz::fuzzPim(bytes.data(), bytes.size()), 0) << entry.path();
        ++seeds;
    }
    EXPECT_GT(seeds, 0);
}
