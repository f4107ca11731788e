// Collections inside "My Pictures": listing, the new-collection name, the
// name's limit and the refusal of names that are not one clean folder name.
#include "AcquireTestUtil.h"
#include "acquire/Collections.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

namespace fs = std::filesystem;
using namespace browser;
using acquire_test::sandbox;
using acquire_test::windowsPath;
using acquire_test::writeFile;

// The same folder is held in two forms: the host path for setting up and checking files, the
// Windows path for the calls under test.
struct Collections : ::testing::Test {
    fs::path pictures = sandbox() / "pics";
    std::string windows;
    void SetUp() override {
        // Both tests share this folder, so what an earlier one left must go first; the emptiness
        // check after the refused imports relies on it.
        fs::remove_all(pictures);
        fs::create_directories(pictures);
        windows = windowsPath(pictures);
    }
};

TEST_F(Collections, FoldersAreListedAndNewNamesNumbered) {
    fs::create_directories(pictures / "Holiday");
    fs::create_directories(pictures / "Family");
    writeFile(pictures / "loose.jpg");
    std::vector<std::string> names = ListCollections(windows.c_str());
    // Sorting keeps the comparison independent of the order in which folders are listed.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Family", "Holiday"}));
    EXPECT_TRUE(ListCollections(windowsPath(sandbox() / "none").c_str()).empty());

    EXPECT_EQ(NewCollectionName(windows.c_str(), "New Folder"), "New Folder");
    fs::create_directories(pictures / "New Folder");
    // The plain name is taken now, so numbering starts at (1) and moves to (2) once that is taken
    // too.
    EXPECT_EQ(NewCollectionName(windows.c_str(), "New Folder"), "New Folder (1)");
    fs::create_directories(pictures / "New Folder (1)");
    EXPECT_EQ(NewCollectionName(windows.c_str(), "New Folder"), "New Folder (2)");
}

TEST_F(Collections, OnlyOneCleanNameWithinItsLimitIsImported) {
    // The folder path is 3 + 57 = 60 characters long, which leaves a limit of 150. A name of
    // exactly 150 passes and one of 151 fails.
    std::string sixty = "C:\\" + std::string(57, 'p');
    EXPECT_EQ(CollectionNameLimit(sixty.c_str()), 150);
    EXPECT_EQ(IsCleanCollectionName(sixty.c_str(), std::string(150, 'n').c_str()), 1);
    EXPECT_EQ(IsCleanCollectionName(sixty.c_str(), std::string(151, 'n').c_str()), 0);

    writeFile(sandbox() / "source" / "a.jpg", "a");
    writeFile(sandbox() / "source" / "b.png", "b");
    std::vector<std::string> photos = {windowsPath(sandbox() / "source" / "a.jpg"),
                                       windowsPath(sandbox() / "source" / "b.png")};
    // A pasted name bypasses the typing filter: the import itself refuses it.
    const char* refused[] = {"", ".", "..", "..\\..\\elsewhere", "a\\b", "x:y", "what?", " lead", "trail ", "dot."};
    for (const char* name : refused) {
        // Starting at -1 shows that a refused import still sets the count to 0.
        int copied = -1;
        EXPECT_EQ(ImportIntoCollection(photos, windows.c_str(), name, &copied), 0) << name;
        EXPECT_EQ(copied, 0);
    }
    // A refusal must come before the collection's folder is made, so not even an empty one may
    // remain.
    EXPECT_TRUE(fs::is_empty(pictures));
    EXPECT_FALSE(fs::exists(sandbox() / "elsewhere"));

    int copied = 0;
    ASSERT_EQ(ImportIntoCollection(photos, windows.c_str(), "Holiday 2026", &copied), 1);
    EXPECT_EQ(copied, 2);
    // Numbers follow the order of the photo list, and the extension comes from the source file.
    EXPECT_TRUE(fs::exists(pictures / "Holiday 2026" / "Pic001.jpg"));
    EXPECT_TRUE(fs::exists(pictures / "Holiday 2026" / "Pic002.png"));
}

}  // namespace
