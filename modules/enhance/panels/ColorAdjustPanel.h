// The colour-adjust panel ("ed_colorbalance"): hue and saturation sliders
// (0..100 around 50, previewed as -180..180 degrees and -100..100) or, in
// the colour-tone mode, one tone slider -128..127 over the colour bar.
#pragma once

#include "EnhanceOptionPanel.h"

namespace enhance {

class ColorAdjustPanel : public EnhanceOptionPanel {
public:
    enum Mode : int { kHueSaturation = 0, kColorTone = 1 };
    static constexpr int kNeutral = 50;

    ColorAdjustPanel();
    ~ColorAdjustPanel() override;
    int OnCreate() override;
    int OnCommand(int id, int a, int b) override;
    int Apply() override;
    int OnControlNotify(UINT code, const char* name, int value) override;
    void Reset(int, int) override;
    void Refresh() override;

    Mode CurrentMode() const { return mode_; }
    // The hue slider's value as degrees, truncated toward zero.
    static int HueDegrees(int sliderValue) { return static_cast<int>((sliderValue - 50) * 3.6); }

protected:
    int LabelValue(const PanelLabelSpec& row, int* value) const override;
    void DecorateBackground(HGLOBAL dib) override;
    HGLOBAL SliderBackground(const PanelSlider& slider, int part) const override;

private:
    void preview();
    void showMode(Mode mode);
    void enableAll(int on);

    Mode mode_ = kHueSaturation;
    HGLOBAL toneBackground_ = nullptr;  // the background with the colour bar drawn in
};

}  // namespace enhance
