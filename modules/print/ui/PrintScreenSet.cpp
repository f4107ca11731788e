// The print window's screens: the print frame as the main screen, the
// low-resolution hint as screen 2 and, until it has its own, a plain skin
// dialog for the layout picker (screen 1).
#include "PrintFrame.h"

#include "support/AppShell.h"

namespace print {
namespace {

SkinScreen* makeScreen(int slot, const char* name) {
    switch (slot) {
    case 0: return new PrintFrame();
    case 2: return new SkinHintPopup("pt_resizedlg");
    default: return new SkinDialog(name);
    }
}

}  // namespace

void InstallPrintFrame() {
    ModuleFrame::SetScreenMaker(&makeScreen);
    ModuleFrame::SetScreenAnswersMessages(1);
}

void RemovePrintFrame() {
    ModuleFrame::SetScreenMaker(nullptr);
    ModuleFrame::SetScreenAnswersMessages(0);
}

}  // namespace print
