// Row operations of the 24-bit blends in three forms: plain C++, SSE2 and
// AVX2. The widest form the processor runs is chosen once; every form gives
// the bytes of the mul table, floor(a x b / 255), so the choice never shows
// in a picture.
#include "compose_p.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QIM_X86 1
#endif

using namespace qim;

namespace {

// floor(t / 255) for t = a x b with a, b in 0..255.
inline uint16_t div255(uint16_t t) { return uint16_t((t + 1 + (t >> 8)) >> 8); }

// ---- plain ----

// b may be d itself.
void mixOverPlain(uint8_t* d, const uint8_t* __restrict s, const uint8_t* b, size_t n, uint8_t u) {
    const uint16_t v = uint16_t(255 - u);
    for (size_t j = 0; j < n; ++j)
        d[j] = uint8_t(div255(uint16_t(s[j] * u)) + div255(uint16_t(b[j] * v)));
}

void mixConstPlain(uint8_t* d, const uint8_t* s, size_t n, uint8_t u) { mixOverPlain(d, s, d, n, u); }

void scaleBytesPlain(uint8_t* t, size_t n, uint8_t v) {
    for (size_t j = 0; j < n; ++j)
        t[j] = uint8_t(div255(uint16_t(t[j] * v)));
}

int32_t runOfPlain(const uint8_t* m, int32_t n, uint8_t value) {
    int32_t j = 0;
    while (j < n && m[j] == value)
        ++j;
    return j;
}

// d = mul[s][u] + mul[d][255 - u] with a weight per byte.
void mixBytesPlain(uint8_t* __restrict d, const uint8_t* __restrict s, const uint8_t* __restrict u, int32_t n) {
    for (int32_t j = 0; j < n; ++j) {
        const uint16_t w = u[j];
        d[j] = uint8_t(div255(uint16_t(s[j] * w)) + div255(uint16_t(d[j] * (255 - w))));
    }
}

// The weights of up to 64 pixels, each spread over its three bytes, then
// mixed with the byte kernel given.
template <void (*MixBytes)(uint8_t*, const uint8_t*, const uint8_t*, int32_t)>
void mixMaskedWith(uint8_t* d, const uint8_t* s, const uint8_t* m, int32_t n, uint8_t a, uint8_t* w) {
    constexpr int32_t kChunk = 64;
    uint8_t u3[kChunk * 3 + 1];  // one spare byte for the four-byte stores
    for (int32_t base = 0; base < n; base += kChunk) {
        const int32_t c = n - base < kChunk ? n - base : kChunk;
        for (int32_t i = 0; i < c; ++i)
            w[base + i] = a == 255 ? m[base + i] : uint8_t(div255(uint16_t(m[base + i] * a)));
        for (int32_t i = 0; i < c; ++i) {
            // The weight in three bytes (and a fourth the next pixel overwrites).
            const uint32_t w3 = uint32_t(w[base + i]) * 0x010101u;
            std::memcpy(u3 + 3 * i, &w3, 4);
        }
        MixBytes(d + size_t(base) * 3, s + size_t(base) * 3, u3, 3 * c);
    }
}

void doublePixelsPlain(uint8_t* __restrict d, const uint8_t* __restrict s, size_t n) {
    for (size_t i = 0; i < n; ++i, d += 6, s += 3) {
        std::memcpy(d, s, 3);
        std::memcpy(d + 3, s, 3);
    }
}

void streamBytesPlain(uint8_t* d, const uint8_t* s, size_t n) { std::memcpy(d, s, n); }
void streamFencePlain() {}

const BlendRowOps kPlain{mixConstPlain,    mixOverPlain,      scaleBytesPlain,  mixMaskedWith<mixBytesPlain>,
                         runOfPlain,       doublePixelsPlain, streamBytesPlain, streamFencePlain};

#if defined(QIM_X86)
// ---- SSE2 ----

// floor(t / 255) on eight 16-bit lanes, t up to 255 x 255: t x 0x8081 / 2^23,
// exact over that range (0x8081 x 255 = 2^23 + 127).
inline __m128i div255x8(__m128i t) { return _mm_srli_epi16(_mm_mulhi_epu16(t, _mm_set1_epi16(short(0x8081))), 7); }

// mul[s][u] + mul[d][v] on sixteen bytes, u and v in 16-bit lanes.
inline __m128i mix16(__m128i s, __m128i d, __m128i ulo, __m128i uhi, __m128i vlo, __m128i vhi) {
    const __m128i z = _mm_setzero_si128();
    const __m128i lo = _mm_add_epi16(div255x8(_mm_mullo_epi16(_mm_unpacklo_epi8(s, z), ulo)),
                                     div255x8(_mm_mullo_epi16(_mm_unpacklo_epi8(d, z), vlo)));
    const __m128i hi = _mm_add_epi16(div255x8(_mm_mullo_epi16(_mm_unpackhi_epi8(s, z), uhi)),
                                     div255x8(_mm_mullo_epi16(_mm_unpackhi_epi8(d, z), vhi)));
    return _mm_packus_epi16(lo, hi);
}

// Sixteen bytes mixed with sixteen weights.
inline __m128i mixWeights16(__m128i s, __m128i d, __m128i w) {
    const __m128i z = _mm_setzero_si128(), full = _mm_set1_epi16(255);
    const __m128i ulo = _mm_unpacklo_epi8(w, z), uhi = _mm_unpackhi_epi8(w, z);
    return mix16(s, d, ulo, uhi, _mm_sub_epi16(full, ulo), _mm_sub_epi16(full, uhi));
}

inline __m128i load16(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void store16(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

void mixOverSse2(uint8_t* d, const uint8_t* __restrict s, const uint8_t* b, size_t n, uint8_t u) {
    const __m128i uu = _mm_set1_epi16(short(u)), vv = _mm_set1_epi16(short(255 - u));
    size_t j = 0;
    for (; j + 16 <= n; j += 16)
        store16(d + j, mix16(load16(s + j), load16(b + j), uu, uu, vv, vv));
    mixOverPlain(d + j, s + j, b + j, n - j, u);
}

void mixConstSse2(uint8_t* d, const uint8_t* s, size_t n, uint8_t u) { mixOverSse2(d, s, d, n, u); }

void scaleBytesSse2(uint8_t* t, size_t n, uint8_t v) {
    const __m128i vv = _mm_set1_epi16(short(v)), z = _mm_setzero_si128();
    size_t j = 0;
    for (; j + 16 <= n; j += 16) {
        const __m128i x = load16(t + j);
        const __m128i lo = div255x8(_mm_mullo_epi16(_mm_unpacklo_epi8(x, z), vv));
        const __m128i hi = div255x8(_mm_mullo_epi16(_mm_unpackhi_epi8(x, z), vv));
        store16(t + j, _mm_packus_epi16(lo, hi));
    }
    scaleBytesPlain(t + j, n - j, v);
}

int32_t runOfSse2(const uint8_t* m, int32_t n, uint8_t value) {
    const __m128i want = _mm_set1_epi8(char(value));
    int32_t j = 0;
    for (; j + 16 <= n; j += 16) {
        const int eq = _mm_movemask_epi8(_mm_cmpeq_epi8(load16(m + j), want));
        if (eq != 0xFFFF)
            return j + __builtin_ctz(unsigned(~eq));
    }
    return j + runOfPlain(m + j, n - j, value);
}

void mixBytesSse2(uint8_t* __restrict d, const uint8_t* __restrict s, const uint8_t* __restrict u, int32_t n) {
    int32_t j = 0;
    for (; j + 16 <= n; j += 16)
        store16(d + j, mixWeights16(load16(s + j), load16(d + j), load16(u + j)));
    mixBytesPlain(d + j, s + j, u + j, n - j);
}

// Non-temporal stores from the first 16-byte boundary of d on; the ends
// partly in a line are copied plainly.
void streamBytesSse2(uint8_t* d, const uint8_t* s, size_t n) {
    size_t j = std::min(n, size_t(-reinterpret_cast<uintptr_t>(d) & 15));
    std::memcpy(d, s, j);
    for (; j + 16 <= n; j += 16)
        _mm_stream_si128(reinterpret_cast<__m128i*>(d + j), load16(s + j));
    std::memcpy(d + j, s + j, n - j);
}

void streamFenceSse2() { _mm_sfence(); }

// SSE2 has no byte shuffle: pixels are doubled by the plain loop.
const BlendRowOps kSse2{mixConstSse2, mixOverSse2,       scaleBytesSse2,  mixMaskedWith<mixBytesSse2>,
                        runOfSse2,    doublePixelsPlain, streamBytesSse2, streamFenceSse2};

// ---- AVX2 ----
// Byte unpacking and packing both work within 128-bit halves, so bytes come
// back in their own order after the 16-bit arithmetic.

#define QIM_AVX2 __attribute__((target("avx2")))

QIM_AVX2 inline __m256i div255x16(__m256i t) {
    return _mm256_srli_epi16(_mm256_mulhi_epu16(t, _mm256_set1_epi16(short(0x8081))), 7);
}

QIM_AVX2 inline __m256i mix32(__m256i s, __m256i d, __m256i ulo, __m256i uhi, __m256i vlo, __m256i vhi) {
    const __m256i z = _mm256_setzero_si256();
    const __m256i lo = _mm256_add_epi16(div255x16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(s, z), ulo)),
                                        div255x16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(d, z), vlo)));
    const __m256i hi = _mm256_add_epi16(div255x16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(s, z), uhi)),
                                        div255x16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(d, z), vhi)));
    return _mm256_packus_epi16(lo, hi);
}

QIM_AVX2 inline __m256i load32(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
QIM_AVX2 inline void store32(uint8_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }

QIM_AVX2 void mixOverAvx2(uint8_t* d, const uint8_t* __restrict s, const uint8_t* b, size_t n, uint8_t u) {
    const __m256i uu = _mm256_set1_epi16(short(u)), vv = _mm256_set1_epi16(short(255 - u));
    size_t j = 0;
    for (; j + 64 <= n; j += 64) {
        const __m256i x = mix32(load32(s + j), load32(b + j), uu, uu, vv, vv);
        const __m256i y = mix32(load32(s + j + 32), load32(b + j + 32), uu, uu, vv, vv);
        store32(d + j, x);
        store32(d + j + 32, y);
    }
    for (; j + 32 <= n; j += 32)
        store32(d + j, mix32(load32(s + j), load32(b + j), uu, uu, vv, vv));
    if (j < n) {
        // The last bytes through a copy of 32, so no narrower kernel is called.
        alignas(32) uint8_t sb[32] = {}, bb[32] = {};
        std::memcpy(sb, s + j, n - j);
        std::memcpy(bb, b + j, n - j);
        store32(bb, mix32(load32(sb), load32(bb), uu, uu, vv, vv));
        std::memcpy(d + j, bb, n - j);
    }
}

QIM_AVX2 void mixConstAvx2(uint8_t* d, const uint8_t* s, size_t n, uint8_t u) { mixOverAvx2(d, s, d, n, u); }

QIM_AVX2 void scaleBytesAvx2(uint8_t* t, size_t n, uint8_t v) {
    const __m256i vv = _mm256_set1_epi16(short(v)), z = _mm256_setzero_si256();
    size_t j = 0;
    for (; j + 32 <= n; j += 32) {
        const __m256i x = load32(t + j);
        const __m256i lo = div255x16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(x, z), vv));
        const __m256i hi = div255x16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(x, z), vv));
        store32(t + j, _mm256_packus_epi16(lo, hi));
    }
    if (j < n) {
        alignas(32) uint8_t tb[32] = {};
        std::memcpy(tb, t + j, n - j);
        const __m256i x = load32(tb);
        const __m256i lo = div255x16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(x, z), vv));
        const __m256i hi = div255x16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(x, z), vv));
        store32(tb, _mm256_packus_epi16(lo, hi));
        std::memcpy(t + j, tb, n - j);
    }
}

QIM_AVX2 int32_t runOfAvx2(const uint8_t* m, int32_t n, uint8_t value) {
    const __m256i want = _mm256_set1_epi8(char(value));
    int32_t j = 0;
    for (; j + 32 <= n; j += 32) {
        const unsigned eq = unsigned(_mm256_movemask_epi8(_mm256_cmpeq_epi8(load32(m + j), want)));
        if (eq != 0xFFFFFFFFu)
            return j + __builtin_ctz(~eq);
    }
    if (j == n)
        return n;
    // The last bytes through a copy of 32 whose spare bytes differ from value.
    alignas(32) uint8_t mb[32];
    std::memset(mb, value ^ 1, sizeof mb);
    std::memcpy(mb, m + j, size_t(n - j));
    const unsigned eq = unsigned(_mm256_movemask_epi8(_mm256_cmpeq_epi8(load32(mb), want)));
    return j + __builtin_ctz(~eq);
}

// Sixteen pixels at a time: the weights made from the mask bytes in one
// register and spread over the 48 colour bytes with byte shuffles.
QIM_AVX2 void mixMaskedAvx2(uint8_t* d, const uint8_t* s, const uint8_t* m, int32_t n, uint8_t a, uint8_t* w) {
    const __m128i spread0 = _mm_setr_epi8(0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5);
    const __m128i spread1 = _mm_setr_epi8(5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10);
    const __m128i spread2 = _mm_setr_epi8(10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15);
    const __m256i aa = _mm256_set1_epi16(short(a)), full = _mm256_set1_epi16(255), z = _mm256_setzero_si256();
    auto step = [&](uint8_t* dp, const uint8_t* sp, const uint8_t* mp, uint8_t* wp) QIM_AVX2 {
        __m128i mv = load16(mp);
        if (a != 255) {
            const __m256i t = div255x16(_mm256_mullo_epi16(_mm256_cvtepu8_epi16(mv), aa));
            mv = _mm_packus_epi16(_mm256_castsi256_si128(t), _mm256_extracti128_si256(t, 1));
        }
        store16(wp, mv);
        const __m256i w01 = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_shuffle_epi8(mv, spread0)),
                                                    _mm_shuffle_epi8(mv, spread1), 1);
        const __m256i ulo = _mm256_unpacklo_epi8(w01, z), uhi = _mm256_unpackhi_epi8(w01, z);
        store32(dp, mix32(load32(sp), load32(dp), ulo, uhi, _mm256_sub_epi16(full, ulo), _mm256_sub_epi16(full, uhi)));
        store16(dp + 32, mixWeights16(load16(sp + 32), load16(dp + 32), _mm_shuffle_epi8(mv, spread2)));
    };
    int32_t i = 0;
    for (; i + 16 <= n; i += 16)
        step(d + size_t(i) * 3, s + size_t(i) * 3, m + i, w + i);
    if (i < n) {
        // The last pixels through copies of 16, so no narrower kernel is called.
        const size_t k = size_t(n - i);
        alignas(16) uint8_t db[48] = {}, sb[48] = {}, mb[16] = {}, wb[16];
        std::memcpy(db, d + size_t(i) * 3, k * 3);
        std::memcpy(sb, s + size_t(i) * 3, k * 3);
        std::memcpy(mb, m + i, k);
        step(db, sb, mb, wb);
        std::memcpy(d + size_t(i) * 3, db, k * 3);
        std::memcpy(w + i, wb, k);
    }
}

// Eight pixels (24 bytes) become sixteen (48 bytes): three loads of 16
// bytes at 0, 7 and 8 and a byte shuffle for each 16 bytes written.
QIM_AVX2 void doublePixelsAvx2(uint8_t* __restrict d, const uint8_t* __restrict s, size_t n) {
    const __m128i at0 = _mm_setr_epi8(0, 1, 2, 0, 1, 2, 3, 4, 5, 3, 4, 5, 6, 7, 8, 6);
    const __m128i at7 = _mm_setr_epi8(0, 1, 2, 3, 4, 2, 3, 4, 5, 6, 7, 5, 6, 7, 8, 9);
    const __m128i at8 = _mm_setr_epi8(9, 7, 8, 9, 10, 11, 12, 10, 11, 12, 13, 14, 15, 13, 14, 15);
    size_t i = 0;
    for (; i + 8 <= n; i += 8, s += 24, d += 48) {
        store16(d, _mm_shuffle_epi8(load16(s), at0));
        store16(d + 16, _mm_shuffle_epi8(load16(s + 7), at7));
        store16(d + 32, _mm_shuffle_epi8(load16(s + 8), at8));
    }
    doublePixelsPlain(d, s, n - i);
}

QIM_AVX2 void streamBytesAvx2(uint8_t* d, const uint8_t* s, size_t n) {
    size_t j = std::min(n, size_t(-reinterpret_cast<uintptr_t>(d) & 31));
    std::memcpy(d, s, j);
    for (; j + 64 <= n; j += 64) {
        _mm256_stream_si256(reinterpret_cast<__m256i*>(d + j), load32(s + j));
        _mm256_stream_si256(reinterpret_cast<__m256i*>(d + j + 32), load32(s + j + 32));
    }
    for (; j + 32 <= n; j += 32)
        _mm256_stream_si256(reinterpret_cast<__m256i*>(d + j), load32(s + j));
    std::memcpy(d + j, s + j, n - j);
}

const BlendRowOps kAvx2{mixConstAvx2, mixOverAvx2,      scaleBytesAvx2,  mixMaskedAvx2,
                        runOfAvx2,    doublePixelsAvx2, streamBytesAvx2, streamFenceSse2};
#endif

bool available(BlendIsa isa) {
    switch (isa) {
    case BlendIsa::Plain: return true;
#if defined(QIM_X86)
    case BlendIsa::Sse2: return __builtin_cpu_supports("sse2");
    case BlendIsa::Avx2: return __builtin_cpu_supports("avx2");
#else
    default: return false;
#endif
    }
    return false;
}

const BlendRowOps& opsOf(BlendIsa isa) {
#if defined(QIM_X86)
    if (isa == BlendIsa::Avx2)
        return kAvx2;
    if (isa == BlendIsa::Sse2)
        return kSse2;
#endif
    return kPlain;
}

BlendIsa widest() {
#if defined(QIM_X86)
    __builtin_cpu_init();
#endif
    for (BlendIsa isa : {BlendIsa::Avx2, BlendIsa::Sse2})
        if (available(isa))
            return isa;
    return BlendIsa::Plain;
}

// The set in use: the widest one, chosen at the first call.
struct Choice {
    BlendIsa isa;
    const BlendRowOps* ops;
};

Choice& choice() {
    static Choice c = [] {
        const BlendIsa isa = widest();
        return Choice{isa, &opsOf(isa)};
    }();
    return c;
}

}  // namespace

namespace qim {

bool blendIsaAvailable(BlendIsa isa) { return available(isa); }
BlendIsa blendIsa() { return choice().isa; }

bool setBlendIsa(BlendIsa isa) {
    if (!available(isa))
        return false;
    choice() = Choice{isa, &opsOf(isa)};
    return true;
}

const BlendRowOps& blendRowOps() { return *choice().ops; }

}  // namespace qim
