#include "BrowserScreen.h"

#include "BrowserIds.h"
#include "BrowserSettings.h"

namespace browser {

namespace {

// The frame moves the screen without repainting it; what a new size shows is
// painted here, controls included, so no piece of an older size stays.
int screenHook(HWND window, UINT message, WPARAM, LPARAM, void*) {
    if (message == WM_SIZE)
        RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
    return 0;
}

}  // namespace

BrowserScreen::BrowserScreen(HWND window) : SkinDialog(kScreenMain) { window_ = window; }

int BrowserScreen::OnInit() {
    TrlSetScreenHook(name_, &screenHook, this);
    return 1;
}

int BrowserScreen::ViewMode() const { return Settings().viewMode; }

}  // namespace browser
