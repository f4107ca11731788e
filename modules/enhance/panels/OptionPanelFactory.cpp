// Which class each option panel of the control panel is. One line per panel.
#include "EnhanceControlPanel.h"
#include "EnhanceOptionPanel.h"
#include "SelectionPanel.h"

namespace enhance {

EnhanceOptionPanel* MakeOptionPanel(int index) {
    switch (index) {
    case kPanelSelect: return new SelectionPanel();
    default: return new EnhanceOptionPanel(OptionPanelScreen(index));
    }
}

}  // namespace enhance
