// A test Exif Print library "BJEPMAN.dll", for tests only: a photo carries
// Exif Print data when its Exif version is 0220 or later, the information
// block is 16 bytes, and the correction copies the pixel rows. It keeps the
// first source pixel and the number of corrections for the tests to read.
#include "ExifRead.h"

#include "win32.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr uint16_t kTagExifVersion = 0x9000;
constexpr int kInfoBytes = 16;

uint8_t g_firstSource[3] = {};
int g_corrections = 0;

bool HasExifPrint(const char* path) {
    std::vector<exif_read::Tag> tags;
    std::string p = path ? path : "";
    bool tiff = p.size() > 4 && (p.compare(p.size() - 4, 4, ".tif") == 0 || p.compare(p.size() - 4, 4, ".TIF") == 0);
    if (!path || !exif_read::readTags(path, !tiff, tags))
        return false;
    for (const auto& t : tags)
        if (t.directory == 1 && t.tag == kTagExifVersion && t.value.size() >= 4)
            return std::memcmp(t.value.data(), "0220", 4) >= 0;
    return false;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int dmGetDiPSInfo(const char* path, void* buffer) {
    if (!buffer)
        return kInfoBytes;
    if (!HasExifPrint(path))
        return 1;
    std::memset(buffer, 0, kInfoBytes);
    std::memcpy(buffer, "DiPS", 4);
    return 0;
}

extern "C" __attribute__((visibility("default"))) int dmGetExifPrintImage(const void* source, int width, int height,
                                                                         int, const void* info, void* destination) {
    if (!source || !destination || !info || width < 1 || height == 0 || std::memcmp(info, "DiPS", 4) != 0)
        return 1;
    int rows = height < 0 ? -height : height;
    std::size_t stride = (std::size_t(width) * 3 + 3) & ~std::size_t(3);
    std::memcpy(g_firstSource, source, 3);
    std::memcpy(destination, source, stride * std::size_t(rows));
    ++g_corrections;
    return 0;
}

extern "C" __attribute__((visibility("default"))) int BjepmanTestCorrections(uint8_t* firstSource) {
    if (firstSource)
        std::memcpy(firstSource, g_firstSource, 3);
    return g_corrections;
}
