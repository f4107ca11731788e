// The date option panels follow the calendar's page: the year (and month)
// a page was built for or read back with is shown on the option screens.
#pragma once

#include "calendar/CalendarChoice.h"
#include "calendar/CalendarPage.h"

class ProjectEditWnd;

namespace calendar {

// The kind radio selected on "proj_options": 0 monthly ("Cal_Monthly"),
// 1 yearly ("Cal_Yearly"), 2 twelve-month ("Cal_12Month"), -1 none (or no
// option screen).
int SelectedCalendarChoice();

// What the date panels show for the page in `view` with kind `choice`
// (`readBack` 1 for a page read back from a file or history, 0 for one
// just built). A yearly or monthly page just built takes the local date and
// gets its date layers filled (2003 and January when that fails); one read
// back takes the date of its artwork. A twelve-month calendar takes the
// page's date read back, the local date for a page just built, and keeps
// the date without a page. The result is the calendar date, also stored as
// the current one; `shown` says whether the panels have anything to show.
struct OptionDate {
    int shown = 0;   // 0: nothing to show
    int result = 0;  // the answer of SyncDateOptions
    CalendarDate date;
    int monthEnabled = 1;  // the twelve-month panel's month combo
};
OptionDate DateForOptions(ProjectEditWnd& view, int choice, int readBack, const ArtPlace& place);

// Sets the date option screens ("proj_options_year", "proj_options_month",
// "proj_options_12month") from DateForOptions with the selected kind. 1, or
// 0 without a page unless twelve months are chosen (then also 0 when the
// page should have been read back).
int SyncDateOptions(ProjectEditWnd& view, int readBack, const ArtPlace& place);

}  // namespace calendar
