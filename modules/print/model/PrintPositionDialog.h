// The print position dialog: the printer model's horizontal and vertical
// print offsets, in printer pixels (each within plus or minus the printer's
// resolution in its direction) or in 1/64 inch (each within -64..64).
// Dialog template 1001 of the print resource library; its up-down controls
// are made at run time with the edits as buddies.
#pragma once

#include "win32.h"

namespace print {

class PrinterModel;

// Control ids of template 1001 and of the two up-down controls added to it.
inline constexpr int kPositionDialog = 1001;
inline constexpr int kIdOffsetX = 1101;
inline constexpr int kIdOffsetY = 1102;
inline constexpr int kIdUnitPixels = 1103;
inline constexpr int kIdUnitSixtyFourths = 1104;
inline constexpr int kIdSpinX = 1105;
inline constexpr int kIdSpinY = 1106;

// A sixty-fourth of an inch is the other unit; an inch either way is the most.
inline constexpr int kSixtyFourths = 64;

// The limit of an offset: the resolution in printer pixels, else 64.
inline int PositionLimit(int inPixels, int resolution) { return inPixels ? resolution : kSixtyFourths; }

// An offset converted between units with the resolution of its direction,
// rounded half away from zero.
int ConvertOffset(int value, int toPixels, int resolution);

// Runs template 1001 of `resources` over the model, owned by `owner`: 1 when
// the offsets were stored (OK), 0 on Cancel, -1 when it could not run.
INT_PTR RunPositionDialog(HINSTANCE resources, HWND owner, PrinterModel* model);

}  // namespace print
