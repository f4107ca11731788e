// The print window's screens: the print frame as the main screen, the
// layout picker as screen 1 and the low-resolution hint as screen 2.
#include "LayoutPickerDialog.h"
#include "PrintFrame.h"

#include "support/AppShell.h"

namespace print {
namespace {

SkinScreen* makeScreen(int slot, const char* name) {
    switch (slot) {
    case 0: return new PrintFrame();
    case 1: {
        PrintFrame* frame = ActivePrintFrame();
        return new LayoutPickerDialog(frame ? frame->Model() : nullptr);
    }
    case 2: return new SkinHintPopup("pt_resizedlg");
    default: return new SkinDialog(name);
    }
}

}  // namespace

void InstallPrintFrame() {
    ModuleFrame::SetScreenMaker(&makeScreen);
    ModuleFrame::SetScreenAnswersMessages(1);
    StartPrintScript();
}

void RemovePrintFrame() {
    ModuleFrame::SetScreenMaker(nullptr);
    ModuleFrame::SetScreenAnswersMessages(0);
}

}  // namespace print
