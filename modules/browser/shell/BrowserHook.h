// SOBJBrowserHook: never registered; subscribed at host object 9, it hears
// the host main window's messages for the browser: size limits, skin
// changes, close requests, device changes and the host's hand-over commands
// 1011 ("TransferFile") and 1074 (still-image device). While a dialog screen
// is active and shared value 5 is 1, it swallows every main-window message
// and hands it to the screen set.
#pragma once

#include "director/SharedObj.h"
#include "win32.h"

namespace browser {

class SOBJBrowserHook : public SharedObj {
public:
    void SetFrame(HWND frame) { frame_ = frame; }
    HWND Frame() const { return frame_; }
    int RestorePending() const { return restorePending_; }

protected:
    long InterfaceSelf(unsigned int message, unsigned int subCode, long pass, long record) override;

private:
    long OnDialogActive(MSG* record);
    long OnMainWindowMessage(int pass, MSG* record);
    long OnTransferFile(MSG* record);
    long OnStillImageEvent(MSG* record);

    int restorePending_ = 0;
    HWND frame_ = nullptr;
};

// Rewrites the record so the host answers `result` and handles nothing; 2.
long ConsumeMessage(MSG* record, LRESULT result);
// 1 for the picture files the browser shows (and shortcuts), by extension:
// the folder tree's rule (tree/FolderTree.h).
int IsSupportedImageFile(const char* path);

}  // namespace browser
