// INI files: Windows' reading rules, the list forms, truncation, integers,
// writes and deletions, damaged files, and atomic replacement.
#include "paths_p.h"
#include "win32/file.h"
#include "win32/profile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>

namespace fs = std::filesystem;

namespace {

// Each test gets its own folder, named after the test, under LH_SANDBOX, which must be set.
// LH_DRIVES maps it to drive C, so root + "/test.ini" and C:\test.ini are the same file: put and
// get use the host path, the profile calls the Windows one.
struct IniTest : ::testing::Test {
    std::string root;
    std::string ini;  // Windows path of the test's file
    void SetUp() override {
        root = std::string(std::getenv("LH_SANDBOX")) + "/ini-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Clears what an earlier run left, since some tests rely on the file not existing at the
        // start.
        fs::remove_all(root);
        fs::create_directories(root);
        setenv("LH_DRIVES", ("C=" + root).c_str(), 1);
        ini = "C:\\test.ini";
    }
    void TearDown() override { unsetenv("LH_DRIVES"); }
    // Binary mode writes line ends, zeros and odd bytes unchanged. The temporary stream closes at
    // the end of the statement, so the bytes are in the file before the next profile call.
    void put(const std::string& bytes) const { std::ofstream(root + "/test.ini", std::ios::binary) << bytes; }
    std::string get() const {
        std::ifstream in(root + "/test.ini", std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // Returns as many characters as the call reported, not up to the first zero. The 0x7f filler
    // makes too large a count visible in the result.
    std::string read(const char* section, const char* key, const char* def = "", DWORD size = 260) const {
        std::string buf(size, '\x7f');
        DWORD n = GetPrivateProfileStringA(section, key, def, buf.data(), size, ini.c_str());
        return buf.substr(0, n);
    }
    // A list answer as text with '|' for each zero, the final zero included.
    std::string list(const char* section, DWORD size, DWORD* ret = nullptr) const {
        std::string buf(size, '\x7f');
        DWORD n = GetPrivateProfileStringA(section, nullptr, "unused", buf.data(), size, ini.c_str());
        if (ret)
            *ret = n;
        // The length 2 is needed because a plain literal would end at its first zero. "Key\0\0"
        // comes back as "Key||"; if no double zero is found, the whole buffer is returned, filler
        // included, and the comparison fails.
        auto end = buf.find(std::string("\0\0", 2));
        std::string s = buf.substr(0, end == std::string::npos ? size : end + 2);
        for (char& c : s)
            if (c == '\0')
                c = '|';
        return s;
    }
};

// The second block, [settings], has the same name in another case. Only the first block with a
// name counts, so Other does not appear in the key list expected below.
const char* const kSample =
    "; a comment\r\n"
    "[Settings]\r\n"
    "Name = Ann  \r\n"
    "Quoted = \"  spaced  \"\r\n"
    "Single='x'\r\n"
    "Mismatch=\"abc'\r\n"
    "Empty=\r\n"
    "\tTabbed\t=\tvalue\t\r\n"
    "NoEquals\r\n"
    ";Commented=1\r\n"
    "Dup=first\r\n"
    "Dup=second\r\n"
    "\r\n"
    "[settings]\r\n"
    "Other=later\r\n"
    "[Second]\r\n"
    "Key=2\r\n";

}  // namespace

TEST_F(IniTest, ReadsValuesAsWindowsDoes) {
    put(kSample);
    struct Case {
        const char* section;
        const char* key;
        const char* def;
        DWORD size;
        std::string expect;
    };
    // A pair of quotes is removed only when both ends match, so Mismatch keeps its two. NoEquals
    // gives an empty string rather than the default, although the key list leaves it out. Of two
    // equal keys the first wins, and a null default acts as an empty one.
    const Case cases[] = {
        {"Settings", "Name", "", 260, "Ann"},
        {"SETTINGS", "name", "", 260, "Ann"},  // names ignore case
        {" Settings\t", "  Name ", "", 260, "Ann"},  // and surrounding blanks
        {"Settings", "Quoted", "", 260, "  spaced  "},  // quotes go, what they hold stays
        {"Settings", "Single", "", 260, "x"},
        {"Settings", "Mismatch", "", 260, "\"abc'"},
        {"Settings", "Empty", "default", 260, ""},  // present but empty: no default
        {"Settings", "Tabbed", "", 260, "value"},
        {"Settings", "NoEquals", "d", 260, ""},
        {"Settings", ";Commented", "d", 260, "d"},
        {"Settings", "Dup", "", 260, "first"},
        {"Settings", "Missing", "fallback  ", 260, "fallback"},  // trailing blanks of a default go
        {"Settings", "Missing", nullptr, 260, ""},
        {"Nowhere", "Name", "dflt", 260, "dflt"},
        {"Second", "Key", "", 260, "2"},
        {"Settings", "Name", "", 3, "An"},  // cut to size - 1
        {"Settings", "Name", "", 1, ""},
        {"Nowhere", "Name", "longdefault", 5, "long"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(read(c.section, c.key, c.def, c.size), c.expect) << c.section << "/" << c.key << " size " << c.size;
    }
    char buf[4] = "abc";
    EXPECT_EQ(GetPrivateProfileStringA("Settings", "Name", "", buf, 0, ini.c_str()), 0u);
    EXPECT_STREQ(buf, "abc");  // a zero size touches nothing

    // With no file the default is still copied, and its length 3 returned without the closing
    // zero; buf has exactly the four bytes that takes. The last error is what tells this case from
    // a missing key.
    SetLastError(0);
    EXPECT_EQ(GetPrivateProfileStringA("S", "K", "def", buf, sizeof buf, "C:\\none.ini"), 3u);
    EXPECT_STREQ(buf, "def");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(IniTest, ListsOfSectionsAndKeys) {
    put(kSample);
    struct Case {
        const char* section;  // null: the section names
        DWORD size;
        std::string expect;
        DWORD ret;
    };
    // The count includes the zero after each name but not the final one: "Settings" 8 + 1 and
    // "Second" 6 + 1 make 16. When cut, it is size - 2: a size of 12 leaves 10 characters,
    // "Settings", its zero and "S", then two zeros.
    const Case cases[] = {
        {nullptr, 260, "Settings|Second||", 16},
        {nullptr, 10, "Settings||", 8},  // cut: size - 2, ended by two zeros
        {nullptr, 12, "Settings|S||", 10},
        {"settings", 260, "Name|Quoted|Single|Mismatch|Empty|Tabbed|Dup||", 45},  // a line without "=" is no key
        {"Second", 260, "Key||", 4},
        {"Nowhere", 260, "||", 0},
        {"Second", 2, "||", 0},
    };
    for (const auto& c : cases) {
        DWORD ret = 0;
        EXPECT_EQ(list(c.section, c.size, &ret), c.expect) << (c.section ? c.section : "(names)") << " " << c.size;
        EXPECT_EQ(ret, c.ret) << (c.section ? c.section : "(names)") << " " << c.size;
    }
    char buf[64];
    ASSERT_EQ(GetPrivateProfileSectionNamesA(buf, sizeof buf, ini.c_str()), 16u);
    // The explicit length compares the zeros too: the 16 counted characters plus the final zero.
    EXPECT_EQ(std::string(buf, 17), std::string("Settings\0Second\0\0", 17));
    ASSERT_EQ(GetPrivateProfileSectionA("Second", buf, sizeof buf, ini.c_str()), 6u);
    EXPECT_EQ(std::string(buf, 7), std::string("Key=2\0\0", 7));
    // Entries come without the blanks around "=", so the first is "Name=Ann". A size of 8 leaves
    // room for six characters, "Name=A", and two zeros.
    EXPECT_EQ(GetPrivateProfileSectionA("Settings", buf, 8, ini.c_str()), 6u);
    EXPECT_EQ(std::string(buf, 8), std::string("Name=An\0", 6) + std::string("\0\0", 2));
}

TEST_F(IniTest, Integers) {
    put("[N]\nplain=12\nneg=-5\nhex=0x1F\ntrail=42abc\nword=abc\nempty=\nspaced=  7  \nquoted=\"9\"\n");
    struct Case {
        const char* key;
        UINT expect;
    };
    // Parsing stops at the first character that does not fit, so 42abc gives 42 and abc gives 0,
    // not the default. An empty value does give the default, unlike in the string call. A negative
    // number wraps: -5 is returned as 4294967291.
    const Case cases[] = {
        {"plain", 12}, {"neg", static_cast<UINT>(-5)}, {"hex", 31}, {"trail", 42}, {"word", 0},
        {"empty", 77}, {"spaced", 7},  {"quoted", 9},  {"missing", 77},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetPrivateProfileIntA("N", c.key, 77, ini.c_str()), c.expect) << c.key;
    EXPECT_EQ(GetPrivateProfileIntA("N", "plain", 77, "C:\\none.ini"), 77u);
}

TEST_F(IniTest, WritesCreateUpdateAndDelete) {
    ASSERT_FALSE(fs::exists(root + "/test.ini"));
    // Deleting from a file that does not exist succeeds and creates nothing.
    EXPECT_TRUE(WritePrivateProfileStringA("A", nullptr, nullptr, ini.c_str()));
    EXPECT_TRUE(WritePrivateProfileStringA("A", "k", nullptr, ini.c_str()));
    EXPECT_FALSE(fs::exists(root + "/test.ini"));

    ASSERT_TRUE(WritePrivateProfileStringA("USER", "CURRENTFOLDER", "C:\\Photos", ini.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("USER", "LastSortOrder", "3", ini.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("Share Module", "Format", "1", ini.c_str()));
    // The line is updated in place: section and key keep the spelling and position they were first
    // written with, and only the value changes.
    ASSERT_TRUE(WritePrivateProfileStringA("user", "currentfolder", "C:\\Other", ini.c_str()));  // same key, any case
    ASSERT_TRUE(WritePrivateProfileStringA("USER", "Empty", "", ini.c_str()));
    EXPECT_EQ(get(),
              "[USER]\r\nCURRENTFOLDER=C:\\Other\r\nLastSortOrder=3\r\nEmpty=\r\n[Share Module]\r\nFormat=1\r\n");
    EXPECT_EQ(read("User", "CurrentFolder"), "C:\\Other");

    // A null value deletes one key; a null key, as in the next write, deletes the section with its
    // header.
    ASSERT_TRUE(WritePrivateProfileStringA("USER", "LASTSORTORDER", nullptr, ini.c_str()));
    EXPECT_EQ(read("USER", "LastSortOrder", "gone"), "gone");
    ASSERT_TRUE(WritePrivateProfileStringA("share module", nullptr, nullptr, ini.c_str()));
    EXPECT_EQ(get(), "[USER]\r\nCURRENTFOLDER=C:\\Other\r\nEmpty=\r\n");

    // Entries are separated by zeros and the list ends at an empty one; the literal's own closing
    // zero supplies that end. It is split into pieces because "\0" directly followed by "0=" would
    // be read as a single octal escape.
    ASSERT_TRUE(WritePrivateProfileSectionA("TransferFile", "TotalNum=2\0" "0=a.jpg\0" "1=b.jpg\0", ini.c_str()));
    EXPECT_EQ(GetPrivateProfileIntA("TransferFile", "TotalNum", 0, ini.c_str()), 2u);
    // The new list replaces the whole section rather than merging into it, so key 0 from the call
    // before is gone.
    ASSERT_TRUE(WritePrivateProfileSectionA("TransferFile", "TotalNum=0\0", ini.c_str()));
    EXPECT_EQ(read("TransferFile", "0", "none"), "none");
    EXPECT_EQ(GetPrivateProfileIntA("TransferFile", "TotalNum", 9, ini.c_str()), 0u);

    // What would break the file's structure is refused, and nothing is written.
    std::string before = get();
    struct Bad {
        const char* section;
        const char* key;
        const char* value;
    };
    // Each of these would read back as something else: a line end in the value starts a new line,
    // here a header, "]" closes the section name early, and a key that begins with "[" looks like
    // a header. A null section gives the key no place to go.
    const Bad bad[] = {
        {"S", "k", "two\r\n[Injected]"}, {"S", "a=b", "v"}, {"S]x", "k", "v"}, {"S", "k\n", "v"},
        {"S", "[k", "v"},                {nullptr, "k", "v"},
    };
    for (const auto& b : bad) {
        // Cleared each time, so that the error of the row before cannot satisfy the check.
        SetLastError(0);
        EXPECT_FALSE(WritePrivateProfileStringA(b.section, b.key, b.value, ini.c_str())) << (b.key ? b.key : "");
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    EXPECT_EQ(get(), before);

    // The folder is not created.
    EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "v", "C:\\newfolder\\x.ini"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_FALSE(fs::exists(root + "/newfolder"));
}

// A write changes only the lines it is about: the file's own layout, the
// bytes before the first section and its blank lines stay as they were.
TEST_F(IniTest, WritesKeepTheFilesOwnLayout) {
    struct Row {
        const char* name;
        std::string before;
        const char* section;
        const char* key;
        const char* value;
        std::string after;
    };
    // New lines take the file's own line end, here "\n", while a newly created file gets "\r\n". A
    // new key goes straight after the last key of its section, before the blank line that
    // separates it from the next. Deleting the only key leaves the header in place.
    const Row rows[] = {
        {"a new section follows the last line", "[A]\nk=1\n", "B", "x", "2", "[A]\nk=1\n[B]\nx=2\n"},
        {"blank lines between sections stay", "[A]\nk=1\n\n[B]\nx=2\n", "A", "j", "3",
         "[A]\nk=1\nj=3\n\n[B]\nx=2\n"},
        {"a byte order mark stays", "\xEF\xBB\xBF[A]\nk=1\n", "A", "k", "9", "\xEF\xBB\xBF[A]\nk=9\n"},
        {"comments before the first section stay", "; made by hand\n\n[A]\nk=1\n", "A", "k", nullptr,
         "; made by hand\n\n[A]\n"},
        {"deleting a section leaves its neighbours", "[A]\nk=1\n[B]\nx=2\n[C]\ny=3\n", "B", nullptr, nullptr,
         "[A]\nk=1\n[C]\ny=3\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        put(row.before);
        ASSERT_TRUE(WritePrivateProfileStringA(row.section, row.key, row.value, ini.c_str()));
        EXPECT_EQ(get(), row.after);
    }
}

// Reads and writes honour the share modes of handles open on the file.
TEST_F(IniTest, HandlesOpenOnTheFileAreHonoured) {
    struct Row {
        const char* name;
        DWORD share;
        bool reads, writes;
    };
    // The share mode says what others may do while h is open: the profile read needs
    // FILE_SHARE_READ, and the write needs FILE_SHARE_WRITE as well.
    const Row rows[] = {
        {"sharing reads and writes", FILE_SHARE_READ | FILE_SHARE_WRITE, true, true},
        {"sharing reads only", FILE_SHARE_READ, true, false},
        {"sharing nothing", 0, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        put("[A]\r\nk=1\r\n");
        HANDLE h = CreateFileA(ini.c_str(), GENERIC_READ, row.share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                               nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        char buf[16];
        SetLastError(0);
        // The refused read still fills buf with the default, so only the last error shows that the
        // file was not opened.
        GetPrivateProfileStringA("A", "k", "def", buf, sizeof buf, ini.c_str());
        EXPECT_STREQ(buf, row.reads ? "1" : "def");
        if (!row.reads) {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        }
        SetLastError(0);
        EXPECT_EQ(WritePrivateProfileStringA("A", "k", "2", ini.c_str()) != FALSE, row.writes);
        if (!row.writes) {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
            // get reads the host file directly and is not bound by share modes, so it can look
            // while h is still open.
            EXPECT_EQ(get(), "[A]\r\nk=1\r\n");
        }
        // Must close before the next row: an open that shares nothing is refused while another
        // reader exists.
        CloseHandle(h);
    }
}

TEST_F(IniTest, DamagedFilesAreReadAsFarAsTheyGo) {
    struct Case {
        const char* what;
        std::string bytes;
        const char* section;
        const char* key;
        std::string expect;  // "<default>" when the key is not found
    };
    // A header that lacks its bracket still names a section, and zero bytes before a key are
    // skipped. The binary junk needs its length of 14, since the text would otherwise end at the
    // zero inside it. Keys above the first header belong to no section and are not found.
    const Case cases[] = {
        {"truncated last line", "[A]\r\nk=v\r\nlast=val", "A", "last", "val"},
        {"cut inside a header", "[A]\nk=v\n[B", "B", nullptr, ""},
        {"header without bracket", "[A\nk=v", "A", "k", "v"},
        {"binary junk", std::string("[A]\n\x01\x02\xff\xfe\n\0k=v\n", 14), "A", "k", "v"},
        {"zeros after a crash", std::string("[A]\nk=v\n") + std::string(64, '\0'), "A", "k", "v"},
        {"keys before any section", "k=v\n[A]\nj=w", "A", "k", "<default>"},
        {"byte order mark", "\xEF\xBB\xBF[A]\nk=v", "A", "k", "v"},
        {"lone CR line ends", "[A]\rk=v\rj=w", "A", "j", "w"},
        {"long line", "[A]\n" + std::string(100000, 'x') + "\nk=v\n", "A", "k", "v"},
        {"empty", "", "A", "k", "<default>"},
        {"only junk", "\xff\xfe\x00\x01", "A", "k", "<default>"},
    };
    for (const auto& c : cases) {
        put(c.bytes);
        // A null key marks a row that checks the key list instead of a value.
        if (!c.key) {
            EXPECT_EQ(list(c.section, 64), "||") << c.what;
            continue;
        }
        EXPECT_EQ(read(c.section, c.key, "<default>"), c.expect) << c.what;
    }
    // A write to a damaged file keeps what could be read.
    put("[A]\nk=v\n\x01junk\n[B\nj=w");
    // The unclosed [B header comes after A, so the new key must land before it and j must stay in
    // B.
    ASSERT_TRUE(WritePrivateProfileStringA("A", "n", "1", ini.c_str()));
    EXPECT_EQ(read("A", "k"), "v");
    EXPECT_EQ(read("A", "n"), "1");
    EXPECT_EQ(read("B", "j"), "w");
}

TEST_F(IniTest, FailedWritesLeaveTheOldFile) {
    put("[A]\nk=old\n");
    const std::string before = get();
    // Counts everything in the folder except test.ini, so a temporary file left by a failed write
    // shows up.
    auto strays = [&] {
        int n = 0;
        for (auto& e : fs::directory_iterator(root))
            n += e.path().filename() != "test.ini";
        return n;
    };

    // The disk "fills up" half way through the new file (a file size limit binds root too).
    std::signal(SIGXFSZ, SIG_IGN);
    // Writing past RLIMIT_FSIZE raises SIGXFSZ, which would end the process by default. With the
    // signal ignored the write fails with an error instead.
    rlimit old;
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // Only the soft limit is lowered; with the hard one untouched, the old value can be set again
    // without privileges. The 1000-character value cannot fit into 64 bytes.
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    BOOL ok = WritePrivateProfileStringA("A", "k", std::string(1000, 'n').c_str(), ini.c_str());
    // Restored before any check, because the limit holds for the whole process and would hit other
    // files it writes, such as a test log.
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_FALSE(ok);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
    EXPECT_EQ(get(), before);
    EXPECT_EQ(strays(), 0);
    EXPECT_EQ(read("A", "k"), "old");

    // A read-only file is refused, as Windows refuses it.
    ASSERT_TRUE(SetFileAttributesA(ini.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(WritePrivateProfileStringA("A", "k", "new", ini.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(get(), before);
    // Lifted again, or the write of "mine" further down would be refused as well.
    SetFileAttributesA(ini.c_str(), FILE_ATTRIBUTE_NORMAL);

    // A path whose folder is a file.
    EXPECT_FALSE(WritePrivateProfileStringA("A", "k", "new", "C:\\test.ini\\inner.ini"));
    EXPECT_EQ(get(), before);
    EXPECT_EQ(strays(), 0);

    // Another writer's change is seen at once.
    ASSERT_TRUE(WritePrivateProfileStringA("A", "k", "mine", ini.c_str()));
    // put goes round the profile calls, so an answer served from memory would still say "mine".
    put("[A]\nk=theirs, longer\n");
    EXPECT_EQ(read("A", "k"), "theirs, longer");
}

TEST_F(IniTest, BareNamesLieInTheWindowsFolder) {
    // The calls without a file argument use win.ini; a name without a folder, such as bare.ini,
    // lands beside it and not on the mapped drive C.
    ASSERT_TRUE(WriteProfileStringA("Desktop", "Wallpaper", "none"));
    char buf[32];
    EXPECT_EQ(GetProfileStringA("desktop", "wallpaper", "", buf, sizeof buf), 4u);
    EXPECT_EQ(GetProfileIntA("desktop", "missing", 5), 5u);
    ASSERT_TRUE(WritePrivateProfileStringA("S", "k", "v", "bare.ini"));
    std::string folder = std::string(std::getenv("XDG_DATA_HOME")) + "/lumenharbor/windows";
    EXPECT_TRUE(fs::exists(folder + "/win.ini"));
    EXPECT_TRUE(fs::exists(folder + "/bare.ini"));
}

// Random files made of the characters that matter to the reader never break it,
// and a write on top of one keeps the file readable.
TEST_F(IniTest, RandomFilesNeverBreakTheReader) {
    // The zero inside the string is one of the characters to draw; sizeof - 1 leaves out only the
    // closing one.
    const char alphabet[] = "[]=;\"' \t\r\n\0abK";
    // The fixed seed gives the same 200 files in each run, so a failing round can be repeated. The
    // product wraps at 32 bits, and the upper half is used because the low bits of such a
    // generator repeat after few steps.
    uint32_t seed = 12345;
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    for (int round = 0; round < 200; ++round) {
        std::string bytes;
        // Lengths run from 0 to 199, so empty files can occur as well.
        std::size_t n = next() % 200;
        for (std::size_t i = 0; i < n; ++i)
            bytes += (next() % 8 == 0) ? static_cast<char>(next() & 0xFF) : alphabet[next() % (sizeof alphabet - 1)];
        put(bytes);
        char buf[64];
        GetPrivateProfileStringA(nullptr, nullptr, "", buf, sizeof buf, ini.c_str());
        // Steps from name to name until an empty string, so it relies on the list ending in two
        // zeros even when cut to 64 bytes. Without them the loop would run past buf. A name that
        // was cut short is still passed on as a section.
        for (const char* p = buf; *p; p += std::strlen(p) + 1) {
            char keys[64];
            GetPrivateProfileStringA(p, nullptr, "", keys, sizeof keys, ini.c_str());
            for (const char* k = keys; *k; k += std::strlen(k) + 1) {
                char value[16];
                // The value is not compared: with random bytes there is no expected answer, and
                // the round passes if the calls return and the lists end properly.
                GetPrivateProfileStringA(p, k, "", value, sizeof value, ini.c_str());
            }
            // Overwrites keys, so it has to come after the loop that walks them.
            GetPrivateProfileSectionA(p, keys, sizeof keys, ini.c_str());
        }
        if (round % 10)
            continue;  // writes are slower (each one is synced): every tenth file
        ASSERT_TRUE(WritePrivateProfileStringA("Fresh", "key", "value", ini.c_str())) << round;
        // Looks the key up in another case, so matching without regard to case is checked on top
        // of the random content too.
        EXPECT_EQ(read("fresh", "KEY"), "value") << round;
    }
}
