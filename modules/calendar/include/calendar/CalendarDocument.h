// The calendar document: one page (yearly or monthly) or twelve month pages.
// While the user works on a twelve-month calendar, months other than the one
// shown live in one-page working projects under the per-user "Calendar"
// folder ("Project<i>.prj", preview "Project<i>\Preview.jpg").
#pragma once

#include "win32.h"

#include <functional>
#include <string>

class LayerInfoList;

namespace calendar {

inline constexpr int kMonthPages = 12;

// Month page a (0..11) of a twelve-month calendar that starts in
// `startMonth` of `startYear`: its month 1..12 and its year.
int MonthOfPage(int startMonth, int page);
int YearOfPage(int startYear, int startMonth, int page);

// The template of a month of a design: <content>\12Month\<design>\<m>.VLF.
// 0 (path emptied) for a design that is not one clean folder name.
int TwelveMonthTemplatePath(char* out, const char* design, int month);
// The film-strip thumbnail of a month, shared by every design:
// <content>\12Month\FilmStrp\<m>.bmp.
void FilmStripThumbPath(char* out, int month);

// The working project and preview of month page i.
void WorkFilePath(char* out, int page);
void WorkPreviewPath(char* out, int page);
// Deletes the twelve previews, working projects and their folders.
void DeleteWorkFiles();

// "<base>_<month>_<year><extension>", the file of one month saved as an image.
std::string MonthImageName(const char* base, const char* extension, int month, int year);

// The path lies in the calendar's content folder (without regard to case).
int IsCalendarContentPath(const char* path);
// Portrait only when the page is narrower than it is high.
int IsLandscapePage(int width, int height);
// A one-page file's type: monthly when a layer is "Days" or "Month".
int CalendarTypeOfPage(HGLOBAL page);

// The design of an opened twelve-month project: the folder holding the
// template its page came from, when that folder lies in "12Month" of the
// content folder and is one clean name. 0 otherwise (`out` emptied).
int DesignOfTemplate(const char* templatePath, char* out);

// Writes a calendar project. With one page (`pages` 1) the shown page is
// page 1. With twelve, page i+1 is the shown page when i is `shownIndex`,
// else page 1 of month i's working file; a month whose working file is
// missing is first built by `buildMonth(i)` (which writes that file). When a
// month can still not be had, nothing is written and the answer is 0; so is
// it when the writer fails.
struct CalendarPage {
    HGLOBAL page = nullptr;
    const LayerInfoList* layers = nullptr;
    const char* templatePath = "";
};
int WriteCalendarProject(const char* path, const CalendarPage& shown, int pages, int shownIndex,
                         const std::function<int(int)>& buildMonth);

// Copies page i+1 of a twelve-page project into month i's working file.
// 0 (working files removed again) unless the project has exactly twelve
// pages and every copy succeeded.
int SplitTwelveMonthProject(const char* path);

}  // namespace calendar
