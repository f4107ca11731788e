// Byte-order helpers for file formats (the processor is little-endian).
#include "qim/qimpltfm.h"

#include <cstring>

extern "C" {

// Converts between byte orders, either on values held in integers or on bytes in a buffer. The
// integer helpers return a new value, and the 16-bit ones drop the upper half: 0xABCD1234 becomes
// 0x3412 when swapped.
uint32_t qimEndianLit16toInt(uint32_t v) { return v & 0xFFFFu; }
uint32_t qimEndianLit32toInt(uint32_t v) { return v; }
uint32_t qimEndianBig16toInt(uint32_t v) { return ((v & 0xFFu) << 8) | ((v >> 8) & 0xFFu); }
uint32_t qimEndianConvert16(uint32_t v) { return qimEndianBig16toInt(v); }
uint32_t qimEndianBig32toInt(uint32_t v) { return __builtin_bswap32(v); }
uint32_t qimEndianConvert32(uint32_t v) { return __builtin_bswap32(v); }

void* MacRepackValueS(void* p) {
    uint16_t v;
    // Copying through a local allows p to be unaligned; the caller's bytes change in place.
    std::memcpy(&v, p, 2);
    v = __builtin_bswap16(v);
    std::memcpy(p, &v, 2);
    return p;
}
void* MacRepackValueUS(void* p) { return MacRepackValueS(p); }

void* MacRepackValueL(void* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    v = __builtin_bswap32(v);
    std::memcpy(p, &v, 4);
    return p;
}
void* MacRepackValueUL(void* p) { return MacRepackValueL(p); }

}  // extern "C"
