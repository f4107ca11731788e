/*
 * Provides the create module's effect dialogs and connects them to the effect runner. The level
 * dialog shows one preview per strength band and ends with the number of the one double-clicked.
 * The progress dialog starts the worker thread, draws its progress and ends when the worker
 * reports. Dialog and worker share the current effect job and two events, one to ask for a stop
 * and one to say that the worker has finished, and the events may be closed only after the second
 * is set.
 */
#include "CreateDialogs.h"

#include "CreateEffects.h"
#include "CreateIds.h"
#include "EffectRunner.h"
#include "EffectsPanel.h"
#include "OptionPanelMakers.h"
#include "TextEffectDialog.h"
#include "editing/PhotoEditWnd.h"
#include "orlo/OrloDLL.h"
#include "support/AppShell.h"
#include "support/DialogFrame.h"
#include "support/ModuleShell.h"
#include "support/ScopedResFont.h"
#include "support/SkinBar.h"
#include "support/SkinTables.h"

#include <cstdio>

namespace create {

namespace {

constexpr int kStrLevelLabel = 1444;
constexpr int kStrProgressTitle = 552;
constexpr int kLabelFont = 1;
constexpr COLORREF kLabelColour = 0xFFFFFF;
constexpr int kSampleImage = 5;       // the picture the previews are made from
constexpr int kPastelImages = 6;      // ready-made previews of effect 103
constexpr int kBarImage = 7;          // state 0 the fill, state 1 its right end
constexpr int kCancelImage = 24;
constexpr int kReadyMadeEffect = 103;
constexpr COLORREF kGridBackground = 0xE5E3E2;
constexpr SkinSliderSpec kDialogSlider{"scr_dlg_thumb", -1, -1, 1, 14, 0, 2, 0, 1, 3};

void runProgressDialog(HWND owner) {
    SelectModuleSkin();
    TrlRunDialog(owner ? owner : ShellModuleWindow(), kProgressScreen);
}

HGLOBAL runCanvasEffect(HGLOBAL dib, int code, int level, int threaded) {
    // Set before the effect runs, because ProgressDialog::start copies this window into the job as
    // the one to notify.
    SetEffectNotifyWindow(ShellModuleWindow());
    return RunEffect(dib, code, level, threaded);
}

}  // namespace

// Draws from the rectangle's upper left corner with a transparent background, so the skin shows
// through. The text is neither wrapped nor clipped to the rectangle.
void DrawDialogLabel(HDC dc, const RECT& rect, const char* text, int font, COLORREF colour) {
    const ScopedResFont chosen(dc, font);
    SetTextColor(dc, colour);
    SetBkMode(dc, TRANSPARENT);
    TextOutA(dc, rect.left, rect.top, text, lstrlenA(text));
}

// The caller receives a new object; a slot without a dialog gives null.
SkinScreen* MakeCreateDialog(int slot) {
    if (slot == kEffectLevelSlot)
        return new EffectLevelDialog();
    if (slot == kProgressSlot)
        return new ProgressDialog();
    if (slot == kTextEffectSlot)
        return new TextEffectDialog();
    if (slot == kPimNoticeSlot)
        return new SkinHintPopup(kPimNoticeScreen);
    return nullptr;
}

// Registers the effects panel and the two callbacks through which an effect is run and its
// progress dialog opened.
void InstallCreateEffects() {
    RegisterOptionPanel("cr_effect", []() -> OptionPanel* { return new EffectsPanel(); });
    SetCanvasEffectRunner(&runCanvasEffect);
    SetEffectProgressScreen(&runProgressDialog);
    StartEffectScript();
}

// ---- the effect-level dialog ----

EffectLevelDialog::EffectLevelDialog(const char* name) : SkinDialog(name) {}

EffectLevelDialog::~EffectLevelDialog() { delete grid_; }

HWND EffectLevelDialog::Attach(HWND window) {
    window_ = window;
    parent_ = DialogTopLevel(window);
    if (!window_)
        return nullptr;
    // The lower-right corner goes to the anchor: the level button's lower left.
    RECT r{};
    ::GetWindowRect(parent_, &r);
    const POINT anchor = EffectDialogAnchor();
    // For an anchor at 600, 500 and a dialog of 200 by 150, the upper left corner lands at 400,
    // 350. The size is left alone.
    SetWindowPos(parent_, nullptr, anchor.x - (r.right - r.left), anchor.y - (r.bottom - r.top), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW);
    ShapeDialogRegion(window_, parent_, kDialogRegionPart);
    // Needs window_, and comes after the move and the shaping so that the grid is created in a
    // dialog already in its place.
    OnCreate();
    return parent_;
}

int EffectLevelDialog::OnCreate() {
    SetWindowLongA(window_, GWL_STYLE, GetWindowLongA(window_, GWL_STYLE) | WS_CLIPCHILDREN | WS_CLIPSIBLINGS);
    for (int i = 0; i < 6; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "thumb_%d", i);
        cells_[i].Capture(window_, name, 6);
    }
    label_.Capture(window_, "intensity", 5);
    ResLibrary::LoadString(kStrLevelLabel, labelText_, sizeof labelText_);
    BindSkinSlider(slider_, window_, kDialogSlider, 0);

    grid_ = new ThumbGridWnd;
    const RECT& c0 = cells_[0].rect;
    grid_->SetCellSize(c0.right - c0.left, c0.bottom - c0.top, -1);
    // The gap is what lies between two cells beyond the cell itself: cell 0 at 10 with a width of
    // 60 and cell 1 at 78 give 8. Cell 1 is the neighbour to the right, cell 2 the one below.
    grid_->SetGaps(cells_[1].rect.left - c0.left - (c0.right - c0.left),
                   cells_[2].rect.top - c0.top - (c0.bottom - c0.top));
    grid_->SetItemsPerRow(2);
    // Runs from the corner of cell 0 to the far corner of cell 5, which is three rows of two.
    RECT area{c0.left, c0.top, cells_[5].rect.right, cells_[5].rect.bottom};
    grid_->Create(window_, &area, nullptr, WS_VISIBLE);
    grid_->Layout();
    grid_->SetNotifyTarget(ShellModuleWindow());
    addItems();
    return 1;
}

// Answers a new picture for one strength band, or null. Effect 103 is not computed: its ready-made
// picture is duplicated, so the skin table's own block is not given away. Other effects run on the
// sample at the middle of the band, so band 3 uses level 35 and is labelled "30-40".
HGLOBAL EffectLevelDialog::Preview(int code, int band) {
    if (code == kReadyMadeEffect) {
        HGLOBAL ready = TheSkinStateTable().Find(kPastelImages, band);
        return ready ? OrloDibDuplicate(ready) : nullptr;
    }
    HGLOBAL sample = TheSkinStateTable().Find(kSampleImage, 0);
    return sample ? RunEffect(sample, code, 10 * band + 5, 0) : nullptr;
}

void EffectLevelDialog::addItems() {
    // Without the sample the grid stays empty and the slider keeps its settings, for effect 103 as
    // well.
    if (!TheSkinStateTable().Find(kSampleImage, 0))
        return;
    const int code = CurrentEffectCode();
    for (int i = 0; i < kBands; ++i) {
        ThumbItemDesc d{};
        d.source = Preview(code, i);
        std::snprintf(d.name, sizeof d.name, "%d-%d", 10 * i, 10 * i + 10);
        grid_->AddItem(&d, 1);
    }
    grid_->Refresh();
    // Three rows are visible and the first of them can be row 0 to 2, which reaches five rows, or
    // ten cells at two per row.
    slider_.SetPage(3, 1);
    slider_.SetRange(0, 2, 1);
}

// Command 2 ends the dialog with 0, a result no cell can give; see OnMessage.
int EffectLevelDialog::OnCommand(int id, int, int) {
    if (id == 2)
        TrlEndDialogWith(name_, 0);
    return 1;
}

int EffectLevelDialog::OnNotify(HWND, UINT code, const char* name, LPARAM param) {
    if (code == 3035 && param) {
        DrawDialogLabel(reinterpret_cast<HDC>(param), label_.Anchored(window_), labelText_, kLabelFont, kLabelColour);
    } else if ((code == 3074 || code == 3075) && name && lstrcmpiA(name, kDialogSlider.name) == 0 && grid_) {
        // The slider's position is the row to show at the top, with no conversion.
        grid_->ScrollToRow(static_cast<int>(param));
    }
    return 1;
}

int EffectLevelDialog::OnMessage(HWND, UINT msg, WPARAM, LPARAM lParam) {
    // One is added so that the first cell, index 0, ends the dialog with 1 and is not taken for a
    // cancel.
    if (msg == kMsgGridDoubleClick)
        TrlEndDialogWith(name_, static_cast<int>(lParam) + 1);
    return 1;
}

// ---- the progress dialog ----

ProgressDialog::ProgressDialog(const char* name) : SkinDialog(name) {}

// Progress is detached first, so that none is sent to a dialog that is going away.
ProgressDialog::~ProgressDialog() {
    DetachEffectProgress();
    closeEvents();
}

HWND ProgressDialog::Attach(HWND window) {
    window_ = window;
    parent_ = DialogTopLevel(window);
    if (!window_)
        return nullptr;
    ShapeDialogRegion(window_, parent_, kDialogRegionPart);
    OnCreate();
    return parent_;
}

int ProgressDialog::OnCreate() {
    SetWindowLongA(window_, GWL_STYLE, GetWindowLongA(window_, GWL_STYLE) | WS_CLIPCHILDREN);
    bar_.Capture(window_, "progressbar", 6);
    title_.Capture(window_, "progresstitle", 5);
    ResLibrary::LoadString(kStrProgressTitle, titleText_, sizeof titleText_);
    cancelWindow_ = TrlFindControl(window_, "cancel");
    if (cancel_.Capture(window_, "cancel", 6)) {
        TrlSetCaptionFormat(window_, "cancel", 4);
        TrlSetCaptionStyle(window_, "cancel", 0);
        const SIZE size = TheSkinStateTable().MeasureItem(kCancelImage, 0, 0);
        if (size.cx > 0 && size.cy > 0) {
            // The button takes the size of its picture while its lower right corner stays put: a
            // right edge at 200 and a picture 60 wide give a left edge at 140.
            RECT r = cancel_.rect;
            r.left = r.right - size.cx;
            r.top = r.bottom - size.cy;
            MoveWindowIfChanged(cancelWindow_, &r, 1);
        }
        for (int state = 0; state < 3; ++state)
            if (HGLOBAL image = TheSkinStateTable().Find(kCancelImage, state))
                SetButtonStateImage("cancel", state, 0, image);
    }
    // The hook is a static function, so the dialog passes itself as the context that hook() casts
    // back.
    TrlSetScreenHook(name_, &ProgressDialog::hook, this);
    // The worker does not start here; OnNotify starts it on notice 3037, once the dialog exists.
    started_ = 0;
    percent_ = 0;
    cancelEvent_ = doneEvent_ = nullptr;
    return 1;
}

int ProgressDialog::hook(HWND, UINT msg, WPARAM wParam, LPARAM, void* context) {
    // The worker's progress arrives as a post to the dialog's window, so the
    // bar is always drawn on the dialog's own thread.
    if (msg == kMsgEffectProgress) {
        static_cast<ProgressDialog*>(context)->SetProgress(static_cast<int>(wParam));
        return 1;
    }
    return 0;
}

// Fills in the job and attaches the progress window before the thread begins, since the worker may
// use them from its first moment.
void ProgressDialog::start() {
    started_ = 1;
    cancelEvent_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    // Resets itself after one wait, so a second wait on it would not return. OnMessage therefore
    // closes and clears the events straight after waiting.
    doneEvent_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    EffectJob* job = CurrentEffectJob();
    job->cancelEvent = cancelEvent_;
    job->doneEvent = doneEvent_;
    job->notifyWindow = EffectNotifyWindow() ? EffectNotifyWindow() : ShellModuleWindow();
    AttachEffectProgress(window_);
    // The runtime closes a _beginthread handle when the thread ends, so the handle is no good for
    // waiting and doneEvent_ is used instead.
    _beginthread(CurrentEffectWorker(), 0, job);
}

RECT ProgressDialog::BarRect() const { return bar_.Anchored(window_); }

int ProgressDialog::FilledRight() const {
    const RECT r = BarRect();
    // Multiplies before dividing to keep the fraction: a bar from 20 to 220 at 45 percent ends at
    // 20 + 200 * 45 / 100 = 110.
    return r.left + (r.right - r.left) * percent_ / 100;
}

void ProgressDialog::drawBar(HDC dc, int from, int to) {
    DrawSkinBarSpan(dc, BarRect(), kBarImage, from, to);
}

// The bar only grows; repeated, smaller or out-of-range values are dropped. Only the new span is
// drawn, from 40 to 55 for instance, and percent_ is kept even without a window to draw in.
void ProgressDialog::SetProgress(int percent) {
    if (percent <= percent_ || percent < 0 || percent > 100)
        return;
    if (IsAlive()) {
        HDC dc = GetDC(window_);
        drawBar(dc, percent_, percent);
        ReleaseDC(window_, dc);
    }
    percent_ = percent;
}

void ProgressDialog::drawTitle(HDC dc) {
    DrawDialogLabel(dc, title_.Anchored(window_), titleText_, kLabelFont, kLabelColour);
}

int ProgressDialog::OnNotify(HWND, UINT code, const char*, LPARAM param) {
    if (code == 3035 && param) {
        auto dc = reinterpret_cast<HDC>(param);
        drawTitle(dc);
        // A repaint draws the whole filled part again, since SetProgress adds only the latest
        // span.
        drawBar(dc, 0, percent_);
    } else if (code == 3037 && !started_) {
        start();
    }
    return 1;
}

int ProgressDialog::OnCommand(int id, int, int) {
    // Close and Cancel only ask: the dialog ends when the worker reports.
    if ((id == 2 || id == 7) && cancelEvent_)
        SetEvent(cancelEvent_);
    return 1;
}

void ProgressDialog::closeEvents() {
    if (cancelEvent_)
        CloseHandle(cancelEvent_);
    if (doneEvent_)
        CloseHandle(doneEvent_);
    // Cleared so that a later call, from the destructor for example, does not close the handles
    // again.
    cancelEvent_ = doneEvent_ = nullptr;
}

int ProgressDialog::OnMessage(HWND, UINT msg, WPARAM wParam, LPARAM) {
    if (msg == kMsgEffectWorkerDone) {
        // The worker set the done event before it posted: it has left the effect.
        if (doneEvent_)
            WaitForSingleObject(doneEvent_, INFINITE);
        DetachEffectProgress();
        closeEvents();
        // The worker's result becomes the dialog's result.
        TrlEndDialogWith(name_, static_cast<int>(wParam));
    } else if (msg == kMsgScreenDestroyed) {
        // The window is going while the worker may still run: ask it to stop, then wait until it
        // has left before closing the events it uses. After a normal end both handles are already
        // null and neither step happens.
        if (cancelEvent_)
            SetEvent(cancelEvent_);
        if (doneEvent_)
            WaitForSingleObject(doneEvent_, INFINITE);
        DetachEffectProgress();
        closeEvents();
    }
    return 1;
}

}  // namespace create
