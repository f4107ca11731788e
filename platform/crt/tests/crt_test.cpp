/*
 * Checks the Windows C runtime calls that crt/crt.h supplies: the random generator, path splitting
 * and joining, string comparison, and case and number conversion. Most tests run a table of inputs
 * with their expected results, and text above ASCII is given as UTF-8 bytes. The tests share no
 * state of their own, but the generator keeps its seed per thread, so a test that needs a known
 * sequence calls srand first. The define has to stand before the include, since it selects what
 * the header makes of rand.
 */
#define LH_MSVC_RAND
#include "crt/crt.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

TEST(Crt, RandFollowsTheWindowsSequence) {
    srand(1);
    const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
    for (int v : expected)
        EXPECT_EQ(rand(), v);
    EXPECT_EQ(RAND_MAX, 32767);
    srand(2);
    EXPECT_EQ(rand(), 45);
    srand(2);
    EXPECT_EQ(lh_rand(), 45) << "the macro names the same generator";
}

TEST(Crt, RandStateIsPerThreadAndStartsAtOne) {
    // Seeding and drawing here moves this thread's state away from the default, so 41, the first
    // number of seed 1, can only come from state that the new thread owns.
    srand(99);
    rand();
    int first = -1;
    std::thread([&] { first = rand(); }).join();
    EXPECT_EQ(first, 41) << "a new thread starts from seed 1";
}

TEST(Crt, SplitPath) {
    struct Case {
        const char* path;
        const char* drive;
        const char* dir;
        const char* fname;
        const char* ext;
    } cases[] = {
        {"C:\\Photos\\holiday.jpg", "C:", "\\Photos\\", "holiday", ".jpg"},
        {"Z:/home/ann/a.b.c", "Z:", "/home/ann/", "a.b", ".c"},
        {"name", "", "", "name", ""},
        {"dir.d\\file", "", "dir.d\\", "file", ""},
        {"C:file.", "C:", "", "file", "."},
        {".bashrc", "", "", "", ".bashrc"},
        {"\\\\server\\share\\x.gif", "", "\\\\server\\share\\", "x", ".gif"},
        {"C:\\folder\\", "C:", "\\folder\\", "", ""},
        {"", "", "", "", ""},
        {"Z:\\F\xC3\xB6to.JPG", "Z:", "\\", "F\xC3\xB6to", ".JPG"},
    };
    // The rows fix the edge cases: a dot counts only after the last separator, the last dot wins
    // ("a.b.c" gives "a.b" and ".c"), a leading dot makes the whole name an extension, and a
    // server path stays in the folder part.
    for (const auto& c : cases) {
        char drive[_MAX_DRIVE], dir[_MAX_DIR], fname[_MAX_FNAME], ext[_MAX_EXT];
        _splitpath(c.path, drive, dir, fname, ext);
        EXPECT_STREQ(drive, c.drive) << c.path;
        EXPECT_STREQ(dir, c.dir) << c.path;
        EXPECT_STREQ(fname, c.fname) << c.path;
        EXPECT_STREQ(ext, c.ext) << c.path;
    }
    char ext[_MAX_EXT];
    _splitpath("a\\b.txt", nullptr, nullptr, nullptr, ext);
    EXPECT_STREQ(ext, ".txt") << "unwanted parts may be null";

    // A folder longer than its buffer is cut at a whole UTF-8 sequence.
    std::string longDir = "\\x";
    // The loop stops at 300 bytes: two for the start and 149 two-byte characters, which begin at
    // even offsets. A 256-byte buffer has room for 255, but byte 254 would be a lead byte without
    // its partner, so 254 bytes remain.
    while (longDir.size() < 300)
        longDir += "\xC3\xA9";
    longDir += "\\f.x";
    char dir[_MAX_DIR];
    _splitpath(longDir.c_str(), nullptr, dir, nullptr, nullptr);
    EXPECT_EQ(std::string(dir).size(), 254u);
    EXPECT_EQ(static_cast<unsigned char>(dir[252]), 0xC3u);
    EXPECT_EQ(static_cast<unsigned char>(dir[253]), 0xA9u);
}

TEST(Crt, MakePath) {
    struct Case {
        const char* drive;
        const char* dir;
        const char* fname;
        const char* ext;
        const char* expected;
    } cases[] = {
        {"C:", "\\Photos", "a", "jpg", "C:\\Photos\\a.jpg"},
        {"C", "\\Photos\\", "a", ".jpg", "C:\\Photos\\a.jpg"},
        {nullptr, "out", "copy 3", ".png", "out\\copy 3.png"},
        {"", "", "name", "", "name"},
        {"D:", "x/", "n", nullptr, "D:x/n"},
    };
    // A missing colon, backslash or dot is added and a present one is not doubled. No backslash is
    // put between drive and folder, so "D:" and "x/" stay relative to the drive.
    for (const auto& c : cases) {
        char path[_MAX_PATH];
        _makepath(path, c.drive, c.dir, c.fname, c.ext);
        EXPECT_STREQ(path, c.expected);
    }
    std::string longName(400, 'n');
    char path[_MAX_PATH];
    _makepath(path, "C:", "\\d", longName.c_str(), "x");
    EXPECT_EQ(std::string(path).size(), _MAX_PATH - 1u) << "never writes past a MAX_PATH buffer";

    // _splitpath then _makepath gives the folder of a file back.
    char drive[_MAX_DRIVE], dir[_MAX_DIR], folder[_MAX_PATH];
    _splitpath("Z:\\opt\\suite\\host.exe", drive, dir, nullptr, nullptr);
    _makepath(folder, drive, dir, nullptr, nullptr);
    EXPECT_STREQ(folder, "Z:\\opt\\suite\\");
}

TEST(Crt, StringComparisons) {
    auto u = [](const char* s) { return reinterpret_cast<const unsigned char*>(s); };
    struct Case {
        const char* a;
        const char* b;
        int cmp;   // _mbscmp
        int icmp;  // _mbsicmp and _stricmp
    } cases[] = {
        {"abc", "abc", 0, 0}, {"abc", "ABC", 1, 0},  {"B", "a", -1, 1}, {"a", "ab", -1, -1},
        {"_", "a", -1, -1},   {"\xC3\xA9", "z", 1, 1}, {"", "", 0, 0},
    };
    // "_" (0x5F) sorts before "a" without case only when letters are folded to lower case; against
    // "A" (0x41) it would sort after. The 0xC3 row needs bytes compared as unsigned.
    for (const auto& c : cases) {
        EXPECT_EQ(_mbscmp(u(c.a), u(c.b)), c.cmp) << c.a << " " << c.b;
        EXPECT_EQ(_mbsicmp(u(c.a), u(c.b)), c.icmp) << c.a << " " << c.b;
        EXPECT_EQ(_stricmp(c.a, c.b), c.icmp) << c.a << " " << c.b;
    }
    EXPECT_EQ(_strnicmp("ABCd", "abcE", 3), 0);
    EXPECT_LT(_strnicmp("ABCd", "abcE", 4), 0);
    EXPECT_EQ(_mbsncmp(u("\xC3\xA9x1"), u("\xC3\xA9x2"), 2), 0) << "counts characters, not bytes";
    EXPECT_NE(_mbsncmp(u("\xC3\xA9x1"), u("\xC3\xA9x2"), 3), 0);
    // A count beyond the end stops at the terminator, so the shorter string is the lesser.
    EXPECT_LT(_mbsncmp(u("ab"), u("abc"), 5), 0);
}

TEST(Crt, MultiByteStepping) {
    auto u = [](const char* s) { return reinterpret_cast<const unsigned char*>(s); };
    const unsigned char* s = u("a\xC3\xA9\xE7\x9B\xAE\\z");
    // The characters take 1, 2, 3, 1 and 1 bytes, so they start at offsets 0, 1, 3, 6 and 7.
    EXPECT_EQ(_mbsinc(s), s + 1);
    EXPECT_EQ(_mbsinc(s + 1), s + 3);
    EXPECT_EQ(_mbsinc(s + 3), s + 6);
    EXPECT_EQ(_mbslen(s), 5u);
    EXPECT_EQ(_mbsrchr(s, '\\'), s + 6);
    EXPECT_EQ(_mbschr(s, 'z'), s + 7);
    EXPECT_EQ(_mbschr(s, 'q'), nullptr);
}

TEST(Crt, CaseAndNumberConversions) {
    char s[] = "Mixed \xC3\xA9 Case";
    EXPECT_STREQ(_strupr(s), "MIXED \xC3\xA9 CASE");
    EXPECT_STREQ(_strlwr(s), "mixed \xC3\xA9 case");
    char b[72];
    struct Case {
        // A std::string copies each result at once; the calls share b, so a kept pointer would
        // show only the last conversion.
        std::string got;
        const char* expected;
    } cases[] = {
        {_itoa(-42, b, 10), "-42"},
        {_itoa(-1, b, 16), "ffffffff"},
        {_itoa(255, b, 2), "11111111"},
        {_ltoa(-1, b, 16), "ffffffff"},
        {_ltoa(123456, b, 36), "2n9c"},
        {_ultoa(4000000000ul, b, 10), "4000000000"},
        {_i64toa(-9000000000ll, b, 10), "-9000000000"},
        {_ui64toa(0xFFFFFFFFFFFFFFFFull, b, 16), "ffffffffffffffff"},
        {_itoa(0, b, 10), "0"},
        {_itoa(5, b, 1), ""},
    };
    // Only radix 10 gives a minus sign; in radix 16, -1 shows its 32-bit pattern, for long too. A
    // radix of 1 gives an empty string.
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.expected);
}
