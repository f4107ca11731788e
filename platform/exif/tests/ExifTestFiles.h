// Small photos for the Exif and PIM tests: an Exif segment built from entries,
// put into a JPEG the test supplies.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace exiftest {

struct Entry {
    uint16_t tag, type;
    uint32_t count;
    std::vector<uint8_t> value;
};

// An APP1 "Exif" segment (marker and length included), little-endian, with the
// given IFD0 entries and an Exif directory of its own entries.
inline std::vector<uint8_t> exifSegment(std::vector<Entry> ifd0, const std::vector<Entry>& exif) {
    std::vector<uint8_t> tiff{'I', 'I', 42, 0, 8, 0, 0, 0};
    auto put16 = [](std::vector<uint8_t>& o, uint32_t v) { o.push_back(v & 0xFF), o.push_back((v >> 8) & 0xFF); };
    auto put32 = [&](std::vector<uint8_t>& o, uint32_t v) { put16(o, v & 0xFFFF), put16(o, v >> 16); };
    auto ifdSize = [](const std::vector<Entry>& e) { return 2 + 12 * e.size() + 4; };
    if (!exif.empty())
        ifd0.push_back({0x8769, 4, 1, {0, 0, 0, 0}});  // filled below
    std::size_t exifAt = 8 + ifdSize(ifd0);
    std::size_t dataAt = exifAt + (exif.empty() ? 0 : ifdSize(exif));
    std::vector<uint8_t> data;
    auto writeIfd = [&](const std::vector<Entry>& entries) {
        put16(tiff, static_cast<uint32_t>(entries.size()));
        for (auto& e : entries) {
            put16(tiff, e.tag), put16(tiff, e.type), put32(tiff, e.count);
            std::vector<uint8_t> v = e.value;
            if (e.tag == 0x8769)
                v = {static_cast<uint8_t>(exifAt), static_cast<uint8_t>(exifAt >> 8), 0, 0};
            if (v.size() <= 4) {
                v.resize(4, 0);
                tiff.insert(tiff.end(), v.begin(), v.end());
            } else {
                put32(tiff, static_cast<uint32_t>(dataAt + data.size()));
                data.insert(data.end(), v.begin(), v.end());
                if (data.size() % 2)
                    data.push_back(0);
            }
        }
        put32(tiff, 0);
    };
    writeIfd(ifd0);
    if (!exif.empty())
        writeIfd(exif);
    tiff.insert(tiff.end(), data.begin(), data.end());
    std::vector<uint8_t> seg{0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
    seg.insert(seg.end(), tiff.begin(), tiff.end());
    std::size_t len = seg.size() - 2;
    seg[2] = static_cast<uint8_t>(len >> 8), seg[3] = static_cast<uint8_t>(len);
    return seg;
}

// The JPEG with the segment put right after SOI.
inline std::vector<uint8_t> withSegment(const std::vector<uint8_t>& jpeg, const std::vector<uint8_t>& segment) {
    std::vector<uint8_t> out(jpeg.begin(), jpeg.begin() + 2);
    out.insert(out.end(), segment.begin(), segment.end());
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

inline std::vector<uint8_t> text(const std::string& s) { return std::vector<uint8_t>(s.c_str(), s.c_str() + s.size() + 1); }

}  // namespace exiftest
