// The browser's answers to what the folder tree asks of its module.
#include "TreeEnvironment.h"

#include "model/PhotoList.h"
#include "shell/BrowserScreenSet.h"
#include "shell/BrowserSettings.h"
#include "shell/BrowserUtilities.h"
#include "util/ShellOps.h"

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

int TreeNoGifSetting() { return Settings().noGif; }
void TreeSetSourceFlag(int slot, int flag) { Settings().SetSourceFlag(slot, flag); }
void TreeClearPathList() { ClearSelection(); }
int TreeListShowsAlbum() { return g_AlbumMode; }
int TreeScanFolderEmpty() { return g_ScanFolder[0] == '\0'; }
std::atomic<int>& TreeFolderChangedFlag() { return g_WatcherRefreshPending; }

}  // namespace browser
