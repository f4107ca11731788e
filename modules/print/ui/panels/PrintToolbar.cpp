/*
 * Keeps the toolbar's windows in step with two remembered values, the orientation and whether the
 * photo buttons may be used. A setter stores its value and calls Apply, which gets the state of
 * the controls from PrintToolbarState and copies it to the windows. Before the window exists a
 * setter only stores; OnCreate later applies the stored photo setting but reads the orientation
 * from the model again.
 */
#include "PrintToolbar.h"

#include "PhotoStripRules.h"
#include "PrintControlPanel.h"
#include "PrinterModel.h"

#include "support/ModuleShell.h"

namespace print {
namespace {

constexpr int kKindPush = 1, kKindRadio = 2;
constexpr unsigned kLeftBottom = kAnchorLeft | kAnchorBottom;

// In the order of the toolbar's rules: portrait, landscape, turn left,
// turn right, delete.
const PanelControlSpec kControls[kToolbarControls] = {
    {"mode_pt_10", 293, kLeftBottom, 13, kKindRadio}, {"mode_pt_11", 292, kLeftBottom, 14, kKindRadio},
    {"pt_15", 255, kLeftBottom, 29, kKindPush},       {"pt_16", 255, kLeftBottom, 30, kKindPush},
    {"pt_13", 256, kLeftBottom, 16, kKindPush},
};

}  // namespace

PrintToolbar::PrintToolbar() : PrintSubPanel("pt_toolbar") {}

int PrintToolbar::OnCreate() {
    for (const PanelControlSpec& spec : kControls) {
        char text[256] = "";
        ResLibrary::LoadString(spec.stringId, text, sizeof text);
        TrlSetCaptionFormat(window_, spec.name, 4);
        TrlSetControlText(window_, spec.name, text);
        ComposePanelButton(this, spec);
    }
    // Ticked here because Apply sets a radio only when there are printers; with none, portrait
    // stays ticked.
    TrlCheckRadio(window_, kControls[kPortrait].name);
    portrait_ = model_ ? model_->IsPortrait() : 1;
    Apply();
    return 1;
}

void PrintToolbar::Apply() {
    if (!window_)
        return;
    // A missing model counts as having no printers.
    const int printers = model_ ? model_->GetPrinterCount() : 0;
    const ToolbarState state = PrintToolbarState(printers, portrait_, photoButtons_);
    for (int i = 0; i < kToolbarControls; ++i)
        if (HWND w = TrlFindControl(window_, kControls[i].name))
            EnableWindow(w, state.enabled[i] ? TRUE : FALSE);
    if (printers > 0)
        TrlCheckRadio(window_, kControls[state.portrait ? kPortrait : kLandscape].name);
}

void PrintToolbar::EnablePhotoButtons(int on) {
    photoButtons_ = on ? 1 : 0;
    Apply();
}

void PrintToolbar::ShowOrientation(int portrait) {
    portrait_ = portrait ? 1 : 0;
    Apply();
}

}  // namespace print
