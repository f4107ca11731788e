/*
 * Paints photo thumbnails into cells and passes mouse clicks up to the parent window.
 * ImportCellList owns the cells and binds items to them by place. Binding marks a cell for
 * rendering and, once it has a window, invalidates it. Render then draws into the cell's memory
 * DC, while the two mouse handlers report through synchronous messages that carry the cell's
 * window.
 */
#include "ImportCell.h"

#include "orlo/OrloDLL.h"

#include <algorithm>

namespace browser {

namespace {

// The cast holds because this map belongs to ImportCell; the handlers are virtual, so a derived
// cell's override is the one called.
LRESULT callDown(UserWnd* s, WPARAM w, LPARAM l) { return static_cast<ImportCell*>(s)->OnLButtonDown(w, l); }
LRESULT callDouble(UserWnd* s, WPARAM w, LPARAM l) { return static_cast<ImportCell*>(s)->OnLButtonDblClk(w, l); }

const MessageMapEntry kEntries[] = {
    {kMapHandler, 0, nullptr},
    {kMapHandler, WM_LBUTTONDOWN, callDown},
    {kMapHandler, WM_LBUTTONDBLCLK, callDouble},
    {kMapEnd, 0, nullptr},
};

}  // namespace

const MessageMap ImportCell::messageMap = {&PictureWnd::messageMap, kEntries};

const MessageMap* ImportCell::GetMessageMap() const { return &messageMap; }

void ImportCell::SetItem(ImportItem* item) {
    item_ = item;
    MarkForRender();
}

void ImportCell::Render() {
    if (!MemDC())
        return;
    RECT client{};
    GetClientRect(&client);
    HBRUSH brush = CreateSolidBrush(background_);
    FillRect(MemDC(), &client, brush);
    DeleteObject(brush);
    if (!item_)
        return;
    // The photo's thumbnail, made once from its file; a photo that cannot be read shows the colour alone.
    HGLOBAL thumb = OrloOpenFileThumbnail(item_->path, client.right, client.bottom, 0, 0);
    if (!thumb)
        return;
    int tw = 0, th = 0;
    OrloDibGetSize(thumb, &tw, &th);
    int left = (client.right - tw) / 2, top = (client.bottom - th) / 2;
    auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(thumb));
    if (header) {
        // The pixels follow the header and its colour table: with a 40-byte header and biClrUsed 0
        // they start at byte 40.
        const auto* bits = reinterpret_cast<const BYTE*>(header) + header->biSize + header->biClrUsed * sizeof(RGBQUAD);
        StretchDIBits(MemDC(), left, top, tw, th, 0, 0, tw, th, bits, reinterpret_cast<const BITMAPINFO*>(header),
                      DIB_RGB_COLORS, SRCCOPY);
        GlobalUnlock(thumb);
    }
    GlobalFree(thumb);
    HGDIOBJ pen = SelectObject(MemDC(), GetStockObject(WHITE_PEN));
    HGDIOBJ hollow = SelectObject(MemDC(), GetStockObject(HOLLOW_BRUSH));
    // Rectangle leaves out its right and bottom edges. A 100 by 60 thumbnail in a 120 by 90 cell
    // has left 10 and top 15, so the outline runs to 109 and 74, on the thumbnail's own border
    // pixels.
    Rectangle(MemDC(), left, top, client.right - left, client.bottom - top);
    SelectObject(MemDC(), pen);
    SelectObject(MemDC(), hollow);
}

LRESULT ImportCell::OnLButtonDown(WPARAM, LPARAM) {
    SendMessageA(GetParent(hwnd_), kMsgImportCellClick, 0, reinterpret_cast<LPARAM>(hwnd_));
    return 1;
}

LRESULT ImportCell::OnLButtonDblClk(WPARAM, LPARAM) {
    SendMessageA(GetParent(hwnd_), kMsgImportCellDoubleClick, 0, reinterpret_cast<LPARAM>(hwnd_));
    return 1;
}

int ImportCellList::Resize(int n) {
    if (n < 0)
        n = 0;
    while (Count() > n)
        cells_.pop_back();
    while (Count() < n)
        cells_.emplace_back(NewCell());
    return 1;
}

ImportCell* ImportCellList::GetAt(int n) const {
    return n >= 0 && n < Count() ? cells_[static_cast<std::size_t>(n)].get() : nullptr;
}

int ImportCellList::BindItem(int n, ImportItem* item) {
    ImportCell* cell = GetAt(n);
    if (!cell)
        return 0;
    // The colour is set first because SetBackgroundColour does not mark the cell for rendering;
    // SetItem does.
    cell->SetBackgroundColour(background);
    cell->SetItem(item);
    if (cell->GetHwnd())
        InvalidateRect(cell->GetHwnd(), nullptr, FALSE);
    return 1;
}

}  // namespace browser
