// The views' file, voice-note and information commands, carried out on the
// module's photo list: what the module installs with SetAlbumCommands.
#pragma once

#include "views/AlbumView.h"

namespace browser {

class FileCommands : public AlbumCommands {
public:
    void PutSelectionAside(int cut) override;
    int DeleteSelected(HWND owner, int toRecycleBin) override;
    void PasteInto(const char* folder) override;
    int CanPaste() override;
    void UpdateVoiceMenu(HMENU menu, int item) override;
    void OnVoiceCommand(int id, int item) override;
    void ShowFileInformation(HWND owner, const ItemInfo& info) override;
    // Takes the item lock for the list's RemoveMissing.
    int RemoveMissing() override;
};

FileCommands& TheFileCommands();

}  // namespace browser
