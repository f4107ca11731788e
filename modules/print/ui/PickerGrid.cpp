/*
 * Draws square thumbnail cells and scrolls a two-column grid so that its first visible item stays
 * even. NewCellList hands each cell list a pointer to the grid's regionRow_, from which Render
 * picks its frame. Selections by message and by double click go through SelectPicker, while a
 * single click runs the base handler first; both paths end in KeepEven with the scroll position
 * from before the change.
 */
#include "PickerGrid.h"

#include "PrintSkinTables.h"

#include "dib/PackedDib.h"
#include "support/ModuleShell.h"
#include "support/SkinTables.h"

#include <algorithm>

namespace print {
namespace {

void DrawDib(HDC dc, int x, int y, int w, int h, HGLOBAL dib) {
    DibView v(dib);
    if (!v)
        return;
    StretchDIBits(dc, x, y, w, h, 0, 0, v.width, v.height, v.bits, reinterpret_cast<BITMAPINFO*>(v.header),
                  DIB_RGB_COLORS, SRCCOPY);
}

}  // namespace

void SquareThumbCell::Render() {
    HDC dc = MemDC();
    if (!dc)
        return;
    RECT client{};
    GetClientRect(&client);
    HBRUSH back = CreateSolidBrush(kSquareCellBackground);
    FillRect(dc, &client, back);
    DeleteObject(back);
    RECT content = client;
    const int row = frameRow_ ? *frameRow_ : -1;
    SIZE size{client.right, client.bottom};
    // Without a frame row, or when no frame comes back, content stays the whole client area, so
    // picture and caption are placed against the cell's edges.
    if (HGLOBAL frame = row >= 0 ? TheSkinRegionTable().ResizePart(row, &size) : nullptr) {
        DrawDib(dc, 0, 0, size.cx, size.cy, frame);
        GlobalFree(frame);
        TheSkinRegionTable().GetContentRect(&content, &client, row);
    }
    ThumbItem* item = GetItem();
    if (!item)
        return;
    if (HGLOBAL thumb = item->GetThumbnail()) {
        // The view only supplies the size for centring; DrawDib opens its own. A picture larger
        // than the content gets a negative offset and overhangs both sides equally.
        DibView v(thumb);
        if (v)
            DrawDib(dc, content.left + (content.right - content.left - v.width) / 2,
                    content.top + (content.bottom - content.top - v.height) / 2, v.width, v.height, thumb);
    }
    if (item->GetName()[0]) {
        LOGFONTA lf{};
        HFONT font = ResLibrary::GetLogFont(&lf, 0) ? CreateFontIndirectA(&lf) : nullptr;
        HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, kSquareCellCaption);
        RECT text = content;
        DrawTextA(dc, item->GetName(), -1, &text, DT_CENTER | DT_BOTTOM | DT_SINGLELINE | DT_NOPREFIX);
        if (font) {
            SelectObject(dc, old);
            DeleteObject(font);
        }
    }
}

void SquareThumbCell::DrawHighlight(HDC dc) {
    ThumbItem* item = GetItem();
    if (!item || !item->IsSelected())
        return;
    RECT client{};
    GetClientRect(&client);
    const int pen = PenWidth(std::min(client.right, client.bottom));
    HPEN p = CreatePen(PS_SOLID, pen, kCellHighlight);
    HGDIOBJ oldPen = SelectObject(dc, p);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    // The outline is moved in by half the pen so the stroke stays inside the cell: a 120 pixel
    // side gives a pen of 3 and an inset of 1.
    const int half = pen / 2;
    Rectangle(dc, half, half, client.right - half, client.bottom - half);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(p);
}

ThumbCellList* PickerGridWnd::NewCellList() { return new SquareCellList(&regionRow_); }

void PickerGridWnd::KeepEven(int index, int firstBefore) {
    int first = PickerFirstVisible(index, firstBefore, shown_);
    // Not past the last full row pair.
    const int last = std::max(0, (GetCount() + 1) / 2 * 2 - (shown_ & ~1));
    // With 7 items and 4 shown, last is 8 - 4 = 4, so the grid stops at items 4 to 6 and leaves
    // the eighth place blank.
    first = std::clamp(first, 0, last & ~1);
    if (first != first_)
        SetFirstVisible(first, 1);
}

int PickerGridWnd::SelectPicker(int index) {
    // Read before SelectItem, so that KeepEven works from the old scroll position even if the
    // selection moves first_.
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
    // The cell number counts from the first visible item, so the index must be taken before the
    // base handler can scroll. KeepEven then runs only if the click really made that item current.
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
