/*
 * Runs the photo canvas, a child window that shows a layered image at a stepped zoom level and
 * turns mouse, keyboard, drop and clipboard messages into edits. Messages come in through a static
 * map of plain functions that forward to members, and results go out to the host by direct calls
 * and messages sent to its window. UpdateLayout is the centre of the view code: it settles zoom,
 * canvas rectangle, scroll ranges and offsets, which Draw, the hit tests and the point conversions
 * then read. Edits stay pending until CommitPendingEdit keeps them or RevertPendingEdit puts back
 * what was there, so starting another action usually begins with one of the two.
 */
#include "editing/PhotoEditWnd.h"

#include "EngineInternal.h"
#include "editing/CanvasIds.h"
#include "editing/BrushStrokeDriver.h"
#include "editing/LayerOps.h"
#include "pixwork/Pixwork.h"
#include "support/CurrentCanvas.h"
#include "support/Dib.h"
#include "support/DibUtils.h"
#include "support/ModuleShell.h"
#include "support/Paths.h"

#include <algorithm>
#include <cmath>
#include <string>

using namespace canvas_ids;

namespace {

// Not an owner: the pointer is borrowed, and the canvas's destructor clears it when it still
// points at that canvas.
PhotoEditWnd* g_canvas = nullptr;
// Behind the photo when the screen gives no background of its own.
constexpr COLORREF kPlainBackground = RGB(0x8C, 0x94, 0x9E);

// The message map holds plain functions taking a UserWnd, so these forwarders cast down to the
// canvas. The cast is unchecked and holds because kEntries is reached through PhotoEditWnd's own
// map; a class that isn't a PhotoEditWnd must not use this table.
LRESULT callLDown(UserWnd* s, WPARAM w, LPARAM l) { return static_cast<PhotoEditWnd*>(s)->OnLButtonDown(w, l); }
LRESULT callLUp(UserWnd* s, WPARAM w, LPARAM l) { return static_cast<PhotoEditWnd*>(s)->OnLButtonUp(w, l); }
LRESULT callMove(UserWnd* s, WPARAM w, LPARAM l) { return static_cast<PhotoEditWnd*>(s)->OnMouseMove(w, l); }
LRESULT callRDown(UserWnd* s, WPARAM w, LPARAM l) { return static_cast<PhotoEditWnd*>(s)->OnRButtonDown(w, l); }
LRESULT callDestroy(UserWnd* s, WPARAM w, LPARAM l) { return static_cast<PhotoEditWnd*>(s)->OnDestroy(w, l); }
LRESULT callDrop(UserWnd* s, WPARAM w, LPARAM l) { return static_cast<PhotoEditWnd*>(s)->OnDropFiles(w, l); }
LRESULT callChain(UserWnd* s, WPARAM w, LPARAM l) { return static_cast<PhotoEditWnd*>(s)->OnChangeCBChain(w, l); }
LRESULT callDrawCb(UserWnd* s, WPARAM w, LPARAM l) { return static_cast<PhotoEditWnd*>(s)->OnDrawClipboard(w, l); }
// Keys pressed while the canvas has the focus take the module window's way
// (its screen sees Page Up and Page Down first); without one the canvas takes them.
LRESULT callKeyDown(UserWnd* s, WPARAM w, LPARAM l) {
    // The comparison with the canvas's own handle matters when the canvas is itself the module
    // window: without it the key would be sent back here without end.
    HWND module = GetModuleMainWindow();
    if (module && module != s->GetHwnd() && IsWindow(module))
        return SendMessageA(module, WM_KEYDOWN, w, l);
    // OnKeyDown returns 1 for a key it used, while a window procedure reports a processed key as
    // 0, hence the inversion.
    return static_cast<PhotoEditWnd*>(s)->OnKeyDown(UINT(w), l) ? 0 : 1;
}
// Text layers.
LRESULT callTextCreate(UserWnd* s, WPARAM w, LPARAM l) { return static_cast<PhotoEditWnd*>(s)->OnTextCreate(w, l); }
LRESULT callTextString(UserWnd* s, WPARAM w, LPARAM l) { return static_cast<PhotoEditWnd*>(s)->OnTextString(w, l); }
LRESULT callTextFont(UserWnd* s, WPARAM w, LPARAM l) { return static_cast<PhotoEditWnd*>(s)->OnTextFont(w, l); }
LRESULT callTextColor(UserWnd* s, WPARAM w, LPARAM l) { return static_cast<PhotoEditWnd*>(s)->OnTextColor(w, l); }
LRESULT callTextAlign(UserWnd* s, WPARAM w, LPARAM l) { return static_cast<PhotoEditWnd*>(s)->OnTextAlign(w, l); }
LRESULT callTextLeave(UserWnd* s, WPARAM w, LPARAM l) { return static_cast<PhotoEditWnd*>(s)->OnTextLeave(w, l); }
LRESULT callTextAnchor(UserWnd* s, WPARAM w, LPARAM l) { return static_cast<PhotoEditWnd*>(s)->OnTextAnchor(w, l); }
// The cursor is chosen on every mouse move.
LRESULT callSetCursor(UserWnd*, WPARAM, LPARAM l) { return LOWORD(l) == HTCLIENT ? 1 : 0; }

// The kMapEnd entry closes the table, so new handlers go above it.
const MessageMapEntry kEntries[] = {
    {kMapHandler, 0, nullptr},
    {kMapHandler, WM_DROPFILES, callDrop},
    {kMapHandler, WM_LBUTTONDOWN, callLDown},
    {kMapHandler, WM_RBUTTONDOWN, callRDown},
    {kMapHandler, WM_LBUTTONUP, callLUp},
    {kMapHandler, WM_MOUSEMOVE, callMove},
    {kMapHandler, WM_DESTROY, callDestroy},
    {kMapHandler, WM_CHANGECBCHAIN, callChain},
    {kMapHandler, WM_DRAWCLIPBOARD, callDrawCb},
    {kMapHandler, WM_SETCURSOR, callSetCursor},
    {kMapHandler, WM_KEYDOWN, callKeyDown},
    {kMapHandler, kMsgTextCreate, callTextCreate},
    {kMapHandler, kMsgTextString, callTextString},
    {kMapHandler, kMsgTextFont, callTextFont},
    {kMapHandler, kMsgTextColor, callTextColor},
    {kMapHandler, kMsgTextAlign, callTextAlign},
    {kMapHandler, kMsgTextLeave, callTextLeave},
    {kMapHandler, kMsgTextAnchor, callTextAnchor},
    {kMapEnd, 0, nullptr},
};

int width(const RECT& r) { return r.right - r.left; }
int height(const RECT& r) { return r.bottom - r.top; }

// Display pixels of `v` image pixels at level z, and back (truncating).
int toDisplay(int v, int z) { return z < 0 ? v / (1 - z) : v * (z + 1); }
// Level z >= 0 magnifies z + 1 times and z < 0 shrinks to 1 / (1 - z), so level 0 is actual size,
// 2 is three times and -2 is a third. The round trip loses the remainder: at level -2, 100 image
// pixels show as 33, and 33 convert back to 99.
int toImage(int v, int z) { return z < 0 ? v * (1 - z) : v / (z + 1); }

HCURSOR cursorFor(int id) {
    // Identifiers from 0x7F00 up are the system's stock cursors and are loaded without a module;
    // smaller ones come from the resource library.
    if (id < 0x7F00)
        return ResLibrary::LoadCursor(id);
    return LoadCursorA(nullptr, MAKEINTRESOURCEA(id));
}

constexpr CanvasResources kCreateResources = {
    kStrBadFileName, kStrDeleteLastLayer, kStrSaveChanges, kStrCannotOpen,  kStrFrameLayer,
    kStrSaveFilter,  kStrSaveFilterGif,   kStrMergeLayers, kStrNoPhoto,     kStrStatusFormat,
    kStrBackgroundLayer, kStrCannotSave,
    kMenuCanvas,     kDlgPimNotice,       kDlgPimCheckBox, kCursorPan,      kCursorRotate,
    "cr_pimmsg",
};
// Kept non-null, since GetCanvasResources dereferences it unchecked; SetCanvasResources turns a
// null into the default set. The set is held by pointer, so one passed in has to outlive its use.
const CanvasResources* g_resources = &kCreateResources;

// Installed by the module (which runs its skinned screens); none, no notice.
PimHintRunner g_pimHintRunner = nullptr;

int readNoPim() {
    // A missing key reads as 1, the same value NoPimSwitch starts with.
    return int(GetPrivateProfileIntA("USER", "NoPim", 1, GetSetFilePath()));
}

}  // namespace

const MessageMap PhotoEditWnd::messageMap = {&UserWnd::messageMap, kEntries};

const CanvasResources& GetCanvasResources() { return *g_resources; }
void SetPimHintRunner(PimHintRunner runner) { g_pimHintRunner = runner; }
void SetCanvasResources(const CanvasResources* resources) { g_resources = resources ? resources : &kCreateResources; }

// Handed out by reference so that callers can change it. There is one value for the process, and
// constructing another canvas reads it afresh from the settings file, overwriting a change made in
// between.
int& NoPimSwitch() {
    static int value = 1;
    return value;
}

PhotoEditWnd* GetCurrentCanvas() { return g_canvas; }
void SetCurrentCanvas(PhotoEditWnd* canvas) {
    g_canvas = canvas;
    // The support code gets the canvas as an untyped pointer with two functions that cast it back,
    // so it can reach the window and commit a pending edit without knowing this class. The pointer
    // registered must therefore be a PhotoEditWnd, not a pointer to one of its bases.
    support::CanvasCalls calls;
    calls.window = [](void* c) { return static_cast<PhotoEditWnd*>(c)->GetHwnd(); };
    calls.commitPendingEdit = [](void* c) { static_cast<PhotoEditWnd*>(c)->CommitPendingEdit(); };
    support::SetCurrentCanvasCalls(canvas, calls);
}

void CanvasHost::OnDropFiles(PhotoEditWnd* canvas, HDROP drop, LPARAM) { OpenDroppedFiles(canvas, drop); }

void OpenDroppedFiles(PhotoEditWnd* canvas, HDROP drop) {
    const UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
    // The last argument marks the final file of the drop: three files are opened with 0, 0, 1. A
    // null canvas skips the loop but still reaches DragFinish below.
    for (UINT i = 0; canvas && i < count; ++i) {
        char path[MAX_PATH] = {};
        if (DragQueryFileA(drop, i, path, MAX_PATH))
            canvas->OpenDocument(path, i + 1 == count ? 1 : 0);
    }
    // Releases the drop's memory, so the handle is dead for the caller after this function
    // returns.
    DragFinish(drop);
}

PhotoEditWnd::PhotoEditWnd(HWND window) {
    if (window)
        SetHwnd(window);
    NoPimSwitch() = readNoPim();
}

// A window attached this way belongs to someone else: the flag makes the destructor let go of the
// handle instead of destroying the window. Create clears the flag for a window it made itself.
void PhotoEditWnd::SetHwnd(HWND window) {
    hwnd_ = window;
    borrowedWindow_ = 1;
}

PhotoEditWnd::~PhotoEditWnd() {
    // Unregistered first, so that code asking for the current canvas during the teardown below
    // doesn't get this one.
    if (g_canvas == this)
        SetCurrentCanvas(nullptr);
    // DestroyWindow sends WM_DESTROY before it returns, and OnDestroy then leaves the clipboard
    // chain using hwnd_ and nextViewer_. That is why the window goes while the members are still
    // whole and the handle is cleared afterwards.
    if (borrowedWindow_)
        hwnd_ = nullptr;
    else if (IsAlive())
        DestroyWindow(hwnd_);
    hwnd_ = nullptr;
    for (EditDocument* d : documents_)
        FreeDocument(d);
    documents_.clear();
    if (frameBackground_)
        GlobalFree(frameBackground_);
    freePreEdit();
    if (copyImage_)
        GlobalFree(copyImage_);
    if (copyMask_)
        GlobalFree(copyMask_);
    delete tracker_;
    freeBackBuffer();
    // The paint tools' stroke driver.
    delete driver_;
}

const MessageMap* PhotoEditWnd::GetMessageMap() const { return &messageMap; }

// Returns 0 without a host or when the window can't be made, and 1 otherwise. The host is stored
// before the window exists because its view rectangle and parent window are needed to create it.
int PhotoEditWnd::Create(CanvasHost* host, int withScrollBars) {
    host_ = host;
    if (!host_)
        return 0;
    RECT view = host_->ViewRect();
    if (!UserWnd::Create(kPhotoEditClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, &view, GetModuleInstance(),
                         host_->HostWindow(), nullptr, nullptr))
        return 0;
    borrowedWindow_ = 0;
    // The canvas lies over its host's skin controls, and a new child goes below them.
    SetWindowPos(hwnd_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    DragAcceptFiles(hwnd_, TRUE);
    scrollBars_ = withScrollBars ? 1 : 0;
    // Both bars start hidden; UpdateLayout shows them once it knows that the image exceeds the
    // view.
    if (scrollBars_) {
        host_->LayoutScrollBar(1, 0, canvasRect_);
        host_->LayoutScrollBar(0, 0, canvasRect_);
    }
    if (!tracker_)
        tracker_ = new TransformTracker(this, MakeTrackerOptions());
    // SetClipboardViewer sends WM_DRAWCLIPBOARD to the new viewer before it returns, when
    // nextViewer_ isn't set yet. The flag makes OnDrawClipboard ignore that first message.
    joining_ = 1;
    nextViewer_ = SetClipboardViewer(hwnd_);
    joining_ = 0;
    return 1;
}

// ---- points and zoom ----

void PhotoEditWnd::ClientToImage(POINT* points, int count) const {
    // The scroll offsets are in display pixels, so they are added before the division. With zoom 1
    // and scrollX_ 50, client x 11 becomes 61 / 2 = 30. A null array is left alone.
    for (int i = 0; points && i < count; ++i) {
        points[i].x = toImage(scrollX_ + points[i].x, zoom_);
        points[i].y = toImage(scrollY_ + points[i].y, zoom_);
    }
}

void PhotoEditWnd::ImageToClient(POINT* points, int count) const {
    // The reverse order: scale first, then take off the scroll. Image x 30 at zoom 1 and scrollX_
    // 50 gives 60 - 50 = 10, the first of the two display columns that pixel covers, so a client
    // point needn't come back unchanged.
    for (int i = 0; points && i < count; ++i) {
        points[i].x = toDisplay(points[i].x, zoom_) - scrollX_;
        points[i].y = toDisplay(points[i].y, zoom_) - scrollY_;
    }
}

// Steps by one level and stops at the limits, so a step at either end returns the same level.
int PhotoEditWnd::StepZoom(int zoom, int in) {
    return in ? std::min(zoom + 1, kZoomMax) : std::max(zoom - 1, kZoomMin);
}

int PhotoEditWnd::FitLevel(int w, int h) const {
    if (!host_ || w <= 0 || h <= 0)
        return 0;
    RECT view = host_->ViewRect();
    int fw = 0, fh = 0;
    FitSizeInBox(&fw, &fh, w, h, width(view) - kScrollBarRoom, height(view) - kScrollBarRoom);
    // The smaller of the two ratios decides, so both sides fit. The level is then rounded toward
    // the smaller picture: a ratio of 2.7 gives level 1 (twice the size), and 0.3 gives 1 -
    // ceil(3.33) = -3, a quarter. The final clamp can break the fit for an image too large even at
    // kZoomMin.
    const double c = std::min(double(fw) / w, double(fh) / h);
    int level = 0;
    if (c >= 1)
        level = static_cast<int>(c - 1);
    else if (c > 0)
        level = 1 - static_cast<int>(std::ceil(1 / c));
    return std::clamp(level, kZoomMin, kZoomMax);
}

void PhotoEditWnd::FitToWindow(int relayout) {
    int w = 0, h = 0;
    if (image_)
        QueryImageSize(image_, &h, &w);
    // Sets the level directly and leaves scroll and canvas size stale until UpdateLayout runs; a
    // caller passing relayout 0 has to follow up with a layout itself.
    zoom_ = image_ ? FitLevel(w, h) : 0;
    if (host_)
        host_->SetZoomPos(zoom_);
    viewMode_ = kViewFit;
    if (relayout)
        UpdateLayout(-1, 1, 1);
}

void PhotoEditWnd::ShowActualSize(int relayout) {
    zoom_ = 0;
    scrollX_ = scrollY_ = 0;
    viewMode_ = kViewActualSize;
    if (host_)
        host_->SetZoomPos(0);
    if (relayout)
        UpdateLayout(-1, 1, 1);
}

// Applies the current mode again, for instance after the view's size changed: a fitted photo is
// fitted anew, actual size goes back to the top left corner, and a level picked by hand is kept
// with its centre.
void PhotoEditWnd::RestoreViewMode() {
    if (viewMode_ == kViewFit)
        FitToWindow(1);
    else if (viewMode_ == kViewActualSize)
        ShowActualSize(1);
    else
        UpdateLayout(-1, 1, 0);
}

// Kind 1 zooms in, 2 zooms out and 3 takes the level in `zoom`, which the other kinds ignore. A
// negative kind keeps the level but recentres the scroll, and other values just recompute the
// layout. Returns 1 when the window had to move or change size.
int PhotoEditWnd::UpdateLayout(int kind, int zoom, int redraw) {
    if (!host_)
        return 0;
    // The old rectangle and level are saved before anything changes, since the centring below
    // converts through both.
    const RECT oldCanvas = canvasRect_;
    const int oldZoom = zoom_;
    const RECT view = host_->ViewRect();
    // Room for the bars is set aside whether or not they show, so one bar appearing can't shrink
    // the other axis and make that one need a bar too.
    const int availW = width(view) - kScrollBarRoom, availH = height(view) - kScrollBarRoom;
    rightMargin_ = bottomMargin_ = kMarginPlain;
    bool needH = false, needV = false;
    if (!image_) {
        // With no image the canvas fills the view less the bar room, and ranges and offsets are
        // zeroed so that nothing remains of the last photo.
        canvasRect_ = {view.left, view.top, view.right - kScrollBarRoom, view.bottom - kScrollBarRoom};
        hBar_ = vBar_ = {};
        scrollX_ = scrollY_ = 0;
    } else {
        // Choosing a level by hand ends fit or actual-size mode, so RestoreViewMode won't override
        // it later.
        if (kind == 1 || kind == 2) {
            viewMode_ = kViewZoom;
            zoom_ = StepZoom(zoom_, kind == 1);
        } else if (kind == 3) {
            viewMode_ = kViewZoom;
            zoom_ = std::clamp(zoom, kZoomMin, kZoomMax);
        }
        if (kind >= 1 && kind <= 3)
            host_->SetZoomPos(zoom_);
        {
            // The level is stored in the document as well as in the member, so the two have to
            // change together.
            DocLock doc(image_);
            if (doc)
                doc->zoom = zoom_;
        }
        host_->EnableToolbarItem(kItemFit, viewMode_ != kViewFit);
        host_->EnableToolbarItem(kItemZoomOut, zoom_ > kZoomMin);
        host_->EnableToolbarItem(kItemZoomIn, zoom_ < kZoomMax);

        int w = 0, h = 0;
        QueryImageSize(image_, &h, &w);
        const int dw = toDisplay(w, zoom_), dh = toDisplay(h, zoom_);
        // The canvas shrinks to a photo smaller than the view; otherwise the view limits it and
        // the excess becomes the scroll range.
        const int cw = std::min(dw, availW), ch = std::min(dh, availH);
        canvasRect_ = {view.left, view.top, view.left + cw, view.top + ch};
        needH = dw > availW;
        needV = dh > availH;
        if (needH)
            bottomMargin_ = kMarginWithBar;
        if (needV)
            rightMargin_ = kMarginWithBar;
        // Each axis keeps the view's centre when the level changes.
        auto axis = [&](int& scroll, CanvasScrollBar& bar, int displayed, int oldSize, int newSize) {
            // The range is the part that doesn't fit: 1600 displayed pixels on a 400 pixel canvas
            // give 1200.
            bar.range = std::max(0, displayed - newSize);
            if (bar.range == 0) {
                scroll = 0;
            } else if (zoom_ != oldZoom || kind < 0) {
                // Carries the view's middle from the old level through image pixels to the new
                // one. With scroll 100 and a 400 wide canvas going from level 0 to 1, the centre
                // 100 + 200 = 300 becomes 600, and the scroll 600 - 200 = 400. The clamp holds it
                // inside the new range when the centre lies near an edge.
                int c = scroll + (oldSize + 1) / 2;
                c = toImage(c, oldZoom);
                c = toDisplay(c, zoom_);
                scroll = std::clamp(c - (newSize + 1) / 2, 0, bar.range);
            }
            // The bar's position mirrors the scroll offset: arrowScroll reads the bar while
            // drawing and point conversion read the offset, so both are set together here and in
            // SetScrollPos.
            bar.position = scroll;
        };
        axis(scrollX_, hBar_, dw, width(oldCanvas), cw);
        axis(scrollY_, vBar_, dh, height(oldCanvas), ch);
    }
    hBar_.shown = needH ? 1 : 0;
    vBar_.shown = needV ? 1 : 0;
    if (scrollBars_) {
        host_->SetScrollBar(0, hBar_.range, hBar_.position);
        host_->SetScrollBar(1, vBar_.range, vBar_.position);
    }
    int moved = 0;
    RECT client{};
    if (IsAlive())
        ::GetClientRect(hwnd_, &client);
    // The window is larger than the canvas by the two margins, so its client size is compared with
    // the sums. ApplyLayout rebuilds a bitmap and moves the window, which is skipped when nothing
    // differs.
    if (canvasRect_.left != oldCanvas.left || canvasRect_.top != oldCanvas.top ||
        CanvasWidth() + rightMargin_ != width(client) || CanvasHeight() + bottomMargin_ != height(client)) {
        ApplyLayout(nullptr);
        moved = 1;
    }
    if (scrollBars_) {
        host_->LayoutScrollBar(0, hBar_.shown ? SW_SHOW : SW_HIDE, canvasRect_);
        host_->LayoutScrollBar(1, vBar_.shown ? SW_SHOW : SW_HIDE, canvasRect_);
    }
    if (redraw)
        Invalidate(nullptr, 0);
    return moved;
}

// Rebuilds the frame picture and moves the window to match canvasRect_ and the margins, which have
// to be settled beforehand. A background passed in takes the place of the host's; neither is freed
// here, since the canvas owns just the piece cut from it.
void PhotoEditWnd::ApplyLayout(HGLOBAL background) {
    const int w = CanvasWidth() + rightMargin_, h = CanvasHeight() + bottomMargin_;
    if (frameBackground_)
        GlobalFree(frameBackground_);
    frameBackground_ = nullptr;
    HGLOBAL source = background ? background : (host_ ? host_->Background() : nullptr);
    if (w > 0 && h > 0) {
        // The piece is cut from the spot the window will cover, so the margins blend with the
        // host's background. It depends on position as well as size and is therefore made again on
        // a plain move.
        RECT piece{canvasRect_.left, canvasRect_.top, canvasRect_.left + w, canvasRect_.top + h};
        frameBackground_ = source ? CropDibClipped(source, &piece) : CreateFilledDib(w, h, kPlainBackground, 0);
        if (frameBackground_)
            DrawRectShadow(frameBackground_, 1, 1, w - 8, h - 8, 1, 1, RGB(0, 0, 0), 60, 1, 0);
    }
    if (IsAlive()) {
        MoveWindow(hwnd_, canvasRect_.left, canvasRect_.top, std::max(w, 0), std::max(h, 0), TRUE);
        Invalidate(nullptr, 0);
    }
    // Sent after the move, so a host that reads the window's rectangle while handling it sees the
    // new place.
    notify(kMsgCanvasMoved, 0, 0);
}

void PhotoEditWnd::SetScrollPos(int vertical, int position, int redraw) {
    CanvasScrollBar& bar = vertical ? vBar_ : hBar_;
    int& scroll = vertical ? scrollY_ : scrollX_;
    // The range comes from the last UpdateLayout. While the photo fits, the range is 0 and
    // whatever position is asked for becomes 0.
    position = std::clamp(position, 0, bar.range);
    if (position != scroll) {
        scroll = position;
        bar.position = position;
        if (host_ && scrollBars_)
            host_->SetScrollBar(vertical, bar.range, position);
    }
    if (redraw)
        Invalidate(nullptr, 0);
}

void PhotoEditWnd::scrollBy(int vertical, int delta, int redraw) {
    SetScrollPos(vertical, (vertical ? scrollY_ : scrollX_) + delta, redraw);
}

// Moves a scroll bar by `step` (negative toward the minimum) and stops
// exactly at its end; 1 when it moved.
int PhotoEditWnd::arrowScroll(int vertical, int step) {
    const CanvasScrollBar& bar = vertical ? vBar_ : hBar_;
    const int pos = bar.position, min = 0, max = bar.range;
    if (step < 0) {
        // A step that would overshoot is cut to the distance left: at position 5 a step of -8
        // becomes -5. At the end already, 0 is returned and nothing is redrawn.
        if (pos + step < min) {
            if (pos <= min)
                return 0;
            step = min - pos;
        }
    } else if (pos + step > max) {
        if (pos >= max)
            return 0;
        step = max - pos;
    }
    if (step == 0)
        return 0;
    scrollBy(vertical, step, 1);
    return 1;
}

// Returns 1 when the key was taken, including a letter pressed without Ctrl or an arrow that
// couldn't scroll further. Returns 0 when the canvas lacks the focus or has no use for the key.
int PhotoEditWnd::OnKeyDown(UINT key, LPARAM lParam) {
    if (!IsAlive() || GetFocus() != hwnd_)
        return 0;
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    switch (key) {
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN: {
        // The low bits of lParam hold the key's repeat count, so a held arrow whose messages were
        // merged scrolls that many pixels. A count of 0 still moves one pixel.
        keyStep_ = std::max(1, int(lParam & 0xFF));
        const int vertical = key == VK_UP || key == VK_DOWN;
        arrowScroll(vertical, key == VK_LEFT || key == VK_UP ? -keyStep_ : keyStep_);
        return 1;
    }
    case VK_DELETE:
        OnCommand(kCmdDelete);
        return 1;
    case 'C':
    case 'V':
    case 'Y':
    case 'Z':
        if (ctrl)
            OnCommand(key == 'C' ? kCmdCopy : key == 'V' ? kCmdPaste : key == 'Y' ? kCmdRedo : kCmdUndo);
        return 1;
    case VK_MULTIPLY:
        FitToWindow(1);
        return 1;
    case VK_ADD:
        UpdateLayout(1, 1, 1);
        return 1;
    case VK_SUBTRACT:
        UpdateLayout(2, 1, 1);
        return 1;
    case VK_DIVIDE:
        ShowActualSize(1);
        return 1;
    default:
        return 0;
    }
}

// ---- drawing ----

int PhotoEditWnd::Draw(HDC dc, const PAINTSTRUCT* ps) {
    RECT client{};
    ::GetClientRect(hwnd_, &client);
    if (width(client) <= 0 || height(client) <= 0)
        return 1;
    // Only the paint's update area is drawn, into a bitmap kept between paints
    // (made again when the window's size or the screen's depth changes).
    RECT paint = client;
    // A missing or empty update rectangle means the whole client area; one that misses the client
    // area leaves nothing to draw.
    if (ps && !IsRectEmpty(&ps->rcPaint) && !IntersectRect(&paint, &ps->rcPaint, &client))
        return 1;
    const int depth = GetDeviceCaps(dc, BITSPIXEL);
    if (!backBuffer_ || backWidth_ != width(client) || backHeight_ != height(client) || backDepth_ != depth) {
        freeBackBuffer();
        // Made from the target context, not from the memory one: a fresh memory context holds a
        // monochrome bitmap, and a bitmap compatible with it would be monochrome too.
        backBuffer_ = CreateCompatibleBitmap(dc, width(client), height(client));
        if (!backBuffer_)
            return 1;
        backWidth_ = width(client);
        backHeight_ = height(client);
        backDepth_ = depth;
    }
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ oldBitmap = SelectObject(mem, backBuffer_);
    HRGN paintClip = CreateRectRgnIndirect(&paint);
    // Limits drawing to the update area; the rest of the kept bitmap may hold an older picture,
    // which does no harm because the copy at the end takes the same area.
    SelectClipRgn(mem, paintClip);
    if (image_) {
        if (frameBackground_)
            OrloDibDisplay(mem, &client, frameBackground_, 0, 0, 0);
        const int cw = CanvasWidth(), ch = CanvasHeight();
        HRGN clip = CreateRectRgn(0, 0, cw + 1, ch + 1);
        // Combined with the update clip, this keeps the photo and the tracker's marks off the
        // margins and the shadow. The indicator afterwards gets the plain update clip back.
        ExtSelectClipRgn(mem, clip, RGN_AND);
        const RECT area{0, 0, cw, ch};
        const int32_t display[3] = {1, 0xFFFFFF, 0xFFFFFF};
        // The library takes its offsets in image pixels.
        OrloImageDisplay(mem, &area, image_, -1, toImage(scrollX_, zoom_), toImage(scrollY_, zoom_), display, zoom_,
                         0, 0);
        if (tracker_ && !viewingOnly_)
            tracker_->Draw(mem, 0);
        SelectClipRgn(mem, paintClip);
        DeleteObject(clip);
        drawPimIndicator(mem);
    } else {
        HGLOBAL bg = host_ ? host_->Background() : nullptr;
        HGLOBAL piece = nullptr;
        if (bg) {
            // Cut at the canvas's place in the view, so the empty canvas looks like a continuation
            // of the host's background.
            RECT r{canvasRect_.left, canvasRect_.top, canvasRect_.left + width(client), canvasRect_.top + height(client)};
            piece = CropDibClipped(bg, &r);
        }
        if (piece) {
            OrloDibDisplay(mem, &client, piece, 0, 0, 0);
            GlobalFree(piece);
        } else {
            HBRUSH b = CreateSolidBrush(kPlainBackground);
            FillRect(mem, &client, b);
            DeleteObject(b);
        }
        char text[512] = {};
        if (ResLibrary::LoadString(GetCanvasResources().noPhoto, text, sizeof text) > 0) {
            LOGFONTA lf{};
            HFONT font = ResLibrary::GetLogFont(&lf, 0) ? CreateFontIndirectA(&lf) : nullptr;
            HGDIOBJ oldFont = font ? SelectObject(mem, font) : nullptr;
            SetTextColor(mem, 0x6B615E);
            SetBkMode(mem, TRANSPARENT);
            RECT measure = client;
            DrawTextA(mem, text, -1, &measure, 0xC15);
            RECT r = client;
            // The text is measured first and its rectangle shifted to the middle by hand, as
            // DrawText centres vertically just for single lines. A 32 pixel text in a 400 pixel
            // client runs from 184 to 216.
            r.top = (height(client) - height(measure)) / 2;
            r.bottom = r.top + height(measure);
            DrawTextA(mem, text, -1, &r, DT_NOPREFIX | DT_WORDBREAK | DT_VCENTER | DT_CENTER);
            if (font) {
                SelectObject(mem, oldFont);
                DeleteObject(font);
            }
        }
    }
    SelectClipRgn(mem, nullptr);
    DeleteObject(paintClip);
    BitBlt(dc, paint.left, paint.top, width(paint), height(paint), mem, paint.left, paint.top, SRCCOPY);
    // A bitmap can be selected into one context at a time, so it is taken out here; otherwise the
    // next paint couldn't select it and freeBackBuffer couldn't delete it.
    SelectObject(mem, oldBitmap);
    DeleteDC(mem);
    return 1;
}

void PhotoEditWnd::freeBackBuffer() {
    if (backBuffer_)
        DeleteObject(backBuffer_);
    backBuffer_ = nullptr;
    backWidth_ = backHeight_ = backDepth_ = 0;
}

// The indicator's pixels go where its mask is dark.
void PhotoEditWnd::drawPimIndicator(HDC dc) const {
    EditDocument* doc = CurrentDocument();
    if (!doc || !doc->hasPim)
        return;
    const std::string folder = GetModuleSkinFolder();
    // The picture tells an intact PIM from a damaged one, while the mask is shared. Both are
    // loaded on each draw and freed below, and if either fails to load no indicator appears.
    HGLOBAL picture = OrloLoadBmpFileThumbnail((folder + (PimIntact() ? "PIM.800" : "DisPIM.800")).c_str(), 0, 0);
    HGLOBAL mask = OrloLoadBmpFileThumbnail((folder + "PIMmask.800").c_str(), 0, 0);
    if (picture && mask) {
        HGLOBAL p24 = ConvertDibToTrueColor(picture), m24 = ConvertDibToTrueColor(mask);
        // If a conversion gives nothing, the original is viewed instead, and the depth test below
        // then lets it through only when it is 24-bit already.
        DibView pv(p24 ? p24 : picture), mv(m24 ? m24 : mask);
        // A 16 pixel square set 18 pixels in leaves a 2 pixel gap to the canvas's edge.
        // OnMouseMove builds the same square for the notice, so the two must change together.
        const int x0 = CanvasWidth() - 18, y0 = CanvasHeight() - 18;
        if (pv.depth(24) && mv.depth(24))
            for (int y = 0; y < std::min({16, pv.height, mv.height}); ++y)
                for (int x = 0; x < std::min({16, pv.width, mv.width}); ++x) {
                    const BYTE* m = mv.rowFromTop(y) + 3 * x;
                    const BYTE* c = pv.rowFromTop(y) + 3 * x;
                    if (m[2] < 128)
                        SetPixel(dc, x0 + x, y0 + y, RGB(c[2], c[1], c[0]));
                }
        if (p24)
            GlobalFree(p24);
        if (m24)
            GlobalFree(m24);
    }
    if (picture)
        GlobalFree(picture);
    if (mask)
        GlobalFree(mask);
}

// ---- mouse ----

LayerTransform* PhotoEditWnd::activeTransform() const {
    if (!transforms_ || !image_)
        return nullptr;
    int active = 0;
    {
        DocLock doc(image_);
        active = doc ? doc->activeLayer : -1;
    }
    // The transform list has its own order, so the image and layer index are first turned into a
    // position in it.
    return transforms_->GetAt(LayerTransformList::PositionOf(image_, active));
}

LRESULT PhotoEditWnd::OnLButtonDown(WPARAM wParam, LPARAM lParam) {
    const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    const RECT inside{0, 0, CanvasWidth(), CanvasHeight()};
    // The window also covers the shadow margins, where a press does nothing.
    if (!image_ || !PtInRect(&inside, p)) {
        SetCursor(LoadCursorA(nullptr, IDC_ARROW));
        return 0;
    }
    SetFocus();
    if (viewingOnly_) {
        // A view without tools only pans, and only while a bar shows.
        if (!hBar_.shown && !vBar_.shown)
            return 0;
        SetCursor(cursorFor(GetCanvasResources().cursorPan));
        UserWnd::SetCapture();
        panAnchor_ = p;
        ClientToScreen(hwnd_, &panAnchor_);
        panMoved_ = 0;
        return 0;
    }
    // The grip and the rotate icon come before the tools, so they respond even while a paint tool
    // is chosen. An unkept edit is reverted first, so the move starts from the kept state.
    if (tracker_ && tracker_->HitMoveGrip(p.x, p.y)) {
        RevertPendingEdit();
        tracker_->StartMove(undo_);
        return 0;
    }
    if (tracker_ && tracker_->HitRotateIcon(p.x, p.y)) {
        RevertPendingEdit();
        tracker_->StartRotate(undo_, activeTransform());
        return 0;
    }
    // Paint tools skip the tracker's own press test, otherwise a stroke begun on a handle would
    // resize the layer instead.
    if ((tool_ < 288 || tool_ > 320) && tracker_ && tracker_->OnButtonDown(undo_, activeTransform(), p.x, p.y))
        return 0;
    // Paint tools take the press.
    if (tool_ >= 288 && tool_ <= 320)
        return toolButtonDown(wParam, lParam);
    // What is left is a pan or a click, which OnLButtonUp tells apart by panMoved_. The capture
    // keeps moves and the release coming when the pointer leaves the window.
    UserWnd::SetCapture();
    // The pointer where the message was made, not where it is now.
    panAnchor_ = p;
    ClientToScreen(hwnd_, &panAnchor_);
    panMoved_ = 0;
    return 0;
}

LRESULT PhotoEditWnd::OnMouseMove(WPARAM wParam, LPARAM lParam) {
    // A paint tool's drag.
    if (toolDrag_)
        return toolMouseMove(wParam, lParam);
    const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    // An anchor x of -1 means no pan is under way. The anchor is in screen coordinates, so it
    // holds even if the window itself moves.
    if ((wParam & MK_LBUTTON) && panAnchor_.x != -1) {
        POINT now = p;
        ClientToScreen(hwnd_, &now);
        // A move message without movement (after a press or a capture) is no drag.
        if (now.x == panAnchor_.x && now.y == panAnchor_.y)
            return 0;
        panMoved_ = 1;
        if (hBar_.shown || vBar_.shown)
            SetCursor(cursorFor(GetCanvasResources().cursorPan));
        // The photo follows the pointer: from 300 to 290 the scroll grows by 10. The first call
        // doesn't redraw, so both axes share the repaint asked for by the second.
        scrollBy(0, panAnchor_.x - now.x, 0);
        scrollBy(1, panAnchor_.y - now.y, 1);
        panAnchor_ = now;
        return 0;
    }
    const RECT inside{0, 0, CanvasWidth(), CanvasHeight()};
    EditDocument* doc = CurrentDocument();
    const RECT pim{CanvasWidth() - 18, CanvasHeight() - 18, CanvasWidth() - 2, CanvasHeight() - 2};
    if (!(wParam & (MK_LBUTTON | MK_RBUTTON)) && doc && doc->hasPim && PimIntact() && PtInRect(&pim, p)) {
        RECT screen = pim;
        // The hint anchor is given in screen coordinates, so the square is mapped out of the
        // client area.
        MapWindowPoints(hwnd_, nullptr, reinterpret_cast<POINT*>(&screen), 2);
        SetHintAnchorRect(&screen);
        // The notice pops up from the indicator while the pointer rests on it.
        if (const char* notice = GetCanvasResources().pimHintScreen; notice && g_pimHintRunner)
            g_pimHintRunner(notice);
        return 0;
    }
    if (!image_ || !PtInRect(&inside, p)) {
        SetCursor(LoadCursorA(nullptr, IDC_ARROW));
        return 0;
    }
    // The tests follow the order of OnLButtonDown, so the cursor shows what a press there would
    // do. The empty branch is deliberate: SetCursorForPoint has set the cursor already when it
    // returns true.
    if (viewingOnly_)
        SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    else if (tracker_ && tracker_->HitMoveGrip(p.x, p.y))
        SetCursor(LoadCursorA(nullptr, IDC_SIZEALL));
    else if (tracker_ && tracker_->HitRotateIcon(p.x, p.y))
        SetCursor(cursorFor(GetCanvasResources().cursorRotate));
    else if (tool_ == 0 && tracker_ && tracker_->SetCursorForPoint(p.x, p.y))
        ;
    else
        SetCursor(cursorFor(tool_ == 0 ? 0x7F00 : cursorId_));
    return 0;
}

LRESULT PhotoEditWnd::OnLButtonUp(WPARAM wParam, LPARAM lParam) {
    // A paint tool's drag.
    if (toolDrag_)
        return toolButtonUp(wParam, lParam);
    // A release without a pan, such as one that ends a press taken by the grip, is ignored.
    if (panAnchor_.x == -1)
        return 0;
    panAnchor_.x = -1;
    UserWnd::ReleaseCapture();
    if (viewingOnly_) {
        SetCursor(LoadCursorA(nullptr, IDC_ARROW));
        return 0;
    }
    // A press released without movement is a click and picks the layer under it.
    if (!panMoved_) {
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ClientToImage(&p, 1);
        SelectLayerAt(p);
    }
    return 0;
}

void PhotoEditWnd::SelectLayerAt(POINT point) {
    if (!image_)
        return;
    const int hit = OrloLayerFromPoint(image_, &point, 0);
    int active = -1;
    {
        DocLock doc(image_);
        active = doc ? doc->activeLayer : -1;
    }
    if (hit < 0 || hit == active)
        return;
    // The old index is recorded while it is still the active one, so undo can go back to it.
    if (undo_)
        undo_->PushLayerIndex(active, kUndoActiveChanged);
    // Reverting can replace image_, so the document is locked again below rather than kept locked
    // across this call.
    RevertPendingEdit();
    {
        DocLock doc(image_);
        if (doc)
            doc->activeLayer = hit;
    }
    if (host_)
        host_->RefreshPanels();
    Invalidate(nullptr, 0);
    notify(kMsgImageChanged, 0, reinterpret_cast<LPARAM>(image_));
    // A picked text layer gives the text tool its fill back.
    LoadTextToolSettings();
}

LRESULT PhotoEditWnd::OnRButtonDown(WPARAM, LPARAM lParam) {
    const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    const RECT inside{0, 0, CanvasWidth(), CanvasHeight()};
    if (!PtInRect(&inside, p) || toolDrag_ || viewingOnly_)
        return 0;
    HMENU menu = ResLibrary::LoadMenu(GetCanvasResources().menu);
    if (!menu)
        return 0;
    HMENU popup = GetSubMenu(menu, 0);
    if (popup) {
        // Items are addressed by position, so reordering the menu resource means changing the
        // numbers below.
        auto grey = [&](UINT position, bool off) {
            EnableMenuItem(popup, position, MF_BYPOSITION | (off ? MF_GRAYED : MF_ENABLED));
        };
        grey(0, !image_);
        grey(2, !image_);
        grey(3, !image_);
        grey(1, !(image_ && CanPasteDib()));
        int forward = 0, back = 0;
        GetOrderState(&forward, &back);
        grey(5, !back);
        grey(6, !forward);
        POINT s = p;
        ClientToScreen(hwnd_, &s);
        // With TPM_RETURNCMD the choice is returned instead of sent as a message; a menu closed
        // without a choice gives 0 and falls to the default case.
        const int chosen =
            int(TrackPopupMenu(popup, TPM_RETURNCMD | TPM_RIGHTBUTTON, s.x, s.y, 0, hwnd_, nullptr));
        switch (chosen) {
        case kMenuCopy: OnCommand(kCmdCopy); break;
        case kMenuPaste: OnCommand(kCmdPaste); break;
        case kMenuRotateLeft: OnCommand(kCmdRotateLeft); break;
        case kMenuRotateRight: OnCommand(kCmdRotateRight); break;
        case kMenuSendBack: OnCommand(kCmdSendBack); break;
        case kMenuBringForward: OnCommand(kCmdBringForward); break;
        default: break;
        }
    }
    // Destroys the submenu along with its parent, so popup needs no call of its own.
    DestroyMenu(menu);
    return 0;
}

LRESULT PhotoEditWnd::OnDropFiles(WPARAM wParam, LPARAM lParam) {
    HDROP drop = reinterpret_cast<HDROP>(wParam);
    // Whoever handles the drop has to finish it: the host's handler when there is one, otherwise
    // this function.
    if (host_)
        host_->OnDropFiles(this, drop, lParam);
    else
        DragFinish(drop);
    return 0;
}

LRESULT PhotoEditWnd::OnDestroy(WPARAM, LPARAM) {
    ChangeClipboardChain(hwnd_, nextViewer_);
    nextViewer_ = nullptr;
    return 0;
}

LRESULT PhotoEditWnd::OnChangeCBChain(WPARAM wParam, LPARAM lParam) {
    // When the window leaving is the next in the chain, its successor takes its place; other
    // changes are passed along so the viewers further down can mend their links.
    if (reinterpret_cast<HWND>(wParam) == nextViewer_)
        nextViewer_ = reinterpret_cast<HWND>(lParam);
    else if (nextViewer_)
        SendMessageA(nextViewer_, WM_CHANGECBCHAIN, wParam, lParam);
    return 0;
}

int PhotoEditWnd::ownsClipboard() const { return hwnd_ && GetClipboardOwner() == hwnd_ ? 1 : 0; }

LRESULT PhotoEditWnd::OnDrawClipboard(WPARAM wParam, LPARAM lParam) {
    if (joining_)
        return 0;
    // Passed on first, because viewers further down hear of the change only through this one.
    if (nextViewer_)
        SendMessageA(nextViewer_, WM_DRAWCLIPBOARD, wParam, lParam);
    if (host_)
        host_->EnableToolbarItem(kItemPaste, image_ && CanPasteDib());
    if (IsAlive() && IsWindowVisible(hwnd_)) {
        // The mask goes with a copy made by this canvas. Once another window owns the clipboard, 0
        // is shared instead, so an old mask isn't paired with a foreign picture.
        const long mask = ownsClipboard() ? reinterpret_cast<long>(copyMask_) : 0;
        SendToSharedObject(kObjPtrShare, kMsgPtrShare, 1, kKeyClipboardMask, mask);
    }
    return 0;
}

// ---- pending steps ----

void PhotoEditWnd::SetPendingEdit(const char* name) {
    pending_ = true;
    pendingName_ = name ? name : "";
}

void PhotoEditWnd::CommitPendingEdit() {
    commitPreEdit();
    CommitModulePending();
    if (pending_) {
        namedSteps_.push_back(pendingName_);
        pending_ = false;
        pendingName_.clear();
    }
    // Worked out before the commit below, while the undo group still counts as pending.
    const bool decoration = tool_ >= 321 && tool_ <= 324 && undo_ && undo_->IsPending();
    if (undo_ && undo_->IsPending())
        undo_->CommitPendingGroup();
    // With the step kept, the copies from before the edit have no further use, and a later revert
    // must not bring them back.
    freePreEdit();
    if (decoration) {
        // A kept decoration: the document it made stays, as one undo step.
        DecorationMode() = 0;
        LoadCurrentDocument(0);
    }
    if (IsAlive())
        InvalidateRect(hwnd_, nullptr, FALSE);
}

void PhotoEditWnd::RevertPendingEdit() {
    RevertModulePending();
    if (undo_ && undo_->IsPending()) {
        // This may put a different image in image_, so the document and the tracker are pointed at
        // it at once; otherwise they would go on using the old handle.
        undo_->RevertPendingGroup(&image_, transforms_);
        if (EditDocument* d = CurrentDocument())
            d->image = image_;
        if (tracker_)
            tracker_->SetDocument(image_);
        DecorationMode() = 0;
        if (tool_ >= 321 && tool_ <= 324)
            tool_ = 0xFFFF;
    }
    // Restoring comes first, as it needs the copies that the next call frees.
    restorePreEdit();
    freePreEdit();
}

void PhotoEditWnd::CancelPendingEdit() {
    if (!image_)
        return;
    // The tool is tested before reverting, because RevertPendingEdit itself resets tool_ for a
    // pending decoration and the test would then take the wrong branch.
    if (tool_ >= 321 && tool_ <= 324) {
        RevertPendingEdit();
        LoadCurrentDocument(0);
    } else {
        RevertPendingEdit();
        notify(kMsgImageChanged, 0, reinterpret_cast<LPARAM>(image_));
    }
    tool_ = 0xFFFF;
    DecorationMode() = 0;
    if (IsAlive())
        InvalidateRect(hwnd_, nullptr, FALSE);
}

void PhotoEditWnd::EndEffectPreview(int rendered) {
    // A finished rendering drops the copies from before the edit, after which it can't be reverted
    // from them. Otherwise they stay for another preview or a revert.
    if (rendered)
        freePreEdit();
    Invalidate(nullptr, 0);
    notify(kMsgImageChanged, 0, reinterpret_cast<LPARAM>(image_));
}

const char* PhotoEditWnd::GetUndoName(int index) const {
    // An index out of range gives null. The text belongs to the list entry, so the pointer
    // shouldn't be kept across a change to the list.
    return index >= 0 && index < GetUndoCount() ? namedSteps_[size_t(index)].c_str() : nullptr;
}

void PhotoEditWnd::freePreEdit() {
    if (preEditImage_)
        GlobalFree(preEditImage_);
    if (preEditMask_)
        GlobalFree(preEditMask_);
    // Cleared so that calling this again, as the commit, revert and destructor paths may do, frees
    // nothing twice.
    preEditImage_ = preEditMask_ = nullptr;
}

void PhotoEditWnd::notify(UINT message, WPARAM wParam, LPARAM lParam) const {
    // SendMessage waits for the host, so its handler runs, and may call back into the canvas,
    // before this returns. Members should be consistent before notifying.
    if (host_ && host_->HostWindow())
        SendMessageA(host_->HostWindow(), message, wParam, lParam);
}
