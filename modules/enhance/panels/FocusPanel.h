// The blur/sharpen panel ("ed_focus"): one slider -100..100 around 0; below
// 0 it blurs by its value, above 0 it sharpens by five times its value.
#pragma once

#include "EnhanceOptionPanel.h"

namespace enhance {

class FocusPanel : public EnhanceOptionPanel {
public:
    FocusPanel();
    int OnCreate() override;
    int Apply() override;
    int OnControlNotify(UINT code, const char* name, int value) override;
    void Reset(int, int) override;
    void Refresh() override;

    // What the canvas is asked for a slider value.
    static int FocusAmount(int sliderValue) { return sliderValue <= 0 ? sliderValue : 5 * sliderValue; }

private:
    void preview();
};

}  // namespace enhance
