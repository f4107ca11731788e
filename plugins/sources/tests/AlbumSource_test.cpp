// The album source's work over a stand-in album library: which names of the
// album list become albums and folders, the photo list read within its
// buffer, and what emptying an album's folder may delete.
#include "AlbumSource.h"
#include "AlbumSourceFuzz.h"
#include "FakeAlbumLibrary.h"
#include "corpus_replay.h"
#include "util/BrowserFolders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// LH_SANDBOX must be set before the tests run, since a path can't be built from a null pointer.
fs::path sandbox() { return std::getenv("LH_SANDBOX"); }

// Drops the two characters of the drive and turns the slashes: "Z:\w\Albums\" becomes
// "/w/Albums/". A closing separator is kept, which matters to callers that use parent_path on the
// result.
fs::path hostOf(const std::string& windows) {
    std::string rest = windows.substr(2);
    std::replace(rest.begin(), rest.end(), '\\', '/');
    return rest;  // the working folder lies on Z:
}

// Lists one level, subfolders included. Sorted because the directory iterator promises no order,
// and the tests compare whole lists.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class AlbumSourceTest : public testing::Test {
protected:
    void SetUp() override {
        CoInitialize(nullptr);  // as the hosts have it for the shortcuts
        library_ = LoadLibraryA(FAKE_ALBUM_LIBRARY);
        ASSERT_NE(library_, nullptr);
        set_ = reinterpret_cast<FakeAlbumsSetFn>(GetProcAddress(library_, "FakeAlbumsSet"));
        ASSERT_NE(set_, nullptr);
        album_source::ResetForTesting();
        album_source::SetLibraryPathForTesting(FAKE_ALBUM_LIBRARY);
        base_ = album_source::BaseFolder();
        ASSERT_FALSE(base_.empty());
        // The tests compare the folder's exact contents, so albums left by an earlier test would
        // fail them.
        fs::remove_all(hostOf(base_));
        share_ = "Z:" + (sandbox() / "share").string();
        std::replace(share_.begin(), share_.end(), '/', '\\');
    }
    void TearDown() override {
        album_source::ResetForTesting();
        album_source::SetLibraryPathForTesting(nullptr);
        FreeLibrary(library_);
        CoUninitialize();
    }
    // Resizes each photo to the fixed entry size, padding with zeros, so that entry i begins at i
    // * kFileNameEntryBytes in the joined bytes. The list goes over with its length, as it holds
    // zeros that would end a C string. The setter copies everything, so the locals may go
    // afterwards.
    void Albums(const std::string& list, const std::vector<std::string>& photos = {}) {
        std::string entries;
        for (const std::string& photo : photos) {
            std::string entry = photo;
            entry.resize(album_source::kFileNameEntryBytes, '\0');
            entries += entry;
        }
        set_(list.data(), static_cast<int>(list.size()), entries.data(), static_cast<int>(photos.size()),
             static_cast<int>(entries.size()), share_.c_str());
    }

    HMODULE library_ = nullptr;
    FakeAlbumsSetFn set_ = nullptr;
    std::string base_, share_;
};

// Offers names holding separators, dots or a closing blank among good ones, then tries such a name
// at each entry point that takes one. The file beside the working folder shows whether any call
// reached out of it.
TEST_F(AlbumSourceTest, NamesThatCannotBeFoldersAreNeverListedNorMade) {
    // A sibling of the working folder that a crafted name would reach.
    const fs::path outside = hostOf(base_).parent_path().parent_path() / "x";
    fs::create_directories(outside);
    std::ofstream(outside / "keep.txt") << "mine";
    const std::string list = std::string("Good\0..\\x\0a/b\0dot.\0blank \0..\0c:d\0", 31) +
                             std::string(200, 'y') + std::string("\0Last\0\0", 7);
    Albums(list, {"C:\\p\\a.jpg"});
    ASSERT_EQ(album_source::Register(), 1);
    EXPECT_EQ(album_source::Albums(), (std::vector<std::string>{"Good", "Last"}));
    char folder[MAX_PATH] = "";
    EXPECT_EQ(album_source::ItemSelected("..\\x.fls", folder), 0);
    EXPECT_EQ(album_source::RebuildAlbumFolder("..\\x.fls"), 0);
    // The answer is 1 even for a name that isn't listed; what counts is the check below that the
    // outside folder still holds just its own file.
    EXPECT_EQ(album_source::SaveAlbum("..\\x.fls"), 1);
    EXPECT_EQ(namesIn(outside), (std::vector<std::string>{"keep.txt"}));
    // Listing builds only the listed albums' folders.
    album_source::FindChild();
    char name[MAX_PATH] = "";
    while (album_source::FindNextChild(name)) {
    }
    EXPECT_EQ(namesIn(hostOf(base_)), (std::vector<std::string>{"Good", "Last"}));
}

// A name counts only once its closing zero is seen, and an empty name ends the list. So
// "A\0B\0\0C\0" gives A and B without C, and the three bytes "A\0B" give A alone.
TEST_F(AlbumSourceTest, TheListIsReadWithinItsBufferEvenWithoutItsEndMarker) {
    struct Case {
        std::string buffer;
        std::vector<std::string> names;
    } cases[] = {
        {std::string("A\0B\0\0C\0", 7), {"A", "B"}},
        {std::string("A\0B", 3), {"A"}},  // the cut last name is dropped
        {std::string(album_source::kAlbumListBytes, 'z'), {}},
        {std::string("", 0), {}},
    };
    for (const Case& c : cases) {
        // A heap copy of exactly the case's size lets a memory checker notice a read beyond the
        // last byte, which a string's own terminator would hide.
        std::vector<char> buffer(c.buffer.begin(), c.buffer.end());
        EXPECT_EQ(album_source::ParseAlbumList(buffer.data(), static_cast<int>(buffer.size())), c.names)
            << c.buffer.size();
    }
    // Through the library: a full buffer without any zero lists nothing.
    Albums(std::string(album_source::kAlbumListBytes, 'q'));
    // Having no albums is no failure to register; it shows in the two calls below, which answer 0.
    EXPECT_EQ(album_source::Register(), 1);
    EXPECT_TRUE(album_source::Albums().empty());
    EXPECT_EQ(album_source::HaveSubFolder(), 0);
    EXPECT_EQ(album_source::FindChild(), 0);
}

// With a bound of 10 there would be 13 photos named same: the plain name and _0 to _9 take 11, and
// two are left out. The other photo makes 12 shortcuts, the bound plus 2.
TEST_F(AlbumSourceTest, ShortcutNamesAreNumberedUpToABound) {
    const fs::path pictures = sandbox() / "pictures";
    fs::create_directories(pictures);
    std::ofstream(pictures / "same.jpg") << "x";
    std::ofstream(pictures / "other.jpg") << "x";
    std::string folder = "Z:" + pictures.string();
    std::replace(folder.begin(), folder.end(), '/', '\\');
    std::vector<std::string> photos(album_source::kMaxShortcutNumber + 3, folder + "\\same.jpg");
    // Placed last, so its shortcut proves that running out of numbers skips a photo and doesn't
    // end the rebuild.
    photos.push_back(folder + "\\other.jpg");
    Albums(std::string("Many\0\0", 6), photos);
    ASSERT_EQ(album_source::Register(), 1);
    ASSERT_EQ(album_source::RebuildAlbumFolder("Many.fls"), 1);
    std::vector<std::string> names = namesIn(hostOf(base_) / "Many");
    // The plain name, "_0" to the last number, then the rest left out.
    EXPECT_EQ(names.size(), static_cast<size_t>(album_source::kMaxShortcutNumber + 2));
    EXPECT_TRUE(std::count(names.begin(), names.end(), "Shortcut to same.lnk"));
    EXPECT_TRUE(std::count(names.begin(), names.end(), "Shortcut to same_0.lnk"));
    EXPECT_TRUE(std::count(names.begin(), names.end(),
                           "Shortcut to same_" + std::to_string(album_source::kMaxShortcutNumber - 1) + ".lnk"));
    EXPECT_TRUE(std::count(names.begin(), names.end(), "Shortcut to other.lnk"));
}

// Sets up one album folder with a file, a file link and a subfolder, then asks for folders that
// must be refused. Files outside and deeper down show what was spared.
TEST_F(AlbumSourceTest, EmptyingDeletesOnlyPlainFilesOfAnAlbumFolder) {
    const fs::path base = hostOf(base_);
    const fs::path elsewhere = sandbox() / "elsewhere";
    fs::create_directories(elsewhere / "deep");
    std::ofstream(elsewhere / "precious.jpg") << "x";
    fs::create_directories(base / "Trip" / "sub");
    std::ofstream(base / "Trip" / "Shortcut to a.lnk") << "x";
    std::ofstream(base / "Trip" / "sub" / "inner.txt") << "x";
    // Emptying removes this link itself, while the file it points to must remain.
    fs::create_symlink(elsewhere / "precious.jpg", base / "Trip" / "link.jpg");
    // Lies directly inside the working folder, so its position alone wouldn't rule it out;
    // following it would empty the folder elsewhere.
    fs::create_directory_symlink(elsewhere, base / "Linked");
    std::ofstream(base / "loose.txt") << "x";

    const std::string trip = base_ + "Trip";
    EXPECT_EQ(album_source::EmptyAlbumFolder(trip.c_str()), 1);
    // The shortcut and the file link are gone, and the subfolder stays with its contents.
    EXPECT_EQ(namesIn(base / "Trip"), (std::vector<std::string>{"sub"}));
    EXPECT_TRUE(fs::exists(base / "Trip" / "sub" / "inner.txt"));
    EXPECT_TRUE(fs::exists(elsewhere / "precious.jpg"));
    // Not directly inside the working folder, or a link: nothing is deleted.
    for (const std::string& folder : {base_, base_ + "Trip\\sub", base_ + "Linked", base_ + "..\\elsewhere",
                                      std::string("Z:") + elsewhere.string()})
        EXPECT_EQ(album_source::EmptyAlbumFolder(folder.c_str()), 0) << folder;
    EXPECT_TRUE(fs::exists(base / "loose.txt"));
    EXPECT_TRUE(fs::exists(base / "Trip" / "sub" / "inner.txt"));
    EXPECT_TRUE(fs::exists(elsewhere / "precious.jpg"));
}

TEST_F(AlbumSourceTest, TheFuzzTargetsSeedsRunCleanly) {
    AlbumSourceFuzzUseLibrary(FAKE_ALBUM_LIBRARY);
    lh::testing::replayCorpus(LH_FUZZ_CORPUS, "albums", &AlbumSourceFuzzOne);
}

}  // namespace
