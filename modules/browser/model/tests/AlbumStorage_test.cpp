#include "model/AlbumStorage.h"

#include "support/ModuleShell.h"
#include "util/BrowserFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace browser;

std::string windowsPath(const fs::path& host) {
    std::string path = "Z:" + host.string();
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

fs::path sandbox() { return std::getenv("LH_SANDBOX"); }

// The parent folders come first because opening a stream does not create them.
void touch(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
}

// Global because the sender is a plain function pointer with no context argument; a case that
// reads it clears it first.
std::vector<unsigned long> g_busy;

// Keeps the sub code of one message to object 26 and answers kNotHandled to everything, that
// message included.
long recordBusy(long object, unsigned long message, unsigned long subCode, long, long) {
    if (object == 26 && message == 0x80000013ul)
        g_busy.push_back(subCode);
    return kNotHandled;
}

struct AlbumLibraryFixture : ::testing::Test {
    void SetUp() override { browser_testing::SetFoliosetLibraryPath(windowsPath(FAKE_FOLIOSET_PATH).c_str()); }
    // The loader goes while the path override still stands, then the globals are reset.
    // FAKE_FOLIOSET_SHARE is not reset here, so the case that sets it also unsets it.
    void TearDown() override {
        DestroyFoliosetLoader();
        browser_testing::SetFoliosetLibraryPath(nullptr);
        SetSharedObjectSender(nullptr);
        unsetenv("FAKE_FOLIOSET_ALBUMS");
    }
};

TEST_F(AlbumLibraryFixture, CountsTheAlbumNamesUpToTheEmptyOne) {
    g_busy.clear();
    // The sender must be in place before the loader is created, or the busy messages around the
    // load would be missed.
    SetSharedObjectSender(&recordBusy);
    setenv("FAKE_FOLIOSET_ALBUMS", "A|B", 1);
    CreateFoliosetLoader();
    ASSERT_NE(TheFoliosetLoader(), nullptr);
    EXPECT_NE(TheFoliosetLoader()->Library(), nullptr);
    EXPECT_EQ(g_busy, (std::vector<unsigned long>{1, 0}));  // busy around the load
    EXPECT_EQ(CountAlbums(), 2);
    EXPECT_STREQ(TheFoliosetLoader()->Name(0), "A");
    EXPECT_STREQ(TheFoliosetLoader()->Name(1), "B");

    setenv("FAKE_FOLIOSET_ALBUMS", "Trip|Home|Pets|Sea|Snow|Party|Kids", 1);
    EXPECT_EQ(CountAlbums(), 7);
    // The names list is not emptied between calls; only the count is used.
    EXPECT_EQ(TheFoliosetLoader()->NameCount(), 9);

    // With the loader still there, an empty album list counts 0; after the loader is destroyed the
    // count is again 0 and not an error.
    unsetenv("FAKE_FOLIOSET_ALBUMS");
    EXPECT_EQ(CountAlbums(), 0);
    DestroyFoliosetLoader();
    EXPECT_EQ(TheFoliosetLoader(), nullptr);
    EXPECT_EQ(CountAlbums(), 0);
}

TEST_F(AlbumLibraryFixture, NoLibraryMeansNoAlbums) {
    // A library of that name elsewhere (the current folder) is never used.
    browser_testing::SetFoliosetLibraryPath(windowsPath(sandbox() / "missing" / "Folioset.DLL").c_str());
    setenv("FAKE_FOLIOSET_ALBUMS", "A|B", 1);
    CreateFoliosetLoader();
    // The loader object exists even when its library could not be loaded, so callers must check
    // Library() as well.
    ASSERT_NE(TheFoliosetLoader(), nullptr);
    EXPECT_EQ(TheFoliosetLoader()->Library(), nullptr);
    EXPECT_EQ(CountAlbums(), 0);
}

// No loader is created in this case. The answer gains a closing backslash that the variable's
// value lacks, so a file name can be appended directly.
TEST_F(AlbumLibraryFixture, ShareFolderComesFromTheLibraryWithABackslash) {
    char folder[MAX_PATH] = "junk";
    unsetenv("FAKE_FOLIOSET_SHARE");
    EXPECT_EQ(GetAlbumShareFolder(folder), 0);
    setenv("FAKE_FOLIOSET_SHARE", "C:\\Shared Albums", 1);
    EXPECT_EQ(GetAlbumShareFolder(folder), 1);
    EXPECT_STREQ(folder, "C:\\Shared Albums\\");
    unsetenv("FAKE_FOLIOSET_SHARE");
    browser_testing::SetFoliosetLibraryPath(windowsPath(sandbox() / "none.dll").c_str());
    EXPECT_EQ(GetAlbumShareFolder(folder), 0);
}

// Only direct children count: "inner" lies one level down and file.jpg is no folder, which leaves
// 2. A closing backslash on the path makes no difference, and a file, an absent folder or null
// gives 0.
TEST(AlbumCounters, CountSubfoldersCountsFoldersOnly) {
    fs::path root = sandbox() / "count";
    fs::create_directories(root / "one");
    fs::create_directories(root / "two" / "inner");
    touch(root / "file.jpg");
    EXPECT_EQ(CountSubfolders(windowsPath(root).c_str()), 2);
    EXPECT_EQ(CountSubfolders((windowsPath(root) + "\\").c_str()), 2);
    EXPECT_EQ(CountSubfolders(windowsPath(root / "file.jpg").c_str()), 0);
    EXPECT_EQ(CountSubfolders(windowsPath(root / "absent").c_str()), 0);
    EXPECT_EQ(CountSubfolders(nullptr), 0);
}

// A name passes when it ends in a parenthesised part with a dot inside. The dot in "a.b (x)" lies
// before the parenthesis and does not help, while "(.)" passes without any digits.
TEST(AlbumCounters, DownloadFolderNames) {
    struct Case {
        const char* name;
        int passes;
    } cases[] = {
        {"Trip (1.2)", 1}, {"Trip (12)", 0}, {"Trip (1.2) x", 0}, {"Trip", 0},
        {"a.b (x)", 0},    {"(.)", 1},       {"", 0},             {"x)", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsDownloadFolderName(c.name), c.passes) << c.name;
    EXPECT_EQ(IsDownloadFolderName(nullptr), 0);
}

// "Trip (1.2)" and the file "Sea (3.1)" make the 2 downloads; "Home (12)" has no dot and drops
// out. The other two counters take any subfolder name.
TEST(AlbumCounters, FoldersUnderThePersonalFolders) {
    fs::path documents = sandbox() / "home" / "Documents";
    fs::path downloads = documents / "Brelvix Internet Files";
    fs::create_directories(downloads / "Trip (1.2)");
    fs::create_directories(downloads / "Home (12)");
    touch(downloads / "Sea (3.1)");  // a file: counts unless it is the first entry
    fs::create_directories(documents / "My Collections" / "c1");
    fs::create_directories(sandbox() / "home" / "Pictures" / "p1");
    fs::create_directories(sandbox() / "home" / "Pictures" / "p2");
    fs::create_directories(sandbox() / "home" / "Pictures" / "p3");
    // "." comes first in a listing, so the first-entry rule never counts it.
    EXPECT_EQ(CountDownloadFolders(), 2);
    EXPECT_EQ(CountMyCollectionsSubfolders(), 1);
    EXPECT_EQ(CountMyPicturesSubfolders(), 3);
}

TEST(AlbumCounters, MissingFoldersCountNothing) {
    // Whatever an earlier case of the process made there goes first.
    fs::remove_all(sandbox() / "home" / "Documents" / "Brelvix Internet Files");
    fs::remove_all(sandbox() / "home" / "Documents" / "My Collections");
    fs::remove_all(sandbox() / "home" / "Pictures");
    EXPECT_EQ(CountDownloadFolders(), 0);
    EXPECT_EQ(CountMyCollectionsSubfolders(), 0);
    EXPECT_EQ(CountMyPicturesSubfolders(), 0);
}

}  // namespace
