// The browser's answers to what the folder tree asks of its module.
#include "TreeEnvironment.h"

#include "model/PathList.h"
#include "model/PhotoList.h"
#include "shell/BrowserScreenSet.h"
#include "shell/BrowserSettings.h"
#include "shell/BrowserUtilities.h"
#include "support/Paths.h"
#include "util/BrowserFolders.h"
#include "util/ShellOps.h"

#include <string>

namespace browser {

int g_SelectionSuppressed = 0;
int g_KeepPathList = 0;
int g_AlbumAlreadySaved = 0;
int g_NotAFolderShown = 0;
int g_FindLookInFilled = 0;
char g_TreeCurrentFolder[MAX_PATH] = "";
char g_LastItemPath[MAX_PATH] = "";

// The module window: it hands notifications to the active screen and the
// browser messages to the screen they are for (2038 to the main screen).
HWND TreeMainScreenWindow() {
    SkinScreen* main = ScreenSet().GetScreen(0);
    if (!main || !main->Window() || !g_BrowserFrame || !IsWindow(g_BrowserFrame))
        return nullptr;
    return g_BrowserFrame;
}

int TreeIconFolder(char* out) { return GetIconFolder(out); }
int TreeNoGifSetting() { return Settings().noGif; }
void TreeSetSourceFlag(int slot, int flag) { Settings().SetSourceFlag(slot, flag); }
void TreeClearPathList() { ClearSelection(); }
int TreeListShowsAlbum() { return g_AlbumMode; }
int TreeScanFolderEmpty() { return g_ScanFolder[0] == '\0'; }
std::atomic<int>& TreeFolderChangedFlag() { return g_WatcherRefreshPending; }

const char* TreeScanFolder() { return g_ScanFolder; }
int TreePathListHasNonShortcut() { return ThePathList().HasNonShortcut(); }
void TreeForgetShownFolderPaths() {
    if (g_ScanFolder[0])
        ThePathList().RemoveFolder((std::string(g_ScanFolder) + "\\").c_str());
}
void TreeAddAlbumShortcut(const char* photo, const char* albumFolder) { ThePathList().AddShortcut(photo, albumFolder, 1); }

namespace {
TreeSaveAlbumHandler g_saveAlbum = nullptr;
}
// The dropped photos are the photo list's selection: the save-to-album
// dialog names the new album and saves them.
int TreeSaveCurrentPhotosAsAlbum() {
    if (g_saveAlbum)
        return g_saveAlbum();
    PhotoList* list = ThePhotoList();
    return list ? list->SaveToAlbumDialog() : 0;
}
void SetTreeSaveAlbumHandler(TreeSaveAlbumHandler handler) { g_saveAlbum = handler; }

void TreeSetPathListTo(const char* path) {
    ClearSelection();
    AddSelection(path);
}

void TreeSwitchToFolder(const char* folder) {
    SkinScreen* main = ScreenSet().GetScreen(0);
    if (main && main->Window())
        SendMessageA(main->Window(), kMsgGoToFolder, 0, reinterpret_cast<LPARAM>(folder));
}

void TreeAcquireSettings(char* extend, char* filePath, char* prefix) {
    // The acquire settings as the options panel stores them.
    const char* ini = GetIniFilePath();
    GetPrivateProfileStringA("Share Module", "Extend", "", extend, MAX_PATH, ini);
    GetPrivateProfileStringA("Share Module", "FilePath", "", filePath, MAX_PATH, ini);
    GetPrivateProfileStringA("Share Module", "Prefix", "", prefix, MAX_PATH, ini);
}

}  // namespace browser
