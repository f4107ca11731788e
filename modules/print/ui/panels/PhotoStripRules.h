// What the print window's photo strip and toolbar do without their windows:
// the strip's keys over its pages, and which toolbar controls are usable.
#pragma once

#include "win32.h"

namespace print {

enum class StripAction { None, ShowPage, DeletePhoto };

struct StripKey {
    bool taken = false;
    StripAction action = StripAction::None;
    int page = -1;  // the page to show (0-based)
};

// Left and Right step to the page before or after (nothing past either
// end), Delete deletes the current cell's photo; only while the strip has
// the keyboard focus. Other keys are not taken.
StripKey PhotoStripKey(UINT key, bool focused, int current, int count);

// The toolbar's five controls: the two orientation radios and the three
// photo buttons.
enum ToolbarControl { kPortrait, kLandscape, kRotateLeft, kRotateRight, kDeletePhoto, kToolbarControls };

struct ToolbarState {
    bool enabled[kToolbarControls] = {};
    bool portrait = true;  // which radio is selected
};

// Without printers nothing is usable; the photo buttons also need a current
// cell with a photo.
ToolbarState PrintToolbarState(int hasPrinters, int portrait, int photoButtons);

}  // namespace print
