/*
 * Presents the albums of a library loaded at run time as folders of shortcuts below a working
 * folder, and carries changes in those folders back into the albums' .fls files. Register loads
 * the library and fills the shared list of names; FindChild rewinds a shared cursor, and
 * FindNextChild hands out one name per call after bringing that album's folder up to date. Saving
 * goes the other way: a folder that differs from its album file is read entry by entry and written
 * as a new album. The library functions are looked up in the loaded module at each use, so changed
 * albums must be written back before it is freed. The state is plain globals without a lock.
 */
#include "AlbumSource.h"

#include "common/SourceResources.h"
#include "folioset/Folioset.h"
#include "model/AlbumSave.h"
#include "orlo/OrloDLL.h"
#include "util/BrowserFolders.h"
#include "util/PathTests.h"
#include "util/ShellOps.h"
#include "win32.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace album_source {

namespace {

// The source's display name in the browser's resource library.
constexpr int kStrDisplayName = 88;
constexpr std::size_t kTitleChars = kAlbumTitleBytes;  // longest album name listed

// Null means not registered. Every lookup goes through proc, so the functions that need the
// library then fail early.
HMODULE g_library = nullptr;
std::vector<std::string> g_albums;
// Index of the album FindNextChild returns next; equal to the size of the list when the walk is
// over.
std::size_t g_next = 0;
std::string g_testLibrary;

template <typename Fn>
Fn proc(const char* name) {
    // Gives null both without a library and for an export it lacks, so callers test one result for
    // both cases.
    return g_library ? reinterpret_cast<Fn>(GetProcAddress(g_library, name)) : nullptr;
}

bool exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool isDotName(const char* name) { return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0; }

std::string withoutBackslash(std::string path) {
    while (path.size() > 1 && path.back() == '\\')
        path.pop_back();
    return path;
}

// A name that can become a folder of the working folder and an album file:
// one clean path component, not ending in a dot or blank (Windows would drop them).
bool isFolderName(const std::string& name) {
    // back() is undefined on an empty string, so the validity check has to come first and turn an
    // empty name down.
    if (!browser::IsValidAlbumName(name.c_str()))
        return false;
    return name.back() != '.' && name.back() != ' ';
}

// The album file of an album: "<share folder>\<name>.fls"; "" without the
// library's share folder or when the name cannot name a file.
std::string albumFile(const std::string& name) {
    auto share = proc<FLS_GetShareFolderProc>("FLS_GetShareFolder");
    if (!share || !isFolderName(name))
        return "";
    char folder[MAX_PATH] = "";
    if (!share(folder))
        return "";
    // Terminates the buffer whatever the library wrote into it, before it is read as a string.
    folder[MAX_PATH - 1] = '\0';
    std::string file = withoutBackslash(folder) + "\\" + name + ".fls";
    // A path of MAX_PATH characters is already too long, as the terminator needs a place too.
    return folder[0] && file.size() < MAX_PATH ? file : "";
}

// Frees an album's record table and the records it names.
void freeAlbum(AlbumFileInfo& info) {
    if (!info.records)
        return;
    if (auto* table = static_cast<const uint8_t*>(GlobalLock(info.records))) {
        // The count is limited to what the block can really hold: a count of 10 with room for 4
        // references visits 4. A zero reference is an empty slot and is skipped.
        const std::size_t entries = std::min<std::size_t>(info.count, GlobalSize(info.records) / kAlbumRecordRefBytes);
        for (std::size_t i = 0; i < entries; ++i) {
            uint32_t ref = 0;
            std::memcpy(&ref, table + i * kAlbumRecordRefBytes, sizeof ref);
            if (ref)
                GlobalFree(FoliosetRecordHandle(ref));
        }
        GlobalUnlock(info.records);
    }
    GlobalFree(info.records);
    // Makes a second call on the same album do nothing.
    info.records = nullptr;
}

// The file name of a path without its extension.
std::string photoName(const char* path) {
    std::string name = path;
    // The folder part goes first, so that a dot in a folder name is not taken for the extension:
    // "C:\a.b\pic" gives "pic". Only the last extension is cut: "x.y.jpg" gives "x.y".
    std::size_t slash = name.find_last_of("\\/");
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    std::size_t dot = name.find_last_of('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return name;
}

// Writes one shortcut to `target` into the folder (with "\"): "Shortcut to
// <name>.lnk", or the first free "Shortcut to <name>_<n>.lnk".
void addShortcut(const std::string& folder, const char* target) {
    const std::string name = photoName(target);
    if (name.empty())
        return;
    // Read as unsigned char, since with a signed char the letters above 0x7F would be negative and
    // pass for control characters.
    for (unsigned char c : name)
        if (c < 0x20 || browser::IsInvalidFileNameChar(c))
            return;
    char shortcut[MAX_PATH] = "";
    int length = std::snprintf(shortcut, sizeof shortcut, "%s%s%s%s", folder.c_str(), "Shortcut to ", name.c_str(),
                               ".lnk");
    // For "pic" the names tried are "Shortcut to pic.lnk", then "_0", "_1" and so on, up to the
    // number before kMaxShortcutNumber. snprintf returns the length it wanted to write, so a name
    // that was cut ends the loop and is dropped below.
    for (int n = 0; length > 0 && length < MAX_PATH && exists(shortcut); ++n) {
        if (n == kMaxShortcutNumber)
            return;
        length = std::snprintf(shortcut, sizeof shortcut, "%s%s%s_%d%s", folder.c_str(), "Shortcut to ",
                               name.c_str(), n, ".lnk");
    }
    if (length <= 0 || length >= MAX_PATH)
        return;
    browser::CreateShortcut(target, shortcut);
}

bool endsWithLnk(const std::string& name) {
    // A bare ".lnk" has no name in front of the extension and does not count; case is ignored.
    return name.size() > 4 && lstrcmpiA(name.c_str() + name.size() - 4, ".lnk") == 0;
}

}  // namespace

std::string BaseFolder() {
    char folder[MAX_PATH] = "";
    if (!browser::GetAlbumsTempFolder(folder) || !folder[0])
        return "";
    // Ends in exactly one backslash, so callers append an album name directly and EmptyAlbumFolder
    // can compare prefixes without "Albums2" passing for "Albums". An empty result means there is
    // no working folder.
    return withoutBackslash(folder) + "\\";
}

// Names stand one after another, each with a zero byte, and an empty name or the end of the buffer
// stops the list: "A\0B\0\0" gives A and B. A name unfit for a folder is left out and the reading
// goes on behind it.
std::vector<std::string> ParseAlbumList(const char* buffer, int size) {
    std::vector<std::string> names;
    if (!buffer || size <= 0)
        return names;
    const char* at = buffer;
    const char* end = buffer + size;
    while (at < end && *at) {
        const char* stop = static_cast<const char*>(std::memchr(at, '\0', static_cast<std::size_t>(end - at)));
        if (!stop)
            break;  // no end marker: the cut name is not an album
        std::string name(at, stop);
        if (isFolderName(name))
            names.push_back(name);
        at = stop + 1;
    }
    return names;
}

const std::vector<std::string>& Albums() { return g_albums; }

int Register() {
    if (g_library)
        return 1;
    char path[MAX_PATH] = "";
    if (!g_testLibrary.empty())
        lstrcpynA(path, g_testLibrary.c_str(), MAX_PATH);
    else if (!browser::GetFoliosetLibraryPath(path))
        return 0;
    HCURSOR old = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    g_library = LoadLibraryA(path);
    // SetCursor returns null when no cursor was shown; the arrow is used then, so the wait cursor
    // does not stay.
    SetCursor(old ? old : LoadCursorA(nullptr, IDC_ARROW));
    auto list = proc<FLS_GetAlbumListProc>("FLS_GetAlbumList");
    if (!list)
        return 0;
    // Zero-filled, so that a library that writes nothing leaves an empty list.
    std::vector<char> buffer(kAlbumListBytes, '\0');
    list(buffer.data(), kAlbumListBytes);
    g_albums = ParseAlbumList(buffer.data(), kAlbumListBytes);
    // The walk starts out finished: FindNextChild returns nothing until FindChild has rewound it.
    g_next = g_albums.size();
    return 1;
}

int UnRegister() {
    // Must come before FreeLibrary, because comparing and saving albums both call into the
    // library.
    WriteBackChangedAlbums();
    if (g_library)
        FreeLibrary(g_library);
    g_library = nullptr;
    return 1;
}

int HaveSubFolder() {
    // Loads the library on first need. The answer depends on the list alone, not on the result of
    // Register.
    if (!g_library)
        Register();
    return g_albums.empty() ? 0 : 1;
}

int FindChild() {
    // Only rewinds and says whether there are albums; the first name too comes from FindNextChild.
    g_next = 0;
    if (g_albums.empty())
        return 0;
    return 1;
}

int FindNextChild(char* name) {
    // Over-long names are passed over here and not removed from the list, so the indexes FindAlbum
    // returns stay valid. A name of exactly kTitleChars is still listed.
    while (g_next < g_albums.size() && g_albums[g_next].size() > kTitleChars)
        ++g_next;
    if (g_next >= g_albums.size() || !name)
        return 0;
    // The caller's buffer must hold MAX_PATH bytes. The name carries ".fls" because FindAlbum,
    // which RebuildAlbumFolder uses, matches it in that form. The rebuild's result is not used:
    // the album is listed either way.
    lstrcpynA(name, (g_albums[g_next] + ".fls").c_str(), MAX_PATH);
    RebuildAlbumFolder(name);
    ++g_next;
    return 1;
}

int FindAlbum(const char* text) {
    if (!text)
        return kNoAlbum;
    // The match is exact, case included, and the first of two equal names wins. Albums are tried
    // before the display name, which stands for the source itself and not for an index into the
    // list.
    for (std::size_t i = 0; i < g_albums.size(); ++i)
        if (g_albums[i] + ".fls" == text)
            return static_cast<int>(i);
    char display[MAX_PATH] = "";
    sources::ResourceString(kStrDisplayName, display);
    return display[0] && std::strcmp(display, text) == 0 ? kSourceNode : kNoAlbum;
}

int ItemSelected(const char* text, char* folder) {
    const int index = FindAlbum(text);
    const std::string base = BaseFolder();
    if (index == kNoAlbum || !folder || base.empty())
        return 0;
    if (!exists(base))
        CreateDirectoryA(base.c_str(), nullptr);
    std::string path = base;
    // The source node gets the working folder itself, an album its own folder below it. The result
    // has a trailing backslash in both cases.
    if (index != kSourceNode) {
        path += g_albums[static_cast<std::size_t>(index)] + "\\";
        if (path.size() >= MAX_PATH)
            return 0;
        if (!exists(path))
            CreateDirectoryA(path.c_str(), nullptr);
    }
    lstrcpynA(folder, path.c_str(), MAX_PATH);
    return 1;
}

int SaveAlbum(const char* text) {
    if (!text || !*text)
        return 0;
    if (!proc<FLS_GetShareFolderProc>("FLS_GetShareFolder"))
        return 0;
    // Accepts the listed form: "Trip.fls" becomes "Trip", which names both the folder and the
    // album file. The album need not be in the current list.
    const std::string title = photoName(text);
    const std::string file = albumFile(title);
    const std::string base = BaseFolder();
    if (file.empty() || base.empty())
        return 1;
    // An album never shown has no folder: there is nothing to write back.
    const std::string folder = base + title;
    if (exists(folder) && AlbumFolderChanged(folder.c_str(), file.c_str()))
        WriteBackAlbum(folder.c_str());
    // 1 means the request was understood. It is also the answer when nothing had changed or when
    // the write itself failed.
    return 1;
}

int FileOlderThan(const char* a, const char* b) {
    WIN32_FILE_ATTRIBUTE_DATA first = {}, second = {};
    if (!GetFileAttributesExA(a, GetFileExInfoStandard, &first) ||
        !GetFileAttributesExA(b, GetFileExInfoStandard, &second))
        return 0;
    SYSTEMTIME x = {}, y = {};
    if (!FileTimeToSystemTime(&first.ftLastWriteTime, &x) || !FileTimeToSystemTime(&second.ftLastWriteTime, &y))
        return 0;
    // Compared field by field from the year down to the second, with milliseconds left out:
    // 10:00:05.100 is not older than 10:00:05.900. Equal times give 0, and so does a file whose
    // time cannot be read.
    const WORD left[] = {x.wYear, x.wMonth, x.wDay, x.wHour, x.wMinute, x.wSecond};
    const WORD right[] = {y.wYear, y.wMonth, y.wDay, y.wHour, y.wMinute, y.wSecond};
    return std::lexicographical_compare(std::begin(left), std::end(left), std::begin(right), std::end(right)) ? 1 : 0;
}

// Two signs count as a change: an entry older than the album file, or a number of entries that
// differs from the album's record count. With 5 records, 5 entries no older than the file give 0;
// remove one and 4 against 5 gives 1. Subfolders are counted like files.
int AlbumFolderChanged(const char* folder, const char* albumFile) {
    if (!folder || !albumFile)
        return 0;
    std::string root = folder;
    const std::string pattern = root + (!root.empty() && root.back() == '\\' ? "*.*" : "\\*.*");
    if (root.empty() || root.back() != '\\')
        root += '\\';
    WIN32_FIND_DATAA entry = {};
    uint32_t files = 0;
    HANDLE find = FindFirstFileA(pattern.c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            if (isDotName(entry.cFileName))
                continue;
            ++files;
            if (FileOlderThan((root + entry.cFileName).c_str(), albumFile)) {
                FindClose(find);
                return 1;
            }
        } while (FindNextFileA(find, &entry));
        FindClose(find);
    }
    auto open = proc<FLS_OpenFileProc>("FLS_OpenFile");
    if (!open)
        return 0;
    AlbumFileInfo info = {};
    if (!open(0, albumFile, &info)) {
        // Freed after a failed open too, since the library may have filled in the table before it
        // gave up.
        freeAlbum(info);
        return 0;
    }
    const int changed = info.count != files ? 1 : 0;
    freeAlbum(info);
    return changed;
}

int EmptyAlbumFolder(const char* folder) {
    const std::string base = BaseFolder();
    if (!folder || base.empty())
        return 0;
    const std::string root = withoutBackslash(folder);
    // The folder must lie below the working folder and not be the working folder itself. Since
    // everything in it is deleted, any other path is refused before the search begins.
    if (root.size() <= base.size() || root.compare(0, base.size(), base) != 0)
        return 0;
    // Directly inside the working folder: the rest is one album name.
    if (!isFolderName(root.substr(base.size())) || LhIsSymbolicLinkA(root.c_str()))
        return 0;
    WIN32_FIND_DATAA entry = {};
    HANDLE find = FindFirstFileA((root + "\\*.*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE)
        return 1;
    do {
        if (isDotName(entry.cFileName))
            continue;
        const std::string path = root + "\\" + entry.cFileName;
        // Links are tested before directories, so that a link to a folder is removed as a link.
        // Real subfolders are left in place.
        if (LhIsSymbolicLinkA(path.c_str())) {
            DeleteFileA(path.c_str());  // the link goes, never what it points at
        } else if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            // DeleteFileA refuses a read-only file, so the attribute is cleared first.
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
                SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileA(path.c_str());
        }
    } while (FindNextFileA(find, &entry));
    FindClose(find);
    return 1;
}

int RebuildAlbumFolder(const char* name) {
    const int index = FindAlbum(name);
    const std::string base = BaseFolder();
    if (index == kNoAlbum || base.empty())
        return 0;
    // Set when a folder was just made. It is empty then and has to be filled, so the comparison
    // with the album file is skipped.
    bool fresh = false;
    if (!exists(base)) {
        CreateDirectoryA(base.c_str(), nullptr);
        fresh = true;
    }
    if (index == kSourceNode)
        return 1;
    const std::string& album = g_albums[static_cast<std::size_t>(index)];
    const std::string folder = base + album + "\\";
    if (folder.size() >= MAX_PATH)
        return 0;
    if (!exists(folder)) {
        CreateDirectoryA(folder.c_str(), nullptr);
        fresh = true;
    }
    const std::string file = albumFile(album);
    if (file.empty())
        return 0;
    if (!fresh && !AlbumFolderChanged(folder.c_str(), file.c_str()))
        return 1;
    // The old entries go before the list is read, so an album with no photos, or one whose list
    // cannot be read, ends with an empty folder and the result 0.
    EmptyAlbumFolder(folder.c_str());
    auto list = proc<FLS_GetFileNameListProc>("FLS_GetFileNameList");
    int count = 0;
    // Called twice: first without a buffer to learn the count, then with one to fetch the paths.
    if (!list || !list(0, file.c_str(), &count, nullptr, 0) || count <= 0)
        return 0;
    count = std::min(count, kMaxAlbumPhotos);
    std::vector<char> paths(static_cast<std::size_t>(count + 1) * kFileNameEntryBytes, '\0');
    int filled = count;
    if (!list(0, file.c_str(), &filled, paths.data(), kFileNameEntryBytes))
        return 0;
    // The second call may change the number, so it is held to the entries allocated above. Each
    // entry is terminated in its last byte before it is used as a string.
    filled = std::clamp(filled, 0, count);
    for (int i = 0; i < filled; ++i) {
        char* entry = paths.data() + static_cast<std::size_t>(i) * kFileNameEntryBytes;
        entry[kFileNameEntryBytes - 1] = '\0';
        if (entry[0])
            addShortcut(folder, entry);
    }
    return 1;
}

int WriteBackAlbum(const char* folder) {
    auto save = proc<FLS_SaveFileProc>("FLS_SaveFile");
    if (!save || !proc<FLS_GetShareFolderProc>("FLS_GetShareFolder") || !folder)
        return 0;
    const std::string root = withoutBackslash(folder);
    const std::size_t slash = root.find_last_of('\\');
    const std::string title = slash == std::string::npos ? root : root.substr(slash + 1);
    const std::string file = albumFile(title);
    if (file.empty())
        return 0;

    // One record per file of the folder, in listing order; a file that does
    // not open as a picture leaves its slot empty.
    std::vector<HGLOBAL> records;
    WIN32_FIND_DATAA entry = {};
    HANDLE find = FindFirstFileA((root + "\\*.*").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            if (isDotName(entry.cFileName))
                continue;
            // ResolveShortcut works on this buffer in place: a path to a shortcut goes in, and the
            // picture is then opened from whatever the buffer holds.
            char path[MAX_PATH] = "";
            lstrcpynA(path, (root + "\\" + entry.cFileName).c_str(), MAX_PATH);
            if (endsWithLnk(entry.cFileName))
                browser::ResolveShortcut(path);
            HGLOBAL record = nullptr;
            if (HGLOBAL picture = OrloOpenFile(path, 0, 0)) {
                record = browser::BuildAlbumItem(picture, path, nullptr, 1, 1, 1);
                GlobalFree(picture);
            }
            // Pushed even when null, so the record count equals the number of entries.
            // AlbumFolderChanged compares just these two, and a skipped file would make the folder
            // look changed again each time.
            records.push_back(record);
        } while (FindNextFileA(find, &entry));
        FindClose(find);
    }

    AlbumFileInfo info = {};
    lstrcpynA(info.title, title.c_str(), static_cast<int>(kAlbumTitleBytes));
    info.flags = 0;
    info.count = static_cast<uint32_t>(records.size());
    // Room for at least one reference, because a movable block of size zero cannot be locked. An
    // empty folder can thus be saved as an album with a count of 0.
    info.records = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, std::max<std::size_t>(1, records.size()) *
                                                                  kAlbumRecordRefBytes);
    if (auto* table = info.records ? static_cast<uint8_t*>(GlobalLock(info.records)) : nullptr) {
        for (std::size_t i = 0; i < records.size(); ++i) {
            const uint32_t ref = FoliosetRecordRef(records[i]);
            std::memcpy(table + i * kAlbumRecordRefBytes, &ref, sizeof ref);
        }
        GlobalUnlock(info.records);
    } else {
        // The records are not in a table yet, so freeAlbum could not find them and they are freed
        // one by one. GlobalFree accepts null, which covers the empty slots and a failed table.
        for (HGLOBAL record : records)
            GlobalFree(record);
        GlobalFree(info.records);
        return 0;
    }
    const int saved = save(0, file.c_str(), &info) ? 1 : 0;
    // From the moment the table was filled it names all the records, so this one call releases
    // everything, whether the save worked or not.
    freeAlbum(info);
    if (!saved)
        return 0;

    // The album takes the folder's time, so the folder counts as unchanged.
    WIN32_FILE_ATTRIBUTE_DATA folderData = {};
    if (GetFileAttributesExA(root.c_str(), GetFileExInfoStandard, &folderData)) {
        // Without this step the file just saved would be newer than the entries made before it,
        // and the next comparison would find them older and report a change. Only the write time
        // is set; if the file cannot be opened, the save still counts.
        HANDLE handle = CreateFileA(file.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            SetFileTime(handle, nullptr, nullptr, &folderData.ftLastWriteTime);
            CloseHandle(handle);
        }
    }
    return 1;
}

int WriteBackChangedAlbums() {
    if (!proc<FLS_GetShareFolderProc>("FLS_GetShareFolder"))
        return 0;
    const std::string base = BaseFolder();
    if (base.empty())
        return 0;
    for (const std::string& album : g_albums) {
        const std::string file = albumFile(album);
        // An album never shown this run has no folder and is left as it is.
        const std::string folder = base + album;
        if (!file.empty() && exists(folder) && AlbumFolderChanged(folder.c_str(), file.c_str()))
            WriteBackAlbum(folder.c_str());
    }
    // Tells that the albums were gone through; a single album that could not be saved does not
    // alter it.
    return 1;
}

// Takes effect at the next Register that really loads, since a library already loaded makes
// Register return at once. Null goes back to the normal lookup.
void SetLibraryPathForTesting(const char* path) { g_testLibrary = path ? path : ""; }

// Unlike UnRegister, this writes nothing back and also empties the list. The test library path is
// kept.
void ResetForTesting() {
    if (g_library)
        FreeLibrary(g_library);
    g_library = nullptr;
    g_albums.clear();
    g_next = 0;
}

}  // namespace album_source
