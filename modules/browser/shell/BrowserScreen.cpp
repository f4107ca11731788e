#include "BrowserScreen.h"

#include "BrowserIds.h"
#include "BrowserSettings.h"

namespace browser {

BrowserScreen::BrowserScreen(HWND window) : SkinDialog(kScreenMain) { window_ = window; }

int BrowserScreen::ViewMode() const { return Settings().viewMode; }

}  // namespace browser
