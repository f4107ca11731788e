// The scripted run of the option panel screenshots (LH_TEST_BOOK_OPTIONS):
// "panel" shows the custom panel beside the first inner page, "popup" opens
// the background pop-up over it, "apply" then clicks the pop-up's second
// background as a person would and waits for the page to change.
#include "ApplyTemplateChoice.h"
#include "FolivraModule.h"
#include "OptionHandlers.h"
#include "OptionPanels.h"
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

void StartOptionScript() {
    const char* script = ScriptVariable("LH_TEST_BOOK_OPTIONS");
    if (!script)
        return;
    const std::string step = script;
    lh::win32::headless::beginScreenWork();
    RunWhenReady(
        [] { return PageView() && PageView()->Page() && CustomPanel() && IsWindowVisible(PageView()->GetHwnd()); },
        [step] {
            SetProjectTemplateMode(1);
            ShowOptionPanel();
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
                         [] { lh::win32::headless::endScreenWork(); },
                         [] { lh::win32::headless::endScreenWork(); });
        },
        [] { lh::win32::headless::endScreenWork(); });
}

}  // namespace folivra
