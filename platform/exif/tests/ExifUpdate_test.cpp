// The Exif segment brought up to date for a new picture: in either byte
// order, with a thumbnail that replaces the old one, makes a directory, or
// does not fit.
#include "ExifUpdate.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// A payload in Motorola or Intel order: IFD0 {Orientation SHORT 6, Exif
// pointer}, the Exif directory {PixelXDimension LONG 4000, PixelYDimension
// SHORT 3000}, and with `thumbnail` bytes an IFD1 pointing at them, last.
struct Payload {
    bool big;
    std::vector<uint8_t> bytes{'E', 'x', 'i', 'f', 0, 0};
    // Offsets count from the byte-order mark, as in TIFF, so 6 is added to step over "Exif" and
    // its two zeros.
    uint16_t u16(uint32_t at) const {
        const uint8_t* b = bytes.data() + 6 + at;
        return big ? uint16_t(b[0] << 8 | b[1]) : uint16_t(b[1] << 8 | b[0]);
    }
    uint32_t u32(uint32_t at) const {
        return big ? uint32_t(u16(at)) << 16 | u16(at + 2) : uint32_t(u16(at + 2)) << 16 | u16(at);
    }
    void p16(uint16_t v) {
        bytes.push_back(uint8_t(big ? v >> 8 : v));
        bytes.push_back(uint8_t(big ? v : v >> 8));
    }
    void p32(uint32_t v) {
        // The upper half goes first in Motorola order only: 4000 (0x0FA0) becomes 00 00 0F A0
        // there and A0 0F 00 00 in Intel order.
        p16(uint16_t(big ? v >> 16 : v));
        p16(uint16_t(big ? v : v >> 16));
    }
    void entry(uint16_t tag, uint16_t type, uint32_t value) {
        p16(tag), p16(type), p32(1);
        // A SHORT fills the first two bytes of the four-byte value field in both orders. Written
        // as a LONG in Motorola order, 6 would be 00 00 00 06 and read back as 0.
        if (type == 3)
            p16(uint16_t(value)), p16(0);
        else
            p32(value);
    }
    Payload(bool bigEndian, size_t thumbnail) : big(bigEndian) {
        bytes.push_back(big ? 'M' : 'I'), bytes.push_back(big ? 'M' : 'I');
        p16(42), p32(8);
        // A directory of two entries takes 2 count bytes, 24 entry bytes and a 4-byte link to the
        // next one. So the Exif directory starts at 8 + 30 = 38, IFD1 at 68 and the thumbnail
        // bytes at 98.
        const uint32_t exif = 8 + 2 + 24 + 4, ifd1 = exif + 2 + 24 + 4;
        p16(2), entry(0x0112, 3, 6), entry(0x8769, 4, exif), p32(thumbnail ? ifd1 : 0);
        p16(2), entry(0xA002, 4, 4000), entry(0xA003, 3, 3000), p32(0);
        if (thumbnail) {
            p16(2), entry(0x0201, 4, ifd1 + 2 + 24 + 4), entry(0x0202, 4, uint32_t(thumbnail)), p32(0);
            bytes.insert(bytes.end(), thumbnail, 0xAB);
        }
    }
    // The entry's value field in directory `ifd`, or ~0 when it has no such tag.
    uint32_t value(uint32_t ifd, uint16_t tag) const {
        for (int i = 0; i < u16(ifd); ++i)
            if (u16(ifd + 2 + 12 * i) == tag)
                return u16(ifd + 2 + 12 * i + 2) == 3 ? u16(ifd + 2 + 12 * i + 8) : u32(ifd + 2 + 12 * i + 8);
        return ~0u;
    }
};

TEST(ExifUpdate, OrientationSizeAndThumbnailFollowThePictureInEitherOrder) {
    const std::vector<uint8_t> thumb(500, 0xCD);
    for (bool big : {true, false})
        for (size_t old : {size_t(0), size_t(2000)}) {
            SCOPED_TRACE(std::string(big ? "MM" : "II") + (old ? " with a thumbnail" : ""));
            Payload p(big, old);
            const size_t before = p.bytes.size();
            ASSERT_TRUE(exif_update::updatePayload(p.bytes, 300, 400, &thumb));
            EXPECT_EQ(p.value(8, 0x0112), 1u);
            const uint32_t exif = p.value(8, 0x8769);
            EXPECT_EQ(p.value(exif, 0xA002), 300u);
            EXPECT_EQ(p.value(exif, 0xA003), 400u);
            // Offset 34 is IFD0's link to the next directory, just behind its two entries. The
            // check relies on IFD0 staying at 8 with two entries after the update.
            const uint32_t ifd1 = p.u32(8 + 2 + 24);
            ASSERT_NE(ifd1, 0u);
            const uint32_t at = p.value(ifd1, 0x0201), length = p.value(ifd1, 0x0202);
            ASSERT_EQ(length, thumb.size());
            // This has to hold before the next line, whose iterators would otherwise run past the
            // vector.
            ASSERT_LE(6 + at + length, p.bytes.size());
            EXPECT_EQ(std::vector<uint8_t>(p.bytes.begin() + 6 + at, p.bytes.begin() + 6 + at + length), thumb);
            if (old) {
                // With 2000 old bytes and 500 new ones the payload shrinks by 1500, so the
                // directories must keep their size.
                EXPECT_EQ(p.bytes.size(), before - old + thumb.size()) << "the old thumbnail's bytes went";
            } else {
                EXPECT_EQ(p.value(ifd1, 0x0103), 6u) << "a JPEG thumbnail directory";
            }
        }
}

TEST(ExifUpdate, AThumbnailWithoutRoomIsLeftOutAndOtherDataAreRefused) {
    Payload p(false, 0);
    // The thumbnail alone is as big as the whole payload may be, so nothing is left for the
    // directories. The call still succeeds and updates the size tags.
    const std::vector<uint8_t> huge(exif_update::kMaxPayload, 0);
    ASSERT_TRUE(exif_update::updatePayload(p.bytes, 10, 20, &huge));
    EXPECT_LE(p.bytes.size(), exif_update::kMaxPayload);
    EXPECT_EQ(p.u32(8 + 2 + 24), 0u) << "no thumbnail directory";
    EXPECT_EQ(p.value(p.value(8, 0x8769), 0xA002), 10u);

    // The first payload has neither "II" nor "MM"; the second puts IFD0 at offset 200, far beyond
    // its 8 TIFF bytes.
    for (std::vector<uint8_t> bad : {std::vector<uint8_t>{'E', 'x', 'i', 'f', 0, 0, 'X', 'X', 42, 0, 8, 0, 0, 0},
                                     std::vector<uint8_t>{'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 200, 0, 0, 0}}) {
        const std::vector<uint8_t> kept = bad;
        EXPECT_FALSE(exif_update::updatePayload(bad, 1, 1, nullptr));
        EXPECT_EQ(bad, kept);
    }
}

}  // namespace
