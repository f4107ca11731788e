/*
 * Shows a folder's photos as a grid of thumbnail cells and turns mouse and key input into
 * selection, scrolling, drags and commands. The photo list holds the items, their selection and
 * the current and top index; the view holds the layout, the cell windows and the state of a press.
 * SetLayout stores the grid, OnMoved places the cells and RebindCells ties slot s to item first +
 * s. A press runs from OnButtonDown through OnMouseMove to OnButtonUp. Scrolling changes the
 * list's top index and tells the parent, which is asked for the folder tree as well.
 */
#include "views/AlbumView.h"

#include "views/PhotoViewInput.h"

#include "shell/BrowserIds.h"
#include "support/ModuleShell.h"
#include "util/BrowserFolders.h"
#include "util/ShellOps.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace browser {

namespace {

// The packed path list handed to the tree on a drop.
constexpr size_t kDropBufferSize = 260000;

// Stands in while no commands are set, so that callers of TheAlbumCommands never have to test for
// null.
AlbumCommands g_noCommands;
AlbumCommands* g_commands = nullptr;

// Both mouse buttons share one handler for the press and one for the release; the template
// argument 1 or 2 tells the handler which button it was.
const MessageMapEntry kEntries[] = {
    {kMapHandler, 0, nullptr},
    {kMapHandler, WM_MOUSEMOVE, OnPoint<&CAlbumView::OnMouseMove>},
    {kMapHandler, WM_LBUTTONDOWN, OnButton<&CAlbumView::OnButtonDown, 1>},
    {kMapHandler, WM_RBUTTONDOWN, OnButton<&CAlbumView::OnButtonDown, 2>},
    {kMapHandler, WM_LBUTTONUP, OnButton<&CAlbumView::OnButtonUp, 1>},
    {kMapHandler, WM_RBUTTONUP, OnButton<&CAlbumView::OnButtonUp, 2>},
    {kMapHandler, WM_LBUTTONDBLCLK, OnPoint<&CAlbumView::OnDoubleClick>},
    {kMapHandler, WM_KEYDOWN, OnKey<&CAlbumView::OnKeyDown>},
    {kMapHandler, WM_KEYUP, OnKey<&CAlbumView::OnKeyUp>},
    {kMapHandler, WM_COMMAND, OnCommandId<&CAlbumView::OnCommand>},
    {kMapHandler, WM_CAPTURECHANGED, OnPlain<&CAlbumView::OnCaptureChanged>},
    {kMapHandler, WM_SETFOCUS, OnWindow<&CAlbumView::OnSetFocus>},
    {kMapHandler, WM_KILLFOCUS, OnWindow<&CAlbumView::OnKillFocus>},
    {kMapHandler, kMsgCellPaint, OnPlain<&CAlbumView::OnCellPaint>},
    {kMapHandler, WM_DESTROY, OnPlain<&CAlbumView::OnDestroy>},
    {kMapHandler, WM_DROPFILES, ForwardDropFiles},
    {kMapEnd, 0, nullptr},
};

}  // namespace

AlbumCommands& TheAlbumCommands() { return g_commands ? *g_commands : g_noCommands; }
// The pointer is kept, not owned: the object must outlive its use here, and passing null goes back
// to the default.
void SetAlbumCommands(AlbumCommands* commands) { g_commands = commands; }

const MessageMap CAlbumView::messageMap = {&PictureWnd::messageMap, kEntries};

CAlbumView::CAlbumView() : dotPen_(CreatePen(PS_DOT, 0, RGB(0, 0, 0))) {}

CAlbumView::~CAlbumView() {
    // The cells go first, while their parent window still exists. Destroying the parent would take
    // the child windows along before their objects and the list's handles to them were dealt with.
    DeleteCells();
    // The window goes while the object is whole, so its WM_DESTROY stops the scan.
    if (IsAlive())
        DestroyWindow(hwnd_);
    if (dotPen_)
        DeleteObject(dotPen_);
}

const MessageMap* CAlbumView::GetMessageMap() const { return &messageMap; }

LRESULT CAlbumView::DefProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return PictureWnd::DefProc(hwnd, msg, wParam, lParam);
}

int CAlbumView::OnCreate() {
    leftDown_ = rightDown_ = 0;
    // Without this the window would get no WM_DROPFILES, which the message map passes on.
    DragAcceptFiles(hwnd_, TRUE);
    return 1;
}

void CAlbumView::OnDestroy() {
    if (PhotoList* list = ThePhotoList()) {
        list->StopScan(1);
        list->StopSearch(1);
    }
}

PreviewCell* CAlbumView::Cell(int slot) const {
    return slot >= 0 && slot < CellCount() ? cells_[static_cast<size_t>(slot)] : nullptr;
}

const RECT* CAlbumView::CellRect(int slot) const {
    return slot >= 0 && slot < static_cast<int>(cellRects_.size()) ? &cellRects_[static_cast<size_t>(slot)] : nullptr;
}

// Turns an item index into its cell: with first = 12, item 14 is in slot 2. Null means that the
// item is scrolled out of view or has no cell yet, and callers rely on that to skip it.
PreviewCell* CAlbumView::CellOfItem(int item) const {
    const int slot = item - layout_.first;
    if (item < 0 || slot < 0 || slot >= layout_.visible)
        return nullptr;
    return Cell(slot);
}

// The height in pixels of the rows scrolled off above: with 4 columns, first = 12 and a row pitch
// of 100 it is 3 * 100 = 300. Adding it to a client y gives a position in the whole album, the
// measure in which the selection band is kept.
int CAlbumView::RowOffset() const {
    return layout_.columns > 0 ? (layout_.cellHeight + layout_.vgap) * (layout_.first / layout_.columns) : 0;
}

// Only stores the grid and informs the list. The cell rectangles follow when OnMoved runs, and
// topIndex is set before NoteTopChanged so that the list sees the new value.
void CAlbumView::SetLayout(const AlbumLayout& layout) {
    layout_ = layout;
    if (PhotoList* list = ThePhotoList()) {
        list->visibleCount = layout_.visible;
        list->SetThumbSize(layout_.cellWidth, layout_.cellHeight);
        list->topIndex = layout_.first;
        list->NoteTopChanged();
    }
}

int CAlbumView::OnMoved(const RECT*, int) {
    const AlbumLayout& l = layout_;
    // The rectangle vector only grows, so entries past this count are left over from a larger
    // grid.
    const int count = std::max(0, l.columns * l.rows);
    if (cellRects_.size() < static_cast<size_t>(count))
        cellRects_.resize(static_cast<size_t>(count));
    // Half a gap lies above the first row, rounded up: a vgap of 11 gives 11 - 5 = 6. HitTest
    // repeats this formula and the one for the columns, so all must change together.
    const int top0 = l.rect.top + l.vgap - l.vgap / 2;
    for (int r = 0; r < l.rows; ++r)
        for (int c = 0; c < l.columns; ++c) {
            RECT& cell = cellRects_[static_cast<size_t>(r * l.columns + c)];
            // With left = 0, a gap of 10 and cells 100 wide, column 2 runs from 10 + 2 * 110 = 230
            // to 330.
            cell.left = l.rect.left + l.hgap + c * (l.cellWidth + l.hgap);
            cell.right = cell.left + l.cellWidth;
            cell.top = top0 + r * (l.cellHeight + l.vgap);
            cell.bottom = cell.top + l.cellHeight;
        }
    CreateCells();
    if (IsDirty(0))
        SetDirty(1);
    return 1;
}

void CAlbumView::CreateCells() {
    PhotoList* list = ThePhotoList();
    if (!list || !IsAlive())
        return;
    // Only as many cells as there are photos to show: 12 visible slots with first = 16 of 20 items
    // need 4. Existing cells are reused and surplus ones are kept, since RebindCells hides them.
    const int needed = std::min(layout_.visible, list->GetCount() - layout_.first);
    for (int slot = CellCount(); slot < needed; ++slot) {
        auto* cell = new PreviewCell;
        const RECT* r = CellRect(slot);
        // Cells never overlap: clipping them against their siblings would only cost a
        // region subtraction per sibling on every paint of every cell.
        if (!r || !cell->UserWnd::Create("CAlbumView", nullptr, WS_CHILD, r, GetModuleInstance(),
                                         hwnd_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(slot)), nullptr)) {
            // Stopping at the first failure leaves no hole, so that an index into cells_ stays the
            // slot number.
            delete cell;
            return;
        }
        cell->SetDirty(1);
        cells_.push_back(cell);
    }
}

void CAlbumView::SetDirty(int flag) {
    PictureWnd::SetDirty(flag);
    for (PreviewCell* cell : cells_)
        cell->SetDirty(flag);
}

void CAlbumView::RebindCells() {
    PhotoList* list = ThePhotoList();
    if (!list)
        return;
    const int count = list->GetCount();
    const int first = layout_.first;
    const bool focused = IsAlive() && GetFocus() == hwnd_;
    // A slot is bound only if the layout shows it, an item exists for it and its cell was created.
    // The outer maximum covers a top index beyond the end of a list that has shrunk.
    const int bound = std::max(0, std::min({layout_.visible, count - first, CellCount()}));
    // First every cell takes its place and its item. A cell that showed another
    // item goes blank at once: drawing the thumbnails below waits for the scan,
    // and meanwhile no cell may show, name or answer for a photo of another place.
    // This holds for a cell whose new thumbnail is there too: the cells paint one
    // by one and the screen takes each paint as it comes, so a cell left up would
    // show its old photo beside cells already showing the new page.
    std::vector<char> cutFailed(static_cast<size_t>(bound), 0);
    bool blanked = false;
    int s = 0;
    for (; s < bound; ++s) {
        PreviewCell* cell = cells_[static_cast<size_t>(s)];
        const RECT* r = CellRect(s);
        if (!r)
            break;
        const int i = first + s;
        cell->MoveTo(r, 0);
        cell->SetSelected(list->IsSelected(i) > 0, 0);
        list->SetCellWindow(s, cell->GetHwnd());
        if (cell->IsDirty(1)) {
            // A cell whose background could not be cut is marked and passed over in the second
            // loop, so it does not show its thumbnail in this pass.
            HGLOBAL part = GetBackgroundPart(r);
            if (part)
                cell->SetBackground(part);
            else
                cutFailed[static_cast<size_t>(s)] = 1;
        }
        if (cell->ItemIndex() != i && cell->IsShown()) {
            cell->ForgetItem();
            cell->Show(SW_HIDE);
            blanked = true;
        }
    }
    const int placed = s;
    // Cells beyond the last photo, as on a partly filled last page, are hidden.
    for (; s < CellCount(); ++s)
        cells_[static_cast<size_t>(s)]->Show(SW_HIDE);
    // Paints the places of the hidden cells now, before the thumbnails are drawn.
    if (blanked && IsAlive())
        UpdateWindow(hwnd_);
    // Then the cells whose thumbnails are there show them; the others wait for the scan's notice.
    for (s = 0; s < placed; ++s) {
        const int i = first + s;
        if (cutFailed[static_cast<size_t>(s)] || !list->IsThumbnailLoaded(i))
            continue;
        PreviewCell* cell = cells_[static_cast<size_t>(s)];
        cell->ShowItem(i);
        cell->Invalidate(nullptr, 0);
        // During a move by key each cell is painted at once instead of waiting for the message
        // queue to run empty, which a held key could put off.
        if (g_KeyboardMove && cell->IsAlive())
            UpdateWindow(cell->GetHwnd());
        if (focused)
            cell->SetFocusFrame(i == list->currentIndex);
    }
}

void CAlbumView::UpdateCellStates() {
    PhotoList* list = ThePhotoList();
    if (!list)
        return;
    const bool focused = IsAlive() && GetFocus() == hwnd_;
    for (int s = 0; s < CellCount(); ++s) {
        PreviewCell* cell = cells_[static_cast<size_t>(s)];
        if (!cell || !cell->IsAlive())
            continue;
        const int i = layout_.first + s;
        // Frames are touched only while the view has the focus; OnKillFocus clears them when it
        // leaves.
        if (focused)
            cell->SetFocusFrame(i == list->currentIndex);
        cell->SetSelected(list->IsSelected(i) > 0, 1);
    }
}

void CAlbumView::SetFolder(const char* path) {
    PhotoList* list = ThePhotoList();
    // The old photos leave the screen before the list changes under them.
    HideCells();
    if (!list)
        return;
    list->SetFolder(path);
    focus_ = anchor_ = 0;
    // A cell knows its photo only by index, so a cell that kept item 3 of the old folder would
    // pass for item 3 of the new one.
    for (PreviewCell* cell : cells_)
        cell->ForgetItem();
    list->currentIndex = 0;
    // The scan starts last, when the list, the focus and the cells no longer refer to the old
    // folder.
    list->StartScan(1);
}

void CAlbumView::HideCells() {
    for (PreviewCell* cell : cells_)
        if (cell->IsAlive())
            cell->Show(SW_HIDE);
}

void CAlbumView::DeleteCells() {
    // The list stores the window of each cell, and these handles are cleared first so that no item
    // points to a destroyed window.
    if (PhotoList* list = ThePhotoList())
        for (int i = 0; i < list->GetCount(); ++i)
            if (const PhotoListItem* item = list->Item(i); item && item->cellWindow)
                const_cast<PhotoListItem*>(item)->cellWindow = nullptr;
    for (PreviewCell* cell : cells_) {
        if (cell->IsAlive())
            DestroyWindow(cell->GetHwnd());
        delete cell;
    }
    cells_.clear();
}

void CAlbumView::ScrollToRow(int row) {
    PhotoList* list = ThePhotoList();
    if (!list)
        return;
    // Row 3 of a grid with 4 columns starts at item 12. Only the list's topIndex moves here;
    // layout_.first keeps its value until a new layout arrives through SetLayout.
    const int first = layout_.columns * row;
    if (first == list->topIndex)
        return;
    list->topIndex = first;
    list->NoteTopChanged();
    if (HWND parent = GetParentWindow())
        SendMessageA(parent, kMsgViewsChanged, 0, 0);
}

// Gives the index of the photo under a client point, or -1 for a gap, an empty slot or a cell that
// is hidden or shows another item. With cells 100 wide and gaps of 10, x = 235 gives dx = 225,
// which is column 2 with 5 left over. At x = 225 the remainder is 105, beyond the cell's width, so
// the point is in a gap.
int CAlbumView::HitTest(int x, int y) const {
    PhotoList* list = ThePhotoList();
    const AlbumLayout& l = layout_;
    if (!list || list->GetCount() == 0 || l.cellWidth == 0 || l.columns <= 0 || x < 0 || y < 0)
        return -1;
    const int colPitch = l.cellWidth + l.hgap, rowPitch = l.cellHeight + l.vgap;
    // The cells lie where OnMoved put them: the first column one gap in, the
    // first row half a gap down.
    const int dx = x - l.rect.left - l.hgap, dy = y - (l.rect.top + l.vgap - l.vgap / 2);
    // Negative distances must be ruled out before the remainder is judged: in C++ it would be
    // negative as well, pass as smaller than the cell and end up in column 0.
    if (colPitch <= 0 || rowPitch <= 0 || dx < 0 || dy < 0 || dx % colPitch >= l.cellWidth ||
        dy % rowPitch >= l.cellHeight)
        return -1;
    const int column = dx / colPitch, row = dy / rowPitch;
    if (column >= l.columns || row >= l.rows)
        return -1;
    const int slot = row * l.columns + column;
    PreviewCell* cell = Cell(slot);
    const int index = slot + l.first;
    // Only the photo the cell shows can be hit.
    if (!cell || !cell->IsShown() || cell->ItemIndex() != index || !cell->HitTest(x, y))
        return -1;
    return index < list->GetCount() ? index : -1;
}

void CAlbumView::ShowProperties() { OnCommand(kCmdProperties); }

int CAlbumView::CountVisibleCells() const {
    int n = 0;
    for (PreviewCell* cell : cells_)
        n += cell->IsAlive() && IsWindowVisible(cell->GetHwnd()) ? 1 : 0;
    return n;
}

// ---- the mouse ----

void CAlbumView::OnButtonDown(WPARAM keys, POINT point, int button) {
    PhotoList* list = ThePhotoList();
    if (!list)
        return;
    // A press of the other button ends the held one first.
    if (button == 1 && rightDown_)
        OnButtonUp(keys, point, 2);
    else if (button == 2 && leftDown_)
        OnButtonUp(keys, point, 1);

    downPoint_ = point;
    // The band is kept in album coordinates, so its start stays on the same photos when the view
    // scrolls.
    bandStart_ = bandEnd_ = POINT{point.x, point.y + RowOffset()};
    dragStarted_ = 0;
    keyState_ = keys;
    hit_ = HitTest(point.x, point.y);
    // Read before the press changes anything. OnMouseMove and OnButtonUp need to know whether the
    // photo was already selected when the button went down.
    hitWasSelected_ = list->IsSelected(hit_) > 0;
    band_ = spareBand_ = RECT{0, 0, 0, 0};
    // With the capture, moves and the release arrive even when the pointer has left the window, as
    // it does on the way to the folder tree.
    SetCapture();
    (button == 1 ? leftDown_ : rightDown_) = 1;

    // A plain Ctrl press on a photo changes no selection here. The toggle waits for OnButtonUp,
    // because the press may turn into a drag, which has to take the photo along.
    const bool shift = keys & MK_SHIFT, ctrl = keys & MK_CONTROL;
    const int columns = layout_.columns;
    if (shift && ctrl) {
        if (hit_ >= 0) {
            // The anchor stays where it is, so a further Shift click measures its range from the
            // same photo.
            list->SelectRange(anchor_, hit_, columns, 1);
            focus_ = hit_;
        }
    } else if (ctrl) {
        // A Ctrl band toggles against the selection as it is now.
        if (hit_ < 0) {
            list->SetSavedFlags(0, 0, 0);
            list->SetSavedFlags(1, 1, 0);
        }
    } else if (shift) {
        if (hit_ >= 0) {
            list->SelectRange(anchor_, hit_, columns, 0);
            focus_ = hit_;
        } else {
            list->SetSavedFlags(0, 0, 0);
        }
    } else if (hit_ < 0) {
        list->SetSavedFlags(0, 0, 0);
        SetFocus();
    } else if (hitWasSelected_) {
        // The selection stays, so that a drag takes all of it.
        anchor_ = focus_ = list->currentIndex = hit_;
    } else {
        focus_ = anchor_ = hit_;
        list->SelectOnly(hit_);
        list->currentIndex = hit_;
    }
    UpdateCellStates();
}

PhotoDragTarget* CAlbumView::AskTree() { return AskFolderTree(GetParentWindow()); }

void CAlbumView::OnMouseMove(POINT point) {
    PhotoList* list = ThePhotoList();
    if (!ButtonHeld() || !list)
        return;
    if (!dragStarted_) {
        // Until the pointer has gone far enough the press remains a click, so a slight tremor
        // starts neither a band nor a drag.
        if (!PastDragDistance(downPoint_, point))
            return;
        dragStarted_ = 1;
        if (hit_ < 0 && !(keyState_ & (MK_SHIFT | MK_CONTROL)))
            list->SetSavedFlags(0, 0, 1);  // the first band pass deselects what lies outside
        if (hit_ >= 0)
            if (PhotoDragTarget* tree = AskTree())
                tree->BeginDrag();
    }
    // The press decides the kind of drag: one that began on a photo carries the selection to the
    // tree, one that began beside the photos draws a band.
    if (hit_ >= 0) {
        if (hitWasSelected_) {
            list->currentIndex = hit_;
        } else if (keyState_ & MK_CONTROL) {
            // The press left this photo unselected because Ctrl was held; now that it is a drag,
            // the photo joins the selection it travels with.
            list->SetSelected(hit_, 1);
            list->currentIndex = hit_;
            UpdateCellStates();
        }
        DragOverTree(hwnd_, AskTree(), point);
        return;
    }
    RECT client = {};
    GetClientRect(&client);
    // The pointer is limited to the client area first and moved to album coordinates afterwards:
    // with a client height of 400 and an offset of 300, y = 450 becomes 700.
    bandEnd_ = POINT{std::clamp<LONG>(point.x, 0, client.right), std::clamp<LONG>(point.y, 0, client.bottom) + RowOffset()};
    RECT band = NormalisedRect(bandStart_, bandEnd_);
    if (!EqualRect(&band, &band_)) {
        // The band is drawn by XOR, so drawing the old one again removes it before the new one
        // appears.
        DrawBand(band_);
        band_ = band;
        DrawBand(band_);
        UpdateBand(band_, keyState_);
    }
}

void CAlbumView::DrawBand(const RECT& band) {
    if (!IsAlive())
        return;
    RECT r = band;
    // Back from album to client coordinates. The offset must be the one the band was drawn with,
    // or the second drawing would not cancel the first.
    OffsetRect(&r, 0, -RowOffset());
    RECT client = {};
    GetClientRect(&client);
    RECT shown = {};
    if (!IntersectRect(&shown, &r, &client))
        return;
    DrawBandFrame(hwnd_, dotPen_, R2_XORPEN, shown, VisibleWindows(cells_));
}

// Turns the band into a range of columns and rows and updates the selection of each item in the
// list. Items out of view are updated too, but as CellOfItem finds no cell for them, only the list
// changes.
void CAlbumView::UpdateBand(const RECT& band, WPARAM keys) {
    PhotoList* list = ThePhotoList();
    const AlbumLayout& l = layout_;
    if (!list || l.columns <= 0)
        return;
    const int P = l.cellWidth + l.hgap, Q = l.cellHeight + l.vgap;
    if (P <= 0 || Q <= 0)
        return;
    // Rounded down, so that a band still inside the first gap covers no column or row.
    auto floorDiv = [](int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
    // With P = 110 and a gap of 10, a band from 115 to 235 covers columns 115 / 110 = 1 to 225 /
    // 110 = 2. A band that ends at 5 gives floorDiv(-5, 110) = -1 and so no column, where plain
    // division would give 0 and take the first.
    const int c0 = floorDiv(band.left, P), c1 = floorDiv(band.right - l.hgap, P);
    // An empty range to begin with: if the band covers no column, no row can match either.
    int r0 = 0, r1 = -1;
    if (c0 <= c1) {
        const int f = l.first / l.columns;
        // Rows are counted from the top of the album but held to those on screen, so the band does
        // not reach photos scrolled out of view.
        r0 = std::max(f, floorDiv(band.top, Q));
        r1 = std::min(f + l.rows - 1, floorDiv(band.bottom - l.vgap, Q));
    }
    const bool ctrl = keys & MK_CONTROL, shift = keys & MK_SHIFT;
    for (int i = 0; i < list->GetCount(); ++i) {
        const int row = i / l.columns, column = i % l.columns;
        const bool inside = c0 <= c1 && column >= c0 && column <= c1 && row >= r0 && row <= r1;
        // A Shift band only adds: what it left stays selected.
        const int selected = BandItemState(*list, i, inside, ctrl, shift && !ctrl);
        // A negative state means that this band leaves the item as it is.
        if (selected < 0)
            continue;
        list->SetSelected(i, selected);
        if (PreviewCell* cell = CellOfItem(i))
            cell->SetSelected(selected, 1);
    }
}

void CAlbumView::OnButtonUp(WPARAM keys, POINT point, int button) {
    PhotoList* list = ThePhotoList();
    if (!ButtonHeld() || !list)
        return;
    (void)point;
    if (dragStarted_) {
        // The last drawing removes the band from the screen; without it the frame would stay
        // behind.
        if (hit_ < 0)
            DrawBand(band_);
        PhotoDragTarget* tree = AskTree();
        if (tree && tree->IsDragging()) {
            // Packs the selected paths one after another, each with its terminator and with one
            // more null at the end. Two paths of 4 characters use 10 bytes, and the extra null
            // makes 11.
            auto packedPaths = [list] {
                std::vector<char> paths(kDropBufferSize, '\0');
                size_t used = 0;
                for (int i = 0; i < list->GetCount(); ++i) {
                    if (list->IsSelected(i) <= 0)
                        continue;
                    char path[MAX_PATH] = "";
                    list->GetItemPath(path, i);
                    const size_t n = std::strlen(path);
                    if (!n)
                        continue;
                    // Room is needed for the path, its terminator and the null that closes the
                    // list.
                    if (used + n + 2 > paths.size())
                        break;
                    std::memcpy(paths.data() + used, path, n + 1);
                    used += n + 1;
                }
                return std::string(paths.data(), used + 1);
            };
            if (DropSelectionOnTree(*list, *tree, keys, packedPaths) != TreeDrop::Cancelled)
                AfterDropOnTree(*list, GetParentWindow());
        }
    } else {
        SetFocus();
        // The keys held at the press decide, not those at the release, so letting go of Ctrl a
        // moment early does not change what the click means.
        const bool shift = keyState_ & MK_SHIFT, ctrl = keyState_ & MK_CONTROL;
        if (ctrl && !shift && hit_ >= 0) {
            // Only the left button toggles. A Ctrl click with the right button leaves the
            // selection alone and goes on to the menu in EndPress.
            if (button == 1) {
                list->ToggleSelected(hit_);
                list->currentIndex = hit_;
                focus_ = anchor_ = hit_;
                UpdateCellStates();
            }
            EndPress(button);
            return;
        }
        if (!shift && !ctrl) {
            if (hit_ < 0) {
                list->DeselectAll();
                UpdateCellStates();
            } else if (hitWasSelected_ && button == 1) {
                // A left click on one photo of a selection reduces it to that photo. This waits
                // until the release because a drag would have needed the whole selection; a right
                // click keeps it for the menu.
                list->SelectOnly(hit_);
                list->currentIndex = hit_;
                anchor_ = hit_;
                UpdateCellStates();
            }
        }
    }
    EndPress(button);
}

void CAlbumView::EndPress(int button) {
    (button == 1 ? leftDown_ : rightDown_) = 0;
    // The button's flag is cleared first because ReleaseCapture sends WM_CAPTURECHANGED at once.
    // OnCaptureChanged would otherwise find a button held and end the press a second time.
    if (!ButtonHeld())
        ReleaseCapture();
    if (button == 2)
        ShowContextMenu();
}

void CAlbumView::OnDoubleClick(POINT point) {
    if (HitTest(point.x, point.y) >= 0)
        if (HWND parent = GetParentWindow())
            SendMessageA(parent, kMsgSetViewMode, kViewPhoto, 0);
}

void CAlbumView::OnCaptureChanged() {
    if (!ButtonHeld())
        return;
    // This must come before the flags are reset: the band is still on screen and needs its second
    // drawing to vanish.
    if (dragStarted_ && hit_ < 0)
        DrawBand(band_);
    leftDown_ = rightDown_ = 0;
    POINT p = {};
    GetCursorPos(&p);
    if (IsAlive())
        ScreenToClient(hwnd_, &p);
    // Nothing is held any more: the button-up ends the press without click rules or a drop.
    SendMsg(WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
}

void CAlbumView::OnCellPaint() {
    if (ButtonHeld())
        DrawBand(band_);
}

// ---- focus ----

void CAlbumView::OnSetFocus(HWND losing) {
    PhotoList* list = ThePhotoList();
    if (losing == hwnd_ || !list || list->GetCount() == 0 || layout_.columns <= 0)
        return;
    if (PreviewCell* cell = CellOfItem(list->currentIndex))
        cell->SetFocusFrameNow(1);
}

void CAlbumView::OnKillFocus(HWND) {
    if (PreviewCell* cell = CellOfItem(focus_))
        cell->SetFocusFrameNow(0);
    // The current item may differ from the focus item (a click moved it): no frame stays blue.
    for (PreviewCell* cell : cells_)
        cell->SetFocusFrame(0);
}

// ---- menu and commands ----

void CAlbumView::ShowContextMenu() {
    // The menu opens where the button went down, not where it was let go.
    if (IsAlive())
        ShowPhotoContextMenu(hwnd_, downPoint_);
}

void CAlbumView::OnCommand(int id) {
    PhotoList* list = ThePhotoList();
    if (!list)
        return;
    // The details come from the cell, so only a selected photo that is in view can show them. With
    // several selected, the first one counts.
    if (id == kCmdProperties) {
        if (PreviewCell* cell = CellOfItem(list->FirstSelected()))
            TheAlbumCommands().ShowFileInformation(hwnd_, cell->GetInfo());
        return;
    }
    // The remaining commands are shared with the detail view, so the redrawing of the cells is
    // handed over as a callback.
    RunPhotoCommand(hwnd_, id, g_ScanFolder, [this] { UpdateCellStates(); });
}

// ---- keys ----

void CAlbumView::OnKeyDown(UINT key) {
    PhotoList* list = ThePhotoList();
    if (!list)
        return;
    // While a button is held the keys do nothing else, so that the selection cannot change in the
    // middle of a drag.
    if (ButtonHeld()) {
        // Ctrl switches a photo drag between moving and copying.
        if (key == VK_CONTROL)
            if (PhotoDragTarget* tree = AskTree())
                SendMessageA(tree->Window(), WM_KEYDOWN, VK_CONTROL, 0);
        return;
    }
    const bool ctrl = KeyIsDown(VK_CONTROL), shift = KeyIsDown(VK_SHIFT);
    // Deleting is held back while a scan that includes subfolders is running. The context menu
    // greys its entry on the same condition, so both places must agree.
    const bool scanningTree = list->IsScanning() && list->includeSubfolders;
    switch (key) {
    case VK_RETURN:
        if (list->GetCount() > 0)
            if (HWND parent = GetParentWindow())
                SendMessageA(parent, kMsgSetViewMode, kViewPhoto, 0);
        return;
    case VK_SPACE:
        if (shift)
            list->SelectRange(anchor_, focus_, layout_.columns, 0);
        else if (ctrl)
            list->ToggleSelected(focus_);
        else
            list->SetSelected(focus_, 1);
        UpdateCellStates();
        return;
    case VK_PRIOR:
    case VK_NEXT:
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
    case VK_HOME:
    case VK_END: MoveByKey(key, shift, ctrl); return;
    case VK_DELETE:
        if (!scanningTree)
            OnCommand(kCmdDelete);
        return;
    default: break;
    }
    // The letters below act only together with Ctrl.
    if (!ctrl)
        return;
    switch (key) {
    case 'A':
        list->SelectAll();
        UpdateCellStates();
        break;
    case 'C': OnCommand(kCmdCopy); break;
    case 'V':
        if (TheAlbumCommands().CanPaste() == 1)
            OnCommand(kCmdPaste);
        break;
    case 'X': OnCommand(kCmdCut); break;
    default: break;
    }
}

void CAlbumView::OnKeyUp(UINT key) {
    if (key != VK_CONTROL)
        return;
    if (PhotoDragTarget* tree = AskTree())
        SendMessageA(tree->Window(), WM_KEYUP, VK_CONTROL, 0);
}

// Computes the new row and column from the current item, scrolls by whole rows if the target is
// out of view, and then adjusts the selection: a plain key selects the target alone, Shift selects
// from the anchor, and Ctrl moves only the focus.
void CAlbumView::MoveByKey(UINT key, int shift, int ctrl) {
    PhotoList* list = ThePhotoList();
    const int n = list ? list->GetCount() : 0;
    const int C = layout_.columns, R = layout_.rows;
    if (n == 0 || C <= 0)
        return;
    // The current index may point past the end of a list that has become shorter, so it is limited
    // before it is used.
    const int current = std::clamp(list->currentIndex, 0, n - 1);
    int y = current / C, x = current % C;
    // The number of rows, rounded up: 10 items in 4 columns take 3.
    const int T = (n + C - 1) / C;
    switch (key) {
    case VK_PRIOR: y = std::max(y - R, 0); break;
    case VK_NEXT: y = y >= T - R ? T - 1 : y + R; break;
    case VK_LEFT: x = std::max(x - 1, 0); break;
    // Left and Right stop at the ends of the row and do not wrap to the next one.
    case VK_RIGHT: x = std::min(x + 1, C - 1); break;
    case VK_UP: y = std::max(y - 1, 0); break;
    // Home and End go to the first and the last item, as in any list.
    case VK_HOME: y = x = 0; break;
    case VK_END: y = (n - 1) / C, x = (n - 1) % C; break;
    default: y = std::min(y + 1, T - 1); break;
    }
    const int uncapped = y * C + x;
    // The last row may be partly filled: with 10 items in 4 columns, Down from item 7 points to 11
    // and is brought back to 9.
    const int target = std::min(uncapped, n - 1);
    // A Ctrl move that goes nowhere ends here. A plain key goes on even at the same item, because
    // it still has to reduce the selection to that one.
    if (ctrl && !shift && target == focus_)
        return;
    if (shift && uncapped == focus_)
        return;
    int first = layout_.first;
    if (first <= target)
        first = std::max(first, target - layout_.visible + C);
    else
        first = target;
    first = std::max(0, first / C * C);
    // Compared before topIndex is overwritten, as the old value is gone afterwards.
    const bool moved = first != list->topIndex;
    list->topIndex = first;
    list->NoteTopChanged();
    list->currentIndex = target;
    focus_ = target;
    if (shift) {
        list->SelectRange(anchor_, target, C, 0);
    } else if (!ctrl) {
        // A plain move takes the anchor along. Shift leaves it in place, so the range can grow and
        // shrink around it.
        anchor_ = target;
        list->DeselectAll();
        list->SetSelected(target, 1);
    }
    // Set around the refresh so that RebindCells, if the parent runs it while handling the
    // message, paints each cell at once. SendMessageA returns only when the parent is done, so the
    // flag can be reset right after.
    g_KeyboardMove = 1;
    if (moved) {
        if (HWND parent = GetParentWindow())
            SendMessageA(parent, kMsgViewsChanged, 0, 0);
    } else {
        UpdateCellStates();
    }
    g_KeyboardMove = 0;
}

// ---- shared with the detail view ----

PhotoDragTarget* AskFolderTree(HWND parent) {
    PhotoDragTarget* tree = nullptr;
    if (parent)
        SendMessageA(parent, kMsgGetFolderTree, reinterpret_cast<WPARAM>(&tree), 0);
    return tree && tree->Window() && IsWindow(tree->Window()) ? tree : nullptr;
}

void ShowPhotoContextMenu(HWND view, POINT clientPoint) {
    PhotoList* list = ThePhotoList();
    if (!list)
        return;
    AlbumCommands& commands = TheAlbumCommands();
    const int selected = list->CountSelected();
    HMENU menu = ResLibrary::LoadMenu(selected > 0 ? kMenuWithSelection : kMenuWithoutSelection);
    // The loaded menu only wraps the popup. Destroying the outer menu destroys the popup with it,
    // so one DestroyMenu is enough at the end.
    HMENU popup = menu ? GetSubMenu(menu, 0) : nullptr;
    if (!popup) {
        if (menu)
            DestroyMenu(menu);
        return;
    }
    if (selected > 0) {
        // The properties dialog deals with one photo, so the entry is greyed for a larger
        // selection.
        if (selected > 1)
            EnableMenuItem(popup, kCmdProperties, MF_BYCOMMAND | MF_GRAYED);
        commands.UpdateVoiceMenu(popup, list->currentIndex);
    } else {
        EnableMenuItem(popup, kCmdSaveToAlbum, MF_BYCOMMAND | MF_GRAYED);
        if (!commands.CanPaste())
            EnableMenuItem(popup, kCmdPaste, MF_BYCOMMAND | MF_GRAYED);
    }
    if (list->IsScanning() && list->includeSubfolders)
        EnableMenuItem(popup, kCmdDelete, MF_BYCOMMAND | MF_GRAYED);
    ClientToScreen(view, &clientPoint);
    // The view is the owner, so the chosen entry reaches it as a WM_COMMAND message, which the
    // album view handles in OnCommand.
    TrackPopupMenu(popup, TPM_RIGHTBUTTON, clientPoint.x, clientPoint.y, 0, view, nullptr);
    DestroyMenu(menu);
}

void RunPhotoCommand(HWND view, int id, const char* pasteFolder, const std::function<void()>& refreshStates) {
    PhotoList* list = ThePhotoList();
    if (!list)
        return;
    AlbumCommands& commands = TheAlbumCommands();
    switch (id) {
    case kCmdSaveToAlbum: commands.SaveToAlbum(view); break;
    case kCmdCopy: commands.PutSelectionAside(0); break;
    case kCmdCut: commands.PutSelectionAside(1); break;
    case kCmdDelete:
        // Holding Shift changes the second argument from 1 to 0. The selection is dropped only if
        // the command reports success, so a refused deletion leaves it as it was.
        if (commands.DeleteSelected(view, KeyIsDown(VK_SHIFT) ? 0 : 1)) {
            list->DeselectAll();
            refreshStates();
        }
        break;
    case kCmdPaste: commands.PasteInto(pasteFolder); break;
    default:
        // The voice commands occupy a range of ids and work on the current photo, not on the
        // selection. Ids outside it are ignored.
        if (id >= kCmdVoiceFirst && id <= kCmdVoiceLast)
            commands.OnVoiceCommand(id, list->currentIndex);
        break;
    }
}

}  // namespace browser
