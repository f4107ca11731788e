// BrowserScreen: the main browser screen "bs_screenbrowser", slot 0 of the
// screen set. For now a plain skin dialog that fills the module window and
// repaints itself whole when it is resized; the view mode comes from the
// settings.
#pragma once

#include "BrowserSkinScreen.h"

namespace browser {

class BrowserScreen : public SkinDialog {
public:
    explicit BrowserScreen(HWND window);
    int OnInit() override;
    // The view mode the screen shows (1..5).
    int ViewMode() const;
    // Items in the photo list behind the views.
    int PhotoCount() const { return 0; }
};

}  // namespace browser
