// The photo search: wildcard matching, how the roots text becomes roots, the
// worker that fills the list, and the album name it proposes.
#include "model/PhotoList.h"

#include "support/ModuleShell.h"
#include "util/BrowserFolders.h"
#include "util/ShellPidlHelper.h"
#include "win32/headless_input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace browser;
using Clock = std::chrono::steady_clock;

std::string windowsPath(const fs::path& host) {
    std::string path = "Z:" + host.string();
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

// LH_SANDBOX must be set before the tests run; getenv returns null otherwise, and a path cannot be
// built from null.
fs::path sandbox() { return std::getenv("LH_SANDBOX"); }

// The JPEG is made once per process by the first caller and shared afterwards, so tests copy it
// and leave the original alone. It needs the cjpeg tool on the search path.
const fs::path& sampleJpeg() {
    static fs::path jpeg = [] {
        fs::path ppm = sandbox() / "search_sample.ppm", out = sandbox() / "search_sample.jpg";
        // A binary PPM has three bytes per pixel, so 8 x 6 takes 144 bytes after the header. The
        // stream is a temporary that is closed at the end of this statement, so the file is
        // complete on disk before cjpeg reads it.
        std::ofstream(ppm, std::ios::binary) << "P6\n8 6\n255\n" << std::string(8 * 6 * 3, '\x50');
        EXPECT_EQ(std::system(("cjpeg -outfile '" + out.string() + "' '" + ppm.string() + "'").c_str()), 0);
        return out;
    }();
    return jpeg;
}

// A sandbox folder of copies of the sample photo and nothing else.
fs::path makeFolder(const std::string& name, const std::vector<std::string>& files) {
    fs::path folder = sandbox() / name;
    // Leftovers of an earlier run would turn up as extra results, so the folder starts out empty.
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (const std::string& f : files) {
        // A name may carry a subfolder, as "2004/inner.jpg" does; its parent has to exist before
        // the copy.
        fs::create_directories((folder / f).parent_path());
        fs::copy_file(sampleJpeg(), folder / f, fs::copy_options::overwrite_existing);
    }
    return folder;
}

// Drains the calling thread's queue without waiting for more. Messages posted to the host's
// windows reach SearchHost::Proc only through a loop like this one.
void pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// Records the messages of the search; the tree window answers 2124 with the
// removable node's folders and counts 2126.
class SearchHost : public PhotoListHost {
public:
    // Both windows share one class and one procedure, which tells them apart by handle. The class
    // stays registered after the first host, so the result of later registrations is not looked
    // at.
    SearchHost() {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = &SearchHost::Proc;
        wc.lpszClassName = "PhotoSearchTestHost";
        RegisterClassA(&wc);
        window = CreateWindowExA(0, wc.lpszClassName, "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        tree = CreateWindowExA(0, wc.lpszClassName, "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        // Messages sent during creation arrive before this pointer is set; Proc finds null then
        // and passes them to DefWindowProcA.
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        SetWindowLongPtrA(tree, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~SearchHost() override {
        DestroyWindow(window);
        DestroyWindow(tree);
    }
    HWND ModuleWindow() override { return window; }
    HWND ActiveScreen() override { return window; }
    HWND FolderTreeWindow() override { return tree; }
    void ShowStatus(const char* text) override {
        // The status lines share the lock with Proc, so a call from the worker thread cannot
        // collide with a message being recorded.
        std::lock_guard lock(mutex);
        statuses.emplace_back(text);
    }
    int AlbumFolder(char* out) override {
        lstrcpynA(out, albumFolder.c_str(), MAX_PATH);
        // An empty albumFolder plays the part of having no album folder: the answer is 0 and the
        // text is empty.
        return albumFolder.empty() ? 0 : 1;
    }
    void ShowSearchError(const char* text, const char*) override { errors.emplace_back(text); }

    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM w, LPARAM l) {
        auto* self = reinterpret_cast<SearchHost*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
        if (!self || message < 2024 || message > 2523)
            return DefWindowProcA(hwnd, message, w, l);
        // The tree's messages are answered here and kept out of the recorded ones, so the tests
        // compare only what the module window was told.
        if (hwnd == self->tree) {
            if (message == 2124 && w) {
                // The answer is a run of strings, each closed by a null, with one more null at the
                // end: "A" and "B" become A, null, B, null, null. The caller passes its buffer in
                // w and the buffer's size in l, which limits the copy.
                std::string list;
                for (const std::string& f : self->removable)
                    list += f + '\0';
                list += '\0';
                std::memcpy(reinterpret_cast<char*>(w), list.data(), std::min<std::size_t>(list.size(), l));
                return 1;
            }
            if (message == 2126)
                ++self->albumsPrepared;
            return 0;
        }
        // The mutex is not recursive. GetCount and IsSearching are called below while it is held,
        // so they must not lead back on this thread into ShowStatus or into another message to
        // this window.
        std::lock_guard lock(self->mutex);
        // The count and the running flag are taken at the moment the message is handled; read
        // after the search, they would show only its end state.
        if (message == 2040 && self->list)
            self->countsWhileRunning.push_back({self->list->GetCount(), self->list->IsSearching()});
        // The text behind l belongs to the sender, so it is copied at once instead of keeping the
        // pointer.
        if (message == 2113 && w == 5 && l)
            self->proposed.push_back(reinterpret_cast<const char*>(l));
        self->messages.push_back({message, w});
        return 0;
    }

    HWND window = nullptr, tree = nullptr;
    PhotoList* list = nullptr;
    std::mutex mutex;
    std::vector<std::pair<UINT, WPARAM>> messages;
    std::vector<std::pair<int, int>> countsWhileRunning;
    std::vector<std::string> proposed, statuses, errors, removable;
    std::string albumFolder;
    int albumsPrepared = 0;
};

// Each test gets a fresh host and list. The list works through a pointer to the host, so it has to
// go first; TearDown sees to that, and the member order below does the same.
class PhotoSearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::path lhres = fs::path(LHRES_DIST_DIR) / "LhRes.dll";
        // Loaded before the list is built and unloaded after it is gone, so the list can use
        // resources for its whole life.
        ASSERT_EQ(ResLibrary::Load(windowsPath(lhres).c_str()), 1);
        list = std::make_unique<PhotoList>();
        list->SetHost(&host);
        list->viewMode = 3;
        host.list = list.get();
    }
    void TearDown() override {
        list.reset();
        ResLibrary::Unload();
    }

    static SearchRequest request(const std::string& roots, const std::string& text, int names, int descriptions) {
        // The structure is zeroed first, so fields not set here are 0. lstrcpynA cuts at MAX_PATH
        // - 1 characters, so all the roots of one request, bars included, have to fit in 259.
        SearchRequest r = {};
        lstrcpynA(r.roots, roots.c_str(), MAX_PATH);
        lstrcpynA(r.text, text.c_str(), MAX_PATH);
        r.matchNames = names;
        r.matchDescriptions = descriptions;
        return r;
    }

    // Waits while still handling window messages, since a worker that sends to this thread's
    // windows would otherwise be stuck. 6000 rounds of 5 ms give the search at least 30 seconds
    // before the test fails.
    void waitForSearch() {
        for (int i = 0; i < 6000 && list->IsSearching(); ++i) {
            pump();
            Sleep(5);
        }
        ASSERT_EQ(list->IsSearching(), 0) << "search did not end";
        // Messages posted just before the worker ended may still be queued; this last round brings
        // them to the host before the test looks at its records.
        pump();
    }

    // Returns what StartSearch answered, 1 for started and 0 for refused. After a refusal the wait
    // ends at once. The request lives until the wait is over.
    int search(const std::string& roots, const std::string& text, int names = 1, int descriptions = 0) {
        SearchRequest r = request(roots, text, names, descriptions);
        int answer = list->StartSearch(&r);
        waitForSearch();
        return answer;
    }

    // Gives bare file names in sorted order, so the expectations depend neither on the sandbox's
    // path nor on the order in which the disk lists its files. In a path without a backslash, npos
    // + 1 wraps to 0 and the whole text is kept.
    std::vector<std::string> found() {
        std::vector<std::string> out;
        for (int i = 0; i < list->GetCount(); ++i) {
            char path[MAX_PATH] = "";
            list->GetItemStoredPath(path, i);
            std::string p = path;
            out.push_back(p.substr(p.find_last_of('\\') + 1));
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    // Declared before the list and therefore destroyed after it, even if TearDown should not get
    // to reset the list.
    SearchHost host;
    std::unique_ptr<PhotoList> list;
};

TEST(PhotoSearchMatching, WildcardsAndThePatternSearch) {
    struct Case {
        const char* text;
        const char* pattern;
        int caseSensitive;
        int expected;
    };
    // The pattern has to cover the whole text: "h?liday" fits "Holiday" but not "Holiday.jpg".
    // Pieces between stars may not overlap, so "*aa*aa*" needs four letters and fails on "aaa".
    // Several stars in a row count as one.
    const Case cases[] = {
        {"Holiday.jpg", "*day*", 0, 1},   {"Holiday.jpg", "*DAY*", 0, 1},   {"Holiday.jpg", "*DAY*", 1, 0},
        {"Holiday.jpg", "h?liday", 0, 0}, {"Holiday", "h?liday", 0, 1},     {"", "", 0, 1},
        {"a", "", 0, 0},                  {"", "*", 0, 1},                  {"abc", "a***c", 0, 1},
        {"abc", "**", 0, 1},              {"abcd", "*b?d", 0, 1},           {"abcd", "*b?e", 0, 0},
        {"abcabd", "*ab?", 0, 1},         {"xaxbx", "*a*b*", 0, 1},         {"xbxax", "*a*b*", 0, 0},
        {"ab", "a*b*c", 0, 0},            {"aaa", "*aa*aa*", 0, 0},         {"aaaa", "*aa*aa*", 0, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchWildcard(c.text, c.pattern, c.caseSensitive), c.expected) << c.text << " ~ " << c.pattern;
    // A null text matches nothing, not even "*", whereas the empty text in the table does match
    // it.
    EXPECT_EQ(MatchWildcard(nullptr, "*", 0), 0);
    EXPECT_EQ(MatchWildcard("a", nullptr, 0), 0);
    EXPECT_EQ(MatchWildcardNoCase("HOLIDAY", "*day"), 1);

    struct Find {
        const char* text;
        const char* pattern;
        int start;
        int expected;
    };
    // The answer is the index of the first hit at or after start, counted from the beginning of
    // the text, or -1. A question mark fits any character. The empty pattern is found at start
    // itself while that lies within the text: 2 gives 2 in "abc", but 4 gives -1. In "aabaabaaab"
    // the pattern "aaab" begins only at 6, after two near misses.
    const Find finds[] = {
        {"abcabd", "abd", 0, 3}, {"aabaabaaab", "aaab", 0, 6}, {"abcabd", "ab", 1, 3}, {"abc", "", 2, 2},
        {"abc", "a?c", 0, 0},    {"xa?b", "a?b", 0, 1},        {"abc", "abc", 1, -1},  {"abc", "b", -1, -1},
        {"abc", "", 4, -1},      {"abc", "d", 0, -1},
    };
    for (const Find& f : finds)
        EXPECT_EQ(FindPattern(f.text, f.pattern, f.start), f.expected) << f.text << " / " << f.pattern << " @" << f.start;
    EXPECT_EQ(FindPattern(nullptr, "a", 0), -1);
    EXPECT_EQ(FindPattern("a", nullptr, 0), -1);
}

// The steps build on each other: each album file written here changes the next answer, so their
// order matters. The name is cut at the dot and then numbered from 1 until no .fls file has it.
TEST(PhotoSearchMatching, AlbumNameProposals) {
    fs::path folder = sandbox() / "ProposalAlbums";
    fs::remove_all(folder);  // the albums of this case run before in the process
    fs::create_directories(folder);
    const std::string albums = windowsPath(folder);
    EXPECT_EQ(ProposeAlbumNameFor("a.b", albums.c_str(), "New Album"), "a");
    std::ofstream(folder / "a.fls") << "x";
    EXPECT_EQ(ProposeAlbumNameFor("a.b", albums.c_str(), "New Album"), "a1");
    std::ofstream(folder / "a1.fls") << "x";
    EXPECT_EQ(ProposeAlbumNameFor("a.b", albums.c_str(), "New Album"), "a2");
    // A text with a wildcard, or with nothing before its dot, yields no usable name, and the
    // default passed as the third argument is taken instead.
    EXPECT_EQ(ProposeAlbumNameFor("*", albums.c_str(), "New Album"), "New Album");
    EXPECT_EQ(ProposeAlbumNameFor("ho?day", albums.c_str(), "New Album"), "New Album");
    EXPECT_EQ(ProposeAlbumNameFor(".jpg", albums.c_str(), "New Album"), "New Album");
    // Characters a file name may not hold go before the album file is looked for.
    EXPECT_EQ(ProposeAlbumNameFor("x/y:z", albums.c_str(), "New Album"), "xyz");
    // The bar is dropped, which leaves "a"; a.fls and a1.fls were written above, so the first free
    // name is a2.
    EXPECT_EQ(ProposeAlbumNameFor("a|", albums.c_str(), "New Album"), "a2");
}

TEST_F(PhotoSearchTest, RootsAreParsedAtTheirBarsAndCoverTheirSubfolders) {
    fs::path one = makeFolder("RootOne", {"one.jpg", "2004/inner.jpg"});
    fs::path two = makeFolder("RootTwo", {"two.jpg"});
    const std::string a = windowsPath(one), b = windowsPath(two);

    // Each bar closes one root, so the last root needs a bar as well. The subfolder 2004 is not
    // named, yet inner.jpg is found through its parent.
    EXPECT_EQ(search(a + "|" + b + "|", "*"), 1);
    EXPECT_EQ(found(), (std::vector<std::string>{"inner.jpg", "one.jpg", "two.jpg"}));
    // Text after the last bar is no root.
    EXPECT_EQ(search(a + "|" + b, "*"), 1);
    EXPECT_EQ(found(), (std::vector<std::string>{"inner.jpg", "one.jpg"}));
    // A folder inside another is searched once, whichever comes first.
    EXPECT_EQ(search(a + "|" + a + "\\2004|", "*"), 1);
    EXPECT_EQ(found(), (std::vector<std::string>{"inner.jpg", "one.jpg"}));
    // A blank segment is skipped and the spaces around a path are trimmed. Here the inner folder
    // comes first and its parent second.
    EXPECT_EQ(search(" | " + a + "\\2004 |" + a + "|", "*"), 1);
    EXPECT_EQ(found(), (std::vector<std::string>{"inner.jpg", "one.jpg"}));
    // The roots are used up by the search, so the direct calls below start from an empty list.
    EXPECT_TRUE(list->SearchRoots().empty());

    // Adding the parent after its subfolder replaces the subfolder; adding either one again
    // changes nothing, because the parent already covers both.
    list->AddSearchRoot((a + "\\2004").c_str());
    list->AddSearchRoot(a.c_str());
    EXPECT_EQ(list->SearchRoots(), (std::vector<std::string>{a}));
    list->AddSearchRoot((a + "\\2004").c_str());
    list->AddSearchRoot(a.c_str());
    EXPECT_EQ(list->SearchRoots(), (std::vector<std::string>{a}));
    // A root written with its backslash (a drive's) does not cover its subfolders.
    list->AddSearchRoot("Z:\\");
    EXPECT_EQ(list->SearchRoots(), (std::vector<std::string>{a, "Z:\\"}));
    // A null root is ignored, and the two roots added before stay.
    list->AddSearchRoot(nullptr);
    EXPECT_EQ(list->SearchRoots().size(), 2u);
}

// A request is taken whole or not at all: one folder that does not exist refuses it, even when a
// good one was read before it.
TEST_F(PhotoSearchTest, ABadSegmentRefusesTheSearchAndLeavesNoRoots) {
    fs::path one = makeFolder("RootGood", {"good.jpg"});
    const std::string good = windowsPath(one), bad = windowsPath(sandbox() / "NoSuchFolder");
    EXPECT_EQ(list->StartSearch(nullptr), 0);
    EXPECT_EQ(search(good + "|" + bad + "|", "*"), 0);
    ASSERT_EQ(host.errors.size(), 1u);
    // The message names the folder that failed, so the user can tell which of several roots is
    // meant.
    EXPECT_NE(host.errors[0].find(bad), std::string::npos) << host.errors[0];
    EXPECT_TRUE(list->SearchRoots().empty());
    // Nothing but blanks and bars: no root, no search, no message.
    EXPECT_EQ(search(" | |", "*"), 0);
    EXPECT_EQ(host.errors.size(), 1u);
    // The next search holds none of the refused request's roots.
    fs::path other = makeFolder("RootOther", {"other.jpg"});
    EXPECT_EQ(search(windowsPath(other) + "|", "*"), 1);
    EXPECT_EQ(found(), (std::vector<std::string>{"other.jpg"}));
}

TEST_F(PhotoSearchTest, NodeNamesExpandToTheirFolders) {
    // Node names come from the resource library, so the test asks for the same text that
    // ExpandSpecialRoot compares with instead of spelling it out.
    auto string = [](int id) {
        char text[MAX_PATH] = "";
        ResLibrary::LoadString(id, text, MAX_PATH);
        return std::string(text);
    };
    // The computer node: every drive there is.
    {
        // The computer node goes by the name the shell displays for it, so the name is fetched
        // from the shell. The id list and the desktop folder are released once the name is copied.
        IShellFolder* desktop = nullptr;
        LPITEMIDLIST drives = nullptr;
        ASSERT_TRUE(SUCCEEDED(SHGetDesktopFolder(&desktop)) && desktop);
        ASSERT_TRUE(SUCCEEDED(SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, &drives)) && drives);
        char name[MAX_PATH] = "";
        ShellPidlHelper helper;
        ASSERT_TRUE(helper.GetDisplayName(desktop, drives, SHGDN_NORMAL, name, MAX_PATH));
        CoTaskMemFree(drives);
        desktop->Release();
        EXPECT_EQ(list->ExpandSpecialRoot(name), 1);
        char letters[MAX_PATH + 1] = {};
        GetLogicalDriveStringsA(MAX_PATH, letters);
        // The drive strings stand one after another, each closed by a null, and an empty one ends
        // the run. A drive whose root has no attributes, such as one without a disk, is not
        // expected among the roots.
        std::vector<std::string> expected;
        for (const char* d = letters; *d; d += std::strlen(d) + 1)
            if (GetFileAttributesA(d) != INVALID_FILE_ATTRIBUTES)
                expected.push_back(d);
        EXPECT_EQ(list->SearchRoots(), expected);
    }

    // The removable node: the tree's folders of that node, those that exist.
    fs::path card = makeFolder("CardFolder", {"c.jpg"});
    // GoneCard is never created, so it has to drop out although the tree names it.
    host.removable = {windowsPath(card), windowsPath(sandbox() / "GoneCard")};
    // Roots add up over several ExpandSpecialRoot calls. Without this request, the drives found
    // above would still stand in the list beside the card's folder.
    SearchRequest none = request("", "*", 1, 0);
    list->StartSearch(&none);  // empties the roots
    EXPECT_EQ(list->ExpandSpecialRoot(string(93).c_str()), 1);
    EXPECT_EQ(list->SearchRoots(), (std::vector<std::string>{windowsPath(card)}));

    // The albums node: the working folders whose album file exists.
    char temp[MAX_PATH] = "";
    ASSERT_TRUE(GetAlbumsTempFolder(temp));
    fs::path share = sandbox() / "SearchShare";
    fs::create_directories(share);
    std::ofstream(share / "Kept.fls") << "x";
    // The share is where the album files are looked for. This variable and the library path set
    // next hold for the whole process, so both are taken back at the end of the test.
    setenv("FAKE_FOLIOSET_SHARE", (windowsPath(share) + "\\").c_str(), 1);
    browser_testing::SetFoliosetLibraryPath(FAKE_FOLIOSET_PATH);
    CreateDirectoryA(temp, nullptr);
    // Two working folders, but only Kept has an album file of its name in the share; Orphan must
    // be left out.
    CreateDirectoryA((std::string(temp) + "\\Kept").c_str(), nullptr);
    CreateDirectoryA((std::string(temp) + "\\Orphan").c_str(), nullptr);
    list->StartSearch(&none);
    EXPECT_EQ(list->ExpandSpecialRoot(string(88).c_str()), 1);
    // The tree was told once, by message 2126, to prepare the albums.
    EXPECT_EQ(host.albumsPrepared, 1);
    EXPECT_EQ(list->SearchRoots(), (std::vector<std::string>{std::string(temp) + "\\Kept"}));

    // The sources node: both of them together; with neither, no node.
    list->StartSearch(&none);
    EXPECT_EQ(list->ExpandSpecialRoot(string(87).c_str()), 1);
    EXPECT_EQ(list->SearchRoots(), (std::vector<std::string>{windowsPath(card), std::string(temp) + "\\Kept"}));
    // Both sources are emptied, the albums by deleting only the .fls file: the working folder Kept
    // is still on disk and must not count without it.
    host.removable.clear();
    fs::remove(share / "Kept.fls");
    list->StartSearch(&none);
    EXPECT_EQ(list->ExpandSpecialRoot(string(87).c_str()), 0);

    // An ordinary folder name and null are both answered with 0, which marks them as no node.
    EXPECT_EQ(list->ExpandSpecialRoot("Some Folder"), 0);
    EXPECT_EQ(list->ExpandSpecialRoot(nullptr), 0);
    browser_testing::SetFoliosetLibraryPath(nullptr);
    unsetenv("FAKE_FOLIOSET_SHARE");
}

TEST_F(PhotoSearchTest, ResultsComeWhileTheWorkerRunsAndNameTheAlbum) {
    std::vector<std::string> files;
    for (int i = 0; i < 12; ++i)
        files.push_back("trip.b" + std::to_string(i) + ".jpg");
    files.push_back("other.jpg");
    fs::path folder = makeFolder("SearchTrip", files);
    // Made without makeFolder, which would fill it with photos; remove_all is not needed, since
    // only trip.fls matters here.
    fs::path albums = sandbox() / "SearchAlbums";
    fs::create_directories(albums);
    std::ofstream(albums / "trip.fls") << "x";
    host.albumFolder = windowsPath(albums);

    // The text has no wildcards and is found anywhere in a name, whatever its case: it hits
    // trip.b0.jpg to trip.b11.jpg and passes over other.jpg.
    EXPECT_EQ(search(windowsPath(folder) + "|", "TRIP.b"), 1);
    EXPECT_EQ(list->GetCount(), 12);
    // Items arrived one by one while the worker still ran.
    ASSERT_FALSE(host.countsWhileRunning.empty());
    // The first sample has one item while the search still runs, so the list was not filled in one
    // go at the end.
    EXPECT_EQ(host.countsWhileRunning.front(), (std::pair<int, int>{1, 1}));
    EXPECT_EQ(host.countsWhileRunning.back().first, 12);
    // "TRIP.fls" is "trip.fls" on this file system too.
    EXPECT_EQ(host.proposed, (std::vector<std::string>{"TRIP1"}));
    EXPECT_EQ(g_ListIsSearchResult, 1);
    // The screens hear the search begin and end: options off, sort order none, face on; then options on, face off.
    std::vector<std::pair<UINT, WPARAM>> told;
    // Other messages arrive in between, so these three are picked out in their order of arrival.
    // This has to come before the second search, which adds its own to the same record.
    for (auto m : host.messages)
        if (m.first == 2116 || m.first == 2122 || m.first == 2123)
            told.push_back(m);
    EXPECT_EQ(told, (std::vector<std::pair<UINT, WPARAM>>{
                        {2116, 0}, {2122, static_cast<WPARAM>(-1)}, {2123, 1}, {2116, 1}, {2123, 0}}));

    // Nothing found: no album name is proposed.
    host.proposed.clear();
    // The answer is 1 although nothing matches: it tells that the search ran, not that it found
    // something.
    EXPECT_EQ(search(windowsPath(folder) + "|", "zzz"), 1);
    EXPECT_EQ(list->GetCount(), 0);
    EXPECT_TRUE(host.proposed.empty());
}

TEST_F(PhotoSearchTest, DescriptionsAloneNeverFindAPhotoWithoutCaption) {
    fs::path folder = makeFolder("SearchCaptions", {"beach.jpg", "sea.jpg"});
    const std::string root = windowsPath(folder) + "|";
    ASSERT_EQ(search(root, "*"), 1);
    ASSERT_EQ(list->GetCount(), 2);
    // The order of the results is not fixed, so the photo that gets the caption is picked by its
    // path, not by its index.
    for (int i = 0; i < 2; ++i) {
        char path[MAX_PATH] = "";
        list->GetItemStoredPath(path, i);
        if (std::strstr(path, "beach")) {
            // The length counts the closing null: 17 characters and one more make 18.
            ASSERT_TRUE(list->SetCaption(i, "Sunset by the sea", 18));
        }
    }
    // Each photo has "sea" in one place only, beach.jpg in its caption and sea.jpg in its name.
    // The two switches can therefore be told apart, and with both on, either place is enough.
    EXPECT_EQ(search(root, "sea", 0, 1), 1);
    EXPECT_EQ(found(), (std::vector<std::string>{"beach.jpg"}));
    EXPECT_EQ(search(root, "sea", 1, 0), 1);
    EXPECT_EQ(found(), (std::vector<std::string>{"sea.jpg"}));
    EXPECT_EQ(search(root, "sea", 1, 1), 1);
    EXPECT_EQ(found(), (std::vector<std::string>{"beach.jpg", "sea.jpg"}));
}

TEST_F(PhotoSearchTest, ALinkLoopEndsAndAStopAmidADeepWalkReturnsInTime) {
    fs::path top = makeFolder("SearchLoop", {"a.jpg"});
    // The link leads back to its own parent, so a walk that follows it blindly would find a.jpg
    // again and again.
    fs::create_directory_symlink(top, top / "loop");
    EXPECT_EQ(search(windowsPath(top) + "|", "*"), 1);
    EXPECT_EQ(found(), (std::vector<std::string>{"a.jpg"}));

    fs::path deep = top / "deep";
    // Forty nested levels, each with one photo and a link back to the top, so every level offers a
    // new way round. The level names add 10 x 3 + 30 x 4 = 150 characters to the path, separators
    // included.
    for (int i = 0; i < 40; ++i) {
        deep /= "d" + std::to_string(i);
        fs::create_directories(deep);
        fs::copy_file(sampleJpeg(), deep / "x.jpg", fs::copy_options::overwrite_existing);
        fs::create_directory_symlink(top, deep / "up");
    }
    SearchRequest r = request(windowsPath(top) + "|", "*", 1, 0);
    // Started directly and not through search(), which would wait for the end; the stop has to
    // meet a worker that may be deep in the tree.
    ASSERT_EQ(list->StartSearch(&r), 1);
    // This thread handles no messages of its own during the stop, so StopSearch itself has to
    // bring the worker to an end. The steady clock is not moved by changes of the system time.
    const auto before = Clock::now();
    list->StopSearch(0);
    EXPECT_LT(Clock::now() - before, std::chrono::seconds(10));
    EXPECT_EQ(list->IsSearching(), 0);
    // A new search stops nothing that is left and starts afresh.
    EXPECT_EQ(search(windowsPath(top) + "|", "*"), 1);
    // One photo at the top and one in each of the 40 levels: 41, none of them twice in spite of
    // the links.
    EXPECT_EQ(list->GetCount(), 41);
}

}  // namespace
