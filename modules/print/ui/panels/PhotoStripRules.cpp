/*
 * Pure decisions for the strip's keys and the toolbar's usable controls, worked out from plain
 * values without touching a window.
 */
#include "PhotoStripRules.h"

namespace print {

StripKey PhotoStripKey(UINT key, bool focused, int current, int count) {
    if (!focused)
        return {};
    switch (key) {
    case VK_LEFT:
        if (current > 0 && current < count)
            return {true, StripAction::ShowPage, current - 1};
        // Taken without an action, so the key at the first page goes no further.
        return {true, StripAction::None, -1};
    case VK_RIGHT:
        if (current >= 0 && current + 1 < count)
            return {true, StripAction::ShowPage, current + 1};
        return {true, StripAction::None, -1};
    case VK_DELETE:
        return {true, count > 0 ? StripAction::DeletePhoto : StripAction::None, -1};
    default:
        return {};
    }
}

ToolbarState PrintToolbarState(int hasPrinters, int portrait, int photoButtons) {
    ToolbarState s;
    s.portrait = portrait != 0;
    // Without printers the controls stay off, yet the orientation radio still shows the given
    // portrait value.
    if (!hasPrinters)
        return s;
    s.enabled[kPortrait] = s.enabled[kLandscape] = true;
    s.enabled[kRotateLeft] = s.enabled[kRotateRight] = s.enabled[kDeletePhoto] = photoButtons != 0;
    return s;
}

}  // namespace print
