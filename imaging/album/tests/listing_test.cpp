// A folder's listing read from the host folder at once, against the platform's
// directory search entry by entry; and the cache's records checked against it.
#include "album_test_util.h"
#include "Album_p.h"

#include "win32.h"
#include "win32/shelllink.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

using namespace albumtest;

namespace {

class AlbumListing : public ::testing::Test {
protected:
    void SetUp() override {
        photos = sandbox() + "/Listing";
        fs::create_directories(photos);
    }
    void TearDown() override {
        album::setHostListing(true);
        qimAlbumShutdown();
    }

    // The album's items as stored, opened by one route or the other from `folder` (a Windows path).
    static std::vector<AlbumItem> listed(const std::string& folder, bool host) {
        album::setHostListing(host);
        AlbumPath p{};
        std::strncpy(p.text, folder.c_str(), MAX_PATH - 1);
        Album* a = myOpenAlbum(p);
        album::setHostListing(true);
        EXPECT_TRUE(a);
        if (!a)
            return {};
        EXPECT_EQ(size_t(a->itemCount), a->items.size());
        // Sizes are read at first need: asked for here, every record is complete.
        for (int32_t i = 0; i < a->itemCount; ++i) {
            uint32_t size = 0;
            EXPECT_EQ(myGetAlbumItemProperty(a, i, ALBUM_ITEM_SIZE, &size, 4), 1);
            // (A folder named in another case than the host's is not found by the host path.)
            const std::string resolved = itemPath(a, i, ALBUM_ITEM_RESOLVED_PATH);
            std::error_code error;
            const auto bytes = fs::file_size(hostPathOf(resolved), error);
            if (!error) {
                EXPECT_EQ(size, bytes) << resolved;
            }
        }
        std::vector<AlbumItem> items(a->items.begin(), a->items.end());
        myCloseAlbum(a);
        return items;
    }

    static void expectSameListing(const std::string& folder, size_t expected) {
        SCOPED_TRACE(folder);
        const std::vector<AlbumItem> plain = listed(folder, false), host = listed(folder, true);
        EXPECT_EQ(plain.size(), expected);
        ASSERT_EQ(host.size(), plain.size());
        for (size_t i = 0; i < plain.size(); ++i) {
            SCOPED_TRACE(plain[i].path);
            EXPECT_STREQ(host[i].path, plain[i].path);
            EXPECT_EQ(host[i].attributes, plain[i].attributes);
            EXPECT_EQ(host[i].sizeLow, plain[i].sizeLow);
            EXPECT_EQ(std::memcmp(&host[i], &plain[i], sizeof(AlbumItem)), 0) << "every byte of the record";
        }
    }

    // The host path of a Windows path on drive Z:.
    static std::string hostPathOf(const std::string& windows) {
        std::string host = windows.substr(2);
        for (char& c : host)
            if (c == '\\')
                c = '/';
        return host;
    }

    std::string photos;
};

TEST_F(AlbumListing, HostReadListsWhatTheDirectorySearchLists) {
    struct Case {
        const char* name;
        size_t items;
        std::function<void(const std::string&)> make;
    };
    const std::string elsewhere = sandbox() + "/Elsewhere";
    fs::create_directories(elsewhere);
    makeJpeg(elsewhere + "/target.jpg", 30, 20, false);
    const Case cases[] = {
        {"Empty", 0, [](const std::string&) {}},
        {"One", 1, [](const std::string& d) { makeJpeg(d + "/only.jpg", 8, 8, false); }},
        {"CaseTwins", 3,
         [](const std::string& d) {
             makeJpeg(d + "/a.jpg", 8, 8, false);
             makeJpeg(d + "/A.jpg", 16, 8, false);
             makeJpeg(d + "/B.JPG", 8, 16, false);
             writeBytes(d + "/b.jpg.txt", {1});
         }},
        {"Mixed", 5,
         [&](const std::string& d) {
             makeJpeg(d + "/photo.jpg", 12, 10, false);
             writeBytes(d + "/notes.txt", {'h', 'i'});
             writeBytes(d + "/noextension", {1, 2});
             fs::create_directories(d + "/folder.jpg");
             ASSERT_EQ(mkfifo((d + "/pipe.jpg").c_str(), 0600), 0);
             fs::create_symlink("/dev/zero", d + "/device.jpg");
             fs::create_symlink(d + "/gone.jpg", d + "/dangling.jpg");
             fs::create_symlink(d + "/photo.jpg", d + "/linked.jpg");
             makeJpeg(d + "/.hidden.jpg", 8, 8, false);
             makeJpeg(d + "/locked.jpg", 8, 8, false);
             fs::permissions(d + "/locked.jpg", fs::perms::owner_read | fs::perms::group_read);
             writeBytes(d + "/shortcut.lnk", shellLinkBytes(win(sandbox() + "/Elsewhere/target.jpg")));
             writeBytes(d + "/broken.lnk", {0, 1, 2});
             // Names the platform's paths read otherwise than the host does.
             makeJpeg(d + "/back\\slash.jpg", 8, 8, false);
             makeJpeg(d + "/co:lon.jpg", 8, 8, false);
             makeJpeg(d + "/st*ar.jpg", 8, 8, false);
             const std::string longName = std::string(255 - win(d).size() + 10, 'x') + ".jpg";
             makeJpeg(d + "/" + longName, 8, 8, false);
         }},
    };
    for (const Case& c : cases) {
        const std::string dir = photos + "/" + c.name;
        fs::create_directories(dir);
        c.make(dir);
        expectSameListing(win(dir), c.items);
    }
    // The folder named with a trailing backslash and in another case.
    expectSameListing(win(photos + "/Mixed") + "\\", 5);
    expectSameListing(win(photos + "/mixed"), 5);
    // A folder whose own name looks like a shortcut's.
    fs::create_directories(photos + "/set.lnk.d");
    makeJpeg(photos + "/set.lnk.d/in.jpg", 8, 8, false);
    expectSameListing(win(photos + "/set.lnk.d"), 1);
    // A folder that does not exist lists nothing by either route.
    expectSameListing(win(photos + "/Missing"), 0);
}

TEST_F(AlbumListing, LaterOpeningsKeepRecordsOfFilesStillThereAndDropTheOthers) {
    // Each file is replaced by bytes holding no picture, its time kept: only a kept
    // record can still give its size.
    auto spoil = [&](const std::string& name) {
        const FileTime t = mtime(photos + "/" + name);
        writeBytes(photos + "/" + name, {1, 2, 3});
        setTime(photos + "/" + name, t);
    };
    auto widthAfterLoading = [](Album* a, int i) {
        EXPECT_EQ(myGetAlbumContent(a, i), 1);
        return itemWord(a, i, ALBUM_ITEM_IMAGE_W);
    };
    makeJpeg(photos + "/a.jpg", 320, 240, false);
    makeJpeg(photos + "/b.jpg", 200, 100, false);
    writePpm(photos + "/p.ppm", 30, 60, 10, 10, 200);
    ASSERT_EQ(run("convert '" + photos + "/p.ppm' '" + photos + "/c.png'"), 0);
    fs::remove(photos + "/p.ppm");
    Album* a = open(photos);
    ASSERT_EQ(count(a), 3);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(myGetAlbumContent(a, i), 1);
    myCloseAlbum(a);
    qimAlbumShutdown();

    // b.jpg is away and PNG pictures are not listed while the album opens again:
    // b's record goes, c's stays (its file is still there).
    fs::rename(photos + "/b.jpg", photos + "/b.away");
    ASSERT_EQ(myAlbumEnableFormat("PNG", 0), 1);
    a = open(photos);
    ASSERT_EQ(count(a), 1);
    myCloseAlbum(a);
    qimAlbumShutdown();

    fs::rename(photos + "/b.away", photos + "/b.jpg");
    for (const char* name : {"a.jpg", "b.jpg", "c.png"})
        spoil(name);
    a = open(photos);
    ASSERT_EQ(count(a), 3);
    EXPECT_EQ(itemPath(a, 0), win(photos + "/a.jpg"));
    EXPECT_EQ(widthAfterLoading(a, 0), 320) << "served from its record";
    EXPECT_EQ(widthAfterLoading(a, 1), 0) << "its record was dropped: decoded again, and fails";
    EXPECT_EQ(widthAfterLoading(a, 2), 30) << "kept although it was not listed once";
    myCloseAlbum(a);
}

// Loading an item served from the cache fills its record's size and write bits
// from the cache's own check of the picture: the records then match the plain
// route's, which reads each entry's status at listing.
TEST_F(AlbumListing, RecordsLoadedFromTheCacheMatchThePlainListing) {
    makeJpeg(photos + "/plain.jpg", 40, 30, false);
    makeJpeg(photos + "/.hidden.jpg", 8, 8, false);
    makeJpeg(photos + "/locked.jpg", 77, 1, false);
    fs::permissions(photos + "/locked.jpg", fs::perms::owner_read | fs::perms::group_read);
    makeJpeg(photos + "/wide.jpg", 640, 8, false);
    makeJpeg(photos + "/grown.jpg", 8, 8, false);
    makeJpeg(photos + "/gone.jpg", 8, 8, false);
    fs::create_symlink(photos + "/plain.jpg", photos + "/linked.jpg");
    const std::string folder = win(photos);
    for (const char* round : {"cold", "warm", "changed"}) {
        SCOPED_TRACE(round);
        if (std::strcmp(round, "changed") == 0) {
            // Written since its record was made: decoded again; removed: not there to check.
            makeJpeg(photos + "/grown.jpg", 300, 200, false);
            setTime(photos + "/grown.jpg", mtime(photos + "/grown.jpg") + std::chrono::seconds(5));
        }
        Album* a = open(photos);
        ASSERT_EQ(count(a), 7);
        if (std::strcmp(round, "changed") == 0)
            fs::remove(photos + "/gone.jpg");
        for (int i = 0; i < count(a); ++i)
            myGetAlbumContent(a, i);
        std::vector<AlbumItem> loaded(a->items.begin(), a->items.end());
        myCloseAlbum(a);
        qimAlbumShutdown();
        if (std::strcmp(round, "changed") == 0)
            makeJpeg(photos + "/gone.jpg", 8, 8, false);
        const std::vector<AlbumItem> plain = listed(folder, false);
        qimAlbumShutdown();
        ASSERT_EQ(loaded.size(), plain.size());
        for (size_t i = 0; i < plain.size(); ++i) {
            SCOPED_TRACE(plain[i].path);
            EXPECT_EQ(loaded[i].attributes, plain[i].attributes);
            EXPECT_EQ(loaded[i].sizeHigh, plain[i].sizeHigh);
            if (!std::strstr(plain[i].path, "gone.jpg")) {
                EXPECT_EQ(loaded[i].sizeLow, plain[i].sizeLow);
            }
        }
    }
}

// A thumbnail's check looks for its picture at the folder's host path first;
// what it answers (served from the record, or decoded again) must be what the
// walk over the whole path answers, whatever happened to the files after listing.
TEST_F(AlbumListing, ThumbnailChecksAtTheFoldersHostPathAnswerAsTheWalkOverThePath) {
    // Each file is replaced by bytes holding no picture, its time kept: only a
    // record served from the cache still gives its width.
    auto spoil = [](const std::string& path) {
        if (!fs::is_regular_file(path))
            return;
        const FileTime t = mtime(path);
        writeBytes(path, {1, 2, 3});
        setTime(path, t);
    };
    struct Case {
        const char* name;
        bool upperCaseFolder;  // the folder opened by its name in capitals
        bool throughLink;      // the folder opened through a linked folder
        std::function<void(const std::string&)> change;  // after the second listing
    };
    const Case cases[] = {
        {"Spoilt", false, false, [](const std::string&) {}},
        {"RenamedInCase", false, false,
         [](const std::string& d) {
             const FileTime t = mtime(d + "/a.jpg");
             fs::rename(d + "/a.jpg", d + "/A.jpg");
             setTime(d + "/A.jpg", t);
         }},
        {"ReplacedByAFolder", false, false,
         [](const std::string& d) {
             fs::remove(d + "/c.jpg");
             fs::create_directory(d + "/c.jpg");
         }},
        {"Removed", false, false, [](const std::string& d) { fs::remove(d + "/b.jpg"); }},
        {"FolderInCapitals", true, false, [](const std::string&) {}},
        {"ThroughALink", false, true, [](const std::string&) {}},
    };
    auto widths = [&](const Case& c, bool guess) {
        const std::string real = photos + "/" + c.name + (guess ? "Guess" : "Walk");
        fs::create_directories(real);
        makeJpeg(real + "/a.jpg", 40, 30, false);
        makeJpeg(real + "/b.jpg", 30, 40, false);
        makeJpeg(real + "/c.jpg", 20, 20, false);
        std::string host = real;
        if (c.throughLink) {
            fs::create_directory_symlink(photos, photos + "/" + c.name + (guess ? "GuessLink" : "WalkLink"));
            host = photos + "/" + c.name + (guess ? "GuessLink" : "WalkLink") + "/" + fs::path(real).filename().string();
        }
        std::string folder = win(host);
        if (c.upperCaseFolder)
            for (size_t i = folder.rfind('\\'); i < folder.size(); ++i)
                folder[i] = char(std::toupper(static_cast<unsigned char>(folder[i])));
        AlbumPath p{};
        std::strncpy(p.text, folder.c_str(), MAX_PATH - 1);
        Album* a = myOpenAlbum(p);
        EXPECT_EQ(count(a), 3);
        for (int i = 0; i < count(a); ++i)
            myGetAlbumContent(a, i);
        myCloseAlbum(a);
        qimAlbumShutdown();

        album::setHostPathGuess(guess);
        a = myOpenAlbum(p);
        c.change(real);
        for (const char* name : {"a.jpg", "A.jpg", "b.jpg", "c.jpg"})
            spoil(real + "/" + name);
        std::vector<std::pair<std::string, int>> out;
        for (int i = 0; i < count(a); ++i) {
            myGetAlbumContent(a, i);
            out.push_back({nameOf(itemPath(a, i)), itemWord(a, i, ALBUM_ITEM_IMAGE_W)});
        }
        myCloseAlbum(a);
        qimAlbumShutdown();
        album::setHostPathGuess(true);
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto guessed = widths(c, true), walked = widths(c, false);
        EXPECT_EQ(guessed, walked);
        if (std::strcmp(c.name, "Spoilt") == 0) {
            EXPECT_EQ(walked, (std::vector<std::pair<std::string, int>>{{"a.jpg", 40}, {"b.jpg", 30}, {"c.jpg", 20}}));
        }
    }
}

// An item loaded from the cache (only the thumbnail's header read) gets the same
// record as when its thumbnail was made, and as after a drawing handed out its
// block; for pictures of awkward shapes and thumbnail boxes.
TEST_F(AlbumListing, ItemsLoadedFromTheCacheGetTheRecordsOfTheirMaking) {
    const std::pair<int, int> shapes[] = {{1, 1}, {1, 200}, {200, 1}, {77, 33}, {33, 77}, {640, 480}, {120, 120}};
    for (size_t i = 0; i < std::size(shapes); ++i)
        makeJpeg(photos + "/p" + std::to_string(i) + ".jpg", shapes[i].first, shapes[i].second, false);
    const std::pair<int32_t, int32_t> boxes[] = {{70, 70}, {13, 97}, {1, 1}, {240, 180}};
    auto records = [&](Album* a, int32_t w, int32_t h, bool draw) {
        mySetAlbumProperty(a, ALBUM_PROP_BOX_W, &w, 4);
        mySetAlbumProperty(a, ALBUM_PROP_BOX_H, &h, 4);
        HDC dc = CreateCompatibleDC(nullptr);
        HBITMAP bitmap = CreateCompatibleBitmap(dc, 300, 300);
        HGDIOBJ old = SelectObject(dc, bitmap);
        std::vector<AlbumItem> out;
        for (int i = 0; i < count(a); ++i) {
            if (draw)
                myDrawThumbnail(a, dc, 150, 150, i);
            EXPECT_EQ(myGetAlbumContent(a, i), 1);
            out.push_back(a->items[size_t(i)]);
        }
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
        return out;
    };
    auto same = [](const std::vector<AlbumItem>& x, const std::vector<AlbumItem>& y) {
        ASSERT_EQ(x.size(), y.size());
        for (size_t i = 0; i < x.size(); ++i)
            EXPECT_EQ(std::memcmp(&x[i], &y[i], sizeof(AlbumItem)), 0) << x[i].path;
    };
    for (const auto& [w, h] : boxes) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        fs::remove_all(fs::path(cacheFolder()).parent_path());
        Album* a = open(photos);
        ASSERT_EQ(count(a), int(std::size(shapes)));
        const std::vector<AlbumItem> made = records(a, w, h, false);
        same(records(a, w, h, true), made);  // drawn, then loaded again in the same opening
        myCloseAlbum(a);
        qimAlbumShutdown();
        a = open(photos);
        same(records(a, w, h, false), made);  // served from the cache file
        same(records(a, w, h, true), made);
        myCloseAlbum(a);
        qimAlbumShutdown();
        a = open(photos);
        same(records(a, w, h, false), made);  // after a closing that wrote drawn blocks back
        myCloseAlbum(a);
        qimAlbumShutdown();
    }
}

}  // namespace

// The cache's check of a picture (a plain file, written when its record was)
// from one status call gives what the two separate calls give.
TEST(AlbumFileStatus, OneStatusCallAnswersAsThePlainFileTestAndTheWriteTime) {
    const std::string folder = sandbox() + "/Status";
    fs::create_directories(folder);
    auto file = [&](const std::string& name) {
        writeBytes(folder + "/" + name, {1, 2, 3});
        return folder + "/" + name;
    };
    auto at = [](const std::string& path, time_t seconds, long nanoseconds) {
        const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    };
    at(file("plain.jpg"), 1700000000, 123456789);
    at(file("before-1970.jpg"), -86400 * 365, 999999999);
    file("now.jpg");
    fs::create_symlink("plain.jpg", folder + "/link.jpg");
    fs::create_symlink("missing.jpg", folder + "/dangling.jpg");
    fs::create_directory(folder + "/folder.jpg");
    ASSERT_EQ(mkfifo((folder + "/fifo.jpg").c_str(), 0600), 0);
    for (const char* name : {"plain.jpg", "before-1970.jpg", "now.jpg", "link.jpg", "dangling.jpg",
                             "folder.jpg", "fifo.jpg", "missing.jpg", "plain.jpg\\..\\now.jpg"}) {
        SCOPED_TRACE(name);
        const std::string path = win(folder) + "\\" + name;
        uint64_t time = 0;
        const bool regular = album::regularFileWriteTime(path.c_str(), &time);
        EXPECT_EQ(regular, LhIsRegularFileA(path.c_str()) != 0);
        WIN32_FILE_ATTRIBUTE_DATA info{};
        if (regular) {
            ASSERT_TRUE(GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &info));
            EXPECT_EQ(time, uint64_t(info.ftLastWriteTime.dwHighDateTime) << 32 | info.ftLastWriteTime.dwLowDateTime);
        }
    }
}
