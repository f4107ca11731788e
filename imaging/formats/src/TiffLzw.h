// TIFF 6.0 LZW: a pull decoder that never writes past the caller's buffer and
// refuses invalid codes, and a strip encoder that clears its table before it
// fills up. Codes are packed most significant bit first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qimexif {

class LzwDecoder {
public:
    // Starts decoding a strip; data must outlive the decoding.
    void Start(const uint8_t* data, size_t size);
    // Produces up to capacity bytes; answers how many were produced. Fewer
    // than asked means the strip ended (Finished) or was invalid (Failed).
    size_t Read(uint8_t* out, size_t capacity);
    bool Failed() const { return failed_; }
    bool Finished() const { return finished_; }

private:
    int32_t NextCode();
    void ResetTable();

    static constexpr int kTableSize = 4096;
    uint16_t prefix_[kTableSize];
    uint8_t suffix_[kTableSize];
    uint8_t first_[kTableSize];
    uint8_t stack_[kTableSize];
    int32_t stackLength_ = 0;
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t position_ = 0;
    uint32_t bits_ = 0;
    int32_t bitCount_ = 0;
    int32_t width_ = 9;
    int32_t nextFree_ = 258;
    int32_t previous_ = -1;
    bool failed_ = false;
    bool finished_ = false;
};

// Compresses one strip; out receives the codes, Clear first and End of
// information last, padded with zero bits to a whole byte.
void LzwEncode(const uint8_t* data, size_t size, std::vector<uint8_t>& out);

}  // namespace qimexif
