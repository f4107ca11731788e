// The paper catalog's fuzz corpus, replayed: every seed goes through the
// catalog and the geometry without a fault.
#include <gtest/gtest.h>

#include "CatalogFuzz.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

TEST(CatalogFuzzCorpus, EverySeedIsReadSafely) {
    namespace fs = std::filesystem;
    int seeds = 0;
    for (const auto& entry : fs::directory_iterator(PRINT_CATALOG_CORPUS)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(print_fuzz::fuzzCatalog(bytes.data(), bytes.size()), 0) << entry.path();
        ++seeds;
    }
    EXPECT_GT(seeds, 0);
}
