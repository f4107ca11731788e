// The entry of "Browser.mll": on process attach the module is made and
// registered with the panel makers it shows; on detach the settings are written back.
#include "BrowserCommands.h"
#include "BrowserIds.h"
#include "BrowserModule.h"
#include "BrowserScreenParts.h"
#include "model/SourcePluginHost.h"
#include "BrowserPhotoHost.h"
#include "panels/FullScreenPanel.h"
#include "panels/PhotoToolbar.h"
#include "panels/ThumbTitlePanel.h"
#include "panels/ProgressDialog.h"
#include "panels/TreePanel.h"
#include "model/VoiceNotes.h"
#include "trellui/Trellui.h"
#include "views/FileCommands.h"

#include "win32.h"

namespace {

// The voice recorder's screen runs in the browser's skin.
int runVoiceDialog(HWND owner, const char* screen) {
    browser::RunBrowserSkinDialog();
    return TrlRunDialog(owner, screen);
}

}  // namespace

extern "C" LH_EXPORT BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        browser::RegisterTreePanel();
        browser::RegisterAlbumDialogs();
        browser::SetPanelMaker(browser::kPhotoToolbarScreen, &browser::MakePhotoToolbar);
        browser::SetFullScreenPanelMaker(&browser::MakeFullScreenPanel);
        browser::SetAlbumCommands(&browser::TheFileCommands());
        browser::SetVoiceDialogRunner(&runVoiceDialog);
        browser::SetPanelMaker(browser::kScreenThumbTitle, &browser::MakeThumbTitlePanel);
        browser::BrowserAttach(instance);
    } else if (reason == DLL_PROCESS_DETACH) {
        browser::BrowserDetach();
        browser::SetAlbumCommands(nullptr);
        browser::SetVoiceDialogRunner(nullptr);
        browser::ReleaseSourcePlugins();
    }
    return TRUE;
}
