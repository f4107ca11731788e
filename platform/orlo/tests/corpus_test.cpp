// Replays the fuzz targets' seed corpora through the same reader entries.
#include "../../../fuzz/FuzzEntries.h"
#include "TestImages.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(OrloFuzzCorpus, EverySeedReplaysCleanly) {
    namespace fs = std::filesystem;
    int files = 0;
    for (const char* reader : {"bmp", "pcx", "tga", "psd", "vlf"}) {
        fs::path dir = fs::path(ORLO_CORPUS_DIR) / reader;
        ASSERT_TRUE(fs::is_directory(dir)) << dir;
        int read = 0;
        for (const auto& e : fs::directory_iterator(dir)) {
            SCOPED_TRACE(e.path().string());
            orlo::Bytes b = orlo::test::readBytes(e.path());
            read += orlo::fuzz::readEntry(reader, b.data(), b.size());
            ++files;
        }
        // Each corpus holds at least one file its reader accepts.
        EXPECT_GT(read, 0) << reader;
    }
    EXPECT_GT(files, 0);
}

}  // namespace
