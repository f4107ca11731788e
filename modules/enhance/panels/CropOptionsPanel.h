// The crop tool's option panel "ed_crop": freehand or constrained to a print
// format (the combo's eight ratios), on the active layer or on all layers,
// and "Crop", which is on only while the canvas holds a crop frame or a
// selection. The panel only passes numbers to the canvas's crop frame.
#pragma once

#include "EnhanceOptionPanel.h"

namespace enhance {

enum CropPanelCommand : int {
    kCmdCropFreehand = 212,
    kCmdCropTemplate = 213,
    kCmdCropAllLayers = 214,
};
inline constexpr const char* kCropCombo = "cmb_enhance";
inline constexpr int kCropFormatCount = 8;
inline constexpr int kStrCropFirstFormat = 301;
// The control panel's entry of the crop group (it opens with the crop tool).
inline constexpr const char* kCropGroupEntry = "PANELBUTTON00_0";

class CropOptionsPanel : public EnhanceOptionPanel {
public:
    CropOptionsPanel();

    int OnCreate() override;
    int OnCommand(int id, int a, int b) override;
    int OnComboNotify(const char* name, int value) override;
    // Crops to the canvas's tool frame (all layers when the box is checked).
    int Apply() override;
    void Reset(int, int) override;
    void Refresh() override;
    void EnableControl(const char* name, int flag) override;

private:
    // The ratio the combo's selected format stands for (1..8).
    int selectedRatio() const;
    void applyEnabling();
};

// With LH_TEST_ENHANCE_CROP set, for the program's screenshot test: once a
// photo is on the canvas, the crop group is opened and a frame dragged over
// the photo's left part. Without the variable nothing happens.
void StartCropScript();

}  // namespace enhance
