// The project manager's frame window in the work window: its main screen,
// over which the current project module's workspace lives, and the type
// combo screen whose "SelectPrj" makes a project type current.
#include "ProjectManagerModule.h"
#include "SOBJProject.h"

#include "commons/SharedObjectIds.h"
#include "project_engine/FrameClass.h"
#include "support/AppShell.h"
#include "support/EventRows.h"
#include "support/ModuleShell.h"
#include "support/Paths.h"
#include "support/SkinScreen.h"

#include <vector>

namespace project {

LRESULT CALLBACK ProjectFrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

namespace {

HWND g_frame = nullptr;
SkinDialog* g_main = nullptr;
HWND g_combo = nullptr;
char g_className[MAX_PATH] = "";
char g_title[MAX_PATH] = "";
char g_layout[MAX_PATH] = "";
char g_image[MAX_PATH] = "";
int g_classRegistered = 0;
int g_customFlag = 0;

void buildSkinPaths() {
    GetModuleFolder(g_layout);
    lstrcpynA(g_image, g_layout, MAX_PATH);
    lstrcatA(g_layout, kLayoutFile);
    lstrcatA(g_image, kImageFile);
}

// "SelectPrj" chose an entry: the current module may keep its changes or
// cancel; the chosen type becomes current and starts its wizard.
int onTypeChosen(WPARAM, LPARAM) {
    HWND combo = TrlFindScreen(kComboScreen);
    int index = combo ? TrlComboGetSelection(combo, kTypeCombo, nullptr, 0) : -1;
    ProjectModule* chosen = nullptr;
    if (SendProjectManager(PRJ_DISPLAYENTRY, reinterpret_cast<const void*>(intptr_t(index)), &chosen) != 0 ||
        !chosen)
        return 1;
    ProjectModule* current = CurrentProjectModule();
    if (current == chosen)
        return 1;
    if (current && !current->QuerySaveChanges()) {
        RefreshTypeCombo();
        return 1;
    }
    if (SendProjectManager(PRJ_MAKECURRENT, chosen) == 0)
        chosen->StartProjectWizard();
    return 1;
}

const EventRowSpec kRows[] = {
    {kComboScreen, "", 3024, &EventRowDefault},
    {kComboScreen, "", 3026, &EventRowDefault},
    {kComboScreen, "", 3025, &EventRowDefault},
    {kComboScreen, kTypeCombo, 3124, &onTypeChosen},
    {kComboScreen, kTypeCombo, 3125, &EventRowDefault},
    {kMainScreen, "", 3024, &EventRowDefault},
    {kMainScreen, "", 3026, &EventRowDefault},
    {kMainScreen, "", 3025, &EventRowDefault},
};
constexpr int kRowCount = sizeof kRows / sizeof kRows[0];
const EventRowTable<kRowCount + 1> kTable(kRows);


void placeCombo(int width) {
    if (!g_combo)
        return;
    RECT rc;
    GetWindowRect(g_combo, &rc);
    int w = rc.right - rc.left, h = rc.bottom - rc.top;
    SetWindowPos(g_combo, HWND_TOP, width - w - 8, 4, w, h, SWP_NOACTIVATE | SWP_NOSIZE);
}

LRESULT onCreate(HWND window) {
    g_frame = window;
    if (!g_main)
        g_main = new SkinDialog(kMainScreen);
    HWND main = g_main->CreateScreen(window, 0, 0);
    if (!main) {
        PostMessageA(window, WM_CLOSE, 0, 0);
        return 0;
    }
    // The combo lies over the main screen, in which the project module's
    // workspace lives: both clip their sibling, so that the workspace's
    // painting never covers the combo.
    SetWindowLongPtrA(main, GWL_STYLE, GetWindowLongPtrA(main, GWL_STYLE) | WS_CLIPSIBLINGS);
    ShowWindow(main, SW_SHOW);
    g_combo = TrlCreateScreen(g_layout, window, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, kComboScreen, 0, 0, 0);
    RECT client;
    GetClientRect(window, &client);
    placeCombo(client.right);
    TrlSetReady(1);
    return 1;
}

LRESULT onFrameMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        return onCreate(window) ? 0 : -1;
    case WM_SIZE: {
        if (g_main && g_main->IsAlive())
            MoveWindow(g_main->GetHwnd(), 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
        placeCombo(LOWORD(lParam));
        if (ProjectModule* module = CurrentProjectModule())
            module->Interface(IFM_PROJECT, PRJ_RESIZED, long(wParam), long(lParam));
        return 0;
    }
    case WM_PAINT:
        return ValidateFrame(window);
    case kFrameSelectDefault: {
        if (ProjectManagerModule* module = TheModule())
            if (SOBJProject* projects = module->Projects()) {
                int made = projects->SelectDefaultProject();
                ProjectModule* current = projects->Current();
                if (!made && current)
                    current->StartProjectWizard();
                if (current)
                    WritePrivateProfileStringA("Wizard Panel", "DefaultProj", current->GetProjectTypeName(),
                                               ProjectsIniPath());
                RefreshTypeCombo();
            }
        return 0;
    }
    case WM_CLOSE:
        // Closing the frame ends this window only, never the host's loop.
        DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        if (g_frame == window) {
            g_frame = nullptr;
            g_combo = nullptr;
            FrameDestroyed();
        }
        return 0;
    default: return DefWindowProcA(window, message, wParam, lParam);
    }
}

}  // namespace

LRESULT CALLBACK ProjectFrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message >= 3024 && message <= 3524) {
        SkinScreen* main = g_main && g_main->IsAlive() ? g_main : nullptr;
        return main ? main->OnNotify(window, message, reinterpret_cast<const char*>(wParam), lParam) : 0;
    }
    if (message >= 2024 && message <= 2523) {
        if (message == kFrameLeftOffset && wParam)
            *reinterpret_cast<int*>(wParam) = 0;
        if (message == kFrameCloseQuery || message == kFrameAllowLeave)
            return 1;
        return g_main && g_main->IsAlive() ? g_main->OnMessage(window, message, wParam, lParam) : 0;
    }
    if (message == kFrameSelection || (message > kFrameSelection && message < 3024))
        return 1;
    if (message < 1524 || message == kFrameSelectDefault)
        return onFrameMessage(window, message, wParam, lParam);
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND ProjectFrameWindow() { return g_frame; }
HWND MainScreenWindow() { return g_main && g_main->IsAlive() ? g_main->GetHwnd() : nullptr; }
const TrlEventRow* ProjectEventRows() { return kTable.rows; }
int ProjectEventRowCount() { return kRowCount + 1; }

void RefreshTypeCombo() {
    HWND combo = TrlFindScreen(kComboScreen);
    if (!combo)
        return;
    if (g_frame) {
        RECT client;
        GetClientRect(g_frame, &client);
        placeCombo(client.right);
    }
    TrlComboResetContent(combo, kTypeCombo);
    int count = 0;
    SendProjectManager(PRJ_DISPLAYCOUNT, &count);
    ProjectModule* current = CurrentProjectModule();
    for (int i = 0; i < count; ++i) {
        ProjectModule* entry = nullptr;
        SendProjectManager(PRJ_DISPLAYENTRY, reinterpret_cast<const void*>(intptr_t(i)), &entry);
        if (!entry)
            continue;
        TrlComboAddString(combo, kTypeCombo, entry->GetProjectTypeName());
        if (entry == current)
            TrlComboSelectString(combo, kTypeCombo, entry->GetProjectTypeName());
    }
}

HWND CreateProjectFrame(HWND work) {
    SetErrorMode(SEM_FAILCRITICALERRORS);
    InterfaceOBJ(SOBJID_HOSTRESOURCE, IFM_HOSTRESOURCE, 5, 0, reinterpret_cast<long>(&g_customFlag));
    ResLibrary::LoadString(kStrTitle, g_className, MAX_PATH);
    ResLibrary::LoadString(kStrTitle, g_title, MAX_PATH);
    if (!g_className[0])
        lstrcpynA(g_className, "PROJECTMANAGERFRAME", MAX_PATH);
    if (!RegisterFrameClass(LibraryInstance(), g_className, &ProjectFrameProc, kIconModule))
        return nullptr;
    g_classRegistered = 1;
    buildSkinPaths();
    InterfaceOBJ(SOBJID_PTRSHAREOBJ, IFM_SHAREDVALUE, SVS_SET, kKeyCommandOwner, kModuleId);
    if (!TrlLoadSkin(ProjectEventRows(), ProjectEventRowCount(), g_layout, g_image, ""))
        return nullptr;
    if (!g_main)
        g_main = new SkinDialog(kMainScreen);
    RECT area;
    GetClientRect(work, &area);
    HWND frame = CreateWindowExA(0, g_className, g_title, WS_CHILD | WS_CLIPSIBLINGS, 0, 0, area.right, area.bottom,
                                 work, nullptr, LibraryInstance(), nullptr);
    if (!frame || !IsWindow(frame))
        return nullptr;
    SetModuleMainWindow(frame);
    if (MainScreenWindow())
        SetActiveWindow(MainScreenWindow());
    return frame;
}

void DestroyProjectFrame() {
    if (g_frame && IsWindow(g_frame))
        DestroyWindow(g_frame);
    g_frame = nullptr;
    delete g_main;
    g_main = nullptr;
    if (g_classRegistered)
        UnregisterClassA(g_className, LibraryInstance());
    g_classRegistered = 0;
}

}  // namespace project
