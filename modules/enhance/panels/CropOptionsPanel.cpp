/*
 * Turns the crop panel's radios, combo and check box into numbers for the canvas: ratio 0 for
 * freehand, 1 to 8 for a print format, and a flag for all layers. The choice lives in the controls
 * themselves, and the handlers fetch the canvas anew and test it for null. Reset and Refresh share
 * applyEnabling, which switches the controls by the open document and the canvas's tool frames.
 * The script at the end waits for a photo, opens the crop group and drags a frame with mouse
 * messages.
 */
#include "CropOptionsPanel.h"

#include "EnhancePhotoWnd.h"
#include "EnhanceScreen.h"
#include "editing/LayerOps.h"
#include "support/ModuleShell.h"
#include "support/ScriptRun.h"
#include "trellui/Trellui.h"

#include <algorithm>
#include <string>

namespace enhance {

namespace {

constexpr int kStrTitle = 348;
constexpr COLORREF kTitleColour = 0x00AD3838;
// The height of the combo's list items, as the suite's other skinned combos have.
constexpr int kComboItemHeight = 18;

const PanelButtonSpec kButtons[] = {
    {"type_freehand", -1, kAnchorLeftBottom, 80, kRadioButton},
    {"type_template", -1, kAnchorLeftBottom, 81, kRadioButton},
    {"alllayer", -1, kAnchorLeftBottom, 82, kCheckBox},
    {"apply", -1, kAnchorRightBottom, 78, kPushButton},
};
const PanelLabelSpec kLabels[] = {
    {"optionname", kStrTitle, 1, kAnchorLeftTop, kTitleColour},
    {"", 0, 0, kAnchorLeftTop, 0},
};
const PanelTables kTables = {kButtons, 4, kLabels, 2, nullptr, 0, nullptr, 0};

}  // namespace

CropOptionsPanel::CropOptionsPanel() : EnhanceOptionPanel("ed_crop", &kTables) {}

int CropOptionsPanel::OnCreate() {
    if (!EnhanceOptionPanel::OnCreate())
        return 0;
    LOGFONTA font{};
    ResLibrary::GetLogFont(&font, 0);
    // The combo's edit part is a control of its own, "cmb_enhance_edt", so its font is set apart
    // from the list's.
    const std::string edit = std::string(kCropCombo) + "_edt";
    TrlSetEditFont(window_, edit.c_str(), font);
    TrlSetComboFont(window_, kCropCombo, font);
    TrlSetComboItemHeight(window_, kCropCombo, kComboItemHeight);
    for (int i = 0; i < kCropFormatCount; ++i) {
        char text[64] = {};
        ResLibrary::LoadString(kStrCropFirstFormat + i, text, sizeof text);
        TrlComboAddString(window_, kCropCombo, text);
    }
    // A format is selected although the combo starts disabled, so a first click on type_template
    // sends ratio 1.
    TrlComboSetItemSelected(window_, kCropCombo, 0, 1);
    SetChecked("alllayer", 1);
    SetChecked("type_freehand", 1);
    EnableNamed(kCropCombo, 0);
    TrlSetComboEditColor(window_, kCropCombo, 0xFFFFFF);
    return 1;
}

int CropOptionsPanel::selectedRatio() const {
    const int index = window_ ? TrlComboGetSelection(window_, kCropCombo, nullptr, 0) : -1;
    // No window or no selection gives -1, clamped to 0 and returned as 1; index 7 gives 8. The
    // result is never 0, which means freehand.
    return std::clamp(index, 0, kCropFormatCount - 1) + 1;
}

int CropOptionsPanel::OnCommand(int id, int, int) {
    EnhancePhotoWnd* canvas = Canvas();
    switch (id) {
    case kCmdCropFreehand:
        EnableNamed(kCropCombo, 0);
        if (canvas)
            canvas->SetCropRatio(0);
        return 1;
    case kCmdCropTemplate:
        EnableNamed(kCropCombo, 1);
        if (canvas)
            canvas->SetCropRatio(selectedRatio());
        return 1;
    case kCmdCropAllLayers:
        if (canvas)
            canvas->SetCropAllLayers(IsChecked("alllayer"));
        return 1;
    default:
        return 1;
    }
}

int CropOptionsPanel::OnComboNotify(const char* name, int) {
    if (!name || lstrcmpiA(name, kCropCombo) != 0)
        return 0;
    if (EnhancePhotoWnd* canvas = Canvas())
        canvas->SetCropRatio(selectedRatio());
    return 1;
}

int CropOptionsPanel::Apply() {
    const int allLayers = IsChecked("alllayer");
    // The button goes off before the crop runs; applyEnabling turns it on again when there is a
    // tool frame.
    EnableNamed("apply", 0);
    EnhancePhotoWnd* canvas = Canvas();
    return canvas ? canvas->ApplyToolFrame(allLayers) : 0;
}

void CropOptionsPanel::applyEnabling() {
    EnhancePhotoWnd* canvas = Canvas();
    if (canvas)
        canvas->PreviewOperation(kToolCrop, 0, 0);
    const int open = DocumentOpen();
    for (const char* name : {"type_freehand", "type_template", "alllayer", "apply"})
        EnableNamed(name, open);
    EnableNamed(kCropCombo, open && !IsChecked("type_freehand"));
    // Must follow the loop, which has just set "apply" to the document's state; this narrows it to
    // a canvas holding either frame.
    if (open && canvas)
        EnableNamed("apply", canvas->HasToolFrame(0) || canvas->HasToolFrame(1));
}

void CropOptionsPanel::Reset(int, int) {
    applyEnabling();
    ToolFrameSwitch() = 1;
    RepaintCanvas();
}

void CropOptionsPanel::Refresh() { applyEnabling(); }

void CropOptionsPanel::EnableControl(const char* name, int flag) { EnableNamed(name, flag); }

// ---- the scripted crop of the program's screenshot test ----

namespace {

EnhanceScreen* cropReadyScreen() {
    EnhanceScreen* screen = ActiveEnhanceScreen();
    EnhancePhotoWnd* canvas = screen ? screen->EnhanceCanvas() : nullptr;
    return canvas && canvas->CurrentImage() && screen->EnhancePanel() ? screen : nullptr;
}

void runCropScript() {
    EnhanceScreen* screen = cropReadyScreen();
    if (!screen)
        return;
    EnhancePhotoWnd* canvas = screen->EnhanceCanvas();
    // The crop group's header opens the group with the crop tool chosen.
    screen->OnNotify(nullptr, 3114, kCropGroupEntry, 0);
    int w = 0, h = 0;
    // The height comes before the width in this call.
    QueryImageSize(canvas->CurrentImage(), &h, &w);
    // A photo of 1200 x 900 gives a drag from (120, 150) to (480, 750), in image pixels until
    // converted below.
    POINT from{w / 10, h / 6}, to{w * 4 / 10, h * 5 / 6};
    canvas->ImageToClient(&from, 1);
    canvas->ImageToClient(&to, 1);
    // The drag loop takes the queued moves and the release after the press.
    HWND window = canvas->GetHwnd();
    // Posted messages wait in the queue, while SendMessage returns only after the press is
    // handled, so the moves and the release must be queued first. From x 100 to 160 the moves go
    // to 110, 120 and on to 160.
    for (int i = 1; i <= 6; ++i)
        PostMessageA(window, WM_MOUSEMOVE, MK_LBUTTON,
                     MAKELPARAM(from.x + (to.x - from.x) * i / 6, from.y + (to.y - from.y) * i / 6));
    PostMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
    SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
}

}  // namespace

void StartCropScript() {
    static bool started = false;
    if (started || !ScriptVariable("LH_TEST_ENHANCE_CROP"))
        return;
    // Set before the wait begins, so a second call cannot start another script.
    started = true;
    RunWhenReady([] { return cropReadyScreen() != nullptr; }, runCropScript);
}

}  // namespace enhance
