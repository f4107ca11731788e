// The calendar's frame window: made on the first ShowWorkspace as a child of
// the project manager's host window, with the skin loaded and the workspace
// screen and its page edit window made in its WM_CREATE; messages routed by
// range.
#include "CalendarFullView.h"
#include "CalendarModule.h"
#include "CalendarOptionPanel.h"
#include "CalendarText.h"
#include "CalendarWorkspace.h"

#include "commons/SharedObjectIds.h"
#include "photo_book/ModuleWindowNames.h"
#include "project_engine/DockedPanel.h"
#include "project_engine/FrameClass.h"
#include "project_engine/ProjectEditWnd.h"
#include "project_engine/ProjectModuleState.h"
#include "project_engine/WorkspacePanels.h"
#include "support/AppShell.h"
#include "support/ModuleShell.h"
#include "support/Paths.h"
#include "support/SkinScreen.h"
#include "support/SkinTables.h"

#include "calendar/CalendarAlbums.h"
#include "calendar/CalendarPage.h"
#include "orlo/OrloDLL.h"
#include "support/ScriptRun.h"
#include "win32/headless_input.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace calendar {

namespace {

constexpr int kIconModule = 50;

// Set at the start of WM_CREATE, before CreateWindowExA has returned, so code that runs during the
// set-up can already use FrameWindow(). Cleared by WM_DESTROY and by CloseScreens.
HWND g_frame = nullptr;
// Owned here and deleted only in CloseScreens. The object can outlive its window, which is why its
// users test IsAlive() as well as the pointer.
SkinDialog* g_screen = nullptr;
std::unique_ptr<ToolbarPanel> g_toolbar;
std::unique_ptr<FilmStripPanel> g_film;
// Borrows the film strip as a plain pointer through SetFilmStrip, so it has to be freed before
// g_film.
std::unique_ptr<CalendarWorkspace> g_workspace;
// A depth and not a flag: a dialog opened from another dialog makes it 2, and closing the inner
// one leaves it at 1, still counted as open.
int g_modal = 0;
char g_layout[MAX_PATH] = "";
char g_image[MAX_PATH] = "";
char g_className[MAX_PATH] = "";
char g_title[MAX_PATH] = "";
int g_classRegistered = 0;
int g_browserShown = 0;
int g_browserDetached = 0;

void browserMenuText() { UpdateBrowserPanelMenuText(g_browserShown); }

// 2096 (w 1 show, 2 hide, 3 toggle) and 2099 (w nonzero: the panel is
// detached and floats, the frame takes the whole width; 0: docked again).
LRESULT onBrowserPanel(HWND window, UINT message, WPARAM w) {
    constexpr unsigned kMiniDetach = 20;
    if (message == kFrameHideBrowser) {
        // Stored before ShowBrowserPanel is called, since that function passes the flag on to
        // ShowDockedPanel.
        g_browserDetached = w ? 1 : 0;
        if (w)
            InterfaceOBJ(kMiniBrowserObject, kMiniDetach, 0, 0, 0);
        ShowBrowserPanel(window, w ? 0 : 1);
        return 1;
    }
    // While the panel floats, requests to show, hide or toggle it are answered but ignored; only
    // docking it again (2099 with w 0) ends this.
    if (g_browserDetached)
        return 1;
    if (w == 1 || w == 2)
        ShowBrowserPanel(window, w == 1);
    else if (w == 3)
        ShowBrowserPanel(window, !g_browserShown);
    return 1;
}

void buildSkinPaths() {
    GetModuleFolder(g_layout);
    // The folder is copied before the layout's file name is appended; the other way round the
    // image path would contain that name too.
    lstrcpynA(g_image, g_layout, MAX_PATH);
    lstrcatA(g_layout, kLayoutFile);
    lstrcatA(g_image, kImageFile);
}

// The scripted run of the screenshot tests: LH_TEST_CALENDAR =
// "PHOTO;STEP;..." (a Windows path, then "nudge", "delete", "undo",
// "twelve" for a twelve-month calendar of the first design, or "month<N>"
// for a click on the strip's month N): once the calendar shows, the photo
// (when given) is dropped on the page and the steps run in order, each after
// the last one's effect shows.
int slotX() {
    // Gives the photo slot's x on the shown page, or 0 when there is no view or no slot. The value
    // is copied out while the page memory is locked, as the layer pointer must not be used after
    // the unlock.
    ProjectEditWnd* view = g_workspace ? g_workspace->View() : nullptr;
    const int slot = view ? FindCalendarPhotoSlot(view->Page()) : -1;
    if (slot < 0)
        return 0;
    auto* image = static_cast<LayeredImage*>(GlobalLock(view->Page()));
    const int x = image->layers[slot].x;
    GlobalUnlock(view->Page());
    return x;
}

// Carries out one step, then hands RunWhenReady a condition that shows its effect and a
// continuation that calls this function with the next index. The list is copied into the
// continuation so that it outlives this call. A step name that matches no branch, or a step that
// returns early, ends the run, as nothing is scheduled after it.
void runSteps(std::vector<std::string> steps, size_t next) {
    if (next >= steps.size() || !g_workspace)
        return;
    ProjectEditWnd* view = g_workspace->View();
    const std::string step = steps[next];
    auto then = [steps, next](std::function<bool()> done) {
        RunWhenReady(std::move(done), [steps, next] { runSteps(steps, next + 1); });
    };
    if (step == "nudge") {
        const int from = slotX();
        SetFocus(view->GetHwnd());
        for (int i = 0; i < 10; ++i)
            lh::win32::headless::keyPress(VK_RIGHT);
        // Ten presses of the right arrow are expected to move the slot by ten: starting from x
        // 120, the next step waits for 130.
        then([from] { return slotX() == from + 10; });
    } else if (step == "delete") {
        SetFocus(view->GetHwnd());
        lh::win32::headless::keyPress(VK_DELETE);
        then([] { return g_workspace && IsSlotUnfilled(*g_workspace->View()); });
    } else if (step == "undo") {
        g_workspace->OnCommand(303, 0, 0);
        then([] { return true; });
    } else if (step == "twelve") {
        // The first twelve-month design, built from this month on.
        char content[MAX_PATH];
        GetCalendarContentFolder(content);
        const std::vector<std::string> designs = ContentFiles(std::string(content) + "12Month\\Thumb\\", "*.jpg");
        // A design is named by its thumbnail without the extension, so "abc.jpg" gives "abc". With
        // no thumbnails, or a design that SetDesign refuses, the script stops here.
        if (designs.empty() || !g_workspace->SetDesign(designs.front().substr(0, designs.front().rfind('.')).c_str()))
            return;
        // The type comes first, then the frame swaps the "Blank background" box for the film strip
        // (lParam 0), and only then is the calendar built.
        g_workspace->SetType(kTwelveMonth);
        SendMessageA(g_frame, kFrameBlankBack, 0, 0);
        g_workspace->NewCalendar();
        then([] { return g_film && g_film->Strip() && g_film->Strip()->GetCount() == kMonthPages; });
    } else if (step.rfind("month", 0) == 0) {
        // A click on the strip's cell of that month.
        const int month = std::atoi(step.c_str() + 5);
        PageStrip* strip = g_film ? g_film->Strip() : nullptr;
        ThumbCellList* cells = strip ? strip->GetCells() : nullptr;
        // Cells are counted from the first visible one: for "month7" with month 4 at the left end
        // of the strip, the cell is 7 - 4 = 3. A month without a cell ends the script.
        ThumbCell* cell = cells ? cells->GetAt(month - strip->GetFirstVisible()) : nullptr;
        if (!cell)
            return;
        RECT r{};
        GetWindowRect(cell->GetHwnd(), &r);
        lh::win32::headless::click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        then([month] { return g_workspace && g_workspace->ShownMonth() == month; });
    }
}

void startScript() {
    const char* script = ScriptVariable("LH_TEST_CALENDAR");
    if (!script)
        return;
    std::vector<std::string> parts;
    // Splits at each semicolon and keeps an empty first part: ";nudge;undo" gives "", "nudge" and
    // "undo", so the run has no photo and two steps. A semicolon at the very end adds no part.
    for (std::string rest = script; !rest.empty();) {
        const size_t cut = rest.find(';');
        parts.push_back(rest.substr(0, cut));
        rest = cut == std::string::npos ? "" : rest.substr(cut + 1);
    }
    RunWhenReady(
        [] {
            ProjectEditWnd* view = g_workspace ? g_workspace->View() : nullptr;
            return view && view->Page() && IsWindowVisible(view->GetHwnd());
        },
        [parts] {
            // Without a photo the steps start at once.
            if (parts.front().empty()) {
                runSteps(parts, 1);
                return;
            }
            ProjectEditWnd* view = g_workspace->View();
            RECT r{};
            GetClientRect(view->GetHwnd(), &r);
            POINT centre{r.right / 2, r.bottom / 2};
            ClientToScreen(view->GetHwnd(), &centre);
            const std::vector<std::string> photo{parts.front()};
            // When the simulated drop is not taken, the photo goes straight to the workspace, so
            // the steps still start from a filled slot.
            if (!lh::win32::headless::dropFiles(centre.x, centre.y, photo))
                g_workspace->AddDroppedFiles(photo);
            RunWhenReady([] { return g_workspace && !IsSlotUnfilled(*g_workspace->View()); },
                         [parts] { runSteps(parts, 1); });
        });
}

LRESULT onCreate(HWND window) {
    g_frame = window;
    // The skin has to be the selected one before the screens below are created by name.
    SelectModuleSkin();
    if (!g_screen)
        g_screen = new SkinDialog(kWorkspaceScreen);
    HWND screen = g_screen->CreateScreen(window, 0, 0);
    if (!screen) {
        // The 0 returned here becomes -1 in onFrameMessage, which makes Windows abandon the
        // window, and CreateFrameWindow then returns null.
        PostMessageA(window, WM_CLOSE, 0, 0);
        return 0;
    }
    ShowWindow(screen, SW_SHOW);
    // The tool bar sits in the workspace's "ToolbarWnd".
    RECT bar{};
    if (TrlGetControlRect(screen, "ToolbarWnd", &bar)) {
        g_toolbar = std::make_unique<ToolbarPanel>(kToolbarScreen);
        if (HWND t = g_toolbar->CreateScreenAt(screen, 0, &bar))
            ShowWindow(t, SW_SHOW);
    }
    // The months of a twelve-month calendar: clicked, never reordered; the
    // frame hears the clicks (2104).
    RECT film{};
    if (TrlGetControlRect(screen, "FilmStripWnd", &film)) {
        g_film = std::make_unique<FilmStripPanel>(kFilmStripScreen, 0);
        if (g_film->CreateScreenAt(screen, 0, &film))
            g_film->LayoutStrip(window);
        else
            g_film.reset();
    }
    if (!g_workspace)
        g_workspace = std::make_unique<CalendarWorkspace>();
    g_workspace->SetFilmStrip(g_film.get());
    // The full view and the text panel are the calendar's own screens.
    g_workspace->SetFullViewRunner([window](int month, int steps) { OpenCalendarFullView(window, month, steps); });
    InstallCalendarTextPanel();
    // Without its page edit window the workspace is not built further.
    if (!g_workspace->Create(screen)) {
        g_workspace.reset();
        return 1;
    }
    SendMessageA(window, kFrameBlankBack, 0, g_workspace->Type() == kTwelveMonth ? 0 : 1);
    // Paired with the calls that pass false in WM_DESTROY and CloseScreens.
    SetProjectWorkspaceOpen(true);
    g_workspace->Relayout(screen);
    g_workspace->NewCalendar();
    CreateOptionPanel(screen);
    startScript();
    TrlSetReady(1);
    return 1;
}

LRESULT onFrameMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        return onCreate(window) ? 0 : -1;
    case WM_SIZE: {
        RECT own;
        GetClientRect(window, &own);
        // A size that differs from the frame's own is a request to resize. MoveWindow then brings
        // a second WM_SIZE whose numbers match, and that one does the layout. A frame of 800 by
        // 600 told 1024 by 768 is moved first and laid out on the next message.
        if (own.right != LOWORD(lParam) || own.bottom != HIWORD(lParam)) {
            MoveWindow(window, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
            return 0;
        }
        if (g_screen && g_screen->IsAlive()) {
            // The screen is resized before the tool bar and the strip, because their places are
            // read from its control areas.
            MoveWindow(g_screen->GetHwnd(), 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
            if (g_workspace)
                g_workspace->Relayout(g_screen->GetHwnd());
            RECT r{};
            if (g_toolbar && g_toolbar->IsAlive() && TrlGetControlRect(g_screen->GetHwnd(), "ToolbarWnd", &r))
                g_toolbar->MoveTo(&r, 1);
            if (g_film && g_film->IsAlive() && TrlGetControlRect(g_screen->GetHwnd(), "FilmStripWnd", &r)) {
                g_film->MoveTo(&r, 1);
                g_film->LayoutStrip(window);
            }
            RelayoutOptionPanel(g_screen->GetHwnd());
        }
        return 0;
    }
    case WM_PAINT:
        return ValidateFrame(window);
    case WM_DESTROY:
        // Only the current frame clears the shared state; the module also forgets its handle here,
        // so it does not keep one to a window that is gone.
        if (g_frame == window) {
            g_frame = nullptr;
            SetProjectWorkspaceOpen(false);
            if (CalendarModule* module = TheModule())
                module->ForgetFrame();
        }
        return 0;
    default: return DefWindowProcA(window, message, wParam, lParam);
    }
}

}  // namespace

HWND FrameWindow() { return g_frame; }

void ShowBrowserPanel(HWND frame, int show) {
    ShowDockedPanel(frame, show, g_browserDetached, DockedPanelWidth(), &g_browserShown, &browserMenuText);
}
int BrowserPanelShown() { return g_browserShown; }

void ShowFramePanels(int show) {
    if (g_toolbar && g_toolbar->IsAlive())
        g_toolbar->Show(show);
    if (HWND options = TrlFindScreen(kOptionsScreen))
        ShowWindow(options, show);
    if (g_workspace)
        if (HWND view = g_workspace->View()->GetHwnd())
            ShowWindow(view, show);
    // Twelve months show their strip, one page the "Blank background" box.
    const bool twelve = g_workspace && g_workspace->Type() == kTwelveMonth;
    HWND screen = g_screen && g_screen->IsAlive() ? g_screen->GetHwnd() : nullptr;
    // A twelve-month calendar whose strip is missing reaches the else branch, where the test on
    // twelve keeps the box untouched.
    if (twelve && g_film && g_film->IsAlive())
        g_film->Show(show);
    else if (HWND box = !twelve && screen ? TrlFindControl(screen, "BlankBK") : nullptr)
        ShowWindow(box, show);
    // The layout again at the frame's own size.
    RECT own{};
    if (g_frame && GetClientRect(g_frame, &own))
        SendMessageA(g_frame, WM_SIZE, 0, MAKELPARAM(own.right, own.bottom));
}
SkinScreen* WorkspaceScreen() { return g_screen && g_screen->IsAlive() ? g_screen : nullptr; }
CalendarWorkspace* Workspace() { return g_workspace.get(); }
int ModalScreenOpen() { return g_modal; }

// The order follows who borrows from whom: the full view's host points at the workspace, and the
// workspace at the film strip. The screen object is deleted after the frame's window is destroyed,
// and the class is unregistered last, since Windows refuses that while a window of the class
// exists. Null checks and resets let it run again with nothing open.
void CloseScreens() {
    DropCalendarFullView();
    DestroyOptionPanel();
    g_workspace.reset();
    g_film.reset();
    g_toolbar.reset();
    if (g_frame && IsWindow(g_frame))
        DestroyWindow(g_frame);
    g_frame = nullptr;
    delete g_screen;
    g_screen = nullptr;
    if (g_classRegistered)
        UnregisterClassA(g_className, LibraryInstance());
    g_classRegistered = 0;
    SetProjectWorkspaceOpen(false);
}

void SelectModuleSkin() {
    InterfaceOBJ(SOBJID_PTRSHAREOBJ, IFM_SHAREDVALUE, SVS_SET, kKeyCommandOwner, kProjectManagerModuleId);
    buildSkinPaths();
    TrlSelectSkin(CalendarEventRows(), kEventRows, g_layout, g_image, "");
}

// Selects this module's skin before the dialog is looked up by name, and counts it in g_modal
// while TrlRunDialog is running.
int RunSkinScreen(HWND owner, const char* screen) {
    SelectModuleSkin();
    ++g_modal;
    const int result = TrlRunDialog(owner, screen);
    --g_modal;
    return result;
}

HWND CreateFrameWindow(HWND parent) {
    SetErrorMode(SEM_FAILCRITICALERRORS);
    LoadModuleWindowNames(g_className, g_title);
    if (!g_className[0])
        lstrcpynA(g_className, "CalendarFrame", MAX_PATH);
    if (!RegisterFrameClass(LibraryInstance(), g_className, &FrameProc, kIconModule))
        return nullptr;
    // Set as soon as registration succeeds, so CloseScreens unregisters the class even when the
    // skin or the window fails afterwards.
    g_classRegistered = 1;
    LoadModuleSkinTables();
    buildSkinPaths();
    // Has to succeed before CreateWindowExA, because WM_CREATE runs inside that call and already
    // builds skin screens.
    if (!TrlLoadSkin(CalendarEventRows(), kEventRows, g_layout, g_image, ""))
        return nullptr;
    RECT area = {0, 0, 0, 0};
    if (parent)
        GetWindowRect(parent, &area);
    HWND frame = CreateWindowExA(0, g_className, g_title, WS_CHILD | WS_CLIPSIBLINGS, 0, 0, area.right - area.left,
                                 area.bottom - area.top, parent, nullptr, LibraryInstance(), nullptr);
    if (!frame || !IsWindow(frame))
        return nullptr;
    SetModuleMainWindow(frame);
    return frame;
}

// Single messages and the narrower ranges are tested before the broad test against
// kScreenManagerEnd, so the order of the tests is part of the routing. What no test takes goes to
// DefWindowProcA.
LRESULT CALLBACK FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DEVICECHANGE)
        return DefWindowProcA(window, message, wParam, lParam);
    if (message >= kNoticeFirst && message <= kNoticeLast) {
        SkinScreen* screen = WorkspaceScreen();
        return screen ? screen->OnNotify(window, message, reinterpret_cast<const char*>(wParam), lParam) : 0;
    }
    // lParam 1 shows the box and hides the strip, 0 does the reverse. The strip's placeholder
    // control and the strip's own screen are separate windows, so both are switched.
    if (message == kFrameBlankBack) {
        // One-page calendars show the "Blank background" box, twelve months the film strip.
        HWND screen = g_screen && g_screen->IsAlive() ? g_screen->GetHwnd() : nullptr;
        if (HWND box = screen ? TrlFindControl(screen, "BlankBK") : nullptr)
            ShowWindow(box, lParam ? SW_SHOW : SW_HIDE);
        if (HWND strip = screen ? TrlFindControl(screen, "FilmStripWnd") : nullptr)
            ShowWindow(strip, lParam ? SW_HIDE : SW_SHOW);
        if (g_film && g_film->IsAlive())
            g_film->Show(lParam ? SW_HIDE : SW_SHOW);
        return 1;
    }
    if (message == kFrameShowBrowser || message == kFrameHideBrowser)
        return onBrowserPanel(window, message, wParam);
    if (message >= kScreenMessageFirst && message <= kScreenMessageLast) {
        if (g_workspace)
            return g_workspace->OnMessage(message, wParam, lParam);
        return 0;
    }
    if (message < kScreenManagerEnd)
        return onFrameMessage(window, message, wParam, lParam);
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace calendar
