// The file-backed registry: keys and dispositions, values and their sizes,
// enumeration order, deletion, handle misuse, the store file (persistence,
// damage, failed writes).
#include "win32/file.h"
#include "win32/registry.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Each case gets its own store folder.
struct RegistryTest : ::testing::Test {
    std::string dir;
    // The fixture names the folder after the running case, so cases can't see one another's
    // stores, and clears what an earlier run left. The variable has to be set before the case's
    // first registry call. LH_SANDBOX must be present, because a std::string can't be built from a
    // null pointer. The folder itself is not created here.
    void SetUp() override {
        dir = std::string(std::getenv("LH_SANDBOX")) + "/registry-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir);
        setenv("LH_REGISTRY_DIR", dir.c_str(), 1);
    }
    // Answers the raw bytes of one root's file, so a case can compare the written text exactly. A
    // file that can't be opened gives an empty string, not a failure.
    std::string store(const char* root = "HKEY_CURRENT_USER") const {
        std::ifstream in(dir + "/" + root + ".reg", std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // Replaces a root's file behind the registry's back. The stream is a temporary that closes at
    // the end of its statement, so the full text is on disk before the next registry call.
    void putStore(const std::string& text, const char* root = "HKEY_CURRENT_USER") const {
        fs::create_directories(dir);
        std::ofstream(dir + "/" + root + ".reg", std::ios::binary) << text;
    }
    // Makes or opens a key with full access; the caller closes the handle. A failure is only
    // recorded, since gtest's ASSERT macros need a function returning void, so a case that can't
    // go on must test the handle itself.
    static HKEY create(HKEY parent, const char* sub, DWORD* disposition = nullptr) {
        HKEY k = nullptr;
        EXPECT_EQ(RegCreateKeyExA(parent, sub, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, disposition), ERROR_SUCCESS)
            << sub;
        return k;
    }
    // Reads a text value without its terminating zero. Each failure gives "<missing>", be it an
    // absent value, a refused handle or data over 256 bytes, so a case that cares which one must
    // check the code separately.
    static std::string queryString(HKEY k, const char* name) {
        char buf[256] = {};
        DWORD size = sizeof buf, type = 0;
        if (RegQueryValueExA(k, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size) != ERROR_SUCCESS)
            return "<missing>";
        // The size counts the zero: "kept" answers 5 and gives 4 characters. The test for 0 keeps
        // the unsigned subtraction from wrapping to a huge length.
        return std::string(buf, size ? size - 1 : 0);
    }
};

constexpr const char* kProduct = "Software\\Brelvix\\Lumenharbor 5";

}  // namespace

TEST_F(RegistryTest, CreateAndOpenKeys) {
    DWORD disposition = 0;
    HKEY k = create(HKEY_CURRENT_USER, kProduct, &disposition);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    RegCloseKey(k);
    // Other letter case and a trailing backslash must lead to the same key. If either made a
    // second one, the disposition would say it was created.
    k = create(HKEY_CURRENT_USER, "software\\BRELVIX\\lumenharbor 5\\", &disposition);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    RegCloseKey(k);

    struct Case {
        HKEY parent;
        const char* sub;
        LSTATUS expect;
    };
    // Only the product path exists by now, and only under HKEY_CURRENT_USER. A leading backslash
    // is a malformed path, which is told apart from a key that isn't there, and HKEY_USERS is
    // refused like a made-up handle.
    const Case cases[] = {
        {HKEY_CURRENT_USER, "SOFTWARE\\brelvix", ERROR_SUCCESS},
        {HKEY_CURRENT_USER, "Software\\Nobody", ERROR_FILE_NOT_FOUND},
        {HKEY_LOCAL_MACHINE, kProduct, ERROR_FILE_NOT_FOUND},  // each root is a store of its own
        {HKEY_CURRENT_USER, "\\Software", ERROR_BAD_PATHNAME},
        {HKEY_USERS, "x", ERROR_INVALID_HANDLE},
        {reinterpret_cast<HKEY>(0x1234), "x", ERROR_INVALID_HANDLE},
    };
    for (const auto& c : cases) {
        HKEY out = nullptr;
        EXPECT_EQ(RegOpenKeyExA(c.parent, c.sub, 0, KEY_READ, &out), c.expect) << c.sub;
        // Only the successful row fills the handle; it starts as null so that the failing rows
        // close nothing.
        if (out)
            RegCloseKey(out);
    }
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, nullptr), ERROR_INVALID_PARAMETER);

    // The old calls answer the same handle for an empty subkey.
    HKEY same = nullptr;
    // What comes back is the predefined key itself, not a new handle, so there is nothing to
    // close.
    EXPECT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, nullptr, &same), ERROR_SUCCESS);
    EXPECT_EQ(same, HKEY_CURRENT_USER);
    EXPECT_EQ(RegCreateKeyA(HKEY_CLASSES_ROOT, ".jpg", &k), ERROR_SUCCESS);
    HKEY relative = nullptr;
    // One call makes both levels, relative to the open .jpg key. Opening the full path from the
    // root in other letter case then shows where they landed.
    EXPECT_EQ(RegCreateKeyA(k, "shell\\open", &relative), ERROR_SUCCESS);
    RegCloseKey(relative);
    EXPECT_EQ(RegOpenKeyA(HKEY_CLASSES_ROOT, ".JPG\\Shell\\Open", &relative), ERROR_SUCCESS);
    RegCloseKey(relative);
    RegCloseKey(k);
}

TEST_F(RegistryTest, ValuesAndSizes) {
    HKEY k = create(HKEY_CURRENT_USER, kProduct);
    const char path[] = "C:\\Photos";
    const DWORD count = 0x1A;
    // Zeros at the front and the end: code that took the data for text would lose bytes here.
    const BYTE blob[] = {0x00, 0xFF, 0x10, 0x00};
    ASSERT_EQ(RegSetValueExA(k, "Folder", 0, REG_SZ, reinterpret_cast<const BYTE*>(path), sizeof path), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(k, "Count", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&count), 4), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(k, "Blob", 0, REG_BINARY, blob, sizeof blob), ERROR_SUCCESS);
    // A null pointer is fine as long as the length is 0; the next call claims 4 bytes behind it
    // and is refused.
    ASSERT_EQ(RegSetValueExA(k, "Empty", 0, REG_BINARY, nullptr, 0), ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExA(k, "Bad", 0, REG_BINARY, nullptr, 4), ERROR_NOACCESS);

    struct Case {
        const char* name;
        DWORD type;
        std::string data;
    };
    // Most names differ in case from the ones written above. The data is held with explicit
    // lengths because it contains zeros: "\x1A\0\0\0" without the 4 would shrink to a single byte.
    // Those four bytes are 0x1A in little-endian order.
    const Case cases[] = {
        {"folder", REG_SZ, std::string(path, sizeof path)},
        {"COUNT", REG_DWORD, std::string("\x1A\0\0\0", 4)},
        {"Blob", REG_BINARY, std::string(reinterpret_cast<const char*>(blob), sizeof blob)},
        {"Empty", REG_BINARY, ""},
    };
    for (const auto& c : cases) {
        DWORD type = 0, size = 0;
        // Size only.
        ASSERT_EQ(RegQueryValueExA(k, c.name, nullptr, &type, nullptr, &size), ERROR_SUCCESS) << c.name;
        EXPECT_EQ(type, c.type) << c.name;
        EXPECT_EQ(size, c.data.size()) << c.name;
        // Too small: ERROR_MORE_DATA and the size needed.
        if (!c.data.empty()) {
            // The shortest non-empty value here has 4 bytes, so a capacity of 1 is too small for
            // each of them. "Empty" is left out, since no capacity is below its size.
            BYTE small[2];
            size = 1;
            EXPECT_EQ(RegQueryValueExA(k, c.name, nullptr, nullptr, small, &size), ERROR_MORE_DATA) << c.name;
            EXPECT_EQ(size, c.data.size()) << c.name;
        }
        // Exactly big enough.
        std::vector<BYTE> buf(c.data.size() + 1, 0xEE);
        // The buffer has one spare byte of 0xEE that this capacity leaves out, so a write one byte
        // too far shows. For "Empty" it makes the pointer non-null with a capacity of 0, which
        // must still succeed.
        size = static_cast<DWORD>(c.data.size());
        ASSERT_EQ(RegQueryValueExA(k, c.name, nullptr, nullptr, buf.data(), &size), ERROR_SUCCESS) << c.name;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buf.data()), size), c.data) << c.name;
        EXPECT_EQ(buf[c.data.size()], 0xEE) << c.name;  // nothing written past the data
    }
    DWORD size = 4;
    EXPECT_EQ(RegQueryValueExA(k, "Missing", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
    BYTE b[4];
    // With a buffer but no size the call can't know the capacity, so it refuses instead of
    // writing.
    EXPECT_EQ(RegQueryValueExA(k, "Count", nullptr, nullptr, b, nullptr), ERROR_INVALID_PARAMETER);

    // Replacing a value keeps its place and spelling; the default value has an empty name.
    const DWORD two = 2;
    // The type changes along with the data, from text to a number. Index 0 must still answer
    // "Folder", in the spelling of the first write.
    ASSERT_EQ(RegSetValueExA(k, "FOLDER", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&two), 4), ERROR_SUCCESS);
    char name[32];
    DWORD cch = sizeof name;
    ASSERT_EQ(RegEnumValueA(k, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_STREQ(name, "Folder");

    // The default value through the old calls; a key without one reads as "".
    ASSERT_EQ(RegSetValueA(HKEY_CURRENT_USER, "Software\\Classes\\.lhp", REG_SZ, "Lumenharbor.Project", 0),
              ERROR_SUCCESS);
    char text[64];
    // The text is 19 characters, 20 bytes with its zero. It was stored with a length argument of
    // 0, so the length comes from the string itself.
    LONG cb = sizeof text;
    ASSERT_EQ(RegQueryValueA(HKEY_CURRENT_USER, "Software\\Classes\\.lhp", text, &cb), ERROR_SUCCESS);
    EXPECT_STREQ(text, "Lumenharbor.Project");
    EXPECT_EQ(cb, 20);
    // The size goes in as capacity and comes out as the need, so 5 turns into 20 although the call
    // fails. It has to be set again before the next query.
    cb = 5;
    EXPECT_EQ(RegQueryValueA(HKEY_CURRENT_USER, "Software\\Classes\\.lhp", text, &cb), ERROR_MORE_DATA);
    EXPECT_EQ(cb, 20);
    cb = sizeof text;
    // "Software" exists as the parent of the product key but has no default value. That reads as
    // an empty string of one byte, whereas a key that doesn't exist is an error.
    ASSERT_EQ(RegQueryValueA(HKEY_CURRENT_USER, "Software", text, &cb), ERROR_SUCCESS);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(cb, 1);
    EXPECT_EQ(RegQueryValueA(HKEY_CURRENT_USER, "Software\\None", text, &cb), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegSetValueA(HKEY_CURRENT_USER, "x", REG_DWORD, "1", 0), ERROR_INVALID_PARAMETER);
    RegCloseKey(k);
}

TEST_F(RegistryTest, EnumerationOrder) {
    HKEY k = create(HKEY_CURRENT_USER, "Order");
    // Made in no useful order, so a sorted answer can't come from the order of creation.
    for (const char* sub : {"beta", "Alpha", "gamma", "_under", "Zed"})
        RegCloseKey(create(k, sub));
    for (const char* v : {"second", "first", "third"})
        RegSetValueExA(k, v, 0, REG_SZ, reinterpret_cast<const BYTE*>("x"), 2);

    std::vector<std::string> keys;
    char name[64];
    for (DWORD i = 0;; ++i) {
        // The length is in and out: it enters as the capacity with room for the zero and leaves as
        // the length without it. Left over from the last pass, it would make a longer name fail
        // with ERROR_MORE_DATA.
        DWORD cch = sizeof name;
        FILETIME ft;
        LSTATUS e = RegEnumKeyExA(k, i, name, &cch, nullptr, nullptr, nullptr, &ft);
        if (e == ERROR_NO_MORE_ITEMS)
            break;
        ASSERT_EQ(e, ERROR_SUCCESS);
        EXPECT_EQ(cch, std::strlen(name));
        keys.push_back(name);
    }
    // Keys are sorted without regard to case, compared as capitals: '_' (0x5F) comes after 'Z'
    // (0x5A). Folding to small letters would put "_under" first, since 'a' is 0x61.
    EXPECT_EQ(keys, (std::vector<std::string>{"Alpha", "beta", "gamma", "Zed", "_under"}));
    DWORD cch = 5;  // "Alpha" needs six with its zero
    EXPECT_EQ(RegEnumKeyExA(k, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    EXPECT_EQ(RegEnumKeyA(k, 1, name, sizeof name), ERROR_SUCCESS);
    EXPECT_STREQ(name, "beta");
    // Five subkeys have the indexes 0 to 4, so 5 is the first one past the end.
    EXPECT_EQ(RegEnumKeyA(k, 5, name, sizeof name), ERROR_NO_MORE_ITEMS);

    std::vector<std::string> values;
    for (DWORD i = 0;; ++i) {
        cch = sizeof name;
        DWORD type = 0;
        BYTE data[8];
        DWORD cb = sizeof data;
        LSTATUS e = RegEnumValueA(k, i, name, &cch, nullptr, &type, data, &cb);
        if (e == ERROR_NO_MORE_ITEMS)
            break;
        ASSERT_EQ(e, ERROR_SUCCESS);
        EXPECT_EQ(type, REG_SZ);
        EXPECT_EQ(cb, 2u);
        values.push_back(name);
    }
    // Unlike keys, values stay in the order they were first written.
    EXPECT_EQ(values, (std::vector<std::string>{"second", "first", "third"}));
    BYTE one[1];
    // Each value holds "x" and its zero, so one byte falls short and the size comes back as 2.
    DWORD cb = 1;
    cch = sizeof name;
    EXPECT_EQ(RegEnumValueA(k, 0, name, &cch, nullptr, nullptr, one, &cb), ERROR_MORE_DATA);
    EXPECT_EQ(cb, 2u);
    RegCloseKey(k);
}

TEST_F(RegistryTest, DeletingKeysAndValues) {
    HKEY parent = create(HKEY_CURRENT_USER, "Del");
    // This handle stays open on purpose, to see what becomes of it when its key is deleted.
    HKEY leaf = create(parent, "Leaf");
    RegCloseKey(create(parent, "Branch\\Twig"));
    ASSERT_EQ(RegSetValueExA(leaf, "v", 0, REG_SZ, reinterpret_cast<const BYTE*>("1"), 2), ERROR_SUCCESS);

    struct Case {
        const char* sub;
        LSTATUS expect;
    };
    // The rows depend on their order: Branch can't go until Twig has gone, and the second Leaf row
    // fails because the row before it deleted the key.
    const Case cases[] = {
        {"Branch", ERROR_ACCESS_DENIED},  // still has a subkey
        {"Nothing", ERROR_FILE_NOT_FOUND},
        {"branch\\twig", ERROR_SUCCESS},
        {"Branch", ERROR_SUCCESS},
        {"LEAF", ERROR_SUCCESS},
        {"Leaf", ERROR_FILE_NOT_FOUND},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RegDeleteKeyA(parent, c.sub), c.expect) << c.sub;
    // An empty subkey means the key itself, and a root can't be deleted.
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, ""), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKeyA(parent, nullptr), ERROR_INVALID_PARAMETER);

    // The deleted key's open handle is refused, even once the name exists again.
    EXPECT_EQ(queryString(leaf, "v"), "<missing>");
    EXPECT_EQ(RegSetValueExA(leaf, "v", 0, REG_SZ, reinterpret_cast<const BYTE*>("1"), 2), ERROR_KEY_DELETED);
    RegCloseKey(create(parent, "Leaf"));
    EXPECT_EQ(RegSetValueExA(leaf, "v", 0, REG_SZ, reinterpret_cast<const BYTE*>("1"), 2), ERROR_KEY_DELETED);
    // Closing still works: the deletion took the key, not the handle, which the owner must still
    // give back.
    EXPECT_EQ(RegCloseKey(leaf), ERROR_SUCCESS);

    ASSERT_EQ(RegSetValueExA(parent, "gone", 0, REG_SZ, reinterpret_cast<const BYTE*>("1"), 2), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueA(parent, "GONE"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueA(parent, "gone"), ERROR_FILE_NOT_FOUND);
    RegCloseKey(parent);
}

TEST_F(RegistryTest, HandleMisuse) {
    HKEY k = create(HKEY_CURRENT_USER, "Misuse");
    ASSERT_EQ(RegCloseKey(k), ERROR_SUCCESS);
    // The file lies beside the case's folder, not in it. It supplies a live handle of the wrong
    // kind.
    HANDLE file = CreateFileA(("Z:" + dir + "-misuse.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // A closed key, a file, null and a number that no call here returned. Should the file have
    // been given the number of the closed key, both rows still expect a refusal.
    const HKEY bad[] = {k, static_cast<HKEY>(file), nullptr, reinterpret_cast<HKEY>(0x7FFFFFF0)};
    for (HKEY h : bad) {
        DWORD size = 0;
        HKEY out;
        EXPECT_EQ(RegQueryValueExA(h, "x", nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE) << h;
        EXPECT_EQ(RegSetValueExA(h, "x", 0, REG_SZ, reinterpret_cast<const BYTE*>(""), 1), ERROR_INVALID_HANDLE) << h;
        EXPECT_EQ(RegOpenKeyExA(h, "x", 0, KEY_READ, &out), ERROR_INVALID_HANDLE) << h;
        // RegCloseKey must turn the file handle away too, and leave it for CloseHandle below.
        EXPECT_EQ(RegCloseKey(h), ERROR_INVALID_HANDLE) << h;
    }
    CloseHandle(file);
    // The predefined keys are no table handles: closing them does nothing.
    EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
    // The second close shows that the first did not use up the root, and the open below goes
    // through it again.
    EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS);

    // A key opened for reading refuses changes.
    HKEY ro = nullptr;
    // The access belongs to the handle, not the key: "Misuse" was made with full access, yet this
    // handle can neither set a value nor add a subkey.
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Misuse", 0, KEY_READ, &ro), ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExA(ro, "x", 0, REG_SZ, reinterpret_cast<const BYTE*>(""), 1), ERROR_ACCESS_DENIED);
    HKEY sub;
    EXPECT_EQ(RegCreateKeyExA(ro, "New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr), ERROR_ACCESS_DENIED);
    RegCloseKey(ro);
}

TEST_F(RegistryTest, StoreFileRoundTripsAndIsSharedBetweenReaders) {
    HKEY k = create(HKEY_CURRENT_USER, "Software\\Odd [name]=%");
    const char quote[] = "say \"hi\"\n100%";
    RegSetValueExA(k, "q\"uote", 0, REG_SZ, reinterpret_cast<const BYTE*>(quote), sizeof quote);
    RegSetValueExA(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>("C:\\x"), 5);
    // Three bytes without a terminating zero. Written as sz: the value would gain a zero when read
    // back, so the store falls back to hex with the type number, 1 for REG_SZ.
    RegSetValueExA(k, "nozero", 0, REG_SZ, reinterpret_cast<const BYTE*>("abc"), 3);
    const DWORD n = 0xDEADBEEF;
    RegSetValueExA(k, "n", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&n), 4);
    RegCloseKey(k);
    // Characters with a meaning in the format are escaped as their hex code: '[' is %5B, '=' is
    // %3D, '%' is %25 and a newline is %0A, while a backslash stays. The parent has its own header
    // although it holds no values, and the default value is written as @.
    EXPECT_EQ(store(),
              "LHREG1\n"
              "[Software]\n"
              "[Software\\Odd %5Bname%5D%3D%25]\n"
              "\"q%22uote\"=sz:\"say %22hi%22%0A100%25\"\n"
              "@=sz:\"C:\\x\"\n"
              "\"nozero\"=hex(1):61,62,63\n"
              "\"n\"=dword:deadbeef\n");

    // Another writer's file is read on the next call.
    putStore("LHREG1\n[Software\\Other]\n\"v\"=sz:\"theirs\"\n");
    HKEY other = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "software\\other", 0, KEY_READ, &other), ERROR_SUCCESS);
    EXPECT_EQ(queryString(other, "V"), "theirs");
    RegCloseKey(other);
    // The new file replaces what was known before; the two are not merged.
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Odd [name]=%", 0, KEY_READ, &other), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, DamagedStoreIsReadAsFarAsItGoes) {
    // A bad value line costs only itself: "c" lacks digits, "d" ends in half a byte, "f" has an
    // unknown type. A bad header also costs the values below it, up to the next good header,
    // because they would otherwise land in the previous key.
    putStore(
        "LHREG1\n"
        "[Good]\n"
        "\"a\"=sz:\"kept\"\n"
        "\"b\"=sz:\"no closing quote\n"
        "\"c\"=dword:123\n"
        "\"d\"=hex(3):01,0\n"
        "\"e\"=hex(3):01,02\n"
        "garbage \x01\xff line\n"
        "\"f\"=weird:1\n"
        "[Bad%ZZ]\n"
        "\"lost\"=sz:\"nowhere\"\n"
        "[Good\\Child]\n"
        "\"g\"=dword:0000000a\n"
        "[Cut\n"
        "\"h\"=sz:\"after a cut header\"\n"
        "[Truncated]\n"
        "\"i\"=hex(3):0a,0b,0");
    struct Case {
        const char* key;
        const char* value;
        bool present;
    };
    // "lost" is looked for in Good and "h" in Good\Child, the keys they would fall into if the bad
    // headers were simply skipped. Truncated must open although its only value was cut off.
    const Case cases[] = {
        {"Good", "a", true},        {"Good", "b", false},       {"Good", "c", false}, {"Good", "d", false},
        {"Good", "e", true},        {"Good", "f", false},       {"Good\\Child", "g", true},
        {"Good", "lost", false},    {"Good\\Child", "h", false}, {"Truncated", "i", false},
    };
    for (const auto& c : cases) {
        HKEY k = nullptr;
        ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, c.key, 0, KEY_READ, &k), ERROR_SUCCESS) << c.key;
        DWORD size = 0;
        EXPECT_EQ(RegQueryValueExA(k, c.value, nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS, c.present)
            << c.key << "/" << c.value;
        RegCloseKey(k);
    }
    HKEY k = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Bad%ZZ", 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
    // Writing to it again leaves a clean file with what was kept.
    HKEY good = create(HKEY_CURRENT_USER, "Good");
    RegSetValueExA(good, "new", 0, REG_SZ, reinterpret_cast<const BYTE*>("1"), 2);
    RegCloseKey(good);
    // The rewrite holds only what was understood; the dropped lines are gone, and Truncated
    // remains as a bare header.
    EXPECT_EQ(store(),
              "LHREG1\n[Good]\n\"a\"=sz:\"kept\"\n\"e\"=hex(3):01,02\n\"new\"=sz:\"1\"\n"
              "[Good\\Child]\n\"g\"=dword:0000000a\n[Truncated]\n");
}

TEST_F(RegistryTest, KeysDeeperThanTheLimitAreRefused) {
    // Builds a path of the given number of parts: 3 gives k\k\k.
    auto path = [](std::size_t depth) {
        std::string p = "k";
        for (std::size_t i = 1; i < depth; ++i)
            p += "\\k";
        return p;
    };
    // A damaged store naming keys too deep: those headers are dropped, the rest is kept.
    putStore("LHREG1\n[" + path(5000) + "]\n\"x\"=sz:\"deep\"\n[" + path(LH_REG_MAX_KEY_DEPTH + 1) +
             "]\n\"y\"=sz:\"deep\"\n[Good]\n\"a\"=sz:\"kept\"\n");
    HKEY k = nullptr;
    // Not even the top part of a dropped path may exist.
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "k", 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Good", 0, KEY_READ, &k), ERROR_SUCCESS);
    EXPECT_EQ(queryString(k, "a"), "kept");
    RegCloseKey(k);
    // The deepest key can be made; one below it cannot.
    HKEY deepest = create(HKEY_CURRENT_USER, path(LH_REG_MAX_KEY_DEPTH).c_str());
    ASSERT_NE(deepest, nullptr);
    // The subkey is a single part, so the refusal shows that the limit counts the depth from the
    // root, not the length of the argument.
    EXPECT_EQ(RegCreateKeyExA(deepest, "k", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
              ERROR_INVALID_PARAMETER);
    RegCloseKey(deepest);
    // The brackets on both sides keep the header of a shallower key from matching.
    EXPECT_NE(store().find("[" + path(LH_REG_MAX_KEY_DEPTH) + "]\n"), std::string::npos);
}

TEST_F(RegistryTest, FailedWriteKeepsTheStore) {
    HKEY k = create(HKEY_CURRENT_USER, "Keep");
    RegSetValueExA(k, "v", 0, REG_SZ, reinterpret_cast<const BYTE*>("old"), 4);
    const std::string before = store();

    // A write past the file size limit raises SIGXFSZ, which ends the process by default. Ignored,
    // it lets the write fail with an error that the registry can report.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old;
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // The store is 27 bytes so far and the new value alone has 4000 characters, so the write must
    // cross 100. Only the soft limit is lowered; it can be raised again up to the hard one without
    // privileges.
    small.rlim_cur = 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string big(4000, 'x');
    LSTATUS e = RegSetValueExA(k, "big", 0, REG_SZ, reinterpret_cast<const BYTE*>(big.c_str()),
                               static_cast<DWORD>(big.size() + 1));
    // The limit is lifted before the result is checked, so that no early return leaves it in
    // force.
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_NE(e, ERROR_SUCCESS);
    EXPECT_EQ(store(), before);
    DWORD size = 0;
    // The value must be missing from the answers as well as from the file, or memory and disk
    // would disagree after a failed write.
    EXPECT_EQ(RegQueryValueExA(k, "big", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(queryString(k, "v"), "old");
    int files = 0;
    for (auto& entry : fs::directory_iterator(dir))
        files += entry.is_regular_file();
    EXPECT_EQ(files, 1);  // no temporary file left behind
    RegCloseKey(k);
}

// Random store files made of the characters that matter to the reader never break
// it, and a write on top of one leaves a store that reads back.
TEST_F(RegistryTest, RandomStoresNeverBreakTheReader) {
    const char alphabet[] = "[]\\=@\"%:,()0123456789abcdefszhxw\n";
    uint32_t seed = 4242;
    auto next = [&] {
        // A fixed seed repeats the same stores in each run. The upper half is used because the low
        // bits of such a generator repeat after short periods.
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    for (int round = 0; round < 200; ++round) {
        // Odd rounds start with a valid first line and an open header, so the random part reaches
        // the parsing of keys; even rounds test the start of the file too.
        std::string text = round % 2 ? "LHREG1\n[" : "";
        std::size_t n = next() % 300;
        for (std::size_t i = 0; i < n; ++i)
            text += (next() % 10 == 0) ? static_cast<char>(next() & 0xFF) : alphabet[next() % (sizeof alphabet - 1)];
        putStore(text);
        // Walk whatever was read.
        std::vector<HKEY> open{HKEY_CURRENT_USER};
        // The list grows while it is walked, so it is reached by index: push_back may move its
        // elements. At most 50 keys are visited, though more may be opened.
        for (std::size_t i = 0; i < open.size() && i < 50; ++i) {
            char name[300];
            for (DWORD v = 0;; ++v) {
                DWORD cch = sizeof name, cb = 0;
                if (RegEnumValueA(open[i], v, name, &cch, nullptr, nullptr, nullptr, &cb) != ERROR_SUCCESS)
                    break;
            }
            for (DWORD k = 0; RegEnumKeyA(open[i], k, name, sizeof name) == ERROR_SUCCESS; ++k) {
                HKEY child;
                if (RegOpenKeyExA(open[i], name, 0, KEY_READ, &child) == ERROR_SUCCESS)
                    open.push_back(child);
            }
        }
        // Entry 0 is the predefined root; the others were opened above, including those beyond the
        // 50 visited.
        for (std::size_t i = 1; i < open.size(); ++i)
            RegCloseKey(open[i]);
        if (round % 10)
            continue;  // writes are slower (each one is synced): every tenth store
        // Creating a key must work on top of whatever the random text left, and the reopening in
        // other letter case goes through the store just written.
        HKEY k = create(HKEY_CURRENT_USER, "Fresh");
        ASSERT_EQ(RegSetValueExA(k, "v", 0, REG_SZ, reinterpret_cast<const BYTE*>("ok"), 3), ERROR_SUCCESS) << round;
        RegCloseKey(k);
        k = nullptr;
        ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "fresh", 0, KEY_READ, &k), ERROR_SUCCESS) << round;
        EXPECT_EQ(queryString(k, "V"), "ok") << round;
        RegCloseKey(k);
    }
}
