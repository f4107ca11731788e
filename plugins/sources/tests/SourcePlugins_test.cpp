// The album and removable-drive sources in the browser's folder tree: loaded
// from the data folder beside a library that is no source, albums made with
// the album library shown as folders of shortcuts and written back, and card
// folders of removable drives E: and G:.
#include "TreeFixture.h"

#include "folioset/Folioset.h"
#include "model/AlbumSave.h"
#include "model/SourcePluginHost.h"
#include "sources/SourcePluginExports.h"
#include "tree/TreeIds.h"
#include "util/BrowserFolders.h"
#include "util/ShellOps.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>

namespace tree_test {

namespace {

using namespace browser;

// A 4 x 4 24-bit picture file.
void writeBmp(const fs::path& file) {
    fs::create_directories(file.parent_path());
    // A row is 4 pixels of 3 bytes, 12 in all, already a multiple of four, so it needs no padding.
    const int w = 4, h = 4, stride = 12;
    BITMAPFILEHEADER fh = {};
    BITMAPINFOHEADER ih = {};
    // Stored low byte first, the number puts the letters BM at the start of the file.
    fh.bfType = 0x4D42;
    // The headers take 14 + 40 = 54 bytes, and the 4 rows of 12 bring the file to 102.
    fh.bfOffBits = sizeof fh + sizeof ih;
    fh.bfSize = fh.bfOffBits + stride * h;
    ih.biSize = sizeof ih;
    ih.biWidth = w;
    ih.biHeight = h;
    ih.biPlanes = 1;
    ih.biBitCount = 24;
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(&fh), sizeof fh);
    out.write(reinterpret_cast<const char*>(&ih), sizeof ih);
    std::string pixels(stride * h, '\x7f');
    out.write(pixels.data(), std::streamsize(pixels.size()));
}

// A failed lookup is recorded as a test failure, but the function still returns, then with an
// empty string.
std::string shareFolder() {
    char folder[MAX_PATH] = "";
    EXPECT_TRUE(FoliosetGetAlbumFolder(folder));
    return folder;
}

std::string albumFile(const std::string& name) { return shareFolder() + "\\" + name + ".fls"; }

// An album of the given photos (Windows paths), written by the album library.
void makeAlbum(const std::string& name, const std::vector<std::string>& photos) {
    // The records are built one per photo and must stay allocated until the album is written,
    // because the table below refers to them.
    std::vector<HGLOBAL> records;
    for (const std::string& photo : photos) {
        // A header of 40 bytes and 16 of pixels: a 2 x 2 picture at 24 bits has rows of 6 bytes,
        // padded to 8.
        HGLOBAL dib = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 40 + 16);
        auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
        *header = BITMAPINFOHEADER{40, 2, 2, 1, 24, 0, 16, 0, 0, 0, 0};
        GlobalUnlock(dib);
        records.push_back(BuildAlbumItem(dib, photo.c_str(), nullptr, 1, 1, 1));
        GlobalFree(dib);
        // A failed ASSERT leaves this helper only, not the test that called it; that is also why
        // the helper must return void.
        ASSERT_NE(records.back(), nullptr);
    }
    AlbumFileInfo info = {};
    // The title is cut to its field, while the file below keeps the whole name. A very long name
    // therefore gives an album whose title and file name differ.
    lstrcpynA(info.title, name.c_str(), kAlbumTitleBytes);
    info.count = static_cast<uint32_t>(records.size());
    // Room for at least one entry, so an album without photos still gets a block that can be
    // locked.
    info.records = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, std::max<size_t>(1, records.size()) * 4);
    auto* table = static_cast<uint8_t*>(GlobalLock(info.records));
    for (size_t i = 0; i < records.size(); ++i) {
        // The table holds 4-byte references and not the handles themselves, which are wider in a
        // 64-bit build.
        uint32_t ref = FoliosetRecordRef(records[i]);
        std::memcpy(table + i * 4, &ref, 4);
    }
    GlobalUnlock(info.records);
    ASSERT_TRUE(FoliosetWriteAlbum(0, albumFile(name).c_str(), &info));
    for (HGLOBAL record : records)
        GlobalFree(record);
    GlobalFree(info.records);
}

// The photo paths an album holds, read back through the album library.
std::vector<std::string> albumPhotos(const std::string& name) {
    // The first call passes no buffer and just asks for the count; the second fetches the entries
    // of 256 bytes each.
    int count = 0;
    if (!FLS_GetFileNameList(0, albumFile(name).c_str(), &count, nullptr, 0))
        return {};
    // The spare entry keeps the buffer from being empty. For an album without photos, data() could
    // otherwise be null, and the second call would look like another question for the count.
    std::vector<char> buffer(static_cast<size_t>(count + 1) * 256);
    FLS_GetFileNameList(0, albumFile(name).c_str(), &count, buffer.data(), 256);
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i)
        out.emplace_back(buffer.data() + i * 256);
    return out;
}

// Sorted, as the iterator's order isn't fixed and the tests compare whole lists.
std::vector<std::string> folderFiles(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The host path of a Z: or C: path (the sandbox's drives).
fs::path hostPath(const std::string& windows) {
    // "C:\p\a.bmp" becomes the sandbox's c folder plus "/p/a.bmp", and "Z:\tmp" becomes "/tmp". A
    // string too short to have a path part gives no rest, and any other drive gives an empty path.
    std::string rest = windows.size() > 2 ? windows.substr(2) : "";
    std::replace(rest.begin(), rest.end(), '\\', '/');
    const char drive = static_cast<char>(std::toupper(static_cast<unsigned char>(windows.empty() ? 0 : windows[0])));
    // The parts are joined as strings because the rest starts with a slash; the path operator
    // would take it as absolute and drop the sandbox.
    if (drive == 'C')
        return fs::path((Sandbox() / "c").string() + rest);
    return drive == 'Z' ? fs::path(rest) : fs::path();
}

// Reads the has-children value stored in the item, which decides on the expand mark. It doesn't
// count the item's actual children.
int childrenMark(HWND tree, HTREEITEM item) {
    TVITEMA tv = {};
    tv.mask = TVIF_CHILDREN | TVIF_HANDLE;
    tv.hItem = item;
    SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&tv));
    return tv.cChildren;
}

}  // namespace

// Puts the real album and removable-drive sources into the panel's data folder, gives the sandbox
// its drives and clears all albums. Tests make their albums with makeAlbum before MakePanel, so
// the sources find them at the start.
class SourcesTest : public TreeFixture {
protected:
    void SetUp() override {
        TreeFixture::SetUp();
        // Card readers E: and G:; F: is fixed.
        for (const char* folder : {"e", "g", "f"})
            fs::create_directories(Sandbox() / folder);
        std::string drives = "C=" + DriveC().string() + ";E=" + (Sandbox() / "e").string() +
                             ":removable;F=" + (Sandbox() / "f").string() + ";G=" + (Sandbox() / "g").string() +
                             ":removable";
        // Entries are letter=folder, divided by semicolons; ":removable" marks a card reader and a
        // drive without it counts as fixed. The variable is set here, before a test makes its
        // panel.
        setenv("LH_DRIVES", drives.c_str(), 1);
        // The real sources read the resource library and load the album library beside them.
        fs::path data = Sandbox() / "data";
        for (const char* name : {"LHBrowse_MyAlbum.pll", "LHBrowse_Removable.pll"})
            fs::copy_file(fs::path(LH_DIST) / name, data / name, fs::copy_options::overwrite_existing);
        for (const char* name : {"LhRes.dll", "Folioset.DLL"}) {
            // Creating a link fails when the name is already taken, so whatever is there goes
            // first; removing a missing file is no error.
            fs::remove(data / name);
            fs::create_symlink(fs::path(LH_DIST) / name, data / name);
        }
        ForgetAlbums();
    }
    // Clears both places an album leaves traces: the temporary folders of shortcuts and the share
    // folder with the album files. Either one left over would let an earlier test's albums show up
    // in a later list.
    void ForgetAlbums() {
        char base[MAX_PATH] = "";
        GetAlbumsTempFolder(base);
        DeleteFolderTree(base, 1);
        // The share folder's path has to be asked for before the folder is removed.
        fs::remove_all(hostPath(shareFolder()));
        shareFolder();  // made again
    }
    // Comes without a closing separator, so callers add the backslash themselves.
    static std::string Base() {
        char base[MAX_PATH] = "";
        GetAlbumsTempFolder(base);
        return base;
    }
    fs::path AlbumFolder(const std::string& name) { return hostPath(Base() + "\\" + name); }
    // Writes a real picture and returns the path Windows code sees: Photo("p/rose.bmp") makes the
    // file under drive C's host folder and gives "C:\p\rose.bmp".
    std::string Photo(const std::string& relative) {
        writeBmp(DriveC() / relative);
        std::string path = "C:\\" + relative;
        std::replace(path.begin(), path.end(), '/', '\\');
        return path;
    }
    // The message is sent, so the expansion has been handled when the call returns. Giving the
    // item back lets a test look up, expand and keep it in one line.
    HTREEITEM Expand(HTREEITEM item) {
        SendMessageA(Control(), TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
        return item;
    }
    HTREEITEM Collapse(HTREEITEM item) {
        SendMessageA(Control(), TVM_EXPAND, TVE_COLLAPSE | TVE_COLLAPSERESET, reinterpret_cast<LPARAM>(item));
        return item;
    }
};

// One library in the list lacks ConfirmPhotoSourceID and must vanish, while the other has it and
// stays. The two real sources come from the data folder that the fixture filled.
TEST_F(SourcesTest, TheTreeShowsBothSourcesAndDropsALibraryThatIsNoSource) {
    UsePlugins({"TestNotASource", "TestSelected2Source"});
    makeAlbum("Garden", {Photo("p/rose.bmp")});
    makeAlbum("Holiday", {Photo("p/beach.bmp"), Photo("p/hill.bmp")});
    MakePanel();
    HWND tree = Control();
    std::vector<std::string> roots = ChildTexts(nullptr);
    EXPECT_EQ(std::count(roots.begin(), roots.end(), "Not A Source"), 0);
    // The host's own list is checked as well as the tree, since a library could be missing from
    // view and still be held.
    EXPECT_EQ(SourcePlugins().FindByName("Not A Source"), -1);
    HTREEITEM albums = Child(nullptr, "My Albums");
    HTREEITEM drives = Child(nullptr, "Removable Disk");
    ASSERT_NE(albums, nullptr);
    ASSERT_NE(drives, nullptr);
    // A source without bHaveChild and bHaveSubFolder counts as having children.
    HTREEITEM second = Child(nullptr, "Second Source");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(childrenMark(tree, second), 1);

    // The album source leaves the has-children flag alone: no expand marks.
    Expand(albums);
    EXPECT_EQ(ChildTexts(albums), (std::vector<std::string>{"Garden.fls", "Holiday.fls"}));
    for (HTREEITEM album : {Child(albums, "Garden.fls"), Child(albums, "Holiday.fls")})
        EXPECT_EQ(childrenMark(tree, album), 0);
    // Holiday hasn't been selected yet, so its folder of shortcuts must come from listing the
    // albums alone.
    EXPECT_EQ(folderFiles(AlbumFolder("Holiday")),
              (std::vector<std::string>{"Shortcut to beach.lnk", "Shortcut to hill.lnk"}));

    // The drives: E: and G:, never the fixed F:.
    Expand(drives);
    EXPECT_EQ(ChildTexts(drives), (std::vector<std::string>{"E:", "G:"}));

    // Selecting an album shows its folder of shortcuts.
    Select(Child(albums, "Holiday.fls"));
    EXPECT_EQ(Last2038().text, Base() + "\\Holiday");
}

// Follows an edit the whole way: the album becomes a folder, a shortcut is added there by hand,
// and moving the selection away turns the folder back into the album file.
TEST_F(SourcesTest, APhotoAddedToAnAlbumFolderIsWrittenBackWhenTheAlbumIsLeft) {
    const std::string a = Photo("one/a.bmp"), b = Photo("two/a.bmp");
    makeAlbum("Trip", {a, b});
    MakePanel();
    HTREEITEM albums = Expand(Child(nullptr, "My Albums"));
    // Two photos of one file name: the second shortcut is numbered.
    EXPECT_EQ(folderFiles(AlbumFolder("Trip")),
              (std::vector<std::string>{"Shortcut to a.lnk", "Shortcut to a_0.lnk"}));

    Select(Child(albums, "Trip.fls"));
    const std::string added = Photo("three/c.bmp");
    // Made after the album is selected, so the source has to notice a change that took place while
    // the album was open.
    ASSERT_TRUE(CreateShortcut(added.c_str(), (Base() + "\\Trip\\Shortcut to c.lnk").c_str()));
    // Selecting any other item would do as leaving the album; the album file is read right
    // afterwards.
    Select(Tree()->FindDesktopRoot());
    std::vector<std::string> photos = albumPhotos("Trip");
    // The order in the album isn't part of the check. Sorted, the paths run one, three, two, which
    // is why the added photo stands in the middle.
    std::sort(photos.begin(), photos.end());
    EXPECT_EQ(photos, (std::vector<std::string>{a, added, b}));
}

// Drives the source through the host calls and not through the tree, so each step of a reload can
// be made separately.
TEST_F(SourcesTest, ReloadingListsEachAlbumOnceAndANewerAlbumRebuildsItsFolder) {
    makeAlbum("Garden", {Photo("p/rose.bmp")});
    makeAlbum(std::string(127, 'x'), {Photo("p/long.bmp")});
    MakePanel();
    HTREEITEM albums = Expand(Child(nullptr, "My Albums"));
    // The name longer than a title is not listed.
    EXPECT_EQ(ChildTexts(albums), (std::vector<std::string>{"Garden.fls"}));
    SourcePlugin* plugin = SourcePlugins().At(SourcePlugins().FindByName("My Albums"));
    ASSERT_NE(plugin, nullptr);
    // Written while the source is already registered, so it can appear only if the list is read
    // again.
    makeAlbum("Holiday", {Photo("p/beach.bmp")});
    // Unregistering has to drop the old names. If registering just added to them, Garden would
    // come back twice.
    SourcePluginHost::UnRegister(plugin->module);
    SourcePluginHost::Register(plugin->module);
    SourcePluginHost::FindChild(plugin->module, "My Albums", Control(), nullptr);
    std::vector<std::string> listed;
    char name[MAX_PATH] = "";
    int flag = 0;
    // The listing goes on while the answer is 1; FindChild above must come first to start it.
    while (SourcePluginHost::FindNextChild(plugin->module, name, &flag) == 1)
        listed.push_back(name);
    EXPECT_EQ(listed, (std::vector<std::string>{"Garden.fls", "Holiday.fls"}));

    // A stray file in the folder, then the album written after the folder's
    // shortcuts: the next listing rebuilds the folder from the album.
    std::ofstream(AlbumFolder("Garden") / "stray.txt") << "x";
    const fs::path album = hostPath(albumFile("Garden"));
    // Moves the album's time an hour ahead of where it was, so it is clearly newer than the
    // shortcuts even when the file system keeps coarse times.
    fs::last_write_time(album, fs::last_write_time(album) + std::chrono::hours(1));
    SourcePluginHost::FindChild(plugin->module, "My Albums", Control(), nullptr);
    // The names aren't needed here. The listing is run to its end because fetching the albums is
    // what brings their folders up to date.
    while (SourcePluginHost::FindNextChild(plugin->module, name, &flag) == 1) {
    }
    EXPECT_EQ(folderFiles(AlbumFolder("Garden")), (std::vector<std::string>{"Shortcut to rose.lnk"}));
}

namespace {

// The tree window's own messages from the sources (2724, 2725) are recorded.
std::vector<std::pair<UINT, WPARAM>> g_treeMessages;
// The tree's former window procedure, saved by MakeTree so that recordingTree can pass messages
// on.
WNDPROC g_treeProc = nullptr;
// Keeps the two source messages from the plain tree control and answers 0 for them; all others go
// to the former procedure, so the tree works as usual.
LRESULT CALLBACK recordingTree(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kMsgSourceIncludeSubfolders || message == kMsgSourceRebuildNode) {
        g_treeMessages.emplace_back(message, wParam);
        return 0;
    }
    return CallWindowProcA(g_treeProc, window, message, wParam, lParam);
}

}  // namespace

// Calls the removable source's exports directly on a tree of its own, without a panel between
// them. The test thus plays the host: it hands over the tree window, inserts the upper items and
// frees the records the source attaches.
class RemovableTest : public SourcesTest {
protected:
    void SetUp() override {
        SourcesTest::SetUp();
        // The record is a global that outlives a test, so it is cleared before each one.
        g_treeMessages.clear();
        library_ = LoadLibraryA((Host().dataFolder + "LHBrowse_Removable.pll").c_str());
        ASSERT_NE(library_, nullptr);
    }
    // The tree goes before the library and before the base fixture's windows. Both handles are
    // checked because a test may make no tree, and TearDown also runs after a failed SetUp.
    void TearDown() override {
        if (tree_)
            DestroyWindow(tree_);
        if (library_)
            FreeLibrary(library_);
        SourcesTest::TearDown();
    }
    // The caller names the function type and nothing compares it with the export, so the two must
    // agree. A missing export gives null.
    template <typename Fn>
    Fn Entry(const char* name) {
        return reinterpret_cast<Fn>(GetProcAddress(library_, name));
    }
    // Subclasses the new tree so that messages from the source can be recorded. The tree is a
    // child of the fixture's main window.
    HWND MakeTree() {
        tree_ = CreateWindowExA(0, WC_TREEVIEWA, "", WS_CHILD | WS_VISIBLE, 0, 0, 200, 300, main_, nullptr, nullptr,
                                nullptr);
        g_treeProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(tree_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&recordingTree)));
        return tree_;
    }
    // Sets the text alone, so the item's lParam stays zero. That is how items made here differ
    // from those the source adds, which carry a record. The control copies the text, so the
    // const_cast leads to no write.
    HTREEITEM Insert(HTREEITEM parent, const char* text) {
        TVINSERTSTRUCTA insert = {};
        insert.hParent = parent;
        insert.hInsertAfter = TVI_LAST;
        insert.item.mask = TVIF_TEXT;
        insert.item.pszText = const_cast<char*>(text);
        return reinterpret_cast<HTREEITEM>(SendMessageA(tree_, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)));
    }
    // Walks the direct children in the order the tree shows them, so comparing the result also
    // checks the sorting.
    std::vector<std::string> Texts(HTREEITEM parent) {
        std::vector<std::string> out;
        for (auto item = reinterpret_cast<HTREEITEM>(
                 SendMessageA(tree_, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(parent)));
             item; item = reinterpret_cast<HTREEITEM>(
                       SendMessageA(tree_, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item))))
            out.push_back(TextOf(item));
        return out;
    }
    std::string TextOf(HTREEITEM item) {
        char text[MAX_PATH] = "";
        TVITEMA tv = {};
        tv.mask = TVIF_TEXT | TVIF_HANDLE;
        tv.hItem = item;
        tv.pszText = text;
        tv.cchTextMax = MAX_PATH;
        SendMessageA(tree_, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&tv));
        return text;
    }
    // Compares the exact text, case included, and gives the first match or null.
    HTREEITEM ChildNamed(HTREEITEM parent, const std::string& text) {
        for (auto item = reinterpret_cast<HTREEITEM>(
                 SendMessageA(tree_, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(parent)));
             item; item = reinterpret_cast<HTREEITEM>(
                       SendMessageA(tree_, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item))))
            if (TextOf(item) == text)
                return item;
        return nullptr;
    }
    // Fills in just the handle and the lParam; the other fields are zero. The result is a copy, so
    // it has to be read again once the source has changed the item.
    TVITEMA Node(HTREEITEM item) {
        TVITEMA tv = {};
        tv.mask = TVIF_HANDLE | TVIF_PARAM;
        tv.hItem = item;
        SendMessageA(tree_, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&tv));
        return tv;
    }
    // The folder items' records are ours to free here (no host does it).
    void FreeRecords(HTREEITEM parent) {
        // Goes down first and then frees the item's own record. An item without one is passed
        // over, but its children are still visited; the parent given is not freed itself.
        for (auto item = reinterpret_cast<HTREEITEM>(
                 SendMessageA(tree_, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(parent)));
             item; item = reinterpret_cast<HTREEITEM>(
                       SendMessageA(tree_, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)))) {
            FreeRecords(item);
            if (auto* record = reinterpret_cast<ShellTreeItem*>(Node(item).lParam)) {
                // The folder reference and both id lists belong to the record and must go before
                // it. The tree items keep their old lParam values afterwards, so this has to be
                // the last use of the records.
                record->parentFolder->Release();
                CoTaskMemFree(record->relative);
                CoTaskMemFree(record->fromBase);
                CoTaskMemFree(record);
            }
        }
    }

    HMODULE library_ = nullptr;
    HWND tree_ = nullptr;
};

// Walks through the exports in a host's order: confirm, name, list the drives, select, refresh.
// What the source sends to the tree is compared after each step that may send something.
TEST_F(RemovableTest, DrivesFromBOnAndTheMessagesToTheTree) {
    // A: is removable too, and never offered.
    fs::create_directories(Sandbox() / "a");
    // Adds A: to the drives the fixture already set, so only its letter can be the reason it is
    // missing from the list.
    setenv("LH_DRIVES", (std::string(getenv("LH_DRIVES")) + ";A=" + (Sandbox() / "a").string() + ":removable").c_str(),
           1);
    auto refresh = Entry<bRefreshFn>("bRefresh");
    ASSERT_NE(refresh, nullptr);
    // No tree window known yet: nothing is sent.
    EXPECT_EQ(refresh(3, 0, 0), 0);
    EXPECT_TRUE(g_treeMessages.empty());

    HWND tree = MakeTree();
    // The first argument tells the source which tree window to use; before this call bRefresh had
    // nowhere to send.
    ASSERT_EQ(Entry<ConfirmPhotoSourceIDFn>("ConfirmPhotoSourceID")(tree, 0, 0), 1);
    char name[MAX_PATH] = "";
    Entry<GetDescripationNameFn>("GetDescripationName")(name);
    EXPECT_STREQ(name, "Removable Disk");
    EXPECT_EQ(Entry<bHaveChildFn>("bHaveChild")(), 1);
    char before[MAX_PATH] = "";
    GetCurrentDirectoryA(MAX_PATH, before);
    ASSERT_EQ(Entry<FindChildFn>("FindChild")(name, tree, nullptr), 1);
    char after[MAX_PATH] = "";
    GetCurrentDirectoryA(MAX_PATH, after);
    EXPECT_STREQ(after, before) << "the probe puts the current drive back";
    auto next = Entry<FindNextChildFn>("FindNextChild");
    std::vector<std::string> drives;
    char drive[MAX_PATH] = "";
    // The flag goes back to 0 before every call, so the 1 expected below was written by that call
    // and isn't left from the drive before.
    for (int flag = 0; next(0, &flag, drive) == 1; flag = 0) {
        drives.push_back(drive);
        EXPECT_EQ(flag, 1);
    }
    EXPECT_EQ(drives, (std::vector<std::string>{"E:", "G:"}));

    auto selected = Entry<ItemSelectedFn>("ItemSelected");
    char folder[MAX_PATH] = "";
    // The source's own node counts as handled, yet gives an empty folder and sends nothing.
    EXPECT_EQ(selected(name, nullptr, folder), 1);
    EXPECT_STREQ(folder, "");
    EXPECT_TRUE(g_treeMessages.empty()) << "the source's own node asks for no subfolders";
    EXPECT_EQ(selected("E:", nullptr, folder), 1);
    EXPECT_STREQ(folder, "E:");
    // No message loop runs between the call and this check, so the message has to be sent, not
    // posted.
    EXPECT_EQ(g_treeMessages, (std::vector<std::pair<UINT, WPARAM>>{{kMsgSourceIncludeSubfolders, 0}}));

    g_treeMessages.clear();
    EXPECT_EQ(refresh(3, 0, 0), 1);
    // The first argument of bRefresh, 3 here, comes back as the message's wParam.
    EXPECT_EQ(g_treeMessages, (std::vector<std::pair<UINT, WPARAM>>{{kMsgSourceRebuildNode, 3}}));
}

// For a node in the tree, FindChild inserts the subfolders itself, unlike the drives, which are
// fetched one by one. Each level depends on the one before, as the record the source put on an
// item is what leads to its own subfolders and path.
TEST_F(RemovableTest, ACardsFoldersFillTheTreeInTheShellsOrderAndGiveTheirPaths) {
    // Chosen to tell the orders apart: comparing bytes would put Zoo before apple, as capitals
    // come first, while the shell ignores case.
    for (const char* folder : {"Photos/2004", "Photos/1999", "Photos/Zoo", "Photos/apple", "DCIM"})
        fs::create_directories(Sandbox() / "e" / folder);
    std::ofstream(Sandbox() / "e" / "Photos" / "note.txt") << "not a folder";
    HWND tree = MakeTree();
    Entry<ConfirmPhotoSourceIDFn>("ConfirmPhotoSourceID")(tree, 0, 0);
    // Builds the levels above the card's folders by hand; none of these three items has a record.
    HTREEITEM top = Insert(TVI_ROOT, "Desktop");
    HTREEITEM source = Insert(top, "Removable Disk");
    HTREEITEM e = Insert(source, "E:");
    auto find = Entry<FindChildFn>("FindChild");
    TVITEMA node = Node(e);
    ASSERT_EQ(find("E:", tree, &node), 1);
    EXPECT_EQ(Texts(e), (std::vector<std::string>{"DCIM", "Photos"}));
    HTREEITEM photos = ChildNamed(e, "Photos");
    ASSERT_NE(photos, nullptr);
    node = Node(photos);
    // Without a record on the item the next call couldn't tell which Photos folder is meant, so
    // the test stops here.
    ASSERT_NE(node.lParam, 0);
    ASSERT_EQ(find("Photos", tree, &node), 1);
    EXPECT_EQ(Texts(photos), (std::vector<std::string>{"1999", "2004", "apple", "Zoo"}));

    NMTREEVIEWA notice = {};
    // Only the newly selected item is filled in. The text "2004" doesn't say where the folder
    // lies, so the full path must come from the item's record.
    notice.itemNew = Node(ChildNamed(photos, "2004"));
    char folder[MAX_PATH] = "";
    EXPECT_EQ(Entry<ItemSelectedFn>("ItemSelected")("2004", &notice, folder), 1);
    EXPECT_STREQ(folder, "E:\\Photos\\2004");
    // An item without a record gives no folder.
    notice.itemNew = Node(top);
    folder[0] = '\0';
    EXPECT_EQ(Entry<ItemSelectedFn>("ItemSelected")("Desktop", &notice, folder), 0);
    // Last, because the calls above still read the records. Starting at the top item reaches every
    // folder the source added.
    FreeRecords(top);
}

}  // namespace tree_test
