// The photo search: a worker walks the requested folders depth first and
// appends every entry whose file name or caption holds the search text. It
// sends its window messages with no lock held, posts what moves the photo
// view, and proposes an album name for the result when it ends.
#include "model/PhotoList.h"

#include "support/ModuleShell.h"
#include "util/BrowserFolders.h"
#include "util/PathTests.h"
#include "util/ShellPidlHelper.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace browser {

namespace {

// Messages of the search to the screens and the module window.
constexpr UINT kMsgSetViewModeNotice = 2103;
constexpr UINT kMsgSearchShown = 2112;
constexpr UINT kMsgSaveAlbumControls = 2113;
constexpr UINT kMsgSearchOptions = 2116;
constexpr UINT kMsgSearchFace = 2123;
constexpr UINT kMsgListRemovableFolders = 2124;
constexpr UINT kMsgGetTreeWindow = 2087;
constexpr int kSearchViewMode = 4;
constexpr int kShowCommand = 5;
constexpr int kMaxDepth = 64;
constexpr int kCaptionBytes = 256;

// Strings of the resource library.
constexpr int kStrCaption = 51;
constexpr int kStrDesktop = 86;
constexpr int kStrSources = 87;
constexpr int kStrAlbums = 88;
constexpr int kStrMyPictures = 91;
constexpr int kStrRemovable = 93;
constexpr int kStrInternetFiles = 100;
constexpr int kStrPdaFiles = 108;
constexpr int kStrNewAlbum = 126;
constexpr int kStrBadRoot = 1552;
constexpr int kStrSearching = 7006;
constexpr int kStrStopping = 7007;
constexpr int kStrFound = 7008;
constexpr int kStrDone = 7009;
constexpr int kStrNoPhotos = 7001;

// SearchFolder drops an entry whose picture throws; outside this wrapper the exception would leave
// the thread function and end the program.
template <class Fn>
bool guarded(Fn&& fn) {
    try {
        fn();
        return true;
    } catch (...) {
        return false;
    }
}

// A Win32 mutex belongs to the thread that waited for it, so a Lock has to be released on the
// thread that made it. release() may run before the destructor, which then finds a null handle.
struct Lock {
    explicit Lock(HANDLE m) : mutex(m) {
        if (mutex)
            WaitForSingleObject(mutex, INFINITE);
    }
    ~Lock() { release(); }
    void release() {
        if (mutex)
            ReleaseMutex(mutex);
        mutex = nullptr;
    }
    HANDLE mutex;
};

std::string loadString(int id) {
    char text[MAX_PATH] = "";
    ResLibrary::LoadString(id, text, MAX_PATH);
    return text;
}

// The first "%s" is replaced by hand, so percent signs in the argument stay as they are: "%s?"
// with "D:\50%d" gives "D:\50%d?". A text without "%s" comes back unchanged.
std::string formatted(int id, const char* argument) {
    std::string format = loadString(id);
    std::string out;
    std::size_t at = format.find("%s");
    if (at == std::string::npos)
        return format;
    out = format.substr(0, at) + (argument ? argument : "") + format.substr(at + 2);
    return out;
}

// The resource text itself is the format, so it may hold one integer conversion and no other.
std::string formattedNumber(int id, int number) {
    char text[2 * MAX_PATH] = "";
    std::snprintf(text, sizeof text, loadString(id).c_str(), number);
    return text;
}

bool isDirectory(const char* path) {
    DWORD a = path && path[0] ? GetFileAttributesA(path) : INVALID_FILE_ATTRIBUTES;
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool fileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string trimmed(const std::string& text, const char* blanks) {
    std::size_t a = text.find_first_not_of(blanks);
    if (a == std::string::npos)
        return std::string();
    std::size_t b = text.find_last_not_of(blanks);
    return text.substr(a, b - a + 1);
}

// TRUE makes the shell create a folder that does not exist yet. Failure gives an empty string,
// which addFolder and inDocuments skip.
std::string specialFolder(int csidl) {
    char path[MAX_PATH] = "";
    if (!SHGetSpecialFolderPathA(nullptr, path, csidl, TRUE))
        return std::string();
    return path;
}

// The display name of the computer node, as the desktop folder gives it.
std::string computerNodeName() {
    std::string name;
    IShellFolder* desktop = nullptr;
    LPITEMIDLIST drives = nullptr;
    if (SUCCEEDED(SHGetDesktopFolder(&desktop)) && desktop &&
        SUCCEEDED(SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, &drives)) && drives) {
        char text[MAX_PATH] = "";
        ShellPidlHelper helper;
        if (helper.GetDisplayName(desktop, drives, SHGDN_NORMAL, text, MAX_PATH))
            name = text;
    }
    if (drives)
        CoTaskMemFree(drives);
    if (desktop)
        desktop->Release();
    return name;
}

// The node names, loaded once.
struct NodeNames {
    std::string desktop, sources, albums, myPictures, removable, internet, pda, computer;
};
const NodeNames& nodeNames() {
    static const NodeNames names = [] {
        NodeNames n;
        n.desktop = loadString(kStrDesktop);
        n.sources = loadString(kStrSources);
        n.albums = loadString(kStrAlbums);
        n.myPictures = loadString(kStrMyPictures);
        n.removable = loadString(kStrRemovable);
        n.internet = loadString(kStrInternetFiles);
        n.pda = loadString(kStrPdaFiles);
        n.computer = computerNodeName();
        return n;
    }();
    return names;
}

bool sameName(const std::string& a, const char* b) { return !a.empty() && lstrcmpiA(a.c_str(), b) == 0; }

// Comparing in UTF-16 keeps the second byte of a double-byte character from passing for a
// backslash. The count includes the terminator, which the resize drops. Only A to Z are lowered;
// other letters have to match exactly.
std::u16string wide(const char* text) {
    int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (n <= 0)
        return std::u16string();
    std::u16string out(static_cast<std::size_t>(n), u'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, reinterpret_cast<LPWSTR>(out.data()), n);
    out.resize(static_cast<std::size_t>(n - 1));
    for (char16_t& c : out)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c + 32);
    return out;
}

// `outer` is a proper prefix of `inner` followed by a backslash in `inner`.
bool covers(const std::string& outer, const std::string& inner) {
    // "C:\Photos" covers "C:\Photos\2004" but neither "C:\Photos2" nor itself: the character after
    // the prefix has to be a backslash.
    std::u16string a = wide(outer.c_str()), b = wide(inner.c_str());
    return a.size() < b.size() && b.compare(0, a.size(), a) == 0 && b[a.size()] == u'\\';
}

// "C:\Photos\\" becomes "C:\Photos", while "C:\" keeps its backslash, since "C:" alone means the
// current folder of that drive.
std::string withoutTrailingBackslash(std::string path) {
    while (path.size() > 3 && path.back() == '\\')
        path.pop_back();
    if (path.size() > 1 && path.back() == '\\' && !(path.size() == 3 && path[1] == ':'))
        path.pop_back();
    return path;
}

// Each failure entry: how far the pattern may fall back after a mismatch;
// "?" in the pattern matches anything, so it compares equal to every character.
std::vector<int> failureTable(const char* pattern, int n) {
    // For "abab" the table is 0, 0, 1, 2: after four matched characters the last two are also the
    // first two, so a match can go on from there.
    std::vector<int> fail(static_cast<std::size_t>(n), 0);
    auto same = [](char a, char b) { return a == b || a == '?' || b == '?'; };
    for (int i = 1, k = 0; i < n; ++i) {
        while (k > 0 && !same(pattern[i], pattern[k]))
            k = fail[static_cast<std::size_t>(k - 1)];
        if (same(pattern[i], pattern[k]))
            ++k;
        fail[static_cast<std::size_t>(i)] = k;
    }
    return fail;
}

// Plain search used where a fall-back by the table could skip a match: a
// pattern with "?" makes "equal" not transitive.
int findPlain(const char* text, int textLength, const char* pattern, int n, int start) {
    for (int at = start; at + n <= textLength; ++at) {
        int i = 0;
        while (i < n && (pattern[i] == '?' || pattern[i] == text[at + i]))
            ++i;
        if (i == n)
            return at;
    }
    return -1;
}

}  // namespace

// Returns the index of the first match at or after start, or -1; an empty pattern matches at start
// itself, as long as start is not past the end.
int FindPattern(const char* text, const char* pattern, int start) {
    if (!text || !pattern || start < 0)
        return -1;
    const int textLength = static_cast<int>(std::strlen(text));
    const int n = static_cast<int>(std::strlen(pattern));
    if (start + n > textLength)
        return -1;
    if (n == 0)
        return start;
    if (std::strchr(pattern, '?'))
        return findPlain(text, textLength, pattern, n, start);
    std::vector<int> fail = failureTable(pattern, n);
    // The text index never goes back; only k falls. With "abab" in "abaabab", the mismatch at 3
    // drops k from 3 to 1 and then to 0, and the match completes at 6, so 6 - 4 + 1 = 3 is
    // returned.
    for (int i = start, k = 0; i < textLength; ++i) {
        while (k > 0 && pattern[k] != text[i])
            k = fail[static_cast<std::size_t>(k - 1)];
        if (pattern[k] == text[i])
            ++k;
        if (k == n)
            return i - n + 1;
    }
    return -1;
}

// Cuts the pattern at its stars, pins the first and the last piece to the ends of the text and
// looks for the others in order between them. "?" stands for exactly one byte. A pattern without a
// star has to fit the whole text.
int MatchWildcard(const char* text, const char* pattern, int caseSensitive) {
    if (!text || !pattern)
        return 0;
    std::string t = text, p;
    // Runs of "*" count as one.
    for (const char* c = pattern; *c; ++c)
        if (*c != '*' || p.empty() || p.back() != '*')
            p.push_back(*c);
    if (!caseSensitive) {
        for (char& c : t)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c + 32);
        for (char& c : p)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c + 32);
    }
    if (p.empty())
        return t.empty() ? 1 : 0;
    std::vector<std::string> pieces;
    std::size_t from = 0;
    // "*cat*" gives "", "cat" and "", so an empty piece at an end pins nothing.
    for (;;) {
        std::size_t star = p.find('*', from);
        pieces.push_back(p.substr(from, star == std::string::npos ? std::string::npos : star - from));
        if (star == std::string::npos)
            break;
        from = star + 1;
    }
    auto matchesAt = [&](const std::string& piece, std::size_t at) {
        for (std::size_t i = 0; i < piece.size(); ++i)
            if (piece[i] != '?' && piece[i] != t[at + i])
                return false;
        return true;
    };
    if (pieces.size() == 1)
        return t.size() == p.size() && matchesAt(p, 0) ? 1 : 0;
    // The first piece is anchored at the start, the last at the end.
    const std::string& head = pieces.front();
    const std::string& tail = pieces.back();
    // The length test comes first: it keeps the comparisons inside the text and stops head and
    // tail from sharing characters. "ab*ba" needs 4 and so does not match "aba".
    if (head.size() + tail.size() > t.size() || !matchesAt(head, 0) || !matchesAt(tail, t.size() - tail.size()))
        return 0;
    int position = static_cast<int>(head.size());
    // The tail is cut off so that a middle piece cannot use it: "*a*a" against "ba" leaves "b" to
    // search for the middle "a", and fails.
    const std::string middleText = t.substr(0, t.size() - tail.size());
    // Taking the leftmost match leaves the most text for the pieces behind, so no other choice has
    // to be tried. "*cat*" on "bigcat.jpg" finds "cat" at 3 and goes on from 6.
    for (std::size_t i = 1; i + 1 < pieces.size(); ++i) {
        int found = FindPattern(middleText.c_str(), pieces[i].c_str(), position);
        if (found < 0)
            return 0;
        position = found + static_cast<int>(pieces[i].size());
    }
    return 1;
}

int MatchWildcardNoCase(const char* text, const char* pattern) { return MatchWildcard(text, pattern, 0); }

// "cat.jpg" gives "cat", or "cat1" if cat.fls exists. A text with wildcards gives way to the
// fallback, as does one of which nothing is left after the cut and the cleaning, such as ".jpg".
std::string ProposeAlbumNameFor(const char* text, const char* albumFolder, const char* fallback) {
    std::string name = text ? text : "";
    if (name.find_first_of("*?") != std::string::npos)
        name = fallback ? fallback : "";
    std::size_t dot = name.find('.');
    if (dot != std::string::npos)
        name.resize(dot);
    // The search text is free text: what may not stand in a file name goes.
    std::string clean;
    for (char c : name)
        if (!IsInvalidFileNameChar(static_cast<unsigned char>(c)))
            clean.push_back(c);
    clean = trimmed(clean, " ");
    if (clean.empty())
        clean = fallback ? fallback : "";
    const std::string folder = albumFolder ? albumFolder : "";
    auto albumFile = [&](const std::string& n) { return folder + "\\" + n + ".fls"; };
    if (!fileExists(albumFile(clean)))
        return clean;
    for (int i = 1;; ++i) {
        std::string candidate = clean + std::to_string(i);
        if (!fileExists(albumFile(candidate)))
            return candidate;
    }
}

HWND PhotoListHost::FolderTreeWindow() {
    HWND module = ModuleWindow();
    if (!module)
        return nullptr;
    return reinterpret_cast<HWND>(static_cast<intptr_t>(SendMessageA(module, kMsgGetTreeWindow, 0, 0)));
}

// out needs room for MAX_PATH characters and holds an empty string on failure. The library is
// loaded and freed within the call, so the folder is copied out first.
int PhotoListHost::AlbumFolder(char* out) {
    if (!out)
        return 0;
    out[0] = '\0';
    char path[MAX_PATH] = "";
    if (!GetFoliosetLibraryPath(path))
        return 0;
    HMODULE library = LoadLibraryA(path);
    if (!library)
        return 0;
    using AlbumFolderFn = int (*)(char*);
    auto entry = reinterpret_cast<AlbumFolderFn>(GetProcAddress(library, "FoliosetGetAlbumFolder"));
    char folder[MAX_PATH] = "";
    int answer = entry && entry(folder) ? 1 : 0;
    folder[MAX_PATH - 1] = '\0';
    if (answer)
        lstrcpynA(out, folder, MAX_PATH);
    FreeLibrary(library);
    return answer;
}

void PhotoListHost::ShowSearchError(const char* text, const char* caption) {
    MessageBoxA(ModuleWindow(), text, caption, MB_OK);
}

// The scan is stopped with its list kept, and the list is cleared only once a usable root is
// known; a request with a bad root leaves a scanned list in place.
int PhotoList::StartSearch(const SearchRequest* request) {
    if (!request)
        return 0;
    StopScan(0);
    // A search still running owns the roots and the text: it ends first.
    if (searchThread_)
        StopSearch(1);
    char text[MAX_PATH];
    lstrcpynA(text, request->text, MAX_PATH);
    char roots[MAX_PATH];
    lstrcpynA(roots, request->roots, MAX_PATH);
    lstrcpynA(searchText_, text, MAX_PATH);
    // Has to be set before roots are added, because AddSearchRoot reads it to decide whether
    // nested roots are dropped.
    searchRecursive_ = 1;
    matchNames_ = request->matchNames;
    matchDescriptions_ = request->matchDescriptions;
    // Roots left by an earlier request never join this one.
    searchRoots_.clear();
    const std::string all = roots;
    std::size_t at = 0;
    // "C:\Photos| |D:\Pics|" is cut at 9; the blank and the bar at 10 and 11 are skipped, and
    // "D:\Pics" runs from 12 to the bar at 19.
    while (at < all.size()) {
        while (at < all.size() && (all[at] == ' ' || all[at] == '|'))
            ++at;
        std::size_t bar = all.find('|', at);
        if (bar == std::string::npos)
            break;  // text after the last bar is not a root
        std::string segment = trimmed(all.substr(at, bar - at), " ");
        at = bar + 1;
        if (segment.empty())
            continue;
        // Node names are tried first, since they are display names and would fail the directory
        // test.
        if (ExpandSpecialRoot(segment.c_str()))
            continue;
        // One bad root rejects the whole request, including the roots already collected.
        if (!isDirectory(segment.c_str())) {
            searchRoots_.clear();
            host_->ShowSearchError(formatted(kStrBadRoot, segment.c_str()).c_str(), loadString(kStrCaption).c_str());
            return 0;
        }
        AddSearchRoot(segment.c_str());
    }
    if (searchRoots_.empty())
        return 0;
    Clear();
    SendMessageA(host_->ActiveScreen(), kMsgSetViewModeNotice, kSearchViewMode, 0);
    SendMessageA(host_->ActiveScreen(), kMsgSearchShown, reinterpret_cast<WPARAM>(searchText_), 0);
    SendMessageA(host_->ModuleWindow(), kMsgFolderScanned, 0, 0);
    StartSearchThread();
    return 1;
}

void PhotoList::StartSearchThread() {
    if (searchThread_)
        StopSearch(1);
    // Set before the thread is created: it starts at once, and SearchThreadProc leaves its loop if
    // the flag is 0. The handle is stored after the start, so the worker must not rely on
    // searchThread_.
    searchRunning_.store(1);
    g_ListIsSearchResult = 1;
    rotatedImageIndex = -1;
    DWORD id = 0;
    HANDLE thread = CreateThread(nullptr, 0, &PhotoList::SearchThreadProc, this, 0, &id);
    if (!thread) {
        searchRunning_.store(0);
        return;
    }
    searchThread_ = thread;
    searchThreadId_ = id;
}

void PhotoList::StopSearch(int clear) {
    // Without a search there is nothing to stop and nothing of it to clear:
    // a scan that keeps the list calls this too.
    if (!searchThread_)
        return;
    ShowStringStatus(kStrStopping, nullptr, 0, false);
    // The worker sees the cleared flag at every entry and folder; its
    // messages to this thread are served meanwhile.
    stopThread(searchThread_, searchRunning_, false);
    searchThreadId_ = 0;
    if (clear) {
        if (views_)
            views_->PauseDisplayWork();
        Clear();
        ShowStringStatus(kStrNoPhotos, nullptr, 0, false);
    } else {
        ShowSearchStatus(formattedNumber(kStrFound, GetCount()));
    }
}

void PhotoList::ShowSearchStatus(const std::string& text) {
    // The status bar is a window of the host's thread: a worker hands the text over.
    if (GetCurrentThreadId() != hostThread_ && noticeWindow_) {
        auto* copy = new std::string(text);
        // A posted copy belongs to the receiver, which has to delete it; if the post fails, nobody
        // else knows it and it is deleted here.
        if (!PostMessageA(noticeWindow_, kMsgItemLoaded + 2, 0, reinterpret_cast<LPARAM>(copy)))
            delete copy;
        return;
    }
    host_->ShowStatus(text.c_str());
}

int PhotoList::IsSearching() const {
    DWORD code = 0;
    return searchThread_ && GetExitCodeThread(searchThread_, &code) && code == STILL_ACTIVE ? 1 : 0;
}

// Keeps the roots free of duplicates and, in a recursive search, of nesting, since a folder inside
// another root would be searched twice. With "C:\Photos\2004" present, "C:\Photos" replaces it; in
// the other order "C:\Photos\2004" is not added.
void PhotoList::AddSearchRoot(const char* path) {
    if (!path)
        return;
    const std::string p = path;
    for (const std::string& root : searchRoots_)
        if (lstrcmpiA(root.c_str(), path) == 0)
            return;
    if (searchRecursive_) {
        for (const std::string& root : searchRoots_)
            if (covers(root, p))
                return;
        for (auto it = searchRoots_.begin(); it != searchRoots_.end();)
            it = covers(p, *it) ? searchRoots_.erase(it) : it + 1;
    }
    searchRoots_.push_back(p);
}

// 1 means that the name was a known node, even if no folder came of it; 0 sends StartSearch on to
// test it as a plain path. The sources node is the exception: it answers 1 only if the roots grew.
int PhotoList::ExpandSpecialRoot(const char* name) {
    if (!name)
        return 0;
    const NodeNames& names = nodeNames();
    auto addDrives = [&] {
        char drives[MAX_PATH + 1] = {};
        DWORD n = GetLogicalDriveStringsA(MAX_PATH, drives);
        if (n == 0 || n > MAX_PATH)
            return;
        // The drives come as "C:\", terminator, "D:\", terminator and a closing empty string, so
        // each step is 3 + 1 = 4 bytes. A drive without a medium fails isDirectory and is left
        // out.
        for (const char* d = drives; *d; d += std::strlen(d) + 1)
            if (isDirectory(d))
                AddSearchRoot(d);
    };
    auto addFolder = [&](const std::string& folder) {
        if (folder.empty())
            return;
        CreateDirectoryA(folder.c_str(), nullptr);
        AddSearchRoot(folder.c_str());
    };
    auto inDocuments = [&](const char* leaf) {
        std::string documents = specialFolder(CSIDL_PERSONAL);
        if (!documents.empty())
            addFolder(documents + "\\" + leaf);
    };
    auto addRemovable = [&] {
        HWND tree = host_->FolderTreeWindow();
        char buffer[MAX_PATH + 2] = {};
        if (!tree || !SendMessageA(tree, kMsgListRemovableFolders, reinterpret_cast<WPARAM>(buffer), MAX_PATH))
            return;
        // The buffer is two bytes longer than the size told to the tree window, so these zeros end
        // the list even if the answer fills it.
        buffer[MAX_PATH] = buffer[MAX_PATH + 1] = '\0';
        for (const char* p = buffer; *p && p < buffer + MAX_PATH; p += std::strlen(p) + 1)
            if (isDirectory(p))
                AddSearchRoot(p);
    };
    auto addAlbums = [&] {
        // Sent, not posted, so the tree has handled it before the folder is listed below.
        if (HWND tree = host_->FolderTreeWindow())
            SendMessageA(tree, kMsgPrepareAlbums, 0, 0);
        char temp[MAX_PATH] = "", share[MAX_PATH] = "";
        if (!GetAlbumsTempFolder(temp) || !GetAlbumShareFolder(share))
            return;
        WIN32_FIND_DATAA data;
        HANDLE find = FindFirstFileA((std::string(temp) + "\\*.*").c_str(), &data);
        if (find == INVALID_HANDLE_VALUE)
            return;
        do {
            if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || std::strcmp(data.cFileName, ".") == 0 ||
                std::strcmp(data.cFileName, "..") == 0)
                continue;
            // Only a folder with an album file of the same name is taken. share is joined without
            // a backslash, so it has to end with one.
            if (fileExists(std::string(share) + data.cFileName + ".fls"))
                AddSearchRoot((std::string(temp) + "\\" + data.cFileName).c_str());
        } while (FindNextFileA(find, &data));
        FindClose(find);
    };
    if (sameName(names.computer, name)) {
        addDrives();
    } else if (sameName(names.desktop, name)) {
        addFolder(specialFolder(CSIDL_DESKTOPDIRECTORY));
    } else if (sameName(names.myPictures, name)) {
        char pictures[MAX_PATH] = "";
        if (GetMyPicturesPath(pictures))
            addFolder(withoutTrailingBackslash(pictures));
    } else if (sameName(names.internet, name)) {
        inDocuments("Lumenharbor Internet Files");
    } else if (sameName(names.pda, name)) {
        inDocuments("Lumenharbor PDA Files");
    } else if (sameName(names.removable, name)) {
        addRemovable();
    } else if (sameName(names.albums, name)) {
        addAlbums();
    } else if (sameName(names.sources, name)) {
        // The source nodes under the second root whose folders the search knows.
        const std::size_t before = searchRoots_.size();
        addRemovable();
        addAlbums();
        return searchRoots_.size() > before ? 1 : 0;
    } else {
        return 0;
    }
    return 1;
}

// The options and face messages sent at the start are sent again with the opposite value at the
// end, after a stop too; a return added in between would leave them out.
DWORD WINAPI PhotoList::SearchThreadProc(LPVOID parameter) {
    auto* list = static_cast<PhotoList*>(parameter);
    PhotoListHost& host = *list->host_;
    SendMessageA(host.ActiveScreen(), kMsgSearchOptions, 0, 0);
    SendMessageA(host.ActiveScreen(), kMsgSaveAlbumControls, 0, 0);
    SendMessageA(host.ActiveScreen(), kMsgDisableModeRadio, 5, 0);
    SendMessageA(host.ModuleWindow(), kMsgSorted, static_cast<WPARAM>(-1), 0);
    SendMessageA(host.ModuleWindow(), kMsgSearchFace, 1, 0);
    // The loop works on a copy; the member is emptied afterwards, and StartSearch refills it only
    // once an earlier worker has ended.
    const std::vector<std::string> roots = list->searchRoots_;
    for (const std::string& root : roots) {
        if (!list->searchRunning_.load())
            break;
        list->SearchFolderTree(root.c_str(), 0);
    }
    list->searchRoots_.clear();
    SendMessageA(host.ActiveScreen(), kMsgSearchOptions, 1, 0);
    SendMessageA(host.ModuleWindow(), kMsgSearchFace, 0, 0);
    if (list->searchRunning_.load())
        list->ProposeAlbumName();
    list->ShowSearchStatus(formattedNumber(kStrDone, list->GetCount()));
    return 0;
}

// Nothing is proposed for an empty result or for a list that a scan has taken over, as StartScan
// resets g_ListIsSearchResult.
void PhotoList::ProposeAlbumName() {
    char folder[MAX_PATH] = "";
    if (!g_ListIsSearchResult || GetCount() == 0 || !host_->AlbumFolder(folder))
        return;
    std::string name = ProposeAlbumNameFor(searchText_, folder, loadString(kStrNewAlbum).c_str());
    // The name lives in this function, so the message has to be sent, not posted: its pointer is
    // valid only until the return.
    SendMessageA(host_->ActiveScreen(), kMsgSaveAlbumControls, kShowCommand, reinterpret_cast<LPARAM>(name.c_str()));
}

// Searches the folder before its subfolders. Folders at depth 64 are still searched but not
// entered further; a stop is noticed between two folders.
void PhotoList::SearchFolderTree(const char* folder, int depth) {
    if (!folder || !folder[0] || std::strlen(folder) >= MAX_PATH)
        return;
    std::string copy = folder;
    while (!copy.empty() && copy.back() == '\\')
        copy.pop_back();
    SearchFolder(copy.c_str());
    if (!searchRecursive_ || !searchRunning_.load() || depth >= kMaxDepth)
        return;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((copy + "\\*.*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || std::strcmp(data.cFileName, ".") == 0 ||
            std::strcmp(data.cFileName, "..") == 0)
            continue;
        std::string sub = copy + "\\" + data.cFileName;
        // A linked folder may lead back up the tree: it is not entered, so a link loop ends.
        if (sub.size() >= MAX_PATH || LhIsSymbolicLinkA(sub.c_str()))
            continue;
        SearchFolderTree(sub.c_str(), depth + 1);
    } while (searchRunning_.load() && FindNextFileA(find, &data));
    FindClose(find);
}

// The album goes into openAlbums_ at its first hit and stays open for its items; without a hit it
// is closed on the way out. Hits join the list only after their picture has loaded.
void PhotoList::SearchFolder(const char* folder) {
    if (!searchRunning_.load())
        return;
    // The pattern is built at its length: a long search text needs no fixed buffer.
    const std::string pattern = std::string("*") + searchText_ + "*";
    ShowStringStatus(kStrSearching, folder, 0, false);
    int32_t entries = 0;
    Album* album = OpenFolderAlbum(folder, &entries);
    if (!album) {
        ShowStringStatus(kStrNoPhotos, nullptr, 0, false);
        return;
    }
    char temp[MAX_PATH] = "";
    // strstr finds an empty string in any text, so without the temp[0] test an empty temp path
    // would turn album mode on for every folder.
    g_AlbumMode = GetAlbumsTempFolder(temp) && temp[0] && std::strstr(folder, temp) ? 1 : 0;
    if (entries <= 0) {
        guarded([&] { myCloseAlbum(album); });
        return;
    }
    bool joined = false;
    for (int i = 0; i < entries && searchRunning_.load(); ++i) {
        PhotoListItem probe;
        probe.album = album;
        probe.albumIndex = i;
        char itemPath[MAX_PATH] = "";
        if (!readPath(probe, g_AlbumMode ? ALBUM_ITEM_RESOLVED_PATH : ALBUM_ITEM_PATH, itemPath))
            continue;
        bool matched = false;
        if (matchNames_) {
            const char* slash = std::strrchr(itemPath, '\\');
            const char* name = slash ? slash + 1 : itemPath;
            // The bare file name is matched, so a folder name does not count. An empty search text
            // makes the pattern "**", which shrinks to "*" and matches each non-empty name.
            matched = name[0] && MatchWildcardNoCase(name, pattern.c_str());
        }
        if (!matched && matchDescriptions_) {
            char caption[kCaptionBytes] = "";
            // Read only when the name has not matched. The size passed is 255, so the last byte is
            // free for the terminator set below.
            if (!myGetAlbumItemProperty(album, i, ALBUM_ITEM_CAPTION, caption, kCaptionBytes - 1))
                continue;
            caption[kCaptionBytes - 1] = '\0';
            matched = MatchWildcardNoCase(caption, pattern.c_str());
        }
        if (!matched)
            continue;
        bool threw = false;
        {
            // Loaded with the album lock alone and before the item is pushed, so that the item can
            // be marked as loaded from the start.
            Lock albumLock(AlbumLock());
            threw = !guarded([&] { myGetAlbumContent(album, i); });
        }
        if (threw)
            continue;
        if (!searchRunning_.load())
            break;
        if (!joined) {
            Lock lock(ItemLock());
            openAlbums_.push_back(album);
            joined = true;
            // Released before the message: the host's thread may need the item lock to answer it.
            lock.release();
            SendMessageA(host_->ActiveScreen(), kMsgDisableModeRadio, 5, 1);
        }
        int position = -1;
        {
            Lock lock(ItemLock());
            PhotoListItem item;
            item.album = album;
            item.albumIndex = i;
            item.thumbnailLoaded = 1;
            if (!items_.push(item))
                break;
            // Read under the same lock as the push; later another thread may have changed the
            // list.
            position = items_.size() - 1;
        }
        // The photo view hears of the item through a posted notice, never under the lock.
        OnItemLoaded(itemPath, position);
        if (viewMode >= 2 && viewMode <= 4) {
            SendMessageA(host_->ModuleWindow(), kMsgViewsChanged, 0, 0);
            Sleep(0);
        }
    }
    folderStartIndex_ = items_.size();
    if (!joined)
        guarded([&] { myCloseAlbum(album); });
}

}  // namespace browser
