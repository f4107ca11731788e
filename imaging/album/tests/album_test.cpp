// Albums of real photo folders: listing, properties, thumbnails made and
// served from the cache, invalidation, captions, cache names, damaged files.
#include "album_test_util.h"
#include "CacheFormat.h"

#include "win32/file_lock.h"
#include "win32/gdi.h"
#include "win32/user.h"

#include <sys/stat.h>

#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

using namespace albumtest;

namespace {

// Gives each test a Photos folder in the sandbox and shuts the library down afterwards. Tests also
// shut it down halfway, so that what follows comes from the files on disk; a second shutdown in a
// row therefore has to work.
class AlbumTest : public ::testing::Test {
protected:
    void SetUp() override {
        clearLeftovers();
        photos = sandbox() + "/Photos";
        fs::create_directories(photos);
    }
    void TearDown() override { qimAlbumShutdown(); }

    // name -> index of the items of an album.
    static std::map<std::string, int> names(Album* a) {
        // Keyed by file name alone, so equal names from different folders would collapse into one.
        // Looking up an absent name with [] silently gives index 0, a valid item.
        std::map<std::string, int> m;
        for (int i = 0; i < count(a); ++i)
            m[nameOf(itemPath(a, i))] = i;
        return m;
    }

    std::string photos;
};

// Fills a folder with picture files and with entries that have to stay out, then checks the list,
// each item's sizes and one drawing.
TEST_F(AlbumTest, FolderListsPhotosWithPropertiesAndThumbnails) {
    makeJpeg(photos + "/exif.jpg", 640, 480, true);
    makeJpeg(photos + "/plain.JPG", 300, 400, false, 40, 40, 200);
    writePpm(photos + "/scan.ppm", 64, 48, 10, 200, 10);
    ASSERT_EQ(run("ppm2tiff '" + photos + "/scan.ppm' '" + photos + "/scan.tif'"), 0);
    fs::remove(photos + "/scan.ppm");
    writePpm(photos + "/p.ppm", 80, 40, 200, 200, 10);
    ASSERT_EQ(run("convert '" + photos + "/p.ppm' 'BMP3:" + photos + "/photo.bmp'"), 0);
    writePpm(photos + "/p.ppm", 30, 60, 10, 10, 200);
    ASSERT_EQ(run("convert '" + photos + "/p.ppm' '" + photos + "/photo.png'"), 0);
    fs::remove(photos + "/p.ppm");
    // The name matches the JPEG extension, so being a folder is the one reason to refuse this
    // entry.
    fs::create_directories(photos + "/folder.jpg");
    writeBytes(photos + "/notes.txt", {'h', 'i'});
    writeBytes(photos + "/clip.avi", {0, 0, 0, 0});
    fs::create_directories(sandbox() + "/elsewhere");
    makeJpeg(sandbox() + "/elsewhere/target.jpg", 200, 100, false);
    writeBytes(photos + "/shortcut.lnk", shellLinkBytes(win(sandbox() + "/elsewhere/target.jpg")));
    // A pipe without a writer would block a reader that opens it, and the device below never ends,
    // so listing has to go by file type before any open.
    ASSERT_EQ(mkfifo((photos + "/pipe.jpg").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", photos + "/device.jpg");
    // 260 bytes or more with the folder: left out, never cut to another name.
    const std::string longName = std::string(255 - win(photos).size() + 10, 'x') + ".jpg";
    // The name is 265 minus the folder's length in x's plus .jpg, which brings the full path to
    // 270 bytes with the separator.
    makeJpeg(photos + "/" + longName, 20, 20, false);

    Album* a = open(photos);
    ASSERT_TRUE(a);
    auto m = names(a);
    // Video stays out while no plug-in names it; folders, pipes, devices and
    // too-long paths never show.
    EXPECT_EQ(m.size(), 6u);
    for (const char* name : {"exif.jpg", "plain.JPG", "scan.tif", "photo.bmp", "photo.png", "shortcut.lnk"})
        ASSERT_TRUE(m.count(name)) << name;

    const int lnk = m["shortcut.lnk"];
    EXPECT_EQ(itemPath(a, lnk, ALBUM_ITEM_PATH), win(photos + "/shortcut.lnk"));
    EXPECT_EQ(itemPath(a, lnk, ALBUM_ITEM_RESOLVED_PATH), win(sandbox() + "/elsewhere/target.jpg"));
    uint32_t size = 0;
    ASSERT_EQ(myGetAlbumItemProperty(a, lnk, ALBUM_ITEM_SIZE, &size, 4), 1);
    EXPECT_EQ(size, fs::file_size(sandbox() + "/elsewhere/target.jpg"));

    struct Want {
        const char* name;
        uint16_t w, h, tw, th;
    };
    // The last two numbers are the fit into the default 120 x 120 box: 640 x 480 shrinks to 120 x
    // 90, 64 x 48 grows to the same, and the upright 30 x 60 gives 60 x 120.
    for (const Want& want : {Want{"exif.jpg", 640, 480, 120, 90}, Want{"plain.JPG", 300, 400, 90, 120},
                             Want{"scan.tif", 64, 48, 120, 90}, Want{"photo.bmp", 80, 40, 120, 60},
                             Want{"photo.png", 30, 60, 60, 120}, Want{"shortcut.lnk", 200, 100, 120, 60}}) {
        SCOPED_TRACE(want.name);
        const int i = m[want.name];
        EXPECT_EQ(itemWord(a, i, ALBUM_ITEM_IMAGE_W), 0);
        EXPECT_EQ(myGetAlbumContent(a, i), 1);
        EXPECT_EQ(itemWord(a, i, ALBUM_ITEM_IMAGE_W), want.w);
        EXPECT_EQ(itemWord(a, i, ALBUM_ITEM_IMAGE_H), want.h);
        EXPECT_EQ(itemWord(a, i, ALBUM_ITEM_THUMB_W), want.tw);
        EXPECT_EQ(itemWord(a, i, ALBUM_ITEM_THUMB_H), want.th);
        QimBlockInfo* thumb = nullptr;
        EXPECT_EQ(myGetAlbumItemProperty(a, i, ALBUM_ITEM_THUMB, &thumb, sizeof thumb), 1);
        EXPECT_TRUE(thumb);
    }
    EXPECT_EQ(myGetAlbumContent(a, count(a)), 0);
    EXPECT_EQ(myGetAlbumContent(a, -1), 0);
    EXPECT_EQ(myGetAlbumItemProperty(a, count(a), ALBUM_ITEM_PATH, nullptr, 0), 0);

    // Drawn centred on (100, 100) of a grey screen: the photo's right half is
    // red, its left half darker.
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bm = CreateCompatibleBitmap(screen, 200, 200);
    SelectObject(dc, bm);
    myDrawThumbnail(a, dc, 100, 100, m["exif.jpg"]);
    // The picture covers x 40 to 159 and y 55 to 144, so the first two points lie 30 pixels either
    // side of the middle and (100, 50) lies just above.
    const COLORREF right = GetPixel(dc, 130, 100), left = GetPixel(dc, 70, 100), outside = GetPixel(dc, 100, 50);
    EXPECT_GT(GetRValue(right), 150);
    EXPECT_LT(GetGValue(right), 90);
    EXPECT_LT(GetRValue(left), 130);
    EXPECT_EQ(outside, GetPixel(dc, 0, 0)) << "nothing drawn outside the fitted 120 x 90";
    DeleteDC(dc);
    DeleteObject(bm);
    ReleaseDC(nullptr, screen);
    myCloseAlbum(a);
}

// Shows where the data comes from by destroying the pictures between two openings: sizes that are
// still right can't have been decoded.
TEST_F(AlbumTest, SecondOpeningIsServedFromTheCacheAndTouchingInvalidatesOnlyThatFile) {
    makeJpeg(photos + "/a.jpg", 320, 240, true);
    makeJpeg(photos + "/b.jpg", 240, 320, false);
    Album* a = open(photos);
    ASSERT_EQ(count(a), 2);
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(myGetAlbumContent(a, i), 1);
    myCloseAlbum(a);
    // Shutdown drops the state in memory, so the next opening has the cache files alone to go by.
    qimAlbumShutdown();

    // Both files now hold no picture: only the cache can know their sizes.
    // a.jpg keeps its time; b.jpg is touched.
    const FileTime ta = mtime(photos + "/a.jpg");
    writeBytes(photos + "/a.jpg", {1, 2, 3});
    writeBytes(photos + "/b.jpg", {1, 2, 3});
    // Writing changed the time as well, so the old one is put back; the cache entry has to hold
    // although the file is now 3 bytes long.
    setTime(photos + "/a.jpg", ta);
    setTime(photos + "/b.jpg", ta + std::chrono::seconds(100));

    a = open(photos);
    auto m = names(a);
    EXPECT_EQ(myGetAlbumContent(a, m["a.jpg"]), 1);
    EXPECT_EQ(itemWord(a, m["a.jpg"], ALBUM_ITEM_IMAGE_W), 320);
    EXPECT_EQ(itemWord(a, m["a.jpg"], ALBUM_ITEM_THUMB_H), 90);
    // The touched file is decoded again, fails, and gets the box.
    EXPECT_EQ(myGetAlbumContent(a, m["b.jpg"]), 1);
    EXPECT_EQ(itemWord(a, m["b.jpg"], ALBUM_ITEM_IMAGE_W), 0);
    EXPECT_EQ(itemWord(a, m["b.jpg"], ALBUM_ITEM_THUMB_W), 120);
    EXPECT_EQ(itemWord(a, m["b.jpg"], ALBUM_ITEM_THUMB_H), 120);

    // Its drawing falls back to the file type's icon on grey.
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bm = CreateCompatibleBitmap(screen, 200, 200);
    SelectObject(dc, bm);
    const COLORREF background = GetPixel(dc, 0, 0);
    myDrawThumbnail(a, dc, 100, 100, m["b.jpg"]);
    int drawn = 0;
    for (int y = 40; y < 160; y += 4)
        for (int x = 40; x < 160; x += 4)
            drawn += GetPixel(dc, x, y) != background;
    EXPECT_GT(drawn, 0) << "the icon image fills the 120 x 120 box";
    // A 120-pixel box centred on 100 covers 40 to 159, so 39 and 160 are the first columns outside
    // on either side.
    EXPECT_EQ(GetPixel(dc, 39, 100), background);
    EXPECT_EQ(GetPixel(dc, 160, 100), background);
    DeleteDC(dc);
    DeleteObject(bm);
    ReleaseDC(nullptr, screen);
    myCloseAlbum(a);
}

// Items without a thumbnail draw their file type's icon. Drawn again and again, at
// other places and with other types and a thumbnail drawn in between, each draw
// shows what the first draw of a newly started library shows there.
TEST_F(AlbumTest, ATypesIconDrawnAgainShowsWhatAFreshlyMadeOneShows) {
    // Three bytes don't decode as a picture, so these files get icons; a.jpg and b.JPG differ in
    // type by letter case alone, and the third file has another type.
    for (const char* name : {"a.jpg", "b.JPG", "c.tif"})
        writeBytes(photos + "/" + name, {1, 2, 3});
    makeJpeg(photos + "/d.jpg", 320, 240, false);
    struct Draw {
        const char* name;
        int cx, cy;
    };
    // All boxes fit into the 300 x 300 picture: around (231, 180) x runs from 171 to 290, around
    // (61, 61) from 1 to 120. The first draw is repeated at the end, after the type's picture has
    // been moved several times.
    const Draw draws[] = {{"a.jpg", 150, 150}, {"b.JPG", 150, 150}, {"a.jpg", 70, 90},
                          {"c.tif", 231, 180}, {"b.JPG", 61, 61},   {"a.jpg", 150, 150}};
    constexpr int kSide = 300;
    HDC screen = GetDC(nullptr);
    // Draws one item on a new bitmap and returns its pixels. Without a name the index is -1, which
    // draws nothing and so gives the empty background.
    auto picture = [&](Album* a, const Draw& d) {
        HDC dc = CreateCompatibleDC(screen);
        HBITMAP bm = CreateCompatibleBitmap(screen, kSide, kSide);
        HGDIOBJ old = SelectObject(dc, bm);
        myDrawThumbnail(a, dc, d.cx, d.cy, d.name ? names(a).at(d.name) : -1);
        SelectObject(dc, old);
        BITMAPINFO bmi = {};
        bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), kSide, kSide, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        std::vector<uint32_t> pixels(size_t(kSide) * kSide);
        EXPECT_EQ(GetDIBits(dc, bm, 0, kSide, pixels.data(), &bmi, DIB_RGB_COLORS), kSide);
        DeleteObject(bm);
        DeleteDC(dc);
        return pixels;
    };
    // Loading comes before drawing because myDrawThumbnail uses the thumbnail size that
    // myGetAlbumContent stores in the item.
    auto openLoaded = [&] {
        Album* a = open(photos);
        for (int i = 0; i < count(a); ++i)
            myGetAlbumContent(a, i);
        return a;
    };
    std::vector<std::vector<uint32_t>> fresh;
    // The shutdown in each round releases the library's state with its kept icons, so each
    // reference is drawn from a newly made one.
    for (const Draw& d : draws) {
        Album* a = openLoaded();
        fresh.push_back(picture(a, d));
        myCloseAlbum(a);
        qimAlbumShutdown();
    }
    Album* a = openLoaded();
    ASSERT_EQ(count(a), 4);
    // The blank picture guards against two empty drawings counting as equal.
    const std::vector<uint32_t> blank = picture(a, {nullptr, 150, 150});
    for (size_t k = 0; k < std::size(draws); ++k) {
        SCOPED_TRACE(std::string(draws[k].name) + " at " + std::to_string(draws[k].cx) + "," +
                     std::to_string(draws[k].cy));
        EXPECT_NE(fresh[k], blank) << "the icon is drawn";
        picture(a, {"d.jpg", 150, 150});
        EXPECT_TRUE(picture(a, draws[k]) == fresh[k]);
    }
    myCloseAlbum(a);
    ReleaseDC(nullptr, screen);
}

TEST_F(AlbumTest, CaptionsPersistAndAreRefusedBeforeAThumbnailExists) {
    makeJpeg(photos + "/a.jpg", 100, 80, false);
    Album* a = open(photos);
    ASSERT_EQ(count(a), 1);
    // The album is open but nothing is cached for the item yet, so there is nowhere to keep the
    // caption.
    EXPECT_EQ(mySetAlbumItemProperty(a, 0, ALBUM_ITEM_CAPTION, "too early", 0), 0);
    ASSERT_EQ(myGetAlbumContent(a, 0), 1);
    EXPECT_EQ(mySetAlbumItemProperty(a, 0, ALBUM_ITEM_SIZE, "x", 0), 0);
    EXPECT_EQ(mySetAlbumItemProperty(a, 0, ALBUM_ITEM_CAPTION, nullptr, 0), 0);
    ASSERT_EQ(mySetAlbumItemProperty(a, 0, ALBUM_ITEM_CAPTION, "Harbour at dusk", 0), 1);
    char buf[255] = {};
    // The text has 15 characters and needs 16 bytes with its terminator; the call returns 0 for a
    // buffer one byte short.
    EXPECT_EQ(myGetAlbumItemProperty(a, 0, ALBUM_ITEM_CAPTION, buf, 15), 0) << "no room for the terminator";
    EXPECT_EQ(myGetAlbumItemProperty(a, 0, ALBUM_ITEM_CAPTION, buf, 16), 1);
    EXPECT_STREQ(buf, "Harbour at dusk");
    // A long caption is kept whole up to the room behind the name (509 bytes for a.jpg).
    const std::string longCaption(300, 'c');
    ASSERT_EQ(mySetAlbumItemProperty(a, 0, ALBUM_ITEM_CAPTION, longCaption.c_str(), 0), 1);
    EXPECT_EQ(myGetAlbumItemProperty(a, 0, ALBUM_ITEM_CAPTION, buf, 255), 0);
    std::vector<char> big(600);
    ASSERT_EQ(myGetAlbumItemProperty(a, 0, ALBUM_ITEM_CAPTION, big.data(), 600), 1);
    EXPECT_EQ(std::string(big.data()), longCaption);
    const std::string tooLong(700, 'd');
    // Setting an overlong text succeeds but cuts it: of the 509 bytes one goes to the terminator,
    // leaving 508.
    ASSERT_EQ(mySetAlbumItemProperty(a, 0, ALBUM_ITEM_CAPTION, tooLong.c_str(), 0), 1);
    ASSERT_EQ(myGetAlbumItemProperty(a, 0, ALBUM_ITEM_CAPTION, big.data(), 600), 1);
    EXPECT_EQ(std::string(big.data()), std::string(508, 'd'));
    ASSERT_EQ(mySetAlbumItemProperty(a, 0, ALBUM_ITEM_CAPTION, "Harbour at dusk", 0), 1);
    myCloseAlbum(a);
    qimAlbumShutdown();

    a = open(photos);
    // Read without loading the content first: the caption comes from the cache file of the session
    // before.
    ASSERT_EQ(myGetAlbumItemProperty(a, 0, ALBUM_ITEM_CAPTION, buf, 255), 1);
    EXPECT_STREQ(buf, "Harbour at dusk");
    myCloseAlbum(a);
}

TEST_F(AlbumTest, PropertyBagAndFormatSwitches) {
    makeJpeg(photos + "/a.jpg", 60, 40, false);
    writeBytes(photos + "/b.xyz", {1});
    Album* a = open(photos);
    ASSERT_EQ(count(a), 1);
    char folder[MAX_PATH] = {};
    int32_t size = 0;
    // A null buffer asks for the size alone; after that one byte less than MAX_PATH is refused and
    // the full size accepted.
    EXPECT_EQ(myGetAlbumProperty(a, ALBUM_PROP_FOLDER, nullptr, &size), 1);
    EXPECT_EQ(size, MAX_PATH);
    size = MAX_PATH - 1;
    EXPECT_EQ(myGetAlbumProperty(a, ALBUM_PROP_FOLDER, folder, &size), 0);
    size = MAX_PATH;
    EXPECT_EQ(myGetAlbumProperty(a, ALBUM_PROP_FOLDER, folder, &size), 1);
    EXPECT_EQ(std::string(folder), win(photos));
    EXPECT_EQ(mySetAlbumProperty(a, 77, "abc", 0), 1);
    EXPECT_EQ(myGetAlbumProperty(a, 77, nullptr, &size), 0) << "a size of 0 stores nothing";
    EXPECT_EQ(mySetAlbumProperty(nullptr, 77, "abc", 3), 0);
    const int32_t box[2] = {160, 120};
    mySetAlbumProperty(a, ALBUM_PROP_BOX_W, &box[0], 4);
    mySetAlbumProperty(a, ALBUM_PROP_BOX_H, &box[1], 4);
    ASSERT_EQ(myGetAlbumContent(a, 0), 1);
    // A 60 x 40 thumbnail is fitted upwards into 160 x 120.
    EXPECT_EQ(itemWord(a, 0, ALBUM_ITEM_THUMB_W), 160);
    // The scale is the smaller of 160 / 60 = 2.67 and 120 / 40 = 3, and 40 x 2.67 = 106.7 is cut
    // to 106.
    EXPECT_EQ(itemWord(a, 0, ALBUM_ITEM_THUMB_H), 106);
    EXPECT_EQ(mySaveAlbum(a), 1);
    myCloseAlbum(a);

    EXPECT_EQ(myAlbumEnableFormat("xyz", 1), 0) << "no plug-in names XYZ";
    EXPECT_EQ(myAlbumEnableFormat("jpg", 0), 1);
    a = open(photos);
    EXPECT_EQ(count(a), 0);
    myCloseAlbum(a);
    // Switched off as jpg and on again as JPG: the case of the name makes no difference.
    EXPECT_EQ(myAlbumEnableFormat("JPG", 1), 1);
    EXPECT_FALSE(IsVideoFile(win(photos + "/a.jpg").c_str()));
    EnableVideoFileSupport(1);
    EXPECT_TRUE(IsEnableVideoFileSupport());

    // Accept-all lists every file and draws every item as video: a film strip
    // above and below the picture.
    EXPECT_EQ(myAlbumEnableFormat(nullptr, 1), 1);
    a = open(photos);
    EXPECT_EQ(count(a), 2);
    auto m = names(a);
    ASSERT_EQ(myGetAlbumContent(a, m["a.jpg"]), 1);
    EXPECT_TRUE(IsVideoFileSupported("Z:\\any.thing"));
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bm = CreateCompatibleBitmap(screen, 200, 200);
    SelectObject(dc, bm);
    myDrawThumbnail(a, dc, 100, 100, m["a.jpg"]);
    // Film strip: 12 rows, dark with light holes at x % 10 in [2, 8), rows 3..8.
    const int left = 100 - 60, top = 100 - 40;
    EXPECT_EQ(GetPixel(dc, left + 0, top + 0), RGB(0x10, 0x10, 0x10));
    EXPECT_EQ(GetPixel(dc, left + 4, top + 5), RGB(0xE0, 0xE0, 0xE0));
    EXPECT_EQ(GetPixel(dc, left + 4, top + 80 - 12 + 5), RGB(0xE0, 0xE0, 0xE0));
    DeleteDC(dc);
    DeleteObject(bm);
    ReleaseDC(nullptr, screen);
    myCloseAlbum(a);
}

// Four folders that would give clashing, badly ending or overlong cache names each get a file name
// of their own.
TEST_F(AlbumTest, CacheNamesAreCleanUniqueComponents) {
    // x and y share the last component, and the third name ends in dots and blanks, which Windows
    // drops from file names.
    const std::string x = sandbox() + "/x/Photos", y = sandbox() + "/y/Photos", dots = sandbox() + "/z/odd. . .";
    const std::string longName = sandbox() + "/w/" + std::string(81, 'n');
    for (const auto& f : {x, y, dots, longName}) {
        fs::create_directories(f);
        makeJpeg(f + "/a.jpg", 16, 16, false);
        Album* a = open(f);
        ASSERT_TRUE(a);
        myCloseAlbum(a);
    }
    // A second opening of x has to reuse its entry: the number of entries stays at four and
    // useCount is 1.
    Album* again = open(x);
    myCloseAlbum(again);
    qimAlbumShutdown();
    const auto bytes = readBytes(cacheFolder() + "/index.dat");
    const auto entries = album::parseIndex(bytes.data(), bytes.size());
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].cacheName, "Photos");
    EXPECT_EQ(entries[0].useCount, 1);
    // The second Photos gets a digit appended, the trailing dots and blanks are stripped, and the
    // 81-character name gives way to a fixed one.
    EXPECT_EQ(entries[1].cacheName, "Photos0");
    EXPECT_EQ(entries[2].cacheName, "odd");
    EXPECT_EQ(entries[3].cacheName, "BrelvixAlbum");
    for (const auto& e : entries)
        EXPECT_TRUE(fs::is_regular_file(cacheFolder() + "/" + e.cacheName)) << e.cacheName;

    // An emptied folder leaves no entry and no cache file.
    fs::remove(y + "/a.jpg");
    Album* empty = open(y);
    EXPECT_EQ(count(empty), 0);
    myCloseAlbum(empty);
    EXPECT_FALSE(fs::exists(cacheFolder() + "/Photos0"));
}

// Puts an index on disk whose cache name leads out of the cache folder; the name has to be
// replaced, and the file it points to left alone.
TEST_F(AlbumTest, DamagedIndexNamesAreRefusedAndFilesOutsideTheCacheStayUntouched) {
    makeJpeg(photos + "/a.jpg", 16, 16, false);
    fs::create_directories(cacheFolder());
    writeBytes(sandbox() + "/victim", {'k', 'e', 'e', 'p'});
    std::vector<album::IndexEntryData> evil{{win(photos), "../../../../../victim", 0}};
    auto bytes = album::serializeIndex(evil);
    writeBytes(cacheFolder() + "/index.dat", bytes);
    Album* a = open(photos);
    ASSERT_EQ(count(a), 1);
    ASSERT_EQ(myGetAlbumContent(a, 0), 1);
    myCloseAlbum(a);
    qimAlbumShutdown();
    EXPECT_EQ(readBytes(sandbox() + "/victim"), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
    const auto now = readBytes(cacheFolder() + "/index.dat");
    const auto entries = album::parseIndex(now.data(), now.size());
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].cacheName, "Photos");
}

// Damages a good cache file in five ways, one at a time. Each time the album has to open, show its
// pictures' sizes and leave a well-formed file behind.
TEST_F(AlbumTest, DamagedCacheFileIsDiscardedAndRebuilt) {
    makeJpeg(photos + "/a.jpg", 200, 150, false);
    makeJpeg(photos + "/b.jpg", 150, 200, false);
    Album* a = open(photos);
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(myGetAlbumContent(a, i), 1);
    myCloseAlbum(a);
    qimAlbumShutdown();
    const std::string cache = cacheFolder() + "/Photos";
    auto good = readBytes(cache);
    ASSERT_GT(good.size(), album::kHeaderBytes + album::kBandBytes);

    struct Damage {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> apply;
    };
    const std::vector<Damage> damages{
        {"truncated inside the band", [](auto& d) { d.resize(album::kHeaderBytes + 1000); }},
        {"truncated inside the data", [](auto& d) { d.resize(d.size() - 10); }},
        {"band count past the end", [](auto& d) { d[320] = 0x7F; }},
        {"record offset out of the band", [](auto& d) { d[album::kHeaderBytes + 28 + 2] = 0x7F; }},
        {"data size huge", [](auto& d) {
             const size_t rec = album::kHeaderBytes + album::kBandFirstSlot;
             // 0x40 in the fourth byte of a little-endian size adds 0x40000000, a gigabyte, far
             // more than the file holds.
             d[rec + 32 + 3] = 0x40;
         }},
    };
    for (const auto& damage : damages) {
        SCOPED_TRACE(damage.what);
        // Each round starts from the good bytes, so the damages don't add up.
        auto bad = good;
        damage.apply(bad);
        writeBytes(cache, bad);
        a = open(photos);
        ASSERT_EQ(count(a), 2);
        for (int i = 0; i < 2; ++i) {
            ASSERT_EQ(myGetAlbumContent(a, i), 1);
            // The return value alone isn't enough, as a failed decode returns 1 too and shows as a
            // width of 0.
            EXPECT_NE(itemWord(a, i, ALBUM_ITEM_IMAGE_W), 0);
        }
        myCloseAlbum(a);
        qimAlbumShutdown();
        const auto rebuilt = readBytes(cache);
        uint64_t size = rebuilt.size();
        // The parser reads through a callback; this one serves the bytes in memory and reports a
        // read past the end as failed.
        auto parsed = album::parseCacheFile(
            [&](uint64_t at, void* buf, size_t n) {
                if (at + n > size)
                    return false;
                std::memcpy(buf, rebuilt.data() + at, n);
                return true;
            },
            size);
        EXPECT_TRUE(parsed.ok);
        EXPECT_EQ(parsed.header.itemCount, 2);
    }
}

// A cache file whose reads fail (here one that answers every read with an I/O error) is not a
// damaged file: the opening raises "ReadFile Error" and the file is never replaced.
TEST_F(AlbumTest, CacheFileThatCannotBeReadRaisesAndStaysUntouched) {
    makeJpeg(photos + "/a.jpg", 200, 150, false);
    Album* a = open(photos);
    ASSERT_EQ(myGetAlbumContent(a, 0), 1);
    myCloseAlbum(a);
    qimAlbumShutdown();
    const std::string cache = cacheFolder() + "/Photos";
    ASSERT_TRUE(fs::is_regular_file(cache));
    fs::remove(cache);
    fs::create_symlink("/proc/self/mem", cache);
    std::string raised;
    try {
        a = open(photos);
        myCloseAlbum(a);
    } catch (const char* text) {
        raised = text;
    }
    EXPECT_EQ(raised, "ReadFile Error");
    // Shutdown comes before the checks, so a replacement made while closing would show as well.
    qimAlbumShutdown();
    EXPECT_TRUE(fs::is_symlink(cache));
    EXPECT_EQ(fs::read_symlink(cache), "/proc/self/mem");
}

// Uncompressed tiles of 16 x 16 (768 bytes each), as libvips writes them, give a thumbnail.
TEST_F(AlbumTest, TiledTiffOfAnotherToolHasAThumbnail) {
    if (run("command -v vips") != 0)
        GTEST_SKIP() << "vips is not installed";
    writePpm(photos + "/t.ppm", 40, 30, 200, 30, 30);
    // 40 x 30 pixels need 3 x 2 tiles of 16 x 16, and those at the right and lower edges reach
    // beyond the picture.
    ASSERT_EQ(run("vips copy '" + photos + "/t.ppm' '" + photos + "/tiles.tif[tile,tile-width=16,tile-height=16,compression=none]'"), 0);
    fs::remove(photos + "/t.ppm");
    Album* a = open(photos);
    ASSERT_EQ(count(a), 1);
    ASSERT_EQ(myGetAlbumContent(a, 0), 1);
    EXPECT_EQ(itemWord(a, 0, ALBUM_ITEM_IMAGE_W), 40);
    EXPECT_EQ(itemWord(a, 0, ALBUM_ITEM_IMAGE_H), 30);
    QimBlockInfo* thumb = nullptr;
    EXPECT_EQ(myGetAlbumItemProperty(a, 0, ALBUM_ITEM_THUMB, &thumb, sizeof thumb), 1);
    EXPECT_TRUE(thumb);
    myCloseAlbum(a);
}

// Fills the first band and starts a second one with the last thumbnail, then checks the headers
// that chain them in the file.
TEST_F(AlbumTest, TheTwoHundredTwentyEighthThumbnailStartsBandOne) {
    makeJpeg(photos + "/seed.jpg", 32, 24, false);
    for (int i = 0; i < 228; ++i)
        fs::copy_file(photos + "/seed.jpg", photos + "/p" + std::to_string(1000 + i) + ".jpg");
    fs::remove(photos + "/seed.jpg");
    Album* a = open(photos);
    ASSERT_EQ(count(a), 228);
    for (int i = 0; i < 228; ++i)
        ASSERT_EQ(myGetAlbumContent(a, i), 1);
    myCloseAlbum(a);
    qimAlbumShutdown();
    const auto d = readBytes(cacheFolder() + "/Photos");
    album::CacheFileHeader h;
    std::memcpy(&h, d.data(), sizeof h);
    EXPECT_STREQ(h.version, "1.0.0.21");
    EXPECT_EQ(std::string(h.folder), win(photos));
    EXPECT_EQ(h.bandCount, 2);
    EXPECT_EQ(h.itemCount, 228);
    album::BandHeader b0, b1;
    std::memcpy(&b0, d.data() + album::kHeaderBytes, sizeof b0);
    EXPECT_EQ(b0.count, 227);
    EXPECT_EQ(b0.used, 130109);
    EXPECT_EQ(b0.offset, 332);
    // Each band points to the next by file offset: the second begins where the extent of the first
    // ends, and an offset of 0 marks the last.
    EXPECT_EQ(b0.nextOffset, 332 + b0.extent);
    std::memcpy(&b1, d.data() + b0.nextOffset, sizeof b1);
    EXPECT_EQ(b1.id, 1);
    EXPECT_EQ(b1.count, 1);
    EXPECT_EQ(b1.offset, b0.nextOffset);
    EXPECT_EQ(b1.nextOffset, 0);
    EXPECT_EQ(uint64_t(b1.offset) + uint64_t(b1.extent), d.size());
}

}  // namespace

namespace {

// With the writer lock held elsewhere, cached data is still served and new folders still decoded,
// but the cache on disk stays as it was.
TEST_F(AlbumTest, WhileAnotherProcessWritesTheCacheThisOneOnlyReadsIt) {
    makeJpeg(photos + "/a.jpg", 64, 48, false);
    Album* a = open(photos);
    ASSERT_EQ(myGetAlbumContent(a, 0), 1);
    ASSERT_EQ(mySetAlbumItemProperty(a, 0, ALBUM_ITEM_CAPTION, "kept", 0), 1);
    myCloseAlbum(a);
    // The library has to let go of its own lock first, or the attempt to take it below would fail.
    qimAlbumShutdown();
    const auto index = readBytes(cacheFolder() + "/index.dat");
    const auto cache = readBytes(cacheFolder() + "/Photos");

    // Another writer holds the lock (a handle of its own excludes this one as
    // another process would).
    HANDLE other = CreateFileA((win(cacheFolder()) + "\\writer.lock").c_str(), GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    OVERLAPPED at{};
    // Locks one byte at offset 0; failing at once keeps the test from hanging when the lock is
    // taken.
    ASSERT_TRUE(LockFileEx(other, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at));

    fs::create_directories(sandbox() + "/More");
    makeJpeg(sandbox() + "/More/b.jpg", 30, 20, false);
    a = open(photos);
    ASSERT_EQ(myGetAlbumContent(a, 0), 1);
    EXPECT_EQ(itemWord(a, 0, ALBUM_ITEM_IMAGE_W), 64);
    char buf[255] = {};
    ASSERT_EQ(myGetAlbumItemProperty(a, 0, ALBUM_ITEM_CAPTION, buf, 255), 1);
    EXPECT_STREQ(buf, "kept");
    EXPECT_EQ(mySetAlbumItemProperty(a, 0, ALBUM_ITEM_CAPTION, "lost?", 0), 0) << "refused, not silently dropped";
    myCloseAlbum(a);
    Album* b = open(sandbox() + "/More");
    ASSERT_EQ(myGetAlbumContent(b, 0), 1);
    EXPECT_EQ(itemWord(b, 0, ALBUM_ITEM_IMAGE_W), 30);
    myCloseAlbum(b);
    qimAlbumShutdown();
    EXPECT_EQ(readBytes(cacheFolder() + "/index.dat"), index);
    EXPECT_EQ(readBytes(cacheFolder() + "/Photos"), cache);
    EXPECT_FALSE(fs::exists(cacheFolder() + "/More"));
    CloseHandle(other);
}

}  // namespace

namespace {

// Holds the entries that g_list points into, so it must not change while the library reads the
// list.
std::vector<FlsEntry> g_entries;
FlsList g_list;
int g_calls = 0;

// Plays the host program's callback: counts the calls and returns null for a folder with Nothing
// in its path. The list is a global because the returned pointer has to outlive the call.
FlsList* listFromCallback(AlbumPath folder) {
    ++g_calls;
    if (std::string(folder.text).find("Nothing") != std::string::npos)
        return nullptr;
    g_list = FlsList{nullptr, g_entries.data(), g_entries.data() + g_entries.size()};
    return &g_list;
}

// The entry starts zeroed, so copying at most one byte less than the field leaves a terminator;
// the other fields stay 0.
FlsEntry fls(const std::string& path) {
    FlsEntry e{};
    std::strncpy(e.path, path.c_str(), sizeof e.path - 1);
    return e;
}

// The callback replaces the folder listing: its order is kept and unusable entries are dropped.
TEST_F(AlbumTest, OpenCallbackGivesTheItemsInItsOrder) {
    fs::create_directories(sandbox() + "/Other");
    makeJpeg(photos + "/b.jpg", 50, 40, false);
    makeJpeg(sandbox() + "/Other/a.jpg", 40, 50, false);
    writeBytes(photos + "/c.txt", {1});
    // Besides the two pictures there are a file that doesn't exist, an unsupported type and a path
    // of 3 + 259 + 4 = 266 characters, over MAX_PATH. Having b.jpg before a.jpg shows that nothing
    // is sorted by name.
    g_entries = {fls(win(photos + "/b.jpg")), fls(win(photos + "/missing.jpg")), fls(win(photos + "/c.txt")),
                 fls(win(sandbox() + "/Other/a.jpg")), fls("Z:\\" + std::string(259, 'x') + ".jpg")};
    mySetOpenFlsCallBack(listFromCallback);
    // The test creates no such folder on disk; the items come from the callback alone.
    Album* a = open(sandbox() + "/Virtual");
    ASSERT_TRUE(a);
    EXPECT_EQ(g_calls, 1);
    ASSERT_EQ(count(a), 2);
    EXPECT_EQ(itemPath(a, 0), win(photos + "/b.jpg"));
    EXPECT_EQ(itemPath(a, 1), win(sandbox() + "/Other/a.jpg"));
    uint32_t size = 0;
    ASSERT_EQ(myGetAlbumItemProperty(a, 0, ALBUM_ITEM_SIZE, &size, 4), 1);
    // fls filled in the path alone, so the size has to come from the file itself.
    EXPECT_EQ(size, fs::file_size(photos + "/b.jpg"));
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(myGetAlbumContent(a, i), 1);
    EXPECT_EQ(itemWord(a, 1, ALBUM_ITEM_IMAGE_H), 50);
    myCloseAlbum(a);
    qimAlbumShutdown();

    // The cache knows the items by name through the callback's list.
    mySetOpenFlsCallBack(listFromCallback);
    a = open(sandbox() + "/Virtual");
    ASSERT_EQ(count(a), 2);
    QimBlockInfo* thumb = nullptr;
    EXPECT_EQ(myGetAlbumItemProperty(a, 1, ALBUM_ITEM_THUMB, &thumb, sizeof thumb), 1);
    EXPECT_TRUE(thumb);
    myCloseAlbum(a);

    // No list: a structured exception with code 0, and no album.
    bool thrown = false;
    try {
        open(sandbox() + "/Nothing");
    } catch (const lh::win32::StructuredException& e) {
        thrown = e.code() == 0;
    }
    EXPECT_TRUE(thrown);
    mySetOpenFlsCallBack(nullptr);
}

}  // namespace
