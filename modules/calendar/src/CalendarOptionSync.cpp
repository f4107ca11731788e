/*
 * Keeps the year and month controls of the project options in step with the calendar date.
 * SyncDateOptions reads the checked radio button, lets DateForOptions settle the date, then writes
 * it to the screen that belongs to that choice. The date lives in the object TheCalendarDate
 * returns by reference, so settling it also changes what other users of that object see. With
 * readBack set, the date comes from the page's layers; otherwise it starts from the default,
 * except that twelve-month options without a page show the shared date as it stands.
 */
#include "calendar/CalendarOptionSync.h"

#include "project_engine/ProjectEditWnd.h"
#include "trellui/Trellui.h"

#include <cstdio>

namespace calendar {

namespace {

// Used together with January when the date layers of a new monthly or yearly page cannot be
// filled.
constexpr int kFallbackYear = 2003;

void showYear(const char* screen, int year) {
    HWND s = TrlFindScreen(screen);
    if (!s)
        return;
    char text[16];
    std::snprintf(text, sizeof text, "%d", year);
    TrlSetEditText(s, "Year", text);
}

void showMonth(const char* screen, int month, int enabled) {
    HWND s = TrlFindScreen(screen);
    if (!s)
        return;
    if (HWND combo = TrlFindControl(s, "Month"))
        EnableWindow(combo, enabled ? TRUE : FALSE);
    // Months count from 1 and combo items from 0, so January (1) selects item 0. The item is set
    // even when the combo is disabled, so a locked month still shows.
    TrlComboSetItemSelected(s, "Month", month - 1, 1);
}

}  // namespace

// Gives -1 both when the options screen is absent and when none of the three buttons is checked;
// DateForOptions treats that as a choice without a date to show.
int SelectedCalendarChoice() {
    HWND options = TrlFindScreen("proj_options");
    if (!options)
        return -1;
    if (TrlIsRadioChecked(options, "Cal_Monthly"))
        return kChoiceMonthly;
    if (TrlIsRadioChecked(options, "Cal_Yearly"))
        return kChoiceYearly;
    if (TrlIsRadioChecked(options, "Cal_12Month"))
        return kChoiceTwelveMonth;
    return -1;
}

OptionDate DateForOptions(ProjectEditWnd& view, int choice, int readBack, const ArtPlace& place) {
    OptionDate out;
    const bool page = view.Page() != nullptr;
    CalendarDate& date = TheCalendarDate();
    if (choice == kChoiceTwelveMonth) {
        if (page && readBack) {
            int year = 0, month = 0;
            // A twelve-month page carries both parts of the date, so year and month are both read
            // back from its layers.
            RestoreDateFromSources(view.Layers(), &year, &month);
            date = {year, month};
        } else if (page) {
            DefaultCalendarDate();
        } else if (readBack) {
            // Without a page there are no layers to read the date from.
            return out;
        }
        // The last shipped year has artwork for January only.
        if (date.year == GetFinalYear()) {
            // The date is a reference, so this changes the shared date too: July of the final year
            // becomes January there, and the month combo is disabled.
            date.month = 1;
            out.monthEnabled = 0;
        }
        out.shown = out.result = 1;
        out.date = date;
        return out;
    }
    if (!page)
        return out;
    out.result = 1;
    if (choice != kChoiceMonthly && choice != kChoiceYearly)
        return out;
    const bool monthly = choice == kChoiceMonthly;
    if (readBack) {
        int year = 0, month = 0;
        // A yearly page passes null for the month, so only the year is replaced and the shared
        // month keeps its value.
        RestoreDateFromSources(view.Layers(), &year, monthly ? &month : nullptr);
        date.year = year;
        if (monthly)
            date.month = month;
    } else {
        DefaultCalendarDate();
        // Month 0 marks a yearly page, whose Month layer then gets the year's picture. Failed
        // pictures are reported and no undo step is recorded.
        if (!FillDateLayers(view, date.year, monthly ? date.month : 0, 1, 0, place))
            date = {kFallbackYear, 1};
    }
    out.shown = 1;
    out.date = date;
    return out;
}

int SyncDateOptions(ProjectEditWnd& view, int readBack, const ArtPlace& place) {
    const int choice = SelectedCalendarChoice();
    const OptionDate shown = DateForOptions(view, choice, readBack, place);
    // A result can be 1 with nothing to show, as for an unknown choice on an open page; the
    // controls then stay as they are.
    if (!shown.shown)
        return shown.result;
    if (choice == kChoiceYearly) {
        showYear("proj_options_year", shown.date.year);
    } else if (choice == kChoiceMonthly) {
        showMonth("proj_options_month", shown.date.month, 1);
        showYear("proj_options_month", shown.date.year);
    } else {
        showMonth("proj_options_12month", shown.date.month, shown.monthEnabled);
        showYear("proj_options_12month", shown.date.year);
    }
    return shown.result;
}

}  // namespace calendar
