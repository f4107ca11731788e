// Replays the fuzz targets' seed corpus and the files that once broke a
// reader, so every build checks them without a fuzzing compiler.
#include "fuzz_readers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

void replay(const char* folder, int (*reader)(const uint8_t*, size_t)) {
    const std::filesystem::path dir = std::filesystem::path(LH_FUZZ_CORPUS) / folder;
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        SCOPED_TRACE(entry.path().filename().string());
        EXPECT_EQ(reader(data.data(), data.size()), 0);
        ++files;
    }
    EXPECT_GT(files, 0);
}

}  // namespace

TEST(FuzzCorpus, JpegReader) { replay("jpeg", qimexif::fuzz::JpegReader); }
TEST(FuzzCorpus, ExifApp1Reader) { replay("exif", qimexif::fuzz::ExifApp1Reader); }
TEST(FuzzCorpus, TiffReader) { replay("tiff", qimexif::fuzz::TiffReader); }
