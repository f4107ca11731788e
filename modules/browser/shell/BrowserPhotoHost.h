// What the photo view reaches of the main browser screen: its window, the
// toolbar of the photo modes with its zoom slider, the mode switch back from
// full screen, the recent photos and the full-screen panel's maker.
#pragma once

#include "views/PhotoViewWnd.h"

namespace browser {

class BrowserScreen;

// Makes the full-screen panel as a child of the photo view (the panels register it).
typedef PhotoPanel* (*FullScreenPanelMaker)(HWND parent);
void SetFullScreenPanelMaker(FullScreenPanelMaker maker);

class BrowserPhotoHost : public PhotoViewHost {
public:
    explicit BrowserPhotoHost(BrowserScreen* screen) : screen_(screen) {}
    HWND ScreenWindow() override;
    HWND ToolbarWindow() override;
    int GetToolbarZoomPos() override;
    void SetToolbarZoomPos(int position) override;
    void SetViewMode(int oldMode, int newMode) override;
    void AddRecentPhoto(const char* path) override;
    PhotoPanel* MakeFullScreenPanel(HWND parent) override;

private:
    BrowserScreen* screen_;
};

}  // namespace browser
