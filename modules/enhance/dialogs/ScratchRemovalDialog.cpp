/*
 * Lets the user tune a threshold and a radius against a pair of preview panes, then applies both
 * to the canvas photo. Attach looks up the open document, floats its selection and calls OnCreate,
 * which fills the labels, binds the sliders and builds the pair. After that, slider notices pass
 * through readSliders, which copies the positions into threshold_, radius_, the value labels and
 * the pair. Zoom commands touch the pair alone, while OK, Cancel and Close end in finish, which
 * reads the same two members.
 */
#include "ScratchRemovalDialog.h"

#include "EnhancePhotoWnd.h"
#include "EnhanceScreen.h"
#include "editing/LayerOps.h"
#include "support/DialogFrame.h"
#include "support/ModuleShell.h"

#include <cstdio>

namespace enhance {

namespace {

// Rows are indexed by the Label enum, as is kLabelErase, so all three must keep the same order. A
// string id of 0 marks a text that is set at run time, such as the zoom percentage.
constexpr create::SkinLabelSpec kLabelRows[ScratchRemovalDialog::kLabels] = {
    {"w_title", 367, 1, 5, 0x00FFFFFF},   {"w_percent", 0, 4, 5, 0x006B615E},
    {"w_orgnote", 368, 4, 7, 0x006B615E}, {"w_prenote", 369, 4, 7, 0x006B615E},
    {"w_threshold", 370, 4, 5, 0x006B615E}, {"w_thresholdnum", 0, 4, 6, 0x006B615E},
    {"w_radius", 371, 4, 5, 0x006B615E},  {"w_radiusnum", 0, 4, 6, 0x006B615E},
};
// What a label's old text is painted over with before the new one shows.
constexpr COLORREF kLabelErase[ScratchRemovalDialog::kLabels] = {
    kDialogTitleBand, 0x00E5E0DF, 0x00F3F1F0, 0x00F3F1F0, 0x00F3F1F0, 0x00F3F1F0, 0x00F3F1F0, 0x00F3F1F0,
};

constexpr create::SkinControlSpec kCaptionedButtons[] = {
    {"b_close", 326, 5, -1, 1},
    {"b_zoomout", 279, 5, -1, 1},
    {"b_zoomin", 364, 5, -1, 1},
};

// Both sliders: the track part 6 without arrows, anchored left and bottom.
constexpr create::SkinSliderSpec kThresholdSlider{"scr_threshold", 6, -1, 0, 9, 0, 128, 0, 0, 1};
constexpr create::SkinSliderSpec kRadiusSlider{"scr_radius", 6, -1, 0, 9, 1, 100, 3, 0, 1};

enum Command { kDlgClose = 2, kDlgOk = 6, kDlgCancel = 7, kDlgZoomIn = 10, kDlgZoomOut = 11 };

// Null when there is no active enhance screen, no canvas or no open image; the dialog then still
// opens, but its panes get no source.
HGLOBAL editingDocument() {
    EnhanceScreen* screen = ActiveEnhanceScreen();
    EnhancePhotoWnd* canvas = screen ? screen->EnhanceCanvas() : nullptr;
    return canvas ? canvas->CurrentImage() : nullptr;
}

// A selection is filtered alone: its part is lifted into the floating layer.
void floatSelection(HGLOBAL document) {
    // The mask is read under the lock, which is released again before FloatSelection works on the
    // same handle.
    int hasSelection = 0;
    if (auto* doc = static_cast<LayeredImage*>(GlobalLock(document))) {
        hasSelection = doc->selectionMask != 0 && doc->selectionKind != 0;
        GlobalUnlock(document);
    }
    // A negative index means no floating layer yet; an existing one is left alone, so reopening
    // the dialog does not float a second time.
    if (hasSelection && FindFloatLayer(document) < 0)
        FloatSelection(document);
}

}  // namespace

ScratchRemovalDialog::ScratchRemovalDialog() : SkinDialog(kScratchScreen) {}

ScratchRemovalDialog::~ScratchRemovalDialog() { delete pair_; }

// The selection has to float before OnCreate runs, because OnCreate hands the document to the
// preview pair.
HWND ScratchRemovalDialog::Attach(HWND window) {
    window_ = window;
    parent_ = DialogTopLevel(window);
    if (!window_)
        return nullptr;
    document_ = editingDocument();
    if (document_)
        floatSelection(document_);
    ShapeDialogRegion(window_, parent_, kDialogRegionPart);
    // With WS_CLIPCHILDREN, drawing on the dialog's own DC, as SetLabelText does, stays off the
    // child windows.
    SetWindowLongA(window_, GWL_STYLE, GetWindowLongA(window_, GWL_STYLE) | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
    OnCreate();
    return parent_;
}

// The layouts are captured first, since SetLabelText needs them to find its rectangle, and
// showZoom comes last because it asks the pair for its zoom.
int ScratchRemovalDialog::OnCreate() {
    for (int i = 0; i < kLabels; ++i) {
        labels_[i].layout.Capture(window_, kLabelRows[i].name, kLabelRows[i].anchor);
        labels_[i].text[0] = 0;
        if (kLabelRows[i].stringId)
            ResLibrary::LoadString(kLabelRows[i].stringId, labels_[i].text, kTextSize);
    }
    SkinDialogButton(this, "b_ok", kDialogOkImage, 6);
    SkinDialogButton(this, "b_cancel", kDialogCancelImage, 5);
    for (const auto& b : kCaptionedButtons) {
        char caption[1024] = {};
        TrlSetCaptionFormat(window_, b.name, 4);
        // When the string does not load, the control keeps the text it had.
        if (ResLibrary::LoadString(b.captionId, caption, sizeof caption))
            TrlSetControlText(window_, b.name, caption);
        TrlSetCaptionStyle(window_, b.name, 0);
    }
    original_.Capture(window_, "w_org", 6);
    preview_.Capture(window_, "w_pre", 6);
    create::BindSkinSlider(thresholdSlider_, window_, kThresholdSlider, 0, create::SliderPage::Keep);
    create::BindSkinSlider(radiusSlider_, window_, kRadiusSlider, 0, create::SliderPage::Keep);
    threshold_ = kThresholdSlider.position;
    radius_ = kRadiusSlider.position;
    // These literals must agree with the starting positions in the two slider specs, as
    // readSliders does not run until a slider sends a notice.
    SetLabelText(kThresholdValue, "0");
    SetLabelText(kRadiusValue, "3");

    pair_ = new ScratchPreviewPair();
    pair_->Create(window_, original_.rect, preview_.rect);
    if (document_)
        pair_->SetSource(document_);
    showZoom();
    return 1;
}

RECT ScratchRemovalDialog::LabelRect(int label) const {
    return label >= 0 && label < kLabels ? labels_[label].layout.Anchored(window_) : RECT{};
}

// Without a DC the text is still stored, and the next paint notice in OnNotify draws it.
void ScratchRemovalDialog::SetLabelText(int label, const char* text) {
    if (label < 0 || label >= kLabels || !text)
        return;
    HDC dc = window_ ? GetDC(window_) : nullptr;
    const RECT r = LabelRect(label);
    const create::SkinLabelSpec& row = kLabelRows[label];
    // The wipe needs the stored old text, so it must come before the copy below; the same font,
    // anchor and rectangle make it hit the same pixels.
    if (dc)
        DrawDialogText(dc, r, labels_[label].text, row.font, row.anchor, kLabelErase[label]);
    // lstrcpynA cuts longer text to 259 characters and ends it with a null.
    lstrcpynA(labels_[label].text, text, kTextSize);
    if (dc) {
        DrawDialogText(dc, r, labels_[label].text, row.font, row.anchor, row.colour);
        ReleaseDC(window_, dc);
    }
}

void ScratchRemovalDialog::showZoom() {
    char text[32];
    std::snprintf(text, sizeof text, "%d%%", pair_ ? pair_->GetZoom() : 100);
    SetLabelText(kPercent, text);
}

// Both sliders are read whichever one moved: with positions 40 and 5 the labels show "40" and "5",
// and the pair gets (40, 5).
void ScratchRemovalDialog::readSliders() {
    threshold_ = thresholdSlider_.GetPos();
    radius_ = radiusSlider_.GetPos();
    char text[16];
    std::snprintf(text, sizeof text, "%d", threshold_);
    SetLabelText(kThresholdValue, text);
    std::snprintf(text, sizeof text, "%d", radius_);
    SetLabelText(kRadiusValue, text);
    if (pair_)
        pair_->SetParameters(threshold_, radius_);
}

void ScratchRemovalDialog::finish(int ok) {
    EnhanceScreen* screen = ActiveEnhanceScreen();
    EnhancePhotoWnd* canvas = screen ? screen->EnhanceCanvas() : nullptr;
    if (ok && canvas) {
        // The operation is set up on the canvas with the final values first, then committed;
        // AfterEdit, which updates undo, redo and the thumbnail, runs only if the commit reports
        // success.
        canvas->PreviewOperation(kToolScratch, threshold_, radius_);
        if (canvas->CommitEnhanceEdit())
            screen->AfterEdit();
    }
    TrlEndDialogWith(name_, 0);
    // The panes and their views go with the dialog; the frame deletes this
    // object only when the next dialog opens.
    delete pair_;
    // The object outlives its panes, so the null keeps the destructor from deleting the pair twice
    // and makes showZoom and readSliders skip it.
    pair_ = nullptr;
    if (screen)
        screen->ShowDefaultOptionPanel();
}

int ScratchRemovalDialog::OnCommand(int id, int, int) {
    switch (id) {
    case kDlgZoomIn:
    case kDlgZoomOut:
        if (pair_)
            pair_->Zoom(id == kDlgZoomIn ? ZoomStep::In : ZoomStep::Out);
        showZoom();
        break;
    case kDlgOk: finish(1); break;
    case kDlgClose:
    case kDlgCancel: finish(0); break;
    default: break;
    }
    return 1;
}

// Answers 1 for the notices handled here, which are painting (3035, with the DC in param) and the
// two sliders, and 0 for the rest.
int ScratchRemovalDialog::OnNotify(HWND, UINT code, const char* name, LPARAM param) {
    if (code == 3035 && param) {
        HDC dc = reinterpret_cast<HDC>(param);
        // Each label lies on a band of its erase colour, so that drawing the
        // old text in that colour wipes it exactly.
        for (int i = 0; i < kLabels; ++i)
            FillDialogBand(dc, LabelRect(i), kLabelErase[i]);
        // Texts are drawn in a second pass, so a band that overlaps a neighbouring label cannot
        // cover its text.
        for (int i = 0; i < kLabels; ++i)
            DrawDialogText(dc, LabelRect(i), labels_[i].text, kLabelRows[i].font, kLabelRows[i].anchor,
                           kLabelRows[i].colour);
        return 1;
    }
    if ((code == 3074 || code == 3075) && name &&
        (lstrcmpiA(name, kThresholdSlider.name) == 0 || lstrcmpiA(name, kRadiusSlider.name) == 0)) {
        readSliders();
        return 1;
    }
    return 0;
}

}  // namespace enhance
