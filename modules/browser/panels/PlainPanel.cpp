/*
 * Remaps check box states through a small table before setting the image, drops states outside
 * 0..4, and leaves other kinds to SkinPanel.
 */
#include "PlainPanel.h"

#include "PanelControls.h"

namespace browser {

void PlainPanel::SetButtonStateImage(const char* control, int state, int kind, HGLOBAL dib) {
    if (kind != kControlCheckBox) {
        SkinPanel::SetButtonStateImage(control, state, kind, dib);
        return;
    }
    static constexpr int kSkinState[] = {0, 4, 1, 2, 3};
    if (state >= 0 && state <= 4)
        TrlSetButtonImage(window_, control, kSkinState[state], dib);
}

}  // namespace browser
