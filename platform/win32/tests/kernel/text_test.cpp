/*
 * Checks the Win32 text functions: code page conversion, stepping through UTF-8, comparison, case
 * mapping, copying, wsprintfA and locale queries. Two helpers convert whole strings by asking for
 * the size first and filling second, which suits the round trips. The edge cases call the API
 * directly with small fixed buffers, so that return counts, refusals and the last error show. The
 * last error is per thread and is overwritten by later failures, so each check of it directly
 * follows the call it belongs to.
 */
#include "win32/text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The first call has no buffer and returns the number of units needed; the second must fill
// exactly that many. The length is explicit, so no terminator is converted or counted.
std::u16string toWide(UINT cp, const std::string& s, DWORD flags = 0) {
    int n = MultiByteToWideChar(cp, flags, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::u16string out(static_cast<size_t>(n), u'\0');
    // Zero means empty or refused input, and the caller then gets an empty string.
    if (n) {
        EXPECT_EQ(MultiByteToWideChar(cp, flags, s.data(), static_cast<int>(s.size()), out.data(), n), n);
    }
    return out;
}

// Passes null for the default character and the used flag, because CP_UTF8 refuses them, as
// ConversionEdges shows.
std::string toNarrow(UINT cp, const std::u16string& s) {
    int n = WideCharToMultiByte(cp, 0, s.data(), static_cast<int>(s.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    if (n) {
        EXPECT_EQ(WideCharToMultiByte(cp, 0, s.data(), static_cast<int>(s.size()), out.data(), n, nullptr, nullptr), n);
    }
    return out;
}

}  // namespace

TEST(Text, AnsiCodePageIsUtf8) {
    EXPECT_EQ(GetACP(), 65001u);
    // UTF-8 has sequences of several bytes but no DBCS lead bytes, so code that steps through text
    // must rely on CharNextA instead of this test.
    for (int b = 0; b < 256; ++b)
        ASSERT_FALSE(IsDBCSLeadByte(static_cast<BYTE>(b)));
}

TEST(Text, Utf8RoundTrips) {
    struct Case {
        std::string utf8;
        std::u16string utf16;
    } cases[] = {
        {"plain", u"plain"},
        {"Z:\\home\\ann\\Fotos\xC3\xA4.jpg", u"Z:\\home\\ann\\Fotos\u00E4.jpg"},
        {"\xE7\x9B\xAE\xE5\xBD\x95", u"\u76EE\u5F55"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},  // a surrogate pair
    };
    for (const auto& c : cases) {
        // The active code page is UTF-8, so both values must give the same result. The emoji, for
        // instance, goes from four bytes to two UTF-16 units and back.
        for (UINT cp : {CP_ACP, CP_UTF8}) {
            EXPECT_EQ(toWide(cp, c.utf8), c.utf16) << c.utf8;
            EXPECT_EQ(toNarrow(cp, c.utf16), c.utf8) << c.utf8;
        }
    }
}

TEST(Text, ConversionEdges) {
    // -1 counts the terminator.
    char16_t w[8];
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "ab", -1, w, 8), 3);
    EXPECT_EQ(w[2], u'\0');
    char a[8];
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"ab", -1, a, 8, nullptr, nullptr), 3);
    EXPECT_STREQ(a, "ab");

    // Too small a buffer.
    SetLastError(0);
    // Six letters and the terminator need 7 units, but only 3 are offered, so the result is 0 and
    // not a partial count.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abcdef", -1, w, 3), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));

    // Malformed input: replaced, or refused with MB_ERR_INVALID_CHARS.
    EXPECT_EQ(toWide(CP_UTF8, "a\xFF" "b"), u"a\uFFFDb");
    EXPECT_EQ(toWide(CP_UTF8, "\xC3"), u"\uFFFD") << "truncated sequence";
    // 0xC0 can't start a valid sequence and 0xAF is a continuation byte without a lead, so each
    // gets its own replacement character.
    EXPECT_EQ(toWide(CP_UTF8, "\xC0\xAF"), u"\uFFFD\uFFFD") << "overlong";
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "a\xFF", 2, w, 8), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
    // The string is built from a number because a literal can't name a lone surrogate. The
    // expected bytes are U+FFFD in UTF-8.
    EXPECT_EQ(toNarrow(CP_UTF8, std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD") << "lone surrogate";

    // Bad arguments.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, nullptr, 1, w, 8), 0);
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "a", 0, w, 8), 0);
    // A null buffer is accepted only with size 0, which is the size query toWide makes.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "a", 1, nullptr, 8), 0);
    EXPECT_EQ(MultiByteToWideChar(936, 0, "a", 1, w, 8), 0) << "unsupported code page";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    BOOL used = FALSE;
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"a", 1, a, 8, "?", &used), 0) << "no default char for UTF-8";
}

TEST(Text, CodePage1252) {
    // 0x80 and 0x93 lie in the range where 1252 differs from Latin-1, while 0xE9 keeps its value
    // as U+00E9.
    EXPECT_EQ(toWide(1252, "\x80\x93\xE9"), u"\u20AC\u201C\u00E9");
    EXPECT_EQ(toNarrow(1252, u"\u20AC\u00E9"), "\x80\xE9");
    char a[8] = {};
    BOOL used = FALSE;
    // U+76EE has no place in 1252, so '?' stands in and the flag is set. The explicit length 2
    // means no terminator is counted, hence the two-byte string compared below.
    EXPECT_EQ(WideCharToMultiByte(1252, 0, u"x\u76EE", 2, a, 8, nullptr, &used), 2);
    EXPECT_EQ(std::string(a, 2), "x?");
    EXPECT_TRUE(used);
}

TEST(Text, CharNextAndPrevStepWholeSequences) {
    // a, e-acute (2 bytes), a CJK character (3), an emoji (4), z.
    const char* s = "a\xC3\xA9\xE7\x9B\xAE\xF0\x9F\x98\x80z";
    // Byte offsets of the five characters and the terminator: 1, 2, 3, 4 and 1 bytes add up to 0,
    // 1, 3, 6, 10 and 11.
    const int starts[] = {0, 1, 3, 6, 10, 11};
    const char* p = s;
    for (int i = 1; i < 6; ++i) {
        p = CharNextA(p);
        EXPECT_EQ(p - s, starts[i]);
    }
    EXPECT_EQ(CharNextA(p), p) << "stays on the terminator";
    // Walks back from offset 11, where the forward loop left p, and must meet the same starts in
    // reverse.
    for (int i = 4; i >= 0; --i) {
        p = CharPrevA(s, p);
        EXPECT_EQ(p - s, starts[i]);
    }
    // At the start of the string there is nothing to step back to, so the pointer stays.
    EXPECT_EQ(CharPrevA(s, s), s);

    // Malformed bytes count one each, in both directions.
    const char* bad = "\x80\xFFx";
    EXPECT_EQ(CharNextA(bad), bad + 1);
    EXPECT_EQ(CharPrevA(bad, bad + 2), bad + 1);
    const char* cut = "\xE7\x9B";  // truncated before the terminator
    // 0xE7 announces three bytes but the terminator comes after two. A step of three would land
    // beyond the end of the string.
    EXPECT_EQ(CharNextA(cut), cut + 1);
    EXPECT_EQ(CharNextA(nullptr), nullptr);
}

TEST(Text, ComparisonsAreByteOrderWithAsciiFolding) {
    // Expected signs for both comparisons. "Zebra" against "apple" shows the difference: 'Z'
    // (0x5A) is below 'a' (0x61), but folded 'z' is above it, giving -1 and 1.
    struct Case {
        const char* a;
        const char* b;
        int cmp;   // lstrcmpA
        int cmpi;  // lstrcmpiA
    } cases[] = {
        {"abc", "abc", 0, 0},
        {"abc", "ABC", 1, 0},
        {"a", "ab", -1, -1},
        {"Zebra", "apple", -1, 1},
        {"_x", "ax", -1, -1},  // '_' sorts before letters when folded to lower case
        {"\xC3\xA4", "\xC3\x84", 1, 1},  // only ASCII letters fold
        {"", "", 0, 0},
        {nullptr, "a", -1, -1},
        {nullptr, nullptr, 0, 0},
    };
    for (const auto& c : cases) {
        // The size of the result is not part of the contract, so only its sign is compared.
        auto sign = [](int v) { return (v > 0) - (v < 0); };
        EXPECT_EQ(sign(lstrcmpA(c.a, c.b)), c.cmp) << (c.a ? c.a : "null") << " vs " << c.b;
        EXPECT_EQ(sign(lstrcmpiA(c.a, c.b)), c.cmpi) << (c.a ? c.a : "null") << " vs " << c.b;
        // lstrcmpA orders null before text, but CompareStringA refuses it, so rows with a null are
        // left out here.
        if (c.a && c.b) {
            // CSTR_LESS_THAN, CSTR_EQUAL and CSTR_GREATER_THAN are 1, 2 and 3, so -1, 0 and 1
            // become results by adding 2; 0 stays free for failure.
            EXPECT_EQ(CompareStringA(1033, 0, c.a, -1, c.b, -1), c.cmp + 2);
            EXPECT_EQ(CompareStringA(1033, NORM_IGNORECASE, c.a, -1, c.b, -1), c.cmpi + 2);
        }
    }
}

TEST(Text, CompareStringLengthsAndErrors) {
    // A length of 11 leaves the final '3' of the first string out, so both sides are
    // "PANELBUTTON".
    EXPECT_EQ(CompareStringA(0, 0, "PANELBUTTON3", 11, "PANELBUTTON", 11), CSTR_EQUAL) << "prefix compare";
    EXPECT_EQ(CompareStringA(0, 0, "panelbutton3", 11, "PANELBUTTON", 11), CSTR_GREATER_THAN) << "case counts";
    EXPECT_EQ(CompareStringA(0, 0, "PANEL", 11, "PANELBUTTON", 11), CSTR_LESS_THAN) << "stops at the terminator";
    SetLastError(0);
    EXPECT_EQ(CompareStringA(0, 0, nullptr, -1, "a", -1), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // The strings are equal, so a result of 0 can come only from the refused flag.
    EXPECT_EQ(CompareStringA(0, 0x40000000, "a", -1, "a", -1), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
}

TEST(Text, CaseMappingTouchesAsciiLettersOnly) {
    char s[] = "abc-XYZ \xC3\xA4 z";
    // The change is made in place and the same pointer comes back. The two bytes of the a-umlaut
    // must stay as they are, since mapping them singly could break the sequence.
    EXPECT_EQ(CharUpperA(s), s);
    EXPECT_STREQ(s, "ABC-XYZ \xC3\xA4 Z");
    EXPECT_EQ(CharLowerA(s), s);
    EXPECT_STREQ(s, "abc-xyz \xC3\xA4 z");
    // A value that fits in the low word is taken as a character and not as an address, and the
    // mapped character returns in the pointer.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(CharUpperA(reinterpret_cast<LPSTR>(uintptr_t{'q'}))), uintptr_t{'Q'});
    EXPECT_EQ(reinterpret_cast<uintptr_t>(CharLowerA(reinterpret_cast<LPSTR>(uintptr_t{'Q'}))), uintptr_t{'q'});
    EXPECT_EQ(reinterpret_cast<uintptr_t>(CharUpperA(reinterpret_cast<LPSTR>(uintptr_t{0xE4}))), uintptr_t{0xE4});
    char b[] = "abcd";
    // The count limits the change to the first two letters and is also the return value.
    EXPECT_EQ(CharUpperBuffA(b, 2), 2u);
    EXPECT_STREQ(b, "ABcd");
}

TEST(Text, StringCopies) {
    char buf[8];
    // The size 5 includes the terminator, so four letters are copied.
    EXPECT_EQ(lstrcpynA(buf, "abcdefghij", 5), buf);
    EXPECT_STREQ(buf, "abcd");
    EXPECT_STREQ(lstrcpynA(buf, "ab", 8), "ab");
    // Known content lets the next call show that a size of 0 leaves even the terminator unwritten.
    // The lstrcatA check below also builds on this "xy".
    std::strcpy(buf, "xy");
    EXPECT_EQ(lstrcpynA(buf, "abc", 0), buf) << "nothing written";
    EXPECT_STREQ(buf, "xy");
    EXPECT_STREQ(lstrcatA(buf, "12"), "xy12");
    EXPECT_STREQ(lstrcpyA(buf, "z"), "z");
    EXPECT_EQ(lstrlenA("abc"), 3);
    EXPECT_EQ(lstrlenA(nullptr), 0);
    EXPECT_EQ(lstrcpyA(nullptr, "a"), nullptr);
}

TEST(Text, WsprintfFormats) {
    struct Case {
        std::string expected;
        std::string got;
    };
    // Larger than the 1023 bytes and terminator that wsprintfA may write.
    char b[1100];
    // Formats into the shared buffer and returns a copy, so the rows of the table don't overwrite
    // each other. The first argument is the format; passing by value turns literals into the
    // pointers a variadic call needs. The returned count must match the text's length each time.
    auto f = [&](auto... args) {
        int n = wsprintfA(b, args...);
        EXPECT_EQ(n, static_cast<int>(std::strlen(b)));
        return std::string(b);
    };
    int x = 0;
    // The %hd and %hu row keeps the low 16 bits: 0x1FFFB becomes 0xFFFB, which is -5, and 0x2FFFF
    // becomes 65535. %C and %S take UTF-16 and write UTF-8, and an unknown conversion such as %q
    // prints its letter.
    Case cases[] = {
        {"%s Mini Browser", f("%%s Mini Browser")},
        {"Hide Mini Browser", f("%s Mini Browser", "Hide")},
        {"[  42][42  ][0042][-7][4294967295]", f("[%4d][%-4d][%04d][%d][%u]", 42, 42, 42, -7, -1)},
        {"ff FF 0xff 000a", f("%x %X %#x %04x", 255, 255, 255, 10)},
        {"-5 65535 123456789012", f("%hd %hu %I64d", 0x1FFFB, 0x2FFFF, 123456789012LL)},
        {"(-2147483648)", f("(%ld)", static_cast<LONG>(-2147483647 - 1))},
        {"abc|ab|   ab", f("%s|%.2s|%5.2s", "abc", "abc", "abc")},
        {"A \xC3\xA9 w\xC3\xA9", f("%c %C %S", 'A', u'\u00E9', u"w\u00E9")},
        {"(null)", f("%s", static_cast<const char*>(nullptr))},
        {"q", f("%q")},
        {"\\Sub\\%04x%04x\\Name 0409 04b0", f("\\Sub\\%%04x%%04x\\Name %04x %04x", 0x409, 0x4B0)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.expected);

    // The address differs from run to run, so it is parsed back instead of compared with fixed
    // text. Sixteen digits mean a 64-bit pointer padded with zeros.
    std::string p = f("%p", static_cast<void*>(&x));
    EXPECT_EQ(p.size(), 16u);
    EXPECT_EQ(std::stoull(p, nullptr, 16), reinterpret_cast<uintptr_t>(&x));

    // The output stops at 1023 bytes, never inside a UTF-8 sequence.
    std::string longText(2000, 'a');
    EXPECT_EQ(wsprintfA(b, "%s", longText.c_str()), 1023);
    std::string wide = "xy";
    for (int i = 0; i < 600; ++i)
        wide += "\xC3\xA9";
    // The input has 1202 bytes. After 2 + 510 * 2 = 1022 bytes, one byte is left, too little for
    // another two-byte sequence.
    int n = wsprintfA(b, "%s", wide.c_str());
    EXPECT_EQ(n, 1022) << "2 + 510 whole two-byte sequences";
    // Strict conversion would return 0 for a cut sequence; 2 letters and 510 accented ones make
    // 512 units.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, b, n, nullptr, 0), 512);
}

TEST(Text, LocaleInfo) {
    char buf[8];
    // Without a buffer the call returns the size needed: one digit and the terminator.
    EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_IMEASURE, nullptr, 0), 2);
    ASSERT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_IMEASURE, buf, sizeof buf), 2);
    EXPECT_TRUE(std::string(buf) == "0" || std::string(buf) == "1");
    ASSERT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, buf, sizeof buf), 2);
    EXPECT_STREQ(buf, ".");
    // Three bytes hold two digits and a terminator, too few for the code page number.
    EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE, buf, 3), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, 0x7777, buf, sizeof buf), 0);
}
