/*
 * Maps two slider positions to brightness and contrast amounts and previews them on the photo as
 * the sliders move. The sliders hold the only copy of the values: each preview reads them again,
 * and Apply commits the previewed result after setting them back to the middle. Apply does nothing
 * while both are in the middle. Reset and Refresh set the controls by whether a document is open
 * or its pixels can be edited.
 */
#include "BrightnessContrastPanel.h"

#include "EnhancePhotoWnd.h"

namespace enhance {

namespace {

constexpr const char* kBrightness = "scr_op_brightness";
constexpr const char* kContrast = "scr_op_contrast";

constexpr PanelButtonSpec kButtons[] = {{"apply", -1, kAnchorRightBottom, 73, kPushButton}};
constexpr PanelLabelSpec kLabels[] = {
    {"optionname", 256, 1, kAnchorLeftTop, 0x00AD3838},
    {"brightness", 257, 0, kAnchorLeftBottom, 0x006B615E},
    {"contrast", 258, 0, kAnchorLeftBottom, 0x006B615E},
};
constexpr PanelSliderSpec kSliders[] = {
    {kBrightness, 6, 29, 0, kAnchorLeftBottom, 0, 100, 50, 0, 0},
    {kContrast, 6, 29, 0, kAnchorLeftBottom, 0, 100, 50, 0, 0},
};
constexpr PanelRectSpec kRects[] = {
    {"brighticon", kAnchorLeftBottom},
    {"contrasticon", kAnchorLeftBottom},
    {"zoompos1", kAnchorLeftBottom},
    {"zoompos2", kAnchorLeftBottom},
};
// Paired with kRects by position, so the two arrays must keep the same order and length.
constexpr int kRectImages[] = {61, 62, 66, 66};
constexpr PanelTables kTables = {kButtons, 1, kLabels, 3, kSliders, 2, kRects, 4};
// Ties each label to the slider whose value it shows; the same table also says which sliders are
// reset and compared with neutral.
constexpr SliderLabel kSliderLabels[] = {{"brightness", kBrightness}, {"contrast", kContrast}};

}  // namespace

BrightnessContrastPanel::BrightnessContrastPanel() : EnhanceOptionPanel("ed_brightcontrast", &kTables) {}

int BrightnessContrastPanel::OnCreate() {
    EnhanceOptionPanel::OnCreate();
    SetIconImages(kRects, kRectImages);
    DrawAll();
    return 1;
}

int BrightnessContrastPanel::LabelValue(const PanelLabelSpec& row, int* value) const {
    return SliderLabelValue(row, value, kSliderLabels);
}

void BrightnessContrastPanel::preview() {
    // Spreads 0..100 over -100..100: position 0 gives -100, 50 gives 0 and 75 gives 50.
    Preview(kToolBrightnessContrast, 2 * SliderPos(kBrightness) - 100, 2 * SliderPos(kContrast) - 100);
}

int BrightnessContrastPanel::OnControlNotify(UINT code, const char* name, int value) {
    return FollowSlider(code, name, value, kSliderLabels, [this] { preview(); });
}

// Answers 0 without a commit when both sliders are at 50, so an unchanged photo gets no commit
// from here.
int BrightnessContrastPanel::Apply() {
    if (SlidersAt(kSliderLabels, kNeutral))
        return 0;
    ResetSliders(kSliderLabels, kNeutral);
    // Commit takes no values; the sliders are already back at 50, so the result has to come from
    // the preview made before.
    Commit();
    return 1;
}

void BrightnessContrastPanel::enableAll(int on) {
    EnableNamed("apply", on);
    EnableNamed(kBrightness, on);
    EnableNamed(kContrast, on);
}

void BrightnessContrastPanel::Reset(int, int) {
    ResetSliders(kSliderLabels, kNeutral);
    const int open = DocumentOpen();
    enableAll(open);
    ToolFrameSwitch() = 0;
    if (open)
        RepaintCanvas();
}

// Previews from the current positions, so an adjustment not yet applied is shown again after the
// photo changes.
void BrightnessContrastPanel::Refresh() {
    const int on = PixelsEditable();
    enableAll(on);
    if (on)
        preview();
}

}  // namespace enhance
