/*
 * Works out the folders and library paths the browser uses, and lists, probes, deletes and
 * resolves folders on disk. Most path functions build a std::string and hand it to copyOut, which
 * writes the whole text or an empty string. The UI folder, the album working folder and the album
 * name limit are computed at first use and then shared under one mutex. That mutex is not
 * recursive, so a function holding it must not call another that takes it.
 */
#include "BrowserFolders.h"

#include "ShellOps.h"
#include "support/ModuleShell.h"
#include "support/Paths.h"
#include "crt/crt.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>

namespace {

// Counts the ending zero, so the longest path that fits has 259 characters.
constexpr std::size_t kPath = MAX_PATH;
// Host object 22 answers the data folder to message 1, sub-code 1.
constexpr long kHostDataObject = 22;
constexpr int kMaxAlbumName = 126;
constexpr int kAlbumPathBudget = 200;

// While empty, the album library's path is built from the module's folder.
std::string g_foliosetOverride;
// The values kept for the life of the module, worked out on first use.
std::optional<std::string> g_uiFolder;
// No value means not worked out yet, while an empty string is a kept answer: no temp folder was
// found, and it is not asked for again.
std::optional<std::string> g_albumsFolder;
int g_maxAlbumName = -1;
// Workers may ask for the kept values too; the first answer is worked out once.
std::mutex g_keptMutex;

// Text is never cut: a shortened path could name a different folder. 259 characters and the zero
// just fit; 260 leave `out` empty and give false.
bool copyOut(char* out, const std::string& text) {
    if (text.size() >= kPath) {
        out[0] = '\0';
        return false;
    }
    std::memcpy(out, text.c_str(), text.size() + 1);
    return true;
}

std::string withBackslash(std::string path) {
    if (path.empty() || path.back() != '\\')
        path += '\\';
    return path;
}

// The album working folder, worked out once: "" when no temp folder is known.
const std::string& albumsTempFolder() {
    // The lock covers only the computation. The returned reference is read after it is released
    // and stays good until ForgetKeptFolders resets the value.
    std::lock_guard lock(g_keptMutex);
    if (!g_albumsFolder) {
        char temp[kPath];
        DWORD length = GetTempPathA(kPath, temp);
        // GetTempPathA answers 0 on failure and the needed size when the buffer is too small, so
        // in both cases `temp` holds no usable path.
        g_albumsFolder = length == 0 || length >= kPath ? std::string() : withBackslash(temp) + "Albums";
    }
    return *g_albumsFolder;
}

bool isDotName(const char* name) { return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0; }

// "." and ".." carry the directory attribute too and would otherwise be counted as subfolders.
bool isFolder(const WIN32_FIND_DATAA& entry) {
    return (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && !isDotName(entry.cFileName);
}

}  // namespace

namespace browser_testing {
void SetFoliosetLibraryPath(const char* path) { g_foliosetOverride = path ? path : ""; }

// Pointers handed out earlier by GetUiFolder are no longer valid after this.
void ForgetKeptFolders() {
    std::lock_guard lock(g_keptMutex);
    g_uiFolder.reset();
    g_albumsFolder.reset();
    g_maxAlbumName = -1;
}
}  // namespace browser_testing

namespace browser {

const char* GetUiFolder() {
    std::lock_guard lock(g_keptMutex);
    if (!g_uiFolder) {
        char module[kPath];
        GetModuleFolder(module);
        std::string path = std::string(module) + "UI\\";
        g_uiFolder = path.size() < kPath ? path : std::string();
    }
    return g_uiFolder->c_str();
}

int GetIconFolder(char* out) {
    if (!out)
        return 0;
    copyOut(out, std::string(GetUiFolder()) + "ICON\\");
    return 1;
}

int GetDataFolder(char* out) {
    if (!out)
        return 0;
    out[0] = '\0';
    // The host receives the buffer's address and size as plain numbers. Its 0 means success, the
    // reverse of this function's own result.
    long answer = SendToSharedObject(kHostDataObject, 1, 1, reinterpret_cast<long>(out), long(kPath));
    // The host filled the buffer, so a zero is forced at its end before strlen reads it.
    out[kPath - 1] = '\0';
    if (answer != 0) {
        out[0] = '\0';
        return 0;
    }
    // Appending needs one spare byte: up to 258 characters there is room for the backslash and the
    // zero.
    if (std::strlen(out) + 1 < kPath)
        std::strcpy(out, withBackslash(out).c_str());
    return 1;
}

int GetResLibraryPath(char* out) {
    if (!out)
        return 0;
    char module[kPath];
    GetModuleFolder(module);
    if (!module[0]) {
        out[0] = '\0';
        return 0;
    }
    return copyOut(out, std::string(module) + "LhRes.dll") ? 1 : 0;
}

int GetMyPicturesPath(char* out) {
    if (!out)
        return 0;
    char folder[kPath];
    if (!GetMyPicturesFolder(folder, 1) || !folder[0]) {
        out[0] = '\0';
        return 0;
    }
    return copyOut(out, withBackslash(folder)) ? 1 : 0;
}

void SplitFolderOfPath(const char* path, char* out) {
    if (!out)
        return;
    out[0] = '\0';
    char drive[kPath] = "", dir[kPath] = "";
    if (!path || !SplitPath(path, drive, dir, nullptr, nullptr))
        return;
    copyOut(out, withBackslash(std::string(drive) + dir));
}

int GetAlbumsTempFolder(char* out) {
    if (!out)
        return 0;
    const std::string& folder = albumsTempFolder();
    if (folder.empty()) {
        out[0] = '\0';
        return 0;
    }
    return copyOut(out, folder) ? 1 : 0;
}

int GetMaxAlbumNameLength() {
    // The folder is fetched before the lock is taken because albumsTempFolder locks the same
    // mutex; the other order would deadlock. "C:\Temp\Albums" has 14 characters, leaving 186,
    // which is capped at 126; a folder of 90 characters gives 110.
    int folderLength = int(albumsTempFolder().size());
    std::lock_guard lock(g_keptMutex);
    if (g_maxAlbumName < 0)
        g_maxAlbumName = std::min(kMaxAlbumName, kAlbumPathBudget - folderLength);
    return g_maxAlbumName;
}

int GetFoliosetLibraryPath(char* out) {
    if (!out)
        return 0;
    if (!g_foliosetOverride.empty())
        return copyOut(out, g_foliosetOverride) ? 1 : 0;
    char module[kPath];
    GetModuleFolder(module);
    if (!module[0]) {
        out[0] = '\0';
        return 0;
    }
    return copyOut(out, std::string(module) + "Folioset.DLL") ? 1 : 0;
}

int GetAlbumShareFolder(char* out) {
    if (!out)
        return 0;
    out[0] = '\0';
    char path[kPath];
    if (!GetFoliosetLibraryPath(path))
        return 0;
    HMODULE library = LoadLibraryA(path);
    if (!library)
        return 0;
    using ShareFolderFn = int (*)(char*);
    auto entry = reinterpret_cast<ShareFolderFn>(GetProcAddress(library, "FLS_GetShareFolder"));
    int answer = 0;
    if (entry) {
        // The entry gets no size, so it is given a full MAX_PATH buffer. Using a local one keeps
        // `out` empty unless the entry reports success.
        char folder[kPath] = "";
        answer = entry(folder) ? 1 : 0;
        folder[kPath - 1] = '\0';
        if (answer)
            answer = copyOut(out, withBackslash(folder)) ? 1 : 0;
    }
    FreeLibrary(library);
    return answer;
}

int ListMyPicturesSubfolders(char* out, int size) {
    if (out && size > 0)
        out[0] = '\0';
    char documents[kPath];
    if (!GetMyDocumentsFolder(documents, 0))
        return 0;
    std::string pattern = withBackslash(documents) + "My Pictures\\*.*";
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA(pattern.c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE)
        return 0;
    int count = 0;
    std::size_t used = 0;
    do {
        if (!isFolder(entry))
            continue;
        ++count;
        std::size_t length = std::strlen(entry.cFileName);
        // The 2 stands for the backslash and the ending zero. With a size of 10, "Cats" takes 5
        // bytes, "Dogs" would need 11 and is left out, yet a later "Me" still fits at 9. Names
        // left out are counted all the same.
        if (out && used + length + 2 <= std::size_t(std::max(size, 0))) {
            std::memcpy(out + used, entry.cFileName, length);
            out[used + length] = '\\';
            used += length + 1;
            out[used] = '\0';
        }
    } while (FindNextFileA(find, &entry));
    FindClose(find);
    return count;
}

int FindDcimFolder(const char* driveRoot, char* out) {
    if (!driveRoot || !out)
        return 0;
    out[0] = '\0';
    std::string dcim = withBackslash(driveRoot) + "DCIM\\";
    // The 4 covers "*.*" with its zero, and equally leaves room for the four name characters added
    // to the result below.
    if (dcim.size() + 4 >= kPath)
        return 0;
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA((dcim + "*.*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE)
        return 0;
    int found = 0;
    do {
        const char* name = entry.cFileName;
        if (!isFolder(entry) || std::strlen(name) != 8)
            continue;
        char digits[4] = {name[0], name[1], name[2], '\0'};
        // A non-digit among the three leaves at most two digits to read, so the range check
        // rejects it as well: "12X" reads as 12.
        int number = std::atoi(digits);
        if (number < 100 || number > 999)
            continue;
        found = copyOut(out, dcim + (name + 4)) ? 1 : 0;
    } while (!found && FindNextFileA(find, &entry));
    FindClose(find);
    return found;
}

int IsFolderWritable(const char* folder) {
    if (!folder || !PathIsDirectoryA(folder))
        return 0;
    char scratch[kPath];
    // With 0 as its number GetTempFileNameA really creates the file, so success proves the folder
    // can be written to, and the file has to be deleted again.
    if (!GetTempFileNameA(folder, "fn", 0, scratch))
        return 0;
    DeleteFileA(scratch);
    return 1;
}

int DeleteFolderTree(const char* folder, int removeSelf) {
    if (!folder || !*folder)
        return 0;
    std::string root = folder;
    while (root.size() > 1 && root.back() == '\\')
        root.pop_back();
    // A link given as the folder itself goes as a link.
    if (LhIsSymbolicLinkA(root.c_str()))
        return removeSelf ? (DeleteFileA(root.c_str()) ? 1 : 0) : 1;
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA((root + "\\*.*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE)
        return 0;
    // A failure only clears this flag; the loop goes on and removes whatever else it can.
    int complete = 1;
    do {
        if (isDotName(entry.cFileName))
            continue;
        std::string path = root + "\\" + entry.cFileName;
        // Tested before the directory attribute, because a link to a folder may carry that
        // attribute and the recursion would then empty the folder it points at.
        if (LhIsSymbolicLinkA(path.c_str())) {
            // Never enter or change what a link points at: remove the link.
            if (!DeleteFileA(path.c_str()))
                complete = 0;
        } else if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (!DeleteFolderTree(path.c_str(), 1))
                complete = 0;
        } else {
            // DeleteFileA refuses read-only files, so the attribute is cleared first.
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
                SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (!DeleteFileA(path.c_str()))
                complete = 0;
        }
    } while (FindNextFileA(find, &entry));
    // The search is closed before the folder is removed, as an open search handle can keep the
    // folder in use.
    FindClose(find);
    if (removeSelf && !RemoveDirectoryA(root.c_str()))
        complete = 0;
    return complete;
}

int ResolveNetworkPlace(char* path) {
    if (!path || !*path)
        return 0;
    char places[kPath];
    if (!SHGetSpecialFolderPathA(nullptr, places, CSIDL_NETHOOD, FALSE) || !places[0])
        return 0;
    std::string root = withBackslash(places);
    // The root ends in a backslash, so a sibling folder whose name merely begins the same way does
    // not match.
    if (_strnicmp(path, root.c_str(), root.size()) != 0)
        return 0;
    std::string link = withBackslash(path) + "target.lnk";
    if (link.size() >= kPath || !FileExists(link.c_str()))
        return 0;
    char target[kPath];
    // ResolveShortcut takes the link and returns its target in the same buffer. Working on a copy
    // leaves the caller's `path` unchanged when it fails.
    std::memcpy(target, link.c_str(), link.size() + 1);
    if (!ResolveShortcut(target))
        return 0;
    std::strcpy(path, target);
    return 1;
}

}  // namespace browser
