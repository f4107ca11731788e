// Where the main screen and the frame hand over to the acquisition code
// (photo drives, scanners, the get-photos wizard), which sets these entries
// when the module loads. An entry left null keeps the screen's own answer.
#pragma once

#include "BrowserSkinScreen.h"

namespace browser {

struct AcquireHooks {
    // The host handed over a removable drive (`path` on it): the get-photos flow for it;
    // 0 when the wizard was not completed, 1 when it was or nothing was to be done.
    int (*runGetPhotosForDrive)(HWND moduleWindow, const char* path) = nullptr;
    // 2095: devices changed (wParam = report every photo drive, not only new ones).
    void (*onDeviceChange)(HWND moduleWindow, WPARAM reportAll) = nullptr;
    // 1024: a scanner's image (a packed DIB), or a file it wrote (a 260-byte
    // block holding its path), both the receiver's to free; 1025: the acquisition failed.
    void (*onAcquiredImage)(HWND moduleWindow, HGLOBAL dib, HGLOBAL pathBlock) = nullptr;
    void (*onAcquireFailed)(HWND moduleWindow) = nullptr;
    // 1137: an acquisition ended; `file` is the last file it wrote, or null.
    // The text is the sender's and lives only for the call.
    void (*onAcquireEnded)(HWND moduleWindow, const char* file) = nullptr;
    // 3114 from a radio button that is not a control panel's: a device was chosen.
    void (*onDeviceRadio)(HWND moduleWindow, const char* name) = nullptr;
    // The object of a wizard dialog slot (1..4, and 7 for the source dialog), or null for the plain dialog.
    SkinScreen* (*makeWizardDialog)(int slot) = nullptr;
    // 500 from the import panel: the selected photos go into the collection it names (lParam
    // a name to select first, or null); 3128 of its combo: the collection list is refilled.
    int (*onImportCommand)(HWND moduleWindow, SkinPanel* importPanel, const char* name) = nullptr;
    void (*onCollectionListOpened)(SkinPanel* importPanel) = nullptr;
    // Status modes 1 and 2: the import panel hides or shows its collection controls.
    void (*showCollection)(SkinPanel* importPanel, int show) = nullptr;
    // What the source dialog left: the source (1..5, -1 none), its result text in *text.
    int (*sourceDialogChoice)(const char** text) = nullptr;
};

void SetAcquireHooks(const AcquireHooks& hooks);
const AcquireHooks& GetAcquireHooks();

}  // namespace browser
