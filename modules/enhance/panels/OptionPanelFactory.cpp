// Which class each option panel of the control panel is. One line per panel.
#include "EnhanceControlPanel.h"
#include "EnhanceOptionPanel.h"
#include "RedEyePanel.h"

namespace enhance {

EnhanceOptionPanel* MakeOptionPanel(int index) {
    switch (index) {
    case kPanelRedEye: return new RedEyePanel();
    default: return new EnhanceOptionPanel(OptionPanelScreen(index));
    }
}

}  // namespace enhance
