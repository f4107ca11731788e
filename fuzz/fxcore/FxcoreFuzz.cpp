/*
 * Decodes a fixed prefix into the arguments of one effect call, copies the remaining bytes into a
 * movable global block and runs the effects engine on it.
 */
#include "FxcoreFuzz.h"

#include "fxcore/fxcore.h"

#include "win32/memory.h"

#include <cstring>

namespace fxcore::fuzz {

int RunEffect(const uint8_t* data, size_t size) {
    if (size < kPrefixBytes)
        return 0;
    int code = data[0] | (data[1] << 8);
    bool ready = data[2] & 1;
    int values[5];
    for (int i = 0; i < 5; ++i) {
        uint32_t v = 0;
        // Going from the highest byte down builds a little-endian value: 01 00 00 80 becomes
        // 0x80000001, a negative int.
        for (int b = 3; b >= 0; --b)
            v = (v << 8) | data[3 + 4 * i + b];
        values[i] = static_cast<int>(v);
    }
    int count = data[23] % 6;
    size_t blockSize = size - kPrefixBytes;
    HGLOBAL dib = GlobalAlloc(GMEM_MOVEABLE, blockSize);
    if (!dib)
        return 0;
    if (blockSize) {
        std::memcpy(GlobalLock(dib), data + kPrefixBytes, blockSize);
        GlobalUnlock(dib);
    }
    // The same five ints serve as the ready block, or as slider values with their count.
    void* out = ready ? DoEnhanceAndEffect(dib, code, nullptr, 0, values)
                      : DoEnhanceAndEffect(dib, code, values, count, nullptr);
    if (out)
        GlobalFree(static_cast<HGLOBAL>(out));
    GlobalFree(dib);
    return 0;
}

}  // namespace fxcore::fuzz
