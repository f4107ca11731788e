// BrowserScreen: the main browser screen "bs_screenbrowser", slot 0 of the
// screen set. For now a plain skin dialog that fills the module window and
// repaints itself whole when it is resized; the view mode comes from the
// settings.
#pragma once

#include "BrowserSkinScreen.h"

namespace browser {

class PhotoList;

class BrowserScreen : public SkinDialog {
public:
    explicit BrowserScreen(HWND window);
    ~BrowserScreen() override;
    int OnInit() override;
    int OnSkinNotify(HWND window, UINT code, WPARAM wParam, LPARAM lParam) override;
    int OnBrowserMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    // The view mode the screen shows (1..5).
    int ViewMode() const;
    // Items in the photo list behind the views.
    int PhotoCount() const;
    // Stops the list's workers and deletes the list the screen made.
    void ReleasePhotoList();

private:
    // Until the views exist, the screen's first form keeps the photo list and
    // scans the folders it is sent (2106, 2125).
    void OpenFolder(const char* folder);
    PhotoList* ownList_ = nullptr;
};

}  // namespace browser
