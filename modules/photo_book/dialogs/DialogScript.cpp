// Scripted runs of the content dialogs for the program's screenshot tests.
#include "BookDialogs.h"

#include "ApplyTemplateChoice.h"
#include "FolivraModule.h"
#include "TemplateGrid.h"

#include "project_engine/ProjectEditWnd.h"
#include "project_engine/ProjectScreen.h"
#include "support/ScriptRun.h"
#include "trellui/Trellui.h"
#include "win32/headless.h"

#include <string>

namespace folivra {

namespace {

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
    const std::string which = script;
    // "themes-apply" goes on to the catalog's other theme and applies it
    // once the book holds the photos a run handed over.
    const bool apply = which == "themes-apply";
    const bool themes = apply || which == "themes";
    if (!themes && which != "clipart")
        return;
    const char* name = themes ? "folivra_selectthemes" : "folivra_selectclipart";
    // The screenshot waits until the dialog shows its grid (or the change is done).
    lh::win32::headless::beginScreenWork();
    RunWhenReady(
        [apply] {
            ProjectScreen* book = BookScreen();
            return PageView() && PageView()->Page() && IsWindowVisible(PageView()->GetHwnd()) &&
                   (!apply || (book && book->LastPhoto()[0]));
        },
        [themes, apply, name] {
            RunWhenReady([name] { return dialogShown(name); },
                         [apply, name] {
                             if (apply) {
                                 HWND dialog = TrlFindScreen(name);
                                 char shown[MAX_PATH] = "", other[MAX_PATH] = "";
                                 TrlGetComboText(dialog, "Themes", shown, sizeof shown);
                                 for (int i = 0; i < TrlComboGetCount(dialog, "Themes"); ++i)
                                     if (TrlComboGetItemText(dialog, "Themes", i, other, sizeof other) > 0 &&
                                         lstrcmpiA(other, shown) != 0) {
                                         TrlSetComboText(dialog, "Themes", other);
                                         break;
                                     }
                                 ThemeDialogCategory(0, 0);
                                 if (TemplateGrid* grid = DialogGrid())
                                     grid->SetCurrentIndex(0);
                                 ThemeDialogApply(0, 0);
                             }
                             lh::win32::headless::endScreenWork();
                         },
                         [] { lh::win32::headless::endScreenWork(); });
            if (themes)
                RunThemeDialog();
            else
                RunClipArtDialog();
        },
        [] { lh::win32::headless::endScreenWork(); });
}

}  // namespace folivra
