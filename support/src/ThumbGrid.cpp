/*
 * Lays thumbnail cells out in rows and columns and, in mode 1, adds multiple selection and
 * dragging onto the canvas window. A press arrives from a cell as a message, records the start
 * point and takes the mouse capture; the moves decide whether it becomes a drag, and the release
 * either settles the selection or sends the drop command. Selection lives in the items' own flags,
 * apart from the list's current index, so flags are restored around calls that move that index.
 * The scroll position outlives the window in a file-level variable.
 */
#include "support/ThumbGrid.h"

#include "support/CurrentCanvas.h"
#include "support/ModuleShell.h"
#include "support/SkinScreen.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Written when a grid is destroyed and read by a later one; with several grids, the last one
// destroyed wins.
int g_savedFirst = 0;

LRESULT CallGridUp(UserWnd* s, WPARAM w, LPARAM l) { return static_cast<ThumbGridWnd*>(s)->OnLButtonUp(w, l); }
LRESULT CallGridMove(UserWnd* s, WPARAM w, LPARAM l) { return static_cast<ThumbGridWnd*>(s)->OnMouseMove(w, l); }

const MessageMapEntry kGridEntries[] = {
    {kMapHandler, 0, nullptr},
    {kMapHandler, WM_LBUTTONUP, CallGridUp},
    {kMapHandler, WM_MOUSEMOVE, CallGridMove},
    {kMapEnd, 0, nullptr},
};

// The high bit of GetKeyState means the key is down; the low bit is only the toggle state.
bool KeyHeld(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }

HCURSOR ResourceCursor(int id) { return LoadCursorA(ResLibrary::Instance(), MAKEINTRESOURCEA(id)); }

}  // namespace

const MessageMap ThumbGridWnd::messageMap = {&ThumbListWnd::messageMap, kGridEntries};

int ThumbGridWnd::GetSavedFirst() { return g_savedFirst; }

ThumbGridWnd::~ThumbGridWnd() { g_savedFirst = first_; }

const MessageMap* ThumbGridWnd::GetMessageMap() const { return &messageMap; }

void ThumbGridWnd::SetCallback(ItemCallback fn, void* user) {
    callback_ = fn;
    user_ = user;
}

// Values outside 1 to 3 leave the mode unchanged. Mode 1 selects several items and drags; the
// others select one item and call back at once.
void ThumbGridWnd::SetMode(int m) {
    if (m >= 1 && m <= 3)
        mode_ = m;
}

void ThumbGridWnd::SetGaps(int horizontal, int vertical) {
    hgap_ = horizontal;
    vgap_ = vertical;
}

// Adding the cell size before dividing also counts a cell that is only partly visible. With cells
// of 100, gaps of 10 and a client height of 250, (100 + 250) / 110 gives 3 rows, the third
// starting at 220.
int ThumbGridWnd::GetCapacity() {
    RECT c{};
    GetClientRect(&c);
    if (cellW_ + hgap_ <= 0 || cellH_ + vgap_ <= 0)
        return 0;
    int rows = (cellH_ + c.bottom) / (cellH_ + vgap_);
    int columns = (cellW_ + c.right) / (cellW_ + hgap_);
    return rows * columns;
}

void ThumbGridWnd::Layout() {
    if (!cells_ || !IsAlive())
        return;
    int capacity = GetCapacity();
    if (capacity == shown_)
        return;
    RECT c{};
    GetClientRect(&c);
    // Wrapping counts whole cells only: the same 250 pixels give (10 + 250) / 110 = 2. The inner
    // max avoids a division by zero, the outer one a zero divisor below.
    int perRow = std::max(1, (hgap_ + c.right) / std::max(1, hgap_ + cellW_));
    int perColumn = std::max(1, (vgap_ + c.bottom) / std::max(1, vgap_ + cellH_));
    cells_->Resize(capacity);
    for (int i = 0; i < capacity; ++i) {
        // For cell 6 with 4 per row, row-major order gives column 2, row 1. With 3 per column, the
        // other order gives column 2, row 0.
        int column = rowMajor_ ? i % perRow : i / perColumn;
        int row = rowMajor_ ? i / perRow : i % perColumn;
        int x = column * (cellW_ + hgap_), y = row * (cellH_ + vgap_);
        RECT r{x, y, x + cellW_, y + cellH_};
        ThumbCell* cell = cells_->GetAt(i);
        if (cell->IsAlive()) {
            cell->PictureWnd::MoveTo(&r, 1);
        } else {
            cell->Create(hwnd_, &r, regionRow_, i);
            cell->Show(SW_SHOW);
        }
    }
    shown_ = capacity;
}

int ThumbGridWnd::MoveTo(const RECT* rect, int repaint) {
    int moved = PictureWnd::MoveTo(rect, repaint);
    Layout();
    if (GetCount() < first_ + shown_)
        first_ = std::max(0, GetCount() - shown_ + 1);
    Refresh();
    return moved;
}

int ThumbGridWnd::ScrollToRow(int row) {
    int first = row * itemsPerRow_;
    if (first == first_)
        return 0;
    first_ = first;
    Refresh();
    return 1;
}

int ThumbGridWnd::GetSavedRow() { return itemsPerRow_ > 0 ? g_savedFirst / itemsPerRow_ : 0; }

// SetCurrent refuses an index that is out of range or already current; the result is then 0 and
// the cells are not rebound.
int ThumbGridWnd::RestoreScroll(int index) {
    first_ = std::max(0, g_savedFirst);
    if (!items_ || !items_->SetCurrent(index))
        return 0;
    Refresh();
    return 1;
}

int ThumbGridWnd::SetItemSelected(int index, int toggle) {
    ThumbItem* item = items_ ? items_->GetAt(index) : nullptr;
    if (!item)
        return 0;
    item->SetSelected(toggle ? !item->IsSelected() : 1);
    RepaintItem(index);
    return 1;
}

// Also drops the current index, so callers that need it read it first and put it back with
// MoveCurrent. Invalidating is enough because the highlight is drawn at paint time, over the
// buffered picture.
void ThumbGridWnd::ClearSelection() {
    if (!items_)
        return;
    items_->SetCurrent(-1);
    for (int i = 0; i < items_->Count(); ++i)
        items_->GetAt(i)->SetSelected(0);
    if (cells_)
        for (int i = 0; i < cells_->Count(); ++i)
            cells_->GetAt(i)->Invalidate(nullptr, 0);
}

int ThumbGridWnd::MoveCurrent(int index) {
    if (!items_ || !items_->GetAt(index))
        return 0;
    // Moving the current index without touching any item's flag: keep each
    // flag across SetCurrent, which clears the old item's and sets the new one's.
    int old = items_->GetCurrent();
    ThumbItem* before = items_->GetAt(old);
    int beforeFlag = before ? before->IsSelected() : 0;
    int newFlag = items_->GetAt(index)->IsSelected();
    // Going through -1 first lets the same index be set again, which SetCurrent would otherwise
    // refuse, and leaves no old item for the second call to clear.
    items_->SetCurrent(-1);
    if (before)
        before->SetSelected(beforeFlag);
    items_->SetCurrent(index);
    items_->GetAt(index)->SetSelected(newFlag);
    return 1;
}

int ThumbGridWnd::CountSelected() {
    int n = 0;
    for (int i = 0; items_ && i < items_->Count(); ++i)
        n += items_->GetAt(i)->IsSelected() ? 1 : 0;
    return n;
}

// Each selected item gets its own commit. The result is 1 even when nothing is selected; 0 means
// there is no callback or no canvas.
int ThumbGridWnd::ApplySelected() {
    if (!callback_ || !support::HasCurrentCanvas())
        return 0;
    for (int i = 0; items_ && i < items_->Count(); ++i)
        if (items_->GetAt(i)->IsSelected()) {
            callback_(i, user_);
            support::CommitCurrentCanvasEdit();
        }
    return 1;
}

// Inclusive and in either order: 7 and 3 select items 3 to 7. Indexes past the end are refused by
// SetItemSelected.
void ThumbGridWnd::SelectRange(int from, int to) {
    for (int i = std::max(0, std::min(from, to)); i <= std::max(from, to); ++i)
        SetItemSelected(i, 0);
}

LRESULT ThumbGridWnd::OnCellClick(WPARAM, LPARAM lParam) {
    int index = first_ + CellId(lParam);
    if (mode_ != 1) {
        // SelectItem fails on the item that is already current, so clicking it again does not
        // repeat the callback.
        if (SelectItem(index, 1) && callback_)
            callback_(GetCurrentIndex(), user_);
        return 0;
    }
    if (KeyHeld(VK_SHIFT)) {
        // ClearSelection forgets the current index, so the anchor is read before it and restored
        // after. It stays current, and the next Shift click extends from the same item.
        int anchor = GetCurrentIndex();
        ClearSelection();
        MoveCurrent(anchor);
        SelectRange(index, anchor < 0 ? index : anchor);
        return 0;
    }
    if (KeyHeld(VK_CONTROL)) {
        ctrlToggle_ = 1;
    } else {
        ThumbItem* item = items_ ? items_->GetAt(index) : nullptr;
        // A press on an already selected item keeps the whole group, so the group can be dragged.
        // If no drag follows, the release narrows the selection to that item.
        if (item && !item->IsSelected()) {
            ClearSelection();
            SetItemSelected(index, 0);
        }
        ctrlToggle_ = 0;
    }
    MoveCurrent(index);
    GetCursorPos(&dragStart_);
    buttonDown_ = 1;
    dragging_ = 0;
    // With the capture held, moves and the release reach the grid even when the pointer has left
    // it.
    SetCapture();
    pressed_ = index;
    return 0;
}

HWND ThumbGridWnd::CanvasWindow() const { return support::CurrentCanvasWindow(); }

LRESULT ThumbGridWnd::OnMouseMove(WPARAM, LPARAM) {
    if (mode_ != 1 || !buttonDown_)
        return 0;
    POINT p{};
    GetCursorPos(&p);
    if (!dragging_) {
        if (std::abs(p.x - dragStart_.x) < kGridDragThreshold && std::abs(p.y - dragStart_.y) < kGridDragThreshold)
            return 0;
        // The Ctrl press left the flag alone, waiting for the release. Once it turns into a drag,
        // the pressed item must be selected or it would be missing from the drop.
        if (ctrlToggle_) {
            ThumbItem* item = items_ ? items_->GetAt(pressed_) : nullptr;
            if (item && !item->IsSelected())
                SetItemSelected(pressed_, 0);
        }
        dragging_ = 1;
    }
    HWND over = WindowFromPoint(p);
    HWND canvas = CanvasWindow();
    if (over && (over == hwnd_ || IsChild(hwnd_, over)))
        SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    else if (canvas && over && (over == canvas || IsChild(canvas, over)))
        SetCursor(ResourceCursor(kCursorDrop));
    else
        SetCursor(ResourceCursor(kCursorNoDrop));
    return 0;
}

LRESULT ThumbGridWnd::OnLButtonUp(WPARAM, LPARAM) {
    if (mode_ != 1 || !buttonDown_)
        return 0;
    buttonDown_ = 0;
    ReleaseCapture();
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    int current = GetCurrentIndex();
    if (!dragging_) {
        // A Ctrl click toggles only now, because at press time it could still have become a drag.
        if (ctrlToggle_) {
            SetItemSelected(current, 1);
        } else {
            ClearSelection();
            MoveCurrent(current);
            SetItemSelected(current, 0);
        }
        return 0;
    }
    dragging_ = 0;
    POINT p{};
    GetCursorPos(&p);
    HWND canvas = CanvasWindow();
    RECT r{};
    if (canvas && ::GetWindowRect(canvas, &r) && PtInRect(&r, p))
        return ScreenSet::SendCommand(0, kDropCommand, 0, 0);
    return 0;
}

// This path does not set buttonDown_, so the release that follows a double click is ignored.
LRESULT ThumbGridWnd::OnCellDoubleClick(WPARAM, LPARAM lParam) {
    int index = first_ + CellId(lParam);
    if (mode_ == 1 && support::HasCurrentCanvas()) {
        if (callback_)
            callback_(index, user_);
        support::CommitCurrentCanvasEdit();
        SetItemSelected(index, 1);
        return 0;
    }
    // Outside mode 1 the current item is the selected one.
    SelectItem(index, 1);
    if (HWND target = NotifyTarget())
        SendMessageA(target, kMsgListApplied, 0, GetCurrentIndex());
    return 0;
}
