/*
 * Moves a calendar between its project file and one work file per month. SplitTwelveMonthProject
 * copies each page of a twelve-month project into its own one-page work file; WriteCalendarProject
 * goes the other way, taking the shown page from memory and the others from the work files, with
 * buildMonth supplying those that are absent. Page indexes count from 0 here, while months and the
 * pages inside a project file count from 1. The remaining functions build and take apart the
 * content and work paths.
 */
#include "calendar/CalendarDocument.h"

#include "calendar/CalendarDates.h"
#include "project_engine/PageModel.h"
#include "project_engine/PageRoutines.h"
#include "project_engine/ProjectFile.h"
#include "support/Paths.h"

#include <cstdio>
#include <cstring>

namespace calendar {

namespace {

bool fileExists(const char* path) {
    const DWORD a = GetFileAttributesA(path);
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

std::string contentFolder() {
    char folder[MAX_PATH];
    GetCalendarContentFolder(folder);
    return folder;
}

// The working folder is made on first use.
void ensureFolderOf(const char* file) {
    std::string folder(file);
    const size_t slash = folder.rfind('\\');
    if (slash != std::string::npos)
        CreateFolderChain(folder.substr(0, slash + 1).c_str());
}

bool startsWithNoCase(const std::string& text, const std::string& prefix) {
    // The length test comes first; a text shorter than the prefix can't match.
    return text.size() >= prefix.size() && lstrcmpiA(text.substr(0, prefix.size()).c_str(), prefix.c_str()) == 0;
}

}  // namespace

// `page` runs from 0. Starting in month 11, page 3 gives 14 and so month 2. One subtraction is
// enough as long as `page` stays below 12.
int MonthOfPage(int startMonth, int page) {
    const int m = startMonth + page;
    return m > 12 ? m - 12 : m;
}

// Uses the same limit as MonthOfPage, so the year changes exactly where the month wraps: from
// month 11, page 1 is still December and page 2 is January of the next year.
int YearOfPage(int startYear, int startMonth, int page) { return startMonth + page > 12 ? startYear + 1 : startYear; }

// Design "Rose" and month 3 give "12Month\Rose\3.VLF" under the content folder. `out` is empty
// whenever the result is 0.
int TwelveMonthTemplatePath(char* out, const char* design, int month) {
    out[0] = '\0';
    if (!IsCleanFolderName(design) || month < 1 || month > 12)
        return 0;
    const std::string path = contentFolder() + "12Month\\" + design + "\\" + std::to_string(month) + ".VLF";
    if (path.size() >= MAX_PATH)
        return 0;
    lstrcpynA(out, path.c_str(), MAX_PATH);
    return 1;
}

void FilmStripThumbPath(char* out, int month) {
    std::snprintf(out, MAX_PATH, "%s12Month\\FilmStrp\\%d.bmp", contentFolder().c_str(), month);
}

// Makes the folder as well, so the path can be written to at once. WorkPreviewPath does not do
// this.
void WorkFilePath(char* out, int page) {
    GetWorkProjectPath(out, page);
    ensureFolderOf(out);
}
void WorkPreviewPath(char* out, int page) { GetWorkPreviewPath(out, page); }
void DeleteWorkFiles() { DeleteWorkProjects(kMonthPages); }

// "photo", ".jpg", 3 and 2024 give "photo_3_2024.jpg". The month is not padded, and a null base or
// extension counts as empty.
std::string MonthImageName(const char* base, const char* extension, int month, int year) {
    return std::string(base ? base : "") + "_" + std::to_string(month) + "_" + std::to_string(year) +
           (extension ? extension : "");
}

int IsCalendarContentPath(const char* path) {
    return path && *path && startsWithNoCase(path, contentFolder()) ? 1 : 0;
}

// A square page counts as landscape.
int IsLandscapePage(int width, int height) { return width < height ? 0 : 1; }

// A page with a "Days" or "Month" layer is monthly, any other is yearly. kTwelveMonth is never the
// answer, so callers have to recognise that type some other way.
int CalendarTypeOfPage(HGLOBAL page) { return HasMonthLayers(page) ? kMonthly : kYearly; }

// The reverse of TwelveMonthTemplatePath: "12Month\Rose\3.VLF" under the content folder gives
// "Rose". Case does not matter for the root, and neither the file's name nor its existence is
// checked.
int DesignOfTemplate(const char* templatePath, char* out) {
    out[0] = '\0';
    const std::string root = contentFolder() + "12Month\\";
    if (!templatePath || !startsWithNoCase(templatePath, root))
        return 0;
    const std::string rest = std::string(templatePath).substr(root.size());
    const size_t slash = rest.find('\\');
    if (slash == std::string::npos)
        return 0;
    const std::string design = rest.substr(0, slash);
    // The template itself must lie directly in the design folder.
    if (!IsCleanFolderName(design.c_str()) || rest.find('\\', slash + 1) != std::string::npos ||
        design.size() >= MAX_PATH)
        return 0;
    lstrcpynA(out, design.c_str(), MAX_PATH);
    return 1;
}

int WriteCalendarProject(const char* path, const CalendarPage& shown, int pages, int shownIndex,
                         const std::function<int(int)>& buildMonth) {
    if (!path || !*path || !shown.page)
        return 0;
    const bool twelve = pages == kMonthPages;
    // Every month must be there before the file is opened: a calendar saved
    // with months left out would not open as twelve months again.
    if (twelve) {
        for (int i = 0; i < kMonthPages; ++i) {
            // The shown month is written from memory, so its work file need not exist and is not
            // used.
            if (i == shownIndex)
                continue;
            char work[MAX_PATH];
            WorkFilePath(work, i);
            // buildMonth has to leave the work file behind. Its result alone is not enough, and
            // the file is looked for again.
            if (!fileExists(work) && (!buildMonth || !buildMonth(i) || !fileExists(work)))
                return 0;
        }
    }
    ProjectFileWriter w(path, 12, true, false);
    bool ok = w.ok();
    const char* layout = shown.templatePath ? shown.templatePath : "";
    if (!twelve) {
        ok = ok && w.WritePage(shown.page, shown.layers, 1, 1, 0, layout) == 1;
    } else {
        for (int i = 0; i < kMonthPages && ok; ++i) {
            if (i == shownIndex) {
                // Project pages count from 1, hence i + 1. The shown page is the only one that
                // comes with its layer list and template path from the caller.
                ok = w.WritePage(shown.page, shown.layers, i + 1, i == 0, 0, layout) == 1;
                continue;
            }
            char work[MAX_PATH];
            WorkFilePath(work, i);
            // The source page is 1 for each month because a work file holds a single page.
            ok = w.CopyPage(work, 1, i + 1, i == 0) != 0;
        }
    }
    // The project counts as written only once Close has succeeded too.
    return ok && w.Close() == 1 ? 1 : 0;
}

int SplitTwelveMonthProject(const char* path) {
    // A project with another number of pages is turned away before any work file is overwritten.
    if (!path || GetProjectPageCount(path) != kMonthPages)
        return 0;
    for (int i = 0; i < kMonthPages; ++i) {
        char work[MAX_PATH];
        WorkFilePath(work, i);
        ProjectFileWriter w(work, 12, true, false);
        if (!w.ok() || !w.CopyPage(path, i + 1, 1, 1) || w.Close() != 1) {
            DeleteWorkFiles();
            return 0;
        }
    }
    return 1;
}

}  // namespace calendar
