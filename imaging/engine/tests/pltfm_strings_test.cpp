// The engine's strings and their conversions.
#include "qim/qimpltfm.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A qimStr with room to spare, filled from ASCII or UTF-16 text.
struct Str {
    // Units that no call has written hold 0xEEEE, so a missing terminator shows up as a nonzero
    // unit. The layout is the count in buf[0], the text from buf[1] and a zero behind it, which
    // limits the text to 598 units here.
    std::vector<uint16_t> buf = std::vector<uint16_t>(600, 0xEEEE);
    explicit Str(const std::u16string& text = u"") {
        buf[0] = uint16_t(text.size());
        for (size_t i = 0; i < text.size(); ++i)
            buf[1 + i] = text[i];
        buf[1 + text.size()] = 0;
    }
    qimStr* p() { return buf.data(); }
    // Goes by the count alone and ignores the zero, which is why the tests check terminated()
    // separately.
    std::u16string text() const { return std::u16string(buf.begin() + 1, buf.begin() + 1 + buf[0]); }
    bool terminated() const { return buf[1 + buf[0]] == 0; }
};

}  // namespace

TEST(QimStr, CountCatAndCopy) {
    Str a(u"abc"), b(u"de");
    EXPECT_EQ(qimStrLen(a.p()), 3);
    EXPECT_EQ(qimStrLen(nullptr), 0);
    // Appends in place, so the destination needs room for both texts and the zero: 3 + 2 units
    // become a count of 5.
    qimStrCat(a.p(), b.p());
    EXPECT_EQ(a.text(), u"abcde");
    EXPECT_TRUE(a.terminated());
    qimStrCat(a.p(), nullptr);
    EXPECT_EQ(a.text(), u"abcde");

    struct Case {
        // The index counts from 0, and a negative one reads from the start: -2 with n = 2 gives
        // "ab".
        int32_t index, n;
        std::u16string expected;
    } cases[] = {
        {1, 2, u"bc"},   {1, 0, u"bcde"}, {3, 9, u"de"},  // 0 or too many: all that remain
        {5, 1, u""},     {9, 1, u""},     {-2, 2, u"ab"},  // none remain: empty
    };
    for (const Case& c : cases) {
        // The eight units are longer than any expected result, so a count or terminator left from
        // the old text fails the checks.
        Str out(u"xxxxxxxx");
        qimStrnCpy(out.p(), a.p(), c.index, c.n);
        EXPECT_EQ(out.text(), c.expected) << c.index << "," << c.n;
        EXPECT_TRUE(out.terminated());
    }
}

TEST(QimStr, CompareFromIndex) {
    struct Case {
        std::u16string a, b;
        // The index skips units of b only; a is read from its start. For "ab" and "abc" at 1, a's
        // 'a' meets b's 'b', hence -1.
        int32_t index, expected;
    } cases[] = {
        {u"ab", u"abc", 0, 0},   // a prefix compares equal
        {u"ab", u"abc", 1, -1},  // 'a' against 'b'
        {u"c", u"abc", 2, 0},
        {u"b", u"abc", 0, 1},
        {u"abc", u"ab", 0, 0},   // over the shorter count
        {u"\xFFFF", u"a", 0, 1},  // unsigned units
        {u"x", u"abc", 7, 0},    // nothing left to compare
    };
    for (const Case& c : cases) {
        Str a(c.a), b(c.b);
        EXPECT_EQ(qimStrnCmp(a.p(), b.p(), c.index), c.expected);
    }
    Str a(u"a");
    // A null string on either side answers 0, the same as equal text.
    EXPECT_EQ(qimStrnCmp(nullptr, a.p(), 0), 0);
    EXPECT_EQ(qimStrnCmp(a.p(), nullptr, 0), 0);
}

TEST(QimStr, FindForwardsAndBackwards) {
    struct Case {
        std::u16string pattern, text;
        // Both input and output: the place to start from, then the place of the match. It keeps
        // its value when nothing is found.
        int32_t pos;
        int reverse;
        // Backwards, the search starts at L = text count - pattern count. For "bx" in "axbxc", L =
        // 5 - 2 = 3, the match is at 2 and pos becomes 3 - 2 = 1.
        int found;
        int32_t posAfter;
    } cases[] = {
        {u"x", u"axbxc", 0, 0, 1, 1},
        {u"x", u"axbxc", 2, 0, 1, 3},
        {u"x", u"axbxc", 4, 0, 0, 4},
        {u"x", u"axbxc", 0, 1, 1, 1},  // backwards from L = 4: found at 3, pos = 4 - 3
        {u"x", u"axbxc", 2, 1, 1, 3},  // from 4 - 2 = 2 down: found at 1, pos = 3
        {u"bx", u"axbxc", 0, 1, 1, 1},
        {u"abcdef", u"abc", 0, 0, 0, 0},
        {u"abcdef", u"abc", 0, 1, 0, 0},
    };
    for (const Case& c : cases) {
        Str p(c.pattern), t(c.text);
        int32_t pos = c.pos;
        EXPECT_EQ(qimStrFind(p.p(), t.p(), &pos, c.reverse), c.found) << std::string(c.pattern.begin(), c.pattern.end());
        EXPECT_EQ(pos, c.posAfter);
    }
    Str t(u"abc");
    int32_t pos = 0;
    EXPECT_EQ(qimStrFind(nullptr, t.p(), &pos, 0), 0);
}

TEST(QimStr, Numbers) {
    struct Case {
        // Units are not checked to be digits: "1a" gives 1 * 10 + (97 - 48) = 59.
        std::u16string text;
        int32_t value;
    } cases[] = {
        {u"-12", -12}, {u"", 0}, {u"305", 305}, {u"1a", 59},  // 'a' counts as 49
        {u"-", 0},     {u"007", 7},
    };
    for (const Case& c : cases) {
        Str s(c.text);
        EXPECT_EQ(qimStrToNum(s.p()), c.value);
    }
    EXPECT_EQ(qimStrToNum(nullptr), 0);

    struct Back {
        // INT32_MIN is included because its magnitude, 2147483648, does not fit an int32_t.
        int32_t value;
        std::u16string text;
    } back[] = {{-305, u"-305"}, {0, u"0"}, {2147483647, u"2147483647"}, {INT32_MIN, u"-2147483648"}};
    for (const Back& b : back) {
        // Sixteen units outlast the longest result, the 11 of "-2147483648", so the unit behind
        // the text still shows whether it was touched.
        Str s(u"zzzzzzzzzzzzzzzz");
        qimStrFromNum(s.p(), b.value);
        EXPECT_EQ(s.text(), b.text);
        EXPECT_EQ(s.buf[1 + b.text.size()], u'z');  // no terminating zero written
    }
}

TEST(QimStr, ConversionsToOtherForms) {
    Str s(u"h\u00e9\u20ac\U0001F600");  // 1-, 2-, 3- and 4-byte UTF-8 sequences
    char c[64];
    EXPECT_EQ(qimStrToCStr(s.p(), c), c);
    // The last character is two UTF-16 units that must be joined into one four-byte sequence; the
    // whole is 1 + 2 + 3 + 4 = 10 bytes.
    EXPECT_EQ(std::string(c), "h\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");

    char16_t w[16];
    qimStrToCUStr(s.p(), w);
    // Building the string from the bare pointer stops at the first zero, so this checks the
    // terminator too.
    EXPECT_EQ(std::u16string(w), s.text());

    Str abc(u"abc");
    uint8_t p[300];
    qimStrToPStr(abc.p(), p);
    EXPECT_EQ(p[0], 3);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(p + 1), 3), "abc");
    EXPECT_EQ(p[4], 0);

    Str longer(std::u16string(400, u'\u00e9'));  // 800 bytes of UTF-8
    // The form takes 256 bytes at most: one length byte, 254 of text (127 characters of two bytes)
    // and the zero at p[255].
    qimStrToPStr(longer.p(), p);
    EXPECT_EQ(p[0], 254);  // whole two-byte sequences, room for the zero
    EXPECT_EQ(p[255], 0);

    uint16_t pu[8] = {0xAAAA, 0xAAAA, 0xAAAA, 0xAAAA, 0xAAAA};
    qimStrToPUStr(abc.p(), pu);
    EXPECT_EQ(pu[0], 3);
    EXPECT_EQ(pu[3], u'c');
    EXPECT_EQ(pu[4], 0xAAAA);  // no terminator
}

TEST(QimStr, ConversionsFromOtherForms) {
    Str out;
    qimStrFromCStr(out.p(), "");
    EXPECT_EQ(out.buf[0], 0);
    EXPECT_EQ(out.buf[1], 0);
    // The four-byte sequence becomes a surrogate pair, so three characters give a count of 4.
    qimStrFromCStr(out.p(), "h\xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_EQ(out.text(), u"h\u00e9\U0001F600");
    EXPECT_TRUE(out.terminated());
    // The literal is split because "\xFFb" would be read as one longer hexadecimal escape.
    qimStrFromCStr(out.p(), "a\xFF" "b");  // a stray byte becomes one replacement unit
    EXPECT_EQ(out.text(), u"a\uFFFDb");

    qimStrFromCUStr(out.p(), u"wide");
    EXPECT_EQ(out.text(), u"wide");
    EXPECT_TRUE(out.terminated());

    // 'Q' lies beyond the count of 3 and must not be copied; the source has no terminator to stop
    // at.
    const uint8_t pstr[] = {3, 'x', 'y', 'z', 'Q'};
    qimStrFromPStr(out.p(), pstr);
    EXPECT_EQ(out.text(), u"xyz");
    EXPECT_TRUE(out.terminated());

    const uint16_t pu[] = {2, u'o', u'k', 0xBBBB};
    qimStrFromPUStr(out.p(), pu);
    EXPECT_EQ(out.text(), u"ok");
    EXPECT_TRUE(out.terminated());
}

TEST(QimStr, CreateStrGivesAnEmptyHeapString) {
    auto* s = static_cast<qimStr*>(qimCreateStr(8));
    // One unit for the count and eight for the text: (1 + 8) * 2 = 18 bytes. A terminating zero
    // has to come out of the eight.
    EXPECT_EQ(qimHeapSize(nullptr, s), 18u);
    EXPECT_EQ(qimStrLen(s), 0);
    qimHeapFree(nullptr, s);
}
