#include "PickerGrid.h"

#include "PrintSkinTables.h"

#include <algorithm>

namespace print {

void PickerGridWnd::KeepEven(int index, int firstBefore) {
    int first = PickerFirstVisible(index, firstBefore, shown_);
    // Not past the last full row pair.
    const int last = std::max(0, (GetCount() + 1) / 2 * 2 - (shown_ & ~1));
    first = std::clamp(first, 0, last & ~1);
    if (first != first_)
        SetFirstVisible(first, 1);
}

int PickerGridWnd::SelectPicker(int index) {
    const int before = first_;
    if (!SelectItem(index, 1))
        return 0;
    KeepEven(index, before);
    return 1;
}

LRESULT PickerGridWnd::OnListCommand(WPARAM wParam, LPARAM lParam) {
    if (int(wParam) == kListSelectItem)
        return SelectPicker(int(lParam));
    return ThumbGridWnd::OnListCommand(wParam, lParam);
}

LRESULT PickerGridWnd::OnCellClick(WPARAM wParam, LPARAM lParam) {
    const int before = first_;
    const int index = first_ + CellId(lParam);
    const LRESULT r = ThumbGridWnd::OnCellClick(wParam, lParam);
    if (GetCurrentIndex() == index)
        KeepEven(index, before);
    return r;
}

LRESULT PickerGridWnd::OnCellDoubleClick(WPARAM, LPARAM lParam) {
    SetFocus();
    const int index = first_ + CellId(lParam);
    SelectPicker(index);
    if (HWND target = NotifyTarget())
        SendMessageA(target, kMsgListApplied, 0, index);
    return 0;
}

}  // namespace print
