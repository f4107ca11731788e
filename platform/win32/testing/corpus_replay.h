// Replays a fuzz target's seed corpus (and the files that once broke a reader)
// through the target's entry with the normal compiler, so every build checks
// them. `folder` is below `corpus`; every file in it must be answered 0.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace lh::testing {

inline void replayCorpus(const std::filesystem::path& corpus, const char* folder,
                         int (*reader)(const uint8_t*, size_t)) {
    const std::filesystem::path dir = corpus / folder;
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        SCOPED_TRACE(entry.path().filename().string());
        EXPECT_EQ(reader(data.data(), data.size()), 0);
        ++files;
    }
    EXPECT_GT(files, 0) << "empty corpus folder " << dir;
}

}  // namespace lh::testing
