// The calendar's type, date and design changes behind the side panel.
#include "CalendarOptions.h"

#include "CalendarModule.h"
#include "CalendarWorkspace.h"
#include "calendar/CalendarDates.h"
#include "calendar/CalendarDocument.h"
#include "calendar/CalendarPage.h"
#include "editing/DocLock.h"
#include "project_engine/PageRoutines.h"
#include "project_engine/ProjectEditWnd.h"
#include "project_engine/ProjectModuleState.h"
#include "support/AppShell.h"

#include <algorithm>
#include <string>
#include <vector>

namespace calendar {

namespace {

using editing::WaitCursor;

// Carries out the changes asked for by the side panel and its dialogs: switching the calendar
// type, stepping the date, applying a design. The functions work on the workspace passed in and
// share the option state, the calendar date and the project's modified mark and path. One-page
// calendars get a new date by refilling the page's date layers, and the date is stored only once
// that succeeded. Twelve-month calendars are rebuilt instead, which discards their working files,
// so date changes there go through QuerySaveCalendar first.
SaveQuestion g_question;

// Sorted without regard to case, so that the "first" design does not depend on the order in which
// the names were listed.
std::vector<std::string> sortedFiles(const std::string& pattern) {
    std::vector<std::string> names = ListNames(pattern, false);
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return lstrcmpiA(a.c_str(), b.c_str()) < 0; });
    return names;
}

void untitled() {
    // The path is cleared before the title is drawn again, so the title reflects the untitled
    // state.
    SetCurrentProjectPath("");
    ShowProjectTitle();
}

void redraw(CalendarWorkspace& ws) {
    if (HWND w = ws.View() ? ws.View()->GetHwnd() : nullptr)
        InvalidateRect(w, nullptr, FALSE);
}

// The twelve months built again from the start month: working files gone,
// histories dropped, the first month shown.
int rebuildTwelveMonths(CalendarWorkspace& ws) {
    // The view must exist: it is used here without a test, and the callers check it beforehand.
    WaitCursor wait;
    DeleteWorkFiles();
    ws.View()->ClosePage(0);
    ws.View()->DropPageHistories(-1);
    const int built = ws.BuildTwelveMonthSet();
    redraw(ws);
    return built;
}

}  // namespace

OptionState& Options() {
    static OptionState state;
    return state;
}

int TypeIndexOfChoice(int choice) {
    // Choices and indexes number the types differently: choice 0 is monthly and 1 yearly, index 0
    // is yearly and 1 monthly. Unknown values count as monthly.
    return choice == kChoiceYearly ? 0 : choice == kChoiceTwelveMonth ? 2 : 1;
}
int ChoiceOfTypeIndex(int index) {
    return index == 0 ? kChoiceYearly : index == 2 ? kChoiceTwelveMonth : kChoiceMonthly;
}
int CalendarTypeOfIndex(int index) { return index == 0 ? kYearly : index == 2 ? kTwelveMonth : kMonthly; }

int SpinYear(int year, int up) {
    const int first = GetStartYear(), last = GetFinalYear();
    // With bounds 2000 and 2030, up from 2030 gives 2000 and down from 2000 gives 2030. A year
    // outside is pulled in: up from 1990 gives 2000, down from 2040 gives 2030.
    if (up)
        return year < last ? std::max(year + 1, first) : first;
    return year > first ? std::min(year - 1, last) : last;
}

void SetSaveQuestion(SaveQuestion question) { g_question = std::move(question); }

int QuerySaveCalendar(CalendarWorkspace& ws) {
    if (!GetProjectModified())
        return 1;
    // An empty function set through SetSaveQuestion brings the workspace's own question back.
    return g_question ? g_question(ws) : ws.QuerySave(FrameWindow());
}

int ChooseCalendarChoice(CalendarWorkspace* ws, int choice, const TypeRadioActions& actions) {
    OptionState& o = Options();
    if (choice != kChoiceTwelveMonth && o.choice == choice)
        return 1;
    if (ws && !QuerySaveCalendar(*ws)) {
        // o.choice still holds the old choice here, so the radio goes back to it. The answer is 1
        // on a cancel too, so callers cannot tell it from a change.
        if (actions.recheck)
            actions.recheck(o.choice);
        return 1;
    }
    // The mark is read again because the question may have changed it; only a project still marked
    // as modified is made untitled here.
    if (GetProjectModified()) {
        SetProjectModified(0);
        untitled();
    }
    // Stored before the callbacks run, so whatever they call already sees the new choice.
    o.choice = choice;
    if (actions.blank)
        actions.blank(choice == kChoiceTwelveMonth ? 0 : 1);
    const int command = choice == kChoiceYearly ? 200 : choice == kChoiceMonthly ? 201 : 202;
    return actions.command ? actions.command(command) : 1;
}

std::string FirstDesign(int choice, int orientation) {
    const std::string folder = ContentFolder() + DesignContentName(choice, orientation) + "\\";
    const std::vector<std::string> names = sortedFiles(folder + "*.vlf");
    // A full path, as SetTemplate takes it, whereas FirstTwelveMonthDesign gives a bare name for
    // SetDesign.
    return names.empty() ? std::string() : folder + names.front();
}

std::string FirstTwelveMonthDesign() {
    for (const std::string& name : sortedFiles(ContentFolder() + TwelveMonthContentName() + "\\*.jpg")) {
        // Cut at the last dot only: "a.b.jpg" gives "a.b".
        const std::string stem = name.substr(0, name.rfind('.'));
        if (IsCleanFolderName(stem.c_str()))
            return stem;
    }
    return "";
}

int SwitchCalendarType(CalendarWorkspace& ws, int typeIndex, const char* design) {
    if (!ws.View())
        return 0;
    if (typeIndex == 2) {
        DeleteWorkFiles();
        untitled();
        const std::string name = design && *design ? design : FirstTwelveMonthDesign();
        // By now the working files and the project path are gone, but the type is set only after
        // the design was accepted, so a failure leaves it as it was.
        if (name.empty() || !ws.SetDesign(name.c_str()))
            return 0;
        ws.SetType(kTwelveMonth);
        return ws.NewCalendar();
    }
    // Has to happen while the type is still twelve-month, so before SetType below.
    if (ws.Type() == kTwelveMonth)
        ws.SaveShownMonth();
    untitled();
    const int choice = ChoiceOfTypeIndex(typeIndex);
    // Here `design` is a template's path, while for type index 2 it is a design name.
    const std::string path = design && *design ? std::string(design) : FirstDesign(choice, Options().orientation);
    ws.SetType(CalendarTypeOfIndex(typeIndex));
    if (!path.empty())
        ws.SetTemplate(path.c_str());
    return ws.NewCalendar();
}

YearChange ChangeYear(CalendarWorkspace& ws, int panel, int year, int monthIndex) {
    YearChange out;
    CalendarDate& date = TheCalendarDate();
    // Filled from the current date first, so the early returns give the panel values that still
    // hold.
    out.monthIndex = date.month - 1;
    out.monthEnabled = !(panel == 2 && date.year == GetFinalYear());
    ProjectEditWnd* view = ws.View();
    if (!view || year == date.year)
        return out;
    if (panel != 2) {
        // Month 0 stands for the whole year on the yearly page; the monthly page needs 1 to 12.
        const int month = panel == 0 ? 0 : monthIndex + 1;
        if (!FillDateLayers(*view, year, month, 1, 1, ws.Place()))
            return out;
        date.year = year;
        SetProjectModified(1);
        redraw(ws);
        out.changed = 1;
        return out;
    }
    // The twelve months are given up: a modified calendar is asked about first.
    if (!QuerySaveCalendar(ws))
        return out;
    date.year = year;
    out.changed = 1;
    out.monthEnabled = year != GetFinalYear();
    // A start in May, stepped into the final year, becomes January (month 1, index 0). The start
    // month then moves as well, so the full set is rebuilt, not just the shown month.
    if (!out.monthEnabled && date.month != 1) {
        date.month = 1;
        out.monthIndex = 0;
        rebuildTwelveMonths(ws);
        SetProjectModified(0);
        return out;
    }
    WaitCursor wait;
    DeleteWorkFiles();
    view->DropPageHistories(-1);
    view->ClosePage(0);
    ws.BuildMonthPage(ws.ShownMonth());
    SetProjectModified(0);
    redraw(ws);
    return out;
}

int ChangeMonth(CalendarWorkspace& ws, int monthIndex) {
    CalendarDate& date = TheCalendarDate();
    const int month = monthIndex + 1;
    // A combo without a selection reports -1, which becomes month 0 and is refused here.
    if (!ws.View() || month < 1 || month > 12 || month == date.month)
        return 0;
    if (!FillDateLayers(*ws.View(), date.year, month, 1, 1, ws.Place()))
        return 0;
    date.month = month;
    SetProjectModified(1);
    redraw(ws);
    return 1;
}

int ChangeStartMonth(CalendarWorkspace& ws, int monthIndex) {
    CalendarDate& date = TheCalendarDate();
    const int month = monthIndex + 1;
    if (!ws.View() || month < 1 || month > 12 || month == date.month)
        return 0;
    if (!QuerySaveCalendar(ws))
        return 0;
    // Changed only after the question, so a cancel keeps the old start month and a save still sees
    // the old date.
    date.month = month;
    rebuildTwelveMonths(ws);
    SetProjectModified(0);
    return 1;
}

int ApplyDesign(CalendarWorkspace& ws, const char* templatePath) {
    if (!ws.View() || !templatePath || !*templatePath)
        return 0;
    // A copy, not a reference, because NewCalendar can change the shared date.
    const CalendarDate keep = TheCalendarDate();
    ws.SetTemplate(templatePath);
    ws.NewCalendar();
    if (!ws.View()->Page())
        return 0;
    // The design changes; the date the user set stays.
    if (keep.year != TheCalendarDate().year || keep.month != TheCalendarDate().month) {
        // The kept date is stored only if the layers took it; otherwise the date stays the one the
        // new page was made with.
        if (FillDateLayers(*ws.View(), keep.year, ws.Type() == kYearly ? 0 : keep.month, 0, 0, ws.Place()))
            TheCalendarDate() = keep;
    }
    SetProjectModified(0);
    untitled();
    redraw(ws);
    return 1;
}

int ApplyTwelveMonthDesign(CalendarWorkspace& ws, const char* design) {
    if (!ws.View() || !design || !*design)
        return 0;
    // The design shown already: nothing is rebuilt, so nothing is given up.
    if (ws.Type() == kTwelveMonth && lstrcmpiA(design, ws.Design()) == 0)
        return 0;
    // A refused design returns before the type, mark and path are touched.
    if (!ws.SetDesign(design))
        return 0;
    ws.SetType(kTwelveMonth);
    SetProjectModified(0);
    untitled();
    return rebuildTwelveMonths(ws);
}

}  // namespace calendar
