/*
 * Shows the photo list as a column of child row windows and turns mouse, keyboard and menu input
 * into changes of the list's selection, top index and current item. SetLayout supplies the
 * geometry, OnMoved derives the row rectangles from it and creates missing rows, and RefreshRows
 * binds list items to the rows. A mouse action runs from Press through OnMouseMove to Release,
 * which share the pressed item, its earlier selection state and the keys held at the press. The
 * selection lives in the list, so handlers change it there and then bring the rows in line.
 */
#include "views/DetailView.h"

#include "views/PhotoViewInput.h"

#include "model/PathList.h"
#include "shell/BrowserIds.h"
#include "support/ModuleShell.h"
#include "util/BrowserFolders.h"
#include "util/ShellOps.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace browser {

namespace {

// Both buttons share Press, told apart by the number in the template argument. The left button's
// release has its own handler because a click may also start an in-place edit.
const MessageMapEntry kEntries[] = {
    {kMapHandler, 0, nullptr},
    {kMapHandler, WM_MOUSEMOVE, OnPoint<&CDetailView::OnMouseMove>},
    {kMapHandler, WM_LBUTTONDOWN, OnButton<&CDetailView::Press, 1>},
    {kMapHandler, WM_LBUTTONUP, OnKeysAndPoint<&CDetailView::OnLButtonUp>},
    {kMapHandler, WM_RBUTTONDOWN, OnButton<&CDetailView::Press, 2>},
    {kMapHandler, WM_RBUTTONUP, OnButton<&CDetailView::Release, 2>},
    {kMapHandler, WM_LBUTTONDBLCLK, OnPoint<&CDetailView::OnDoubleClick>},
    {kMapHandler, WM_KEYDOWN, OnKey<&CDetailView::OnKeyDown>},
    {kMapHandler, WM_COMMAND, OnCommandId<&CDetailView::OnCommand>},
    {kMapHandler, WM_CAPTURECHANGED, OnPlain<&CDetailView::OnCaptureChanged>},
    {kMapHandler, WM_SETFOCUS, OnWindow<&CDetailView::OnSetFocus>},
    {kMapHandler, WM_KILLFOCUS, OnPlain<&CDetailView::OnKillFocus>},
    {kMapHandler, kMsgCellPaint, OnPlain<&CDetailView::OnCellPaint>},
    {kMapHandler, WM_KEYUP, OnKey<&CDetailView::OnKeyUp>},
    {kMapHandler, WM_DESTROY, OnPlain<&CDetailView::OnDestroy>},
    {kMapHandler, WM_DROPFILES, ForwardDropFiles},
    {kMapEnd, 0, nullptr},
};

// A null or empty folder comes back as a lone backslash.
std::string withTrailing(const char* folder) {
    std::string f = folder ? folder : "";
    if (f.empty() || f.back() != '\\')
        f.push_back('\\');
    return f;
}

// A module-wide flag the rows read: invalidated rows paint at once while a key moves the caret.
struct KeyboardMove {
    KeyboardMove() { g_KeyboardMove = 1; }
    ~KeyboardMove() { g_KeyboardMove = 0; }
};

}  // namespace

const MessageMap CDetailView::messageMap = {&PictureWnd::messageMap, kEntries};
const MessageMap* CDetailView::GetMessageMap() const { return &messageMap; }

CDetailView::CDetailView() : bandPen_(CreatePen(PS_DOT, 0, RGB(0, 0, 0))) {}

CDetailView::~CDetailView() {
    // The rows' windows are children of this one, so they and their objects go first, while hwnd_
    // is still valid.
    DestroyRows();
    // The window goes while the object is whole, so its WM_DESTROY stops the scan.
    if (IsAlive())
        DestroyWindow(hwnd_);
    if (bandPen_)
        DeleteObject(bandPen_);
}

LRESULT CDetailView::DefProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return PictureWnd::DefProc(hwnd, msg, wParam, lParam);
}

int CDetailView::OnCreate() {
    leftDown_ = rightDown_ = 0;
    DragAcceptFiles(hwnd_, TRUE);
    return 1;
}

void CDetailView::OnDestroy() {
    if (PhotoList* list = ThePhotoList()) {
        list->StopScan(1);
        list->StopSearch(1);
    }
}

CDetailThumbnail* CDetailView::Row(int slot) const {
    return slot >= 0 && slot < RowCount() ? rows_[static_cast<size_t>(slot)] : nullptr;
}

// Items above the top index give a negative slot, which Row turns into null. Slots past the
// current layout are refused here, because rows_ may still hold hidden rows from a taller layout.
CDetailThumbnail* CDetailView::RowOfItem(int n) const {
    PhotoList* list = ThePhotoList();
    if (!list || n < 0)
        return nullptr;
    const int slot = n - list->topIndex;
    return slot < layout_.rows ? Row(slot) : nullptr;
}

// The list gets its own copy of the row count, cell size and top index, so both sides agree on
// which items are visible. The top index is stored before NoteTopChanged announces it.
void CDetailView::SetLayout(const DetailLayout& layout) {
    layout_ = layout;
    if (PhotoList* list = ThePhotoList()) {
        list->visibleCount = layout_.rows;
        list->SetThumbSize(layout_.cellWidth, layout_.cellHeight);
        list->topIndex = layout_.top;
        list->NoteTopChanged();
    }
}

int CDetailView::OnMoved(const RECT*, int) {
    // CreateRows reads the rectangles, so they must be computed first.
    ComputeRowRects();
    CreateRows();
    if (IsDirty(0))
        SetDirty(1);
    return 1;
}

// Rows are stacked with a pitch of the cell height plus 2: with cells 60 high and the area at 0
// they start at 0, 62 and 124. The vector only grows, so entries past layout_.rows can be left
// from an earlier layout and must not be used.
void CDetailView::ComputeRowRects() {
    const int height = layout_.cellHeight + 2;
    const int width = layout_.area.right - layout_.area.left;
    if (rowRects_.size() < static_cast<size_t>(std::max(0, layout_.rows)))
        rowRects_.resize(static_cast<size_t>(layout_.rows));
    int y = layout_.area.top;
    for (int i = 0; i < layout_.rows; ++i, y += height)
        rowRects_[static_cast<size_t>(i)] = RECT{layout_.area.left, y, layout_.area.left + width, y + height};
}

// Adds only the slots that have no row yet, up to the layout's row count or the items left below
// the top index. Surplus rows are kept and RefreshRows hides them, so a later, taller layout can
// use them again.
void CDetailView::CreateRows() {
    PhotoList* list = ThePhotoList();
    if (!list || !IsAlive())
        return;
    for (int i = RowCount(); i < layout_.rows && i < list->GetCount() - list->topIndex; ++i) {
        if (static_cast<size_t>(i) >= rowRects_.size())
            return;
        auto* row = new CDetailThumbnail;
        row->SetCellSize(layout_.cellWidth, layout_.cellHeight);
        const RECT& r = rowRects_[static_cast<size_t>(i)];
        if (!row->UserWnd::Create("CDetailView", nullptr, WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, &r,
                                  GetModuleInstance(), hwnd_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(i)),
                                  nullptr)) {
            // A row enters rows_ only once its window exists; a failed one is freed here and the
            // remaining slots wait for the next call.
            delete row;
            return;
        }
        row->SetDirty(1);
        rows_.push_back(row);
    }
}

void CDetailView::SetDirty(int flag) {
    PictureWnd::SetDirty(flag);
    for (CDetailThumbnail* row : rows_)
        row->SetDirty(flag);
}

// Rebinds every visible slot to the item now at top + slot: position, selection, background, then
// content and focus frame. Needed after the top index or the layout changes; for a change of
// selection alone RefreshRowStates is enough.
void CDetailView::RefreshRows() {
    PhotoList* list = ThePhotoList();
    if (!list)
        return;
    const int count = list->GetCount(), top = list->topIndex;
    const bool focused = IsAlive() && GetFocus() == hwnd_;
    int i = 0;
    for (; i < layout_.rows && i < count - top && i < RowCount(); ++i) {
        CDetailThumbnail* row = rows_[static_cast<size_t>(i)];
        const int n = top + i;
        row->SetHScroll(offset_);
        if (static_cast<size_t>(i) < rowRects_.size())
            row->MoveTo(&rowRects_[static_cast<size_t>(i)], 0);
        row->SetSelected(list->IsSelected(n) > 0, 0);
        // The list keeps the window handle of the slot, which DestroyRows later has to clear.
        list->SetCellWindow(i, row->GetHwnd());
        bool noBackground = false;
        if (row->IsDirty(1)) {
            // The row takes over the new background block and hands back its old one, which has to
            // be freed here.
            HGLOBAL part = GetBackgroundPart(&rowRects_[static_cast<size_t>(i)]);
            if (part) {
                if (HGLOBAL old = row->SetBackground(part))
                    GlobalFree(old);
            } else {
                noBackground = true;
            }
        }
        // A row that needed a background and got none is left without its item on this pass.
        if (noBackground)
            continue;
        // An item whose thumbnail is not loaded yet is not bound on this pass.
        if (n >= 0 && list->IsThumbnailLoaded(n)) {
            row->SetItem(n);
            row->Refresh();
            if (focused)
                row->SetFocusFrame(n == list->currentIndex);
        }
    }
    // i goes on from where the first loop stopped, so rows beyond the layout or the end of the
    // list are hidden.
    for (; i < RowCount(); ++i)
        rows_[static_cast<size_t>(i)]->Show(SW_HIDE);
}

// Updates only focus frames and selection marks of the visible rows, leaving position, background
// and item binding alone. The frame is touched only while this window has the focus.
void CDetailView::RefreshRowStates() {
    PhotoList* list = ThePhotoList();
    if (!list)
        return;
    const bool focused = IsAlive() && GetFocus() == hwnd_;
    for (int i = 0; i < layout_.rows && i < RowCount(); ++i) {
        const int n = list->topIndex + i;
        if (n >= list->GetCount())
            break;
        CDetailThumbnail* row = rows_[static_cast<size_t>(i)];
        if (focused)
            row->SetFocusFrame(n == list->currentIndex);
        row->SetSelected(list->IsSelected(n) > 0, 1);
    }
}

// An unchanged top returns early and saves a full rebind of the rows.
void CDetailView::SetTop(int n) {
    PhotoList* list = ThePhotoList();
    if (!list || n == list->topIndex)
        return;
    list->topIndex = n;
    list->NoteTopChanged();
    RefreshRows();
}

void CDetailView::SetHScroll(int offset) {
    if (offset == offset_)
        return;
    offset_ = offset;
    // Every row gets the offset, including hidden ones that RefreshRows does not reach; OnMoved is
    // then called on each so that it can adapt to the new offset.
    for (CDetailThumbnail* row : rows_)
        row->SetHScroll(offset);
    RefreshRows();
    for (CDetailThumbnail* row : rows_)
        row->OnMoved(nullptr, 0);
}

void CDetailView::HideRows() {
    for (CDetailThumbnail* row : rows_)
        if (row->IsAlive())
            row->Show(SW_HIDE);
}

// The old rows are hidden before the list changes, so they do not show items of the previous
// folder. The folder, caret, anchor and current item are all set before the scan starts.
void CDetailView::OpenFolder(const char* path) {
    PhotoList* list = ThePhotoList();
    HideRows();
    if (!list)
        return;
    list->SetFolder(path);
    for (CDetailThumbnail* row : rows_)
        row->SetFocusFrame(0);
    caret_ = anchor_ = 0;
    list->currentIndex = 0;
    list->StartScan(1);
}

void CDetailView::DestroyRows() {
    // The list's window handles are cleared first, so that none refers to a row window destroyed
    // below.
    if (PhotoList* list = ThePhotoList())
        for (int i = 0; i < list->GetCount(); ++i)
            if (const PhotoListItem* item = list->Item(i); item && item->cellWindow)
                const_cast<PhotoListItem*>(item)->cellWindow = nullptr;
    for (CDetailThumbnail* row : rows_) {
        // The window is destroyed while its row object still exists, since messages sent during
        // destruction reach that object.
        if (row->IsAlive())
            DestroyWindow(row->GetHwnd());
        delete row;
    }
    rows_.clear();
}

void CDetailView::ShowFileInfo() { OnCommand(kCmdProperties); }

int CDetailView::CountVisibleRows() const {
    int n = 0;
    for (CDetailThumbnail* row : rows_)
        n += row->IsAlive() && IsWindowVisible(row->GetHwnd()) ? 1 : 0;
    return n;
}

// The slot is y divided by the row pitch, and the row itself then decides whether the point counts
// as a hit. With cells 60 high and top index 10, y = 130 gives 130 / 62 = slot 2, item 12. Returns
// -1 for a miss or a slot past the end of the list.
int CDetailView::HitTest(int x, int y) const {
    PhotoList* list = ThePhotoList();
    const int height = layout_.cellHeight + 2;
    if (!list || height <= 0 || y < 0)
        return -1;
    const int slot = y / height;
    CDetailThumbnail* row = Row(slot);
    if (!row || !row->HitTest(x, y))
        return -1;
    const int n = list->topIndex + slot;
    return n < list->GetCount() ? n : -1;
}

// Two selected paths give "a", NUL, "b", NUL, NUL. Items without a stored path are skipped,
// because an empty entry would end the list early. With nothing selected the result is a single
// NUL, so its size is never 0.
std::string CDetailView::SelectedPathList() {
    std::string paths;
    if (PhotoList* list = ThePhotoList())
        for (int i = 0; i < list->GetCount(); ++i) {
            if (list->IsSelected(i) <= 0)
                continue;
            char path[MAX_PATH] = "";
            list->GetItemStoredPath(path, i);
            if (!path[0])
                continue;
            paths.append(path);
            paths.push_back('\0');
        }
    paths.push_back('\0');
    return paths;
}

// ---- the mouse ----

void CDetailView::Press(WPARAM keys, POINT point, int button) {
    PhotoList* list = ThePhotoList();
    if (!list)
        return;
    // If the other button is still down, its action is finished first, because both buttons share
    // one set of press state.
    if (button == 1 && rightDown_)
        Release(keys, point, 2);
    else if (button == 2 && leftDown_)
        Release(keys, point, 1);

    // The state of the press is recorded before any selection changes below. Release needs to know
    // whether the item was selected beforehand, which could not be found out afterwards.
    pressPoint_ = currentPoint_ = point;
    dragged_ = 0;
    pressKeys_ = keys;
    pressed_ = HitTest(point.x, point.y);
    CDetailThumbnail* row = RowOfItem(pressed_);
    pressedOnThumbnail_ = row && pressed_ >= 0 ? row->IsOnImage(point.x, point.y) : 0;
    pressedWasSelected_ = list->IsSelected(pressed_) > 0;
    band_ = RECT{0, 0, 0, 0};
    // With the capture, moves and the release still arrive here when the pointer leaves the
    // window.
    SetCapture();
    (button == 1 ? leftDown_ : rightDown_) = 1;

    const bool shift = keys & MK_SHIFT, ctrl = keys & MK_CONTROL;
    // Extends from the anchor, which stays where it is. This case is complete at the press;
    // Release changes no selection for it.
    if (shift && ctrl && pressed_ >= 0) {
        list->SelectRange(anchor_, pressed_, 1, 1);
        list->currentIndex = caret_ = pressed_;
        RefreshRowStates();
        return;
    }
    // On an item, Ctrl only moves the caret at the press. The toggle waits for Release, because
    // the press may turn out to be the start of a drag.
    if (ctrl) {
        if (!(pressed_ >= 0 && pressedOnThumbnail_)) {
            list->SetSavedFlags(0, 0, 0);
            list->SetSavedFlags(1, 1, 0);
        }
        if (pressed_ >= 0) {
            caret_ = list->currentIndex = pressed_;
            RefreshRowStates();
        }
        SetFocus();
        return;
    }
    // The anchor is not moved, so a further Shift click measures its range from the same item
    // again.
    if (shift) {
        if (pressed_ >= 0) {
            list->SelectRange(anchor_, pressed_, 1, 0);
            list->currentIndex = caret_ = pressed_;
            RefreshRowStates();
        } else {
            list->SetSavedFlags(0, 0, 0);
        }
        SetFocus();
        return;
    }
    // An unselected item is selected at once, so that a drag begun on it has something to carry.
    if (pressed_ < 0) {
        list->SetSavedFlags(0, 0, 0);
    } else if (!pressedWasSelected_) {
        caret_ = anchor_ = pressed_;
        list->SelectOnly(pressed_);
        list->currentIndex = pressed_;
        RefreshRowStates();
    } else {
        // The selection stays, so that a drag takes all of it.
        anchor_ = caret_ = list->currentIndex = pressed_;
        RefreshRowStates();
    }
    SetFocus();
}

PhotoDragTarget* CDetailView::AskTree() { return AskFolderTree(GetParentWindow()); }

// Does nothing until the pointer has passed the drag distance, so a slight shake still counts as a
// click. After that a press on a thumbnail drags the selected photos over the tree, and any other
// press draws a band.
void CDetailView::OnMouseMove(POINT point) {
    PhotoList* list = ThePhotoList();
    if (!ButtonHeld() || !list)
        return;
    const bool photoDrag = pressed_ >= 0 && pressedOnThumbnail_;
    if (!dragged_) {
        if (!PastDragDistance(pressPoint_, point))
            return;
        dragged_ = 1;
        if (pressed_ < 0 && !(pressKeys_ & (MK_SHIFT | MK_CONTROL)))
            list->SetSavedFlags(0, 0, 1);  // the band deselects every item it does not reach
        if (photoDrag)
            if (PhotoDragTarget* tree = AskTree())
                tree->BeginDrag();
    }
    if (photoDrag) {
        // The selected item becomes current again; with Ctrl, an unselected one is selected here,
        // since Release does not run its Ctrl toggle after a drag.
        if (pressedWasSelected_) {
            list->currentIndex = pressed_;
            RefreshRowStates();
        } else if (pressKeys_ & MK_CONTROL) {
            list->SetSelected(pressed_, 1);
            list->currentIndex = pressed_;
            RefreshRowStates();
        }
        DragOverTree(hwnd_, AskTree(), point);
        return;
    }
    RECT client = {};
    GetClientRect(&client);
    // The capture delivers points outside the window, so the moving corner is held within the
    // client area.
    currentPoint_ = POINT{std::clamp<LONG>(point.x, 0, client.right), std::clamp<LONG>(point.y, 0, client.bottom)};
    RECT band = NormalisedRect(pressPoint_, currentPoint_);
    // The frame is drawn in an inverting mode: drawing the old rectangle a second time removes it,
    // after which the new one is drawn. An unchanged rectangle is skipped, which avoids flicker.
    if (!EqualRect(&band, &band_)) {
        DrawBand(band_);
        band_ = band;
        DrawBand(band_);
        BandSelect(band_, pressKeys_);
    }
}

void CDetailView::DrawBand(const RECT& band) {
    if (!IsAlive() || IsRectEmpty(&band))
        return;
    RECT client = {};
    GetClientRect(&client);
    // Only the part inside the client area is drawn. The visible row windows are passed along
    // because they cover the view's own surface.
    RECT shown = {};
    if (!IntersectRect(&shown, &band, &client))
        return;
    DrawBandFrame(hwnd_, bandPen_, R2_NOTXORPEN, shown, VisibleWindows(rows_));
}

// Runs on each change of the band and decides every visible item anew. Only top and bottom are
// compared, so a band of any width reaches a row; with a row from 62 to 124, a band ending at 62
// misses it and one ending at 63 takes it.
void CDetailView::BandSelect(const RECT& band, WPARAM keys) {
    PhotoList* list = ThePhotoList();
    if (!list)
        return;
    const bool ctrl = keys & MK_CONTROL;
    for (int i = 0; i < layout_.rows && static_cast<size_t>(i) < rowRects_.size(); ++i) {
        const int n = list->topIndex + i;
        if (n >= list->GetCount())
            break;
        const RECT& r = rowRects_[static_cast<size_t>(i)];
        const int state = BandItemState(*list, n, !(r.bottom <= band.top || r.top >= band.bottom), ctrl, false);
        // A negative state means that the item keeps the selection it has.
        if (state < 0)
            continue;
        list->SetSelected(n, state);
        if (CDetailThumbnail* row = Row(i))
            row->SetSelected(state, 1);
    }
}

void CDetailView::DropOnTree(WPARAM keys) {
    PhotoList* list = ThePhotoList();
    PhotoDragTarget* tree = AskTree();
    if (!list || !tree || !tree->IsDragging())
        return;
    // The list grows with the selection: a large drag is never cut short.
    if (DropSelectionOnTree(*list, *tree, keys, SelectedPathList) == TreeDrop::Dropped)
        AfterDropOnTree(*list, GetParentWindow());
}

// Ends a press in one of two ways: a drag drops its photos or removes its band, while a click
// completes the selection that Press left open. The Shift and Ctrl decisions use the keys held at
// the press; the keys at the release matter only for the drop. dragged_ stays set until the next
// press, since OnLButtonUp still reads it.
void CDetailView::Release(WPARAM keys, POINT, int button) {
    PhotoList* list = ThePhotoList();
    if (!ButtonHeld() || !list)
        return;
    if (dragged_) {
        const bool band = pressed_ < 0 || !pressedOnThumbnail_;
        if (band) {
            // Drawing the band once more erases it; the empty rectangle then keeps later calls
            // from drawing anything.
            DrawBand(band_);
            band_ = RECT{0, 0, 0, 0};
        } else {
            DropOnTree(keys);
        }
        (button == 1 ? leftDown_ : rightDown_) = 0;
        // The button flag is cleared before the capture goes, because ReleaseCapture sends
        // WM_CAPTURECHANGED and OnCaptureChanged would otherwise treat it as an interrupted press.
        // The capture stays while the other button is held.
        if (!ButtonHeld())
            ReleaseCapture();
        if (band && button == 2)
            ContextMenu();
        return;
    }
    SetFocus();
    const bool shift = pressKeys_ & MK_SHIFT, ctrl = pressKeys_ & MK_CONTROL;
    if (!(shift && ctrl)) {
        // The Ctrl toggle left open by Press; the item also becomes the new anchor.
        if (ctrl && pressed_ >= 0 && button == 1) {
            list->ToggleSelected(pressed_);
            list->currentIndex = pressed_;
            RefreshRowStates();
            leftDown_ = 0;
            caret_ = anchor_ = pressed_;
            if (!ButtonHeld())
                ReleaseCapture();
            return;
        }
        // A plain click outside the items clears the selection. A left click on an item that was
        // already selected reduces the selection to it, which Press put off in case a drag
        // followed; a right click keeps the whole selection for the menu.
        if (!shift && !ctrl) {
            if (pressed_ < 0) {
                list->DeselectAll();
                RefreshRowStates();
            } else if (pressedWasSelected_ && button == 1) {
                list->SelectOnly(caret_);
                anchor_ = pressed_;
                RefreshRowStates();
            }
        }
        if (button == 2) {
            // The flag and the capture are given up before the menu opens, so the menu does not
            // start with a press still in progress.
            rightDown_ = 0;
            if (!ButtonHeld())
                ReleaseCapture();
            ContextMenu();
            return;
        }
    }
    (button == 1 ? leftDown_ : rightDown_) = 0;
    if (!ButtonHeld())
        ReleaseCapture();
}

void CDetailView::OnLButtonUp(WPARAM keys, POINT point) {
    // Read before Release clears the flag.
    const bool wasDown = leftDown_ != 0;
    Release(keys, point, 1);
    PhotoList* list = ThePhotoList();
    // An edit starts only after a click without a drag that ends on the item it began on.
    if (!wasDown || !list || dragged_ || pressed_ < 0 || HitTest(point.x, point.y) != pressed_)
        return;
    CDetailThumbnail* row = RowOfItem(caret_);
    if (!row)
        return;
    // Both the press and the release must lie on the same text. Captions can be edited in any
    // list, names not in search results or in the albums folder.
    if (row->IsOnCaption(pressPoint_.x, pressPoint_.y) && row->IsOnCaption(point.x, point.y)) {
        row->BeginCaptionEdit();
        return;
    }
    if (row->IsOnName(pressPoint_.x, pressPoint_.y) && row->IsOnName(point.x, point.y) && !g_ListIsSearchResult &&
        !IsInAlbumsFolder(withTrailing(g_ScanFolder).c_str()))
        row->BeginNameEdit();
}

void CDetailView::OnDoubleClick(POINT point) {
    const int n = HitTest(point.x, point.y);
    CDetailThumbnail* row = RowOfItem(caret_);
    if (n >= 0 && row && row->IsOnImage(point.x, point.y))
        if (HWND parent = GetParentWindow())
            SendMessageA(parent, kMsgSetViewMode, kViewPhoto, 0);
}

void CDetailView::OnCaptureChanged() {
    if (!ButtonHeld())
        return;
    leftDown_ = rightDown_ = 0;
    // A band still on screen is erased by drawing it again; a photo drag has none.
    if (dragged_ && (pressed_ < 0 || !pressedOnThumbnail_)) {
        DrawBand(band_);
        band_ = RECT{0, 0, 0, 0};
    }
    POINT p = {};
    GetCursorPos(&p);
    if (IsAlive())
        ScreenToClient(hwnd_, &p);
    SendMsg(WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
}

void CDetailView::OnCellPaint() {
    if (ButtonHeld())
        DrawBand(band_);
}

// ---- focus ----

int CDetailView::OnSetFocus(HWND losing) {
    PhotoList* list = ThePhotoList();
    // Focus coming back from this same window, or an empty list, needs no new frame.
    if (losing == hwnd_ || !list || list->GetCount() == 0)
        return 0;
    CDetailThumbnail* row = RowOfItem(list->currentIndex);
    if (!row)
        return 0;
    row->SetFocusFrame(1);
    return 1;
}

int CDetailView::OnKillFocus() {
    PhotoList* list = ThePhotoList();
    if (!list || list->GetCount() == 0)
        return 0;
    for (CDetailThumbnail* row : rows_)
        row->SetFocused(0);
    CDetailThumbnail* row = RowOfItem(caret_);
    if (!row)
        return 0;
    row->SetFocusFrame(0);
    return 1;
}

// ---- menu and commands ----

void CDetailView::ContextMenu() {
    // The menu opens where the button went down, not where it was released.
    if (IsAlive())
        ShowPhotoContextMenu(hwnd_, pressPoint_);
}

void CDetailView::OnCommand(int id) {
    PhotoList* list = ThePhotoList();
    if (!list)
        return;
    if (id == kCmdProperties) {
        ItemInfo info = {};
        // Information is shown only when the first selected item is among the visible rows and the
        // list can supply its data.
        if (RowOfItem(list->FirstSelected()) && list->GetItemInfo(&info, list->FirstSelected()))
            TheAlbumCommands().ShowFileInformation(hwnd_, info);
        return;
    }
    // The callback lets the shared command code refresh the rows of this view after it changes the
    // selection.
    RunPhotoCommand(hwnd_, id, list->Folder(), [this] { RefreshRowStates(); });
}

// ---- keys ----

int CDetailView::OnKeyDown(UINT key) {
    PhotoList* list = ThePhotoList();
    if (!list)
        return 1;
    // While a button is held, keys are swallowed so that they cannot change the selection under a
    // running drag.
    if (ButtonHeld()) {
        // Ctrl switches a photo drag between moving and copying.
        if (key == VK_CONTROL)
            if (PhotoDragTarget* tree = AskTree())
                SendMessageA(tree->Window(), WM_KEYDOWN, VK_CONTROL, 0);
        return 0;
    }
    const bool ctrl = KeyIsDown(VK_CONTROL), shift = KeyIsDown(VK_SHIFT);
    switch (key) {
    case VK_RETURN:
        if (list->GetCount() > 0)
            if (HWND parent = GetParentWindow())
                SendMessageA(parent, kMsgSetViewMode, kViewPhoto, 0);
        return 0;
    case VK_SPACE:
        // Shift selects from the anchor to the caret, Ctrl toggles the caret item, and plain Space
        // adds it without clearing the others.
        if (shift) {
            list->SelectRange(anchor_, caret_, 1, 0);
            list->currentIndex = caret_;
        } else if (ctrl) {
            list->ToggleSelected(caret_);
        } else {
            list->SetSelected(caret_, 1);
        }
        RefreshRowStates();
        return 0;
    case VK_PRIOR:
    case VK_NEXT:
    case VK_UP:
    case VK_DOWN:
        Navigate(key, ctrl, shift);
        return 0;
    case VK_DELETE:
        // Delete is ignored while a scan that includes subfolders is still running.
        if (!(list->IsScanning() && list->includeSubfolders))
            OnCommand(kCmdDelete);
        return 0;
    default: break;
    }
    if (!ctrl)
        return 1;
    switch (key) {
    case 'A':
        list->SelectAll();
        RefreshRowStates();
        return 0;
    case 'C': OnCommand(kCmdCopy); return 0;
    case 'X': OnCommand(kCmdCut); return 0;
    case 'V':
        if (TheAlbumCommands().CanPaste())
            OnCommand(kCmdPaste);
        return 0;
    default: return 1;
    }
}

void CDetailView::OnKeyUp(UINT key) {
    if (key != VK_CONTROL)
        return;
    if (PhotoDragTarget* tree = AskTree())
        SendMessageA(tree->Window(), WM_KEYUP, VK_CONTROL, 0);
}

// Scrolls no further than needed to show the target. With top 10 and 5 rows, target 12 keeps 10,
// target 15 gives 11, and target 7 gives 7.
int CDetailView::ScrolledTop(int target) const {
    PhotoList* list = ThePhotoList();
    const int T = list ? list->topIndex : 0, r = layout_.rows;
    return T <= target ? std::max(T, target - r + 1) : target;
}

void CDetailView::Navigate(UINT key, int ctrl, int shift) {
    PhotoList* list = ThePhotoList();
    const int count = list ? list->GetCount() : 0;
    if (count == 0)
        return;
    // Lives until the function returns, by whichever path, so the flag also covers the message
    // sent to the parent below.
    KeyboardMove moving;
    const int c = list->currentIndex, r = layout_.rows;
    // A partly shown last row allows one position past the last item, which scrolls that item
    // fully into view. With 20 items, 5 rows and top 15, Down on item 19 gives target 20 and top
    // 16, while the caret stays on 19.
    const int L = layout_.partial ? count + 1 : count;
    int target = c;
    switch (key) {
    case VK_PRIOR: target = c - r < 0 ? 0 : c - r; break;
    case VK_NEXT: target = c < L - r ? c + r : L - 1; break;
    case VK_UP: target = c < 1 ? 0 : c - 1; break;
    default: target = c < L - 1 ? c + 1 : L - 1; break;
    }
    target = std::min(target, L - 1);
    const int oldTop = list->topIndex;
    auto scroll = [&] {
        const int top = ScrolledTop(target);
        // With a single, partial row the extra position would make the top equal to count, where
        // there is no item.
        if (top < count) {
            list->topIndex = top;
            list->NoteTopChanged();
        }
    };
    // Ctrl moves the caret without touching the selection.
    if (ctrl) {
        if (target == caret_)
            return;
        scroll();
        if (target < count)
            list->currentIndex = caret_ = target;
    } else if (shift) {
        // Shift selects from the anchor, which stays put, to the new caret.
        if (target == caret_)
            return;
        scroll();
        if (target < count) {
            list->currentIndex = caret_ = target;
            list->SelectRange(anchor_, target, 1, 0);
        }
    } else {
        // A plain move takes the anchor along and leaves one item selected; at the extra position
        // that is the last item, target - 1.
        if (target < count)
            list->currentIndex = caret_ = anchor_ = target;
        scroll();
        list->DeselectAll();
        list->SetSelected(target < count ? target : target - 1, 1);
    }
    // A new top concerns more than the row marks, so the parent is told; otherwise updating the
    // marks is enough.
    if (list->topIndex != oldTop) {
        if (HWND parent = GetParentWindow())
            SendMessageA(parent, kMsgViewsChanged, 0, 0);
    } else {
        RefreshRowStates();
    }
}

}  // namespace browser
