#include "ExifUpdate.h"

#include <cstring>

namespace exif_update {

namespace {

constexpr std::size_t kHeader = 6;  // "Exif\0\0"
constexpr uint16_t kShort = 3, kLong = 4;

// The TIFF structure inside the payload, in its byte order, with bounds checks.
class Tiff {
public:
    Tiff(std::vector<uint8_t>& p) : p_(p) {}
    bool ok() const { return p_.size() >= kHeader + 8 && std::memcmp(p_.data(), "Exif\0\0", 6) == 0 && order() != 0; }
    std::size_t size() const { return p_.size() - kHeader; }
    bool has(uint64_t at, uint64_t n) const { return at + n <= size(); }
    uint16_t u16(uint32_t at) const {
        const uint8_t* b = p_.data() + kHeader + at;
        return little() ? uint16_t(b[0] | b[1] << 8) : uint16_t(b[0] << 8 | b[1]);
    }
    uint32_t u32(uint32_t at) const {
        return little() ? uint32_t(u16(at)) | uint32_t(u16(at + 2)) << 16 : uint32_t(u16(at)) << 16 | u16(at + 2);
    }
    void put16(uint32_t at, uint16_t v) {
        uint8_t* b = p_.data() + kHeader + at;
        b[little() ? 0 : 1] = uint8_t(v);
        b[little() ? 1 : 0] = uint8_t(v >> 8);
    }
    void put32(uint32_t at, uint32_t v) {
        put16(little() ? at : at + 2, uint16_t(v));
        put16(little() ? at + 2 : at, uint16_t(v >> 16));
    }
    void append16(uint16_t v) {
        p_.resize(p_.size() + 2);
        put16(uint32_t(size() - 2), v);
    }
    void append32(uint32_t v) {
        p_.resize(p_.size() + 4);
        put32(uint32_t(size() - 4), v);
    }
    void truncate(uint32_t at) { p_.resize(kHeader + at); }
    void append(const std::vector<uint8_t>& bytes) { p_.insert(p_.end(), bytes.begin(), bytes.end()); }

    // The entries of the directory at `at`: its count, or -1 when it does not fit.
    int entries(uint32_t at) const { return at && has(at, 2) && has(at + 2, uint64_t(u16(at)) * 12 + 4) ? u16(at) : -1; }
    // The position of the entry with `tag` in the directory at `at`, or 0.
    uint32_t find(uint32_t at, uint16_t tag) const {
        const int n = entries(at);
        for (int i = 0; i < n; ++i)
            if (u16(at + 2 + 12 * i) == tag)
                return at + 2 + 12 * i;
        return 0;
    }
    // Sets a one-value SHORT or LONG entry; other kinds are left alone.
    void setNumber(uint32_t entry, uint32_t value) {
        if (!entry || u32(entry + 4) != 1)
            return;
        if (u16(entry + 2) == kShort)
            put16(entry + 8, uint16_t(value > 0xFFFF ? 0xFFFF : value));
        else if (u16(entry + 2) == kLong)
            put32(entry + 8, value);
    }
    uint32_t nextOf(uint32_t at) const { return at + 2 + 12 * u16(at); }

private:
    int order() const {
        const uint8_t* b = p_.data() + kHeader;
        return b[0] == 'I' && b[1] == 'I' ? 1 : b[0] == 'M' && b[1] == 'M' ? 2 : 0;
    }
    bool little() const { return order() == 1; }
    std::vector<uint8_t>& p_;
};

}  // namespace

bool updatePayload(std::vector<uint8_t>& payload, uint32_t width, uint32_t height,
                   const std::vector<uint8_t>* thumbnail) {
    Tiff t(payload);
    if (!t.ok())
        return false;
    const uint32_t ifd0 = t.u32(4);
    if (t.entries(ifd0) < 0)
        return false;
    t.setNumber(t.find(ifd0, 0x0112), 1);  // Orientation
    t.setNumber(t.find(ifd0, 0x0100), width);
    t.setNumber(t.find(ifd0, 0x0101), height);
    if (const uint32_t pointer = t.find(ifd0, 0x8769)) {
        const uint32_t exif = t.u32(pointer + 8);
        if (t.entries(exif) >= 0) {
            t.setNumber(t.find(exif, 0xA002), width);   // PixelXDimension
            t.setNumber(t.find(exif, 0xA003), height);  // PixelYDimension
        }
    }
    if (!thumbnail)
        return true;

    const uint32_t link = t.nextOf(ifd0);
    uint32_t ifd1 = t.u32(link);
    uint32_t offsetEntry = ifd1 && t.entries(ifd1) >= 0 ? t.find(ifd1, 0x0201) : 0;
    uint32_t lengthEntry = ifd1 && t.entries(ifd1) >= 0 ? t.find(ifd1, 0x0202) : 0;
    if (offsetEntry && lengthEntry) {
        // The old thumbnail's bytes go when they are the last of the structure.
        const uint32_t at = t.u32(offsetEntry + 8), length = t.u32(lengthEntry + 8);
        if (t.has(at, length) && at + length == t.size() && at >= t.nextOf(ifd1) + 4)
            t.truncate(at);
    } else {
        // A new thumbnail directory at the end: JPEG compression, offset, length.
        if (t.size() % 2)
            t.append(std::vector<uint8_t>(1, 0));
        ifd1 = uint32_t(t.size());
        t.append16(3);
        for (uint16_t tag : {uint16_t(0x0103), uint16_t(0x0201), uint16_t(0x0202)}) {
            t.append16(tag);
            t.append16(tag == 0x0103 ? kShort : kLong);
            t.append32(1);
            t.append32(0);
        }
        t.append32(0);
        // A SHORT's value sits in the first two bytes of the field.
        t.put16(ifd1 + 2 + 8, 6);
        offsetEntry = ifd1 + 2 + 12;
        lengthEntry = ifd1 + 2 + 24;
        t.put32(link, ifd1);
    }
    if (payload.size() + thumbnail->size() > kMaxPayload) {
        t.put32(link, 0);  // no room: the photo goes without a thumbnail
        return true;
    }
    const uint32_t at = uint32_t(t.size());
    t.append(*thumbnail);
    t.put32(offsetEntry + 8, at);
    t.put32(lengthEntry + 8, uint32_t(thumbnail->size()));
    return true;
}

}  // namespace exif_update
