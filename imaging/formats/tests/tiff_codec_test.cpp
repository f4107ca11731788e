// LZW: encoder and decoder agree on every length (code widths change at the
// table's edges), the table restarts on long strips, and bad streams stop
// the decoder without writing past its buffer.
#include "TiffLzw.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

using namespace qimexif;

namespace {

// Decodes with a single Read into a buffer of capacity bytes and cuts the result to the count
// returned, so a capacity above the expected length lets surplus output show. Failed is asked
// after Read, once the codes have been decoded.
std::vector<uint8_t> decodeAll(const std::vector<uint8_t>& packed, size_t capacity, bool* failed = nullptr) {
    auto d = std::make_unique<LzwDecoder>();
    d->Start(packed.data(), packed.size());
    std::vector<uint8_t> out(capacity);
    out.resize(d->Read(out.data(), capacity));
    if (failed)
        *failed = d->Failed();
    return out;
}

// Codes packed most significant bit first, each with its width.
std::vector<uint8_t> pack(std::initializer_list<std::pair<uint32_t, int>> codes) {
    std::vector<uint8_t> out;
    // The bits still to be written are the low count bits; older ones above them no longer matter.
    // Codes 256 and 65 at 9 bits give 0x80, 0x10 and a last byte 0x40, padded with zeros on the
    // right.
    uint64_t bits = 0;
    int count = 0;
    for (auto [code, width] : codes) {
        bits = (bits << width) | code;
        count += width;
        while (count >= 8) {
            count -= 8;
            out.push_back(uint8_t(bits >> count));
        }
    }
    if (count)
        out.push_back(uint8_t(bits << (8 - count)));
    return out;
}

}  // namespace

TEST(Lzw, RoundTripsEveryLengthAcrossWidthChanges) {
    std::mt19937 rng(7);
    std::vector<uint8_t> packed;
    for (size_t n = 0; n <= 1600; ++n) {
        std::vector<uint8_t> data(n);
        // Few distinct bytes make strings grow, so widths change at many lengths.
        for (auto& b : data)
            b = uint8_t(rng() % (n % 3 == 0 ? 256 : 4));
        // packed is reused from one length to the next, so the encoder has to replace what it
        // holds rather than append.
        LzwEncode(data.data(), data.size(), packed);
        ASSERT_EQ(decodeAll(packed, n + 16), data) << "length " << n;
    }
}

TEST(Lzw, LongStripsRestartTheTable) {
    std::mt19937 rng(11);
    for (size_t n : {size_t(20000), size_t(300000)}) {
        std::vector<uint8_t> data(n);
        for (auto& b : data)
            b = uint8_t(rng());
        std::vector<uint8_t> packed;
        LzwEncode(data.data(), data.size(), packed);
        // 4094 codes of at most 12 bits fill 6141 bytes, so a longer result proves that more codes
        // than that were written.
        EXPECT_GT(packed.size(), 4094u * 12 / 8) << "more than 4094 codes";
        EXPECT_EQ(decodeAll(packed, n), data);
    }
}

// Codes 0 to 255 are literals, 256 clears, 257 ends and 258 is the first free one. Read just after
// 65, code 258 is not in the table yet and means the previous string plus its own first byte,
// giving 65, 65, 65 in total. Bytes decoded before a bad code are kept.
TEST(Lzw, DecoderStopsOnBadStreams) {
    struct Case {
        const char* what;
        std::vector<uint8_t> packed;
        bool failed;
        std::vector<uint8_t> out;
    } cases[] = {
        {"code beyond the next free one", pack({{256, 9}, {65, 9}, {300, 9}}), true, {65}},
        {"string code right after Clear", pack({{256, 9}, {258, 9}}), true, {}},
        {"next free code (a repeated string)", pack({{256, 9}, {65, 9}, {258, 9}, {257, 9}}), false, {65, 65, 65}},
        {"stream without End of information", pack({{256, 9}, {66, 9}}), false, {66}},
        {"empty", {}, false, {}},
        {"only Clear codes", pack({{256, 9}, {256, 9}, {256, 9}}), false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool failed = false;
        EXPECT_EQ(decodeAll(c.packed, 64, &failed), c.out);
        EXPECT_EQ(failed, c.failed);
    }
}

TEST(Lzw, DecoderNeverWritesPastItsBuffer) {
    // A run of one byte makes strings of 1, 2, 3 and more bytes, soon longer than the 7-byte
    // buffer, so Read has to carry the rest of a string over to the next call.
    std::vector<uint8_t> data(5000, 'x');
    std::vector<uint8_t> packed;
    LzwEncode(data.data(), data.size(), packed);
    auto d = std::make_unique<LzwDecoder>();
    d->Start(packed.data(), packed.size());
    std::vector<uint8_t> out(7);
    size_t total = 0;
    for (size_t n; (n = d->Read(out.data(), out.size())) > 0;)
        total += n;
    EXPECT_EQ(total, data.size());
}

TEST(Lzw, FullTableWithoutClearKeepsDecoding) {
    // 3840 literal codes fill the table to its last entry at 12 bits; the
    // decoder then goes on without adding entries.
    std::vector<uint8_t> packed;
    {
        uint64_t bits = 0;
        int count = 0;
        auto put = [&](uint32_t code, int width) {
            bits = (bits << width) | code;
            count += width;
            while (count >= 8) {
                count -= 8;
                packed.push_back(uint8_t(bits >> count));
            }
        };
        put(256, 9);
        int next = 258, width = 9;
        for (int i = 0; i < 4000; ++i) {
            put(uint32_t(i % 200), width);
            if (i > 0 && next < 4096) {
                ++next;
                // Widths grow one code early, as TIFF has it: 10 bits start when next reaches 511,
                // not 512. The first code adds no entry, hence the test for i > 0.
                if (next + 1 >= (1 << width) && width < 12)
                    ++width;
            }
        }
        put(257, width);
        if (count)
            packed.push_back(uint8_t(bits << (8 - count)));
    }
    bool failed = true;
    const auto out = decodeAll(packed, 5000, &failed);
    EXPECT_FALSE(failed);
    ASSERT_EQ(out.size(), 4000u);
    EXPECT_EQ(out[3999], 3999 % 200);
}
