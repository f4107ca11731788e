// The side panel's notice handlers: type radios, the date panels' spins and
// combos, and the design, twelve-month, edges and clip-art dialogs with the
// grid of designs each shows.
#include "CalendarOptionEvents.h"

#include "CalendarContent.h"
#include "CalendarIds.h"
#include "CalendarModule.h"
#include "CalendarOptionCaption.h"
#include "CalendarOptionPanel.h"
#include "CalendarOptions.h"
#include "CalendarWorkspace.h"
#include "Catalogs.h"
#include "ContentState.h"
#include "DialogRoutines.h"
#include "LabelWnd.h"
#include "TemplateGrid.h"
#include "calendar/CalendarDates.h"
#include "calendar/CalendarEdit.h"
#include "calendar/CalendarPage.h"
#include "orlo/OrloDLL.h"
#include "project_engine/ProjectEditWnd.h"
#include "project_engine/ProjectModuleState.h"
#include "project_engine/ProjectRecords.h"
#include "support/SkinScreen.h"
#include "support/UserWnd.h"
#include "support/ModuleShell.h"
#include "trellui/Trellui.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace calendar {

namespace {

// Connects the notices of the side panel and its dialogs to the workspace. A dialog's set-up
// handler builds a grid through makeGrid, its apply handler reads the chosen entry from that grid
// and passes it on, and dropGrid saves the album and removes the grid. The dialogs share the
// single g_grid, so one grid has to be dropped before the next is made. Options() carries the
// choice, the orientation and the open flags, which decide what a double click applies and whether
// labels are drawn. Design, twelve-month and edges leave the grid in place on apply; the destroy
// handlers drop it.
constexpr const char* kDesignDialog = "proj_selectdesign";
constexpr const char* kThemesDialog = "proj_selectthemes";
constexpr const char* kEdgesDialog = "proj_selecttemplate";
constexpr const char* kClipArtDialog = "proj_selectclipart";
// The order has to match TypeIndexOfChoice, whose result indexes this array in chooseType.
constexpr const char* kTypeRadios[3] = {"Cal_Yearly", "Cal_Monthly", "Cal_12Month"};

// Null until makeGrid has run and again after dropGrid, so handlers that can run without a dialog
// test it first.
std::unique_ptr<folivra::TemplateGrid> g_grid;
// The names under the twelve-month designs, one per cell.
std::vector<std::unique_ptr<PictureWnd>> g_labels;

// Each visible twelve-month cell gets its design's name below it: a label as
// wide as the cell, from 5 to 17 pixels under its bottom edge.
void updateLabels() {
    // The edges and clip-art dialogs can be opened while the calendar is a twelve-month one, so
    // the choice alone does not show that the twelve-month designs are on screen.
    if (!g_grid || Options().choice != kChoiceTwelveMonth || Options().edgesOpen || Options().clipArtOpen)
        return;
    const LOGFONTA font = folivra::LabelFont(0);
    for (int n = 0; n < g_grid->CellCount(); ++n) {
        folivra::TemplateCell* cell = g_grid->Cell(n);
        HWND window = cell ? cell->GetHwnd() : nullptr;
        if (!window)
            continue;
        // A label is created the first time its cell is met. Later calls, after a scroll, reuse
        // the window and replace only its picture.
        if (int(g_labels.size()) <= n) {
            RECT r{};
            GetWindowRect(window, &r);
            MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&r), 2);
            const RECT at{r.left, r.bottom + 5, r.right, r.bottom + 17};
            auto label = std::make_unique<PictureWnd>();
            label->Create(GetParent(window), &at, "", 0);
            g_labels.push_back(std::move(label));
        }
        PictureWnd& label = *g_labels[n];
        char path[MAX_PATH] = "";
        const int entry = g_grid->EntryOfCell(g_grid->BaseId() + n);
        if (!label.GetHwnd())
            continue;
        // A cell beyond the last entry hides its label; otherwise the name from before the scroll
        // would stay on screen.
        if (entry < 0 || !g_grid->GetEntryPath(entry, path)) {
            ShowWindow(label.GetHwnd(), SW_HIDE);
            continue;
        }
        char name[MAX_PATH];
        TwelveMonthLabelText(path, name);
        RECT client{};
        GetClientRect(label.GetHwnd(), &client);
        // SetImage hands back the picture it replaced, which is freed here; the new one stays with
        // the label.
        if (HGLOBAL old = label.SetImage(MakeLabelPicture(name, client.right, client.bottom, font)))
            GlobalFree(old);
        ShowWindow(label.GetHwnd(), SW_SHOW);
        InvalidateRect(label.GetHwnd(), nullptr, FALSE);
    }
}

// The handle sent with the notice is used when it is a live window, otherwise the screen is looked
// up by name. The result can still be null, so the set-up handlers test it.
HWND dialogOf(WPARAM w, const char* name) {
    HWND h = reinterpret_cast<HWND>(w);
    return h && IsWindow(h) ? h : TrlFindScreen(name);
}

int chooseType(int choice) {
    HWND options = TrlFindScreen(kOptionsScreen);
    // ChooseCalendarChoice does the deciding; these callbacks give it access to the frame, the
    // panel and the radios. Each copes with a missing window: without a panel the command answers
    // 0, and without a frame or options screen nothing happens.
    TypeRadioActions actions;
    actions.blank = [](int onePage) {
        if (HWND frame = FrameWindow())
            SendMessageA(frame, kFrameBlankBack, 0, onePage);
    };
    actions.command = [](int command) {
        CalendarOptionPanel* panel = OptionPanel();
        return panel ? panel->OnCommand(command, 0, 0) : 0;
    };
    // Moves the radio mark to the choice passed in, so the buttons can be put back when the
    // clicked type is not the one in force.
    actions.recheck = [options](int kept) {
        if (options)
            TrlCheckRadio(options, kTypeRadios[TypeIndexOfChoice(kept)]);
    };
    return ChooseCalendarChoice(Workspace(), choice, actions);
}

int spinYear(int panel, int up) {
    CalendarWorkspace* ws = Workspace();
    CalendarOptionPanel* options = OptionPanel();
    SkinPanel* sub = options ? options->SubPanel(panel) : nullptr;
    if (!ws || !ws->View() || !sub || !sub->GetHwnd())
        return 0;
    char text[32] = "";
    TrlGetEditText(sub->GetHwnd(), "Year", text, sizeof text);
    // atoi gives 0 for an empty or non-numeric field, and the calendar's own year is used instead.
    // "2024" is taken as typed.
    const int shown = std::atoi(text) > 0 ? std::atoi(text) : TheCalendarDate().year;
    // Panel 0 is the yearly one and passes month 0 without reading a combo. In the others an empty
    // selection falls back to the calendar's month, turned from 1-based to 0-based: March, 3,
    // becomes 2.
    int month = panel > 0 ? TrlComboGetSelection(sub->GetHwnd(), "Month", nullptr, 0) : 0;
    if (month < 0)
        month = TheCalendarDate().month - 1;
    ChangeYear(*ws, panel, SpinYear(shown, up), month);
    // The date is shown again whatever ChangeYear did, so the field agrees with the calendar even
    // if the year was not taken.
    options->ShowDate();
    return 1;
}

// The dialog's title label and its two buttons fitted to their captions.
void setUpDialog(HWND dialog, int titleId, const char* apply, int applyId) {
    char title[MAX_PATH] = "";
    ResLibrary::LoadString(titleId, title, sizeof title);
    TrlSetControlText(dialog, "TextTemplate", title);
    // Both calls get the same variable, Cancel first, so the second can build on what the first
    // left in it.
    int grown = 0;
    folivra::FitButtonCaption(dialog, "Cancel", 1558, &grown, 1);
    folivra::FitButtonCaption(dialog, apply, applyId, &grown, 1);
}

// A new grid of the dialog: its cells from "w_1", across "w_2" and down
// "w_4" ("w_5" in the four-column clip-art grid).
void makeGrid(HWND dialog, const std::string& folder, const char* mask, const std::string& album,
              const std::string& content, int rows, int columns, int horizontal) {
    // This assignment destroys a grid that is still standing without going through dropGrid and
    // its album save. That is why the handlers that reload a grid call dropGrid first.
    g_grid = std::make_unique<folivra::TemplateGrid>();
    g_grid->SetScrollBarName("AlbumScroll");
    g_grid->SetContentFolder(folder.c_str(), mask);
    g_grid->Load(rows, columns, horizontal, album.c_str(), content.c_str());
    RECT first{}, across{}, down{};
    TrlGetControlRect(dialog, "w_1", &first);
    TrlGetControlRect(dialog, "w_2", &across);
    // The controls are numbered row by row, so the second row starts at "w_4" with three columns
    // and at "w_5" with four. Together with "w_1" and "w_2" this gives the cells' origin and both
    // steps.
    TrlGetControlRect(dialog, columns == 4 ? "w_5" : "w_4", &down);
    g_grid->SetActionHandler([](folivra::TemplateGrid&, folivra::TemplateGrid::Action action) {
        if (action != folivra::TemplateGrid::Action::DoubleClick)
            return;
        // A double click applies the entry, by the dialog the module has open.
        const OptionState& o = Options();
        // The two flags are tested before the choice because those dialogs can be open over a
        // calendar of any type. The design dialog is what remains.
        if (o.clipArtOpen)
            OnClipArtAdd(0, 0);
        else if (o.edgesOpen)
            OnEdgesApply(0, 0);
        else if (o.choice == kChoiceTwelveMonth)
            OnThemesApply(0, 0);
        else
            OnDesignApply(0, 0);
    });
    g_grid->CreateCells("TemplateWnd", "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, first, across, down, dialog, 500,
                        dialog);
    g_grid->LoadVisible();
    // Comes last because the labels are placed by the cell windows and named after the entries in
    // them.
    updateLabels();
}

// A path the album does not hold, or no grid at all, gives 0, so SavePosition and the preview are
// not handed a negative index.
int albumIndex() {
    const int index = g_grid ? g_grid->Album().FindPath(g_grid->CurrentPath()) : -1;
    return index < 0 ? 0 : index;
}

// A second call finds no grid and returns, so a cancel followed by the dialog's destroy notice
// does the work once.
void dropGrid(bool keepStale) {
    g_labels.clear();
    if (!g_grid)
        return;
    // Clip-art grids are made with an empty folder and mask, so their albums are left whole
    // whatever the argument says. The removal comes before the AlbumChanged test so that dropped
    // items also reach the saved file.
    if (!keepStale && !Options().clipArtOpen)
        g_grid->DropStaleAlbumItems();
    // The album and its path belong to the grid, so saving has to come before the reset.
    if (g_grid->AlbumChanged())
        g_grid->Album().Save(g_grid->AlbumPath());
    g_grid.reset();
}

void loadDesignGrid(HWND dialog) {
    const int choice = Options().choice == kChoiceYearly ? kChoiceYearly : kChoiceMonthly;
    // The content name is used twice: appended to the content folder as the place to search, and
    // alone as the name given to Load. Monthly with orientation 0 searches "Monthly\Land" and
    // keeps its album in "Monthly_Land.fls".
    const std::string content = DesignContentName(choice, Options().orientation);
    makeGrid(dialog, ContentFolder() + content, "*.vlf", DesignAlbumName(choice, Options().orientation), content, 2, 3,
             1);
}

// The grid's chosen entry, or "" without one.
std::string chosenEntry() {
    // The grid's current path wins. When it is empty the current index is resolved instead, and
    // only if that fails too does the caller get "".
    if (!g_grid || !*g_grid->CurrentPath()) {
        char path[MAX_PATH] = "";
        if (g_grid && g_grid->GetEntryPath(g_grid->CurrentIndex(), path))
            return path;
        return "";
    }
    return g_grid->CurrentPath();
}

void sendPreview(int index) {
    // The album path is read from the grid, so this has to be called while the grid still stands.
    if (CalendarOptionPanel* panel = OptionPanel())
        panel->ShowPreviewItem(index, g_grid ? g_grid->AlbumPath() : "");
}

int runDialog(const char* name, int* flag) {
    HWND options = TrlFindScreen(kOptionsScreen);
    if (!options)
        return 0;
    if (flag && *flag)
        return 1;
    // Raised before the screen runs, because the set-up handler and the double-click handler read
    // it meanwhile. It is lowered once RunSkinScreen returns, and a second request in between
    // answers 1 without opening another dialog.
    if (flag)
        *flag = 1;
    const int result = RunSkinScreen(options, name);
    if (flag)
        *flag = 0;
    return result;
}

}  // namespace

int OnOptionsCreated(WPARAM, LPARAM) {
    if (HWND options = TrlFindScreen(kOptionsScreen)) {
        char caption[MAX_PATH] = "";
        ResLibrary::LoadString(1562, caption, sizeof caption);
        TrlSetControlText(options, "Select", caption);
    }
    return 1;
}

int OnCalYearly(WPARAM, LPARAM) { return chooseType(kChoiceYearly); }
int OnCalMonthly(WPARAM, LPARAM) { return chooseType(kChoiceMonthly); }
int OnCal12Month(WPARAM, LPARAM) { return chooseType(kChoiceTwelveMonth); }

int OnSelectDesign(WPARAM, LPARAM) {
    HWND options = TrlFindScreen(kOptionsScreen);
    CalendarWorkspace* ws = Workspace();
    if (!options)
        return 0;
    // Unsaved work is asked about before the dialog opens. A refusal answers 0 and the dialog does
    // not appear; without a workspace there is nothing to ask about.
    if (ws && !QuerySaveCalendar(*ws))
        return 0;
    return RunSkinScreen(options, Options().choice == kChoiceTwelveMonth ? kThemesDialog : kDesignDialog);
}

int OnPhotoEdges(WPARAM, LPARAM) {
    if (Options().edgesOpen)
        return 1;
    return runDialog(kEdgesDialog, &Options().edgesOpen);
}

int OnAddClipArt(WPARAM, LPARAM) {
    // Runs before the dialog so that its grid loads albums that already hold new clip art. The
    // answer is ignored: a root that cannot be listed does not keep the dialog from opening.
    BuildClipArtAlbumsWhenAsked();
    if (Options().clipArtOpen)
        return 1;
    return runDialog(kClipArtDialog, &Options().clipArtOpen);
}

// In these six handlers the first number is the sub-panel, 0 yearly, 1 monthly and 2 twelve-month,
// and the second is the direction, 1 for up.
int OnYearPanelUp(WPARAM, LPARAM) { return spinYear(0, 1); }
int OnYearPanelDown(WPARAM, LPARAM) { return spinYear(0, 0); }
int OnMonthPanelUp(WPARAM, LPARAM) { return spinYear(1, 1); }
int OnMonthPanelDown(WPARAM, LPARAM) { return spinYear(1, 0); }
int OnTwelvePanelUp(WPARAM, LPARAM) { return spinYear(2, 1); }
int OnTwelvePanelDown(WPARAM, LPARAM) { return spinYear(2, 0); }

int OnMonthChosen(WPARAM, LPARAM l) {
    CalendarWorkspace* ws = Workspace();
    // When the change is refused the combo still shows the month just picked, so ShowDate puts the
    // calendar's real date back.
    if (ws && !ChangeMonth(*ws, int(l)))
        if (CalendarOptionPanel* panel = OptionPanel())
            panel->ShowDate();
    return 1;
}

int OnStartMonthChosen(WPARAM, LPARAM l) {
    CalendarWorkspace* ws = Workspace();
    if (ws && !ChangeStartMonth(*ws, int(l)))
        if (CalendarOptionPanel* panel = OptionPanel())
            panel->ShowDate();
    return 1;
}

int OnDesignSetUp(WPARAM w, LPARAM) {
    HWND dialog = dialogOf(w, kDesignDialog);
    if (!dialog)
        return 1;
    OptionState& o = Options();
    // The orientation radios change Options().orientation at once, while the dialog is still open.
    // OnDesignCancel goes back to this value.
    o.savedOrientation = o.orientation;
    TrlCheckRadio(dialog, o.orientation == 1 ? "Orientation_Port" : "Orientation_Land");
    // The x offsets indent the captions and also widen the controls: a 60 pixel caption gives the
    // landscape button 60 + 50 + 5 = 115 pixels.
    const POINT land{50, 0}, port{47, 0};
    DrawOptionCaption(dialog, "Orientation_Land", 1576, 0, &land, 0x6B615E);
    DrawOptionCaption(dialog, "Orientation_Port", 1575, 0, &port, 0x6B615E);
    setUpDialog(dialog, 1574, "Apply", 1559);
    loadDesignGrid(dialog);
    return 1;
}

static int changeOrientation(int orientation) {
    Options().orientation = orientation;
    HWND dialog = TrlFindScreen(kDesignDialog);
    if (g_grid && dialog) {
        // Each orientation has an album of its own, so the current one is saved if changed and
        // dropped before the other is loaded. Without an open dialog only the option changes.
        dropGrid(true);
        loadDesignGrid(dialog);
    }
    return 1;
}

int OnDesignLandscape(WPARAM, LPARAM) { return changeOrientation(0); }
int OnDesignPortrait(WPARAM, LPARAM) { return changeOrientation(1); }

int OnDesignApply(WPARAM, LPARAM) {
    CalendarWorkspace* ws = Workspace();
    const std::string path = chosenEntry();
    if (ws && ws->View() && g_grid && !path.empty()) {
        // The index is taken and the position saved while the grid exists; ending the dialog can
        // lead to OnGridDestroyed, which drops it.
        const int index = albumIndex();
        g_grid->SavePosition(index);
        // The type is set before the design is applied, so the design meets a calendar of the
        // matching type. Any choice but yearly counts as monthly here.
        ws->SetType(Options().choice == kChoiceYearly ? kYearly : kMonthly);
        ApplyDesign(*ws, path.c_str());
        if (HWND screen = WorkspaceScreen() ? WorkspaceScreen()->GetHwnd() : nullptr) {
            TrlSetCheck(screen, "BlankBK", 0);
        }
        sendPreview(index);
        if (CalendarOptionPanel* panel = OptionPanel())
            panel->ShowDate();
    }
    // Reached with nothing chosen as well, so Apply closes the dialog either way, and the
    // orientation picked in it stays.
    TrlEndDialogWith(kDesignDialog, 1);
    return 1;
}

int OnDesignCancel(WPARAM, LPARAM) {
    // Cancelling is where stale album items are cleared out; the apply and reload paths keep them.
    dropGrid(false);
    Options().orientation = Options().savedOrientation;
    TrlEndDialogWith(kDesignDialog, 0);
    return 1;
}

int OnThemesSetUp(WPARAM w, LPARAM) {
    HWND dialog = dialogOf(w, kThemesDialog);
    if (!dialog)
        return 1;
    folivra::CornerCutRegion(dialog, 436, 421, true);
    setUpDialog(dialog, 1531, "Apply", 1559);
    makeGrid(dialog, ContentFolder() + TwelveMonthContentName(), "*.jpg", "12month.fls", TwelveMonthContentName(), 2,
             3, 1);
    return 1;
}

int OnThemesApply(WPARAM, LPARAM) {
    CalendarWorkspace* ws = Workspace();
    std::string design;
    if (g_grid) {
        const int index = albumIndex();
        g_grid->SavePosition(index);
        const std::string path = chosenEntry();
        // The design's name is the bare file name: "12Month\Thumb\Sea.jpg" becomes "Sea.jpg" and
        // then "Sea". A path without a backslash or without a dot is kept whole at that step, and
        // an empty one leaves the name empty, so nothing is applied below.
        const std::size_t slash = path.find_last_of('\\');
        design = path.substr(slash == std::string::npos ? 0 : slash + 1);
        design = design.substr(0, design.rfind('.'));
        sendPreview(index);
    }
    // The design is applied only after the dialog has been ended. Its name is held in a string of
    // its own, so it does not depend on the grid still being there.
    TrlEndDialogWith(kThemesDialog, 1);
    if (ws && !design.empty() && ApplyTwelveMonthDesign(*ws, design.c_str()))
        if (CalendarOptionPanel* panel = OptionPanel())
            panel->ShowDate();
    return 1;
}

int OnThemesCancel(WPARAM, LPARAM) {
    dropGrid(false);
    TrlEndDialogWith(kThemesDialog, 0);
    return 1;
}

int OnEdgesSetUp(WPARAM w, LPARAM) {
    HWND dialog = dialogOf(w, kEdgesDialog);
    if (!dialog)
        return 1;
    folivra::CornerCutRegion(dialog, 436, 406, true);
    setUpDialog(dialog, 1550, "Apply", 1559);
    char edges[MAX_PATH] = "";
    // Edges are found through ProgramPath and not in the calendar's content folder, which the
    // design and twelve-month grids use.
    folivra::ProgramPath("Contents\\Project\\Edges", edges);
    makeGrid(dialog, edges, "*.jpg", "Edges.fls", "Edges", 2, 3, 1);
    return 1;
}

int OnEdgesApply(WPARAM, LPARAM) {
    CalendarWorkspace* ws = Workspace();
    const std::string path = chosenEntry();
    if (ws && ws->View() && g_grid && !path.empty()) {
        // The flag and the position are dealt with before the dialog ends, since its destroy
        // notice drops the grid. The path is a copy and remains valid for ApplyPhotoEdge.
        Options().edgesOpen = 0;
        g_grid->SavePosition(albumIndex());
        TrlEndDialogWith(kEdgesDialog, 1);
        // Only an edge that was really applied marks the project as modified and repaints the
        // view.
        if (ApplyPhotoEdge(*ws->View(), path.c_str())) {
            SetProjectModified(1);
            if (HWND view = ws->View()->GetHwnd())
                InvalidateRect(view, nullptr, FALSE);
        }
        return 1;
    }
    // With no entry chosen the dialog closes with 0, the same result as a cancel.
    TrlEndDialogWith(kEdgesDialog, 0);
    return 1;
}

int OnEdgesCancel(WPARAM, LPARAM) {
    // dropGrid reads clipArtOpen, so the flags are cleared after it.
    dropGrid(false);
    Options().edgesOpen = 0;
    Options().clipArtOpen = 0;
    TrlEndDialogWith(kEdgesDialog, 0);
    return 1;
}

int OnEdgesDestroyed(WPARAM, LPARAM) {
    // After an apply this is the call that saves a changed album and removes the grid; after a
    // cancel the grid is already gone.
    dropGrid(true);
    Options().edgesOpen = 0;
    return 1;
}

static void loadClipArtGrid(HWND dialog) {
    char text[MAX_PATH] = "";
    TrlGetComboText(dialog, "SelectClipart", text, sizeof text);
    char catalog[MAX_PATH];
    folivra::CatalogFileOfKind("ClipArts", catalog);
    char path[MAX_PATH] = "";
    // The combo shows a collection's name, and the catalog turns it into the album's path. A name
    // without an entry serves as the path itself, so "Animals" would load "Animals.fls".
    if (!folivra::FindCatalogPath(catalog, path, text))
        lstrcpynA(path, text, sizeof path);
    // The mode is switched on before the grid is made, so that the album loads in it; endClipArt
    // switches it off again.
    folivra::SetClipArtMode(1);
    makeGrid(dialog, "", "", std::string(path) + ".fls", "ClipArts", 3, 4, 0);
}

int OnClipArtSetUp(WPARAM w, LPARAM) {
    HWND dialog = dialogOf(w, kClipArtDialog);
    if (!dialog)
        return 1;
    folivra::CornerCutRegion(dialog, 436, 406, true);
    setUpDialog(dialog, 1551, "Add", 1560);
    // The combo has to be filled and its remembered choice selected first, because loadClipArtGrid
    // reads the combo's text to find the album.
    FillClipArtCombo();
    loadClipArtGrid(dialog);
    return 1;
}

int OnClipArtChosen(WPARAM, LPARAM) {
    HWND dialog = TrlFindScreen(kClipArtDialog);
    // The choice is stored even when the dialog cannot be found; only the reload needs the window.
    SaveClipArtDefault();
    if (dialog) {
        dropGrid(true);
        loadClipArtGrid(dialog);
    }
    return 1;
}

// The clip-art dialog's grid goes and the module leaves clip-art mode; with
// a result the dialog is ended with it.
static void endClipArt(int result) {
    dropGrid(true);
    folivra::SetClipArtMode(0);
    Options().clipArtOpen = 0;
    // OnClipArtDestroyed passes -1: the dialog is already going then and must not be ended again.
    if (result >= 0)
        TrlEndDialogWith(kClipArtDialog, result);
}

static int layerCount(HGLOBAL page) {
    // The page is a global memory handle and has to be locked to read its header. A missing page,
    // or one that cannot be locked, counts as 0 layers.
    const auto* image = page ? static_cast<const LayeredImage*>(GlobalLock(page)) : nullptr;
    const int n = image ? image->layerCount : 0;
    if (image)
        GlobalUnlock(page);
    return n;
}

int OnClipArtAdd(WPARAM, LPARAM) {
    CalendarWorkspace* ws = Workspace();
    if (ws && ws->View() && g_grid) {
        char program[MAX_PATH] = "";
        folivra::ProgramPath("Contents\\Common\\", program);
        // Every selected entry becomes a layer of its own, in grid order; entries without a path
        // are passed over.
        for (int i = 0; i < g_grid->Count(); ++i) {
            char path[MAX_PATH] = "";
            if (!g_grid->IsSelected(i) || !g_grid->GetEntryPath(i, path))
                continue;
            // Album paths are relative, in the form BuildClipArtAlbums writes, so
            // "ClipArts\Animals\cat.emf" is looked for below "Contents\Common\".
            const std::string full = std::string(program) + path;
            // The first failure ends the run: layers inserted so far stay and the remaining
            // entries are not tried. A message appears only when the page is full; other failures
            // just stop.
            if (ws->View()->InsertFileLayer(-1, full.c_str(), 0, 1, 0) < 0) {
                // A full page takes no more: the user is told so once.
                if (layerCount(ws->View()->Page()) >= kMaxPageLayers)
                    ShowCalendarMessage(kStrLayerLimit, nullptr, MB_ICONWARNING);
                break;
            }
            // Set inside the loop, so a run that stops halfway still leaves the project marked as
            // modified.
            SetProjectModified(1);
            if (HWND view = ws->View()->GetHwnd())
                InvalidateRect(view, nullptr, FALSE);
        }
    }
    endClipArt(1);
    return 1;
}

int OnClipArtCancel(WPARAM, LPARAM) {
    endClipArt(0);
    return 1;
}

int OnClipArtDestroyed(WPARAM, LPARAM) {
    endClipArt(-1);
    return 1;
}

int OnGridDestroyed(WPARAM, LPARAM) {
    dropGrid(true);
    return 1;
}

int OnGridScroll(WPARAM, LPARAM position) {
    // A notice for the line already at the top is ignored, which saves reloading the same cells.
    if (g_grid && int(position) != g_grid->FirstLine()) {
        g_grid->SetFirstLine(int(position));
        g_grid->LoadVisible();
        // Labels follow the entries, so they are updated only after the grid has moved to its new
        // first line.
        updateLabels();
    }
    return 1;
}

}  // namespace calendar
