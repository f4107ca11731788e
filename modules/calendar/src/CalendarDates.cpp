/*
 * Supplies the date arithmetic of the calendar, the rules that link layer and file names to dates,
 * and the paths of the date art. The year range, the chosen date and an optional content folder
 * are shared state of this module. ClampYear, DefaultCalendarDate and RestoreDateFromSources
 * measure against the year range, so it has to be set before they are called if the defaults do
 * not suit. DateArtPath asks for the content folder on each call and so follows a later change of
 * it.
 */
#include "calendar/CalendarDates.h"

#include "orlo/OrloDLL.h"
#include "project_engine/LayerInfoList.h"
#include "project_engine/ModuleFolders.h"
#include "project_engine/PageModel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace calendar {

// Sunday has index 0. The day offset in MonthGridName depends on this order.
const char* const kWeekdayNames[7] = {"Sn", "Mn", "Tu", "Wd", "Th", "Fr", "St"};

namespace {

YearBounds g_bounds = DefaultYearBounds();
CalendarDate g_date;
std::string g_contentFolder;

bool prefixIs(const char* name, const char* prefix) {
    const std::size_t n = std::strlen(prefix);
    // The name is cut to the prefix length before comparing, so "Days2" matches "Days" and case is
    // ignored. A null or shorter name does not match.
    return name && std::strlen(name) >= n && lstrcmpiA(std::string(name, n).c_str(), prefix) == 0;
}

bool equalsNoCase(const std::string& a, const char* b) { return lstrcmpiA(a.c_str(), b) == 0; }

std::string baseNameOf(const char* layerName) { return SplitLayerName(layerName)[0]; }

// The file name without folder and extension.
std::string stemOf(const char* path) {
    // "C:\Art\2024.bmp" gives "2024". The name is isolated before the dot is searched, so dots in
    // folder names do no harm.
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':')
            name = p + 1;
    std::string stem(name);
    const size_t dot = stem.rfind('.');
    if (dot != std::string::npos)
        stem.resize(dot);
    return stem;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

int IsLeapYear(int year) {
    // Only the low 16 bits of the year count. 2000 and 2024 are leap years, 1900 is not.
    const unsigned y = uint16_t(year);
    return y % 400 == 0 || (y % 4 == 0 && y % 100 != 0) ? 1 : 0;
}

int DaysInYear(int year) { return IsLeapYear(year) ? 366 : 365; }

int DaysInMonth(int year, int month) {
    switch (uint16_t(month)) {
    case 2: return IsLeapYear(year) ? 29 : 28;
    case 4:
    case 6:
    case 9:
    case 11: return 30;
    case 1:
    case 3:
    case 5:
    case 7:
    case 8:
    case 10:
    case 12: return 31;
    // A month outside 1 to 12 gets 30 days instead of an error, so callers that need a real month
    // must check it themselves, as MonthGridName does.
    default: return 30;
    }
}

// Names a month's grid by the weekday of its first day and its length. `out` needs room for 8
// characters and stays untouched when 0 is returned.
int MonthGridName(int year, int month, char* out) {
    if (!out || month < 1 || month > 12)
        return 0;
    const unsigned y = uint16_t(year);
    // 1 January 1980 was a Tuesday; earlier years count from there too.
    long days = 0;
    for (unsigned i = 1980; i < y; ++i)
        days += DaysInYear(int(i));
    for (int m = 1; m < month; ++m)
        days += DaysInMonth(year, m);
    // The 2 is Tuesday's index, the weekday of day 0. For February 2024 there are 16071 days up to
    // the new year plus 31 for January; (16102 + 2) % 7 is 4, so the name is "Th29".
    std::snprintf(out, 8, "%s%d", kWeekdayNames[(days + 2) % 7], DaysInMonth(year, month));
    return 1;
}

YearBounds DefaultYearBounds() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    // From last year to ten years ahead: in 2024 the range is 2023 to 2034.
    return {int(now.wYear) - 1, int(now.wYear) + 10};
}

// Replaces the range in every case, and the result is always 1. A single key is paired with the
// default of the other: in 2024, StartYear=2040 alone meets the default 2034, counts as reversed,
// and both defaults are used.
int ReadYearBounds(const char* setPath) {
    YearBounds bounds = DefaultYearBounds();
    if (setPath && *setPath) {
        const int start = int(GetPrivateProfileIntA("USER", "StartYear", bounds.startYear, setPath));
        const int final = int(GetPrivateProfileIntA("USER", "FinalYear", bounds.finalYear, setPath));
        // A reversed pair would leave no year to choose.
        if (start > 0 && final >= start)
            bounds = {start, final};
    }
    g_bounds = bounds;
    return 1;
}

void SetYearBounds(YearBounds bounds) { g_bounds = bounds; }
int GetStartYear() { return g_bounds.startYear; }
int GetFinalYear() { return g_bounds.finalYear; }

// The lower bound is applied last, so the start year wins if SetYearBounds was given a reversed
// pair.
int ClampYear(int year) { return std::max(g_bounds.startYear, std::min(g_bounds.finalYear, year)); }

// Hands out the shared date itself, so a write through the reference changes it for all later
// readers.
CalendarDate& TheCalendarDate() { return g_date; }

void DefaultCalendarDate() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    g_date.year = ClampYear(now.wYear);
    g_date.month = now.wMonth >= 1 && now.wMonth <= 12 ? now.wMonth : 1;
}

// Recovers the date from the file names of the layers' art: sources named "2024" and "05" give May
// 2024. When several names fit, the last one in the list wins. With a null `month` only the year
// is looked at.
int RestoreDateFromSources(const LayerInfoList* list, int* year, int* month) {
    int foundYear = -1, foundMonth = -1;
    for (LayerInfoNode* n = list ? list->Head() : nullptr; n; n = n->next) {
        const std::string stem = stemOf(n->sourcePath);
        // The digits are checked first, so stoi gets nothing it could throw on. Two-digit stems
        // from "00" to "19" pass here, and the month range is tested afterwards.
        if (stem.size() == 4 && stem[0] >= '1' && stem[0] <= '9' && isDigit(stem[1]) && isDigit(stem[2]) &&
            isDigit(stem[3]))
            foundYear = std::stoi(stem);
        else if (stem.size() == 2 && (stem[0] == '0' || stem[0] == '1') && isDigit(stem[1]))
            foundMonth = std::stoi(stem);
    }
    const bool yearOk = foundYear >= g_bounds.startYear && foundYear <= g_bounds.finalYear;
    if (month) {
        // Year and month are accepted together or not at all. A good year with a missing month
        // still falls back to the start year and January.
        if (yearOk && foundMonth >= 1 && foundMonth <= 12) {
            if (year)
                *year = foundYear;
            *month = foundMonth;
            return 1;
        }
        if (year)
            *year = g_bounds.startYear;
        *month = 1;
        return 0;
    }
    if (year)
        *year = yearOk ? foundYear : g_bounds.startYear;
    return yearOk ? 1 : 0;
}

int IsCalendarPhotoName(const char* name) { return prefixIs(name, "My Photo") ? 1 : 0; }
int IsDaysName(const char* name) { return prefixIs(name, "Days") ? 1 : 0; }
int IsYearName(const char* name) { return prefixIs(name, "Year") ? 1 : 0; }

// Empty text passes as all digits, null does not.
int IsAllDigits(const char* text) {
    if (!text)
        return 0;
    for (; *text; ++text)
        if (!isDigit(*text))
            return 0;
    return 1;
}

// Compares the whole base name, unlike the prefix tests above: "Days" fits, "Days2" does not.
int IsDateBaseName(const char* baseName) {
    for (const char* n : {"Days", "Month", "Year", "background"})
        if (baseName && lstrcmpiA(baseName, n) == 0)
            return 1;
    return 0;
}

int IsDateOrBackgroundLayer(HGLOBAL page, int index) {
    auto* image = page ? static_cast<LayeredImage*>(GlobalLock(page)) : nullptr;
    if (!image)
        return 0;
    // A negative index means the active layer. The range test below covers a page without an
    // active layer too.
    if (index < 0)
        index = image->activeLayer;
    int result = 0;
    if (index >= 0 && index < int(image->layerCount))
        result = IsDateBaseName(baseNameOf(image->layers[index].name).c_str());
    GlobalUnlock(page);
    return result;
}

int HasMonthLayers(HGLOBAL page) {
    auto* image = page ? static_cast<LayeredImage*>(GlobalLock(page)) : nullptr;
    if (!image)
        return 0;
    int result = 0;
    for (int i = 0; i < int(image->layerCount) && !result; ++i) {
        const std::string base = baseNameOf(image->layers[i].name);
        result = equalsNoCase(base, "Days") || equalsNoCase(base, "Month");
    }
    GlobalUnlock(page);
    return result;
}

// Reads leading digits only: "12abc" gives 12, and an empty or null field gives 0 with success.
// "10000" fails at its fifth digit, which also keeps `value` far from overflowing. On failure
// `number` is not written.
int ReadSetNumber(const char* field, int* number) {
    long value = 0;
    for (const char* p = field ? field : ""; isDigit(*p); ++p) {
        value = value * 10 + (*p - '0');
        if (value > 9999)
            return 0;
    }
    if (number)
        *number = int(value);
    return 1;
}

// Accepts a single path component. Names such as "..", "a\b" or "C:" are refused, so that a name
// joined to a folder stays inside it.
int IsCleanFolderName(const char* name) {
    if (!name || !*name || !lstrcmpA(name, ".") || !lstrcmpA(name, ".."))
        return 0;
    for (const char* p = name; *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':')
            return 0;
    return 1;
}

// `out` must hold MAX_PATH characters. A folder set by SetCalendarContentFolder comes before the
// one under the program folder, and setting null or "" brings the latter back.
void GetCalendarContentFolder(char* out) {
    if (!g_contentFolder.empty()) {
        lstrcpynA(out, g_contentFolder.c_str(), MAX_PATH);
        return;
    }
    char program[MAX_PATH] = "";
    GetProgramDir(program);
    lstrcpynA(out, (std::string(program) + "Contents\\Calendar\\").c_str(), MAX_PATH);
}

void SetCalendarContentFolder(const char* folder) { g_contentFolder = folder ? folder : ""; }

// `path` carries the art's file name in and the full path out, and is left empty on failure. For a
// monthly landscape calendar, set field "3" and kArtDays, "Mn31.bmp" becomes
// "Monthly\Land\cal3\calweek\Mn31.bmp" under the content folder.
int DateArtPath(char* path, const char* setField, int kind, const ArtPlace& place) {
    if (!path)
        return 0;
    // The name has to be copied before the buffer is cleared, because input and output share it.
    const std::string name = path;
    path[0] = '\0';
    int set = 0;
    // A kind outside this range does not use the name, so the name is not checked. The result is
    // then the set's folder itself.
    const bool nameOk = kind < kArtYear || kind > kArtBackground || IsCleanFolderName(name.c_str());
    if (!ReadSetNumber(setField, &set) || !nameOk)
        return 0;
    if (place.type == kTwelveMonth && !IsCleanFolderName(place.design))
        return 0;
    char folder[MAX_PATH];
    GetCalendarContentFolder(folder);
    std::string full = folder;
    const char* orientation = place.landscape ? "Land\\" : "Port\\";
    if (place.type == kYearly)
        full += std::string("Yearly\\") + orientation;
    else if (place.type == kMonthly)
        full += std::string("Monthly\\") + orientation;
    else
        full += std::string("12Month\\") + place.design + "\\";
    full += "cal" + std::to_string(set) + "\\";
    switch (kind) {
    // A yearly calendar keeps its year art directly in the set folder, the other types in a
    // subfolder.
    case kArtYear: full += (place.type == kYearly ? "" : "calyear\\") + name; break;
    case kArtMonth: full += "calmonth\\" + name; break;
    case kArtDays: full += "calweek\\" + name; break;
    case kArtBackground: full += "calBGround\\" + name; break;
    default: break;
    }
    // A path that is too long is refused, since a shortened one would name another file.
    if (full.size() >= MAX_PATH)
        return 0;
    lstrcpynA(path, full.c_str(), MAX_PATH);
    return 1;
}

}  // namespace calendar
