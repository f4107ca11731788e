// What the folder tree asks of the module it is built into, as the mini
// browser answers it: no main screen, no path list or photo list of its own,
// icons from the mini browser's skin folder.
#include "tree/TreeEnvironment.h"

#include "support/Paths.h"

#include <cstring>
#include <string>

namespace browser {

int g_SelectionSuppressed = 0;
int g_KeepPathList = 0;
int g_AlbumAlreadySaved = 0;
int g_NotAFolderShown = 0;
int g_FindLookInFilled = 0;
char g_TreeCurrentFolder[MAX_PATH] = "";
char g_LastItemPath[MAX_PATH] = "";

HWND TreeMainScreenWindow() { return nullptr; }
int TreeIconFolder(char* out) {
    char folder[MAX_PATH] = "";
    GetModuleFolder(folder);
    lstrcpynA(out, (std::string(folder) + "UI_Glance\\ICON\\").c_str(), MAX_PATH);
    return 1;
}
int TreeNoGifSetting() { return 0; }
void TreeSetSourceFlag(int, int) {}
void TreeClearPathList() {}
int TreeListShowsAlbum() { return 0; }
int TreeScanFolderEmpty() { return 1; }
std::atomic<int>& TreeFolderChangedFlag() {
    static std::atomic<int> flag{0};
    return flag;
}
const char* TreeScanFolder() { return ""; }
int TreePathListHasNonShortcut() { return 0; }
void TreeForgetShownFolderPaths() {}
void TreeAddAlbumShortcut(const char*, const char*) {}
int TreeSaveCurrentPhotosAsAlbum() { return 0; }
void SetTreeSaveAlbumHandler(TreeSaveAlbumHandler) {}
void TreeSetPathListTo(const char*) {}
void TreeSwitchToFolder(const char*) {}
void TreeAcquireSettings(char* extend, char* filePath, char* prefix) {
    extend[0] = filePath[0] = prefix[0] = '\0';
}

}  // namespace browser
