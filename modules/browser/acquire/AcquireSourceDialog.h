// The acquire source dialog "bs_wizard" (slot 7): where new photos should
// come from — a folder, a scanner or camera, a video device, a memory card
// or an album — or one of the recently used photos; and whether the dialog
// opens by itself at start.
#pragma once

#include "BrowserSkinScreen.h"

namespace browser {

class AcquireSourceDialog : public SkinDialog {
public:
    AcquireSourceDialog();
    ~AcquireSourceDialog() override;

    HWND Attach(HWND window) override;
    int OnCommand(int command, WPARAM wParam, LPARAM lParam) override;
    int OnBrowserMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    int OnSkinNotify(HWND window, UINT code, WPARAM wParam, LPARAM lParam) override;
    int ScreenKind() override { return 3; }

    // The text drawn for label `control` ("" for none).
    const char* LabelText(const char* control) const;
    // The strip of recent photos, null until the dialog is attached.
    class FileListPanel* RecentPhotos() const { return strip_; }

    // Enables or disables source button 0..4.
    void EnableSource(int index, int enable);

private:
    void end(int result);
    void fillRecentPhotos();

    class FileListPanel* strip_ = nullptr;
    class DialogLabels* labels_ = nullptr;
};

// What the dialog left for its caller: the chosen source (1..5, -1 for none)
// and the result text (the source's name, or a recent photo's path).
int AcquireSourceChoice();
const char* AcquireSourceText();

}  // namespace browser
