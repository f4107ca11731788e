// The Exif segment of a photo through the JPEG plug-in's Exif reader.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace exif_read {

struct Tag {
    int directory;  // 0 IFD0, 1 Exif, 2 GPS
    uint16_t tag;
    uint16_t type;
    uint32_t count;
    std::vector<uint8_t> value;  // host byte order
};

// The tags of a JPEG's Exif segment (jpeg) or of a TIFF's first directory; false when it has none.
bool readTags(const char* path, bool jpeg, std::vector<Tag>& tags);

}  // namespace exif_read
