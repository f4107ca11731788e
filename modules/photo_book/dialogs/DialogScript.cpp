// Scripted runs of the content dialogs for the program's screenshot tests.
#include "BookDialogs.h"

#include "ApplyTemplateChoice.h"
#include "FolivraModule.h"
#include "TemplateGrid.h"

#include "project_engine/ProjectEditWnd.h"
#include "support/ScriptRun.h"
#include "trellui/Trellui.h"
#include "win32/headless.h"

#include <string>

namespace folivra {

namespace {

// A visible window is not enough: the grid must also have its cells, which the setup handlers make
// last, after loading the entries.
bool dialogShown(const char* name) {
    HWND dialog = TrlFindScreen(name);
    TemplateGrid* grid = DialogGrid();
    return dialog && IsWindowVisible(dialog) && grid && grid->CellCount() > 0;
}

}  // namespace

void StartBookDialogScript() {
    const char* script = ScriptVariable("LH_TEST_BOOK_DIALOG");
    if (!script)
        return;
    // Only the exact words "themes" and "clipart" start a run; other values return before any
    // screen work is begun.
    const std::string which = script;
    const bool themes = which == "themes";
    if (!themes && which != "clipart")
        return;
    const char* name = themes ? "folivra_selectthemes" : "folivra_selectclipart";
    // The screenshot waits until the dialog shows its grid.
    lh::win32::headless::beginScreenWork();
    // The outer wait needs a page open in a visible editor. The inner one is registered before the
    // dialog is run, so it is in place even if that call returns only when the dialog ends. Each
    // outcome has its own endScreenWork to match the beginScreenWork above.
    RunWhenReady([] { return PageView() && PageView()->Page() && IsWindowVisible(PageView()->GetHwnd()); },
                 [themes, name] {
                     RunWhenReady([name] { return dialogShown(name); },
                                  [] { lh::win32::headless::endScreenWork(); },
                                  [] { lh::win32::headless::endScreenWork(); });
                     if (themes)
                         RunThemeDialog();
                     else
                         RunClipArtDialog();
                 },
                 [] { lh::win32::headless::endScreenWork(); });
}

}  // namespace folivra
