// Which class each option panel of the control panel is. One line per panel.
#include "EnhanceControlPanel.h"

#include "AutoEnhancePanel.h"
#include "BrightnessContrastPanel.h"
#include "ColorAdjustPanel.h"
#include "CropOptionsPanel.h"
#include "EnhanceOptionPanel.h"
#include "FocusPanel.h"
#include "RedEyePanel.h"
#include "ResizePanel.h"
#include "SelectionPanel.h"

namespace enhance {

EnhanceOptionPanel* MakeOptionPanel(int index) {
    switch (index) {
    case kPanelCrop: return new CropOptionsPanel();
    case kPanelSelect: return new SelectionPanel();
    case kPanelAutoEnhance: return new AutoEnhancePanel();
    case kPanelBrightContrast: return new BrightnessContrastPanel();
    case kPanelColorBalance: return new ColorAdjustPanel();
    case kPanelFocus: return new FocusPanel();
    case kPanelResize: return new ResizePanel();
    case kPanelRedEye: return new RedEyePanel();
    default: return new EnhanceOptionPanel(OptionPanelScreen(index));
    }
}

}  // namespace enhance
