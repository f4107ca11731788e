/*
 * Asks the capture library for devices and keeps the combo's video entry in step with the answer.
 * The library stays loaded just for the length of the question.
 */
#include "VideoSource.h"

#include "FolderTree.h"
#include "TreeIds.h"
#include "trellui/Trellui.h"

namespace browser {

int HaveVideoCaptureDevice() {
    HMODULE library = LoadLibraryA("vidgrab.dll");
    if (!library)
        return 0;
    auto count = reinterpret_cast<int (*)()>(GetProcAddress(library, "WDMHaveDevice"));
    // A library without this export counts as having no device; FreeLibrary must come after the
    // call.
    const int devices = count ? count() : 0;
    FreeLibrary(library);
    return devices > 0 ? 1 : 0;
}

void UpdateVideoSourceEntry(HWND screen) {
    if (!screen)
        return;
    const char* video = TreeString(kStrVideoSource);
    const int entry = TrlComboFindString(screen, kTreeSourceCombo, video);
    if (HaveVideoCaptureDevice()) {
        if (entry < 0)
            TrlComboAddString(screen, kTreeSourceCombo, video);
    } else if (entry >= 0) {
        TrlComboDeleteString(screen, kTreeSourceCombo, entry);
    }
}

}  // namespace browser
