// The entry of "Browser.mll": on process attach the module is made and
// registered with the panel makers it shows; on detach the settings are written back.
#include "BrowserCommands.h"
#include "BrowserFileHooks.h"
#include "BrowserIds.h"
#include "BrowserModule.h"
#include "BrowserScreenParts.h"
#include "model/SourcePluginHost.h"
#include "BrowserPhotoHost.h"
#include "panels/FullScreenPanel.h"
#include "panels/PhotoToolbar.h"
#include "panels/TaskPanel.h"
#include "panels/ThumbTitlePanel.h"
#include "panels/ProgressDialog.h"
#include "model/FolderWatcher.h"
#include "panels/TreePanel.h"
#include "slide_show/SlideShowOptionsDialog.h"

#include "win32.h"

// Thread notices match neither branch and just get TRUE. On process attach that answer also keeps
// the module loaded, since FALSE would make the load fail.
extern "C" LH_EXPORT BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        // The makers and file hooks are set before BrowserAttach, so they are already in place
        // when the module is set up. A new panel kind belongs above that call too.
        browser::RegisterTreePanel();
        browser::RegisterAlbumDialogs();
        slide_show::RegisterSlideShowDialogs();
        browser::SetPanelMaker(browser::kPhotoToolbarScreen, &browser::MakePhotoToolbar);
        browser::SetFullScreenPanelMaker(&browser::MakeFullScreenPanel);
        browser::InstallBrowserFileHooks();
        browser::SetPanelMaker(browser::kScreenThumbTitle, &browser::MakeThumbTitlePanel);
        browser::SetPanelMaker(browser::kScreenDoWhat, &browser::MakeTaskPanel);
        browser::BrowserAttach(instance);
    } else if (reason == DLL_PROCESS_DETACH) {
        // The module is detached first, while the file hooks, source plug-ins and folder watcher
        // still exist; these are taken down after it.
        browser::BrowserDetach();
        browser::RemoveBrowserFileHooks();
        browser::ReleaseSourcePlugins();
        browser::ReleaseFolderWatcher();
    }
    return TRUE;
}
