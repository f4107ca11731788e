// The scripted run of the option panel screenshots (LH_TEST_BOOK_OPTIONS):
// the new-book wizard makes a custom book (page A "Custom", then "Done" on
// page C); "panel" shows its custom panel beside the first inner page,
// "popup" opens the background pop-up over it, "apply" then clicks the
// pop-up's second background as a person would and waits for the pop-up to
// close.
#include "ApplyTemplateChoice.h"
#include "FolivraModule.h"
#include "OptionHandlers.h"
#include "OptionPanels.h"
#include "PhotoBookWizard.h"
#include "PopupOverlay.h"
#include "TemplateGrid.h"

#include "project_engine/ProjectEditWnd.h"
#include "project_engine/ProjectModuleState.h"
#include "project_engine/ProjectScreen.h"
#include "support/ScriptRun.h"
#include "trellui/Trellui.h"
#include "win32/headless.h"
#include "win32/headless_input.h"

#include <cstring>
#include <string>

namespace folivra {

namespace {

bool shows(const char* screen) {
    HWND w = TrlFindScreen(screen);
    return w && IsWindowVisible(w);
}

void endWork() { lh::win32::headless::endScreenWork(); }

void runStep(const std::string& step) {
    RunWhenReady(
        [] {
            return !TrlFindScreen("folivra_wizarddlg") && PageView() && PageView()->Page() && CustomPanel() &&
                   IsWindowVisible(CustomPanel()->GetHwnd());
        },
        [step] {
            if (ProjectScreen* book = BookScreen())
                book->ShowPage(1);
            if (step == "panel" || !OnSelectBackground(0, 0)) {
                lh::win32::headless::endScreenWork();
                return;
            }
            TemplateCell* cell = DialogGrid() ? DialogGrid()->Cell(1) : nullptr;
            if (step != "apply" || !cell) {
                lh::win32::headless::endScreenWork();
                return;
            }
            RECT r{};
            GetWindowRect(cell->GetHwnd(), &r);
            const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
            lh::win32::headless::click(x, y);
            lh::win32::headless::click(x, y);
            RunWhenReady([] { return !TrlFindScreen("folivra_popup_background") && !PopupOverlay(); },
                         &endWork, &endWork);
        },
        &endWork);
}

}  // namespace

void StartOptionScript() {
    const char* script = ScriptVariable("LH_TEST_BOOK_OPTIONS");
    if (!script)
        return;
    const std::string step = script;
    lh::win32::headless::beginScreenWork();
    RunWhenReady([] { return shows("folivra_wizarda"); },
                 [step] {
                     HWND a = TrlFindScreen("folivra_wizarda");
                     TrlCheckRadio(a, "Style_Custom");
                     TrlCheckRadio(a, "Orientation_Land");
                     WizardNext(0, 0);
                     RunWhenReady([] { return shows("folivra_wizardc"); },
                                  [step] {
                                      WizardDoneC(0, 0);
                                      runStep(step);
                                  },
                                  &endWork);
                 },
                 &endWork);
}

}  // namespace folivra
