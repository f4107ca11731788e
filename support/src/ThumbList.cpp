/*
 * Shows a scrolling strip of thumbnails as child cell windows over a longer list of items. Cell i
 * shows item first_ + i: layout creates as many cells as the width holds, and a refresh binds
 * items to them again after scrolling or removal. The list owns its items, while cells merely
 * borrow them. Calls with direct set to 0 travel as a message to the list's own window and come
 * back with direct set to 1. SetCellSize has to come first, since it creates both the item list
 * and the cells' container.
 */
#include "support/ThumbList.h"
#include "support/SupportVariant.h"

#include "WndDraw_p.h"
#include "support/PtrVector.h"
#include "orlo/OrloDLL.h"
#include "support/ModuleShell.h"
#include "support/SkinTables.h"

#include <algorithm>
#include <cstring>

namespace {

// These adapters give the message map plain functions. The static_cast is unchecked, so a map must
// serve only windows of its own class.
LRESULT CallCellDown(UserWnd* s, WPARAM w, LPARAM l) { return static_cast<ThumbCell*>(s)->OnLButtonDown(w, l); }
LRESULT CallCellDbl(UserWnd* s, WPARAM w, LPARAM l) { return static_cast<ThumbCell*>(s)->OnLButtonDblClk(w, l); }
LRESULT CallCellMove(UserWnd* s, WPARAM w, LPARAM l) { return static_cast<ThumbCell*>(s)->OnMouseMove(w, l); }
LRESULT CallCellCapture(UserWnd* s, WPARAM w, LPARAM l) {
    return static_cast<ThumbCell*>(s)->OnCaptureChanged(w, l);
}
LRESULT CallListClick(UserWnd* s, WPARAM w, LPARAM l) { return static_cast<ThumbListWnd*>(s)->OnCellClick(w, l); }
LRESULT CallListDbl(UserWnd* s, WPARAM w, LPARAM l) {
    return static_cast<ThumbListWnd*>(s)->OnCellDoubleClick(w, l);
}
LRESULT CallListCommand(UserWnd* s, WPARAM w, LPARAM l) {
    return static_cast<ThumbListWnd*>(s)->OnListCommand(w, l);
}

const MessageMapEntry kCellEntries[] = {
    {kMapHandler, 0, nullptr},
    {kMapHandler, WM_LBUTTONDOWN, CallCellDown},
    {kMapHandler, WM_LBUTTONDBLCLK, CallCellDbl},
    {kMapHandler, WM_MOUSEMOVE, CallCellMove},
    {kMapHandler, WM_CAPTURECHANGED, CallCellCapture},
    {kMapEnd, 0, nullptr},
};
const MessageMapEntry kListEntries[] = {
    {kMapHandler, 0, nullptr},
    {kMapHandler, kMsgCellClick, CallListClick},
    {kMapHandler, kMsgCellDoubleClick, CallListDbl},
    {kMapHandler, kMsgListCommand, CallListCommand},
    {kMapEnd, 0, nullptr},
};

// Shared object 15 shows and hides the screen tips.
constexpr long kScreenTipsObject = 15;

}  // namespace

const MessageMap ThumbCell::messageMap = {&PictureWnd::messageMap, kCellEntries};
const MessageMap ThumbListWnd::messageMap = {&PictureWnd::messageMap, kListEntries};

// The item takes over desc.source and frees it later, so the caller must not. A null descriptor
// gives a zeroed item.
ThumbItem::ThumbItem(const ThumbItemDesc* desc) : desc_{} {
    if (desc)
        desc_ = *desc;
    // Guards against a name that fills the whole buffer without a terminator.
    desc_.name[sizeof desc_.name - 1] = 0;
}

ThumbItem::~ThumbItem() {
    if (desc_.source)
        GlobalFree(desc_.source);
    // Both fields can name the same block, which must be freed once only.
    if (thumbnail_ && thumbnail_ != desc_.source)
        GlobalFree(thumbnail_);
}

// Scaling waits until a cell first needs the picture. A failure is not remembered, so the next
// call tries again. The handle stays owned by the item.
HGLOBAL ThumbItem::GetThumbnail() {
    if (!prepared_) {
        if (!Prepare())
            return nullptr;
        prepared_ = 1;
    }
    return thumbnail_;
}

// Takes ownership of the block. The old thumbnail stays until Prepare replaces it, and with a null
// dib Prepare simply keeps it.
void ThumbItem::SetImage(HGLOBAL dib) {
    if (desc_.source && desc_.source != thumbnail_)
        GlobalFree(desc_.source);
    desc_.source = dib;
    prepared_ = 0;
}

// Turns the source into a thumbnail that fits the box, and uses the source up: on success its
// block has either become the thumbnail or been freed.
int ThumbItem::Prepare() {
    if (!desc_.source)
        return thumbnail_ ? 1 : 0;
    if (thumbnail_)
        GlobalFree(thumbnail_);
    thumbnail_ = nullptr;
    int w = 0, h = 0;
    {
        DibView v(desc_.source);
        if (!v)
            return 0;
        w = v.width;
        h = v.height;
    }
    if (w == boxW_ && h == boxH_) {
        thumbnail_ = desc_.source;
    } else {
        int nw, nh;
        // Compares the aspect ratios by cross-multiplying, in 64 bits to avoid overflow and
        // rounding. In a 100 by 100 box, 300x400 gives 30000 < 40000 and becomes 75x100, while
        // 400x300 becomes 100x75. Smaller pictures are enlarged: 50x25 becomes 100x50.
        if (int64_t(w) * boxH_ < int64_t(boxW_) * h) {
            nw = int(int64_t(w) * boxH_ / h);
            nh = boxH_;
        } else {
            nw = boxW_;
            nh = int(int64_t(h) * boxW_ / w);
        }
        // A very flat picture can round down to nothing: 1000x5 in a box 100 wide gives height 0,
        // raised here to 1.
        thumbnail_ = OrloDibResampleHQ(desc_.source, std::max(nw, 1), std::max(nh, 1));
        GlobalFree(desc_.source);
    }
    desc_.source = nullptr;
    return 1;
}

ThumbItemList::~ThumbItemList() { Clear(); }

// The list owns the item from here on and deletes it. An item that arrives with its flag set
// becomes the current one.
int ThumbItemList::Add(ThumbItem* item) {
    if (!item)
        return 0;
    item->SetBox(boxW_, boxH_);
    items_.push_back(item);
    if (item->IsSelected())
        current_ = Count() - 1;
    return 1;
}

int ThumbItemList::Insert(int index, ThumbItem* item) {
    if (!item)
        return 0;
    index = std::clamp(index, 0, Count());
    item->SetBox(boxW_, boxH_);
    items_.insert(items_.begin() + index, item);
    // An insertion at or before the current item pushes it along: with item 2 current, inserting
    // at 2 makes it 3.
    if (current_ >= index)
        ++current_;
    return 1;
}

// The target index counts after the removal: moving 1 to 3 in A B C D gives A C D B. If C was
// current at 2, it is now at 1.
int ThumbItemList::Move(int from, int to) {
    if (from < 0 || to < 0 || from >= Count() || to >= Count())
        return 0;
    ThumbItem* item = items_[size_t(from)];
    items_.erase(items_.begin() + from);
    items_.insert(items_.begin() + to, item);
    // The current item stays the same item.
    if (current_ == from)
        current_ = to;
    else if (from < current_ && current_ <= to)
        --current_;
    else if (to <= current_ && current_ < from)
        ++current_;
    return 1;
}

// Moves the index and the selected flag together. Index -1 clears both and succeeds, even with
// nothing current. Choosing the item that is already current returns 0, which callers read as no
// change.
int ThumbItemList::SetCurrent(int index) {
    if (index == -1) {
        if (ThumbItem* old = GetAt(current_))
            old->SetSelected(0);
        current_ = -1;
        return 1;
    }
    if (index < 0 || index >= Count() || index == current_)
        return 0;
    if (ThumbItem* old = GetAt(current_))
        old->SetSelected(0);
    items_[size_t(index)]->SetSelected(1);
    current_ = index;
    return 1;
}

// No neighbour takes over: afterwards nothing is current.
int ThumbItemList::RemoveCurrent() {
    if (current_ < 0 || current_ >= Count())
        return 0;
    delete items_[size_t(current_)];
    items_.erase(items_.begin() + current_);
    current_ = -1;
    return 1;
}

// Index -1 stands for the current item. Removing the current item by its own index goes the same
// way, so that current_ is reset.
int ThumbItemList::RemoveAt(int index) {
    if (index == -1 || index == current_)
        return RemoveCurrent();
    if (index < 0 || index >= Count())
        return 0;
    delete items_[size_t(index)];
    items_.erase(items_.begin() + index);
    // The same item stays current: only a removal before it shifts its index.
    if (index < current_)
        --current_;
    return 1;
}

int ThumbItemList::SetCurrentImage(HGLOBAL dib) { return SetImageAt(dib, -1); }

// Index -1 stands for the current item. On 0 the item did not take the block, so it still belongs
// to the caller.
int ThumbItemList::SetImageAt(HGLOBAL dib, int index) {
    ThumbItem* item = GetAt(index == -1 ? current_ : index);
    if (!item)
        return 0;
    item->SetImage(dib);
    return 1;
}

// Returns null for an index out of range, including -1. Refresh relies on this to blank the cells
// past the last item.
ThumbItem* ThumbItemList::GetAt(int index) const {
    return index >= 0 && index < Count() ? items_[size_t(index)] : nullptr;
}

// Cells may still point at the deleted items, so the owner has to rebind them before they are used
// again.
void ThumbItemList::Clear() {
    while (!items_.empty()) {
        delete items_.back();
        items_.pop_back();
    }
    current_ = -1;
}

// A cell holds the mouse capture while the pointer is over it, so it lets go before it disappears.
ThumbCell::~ThumbCell() { ReleaseCapture(); }

const MessageMap* ThumbCell::GetMessageMap() const { return &messageMap; }

// The id is the cell's position in the strip; the list reads it back from the window when a click
// arrives.
HWND ThumbCell::Create(HWND list, const RECT* rect, int regionRow, int id) {
    regionRow_ = regionRow;
    return CreateCell(list, rect, id);
}

void ThumbCell::BindItem(ThumbItem* item) {
    item_ = item;
    MarkForRender();
}

// The highlight goes on top of the buffered picture on each paint. A change of selection therefore
// needs a repaint, not a new Render.
int ThumbCell::Draw(HDC dc, const PAINTSTRUCT* ps) {
    BufferedCell::Draw(dc, ps);
    DrawHighlight(dc);
    return 1;
}

void ThumbCell::Render() {
    if (!MemDC())
        return;
    RECT client{};
    GetClientRect(&client);
    const SupportVariant& variant = GetSupportVariant();
    // Scales the highlight with the smaller side. For example, a divisor of 20 and an addend of 1
    // give a 100 by 80 cell a pen of 80 / 20 + 1 = 5. DrawHighlight uses the value later.
    penWidth_ =
        std::min(client.right, client.bottom) / std::max(1, variant.thumbBorderDivisor) + variant.thumbBorderAdd;
    SIZE size{client.right, client.bottom};
    // A negative row means no skin frame. That case, or a failed resize, falls back to a black
    // cell whose content area is the whole client area.
    HGLOBAL frame = regionRow_ >= 0 ? TheSkinRegionTable().ResizePart(regionRow_, &size) : nullptr;
    RECT content = client;
    if (frame) {
        DrawDibStretched(MemDC(), 0, 0, size.cx, size.cy, frame);
        GlobalFree(frame);
        TheSkinRegionTable().GetContentRect(&content, &client, regionRow_);
    } else {
        FillSolid(MemDC(), &client, RGB(0, 0, 0));
    }
    HGLOBAL thumb = item_ ? item_->GetThumbnail() : nullptr;
    DibView v(thumb);
    if (v) {
        // Centres the thumbnail in the content area: with left at 10, a width of 100 and a
        // thumbnail 75 wide, x is 10 + 25 / 2 = 22.
        int x = content.left + (content.right - content.left - v.width) / 2;
        int y = content.top + (content.bottom - content.top - v.height) / 2;
        DrawDibStretched(MemDC(), x, y, v.width, v.height, thumb);
    }
}

void ThumbCell::DrawHighlight(HDC dc) {
    if (!item_ || !item_->IsSelected())
        return;
    RECT client{};
    GetClientRect(&client);
    HPEN pen = CreatePen(PS_SOLID, penWidth_, kCellHighlight);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    // GDI centres a wide pen on the outline, so the rectangle is inset by half the pen to keep the
    // border inside the cell. The null brush leaves the picture visible.
    int half = penWidth_ / 2;
    Rectangle(dc, half, half, client.right - half, client.bottom - half);
    // The old objects go back first, because a pen must not be deleted while it is selected into a
    // device context.
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
}

// Passes the cell's own window handle, from which the list works out the item index.
LRESULT ThumbCell::OnLButtonDown(WPARAM, LPARAM) {
    HWND parent = GetParentWindow();
    return parent ? SendMessageA(parent, kMsgCellClick, 0, reinterpret_cast<LPARAM>(hwnd_)) : 0;
}

LRESULT ThumbCell::OnLButtonDblClk(WPARAM, LPARAM) {
    HWND parent = GetParentWindow();
    return parent ? SendMessageA(parent, kMsgCellDoubleClick, 0, reinterpret_cast<LPARAM>(hwnd_)) : 0;
}

// Uses the capture to notice the pointer leaving: while it is held, moves outside the cell still
// arrive here, and the first of them releases it. Testing GetCapture shows the tip once per entry
// instead of on each move. Cells without a named item take no capture.
LRESULT ThumbCell::OnMouseMove(WPARAM, LPARAM lParam) {
    if (!item_ || !item_->GetName()[0])
        return 0;
    RECT client{};
    GetClientRect(&client);
    POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    if (PtInRect(&client, p)) {
        if (GetCapture() != hwnd_) {
            SetCapture();
            SendToSharedObject(kScreenTipsObject, 1, 0, reinterpret_cast<long>(item_->GetName()), 0);
        }
    } else {
        ReleaseCapture();
    }
    return 0;
}

// Hides the tip however the capture was lost, whether the pointer left or another window took it.
LRESULT ThumbCell::OnCaptureChanged(WPARAM, LPARAM) {
    SendToSharedObject(kScreenTipsObject, 2, 0, 0, 0);
    return 0;
}

ThumbCell* ThumbCellList::NewCell() { return new ThumbCell; }

// Shrinking to 0 only deletes, so NewCell is not called during destruction.
ThumbCellList::~ThumbCellList() { Resize(0); }

// New cells have no window yet; Layout creates it when it finds them not alive.
void ThumbCellList::Resize(int n) {
    n = std::max(n, 0);
    while (PtrVectorCount(cells_) > n) {
        delete cells_.back();
        cells_.pop_back();
    }
    while (PtrVectorCount(cells_) < n)
        cells_.push_back(NewCell());
}

int ThumbCellList::BindItem(int index, ThumbItem* item) {
    ThumbCell* cell = GetAt(index);
    if (!cell)
        return 0;
    cell->BindItem(item);
    cell->Invalidate(nullptr, 0);
    return 1;
}

ThumbCell* ThumbCellList::GetAt(int index) const {
    return index >= 0 && index < Count() ? cells_[size_t(index)] : nullptr;
}

int ThumbCellList::Count() const { return PtrVectorCount(cells_); }

ThumbListWnd::~ThumbListWnd() {
    delete items_;
    items_ = nullptr;
    delete cells_;
    cells_ = nullptr;
}

const MessageMap* ThumbListWnd::GetMessageMap() const { return &messageMap; }

int ThumbListWnd::OnCreate() {
    first_ = 0;
    notifyTarget_ = nullptr;
    return 1;
}

// Without a picture of its own, the list fills only the invalid rectangle, and does nothing when
// there is no paint structure.
int ThumbListWnd::Draw(HDC dc, const PAINTSTRUCT* ps) {
    if (dib_)
        return PictureWnd::Draw(dc, ps);
    if (ps)
        FillSolid(dc, &ps->rcPaint, background_);
    return 1;
}

HWND ThumbListWnd::NotifyTarget() const { return notifyTarget_ ? notifyTarget_ : GetParentWindow(); }

int ThumbListWnd::CellId(LPARAM cellWindow) { return GetDlgCtrlID(reinterpret_cast<HWND>(cellWindow)); }

LRESULT ThumbListWnd::OnCellClick(WPARAM, LPARAM lParam) {
    SetFocus();
    int index = first_ + CellId(lParam);
    // Fails for an empty cell and for the item that is already current, so the target hears only
    // of real changes.
    if (SelectItem(index, 1)) {
        if (HWND target = NotifyTarget())
            SendMessageA(target, kMsgListSelected, 1, index);
    }
    return 0;
}

LRESULT ThumbListWnd::OnCellDoubleClick(WPARAM, LPARAM lParam) {
    SetFocus();
    int index = first_ + CellId(lParam);
    // The result is ignored on purpose: the first click has usually made the item current already,
    // and the target must still be told.
    SelectItem(index, 1);
    if (HWND target = NotifyTarget())
        SendMessageA(target, kMsgListApplied, 0, index);
    return 0;
}

// Receiving end of the calls made with direct set to 0. Passing 1 on stops them from sending the
// message again. Some arguments are structs on the sender's stack, so these messages must be sent,
// not posted.
LRESULT ThumbListWnd::OnListCommand(WPARAM wParam, LPARAM lParam) {
    switch (int(wParam)) {
    case kListMoveTo: {
        auto* a = reinterpret_cast<const ThumbMoveArgs*>(lParam);
        return a ? MoveToDirect(a->rect, a->repaint) : 0;
    }
    case kListAddItem:
        return AddItem(reinterpret_cast<const ThumbItemDesc*>(lParam), 1);
    case kListSelectItem:
        return SelectItem(int(lParam), 1);
    case kListScrollToCurrent:
        return ScrollToCurrent(1);
    case kListScroll:
        return Scroll(int(lParam), 1);
    case kListSetFirstVisible:
        return SetFirstVisible(int(lParam), 1);
    case kListStep:
        return Step(int(lParam), 1);
    case kListSetCurrentImage:
        return SetCurrentImage(reinterpret_cast<HGLOBAL>(lParam), 1);
    case kListRemoveSelected:
        return RemoveSelected(1);
    case kListSetImageAt: {
        auto* a = reinterpret_cast<const ThumbImageArgs*>(lParam);
        return a ? SetImageAt(a->dib, a->index, 1) : 0;
    }
    case kListRemoveItem:
        return RemoveItem(int(lParam), 1);
    default:
        return 0;
    }
}

// The content area inside the skin frame becomes the box thumbnails are fitted to. A 100 by 80
// cell with a 10 pixel frame gives 80 by 60. Later calls keep the lists that already exist.
ThumbCellList* ThumbListWnd::SetCellSize(int w, int h, int regionRow) {
    cellW_ = w;
    cellH_ = h;
    regionRow_ = regionRow;
    RECT cell{0, 0, w, h};
    contentBox_ = cell;
    if (regionRow >= 0)
        TheSkinRegionTable().GetContentRect(&contentBox_, &cell, regionRow);
    if (!items_)
        items_ = new ThumbItemList(contentBox_.right - contentBox_.left, contentBox_.bottom - contentBox_.top);
    if (!cells_)
        cells_ = NewCellList();
    return cells_;
}

int ThumbListWnd::MoveToDirect(const RECT* rect, int repaint) {
    int moved = PictureWnd::MoveTo(rect, repaint);
    // Layout comes first because shown_ depends on the new size. Then first_ is pulled back so no
    // cells stay empty needlessly, and ScrollToCurrent brings the current item into view and
    // rebinds the cells.
    Layout();
    if (GetCount() < first_ + shown_)
        first_ = std::max(0, GetCount() - shown_);
    ScrollToCurrent(0);
    return moved;
}

int ThumbListWnd::MoveTo(const RECT* rect, int repaint, int direct) {
    if (direct)
        return MoveToDirect(rect, repaint);
    ThumbMoveArgs a{rect, repaint};
    return int(SendMsg(kMsgListCommand, kListMoveTo, reinterpret_cast<LPARAM>(&a)));
}

// The cells are not rebound here, so the new item appears at the next Refresh.
int ThumbListWnd::AddItem(const ThumbItemDesc* desc, int direct) {
    if (!direct)
        return int(SendMsg(kMsgListCommand, kListAddItem, reinterpret_cast<LPARAM>(desc)));
    if (!items_ || !desc)
        return 0;
    return items_->Add(new ThumbItem(desc));
}

int ThumbListWnd::SelectItem(int index, int direct) {
    if (!direct)
        return int(SendMsg(kMsgListCommand, kListSelectItem, index));
    if (!items_)
        return 0;
    int old = items_->GetCurrent();
    if (!items_->SetCurrent(index))
        return 0;
    if (index == -1) {
        RepaintItem(old);
        return 1;
    }
    // Scrolls just far enough to show the item: with 5 cells from item 0, selecting item 7 sets
    // first_ to 7 - 5 + 1 = 3.
    if (index < first_)
        first_ = index;
    else if (index >= first_ + shown_ - 1)
        first_ = index - shown_ + 1;
    first_ = std::max(first_, 0);
    Refresh();
    RepaintItem(old);
    RepaintItem(index);
    return 1;
}

int ThumbListWnd::ScrollToCurrent(int direct) {
    if (!direct)
        return int(SendMsg(kMsgListCommand, kListScrollToCurrent, 0));
    int current = GetCurrentIndex();
    if (current >= 0) {
        if (current < first_)
            first_ = current;
        else if (current >= first_ + shown_)
            first_ = current - shown_ + 1;
        first_ = std::max(first_, 0);
    }
    Refresh();
    return 1;
}

int ThumbListWnd::Scroll(int code, int direct) {
    if (!direct)
        return int(SendMsg(kMsgListCommand, kListScroll, code));
    if (code != kListScrollToEnd || !items_)
        return 1;
    // On an empty list the index is -1, which only clears the current item. With 12 items and 5
    // cells, first_ becomes 7.
    items_->SetCurrent(GetCount() - 1);
    first_ = std::max(0, GetCount() - shown_);
    Refresh();
    return 1;
}

// The index is not limited here; cells that fall outside the list are bound to no item.
int ThumbListWnd::SetFirstVisible(int index, int direct) {
    if (!direct)
        return int(SendMsg(kMsgListCommand, kListSetFirstVisible, index));
    first_ = index;
    Refresh();
    return 1;
}

// Moves by one item and returns 0 at either end, where nothing needs redrawing.
int ThumbListWnd::Step(int forward, int direct) {
    if (!direct)
        return int(SendMsg(kMsgListCommand, kListStep, forward));
    int before = first_;
    if (!forward && first_ > 0)
        --first_;
    else if (forward && first_ + shown_ < GetCount())
        ++first_;
    if (first_ == before)
        return 0;
    Refresh();
    return 1;
}

int ThumbListWnd::SetCurrentImage(HGLOBAL dib, int direct) {
    if (!direct)
        return int(SendMsg(kMsgListCommand, kListSetCurrentImage, reinterpret_cast<LPARAM>(dib)));
    return SetImageAt(dib, -1, 1);
}

int ThumbListWnd::RemoveSelected(int direct) {
    if (!direct)
        return int(SendMsg(kMsgListCommand, kListRemoveSelected, 0));
    if (!items_ || !items_->RemoveCurrent())
        return 0;
    // Refresh must follow the removal, since a cell can still point at the deleted item. Limiting
    // first_ beforehand lets the cells fill up from the left.
    LimitFirst();
    Refresh();
    return 1;
}

int ThumbListWnd::SetImageAt(HGLOBAL dib, int index, int direct) {
    if (!direct) {
        ThumbImageArgs a{dib, index};
        return int(SendMsg(kMsgListCommand, kListSetImageAt, reinterpret_cast<LPARAM>(&a)));
    }
    if (!items_)
        return 0;
    // The index is resolved here because the visibility test below needs the real position.
    // Rebinding the cell makes it render the new picture.
    int at = index == -1 ? items_->GetCurrent() : index;
    if (!items_->SetImageAt(dib, at))
        return 0;
    if (cells_ && at >= first_ && at < first_ + shown_)
        cells_->BindItem(at - first_, items_->GetAt(at));
    return 1;
}

int ThumbListWnd::RemoveItem(int index, int direct) {
    if (!direct)
        return int(SendMsg(kMsgListCommand, kListRemoveItem, index));
    if (!items_ || !items_->RemoveAt(index))
        return 0;
    LimitFirst();
    Refresh();
    return 1;
}

// Keeps the strip full after a removal: 10 items, 4 cells and first_ at 7 give 6. A list shorter
// than the strip starts at 0.
void ThumbListWnd::LimitFirst() {
    if (GetCount() < first_ + shown_)
        first_ = std::max(0, GetCount() - shown_);
}

void ThumbListWnd::Clear() {
    if (items_)
        items_->Clear();
    first_ = 0;
    Refresh();
}

// Rounds up so that a partly visible last cell counts: cells 100 wide in a client width of 250
// give 351 / 101 = 3.
int ThumbListWnd::GetCapacity() {
    RECT client{};
    GetClientRect(&client);
    return (cellW_ + client.right + 1) / (cellW_ + 1);
}

// Needs a live window, since the cells are its children. Surviving cells are moved and new ones
// created; an unchanged capacity leaves them as they are.
void ThumbListWnd::Layout() {
    if (!cells_ || !IsAlive())
        return;
    int capacity = GetCapacity();
    if (capacity == shown_)
        return;
    cells_->Resize(capacity);
    for (int i = 0; i < capacity; ++i) {
        RECT r{i * (cellW_ + gap_), 0, i * (cellW_ + gap_) + cellW_, cellH_};
        ThumbCell* cell = cells_->GetAt(i);
        if (cell->IsAlive()) {
            cell->MoveTo(&r, 1);
        } else {
            cell->Create(hwnd_, &r, regionRow_, i);
            cell->Show(SW_SHOW);
        }
    }
    shown_ = capacity;
}

void ThumbListWnd::Refresh() {
    if (!cells_)
        return;
    for (int i = 0; i < cells_->Count(); ++i)
        cells_->BindItem(i, items_ ? items_->GetAt(first_ + i) : nullptr);
}

// Only repaints, which is enough for a highlight change. Items scrolled out of view are ignored.
void ThumbListWnd::RepaintItem(int index) {
    if (cells_ && index >= first_ && index < first_ + cells_->Count())
        if (ThumbCell* cell = cells_->GetAt(index - first_))
            cell->Invalidate(nullptr, 0);
}
