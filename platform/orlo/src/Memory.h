// Movable global memory blocks of the platform layer, and the conversions
// between blocks and the library's pictures.
#pragma once

#include "Image.h"

#include <string>

namespace orlo {

// Locks a block for the scope; data is null when the handle is null, stale or
// cannot be locked.
class Locked {
public:
    explicit Locked(HGLOBAL h);
    ~Locked();
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
    explicit operator bool() const { return data != nullptr; }
    uint8_t* data = nullptr;
    size_t size = 0;

private:
    HGLOBAL h_;
};

template <class T>
T* as(Locked& l) {
    return l.size >= sizeof(T) ? reinterpret_cast<T*>(l.data) : nullptr;
}

HGLOBAL newBlock(size_t bytes);  // movable, zeroed
// Movable, contents undefined: for blocks whose every byte is written next.
HGLOBAL newUnclearedBlock(size_t bytes);
HGLOBAL blockOf(std::span<const uint8_t> bytes);
void freeBlock(HGLOBAL h);
inline void freeField(uint32_t& field) {
    freeBlock(OrloHandleFromField(field));
    field = 0;
}

std::optional<Image> imageOf(HGLOBAL dib);

// The rows of a packed DIB read in place, for the common kinds: a 40-byte
// header, no compression, 24 bits, or 8 bits with 256 table entries. Row i
// from the top is at top + i * step; the rows are the ones imageOf reads.
struct DibRows {
    int width = 0, height = 0, bits = 0;
    bool greyRamp = false;  // 8 bits whose table is the grey ramp
    int32_t resX = 0, resY = 0;
    const uint8_t* top = nullptr;
    ptrdiff_t step = 0;
    const uint8_t* fromBottom(int y) const { return top + ptrdiff_t(height - 1 - y) * step; }
};
std::optional<DibRows> rowsInPlace(const Locked& l);
HGLOBAL dibOf(const Image& image);

// Whole-file reads and writes by the system's paths. A write goes to a
// temporary file beside the target that is renamed over it, so a failure
// leaves no half-written file.
std::optional<Bytes> readFile(const char* path);
bool writeFile(const char* path, std::span<const uint8_t> bytes);

}  // namespace orlo
