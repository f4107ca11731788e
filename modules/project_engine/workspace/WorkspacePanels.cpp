/*
 * Shows the pages of a project as a row of thumbnail cells and dresses the toolbar and film strip
 * panels around it. A pressed cell captures the mouse and sends its clicks, moves and releases to
 * the strip, which turns them into a selection or a drag and reports the result to its owner
 * window. The reorder_ flag chooses between dragging and plain selection. During a drag, source_
 * and mark_ are positions among the shown cells, and adding first_ turns them into list indexes.
 * The film strip panel builds its strip in OnCreate, and LayoutStrip later names the owner.
 */
#include "project_engine/WorkspacePanels.h"

#include "project_engine/DibCompositing.h"
#include "project_engine/ModuleFolders.h"
#include "project_engine/SkinElements.h"
#include "trellui/Trellui.h"
#include "support/ModuleShell.h"

#include <algorithm>

namespace {

// Plain functions that the message tables can point at. Each casts to the class whose table lists
// it, so an entry must not be moved to the other class's table.
LRESULT callCellUp(UserWnd* s, WPARAM w, LPARAM l) { return static_cast<PageStripCell*>(s)->OnLButtonUp(w, l); }
LRESULT callStripMove(UserWnd* s, WPARAM, LPARAM l) { return static_cast<PageStrip*>(s)->OnCellMove(l); }
LRESULT callStripUp(UserWnd* s, WPARAM, LPARAM l) { return static_cast<PageStrip*>(s)->OnCellUp(l); }

const MessageMapEntry kCellEntries[] = {
    {kMapHandler, 0, nullptr},
    {kMapHandler, WM_LBUTTONUP, callCellUp},
    {kMapEnd, 0, nullptr},
};
const MessageMapEntry kStripEntries[] = {
    {kMapHandler, 0, nullptr},
    {kMapHandler, kMsgStripCellMove, callStripMove},
    {kMapHandler, kMsgStripCellUp, callStripUp},
    {kMapEnd, 0, nullptr},
};

// Strip messages carry the cell's window handle in lParam. The control ID of that window serves as
// the cell's position in the shown row, counted from 0.
int cellId(LPARAM cellWindow) { return GetDlgCtrlID(reinterpret_cast<HWND>(cellWindow)); }

// The toolbar's buttons, their skin images and captions.
constexpr struct {
    const char* control;
    int image;
    int caption;
} kToolbarButtons[] = {{"New", 17, 1532},  {"Open", 18, 1533},   {"Undo", 19, 1534},
                       {"Redo", 20, 1535}, {"Text", 21, 1536},   {"Order", 42, 1576},
                       {"SaveAs", 22, 1537}, {"Preview", 23, 1538}, {"Remove", 24, 1539}};
constexpr int kButtonMargins[4] = {3, 3, 3, 3};

// The child's window rectangle in its parent's client coordinates. Mapping two points converts
// both corners at once.
RECT inParent(HWND child) {
    RECT r{};
    ::GetWindowRect(child, &r);
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// Film-strip commands of the page buttons.
constexpr int kCommandStepBack = 500, kCommandStepForward = 501;

}  // namespace

// Counts a cell cut off at the right edge too. Each cell takes cellWidth + 1 pixels: with a client
// width of 250 and cells of 99, 350 / 100 gives 3, two whole cells and a partial one.
int StripCapacity(int clientWidth, int cellWidth) {
    return cellWidth < 0 ? 0 : std::max(0, (cellWidth + clientWidth + 1) / (cellWidth + 1));
}

// How much to take off the film width so that it ends on a cell's edge. For 450 and cells of 99 it
// is 50 + 1 = 51, which leaves 399: four cells with three one-pixel gaps.
int StripWidthExcess(int filmWidth, int cellWidth) {
    return cellWidth < 0 || filmWidth < 0 ? 0 : filmWidth % (cellWidth + 1) + 1;
}

// Gives the cell to mark, or -1 for no drop. Page 0 can neither be dragged nor be dropped on: with
// first 0, target cell 0 is refused, but with first 3 the same cell is page 3 and is accepted.
int StripDropMark(int first, int source, int target) {
    if (first + source <= 0 || target < 0 || target == source || first + target <= 0)
        return -1;
    return target;
}

// ---- cells ----

const MessageMap PageStripCell::messageMap = {&ThumbCell::messageMap, kCellEntries};
const MessageMap* PageStripCell::GetMessageMap() const { return &messageMap; }

// The capture keeps moves and the release coming to this cell while the cursor is over its
// neighbours. That is why the strip looks up the target by cursor position and not by sender.
LRESULT PageStripCell::OnLButtonDown(WPARAM, LPARAM) {
    ::SetCapture(hwnd_);
    HWND parent = GetParentWindow();
    return parent ? SendMessageA(parent, kMsgCellClick, 0, reinterpret_cast<LPARAM>(hwnd_)) : 0;
}

LRESULT PageStripCell::OnMouseMove(WPARAM, LPARAM) {
    HWND parent = GetParentWindow();
    // A cell without an item, or one that was not pressed, reports no moves.
    if (parent && GetItem() && ::GetCapture() == hwnd_)
        SendMessageA(parent, kMsgStripCellMove, 0, reinterpret_cast<LPARAM>(hwnd_));
    return 0;
}

LRESULT PageStripCell::OnCaptureChanged(WPARAM, LPARAM) { return 0; }

LRESULT PageStripCell::OnLButtonUp(WPARAM, LPARAM) {
    if (::GetCapture() == hwnd_)
        ::ReleaseCapture();
    HWND parent = GetParentWindow();
    return parent ? SendMessageA(parent, kMsgStripCellUp, 0, reinterpret_cast<LPARAM>(hwnd_)) : 0;
}

// ---- the strip ----

const MessageMap PageStrip::messageMap = {&ThumbListWnd::messageMap, kStripEntries};
const MessageMap* PageStrip::GetMessageMap() const { return &messageMap; }

LRESULT PageStrip::OnCellClick(WPARAM, LPARAM lParam) {
    SetFocus();
    if (!reorder_) {
        // The owner hears only of a click that changed the current item.
        const int index = first_ + cellId(lParam);
        const int old = GetCurrentIndex();
        if (!items_ || index >= GetCount() || index == old || !items_->SetCurrent(index))
            return 0;
        RepaintItem(old);
        RepaintItem(index);
        if (HWND owner = NotifyTarget())
            SendMessageA(owner, kMsgListSelected, 1, index);
        return 0;
    }
    // The selection changes at once, but the owner hears of it in OnCellUp, when it is clear
    // whether this was a click or a drag.
    dragging_ = 1;
    mark_ = -1;
    source_ = cellId(lParam);
    const int index = first_ + source_;
    if (items_ && index < GetCount()) {
        const int old = items_->GetCurrent();
        if (items_->SetCurrent(index)) {
            RepaintItem(old);
            RepaintItem(index);
        }
    }
    return 0;
}

int PageStrip::CellAt(POINT screen) const {
    if (!cells_)
        return -1;
    // Cells past the end of the list hold no page and are not offered as targets.
    const int visible = std::min(GetCount() - first_, cells_->Count());
    for (int i = 0; i < visible; ++i) {
        ThumbCell* cell = cells_->GetAt(i);
        RECT r{};
        if (cell && cell->IsAlive() && ::GetWindowRect(cell->GetHwnd(), &r) && PtInRect(&r, screen))
            return i;
    }
    return -1;
}

// A dotted line drawn inverted inside a cell, along the edge facing the drag's source.
void PageStrip::drawMark(int cell) {
    ThumbCell* c = cells_ ? cells_->GetAt(cell) : nullptr;
    if (!c || !c->IsAlive())
        return;
    RECT r{};
    ::GetClientRect(c->GetHwnd(), &r);
    // A cell before the source is marked at its left edge, a later one at its right: the edge away
    // from the source.
    const int x = cell < source_ ? 0 : r.right - 1;
    HDC dc = GetDC(c->GetHwnd());
    // R2_NOT inverts the pixels, so drawing the same mark a second time removes it. Calls must
    // therefore come in pairs, with source_ unchanged between them.
    const int oldRop = SetROP2(dc, R2_NOT);
    HPEN pen = CreatePen(PS_DOT, 1, RGB(0, 0, 0));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    MoveToEx(dc, x, 0, nullptr);
    LineTo(dc, x, r.bottom);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
    SetROP2(dc, oldRop);
    ReleaseDC(c->GetHwnd(), dc);
}

LRESULT PageStrip::OnCellMove(LPARAM cellWindow) {
    if (!dragging_ || cellId(cellWindow) != source_)
        return 0;
    POINT p{};
    GetCursorPos(&p);
    const int target = StripDropMark(first_, source_, CellAt(p));
    if (target == mark_)
        return 0;
    // The old mark is inverted back before mark_ changes, as its position is lost afterwards.
    if (mark_ >= 0)
        drawMark(mark_);
    mark_ = target;
    if (mark_ >= 0)
        drawMark(mark_);
    return 0;
}

// Ends a drag or a simple click. Without a drag, as in a strip that does not reorder, it does
// nothing.
LRESULT PageStrip::OnCellUp(LPARAM) {
    if (!dragging_)
        return 0;
    dragging_ = 0;
    const int mark = mark_;
    // The mark is removed before the owner is told. If the owner repainted the cell first, this
    // second inversion would draw a line instead of erasing one.
    if (mark_ >= 0)
        drawMark(mark_);
    mark_ = -1;
    HWND owner = NotifyTarget();
    const int current = GetCurrentIndex();
    if (owner && current >= 0)
        SendMessageA(owner, kMsgListSelected, 1, current);
    if (mark < 0)
        return 0;
    // The owner gets both list indexes in one message, the dragged page in the low word and the
    // target in the high word, so each must fit in 16 bits. The strip itself moves no item here.
    const int target = first_ + mark;
    if (owner && current >= 0)
        SendMessageA(owner, kMsgStripDrop, 1, MAKELPARAM(WORD(current), WORD(target)));
    // The owner may have selected the target already while handling the drop.
    if (GetCurrentIndex() != target && items_ && items_->SetCurrent(target))
        Refresh();
    // The last shown cell can be cut off at the edge, so the strip steps on after a drop there.
    if (mark == shown_ - 1)
        Step(1, 1);
    return 0;
}

int PageStrip::InsertItem(const ThumbItemDesc* desc, int afterCurrent) {
    if (!items_ || !desc)
        return 0;
    auto* item = new ThumbItem(desc);
    item->SetSelected(0);
    const int current = items_->GetCurrent();
    // Zero afterCurrent appends. Otherwise the item goes behind the current one, at 3 when 2 is
    // current, or to the front when nothing is current.
    const int at = !afterCurrent ? GetCount() : current < 0 ? 0 : current + 1;
    // A refused item is still owned here and must be deleted.
    if (!items_->Insert(at, item)) {
        delete item;
        return 0;
    }
    Refresh();
    return 1;
}

// Returns 0 when nothing changed, which includes choosing the page that is already current.
int PageStrip::Select(int index) {
    if (!items_ || index < 0 || index >= GetCount() || index == GetCurrentIndex())
        return 0;
    if (reorder_)
        return SelectItem(index, 1);
    const int old = GetCurrentIndex();
    if (!items_->SetCurrent(index))
        return 0;
    first_ = ShowFirst(index, first_, shown_);
    Refresh();
    RepaintItem(old);
    RepaintItem(index);
    return 1;
}

int PageStrip::ShowFirst(int index, int first, int capacity) {
    if (index < first)
        return std::max(0, index);
    // Keeps the item out of the last, perhaps partial, cell. With first 0 and capacity 5, index 3
    // leaves the row alone, while index 4 gives 4 - 5 + 2 = 1 and lands in cell 3.
    if (index >= first + capacity - 1)
        return std::max(0, index - capacity + 2);
    return first;
}

int PageStrip::ScrollTo(int code) {
    if (!items_ || (code != 2 && code != kListScrollToEnd))
        return 0;
    if (code == kListScrollToEnd)
        return Scroll(kListScrollToEnd, 1);
    // Going to the start also makes the first page current, or sets -1 for an empty list.
    items_->SetCurrent(GetCount() > 0 ? 0 : -1);
    first_ = 0;
    Refresh();
    return 1;
}

LRESULT PageStrip::OnListCommand(WPARAM wParam, LPARAM lParam) {
    if (!reorder_ && int(wParam) == kListSelectItem)
        return Select(int(lParam));
    if (!reorder_ && int(wParam) == kListScroll)
        return ScrollTo(int(lParam));
    return ThumbListWnd::OnListCommand(wParam, lParam);
}

LRESULT PageStrip::OnCellDoubleClick(WPARAM wParam, LPARAM lParam) {
    return reorder_ ? ThumbListWnd::OnCellDoubleClick(wParam, lParam) : 0;
}

int PageStrip::MoveItem(int from, int to) {
    if (!items_ || !items_->Move(from, to))
        return 0;
    Refresh();
    return 1;
}

// ---- panels ----

ToolbarPanel::ToolbarPanel(const char* screen) : SkinPanel(screen) {}

int ToolbarPanel::OnCreate() {
    // Captions from the resource library when it has them; the skin's own otherwise.
    for (const auto& b : kToolbarButtons) {
        char text[MAX_PATH] = "";
        HWND control = TrlFindControl(window_, b.control);
        if (control && ResLibrary::LoadString(b.caption, text, MAX_PATH) > 0)
            SetWindowTextA(control, text);
    }
    if (HWND zoom = TrlFindControl(window_, "scr_zoom")) {
        // Position 16 is the middle of 1 to 31, with 15 steps to either side.
        SetScrollRange(zoom, SB_CTL, 1, 31, FALSE);
        SetScrollPos(zoom, SB_CTL, 16, TRUE);
    }
    if (!background_)
        useSkinBackground();
    return 1;
}

int ToolbarPanel::MoveTo(const RECT* rect, int repaint) {
    const int moved = SkinPanel::MoveTo(rect, repaint);
    RECT c{};
    if (moved && window_ && ::GetClientRect(window_, &c)) {
        int w = 0, h = 0;
        if (background_)
            OrloDibGetSize(background_, &w, &h);
        // A move that keeps the size keeps the composed images. With no background yet, w and h
        // stay 0, so one is rendered.
        if (w != c.right || h != c.bottom)
            useSkinBackground();
    }
    return moved;
}

void ToolbarPanel::useSkinBackground() {
    if (!window_)
        return;
    // What the skin draws behind the buttons, at the panel's present size.
    TrlSetScreenBackground(name_, nullptr);
    if (HGLOBAL old = SetBackground(TrlRenderScreenBackground(window_)))
        GlobalFree(old);
}

// The previous bitmap goes back to the caller, who has to free it. The button images are rebuilt
// here because they contain pieces of the background.
HGLOBAL ToolbarPanel::SetBackground(HGLOBAL dib) {
    HGLOBAL previous = SkinPanel::SetBackground(dib);
    composeButtonImages();
    return previous;
}

// Each state's button image blended over the crop of the background under the
// button, so that the button's rounded edges show the toolbar behind them.
void ToolbarPanel::composeButtonImages() {
    if (!background_ || !window_)
        return;
    for (const auto& b : kToolbarButtons) {
        HWND control = TrlFindControl(window_, b.control);
        if (!control)
            continue;
        const RECT place = inParent(control);
        for (int state = 0; state < 4; ++state) {
            ImagePair* pair = GetSkinButtonImage(b.image, state);
            if (!pair)
                continue;
            if (HGLOBAL face = DibComposeNineGrid(background_, pair, &place, kButtonMargins)) {
                SetSkinButtonStateImage(window_, b.control, state, 1, face);
                GlobalFree(face);
            }
        }
        InvalidateRect(control, nullptr, FALSE);
    }
}

// The right edge of the rightmost visible child plus 6 pixels. Children of a hidden panel do not
// count as visible, so the result is then just 6.
int ToolbarPanel::ContentWidth() const {
    if (!window_)
        return 0;
    int right = 0;
    for (HWND child = GetWindow(window_, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!IsWindowVisible(child))
            continue;
        RECT r{};
        ::GetWindowRect(child, &r);
        MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&r), 2);
        right = std::max<int>(right, r.right);
    }
    return right + 6;
}

FilmStripPanel::FilmStripPanel(const char* screen, int reorder) : SkinPanel(screen), reorder_(reorder) {}

FilmStripPanel::~FilmStripPanel() { strip_.reset(); }

RECT FilmStripPanel::filmRect() const {
    RECT r{};
    if (window_ && TrlGetControlRect(window_, "FilmWnd", &r))
        return r;
    // Without the skin's film area the strip takes the panel's middle.
    ::GetClientRect(window_, &r);
    InflateRect(&r, -4, -4);
    return r;
}

int FilmStripPanel::OnCreate() {
    strip_ = std::make_unique<PageStrip>(reorder_);
    const RECT film = filmRect();
    // Cells are square, as high as the film area. FitWidth works out the cell width the same way,
    // and the two must agree.
    const int side = std::max(1, int(film.bottom - film.top));
    strip_->SetCellSize(side, side, 12);
    // The panel is still created when the strip's window fails; the other methods check IsAlive
    // before using the strip.
    if (!strip_->Create(window_, &film, "", 0))
        return 1;
    strip_->MoveTo(&film, 1, 1);
    strip_->Show(SW_SHOW);
    return 1;
}

void FilmStripPanel::LayoutStrip(HWND owner) {
    if (!strip_ || !strip_->IsAlive())
        return;
    strip_->SetNotifyTarget(owner);
    const RECT film = filmRect();
    strip_->MoveTo(&film, 1, 0);
}

int FilmStripPanel::OnCommand(int id, int a, int b) {
    if (id == kCommandStepBack || id == kCommandStepForward) {
        if (strip_ && strip_->IsAlive())
            strip_->Step(id == kCommandStepForward, 0);
        return 1;
    }
    return SkinPanel::OnCommand(id, a, b);
}

// Narrows a planned panel rectangle so that its film area ends on a cell's edge. With a client
// width of 500 and a film of 460, the margins are 40: a panel of 490 has a film of 450 and, with
// cells of 99, shrinks by 51 to 439.
void FilmStripPanel::FitWidth(RECT* panel) const {
    if (!panel || !strip_)
        return;
    const RECT film = filmRect();
    RECT client{};
    ::GetClientRect(window_, &client);
    // The film area keeps its distances to the panel's edges.
    const int filmWidth = int(panel->right - panel->left) - (client.right - (film.right - film.left));
    const int cellWidth = std::max(1, int(film.bottom - film.top));
    panel->right -= StripWidthExcess(filmWidth, cellWidth);
}

int FilmStripPanel::AddPage(HGLOBAL picture) {
    if (!strip_ || !strip_->IsAlive())
        return 0;
    ThumbItemDesc item{};
    item.source = picture;
    if (!strip_->AddItem(&item, 0))
        return 0;
    strip_->Scroll(2, 0);
    // Paints the new page now instead of waiting for the message loop, so pages added in a row
    // show up one by one.
    UpdateWindow(strip_->GetHwnd());
    return 1;
}

int FilmStripPanel::RemovePage() { return strip_ && strip_->IsAlive() ? strip_->RemoveSelected(0) : 0; }

int FilmStripPanel::ShowPage(int index) { return strip_ && strip_->IsAlive() ? strip_->SelectItem(index, 0) : 0; }
