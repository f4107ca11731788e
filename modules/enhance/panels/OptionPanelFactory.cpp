// Which class each option panel of the control panel is. One line per panel.
#include "EnhanceControlPanel.h"
#include "AutoEnhancePanel.h"
#include "BrightnessContrastPanel.h"
#include "ColorAdjustPanel.h"
#include "EnhanceOptionPanel.h"
#include "SelectionPanel.h"
#include "FocusPanel.h"
#include "ResizePanel.h"

namespace enhance {

EnhanceOptionPanel* MakeOptionPanel(int index) {
    switch (index) {
    case kPanelSelect: return new SelectionPanel();
    case kPanelAutoEnhance: return new AutoEnhancePanel();
    case kPanelBrightContrast: return new BrightnessContrastPanel();
    case kPanelColorBalance: return new ColorAdjustPanel();
    case kPanelFocus: return new FocusPanel();
    case kPanelResize: return new ResizePanel();
    default: return new EnhanceOptionPanel(OptionPanelScreen(index));
    }
}

}  // namespace enhance
