/*
 * Turns the lighten and darken commands, or the level chosen in the variations dialog, into one
 * strength value that is previewed on the photo. Each change marks the value as pending and
 * previews it; Apply commits what the preview shows and then returns to the default level. Refresh
 * shows a pending level again once the pixels can be edited, while Reset forgets it. The two step
 * buttons follow the level, so they are set again after it changes.
 */
#include "AutoEnhancePanel.h"

#include "EnhancePhotoWnd.h"
#include "support/AppShell.h"
#include "support/ModuleShell.h"
#include "support/SkinTables.h"

#include <cstring>

namespace enhance {

namespace {

constexpr int kCmdApply = 200;
constexpr int kCmdLighten = 216;
constexpr int kCmdDarken = 217;
constexpr int kCmdVariations = 218;
constexpr int kBackPart = 41;  // "autoenhance_back"

constexpr PanelButtonSpec kButtons[] = {
    {"seevariation", -1, kAnchorLeftTop, 69, kPushButton},
    {"apply", -1, kAnchorRightBottom, 73, kPushButton},
    {"lighten", -1, kAnchorLeftTop, 56, kPushButton},
    {"darken", -1, kAnchorLeftTop, 57, kPushButton},
};
constexpr PanelLabelSpec kLabels[] = {
    {"optionname", 271, 1, kAnchorLeftTop, 0x00AD3838},
    {"textlighten", 335, 0, kAnchorLeftTop, 0x006B615E},
    {"textdarken", 336, 0, kAnchorLeftTop, 0x006B615E},
    {"seevariationtext", 334, 0, kAnchorLeftTop, 0x006B615E},
};
// The counts are written by hand and must match the arrays above when a row is added or removed.
constexpr PanelTables kTables = {kButtons, 4, kLabels, 4, nullptr, 0, nullptr, 0};

// One runner serves the panels of this class; while it is null, the variations command returns
// without doing anything.
VariationsDialogRunner g_runner = nullptr;

}  // namespace

void SetVariationsDialogRunner(VariationsDialogRunner runner) { g_runner = runner; }

AutoEnhancePanel::AutoEnhancePanel() : EnhanceOptionPanel("ed_autoenhance", &kTables) {}

int AutoEnhancePanel::OnCreate() {
    EnhanceOptionPanel::OnCreate();
    // Until a background comes the decoration goes on the pane-coloured plate.
    if (!background_)
        if (HGLOBAL plate = Backdrop()) {
            DecorateBackground(plate);
            DrawAll();
        }
    return 1;
}

int AutoEnhancePanel::LabelMeasureWidth(const PanelLabelSpec& row, int controlWidth) const {
    // The two step captions are measured 20 narrower than their control: a control 100 wide gives
    // them 80.
    const bool stepText = std::strcmp(row.name, "textlighten") == 0 || std::strcmp(row.name, "textdarken") == 0;
    return stepText ? controlWidth - 20 : controlWidth;
}

void AutoEnhancePanel::DecorateBackground(HGLOBAL dib) {
    RECT r{};
    if (!window_ || !TrlGetControlRect(window_, "autoenhance_back", &r))
        return;
    // Only the local rectangle is widened; the control keeps its own size.
    r.right += 5;
    TheSkinButtonLayout().DrawPartStretched(dib, &r, kBackPart);
}

void AutoEnhancePanel::preview() { Preview(kToolAutoLevel, level_, 0); }

// A button goes dark when its direction has no level left: at 9 lighten is off, at 1 darken is
// off. With enabled at 0 both are off.
void AutoEnhancePanel::enableSteps(int enabled) {
    EnableNamed("lighten", enabled && level_ != kMaxLevel);
    EnableNamed("darken", enabled && level_ != kMinLevel);
}

// At a limit the command leaves the level and the preview alone. The step buttons are set after
// each command, so going from 8 to 9 also turns lighten off.
int AutoEnhancePanel::OnCommand(int id, int, int) {
    switch (id) {
    case kCmdLighten:
        if (level_ < kMaxLevel) {
            ++level_;
            pending_ = 1;
            preview();
        }
        break;
    case kCmdDarken:
        if (level_ > kMinLevel) {
            --level_;
            pending_ = 1;
            preview();
        }
        break;
    case kCmdVariations: runVariations(); break;
    case kCmdApply: Apply(); break;
    default: break;
    }
    enableSteps(1);
    return 1;
}

void AutoEnhancePanel::runVariations() {
    EnhancePhotoWnd* canvas = Canvas();
    if (!g_runner || !canvas || !DocumentOpen())
        return;
    // The panel owns this image and frees it as soon as the dialog has returned, since only the
    // level is needed from then on.
    HGLOBAL source = canvas->GetActiveLayerDib(0);
    if (!source)
        return;
    // The dialog's commands come back to this module.
    SelectModuleSkin();
    AppModule* module = ShellModule();
    HWND owner = module && module->Window() ? module->Window() : GetModuleMainWindow();
    const int result = g_runner(owner, source, level_);
    GlobalFree(source);
    // The variation chosen with OK is applied: one step of the history, kept
    // when the user goes on to another tool, and taken back by Undo.
    if (result >= kMinLevel && result <= kMaxLevel) {
        level_ = result;
        pending_ = 1;
        // Apply commits without making a preview, so the chosen level has to be previewed first.
        // Apply also sets the level back to 5, which is why it comes last.
        preview();
        Apply();
    }
}

int AutoEnhancePanel::Apply() {
    Commit();
    level_ = kDefaultLevel;
    enableSteps(1);
    pending_ = 0;
    return 1;
}

// The loop may turn on both step buttons without looking at the level, because the default of 5 is
// away from both limits.
void AutoEnhancePanel::Reset(int, int) {
    level_ = kDefaultLevel;
    pending_ = 0;
    const int open = DocumentOpen();
    for (const PanelButtonSpec& b : kButtons)
        EnableNamed(b.name, open);
    ToolFrameSwitch() = 0;
}

void AutoEnhancePanel::Refresh() {
    const int on = PixelsEditable();
    for (const PanelButtonSpec& b : kButtons)
        EnableNamed(b.name, on);
    // This has to follow the loop, which turns on lighten and darken whatever the level is.
    enableSteps(on);
    if (pending_ && on)
        preview();
}

}  // namespace enhance
