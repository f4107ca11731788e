// The print module's skin tables: the 33 archive pictures of its window and
// their 31 elements, the option buttons 33 to 48 composed from an element
// per state, an icon and a caption, the caption colour sets, and the
// smaller set of its dialogs, thumbnail cells and layout drawings.
//
// Also the few layout rules of the print module's own windows: the caption
// alignment default, the layout picker's scroll position and the shift of
// a recorded layout rectangle after its control moved.
#pragma once

#include "support/SkinTables.h"
#include "support/UserWnd.h"

namespace print {

inline constexpr int kPrintImageCount = 33;
inline constexpr int kPrintElementCount = 31;
inline constexpr int kFirstComposedButton = 33;
inline constexpr int kLastComposedButton = 48;
inline constexpr int kButtonStates = 5;

// The tables handed to the support library's skin machinery.
const SkinModuleTables& PrintModuleSkinTables();

// A composed button's row (ids 33..48); null for any other id.
const SkinCompositeRecord* PrintComposedButton(int id);
// Its alignment in AnchorRect bits: the row's, or 15 without an icon and 13
// with one when the row gives 0.
int CaptionAlignment(const SkinCompositeRecord& button);
// The caption colour of colour set `set` for button state 0..4; 0 for an
// unknown set.
COLORREF PrintCaptionColour(int set, int state);

// The layout picker shows two items a row and keeps its first visible item
// even: the first visible item once `selected` is chosen, with `first` the
// first visible one and `visible` places on screen. An item before the view
// comes to the first row; one within the last two places (or past them)
// brings the row pair after it into view, as the last row.
int PickerFirstVisible(int selected, int first, int visible);

// Moves a control's recorded rectangle and margins after the control moved
// by (dx, dy). Horizontally, anchor bits 1 and 2 together move both edges;
// bit 1 alone moves the right edge and bit 2 alone the left edge, the
// recorded margin on that side shrinking by dx. Vertically the same with
// bits 4 and 8.
void ShiftAnchoredRect(RECT* rect, LayoutOffsets* offsets, int dx, int dy, unsigned anchor);

}  // namespace print
