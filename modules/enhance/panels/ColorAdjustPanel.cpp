/*
 * Offers two colour adjustments in one panel, hue with saturation or a single tone, and lets the
 * current mode decide which sliders are shown, previewed and applied. Switching the mode cancels
 * the running preview before starting the other. Values stay in the sliders until Apply resets
 * those of the current mode and commits the preview. The panel also owns a copy of its background
 * with a colour bar drawn in, used only behind the tone slider's track.
 */
#include "ColorAdjustPanel.h"

#include "EnhancePhotoWnd.h"
#include "orlo/OrloDLL.h"
#include "support/ImagePair.h"
#include "support/SkinTables.h"

#include <cstring>

namespace enhance {

namespace {

constexpr int kCmdHueSaturation = 219;
constexpr int kCmdColorTone = 220;
constexpr const char* kHue = "scr_op_hue";
constexpr const char* kSaturation = "scr_op_saturation";
constexpr const char* kTone = "scr_colortone";
constexpr int kColorBar = 21;
constexpr int kBarBands[4] = {2, 2, 2, 2};

constexpr PanelButtonSpec kButtons[] = {
    {"apply", -1, kAnchorRightBottom, 73, kPushButton},
    {"b_huesaturation", -1, kAnchorLeftBottom, 86, kRadioButton},
    {"b_colortone", -1, kAnchorLeftBottom, 87, kRadioButton},
};
constexpr PanelLabelSpec kLabels[] = {
    {"optionname", 259, 1, kAnchorLeftTop, 0x00AD3838},
    {"hue", 260, 0, kAnchorLeftBottom, 0x006B615E},
    {"saturation", 261, 0, kAnchorLeftBottom, 0x006B615E},
};
// The first two sliders rest at 50 in 0..100, but tone rests at 0 in -128..127, so it is reset by
// itself and not through kSliderLabels.
constexpr PanelSliderSpec kSliders[] = {
    {kHue, 6, 29, 0, kAnchorLeftBottom, 0, 100, 50, 0, 0},
    {kSaturation, 6, 29, 0, kAnchorLeftBottom, 0, 100, 50, 0, 0},
    {kTone, 42, 29, 0, kAnchorLeftBottom, -128, 127, 0, 0, 0},
};
constexpr PanelRectSpec kRects[] = {
    {"hueicon", kAnchorLeftBottom},
    {"saturationicon", kAnchorLeftBottom},
    {"zoompos1", kAnchorLeftBottom},
    {"zoompos2", kAnchorLeftBottom},
};
// Matched with kRects by index; both must be changed together.
constexpr int kRectImages[] = {63, 64, 66, 66};
constexpr PanelTables kTables = {kButtons, 3, kLabels, 3, kSliders, 3, kRects, 4};
// The tone slider has no label.
constexpr SliderLabel kSliderLabels[] = {{"hue", kHue}, {"saturation", kSaturation}};

// The hue/saturation set shown or hidden together.
constexpr const char* kHueSet[] = {kHue, kSaturation, "hue", "saturation", "hueicon", "saturationicon",
                                   "zoompos1", "zoompos2"};

}  // namespace

ColorAdjustPanel::ColorAdjustPanel() : EnhanceOptionPanel("ed_colorbalance", &kTables) {}

ColorAdjustPanel::~ColorAdjustPanel() {
    if (toneBackground_)
        GlobalFree(toneBackground_);
}

int ColorAdjustPanel::OnCreate() {
    EnhanceOptionPanel::OnCreate();
    SetIconImages(kRects, kRectImages);
    // The colour bar under the tone slider until a background comes.
    DecorateBackground(Backdrop());
    DrawAll();
    showMode(kHueSaturation);
    return 1;
}

int ColorAdjustPanel::LabelValue(const PanelLabelSpec& row, int* value) const {
    return SliderLabelValue(row, value, kSliderLabels);
}

// The tone slider's track shows the colour bar: it is cut from a private
// copy of the background with the bar drawn in at the track.
void ColorAdjustPanel::DecorateBackground(HGLOBAL dib) {
    // The method runs again for a new background, so the copy from the last one is freed first.
    if (toneBackground_)
        GlobalFree(toneBackground_);
    // The bar is drawn into this copy; drawn into dib itself, it would also show up behind the
    // other controls.
    toneBackground_ = OrloDibDuplicate(dib);
    PanelSlider* tone = FindSlider(kTone);
    RECT track{};
    // When the track cannot be found, the copy stays as it is, without a bar, and still serves as
    // the background.
    if (!toneBackground_ || !tone || !tone->bar.GetPartRect(kPartTrack, &track, window_))
        return;
    ImagePair* bar = TheSkinImageTable().Find(kColorBar, 0);
    if (bar && bar->image && bar->mask)
        ConvertImagePairByResampleHMask(toneBackground_, bar, &track, kBarBands);
}

// Only the tone slider's track is cut from the private copy; its other parts and the other sliders
// use the shared backdrop, as does the track while there is no copy.
HGLOBAL ColorAdjustPanel::SliderBackground(const PanelSlider& slider, int part) const {
    if (part == kPartTrack && toneBackground_ && std::strcmp(slider.spec->name, kTone) == 0)
        return toneBackground_;
    return Backdrop();
}

// Shows one set of controls, hides the other and checks the matching button. It does not touch the
// preview, so callers start that themselves.
void ColorAdjustPanel::showMode(Mode mode) {
    mode_ = mode;
    const int hueShown = mode == kHueSaturation;
    for (const char* name : kHueSet)
        ShowNamed(name, hueShown);
    ShowSlider(kTone, !hueShown);
    SetChecked(hueShown ? "b_huesaturation" : "b_colortone", 1);
}

// Saturation is spread over -100..100, so position 75 gives 50; the tone position is passed on
// unchanged, with 0 as the unused second value.
void ColorAdjustPanel::preview() {
    if (mode_ == kHueSaturation)
        Preview(kToolHueSaturation, HueDegrees(SliderPos(kHue)), 2 * SliderPos(kSaturation) - 100);
    else
        Preview(kToolColorTone, SliderPos(kTone), 0);
}

// Other ids change nothing but still answer 1. Choosing the mode that is already on restarts its
// preview.
int ColorAdjustPanel::OnCommand(int id, int, int) {
    if (id != kCmdHueSaturation && id != kCmdColorTone)
        return 1;
    showMode(id == kCmdHueSaturation ? kHueSaturation : kColorTone);
    // The other mode's preview is dropped before the new one starts.
    CancelPreview();
    preview();
    return 1;
}

int ColorAdjustPanel::OnControlNotify(UINT code, const char* name, int value) {
    return FollowSlider(code, name, value, kSliderLabels, [this] { preview(); });
}

// In hue mode neutral sliders answer 0 and commit nothing. In tone mode there is no such test: the
// commit is made even at position 0.
int ColorAdjustPanel::Apply() {
    if (mode_ == kHueSaturation) {
        if (SlidersAt(kSliderLabels, kNeutral))
            return 0;
        ResetSliders(kSliderLabels, kNeutral);
    } else {
        SetSliderPos(kTone, 0);
    }
    Commit();
    // The tone slider is already at 0 here, so this starts a new preview from the neutral tone.
    if (mode_ == kColorTone)
        preview();
    return 1;
}

void ColorAdjustPanel::enableAll(int on) {
    // The tone slider is not in this list; Refresh sets it on its own line.
    for (const char* name : {"apply", "b_huesaturation", "b_colortone", kHue, kSaturation})
        EnableNamed(name, on);
}

// Puts the sliders of both modes back to neutral but keeps the mode, so the panel reopens on the
// adjustment used last.
void ColorAdjustPanel::Reset(int, int) {
    ResetSliders(kSliderLabels, kNeutral);
    SetSliderPos(kTone, 0);
    const int on = PixelsEditable();
    enableAll(on);
    if (mode_ == kColorTone && on)
        preview();
    ToolFrameSwitch() = 0;
    // Tests for an open document, not for editable pixels: a photo that cannot be edited is still
    // repainted.
    if (DocumentOpen())
        RepaintCanvas();
}

void ColorAdjustPanel::Refresh() {
    const int on = PixelsEditable();
    enableAll(on);
    EnableNamed(kTone, on);
    // Previews the current mode from its slider positions, so a setting not yet applied shows
    // again.
    if (on)
        preview();
}

}  // namespace enhance
