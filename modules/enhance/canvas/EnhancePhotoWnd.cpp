/*
 * Extends the editing canvas with adjustments that can be previewed, a crop frame, pixel
 * selections and red-eye removal. An edit starts by keeping a copy of the active layer's bitmap in
 * preEdit_; tools then change the layer itself, and the edit ends either in CommitEnhanceEdit,
 * which records the old bitmap for undo, or in RevertModulePending, which puts it back. Mouse
 * presses are offered to the selection, red-eye, the tracker's handles and the crop frame before
 * the base class. Commands that change the document first drop the crop frame, settle the pending
 * edit and merge a floating selection where these could get in the way.
 */
#include "EnhancePhotoWnd.h"

#include "CropOptionsPanel.h"
#include "EnhanceControlPanel.h"
#include "EnhanceIds.h"
#include "EnhanceOps.h"
#include "EnhanceScreen.h"
#include "PimStepLog.h"
#include "RedEyeBrushTool.h"
#include "RedEyeDetector.h"
#include "editing/CanvasIds.h"
#include "editing/DocLock.h"
#include "editing/DocumentOps.h"
#include "editing/LayerOps.h"
#include "pixcraft/Pixcraft.h"
#include "orlo/OrloDLL.h"
#include "support/ModuleShell.h"

#include <algorithm>
#include <cstring>

namespace enhance {

namespace {

// The enhance module's numbers in "EnhanceRes.dll".
constexpr CanvasResources kEnhanceResources = {
    250, 290, 291, 293, 338,  // bad name, last layer, save changes, cannot open, refused object
    359, 360, 292, 356, 253,  // save filters, merge question, empty state, status text
    366, 372,                 // background layer, failed write
    kMenuCanvas, kDialogPimWarning, kDialogPimCheck, 903, 905,
    "ed_pimmsg",
};
constexpr int kStrCannotApply = 338;

// Context-menu entries.
enum : int { kMenuCut = 605, kMenuCopy, kMenuPaste, kMenuRotateLeft, kMenuRotateRight, kMenuSendBack, kMenuBringForward };

// These thunks turn the generic window pointer into this class, which holds because the table
// below is reached through EnhancePhotoWnd's own message map.
LRESULT callRDown(UserWnd* s, WPARAM w, LPARAM l) { return static_cast<EnhancePhotoWnd*>(s)->OnRButtonDown(w, l); }
LRESULT callTimer(UserWnd* s, WPARAM w, LPARAM l) { return static_cast<EnhancePhotoWnd*>(s)->OnTimer(w, l); }
LRESULT callDestroy(UserWnd* s, WPARAM w, LPARAM l) { return static_cast<EnhancePhotoWnd*>(s)->OnDestroy(w, l); }

const MessageMapEntry kEntries[] = {
    {kMapHandler, 0, nullptr},
    {kMapHandler, WM_RBUTTONDOWN, callRDown},
    {kMapHandler, WM_TIMER, callTimer},
    {kMapHandler, WM_DESTROY, callDestroy},
    {kMapEnd, 0, nullptr},
};

using Locked = editing::DocLock;

// Text and clip-art layers are refused by the pixel operations below.
bool isObjectLayer(int type) { return type == ORLO_LAYER_TEXT || type == ORLO_LAYER_CLIPART; }

}  // namespace

// Links to the editing canvas's map, so this table lists only the messages added or replaced here.
const MessageMap EnhancePhotoWnd::messageMap = {&PhotoEditWnd::messageMap, kEntries};

EnhancePhotoWnd::EnhancePhotoWnd() {
    // Passed by address; the table has static storage, so the pointer stays valid for the life of
    // the canvas.
    SetCanvasResources(&kEnhanceResources);
    // Bound here: the screen creates the canvas through the editing canvas's
    // Create, so nothing in this class's Create runs there.
    selection_.CreateTools(this);
    crop_.Bind(this);
}

// The framed copy buffers are module-wide, so destroying a canvas also empties what was last
// copied or cut through its crop frame.
EnhancePhotoWnd::~EnhancePhotoWnd() {
    dropPendingPim();
    delete redEyeBrush_;  // a window never destroyed keeps its brush until here
    if (preEdit_)
        GlobalFree(preEdit_);
    FreeFramedCopyBuffers();
    FreeCopyBuffers();
}

const MessageMap* EnhancePhotoWnd::GetMessageMap() const { return &messageMap; }

TrackerOptions EnhancePhotoWnd::MakeTrackerOptions() {
    TrackerOptions options;
    options.enhance = true;
    options.rotateCursorId = 905;
    // The callback captures this canvas, so the options must not outlive it. Undo() and
    // Transforms() are read when it runs, which gives the history of the photo then current.
    options.mergeFloating = [this](HGLOBAL document) { MergeFloatingSelection(document, Undo(), Transforms()); };
    return options;
}

int EnhancePhotoWnd::Create(CanvasHost* host, int withScrollBars) {
    if (!PhotoEditWnd::Create(host, withScrollBars))
        return 0;
    StartOutlineTimer();
    return 1;
}

// Setting a timer with an id already in use restarts it, so calling this again does not add a
// second one.
void EnhancePhotoWnd::StartOutlineTimer() {
    if (IsAlive())
        SetTimer(hwnd_, kOutlineTimer, 200, nullptr);
    StartCropScript();
}

void EnhancePhotoWnd::StopOutlineTimer() {
    if (IsAlive())
        KillTimer(hwnd_, kOutlineTimer);
}

// The brush was created with this window's handle, so it goes while the window still exists.
// Clearing the pointer makes the destructor's delete a no-op.
LRESULT EnhancePhotoWnd::OnDestroy(WPARAM wParam, LPARAM lParam) {
    KillTimer(hwnd_, kOutlineTimer);
    delete redEyeBrush_;
    redEyeBrush_ = nullptr;
    return PhotoEditWnd::OnDestroy(wParam, lParam);
}

// One timer drives both animations: the crop frame's blink and the selection's moving outline.
LRESULT EnhancePhotoWnd::OnTimer(WPARAM wParam, LPARAM) {
    if (wParam != kOutlineTimer || !IsAlive())
        return 0;
    HDC dc = GetDC(hwnd_);
    HRGN clip = CreateRectRgn(0, 0, CanvasWidth() + 1, CanvasHeight() + 1);
    SelectClipRgn(dc, clip);
    crop_.Blink(dc);
    // The crop region is dropped before the next clip is set; IntersectClipRect would otherwise
    // combine with it. The selection gets the exact canvas area, without the crop frame's extra
    // pixel.
    SelectClipRgn(dc, nullptr);
    DeleteObject(clip);
    if (CurrentImage()) {
        IntersectClipRect(dc, 0, 0, CanvasWidth(), CanvasHeight());
        selection_.SetDocument(CurrentImage());
        selection_.AntsTick(dc);
    }
    ReleaseDC(hwnd_, dc);
    return 0;
}

// Repaints and tells the host, passing the document handle in the message. SendMessageA returns
// only after the host has handled it, so code in the host may run in the middle of the caller.
void EnhancePhotoWnd::imageChanged() {
    Invalidate(nullptr, 0);
    if (Host() && Host()->HostWindow())
        SendMessageA(Host()->HostWindow(), canvas_ids::kMsgImageChanged, 0, reinterpret_cast<LPARAM>(CurrentImage()));
}

// Returns 1 only when something was merged, which Save uses to decide whether to refresh. The
// qualified call picks the free function of the namespace.
int EnhancePhotoWnd::MergeFloatingSelection(HGLOBAL document, UndoManager* undo, LayerTransformList* transforms) {
    if (!document)
        return 0;
    return enhance::MergeFloatLayerDown(document, undo, transforms) ? 1 : 0;
}

void EnhancePhotoWnd::PrepareHandOver() {
    // The pending edit is settled first, so that the current photo is handed over with it.
    CommitPendingEdit();
    HWND host = Host() ? Host()->HostWindow() : nullptr;
    const int current = CurrentIndex();
    for (int i = 0; i < DocumentCount(); ++i) {
        EditDocument* d = Document(i);
        if (!d || !d->image)
            continue;
        // Each photo is merged with its own history and transforms, not those of the current one.
        MergeFloatingSelection(d->image, d->undo, d->transforms);
        {
            // The lock lasts only for this block and is gone before the host gets its messages.
            // The mask's field is zeroed after the free so that no dangling handle remains in the
            // document.
            Locked doc(d->image);
            if (doc && doc->selectionMask) {
                GlobalFree(OrloHandleFromField(doc->selectionMask));
                doc->selectionMask = 0;
            }
            if (doc) {
                doc->selectionKind = 0;
                doc->selectionRect = RECT{};
            }
        }
        // The strip's cell shows the merged photo: another photo's cell is
        // made current for its new thumbnail, then the current one again.
        if (!host)
            continue;
        if (i != current)
            SendMessageA(host, canvas_ids::kMsgDocumentSwitched, 2, i);
        SendMessageA(host, canvas_ids::kMsgImageChanged, 0, reinterpret_cast<LPARAM>(d->image));
        if (i != current)
            SendMessageA(host, canvas_ids::kMsgDocumentSwitched, 2, current);
    }
}

// ---- previews and the pending step ----

int EnhancePhotoWnd::examinedLayerType() const {
    // A floating selection stands in front of the layer it came from, at the index just below, so
    // the type that counts is that of the next layer. Returns -1 when there is none.
    Locked doc(CurrentImage());
    tagLAYER* active = doc.layer(doc ? doc->activeLayer : -1);
    if (active && active->type == ORLO_LAYER_FLOATING)
        active = doc.layer(doc->activeLayer + 1);
    return active ? active->type : -1;
}

int EnhancePhotoWnd::PreviewOperation(int tool, int value1, int value2) {
    // The crop frame survives only while the crop tool is the one in use.
    if (tool != kToolCrop)
        ClearCropFrame();
    SetCurrentTool(tool);
    HGLOBAL image = CurrentImage();
    // Red-eye has no preview; its work starts with a press on the photo. Only the mode is stored:
    // non-zero for automatic clicks, 0 for brush strokes.
    if (tool == kToolRedEye) {
        MergeFloatingSelection(image, Undo(), Transforms());
        redEyeMode_ = value2;
        return 0;
    }
    // The range test relies on the adjustment tools being numbered without gaps from brightness to
    // scratch removal.
    const bool adjustment = tool == kToolAutoLevel || (tool >= kToolBrightnessContrast && tool <= kToolScratch);
    if (!adjustment || !image)
        return 0;
    // Merging has to come before the copy below, so that preEdit_ is taken from the real layer and
    // includes the merged pixels.
    MergeFloatingSelection(image, Undo(), Transforms());
    // The copy is made on the first preview only. Later ones are computed from the same untouched
    // pixels, so moving a slider from 10 to 20 starts again from the original and not from the
    // result for 10.
    if (!preEdit_) {
        Locked doc(image);
        tagLAYER* active = doc.layer(doc ? doc->activeLayer : -1);
        if (!active || !active->image)
            return 0;
        preEdit_ = OrloDibDuplicate(OrloHandleFromField(active->image));
        if (!preEdit_)
            return 0;
        // Remembers which document the copy belongs to; commit and revert compare it with the
        // current image before touching a layer.
        preEditOf_ = image;
    }
    int done = 0;
    switch (tool) {
    case kToolAutoLevel: done = ApplyAutoLevel(preEdit_, image, value1); break;
    case kToolBrightnessContrast: done = ApplyBrightnessContrast(preEdit_, image, value1, value2); break;
    case kToolHueSaturation: done = ApplyHueSaturation(preEdit_, image, value1, value2); break;
    case kToolSharpen: done = ApplySharpenOrBlur(preEdit_, image, value1); break;
    case kToolColorTone: done = ApplyColorTone(preEdit_, image, value1); break;
    case kToolScratch: done = ApplyScratchRemoval(preEdit_, image, value1, value2); break;
    default: break;
    }
    if (done)
        imageChanged();
    return done;
}

// Returns 1 when a pending edit was kept, and 0 when there was none, the photo has changed or the
// layer is refused.
int EnhancePhotoWnd::CommitEnhanceEdit() {
    HGLOBAL image = CurrentImage();
    if (!preEdit_)
        return 0;
    if (image != preEditOf_) {
        // The document was closed or switched under the step: nothing to keep.
        GlobalFree(preEdit_);
        preEdit_ = nullptr;
        dropPendingPim();
        return 0;
    }
    if (!image || !Transforms())
        return 0;
    // The preview is undone before the message appears, so the layer shows its old pixels behind
    // it.
    if (isObjectLayer(examinedLayerType())) {
        RevertModulePending();
        imageChanged();
        ResLibrary::MessageBox(kStrCannotApply, hwnd_, canvas_ids::kStrCaption, MB_ICONHAND);
        return 0;
    }
    const int tool = CurrentTool();
    // The tool number doubles as the undo kind, and only numbers in the bitmap range are recorded.
    // Other tools keep their result without an undo step.
    if (UndoManager* undo = Undo(); undo && tool >= kUndoBitmapFirst && tool <= kUndoBitmapLast) {
        // The step keeps the image before the preview: it is the layer's for the push.
        uint32_t edited = 0;
        {
            Locked doc(image);
            if (tagLAYER* active = doc.layer(doc->activeLayer)) {
                edited = active->image;
                active->image = OrloFieldFromHandle(preEdit_);
            }
        }
        undo->PushOperation(&image, Transforms(), tool, 0, 0);
        // The edited bitmap goes back into the layer once the step is recorded; without this the
        // layer would point at preEdit_, which is freed below.
        Locked doc(image);
        if (tagLAYER* active = doc.layer(doc->activeLayer))
            active->image = edited;
    }
    appendPendingPim();
    GlobalFree(preEdit_);
    preEdit_ = nullptr;
    imageChanged();
    return 1;
}

void EnhancePhotoWnd::CommitModulePending() {
    // The flag stops a second commit from starting inside the first, for instance through the
    // message that imageChanged sends to the host.
    if (preEdit_ && !committing_) {
        committing_ = 1;
        CommitEnhanceEdit();
        committing_ = 0;
    }
}

// Swaps the kept bitmap back in and frees the edited one. It does not repaint, so callers do that
// themselves.
void EnhancePhotoWnd::RevertModulePending() {
    dropPendingPim();
    if (!preEdit_)
        return;
    // If the photo is no longer the one the copy came from, no layer is touched and the copy is
    // just freed.
    Locked doc(CurrentImage() == preEditOf_ ? CurrentImage() : nullptr);
    if (tagLAYER* active = doc.layer(doc ? doc->activeLayer : -1)) {
        if (active->image)
            GlobalFree(OrloHandleFromField(active->image));
        active->image = OrloFieldFromHandle(preEdit_);
    } else {
        GlobalFree(preEdit_);
    }
    preEdit_ = nullptr;
}

// Reverting needs a repaint afterwards, which imageChanged supplies along with the notice to the
// host.
void EnhancePhotoWnd::CancelPendingEdit() {
    ClearCropFrame();
    RevertPendingEdit();
    SetCurrentTool(kToolNone);
    imageChanged();
}

int EnhancePhotoWnd::ResizeImage(int width, int height) {
    HGLOBAL image = CurrentImage();
    if (!image)
        return 0;
    // The frame is in pixels of the old size and would not fit the resized photo.
    ClearCropFrame();
    RevertPendingEdit();
    if (!enhance::ResizeImage(Undo(), Transforms(), &image, width, height))
        return 0;
    // The resize may return another handle, so the document record has to take it before the
    // canvas loads the document again.
    if (EditDocument* d = CurrentDocument())
        d->image = image;
    LoadCurrentDocument(0);
    return 1;
}

// ---- commands ----

void EnhancePhotoWnd::GetOrderState(int* canBringForward, int* canSendBack) const {
    PhotoEditWnd::GetOrderState(canBringForward, canSendBack);
    Locked doc(CurrentImage());
    // While a selection mask exists both directions are reported as impossible. Either pointer may
    // be null.
    if (doc && doc->selectionMask) {
        if (canBringForward)
            *canBringForward = 0;
        if (canSendBack)
            *canSendBack = 0;
    }
}

// With a selection the selected pixels (or the floating selection) go, as one
// undo step; otherwise the active layer, as in the editing canvas.
void EnhancePhotoWnd::deleteSelectedOrLayer() {
    HGLOBAL image = CurrentImage();
    bool selected = false;
    {
        Locked doc(image);
        selected = doc && doc->selectionMask;
    }
    // The crop frame counts only when there is no selection mask; Cut follows the same order.
    if (!selected && crop_.HasFrame()) {
        crop_.CutOrClear(0);
        imageChanged();
        return;
    }
    if (!selected) {
        PhotoEditWnd::OnCommand(canvas_ids::kCmdDelete);
        return;
    }
    if (isObjectLayer(examinedLayerType())) {
        ResLibrary::MessageBox(kStrCannotApply, hwnd_, canvas_ids::kStrCaption, MB_ICONHAND);
        return;
    }
    // The undo step must start from the layer's real pixels, so an unconfirmed preview is taken
    // back first.
    RevertPendingEdit();
    // Nothing after the push removes any pixels: this call does the deletion as well as recording
    // it.
    if (Undo() && Undo()->PushOperation(&image, Transforms(), kUndoDeleteSelected, 0, 0)) {
        if (Host())
            Host()->RefreshPanels();
        imageChanged();
        SelectionChanged();
    }
}

// A non-zero argument asks about the pixel selection, 0 about the crop frame.
int EnhancePhotoWnd::HasToolFrame(int selection) const {
    if (!selection)
        return crop_.HasFrame();
    Locked doc(CurrentImage());
    return doc && !IsRectEmpty(&doc->selectionRect) ? 1 : 0;
}

// Returns the active layer's pixels as a new DIB. With current 0 and an edit pending, the result
// shows the layer as it was before the edit.
HGLOBAL EnhancePhotoWnd::GetActiveLayerDib(int current) {
    HGLOBAL image = CurrentImage();
    if (!image)
        return nullptr;
    // A floating selection goes into its layer first (an undo step of its own).
    MergeFloatingSelection(image, Undo(), Transforms());
    HGLOBAL source = image;
    int active = -1, docH = 0;
    uint32_t live = 0;
    tagLAYER* layer = nullptr;
    {
        Locked doc(source);
        layer = doc.layer(doc ? doc->activeLayer : -1);
        if (layer) {
            active = doc->activeLayer;
            docH = doc->height;
            // The kept bitmap is put into the layer just for the crop below, and live remembers
            // the edited one.
            if (!current && preEdit_ && source == preEditOf_) {
                live = layer->image;
                layer->image = OrloFieldFromHandle(preEdit_);
            }
        }
    }
    HGLOBAL dib = nullptr;
    RECT r{};
    if (layer && GetLayerRectInImg(source, active, &r)) {
        // The layer rectangle counts from the top, the crop from the bottom. In a document 600
        // high, rows 100 to 250 become 350 to 500.
        const RECT bottomUp{r.left, docH - r.bottom, r.right, docH - r.top};
        dib = OrloImageCropToDib(source, active, &bottomUp, nullptr);
    }
    // Must run before returning even if the crop failed, or the layer would keep pointing at
    // preEdit_ and the edited bitmap would be lost.
    if (live) {
        Locked doc(source);
        if (tagLAYER* l = doc.layer(active))
            l->image = live;
    }
    return dib;
}

// Only computes the new position; the caller scrolls. Each call moves at most 5 and stays within 0
// and the bar's range: from 8 with a range of 10 it gives 10, and the next call returns 0 because
// nothing changes.
int EnhancePhotoWnd::AutoScroll(POINT p, int* newScrollX, int* newScrollY) const {
    int x = ScrollX(), y = ScrollY();
    const CanvasScrollBar& h = ScrollBar(0);
    const CanvasScrollBar& v = ScrollBar(1);
    if (p.x > CanvasWidth())
        x = std::min(x + 5, h.range);
    else if (p.x < 0)
        x = std::max(x - 5, 0);
    if (p.y > CanvasHeight())
        y = std::min(y + 5, v.range);
    else if (p.y < 0)
        y = std::max(y - 5, 0);
    if (newScrollX)
        *newScrollX = x;
    if (newScrollY)
        *newScrollY = y;
    return x != ScrollX() || y != ScrollY() ? 1 : 0;
}

// UpdateWindow paints before this returns. The crop frame's drag loop relies on that: its next XOR
// erase needs the outline already on screen.
void EnhancePhotoWnd::ScrollTo(int x, int y) {
    SetScrollPos(0, x, 0);
    SetScrollPos(1, y, 0);
    Invalidate(nullptr, 0);
    if (IsAlive())
        UpdateWindow(hwnd_);
}

void EnhancePhotoWnd::Cut() {
    HGLOBAL image = CurrentImage();
    if (!image)
        return;
    bool selected = false;
    {
        Locked doc(image);
        selected = doc && doc->selectionMask;
    }
    // Three cases in order: the crop frame when no mask exists, then the selection, then the whole
    // layer.
    if (!selected && crop_.HasFrame()) {
        crop_.CutOrClear(1);
        imageChanged();
        return;
    }
    int active = -1, count = 0;
    {
        Locked doc(image);
        active = doc ? doc->activeLayer : -1;
        count = doc ? doc->layerCount : 0;
    }
    if (HasToolFrame(1)) {
        cutSelection();
        return;
    }
    // The last layer is the background and cannot be cut. With no document both sides are -1, so
    // that case ends here too.
    if (active == count - 1) {
        ResLibrary::MessageBox(GetCanvasResources().backgroundLayer, hwnd_, canvas_ids::kStrCaption, MB_ICONHAND);
        return;
    }
    // Calls the base class directly, so that copy and delete act on the layer and do not pass
    // through the selection handling of this class.
    PhotoEditWnd::OnCommand(canvas_ids::kCmdCopy);
    PhotoEditWnd::OnCommand(canvas_ids::kCmdDelete);
}

// Returns 1 in every case, also for commands it does not know.
int EnhancePhotoWnd::OnCommand(int command) {
    switch (command) {
    case kCmdSaveAs:
        Save(1);
        return 1;
    case kCmdDelete:
        deleteSelectedOrLayer();
        return 1;
    case kCmdZoomIn:
        UpdateLayout(1, 1, 1);
        return 1;
    case kCmdFit:
        FitToWindow(1);
        return 1;
    case kCmdPaste:
        ClearCropFrame();
        RevertPendingEdit();
        // The floating selection is made part of its layer before the new layer arrives. The frame
        // and the preview are dropped first, as they refer to the state before the paste.
        MergeFloatingSelection(CurrentImage(), Undo(), Transforms());
        PhotoEditWnd::OnCommand(canvas_ids::kCmdPaste);
        return 1;
    case kCmdMirror:
    case kCmdRotateLeft:
    case kCmdRotateRight:
        ClearCropFrame();
        RevertPendingEdit();
        MergeFloatingSelection(CurrentImage(), Undo(), Transforms());
        PhotoEditWnd::OnCommand(command);
        return 1;
    case kCmdCopy:
        // A crop frame takes precedence over the selection here. CopyFramed returns a bitmap owned
        // by this code, hence the free after the clipboard call.
        if (HGLOBAL framed = crop_.CopyFramed()) {
            CopyDibToClipboard(hwnd_, framed);
            GlobalFree(framed);
            return 1;
        }
        copySelectionOrLayer();
        return 1;
    case kCmdUndo:
    case kCmdRedo:
        // Undo and redo can change the size or the layers under the frame, so it is not kept.
        ClearCropFrame();
        PhotoEditWnd::OnCommand(command);
        return 1;
    case kCmdClose:
    case kCmdBringForward:
    case kCmdSendBack:
    case kCmdZoomOut:
        PhotoEditWnd::OnCommand(command);
        return 1;
    default:
        return 1;
    }
}

int EnhancePhotoWnd::Save(int saveAs) {
    if (!CurrentImage())
        return PhotoEditWnd::Save(saveAs);
    // An edit in preview is committed and a floating selection merged first, so that the file
    // contains what the canvas shows.
    CommitPendingEdit();
    const int merged = MergeFloatingSelection(CurrentImage(), Undo(), Transforms());
    const int answer = PhotoEditWnd::Save(saveAs);
    // The merge has already changed the layers, so the panels are refreshed whatever the save
    // returned.
    if (merged) {
        if (Host())
            Host()->RefreshPanels();
        imageChanged();
    }
    return answer;
}

LRESULT EnhancePhotoWnd::OnRButtonDown(WPARAM, LPARAM lParam) {
    const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    const RECT inside{0, 0, CanvasWidth(), CanvasHeight()};
    if (!PtInRect(&inside, p))
        return 0;
    HMENU menu = ResLibrary::LoadMenu(kMenuCanvas);
    if (!menu)
        return 0;
    if (HMENU popup = GetSubMenu(menu, 0)) {
        const bool image = CurrentImage() != nullptr;
        auto grey = [&](UINT position, bool off) {
            EnableMenuItem(popup, position, MF_BYPOSITION | (off ? MF_GRAYED : MF_ENABLED));
        };
        // Entries are addressed by position, so these numbers must follow the order of the menu
        // resource: cut, copy, paste, the two rotations, then from 6 send back and bring forward.
        for (UINT position : {0u, 1u, 3u, 4u})
            grey(position, !image);
        // Paste needs both an open photo and a usable bitmap on the clipboard.
        grey(2, !(image && CanPasteDib()));
        int forward = 0, back = 0;
        GetOrderState(&forward, &back);
        grey(6, !back);
        grey(7, !forward);
        POINT s = p;
        // The popup takes screen coordinates, while the click is relative to the window.
        ClientToScreen(hwnd_, &s);
        // TPM_RETURNCMD returns the chosen entry instead of sending a command message; 0, when the
        // menu is dismissed, falls through to the default.
        switch (int(TrackPopupMenu(popup, TPM_RETURNCMD | TPM_RIGHTBUTTON, s.x, s.y, 0, hwnd_, nullptr))) {
        case kMenuCut: Cut(); break;
        case kMenuCopy: OnCommand(kCmdCopy); break;
        case kMenuPaste: OnCommand(kCmdPaste); break;
        case kMenuRotateLeft: OnCommand(kCmdRotateLeft); break;
        case kMenuRotateRight: OnCommand(kCmdRotateRight); break;
        case kMenuSendBack: OnCommand(kCmdSendBack); break;
        case kMenuBringForward: OnCommand(kCmdBringForward); break;
        default: break;
        }
    }
    DestroyMenu(menu);
    return 0;
}

// ---- the selection and crop tools: drawing, mouse, the crop frame ----

namespace {
constexpr int kCursorRedEye = 904;
constexpr int kStrRedEyeNotFound = 276;
}  // namespace


// The overlays go on after the base class has painted the photo, otherwise it would cover them.
int EnhancePhotoWnd::Draw(HDC dc, const PAINTSTRUCT* ps) {
    const int done = PhotoEditWnd::Draw(dc, ps);
    if (CurrentImage()) {
        selection_.SetDocument(CurrentImage());
        selection_.PaintAnts(dc);
    }
    if (CurrentImage() && crop_.HasFrame()) {
        HRGN clip = CreateRectRgn(0, 0, CanvasWidth() + 1, CanvasHeight() + 1);
        SelectClipRgn(dc, clip);
        // Uses the phase without advancing it, so extra repaints do not disturb the blink rhythm.
        crop_.Draw(dc, CropFrame::BlinkPhase());
        SelectClipRgn(dc, nullptr);
        DeleteObject(clip);
    }
    return done;
}

// The order decides who gets the press: selection, red-eye, the tracker's handles, the crop frame,
// and the base class for everything else.
LRESULT EnhancePhotoWnd::OnLButtonDown(WPARAM wParam, LPARAM lParam) {
    if (selectionPress(lParam))
        return 0;
    if (CurrentTool() == kToolRedEye && redEyeButtonDown(wParam, lParam))
        return 0;
    const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    const RECT inside{0, 0, CanvasWidth(), CanvasHeight()};
    if (!CurrentImage() || !PtInRect(&inside, p))
        return PhotoEditWnd::OnLButtonDown(wParam, lParam);
    TransformTracker* tracker = Tracker();
    if (tracker && (tracker->HitMoveGrip(p.x, p.y) || tracker->HitRotateIcon(p.x, p.y))) {
        // Moving or rotating the layer would leave the frame over the wrong pixels, so it is
        // dropped first.
        ClearCropFrame();
        return PhotoEditWnd::OnLButtonDown(wParam, lParam);
    }
    if (CurrentTool() != kToolCrop)
        return PhotoEditWnd::OnLButtonDown(wParam, lParam);
    SetFocus();
    // The repaint asked for here is handled inside Track's loop, where the dragging flag makes the
    // frame appear in the XOR form that the loop erases.
    Invalidate(nullptr, 0);
    crop_.SetDocument(CurrentImage());
    // Does not return until the drag is over, so the lines after it see the finished frame.
    crop_.Track(p);
    if (Host())
        Host()->EnableToolbarItem(canvas_ids::kItemPaste, CanPasteDib());
    cropFrameChanged();
    return 0;
}

LRESULT EnhancePhotoWnd::OnMouseMove(WPARAM wParam, LPARAM lParam) {
    // While a stroke is running, no other tool and not the base class sees the move.
    if (redEyeDrag_) {
        // A red-eye stroke: the brush paints, the step records the point.
        if (!(wParam & MK_LBUTTON) || !redEyeBrush_)
            return 0;
        // Points are recorded in the brush's own mapping, the same one used for the press and the
        // release.
        if (pendingPim_) {
            const POINT at = redEyeBrush_->MapPoint(lParam);
            PimStepLog::AddPoint(pendingPim_, at.x, at.y);
        }
        redEyeBrush_->OnMouseMove(wParam, lParam);
        SetCursor(ResLibrary::LoadCursor(kCursorRedEye));
        return 0;
    }
    const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    const RECT inside{0, 0, CanvasWidth(), CanvasHeight()};
    TransformTracker* tracker = Tracker();
    // Only with no button down and away from the tracker's handles, which show cursors of their
    // own through the base class.
    if (CurrentTool() == kToolCrop && CurrentImage() && !(wParam & (MK_LBUTTON | MK_RBUTTON)) &&
        PtInRect(&inside, p) && !(tracker && (tracker->HitMoveGrip(p.x, p.y) || tracker->HitRotateIcon(p.x, p.y)))) {
        crop_.SetCursorForPoint(p.x, p.y);
        return 0;
    }
    if (CurrentTool() == kToolSelection && CurrentImage() && !(wParam & (MK_LBUTTON | MK_RBUTTON)) &&
        PtInRect(&inside, p) && !(tracker && tracker->HitMoveGrip(p.x, p.y))) {
        selection_.SetDocument(CurrentImage());
        selection_.MouseMove(p.x, p.y);
        return 0;
    }
    const LRESULT answer = PhotoEditWnd::OnMouseMove(wParam, lParam);
    // Comes after the base handler, so that the red-eye cursor replaces any that it set.
    if (CurrentTool() == kToolRedEye && CurrentImage() && !(wParam & (MK_LBUTTON | MK_RBUTTON)) &&
        PtInRect(&inside, p) && !(tracker && (tracker->HitMoveGrip(p.x, p.y) || tracker->HitRotateIcon(p.x, p.y))))
        SetCursor(ResLibrary::LoadCursor(kCursorRedEye));
    return answer;
}

void EnhancePhotoWnd::SetCropRatio(int code) { crop_.SetRatio(code); }

// A non-zero flag lets the frame reach beyond the active layer. The panel is told only when the
// frame appears or disappears through the change.
void EnhancePhotoWnd::SetCropAllLayers(int flag) {
    // Clipping to the active layer may leave no frame at all.
    const int had = crop_.HasFrame();
    crop_.SetFree(flag);
    if (had != crop_.HasFrame())
        cropFrameChanged();
}

void EnhancePhotoWnd::ClearCropFrame() {
    // HasFrame is also 0 for a rectangle left from another document, so it is cleared here too,
    // but without a repaint or a notice.
    if (!crop_.HasFrame()) {
        crop_.Clear();
        return;
    }
    crop_.Clear();
    Invalidate(nullptr, 0);
    cropFrameChanged();
}

// ---- selection tools ----

namespace {
// One hook for the whole module; setting another replaces it, and the context pointer is handed
// back unchanged on each call.
EnhancePhotoWnd::SelectionControlsHook g_selectionHook = nullptr;
void* g_selectionHookContext = nullptr;
}  // namespace

void EnhancePhotoWnd::SetSelectionControlsHook(SelectionControlsHook hook, void* context) {
    g_selectionHook = hook;
    g_selectionHookContext = context;
}

// The outline is rebuilt before the repaint that will show it; the hook then learns whether a
// selection exists.
void EnhancePhotoWnd::SelectionChanged() {
    selection_.RebuildOutline();
    Invalidate(nullptr, 0);
    if (g_selectionHook)
        g_selectionHook(g_selectionHookContext, HasToolFrame(1));
}

void EnhancePhotoWnd::SetSelectionTool(int index, int softEdge) {
    // Ignored unless the selection tool is current, so the panel must set the tool first.
    if (CurrentTool() == kToolSelection)
        selection_.SelectTool(index, softEdge);
}

void EnhancePhotoWnd::SelectAll(int select) {
    selection_.SetDocument(CurrentImage());
    selection_.SelectAll(select);
    SelectionChanged();
}

void EnhancePhotoWnd::InvertSelection() {
    selection_.SetDocument(CurrentImage());
    // The outline is rebuilt only when the inversion reports that it did something.
    if (selection_.Invert())
        SelectionChanged();
}

void EnhancePhotoWnd::DropSelection() {
    selection_.SetDocument(CurrentImage());
    selection_.DropSelection();
    Invalidate(nullptr, 0);
}

// Returns 1 when something was applied. The argument is passed on to both: for the crop frame,
// non-zero means the whole photo and 0 the active layer.
int EnhancePhotoWnd::ApplyToolFrame(int apply) {
    HGLOBAL image = CurrentImage();
    if (!image)
        return 0;
    RevertPendingEdit();
    // The selection applies itself first; only when it declines does the crop frame.
    selection_.SetDocument(image);
    int result = selection_.ApplySoftEdge(&image, apply);
    // A result of 0 means the selection declined. Any other value, even a failure, keeps the crop
    // frame from being tried.
    const bool bySelection = result != 0;
    if (!bySelection)
        result = crop_.Apply(&image, apply);
    if (result != 1)
        return 0;
    if (bySelection) {
        // The handle shows what happened: a new one has to be stored and loaded, while the same
        // one was changed in place and needs only a repaint.
        if (EditDocument* d = CurrentDocument(); d && d->image != image) {
            d->image = image;
            LoadCurrentDocument(0);
        } else {
            imageChanged();
        }
        if (Host())
            Host()->RefreshPanels();
        SelectionChanged();
        return 1;
    }
    if (apply) {
        // The crop made a new document: the record takes it and the canvas loads it.
        if (EditDocument* d = CurrentDocument())
            d->image = image;
        LoadCurrentDocument(1);
    } else {
        imageChanged();
    }
    cropFrameChanged();
    return 1;
}

// The apply button serves the crop frame and the selection alike, so it is enabled by either.
// Nothing happens unless this canvas belongs to the active screen and the crop panel is showing.
void EnhancePhotoWnd::cropFrameChanged() {
    EnhanceScreen* screen = ActiveEnhanceScreen();
    EnhanceControlPanel* panel = screen && screen->EnhanceCanvas() == this ? screen->EnhancePanel() : nullptr;
    if (panel && panel->CurrentIndex() == kPanelCrop && panel->CurrentPanel())
        panel->CurrentPanel()->EnableControl("apply", HasToolFrame(0) || HasToolFrame(1));
}

// Returns true when the press was used. A press outside the canvas area or on a tracker handle is
// left for the handlers that follow.
bool EnhancePhotoWnd::selectionPress(LPARAM lParam) {
    const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    const RECT inside{0, 0, CanvasWidth(), CanvasHeight()};
    if (CurrentTool() != kToolSelection || !CurrentImage() || !PtInRect(&inside, p))
        return false;
    if (Tracker() && (Tracker()->HitMoveGrip(p.x, p.y) || Tracker()->HitRotateIcon(p.x, p.y)))
        return false;
    SetFocus();
    selection_.SetDocument(CurrentImage());
    selection_.LButtonDown(p.x, p.y);
    SelectionChanged();
    return true;
}

// The selected pixels when there is a selection, else the active layer.
void EnhancePhotoWnd::copySelectionOrLayer() {
    selection_.SetDocument(CurrentImage());
    // A null result means no selection, and the base class copies the layer instead. The returned
    // bitmap belongs to this code and is freed after the clipboard call.
    if (HGLOBAL dib = selection_.CopySelection()) {
        CopyDibToClipboard(hwnd_, dib);
        GlobalFree(dib);
        return;
    }
    PhotoEditWnd::OnCommand(canvas_ids::kCmdCopy);
}

// The selected pixels go on the clipboard and leave the layer (one step).
void EnhancePhotoWnd::cutSelection() {
    if (isObjectLayer(examinedLayerType())) {
        ResLibrary::MessageBox(kStrCannotApply, hwnd_, canvas_ids::kStrCaption, MB_ICONHAND);
        return;
    }
    RevertPendingEdit();
    selection_.SetDocument(CurrentImage());
    // Copied before the deletion, since afterwards the pixels are gone from the layer.
    HGLOBAL dib = selection_.CopySelection();
    deleteSelectedOrLayer();
    if (dib) {
        CopyDibToClipboard(hwnd_, dib);
        GlobalFree(dib);
    }
    SelectionChanged();
}

// ---- red-eye removal ----

LRESULT EnhancePhotoWnd::OnLButtonUp(WPARAM wParam, LPARAM lParam) {
    // Only a release that ends a red-eye stroke is handled here.
    if (!redEyeDrag_)
        return PhotoEditWnd::OnLButtonUp(wParam, lParam);
    UserWnd::ReleaseCapture();
    redEyeDrag_ = 0;
    if (redEyeBrush_) {
        // The brush finishes its stroke before the commit, so the recorded step covers the last
        // dab. The release point is added and the list compacted before the commit passes the
        // record to the log.
        redEyeBrush_->OnButtonUp(wParam, lParam);
        if (pendingPim_) {
            const POINT at = redEyeBrush_->MapPoint(lParam);
            PimStepLog::AddPoint(pendingPim_, at.x, at.y);
            PimStepLog::CompactPoints(pendingPim_);
        }
    }
    CommitEnhanceEdit();
    return 0;
}

// Returns 1 when the press was used, including when it only changed the layer.
int EnhancePhotoWnd::redEyeButtonDown(WPARAM wParam, LPARAM lParam) {
    const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    const RECT inside{0, 0, CanvasWidth(), CanvasHeight()};
    HGLOBAL image = CurrentImage();
    if (!image || !PtInRect(&inside, p))
        return 0;
    // The tracker's handles keep their meaning under every tool.
    if (Tracker() && (Tracker()->HitMoveGrip(p.x, p.y) || Tracker()->HitRotateIcon(p.x, p.y)))
        return 0;
    SetFocus();
    POINT imagePoint = p;
    ClientToImage(&imagePoint, 1);
    int active = -1;
    {
        Locked doc(image);
        active = doc ? doc->activeLayer : -1;
    }
    const int hit = OrloLayerFromPoint(image, &imagePoint, 0);
    // A press on another layer just makes it active; the correction takes a second press. A point
    // over no layer still goes to the active one.
    if (hit >= 0 && hit != active) {
        SelectLayerAt(imagePoint);
        return 1;
    }
    if (redEyeMode_)
        redEyeClick(imagePoint);
    else
        redEyeStrokeDown(wParam, lParam);
    return 1;
}

void EnhancePhotoWnd::redEyeClick(POINT imagePoint) {
    SetCursor(ResLibrary::LoadCursor(kCursorRedEye));
    HGLOBAL image = CurrentImage();
    HGLOBAL layerImage = nullptr;
    int active = -1;
    {
        Locked doc(image);
        tagLAYER* layer = doc.layer(doc ? doc->activeLayer : -1);
        if (!layer || !layer->image)
            return;
        active = doc->activeLayer;
        layerImage = OrloHandleFromField(layer->image);
    }
    // The layer's own pixels, rows from its bottom; the detector counts from
    // the top. The mapping counts pixel edges: the clicked pixel's row from
    // the bottom is at.y - 1, so from the top it is layerHeight - at.y.
    POINT at = imagePoint;
    MapPointsFromImage(image, active, &at, 1);
    int layerHeight = 0;
    OrloDibGetSize(layerImage, nullptr, &layerHeight);
    RedEyeDetector detector;
    // For a layer 100 high, at.y = 100 gives row 0 at the top and at.y = 1 gives row 99 at the
    // bottom.
    if (detector.Detect(at.x, layerHeight - at.y, layerImage)) {
        // Fix changes the layer's pixels, so the copy for undo must exist first. It is taken only
        // after a successful detection, so a miss leaves no edit pending.
        if (!takePreEditCopy())
            return;
        startPendingPim(kPimRedEyeAuto, at);
        detector.Fix();
        CommitEnhanceEdit();
        return;
    }
    if (ResLibrary::MessageBox(kStrRedEyeNotFound, hwnd_, canvas_ids::kStrCaption, MB_YESNO | MB_ICONQUESTION) ==
        IDYES) {
        // On yes, later presses paint with the brush, and the screen is told so that its controls
        // match.
        redEyeMode_ = 0;
        if (EnhanceScreen* screen = ActiveEnhanceScreen())
            screen->SwitchRedEyeToManual();
    }
}

void EnhancePhotoWnd::redEyeStrokeDown(WPARAM wParam, LPARAM lParam) {
    // Without a copy there would be nothing to undo to, so the stroke does not start.
    if (!takePreEditCopy())
        return;
    // The brush library starts with the canvas's first stroke.
    if (!redEyeBrush_)
        redEyeBrush_ = new RedEyeBrushTool(hwnd_);
    UserWnd::SetCapture();
    // The brush gets the document and the scroll position before MapPoint converts the press with
    // them.
    redEyeBrush_->Prepare(CurrentImage(), ScrollX(), ScrollY());
    startPendingPim(kPimRedEyeStroke, redEyeBrush_->MapPoint(lParam));
    SetCursor(ResLibrary::LoadCursor(kCursorRedEye));
    redEyeBrush_->OnButtonDown(wParam, lParam);
    // From here on OnMouseMove and OnLButtonUp send their events to the brush.
    redEyeDrag_ = 1;
}

int EnhancePhotoWnd::takePreEditCopy() {
    // A copy already held is the state before the whole edit, so it is kept and not replaced by
    // half-edited pixels.
    if (preEdit_)
        return 1;
    HGLOBAL image = CurrentImage();
    Locked doc(image);
    tagLAYER* active = doc.layer(doc ? doc->activeLayer : -1);
    if (!active || !active->image)
        return 0;
    preEdit_ = OrloDibDuplicate(OrloHandleFromField(active->image));
    preEditOf_ = preEdit_ ? image : nullptr;
    return preEdit_ ? 1 : 0;
}

// At most one record is pending: an older one is freed first. None is made when PimIntact says no,
// and the later code copes with the null pointer.
void EnhancePhotoWnd::startPendingPim(int kind, POINT layerPoint) {
    dropPendingPim();
    if (!PimIntact())
        return;
    pendingPim_ = PimStepLog::NewStep(kind);
    if (!pendingPim_)
        return;
    PimStepLog::AddPoint(pendingPim_, layerPoint.x, layerPoint.y);
    if (kind == kPimRedEyeStroke) {
        // The stroke's brush size follows its point count in the record.
        const int32_t size = RedEyeBrushSize();
        // The size goes into bytes 4 to 7, right behind the 32-bit count at the start of the data.
        std::memcpy(pendingPim_->data + sizeof(int32_t), &size, sizeof size);
    }
}

// The condition is tested again because it may have changed since the step began. The record is
// either passed to the log or freed, so the pointer is cleared in both cases.
void EnhancePhotoWnd::appendPendingPim() {
    if (pendingPim_ && PimIntact())
        PimStepLog::Append(pendingPim_);
    else if (pendingPim_)
        FreeHistoryRecord(pendingPim_);
    pendingPim_ = nullptr;
}

// Clearing the pointer makes repeated calls harmless; the destructor, the revert and each new step
// all call this.
void EnhancePhotoWnd::dropPendingPim() {
    if (pendingPim_)
        FreeHistoryRecord(pendingPim_);
    pendingPim_ = nullptr;
}

}  // namespace enhance
