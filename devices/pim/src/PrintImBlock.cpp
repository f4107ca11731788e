/*
 * Finds a PrintIM block by reading a photo's tags through exif_read and testing them one by one;
 * the ending of the path alone decides whether the file is read as a TIFF or as a JPEG.
 */
#include "PrintImBlock.h"

#include "ExifRead.h"

#include <cctype>
#include <cstring>
#include <string>

namespace pim_block {

namespace {

constexpr uint16_t kTagPrintIm = 0xC4A5;
// "PrintIM", a zero, four version digits and at least the entry count.
constexpr std::size_t kMinPrintImBytes = 16;

// Only s is lower-cased, so ext must be given in lower case.
bool EndsWith(const std::string& s, const char* ext) {
    std::size_t n = std::strlen(ext);
    if (s.size() < n)
        return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != ext[i])
            return false;
    return true;
}

}  // namespace

bool IsTiffPath(const char* path) {
    std::string p = path ? path : "";
    return EndsWith(p, ".tif") || EndsWith(p, ".tiff");
}

int FindPrintImBlock(const char* path) {
    if (!path || !*path)
        return 0;
    std::vector<exif_read::Tag> tags;
    if (!exif_read::readTags(path, !IsTiffPath(path), tags))
        return 0;
    // The size test comes first so that memcmp stays inside the value; its 8 bytes take in the
    // literal's closing zero.
    for (auto& t : tags)
        if (t.tag == kTagPrintIm && t.value.size() >= kMinPrintImBytes && std::memcmp(t.value.data(), "PrintIM", 8) == 0)
            return 1;
    return 0;
}

}  // namespace pim_block
