// The engine's length-prefixed UTF-16 strings and their conversions. The
// ANSI code page is UTF-8; malformed UTF-8 becomes U+FFFD, a lone surrogate
// becomes "?" on the way out.
#include "qim/qimpltfm.h"

#include <cstring>

namespace {

// Element 0 holds the count, so the text starts one element later. The count is in UTF-16 units,
// not characters.
uint16_t* units(qimStr* s) { return s + 1; }
const uint16_t* units(const qimStr* s) { return s + 1; }

// Decodes one UTF-8 sequence at p (n bytes left); stores the code point and
// answers the bytes consumed (at least 1).
size_t decodeUtf8(const uint8_t* p, size_t n, uint32_t& cp) {
    uint8_t b = p[0];
    size_t len;
    // The smallest code point that needs this length. It exposes overlong forms: C0 80 decodes to
    // 0, which is below 0x80, and becomes U+FFFD.
    uint32_t min;
    if (b < 0x80) {
        cp = b;
        return 1;
    } else if ((b & 0xE0) == 0xC0) {
        len = 2, cp = b & 0x1F, min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        len = 3, cp = b & 0x0F, min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        len = 4, cp = b & 0x07, min = 0x10000;
    } else {
        cp = 0xFFFD;
        return 1;
    }
    // A sequence cut off by the end of input gives up its lead byte alone. The bytes after it are
    // then decoded afresh, so E2 82 at the end yields two U+FFFD.
    if (len > n) {
        cp = 0xFFFD;
        return 1;
    }
    for (size_t i = 1; i < len; ++i) {
        if ((p[i] & 0xC0) != 0x80) {
            cp = 0xFFFD;
            // Stops before the offending byte so that it can start a sequence of its own: E2 41 42
            // gives U+FFFD, "A", "B".
            return i;
        }
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        cp = 0xFFFD;
    return len;
}

// UTF-8 bytes to UTF-16 units; stops at maxUnits. Answers the units written.
uint16_t utf8ToUnits(const uint8_t* p, size_t n, uint16_t* out, size_t maxUnits) {
    size_t w = 0;
    size_t i = 0;
    while (i < n) {
        uint32_t cp;
        size_t used = decodeUtf8(p + i, n - i, cp);
        size_t need = cp >= 0x10000 ? 2 : 1;
        // Checked before anything is written, so a surrogate pair is stored whole or not at all.
        if (w + need > maxUnits)
            break;
        if (need == 2) {
            // U+1F600 leaves 0xF600 here: the upper ten bits are 0x3D and the lower ten 0x200,
            // giving D83D DE00.
            cp -= 0x10000;
            out[w++] = uint16_t(0xD800 + (cp >> 10));
            out[w++] = uint16_t(0xDC00 + (cp & 0x3FF));
        } else {
            out[w++] = uint16_t(cp);
        }
        i += used;
    }
    return uint16_t(w);
}

// Encodes the code point at units[i] into buf (up to 4 bytes); advances i.
size_t encodeUnit(const uint16_t* u, size_t n, size_t& i, uint8_t* buf) {
    uint32_t cp = u[i++];
    // A high surrogate followed by a low one consumes both units. Either kind on its own falls to
    // the next branch.
    if (cp >= 0xD800 && cp <= 0xDBFF && i < n && u[i] >= 0xDC00 && u[i] <= 0xDFFF)
        cp = 0x10000 + ((cp - 0xD800) << 10) + (u[i++] - 0xDC00);
    else if (cp >= 0xD800 && cp <= 0xDFFF)
        cp = '?';
    if (cp < 0x80) {
        buf[0] = uint8_t(cp);
        return 1;
    }
    if (cp < 0x800) {
        buf[0] = uint8_t(0xC0 | (cp >> 6));
        buf[1] = uint8_t(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        buf[0] = uint8_t(0xE0 | (cp >> 12));
        buf[1] = uint8_t(0x80 | ((cp >> 6) & 0x3F));
        buf[2] = uint8_t(0x80 | (cp & 0x3F));
        return 3;
    }
    buf[0] = uint8_t(0xF0 | (cp >> 18));
    buf[1] = uint8_t(0x80 | ((cp >> 12) & 0x3F));
    buf[2] = uint8_t(0x80 | ((cp >> 6) & 0x3F));
    buf[3] = uint8_t(0x80 | (cp & 0x3F));
    return 4;
}

// Units to UTF-8, at most maxBytes bytes, never splitting a sequence.
size_t unitsToUtf8(const uint16_t* u, size_t n, uint8_t* out, size_t maxBytes) {
    size_t w = 0;
    size_t i = 0;
    while (i < n) {
        uint8_t buf[4];
        size_t save = i;
        size_t len = encodeUnit(u, n, i, buf);
        if (w + len > maxBytes) {
            i = save;
            break;
        }
        std::memcpy(out + w, buf, len);
        w += len;
    }
    return w;
}

// Sets the count and a zero after the text, so s needs n + 2 units in total.
void setCount(qimStr* s, uint16_t n) {
    s[0] = n;
    units(s)[n] = 0;
}

}  // namespace

extern "C" {

QHANDLE qimCreateStr(uint16_t n) {
    // Room for the count and n further units. The zero that setCount puts after the text is one of
    // those n, so a string created with 10 takes 9 units of text from the functions that use it.
    auto* s = static_cast<qimStr*>(qimHeapAlloc(nullptr, 2u * n + 2u));
    s[0] = 0;
    if (n > 0)
        s[1] = 0;
    return s;
}

uint16_t qimStrLen(const qimStr* s) { return s ? s[0] : 0; }

void qimStrCat(qimStr* dst, const qimStr* src) {
    if (!dst || !src)
        return;
    // Both counts are read before dst changes, so a string can be appended to itself. dst must
    // have room for d + n + 2 units, count and closing zero included.
    uint16_t d = dst[0], n = src[0];
    std::memmove(units(dst) + d, units(src), size_t(n) * 2);
    setCount(dst, uint16_t(d + n));
}

// Copies n units of src from a zero-based index; n of zero or less means the rest. From "abcdef",
// index 2 with n 3 gives "cde", with n 0 "cdef", and index 6 gives an empty string.
void qimStrnCpy(qimStr* dst, const qimStr* src, int32_t index, int32_t n) {
    if (!dst || !src)
        return;
    if (index < 0)
        index = 0;
    int32_t remain = int32_t(src[0]) - index;
    if (remain <= 0) {
        setCount(dst, 0);
        return;
    }
    if (n <= 0 || n > remain)
        n = remain;
    // memmove, with the count written afterwards, lets dst and src be the same string.
    std::memmove(units(dst), units(src) + index, size_t(n) * 2);
    setCount(dst, uint16_t(n));
}

// Compares a with b from index on, over the shorter of the two lengths. A common prefix therefore
// counts as equal: "ab" against "xabc" at index 1 answers 0, and so does an index past the end of
// b.
int32_t qimStrnCmp(const qimStr* a, const qimStr* b, int32_t index) {
    if (!a || !b)
        return 0;
    if (index < 0)
        index = 0;
    int32_t rest = int32_t(b[0]) - index;
    int32_t n = a[0] < rest ? a[0] : rest;
    for (int32_t i = 0; i < n; ++i) {
        uint16_t x = units(a)[i], y = units(b)[index + i];
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

// pos is the starting offset on entry and the offset of the hit on success; it is unchanged when
// nothing matches.
int qimStrFind(const qimStr* pattern, const qimStr* text, int32_t* pos, int reverse) {
    if (!pattern || !text || !pos)
        return 0;
    const int32_t m = pattern[0];
    // The last offset at which the pattern still fits. It is negative when the pattern is longer
    // than the text, and then neither loop finds anything.
    const int32_t last = int32_t(text[0]) - m;
    auto matches = [&](int32_t k) { return std::memcmp(units(text) + k, units(pattern), size_t(m) * 2) == 0; };
    if (!reverse) {
        for (int32_t k = *pos < 0 ? 0 : *pos; k <= last; ++k)
            if (matches(k)) {
                *pos = k;
                return 1;
            }
        return 0;
    }
    // In reverse, pos counts backwards from the last possible offset. With 10 units of text and a
    // pattern of 3, last is 7, so pos 0 tests offset 7 first and a hit at offset 5 stores 2.
    int32_t start = last - (*pos < 0 ? 0 : *pos);
    for (int32_t k = start; k >= 0; --k)
        if (matches(k)) {
            *pos = last - k;
            return 1;
        }
    return 0;
}

int32_t qimStrToNum(const qimStr* s) {
    if (!s || s[0] == 0)
        return 0;
    const uint16_t* u = units(s);
    uint16_t n = s[0];
    uint16_t i = 0;
    bool neg = false;
    // A minus is recognised at the start alone. Nothing is rejected or skipped after that: "-12"
    // gives -12, and "1a" gives 10 + 49 = 59.
    if (u[0] == '-') {
        neg = true;
        i = 1;
    }
    // Unsigned arithmetic: every unit counts and the value wraps like the
    // 32-bit accumulation it stands for.
    uint32_t v = 0;
    for (; i < n; ++i)
        v = v * 10u + uint32_t(int32_t(u[i]) - '0');
    return int32_t(neg ? 0u - v : v);
}

void qimStrFromNum(qimStr* out, int32_t value) {
    if (!out)
        return;
    char digits[12];
    // Widened to 64 bits because the lowest 32-bit value has no positive counterpart in 32 bits.
    int64_t v = value;
    bool neg = v < 0;
    if (neg)
        v = -v;
    int n = 0;
    // Digits come out lowest first and are copied back in reverse; the do loop makes 0 yield one
    // digit.
    do {
        digits[n++] = char('0' + v % 10);
        v /= 10;
    } while (v);
    uint16_t w = 0;
    if (neg)
        units(out)[w++] = '-';
    while (n)
        units(out)[w++] = uint16_t(digits[--n]);
    out[0] = w;
}

char* qimStrToCStr(const qimStr* s, char* out) {
    if (!out)
        return out;
    // Four bytes per unit is a limit that can't be reached: a single unit encodes to at most three
    // bytes and a pair to four. out needs up to 3 * count + 1 bytes.
    size_t n = s ? unitsToUtf8(units(s), s[0], reinterpret_cast<uint8_t*>(out), size_t(s[0]) * 4) : 0;
    out[n] = 0;
    return out;
}

char16_t* qimStrToCUStr(const qimStr* s, char16_t* out) {
    if (!out)
        return out;
    uint16_t n = s ? s[0] : 0;
    // A null s reaches this point with n at 0, so units(s) isn't taken for it.
    if (n)
        std::memcpy(out, units(s), size_t(n) * 2);
    out[n] = 0;
    return out;
}

uint8_t* qimStrToPStr(const qimStr* s, uint8_t* out) {
    if (!out)
        return out;
    // 255 bytes after the length byte, the terminating zero among them.
    size_t n = s ? unitsToUtf8(units(s), s[0], out + 1, 254) : 0;
    // The length is known only after encoding, hence the text goes to out + 1 first. A character
    // that would cross the 254-byte limit is left out whole, and out needs up to 256 bytes.
    out[0] = uint8_t(n);
    out[1 + n] = 0;
    return out;
}

uint16_t* qimStrToPUStr(const qimStr* s, uint16_t* out) {
    if (!out)
        return out;
    uint16_t n = s ? s[0] : 0;
    // Same layout as the engine's strings, but no zero is added: out needs n + 1 units.
    out[0] = n;
    if (n)
        std::memcpy(out + 1, units(s), size_t(n) * 2);
    return out;
}

qimStr* qimStrFromCStr(qimStr* out, const char* c) {
    if (!out)
        return out;
    size_t len = c ? std::strlen(c) : 0;
    // With a null c the length is 0, so the decoder doesn't read the pointer and out becomes
    // empty. Text beyond 65535 units is cut.
    setCount(out, utf8ToUnits(reinterpret_cast<const uint8_t*>(c), len, units(out), 0xFFFF));
    return out;
}

qimStr* qimStrFromCUStr(qimStr* out, const char16_t* w) {
    if (!out)
        return out;
    size_t len = 0;
    if (w)
        while (w[len] && len < 0xFFFF)
            ++len;
    if (len)
        std::memcpy(units(out), w, len * 2);
    setCount(out, uint16_t(len));
    return out;
}

qimStr* qimStrFromPStr(qimStr* out, const uint8_t* p) {
    if (!out)
        return out;
    size_t len = p ? p[0] : 0;
    // The length byte limits the input to 255 bytes, and no UTF-8 byte yields more than one unit,
    // so 257 units are enough for out.
    setCount(out, len ? utf8ToUnits(p + 1, len, units(out), 0xFFFF) : 0);
    return out;
}

qimStr* qimStrFromPUStr(qimStr* out, const uint16_t* pu) {
    if (!out)
        return out;
    uint16_t n = pu ? pu[0] : 0;
    // n was saved before the move and the copy tolerates overlap, so pu may point into out.
    if (n)
        std::memmove(units(out), pu + 1, size_t(n) * 2);
    setCount(out, n);
    return out;
}

}  // extern "C"
