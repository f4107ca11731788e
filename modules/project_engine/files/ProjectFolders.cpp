/*
 * Builds the paths the project module needs from the module's folder and the user data folder,
 * keeps the recent project list in an ini file and puts a project path on the clipboard. The
 * library and settings file names come from GetProjectModuleNames, so those must be set before
 * their paths are asked for. Buffers handed in as `out` must hold MAX_PATH bytes.
 */
#include "project_engine/ProjectFolders.h"

#include "FileOps_p.h"

#include "project_engine/ProjectModuleState.h"
#include "support/Paths.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

constexpr char kRecentSection[] = "Recent Project";

}  // namespace

// Built on the first call and kept, so every caller gets the same pointer and must not free it.
const char* GetUiFolder() {
    static char folder[MAX_PATH] = {};
    if (!folder[0]) {
        char module[MAX_PATH] = {};
        GetModuleFolder(module);
        project_files::CopyText(folder, sizeof folder, std::string(module) + "UI_Project\\");
    }
    return folder;
}

// Answers 1 only when the whole path and its ending zero fit in MAX_PATH. A path too long is still
// copied to `out`, but with the answer 0.
int GetResLibraryPath(char* out) {
    if (!out)
        return 0;
    char module[MAX_PATH] = {};
    GetModuleFolder(module);
    if (!module[0])
        return 0;
    const std::string path = std::string(module) + GetProjectModuleNames().resLibrary;
    project_files::CopyText(out, MAX_PATH, path);
    return path.size() < MAX_PATH ? 1 : 0;
}

void GetModuleSetPath(char* out) {
    char module[MAX_PATH] = {};
    GetModuleFolder(module);
    project_files::CopyText(out, MAX_PATH, std::string(module) + GetProjectModuleNames().setFile);
}

// `out` first carries the folder, so that the chain can be created, and is then overwritten with
// the file's path. "D:\Data" and "D:\Data\" both lead to "D:\Data\Projects\Projects.ini".
void GetProjectsIniPath(char* out) {
    char data[MAX_PATH] = {};
    BuildUserDataFolder(data);
    std::size_t n = std::strlen(data);
    const std::string folder = std::string(data) + (n && data[n - 1] == '\\' ? "" : "\\") + "Projects";
    project_files::CopyText(out, MAX_PATH, folder);
    CreateFolderChain(out);
    project_files::CopyText(out, MAX_PATH, folder + "\\Projects.ini");
}

// With `isExtension` set, `text` is the extension itself and needs its dot: ".GIF" matches, "gif"
// does not.
int IsGifFile(const char* text, int isExtension) {
    if (!text)
        return 0;
    char ext[MAX_PATH] = {};
    if (isExtension)
        project_files::CopyText(ext, sizeof ext, text);
    else
        SplitPath(text, nullptr, nullptr, nullptr, ext);
    return strcasecmp(ext, ".gif") == 0 ? 1 : 0;
}

void AddRecentProject(const char* path) {
    if (!path || !*path || std::strlen(path) >= MAX_PATH)
        return;
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA(path, &found);
    if (find == INVALID_HANDLE_VALUE)
        return;
    FindClose(find);
    char ini[MAX_PATH];
    GetProjectsIniPath(ini);
    char values[kRecentProjectCount][MAX_PATH] = {};
    int at = -1;
    for (int k = 0; k < kRecentProjectCount; ++k) {
        char key[16];
        std::snprintf(key, sizeof key, "File%d", k);
        GetPrivateProfileStringA(kRecentSection, key, "", values[k], MAX_PATH, ini);
        if (at < 0 && strcasecmp(values[k], path) == 0)
            at = k;
    }
    if (at == 0)
        return;
    // Entries move down only as far as the path's old place. Found at 2, File2 takes the old
    // File1, File1 the old File0, and later entries stay; a new path shifts them all and the last
    // drops out. All values were read beforehand, so no write disturbs a later one.
    const int from = at < 0 ? kRecentProjectCount - 1 : at;
    for (int k = from; k >= 1; --k) {
        char key[16];
        std::snprintf(key, sizeof key, "File%d", k);
        WritePrivateProfileStringA(kRecentSection, key, values[k - 1], ini);
    }
    WritePrivateProfileStringA(kRecentSection, "File0", path, ini);
}

HGLOBAL SetClipboardPath(const char* path) {
    if (!path)
        return nullptr;
    const std::size_t n = strnlen(path, MAX_PATH - 1);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, n + 32);
    if (!block)
        return nullptr;
    if (!OpenClipboard(nullptr)) {
        GlobalFree(block);
        return nullptr;
    }
    EmptyClipboard();
    if (char* p = static_cast<char*>(GlobalLock(block))) {
        std::memcpy(p, path, n);
        GlobalUnlock(block);
    }
    // Once the clipboard accepts the block the system owns it, so it is freed here only on
    // failure.
    if (!SetClipboardData(kProjectPathClipboardFormat, block)) {
        GlobalFree(block);
        block = nullptr;
    }
    CloseClipboard();
    return block;
}
