// Builds small TIFF structures byte by byte, in either byte order, so tests
// can make exactly the file (or the broken file) they need.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace fmttest {

struct TEntry {
    uint16_t tag;
    uint16_t type;
    uint32_t count;
    std::vector<uint32_t> values;  // numbers for SHORT/LONG/RATIONAL (two per rational)
    std::vector<uint8_t> bytes;    // BYTE/ASCII/UNDEFINED
    int blobOffset = -1;           // value: offset of blob n (LONG, count 1)
    int ifdOffset = -1;            // value: offset of directory n (LONG, count 1)
};

inline TEntry shortE(uint16_t tag, std::vector<uint32_t> v) { return {tag, 3, uint32_t(v.size()), v, {}}; }
inline TEntry longE(uint16_t tag, std::vector<uint32_t> v) { return {tag, 4, uint32_t(v.size()), v, {}}; }
inline TEntry rationalE(uint16_t tag, uint32_t n, uint32_t d) { return {tag, 5, 1, {n, d}, {}}; }
inline TEntry asciiE(uint16_t tag, const std::string& s) {
    return {tag, 2, uint32_t(s.size() + 1), {}, std::vector<uint8_t>(s.begin(), s.end() + 0)};
}
inline TEntry blobE(uint16_t tag, int blob) {
    TEntry e{tag, 4, 1, {0}, {}};
    e.blobOffset = blob;
    return e;
}
inline TEntry ifdE(uint16_t tag, int ifd) {
    TEntry e{tag, 4, 1, {0}, {}};
    e.ifdOffset = ifd;
    return e;
}

struct TIfd {
    std::vector<TEntry> entries;
    int next = -1;  // index of the next directory in the chain
};

class TiffBuilder {
public:
    explicit TiffBuilder(bool littleEndian) : le_(littleEndian) {}
    std::vector<TIfd> ifds;
    std::vector<std::vector<uint8_t>> blobs;

    std::vector<uint8_t> Build() const {
        // Layout: header, directories with their values, then blobs.
        std::vector<uint32_t> ifdAt(ifds.size()), blobAt(blobs.size());
        uint32_t at = 8;
        for (size_t i = 0; i < ifds.size(); ++i) {
            ifdAt[i] = at;
            at += 2 + 12 * uint32_t(ifds[i].entries.size()) + 4;
            for (const TEntry& e : ifds[i].entries)
                at += reserved(e);
        }
        for (size_t i = 0; i < blobs.size(); ++i) {
            blobAt[i] = at;
            at += uint32_t(blobs[i].size());
        }
        std::vector<uint8_t> out(at, 0);
        out[0] = out[1] = le_ ? 'I' : 'M';
        put16(out, 2, 42);
        put32(out, 4, ifds.empty() ? 0 : ifdAt[0]);
        for (size_t i = 0; i < ifds.size(); ++i) {
            const TIfd& d = ifds[i];
            uint32_t p = ifdAt[i];
            uint32_t outside = p + 2 + 12 * uint32_t(d.entries.size()) + 4;
            put16(out, p, uint16_t(d.entries.size()));
            p += 2;
            for (const TEntry& e : d.entries) {
                put16(out, p, e.tag);
                put16(out, p + 2, e.type);
                put32(out, p + 4, e.count);
                const uint64_t size = valueSize(e);
                uint32_t where = p + 8;
                if (size > 4) {
                    put32(out, p + 8, outside);
                    where = outside;
                    outside += reserved(e);
                }
                writeValue(out, where, e, ifdAt, blobAt);
                p += 12;
            }
            put32(out, p, d.next >= 0 ? ifdAt[size_t(d.next)] : 0);
        }
        for (size_t i = 0; i < blobs.size(); ++i)
            if (!blobs[i].empty())
                std::memcpy(out.data() + blobAt[i], blobs[i].data(), blobs[i].size());
        return out;
    }

private:
    static uint32_t typeSize(uint16_t t) {
        switch (t) {
        case 1: case 2: case 6: case 7: return 1;
        case 3: case 8: return 2;
        case 4: case 9: case 11: return 4;
        case 5: case 10: case 12: return 8;
        default: return 0;
        }
    }
    static uint64_t valueSize(const TEntry& e) { return uint64_t(e.count) * typeSize(e.type); }
    // Out-of-line room for a value; an entry given no data (a count meant to
    // point past the end) gets none.
    static uint32_t reserved(const TEntry& e) {
        if (valueSize(e) <= 4 || (e.values.empty() && e.bytes.empty()))
            return 0;
        return uint32_t((valueSize(e) + 1) & ~uint64_t(1));
    }
    void put16(std::vector<uint8_t>& o, uint32_t p, uint16_t v) const {
        if (p + 2 > o.size())
            return;
        o[p] = uint8_t(le_ ? v : v >> 8);
        o[p + 1] = uint8_t(le_ ? v >> 8 : v);
    }
    void put32(std::vector<uint8_t>& o, uint32_t p, uint32_t v) const {
        if (p + 4 > o.size())
            return;
        for (int i = 0; i < 4; ++i)
            o[p + uint32_t(i)] = uint8_t(le_ ? v >> (8 * i) : v >> (8 * (3 - i)));
    }
    void writeValue(std::vector<uint8_t>& o, uint32_t where, const TEntry& e, const std::vector<uint32_t>& ifdAt,
                    const std::vector<uint32_t>& blobAt) const {
        if (e.blobOffset >= 0) {
            put32(o, where, blobAt[size_t(e.blobOffset)]);
        } else if (e.ifdOffset >= 0) {
            put32(o, where, ifdAt[size_t(e.ifdOffset)]);
        } else if (typeSize(e.type) == 1) {
            for (size_t i = 0; i < e.bytes.size() && i < e.count; ++i)
                o[where + i] = e.bytes[i];
        } else {
            const uint32_t unit = typeSize(e.type) == 2 ? 2 : 4;
            for (size_t i = 0; i < e.values.size(); ++i)
                unit == 2 ? put16(o, where + uint32_t(2 * i), uint16_t(e.values[i]))
                          : put32(o, where + uint32_t(4 * i), e.values[i]);
        }
    }
    bool le_;
};

// The bytes of a JPEG APP1 Exif segment around a TIFF structure.
inline std::vector<uint8_t> app1Segment(const std::vector<uint8_t>& tiff) {
    // Sized once and filled by copies: GCC 12 at -O3 warns falsely about
    // inserting into a vector made from a short list.
    static const uint8_t head[10] = {0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
    std::vector<uint8_t> seg(sizeof head + tiff.size());
    std::memcpy(seg.data(), head, sizeof head);
    if (!tiff.empty())
        std::memcpy(seg.data() + sizeof head, tiff.data(), tiff.size());
    const size_t length = seg.size() - 2;
    seg[2] = uint8_t(length >> 8);
    seg[3] = uint8_t(length);
    return seg;
}

// A JPEG file with the segment inserted right after its start of image.
inline std::vector<uint8_t> insertAfterSoi(const std::vector<uint8_t>& jpeg, const std::vector<uint8_t>& segment) {
    std::vector<uint8_t> out(jpeg.size() + segment.size());
    std::memcpy(out.data(), jpeg.data(), 2);
    std::memcpy(out.data() + 2, segment.data(), segment.size());
    std::memcpy(out.data() + 2 + segment.size(), jpeg.data() + 2, jpeg.size() - 2);
    return out;
}

}  // namespace fmttest
