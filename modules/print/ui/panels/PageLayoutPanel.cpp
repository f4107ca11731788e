/*
 * Keeps the Page tab's controls, the printer model and the page view in step. OnCreate sets up the
 * controls and RefreshFromModel copies the model's state into them. In the other direction,
 * OnNotify takes changes of the lists and the slider, and Command takes the buttons; both write to
 * the model first and then have the canvas apply the layout. Cached values such as brand_, layout_
 * and mode_ tell a real change from a repeated one.
 */
#include "PageLayoutPanel.h"

#include "LayoutCanvas.h"
#include "PrintControlPanel.h"
#include "PrintFrame.h"
#include "PrinterModel.h"
#include "TemplatePreviewWnd.h"

#include "support/ModuleShell.h"

#include <cstdio>
#include <strings.h>

namespace print {
namespace {

constexpr int kKindPush = 1, kKindRadio = 2, kKindCheck = 3;
constexpr COLORREF kLabelColour = 0x00646464;
constexpr COLORREF kContentColour = 0x00AD3838;
constexpr COLORREF kComboColour = 0x00FF6058;
constexpr int kComboStyle = 7;

enum : int { kCodeOneFills = 254, kCodeDistinct = 255, kCodePicker = 256, kCodeCrop = 258, kCodeActual = 259 };
enum : int { kStrSizeSelect = 75, kStrGeneric = 107, kStrPicker = 269, kStrPhotoSize = 270, kStrSpacing = 271,
             kStrBySize = 272, kStrByCount = 273, kStrPhotosPerPage = 277, kStrPerPage = 278 };

constexpr char kModeBox[] = "cmb_large1";
constexpr char kLayoutBox[] = "cmb_large2";
constexpr char kSpacingBar[] = "scr_op_spacing";
constexpr char kSpacingLabel[] = "spacing";
constexpr char kContentLabel[] = "sizecontent";
constexpr char kPhotoSizeLabel[] = "photosize";

const PanelControlSpec kControls[] = {
    {"image_pt_27", -1, 5, 40, kKindRadio}, {"image_pt_28", -1, 5, 41, kKindRadio},
    {"pt_29", kStrPicker, 5, 24, kKindPush}, {"pt_31", -1, 9, 44, kKindCheck},
    {"pt_32", -1, 9, 45, kKindCheck},
};

// Shared by all panels. When set, it is called in place of the skin dialog and must answer the
// same way: layout index + 1, or 0 for no choice.
int (*g_pickerRunner)(HWND owner) = nullptr;

std::string resText(int id) {
    char text[512] = "";
    ResLibrary::LoadString(id, text, sizeof text);
    return text;
}

// A control may consist of up to three windows: the name itself and the same name with "_edt" and
// "_tgl". Parts that don't exist are skipped.
void enableControl(HWND screen, const char* name, int on) {
    for (std::string part : {std::string(name), std::string(name) + "_edt", std::string(name) + "_tgl"})
        if (HWND w = TrlFindControl(screen, part.c_str()))
            EnableWindow(w, on ? TRUE : FALSE);
}

void label(HWND screen, const char* name, const std::string& text, COLORREF colour) {
    TrlSetCaptionFormat(screen, name, DT_LEFT | DT_VCENTER);
    TrlSetControlText(screen, name, text.c_str());
    TrlSetCaptionColor(screen, name, 0, colour);
}

}  // namespace

void PageLayoutPanel::SetPickerRunner(int (*runner)(HWND owner)) { g_pickerRunner = runner; }

PageLayoutPanel::PageLayoutPanel() : PrintSubPanel("pt_page") {}

PageLayoutPanel::~PageLayoutPanel() { delete preview_; }

int PageLayoutPanel::OnCreate() {
    label(window_, "sizeselect", resText(kStrSizeSelect), kLabelColour);
    label(window_, kPhotoSizeLabel, resText(kStrPhotoSize), kLabelColour);
    label(window_, kContentLabel, "", kContentColour);
    label(window_, kSpacingLabel, "", kLabelColour);
    for (const PanelControlSpec& spec : kControls) {
        // A string id of -1 leaves the control's text as it is.
        if (spec.stringId >= 0)
            TrlSetControlText(window_, spec.name, resText(spec.stringId).c_str());
        TrlSetCaptionStyle(window_, spec.name, 0);
        // Composed button rows start at id 33, so "pt_29" with image 24 keeps the look its skin
        // gives it.
        if (spec.image > 32)
            ComposePanelButton(this, spec);
    }
    LOGFONTA font = {};
    const bool haveFont = ResLibrary::GetLogFont(&font, 0) != 0;
    for (SkinCombo* combo : {&modes_, &layouts_}) {
        combo->Attach(window_, combo == &modes_ ? kModeBox : kLayoutBox);
        combo->AddStyle(kComboStyle);
        combo->SetColor(kComboColour);
        combo->SetMargin(0);
        if (haveFont)
            combo->SetFont(font);
    }
    spacing_.Attach(window_, kSpacingBar, 6, -1, 0, nullptr);
    // The slider runs against the photo percentage: position 1 stands for 100 percent and position
    // 100 for 1 percent. Each conversion in this class is 101 minus the value.
    spacing_.SetRange(1, 100, 1);
    spacing_.SetPos(1, 1);
    TrlEnableScroll(window_, kSpacingBar, 0);
    spacing_.CaptureLayout();
    spacing_.Show(SW_SHOW);
    RECT at = {};
    if (TrlGetControlRect(window_, "previewwnd", &at)) {
        preview_ = new TemplatePreviewWnd(model_);
        if (preview_->CreatePreview(window_, &at)) {
            preview_->Refresh(1);
            ShowWindow(preview_->GetHwnd(), SW_SHOW);
        }
    }
    // These two defaults are what a panel without a printer goes on showing; otherwise
    // RefreshFromModel replaces them below.
    TrlSetCheck(window_, "pt_31", 1);
    TrlCheckRadio(window_, "image_pt_28");
    modes_.AddItem(resText(kStrBySize).c_str());
    modes_.AddItem(resText(kStrByCount).c_str());
    if (model_)
        modes_.SelectItem(model_->SizeByPercentage() ? 1 : 0, 1);
    // Having no printer is not a failure: the whole panel is disabled and creation still reports
    // success.
    if (!model_ || model_->GetPrinterCount() == 0) {
        EnableWindow(window_, FALSE);
        return 1;
    }
    RefreshFromModel();
    return 1;
}

// Brings every control in line with the model. The steps that depend on brand, paper or
// orientation run only when one of these differs from the cached copy; the rest runs on each call.
void PageLayoutPanel::RefreshFromModel() {
    if (!model_ || model_->GetPrinterCount() == 0)
        return;
    if (brand_ != model_->GetBrand() || paper_ != model_->GetTemplatePaperName() || portrait_ != model_->IsPortrait()) {
        brand_ = model_->GetBrand();
        paper_ = model_->GetTemplatePaperName();
        portrait_ = model_->IsPortrait();
        // Set when the brand differs, ignoring case, from the text of string 107. While it is set,
        // the picker button, the preview and the layout list are disabled.
        notGeneric_ = strcasecmp(brand_.c_str(), resText(kStrGeneric).c_str()) != 0;
        // Forces the comparison with the current layout further down to see a change, so the list
        // selection is made afresh for the new paper.
        layout_ = -1;
        FillLayouts();
        enableControl(window_, "pt_29", !notGeneric_);
        if (preview_)
            EnableWindow(preview_->GetHwnd(), !notGeneric_);
    }
    DrawSizeContent();
    // Must be stored before ShowMode, which reads it to choose the visible controls and the
    // wording of the list.
    mode_ = model_->SizeByPercentage() ? 1 : 0;
    modes_.SelectItem(mode_, 1);
    if (model_->DistinctPhotos())
        TrlCheckRadio(window_, "image_pt_28");
    else
        TrlCheckRadio(window_, "image_pt_27");
    if (layout_ != model_->GetCurrentLayout()) {
        layout_ = model_->GetCurrentLayout();
        if (layouts_.GetCount() > 0)
            layouts_.SelectItem(layout_, 1);
    }
    if (preview_)
        preview_->Refresh(1);
    TrlSetCheck(window_, "pt_31", model_->CropToFill());
    TrlSetCheck(window_, "pt_32", model_->ActualSize());
    // A photo percentage of 80 puts the slider at 21.
    spacing_.SetPos(101 - model_->PhotoPercentage(), 1);
    // Comes after mode_ is updated because it fills the list again, and the entries' text depends
    // on the mode.
    ShowMode();
}

void PageLayoutPanel::RefreshCurrent() { DrawSizeContent(); }

// The slider and its label show only while layouts are listed by photo count.
void PageLayoutPanel::ShowMode() {
    const int byCount = mode_ == 1;
    spacing_.Show(byCount ? SW_SHOW : SW_HIDE);
    if (HWND w = TrlFindControl(window_, kSpacingLabel))
        ShowWindow(w, byCount ? SW_SHOW : SW_HIDE);
    DrawSpacing();
    TrlSetControlText(window_, kPhotoSizeLabel, resText(byCount ? kStrPhotosPerPage : kStrPhotoSize).c_str());
    // Entries read as sizes in one mode and as photo counts in the other, so a mode change needs
    // the list rebuilt.
    FillLayouts();
}

// Entries are added in layout order, one for each layout, so a list index can be passed to the
// model as a layout index unchanged.
void PageLayoutPanel::FillLayouts() {
    layouts_.ResetContent();
    const int count = model_ ? model_->GetLayoutCount() : 0;
    for (int i = 0; i < count; ++i) {
        char text[256] = "";
        if (mode_ == 1) {
            std::snprintf(text, sizeof text, "%d %s", model_->GetPhotosPerPage(i), resText(kStrPerPage).c_str());
        } else {
            model_->GetLayoutSizeText(text, sizeof text, i, 100);
        }
        layouts_.AddItem(text);
    }
    // With no layouts there is nothing to select, so the text is cleared explicitly.
    if (count == 0)
        layouts_.SetText("");
    else
        layouts_.SelectItem(model_->GetCurrentLayout(), 1);
    layouts_.Enable(!notGeneric_);
}

// Without a canvas the label is emptied rather than left with an old size.
void PageLayoutPanel::DrawSizeContent() {
    char text[256] = "";
    if (canvas_)
        canvas_->SizeText(text, sizeof text);
    TrlSetControlText(window_, kContentLabel, text);
}

void PageLayoutPanel::DrawSpacing() {
    char text[64] = "";
    // The resource string itself is the printf format and receives one int, so a translated text
    // must keep a matching integer conversion and add no others. A percentage of 75 shows as 26;
    // without a model the value is 1.
    std::snprintf(text, sizeof text, resText(kStrSpacing).c_str(), model_ ? 101 - model_->PhotoPercentage() : 1);
    TrlSetControlText(window_, kSpacingLabel, text);
}

// Call it after the model has changed. The canvas applies the layout first, because the size label
// is read from the canvas.
void PageLayoutPanel::Relayout() {
    if (canvas_)
        canvas_->ApplyLayout();
    DrawSizeContent();
}

// A negative mode means the list has no selection, and the current mode again needs no work. Like
// the two handlers below, it uses model_ without a test and relies on OnNotify and Command having
// returned early when there is none.
void PageLayoutPanel::OnSizeModeChanged(int mode) {
    if (mode < 0 || mode == mode_)
        return;
    mode_ = mode;
    model_->SetSizeByPercentage(mode == 1);
    ShowMode();
    if (mode == 1)
        spacing_.SetPos(101 - model_->PhotoPercentage(), 1);
    Relayout();
}

// Reached from both the layout list and the picker. The index is read back from the model, so the
// list shows what the model holds, whichever way the choice was made.
void PageLayoutPanel::OnLayoutChosen(int index) {
    model_->SelectLayout(index);
    layout_ = model_->GetCurrentLayout();
    layouts_.SelectItem(layout_, 1);
    if (preview_)
        preview_->Refresh(1);
    Relayout();
}

void PageLayoutPanel::OnSpacingChanged(int value) {
    // The slider reports while moving and again when it stops; an unchanged value ends here and
    // spares a second relayout.
    if (101 - value == model_->PhotoPercentage())
        return;
    model_->SetPhotoPercentage(101 - value);
    DrawSpacing();
    Relayout();
}

// Notices are ignored without a printer, which is also what lets the handlers use the model
// freely.
int PageLayoutPanel::OnNotify(HWND, UINT code, const char* name, LPARAM) {
    if (!name || !model_ || model_->GetPrinterCount() == 0)
        return 0;
    if (code == TRLN_COMBOCHANGED && lstrcmpiA(name, kModeBox) == 0) {
        OnSizeModeChanged(modes_.GetSelection(nullptr, 0));
        return 1;
    }
    if (code == TRLN_COMBOCHANGED && lstrcmpiA(name, kLayoutBox) == 0) {
        OnLayoutChosen(layouts_.GetSelection(nullptr, 0));
        return 1;
    }
    if ((code == TRLN_SCROLLING || code == TRLN_SCROLLED) && lstrcmpiA(name, kSpacingBar) == 0) {
        OnSpacingChanged(spacing_.GetPos());
        return 1;
    }
    return 0;
}

int PageLayoutPanel::Command(int code) {
    if (!model_ || model_->GetPrinterCount() == 0)
        return 0;
    switch (code) {
    case kCodeOneFills:
    case kCodeDistinct:
        // The model and the canvas each keep this flag, so both are set before the layout is
        // applied.
        model_->SetDistinctPhotos(code == kCodeDistinct);
        if (canvas_) {
            canvas_->SetDistinctPhotos(code == kCodeDistinct);
            canvas_->ApplyLayout();
        }
        return 1;
    case kCodePicker: {
        // The button is disabled in this state, but the code can also arrive without a click, as
        // the print script sends it. It counts as taken and opens nothing.
        if (notGeneric_)
            return 1;
        HWND owner = frame_ ? GetParent(frame_->GetHwnd()) : GetParent(window_);
        const int result = g_pickerRunner ? g_pickerRunner(owner) : TrlRunDialog(owner, "pt_layoutdlg");
        // An answer of 3 chooses layout 2; 0 leaves the layout and the page untouched.
        if (result > 0)
            OnLayoutChosen(result - 1);
        return 1;
    }
    case kCodeCrop:
        // Reads the check box as it stands now, then gives the canvas the value the model holds.
        model_->SetCropToFill(TrlGetCheck(window_, "pt_31"));
        if (canvas_)
            canvas_->SetCropToFill(model_->CropToFill());
        Relayout();
        return 1;
    case kCodeActual:
        // Works like the crop box: check box to model, model to canvas, then a relayout that also
        // renews the size label.
        model_->SetActualSize(TrlGetCheck(window_, "pt_32"));
        if (canvas_)
            canvas_->SetActualSize(model_->ActualSize());
        Relayout();
        return 1;
    default:
        return 0;
    }
}

}  // namespace print
