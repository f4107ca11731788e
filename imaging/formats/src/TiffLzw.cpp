/*
 * Packs and unpacks TIFF strips with LZW, where each code from 258 up stands for an earlier string
 * plus one byte. The decoder rebuilds that table from the codes themselves and can hand out one
 * strip over many Read calls. The encoder keeps the same table as a tree and runs one entry ahead
 * of the decoder, so the two test different numbers to change the code width at the same point in
 * the stream. A change to either width rule must be matched in the other.
 */
#include "TiffLzw.h"

namespace qimexif {

namespace {
constexpr int32_t kClear = 256;
constexpr int32_t kEnd = 257;
}  // namespace

void LzwDecoder::ResetTable() {
    width_ = 9;
    nextFree_ = 258;
    previous_ = -1;
}

void LzwDecoder::Start(const uint8_t* data, size_t size) {
    for (int i = 0; i < 256; ++i) {
        prefix_[i] = 0;
        suffix_[i] = uint8_t(i);
        first_[i] = uint8_t(i);
    }
    data_ = data;
    size_ = size;
    position_ = 0;
    bits_ = 0;
    bitCount_ = 0;
    stackLength_ = 0;
    failed_ = finished_ = false;
    ResetTable();
}

// Shifts whole bytes in from the right until a full code is held; used bits fall off the top.
// Answers -1 when the data ends inside a code, which Read takes as a normal end of strip.
int32_t LzwDecoder::NextCode() {
    while (bitCount_ < width_) {
        if (position_ >= size_)
            return -1;
        bits_ = (bits_ << 8) | data_[position_++];
        bitCount_ += 8;
    }
    bitCount_ -= width_;
    return int32_t((bits_ >> bitCount_) & ((1u << width_) - 1));
}

size_t LzwDecoder::Read(uint8_t* out, size_t capacity) {
    size_t produced = 0;
    while (produced < capacity) {
        // Bytes of a string that did not fit the last buffer wait on the stack and go out first.
        if (stackLength_ > 0) {
            out[produced++] = stack_[--stackLength_];
            continue;
        }
        if (failed_ || finished_)
            break;
        const int32_t code = NextCode();
        if (code < 0 || code == kEnd) {
            finished_ = true;
            break;
        }
        if (code == kClear) {
            ResetTable();
            continue;
        }
        if (previous_ < 0) {
            if (code > 255) {
                failed_ = true;
                break;
            }
            stack_[stackLength_++] = uint8_t(code);
            previous_ = code;
            continue;
        }
        // A code equal to nextFree_ names the entry about to be added, whose last byte is the
        // first byte of the previous string. For the bytes 65, 65, 65 the codes are 65 and 258,
        // and 258 is stored below before it is expanded.
        if (code > nextFree_ || (code == nextFree_ && nextFree_ >= kTableSize)) {
            failed_ = true;
            break;
        }
        const uint8_t head = code < nextFree_ ? first_[code] : first_[previous_];
        // A full table without a Clear keeps decoding with the entries it has.
        if (nextFree_ < kTableSize) {
            prefix_[nextFree_] = uint16_t(previous_);
            suffix_[nextFree_] = head;
            first_[nextFree_] = first_[previous_];
            ++nextFree_;
            // Widens one entry early: once entry 510 is stored nextFree_ is 511, and 511 + 1
            // reaches 512, so the next code has 10 bits.
            if (nextFree_ + 1 >= (1 << width_) && width_ < 12)
                ++width_;
        }
        // Push the string last byte first; prefixes always point to lower
        // codes, so a chain is at most the table long.
        int32_t c = code;
        while (c >= 258 && stackLength_ < kTableSize - 1) {
            stack_[stackLength_++] = suffix_[c];
            c = prefix_[c];
        }
        if (c >= 256) {
            failed_ = true;
            break;
        }
        stack_[stackLength_++] = uint8_t(c);
        previous_ = code;
    }
    return produced;
}

namespace {

class BitWriter {
public:
    explicit BitWriter(std::vector<uint8_t>& out) : out_(out) {}
    void Put(uint32_t code, int width) {
        bits_ = (bits_ << width) | code;
        count_ += width;
        while (count_ >= 8) {
            count_ -= 8;
            out_.push_back(uint8_t(bits_ >> count_));
        }
        bits_ &= (1u << count_) - 1;
    }
    void Flush() {
        if (count_ > 0)
            out_.push_back(uint8_t(bits_ << (8 - count_)));
        count_ = 0;
        bits_ = 0;
    }

private:
    std::vector<uint8_t>& out_;
    uint32_t bits_ = 0;
    int count_ = 0;
};

}  // namespace

void LzwEncode(const uint8_t* data, size_t size, std::vector<uint8_t>& out) {
    out.clear();
    out.reserve(size + size / 2 + 16);
    // child holds a code's newest extension and sibling the next one of the same prefix; 0 ends a
    // list, as new codes start at 258.
    static thread_local uint16_t child[4096], sibling[4096];
    static thread_local uint8_t byteOf[4096];
    auto reset = [&] {
        for (int i = 0; i < 4096; ++i)
            child[i] = 0;
    };
    BitWriter w(out);
    int width = 9;
    int32_t nextFree = 258;
    reset();
    w.Put(kClear, width);
    if (size > 0) {
        int32_t current = data[0];
        for (size_t i = 1; i < size; ++i) {
            const uint8_t c = data[i];
            int32_t k = child[current];
            while (k && byteOf[k] != c)
                k = sibling[k];
            if (k) {
                current = k;
                continue;
            }
            w.Put(uint32_t(current), width);
            const int32_t assigned = nextFree++;
            byteOf[assigned] = c;
            child[assigned] = 0;
            sibling[assigned] = child[current];
            child[current] = uint16_t(assigned);
            // This Clear still goes out in 12 bits; the width drops to 9 after it.
            if (assigned == 4093) {
                w.Put(kClear, width);
                reset();
                width = 9;
                nextFree = 258;
            } else if (assigned == 511 || assigned == 1023 || assigned == 2047) {
                ++width;
            }
            current = c;
        }
        w.Put(uint32_t(current), width);
        // The decoder adds one more entry when it reads that last code, and
        // may widen its codes for End of information because of it.
        const int32_t assigned = nextFree++;
        if (assigned == 511 || assigned == 1023 || assigned == 2047)
            ++width;
    }
    w.Put(kEnd, width);
    w.Flush();
}

}  // namespace qimexif
