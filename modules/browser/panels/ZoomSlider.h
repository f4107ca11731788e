// The photo view's zoom slider, on the photo toolbar and the full-screen
// panel alike: 31 positions, 16 for 1:1.
#pragma once

#include "win32.h"

class SpinSlider;

namespace browser {

inline constexpr int kZoomPositions = 31;
inline constexpr int kZoomOneToOne = 16;

// The slider bound to the panel's skin scroll bar `name`, at 1:1, its parts
// shown above the panel's buttons; null when out of memory.
SpinSlider* MakeZoomSlider(HWND panel, const char* name);

}  // namespace browser
