// The layout picker's thumbnail grid: two items a row, and its first
// visible item always even, so the rows never shift by half. Selecting an
// item (a click, a double click or message 2108 sub-code 2) scrolls by
// PickerFirstVisible; a double click also sends 2110 with the item to the
// grid's notify target (else its parent).
#pragma once

#include "support/ThumbGrid.h"

namespace print {

class PickerGridWnd : public ThumbGridWnd {
public:
    PickerGridWnd() { SetItemsPerRow(2); }
    // Makes `index` current and scrolls it into view; 0 for an unknown item.
    int SelectPicker(int index);
    LRESULT OnListCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT OnCellClick(WPARAM wParam, LPARAM lParam) override;
    LRESULT OnCellDoubleClick(WPARAM wParam, LPARAM lParam) override;

private:
    void KeepEven(int index, int firstBefore);
};

}  // namespace print
