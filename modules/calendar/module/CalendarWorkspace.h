// The calendar's workspace: the page edit window on the workspace screen's
// "View", and the calendar it shows: one page, or twelve month pages of
// which the one shown is in the editor and the others in working files.
#pragma once

#include "calendar/CalendarDates.h"
#include "calendar/CalendarDocument.h"
#include "win32.h"

#include <memory>
#include <string>
#include <vector>

class ProjectEditWnd;

namespace calendar {

class CalendarWorkspace {
public:
    CalendarWorkspace();
    ~CalendarWorkspace();

    // The page edit window on the screen's "View" (it can be made without a
    // screen, for tests). 0 when it cannot be made.
    int Create(HWND screen);
    void Relayout(HWND screen);
    ProjectEditWnd* View() const { return view_.get(); }

    // 301 New, 302 Open (w: the path), 303 Undo, 304 Redo, 40002..40007 the
    // file and order commands. 0 for a command the workspace does not take.
    int OnCommand(int code, WPARAM w, LPARAM l);
    // The tool bar's "New" (301) and "Open" (302): only when the save
    // question about a modified calendar was not cancelled. 1.
    int ToolbarNewOrOpen(int code);
    // Yes/No/Cancel about the modified calendar (owner null: the main
    // window): 0 cancelled, 2 saved or declined. Yes saves (a failed save
    // answers 0 and keeps the calendar and its mark).
    int QuerySave(HWND owner);
    // 0 when the user cancelled; otherwise 1 (asks only when modified).
    int ConfirmClose();
    // The "Save As" menu: menu 5905, without "Save as multiple images"
    // unless the calendar has twelve months; null without the menu.
    HMENU SaveAsMenu() const;
    // Each month rendered to "<base>_<month>_<year><ext>" from the start
    // month on; an existing file is replaced only on Yes (No skips it,
    // Cancel stops). The number of files written.
    int SaveMonthImages(const char* path);
    LRESULT OnMessage(UINT message, WPARAM w, LPARAM l);

    int Type() const { return type_; }
    void SetType(int type) { type_ = type; }
    int Landscape() const { return landscape_; }
    const char* Design() const { return design_; }
    // The twelve-month design; 0 for a name that is not one clean folder name.
    int SetDesign(const char* name);
    int ShownMonth() const { return shownMonth_; }
    ArtPlace Place() const { return ArtPlace{type_, landscape_, design_}; }

    // The template New builds from: the one set, else the first monthly
    // landscape template of the content folder.
    void SetTemplate(const char* path);
    std::string DefaultTemplate() const;

    // A new calendar of the current type for this month.
    int NewCalendar();
    // Month page a of the twelve-month set built into the editor and saved
    // to its working file; 0 when its template is missing.
    int BuildMonthPage(int a);
    // Month a built into its working file by a window-less editor, the page
    // shown left as it is.
    int BuildMonthFile(int a);
    int BuildTwelveMonthSet();
    // The shown month saved and month a shown (built when its file is missing).
    int ShowMonth(int a);
    // The shown month of a twelve-month calendar written to its working file.
    int SaveShownMonth() { return saveShownMonth(); }

    // Dropped or handed files: the first ".prj" among them is opened (after
    // the save question); otherwise the first that opens as a picture goes
    // into the photo slot with an undo step. 1 when something was done.
    int AddDroppedFiles(const std::vector<std::string>& paths);
    // The photo placed in month a of a twelve-month calendar ("" for none).
    const std::string& MonthPhoto(int a) const { return monthPhotos_[a]; }

    // Saves the calendar (twelve months joined, missing ones built first);
    // 1, or 0 after message 1686 with nothing written.
    int SaveTo(const char* path);
    // Opens a calendar project: 1, or 0 with nothing changed when the file
    // holds no calendar that can be shown.
    int OpenCalendarProject(const char* path);
    // Renders every page for the print and share modules into the output
    // folder ("Project<i>.jpg") and records their count (0x10000 + pages).
    int ExportPagesForOutput();
    // The output folder's count value the last export recorded.
    long LastOutputValue() const { return outputValue_; }
    int IsBusy() const;

private:
    int saveShownMonth();
    int loadMonthFile(int a);
    int buildMonthInto(ProjectEditWnd& editor, int a, bool show);

    std::unique_ptr<ProjectEditWnd> view_;
    int type_ = kMonthly;
    int landscape_ = 1;
    char design_[MAX_PATH] = "";
    char template_[MAX_PATH] = "";
    int shownMonth_ = 0;
    int busy_ = 0;
    long outputValue_ = 0;
    std::string monthPhotos_[kMonthPages];
};

}  // namespace calendar
