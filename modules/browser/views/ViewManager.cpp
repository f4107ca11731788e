/*
 * Owns the photo list, its views and a pair of scroll bars, and sends each request to the view the
 * mode number selects: 1 and 5 mean the photo view, 4 the detail rows, and the modes IsAlbumMode
 * accepts the grid. Create makes the bars once and the view on demand; MoveTo then works out how
 * many cells or rows fit, hands the view that layout and sets the bars to match. The list outlives
 * the views and the read-ahead worker, so teardown follows a fixed order.
 */
#include "views/ViewManager.h"

#include "support/ModuleShell.h"
#include "support/SpinSlider.h"
#include "trellui/Trellui.h"
#include "views/AlbumView.h"
#include "views/DetailView.h"
#include "views/PhotoViewWnd.h"
#include "views/ReadAhead.h"

#include "orlo/OrloDLL.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace browser {

namespace {

// Strings of the resource library the mode check shows.
constexpr int kStrCaption = 51;
constexpr int kStrNotAPhoto = 1544;
constexpr int kStrFileMissing = 10000;
constexpr int kStrPhotoTooLarge = 1548;

// Returns a hidden bar the caller owns, or null when memory runs out. It stays hidden until a move
// finds that the content does not fit.
SpinSlider* makeBar(HWND parent, const char* name, int trackPart, int buttons, int vertical) {
    auto* bar = new (std::nothrow) SpinSlider;
    if (!bar)
        return nullptr;
    bar->Attach(parent, name, trackPart, buttons, vertical, parent);
    bar->SetPartsState(0);
    TrlEnableScroll(parent, name, 1);
    // The thumb lies inside the track; the other parts must not draw over their neighbours.
    for (int part : {kPartDec, kPartInc, kPartTrack})
        if (HWND w = bar->GetPart(part))
            SetWindowLongA(w, GWL_STYLE, GetWindowLongA(w, GWL_STYLE) | WS_CLIPSIBLINGS);
    bar->Show(SW_HIDE);
    return bar;
}

// Gives an all-zero rectangle for a null window. The move methods take one before and one after,
// and compare them to tell whether the window really changed.
RECT screenRect(HWND window) {
    RECT r = {0, 0, 0, 0};
    if (window)
        GetWindowRect(window, &r);
    return r;
}

}  // namespace

ViewManager::ViewManager() : list_(new PhotoList) {
    list_->viewMode = viewMode_;
    list_->SetViews(this);
    // The list is set up and published before the worker starts, and the destructor stops the
    // worker before it deletes the list.
    PublishPhotoList(list_);
    StartReadAhead();
}

ViewManager::~ViewManager() {
    // The list may call back into the views while the grid goes (its scan stops).
    CAlbumView* album = albumView_;
    // The member is cleared before the object is deleted, so a callback arriving during the delete
    // finds no view instead of one half destroyed.
    albumView_ = nullptr;
    delete album;
    CDetailView* detail = detailView_;
    detailView_ = nullptr;
    delete detail;
    DeletePhotoView();
    // The worker decodes into slots of the list's items, so it has to stop while the list still
    // exists.
    StopReadAhead();
    delete ownPhotoHost_;
    delete vertical_;
    delete horizontal_;
    if (list_) {
        list_->SetViews(nullptr);
        // The published pointer is cleared only while it still names this list; a list published
        // later by someone else stays in place.
        if (ThePhotoList() == list_)
            PublishPhotoList(nullptr);
        delete list_;
    }
}

HWND ViewManager::Create(HWND parent, const RECT* rect, DWORD style, int controlId, const char* verticalBarName) {
    if (viewMode_ < 1 || viewMode_ > 5)
        return nullptr;
    // Bars are made on the first call whatever the mode, and kept for later calls. A bar that
    // could not be made stays null, which is why the code below tests for it before use.
    if (!vertical_)
        vertical_ = makeBar(parent, verticalBarName ? verticalBarName : kVerticalBarName, kVerticalTrackPart,
                            kVerticalButtons, 1);
    if (!horizontal_)
        horizontal_ = makeBar(parent, kHorizontalBarName, kHorizontalTrackPart, kHorizontalButtons, 0);
    if (HWND toggle = TrlFindControl(parent, "scrollshowmode"))
        ShowWindow(toggle, SW_HIDE);
    HWND view = CreateView(parent, rect, style, controlId);
    // The screen's own controls (the photo area's panel and hint among them) were
    // made first and a new child goes below them: the view stands above them and
    // its bars above the view.
    if (view) {
        SetWindowPos(view, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        for (SpinSlider* bar : {vertical_, horizontal_})
            if (bar)
                bar->RaiseParts();
    }
    return view;
}

// Makes or reuses the view for the current mode. An object whose window is gone is deleted and
// replaced, while a live one is kept and only has its Create called again. The control id is
// remembered for the grid and the rows, not for the photo view.
HWND ViewManager::CreateView(HWND parent, const RECT* rect, DWORD style, int controlId) {
    if (viewMode_ == 1 || viewMode_ == 5)
        return CreatePhotoView(parent, rect);
    if (viewMode_ == 4) {
        if (detailView_ && !detailView_->IsAlive()) {
            delete detailView_;
            detailView_ = nullptr;
        }
        if (!detailView_)
            detailView_ = new (std::nothrow) CDetailView;
        if (!detailView_)
            return nullptr;
        controlId_ = controlId;
        return detailView_->Create(parent, rect, nullptr, style);
    }
    if (!IsAlbumMode(viewMode_))
        return nullptr;
    if (albumView_ && !albumView_->IsAlive()) {
        delete albumView_;
        albumView_ = nullptr;
    }
    if (!albumView_)
        albumView_ = new (std::nothrow) CAlbumView;
    if (!albumView_)
        return nullptr;
    controlId_ = controlId;
    return albumView_->Create(parent, rect, nullptr, style);
}

// Answers null unless the view belonging to the current mode exists and its window is alive; views
// left over from other modes do not count.
HWND ViewManager::GetViewWindow() const {
    if (IsAlbumMode(viewMode_) && albumView_ && albumView_->IsAlive())
        return albumView_->GetHwnd();
    if ((viewMode_ == 1 || viewMode_ == 5) && photoView_ && photoView_->IsAlive())
        return photoView_->GetHwnd();
    if (viewMode_ == 4 && detailView_ && detailView_->IsAlive())
        return detailView_->GetHwnd();
    return nullptr;
}

int ViewManager::HasViewWindow() const { return GetViewWindow() ? 1 : 0; }

int ViewManager::GetViewWindowRect(RECT* out) const {
    HWND view = GetViewWindow();
    if (!view || !out)
        return 0;
    GetWindowRect(view, out);
    return 1;
}

// The photo modes have no dirty state to report here and answer 0.
int ViewManager::IsViewDirty() const {
    if (viewMode_ == 4 && detailView_)
        return detailView_->IsDirty(0);
    return IsAlbumMode(viewMode_) && albumView_ ? albumView_->IsDirty(0) : 0;
}

void ViewManager::FocusView() {
    if (HWND view = GetViewWindow())
        SetFocus(view);
}

void ViewManager::Show(int flag) {
    if (viewMode_ < 1 || viewMode_ > 5)
        return;
    // Hiding takes the bars along, but showing does not bring them back: only a move knows whether
    // they are needed, and it shows them only once the view is visible.
    if (!flag) {
        if (vertical_)
            vertical_->Show(SW_HIDE);
        if (horizontal_)
            horizontal_->Show(SW_HIDE);
    }
    if ((viewMode_ == 1 || viewMode_ == 5) && photoView_ && photoView_->IsAlive()) {
        photoView_->Show(flag ? SW_SHOW : SW_HIDE);
        return;
    }
    if (viewMode_ == 4 && detailView_ && detailView_->IsAlive()) {
        // The mouse may be captured by the detail window itself or by one of its children; either
        // capture is released before hiding, while a capture held elsewhere is left alone.
        HWND captured = GetCapture();
        if (!flag && captured && (captured == detailView_->GetHwnd() || IsChild(detailView_->GetHwnd(), captured)))
            ReleaseCapture();
        detailView_->Show(flag ? SW_SHOW : SW_HIDE);
        return;
    }
    if (!IsAlbumMode(viewMode_) || !albumView_ || !albumView_->IsAlive())
        return;
    if (!flag) {
        // A cell holding the mouse for its tip lets go before the grid hides.
        HWND captured = GetCapture();
        if (captured && IsChild(albumView_->GetHwnd(), captured))
            ReleaseCapture();
    }
    albumView_->Show(flag ? SW_SHOW : SW_HIDE);
}

// Records the mode here and in the list, but does not itself create, show or hide a view; the
// caller does that through Create and Show.
void ViewManager::SetViewMode(int mode) {
    const int old = viewMode_;
    viewMode_ = mode;
    if (list_)
        list_->SetViewMode(mode);
    // The rows load thumbnails of their own size: the grid gets its size back.
    if (old == 4 && IsAlbumMode(mode) && list_ && cellWidth_ > 0)
        list_->SetThumbSize(cellWidth_, cellHeight_);
}

// Answers 1 only when the grid or detail window ended up at a different rectangle. The photo modes
// move their window too, but answer 0.
int ViewManager::MoveTo(const RECT* rect) {
    if (!rect || viewMode_ < 1 || viewMode_ > 5)
        return 0;
    if (IsAlbumMode(viewMode_))
        return MoveGrid(rect);
    if (viewMode_ == 4)
        return MoveDetails(rect);
    if ((viewMode_ == 1 || viewMode_ == 5) && photoView_)
        photoView_->MoveTo(rect);
    return 0;
}

int ViewManager::MoveGrid(const RECT* rect) {
    if (!albumView_ || !albumView_->IsAlive() || !list_)
        return 0;
    HWND view = albumView_->GetHwnd();
    const RECT before = screenRect(view);
    const int W = rect->right - rect->left, H = rect->bottom - rect->top;
    const int n = list_->GetCount();
    const int cw = cellWidth_, ch = cellHeight_;
    int thickness = 0;
    if (vertical_) {
        // The width the track really has on screen is preferred; the bar's general thickness
        // serves when that is unavailable or empty.
        RECT track = {};
        thickness = vertical_->GetPartRect(kPartTrack, &track, nullptr) ? track.right - track.left : 0;
        if (thickness <= 0)
            thickness = vertical_->GetThickness();
    }
    bool barNeeded = false;
    int usable = W;
    int columns = 0, rows = 0, first = 0;
    bool laidOut = false;
    // Gaps are at least 4 pixels across and 5 down, with one more at the far edge. For a 500 x 400
    // area, cells of 100 x 80 and 30 photos, 4 rows of 4 columns fit; 16 is less than 30, so the
    // bar is needed.
    if (n > 0 && cw + 4 > 0 && ch + 5 > 0) {
        rows = std::max(0, (H - 5) / (ch + 5));
        columns = std::max(0, (W - 4) / (cw + 4));
        if (columns * rows < n && vertical_) {
            barNeeded = true;
            usable = W - thickness;
        }
        const int vgap = (H - rows * ch) / (rows + 1);
        // Columns are counted again because the bar has narrowed the room. In the example a bar of
        // 16 leaves 484 pixels, still 4 columns, and the spare 84 pixels make 5 gaps of 16.
        columns = std::max(0, (usable - 4) / (cw + 4));
        if (columns >= 1) {
            const int hgap = (usable - columns * cw) / (columns + 1);
            const int top = list_->topIndex;
            // Rounds the top photo down to the start of its row, but not past the point where the
            // last row sits at the bottom. With 30 photos in 4 x 4, top 10 becomes 8, and 16 is
            // the limit. When everything fits the limit can be negative, hence the clamp to 0
            // below.
            first = std::min((top / columns) * columns, (((n - 1) / columns) - rows + 1) * columns);
            first = std::max(first, 0);
            AlbumLayout layout;
            layout.rect = {0, 0, usable, H};
            layout.cellWidth = cw;
            layout.cellHeight = ch;
            layout.columns = columns;
            layout.rows = rows;
            layout.visible = columns * rows;
            layout.vgap = vgap;
            layout.hgap = hgap;
            layout.first = first;
            albumView_->SetLayout(layout);
            laidOut = true;
        }
    }
    RECT viewRect = *rect;
    if (barNeeded && laidOut) {
        if (IsWindowVisible(view))
            vertical_->Show(SW_SHOW);
        RECT bar = {rect->left + usable, rect->top, rect->left + usable + thickness, rect->bottom};
        vertical_->Place(&bar, 0);
        // The bar counts rows, not photos: 30 photos in 4 columns are 8 rows, so with 4 visible
        // the range is 0 to 4, and a first photo of 8 gives position 2.
        const int totalRows = (n + columns - 1) / columns;
        vertical_->SetRange(0, std::max(0, totalRows - rows), 0);
        vertical_->SetPage(rows, 0);
        vertical_->SetPos(first / columns, 0);
        viewRect.right = rect->left + usable;
    } else if (vertical_) {
        vertical_->Show(SW_HIDE);
    }
    albumView_->MoveTo(&viewRect, 0);
    // The parts have a new place, so each is marked as needing its image again, after the view has
    // been moved.
    if (barNeeded && laidOut)
        for (int part = 0; part < kPartCount; ++part)
            vertical_->SetPartNeedsImage(part, 1);
    // Photos exist but not one column fits: the window has been moved, yet the grid got no new
    // layout and the answer is 0.
    if (n > 0 && !laidOut)
        return 0;
    const RECT after = screenRect(view);
    return EqualRect(&before, &after) ? 0 : 1;
}

// An unchanged size returns at once, which keeps the existing cells. Otherwise the cells go before
// the list is told the new size.
void ViewManager::SetThumbSize(int width, int height) {
    if (width == cellWidth_ && height == cellHeight_)
        return;
    cellWidth_ = width;
    cellHeight_ = height;
    if (albumView_)
        albumView_->DeleteCells();
    if (list_)
        list_->SetThumbSize(width, height);
}

void ViewManager::SetFolder(const char* path) {
    // The copy is cut to fit the buffer with its terminator, and a null path is kept as an empty
    // one. It is stored even when the mode is out of range.
    lstrcpynA(folder_, path ? path : "", MAX_PATH);
    if (viewMode_ < 1 || viewMode_ > 5 || !list_)
        return;
    if (viewMode_ == 1) {
        // In mode 1 the thumbnail size comes from the skin's own control, so it is set before the
        // folder is handed on; without that control the previous size stays.
        RECT small = {};
        HWND view = GetViewWindow();
        HWND parent = view ? GetParent(view) : nullptr;
        if (parent && TrlGetControlRect(parent, "thumbsmall", &small))
            SetThumbSize(small.right - small.left, small.bottom - small.top);
    }
    if (IsAlbumMode(viewMode_) && albumView_) {
        albumView_->SetFolder(folder_);
        return;
    }
    if (viewMode_ == 4 && detailView_) {
        detailView_->OpenFolder(folder_);
        return;
    }
    if ((viewMode_ == 1 || viewMode_ == 5) && photoView_) {
        photoView_->SetFolder(folder_);
        return;
    }
    // The photo and detail views are not there yet: the list is still filled for them.
    list_->SetFolder(folder_);
    list_->currentIndex = 0;
    list_->StartScan(1);
}

void ViewManager::ScrollToRow(int row) {
    if (IsAlbumMode(viewMode_) && albumView_)
        albumView_->ScrollToRow(row);
    // Each detail row is one photo, so the row is the top index itself. The parent is told with a
    // sent message, which it has handled before this returns; an unchanged row sends nothing.
    if (viewMode_ == 4 && detailView_ && list_ && row != list_->topIndex) {
        list_->topIndex = row;
        list_->NoteTopChanged();
        if (HWND parent = detailView_->GetParentWindow())
            SendMessageA(parent, PhotoList::kMsgViewsChanged, 0, 0);
    }
}

void ViewManager::SetDetailScrollPos(int position) {
    if (viewMode_ == 4 && detailView_)
        detailView_->SetHScroll(position);
}

void ViewManager::RebindView() {
    if (IsAlbumMode(viewMode_) && albumView_)
        albumView_->RebindCells();
    if (viewMode_ == 4 && detailView_)
        detailView_->RefreshRows();
}

int ViewManager::HasScrollBar(int vertical) const { return Bar(vertical) ? 1 : 0; }

int ViewManager::IsScrollPartShown(int part, int vertical) const {
    SpinSlider* bar = Bar(vertical);
    return bar ? bar->IsPartShown(part) : 0;
}

int ViewManager::SetScrollPartBackground(int part, HGLOBAL dib, int vertical) {
    SpinSlider* bar = Bar(vertical);
    return bar ? bar->SetPartImage(part, dib) : 0;
}

int ViewManager::GetScrollPartRect(int part, RECT* out, HWND relative, int vertical) const {
    SpinSlider* bar = Bar(vertical);
    return bar ? bar->GetPartRect(part, out, relative) : 0;
}

// The grid and the detail rows are both marked whatever the current mode, so a view that is not in
// use carries the mark as well.
void ViewManager::SetBackgroundsDirty(int flag) {
    if (albumView_)
        albumView_->SetDirty(flag);
    if (detailView_)
        detailView_->SetDirty(flag);
    for (SpinSlider* bar : {vertical_, horizontal_})
        if (bar)
            for (int part = 0; part < kPartCount; ++part)
                bar->SetPartNeedsImage(part, 1);
}

int ViewManager::RefreshPhotoWindow() { return photoView_ ? photoView_->PlaceWindow() : 0; }

void ViewManager::ShowProperties() {
    // Properties are for one photo: an empty list, no selection or several selected photos do
    // nothing.
    if (!list_ || list_->GetCount() == 0 || list_->CountSelected() != 1)
        return;
    if (IsAlbumMode(viewMode_) && albumView_)
        albumView_->ShowProperties();
    if (viewMode_ == 4 && detailView_)
        detailView_->ShowFileInfo();
}

void ViewManager::EnsureCurrentShown() {
    if ((viewMode_ != 1 && viewMode_ != 5) || !list_)
        return;
    if (list_->GetCount() > 0) {
        // Nothing is reloaded when the view exists, already shows the current photo and has its
        // image. If one of these fails, the current photo is set again.
        if (list_->photoViewIndex == list_->currentIndex && !list_->CurrentImageMissing() && HasPhotoView())
            return;
        list_->SetCurrent(list_->currentIndex, 1);
    } else {
        // An empty list has no photo to show: -1 stands for none, and the navigation is updated
        // after it.
        list_->ShowItem(-1);
        list_->UpdateNavigation();
    }
}

// Answers 1 when the photo cannot be viewed and the user has been told so, and 0 when nothing
// stands in the way. Other modes, a missing list and an empty one also give 0, without a message.
// The checks run from missing file to too large to unreadable size, so the user gets the first
// reason that applies.
int ViewManager::CheckPhotoViewable(int mode) {
    PhotoList* list = ThePhotoList();
    if ((mode != 1 && mode != 5) || !list || list->GetCount() == 0)
        return 0;
    char path[MAX_PATH] = "";
    list->GetItemPath(path, list->currentIndex);
    HWND owner = GetModuleMainWindow();
    char caption[1024] = "";
    ResLibrary::LoadString(kStrCaption, caption, sizeof caption);
    auto tell = [&](const char* text) {
        // The owner is enabled again only if it was enabled before, so a window already disabled
        // for another reason stays that way.
        const bool wasEnabled = owner && IsWindowEnabled(owner);
        if (wasEnabled)
            EnableWindow(owner, FALSE);
        MessageBoxA(owner, text, caption, MB_OK);
        if (wasEnabled)
            EnableWindow(owner, TRUE);
    };
    if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) {
        char format[1024] = "", text[1024 + MAX_PATH] = "";
        ResLibrary::LoadString(kStrFileMissing, format, sizeof format);
        std::snprintf(text, sizeof text, "%s", format);
        // A text without the placeholder is shown as it stands.
        if (const char* at = std::strstr(format, "%s")) {
            // Only the path goes in: the format is the library's, the path the user's.
            std::string filled = std::string(format, static_cast<size_t>(at - format)) + path + (at + 2);
            std::snprintf(text, sizeof text, "%s", filled.c_str());
        }
        tell(text);
        return 1;
    }
    int width = 0, height = 0;
    list->GetItemImageSize(list->currentIndex, &width, &height);
    // Widened to 64 bits before multiplying: 50000 x 50000 is 2,500,000,000, more than a 32-bit
    // int holds.
    if (width && height && static_cast<int64_t>(width) * height > kOrloMaxPixels) {
        // A good photo, only too large to hold whole: say so, with its size and the limit.
        char format[1024] = "", text[1200] = "";
        ResLibrary::LoadString(kStrPhotoTooLarge, format, sizeof format);
        std::snprintf(text, sizeof text, format[0] ? format : "%d x %d pixels (limit %lld)", width, height,
                      static_cast<long long>(kOrloMaxPixels));
        tell(text);
        return 1;
    }
    if (width && height)
        return 0;
    ResLibrary::MessageBox(kStrNotAPhoto, owner, kStrCaption, MB_OK);
    return 1;
}

// Goes by the mode passed in, not the current one, so a caller can address the view of a mode
// other than the active one.
void ViewManager::HideCells(int viewMode) {
    if (IsAlbumMode(viewMode) && albumView_)
        albumView_->HideCells();
    if (viewMode == 4 && detailView_)
        detailView_->HideRows();
}

int ViewManager::MeasureDetail(int n) { return CDetailThumbnail::MeasureDetailWidth(n); }

// The detail rows: the vertical bar when the rows do not all fit, the
// horizontal one when the widest line does not; each bar narrows the room the
// other is decided on, so the two are decided in up to two passes.
int ViewManager::MoveDetails(const RECT* rect) {
    if (!detailView_ || !detailView_->IsAlive() || !list_)
        return 0;
    HWND view = detailView_->GetHwnd();
    const RECT before = screenRect(view);
    const int W = rect->right - rect->left, H = rect->bottom - rect->top;
    const int n = list_->GetCount();
    SIZE cell = {};
    const int rowHeight = CDetailThumbnail::GetDetailMetrics(&cell);
    // The lines are measured before the widest is read, because the choice of the horizontal bar
    // rests on that width.
    list_->MeasureDetails(-1);
    const int widest = list_->GetWidestDetail();
    auto thickness = [](SpinSlider* bar, int vertical) {
        if (!bar)
            return 0;
        RECT track = {};
        int t = bar->GetPartRect(kPartTrack, &track, nullptr)
                    ? (vertical ? track.right - track.left : track.bottom - track.top)
                    : 0;
        return t > 0 ? t : bar->GetThickness();
    };
    const int tv = thickness(vertical_, 1), th = thickness(horizontal_, 0);
    bool needV = false, needH = false;
    // Take a 300 x 200 area, 10 rows of 20, a widest line of 295 and bars of 16. The first pass
    // finds that the rows just fit but the line exceeds 290, so it asks for the horizontal bar.
    // That leaves 184 pixels of height for 200 of rows, and the second pass adds the vertical bar.
    for (int pass = 0; pass < 2; ++pass) {
        const int w = W - (needV ? tv : 0), h = H - (needH ? th : 0);
        needV = vertical_ && rowHeight > 0 && n * rowHeight > h;
        needH = horizontal_ && widest > w - 10;
    }
    const int usableW = std::max(0, W - (needV ? tv : 0)), usableH = std::max(0, H - (needH ? th : 0));
    const int full = rowHeight > 0 ? usableH / rowHeight : 0;
    // A row cut off at the bottom is still drawn if there is a photo for it: 184 pixels give 9
    // full rows of 20 and one partial.
    const int partial = rowHeight > 0 && usableH % rowHeight != 0 && n > full ? 1 : 0;
    DetailLayout layout;
    layout.area = {0, 0, usableW, usableH};
    layout.cellWidth = cell.cx;
    layout.cellHeight = cell.cy;
    layout.rows = full + partial;
    layout.partial = partial;
    // The limit counts full rows only, so the last photo can be scrolled completely into view:
    // with 10 photos and 9 full rows the top is at most 1.
    layout.top = std::max(0, std::min(list_->topIndex, n - full));
    detailView_->SetLayout(layout);
    const bool shown = IsWindowVisible(view) != FALSE;
    if (needV) {
        if (shown)
            vertical_->Show(SW_SHOW);
        RECT bar = {rect->left + usableW, rect->top, rect->left + usableW + tv, rect->top + usableH};
        vertical_->Place(&bar, 0);
        vertical_->SetRange(0, std::max(0, n - full), 0);
        vertical_->SetPage(std::max(1, full), 0);
        vertical_->SetPos(layout.top, 0);
    } else if (vertical_) {
        vertical_->Show(SW_HIDE);
    }
    if (needH) {
        if (shown)
            horizontal_->Show(SW_SHOW);
        RECT bar = {rect->left, rect->top + usableH, rect->left + usableW, rect->top + usableH + th};
        horizontal_->Place(&bar, 0);
        // The added 10 is the same margin the bar was decided with. A widest line of 295 in 284
        // usable pixels gives a range of 0 to 21.
        horizontal_->SetRange(0, std::max(0, widest + 10 - usableW), 0);
        horizontal_->SetPage(std::max(1, usableW), 0);
        horizontal_->SetPos(detailView_->GetHScroll(), 0);
    } else if (horizontal_) {
        horizontal_->Show(SW_HIDE);
        // Without the bar the user could not scroll back, so the rows return to the left edge.
        detailView_->SetHScroll(0);
    }
    // The view gets only the room the bars leave, so they stand beside it and do not cover its
    // rows.
    RECT viewRect = {rect->left, rect->top, rect->left + usableW, rect->top + usableH};
    detailView_->MoveTo(&viewRect, 0);
    for (SpinSlider* bar : {needV ? vertical_ : nullptr, needH ? horizontal_ : nullptr})
        if (bar)
            for (int part = 0; part < kPartCount; ++part)
                bar->SetPartNeedsImage(part, 1);
    const RECT after = screenRect(view);
    return EqualRect(&before, &after) ? 0 : 1;
}

}  // namespace browser
