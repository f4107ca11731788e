// The shell namespace: item ids that are stable and equal to the special
// folders' lists, the desktop and My Computer over the test's drive table,
// file-system folders, names, attributes, order and listeners.
#include "paths_p.h"
#include "win32/shell.h"
#include "win32/text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// LH_SANDBOX must be set before the tests start: a std::string cannot be built from the null that
// getenv returns for an unset name.
std::string sandbox() { return std::getenv("LH_SANDBOX"); }
std::string win(const std::string& host) { return lh::win32::toWindowsPath(host); }

// The bytes of a list, its terminator included.
std::string bytesOf(LPCITEMIDLIST pidl) {
    // An id starts with its own size in two bytes, low byte first, and that size counts the two
    // bytes as well. Adding it to n therefore lands on the next id, and a size of zero ends the
    // list. The test takes both bytes, so a size of 0x0100 (00 01) does not end it. With one id of
    // 14 bytes n stops at 14 and 16 bytes are copied; an empty list gives two zero bytes.
    const BYTE* p = reinterpret_cast<const BYTE*>(pidl);
    size_t n = 0;
    while (p[n] | p[n + 1])
        n += size_t(p[n]) | size_t(p[n + 1]) << 8;
    return std::string(reinterpret_cast<const char*>(p), n + 2);
}

// Gives a special folder's list by value, so that tests can compare it after the allocation is
// freed. A failure is recorded against the running test and gives an empty string, which is not
// the same as an empty list: that one has two bytes.
std::string special(int csidl) {
    LPITEMIDLIST pidl = nullptr;
    EXPECT_EQ(SHGetSpecialFolderLocation(nullptr, csidl, &pidl), S_OK) << csidl;
    if (!pidl)
        return {};
    std::string b = bytesOf(pidl);
    CoTaskMemFree(pidl);
    return b;
}

// Asks for the name and turns whichever form of STRRET comes back into a plain string. The marker
// "<fail>" stands for a refused call, so a test can expect a failure by comparing names.
std::string nameOf(IShellFolder* folder, LPCITEMIDLIST id, SHGDNF flags = SHGDN_NORMAL) {
    STRRET r{};
    if (folder->GetDisplayNameOf(id, flags, &r) != S_OK)
        return "<fail>";
    if (r.uType == STRRET_CSTR)
        return r.cStr;
    // The offset counts from the start of the id that was passed in, so the text lies inside the
    // item itself and is copied from there.
    if (r.uType == STRRET_OFFSET)
        return reinterpret_cast<const char*>(id) + r.uOffset;
    char buf[1024];
    WideCharToMultiByte(CP_UTF8, 0, r.pOleStr, -1, buf, sizeof buf, nullptr, nullptr);
    // In this form the wide string belongs to the caller, so it is freed once its UTF-8 copy is in
    // buf.
    CoTaskMemFree(r.pOleStr);
    return buf;
}

struct Item {
    std::string bytes;  // with the terminator
    std::string name;
};

// Walks a folder's enumerator and copies what it yields. A folder that refuses to enumerate also
// gives an empty vector, so an empty result alone does not tell the two cases apart.
std::vector<Item> list(IShellFolder* folder, SHCONTF flags) {
    IEnumIDList* e = nullptr;
    std::vector<Item> items;
    if (folder->EnumObjects(nullptr, flags, &e) != S_OK)
        return items;
    LPITEMIDLIST id = nullptr;
    ULONG got = 0;
    // One id is fetched per call; at the end Next answers something other than S_OK and the loop
    // stops.
    while (e->Next(1, &id, &got) == S_OK && got == 1) {
        // Both the bytes and the name are taken before the id is freed on the next line. The name
        // is asked of the same folder, because the id is relative to it.
        items.push_back({bytesOf(id), nameOf(folder, id)});
        CoTaskMemFree(id);
    }
    e->Release();
    return items;
}

std::vector<std::string> names(const std::vector<Item>& items) {
    std::vector<std::string> out;
    for (const auto& i : items)
        out.push_back(i.name);
    return out;
}

// Only a view of the string's bytes: the string must outlive the pointer. A temporary is good
// until the end of the full expression, which is enough for an argument but not for a stored
// pointer.
LPCITEMIDLIST asList(const std::string& b) { return reinterpret_cast<LPCITEMIDLIST>(b.data()); }

// The caller owns the returned reference and must release it. On failure the result is null, so
// callers assert it before use.
IShellFolder* bindTo(IShellFolder* from, const std::string& list) {
    void* out = nullptr;
    EXPECT_EQ(from->BindToObject(asList(list), nullptr, IID_IShellFolder, &out), S_OK);
    return static_cast<IShellFolder*>(out);
}

class NamespaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = sandbox() + "/ns";
        // Leftovers of an earlier run would show up in the exact listings the tests compare.
        fs::remove_all(root);
        fs::create_directories(root + "/c/Photos/2024");
        fs::create_directories(root + "/c/.cache");
        fs::create_directories(root + "/c/alpha");
        std::ofstream(root + "/c/Zebra.jpg") << "z";
        std::ofstream(root + "/c/beta.jpg") << "b";
        fs::create_directories(root + "/media/HOLIDAY");
        // Entries are split by semicolons, a letter and its host folder each, with an optional
        // ":removable" behind the folder. C: has subfolders and files, while E: stays empty.
        setenv("LH_DRIVES", ("C=" + root + "/c;E=" + root + "/media/HOLIDAY:removable").c_str(), 1);
        fs::create_directories(sandbox() + "/home/Desktop/On the desk");
        std::ofstream(sandbox() + "/home/Desktop/note.txt") << "n";
        fs::create_directories(sandbox() + "/home/Documents");
        // If this fails, the test body is skipped but TearDown still runs, which is why it checks
        // desktop for null.
        ASSERT_EQ(SHGetDesktopFolder(&desktop), S_OK);
    }
    void TearDown() override {
        if (desktop)
            desktop->Release();
        unsetenv("LH_DRIVES");
        // The home folder lies outside root, so the two entries put on its desktop are taken away
        // here; the tree under root waits for the next SetUp.
        fs::remove_all(sandbox() + "/home/Desktop/On the desk");
        fs::remove(sandbox() + "/home/Desktop/note.txt");
    }
    std::string root;
    IShellFolder* desktop = nullptr;
};

TEST_F(NamespaceTest, DesktopListsItsItemsThenTheDesktopFolder) {
    const auto folders = list(desktop, SHCONTF_FOLDERS);
    // The order is part of the check, since the indexes into folders used below rely on it: 0 is
    // My Documents, 1 to 4 are the items without a path, 5 is the folder from the disk.
    EXPECT_EQ(names(folders), (std::vector<std::string>{"My Documents", "My Computer", "Network", "Recycle Bin",
                                                         "Internet", "On the desk"}));
    const auto all = list(desktop, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS);
    EXPECT_EQ(all.back().name, "note.txt");
    EXPECT_EQ(names(list(desktop, SHCONTF_NONFOLDERS)), (std::vector<std::string>{"note.txt"}));

    // The special folders' lists are the desktop's own item ids, byte for byte, every time.
    EXPECT_EQ(special(CSIDL_DESKTOP), std::string(2, '\0'));
    EXPECT_EQ(special(CSIDL_PERSONAL), folders[0].bytes);
    EXPECT_EQ(special(CSIDL_DRIVES), folders[1].bytes);
    EXPECT_EQ(special(CSIDL_NETWORK), folders[2].bytes);
    EXPECT_EQ(special(CSIDL_BITBUCKET), folders[3].bytes);
    EXPECT_EQ(special(CSIDL_INTERNET), folders[4].bytes);
    EXPECT_EQ(list(desktop, SHCONTF_FOLDERS)[1].bytes, folders[1].bytes);
    EXPECT_EQ(special(CSIDL_DRIVES), special(CSIDL_DRIVES));

    char path[MAX_PATH] = "x";
    EXPECT_TRUE(SHGetPathFromIDListA(asList(folders[0].bytes), path));
    EXPECT_EQ(path, win(sandbox() + "/home/Documents"));
    EXPECT_TRUE(SHGetPathFromIDListA(asList(folders[5].bytes), path));
    EXPECT_EQ(path, win(sandbox() + "/home/Desktop/On the desk"));
    EXPECT_TRUE(SHGetPathFromIDListA(asList(special(CSIDL_DESKTOP)), path));
    EXPECT_EQ(path, win(sandbox() + "/home/Desktop"));
    // My Computer, Network, Recycle Bin and Internet have no place on disk. The buffer still holds
    // the desktop's path when the loop starts, so the empty string shows that a failing call
    // clears it.
    for (int i : {1, 2, 3, 4}) {
        EXPECT_FALSE(SHGetPathFromIDListA(asList(folders[size_t(i)].bytes), path)) << folders[size_t(i)].name;
        EXPECT_STREQ(path, "");
    }
    // Virtual folders list nothing and have parsing names of their own.
    IShellFolder* network = bindTo(desktop, folders[2].bytes);
    ASSERT_TRUE(network);
    EXPECT_TRUE(list(network, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS).empty());
    network->Release();
    EXPECT_EQ(nameOf(desktop, asList(folders[1].bytes), SHGDN_FORPARSING), "::{20D04FE0-3AEA-1069-A2D8-08002B30309D}");
}

TEST_F(NamespaceTest, MyComputerHoldsTheDriveTable) {
    IShellFolder* computer = bindTo(desktop, special(CSIDL_DRIVES));
    ASSERT_TRUE(computer);
    const auto drives = list(computer, SHCONTF_FOLDERS | SHCONTF_INCLUDEHIDDEN);
    // C: and E: are labelled with the last part of their host folders. Z: is not set in LH_DRIVES
    // and is listed all the same.
    EXPECT_EQ(names(drives), (std::vector<std::string>{"c (C:)", "HOLIDAY (E:)", "Local Disk (Z:)"}));
    EXPECT_TRUE(list(computer, SHCONTF_NONFOLDERS).empty());
    EXPECT_EQ(nameOf(computer, asList(drives[1].bytes), SHGDN_FORPARSING), "E:\\");
    SFGAOF fixed = SFGAO_REMOVABLE | SFGAO_FOLDER | SFGAO_FILESYSTEM | SFGAO_HASSUBFOLDER;
    // The mask goes in as the question and comes back as the answer, so the second drive needs its
    // own full copy, made before the first call changes fixed.
    SFGAOF removable = fixed;
    LPCITEMIDLIST c = asList(drives[0].bytes), e = asList(drives[1].bytes);
    ASSERT_EQ(computer->GetAttributesOf(1, &c, &fixed), S_OK);
    ASSERT_EQ(computer->GetAttributesOf(1, &e, &removable), S_OK);
    EXPECT_EQ(fixed, SFGAO_FOLDER | SFGAO_FILESYSTEM | SFGAO_HASSUBFOLDER);
    EXPECT_EQ(removable, SFGAO_REMOVABLE | SFGAO_FOLDER | SFGAO_FILESYSTEM);  // an empty card
    char path[MAX_PATH];
    // Joins two lists into one that starts at the desktop: My Computer's list loses its two
    // terminator bytes, and the drive's own list brings the terminator for the whole.
    const std::string mine = special(CSIDL_DRIVES).substr(0, special(CSIDL_DRIVES).size() - 2) + drives[0].bytes;
    EXPECT_TRUE(SHGetPathFromIDListA(asList(mine), path));
    EXPECT_STREQ(path, "C:\\");
    // A drive gone from the table is a stale item.
    unsetenv("LH_DRIVES");
    // The id's bytes are unchanged; the name fails because the drive is looked up again in the
    // current table and not remembered from the enumeration.
    EXPECT_EQ(nameOf(computer, c), "<fail>");
    EXPECT_FALSE(SHGetPathFromIDListA(asList(mine), path));
    computer->Release();
}

// The context is the vector handed over at registration; the path is copied into it, so it need
// not outlive the call.
void CALLBACK rememberFolder(LPCSTR path, void* context) { static_cast<std::vector<std::string>*>(context)->push_back(path); }

TEST_F(NamespaceTest, FileSystemFoldersListNameAndOrderTheirEntries) {
    std::vector<std::string> listed;
    // The listener holds a pointer to the local vector, so it has to be removed before this test's
    // scope ends.
    const DWORD cookie = LhAddFolderListener(rememberFolder, &listed);
    ASSERT_NE(cookie, 0u);

    std::u16string path = u"c:\\PHOTOS";  // any case names the disk's entry
    LPITEMIDLIST photos = nullptr;
    // As with GetAttributesOf, this is a question going in and an answer coming out. Both bits
    // stay set because Photos holds the folder 2024.
    ULONG attributes = SFGAO_FOLDER | SFGAO_HASSUBFOLDER;
    ASSERT_EQ(desktop->ParseDisplayName(nullptr, nullptr, reinterpret_cast<LPWSTR>(path.data()), nullptr, &photos,
                                        &attributes),
              S_OK);
    EXPECT_EQ(attributes, SFGAO_FOLDER | SFGAO_HASSUBFOLDER);
    char buf[MAX_PATH];
    ASSERT_TRUE(SHGetPathFromIDListA(photos, buf));
    EXPECT_STREQ(buf, "C:\\Photos");
    std::u16string exact = u"C:\\Photos";
    LPITEMIDLIST again = nullptr;
    ASSERT_EQ(desktop->ParseDisplayName(nullptr, nullptr, reinterpret_cast<LPWSTR>(exact.data()), nullptr, &again, nullptr),
              S_OK);
    EXPECT_EQ(bytesOf(again), bytesOf(photos));
    CoTaskMemFree(again);
    // The same folder reached through the root drive has the same list.
    std::string zPath = "Z:" + root + "/c/Photos";
    std::u16string zWide(zPath.begin(), zPath.end());
    ASSERT_EQ(desktop->ParseDisplayName(nullptr, nullptr, reinterpret_cast<LPWSTR>(zWide.data()), nullptr, &again, nullptr),
              S_OK);
    EXPECT_EQ(bytesOf(again), bytesOf(photos));
    CoTaskMemFree(again);
    CoTaskMemFree(photos);
    std::u16string missing = u"C:\\nothing";
    EXPECT_NE(desktop->ParseDisplayName(nullptr, nullptr, reinterpret_cast<LPWSTR>(missing.data()), nullptr, &again, nullptr),
              S_OK);
    // The variable still held the address freed above, so null here shows that the failed call
    // reset it.
    EXPECT_EQ(again, nullptr);

    // Drive C: through My Computer.
    IShellFolder* computer = bindTo(desktop, special(CSIDL_DRIVES));
    ASSERT_TRUE(computer);
    const std::string cId = list(computer, SHCONTF_FOLDERS)[0].bytes;
    IShellFolder* c = bindTo(computer, cId);
    ASSERT_TRUE(c);
    // By plain byte values "Photos" would come before "alpha"; this order holds only when case is
    // ignored. The dot at the start of .cache is what hides it.
    EXPECT_EQ(names(list(c, SHCONTF_FOLDERS)), (std::vector<std::string>{"alpha", "Photos"}));
    EXPECT_EQ(names(list(c, SHCONTF_FOLDERS | SHCONTF_INCLUDEHIDDEN)), (std::vector<std::string>{".cache", "alpha", "Photos"}));
    const auto files = list(c, SHCONTF_NONFOLDERS);
    EXPECT_EQ(names(files), (std::vector<std::string>{"beta.jpg", "Zebra.jpg"}));
    // One entry for each of the three listings of C: so far. Parsing paths, binding folders and
    // listing My Computer have added none.
    EXPECT_EQ(listed, (std::vector<std::string>{"C:\\", "C:\\", "C:\\"}));
    EXPECT_TRUE(LhRemoveFolderListener(cookie));
    EXPECT_FALSE(LhRemoveFolderListener(cookie));
    list(c, SHCONTF_FOLDERS);
    EXPECT_EQ(listed.size(), 3u);

    const auto all = list(c, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN);
    // The indexes below depend on this order: .cache, alpha, Photos, beta.jpg, Zebra.jpg. The
    // references point into all, which must stay unchanged while they are used.
    ASSERT_EQ(all.size(), 5u);
    const std::string& hidden = all[0].bytes;
    const std::string& photosId = all[2].bytes;
    const std::string& zebra = all[4].bytes;
    EXPECT_EQ(nameOf(c, asList(zebra), SHGDN_FORPARSING), "C:\\Zebra.jpg");
    EXPECT_EQ(nameOf(c, asList(zebra), SHGDN_FORPARSING | SHGDN_INFOLDER), "Zebra.jpg");

    struct Case {
        const std::string* item;
        SFGAOF expected;
    };
    // All five bits are asked for every item, so a bit missing from the answer is shown to be
    // absent and not merely unasked. The empty .cache, for instance, must lose SFGAO_HASSUBFOLDER.
    const SFGAOF asked = SFGAO_FOLDER | SFGAO_HASSUBFOLDER | SFGAO_HIDDEN | SFGAO_FILESYSTEM | SFGAO_STREAM;
    for (const Case& k : {Case{&hidden, SFGAO_FOLDER | SFGAO_HIDDEN | SFGAO_FILESYSTEM},
                          Case{&photosId, SFGAO_FOLDER | SFGAO_HASSUBFOLDER | SFGAO_FILESYSTEM},
                          Case{&zebra, SFGAO_FILESYSTEM | SFGAO_STREAM}}) {
        SFGAOF a = asked;
        LPCITEMIDLIST id = asList(*k.item);
        ASSERT_EQ(c->GetAttributesOf(1, &id, &a), S_OK);
        EXPECT_EQ(a, k.expected) << nameOf(c, id);
    }

    // Folders before files, names without regard to case; the low 16 bits carry the sign.
    auto order = [&](const std::string& a, const std::string& b) {
        // The cast to SHORT brings the sign back: 0xFFFF is 65535 as an int but -1 as a SHORT.
        return SHORT(c->CompareIDs(0, asList(a), asList(b)) & 0xFFFF);
    };
    // By name alone beta.jpg would come first, so a negative answer can only come from the rule
    // that puts folders ahead.
    EXPECT_LT(order(photosId, all[3].bytes), 0);  // Photos before beta.jpg
    EXPECT_LT(order(all[3].bytes, zebra), 0);     // beta.jpg before Zebra.jpg
    EXPECT_GT(order(zebra, all[1].bytes), 0);
    EXPECT_EQ(order(zebra, zebra), 0);

    IShellFolder* sub = bindTo(c, photosId);
    ASSERT_TRUE(sub);
    EXPECT_EQ(names(list(sub, SHCONTF_FOLDERS)), (std::vector<std::string>{"2024"}));
    sub->Release();
    void* out = nullptr;
    // A file cannot be opened as a folder, and the out pointer must stay null so that no caller
    // releases something it was not given.
    EXPECT_NE(c->BindToObject(asList(zebra), nullptr, IID_IShellFolder, &out), S_OK);
    EXPECT_EQ(out, nullptr);
    // A removed entry is stale: no attributes, no name.
    fs::remove(root + "/c/Zebra.jpg");
    SFGAOF a = SFGAO_FILESYSTEM;
    LPCITEMIDLIST gone = asList(zebra);
    EXPECT_NE(c->GetAttributesOf(1, &gone, &a), S_OK);
    c->Release();
    computer->Release();
}

TEST_F(NamespaceTest, SpecialFolderListsMatchParsedPathsAndLongPathsFail) {
    const std::string pictures = special(CSIDL_MYPICTURES);
    char path[MAX_PATH];
    ASSERT_TRUE(SHGetPathFromIDListA(asList(pictures), path));
    char expected[MAX_PATH];
    ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_MYPICTURES, nullptr, 0, expected), S_OK);
    EXPECT_STREQ(path, expected);
    std::u16string w(expected, expected + std::strlen(expected));
    LPITEMIDLIST parsed = nullptr;
    ASSERT_EQ(desktop->ParseDisplayName(nullptr, nullptr, reinterpret_cast<LPWSTR>(w.data()), nullptr, &parsed, nullptr), S_OK);
    EXPECT_EQ(bytesOf(parsed), pictures);
    CoTaskMemFree(parsed);
    // Starts as a bogus non-null value, so that finding null afterwards proves the failing call
    // wrote to it.
    LPITEMIDLIST none = reinterpret_cast<LPITEMIDLIST>(1);
    EXPECT_NE(SHGetSpecialFolderLocation(nullptr, 0x77, &none), S_OK);
    EXPECT_EQ(none, nullptr);

    // A list whose path would reach 260 bytes has none; the path is not cut.
    std::string deep = root + "/c";
    // A turn adds eleven characters, so a path that starts below 250 leaves the loop with a length
    // from 250 to 260.
    while (win(deep).size() < 250)
        deep += "/abcdefghij";
    fs::create_directories(deep);
    std::string w2 = win(deep);
    std::u16string wide(w2.begin(), w2.end());
    ASSERT_EQ(desktop->ParseDisplayName(nullptr, nullptr, reinterpret_cast<LPWSTR>(wide.data()), nullptr, &parsed, nullptr), S_OK);
    std::string longer = bytesOf(parsed);
    CoTaskMemFree(parsed);
    longer.insert(longer.size() - 2, std::string("\x0E\x00\x31", 3) + "abcdefghijk" + std::string(1, '\0'));
    fs::create_directories(deep + "/abcdefghijk");
    EXPECT_FALSE(SHGetPathFromIDListA(asList(longer), path));
    EXPECT_STREQ(path, "");
    // A malformed list (an id of size 1) is refused.
    const std::string bad("\x01\x00\x00\x00", 4);
    EXPECT_FALSE(SHGetPathFromIDListA(asList(bad), path));
}

TEST(Namespace, MallocIsTheTaskAllocator) {
    IMalloc* m = nullptr;
    ASSERT_EQ(SHGetMalloc(&m), S_OK);
    void* p = m->Alloc(10);
    ASSERT_TRUE(p);
    std::memset(p, 7, 10);
    EXPECT_EQ(m->GetSize(p), 10u);
    p = m->Realloc(p, 20);
    // Byte 9 is the last one filled before the block grew, so it shows that the old contents were
    // carried over. The ten new bytes have no defined value and are not read.
    EXPECT_EQ(static_cast<BYTE*>(p)[9], 7);
    m->Free(p);
    m->Release();
}

}  // namespace
