/*
 * Builds folder and library paths in buffers supplied by the caller and keeps the selected paths
 * in one list shared by the whole module. The path functions append without checking a length, so
 * each buffer needs room for MAX_PATH characters.
 */
#include "BrowserUtilities.h"

#include "support/ModuleShell.h"
#include "support/Paths.h"

#include <cstring>
#include <string>
#include <vector>

namespace browser {

namespace {
std::vector<std::string> g_selection;
}

int GetMyPicturesPath(char* out) {
    if (!GetMyPicturesFolder(out, 1))
        return 0;
    lstrcatA(out, "\\");
    return 1;
}

// GetTempPathA ends its answer with a backslash, so the name is appended directly. The folder is
// not created here.
int GetAlbumsTempFolder(char* out) {
    if (!out || !GetTempPathA(MAX_PATH, out))
        return 0;
    lstrcatA(out, "Albums");
    return 1;
}

void DeleteFolderTree(const char*, int) {}
void ResolveShortcut(char*, int) {}
int IsShortcutFile(const char* path) {
    const char* dot = path ? std::strrchr(path, '.') : nullptr;
    return dot && lstrcmpiA(dot, ".lnk") == 0;
}
int GetResLibraryPath(char* out) {
    GetModuleFolder(out);
    lstrcatA(out, "LhRes.dll");
    return 1;
}
void LoadModuleWindowNames(char* className, char* title) {
    ResLibrary::LoadString(51, className, MAX_PATH);
    ResLibrary::LoadString(51, title, MAX_PATH);
}
int CountAlbums() { return 0; }
int CountMyCollectionsSubfolders() { return 0; }
int CountMyPicturesSubfolders() { return 0; }
int CountDownloadFolders() { return 0; }

int SelectionCount() { return static_cast<int>(g_selection.size()); }
// The pointer refers to the stored string, so it must not be kept across AddSelection or
// ClearSelection.
const char* SelectionPath(int index) {
    return index >= 0 && index < SelectionCount() ? g_selection[static_cast<size_t>(index)].c_str() : nullptr;
}
void ClearSelection() { g_selection.clear(); }
void AddSelection(const char* path) { g_selection.emplace_back(path ? path : ""); }

}  // namespace browser
