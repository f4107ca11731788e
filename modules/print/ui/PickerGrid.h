// The layout picker's thumbnail grid: two items a row, and its first
// visible item always even, so the rows never shift by half. Selecting an
// item (a click, a double click or message 2108 sub-code 2) scrolls by
// PickerFirstVisible; a double click also sends 2110 with the item to the
// grid's notify target (else its parent).
#pragma once

#include "support/ThumbGrid.h"

namespace print {

inline constexpr COLORREF kSquareCellBackground = 0x00F2F1F0;
inline constexpr COLORREF kSquareCellCaption = 0x006B615E;

// A picker cell: a light background, the frame picture of the grid's cell
// style (a dialog element), the item's picture centred, its caption centred
// at the bottom, and when selected a highlight whose pen grows with the cell.
class SquareThumbCell : public ThumbCell {
public:
    explicit SquareThumbCell(const int* frameRow) : frameRow_(frameRow) {}
    void Render() override;
    void DrawHighlight(HDC dc) override;
    // The highlight's pen width for a cell of `side` pixels.
    static int PenWidth(int side) { return side / 60 + 1; }

private:
    const int* frameRow_;
};

// The cells of a list or grid that shows SquareThumbCells.
class SquareCellList : public ThumbCellList {
public:
    explicit SquareCellList(const int* frameRow) : frameRow_(frameRow) {}
    ThumbCell* NewCell() override { return new SquareThumbCell(frameRow_); }

private:
    const int* frameRow_;
};

class PickerGridWnd : public ThumbGridWnd {
public:
    PickerGridWnd() {
        SetItemsPerRow(2);
        background_ = kSquareCellBackground;
    }
    // Makes `index` current and scrolls it into view; 0 for an unknown item.
    int SelectPicker(int index);
    LRESULT OnListCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT OnCellClick(WPARAM wParam, LPARAM lParam) override;
    LRESULT OnCellDoubleClick(WPARAM wParam, LPARAM lParam) override;

protected:
    ThumbCellList* NewCellList() override;

private:
    void KeepEven(int index, int firstBefore);
};

}  // namespace print
