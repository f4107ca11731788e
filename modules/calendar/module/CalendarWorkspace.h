// The calendar's workspace: the page edit window on the workspace screen's
// "View", and the calendar it shows: one page, or twelve month pages of
// which the one shown is in the editor and the others in working files.
#pragma once

#include "calendar/CalendarDates.h"
#include "calendar/CalendarDocument.h"
#include "win32.h"

#include <memory>
#include <string>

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
