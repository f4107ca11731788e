// The project manager's frame window in the work window: it holds the main
// screen (the folder panel, the project area and the control panel), routes
// the main screen's messages and skin notices, and owns the skin's event table.
#include "ProjectMainScreen.h"
#include "ProjectManagerModule.h"
#include "SOBJProject.h"
#include "wizard/ProjectWizard.h"

#include "commons/SharedObjectIds.h"
#include "project_engine/FrameClass.h"
#include "support/AppShell.h"
#include "support/EventRows.h"
#include "support/ModuleShell.h"
#include "support/Paths.h"
#include "support/SkinTables.h"

#include <cstdint>

namespace project {

LRESULT CALLBACK ProjectFrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

namespace {

// Set during WM_CREATE, before CreateWindowExA has returned, and cleared in WM_DESTROY, so it
// follows the life of the window.
HWND g_frame = nullptr;
// Owned here from CreateProjectFrame until DestroyProjectFrame deletes it. The object can exist
// without a live window, which is why users of its handle test IsAlive as well as the pointer.
ProjectMainScreen* g_main = nullptr;
// Kept after registration because UnregisterClassA needs the same name again.
char g_className[MAX_PATH] = "";
char g_title[MAX_PATH] = "";
char g_layout[MAX_PATH] = "";
char g_image[MAX_PATH] = "";
int g_classRegistered = 0;
int g_customFlag = 0;

// The skin archive's pictures the main screen draws: 2 the wizard button,
// 9 the folder-panel tab, 10 the right-edge tab, 11 the auto-hide box.
const SkinNameRecord kImages[] = {
    {"linevert", 1},     {"dowhatline", 1},    {"pro-button", 3}, {"submenu_middle", 2},
    {"submenu_down", 2}, {"submenu_top", 2},   {"Scr_Scale", 1},  {"Scr_Scale_Slider", 2},
    {"toolbarframe", 1}, {"buttonleft", 1},    {"buttonright", 1},   {"checkbox", 3},
};
// Only the image records are supplied; the other tables are null with a count of 0. The records
// are known by their position, as the numbers above show, so a new picture belongs at the end.
const SkinModuleTables kTables = {
    kImages, int(sizeof kImages / sizeof kImages[0]), nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0,
    nullptr, 0,
};

void buildSkinPaths() {
    GetModuleFolder(g_layout);
    lstrcpynA(g_image, g_layout, MAX_PATH);
    lstrcatA(g_layout, kLayoutFile);
    lstrcatA(g_image, kImageFile);
}

ProjectControlPanel* panel() { return g_main ? g_main->Panel() : nullptr; }

int onWizardButton(WPARAM, LPARAM) {
    ReopenWizard();
    return 1;
}

int onSelectProject(WPARAM, LPARAM) {
    if (ProjectControlPanel* p = panel())
        p->DropDownList();
    return 1;
}

// The combo screen's window arrives in the second parameter and goes straight to FillCombo, so it
// need not be looked up by name here.
int onComboCreated(WPARAM, LPARAM screen) {
    if (ProjectControlPanel* p = panel())
        p->FillCombo(reinterpret_cast<HWND>(screen));
    return 1;
}

int onMainCreated(WPARAM, LPARAM) {
    if (g_main)
        g_main->BuildFont();
    return 1;
}

int onTypeChosen(WPARAM, LPARAM) {
    HWND combo = TrlFindScreen(kComboScreen);
    // Without a combo screen the index is -1, and ChooseProjectType still asks about unsaved
    // changes before the project manager is given that index.
    ChooseProjectType(combo ? TrlComboGetSelection(combo, kTypeCombo, nullptr, 0) : -1);
    return 1;
}

int onListClosed(WPARAM, LPARAM) {
    if (HWND combo = TrlFindScreen(kComboScreen))
        ShowWindow(combo, SW_HIDE);
    return 1;
}

// The full and the mini wizard share handlers such as OnWizardClose and OnWizardCalendar, so a
// change to one of those affects both screens.
const EventRowSpec kRows[] = {
    {kWizardScreen, "", 3024, &EventRowDefault},
    {kWizardScreen, "", 3025, &EventRowDefault},
    {kWizardScreen, "", 3026, &OnWizardClosed},
    {kWizardScreen, "Close", 273, &OnWizardClose},
    {kWizardScreen, "Calendar", 273, &OnWizardCalendar},
    {kWizardScreen, "Folivra", 273, &OnWizardPhotoBook},
    {kWizardScreen, "Cardsmith", 273, &OnWizardGreetingCard},
    {kWizardScreen, "Montagist", 273, &OnWizardCollage},
    {kWizardScreen, "Previouse", 273, &EventRowDefault},
    {kWizardScreen, "Next", 273, &EventRowDefault},
    {kWizardScreen, "Left", 273, &OnWizardLeft},
    {kWizardScreen, "Right", 273, &OnWizardRight},
    {kWizardScreen, "Backward", 273, &OnWizardBackward},
    {kWizardScreen, "Forward", 273, &OnWizardForward},
    {kWizardScreen, "NoShow", 3104, &OnWizardNoShow},
    {kWizardMiniScreen, "", 3024, &EventRowDefault},
    {kWizardMiniScreen, "", 3025, &EventRowDefault},
    {kWizardMiniScreen, "", 3026, &OnWizardClosed},
    {kWizardMiniScreen, "Calendar", 273, &OnWizardCalendar},
    {kWizardMiniScreen, "Folivra", 273, &OnWizardPhotoBook},
    {kWizardMiniScreen, "Cardsmith", 273, &OnWizardGreetingCard},
    {kWizardMiniScreen, "Montagist", 273, &OnWizardCollage},
    {kWizardMiniScreen, "Previouse", 273, &EventRowDefault},
    {kWizardMiniScreen, "Next", 273, &EventRowDefault},
    {kWizardMiniScreen, "Left", 273, &OnWizardLeft},
    {kWizardMiniScreen, "Right", 273, &OnWizardRight},
    {kWizardMiniScreen, "NoShow", 3104, &OnWizardNoShow},
    {kWizardMiniScreen, "Close", 273, &OnWizardClose},
    {kWizardMiniScreen, "KRV", 273, &OnWizardKrv},
    {kWizardMiniScreen, "ZPT", 273, &EventRowDefault},
    {kPanelScreen, "", 3024, &EventRowDefault},
    {kPanelScreen, "", 3025, &EventRowDefault},
    {kPanelScreen, "", 3026, &EventRowDefault},
    {kPanelScreen, "SelectWizard", 273, &onWizardButton},
    {kPanelScreen, "SelectProject", 273, &onSelectProject},
    {kComboScreen, "", 3024, &onComboCreated},
    {kComboScreen, "", 3025, &EventRowDefault},
    {kComboScreen, "", 3026, &EventRowDefault},
    {kComboScreen, kTypeCombo, 3124, &onTypeChosen},
    {kComboScreen, kTypeCombo, 3125, &onListClosed},
    {kMainScreen, "", 3024, &onMainCreated},
    {kMainScreen, "", 3025, &EventRowDefault},
    {kMainScreen, "", 3026, &EventRowDefault},
    {kWizardScreen, "", 3224, &OnWizardCreated},
    {kWizardMiniScreen, "", 3224, &OnWizardMiniCreated},
};
constexpr int kRowCount = sizeof kRows / sizeof kRows[0];
// Adding or removing a row stops the build until this number is changed too. The table built from
// the rows has one entry more, 46, and ProjectEventRowCount reports that larger size.
static_assert(kRowCount == 45);
const EventRowTable<kRowCount + 1> kTable(kRows);

// Answers 0 when the main screen cannot be made. The frame is recorded first, so
// ProjectFrameWindow already works while the main screen is being built.
LRESULT onCreate(HWND window) {
    g_frame = window;
    HWND main = g_main ? g_main->CreateScreen(window, 0, 0) : nullptr;
    if (!main) {
        PostMessageA(window, WM_CLOSE, 0, 0);
        return 0;
    }
    ShowWindow(main, SW_SHOW);
    TrlSetReady(1);
    return 1;
}

LRESULT onFrameMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        // Returning -1 from WM_CREATE makes CreateWindowExA fail with null, which
        // CreateProjectFrame passes on to its caller.
        return onCreate(window) ? 0 : -1;
    case WM_SIZE: {
        if (g_main && g_main->IsAlive())
            MoveWindow(g_main->GetHwnd(), 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
        // The current module is told after the main screen has its new size, and receives both
        // message parameters unchanged, with width and height still packed in the second.
        if (ProjectModule* module = CurrentProjectModule())
            module->Interface(IFM_PROJECT, PRJ_RESIZED, long(wParam), long(lParam));
        return 0;
    }
    case WM_PAINT:
        return ValidateFrame(window);
    case kFrameSelectDefault:
        SelectDefaultAfterActivation();
        return 0;
    case WM_CLOSE:
        // Closing the frame ends this window only, never the host's loop.
        if (g_main)
            g_main->Close(wParam, lParam);
        // DestroyWindow sends WM_DESTROY before it returns, so the main screen's Close is called a
        // second time on this path. A frame destroyed directly gets that call from WM_DESTROY
        // alone.
        DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        if (g_main)
            g_main->Close(wParam, lParam);
        if (g_frame == window)
            g_frame = nullptr;
        return 0;
    case WM_NOTIFY:
    case WM_COMMAND:
    case WM_DROPFILES:
    case WM_KEYDOWN:
        // A handled message ends here, except WM_KEYDOWN, which goes on to the default procedure
        // whatever the main screen answered.
        if (g_main && g_main->IsAlive() && g_main->OnMessage(window, message, wParam, lParam) && message != WM_KEYDOWN)
            return 0;
        return DefWindowProcA(window, message, wParam, lParam);
    default: return DefWindowProcA(window, message, wParam, lParam);
    }
}

}  // namespace

// Sorts messages by number before anything else: 3024 to 3524 are skin notices whose first
// parameter is a string, and 2024 to 2523 go to the main screen. For example, kFrameTogglePanel,
// 2096, reaches OnMessage, while kFrameSelection, 2524, is answered with 1.
LRESULT CALLBACK ProjectFrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message >= 3024 && message <= 3524)
        return g_main && g_main->IsAlive()
                   ? g_main->OnNotify(window, message, reinterpret_cast<const char*>(wParam), lParam)
                   : 0;
    // This range needs only the object, not a live window, unlike the notices above. With no main
    // screen a close query is still answered with 1 and the others with 0.
    if (message >= 2024 && message <= 2523) {
        if (!g_main)
            return message == kFrameCloseQuery ? 1 : 0;
        return g_main->OnMessage(window, message, wParam, lParam);
    }
    if (message == kFrameSelection || (message > kFrameSelection && message < 3024))
        return 1;
    // Ordinary window messages lie below 1524. What is left over from the ranges goes to the
    // default procedure.
    if (message < 1524 || message == kFrameSelectDefault)
        return onFrameMessage(window, message, wParam, lParam);
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND ProjectFrameWindow() { return g_frame; }
HWND MainScreenWindow() { return g_main && g_main->IsAlive() ? g_main->GetHwnd() : nullptr; }
// Switches to the project type at `index` in the list. A refused save query, a failed lookup or a
// null entry leaves the current module as it was.
void ChooseProjectType(int index) {
    ProjectModule* current = CurrentProjectModule();
    if (current && !current->QuerySaveChanges())
        return;
    ProjectModule* chosen = nullptr;
    // The index itself travels in the pointer argument and is not an address to read from.
    if (SendProjectManager(PRJ_DISPLAYENTRY, reinterpret_cast<const void*>(intptr_t(index)), &chosen) != 0 ||
        !chosen)
        return;
    HCURSOR cursor = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    // The module becomes current before its wizard starts, and the panel's names are refreshed
    // only after that call returns.
    SendProjectManager(PRJ_MAKECURRENT, chosen);
    chosen->StartProjectWizard();
    if (ProjectControlPanel* p = panel())
        p->UpdateTypeNames();
    SetCursor(cursor);
}

const TrlEventRow* ProjectEventRows() { return kTable.rows; }
int ProjectEventRowCount() { return kRowCount + 1; }

// Relies on the paths that CreateProjectFrame built, so it must not run before it. Command
// ownership is set to this module first, in the same order as when the skin is loaded.
void SelectProjectSkin() {
    InterfaceOBJ(SOBJID_PTRSHAREOBJ, IFM_SHAREDVALUE, SVS_SET, kKeyCommandOwner, kModuleId);
    TrlSelectSkin(ProjectEventRows(), ProjectEventRowCount(), g_layout, g_image, "");
}

// Builds everything the frame needs in order and returns null at the first failure. What was
// already set up then stays until DestroyProjectFrame, which copes with a partly built state.
HWND CreateProjectFrame(HWND work) {
    SetErrorMode(SEM_FAILCRITICALERRORS);
    InterfaceOBJ(SOBJID_HOSTRESOURCE, IFM_HOSTRESOURCE, 5, 0, reinterpret_cast<long>(&g_customFlag));
    ResLibrary::LoadString(kStrTitle, g_className, MAX_PATH);
    ResLibrary::LoadString(kStrTitle, g_title, MAX_PATH);
    // The resource string serves as class name and title. A class cannot be registered without a
    // name, so only that one has a substitute.
    if (!g_className[0])
        lstrcpynA(g_className, "PROJECTMANAGERFRAME", MAX_PATH);
    if (!RegisterFrameClass(LibraryInstance(), g_className, &ProjectFrameProc, kIconModule))
        return nullptr;
    g_classRegistered = 1;
    buildSkinPaths();
    SetModuleLayoutFile(kLayoutFile);
    SetSkinModuleTables(&kTables);
    // A skin element that cannot be found leaves its tab or button without a picture.
    LoadModuleSkinTables();
    InterfaceOBJ(SOBJID_PTRSHAREOBJ, IFM_SHAREDVALUE, SVS_SET, kKeyCommandOwner, kModuleId);
    if (!TrlLoadSkin(ProjectEventRows(), ProjectEventRowCount(), g_layout, g_image, ""))
        return nullptr;
    // Must exist before the window is created, because WM_CREATE arrives inside CreateWindowExA
    // and fails without it.
    if (!g_main)
        g_main = new ProjectMainScreen;
    RECT area;
    GetClientRect(work, &area);
    // WS_VISIBLE is absent, so the frame stays hidden until it is shown separately.
    HWND frame = CreateWindowExA(0, g_className, g_title, WS_CHILD | WS_CLIPSIBLINGS, 0, 0, area.right, area.bottom,
                                 work, nullptr, LibraryInstance(), nullptr);
    if (!frame || !IsWindow(frame))
        return nullptr;
    SetModuleMainWindow(frame);
    if (MainScreenWindow())
        SetActiveWindow(MainScreenWindow());
    return frame;
}

// The window goes first, as WM_DESTROY still calls the main screen's Close, and the class can be
// unregistered only once no window uses it. A second call finds the pointers null and the flag 0.
void DestroyProjectFrame() {
    if (g_frame && IsWindow(g_frame))
        DestroyWindow(g_frame);
    g_frame = nullptr;
    delete g_main;
    g_main = nullptr;
    TheSkinImageTable().FreeAll();
    SetSkinModuleTables(nullptr);
    if (g_classRegistered)
        UnregisterClassA(g_className, LibraryInstance());
    g_classRegistered = 0;
}

}  // namespace project
