/*
 * Implements C run-time calls for paths, UTF-8 strings, number text and random numbers, mostly as
 * thin wrappers over a few local helpers. copyPart limits what the path calls write, nextChar
 * moves by whole characters, compareFolded serves the case-blind comparisons, and toText writes
 * the digits for all the number calls. The state kept between calls is the random generator's,
 * held per thread, so seeding one thread leaves the others' sequences alone.
 */
#include "crt/crt.h"

#include <cstdint>
#include <cstring>

namespace {

thread_local uint32_t t_randState = 1;

char foldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool isSeparator(char c) { return c == '\\' || c == '/'; }

bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Copies n bytes of s to out, cut to cap - 1 bytes at a whole UTF-8 sequence.
void copyPart(char* out, size_t cap, const char* s, size_t n) {
    if (!out)
        return;
    // s[n] is the first byte left out. If it continues a sequence, the cut would split a
    // character, so n backs up to the lead byte and drops that too. With cap 3, "a" plus a
    // three-byte character goes from n = 2 to 1 and leaves "a".
    if (n > cap - 1) {
        n = cap - 1;
        while (n > 0 && isContinuation(s[n]))
            --n;
    }
    std::memcpy(out, s, n);
    out[n] = 0;
}

// Length of the UTF-8 sequence led by c (1 for a stray byte).
size_t sequenceLength(unsigned char c) {
    if (c >= 0xF0 && c < 0xF8)
        return 4;
    // Bytes from 0xF8 up also arrive here and count as strays.
    if (c >= 0xE0)
        return c < 0xF0 ? 3 : 1;
    if (c >= 0xC0)
        return 2;
    return 1;
}

// Steps over the lead byte alone when a continuation byte is missing. A terminating null is no
// continuation byte, so a sequence cut short by the end cannot carry the pointer past it. On the
// null itself the result is p + 1, which is why the loops below test for the end first.
const unsigned char* nextChar(const unsigned char* p) {
    size_t n = sequenceLength(*p);
    for (size_t i = 1; i < n; ++i)
        if ((p[i] & 0xC0) != 0x80)
            return p + 1;
    return p + n;
}

int sign(int v) { return (v > 0) - (v < 0); }

// Compares as unsigned bytes, so UTF-8 sequences sort after ASCII. Folding goes to lower case,
// which puts '_' (95) before 'A' (folded to 97). Callers without a limit pass SIZE_MAX and rely on
// the null to stop.
int compareFolded(const char* a, const char* b, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        auto x = static_cast<unsigned char>(foldAscii(a[i]));
        auto y = static_cast<unsigned char>(foldAscii(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
        if (!x)
            return 0;
    }
    return 0;
}

char* toText(unsigned long long magnitude, bool negative, char* out, int radix) {
    if (!out)
        return out;
    if (radix < 2 || radix > 36) {
        out[0] = 0;
        return out;
    }
    // Base 2 needs up to 64 digits. They come out lowest first and are copied in reverse: 26 in
    // base 16 gives 'a', '1' and then "1a". The loop runs at least once, so 0 prints as "0".
    char digits[72];
    int n = 0;
    do {
        digits[n++] = "0123456789abcdefghijklmnopqrstuvwxyz"[magnitude % static_cast<unsigned>(radix)];
        magnitude /= static_cast<unsigned>(radix);
    } while (magnitude);
    char* p = out;
    if (negative)
        *p++ = '-';
    while (n)
        *p++ = digits[--n];
    *p = 0;
    return out;
}

// otherBases is the bit pattern at the caller's own width, so -1 in base 16 is eight f's from
// _itoa and sixteen from _i64toa. Negating in unsigned arithmetic keeps the lowest long long from
// overflowing.
char* signedToText(long long value, char* out, int radix, unsigned long long otherBases) {
    if (radix == 10 && value < 0)
        return toText(0ull - static_cast<unsigned long long>(value), true, out, radix);
    return toText(radix == 10 ? static_cast<unsigned long long>(value) : otherBases, false, out, radix);
}

}  // namespace

extern "C" {

int lh_rand(void) {
    // Unsigned arithmetic wraps at 32 bits, as the sequence requires. From state 1 the next state
    // is 2745024, and its upper bits give 41.
    t_randState = t_randState * 214013u + 2531011u;
    return static_cast<int>((t_randState >> 16) & 0x7FFF);
}

void lh_srand(unsigned int seed) { t_randState = seed; }

void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext) {
    if (!path)
        path = "";
    const char* p = path;
    if (p[0] && p[1] == ':') {
        copyPart(drive, _MAX_DRIVE, p, 2);
        p += 2;
    } else {
        copyPart(drive, _MAX_DRIVE, p, 0);
    }
    // The folder runs to the last separator; the extension from the last dot after it.
    const char* nameStart = p;
    // Looking for the dot after the last separator keeps folder dots out: "C:/a.b/c.tar.gz" splits
    // into "C:", "/a.b/", "c.tar" and ".gz".
    for (const char* q = p; *q; ++q)
        if (isSeparator(*q))
            nameStart = q + 1;
    copyPart(dir, _MAX_DIR, p, static_cast<size_t>(nameStart - p));
    const char* end = nameStart + std::strlen(nameStart);
    const char* dot = std::strrchr(nameStart, '.');
    // Without a dot the extension is empty and the name runs to the end.
    if (!dot)
        dot = end;
    copyPart(fname, _MAX_FNAME, nameStart, static_cast<size_t>(dot - nameStart));
    copyPart(ext, _MAX_EXT, dot, static_cast<size_t>(end - dot));
}

void _makepath(char* path, const char* drive, const char* dir, const char* fname, const char* ext) {
    if (!path)
        return;
    // Joining in a local buffer lets path be one of the inputs. Its size is far above the 259
    // bytes kept at the end, so the clipping in add does not change the result.
    char buf[1100];
    size_t n = 0;
    auto add = [&](const char* s, size_t len) {
        len = len < sizeof buf - 1 - n ? len : sizeof buf - 1 - n;
        std::memcpy(buf + n, s, len);
        n += len;
    };
    if (drive && *drive) {
        add(drive, 1);
        add(":", 1);
    }
    if (dir && *dir) {
        size_t len = std::strlen(dir);
        add(dir, len);
        if (!isSeparator(dir[len - 1]))
            add("\\", 1);
    }
    if (fname)
        add(fname, std::strlen(fname));
    if (ext && *ext) {
        if (*ext != '.')
            add(".", 1);
        add(ext, std::strlen(ext));
    }
    copyPart(path, _MAX_PATH, buf, n);
}

int _mbscmp(const unsigned char* a, const unsigned char* b) {
    return sign(std::strcmp(reinterpret_cast<const char*>(a), reinterpret_cast<const char*>(b)));
}

int _mbsicmp(const unsigned char* a, const unsigned char* b) {
    return compareFolded(reinterpret_cast<const char*>(a), reinterpret_cast<const char*>(b), SIZE_MAX);
}

int _mbsncmp(const unsigned char* a, const unsigned char* b, size_t characters) {
    // Byte order over the first `characters` characters of each string.
    const unsigned char* ea = a;
    const unsigned char* eb = b;
    // Each string advances by its own characters and waits at its null, so the two byte lengths
    // can differ.
    for (size_t i = 0; i < characters && (*ea || *eb); ++i) {
        if (*ea)
            ea = nextChar(ea);
        if (*eb)
            eb = nextChar(eb);
    }
    size_t na = static_cast<size_t>(ea - a);
    size_t nb = static_cast<size_t>(eb - b);
    int r = std::memcmp(a, b, na < nb ? na : nb);
    // When the shared bytes match, the shorter part sorts first: "ab" against "abc" over 3
    // characters gives -1.
    if (r == 0)
        r = na == nb ? 0 : (na < nb ? -1 : 1);
    return sign(r);
}

unsigned char* _mbschr(const unsigned char* s, unsigned int c) {
    // Continuation bytes of UTF-8 are never ASCII, so a byte search finds whole characters.
    return reinterpret_cast<unsigned char*>(const_cast<char*>(std::strchr(reinterpret_cast<const char*>(s), static_cast<int>(c))));
}

unsigned char* _mbsrchr(const unsigned char* s, unsigned int c) {
    return reinterpret_cast<unsigned char*>(const_cast<char*>(std::strrchr(reinterpret_cast<const char*>(s), static_cast<int>(c))));
}

unsigned char* _mbsinc(const unsigned char* p) { return const_cast<unsigned char*>(nextChar(p)); }

size_t _mbslen(const unsigned char* s) {
    size_t n = 0;
    for (; *s; s = nextChar(s))
        ++n;
    return n;
}

int _stricmp(const char* a, const char* b) { return compareFolded(a, b, SIZE_MAX); }
int _strnicmp(const char* a, const char* b, size_t n) { return compareFolded(a, b, n); }

char* _strupr(char* s) {
    // A null string is returned as it is, and bytes outside a to z, UTF-8 sequences included, stay
    // unchanged.
    for (char* p = s; p && *p; ++p)
        if (*p >= 'a' && *p <= 'z')
            *p = static_cast<char>(*p - 'a' + 'A');
    return s;
}

char* _strlwr(char* s) {
    for (char* p = s; p && *p; ++p)
        *p = foldAscii(*p);
    return s;
}

char* _itoa(int value, char* out, int radix) {
    return signedToText(value, out, radix, static_cast<unsigned>(value));
}

// long held 32 bits where these calls come from: a value in that range
// prints its 32-bit pattern in the other bases.
char* _ltoa(long value, char* out, int radix) {
    // A value outside the 32-bit range keeps all its bits: 4294967296 in base 16 prints as
    // 100000000.
    bool fits = value >= INT32_MIN && value <= INT32_MAX;
    return signedToText(value, out, radix,
                        fits ? static_cast<uint32_t>(value) : static_cast<unsigned long long>(value));
}

char* _ultoa(unsigned long value, char* out, int radix) { return toText(value, false, out, radix); }

char* _i64toa(long long value, char* out, int radix) {
    return signedToText(value, out, radix, static_cast<unsigned long long>(value));
}

char* _ui64toa(unsigned long long value, char* out, int radix) { return toText(value, false, out, radix); }

}  // extern "C"
