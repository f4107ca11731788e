// Calendar dates: leap years and month lengths, the month-grid artwork name,
// the year bounds the user can choose from, the calendar's current year and
// month, and where a date layer's artwork file lies.
//
// Date artwork is ready-made: one layered file per year, per month and per
// possible month grid (weekday of the 1st + length), under
// <program>\Contents\Calendar\<type part>\cal<N>\.
#pragma once

#include "win32.h"

class LayerInfoList;

namespace calendar {

// The year and month are taken as unsigned 16-bit numbers, as stored.
int IsLeapYear(int year);
int DaysInYear(int year);
// 28 to 31; a month outside 1 to 12 gives 30.
int DaysInMonth(int year, int month);
// Weekday of the 1st (0 Sunday) and the month's length, "Wd31" for January
// 2003; 0 and `out` untouched for a month outside 1 to 12. `out` holds 8.
int MonthGridName(int year, int month, char* out);
extern const char* const kWeekdayNames[7];

// The years the user can choose from: [USER] "StartYear" and "FinalYear" of
// the module's settings file; without them (or with a reversed pair) the
// current local year - 1 to + 10.
struct YearBounds {
    int startYear;
    int finalYear;
};
YearBounds DefaultYearBounds();
int ReadYearBounds(const char* setPath);
void SetYearBounds(YearBounds bounds);
int GetStartYear();
int GetFinalYear();
// The year held inside the bounds.
int ClampYear(int year);

// The calendar's current year and month (2003 and 1 until something sets them).
struct CalendarDate {
    int year = 2003;
    int month = 1;
};
CalendarDate& TheCalendarDate();
// The local date, its year held inside the bounds.
void DefaultCalendarDate();

// The year and month the page's date artwork came from, read from the layer
// sources' file names ("2004.vlf", "05.vlf"; the last of each kind wins).
// With `month` null only a year is looked for. 1 when the date lies inside
// the bounds (StartYear <= year <= FinalYear, month 1 to 12); else 0 with
// StartYear and month 1 in the outputs.
int RestoreDateFromSources(const LayerInfoList* list, int* year, int* month);

// Name tests, all without regard to case.
int IsCalendarPhotoName(const char* name);  // first 8 characters "My Photo"
int IsDaysName(const char* name);           // first 4 "Days"
int IsYearName(const char* name);           // first 4 "Year"
int IsAllDigits(const char* text);          // "" counts, null does not
// The base name (field 1) equals one of the date layers or "background".
int IsDateBaseName(const char* baseName);
int IsDateOrBackgroundLayer(HGLOBAL page, int index);
// Some layer's base name is "Days" or "Month".
int HasMonthLayers(HGLOBAL page);

// The artwork set number of field 3: its leading decimal digits (none read
// as 0). 0 when the number passes 9999, so no path is built from it.
int ReadSetNumber(const char* field, int* number);
// One plain folder name: not empty, no separator, drive, "." or "..".
int IsCleanFolderName(const char* name);

// Calendar types and where their artwork lies.
enum CalendarType : int { kYearly = 1, kMonthly = 2, kTwelveMonth = 3 };
struct ArtPlace {
    int type = kMonthly;
    int landscape = 1;
    const char* design = "";  // the twelve-month design folder
};
// The content folder "<program>\Contents\Calendar\" (or the one set for tests).
void GetCalendarContentFolder(char* out);
void SetCalendarContentFolder(const char* folder);

enum ArtKind : int { kArtYear = 0, kArtMonth = 1, kArtDays = 2, kArtBackground = 3 };
// On entry `path` holds the bare file name, on return the full path
// (MAX_PATH). An unknown kind leaves the set folder without a file name.
// 0 (path emptied) when the set number is out of range, the design name is
// not a clean folder name or the file name is not a plain name.
int DateArtPath(char* path, const char* setField, int kind, const ArtPlace& place);

}  // namespace calendar
