// Code-page conversion (UTF-8 as the ANSI code page, and 1252), ANSI string
// helpers and the window manager's printf subset.
#include "win32/text.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Decodes one UTF-8 sequence at p (end bounds it). Answers its length and
// the code point, or 0 when the bytes there do not form a valid sequence.
int decodeUtf8(const unsigned char* p, const unsigned char* end, uint32_t& cp) {
    if (p >= end)
        return 0;
    unsigned char c = p[0];
    if (c < 0x80) {
        cp = c;
        return 1;
    }
    int n;
    uint32_t min;
    // The lead byte sets the length, its own payload bits and the smallest code point that needs
    // this length. E2 82 AC starts with cp 2, which grows to 0x82 and then 0x20AC.
    if ((c & 0xE0) == 0xC0) {
        n = 2;
        cp = c & 0x1F;
        min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        n = 3;
        cp = c & 0x0F;
        min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        n = 4;
        cp = c & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    // Tested before the loop, so a sequence cut off by end counts as invalid and is not read past
    // it.
    if (end - p < n)
        return 0;
    for (int i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    // Refuses overlong forms (C0 80 would give 0, below its minimum of 0x80), values past the
    // Unicode range and surrogates. cp has been written by then, so callers may use it only when
    // the length is not 0.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

// Encodes without checking; the callers first put U+FFFD in place of a lone surrogate.
void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

void appendUtf16(std::u16string& out, uint32_t cp) {
    if (cp < 0x10000) {
        out += static_cast<char16_t>(cp);
    } else {
        // U+1F600 leaves 0xF600, whose upper ten bits 0x3D give D83D and lower ten bits 0x200 give
        // DE00.
        cp -= 0x10000;
        out += static_cast<char16_t>(0xD800 | (cp >> 10));
        out += static_cast<char16_t>(0xDC00 | (cp & 0x3FF));
    }
}

// Windows-1252 bytes 0x80..0x9F; the rest match Latin-1.
const char16_t k1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

enum class Page { Utf8, W1252, Invalid };

// The ANSI, OEM and thread pages all mean UTF-8 here, which has to agree with what GetACP and
// GetOEMCP report.
Page pageOf(UINT codePage) {
    switch (codePage) {
    case CP_ACP:
    case CP_OEMCP:
    case CP_THREAD_ACP:
    case CP_UTF8:
        return Page::Utf8;
    case 1252:
        return Page::W1252;
    default:
        return Page::Invalid;
    }
}

int to1252(uint32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return static_cast<int>(cp);
    // The table index is the distance from byte 0x80, so U+20AC at index 0 gives 0x80. Entries
    // such as 0x0081 stand for themselves, which lets those bytes survive a round trip.
    for (int i = 0; i < 32; ++i)
        if (k1252High[i] == cp)
            return 0x80 + i;
    return -1;
}

// Copies a converted result out as the conversion calls do.
template <class C>
int deliver(const std::basic_string<C>& result, C* out, int outSize) {
    // Size 0 asks for the length needed and leaves out alone.
    if (outSize == 0)
        return static_cast<int>(result.size());
    // All or nothing: a result that does not fit writes nothing. One that fits exactly is
    // accepted, and no zero is added beyond what the source contained.
    if (result.size() > static_cast<size_t>(outSize)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(out, result.data(), result.size() * sizeof(C));
    return static_cast<int>(result.size());
}

// Folds ASCII only, whatever the C locale, so the bytes of longer UTF-8 sequences never change.
char foldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

int compareBytes(const char* a, size_t an, const char* b, size_t bn, bool fold) {
    size_t n = an < bn ? an : bn;
    for (size_t i = 0; i < n; ++i) {
        // Compared as unsigned, so bytes from 0x80 up sort after ASCII even where char is signed.
        auto x = static_cast<unsigned char>(fold ? foldAscii(a[i]) : a[i]);
        auto y = static_cast<unsigned char>(fold ? foldAscii(b[i]) : b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    // With equal beginnings the shorter string comes first: "ab" before "abc".
    return an == bn ? 0 : (an < bn ? -1 : 1);
}

int compareNullable(LPCSTR a, LPCSTR b, bool fold) {
    // Null sorts before any string, the empty one included, and two nulls are equal.
    if (!a || !b)
        return (a ? 1 : 0) - (b ? 1 : 0);
    return compareBytes(a, std::strlen(a), b, std::strlen(b), fold);
}

// CharUpperA and CharLowerA take either a string or a character in the pointer's low 16 bits. Null
// counts as a character here, so it never reaches strlen.
bool isSingleChar(const void* p) { return (reinterpret_cast<uintptr_t>(p) >> 16) == 0; }

// ---- wvsprintfA ----

constexpr size_t kFormatCap = 1024;

void appendWide(std::string& out, const char16_t* s, long limit) {
    // limit counts UTF-16 units, not output bytes, and a negative one means no limit.
    for (long i = 0; s[i] && (limit < 0 || i < limit); ++i) {
        uint32_t u = s[i];
        // s[i] is not zero here, so s[i + 1] is at worst the terminator. A pair that begins on the
        // last allowed unit is still taken whole.
        if (u >= 0xD800 && u <= 0xDBFF && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            u = 0x10000 + ((u - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            u = 0xFFFD;
        }
        appendUtf8(out, u);
    }
}

void pad(std::string& out, const std::string& body, int width, bool left, char fill) {
    // Width is counted in bytes, so a two-byte character fills two columns. A body longer than the
    // width is kept whole.
    int n = width - static_cast<int>(body.size());
    if (left) {
        out += body;
        if (n > 0)
            out.append(static_cast<size_t>(n), ' ');
    } else {
        if (n > 0)
            out.append(static_cast<size_t>(n), fill);
        out += body;
    }
}

std::string formatNumber(uint64_t magnitude, bool negative, int base, bool upper, int precision, bool alt,
                         int width, bool zero, bool left) {
    std::string digits;
    const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    // Runs at least once, so zero prints "0", even with precision 0.
    do {
        digits.insert(digits.begin(), set[magnitude % static_cast<unsigned>(base)]);
        magnitude /= static_cast<unsigned>(base);
    } while (magnitude);
    if (precision >= 0 && static_cast<int>(digits.size()) < precision)
        digits.insert(0, static_cast<size_t>(precision - static_cast<int>(digits.size())), '0');
    std::string prefix = negative ? "-" : "";
    // Zero gets the prefix too, which C's printf leaves out.
    if (alt && base == 16)
        prefix += upper ? "0X" : "0x";
    std::string out;
    // Zero filling gives way to '-' and to a precision. The zeros go between sign and digits: -42
    // in width 6 adds 3 zeros and gives "-00042", not "000-42".
    if (zero && !left && precision < 0) {
        int n = width - static_cast<int>(prefix.size() + digits.size());
        if (n > 0)
            digits.insert(0, static_cast<size_t>(n), '0');
        out = prefix + digits;
    } else {
        pad(out, prefix + digits, width, left, ' ');
    }
    return out;
}

std::string vformat(LPCSTR format, va_list args) {
    std::string out;
    // Stops once the cap is reached. One conversion may still overshoot it, which the cut after
    // the loop corrects.
    for (const char* f = format; *f && out.size() < kFormatCap; ++f) {
        if (*f != '%') {
            out += *f;
            continue;
        }
        ++f;
        bool left = false, zero = false, alt = false;
        // Flags may come in any order and may repeat.
        for (;; ++f) {
            if (*f == '-')
                left = true;
            else if (*f == '0')
                zero = true;
            else if (*f == '#')
                alt = true;
            else
                break;
        }
        int width = 0;
        while (*f >= '0' && *f <= '9')
            width = width < 100000 ? width * 10 + (*f++ - '0') : width;
        int precision = -1;
        if (*f == '.') {
            ++f;
            precision = 0;
            while (*f >= '0' && *f <= '9')
                precision = precision < 100000 ? precision * 10 + (*f++ - '0') : precision;
        }
        char size = 0;  // 'h', 'l' or '6' (I64)
        if (*f == 'h' || *f == 'l') {
            size = *f++;
        } else if (f[0] == 'I' && f[1] == '6' && f[2] == '4') {
            size = '6';
            f += 3;
        }
        char type = *f;
        // A format that ends inside a conversion drops it, so "abc%" gives "abc". Leaving the loop
        // here also keeps ++f from stepping past the terminator.
        if (!type)
            break;
        switch (type) {
        case 'c':
        case 'C': {
            // A char passed through "..." arrives as int, so it must be read as one.
            int v = va_arg(args, int);
            // 'C' is wide unless marked h, and 'c' is narrow unless marked l; strings follow the
            // same rule below.
            bool wide = (type == 'C' && size != 'h') || (type == 'c' && size == 'l');
            std::string body;
            if (wide) {
                // A single unit cannot carry a surrogate pair, so half of one becomes U+FFFD.
                uint32_t u = static_cast<char16_t>(v);
                appendUtf8(body, (u >= 0xD800 && u <= 0xDFFF) ? 0xFFFD : u);
            } else
                body += static_cast<char>(v);
            pad(out, body, width, left, ' ');
            break;
        }
        case 'd':
        case 'i': {
            // Only I64 reads 64 bits. A Win32 long has 32, so l reads an int, although the host's
            // long may be wider.
            int64_t v = size == '6' ? va_arg(args, int64_t) : va_arg(args, int);
            // Keeps the low 16 bits with their sign, so %hd of 65535 prints -1.
            if (size == 'h')
                v = static_cast<short>(v);
            // Negated as unsigned, because -v would overflow for the smallest 64-bit value.
            uint64_t m = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
            out += formatNumber(m, v < 0, 10, false, precision, false, width, zero, left);
            break;
        }
        case 'u':
        case 'x':
        case 'X': {
            uint64_t v = size == '6' ? va_arg(args, uint64_t) : va_arg(args, unsigned);
            if (size == 'h')
                v = static_cast<unsigned short>(v);
            out += formatNumber(v, false, type == 'u' ? 10 : 16, type == 'X', precision, alt, width, zero, left);
            break;
        }
        case 'p': {
            auto v = reinterpret_cast<uintptr_t>(va_arg(args, void*));
            // The precision asks for two digits per pointer byte, so with 8-byte pointers 0x1000
            // prints as 0000000000001000.
            out += formatNumber(v, false, 16, true, 2 * static_cast<int>(sizeof(void*)), false, width, false, left);
            break;
        }
        case 's':
        case 'S': {
            bool wide = (type == 'S' && size != 'h') || (type == 's' && size == 'l');
            std::string body;
            if (wide) {
                auto* s = va_arg(args, const char16_t*);
                if (s)
                    appendWide(body, s, precision);
                else
                    body = "(null)";
            } else {
                auto* s = va_arg(args, const char*);
                if (!s)
                    s = "(null)";
                // strnlen looks at no more than precision bytes, so an array without a terminator
                // can be printed with %.*s's fixed form, such as %.8s.
                body = precision >= 0 ? std::string(s, strnlen(s, static_cast<size_t>(precision))) : std::string(s);
            }
            pad(out, body, width, left, ' ');
            break;
        }
        // No argument is consumed and the width has no effect, so %5% writes a single '%'.
        default:
            // '%%' and unknown types write the character itself.
            out += type;
            break;
        }
    }
    if (out.size() >= kFormatCap) {
        // Cut to the cap without splitting a UTF-8 sequence.
        size_t cut = kFormatCap - 1;
        // out[cut] is the first byte to go. If it continues a character, the cut moves back to
        // that character's lead byte: a three-byte one at 1021 to 1023 is dropped whole, leaving
        // 1021 bytes.
        size_t start = cut;
        while (start > 0 && (static_cast<unsigned char>(out[start]) & 0xC0) == 0x80)
            --start;
        out.resize(start);
    }
    return out;
}

}  // namespace

extern "C" {

UINT WINAPI GetACP(void) { return CP_UTF8; }
UINT WINAPI GetOEMCP(void) { return CP_UTF8; }
BOOL WINAPI IsValidCodePage(UINT codePage) { return codePage != CP_ACP && pageOf(codePage) != Page::Invalid; }

int WINAPI MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR source, int sourceBytes, LPWSTR out, int outUnits) {
    Page page = pageOf(codePage);
    // A length of -1 means the source ends in a zero; other negative lengths fail. A null buffer
    // is accepted only with size 0.
    if (!source || sourceBytes == 0 || sourceBytes < -1 || outUnits < 0 || (!out && outUnits != 0) ||
        page == Page::Invalid) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // With -1 the terminator is converted and counted: "ab" answers 3 with -1 and 2 with a length
    // of 2, which leaves the output without a zero.
    size_t n = sourceBytes == -1 ? std::strlen(source) + 1 : static_cast<size_t>(sourceBytes);
    auto* p = reinterpret_cast<const unsigned char*>(source);
    const unsigned char* end = p + n;
    std::u16string result;
    // Enough for every input, since no byte gives more than one unit; four bytes give at most two.
    result.reserve(n);
    while (p < end) {
        // Every byte has a mapping in this page, so MB_ERR_INVALID_CHARS has nothing to refuse.
        if (page == Page::W1252) {
            unsigned char c = *p++;
            result += (c >= 0x80 && c < 0xA0) ? k1252High[c - 0x80] : static_cast<char16_t>(c);
            continue;
        }
        uint32_t cp = 0;
        int len = decodeUtf8(p, end, cp);
        if (len == 0) {
            if (flags & MB_ERR_INVALID_CHARS) {
                SetLastError(ERROR_NO_UNICODE_TRANSLATION);
                return 0;
            }
            // Skips one byte only, so decoding picks up at the next good character: E2 82 41 gives
            // U+FFFD, U+FFFD, 'A'.
            cp = 0xFFFD;
            len = 1;
        }
        appendUtf16(result, cp);
        p += len;
    }
    return deliver(result, out, outUnits);
}

int WINAPI WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR source, int sourceUnits, LPSTR out, int outBytes,
                               LPCSTR defaultChar, LPBOOL usedDefaultChar) {
    Page page = pageOf(codePage);
    // UTF-8 can hold every character, so a default character makes no sense there and asking for
    // one is an error.
    if (!source || sourceUnits == 0 || sourceUnits < -1 || outBytes < 0 || (!out && outBytes != 0) ||
        page == Page::Invalid || (page == Page::Utf8 && (defaultChar || usedDefaultChar))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    size_t n = static_cast<size_t>(sourceUnits);
    if (sourceUnits == -1) {
        n = 0;
        while (source[n])
            ++n;
        // Counts the terminator, so it is converted and included in the answer.
        ++n;
    }
    // Cleared before the loop, which only ever sets it.
    if (usedDefaultChar)
        *usedDefaultChar = FALSE;
    std::string result;
    result.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        uint32_t u = source[i];
        // Both halves must lie within n, so a high surrogate in the last place counts as lone.
        // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && source[i + 1] >= 0xDC00 && source[i + 1] <= 0xDFFF) {
            u = 0x10000 + ((u - 0xD800) << 10) + (source[i + 1] - 0xDC00);
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            // The flag acts for UTF-8 only. With 1252 a lone surrogate becomes U+FFFD, which that
            // page lacks, and so ends as the default character.
            if (page == Page::Utf8 && (flags & WC_ERR_INVALID_CHARS)) {
                SetLastError(ERROR_NO_UNICODE_TRANSLATION);
                return 0;
            }
            u = 0xFFFD;
        }
        if (page == Page::Utf8) {
            appendUtf8(result, u);
            continue;
        }
        int b = to1252(u);
        if (b < 0) {
            result += defaultChar ? *defaultChar : '?';
            if (usedDefaultChar)
                *usedDefaultChar = TRUE;
        } else {
            result += static_cast<char>(b);
        }
    }
    return deliver(result, out, outBytes);
}

LPSTR WINAPI CharNextA(LPCSTR p) {
    // Stays on the terminator, so a loop over a string cannot step beyond it.
    if (!p || !*p)
        return const_cast<LPSTR>(p);
    auto* s = reinterpret_cast<const unsigned char*>(p);
    // A valid sequence never holds a zero byte, so reading up to 4 bytes stops at the terminator.
    size_t avail = strnlen(p, 4);
    uint32_t cp;
    int n = decodeUtf8(s, s + avail, cp);
    // An invalid byte counts as one character, the same step MultiByteToWideChar takes.
    return const_cast<LPSTR>(p + (n ? n : 1));
}

LPSTR WINAPI CharPrevA(LPCSTR start, LPCSTR p) {
    if (!start || !p || p <= start)
        return const_cast<LPSTR>(start);
    // The previous character is the longest valid sequence that ends exactly at p.
    auto* s = reinterpret_cast<const unsigned char*>(p);
    // The decoded length must equal back, or the bytes do not form one character up to p. In 61 C3
    // A9, three back decodes only 'a' with length 1, then two back matches C3 A9. ASCII and
    // invalid bytes fall through to a step of one.
    for (int back = 4; back >= 2; --back) {
        if (p - back < start)
            continue;
        uint32_t cp;
        if (decodeUtf8(s - back, s, cp) == back)
            return const_cast<LPSTR>(p - back);
    }
    return const_cast<LPSTR>(p - 1);
}

// UTF-8 is not a double-byte page, so no byte is reported as a lead byte; CharNextA is the way to
// step over longer characters.
BOOL WINAPI IsDBCSLeadByte(BYTE) { return FALSE; }
BOOL WINAPI IsDBCSLeadByteEx(UINT, BYTE) { return FALSE; }

int WINAPI lstrlenA(LPCSTR s) { return s ? static_cast<int>(std::strlen(s)) : 0; }

LPSTR WINAPI lstrcpyA(LPSTR out, LPCSTR s) {
    if (!out || !s)
        return nullptr;
    // memmove allows the two strings to overlap. out must have room for the text and its zero.
    std::memmove(out, s, std::strlen(s) + 1);
    return out;
}

LPSTR WINAPI lstrcpynA(LPSTR out, LPCSTR s, int max) {
    if (!out || !s)
        return nullptr;
    // There is no room even for a zero, so out stays as it was.
    if (max <= 0)
        return out;
    // max includes the zero: "hello" with max 4 gives "hel".
    size_t n = strnlen(s, static_cast<size_t>(max - 1));
    std::memmove(out, s, n);
    out[n] = 0;
    return out;
}

LPSTR WINAPI lstrcatA(LPSTR out, LPCSTR s) {
    if (!out || !s)
        return nullptr;
    // Both lengths are taken before anything is written, so appending a string to itself works.
    std::memmove(out + std::strlen(out), s, std::strlen(s) + 1);
    return out;
}

// This and lstrcmpiA order by byte value, not by a language's rules.
int WINAPI lstrcmpA(LPCSTR a, LPCSTR b) { return compareNullable(a, b, false); }
int WINAPI lstrcmpiA(LPCSTR a, LPCSTR b) { return compareNullable(a, b, true); }

int WINAPI CompareStringA(LCID, DWORD flags, LPCSTR a, int aBytes, LPCSTR b, int bBytes) {
    // These flags are accepted, but only NORM_IGNORECASE changes the comparison.
    const DWORD known = NORM_IGNORECASE | NORM_IGNORENONSPACE | NORM_IGNORESYMBOLS | NORM_IGNOREKANATYPE |
                        NORM_IGNOREWIDTH | SORT_STRINGSORT;
    if (!a || !b || aBytes < -1 || bBytes < -1) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (flags & ~known) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    // A given length still stops at a terminator, so a short string is never read past.
    size_t an = aBytes < 0 ? std::strlen(a) : strnlen(a, static_cast<size_t>(aBytes));
    size_t bn = bBytes < 0 ? std::strlen(b) : strnlen(b, static_cast<size_t>(bBytes));
    // Turns -1, 0 and 1 into CSTR_LESS_THAN, CSTR_EQUAL and CSTR_GREATER_THAN (1, 2, 3), which
    // leaves 0 to mean failure.
    return compareBytes(a, an, b, bn, (flags & NORM_IGNORECASE) != 0) + 2;
}

LPSTR WINAPI CharUpperA(LPSTR s) {
    if (isSingleChar(s)) {
        auto c = static_cast<char>(reinterpret_cast<uintptr_t>(s));
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        // Goes through unsigned char, so a byte such as 0xE9 is not sign-extended into a large
        // pointer value.
        return reinterpret_cast<LPSTR>(static_cast<uintptr_t>(static_cast<unsigned char>(c)));
    }
    CharUpperBuffA(s, static_cast<DWORD>(std::strlen(s)));
    return s;
}

LPSTR WINAPI CharLowerA(LPSTR s) {
    if (isSingleChar(s)) {
        auto c = static_cast<char>(reinterpret_cast<uintptr_t>(s));
        return reinterpret_cast<LPSTR>(static_cast<uintptr_t>(static_cast<unsigned char>(foldAscii(c))));
    }
    CharLowerBuffA(s, static_cast<DWORD>(std::strlen(s)));
    return s;
}

DWORD WINAPI CharUpperBuffA(LPSTR s, DWORD length) {
    if (!s)
        return 0;
    // length counts bytes, and a zero does not end the loop, so the caller must own all of them.
    for (DWORD i = 0; i < length; ++i)
        if (s[i] >= 'a' && s[i] <= 'z')
            s[i] = static_cast<char>(s[i] - 'a' + 'A');
    return length;
}

DWORD WINAPI CharLowerBuffA(LPSTR s, DWORD length) {
    if (!s)
        return 0;
    for (DWORD i = 0; i < length; ++i)
        s[i] = foldAscii(s[i]);
    return length;
}

// No single byte of a longer UTF-8 character is a letter by itself, so this test and the ones
// below know ASCII only.
BOOL WINAPI IsCharAlphaA(CHAR c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
BOOL WINAPI IsCharAlphaNumericA(CHAR c) { return IsCharAlphaA(c) || (c >= '0' && c <= '9'); }
BOOL WINAPI IsCharUpperA(CHAR c) { return c >= 'A' && c <= 'Z'; }
BOOL WINAPI IsCharLowerA(CHAR c) { return c >= 'a' && c <= 'z'; }

// This and the next three answer the same fixed id, whatever the host's locale is.
LCID WINAPI GetUserDefaultLCID(void) { return 0x0409; }
LCID WINAPI GetSystemDefaultLCID(void) { return 0x0409; }
LCID WINAPI GetThreadLocale(void) { return 0x0409; }
LANGID WINAPI GetUserDefaultLangID(void) { return 0x0409; }

// The host's measurement system: 1 metric, 2 U.S. (from LC_ALL, LC_MEASUREMENT or LANG).
static int hostMeasurement() {
    // A separate locale object leaves the process's own locale alone, which setlocale would
    // change.
    locale_t loc = newlocale(LC_MEASUREMENT_MASK, "", static_cast<locale_t>(nullptr));
    if (!loc)
        return 1;
    // The item is one byte holding a number, not text. It is read before freelocale, because the
    // pointer belongs to loc.
    int m = static_cast<unsigned char>(*nl_langinfo_l(_NL_MEASUREMENT_MEASUREMENT, loc));
    freelocale(loc);
    return m == 2 ? 2 : 1;
}

int WINAPI GetLocaleInfoA(LCID, LCTYPE type, LPSTR out, int size) {
    if (size < 0 || (size > 0 && !out)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const char* value;
    switch (type & ~LOCALE_RETURN_NUMBER) {
    case LOCALE_IMEASURE:
        // Win32 numbers the systems differently: the host's 2 becomes "1" and metric becomes "0".
        value = hostMeasurement() == 2 ? "1" : "0";
        break;
    case LOCALE_SDECIMAL:
        value = ".";
        break;
    case LOCALE_STHOUSAND:
        value = ",";
        break;
    case LOCALE_IDEFAULTANSICODEPAGE:
        // The number of CP_UTF8, in line with GetACP.
        value = "65001";
        break;
    default:
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    // Sizes count the zero, so "." needs 2, and size 0 asks for that number.
    int needed = static_cast<int>(std::strlen(value) + 1);
    if (size == 0)
        return needed;
    if (size < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(out, value, static_cast<size_t>(needed));
    return needed;
}

int WINAPI wvsprintfA(LPSTR out, LPCSTR format, va_list args) {
    if (!out || !format) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    va_list copy;
    // Works on a copy, because on some platforms reading a va_list passed as a parameter also
    // advances the caller's.
    va_copy(copy, args);
    std::string s = vformat(format, copy);
    va_end(copy);
    // The text is complete before out is touched, so out may also be one of the arguments. vformat
    // keeps it to 1023 bytes, so a buffer of 1024 always suffices.
    std::memcpy(out, s.c_str(), s.size() + 1);
    return static_cast<int>(s.size());
}

int WINAPIV wsprintfA(LPSTR out, LPCSTR format, ...) {
    va_list args;
    va_start(args, format);
    int n = wvsprintfA(out, format, args);
    va_end(args);
    return n;
}

}  // extern "C"
