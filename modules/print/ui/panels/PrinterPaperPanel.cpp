/*
 * Carries the choices made in the printer, brand and paper combos to the printer model, then
 * brings the page view, rulers and toolbar in line with what the model answers. The combos depend
 * on each other from top to bottom: the brand decides which papers are listed, and ApplyPaper
 * hands over whatever brand and paper are selected, so lists are refilled before it is called.
 * RefreshFromModel works the other way and sets the combos from the model. The event handlers do
 * nothing while the model is missing or has no printers.
 */
#include "PrinterPaperPanel.h"

#include "LayoutCanvas.h"
#include "BjDriverExtension.h"
#include "PaperCatalog.h"
#include "PrintControlPanel.h"
#include "PrintFrame.h"
#include "PrintOptions.h"
#include "PrinterModel.h"

#include "support/ModuleShell.h"

#include <cstring>
#include <string>
#include <strings.h>

namespace print {
namespace {

constexpr int kKindPush = 1, kKindCheck = 3;
constexpr COLORREF kLabelColour = 0x00646464;
constexpr COLORREF kComboColour = 0x00FF6058;
constexpr int kComboStyle = 7;

enum : int { kCodeProperties = 250, kCodePosition = 251, kCodePim = 252, kCodeBorderless = 253 };
enum : int { kStrPrinter = 71, kStrNoPrinter = 85, kStrPimGone = 102, kStrCaption = 51, kStrGeneric = 107,
             kStrPaperType = 259, kStrPaperSize = 260 };

constexpr char kPrinterBox[] = "cmb_large1";
constexpr char kBrandBox[] = "cmb_large2";
constexpr char kNameBox[] = "cmb_medium";
constexpr char kBorderless[] = "pt_26";
constexpr char kPimBox[] = "pt_25";

const PanelLabelSpec kLabels[] = {
    {"printer", kStrPrinter, 0, 5, kLabelColour},
    {"papertype", kStrPaperType, 0, 5, kLabelColour},
    {"papersize", kStrPaperSize, 0, 5, kLabelColour},
};

const PanelControlSpec kControls[] = {
    {kBorderless, -1, 5, 38, kKindCheck},
    {"pt_23", -1, 9, 36, kKindPush},
    {"pt_24", -1, 9, 37, kKindPush},
    {kPimBox, -1, 9, 43, kKindCheck},
};

std::string resText(int id) {
    char text[512] = "";
    ResLibrary::LoadString(id, text, sizeof text);
    return text;
}

// The skin's windows of a control: its own, its inner edit, a combo's parts.
void showControl(HWND screen, const char* name, int on) {
    // Parts that have no window are skipped, so one call serves plain controls and combos alike.
    for (std::string part : {std::string(name), std::string(name) + "_edt", std::string(name) + "_tgl"})
        if (HWND w = TrlFindControl(screen, part.c_str()))
            ShowWindow(w, on ? SW_SHOW : SW_HIDE);
}

void enableControl(HWND screen, const char* name, int on) {
    for (std::string part : {std::string(name), std::string(name) + "_edt", std::string(name) + "_tgl"})
        if (HWND w = TrlFindControl(screen, part.c_str()))
            EnableWindow(w, on ? TRUE : FALSE);
}

// Shows the wait cursor while a change is applied.
class WaitCursor {
public:
    WaitCursor() { SetCursor(LoadCursorA(nullptr, IDC_WAIT)); }
    // Runs when the enclosing block ends, so the arrow comes back however the block is left.
    ~WaitCursor() { SetCursor(LoadCursorA(nullptr, IDC_ARROW)); }
};

}  // namespace

// Selects the model's paper in the generic list (callers that keep it).
static void selectCurrentPaper(SkinCombo& names, PrinterModel* model) {
    // A null name, or one that is not in the list, leaves the selection on the item FillPaperNames
    // chose.
    if (const char* paper = model->GetPaperName(model->GetCurrentPaper())) {
        const int at = names.FindString(paper);
        if (at >= 0)
            names.SelectItem(at, 1);
    }
}

// `mini` picks the name given to the base class and is kept, because the print matching box is
// left out of later steps as well.
PrinterPaperPanel::PrinterPaperPanel(int mini) : PrintSubPanel(mini ? "pt_miniprinter" : "pt_printer"), mini_(mini) {}

int PrinterPaperPanel::OnCreate() {
    SetupLabels();
    for (const PanelControlSpec& spec : kControls) {
        if (mini_ && std::strcmp(spec.name, kPimBox) == 0)
            continue;
        TrlSetCaptionStyle(window_, spec.name, 0);
        if (spec.image > 32)
            ComposePanelButton(this, spec);
    }
    // The combos are attached before ApplyHidden runs, since MoveItem recognises them by their
    // names.
    SetupCombo(printers_, kPrinterBox);
    SetupCombo(brands_, kBrandBox);
    SetupCombo(names_, kNameBox);
    // Both boxes start hidden; their updates decide.
    showControl(window_, kBorderless, 0);
    showControl(window_, kPimBox, 0);
    TrlSetCheck(window_, kPimBox, 1);
    pim_.SetTicked(true);
    ApplyHidden();
    // The order matters: the paper list depends on the selected brand, and ApplyPaper reads the
    // selections. Without selectCurrentPaper in between, the first paper of the list would be
    // handed to the model in place of the printer's own.
    if (model_ && model_->GetPrinterCount() > 0) {
        FillPrinters();
        FillBrands();
        FillPaperNames();
        // Opening the window keeps the printer's paper.
        selectCurrentPaper(names_, model_);
        ApplyPaper(1);
        UpdateBorderlessBox();
        UpdatePimBox();
    } else {
        // With no printer the combos only carry a text, and the whole panel is disabled along with
        // its controls.
        for (const char* name : {kPrinterBox, kBrandBox, kNameBox, kBorderless, "pt_23", "pt_24", kPimBox})
            enableControl(window_, name, 0);
        printers_.SetText(resText(kStrNoPrinter).c_str());
        brands_.SetText("");
        EnableWindow(window_, FALSE);
    }
    return 1;
}

void PrinterPaperPanel::SetupLabels() {
    for (const PanelLabelSpec& label : kLabels) {
        TrlSetCaptionFormat(window_, label.control, DT_LEFT | DT_VCENTER);
        TrlSetControlText(window_, label.control, resText(label.stringId).c_str());
        TrlSetCaptionColor(window_, label.control, 0, label.colour);
    }
}

void PrinterPaperPanel::SetupCombo(SkinCombo& combo, const char* name) {
    combo.Attach(window_, name);
    combo.AddStyle(kComboStyle);
    combo.SetColor(kComboColour);
    combo.SetMargin(0);
    LOGFONTA font = {};
    // The combo keeps the font it has when no font description can be loaded.
    if (ResLibrary::GetLogFont(&font, 0))
        combo.SetFont(font);
}

// The hide options take controls away and close the gaps they leave.
void PrinterPaperPanel::ApplyHidden() {
    // Without a frame there are no options to read, and everything stays in place.
    const PrintOptions* options = frame_ ? &frame_->Options() : nullptr;
    if (!options || !(options->hidePrinter || options->hidePaperBrand || options->hidePaperName))
        return;
    // Must follow the order of PrinterPanelItem, since the same index is used for the name, the
    // rectangle and the shown flag.
    static const char* const kItems[kPrinterPanelItems] = {"printer",   kPrinterBox, "papertype", kBrandBox,
                                                           kBorderless, "papersize",  kNameBox};
    PrinterPanelPlaces places;
    for (int i = 0; i < kPrinterPanelItems; ++i)
        TrlGetControlRect(window_, kItems[i], &places.rect[i]);
    // The measured places are kept beside the moved ones, so that only controls whose rectangle
    // really changed are moved.
    PrinterPanelPlaces moved = places;
    ApplyHideOptions(&moved, options->hidePrinter, options->hidePaperBrand, options->hidePaperName);
    for (int i = 0; i < kPrinterPanelItems; ++i) {
        if (!moved.shown[i])
            showControl(window_, kItems[i], 0);
        else if (!EqualRect(&moved.rect[i], &places.rect[i]))
            MoveItem(kItems[i], moved.rect[i]);
    }
}

void PrinterPaperPanel::MoveItem(const char* name, const RECT& to) {
    // A combo is moved through its own object, which gets just the new left and top; other
    // controls are placed by the full rectangle.
    for (SkinCombo* combo : {&printers_, &brands_, &names_})
        if (std::strcmp(combo->Name(), name) == 0) {
            combo->MoveTo(to.left, to.top);
            return;
        }
    PlacePanelControl(window_, name, to);
}

void PrinterPaperPanel::FillPrinters() {
    printers_.ResetContent();
    // Added in the model's order, because OnPrinterChanged uses the position in the box as the
    // model's printer index.
    for (int i = 0; i < model_->GetPrinterCount(); ++i)
        printers_.AddItem(model_->GetPrinterName(i));
    // The model's printer by name: its index may not be known before it opened.
    int current = printers_.FindString(model_->GetCurrentPrinterName());
    if (current >= 0)
        printers_.SelectItem(current, 1);
    // Set even when the name was not found, so the box still names the model's printer.
    printers_.SetText(model_->GetCurrentPrinterName());
}

void PrinterPaperPanel::FillBrands() {
    brands_.ResetContent();
    const std::string generic = resText(kStrGeneric);
    std::vector<std::string> catalog;
    if (frame_ && frame_->Catalog())
        catalog = frame_->Catalog()->ListBrands();
    // The printer's own papers are always there to choose, with or without
    // a template file of the generic brand.
    catalog.push_back(generic);
    // A generic brand that the catalog already had is merged with the one added above. It always
    // lands on item 0, which the rest of the panel relies on when it selects item 0 to go back to
    // the printer's own papers.
    for (const std::string& brand : OrderBrands(catalog, generic))
        brands_.AddItem(brand.c_str());
    if (brands_.GetCount() > 0)
        brands_.SelectItem(0, 1);
}

void PrinterPaperPanel::FillPaperNames() {
    names_.ResetContent();
    // The generic brand lists the papers of the model's current printer, so this must run again
    // after a printer change even if the brand stays the same. Other brands take their names from
    // the catalog; without one the list stays empty.
    if (GenericShown()) {
        for (int i = 0; i < model_->GetPaperCount(); ++i)
            names_.AddItem(model_->GetPaperName(i));
    } else if (frame_ && frame_->Catalog()) {
        char brand[256] = "";
        brands_.GetSelection(brand, sizeof brand);
        for (const std::string& name : frame_->Catalog()->ListPaperNames(brand))
            names_.AddItem(name.c_str());
    }
    // Starts on the first paper; callers that want the printer's current one call
    // selectCurrentPaper afterwards.
    if (names_.GetCount() > 0)
        names_.SelectItem(0, 1);
}

int PrinterPaperPanel::GenericShown() {
    char brand[256] = "";
    brands_.GetSelection(brand, sizeof brand);
    // No brand selected counts as generic. The comparison ignores case, as OrderBrands does.
    return brand[0] == 0 || strcasecmp(brand, resText(kStrGeneric).c_str()) == 0;
}

// `extension` is passed straight to SelectPaper; only PrinterProperties gives 0.
void PrinterPaperPanel::ApplyPaper(int extension) {
    char brand[256] = "", name[256] = "";
    brands_.GetSelection(brand, sizeof brand);
    names_.GetSelection(name, sizeof name);
    // An empty paper list or a missing selection leaves the model and the page view as they were.
    if (!brand[0] || !name[0])
        return;
    model_->SelectPaper(brand, name, extension);
    // Selecting the current layout again comes after the paper and before the canvas lays itself
    // out, so that the canvas works from the model's updated state.
    model_->SelectLayout(model_->GetCurrentLayout());
    if (canvas_) {
        canvas_->SetColour(model_->GetColor());
        canvas_->ApplyLayout();
    }
    if (frame_)
        frame_->RedrawRulers();
}

// The page view's page after the printer's page or margins moved.
void PrinterPaperPanel::RefreshGeometry() {
    // Unlike ApplyPaper this hands no paper to the model; it only lays out and repaints from what
    // the model now holds.
    if (canvas_) {
        canvas_->ApplyLayout();
        InvalidateRect(canvas_->GetHwnd(), nullptr, FALSE);
    }
    if (frame_)
        frame_->RedrawRulers();
}

void PrinterPaperPanel::OnPrinterChanged() {
    const int index = printers_.GetSelection(nullptr, 0);
    if (index < 0)
        return;
    model_->SelectPrinterByIndex(index);
    // The copies set in the control panel carry over to the new printer. After the properties
    // dialog the count goes the other way, from the model to the control panel.
    if (frame_ && frame_->ControlPanel())
        model_->SetCopies(frame_->ControlPanel()->GetCopies());
    // The orientation is read after the switch, as it now belongs to the new printer, and reaches
    // toolbar and canvas before ApplyPaper lays the page out.
    const int portrait = model_->IsPortrait();
    if (frame_ && frame_->Toolbar())
        frame_->Toolbar()->ShowOrientation(portrait);
    if (canvas_)
        canvas_->SetPortrait(portrait);
    // Back to the generic brand before the papers are filled, because FillPaperNames reads this
    // selection.
    if (brands_.GetCount() > 0)
        brands_.SelectItem(0, 1);
    FillPaperNames();
    // The new printer starts on its own default paper.
    selectCurrentPaper(names_, model_);
    ApplyPaper(1);
    UpdateBorderlessBox();
    UpdatePimBox();
}

int PrinterPaperPanel::OnNotify(HWND, UINT code, const char* name, LPARAM) {
    if (code != TRLN_COMBOCHANGED || !name || !model_ || model_->GetPrinterCount() == 0)
        return 0;
    char text[256] = "";
    if (lstrcmpiA(name, kPrinterBox) == 0) {
        printers_.GetSelection(text, sizeof text);
        // A choice that matches what the model already has counts as handled, but the costly
        // switch is not repeated.
        if (std::strcmp(text, model_->GetCurrentPrinterName()) != 0) {
            WaitCursor wait;
            OnPrinterChanged();
        }
        return 1;
    }
    if (lstrcmpiA(name, kBrandBox) == 0) {
        brands_.GetSelection(text, sizeof text);
        if (std::strcmp(text, model_->GetBrand()) != 0) {
            WaitCursor wait;
            FillPaperNames();
            ApplyPaper(1);
            // The borderless box is usable only on brand item 0, so a brand change can enable or
            // disable it.
            UpdateBorderlessBox();
        }
        return 1;
    }
    if (lstrcmpiA(name, kNameBox) == 0) {
        names_.GetSelection(text, sizeof text);
        if (std::strcmp(text, model_->GetTemplatePaperName()) != 0) {
            WaitCursor wait;
            ApplyPaper(1);
            UpdateBorderlessBox();
        }
        return 1;
    }
    return 0;
}

int PrinterPaperPanel::Command(int code) {
    if (!model_ || model_->GetPrinterCount() == 0)
        return 0;
    switch (code) {
    case kCodeProperties:
        PrinterProperties();
        return 1;
    case kCodePosition:
        model_->ShowPositionDialog(frame_ ? frame_->GetHwnd() : GetParent(window_));
        RefreshGeometry();
        return 1;
    case kCodePim:
        if (!mini_)
            pim_.SetTicked(TrlGetCheck(window_, kPimBox) != 0);
        return 1;
    case kCodeBorderless:
        // A nonzero answer means the brand and paper changed too, so the lists are rebuilt;
        // otherwise only the page's geometry has to follow.
        if (model_->SetBorderless(TrlGetCheck(window_, kBorderless))) {
            // The model went back to the generic brand with the printer's paper.
            brands_.SelectItem(0, 1);
            FillPaperNames();
            selectCurrentPaper(names_, model_);
            ApplyPaper(1);
        } else {
            RefreshGeometry();
        }
        // Reads the setting back from the driver extension, so the tick shows what was accepted
        // and not merely what was clicked.
        UpdateBorderlessBox();
        return 1;
    default:
        return 0;
    }
}

void PrinterPaperPanel::PrinterProperties() {
    if (!model_ || model_->GetPrinterCount() == 0)
        return;
    const int brandIndex = brands_.GetSelection(nullptr, 0);
    // Copied into a string, so the old brand is still there to compare with once the dialog has
    // changed the model.
    const std::string brandBefore = model_->GetBrand();
    // When the dialog answers 0 nothing is refreshed.
    if (!model_->ShowProperties(frame_ ? frame_->GetHwnd() : GetParent(window_)))
        return;
    const int portrait = model_->IsPortrait();
    if (frame_ && frame_->Toolbar())
        frame_->Toolbar()->ShowOrientation(portrait);
    if (canvas_)
        canvas_->SetPortrait(portrait);
    if (frame_ && frame_->ControlPanel())
        frame_->ControlPanel()->SetCopies(model_->GetCopies());
    // With the generic brand the dialog may have changed the printer's paper, so the list is read
    // again and the current paper selected. A catalog brand keeps its selection, and only the
    // geometry follows.
    if (GenericShown()) {
        if (brandIndex != 0 || brandBefore != model_->GetBrand())
            brands_.SelectItem(0, 1);
        FillPaperNames();
        selectCurrentPaper(names_, model_);
        ApplyPaper(0);
    } else {
        RefreshGeometry();
    }
    UpdateBorderlessBox();
    UpdatePimBox();
}

void PrinterPaperPanel::RefreshFromModel() {
    if (!model_ || model_->GetPrinterCount() == 0)
        return;
    // Collects whether a higher combo changed, which forces the lower steps to run even when their
    // own index looks the same.
    bool changed = false;
    char text[256] = "";
    printers_.GetSelection(text, sizeof text);
    if (std::strcmp(text, model_->GetCurrentPrinterName()) != 0) {
        const int at = printers_.FindString(model_->GetCurrentPrinterName());
        if (at >= 0)
            printers_.SelectItem(at, 1);
        // Done even if the new printer is not in the list; the brand step below then looks up the
        // model's brand.
        brands_.SelectItem(0, 1);
        changed = true;
    }
    const int brandBefore = brands_.GetSelection(nullptr, 0);
    // An empty brand in the model stands for item 0, and so does one that is not in the list. With
    // the box on item 2 and an empty model brand, item 0 is selected, the papers are refilled and
    // ApplyPaper runs at the end.
    const int brand = model_->GetBrand()[0] ? brands_.FindString(model_->GetBrand()) : 0;
    brands_.SelectItem(brand >= 0 ? brand : 0, 1);
    if (brands_.GetSelection(nullptr, 0) != brandBefore || changed) {
        FillPaperNames();
        changed = true;
    }
    const int nameBefore = names_.GetSelection(nullptr, 0);
    const int name = names_.FindString(model_->GetTemplatePaperName());
    names_.SelectItem(name >= 0 ? name : 0, 1);
    // When the combos already agreed with the model, the paper is not applied again and the page
    // view is not laid out anew.
    if (changed || names_.GetSelection(nullptr, 0) != nameBefore)
        ApplyPaper(1);
    UpdateBorderlessBox();
    UpdatePimBox();
}

int PrinterPaperPanel::UsesExtension() const { return model_ && model_->HasBjExtension(); }

void PrinterPaperPanel::UpdateBorderlessBox() {
    // Passed on so that a box taken away by ApplyHidden is not shown again here.
    const int hideBrand = frame_ ? frame_->Options().hidePaperBrand : 0;
    const BoxState box = BorderlessBox(UsesExtension(), hideBrand, brands_.GetSelection(nullptr, 0),
                                       model_ && model_->Extension() ? model_->Extension()->GetBorderless() : 0);
    showControl(window_, kBorderless, box.shown);
    enableControl(window_, kBorderless, box.enabled);
    TrlSetCheck(window_, kBorderless, box.ticked);
}

void PrinterPaperPanel::UpdatePimBox() {
    if (mini_ || !model_)
        return;
    // A missing frame counts as print matching switched off, and the printer is then not asked at
    // all.
    const int noPim = frame_ ? frame_->Options().noPim : 1;
    const int capable = noPim ? 0 : model_->IsPimCapable();
    const int layoutPim = canvas_ ? canvas_->AnyPim() : 0;
    // Update stores the hidden state before the message appears, so a further call made while the
    // message is open does not announce it twice.
    if (pim_.Update(noPim, capable, layoutPim)) {
        MessageBoxA(frame_ ? frame_->GetHwnd() : GetParent(window_), resText(kStrPimGone).c_str(),
                    resText(kStrCaption).c_str(), MB_OK | MB_ICONEXCLAMATION);
    }
    const BoxState& box = pim_.State();
    showControl(window_, kPimBox, box.shown);
    enableControl(window_, kPimBox, box.enabled);
    TrlSetCheck(window_, kPimBox, box.ticked);
}

int PrinterPaperPanel::UsePim() {
    if (!model_)
        return 0;
    const int noPim = frame_ ? frame_->Options().noPim : 1;
    // Asks the options and the printer afresh, so a tick left over from a capable printer does not
    // count for one that is not.
    return pim_.Use(noPim, noPim ? 0 : model_->IsPimCapable());
}

}  // namespace print
