// Small DIBs for the tests: made from a pixel function, read back pixel by
// pixel (y from the bottom row), compared whole.
#pragma once

#include "win32.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pixtest {

// A DIB of w x h at `bits` (1, 4, 8, 24, 32) whose pixel (x, y) is f(x, y):
// 0xRRGGBB for 24 and 32 bits, the index (or level) below. 8 bits get a grey
// table, 1 bit black and white.
HGLOBAL Make(int w, int h, int bits, const std::function<uint32_t(int x, int y)>& f);
// A 24-bit DIB of one colour, an 8-bit one of one level.
HGLOBAL Solid(int w, int h, uint32_t rgb);
HGLOBAL Grey(int w, int h, int level);
// Random pixels from a fixed seed.
HGLOBAL Random(int w, int h, int bits, uint32_t seed);

// Pixel (x, y) as Make takes it; 0xFFFFFFFF outside or without a DIB.
uint32_t Pixel(HGLOBAL dib, int x, int y);
int Width(HGLOBAL dib);
int Height(HGLOBAL dib);
int Bits(HGLOBAL dib);
// Every pixel and the size equal (the table and resolution not compared).
bool SamePixels(HGLOBAL a, HGLOBAL b);
// The largest per-channel difference; -1 for different sizes.
int MaxDifference(HGLOBAL a, HGLOBAL b);
// Number of pixels for which pred holds.
int Count(HGLOBAL dib, const std::function<bool(uint32_t)>& pred);
// The block's raw bytes.
std::vector<uint8_t> Bytes(HGLOBAL dib);
// A DIB from raw bytes, as a clipboard or file would hand it over.
HGLOBAL FromBytes(const std::vector<uint8_t>& bytes);

// Frees on scope exit.
struct Owned {
    HGLOBAL h = nullptr;
    Owned(HGLOBAL handle = nullptr) : h(handle) {}
    ~Owned() {
        if (h)
            GlobalFree(h);
    }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    Owned& operator=(HGLOBAL handle) {
        if (h && h != handle)
            GlobalFree(h);
        h = handle;
        return *this;
    }
    operator HGLOBAL() const { return h; }
    HGLOBAL get() const { return h; }
};

}  // namespace pixtest
