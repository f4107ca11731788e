/*
 * Exercises the browser's folder helpers on real files and links below a sandbox folder, with
 * Windows-style paths made from the sandbox's own. Some of the helpers keep their first answer, so
 * the tests that change the temp folder use a fixture which makes them forget it. The host that
 * supplies the data folder is played by a function installed as the shared object sender. Expected
 * values include trailing backslashes, as some answers carry one and others do not.
 */
#include "util/BrowserFolders.h"

#include "TestPaths.h"
#include "support/ModuleShell.h"
#include "support/Paths.h"
#include "util/ShellOps.h"
#include "win32/shelllink.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using namespace browser;
using browser_test::sandbox;
using browser_test::windowsPath;
using browser_test::writeFile;

// Clears the kept folders on both sides of a test, so no answer passes from one test to another.
// The variable is set back before the last clearing; otherwise a lookup after it could keep the
// test's own temp folder.
struct KeptFolders : ::testing::Test {
    void SetUp() override { browser_testing::ForgetKeptFolders(); }
    void TearDown() override {
        setenv("LH_TEMP_DIR", (sandbox() / "temp").c_str(), 1);
        browser_testing::ForgetKeptFolders();
    }
};

TEST_F(KeptFolders, AlbumsFolderLiesInThePrivateTempFolder) {
    char folder[MAX_PATH];
    // A null buffer is refused with 0.
    EXPECT_EQ(GetAlbumsTempFolder(nullptr), 0);
    ASSERT_EQ(GetAlbumsTempFolder(folder), 1);
    EXPECT_EQ(std::string(folder), windowsPath(sandbox() / "temp") + "\\Albums");
}

TEST_F(KeptFolders, LongestAlbumNameFollowsTheTempPathLength) {
    // Lengths of the temp path as GetTempPathA answers it (trailing "\").
    struct Case {
        std::size_t tempLength;
        int longest;
    } cases[] = {{60, 126}, {68, 126}, {69, 125}, {100, 94}};
    // The expected numbers follow 194 minus the temp path's length, with 126 as the ceiling: 69
    // gives 125, 100 gives 94 and 68 gives exactly 126, while 60 would give 134 and is held at
    // 126.
    for (const Case& c : cases) {
        std::string base = windowsPath(sandbox());
        // The 2 stands for the backslash between base and padding and the one at the end of the
        // temp path. The subtraction is unsigned, so the sandbox path must be shorter than 58
        // characters for the 60 case to leave a padding name.
        std::size_t pad = c.tempLength - base.size() - 2;
        fs::path temp = sandbox() / std::string(pad, 't');
        setenv("LH_TEMP_DIR", temp.c_str(), 1);
        // Needed in each round, as the folder kept from the round before would be returned again.
        browser_testing::ForgetKeptFolders();
        char folder[MAX_PATH];
        ASSERT_EQ(GetAlbumsTempFolder(folder), 1);
        // The 6 is the length of "Albums"; the temp path's own backslash is already counted, and
        // none follows the name.
        EXPECT_EQ(std::strlen(folder), c.tempLength + 6) << folder;
        EXPECT_EQ(GetMaxAlbumNameLength(), c.longest) << c.tempLength;
        // Kept: a later change of the temp folder does not move it.
        setenv("LH_TEMP_DIR", (sandbox() / "temp").c_str(), 1);
        EXPECT_EQ(GetMaxAlbumNameLength(), c.longest);
    }
}

TEST_F(KeptFolders, ModuleFolders) {
    char module[MAX_PATH];
    GetModuleFolder(module);
    // The names are appended without a separator, so the module folder has to end with a backslash
    // itself.
    EXPECT_EQ(std::string(GetUiFolder()), std::string(module) + "UI\\");
    char path[MAX_PATH];
    EXPECT_EQ(GetIconFolder(path), 1);
    EXPECT_EQ(std::string(path), std::string(module) + "UI\\ICON\\");
    EXPECT_EQ(GetResLibraryPath(path), 1);
    EXPECT_EQ(std::string(path), std::string(module) + "LhRes.dll");
    EXPECT_EQ(GetFoliosetLibraryPath(path), 1);
    EXPECT_EQ(std::string(path), std::string(module) + "Folioset.DLL");
    ASSERT_EQ(GetMyPicturesPath(path), 1);
    EXPECT_EQ(std::string(path), windowsPath(sandbox() / "home" / "Pictures") + "\\");
}

long g_dataAnswer = 0;
// Plays the host: answers this one request and leaves the rest unhandled. `w` carries the address
// of the caller's buffer and `l` its size.
long hostDataFolder(long object, unsigned long message, unsigned long subCode, long w, long l) {
    if (object != 22 || message != 1 || subCode != 1)
        return kNotHandled;
    // The path is written even when the answer is going to be non-zero, which lets the test show
    // that GetDataFolder empties the buffer after a refusal.
    lstrcpynA(reinterpret_cast<char*>(w), "C:\\Data", int(l));
    return g_dataAnswer;
}

TEST(BrowserFolders, DataFolderFromTheHost) {
    char folder[MAX_PATH];
    SetSharedObjectSender(&hostDataFolder);
    g_dataAnswer = 0;
    EXPECT_EQ(GetDataFolder(folder), 1);
    // The host's path has no backslash at the end; GetDataFolder adds it.
    EXPECT_STREQ(folder, "C:\\Data\\");
    g_dataAnswer = 1;
    EXPECT_EQ(GetDataFolder(folder), 0);
    EXPECT_STREQ(folder, "");
    SetSharedObjectSender(nullptr);
    EXPECT_EQ(GetDataFolder(folder), 0);  // no host: "not handled"
    EXPECT_STREQ(folder, "");
}

TEST(BrowserFolders, SplitFolderOfPath) {
    struct Case {
        const char* path;
        const char* folder;
    } cases[] = {
        {"C:\\a\\b\\c.jpg", "C:\\a\\b\\"},
        {"C:\\c.jpg", "C:\\"},
        {"C:\\a\\b\\", "C:\\a\\b\\"},
        {"a\\b.jpg", "a\\"},
    };
    for (const Case& c : cases) {
        // Starts with other text, so a call that wrote nothing would be noticed.
        char out[MAX_PATH] = "junk";
        SplitFolderOfPath(c.path, out);
        EXPECT_STREQ(out, c.folder) << c.path;
    }
}

TEST(BrowserFolders, DeleteFolderTreeNeverFollowsALink) {
    fs::path root = sandbox() / "tree";
    fs::path outside = sandbox() / "outside";
    writeFile(outside / "keep.jpg");
    writeFile(outside / "sub" / "deep.jpg");
    writeFile(root / "a.jpg");
    writeFile(root / "nested" / "b.jpg");
    writeFile(root / "nested" / "more" / "c.jpg");
    writeFile(root / "readonly.jpg");
    // A file without write permission has to be deleted like the others.
    chmod((root / "readonly.jpg").c_str(), 0444);
    fs::create_directory_symlink(outside, root / "linked folder");
    fs::create_symlink(outside / "keep.jpg", root / "nested" / "linked.jpg");
    // This link's target does not exist, so a check that follows links would take the entry for
    // absent and leave it behind.
    fs::create_symlink(sandbox() / "nowhere", root / "dangling");

    // With 0 as the second argument the folder is emptied but stays; the calls with 1 below remove
    // the folder too.
    EXPECT_EQ(DeleteFolderTree(windowsPath(root).c_str(), 0), 1);
    EXPECT_TRUE(fs::is_directory(root));
    EXPECT_TRUE(fs::is_empty(root));
    // What the links pointed at is untouched.
    EXPECT_TRUE(fs::exists(outside / "keep.jpg"));
    EXPECT_TRUE(fs::exists(outside / "sub" / "deep.jpg"));

    writeFile(root / "x" / "y.jpg");
    EXPECT_EQ(DeleteFolderTree((windowsPath(root) + "\\").c_str(), 1), 1);
    EXPECT_FALSE(fs::exists(root));

    // A link given as the folder itself goes as a link.
    fs::create_directory_symlink(outside, sandbox() / "link root");
    EXPECT_EQ(DeleteFolderTree(windowsPath(sandbox() / "link root").c_str(), 1), 1);
    // symlink_status looks at the link itself. Plain exists would follow it to `outside`, which is
    // meant to survive.
    EXPECT_FALSE(fs::exists(fs::symlink_status(sandbox() / "link root")));
    EXPECT_TRUE(fs::exists(outside / "sub" / "deep.jpg"));

    EXPECT_EQ(DeleteFolderTree(windowsPath(sandbox() / "absent").c_str(), 1), 0);
    EXPECT_EQ(DeleteFolderTree(nullptr, 1), 0);
}

// A folder counts when its name has eight characters and starts with a number of at least 100;
// "099ABCDE" fails on the number, "100ABCDEF" on the length. `tail` is the name from its fifth
// character on: "100ABCDE" is expected as "BCDE" behind "DCIM\".
TEST(BrowserFolders, FindDcimFolderTakesTheCameraNaming) {
    struct Case {
        std::vector<const char*> subfolders;
        int found;
        const char* tail;
    } cases[] = {
        {{"100ABCDE"}, 1, "BCDE"},
        {{"99ABCDEF", "100ABC"}, 0, ""},
        {{"099ABCDE", "100ABCDEF"}, 0, ""},  // 99, and nine characters
        {{"1000ABCD"}, 1, "ABCD"},           // eight characters: "100" reads as 100
        {{"999_PANA", "100CANON"}, 1, "ANON"},  // directory order: 100CANON comes first
        {{"abcDEFGH"}, 0, ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case gets a drive folder of its own, so that folders of an earlier case cannot be
        // found.
        fs::path drive = sandbox() / ("drive" + std::to_string(n++));
        for (const char* sub : c.subfolders)
            fs::create_directories(drive / "DCIM" / sub);
        // Its name fits the pattern, so the cases expecting 0 would fail if files were accepted.
        writeFile(drive / "DCIM" / "100FILES");  // a file, not a folder
        char out[MAX_PATH] = "junk";
        std::string root = windowsPath(drive) + "\\";
        EXPECT_EQ(FindDcimFolder(root.c_str(), out), c.found) << root;
        if (c.found) {
            EXPECT_EQ(std::string(out), root + "DCIM\\" + c.tail);
        } else {
            EXPECT_STREQ(out, "");
        }
    }
    char out[MAX_PATH];
    // A drive folder that does not exist gives 0 as well.
    EXPECT_EQ(FindDcimFolder(windowsPath(sandbox() / "nodrive").c_str(), out), 0);
}

TEST(BrowserFolders, IsFolderWritable) {
    fs::path folder = sandbox() / "writable";
    fs::create_directories(folder);
    EXPECT_EQ(IsFolderWritable(windowsPath(folder).c_str()), 1);
    EXPECT_TRUE(fs::is_empty(folder));  // the scratch file is gone again
    writeFile(folder / "file.txt");
    EXPECT_EQ(IsFolderWritable(windowsPath(folder / "file.txt").c_str()), 0);
    EXPECT_EQ(IsFolderWritable(windowsPath(sandbox() / "absent").c_str()), 0);
    fs::create_directories(sandbox() / "locked");
    chmod((sandbox() / "locked").c_str(), 0555);
    // Root may write in spite of the permission bits, so the check would fail there.
    if (geteuid() != 0) {
        EXPECT_EQ(IsFolderWritable(windowsPath(sandbox() / "locked").c_str()), 0);
    }
    // Write permission comes back so that the sandbox can be cleared afterwards.
    chmod((sandbox() / "locked").c_str(), 0755);
}

TEST(BrowserFolders, MyPicturesSubfoldersAreListedByName) {
    fs::path pictures = sandbox() / "home" / "Documents" / "My Pictures";
    fs::create_directories(pictures / "Holiday");
    fs::create_directories(pictures / "Kids");
    // A loose file beside the folders, which must be neither listed nor counted.
    writeFile(pictures / "loose.jpg");
    char names[64];
    EXPECT_EQ(ListMyPicturesSubfolders(names, sizeof names), 2);
    EXPECT_STREQ(names, "Holiday\\Kids\\");
    // Names that do not fit whole are left out; the count stays.
    char small[12];
    // "Holiday\" takes 8 bytes and "Kids\" 5, which with the terminator makes 14 for a buffer of
    // 12. The second name is dropped whole, yet the answer is still 2.
    EXPECT_EQ(ListMyPicturesSubfolders(small, sizeof small), 2);
    EXPECT_STREQ(small, "Holiday\\");
    // With no buffer the call only counts.
    EXPECT_EQ(ListMyPicturesSubfolders(nullptr, 0), 2);
}

}  // namespace

namespace {

TEST(BrowserFolders, NetworkPlacesResolveThroughTheirTargetShortcut) {
    // CreateShortcut makes a COM object, so COM has to be up on this thread first; the matching
    // CoUninitialize stands at the end.
    CoInitialize(nullptr);
    char places[MAX_PATH];
    ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, places, CSIDL_NETHOOD, TRUE));
    writeFile(sandbox() / "server" / "share" / "photo.jpg");
    std::string place = std::string(places) + "\\Photo server";
    ASSERT_TRUE(CreateDirectoryA(place.c_str(), nullptr));
    std::string target = windowsPath(sandbox() / "server" / "share" / "photo.jpg");
    // A network place is a folder holding a shortcut named "target.lnk"; the place's path is
    // expected to turn into that shortcut's target.
    ASSERT_EQ(CreateShortcut(target.c_str(), (place + "\\target.lnk").c_str()), 1);

    char path[MAX_PATH];
    // The buffer is input and output at once, so the place's path is copied into it before the
    // call.
    std::strcpy(path, place.c_str());
    EXPECT_EQ(ResolveNetworkPlace(path), 1);
    EXPECT_EQ(std::string(path), target);

    // Outside the Network Places folder, or without "target.lnk", nothing changes.
    std::string others[] = {windowsPath(sandbox() / "server"), std::string(places) + "\\Empty place"};
    CreateDirectoryA(others[1].c_str(), nullptr);
    for (const std::string& other : others) {
        std::strcpy(path, other.c_str());
        EXPECT_EQ(ResolveNetworkPlace(path), 0) << other;
        EXPECT_EQ(std::string(path), other);
    }
    CoUninitialize();
}

}  // namespace
