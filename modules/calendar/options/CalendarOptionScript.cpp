// The side panel's scripted run for the program's screenshot tests:
// LH_TEST_CALENDAR_OPTIONS = "STEP;..." with the steps "12month" (the
// twelve-month radio clicked), "up" (the year's "Up" of the date panel
// shown), "select" (the design dialog opened), "portrait" (its portrait
// radio), "apply" (its first design applied), "clipart" and "edges" (those
// dialogs opened), "apply-edge" (the first edge put on the photo),
// "fullview" (the tool bar's "Preview"), "next" and "exit" (the full view's
// buttons), "text" (the tool bar's "Text": the text panel opened), "type"
// (words typed into it), "ok" and "cancel" (its buttons). Each step runs once the last
// one's effect shows.
#include "CalendarFullView.h"
#include "CalendarModule.h"
#include "CalendarOptionPanel.h"
#include "CalendarWorkspace.h"
#include "calendar/CalendarDates.h"
#include "project_engine/ProjectEditWnd.h"
#include "project_engine/TextPanel.h"
#include "support/ScriptRun.h"
#include "trellui/Trellui.h"
#include "win32/headless_input.h"

#include <string>
#include <vector>

namespace calendar {

namespace {

void clickControl(HWND screen, const char* control) {
    HWND window = screen ? TrlFindControl(screen, control) : nullptr;
    RECT r{};
    if (!window || !GetWindowRect(window, &r))
        return;
    lh::win32::headless::click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

HWND shownDatePanel() {
    CalendarOptionPanel* panel = OptionPanel();
    SkinPanel* sub = panel ? panel->SubPanel(panel->TypeIndex()) : nullptr;
    return sub ? sub->GetHwnd() : nullptr;
}

void runSteps(std::vector<std::string> steps, std::size_t next) {
    if (next >= steps.size() || !OptionPanel())
        return;
    const std::string step = steps[next];
    auto then = [steps, next](std::function<bool()> done) {
        RunWhenReady(std::move(done), [steps, next] { runSteps(steps, next + 1); });
    };
    if (step == "12month") {
        clickControl(OptionPanel()->GetHwnd(), "Cal_12Month");
        then([] {
            CalendarWorkspace* ws = Workspace();
            return ws && ws->Type() == kTwelveMonth && ws->View() && ws->View()->Page();
        });
    } else if (step == "up") {
        const int from = TheCalendarDate().year;
        clickControl(shownDatePanel(), "Up");
        then([from] { return TheCalendarDate().year != from; });
    } else if (step == "select") {
        // The click is handled by the message loop, which then runs the modal dialog.
        clickControl(OptionPanel()->GetHwnd(), "Select");
        then([] {
            HWND dialog = TrlFindScreen("proj_selectdesign");
            if (!dialog)
                dialog = TrlFindScreen("proj_selectthemes");
            return dialog && IsWindowVisible(dialog);
        });
    } else if (step == "clipart" || step == "edges") {
        const bool clipArt = step == "clipart";
        clickControl(OptionPanel()->GetHwnd(), clipArt ? "AddClipArt" : "PhotoEdges");
        then([clipArt] {
            HWND dialog = TrlFindScreen(clipArt ? "proj_selectclipart" : "proj_selecttemplate");
            return dialog && IsWindowVisible(dialog);
        });
    } else if (step == "apply" || step == "apply-edge") {
        const char* dialog = step == "apply" ? "proj_selectdesign" : "proj_selecttemplate";
        clickControl(TrlFindScreen(dialog), "Apply");
        then([dialog] {
            CalendarWorkspace* ws = Workspace();
            return !TrlFindScreen(dialog) && ws && ws->View() && ws->View()->Page();
        });
    } else if (step == "fullview") {
        clickControl(TrlFindScreen(kToolbarScreen), "Preview");
        then([] {
            FullViewWnd* view = CalendarFullView();
            return view && view->Picture() && TrlFindScreen(kFullViewScreen);
        });
    } else if (step == "next") {
        FullViewWnd* view = CalendarFullView();
        const int from = view ? view->CurrentPage() : -1;
        clickControl(TrlFindScreen(kFullViewScreen), "Next");
        then([from] {
            FullViewWnd* shown = CalendarFullView();
            return shown && shown->CurrentPage() != from && shown->Picture();
        });
    } else if (step == "exit") {
        clickControl(TrlFindScreen(kFullViewScreen), "Exit");
        then([] { return CalendarFullView() == nullptr; });
    } else if (step == "text") {
        clickControl(TrlFindScreen(kToolbarScreen), "Text");
        then([] {
            HWND panel = TrlFindScreen(kTextScreen);
            return panel && IsWindowVisible(panel) && TextEditor() && TextEditor()->Edit();
        });
    } else if (step == "type") {
        TextEditor()->SetText("Happy New Year");
        ApplyTextPanelToLayer(nullptr);
        TextEditor()->SetChanged(false);
        then([] { return true; });
    } else if (step == "ok" || step == "cancel") {
        HWND on = TrlFindScreen("proj_textshadow");
        HWND shown = on && IsWindowVisible(on) ? on : TrlFindScreen("proj_textshadowoff");
        clickControl(shown, step == "ok" ? "OK" : "Cancel");
        then([] { return !TrlFindScreen(kTextScreen); });
    } else if (step == "portrait") {
        clickControl(TrlFindScreen("proj_selectdesign"), "Orientation_Port");
        then([] { return TrlIsRadioChecked(TrlFindScreen("proj_selectdesign"), "Orientation_Port") != 0; });
    }
}

}  // namespace

void StartOptionScript() {
    const char* script = ScriptVariable("LH_TEST_CALENDAR_OPTIONS");
    if (!script)
        return;
    std::vector<std::string> steps;
    for (std::string rest = script; !rest.empty();) {
        const std::size_t cut = rest.find(';');
        steps.push_back(rest.substr(0, cut));
        rest = cut == std::string::npos ? "" : rest.substr(cut + 1);
    }
    RunWhenReady(
        [] {
            CalendarWorkspace* ws = Workspace();
            return OptionPanel() && ws && ws->View() && ws->View()->Page() && IsWindowVisible(OptionPanel()->GetHwnd());
        },
        [steps] { runSteps(steps, 0); });
}

}  // namespace calendar
