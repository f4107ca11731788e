// The browser's answers to what the folder tree asks of its module.
#include "TreeEnvironment.h"

#include "model/PhotoList.h"
#include "shell/BrowserScreenSet.h"
#include "shell/BrowserSettings.h"
#include "shell/BrowserUtilities.h"

namespace browser {

int g_SelectionSuppressed = 0;
int g_KeepPathList = 0;
int g_AlbumAlreadySaved = 0;
int g_NotAFolderShown = 0;
int g_FindLookInFilled = 0;
char g_TreeCurrentFolder[MAX_PATH] = "";
char g_LastItemPath[MAX_PATH] = "";

HWND TreeMainScreenWindow() {
    SkinScreen* main = ScreenSet().GetScreen(0);
    HWND window = main ? main->Window() : nullptr;
    return window && IsWindow(window) ? window : nullptr;
}

int TreeNoGifSetting() { return Settings().noGif; }
void TreeSetSourceFlag(int slot, int flag) { Settings().SetSourceFlag(slot, flag); }
void TreeClearPathList() { ClearSelection(); }
int TreeListShowsAlbum() { return g_AlbumMode; }
int TreeScanFolderEmpty() { return g_ScanFolder[0] == '\0'; }
std::atomic<int>& TreeFolderChangedFlag() { return g_WatcherRefreshPending; }

}  // namespace browser
