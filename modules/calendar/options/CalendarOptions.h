// What the calendar's side panel and its dialogs do to the calendar: the
// type chosen, the year and month stepped, a design applied. Each works on
// the workspace it is given, so it runs without the panel's windows.
#pragma once

#include "CalendarContent.h"

#include <functional>
#include <string>

namespace calendar {

class CalendarWorkspace;

// Module-wide choices the panel and the dialogs keep.
struct OptionState {
    int choice = kChoiceMonthly;  // the radio chosen: 0 monthly, 1 yearly, 2 twelve-month
    int orientation = 0;          // 0 landscape, 1 portrait
    int savedOrientation = 0;     // the design dialog's orientation when it opened
    int edgesOpen = 0;            // the edges dialog is open
    int clipArtOpen = 0;          // the clip-art dialog is open
};
OptionState& Options();

// The panel's type index (0 yearly, 1 monthly, 2 twelve-month) of a choice
// and of a calendar type, and the calendar type of an index.
int TypeIndexOfChoice(int choice);
int ChoiceOfTypeIndex(int index);
int CalendarTypeOfIndex(int index);

// The year after (`up`) or before `year`, wrapping between the bounds.
int SpinYear(int year, int up);

// Asked before changes that give up the working months of a modified
// calendar: 0 cancelled. The workspace's Yes/No/Cancel unless set (tests).
using SaveQuestion = std::function<int(CalendarWorkspace&)>;
void SetSaveQuestion(SaveQuestion question);
// 1 to go on: not modified, or the question was not cancelled.
int QuerySaveCalendar(CalendarWorkspace& ws);

// A type radio chosen (the choice it stands for). Yearly and monthly do
// nothing when already chosen; twelve-month always goes on. A modified
// calendar is asked about first: on a cancel `recheck` selects the radio of
// the choice kept. Otherwise the project becomes untitled and unmodified,
// the choice is kept, `blank` is told whether the one-page look is shown
// (1) or the film strip (0), and `command` gets 200 (yearly), 201 (monthly)
// or 202 (twelve-month), whose answer is returned.
struct TypeRadioActions {
    std::function<void(int onePage)> blank;
    std::function<int(int command)> command;
    std::function<void(int choice)> recheck;
};
int ChooseCalendarChoice(CalendarWorkspace* ws, int choice, const TypeRadioActions& actions);

// The designs the panel starts from: the first of the type's designs of the
// orientation (sorted by name), and the first twelve-month design's name
// ("" when there is none).
std::string FirstDesign(int choice, int orientation);
std::string FirstTwelveMonthDesign();

// Type index 0 or 1: the shown month of a twelve-month calendar is kept in
// its working file, the project becomes untitled and the first design of the
// type (or `design` when given) becomes the page. Type index 2: the working
// files go, and with a design (given, or the first) the twelve months are
// built; without one nothing more changes and the answer is 0.
int SwitchCalendarType(CalendarWorkspace& ws, int typeIndex, const char* design = nullptr);

// A year step's outcome for the panel: whether the calendar changed, and
// for the twelve-month panel whether the start month can still be chosen
// and which it is (0-based).
struct YearChange {
    int changed = 0;
    int monthEnabled = 1;
    int monthIndex = 0;
};
// Panel 0 yearly, 1 monthly (with the month combo's index), 2 twelve-month.
// One-page calendars take the year only when the page's date layers accept
// it. A twelve-month calendar that is modified is first asked about; a
// cancel changes nothing. In the final year the start month is January.
YearChange ChangeYear(CalendarWorkspace& ws, int panel, int year, int monthIndex);
// The monthly page's month (0-based index); 0 when unchanged or refused.
int ChangeMonth(CalendarWorkspace& ws, int monthIndex);
// The twelve-month calendar's start month (0-based): asked about when
// modified, then the twelve months rebuilt. 0 when unchanged or cancelled.
int ChangeStartMonth(CalendarWorkspace& ws, int monthIndex);

// A monthly or yearly design (a template file) becomes the page: the
// calendar is new and unmodified. 0 when the template cannot be loaded.
int ApplyDesign(CalendarWorkspace& ws, const char* templatePath);
// A twelve-month design: rebuilt, new and unmodified when it differs from
// the one shown; the same design leaves the calendar, its mark and its path
// alone. 1 when it was rebuilt.
int ApplyTwelveMonthDesign(CalendarWorkspace& ws, const char* design);

}  // namespace calendar
