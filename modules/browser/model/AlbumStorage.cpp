/*
 * Keeps the module's one album library binding and counts albums and folders for the browser.
 * CreateFoliosetLoader must run before CountAlbums can give anything but 0, and
 * DestroyFoliosetLoader ends the binding. Album names come from the library's exported list
 * function, while the folder counts come from directory searches and need no loader. In the
 * counters, a missing library, folder or entry gives 0 rather than an error.
 */
#include "model/AlbumStorage.h"

#include "support/ModuleShell.h"
#include "support/Paths.h"
#include "util/BrowserFolders.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace browser {

namespace {

// IFM_SETTINGS_NOTIFY to the shared functions object: sub-code 1 busy, 0 done.
constexpr long kShareFunObject = 26;
constexpr unsigned long kSettingsNotify = 0x80000013ul;

// Owns the instance. TheFoliosetLoader hands out a plain pointer that is valid only until
// DestroyFoliosetLoader.
std::unique_ptr<FoliosetLoader> g_loader;

// An empty path becomes a single backslash.
std::string withBackslash(std::string path) {
    if (path.empty() || path.back() != '\\')
        path += '\\';
    return path;
}

bool isDotName(const char* name) { return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0; }

}  // namespace

// The closing notification is sent whether or not the load worked, so the busy signal is always
// paired. If no path is found, `library_` is left as the base class set it.
FoliosetLoader::FoliosetLoader() {
    SendToSharedObject(kShareFunObject, kSettingsNotify, 1, 0, 0);
    char path[MAX_PATH];
    if (GetFoliosetLibraryPath(path))
        library_ = LoadLibraryA(path);
    SendToSharedObject(kShareFunObject, kSettingsNotify, 0, 0, 0);
}

FoliosetLoader::~FoliosetLoader() { Unload(); }

// Names are appended to those already held, so a second call adds the whole list again.
int FoliosetLoader::GetAlbumList() {
    if (!library_)
        return 0;
    using AlbumListFn = int (*)(char*, int);
    auto entry = reinterpret_cast<AlbumListFn>(GetProcAddress(library_, "FLS_GetAlbumList"));
    if (!entry)
        return 0;
    // One byte more than the library is told, so the walk below always ends.
    auto buffer = std::make_unique<char[]>(kAlbumListBufferSize + 1);
    // make_unique zeroes the buffer, so an entry that writes nothing gives an empty list. The
    // library's result is not used; the names are counted from the buffer.
    entry(buffer.get(), kAlbumListBufferSize);
    int count = 0;
    const char* name = buffer.get();
    const char* end = buffer.get() + kAlbumListBufferSize;
    // The list is a run of terminated names closed by an empty one: "Cats", "Dogs", "" counts 2.
    while (name < end && *name) {
        std::size_t length = strnlen(name, std::size_t(end - name));
        names_.emplace_back(name, std::min<std::size_t>(length, kNameSize - 1));
        ++count;
        // Steps by the full length, even when the stored name was cut to kNameSize - 1, so the
        // next name starts in the right place.
        name += length + 1;
    }
    return count;
}

FoliosetLoader* TheFoliosetLoader() { return g_loader.get(); }

// A second call keeps the existing instance and the names it has read.
void CreateFoliosetLoader() {
    if (!g_loader)
        g_loader = std::make_unique<FoliosetLoader>();
}

void DestroyFoliosetLoader() { g_loader.reset(); }

int CountAlbums() { return g_loader ? g_loader->GetAlbumList() : 0; }

int CountSubfolders(const char* folder) {
    if (!folder || !PathIsDirectoryA(folder))
        return 0;
    std::string pattern = withBackslash(folder) + "*.*";
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA(pattern.c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE)
        return 0;
    int count = 0;
    do {
        // The search also returns plain files and the "." and ".." entries, none of which is a
        // subfolder.
        if (!isDotName(entry.cFileName) && (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            ++count;
    } while (FindNextFileA(find, &entry));
    FindClose(find);
    return count;
}

int CountMyPicturesSubfolders() {
    char folder[MAX_PATH];
    if (!GetMyPicturesFolder(folder, 1))
        return 0;
    return CountSubfolders(folder);
}

int CountMyCollectionsSubfolders() {
    char folder[MAX_PATH];
    if (!GetMyDocumentsFolder(folder, 1))
        return 0;
    // The trailing backslash is kept as it is, since CountSubfolders adds one only where it is
    // missing.
    return CountSubfolders((withBackslash(folder) + "My Collections\\").c_str());
}

int CountDownloadFolders() {
    char documents[MAX_PATH];
    if (!GetMyDocumentsFolder(documents, 1))
        return 0;
    std::string pattern = withBackslash(documents) + "Brelvix Internet Files\\*.*";
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA(pattern.c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE)
        return 0;
    int count = 0;
    bool first = true;
    do {
        bool counts = IsDownloadFolderName(entry.cFileName) != 0;
        if (first)
            counts = counts && !isDotName(entry.cFileName) && (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
        first = false;
        if (counts)
            ++count;
    } while (FindNextFileA(find, &entry));
    FindClose(find);
    return count;
}

int IsDownloadFolderName(const char* name) {
    if (!name)
        return 0;
    const char* open = std::strchr(name, '(');
    if (!open)
        return 0;
    std::size_t length = std::strlen(name);
    // A "(" was found, so the name is not empty and `length - 1` is a valid index.
    if (name[length - 1] != ')')
        return 0;
    // The search starts at the first "(", so "Trip (a.b)" passes, while "Trip.old (ab)" fails
    // because its dot comes before the bracket.
    return std::strchr(open, '.') ? 1 : 0;
}

}  // namespace browser
