// The brightness/contrast panel ("ed_brightcontrast"): two sliders 0..100
// around 50, previewed as -100..100 each and committed by "apply".
#pragma once

#include "EnhanceOptionPanel.h"

namespace enhance {

class BrightnessContrastPanel : public EnhanceOptionPanel {
public:
    static constexpr int kNeutral = 50;

    BrightnessContrastPanel();
    int OnCreate() override;
    int Apply() override;
    int OnControlNotify(UINT code, const char* name, int value) override;
    void Reset(int, int) override;
    void Refresh() override;

protected:
    int LabelValue(const PanelLabelSpec& row, int* value) const override;

private:
    void preview();
    void enableAll(int on);
};

}  // namespace enhance
