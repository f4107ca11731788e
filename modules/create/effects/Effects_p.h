// What the effect sources share: an owning DIB handle, new images shaped
// like a source, and the wait cursor.
#pragma once

#include "CreateEffects.h"
#include "DibAccessor.h"

#include <utility>
#include <vector>

namespace createfx {

// Owns a global block until released; frees it otherwise.
class OwnedDib {
public:
    OwnedDib() = default;
    explicit OwnedDib(HGLOBAL h) : h_(h) {}
    OwnedDib(OwnedDib&& o) noexcept : h_(std::exchange(o.h_, nullptr)) {}
    OwnedDib& operator=(OwnedDib&& o) noexcept {
        reset(std::exchange(o.h_, nullptr));
        return *this;
    }
    ~OwnedDib() { reset(); }
    void reset(HGLOBAL h = nullptr) {
        if (h_)
            GlobalFree(h_);
        h_ = h;
    }
    HGLOBAL get() const { return h_; }
    HGLOBAL release() { return std::exchange(h_, nullptr); }
    explicit operator bool() const { return h_ != nullptr; }

private:
    HGLOBAL h_ = nullptr;
};

enum class Pixels { Copy, Zero };
// A new block with the source's header and colour table and its pixels
// copied or zeroed; null when the source is unsound or memory runs out.
HGLOBAL NewDibLike(const DibAccessor& source, Pixels pixels);
inline HGLOBAL CopyDib(HGLOBAL dib) {
    DibAccessor a(dib);
    return a.ok() ? NewDibLike(a, Pixels::Copy) : nullptr;
}

// Shows the wait cursor for its lifetime, then the arrow.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// Seed for the effects that start their random sequence from the time.
unsigned TimeSeed();

// Level mappings, shared with the tests.
int AgedPhotoBorder(int level);
void HighLowKeyMode(int level, int* mode, int* amount);
// The blur's taps in 20-bit fixed point, summing to exactly 1 << 20; shared with the tests.
std::vector<int> GaussianTaps(int n);

}  // namespace createfx
