/*
 * Runs the calendar editor behind the workspace screen: it builds, opens, shows, saves and exports
 * a calendar of one page or of twelve months. Commands come in through OnCommand and work on the
 * one page edit window. For twelve months that window holds one month, and working files hold the
 * others, so a month is written out before another replaces it and is built from the design's
 * template when its file is missing. The start date and the template path are shared state outside
 * the class; code that loads pages into a second editor puts the template path back afterwards.
 */
#include "CalendarWorkspace.h"

#include "CalendarIds.h"
#include "calendar/CalendarAlbums.h"
#include "calendar/CalendarEdit.h"
#include "calendar/CalendarOptionSync.h"
#include "calendar/CalendarPhotos.h"
#include "calendar/CalendarPage.h"
#include "commons/SharedObjectIds.h"
#include "orlo/OrloDLL.h"
#include "project_engine/LayerInfoList.h"
#include "project_engine/PageRoutines.h"
#include "project_engine/ProjectDialogs.h"
#include "project_engine/ProjectEditWnd.h"
#include "project_engine/ProjectFile.h"
#include "project_engine/ProjectFolders.h"
#include "project_engine/ProjectModule.h"
#include "project_engine/ProjectModuleState.h"
#include "project_engine/ProjectRecords.h"
#include "project_engine/ProjectScreen.h"
#include "project_engine/ProjectUtils.h"
#include "project_engine/TextPanel.h"
#include "project_engine/WorkspacePanels.h"
#include "support/AppShell.h"
#include "support/ModuleShell.h"
#include "support/Paths.h"
#include "trellui/Trellui.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace calendar {

namespace {

constexpr long kValuePageOutput = 4;
constexpr long kValueOutputName = 7;
constexpr int kOutputJpeg = 4;
// Its address is published as a shared value after an export, so the buffer has to outlive the
// call that fills it.
char g_outputName[MAX_PATH] = "";
// The option panel's notice that the template album position was recorded.
constexpr int kOptionAlbumPosition = 204;
// Lets a lambda without captures reach the workspace. It is set just around the call that needs it
// and is null otherwise.
CalendarWorkspace* g_optionTarget = nullptr;

// A null or empty path counts as missing, and so does a folder of that name.
bool fileExists(const char* path) {
    const DWORD a = path && *path ? GetFileAttributesA(path) : INVALID_FILE_ATTRIBUTES;
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

void setSharedValue(long key, long value) { InterfaceOBJ(SOBJID_PTRSHAREOBJ, IFM_SHAREDVALUE, SVS_SET, key, value); }

// Shows the wait cursor for the length of a scope. The destructor puts the earlier cursor back, so
// early returns need no cleanup of their own.
struct WaitCursor {
    WaitCursor() : old(SetCursor(LoadCursorA(nullptr, IDC_WAIT))) {}
    ~WaitCursor() { SetCursor(old); }
    HCURSOR old;
};

// "<folder>Project<i>.jpg", the output file of page i.
std::string outputFile(const char* folder, int page) {
    return std::string(folder) + "Project" + std::to_string(page) + ".jpg";
}

}  // namespace

// Defined here rather than in the header because the header merely forward-declares
// ProjectEditWnd, and unique_ptr needs the full type to create and delete it.
CalendarWorkspace::CalendarWorkspace() : view_(std::make_unique<ProjectEditWnd>()) {}

CalendarWorkspace::~CalendarWorkspace() {
    // Another workspace may have registered its own window since, so the global pointer is cleared
    // only while it still names this one.
    if (GetWorkspaceEditWnd() == view_.get())
        SetWorkspaceEditWnd(nullptr);
}

// The view is registered and its runners are set before any window exists. A null screen skips
// making the window and still answers 1, so code that uses the window handle has to test it for
// null.
int CalendarWorkspace::Create(HWND screen) {
    SetWorkspaceEditWnd(view_.get());
    // The project is marked as modified only when a layer was really removed, so an idle Delete
    // key does not bring up the save question.
    view_->SetDeleteRunner([this] {
        if (RemoveCommand(*view_))
            SetProjectModified(1);
    });
    view_->SetDropRunner([this](const std::vector<std::string>& paths) { AddDroppedFiles(paths); });
    if (screen && !view_->Create(screen, 1))
        return 0;
    // The calendar's editor is shown from the start.
    if (HWND w = view_->GetHwnd())
        ShowWindow(w, SW_SHOW);
    return 1;
}

void CalendarWorkspace::Relayout(HWND screen) {
    RECT r{};
    HWND w = view_->GetHwnd();
    if (!w || !screen || !TrlGetControlRect(screen, "View", &r))
        return;
    MoveWindow(w, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    view_->UpdateLayout();
}

// A refused name leaves the design chosen earlier in place.
int CalendarWorkspace::SetDesign(const char* name) {
    if (!IsCleanFolderName(name))
        return 0;
    lstrcpynA(design_, name, MAX_PATH);
    return 1;
}

void CalendarWorkspace::SetTemplate(const char* path) { lstrcpynA(template_, path ? path : "", MAX_PATH); }

// Takes the first name the folder listing returns, and gives an empty string when there is none.
// NewCalendar then loads nothing.
std::string CalendarWorkspace::DefaultTemplate() const {
    char folder[MAX_PATH];
    GetCalendarContentFolder(folder);
    const std::string monthly = std::string(folder) + "Monthly\\Land\\";
    const std::vector<std::string> names = ContentFiles(monthly, "*.vlf");
    return names.empty() ? std::string() : monthly + names.front();
}

// The two kinds take different paths. Twelve months clear the strip, the working files and the
// remembered photos, then build from the design; a single page loads one template. Either way the
// result is 1, even when no template was found, so callers cannot read success from it.
int CalendarWorkspace::NewCalendar() {
    view_->ClosePage(0);
    view_->DropPageHistories(-1);
    if (type_ == kTwelveMonth) {
        WaitCursor wait;
        ClearStrip();
        DeleteWorkFiles();
        SetCurrentProjectPath("");
        ShowProjectTitle();
        for (std::string& p : monthPhotos_)
            p.clear();
        // The date has to be set before the build, because the month pages and the strip both
        // count from the shared start month.
        DefaultCalendarDate();
        SyncDateOptions(*view_, 0, Place());
        BuildTwelveMonthSet();
    } else {
        std::string path = template_[0] ? template_ : DefaultTemplate();
        if (!path.empty()) {
            WaitCursor wait;
            if (LoadTemplatePage(*view_, path.c_str(), 1)) {
                // Must come before Place() is used below, since Place() passes this orientation on
                // to the date layers and option panels.
                landscape_ = ::IsLandscapePage(view_->Page());
                // The option panels fill the date when they show a kind; without them it is filled here.
                if (SelectedCalendarChoice() >= 0) {
                    SyncDateOptions(*view_, 0, Place());
                } else {
                    DefaultCalendarDate();
                    // A reference to the shared date, so the reset below changes what the rest of
                    // the calendar reads, not a local copy.
                    CalendarDate& date = TheCalendarDate();
                    // A page without date layers keeps the date it had.
                    if (!FillDateLayers(*view_, date.year, type_ == kYearly ? 0 : date.month, 1, 0, Place()))
                        date = CalendarDate{};
                }
            }
            SetCurrentProjectPath("");
            ShowProjectTitle();
        }
    }
    // A fresh calendar counts as unmodified, so ConfirmClose lets it go without asking.
    SetProjectModified(0);
    if (HWND w = view_->GetHwnd())
        InvalidateRect(w, nullptr, FALSE);
    return 1;
}

// Here a is the page's place in the set, not a calendar month; MonthOfPage and YearOfPage derive
// the month and year from the start date. The caller checks the range, as a also indexes
// monthPhotos_. The page is filled with its dates and remembered photo, then written to its
// working file with a preview.
int CalendarWorkspace::buildMonthInto(ProjectEditWnd& editor, int a, bool show) {
    const CalendarDate start = TheCalendarDate();
    const int month = MonthOfPage(start.month, a);
    char path[MAX_PATH];
    // Checked before the editor's page is closed, so a missing template leaves the editor as it
    // was.
    if (!TwelveMonthTemplatePath(path, design_, month) || !fileExists(path))
        return 0;
    editor.ClosePage(0);
    if (!LoadTemplatePage(editor, path, show ? 1 : 0))
        return 0;
    FillDateLayers(editor, YearOfPage(start.year, start.month, a), month, 0, 0, Place());
    const int slot = FindCalendarPhotoSlot(editor.Page());
    if (slot >= 0 && !monthPhotos_[a].empty())
        PlaceCalendarPhoto(editor, monthPhotos_[a].c_str(), slot, 0);
    editor.UpdateSelection(0);
    char work[MAX_PATH];
    WorkFilePath(work, a);
    // Read after the template is loaded, so that the working file records this month's template
    // and not the one in use before.
    const CalendarPage page{editor.Page(), editor.Layers(), TemplatePath()};
    if (!WriteCalendarProject(work, page, 1, 0, nullptr))
        return 0;
    // A preview that cannot be written does not fail the month; EnsureMonthPreview can render it
    // later from the working file.
    savePreview(editor, a);
    return 1;
}

// Month a's preview: its page rendered with the unfilled slot hidden.
int CalendarWorkspace::savePreview(ProjectEditWnd& editor, int a) {
    char preview[MAX_PATH];
    WorkPreviewPath(preview, a);
    // Cut just after the last backslash, so the folder keeps its closing backslash and the file
    // name is dropped.
    CreateFolderChain(std::string(preview).substr(0, std::string(preview).rfind('\\') + 1).c_str());
    HGLOBAL dib = RenderCalendarPage(editor);
    // The rendered picture belongs to this function, which frees it whether or not the save
    // worked.
    const int saved = dib && OrloSaveFile(dib, preview, kOutputJpeg, nullptr);
    if (dib)
        GlobalFree(dib);
    return saved;
}

// The range test comes first because the build indexes the photo array with a. The shown month
// changes only after a successful build.
int CalendarWorkspace::BuildMonthPage(int a) {
    if (a < 0 || a >= kMonthPages || !buildMonthInto(*view_, a, true))
        return 0;
    shownMonth_ = a;
    view_->SetCurrentPageIndex(a);
    return 1;
}

// Also handed to the project writer as the callback that supplies missing months. It uses its own
// editor, so the page on screen and its undo steps are not touched.
int CalendarWorkspace::BuildMonthFile(int a) {
    if (a < 0 || a >= kMonthPages)
        return 0;
    ProjectEditWnd editor;
    // Loading a template in the local editor changes the shared template path, which must go on
    // describing the page on screen.
    const std::string keep = TemplatePath();
    const int built = buildMonthInto(editor, a, false);
    SetTemplatePath(keep.c_str());
    return built;
}

// Builds just page 0, while the strip gets pictures for all twelve months. The other months are
// built when they are first shown, saved or exported. Without a design it answers 0 and leaves the
// editor alone.
int CalendarWorkspace::BuildTwelveMonthSet() {
    if (!design_[0])
        return 0;
    WaitCursor wait;
    const int built = BuildMonthPage(0);
    FillTwelveMonthStrip();
    return built;
}

int CalendarWorkspace::FillTwelveMonthStrip() {
    if (!film_)
        return 0;
    const int start = TheCalendarDate().month;
    int added = 0;
    for (int i = start; i < start + kMonthPages; ++i) {
        char path[MAX_PATH];
        // Wraps months past December. With start month 11, i runs from 11 to 22: 11 and 12 stay as
        // they are, 13 gives 1 and 22 gives 10. The test for 0 is needed because 12 % 12 and 24 %
        // 12 would otherwise ask for month 0.
        FilmStripThumbPath(path, i % 12 == 0 ? 12 : i % 12);
        HGLOBAL picture = fileExists(path) ? TrlLoadDibFile(path, 0) : nullptr;
        // The strip keeps a picture it accepts; one it refuses is still owned here and is freed
        // below.
        if (picture && film_->AddPage(picture))
            ++added;
        else if (picture)
            GlobalFree(picture);
    }
    film_->ShowPage(0);
    return added;
}

void CalendarWorkspace::ClearStrip() {
    if (!film_)
        return;
    for (int i = 0; i < kMonthPages; ++i) {
        // The front page is selected and removed each time, so the loop need not follow indexes
        // that shift as pages go.
        film_->ShowPage(0);
        film_->RemovePage();
    }
}

// Writes the editor's page over the working file of shownMonth_, so that index must still match
// the page in the editor. It answers 0 without a page.
int CalendarWorkspace::saveShownMonth() {
    if (!view_->Page())
        return 0;
    char work[MAX_PATH];
    WorkFilePath(work, shownMonth_);
    const CalendarPage page{view_->Page(), view_->Layers(), TemplatePath()};
    if (!WriteCalendarProject(work, page, 1, 0, nullptr))
        return 0;
    savePreview(*view_, shownMonth_);
    return 1;
}

// A missing file and one that fails to open both answer 0, which ShowMonth takes as the sign to
// build the month.
int CalendarWorkspace::loadMonthFile(int a) {
    char work[MAX_PATH];
    WorkFilePath(work, a);
    return fileExists(work) && OpenCalendarPage(*view_, work, 1);
}

int CalendarWorkspace::ShowMonth(int a) {
    if (type_ != kTwelveMonth || a < 0 || a >= kMonthPages)
        return 0;
    WaitCursor wait;
    // Has to run before the page is closed and shownMonth_ changes; later there would be no page
    // to save, or it would go into the wrong month's file.
    saveShownMonth();
    view_->ClosePage(0);
    view_->SetCurrentPageIndex(a);
    shownMonth_ = a;
    if (!loadMonthFile(a))
        return BuildMonthPage(a);
    return 1;
}

// A project file wins over pictures wherever it stands in the list, since the first loop looks
// through all paths before any photo is placed.
int CalendarWorkspace::AddDroppedFiles(const std::vector<std::string>& paths) {
    for (const std::string& p : paths) {
        const size_t dot = p.rfind('.');
        // Compared without regard to case, so ".PRJ" is taken as well.
        if (dot != std::string::npos && lstrcmpiA(p.substr(dot).c_str(), ".prj") == 0) {
            if (ConfirmClose())
                OnCommand(302, reinterpret_cast<WPARAM>(p.c_str()), 0);
            // Also reached when the user cancels the save question: the drop counts as handled and
            // its pictures are not tried.
            return 1;
        }
    }
    const int slot = FindCalendarPhotoSlot(view_->Page());
    if (slot < 0)
        return 0;
    for (const std::string& p : paths) {
        view_->BeginUndoGroup();
        // A file that does not open as a picture is passed over and the next is tried; the first
        // success ends the loop.
        if (!PlaceCalendarPhoto(*view_, p.c_str(), slot, 1))
            continue;
        // Remembered so that the photo is put back when this month is built again from its
        // template.
        if (type_ == kTwelveMonth)
            monthPhotos_[shownMonth_] = p;
        view_->SetCurrentLayer(slot);
        view_->UpdateSelection(0);
        view_->UpdateUndoButtons();
        SetProjectModified(1);
        if (HWND w = view_->GetHwnd())
            InvalidateRect(w, nullptr, FALSE);
        return 1;
    }
    return 0;
}

// The shown page is taken from the editor, not from its working file, so unsaved edits are
// included. The callback builds months that have no working file yet.
int CalendarWorkspace::SaveTo(const char* path) {
    const CalendarPage shown{view_->Page(), view_->Layers(), TemplatePath()};
    const int pages = type_ == kTwelveMonth ? kMonthPages : 1;
    if (!WriteCalendarProject(path, shown, pages, shownMonth_, [this](int a) { return BuildMonthFile(a); })) {
        ShowCalendarMessage(kStrSaveFailed, nullptr, MB_ICONERROR);
        return 0;
    }
    return 1;
}

int CalendarWorkspace::OpenCalendarProject(const char* path) {
    const int pages = fileExists(path) ? GetProjectPageCount(path) : 0;
    // Accepts one page or the full set: 1 and 12 pass, while 0, 5 or 13 are refused.
    if (pages < 1 || (pages >= 2 && pages != kMonthPages))
        return 0;
    WaitCursor wait;
    if (pages == 1) {
        // Tried in a separate editor first, so a file that fails to open leaves the shown calendar
        // alone.
        ProjectEditWnd probe;
        if (!OpenCalendarPage(probe, path, 1))
            return 0;
        if (type_ == kTwelveMonth) {
            ClearStrip();
            DeleteWorkFiles();
        }
        view_->DropPageHistories(-1);
        OpenCalendarPage(*view_, path, 1);
        type_ = CalendarTypeOfPage(view_->Page());
        int year = 0, month = 0;
        if (type_ == kMonthly)
            RestoreDateFromSources(view_->Layers(), &year, &month);
        else
            RestoreDateFromSources(view_->Layers(), &year, nullptr), month = 1;
        TheCalendarDate() = {year, month};
    } else {
        // The months go into the working files first; the design must be
        // one folder of the content's twelve-month designs.
        char layout[MAX_PATH] = "", design[MAX_PATH] = "";
        // Page 1's template names the design for the whole set, which later months need when they
        // are built.
        if (!ReadCalendarPageFile(path, layout, 1) || !DesignOfTemplate(layout, design))
            return 0;
        // Every month must read before the shown calendar's months are given up.
        for (int n = 1; n <= kMonthPages; ++n) {
            LayerInfoList probe;
            HGLOBAL page = LoadProjectPage(path, &probe, n);
            if (!page)
                return 0;
            OrloImageDelete(page);
        }
        ClearStrip();
        DeleteWorkFiles();
        if (!SplitTwelveMonthProject(path))
            return 0;
        view_->DropPageHistories(-1);
        // These photos belong to the calendar just replaced; left in place, they would turn up in
        // months built for the new one.
        for (std::string& p : monthPhotos_)
            p.clear();
        lstrcpynA(design_, design, MAX_PATH);
        type_ = kTwelveMonth;
        shownMonth_ = 0;
        view_->SetCurrentPageIndex(0);
        // Month 0 is loaded before the date is read, because its date layers give the start month
        // of the whole set.
        loadMonthFile(0);
        int year = 0, month = 0;
        RestoreDateFromSources(view_->Layers(), &year, &month);
        TheCalendarDate() = {year, month};
        // Needs the restored date, since the strip's pictures begin at the start month.
        FillTwelveMonthStrip();
    }
    if (view_->Page())
        landscape_ = ::IsLandscapePage(view_->Page());
    SetCurrentProjectPath(path);
    ShowProjectTitle();
    // The option panel shows the album item the page's template came from.
    g_optionTarget = this;
    RecordTemplateAlbumPosition(type_, landscape_, TemplatePath(), [](int kind) {
        if (g_optionTarget)
            g_optionTarget->OnCommand(kOptionAlbumPosition, WPARAM(kind), 0);
    });
    g_optionTarget = nullptr;
    // Runs after type, orientation and design are settled, as Place() hands all three to the
    // panels.
    SyncDateOptions(*view_, 1, Place());
    SetProjectModified(0);
    AddRecentProject(path);
    return 1;
}

// Empties the output folder, renders the pages into it and publishes the count. Without a page it
// publishes 0 and still answers 1. A call made while an export is running is refused.
int CalendarWorkspace::ExportPagesForOutput() {
    if (busy_)
        return 0;
    char folder[MAX_PATH];
    ProjectScreen::OutputFolder(folder);
    CreateFolderChain(folder);
    DeleteFilesInFolder(folder);
    outputValue_ = 0;
    if (!view_->Page()) {
        setSharedValue(kValuePageOutput, 0);
        return 1;
    }
    busy_ = 1;
    const int pages = type_ == kTwelveMonth ? kMonthPages : 1;
    bool ok = true;
    if (pages == 1) {
        HGLOBAL dib = RenderCalendarPage(*view_);
        ok = dib && OrloSaveFile(dib, outputFile(folder, 0).c_str(), kOutputJpeg, nullptr);
        if (dib)
            GlobalFree(dib);
    } else {
        // The loop below renders from working files, so edits still in the editor must be written
        // out first.
        ok = saveShownMonth() != 0;
        ProjectEditWnd renderer;
        const std::string keep = TemplatePath();
        for (int a = 0; a < kMonthPages && ok; ++a) {
            char work[MAX_PATH];
            WorkFilePath(work, a);
            // Months not shown yet may have no file; they are built here so that the export has
            // all twelve.
            if (!fileExists(work) && !BuildMonthFile(a)) {
                ok = false;
                break;
            }
            renderer.ClosePage(0);
            ok = OpenCalendarPage(renderer, work, 1) != 0;
            HGLOBAL dib = ok ? RenderCalendarPage(renderer) : nullptr;
            ok = dib && OrloSaveFile(dib, outputFile(folder, a).c_str(), kOutputJpeg, nullptr);
            if (dib)
                GlobalFree(dib);
        }
        SetTemplatePath(keep.c_str());
    }
    busy_ = 0;
    if (!ok) {
        // A failed export leaves no partial set behind: the files already written go and the
        // published count is 0.
        DeleteFilesInFolder(folder);
        setSharedValue(kValuePageOutput, 0);
        ShowCalendarMessage(kStrSaveFailed, nullptr, MB_ICONERROR);
        return 0;
    }
    // One page gives 0x10001 and twelve give 0x1000C, so a finished export is never 0.
    outputValue_ = 0x10000 + pages;
    setSharedValue(kValuePageOutput, outputValue_);
    if (GetCurrentProjectPath()[0])
        lstrcpynA(g_outputName, GetCurrentProjectPath(), MAX_PATH);
    else if (ResLibrary::LoadString(kStrUntitled, g_outputName, MAX_PATH) <= 0)
        lstrcpynA(g_outputName, "Untitled", MAX_PATH);
    setSharedValue(kValueOutputName, reinterpret_cast<long>(g_outputName));
    return 1;
}

// The layer count is read from the locked page before the panel opens. A full page brings up a
// message and answers 1, because the command was handled.
int CalendarWorkspace::OpenTextPanel() {
    HGLOBAL page = view_->Page();
    if (!page)
        return 0;
    const auto* image = static_cast<const LayeredImage*>(GlobalLock(page));
    const int layers = image ? int(image->layerCount) : 0;
    GlobalUnlock(page);
    if (layers >= kMaxPageLayers) {
        ShowCalendarMessage(kStrLayerLimit, nullptr, MB_ICONINFORMATION);
        return 1;
    }
    RunTextPanel(view_->GetHwnd(), 1);
    return 1;
}

int CalendarWorkspace::PrepareFullView() {
    // Reset first, so a failed call does not leave the month and steps of an earlier full view.
    fullViewMonth_ = 0;
    fullViewSteps_ = 0;
    if (!view_->Page())
        return 0;
    if (type_ == kTwelveMonth) {
        // The shown month's preview and working file are brought up to date first.
        if (!saveShownMonth())
            return 0;
        fullViewMonth_ = shownMonth_;
        fullViewSteps_ = 1;
    }
    return 1;
}

// An existing preview is used without rendering, since writing a month's working file renders its
// preview again as well.
int CalendarWorkspace::EnsureMonthPreview(int a) {
    if (a < 0 || a >= kMonthPages)
        return 0;
    char preview[MAX_PATH], work[MAX_PATH];
    WorkPreviewPath(preview, a);
    if (fileExists(preview))
        return 1;
    WorkFilePath(work, a);
    if (!fileExists(work))
        return BuildMonthFile(a) && fileExists(preview);
    // Rendered in a window-less editor: the month in the workspace stays.
    ProjectEditWnd editor;
    const std::string keep = TemplatePath();
    const int opened = OpenCalendarPage(editor, work, 1);
    SetTemplatePath(keep.c_str());
    // The file is looked for again, so the answer rests on what is on disk.
    return opened && savePreview(editor, a) && fileExists(preview);
}

int CalendarWorkspace::Preview() {
    if (!PrepareFullView())
        return 0;
    if (fullViewRunner_)
        fullViewRunner_(fullViewMonth_, fullViewSteps_);
    return 1;
}

// Writes the calendar as it stands to a temporary project beside the working files, reads the
// photo list back and deletes the project. Unsaved edits are therefore included, and the project's
// own file is not touched.
std::vector<std::string> CalendarWorkspace::ListProjectPhotos() {
    std::vector<std::string> photos;
    if (!view_->Page())
        return photos;
    char work[MAX_PATH];
    WorkFilePath(work, 0);
    std::string temp = work;
    temp = temp.substr(0, temp.rfind('\\') + 1) + "temp_project.prj";
    const CalendarPage shown{view_->Page(), view_->Layers(), TemplatePath()};
    const int pages = type_ == kTwelveMonth ? kMonthPages : 1;
    // Photos are written as they are handed over, so that their list numbers survive.
    const int temporary = TempProjectMode();
    SetTempProjectMode(1);
    const int written = WriteCalendarProject(temp.c_str(), shown, pages, shownMonth_,
                                             [this](int a) { return BuildMonthFile(a); });
    SetTempProjectMode(temporary);
    if (written)
        photos = ListCalendarPhotos(temp.c_str());
    DeleteProjectAndFolder(temp.c_str());
    char first[MAX_PATH] = "";
    if (GetSlotPhotoFile(*view_, first)) {
        auto at = std::find(photos.begin(), photos.end(), std::string(first));
        // Moves the shown photo to the front and keeps the order of the rest: with the third of a,
        // b, c shown, the list becomes c, a, b.
        if (at != photos.end())
            std::rotate(photos.begin(), at, at + 1);
    }
    return photos;
}

// Busy means an export is running or one of the named screens is open.
int CalendarWorkspace::IsBusy() const {
    if (busy_)
        return 1;
    for (const char* name : {"proj_progress", "proj_selectclipart", "proj_selecttemplate", "proj_selectthemes",
                             "proj_text", "proj_fullview", "proj_selectdesign"})
        if (TrlFindScreen(name))
            return 1;
    return 0;
}

int CalendarWorkspace::QuerySave(HWND owner) {
    const char* path = GetCurrentProjectPath();
    char prefix[MAX_PATH] = "", name[MAX_PATH] = "", suffix[MAX_PATH] = "", caption[MAX_PATH] = "";
    ResLibrary::LoadString(kStrProjectPrefix, prefix, MAX_PATH);
    ResLibrary::LoadString(kStrTitle, caption, MAX_PATH);
    if (*path) {
        lstrcpynA(name, FileNamePart(path), MAX_PATH);
        ResLibrary::LoadString(kStrModifiedSuffix, suffix, MAX_PATH);
    } else {
        ResLibrary::LoadString(kStrUntitled, name, MAX_PATH);
        ResLibrary::LoadString(kStrNewSuffix, suffix, MAX_PATH);
    }
    const std::string question = std::string(prefix) + name + suffix;
    // An owner that is missing or already destroyed is replaced by the main window; if that is
    // gone too, the question is asked without an owner.
    if (!owner || !IsWindow(owner))
        owner = GetModuleMainWindow();
    if (owner && !IsWindow(owner))
        owner = nullptr;
    // Only a window that was enabled is disabled, so one that was already disabled is not enabled
    // by mistake afterwards.
    const bool disable = owner && IsWindowEnabled(owner);
    if (disable)
        EnableWindow(owner, FALSE);
    const int answer = MessageBoxA(owner, question.c_str(), caption, MB_YESNOCANCEL | MB_ICONQUESTION);
    if (disable)
        EnableWindow(owner, TRUE);
    if (answer == IDCANCEL)
        return 0;
    if (answer != IDYES)
        return 2;
    char target[MAX_PATH] = "";
    if (*path)
        lstrcpynA(target, path, MAX_PATH);
    else if (!BrowseSaveProject(owner, target) || !target[0])
        return 0;
    if (!SaveTo(target))
        return 0;
    SetCurrentProjectPath(target);
    ShowProjectTitle();
    SetProjectModified(0);
    AddRecentProject(target);
    return 2;
}

int CalendarWorkspace::ConfirmClose() {
    if (!GetProjectModified())
        return 1;
    // Both a saved and a declined calendar answer 2 and become 1 here: the caller may go on.
    return QuerySave(nullptr) ? 1 : 0;
}

int CalendarWorkspace::ToolbarNewOrOpen(int code) {
    if (ConfirmClose())
        OnCommand(code, 0, 0);
    return 1;
}

// The caller owns the menu and has to destroy it, as command 308 does.
HMENU CalendarWorkspace::SaveAsMenu() const {
    HMENU menu = LoadMenuA(ResLibrary::Instance(), MAKEINTRESOURCEA(5905));
    if (!menu)
        return nullptr;
    if (type_ != kTwelveMonth)
        DeleteMenu(GetSubMenu(menu, 0), 40005, MF_BYCOMMAND);
    // "Save" has nothing to do for a saved calendar without changes.
    if (GetCurrentProjectPath()[0] && !GetProjectModified())
        EnableMenuItem(GetSubMenu(menu, 0), 40002, MF_BYCOMMAND | MF_GRAYED);
    return menu;
}

// Renders the months from their working files in a separate editor, so the month on screen stays.
// A month that cannot be built, opened or rendered is left out of the count, and the others go on.
int CalendarWorkspace::SaveMonthImages(const char* path) {
    if (type_ != kTwelveMonth || !path || !*path)
        return 0;
    saveShownMonth();
    std::string base = path, extension;
    const size_t dot = base.rfind('.');
    // A dot followed by a backslash belongs to a folder name. "C:\my.pics\cal" has no extension,
    // while "C:\pics\cal.jpg" splits into "C:\pics\cal" and ".jpg".
    if (dot != std::string::npos && base.find('\\', dot) == std::string::npos) {
        extension = base.substr(dot);
        base.resize(dot);
    }
    const CalendarDate start = TheCalendarDate();
    ProjectEditWnd renderer;
    const std::string keep = TemplatePath();
    int written = 0;
    for (int a = 0; a < kMonthPages; ++a) {
        const std::string file = MonthImageName(base.c_str(), extension.c_str(), MonthOfPage(start.month, a),
                                                YearOfPage(start.year, start.month, a));
        if (fileExists(file.c_str())) {
            char prefix[MAX_PATH] = "", suffix[MAX_PATH] = "", caption[MAX_PATH] = "";
            ResLibrary::LoadString(kStrReplacePrefix, prefix, MAX_PATH);
            ResLibrary::LoadString(kStrReplaceSuffix, suffix, MAX_PATH);
            ResLibrary::LoadString(kStrTitle, caption, MAX_PATH);
            const std::string question = std::string(prefix) + file + suffix;
            const int answer =
                MessageBoxA(GetModuleMainWindow(), question.c_str(), caption, MB_YESNOCANCEL | MB_ICONQUESTION);
            if (answer == IDCANCEL)
                break;
            if (answer != IDYES)
                continue;
        }
        char work[MAX_PATH];
        WorkFilePath(work, a);
        if (!fileExists(work) && !BuildMonthFile(a))
            continue;
        renderer.ClosePage(0);
        if (!OpenCalendarPage(renderer, work, 1))
            continue;
        HGLOBAL dib = RenderCalendarPage(renderer);
        if (dib && OrloSaveFile(dib, file.c_str(), 0, nullptr))
            ++written;
        if (dib)
            GlobalFree(dib);
    }
    SetTemplatePath(keep.c_str());
    return written;
}

int CalendarWorkspace::OnCommand(int code, WPARAM w, LPARAM) {
    // Panel commands go to the runner and never reach the switch; without a runner they answer 0.
    if (code >= 200 && code <= 299)
        return optionRunner_ ? optionRunner_(code, int(w)) : 0;
    switch (code) {
    case 301: return NewCalendar();
    case 302: {
        // The parameter carries a pointer to the path, which must stay valid during the call. Null
        // or empty, as from the tool bar, opens the file dialog.
        const char* path = reinterpret_cast<const char*>(w);
        char chosen[MAX_PATH] = "";
        if (!path || !*path) {
            if (!BrowseOpenProject(view_->GetHwnd(), chosen))
                return 1;
            path = chosen;
        }
        long opened = 0;
        SendProjectManager(PRJ_OPENCLIPBOARD, path, &opened);
        if (opened)
            SetProjectModified(0);
        return 1;
    }
    case 303:
    case 304: {
        const int done = code == 303 ? view_->Undo() : view_->Redo();
        if (done)
            SyncDateOptions(*view_, 1, Place());
        return done;
    }
    case 305: return OpenTextPanel();
    case 307: return Preview();
    case 40002:
    case 40003: {
        char path[MAX_PATH] = "";
        // "Save" with a known path skips the dialog; "Save As", or a calendar without a path, asks
        // for one.
        if (code == 40002 && GetCurrentProjectPath()[0])
            lstrcpynA(path, GetCurrentProjectPath(), MAX_PATH);
        else if (!BrowseSaveProject(view_->GetHwnd(), path) || !path[0])
            return 1;
        if (SaveTo(path)) {
            SetCurrentProjectPath(path);
            ShowProjectTitle();
            SetProjectModified(0);
            AddRecentProject(path);
        }
        return 1;
    }
    case 40004: {
        char path[MAX_PATH] = "";
        if (!view_->Page() || !BrowseSaveImage(view_->GetHwnd(), path, 0))
            return 1;
        HGLOBAL dib = RenderCalendarPage(*view_);
        if (!dib || !OrloSaveFile(dib, path, 0, nullptr))
            ShowCalendarMessage(kStrSaveFailed, nullptr, MB_ICONERROR);
        if (dib)
            GlobalFree(dib);
        SetProjectModified(0);
        return 1;
    }
    case 40005: {
        char path[MAX_PATH] = "";
        if (BrowseSaveImage(view_->GetHwnd(), path, 1) && path[0])
            SaveMonthImages(path);
        return 1;
    }
    case 308: {
        HMENU menu = SaveAsMenu();
        if (!menu)
            return 1;
        POINT at{};
        GetCursorPos(&at);
        // TPM_RETURNCMD makes the menu return the chosen command instead of posting it, and 0 when
        // it is dismissed. The choice is then run through OnCommand like any other.
        const int chosen = TrackPopupMenu(GetSubMenu(menu, 0), TPM_RETURNCMD | TPM_NONOTIFY, at.x, at.y, 0,
                                          view_->GetHwnd(), nullptr);
        DestroyMenu(menu);
        if (chosen)
            OnCommand(chosen, 0, 0);
        return 1;
    }
    case 306: {
        // The order menu under the pointer, its steps greyed where the layer cannot move.
        HMENU menu = ResLibrary::LoadMenu(5910);
        HMENU popup = menu ? GetSubMenu(menu, 0) : nullptr;
        if (!popup) {
            if (menu)
                DestroyMenu(menu);
            return 1;
        }
        if (!CanBringForward(view_->Page(), -1))
            EnableMenuItem(popup, 40006, MF_BYCOMMAND | MF_GRAYED);
        if (!CanSendBack(view_->Page(), -1))
            EnableMenuItem(popup, 40007, MF_BYCOMMAND | MF_GRAYED);
        POINT at{};
        GetCursorPos(&at);
        const int chosen =
            TrackPopupMenu(popup, TPM_RETURNCMD | TPM_NONOTIFY, at.x, at.y, 0, view_->GetHwnd(), nullptr);
        // Destroying the loaded menu also destroys its popup, so the popup needs no call of its
        // own.
        DestroyMenu(menu);
        if (chosen)
            OnCommand(chosen, 0, 0);
        return 1;
    }
    case 40006: return BringLayerForward(*view_, -1, 1);
    case 40007: return SendLayerBack(*view_, -1, 1);
    case 309: return RemoveCommand(*view_);
    default: return 0;
    }
}

LRESULT CalendarWorkspace::OnMessage(UINT message, WPARAM, LPARAM l) {
    switch (message) {
    // The month index comes in the last parameter; ShowMonth itself refuses one out of range or a
    // calendar without twelve months.
    case kFrameShowMonth: return ShowMonth(int(l));
    default: return 0;
    }
}

}  // namespace calendar
