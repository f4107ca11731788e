// The calendar's workspace: the page edit window on the workspace screen's
// "View", and the calendar it shows: one page, or twelve month pages of
// which the one shown is in the editor and the others in working files.
#pragma once

#include "calendar/CalendarDates.h"
#include "calendar/CalendarDocument.h"
#include "win32.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class FilmStripPanel;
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

    // 200..299 the option panel's, 301 New, 302 Open (w: the path), 303
    // Undo, 304 Redo, 305 Text, 306 the order menu, 307 the full view, 308
    // the "Save As" menu, 309 Remove, 40002..40007 the file and order
    // commands. 0 for a command the workspace does not take.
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
    // The film strip the months are shown in (null: none, as in tests without a screen).
    void SetFilmStrip(FilmStripPanel* film) { film_ = film; }
    FilmStripPanel* FilmStrip() const { return film_; }
    // The twelve months' strip pictures from the start month on, month 0 current.
    int FillTwelveMonthStrip();
    // Every month taken off the strip.
    void ClearStrip();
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
    // The user's photos of the whole calendar (saved to a temporary project
    // and read back), the shown page's photo first. Empty without a page.
    std::vector<std::string> ListProjectPhotos();

    // 305: the text panel for a new text, or message 1585 when the page
    // already holds the most layers a page can. 0 without a page.
    int OpenTextPanel();
    // 307: the full view, from the shown month of a twelve-month calendar
    // (its preview and working file saved first; the view steps through
    // months 0..11) or of the one page (no steps). 0 without a page.
    int Preview();
    int PrepareFullView();
    // Month a's preview picture on disk: kept when it exists, else rendered
    // from its working file, else the month is built into its working file
    // first. 1 when the preview exists afterwards.
    int EnsureMonthPreview(int a);
    int FullViewMonth() const { return fullViewMonth_; }
    int FullViewSteps() const { return fullViewSteps_; }
    // The option panel's commands (200..299; `a` the argument): 0 while no panel takes them.
    void SetOptionCommandRunner(std::function<int(int code, int a)> run) { optionRunner_ = std::move(run); }
    // The full view's runner (month to start at, whether it steps through months).
    void SetFullViewRunner(std::function<void(int month, int steps)> run) { fullViewRunner_ = std::move(run); }

private:
    int saveShownMonth();
    int loadMonthFile(int a);
    int buildMonthInto(ProjectEditWnd& editor, int a, bool show);

    int savePreview(ProjectEditWnd& editor, int a);

    std::unique_ptr<ProjectEditWnd> view_;
    FilmStripPanel* film_ = nullptr;
    int type_ = kMonthly;
    int landscape_ = 1;
    char design_[MAX_PATH] = "";
    char template_[MAX_PATH] = "";
    int shownMonth_ = 0;
    int busy_ = 0;
    long outputValue_ = 0;
    int fullViewMonth_ = 0;
    int fullViewSteps_ = 0;
    std::function<void(int, int)> fullViewRunner_;
    std::function<int(int, int)> optionRunner_;
    std::string monthPhotos_[kMonthPages];
};

}  // namespace calendar
