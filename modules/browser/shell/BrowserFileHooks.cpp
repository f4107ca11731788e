/*
 * Connects the photo list and the views to this module by handing them a command object and two
 * function pointers. Installing sets all three and removing sets them back to null.
 */
#include "BrowserFileHooks.h"

#include "BrowserCommands.h"
#include "NumberedCopy.h"
#include "model/PhotoList.h"
#include "model/VoiceNotes.h"
#include "trellui/Trellui.h"
#include "views/FileCommands.h"

namespace browser {

namespace {

// The voice recorder's screen runs in the browser's skin.
int runVoiceDialog(HWND owner, const char* screen) {
    RunBrowserSkinDialog();
    return TrlRunDialog(owner, screen);
}

// The file commands with the album dialog of the module's shell.
class ModuleFileCommands : public FileCommands {
public:
    void SaveToAlbum(HWND) override {
        if (PhotoList* list = ThePhotoList())
            list->SaveToAlbumDialog();
    }
};

// Its address is what the views are given, so it has static lifetime and outlives every use
// between install and remove.
ModuleFileCommands g_commands;

}  // namespace

int CopyListedPhotos(const std::vector<std::string>& sources, const char* folder, int asynchronous) {
    CopyList list;
    list.sources = sources;
    // A null folder becomes an empty string, and a longer path is cut to MAX_PATH - 1 characters.
    lstrcpynA(list.targetFolder, folder ? folder : "", MAX_PATH);
    return CopyPhotosToFolder(&list, asynchronous);
}

void InstallBrowserFileHooks() {
    SetAlbumCommands(&g_commands);
    SetVoiceDialogRunner(&runVoiceDialog);
    SetCopyPhotosToFolder(&CopyListedPhotos);
}

void RemoveBrowserFileHooks() {
    SetAlbumCommands(nullptr);
    SetVoiceDialogRunner(nullptr);
    SetCopyPhotosToFolder(nullptr);
}

}  // namespace browser
