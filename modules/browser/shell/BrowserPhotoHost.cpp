/*
 * Passes the photo view's requests on to the browser screen, the toolbar panel and the skin
 * library. When one of these is absent the answer is null, the one-to-one zoom or no action, so
 * the view needs no checks of its own. The full-screen panel comes from a maker function that has
 * to be registered beforehand.
 */
#include "BrowserPhotoHost.h"

#include "BrowserScreen.h"
#include "BrowserSettings.h"
#include "trellui/Trellui.h"

namespace browser {

namespace {

constexpr const char* kZoomSlider = "scr_zoom";
FullScreenPanelMaker g_panelMaker = nullptr;

}  // namespace

void SetFullScreenPanelMaker(FullScreenPanelMaker maker) { g_panelMaker = maker; }

HWND BrowserPhotoHost::ScreenWindow() { return screen_ ? screen_->Window() : nullptr; }

// A toolbar that was made but is not open counts as absent, which the zoom methods rely on.
HWND BrowserPhotoHost::ToolbarWindow() {
    SkinPanel* toolbar = screen_ ? screen_->TitlePanel(1) : nullptr;
    return toolbar && toolbar->IsOpen() ? toolbar->Window() : nullptr;
}

// The slider is the toolbar screen's skin scroll bar: read and written through the skin library.
int BrowserPhotoHost::GetToolbarZoomPos() {
    int lo = 0, hi = 0, pos = kZoomSliderOneToOne;
    HWND toolbar = ToolbarWindow();
    if (!toolbar || !TrlGetScrollInfo(toolbar, kZoomSlider, &lo, &hi, &pos))
        return kZoomSliderOneToOne;
    return pos;
}

void BrowserPhotoHost::SetToolbarZoomPos(int position) {
    if (HWND toolbar = ToolbarWindow())
        TrlSetScrollPos(toolbar, kZoomSlider, position);
}

void BrowserPhotoHost::SetViewMode(int oldMode, int newMode) {
    if (screen_)
        screen_->SetViewMode(oldMode, newMode);
}

void BrowserPhotoHost::AddRecentPhoto(const char* path) {
    if (path && path[0])
        Settings().AddRecentPhoto(path);
}

PhotoPanel* BrowserPhotoHost::MakeFullScreenPanel(HWND parent) { return g_panelMaker ? g_panelMaker(parent) : nullptr; }

}  // namespace browser
